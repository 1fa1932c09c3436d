// Curve and point entities: circular arc (100), composite curve (102), conic arc (104), copious data
// (106), plane (108), line (110), parametric spline curve (112), point (116), direction (123) and
// rational B-spline curve (126).
#pragma once

#include "igeslib/igesentity.h"

namespace IgesLib {

class CIgesCircularArcImpl;
class CIgesCompositeCurveImpl;
class CIgesConicArcImpl;
class CIgesCopiousDataImpl;
class CIgesPlaneImpl;
class CIgesLineImpl;
class CIgesParametricSplineCurveImpl;
class CIgesPointImpl;
class CIgesDirectionImpl;
class CIgesRationalBSplineCurveImpl;

class CIgesCircularArc : public CIgesEntity {
public:
    void SetZT(double zt);
    double GetZT() const;
    void SetCenter(const CIgesPair& p);
    CIgesPair GetCenter() const;
    void SetStart(const CIgesPair& p);
    CIgesPair GetStart() const;
    void SetEnd(const CIgesPair& p);
    CIgesPair GetEnd() const;

private:
    friend class CIgesCircularArcImpl;
    explicit CIgesCircularArc(CIgesCircularArcImpl* impl);
};

class CIgesCompositeCurve : public CIgesEntity {
public:
    // Appends a new member curve of the type (100, 102, 104, 106, 110, 112, 126); null otherwise.
    CIgesEntity* AddCurve(int type);
    int GetCount() const;
    CIgesEntity* GetCurve(int index) const;

private:
    friend class CIgesCompositeCurveImpl;
    explicit CIgesCompositeCurve(CIgesCompositeCurveImpl* impl);
};

class CIgesConicArc : public CIgesEntity {
public:
    void SetA(double v);
    void SetB(double v);
    void SetC(double v);
    void SetD(double v);
    void SetE(double v);
    void SetF(double v);
    double GetA() const;
    double GetB() const;
    double GetC() const;
    double GetD() const;
    double GetE() const;
    double GetF() const;
    void SetZT(double zt);
    double GetZT() const;
    void SetStart(const CIgesPair& p);
    CIgesPair GetStart() const;
    void SetEnd(const CIgesPair& p);
    CIgesPair GetEnd() const;

private:
    friend class CIgesConicArcImpl;
    explicit CIgesConicArc(CIgesConicArcImpl* impl);
};

class CIgesCopiousData : public CIgesEntity {
public:
    // Each appends a point and answers its index.
    int AddPoint(const CIgesPair& p);
    int AddPoint(const CIgesTriple& p);
    int AddPoint(const CIgesSextuple& p);
    int GetCount() const;
    // An index outside the points is an invalid argument.
    void GetPoint(int index, CIgesPair& p) const;
    void GetPoint(int index, CIgesTriple& p) const;
    CIgesSextuple GetSextuple(int index) const;
    void RemoveAll();
    void SetZT(double zt);
    double GetZT() const;

private:
    friend class CIgesCopiousDataImpl;
    explicit CIgesCopiousData(CIgesCopiousDataImpl* impl);
};

class CIgesPlane : public CIgesEntity {
public:
    void SetA(double v);
    void SetB(double v);
    void SetC(double v);
    void SetD(double v);
    double GetA() const;
    double GetB() const;
    double GetC() const;
    double GetD() const;
    // Makes a new bounding curve of the type (and sets form 1); null for a type that is no curve.
    CIgesEntity* SetBoundingCurve(int type);
    CIgesEntity* GetBoundingCurve() const;
    void SetSymbolPosition(const CIgesTriple& p);
    CIgesTriple GetSymbolPosition() const;
    void SetSymbolSize(double size);
    double GetSymbolSize() const;

private:
    friend class CIgesPlaneImpl;
    explicit CIgesPlane(CIgesPlaneImpl* impl);
};

class CIgesLine : public CIgesEntity {
public:
    void SetStart(const CIgesTriple& p);
    CIgesTriple GetStart() const;
    void SetEnd(const CIgesTriple& p);
    CIgesTriple GetEnd() const;

private:
    friend class CIgesLineImpl;
    explicit CIgesLine(CIgesLineImpl* impl);
};

class CIgesParametricSplineCurve : public CIgesEntity {
public:
    void SetCurveType(int type);
    int GetCurveType() const;
    void SetDegree(int degree);
    int GetDegree() const;
    void SetDimension(int dimension);
    int GetDimension() const;
    // Discards every breakpoint and coefficient, then sizes them for the new count.
    void SetSegmentCount(int count);
    int GetSegmentCount() const;
    // T(i + 1), 0 <= i <= N.
    void SetBreakpoint(int index, double t);
    double GetBreakpoint(int index) const;
    // Coefficient A, B, C or D of segment s as (x, y, z).
    void SetCoefficientA(int segment, const CIgesTriple& c);
    void SetCoefficientB(int segment, const CIgesTriple& c);
    void SetCoefficientC(int segment, const CIgesTriple& c);
    void SetCoefficientD(int segment, const CIgesTriple& c);
    CIgesTriple GetCoefficientA(int segment) const;
    CIgesTriple GetCoefficientB(int segment) const;
    CIgesTriple GetCoefficientC(int segment) const;
    CIgesTriple GetCoefficientD(int segment) const;
    // Value and derivatives (the second divided by 2, the third by 6) at the end of the last segment.
    void SetEndPoint(const CIgesTriple& v);
    CIgesTriple GetEndPoint() const;
    void SetEndDerivative1(const CIgesTriple& v);
    CIgesTriple GetEndDerivative1() const;
    void SetEndDerivative2(const CIgesTriple& v);
    CIgesTriple GetEndDerivative2() const;
    void SetEndDerivative3(const CIgesTriple& v);
    CIgesTriple GetEndDerivative3() const;

private:
    friend class CIgesParametricSplineCurveImpl;
    explicit CIgesParametricSplineCurve(CIgesParametricSplineCurveImpl* impl);
};

class CIgesPoint : public CIgesEntity {
public:
    void SetPoint(const CIgesTriple& p);
    CIgesTriple GetPoint() const;
    // The display symbol (normally a subfigure definition); holds a reference.
    void SetSymbol(CIgesEntity* symbol);
    CIgesEntity* GetSymbol() const;

private:
    friend class CIgesPointImpl;
    explicit CIgesPoint(CIgesPointImpl* impl);
};

class CIgesDirection : public CIgesEntity {
public:
    void SetDirection(const CIgesTriple& d);
    CIgesTriple GetDirection() const;

private:
    friend class CIgesDirectionImpl;
    explicit CIgesDirection(CIgesDirectionImpl* impl);
};

class CIgesRationalBSplineCurve : public CIgesEntity {
public:
    // K below 1 changes nothing; else the knots take K + M + 2 entries and the weights and control
    // points K + 1 each.
    void SetUpperIndex(int k);
    // M below 1 changes nothing; else the knots take K + M + 2 entries.
    void SetDegree(int m);
    int GetUpperIndex() const;
    int GetDegree() const;
    int GetKnotCount() const;
    void SetPlanar(bool on);
    void SetClosed(bool on);
    void SetPolynomial(bool on);
    void SetPeriodic(bool on);
    bool IsPlanar() const;
    bool IsClosed() const;
    bool IsPolynomial() const;
    bool IsPeriodic() const;
    // Outside the arrays the setters do nothing and the getters answer 0.
    void SetKnot(int index, double t);
    double GetKnot(int index) const;
    void SetWeight(int index, double w);
    double GetWeight(int index) const;
    void SetControlPoint(int index, const CIgesTriple& p);
    CIgesTriple GetControlPoint(int index) const;
    void SetStartParameter(double v);
    double GetStartParameter() const;
    void SetEndParameter(double v);
    double GetEndParameter() const;
    void SetNormal(const CIgesTriple& n);
    CIgesTriple GetNormal() const;

private:
    friend class CIgesRationalBSplineCurveImpl;
    explicit CIgesRationalBSplineCurve(CIgesRationalBSplineCurveImpl* impl);
};

} // namespace IgesLib
