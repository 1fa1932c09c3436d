// The Go To dialog: the kinds "Line" and the class names; a line number for "Line", "Previouse" for
// the classes.
#include "gotodlg.h"

#include "psmedit.h"
#include "resource.h"

#include <cstdlib>
#include <string>

BEGIN_MESSAGE_MAP(CGoToDlg, CDialog)
    ON_BN_CLICKED(IDC_GOTO_PREVIOUS, &CGoToDlg::OnPrevious)
    ON_LBN_SELCHANGE(IDC_GOTO_KIND, &CGoToDlg::OnKindChange)
END_MESSAGE_MAP()

CGoToDlg::CGoToDlg(CWnd* pParent) : CDialog(IDD_PPM_GOTO, pParent) {}

CGoToDlg::~CGoToDlg() = default;

BOOL CGoToDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_lineLabel.Attach(::GetDlgItem(m_hWnd, IDC_GOTO_LINE_LABEL));
    HWND list = ::GetDlgItem(m_hWnd, IDC_GOTO_KIND);
    ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Line"));
    for (INT_PTR i = 0; i < m_kinds.GetSize(); ++i)
        ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(m_kinds[i])));
    ::SendMessageA(list, LB_SETCURSEL, 0, 0);
    UpdateData(FALSE); // the line number into its field
    UpdateData(TRUE);  // the kind back from the list, which enables the fields
    return TRUE;
}

void CGoToDlg::DoDataExchange(CDataExchange* pDX) {
    HWND list = ::GetDlgItem(m_hWnd, IDC_GOTO_KIND);
    HWND edit = ::GetDlgItem(m_hWnd, IDC_GOTO_LINE);
    if (pDX->m_bSaveAndValidate) {
        char text[32] = "";
        ::GetWindowTextA(edit, text, sizeof text);
        m_nLine = std::atoi(text);
        const LRESULT selected = ::SendMessageA(list, LB_GETCURSEL, 0, 0);
        m_strKind.Empty();
        if (selected >= 0) {
            std::string item(static_cast<size_t>(::SendMessageA(list, LB_GETTEXTLEN, selected, 0)) + 1, '\0');
            ::SendMessageA(list, LB_GETTEXT, selected, reinterpret_cast<LPARAM>(item.data()));
            m_strKind = item.c_str();
        }
    } else {
        ::SetWindowTextA(edit, std::to_string(m_nLine).c_str());
        if (!m_strKind.IsEmpty())
            ::SendMessageA(list, LB_SETCURSEL,
                           ::SendMessageA(list, LB_FINDSTRINGEXACT, WPARAM(-1),
                                          reinterpret_cast<LPARAM>(static_cast<LPCSTR>(m_strKind))),
                           0);
    }
    // The line fields only for "Line"; "Previouse" only for a class.
    const BOOL line = m_strKind == "Line";
    ::EnableWindow(edit, line);
    ::EnableWindow(m_lineLabel.m_hWnd, line);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_GOTO_PREVIOUS), !line);
}

void CGoToDlg::Request(WPARAM request) {
    HWND target = m_hWndRequests ? m_hWndRequests : (GetOwner() ? GetOwner()->m_hWnd : nullptr);
    if (target)
        ::SendMessageA(target, WM_GOTO, request, 0);
}

void CGoToDlg::OnOK() {
    UpdateData(TRUE);
    Request(1);
}

void CGoToDlg::OnPrevious() {
    UpdateData(TRUE);
    Request(2);
}

void CGoToDlg::OnKindChange() { UpdateData(TRUE); }

void CGoToDlg::OnCancel() { Request(3); }

void CGoToDlg::PostNcDestroy() {
    m_lineLabel.Detach();
    delete this;
}
