// The resource registry: each binary's compiled resources, keyed by the binary's load address, and
// the Win32 calls that read them.
#include "gxres.h"
#include "gxwin.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace gx {

namespace {

constexpr uint16_t kStringType = 6;

// A resource type or name: an id, or an upper-case name.
struct Key {
    bool isName = false;
    uint16_t id = 0;
    std::string name;

    bool operator<(const Key& o) const {
        if (isName != o.isName) return !isName;
        return isName ? name < o.name : id < o.id;
    }
    bool operator==(const Key& o) const {
        return isName == o.isName && (isName ? name == o.name : id == o.id);
    }
    std::string Describe() const { return isName ? "\"" + name + "\"" : std::to_string(id); }
};

std::string UpperAscii(const char* s) {
    std::string r = s;
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

// A name or type argument of FindResourceA: MAKEINTRESOURCE id, "#123", or a name (any case).
bool KeyFromArgument(LPCSTR arg, Key& key) {
    if (arg == nullptr) return false;
    if (IS_INTRESOURCE(arg)) {
        key.id = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(arg));
        return true;
    }
    if (arg[0] == '#' && arg[1] != '\0') {
        uint32_t v = 0;
        const char* p = arg + 1;
        for (; *p >= '0' && *p <= '9' && v <= 0xFFFF; ++p)
            v = v * 10 + static_cast<uint32_t>(*p - '0');
        if (*p == '\0' && v <= 0xFFFF) {
            key.id = static_cast<uint16_t>(v);
            return true;
        }
    }
    key.isName = true;
    key.name = UpperAscii(arg);
    return true;
}

Key KeyFromEntry(const char* name, uint16_t id) {
    Key k;
    if (name) {
        k.isName = true;
        k.name = UpperAscii(name);
    } else {
        k.id = id;
    }
    return k;
}

// One resource of a binary. A string-table block that several sets contribute to is merged into
// `merged`, and `data` points there.
struct Slot {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    std::vector<uint8_t> merged;
    std::string origin;
    uint32_t handle = 0; // HRSRC value, issued at the first FindResourceA
};

// A resource of one language: string-table blocks come in several, other resources in language 0.
struct SlotKey {
    Key first;  // the type
    Key second; // the name
    uint16_t language = 0;
    bool operator<(const SlotKey& o) const {
        if (!(first == o.first)) return first < o.first;
        if (!(second == o.second)) return second < o.second;
        return language < o.language;
    }
};
using SlotMap = std::map<SlotKey, std::unique_ptr<Slot>>;

struct Set {
    const ResourceEntry* entries;
    size_t count;
    std::string origin;
};

struct Binary {
    std::vector<Set> sets;
    SlotMap slots;
};

struct Registry {
    std::mutex mutex;
    std::unordered_map<const void*, Binary> binaries;
};

// Never destroyed: binaries unregister from their static destructors, in any order.
Registry& TheRegistry() {
    static Registry* registry = new Registry;
    return *registry;
}

// Splits a string-table block into its 16 strings (offset and length in units); false when the
// block is cut short.
bool SplitStringBlock(const uint8_t* data, uint32_t size, uint32_t offsets[16], uint16_t lengths[16]) {
    uint32_t pos = 0;
    for (int i = 0; i < 16; ++i) {
        if (pos + 2 > size) return false;
        uint16_t len = static_cast<uint16_t>(data[pos] | data[pos + 1] << 8);
        pos += 2;
        if (static_cast<uint64_t>(pos) + 2u * len > size) return false;
        offsets[i] = pos;
        lengths[i] = len;
        pos += 2u * len;
    }
    return true;
}

std::string Describe(const SlotKey& k) {
    std::string type = k.first.isName ? k.first.name : std::to_string(k.first.id);
    return "resource type " + type + " name " + k.second.Describe();
}

// Adds one entry to `slots`; false with `error` set on a conflict.
bool AddEntry(SlotMap& slots, const ResourceEntry& e, const std::string& origin, std::string& error) {
    SlotKey key{KeyFromEntry(e.typeName, e.typeId), KeyFromEntry(e.name, e.nameId), e.language};
    const uint8_t* data = static_cast<const uint8_t*>(e.data);
    auto it = slots.find(key);
    if (it == slots.end()) {
        auto slot = std::make_unique<Slot>();
        slot->data = data;
        slot->size = e.size;
        slot->origin = origin;
        slots.emplace(std::move(key), std::move(slot));
        return true;
    }
    Slot& slot = *it->second;
    if (slot.size == e.size && (e.size == 0 || std::memcmp(slot.data, data, e.size) == 0))
        return true; // the same resource linked in twice
    if (!(key.first == Key{false, kStringType, {}})) {
        error =
            Describe(key) + " comes from both " + slot.origin + " and " + origin + " with different contents";
        return false;
    }
    // Two string-table blocks with the same id: merge them string by string.
    uint32_t offA[16], offB[16];
    uint16_t lenA[16], lenB[16];
    if (!SplitStringBlock(slot.data, slot.size, offA, lenA) || !SplitStringBlock(data, e.size, offB, lenB)) {
        error = "malformed string-table block " + key.second.Describe() + " in " + origin;
        return false;
    }
    std::vector<uint8_t> merged;
    for (int i = 0; i < 16; ++i) {
        const uint8_t* a = slot.data + offA[i];
        const uint8_t* b = data + offB[i];
        if (lenA[i] && lenB[i] && (lenA[i] != lenB[i] || std::memcmp(a, b, 2u * lenA[i]) != 0)) {
            error = "string " + std::to_string((key.second.id - 1) * 16 + i) + " is defined in both " +
                    slot.origin + " and " + origin + " with different texts";
            return false;
        }
        const uint8_t* src = lenA[i] ? a : b;
        uint16_t len = lenA[i] ? lenA[i] : lenB[i];
        merged.push_back(static_cast<uint8_t>(len));
        merged.push_back(static_cast<uint8_t>(len >> 8));
        merged.insert(merged.end(), src, src + 2u * len);
    }
    slot.merged = std::move(merged);
    slot.data = slot.merged.data();
    slot.size = static_cast<uint32_t>(slot.merged.size());
    slot.origin += " and " + origin;
    return true;
}

// Rebuilds a binary's slots from its sets. Slots that stay keep their objects, so handles issued for
// them stay valid; the handles of slots that go are released.
bool Rebuild(Binary& binary, std::string& error) {
    SlotMap fresh;
    for (const Set& set : binary.sets)
        for (size_t i = 0; i < set.count; ++i)
            if (!AddEntry(fresh, set.entries[i], set.origin, error)) return false;
    // A string-table block given without LANGUAGE fills the strings the same block of a language
    // leaves empty (the language's own texts win).
    for (auto& [key, slot] : fresh) {
        if (key.language == 0 || !(key.first == Key{false, kStringType, {}})) continue;
        auto neutral = fresh.find(SlotKey{key.first, key.second, 0});
        if (neutral == fresh.end()) continue;
        uint32_t offA[16], offB[16];
        uint16_t lenA[16], lenB[16];
        if (!SplitStringBlock(slot->data, slot->size, offA, lenA) ||
            !SplitStringBlock(neutral->second->data, neutral->second->size, offB, lenB))
            continue;
        std::vector<uint8_t> merged;
        for (int i = 0; i < 16; ++i) {
            const uint8_t* src = lenA[i] ? slot->data + offA[i] : neutral->second->data + offB[i];
            const uint16_t len = lenA[i] ? lenA[i] : lenB[i];
            merged.push_back(static_cast<uint8_t>(len));
            merged.push_back(static_cast<uint8_t>(len >> 8));
            merged.insert(merged.end(), src, src + 2u * len);
        }
        slot->merged = std::move(merged);
        slot->data = slot->merged.data();
        slot->size = static_cast<uint32_t>(slot->merged.size());
    }
    for (auto& [key, slot] : fresh) {
        auto old = binary.slots.find(key);
        if (old == binary.slots.end()) continue;
        Slot& kept = *old->second;
        // A merged block whose contents did not change keeps its buffer, so that pointers into
        // it stay good.
        if (kept.merged != slot->merged) kept.merged = std::move(slot->merged);
        kept.data = kept.merged.empty() ? slot->data : kept.merged.data();
        kept.size = slot->size;
        kept.origin = std::move(slot->origin);
        slot = std::move(old->second);
        binary.slots.erase(old);
    }
    for (auto& [key, slot] : binary.slots)
        if (slot->handle) HandleFree(slot->handle, HandleKind::Resource);
    binary.slots = std::move(fresh);
    return true;
}

const void* BaseOfAddress(const void* address) {
    Dl_info info;
    if (dladdr(address, &info) == 0) return nullptr;
    return info.dli_fbase;
}

// The binary behind a module handle (null: the executable), with the registry locked. Sets the last
// error when there is none.
Binary* BinaryOf(Registry& r, HMODULE module) {
    if (module == nullptr) module = GetModuleHandleA(nullptr);
    const void* base = ModuleBaseAddress(module);
    if (base == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto it = r.binaries.find(base);
    if (it == r.binaries.end()) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    return &it->second;
}

// The languages a resource of that type and name comes in, best first: the thread's UI language,
// US English, then the others from the lowest (0, no language given, first). Empty, with the last
// error set, when there is none.
std::vector<Slot*> SlotsByLanguage(Binary& binary, const Key& type, const Key& name) {
    std::vector<Slot*> slots;
    auto it = binary.slots.lower_bound(SlotKey{type, Key{}, 0});
    if (it == binary.slots.end() || !(it->first.first == type)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return slots;
    }
    it = binary.slots.lower_bound(SlotKey{type, name, 0});
    const LANGID wanted = GetThreadUILanguage();
    Slot* english = nullptr;
    Slot* own = nullptr;
    for (; it != binary.slots.end() && it->first.first == type && it->first.second == name; ++it) {
        if (it->first.language == wanted)
            own = it->second.get();
        else if (it->first.language == 0x0409)
            english = it->second.get();
        else
            slots.push_back(it->second.get());
    }
    if (english) slots.insert(slots.begin(), english);
    if (own) slots.insert(slots.begin(), own);
    if (slots.empty()) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return slots;
}

// The resource of that type and name in the best of its languages.
Slot* FindSlot(Binary& binary, const Key& type, const Key& name) {
    const std::vector<Slot*> slots = SlotsByLanguage(binary, type, name);
    return slots.empty() ? nullptr : slots.front();
}

// The string `id` of a module: its units in the resource (not NUL-terminated) and its length; false
// when the module has no such string (length 0 counts as none, as on Windows).
bool FindString(HINSTANCE instance, UINT id, const char16_t*& text, uint16_t& length) {
    if (id > 0xFFFF) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return false;
    }
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    Binary* binary = BinaryOf(r, instance);
    if (!binary) return false;
    Key type, name;
    type.id = kStringType;
    name.id = static_cast<uint16_t>(id / 16 + 1);
    // The string from the best language that has it: a table without LANGUAGE completes the others.
    for (const Slot* slot : SlotsByLanguage(*binary, type, name)) {
        uint32_t offsets[16];
        uint16_t lengths[16];
        if (!SplitStringBlock(slot->data, slot->size, offsets, lengths) || lengths[id % 16] == 0) continue;
        // The data is 2-aligned (arrays are 8-aligned, offsets even), so it can be read in place.
        text = reinterpret_cast<const char16_t*>(slot->data + offsets[id % 16]);
        length = lengths[id % 16];
        return true;
    }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return false;
}

} // namespace

bool RegisterModuleResources(const void* anchor, const ResourceEntry* entries, size_t count,
                             const char* origin) {
    std::string name = origin ? origin : "(unnamed resources)";
    const void* base = BaseOfAddress(anchor);
    if (base == nullptr) {
        std::fprintf(stderr,
                     "gx: cannot register the resources of %s: their address lies in no loaded binary\n",
                     name.c_str());
        return false;
    }
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    Binary& binary = r.binaries[base];
    binary.sets.push_back(Set{entries, count, name});
    std::string error;
    if (!Rebuild(binary, error)) {
        binary.sets.pop_back();
        if (binary.sets.empty()) r.binaries.erase(base);
        Dl_info info;
        const char* file = dladdr(anchor, &info) && info.dli_fname ? info.dli_fname : "?";
        std::fprintf(stderr, "gx: resource conflict in %s: %s\n", file, error.c_str());
        return false;
    }
    return true;
}

void UnregisterModuleResources(const ResourceEntry* entries) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (auto it = r.binaries.begin(); it != r.binaries.end(); ++it) {
        Binary& binary = it->second;
        auto set = std::find_if(binary.sets.begin(), binary.sets.end(),
                                [&](const Set& s) { return s.entries == entries; });
        if (set == binary.sets.end()) continue;
        binary.sets.erase(set);
        std::string error;
        if (binary.sets.empty() || !Rebuild(binary, error)) {
            // Removing a set cannot create a conflict, but an empty binary goes entirely.
            for (auto& [key, slot] : binary.slots)
                if (slot->handle) HandleFree(slot->handle, HandleKind::Resource);
            r.binaries.erase(it);
        }
        return;
    }
}

bool ResourceFromData(const void* data, std::string* typeName, std::string* name, size_t* size) {
    if (data == nullptr) return false;
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto text = [](const Key& k) { return k.isName ? k.name : "#" + std::to_string(k.id); };
    for (auto& [base, binary] : r.binaries)
        for (auto& [key, slot] : binary.slots) {
            if (slot->data != data) continue;
            if (typeName) *typeName = text(key.first);
            if (name) *name = text(key.second);
            if (size) *size = slot->size;
            return true;
        }
    return false;
}

} // namespace gx

using gx::HandleKind;

extern "C" {

GX_API HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
    gx::Key typeKey, nameKey;
    if (!gx::KeyFromArgument(type, typeKey)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    if (!gx::KeyFromArgument(name, nameKey)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    gx::Registry& r = gx::TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    gx::Binary* binary = gx::BinaryOf(r, module);
    if (!binary) return nullptr;
    gx::Slot* slot = gx::FindSlot(*binary, typeKey, nameKey);
    if (!slot) return nullptr;
    if (slot->handle == 0) slot->handle = gx::HandleAlloc(HandleKind::Resource, slot);
    return gx::HandleFromValue<HRSRC>(slot->handle);
}

GX_API DWORD SizeofResource(HMODULE, HRSRC resource) {
    gx::Registry& r = gx::TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto* slot = static_cast<gx::Slot*>(gx::HandleGet(gx::HandleValue(resource), HandleKind::Resource));
    if (!slot) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return slot->size;
}

// The "loaded" resource is the address of its bytes, which stay put while the binary is loaded.
GX_API HGLOBAL LoadResource(HMODULE, HRSRC resource) {
    gx::Registry& r = gx::TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto* slot = static_cast<gx::Slot*>(gx::HandleGet(gx::HandleValue(resource), HandleKind::Resource));
    if (!slot) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return const_cast<uint8_t*>(slot->data);
}

GX_API LPVOID LockResource(HGLOBAL resData) {
    return resData;
}

// Resources need no freeing; FALSE is Windows' answer too.
GX_API BOOL FreeResource(HGLOBAL) {
    return FALSE;
}

// bufferMax 0 (or less) copies nothing and returns 0: the read-only pointer form of a zero size
// exists only for the wide function.
GX_API int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax) {
    if (buffer == nullptr || bufferMax <= 0) return 0;
    buffer[0] = '\0';
    const char16_t* text;
    uint16_t length;
    if (!gx::FindString(instance, id, text, length)) return 0;
    std::string ansi = gx::WideToAnsi(std::u16string_view(text, length));
    size_t n = std::min(ansi.size(), static_cast<size_t>(bufferMax - 1));
    std::memcpy(buffer, ansi.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

GX_API int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax) {
    if (buffer == nullptr || bufferMax < 0) return 0;
    if (bufferMax > 0) buffer[0] = u'\0';
    const char16_t* text = nullptr;
    uint16_t length = 0;
    bool found = gx::FindString(instance, id, text, length);
    if (bufferMax == 0) {
        LPCWSTR pointer = found ? text : nullptr;
        std::memcpy(static_cast<void*>(buffer), &pointer, sizeof pointer);
        return found ? length : 0;
    }
    if (!found) return 0;
    size_t n = std::min(static_cast<size_t>(length), static_cast<size_t>(bufferMax - 1));
    std::memcpy(buffer, text, n * sizeof(char16_t));
    buffer[n] = u'\0';
    return static_cast<int>(n);
}

} // extern "C"
