// The View's picks and their results, called by name as a script calls them: point picks through the
// host's distance walk, rectangle picks of top-level graphics and of arcs inside groups and inserts,
// the PickResult and PickEntry members, entries kept after their result, and picks that agree with
// the pixels the View draws.
#include "pkresobj.h"
#include "viewfixture.h"
#include "vptobj.h"

#include "hostfixture.h"
#include "varianttest.h"

#include <coredb/redraw.h>
#include <gxdispatch.h>
#include <hostapp.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace pick_test {

using varianttest::Call;
using varianttest::Code;
using varianttest::Get;
using varianttest::I4;
using varianttest::Number;
using varianttest::R8;

// An object answer of a call, kept with one reference.
class Obj {
public:
    Obj() = default;
    // Takes its own reference to the object in the result. A result of another type, or one with a
    // null object, leaves p null, which operator bool reports as false.
    explicit Obj(const gx::ole::DispatchResult& r) {
        if (r.value.vt == VT_DISPATCH && r.value.pdispVal) {
            p = r.value.pdispVal;
            p->AddRef();
        }
    }
    // The source is left null, so its destructor releases nothing and each AddRef above is matched
    // by one Release. Declaring the moves also deletes the copies, which would share a reference
    // without counting it.
    Obj(Obj&& o) noexcept : p(std::exchange(o.p, nullptr)) {}
    // The swap hands the old pointer to the source, whose destructor releases it. With a temporary
    // on the right, that happens at the end of the statement.
    Obj& operator=(Obj&& o) noexcept {
        std::swap(p, o.p);
        return *this;
    }
    ~Obj() {
        if (p) p->Release();
    }
    IDispatch* operator->() const { return p; }
    IDispatch* get() const { return p; }
    explicit operator bool() const { return p != nullptr; }
    IDispatch* p = nullptr;
};

VARIANT Bool(bool on) {
    return varianttest::Boolean(on);
}
// By Automation convention, VT_ERROR with DISP_E_PARAMNOTFOUND stands for an omitted optional
// argument. It holds a position open, so that a later option can be given without choosing the
// ones before it.
VARIANT Missing() {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ERROR;
    v.scode = DISP_E_PARAMNOTFOUND;
    return v;
}

// x, y, z of a Vertex object.
std::vector<double> Xyz(IDispatch* vertex) {
    std::vector<double> out;
    for (const char16_t* name : {u"X", u"Y", u"Z"})
        out.push_back(Number(Get(vertex, name)));
    return out;
}

class PickTest : public ViewFixture {
protected:
    GraphicStruct* Root() { return DrawingGetModelRoot(drawing_); }
    GraphicStruct* Poly(std::vector<std::pair<double, double>> points, GraphicStruct* parent,
                        const char* name = nullptr) {
        GraphicStruct* g = GraphicNewEx(nullptr, -1, 11, 0, 1);
        for (auto [x, y] : points) {
            VertexStruct* v = VertexNewEx(x, y, 0);
            GraphicVertexAdd(g, v);
            VertexDispose(&v);
        }
        return Place(g, parent, name);
    }
    GraphicStruct* Circle(double x, double y, double r, GraphicStruct* parent, const char* name = nullptr) {
        GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_ARC, 0, 1);
        ArcSetXYR(g, x, y, 0, r);
        return Place(g, parent, name);
    }
    GraphicStruct* Group(GraphicStruct* parent, const char* name) {
        return Place(GraphicNewEx(nullptr, -1, GRAPHIC_KIND_GROUP, 0, 1), parent, name);
    }
    // The corners go round the box, from (x1, y1) along to (x2, y1), across to (x2, y2) and back
    // to (x1, y2). The first corner is not repeated.
    GraphicStruct* TextBox(double x1, double y1, double x2, double y2, GraphicStruct* parent, const char* name) {
        GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_TEXT, 0, 1);
        for (auto [x, y] : {std::pair{x1, y1}, std::pair{x2, y1}, std::pair{x2, y2}, std::pair{x1, y2}}) {
            VertexStruct* v = VertexNewEx(x, y, 0);
            GraphicVertexAdd(g, v);
            VertexDispose(&v);
        }
        return Place(g, parent, name);
    }
    // Puts what fill draws into a new block and places that block with an offset matrix. A circle
    // filled in at (0, 0) and inserted at (7, 7) therefore lies around (7, 7) in the drawing. The
    // static counter gives each block its own name (B1, B2 and so on), even across tests in one
    // process.
    GraphicStruct* Insert(double dx, double dy, const std::function<void(GraphicStruct*)>& fill, GraphicStruct* parent,
                          const char* name) {
        static int blocks = 0;
        TableStruct* table = BlocksFromDrawing(drawing_);
        GraphicStruct* block = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_BLOCK, 0, 1);
        fill(block);
        const TableEntry id = BlocksAddBlock(table, ("B" + std::to_string(++blocks)).c_str(), block);
        GraphicStruct* insert = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_INSERT, 0, 1);
        VertexStruct* v = VertexNewEx(dx, dy, 0);
        MatrixStruct* m = MatrixOffsetEx(nullptr, v);
        InsertSetData(insert, table, id, m);
        MatrixDispose(&m);
        VertexDispose(&v);
        return Place(insert, parent, name);
    }
    // A null parent leaves the graphic out of the drawing. A null name leaves it out of names_, so
    // NameOf would answer "?" for it.
    GraphicStruct* Place(GraphicStruct* g, GraphicStruct* parent, const char* name) {
        if (parent) GraphicAdd(parent, g);
        if (name) names_.push_back({g, name});
        return g;
    }
    // Looks the graphic up by handle, because an automation object is not the host's own pointer.
    // An unknown graphic gives "?", which then shows up as a mismatch in the compared lists.
    std::string NameOf(IDispatch* graphic) {
        LONG handle = Number(Get(graphic, u"_Handle"));
        for (auto& [g, name] : names_)
            if (HostHandleToI4(g) == handle) return name;
        return "?";
    }
    // The names of a result's entries' Graphics, sorted.
    std::vector<std::string> Names(IDispatch* result) {
        // Sorting frees the tests from the order of the entries, so expected lists must be written
        // in alphabetical order. Duplicates stay: two arcs picked in one group give "group" twice.
        std::vector<std::string> out;
        const LONG n = LONG(Number(Get(result, u"Count")));
        for (LONG i = 0; i < n; ++i) {
            Obj entry(Get(result, u"Item", {I4(i)}));
            Obj graphic(Get(entry.get(), u"Graphic"));
            out.push_back(NameOf(graphic.get()));
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // Options follow x and y by position, the aperture first. Leaving them out passes just the two
    // coordinates, as a script would.
    gx::ole::DispatchResult PickPoint(double x, double y, std::vector<VARIANT> options = {}) {
        std::vector<VARIANT> args = {R8(x), R8(y)};
        args.insert(args.end(), options.begin(), options.end());
        return Call(view_, u"PickPoint", args);
    }

    // Pointers kept for comparing handles; the fixture does not dispose of the graphics through
    // this list.
    std::vector<std::pair<GraphicStruct*, std::string>> names_;
};

TEST(PickFlags, FromSnapModes) {
    // The words are added, not or-ed. From a base of 0xFF, mode 0x8 adds 0x4200 and mode 0x100
    // adds 0xA00, so 0x108 gives 0x4CFF, where or-ing the two words would give 0x4AFF. The low
    // three bits count as no mode: 0x7 gives the same 0x08FF as 0.
    const std::pair<LONG, LONG> cases[] = {
        {0x0, 0x08FF},           {0x8, 0x42FF},          {0x20, 0x102FF}, {0x40, 0x82FF},
        {0x80, 0x202FF},         {0x10, 0x2AFF},         {0x100, 0xAFF},  {0x108, 0x42FF + 0xA00},
        {0x1F0, 0x2AFF + 0x10200 + 0x8200 + 0x20200 + 0xA00}, {0x7, 0x08FF},
    };
    for (auto [snap, word] : cases)
        EXPECT_EQ(PickFlagsFromSnapModes(snap), word) << std::hex << snap;
}

TEST(PickFlags, RectangleIsOrderedAndClosed) {
    // The corners are given in reverse, (10, 8) to (0, 2). The outline must still start at the
    // smallest x and y, go up the left side and end on its first corner, which makes five vertices
    // out of four corners.
    GraphicStruct* rect = NewPickRectangle(10, 8, 0, 2);
    ASSERT_NE(rect, nullptr);
    const double want[5][2] = {{0, 2}, {0, 8}, {10, 8}, {10, 2}, {0, 2}};
    ASSERT_EQ(GraphicVertexCount(rect), 5);
    for (LONG i = 0; i < 5; ++i) {
        EXPECT_EQ(VertexGetX(GraphicVertexAt(rect, i)), want[i][0]);
        EXPECT_EQ(VertexGetY(GraphicVertexAt(rect, i)), want[i][1]);
    }
    EXPECT_TRUE(GraphicRecFlags(rect) & 0x1);
    // The rectangle was not added to any drawing, so the test disposes of it itself.
    GraphicDispose(&rect);
}

TEST_F(PickTest, PointPickApertureFromThePickBox) {
    // The line lies 0.5 units from the point picked below, (5, 0). Each case's count therefore
    // tells whether its aperture is above or below 0.5 units.
    Poly({{0, 0.5}, {20, 0.5}}, Root(), "line");
    TableStruct* vars = AppGetTableEx(app_, APP_TABLE_VARIABLES);
    struct Case {
        int pickBox; // 0: the variable absent (10 pixels)
        VARIANT aperture;
        LONG count;
    };
    const Case cases[] = {
        {0, Missing(), 1},  // 10 pixels are one unit: 0.5 away is found
        {3, Missing(), 0},  // 3 pixels are 0.3 units
        {3, R8(0.6), 1},    // a given aperture is in view units
        {30, R8(-1), 1},    // below 0: the pick box
        {3, varianttest::Text(u"x"), 0}, // not a number: the pick box
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pickBox);
        // The variable is not removed again between cases, so the case that needs it absent has to
        // stay first in the table. The later ones each set their own value.
        if (c.pickBox) TableSetIntVar(vars, 20924, c.pickBox);
        auto r = PickPoint(5, 0, {c.aperture});
        ASSERT_EQ(r.hr, S_OK);
        Obj result(r);
        EXPECT_EQ(Number(Get(result.get(), u"Count")), c.count);
    }
}

TEST_F(PickTest, PointPickOverEmptySpace) {
    Poly({{0, 9}, {20, 9}}, Root(), "far");
    // The one line is 7 units from the point, far beyond the default aperture of one unit. A point
    // pick that finds nothing still answers S_OK with an empty result, whereas an empty rectangle
    // pick answers S_FALSE.
    auto r = PickPoint(5, 2);
    ASSERT_EQ(r.hr, S_OK);
    Obj result(r);
    EXPECT_EQ(Number(Get(result.get(), u"Count")), 0);
    EXPECT_EQ(Number(Get(result.get(), u"SnapModes")), 0);
    Obj vertex(Get(result.get(), u"PickVertex"));
    // With nothing hit, the pick vertex is the point asked for, and Vertices holds that single
    // point.
    EXPECT_EQ(Xyz(vertex.get()), (std::vector<double>{5, 2, 0}));
    Obj vertices(Get(result.get(), u"Vertices"));
    EXPECT_EQ(Number(Get(vertices.get(), u"Count")), 1);
    Obj parent(Get(result.get(), u"Parent"));
    EXPECT_EQ(Number(Get(parent.get(), u"_Handle")), HostHandleToI4(vp_));
    // The result offers no enumerator, so a script's For Each fails and entries have to be read
    // through Count and Item.
    EXPECT_EQ(Code(Get(result.get(), u"_NewEnum")), E_NOTIMPL);
}

TEST_F(PickTest, EntryOfAChildIsItsTopLevelGraphic) {
    GraphicStruct* group = Group(Root(), "group");
    GraphicStruct* inner = Group(group, "inner");
    Poly({{0, 1}, {10, 1}}, inner, "line");
    // The point is 0.25 above the line, which sits two groups deep. The entry must name the outer
    // group, while its distance and closest vertex, (4, 1), come from the line itself.
    Obj result(PickPoint(4, 1.25));
    ASSERT_EQ(Number(Get(result.get(), u"Count")), 1);
    Obj entry(Get(result.get(), u"Item", {I4(0)}));
    EXPECT_EQ(Names(result.get()), std::vector<std::string>{"group"});
    EXPECT_NEAR(Number(Get(entry.get(), u"Distance")), 0.25, 1e-12);
    Obj closest(Get(entry.get(), u"ClosestSegmentVertex"));
    EXPECT_EQ(Xyz(closest.get()), (std::vector<double>{4, 1, 0}));
    Obj child(Get(entry.get(), u"ClosestChildGraphic"));
    Obj childVertices(Get(child.get(), u"Vertices"));
    EXPECT_EQ(Number(Get(childVertices.get(), u"Count")), 2) << "the segment hit";
    Obj parent(Get(entry.get(), u"Parent"));
    // Parent must hand back the very same interface pointer, not another object wrapping the same
    // result.
    EXPECT_EQ(parent.get(), result.get());
    Obj drawing(Get(entry.get(), u"Drawing"));
    EXPECT_EQ(Number(Get(drawing.get(), u"_Handle")), HostHandleToI4(drawing_));
    for (const char16_t* name : {u"ClosestFace", u"Depth", u"Index", u"OtherSegmentVertex", u"RayPoint"})
        EXPECT_EQ(Code(Get(entry.get(), name)), E_NOTIMPL) << gx::WideToAnsi(name);
    // Item of Count is out of bounds; an index that is not a number is the first entry.
    EXPECT_EQ(Code(Get(result.get(), u"Item", {I4(1)})), DISP_E_BADINDEX);
    EXPECT_EQ(Code(Get(result.get(), u"Item", {I4(-1)})), DISP_E_BADINDEX);
    Obj first(Get(result.get(), u"Item", {varianttest::Text(u"x")}));
    // Pointer equality also shows that Item hands out the same entry object on repeated calls, not
    // a new one each time.
    EXPECT_EQ(first.get(), entry.get());
}

TEST_F(PickTest, ClosestVertexInTheGraphicsCoordinates) {
    GraphicStruct* line = Poly({{0, 0}, {10, 0}}, Root(), "line");
    VertexStruct* offset = VertexNewEx(2, 3, 0);
    MatrixStruct* m = MatrixOffsetEx(nullptr, offset);
    GraphicSetMatrix(line, m); // the line lies from (2, 3) to (12, 3)
    MatrixDispose(&m);
    VertexDispose(&offset);
    Obj result(PickPoint(6, 3.5));
    ASSERT_EQ(Number(Get(result.get(), u"Count")), 1);
    Obj entry(Get(result.get(), u"Item", {I4(0)}));
    Obj seen(Get(entry.get(), u"ClosestSegmentVertex"));
    // ClosestSegmentVertex is in the coordinates of the drawing: the foot of (6, 3.5) on the moved
    // line is (6, 3). ClosestVertex below takes the offset (2, 3) off again, giving (4, 0) on the
    // line as it was drawn.
    EXPECT_EQ(Xyz(seen.get()), (std::vector<double>{6, 3, 0}));
    Obj own(Get(entry.get(), u"ClosestVertex"));
    EXPECT_EQ(Xyz(own.get()), (std::vector<double>{4, 0, 0}));
}

// A script that keeps an entry and lets its result go: the entry answers as one without a result.
TEST_F(PickTest, EntryOutlivesItsResult) {
    Poly({{0, 1}, {10, 1}}, Root(), "line");
    Obj entry;
    {
        // The result's reference ends with this block, while the entry's has been moved to the
        // outer variable. The checks after the block therefore run on an entry whose result the
        // script has let go.
        Obj result(PickPoint(4, 1));
        entry = Obj(Get(result.get(), u"Item", {I4(0)}));
    }
    ASSERT_TRUE(entry);
    // The members that lead back to the result fail in two ways: Application and Drawing with
    // E_UNEXPECTED, Parent and ClosestVertex with E_FAIL. Graphic keeps working, since the entry
    // can still name what was hit.
    EXPECT_EQ(Code(Get(entry.get(), u"Application")), E_UNEXPECTED);
    EXPECT_EQ(Code(Get(entry.get(), u"Drawing")), E_UNEXPECTED);
    EXPECT_EQ(Code(Get(entry.get(), u"Parent")), E_FAIL);
    EXPECT_EQ(Code(Get(entry.get(), u"ClosestVertex")), E_FAIL);
    Obj graphic(Get(entry.get(), u"Graphic"));
    EXPECT_EQ(NameOf(graphic.get()), "line");
    EXPECT_EQ(Number(Get(entry.get(), u"Distance")), 0);
}

TEST_F(PickTest, RectanglePicks) {
    Poly({{1, 1}, {3, 1}}, Root(), "line");
    Circle(5, 5, 1, Root(), "circle");
    GraphicStruct* group = Group(Root(), "group");
    Circle(2, 7, 0.5, group, "groupArc");
    Poly({{1, 8}, {3, 8}}, group, "groupLine");
    TextBox(6, 1, 8, 2, Root(), "text");
    Insert(7, 7, [&](GraphicStruct* block) { Circle(0, 0, 0.5, block, "blockArc"); }, Root(), "insert");
    // It lies inside the rectangle of the first case but is missing from the expected names there,
    // because of its layer. Finding it takes the sixth option, Invisible.
    GraphicStruct* hidden = Poly({{4, 2}, {4, 3}}, Root(), "hidden");
    GraphicSetLayer(hidden, LayerNew(drawing_, "Off", 0, 0, 0, 0, 0));
    // Runs from x = 15 to x = 25, so a rectangle ending at x = 20 holds just part of it. The
    // default cases expect it to be picked; the last part of the test expects the opposite.
    Poly({{15, 5}, {25, 5}}, Root(), "crossing");
    struct Case {
        const char* name;
        double l, t, r, b;
        std::vector<VARIANT> options; // TopLevel, Arcs, Text, Segments, Blocks, Invisible
        HRESULT hr;
        std::vector<std::string> names;
    };
    const std::vector<std::string> everything = {"circle", "group", "insert", "line", "text"};
    const std::vector<Case> cases = {
        {"all", 0, 0, 10, 10, {}, S_OK, everything},
        {"reversed corners", 10, 10, 0, 0, {}, S_OK, everything},
        {"nothing inside", 11, 0, 14, 10, {}, S_FALSE, {}},
        {"crossing", 10, 0, 20, 10, {}, S_OK, {"crossing"}},
        {"segments only", 0, 0, 10, 10, {Bool(true), Bool(false), Bool(false), Bool(true), Bool(false)}, S_OK,
         {"group", "line"}},
        // TopLevel False with Arcs: groups, texts and inserts are searched for arcs.
        {"arcs inside", 0, 0, 10, 10, {Bool(false), Bool(true), Bool(true), Bool(false), Bool(true)}, S_OK,
         {"circle", "group", "insert"}},
        {"arcs inside, no segments", 0, 0, 10, 10, {Bool(false), Bool(true), Bool(false), Bool(false), Bool(false)},
         S_OK, {"circle", "group", "insert"}},
        {"hidden one too", 3, 1.5, 5, 3.5, {Missing(), Missing(), Missing(), Missing(), Missing(), Bool(true)}, S_OK,
         {"hidden"}},
        {"hidden one not", 3, 1.5, 5, 3.5, {}, S_FALSE, {}},
    };
    // A lambda returning void, so a failed ASSERT_TRUE leaves this case alone and the loop goes on
    // with the next one.
    auto run = [&](const Case& c) {
        SCOPED_TRACE(c.name);
        std::vector<VARIANT> args = {R8(c.l), R8(c.t), R8(c.r), R8(c.b)};
        args.insert(args.end(), c.options.begin(), c.options.end());
        auto r = Call(view_, u"PickRect", args);
        EXPECT_EQ(r.hr, c.hr);
        Obj result(r);
        // A result object is expected with S_FALSE as well; it then has no entries but still
        // answers its other members.
        ASSERT_TRUE(result);
        EXPECT_EQ(Names(result.get()), c.names);
        Obj vertices(Get(result.get(), u"Vertices"));
        // Vertices of a rectangle pick is the closed outline of five points. There is no single
        // point to report, so PickVertex fails, unlike after a point pick.
        EXPECT_EQ(Number(Get(vertices.get(), u"Count")), 5);
        EXPECT_EQ(Code(Get(result.get(), u"PickVertex")), E_FAIL);
    };
    for (const Case& c : cases)
        run(c);
    // With the drawing's variable 20641 at 0 only what lies wholly inside is picked.
    TableSetIntVar(DrawingRecVarTable(drawing_), 20641, 0);
    run({"wholly inside only", 10, 0, 20, 10, {}, S_FALSE, {}});
    run({"all again", 0, 0, 10, 10, {}, S_OK, everything});
}

// With Arcs and TopLevel off the arcs found inside a group are entries of the arc, each with the
// group as its Graphic and the arc's copy as the part.
TEST_F(PickTest, ArcsInsideAGroup) {
    GraphicStruct* group = Group(Root(), "group");
    Circle(2, 2, 0.5, group, "a");
    Circle(6, 2, 0.5, group, "b");
    Circle(16, 2, 0.5, group, "outside");
    // The options are TopLevel off, Arcs on, Text on and Segments off, with Blocks left out. The
    // circles around x = 2 and x = 6 fit in the rectangle; the one around x = 16 lies beyond its
    // right side at 10.
    Obj result(Call(view_, u"PickRect", {R8(0), R8(0), R8(10), R8(10), Bool(false), Bool(true), Bool(true),
                                         Bool(false)}));
    ASSERT_EQ(Number(Get(result.get(), u"Count")), 2);
    EXPECT_EQ(Names(result.get()), (std::vector<std::string>{"group", "group"}));
    Obj entry(Get(result.get(), u"Item", {I4(0)}));
    Obj part(Get(entry.get(), u"ClosestChildGraphic"));
    EXPECT_EQ(Number(Get(part.get(), u"TypeByValue")), GRAPHIC_KIND_ARC);
}

TEST_F(PickTest, PrivateFormsAndVirtualIntersection) {
    GraphicStruct* a = Poly({{0, 1}, {10, 1}}, Root(), "a");
    GraphicStruct* b = Poly({{1, 0}, {1, 10}}, Root(), "b");
    // The lines cross at (1, 1), so one pick there finds both. The snap modes passed in come back
    // in SnapModes, 0x40 here and 7 for the rectangle below.
    Obj point(Call(view_, u"_PickPoint", {R8(1), R8(1), R8(0.5), I4(0x40), I4(0x1), Bool(true), Bool(false)}));
    EXPECT_EQ(Number(Get(point.get(), u"SnapModes")), 0x40);
    EXPECT_EQ(Names(point.get()), (std::vector<std::string>{"a", "b"}));
    auto rect = Call(view_, u"_PickRect", {R8(0), R8(0), R8(20), R8(20), I4(7), I4(0x1), Bool(true), Bool(false)});
    EXPECT_EQ(rect.hr, S_OK);
    Obj rectResult(rect);
    EXPECT_EQ(Number(Get(rectResult.get(), u"SnapModes")), 7);
    VertexStruct* v = VertexNewEx(1, 1, 0);
    Obj meet(Call(view_, u"_VirtualIntersection", {I4(HostHandleToI4(v)), I4(HostHandleToI4(a)), I4(HostHandleToI4(b))}));
    // The vertex is disposed of before the result is read, so PickVertex below must still answer
    // (1, 1, 0) without it.
    VertexDispose(&v);
    EXPECT_EQ(Names(meet.get()), (std::vector<std::string>{"a", "b"}));
    Obj pv(Get(meet.get(), u"PickVertex"));
    EXPECT_EQ(Xyz(pv.get()), (std::vector<double>{1, 1, 0}));
    Obj entry(Get(meet.get(), u"Item", {I4(1)}));
    EXPECT_EQ(Number(Get(entry.get(), u"Distance")), 0);
    // These entries name whole graphics given by the caller rather than a part that was hit, so
    // the distance is 0 and there is no child graphic.
    EXPECT_EQ(Code(Get(entry.get(), u"ClosestChildGraphic")), E_FAIL);
}

// What the View draws, a point pick finds: a pixel inked by a line picks that line, a white pixel
// far from every line picks nothing.
TEST_F(PickTest, PicksAgreeWithThePixels) {
    const COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 160, 0), RGB(0, 0, 255)};
    const char* names[] = {"red", "green", "blue"};
    const double lines[3][4] = {{1, 1, 19, 9}, {2, 8.3, 18, 8.3}, {13.7, 0.5, 13.7, 9.5}};
    for (int i = 0; i < 3; ++i) {
        GraphicStruct* g = Poly({{lines[i][0], lines[i][1]}, {lines[i][2], lines[i][3]}}, Root(), names[i]);
        GraphicSetPenColor(g, LONG(colours[i]));
    }
    LONG dc = 0;
    ASSERT_EQ(view_->OpenBitmapDC(&dc), S_OK);
    ASSERT_EQ(view_->Refresh(), S_OK);
    VARIANT bits;
    VariantInit(&bits);
    ASSERT_EQ(view_->CloseBitmapBitsDC(&bits), S_OK);
    ASSERT_EQ(bits.vt, VT_ARRAY | VT_UI1);
    BYTE* data = nullptr;
    // The data holds a bitmap header followed directly by its pixels. The header is copied out,
    // which avoids reading it through a cast pointer of uncertain alignment.
    SafeArrayAccessData(bits.parray, reinterpret_cast<void**>(&data));
    BITMAPINFOHEADER h;
    std::memcpy(&h, data, sizeof h);
    // Rows of three-byte pixels are padded to a multiple of four bytes: a width of 5 needs 15
    // bytes, and (15 + 3) & ~3 makes 16.
    const size_t stride = (size_t(h.biWidth) * 3 + 3) & ~size_t{3};
    auto pixel = [&](int x, int y) {
        // The bitmap is stored bottom row first, so screen row 0 is at index biHeight - 1. Each
        // pixel's bytes are in the order blue, green, red, hence the reversed indices.
        const BYTE* p = data + h.biSize + size_t(h.biHeight - 1 - y) * stride + size_t(x) * 3;
        return RGB(p[2], p[1], p[0]);
    };
    int inked = 0, white = 0, wrong = 0;
    for (int y = 0; y < h.biHeight; ++y)
        for (int x = 0; x < h.biWidth; ++x) {
            const COLORREF c = pixel(x, y);
            int which = -1;
            for (int i = 0; i < 3; ++i)
                if (c == colours[i]) which = i;
            const bool isWhite = c == RGB(255, 255, 255);
            // A pixel that is neither exactly a line's colour nor pure white belongs to no known
            // line and says nothing about the pick.
            if (which < 0 && !isWhite) continue;
            double vx = 0, vy = 0;
            // Half a pixel is added to pick at the pixel's centre rather than at its corner.
            view_->ScreenToView(x + 0.5, y + 0.5, &vx, &vy);
            if (isWhite) {
                // Only white pixels over two pixels and a half from every line.
                double nearest = 1e9;
                for (const auto& l : lines) {
                    const double dx = l[2] - l[0], dy = l[3] - l[1];
                    // Projects the point onto the segment, with t clamped so that the foot stays
                    // between the ends. For the green line and the point (10, 7.3), t is 8 * 16 /
                    // 256 = 0.5, the foot is (10, 8.3) and the distance 1. At (20, 8.3), t would
                    // be 1.125 and is cut to 1, giving 2.
                    const double t = std::clamp(((vx - l[0]) * dx + (vy - l[1]) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
                    nearest = std::min(nearest, std::hypot(l[0] + t * dx - vx, l[1] + t * dy - vy));
                }
                if (nearest < 0.25) continue;
            }
            // The pen reaches a pixel and a half; white pixels are looked at within one.
            Obj result(PickPoint(vx, vy, {R8(which >= 0 ? 0.15 : 0.1)}));
            const std::vector<std::string> found = Names(result.get());
            if (which >= 0) {
                ++inked;
                // The inked line has to be among those found, not the sole one, because the lines
                // cross. The increment comes after the test, so wrong counts each miss, while no
                // more than four are reported in detail.
                if (std::find(found.begin(), found.end(), names[which]) == found.end() && ++wrong < 5)
                    ADD_FAILURE() << "inked " << x << ", " << y << " by " << names[which];
            } else {
                ++white;
                if (!found.empty() && ++wrong < 5) ADD_FAILURE() << "white " << x << ", " << y;
            }
        }
    // The array has to be unlocked before VariantClear, which cannot destroy a locked one, and
    // after the loop, which reads the pixels through data.
    SafeArrayUnaccessData(bits.parray);
    VariantClear(&bits);
    EXPECT_EQ(wrong, 0);
    // An empty or wholly inked picture would leave wrong at 0, so both kinds of pixel must have
    // been looked at in quantity.
    EXPECT_GT(inked, 300);
    EXPECT_GT(white, 10000);
}

} // namespace pick_test
