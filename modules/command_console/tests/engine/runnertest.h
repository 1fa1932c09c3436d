// Engine tests that run tools: a tool runner in place of the host's: registered in the process's class table under the runner's
// class, it writes every call it gets as a line ("move 1 2 0 0", "button 1 2 0 1", "run 'Draw|Line'
// owner", "option 137 4", "enter", "cancel", "lock 2 1").
#pragma once

#include "enginetest.h"
#include "kvlapi_cmd_drag.h"
#include "kvlapi_cmd_ib.h"
#include "kvlbridge.h"
#include "kvltoolrunner.h"
#include "prompt.h"
#include "recent.h"

#include <hostcommands.h>
#include <hostframe.h>
#include <tracelib.h>

#include <gtest/gtest.h>

#include <functional>

#include <gxole.h>
#include <gxunknown.h>
#include <objbase.h>
#include <oleauto.h>

#include <string>
#include <vector>

namespace enginetest {

// Objects of this class live by their reference count: the destructor is private, so they go away
// through Release and can't be put on the stack. The log belongs to the test and must outlive the
// runner.
class FakeToolRunner final : public gx::ole::SingleInterface<IHostToolRunner, IID_IHostToolRunner> {
public:
    explicit FakeToolRunner(std::vector<std::string>* log) : m_log(log) {}
// The numbered methods answer E_NOTIMPL and leave no line in the log, so a call to one of them
// doesn't show up in the expectations.
#define FAKE_SLOT(n) \
    STDMETHODIMP _slot##n() override { return E_NOTIMPL; }
    FAKE_SLOT(3) FAKE_SLOT(4) FAKE_SLOT(5) FAKE_SLOT(6) FAKE_SLOT(11) FAKE_SLOT(14) FAKE_SLOT(15) FAKE_SLOT(16)
    FAKE_SLOT(17)
#undef FAKE_SLOT
    STDMETHODIMP Run(VARIANT* command, VARIANT* owner) override {
        // Automation marks an omitted optional argument by this pair of type and code. It is
        // logged as " -", a long as " owner" and anything else as " ?".
        const bool missing = owner->vt == VT_ERROR && owner->scode == DISP_E_PARAMNOTFOUND;
        Log("run " + Text(command) + (missing ? " -" : owner->vt == VT_I4 ? " owner" : " ?"));
        // The line is written before the answer is given, so a run that a test makes fail still
        // appears in the log.
        return m_runAnswer;
    }
    STDMETHODIMP Move(VARIANT* x, VARIANT* y, VARIANT* z, VARIANT* state) override {
        Log("move " + Text(x) + " " + Text(y) + " " + Text(z) + " " + Text(state));
        return S_OK;
    }
    STDMETHODIMP Button(VARIANT* x, VARIANT* y, VARIANT* z, VARIANT* state) override {
        Log("button " + Text(x) + " " + Text(y) + " " + Text(z) + " " + Text(state));
        return S_OK;
    }
    STDMETHODIMP Option(VARIANT* id, VARIANT* state, VARIANT*, VARIANT*, VARIANT*) override {
        Log("option " + Text(id) + " " + Text(state));
        return S_OK;
    }
    STDMETHODIMP Enter() override {
        Log("enter");
        return S_OK;
    }
    STDMETHODIMP Cancel() override {
        Log("cancel");
        return S_OK;
    }
    STDMETHODIMP LockField(VARIANT* field, VARIANT* state) override {
        Log("lock " + Text(field) + " " + Text(state));
        // The values are read directly as longs, without the conversion Text does, so a test that
        // sets s_onLock relies on both arguments being VT_I4.
        if (s_onLock) s_onLock(field->lVal, state->lVal);
        return S_OK;
    }

    // This belongs to one runner, while s_onLock is shared, so a test can set the latter before a
    // runner exists.
    HRESULT m_runAnswer = S_OK;
    // What the tracker reports when the host locks a field (field from 1, state).
    static inline std::function<void(int, int)> s_onLock;

private:
    ~FakeToolRunner() = default;
    void Log(const std::string& line) { m_log->push_back(line); }
    static std::string Text(VARIANT* v) {
        VARIANT t;
        VariantInit(&t);
        // The conversion goes into a variant of its own and leaves the caller's argument
        // untouched. A type that can't become text is logged by its number, such as "vt10" for
        // VT_ERROR.
        if (FAILED(VariantChangeType(&t, v, 0, VT_BSTR))) return "vt" + std::to_string(v->vt);
        std::string out = gx::BstrToAnsi(t.bstrVal);
        VariantClear(&t);
        return out;
    }
    std::vector<std::string>* m_log;
};

// The class object: each creation is counted and answers a new runner writing into the same log.
class FakeRunnerFactory final : public gx::ole::SingleInterface<IClassFactory, IID_IClassFactory> {
public:
    explicit FakeRunnerFactory(std::vector<std::string>* log) : m_log(log) {}
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
        if (outer) return CLASS_E_NOAGGREGATION;
        // A refused creation returns before the counter, so m_made holds just the attempts that
        // got as far as making a runner.
        if (m_refuse) return E_OUTOFMEMORY;
        ++m_made;
        FakeToolRunner* runner = new FakeToolRunner(m_log);
        const HRESULT hr = runner->QueryInterface(riid, out);
        // The creating reference is given up here. After a successful query the caller holds the
        // remaining one; after a failed query the runner is destroyed.
        runner->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }

    int m_made = 0;
    bool m_refuse = false;

private:
    ~FakeRunnerFactory() = default;
    std::vector<std::string>* m_log;
};

// A host with its built-in commands, the bridge printing into `printed_`, a fresh engine, and the
// runner class registered on request.
class ToolRunTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_NE(HostAddBuiltInCommands(app_), 0);
        HostResetFrameSettings();
        commandResetDragState();
        commandInspectorBarReset();
        FakeToolRunner::s_onLock = nullptr;
        recentClear();
        commandPrompt() = CCommandPrompt{};
        // The whole table is emptied first, so no function from an earlier test is called; then
        // printing alone is connected.
        bridgeTable() = KVLCallbackTable{};
        bridgeTable().PrintLine = RecordLine;
        // RecordLine is a plain function and finds the running test through this pointer, so it
        // must be set before anything prints.
        s_current = this;
        printed_.clear();
        // These three calls throw away what the setup itself caused, so a test sees just its own
        // events, messages and traces.
        HostTakeFrameEvents();
        HostTakeMainWindowLog();
        HostTraceClear();
    }
    void TearDown() override {
        commandResetDragState();
        commandInspectorBarReset();
        FakeToolRunner::s_onLock = nullptr;
        // The class is withdrawn while the fixture is still whole, because its runners write into
        // runs_.
        Unregister();
        bridgeTable() = KVLCallbackTable{};
        HostResetFrameSettings();
        EngineTest::TearDown();
    }

    // The runner class answers from now on.
    void Register() {
        factory_ = new FakeRunnerFactory(&runs_);
        // The registration holds its own reference besides the one in factory_. REGCLS_MULTIPLEUSE
        // lets one registration serve repeated creations.
        ASSERT_EQ(CoRegisterClassObject(CLSID_KvlToolRunner, factory_, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_), S_OK);
    }
    void Unregister() {
        // Zero means not registered, and both members are reset, so the call in TearDown does
        // nothing if the test never registered or has already unregistered.
        if (cookie_) CoRevokeClassObject(cookie_);
        cookie_ = 0;
        if (factory_) factory_->Release();
        factory_ = nullptr;
    }
    // The tracker started with a runner in place.
    void StartWithRunner() {
        // The class must be registered before the tracker starts, because the check below expects
        // the runner to be there right after the start.
        Register();
        commandStartSpy();
        ASSERT_EQ(commandHasRunner(), 1);
    }
    std::vector<std::string> TakeRuns() {
        std::vector<std::string> out;
        // The swap hands over the lines and leaves runs_ empty, so each call returns what was
        // logged since the previous one.
        out.swap(runs_);
        return out;
    }
    LONG Id(const char* path) {
        HostCommandInfo info;
        // An ASSERT can't stand in a function that returns a value, so an unknown path is reported
        // and the function still returns.
        EXPECT_TRUE(HostFindCommandByPath(app_, path, &info)) << path;
        return info.id;
    }
    std::vector<std::string> Actions() {
        std::vector<std::string> out;
        // The 1 selects the full history, newest first, so repeats of an action appear here too.
        POSITION pos = recentFirst(1);
        int kind = 0, id = 0;
        CString text;
        while (pos && recentNext(&pos, &kind, &id, &text, 1))
            out.push_back(std::to_string(kind) + " " + std::to_string(id) + " " + static_cast<const char*>(text));
        return out;
    }
    std::vector<std::string> Traces(const char* source = "kvlapi_cmd_drag") {
        std::vector<std::string> out;
        for (const HostTraceLine& t : HostTraceLines())
            if (t.source == source) out.push_back(t.text);
        return out;
    }

    FakeRunnerFactory* factory_ = nullptr;
    DWORD cookie_ = 0;
    std::vector<std::string> runs_;
    std::vector<std::string> printed_;

private:
    static inline ToolRunTest* s_current = nullptr;
    static void RecordLine(const char* text) { s_current->printed_.push_back(text ? text : ""); }
};

} // namespace enginetest
