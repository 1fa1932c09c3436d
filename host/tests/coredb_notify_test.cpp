// The notify engine: listeners advised on objects and codes, their arguments, locks and frozen
// drawings, notify records and the SDK's scope classes around a change.
#include "coredb_fixture.h"
#include "appapi.h"

#include <gxres.h>
#include <windows.h>

#include <functional>
#include <stdexcept>

namespace {

// What a listener heard: its own name in the order of calls, and the arguments of the last call.
struct NfHeard {
    // May stay null when the order of calls does not matter.
    std::vector<std::string>* order = nullptr;
    std::string name;
    int calls = 0;
    int lastCode = 0;
    int lastArgc = 0;
    void* lastObject = nullptr;
    std::function<void(DbNotifyRecord*)> during; // runs inside the call
};

// The sink record is the NfHeard given to Advise. The counters are updated before `during` runs,
// so that function already sees this call counted.
int NfListen(int code, void* sinkRecord, int argc, DbNotifyRecord* record, int) {
    auto* heard = static_cast<NfHeard*>(sinkRecord);
    ++heard->calls;
    heard->lastCode = code;
    heard->lastArgc = argc;
    heard->lastObject = record->object;
    if (heard->order) heard->order->push_back(heard->name);
    if (heard->during) heard->during(record);
    return 0;
}

// Sends `code` on the drawing with the drawing as its only argument.
int NfSend(DrawingStruct* d, int code) {
    CDbnfGraphicVariant drawing(d);
    // The answer is the number of listeners called. The variant lives until the send returns, so
    // its argument stays valid throughout.
    return NotifyEngineNotify(nullptr, __FILE__, __LINE__, code, 1, 1, &drawing);
}

std::vector<std::string> NfCallNames() {
    std::vector<std::string> names;
    for (const HostDbCall& c : HostDbCalls())
        names.push_back(c.function);
    return names;
}

// A string table of the test binary: 0x7E10 a 40-character title, 0x7E11 missing.
constexpr UINT kNfLongTitle = 0x7E10;
// Falls in the same block of sixteen strings as the title, where its entry has length zero.
constexpr UINT kNfMissingTitle = 0x7E11;

// Builds a Windows string table block in memory and registers it for this binary. The block, the
// entry and the registration are static, so the work is done once and the pointers in the entry
// stay valid.
HINSTANCE NfTestResources() {
    static const std::vector<uint8_t> block = [] {
        std::vector<uint8_t> b;
        // Strings in such a block are a 16-bit length followed by UTF-16 units, low byte first,
        // with no terminator.
        auto put = [&b](const std::u16string& text) {
            b.push_back(uint8_t(text.size()));
            b.push_back(uint8_t(text.size() >> 8));
            for (char16_t c : text) {
                b.push_back(uint8_t(c));
                b.push_back(uint8_t(c >> 8));
            }
        };
        put(u"Move the selected graphics to the layer!"); // 40 characters
        // A block has room for exactly sixteen strings, so fifteen empty ones follow the title.
        for (int i = 1; i < 16; ++i)
            put(u"");
        return b;
    }();
    // Type 6 is a string table. Blocks are numbered from 1: 0x7E10 / 16 + 1 = 0x7E2, and the title
    // is at index 0 in it.
    static const gx::ResourceEntry entries[] = {
        {nullptr, 6, nullptr, uint16_t(kNfLongTitle / 16 + 1), block.data(), uint32_t(block.size())},
    };
    static const bool registered = gx::RegisterModuleResources(reinterpret_cast<const void*>(&NfTestResources),
                                                               entries, std::size(entries), "coredb_notify_test");
    EXPECT_TRUE(registered);
    return GetModuleHandleA(nullptr);
}

} // namespace

class NotifyEngineTest : public DrawingTest {
protected:
    // The NfHeard objects are locals of the test body and are gone by now, so the listeners must
    // be dropped before the base class closes the drawing.
    void TearDown() override {
        UnadviseAll();
        DrawingTest::TearDown();
    }
    // Remembers the object with the cookie, since a cookie counts only together with the object it
    // was advised on. `heard` is held by address and must live until it is unadvised.
    int Advise(void* object, NfHeard& heard, int code) {
        const int cookie = NotifyEngineAdviseDbNotify(object, NfListen, &heard, 1, code);
        advised_.push_back({object, cookie});
        return cookie;
    }
    void UnadviseAll() {
        // A code count of 0 drops the listener for all its codes. Cookies that a test has already
        // given up may come by again; they answer 0 and change nothing.
        for (auto [object, cookie] : advised_)
            NotifyEngineUnadviseDbNotify(object, cookie, nullptr, 0);
        advised_.clear();
    }
    std::vector<std::pair<void*, int>> advised_;
};

// Who hears a notification, as advise, unadvise, locks and freezing leave it.
TEST_F(NotifyEngineTest, WhoHears) {
    // `arrange` sets up the listeners, `heard` is the number of calls expected, and `after` takes
    // back a state on the drawing that would silence the rows that follow.
    struct Row {
        const char* name;
        std::function<void(DrawingStruct* other, NfHeard& heard)> arrange;
        int heard;
        std::function<void(DrawingStruct*)> after;
    };
    const std::vector<Row> rows = {
        {"advised on the drawing for the code", [this](auto*, auto& h) { Advise(d_, h, 40); }, 1, {}},
        {"another code", [this](auto*, auto& h) { Advise(d_, h, 41); }, 0, {}},
        {"another drawing", [this](auto* other, auto& h) { Advise(other, h, 40); }, 0, {}},
        {"every object", [this](auto*, auto& h) { Advise(nullptr, h, 40); }, 1, {}},
        {"unadvised",
         [this](auto*, auto& h) {
             const int cookie = Advise(d_, h, 40);
             // Here the count is 1 and the code itself follows.
             EXPECT_EQ(NotifyEngineUnadviseDbNotify(d_, cookie, nullptr, 1, 40), 1);
         },
         0, {}},
        {"a never-advised cookie unadvised does nothing",
         [this](auto* other, auto& h) {
             const int cookie = Advise(d_, h, 40);
             // First a cookie that was not handed out, then a real one on the wrong object; the
             // listener survives both.
             EXPECT_EQ(NotifyEngineUnadviseDbNotify(d_, cookie + 100, nullptr, 0), 0);
             EXPECT_EQ(NotifyEngineUnadviseDbNotify(other, cookie, nullptr, 0), 0);
         },
         1, {}},
        {"a sink lock without sink does nothing",
         [this](auto*, auto& h) { EXPECT_EQ(NotifyEngineLockNotifyRecordSink(d_, 1, NfListen), 0); }, 0, {}},
        {"a locked sink is told, and still called",
         [this](auto*, auto& h) {
             Advise(d_, h, 40);
             // Locking a sink is acknowledged with 1 but does not stop delivery, unlike locking
             // the record below.
             EXPECT_EQ(NotifyEngineLockNotifyRecordSink(d_, 1, NfListen), 1);
         },
         1, {}},
        {"frozen drawing",
         [this](auto*, auto& h) {
             Advise(d_, h, 40);
             NotifyEngineFreezeDbNotify(d_, 1, 0);
         },
         0, [](DrawingStruct* d) { NotifyEngineFreezeDbNotify(d, 0, 0); }},
        {"locked record",
         [this](auto*, auto& h) {
             Advise(d_, h, 40);
             NotifyEngineOpenNotifyRecord(d_, nullptr);
             // A lock needs an open record to act on. The record stays open through the send and
             // is closed by `after`, which also ends the lock.
             EXPECT_EQ(NotifyEngineLockNotifyRecord(d_, 1), 1);
         },
         0, [](DrawingStruct* d) { NotifyEngineCloseNotifyRecord(d, 0); }},
        {"a record lock ends with the record",
         [this](auto*, auto& h) {
             Advise(d_, h, 40);
             NotifyEngineOpenNotifyRecord(d_, nullptr);
             NotifyEngineLockNotifyRecord(d_, 1);
             NotifyEngineCloseNotifyRecord(d_, 0);
         },
         1, {}},
        {"no record open: nothing to lock",
         [this](auto*, auto& h) {
             Advise(d_, h, 40);
             EXPECT_EQ(NotifyEngineLockNotifyRecord(d_, 1), 0);
         },
         1, {}},
    };
    DrawingStruct* other = HostDrawingNew(app_);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        NfHeard heard;
        row.arrange(other, heard);
        // The number the engine reports and the number the listener counted are checked
        // separately.
        EXPECT_EQ(NfSend(d_, 40), row.heard);
        EXPECT_EQ(heard.calls, row.heard);
        if (row.after) row.after(d_);
        // `heard` dies at the end of this pass, so its listener has to go first.
        UnadviseAll();
    }
    // Closing a drawing drops the listeners advised on it.
    NfHeard heard;
    Advise(other, heard, 40);
    const int cookie = advised_.back().second;
    HostDrawingClose(&other);
    // The closed drawing's old pointer value is taken from the remembered pair, as the close was
    // given the address of `other`. The answer 0 means the cookie is already gone.
    EXPECT_EQ(NotifyEngineUnadviseDbNotify(advised_.back().first, cookie, nullptr, 0), 0);
    // Leaves nothing for TearDown to unadvise on the closed drawing.
    advised_.clear();
}

TEST_F(NotifyEngineTest, ListenersInAdviseOrderAndArgumentsAsWritten) {
    std::vector<std::string> order;
    NfHeard first, second, everyObject;
    first.order = second.order = everyObject.order = &order;
    first.name = "first";
    second.name = "second";
    everyObject.name = "every";
    Advise(d_, first, 43);
    // Advised between the two drawing listeners, so the order checked below proves that calls
    // follow the order of advising and not the kind of object.
    Advise(nullptr, everyObject, 43);
    Advise(d_, second, 43);

    GraphicStruct* g = NewGraphic(GRAPHIC_KIND_PLAIN);
    GraphicAdd(DrawingGetModelRoot(d_), g);
    MatrixStruct* m = MatrixNewEx();
    // The matrix is passed on row by row, so row 3, column 0 arrives as value 3 * 4 + 0 = 12.
    MatrixSetElement(m, 3, 0, 10.0); // the x translation
    // The first listener reads every argument and vetoes; the second sees the veto.
    first.during = [&](DbNotifyRecord* r) {
        ASSERT_EQ(r->count, 4);
        EXPECT_EQ(r->args[0]->vt, VT_UI4);
        // The record's object is the first argument, the drawing, turned back into a pointer.
        EXPECT_EQ(r->object, d_);
        EXPECT_EQ(r->args[1]->vt, VT_UI4);
        // A graphic travels as a 32-bit number and has to be mapped back to its pointer.
        EXPECT_EQ(I4ToHostHandle(INT32(r->args[1]->ulVal)), g);
        EXPECT_EQ(GraphicRecNotifyCount(g), 1); // counted while the argument lives
        ASSERT_EQ(r->args[2]->vt, VT_ARRAY | VT_R8);
        ASSERT_EQ(r->args[2]->parray->rgsabound[0].cElements, 16u);
        const auto* values = static_cast<const double*>(r->args[2]->parray->pvData);
        EXPECT_EQ(values[12], 10.0); // row 3, column 0
        EXPECT_EQ(values[0], 1.0);
        // The flag is passed by reference, so what a listener writes reaches `veto` and the
        // listeners called after it.
        ASSERT_EQ(r->args[3]->vt, VT_BYREF | VT_BOOL);
        EXPECT_EQ(*r->args[3]->pboolVal, VARIANT_FALSE);
        *r->args[3]->pboolVal = VARIANT_TRUE;
    };
    second.during = [](DbNotifyRecord* r) { EXPECT_EQ(*r->args[3]->pboolVal, VARIANT_TRUE); };
    VARIANT_BOOL veto = VARIANT_FALSE;
    {
        // The inner scope ends the variants before the count on the graphic is checked; their
        // destructors give it back.
        CDbnfGraphicVariant drawing(d_);
        CDbnfGraphicVariant graphic(g);
        CDbnfMatrixVariant matrix(m);
        VARIANT flag;
        VariantInit(&flag);
        flag.vt = VT_BYREF | VT_BOOL;
        flag.pboolVal = &veto;
        // Four arguments follow the count of 4, and three listeners are called.
        EXPECT_EQ(NotifyEngineNotify(nullptr, __FILE__, __LINE__, 43, 1, 4, &drawing, &graphic, &matrix, &flag), 3);
    }
    EXPECT_EQ(veto, VARIANT_TRUE);
    EXPECT_EQ(GraphicRecNotifyCount(g), 0);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "every", "second"}));
    MatrixDispose(&m);
}

TEST_F(NotifyEngineTest, ListenersMayUnadviseAndAdviseDuringACall) {
    NfHeard a, b, late;
    int cookieB = 0;
    a.during = [&](DbNotifyRecord*) {
        // `cookieB` is captured by reference because it gets its value only after this function is
        // set up.
        NotifyEngineUnadviseDbNotify(d_, cookieB, nullptr, 0); // b is not called any more
        Advise(d_, late, 40);                                  // heard from the next call on
    };
    Advise(d_, a, 40);
    cookieB = Advise(d_, b, 40);
    // Only `a` counts: `b` was dropped before its turn, and `late` was not yet advised when the
    // send began.
    EXPECT_EQ(NfSend(d_, 40), 1);
    EXPECT_EQ(b.calls, 0);
    EXPECT_EQ(late.calls, 0);
    // Cleared so that the next send does not advise `late` a second time; `a` and `late` then make
    // 2.
    a.during = nullptr;
    EXPECT_EQ(NfSend(d_, 40), 2);
    EXPECT_EQ(late.calls, 1);
}

TEST_F(NotifyEngineTest, GraphicVariantCountsAndTraces) {
    GraphicStruct* g = NewGraphic(GRAPHIC_KIND_PLAIN);
    // The trace switch is global, so its old value is kept and put back below.
    const int tracing = g_bKVDebugEnable;
    g_bKVDebugEnable = 1;
    HostTraceClear();
    {
        CDbnfGraphicVariant counted(g);
        // The second argument 0 leaves the count alone, so two variants on one graphic give a
        // count of 1.
        CDbnfGraphicVariant uncounted(g, 0);
        EXPECT_EQ(GraphicRecNotifyCount(g), 1);
        EXPECT_EQ(counted.Pointer(), g);
        // At the end of the scope the counted variant finds 0, leaves it there and traces the
        // first of the two lines expected below.
        GraphicRecSetNotifyCount(g, 0); // someone else released it: the destructor must not wrap
    }
    EXPECT_EQ(GraphicRecNotifyCount(g), 0);
    // With this bit set, making a variant of the graphic traces the second line.
    GraphicRecSetFlags(g, GraphicRecFlags(g) | 0x80);
    {
        CDbnfGraphicVariant cosmetic(g);
    }
    {
        // A graphic disposed of while an argument holds it: the argument no longer finds it.
        GraphicStruct* gone = NewGraphic(GRAPHIC_KIND_PLAIN);
        CDbnfGraphicVariant held(gone);
        GraphicDispose(&gone);
        // The pointer is looked up again on each request, so a disposed graphic gives null and not
        // a stale address. Releasing this argument adds no trace line.
        EXPECT_EQ(held.Pointer(), nullptr);
    }
    g_bKVDebugEnable = tracing;
    std::vector<std::string> lines;
    for (const HostTraceLine& l : HostTraceLines())
        lines.push_back(l.text);
    EXPECT_EQ(lines, (std::vector<std::string>{"Wrong DBNF referecence count",
                                               "Cosmetic graphic shouldn't be passed into notify"}));
    // The cast selects the pointer constructor; a null pointer makes an empty variant, while a
    // ULONG is stored as the number it is.
    CDbnfGraphicVariant none(static_cast<const void*>(nullptr));
    EXPECT_EQ(none.vt, VT_EMPTY);
    CDbnfGraphicVariant number(ULONG(47));
    EXPECT_EQ(number.vt, VT_UI4);
    EXPECT_EQ(number.ulVal, 47u);
    GraphicDispose(&g);
}

TEST_F(NotifyEngineTest, UndoRecordTitlesAndNullDrawings) {
    HINSTANCE resources = NfTestResources();
    struct Row {
        const char* name;
        UINT id;
        std::string title;
    };
    for (const Row& row : {Row{"cut at 31", kNfLongTitle, "Move the selected graphics to t"},
                           Row{"missing string", kNfMissingTitle, ""}}) {
        SCOPED_TRACE(row.name);
        {
            // Declared first and so destroyed last: the notify record closes inside the undo
            // record, and its change belongs to the titled step.
            CUndoRecord undo(resources, d_, row.id, 0);
            GraphicStruct* g = NewGraphic(GRAPHIC_KIND_PLAIN);
            GraphicAdd(DrawingGetModelRoot(d_), g);
            CDbnfNotifyRecord record(d_);
            kvNotifyEngineAddGraphicAddNotify(d_, g, nullptr, 0);
        }
        // Filled beforehand so that a missing title shows as text cleared by the call, not as a
        // buffer left untouched.
        char title[64] = "stale";
        EXPECT_EQ(UndoEngineGetStepTitle(d_, 0, 0, title, sizeof title), int(row.title.size()));
        EXPECT_EQ(std::string(title), row.title);
    }
    // A null drawing and a table without owner start nothing; an owned table starts on its drawing.
    HostClearDbCalls();
    {
        CUndoRecord none(resources, static_cast<DrawingStruct*>(nullptr), kNfLongTitle, 0);
        EXPECT_EQ(none.m_drawing, nullptr);
    }
    EXPECT_TRUE(HostDbCalls().empty());
    {
        // The scope finds the drawing through the owner of the layer table.
        CUndoRecord layers(resources, LayerGetHandle(d_), kNfLongTitle, 0);
        EXPECT_EQ(layers.m_drawing, d_);
    }
    // Two scopes ran, but one start and one end were called: the null drawing reached neither.
    EXPECT_EQ(NfCallNames(), (std::vector<std::string>{"UndoEngineStartRecord", "UndoEngineEndRecord"}));
}

// A scope closes its record on every exit, an exception included.
TEST_F(NotifyEngineTest, ScopesThatThrowKeepTheLogBalanced) {
    GraphicStruct* g = NewGraphic(GRAPHIC_KIND_PLAIN);
    GraphicAdd(DrawingGetModelRoot(d_), g);
    // Cleared after the graphic is in place, so the calls checked below come from the scopes and
    // what runs inside them.
    HostClearDbCalls();
    EXPECT_THROW(
        {
            CDbnfNotifyRecord outer(d_);
            CDbnfDrawingNotifyRecord inner(d_, nullptr);
            kvNotifyEngineAddGraphicIDChangeNotify(d_, g, 0);
            EXPECT_EQ(HostNotifyRecordDepth(d_), 2);
            throw std::runtime_error("host call failed");
        },
        std::runtime_error);
    EXPECT_EQ(HostNotifyRecordDepth(d_), 0);
    int depth = 0;
    // Two pairs of functions open and close records, and both move the same depth: up to 2 and
    // back to 0. Dropping below zero would mean a close without its open.
    for (const HostDbCall& c : HostDbCalls()) {
        if (c.function == "kvNotifyEngineStartNotifyRecord" || c.function == "NotifyEngineOpenNotifyRecord") ++depth;
        if (c.function == "kvNotifyEngineEndNotifyRecord" || c.function == "NotifyEngineCloseNotifyRecord") --depth;
        EXPECT_GE(depth, 0);
    }
    EXPECT_EQ(depth, 0);
    // The two nested records make a single step, since it is the outermost one that ends it.
    EXPECT_EQ(UndoEngineGetStepCount(d_, 0), 1); // what ran before the throw is one step
    // A null drawing is passed on and records nothing.
    {
        CDbnfNotifyRecord none(nullptr);
        EXPECT_EQ(kvNotifyEngineAddGraphicIDChangeNotify(nullptr, g, 0), 0);
    }
    EXPECT_EQ(UndoEngineGetStepCount(d_, 0), 1);
}
