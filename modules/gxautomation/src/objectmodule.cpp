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

AnsiText::AnsiText(BSTR text) : m_null(text == nullptr) {
    const int units = text ? int(SysStringLen(text)) : 0;
    if (units == 0) return;
    const int bytes = WideCharToMultiByte(CP_THREAD_ACP, 0, text, units, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return;
    m_text.resize(size_t(bytes));
    WideCharToMultiByte(CP_THREAD_ACP, 0, text, units, m_text.data(), bytes, nullptr, nullptr);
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
