// The palette toolbars' command-update object.
#include "toolcmduiex.h"

// Turns the calls of update handlers into changes of one button's style, leaving unrelated style
// bits alone; Enable also sets m_bEnableChanged, by which DoUpdate knows that a handler has
// decided the state.
void CToolCmdUIEx::Enable(BOOL bOn) {
    m_bEnableChanged = TRUE;
    auto* bar = static_cast<CToolBar*>(m_pOther);
    if (!bar) return;
    const int index = static_cast<int>(m_nIndex);
    UINT style = bar->GetButtonStyle(index) & ~static_cast<UINT>(TBBS_DISABLED);
    if (!bOn) style = (style & ~static_cast<UINT>(TBBS_PRESSED)) | TBBS_DISABLED;
    bar->SetButtonStyle(index, style);
}

void CToolCmdUIEx::SetCheck(int nCheck) {
    auto* bar = static_cast<CToolBar*>(m_pOther);
    if (!bar) return;
    const int index = static_cast<int>(m_nIndex);
    // Both bits go first, so a button is not checked and indeterminate together.
    UINT style = bar->GetButtonStyle(index) & ~static_cast<UINT>(TBBS_CHECKED | TBBS_INDETERMINATE);
    if (nCheck == 1) style |= TBBS_CHECKED;
    else if (nCheck == 2) style |= TBBS_INDETERMINATE;
    bar->SetButtonStyle(index, style | TBBS_CHECKBOX);
}

void CToolCmdUIEx::SetText(LPCSTR) {}
