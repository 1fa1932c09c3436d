// Databases built through the public classes, shared by the golden-file tests and the Open CASCADE
// checks: each writes a file that exercises one part of the writer.
#pragma once

#include "igestest.h"

#include "igeslib/igeslib.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace igestest {

using namespace IgesLib;

// Fixed dates, so that the files do not depend on the day.
inline void FixDates(CIgesDB* db) {
    SGlobalSection* g = db->GetGlobal();
    std::strcpy(g->szFileDate, "20000101.000000");
    std::strcpy(g->szModelDate, "20000101.000000");
}

inline CIgesMatrix Rotation(double degrees, double tx, double ty, double tz) {
    CIgesMatrix m;
    const double a = degrees * 3.141592653589793 / 180.0;
    m.m[0] = std::cos(a);
    m.m[1] = -std::sin(a);
    m.m[4] = std::sin(a);
    m.m[5] = std::cos(a);
    m.m[3] = tx;
    m.m[7] = ty;
    m.m[11] = tz;
    return m;
}

inline void FillBSpline(CIgesRationalBSplineCurve* c, double dz) {
    c->SetUpperIndex(3);
    c->SetDegree(2);
    const double knots[] = {0, 0, 0, 0.5, 1, 1, 1};
    for (int i = 0; i < 7; ++i)
        c->SetKnot(i, knots[i]);
    const CIgesTriple poles[] = {{0, 0, dz}, {1, 2, dz}, {3, 2, dz}, {4, 0, dz}};
    for (int i = 0; i < 4; ++i) {
        c->SetWeight(i, i == 1 ? 2.0 : 1.0);
        c->SetControlPoint(i, poles[i]);
    }
    c->SetStartParameter(0);
    c->SetEndParameter(1);
    c->SetPolynomial(false);
    c->SetPlanar(true);
    c->SetNormal({0, 0, 1});
}

struct Fixture {
    const char* name;
    std::function<void(CIgesDB*)> build;
};

inline std::vector<Fixture> Fixtures() {
    return {
        {"new_database", [](CIgesDB*) {}},
        {"composite",
         [](CIgesDB* db) {
             auto* comp = static_cast<CIgesCompositeCurve*>(db->AddEntity(102));
             auto* line = static_cast<CIgesLine*>(comp->AddCurve(110));
             line->SetStart({0, 0, 0});
             line->SetEnd({10, 0, 0});
             auto* arc = static_cast<CIgesCircularArc*>(comp->AddCurve(100));
             arc->SetCenter({10, 5});
             arc->SetStart({10, 0});
             arc->SetEnd({10, 10});
             auto* spline = static_cast<CIgesRationalBSplineCurve*>(comp->AddCurve(126));
             FillBSpline(spline, 0);
             spline->SetColor(0x0000FF);
         }},
        {"shared_attributes",
         [](CIgesDB* db) {
             for (int i = 0; i < 2; ++i) {
                 auto* line = static_cast<CIgesLine*>(db->AddEntity(110));
                 line->SetStart({0, double(i), 0});
                 line->SetEnd({5, double(i), 1});
                 line->SetMatrix(Rotation(30, 1, 2, 3));
                 line->SetColor(0x336699);
             }
             auto* white = static_cast<CIgesCircularArc*>(db->AddEntity(100));
             white->SetCenter({0, 0});
             white->SetStart({2, 0});
             white->SetEnd({2, 0});
             auto* points = static_cast<CIgesCopiousData*>(db->AddEntity(106));
             points->SetForm(12);
             points->AddPoint(CIgesTriple(0, 0, 0));
             points->AddPoint(CIgesTriple(1, 1, 1));
             points->AddPoint(CIgesTriple(2, 0, 3));
             points->SetColor(0x00FF00);
             points->SetMatrix(Rotation(30, 1, 2, 3));
         }},
        {"line_fonts",
         [](CIgesDB* db) {
             CIgesLineFontDefinition* dashed = db->AddLineFont(11);
             dashed->SetSegment(0, 1.0, true);
             dashed->SetSegment(1, 0.5, false);
             CIgesLineFontDefinition* dotted = db->AddLineFont(12);
             for (int i = 0; i < 36; ++i)
                 dotted->SetSegment(i, 0.125 * (1 + i % 4), i % 2 == 0);
             for (int i = 0; i < 3; ++i) {
                 auto* line = static_cast<CIgesLine*>(db->AddEntity(110));
                 line->SetStart({0, double(i), 0});
                 line->SetEnd({8, double(i), 0});
                 line->SetLineFont(i == 0 ? 11 : i == 1 ? 12 : 2);
             }
         }},
        {"layers",
         [](CIgesDB* db) {
             auto* layer = static_cast<CIgesAssociativityInstance*>(db->AddEntity(402));
             layer->SetForm(3);
             auto* name = static_cast<CIgesProperty*>(layer->AddProperty(406));
             name->SetForm(15);
             name->SetString(0, "Walls", 5);
             auto* view = static_cast<CIgesView*>(db->AddEntity(410));
             view->SetViewNumber(1);
             view->SetScale(2);
             layer->AddView(view);
             const int key = db->RegisterView(layer);
             for (int i = 0; i < 2; ++i) {
                 auto* line = static_cast<CIgesLine*>(db->AddEntity(110));
                 line->SetStart({0, 0, double(i)});
                 line->SetEnd({4, 4, double(i)});
                 line->SetView(key);
                 layer->AddEntity(line);
             }
         }},
        {"drawing",
         [](CIgesDB* db) {
             auto* drawing = static_cast<CIgesDrawing*>(db->AddEntity(404));
             auto* name = static_cast<CIgesProperty*>(drawing->AddProperty(406));
             name->SetForm(15);
             name->SetString(0, "Sheet 1", 7);
             auto* size = static_cast<CIgesProperty*>(drawing->AddProperty(406));
             size->SetForm(16);
             size->SetReal(0, 420);
             size->SetReal(1, 297);
             auto* units = static_cast<CIgesProperty*>(drawing->AddProperty(406));
             units->SetForm(17);
             units->SetInteger(0, 2);
             units->SetString(1, "MM", 2);
             CIgesView* view = drawing->AddView();
             view->SetViewNumber(0);
             view->SetScale(0.5);
             drawing->SetViewOrigin(0, {100, 50});
             auto* border = static_cast<CIgesLine*>(drawing->AddAnnotation(110));
             border->SetEnd({420, 0, 0});
         }},
    };
}

} // namespace igestest
