// The Graphic object over host graphics: the roads from a graphic to its one object, its life across
// deletion and undo, its accessors in each state, its QueryInterface map, Nodes in world coordinates
// and the coordinate-system matrix.
#include "application.h"
#include "csmatobj.h"
#include "grfobj.h"

#include "hostfixture.h"
#include "varianttest.h"
#include "zemogx_recorder.h"

#include <gxdispatch.h>
#include <gxwin.h>

#include <cmath>
#include <string>
#include <vector>

namespace graphic_test {

using gx::ole::DispatchGet;

// A put by name that frees its value afterwards.
gx::ole::DispatchResult Put(IDispatch* object, const char16_t* name, VARIANT value) {
    auto r = gx::ole::DispatchPut(object, name, value);
    VariantClear(&value);
    return r;
}

using varianttest::Boolean;
using varianttest::Code;
using varianttest::Description;
using varianttest::Text;
using varianttest::I4;

// An owner that counts its references and the requests it was asked.
struct Outer : IUnknown {
    ULONG refs = 1;
    int asked = 0;
    STDMETHODIMP QueryInterface(REFIID, void** ppv) override {
        ++asked;
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
};

class GraphicTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        ASSERT_EQ(HookApplication(nullptr, IID_IUnknown, &unknown_, app_), S_OK);
        app = GetApplicationObject(FALSE);
        root_ = DrawingGetModelRoot(drawing_);
        HostClearDbCalls();
    }
    void TearDown() override {
        for (IGraphic* g : held_)
            g->Release();
        // The drawing closes before the Application, whose end disposes of the host application.
        HostDrawingClose(&drawing_);
        if (unknown_) unknown_->Release();
        DrawingTest::TearDown();
    }
    GraphicStruct* Add(GraphicStruct* parent, int kind = GRAPHIC_KIND_CUSTOM) {
        GraphicStruct* g = GraphicNewEx(nullptr, -1, kind, 0, 1);
        EXPECT_NE(GraphicAdd(parent, g), nullptr);
        return g;
    }
    // The object of a graphic, held by the fixture.
    IGraphic* Wrap(GraphicStruct* g) {
        CGraphicObject* object = nullptr;
        EXPECT_EQ(GraphicObjectFromHost(g, &object, TRUE, nullptr, nullptr), S_OK);
        if (!object) return nullptr;
        IGraphic* itf = object;
        itf->AddRef();
        held_.push_back(itf);
        return itf;
    }
    // A Graphic made by ProgID: a new polyline outside every drawing (one reference for the caller).
    static IGraphic* Created() {
        IGraphic* g = nullptr;
        CGraphicClass::_CreatorClass::CreateInstance(nullptr, IID_IGraphic, reinterpret_cast<void**>(&g));
        return g;
    }

    CApplicationObject* app = nullptr;
    IUnknown* unknown_ = nullptr;
    GraphicStruct* root_ = nullptr;
    std::vector<IGraphic*> held_;
};

TEST_F(GraphicTest, RoadsToTheOneObject) {
    GraphicStruct* g = Add(root_);
    struct Road {
        const char* what;
        GraphicStruct* graphic;
        BOOL create;
        IUnknown* view;
        HRESULT hr;
        bool same; // the object of the first road
    };
    Outer view;
    GraphicStruct* other = Add(root_);
    GraphicStruct* viewed = Add(root_);
    CGraphicObject* first = nullptr;
    ASSERT_EQ(GraphicObjectFromHost(g, &first, TRUE, nullptr, nullptr), S_OK); // create
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(static_cast<IGraphic*>(first)->AddRef(), 1u); // handed out without a reference
    const std::vector<Road> roads = {
        {"wrapper", g, FALSE, nullptr, S_OK, true},
        {"none without create", other, FALSE, nullptr, E_UNEXPECTED, false},
        {"a View owner", viewed, TRUE, &view, S_OK, false},
    };
    for (const Road& road : roads) {
        CGraphicObject* object = reinterpret_cast<CGraphicObject*>(1);
        EXPECT_EQ(GraphicObjectFromHost(road.graphic, &object, road.create, nullptr, road.view), road.hr) << road.what;
        EXPECT_EQ(object == first, road.same) << road.what;
        if (road.view && object) {
            static_cast<IGraphic*>(object)->AddRef();
            EXPECT_EQ(view.refs, 2u); // the owner is held while the object lives
            void* p = nullptr;
            const int asked = view.asked;
            EXPECT_EQ(object->QueryInterface(IID_IClassFactory, &p), E_NOINTERFACE);
            EXPECT_EQ(view.asked, asked + 1); // what it does not know goes to the owner
            static_cast<IGraphic*>(object)->Release();
            EXPECT_EQ(view.refs, 1u);
        }
        if (road.hr != S_OK) {
            EXPECT_EQ(object, nullptr) << road.what;
        }
    }
    // The detached entry: deleted, the object waits in the registry; the undone deletion finds it.
    GraphicSetNormal(g, 0);
    EXPECT_EQ(GraphicGetWrapper(g), nullptr);
    EXPECT_TRUE(app->HasDetachedGraphics());
    GraphicSetNormal(g, 1);
    CGraphicObject* again = nullptr;
    ASSERT_EQ(GraphicObjectFromHost(g, &again, TRUE, nullptr, nullptr), S_OK);
    EXPECT_EQ(again, first);
    EXPECT_FALSE(app->HasDetachedGraphics());
    // Bound again through the graphic: the next road and the next deletion find it there.
    EXPECT_EQ(GraphicGetWrapper(g), static_cast<IWrapperNotifySink*>(first));
    static_cast<IGraphic*>(first)->Release();
    EXPECT_EQ(GraphicGetWrapper(g), nullptr); // the last release lets go of the graphic, which stays
    EXPECT_EQ(GraphicRecParent(g), root_);
}

TEST_F(GraphicTest, DeletionAndUndo) {
    GraphicStruct* g = Add(root_);
    IGraphic* graphic = Wrap(g);
    ASSERT_EQ(Put(graphic, u"Name", Text(u"probe")).hr, S_OK);
    GraphicSetNormal(g, 0);
    for (const char16_t* member : {u"ID", u"Name", u"Visible", u"Type", u"Deleted"}) {
        const auto r = DispatchGet(graphic, member);
        EXPECT_EQ(Code(r), HRESULT(0x80040007)) << gx::WideToAnsi(member);
        EXPECT_EQ(Description(r), "Object no longer exists.");
    }
    EXPECT_EQ(DispatchGet(graphic, u"Application").hr, S_OK);
    GraphicSetNormal(g, 1);
    // The same variable works again, on the same graphic.
    auto name = DispatchGet(graphic, u"Name");
    ASSERT_EQ(name.hr, S_OK);
    EXPECT_EQ(gx::WideToAnsi(name.value.bstrVal), "probe");
    EXPECT_EQ(DispatchGet(graphic, u"Deleted").value.boolVal, VARIANT_FALSE);
    // Deleted once more: the object hears it again (it was bound to the graphic anew).
    CGraphicObject* same = nullptr;
    GraphicObjectFromHost(g, &same, FALSE, nullptr, nullptr);
    EXPECT_EQ(static_cast<IGraphic*>(same), graphic);
    GraphicSetNormal(g, 0);
    EXPECT_EQ(Code(DispatchGet(graphic, u"ID")), HRESULT(0x80040007));
    // Disposed: detached for good.
    GraphicSetNormal(g, 1);
    GraphicObjectFromHost(g, &same, FALSE, nullptr, nullptr);
    GraphicDispose(&g);
    EXPECT_EQ(Code(DispatchGet(graphic, u"ID")), HRESULT(0x80040007));
    EXPECT_FALSE(app->HasDetachedGraphics());
}

TEST_F(GraphicTest, ProgIdGraphicOwnsItsPolyline) {
    IGraphic* g = Created();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(Put(g, u"Name", Text(u"probe")).hr, S_OK);
    EXPECT_EQ(gx::WideToAnsi(DispatchGet(g, u"Name").value.bstrVal), "probe");
    EXPECT_EQ(gx::WideToAnsi(DispatchGet(g, u"Type").value.bstrVal), "GRAPHIC");
    auto drawing = DispatchGet(g, u"Drawing");
    EXPECT_EQ(drawing.hr, S_OK);
    EXPECT_EQ(drawing.value.vt, VT_DISPATCH);
    EXPECT_EQ(drawing.value.pdispVal, nullptr);
    auto parent = DispatchGet(g, u"Parent");
    ASSERT_EQ(parent.hr, S_OK);
    IApplication* parentApp = nullptr;
    EXPECT_EQ(parent.value.pdispVal->QueryInterface(IID_IApplication, reinterpret_cast<void**>(&parentApp)), S_OK);
    if (parentApp) parentApp->Release();
    EXPECT_EQ(DispatchGet(g, u"TypeByValue").value.lVal, GRAPHIC_KIND_CUSTOM);
    LONG handle = 0;
    ASSERT_EQ(g->get__Handle(&handle), S_OK);
    auto* polyline = static_cast<GraphicStruct*>(I4ToHostHandle(handle));
    ASSERT_NE(polyline, nullptr);
    EXPECT_EQ(GraphicGetDrawing(polyline), nullptr);
    g->Release();
    EXPECT_EQ(I4ToHostHandle(handle), nullptr); // disposed with its last reference
}

TEST_F(GraphicTest, GDispatchWithAnOuter) {
    GraphicStruct* g = Add(root_);
    Outer outer;
    IGraphic* graphic = nullptr;
    Graphics* graphics = reinterpret_cast<Graphics*>(1);
    ASSERT_EQ(app->_GDispatch(HostHandleToI4(g), &outer, &graphic, nullptr), S_OK);
    ASSERT_NE(graphic, nullptr);
    void* p = nullptr;
    EXPECT_EQ(graphic->QueryInterface(IID_IClassFactory, &p), E_NOINTERFACE);
    EXPECT_EQ(outer.asked, 1);
    IGraphic* again = nullptr;
    ASSERT_EQ(app->_GDispatch(HostHandleToI4(g), nullptr, &again, nullptr), S_OK);
    EXPECT_EQ(again, graphic);
    again->Release();
    graphic->Release();
    EXPECT_EQ(outer.refs, 1u);
    EXPECT_EQ(app->_GDispatch(0, nullptr, nullptr, &graphics), E_POINTER);
}

TEST_F(GraphicTest, AccessorsByState) {
    GraphicStruct* attached = Add(root_);
    GraphicStruct* deleted = Add(root_);
    IGraphic* free = Created();
    held_.push_back(free);
    IGraphic* states[3] = {Wrap(attached), Wrap(deleted), free};
    GraphicSetNormal(deleted, 0);
    const HRESULT gone = 0x80040007;
    struct Row {
        const char16_t* member;
        HRESULT hr[3]; // attached, deleted, no drawing
        LONG value;    // the attached graphic's (VT_BOOL and VT_I4 alike)
    };
    const std::vector<Row> rows = {
        {u"Visible", {S_OK, gone, S_OK}, VARIANT_TRUE},
        {u"Deleted", {S_OK, gone, S_OK}, VARIANT_FALSE},
        {u"Editable", {S_OK, gone, S_OK}, VARIANT_TRUE},
        {u"Cosmetic", {S_OK, gone, S_OK}, VARIANT_FALSE},
        {u"Unbounded", {S_OK, gone, S_OK}, VARIANT_FALSE},
        {u"Closed", {S_OK, gone, S_OK}, VARIANT_FALSE},
        {u"Root", {S_OK, gone, S_OK}, VARIANT_FALSE},
        {u"Builtin", {S_OK, gone, S_OK}, VARIANT_TRUE},
        {u"Selected", {S_OK, gone, S_OK}, VARIANT_FALSE},
        {u"FixCS", {S_OK, gone, S_OK}, VARIANT_FALSE},
        {u"TypeByValue", {S_OK, gone, S_OK}, GRAPHIC_KIND_CUSTOM},
        {u"ID", {S_OK, gone, S_OK}, GraphicGetID(attached)},
        {u"Application", {S_OK, S_OK, S_OK}, 0},
        {u"Style", {E_NOTIMPL, gone, E_NOTIMPL}, 0},
        {u"ZOrder", {E_NOTIMPL, gone, E_NOTIMPL}, 0},
        {u"Callbacks", {E_NOTIMPL, E_NOTIMPL, E_NOTIMPL}, 0},
        {u"RegenType", {DISP_E_BADINDEX, gone, DISP_E_BADINDEX}, 0}, // no regen method
        {u"Block", {E_FAIL, gone, E_FAIL}, 0},                      // not an insert
        {u"Layer", {E_UNEXPECTED, gone, E_UNEXPECTED}, 0},          // no layer / no drawing
        {u"Vertices", {S_OK, gone, S_OK}, 0},
    };
    for (const Row& row : rows)
        for (int s = 0; s < 3; ++s) {
            const auto r = DispatchGet(states[s], row.member);
            EXPECT_EQ(Code(r), row.hr[s]) << gx::WideToAnsi(row.member) << " state " << s;
            if (s == 0 && r.hr == S_OK && row.value) {
                EXPECT_EQ(r.value.vt == VT_BOOL ? LONG(r.value.boolVal) : r.value.lVal, row.value)
                    << gx::WideToAnsi(row.member);
            }
        }
    // The copy arrays are not provided, whatever the state; their result is cleared.
    for (IGraphic* g : states) {
        GraphicSet* set = reinterpret_cast<GraphicSet*>(1);
        EXPECT_EQ(g->LinearCopyAbsolute(nullptr, &set), E_NOTIMPL);
        EXPECT_EQ(set, nullptr);
    }
    // Flags through their setters; Unbounded through the host's own call. Each put is one notify
    // record that keeps the graphic's state for undo.
    IGraphic* g = states[0];
    const auto calls = [] {
        std::vector<std::string> out;
        for (const HostDbCall& c : HostDbCalls())
            out.push_back(c.function);
        HostClearDbCalls();
        return out;
    };
    calls();
    for (const char16_t* member : {u"Cosmetic", u"Closed", u"Unbounded"})
        EXPECT_EQ(Put(g, member, Boolean(true)).hr, S_OK);
    EXPECT_EQ(Put(g, u"Editable", Boolean(false)).hr, S_OK);
    EXPECT_EQ(GraphicRecFlags(attached) & (GRAPHIC_FLAG_COSMETIC | GRAPHIC_FLAG_UNBOUNDED | GRAPHIC_FLAG_NOT_EDITABLE),
              DWORD{GRAPHIC_FLAG_COSMETIC | GRAPHIC_FLAG_UNBOUNDED | GRAPHIC_FLAG_NOT_EDITABLE});
    EXPECT_EQ(GraphicRecClosed(attached) & GRAPHIC_CLOSED, GRAPHIC_CLOSED);
    std::vector<std::string> each;
    for (int i = 0; i < 4; ++i)
        each.insert(each.end(), {"kvNotifyEngineStartNotifyRecord", "kvNotifyEngineAddGraphicChangeNotify",
                                 "kvNotifyEngineEndNotifyRecord"});
    EXPECT_EQ(calls(), each);
    // ID put: a new ID inside one notify record.
    ASSERT_EQ(Put(g, u"ID", I4(500)).hr, S_OK);
    EXPECT_EQ(GraphicGetID(attached), 500);
    EXPECT_EQ(calls(), (std::vector<std::string>{"kvNotifyEngineStartNotifyRecord",
                                                 "kvNotifyEngineAddGraphicIDChangeNotify",
                                                 "kvNotifyEngineEndNotifyRecord"}));
}

TEST_F(GraphicTest, DrawingParentAndChildren) {
    GraphicStruct* group = Add(root_, GRAPHIC_KIND_GROUP);
    GraphicStruct* child = Add(group);
    IGraphic* top = Wrap(group);
    IGraphic* inner = Wrap(child);
    // The Drawing of both is the drawing's one object, and the parent of a top graphic.
    auto d1 = DispatchGet(top, u"Drawing");
    auto d2 = DispatchGet(inner, u"Drawing");
    ASSERT_EQ(d1.hr, S_OK);
    ASSERT_NE(d1.value.pdispVal, nullptr);
    EXPECT_EQ(d1.value.pdispVal, d2.value.pdispVal);
    auto parentOfTop = DispatchGet(top, u"Parent");
    IDrawing* asDrawing = nullptr;
    ASSERT_EQ(parentOfTop.value.pdispVal->QueryInterface(IID_IDrawing, reinterpret_cast<void**>(&asDrawing)), S_OK);
    EXPECT_EQ(static_cast<IDispatch*>(asDrawing), d1.value.pdispVal);
    asDrawing->Release();
    // The parent of a child is its parent's one Graphic object; its Graphics count the children.
    auto parentOfChild = DispatchGet(inner, u"Parent");
    EXPECT_EQ(parentOfChild.value.pdispVal, static_cast<IDispatch*>(top));
    auto graphics = DispatchGet(top, u"Graphics");
    ASSERT_EQ(graphics.hr, S_OK);
    EXPECT_EQ(DispatchGet(graphics.value.pdispVal, u"Count").value.lVal, 1);
    GraphicSetNormal(child, 0);
    EXPECT_EQ(DispatchGet(graphics.value.pdispVal, u"Count").value.lVal, 0);
    GraphicSetNormal(child, 1);
}

TEST_F(GraphicTest, VisibleMarksTheDrawingOnlyOnChange) {
    IGraphic* g = Wrap(Add(root_));
    DrawingRecSetFlags(drawing_, DrawingRecFlags(drawing_) & ~DWORD{DRAWING_FLAG_MODIFIED});
    DrawingRecSetModTick(drawing_, 7);
    ASSERT_EQ(Put(g, u"Visible", Boolean(true)).hr, S_OK);
    EXPECT_EQ(DrawingRecFlags(drawing_) & DRAWING_FLAG_MODIFIED, 0u);
    EXPECT_EQ(DrawingRecModTick(drawing_), 7u);
    ASSERT_EQ(Put(g, u"Visible", I4(0)).hr, S_OK);
    EXPECT_EQ(DrawingRecFlags(drawing_) & DRAWING_FLAG_MODIFIED, DWORD{DRAWING_FLAG_MODIFIED});
    EXPECT_NE(DrawingRecModTick(drawing_), 7u);
    EXPECT_EQ(DispatchGet(g, u"Visible").value.boolVal, VARIANT_FALSE);
}

TEST_F(GraphicTest, TableEntryPuts) {
    GraphicStruct* host = Add(root_);
    IGraphic* g = Wrap(host);
    // Layer: "$CONSTRUCTION" is made on demand; unknown names and numbers are refused.
    ASSERT_EQ(LayerGetID(drawing_, "$CONSTRUCTION"), 0);
    ASSERT_EQ(Put(g, u"Layer", Text(u"$construction")).hr, S_OK);
    const TableEntry construction = LayerGetID(drawing_, "$CONSTRUCTION");
    ASSERT_NE(construction, 0);
    EXPECT_EQ(LayerGetColor(drawing_, construction), 0xD8D8BF);
    EXPECT_EQ(GraphicGetLayer(host), construction);
    EXPECT_EQ(Code(Put(g, u"Layer", Text(u"no such layer"))), E_INVALIDARG);
    EXPECT_EQ(Code(Put(g, u"Layer", I4(1))), DISP_E_TYPEMISMATCH);
    VARIANT nullName;
    VariantInit(&nullName);
    nullName.vt = VT_BSTR;
    nullName.bstrVal = nullptr;
    EXPECT_EQ(Code(Put(g, u"Layer", nullName)), E_INVALIDARG); // a null name is an empty one
    EXPECT_EQ(GraphicGetLayer(host), construction);
    // BrushStyle: an empty name is no fill; an unknown name is not in the collection.
    GraphicSetBrushStyle(host, 3);
    EXPECT_EQ(Put(g, u"BrushStyle", Text(u"")).hr, S_OK);
    EXPECT_EQ(GraphicGetBrushStyle(host), 0);
    EXPECT_EQ(Put(g, u"BrushStyle", nullName).hr, S_OK);
    EXPECT_EQ(Code(Put(g, u"BrushStyle", Text(u"no such brush"))), DISP_E_BADINDEX);
    EXPECT_EQ(Code(Put(g, u"BrushStyle", I4(1))), DISP_E_TYPEMISMATCH);
    // Block put: inserts only; a block whose ID cannot be read leaves the insert its block.
    BlockRecorder block;
    EXPECT_EQ(g->put_Block(&block), E_INVALIDARG);
    GraphicStruct* insert = Add(root_, GRAPHIC_KIND_INSERT);
    GraphicStruct* content = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_BLOCK, 0, 1);
    const TableEntry id = BlocksAddBlock(BlocksFromDrawing(drawing_), "B", content);
    ASSERT_NE(InsertSetData(insert, BlocksFromDrawing(drawing_), id, nullptr), 0);
    IGraphic* insertObject = Wrap(insert);
    block.hr = E_FAIL;
    EXPECT_EQ(insertObject->put_Block(&block), E_FAIL);
    EXPECT_EQ(InsertGetBlockID(insert), id);
}

TEST_F(GraphicTest, TypeNames) {
    struct Case {
        int kind;
        const char* type;
    };
    const std::vector<Case> cases = {
        {GRAPHIC_KIND_CUSTOM, "GRAPHIC"}, {GRAPHIC_KIND_GROUP, "GRAPHIC"}, {9, "Unknown Type"},
        {GRAPHIC_KIND_TEXT, "TEXT"},      {GRAPHIC_KIND_INSERT, "INSERT"}, {GRAPHIC_KIND_ARC, "ARC"},
        {GRAPHIC_KIND_PLAIN, "Unknown Type"},
    };
    for (const Case& c : cases) {
        GraphicStruct* host = Add(root_, c.kind);
        if (c.kind == GRAPHIC_KIND_ARC) ArcSetXYRSE(host, 0, 0, 0, 1, 0, 1);
        EXPECT_EQ(gx::WideToAnsi(DispatchGet(Wrap(host), u"Type").value.bstrVal), c.type) << c.kind;
    }
    GraphicStruct* circle = Add(root_, GRAPHIC_KIND_ARC);
    ArcSetXYR(circle, 0, 0, 0, 1);
    EXPECT_EQ(gx::WideToAnsi(DispatchGet(Wrap(circle), u"Type").value.bstrVal), "CIRCLE");
}

TEST_F(GraphicTest, QueryInterfaceCallsTheGetters) {
    IGraphic* g = Wrap(Add(root_));
    struct Entry {
        const char* what;
        const IID* iid;
        HRESULT hr; // what the getter answers for this graphic
    };
    const std::vector<Entry> entries = {
        {"IApplication", &IID_IApplication, S_OK},
        {"Block", &IID_Block, E_FAIL},
        {"BrushStyle", &IID_BrushStyle, S_OK},
        {"GraphicCallbacks", &IID_GraphicCallbacks, E_NOTIMPL},
        {"Graphics", &IID_Graphics, S_OK},
        {"Layer", &IID_Layer, E_UNEXPECTED},
        {"LineStyle", &IID_LineStyle, S_OK},
        {"Vertices", &IID_Vertices, S_OK},
        {"Properties", &IID_Properties, S_OK},
        {"RegenMethod", &IID_RegenMethod, DISP_E_BADINDEX},
        {"Style", &IID_Style, E_NOTIMPL},
        {"IMatrix", &IID_IMatrix, E_FAIL},
        {"IVertex", &IID_IVertex, S_OK}, // the reference point
    };
    for (const Entry& e : entries) {
        void* p = reinterpret_cast<void*>(1);
        EXPECT_EQ(g->QueryInterface(*e.iid, &p), e.hr) << e.what;
        if (e.hr == S_OK) {
            ASSERT_NE(p, nullptr) << e.what;
            static_cast<IUnknown*>(p)->Release();
        } else {
            EXPECT_EQ(p, nullptr) << e.what;
        }
    }
    // The Surface extension: no server registered for it, so asking fails with the creation failure.
    void* surface = nullptr;
    EXPECT_TRUE(FAILED(g->QueryInterface(gxauto::IID_SurfaceExtension, &surface)));
    EXPECT_EQ(surface, nullptr);
}

TEST_F(GraphicTest, NodesInWorldCoordinates) {
    GraphicStruct* group = Add(root_, GRAPHIC_KIND_GROUP);
    GraphicStruct* line = Add(group);
    for (double x : {1.0, 2.0}) {
        VertexStruct* v = VertexNewEx(x, 0, 0);
        GraphicVertexAdd(line, v);
        VertexDispose(&v);
    }
    MatrixStruct* move = MatrixSingle();
    MatrixGetData(move)[13] = 5; // the parent moved up by 5
    GraphicSetMatrix(group, move, 0);
    MatrixDispose(&move);
    IGraphic* g = Wrap(line);
    Vertices* nodes = nullptr;
    ASSERT_EQ(g->get_Nodes(&nodes), S_OK);
    ASSERT_NE(nodes, nullptr);
    // Read through the host: the collection's Graphic holds a free copy of the vertices.
    IGraphic* copy = nullptr;
    ASSERT_EQ(nodes->QueryInterface(IID_IGraphic, reinterpret_cast<void**>(&copy)), S_OK);
    LONG handle = 0;
    copy->get__Handle(&handle);
    auto* copied = static_cast<GraphicStruct*>(I4ToHostHandle(handle));
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(GraphicGetDrawing(copied), nullptr);
    ASSERT_EQ(GraphicVertexCount(copied), 2);
    EXPECT_EQ(VertexGetX(GraphicVertexAt(copied, 1)), 2);
    EXPECT_EQ(VertexGetY(GraphicVertexAt(copied, 1)), 5);
    EXPECT_EQ(VertexGetY(GraphicVertexAt(line, 1)), 0); // the graphic itself stays
    copy->Release();
    nodes->Release(); // the copy goes with the collection
    EXPECT_EQ(I4ToHostHandle(handle), nullptr);
    // No memory for the copy's object: the module's own text.
    gxauto::FailObjectCreation(0);
    const auto failed = DispatchGet(g, u"Nodes");
    gxauto::FailObjectCreation(-1);
    EXPECT_EQ(Code(failed), E_OUTOFMEMORY);
    EXPECT_EQ(Description(failed), "Unable to allocate memory for new object.");
}

TEST_F(GraphicTest, CoordinateSystemMatrix) {
    GraphicStruct* top = Add(root_, GRAPHIC_KIND_GROUP);
    GraphicStruct* middle = Add(top, GRAPHIC_KIND_GROUP);
    GraphicStruct* host = Add(middle);
    GraphicRecSetFlags(top, GraphicRecFlags(top) | GRAPHIC_FLAG_EXTENTS);
    GraphicRecSetFlags(host, GraphicRecFlags(host) | GRAPHIC_FLAG_EXTENTS);
    IGraphic* g = Wrap(host);
    auto cs = DispatchGet(g, u"CS");
    ASSERT_EQ(cs.hr, S_OK);
    IDispatch* matrix = cs.value.pdispVal; // held by the result
    // No matrix reads as the identity.
    EXPECT_EQ(gx::ole::DispatchCall(matrix, u"GetEntry", DISPATCH_METHOD, {I4(2), I4(2)}).value.dblVal, 1);
    // A quarter turn: orthonormal, taken; the ancestors' extents up to the flagged one are dirty.
    GraphicSetExtentsDirty(middle, 0);
    GraphicSetExtentsDirty(top, 0);
    GraphicSetExtentsDirty(root_, 0);
    HostClearDbCalls();
    SAFEARRAY* values = SafeArrayCreateVector(VT_R8, 0, 16);
    const double turn[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1};
    for (LONG k = 0; k < 16; ++k)
        SafeArrayPutElement(values, &k, const_cast<double*>(&turn[k]));
    VARIANT array;
    VariantInit(&array);
    array.vt = VT_ARRAY | VT_R8;
    array.parray = values;
    ASSERT_EQ(gx::ole::DispatchCall(matrix, u"SetArray", DISPATCH_METHOD, {array}).hr, S_OK);
    ASSERT_NE(GraphicGetMatrix(host), nullptr);
    EXPECT_EQ(MatrixGetData(GraphicGetMatrix(host))[12], 3);
    EXPECT_NE(GraphicGetExtentsDirty(middle), 0);
    EXPECT_EQ(GraphicGetExtentsDirty(top), 0);
    std::vector<std::string> calls;
    for (const HostDbCall& c : HostDbCalls())
        calls.push_back(c.function);
    EXPECT_EQ(calls, (std::vector<std::string>{"kvNotifyEngineStartNotifyRecord",
                                               "kvNotifyEngineAddGraphicChangeNotify",
                                               "kvNotifyEngineEndNotifyRecord"}));
    // Breaking orthogonality is refused and leaves the graphic unchanged.
    const auto broken =
        gx::ole::DispatchCall(matrix, u"SetEntry", DISPATCH_METHOD, {I4(0), I4(0), I4(7)});
    EXPECT_EQ(Code(broken), E_FAIL);
    EXPECT_EQ(Description(broken), "Matrix is not orhogonal");
    EXPECT_EQ(MatrixGetData(GraphicGetMatrix(host))[0], 0);
    EXPECT_EQ(Code(gx::ole::DispatchCall(matrix, u"Transpose", DISPATCH_METHOD)), E_FAIL); // Unsupported
    // Space mode 0: every member fails with E_UNEXPECTED.
    GraphicSetSpaceMode(host, 0);
    for (const char16_t* member : {u"Identity", u"Transpose", u"Invert", u"GetArray"}) {
        VARIANT empty;
        VariantInit(&empty);
        std::vector<VARIANT> args;
        if (std::u16string(member) == u"GetArray") args.push_back(empty);
        EXPECT_EQ(Code(gx::ole::DispatchCall(matrix, member, DISPATCH_METHOD, args)), E_UNEXPECTED)
            << gx::WideToAnsi(member);
    }
    EXPECT_EQ(Code(gx::ole::DispatchCall(matrix, u"GetEntry", DISPATCH_METHOD, {I4(0), I4(0)})), E_UNEXPECTED);
    EXPECT_EQ(Code(DispatchGet(matrix, u"_Handle")), E_UNEXPECTED);
    VariantClear(&array);
}

} // namespace graphic_test
