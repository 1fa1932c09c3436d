// KvOptionalData: the optional attributes of a host graphic: an information string, a reference
// point, named values (VARIANTs: scalars, strings and arrays), group-data blocks, a text font and
// style, a device width, a layer order, an ACIS body text, a spline type, roof data and two marks. A
// 16-bit flags word says which parts are present; only present parts are stored, in a fixed order.
#pragma once

#include "customobjectsmodule.h"

#include "dwgobj/dbobject.h"

#include <oleauto.h>

class CUSTOMENTITIES_API KvOptionalData : public OdDbObject {
    DWGOBJ_DECLARE_MEMBERS(KvOptionalData)
public:
    // The record version this build writes and the highest it reads.
    static const OdInt32 lastKnownVersion;
    static OdInt32 getVersion();

    // The flag bits.
    enum : OdUInt16 {
        kInfoString = 0x1,
        kReferencePoint = 0x2,
        kGroup = 0x4,
        kArcLength = 0x8,
        kText = 0x10,
        kDeviceWidth = 0x20,
        kLayerOrder = 0x40,
        kValues = 0x80,
        kAcisBody = 0x100,
        kWall2D = 0x200,
        kSplineType = 0x400,
        kRoofData = 0x800,
    };

    KvOptionalData();
    // Clears every value and frees the buffers.
    ~KvOptionalData() override;

    // A read replaces every list and field the record holds (a second read does not append).
    OdResult dwgInFields(OdDbDwgFiler* filer) override;
    void dwgOutFields(OdDbDwgFiler* filer) const override;
    OdResult dxfInFields(OdDbDxfFiler* filer) override;
    void dxfOutFields(OdDbDxfFiler* filer) const override;

    // The setters run the write check first; each of setInfoString .. setSplineType (but
    // setAcisBody) overwrites the modified mark with whether its own call changed the value.
    // setModified and isModified run no check.
    virtual void setModified(bool modified);
    virtual void setInfoString(const OdString& text);
    // Bit 0x2 when the point is not the origin within the global tolerance (the point is kept even
    // when it is).
    virtual void setReferencePoint(const OdGePoint3d& point);
    // Refuses (false, nothing changed) a type whose low five bits are zero (VT_EMPTY, 0x20, 0x40 and
    // arrays of them); otherwise appends the name and a copy of the value, sets bit 0x80 and the mark.
    virtual bool appendValue(const OdString& name, const VARIANT& value);
    virtual void setGroup(bool group);
    // Nothing for null bytes or a size of 0 or less; otherwise a copy of the bytes, bit 0x4 and the
    // mark.
    virtual void appendGroupData(const unsigned char* bytes, int size);
    virtual void setArcLength(bool arcLength);
    // Bit 0x10 while the font name is not empty or the style is not 0.
    virtual void setTextFontName(const OdString& name);
    virtual void setTextStyle(OdUInt16 style);
    virtual void setDeviceWidth(double width);
    virtual void setLayerOrder(int order);
    // Sets bit 0x100 by the text; leaves the mark alone.
    virtual void setAcisBody(const OdString& body);
    virtual void setWall2D(bool wall2D);
    // Sets bit 0x400 whatever the value.
    virtual void setSplineType(OdUInt16 type);
    // Null bytes or a size of 0 or less: clears bit 0x800 and the roof bytes, keeps the size, sets
    // the mark. The same bytes again: only the size stored. Other bytes replace the roof bytes (held
    // apart from the group blocks), with bit 0x800 and the mark.
    virtual void setRoofData(const unsigned char* bytes, int size);

    virtual bool isModified() const;
    virtual bool isGroup() const;
    virtual bool isArcLength() const;
    virtual bool isText() const;
    virtual OdString infoString() const;
    virtual OdGePoint3d referencePoint() const;
    virtual int valueNumber() const;
    // Empties the name and initialises the VARIANT (pass one that holds nothing), then, for an index
    // in range, copies the name and the value into them.
    virtual void value(int index, OdString& name, VARIANT& value) const;
    // The number of group blocks (the roof bytes are not one).
    virtual int groupDataNumber() const;
    // Null and 0, then, for an index in range, the block (owned by the object) and its size.
    virtual void groupData(int index, const unsigned char*& bytes, int& size) const;
    virtual OdString textFontName() const;
    virtual OdUInt16 textStyle() const;
    virtual double deviceWidth() const;
    virtual int layerOrder() const;
    virtual OdString acisBody() const;
    virtual bool isWall2D() const;
    virtual OdUInt16 splineType() const;
    // Null, or the roof bytes while the roof size is above 0; answers the roof size.
    virtual int roofData(const unsigned char*& bytes) const;

    // The parts a record holds (the roof bytes apart from the group blocks); the records' reader
    // and writer work on them.
    struct Parts {
        OdUInt16 flags = 0;
        OdString infoString;
        OdGePoint3d referencePoint;
        OdArray<OdString> valueNames;
        OdArray<VARIANT> values;  // each owned: cleared with the parts
        OdArray<OdBinaryData> groups;
        OdString textFontName;
        OdUInt16 textStyle = 0;
        double deviceWidth = 0;
        OdInt32 layerOrder = 0;
        OdString acisBody;
        OdUInt16 splineType = 0;
        OdInt32 roofSize = 0;
        OdBinaryData roof;

        Parts() = default;
        ~Parts();
        Parts(const Parts&) = delete;
        Parts& operator=(const Parts&) = delete;
        void swap(Parts& other) noexcept;
    };
private:
    struct Reader;
    OdResult readFields(Reader& in);
    void setFlag(OdUInt16 bit, bool on);

    bool m_modified = false;
    Parts m_parts;
};
using KvOptionalDataPtr = OdSmartPtr<KvOptionalData>;
