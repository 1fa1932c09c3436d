// Shared by the IGES benchmarks: files of the library's own making.
#pragma once

#include "igeslib/igeslib.h"

#include <cmath>

namespace igesbench {

// `count` rational B-spline surfaces of 20 x 20 poles, each trimmed (a trimmed surface with an outer
// boundary of four lines in model space and four in the surface's parameter space).
inline void FillTrimmed(IgesLib::CIgesDB* db, int count) {
    using namespace IgesLib;
    for (int n = 0; n < count; ++n) {
        auto* t = static_cast<CIgesTrimmedSurface*>(db->AddEntity(144));
        auto* s = static_cast<CIgesRationalBSplineSurface*>(t->SetSurface(128));
        for (int d = 1; d <= 2; ++d) {
            s->SetUpperIndex(d, 19);
            s->SetDegree(d, 3);
            for (int i = 0; i < s->GetKnotCount(d); ++i)
                s->SetKnot(d, i, i < 4 ? 0.0 : i > 19 ? 17.0 : i - 3.0);
            s->SetStartParameter(d, 0);
            s->SetEndParameter(d, 17);
        }
        for (int i = 0; i < 20; ++i) {
            for (int j = 0; j < 20; ++j) {
                s->SetWeight(i, j, 1.0);
                s->SetControlPoint(i, j, {i * 1.5, j * 1.5, std::sin(i * 0.3 + n) * std::cos(j * 0.2)});
            }
        }
        CIgesCurveOnAParametricSurface* outer = t->CreateOuterBoundary();
        auto* model = static_cast<CIgesCompositeCurve*>(outer->SetModelCurve(102));
        auto* param = static_cast<CIgesCompositeCurve*>(outer->SetParameterCurve(102));
        const double corners[5][2] = {{1, 1}, {16, 1}, {16, 16}, {1, 16}, {1, 1}};
        for (int k = 0; k < 4; ++k) {
            auto* a = static_cast<CIgesLine*>(model->AddCurve(110));
            a->SetStart({corners[k][0] * 1.5, corners[k][1] * 1.5, 0});
            a->SetEnd({corners[k + 1][0] * 1.5, corners[k + 1][1] * 1.5, 0});
            auto* b = static_cast<CIgesLine*>(param->AddCurve(110));
            b->SetStart({corners[k][0], corners[k][1], 0});
            b->SetEnd({corners[k + 1][0], corners[k + 1][1], 0});
        }
    }
}

} // namespace igesbench
