// The system's GUI font: the NT family's registry values, the 95 family's message font record, the
// large East Asian face among the installed fonts, and the platform test.
#include "intlsupport.h"

#include <cstdint>
#include <cstring>
#include <memory>

// Looks up the GUI font's face, height and character set in the registry and keeps them in static
// state shared by every WinSysFontInfo object. The first FaceName, CharSet or Height call that
// needs them runs Init, which picks the class for the platform and lets its FindGUIFont fill the
// statics. FaceName can then swap in the large face, which FindFont looks for through a device
// context held by EnumFontBase. In the flag below, -1 means not searched yet, 0 no font found and
// 1 a face to use.
Triple WinSysFontInfo::s_HasNativeFont = -1;
BYTE WinSysFontInfo::s_bCharSet = 1;
int WinSysFontInfo::s_nHeight = 8;
const char* const WinSysFontInfo::s_strDefFaceName = "MS Sans Serif";
// Owned here and allocated with new[], because Replace and Destroy release it with delete[].
char* WinSysFontInfo::s_strDlgFontName = nullptr;
int WinSysFontInfo::s_bInitialized = 0;

namespace {

constexpr DWORD kValueBytes = 255;      // room for a registry value
constexpr size_t kMessageFontFace = 18; // where the face starts in a "MessageFont" record

// A heap copy of `n` bytes of text, terminated.
char* CopyText(const char* text, size_t n) {
    char* copy = new char[n + 1];
    std::memcpy(copy, text, n);
    copy[n] = '\0';
    return copy;
}

// Takes ownership of `with`, which must come from new[] or be null and must not be the text
// already held.
void Replace(char*& held, char* with) {
    delete[] held;
    held = with;
}

// An open key, closed on every path.
struct Key {
    HKEY key = nullptr;
    ~Key() {
        if (key) RegCloseKey(key);
    }
};

} // namespace

winsysfontinfo_error::winsysfontinfo_error(const std::string& message) : std::runtime_error(message) {}

// ---- WinSysFontInfo ---------------------------------------------------------------------------------

WinSysFontInfo::WinSysFontInfo() = default;
// Nothing is copied: the font state is static, so all objects already share it.
WinSysFontInfo::WinSysFontInfo(const WinSysFontInfo&) {}
WinSysFontInfo& WinSysFontInfo::operator=(const WinSysFontInfo&) {
    return *this;
}
WinSysFontInfo::~WinSysFontInfo() = default;

int WinSysFontInfo::FindGUIFont() {
    return 0;
}

// Users whose character set is not double-byte get the requested face back without a registry
// read. For the others a found face overrides the request; without one the request stands, and a
// null request gets the default face.
const char* WinSysFontInfo::FaceName(const char* requested, int findBig) {
    if (requested && !IsDBCS(DefaultCharSet(0))) return requested;
    if (s_HasNativeFont == -1) Init();
    if (findBig) FindAltBigFont();
    if (s_HasNativeFont == 1) return s_strDlgFontName;
    return requested ? requested : s_strDefFaceName;
}

BYTE& WinSysFontInfo::CharSet() {
    if (!s_bInitialized) Init();
    return s_bCharSet;
}

int& WinSysFontInfo::Height() {
    if (!s_bInitialized) Init();
    return s_nHeight;
}

// The whole locale identifier is compared, not just its language part, so a locale not listed gets
// 1. Zero stands for the user's own locale.
BYTE WinSysFontInfo::DefaultCharSet(LCID locale) {
    if (locale == 0) locale = GetUserDefaultLCID();
    switch (locale) {
    case 0x0404:
        return 136;
    case 0x0408:
        return 161;
    case 0x040D:
        return 177;
    case 0x0411:
        return 128;
    case 0x0412:
        return 129;
    case 0x0419:
        return 204;
    case 0x041E:
        return 222;
    case 0x041F:
        return 162;
    case 0x0804:
        return 134;
    case 0x0812:
        return 130;
    default:
        return 1;
    }
}

// These are the sets DefaultCharSet gives for 0x0411, 0x0412, 0x0804 and 0x0404.
BOOL WinSysFontInfo::IsDBCS(BYTE charSet) {
    return charSet == 128 || charSet == 129 || charSet == 134 || charSet == 136;
}

// Only the face goes; the flags keep their values, so FaceName does not search again afterwards.
void WinSysFontInfo::Destroy() {
    Replace(s_strDlgFontName, nullptr);
}

const char* WinSysFontInfo::DefFaceName() {
    return s_strDefFaceName;
}

// Hands out the pointer itself, so a caller storing a new text must allocate it with new[].
char*& WinSysFontInfo::SysFaceName() {
    return s_strDlgFontName;
}

int& WinSysFontInfo::Initialized() {
    return s_bInitialized;
}

int WinSysFontInfo::GetKeyValue(HKEY key, const char* name, char*& text) {
    char buffer[kValueBytes];
    DWORD size = sizeof buffer;
    if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) !=
        ERROR_SUCCESS)
        throw winsysfontinfo_error(std::string("Warn: Unable to Query registry Key, ") + name);
    // The value as the registry reported it, which need not end with a NUL: the copy always does.
    char* copy = nullptr;
    try {
        copy = CopyText(buffer, strnlen(buffer, size));
    } catch (const std::bad_alloc&) {
        // Turned into the class's own error so that the catch in WinNTFontInfo::FindGUIFont covers
        // it too.
        throw winsysfontinfo_error("Fatal: Out of memory");
    }
    // The old text is released only once the copy exists, so a failure leaves it untouched.
    Replace(text, copy);
    return 1;
}

int WinSysFontInfo::GetKeyValue(HKEY key, const char* name, DWORD& value) {
    DWORD type = 0, read = 0, size = sizeof read;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&read), &size) != ERROR_SUCCESS)
        throw winsysfontinfo_error(std::string("Warn: Unable to Query registry Key, ") + name);
    // A value of another type that fits in four bytes is skipped and leaves `value` alone; a
    // missing or longer one fails the query above and throws.
    if (type != REG_DWORD) return 0;
    value = read;
    return 1;
}

// Sets both flags on each path: FaceName tests s_HasNativeFont, while CharSet and Height test
// s_bInitialized. After a failed search the default face replaces whatever the platform class
// stored; an unsupported platform returns earlier and stores no face.
void WinSysFontInfo::Init() {
    s_bInitialized = 1;
    std::unique_ptr<WinSysFontInfo> platform;
    switch (SysInfo::getOSPlatform()) {
    case SysInfo::Win95Family:
        platform = std::make_unique<Win95FontInfo>();
        break;
    case SysInfo::WinNTFamily:
        platform = std::make_unique<WinNTFontInfo>();
        break;
    default:
        s_HasNativeFont = 0;
        return;
    }
    s_HasNativeFont = platform->FindGUIFont() ? 1 : 0;
    if (s_HasNativeFont != 1)
        Replace(s_strDlgFontName, CopyText(s_strDefFaceName, std::strlen(s_strDefFaceName)));
}

void WinSysFontInfo::FindAltBigFont() {
    static const char kBigFace[] = "MS Gothic";
    LOGFONTA font{};
    font.lfCharSet = DefaultCharSet(0);
    FindFont find(kBigFace, &font);
    // A null face means the platform was unsupported or Destroy has run, and the large face is
    // then not used.
    if (find.Found() && s_strDlgFontName) {
        Replace(s_strDlgFontName, CopyText(kBigFace, sizeof kBigFace - 1));
        s_HasNativeFont = 1;
    }
}

// ---- the platforms ---------------------------------------------------------------------------------

int WinNTFontInfo::FindGUIFont() {
    Key key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\GRE_Initialize",
                      0, KEY_QUERY_VALUE, &key.key) != ERROR_SUCCESS)
        return 0;
    // All three values must exist: a missing one throws and the search counts as failed, even if
    // the face was already read.
    try {
        GetKeyValue(key.key, "GUIFont.Facename", s_strDlgFontName);
        DWORD value = 0;
        if (GetKeyValue(key.key, "GUIFont.CharSet", value)) s_bCharSet = BYTE(value);
        if (GetKeyValue(key.key, "GUIFont.Height", value)) s_nHeight = int(value);
    } catch (const winsysfontinfo_error&) {
        return 0;
    }
    return 1;
}

int Win95FontInfo::FindGUIFont() {
    Key key;
    if (RegOpenKeyExA(HKEY_USERS, ".Default\\Control Panel\\desktop\\windowmetrics", 0, KEY_QUERY_VALUE,
                      &key.key) != ERROR_SUCCESS)
        return 0;
    BYTE record[kValueBytes];
    DWORD size = sizeof record;
    if (RegQueryValueExA(key.key, "MessageFont", nullptr, nullptr, record, &size) != ERROR_SUCCESS) return 0;
    // The face runs from byte 18 to its NUL or the record's end; a record without it has no font.
    if (size <= kMessageFontFace) return 0;
    const char* face = reinterpret_cast<const char*>(record + kMessageFontFace);
    // The length is capped by the bytes left: a 25-byte record leaves 7, so "Tahoma" with its NUL
    // gives 6 characters.
    Replace(s_strDlgFontName, CopyText(face, strnlen(face, size - kMessageFontFace)));
    // The record starts with a 16-bit height.
    int16_t height;
    // The height is signed: the bytes F5 FF give -11.
    std::memcpy(&height, record, sizeof height);
    s_nHeight = height;
    return 1;
}

// ---- font enumeration --------------------------------------------------------------------------------

EnumFontBase::EnumFontBase() : m_hDC(CreateDCA("DISPLAY", nullptr, nullptr, nullptr)) {}

// A copy opens its own device context: each object deletes the one it holds.
EnumFontBase::EnumFontBase(const EnumFontBase& other)
    : m_hDC(other.m_hDC ? CreateDCA("DISPLAY", nullptr, nullptr, nullptr) : nullptr) {}

// Opens a context only if this object has none and the other does; one already held is kept, so
// none is leaked or shared.
EnumFontBase& EnumFontBase::operator=(const EnumFontBase& other) {
    if (this != &other && !m_hDC && other.m_hDC) m_hDC = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    return *this;
}

EnumFontBase::~EnumFontBase() {
    if (m_hDC) DeleteDC(m_hDC);
}

BOOL EnumFontBase::IsDCValid() const {
    return m_hDC != nullptr;
}

// `data` is the object that FindFont's constructor passed as `this`. The result goes back to the
// enumeration, where 0 stops it and anything else continues.
int CALLBACK EnumFontBase::EnumFontProc(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD type,
                                        LPARAM data) {
    return reinterpret_cast<EnumFontBase*>(data)->OnEnumFont(font, metrics, type);
}

int EnumFontBase::OnEnumFont(const LOGFONTA*, const TEXTMETRICA*, DWORD) {
    return 1;
}

// The enumeration runs inside the constructor, so the result is ready when it returns. m_face must
// be set first because OnEnumFont compares against it. `font` selects the character set to search.
FindFont::FindFont(const char* face, LOGFONTA* font) : m_face(face ? face : "") {
    if (IsDCValid())
        EnumFontFamiliesExA(m_hDC, font, &EnumFontBase::EnumFontProc, reinterpret_cast<LPARAM>(this), 1);
}

// The comparison is exact, including case, and the first match ends the enumeration.
int FindFont::OnEnumFont(const LOGFONTA* font, const TEXTMETRICA*, DWORD) {
    if (m_face == font->lfFaceName) {
        m_bFound = TRUE;
        return 0;
    }
    return 1;
}

// ---- the platform ------------------------------------------------------------------------------------

SysInfo::OSPlatform SysInfo::getOSPlatform() {
    // A clear top bit means the NT family. Otherwise the low byte, the major version, decides:
    // 0xC0000004 gives 4 and Win95Family, 0x80000003 gives 3 and Win32Old.
    const DWORD version = GetVersion();
    if (version < 0x80000000u) return WinNTFamily;
    return (version & 0xFF) > 3 ? Win95Family : Win32Old;
}
