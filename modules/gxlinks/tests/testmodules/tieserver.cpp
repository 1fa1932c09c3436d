// A tie-method server for the tests: it accepts every pair but those the test refuses, and records
// the members called ("AddTie 3 4", "DeleteTie 3 4").
#include "atlcom.h"
#include "atlproxy.h"
#include "tieserver.h"

#include <set>
#include <string>
#include <utility>

namespace {

// The test server's class: registered by this module alone.
DEFINE_GUID(CLSID_GxTestTieServer, 0x7B1E2A10, 0x3C4D, 0x4E5F, 0x80, 0x91, 0xA2, 0xB3, 0xC4, 0xD5, 0xE6, 0xF7);

// Ordered pairs of subject ID and subordinate ID: with {3, 4} in the set AddTie refuses 3 to 4 but
// still accepts 4 to 3. A set, so refusing the same pair twice changes nothing.
std::set<std::pair<LONG, LONG>> g_refused;
// One line per recorded call, each ended by a newline. It grows until TieServerCalls empties it,
// so a test that wants the calls of one step must read it just before that step.
std::string g_calls;

// The text is compared whole by the tests, so the single spaces and the closing newline are part
// of the format: Record("AddTie", 3, 4) appends "AddTie 3 4\n".
void Record(const char* member, LONG a, LONG b) {
    g_calls += std::string(member) + " " + std::to_string(a) + " " + std::to_string(b) + "\n";
}

// Holds no state of its own: refusals and the log are globals of the module, so whichever instance
// the host makes obeys and reports to the same two exported controls. Members without a Record
// call leave no trace in the log.
class CTieServer : public CComObjectRootEx<CComSingleThreadModel>,
                   public CComCoClass<CTieServer, &CLSID_GxTestTieServer>,
                   public IDispatchImpl<IKorvanSmartTieServerEx, &IID_IKorvanSmartTieServerEx, &LIBID_TieServerLib, 7, 0> {
public:
    // The class has no registrar script, so DllRegisterServer below writes its CLSID key by hand.
    DECLARE_NO_REGISTRY()
    DECLARE_NOT_AGGREGATABLE(CTieServer)
    BEGIN_COM_MAP(CTieServer)
    COM_INTERFACE_ENTRY(IKorvanSmartTieServerEx)
    COM_INTERFACE_ENTRY(IKorvanSmartTieServer)
    COM_INTERFACE_ENTRY2(IDispatch, IKorvanSmartTieServerEx)
    END_COM_MAP()

    STDMETHODIMP get_Description(BSTR* value) override {
        *value = SysAllocString(u"Test ties");
        return S_OK;
    }
    STDMETHODIMP GetTypesInfo(VARIANT*, VARIANT*, LONG* count) override {
        *count = 0;
        return S_OK;
    }
    STDMETHODIMP Initialize(IDispatch*, VARIANT_BOOL* ok) override {
        *ok = VARIANT_TRUE;
        return S_OK;
    }
    STDMETHODIMP UpdateTie(IDispatch*, LONG, LONG, SHORT* status) override {
        *status = 2;
        return S_OK;
    }
    STDMETHODIMP AddTie(IDispatch*, LONG sbj, LONG sbd, LONG, VARIANT_BOOL* ok) override {
        // Logged before the refusal is looked up, so a refused pair shows in the log as well. The
        // tests rely on this to tell a pair the server turned down from a call that did not reach
        // the server.
        Record("AddTie", sbj, sbd);
        *ok = g_refused.count({sbj, sbd}) ? VARIANT_FALSE : VARIANT_TRUE;
        // A refusal is an answer, not an error: the call succeeds and only *ok carries
        // VARIANT_FALSE.
        return S_OK;
    }
    STDMETHODIMP DeleteTie(IDispatch*, LONG sbj, LONG sbd, IDispatch*, VARIANT_BOOL* ok) override {
        // Refused pairs are not consulted here, so a deletion is granted even for a pair that
        // AddTie turns down.
        Record("DeleteTie", sbj, sbd);
        *ok = VARIANT_TRUE;
        return S_OK;
    }
    STDMETHODIMP GetIDs(IDispatch*, LONG, LONG, VARIANT* ids) override {
        // Leaves the result VT_EMPTY, which is the answer for a tie without IDs and gives the
        // caller a VARIANT it can clear.
        VariantInit(ids);
        return S_OK;
    }
    STDMETHODIMP SetIDs(IDispatch*, LONG, LONG, VARIANT) override { return S_OK; }
    STDMETHODIMP CopyTie(IDispatch*, LONG, LONG, LONG, LONG, VARIANT_BOOL* ok) override {
        *ok = VARIANT_TRUE;
        return S_OK;
    }
    STDMETHODIMP TieCanNODEED(IDispatch*, LONG, LONG, VARIANT_BOOL* ok) override {
        *ok = VARIANT_FALSE;
        return S_OK;
    }
    STDMETHODIMP UpdateTieEx(IDispatch*, LONG, LONG, IDispatch*, LONG, ZemoTieUpdStatus* status) override {
        *status = zemoTieUpdContinue;
        return S_OK;
    }
    STDMETHODIMP GetVerticesIDs(IDispatch*, LONG, LONG, VARIANT* ids) override {
        VariantInit(ids);
        return S_OK;
    }
    STDMETHODIMP SetVerticesIDs(IDispatch*, LONG, LONG, VARIANT) override { return S_OK; }
};

// Must stay above moduleInit: globals of one source file are constructed in order of definition
// and destroyed in reverse, so g_module exists before Init and after Term.
CComModule g_module;

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_GxTestTieServer, CTieServer)
END_OBJECT_MAP()

struct ModuleInit {
    // Runs with the static constructors when the library is loaded, so the object map is in place
    // before DllGetClassObject can be called.
    ModuleInit() { g_module.Init(ObjectMap, nullptr, &LIBID_TieServerLib); }
    ~ModuleInit() { g_module.Term(); }
} const moduleInit;

} // namespace

GX_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* ppv) {
    return g_module.GetClassObject(clsid, riid, ppv);
}

GX_EXPORT HRESULT DllCanUnloadNow() {
    return g_module.GetLockCount() == 0 ? S_OK : S_FALSE;
}

// The class's InprocServer32 key, so that the host can make the server; built to be installed, the
// tie method "TestTies" too, under the host's key of installed tie methods.
GX_EXPORT HRESULT DllRegisterServer() {
    const std::string clsid = gx::ole::ProxyGuidText(CLSID_GxTestTieServer);
    // NoRemove marks the shared CLSID key, which belongs to every class on the machine;
    // ForceRemove marks the server's own key, which is replaced whole, so values of an earlier
    // registration do not linger.
    std::string script = "HKCR { NoRemove CLSID { ForceRemove " + clsid +
                         " = s 'test tie server' { InprocServer32 = s '%MODULE%' } } }";
#ifdef GX_TIESERVER_INSTALLED
    script += " HKLM { NoRemove Software { NoRemove ZemoWorks { NoRemove Korvan { NoRemove 14 { NoRemove SDK {"
              " NoRemove TieMethods { ForceRemove TestTies = s '" + clsid +
              "' { val Description = s 'Ties for the tests' val Type = d '3' } } } } } } } }";
#endif
    std::string expanded;
    // %MODULE% has to become the path of this library before the script runs, or InprocServer32
    // would hold the placeholder.
    gx::atl::ExpandRegistrarScript(script, {{"MODULE", g_module.ModulePath()}}, expanded);
    return gx::atl::RunRegistrarScript(expanded, true);
}

GX_EXPORT HRESULT DllUnregisterServer() {
    return S_OK;
}

// The test's controls: a pair to refuse from now on (0, 0: accept all again), and the calls so far
// (cleared by the read).
GX_EXPORT void TieServerRefuse(LONG sbj, LONG sbd) {
    // The pair 0, 0 is taken as the reset and therefore cannot itself be refused.
    if (sbj == 0 && sbd == 0)
        g_refused.clear();
    else
        g_refused.insert({sbj, sbd});
}

GX_EXPORT const char* TieServerCalls() {
    // The log is copied into a static string so that the returned pointer outlives the call and
    // the clearing of g_calls. The next call overwrites it, so callers copy the text at once if
    // they need it longer.
    static std::string last;
    last = g_calls;
    g_calls.clear();
    return last.c_str();
}
