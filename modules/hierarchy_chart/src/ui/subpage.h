// The style pages of the chart's editing page, shown one at a time inside its tab control: the text
// page (one text line's font, size, emphasis and placement) and the box page (line style, border,
// shadow and shape). They show a style given to SetValues and report each choice of the user to
// their parent window as one of the messages of chartmessages.h; they never change a style
// themselves.
#pragma once

#include "chartmessages.h"
#include "chartnode.h"

#include <afxwin.h>

namespace hierarchy_chart {

// Dialog templates and controls of the pages.
enum : int {
    IDD_TEXT_SUBPAGE = 146,
    IDD_BOX_SUBPAGE = 148,

    IDC_SUB_FONT = 1005,
    IDC_SUB_SIZE = 1006,
    IDC_SUB_VERTICAL = 1010,
    IDC_SUB_HORIZONTAL = 1011,
    IDC_SUB_BOLD = 1012,
    IDC_SUB_ITALIC = 1013,
    IDC_SUB_UNDERLINE = 1014,
    IDC_SUB_TEXTCOLOR = 1015,

    IDC_SUB_SOLID = 1016,
    IDC_SUB_DOTTED = 1017,
    IDC_SUB_DASHED = 1018,
    IDC_SUB_SHADOW = 1019,
    IDC_SUB_LINECOLOR = 1020,
    IDC_SUB_SQUARE = 1021,
    IDC_SUB_RECTANGLE = 1022,
    IDC_SUB_CIRCLE = 1023,
    IDC_SUB_OVAL = 1024,
    IDC_SUB_BORDER = 1030,
};

inline constexpr DWORD kTextSubPageHelpId = 4146;

// The common base: a child dialog that shows a style. The base shows nothing.
class CSubPage : public CDialog {
public:
    CSubPage(UINT nIDTemplate, CWnd* pParent) : CDialog(nIDTemplate, pParent) {}
    // Shows the style (nothing for a null one); each page shows the kind of style it edits and
    // ignores the other.
    virtual void SetValues(const TextStyle* style);
    virtual void SetValues(const BoxStyle* style);
};

// Dialog 146: one text line's style. Made as a child of the host with Create(parent).
class CTextSubPage : public CSubPage {
public:
    explicit CTextSubPage(CWnd* pParent = nullptr);
    BOOL Create(CWnd* pParent);
    using CSubPage::SetValues;
    void SetValues(const TextStyle* style) override;

    CComboBox m_fontList;
    int m_bold = 0;
    int m_italic = 0;
    int m_underline = 0;
    int m_size = -1;       // size list index
    int m_horizontal = -1; // horizontal list index
    int m_vertical = -1;   // vertical list index

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // The host's Enter and Escape are not the page's to take: the page stays open.
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg void OnFontChosen();
    afx_msg void OnSizeChosen();
    afx_msg void OnEmphasisClicked();
    afx_msg void OnTextColourChosen();
    afx_msg void OnVerticalChosen();
    afx_msg void OnHorizontalChosen();
    DECLARE_MESSAGE_MAP()
};

// Dialog 148: the box's style. Made as a child of the host with Create(parent).
class CBoxSubPage : public CSubPage {
public:
    explicit CBoxSubPage(CWnd* pParent = nullptr);
    BOOL Create(CWnd* pParent);
    using CSubPage::SetValues;
    void SetValues(const BoxStyle* style) override;

    // Set from the page's initialisation until the first SetValues has put the focus on the
    // checked line-style button; line-style clicks meanwhile send nothing.
    int m_firstFill = 0;
    int m_shadow = 0;
    int m_lineColour = -1; // line-colour list index
    int m_border = -1;     // border list index

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg void OnLineStyleClicked();
    afx_msg void OnLineColourChosen();
    afx_msg void OnBorderChosen();
    afx_msg void OnShadowClicked();
    afx_msg void OnShapeClicked();
    DECLARE_MESSAGE_MAP()
};

} // namespace hierarchy_chart
