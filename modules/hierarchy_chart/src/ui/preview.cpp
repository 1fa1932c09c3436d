/*
 * Paints a white field and, when an entry is set, its node's box, all in the erase step. SetEntry
 * keeps just the pointer, so the entry must stay alive until another replaces it.
 */
#include "preview.h"

#include "chartdraw.h"

namespace hierarchy_chart {

CMyPreview::CMyPreview() = default;
CMyPreview::~CMyPreview() = default;

BEGIN_MESSAGE_MAP(CMyPreview, CStatic)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
END_MESSAGE_MAP()

void CMyPreview::SetEntry(const ChartEntry* entry) {
    m_entry = entry;
    if (m_hWnd) Invalidate(TRUE);
}

BOOL CMyPreview::OnEraseBkgnd(CDC* pDC) {
    RECT client{};
    GetClientRect(&client);
    pDC->FillSolidRect(&client, RGB(255, 255, 255));
    if (m_entry) PreviewNode(*m_entry, pDC->m_hDC, client, ChartMetric());
    return TRUE;
}

void CMyPreview::OnPaint() {
    CPaintDC dc(this); // everything was drawn with the background
}

} // namespace hierarchy_chart
