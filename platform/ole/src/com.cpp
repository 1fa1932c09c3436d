// The task allocator and GUIDs as text.
#include "objbase.h"

#include <atomic>
#include <cstdlib>

namespace {

constexpr char16_t kHex[] = u"0123456789ABCDEF";
// 32 hex digits, 4 dashes and 2 braces; the terminating NUL is not counted, so a buffer needs one
// more.
constexpr int kGuidChars = 38; // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"

// Writes the highest digit first, padded with zeros: 0x1A in 4 digits gives 001A. Adds no NUL and
// returns the position after the last digit, so that calls can be chained.
char16_t* putHex(char16_t* out, uint64_t value, int digits) {
    for (int k = digits - 1; k >= 0; --k)
        *out++ = kHex[(value >> (4 * k)) & 0xF];
    return out;
}

int hexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Reads `digits` hex digits; stops at the first character that is not one (a NUL included), so it
// never reads past the end of the text.
bool getHex(LPCOLESTR& p, int digits, uint64_t& value) {
    value = 0;
    for (int k = 0; k < digits; ++k, ++p) {
        const int h = hexValue(*p);
        if (h < 0) return false;
        value = (value << 4) | unsigned(h);
    }
    return true;
}

// Steps forward only on a match, so a NUL is never passed.
bool expect(LPCOLESTR& p, char16_t c) {
    if (*p != c) return false;
    ++p;
    return true;
}

bool parseGuid(LPCOLESTR text, GUID& guid) {
    LPCOLESTR p = text;
    uint64_t v;
    // Filled locally and copied out only once the whole text has matched, so a failed parse leaves
    // the caller's GUID as it was.
    GUID g;
    if (!expect(p, u'{') || !getHex(p, 8, v)) return false;
    g.Data1 = DWORD(v);
    if (!expect(p, u'-') || !getHex(p, 4, v)) return false;
    g.Data2 = WORD(v);
    if (!expect(p, u'-') || !getHex(p, 4, v)) return false;
    g.Data3 = WORD(v);
    if (!expect(p, u'-')) return false;
    for (int k = 0; k < 8; ++k) {
        if (k == 2 && !expect(p, u'-')) return false;
        if (!getHex(p, 2, v)) return false;
        g.Data4[k] = BYTE(v);
    }
    // Text after the closing brace, even a space, makes the parse fail.
    if (!expect(p, u'}') || *p != 0) return false;
    guid = g;
    return true;
}

} // namespace

namespace {
// Calls of CoTaskMemAlloc to let through before one fails; -1: none fails.
std::atomic<int> g_allocFailure{-1};
} // namespace

void gx::FailCoTaskMemAlloc(int skip) {
    g_allocFailure.store(skip < 0 ? -1 : skip);
}

extern "C" {

LPVOID CoTaskMemAlloc(SIZE_T bytes) {
    // Each call takes one from the count. With 2 set, two calls pass, the third finds 0, stores -1
    // and fails, and later ones pass again. A lost race reloads `n` and retries, so no two threads
    // use the same count.
    for (int n = g_allocFailure.load(); n >= 0;)
        if (g_allocFailure.compare_exchange_weak(n, n - 1)) {
            if (n == 0) return nullptr;
            break;
        }
    // malloc(0) may answer null, which would look like a failure.
    return std::malloc(bytes ? bytes : 1);
}

// A size of 0 frees the block and answers null.
LPVOID CoTaskMemRealloc(LPVOID block, SIZE_T bytes) {
    if (bytes == 0 && block) {
        std::free(block);
        return nullptr;
    }
    // A null block is allocated afresh, even for size 0. On failure the old block stays valid and
    // still has to be freed. This path does not touch the failure count.
    return std::realloc(block, bytes ? bytes : 1);
}

void CoTaskMemFree(LPVOID block) {
    std::free(block);
}

int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int bufferChars) {
    if (!buffer || bufferChars < kGuidChars + 1) return 0;
    char16_t* p = buffer;
    *p++ = u'{';
    p = putHex(p, guid.Data1, 8);
    *p++ = u'-';
    p = putHex(p, guid.Data2, 4);
    *p++ = u'-';
    p = putHex(p, guid.Data3, 4);
    *p++ = u'-';
    for (int k = 0; k < 8; ++k) {
        if (k == 2) *p++ = u'-';
        p = putHex(p, guid.Data4[k], 2);
    }
    *p++ = u'}';
    *p = 0;
    return kGuidChars + 1;
}

HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid) {
    if (!clsid) return E_INVALIDARG;
    if (!text) {
        *clsid = CLSID_NULL;
        return NOERROR;
    }
    return parseGuid(text, *clsid) ? NOERROR : CO_E_CLASSSTRING;
}

HRESULT IIDFromString(LPCOLESTR text, LPIID iid) {
    if (!iid) return E_INVALIDARG;
    if (!text) {
        *iid = IID_NULL;
        return S_OK;
    }
    // Unlike CLSIDFromString, malformed text gives the same code as a null `iid`.
    return parseGuid(text, *iid) ? S_OK : E_INVALIDARG;
}

} // extern "C"
