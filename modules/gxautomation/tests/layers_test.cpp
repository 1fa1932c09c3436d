// A drawing's Layers and its Layer objects as a client meets them: members called by name through
// IDispatch, the host's layer calls recorded, changes undone through the Drawing.
#include "tablestest.h"

#include <coredb/drawings.h>
#include <coredb/layers.h>
#include <coredb/notify.h>
#include <coredb/styles.h>

#include <string>
#include <vector>

namespace layers_test {

using moduletest::VarBool;
using moduletest::VarI4;
using moduletest::VarMissing;
using moduletest::VarR8;
using tablestest::BstrArg;
using tablestest::ErrorText;
using tablestest::kBlank;

// VARIANT arguments that free what they hold.
class Args {
public:
    // Takes over the VARIANTs as they are, without copying their strings or adding references.
    // Whoever built them must not clear them again.
    Args(std::initializer_list<VARIANT> values) : m_values(values) {}
    // A copy would hold the same strings and objects, and both destructors would free them.
    Args(const Args&) = delete;
    Args& operator=(const Args&) = delete;
    ~Args() {
        for (VARIANT& v : m_values)
            VariantClear(&v);
    }
    // Lets an Args stand where Call and Obj want their vector of arguments. The vector stays owned
    // by the Args, which therefore has to outlive the call.
    operator const std::vector<VARIANT>&() const { return m_values; }
    const VARIANT& operator[](size_t i) const { return m_values[i]; }

private:
    std::vector<VARIANT> m_values;
};

VARIANT Disp(IDispatch* object) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = object;
    // The VARIANT gets a reference of its own, so that the VariantClear at the end of a row
    // balances it and leaves the caller's object alone.
    object->AddRef();
    return v;
}

// A one-dimensional array of `vt` elements (VT_VARIANT: the given VARIANTs, copied; VT_R8: numbers).
VARIANT Array(VARTYPE vt, const std::vector<VARIANT>& items) {
    VARIANT v;
    VariantInit(&v);
    SAFEARRAY* a = SafeArrayCreateVector(vt, 0, ULONG(items.size()));
    for (LONG i = 0; i < LONG(items.size()); ++i) {
        // SafeArrayPutElement wants a pointer to the element itself: to the bare double in an
        // array of reals, to the whole VARIANT in an array of VARIANTs. It copies either, strings
        // included, so the items still belong to the caller, and clearing the result frees the
        // array with its copies.
        if (vt == VT_R8) {
            double d = items[size_t(i)].dblVal;
            SafeArrayPutElement(a, &i, &d);
        } else {
            SafeArrayPutElement(a, &i, const_cast<VARIANT*>(&items[size_t(i)]));
        }
    }
    v.vt = VARTYPE(VT_ARRAY | vt);
    v.parray = a;
    return v;
}

// The id of the table entry at a position of the walk.
TableEntry StyleAt(TableStruct* table, int position) {
    // Positions count from 0: position 3 is the first entry and three steps on. If the table ends
    // sooner, the answer is 0.
    HostPosition pos = 0;
    TableEntry e = TableEntryFirst(table, &pos);
    while (e && position-- > 0)
        e = TableEntryNext(table, &pos);
    return e;
}

// Fixture with one drawing, made the active one, and its Layers object. drawing_ is a reference
// that TearDown releases; layers_ is borrowed, and so are the objects that Add and Item answer.
class LayersTest : public ClientAppTest {
protected:
    void SetUp() override {
        ClientAppTest::SetUp();
        tablestest::AddDrawing(app_object_, &drawing_, &host_);
        // A failed assertion inside AddDrawing only leaves that helper. Without this check SetUp
        // would go on with a null drawing.
        if (HasFatalFailure()) return;
        AppRecSetActiveDrawing(record_, host_);
        layers_ = Obj(drawing_, u"Layers");
        ASSERT_NE(layers_, nullptr);
    }
    void TearDown() override {
        // The tests switch recording on and do not switch it off again, so it ends here and does
        // not run on into the next test.
        HostRecordLayerCalls(false);
        ReleaseApplication();
        if (drawing_) drawing_->Release();
        drawing_ = nullptr;
        ClientAppTest::TearDown();
    }
    // Asks for a method or a property in one call, as a script does, so the same helper serves
    // Count, Item, Undo and Delete.
    static gx::ole::DispatchResult Call(IDispatch* o, const char16_t* name,
                                        const std::vector<VARIANT>& args = {}) {
        return gx::ole::DispatchCall(o, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args);
    }
    static HRESULT Put(IDispatch* o, const char16_t* name, const VARIANT& value) {
        return ScriptCode(gx::ole::DispatchPut(o, name, value));
    }
    // Layers.Add(name, ...) with the given optional arguments (missing ones omitted), held.
    IDispatch* Add(const char* name, const std::vector<VARIANT>& optional = {}, HRESULT* hr = nullptr) {
        // Only the name is made here and cleared after the call. The optional values are plain
        // copies whose strings remain the caller's to free.
        std::vector<VARIANT> args{BstrArg(name)};
        args.insert(args.end(), optional.begin(), optional.end());
        gx::ole::DispatchResult r = Call(layers_, u"Add", args);
        VariantClear(&args[0]);
        // Set before the result is examined, so a test that expects a refusal gets the code along
        // with the null pointer.
        if (hr) *hr = ScriptCode(r);
        if (FAILED(r.hr) || r.value.vt != VT_DISPATCH || !r.value.pdispVal) return nullptr;
        // A further reference for held_, so that the pointer stays good after the call's result is
        // gone. Callers do not release it.
        r.value.pdispVal->AddRef();
        held_.push_back(r.value.pdispVal);
        return r.value.pdispVal;
    }
    IDispatch* Item(const char* name) {
        Args index{BstrArg(name)};
        return Obj(layers_, u"Item", index);
    }
    // The tests compare this number before and after a change, so it does not matter how many
    // steps the setup has already left.
    int UndoSteps() { return UndoEngineGetStepCount(host_, 0); }
    void Undo() {
        // Undoes through the Drawing object, as a client would, and not by calling the host's undo
        // engine.
        gx::ole::DispatchResult r = Call(drawing_, u"Undo");
        EXPECT_EQ(r.hr, S_OK);
    }
    // The text of a text value (a name), the code of a failure as "<code>".
    static std::string NameOf(IDispatch* o) { return TextOf(o, u"Name"); }

    IDrawing* drawing_ = nullptr;
    DrawingStruct* host_ = nullptr;
    IDispatch* layers_ = nullptr;
};

// ---- the Drawing's Layers ---------------------------------------------------------------------------

TEST_F(LayersTest, DrawingKeepsOneLayersCollectionWhichGoesWithTheDrawing) {
    // Equal pointers, not just equal contents: asking twice gives the same collection object.
    EXPECT_EQ(Obj(drawing_, u"Layers"), layers_);
    IUnknown* asked = nullptr;
    ASSERT_EQ(drawing_->QueryInterface(IID_Layers, reinterpret_cast<void**>(&asked)), S_OK);
    IDispatch* viaQuery = nullptr;
    // Goes on to IDispatch because pointers to two interfaces of one object may differ. layers_ is
    // an IDispatch, so only an IDispatch can be compared with it.
    asked->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&viaQuery));
    EXPECT_EQ(viaQuery, layers_);
    viaQuery->Release();
    asked->Release();
    EXPECT_EQ(Long(layers_, u"Count"), TableCount(LayerGetHandle(host_)));
    // A layer's Drawing and Parent are the drawing, its Application the drawing's.
    IDispatch* layer = Item("0");
    ASSERT_NE(layer, nullptr);
    IDispatch* asDispatch = nullptr;
    // drawing_ is an IDrawing pointer, so the Drawing and Parent answers are compared with the
    // drawing's IDispatch for the same reason.
    drawing_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&asDispatch));
    EXPECT_EQ(Obj(layer, u"Drawing"), asDispatch);
    EXPECT_EQ(Obj(layer, u"Parent"), asDispatch);
    EXPECT_EQ(Obj(layer, u"Application"), Obj(drawing_, u"Application"));
    asDispatch->Release();
    // DrawingDispose takes the address of a pointer; a local copy keeps host_ itself out of its
    // reach. The Layers object outlives the drawing, but from here on both reading Count and
    // adding a layer must fail with kBlank.
    DrawingStruct* d = host_;
    DrawingDispose(&d);
    EXPECT_EQ(ScriptCode(Call(layers_, u"Count")), kBlank);
    HRESULT hr = S_OK;
    EXPECT_EQ(Add("Late", {}, &hr), nullptr);
    EXPECT_EQ(hr, kBlank);
}

// ---- Layers.Add -------------------------------------------------------------------------------------

TEST_F(LayersTest, AddPassesItsSettingsAndDefaultsToTheHost) {
    const LONG dashed = LineStyleGetID(LineStyleGetHandle(host_), "Dashed");
    struct Row {
        const char* name;
        std::vector<VARIANT> args; // Visible, Editable, Frozen, Color, LineStyle
        // visible, frozen, read-only, colour, line style, order, width, blueprint style
        std::vector<double> passed;
    };
    const VARIANT m = VarMissing();
    // How an argument reaches the host: Editable False becomes read-only 1. Visible is 1 when
    // omitted but -1 when given as True. The last argument is a width if it is a real, which puts
    // 0 in the line style's place and 0.35 in the width's; a style name gives that style's id and
    // width 0.
    Row rows[] = {
        {"Defaults", {}, {1, 0, 0, 0, 1, 0, 0, -1}},
        {"Width", {m, m, m, m, VarR8(0.35)}, {1, 0, 0, 0, 0, 0, 0.35, -1}},
        {"Locked", {m, VarBool(false)}, {1, 0, 1, 0, 1, 0, 0, -1}},
        {"Shown", {VarBool(true), m, VarBool(true), VarI4(0xFF)}, {-1, -1, 0, 0xFF, 1, 0, 0, -1}},
        {"Styled", {m, m, m, m, BstrArg("Dashed")}, {1, 0, 0, 0, double(dashed), 0, 0, -1}},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        HostRecordLayerCalls(true);
        IDispatch* layer = Add(row.name, row.args);
        ASSERT_NE(layer, nullptr);
        const std::vector<HostLayerCall> calls = HostTakeLayerCalls();
        // The settings travel in the one LayerNew call. A layer made first and adjusted afterwards
        // would show further calls here.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].function, "LayerNew");
        EXPECT_EQ(calls[0].values, row.passed);
        // Ties the object to the entry that the host made, by id and not just by name.
        EXPECT_EQ(Long(layer, u"_TableEntryID"), LONG(calls[0].layer));
        EXPECT_EQ(NameOf(layer), row.name);
        for (VARIANT& v : row.args)
            VariantClear(&v);
    }
}

TEST_F(LayersTest, AddReadsALineStyleAndWidthPairInEitherOrderAndRefusesOtherArrays) {
    const LONG dashed = LineStyleGetID(LineStyleGetHandle(host_), "Dashed");
    const VARIANT m = VarMissing();
    // Owns the string for the whole test. Array puts copies of it into the rows, so clearing a
    // row's array does not touch it.
    Args style{BstrArg("Dashed")};
    struct Row {
        const char* name;
        VARIANT array;
        HRESULT hr;
    };
    // A valid pair is an array of exactly two VARIANTs, one a style and one a real width. An
    // integer counts as a style, so "Dashed" with 1 is two styles. An array of plain reals is
    // refused for its element type, although it has two elements.
    Row rows[] = {
        {"StyleFirst", Array(VT_VARIANT, {style[0], VarR8(0.5)}), S_OK},
        {"WidthFirst", Array(VT_VARIANT, {VarR8(0.5), style[0]}), S_OK},
        {"TwoWidths", Array(VT_VARIANT, {VarR8(0.5), VarR8(0.25)}), E_INVALIDARG},
        {"TwoStyles", Array(VT_VARIANT, {style[0], VarI4(1)}), E_INVALIDARG},
        {"Three", Array(VT_VARIANT, {style[0], VarR8(0.5), VarR8(0.5)}), E_INVALIDARG},
        {"Reals", Array(VT_R8, {VarR8(0.5), VarR8(0.25)}), E_INVALIDARG},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        HostRecordLayerCalls(true);
        HRESULT hr = S_OK;
        IDispatch* layer = Add(row.name, {m, m, m, m, row.array}, &hr);
        EXPECT_EQ(hr, row.hr);
        const std::vector<HostLayerCall> calls = HostTakeLayerCalls();
        if (row.hr == S_OK) {
            ASSERT_NE(layer, nullptr);
            ASSERT_EQ(calls.size(), 1u);
            // Both orders end the same way: the style's id in place 4 and the width in place 6 of
            // the values passed on.
            EXPECT_EQ(calls[0].values[4], double(dashed));
            EXPECT_EQ(calls[0].values[6], 0.5);
        } else {
            EXPECT_TRUE(calls.empty()) << "refused before the host is asked";
            // The layer would have had the row's name, so an id of 0 shows that none was made.
            EXPECT_EQ(LayerGetID(host_, row.name), 0);
        }
        VariantClear(&row.array);
    }
}

TEST_F(LayersTest, AddOfAnExistingNameAnswersThatLayersObjectAndUndoTakesANewLayerOut) {
    IDispatch* walls = Add("Walls", {VarMissing(), VarMissing(), VarMissing(), VarI4(0xFF)});
    ASSERT_NE(walls, nullptr);
    // Asks for another colour on purpose. The existing layer is found by name, its object answered
    // again, and the new settings are ignored.
    IDispatch* again = Add("Walls", {VarMissing(), VarMissing(), VarMissing(), VarI4(0x00FF00)});
    EXPECT_EQ(again, walls);
    EXPECT_EQ(LayerGetColor(host_, LayerGetID(host_, "Walls")), 0xFF) << "unchanged";
    const int steps = UndoSteps();
    Add("Notes");
    // Making a layer is a single undo step, so one Undo takes out Notes and leaves Walls, which
    // was made earlier.
    EXPECT_EQ(UndoSteps(), steps + 1);
    Undo();
    EXPECT_EQ(LayerGetID(host_, "Notes"), 0);
    EXPECT_NE(LayerGetID(host_, "Walls"), 0);
}

// ---- Layer properties -------------------------------------------------------------------------------

TEST_F(LayersTest, EachSetterIsOneHostCallInOneUndoStep) {
    IDispatch* layer = Add("Walls");
    ASSERT_NE(layer, nullptr);
    const TableEntry id = LayerGetID(host_, "Walls");
    TableStruct* styles = LineStyleGetHandle(host_);
    IDispatch* solid = nullptr;
    {
        // The name is needed only for the lookup, so it gets a scope of its own. The style object
        // is held by the fixture and put into a row further down.
        Args name{BstrArg("Solid")};
        solid = Obj(Obj(drawing_, u"LineStyles"), u"Item", name);
        ASSERT_NE(solid, nullptr);
    }
    struct Row {
        const char* trace;
        const char16_t* member;
        VARIANT put;
        const char* function;
        double passed;
        // A missing value means that the property is read but not compared, as in the row that
        // sets a line style by number.
        VARIANT read; // VT_BSTR: the name of the object read back
    };
    // Some values change on the way: Editable False is passed as read-only 1 and reads back as 0,
    // and Frozen True is passed as -1. ZOrder 0xFFFF has to read back as 65535 and not as -1. A
    // line style number is a position in the table's walk, not an id, so 3 becomes the id of the
    // fourth entry.
    Row rows[] = {
        {"Color", u"Color", VarI4(0x0000FF), "LayerSetColor", 0x0000FF, VarI4(0x0000FF)},
        {"Editable", u"Editable", VarBool(false), "LayerSetReadOnly", 1, VarI4(0)},
        {"Frozen", u"Frozen", VarBool(true), "LayerSetFrozen", -1, VarI4(-1)},
        {"Visible", u"Visible", VarBool(false), "LayerSetVisible", 0, VarI4(0)},
        {"ZOrder", u"ZOrder", VarI4(0xFFFF), "LayerSetOrder", 0xFFFF, VarI4(65535)},
        {"Width", u"Width", VarR8(0.35), "LayerSetWidth", 0.35, VarR8(0.35)},
        {"LineStyle name", u"LineStyle", BstrArg("Dashed"), "LayerSetType",
         double(LineStyleGetID(styles, "Dashed")), BstrArg("Dashed")},
        {"LineStyle object", u"LineStyle", Disp(solid), "LayerSetType", 1, BstrArg("Solid")},
        {"LineStyle number", u"LineStyle", VarI4(3), "LayerSetType", double(StyleAt(styles, 3)),
         VarMissing()},
        {"LineStyle construction", u"LineStyle", BstrArg("$CONSTRUCTION"), "LayerSetType",
         double(LineStyleGetID(styles, "$CONSTRUCTION")), BstrArg("$CONSTRUCTION")},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.trace);
        // Notes all the layer's settings, not just the one about to change, so that the checks
        // after the undo would also catch a step that disturbed another.
        const LONG colour = LayerGetColor(host_, id);
        const int readOnly = LayerGetReadOnly(host_, id), frozen = LayerGetFrozen(host_, id);
        const int visible = LayerGetVisible(host_, id);
        const WORD order = LayerGetOrder(host_, id);
        const double width = LayerGetWidth(host_, id);
        const LONG type = LayerGetType(host_, id);
        const int steps = UndoSteps();
        HostRecordLayerCalls(true);
        ASSERT_EQ(Put(layer, row.member, row.put), S_OK);
        const std::vector<HostLayerCall> calls = HostTakeLayerCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].function, row.function);
        EXPECT_EQ(calls[0].values, std::vector<double>{row.passed});
        gx::ole::DispatchResult got = Call(layer, row.member);
        ASSERT_EQ(got.hr, S_OK);
        // A line style reads back as an object, even when it was set by name, so its Name is
        // compared and not the value itself.
        if (row.read.vt == VT_BSTR) {
            ASSERT_EQ(got.value.vt, VT_DISPATCH);
            EXPECT_EQ(NameOf(got.value.pdispVal), gx::BstrToAnsi(row.read.bstrVal));
        } else if (row.read.vt != VT_ERROR) {
            VARIANT same;
            VariantInit(&same);
            // The property may answer in a type of its own, such as a Boolean. Converting it to
            // the expected type first lets one comparison serve; a true Boolean becomes -1.
            ASSERT_EQ(VariantChangeType(&same, &got.value, 0, row.read.vt), S_OK);
            EXPECT_EQ(row.read.vt == VT_R8 ? same.dblVal : double(same.lVal),
                      row.read.vt == VT_R8 ? row.read.dblVal : double(row.read.lVal));
        }
        EXPECT_EQ(UndoSteps(), steps + 1);
        Undo();
        EXPECT_EQ(LayerGetColor(host_, id), colour);
        EXPECT_EQ(LayerGetReadOnly(host_, id), readOnly);
        EXPECT_EQ(LayerGetFrozen(host_, id), frozen);
        EXPECT_EQ(LayerGetVisible(host_, id), visible);
        EXPECT_EQ(LayerGetOrder(host_, id), order);
        EXPECT_EQ(LayerGetWidth(host_, id), width);
        EXPECT_EQ(LayerGetType(host_, id), type);
        // Put the value again for the rows that follow.
        ASSERT_EQ(Put(layer, row.member, row.put), S_OK);
        VariantClear(&row.put);
        VariantClear(&row.read);
    }
    // A line style the drawing does not have is refused before any record.
    const int steps = UndoSteps();
    // A failing put must leave no empty undo step behind, which is why the count is compared once
    // more.
    Args unknown{BstrArg("NoSuchStyle")};
    EXPECT_TRUE(FAILED(Put(layer, u"LineStyle", unknown[0])));
    EXPECT_EQ(UndoSteps(), steps);
}

TEST_F(LayersTest, BrushStyleIsTheDrawingsCurrentBrushStyleByNameObjectOrIndex) {
    IDispatch* layer = Add("Walls");
    // The brush style is not kept with the layer: it is a variable of the drawing, and the loop
    // below reads it here to see what the setter stored.
    TableStruct* vars = DrawingGetTableEx(host_, DRAWING_TABLE_VARIABLES);
    gx::ole::DispatchResult unset = Call(layer, u"BrushStyle");
    ASSERT_EQ(unset.hr, S_OK);
    // With no brush style set, reading succeeds and answers nothing, either as an empty value or
    // as a null object.
    EXPECT_TRUE(unset.value.vt == VT_EMPTY || (unset.value.vt == VT_DISPATCH && !unset.value.pdispVal));

    ASSERT_NE(BrushStyleNew(BrushStyleGetHandle(host_), "Hatched", BRUSH_KIND_HATCH), 0);
    IDispatch* brushes = Obj(drawing_, u"BrushStyles");
    Args hatched{BstrArg("Hatched")};
    IDispatch* hatchedObject = Obj(brushes, u"Item", hatched);
    ASSERT_NE(hatchedObject, nullptr);
    Args first{VarI4(0)};
    // The name of the first brush style is read from the drawing and not assumed, because the test
    // does not decide what stands at position 0.
    const std::string firstName = NameOf(Obj(brushes, u"Item", first));
    // Taken after BrushStyleNew, so that making the style cannot count as a step of the setter.
    const int steps = UndoSteps();
    struct Row {
        const char* trace;
        VARIANT put;
        std::string name;
    };
    Row rows[] = {{"name", BstrArg("Hatched"), "Hatched"},
                  {"index", VarI4(0), firstName},
                  {"object", Disp(hatchedObject), "Hatched"}};
    for (Row& row : rows) {
        SCOPED_TRACE(row.trace);
        ASSERT_EQ(Put(layer, u"BrushStyle", row.put), S_OK);
        char text[64] = {};
        ASSERT_NE(TableGetStringVar(vars, DRAWING_VAR_BRUSH_STYLE, text, sizeof text), 0);
        // Name, index and object all end as the style's name in the variable, and the getter turns
        // that name back into an object.
        EXPECT_EQ(std::string(text), row.name);
        EXPECT_EQ(NameOf(Obj(layer, u"BrushStyle")), row.name);
        VariantClear(&row.put);
    }
    EXPECT_EQ(UndoSteps(), steps) << "no notify record";

    Args unknown{BstrArg("No Such Brush")};
    gx::ole::DispatchResult refused = gx::ole::DispatchPut(layer, u"BrushStyle", unknown[0]);
    EXPECT_EQ(ScriptCode(refused), DISP_E_BADINDEX);
    char text[64] = {};
    TableGetStringVar(vars, DRAWING_VAR_BRUSH_STYLE, text, sizeof text);
    EXPECT_EQ(std::string(text), "Hatched") << "unchanged";
    // An unknown name is a bad index, but a real is refused for its type, even one that could
    // serve as a position.
    EXPECT_EQ(Put(layer, u"BrushStyle", VarR8(1.0)), DISP_E_TYPEMISMATCH);
}

TEST_F(LayersTest, MembersTheLayerDoesNotProvideAreUnimplemented) {
    IDispatch* layer = Add("Walls");
    // The layer itself is good, so the code comes from the member and not from a lost entry.
    for (const char16_t* member : {u"Properties", u"Style", u"PrintStyle"})
        EXPECT_EQ(ScriptCode(Call(layer, member)), E_NOTIMPL);
    Args name{BstrArg("Copy")};
    EXPECT_EQ(ScriptCode(Call(layer, u"Duplicate", name)), E_NOTIMPL);
}

TEST_F(LayersTest, CountIsTheNumberOfTheRootsChildrenOnTheLayer) {
    IDispatch* walls = Add("Walls");
    const TableEntry id = LayerGetID(host_, "Walls");
    GraphicStruct* root = DrawingRecCurrentRoot(host_);
    // Three graphics go on Walls and one on entry 1, which is the layer named "0". The odd one
    // sits between the others, so the count cannot stop at the first graphic of another layer.
    for (TableEntry layer : {id, TableEntry(1), id, id}) {
        GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
        GraphicSetLayer(g, layer);
        ASSERT_NE(GraphicAdd(root, g), nullptr);
    }
    EXPECT_EQ(Long(walls, u"Count"), 3);
    EXPECT_EQ(Long(Item("0"), u"Count"), 1);
}

// ---- Delete -----------------------------------------------------------------------------------------

TEST_F(LayersTest, DeleteRefusesLayerOneTheSpecialLayersAndBlockedDrawings) {
    // The same text is expected for all six refusals, whether the layer or the drawing's flags are
    // the cause.
    const char* refusal = "The object cannot be deleted because other objects have references to it.";
    IDispatch* constraints = Add("$constraints");
    IDispatch* construction = Add("$Construction");
    IDispatch* walls = Add("Walls");
    struct Row {
        const char* trace;
        IDispatch* layer;
        DWORD flags;
    };
    // The first three rows are refused for the layer itself and set no flags. The last three use
    // Walls, which the next test deletes without trouble, so there the flag alone stands in the
    // way.
    const Row rows[] = {{"layer 1", Item("0"), 0},          {"$constraints", constraints, 0},
                        {"$Construction", construction, 0}, {"flag 0x8", walls, 0x8},
                        {"flag 0x10", walls, 0x10},         {"flag 0x20", walls, 0x20}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.trace);
        ASSERT_NE(row.layer, nullptr);
        const LONG id = Long(row.layer, u"_TableEntryID");
        // The flag is on only during Delete and goes off before any check, so a failed check
        // cannot leave the drawing blocked for the next row.
        HostDrawingSetFlagBits(host_, row.flags, true);
        gx::ole::DispatchResult r = Call(row.layer, u"Delete");
        HostDrawingSetFlagBits(host_, row.flags, false);
        EXPECT_EQ(ScriptCode(r), E_FAIL);
        EXPECT_EQ(ErrorText(r), refusal);
        EXPECT_TRUE(IsTableEntryExists(LayerGetHandle(host_), id));
    }
}

TEST_F(LayersTest, DeleteDisposesOfTheLayerUndoBringsItBackAndTheOldObjectLeavesItAlone) {
    IDispatch* walls = Add("Walls", {VarMissing(), VarMissing(), VarMissing(), VarI4(0xFF)});
    const TableEntry id = LayerGetID(host_, "Walls");
    // A graphic on the layer shows what happens to the contents: deleting Walls does not delete it
    // or fail because of it, but moves it to layer 1.
    GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
    GraphicSetLayer(g, id);
    ASSERT_NE(GraphicAdd(DrawingRecCurrentRoot(host_), g), nullptr);
    const int steps = UndoSteps();

    ASSERT_EQ(ScriptCode(Call(walls, u"Delete")), S_OK);
    EXPECT_EQ(LayerGetID(host_, "Walls"), 0);
    EXPECT_EQ(GraphicGetLayer(g), TableEntry(1));
    // Moving the graphic and removing the layer make up one step, so the single Undo below brings
    // back both.
    EXPECT_EQ(UndoSteps(), steps + 1);
    // The object let its entry go: it answers as an object without an entry.
    EXPECT_EQ(Long(walls, u"_TableEntryID"), 0);
    char noEntry[260] = {};
    // The expected text is loaded from the host's own strings, so the test does not depend on its
    // wording.
    DBAPILoadString(HOST_STRING_NO_ENTRY, noEntry, sizeof noEntry);
    EXPECT_EQ(TextOf(walls, u"Name"), noEntry);

    Undo();
    ASSERT_EQ(LayerGetID(host_, "Walls"), id) << "the same id again";
    EXPECT_EQ(GraphicGetLayer(g), id);
    // The stale object does not reach the layer that has its old id now.
    EXPECT_EQ(Put(walls, u"Color", VarI4(0x00FF00)), S_FALSE);
    EXPECT_EQ(ScriptCode(Call(walls, u"Delete")), S_FALSE);
    EXPECT_EQ(LayerGetColor(host_, id), 0xFF);
    EXPECT_TRUE(IsTableEntryExists(LayerGetHandle(host_), id));
    // A new object of the layer works.
    IDispatch* again = Item("Walls");
    ASSERT_NE(again, nullptr);
    // The old object is still held, so its address cannot have been used again and the two
    // pointers are sure to differ.
    EXPECT_NE(again, walls);
    EXPECT_EQ(Long(again, u"Color"), 0xFF);
}

} // namespace layers_test
