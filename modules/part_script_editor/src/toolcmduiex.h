// CToolCmdUIEx: the command-update object of the palette's toolbars. It changes the TBBS_ style of the
// button at m_nIndex of the toolbar in m_pOther, as the update handlers of the palette ask.
#pragma once

#include <afxext.h>

class CToolCmdUIEx : public CCmdUI {
public:
    // Marks the state as changed; on clears the disabled style, off sets it and releases the button.
    void Enable(BOOL bOn = TRUE) override;
    // Clears the check and indeterminate styles, sets the check for 1 or the indeterminate for 2; the
    // button becomes a check box in any case.
    void SetCheck(int nCheck = 1) override;
    // A toolbar button shows no text.
    void SetText(LPCSTR lpszText) override;
};
