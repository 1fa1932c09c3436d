// The host notify sink and the bridge (the table empty, copied in and out, connected to the host's
// events, the event answers), the attachment of a console window, the database notifications'
// rules, the host input's phases and the alias page's making.
#include "kvlapi_appmain.h"
#include "kvlapi_cmd.h"
#include "kvlbridge.h"
#include "kvlhostsink.h"

#include <afxdlgs.h>
#include <coredb.h>
#include <hostapp.h>
#include <hostframe.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the window's handlers received.
std::vector<std::string> g_seen;
// Each recorder writes one line with a prefix of its own, so g_seen shows which entry was called,
// with what and in which order.
void RecordPrint(const char* text) {
    g_seen.push_back(std::string("print ") + text);
}
void RecordInput(const char* text) {
    g_seen.push_back(std::string("input ") + text);
}
void RecordDrawings(int flag) {
    g_seen.push_back("drawings " + std::to_string(flag));
}
void RecordAction(void*, int kind, int id, const char* text) {
    g_seen.push_back("action " + std::to_string(kind) + " " + std::to_string(id) + " " + text);
}
// A made-up address, only compared and never followed.
CZOZOziDrag* g_site = reinterpret_cast<CZOZOziDrag*>(0x1000);
CZOZOziDrag* AnswerSite() {
    return g_site;
}

KVLCallbackTable Handlers() {
    KVLCallbackTable t{};
    t.PrintLine = RecordPrint;
    t.SetInput = RecordInput;
    t.DrawingsChanged = RecordDrawings;
    t.ActionAdded = RecordAction;
    t.QueryDragSite = AnswerSite;
    return t;
}

// Calls the four bridges that return nothing; bridgeQueryDragSite gives an answer, so the tests
// check it apart.
void CallEveryBridge() {
    bridgePrintLine("line");
    bridgeSetInput("text");
    bridgeDrawingsChanged(1);
    bridgeActionAdded(nullptr, 1, 7, "cmd");
}

class ConsoleSinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        HostResetApplication();
        // An application with its COM object, as the host makes it.
        app_ = AppNewEx(nullptr, 0, "", 0, "console", 0, nullptr, &object_);
        g_seen.clear();
    }
    // The order matters. Detaching leaves ActionAdded and QueryDragSite in the table, so an empty
    // table is copied over them, or the next test would start with handlers set. Disconnect then
    // ends a connection a test made directly, while the application still exists.
    void TearDown() override {
        appAttachConsoleWindow(nullptr, nullptr, nullptr);
        CKVLHostNotifySink empty;
        kvlHostSink().CopyIn(empty);
        kvlHostSink().Disconnect();
        appResetState();
        if (object_) object_->Release();
        HostResetApplication();
    }
    AppStruct* app_ = nullptr;
    IUnknown* object_ = nullptr;
};

TEST_F(ConsoleSinkTest, AnEmptyTableMakesEveryBridgeCallANoOp) {
    CallEveryBridge();
    EXPECT_TRUE(g_seen.empty());
    EXPECT_EQ(bridgeQueryDragSite(), nullptr);
}

TEST_F(ConsoleSinkTest, TablesCopyInAndOutWithoutTheCookie) {
    CKVLHostNotifySink scratch;
    scratch.m_table = Handlers();
    // 77 must not travel with the table: the cookie marks a live connection, and a copied one
    // would make a sink without a connection look connected.
    scratch.m_cookie = 77;
    kvlHostSink().CopyIn(scratch);
    EXPECT_EQ(kvlHostSink().m_cookie, 0u);
    CallEveryBridge();
    EXPECT_EQ(g_seen, (std::vector<std::string>{"print line", "input text", "drawings 1", "action 1 7 cmd"}));
    EXPECT_EQ(bridgeQueryDragSite(), g_site);
    CKVLHostNotifySink out;
    kvlHostSink().CopyOut(out);
    EXPECT_EQ(out.m_table.PrintLine, &RecordPrint);
    EXPECT_EQ(out.m_table.QueryDragSite, &AnswerSite);
    EXPECT_EQ(out.m_cookie, 0u);
}

TEST_F(ConsoleSinkTest, ConnectsOnceDisconnectsAndConnectsAgain) {
    kvlHostSink().Connect();
    EXPECT_NE(kvlHostSink().m_cookie, 0u);
    kvlHostSink().Connect();
    EXPECT_EQ(HostVbtEventSinkCount(app_), 1) << "connecting twice connects once";
    kvlHostSink().Disconnect();
    EXPECT_EQ(kvlHostSink().m_cookie, 0u);
    EXPECT_EQ(HostVbtEventSinkCount(app_), 0);
    kvlHostSink().Connect();
    EXPECT_EQ(HostVbtEventSinkCount(app_), 1);
    EXPECT_EQ(HostFireVbtEvent(app_, 3), 1) << "events arrive again";
}

TEST_F(ConsoleSinkTest, WithoutTheHostsInterfaceConnectingDoesNothing) {
    HostSetCustomInterface(false);
    kvlHostSink().Connect();
    EXPECT_EQ(kvlHostSink().m_cookie, 0u);
    HostSetCustomInterface(true);
}

TEST_F(ConsoleSinkTest, EventAnswersLeaveANullOutValueAlone) {
    kvlHostSink().Connect();
    // Of the methods fired here, 1 and 4 write an answer through the out pointer. The value starts
    // at 7, so the 0 written by method 4 can be told from no write at all.
    struct Row {
        int method;
        LONG answer;
    } rows[] = {{1, 1}, {4, 0}};
    for (const Row& r : rows) {
        LONG answer = 7;
        EXPECT_EQ(HostFireVbtEvent(app_, r.method, 0, 0, &answer), 1);
        EXPECT_EQ(answer, r.answer) << r.method;
        EXPECT_EQ(HostFireVbtEvent(app_, r.method, 0, 0, nullptr), 1) << "no out value to write";
    }
    for (int method = 2; method <= 12; ++method)
        if (method != 4) {
            EXPECT_EQ(HostFireVbtEvent(app_, method, 1, 2), 1) << method;
        }
}

TEST_F(ConsoleSinkTest, AttachingFillsTheTableAndDetachingKeepsOnlyTheQuietEntries) {
    const KVLCallbackTable handlers = Handlers();
    HWND window = AppGetWindow(app_);
    // The dialog pointer is a made-up value that must not be followed; the window is a real one.
    appAttachConsoleWindow(reinterpret_cast<CConsoleDlg*>(0x10), window, &handlers);
    EXPECT_EQ(appGetConsoleWindow(), window);
    EXPECT_EQ(HostVbtEventSinkCount(app_), 1);
    CallEveryBridge();
    EXPECT_EQ(g_seen.size(), 4u);
    appAttachConsoleWindow(reinterpret_cast<CConsoleDlg*>(0x10), window, &handlers);
    EXPECT_EQ(HostVbtEventSinkCount(app_), 1) << "attaching twice connects once";
    appAttachConsoleWindow(nullptr, nullptr, nullptr);
    EXPECT_EQ(appGetConsoleWindow(), nullptr);
    EXPECT_EQ(HostVbtEventSinkCount(app_), 0);
    g_seen.clear();
    CallEveryBridge();
    // Printing, input and drawing changes went quiet with the window, while recorded actions and
    // the drag site still reach their handlers.
    EXPECT_EQ(g_seen, std::vector<std::string>{"action 1 7 cmd"});
    EXPECT_EQ(bridgeQueryDragSite(), g_site);
}

// Notification 9 shows through the table's DrawingsChanged; the rows are the rules every code
// follows.
TEST_F(ConsoleSinkTest, DatabaseNotificationsFollowTheirRules) {
    KVLCallbackTable handlers{};
    handlers.DrawingsChanged = RecordDrawings;
    CKVLHostNotifySink scratch;
    scratch.m_table = handlers;
    kvlHostSink().CopyIn(scratch);
    // Sets the value through ulVal for either type, as VT_I4 and VT_UI4 share the same four bytes
    // of the union; the VT_I4 row thus differs from the first in its type alone.
    auto v = [](VARTYPE vt, ULONG value) {
        VARIANT x;
        VariantInit(&x);
        x.vt = vt;
        x.ulVal = value;
        return x;
    };
    // Each row after the first changes one condition of the first and must silence the call. In
    // the first the second argument, 3, is what DrawingsChanged receives, hence "drawings 3".
    struct Row {
        const char* what;
        int count;
        int flags;
        VARIANT first, second;
        bool called;
    } rows[] = {
        {"a drawing and a flag", 2, 0, v(VT_UI4, 5), v(VT_UI4, 3), true},
        {"no arguments", 0, 0, v(VT_UI4, 5), v(VT_UI4, 3), false},
        {"flag bit 0", 2, 1, v(VT_UI4, 5), v(VT_UI4, 3), false},
        {"a first argument of another type", 2, 0, v(VT_I4, 5), v(VT_UI4, 3), false},
        {"a null first argument", 2, 0, v(VT_UI4, 0), v(VT_UI4, 3), false},
        {"a zero flag", 2, 0, v(VT_UI4, 5), v(VT_UI4, 0), false},
        {"an argument past the count", 1, 0, v(VT_UI4, 5), v(VT_UI4, 3), false},
    };
    for (Row& r : rows) {
        g_seen.clear();
        // Both arguments are in the array in each row, so for counts 0 and 1 it is the count
        // passed to appOnDbNotify that must decide, not what the array holds.
        VARIANT* args[] = {&r.first, &r.second};
        DbNotifyRecord record{nullptr, 2, args, __FILE__, __LINE__};
        EXPECT_EQ(appOnDbNotify(9, nullptr, r.count, &record, r.flags), 0);
        EXPECT_EQ(g_seen, r.called ? std::vector<std::string>{"drawings 3"} : std::vector<std::string>{}) << r.what;
    }
}

TEST_F(ConsoleSinkTest, TheSubscriptionHearsTheApplicationsNotificationsUntilDropped) {
    KVLCallbackTable handlers{};
    handlers.DrawingsChanged = RecordDrawings;
    CKVLHostNotifySink scratch;
    scratch.m_table = handlers;
    kvlHostSink().CopyIn(scratch);
    DrawingStruct* d = HostDrawingNew(app_);
    VARIANT drawing, flag;
    VariantInit(&drawing);
    drawing.vt = VT_UI4;
    // A pointer does not fit VT_UI4 on a 64-bit build, so the drawing travels as its 32-bit
    // handle.
    drawing.ulVal = ULONG(HostHandleToI4(d));
    VariantInit(&flag);
    flag.vt = VT_UI4;
    flag.ulVal = 2;
    EXPECT_GT(appAdviseDbNotify(1), 0);
    // The result is 1 while the subscription takes the code, 0 for a code outside it and 0 once it
    // is dropped.
    EXPECT_EQ(HostNotifyApplication(app_, 9, 0, {&drawing, &flag}), 1);
    EXPECT_EQ(HostNotifyApplication(app_, 10, 0, {&drawing, &flag}), 0) << "one of the ten codes only";
    EXPECT_EQ(g_seen, std::vector<std::string>{"drawings 2"});
    EXPECT_EQ(appAdviseDbNotify(0), 0);
    EXPECT_EQ(HostNotifyApplication(app_, 9, 0, {&drawing, &flag}), 0);
    EXPECT_EQ(appAdviseDbNotify(0), 0) << "nothing to drop";
    HostDrawingClose(&d);
}

// Phase 1 answers 0 when no phase 0 came before it, even for a line that names a command; phase 0
// answers 0 to an empty line.
TEST_F(ConsoleSinkTest, HostInputRunsOnlyAfterItWasAnnounced) {
    EXPECT_EQ(appOnInputPretranslate("View|Redraw", 1), 0) << "no phase 0 before";
    EXPECT_EQ(appOnInputPretranslate("", 0), 0);
}

TEST_F(ConsoleSinkTest, TheMainWindowIsTheStoredFrameElseTheApplicationsWindow) {
    EXPECT_EQ(appGetMainWindow(), AppGetWindow(app_));
    // Until now no frame is stored and the application's window is the fallback; appInitialize
    // stores the one given here.
    appInitialize(nullptr, AppGetWindow(app_));
    EXPECT_EQ(appGetMainWindow(), AppGetWindow(app_));
    EXPECT_EQ(appGetAliasPageId(), kHostAliasPageId) << "the frame's answer to the page callback";
    appTerminate();
}

// The host's field has its keys from the start, without a console window; none outlives the module.
TEST_F(ConsoleSinkTest, TheHooksComeWithTheStartAndGoWithTheEnd) {
    appInitialize(nullptr, AppGetWindow(app_));
    EXPECT_EQ(commandInstallHooks(0), 0) << "already installed";
    appTerminate();
    // This call installs the hooks anew, which is how it shows they were gone, so the test has to
    // remove them itself.
    EXPECT_NE(commandInstallHooks(0), 0) << "removed at the end";
    commandRemoveHooks();
}

// The alias page comes from the class the module sets, made under the resource module; destroying
// it drops the stored one. Without a class there is no page.
class CCountedPage : public CPropertyPage {
    // With IMPLEMENT_DYNCREATE below this lets the page be made from its CRuntimeClass alone,
    // through the default constructor.
    DECLARE_DYNCREATE(CCountedPage)
public:
    // Notes the resource handle in force while the page is made, and counts the live pages so that
    // the test sees when one is destroyed.
    CCountedPage() : madeUnder(AfxGetResourceHandle()) { ++alive; }
    ~CCountedPage() override { --alive; }
    HINSTANCE madeUnder;
    static int alive;
};
int CCountedPage::alive = 0;
IMPLEMENT_DYNCREATE(CCountedPage, CPropertyPage)

TEST_F(ConsoleSinkTest, TheAliasPageIsMadeFromItsClassAndDestroyed) {
    // Starts as a non-null value so that a null afterwards proves the callback wrote it.
    void* page = reinterpret_cast<void*>(1);
    EXPECT_EQ(appOnAliasPage(&page, 1), 0);
    EXPECT_EQ(page, nullptr) << "no class set";
    appSetAliasPageClass(RUNTIME_CLASS(CWnd));
    EXPECT_EQ(appOnAliasPage(&page, 1), 0);
    EXPECT_EQ(page, nullptr) << "a class that is no page";
    const HINSTANCE resources = reinterpret_cast<HINSTANCE>(0x4000);
    appSetResourceModule(resources);
    appSetAliasPageClass(RUNTIME_CLASS(CCountedPage));
    ASSERT_EQ(appOnAliasPage(&page, 1), 0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(static_cast<CCountedPage*>(page)->madeUnder, resources);
    EXPECT_NE(AfxGetResourceHandle(), resources) << "the handle is restored";
    EXPECT_EQ(CCountedPage::alive, 1);
    // A second page replaces the first.
    void* second = nullptr;
    // Making the second page destroys the first, so page dangles from here on and must not be
    // used.
    appOnAliasPage(&second, 1);
    EXPECT_EQ(CCountedPage::alive, 1);
    EXPECT_EQ(appOnAliasPage(&second, 0), 0);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(CCountedPage::alive, 0);
    appOnAliasPage(&second, 0);
    EXPECT_EQ(CCountedPage::alive, 0) << "nothing stored any more";
    // Class and resource module were set for this test alone and are cleared by hand.
    appSetAliasPageClass(nullptr);
    appSetResourceModule(nullptr);
}

} // namespace
