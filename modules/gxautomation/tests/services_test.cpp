// What the module's objects promise each other, as their callers rely on it: the Application found from
// its host record, the module's strings, omitted argument and lock count, the class objects' plain and
// aggregated forms, the flag-bit reader, the Drawing's root, saving and kept children, graphic
// references, the binding functions' refusals, the matrix and bounding-box initialisations, the Surface
// extension entry and the Selection's enumerator clone.
#include "application.h"
#include "bboxobj.h"
#include "drawing.h"
#include "grfobj.h"
#include "grfsobj.h"
#include "gxmodule.h"
#include "layerobj.h"
#include "matobj.h"
#include "rpntobj.h"
#include "vrtobj.h"

#include "hostfixture.h"

#include <coredb/geometry.h>
#include <gxdispatch.h>
#include <gxwin.h>

#include <array>
#include <string>

namespace services_test {

const HRESULT kDeleted = HRESULT(0x80040007);

// The description of the thread's error information (empty without one); the information is taken.
std::string ErrorText() {
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || !info) return {};
    BSTR text = nullptr;
    info->GetDescription(&text);
    std::string out = gx::WideToAnsi(text ? text : u"");
    SysFreeString(text);
    info->Release();
    return out;
}

// The references an object holds now.
ULONG Refs(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

// An outer object that counts its references and the requests passed to it, and answers only IUnknown.
struct Outer : IUnknown {
    ULONG refs = 1;
    int asked = 0;
    STDMETHODIMP QueryInterface(REFIID iid, void** ppv) override {
        ++asked;
        *ppv = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown)) return E_NOINTERFACE;
        *ppv = this;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
};

class Services : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        ASSERT_EQ(HookApplication(nullptr, IID_IUnknown, &unknown_, app_), S_OK);
        app = GetApplicationObject(FALSE);
        ASSERT_NE(app, nullptr);
        locks_ = _pAtlModule->GetLockCount();
    }
    void TearDown() override {
        HostDrawingClose(&drawing_);
        if (unknown_) unknown_->Release();
        DrawingTest::TearDown();
    }
    GraphicStruct* Add() {
        GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM, 0, 1);
        EXPECT_NE(GraphicAdd(DrawingGetModelRoot(drawing_), g), nullptr);
        return g;
    }

    CApplicationObject* app = nullptr;
    IUnknown* unknown_ = nullptr;
    LONG locks_ = 0;
};

// ---- the Application and the module ----------------------------------------------------------------------

using NoApplication = HostTest;

TEST_F(NoApplication, HostRecordWithoutWrapperIsUnexpected) {
    IDispatch* found = reinterpret_cast<IDispatch*>(1);
    EXPECT_EQ(AppDispatchFromHost(app_, &found), E_UNEXPECTED);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(ErrorText(), "Unexpected internal condition encountered.");
}

// The process's Application is made on request only, once, and kept without a caller's reference.
TEST_F(NoApplication, MadeOnRequestOnce) {
    EXPECT_EQ(GetApplicationObject(FALSE), nullptr);
    CApplicationObject* made = GetApplicationObject(TRUE);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(GetApplicationObject(FALSE), made);
    EXPECT_EQ(GetApplicationObject(TRUE), made);
    ReleaseKeptApplication();
    EXPECT_EQ(GetApplicationObject(FALSE), nullptr);
}

TEST_F(Services, ApplicationOfItsHostRecordWithoutAReference) {
    EXPECT_EQ(AppDispatchFromHost(app_, nullptr), E_POINTER);
    EXPECT_EQ(ErrorText(), "Invalid pointer supplied for output parameter.");
    const ULONG refs = Refs(unknown_);
    IDispatch* found = nullptr;
    ASSERT_EQ(AppDispatchFromHost(app_, &found), S_OK);
    EXPECT_EQ(found, static_cast<IDispatch*>(static_cast<IApplication*>(app)));
    EXPECT_EQ(Refs(unknown_), refs);
    // Without the host's application object there is no one to refresh the selection: the query's
    // failure is the answer.
    EXPECT_EQ(app->NotifySelectionChanged(drawing_), E_NOINTERFACE);
}

TEST(ModuleServices, StringsAndTheOmittedArgument) {
    EXPECT_EQ(gxauto::vtMissing.vt, VT_ERROR);
    EXPECT_EQ(gxauto::vtMissing.scode, DISP_E_PARAMNOTFOUND);
    VARIANT missing = gxauto::vtMissing;
    EXPECT_TRUE(IsMissing(&missing));
    EXPECT_EQ(gxauto::LoadText(5006), "querydb.DLL");
    // Every message of the objects' own table is there, the matrix's too.
    for (UINT id = 5200; id <= 5216; ++id)
        EXPECT_FALSE(gxauto::LoadText(id).empty()) << id;
    EXPECT_EQ(gxauto::LoadText(5206), "Matrix object is invalid.");
}

// The class objects of the Graphic, Vertex and Matrix: the plain object without an outer, the
// aggregated form with one (asked for IUnknown only); each object holds the module while it lives.
TEST_F(Services, ClassObjectsMakePlainObjectsAndAggregates) {
    using Creator = HRESULT (*)(void*, REFIID, LPVOID*);
    const struct {
        const char* name;
        Creator create;
        const IID* iid;
    } cases[] = {
        {"Graphic", &CGraphicClass::_CreatorClass::CreateInstance, &IID_IGraphic},
        {"Vertex", &CVertexClass::_CreatorClass::CreateInstance, &IID_IVertex},
        {"Matrix", &CMatrixClass::_CreatorClass::CreateInstance, &IID_IMatrix},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IUnknown* plain = nullptr;
        ASSERT_EQ(c.create(nullptr, *c.iid, reinterpret_cast<void**>(&plain)), S_OK);
        const LONG alive = _pAtlModule->GetLockCount(); // the object's and its children's
        EXPECT_GT(alive, locks_);
        EXPECT_EQ(plain->Release(), 0u);
        EXPECT_EQ(_pAtlModule->GetLockCount(), locks_);

        Outer outer;
        IUnknown* inner = reinterpret_cast<IUnknown*>(1);
        EXPECT_EQ(c.create(&outer, *c.iid, reinterpret_cast<void**>(&inner)), CLASS_E_NOAGGREGATION);
        EXPECT_EQ(inner, nullptr);
        ASSERT_EQ(c.create(&outer, IID_IUnknown, reinterpret_cast<void**>(&inner)), S_OK);
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(_pAtlModule->GetLockCount(), alive);
        // The object's interface counts on the outer and passes what it lacks to the outer first.
        IUnknown* itf = nullptr;
        ASSERT_EQ(inner->QueryInterface(*c.iid, reinterpret_cast<void**>(&itf)), S_OK);
        EXPECT_EQ(outer.refs, 2u);
        void* none = nullptr;
        EXPECT_EQ(itf->QueryInterface(IID_IClassFactory, &none), E_NOINTERFACE);
        EXPECT_EQ(outer.asked, 1);
        itf->Release();
        EXPECT_EQ(outer.refs, 1u);
        EXPECT_EQ(inner->Release(), 0u);
        EXPECT_EQ(_pAtlModule->GetLockCount(), locks_);
    }
}

// ---- the flag-bit reader ---------------------------------------------------------------------------------

TEST(FlagBit, OnlyABooleanChangesTheBit) {
    VARIANT on, off, number, byRef, missing = gxauto::vtMissing;
    VariantInit(&on);
    on.vt = VT_BOOL;
    on.boolVal = VARIANT_TRUE;
    off = on;
    off.boolVal = VARIANT_FALSE;
    VariantInit(&number);
    number.vt = VT_I4;
    number.lVal = 1;
    VARIANT_BOOL target = VARIANT_TRUE;
    VariantInit(&byRef);
    byRef.vt = VT_BOOL | VT_BYREF;
    byRef.pboolVal = &target;
    const struct {
        const char* name;
        VARIANT* value;
        DWORD start;
        BOOL invert;
        DWORD expected;
    } cases[] = {
        {"true sets", &on, 0x1, FALSE, 0x5},     {"false clears", &off, 0xF, FALSE, 0xB},
        {"inverted true clears", &on, 0xF, TRUE, 0xB}, {"inverted false sets", &off, 0x0, TRUE, 0x4},
        {"a reference to true", &byRef, 0x0, FALSE, 0x4}, {"a number", &number, 0x3, FALSE, 0x3},
        {"omitted", &missing, 0x3, FALSE, 0x3},  {"no argument", nullptr, 0x3, TRUE, 0x3},
    };
    for (const auto& c : cases) {
        DWORD word = c.start;
        gxauto::VarSetFlagBit(&word, c.value, 0x4, c.invert);
        EXPECT_EQ(word, c.expected) << c.name;
    }
}

// ---- the Drawing -------------------------------------------------------------------------------------------

TEST_F(Services, DrawingRootSavingAndKeptChildren) {
    CDrawingObject* object = reinterpret_cast<CDrawingObject*>(1);
    IDrawing* itf = nullptr;
    EXPECT_EQ(DrawingObjectFromHost(drawing_, nullptr, TRUE, app), E_POINTER);
    EXPECT_EQ(DrawingDispatchFromHost(drawing_, nullptr, TRUE, app), E_POINTER);
    EXPECT_EQ(DrawingObjectFromHost(drawing_, &object, FALSE, app), E_UNEXPECTED);
    EXPECT_EQ(object, nullptr);
    ASSERT_EQ(DrawingDispatchFromHost(drawing_, &itf, TRUE, app), S_OK);
    ASSERT_EQ(DrawingObjectFromHost(drawing_, &object, FALSE, app), S_OK);
    EXPECT_EQ(static_cast<IDrawing*>(object), itf);
    itf->AddRef();

    GraphicStruct* root = nullptr;
    ASSERT_EQ(object->GetRootGraphic(&root), S_OK);
    EXPECT_EQ(root, DrawingRecCurrentRoot(drawing_));
    // A file the translators cannot write fails with the host's reason.
    EXPECT_EQ(object->SaveToFile("/no/such/folder/plan.stl", nullptr, 0, 0), E_FAIL);
    EXPECT_EQ(ErrorText(), "cannot save /no/such/folder/plan.stl: its folder /no/such/folder does not exist");

    // One GraphicSets collection, kept with one reference; every caller gets one more.
    GraphicSets *sets = nullptr, *again = nullptr;
    ASSERT_EQ(itf->get_GraphicSets(&sets), S_OK);
    ASSERT_EQ(itf->get_GraphicSets(&again), S_OK);
    EXPECT_EQ(again, sets);
    EXPECT_EQ(Refs(sets), 3u);
    again->Release();
    // The Selection lives inside the Drawing: what it lacks, the Drawing answers.
    Selection* selection = nullptr;
    ASSERT_EQ(itf->get_Selection(&selection), S_OK);
    IDrawing* owner = nullptr;
    ASSERT_EQ(selection->QueryInterface(IID_IDrawing, reinterpret_cast<void**>(&owner)), S_OK);
    EXPECT_EQ(owner, itf);
    owner->Release();
    selection->Release();

    // The host closes the drawing: the Drawing has none left.
    HostDrawingClose(&drawing_);
    EXPECT_EQ(itf->get_GraphicSets(&again), kDeleted);
    EXPECT_EQ(itf->get_Selection(&selection), kDeleted);
    EXPECT_EQ(object->GetRootGraphic(&root), E_UNEXPECTED);
    EXPECT_EQ(root, nullptr);
    EXPECT_EQ(object->SaveToFile("plan.stl", nullptr, 0, 0), kDeleted);
    EXPECT_EQ(ErrorText(), "Object no longer exists.");
    // Its end lets the collection go and clears the collection's Drawing.
    itf->Release();
    EXPECT_EQ(Refs(sets), 1u);
    IDrawing* parent = reinterpret_cast<IDrawing*>(1);
    EXPECT_EQ(sets->get_Drawing(&parent), E_FAIL);
    EXPECT_EQ(parent, nullptr);
    sets->Release();
    EXPECT_EQ(_pAtlModule->GetLockCount(), locks_);
}

// The lookups the table collections give their callers: an entry ID's index, the entry's one object by
// its ID, and the item at an index (past the end DISP_E_BADINDEX).
TEST_F(Services, TableCollectionsFindEntriesByIDAndIndex) {
    using gx::ole::DispatchCall;
    using gx::ole::DispatchGet;
    GraphicStruct* block = GraphicNewEx(drawing_, -1, GRAPHIC_KIND_BLOCK);
    ASSERT_NE(BlocksAddBlock(BlocksFromDrawing(drawing_), "Plain", block), 0);
    IDrawing* drawing = nullptr;
    ASSERT_EQ(DrawingDispatchFromHost(drawing_, &drawing, TRUE, app), S_OK);
    drawing->AddRef();
    auto number = [](LONG value) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = value;
        return v;
    };
    const struct {
        IDispatch* owner;
        const char16_t* name;
    } rows[] = {{drawing, u"Blocks"},
                {drawing, u"BrushStyles"},
                {drawing, u"Layers"},
                {drawing, u"LineStyles"},
                {static_cast<IApplication*>(app), u"RegenMethods"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(gx::WideToAnsi(row.name));
        gx::ole::DispatchResult got = DispatchGet(row.owner, row.name);
        ASSERT_EQ(got.value.vt, VT_DISPATCH);
        IDispatch* collection = got.value.pdispVal;
        const LONG count = DispatchGet(collection, u"Count").value.lVal;
        ASSERT_GT(count, 0);
        for (LONG i = 0; i < count; ++i) {
            gx::ole::DispatchResult item = DispatchCall(collection, u"Item", DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                                                        {number(i)});
            ASSERT_EQ(item.value.vt, VT_DISPATCH) << i;
            const LONG id = DispatchGet(item.value.pdispVal, u"_TableEntryID").value.lVal;
            EXPECT_EQ(DispatchCall(collection, u"_FindIndex", DISPATCH_METHOD, {number(id)}).value.lVal, i);
            gx::ole::DispatchResult byId = DispatchCall(collection, u"_ObjectFromID", DISPATCH_METHOD, {number(id)});
            ASSERT_EQ(byId.value.vt, VT_DISPATCH) << i;
            EXPECT_EQ(byId.value.pdispVal, item.value.pdispVal) << i;
        }
        gx::ole::DispatchResult past =
            DispatchCall(collection, u"Item", DISPATCH_METHOD | DISPATCH_PROPERTYGET, {number(count)});
        EXPECT_EQ(past.hr == DISP_E_EXCEPTION ? past.excep.scode : past.hr, DISP_E_BADINDEX);
    }
    drawing->Release();
}

// ---- graphics and vertices ---------------------------------------------------------------------------------

TEST_F(Services, GraphicReferenceFindsItsGraphic) {
    GraphicStruct* g = Add();
    GraphicStruct* other = Add();
    const LONG id = GraphicGetID(g);
    const struct {
        const char* name;
        GraphicRef ref;
        GraphicStruct* expected;
    } cases[] = {
        {"held", {nullptr, 0, g}, g},
        {"held before the ID", {drawing_, id, other}, other},
        {"drawing and ID", {drawing_, id, nullptr}, g},
        {"no ID", {drawing_, 0, nullptr}, nullptr},
        {"no drawing", {nullptr, id, nullptr}, nullptr},
        {"nothing", {}, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.ref.GetGraphic(), c.expected) << c.name;
}

TEST_F(Services, BindingFunctionsCheckTheirArguments) {
    GraphicStruct* g = Add();
    CGraphicObject* object = reinterpret_cast<CGraphicObject*>(1);
    IDispatch* dispatch = nullptr;
    EXPECT_EQ(GraphicObjectFromHost(g, nullptr, TRUE, app, nullptr), E_POINTER);
    EXPECT_EQ(ErrorText(), "Invalid pointer supplied for output parameter.");
    EXPECT_EQ(GraphicDispatchFromHost(g, nullptr, TRUE, app, nullptr), E_POINTER);
    EXPECT_EQ(GraphicObjectFromHost(g, &object, FALSE, app, nullptr), E_UNEXPECTED);
    EXPECT_EQ(object, nullptr);
    // Made without a reference: the caller takes the first.
    ASSERT_EQ(GraphicDispatchFromHost(g, &dispatch, TRUE, app, nullptr), S_OK);
    EXPECT_EQ(dispatch->AddRef(), 1u);
    GraphicStruct* host = nullptr;
    EXPECT_EQ(GraphicFromDispatch(dispatch, &host), S_OK);
    EXPECT_EQ(host, g);
    // The Surface extension is made on the first request and kept; where nothing serves its class, the
    // creation's failure is the answer each time.
    IUnknown* surface = reinterpret_cast<IUnknown*>(1);
    const HRESULT made = dispatch->QueryInterface(gxauto::IID_SurfaceExtension, reinterpret_cast<void**>(&surface));
    IUnknown* again = nullptr;
    EXPECT_EQ(dispatch->QueryInterface(gxauto::IID_SurfaceExtension, reinterpret_cast<void**>(&again)), made);
    if (FAILED(made)) {
        EXPECT_EQ(surface, nullptr);
    } else {
        EXPECT_EQ(again, surface);
        again->Release();
        surface->Release();
    }
    // The host binds the object to another graphic: the object is that graphic's, and no longer the first's.
    GraphicStruct* other = Add();
    auto* sink = static_cast<CGraphicObject*>(static_cast<IGraphic*>(dispatch));
    ASSERT_EQ(GraphicGetWrapper(g), static_cast<IWrapperNotifySink*>(sink));
    ASSERT_EQ(sink->SetObject(other), S_OK);
    EXPECT_EQ(GraphicGetWrapper(g), nullptr);
    ASSERT_EQ(GraphicObjectFromHost(other, &object, FALSE, app, nullptr), S_OK);
    EXPECT_EQ(object, sink);
    EXPECT_EQ(GraphicFromDispatch(dispatch, &host), S_OK);
    EXPECT_EQ(host, other);
    dispatch->Release();

    IMatrix* matrix = nullptr;
    ASSERT_EQ(gxauto::NewMatrixObject(nullptr, app, &matrix), S_OK);
    EXPECT_EQ(GraphicFromDispatch(matrix, &host), E_NOINTERFACE); // the failing step's answer
    EXPECT_EQ(host, nullptr);

    VertexStruct* v = VertexNewFromEx(nullptr);
    IVertex* vertex = reinterpret_cast<IVertex*>(1);
    EXPECT_EQ(VertexObjectFromHost(v, nullptr, TRUE, app), E_POINTER);
    EXPECT_EQ(VertexDispatchFromHost(v, nullptr, TRUE, app), E_POINTER);
    EXPECT_EQ(VertexObjectFromHost(v, &vertex, FALSE, app), E_UNEXPECTED);
    EXPECT_EQ(vertex, nullptr);
    ASSERT_EQ(VertexDispatchFromHost(v, &dispatch, TRUE, app), S_OK);
    EXPECT_EQ(dispatch->AddRef(), 1u);
    dispatch->Release(); // the object owns the vertex and disposes of it
    matrix->Release();
}

// A reference point is an object of its own that holds its graphic and answers for it what it lacks.
TEST_F(Services, ReferencePointHoldsItsGraphic) {
    GraphicStruct* g = Add();
    VertexStruct* p = VertexNewEx(4, 5, 6);
    GraphicVertexAdd(g, p); // a copy
    VertexDispose(&p);
    CGraphicObject* object = nullptr;
    ASSERT_EQ(GraphicObjectFromHost(g, &object, TRUE, app, nullptr), S_OK);
    IGraphic* graphic = object;
    graphic->AddRef();
    IVertex* point = nullptr;
    ASSERT_EQ(gxauto::ReferencePointObject(object, false, &point), S_OK);
    EXPECT_EQ(Refs(graphic), 2u);
    IGraphic* owner = nullptr;
    ASSERT_EQ(point->QueryInterface(IID_IGraphic, reinterpret_cast<void**>(&owner)), S_OK);
    EXPECT_EQ(owner, graphic);
    owner->Release();
    point->Release();
    EXPECT_EQ(graphic->Release(), 0u);
}

TEST_F(Services, MatrixAndBoundingBoxInitialisation) {
    MatrixStruct* values = MatrixSingle();
    MatrixSetElement(values, 3, 0, 5);
    MatrixSetElement(values, 0, 1, 2);
    for (const MatrixStruct* given : {static_cast<const MatrixStruct*>(values), static_cast<const MatrixStruct*>(nullptr)}) {
        IMatrix* matrix = nullptr;
        ASSERT_EQ(gxauto::NewMatrixObject(given, nullptr, &matrix), S_OK); // the process's Application
        LONG handle = 0;
        ASSERT_EQ(matrix->get__Handle(&handle), S_OK);
        auto* held = static_cast<MatrixStruct*>(I4ToHostHandle(handle));
        EXPECT_NE(held, given); // a copy
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(MatrixGetElement(held, i / 4, i % 4),
                      given ? MatrixGetElement(given, i / 4, i % 4) : (i / 4 == i % 4 ? 1.0 : 0.0))
                << i;
        matrix->Release();
    }
    MatrixDispose(&values);

    ExtentsStruct* extents = ExtentsNewEx();
    ExtentsSet(extents, 1, 2, 3, 4, 5, 6);
    BoundingBox* box = nullptr;
    ASSERT_EQ(gxauto::NewBoundingBox(extents, &box), S_OK);
    const struct {
        HRESULT (BoundingBox::*corner)(IVertex**);
        std::array<double, 3> expected;
    } corners[] = {{&BoundingBox::get_Min, {1, 2, 3}}, {&BoundingBox::get_Max, {4, 5, 6}}};
    for (const auto& c : corners) {
        IVertex* vertex = nullptr;
        ASSERT_EQ((box->*c.corner)(&vertex), S_OK);
        std::array<double, 3> at{};
        vertex->get_X(&at[0]);
        vertex->get_Y(&at[1]);
        vertex->get_Z(&at[2]);
        EXPECT_EQ(at, c.expected);
        vertex->Release();
    }
    box->Release();
    ExtentsDispose(&extents);
}

// An enumerator over one layer's graphics visits the children of its parent on that layer only.
TEST_F(Services, GraphicsEnumeratorOfALayer) {
    const TableEntry walls = LayerNew(drawing_, "Walls", 1, 0, 0, 0, 0);
    ASSERT_NE(walls, 0);
    GraphicStruct* onWalls[2] = {Add(), nullptr};
    Add(); // on the drawing's current layer
    onWalls[1] = Add();
    for (GraphicStruct* g : onWalls)
        GraphicSetLayer(g, walls);
    CGraphicObject* root = nullptr;
    ASSERT_EQ(GraphicObjectFromHost(DrawingGetModelRoot(drawing_), &root, TRUE, app, nullptr), S_OK);
    static_cast<IGraphic*>(root)->AddRef();
    CComObject<CEnumGraphics>* walk = nullptr;
    ASSERT_EQ(gxauto::NewObject(&walk), S_OK);
    walk->AddRef();
    ASSERT_EQ(walk->Init(root, nullptr, 0, walls), S_OK);
    VARIANT items[3];
    ULONG fetched = 0;
    EXPECT_EQ(walk->Next(3, items, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    for (ULONG i = 0; i < fetched; ++i) {
        GraphicStruct* host = nullptr;
        EXPECT_EQ(GraphicFromDispatch(items[i].pdispVal, &host), S_OK);
        EXPECT_EQ(host, onWalls[i]);
        VariantClear(&items[i]);
    }
    walk->Release();
    static_cast<IGraphic*>(root)->Release();
}

// A Layer makes the enumerator of its graphics over its drawing's root; without a drawing it makes none.
TEST_F(Services, LayerMakesItsGraphicsEnumerator) {
    const TableEntry walls = LayerNew(drawing_, "Walls", 1, 0, 0, 0, 0);
    ASSERT_NE(walls, 0);
    GraphicStruct* onWalls[2] = {Add(), nullptr};
    Add(); // on the drawing's current layer
    onWalls[1] = Add();
    for (GraphicStruct* g : onWalls)
        GraphicSetLayer(g, walls);
    IDrawing* drawing = nullptr;
    ASSERT_EQ(DrawingDispatchFromHost(drawing_, &drawing, TRUE, app), S_OK);
    drawing->AddRef();
    Layers* layers = nullptr;
    ASSERT_EQ(drawing->get_Layers(&layers), S_OK);
    VARIANT name;
    VariantInit(&name);
    name.vt = VT_BSTR;
    name.bstrVal = SysAllocString(u"Walls");
    Layer* layer = nullptr;
    ASSERT_EQ(layers->get_Item(&name, &layer), S_OK);
    VariantClear(&name);
    auto* object = static_cast<CLayerObject*>(layer);
    IEnumVARIANT* walk = nullptr;
    ASSERT_EQ(object->CreateGraphicsEnum(&walk), S_OK);
    VARIANT items[3];
    ULONG fetched = 0;
    EXPECT_EQ(walk->Next(3, items, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    for (ULONG i = 0; i < fetched; ++i) {
        GraphicStruct* host = nullptr;
        EXPECT_EQ(GraphicFromDispatch(items[i].pdispVal, &host), S_OK);
        EXPECT_EQ(host, onWalls[i]);
        VariantClear(&items[i]);
    }
    walk->Release();
    layers->Release();
    drawing->Release();
    HostDrawingClose(&drawing_);
    EXPECT_EQ(object->CreateGraphicsEnum(&walk), E_FAIL);
    EXPECT_EQ(walk, nullptr);
    layer->Release();
}

// The Selection's enumerator is cloned by the Selection: the clone walks the selected graphics from the
// first, whatever the original's position.
TEST_F(Services, SelectionEnumeratorClonesFromTheStart) {
    GraphicStruct* picked[2] = {Add(), Add()};
    Add(); // not selected
    for (GraphicStruct* g : picked)
        GraphicSetSelected(g, 1);
    IDrawing* drawing = nullptr;
    ASSERT_EQ(DrawingDispatchFromHost(drawing_, &drawing, TRUE, app), S_OK);
    drawing->AddRef();
    Selection* selection = nullptr;
    ASSERT_EQ(drawing->get_Selection(&selection), S_OK);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(selection->get__NewEnum(&unknown), S_OK);
    IEnumVARIANT* walk = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&walk)), S_OK);
    unknown->Release();
    VARIANT items[3];
    ULONG fetched = 0;
    ASSERT_EQ(walk->Next(1, items, &fetched), S_OK);
    VariantClear(&items[0]);
    IEnumVARIANT* clone = nullptr;
    ASSERT_EQ(walk->Clone(&clone), S_OK);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->Next(3, items, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    for (ULONG i = 0; i < fetched; ++i) {
        GraphicStruct* host = nullptr;
        EXPECT_EQ(GraphicFromDispatch(items[i].pdispVal, &host), S_OK);
        EXPECT_EQ(host, picked[i]);
        VariantClear(&items[i]);
    }
    EXPECT_EQ(walk->Next(3, items, &fetched), S_FALSE); // the original goes on from where it was
    EXPECT_EQ(fetched, 1u);
    VariantClear(&items[0]);
    clone->Release();
    walk->Release();
    selection->Release();
    drawing->Release();
}

} // namespace services_test
