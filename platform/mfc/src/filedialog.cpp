// CFileDialog: the standard Open and Save As dialogs of the platform, through an OPENFILENAMEA record.
#include <afxdlgs.h>

#include <algorithm>
#include <cstring>

// Runs the system's Open, Save As and colour dialogs. Each constructor fills the record that its
// DoModal hands to the platform, and the answer comes back in that same record. For files the
// answer is the path in m_szFileName, which the getters cut up afresh at each call. The file
// record points into the object's own members, so the object must outlive any use of it.
IMPLEMENT_DYNAMIC(CFileDialog, CDialog)

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName, DWORD dwFlags,
                         LPCSTR lpszFilter, CWnd* pParentWnd)
    : m_bOpenFileDialog(bOpenFileDialog) {
    m_pParentWnd = pParentWnd;
    m_ofn.lStructSize = sizeof m_ofn;
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = sizeof m_szFileName;
    m_ofn.Flags = dwFlags | OFN_EXPLORER;
    if (lpszDefExt) {
        m_strDefExt = lpszDefExt;
        // The record keeps only a pointer, so it gets the member copy and the caller's string may
        // go after construction.
        m_ofn.lpstrDefExt = m_strDefExt;
    }
    if (lpszFileName) {
        // A longer name is cut to the buffer size less one; the last byte is not written and must
        // already be zero to end such a name.
        std::strncpy(m_szFileName, lpszFileName, sizeof m_szFileName - 1);
    }
    if (lpszFilter) {
        // "a|b|c|d||" becomes "a\0b\0c\0d\0\0": every "|" a zero; the string keeps its own final zero.
        m_strFilter = lpszFilter;
        const int length = m_strFilter.GetLength();
        LPSTR buffer = m_strFilter.GetBuffer(length + 1);
        for (int i = 0; i < length; ++i)
            if (buffer[i] == '|') buffer[i] = '\0';
        buffer[length] = '\0';
        // The length is passed because a measured one would stop at the first zero: "a|b||" would
        // shrink from 5 characters to 1.
        m_strFilter.ReleaseBuffer(length);
        m_ofn.lpstrFilter = m_strFilter;
    }
}

CFileDialog::~CFileDialog() = default;

INT_PTR CFileDialog::DoModal() {
    CWnd* owner = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    m_ofn.hwndOwner = owner ? owner->GetSafeHwnd() : nullptr;
    const BOOL chosen = m_bOpenFileDialog ? GetOpenFileNameA(&m_ofn) : GetSaveFileNameA(&m_ofn);
    // Zero stands for a cancelled dialog and for a failed call alike, so both end as IDCANCEL.
    if (!chosen) return IDCANCEL;
    return IDOK;
}

CString CFileDialog::GetPathName() const {
    return CString(m_ofn.lpstrFile ? m_ofn.lpstrFile : "");
}

CString CFileDialog::GetFileName() const {
    const CString path = GetPathName();
    // "C:\dir/a.txt" has separators at 2 and 6, and the later one gives "a.txt"; with none, -1 + 1
    // takes the whole path.
    const int slash = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
    return path.Mid(slash + 1);
}

CString CFileDialog::GetFileExt() const {
    const CString name = GetFileName();
    // Only the last dot counts: "a.tar.gz" gives "gz" here and "a.tar" in GetFileTitle.
    const int dot = name.ReverseFind('.');
    return dot < 0 ? CString() : name.Mid(dot + 1);
}

CString CFileDialog::GetFileTitle() const {
    const CString name = GetFileName();
    const int dot = name.ReverseFind('.');
    return dot < 0 ? name : name.Left(dot);
}

CString CFileDialog::GetFolderPath() const {
    const CString path = GetPathName();
    const int slash = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
    return slash < 0 ? CString() : path.Left(slash);
}

// ---- CColorDialog ---------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CColorDialog, CDialog)

CColorDialog::CColorDialog(COLORREF clrInit, DWORD dwFlags, CWnd* pParentWnd) {
    m_pParentWnd = pParentWnd;
    m_cc.lStructSize = sizeof m_cc;
    m_cc.lpCustColors = GetSavedCustomColors();
    m_cc.Flags = dwFlags;
    // Black, being 0, sets no CC_RGBINIT; the dialog starts at black without it.
    if ((m_cc.rgbResult = clrInit) != 0) m_cc.Flags |= CC_RGBINIT;
}

CColorDialog::~CColorDialog() = default;

INT_PTR CColorDialog::DoModal() {
    // Without a parent the main window owns the dialog, else the active window.
    CWnd* owner = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    m_cc.hwndOwner = owner ? owner->GetSafeHwnd() : ::GetActiveWindow();
    return ChooseColorA(&m_cc) ? IDOK : IDCANCEL;
}

COLORREF CColorDialog::GetColor() const {
    return m_cc.rgbResult;
}

void CColorDialog::SetCurrentColor(COLORREF clr) {
    m_cc.rgbResult = clr;
}

// One array serves every colour dialog of the process, so custom colours kept in one appear in the
// next.
COLORREF* CColorDialog::GetSavedCustomColors() {
    // White until the user keeps others.
    static COLORREF colors[16] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                                  0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
    return colors;
}
