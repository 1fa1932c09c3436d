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
    // Each date is 15 characters plus the terminator, and strcpy checks no length, so a changed
    // date must still fit its field.
    SGlobalSection* g = db->GetGlobal();
    std::strcpy(g->szFileDate, "20000101.000000");
    std::strcpy(g->szModelDate, "20000101.000000");
}

// Turns about the z axis, then shifts. Each row takes four entries, with the shift in the fourth
// (3, 7, 11); entries not set here keep what the constructor gave them. Rotation(30, 1, 2, 3)
// takes x = 5, y = 0, z = 0 to x = 5 * 0.866 + 1 = 5.33 and y = 5 * 0.5 + 2 = 4.5.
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

// The upper index and the degree fix the counts that follow: index 3 means 4 poles, and 3 + 2 + 2
// = 7 knots. Change one and both arrays and loops must change too. The threefold end knots make
// the curve start at the first pole and end at the last.
inline void FillBSpline(CIgesRationalBSplineCurve* c, double dz) {
    c->SetUpperIndex(3);
    c->SetDegree(2);
    const double knots[] = {0, 0, 0, 0.5, 1, 1, 1};
    for (int i = 0; i < 7; ++i)
        c->SetKnot(i, knots[i]);
    const CIgesTriple poles[] = {{0, 0, dz}, {1, 2, dz}, {3, 2, dz}, {4, 0, dz}};
    for (int i = 0; i < 4; ++i) {
        // One unequal weight makes the curve truly rational, in line with SetPolynomial(false)
        // below; with equal weights it would be a polynomial curve.
        c->SetWeight(i, i == 1 ? 2.0 : 1.0);
        c->SetControlPoint(i, poles[i]);
    }
    c->SetStartParameter(0);
    c->SetEndParameter(1);
    c->SetPolynomial(false);
    // All poles share z = dz, so the curve lies in a plane whose normal is the z axis.
    c->SetPlanar(true);
    c->SetNormal({0, 0, 1});
}

// One entity of every annotation kind, complete with notes, leaders, witness lines and curves
// (other programs take a missing part for a broken file), in red.
inline CIgesString NoteText(const char* text, double x, double y) {
    CIgesString s;
    s.SetText(text);
    // The box is estimated at half a unit per byte, with no font metrics: "LABEL" gets 2.5.
    // Control codes count too, so "%%c4" gets 2.0.
    s.dBoxWidth = 0.5 * static_cast<double>(std::strlen(text));
    s.dBoxHeight = 1;
    s.start = {x, y, 0};
    return s;
}
inline void FillNote(CIgesGeneralNote* note, const char* text, double x, double y) {
    note->AddString(NoteText(text, x, y));
    note->SetColor(0x0000FF);
}
// The leader has a single segment, from the arrowhead to the tail.
inline void FillLeader(CIgesLeaderArrow* leader, CIgesPair head, CIgesPair tail) {
    leader->SetArrowHeight(0.5);
    leader->SetArrowWidth(0.25);
    leader->SetHead(head);
    leader->AddSegmentPoint(tail);
    leader->SetColor(0x0000FF);
}
// A vertical line at x. In an IGES witness line the first point is the measured one and the
// stretch to the second stays blank, so only y = 0.5 to 5 is drawn.
inline void FillWitness(CIgesCopiousData* line, double x) {
    line->AddPoint(CIgesPair(x, 0));
    line->AddPoint(CIgesPair(x, 0.5));
    line->AddPoint(CIgesPair(x, 5));
    line->SetColor(0x0000FF);
}
// AddEntity, SetCurve, SetGeometry and the like choose the entity by its IGES type number, and
// static_cast does not check the result. The number and the class must therefore be changed
// together.
inline void BuildAnnotation(CIgesDB* db) {
    auto* note = static_cast<CIgesGeneralNote*>(db->AddEntity(212));
    // Built without FillNote because the angle has to be set before the string is added. The text
    // holds both a control code and a byte above 127.
    CIgesString s = NoteText("%%c25 \xb0", 1, 2);
    s.dRotationAngle = 30;
    note->AddString(s);
    note->SetColor(0x0000FF);
    auto* angular = static_cast<CIgesAngularDimension*>(db->AddEntity(202));
    FillNote(angular->CreateNote(), "45", 3, 3);
    FillLeader(angular->CreateLeader(0), {4, 0}, {3, 2});
    FillLeader(angular->CreateLeader(1), {0, 4}, {2, 3});
    FillWitness(angular->CreateWitnessLine(0), 4);
    FillWitness(angular->CreateWitnessLine(1), 0);
    // Equals the distance of both arrowheads, (4, 0) and (0, 4), from the origin.
    angular->SetLeaderRadius(4);
    auto* curve = static_cast<CIgesCurveDimension*>(db->AddEntity(204));
    FillNote(curve->CreateNote(), "10", 5, 6);
    static_cast<CIgesLine*>(curve->SetCurve(0, 110))->SetEnd({10, 0, 0});
    FillLeader(curve->CreateLeader(0), {0, 5}, {5, 5});
    FillLeader(curve->CreateLeader(1), {10, 5}, {5, 5});
    auto* diameter = static_cast<CIgesDiameterDimension*>(db->AddEntity(206));
    FillNote(diameter->CreateNote(), "%%c4", 6, 0);
    FillLeader(diameter->CreateLeader(0), {2, 0}, {6, 0});
    auto* label = static_cast<CIgesGeneralLabel*>(db->AddEntity(210));
    FillNote(label->CreateNote(), "LABEL", 8, 8);
    FillLeader(label->AddLeader(), {7, 7}, {8, 8});
    auto* linear = static_cast<CIgesLinearDimension*>(db->AddEntity(216));
    FillNote(linear->CreateNote(), "10", 5, 5);
    FillLeader(linear->CreateLeader(0), {0, 5}, {4, 5});
    FillLeader(linear->CreateLeader(1), {10, 5}, {6, 5});
    FillWitness(linear->CreateWitnessLine(0), 0);
    FillWitness(linear->CreateWitnessLine(1), 10);
    auto* ordinate = static_cast<CIgesOrdinateDimension*>(db->AddEntity(218));
    FillNote(ordinate->CreateNote(), "0", 0, 6);
    FillWitness(ordinate->CreateWitnessLine(), 0);
    auto* point = static_cast<CIgesPointDimension*>(db->AddEntity(220));
    FillNote(point->CreateNote(), "P1", 9, 9);
    FillLeader(point->CreateLeader(), {8, 8}, {9, 9});
    // An arc whose start and end coincide is a full circle in IGES; this one has radius 1 around
    // the note's position.
    auto* circle = static_cast<CIgesCircularArc*>(point->SetGeometry(100));
    circle->SetCenter({9, 9});
    circle->SetStart({10, 9});
    circle->SetEnd({10, 9});
    auto* radius = static_cast<CIgesRadiusDimension*>(db->AddEntity(222));
    FillNote(radius->CreateNote(), "R2", 3, 0);
    FillLeader(radius->CreateLeader(0), {2, 0}, {3, 0});
    // With the arrowhead at (2, 0) this centre gives the radius of 2 that the note states.
    radius->SetCenter({0, 0});
    auto* symbol = static_cast<CIgesGeneralSymbol*>(db->AddEntity(228));
    FillNote(symbol->CreateNote(), "S", 12, 12);
    static_cast<CIgesLine*>(symbol->AddGeometry(110))->SetEnd({12, 12, 0});
    FillLeader(symbol->AddLeader(), {11, 11}, {12, 12});
    auto* area = static_cast<CIgesSectionedArea*>(db->AddEntity(230));
    auto* boundary = static_cast<CIgesCopiousData*>(area->SetBoundary(106));
    // Form 63 is a closed planar curve, which is why the first corner is repeated as the fifth
    // point.
    boundary->SetForm(63);
    for (CIgesPair p : {CIgesPair(0, 0), CIgesPair(4, 0), CIgesPair(4, 4), CIgesPair(0, 4), CIgesPair(0, 0)})
        boundary->AddPoint(p);
    // A full circle of radius 1 around (2, 2), so it stays inside the 4 by 4 boundary.
    auto* island = static_cast<CIgesCircularArc*>(area->AddIsland(100));
    island->SetCenter({2, 2});
    island->SetStart({3, 2});
    island->SetEnd({3, 2});
    area->SetPattern(16);
    area->SetDistance(0.5);
    area->SetColor(0x0000FF);
}

struct Fixture {
    const char* name;
    // Only adds content to the database it is given; fixing the dates and writing the file are
    // left to the caller.
    std::function<void(CIgesDB*)> build;
};

// The builders capture nothing, so a fixture can be run on several databases. "new_database" adds
// nothing and so shows a database just as it was constructed.
inline std::vector<Fixture> Fixtures() {
    return {
        {"new_database", [](CIgesDB*) {}},
        {"composite",
         [](CIgesDB* db) {
             auto* comp = static_cast<CIgesCompositeCurve*>(db->AddEntity(102));
             auto* line = static_cast<CIgesLine*>(comp->AddCurve(110));
             line->SetStart({0, 0, 0});
             line->SetEnd({10, 0, 0});
             // Starts where the line ends, at (10, 0), and runs through half a circle of radius 5
             // to (10, 10).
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
                 // Both lines and the points below get equal matrices from separate Rotation
                 // calls, so equality is by value and not by object.
                 line->SetMatrix(Rotation(30, 1, 2, 3));
                 // The low byte is red, so this is red 0x99, green 0x66, blue 0x33; three
                 // different bytes would reveal swapped channels.
                 line->SetColor(0x336699);
             }
             // Gets neither colour nor matrix, as a contrast to the other entities here.
             auto* white = static_cast<CIgesCircularArc*>(db->AddEntity(100));
             white->SetCenter({0, 0});
             white->SetStart({2, 0});
             white->SetEnd({2, 0});
             auto* points = static_cast<CIgesCopiousData*>(db->AddEntity(106));
             // Form 12 is a path through points with three coordinates, hence CIgesTriple.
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
             // Lengths cycle through 0.125, 0.25, 0.375 and 0.5 while the flag alternates: segment
             // 5 gets 0.25 and false. The flags of 36 segments do not fit in 32 bits.
             for (int i = 0; i < 36; ++i)
                 dotted->SetSegment(i, 0.125 * (1 + i % 4), i % 2 == 0);
             for (int i = 0; i < 3; ++i) {
                 auto* line = static_cast<CIgesLine*>(db->AddEntity(110));
                 line->SetStart({0, double(i), 0});
                 line->SetEnd({8, double(i), 0});
                 // 11 and 12 must match the numbers passed to AddLineFont above; 2 has no
                 // definition in this fixture.
                 line->SetLineFont(i == 0 ? 11 : i == 1 ? 12 : 2);
             }
         }},
        {"layers",
         [](CIgesDB* db) {
             auto* layer = static_cast<CIgesAssociativityInstance*>(db->AddEntity(402));
             layer->SetForm(3);
             auto* name = static_cast<CIgesProperty*>(layer->AddProperty(406));
             name->SetForm(15);
             // The length is passed by hand and must follow the text.
             name->SetString(0, "Walls", 5);
             auto* view = static_cast<CIgesView*>(db->AddEntity(410));
             view->SetViewNumber(1);
             view->SetScale(2);
             layer->AddView(view);
             // The key is needed by the lines below, so registration comes before the loop. Each
             // line is then linked both ways: it holds the key, and the layer lists it.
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
             // Form 16 holds the sheet size, width first; the border line below ends at this same
             // 420.
             size->SetReal(0, 420);
             size->SetReal(1, 297);
             auto* units = static_cast<CIgesProperty*>(drawing->AddProperty(406));
             units->SetForm(17);
             // The unit flag 2 and the name "MM" both say millimetres and must agree.
             units->SetInteger(0, 2);
             units->SetString(1, "MM", 2);
             CIgesView* view = drawing->AddView();
             view->SetViewNumber(0);
             view->SetScale(0.5);
             // Index 0 is the view just added, so this has to come after AddView.
             drawing->SetViewOrigin(0, {100, 50});
             auto* border = static_cast<CIgesLine*>(drawing->AddAnnotation(110));
             border->SetEnd({420, 0, 0});
         }},
        {"annotation", BuildAnnotation},
    };
}

} // namespace igestest
