// KvPointEntity: the host's point graphic as a DWG point: a mark of a kind and a size drawn at the
// point's position.
//   DWG: after the point's fields, Int16 version 1, Int16 type, Double size.
//   DXF: after the point's groups, 100 "KvPointEntity", 70 1, 71 type, 40 size.
#pragma once

#include "customobjectsmodule.h"

#include "dwgobj/dbentity.h"

// The kind of mark drawn at the position; any other value draws nothing.
enum KvadPointType : OdInt32 {
    kKvadPointDot = 0,
    kKvadPointStar = 1,
    kKvadPointSquare = 2,
    kKvadPointCross = 3,
    kKvadPointFilledCircle = 4,
};

class CUSTOMENTITIES_API KvPointEntity : public OdDbPoint {
    DWGOBJ_DECLARE_MEMBERS(KvPointEntity)
public:
    static const OdInt16 lastKnownVersion;
    static OdInt16 getVersion();

    // The point's defaults, then type 4 (a filled circle) and size 0.25.
    KvPointEntity();
    ~KvPointEntity() override;

    // The mark, built of temporary entities that take the point's properties; answers true for
    // every kind.
    bool worldDraw(OdGiWorldDraw* draw) const override;
    OdResult dwgInFields(OdDbDwgFiler* filer) override;
    void dwgOutFields(OdDbDwgFiler* filer) const override;
    OdResult dxfInFields(OdDbDxfFiler* filer) override;
    void dxfOutFields(OdDbDxfFiler* filer) const override;
    bool isPlanar() const override;

    // With the write check.
    virtual void setType(KvadPointType type);
    // With the read check.
    virtual KvadPointType getType() const;
    // With the write check: the mark's extent (the star's scale, the square's side, each of the
    // cross's lines, the circle's diameter).
    virtual void setSize(double size);
    virtual double getSize() const;

private:
    KvadPointType m_type = kKvadPointFilledCircle;
    double m_size = 0.25;
};
using KvPointEntityPtr = OdSmartPtr<KvPointEntity>;
