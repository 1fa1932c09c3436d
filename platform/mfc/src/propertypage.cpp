// Property pages: the page's template, read from the resource module of its construction, made as a
// child window of the dialog that holds it.
#include <afxdlgs.h>
#include <gxres.h>
#include <gxwin.h>

#include <cstring>
#include <vector>

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)

CPropertyPage::CPropertyPage() = default;

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption) {
    Construct(nIDTemplate, nIDCaption);
}

CPropertyPage::CPropertyPage(LPCSTR lpszTemplateName, UINT nIDCaption) {
    Construct(lpszTemplateName, nIDCaption);
}

CPropertyPage::~CPropertyPage() = default;

void CPropertyPage::Construct(UINT nIDTemplate, UINT nIDCaption) {
    Construct(MAKEINTRESOURCEA(nIDTemplate), nIDCaption);
}

void CPropertyPage::Construct(LPCSTR lpszTemplateName, UINT nIDCaption) {
    if (lpszTemplateName && !IS_INTRESOURCE(lpszTemplateName)) {
        m_strTemplateName = lpszTemplateName;
        m_lpszTemplateName = m_strTemplateName;
    } else {
        m_lpszTemplateName = lpszTemplateName;
    }
    m_nIDCaption = nIDCaption;
    m_hInstResource = AfxGetResourceHandle();
}

namespace {

// The page's template bytes, or empty without one.
std::vector<unsigned char> TemplateBytes(HINSTANCE instance, LPCSTR name) {
    if (!name) return {};
    HRSRC found = FindResourceA(instance, name, RT_DIALOG);
    const void* data = found ? LockResource(LoadResource(instance, found)) : nullptr;
    const DWORD size = found ? SizeofResource(instance, found) : 0;
    if (!data || size < 18) return {};
    const auto* bytes = static_cast<const unsigned char*>(data);
    return std::vector<unsigned char>(bytes, bytes + size);
}

// Where the style word lies: first in a classic template, after version, signature, help id and
// extended style in an extended one.
size_t StyleOffset(const std::vector<unsigned char>& t) {
    const bool extended = t[0] == 1 && t[1] == 0 && t[2] == 0xFF && t[3] == 0xFF;
    return extended ? 12 : 0;
}

} // namespace

BOOL CPropertyPage::CreatePage(CWnd* pParent, POINT topLeft) {
    if (m_hWnd || !pParent || !pParent->m_hWnd) return FALSE;
    std::vector<unsigned char> bytes = TemplateBytes(m_hInstResource, m_lpszTemplateName);
    if (bytes.empty()) return FALSE;
    const size_t at = StyleOffset(bytes);
    if (bytes.size() < at + 4) return FALSE;
    DWORD style = 0;
    std::memcpy(&style, bytes.data() + at, 4);
    style &= ~DWORD(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
    style |= WS_CHILD | WS_VISIBLE | DS_CONTROL;
    std::memcpy(bytes.data() + at, &style, 4);
    // The template is read under the page's resource module, as its controls' texts are.
    HINSTANCE previous = AfxGetResourceHandle();
    AfxSetResourceHandle(m_hInstResource);
    const BOOL made = CreateIndirect(reinterpret_cast<LPCDLGTEMPLATEA>(bytes.data()), pParent);
    AfxSetResourceHandle(previous);
    if (!made) return FALSE;
    ::SetWindowPos(m_hWnd, nullptr, topLeft.x, topLeft.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

CString CPropertyPage::GetCaption() const {
    CString caption;
    if (m_nIDCaption) {
        HINSTANCE previous = AfxGetResourceHandle();
        AfxSetResourceHandle(m_hInstResource);
        caption.LoadString(m_nIDCaption);
        AfxSetResourceHandle(previous);
        return caption;
    }
    gx::DialogTemplateInfo info;
    const std::vector<unsigned char> bytes = TemplateBytes(m_hInstResource, m_lpszTemplateName);
    if (!bytes.empty() && gx::ParseDialogTemplate(bytes.data(), bytes.size(), info))
        caption = gx::WideToAnsi(info.title).c_str();
    return caption;
}

BOOL CPropertyPage::OnSetActive() {
    return TRUE;
}

BOOL CPropertyPage::OnKillActive() {
    return UpdateData(TRUE);
}

// A page ends no dialog: its holder's OK and Cancel do, and call these.
void CPropertyPage::OnOK() {}

void CPropertyPage::OnCancel() {}
