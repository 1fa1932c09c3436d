// The database notifications in the orders listeners rely on: a drawing's life (made, opened, saved,
// closed, the application's end), table and variable changes in two phases, and what an outermost kv
// notify record held.
#include "coredb_fixture.h"

#include "hostcom.h"

#include <appapi.h>
#include <coredb.h>
#include <objidl.h>

#include <string>
#include <vector>

namespace {

class DbNotificationsTest : public DrawingTest {
protected:
    // The tests leave the listeners they advise through HostAdviseTestListener in place; this
    // reset drops them before the base class takes down its own objects.
    void TearDown() override {
        HostResetNotifyEngine();
        DrawingTest::TearDown();
    }
    // What the listeners heard, one "code/flag:arg1" text per notification (arg1: the value of a
    // VT_UI4 number, "D" for d_, "A" for the application, "G" for a graphic, "-" for no argument).
    std::vector<std::string> Heard(bool clear = true) {
        std::vector<std::string> out;
        for (const HostNotification& n : HostTestNotifications()) {
            std::string s = std::to_string(n.code) + "/" + std::to_string(n.flag) + ":";
            if (n.args.size() < 2)
                s += "-";
            else if (n.args[1].record == d_)
                s += "D";
            else if (n.args[1].record == app_)
                s += "A";
            else if (n.args[1].record)
                s += "G";
            else
                s += std::to_string(n.args[1].value);
            out.push_back(s);
        }
        if (clear) HostClearTestNotifications();
        return out;
    }
    std::string Path(const char* name) const { return home_ + "/" + name; }
    // The error text is reported here, and the result is returned as well so that a caller can
    // stop its test with ASSERT_TRUE. Only a return value of 1 counts as success.
    bool Save(DrawingStruct* d, const std::string& path) {
        char error[512];
        const int ok = GraphicFileSaveEx(nullptr, d, app_, path.c_str(), 0, error, sizeof error, 33, 0, nullptr);
        EXPECT_EQ(ok, 1) << error;
        return ok == 1;
    }
    using Strings = std::vector<std::string>;
};

TEST_F(DbNotificationsTest, ADrawingsLifeIsAnnouncedInOrder) {
    // Advised on null, the listener hears these codes from the application and from its drawings
    // alike, which lets one list show their order.
    HostAdviseTestListener(nullptr, {7, 9, 10, 21, 23});
    DrawingStruct* made = AppDrawingNewEx(app_, 1);
    ASSERT_TRUE(Save(made, Path("life.gxd")));
    std::vector<HostNotification> n = HostTestNotifications();
    ASSERT_EQ(n.size(), 2u);
    EXPECT_EQ(n[0].code, 9);
    EXPECT_EQ(n[0].args[0].record, app_);
    EXPECT_EQ(n[0].args[1].record, made);
    // Saving the host's own file: on the drawing, the path, the root storage, flags 0, skip 0.
    EXPECT_EQ(n[1].code, 21);
    EXPECT_EQ(n[1].args[0].record, made);
    ASSERT_EQ(n[1].args.size(), 5u);
    EXPECT_EQ(n[1].args[1].vt, VT_BSTR);
    EXPECT_EQ(n[1].args[2].vt, VT_UNKNOWN);
    EXPECT_EQ(n[1].args[3].value, 0u);
    EXPECT_EQ(n[1].args[4].value, 0u);
    HostClearTestNotifications();

    // Opening makes and reads the drawing, then 9, then 23 with the same arguments as 21.
    DrawingStruct* opened = HostDrawingNew(app_);
    char error[512];
    ASSERT_EQ(GraphicFileOpenEx(nullptr, opened, app_, Path("life.gxd").c_str(), 0, error, sizeof error, 35), 1);
    n = HostTestNotifications();
    // Making the empty drawing with HostDrawingNew sends nothing; both notifications come from the
    // opening call.
    ASSERT_EQ(n.size(), 2u);
    EXPECT_EQ(n[0].code, 9);
    EXPECT_EQ(n[0].args[1].record, opened);
    EXPECT_EQ(n[1].code, 23);
    EXPECT_EQ(n[1].args[0].record, opened);
    ASSERT_EQ(n[1].args.size(), 5u);
    EXPECT_EQ(n[1].args[2].vt, VT_UNKNOWN);
    HostClearTestNotifications();

    // Closing sends 10 before the drawing goes; a drawing never announced closes without it.
    DrawingStruct* closed = opened;
    HostDrawingClose(&opened);
    n = HostTestNotifications();
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(n[0].code, 10);
    // The closed drawing's address was kept only for this comparison and must not be followed any
    // more.
    EXPECT_EQ(n[0].args[1].record, closed);
    HostClearTestNotifications();
    // The fixture's drawing was never announced with a 9, so it goes without a 10.
    HostDrawingClose(&d_);
    EXPECT_TRUE(HostTestNotifications().empty());

    // The application's end: 10 for each drawing still open, then 7.
    DrawingStruct* second = AppDrawingNewEx(app_, 1);
    HostClearTestNotifications();
    AppStruct* ending = app_;
    AppDispose(&ending);
    n = HostTestNotifications();
    // Two drawings are left at this point, made and second, since opened and d_ were closed above.
    // That gives 10, 10 and 7.
    ASSERT_EQ(n.size(), 3u);
    EXPECT_EQ(n[0].code, 10);
    EXPECT_EQ(n[1].code, 10);
    EXPECT_EQ(n[2].code, 7);
    // The drawings go in the order they were made. Both are gone by now, so only their addresses
    // are compared.
    EXPECT_EQ((std::vector<void*>{n[0].args[1].record, n[1].args[1].record}),
              (std::vector<void*>{made, second}));
    // app_ still holds the address of the ended application, so it is replaced before the
    // fixture's TearDown runs.
    app_ = AppGetCurrentApp();
}

// A listener of the file's storage: writes a stream of its own into the file being saved (code 21)
// and reads it back when the file is opened (code 23).
struct StorageListener {
    std::string read;
    // The sink is the pointer given when the callback was advised. The argument count is tested
    // first because index 2, the root storage, is read next. The storage is borrowed from the
    // record: only the streams made or opened here are released.
    static int Callback(int code, void* sink, int argc, DbNotifyRecord* record, int) {
        auto* self = static_cast<StorageListener*>(sink);
        if (argc < 3 || record->args[2]->vt != VT_UNKNOWN) return 0;
        auto* root = static_cast<IStorage*>(record->args[2]->punkVal);
        IStream* stream = nullptr;
        if (code == 21 && root->CreateStream(u"Extra", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                             &stream) == S_OK) {
            // Four bytes go out without a terminator, so the reader has to rely on the count it
            // gets back.
            stream->Write("kept", 4, nullptr);
            stream->Release();
        }
        if (code == 23 && root->OpenStream(u"Extra", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream) == S_OK) {
            char buf[16] = {};
            ULONG n = 0;
            stream->Read(buf, sizeof buf, &n);
            // The count from Read sets the length, here 4, and not a terminator in the buffer.
            self->read.assign(buf, n);
            stream->Release();
        }
        return 0;
    }
};

TEST_F(DbNotificationsTest, ListenersWriteBesideTheDrawingBeforeTheFileIsCommitted) {
    StorageListener listener;
    const int cookie = NotifyEngineAdviseDbNotify(nullptr, StorageListener::Callback, &listener, 2, 21, 23);
    ASSERT_TRUE(Save(d_, Path("extra.gxd")));
    DrawingStruct* opened = HostDrawingNew(app_);
    char error[512];
    ASSERT_EQ(GraphicFileOpenEx(nullptr, opened, app_, Path("extra.gxd").c_str(), 0, error, sizeof error, 35), 1);
    // The text can only come back if the stream written during code 21 became part of the file,
    // and if the storage is still open for reading during code 23.
    EXPECT_EQ(listener.read, "kept");
    // The engine holds a plain pointer to the local listener, so the callback is withdrawn before
    // the listener leaves scope.
    NotifyEngineUnadviseDbNotify(nullptr, cookie, nullptr, 0);
    HostDrawingClose(&opened);
}

TEST_F(DbNotificationsTest, TableChangesAreAnnouncedBeforeAndAfter) {
    TableStruct* layers = DrawingGetTableEx(d_, DRAWING_TABLE_LAYERS);
    TableStruct* sets = DrawingGetTableEx(d_, DRAWING_TABLE_LAYERSETS);
    TableStruct* ucs = DrawingGetTableEx(d_, DRAWING_TABLE_UCS);
    TableStruct* views = DrawingGetTableEx(d_, DRAWING_TABLE_VIEWS);
    // Each table gets its own listener, but all of them feed one common list, so Heard shows
    // changes across tables in the order they happened.
    for (TableStruct* t : {layers, sets, ucs, views})
        HostAdviseTestListener(t, {1, 3, 5});
    const TableEntry red = LayerNew(d_, "Red", 1, 0, 0, 0xFF, HOST_LINESTYLE_SOLID);
    const std::string r = std::to_string(red);
    // A change is told twice with the same id, flag 2 before it and flag 4 after it. The id of a
    // new entry is thus already fixed in the first phase.
    EXPECT_EQ(Heard(), (Strings{"1/2:" + r, "1/4:" + r}));
    LayerSetColor(d_, red, 0xFF00);
    EXPECT_EQ(Heard(), (Strings{"5/2:" + r, "5/4:" + r}));
    TableEntrySetName(layers, red, "Crimson");
    EXPECT_EQ(Heard(), (Strings{"5/2:" + r, "5/4:" + r}));
    const TableEntry set = LSetNew(sets, "Set");
    const std::string s = std::to_string(set);
    LSetAddItem(sets, set, red);
    LSetDeleteItem(sets, set, red);
    LSetDelete(sets, set);
    // Putting a layer into the set and taking it out are changes of the set, not of the layer. The
    // four calls give four pairs: one 1, two 5s and one 3, each with the id of the set.
    EXPECT_EQ(Heard(), (Strings{"1/2:" + s, "1/4:" + s, "5/2:" + s, "5/4:" + s, "5/2:" + s, "5/4:" + s, "3/2:" + s,
                                "3/4:" + s}));
    LayerDispose(d_, red);
    EXPECT_EQ(Heard(), (Strings{"3/2:" + r, "3/4:" + r}));
    const TableEntry u = UcsNew(d_, "Plan", nullptr);
    const std::string us = std::to_string(u);
    // The entry was made without a matrix and gets none here, yet the call is still announced as a
    // change.
    UcsSetMatrix(d_, u, nullptr);
    UcsDelete(d_, u);
    EXPECT_EQ(Heard(), (Strings{"1/2:" + us, "1/4:" + us, "5/2:" + us, "5/4:" + us, "3/2:" + us, "3/4:" + us}));
    const TableEntry view = NamedViewNew(d_, "Top");
    const std::string vs = std::to_string(view);
    TableEntryDelete(views, view);
    EXPECT_EQ(Heard(), (Strings{"1/2:" + vs, "1/4:" + vs, "3/2:" + vs, "3/4:" + vs}));
    // Refused changes announce nothing.
    LayerDispose(d_, 1);
    LSetDelete(sets, 999);
    EXPECT_TRUE(Heard().empty());
}

TEST_F(DbNotificationsTest, VariableChangesAreAnnouncedOnTheVariablesTable) {
    TableStruct* vars = DrawingGetTableEx(d_, DRAWING_TABLE_VARIABLES);
    HostAdviseTestListener(vars, {5});
    WorkPlaneSetMatrix(d_, nullptr);
    TableSetStringVar(vars, 20669, "Red");
    TableSetStringVar(vars, 20669, "Red"); // unchanged: nothing
    ViewportStruct* vp = ViewportNewEx(nullptr, 0);
    HostDrawingSetActiveViewport(d_, vp);
    ViewportDispose(&vp);
    // On this table the number is the variable's own. The work plane gives 20549, the first of the
    // two equal string settings gives 20669, and the active viewport gives 20582.
    EXPECT_EQ(Heard(), (Strings{"5/2:20549", "5/4:20549", "5/2:20669", "5/4:20669", "5/2:20582", "5/4:20582"}));
}

TEST_F(DbNotificationsTest, TheOutermostKvRecordSendsWhatItHeld) {
    HostAdviseTestListener(d_, {28, 29, 40});
    GraphicStruct* root = DrawingGetModelRoot(d_);
    GraphicStruct* kept = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN);
    // GraphicAdd sends nothing by itself, although the listener is already advised; the empty list
    // after the inner record shows it. Only the kv calls below produce notifications.
    GraphicAdd(root, kept);
    GraphicStruct* added = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN);
    // The count is taken before the record opens, so that the whole record can be measured as one
    // step at the end.
    const int steps = UndoEngineGetStepCount(d_, 0);
    kvNotifyEngineStartNotifyRecord(d_, nullptr, 0);
    kvNotifyEngineStartNotifyRecord(d_, nullptr, 0);
    GraphicAdd(root, added);
    kvNotifyEngineAddGraphicAddNotify(d_, added, nullptr, 0);
    kvNotifyEngineAddGraphicChangeNotify(d_, added, nullptr, nullptr, 0);
    kvNotifyEngineAddGraphicChangeNotify(d_, kept, nullptr, nullptr, 0); // deleted below: no change to tell
    kvNotifyEngineEndNotifyRecord(d_);
    EXPECT_TRUE(Heard().empty()); // the inner record ends: nothing yet
    // The outer record is still open after the inner one ended, so this deletion joins what was
    // noted before it.
    kvNotifyEngineAddGraphicDeleteNotify(d_, kept, 0, 0);
    kvNotifyEngineEndNotifyRecord(d_);
    const std::vector<HostNotification> n = HostTestNotifications();
    // Four notes were made and three are sent, because the change of kept is dropped once kept is
    // deleted. Heard(false) leaves the list as it is.
    ASSERT_EQ(n.size(), 3u) << ::testing::PrintToString(Heard(false));
    EXPECT_EQ(n[0].code, 28);
    EXPECT_EQ(n[0].args[1].record, root);
    EXPECT_EQ(n[0].args[2].record, added);
    EXPECT_EQ(n[1].code, 40);
    EXPECT_EQ(n[1].args[1].record, added);
    EXPECT_EQ(n[2].code, 29);
    EXPECT_EQ(n[2].args[1].record, root);
    EXPECT_EQ(n[2].args[2].record, kept);
    // The record is one undo step, which the notifications did not add to.
    EXPECT_EQ(UndoEngineGetStepCount(d_, 0), steps + 1);
}

// An event sink of a script: the events it gets, each "Name/argument count".
struct EventSink : IDispatch {
    std::vector<std::u16string> names;
    std::vector<std::string> heard;
    // Only the two interfaces a script's sink needs are offered; a request for another one gets
    // null and E_NOINTERFACE.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        *ppv = IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ? this : nullptr;
        return *ppv ? S_OK : E_NOINTERFACE;
    }
    // Nothing is counted: the sink lives on the stack of the test, which must disconnect it before
    // it goes out of scope.
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetTypeInfoCount(UINT* n) override {
        *n = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // Ids are handed out as names are asked for, starting at 1, so the first name gets 1 and is
    // stored at index 0. Asking for a name twice gives two ids that lead to the same text.
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override {
        this->names.emplace_back(names[0]);
        ids[0] = DISPID(this->names.size());
        return S_OK;
    }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
        // An id that was never handed out makes at() throw instead of being recorded as an event.
        // The copy to std::string takes one char per UTF-16 unit, which is enough for plain ASCII
        // names.
        const std::u16string& name = names.at(size_t(id - 1));
        heard.push_back(std::string(name.begin(), name.end()) + "/" + std::to_string(params->cArgs));
        return S_OK;
    }
};

TEST_F(DbNotificationsTest, EventsOfActivationAndSelectionReachTheConnections) {
    IUnknown* object = nullptr;
    AppStruct* app = AppNewEx(nullptr, 0, "", 0, "x", 0, nullptr, &object);
    IHostApplication* host = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_IHostApplication, reinterpret_cast<void**>(&host)), S_OK);
    EventSink all, masked;
    LONG first = 0, second = 0;
    ASSERT_EQ(host->ConnectEvents(&all, 0xFFFFFFFF, &first), S_OK);
    ASSERT_EQ(host->ConnectEvents(&masked, 8, &second), S_OK); // DrawingActivate only
    DrawingStruct* a = AppDrawingNewEx(app, 1);
    DrawingStruct* b = AppDrawingNewEx(app, 1);
    AppRecSetActiveDrawing(app, a);
    AppRecSetActiveDrawing(app, a); // no change: nothing
    AppRecSetActiveDrawing(app, b);
    ViewportStruct* vp = ViewportNewEx(nullptr, 0);
    HostDrawingSetActiveViewport(b, vp);
    ViewportDispose(&vp);
    EXPECT_EQ(host->SelectionChanged(1), S_OK);
    // The drawing that was active hears it is no longer, before the new one hears it is.
    EXPECT_EQ(all.heard, (Strings{"DrawingActivate/1", "DrawingDeactivate/1", "DrawingActivate/1", "WindowActivate/3",
                                  "SelectionChange/4"}));
    // Of the five events only the activations of a and b pass the mask; the deactivation, the
    // window event and the selection event do not.
    EXPECT_EQ(masked.heard, (Strings{"DrawingActivate/1", "DrawingActivate/1"}));
    // A refresh the host refuses tells nobody.
    HostFailAppSlot(46, E_FAIL);
    // The refusal is handed back to the caller as it is, and the sink's list stays at five events.
    EXPECT_EQ(host->SelectionChanged(1), E_FAIL);
    EXPECT_EQ(all.heard.size(), 5u);
    // The forced failure is switched off again so that it does not reach later calls.
    HostFailAppSlot(-1, S_OK);
    // Both sinks are still in scope here; the connections must end first because the sinks keep no
    // reference count.
    host->DisconnectEvents(first);
    host->DisconnectEvents(second);
    host->Release();
    object->Release();
    AppDispose(&app);
    // The application made by this test is gone, so the fixture is given the current one for its
    // TearDown.
    app_ = AppGetCurrentApp();
}

} // namespace
