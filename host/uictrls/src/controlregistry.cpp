// The host's control registry: toolbar buttons painted the host's way, with a recording test control.
#include "uictrls/controlregistry.h"

#include <commctrl.h>
#include <gxwin.h>

// CustomDraw turns the state of an owner-drawn button into gx paint flags, and answers 1 when it
// painted and 0 when it did not. SetRefuseFrom makes it decline from a chosen call on, and
// SetRecording keeps what the calls were given and answered. The counter, the limit and the
// records sit in the registry object, so they last from one caller to the next until they are set
// again.
CUILControlRegistry UILControlRegistry;

CUILControlRegistry::CUILControlRegistry() = default;
CUILControlRegistry::~CUILControlRegistry() = default;

int CUILControlRegistry::CustomDraw(HWND hMainWnd, const UILImageRecord* pImage, const DRAWITEMSTRUCT* pItem) {
    // Calls count from 0 since the last SetRefuseFrom: a limit of 2 lets two calls paint and
    // refuses the third. A negative limit refuses none.
    const bool refused = m_nRefuseFrom >= 0 && m_nCalls >= m_nRefuseFrom;
    ++m_nCalls;
    int answer = 0;
    if (!refused && pImage && pItem && pItem->CtlType == ODT_BUTTON) {
        unsigned look = 0;
        if (pItem->itemState & UIL_STATE_HOT) look |= gx::kToolHot;
        if (pItem->itemState & UIL_STATE_DISABLED) look |= gx::kToolDisabled;
        if (pItem->itemState & UIL_STATE_CHECKED) look |= gx::kToolChecked;
        if (pItem->itemState & UIL_STATE_PRESSED) look |= gx::kToolPressed;
        gx::PaintToolButton(pItem->hDC, pItem->rcItem, gx::HandleFromValue<HIMAGELIST>(pImage->hImageList),
                            pImage->nImage, look);
        answer = 1;
    }
    if (m_bRecording) {
        UILCustomDrawRecord record;
        record.hMainWnd = hMainWnd;
        if (pImage) record.image = *pImage;
        if (pItem) record.item = *pItem;
        record.nAnswer = answer;
        m_records.push_back(record);
    }
    return answer;
}

void CUILControlRegistry::SetRecording(BOOL bRecording) {
    // The records go on switching off as well, so read them first.
    m_bRecording = bRecording;
    m_records.clear();
}

void CUILControlRegistry::SetRefuseFrom(int nCall) {
    m_nRefuseFrom = nCall;
    m_nCalls = 0;
}
