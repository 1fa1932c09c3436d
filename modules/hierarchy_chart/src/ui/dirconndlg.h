// "Chart Wizard - Direction and Connections": the wizard page that chooses the chart's direction
// (vertical or horizontal), its connector shape (standard elbows or tree-like straight lines) and the
// connector thickness, with an example picture of the chosen layout.
#pragma once

#include <afxwin.h>

namespace hierarchy_chart {

enum : int {
    IDD_DIRECTION_PAGE = 153,
    IDC_DIR_EXAMPLE = 1027,
    IDC_DIR_VERTICAL = 1039,
    IDC_DIR_HORIZONTAL = 1040,
    IDC_DIR_STANDARD = 1041,
    IDC_DIR_TREELIKE = 1042,
    IDC_DIR_THIN = 1049,
    IDC_DIR_MEDIUM = 1050,
    IDC_DIR_THICK = 1051,
    IDC_WIZARD_BACK = 7677, // "< Back": ends a wizard page with this number
    // The example pictures, by standard x 2 + vertical.
    IDB_EXAMPLE_VERTICAL_STANDARD = 159,
    IDB_EXAMPLE_VERTICAL_TREE = 160,
    IDB_EXAMPLE_HORIZONTAL_STANDARD = 161,
    IDB_EXAMPLE_HORIZONTAL_TREE = 162,
};

inline constexpr DWORD kDirectionPageHelpId = 4153;

class CDirConnDlg : public CDialog {
public:
    // Shows the given choice: thickness 0 or below is thin, 1 medium, above 1 thick.
    CDirConnDlg(BOOL vertical, BOOL standard, int thickness, CWnd* pParent = nullptr);
    ~CDirConnDlg() override;

    // After Next (IDOK): the choice; thickness 0 thin, 1 medium, 2 thick.
    BOOL Vertical() const { return m_vertical; }
    BOOL Standard() const { return m_standard; }
    int Thickness() const { return m_thickness; }
    // The example bitmap shown now (null before the page opens).
    HBITMAP Example() const;

    BOOL m_vertical;
    BOOL m_standard;
    int m_thickness;
    int m_direction;     // radio index: 0 vertical, 1 horizontal
    int m_shape;         // radio index: 0 standard, 1 tree-like
    int m_thicknessPick; // radio index: 0 thin, 1 medium, 2 thick
    CBitmap m_examples[4];

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    afx_msg void OnLayoutClicked();
    afx_msg void OnBack();
    void ShowExample();
    DECLARE_MESSAGE_MAP()
};

} // namespace hierarchy_chart
