// Trimmed B-spline surfaces of the tests' and the benchmarks' own making (public classes only).
#pragma once

#include "igeslib/igeslib.h"

#include <functional>
#include <vector>

namespace igestest {

// `count` x `count` poles of the degree over clamped uniform knots (parameters 0 to count - degree),
// all weights 1; pole (i, j) from `pole`.
inline void FillBSplineSurface(IgesLib::CIgesRationalBSplineSurface* s, int degree, int count,
                               const std::function<IgesLib::CIgesTriple(int, int)>& pole) {
    const int last = count - degree;
    for (int d = 1; d <= 2; ++d) {
        s->SetUpperIndex(d, count - 1);
        s->SetDegree(d, degree);
        for (int i = 0; i < s->GetKnotCount(d); ++i)
            s->SetKnot(d, i, i <= degree ? 0.0 : i >= count ? last : i - degree);
        s->SetStartParameter(d, 0);
        s->SetEndParameter(d, last);
    }
    for (int i = 0; i < count; ++i)
        for (int j = 0; j < count; ++j) {
            s->SetWeight(i, j, 1.0);
            s->SetControlPoint(i, j, pole(i, j));
        }
}

// The outer boundary of a trimmed surface: the closed polygon through `corners` (u, v) in the
// surface's parameters and through `points` in model space, each a composite curve of lines.
inline void SetOuterPolygon(IgesLib::CIgesTrimmedSurface* t, const std::vector<IgesLib::CIgesPair>& corners,
                            const std::vector<IgesLib::CIgesTriple>& points) {
    using namespace IgesLib;
    CIgesCurveOnAParametricSurface* outer = t->CreateOuterBoundary();
    auto* model = static_cast<CIgesCompositeCurve*>(outer->SetModelCurve(102));
    auto* param = static_cast<CIgesCompositeCurve*>(outer->SetParameterCurve(102));
    const size_t n = corners.size();
    for (size_t k = 0; k < n; ++k) {
        const size_t next = (k + 1) % n;
        auto* a = static_cast<CIgesLine*>(model->AddCurve(110));
        a->SetStart(points[k]);
        a->SetEnd(points[next]);
        auto* b = static_cast<CIgesLine*>(param->AddCurve(110));
        b->SetStart({corners[k].x, corners[k].y, 0});
        b->SetEnd({corners[next].x, corners[next].y, 0});
    }
}

} // namespace igestest
