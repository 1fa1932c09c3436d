// The main frame (its input field, the palettes' registered messages, the enable state of commands),
// the command table with its slots of IHostApplication and IHostCommands, and the application's
// IVbtEvents connection point.
#include "coredb_fixture.h"

#include "hostcom.h"

#include <afxwin.h>
#include <coredb.h>
#include <gxole.h>
#include <gxwin.h>
#include <hostcommands.h>
#include <hostframe.h>
#include <hosttools.h>
#include <ocidl.h>

#include <string>
#include <vector>

namespace {

// An application with its COM object, as the host makes it, and a drawing.
class FrameTest : public HostTest {
protected:
    // The base set-up runs first, then app_, which the base class declares, is set to an
    // application made together with its COM object. The order matters: the command ids are reset
    // before the built-in commands are added, because the first test expects base_ to equal
    // kHostCommandIdFirst.
    void SetUp() override {
        HostTest::SetUp();
        app_ = AppNewEx(nullptr, 0, "", 0, "frame", 0, nullptr, &object_);
        ASSERT_TRUE(app_);
        d_ = HostDrawingNew(app_);
        HostResetCommandIds();
        base_ = HostAddBuiltInCommands(app_);
        frame_ = AppGetWindow(app_);
        ASSERT_TRUE(frame_);
        // The result is dropped on purpose. RegisteredRequestsAreKeptAnsweredAndLogged compares
        // the whole log, so a message left over from making the frame would fail it.
        HostTakeMainWindowLog();
    }
    void TearDown() override {
        HostResetCommandIds();
        // d_ is null when a test has closed the drawing through File|Close, and then there is
        // nothing left to close here.
        if (d_) HostDrawingClose(&d_);
        if (object_) object_->Release();
        HostTest::TearDown();
    }
    // Goes from the application's custom interface to IHostApplication by QueryInterface and drops
    // the first reference, since the second keeps the object alive. The caller owns the result and
    // must release it. It is null if either step gives nothing, which is why each test asserts it
    // first.
    IHostApplication* Host() {
        IHostCustomApplication* custom = AppGetCustomInterface(app_);
        IHostApplication* host = nullptr;
        if (custom) custom->QueryInterface(IID_IHostApplication, reinterpret_cast<void**>(&host));
        if (custom) custom->Release();
        return host;
    }
    // An unknown path gives 0, so a misspelt path does not stop a test here but shows up as a
    // wrong id in the check that uses it.
    LONG Id(const std::string& path) {
        HostCommandInfo info;
        return HostFindCommandByPath(app_, path, &info) ? info.id : 0;
    }
    LONG base_ = 0;
    HWND frame_ = nullptr;
    IUnknown* object_ = nullptr;
    DrawingStruct* d_ = nullptr;
};

// The variant type picks how the host reads the number: VT_UI4 is a command id, VT_I4 a position
// in the command list. Writing lVal serves both, because lVal and ulVal share the same 32 bits of
// the union.
VARIANT Key(VARTYPE vt, LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    v.lVal = value;
    return v;
}

// A VT_BSTR argument that frees its text.
struct PathArg {
    explicit PathArg(const char16_t* text) {
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(text);
    }
    // Used as a temporary in a call, the argument lives until the full expression ends, so the
    // text is still there while the host reads it and is freed right after.
    ~PathArg() { VariantClear(&v); }
    VARIANT v;
};

// Takes ownership of the text: it is freed here and the caller must not read its pointer again. A
// null text gives "", so a call that failed and left the pointer null compares equal to an empty
// expected string.
std::string Take(BSTR text) {
    std::string out = text ? gx::WideToAnsi(text) : "";
    SysFreeString(text);
    return out;
}

TEST_F(FrameTest, BuiltInCommandsTakeTheFirstIdsOnce) {
    EXPECT_EQ(base_, kHostCommandIdFirst);
    EXPECT_EQ(HostAddBuiltInCommands(app_), base_) << "a second call adds nothing";
    // The place in this list is the offset from base_: Draw|Line is base_ + 0, Edit|Paste base_ +
    // 6 and Tools|Sample base_ + 7. Adding or moving a built-in command means changing this list
    // too, and the offsets the other tests use.
    const std::vector<std::string> paths = {"Draw|Line",  "Draw|Circle|CenterAndPoint", "View|Redraw", "Edit|Undo",
                                            "Edit|Redo",  "File|Close", "Edit|Paste", "Tools|Sample"};
    for (size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(Id(paths[i]), base_ + LONG(i)) << paths[i];
    // The edit-select command has a fixed id of its own and takes none from the run. With eight
    // paths listed, the next allocated id is therefore base_ + 8.
    EXPECT_EQ(Id("Edit|ACSelect"), kHostCommandEditSelect);
    // A tool library loaded afterwards takes the ids after them.
    EXPECT_EQ(HostAllocateCommandIds(1), base_ + LONG(paths.size()));
}

TEST_F(FrameTest, CommandSlotsAnswerByIdPositionAndPath) {
    IHostApplication* host = Host();
    ASSERT_TRUE(host);
    // Positions run from 0 to count - 1. The rows below try the last valid one, which is the
    // edit-select command, and the first invalid one on either side, count and -1.
    const LONG count = LONG(HostListCommands(app_).size());
    struct Row {
        VARIANT key;
        HRESULT ok;
        std::string path;
    } rows[] = {
        {Key(VT_UI4, base_), S_OK, "Draw|Line"},
        {Key(VT_UI4, kHostCommandEditSelect), S_OK, "Edit|ACSelect"},
        {Key(VT_I4, count - 1), S_OK, "Edit|ACSelect"},
        {Key(VT_I4, count), E_INVALIDARG, ""},
        {Key(VT_I4, -1), E_INVALIDARG, ""},
        {Key(VT_UI4, 40000), E_INVALIDARG, ""},
    };
    for (Row& r : rows) {
        // Set to null for each row, so that a refused key, which should deliver no text, compares
        // as "" with the row's path.
        BSTR path = nullptr;
        EXPECT_EQ(host->GetCommandMenuPath(r.key, &path), r.ok) << r.path;
        EXPECT_EQ(Take(path), r.path);
    }
    BSTR text = nullptr;
    // The path is given in lower case while the command is Edit|Undo, so this also checks that the
    // lookup by path ignores case.
    EXPECT_EQ(host->GetCommandDescription(PathArg(u"edit|undo").v, &text), S_OK);
    EXPECT_EQ(Take(text), "Takes back the last step");
    EXPECT_EQ(host->GetCommandDescription(PathArg(u"Edit|Nothing").v, &text), E_INVALIDARG);
    EXPECT_EQ(host->GetCommandAliases(Key(VT_UI4, Id("Tools|Sample")), &text), S_OK);
    EXPECT_EQ(Take(text), "smp,sample");

    // By menu path only plain commands; tools and the edit-select command by name or path (slot 32).
    struct Find {
        const char16_t* path;
        HRESULT ok;
        LONG id;
    } finds[] = {{u"View|Redraw", S_OK, base_ + 2},
                 {u"Draw|Line", E_INVALIDARG, 0},
                 {u"Edit|ACSelect", E_INVALIDARG, 0},
                 {u"no|such", E_INVALIDARG, 0}};
    for (const Find& f : finds) {
        // Starts at -1, a value no row expects. The failing rows expect 0, so they pass only if
        // the host writes the out value even when it returns E_INVALIDARG.
        LONG id = -1;
        EXPECT_EQ(host->FindCommandByPath(PathArg(f.path).v, &id), f.ok);
        EXPECT_EQ(id, f.id);
    }
    // The same command answers to its command name and to its menu path, although
    // FindCommandByPath above refuses that very path.
    for (const char* name : {"CMD_AC_EDIT_SELECT", "Edit|ACSelect"}) {
        LONG id = 0;
        EXPECT_EQ(host->FindToolCommand(const_cast<char*>(name), &id), S_OK) << name;
        EXPECT_EQ(id, kHostCommandEditSelect);
    }
    host->Release();
}

TEST_F(FrameTest, RunningACommandSendsItToTheFrameAsAMenuChoice) {
    IHostApplication* host = Host();
    ASSERT_TRUE(host);
    const LONG redraw = Id("View|Redraw");
    EXPECT_EQ(host->RunCommand(Key(VT_UI4, redraw)), S_OK);
    // Taking the events also empties the list, so each later check sees only what ran since. For
    // View|Redraw the entry is "run ", then base_ + 2, then the path.
    EXPECT_EQ(HostTakeFrameEvents(), std::vector<std::string>{"run " + std::to_string(redraw) + " View|Redraw"});
    // The log can hold other messages besides the command, so one match anywhere is enough. The
    // low word of a WM_COMMAND's wParam carries the command id.
    bool logged = false;
    for (const HostWindowMessage& m : HostTakeMainWindowLog())
        logged = logged || (m.message == WM_COMMAND && LOWORD(m.wParam) == redraw);
    EXPECT_TRUE(logged) << "the frame logs the command it ran";
    // A command without a menu path (the application's own TEXT) is named by its command name.
    HostCommandInfo text;
    // These two assertions are the precondition of the next check: only a command that exists and
    // has an empty menu path shows that the event falls back to the command name.
    ASSERT_TRUE(HostFindCommand(app_, HostDefaultToolBase + 3, &text));
    ASSERT_EQ(text.menuPath, "");
    EXPECT_TRUE(HostRunCommand(app_, HostDefaultToolBase + 3));
    EXPECT_EQ(HostTakeFrameEvents(), std::vector<std::string>{"run " + std::to_string(HostDefaultToolBase + 3) + " TEXT"});
    HostToolRunner::Instance().EndAll();
    // A disabled command does not run; an unknown one fails.
    EXPECT_EQ(host->RunCommand(Key(VT_UI4, Id("Edit|Paste"))), S_OK);
    EXPECT_TRUE(HostTakeFrameEvents().empty());
    EXPECT_EQ(host->RunCommand(Key(VT_UI4, 40000)), E_INVALIDARG);
    // File|Close closes the active drawing.
    AppRecSetActiveDrawing(app_, d_);
    EXPECT_EQ(host->RunCommand(Key(VT_UI4, Id("File|Close"))), S_OK);
    EXPECT_EQ(AppRecActiveDrawing(app_), nullptr);
    // The command has already closed the drawing, so the pointer is cleared to keep TearDown from
    // closing it a second time.
    d_ = nullptr;
    host->Release();
}

TEST_F(FrameTest, CommandObjectsComeByIdAndInOrder) {
    IHostApplication* host = Host();
    ASSERT_TRUE(host);
    IHostCommands* commands = nullptr;
    // The command collection is reached by QueryInterface on the application object. It is a
    // reference of its own and is released separately at the end.
    ASSERT_EQ(host->QueryInterface(IID_IHostCommands, reinterpret_cast<void**>(&commands)), S_OK);
    IHostCommand* command = nullptr;
    ASSERT_EQ(commands->GetCommand(Key(VT_UI4, Id("Tools|Sample")), &command), S_OK);
    BSTR text = nullptr;
    EXPECT_EQ(command->GetName(0, &text), S_OK);
    EXPECT_EQ(Take(text), "CMD_TOOLS_SAMPLE");
    EXPECT_EQ(command->GetAliases(nullptr, &text), S_OK);
    EXPECT_EQ(Take(text), "smp,sample");
    command->Release();
    EXPECT_EQ(commands->GetCommand(Key(VT_UI4, 40000), &command), E_INVALIDARG);

    IUnknown* unknown = nullptr;
    ASSERT_EQ(commands->EnumCommands(&unknown), S_OK);
    IEnumVARIANT* e = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&e)), S_OK);
    // EnumCommands hands out a plain IUnknown. Once the IEnumVARIANT reference is held, the first
    // one can go without ending the enumerator.
    unknown->Release();
    std::vector<std::string> names;
    VARIANT item;
    ULONG fetched = 0;
    // One item is asked for at a time. Next returns S_FALSE when it cannot deliver the number
    // asked for, which ends the loop after the last command.
    while (e->Next(1, &item, &fetched) == S_OK && fetched == 1) {
        IHostCommand* c = nullptr;
        item.punkVal->QueryInterface(IID_IHostCommand, reinterpret_cast<void**>(&c));
        // Clearing the variant releases the reference the enumerator put in it. That has to come
        // after the QueryInterface above, which gives c a reference of its own.
        VariantClear(&item);
        ASSERT_TRUE(c);
        c->GetName(0, &text);
        names.push_back(Take(text));
        c->Release();
    }
    e->Release();
    // The expected names come from the host's own list, so the enumeration must match it in number
    // and in order. The edit-select command comes last here as it does in the lookup by position.
    std::vector<std::string> expected;
    for (const HostCommandInfo& c : HostListCommands(app_))
        expected.push_back(c.commandName);
    EXPECT_EQ(names, expected);
    EXPECT_EQ(names.back(), "CMD_AC_EDIT_SELECT");
    commands->Release();
    host->Release();
}

// The enabled state the frame gives a command through CCmdUI::DoUpdate.
class EnableProbe : public CCmdUI {
public:
    // Enable is virtual, so the call made inside DoUpdate lands here. The state is noted first,
    // then the base class does its usual work.
    void Enable(BOOL on) override {
        enabled = on;
        CCmdUI::Enable(on);
    }
    // -1 is neither TRUE nor FALSE, so a row whose command never gets an Enable call fails instead
    // of passing by chance.
    BOOL enabled = -1;
};

TEST_F(FrameTest, TheFrameIsAPermanentFrameWindowThatAnswersTheEnableTest) {
    // FromHandlePermanent looks only among windows attached to a lasting CWnd and does not make a
    // temporary wrapper as FromHandle does. A non-null result therefore proves that the frame has
    // a real object behind it.
    CWnd* frame = CWnd::FromHandlePermanent(frame_);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->IsKindOf(RUNTIME_CLASS(CFrameWnd)));
    struct Row {
        LONG id;
        BOOL enabled;
    } rows[] = {{Id("Edit|Undo"), TRUE}, {Id("Edit|Paste"), FALSE}, {Id("Draw|Line"), TRUE}, {40000, FALSE}};
    for (const Row& r : rows) {
        // A new probe for each row brings enabled back to -1, so no row can inherit the answer of
        // the row before.
        EnableProbe probe;
        probe.m_nID = UINT(r.id);
        // TRUE asks DoUpdate to disable a command for which no handler is found. That is how
        // 40000, which names no command, ends up FALSE.
        probe.DoUpdate(frame, TRUE);
        EXPECT_EQ(probe.enabled, r.enabled) << r.id;
    }
}

// What the registered callbacks received.
std::vector<std::pair<std::string, int>> g_calls;
// What Pretranslate returns for phase 1. The typing test sets it before each round.
int g_answer = 0;
// Notes each call, then answers 0 in phase 0 and g_answer in any other phase, so a round's outcome
// depends on the Return key alone and not on the first character typed.
int Pretranslate(const char* text, int phase) {
    g_calls.emplace_back(text, phase);
    return phase ? g_answer : 0;
}
// This callback and Menu below do nothing, because the tests register them and then compare only
// their addresses.
int AliasPage(void**, int) {
    return 0;
}
int Menu(int, UINT, UINT, HMENU*, int*, HWND*) {
    return 0;
}

TEST_F(FrameTest, TypingIntoTheInputFieldCallsThePretranslateCallback) {
    const UINT pretranslate = RegisterWindowMessageA(HOST_MSG_INPUT_PRETRANSLATE);
    // With wParam 2 the message hands the frame the callback in lParam, and the next line reads it
    // back.
    SendMessageA(frame_, pretranslate, 2, reinterpret_cast<LPARAM>(&Pretranslate));
    EXPECT_EQ(HostGetFrameCallbacks(app_).pretranslate, &Pretranslate);
    const HWND field = HostFrameInputField(app_);
    ASSERT_TRUE(field);
    char cls[16] = "";
    GetClassNameA(field, cls, sizeof cls);
    EXPECT_STREQ(cls, "Edit");
    // Two rounds with the same keys: 0 leaves the text in the field and is logged as "not
    // handled", 36 empties it and is logged as "handled".
    for (int answer : {0, 36}) {
        g_calls.clear();
        g_answer = answer;
        HostTakeFrameEvents();
        // The first round ends with "ab" still in the field, so without this the second round
        // would start from that text. The focus is set next because typed keys go to the window
        // that has it.
        SetWindowTextA(field, "");
        SetFocus(field);
        gx::TypeText("ab");
        gx::PressKey(VK_RETURN);
        gx::PumpMessages();
        // Typing "ab" and Return makes two calls, not three: "a" with phase 0 for the first
        // character, none for the second, then the whole text with phase 1 for Return.
        EXPECT_EQ(g_calls, (std::vector<std::pair<std::string, int>>{{"a", 0}, {"ab", 1}})) << answer;
        char text[16] = "";
        GetWindowTextA(field, text, sizeof text);
        EXPECT_STREQ(text, answer == 36 ? "" : "ab") << "36 empties the field";
        EXPECT_EQ(HostTakeFrameEvents(), std::vector<std::string>{answer == 36 ? "handled" : "not handled"});
    }
}

TEST_F(FrameTest, RegisteredRequestsAreKeptAnsweredAndLogged) {
    const UINT external = RegisterWindowMessageA(HOST_MSG_EXTERNAL_UI);
    const UINT focus = RegisterWindowMessageA(HOST_MSG_INPUT_FOCUS);
    // The low word of wParam is the request number. Request 2 registers the page callback and
    // returns the page id, which request 3 later takes in lParam to show the page; request 12
    // registers a menu provider.
    EXPECT_EQ(SendMessageA(frame_, external, MAKEWPARAM(2, 0xFFFF), reinterpret_cast<LPARAM>(&AliasPage)), kHostAliasPageId);
    SendMessageA(frame_, external, MAKEWPARAM(12, 0xFFFF), reinterpret_cast<LPARAM>(&Menu));
    const HostFrameCallbacks callbacks = HostGetFrameCallbacks(app_);
    EXPECT_EQ(callbacks.aliasPage, &AliasPage);
    EXPECT_EQ(callbacks.menuProviders, std::vector<HostLocalMenuProc>{&Menu});
    HWND field = nullptr;
    // For request 21 lParam is the address of a window handle, which the frame fills with its
    // input field.
    SendMessageA(frame_, external, 21, reinterpret_cast<LPARAM>(&field));
    EXPECT_EQ(field, HostFrameInputField(app_));
    // Request 24 asks about one key. The answer is 0 until the setter on the next line changes it
    // for VK_DOWN, and then 1.
    EXPECT_EQ(SendMessageA(frame_, external, 24, VK_DOWN), 0);
    HostSetFrameKeyToInput(VK_DOWN, 1);
    EXPECT_EQ(SendMessageA(frame_, external, 24, VK_DOWN), 1);
    EXPECT_EQ(SendMessageA(frame_, external, 3, 1), 0);
    EXPECT_EQ(SendMessageA(frame_, focus, 7, 0), 0);
    HostSetFrameInputFocusAnswer(1);
    EXPECT_EQ(SendMessageA(frame_, focus, 7, 0), 1);
    HostSetFrameReferencePoint(1, 2, 3);
    // The vertex starts at 9, 9, 9, so reading 1, 2, 3 afterwards proves that the frame wrote its
    // reference point into the caller's vertex. The test still owns the vertex and disposes of it.
    VertexStruct* v = VertexNewEx(9, 9, 9);
    EXPECT_EQ(SendMessageA(frame_, HOST_MSG_REFERENCE_POINT, 0, reinterpret_cast<LPARAM>(v)), 1);
    EXPECT_EQ(VertexGetX(v), 1);
    EXPECT_EQ(VertexGetY(v), 2);
    EXPECT_EQ(VertexGetZ(v), 3);
    VertexDispose(&v);
    std::vector<UINT> logged;
    for (const HostWindowMessage& m : HostTakeMainWindowLog())
        logged.push_back(m.message);
    // Six external requests (2, 12, 21, 24, 24 and 3), two focus requests and one reference point
    // make nine entries in the order sent. Requests answered with 0 are logged as well, and the
    // setters in between add no entry.
    EXPECT_EQ(logged, (std::vector<UINT>{external, external, external, external, external, external, focus, focus,
                                         HOST_MSG_REFERENCE_POINT}));
}

// A listener of the application's events that counts each method and answers through the out values
// as the host passed them.
class EventSink : public IVbtEvents {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IVbtEvents)) return E_NOINTERFACE;
        *ppv = this;
        AddRef();
        return S_OK;
    }
    // The sink lives on the test's stack, so the count is only kept for checking and Release never
    // deletes. It starts at 1 for the test itself, and any rise comes from references the host
    // takes.
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP Event1(LONG, LONG*) override { return Hit(1); }
    // The one method that keeps its arguments. Fired with 2 and 3 it leaves 5 in last, which shows
    // that both values arrive.
    STDMETHODIMP Event2(LONG a, LONG b) override {
        last = a + b;
        return Hit(2);
    }
    STDMETHODIMP Event3() override { return Hit(3); }
    STDMETHODIMP Event4(LONG, LONG*) override { return Hit(4); }
    STDMETHODIMP Event5() override { return Hit(5); }
    STDMETHODIMP Event6(LONG, LONG) override { return Hit(6); }
    STDMETHODIMP Event7(LONG) override { return Hit(7); }
    STDMETHODIMP Event8() override { return Hit(8); }
    STDMETHODIMP Event9(LONG) override { return Hit(9); }
    STDMETHODIMP Event10() override { return Hit(10); }
    STDMETHODIMP Event11() override { return Hit(11); }
    STDMETHODIMP Event12() override { return Hit(12); }
    HRESULT Hit(int method) {
        hits.push_back(method);
        return S_OK;
    }
    ULONG refs = 1;
    LONG last = 0;
    std::vector<int> hits;
};

TEST_F(FrameTest, ApplicationEventsReachTheAdvisedSinks) {
    IHostApplication* host = Host();
    ASSERT_TRUE(host);
    IConnectionPointContainer* container = nullptr;
    ASSERT_EQ(host->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)), S_OK);
    IConnectionPoint* point = nullptr;
    ASSERT_EQ(container->FindConnectionPoint(IID_IVbtEvents, &point), S_OK);
    IID iid{};
    point->GetConnectionInterface(&iid);
    EXPECT_TRUE(IsEqualIID(iid, IID_IVbtEvents));
    EventSink sink;
    DWORD cookie = 0;
    // The connection point holds a reference to the sink from here on, and the cookie is the only
    // key for ending the connection with Unadvise.
    ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);
    EXPECT_NE(cookie, 0u);
    EXPECT_EQ(HostVbtEventSinkCount(app_), 1);
    // The result is the number of sinks reached: 1 for each of the twelve methods while the sink
    // is advised, and 0 after Unadvise.
    for (int method = 1; method <= 12; ++method)
        EXPECT_EQ(HostFireVbtEvent(app_, method, 2, 3), 1);
    EXPECT_EQ(sink.hits, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(sink.last, 5);
    EXPECT_EQ(point->Unadvise(cookie), S_OK);
    // A cookie is good for one Unadvise; used again it is refused with CONNECT_E_NOCONNECTION.
    EXPECT_EQ(point->Unadvise(cookie), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(HostFireVbtEvent(app_, 2), 0);
    EXPECT_EQ(sink.refs, 1u) << "the host let go of the sink";
    point->Release();
    container->Release();
    host->Release();
}

} // namespace
