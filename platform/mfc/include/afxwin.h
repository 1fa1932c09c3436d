// The window-level part of the class library: the core (afx.h), the GDI object wrappers, and windows,
// dialogs and controls over the headless window layer. Controls are added as the modules need them.
#pragma once

#include "afx.h"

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

// A bitmap held by handle: rows top to bottom, each padded to 16 bits (see wingdi.h).
class GX_API CBitmap : public CGdiObject {
    DECLARE_DYNAMIC(CBitmap)
public:
    CBitmap();
    ~CBitmap() override;

    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }

    // Create and hold a new bitmap (::CreateBitmap, ::CreateBitmapIndirect). FALSE when creation
    // fails or another object is held (which stays held).
    BOOL CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits);
    BOOL CreateBitmapIndirect(LPBITMAP lpBitmap);

    // Fills *pBitMap; answers GetObject's count (sizeof(BITMAP), or 0 without a bitmap).
    int GetBitmap(BITMAP* pBitMap);
    // ::SetBitmapBits / ::GetBitmapBits on the held bitmap: the count of bytes copied, 0 without one.
    DWORD SetBitmapBits(DWORD dwCount, const void* lpBits);
    DWORD GetBitmapBits(DWORD dwCount, LPVOID lpBits) const;
};

// ---- message maps -------------------------------------------------------------------------------
// A class with a message map declares DECLARE_MESSAGE_MAP() in its body and defines the map with
// BEGIN_MESSAGE_MAP(Class, Base) ... END_MESSAGE_MAP(). Each entry binds a message (or a command id
// and notification code) to a member function through a small thunk; the map of the class is
// searched first, then those of its bases.

class CCmdTarget;
class CWnd;
class CDataExchange;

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
        typedef theClass ThisClass;                                                                          \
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

// The class library's private message asking a window to show help for a context (wParam 0, lParam
// the help context); a window that shows it answers non-zero.
#define WM_COMMANDHELP 0x0365

// ---- command targets and windows ----------------------------------------------------------------
class GX_API CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget();
    ~CCmdTarget() override;

    // Finds the WM_COMMAND entry of (id, code) in the maps and calls it; FALSE when none.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, LRESULT* pResult);

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
    // The entry for a message (WM_COMMAND: of that id and code) in the maps, or null.
    const AFX_MSGMAP_ENTRY* FindEntry(UINT message, UINT code, UINT id) const;
};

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
    // replaced; the old one gets what the map leaves).
    BOOL SubclassWindow(HWND hWnd);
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
    virtual BOOL DestroyWindow();

    // Runs the validation and exchange of the window's data: FALSE when validation failed.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    // The procedure of subclassed windows: the object's WindowProc.
    static LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

protected:
    // The message through the map (OnWndMsg), else DefWindowProc.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // The procedure the window had before it was subclassed, else DefWindowProcA.
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual void DoDataExchange(CDataExchange* pDX);
    // After the last message of the window (the object is detached already).
    virtual void PostNcDestroy();

    WNDPROC m_pfnSuper = nullptr;
    HWND m_hWndOwner = nullptr;

    friend class CDataExchange;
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
    int GetCheck() const;
    void SetCheck(int nCheck);
};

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
    void EndDialog(int nResult);

    virtual BOOL OnInitDialog();

protected:
    // Members from the controls (UpdateData), then EndDialog(IDOK).
    virtual void OnOK();
    virtual void OnCancel();
    afx_msg LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);

    LPCSTR m_lpszTemplateName = nullptr; // a name, or an id made with MAKEINTRESOURCE
    CString m_strTemplateName;
    LPCDLGTEMPLATEA m_lpDialogTemplate = nullptr;
    HGLOBAL m_hDialogTemplate = nullptr;
    CWnd* m_pParentWnd = nullptr;

    DECLARE_MESSAGE_MAP()
};
