// Hooks of the caller's thread, one chain per kind, the newest hook called first: CBT (window
// creation), the keyboard (each key message taken from the input queue, before translation), the
// get-message hook (each message taken from the queue) and the call-window-procedure hook (each
// sent message, before its procedure).
#include "window.h"

#include <algorithm>
#include <vector>

namespace gx::win {
namespace {

struct Hook {
    uint32_t handle = 0;
    int kind = 0;
    HOOKPROC proc = nullptr;
};

struct HookState {
    std::vector<Hook> chains[WH_CBT + 1]; // by kind, newest first
    bool running[WH_CBT + 1] = {};
};

HookState& Hooks() {
    static HookState* state = new HookState;
    return *state;
}

bool KnownKind(int kind) {
    return kind == WH_KEYBOARD || kind == WH_GETMESSAGE || kind == WH_CALLWNDPROC || kind == WH_CBT;
}

// The hook of a handle: its kind and place in its chain; false for none.
bool FindHook(uint32_t value, int* kind, size_t* index) {
    HookState& s = Hooks();
    for (int k = 0; k <= WH_CBT; ++k) {
        auto& chain = s.chains[k];
        auto it = std::find_if(chain.begin(), chain.end(), [&](const Hook& h) { return h.handle == value; });
        if (it != chain.end()) {
            *kind = k;
            *index = static_cast<size_t>(it - chain.begin());
            return true;
        }
    }
    return false;
}

LRESULT CallFrom(int kind, size_t from, int code, WPARAM wParam, LPARAM lParam) {
    auto& chain = Hooks().chains[kind];
    if (from >= chain.size()) return 0;
    return chain[from].proc(code, wParam, lParam);
}

} // namespace

bool HasHooks(int kind) {
    return KnownKind(kind) && !Hooks().chains[kind].empty();
}

LRESULT CallHooks(int kind, int code, WPARAM wParam, LPARAM lParam) {
    if (!HasHooks(kind)) return 0;
    HookState& s = Hooks();
    // Creation hooks run for every window, those made inside a hook too; the others are not entered
    // again from inside their own chain.
    if (kind == WH_CBT) return CallFrom(kind, 0, code, wParam, lParam);
    if (s.running[kind]) return 0;
    s.running[kind] = true;
    const LRESULT result = CallFrom(kind, 0, code, wParam, lParam);
    s.running[kind] = false;
    return result;
}

} // namespace gx::win

extern "C" {

HHOOK SetWindowsHookExA(int idHook, HOOKPROC proc, HINSTANCE, DWORD) {
    if (!gx::win::KnownKind(idHook) || !proc) {
        SetLastError(ERROR_INVALID_HOOK_FILTER);
        return nullptr;
    }
    gx::win::Hook hook;
    hook.kind = idHook;
    hook.proc = proc;
    hook.handle = gx::HandleAlloc(gx::HandleKind::Hook, reinterpret_cast<void*>(proc));
    auto& chain = gx::win::Hooks().chains[idHook];
    chain.insert(chain.begin(), hook);
    return gx::HandleFromValue<HHOOK>(hook.handle);
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
    const uint32_t value = gx::HandleValue(hook);
    int kind = 0;
    size_t index = 0;
    if (!gx::win::FindHook(value, &kind, &index)) {
        SetLastError(ERROR_INVALID_HOOK_HANDLE);
        return FALSE;
    }
    auto& chain = gx::win::Hooks().chains[kind];
    chain.erase(chain.begin() + static_cast<std::ptrdiff_t>(index));
    gx::HandleFree(value, gx::HandleKind::Hook);
    return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
    int kind = 0;
    size_t index = 0;
    if (!gx::win::FindHook(gx::HandleValue(hook), &kind, &index)) return 0;
    return gx::win::CallFrom(kind, index + 1, code, wParam, lParam);
}

} // extern "C"
