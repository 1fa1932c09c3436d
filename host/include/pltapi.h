// The palette protocol of the host SDK, compiled into every module that loads or answers it: the
// entry points a palette library exports (bound by name), the questions of PltQuery, and
// CPltSrvFTBL, the function table of one palette library as the palette builder loads it.
#pragma once

#include "oleauto.h"
#include "gxwin.h"
#include "windows.h"

#include <cstdio>
#include <string>
#include <type_traits>

// PltQuery takes and answers VARIANTs by value across modules: a VARIANT must stay a plain C record.
static_assert(std::is_trivially_copyable_v<VARIANT>, "PltQuery passes VARIANTs by value");

// ---- entry points -------------------------------------------------------------------------------
// A BSTR or picture an entry answers belongs to the caller, and so does PltQuery's VARIANT. Picture
// flags are VARIANT_BOOLs widened to 32 bits with their sign (true arrives as 0xFFFFFFFF).
typedef VARIANT (*PltQueryProc)(VARIANT query);
typedef BSTR (*PltGetNameProc)();        // display name followed directly by "#CMD_..."
typedef BSTR (*PltGetDescriptionProc)(); // the menu text
typedef LONG (*PltGetHelpIDProc)();
typedef IDispatch* (*PltGetPictureProc)(BOOL large, BOOL monochrome);
typedef HWND (*PltCreateWindowProc)(HWND parent, LONG id);
typedef int (*PltInitializeProc)(void* tool, HWND mainWindow); // the loader releases `tool` after the call
typedef int (*PltTerminateProc)();

// ---- PltQuery's questions -----------------------------------------------------------------------
// VT_I4 0: the protocol version, answered as VT_R4; 7.1 and above speak this protocol.
// VT_BOOL 1 (not -1): may the palette builder load the library; VT_BOOL 0 declines, anything else accepts.
// VT_I2 0 and VT_I2 1: the first and second pane hint, answered as VT_I4 (other answers give 0).
// A palette answers VT_EMPTY to a question it does not know.
inline constexpr LONG kPltQueryVersion = 0;
inline constexpr VARIANT_BOOL kPltQueryMayLoad = 1;
inline constexpr SHORT kPltQueryFirstHint = 0;
inline constexpr SHORT kPltQuerySecondHint = 1;
// The lowest version accepted, compared in double precision: (double)7.1f = 7.099999904632568.
inline constexpr float kPltMinimumVersion = 7.1f;

inline VARIANT PltQuestion(VARTYPE vt, LONG value) {
    VARIANT asked;
    VariantInit(&asked);
    asked.vt = vt;
    if (vt == VT_I4)
        asked.lVal = value;
    else if (vt == VT_BOOL)
        asked.boolVal = VARIANT_BOOL(value);
    else
        asked.iVal = SHORT(value);
    return asked;
}

// ---- CPltSrvFTBL --------------------------------------------------------------------------------
// One palette library: loaded and tested by the constructor, entry points bound on first use and
// cached (null results too), freed by the destructor. Every operation answers S_OK or E_FAIL.
// Not derived from: its owner deletes it as a CPltSrvFTBL.
class CPltSrvFTBL final {
public:
    explicit CPltSrvFTBL(const char* path) {
        m_hModule = LoadLibraryA(path);
        if (!m_hModule) {
            m_refusal = "cannot be loaded";
            const std::string why = gx::LastLoadErrorText();
            if (!why.empty()) m_refusal += " (" + why + ")";
            return;
        }
        m_pfnQuery = Bind<PltQueryProc>("PltQuery");
        if (!m_pfnQuery) {
            m_refusal = "exports no PltQuery";
            return;
        }
        VARIANT answer = m_pfnQuery(PltQuestion(VT_I4, kPltQueryVersion));
        if (answer.vt == VT_R4 && double(answer.fltVal) >= double(kPltMinimumVersion))
            m_bAccepted = TRUE;
        else
            m_refusal = "version answer is " + Describe(answer);
        VariantClear(&answer);
        if (!m_bAccepted) return;
        answer = m_pfnQuery(PltQuestion(VT_BOOL, kPltQueryMayLoad));
        if (answer.vt == VT_BOOL && answer.boolVal == 0) {
            m_bAccepted = FALSE;
            m_refusal = "declines to be loaded (VT_BOOL 0)";
        }
        VariantClear(&answer);
    }
    ~CPltSrvFTBL() {
        if (m_hModule) FreeLibrary(m_hModule);
    }
    CPltSrvFTBL(const CPltSrvFTBL&) = delete;
    CPltSrvFTBL& operator=(const CPltSrvFTBL&) = delete;

    virtual HRESULT GetDescription(BSTR* out) {
        if (!Bound(m_pfnGetDescription, 0, "PltGetDescription") || !out) return E_FAIL;
        *out = m_pfnGetDescription();
        return S_OK;
    }
    virtual HRESULT GetHelpID(BSTR* out) {
        if (!Usable() || !out) return E_FAIL;
        Bound(m_pfnGetHelpID, 1, "PltGetHelpID");
        char text[16];
        std::snprintf(text, sizeof text, "%d", m_pfnGetHelpID ? int(m_pfnGetHelpID()) : 0);
        *out = SysAllocStringAnsi(text);
        return S_OK;
    }
    virtual HRESULT GetName(BSTR* out) {
        if (!Bound(m_pfnGetName, 2, "PltGetName") || !out) return E_FAIL;
        *out = m_pfnGetName();
        return S_OK;
    }
    virtual HRESULT GetPicture(VARIANT_BOOL large, VARIANT_BOOL monochrome, IDispatch** out) {
        if (!Bound(m_pfnGetPicture, 3, "PltGetPicture") || !out) return E_FAIL;
        *out = m_pfnGetPicture(BOOL(large), BOOL(monochrome)); // widened with the sign
        return *out ? S_OK : E_FAIL;
    }
    virtual HRESULT CreateWindow(HWND parent, LONG id, HWND* out) {
        if (!Bound(m_pfnCreateWindow, 4, "PltCreateWindow") || !out) return E_FAIL;
        *out = m_pfnCreateWindow(parent, id);
        return *out ? S_OK : E_FAIL;
    }
    virtual HRESULT Query(VARIANT question, VARIANT* out) {
        if (!out) return E_FAIL;
        VariantClear(out);
        if ((!m_pfnQuery || !m_bAccepted) && m_hModule) m_pfnQuery = Bind<PltQueryProc>("PltQuery");
        if (!m_pfnQuery) return E_FAIL;
        *out = m_pfnQuery(question);
        return out->vt != VT_EMPTY ? S_OK : E_FAIL;
    }
    virtual HRESULT Initialize(IDispatch* tool, HWND mainWindow) {
        if (!Bound(m_pfnInitialize, 5, "PltInitialize")) return E_FAIL;
        m_pfnInitialize(tool, mainWindow);
        return S_OK;
    }
    virtual HRESULT Terminate() {
        if (!Bound(m_pfnTerminate, 6, "PltTerminate")) return E_FAIL;
        m_pfnTerminate();
        return S_OK;
    }

    BOOL Accepted() const { return m_bAccepted; }
    HMODULE Module() const { return m_hModule; }
    // Why the library was refused ("" when accepted): for the caller's trace line.
    const std::string& Refusal() const { return m_refusal; }

    // An answer as "<type> <value>" ("VT_R8 7.1", "VT_I4 8", "VT_EMPTY").
    static std::string Describe(const VARIANT& v) {
        char text[64];
        switch (v.vt) {
        case VT_EMPTY: return "VT_EMPTY";
        case VT_I2: std::snprintf(text, sizeof text, "VT_I2 %d", int(v.iVal)); break;
        case VT_I4: std::snprintf(text, sizeof text, "VT_I4 %d", int(v.lVal)); break;
        case VT_R4: std::snprintf(text, sizeof text, "VT_R4 %g", double(v.fltVal)); break;
        case VT_R8: std::snprintf(text, sizeof text, "VT_R8 %g", v.dblVal); break;
        case VT_BOOL: std::snprintf(text, sizeof text, "VT_BOOL %d", int(v.boolVal)); break;
        default: std::snprintf(text, sizeof text, "type %d", int(v.vt)); break;
        }
        return text;
    }

private:
    template <typename Proc>
    Proc Bind(const char* name) const {
        return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(GetProcAddress(m_hModule, name)));
    }
    bool Usable() const { return m_pfnQuery && m_bAccepted; }
    // Binding on use: only for an accepted library; the first lookup is kept, a null one too.
    template <typename Proc>
    bool Bound(Proc& entry, int slot, const char* name) {
        if (!Usable()) return false;
        if (!m_bound[slot]) {
            m_bound[slot] = true;
            if (m_hModule) entry = Bind<Proc>(name);
        }
        return entry != nullptr;
    }
    static BSTR SysAllocStringAnsi(const char* text) {
        std::u16string wide(text, text + std::char_traits<char>::length(text));
        return SysAllocString(wide.c_str());
    }

    BOOL m_bAccepted = FALSE;
    HMODULE m_hModule = nullptr;
    PltGetDescriptionProc m_pfnGetDescription = nullptr;
    PltGetHelpIDProc m_pfnGetHelpID = nullptr;
    PltGetNameProc m_pfnGetName = nullptr;
    PltGetPictureProc m_pfnGetPicture = nullptr;
    PltCreateWindowProc m_pfnCreateWindow = nullptr;
    PltQueryProc m_pfnQuery = nullptr;
    PltInitializeProc m_pfnInitialize = nullptr;
    PltTerminateProc m_pfnTerminate = nullptr;
    bool m_bound[7] = {}; // which of the seven entries above (but PltQuery) were looked up
    std::string m_refusal;
};
