// Entities: OdDbEntity with the toolkit's entity header (the common properties), its drawing,
// transformation, explosion and extents, and OdDbPoint with the toolkit's POINT body. Their DXF and
// DWG data follow the toolkit's schemas (one field table, the toolkit's).
//
// An entity of a kind the toolkit keeps as a body of its own (LINE, POINT, SOLID, LWPOLYLINE,
// POLYLINE, INSERT, HATCH, 3DSOLID, BODY, REGION) lives in the toolkit's record: it becomes the
// framework's object when it is first opened, and a save writes it back when it was changed. Other
// entities (the modules' classes) are tag lists the toolkit keeps as read, read and written through
// their classes' DXF filers.
#pragma once

#include "dwgobj/cmcolor.h"
#include "dwgobj/dbobject.h"
#include "dwgobj/gi.h"

#include "dwgdb/dwgdb.h"

#include <string>

namespace OdDb {
enum Visibility { kVisible = 0, kInvisible = 1 };
// Line weights in hundredths of a millimetre, and the three that stand for another's.
enum LineWeight : int {
    kLnWt000 = 0,
    kLnWt025 = 25,
    kLnWt050 = 50,
    kLnWt100 = 100,
    kLnWt200 = 200,
    kLnWtByLayer = -1,
    kLnWtByBlock = -2,
    kLnWtByLwDefault = -3,
};
} // namespace OdDb

using OdRxObjectPtrArray = OdArray<OdRxObjectPtr>;

// Where the framework puts an entity's records into the toolkit: new records after `after` in
// `list` (a null handle: at the list's end), or the records of the entity's own handles replaced.
struct DWGOBJ_API OdDbToolkitPlace {
    TkDatabase* db = nullptr;
    TkEntityList* list = nullptr;
    TkHandle after{};
    bool replace = false;
    // Adds one record (then `after` moves on to it) or replaces the one of header.handle. False, with
    // the toolkit's error, when the toolkit refuses.
    bool put(TkEntityHeader& header, const TkEntityBody* body);
};

// A class's say over the fields of its schema that the schema leaves to it (buffers) and over the
// groups it reads itself.
class DWGOBJ_API OdDbSchemaHooks {
public:
    virtual ~OdDbSchemaHooks();
    // Writes the groups of a buffer field at its place.
    virtual void dxfOutField(const TkField& field, OdDbDxfFiler* filer) const;
    // Whether a field is written at all (by default every one).
    virtual bool dxfWritesField(const TkField& field) const;
    // The first look at each group read: true when the class took it (reading more groups if it
    // wants); *result then answers the read (eOk to go on).
    virtual bool dxfInGroup(const OdResBuf& item, OdDbDxfFiler* filer, OdResult* result);
};

// The values of one of the toolkit's schemas (the entity header, a kind's body), field by field.
class DWGOBJ_API OdDbSchemaData {
public:
    explicit OdDbSchemaData(const TkSchema* schema);
    const TkSchema* schema() const { return m_schema; }

    // Values by the field's group code (the field's defaults until set): reals and angles (radians),
    // points and the extrusion, integers, texts and names. A code the schema lacks throws
    // OdError(eInvalidInput).
    double real(int code) const;
    void setReal(int code, double value);
    OdGePoint3d point(int code) const;
    void setPoint(int code, const OdGePoint3d& value);
    OdInt32 integer(int code) const;
    void setInteger(int code, OdInt32 value);
    const OdString& text(int code) const;
    void setText(int code, const OdString& value);

    // DXF: at each subclass marker of the schema the reader must stand at it (else eBadDxfSequence;
    // a marker the record's values choose, a polyline's or a vertex's, is taken when it is there),
    // then takes the groups up to the next marker: first the hooks' look, then the schema's fields (a
    // value of the wrong type: eBadDxfSequence), and the groups the schema lacks, appended to `others`.
    OdResult dxfIn(OdDbDxfFiler* filer, OdArray<OdResBuf>& others, OdDbSchemaHooks* hooks = nullptr);
    // The markers and fields in the schema's order (an optional field at its default, a non-zero
    // field at zero and an extrusion along +Z are left out; buffers by the hooks), then `others`.
    void dxfOut(OdDbDxfFiler* filer, const OdArray<OdResBuf>& others, const OdDbSchemaHooks* hooks = nullptr) const;
    // The toolkit's record: the values from a body (or, for the header's schema, the header; an
    // extrusion from the header; names of table records for their handles), and back (a layer the
    // drawing lacks is made; another name it lacks leaves its default's record). Buffers are the
    // class's.
    void fromRecord(TkDatabase* db, const void* base, const TkEntityHeader& header);
    void toRecord(TkDatabase* db, void* base, TkEntityHeader& header) const;
    // DWG: each field in order (Int8, Int16, Int32, Double, Point3d, Vector3d for the extrusion,
    // String for texts and names).
    OdResult dwgIn(OdDbDwgFiler* filer);
    void dwgOut(OdDbDwgFiler* filer) const;

private:
    struct Value {
        double v[3] = {0, 0, 0};
        OdString text;
    };
    OdUInt32 indexOf(int code) const;
    // The marker a field chooses by the record's values (null: none).
    const char* markerOf(const TkField& field) const;
    const TkSchema* m_schema;
    OdArray<Value> m_values;  // one per field
};

class DWGOBJ_API OdDbEntity : public OdDbObject {
    DWGOBJ_DECLARE_MEMBERS(OdDbEntity)
public:
    OdDbEntity();
    ~OdDbEntity() override;
    OdResult dwgInFields(OdDbDwgFiler* filer) override;
    void dwgOutFields(OdDbDwgFiler* filer) const override;
    OdResult dxfInFields(OdDbDxfFiler* filer) override;
    void dxfOutFields(OdDbDxfFiler* filer) const override;

    // The entity header (layer 8, line type 6, colour 62, line weight 370, line-type scale 48,
    // invisible 60): read with the read check, changed with the write check.
    const OdDbSchemaData& header() const;
    OdDbSchemaData& headerForWrite();

    // The common properties: getters with the read check, setters with the write check. The colour
    // is the header's index (62) or a colour of its own (420).
    OdCmColor color() const;
    void setColor(const OdCmColor& color, bool doSubents = true);
    OdUInt16 colorIndex() const;
    void setColorIndex(OdUInt16 index, bool doSubents = true);
    OdString layer() const;
    void setLayer(const OdString& layerName, bool doSubents = true);
    OdString linetype() const;
    void setLinetype(const OdString& linetypeName, bool doSubents = true);
    double linetypeScale() const;
    void setLinetypeScale(double scale, bool doSubents = true);
    OdDb::LineWeight lineWeight() const;
    void setLineWeight(OdDb::LineWeight weight, bool doSubents = true);
    OdDb::Visibility visibility() const;
    void setVisibility(OdDb::Visibility visibility, bool doSubents = true);
    // Every common property of the source (read check) into this entity (write check).
    void setPropertiesFrom(const OdDbEntity* source, bool doSubents = true);

    // Drawing: worldDraw draws what does not depend on a view and answers whether that was all;
    // viewportDraw follows when it was not. By default an entity draws nothing and answers true.
    virtual bool worldDraw(OdGiWorldDraw* draw) const;
    virtual void viewportDraw(OdGiViewportDraw* draw) const;
    // Moves the entity by the transform: eNotApplicable for a class that cannot be moved.
    virtual OdResult transformBy(const OdGeMatrix3d& xform);
    // The simpler entities the entity stands for, appended (new objects, in no database):
    // eNotApplicable for a class that does not explode.
    virtual OdResult explode(OdRxObjectPtrArray& entitySet) const;
    // The box of what the entity draws: eInvalidExtents when it draws nothing.
    virtual OdResult getGeomExtents(OdGeExtents3d& extents) const;
    virtual bool isPlanar() const;

    // The toolkit's record (the framework's use). toolkitKind: the kind of the class's records, one
    // of the toolkit's bodies, or TK_OTHER (a tag list its DXF filer fills).
    virtual int toolkitKind() const;
    // The entity from its record (and the records that belong to it, a polyline's vertices).
    virtual OdResult readToolkitRecord(TkDatabase* db, const TkEntityHeader& header, const TkEntityBody& body);
    // The entity's records at the place; header.handle holds the handle of its (first) record.
    // eNotApplicable for TK_OTHER.
    virtual OdResult writeToolkitRecord(OdDbToolkitPlace& place, TkEntityHeader& header) const;
    // Removes the entity's records (its own of the handle, and those that belong to it).
    virtual bool removeToolkitRecords(TkDatabase* db, const TkHandle& handle) const;

protected:
    // The entity's colour and layer as the traits of what it draws next.
    void applyTraits(OdGiCommonDraw* draw) const;
    // The header's values into and out of the toolkit's header (the kind and handle left alone).
    void headerFromToolkit(TkDatabase* db, const TkEntityHeader& header);
    void headerToToolkit(TkDatabase* db, TkEntityHeader& header) const;
    // A new entity of the class with this one's data (for explode).
    OdRxObjectPtr copyOfThis() const;

private:
    OdDbSchemaData m_header;
    OdArray<OdResBuf> m_headerOthers;  // the AcDbEntity groups the header lacks (paper space 67 ...)
    OdUInt32 m_trueColor = 0;          // red, green and blue of 420 with bit 24 set, or 0
};

// An entity of the toolkit's body of one kind: its schema's values, and the hooks for its buffers.
class DWGOBJ_API OdDbToolkitEntity : public OdDbEntity, protected OdDbSchemaHooks {
public:
    ~OdDbToolkitEntity() override;
    OdResult dwgInFields(OdDbDwgFiler* filer) override;
    void dwgOutFields(OdDbDwgFiler* filer) const override;
    OdResult dxfInFields(OdDbDxfFiler* filer) override;
    void dxfOutFields(OdDbDxfFiler* filer) const override;
    int toolkitKind() const override;
    OdResult readToolkitRecord(TkDatabase* db, const TkEntityHeader& header, const TkEntityBody& body) override;
    OdResult writeToolkitRecord(OdDbToolkitPlace& place, TkEntityHeader& header) const override;

protected:
    explicit OdDbToolkitEntity(int kind);
    const OdDbSchemaData& body() const { return m_body; }
    OdDbSchemaData& bodyForWrite();
    // The plane's normal (the schema's extrusion, 210).
    OdGeVector3d bodyNormal() const;
    // The class's own data beyond its schema: the buffers. By default none.
    virtual OdResult dwgInExtra(OdDbDwgFiler* filer);
    virtual void dwgOutExtra(OdDbDwgFiler* filer) const;
    virtual void clearExtra();
    virtual OdResult bodyFromToolkit(TkDatabase* db, const TkEntityHeader& header, const TkEntityBody& body);
    // Fills the body's buffers (new ones the toolkit takes); false when a buffer cannot be made.
    virtual bool bodyToToolkit(TkDatabase* db, TkEntityBody& body) const;
    // Frees the buffers bodyToToolkit made when the toolkit did not take them.
    virtual void dropBuffers(TkEntityBody& body) const;
    // Writes the records that follow the entity's own (a polyline's vertices and end).
    virtual bool putFollowing(OdDbToolkitPlace& place, const TkEntityHeader& header) const;

private:
    int m_kind;
    OdDbSchemaData m_body;
    OdArray<OdResBuf> m_bodyOthers;
};

class DWGOBJ_API OdDbPoint : public OdDbToolkitEntity {
    DWGOBJ_DECLARE_MEMBERS(OdDbPoint)
public:
    OdDbPoint();
    ~OdDbPoint() override;

    // A dot at the position.
    bool worldDraw(OdGiWorldDraw* draw) const override;
    // Position and normal moved.
    OdResult transformBy(const OdGeMatrix3d& xform) override;

    OdGePoint3d position() const;
    void setPosition(const OdGePoint3d& position);
    double thickness() const;
    void setThickness(double thickness);
    OdGeVector3d normal() const;
    void setNormal(const OdGeVector3d& normal);
    double ecsRotation() const;
    void setEcsRotation(double radians);
};
using OdDbEntityPtr = OdSmartPtr<OdDbEntity>;

// An entity drawn simply: a body, 3D solid or region draws itself; another explodes, and two parts
// or more are drawn so again; else it draws itself (its colour and layer as the traits). A part that
// is no entity throws OdError_NotThatKindOfClass. Past 64 levels (a block that holds an insert of
// itself) an entity draws itself without exploding.
DWGOBJ_API void odDrawEntitySimply(OdGiWorldDraw* draw, const OdDbEntityPtr& entity);
class OdDbBlockTableRecord;
// Each entity of the block (erased ones passed over, in the block's order) drawn simply.
DWGOBJ_API void odDrawBlockSimply(OdGiWorldDraw* draw, const OdDbBlockTableRecord& block);
using OdDbPointPtr = OdSmartPtr<OdDbPoint>;
