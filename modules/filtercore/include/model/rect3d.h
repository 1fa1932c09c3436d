// CRect3D: a box given by its minimum and maximum corners.
#pragma once

#include "geometry/vertex.h"
#include "model/commongr.h"

class CRect3D : public CCommonGr {
    DECLARE_DYNAMIC(CRect3D)

public:
    // Both corners at (0, 0, 0).
    CRect3D() = default;
    CRect3D(const CVertex& min, const CVertex& max) : m_corner1(min), m_corner2(max) {}
    ~CRect3D() override;

    // Copies both corners.
    void Assign(const CCommonGr& source) override;
    CCommonGr* CreateDefault() const override;

    // Corner 1 is the minimum, corner 2 the maximum.
    const CVertex& GetCorner1() const { return m_corner1; }
    const CVertex& GetCorner2() const { return m_corner2; }
    void SetCorner1(const CVertex& corner) { m_corner1 = corner; }
    void SetCorner2(const CVertex& corner) { m_corner2 = corner; }

private:
    CVertex m_corner1;
    CVertex m_corner2;
};
