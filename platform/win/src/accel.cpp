// Accelerator tables: loaded from a module's ACCELERATORS resource or made from entries, copied out,
// destroyed, and the translation of key messages into commands.
#include "window.h"

#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace {

struct AccelTable {
    std::vector<ACCEL> entries;
    // A table loaded from a resource is shared by every load of that resource: each load counts one
    // use and each destruction gives one back, so one owner's destruction leaves the others' intact.
    const void* resource = nullptr;
    int uses = 1;
};

// The loaded tables by their resource bytes.
std::map<const void*, HACCEL>& Loaded() {
    static auto* loaded = new std::map<const void*, HACCEL>;
    return *loaded;
}

AccelTable* FindTable(HACCEL accel) {
    auto* t = static_cast<AccelTable*>(gx::HandleGet(gx::HandleValue(accel), gx::HandleKind::Accelerator));
    if (!t) SetLastError(ERROR_INVALID_ACCEL_HANDLE);
    return t;
}

HACCEL Issue(AccelTable* table) {
    const uint32_t value = gx::HandleAlloc(gx::HandleKind::Accelerator, table);
    if (!value) {
        delete table;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return gx::HandleFromValue<HACCEL>(value);
}

// The resource layout: entries of four words (flags, key, command, padding); the last entry's flags
// have 0x80. Reads stay within `size`: a table without its end mark ends with the last whole entry.
std::vector<ACCEL> ParseResource(const BYTE* bytes, size_t size) {
    std::vector<ACCEL> entries;
    entries.reserve(size / 8);
    for (size_t at = 0; at + 8 <= size; at += 8) {
        const WORD flags = static_cast<WORD>(bytes[at] | (bytes[at + 1] << 8));
        const WORD key = static_cast<WORD>(bytes[at + 2] | (bytes[at + 3] << 8));
        const WORD cmd = static_cast<WORD>(bytes[at + 4] | (bytes[at + 5] << 8));
        entries.push_back(ACCEL{static_cast<BYTE>(flags & 0x7F), key, cmd});
        if (flags & 0x80) break;
    }
    return entries;
}

bool Down(int key) {
    return GetKeyState(key) < 0;
}

// Whether an entry is the key of the message with the modifiers now held.
bool Matches(const ACCEL& a, const MSG& msg) {
    const bool keyMessage = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
    const bool charMessage = msg.message == WM_CHAR || msg.message == WM_SYSCHAR;
    // A system key or character comes with Alt held (the context bit of its lParam).
    const bool alt = Down(VK_MENU) || ((msg.message == WM_SYSKEYDOWN || msg.message == WM_SYSCHAR) &&
                                       (static_cast<DWORD>(msg.lParam) & 0x20000000u));
    if (a.fVirt & FVIRTKEY) {
        if (!keyMessage || a.key != static_cast<WORD>(msg.wParam & 0xFFFF)) return false;
        return ((a.fVirt & FSHIFT) != 0) == Down(VK_SHIFT) && ((a.fVirt & FCONTROL) != 0) == Down(VK_CONTROL) &&
               ((a.fVirt & FALT) != 0) == alt;
    }
    // A character entry: the character itself, Alt told by the kind of message; Shift and Ctrl are
    // part of the character already.
    if (!charMessage || a.key != static_cast<WORD>(msg.wParam & 0xFFFF)) return false;
    return ((a.fVirt & FALT) != 0) == (msg.message == WM_SYSCHAR);
}

} // namespace

extern "C" {

HACCEL LoadAcceleratorsA(HINSTANCE instance, LPCSTR name) {
    HRSRC found = FindResourceA(instance, name, RT_ACCELERATOR);
    if (!found) return nullptr;
    const DWORD size = SizeofResource(instance, found);
    const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(instance, found)));
    if (!bytes) return nullptr;
    auto& loaded = Loaded();
    if (auto it = loaded.find(bytes); it != loaded.end()) {
        if (AccelTable* t = FindTable(it->second)) {
            ++t->uses;
            return it->second;
        }
        loaded.erase(it);
    }
    std::vector<ACCEL> entries = ParseResource(bytes, size);
    if (entries.empty()) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    auto* table = new AccelTable{std::move(entries), bytes, 1};
    HACCEL accel = Issue(table);
    if (accel) loaded[bytes] = accel;
    return accel;
}

HACCEL CreateAcceleratorTableA(LPACCEL entries, int count) {
    if (!entries || count <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* table = new AccelTable;
    table->entries.assign(entries, entries + count);
    for (ACCEL& a : table->entries)
        a.fVirt &= 0x7F;
    return Issue(table);
}

int CopyAcceleratorTableA(HACCEL accel, LPACCEL entries, int count) {
    AccelTable* t = FindTable(accel);
    if (!t) return 0;
    const int total = static_cast<int>(t->entries.size());
    if (!entries) return total;
    const int copied = count < total ? (count > 0 ? count : 0) : total;
    if (copied > 0) std::memcpy(entries, t->entries.data(), sizeof(ACCEL) * static_cast<size_t>(copied));
    return copied;
}

BOOL DestroyAcceleratorTable(HACCEL accel) {
    AccelTable* t = FindTable(accel);
    if (!t) return FALSE;
    if (--t->uses > 0) return TRUE;
    if (t->resource) Loaded().erase(t->resource);
    gx::HandleFree(gx::HandleValue(accel), gx::HandleKind::Accelerator);
    delete t;
    return TRUE;
}

int TranslateAcceleratorA(HWND window, HACCEL accel, LPMSG msg) {
    AccelTable* t = FindTable(accel);
    if (!t || !msg || !IsWindow(window)) return 0;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN && msg->message != WM_CHAR &&
        msg->message != WM_SYSCHAR)
        return 0;
    for (const ACCEL& a : t->entries) {
        if (!Matches(a, *msg)) continue;
        // The command goes out as from an accelerator: HIWORD(wParam) 1, no control.
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}

} // extern "C"
