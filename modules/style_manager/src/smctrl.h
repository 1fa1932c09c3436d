// The styles tree of the style manager's panel (control 102): categories at the root, their styles
// below them. A right click selects the item under the cursor and passes the click on to the panel.
#pragma once

#include <afxcmn.h>

class CSmCtrl : public CTreeCtrl {
    DECLARE_DYNAMIC(CSmCtrl)
public:
    CSmCtrl();
    ~CSmCtrl() override;

protected:
    afx_msg BOOL OnRightClick(NMHDR* pNMHDR, LRESULT* pResult);

    DECLARE_MESSAGE_MAP()
};
