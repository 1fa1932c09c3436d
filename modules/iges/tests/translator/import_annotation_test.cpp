// IGESREAD of annotation: notes as texts, leaders with arrowheads, dimensions as groups of their
// parts, sectioned areas as hatches with brushes named after their pattern codes.
#include "importfixture.h"

#include <coredb/text.h>

namespace igestest {
namespace {

// Appends one string to a note, so calling it twice on the same note gives a note of two strings.
// The default slant of 90 stands for upright text. The 2 by 1 box is the same for each string, so
// tests can tell strings apart by text, slant and font only.
void AddNote(CIgesGeneralNote* note, const char* text, double slant = 90, int font = 1) {
    CIgesString s;
    s.SetText(text);
    s.dBoxWidth = 2;
    s.dBoxHeight = 1;
    s.dSlantAngle = slant;
    s.nFontCode = font;
    note->AddString(s);
}

// The buffer starts as an empty string, so a getter that writes nothing yields "" and the
// comparison fails cleanly instead of reading uninitialised memory.
std::string Font(GraphicStruct* g) {
    char name[32] = "";
    GraphicGetTextFont(g, name, sizeof name);
    return name;
}

// A note of one string becomes a text directly, while a note of two becomes a group with one text
// per string. Graphics are looked up by index, so the order of the AddEntity calls matters here.
TEST_F(ImportTest, NotesBecomeTexts) {
    ASSERT_EQ(Import([](CIgesDB* db) {
                  // This note covers three conversions at once: the %%c code becomes a single
                  // character, slant 75 becomes a glyph slant, and font code 1001 selects the
                  // "Gdt" font where code 1 gives "Txt".
                  AddNote(static_cast<CIgesGeneralNote*>(db->AddEntity(212)), "%%c25", 75, 1001);
                  auto* two = static_cast<CIgesGeneralNote*>(db->AddEntity(212));
                  // The leading %%U is taken out of the text and turned into style bit 0x100. The
                  // trailing %%u of the next string has nothing after it to act on, so it stays in
                  // the text as written and sets no bit.
                  AddNote(two, "%%Uabc");
                  AddNote(two, "x%%u");
                  two->SetColor(0x0000FF);
              }),
              1);
    const auto made = Children(Model());
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(GraphicRecKind(made[0]), GRAPHIC_KIND_TEXT);
    EXPECT_EQ(Font(made[0]), "Gdt");
    // The note's slant is counted from the baseline and the glyph slant from the upright, so 75 -
    // 90 = -15. The default 90 gives 0 for the texts of the second note.
    EXPECT_NEAR(GraphicGetTextGlyphSlant(made[0]), -15, 1e-9);
    ASSERT_EQ(GraphicRecKind(made[1]), GRAPHIC_KIND_GROUP);
    // The colour set on the note is looked for on the group, not on its member texts.
    EXPECT_EQ(GraphicGetPenColor(made[1]), 0x0000FF);
    const auto texts = Children(made[1]);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(Font(texts[0]), "Txt");
    EXPECT_EQ(GraphicGetTextGlyphSlant(texts[0]), 0);
    EXPECT_EQ(GraphicGetTextStyle(texts[0]) & 0x100, 0x100);
    EXPECT_EQ(GraphicGetTextStyle(texts[1]) & 0x100, 0);
    const std::string dump = HostDumpDrawing(d_);
    // The literal is split because a hex escape takes in every hex digit that follows: "\xD825"
    // would be read as one oversized character, not as 0xD8 followed by "25".
    EXPECT_NE(dump.find("\xD8" "25"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"abc\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("x%%u"), std::string::npos) << dump;
}

// Each leader becomes a group whose first child is its line and whose second, where there is one,
// is the arrowhead. Sizes are kept at 1 so that the arrowhead's corners are easy to work out by
// hand.
TEST_F(ImportTest, LeadersAndTheirArrowheads) {
    ASSERT_EQ(Import([](CIgesDB* db) {
                  // The checks below use the position in this list, not the form number:
                  // leaders[0] is form 2, leaders[1] form 3, leaders[2] form 4 and leaders[3] form
                  // 1. Reordering the list means changing those indices too.
                  for (int form : {2, 3, 4, 1}) {
                      auto* leader = static_cast<CIgesLeaderArrow*>(db->AddEntity(214));
                      leader->SetForm(form);
                      leader->SetArrowHeight(1);
                      leader->SetArrowWidth(1);
                      leader->AddSegmentPoint({10, 0});
                  }
                  // Without a segment there is no direction: no arrowhead.
                  auto* bare = static_cast<CIgesLeaderArrow*>(db->AddEntity(214));
                  bare->SetForm(2);
                  bare->SetHead({3, 3});
                  // The sizes are set here as well, so the missing segment point is the only thing
                  // that can keep the arrowhead away.
                  bare->SetArrowHeight(1);
                  bare->SetArrowWidth(1);
              }),
              1);
    const auto leaders = Children(Model());
    ASSERT_EQ(leaders.size(), 5u);
    std::vector<size_t> parts;
    for (GraphicStruct* l : leaders)
        parts.push_back(Children(l).size());
    // Form 4 gives the line alone, as does the bare leader at the end; forms 2, 3 and 1 add an
    // arrowhead.
    EXPECT_EQ(parts, (std::vector<size_t>{2, 2, 1, 2, 1}));
    GraphicStruct* triangle = Children(leaders[0])[1];
    // The tip is the leader's head, left at the origin. The base lies one arrow height along the
    // way to (10, 0), at x = 1, and half the width to each side, at y = 0.5 and -0.5. The tip is
    // repeated as the last vertex to close the outline.
    EXPECT_EQ(Vertices(triangle), (std::vector<std::array<double, 3>>{{0, 0, 0}, {1, 0.5, 0}, {1, -0.5, 0}, {0, 0, 0}}));
    EXPECT_EQ(GraphicRecClosed(triangle) & GRAPHIC_CLOSED, GRAPHIC_CLOSED);
    EXPECT_EQ(GraphicGetBrushStyle(triangle), 0);
    GraphicStruct* filled = Children(leaders[1])[1];
    // Forms 2 and 3 both draw an arrowhead, and the brush tells them apart: style 0 for form 2,
    // style 1 for form 3.
    EXPECT_EQ(GraphicGetBrushStyle(filled), 1);
    EXPECT_EQ(GraphicGetBrushColor(filled), -5);
    EXPECT_EQ(Vertices(Children(leaders[3])[1]).size(), 3u); // the wedge
}

TEST_F(ImportTest, DimensionsAreGroupsOfTheirParts) {
    ASSERT_EQ(Import([](CIgesDB* db) {
                  BuildAnnotation(db);
                  // An angular dimension whose leader has two segment points: two arcs about the vertex.
                  auto* angular = static_cast<CIgesAngularDimension*>(db->AddEntity(202));
                  angular->SetVertex({0, 0});
                  CIgesLeaderArrow* leader = angular->CreateLeader(0);
                  // Head and segment points all lie at distance 2 from the vertex, a quarter turn
                  // apart: (2, 0), (0, 2), (-2, 0). The radius and sweep checked below follow from
                  // this.
                  leader->SetHead({2, 0});
                  leader->AddSegmentPoint({0, 2});
                  leader->AddSegmentPoint({-2, 0});
              }),
              1);
    std::map<int, int> kinds;
    const auto made = Children(Model());
    // Only top-level graphics are counted. The witness lines inside the groups are of the custom
    // kind too, so counting at any depth would break the figure of one for the hatch.
    for (GraphicStruct* g : made)
        ++kinds[GraphicRecKind(g)];
    // The note alone is a text; the sectioned area a hatch; every dimension, label and symbol a group.
    EXPECT_EQ(kinds[GRAPHIC_KIND_TEXT], 1);
    // Nine of these groups come from the shared fixture and the tenth is the angular dimension
    // added above, so a dimension added to BuildAnnotation changes this number.
    EXPECT_EQ(kinds[GRAPHIC_KIND_GROUP], 10);
    EXPECT_EQ(kinds[GRAPHIC_KIND_CUSTOM], 1);
    // The linear dimension: note, two leaders, two witness lines.
    std::vector<int> linear;
    for (GraphicStruct* g : Children(made[5]))
        linear.push_back(GraphicRecKind(g));
    EXPECT_EQ(linear, (std::vector<int>{GRAPHIC_KIND_TEXT, GRAPHIC_KIND_GROUP, GRAPHIC_KIND_GROUP, GRAPHIC_KIND_CUSTOM,
                                        GRAPHIC_KIND_CUSTOM}));
    // Two arcs about the vertex, from the head to each segment point in turn, and the arrowhead (a
    // wedge); no note and no witness lines.
    const auto parts = Children(made.back());
    ASSERT_EQ(parts.size(), 3u);
    ArcRecord r;
    ASSERT_TRUE(ArcGetCRRSERotF(parts[0], nullptr, &r));
    EXPECT_NEAR(r.r1, 2, 1e-12);
    // The first arc runs from (2, 0) to (0, 2), that is from angle 0 to a quarter turn, hence pi /
    // 2.
    EXPECT_NEAR(r.end - r.start, 3.141592653589793 / 2, 1e-12);
    EXPECT_EQ(GraphicRecKind(parts[1]), GRAPHIC_KIND_ARC);
    EXPECT_EQ(Vertices(parts[2]).size(), 3u);
}

// What a member of a dimension became: "text" and its text, "leader" and its head, "line" (or
// "closed") and its first vertex, whole units toward zero, or "arc".
std::string Member(GraphicStruct* g) {
    char text[64] = "";
    auto at = [](GraphicStruct* p) {
        // A graphic without a vertex reads as "()", so a mismatch shows up in the compared strings
        // instead of crashing on a null vertex. Dropping the fraction means that 0.5 and -0.5 both
        // read as 0, so give members whole, distinct coordinates.
        VertexStruct* v = GraphicVertexAt(p, 0);
        return v ? "(" + std::to_string(static_cast<int>(VertexGetX(v))) + "," +
                       std::to_string(static_cast<int>(VertexGetY(v))) + ")"
                 : std::string("()");
    };
    switch (GraphicRecKind(g)) {
    case GRAPHIC_KIND_TEXT:
        GraphicGetInfoString(g, text, sizeof text);
        return std::string("text ") + text;
    case GRAPHIC_KIND_GROUP: {
        HostPosition pos = 0;
        // The first child of a leader's group is its line, and that line starts at the head, so
        // vertex 0 gives the head. The arrowhead is not looked at. Any other nested group would be
        // named "leader" as well.
        GraphicStruct* first = GraphicFirst(g, &pos);
        return "leader " + (first ? at(first) : std::string("()"));
    }
    case GRAPHIC_KIND_ARC:
        return "arc";
    default:
        // Witness lines are of the custom kind and end up here together with plain lines and open
        // wedges, so only the coordinates tell them apart in the expected lists.
        return ((GraphicRecClosed(g) & GRAPHIC_CLOSED) ? "closed " : "line ") + at(g);
    }
}

// Each member is given its own coordinates, so the list of strings shows which member landed where
// and not just how many there are.
TEST_F(ImportTest, EveryDimensionKindKeepsItsMemberOrder) {
    ASSERT_EQ(Import([](CIgesDB* db) {
                  BuildAnnotation(db);
                  // Kinds whose second members the shared fixture leaves out.
                  auto* curve = static_cast<CIgesCurveDimension*>(db->AddEntity(204));
                  FillNote(curve->CreateNote(), "C", 5, 6);
                  // Only the start is set, since Member compares the first vertex alone.
                  static_cast<CIgesLine*>(curve->SetCurve(0, 110))->SetStart({1, 0, 0});
                  static_cast<CIgesLine*>(curve->SetCurve(1, 110))->SetStart({2, 0, 0});
                  FillLeader(curve->CreateLeader(0), {3, 5}, {5, 5});
                  FillLeader(curve->CreateLeader(1), {4, 5}, {5, 5});
                  FillWitness(curve->CreateWitnessLine(0), 6);
                  FillWitness(curve->CreateWitnessLine(1), 7);
                  auto* label = static_cast<CIgesGeneralLabel*>(db->AddEntity(210));
                  FillNote(label->CreateNote(), "L", 8, 8);
                  FillLeader(label->AddLeader(), {1, 1}, {8, 8});
                  FillLeader(label->AddLeader(), {2, 2}, {8, 8});
                  auto* radius = static_cast<CIgesRadiusDimension*>(db->AddEntity(222));
                  // Form 1 is the radius dimension that has a second leader.
                  radius->SetForm(1);
                  FillNote(radius->CreateNote(), "R", 3, 0);
                  FillLeader(radius->CreateLeader(0), {2, 0}, {3, 0});
                  FillLeader(radius->CreateLeader(1), {-2, 0}, {-3, 0});
                  auto* diameter = static_cast<CIgesDiameterDimension*>(db->AddEntity(206));
                  FillNote(diameter->CreateNote(), "D", 6, 0);
                  FillLeader(diameter->CreateLeader(0), {2, 0}, {6, 0});
                  FillLeader(diameter->CreateLeader(1), {-2, 0}, {-6, 0});
                  auto* symbol = static_cast<CIgesGeneralSymbol*>(db->AddEntity(228));
                  FillNote(symbol->CreateNote(), "S", 12, 12);
                  static_cast<CIgesLine*>(symbol->AddGeometry(110))->SetStart({1, 0, 0});
                  static_cast<CIgesLine*>(symbol->AddGeometry(110))->SetStart({2, 0, 0});
                  FillLeader(symbol->AddLeader(), {3, 3}, {12, 12});
                  FillLeader(symbol->AddLeader(), {4, 4}, {12, 12});
                  auto* ordinate = static_cast<CIgesOrdinateDimension*>(db->AddEntity(218));
                  ordinate->SetForm(1);
                  FillNote(ordinate->CreateNote(), "O", 0, 6);
                  // The witness line is created before the leader, yet the expected list has the
                  // leader first: the order comes from the kind of dimension, not from the order
                  // of creation.
                  FillWitness(ordinate->CreateWitnessLine(), 5);
                  FillLeader(ordinate->CreateLeader(), {7, 7}, {0, 6});
              }),
              1);
    const auto made = Children(Model());
    // The fixture fills indices 0 to 10 and the six entities added above take 11 to 16. The check
    // must stop the test, because the loop below indexes up to 16. Indices 0 and 10 are left out
    // of the table, being no groups.
    ASSERT_EQ(made.size(), 17u);
    const std::map<size_t, std::vector<std::string>> orders = {
        // 202: note; then per side its witness line, the arc of its leader and its arrowhead (an open
        // wedge beside the leader's head).
        {1, {"text 45", "line (4,0)", "arc", "line (3,0)", "line (0,0)", "arc", "line (0,4)"}},
        {2, {"text 10", "line (0,0)", "leader (0,5)", "leader (10,5)"}},
        {3, {"text \xD8" "4", "leader (2,0)"}},
        {4, {"text LABEL", "leader (7,7)"}},
        {5, {"text 10", "leader (0,5)", "leader (10,5)", "line (0,0)", "line (10,0)"}},
        {6, {"text 0", "line (0,0)"}},
        {7, {"text P1", "leader (8,8)", "arc"}},
        {8, {"text R2", "leader (2,0)"}},
        {9, {"text S", "line (0,0)", "leader (11,11)"}},
        // 204: note, curves, leaders, witness lines.
        {11, {"text C", "line (1,0)", "line (2,0)", "leader (3,5)", "leader (4,5)", "line (6,0)", "line (7,0)"}},
        {12, {"text L", "leader (1,1)", "leader (2,2)"}},
        {13, {"text R", "leader (2,0)", "leader (-2,0)"}},
        {14, {"text D", "leader (2,0)", "leader (-2,0)"}},
        // 228: note, geometry, leaders.
        {15, {"text S", "line (1,0)", "line (2,0)", "leader (3,3)", "leader (4,4)"}},
        // 218: note, leader, witness line.
        {16, {"text O", "leader (7,7)", "line (5,0)"}},
    };
    for (const auto& [index, want] : orders) {
        std::vector<std::string> got;
        for (GraphicStruct* g : Children(made[index]))
            got.push_back(Member(g));
        // The index is printed and the loop goes on after a mismatch, so one run reports every
        // dimension whose order changed.
        EXPECT_EQ(got, want) << "dimension " << index;
    }
}

TEST_F(ImportTest, SectionedAreasBecomeHatches) {
    ASSERT_EQ(Import([](CIgesDB* db) {
                  // Code 16 comes twice to show that both areas share one brush style, 25 gives
                  // the style "CODE1", and 0 gives a plain fill.
                  for (int code : {16, 16, 25, 0}) {
                      auto* area = static_cast<CIgesSectionedArea*>(db->AddEntity(230));
                      auto* boundary = static_cast<CIgesCopiousData*>(area->SetBoundary(106));
                      boundary->SetForm(63);
                      // The start is not repeated as a fifth point, so closing the square is left
                      // to the import.
                      for (CIgesPair p : {CIgesPair(0, 0), CIgesPair(4, 0), CIgesPair(4, 4), CIgesPair(0, 4)})
                          boundary->AddPoint(p);
                      auto* island = static_cast<CIgesCircularArc*>(area->AddIsland(100));
                      island->SetCenter({2, 2});
                      island->SetStart({3, 2});
                      // The end equals the start, which makes the arc a full circle, here of
                      // radius 1 about (2, 2).
                      island->SetEnd({3, 2});
                      area->SetPattern(code);
                      area->SetDistance(2);
                      area->SetAngle(0.25);
                      area->SetColor(0x00FF00);
                  }
              }),
              1);
    const auto hatches = Children(Model());
    ASSERT_EQ(hatches.size(), 4u);
    TableStruct* brushes = DrawingGetTableEx(d_, DRAWING_TABLE_BRUSHSTYLES);
    const LONG code16 = BrushStyleGetID(brushes, "CODE16");
    // Style 0 is what an unfilled arrowhead has, so without this check a missing "CODE16" could
    // pass for a match with hatches that have no brush.
    ASSERT_NE(code16, 0);
    EXPECT_EQ(GraphicGetBrushStyle(hatches[0]), code16);
    EXPECT_EQ(GraphicGetBrushStyle(hatches[1]), code16);
    EXPECT_EQ(GraphicGetBrushStyle(hatches[2]), BrushStyleGetID(brushes, "CODE1"));
    EXPECT_EQ(GraphicGetBrushStyle(hatches[3]), 1);
    EXPECT_EQ(GraphicGetBrushColor(hatches[0]), 0x00FF00);
    // An area with code 0 is filled in the model's background colour; its own green is not used,
    // unlike in the patterned areas.
    EXPECT_EQ(GraphicGetBrushColor(hatches[3]), static_cast<LONG>(DrawingGetModelBackground(d_)));
    EXPECT_EQ(GraphicGetBrushAngle(hatches[0]), 0.25);
    EXPECT_EQ(GraphicRecClosed(hatches[0]) & GRAPHIC_CLOSED, GRAPHIC_CLOSED);
    // Two loops: the square (closed back to its start) and the circle, each starting pen-up.
    const auto ups = PenUps(hatches[0]);
    EXPECT_EQ(std::count(ups.begin(), ups.end(), 1), 2);
    const std::string dump = HostDumpDrawing(d_);
    // The two pattern entries begin with 0 and pi / 2, two sets of lines at right angles. The
    // area's angle of 0.25 is not in them: it sits on the hatch, which lets areas at different
    // angles use the same style.
    EXPECT_NE(dump.find("\"CODE16\" flags 0x3 pattern (0 0 0 0 2 1) pattern (1.5707963267948966 0 0 0 2 1)"), std::string::npos)
        << dump;
}

} // namespace
} // namespace igestest
