// CCurve3D: a spline curve; the polyline's vertices are its control points.
#pragma once

#include "model/polylinegr.h"

#include <afxtempl.h>

class CCurve3D : public CPolyLine3D {
    DECLARE_DYNAMIC(CCurve3D)

public:
    // The curve form (5: a curve that is created as a plain polyline), order 4, not rational, no
    // knots, weights or fit points. The closed flag is stored without closing.
    CCurve3D(WORD form, const CBrushedPropertyGr& properties, int closed = 0);
    ~CCurve3D() override;

    // The polyline part, form, order, rational flag, knots, weights and fit points.
    void Assign(const CCommonGr& source) override;
    CCommonGr* CreateDefault() const override;
    // A "KVW30CURVE" graphic with the control points (or, without them, the fit points, which the host
    // is asked to fit with request 130, as it is for a B-spline without knots) and the form, order,
    // counts, weights and knots as its properties. A pen with a width, and form 5, give the outline
    // as a polyline instead.
    GraphicStruct* CreateGraphic(AppStruct* app, GraphicStruct* parent, DrawingStruct* drawing) override;
    // Appends the curve sampled in XY (20 points a span, z 0) and takes the closed flag: form 0 a
    // uniform cubic B-spline, form 1 a smooth curve through the points, form 5 a cubic Bezier of the
    // first four points. A curve with too few points for its form (none, under three for form 1,
    // under four for form 5) appends its points as they are; other forms append nothing.
    void AppendToPolyline(CPolyLine3D& polyline, int flag) override;

    WORD GetForm() const { return m_form; }
    void SetOrder(int order) { m_order = order; }
    int GetOrder() const { return m_order; }
    void SetRational(int rational) { m_rational = rational; }
    int IsRational() const { return m_rational; }

    // Knots, weights and fit points are appended in order; reading an index outside the array throws
    // CInvalidArgException.
    void AddKnot(double knot) { m_knots.Add(knot); }
    int GetKnotCount() const { return static_cast<int>(m_knots.GetSize()); }
    double GetKnot(int index) const { return m_knots.GetAt(index); }
    void AddWeight(double weight) { m_weights.Add(weight); }
    int GetWeightCount() const { return static_cast<int>(m_weights.GetSize()); }
    double GetWeight(int index) const { return m_weights.GetAt(index); }
    // The points the curve passes through, used when it has no control points.
    void AddFitPoint(const CVertex& point) { m_fitPoints.Add(point); }
    int GetFitPointCount() const { return static_cast<int>(m_fitPoints.GetSize()); }
    const CVertex& GetFitPoint(int index) const { return m_fitPoints.GetAt(index); }

private:
    WORD m_form;
    int m_order = 4;
    int m_rational = 0;
    CArray<double, double> m_knots;
    CArray<double, double> m_weights;
    CArray<CVertex, const CVertex&> m_fitPoints;
};
