// Surface entities: parametric spline surface (114), ruled surface (118), surface of revolution
// (120), tabulated cylinder (122), rational B-spline surface (128), boundary (141), curve on a
// parametric surface (142), bounded surface (143), trimmed surface (144), and the analytic surfaces
// (190 to 198).
#pragma once

#include "igeslib/igescurves.h"
#include "igeslib/igesentity.h"

namespace IgesLib {

class CIgesParametricSplineSurfaceImpl;
class CIgesRuledSurfaceImpl;
class CIgesSurfaceOfRevolutionImpl;
class CIgesTabulatedCylinderImpl;
class CIgesRationalBSplineSurfaceImpl;
class CIgesBoundaryImpl;
class CIgesCurveOnAParametricSurfaceImpl;
class CIgesBoundedSurfaceImpl;
class CIgesTrimmedSurfaceImpl;
class CIgesAnalyticSurfaceImpl;
class CIgesPlaneSurfaceImpl;
class CIgesRightCircularCylindricalSurfaceImpl;
class CIgesRightCircularConicalSurfaceImpl;
class CIgesSphericalSurfaceImpl;
class CIgesToroidalSurfaceImpl;

class CIgesParametricSplineSurface : public CIgesEntity {
public:
    void SetBoundaryType(int type);
    int GetBoundaryType() const;
    void SetPatchType(int type);
    int GetPatchType() const;
    // Each count discards every breakpoint and coefficient; with both counts above 0 the arrays are
    // sized anew, all zero.
    void SetUSegmentCount(int m);
    int GetUSegmentCount() const;
    void SetVSegmentCount(int n);
    int GetVSegmentCount() const;
    // TU(i + 1) for 0 <= i <= M, TV(j + 1) for 0 <= j <= N.
    void SetUBreakpoint(int index, double t);
    double GetUBreakpoint(int index) const;
    void SetVBreakpoint(int index, double t);
    double GetVBreakpoint(int index) const;
    // The (x, y, z) of one coefficient of patch (i, j), i < M and j < N: A is the constant term, then
    // B, C, D (s, s^2, s^3), E, F, G, H (t times those), K, L, M, N (t^2), P, Q, R, S (t^3).
    void SetCoefficientA(int i, int j, const CIgesTriple& c);
    void SetCoefficientB(int i, int j, const CIgesTriple& c);
    void SetCoefficientC(int i, int j, const CIgesTriple& c);
    void SetCoefficientD(int i, int j, const CIgesTriple& c);
    void SetCoefficientE(int i, int j, const CIgesTriple& c);
    void SetCoefficientF(int i, int j, const CIgesTriple& c);
    void SetCoefficientG(int i, int j, const CIgesTriple& c);
    void SetCoefficientH(int i, int j, const CIgesTriple& c);
    void SetCoefficientK(int i, int j, const CIgesTriple& c);
    void SetCoefficientL(int i, int j, const CIgesTriple& c);
    void SetCoefficientM(int i, int j, const CIgesTriple& c);
    void SetCoefficientN(int i, int j, const CIgesTriple& c);
    void SetCoefficientP(int i, int j, const CIgesTriple& c);
    void SetCoefficientQ(int i, int j, const CIgesTriple& c);
    void SetCoefficientR(int i, int j, const CIgesTriple& c);
    void SetCoefficientS(int i, int j, const CIgesTriple& c);
    CIgesTriple GetCoefficientA(int i, int j) const;
    CIgesTriple GetCoefficientB(int i, int j) const;
    CIgesTriple GetCoefficientC(int i, int j) const;
    CIgesTriple GetCoefficientD(int i, int j) const;
    CIgesTriple GetCoefficientE(int i, int j) const;
    CIgesTriple GetCoefficientF(int i, int j) const;
    CIgesTriple GetCoefficientG(int i, int j) const;
    CIgesTriple GetCoefficientH(int i, int j) const;
    CIgesTriple GetCoefficientK(int i, int j) const;
    CIgesTriple GetCoefficientL(int i, int j) const;
    CIgesTriple GetCoefficientM(int i, int j) const;
    CIgesTriple GetCoefficientN(int i, int j) const;
    CIgesTriple GetCoefficientP(int i, int j) const;
    CIgesTriple GetCoefficientQ(int i, int j) const;
    CIgesTriple GetCoefficientR(int i, int j) const;
    CIgesTriple GetCoefficientS(int i, int j) const;
    // The coefficient at position 0 (A) to 15 (S) of the order above.
    void SetCoefficient(int i, int j, int term, const CIgesTriple& c);
    CIgesTriple GetCoefficient(int i, int j, int term) const;

private:
    friend class CIgesParametricSplineSurfaceImpl;
    explicit CIgesParametricSplineSurface(CIgesParametricSplineSurfaceImpl* impl);
};

class CIgesRuledSurface : public CIgesEntity {
public:
    CIgesEntity* SetFirstCurve(int type);
    CIgesEntity* GetFirstCurve() const;
    CIgesEntity* SetSecondCurve(int type);
    CIgesEntity* GetSecondCurve() const;
    void SetDirectionFlag(int flag);
    int GetDirectionFlag() const;
    void SetDevelopableFlag(int flag);
    int GetDevelopableFlag() const;

private:
    friend class CIgesRuledSurfaceImpl;
    explicit CIgesRuledSurface(CIgesRuledSurfaceImpl* impl);
};

class CIgesSurfaceOfRevolution : public CIgesEntity {
public:
    // The axis line, made (with zero end points) when there is none.
    CIgesLine* GetAxis();
    CIgesEntity* SetGeneratrix(int type);
    CIgesEntity* GetGeneratrix() const;
    // Angles in degrees.
    void SetStartAngle(double degrees);
    double GetStartAngle() const;
    void SetEndAngle(double degrees);
    double GetEndAngle() const;

private:
    friend class CIgesSurfaceOfRevolutionImpl;
    explicit CIgesSurfaceOfRevolution(CIgesSurfaceOfRevolutionImpl* impl);
};

class CIgesTabulatedCylinder : public CIgesEntity {
public:
    CIgesEntity* SetDirectrix(int type);
    CIgesEntity* GetDirectrix() const;
    void SetEndPoint(const CIgesTriple& p);
    CIgesTriple GetEndPoint() const;

private:
    friend class CIgesTabulatedCylinderImpl;
    explicit CIgesTabulatedCylinder(CIgesTabulatedCylinderImpl* impl);
};

// Directions: 1 is u, 2 is v; any other changes nothing and reads as 0 or false.
class CIgesRationalBSplineSurface : public CIgesEntity {
public:
    void SetUpperIndex(int direction, int k);
    void SetDegree(int direction, int m);
    int GetUpperIndex(int direction) const;
    int GetDegree(int direction) const;
    int GetKnotCount(int direction) const;
    void SetClosed(int direction, bool on);
    bool IsClosed(int direction) const;
    void SetPolynomial(bool on);
    bool IsPolynomial() const;
    void SetPeriodic(int direction, bool on);
    bool IsPeriodic(int direction) const;
    // An index outside the direction's knots is an invalid argument.
    void SetKnot(int direction, int index, double t);
    double GetKnot(int direction, int index) const;
    // (i, j) with 0 <= i <= K1, 0 <= j <= K2; outside, nothing or 0.
    void SetWeight(int i, int j, double w);
    double GetWeight(int i, int j) const;
    void SetControlPoint(int i, int j, const CIgesTriple& p);
    CIgesTriple GetControlPoint(int i, int j) const;
    void SetStartParameter(int direction, double v);
    double GetStartParameter(int direction) const;
    void SetEndParameter(int direction, double v);
    double GetEndParameter(int direction) const;

private:
    friend class CIgesRationalBSplineSurfaceImpl;
    explicit CIgesRationalBSplineSurface(CIgesRationalBSplineSurfaceImpl* impl);
};

class CIgesBoundary : public CIgesEntity {
public:
    CIgesEntity* GetSurface() const;
    int GetCount() const;
    CIgesEntity* GetCurve(int index) const;
    int GetParameterCurveCount(int index) const;
    CIgesEntity* GetParameterCurve(int index, int curve) const;
    // Past the last boundary curve the sense reads -1.
    void SetSense(int index, int sense);
    int GetSense(int index) const;
    void SetType(int type);
    int GetType() const;
    void SetPreference(int preference);
    int GetPreference() const;

private:
    friend class CIgesBoundaryImpl;
    explicit CIgesBoundary(CIgesBoundaryImpl* impl);
};

class CIgesCurveOnAParametricSurface : public CIgesEntity {
public:
    // The surface the curve lies on: not owned; null once that surface is gone.
    CIgesEntity* GetSurface() const;
    CIgesEntity* SetParameterCurve(int type);
    CIgesEntity* GetParameterCurve() const;
    // Only 102 (a composite curve) makes a model curve.
    CIgesEntity* SetModelCurve(int type);
    CIgesEntity* GetModelCurve() const;
    void SetCreationFlag(int flag);
    int GetCreationFlag() const;
    void SetPreference(int preference);
    int GetPreference() const;

private:
    friend class CIgesCurveOnAParametricSurfaceImpl;
    explicit CIgesCurveOnAParametricSurface(CIgesCurveOnAParametricSurfaceImpl* impl);
};

class CIgesBoundedSurface : public CIgesEntity {
public:
    CIgesEntity* GetSurface() const;
    int GetCount() const;
    CIgesEntity* GetBoundary(int index) const;
    void SetType(int type);
    int GetType() const;

private:
    friend class CIgesBoundedSurfaceImpl;
    explicit CIgesBoundedSurface(CIgesBoundedSurfaceImpl* impl);
};

class CIgesTrimmedSurface : public CIgesEntity {
public:
    // A new surface of the type (114, 118, 120, 122, 128, 143, 144, 186); the boundaries made before
    // lie on it from now on.
    CIgesEntity* SetSurface(int type);
    CIgesEntity* GetSurface() const;
    // New boundary curves on the current surface.
    CIgesCurveOnAParametricSurface* CreateOuterBoundary();
    CIgesCurveOnAParametricSurface* GetOuterBoundary() const;
    CIgesCurveOnAParametricSurface* AddInnerBoundary();
    int GetInnerBoundaryCount() const;
    CIgesCurveOnAParametricSurface* GetInnerBoundary(int index) const;

private:
    friend class CIgesTrimmedSurfaceImpl;
    explicit CIgesTrimmedSurface(CIgesTrimmedSurfaceImpl* impl);
};

class CIgesDirection;
class CIgesPoint;

// The analytic surfaces share their placement: a location point, an axis (the normal of a plane)
// and a reference direction, each made when first asked for.
class CIgesAnalyticSurface : public CIgesEntity {
public:
    CIgesPoint* GetLocation();
    CIgesDirection* GetRefDirection();

protected:
    friend class CIgesAnalyticSurfaceImpl;
    explicit CIgesAnalyticSurface(CIgesAnalyticSurfaceImpl* impl);
    CIgesDirection* AxisOrNormal();
};

class CIgesPlaneSurface : public CIgesAnalyticSurface {
public:
    CIgesDirection* GetNormal();

private:
    friend class CIgesPlaneSurfaceImpl;
    explicit CIgesPlaneSurface(CIgesAnalyticSurfaceImpl* impl) : CIgesAnalyticSurface(impl) {}
};

class CIgesRightCircularCylindricalSurface : public CIgesAnalyticSurface {
public:
    CIgesDirection* GetAxis();
    void SetRadius(double r);
    double GetRadius() const;

private:
    friend class CIgesRightCircularCylindricalSurfaceImpl;
    explicit CIgesRightCircularCylindricalSurface(CIgesAnalyticSurfaceImpl* impl) : CIgesAnalyticSurface(impl) {}
};

class CIgesRightCircularConicalSurface : public CIgesAnalyticSurface {
public:
    CIgesDirection* GetAxis();
    void SetRadius(double r);
    double GetRadius() const;
    // Degrees.
    void SetSemiAngle(double degrees);
    double GetSemiAngle() const;

private:
    friend class CIgesRightCircularConicalSurfaceImpl;
    explicit CIgesRightCircularConicalSurface(CIgesAnalyticSurfaceImpl* impl) : CIgesAnalyticSurface(impl) {}
};

class CIgesSphericalSurface : public CIgesAnalyticSurface {
public:
    CIgesDirection* GetAxis();
    void SetRadius(double r);
    double GetRadius() const;

private:
    friend class CIgesSphericalSurfaceImpl;
    explicit CIgesSphericalSurface(CIgesAnalyticSurfaceImpl* impl) : CIgesAnalyticSurface(impl) {}
};

class CIgesToroidalSurface : public CIgesAnalyticSurface {
public:
    CIgesDirection* GetAxis();
    void SetMajorRadius(double r);
    double GetMajorRadius() const;
    void SetMinorRadius(double r);
    double GetMinorRadius() const;

private:
    friend class CIgesToroidalSurfaceImpl;
    explicit CIgesToroidalSurface(CIgesAnalyticSurfaceImpl* impl) : CIgesAnalyticSurface(impl) {}
};

} // namespace IgesLib
