// CVertex3D: a point as a model object (a CVertex with the model's virtual operations). Polylines own
// their vertices as CVertex3D objects; texts, arcs and blocks keep their points in them.
#pragma once

#include "geometry/vertex.h"
#include "model/commongr.h"

class CVertex3D : public CCommonGr, public CVertex {
    DECLARE_DYNAMIC(CVertex3D)

public:
    CVertex3D(double x = 0.0, double y = 0.0, double z = 0.0, int penUp = 0, int flag2 = 0)
        : CVertex(x, y, z, penUp, flag2) {}
    // The point with both of its flags.
    CVertex3D(const CVertex& point) : CVertex(point) {}
    CVertex3D(const CVertex3D& other) : CCommonGr(), CVertex(other) {}
    ~CVertex3D() override;

    // Copy the point part only.
    CVertex3D& operator=(const CVertex3D& other) {
        CVertex::operator=(other);
        return *this;
    }
    CVertex3D& operator=(const CVertex& point) {
        CVertex::operator=(point);
        return *this;
    }

    // Copies the point (x, y, z and both flags) of another CVertex3D.
    void Assign(const CCommonGr& source) override;
    // A new point at (0, 0, 0) with both flags 0.
    CCommonGr* CreateDefault() const override;
};
