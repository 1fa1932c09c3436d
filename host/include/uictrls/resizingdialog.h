// A dialog whose controls follow its size, laid out from one of two templates by orientation, and the
// split of an area between two controls with a splitter between them.
#pragma once

#include <afxwin.h>

#include <vector>

// Resize flags of a control (SetControlInfo). The layout of an orientation is the one its template
// gives, made for the template's client size; when the client size differs, a control keeps its top
// and left edges, and with a flag its right (or bottom) edge keeps its distance to the client's right
// (or bottom) edge, so that the control stretches with the dialog:
//   4 = stretches in width (a stacked layout: the bands that span the dialog);
//   6 = 4 + 2, stretches in width and height (a stacked layout: the band that takes the extra height);
//   8 = stretches in height (a side-by-side layout: the columns that span the dialog's height);
//   9 = 8 + 1, stretches in height and width (a side-by-side layout: the column that takes the extra
//       width).
// Controls without an entry for the orientation stay where they are. Other bits are ignored.
#define RSZ_STRETCH_WIDTH 0x4
#define RSZ_STRETCH_HEIGHT 0x2
#define RSZ_SIDE_STRETCH_HEIGHT 0x8
#define RSZ_SIDE_STRETCH_WIDTH 0x1

// Orientations: 0 stacked (controls one above the other), 1 side by side.
#define RSZ_ORIENTATION_STACKED 0
#define RSZ_ORIENTATION_SIDE 1

class GX_API CResizingDialog : public CDialog {
    DECLARE_DYNAMIC(CResizingDialog)
public:
    CResizingDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CResizingDialog() override;

    // The templates whose control rectangles give the layout of orientation 0 and of orientation 1 (0:
    // the controls where they were when the dialog was made).
    void SetTemplates(UINT nTemplate0, UINT nTemplate1);
    // TRUE: the dialog's size is kept when it is destroyed and given again to the next dialog of the
    // same template made in this process.
    void RememberSize(BOOL bRemember);
    // The resize flags of a control in an orientation; nData is the caller's and kept with the entry.
    void SetControlInfo(UINT nID, DWORD dwFlags, int nOrientation, DWORD nData);
    // The orientation in force; SetOrientation lays the controls out from the orientation's template
    // and the client size when the orientation changes, or when m_bForceOrientation is set (which it
    // clears).
    int GetOrientation() const { return m_nOrientation; }
    void SetOrientation(int nOrientation);
    // Lays the controls of the orientation in force out for a client size.
    void ApplyLayout(int cx, int cy);

    // Whether a client size calls for the side-by-side orientation: here when it is wider than high.
    virtual BOOL IsSideBySide(int cx, int cy);
    // Whether the orientation must change for a client size: IsSideBySide against the orientation in
    // force.
    virtual BOOL IsNeedToChangeOrientation(int cx, int cy);

    BOOL OnInitDialog() override;

    // 1: the next SetOrientation lays the controls out even when the orientation stays (the dialog was
    // made from a template other than the orientation's, so its controls are not yet where the
    // orientation puts them). SetOrientation sets it back to 0.
    BOOL m_bForceOrientation = FALSE;

    // A control's rectangle in the layout of an orientation, in pixels (FALSE when the control has no
    // place there); the client size that layout is made for.
    BOOL GetBaseRect(int nOrientation, UINT nID, RECT& rect) const;
    SIZE GetBaseSize(int nOrientation) const { return m_layouts[nOrientation & 1].size; }

protected:
    // The orientation change, else the layout for the new size.
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnDestroy();
    // A press of the left button that the dialog's own handler leaves to the base: default handling.
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);

    struct ControlInfo {
        UINT nID;
        DWORD dwFlags;
        DWORD nData;
    };
    struct Layout {
        BOOL bLoaded = FALSE;
        SIZE size{0, 0};
        std::vector<std::pair<UINT, RECT>> rects;
    };
    // The layout of an orientation from its template, else from the controls as they stand.
    void LoadLayout(int nOrientation);

    UINT m_nIDTemplate;
    UINT m_nTemplates[2] = {0, 0};
    BOOL m_bRememberSize = FALSE;
    int m_nOrientation = RSZ_ORIENTATION_STACKED;
    std::vector<ControlInfo> m_controls[2];
    Layout m_layouts[2];
    Layout m_created; // the controls as the dialog was made

    DECLARE_MESSAGE_MAP()
};

// Divides the area from the first control's top (left, side by side) to the second control's bottom
// (right) between them: the first gets `fFactor` of it less the splitter's thickness, the splitter
// (control nSplitterID of pWnd; none: no thickness) follows, then the second. The cross extents of the
// two controls stay; the splitter takes the first's. A factor outside 0..1 is clamped, a non-finite
// one counts as 0.3. Answers the factor applied (0.3 without both controls, nothing moved).
GX_API float ApplySplitFactor(CWnd* pWnd, CWnd* pFirst, CWnd* pSecond, UINT nSplitterID, float fFactor,
                              BOOL bSideBySide);
// A press of the left button at `point` (client coordinates of pWnd): on the splitter, the mouse is
// followed through the input queued for the window until the button goes up (or no input is left),
// the splitter going with it, and the answer is the new factor (ApplySplitFactor's, never 0: a
// collapsed first control answers the smallest positive factor); elsewhere 0 and nothing happens.
GX_API float SplitConnectedWindows(CWnd* pWnd, CWnd* pFirst, CWnd* pSecond, UINT nSplitterID, POINT point,
                                   BOOL bSideBySide);
