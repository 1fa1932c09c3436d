// The helpers of the object model that every server module built on its templates carries: the
// module's instance, the text conversions and the object creation that tests can make fail.
#include "gxmodule.h"

#include <gxwin.h>

#include <atomic>
#include <string_view>

namespace gxauto {

HINSTANCE ModuleInstance() {
    return gx::ModuleFromAddress(reinterpret_cast<const void*>(&ModuleInstance));
}

namespace {

std::u16string_view View(BSTR text) {
    return text ? std::u16string_view(text, SysStringLen(text)) : std::u16string_view();
}

HRESULT Refused(const GUID& source, const std::string& text) {
    return GXError(source, text.c_str(), GUID_NULL, E_INVALIDARG, __LINE__, __FILE__);
}

// S_OK without a character; else its refusal.
HRESULT HeldUnless(char32_t unheld, const GUID& source) {
    if (!unheld) return S_OK;
    return Refused(source, gx::CharacterCode(unheld) + " has no place in the ANSI code page (Windows-1252)");
}

// The length of the UTF-8 character `bytes` starts with; 0 when they start none.
size_t Utf8SequenceLength(std::string_view bytes) {
    const auto at = [&](size_t i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u; };
    const unsigned c = at(0);
    if (c < 0x80) return 1;
    size_t length = 0;
    unsigned lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) length = 2;
    else if (c >= 0xE0 && c <= 0xEF) length = 3, lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
    else if (c >= 0xF0 && c <= 0xF4) length = 4, lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
    else return 0;
    if (at(1) < lo || at(1) > hi) return 0;
    for (size_t i = 2; i < length; ++i)
        if (at(i) < 0x80 || at(i) > 0xBF) return 0;
    return length;
}

} // namespace

AnsiText::AnsiText(BSTR text) : m_null(text == nullptr) {
    const int units = text ? int(SysStringLen(text)) : 0;
    if (units == 0) return;
    m_unheld = gx::FirstNonAnsiCharacter(View(text));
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
    size_t run = 0; // start of the text not yet converted
    for (size_t i = 0; i < name.size() && !m_bad; ++i) {
        const char16_t c = name[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 && name[i + 1] <= 0xDFFF) {
            ++i; // a pair: one character
        } else if (c >= 0xDC80 && c <= 0xDCFF) {
            // A byte of a name that is no UTF-8, as FileNameToBstr (and Python) carry it: the byte itself.
            m_text += gx::WideToUtf8(name.substr(run, i - run));
            m_text += char(c - 0xDC00);
            run = i + 1;
        } else if (c == 0 || (c >= 0xD800 && c <= 0xDFFF)) {
            m_bad = true;
            m_unheld = c;
        }
    }
    m_text += gx::WideToUtf8(name.substr(run));
}

HRESULT FileNameText::Held(const GUID& source) const {
    if (!m_bad) return S_OK;
    return Refused(source, "the file name holds " + gx::CharacterCode(m_unheld) + ", which no file name can hold");
}

BSTR FileNameToBstr(const char* path) {
    if (!path) return nullptr;
    // Each byte that starts no UTF-8 character is carried as U+DC80..U+DCFF, so that the name comes
    // back byte for byte (FileNameText).
    const std::string_view bytes(path);
    std::u16string wide;
    wide.reserve(bytes.size());
    size_t run = 0;
    for (size_t i = 0; i < bytes.size();) {
        const size_t length = Utf8SequenceLength(bytes.substr(i));
        if (length > 0) {
            i += length;
            continue;
        }
        wide += gx::Utf8ToWide(bytes.substr(run, i - run));
        wide += char16_t(0xDC00 + static_cast<unsigned char>(bytes[i]));
        run = ++i;
    }
    wide += gx::Utf8ToWide(bytes.substr(run));
    return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(wide.data()), UINT(wide.size()));
}

BSTR AnsiToBstr(const char* text, int length) {
    if (!text || length == 0) return nullptr;
    const std::string_view view = length < 0 ? std::string_view(text) : std::string_view(text, size_t(length));
    const int units = MultiByteToWideChar(CP_THREAD_ACP, 0, view.data(), int(view.size()), nullptr, 0);
    if (units <= 0) return nullptr;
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
    return array && SafeArrayGetElemsize(array) == size && SUCCEEDED(SafeArrayGetVartype(array, &actual)) &&
           actual == element;
}

std::string ShownValue(const VARIANT* value) {
    VARIANT v;
    VariantInit(&v);
    if (!value || FAILED(VariantCopyInd(&v, value))) return "nothing";
    std::string shown;
    if (v.vt & VT_ARRAY) {
        shown = "an array";
    } else if (v.vt == VT_DISPATCH || v.vt == VT_UNKNOWN) {
        shown = v.punkVal ? "an object" : "no object";
    } else if (v.vt == VT_EMPTY || v.vt == VT_NULL || (v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND)) {
        shown = "nothing";
    } else if (v.vt == VT_BSTR) {
        shown = "\"" + AnsiText(v.bstrVal).str() + "\"";
    } else {
        VARIANT text;
        VariantInit(&text);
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
    g_failCreation = skip < 0 ? -1 : skip;
}

bool CreationFails() {
    int left = g_failCreation.load();
    while (left >= 0) {
        if (g_failCreation.compare_exchange_weak(left, left - 1)) return left == 0;
    }
    return false;
}

} // namespace gxauto
