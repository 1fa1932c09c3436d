// Entities: OdDbEntity with the toolkit's entity header, and OdDbPoint with the toolkit's POINT body.
// Their DXF and DWG data follow the toolkit's schemas (one field table, the toolkit's).
#pragma once

#include "dwgobj/dbobject.h"

#include "dwgdb/dwgdb.h"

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

    // DXF: at each subclass marker of the schema the reader must stand at it (else eBadDxfSequence),
    // then takes the groups up to the next marker: the schema's fields (a value of the wrong type:
    // eBadDxfSequence), and the groups the schema lacks, appended to `others`.
    OdResult dxfIn(OdDbDxfFiler* filer, OdArray<OdResBuf>& others);
    // The markers and fields in the schema's order (an optional field at its default, a non-zero
    // field at zero and an extrusion along +Z are left out), then `others`.
    void dxfOut(OdDbDxfFiler* filer, const OdArray<OdResBuf>& others) const;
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

private:
    OdDbSchemaData m_header;
    OdArray<OdResBuf> m_headerOthers;  // the AcDbEntity groups the header lacks (paper space 67 ...)
};

class DWGOBJ_API OdDbPoint : public OdDbEntity {
    DWGOBJ_DECLARE_MEMBERS(OdDbPoint)
public:
    OdDbPoint();
    ~OdDbPoint() override;
    OdResult dwgInFields(OdDbDwgFiler* filer) override;
    void dwgOutFields(OdDbDwgFiler* filer) const override;
    OdResult dxfInFields(OdDbDxfFiler* filer) override;
    void dxfOutFields(OdDbDxfFiler* filer) const override;

    OdGePoint3d position() const;
    void setPosition(const OdGePoint3d& position);
    double thickness() const;
    void setThickness(double thickness);
    OdGeVector3d normal() const;
    void setNormal(const OdGeVector3d& normal);
    double ecsRotation() const;
    void setEcsRotation(double radians);

private:
    OdDbSchemaData m_body;
    OdArray<OdResBuf> m_bodyOthers;
};
using OdDbEntityPtr = OdSmartPtr<OdDbEntity>;
using OdDbPointPtr = OdSmartPtr<OdDbPoint>;
