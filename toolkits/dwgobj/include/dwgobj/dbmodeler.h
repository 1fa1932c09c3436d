// The modeller's entities: 3D solids, bodies and regions over the toolkit's 3DSOLID, BODY and REGION
// bodies. They keep their SAT text as read. The stand-in has no modeller: what these entities draw is
// their box, made by createBox and moved by transformBy, as its twelve edges (a solid read from a
// file has no box and draws nothing).
#pragma once

#include "dwgobj/dbentity.h"

class DWGOBJ_API OdDbModelerEntity : public OdDbToolkitEntity {
public:
    ~OdDbModelerEntity() override;

    // A box of the lengths centred on the origin: eInvalidInput for a length below 0 or not finite.
    OdResult createBox(double xLen, double yLen, double zLen);
    // The SAT text items (each followed by CR LF), as the toolkit keeps them.
    const OdBinaryData& satText() const;
    void setSatText(const OdBinaryData& text);

    // The box's edges, moved.
    bool worldDraw(OdGiWorldDraw* draw) const override;
    OdResult transformBy(const OdGeMatrix3d& xform) override;

protected:
    explicit OdDbModelerEntity(int kind);
    OdResult dwgInExtra(OdDbDwgFiler* filer) override;
    void dwgOutExtra(OdDbDwgFiler* filer) const override;
    void clearExtra() override;
    OdResult bodyFromToolkit(TkDatabase* db, const TkEntityHeader& header, const TkEntityBody& body) override;
    bool bodyToToolkit(TkDatabase* db, TkEntityBody& body) const override;
    void dropBuffers(TkEntityBody& body) const override;
    void dxfOutField(const TkField& field, OdDbDxfFiler* filer) const override;
    bool dxfInGroup(const OdResBuf& item, OdDbDxfFiler* filer, OdResult* result) override;

private:
    OdBinaryData m_sat;
    OdGeExtents3d m_box;      // invalid: none
    OdGeMatrix3d m_placement; // the box's moves
};

class DWGOBJ_API OdDb3dSolid : public OdDbModelerEntity {
    DWGOBJ_DECLARE_MEMBERS(OdDb3dSolid)
public:
    OdDb3dSolid();
    ~OdDb3dSolid() override;
};
using OdDb3dSolidPtr = OdSmartPtr<OdDb3dSolid>;

class DWGOBJ_API OdDbBody : public OdDbModelerEntity {
    DWGOBJ_DECLARE_MEMBERS(OdDbBody)
public:
    OdDbBody();
    ~OdDbBody() override;
};
using OdDbBodyPtr = OdSmartPtr<OdDbBody>;

class DWGOBJ_API OdDbRegion : public OdDbModelerEntity {
    DWGOBJ_DECLARE_MEMBERS(OdDbRegion)
public:
    OdDbRegion();
    ~OdDbRegion() override;
    bool isPlanar() const override;
};
using OdDbRegionPtr = OdSmartPtr<OdDbRegion>;
