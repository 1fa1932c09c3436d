// The helpers of the object model that every server module built on its templates carries: the
// module's instance, the text conversions and the object creation that tests can make fail.
#include "gxmodule.h"

#include <gxfilenames.h>
#include <gxwin.h>

#include <atomic>
#include <string_view>

namespace gxauto {

HINSTANCE ModuleInstance() {
    // The function's own address lies inside whichever module this code is linked into, so each
    // server gets its own instance handle without having to store one at load time.
    return gx::ModuleFromAddress(reinterpret_cast<const void*>(&ModuleInstance));
}

namespace {

std::u16string_view View(BSTR text) {
    // Taking the length from the BSTR keeps embedded null characters in the view; a null BSTR
    // reads as empty text.
    return text ? std::u16string_view(text, SysStringLen(text)) : std::u16string_view();
}

HRESULT Refused(const GUID& source, const std::string& text) {
    return GXError(source, text.c_str(), GUID_NULL, E_INVALIDARG, __LINE__, __FILE__);
}

// S_OK without a character; else its refusal.
HRESULT HeldUnless(char32_t unheld, const GUID& source) {
    // Zero stands for "nothing found", so this road cannot report U+0000 itself.
    if (!unheld) return S_OK;
    return Refused(source, gx::CharacterCode(unheld) + " has no place in the ANSI code page (Windows-1252)");
}

} // namespace

AnsiText::AnsiText(BSTR text) : m_null(text == nullptr) {
    const int units = text ? int(SysStringLen(text)) : 0;
    if (units == 0) return;
    // Only noted here, and the conversion goes on regardless. A caller that must not lose
    // characters asks Held before using the text.
    m_unheld = gx::FirstNonAnsiCharacter(View(text));
    // The first call only measures. Because the length is passed explicitly, no terminator is
    // counted and the string gets exactly the converted bytes.
    const int bytes = WideCharToMultiByte(CP_THREAD_ACP, 0, text, units, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return;
    m_text.resize(size_t(bytes));
    WideCharToMultiByte(CP_THREAD_ACP, 0, text, units, m_text.data(), bytes, nullptr, nullptr);
}

HRESULT AnsiText::Held(const GUID& source) const {
    return HeldUnless(m_unheld, source);
}

HRESULT HeldText(BSTR text, const GUID& source) {
    return HeldUnless(gx::FirstNonAnsiCharacter(View(text)), source);
}

FileNameText::FileNameText(BSTR text) : m_null(text == nullptr) {
    const std::u16string_view name = View(text);
    for (size_t i = 0; i < name.size() && !m_bad; ++i) {
        const char16_t c = name[i];
        // A high surrogate followed by a low one, such as D83D DE00, is stepped over as a unit. A
        // lone D800 is refused below, while a lone DC80 passes as a carried raw byte.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 && name[i + 1] <= 0xDFFF) {
            ++i; // a pair: one character
        } else if (c == 0 || ((c >= 0xD800 && c <= 0xDFFF) && !(c >= 0xDC80 && c <= 0xDCFF))) {
            // (U+DC80..U+DCFF: a byte of a name that is no UTF-8, as FileNameToBstr and Python carry it)
            m_bad = true;
            // The refused character can be U+0000, which is why m_bad is kept as a separate flag.
            m_unheld = c;
        }
    }
    // A refused name leaves the text empty; Held then tells the reason.
    if (!m_bad) m_text = gx::FileNameBytes(name);
}

HRESULT FileNameText::Held(const GUID& source) const {
    if (!m_bad) return S_OK;
    return Refused(source, "the file name holds " + gx::CharacterCode(m_unheld) + ", which no file name can hold");
}

BSTR FileNameToBstr(const char* path) {
    if (!path) return nullptr;
    const std::u16string wide = gx::FileNameWide(path);
    return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(wide.data()), UINT(wide.size()));
}

BSTR AnsiToBstr(const char* text, int length) {
    if (!text || length == 0) return nullptr;
    // A negative length means the text ends at its null character; a positive one is taken as
    // given and may span nulls.
    const std::string_view view = length < 0 ? std::string_view(text) : std::string_view(text, size_t(length));
    const int units = MultiByteToWideChar(CP_THREAD_ACP, 0, view.data(), int(view.size()), nullptr, 0);
    if (units <= 0) return nullptr;
    // Allocates room for the units plus a terminator, which SysAllocStringLen sets itself; the
    // caller frees the result.
    BSTR out = SysAllocStringLen(nullptr, UINT(units));
    if (!out) return nullptr;
    MultiByteToWideChar(CP_THREAD_ACP, 0, view.data(), int(view.size()), out, units);
    return out;
}

bool HoldsElements(SAFEARRAY* array, VARTYPE element) {
    ULONG size = 0;
    switch (element) {
    case VT_UI1:
        size = 1;
        break;
    case VT_I2:
        size = 2;
        break;
    case VT_I4:
    case VT_R4:
        size = 4;
        break;
    case VT_R8:
        size = 8;
        break;
    case VT_VARIANT:
        size = sizeof(VARIANT);
        break;
    default:
        return false;
    }
    VARTYPE actual = VT_EMPTY;
    // Equal size is not enough, since VT_I4 and VT_R4 both take 4 bytes; the array must also
    // report exactly the wanted type. A null array, or one that records no type, gives false.
    return array && SafeArrayGetElemsize(array) == size && SUCCEEDED(SafeArrayGetVartype(array, &actual)) &&
           actual == element;
}

std::string ShownValue(const VARIANT* value) {
    VARIANT v;
    VariantInit(&v);
    // VariantCopyInd follows a by-reference variant and makes an own copy, which is why v is
    // cleared at the end.
    if (!value || FAILED(VariantCopyInd(&v, value))) return "nothing";
    std::string shown;
    if (v.vt & VT_ARRAY) {
        shown = "an array";
    } else if (v.vt == VT_DISPATCH || v.vt == VT_UNKNOWN) {
        // The dispatch and unknown pointers share the variant's storage, so one test for null
        // serves both types.
        shown = v.punkVal ? "an object" : "no object";
    } else if (v.vt == VT_EMPTY || v.vt == VT_NULL || (v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND)) {
        // DISP_E_PARAMNOTFOUND is how COM passes an optional argument the caller left out.
        shown = "nothing";
    } else if (v.vt == VT_BSTR) {
        shown = "\"" + AnsiText(v.bstrVal).str() + "\"";
    } else {
        VARIANT text;
        VariantInit(&text);
        // VARIANT_ALPHABOOL makes a Boolean read as a word instead of -1 or 0. A value with no
        // text form falls back to its type number.
        if (SUCCEEDED(VariantChangeType(&text, &v, VARIANT_ALPHABOOL, VT_BSTR)))
            shown = AnsiText(text.bstrVal).str();
        VariantClear(&text);
        if (shown.empty()) shown = "a value of type " + std::to_string(v.vt);
    }
    VariantClear(&v);
    return shown;
}

namespace {
std::atomic<int> g_failCreation{-1}; // creations to go before the one that fails; -1: none
} // namespace

void FailObjectCreation(int skip) {
    // With skip 0 the very next creation fails; any negative number switches the failure off.
    g_failCreation = skip < 0 ? -1 : skip;
}

bool CreationFails() {
    int left = g_failCreation.load();
    while (left >= 0) {
        // The exchange lets each count be taken by one thread only, and a lost race reloads left.
        // After a skip of 2, the calls see 2, 1 and 0: the third fails and leaves -1, so later
        // creations succeed again.
        if (g_failCreation.compare_exchange_weak(left, left - 1)) return left == 0;
    }
    return false;
}

} // namespace gxauto
