// IntlSupport: file names in the ANSI page and the system's GUI font for user-interface code, with
// the East Asian locales' character sets. Its classes are exported with their members.
#pragma once

#include <oleauto.h>
#include <windows.h>

#include <stdexcept>
#include <string>

// ---- file names ------------------------------------------------------------------------------------
// A path of at most 259 bytes in the ANSI page, always terminated. Joining and appending stop at the
// end of the buffer on a whole character. Parts are joined with '\', and '/' counts as a separator
// too.
class GX_API FileName {
public:
    FileName();
    FileName(const FileName& other);
    FileName(const char* name);
    FileName(const OLECHAR* name);
    // The parts up to the first null pointer, joined with single separators.
    FileName(const char* first, const char* second, ...);
    // The parts up to the first null pointer, converted and concatenated without separators.
    FileName(const OLECHAR* first, const OLECHAR* second, ...);

    FileName& operator=(const FileName& other);
    FileName& operator=(const char* name); // null leaves the name
    FileName& operator+=(const FileName& other);
    FileName& operator+=(const char* text); // null leaves the name

    operator const char*() const;
    operator char*();
    // The whole name converted into a buffer shared by every FileName: valid until the next call.
    operator OLECHAR*() const;

    // The system's GetModuleFileNameA into the name; answers its result.
    DWORD GetModuleFileNameA(HMODULE module);
    // After the last separator; null without one.
    char* BaseName();
    // From the last '.' of the name, wherever it is; null without one.
    char* Extension();
    // The text before the last separator (empty without one), in a buffer shared by every FileName:
    // valid until the next call.
    char* DirName();

private:
    // Conversions of whole texts into `size` units of room, always terminated; the units written with
    // the terminator (0 when `size` is 0).
    static int _wcs2mbs(char* out, const OLECHAR* in, unsigned size);
    static int _mbs2wcs(OLECHAR* out, const char* in, unsigned count);
    void Join(const char* part);
    void Append(const char* text);

    char m_name[MAX_PATH];
    static OLECHAR s_wide[MAX_PATH];
    static char s_dir[MAX_PATH];
};

// ---- the system's GUI font ---------------------------------------------------------------------------
typedef int Triple; // -1 not known yet, 0 no, 1 yes

// Thrown by the registry reads of the font search; never leaves the library.
class GX_API winsysfontinfo_error : public std::runtime_error {
public:
    explicit winsysfontinfo_error(const std::string& message);
};

// The face, character set and height of the GUI font. Every value is static and looked for once per
// process (tests reset it); instances hold nothing.
class GX_API WinSysFontInfo {
public:
    WinSysFontInfo();
    WinSysFontInfo(const WinSysFontInfo&);
    WinSysFontInfo& operator=(const WinSysFontInfo&);
    virtual ~WinSysFontInfo();

    // The face to use for `requested` (null: none asked for); with `findBig` the large East Asian face
    // is looked for too.
    const char* FaceName(const char* requested, int findBig);
    BYTE& CharSet();
    int& Height();

    // The character set of a locale (0: the user's).
    static BYTE DefaultCharSet(LCID locale);
    static BOOL IsDBCS(BYTE charSet);
    static void Destroy();
    static const char* DefFaceName();
    static char*& SysFaceName();
    static int& Initialized();
    // One registry value of an open key: a text (the old one freed) or a DWORD (0 and nothing stored
    // for another type). A failed read throws winsysfontinfo_error.
    static int GetKeyValue(HKEY key, const char* name, char*& text);
    static int GetKeyValue(HKEY key, const char* name, DWORD& value);

    static Triple s_HasNativeFont;
    static BYTE s_bCharSet;
    static int s_nHeight;
    static const char* const s_strDefFaceName;
    static char* s_strDlgFontName;
    static int s_bInitialized;

protected:
    virtual int FindGUIFont();
    static void Init();
    static void FindAltBigFont();
};

// The NT family's GUI font: the GRE_Initialize values.
class GX_API WinNTFontInfo : public WinSysFontInfo {
protected:
    int FindGUIFont() override;
};

// The 95 family's: the "MessageFont" record of the default user's window metrics.
class GX_API Win95FontInfo : public WinSysFontInfo {
protected:
    int FindGUIFont() override;
};

// Font enumeration on a display device context of its own (a copy opens another).
class GX_API EnumFontBase {
public:
    EnumFontBase();
    EnumFontBase(const EnumFontBase& other);
    EnumFontBase& operator=(const EnumFontBase& other);
    virtual ~EnumFontBase();
    BOOL IsDCValid() const;
    // The procedure given to EnumFontFamiliesExA: `data` is the object.
    static int CALLBACK EnumFontProc(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD type,
                                     LPARAM data);

protected:
    // Per enumerated font: non-zero to go on.
    virtual int OnEnumFont(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD type);
    HDC m_hDC = nullptr;
};

// Whether a face (compared case-sensitively) is among the fonts of a description.
class GX_API FindFont : public EnumFontBase {
public:
    FindFont(const char* face, LOGFONTA* font);
    BOOL Found() const { return m_bFound; }

protected:
    int OnEnumFont(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD type) override;

private:
    std::string m_face;
    BOOL m_bFound = FALSE;
};

class GX_API SysInfo {
public:
    enum OSPlatform { Win32Old = 0, Win95Family = 1, WinNTFamily = 2 };
    static OSPlatform getOSPlatform();
};
