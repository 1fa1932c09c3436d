// The window-level part of the class library: the core (afx.h), the GDI object wrappers, and windows,
// dialogs and controls over the headless window layer. Controls are added as the modules need them.
#pragma once

#include "afx.h"

#include <guiddef.h>
#include <vector>

// ---- GDI objects --------------------------------------------------------------------------------

// Owns at most one GDI object by its handle: the destructor deletes the object it still holds, Detach
// gives it up without deleting it. Not copyable: a copy is made by reading the object and creating a
// new one.
class GX_API CGdiObject : public CObject {
    DECLARE_DYNAMIC(CGdiObject)
public:
    CGdiObject();
    ~CGdiObject() override;
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    HGDIOBJ m_hObject; // null when nothing is held

    operator HGDIOBJ() const { return m_hObject; }
    HGDIOBJ GetSafeHandle() const { return m_hObject; }

    // Takes ownership of a live GDI object. FALSE (and nothing changes) for a null or dead handle, or
    // while another object is held.
    BOOL Attach(HGDIOBJ hObject);
    // Gives up the held object without deleting it and answers its handle (null when none).
    HGDIOBJ Detach();
    // Deletes the held object; FALSE when nothing is held or the deletion fails (the handle is
    // dropped either way).
    BOOL DeleteObject();

    // The object's description (GetObjectA); 0 when nothing is held.
    int GetObject(int nCount, LPVOID lpObject) const;
    // OBJ_BITMAP ...; 0 when nothing is held.
    UINT GetObjectType() const;

    BOOL operator==(const CGdiObject& other) const { return m_hObject == other.m_hObject; }
    BOOL operator!=(const CGdiObject& other) const { return m_hObject != other.m_hObject; }
};

// A logical palette held by handle (see wingdi.h for the GDI calls it wraps).
class GX_API CPalette : public CGdiObject {
    DECLARE_DYNAMIC(CPalette)
public:
    CPalette();
    ~CPalette() override;

    operator HPALETTE() const { return static_cast<HPALETTE>(m_hObject); }

    // Creates and holds a new palette (::CreatePalette). FALSE when creation fails or another object
    // is held (which stays held).
    BOOL CreatePalette(LPLOGPALETTE lpLogPalette);
    // The number of entries; 0 without a palette.
    int GetEntryCount();
    // The GDI calls on the held palette; 0 (FALSE, CLR_INVALID) without one.
    UINT GetPaletteEntries(UINT nStartIndex, UINT nNumEntries, LPPALETTEENTRY lpPaletteColors) const;
    UINT SetPaletteEntries(UINT nStartIndex, UINT nNumEntries, LPPALETTEENTRY lpPaletteColors);
    BOOL ResizePalette(UINT nNumEntries);
    UINT GetNearestPaletteIndex(COLORREF crColor) const;
};

class CDC;

// A bitmap held by handle: rows top to bottom, each padded to 16 bits (see wingdi.h).
class GX_API CBitmap : public CGdiObject {
    DECLARE_DYNAMIC(CBitmap)
public:
    CBitmap();
    ~CBitmap() override;

    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
    static CBitmap* FromHandle(HBITMAP hBitmap);

    // Create and hold a new bitmap (::CreateBitmap, ::CreateBitmapIndirect, ::CreateCompatibleBitmap).
    // FALSE when creation fails or another object is held (which stays held).
    BOOL CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits);
    BOOL CreateBitmapIndirect(LPBITMAP lpBitmap);
    BOOL CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight);

    // Fills *pBitMap; answers GetObject's count (sizeof(BITMAP), or 0 without a bitmap).
    int GetBitmap(BITMAP* pBitMap);
    // ::SetBitmapBits / ::GetBitmapBits on the held bitmap: the count of bytes copied, 0 without one.
    DWORD SetBitmapBits(DWORD dwCount, const void* lpBits);
    DWORD GetBitmapBits(DWORD dwCount, LPVOID lpBits) const;
};

// A point and a size of a window's coordinates.
struct CPoint : public POINT {
    CPoint() : POINT{0, 0} {}
    CPoint(int x0, int y0) : POINT{x0, y0} {}
    explicit CPoint(LPARAM lParam)
        : POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))} {}
};
struct CSize : public SIZE {
    CSize() : SIZE{0, 0} {}
    CSize(int cx0, int cy0) : SIZE{cx0, cy0} {}
};

// A font, pen or brush held by handle. FromHandle answers a temporary object for a handle (deleted,
// without the object, with CWnd::DeleteTempMap).
class GX_API CFont : public CGdiObject {
    DECLARE_DYNAMIC(CFont)
public:
    CFont();
    ~CFont() override;
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
    static CFont* FromHandle(HFONT hFont);
    BOOL CreateFontIndirect(const LOGFONTA* lpLogFont);
};

class GX_API CPen : public CGdiObject {
    DECLARE_DYNAMIC(CPen)
public:
    CPen();
    // A pen made at once (::CreatePen); without a pen when that fails.
    CPen(int nPenStyle, int nWidth, COLORREF crColor);
    ~CPen() override;
    operator HPEN() const { return static_cast<HPEN>(m_hObject); }
    static CPen* FromHandle(HPEN hPen);
    BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor);
};

class GX_API CBrush : public CGdiObject {
    DECLARE_DYNAMIC(CBrush)
public:
    CBrush();
    // A solid brush made at once (::CreateSolidBrush); without a brush when that fails.
    explicit CBrush(COLORREF crColor);
    ~CBrush() override;
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
    static CBrush* FromHandle(HBRUSH hBrush);
    BOOL CreateSolidBrush(COLORREF crColor);
};

class CWnd;

// A device context by handle. FromHandle answers a temporary object (deleted, without the context,
// with CWnd::DeleteTempMap). A context the object made (CreateCompatibleDC, CreateDC) is deleted with
// it. SelectObject answers the object that was selected before as a temporary object (null on
// failure). The drawing members are those of wingdi.h on m_hDC.
class GX_API CDC : public CObject {
    DECLARE_DYNAMIC(CDC)
public:
    CDC();
    ~CDC() override;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC m_hDC = nullptr;
    operator HDC() const { return m_hDC; }
    HDC GetSafeHdc() const { return m_hDC; }
    static CDC* FromHandle(HDC hDC);

    BOOL Attach(HDC hDC);
    HDC Detach();
    BOOL CreateCompatibleDC(CDC* pDC);
    BOOL CreateDC(LPCSTR lpszDriverName, LPCSTR lpszDeviceName, LPCSTR lpszOutput, const void* lpInitData);
    BOOL DeleteDC();

    CPen* SelectObject(CPen* pPen);
    CBrush* SelectObject(CBrush* pBrush);
    CFont* SelectObject(CFont* pFont);
    CBitmap* SelectObject(CBitmap* pBitmap);
    // A stock pen, brush or font (GetStockObject); the previous object of its kind.
    CGdiObject* SelectStockObject(int nIndex);

    COLORREF SetTextColor(COLORREF crColor);
    COLORREF SetBkColor(COLORREF crColor);
    int SetBkMode(int nBkMode);
    int SetROP2(int nDrawMode);
    COLORREF GetNearestColor(COLORREF crColor) const;
    int GetDeviceCaps(int nIndex) const;
    int SaveDC();
    BOOL RestoreDC(int nSavedDC);
    int IntersectClipRect(int x1, int y1, int x2, int y2);
    int IntersectClipRect(LPCRECT lpRect);

    CPoint MoveTo(int x, int y);
    BOOL LineTo(int x, int y);
    BOOL Polyline(const POINT* lpPoints, int nCount);
    BOOL Rectangle(int x1, int y1, int x2, int y2);
    BOOL Rectangle(LPCRECT lpRect);
    void FillRect(LPCRECT lpRect, CBrush* pBrush);
    // Fills with a colour through the background colour, which it keeps.
    void FillSolidRect(LPCRECT lpRect, COLORREF clr);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF clr);
    // A 1-pixel frame: top and left in the first colour, right and bottom in the second.
    void Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight);
    void InvertRect(LPCRECT lpRect);
    void DrawFocusRect(LPCRECT lpRect);
    BOOL PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop);
    BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop);
    BOOL TextOut(int x, int y, LPCSTR lpszString, int nCount);
    BOOL TextOut(int x, int y, const CString& str);
    int DrawText(LPCSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat);
    int DrawText(const CString& str, LPRECT lpRect, UINT nFormat);
    CSize GetTextExtent(LPCSTR lpszString, int nCount) const;
    CSize GetTextExtent(const CString& str) const;
    BOOL GetTextMetrics(LPTEXTMETRICA lpMetrics) const;

protected:
    BOOL m_bOwned = FALSE; // made by the object: deleted with it
};

// The device context of a window's client area (GetDC; the screen's for a null window), released
// with the object.
class GX_API CClientDC : public CDC {
    DECLARE_DYNAMIC(CClientDC)
public:
    explicit CClientDC(CWnd* pWnd);
    ~CClientDC() override;

protected:
    HWND m_hWnd = nullptr;
};

// The device context of a window's painting (BeginPaint), ended with the object (EndPaint).
class GX_API CPaintDC : public CDC {
    DECLARE_DYNAMIC(CPaintDC)
public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps{};

protected:
    HWND m_hWnd = nullptr;
};

// ---- message maps -------------------------------------------------------------------------------
// A class with a message map declares DECLARE_MESSAGE_MAP() in its body and defines the map with
// BEGIN_MESSAGE_MAP(Class, Base) ... END_MESSAGE_MAP(). Each entry binds a message (or a command id
// and notification code) to a member function through a small thunk; the map of the class is
// searched first, then those of its bases.

class CCmdTarget;
class CWnd;
class CDataExchange;
class CScrollBar;

// A map entry: WM_COMMAND entries match nCode and an id in [nID, nLastID], other entries match the
// message alone. The thunk calls the member and answers the message's result.
struct AFX_MSGMAP_ENTRY {
    UINT nMessage;
    UINT nCode;
    UINT nID;
    UINT nLastID;
    LRESULT (*pfnThunk)(CCmdTarget* target, WPARAM wParam, LPARAM lParam); // null ends the map
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

#define afx_msg

#define DECLARE_MESSAGE_MAP()                                                                                \
protected:                                                                                                   \
    static const AFX_MSGMAP* GetThisMessageMap();                                                            \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                               \
    const AFX_MSGMAP* theClass::GetMessageMap() const {                                                      \
        return GetThisMessageMap();                                                                          \
    }                                                                                                        \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                                                        \
        [[maybe_unused]] typedef theClass ThisClass; /* unused by a map without entries */                   \
        typedef baseClass TheBaseClass;                                                                      \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                                                    \
    {0, 0, 0, 0, nullptr}                                                                                    \
    }                                                                                                        \
    ;                                                                                                        \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]};            \
    return &messageMap;                                                                                      \
    }

// A command (menu item, button click) with id `id` to `void memberFxn()` (given as &Class::Member;
// a result of the member is dropped).
#define ON_COMMAND(id, memberFxn)                                                                            \
    {WM_COMMAND, 0, static_cast<UINT>(id), static_cast<UINT>(id), [](CCmdTarget* t, WPARAM, LPARAM) -> LRESULT { \
         (static_cast<ThisClass*>(t)->*(memberFxn))();                                                       \
         return 1;                                                                                           \
     }},
#define ON_BN_CLICKED(id, memberFxn) ON_COMMAND(id, memberFxn)
// Any message to `LRESULT memberFxn(WPARAM, LPARAM)`.
#define ON_MESSAGE(message, memberFxn)                                                                       \
    {static_cast<UINT>(message), 0, 0, 0, [](CCmdTarget* t, WPARAM w, LPARAM l) -> LRESULT {                  \
         return static_cast<LRESULT>((static_cast<ThisClass*>(t)->*(memberFxn))(w, l));                      \
     }},
// WM_HELP to `BOOL OnHelpInfo(HELPINFO*)`.
#define ON_WM_HELPINFO()                                                                                     \
    {WM_HELP, 0, 0, 0, [](CCmdTarget* t, WPARAM, LPARAM l) -> LRESULT {                                       \
         return static_cast<ThisClass*>(t)->OnHelpInfo(reinterpret_cast<HELPINFO*>(l));                      \
     }},

// A notification `code` from the child control `id` to `void memberFxn()`.
#define ON_CONTROL(code, id, memberFxn)                                                                      \
    {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id),                      \
     [](CCmdTarget* t, WPARAM, LPARAM) -> LRESULT {                                                          \
         (static_cast<ThisClass*>(t)->*(memberFxn))();                                                       \
         return 1;                                                                                           \
     }},
// A control's own notification `code`, reflected to the control's object by its parent (the parent's
// handlers of it then do not run), to `void memberFxn()`.
#define WM_REFLECT_BASE 0xBC00
#define ON_CONTROL_REFLECT(code, memberFxn)                                                                  \
    {WM_COMMAND + WM_REFLECT_BASE, static_cast<UINT>(code), 0, 0,                                            \
     [](CCmdTarget* t, WPARAM, LPARAM) -> LRESULT {                                                          \
         (static_cast<ThisClass*>(t)->*(memberFxn))();                                                       \
         return 1;                                                                                           \
     }},
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_SETFOCUS(id, memberFxn) ON_CONTROL(LBN_SETFOCUS, id, memberFxn)
// WM_TIMER to `void OnTimer(UINT_PTR nIDEvent)`.
#define ON_WM_TIMER()                                                                                        \
    {WM_TIMER, 0, 0, 0, [](CCmdTarget* t, WPARAM w, LPARAM) -> LRESULT {                                     \
         static_cast<ThisClass*>(t)->OnTimer(static_cast<UINT_PTR>(w));                                      \
         return 0;                                                                                           \
     }},
#define AFX_KEY_ENTRY(message, member)                                                                       \
    {message, 0, 0, 0, [](CCmdTarget* t, WPARAM w, LPARAM l) -> LRESULT {                                    \
         static_cast<ThisClass*>(t)->member(static_cast<UINT>(w), static_cast<UINT>(LOWORD(l)),              \
                                            static_cast<UINT>(HIWORD(l)));                                   \
         return 0;                                                                                           \
     }},
// Key messages to `void OnKeyDown / OnKeyUp / OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)`.
#define ON_WM_KEYDOWN() AFX_KEY_ENTRY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() AFX_KEY_ENTRY(WM_KEYUP, OnKeyUp)
#define ON_WM_CHAR() AFX_KEY_ENTRY(WM_CHAR, OnChar)
// WM_RBUTTONDOWN to `void OnRButtonDown(UINT nFlags, CPoint point)`.
#define ON_WM_RBUTTONDOWN()                                                                                  \
    {WM_RBUTTONDOWN, 0, 0, 0, [](CCmdTarget* t, WPARAM w, LPARAM l) -> LRESULT {                             \
         static_cast<ThisClass*>(t)->OnRButtonDown(static_cast<UINT>(w), CPoint(l));                         \
         return 0;                                                                                           \
     }},
// WM_SETFOCUS / WM_KILLFOCUS to `void OnSetFocus(CWnd* pOldWnd)` / `void OnKillFocus(CWnd* pNewWnd)`.
#define ON_WM_SETFOCUS()                                                                                     \
    {WM_SETFOCUS, 0, 0, 0, [](CCmdTarget* t, WPARAM w, LPARAM) -> LRESULT {                                  \
         static_cast<ThisClass*>(t)->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(w)));                \
         return 0;                                                                                           \
     }},
#define ON_WM_KILLFOCUS()                                                                                    \
    {WM_KILLFOCUS, 0, 0, 0, [](CCmdTarget* t, WPARAM w, LPARAM) -> LRESULT {                                 \
         static_cast<ThisClass*>(t)->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(w)));               \
         return 0;                                                                                           \
     }},
// A control's own notification `code` reflected to its object as ON_CONTROL_REFLECT does, to
// `BOOL memberFxn()`: FALSE lets the parent's handlers run as well.
#define ON_CONTROL_REFLECT_EX(code, memberFxn)                                                               \
    {WM_COMMAND + WM_REFLECT_BASE, static_cast<UINT>(code), 1, 0,                                            \
     [](CCmdTarget* t, WPARAM, LPARAM) -> LRESULT {                                                          \
         return (static_cast<ThisClass*>(t)->*(memberFxn))() ? 1 : 0;                                        \
     }},
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_BN_SETFOCUS(id, memberFxn) ON_CONTROL(0x0100, id, memberFxn)
// WM_MOUSEMOVE to `void OnMouseMove(UINT nFlags, CPoint point)`.
#define ON_WM_MOUSEMOVE()                                                                                    \
    {WM_MOUSEMOVE, 0, 0, 0, [](CCmdTarget* t, WPARAM w, LPARAM l) -> LRESULT {                               \
         static_cast<ThisClass*>(t)->OnMouseMove(static_cast<UINT>(w), CPoint(l));                           \
         return 0;                                                                                           \
     }},
// WM_CTLCOLORMSGBOX ... WM_CTLCOLORSTATIC to `HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)`
// (nCtlColor CTLCOLOR_MSGBOX ... CTLCOLOR_STATIC, in the order of the messages).
#define AFX_CTLCOLOR_ENTRY(message)                                                                          \
    {message, 0, 0, 0, [](CCmdTarget* t, WPARAM w, LPARAM l) -> LRESULT {                                    \
         return reinterpret_cast<LRESULT>(static_cast<ThisClass*>(t)->OnCtlColor(                            \
             CDC::FromHandle(reinterpret_cast<HDC>(w)), CWnd::FromHandle(reinterpret_cast<HWND>(l)),          \
             static_cast<UINT>(message - WM_CTLCOLORMSGBOX)));                                               \
     }},
#define ON_WM_CTLCOLOR()                                                                                     \
    AFX_CTLCOLOR_ENTRY(WM_CTLCOLORMSGBOX) AFX_CTLCOLOR_ENTRY(WM_CTLCOLOREDIT)                                 \
    AFX_CTLCOLOR_ENTRY(WM_CTLCOLORLISTBOX) AFX_CTLCOLOR_ENTRY(WM_CTLCOLORBTN)                                 \
    AFX_CTLCOLOR_ENTRY(WM_CTLCOLORDLG) AFX_CTLCOLOR_ENTRY(WM_CTLCOLORSCROLLBAR)                               \
    AFX_CTLCOLOR_ENTRY(WM_CTLCOLORSTATIC)
// Mouse buttons to `void OnLButtonDown / OnLButtonUp(UINT nFlags, CPoint point)`.
#define AFX_MOUSE_ENTRY(message, member)                                                                     \
    {message, 0, 0, 0, [](CCmdTarget* t, WPARAM w, LPARAM l) -> LRESULT {                                    \
         static_cast<ThisClass*>(t)->member(static_cast<UINT>(w), CPoint(l));                                \
         return 0;                                                                                           \
     }},
#define ON_WM_LBUTTONDOWN() AFX_MOUSE_ENTRY(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_MOUSE_ENTRY(WM_LBUTTONUP, OnLButtonUp)
// WM_NCMOUSEMOVE to `void OnNcMouseMove(UINT nHitTest, CPoint point)` (a screen point).
#define ON_WM_NCMOUSEMOVE() AFX_MOUSE_ENTRY(WM_NCMOUSEMOVE, OnNcMouseMove)
// WM_SETCURSOR to `BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)`.
#define ON_WM_SETCURSOR()                                                                                    \
    {WM_SETCURSOR, 0, 0, 0, [](CCmdTarget* t, WPARAM w, LPARAM l) -> LRESULT {                               \
         return static_cast<ThisClass*>(t)->OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(w)),          \
                                                        LOWORD(l), HIWORD(l));                               \
     }},
// Scroll requests to `void OnHScroll / OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)` (the
// bar's control, null for the window's own bars).
#define AFX_SCROLL_ENTRY(message, member)                                                                    \
    {message, 0, 0, 0, [](CCmdTarget* t, WPARAM w, LPARAM l) -> LRESULT {                                    \
         static_cast<ThisClass*>(t)->member(LOWORD(w), HIWORD(w),                                            \
                                            reinterpret_cast<CScrollBar*>(CWnd::FromHandle(reinterpret_cast<HWND>(l)))); \
         return 0;                                                                                           \
     }},
#define ON_WM_HSCROLL() AFX_SCROLL_ENTRY(WM_HSCROLL, OnHScroll)
#define ON_WM_VSCROLL() AFX_SCROLL_ENTRY(WM_VSCROLL, OnVScroll)
// A registered message, whose number is in a variable set before the map is first used (at the
// latest when the program's static objects are made), to `LRESULT memberFxn(WPARAM, LPARAM)`.
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn) ON_MESSAGE(nMessageVariable, memberFxn)

// WM_SIZE to `void OnSize(UINT nType, int cx, int cy)`; WM_DESTROY to `void OnDestroy()`.
#define ON_WM_SIZE()                                                                                         \
    {WM_SIZE, 0, 0, 0, [](CCmdTarget* t, WPARAM w, LPARAM l) -> LRESULT {                                    \
         static_cast<ThisClass*>(t)->OnSize(static_cast<UINT>(w), LOWORD(l), HIWORD(l));                     \
         return 0;                                                                                           \
     }},
#define ON_WM_DESTROY()                                                                                      \
    {WM_DESTROY, 0, 0, 0, [](CCmdTarget* t, WPARAM, LPARAM) -> LRESULT {                                     \
         static_cast<ThisClass*>(t)->OnDestroy();                                                            \
         return 0;                                                                                           \
     }},
// WM_PAINT to `void OnPaint()`; WM_ERASEBKGND to `BOOL OnEraseBkgnd(CDC* pDC)`.
#define ON_WM_PAINT()                                                                                        \
    {WM_PAINT, 0, 0, 0, [](CCmdTarget* t, WPARAM, LPARAM) -> LRESULT {                                       \
         static_cast<ThisClass*>(t)->OnPaint();                                                              \
         return 0;                                                                                           \
     }},
#define ON_WM_ERASEBKGND()                                                                                   \
    {WM_ERASEBKGND, 0, 0, 0, [](CCmdTarget* t, WPARAM w, LPARAM) -> LRESULT {                                \
         return static_cast<ThisClass*>(t)->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(w)));         \
     }},
// WM_GETDLGCODE to `UINT OnGetDlgCode()`.
#define ON_WM_GETDLGCODE()                                                                                   \
    {WM_GETDLGCODE, 0, 0, 0, [](CCmdTarget* t, WPARAM, LPARAM) -> LRESULT {                                  \
         return static_cast<LRESULT>(static_cast<ThisClass*>(t)->OnGetDlgCode());                            \
     }},

// The class library's private message asking a window to show help for a context (wParam 0, lParam
// the help context); a window that shows it answers non-zero.
#define WM_COMMANDHELP 0x0365

// ---- command targets and windows ----------------------------------------------------------------
struct IUnknown;
struct IDispatch;
struct IConnectionPointContainer;
struct AFX_MODULE_STATE;
struct AFX_DISPMAP;
struct AFX_INTERFACEMAP;
struct AFX_CONNECTIONMAP;
struct AfxAutomationParts;

// A command target, and with EnableAutomation an automation object (afxdisp.h has the maps): one
// reference count that the inner unknown, the dispatch interface and the interface map's nested
// interfaces share; aggregated (EnableAggregation and an outer unknown), the nested interfaces count
// and query through the outer object.
class GX_API CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget();
    ~CCmdTarget() override;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;

    // Finds the WM_COMMAND entry of (id, code) in the maps and calls it; FALSE when none.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, LRESULT* pResult);

    // ---- automation ----
    void EnableAutomation();
    void EnableAggregation();
    void EnableConnections();
    // The object's IDispatch (its dispatch map); null unless automation is enabled.
    IDispatch* GetIDispatch(BOOL bAddRef);
    // The object behind an IDispatch that GetIDispatch handed out, else null.
    static CCmdTarget* FromIDispatch(IDispatch* lpDispatch);
    // The outer unknown when aggregated, else the object's own (inner) unknown.
    IUnknown* GetControllingUnknown();
    // The connection-point container (EnableConnections), no reference added; null without it.
    IConnectionPointContainer* GetConnectionPointContainer();

    ULONG InternalAddRef();
    ULONG InternalRelease();
    HRESULT InternalQueryInterface(const GUID& iid, void** ppvObj);
    ULONG ExternalAddRef();
    ULONG ExternalRelease();
    HRESULT ExternalQueryInterface(const GUID& iid, void** ppvObj);

    // The last reference went: deletes the object.
    virtual void OnFinalRelease();
    // Run by AfxCompleteCreation right after construction; FALSE fails the creation.
    virtual BOOL OnCreateAggregates();

    LONG m_dwRef = 1;
    IUnknown* m_pOuterUnknown = nullptr;
    AFX_MODULE_STATE* m_pModuleState = nullptr; // the module state current at construction

    static const AFX_DISPMAP* GetThisDispatchMap();
    virtual const AFX_DISPMAP* GetDispatchMap() const;
    static const AFX_INTERFACEMAP* GetThisInterfaceMap();
    virtual const AFX_INTERFACEMAP* GetInterfaceMap() const;
    static const AFX_CONNECTIONMAP* GetThisConnectionMap();
    virtual const AFX_CONNECTIONMAP* GetConnectionMap() const;

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
    // The entry for a message (WM_COMMAND: of that id and code) in the maps, or null.
    const AFX_MSGMAP_ENTRY* FindEntry(UINT message, UINT code, UINT id) const;

    // Calls the entries of (message, code, id) in map order, derived maps first, until one answers
    // non-zero; FALSE when none did.
    BOOL DispatchEntries(UINT message, UINT code, UINT id, WPARAM wParam, LPARAM lParam);
    friend class CCmdUI;

private:
    AfxAutomationParts* m_pAutomation = nullptr; // the inner unknown, dispatch and container objects
    BOOL m_bAggregation = FALSE;
    friend struct AfxAutomationParts;
    friend GX_API BOOL AFXAPI AfxCompleteCreation(CCmdTarget* pObject, IUnknown* pOuterUnknown);
};

// What a class factory does after constructing an object: it takes the outer unknown (when the class
// enabled aggregation) and runs OnCreateAggregates. FALSE (the object released) when the class refuses
// aggregation or OnCreateAggregates fails.
GX_API BOOL AFXAPI AfxCompleteCreation(CCmdTarget* pObject, IUnknown* pOuterUnknown);

// A window object bound to a window handle. Permanent objects (attached or subclassed) are found
// again by handle; FromHandle of any other window answers a temporary object, deleted with the
// temporary map (DeleteTempMap, also at the end of every modal dialog).
class GX_API CWnd : public CCmdTarget {
    DECLARE_DYNAMIC(CWnd)
public:
    CWnd();
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;

    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const { return m_hWnd; }

    static CWnd* FromHandlePermanent(HWND hWnd);
    static CWnd* FromHandle(HWND hWnd);
    static void DeleteTempMap();

    // Binds the object to a window (the permanent map); FALSE when either is bound already.
    BOOL Attach(HWND hWndNew);
    HWND Detach();
    // Attach, and the window's messages go through the object's message map first (its procedure is
    // replaced; the old one, kept where GetSuperWndProcAddr points, gets what the map leaves).
    BOOL SubclassWindow(HWND hWnd);
    // Makes a window of the class bound to the object before its first message (WM_NCCREATE); a child
    // (WS_CHILD) takes nID as its id. FALSE when it was not made.
    BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                UINT nID, void* pContext = nullptr);
    BOOL CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr);
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
    HWND UnsubclassWindow();

    // The explicit owner when one was set, else the parent (a top-level window's owner).
    CWnd* GetOwner() const;
    void SetOwner(CWnd* pOwnerWnd);
    CWnd* GetParent() const;
    CWnd* GetDlgItem(int nID) const;
    int GetDlgCtrlID() const;
    DWORD GetStyle() const;
    BOOL EnableWindow(BOOL bEnable = TRUE);
    BOOL IsWindowEnabled() const;
    void SetWindowText(LPCSTR lpszString);
    void GetWindowText(CString& rString) const;
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    virtual BOOL DestroyWindow();
    // Removes, then adds style bits; FALSE when nothing changed. nFlags is for the frame, kept for
    // the callers' sake.
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    void Invalidate(BOOL bErase = TRUE);
    void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE);
    void ValidateRect(LPCRECT lpRect);
    void UpdateWindow();
    // The window's device context as a temporary object; give it back with ReleaseDC.
    CDC* GetDC();
    int ReleaseDC(CDC* pDC);
    // WM_SETFONT / WM_GETFONT; GetFont answers a temporary object, null without a font.
    void SetFont(CFont* pFont, BOOL bRedraw = TRUE);
    CFont* GetFont() const;
    // The window that had the focus, as a temporary or permanent object.
    CWnd* SetFocus();
    static CWnd* GetFocus();
    // The mouse's capture: the window that had it, as a temporary or permanent object.
    CWnd* SetCapture();
    static CWnd* GetCapture();
    BOOL IsChild(const CWnd* pWnd) const;
    int GetScrollPos(int nBar) const;
    int SetScrollPos(int nBar, int nPos, BOOL bRedraw = TRUE);
    void GetScrollRange(int nBar, LPINT lpMinPos, LPINT lpMaxPos) const;
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer = nullptr);
    BOOL KillTimer(UINT_PTR nIDEvent);
    void GetWindowRect(LPRECT lpRect) const;
    void GetClientRect(LPRECT lpRect) const;
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
    void ClientToScreen(LPPOINT lpPoint) const;
    void ScreenToClient(LPPOINT lpPoint) const;
    CWnd* GetWindow(UINT nCmd) const;
    int MessageBox(LPCSTR lpszText, LPCSTR lpszCaption = nullptr, UINT nType = MB_OK);

    // Runs the validation and exchange of the window's data: FALSE when validation failed.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    // The procedure of subclassed windows: the object's WindowProc.
    static LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

    // A message the pump took, offered before it is dispatched: TRUE when the window used it up.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // Offers the message to the window objects from its window up its parents, ending with
    // hWndStop, until one answers TRUE.
    static BOOL WalkPreTranslateTree(HWND hWndStop, MSG* pMsg);
    // The dialog keyboard (IsDialogMessageA) for this window.
    BOOL IsDialogMessage(LPMSG lpMsg);
    // ::SetWindowPos; pWndInsertAfter null or &wndTop, &wndBottom, &wndTopMost, &wndNoTopMost, or a
    // sibling.
    BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    // Whether the window presents itself to the class library as a frame window (frames answer TRUE).
    virtual BOOL IsFrameWnd() const;
    static const CWnd wndTop;
    static const CWnd wndBottom;
    static const CWnd wndTopMost;
    static const CWnd wndNoTopMost;

protected:
    // The message through the map (OnWndMsg), else DefWindowProc.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // Offers a child control's notification to the control's own object first (reflection); then to
    // the map.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // A notification reflected by the parent: the control's reflected handler, if it has one.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // WM_NOTIFY: the control's own object first (ON_NOTIFY_REFLECT), then this window's entries of
    // the code and the control's id (a window that is no child has id 0).
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // A WM_NOTIFY reflected to the control's object: its ON_NOTIFY_REFLECT entry of the code.
    BOOL ReflectNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // Key and mouse messages go through the dialog keyboard; FALSE for the others.
    BOOL PreTranslateInput(LPMSG lpMsg);
    // A window object standing for a special handle (wndTop ...).
    explicit CWnd(HWND hWnd) : m_hWnd(hWnd) {}
    // The procedure the window had before it was subclassed (asked of GetSuperWndProcAddr for every
    // message), else DefWindowProcA.
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Where the superclass procedure is kept; asked when the window is subclassed or made and for every
    // message left to the default, so a control may finish its attaching there.
    virtual WNDPROC* GetSuperWndProcAddr();
    virtual void DoDataExchange(CDataExchange* pDX);
    // After the last message of the window (the object is detached already).
    virtual void PostNcDestroy();

    WNDPROC m_pfnSuper = nullptr;
    HWND m_hWndOwner = nullptr;

    friend class CDataExchange;

public:
    // Every child control is updated as a command of its id (CCmdUI with the control as m_pOther):
    // by this window's own update handler when it has one, else by pTarget's; with
    // bDisableIfNoHndler, a push button that pTarget has no handler for is disabled.
    void UpdateDialogControls(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);

    // Tips for the window's child controls: a mouse message of a child (or of a window inside one)
    // that a pump takes is relayed, as the child's, to a tooltip control owned by this window, which
    // asks this window for the text (TTN_NEEDTEXT with the child's handle as id and TTF_IDISHWND).
    // FALSE turns the tips off. FALSE when the tooltip control cannot be made.
    BOOL EnableToolTips(BOOL bEnable = TRUE);
    // The pumps' relay of a mouse message to the tips of the windows around it.
    static void RelayToolTipMessage(const MSG* pMsg);
};

// A scroll-bar control (the window's own bars have none).
class GX_API CScrollBar : public CWnd {
    DECLARE_DYNAMIC(CScrollBar)
public:
    CScrollBar();
    ~CScrollBar() override;
};

// A menu by handle. A menu the object holds is destroyed with it (and the submenus still attached);
// FromHandle answers a temporary object (deleted, without the menu, with CWnd::DeleteTempMap).
class GX_API CMenu : public CObject {
    DECLARE_DYNAMIC(CMenu)
public:
    CMenu();
    ~CMenu() override;
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    HMENU m_hMenu = nullptr;
    operator HMENU() const { return m_hMenu; }
    HMENU GetSafeHmenu() const { return m_hMenu; }
    static CMenu* FromHandle(HMENU hMenu);

    // FALSE for a null or dead handle, or while a menu is held.
    BOOL Attach(HMENU hMenu);
    HMENU Detach();
    // A new empty popup menu; FALSE while a menu is held.
    BOOL CreatePopupMenu();
    BOOL DestroyMenu();
    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCSTR lpszNewItem = nullptr);
    BOOL RemoveMenu(UINT nPosition, UINT nFlags);
    UINT GetMenuItemCount() const;
    UINT GetMenuItemID(int nPos) const;
    UINT GetMenuState(UINT nID, UINT nFlags) const;
    int GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const;
    UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable);
    // The submenu at the position as a temporary object, null when there is none.
    CMenu* GetSubMenu(int nPos) const;
    BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect = nullptr);
    // The MENU resource of AfxGetResourceHandle(); FALSE while a menu is held or without the resource.
    BOOL LoadMenu(LPCSTR lpszResourceName);
    BOOL LoadMenu(UINT nIDResource) { return LoadMenu(MAKEINTRESOURCEA(nIDResource)); }
    BOOL GetMenuItemInfo(UINT uItem, LPMENUITEMINFOA lpMenuItemInfo, BOOL fByPos = FALSE) const;
    BOOL SetMenuItemInfo(UINT uItem, LPCMENUITEMINFOA lpMenuItemInfo, BOOL fByPos = FALSE);
    BOOL InsertMenuItem(UINT uItem, LPCMENUITEMINFOA lpMenuItemInfo, BOOL fByPos = FALSE);
};

// Data exchange between a dialog's controls and its members.
class GX_API CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);
    BOOL m_bSaveAndValidate; // TRUE: controls to members
    CWnd* m_pDlgWnd;
    // The control `nIDC` of the dialog; the exchange fails (CInvalidArgException) without one.
    HWND PrepareCtrl(int nIDC);
};

// Binds the control `nIDC` to a control object (subclassing it) the first time.
GX_API void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

class GX_API CButton : public CWnd {
    DECLARE_DYNAMIC(CButton)
public:
    CButton();
    ~CButton() override;
    BOOL Create(LPCSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    using CWnd::Create;
    int GetCheck() const;
    void SetCheck(int nCheck);
};

// A drop-down list's selected index (-1 when none) to and from `value`; an index past the items
// selects nothing.
GX_API void AFXAPI DDX_CBIndex(CDataExchange* pDX, int nIDC, int& value);

// A radio group from its first button `nIDC` to the next button with WS_GROUP: the index of the
// checked button (-1 when none) to and from `value`.
GX_API void AFXAPI DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
// A check box's state (0, 1, 2) to and from `value`.
GX_API void AFXAPI DDX_Check(CDataExchange* pDX, int nIDC, int& value);
// A control's text to and from `value`.
GX_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CString& value);

// A modal dialog from a template: a resource name or id (read from AfxGetResourceHandle()), or a
// template in memory (InitModalIndirect).
class GX_API CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog();
    explicit CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    BOOL InitModalIndirect(LPCDLGTEMPLATEA lpDialogTemplate, CWnd* pParentWnd = nullptr, void* lpDialogInit = nullptr);
    BOOL InitModalIndirect(HGLOBAL hDialogTemplate, CWnd* pParentWnd = nullptr);
    // Runs the dialog: -1 without a template. Without a parent window the active window owns it.
    virtual INT_PTR DoModal();
    // A modeless dialog from a template in memory, bound to this object; FALSE when it was not made.
    BOOL CreateIndirect(LPCDLGTEMPLATEA lpDialogTemplate, CWnd* pParentWnd = nullptr);
    // A modeless dialog from a template of AfxGetResourceHandle() (OnInitDialog runs before it
    // answers), bound to this object; FALSE when the template is missing or the dialog was not made.
    BOOL Create(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    // The dialog keyboard for key and mouse messages of the dialog's windows.
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void EndDialog(int nResult);

    virtual BOOL OnInitDialog();
    // The dialog's help context: the number the help system shows for it (0: none).
    void SetHelpID(UINT nIDR) { m_nIDHelp = nIDR; }
    UINT m_nIDHelp = 0;

protected:
    // Members from the controls (UpdateData), then EndDialog(IDOK).
    virtual void OnOK();
    virtual void OnCancel();
    afx_msg LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
    // The "&Help" button (ID_HELP): the application's help for the dialog's help context
    // (HID_BASE_RESOURCE + m_nIDHelp).
    afx_msg void OnHelp();

    LPCSTR m_lpszTemplateName = nullptr; // a name, or an id made with MAKEINTRESOURCE
    CString m_strTemplateName;
    LPCDLGTEMPLATEA m_lpDialogTemplate = nullptr;
    HGLOBAL m_hDialogTemplate = nullptr;
    CWnd* m_pParentWnd = nullptr;

    DECLARE_MESSAGE_MAP()
};

// A list box control.
class GX_API CListBox : public CWnd {
    DECLARE_DYNAMIC(CListBox)
public:
    CListBox();
    ~CListBox() override;

    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int nSelect);
    int GetSel(int nIndex) const;
    int SetSel(int nIndex, BOOL bSelect = TRUE);
    int GetSelCount() const;
    // Selects (bSelect) or deselects the items nFirstItem..nLastItem.
    int SelItemRange(BOOL bSelect, int nFirstItem, int nLastItem);
    DWORD_PTR GetItemData(int nIndex) const;
    int SetItemData(int nIndex, DWORD_PTR dwItemData);
    int GetText(int nIndex, LPSTR lpszBuffer) const;
    void GetText(int nIndex, CString& rString) const;
    int GetTextLen(int nIndex) const;
    int AddString(LPCSTR lpszItem);
    int InsertString(int nIndex, LPCSTR lpszItem);
    int DeleteString(UINT nIndex);
    void ResetContent();
    int FindStringExact(int nIndexStart, LPCSTR lpszFind) const;
    int GetItemRect(int nIndex, LPRECT lpRect) const;
    int GetItemHeight(int nIndex) const;
    int SetItemHeight(int nIndex, UINT cyItemHeight);
    int GetTopIndex() const;
    int SetTopIndex(int nIndex);
    int GetHorizontalExtent() const;
    void SetHorizontalExtent(int cxExtent);

    // Owner drawing: the parent reflects WM_DRAWITEM, WM_MEASUREITEM and WM_COMPAREITEM to these.
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    virtual int CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct);

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

// A list box with a check box before each item (owner-drawn, LBS_OWNERDRAWFIXED | LBS_HASSTRINGS):
// with an automatic style (BS_AUTOCHECKBOX, the default, or BS_AUTO3STATE) a click on the box, or
// Space, toggles the item's check and the parent gets CLBN_CHKCHANGE; the click selects the item too.
#define CLBN_CHKCHANGE 40
class GX_API CCheckListBox : public CListBox {
    DECLARE_DYNAMIC(CCheckListBox)
public:
    CCheckListBox();
    ~CCheckListBox() override;
    void SetCheckStyle(UINT nStyle);
    UINT GetCheckStyle() const { return m_nStyle; }
    void SetCheck(int nIndex, int nCheck);
    int GetCheck(int nIndex) const;
    // The list's item calls, keeping the check states beside the items.
    int AddString(LPCSTR lpszItem);
    int InsertString(int nIndex, LPCSTR lpszItem);
    int DeleteString(UINT nIndex);
    void ResetContent();

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;

protected:
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    // Steps the item's check as the style says and tells the parent.
    void ToggleCheck(int nIndex);
    UINT m_nStyle = BS_AUTOCHECKBOX;
    std::vector<int> m_checks;
    DECLARE_MESSAGE_MAP()
};

// A single-line edit control.
class GX_API CEdit : public CWnd {
    DECLARE_DYNAMIC(CEdit)
public:
    CEdit();
    ~CEdit() override;
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    using CWnd::Create;
    void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
    void GetSel(int& nStartChar, int& nEndChar) const;
    void LimitText(int nChars = 0);
    void ReplaceSel(LPCSTR lpszNewText);
};

// A combo box control. Owner-drawn items are drawn, measured and compared by the virtuals below, to
// which the parent reflects WM_DRAWITEM, WM_MEASUREITEM and WM_COMPAREITEM.
class GX_API CComboBox : public CWnd {
    DECLARE_DYNAMIC(CComboBox)
public:
    CComboBox();
    ~CComboBox() override;
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    using CWnd::Create;
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int nSelect);
    DWORD_PTR GetItemData(int nIndex) const;
    int SetItemData(int nIndex, DWORD_PTR dwItemData);
    int GetLBText(int nIndex, LPSTR lpszText) const;
    void GetLBText(int nIndex, CString& rString) const;
    int GetLBTextLen(int nIndex) const;
    int AddString(LPCSTR lpszString);
    int InsertString(int nIndex, LPCSTR lpszString);
    int DeleteString(UINT nIndex);
    void ResetContent();
    int FindString(int nStartAfter, LPCSTR lpszString) const;
    int FindStringExact(int nIndexStart, LPCSTR lpszFind) const;
    int SelectString(int nStartAfter, LPCSTR lpszString);
    BOOL LimitText(int nMaxChars);
    DWORD GetEditSel() const;
    BOOL SetEditSel(int nStartChar, int nEndChar);
    int GetItemHeight(int nIndex) const;
    int SetItemHeight(int nIndex, UINT cyItemHeight);
    void ShowDropDown(BOOL bShowIt = TRUE);
    BOOL GetDroppedState() const;
    void GetDroppedControlRect(LPRECT lprect) const;

    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    virtual int CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct);

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

// The modeless find dialog (FindTextA). Made with new: the object deletes itself when its window goes.
// Its owner gets each request as the registered message FINDMSGSTRINGA, whose lParam GetNotifier
// turns back into the object.
class GX_API CFindReplaceDialog : public CWnd {
    DECLARE_DYNAMIC(CFindReplaceDialog)
public:
    CFindReplaceDialog();
    ~CFindReplaceDialog() override;

    FINDREPLACEA m_fr{};

    // Only the find dialog exists (bFindDialogOnly TRUE; no replace text): the text, the FR_ flags and
    // the owner (the main window when null). FALSE when the dialog was not made.
    BOOL Create(BOOL bFindDialogOnly, LPCSTR lpszFindWhat, LPCSTR lpszReplaceWith = nullptr,
                DWORD dwFlags = FR_DOWN, CWnd* pParentWnd = nullptr);
    static CFindReplaceDialog* GetNotifier(LPARAM lParam);

    CString GetFindString() const { return CString(m_szFindWhat); }
    BOOL SearchDown() const { return (m_fr.Flags & FR_DOWN) != 0; }
    BOOL FindNext() const { return (m_fr.Flags & FR_FINDNEXT) != 0; }
    BOOL MatchCase() const { return (m_fr.Flags & FR_MATCHCASE) != 0; }
    BOOL MatchWholeWord() const { return (m_fr.Flags & FR_WHOLEWORD) != 0; }
    BOOL IsTerminating() const { return (m_fr.Flags & FR_DIALOGTERM) != 0; }

protected:
    void PostNcDestroy() override;

    char m_szFindWhat[128] = "";
};

// ---- frames and the application -----------------------------------------------------------------
class GX_API CFrameWnd : public CWnd {
    DECLARE_DYNAMIC(CFrameWnd)
public:
    CFrameWnd();
    ~CFrameWnd() override;
    BOOL IsFrameWnd() const override;
    // Lays the frame's docked windows out again (bNotify: they are told of their new places). A
    // frame that docks windows overrides it; the base frame docks none.
    virtual void RecalcLayout(BOOL bNotify = TRUE);
};

class GX_API CMDIChildWnd : public CFrameWnd {
    DECLARE_DYNAMIC(CMDIChildWnd)
public:
    CMDIChildWnd();
    ~CMDIChildWnd() override;
};

// An MDI frame: its MDI client window (m_hWndMDIClient) answers WM_MDIGETACTIVE.
class GX_API CMDIFrameWnd : public CFrameWnd {
    DECLARE_DYNAMIC(CMDIFrameWnd)
public:
    CMDIFrameWnd();
    ~CMDIFrameWnd() override;
    HWND m_hWndMDIClient = nullptr;
    // The active MDI child (a permanent or temporary object); null without a client or an active child.
    CWnd* MDIGetActive(BOOL* pbMaximized = nullptr) const;
};

// The application object. The program's (gxhost's, a test's) is made by the program: the last one
// made is the process's application until it is destroyed. A library's (a static object of a shared
// library linking platform_mfc_dllmain) belongs to that library's module state: InitInstance runs in
// that state when LoadLibraryA loads the library (FALSE fails the load, after ExitInstance), and
// ExitInstance when FreeLibrary unloads it.
#ifndef HELP_CONTEXT
#define HELP_CONTEXT 0x0001
#define HELP_CONTENTS 0x0003
#endif
// The standard help command.
#define ID_HELP 57670
// The help contexts of dialogs and other resources start here.
#define HID_BASE_RESOURCE 0x00020000UL

class GX_API CWinApp : public CCmdTarget {
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(LPCSTR lpszAppName = nullptr);
    ~CWinApp() override;
    virtual BOOL InitInstance();   // TRUE
    virtual int ExitInstance();    // 0
    // A help request (HELP_CONTEXT with a context id, HELP_CONTENTS ...): the program's application
    // records it (gx::mfc::TakeWinHelpRequests); a library's forwards it to the program's.
    virtual void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT);
    // The standard help command (ID_HELP): the contents of the help.
    void OnHelp();
    LPCSTR m_pszAppName = nullptr;
    CWnd* m_pMainWnd = nullptr;
    HINSTANCE m_hInstance = nullptr; // the library's instance, null for the program's application

private:
    CString m_strAppName;
    CWinApp* m_pPrevious = nullptr;
    bool m_bLibrary = false;

public:
    // The application's profile: the INI file "<application name>.ini" in the host's home (the folder
    // of gx::WinIniPath). Without an application name the readers answer the defaults and the writer
    // fails. Values read as GetPrivateProfileInt and GetPrivateProfileString read them.
    UINT GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault);
    BOOL WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue);
    CString GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault = nullptr);
};

namespace gx::mfc {
struct WinHelpRequest {
    DWORD_PTR data;
    UINT command;
};
// The help requests the program's application received, oldest first; the list empties.
GX_API std::vector<WinHelpRequest> TakeWinHelpRequests();
} // namespace gx::mfc

// The application of the thread's current module state; a state without one (the program's, an
// extension's) answers the process's application.
GX_API CWinApp* AFXAPI AfxGetApp();
// The application's name, null without an application.
GX_API LPCSTR AFXAPI AfxGetAppName();
GX_API CWnd* AFXAPI AfxGetMainWnd();

// Shows the wait cursor while it lives, then restores the cursor it found.
class GX_API CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    void Restore();

private:
    HCURSOR m_previous;
};

// ---- extension modules --------------------------------------------------------------------------
// The state of an MFC extension module: its own module and the module its resources come from (its
// own until it says otherwise).
struct AFX_EXTENSION_MODULE {
    BOOL bInitialized = FALSE;
    HMODULE hModule = nullptr;
    HMODULE hResource = nullptr;
};
// Process attach of an extension module: keeps the module as its own and its resource module.
// AfxGetResourceHandle is left as it is. TRUE.
GX_API BOOL AFXAPI AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE hModule);
// Process detach: the module's libraries leave the chain and are deleted; the state is forgotten.
GX_API void AFXAPI AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL bAll = FALSE);
// An extension module's entry in the chain of libraries whose resources the application may use
// (made with new; the chain owns it until AfxTermExtensionModule).
class GX_API CDynLinkLibrary : public CCmdTarget {
    DECLARE_DYNAMIC(CDynLinkLibrary)
public:
    explicit CDynLinkLibrary(AFX_EXTENSION_MODULE& state, BOOL bSystem = FALSE);
    ~CDynLinkLibrary() override;
    HMODULE m_hModule = nullptr;
    HMODULE m_hResource = nullptr;
    BOOL m_bSystem = FALSE;
};
// The stand-in's own: the libraries of the chain made for a module (all of them for null).
GX_API int AFXAPI AfxExtensionLibraryCount(HMODULE hModule = nullptr);

// ---- command ranges, update handlers and notifications ------------------------------------------
// The WM_COMMAND codes of the maps: a command, and the question whether it is enabled, checked or
// what its text is (asked through a CCmdUI).
#define CN_COMMAND 0
#ifndef WM_NOTIFY
#define WM_NOTIFY 0x004E
#endif
#define CN_UPDATE_COMMAND_UI (static_cast<UINT>(-1))

// The state of one user-interface element (a menu item, a control, a toolbar button) for its
// command id, handed to the update handlers. The base sets a menu item (m_pMenu, m_nIndex) or a
// control (m_pOther): enabled, checked (a button), its text. Classes of bars derive their own.
class GX_API CCmdUI {
public:
    CCmdUI() = default;
    virtual ~CCmdUI() = default;
    CCmdUI(const CCmdUI&) = delete;
    CCmdUI& operator=(const CCmdUI&) = delete;

    UINT m_nID = 0;
    UINT m_nIndex = 0;
    CMenu* m_pMenu = nullptr;
    CMenu* m_pSubMenu = nullptr;
    CWnd* m_pOther = nullptr;
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;
    UINT m_nIndexMax = 0;
    CMenu* m_pParentMenu = nullptr;

    // A menu item is grayed or enabled by position; a control is enabled or disabled.
    virtual void Enable(BOOL bOn = TRUE);
    // A control answering DLGC_BUTTON gets BM_SETCHECK (0 clear, 1 checked, 2 indeterminate).
    virtual void SetCheck(int nCheck = 1);
    virtual void SetRadio(BOOL bOn = TRUE);
    // A control's window text.
    virtual void SetText(LPCSTR lpszText);
    // The handler leaves the element to the next target: the update counts as not handled.
    void ContinueRouting();
    // Asks pTarget's update handler of m_nID (OnCmdMsg with CN_UPDATE_COMMAND_UI); when the handler
    // did not set the enabled state and bDisableIfNoHndler, the element is enabled exactly when the
    // target has a command handler of the id. TRUE when an update handler took it. Ids 0 and
    // 0xF000 are left alone.
    BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
    // The element being updated while OnCmdMsg routes CN_UPDATE_COMMAND_UI, else null.
    static CCmdUI* Current();
};

// What a WM_NOTIFY entry's thunk receives (lParam; wParam is the control's id): where the result
// goes and the notification's NMHDR.
struct AFX_NOTIFY {
    LRESULT* pResult;
    void* pNMHDR;
};

// Commands nID..nIDLast to `void memberFxn(UINT nID)`.
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                                                              \
    {WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(idLast),                               \
     [](CCmdTarget* t, WPARAM w, LPARAM) -> LRESULT {                                                        \
         (static_cast<ThisClass*>(t)->*(memberFxn))(static_cast<UINT>(w));                                   \
         return 1;                                                                                           \
     }},
// The update of command `id` (or ids..idLast) to `void memberFxn(CCmdUI* pCmdUI)`.
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                                                    \
    {WM_COMMAND, CN_UPDATE_COMMAND_UI, static_cast<UINT>(id), static_cast<UINT>(idLast),                     \
     [](CCmdTarget* t, WPARAM, LPARAM l) -> LRESULT {                                                        \
         (static_cast<ThisClass*>(t)->*(memberFxn))(reinterpret_cast<CCmdUI*>(l));                           \
         return 1;                                                                                           \
     }},
#define ON_UPDATE_COMMAND_UI(id, memberFxn) ON_UPDATE_COMMAND_UI_RANGE(id, id, memberFxn)

// WM_NOTIFY entries: the notification `code` from the controls id..idLast. ON_NOTIFY and
// ON_NOTIFY_RANGE handlers take it (`void memberFxn(NMHDR*, LRESULT*)`, the range's with the id
// first); the _EX handlers answer `BOOL memberFxn(UINT id, NMHDR*, LRESULT*)`, FALSE letting the
// next entry of the code and id (this map's later ones, then the base maps'), and at last the
// default procedure, have the notification. The result is what the handler stores in *pResult.
// The code's NMHDR comes from commctrl.h.
#define AFX_NOTIFY_ENTRY(message, code, id, idLast, call)                                                    \
    {static_cast<UINT>(message), static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(idLast),  \
     [](CCmdTarget* t, WPARAM w, LPARAM l) -> LRESULT {                                                      \
         [[maybe_unused]] const UINT nID = static_cast<UINT>(w);                                             \
         AFX_NOTIFY* n = reinterpret_cast<AFX_NOTIFY*>(l);                                                   \
         [[maybe_unused]] NMHDR* pNMHDR = reinterpret_cast<NMHDR*>(n->pNMHDR);                               \
         return call;                                                                                        \
     }},
#define ON_NOTIFY(code, id, memberFxn)                                                                       \
    AFX_NOTIFY_ENTRY(WM_NOTIFY, code, id, id,                                                                \
                     ((static_cast<ThisClass*>(t)->*(memberFxn))(pNMHDR, n->pResult), 1))
#define ON_NOTIFY_RANGE(code, id, idLast, memberFxn)                                                         \
    AFX_NOTIFY_ENTRY(WM_NOTIFY, code, id, idLast,                                                            \
                     ((static_cast<ThisClass*>(t)->*(memberFxn))(nID, pNMHDR, n->pResult), 1))
#define ON_NOTIFY_EX(code, id, memberFxn)                                                                    \
    AFX_NOTIFY_ENTRY(WM_NOTIFY, code, id, id,                                                                \
                     ((static_cast<ThisClass*>(t)->*(memberFxn))(nID, pNMHDR, n->pResult) ? 1 : 0))
#define ON_NOTIFY_EX_RANGE(code, id, idLast, memberFxn)                                                      \
    AFX_NOTIFY_ENTRY(WM_NOTIFY, code, id, idLast,                                                            \
                     ((static_cast<ThisClass*>(t)->*(memberFxn))(nID, pNMHDR, n->pResult) ? 1 : 0))
// A control's own notification `code`, reflected to its object by its parent (the parent's entries
// then do not run): `void memberFxn(NMHDR*, LRESULT*)`, or with _EX `BOOL memberFxn(NMHDR*,
// LRESULT*)`, FALSE letting the parent have it as well.
#define ON_NOTIFY_REFLECT(code, memberFxn)                                                                   \
    AFX_NOTIFY_ENTRY(WM_NOTIFY + WM_REFLECT_BASE, code, 0, 0xFFFFFFFFu,                                      \
                     ((static_cast<ThisClass*>(t)->*(memberFxn))(pNMHDR, n->pResult), 1))
#define ON_NOTIFY_REFLECT_EX(code, memberFxn)                                                                \
    AFX_NOTIFY_ENTRY(WM_NOTIFY + WM_REFLECT_BASE, code, 0, 0xFFFFFFFFu,                                      \
                     ((static_cast<ThisClass*>(t)->*(memberFxn))(pNMHDR, n->pResult) ? 1 : 0))

// WM_MOUSEWHEEL to `BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt)` (pt on the screen);
// TRUE when the window used the turn.
#define ON_WM_MOUSEWHEEL()                                                                                   \
    {WM_MOUSEWHEEL, 0, 0, 0, [](CCmdTarget* t, WPARAM w, LPARAM l) -> LRESULT {                              \
         return static_cast<ThisClass*>(t)->OnMouseWheel(static_cast<UINT>(LOWORD(w)),                       \
                                                         static_cast<short>(HIWORD(w)), CPoint(l));          \
     }},

// ---- the static control -------------------------------------------------------------------------
// A static control bound to the object. SetBitmap shows a bitmap in an SS_BITMAP control (STM_SETIMAGE)
// and answers the previous one; the bitmap stays the caller's.
class GX_API CStatic : public CWnd {
    DECLARE_DYNAMIC(CStatic)
public:
    CStatic();
    ~CStatic() override;
    BOOL Create(LPCSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xffff);
    using CWnd::Create;
    HBITMAP SetBitmap(HBITMAP hBitmap);
    HBITMAP GetBitmap() const;
};

// ---- the mini frame and registered window classes ------------------------------------------------------
// A window class of the instance with the class style, cursor, background (a brush, or a system colour
// index + 1) and icon, registered once per set of values; the answer is its name, valid while the
// process lasts ("Afx:" and the values in hex). Null when it could not be registered.
GX_API LPCSTR AFXAPI AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr, HBRUSH hbrBackground = nullptr,
                                         HICON hIcon = nullptr);

// Mini-frame styles, taken out of the window style at creation and kept by the frame.
#define MFS_SYNCACTIVE 0x00000100L  // the caption shows active while the frame's owner is active
#define MFS_4THICKFRAME 0x00000200L
#define MFS_THICKFRAME 0x00000400L
#define MFS_MOVEFRAME 0x00000800L
#define MFS_BLOCKSYSMENU 0x00001000L

// A floating tool frame with a small caption (WS_EX_TOOLWINDOW; with WS_CAPTION the window has the
// small caption's bar and system box, winuser.h). Create without a class name registers one
// (double clicks, arrow cursor, window colour).
class GX_API CMiniFrameWnd : public CFrameWnd {
    DECLARE_DYNAMIC(CMiniFrameWnd)
public:
    CMiniFrameWnd();
    ~CMiniFrameWnd() override;
    BOOL Create(LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd = nullptr,
                UINT nID = 0);
    // PreCreateWindow sees (and may change) the creation record first; FALSE from it fails creation.
    BOOL CreateEx(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd = nullptr, UINT nID = 0);
    virtual BOOL PreCreateWindow(CREATESTRUCTA& cs);
    // The MFS_ styles the frame was made with.
    DWORD GetMiniStyle() const { return m_dwMiniStyle; }
    // Whether the caption shows active: the frame is the active window, or with MFS_SYNCACTIVE the
    // top-level window above it (its owner, or the parent chain's top) is.
    BOOL IsCaptionActive() const;

protected:
    DWORD m_dwMiniStyle = 0;
};

// WM_NCLBUTTONDOWN / WM_NCRBUTTONDOWN to `void OnNcLButtonDown(UINT nHitTest, CPoint point)` (point on
// the screen); WM_RBUTTONUP to `void OnRButtonUp(UINT nFlags, CPoint point)`; WM_SYSCOMMAND to
// `void OnSysCommand(UINT nID, LPARAM lParam)`.
#define ON_WM_NCLBUTTONDOWN() AFX_MOUSE_ENTRY(WM_NCLBUTTONDOWN, OnNcLButtonDown)
#define ON_WM_NCRBUTTONDOWN() AFX_MOUSE_ENTRY(WM_NCRBUTTONDOWN, OnNcRButtonDown)
#define ON_WM_RBUTTONUP() AFX_MOUSE_ENTRY(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_SYSCOMMAND()                                                                                   \
    {WM_SYSCOMMAND, 0, 0, 0, [](CCmdTarget* t, WPARAM w, LPARAM l) -> LRESULT {                              \
         static_cast<ThisClass*>(t)->OnSysCommand(static_cast<UINT>(w), l);                                  \
         return 0;                                                                                           \
     }},
