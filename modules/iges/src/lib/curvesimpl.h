// Implementations of the curve and point entities.
#pragma once

#include "entityimpl.h"

#include "igeslib/igescurves.h"

namespace IgesLib {

// The DE mask of most geometry: structure (3) and fields 16, 17 blank.
constexpr WORD kGeometryMask = 0xCFFD;

// Data of entity 100. The accessors in CIgesCircularArc read and write these fields directly, so
// there is no check or notification between a setter and the stored value.
class CIgesCircularArcImpl : public CIgesEntityImpl {
public:
    CIgesCircularArcImpl();
    void GetParameter(VARIANT& value) override;
    bool SetParameter(const VARIANT& value) override;

    // One depth for the whole arc, since its three points are pairs without a z.
    double m_dZT = 0.0;
    CIgesPair m_center, m_start, m_end;
};

// Data of entity 102, an ordered list of member curves. It overrides ReleaseReferences and
// GetChild because it holds references that the base cannot see.
class CIgesCompositeCurveImpl : public CIgesEntityImpl {
public:
    CIgesCompositeCurveImpl();
    ~CIgesCompositeCurveImpl() override;
    bool GetChild(int index, CIgesEntityImpl*& child) override;
    void GetParameter(VARIANT& value) override;
    bool SetParameter(const VARIANT& value) override;
    void ReleaseReferences() override;

    // Releases member i; nothing past the end.
    void RemoveCurve(int index);

    // Each entry is a counted reference: AddCurve takes one and RemoveCurve gives it back. Taking
    // an entry out by hand means releasing it too.
    CArray<CIgesEntityImpl*> m_curves;
};

class CIgesConicArcImpl : public CIgesEntityImpl {
public:
    CIgesConicArcImpl();
    void GetParameter(VARIANT& value) override;
    bool SetParameter(const VARIANT& value) override;

    // Coefficients A to F in index order, all zero until set.
    double m_coef[6] = {};
    double m_dZT = 0.0;
    CIgesPair m_start, m_end;
};

// Data of entity 106. The form decides how the points are laid out as parameters, so SetForm is
// overridden and GetIP is consulted on each read or write.
class CIgesCopiousDataImpl : public CIgesEntityImpl {
public:
    CIgesCopiousDataImpl();
    void SetForm(int form) override;
    void GetParameter(VARIANT& value) override;
    bool SetParameter(const VARIANT& value) override;

    // The interpretation flag of the form: 1 pairs, 2 triples, 3 sextuples, 0 a form outside the
    // table.
    int GetIP() const;

    double m_dZT = 0.0;
    // Points are kept as sextuples for every form, which lets the form change without converting
    // them; narrower forms leave the extra fields unwritten.
    CArray<CIgesSextuple> m_points;

private:
    // Returns a pointer into m_points, so it must be used before the array is resized.
    double* Coordinate(INT_PTR index);
};

class CIgesPlaneImpl : public CIgesEntityImpl {
public:
    CIgesPlaneImpl();
    ~CIgesPlaneImpl() override;
    bool GetChild(int index, CIgesEntityImpl*& child) override;
    void GetParameter(VARIANT& value) override;
    bool SetParameter(const VARIANT& value) override;
    void ReleaseReferences() override;

    double m_a = 0.0, m_b = 0.0, m_c = 0.0, m_d = 0.0;
    // Counted reference, null for a plane without a bounding curve. Change it through Assign so
    // that the old curve is released.
    CIgesEntityImpl* m_pBound = nullptr;
    CIgesTriple m_symbol;
    // Starts at 1, not 0 like the coefficients.
    double m_dSize = 1.0;
};

class CIgesLineImpl : public CIgesEntityImpl {
public:
    CIgesLineImpl();
    void SetForm(int form) override;
    void GetParameter(VARIANT& value) override;
    bool SetParameter(const VARIANT& value) override;

    CIgesTriple m_start, m_end;
};

class CIgesPointImpl : public CIgesEntityImpl {
public:
    CIgesPointImpl();
    ~CIgesPointImpl() override;
    bool GetChild(int index, CIgesEntityImpl*& child) override;
    void GetParameter(VARIANT& value) override;
    bool SetParameter(const VARIANT& value) override;
    void ReleaseReferences() override;

    CIgesTriple m_point;
    // Counted reference to the entity shown at the point; null when none is set.
    CIgesEntityImpl* m_pSymbol = nullptr;
};

class CIgesDirectionImpl : public CIgesEntityImpl {
public:
    CIgesDirectionImpl();
    void GetParameter(VARIANT& value) override;
    bool SetParameter(const VARIANT& value) override;

    CIgesTriple m_direction;
};

// The matrix lives in the base's matrix member.
class CIgesTransformationMatrixImpl : public CIgesEntityImpl {
public:
    CIgesTransformationMatrixImpl();
    void GetParameter(VARIANT& value) override;
    bool SetParameter(const VARIANT& value) override;
};

// Data of the parametric spline curve, with breakpoints and coefficients in flat arrays.
class CIgesParametricSplineCurveImpl : public CIgesEntityImpl {
public:
    CIgesParametricSplineCurveImpl();
    void GetParameter(VARIANT& value) override;
    bool SetParameter(const VARIANT& value) override;

    void SetSegmentCount(int count);
    // The value at index k (5 and up) of the parameter walk.
    double& ValueAt(INT_PTR index);

    int m_nCType = 0;
    int m_nH = 1;
    int m_nDim = 2;
    int m_nN = 0;
    CArray<double> m_breakpoints;
    CArray<double> m_coefficients;
    CIgesTriple m_tp[4];
};

// Data of the rational B-spline curve. It has no field for the upper index or the degree, so both
// are reached through the getters and setters.
class CIgesRationalBSplineCurveImpl : public CIgesEntityImpl {
public:
    CIgesRationalBSplineCurveImpl();
    void GetParameter(VARIANT& value) override;
    bool SetParameter(const VARIANT& value) override;

    int GetUpperIndex() const;
    int GetDegree() const;
    void SetUpperIndex(int k);
    void SetDegree(int m);
    // The value at index k (7 and up) of the parameter walk; null past the normal.
    double* ValueAt(INT_PTR index);
    INT_PTR GetOwnCount() const;

    CArray<double> m_knots;
    CArray<double> m_weights;
    CArray<CIgesTriple> m_points;
    int m_prop[4] = {};
    // The start and end parameter values of the curve.
    double m_v0 = 0.0, m_v1 = 0.0;
    CIgesTriple m_normal;
};

} // namespace IgesLib
