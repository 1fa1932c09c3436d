// BSTR: UTF-16 text with a 32-bit byte count before it and a 16-bit NUL after it.
//
// Block layout: [byte count: 4][text: byte count][NUL: 2, plus 1 when the byte count is odd]. The
// BSTR points just after the count, so SysStringByteLen reads the 4 bytes before it.
#include "oleauto.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kPrefix = sizeof(uint32_t);
// The largest byte count whose block still fits a 32-bit size.
constexpr uint64_t kMaxBytes = 0xFFFFFFFFull - kPrefix - 3;

char* blockOf(BSTR text) {
    return reinterpret_cast<char*>(text) - kPrefix;
}

// A block for `bytes` bytes of text; copies `source` when given, else zero-fills the text.
BSTR allocate(const void* source, uint64_t bytes) {
    if (bytes > kMaxBytes) return nullptr;
    const size_t size = kPrefix + bytes + 2 + (bytes & 1);
    char* block = static_cast<char*>(std::malloc(size));
    if (!block) return nullptr;
    const uint32_t count = static_cast<uint32_t>(bytes);
    std::memcpy(block, &count, kPrefix);
    if (source && bytes)
        std::memcpy(block + kPrefix, source, bytes);
    else
        std::memset(block + kPrefix, 0, bytes);
    std::memset(block + kPrefix + bytes, 0, size - kPrefix - bytes);
    return reinterpret_cast<BSTR>(block + kPrefix);
}

size_t lengthOf(const OLECHAR* text) {
    size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

} // namespace

extern "C" {

BSTR SysAllocString(const OLECHAR* text) {
    if (!text) return nullptr;
    return allocate(text, uint64_t(lengthOf(text)) * sizeof(OLECHAR));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    return allocate(text, uint64_t(length) * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(LPCSTR bytes, UINT length) {
    return allocate(bytes, length);
}

INT SysReAllocString(BSTR* target, const OLECHAR* text) {
    if (!target) return FALSE;
    // The new text may lie inside the old string: copy before freeing.
    BSTR copy = SysAllocString(text);
    if (!copy && text) return FALSE;
    SysFreeString(*target);
    *target = copy;
    return TRUE;
}

void SysFreeString(BSTR text) {
    if (text) std::free(blockOf(text));
}

UINT SysStringByteLen(BSTR text) {
    if (!text) return 0;
    uint32_t count;
    std::memcpy(&count, blockOf(text), kPrefix);
    return count;
}

UINT SysStringLen(BSTR text) {
    return SysStringByteLen(text) / sizeof(OLECHAR);
}

namespace {

// Latin-1 case folding: A-Z and the accented capitals (but the multiplication sign) to lower case.
char16_t FoldUnit(char16_t c) {
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return char16_t(c + 32);
    return c;
}

int Sign(int v) {
    return v < 0 ? VARCMP_LT : v > 0 ? VARCMP_GT : VARCMP_EQ;
}

} // namespace

HRESULT VarBstrCmp(BSTR left, BSTR right, LCID lcid, ULONG flags) {
    const UINT nl = SysStringLen(left), nr = SysStringLen(right);
    if (nl == 0 || nr == 0) return nl == nr ? VARCMP_EQ : nl == 0 ? VARCMP_LT : VARCMP_GT;
    const bool ignoreCase = (flags & NORM_IGNORECASE) != 0;
    const UINT n = nl < nr ? nl : nr;
    if (lcid == 0) {
        for (UINT i = 0; i < n; ++i) {
            const char16_t a = ignoreCase ? FoldUnit(left[i]) : left[i];
            const char16_t b = ignoreCase ? FoldUnit(right[i]) : right[i];
            if (a != b) return Sign(int(a) - int(b));
        }
        return Sign(int(nl) - int(nr));
    }
    // Letters without case first, over the whole texts.
    for (UINT i = 0; i < n; ++i) {
        const char16_t a = FoldUnit(left[i]), b = FoldUnit(right[i]);
        if (a != b) return Sign(int(a) - int(b));
    }
    if (nl != nr) return Sign(int(nl) - int(nr));
    if (ignoreCase) return VARCMP_EQ;
    // Then the first difference of case: lower before upper.
    for (UINT i = 0; i < n; ++i)
        if (left[i] != right[i]) return left[i] > right[i] ? VARCMP_LT : VARCMP_GT;
    return VARCMP_EQ;
}

} // extern "C"
