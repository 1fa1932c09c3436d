// A command-update element that only remembers what the update handlers set: whether the command is
// enabled and whether it is checked.
#pragma once

#include <afxwin.h>

class CCmdUIEx : public CCmdUI {
public:
    BOOL m_bEnabled = FALSE;
    int m_nCheck = 0;

    void Enable(BOOL bOn = TRUE) override {
        m_bEnabled = bOn;
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int nCheck = 1) override { m_nCheck = nCheck ? 1 : 0; }
};
