// The drawing database helpers over the host stand-in: clearing graphics in one notify record, style
// IDs from VARIANT arguments, insertion positions, world matrices, the normalisation of a model-space
// viewport and the smaller services. Automation objects the helpers talk to are test doubles made from
// the type library's recorders.
#include "dbapiex.h"

#include "hostfixture.h"

#include <appapi.h>
#include <coredb/drawingdb.h>
#include <coredb/drawings.h>
#include <coredb/layouts.h>
#include <coredb/properties.h>
#include <coredb/redraw.h>
#include <hostcom.h>
#include <zemogx_recorder.h>

#include <cmath>
#include <functional>
#include <map>
#include <numbers>

namespace dbapiex_test {

// Allocates the string, so a test that is done with the VARIANT calls VariantClear on it. An empty
// literal gives a zero-length BSTR, not a null one, which is what the "empty text" cases rely on.
VARIANT Text(const char16_t* text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text);
    return v;
}
// Holds nothing on the heap, so VARIANTs made here are dropped without VariantClear.
VARIANT Long(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}
// Takes no reference: clearing the result would release one that was never added. The doubles live
// on the stack or inside other doubles, so the object has to outlive the VARIANT.
VARIANT Object(IDispatch* object) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = object; // borrowed: never cleared
    return v;
}

// ---- test doubles -------------------------------------------------------------------------------
struct StyleDouble : LineStyleRecorder {
    LONG entry = 0;
    STDMETHODIMP get__TableEntryID(LONG* out) override {
        *out = entry;
        // hr is the recorder's settable result. A test assigns a failure code to it to make the
        // getter fail; the out value is written in either case.
        return hr;
    }
};
// LineStyles.Item(i) answers the style of entry 100 + i.
struct StylesDouble : LineStylesRecorder {
    // Filled on first request. A std::map does not move its nodes when it grows, so a pointer
    // handed out earlier stays valid after further items are asked for.
    std::map<LONG, StyleDouble> items;
    STDMETHODIMP get_Item(VARIANT* index, LineStyle** out) override {
        StyleDouble& s = items[index->lVal];
        s.entry = 100 + index->lVal;
        *out = &s;
        // The caller receives a counted reference, as COM expects of an out parameter, and
        // releases it when done.
        s.AddRef();
        return hr;
    }
};
// Stands for the automation object of a drawing in two roles: it leads a layer back to its
// DrawingStruct through the handle, and it leads a numeric style argument to the LineStyles
// collection. The collection has an hr of its own, so a test can make the lookup fail while the
// drawing itself answers.
struct DrawingDouble : IDrawingRecorder {
    DrawingStruct* drawing = nullptr;
    StylesDouble styles;
    STDMETHODIMP get__Handle(LONG* out) override {
        *out = HostHandleToI4(drawing);
        return hr;
    }
    STDMETHODIMP get_LineStyles(LineStyles** out) override {
        *out = &styles;
        styles.AddRef();
        return hr;
    }
};
// The drawing's wrapper sink, through which the host finds the Drawing double.
struct SinkDouble : IWrapperNotifySink {
    IUnknown* object = nullptr;
    STDMETHODIMP QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The count is fixed because a sink is a local of the test. A Release from the host must not
    // try to destroy it.
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP Notify(LONG, LONG) override { return S_OK; }
    STDMETHODIMP SetObject(void*) override { return S_OK; }
    STDMETHODIMP GetUnknown(IUnknown** out) override {
        *out = object;
        return S_OK;
    }
};
struct LayerDouble : LayerRecorder {
    LONG entry = 0;
    // May stay null; get_Drawing then returns a null pointer together with hr and adds no
    // reference.
    DrawingDouble* owner = nullptr;
    STDMETHODIMP get__TableEntryID(LONG* out) override {
        *out = entry;
        return hr;
    }
    STDMETHODIMP get_Drawing(IDrawing** out) override {
        *out = owner;
        if (owner) owner->AddRef();
        return hr;
    }
};
struct GraphicDouble : IGraphicRecorder {
    GraphicStruct* graphic = nullptr;
    STDMETHODIMP get__Handle(LONG* out) override {
        *out = HostHandleToI4(graphic);
        return hr;
    }
};
// Graphics.Item(i) answers the parent's child i.
struct GraphicsDouble : GraphicsRecorder {
    GraphicStruct* parent = nullptr;
    std::map<GraphicStruct*, GraphicDouble> objects;
    STDMETHODIMP get_Item(VARIANT* index, IGraphic** out) override {
        // Children are reached by walking, not by direct access: the first child, then index steps
        // on. With three children, index 1 stops at the second, and index 5 runs off the end,
        // leaves g null and yields DISP_E_BADINDEX.
        HostPosition pos = 0;
        GraphicStruct* g = GraphicFirst(parent, &pos);
        for (LONG i = 0; g && i < index->lVal; ++i)
            g = GraphicNext(parent, &pos);
        if (!g) return DISP_E_BADINDEX;
        // Keyed by the graphic and not by the index, so one child keeps the same double even if
        // its position among its siblings changes.
        GraphicDouble& d = objects[g];
        d.graphic = g;
        *out = &d;
        d.AddRef();
        return S_OK;
    }
};
struct VertexDouble : IVertexRecorder {
    VertexStruct* vertex = nullptr;
    STDMETHODIMP get__Handle(LONG* out) override {
        *out = HostHandleToI4(vertex);
        return hr;
    }
};
struct VerticesDouble : VerticesRecorder {
    GraphicStruct* graphic = nullptr;
    std::map<LONG, VertexDouble> objects;
    STDMETHODIMP get_Item(VARIANT* index, IVertex** out) override {
        VertexDouble& d = objects[index->lVal];
        // Looked up again on each request, because the map is keyed by index and the vertex at
        // that index may have changed since the double was made.
        d.vertex = GraphicVertexAt(graphic, index->lVal);
        *out = &d;
        d.AddRef();
        return S_OK;
    }
};

// ---- fixture ------------------------------------------------------------------------------------
class Dbapiex : public DrawingTest {
protected:
    // The base fixture has to run first, since it provides drawing_. The root is asserted because
    // the tests add their graphics under it.
    void SetUp() override {
        DrawingTest::SetUp();
        root_ = DrawingCreateRootGraphic(drawing_);
        ASSERT_NE(root_, nullptr);
        // Comes last so that calls logged while the root was created do not count in a test's
        // expectations.
        HostClearDbCalls();
    }
    // Builds a plain graphic without a parent, gives it its layer and then hangs it under the
    // parent, which owns it from there on. A failed add is reported but does not stop the test.
    GraphicStruct* Add(GraphicStruct* parent, TableEntry layer = 0) {
        GraphicStruct* g = GraphicNewEx(nullptr, 0, GRAPHIC_KIND_PLAIN);
        GraphicSetLayer(g, layer);
        EXPECT_TRUE(GraphicAdd(parent, g));
        return g;
    }
    // The children of every class but the deleted ones (those wait on the undo list).
    std::vector<GraphicStruct*> Children(GraphicStruct* parent) {
        std::vector<GraphicStruct*> out;
        HostPosition pos = 0;
        const DWORD mask = GRAPHIC_CHILD_ALL & ~DWORD(GRAPHIC_CHILD_DELETED);
        // First and next must get the same mask; otherwise the walk would start with one selection
        // of children and go on with another.
        for (GraphicStruct* g = GraphicFirst(parent, &pos, 0, mask); g; g = GraphicNext(parent, &pos, 0, mask))
            out.push_back(g);
        return out;
    }
    // The calls of one function since the fixture started.
    std::vector<HostDbCall> CallsOf(const std::string& function) {
        // The log reaches back to the last HostClearDbCalls, so tests clear it just before the
        // call they measure. The order of the calls is kept.
        std::vector<HostDbCall> out;
        for (const HostDbCall& c : HostDbCalls())
            if (c.function == function) out.push_back(c);
        return out;
    }

    GraphicStruct* root_ = nullptr;
};

// ---- edge cases ---------------------------------------------------------------------------------
TEST_F(Dbapiex, EdgeCases) {
    TableStruct* styles = LineStyleGetHandle(drawing_);
    // A drawing without the construction style.
    ASSERT_NE(TableEntrySetName(styles, LineStyleGetID(styles, "$CONSTRUCTION"), "Former"), 0);
    // Taken after the rename, which changes no count. Entries are numbered from 1 without gaps
    // here, so the next style made gets the ID stylesBefore + 1.
    const LONG stylesBefore = TableCount(styles);
    int id = -1;
    VARIANT lower = Text(u"$construction");

    GraphicStruct* other = Add(root_);
    GraphicStruct* stranger = Add(other); // a child of another parent
    Add(root_);
    GraphicDouble strangerObject;
    // The handle is a valid graphic, but its parent is other and not root_, so resolving it
    // against root_ has to be refused.
    strangerObject.graphic = stranger;
    VARIANT strangerArg = Object(&strangerObject);
    GraphicStruct* out = nullptr;

    VARIANT empty = Text(u"");
    VARIANT real;
    VariantInit(&real);
    real.vt = VT_R8;
    // A whole number on purpose: the value would fit an index, yet the type VT_R8 alone is enough
    // for a mismatch.
    real.dblVal = 1.0;
    VARIANT seven = Long(7);

    const struct {
        const char* name;
        // Stored as a callable so that the calls run inside the loop, in table order. The order
        // matters: the first row creates the construction style, and the second has to find that
        // entry instead of making another.
        std::function<HRESULT()> call;
        HRESULT hr;
        int id; // the id the call leaves
    } cases[] = {
        {"construction in lower case", [&] { return gxauto::VarGetLineStyleID(drawing_, &lower, TRUE, &id); }, S_OK,
         int(stylesBefore) + 1},
        {"and once more", [&] { return gxauto::VarGetLineStyleID(drawing_, &lower, TRUE, &id); }, S_OK,
         int(stylesBefore) + 1},
        {"empty text, not required", [&] { return gxauto::VarGetLineStyleID(drawing_, &empty, FALSE, &id); }, S_OK,
         1},
        {"empty text, required", [&] { return gxauto::VarGetLineStyleID(drawing_, &empty, TRUE, &id); },
         E_UNEXPECTED, 0},
        {"a real number", [&] { return gxauto::VarGetLineStyleID(drawing_, &real, TRUE, &id); },
         DISP_E_TYPEMISMATCH, 0},
        {"no blueprint style 7", [&] { return gxauto::VarGetBlueprintStyleID(drawing_, &seven, TRUE, &id); },
         E_UNEXPECTED, 0},
        {"Before of another parent",
         [&] {
             // The resolver has no id to write, so the row sets the expected 0 itself to overwrite
             // the loop's -1.
             id = 0;
             return gxauto::ResolveGraphicInsertPosition(root_, nullptr, &strangerArg, nullptr, &out);
         },
         E_INVALIDARG, 0},
        {"filter 0x100",
         [&] {
             VARIANT bits = Long(0x100);
             // The filter helper ORs its bits into what is already there, so the start value must
             // be 0. Left at -1, the result would be -1 whatever the argument.
             id = 0;
             return gxauto::VarGetGraphicFilter(&bits, &id, FALSE) ? S_OK : E_FAIL;
         },
         S_OK, 0x200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // -1 is an ID that no row expects. A row that expects 0 after a style lookup thereby
        // proves that the failing call wrote 0 and did not just leave the variable alone.
        id = -1;
        EXPECT_EQ(c.call(), c.hr);
        EXPECT_EQ(id, c.id);
    }
    // Made once, with the construction dashes.
    EXPECT_EQ(TableCount(styles), stylesBefore + 1);
    // Although the argument was in lower case, the new entry is found under the upper-case name.
    EXPECT_EQ(LineStyleGetID(styles, "$CONSTRUCTION"), stylesBefore + 1);
    double dashes[8];
    ASSERT_EQ(LineStyleGetPattern(styles, stylesBefore + 1, dashes, 8), 4);
    EXPECT_EQ(dashes[0], 0.2);
    EXPECT_EQ(dashes[3], -0.05);
    // The refused position left the out pointer untouched at null.
    EXPECT_EQ(out, nullptr);

    // A paper-space viewport is left as it is.
    ViewportStruct* paper = ViewportNewEx();
    ViewportSetSpaceMode(paper, VIEWPORT_SPACE_PAPER);
    ViewportRecSetFlags(paper, VIEWPORT_FLAG_RENDERED);
    // Extents of 4 by 1 do not match the square rectangle set below. If the normalisation fitted
    // one to the other, the far corner would no longer be at 4 and 1.
    ASSERT_TRUE(ViewportSetExtentsEx(paper, 0, 0, 0, 4, 1, 0, VIEWPORT_EXTENTS_PAPER));
    const RECT rect{0, 0, 100, 100};
    ViewportSetRect(paper, &rect);
    ViewportSetCamera(paper, CameraNewEx());
    // Both the mode and the keep flag are passed, and the viewport is flagged as rendered, so
    // paper space is the one reason left for doing nothing.
    gxauto::NormalizeModelViewport(paper, 1 | gxauto::kNormalizeKeepExtents);
    EXPECT_EQ(ExtentsGetX2(ViewportGetExtents(paper)), 4.0);
    EXPECT_EQ(ExtentsGetY2(ViewportGetExtents(paper)), 1.0);
    CameraRenderSettings settings;
    CameraGetRenderSettings(ViewportGetCamera(paper), &settings);
    // Kind 0 is what a new camera starts with, so the render defaults were not applied either.
    EXPECT_EQ(settings.kind, 0);
    ViewportDispose(&paper);
    VariantClear(&lower);
    VariantClear(&empty);
}

TEST_F(Dbapiex, LineStyleArguments) {
    int id = 0;
    // The host's names of "by layer" and "by block", case-sensitive.
    for (const auto& [text, expected] : {std::pair{u"By Layer", HOST_LINESTYLE_BYLAYER},
                                         std::pair{u"By Block", HOST_LINESTYLE_BYBLOCK}, std::pair{u"Dashed", 4}}) {
        // The two host names map to fixed constants, while "Dashed" is an ordinary entry that has
        // the ID 4 in this drawing's table.
        VARIANT v = Text(text);
        EXPECT_EQ(gxauto::VarGetLineStyleID(drawing_, &v, TRUE, &id), S_OK);
        EXPECT_EQ(id, expected);
        VariantClear(&v);
    }
    VARIANT lowerHost = Text(u"by layer");
    // Differs from "$construction", which is accepted in lower case: here the text is not
    // recognised, and since a style is required the result is E_UNEXPECTED.
    EXPECT_EQ(gxauto::VarGetLineStyleID(drawing_, &lowerHost, TRUE, &id), E_UNEXPECTED);
    VariantClear(&lowerHost);

    // A LineStyle object gives its entry; a null object is an invalid argument; another object's
    // failure is passed on.
    StyleDouble style;
    style.entry = 3;
    VARIANT object = Object(&style);
    EXPECT_EQ(gxauto::VarGetLineStyleID(drawing_, &object, TRUE, &id), S_OK);
    EXPECT_EQ(id, 3);
    VARIANT byRef;
    VariantInit(&byRef);
    // Script callers often pass a variable as a reference to another VARIANT. The helper has to
    // follow that reference before it looks at the type, and then ends at the same entry 3.
    byRef.vt = VT_BYREF | VT_VARIANT;
    byRef.pvarVal = &object;
    EXPECT_EQ(gxauto::VarGetLineStyleID(drawing_, &byRef, TRUE, &id), S_OK);
    EXPECT_EQ(id, 3);
    VARIANT none = Object(nullptr);
    EXPECT_EQ(gxauto::VarGetLineStyleID(drawing_, &none, TRUE, &id), E_INVALIDARG);
    // A real automation object, but one that does not implement LineStyle. The error of the
    // interface query reaches the caller unchanged, unlike the null object above, which is turned
    // into E_INVALIDARG.
    GraphicDouble notAStyle;
    VARIANT wrong = Object(&notAStyle);
    EXPECT_EQ(gxauto::VarGetLineStyleID(drawing_, &wrong, TRUE, &id), E_NOINTERFACE);

    // A number is an index into the drawing's LineStyles, found through its automation object.
    VARIANT index = Long(2);
    EXPECT_EQ(gxauto::VarGetLineStyleID(drawing_, &index, TRUE, &id), E_UNEXPECTED); // no object yet
    DrawingDouble owner;
    SinkDouble sink;
    sink.object = static_cast<IDrawing*>(&owner);
    // From here on the host can get from the drawing to its automation object, which is the step
    // that was lacking in the call above.
    DrawingSetWrapper(drawing_, &sink);
    EXPECT_EQ(gxauto::VarGetLineStyleID(drawing_, &index, TRUE, &id), S_OK);
    // 102 and not 2: the number went to LineStyles.Item, and the ID came from the item's table
    // entry (100 + 2). An index must not be taken for an ID.
    EXPECT_EQ(id, 102);
    // The failure is placed on the collection, while the drawing double still succeeds, so the
    // code seen below comes from Item.
    owner.styles.hr = DISP_E_BADINDEX;
    EXPECT_EQ(gxauto::VarGetLineStyleID(drawing_, &index, TRUE, &id), DISP_E_BADINDEX);
    // The sink is a local and the drawing outlives this function, so the link has to be cut before
    // the sink goes out of scope.
    DrawingSetWrapper(drawing_, nullptr);
}

TEST_F(Dbapiex, BlueprintStyleArguments) {
    int id = 0;
    VARIANT pencil = Text(u"Pencil"), ink = Text(u"Ink");
    EXPECT_EQ(gxauto::VarGetBlueprintStyleID(drawing_, &pencil, TRUE, &id), S_OK);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(gxauto::VarGetBlueprintStyleID(drawing_, &ink, TRUE, &id), S_OK);
    EXPECT_EQ(id, 2);
    // Asking for Pencil again after Ink shows that the ID is written anew and is not left over
    // from the call before.
    EXPECT_EQ(gxauto::VarGetBlueprintStyleID(drawing_, &pencil, TRUE, &id), S_OK);
    EXPECT_EQ(id, 1);
    for (VARTYPE vt : {VT_I2, VT_I4, VT_UI2, VT_UI4}) {
        VARIANT two = Long(2), number;
        VariantInit(&number);
        // Converts the same 2 into each of the integer types, signed and unsigned, 16 and 32 bits
        // wide; they must give the same style.
        ASSERT_EQ(VariantChangeType(&number, &two, 0, vt), S_OK);
        EXPECT_EQ(gxauto::VarGetBlueprintStyleID(drawing_, &number, TRUE, &id), S_OK);
        EXPECT_EQ(id, 2);
    }
    // Not required, an unknown number leaves 1.
    VARIANT nine = Long(9);
    EXPECT_EQ(gxauto::VarGetBlueprintStyleID(drawing_, &nine, FALSE, &id), S_OK);
    EXPECT_EQ(id, 1);
    VARIANT real;
    VariantInit(&real);
    real.vt = VT_R8;
    // The lenient mode covers unknown values but not wrong types: a real number fails even when no
    // style is required.
    EXPECT_EQ(gxauto::VarGetBlueprintStyleID(drawing_, &real, FALSE, &id), DISP_E_TYPEMISMATCH);
    VariantClear(&pencil);
    VariantClear(&ink);
}

TEST(DbapiexFilter, Bits) {
    // The argument's bits are filtered, translated and ORed into the old value. For 0x1FF, the
    // part 0x87 passes as it is, 0x78 is dropped and 0x100 becomes 0x200, which makes 0x287. For
    // 0x2 on top of 0x10 the old bit survives, giving 0x12.
    const struct {
        LONG value;
        int before, after;
    } cases[] = {{0x1, 0, 0x1}, {0x87, 0, 0x87}, {0x100, 0, 0x200}, {0x1FF, 0, 0x287}, {0x78, 0, 0}, {0x2, 0x10, 0x12}};
    for (const auto& c : cases) {
        VARIANT v = Long(c.value);
        int filter = c.before;
        EXPECT_TRUE(gxauto::VarGetGraphicFilter(&v, &filter, FALSE));
        EXPECT_EQ(filter, c.after) << c.value;
    }
    int filter = 5;
    // With TRUE, a null argument is accepted and resets the filter, here from 5 to 0. With FALSE,
    // the same null is refused.
    EXPECT_TRUE(gxauto::VarGetGraphicFilter(nullptr, &filter, TRUE));
    EXPECT_EQ(filter, 0);
    EXPECT_FALSE(gxauto::VarGetGraphicFilter(nullptr, &filter, FALSE));
    VARIANT text = Text(u"1");
    // Text that spells a number is not converted, and TRUE does not help: it excuses an absent
    // argument, not one of the wrong type.
    EXPECT_FALSE(gxauto::VarGetGraphicFilter(&text, &filter, TRUE));
    VariantClear(&text);
}

// ---- ClearGraphics ------------------------------------------------------------------------------
TEST_F(Dbapiex, ClearGraphicsOfALayer) {
    const TableEntry a = LayerNew(drawing_, "A", 1, 0, 0, 0, 1), b = LayerNew(drawing_, "B", 1, 0, 0, 0, 1);
    // The two layers alternate among the children, so the clearing has to go on correctly past
    // graphics it keeps and after ones it has just removed.
    GraphicStruct* keep1 = Add(root_, b);
    Add(root_, a);
    Add(root_, a);
    GraphicStruct* keep2 = Add(root_, b);
    Add(root_, a);
    DrawingDouble owner;
    owner.drawing = drawing_;
    LayerDouble layer;
    layer.entry = a;
    layer.owner = &owner;
    HostClearDbCalls();
    // Zeroed so that bit 0x1, checked after the call, can only have been set by the clearing.
    DrawingRecSetFlags(drawing_, 0);

    // The cast passes the Layer interface pointer itself. The same parameter takes a graphic or a
    // drawing under the other kinds, so kind and pointer have to agree.
    ASSERT_EQ(gxauto::ClearGraphics(gxauto::kClearLayer, static_cast<Layer*>(&layer), GRAPHIC_CHILD_NORMAL), S_OK);
    EXPECT_EQ(Children(root_), (std::vector<GraphicStruct*>{keep1, keep2}));
    EXPECT_EQ(CallsOf("kvNotifyEngineStartNotifyRecord").size(), 1u);
    EXPECT_EQ(CallsOf("kvNotifyEngineEndNotifyRecord").size(), 1u);
    const auto deletes = CallsOf("kvNotifyEngineAddGraphicDeleteNotify");
    ASSERT_EQ(deletes.size(), 3u);
    for (const HostDbCall& c : deletes)
        EXPECT_EQ(c.mode, 1);
    // Depth 0 means that the record was closed again. One left open would swallow the
    // notifications that follow into the same group.
    EXPECT_EQ(HostNotifyRecordDepth(drawing_), 0);
    // The start is the first call logged and the end the last, so the three delete notifications
    // lie inside the record.
    EXPECT_EQ(HostDbCalls().front().function, "kvNotifyEngineStartNotifyRecord");
    EXPECT_EQ(HostDbCalls().back().function, "kvNotifyEngineEndNotifyRecord");
    EXPECT_EQ(DrawingRecFlags(drawing_) & 0x1, 0x1u);
    EXPECT_EQ(DrawingRecModTick(drawing_), GetTickCount());
    // The root's box was computed with the removed children in it, so it has to be marked for
    // recalculation.
    EXPECT_TRUE(GraphicGetExtentsDirty(root_));

    // The layer's failures come back as they are, before any record starts.
    HostClearDbCalls();
    layer.hr = DISP_E_MEMBERNOTFOUND;
    EXPECT_EQ(gxauto::ClearGraphics(gxauto::kClearLayer, static_cast<Layer*>(&layer), 1), DISP_E_MEMBERNOTFOUND);
    layer.hr = S_OK;
    // Now the layer answers, but its drawing refuses to give its handle. The second step on the
    // way to the graphics fails with its own code.
    owner.hr = E_ACCESSDENIED;
    EXPECT_EQ(gxauto::ClearGraphics(gxauto::kClearLayer, static_cast<Layer*>(&layer), 1), E_ACCESSDENIED);
    // Neither failure opened a record, so there is none to close on these paths.
    EXPECT_TRUE(HostDbCalls().empty());
    EXPECT_EQ(Children(root_).size(), 2u);
    // The clearing was one undo step.
    EXPECT_TRUE(UndoEngineUndo(drawing_));
    // The 2 kept graphics and the 3 removed ones. A single undo brings back the three together
    // because their deletions share one record.
    EXPECT_EQ(Children(root_).size(), 5u);
}

TEST_F(Dbapiex, ClearGraphicsOfADrawingAndAGraphic) {
    Add(root_);
    GraphicStruct* group = Add(root_);
    Add(group);
    Add(group);
    // A graphic's children: mode 0, inside one record.
    ASSERT_EQ(gxauto::ClearGraphics(gxauto::kClearGraphic, group, GRAPHIC_CHILD_NORMAL), S_OK);
    EXPECT_TRUE(Children(group).empty());
    auto deletes = CallsOf("kvNotifyEngineAddGraphicDeleteNotify");
    ASSERT_EQ(deletes.size(), 2u);
    EXPECT_EQ(deletes[0].mode, 0);
    EXPECT_EQ(CallsOf("kvNotifyEngineStartNotifyRecord").size(), 1u);
    // Clearing the group took its children but not the group itself, so the root still has its
    // two.
    EXPECT_EQ(Children(root_).size(), 2u);

    // The drawing's current root given as a graphic counts as the drawing: mode 1.
    HostClearDbCalls();
    // Same kind argument as before; only the graphic differs. The mode therefore follows from
    // comparing the graphic with the drawing's current root.
    ASSERT_EQ(gxauto::ClearGraphics(gxauto::kClearGraphic, root_, GRAPHIC_CHILD_NORMAL), S_OK);
    EXPECT_TRUE(Children(root_).empty());
    deletes = CallsOf("kvNotifyEngineAddGraphicDeleteNotify");
    ASSERT_EQ(deletes.size(), 2u);
    EXPECT_EQ(deletes[0].mode, 1);

    // The drawing: its current root's children.
    Add(root_);
    Add(root_);
    HostClearDbCalls();
    ASSERT_EQ(gxauto::ClearGraphics(gxauto::kClearDrawing, drawing_, GRAPHIC_CHILD_NORMAL), S_OK);
    EXPECT_TRUE(Children(root_).empty());
    EXPECT_EQ(CallsOf("kvNotifyEngineAddGraphicDeleteNotify").size(), 2u);
    EXPECT_EQ(CallsOf("kvNotifyEngineEndNotifyRecord").size(), 1u);

    // A free graphic's children go at once (no drawing keeps them), except one that a Graphic
    // object still wraps.
    GraphicStruct* free = GraphicNewEx(nullptr, 0, GRAPHIC_KIND_PLAIN);
    Add(free);
    GraphicStruct* wrapped = Add(free);
    Add(free);
    SinkDouble wrapper;
    // The sink holds no object. That a wrapper is set at all is what makes the graphic stay.
    GraphicSetWrapper(wrapped, &wrapper);
    ASSERT_EQ(gxauto::ClearGraphics(gxauto::kClearGraphic, free, GRAPHIC_CHILD_NORMAL), S_OK);
    EXPECT_EQ(Children(free), std::vector<GraphicStruct*>{wrapped});
    // The wrapper is a local, so the graphic must forget it before the graphic is disposed of.
    GraphicSetWrapper(wrapped, nullptr);
    GraphicDispose(&free);

    // Null fails with E_FAIL for each of the three kinds. In the last line the pointer is good but
    // the kind 3 is unknown, which gives the same code.
    EXPECT_EQ(gxauto::ClearGraphics(gxauto::kClearGraphic, nullptr, 1), E_FAIL);
    EXPECT_EQ(gxauto::ClearGraphics(gxauto::kClearDrawing, nullptr, 1), E_FAIL);
    EXPECT_EQ(gxauto::ClearGraphics(gxauto::kClearLayer, nullptr, 1), E_FAIL);
    EXPECT_EQ(gxauto::ClearGraphics(3, drawing_, 1), E_FAIL);
}

// Built on DrawingTest and not on Dbapiex, because the Dbapiex set-up creates a root graphic and
// this test needs a drawing without one. The graphic sits directly under the model root; the call
// succeeds, logs nothing and leaves it there.
TEST_F(DrawingTest, ClearGraphicsOfALayerWithoutRoot) {
    GraphicStruct* g = GraphicNewEx(nullptr, 0, GRAPHIC_KIND_PLAIN);
    GraphicAdd(DrawingGetModelRoot(drawing_), g);
    DrawingDouble owner;
    owner.drawing = drawing_;
    LayerDouble layer;
    layer.owner = &owner;
    HostClearDbCalls();
    EXPECT_EQ(gxauto::ClearGraphics(gxauto::kClearLayer, static_cast<Layer*>(&layer), 1), S_OK);
    EXPECT_TRUE(HostDbCalls().empty());
    EXPECT_EQ(GraphicCount(DrawingGetModelRoot(drawing_)), 1);
}

// ---- insertion positions ------------------------------------------------------------------------
TEST_F(Dbapiex, GraphicInsertPositions) {
    // The position is given as the sibling to insert after. Before the middle child means after
    // c[0], after the middle means after c[1], and without arguments the new graphic goes after
    // the last, c[2].
    GraphicStruct* c[3] = {Add(root_), Add(root_), Add(root_)};
    GraphicsDouble graphics;
    graphics.parent = root_;
    GraphicDouble object;
    object.graphic = c[2];
    // A marker that is not dereferenced. It tells "out was not written" from "out was set to
    // null": before the first child the call succeeds without writing, so callers have to preset
    // the variable to the value that means the start.
    GraphicStruct* const kUnset = reinterpret_cast<GraphicStruct*>(0x10);
    VARIANT first = Long(0), middle = Long(1), asObject = Object(&object);
    const struct {
        const char* name;
        VARIANT* before;
        VARIANT* after;
        GraphicStruct* expected;
    } cases[] = {
        {"before the first", &first, nullptr, kUnset},
        {"before the middle", &middle, nullptr, c[0]},
        {"before an object", &asObject, &first, c[1]},
        {"after the middle", nullptr, &middle, c[1]},
        {"after an object", nullptr, &asObject, c[2]},
        {"neither", nullptr, nullptr, c[2]},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        GraphicStruct* out = kUnset;
        // In the row "before an object" both arguments are given. The result c[1], the sibling in
        // front of c[2], shows that Before wins and After is ignored.
        EXPECT_EQ(gxauto::ResolveGraphicInsertPosition(root_, &graphics, k.before, k.after, &out), S_OK);
        EXPECT_EQ(out, k.expected);
    }
    VARIANT beyond = Long(5);
    GraphicStruct* out = nullptr;
    EXPECT_EQ(gxauto::ResolveGraphicInsertPosition(root_, &graphics, &beyond, nullptr, &out), DISP_E_BADINDEX);
    // A failing handle getter is reported as E_INVALIDARG, whereas the collection's
    // DISP_E_BADINDEX above is passed on as it is.
    object.hr = E_FAIL;
    EXPECT_EQ(gxauto::ResolveGraphicInsertPosition(root_, &graphics, nullptr, &asObject, &out), E_INVALIDARG);
    // A parent without children: the start.
    GraphicStruct* empty = Add(root_);
    // Reset to the marker so that the null checked below is known to have been written by the
    // call.
    out = kUnset;
    EXPECT_EQ(gxauto::ResolveGraphicInsertPosition(empty, &graphics, nullptr, nullptr, &out), S_OK);
    EXPECT_EQ(out, nullptr);
}

TEST_F(Dbapiex, VertexInsertPositions) {
    GraphicStruct* g = Add(root_);
    GraphicStruct* other = Add(root_);
    VertexStruct* v[3];
    for (int i = 0; i < 3; ++i) {
        VertexStruct* p = VertexNewEx(i, 0, 0);
        // The graphic keeps a vertex of its own, so p is disposed of right after. The returned
        // pointer, and not p, is the one to compare positions with.
        v[i] = GraphicVertexAdd(g, p);
        VertexDispose(&p);
    }
    VertexStruct* p = VertexNewEx();
    // Belongs to the other graphic. Its handle is valid, so the resolver has to check the owner
    // and not just the handle.
    VertexStruct* foreign = GraphicVertexAdd(other, p);
    VertexDispose(&p);
    VerticesDouble vertices;
    vertices.graphic = g;
    VertexDouble object, stranger;
    object.vertex = v[2];
    stranger.vertex = foreign;
    VertexStruct* const kUnset = reinterpret_cast<VertexStruct*>(0x10);
    VARIANT first = Long(0), middle = Long(1), asObject = Object(&object), foreignArg = Object(&stranger);
    const struct {
        const char* name;
        VARIANT* before;
        VARIANT* after;
        HRESULT hr;
        VertexStruct* expected;
    } cases[] = {
        {"before the first", &first, nullptr, S_OK, kUnset},
        {"before the middle", &middle, nullptr, S_OK, v[0]},
        {"before an object", &asObject, nullptr, S_OK, v[1]},
        {"after the middle", nullptr, &middle, S_OK, v[1]},
        {"neither", nullptr, nullptr, S_OK, v[2]},
        {"before another graphic's", &foreignArg, nullptr, E_INVALIDARG, kUnset},
        {"after another graphic's", nullptr, &foreignArg, E_INVALIDARG, kUnset},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        VertexStruct* out = kUnset;
        EXPECT_EQ(gxauto::ResolveVertexInsertPosition(g, &vertices, k.before, k.after, &out), k.hr);
        // Also checked for the rows that fail: with E_INVALIDARG the out pointer keeps the marker,
        // just as it does for success before the first vertex.
        EXPECT_EQ(out, k.expected);
    }
}

// ---- matrices and the tree ----------------------------------------------------------------------
TEST_F(Dbapiex, WorldMatrixAlongAChain) {
    GraphicStruct* top = Add(root_);
    GraphicStruct* mid = Add(top);
    GraphicStruct* leaf = Add(mid);
    // The offset commutes neither with the turns nor with the scaling, and the turn about X does
    // not commute with the one about Z. A product taken in the wrong order therefore shows up in
    // the elements.
    VertexStruct* offset = VertexNewEx(1, 2, 3);
    VertexStruct* twice = VertexNewEx(2, 2, 2);
    MatrixStruct* a = MatrixOffsetEx(nullptr, offset);
    MatrixStruct* b = MatrixRotateZEx(nullptr, 0.5);
    MatrixStruct* c = MatrixScaleEx(nullptr, twice);
    MatrixStruct* given = MatrixRotateXEx(nullptr, 0.25);
    GraphicSetMatrix(top, a);
    GraphicSetMatrix(mid, b);
    GraphicSetMatrix(leaf, c);

    // given, then the leaf's, the middle's and the top's matrix: the row-vector product G C B A.
    auto product = [](std::vector<const MatrixStruct*> ms) {
        std::vector<double> r(16, 0.0);
        // Row-major storage with element (i, j) at 4 * i + j, so the diagonal lies at 0, 5, 10 and
        // 15.
        for (int i = 0; i < 4; ++i)
            r[size_t(5 * i)] = 1.0;
        for (const MatrixStruct* m : ms) {
            std::vector<double> next(16, 0.0);
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j)
                    for (int k = 0; k < 4; ++k)
                        next[size_t(4 * i + j)] += r[size_t(4 * i + k)] * MatrixGetElement(m, k, j);
            r = next;
        }
        return r;
    };
    auto expectMatrix = [](MatrixStruct* m, const std::vector<double>& expected) {
        // A fatal assertion inside a lambda leaves only the lambda. It keeps the loop from reading
        // a null matrix, but the test itself runs on.
        ASSERT_NE(m, nullptr);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(MatrixGetElement(m, i / 4, i % 4), expected[size_t(i)], 1e-12) << i;
    };
    MatrixStruct* world = gxauto::GetGraphicWorldMatrix(leaf, given);
    expectMatrix(world, product({given, c, b, a}));
    MatrixStruct* inverse = gxauto::GetGraphicInverseWorldMatrix(leaf, given);
    // Tests the inverse by its effect: multiplied by the world matrix it has to give the identity
    // to within 1e-12. The given matrix must be part of both, or the product would not cancel.
    MatrixStruct* identity = MatrixMatrixMultiplyEx(inverse, world);
    expectMatrix(identity, product({}));
    MatrixStruct* own = gxauto::GetGraphicWorldMatrix(leaf, nullptr);
    expectMatrix(own, product({c, b, a}));
    // Without a graphic there is no chain to walk, and the result is a separate matrix equal to
    // the given one, which is disposed of on its own below.
    MatrixStruct* copy = gxauto::GetGraphicWorldMatrix(nullptr, given);
    expectMatrix(copy, product({given}));
    // A graphic whose parent link is not followed ends the chain.
    GraphicRecSetFlags(mid, GraphicRecFlags(mid) | GRAPHIC_FLAG_NO_PARENT);
    MatrixStruct* cut = gxauto::GetGraphicWorldMatrix(leaf, nullptr);
    expectMatrix(cut, product({c, b}));
    EXPECT_EQ(gxauto::FindRootGraphic(leaf), mid);
    GraphicRecSetFlags(mid, GraphicRecFlags(mid) & ~DWORD(GRAPHIC_FLAG_NO_PARENT));
    EXPECT_EQ(gxauto::FindRootGraphic(leaf), root_);

    // The matrices returned by the helpers belong to the caller and are released here with the
    // ones made by hand.
    for (MatrixStruct** m : {&a, &b, &c, &given, &world, &inverse, &identity, &own, &copy, &cut})
        MatrixDispose(m);
    VertexDispose(&offset);
    VertexDispose(&twice);
}

TEST_F(Dbapiex, TreeServices) {
    GraphicStruct* g = Add(root_);
    // Two levels below g, so the membership test has to climb more than one parent to reach the
    // drawing.
    GraphicStruct* deep = Add(Add(g));
    EXPECT_TRUE(gxauto::IsGraphicInDrawing(drawing_, deep));
    GraphicStruct* onPaper = Add(DrawingGetPaperRoot(drawing_));
    EXPECT_TRUE(gxauto::IsGraphicInDrawing(drawing_, onPaper));
    GraphicStruct* free = GraphicNewEx(nullptr, 0, GRAPHIC_KIND_PLAIN);
    EXPECT_FALSE(gxauto::IsGraphicInDrawing(drawing_, free));

    // Undo clear modes by the parent's space.
    EXPECT_EQ(gxauto::GetUndoClearMode(drawing_, g), 2);
    EXPECT_EQ(gxauto::GetUndoClearMode(drawing_, onPaper), 1);
    // With bit 0x8 in the drawing's flags, the same graphic g gives 4 where it gave 2 before.
    DrawingRecSetFlags(drawing_, DrawingRecFlags(drawing_) | 0x8);
    EXPECT_EQ(gxauto::GetUndoClearMode(drawing_, g), 4);

    // The root a viewport shows.
    ViewportStruct* vp = ViewportNewEx();
    EXPECT_EQ(gxauto::GetViewRootGraphic(drawing_, nullptr, FALSE), nullptr);
    EXPECT_EQ(gxauto::GetViewRootGraphic(drawing_, vp, FALSE), DrawingGetModelRoot(drawing_));
    // Mode 0 is paper space; the new viewport above started in model space and so gave the model
    // root.
    ViewportSetSpaceMode(vp, 0);
    EXPECT_EQ(gxauto::GetViewRootGraphic(drawing_, vp, FALSE), DrawingGetPaperRoot(drawing_));
    DrawingSetSpaceMode(drawing_, 0);
    EXPECT_EQ(gxauto::GetViewRootGraphic(drawing_, vp, TRUE), DrawingGetPaperRoot(drawing_));
    ViewportDispose(&vp);

    // Property trees: the default one, and a free graphic given a tree through the drawing.
    GraphicStruct* tree = DrawingGetDefaultTree(drawing_);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(gxauto::DrawingGetDefaultTreeRoot(drawing_), tree);
    // Null asks for the entry of the default tree, as the comparison with tree below confirms. A
    // graphic that is no property tree gives 0.
    const TableEntry entry = gxauto::FindPropertyTreeEntry(drawing_, nullptr);
    EXPECT_NE(entry, 0);
    EXPECT_EQ(gxauto::FindPropertyTreeEntry(drawing_, tree), entry);
    EXPECT_EQ(gxauto::FindPropertyTreeEntry(drawing_, g), 0);
    gxauto::GraphicSetStyleTreeAttached(drawing_, free, tree);
    EXPECT_EQ(GraphicGetStyleTree(free), tree);
    // After the call the graphic is still outside of the drawing, although it has received the
    // tree.
    EXPECT_EQ(GraphicGetDrawing(free), nullptr);
    gxauto::GraphicSetStyleTreeAttached(drawing_, g, tree);
    EXPECT_EQ(GraphicGetStyleTree(g), tree);
    // A null tree is no request to remove: the graphic keeps the tree it has.
    gxauto::GraphicSetStyleTreeAttached(drawing_, g, nullptr);
    EXPECT_EQ(GraphicGetStyleTree(g), tree);
    GraphicDispose(&free);

    // Parametric parts: none in this host; the edit content runs the part-edit start.
    EXPECT_FALSE(gxauto::IsPartRoot(drawing_, g));
    HostClearDbCalls();
    EXPECT_EQ(gxauto::AddPartEditContent(drawing_, g), 1);
    const auto calls = HostDbCalls();
    // Two calls in a fixed order: the part edit has to be started before the graphic is added to
    // the edit content.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].function, "ptStartPartEdit");
    EXPECT_EQ(calls[1].function, "kvDrawingECAddGroup");
    EXPECT_EQ(calls[1].graphic, g);
}

TEST_F(Dbapiex, ConstructionLayerAndReferencePoints) {
    const TableEntry layer = gxauto::GetConstructionLayerID(drawing_);
    ASSERT_NE(layer, 0);
    // The second call has to find the layer that the first one provided and must not add another.
    EXPECT_EQ(gxauto::GetConstructionLayerID(drawing_), layer);
    EXPECT_EQ(LayerGetColor(drawing_, layer), 14211263);
    EXPECT_EQ(LayerGetType(drawing_, layer), LineStyleGetID(LineStyleGetHandle(drawing_), "$CONSTRUCTION"));

    GraphicStruct* g = Add(root_);
    // A graphic without vertices has no reference point; callers have to expect null.
    EXPECT_EQ(gxauto::GetGraphicReferencePoint(g), nullptr);
    VertexStruct* p = VertexNewEx(4, 5, 6);
    GraphicVertexAdd(g, p);
    VertexStruct* ref = gxauto::GetGraphicReferencePoint(g);
    ASSERT_NE(ref, nullptr);
    EXPECT_TRUE(VertexEqual(ref, p));
    EXPECT_NE(ref, GraphicVertexAt(g, 0)); // a copy of the caller's
    VertexDispose(&ref);

    // Directions from an origin, placed at it; a point at the origin stays there.
    VertexStruct* origin = VertexNewEx(1, 1, 1);
    // The offset from the origin is (0, 3, 4) with length 5. Divided by it this gives (0, 0.6,
    // 0.8), and adding the origin back gives (1, 1.6, 1.8).
    VertexSet(p, 1, 4, 5);
    gxauto::NormalizeFromOrigin(origin, p);
    EXPECT_NEAR(VertexGetX(p), 1.0, 1e-12);
    EXPECT_NEAR(VertexGetY(p), 1.6, 1e-12);
    EXPECT_NEAR(VertexGetZ(p), 1.8, 1e-12);
    VertexSet(p, 0, 0, 2);
    // A null origin counts as (0, 0, 0), so (0, 0, 2) shrinks to (0, 0, 1).
    gxauto::NormalizeFromOrigin(nullptr, p);
    EXPECT_EQ(VertexGetZ(p), 1.0);
    // A distance of 1e-8 is treated as zero. Dividing by it would throw the point a full unit away
    // in a direction made of rounding noise, so the point is left exactly as it was.
    VertexSet(p, 1, 1, 1 + 1e-8);
    gxauto::NormalizeFromOrigin(origin, p);
    EXPECT_EQ(VertexGetX(p), 1.0);
    EXPECT_EQ(VertexGetZ(p), 1 + 1e-8);
    VertexDispose(&origin);
    VertexDispose(&p);
}

// ---- viewport normalisation ---------------------------------------------------------------------
class DbapiexViewport : public Dbapiex {
protected:
    void SetUp() override {
        Dbapiex::SetUp();
        vp_ = ViewportNewEx();
        ViewportSetDrawing(vp_, drawing_);
        ViewportRecSetFlags(vp_, VIEWPORT_FLAG_RENDERED);
        ViewportSetCamera(vp_, CameraNewEx()); // at the origin, looking down -z
        // Read back from the viewport, so that the tests look at the camera the normalisation
        // works on.
        camera_ = ViewportGetCamera(vp_);
        // Half of this angle is 45 degrees with a tangent of 1, so the camera distance equals half
        // the side of the view and can be checked by head.
        CameraSetAngle(camera_, std::numbers::pi / 2);
    }
    void TearDown() override {
        // Goes first because the viewport is bound to the drawing that the base fixture tears
        // down.
        ViewportDispose(&vp_);
        Dbapiex::TearDown();
    }
    ViewportStruct* vp_ = nullptr;
    // Belongs to vp_ and is not disposed of on its own; it is not used once the viewport is gone.
    CameraStruct* camera_ = nullptr;
};

TEST_F(DbapiexViewport, PerspectiveCameraKeepsTheExtents) {
    // Square, like the extents set below, so fitting the view to the rectangle leaves both sides
    // at 2 and the expected distance stays simple.
    const RECT rect{0, 0, 100, 100};
    ViewportSetRect(vp_, &rect);
    ASSERT_TRUE(ViewportSetExtentsEx(vp_, -1, -1, -3, 1, 1, 0, VIEWPORT_EXTENTS_MODEL));
    gxauto::NormalizeModelViewport(vp_, 1 | gxauto::kNormalizeKeepExtents);
    // t = 1, both sides 2: the distance is 1 beyond the far depth 0.
    EXPECT_NEAR(CameraGetPositionZ(camera_), 1.0, 1e-12);
    EXPECT_NEAR(CameraGetPointZ(camera_), 0.0, 1e-12);
    EXPECT_NEAR(CameraGetPositionX(camera_), 0.0, 1e-12);
    // The render defaults went in, with render mode 4 in the mode word.
    CameraRenderSettings s;
    CameraGetRenderSettings(camera_, &s);
    EXPECT_EQ(s.kind, RenderGetDefaultRender());
    EXPECT_EQ(s.mode, RenderGetDefaultMode(s.kind));
    EXPECT_EQ(s.quality, RenderQualityGetDefaultTypeByMode(4));
    // The render mode is kept in the second byte of the word: 4 shifted by 8 bits is 0x400. The
    // mask hides the other bits, which this test does not fix.
    EXPECT_EQ(CameraGetModeFlags(camera_, CAMERA_MODES_RENDER) & 0xFF00, 0x400u);

    // Without the keep flag, or with mode 0, the camera stays.
    gxauto::NormalizeModelViewport(vp_, 1);
    gxauto::NormalizeModelViewport(vp_, gxauto::kNormalizeKeepExtents);
    EXPECT_NEAR(CameraGetPositionZ(camera_), 1.0, 1e-12);
}

// A flat view (no height or no width) has no distance to keep: the camera stays where it was, never
// at NaN or on the far plane.
TEST_F(DbapiexViewport, FlatViewLeavesTheCamera) {
    // The near corner is at (-1, -1), so y2 = -1 gives height 0 and x2 = -1 gives width 0, while
    // the other side stays 3 long.
    const struct {
        const char* name;
        double x2, y2;
    } cases[] = {{"no height", 2, -1}, {"no width", -1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No rectangle: the normalisation leaves the flat extents as they are.
        ASSERT_TRUE(ViewportSetExtentsEx(vp_, -1, -1, -5, c.x2, c.y2, -2, VIEWPORT_EXTENTS_MODEL));
        gxauto::NormalizeModelViewport(vp_, 1 | gxauto::kNormalizeKeepExtents);
        // Compared exactly, without tolerance: the camera must not have been moved at all, and a
        // NaN would fail the comparison too.
        EXPECT_EQ(CameraGetPositionX(camera_), 0.0);
        EXPECT_EQ(CameraGetPositionY(camera_), 0.0);
        EXPECT_EQ(CameraGetPositionZ(camera_), 0.0);
    }
}

TEST_F(DbapiexViewport, FloatingModelSpaceKeepsTheRenderSettings) {
    HostDrawingSetFloatingModelSpace(drawing_, true);
    // The viewport still has the rendered flag from the set-up, so the floating model space alone
    // is what keeps the defaults out.
    gxauto::NormalizeModelViewport(vp_, 0);
    CameraRenderSettings s;
    CameraGetRenderSettings(camera_, &s);
    EXPECT_EQ(s.kind, 0);
    EXPECT_EQ(s.quality, 0);
    // Switched back before the second half, so that there the cleared flag is the only reason for
    // leaving the settings alone.
    HostDrawingSetFloatingModelSpace(drawing_, false);
    // A viewport that is not rendered gets none either.
    ViewportRecSetFlags(vp_, 0);
    gxauto::NormalizeModelViewport(vp_, 0);
    CameraGetRenderSettings(camera_, &s);
    EXPECT_EQ(s.kind, 0);
}

} // namespace dbapiex_test
