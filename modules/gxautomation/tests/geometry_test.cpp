// The Graphic object's geometry members through late-bound calls, as a script makes them: arcs and
// texts set from values, arc data, facets and outlines handed out in arrays of each shape, the distance
// to a point, the bounding box with a transform, the subject link, the reference point and the
// coordinate system put in place with its undo step and its listeners.
#include "application.h"
#include "grfobj.h"
#include "matobj.h"

#include "hostfixture.h"
#include "varianttest.h"

#include <gxdispatch.h>
#include <gxwin.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace geometry_test {

using gx::ole::DispatchCall;
using gx::ole::DispatchGet;
using varianttest::Code;
using varianttest::Description;
using varianttest::I4;
using varianttest::R8;
using varianttest::Text;

constexpr double kTwoPi = 6.283185307179586;

VARIANT Missing() {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ERROR;
    v.scode = DISP_E_PARAMNOTFOUND;
    return v;
}

// An object argument, not counted.
VARIANT Object(IDispatch* object) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = object;
    return v;
}

// A one-dimensional array VARIANT of n elements of `vt` (each 7), by value.
VARIANT Array(VARTYPE vt, ULONG n) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ARRAY | vt;
    v.parray = SafeArrayCreateVector(vt, 0, n);
    for (LONG i = 0; i < LONG(n); ++i) {
        double d = 7;
        LONG l = 7;
        SafeArrayPutElement(v.parray, &i, vt == VT_R8 ? static_cast<void*>(&d) : &l);
    }
    return v;
}

// The values of a VT_R8 or VT_I4 array (by value or by reference).
std::vector<double> Values(const VARIANT& v) {
    SAFEARRAY* a = (v.vt & VT_BYREF) ? (v.pparray ? *v.pparray : nullptr) : v.parray;
    std::vector<double> out;
    if (!a) return out;
    LONG lo = 0, hi = -1;
    SafeArrayGetLBound(a, 1, &lo);
    SafeArrayGetUBound(a, 1, &hi);
    for (LONG i = lo; i <= hi; ++i) {
        if ((v.vt & VT_TYPEMASK) == VT_R8) {
            double d = 0;
            SafeArrayGetElement(a, &i, &d);
            out.push_back(d);
        } else {
            LONG l = 0;
            SafeArrayGetElement(a, &i, &l);
            out.push_back(l);
        }
    }
    return out;
}

void ExpectNear(const std::vector<double>& got, const std::vector<double>& want) {
    ASSERT_GE(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-9) << "value " << i;
}

class GeometryTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        ASSERT_EQ(HookApplication(nullptr, IID_IUnknown, &unknown_, app_), S_OK);
        root_ = DrawingGetModelRoot(drawing_);
        HostClearDbCalls();
    }
    void TearDown() override {
        HostUnadviseTestListeners();
        for (IUnknown* u : held_)
            u->Release();
        HostDrawingClose(&drawing_);
        if (unknown_) unknown_->Release();
        DrawingTest::TearDown();
    }
    GraphicStruct* Add(int kind, GraphicStruct* parent = nullptr) {
        GraphicStruct* g = GraphicNewEx(nullptr, -1, kind, 0, 1);
        EXPECT_NE(GraphicAdd(parent ? parent : root_, g), nullptr);
        return g;
    }
    static void Points(GraphicStruct* g, std::initializer_list<std::array<double, 3>> points) {
        for (const auto& p : points) {
            VertexStruct* v = VertexNewEx(p[0], p[1], p[2]);
            GraphicVertexAdd(g, v);
            VertexDispose(&v);
        }
    }
    GraphicStruct* Polyline(std::initializer_list<std::array<double, 3>> points, bool closed = false,
                            GraphicStruct* parent = nullptr) {
        GraphicStruct* g = Add(GRAPHIC_KIND_CUSTOM, parent);
        Points(g, points);
        if (closed) GraphicRecSetClosed(g, GRAPHIC_CLOSED);
        return g;
    }
    GraphicStruct* Circle(double x, double y, double r) {
        GraphicStruct* g = Add(GRAPHIC_KIND_ARC);
        ArcSetXYR(g, x, y, 0, r);
        return g;
    }
    // A rows x cols mesh of `count` vertices on the grid (x = column, y = row).
    GraphicStruct* Mesh(LONG rows, LONG cols, LONG count) {
        GraphicStruct* g = Add(GRAPHIC_KIND_MESH);
        GraphicRecSetMeshSize(g, rows, cols);
        for (LONG i = 0; i < count; ++i)
            Points(g, {{double(i % cols), double(i / cols), 0}});
        return g;
    }
    // A text of two lines laid out at (1, 2): line height 2, width 6.
    GraphicStruct* TextGraphic(double angle = 0.0, const char* text = "ab\r\ncd", double width = 6.0,
                               double height = 2.0) {
        GraphicStruct* g = Add(GRAPHIC_KIND_TEXT);
        VertexStruct* at = VertexNewEx(1, 2, 0);
        EXPECT_TRUE(TextSetVWHAEx(g, at, width, height, angle, text, 0));
        VertexDispose(&at);
        EXPECT_TRUE(TextUpdate(g));
        return g;
    }
    // The natural width of a text at a line height.
    double NaturalWidth(const std::string& text, double height) {
        return TextGetW(TextGraphic(0.0, text.c_str(), 0.0, height), nullptr);
    }
    // The graphic's object (held by the fixture).
    IGraphic* Wrap(GraphicStruct* g) {
        CGraphicObject* object = nullptr;
        EXPECT_EQ(GraphicObjectFromHost(g, &object, TRUE, nullptr, nullptr), S_OK);
        IGraphic* itf = object;
        itf->AddRef();
        held_.push_back(itf);
        return itf;
    }
    static GraphicStruct* Host(IUnknown* object) {
        GraphicStruct* g = nullptr;
        GraphicFromDispatch(object, &g);
        return g;
    }
    static gx::ole::DispatchResult Call(IDispatch* o, const char16_t* name, std::vector<VARIANT> args = {}) {
        auto r = DispatchCall(o, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args);
        for (VARIANT& v : args)
            if (v.vt == VT_BSTR) VariantClear(&v);
        return r;
    }
    // A by-reference VARIANT argument over `holder`.
    static VARIANT Ref(VARIANT* holder) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BYREF | VT_VARIANT;
        v.pvarVal = holder;
        return v;
    }
    static double Coordinate(IDispatch* vertex, const char16_t* name) {
        return DispatchGet(vertex, name).value.dblVal;
    }
    // Min and Max of a BoundingBox as x, y, z, x, y, z.
    static std::vector<double> Box(IDispatch* box) {
        std::vector<double> out;
        for (const char16_t* corner : {u"Min", u"Max"}) {
            auto v = DispatchGet(box, corner);
            for (const char16_t* axis : {u"X", u"Y", u"Z"})
                out.push_back(Coordinate(v.value.pdispVal, axis));
        }
        return out;
    }
    // A new Matrix object holding the identity (held by the fixture).
    IMatrix* NewMatrix() {
        IMatrix* m = nullptr;
        EXPECT_EQ(gxauto::NewMatrixObject(nullptr, nullptr, &m), S_OK);
        held_.push_back(m);
        return m;
    }
    static int Count(const std::string& function) {
        int n = 0;
        for (const HostDbCall& c : HostDbCalls())
            n += c.function == function;
        return n;
    }

    IUnknown* unknown_ = nullptr;
    GraphicStruct* root_ = nullptr;
    std::vector<IUnknown*> held_;
};

// ArcSet's argument shapes and GetArcData of the arc they make.
TEST_F(GeometryTest, ArcSetThenArcData) {
    const double pi = kTwoPi / 2;
    struct Row {
        const char* what;
        std::vector<VARIANT> args; // XCenter ... RotationAngle
        HRESULT hr;
        std::vector<double> data; // GetArcData's ten values
    };
    const std::vector<Row> rows = {
        {"circle", {R8(1), R8(1), R8(0), R8(2)}, S_OK, {1, 1, 0, 3, 1, 0, 1, 0, kTwoPi, 1}},
        {"circular arc", {R8(0), R8(0), R8(5), I4(1), Missing(), R8(0.5), R8(2)}, S_OK,
         {0, 0, 0, 1, 0, 0, 1, 0.5, 2, 0}},
        {"elliptical arc", {R8(0), R8(0), R8(0), R8(2), R8(1), R8(0), R8(pi)}, S_OK, {0, 0, 0, 2, 0, 0, 0.5, 0, pi, 0}},
        {"rotated: angles from the major axis, brought into (0, 2pi]",
         {R8(0), R8(0), R8(0), R8(2), R8(1), R8(0), R8(pi), R8(pi / 2)}, S_OK,
         {0, 0, 0, 0, 2, 0, 0.5, 1.5 * pi, pi / 2, 0}},
        {"missing XCenter, though optional", {Missing(), R8(1), R8(0), R8(2)}, E_UNEXPECTED, {}},
        {"missing MajorAxis", {R8(1), R8(1), R8(0)}, E_UNEXPECTED, {}},
        {"minor axis without angles", {R8(0), R8(0), R8(0), R8(2), R8(1)}, E_UNEXPECTED, {}},
        {"start without end", {R8(0), R8(0), R8(0), R8(2), Missing(), R8(1)}, E_UNEXPECTED, {}},
        {"rotation unreadable", {R8(0), R8(0), R8(0), R8(2), R8(1), R8(0), R8(1), Text(u"x")}, E_UNEXPECTED, {}},
        {"radius the host refuses", {R8(0), R8(0), R8(0), R8(-1)}, E_UNEXPECTED, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        IGraphic* arc = Wrap(Add(GRAPHIC_KIND_ARC));
        EXPECT_EQ(Code(Call(arc, u"ArcSet", row.args)), row.hr);
        if (FAILED(row.hr)) continue;
        VARIANT data = Array(VT_R8, 10);
        ASSERT_EQ(Call(arc, u"GetArcData", {Ref(&data)}).hr, S_OK);
        ExpectNear(Values(data), row.data);
        VariantClear(&data);
    }
    // ArcSet on a polyline: the host refuses the kind.
    EXPECT_EQ(Code(Call(Wrap(Polyline({{0, 0, 0}})), u"ArcSet", {R8(1), R8(1), R8(0), R8(2)})), E_UNEXPECTED);
}

// The array GetArcData is handed: made, grown, kept longer, or refused.
TEST_F(GeometryTest, ArcDataArrays) {
    IGraphic* circle = Wrap(Circle(1, 1, 2));
    SAFEARRAY* none = nullptr;
    VARIANT emptyRef;
    VariantInit(&emptyRef);
    emptyRef.vt = VT_BYREF | VT_ARRAY | VT_R8;
    emptyRef.pparray = &none;
    auto r = Call(circle, u"GetArcData", {emptyRef});
    EXPECT_EQ(r.hr, S_OK);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(Values(emptyRef).size(), 10u);
    EXPECT_NEAR(Values(emptyRef)[3], 3.0, 1e-12);
    SafeArrayDestroy(none);

    struct Row {
        const char* what;
        VARIANT holder;
        HRESULT hr;
        size_t length; // after the call
    };
    VARIANT lowered = Array(VT_R8, 3);
    lowered.parray->rgsabound[0].lLbound = 5;
    SAFEARRAYBOUND bounds[2] = {{4, 0}, {4, 0}};
    SAFEARRAY* square = SafeArrayCreate(VT_R8, 2, bounds);
    VARIANT twoDims;
    VariantInit(&twoDims);
    twoDims.vt = VT_ARRAY | VT_R8;
    twoDims.parray = square;
    VARIANT empty;
    VariantInit(&empty);
    Row rows[] = {
        {"twenty stay twenty, the first ten written", Array(VT_R8, 20), S_OK, 20},
        {"three grow to ten", Array(VT_R8, 3), S_OK, 10},
        {"lower bound 5 becomes 0", lowered, S_OK, 10},
        {"VT_EMPTY (a script's Ref(None))", empty, E_UNEXPECTED, 0},
        {"longs", Array(VT_I4, 10), E_UNEXPECTED, 10},
        {"two dimensions", twoDims, E_UNEXPECTED, 0},
        {"a text", Text(u"ten"), E_UNEXPECTED, 0},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto result = Call(circle, u"GetArcData", {Ref(&row.holder)});
        EXPECT_EQ(Code(result), row.hr);
        if (row.length && row.holder.vt & VT_ARRAY) {
            const auto values = Values(row.holder);
            EXPECT_EQ(values.size(), row.length);
            if (SUCCEEDED(row.hr)) {
                ExpectNear(values, {1, 1, 0, 3, 1, 0, 1, 0, kTwoPi, 1});
                if (row.length > 10) {
                    EXPECT_EQ(values[10], 7.0);
                }
                LONG lo = -1;
                SafeArrayGetLBound(row.holder.parray, 1, &lo);
                EXPECT_EQ(lo, 0);
            }
        }
        VariantClear(&row.holder);
    }
    // Other kinds, a null VARIANT and a deleted graphic.
    VARIANT ten = Array(VT_R8, 10);
    auto line = Call(Wrap(Polyline({{0, 0, 0}, {1, 0, 0}})), u"GetArcData", {Ref(&ten)});
    EXPECT_EQ(Code(line), E_INVALIDARG);
    EXPECT_EQ(circle->GetArcData(nullptr), E_POINTER);
    GraphicSetNormal(Host(circle), 0);
    EXPECT_EQ(Code(Call(circle, u"GetArcData", {Ref(&ten)})), HRESULT(0x80040007));
    VariantClear(&ten);
}

// TextSet rewrites a laid-out text from its own values where arguments are missing.
TEST_F(GeometryTest, TextSetTakesTheTextsOwnValues) {
    const double pi = kTwoPi / 2;
    // The text of TextGraphic: two lines of height 2 in a frame 4 high and 6 wide, turned by 0.25.
    struct Row {
        const char* what;
        std::vector<VARIANT> args; // Text, X, Y, Z, Width, Height, Angle
        HRESULT hr;
        std::string text;
        double x, y;
        double width; // 0: the natural width
        double lineHeight, angle;
    };
    const std::vector<Row> rows = {
        {"no arguments: its own text at V0, the height of one line, width 0, angle 0", {}, S_OK, "ab\r\ncd", 1, 2,
         0, 2, 0},
        {"a new text of one line and a new place", {Text(u"xyz"), R8(4), R8(5)}, S_OK, "xyz", 4, 5, 0, 4, 0},
        {"height 0 takes V1 to V2, width -1 takes V2 to V3",
         {Missing(), Missing(), Missing(), Missing(), R8(-1), R8(0)}, S_OK, "ab\r\ncd", 1, 2, 6, 4, 0},
        {"given width, height and angle", {Missing(), Missing(), Missing(), Missing(), R8(3), R8(1), R8(pi / 2)},
         S_OK, "ab\r\ncd", 1, 2, 3, 1, pi / 2},
        {"an unreadable X keeps V0's, an unreadable angle the current one",
         {Missing(), Text(u"left"), Missing(), Missing(), Missing(), Missing(), Text(u"steep")}, S_OK, "ab\r\ncd", 1,
         2, 0, 2, 0.25},
        {"a text that is no BSTR", {I4(5)}, E_INVALIDARG, "", 0, 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        GraphicStruct* g = TextGraphic(0.25);
        auto r = Call(Wrap(g), u"TextSet", row.args);
        EXPECT_EQ(Code(r), row.hr);
        if (FAILED(row.hr)) continue;
        char text[32] = {};
        GraphicGetInfoString(g, text, sizeof text);
        EXPECT_EQ(std::string(text), row.text);
        EXPECT_DOUBLE_EQ(VertexGetX(GraphicVertexAt(g, 0)), row.x);
        EXPECT_DOUBLE_EQ(VertexGetY(GraphicVertexAt(g, 0)), row.y);
        EXPECT_NEAR(TextGetW(g, nullptr), row.width ? row.width : NaturalWidth(row.text, row.lineHeight), 1e-12);
        EXPECT_NEAR(TextGetH(g, nullptr), row.lineHeight * (row.text == "xyz" ? 1 : 2), 1e-12);
        EXPECT_NEAR(TextGetA(g, nullptr), row.angle, 1e-12);
    }
    // A text without its laid-out points, and a graphic that is no text.
    EXPECT_EQ(Code(Call(Wrap(Add(GRAPHIC_KIND_TEXT)), u"TextSet")), E_UNEXPECTED);
    EXPECT_EQ(Code(Call(Wrap(Polyline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}, {2, 2, 0}})), u"TextSet")),
              E_UNEXPECTED);
}

// GetFaceData and GetFaceDimension of meshes and surfaces.
TEST_F(GeometryTest, FacesOfMeshesAndSurfaces) {
    GraphicStruct* mesh = Mesh(3, 4, 12);
    IGraphic* meshObject = Wrap(mesh);
    VARIANT coords = Array(VT_R8, 1), indices = Array(VT_I4, 1), flags = Array(VT_I4, 40);
    ASSERT_EQ(Call(meshObject, u"GetFaceData", {Ref(&coords), Ref(&indices), Ref(&flags)}).hr, S_OK);
    const auto xyz = Values(coords);
    ASSERT_EQ(xyz.size(), 36u);
    EXPECT_EQ(xyz[3 * 5], 1.0); // vertex 5 at column 1, row 1
    EXPECT_EQ(xyz[3 * 5 + 1], 1.0);
    const auto index = Values(indices);
    const auto flag = Values(flags);
    ASSERT_EQ(index.size(), 30u); // six facets of five entries
    ASSERT_EQ(flag.size(), 30u);
    EXPECT_EQ(std::vector<double>(index.begin(), index.begin() + 10), (std::vector<double>{0, 1, 5, 4, -1, 1, 2, 6, 5, -1}));
    EXPECT_EQ(std::vector<double>(index.end() - 5, index.end()), (std::vector<double>{6, 7, 11, 10, -1}));
    EXPECT_EQ(std::vector<double>(flag.begin(), flag.begin() + 5), (std::vector<double>{1, 1, 1, 1, 0}));

    // A surface: a triangle with an invisible edge, then a quad; entries follow one another.
    GraphicStruct* surface = Add(GRAPHIC_KIND_SURFACE);
    Points(surface, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    const int triangle[] = {0, -2, 2};
    const int quad[] = {0, 2, 3, 1};
    for (auto [corners, n] : {std::pair{triangle, 3}, std::pair{quad, 4}}) {
        FacetStruct* f = FacetNewEx();
        FacetSet(f, corners, n);
        SurfaceFacetAdd(surface, f);
    }
    IGraphic* surfaceObject = Wrap(surface);
    ASSERT_EQ(Call(surfaceObject, u"GetFaceData", {Ref(&coords), Ref(&indices), Ref(&flags)}).hr, S_OK);
    EXPECT_EQ(Values(coords).size(), 12u);
    EXPECT_EQ(Values(indices), (std::vector<double>{0, 1, 2, -1, 0, 2, 3, 1, -1, 0}));
    EXPECT_EQ(Values(flags), (std::vector<double>{1, 0, 1, 0, 1, 1, 1, 1, 0, 0}));

    // Refusals: the shapes of the arrays (no error information), kinds, and a mesh whose vertex list
    // is shorter than its rows times its columns (its indices would point past the vertex array).
    VARIANT doubles = Array(VT_R8, 2);
    struct Row {
        const char* what;
        GraphicStruct* graphic;
        std::vector<VARIANT> args;
        HRESULT hr;
        bool info;
    };
    VARIANT byRef;
    VariantInit(&byRef);
    byRef.vt = VT_BYREF | VT_ARRAY | VT_I4;
    byRef.pparray = &indices.parray;
    const std::vector<Row> rows = {
        {"vertices as longs", mesh, {Ref(&indices), Ref(&indices), Ref(&flags)}, E_INVALIDARG, false},
        {"indices as doubles", mesh, {Ref(&coords), Ref(&doubles), Ref(&flags)}, E_INVALIDARG, false},
        {"flags by reference", mesh, {Ref(&coords), Ref(&indices), byRef}, E_INVALIDARG, false},
        {"a polyline", Polyline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}), {Ref(&coords), Ref(&indices), Ref(&flags)},
         E_UNEXPECTED, true},
        {"a 3 x 4 mesh of 11 vertices", Mesh(3, 4, 11), {Ref(&coords), Ref(&indices), Ref(&flags)}, E_UNEXPECTED,
         true},
        {"a 1 x 4 mesh", Mesh(1, 4, 4), {Ref(&coords), Ref(&indices), Ref(&flags)}, E_UNEXPECTED, true},
        {"a 100,000 x 100,000 mesh of 4 vertices (its facets past 32 bits)", Mesh(100000, 100000, 4),
         {Ref(&coords), Ref(&indices), Ref(&flags)}, E_UNEXPECTED, true},
        {"a 2 x 1 mesh of two vertices", Mesh(2, 2, 2), {Ref(&coords), Ref(&indices), Ref(&flags)}, E_UNEXPECTED,
         true},
        {"a surface without facets", Add(GRAPHIC_KIND_SURFACE), {Ref(&coords), Ref(&indices), Ref(&flags)},
         E_UNEXPECTED, true},
    };
    const auto before = std::vector{Values(coords), Values(indices), Values(flags)};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto r = Call(Wrap(row.graphic), u"GetFaceData", row.args);
        EXPECT_EQ(Code(r), row.hr);
        EXPECT_EQ(!Description(r).empty(), row.info);
        EXPECT_EQ((std::vector{Values(coords), Values(indices), Values(flags)}), before);
    }
    EXPECT_EQ(meshObject->GetFaceData(&coords, nullptr, &flags), E_POINTER);
    VariantClear(&coords);
    VariantClear(&indices);
    VariantClear(&flags);
    VariantClear(&doubles);

    // GetFaceDimension: a mesh's rows and columns, a surface's facets.
    struct Dimension {
        const char* what;
        GraphicStruct* graphic;
        HRESULT hr;
        LONG m, n, facets;
    } dimensions[] = {
        {"mesh", mesh, S_OK, 3, 4, 0},
        {"surface", surface, S_OK, 0, 0, 2},
        {"1 x 4 mesh", Mesh(1, 4, 4), E_UNEXPECTED, 0, 0, 9},
        {"polyline", Polyline({{0, 0, 0}}), E_UNEXPECTED, 0, 0, 9},
    };
    for (const Dimension& d : dimensions) {
        SCOPED_TRACE(d.what);
        LONG m = 9, n = 9, facets = 9;
        EXPECT_EQ(Wrap(d.graphic)->GetFaceDimension(&m, &n, &facets), d.hr);
        EXPECT_EQ(m, d.m);
        EXPECT_EQ(n, d.n);
        EXPECT_EQ(facets, d.facets);
    }
}

// CreateDragOutline: a closed polyline's corners, an insert's placed block outline, or the box.
TEST_F(GeometryTest, DragOutlines) {
    GraphicStruct* square = Polyline({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 0}}, true);
    GraphicStruct* line = Polyline({{0, 0, 0}, {2, 1, 4}});
    GraphicStruct* content = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_BLOCK, 0, 1);
    Polyline({{0, 0, 0}, {1, 0, 0}}, false, content); // not closed: passed over
    Polyline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}}, true, content);
    const TableEntry block = BlocksAddBlock(BlocksFromDrawing(drawing_), "B", content);
    GraphicStruct* insert = Add(GRAPHIC_KIND_INSERT);
    VertexStruct* offset = VertexNewEx(10, 20, 0);
    MatrixStruct* move = MatrixOffsetEx(nullptr, offset);
    VertexDispose(&offset);
    ASSERT_NE(InsertSetData(insert, BlocksFromDrawing(drawing_), block, move), 0);
    MatrixDispose(&move);
    struct Row {
        const char* what;
        GraphicStruct* graphic;
        std::vector<double> values;
    };
    const std::vector<Row> rows = {
        {"closed square of five vertices: its four corners", square, {0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 0}},
        {"line: its box at mid height", line, {0, 0, 2, 2, 0, 2, 2, 1, 2, 0, 1, 2}},
        {"insert: the block's first closed outline, placed", insert, {10, 20, 0, 11, 20, 0, 11, 21, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        VARIANT coords = Array(VT_R8, 1);
        EXPECT_EQ(Call(Wrap(row.graphic), u"CreateDragOutline", {Ref(&coords)}).hr, S_OK);
        EXPECT_EQ(Values(coords).size(), row.values.size());
        ExpectNear(Values(coords), row.values);
        VariantClear(&coords);
    }
    VARIANT empty;
    VariantInit(&empty);
    EXPECT_EQ(Code(Call(Wrap(square), u"CreateDragOutline", {Ref(&empty)})), E_INVALIDARG);
    EXPECT_EQ(Wrap(square)->CreateDragOutline(nullptr), E_POINTER);
    // The Graphics collection's outline: the box of its owner, into a one-element array.
    Graphics* graphics = nullptr;
    ASSERT_EQ(Wrap(line)->get_Graphics(&graphics), S_OK);
    held_.push_back(graphics);
    VARIANT one = Array(VT_R8, 1);
    EXPECT_EQ(Call(graphics, u"CreateDragOutline", {Ref(&one)}).hr, S_OK);
    EXPECT_EQ(Values(one).size(), 12u);
    VariantClear(&one);
    // An array that only the VARIANT calls doubles is refused, nothing written into it as doubles.
    for (VARTYPE made : {VT_UI1, VT_BSTR, VT_I4}) {
        VARIANT wrong = varianttest::Mislabelled(VT_R8, made, 1);
        EXPECT_EQ(Code(Call(graphics, u"CreateDragOutline", {Ref(&wrong)})), E_INVALIDARG) << made;
        EXPECT_EQ(wrong.parray->rgsabound[0].cElements, 1u) << made;
        VariantClear(&wrong);
    }
}

// GetDistance to lines and arcs, with the closest point and part as objects; outside every drawing
// nothing is measured.
TEST_F(GeometryTest, DistanceClosestPointAndPart) {
    struct Row {
        const char* what;
        GraphicStruct* graphic;
        double x, y;
        double distance;
        double closestX, closestY;
        const char* partType;
        LONG partVertices;
    };
    const std::vector<Row> rows = {
        {"above a polyline's first side", Polyline({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}), 1, 0.5, 0.5, 1, 0, "GRAPHIC", 2},
        {"beyond a closed square's last side", Polyline({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, true), -1, 1,
         1, 0, 1, "GRAPHIC", 2},
        {"outside a circle", Circle(1, 1, 2), 6, 1, 3, 3, 1, "CIRCLE", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        VARIANT vertex, child;
        VariantInit(&vertex);
        VariantInit(&child);
        auto r = Call(Wrap(row.graphic), u"GetDistance", {R8(row.x), R8(row.y), R8(0), Ref(&vertex), Ref(&child)});
        ASSERT_EQ(r.hr, S_OK);
        EXPECT_NEAR(r.value.dblVal, row.distance, 1e-9);
        ASSERT_EQ(vertex.vt, VT_DISPATCH);
        EXPECT_NEAR(Coordinate(vertex.pdispVal, u"X"), row.closestX, 1e-9);
        EXPECT_NEAR(Coordinate(vertex.pdispVal, u"Y"), row.closestY, 1e-9);
        ASSERT_EQ(child.vt, VT_DISPATCH);
        EXPECT_EQ(gx::WideToAnsi(DispatchGet(child.pdispVal, u"Type").value.bstrVal), row.partType);
        GraphicStruct* part = Host(child.pdispVal);
        EXPECT_EQ(GraphicGetDrawing(part), nullptr);
        EXPECT_EQ(GraphicVertexCount(part), row.partVertices);
        VariantClear(&vertex);
        VariantClear(&child);
    }
    // Only the distance; into a VT_BYREF|VT_DISPATCH whose old object is let go.
    IGraphic* line = Wrap(Polyline({{0, 0, 0}, {2, 0, 0}}));
    double distance = -1;
    EXPECT_EQ(line->GetDistance(1, 3, 0, nullptr, nullptr, &distance), S_OK);
    EXPECT_DOUBLE_EQ(distance, 3.0);
    IDispatch* previous = line;
    previous->AddRef();
    VARIANT byRef;
    VariantInit(&byRef);
    byRef.vt = VT_BYREF | VT_DISPATCH;
    byRef.ppdispVal = &previous;
    EXPECT_EQ(line->GetDistance(1, 3, 0, &byRef, nullptr, &distance), S_OK);
    ASSERT_NE(previous, static_cast<IDispatch*>(line));
    EXPECT_DOUBLE_EQ(Coordinate(previous, u"Y"), 0.0);
    previous->Release();
    // A graphic outside every drawing: S_FALSE, the result untouched.
    IGraphic* free = nullptr;
    CGraphicClass::_CreatorClass::CreateInstance(nullptr, IID_IGraphic, reinterpret_cast<void**>(&free));
    held_.push_back(free);
    distance = -1;
    EXPECT_EQ(free->GetDistance(1, 3, 0, nullptr, nullptr, &distance), S_FALSE);
    EXPECT_EQ(distance, -1.0);
}

// CalcBoundingBox with the Transform argument in each shape, among them an array read transposed and
// one too short to hold a matrix.
TEST_F(GeometryTest, BoundingBoxTransforms) {
    IGraphic* line = Wrap(Polyline({{0, 0, 0}, {2, 1, 0}}));
    IMatrix* turn = NewMatrix();
    VARIANT missing = Missing();
    ASSERT_EQ(Call(turn, u"Rotate", {R8(0), R8(0), R8(1), R8(kTwoPi / 4), R8(0), R8(0), R8(0), missing}).hr, S_OK);
    IMatrix* stretch = NewMatrix();
    ASSERT_EQ(Call(stretch, u"Scale", {R8(2), R8(1), R8(1), R8(0), R8(0), R8(0), missing}).hr, S_OK);
    // The array's value 3 is the host's element 12: a move along x (untransposed it would be the
    // projective column, which no orthogonal matrix has).
    VARIANT moved = Array(VT_R8, 16);
    double* data = static_cast<double*>(moved.parray->pvData);
    for (int i = 0; i < 16; ++i)
        data[i] = i % 5 == 0 ? 1.0 : 0.0;
    data[3] = 5.0;
    VARIANT shortArray = Array(VT_R8, 15);
    struct Row {
        const char* what;
        VARIANT transform;
        HRESULT hr;
        std::string description;
        std::vector<double> box;
    };
    const VARIANT turnArg = Object(turn), stretchArg = Object(stretch), lineArg = Object(line);
    const std::vector<Row> rows = {
        {"none", Missing(), S_OK, "", {0, 0, 0, 2, 1, 0}},
        {"a Matrix object", turnArg, S_OK, "", {-1, 0, 0, 0, 2, 0}},
        {"an array, read transposed", moved, S_OK, "", {5, 0, 0, 7, 1, 0}},
        {"a scaling Matrix", stretchArg, E_FAIL, "Matrix is not orhogonal", {}},
        {"fifteen values", shortArray, E_INVALIDARG, "", {}},
        {"an object that is no Matrix", lineArg, E_INVALIDARG, "", {}},
        {"a number", R8(1), E_INVALIDARG, "", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto r = Call(line, u"CalcBoundingBox", {row.transform});
        EXPECT_EQ(Code(r), row.hr);
        EXPECT_EQ(Description(r), row.description);
        if (SUCCEEDED(row.hr)) ExpectNear(Box(r.value.pdispVal), row.box);
    }
    VariantClear(&moved);
    VariantClear(&shortArray);
    // Data and extended-data graphics have no box.
    EXPECT_EQ(Code(Call(Wrap(Add(GRAPHIC_KIND_EED)), u"CalcBoundingBox")), E_FAIL);
    EXPECT_EQ(line->CalcBoundingBox(&missing, nullptr), E_POINTER);
}

// GetSubjectLink answers Nothing for a valid vertex; the reference point is a Vertex of the graphic.
TEST_F(GeometryTest, SubjectLinkAndReferencePoint) {
    IGraphic* line = Wrap(Polyline({{0, 0, 0}, {2, 0, 0}}));
    struct Row {
        const char* what;
        std::vector<VARIANT> args;
        HRESULT hr;
    } rows[] = {
        {"vertex 0", {I4(0)}, S_OK},
        {"vertex 0, link 3", {I4(0), I4(3)}, S_OK},
        {"no vertex", {}, S_OK},
        {"vertex 9", {I4(9)}, DISP_E_BADINDEX},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto r = Call(line, u"GetSubjectLink", row.args);
        EXPECT_EQ(Code(r), row.hr);
        if (SUCCEEDED(row.hr)) {
            EXPECT_EQ(r.value.vt, VT_DISPATCH);
            EXPECT_EQ(r.value.pdispVal, nullptr);
        }
    }
    IGraphic* free = nullptr;
    CGraphicClass::_CreatorClass::CreateInstance(nullptr, IID_IGraphic, reinterpret_cast<void**>(&free));
    held_.push_back(free);
    EXPECT_EQ(Code(Call(free, u"GetSubjectLink", {I4(0)})), E_UNEXPECTED);

    auto point = Call(line, u"ReferencePoint");
    ASSERT_EQ(point.hr, S_OK);
    ASSERT_EQ(point.value.vt, VT_DISPATCH);
    EXPECT_DOUBLE_EQ(Coordinate(point.value.pdispVal, u"X"), 1.0); // the middle of its hot points
    IVertex* asked = nullptr;
    EXPECT_EQ(line->QueryInterface(IID_IVertex, reinterpret_cast<void**>(&asked)), S_OK);
    ASSERT_NE(asked, nullptr);
    asked->Release();
}

// UCS put: listeners asked first (code 45, a refusal is S_OK with nothing changed), the coordinate
// system put in place in one undo step; UCS get hands out a copy.
TEST_F(GeometryTest, UcsPutAndGet) {
    GraphicStruct* g = Polyline({{0, 0, 0}, {2, 0, 0}});
    IGraphic* object = Wrap(g);
    IMatrix* plane = NewMatrix();
    VARIANT missing = Missing();
    ASSERT_EQ(Call(plane, u"Translate", {R8(0), R8(0), R8(3), missing}).hr, S_OK);
    IMatrix* stretch = NewMatrix();
    ASSERT_EQ(Call(stretch, u"Scale", {R8(2), R8(2), R8(2), R8(0), R8(0), R8(0), missing}).hr, S_OK);
    const VARIANT planeArg = Object(plane), stretchArg = Object(stretch);

    // Refused by a listener: S_OK, nothing changed, no step.
    HostClearTestNotifications();
    const int cookie = HostAdviseTestListener(drawing_, {45}, true);
    UndoEngineClear(drawing_, 0x9F);
    EXPECT_EQ(gx::ole::DispatchPut(object, u"UCS", planeArg).hr, S_OK);
    EXPECT_EQ(GraphicGetMatrix(g), nullptr);
    EXPECT_EQ(UndoEngineGetStepCount(drawing_, 0), 0);
    const auto heard = HostTestNotifications();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].code, 45);
    ASSERT_EQ(heard[0].args.size(), 4u);
    EXPECT_EQ(heard[0].args[1].record, g);
    ASSERT_EQ(heard[0].args[2].values.size(), 16u);
    EXPECT_EQ(heard[0].args[2].values[14], 3.0);
    HostUnadviseTestListener(cookie);

    // Put in place as one step, and undone.
    HostClearDbCalls();
    EXPECT_EQ(gx::ole::DispatchPut(object, u"UCS", planeArg).hr, S_OK);
    ASSERT_NE(GraphicGetMatrix(g), nullptr);
    EXPECT_EQ(MatrixGetElement(GraphicGetMatrix(g), 3, 2), 3.0);
    EXPECT_EQ(Count("kvNotifyEngineStartNotifyRecord"), 1);
    EXPECT_EQ(UndoEngineGetStepCount(drawing_, 0), 1);
    auto copy = DispatchGet(object, u"UCS");
    ASSERT_EQ(copy.value.vt, VT_DISPATCH);
    EXPECT_EQ(Call(copy.value.pdispVal, u"GetEntry", {I4(2), I4(3)}).value.dblVal, 3.0);
    ASSERT_EQ(Call(copy.value.pdispVal, u"Translate", {R8(1), R8(0), R8(0), missing}).hr, S_OK);
    EXPECT_EQ(MatrixGetElement(GraphicGetMatrix(g), 3, 0), 0.0); // the copy is the script's own
    ASSERT_EQ(UndoEngineUndo(drawing_), 1);
    EXPECT_TRUE(MatrixIsIdentity(GraphicGetMatrix(g)));

    // Refusals: a matrix that is not orthogonal, and a graphic of paper space.
    auto sheared = gx::ole::DispatchPut(object, u"UCS", stretchArg);
    EXPECT_EQ(Code(sheared), E_FAIL);
    EXPECT_EQ(Description(sheared), "Matrix is not orhogonal");
    GraphicStruct* paper = Polyline({{0, 0, 0}}, false, DrawingGetPaperRoot(drawing_));
    EXPECT_EQ(Code(gx::ole::DispatchPut(Wrap(paper), u"UCS", planeArg)), E_UNEXPECTED);
    EXPECT_EQ(GraphicGetMatrix(paper), nullptr);
}

} // namespace geometry_test
