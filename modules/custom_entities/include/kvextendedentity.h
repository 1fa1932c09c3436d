// KvExtendedEntity: carries any host graphic that has no DWG equivalent: its regen-method name, flags,
// line-type width, brush, placement matrix, thickness, vertices with a flag each, and child entities
// of its own class. It draws the entities of a block the host gives it, or a 3D polyline through its
// vertices moved by its matrix.
//   DWG, after the entity's fields: Int16 1, String name, Int16 flags, Double width, [String brush,
//   Int32 colour, Double scale], [Point3d origin, Vector3d x, y, z axes], [Double thickness], Int32 n,
//   n x (Point3d, Int16 flag), Int32 m, m x (Int16 kind, hard-owner id), [Int16 host version].
//   DXF: 100 "KvExtendedEntity", then the same as 70, 1, 70, 40, [1, 90, 40], [10, 210, 210, 210],
//   [40], 90, n x (10, 70), 90, m x (70, 360), [70]. Bracketed parts by flags 0x2, 0x8, 0x10, 0x400.
#pragma once

#include "customobjectsmodule.h"

#include "dwgobj/dbblock.h"
#include "dwgobj/dbentity.h"

class KvExtendedEntity;
using KvExtendedEntityPtr = OdSmartPtr<KvExtendedEntity>;

class CUSTOMENTITIES_API KvExtendedEntity : public OdDbEntity {
    DWGOBJ_DECLARE_MEMBERS(KvExtendedEntity)
public:
    static const OdInt16 lastKnownVersion;
    static OdInt16 getVersion();

    // The flag bits.
    enum : OdInt32 {
        kClosed = 0x1,
        kBrush = 0x2,          // brush name, colour and scale are stored
        kBrushWinding = 0x4,
        kMatrix = 0x8,         // the matrix is stored
        kThickness = 0x10,     // the thickness is stored
        kThicknessBody = 0x20,
        kSKWorld = 0x40,
        kNotGeometric = 0x80,
        k3d = 0x100,
        kNotSolid = 0x200,
        kKVVersion = 0x400,    // the host record version is stored
    };

    KvExtendedEntity();
    ~KvExtendedEntity() override;

    // With a draw block, its entities through simpleDraw; else, with two points or more, an open 3D
    // polyline through them moved by the matrix. Answers true.
    bool worldDraw(OdGiWorldDraw* draw) const override;
    OdResult dwgInFields(OdDbDwgFiler* filer) override;
    void dwgOutFields(OdDbDwgFiler* filer) const override;
    OdResult dxfInFields(OdDbDxfFiler* filer) override;
    void dxfOutFields(OdDbDxfFiler* filer) const override;
    // The transform after the matrix (write check); bit 0x8 from the result's singularity.
    OdResult transformBy(const OdGeMatrix3d& xform) override;

    // Setters run the write check, getters the read check (kvVersion none).
    virtual void setDrawBlock(const OdDbBlockTableRecordPtr& block);
    virtual void setRMName(const OdString& name);
    virtual void setClosed(bool closed);
    virtual void setLinetypeWidth(double width);
    // Sets bit 0x2 when the name is not empty, clears it when it is (colour and scale stay).
    virtual void setBrushName(const OdString& name);
    virtual void setBrushColor(OdUInt32 color);
    virtual void setBrushWinding(bool winding);
    virtual void setBrushScale(double scale);
    // Stores the matrix; bit 0x8 cleared for a singular one, set otherwise.
    virtual void setMatrix(const OdGeMatrix3d& matrix);
    // Stores the thickness; bit 0x10 set beyond +-1e-10.
    virtual void setThickness(double thickness);
    virtual void setThicknessBody(bool on);
    virtual void setSKWorld(bool on);
    virtual void setNotGeometric(bool on);
    virtual void set3d(bool on);
    virtual void setNotSolid(bool on);
    virtual void appendPoint(const OdGePoint3d& point, OdInt16 flag);
    // Adds the child to this entity's drawing with this entity as owner and appends its id and kind;
    // the null id, and nothing changed, for an entity in no drawing.
    virtual OdDbObjectId appendChild(KvExtendedEntityPtr& child, OdInt16 kind);
    // 14 or below stores 14 and clears bit 0x400; 15 and above stores the value and sets it.
    virtual void setKVVersion(OdInt16 version);

    virtual OdString rmName() const;
    virtual bool isClosed() const;
    virtual double linetypeWidth() const;
    virtual OdString brushName() const;
    virtual OdUInt32 brushColor() const;
    virtual bool isBrushWinding() const;
    virtual double brushScale() const;
    virtual OdGeMatrix3d matrix() const;
    virtual double thickness() const;
    virtual bool isThicknessBody() const;
    virtual bool isSKWorld() const;
    virtual bool isNotGeometric() const;
    virtual bool is3d() const;
    virtual bool isNotSolid() const;
    virtual OdUInt32 pointNumber() const;
    // (0, 0, 0), 0, the null id and 0 for an index not below the count.
    virtual OdGePoint3d point(OdUInt32 index) const;
    virtual OdInt16 pointFlag(OdUInt32 index) const;
    virtual OdUInt32 childNumber() const;
    virtual OdDbObjectId childId(OdUInt32 index) const;
    virtual OdInt16 childKind(OdUInt32 index) const;
    virtual OdInt16 kvVersion() const;

    // All the flags as held (read sign-extended from 16 bits).
    OdInt32 flags() const;

private:
    // A block's entity drawn simply: a body, 3D solid or region draws itself; another explodes, and
    // two parts or more go through here again; else it draws itself. Past 64 levels (a block that
    // holds an insert of itself) an entity draws itself without exploding.
    bool simpleDraw(OdGiWorldDraw* draw, const OdDbEntityPtr& entity) const;
    void setFlag(OdInt32 bit, bool on);
    bool flag(OdInt32 bit) const;
    // Empties the lists and sets the identity matrix (a read replaces what the object held).
    void clearForRead();

    OdString m_rmName;
    OdInt32 m_flags = 0;
    double m_linetypeWidth = 0;
    OdString m_brushName;
    OdUInt32 m_brushColor = 0;
    double m_brushScale = 0;
    OdGeMatrix3d m_matrix;
    double m_thickness = 0;
    OdGePoint3dArray m_points;
    OdArray<OdInt16> m_pointFlags;
    OdArray<OdDbObjectId> m_childIds;
    OdArray<OdInt16> m_childKinds;
    OdDbBlockTableRecordPtr m_drawBlock;
    OdInt16 m_kvVersion = 14;
};
