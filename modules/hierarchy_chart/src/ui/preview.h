// The editing page's live preview of one node: the control paints only when asked to erase its
// background, white and then the node's box as the chart would draw it.
#pragma once

#include "chartnode.h"

#include <afxwin.h>

namespace hierarchy_chart {

class CMyPreview : public CStatic {
public:
    CMyPreview();
    ~CMyPreview() override;

    // The entry to show (none: white only), repainted at once.
    void SetEntry(const ChartEntry* entry);
    const ChartEntry* Entry() const { return m_entry; }

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnPaint();

    const ChartEntry* m_entry = nullptr;
    DECLARE_MESSAGE_MAP()
};

} // namespace hierarchy_chart
