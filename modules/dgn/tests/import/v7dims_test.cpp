// The own V7 reader's association points and dimensions: records of every kind resolved against the
// elements of a design (ids of linkages and of the elements' own fields, the first in file order,
// nested multiline points), and the host dimensions made from dimension elements of every kind in 2D
// and 3D (counts, defining points, styles, texts, the text point of linear dimensions).
#include "import/v7fixture.h"

#include "v7/isffcell.h"

#include "model/dimensiongr.h"

#include <cmath>

namespace v7dims_test {

using namespace v7fixture;

constexpr double kPi = 3.14159265358979323846;

void ExpectNear(const CVertex& a, const CVertex& b, double tolerance = 1e-6) {
    EXPECT_NEAR(a.GetX(), b.GetX(), tolerance);
    EXPECT_NEAR(a.GetY(), b.GetY(), tolerance);
    EXPECT_NEAR(a.GetZ(), b.GetZ(), tolerance);
}

Design Design2D() {
    Design d;
    d.master = "in";
    return d;
}

// ---- association points -------------------------------------------------------------------------

// Line string 10, arc 11 (negative sweep), text 13, multiline 14 (own id; a point on the line
// string, a point on itself), shared-cell instance 15 (own id), a chain whose component is line 16,
// then a second element with id 10.
Bytes AssociationDesign() {
    return Design2D().Make([](CIsffOutStream& out) {
        CIsffShape string = Shape(4, {CVertex(0, 0), CVertex(10, 0), CVertex(10, 10), CVertex(20, 10)});
        WithId(string, 10);
        string.Write(out);
        CIsffArc arc = Arc(16, CVertex(5, 5), 2, 2, 0, -kPi / 2);
        WithId(arc, 11);
        arc.Write(out);
        CIsffText text;
        text.SetText("T");
        text.SetOrigin(CVertex(7, 8));
        WithId(text, 13);
        text.Write(out);
        CIsffMultiLine multiline;
        multiline.SetUorFactor(10000);
        multiline.SetLineCount(1);
        multiline.SetPointCount(3);
        multiline.SetPoint(0, CVertex(1, 1), 0, 0, 0);
        multiline.SetPoint(1, CAssocPoint::Vertex(10, 1).ToVertex(), 1, 0, 0);
        multiline.SetPoint(2, CAssocPoint::Vertex(14, 2).ToVertex(), 1, 0, 0);
        multiline.m_long = 14;
        multiline.Write(out);
        CIsffSharedCellInst instance;
        instance.SetUorFactor(10000);
        instance.SetName("DOOR");
        instance.SetOrigin(3, 4, 0);
        instance.m_value = 15;
        instance.Write(out);
        CIsffLine inner;
        inner.SetStartPoint(CVertex(30, 30));
        inner.SetEndPoint(CVertex(40, 30));
        WithId(inner, 16);
        WriteComplex(out, 12, {&inner});
        CIsffLine again;
        again.SetEndPoint(CVertex(99, 99));
        WithId(again, 10);
        again.Write(out);
    });
}

TEST_F(V7ReaderTest, AssociationRecordsResolveToThePointsTheyName) {
    Opened opened(app_, d_, AssociationDesign());
    const struct {
        const char* name;
        CAssocPoint record;
        CVertex point;
    } cases[] = {
        {"vertex 2, half way along the third segment", CAssocPoint::Vertex(10, 2, 1, 2), CVertex(15, 10)},
        {"vertex 2 without a fraction", CAssocPoint::Vertex(10, 2, 0, 2), CVertex(10, 10)},
        {"the last vertex whatever the fraction", CAssocPoint::Vertex(10, 3, 1, 2), CVertex(20, 10)},
        {"a zero divisor: the vertex", CAssocPoint::Vertex(10, 1, 1, 0), CVertex(10, 0)},
        {"a vertex past the count", CAssocPoint::Vertex(10, 4), CVertex()},
        {"projection half way", CAssocPoint::Projection(10, 4, 1, 0, TRUE, FALSE), CVertex(10, 5)},
        {"projection without its value", CAssocPoint::Projection(10, 4, 1, 0x40000000, FALSE, FALSE), CVertex(10, 0)},
        {"projection with its flag", CAssocPoint::Projection(10, 4, 1, 0x40000000, TRUE, TRUE), CVertex(10, 0)},
        {"segment kind", CAssocPoint::Projection(10, 6, 2, 0, TRUE, FALSE), CVertex(10, 10)},
        {"arc centre", CAssocPoint::Arc(11, CAssocPoint::ARC_CENTER), CVertex(5, 5)},
        {"arc at 90 degrees", CAssocPoint::Arc(11, CAssocPoint::ARC_ANGLE, 90 * 360000), CVertex(5, 7)},
        {"start of a negative sweep: start + sweep", CAssocPoint::Arc(11, CAssocPoint::ARC_START), CVertex(5, 3)},
        {"end of a negative sweep: the start", CAssocPoint::Arc(11, CAssocPoint::ARC_END), CVertex(7, 5)},
        {"an unknown arc point", CAssocPoint::Arc(11, 9), CVertex()},
        {"arc kind on a line string", CAssocPoint::Arc(10, CAssocPoint::ARC_CENTER), CVertex()},
        {"origin of a text", CAssocPoint::Origin(13), CVertex(7, 8)},
        {"origin of a line string", CAssocPoint::Origin(10), CVertex()},
        {"origin of a shared cell by its own id", CAssocPoint::Origin(15), CVertex(3, 4)},
        {"a multiline's absolute point", CAssocPoint::Vertex(14, 0), CVertex(1, 1)},
        {"a multiline point on the line string", CAssocPoint::Vertex(14, 1), CVertex(10, 0)},
        {"a multiline point on itself", CAssocPoint::Vertex(14, 2), CVertex()},
        {"a component's id", CAssocPoint::Vertex(16, 0, 1, 2), CVertex(35, 30)},
        {"an id nothing has", CAssocPoint::Vertex(12, 0), CVertex()},
        {"a kind of no meaning", CAssocPoint(10, 0, 5 << 24), CVertex()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectNear(opened.importer.ResolveAssocPoint(c.record), c.point);
    }
    // The index gives the element the search in file order gives: the first of each id.
    const CIsffNodeList& list = opened.importer.GetElements();
    EXPECT_EQ(FindElementById(list, 10)->GetType(), 4);
    EXPECT_EQ(FindElementById(list, 14)->GetType(), 36);
    EXPECT_EQ(FindElementById(list, 15)->GetType(), 35);
    EXPECT_EQ(FindElementById(list, 16)->GetType(), 3);
    EXPECT_EQ(FindElementById(list, 12), nullptr);
    EXPECT_EQ(FindElementById(list, 0), nullptr); // own id fields of 0 name nothing
}

// ---- dimensions ---------------------------------------------------------------------------------

class V7DimensionTest : public V7ReaderTest {
protected:
    // The dimension of a type with points (design units) and offsets.
    static CIsffDimension Dimension(int type, const std::vector<CVertex>& points, double uor,
                                    const std::vector<double>& offsets = {}) {
        CIsffDimension dim(uor);
        dim.SetDimensionType(type);
        dim.SetLevel(1);
        dim.SetTextHeight(1.0);
        dim.SetTextMargin(0.5);
        for (size_t i = 0; i < points.size(); ++i)
            dim.AddPoint(points[i], i < offsets.size() ? offsets[i] : 0.0, FALSE, 0);
        return dim;
    }
    // The host dimensions (and point graphics) the reader made of one element.
    std::vector<GraphicStruct*> Import(const CIsffDimension& element, int is3D) {
        Design design = Design2D();
        design.is3D = is3D;
        const Bytes bytes = design.Make([&](CIsffOutStream& out) { const_cast<CIsffDimension&>(element).Write(out); });
        EXPECT_EQ(V7ReaderTest::Import(bytes), 1);
        return Graphics(!is3D);
    }
    LONG Regen(const char* name) const { return RegenMethodFromName(app_, name); }
    bool Property(GraphicStruct* g, LONG offset, VARTYPE type, void* out) const {
        const LONG id = GraphicRecRegenID(g);
        return RegenMethodGetPropertyEx(app_, id, g, RegenMethodGetBaseID(app_, id, 0) + offset, 0, type, out, 0, 0) != 0;
    }
    LONG Word(GraphicStruct* g, LONG offset) const {
        ULONG v = 0xDEAD;
        return Property(g, offset, VT_UI4, &v) ? static_cast<LONG>(v) : -999;
    }
    std::string Text(GraphicStruct* g) const {
        BSTR b = nullptr;
        if (!Property(g, 43, VT_BSTR, &b)) return "(none)";
        std::string s;
        for (UINT i = 0; i < SysStringLen(b); ++i)
            s += static_cast<char>(b[i]);
        SysFreeString(b);
        return s;
    }
    // The text a linear dimension generated: its width times its x scale.
    static double TextWidth(GraphicStruct* g) {
        HostPosition pos = 0;
        for (GraphicStruct* c = GraphicFirst(g, &pos, 0, GRAPHIC_CHILD_GENERATED); c;
             c = GraphicNext(g, &pos, 0, GRAPHIC_CHILD_GENERATED))
            if (GraphicRecKind(c) == GRAPHIC_KIND_TEXT) return TextGetW(c) * TextGetXScale(c);
        return -1;
    }
};

TEST_F(V7DimensionTest, EachKindMakesItsHostDimensions) {
    const struct {
        const char* name;
        int type;
        int points;
        int made;
        const char* regen; // null: a point graphic, or nothing
    } cases[] = {
        {"linear of 2 points", 1, 2, 1, "KVW25DimLin"},
        {"linear of 5 points", 1, 5, 4, "KVW25DimLin"},
        {"linear 2", 2, 3, 2, "KVW25DimLin"},
        {"linear 3", 3, 3, 2, "KVW25DimLin"},
        {"stacked", 4, 3, 2, "KVW25DimLin"},
        {"linear 15", 15, 2, 1, "KVW25DimLin"},
        {"angular 5", 5, 3, 1, "KVW25DimAng"},
        {"angular 7", 7, 4, 2, "KVW25DimAng"},
        {"angular 50", 50, 3, 1, "KVW25DimAng"},
        {"radius", 11, 3, 1, "KVW25DimRad"},
        {"diameter", 12, 3, 1, "KVW25DimDia"},
        {"radius 17", 17, 3, 1, "KVW25DimRad"},
        {"diameter 18", 18, 3, 1, "KVW25DimDia"},
        {"ordinate", 16, 3, 3, "KVW25DimDat"},
        {"centre mark", 19, 1, 1, nullptr},
        {"label line", 52, 2, 1, "KVW25DimLin"},
        {"note", 53, 3, 1, "KVW25DimLead"},
        {"type 6", 6, 3, 0, nullptr},
        {"type 8", 8, 3, 0, nullptr},
        // Fewer points than the kind reads: nothing.
        {"linear without points", 1, 0, 0, nullptr},
        {"angular of 1 point", 5, 1, 0, nullptr},
        {"radius of 2 points", 11, 2, 0, nullptr},
        {"label line of 1 point", 52, 1, 0, nullptr},
        {"note of 1 point without text", 53, 1, 1, "KVW25DimLead"},
    };
    for (int is3D : {0, 1}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (is3D ? " 3D" : " 2D"));
            Fresh();
            std::vector<CVertex> points;
            for (int i = 0; i < c.points; ++i)
                points.emplace_back(2.0 * i, i % 2 ? 3.0 : 0.0, 0.0);
            const auto made = Import(Dimension(c.type, points, 10000), is3D);
            ASSERT_EQ(static_cast<int>(made.size()), c.made);
            for (GraphicStruct* g : made) {
                if (c.regen)
                    EXPECT_EQ(GraphicRecRegenID(g), Regen(c.regen));
                else
                    EXPECT_EQ(GraphicRecRegenID(g), Regen("KVW30POINT"));
            }
        }
    }
    // With text a note needs a segment to put it beside.
    Fresh();
    CIsffDimension note = Dimension(53, {CVertex(1, 1)}, 10000);
    note.SetText(0, "lonely");
    EXPECT_TRUE(Import(note, 0).empty());
}

TEST_F(V7DimensionTest, LinearDefiningPointsAndTheirText) {
    // Type 1 from (0, 0) to (10, 0), dimension line 2 above; text height 1, margins 0.5.
    for (int is3D : {0, 1}) {
        SCOPED_TRACE(is3D ? "3D" : "2D");
        Fresh();
        const auto made = Import(Dimension(1, {CVertex(0, 0), CVertex(10, 0)}, 10000, {2.0, 0.0}), is3D);
        ASSERT_EQ(made.size(), 1u);
        const auto v = Points(made[0]);
        ASSERT_EQ(v.size(), 6u);
        ExpectNear(v[0], CVertex(1, 0));  // x + base
        ExpectNear(v[1], CVertex(0, 0));  // base
        ExpectNear(v[2], CVertex(10, 0)); // the point
        ExpectNear(v[3], CVertex(0, 2));  // the dimension line
        // The text point: lifted by half the text height and the margin, moved along by the second
        // margin, then by half the width of the text the dimension shows.
        const double width = TextWidth(made[0]);
        ASSERT_GT(width, 0);
        ExpectNear(v[4], CVertex(0.5 + width / 2, 3));
        const VertexStruct* raw4 = GraphicVertexAt(made[0], 4);
        const VertexStruct* raw5 = GraphicVertexAt(made[0], 5);
        EXPECT_NEAR(VertexGetX(raw5), 2 * VertexGetX(raw4) + 1, 1e-9);
        EXPECT_NEAR(VertexGetY(raw5), 2 * VertexGetY(raw4) + 1, 1e-9);
        EXPECT_EQ(Word(made[0], 46), 1); // the text stands beyond the dimension line's middle
        EXPECT_EQ(Word(made[0], 23), 1);
        EXPECT_TRUE(GraphicGetDirty(made[0]));
    }
}

TEST_F(V7DimensionTest, StackedDimensionsRiseByTextPlacement) {
    for (int placement : {0, 1}) {
        SCOPED_TRACE(placement);
        Fresh();
        CIsffDimension dim = Dimension(4, {CVertex(0, 0), CVertex(10, 0), CVertex(20, 0)}, 10000, {2.0});
        dim.SetTextPlacement(placement);
        const auto made = Import(dim, 0);
        ASSERT_EQ(made.size(), 2u);
        ExpectNear(Points(made[0])[3], CVertex(0, 2));
        // Placement 0: by the text height, the margin and 1; placement 1: by 1.5 text heights.
        ExpectNear(Points(made[1])[3], CVertex(0, placement == 0 ? 4.5 : 3.5));
    }
}

TEST_F(V7DimensionTest, AnObliqueDimensionKeepsItsTextPoint) {
    const double c = std::cos(kPi / 6), s = std::sin(kPi / 6);
    CIsffDimension dim = Dimension(1, {CVertex(0, 0), CVertex(10 * c, 10 * s)}, 10000, {2.0});
    CHMatrix turn(1);
    turn.RotateZ(kPi / 6, CHVertex(0, 0, 0));
    dim.SetRotation(turn);
    dim.SetTextPlacement(3);
    const auto made = Import(dim, 0);
    ASSERT_EQ(made.size(), 1u);
    // Not lifted, not moved by the text: the dimension line's start plus the second margin.
    ExpectNear(Points(made[0])[4], CVertex(-2 * s + 0.5 * c, 2 * c + 0.5 * s));
    EXPECT_EQ(Word(made[0], 22), 1); // horizontal text
}

TEST_F(V7DimensionTest, TextsTerminatorsAndAssociativePoints) {
    Design design = Design2D();
    const Bytes bytes = design.Make([](CIsffOutStream& out) {
        CIsffLine target;
        target.SetEndPoint(CVertex(7, 0));
        WithId(target, 50);
        target.Write(out);
        for (const char* text : {"abc", "*mm", "L=*mm"}) {
            CIsffDimension dim(10000);
            dim.SetDimensionType(1);
            dim.AddPoint(CVertex(0, 0), 1, FALSE, 0);
            dim.AddPoint(CVertex(), 0, FALSE, 1);
            const CAssocPoint record = CAssocPoint::Vertex(50, 1);
            dim.m_points[1].m_x = record.GetValue(0);
            dim.m_points[1].m_y = record.GetValue(1);
            dim.m_points[1].m_z = record.GetValue(2);
            dim.AddPoint(CVertex(12, 0), 0, FALSE, 0);
            dim.SetText(1, text);
            // Each end has its own terminator.
            dim.SetFirstTerminatorType(2);
            dim.SetSecondTerminatorType(0);
            dim.Write(out);
        }
    });
    ASSERT_EQ(V7ReaderTest::Import(bytes), 1);
    auto made = Graphics(true);
    made.erase(made.begin()); // the target line
    ASSERT_EQ(made.size(), 6u);
    const char* expected[] = {"abc", "<>mm", "L=<>mm"};
    for (int i = 0; i < 3; ++i) {
        GraphicStruct* first = made[2 * i];
        GraphicStruct* second = made[2 * i + 1];
        EXPECT_EQ(Text(first), expected[i]);
        // The second point's dimension shows its own text, none: not the first point's.
        EXPECT_EQ(Text(second), "");
        // The associative point lies on the target's second vertex.
        ExpectNear(Points(first)[2], CVertex(7, 0));
        ExpectNear(Points(second)[1], CVertex(7, 0));
        EXPECT_EQ(Word(first, 4), 10);
        EXPECT_EQ(Word(first, 5), 0);
    }
}

TEST_F(V7DimensionTest, AngularRadialOrdinateAndNotePoints) {
    // Angular 5: the arc point half way between the two legs, at the first leg's length.
    CIsffDimension angular = Dimension(5, {CVertex(0, 0), CVertex(10, 0), CVertex(0, 10)}, 10000);
    auto made = Import(angular, 0);
    ASSERT_EQ(made.size(), 1u);
    auto v = Points(made[0]);
    ExpectNear(v[2], CVertex(0, 10));
    ExpectNear(v[3], CVertex(10 * std::sqrt(0.5), 10 * std::sqrt(0.5)));

    // Radial: a relative point gets the centre added; the nearer point decides property 23.
    Fresh();
    CIsffDimension radial = Dimension(12, {CVertex(5, 5), CVertex(3, 0), CVertex(9, 5)}, 10000);
    radial.m_points[1].m_flags = (radial.m_points[1].m_flags & ~3) | 2;
    made = Import(radial, 1);
    ASSERT_EQ(made.size(), 1u);
    v = Points(made[0]);
    ExpectNear(v[0], CVertex(5, 5));
    ExpectNear(v[1], CVertex(8, 5));
    ExpectNear(v[2], CVertex(9, 5));
    EXPECT_EQ(Word(made[0], 23), 0);

    // Ordinate: one dimension a point; an axis at 45 degrees gives none.
    Fresh();
    made = Import(Dimension(16, {CVertex(1, 1), CVertex(5, 1), CVertex(5, 7)}, 10000, {0, 2, 3}), 0);
    ASSERT_EQ(made.size(), 3u);
    v = Points(made[2]);
    ExpectNear(v[0], CVertex(1, 1));
    ExpectNear(v[1], CVertex(5, 7));
    ExpectNear(v[2], CVertex(8, 7));
    EXPECT_EQ(Word(made[2], 4), 0);
    Fresh();
    CIsffDimension oblique = Dimension(16, {CVertex(1, 1), CVertex(5, 1)}, 10000);
    CHMatrix turn(1);
    turn.RotateZ(kPi / 4, CHVertex(0, 0, 0));
    oblique.SetRotation(turn);
    EXPECT_TRUE(Import(oblique, 0).empty());

    // Note: the text beside the last segment, half a text height and a margin away.
    for (bool text : {true, false}) {
        SCOPED_TRACE(text ? "with text" : "without text");
        Fresh();
        CIsffDimension note = Dimension(53, {CVertex(0, 0), CVertex(5, 0), CVertex(10, 5)}, 10000);
        if (text) note.SetText(2, "Note");
        made = Import(note, 0);
        ASSERT_EQ(made.size(), 1u);
        v = Points(made[0]);
        ASSERT_EQ(v.size(), 5u);
        ExpectNear(v[2], CVertex(0, 0));
        ExpectNear(v[4], CVertex(10, 5));
        char info[32] = "";
        GraphicGetInfoString(made[0], info, sizeof info);
        EXPECT_EQ(std::string(info), text ? "Note" : "");
        if (text) ExpectNear(v[0], CVertex(10 - std::sqrt(0.5), 5 + std::sqrt(0.5)));
        EXPECT_EQ(Word(made[0], 4), 5);
    }
}

TEST_F(V7DimensionTest, ACentreMarkIsAPointOfTheWidthScale) {
    SetIni("WidthScale", "2");
    const auto made = Import(Dimension(19, {CVertex(4, 5)}, 10000), 0);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(GraphicRecKind(made[0]), GRAPHIC_KIND_CUSTOM);
    ExpectNear(Points(made[0])[0], CVertex(4, 5));
}

TEST(V7Dimensions, TerminatorStylesAndTexts) {
    const struct {
        int code, fill;
        double width, height;
        int style;
    } terminators[] = {
        {1, 2, 0, 1, 1},   {1, 0, 0, 1, 2},    {1, 1, 0, 1, 3},  {1, 2, 0.2, 1, 7}, {1, 2, 2, 1, 4},
        {1, 2, 0.8, 1, 1}, {1, 0, -0.2, 1, 8}, {1, 3, 2, 1, 6}, {2, 2, 0, 1, 10}, {3, 0, 0, 1, 11},
        {4, 0, 0, 1, 11},  {0, 2, 1, 1, 0},    {5, 2, 1, 1, 0},
    };
    for (const auto& t : terminators) {
        CIsffDimension dim(1.0);
        dim.SetTerminatorFill(t.fill);
        dim.SetTerminatorWidth(t.width);
        dim.SetTerminatorHeight(t.height);
        EXPECT_EQ(MapTerminatorStyle(t.code, dim), t.style) << t.code << " " << t.fill << " " << t.width;
    }
    const struct {
        const char* text;
        const char* prefix;
        const char* suffix;
    } texts[] = {{"abc", "abc", ""}, {"*mm", "", "mm"}, {"L=*mm", "L=", "mm"}, {"", "", ""}, {"a*", "a", ""}};
    for (const auto& t : texts) {
        CIsffDimension dim(1.0);
        dim.AddPoint(CVertex(), 0, FALSE, 0);
        dim.SetText(0, t.text);
        CLinearDimension host{CPropertyGr()};
        SetDimensionText(dim, 0, host);
        EXPECT_EQ(std::string(host.GetPrefix().GetString()), t.prefix) << t.text;
        EXPECT_EQ(std::string(host.GetSuffix().GetString()), t.suffix) << t.text;
    }
}

} // namespace v7dims_test
