// "New Style Name".
#include "newstylename.h"

#include "smresources.h"

#include <coredb.h>

// Asks for a style name in a modal dialog and hands the entered text back through the caller's
// string.
CNewStyleName::CNewStyleName(const CString& name, CWnd* pParent)
    : CDialog(IDD_SM_NEW_STYLE_NAME, pParent), m_strName(name) {}

void CNewStyleName::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_SM_NEW_STYLE_NAME, m_strName);
}

INT_PTR SmAskStyleName(CString& name) {
    // Declared before the dialog, so the resource module is already current when DoModal looks up
    // the template.
    CSmResourceScope scope;
    CNewStyleName dialog(name, CWnd::FromHandle(AppGetWindow(AppGetCurrentApp())));
    const INT_PTR answer = dialog.DoModal();
    if (answer == IDOK) {
        name = dialog.m_strName;
        // The host's names hold at most 259 bytes.
        if (name.GetLength() > 259) name = name.Left(259);
    }
    return answer;
}
