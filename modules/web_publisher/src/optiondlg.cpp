// The options dialog.
#include "optiondlg.h"

#include "resource.h"
#include "webpubutil.h"

BEGIN_MESSAGE_MAP(COptionDlg, CDialog)
    ON_BN_CLICKED(IDC_WP_DEFAULTS, &COptionDlg::OnSetDefaults)
    ON_BN_CLICKED(IDC_WP_OPTIONS_HELP, &COptionDlg::OnHelpButton)
    ON_WM_HELPINFO()
END_MESSAGE_MAP()

COptionDlg::COptionDlg(CWnd* pParent) : CDialog(IDD_WP_OPTIONS, pParent) {}

void COptionDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    if (pDX->m_bSaveAndValidate) {
        m_clrText = m_btnText.GetColor();
        m_clrBack = m_btnBack.GetColor();
    } else {
        m_btnText.SetColor(m_clrText);
        m_btnBack.SetColor(m_clrBack);
    }
    DDX_Control(pDX, IDC_WP_MAIN_X_SPIN, m_spinMainX);
    DDX_Control(pDX, IDC_WP_MAIN_Y_SPIN, m_spinMainY);
    DDX_Control(pDX, IDC_WP_MAX_X_SPIN, m_spinMaxX);
    DDX_Control(pDX, IDC_WP_MAX_Y_SPIN, m_spinMaxY);
    DDX_Text(pDX, IDC_WP_MAIN_X, m_nMainX);
    DDX_Text(pDX, IDC_WP_MAIN_Y, m_nMainY);
    DDX_Text(pDX, IDC_WP_MAX_X, m_nMaxX);
    DDX_Text(pDX, IDC_WP_MAX_Y, m_nMaxY);
}

BOOL COptionDlg::OnInitDialog() {
    m_btnText.SubclassDlgItem(IDC_WP_TEXT_COLOR, this);
    m_btnBack.SubclassDlgItem(IDC_WP_BACK_COLOR, this);
    m_btnText.SetColor(m_clrText);
    m_btnBack.SetColor(m_clrBack);
    m_btnText.m_hPicker = m_hPicker;
    m_btnBack.m_hPicker = m_hPicker;
    CDialog::OnInitDialog();
    for (CSpinButtonCtrl* spin : {&m_spinMainX, &m_spinMainY, &m_spinMaxX, &m_spinMaxY})
        spin->SetRange32(8, 16000);
    return TRUE;
}

void COptionDlg::OnSetDefaults() {
    m_nMainX = 700;
    m_nMainY = 600;
    m_nMaxX = 16000;
    m_nMaxY = 16000;
    m_clrText = 0;
    m_clrBack = 0xFFFFFF;
    UpdateData(FALSE);
}

void COptionDlg::OnHelpButton() {
    WebPublisherHelp(m_pApp, WP_HELP_OPTIONS);
}

BOOL COptionDlg::OnHelpInfo(HELPINFO*) {
    WebPublisherHelp(m_pApp, WP_HELP_OPTIONS);
    return TRUE;
}
