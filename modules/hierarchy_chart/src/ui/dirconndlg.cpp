// The direction page: radio groups bound by data exchange, the example picture following the
// direction and shape, and the choice read back on Next.
#include "dirconndlg.h"

namespace hierarchy_chart {

namespace {
// The example pictures by standard x 2 + vertical.
constexpr UINT kExamples[4] = {IDB_EXAMPLE_HORIZONTAL_TREE, IDB_EXAMPLE_VERTICAL_TREE,
                               IDB_EXAMPLE_HORIZONTAL_STANDARD, IDB_EXAMPLE_VERTICAL_STANDARD};
} // namespace

BEGIN_MESSAGE_MAP(CDirConnDlg, CDialog)
ON_BN_CLICKED(IDC_DIR_VERTICAL, &CDirConnDlg::OnLayoutClicked)
ON_BN_CLICKED(IDC_DIR_HORIZONTAL, &CDirConnDlg::OnLayoutClicked)
ON_BN_CLICKED(IDC_DIR_STANDARD, &CDirConnDlg::OnLayoutClicked)
ON_BN_CLICKED(IDC_DIR_TREELIKE, &CDirConnDlg::OnLayoutClicked)
ON_BN_CLICKED(IDC_WIZARD_BACK, &CDirConnDlg::OnBack)
END_MESSAGE_MAP()

CDirConnDlg::CDirConnDlg(BOOL vertical, BOOL standard, int thickness, CWnd* pParent)
    : CDialog(IDD_DIRECTION_PAGE, pParent), m_vertical(vertical ? TRUE : FALSE), m_standard(standard ? TRUE : FALSE),
      m_thickness(thickness), m_direction(vertical ? 0 : 1), m_shape(standard ? 0 : 1),
      m_thicknessPick(thickness <= 0 ? 0 : thickness == 1 ? 1 : 2) {}

CDirConnDlg::~CDirConnDlg() = default;

// DDX_Radio takes the first button of each group and stores the position of the checked one,
// counted from 0, so the buttons of a group must follow each other in the template: with
// horizontal checked m_direction becomes 1. The same calls check the buttons when
// CDialog::OnInitDialog loads the page.
void CDirConnDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Radio(pDX, IDC_DIR_VERTICAL, m_direction);
    DDX_Radio(pDX, IDC_DIR_STANDARD, m_shape);
    DDX_Radio(pDX, IDC_DIR_THIN, m_thicknessPick);
}

BOOL CDirConnDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    const HINSTANCE resources = AfxGetResourceHandle();
    // The handle test keeps a second run from attaching over a loaded picture; the CBitmap members
    // free the pictures when the page object goes.
    for (int i = 0; i < 4; ++i)
        if (!m_examples[i].GetSafeHandle()) m_examples[i].Attach(::LoadBitmapA(resources, MAKEINTRESOURCEA(kExamples[i])));
    ShowExample();
    SetHelpID(kDirectionPageHelpId);
    return TRUE;
}

HBITMAP CDirConnDlg::Example() const {
    return m_hWnd ? reinterpret_cast<HBITMAP>(::SendDlgItemMessageA(m_hWnd, IDC_DIR_EXAMPLE, STM_GETIMAGE, IMAGE_BITMAP, 0))
                  : nullptr;
}

void CDirConnDlg::ShowExample() {
    // Standard and vertical give 2 + 1 = 3, the last picture; tree-like and horizontal give 0, the
    // first.
    const HBITMAP example = m_examples[(m_standard ? 2 : 0) + (m_vertical ? 1 : 0)];
    const auto previous = reinterpret_cast<HBITMAP>(
        ::SendDlgItemMessageA(m_hWnd, IDC_DIR_EXAMPLE, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(example)));
    // The picture the template gave the control comes back to the page, which frees it.
    bool ours = false;
    // After the first call the control hands back one of the page's own pictures, which m_examples
    // still needs for later clicks, so only a foreign one is deleted.
    for (const CBitmap& b : m_examples)
        ours = ours || previous == static_cast<HBITMAP>(b);
    if (previous && !ours) ::DeleteObject(previous);
}

void CDirConnDlg::OnLayoutClicked() {
    // The indexes must be read from the buttons first: m_vertical and m_standard follow from them,
    // and ShowExample picks by those two.
    UpdateData(TRUE);
    m_vertical = m_direction == 0;
    m_standard = m_shape == 0;
    ShowExample();
}

// With neither thin nor medium checked the thickness is 2, so a 5 given to the constructor comes
// back as 2.
void CDirConnDlg::OnOK() {
    UpdateData(TRUE);
    m_standard = ::IsDlgButtonChecked(m_hWnd, IDC_DIR_STANDARD) == BST_CHECKED;
    m_vertical = ::IsDlgButtonChecked(m_hWnd, IDC_DIR_VERTICAL) == BST_CHECKED;
    m_thickness = ::IsDlgButtonChecked(m_hWnd, IDC_DIR_THIN) == BST_CHECKED     ? 0
                  : ::IsDlgButtonChecked(m_hWnd, IDC_DIR_MEDIUM) == BST_CHECKED ? 1
                                                                                 : 2;
    EndDialog(IDOK);
}

// There is no data exchange here, so m_thickness stays as constructed, while layout clicks have
// already changed m_vertical and m_standard.
void CDirConnDlg::OnBack() {
    EndDialog(IDC_WIZARD_BACK);
}

} // namespace hierarchy_chart
