// The host's prompt and local-menu service: one object per process, answered for the application's
// QueryInterface; it keeps the prompt line and the local menu the running tool set, and logs each
// request.
#include "hosttoolevents.h"

#include <gxole.h>
#include <oleauto.h>

#include <mutex>

namespace {

// The mutex guards the other fields; the functions below hold it while they read or change them.
struct ToolEventsRecord {
    std::mutex mutex;
    std::string prompt;
    HostLocalMenu menu;
    std::vector<std::string> log;
    std::function<void(const std::string&)> listener;
};

// Allocated once and not deleted, so the record still works for calls that arrive while static
// objects are being destroyed at process end.
ToolEventsRecord& Record() {
    static ToolEventsRecord* record = new ToolEventsRecord;
    return *record;
}

// The listener is copied under the lock and called after it is released. It may therefore call
// HostToolPrompt or the other functions here; calling it under the lock would block on the same
// mutex.
void Say(const std::string& line) {
    std::function<void(const std::string&)> listener;
    {
        ToolEventsRecord& r = Record();
        std::lock_guard lock(r.mutex);
        r.log.push_back(line);
        listener = r.listener;
    }
    if (listener) listener(line);
}

// The array a VARIANT holds, directly or by reference; null for none.
SAFEARRAY* ArrayIn(const VARIANT* v) {
    if (!v) return nullptr;
    // The inner pointer may be null, which is why v is tested again on the next line.
    if (v->vt == (VT_BYREF | VT_VARIANT)) v = v->pvarVal;
    if (!v || !(v->vt & VT_ARRAY)) return nullptr;
    return (v->vt & VT_BYREF) ? (v->pparray ? *v->pparray : nullptr) : v->parray;
}

// Element `index` (one or two subscripts) of a text array, empty when it has none.
std::string TextAt(SAFEARRAY* a, LONG* index, UINT dims) {
    VARTYPE vt = VT_EMPTY;
    // The number of dimensions must match exactly, because SafeArrayGetElement reads one subscript
    // for each dimension and would run past a shorter index.
    if (!a || SafeArrayGetDim(a) != dims || FAILED(SafeArrayGetVartype(a, &vt))) return {};
    VARIANT v;
    VariantInit(&v);
    if (vt == VT_BSTR) {
        BSTR text = nullptr;
        if (FAILED(SafeArrayGetElement(a, index, &text))) return {};
        // The element is a copy, freed once its text is taken.
        std::string out = gx::BstrToAnsi(text);
        SysFreeString(text);
        return out;
    }
    if (vt != VT_VARIANT || FAILED(SafeArrayGetElement(a, index, &v))) return {};
    std::string out;
    if (SUCCEEDED(VariantChangeType(&v, &v, 0, VT_BSTR))) out = gx::BstrToAnsi(v.bstrVal);
    VariantClear(&v);
    return out;
}

// A missing array, a wrong shape or an element that does not convert gives false, so an entry
// without flags is neither enabled nor checked.
bool FlagAt(SAFEARRAY* a, LONG index) {
    VARTYPE vt = VT_EMPTY;
    if (!a || SafeArrayGetDim(a) != 1 || FAILED(SafeArrayGetVartype(a, &vt))) return false;
    VARIANT v;
    VariantInit(&v);
    if (vt == VT_BOOL) {
        VARIANT_BOOL b = VARIANT_FALSE;
        return SUCCEEDED(SafeArrayGetElement(a, &index, &b)) && b != VARIANT_FALSE;
    }
    if (vt != VT_VARIANT || FAILED(SafeArrayGetElement(a, &index, &v))) return false;
    const bool yes = SUCCEEDED(VariantChangeType(&v, &v, 0, VT_BOOL)) && v.boolVal != VARIANT_FALSE;
    VariantClear(&v);
    return yes;
}

// Counts itself but lives for the process: the service has no state of its own beyond the record.
class ToolEventsService final : public IHostToolEvents {
public:
    // Adds no reference: the object is a static, and its lifetime does not hang on a count.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IDispatch) &&
            !IsEqualIID(riid, IID_IHostToolEvents))
            return E_NOINTERFACE;
        *ppv = static_cast<IHostToolEvents*>(this);
        return S_OK;
    }
    // Fixed values, as nothing is counted. Release does not report 0, which would tell the caller
    // that the object is gone.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // No type information: the service is called through its slots only.
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info) *info = nullptr;
        return E_NOTIMPL;
    }
    // Calls by name are turned down here and in Invoke, so a client has to use the interface's own
    // methods.
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

    STDMETHODIMP SetPrompt(IDispatch*, BSTR text, LONG) override {
        // A null text and an empty one both clear the prompt.
        const std::string prompt = text ? gx::BstrToAnsi(text) : std::string();
        {
            ToolEventsRecord& r = Record();
            std::lock_guard lock(r.mutex);
            r.prompt = prompt;
        }
        // Outside the block above because Say takes the same mutex, which cannot be locked twice
        // by one thread.
        Say(prompt.empty() ? "prompt cleared" : "prompt: " + prompt);
        return S_OK;
    }

    STDMETHODIMP SetLocalMenu(IDispatch*, LONG count, VARIANT* captions, VARIANT* texts, VARIANT* enabled,
                              VARIANT* checked, LONG flag) override {
        // Turned down before anything is stored, so the previous menu stays. A count of 0 is valid
        // and removes the menu.
        if (count < 0) return E_INVALIDARG;
        HostLocalMenu menu;
        menu.flag = flag;
        menu.shown = count > 0;
        SAFEARRAY* c = ArrayIn(captions);
        SAFEARRAY* t = ArrayIn(texts);
        SAFEARRAY* e = ArrayIn(enabled);
        SAFEARRAY* k = ArrayIn(checked);
        // Only the entries the caption array holds.
        LONG lower = 0, upper = -1;
        // Any other shape keeps the empty range 0 to -1, which leads to no entries.
        if (c && SafeArrayGetDim(c) == 1) {
            SafeArrayGetLBound(c, 1, &lower);
            SafeArrayGetUBound(c, 1, &upper);
        }
        // With bounds 1 to 3 and a count of 5, three entries are taken.
        if (count > upper - lower + 1) count = upper - lower + 1;
        std::string line = count > 0 ? "local menu:" : "local menu removed";
        for (LONG i = 0; i < count; ++i) {
            HostLocalMenuEntry entry;
            LONG one = lower + i;
            // The texts form a two-dimensional array: column 0 is the entry's text, column 1 its
            // help. The row follows the caption array's lower bound, so with bounds from 1 the
            // first entry is read at (1, 0) and (1, 1).
            LONG text[2] = {lower + i, 0};
            LONG help[2] = {lower + i, 1};
            entry.caption = TextAt(c, &one, 1);
            entry.text = TextAt(t, text, 2);
            entry.help = TextAt(t, help, 2);
            entry.enabled = FlagAt(e, one);
            entry.checked = FlagAt(k, one);
            // A disabled entry "Undo" with the help "Step back" adds " Undo [Step back]
            // (disabled)" to the log line.
            line += " " + entry.caption + " [" + entry.help + "]" + (entry.enabled ? "" : " (disabled)") +
                    (entry.checked ? " (checked)" : "");
            menu.entries.push_back(std::move(entry));
        }
        // Decided again from the entries really taken, since a positive count may have been cut
        // down to nothing.
        menu.shown = !menu.entries.empty();
        {
            ToolEventsRecord& r = Record();
            std::lock_guard lock(r.mutex);
            // The finished menu replaces the old one in one step under the lock, so a reader does
            // not see half of it.
            r.menu = menu;
        }
        Say(line);
        return S_OK;
    }
};

} // namespace

HRESULT HostQueryToolEvents(AppStruct*, void** out) {
    // One object serves every application; the application argument is not used.
    static ToolEventsService service;
    if (!out) return E_POINTER;
    *out = static_cast<IHostToolEvents*>(&service);
    return S_OK;
}

std::string HostToolPrompt() {
    ToolEventsRecord& r = Record();
    std::lock_guard lock(r.mutex);
    return r.prompt;
}

HostLocalMenu HostToolLocalMenu() {
    ToolEventsRecord& r = Record();
    std::lock_guard lock(r.mutex);
    // Returns a copy, made under the lock, which the caller can read without holding it.
    return r.menu;
}

std::vector<std::string> HostTakeToolEventsLog() {
    ToolEventsRecord& r = Record();
    std::lock_guard lock(r.mutex);
    std::vector<std::string> out;
    // Hands over the lines and leaves the log empty for the next call.
    out.swap(r.log);
    return out;
}

void HostSetToolEventsListener(std::function<void(const std::string&)> listener) {
    ToolEventsRecord& r = Record();
    std::lock_guard lock(r.mutex);
    // An empty function switches the notices off. A call already under way in Say still uses its
    // copy of the earlier listener.
    r.listener = std::move(listener);
}

// The listener stays set, and the clearing itself is neither logged nor announced.
void HostClearToolEvents() {
    ToolEventsRecord& r = Record();
    std::lock_guard lock(r.mutex);
    r.prompt.clear();
    r.menu = HostLocalMenu{};
    r.log.clear();
}
