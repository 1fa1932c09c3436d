// Vertex, Vertices, the reference point and BoundingBox, called by name as a script calls them:
// members by vertex state and coordinate mode, the identity of a Vertex object across deletes and
// inserts, the collection's Add family, its enumerator, reference points computed and installed, and
// the box's arithmetic.
#include "application.h"
#include "bboxobj.h"
#include "grfobj.h"
#include "rpntobj.h"
#include "vrtobj.h"
#include "vrtsobj.h"

#include "hostfixture.h"
#include "varianttest.h"

#include <gxdispatch.h>
#include <gxwin.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace vertex_test {

using gx::ole::DispatchCall;
using gx::ole::DispatchGet;
using gx::ole::DispatchResult;
using gx::ole::NamedArg;
using varianttest::Boolean;
using varianttest::Code;
using varianttest::Description;
using varianttest::I4;
using varianttest::Mislabelled;
using varianttest::R8;

// The answer expected from a member of a Vertex object whose vertex is gone. The cast is needed
// because 0x80040007 does not fit the positive range of a signed 32-bit HRESULT.
constexpr HRESULT kDeleted = static_cast<HRESULT>(0x80040007);

// Wraps a pointer without AddRef, so the VARIANT only borrows the object. Clearing such a VARIANT
// would release a reference that belongs to someone else, which is why the cleanup loops below
// leave VT_DISPATCH arguments alone.
VARIANT Dispatch(IDispatch* object) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = object;
    return v;
}

// The result of a call as a double (NaN when it is no number).
double Number(const DispatchResult& r) {
    // VariantChangeType turns a Boolean True into -1, hence the -1 expected from PenDown, Closed
    // and Empty. NaN equals nothing, so a failed call can never satisfy an EXPECT_EQ on the
    // number. The target holds a plain double and needs no clearing.
    VARIANT v;
    VariantInit(&v);
    if (FAILED(r.hr) || FAILED(VariantChangeType(&v, &r.value, 0, VT_R8))) return std::nan("");
    return v.dblVal;
}

// The object a call answered, with a reference of its own.
IDispatch* Object(const DispatchResult& r) {
    // Null covers a failed call, a result of another type and a null object alike. A non-null
    // answer has to be released by the caller, usually by passing it to Hold.
    if (FAILED(r.hr) || r.value.vt != VT_DISPATCH || !r.value.pdispVal) return nullptr;
    r.value.pdispVal->AddRef();
    return r.value.pdispVal;
}

// Both flags are passed together, so the same helper reads a property such as Count and runs a
// method such as Remove without the caller saying which it is.
DispatchResult Call(IDispatch* object, const char16_t* name, std::vector<VARIANT> args = {},
                    std::vector<NamedArg> named = {}) {
    return DispatchCall(object, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args, named);
}

DispatchResult Put(IDispatch* object, const char16_t* name, VARIANT value) {
    return gx::ole::DispatchPut(object, name, value);
}

// The host vertex behind a Vertex object.
VertexStruct* HostOf(IDispatch* vertex) {
    // Null stands for a null object as well as for one that has no host vertex to give. Callers
    // only read or compare the pointer and never dispose of it.
    VertexStruct* v = nullptr;
    return vertex && SUCCEEDED(VertexFromDispatch(vertex, &v)) ? v : nullptr;
}

// Fixture for the Vertex tests: the application object is hooked to the host, graphics are built
// with host calls, and their automation objects are then driven by name. References the tests
// obtain are collected in held_ and dropped together at the end.
class VertexObjectTest : public DrawingTest {
protected:
    // The base runs first because app_ and drawing_ are used right after it. A failed ASSERT here
    // skips the test body but not TearDown, so the members start null and unknown_ is checked
    // before its release.
    void SetUp() override {
        DrawingTest::SetUp();
        ASSERT_EQ(HookApplication(nullptr, IID_IUnknown, &unknown_, app_), S_OK);
        root_ = DrawingGetModelRoot(drawing_);
    }
    void TearDown() override {
        // Automation objects go before the drawing is closed, since they stand for graphics and
        // vertices inside it. The application object follows, and the base fixture is taken down
        // last, in the reverse of SetUp.
        for (IUnknown* p : held_)
            p->Release();
        HostDrawingClose(&drawing_);
        if (unknown_) unknown_->Release();
        DrawingTest::TearDown();
    }
    // A polyline under `parent` with the points given.
    GraphicStruct* Polyline(GraphicStruct* parent, const std::vector<std::array<double, 3>>& points) {
        // An empty point list is allowed and gives a graphic with no vertices, which the Add,
        // AddClose and infinity tests start from.
        GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM, 0, 1);
        if (parent) {
            EXPECT_NE(GraphicAdd(parent, g), nullptr);
        }
        for (const auto& p : points) {
            VertexStruct* v = VertexNewEx(p[0], p[1], p[2]);
            GraphicVertexAdd(g, v);
            // The local vertex is disposed of straight after the add, so the pointer must not be
            // used again. Tests fetch the graphic's own vertex with GraphicVertexAt instead.
            VertexDispose(&v);
        }
        return g;
    }
    // A group under the root moved by (dx, 0, 0).
    GraphicStruct* MovedGroup(double dx) {
        GraphicStruct* group = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_GROUP, 0, 1);
        EXPECT_NE(GraphicAdd(root_, group), nullptr);
        MatrixStruct* move = MatrixSingle();
        // Element 12 is the translation along x: with dx 10, a vertex stored at x 4 reads 14 in
        // world coordinates.
        MatrixGetData(move)[12] = dx;
        GraphicSetMatrix(group, move, 0);
        MatrixDispose(&move);
        return group;
    }
    // Takes over one reference that the caller already owns and does not add another. Null passes
    // through unrecorded, so a test can hold first and assert afterwards, and the pointer comes
    // back with its own type for use in an expression.
    template <class T>
    T* Hold(T* p) {
        if (p) held_.push_back(p);
        return p;
    }
    CGraphicObject* Wrap(GraphicStruct* g) {
        CGraphicObject* object = nullptr;
        EXPECT_EQ(GraphicObjectFromHost(g, &object, TRUE, nullptr, nullptr), S_OK);
        // The AddRef supplies the reference that TearDown will release, so the pointer from
        // GraphicObjectFromHost is treated as borrowed. The cast through IGraphic names one base
        // to reach IUnknown by.
        if (object) Hold<IUnknown>(static_cast<IGraphic*>(object))->AddRef();
        return object;
    }
    IDispatch* VerticesOf(CGraphicObject* g) { return Hold(Object(DispatchGet(g, u"Vertices"))); }
    // Each call records one more reference, even when the same object comes back, so repeated
    // calls stay balanced in TearDown.
    IDispatch* Item(IDispatch* vertices, LONG i) { return Hold(Object(Call(vertices, u"Item", {I4(i)}))); }
    // Makes a Vertex through its class creator, the way a script creates one, with no graphic
    // behind it. The caller owns the single reference; the answer stays null if creation fails.
    static IDispatch* Created() {
        IDispatch* v = nullptr;
        CVertexClass::_CreatorClass::CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&v));
        return v;
    }

    IUnknown* unknown_ = nullptr;
    GraphicStruct* root_ = nullptr;
    // One entry per owned reference, not per object. A test that releases an object itself must
    // take its entry out first, or TearDown would release it a second time.
    std::vector<IUnknown*> held_;
};

TEST_F(VertexObjectTest, MembersByVertexStateAndMode) {
    // The group's shift of 10 separates the two modes: vertex 1 has x 4 of its own and 14 in the
    // world, while y and z are the same in both.
    GraphicStruct* line = Polyline(MovedGroup(10), {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    CGraphicObject* g = Wrap(line);
    IDispatch* vertices = VerticesOf(g);
    IDispatch* listed = Item(vertices, 1);
    IDispatch* free = Hold(Created());
    ASSERT_EQ(Put(free, u"X", R8(7)).hr, S_OK);
    // The last vertex is the one deleted, so the listed vertex keeps Index 1. The object itself
    // stays alive through its held reference and can still be asked for its members.
    IDispatch* deleted = Item(vertices, 2);
    ASSERT_EQ(Call(deleted, u"Delete").hr, S_OK);
    const double nan = std::nan("");
    // One row is one member read on one of the three vertices: listed, free-standing or deleted.
    // Free-standing ones refuse Parent and Index, which need a graphic, and a second Delete is
    // refused like any other member of the deleted one. Application is the member that still
    // answers after a delete.
    struct Row {
        const char* what;
        IDispatch* vertex;
        bool world;
        const char16_t* member;
        HRESULT hr;
        double value; // NaN: not compared
    } rows[] = {
        {"local X", listed, false, u"X", S_OK, 4},
        {"local Y", listed, false, u"Y", S_OK, 5},
        {"world X", listed, true, u"X", S_OK, 14},
        {"world Z", listed, true, u"Z", S_OK, 6},
        {"PenDown", listed, false, u"PenDown", S_OK, -1},
        {"Selectable", listed, false, u"Selectable", S_OK, 0},
        {"Index", listed, true, u"Index", S_OK, 1},
        {"ID", listed, false, u"ID", S_OK, 0},
        {"free X", free, false, u"X", S_OK, 7},
        {"free world X: its own", free, true, u"X", S_OK, 7},
        {"free Parent", free, false, u"Parent", E_UNEXPECTED, nan},
        {"free Index", free, false, u"Index", E_UNEXPECTED, nan},
        {"deleted X", deleted, false, u"X", kDeleted, nan},
        {"deleted PenDown", deleted, false, u"PenDown", kDeleted, nan},
        {"deleted ID", deleted, false, u"ID", kDeleted, nan},
        {"deleted Duplicate", deleted, false, u"Duplicate", kDeleted, nan},
        {"deleted Delete", deleted, false, u"Delete", kDeleted, nan},
        {"deleted Application", deleted, false, u"Application", S_OK, nan},
    };
    for (const Row& row : rows) {
        // The mode is set on the collection after the Vertex objects were fetched, so it has to
        // reach objects that already exist. The free vertex belongs to no collection and reads 7
        // in both modes.
        ASSERT_EQ(Put(vertices, u"UseWorldCS", Boolean(row.world)).hr, S_OK);
        const DispatchResult r = Call(row.vertex, row.member);
        EXPECT_EQ(Code(r), row.hr) << row.what;
        if (!std::isnan(row.value)) {
            EXPECT_EQ(Number(r), row.value) << row.what;
        }
        if (row.hr == kDeleted) {
            EXPECT_EQ(Description(r), "Object no longer exists.") << row.what;
        }
    }
    // Parent of a listed vertex: the graphic's one object.
    IDispatch* parent = Hold(Object(Call(listed, u"Parent")));
    // Both sides are compared as IDispatch pointers reached through IGraphic, because pointers to
    // different bases of one object can differ in value.
    EXPECT_EQ(parent, static_cast<IDispatch*>(static_cast<IGraphic*>(g)));
    EXPECT_EQ(Code(Call(vertices, u"Count")), S_OK);
    // Three vertices were built and one was deleted through its own object; the collection has to
    // notice.
    EXPECT_EQ(Number(Call(vertices, u"Count")), 2);
}

TEST_F(VertexObjectTest, WritesFlagsPromotionAndIDs) {
    GraphicStruct* line = Polyline(MovedGroup(10), {{1, 0, 0}, {2, 0, 0}});
    CGraphicObject* g = Wrap(line);
    IDispatch* vertices = VerticesOf(g);
    IDispatch* v = Item(vertices, 0);
    VertexStruct* host = GraphicVertexAt(line, 0);

    // World mode: X put 15 stores 5; Z keeps the flat flag only while the own z stays near 0.
    Put(vertices, u"UseWorldCS", Boolean(true));
    EXPECT_EQ(Put(v, u"X", R8(15)).hr, S_OK);
    // The group is moved by 10, so world 15 is stored as 15 - 10 = 5.
    EXPECT_EQ(VertexGetX(host), 5);
    // The flag is set by hand so that the next two writes can show when it survives: 1e-8 counts
    // as flat, 2 does not. The group moves only along x, so world z and own z are equal here.
    GraphicRecSetFlags(line, GraphicRecFlags(line) | GRAPHIC_FLAG_FLAT);
    Put(v, u"Z", R8(1e-8));
    EXPECT_TRUE(GraphicRecFlags(line) & GRAPHIC_FLAG_FLAT);
    Put(v, u"Z", R8(2));
    EXPECT_FALSE(GraphicRecFlags(line) & GRAPHIC_FLAG_FLAT);
    Put(vertices, u"UseWorldCS", Boolean(false));

    // Booleans: -1 sets, a value whose low 16 bits are zero clears.
    auto* vertex = static_cast<IVertex*>(v);
    // 0x10000 is not zero as a 32-bit number, yet its low 16 bits are, so it has to act as False.
    // The call goes to the interface directly so that this raw value arrives unconverted.
    EXPECT_EQ(vertex->put_PenDown(static_cast<ZEMO_BOOL>(0x10000)), S_OK);
    EXPECT_FALSE(VertexGetFlags(host) & VERTEX_FLAG_PENDOWN);
    EXPECT_EQ(vertex->put_PenDown(-1), S_OK);
    EXPECT_TRUE(VertexGetFlags(host) & VERTEX_FLAG_PENDOWN);

    // Bulge from clear promotes the plain polyline once.
    const LONG wide = RegenMethodFromName(AppGetCurrentApp(), "KVW50Polyline");
    // Zero is used below to mean that no method is set, so the looked-up id has to differ from it
    // for the later checks to tell anything.
    ASSERT_NE(wide, 0);
    EXPECT_EQ(Put(v, u"Bulge", Boolean(true)).hr, S_OK);
    EXPECT_EQ(GraphicRecRegenID(line), wide);
    // Taking the method away while the flag stays set shows that the promotion hangs on the change
    // from clear to set. Setting Bulge again must leave the 0 in place.
    GraphicSetRegenMethod(line, 0);
    EXPECT_EQ(Put(v, u"Bulge", Boolean(true)).hr, S_OK); // already set: nothing
    EXPECT_EQ(GraphicRecRegenID(line), 0);

    // ID 5 marks the graphic and maps the vertex in its drawing; 0 on the last one clears the mark.
    EXPECT_EQ(Put(v, u"ID", I4(5)).hr, S_OK);
    EXPECT_TRUE(GraphicRecFlags(line) & GRAPHIC_FLAG_VERTEX_IDS);
    EXPECT_EQ(Number(Call(v, u"ID")), 5);
    EXPECT_EQ(DrawingMapGetVertex(drawing_, 5), host);
    EXPECT_EQ(Put(v, u"ID", I4(0)).hr, S_OK);
    EXPECT_FALSE(GraphicRecFlags(line) & GRAPHIC_FLAG_VERTEX_IDS);
    EXPECT_EQ(DrawingMapGetVertex(drawing_, 5), nullptr);

    // Duplicate: a free-standing copy, changed on its own.
    IDispatch* copy = Hold(Object(Call(v, u"Duplicate")));
    ASSERT_NE(copy, nullptr);
    // The copy has no graphic and so no Parent, and writing 99 to it must leave the original at
    // the 5 stored earlier.
    EXPECT_EQ(Code(Call(copy, u"Parent")), E_UNEXPECTED);
    Put(copy, u"X", R8(99));
    EXPECT_EQ(VertexGetX(host), 5);
}

TEST_F(VertexObjectTest, ProgIDVertexOwnsItsPoint) {
    // Not passed to Hold, because the release is the step under test and must happen inside the
    // test.
    IDispatch* v = Created();
    ASSERT_NE(v, nullptr);
    // The handle is read while the object lives, as a number that I4ToHostHandle turns back into
    // the host pointer. After the release the same number must resolve to null and not to a stale
    // pointer.
    const LONG handle = static_cast<LONG>(Number(Call(v, u"_Handle")));
    ASSERT_NE(I4ToHostHandle(handle), nullptr);
    EXPECT_EQ(VertexGetOwner(static_cast<VertexStruct*>(I4ToHostHandle(handle))), nullptr);
    v->Release(); // disposes of the vertex (ASan sees a leak otherwise) and its handle
    EXPECT_EQ(I4ToHostHandle(handle), nullptr);
}

TEST_F(VertexObjectTest, IdentityAcrossDeletesAndInserts) {
    // Each x equals the starting index, so a vertex can be recognised after it moves; y 30 marks
    // the one being followed.
    GraphicStruct* line = Polyline(root_, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 30, 0}, {4, 0, 0}});
    CGraphicObject* g = Wrap(line);
    IDispatch* vertices = VerticesOf(g);
    IDispatch* third = Item(vertices, 3);
    ASSERT_EQ(Code(Call(vertices, u"Remove", {I4(1)})), S_OK);
    EXPECT_EQ(Number(Call(third, u"X")), 3);
    EXPECT_EQ(Number(Call(third, u"Y")), 30);
    // Removing index 1 moves the followed vertex from 3 to 2, and the insertion before the first
    // brings it back to 3. Its coordinates stay the same throughout, so the object follows the
    // vertex and not the position.
    EXPECT_EQ(Number(Call(third, u"Index")), 2);
    IDispatch* first = Item(vertices, 0);
    ASSERT_EQ(Code(Call(vertices, u"Add", {R8(-1), R8(0), R8(0)}, {{u"Before", Dispatch(first)}})), S_OK);
    EXPECT_EQ(Number(Call(third, u"X")), 3);
    EXPECT_EQ(Number(Call(third, u"Index")), 3);
    EXPECT_EQ(Item(vertices, 3), third); // the one object of the vertex
    ASSERT_EQ(Call(third, u"Delete").hr, S_OK);
    EXPECT_EQ(Code(Call(third, u"X")), kDeleted);
    // Five vertices, less one removed, plus one added, less one deleted through its object.
    EXPECT_EQ(GraphicVertexCount(line), 4);

    GraphicStruct* triangle = Polyline(root_, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    CGraphicObject* t = Wrap(triangle);
    IDispatch* tv = VerticesOf(t);
    // The three objects are fetched before Clear so that each one exists and has to be detached by
    // it.
    std::vector<IDispatch*> items = {Item(tv, 0), Item(tv, 1), Item(tv, 2)};
    ASSERT_EQ(Call(tv, u"Clear").hr, S_OK);
    EXPECT_EQ(Number(Call(tv, u"Count")), 0);
    for (IDispatch* item : items)
        EXPECT_EQ(Code(Call(item, u"X")), kDeleted);
}

TEST_F(VertexObjectTest, AddAndItsArguments) {
    GraphicStruct* line = Polyline(root_, {});
    GraphicStruct* other = Polyline(root_, {{9, 9, 9}});
    CGraphicObject* g = Wrap(line);
    IDispatch* vertices = VerticesOf(g);
    // A live vertex of a different graphic, used to show that Before accepts only a vertex of the
    // collection's own graphic.
    IDispatch* foreign = Item(VerticesOf(Wrap(other)), 0);
    const VARIANT f = Boolean(false);
    // The rows build on each other, so their order matters. Six vertices are present when the last
    // row runs, which makes After 5 the end of the list. A numeric 0 for PenDown leaves the
    // default word 0x00F3 alone, whereas real False values change it. When Before and After are
    // both given, the new vertex lands at the head.
    struct Row {
        const char* what;
        std::vector<VARIANT> args;
        std::vector<NamedArg> named;
        HRESULT hr;
        WORD flags;        // of the new vertex
        double headX;      // x of the first vertex afterwards
    } rows[] = {
        {"at the head of an empty graphic", {R8(1), R8(0), R8(0)}, {}, S_OK, 0x00F3, 1},
        {"appended by default", {I4(2), I4(0), I4(0)}, {}, S_OK, 0x00F3, 1},
        {"five booleans False", {R8(3), R8(0), R8(0), f, f, f, f, f}, {}, S_OK, 0x0802, 1},
        {"PenDown as a number", {R8(4), R8(0), R8(0), I4(0)}, {}, S_OK, 0x00F3, 1},
        {"Z missing", {R8(5), R8(0)}, {}, DISP_E_TYPEMISMATCH, 0, 1},
        {"X as text", {varianttest::Text(u"x"), R8(0), R8(0)}, {}, DISP_E_TYPEMISMATCH, 0, 1},
        {"Before another graphic's", {R8(6), R8(0), R8(0)}, {{u"Before", Dispatch(foreign)}}, E_INVALIDARG, 0, 1},
        {"Before the first", {R8(7), R8(0), R8(0)}, {{u"Before", I4(0)}}, S_OK, 0x00F3, 7},
        {"Before wins over After", {R8(8), R8(0), R8(0)}, {{u"Before", I4(0)}, {u"After", I4(2)}}, S_OK, 0x00F3, 8},
        {"After the last", {R8(9), R8(0), R8(0)}, {{u"After", I4(5)}}, S_OK, 0x00F3, 8},
    };
    // Grows only for rows that succeed, so a rejected Add must leave both the length and the first
    // vertex as they were.
    LONG count = 0;
    for (Row& row : rows) {
        const DispatchResult r = Call(vertices, u"Add", row.args, row.named);
        EXPECT_EQ(Code(r), row.hr) << row.what;
        if (row.hr == S_OK) {
            ++count;
            // The answered object is borrowed from r, which keeps it alive until the end of this
            // pass.
            EXPECT_EQ(VertexGetFlags(HostOf(r.value.pdispVal)), row.flags) << row.what;
        } else if (row.hr == E_INVALIDARG) {
            EXPECT_EQ(Description(r), "One or more arguments are invalid") << row.what;
        }
        EXPECT_EQ(GraphicVertexCount(line), count) << row.what;
        EXPECT_EQ(VertexGetX(GraphicVertexAt(line, 0)), row.headX) << row.what;
        // Frees the text argument. The named arguments are left alone because the foreign vertex
        // in them is only borrowed.
        for (VARIANT& a : row.args)
            VariantClear(&a);
    }
    HostPosition pos = 0;
    // Confirms the last row's placement from the other end: the vertex put after index 5 is the
    // last one.
    EXPECT_EQ(VertexGetX(GraphicVertexLast(line, &pos)), 9);
    // The defaults stack gives the starting word.
    CApplicationObject* app = GetApplicationObject(FALSE);
    VARIANT missing = gxauto::vtMissing, no = Boolean(false);
    LONG level = 0;
    // Only the first of the six defaults is given, as False; the other five are left missing. The
    // next Add then starts from 0x00F2, which is 0x00F3 with the lowest bit off and the rest
    // unchanged.
    ASSERT_EQ(app->PushVertexDefaults(&no, &missing, &missing, &missing, &missing, &missing, &level), S_OK);
    const DispatchResult r = Call(vertices, u"Add", {R8(0), R8(0), R8(0)});
    EXPECT_EQ(VertexGetFlags(HostOf(r.value.pdispVal)), 0x00F2);
    // The defaults belong to the application object, so they are popped again before the further
    // Add below.
    app->PopVertexDefaults(&missing);
    // In world mode the point is stored in the graphic's own coordinates.
    GraphicStruct* moved = Polyline(MovedGroup(10), {});
    IDispatch* mv = VerticesOf(Wrap(moved));
    Put(mv, u"UseWorldCS", Boolean(true));
    ASSERT_EQ(Code(Call(mv, u"Add", {R8(15), R8(0), R8(0)})), S_OK);
    // The same shift as in the write test, this time on insertion: 15 - 10 = 5.
    EXPECT_EQ(VertexGetX(GraphicVertexAt(moved, 0)), 5);
}

TEST_F(VertexObjectTest, ItemAddCloseAddVertexClearRemoveAndFindIndex) {
    GraphicStruct* triangle = Polyline(root_, {{0, 0, 0}, {4, 0, 0}, {0, 3, 0}});
    GraphicStruct* empty = Polyline(root_, {});
    CGraphicObject* g = Wrap(triangle);
    IDispatch* vertices = VerticesOf(g);
    // An index must come as an integer. The text 1 and the double 1.0 are type errors although
    // both could be converted, while 3 and -1 have the right type but fall outside the three
    // vertices.
    struct ItemRow {
        VARIANT index;
        HRESULT hr;
        double x;
    } items[] = {
        {I4(0), S_OK, 0}, {varianttest::Text(u"1"), DISP_E_TYPEMISMATCH, 0}, {R8(1.0), DISP_E_TYPEMISMATCH, 0},
        {I4(3), DISP_E_BADINDEX, 0}, {I4(-1), DISP_E_BADINDEX, 0}, {I4(2), S_OK, 0},
    };
    for (ItemRow& row : items) {
        const DispatchResult r = Call(vertices, u"Item", {row.index});
        EXPECT_EQ(Code(r), row.hr);
        if (row.hr == DISP_E_BADINDEX) {
            EXPECT_EQ(Description(r), "Array index is out of bounds.");
        }
        VariantClear(&row.index);
    }
    // AddClose: a copy of the first vertex at the end, the graphic closed, the answer free-standing.
    EXPECT_EQ(Code(Call(VerticesOf(Wrap(empty)), u"AddClose")), E_UNEXPECTED);
    IDispatch* closing = Hold(Object(Call(vertices, u"AddClose", {Boolean(false)})));
    ASSERT_NE(closing, nullptr);
    EXPECT_EQ(GraphicVertexCount(triangle), 4);
    EXPECT_EQ(Number(DispatchGet(g, u"Closed")), -1);
    EXPECT_EQ(VertexGetFlags(GraphicVertexAt(triangle, 3)), VERTEX_FLAG_PLAIN);
    // The answer is a separate vertex, so moving it to 50 leaves the closing vertex in the graphic
    // at x 0.
    Put(closing, u"X", R8(50));
    EXPECT_EQ(VertexGetX(GraphicVertexAt(triangle, 3)), 0);

    // AddVertex inserts a copy; a bulge vertex promotes the polyline.
    IDispatch* point = Hold(Created());
    Put(point, u"X", R8(2));
    Put(point, u"Bulge", Boolean(true));
    ASSERT_EQ(Code(Call(vertices, u"AddVertex", {Dispatch(point)}, {{u"After", I4(0)}})), S_OK);
    // After 0 means index 1. The graphic receives a vertex of its own, which the pointer
    // comparison below confirms, and the caller's point stays free-standing.
    EXPECT_EQ(VertexGetX(GraphicVertexAt(triangle, 1)), 2);
    EXPECT_EQ(GraphicRecRegenID(triangle), RegenMethodFromName(AppGetCurrentApp(), "KVW50Polyline"));
    EXPECT_NE(HostOf(point), GraphicVertexAt(triangle, 1));

    // _FindIndex and Remove.
    IDispatch* second = Item(vertices, 2);
    const LONG handle = static_cast<LONG>(Number(Call(second, u"_Handle")));
    EXPECT_EQ(Number(Call(vertices, u"_FindIndex", {I4(handle)})), 2);
    // Empties the thread's error slot first, so that S_FALSE from GetErrorInfo proves the failing
    // call left no error object. The method is called on the class itself to keep the dispatch
    // helper from touching that slot.
    SetErrorInfo(0, nullptr);
    auto* collection = static_cast<Vertices*>(vertices);
    LONG index = -1;
    EXPECT_EQ(collection->_FindIndex(0, &index), E_INVALIDARG);
    IErrorInfo* info = nullptr;
    EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE);
    EXPECT_EQ(info, nullptr);
    // This handle belongs to a live vertex that is not in the graphic, so the error is a bad index
    // and not an invalid argument as for handle 0.
    EXPECT_EQ(Code(Call(vertices, u"_FindIndex", {I4(static_cast<LONG>(Number(Call(point, u"_Handle"))))})),
              DISP_E_BADINDEX);
    IDispatch* removed = Hold(Object(Call(vertices, u"Remove", {I4(2)})));
    // Remove answers the same object that Item gave earlier, already detached from its vertex, and
    // not a fresh copy.
    ASSERT_EQ(removed, second);
    EXPECT_EQ(Code(Call(removed, u"X")), kDeleted);
    EXPECT_EQ(GraphicVertexCount(triangle), 4);

    // Clear's mask: a number, or nothing.
    VARIANT all = varianttest::Text(u"all");
    // Text and -1 are both refused before anything is removed, so the count is still 4 afterwards.
    // The number 0xF3 is accepted and empties the graphic.
    EXPECT_EQ(Code(Call(vertices, u"Clear", {all})), DISP_E_TYPEMISMATCH);
    VariantClear(&all);
    EXPECT_EQ(Code(Call(vertices, u"Clear", {I4(-1)})), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(GraphicVertexCount(triangle), 4);
    EXPECT_EQ(Code(Call(vertices, u"Clear", {I4(0xF3)})), S_OK);
    EXPECT_EQ(GraphicVertexCount(triangle), 0);
}

TEST_F(VertexObjectTest, IndexedItemsFollowChanges) {
    std::vector<std::array<double, 3>> points;
    for (int i = 0; i < 20; ++i)
        points.push_back({double(i), 0, 0});
    GraphicStruct* line = Polyline(root_, points);
    IDispatch* vertices = VerticesOf(Wrap(line));
    std::vector<double> xs;
    // Steps forward by three through indexes 0 to 18, so each lookup starts well past the one
    // before it.
    for (LONG i = 0; i < 20; i += 3)
        xs.push_back(Number(Call(Item(vertices, i), u"X")));
    EXPECT_EQ(xs, (std::vector<double>{0, 3, 6, 9, 12, 15, 18}));
    EXPECT_EQ(Number(Call(Item(vertices, 18), u"X")), 18); // the same index again
    // The vertex is removed by a host call that does not go through the collection. From here
    // index i holds x i + 1, so a remembered position for index 18 would wrongly give 18 and not
    // 19.
    GraphicVertexDelete(line, GraphicVertexAt(line, 0));    // behind the collection's back
    EXPECT_EQ(Number(Call(Item(vertices, 18), u"X")), 19);
    EXPECT_EQ(Number(Call(Item(vertices, 2), u"X")), 3); // backwards
}

TEST_F(VertexObjectTest, Enumerator) {
    GraphicStruct* line = Polyline(root_, {{1, 0, 0}, {2, 0, 0}});
    IDispatch* vertices = VerticesOf(Wrap(line));
    const DispatchResult made = Call(vertices, u"_NewEnum");
    ASSERT_EQ(made.value.vt, VT_UNKNOWN);
    IEnumVARIANT* e = nullptr;
    ASSERT_EQ(made.value.punkVal->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&e)), S_OK);
    Hold(e);
    VARIANT out[3];
    ULONG fetched = 99;
    // The fetched count may be left out only when one element is asked for. The single-element
    // calls further down pass null for it.
    EXPECT_EQ(e->Next(3, out, nullptr), E_POINTER);
    // Three are requested and two exist, so the answer is S_FALSE with a count of 2. Only those
    // two slots are filled, and only those are cleared.
    EXPECT_EQ(e->Next(3, out, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(out[0].vt, VT_DISPATCH);
    EXPECT_EQ(VertexGetX(HostOf(out[1].pdispVal)), 2);
    VariantClear(&out[0]);
    VariantClear(&out[1]);
    EXPECT_EQ(e->Next(1, out, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(e->Reset(), S_OK);
    // Skipping exactly to the end still succeeds; S_FALSE comes when the skip runs past it.
    EXPECT_EQ(e->Skip(2), S_OK);
    EXPECT_EQ(e->Skip(1), S_FALSE);
    e->Reset();
    // These two fetches move the original to the end, so a clone that kept its position would have
    // nothing left to give.
    e->Next(1, out, nullptr);
    VariantClear(&out[0]);
    e->Next(1, out, nullptr);
    VariantClear(&out[0]);
    IEnumVARIANT* clone = nullptr;
    ASSERT_EQ(e->Clone(&clone), S_OK);
    ASSERT_EQ(clone->Next(1, out, &fetched), S_OK);
    EXPECT_EQ(VertexGetX(HostOf(out[0].pdispVal)), 1); // the clone starts again
    VariantClear(&out[0]);
    clone->Release();
}

TEST_F(VertexObjectTest, ReferencePointComputedThenInstalled) {
    GraphicStruct* line = Polyline(MovedGroup(10), {{0, 0, 0}, {10, 4, 2}});
    CGraphicObject* g = Wrap(line);
    IVertex* point = nullptr;
    ASSERT_EQ(gxauto::ReferencePointObject(g, false, &point), S_OK);
    Hold(point);
    // The vertices span (0,0,0) to (10,4,2), and the computed point is the middle, with x 5 and y
    // 2. Reading it must not give the graphic a point of its own, as the null check below shows.
    EXPECT_EQ(Number(DispatchGet(point, u"X")), 5);
    EXPECT_EQ(Number(DispatchGet(point, u"Y")), 2);
    EXPECT_EQ(GraphicGetOwnReferencePoint(line), nullptr);
    ASSERT_EQ(Put(point, u"X", R8(6)).hr, S_OK);
    // The first write installs a point in the graphic. It takes the new x 6 and keeps y 2 from the
    // computed point, and from then on the object stands for the installed vertex.
    VertexStruct* installed = GraphicGetOwnReferencePoint(line);
    ASSERT_NE(installed, nullptr);
    EXPECT_EQ(VertexGetX(installed), 6);
    EXPECT_EQ(VertexGetY(installed), 2);
    EXPECT_EQ(HostOf(point), installed);
    IVertex* again = nullptr;
    ASSERT_EQ(gxauto::ReferencePointObject(g, false, &again), S_OK);
    EXPECT_EQ(again, point);
    // The repeated request handed out a reference of its own, so it is dropped here while the
    // first stays with held_.
    again->Release();
    Put(point, u"Y", R8(7)); // attached: changes the graphic's point in place
    EXPECT_EQ(VertexGetY(installed), 7);

    // Its Graphic answers for it; the members of a vertex in a list are not supported.
    IDispatch* parent = Hold(Object(DispatchGet(point, u"Parent")));
    EXPECT_EQ(parent, static_cast<IDispatch*>(static_cast<IGraphic*>(g)));
    IGraphic* asked = nullptr;
    // Asking the point for IGraphic answers the graphic's interface, so code that expects a
    // graphic can be given the reference point.
    ASSERT_EQ(point->QueryInterface(IID_IGraphic, reinterpret_cast<void**>(&asked)), S_OK);
    EXPECT_EQ(asked, static_cast<IGraphic*>(g));
    asked->Release();
    for (const char16_t* member : {u"PenDown", u"ID", u"Index", u"Bulge", u"Calculated"}) {
        // The raw result is checked here and not the Code helper: a call by name reports
        // DISP_E_EXCEPTION with the text, while the same member called on the interface returns
        // E_FAIL.
        const DispatchResult r = DispatchGet(point, member);
        EXPECT_EQ(r.hr, DISP_E_EXCEPTION);
        EXPECT_EQ(Description(r), "Method not supported.");
    }
    ZEMO_BOOL pen = 0;
    EXPECT_EQ(point->get_PenDown(&pen), E_FAIL);

    // UseWorldCS set later reaches the existing object.
    IDispatch* vertices = VerticesOf(g);
    Put(vertices, u"UseWorldCS", Boolean(true));
    // The stored x is 6 and the group is moved by 10, so the world value is 16.
    EXPECT_EQ(Number(DispatchGet(point, u"X")), 16);
    // Duplicate is a plain free-standing copy.
    IDispatch* copy = Hold(Object(Call(point, u"Duplicate")));
    Put(copy, u"X", R8(100));
    // The installed point is compared in its own coordinates, so it still reads 6 although the
    // collection is now in world mode.
    EXPECT_EQ(VertexGetX(installed), 6);
    EXPECT_EQ(Code(Call(copy, u"Parent")), E_UNEXPECTED);
    // Delete removes the graphic's point and detaches the object.
    ASSERT_EQ(Call(point, u"Delete").hr, S_OK);
    EXPECT_EQ(GraphicGetOwnReferencePoint(line), nullptr);
    EXPECT_EQ(Code(DispatchGet(point, u"X")), kDeleted);
}

TEST_F(VertexObjectTest, ReferencePointWithoutExtentsIsAtInfinity) {
    // No vertices means no extents to take a middle from. The read still succeeds and gives
    // positive infinity on every axis.
    CGraphicObject* g = Wrap(Polyline(root_, {}));
    IVertex* point = nullptr;
    ASSERT_EQ(gxauto::ReferencePointObject(g, false, &point), S_OK);
    for (const char16_t* axis : {u"X", u"Y", u"Z"}) {
        const DispatchResult r = DispatchGet(point, axis);
        EXPECT_EQ(r.hr, S_OK);
        EXPECT_EQ(r.value.vt, VT_R8);
        EXPECT_EQ(r.value.dblVal, std::numeric_limits<double>::infinity());
    }
    point->Release();
}

// ---- BoundingBox ------------------------------------------------------------------------------------

struct Box {
    double lo[3], hi[3];
};

class BoundingBoxTest : public VertexObjectTest {
protected:
    IDispatch* NewBox(const Box& b) {
        ExtentsStruct* e = ExtentsNewEx();
        ExtentsSet(e, b.lo[0], b.lo[1], b.lo[2], b.hi[0], b.hi[1], b.hi[2]);
        BoundingBox* box = nullptr;
        EXPECT_EQ(gxauto::NewBoundingBox(e, &box), S_OK);
        // The extents are disposed of as soon as the box is made, so the box may not depend on
        // them.
        ExtentsDispose(&e);
        // The reference goes to the end of held_, and the random test relies on that when it pops
        // its two boxes.
        return Hold<IDispatch>(box);
    }
    // Reads the box through its Min and Max objects, as a script would. The two references are
    // released here and never enter held_, so calling it does not disturb the order there.
    static Box Corners(IDispatch* box) {
        Box b{};
        IDispatch* min = Object(DispatchGet(box, u"Min"));
        IDispatch* max = Object(DispatchGet(box, u"Max"));
        const char16_t* axes[] = {u"X", u"Y", u"Z"};
        for (int k = 0; k < 3; ++k) {
            b.lo[k] = Number(DispatchGet(min, axes[k]));
            b.hi[k] = Number(DispatchGet(max, axes[k]));
        }
        if (min) min->Release();
        if (max) max->Release();
        return b;
    }
    // Compares exactly, which suits the small whole numbers used. A coordinate that could not be
    // read is NaN and differs from everything, so a failed read counts as a mismatch.
    static bool Same(const Box& a, const Box& b) {
        for (int k = 0; k < 3; ++k)
            if (a.lo[k] != b.lo[k] || a.hi[k] != b.hi[k]) return false;
        return true;
    }
};

TEST_F(BoundingBoxTest, Examples) {
    const Box cube{{0, 0, 0}, {10, 10, 10}};
    const Box inner{{2, 2, 2}, {8, 8, 8}};
    VARIANT missing = gxauto::vtMissing;
    // Inflate by -3 on an x range of 0 to 4 would cross over at 3 and 1, so that axis collapses to
    // its middle, 2, while 0 to 10 becomes 3 to 7. Subtract works when what remains is one box:
    // removing everything above y 6 leaves y 0 to 6, but an inner box would leave a hollow and is
    // refused. A Size that is no number gives a point at the origin.
    struct Row {
        const char* what;
        Box start;
        const char16_t* member;
        std::vector<VARIANT> args; // a VT_EMPTY stands for the other box
        Box other;
        HRESULT hr;
        // Rows that expect an error repeat the starting box here, so a refused call must leave the
        // box untouched.
        Box result;
    } rows[] = {
        {"Set, Center missing, Size 2", cube, u"Set", {missing, R8(2)}, {}, S_OK, {{-1, -1, -1}, {1, 1, 1}}},
        {"Set, Size not a number", cube, u"Set", {missing, varianttest::Text(u"big")}, {}, S_OK, {}},
        {"Set, Center a point", cube, u"Set", {Boolean(true), R8(2)}, {}, E_FAIL, cube},
        // Arrays that only the VARIANT calls doubles: their elements are never read as doubles.
        {"Set, Center of bytes", cube, u"Set", {Mislabelled(VT_R8, VT_UI1, 3), R8(2)}, {}, E_FAIL, cube},
        {"Set, Center of longs", cube, u"Set", {Mislabelled(VT_R8, VT_I4, 3), R8(2)}, {}, E_FAIL, cube},
        {"Set, Center of doubles", cube, u"Set", {Mislabelled(VT_R8, VT_R8, 3), R8(2)}, {}, S_OK,
         {{-1, -1, -1}, {1, 1, 1}}},
        {"Inflate -3 on 4 wide", {{0, 0, 0}, {4, 10, 10}}, u"Inflate", {R8(-3)}, {}, S_OK, {{2, 3, 3}, {2, 7, 7}}},
        {"Intersect overlapping", cube, u"Intersect", {VARIANT{}}, {{5, 5, 5}, {20, 20, 20}}, S_OK,
         {{5, 5, 5}, {10, 10, 10}}},
        {"Intersect apart", cube, u"Intersect", {VARIANT{}}, {{11, 0, 0}, {12, 1, 1}}, E_INVALIDARG, cube},
        {"Intersect not a box", cube, u"Intersect", {R8(1)}, {}, E_INVALIDARG, cube},
        {"Subtract the top", cube, u"Subtract", {VARIANT{}}, {{-1, 6, -1}, {11, 11, 11}}, S_OK,
         {{0, 0, 0}, {10, 6, 10}}},
        {"Subtract the right", cube, u"Subtract", {VARIANT{}}, {{7, -1, -1}, {11, 11, 11}}, S_OK,
         {{0, 0, 0}, {7, 10, 10}}},
        {"Subtract an inner box", cube, u"Subtract", {VARIANT{}}, inner, E_INVALIDARG, cube},
        {"Subtract from a point", {}, u"Subtract", {VARIANT{}}, cube, E_INVALIDARG, {}},
        {"Union", inner, u"Union", {VARIANT{}}, {{-1, 5, 5}, {3, 9, 9}}, S_OK, {{-1, 2, 2}, {8, 9, 9}}},
        {"Union not a box", inner, u"Union", {I4(3)}, {}, E_INVALIDARG, inner},
    };
    for (Row& row : rows) {
        IDispatch* box = NewBox(row.start);
        // A default VARIANT is VT_EMPTY and marks the place of the second box. It is filled in
        // here because a box has to be made by the fixture at run time.
        for (VARIANT& a : row.args)
            if (a.vt == VT_EMPTY) a = Dispatch(NewBox(row.other));
        const DispatchResult r = Call(box, row.member, row.args);
        EXPECT_EQ(Code(r), row.hr) << row.what;
        EXPECT_TRUE(Same(Corners(box), row.result)) << row.what;
        if (row.hr == E_FAIL) {
            EXPECT_EQ(Description(r), "") << row.what; // no error information
        }
        // Box arguments are borrowed from held_, so clearing them would release a reference twice.
        // The arrays and texts belong to the row and are freed.
        for (VARIANT& a : row.args)
            if (a.vt != VT_DISPATCH) VariantClear(&a);
    }
    // Union with itself changes nothing; a point box is Empty.
    IDispatch* box = NewBox(cube);
    // The box is both target and argument here, so a Union that wrote its corners before it had
    // finished reading them could go wrong.
    EXPECT_EQ(Call(box, u"Union", {Dispatch(box)}).hr, S_OK);
    EXPECT_TRUE(Same(Corners(box), cube));
    EXPECT_EQ(Number(DispatchGet(box, u"Empty")), 0);
    EXPECT_EQ(Number(DispatchGet(NewBox({}), u"Empty")), -1);
    // Corners are live: Min.X changes the box.
    IDispatch* min = Hold(Object(DispatchGet(box, u"Min")));
    // Min answers the box's own corner and not a copy, so a write to it is seen by the next read
    // of the box.
    Put(min, u"X", R8(-4));
    EXPECT_EQ(Corners(box).lo[0], -4);
}

TEST_F(BoundingBoxTest, DirToNearestFace) {
    IDispatch* box = NewBox({{0, 0, 0}, {10, 10, 10}});
    IDispatch* p = Hold(Created());
    // One element short of a point, so OtherVertex must be refused although the element type is
    // right.
    SAFEARRAY* two = SafeArrayCreateVector(VT_R8, 0, 2);
    VARIANT pair;
    VariantInit(&pair);
    pair.vt = VT_ARRAY | VT_R8;
    pair.parray = two;
    // The VARIANT says doubles while the array holds bytes. Reading it as three doubles would run
    // past its three bytes, so the call has to check the array itself.
    VARIANT bytes = Mislabelled(VT_R8, VT_UI1, 3);
    // At (1,9,5) the min X and max Y faces are both 1 away, and 4 wins over 2. At (5,8,9.9) the
    // top is 0.1 away, but with Z ignored max Y at distance 2 is the nearest. At x 12 the point is
    // past max X, so that face drops out; four faces at distance 5 remain and the answer is 5.
    struct Row {
        const char* what;
        double x, y, z;
        // Optional arguments after the vertex: first whether Z is ignored, then OtherVertex.
        // Copying a VARIANT into a row copies only the array pointer, so the arrays are freed once
        // after the loop and not per row.
        std::vector<VARIANT> more;
        HRESULT hr;
        LONG dir;
    } rows[] = {
        {"1 inside min X and max Y: XNeg wins the tie", 1, 9, 5, {}, S_OK, 4},
        {"nearest the bottom", 5, 5, 0.5, {}, S_OK, 6},
        {"nearest the bottom, Z ignored: four ties", 5, 5, 0.5, {Boolean(true)}, S_OK, 4},
        {"nearest the top, Z ignored", 5, 8, 9.9, {Boolean(true)}, S_OK, 2},
        {"beyond max X: the faces it lies inside", 12, 5, 5, {}, S_OK, 5},
        {"OtherVertex two doubles", 1, 1, 1, {Boolean(false), pair}, E_FAIL, 0},
        {"OtherVertex bytes said to be doubles", 1, 1, 1, {Boolean(false), bytes}, E_FAIL, 0},
    };
    for (Row& row : rows) {
        // The same free-standing vertex is moved for each row. It has no graphic, so its
        // coordinates are used as written.
        Put(p, u"X", R8(row.x));
        Put(p, u"Y", R8(row.y));
        Put(p, u"Z", R8(row.z));
        std::vector<VARIANT> args = {Dispatch(p)};
        args.insert(args.end(), row.more.begin(), row.more.end());
        const DispatchResult r = Call(box, u"DirToNearestFace", args);
        EXPECT_EQ(Code(r), row.hr) << row.what;
        EXPECT_EQ(Description(r), "") << row.what;
        if (row.hr == S_OK) {
            EXPECT_EQ(Number(r), row.dir) << row.what;
        }
    }
    // An empty VARIANT in place of the vertex fails in the same way as a bad OtherVertex.
    EXPECT_EQ(Code(Call(box, u"DirToNearestFace", {VARIANT{}})), E_FAIL) << "no vertex";
    SafeArrayDestroy(two);
    VariantClear(&bytes);
}

TEST_F(BoundingBoxTest, DeletedCornerIsAMissingCorner) {
    IDispatch* box = NewBox({{0, 0, 0}, {1, 1, 1}});
    IDispatch* min = Hold(Object(DispatchGet(box, u"Min")));
    ASSERT_EQ(Call(min, u"Delete").hr, S_OK);
    IDispatch* other = NewBox({{0, 0, 0}, {2, 2, 2}});
    // Every call must fail with E_FAIL and no error text, even Max, whose own corner was not
    // deleted. The arguments are otherwise valid, apart from the deleted corner passed to
    // DirToNearestFace, so the missing corner decides the outcome.
    const std::vector<std::pair<const char16_t*, std::vector<VARIANT>>> calls = {
        {u"Empty", {}},   {u"Min", {}},          {u"Max", {}},
        {u"Inflate", {R8(1)}}, {u"Set", {}}, {u"Union", {Dispatch(other)}},
        {u"Intersect", {Dispatch(other)}}, {u"Subtract", {Dispatch(other)}},
        {u"DirToNearestFace", {Dispatch(min)}},
    };
    for (const auto& [member, args] : calls) {
        const DispatchResult r = Call(box, member, args);
        EXPECT_EQ(Code(r), E_FAIL) << gx::WideToAnsi(member);
        EXPECT_EQ(Description(r), "") << gx::WideToAnsi(member);
    }
    // The other box still works with this one as its argument: the corner is read through its object.
    EXPECT_EQ(Code(Call(other, u"Union", {Dispatch(box)})), E_INVALIDARG);
    // The corner object outlives the box and stays detached.
    held_.erase(std::find(held_.begin(), held_.end(), static_cast<IUnknown*>(box)));
    // The entry was taken out of held_ just above, so this release replaces the one in TearDown.
    // The corner has its own held reference and can still be asked afterwards.
    box->Release();
    EXPECT_EQ(Code(Call(min, u"X")), kDeleted);
}

TEST_F(BoundingBoxTest, IntersectLiesInsideBothOrChangesNothing) {
    // The fixed seed repeats the same sequence of draws from run to run on a given library.
    std::mt19937 random(71);
    // The narrow range of whole numbers makes overlapping, touching, flat and separate boxes all
    // likely within 300 rounds, and keeps the comparisons exact.
    std::uniform_int_distribution<int> coordinate(-6, 6);
    const auto randomBox = [&] {
        Box b{};
        for (int k = 0; k < 3; ++k) {
            const int a = coordinate(random), c = coordinate(random);
            // Sorting the two draws keeps lo at or below hi on each axis; equal draws give a box
            // that is flat there.
            b.lo[k] = std::min(a, c);
            b.hi[k] = std::max(a, c);
        }
        return b;
    };
    int succeeded = 0;
    for (int round = 0; round < 300; ++round) {
        const Box a = randomBox(), b = randomBox();
        IDispatch* box = NewBox(a);
        IDispatch* other = NewBox(b);
        const HRESULT hr = Call(box, u"Intersect", {Dispatch(other)}).hr;
        const Box r = Corners(box);
        if (SUCCEEDED(hr)) {
            ++succeeded;
            for (int k = 0; k < 3; ++k) {
                // The result has to start no lower than the higher of the two lows, end no higher
                // than the lower of the two highs, and not be inverted. For ranges 0 to 4 and 2 to
                // 6 it must lie within 2 to 4.
                EXPECT_LE(std::max(a.lo[k], b.lo[k]), r.lo[k]);
                EXPECT_LE(r.lo[k], r.hi[k]);
                EXPECT_LE(r.hi[k], std::min(a.hi[k], b.hi[k]));
            }
        } else {
            EXPECT_TRUE(Same(r, a));
        }
        for (IDispatch* p : {box, other}) {
            // The two boxes made in this round are the last two entries of held_, so two pops
            // remove exactly them. Doing it per round keeps hundreds of boxes from piling up until
            // TearDown.
            held_.pop_back();
            p->Release();
        }
    }
    // Without one success the containment checks would never have run and the test would pass
    // while proving nothing about them.
    EXPECT_GT(succeeded, 0);
}

} // namespace vertex_test
