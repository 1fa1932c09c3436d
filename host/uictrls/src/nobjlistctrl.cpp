// The property list as a window: thumbnail maker, change callbacks, editing, settings and objects.
#include <uictrls/nobjlist.h>

IMPLEMENT_DYNAMIC(CPropCollList, CListCtrl)

CPropCollList::CPropCollList() = default;

CPropCollList::~CPropCollList() = default;

void CPropCollList::SetThumbnailMaker(CWnd* pWnd, DWORD dwFlags) {
    m_pThumbnailMaker = pWnd;
    m_dwThumbnailFlags = dwFlags;
}

void CPropCollList::SetBeforeFireChangeValueCallback_Ctrl(PFN_NOBJ_CHANGE_VALUE pfn, void* pContext) {
    m_pfnBefore = pfn;
    m_pBeforeContext = pContext;
}

void CPropCollList::SetAfterFireChangeValueCallback_Ctrl(PFN_NOBJ_CHANGE_VALUE pfn, void* pContext) {
    m_pfnAfter = pfn;
    m_pAfterContext = pContext;
}

void CPropCollList::FireBeforeChangeValue(CNamedObject* pObject, DWORD dwValue) {
    if (m_pfnBefore) m_pfnBefore(m_pBeforeContext, pObject, dwValue);
}

void CPropCollList::FireAfterChangeValue(CNamedObject* pObject, DWORD dwValue) {
    if (m_pfnAfter) m_pfnAfter(m_pAfterContext, pObject, dwValue);
}

BOOL CPropCollList::DeleteItemControl() {
    if (!m_bEditing) return FALSE;
    m_bEditing = FALSE;
    return TRUE;
}

void CPropCollList::DisconnectAll() {
    DeleteItemControl();
}

void CPropCollList::ClearAll() {
    DisconnectAll();
    if (!m_hWnd) return;
    DeleteAllItems();
    while (DeleteColumn(0)) {
    }
}

void CPropCollList::PostNcDestroy() {
    CListCtrl::PostNcDestroy();
    delete this;
}

IMPLEMENT_DYNAMIC(CNObjListCtrl, CPropCollList)

CNObjListCtrl::CNObjListCtrl() = default;

CNObjListCtrl::~CNObjListCtrl() = default;

void CNObjListCtrl::SetLocalNObjects(CNamedObjectsArray* pCollection) {
    if (pCollection == m_pLocalNObjects) return;
    m_pLocalNObjects = pCollection;
    ClearAll();
}
