// The application's COM object and its record: AppNewEx makes both, hooks the automation module's
// Application into the object (AppHook with the object as outer) and makes the record current. The
// object belongs to its clients; the record keeps a plain pointer to it. It answers the slots of
// IHostApplication that the automation objects use: quit, the mode word, user control and
// visibility, event connections (events fired by name), the LISP preparation and help. Also the
// registry remap of the type-library scans and the host's CoCreateInstance.
#include "mainwindow.h"
#include "appapi/dbnotifications.h"
#include "records.h"
#include "viewobjects.h"
#include "frame/appevents.h"
#include "tools/commandtable.h"

#include "hostcom.h"
#include "hostaddin.h"
#include "hosttoolevents.h"
#include "stylepropertyfactory.h"

#include <hostapp.h>

#include <gxdispatch.h>
#include <gxwin.h>
#include <objbase.h>
#include <ocidl.h>
#include <windows.h>

#include <map>
#include <mutex>

namespace {

// The test control: slots made to fail (their calls go to the host's one slot-call log).
struct SlotControl {
    // Guards failures; both SlotFailure and HostFailAppSlot take it.
    std::mutex mutex;
    // Maps a slot number to the code it must answer. HostFailAppSlot stores only failing codes, so
    // an entry always means failure.
    std::map<int, HRESULT> failures;
};

SlotControl& AppSlotControl() {
    // Allocated once and not deleted, so it can still be used while other static objects are being
    // destroyed at exit.
    static SlotControl* control = new SlotControl;
    return *control;
}

// S_OK means no failure was set and the slot goes on with its work. The lock is given up on
// return, so it is not held while the slot runs.
HRESULT SlotFailure(int slot) {
    SlotControl& c = AppSlotControl();
    std::lock_guard lock(c.mutex);
    const auto it = c.failures.find(slot);
    return it == c.failures.end() ? S_OK : it->second;
}

void RecordCall(int slot, long value) {
    hostdb::RecordSlotCall(slot, {LONG(value)});
}

} // namespace

namespace hostdb {

// Aggregatable: the controlling unknown is the outer object when there is one, else the inner
// unknown. Interfaces it does not answer itself come from the automation module's aggregate.
class AppComObject final : public IHostApplication {
public:
    // No reference is taken on the outer object: it owns this one, and counting it back would keep
    // both alive for ever. m_refs starts at 0, so whoever creates the object must call AddRef on
    // Inner().
    AppComObject(AppStruct* app, IUnknown* outer) : m_inner(this), m_outer(outer ? outer : &m_inner), m_app(app) {}

    // Hooks the module's Application; false when the module has the hook and it fails.
    bool Hook(HINSTANCE module) {
        if (!module) return true;
        using AppHookFn = HRESULT (*)(AppStruct*, IUnknown*, IUnknown**);
        auto hook = reinterpret_cast<AppHookFn>(reinterpret_cast<void*>(GetProcAddress(module, "AppHook")));
        if (!hook) return true;
        // Counted while the module works on it, so that its calls through the outer cannot end it.
        ++m_refs;
        const HRESULT hr = hook(m_app, m_outer, &m_automation);
        --m_refs;
        // A success code without an inner unknown still counts as failure, since nothing could
        // then answer the aggregate's interfaces.
        return SUCCEEDED(hr) && m_automation;
    }
    // DestroyApp calls this, through DetachAppComObject, when the record goes before the object.
    // The sinks are dropped while the record still exists; with m_app null afterwards, the
    // destructor leaves the deleted record alone.
    void Detach() {
        if (m_app) hostdb::DropAppEventSinks(m_app);
        m_app = nullptr;
    }
    // Returned without AddRef; a caller that keeps it must count it itself.
    IUnknown* Inner() { return &m_inner; }
    int ConnectionCount() const { return int(m_connections.size()); }

    // Calls `name` by name on every sink whose mask has `bit`, the arguments in source order; a
    // by-reference value one sink sets is what the next one sees. Sinks without the member are passed
    // over. Answers how many sinks were called.
    int FireEvent(std::u16string_view name, DWORD bit, const std::vector<VARIANT>& args) {
        std::vector<IDispatch*> sinks;
        // A connection with mask 5 gets the events of bits 1 and 4 but not of bit 2; one with mask
        // 0 gets none.
        for (const Connection& c : m_connections)
            if (c.mask & bit) {
                c.sink->AddRef();
                sinks.push_back(c.sink);
            }
        // The sinks are held: one may disconnect itself or another while it is called.
        int called = 0;
        for (IDispatch* sink : sinks) {
            // Only DISP_E_UNKNOWNNAME is left out of the count; a sink that fails in some other
            // way still counts as called.
            if (gx::ole::DispatchCall(sink, name, DISPATCH_METHOD, args).hr != DISP_E_UNKNOWNNAME) ++called;
            sink->Release();
        }
        return called;
    }

    // These three go to the outer object, so that an aggregate has one identity and one count.
    // With no outer object, m_outer is m_inner and they end in InnerUnknown below.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return m_outer->QueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return m_outer->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return m_outer->Release(); }

    // Every slot answers E_NOTIMPL until a use of it is built.
    STDMETHODIMP _slot3() override { return E_NOTIMPL; }
    STDMETHODIMP ActivateDrawing(LONG handle, IUnknown** drawing) override {
        // Cleared before the failure check, so that a caller finds null and not an old pointer
        // when a failure is forced.
        if (drawing) *drawing = nullptr;
        if (const HRESULT hr = SlotFailure(4); FAILED(hr)) return hr;
        const HRESULT hr = hostdb::ActivateDrawing(m_app, handle, drawing);
        // Logged only after success, unlike SelectionChanged, which logs before it looks for a
        // failure.
        if (SUCCEEDED(hr)) RecordCall(4, handle);
        return hr;
    }
    STDMETHODIMP _slot5() override { return E_NOTIMPL; }
    STDMETHODIMP _slot6() override { return E_NOTIMPL; }
    // The drawing slots: drawingobject.cpp.
    STDMETHODIMP OpenDrawing(char* path, IUnknown** drawing) override {
        if (drawing) *drawing = nullptr;
        if (const HRESULT hr = SlotFailure(7); FAILED(hr)) return hr;
        return hostdb::OpenDrawing(m_app, path, drawing);
    }
    STDMETHODIMP NewDrawing(char* templatePath, IUnknown** drawing) override {
        if (drawing) *drawing = nullptr;
        if (const HRESULT hr = SlotFailure(8); FAILED(hr)) return hr;
        return hostdb::NewDrawing(m_app, templatePath, drawing);
    }
    // BeforeExit to the sinks, with the application and a cancel flag; unless one cancelled, the
    // application's drawings are closed.
    STDMETHODIMP Quit() override {
        if (const HRESULT hr = SlotFailure(9); FAILED(hr)) return hr;
        VARIANT_BOOL cancel = VARIANT_FALSE;
        IDispatch* application = nullptr;
        // Asked through the outer object, so sinks receive the aggregate's own IDispatch. If there
        // is none, the event still fires with a null object.
        m_outer->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&application));
        VARIANT args[2];
        args[0].vt = VT_DISPATCH;
        args[0].pdispVal = application;
        args[1].vt = VT_BOOL | VT_BYREF;
        // Sinks write straight into the local variable, so the pointer is good only while
        // FireEvent runs. A sink called later sees a cancel set by an earlier one.
        args[1].pboolVal = &cancel;
        FireEvent(u"BeforeExit", kEventBeforeExit, {args[0], args[1]});
        if (application) application->Release();
        // Logs 1 when the exit goes ahead and 0 when a sink cancelled it. The caller gets S_OK
        // either way, so the return value does not tell them apart.
        RecordCall(9, cancel ? 0 : 1);
        // m_app is tested only now because a sink may have disposed of the application during the
        // event, which detaches this object.
        if (cancel || !m_app) return S_OK;
        // The list is read afresh on each turn, and the loop relies on HostDrawingClose taking the
        // closed drawing off it.
        while (!m_app->drawings.empty()) {
            DrawingStruct* d = m_app->drawings.back();
            HostDrawingClose(&d);
        }
        return S_OK;
    }
    STDMETHODIMP _slot10() override { return E_NOTIMPL; }
    STDMETHODIMP _slot11() override { return E_NOTIMPL; }
    STDMETHODIMP _slot12() override { return E_NOTIMPL; }
    STDMETHODIMP _slot13() override { return E_NOTIMPL; }
    STDMETHODIMP _slot14() override { return E_NOTIMPL; }
    STDMETHODIMP _slot15() override { return E_NOTIMPL; }
    STDMETHODIMP _slot16() override { return E_NOTIMPL; }
    STDMETHODIMP _slot17() override { return E_NOTIMPL; }
    STDMETHODIMP _slot18() override { return E_NOTIMPL; }
    STDMETHODIMP _slot19() override { return E_NOTIMPL; }
    STDMETHODIMP _slot20() override { return E_NOTIMPL; }
    STDMETHODIMP _slot21() override { return E_NOTIMPL; }
    STDMETHODIMP _slot22() override { return E_NOTIMPL; }
    STDMETHODIMP _slot23() override { return E_NOTIMPL; }
    STDMETHODIMP _slot24() override { return E_NOTIMPL; }
    // The mode word lives in the application variable APP_VAR_MODE_WORD (0 until written).
    STDMETHODIMP SetModeWord(LONG word) override {
        if (const HRESULT hr = SlotFailure(25); FAILED(hr)) return hr;
        if (!m_app) return E_UNEXPECTED;
        return TableSetIntVar(m_app->variables, APP_VAR_MODE_WORD, int(word)) ? S_OK : E_FAIL;
    }
    STDMETHODIMP GetModeWord(INT* word) override {
        if (!word) return E_POINTER;
        if (const HRESULT hr = SlotFailure(26); FAILED(hr)) return hr;
        if (!m_app) return E_UNEXPECTED;
        *word = 0;
        // The result is ignored: when the call writes nothing, the 0 set above is the answer.
        TableGetIntVar(m_app->variables, APP_VAR_MODE_WORD, word);
        return S_OK;
    }
    STDMETHODIMP _slot27() override { return E_NOTIMPL; }
    STDMETHODIMP GetUserControl(INT* value) override {
        if (!value) return E_POINTER;
        if (const HRESULT hr = SlotFailure(28); FAILED(hr)) return hr;
        *value = m_userControl;
        return S_OK;
    }
    STDMETHODIMP SetUserControl(SHORT value) override {
        if (const HRESULT hr = SlotFailure(29); FAILED(hr)) return hr;
        // Any non-zero value is stored as 1, so VARIANT_TRUE, which is -1, reads back as 1.
        m_userControl = value != 0;
        return S_OK;
    }
    // Visibility is the main window's.
    STDMETHODIMP GetVisible(INT* value) override {
        if (!value) return E_POINTER;
        // Even this query can create the main window, because AppGetWindow makes it on first use.
        // It is created without WS_VISIBLE.
        if (const HRESULT hr = SlotFailure(30); FAILED(hr)) return hr;
        *value = m_app && IsWindowVisible(AppGetWindow(m_app)) ? 1 : 0;
        return S_OK;
    }
    STDMETHODIMP SetVisible(SHORT value) override {
        if (const HRESULT hr = SlotFailure(31); FAILED(hr)) return hr;
        if (!m_app) return E_UNEXPECTED;
        ShowWindow(AppGetWindow(m_app), value ? SW_SHOW : SW_HIDE);
        return S_OK;
    }
    // Passed on without a SlotFailure check, as are the other tool slots, so a failure set with
    // HostFailAppSlot is not applied in this class.
    STDMETHODIMP FindToolCommand(char* name, LONG* id) override { return hostdb::FindToolCommand(m_app, name, id); }
    STDMETHODIMP RunToolCommand(LONG id) override { return hostdb::RunToolCommand(m_app, id); }
    // The tools, their properties and the command-bar tree: apptools.cpp and commandbars.cpp.
    STDMETHODIMP GetToolInt(LONG f, LONG t, LONG item, LONG* value) override {
        return hostdb::GetToolInt(m_app, f, t, item, value);
    }
    STDMETHODIMP SetToolInt(LONG f, LONG t, LONG item, LONG value) override {
        return hostdb::SetToolInt(m_app, f, t, item, value);
    }
    STDMETHODIMP GetToolText(LONG f, LONG t, LONG item, LONG lcid, BSTR* text) override {
        return hostdb::GetToolText(m_app, f, t, item, lcid, text);
    }
    STDMETHODIMP SetToolText(LONG f, LONG t, LONG item, LONG lcid, BSTR text) override {
        return hostdb::SetToolText(m_app, f, t, item, lcid, text);
    }
    STDMETHODIMP GetToolActive(LONG f, LONG t, INT* active) override { return hostdb::GetToolActive(m_app, f, t, active); }
    STDMETHODIMP ActivateTool(LONG f, LONG t) override { return hostdb::ActivateTool(m_app, f, t); }
    // The pick comes from the script a test set (interactivepick.cpp).
    STDMETHODIMP InteractivePick(LONG type, LONG* kind, void** drawing, void** viewport, void** extents,
                                 LONG* reserved) override {
        if (const HRESULT hr = SlotFailure(40); FAILED(hr)) return hr;
        return hostdb::InteractivePick(m_app, type, kind, drawing, viewport, extents, reserved);
    }
    STDMETHODIMP GetCommandBarRoot(void** root, INT* flag) override { return hostdb::GetCommandBarRoot(m_app, root, flag); }
    // Connection ids count from 1; the sink is held until it is disconnected or the object goes.
    STDMETHODIMP ConnectEvents(IDispatch* sink, ULONG mask, LONG* connection) override {
        if (!connection) return E_POINTER;
        *connection = 0;
        if (const HRESULT hr = SlotFailure(42); FAILED(hr)) return hr;
        if (!sink) return E_INVALIDARG;
        sink->AddRef();
        // Ids only go up and are not reused: after connections 1 and 2, dropping 2 makes the next
        // one 3. An old id therefore cannot disconnect somebody else's sink.
        m_connections.push_back({++m_lastConnection, sink, mask});
        *connection = m_lastConnection;
        return S_OK;
    }
    STDMETHODIMP DisconnectEvents(LONG connection) override {
        if (const HRESULT hr = SlotFailure(43); FAILED(hr)) return hr;
        for (auto it = m_connections.begin(); it != m_connections.end(); ++it)
            if (it->id == connection) {
                // The entry is erased before the sink is released, because the release may run the
                // sink's own code, which can call back and change m_connections; the iterator
                // would then be invalid.
                IDispatch* sink = it->sink;
                m_connections.erase(it);
                sink->Release();
                return S_OK;
            }
        return E_INVALIDARG;
    }
    STDMETHODIMP _slot44() override { return E_NOTIMPL; }
    STDMETHODIMP AddCommandBarControl(INT reserved, void** parent, void* description) override {
        return hostdb::AddCommandBarControl(m_app, reserved, parent, description);
    }
    STDMETHODIMP SelectionChanged(INT refresh) override {
        RecordCall(46, refresh);
        if (const HRESULT hr = SlotFailure(46); FAILED(hr)) return hr;
        hostdb::FireSelectionChange(m_app);
        return S_OK;
    }
    STDMETHODIMP OpenCommandBars(char* file, LONG sections) override { return hostdb::OpenCommandBars(m_app, file, sections); }
    STDMETHODIMP SaveCommandBars(char* file, LONG sections) override { return hostdb::SaveCommandBars(m_app, file, sections); }
    STDMETHODIMP PrepareLisp(INT flag) override {
        // The slot logs the flag and answers S_OK unless a failure was set; it does no other work.
        RecordCall(49, flag);
        return SlotFailure(49);
    }
    STDMETHODIMP _slot50() override { return E_NOTIMPL; }
    STDMETHODIMP CloseAllDrawings(LONG* cancelled) override {
        if (const HRESULT hr = SlotFailure(51); FAILED(hr)) return hr;
        return hostdb::CloseAllDrawings(m_app, cancelled);
    }
    STDMETHODIMP ShowHelp(LONG contextId) override {
        RecordCall(52, contextId);
        return SlotFailure(52);
    }
    STDMETHODIMP _slot53() override { return E_NOTIMPL; }
    STDMETHODIMP _slot54() override { return E_NOTIMPL; }
    STDMETHODIMP GetToolPropertyValue(LONG f, LONG t, VARIANT* name, VARIANT* value) override {
        return hostdb::GetToolPropertyValue(m_app, f, t, name, value);
    }
    STDMETHODIMP SetToolPropertyValue(LONG f, LONG t, VARIANT* name, VARIANT* value) override {
        return hostdb::SetToolPropertyValue(m_app, f, t, name, value);
    }
    STDMETHODIMP GetToolPropertyType(LONG f, LONG t, VARIANT* index, SHORT* type) override {
        return hostdb::GetToolPropertyType(m_app, f, t, index, type);
    }
    STDMETHODIMP GetToolPropertyName(LONG f, LONG t, VARIANT* index, BSTR* name) override {
        return hostdb::GetToolPropertyName(m_app, f, t, index, name);
    }
    STDMETHODIMP GetToolPropertyFlags(LONG f, LONG t, VARIANT* name, LONG* flags) override {
        return hostdb::GetToolPropertyFlags(m_app, f, t, name, flags);
    }
    STDMETHODIMP SetToolPropertyFlags(LONG f, LONG t, VARIANT* name, LONG flags) override {
        return hostdb::SetToolPropertyFlags(m_app, f, t, name, flags);
    }
    STDMETHODIMP GetToolPropertyId(LONG f, LONG t, VARIANT* index, LONG* id) override {
        return hostdb::GetToolPropertyId(m_app, f, t, index, id);
    }
    STDMETHODIMP GetToolPropertyIndex(LONG f, LONG t, VARIANT* name, LONG* index) override {
        return hostdb::GetToolPropertyIndex(m_app, f, t, name, index);
    }
    STDMETHODIMP GetToolPropertyCount(LONG f, LONG t, LONG* count) override {
        return hostdb::GetToolPropertyCount(m_app, f, t, count);
    }
    STDMETHODIMP AddToolProperty(LONG f, LONG t, BSTR name, LONG id, VARIANT* value, LONG* index) override {
        return hostdb::AddToolProperty(m_app, f, t, name, id, value, index);
    }
    STDMETHODIMP DeleteToolProperty(LONG f, LONG t, VARIANT* name) override {
        return hostdb::DeleteToolProperty(m_app, f, t, name);
    }
    STDMETHODIMP _slot66() override { return E_NOTIMPL; }
    STDMETHODIMP _slot67() override { return E_NOTIMPL; }
    STDMETHODIMP _slot68() override { return E_NOTIMPL; }
    STDMETHODIMP _slot69() override { return E_NOTIMPL; }
    STDMETHODIMP _slot70() override { return E_NOTIMPL; }
    STDMETHODIMP _slot71() override { return E_NOTIMPL; }
    STDMETHODIMP _slot72() override { return E_NOTIMPL; }
    STDMETHODIMP _slot73() override { return E_NOTIMPL; }
    STDMETHODIMP _slot74() override { return E_NOTIMPL; }
    STDMETHODIMP _slot75() override { return E_NOTIMPL; }
    STDMETHODIMP _slot76() override { return E_NOTIMPL; }
    STDMETHODIMP _slot77() override { return E_NOTIMPL; }
    // The command table: commandtable.cpp.
    STDMETHODIMP GetCommandMenuPath(VARIANT key, BSTR* path) override {
        // A forced failure returns before path is touched, so the caller's BSTR variable keeps
        // whatever it held.
        if (const HRESULT hr = SlotFailure(78); FAILED(hr)) return hr;
        return hostdb::GetCommandMenuPath(m_app, key, path);
    }
    STDMETHODIMP GetCommandDescription(VARIANT path, BSTR* description) override {
        if (const HRESULT hr = SlotFailure(79); FAILED(hr)) return hr;
        return hostdb::GetCommandDescription(m_app, path, description);
    }
    STDMETHODIMP GetCommandAliases(VARIANT key, BSTR* aliases) override {
        if (const HRESULT hr = SlotFailure(80); FAILED(hr)) return hr;
        return hostdb::GetCommandAliases(m_app, key, aliases);
    }
    STDMETHODIMP FindCommandByPath(VARIANT path, LONG* id) override {
        if (const HRESULT hr = SlotFailure(81); FAILED(hr)) return hr;
        return hostdb::FindCommandByPath(m_app, path, id);
    }
    STDMETHODIMP RunCommand(VARIANT id) override {
        if (const HRESULT hr = SlotFailure(82); FAILED(hr)) return hr;
        return hostdb::RunCommand(m_app, id);
    }

private:
    // The unknown that holds the object's real count: its methods work on m_refs directly, while
    // those of AppComObject go to m_outer. An outer object needs this one to own the inner object
    // without counting itself.
    class InnerUnknown final : public IUnknown {
    public:
        explicit InnerUnknown(AppComObject* self) : m_self(self) {}
        STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return m_self->InnerQueryInterface(riid, ppv); }
        STDMETHODIMP_(ULONG) AddRef() override { return ULONG(__atomic_add_fetch(&m_self->m_refs, 1, __ATOMIC_SEQ_CST)); }
        STDMETHODIMP_(ULONG) Release() override {
            // The decision uses the value the atomic operation returned. Reading m_refs again
            // could see another thread's change, and the object might be deleted twice or not at
            // all.
            const LONG left = __atomic_sub_fetch(&m_self->m_refs, 1, __ATOMIC_SEQ_CST);
            // This unknown is a member of the object and goes with it, so only the local count may
            // be used afterwards.
            if (left == 0) delete m_self;
            return ULONG(left);
        }

    private:
        AppComObject* m_self;
    };

    HRESULT InnerQueryInterface(REFIID riid, void** ppv) {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (IsEqualIID(riid, IID_IUnknown)) {
            *ppv = &m_inner;
            // Counted on the inner unknown because that is the pointer handed out; the
            // IHostApplication pointer below is counted through AddRef(), which goes to the outer
            // object.
            m_inner.AddRef();
            return S_OK;
        }
        if (IsEqualIID(riid, IID_IHostApplication)) {
            *ppv = static_cast<IHostApplication*>(this);
            AddRef();
            return S_OK;
        }
        // After Detach m_app is null, so this test fails and the request falls through to the
        // aggregate at the end.
        if (m_app && IsEqualIID(riid, IID_IHostCommands)) return hostdb::QueryHostCommands(m_app, ppv);
        if (IsEqualIID(riid, IID_IHostToolEvents)) return HostQueryToolEvents(m_app, ppv);
        if (m_app && IsEqualIID(riid, IID_IStylePropertyFactory)) return hostdb::QueryStylePropertyFactory(m_app, ppv);
        if (m_app && IsEqualIID(riid, IID_IConnectionPointContainer))
            return hostdb::QueryAppEventContainer(m_app, m_automation, ppv);
        // This must be the aggregate's inner unknown: its other interfaces send QueryInterface to
        // m_outer, which could come back here without end.
        return m_automation ? m_automation->QueryInterface(riid, ppv) : E_NOINTERFACE;
    }

    // Private, so that the object ends only through InnerUnknown::Release and cannot be deleted or
    // put on the stack from outside.
    ~AppComObject() {
        m_refs = 1; // the aggregate's last calls through the outer must not come back here
        for (Connection& c : m_connections)
            c.sink->Release();
        m_connections.clear();
        if (IUnknown* automation = m_automation) {
            // Cleared before the release, so that an interface request arriving during it does not
            // reach an aggregate that is going away.
            m_automation = nullptr;
            automation->Release(); // an Application still attached disposes of the record itself
        }
        // Tested after the release because that may have disposed of the record; DestroyApp then
        // detached this object and m_app is null. Otherwise the record lives on and must lose its
        // pointer to the object.
        if (m_app) {
            hostdb::DropAppEventSinks(m_app);
            m_app->comObject = nullptr;
        }
    }

    InnerUnknown m_inner;
    // Not counted; points to m_inner when the object is not aggregated.
    IUnknown* m_outer;
    // Null once Detach has run, so every use must allow for that.
    AppStruct* m_app;
    IUnknown* m_automation = nullptr; // the aggregate's inner unknown
    LONG m_refs = 0;
    struct Connection {
        LONG id;
        IDispatch* sink;
        DWORD mask;
    };
    // Each entry owns one reference on its sink, given back by DisconnectEvents or the destructor.
    std::vector<Connection> m_connections;
    LONG m_lastConnection = 0;
    int m_userControl = 1; // the user has control until a script takes it
    static constexpr DWORD kEventBeforeExit = 1;
};

// Lets code that knows the class only by declaration, such as DestroyApp, detach the object.
void DetachAppComObject(AppComObject* object) {
    object->Detach();
}

HRESULT QueryAppComObject(AppStruct* app, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // IsLiveApp only looks the pointer up in the list of live records, so it has to come before
    // app->comObject is read: a pointer to a deleted record is turned away without being followed.
    if (!app || !IsLiveApp(app) || !app->comObject) return E_NOINTERFACE;
    return app->comObject->QueryInterface(iid, out);
}

} // namespace hostdb

// ---- host controls ------------------------------------------------------------------------------
void HostFailAppSlot(int slot, HRESULT hr) {
    // A negative slot clears all failures, a success code clears one, and a failing code sets one.
    // With slot 9 set to E_FAIL, Quit returns E_FAIL before BeforeExit is fired.
    SlotControl& c = AppSlotControl();
    std::lock_guard lock(c.mutex);
    if (slot < 0)
        c.failures.clear();
    else if (SUCCEEDED(hr))
        c.failures.erase(slot);
    else
        c.failures[slot] = hr;
}


int HostFireAppEvent(AppStruct* app, std::u16string_view name, DWORD bit, const std::vector<VARIANT>& args) {
    if (!app || !hostdb::IsLiveApp(app) || !app->comObject) return 0;
    return app->comObject->FireEvent(name, bit, args);
}

// Counts the ConnectEvents connections whatever their masks, so one with mask 0 is included
// although no event reaches it.
int HostAppEventSinkCount(AppStruct* app) {
    if (!app || !hostdb::IsLiveApp(app) || !app->comObject) return 0;
    return app->comObject->ConnectionCount();
}

namespace {

LRESULT CALLBACK MainFrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return hostdb::MainWindowProc(window, message, wParam, lParam);
}

// How many remaps are open; shared by all callers of DBAPIRemapHKCR.
int g_remapDepth = 0;

} // namespace

extern "C" {

AppStruct* AppNewEx(HINSTANCE module, int, const char* profile, int, const char* name, int, IUnknown* outer,
                    IUnknown** out) {
    if (out) *out = nullptr;
    AppStruct* app = hostdb::NewCurrentApp();
    // The application's start loads the regen modules of the plug-in folder (once per process).
    char plugIns[4096];
    GetPlugInDir(0, plugIns, sizeof plugIns);
    HostLoadRegenModules(plugIns);
    // These fields are set before Hook runs, because the module receives the record and may read
    // them. An empty profile makes AppGetINIFileName use the host's general INI file.
    app->module = module;
    app->profile = profile ? profile : "";
    app->name = name ? name : "";
    auto* object = new hostdb::AppComObject(app, outer);
    app->comObject = object;
    IUnknown* inner = object->Inner();
    // Takes the count from 0 to 1; this is the reference handed to the caller through out.
    inner->AddRef();
    if (!object->Hook(module)) {
        // When this was the last reference, the object goes and its destructor clears
        // app->comObject. If the aggregate disposed of the record on its way out, DisposeApp finds
        // it no longer live and does nothing.
        inner->Release();
        hostdb::DisposeApp(app);
        return nullptr;
    }
    // The caller takes over the starting reference. Without out it is given back, which ends the
    // object unless somebody else holds a reference.
    if (out)
        *out = inner;
    else
        inner->Release();
    return app;
}

void AppUpdate(AppStruct*) {}

void AppDispose(AppStruct** app) {
    if (!app || !*app) return;
    // DisposeApp passes over a record that is no longer live, and the caller's pointer is cleared
    // in either case, so a second call with the same variable does nothing.
    hostdb::DisposeApp(*app);
    *app = nullptr;
}

int AppGetAppName(AppStruct* app, char* buf, int size) {
    return hostdb::CopyText(app && hostdb::IsLiveApp(app) ? app->name : std::string(), buf, size);
}

// Creates the window on first request and returns the same one until DestroyApp destroys it.
HWND AppGetWindow(AppStruct* app) {
    if (!app || !hostdb::IsLiveApp(app)) return nullptr;
    if (!app->window) {
        static const char* kClass = "GxHostMainFrame";
        WNDCLASSA cls{};
        // The class is shared by the windows of all applications in the process, and registering
        // the same name again would fail.
        if (!GetClassInfoA(nullptr, kClass, &cls)) {
            cls.lpfnWndProc = MainFrameProc;
            cls.lpszClassName = kClass;
            // The workspace grey where no view or pane covers the frame.
            cls.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNSHADOW + 1));
            RegisterClassA(&cls);
        }
        app->window = CreateWindowExA(0, kClass, app->name.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 1024, 768, nullptr,
                                      nullptr, nullptr, nullptr);
        // Attached only once app->window is set, so that a call to AppGetWindow made while
        // attaching finds this window and does not create another.
        if (app->window) hostframe::AttachMainFrame(app, app->window);
    }
    return app->window;
}

void AppSetWrapper(AppStruct* app, IWrapperNotifySink* sink) {
    // The sink is stored without AddRef, so it must stay valid until it is replaced here or
    // DestroyApp has told it with SetObject(nullptr).
    if (app && hostdb::IsLiveApp(app)) app->wrapper = sink;
}

IWrapperNotifySink* AppGetWrapper(AppStruct* app) {
    return app && hostdb::IsLiveApp(app) ? app->wrapper : nullptr;
}

// Calls nest: on, on, off, off gives depths 1, 2, 1, 0, with the remap set by the first and undone
// by the last. An off without an open remap changes nothing. state receives the depth after the
// call, not the one before.
BOOL DBAPIRemapHKCR(BOOL on, DWORD* state) {
    if (on) {
        if (g_remapDepth++ == 0) gx::RegistryRemapClassesRoot(HKEY_CURRENT_USER, "Software\\Classes");
    } else if (g_remapDepth > 0 && --g_remapDepth == 0) {
        gx::RegistryRemapClassesRoot(HKEY_LOCAL_MACHINE, "");
    }
    if (state) *state = DWORD(g_remapDepth);
    return TRUE;
}

HRESULT dbCoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** out) {
    // The object model's Matrix coclass is registered by no server: its objects come from XMatrix's
    // class object.
    static const CLSID matrix = {0x6A481005, 0xE531, 0x11CF, {0xA1, 0x15, 0x00, 0xA0, 0x24, 0x15, 0x8D, 0xAF}};
    static const CLSID xmatrix = {0x6A481805, 0xE531, 0x11CF, {0xA1, 0x15, 0x00, 0xA0, 0x24, 0x15, 0x8D, 0xAF}};
    // Only the class id is exchanged; the outer object, context and interface id go through as
    // given.
    return CoCreateInstance(IsEqualCLSID(clsid, matrix) ? xmatrix : clsid, outer, context, riid, out);
}

} // extern "C"

namespace {
// The COM objects made for records that had none (an application made without AppNewEx): the record's
// reference, given back by HostResetApplication.
std::vector<IUnknown*>& RecordObjects() {
    static auto* objects = new std::vector<IUnknown*>;
    return *objects;
}
} // namespace

// The pointer is returned without AddRef: RecordObjects holds the reference, and a caller that
// keeps the pointer must count it. An object made here has no aggregate, so interfaces it does not
// answer itself give E_NOINTERFACE.
IUnknown* AppRecComObject(AppStruct* app) {
    if (!app || !hostdb::IsLiveApp(app)) return nullptr;
    if (!app->comObject) {
        auto* object = new hostdb::AppComObject(app, nullptr);
        app->comObject = object;
        object->Inner()->AddRef();
        RecordObjects().push_back(object->Inner());
    }
    return static_cast<IHostApplication*>(app->comObject);
}

void hostdb::ReleaseRecordComObjects() {
    std::vector<IUnknown*> objects;
    // The list is emptied before anything is released, so code run by a release can add to it
    // without disturbing the loop. HostResetApplication calls this before it destroys the
    // applications, while the records the destructors write to still exist.
    objects.swap(RecordObjects());
    for (IUnknown* object : objects)
        object->Release();
}
