// The string object. Narrow and wide text convert through the ANSI code page (Windows-1252).
#include "dgnlib/string.h"

#include "dgnlib/ledger.h"

#include <gxwin.h>

#include <string>

namespace Dgn8 {

const Iid IDPString::m_iid{0x00000101};

namespace {

detail::LedgerKind g_stringKind("IDPString");

class String final : public detail::Object<IDPString> {
public:
    explicit String(std::string text) : Object(g_stringKind), m_narrow(std::move(text)), m_hasNarrow(true), m_unicode(false) {}
    explicit String(std::u16string text) : Object(g_stringKind), m_wide(std::move(text)), m_hasWide(true), m_unicode(true) {}

    int IsUnicode() override { return m_unicode ? 1 : 0; }

    const char* GetA() override {
        if (!m_hasNarrow) {
            m_narrow = gx::WideToAnsi(m_wide);
            m_hasNarrow = true;
        }
        return m_narrow.c_str();
    }

    const char16_t* GetW() override {
        if (!m_hasWide) {
            m_wide = gx::AnsiToWide(m_narrow);
            m_hasWide = true;
        }
        return m_wide.c_str();
    }

    size_t GetLength() override { return m_unicode ? m_wide.size() : m_narrow.size(); }

    int IsEqual(IDPString* other) override {
        if (other == nullptr) return 0;
        // As UTF-16, whole (a wide text may hold a NUL); the ANSI page maps each byte to one unit.
        const std::u16string_view mine(GetW(), GetLength());
        const std::u16string_view theirs(other->GetW(), other->GetLength());
        return mine == theirs ? 1 : 0;
    }

private:
    std::string m_narrow;
    std::u16string m_wide;
    bool m_hasNarrow = false;
    bool m_hasWide = false;
    bool m_unicode;
};

} // namespace

IDPString* IDPString::CreateA(const char* text) {
    if (text == nullptr) return nullptr;
    return new String(std::string(text));
}

IDPString* IDPString::CreateW(const char16_t* text, size_t length) {
    if (text == nullptr) return nullptr;
    return new String(std::u16string(text, length));
}

} // namespace Dgn8
