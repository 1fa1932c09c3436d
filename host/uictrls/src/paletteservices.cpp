// The registered messages of palettes and the input box of a text.
#include <uictrls/paletteservices.h>

#include <afxwin.h>
#include <hostframe.h>

// RegisterWindowMessage gives the same number for the same string to every caller in the session.
// The numbers are known only at run time, so they cannot be case labels.
const UINT WM_GET_TBAR_BUTTONS = RegisterWindowMessageA(HOST_MSG_GET_TBAR_BUTTONS);
const UINT WM_GET_COMMAND_STRING = RegisterWindowMessageA(HOST_MSG_GET_COMMAND_STRING);
const UINT WM_GET_PPM = RegisterWindowMessageA(HOST_MSG_GET_PPM);
const UINT WM_FILL_TOOLBAR_LISTBOX = RegisterWindowMessageA(HOST_MSG_FILL_TOOLBAR_LISTBOX);

namespace {

class CEditStringDlg final : public CDialog {
public:
    CEditStringDlg(LPCSTR prompt, const CString& text) : CDialog(kEditStringDialogId), m_prompt(prompt ? prompt : ""), m_text(text) {}

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        SetWindowText(m_prompt);
        if (CWnd* field = GetDlgItem(kEditStringFieldId)) field->SetWindowText(m_text);
        // TRUE lets the dialog manager set the focus itself.
        return TRUE;
    }

    void OnOK() override {
        // Read here while the field's window still exists; after DoModal only m_text remains.
        if (CWnd* field = GetDlgItem(kEditStringFieldId)) field->GetWindowText(m_text);
        CDialog::OnOK();
    }

    CString m_prompt;
    CString m_text;
};

} // namespace

// Returns 1 with the new text on OK, and 0 with text untouched otherwise.
int DoEditString(LPCSTR prompt, CString& text) {
    CEditStringDlg dialog(prompt, text);
    if (dialog.DoModal() != IDOK) return 0;
    text = dialog.m_text;
    return 1;
}
