// Implementations of the surface entities.
#pragma once

#include "curvesimpl.h"

#include "igeslib/igessurfaces.h"

#include <vector>

namespace IgesLib {

// 48 coefficients per patch: 16 of x, 16 of y, 16 of z.
constexpr int kPatchValues = 48;

class CIgesParametricSplineSurfaceImpl : public CIgesEntityImpl {
public:
    CIgesParametricSplineSurfaceImpl();
    void GetParameter(VARIANT& value) override;
    bool SetParameter(const VARIANT& value) override;

    // Discards the breakpoints and coefficients, then sizes them when both counts are above 0.
    void SetCounts(int m, int n);
    // The first of the 48 values of patch (i, j), 0 <= i <= M, 0 <= j <= N: the patches in the
    // published order, the v index running fastest, the last row and column included.
    INT_PTR PatchStart(int i, int j) const { return kPatchValues * (static_cast<INT_PTR>(i) * (m_nN + 1) + j); }
    double* ValueAt(INT_PTR index);

    int m_nCType = 0, m_nPType = 0, m_nM = 0, m_nN = 0;
    CArray<double> m_tu, m_tv, m_coefficients;
};

class CIgesRuledSurfaceImpl : public CIgesEntityImpl {
public:
    CIgesRuledSurfaceImpl();
    ~CIgesRuledSurfaceImpl() override;
    bool GetChild(int index, CIgesEntityImpl*& child) override;
    void GetParameter(VARIANT& value) override;
    bool SetParameter(const VARIANT& value) override;
    void ReleaseReferences() override;

    CIgesEntityImpl* m_pFirst = nullptr;
    CIgesEntityImpl* m_pSecond = nullptr;
    int m_nDirection = 0, m_nDevelopable = 0;
};

class CIgesSurfaceOfRevolutionImpl : public CIgesEntityImpl {
public:
    CIgesSurfaceOfRevolutionImpl();
    ~CIgesSurfaceOfRevolutionImpl() override;
    bool GetChild(int index, CIgesEntityImpl*& child) override;
    void GetParameter(VARIANT& value) override;
    bool SetParameter(const VARIANT& value) override;
    void ReleaseReferences() override;

    void AttachAxis(CIgesEntityImpl* axis) { Assign(m_pAxis, axis); }
    void AttachGeneratrix(CIgesEntityImpl* curve) { Assign(m_pGeneratrix, curve); }

    CIgesEntityImpl* m_pAxis = nullptr;
    CIgesEntityImpl* m_pGeneratrix = nullptr;
    // Degrees; the file holds radians.
    double m_dStart = 0.0, m_dEnd = 0.0;
};

class CIgesTabulatedCylinderImpl : public CIgesEntityImpl {
public:
    CIgesTabulatedCylinderImpl();
    ~CIgesTabulatedCylinderImpl() override;
    bool GetChild(int index, CIgesEntityImpl*& child) override;
    void GetParameter(VARIANT& value) override;
    bool SetParameter(const VARIANT& value) override;
    void ReleaseReferences() override;

    CIgesEntityImpl* m_pDirectrix = nullptr;
    CIgesTriple m_end;
};

class CIgesRationalBSplineSurfaceImpl : public CIgesEntityImpl {
public:
    CIgesRationalBSplineSurfaceImpl();
    void GetParameter(VARIANT& value) override;
    bool SetParameter(const VARIANT& value) override;

    // Direction 0 is u, 1 is v.
    int GetUpperIndex(int d) const { return m_nCount[d] - 1; }
    int GetDegree(int d) const { return static_cast<int>(m_knots[d].GetSize()) - m_nCount[d] - 1; }
    void SetUpperIndex(int d, int k);
    void SetDegree(int d, int m);
    // How many values the arrays would hold with these control-point counts and knot counts.
    static INT_PTR ValueCount(INT_PTR countU, INT_PTR countV, INT_PTR knotsU, INT_PTR knotsV);
    double* ValueAt(INT_PTR index);
    INT_PTR GetOwnCount() const;

    int m_nCount[2] = {0, 0};
    CArray<double> m_knots[2];
    CArray<double> m_weights;
    CArray<CIgesTriple> m_points;
    int m_prop[5] = {};
    CIgesPair m_start, m_end; // (U(0), V(0)) and (U(1), V(1))
};

struct SBoundaryCurve {
    CIgesEntityImpl* pCurve = nullptr;
    int nSense = 0;
    std::vector<CIgesEntityImpl*> parameterCurves;
};

class CIgesBoundaryImpl : public CIgesEntityImpl {
public:
    CIgesBoundaryImpl();
    ~CIgesBoundaryImpl() override;
    bool GetChild(int index, CIgesEntityImpl*& child) override;
    void GetParameter(VARIANT& value) override;
    bool SetParameter(const VARIANT& value) override;
    void ReleaseReferences() override;

    void ResetCurves(INT_PTR count);
    // The record and field an index of the parameter walk falls on: field 0 CRVPT, 1 SENSE, 2 K,
    // 3 and up PSCPT(field - 3); false past the records.
    bool Locate(INT_PTR index, size_t& record, INT_PTR& field) const;
    INT_PTR GetOwnCount() const;

    int m_nType = 0, m_nPreference = 0;
    CIgesEntityImpl* m_pSurface = nullptr;
    std::vector<SBoundaryCurve> m_curves;

private:
    // The walks of the parameters and of the children.
    mutable CSpanWalk m_walk, m_curveWalk;
};

class CIgesCurveOnAParametricSurfaceImpl : public CIgesEntityImpl {
public:
    CIgesCurveOnAParametricSurfaceImpl();
    ~CIgesCurveOnAParametricSurfaceImpl() override;
    bool GetChild(int index, CIgesEntityImpl*& child) override;
    void GetParameter(VARIANT& value) override;
    bool SetParameter(const VARIANT& value) override;
    void ReleaseReferences() override;

    void SetSurface(CIgesEntityImpl* surface) { AssignWeak(m_pSurface, surface); }
    void AttachParameterCurve(CIgesEntityImpl* curve) { Assign(m_pB, curve); }
    void AttachModelCurve(CIgesEntityImpl* curve) { Assign(m_pC, curve); }

    int m_nCreation = 0, m_nPreference = 0;
    // Not owned and no child: emptied when the surface goes.
    CIgesEntityImpl* m_pSurface = nullptr;
    CIgesEntityImpl* m_pB = nullptr;
    CIgesEntityImpl* m_pC = nullptr;
};

class CIgesBoundedSurfaceImpl : public CIgesEntityImpl {
public:
    CIgesBoundedSurfaceImpl();
    ~CIgesBoundedSurfaceImpl() override;
    bool GetChild(int index, CIgesEntityImpl*& child) override;
    void GetParameter(VARIANT& value) override;
    bool SetParameter(const VARIANT& value) override;
    void ReleaseReferences() override;

    int m_nType = 0;
    CIgesEntityImpl* m_pSurface = nullptr;
    CArray<CIgesEntityImpl*> m_boundaries;
};

class CIgesTrimmedSurfaceImpl : public CIgesEntityImpl {
public:
    CIgesTrimmedSurfaceImpl();
    ~CIgesTrimmedSurfaceImpl() override;
    bool GetChild(int index, CIgesEntityImpl*& child) override;
    void GetParameter(VARIANT& value) override;
    bool SetParameter(const VARIANT& value) override;
    void ReleaseReferences() override;

    // Holds the surface; the boundary curves held lie on it from now on.
    void AttachSurface(CIgesEntityImpl* surface);
    void AttachOuterBoundary(CIgesEntityImpl* boundary) { Assign(m_pOuter, boundary); }
    void AppendInnerBoundary(CIgesEntityImpl* boundary);
    void RemoveInnerBoundary(int index);
    CIgesCurveOnAParametricSurfaceImpl* MakeBoundary();

    CIgesEntityImpl* m_pSurface = nullptr;
    CIgesEntityImpl* m_pOuter = nullptr;
    CArray<CIgesEntityImpl*> m_inner;
};

// The placement the analytic surfaces share: location, axis (or normal), reference direction, and
// up to two values; which parameters a type writes in each form is its own.
class CIgesAnalyticSurfaceImpl : public CIgesEntityImpl {
public:
    ~CIgesAnalyticSurfaceImpl() override;
    bool GetChild(int index, CIgesEntityImpl*& child) override;
    void GetParameter(VARIANT& value) override;
    bool SetParameter(const VARIANT& value) override;
    void ReleaseReferences() override;

    // The entity of a slot, made (of the type) when the slot is empty.
    CIgesEntityImpl* Placement(int slot, int type);

    CIgesEntityImpl* m_pLocation = nullptr;
    CIgesEntityImpl* m_pAxis = nullptr;
    CIgesEntityImpl* m_pRefDirection = nullptr;
    double m_dFirst = 0.0, m_dSecond = 0.0;

protected:
    explicit CIgesAnalyticSurfaceImpl(int type);
};

class CIgesPlaneSurfaceImpl : public CIgesAnalyticSurfaceImpl {
public:
    CIgesPlaneSurfaceImpl();
};

class CIgesRightCircularCylindricalSurfaceImpl : public CIgesAnalyticSurfaceImpl {
public:
    CIgesRightCircularCylindricalSurfaceImpl();
};

class CIgesRightCircularConicalSurfaceImpl : public CIgesAnalyticSurfaceImpl {
public:
    CIgesRightCircularConicalSurfaceImpl();
};

class CIgesSphericalSurfaceImpl : public CIgesAnalyticSurfaceImpl {
public:
    CIgesSphericalSurfaceImpl();
};

class CIgesToroidalSurfaceImpl : public CIgesAnalyticSurfaceImpl {
public:
    CIgesToroidalSurfaceImpl();
};

} // namespace IgesLib
