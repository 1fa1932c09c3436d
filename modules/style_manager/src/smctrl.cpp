// The styles tree: the reflected right click.
#include "smctrl.h"

IMPLEMENT_DYNAMIC(CSmCtrl, CTreeCtrl)

BEGIN_MESSAGE_MAP(CSmCtrl, CTreeCtrl)
ON_NOTIFY_REFLECT_EX(NM_RCLICK, &CSmCtrl::OnRightClick)
END_MESSAGE_MAP()

CSmCtrl::CSmCtrl() = default;
CSmCtrl::~CSmCtrl() = default;

BOOL CSmCtrl::OnRightClick(NMHDR*, LRESULT* pResult) {
    *pResult = 0;
    POINT at{};
    ::GetCursorPos(&at);
    ::ScreenToClient(m_hWnd, &at);
    UINT flags = 0;
    HTREEITEM item = HitTest(at, &flags);
    if (!item) return TRUE; // ends here
    SelectItem(item);
    return FALSE; // the panel gets the click too
}
