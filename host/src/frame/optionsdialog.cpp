// The main frame's options dialog: a modal dialog made from a template built here that shows one
// palette page (its title above it, OK and Cancel below it), run through the dialog responder; and
// the menu tree of the command table that a page asks for, with the records of its items.
#include "optionsdialog.h"
#include "dialogtemplate.h"

#include <afxdlgs.h>
#include <afxwin.h>
#include <hostcommands.h>
#include <hostoptions.h>

#include <cstring>
#include <string>
#include <vector>

namespace hostframe {

namespace {

// ---- the dialog's template ----------------------------------------------------------------------
using TemplateWriter = DialogTemplateWriter;

constexpr WORD kButtonClass = 0x0080;
constexpr WORD kStaticClass = 0x0082;
constexpr int kTitleId = -1; // 0xFFFF in the template

// The dialog's template: its buttons and the title label; the page is placed at initialisation,
// which sizes the dialog around it.
TemplateWriter OptionsTemplate() {
    TemplateWriter t;
    t.Dword(DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU);
    t.Dword(0);
    t.Word(3);
    for (short v : {short(0), short(0), short(200), short(100)})
        t.Word(WORD(v));
    t.Word(0); // no menu
    t.Word(0); // the dialog class
    t.Text(kHostOptionsCaption);
    t.Word(8);
    t.Text("MS Sans Serif");
    t.Item(WS_CHILD | WS_VISIBLE | SS_LEFT, 7, 7, 100, 8, WORD(kTitleId), kStaticClass, "");
    t.Item(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0, 50, 14, IDOK, kButtonClass, "OK");
    t.Item(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 50, 14, IDCANCEL, kButtonClass,
           "Cancel");
    return t;
}

// ---- the dialog ---------------------------------------------------------------------------------
class COptionsDialog final : public CDialog {
public:
    explicit COptionsDialog(CPropertyPage* page) : m_page(page) {}

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        const RECT margin = Dialog(7, 7);
        const RECT titleHeight = Dialog(0, 10);
        const POINT pageAt{margin.right, margin.bottom + titleHeight.bottom};
        if (!m_page->CreatePage(this, pageAt)) {
            EndDialog(IDCANCEL);
            return TRUE;
        }
        ::SetWindowTextA(::GetDlgItem(m_hWnd, kTitleId), m_page->GetCaption());
        RECT page{};
        ::GetWindowRect(m_page->m_hWnd, &page);
        const int pageW = page.right - page.left, pageH = page.bottom - page.top;
        // The buttons under the page at its right edge; the dialog's client area around them all.
        const RECT button = Dialog(50, 14), gap = Dialog(4, 7);
        const int buttonsTop = pageAt.y + pageH + gap.bottom;
        const int right = pageAt.x + pageW;
        Place(IDCANCEL, right - button.right, buttonsTop, button);
        Place(IDOK, right - 2 * button.right - gap.right, buttonsTop, button);
        const int clientW = right + margin.right, clientH = buttonsTop + button.bottom + margin.bottom;
        RECT outer{}, client{};
        ::GetWindowRect(m_hWnd, &outer);
        ::GetClientRect(m_hWnd, &client);
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, clientW + (outer.right - outer.left) - client.right,
                       clientH + (outer.bottom - outer.top) - client.bottom,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        m_page->OnSetActive();
        return TRUE;
    }

protected:
    void OnOK() override {
        // A page that keeps its data (not valid) keeps the dialog open.
        if (!m_page->OnKillActive()) return;
        m_page->OnOK();
        EndDialog(IDOK);
    }
    void OnCancel() override {
        m_page->OnCancel();
        EndDialog(IDCANCEL);
    }

private:
    RECT Dialog(int x, int y) const {
        RECT r{0, 0, x, y};
        ::MapDialogRect(m_hWnd, &r);
        return r;
    }
    void Place(int id, int x, int y, const RECT& size) const {
        ::SetWindowPos(::GetDlgItem(m_hWnd, id), nullptr, x, y, size.right, size.bottom,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }

    CPropertyPage* m_page;
};

LRESULT RunOptionsDialog(HWND frame, HostAliasPageProc pageProc, LPARAM pageId) {
    if (!pageProc || pageId != kHostAliasPageId) return 0;
    void* made = nullptr;
    pageProc(&made, 1);
    if (!made) return 0;
    const TemplateWriter dialogTemplate = OptionsTemplate();
    COptionsDialog dialog(static_cast<CPropertyPage*>(made));
    dialog.InitModalIndirect(dialogTemplate.Get(), CWnd::FromHandle(frame));
    const INT_PTR result = dialog.DoModal();
    pageProc(&made, 0);
    return result == -1 ? 0 : 1;
}

// ---- the command menu ---------------------------------------------------------------------------
char* CopyText(const std::string& s) {
    char* text = new char[s.size() + 1];
    std::memcpy(text, s.c_str(), s.size() + 1);
    return text;
}

// Appends an item to the menu, a popup when `submenu` is given, with its record when there is an array.
void AppendItem(HMENU menu, const std::string& text, UINT id, HMENU submenu, CObArray* records) {
    HostMenuRecord* record = nullptr;
    if (records) {
        record = new HostMenuRecord;
        record->id = id;
        record->text = CopyText(text);
        records->Add(record);
    }
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING | MIIM_ID | MIIM_DATA | (submenu ? MIIM_SUBMENU : 0u);
    info.wID = id;
    info.hSubMenu = submenu;
    info.dwItemData = reinterpret_cast<ULONG_PTR>(record);
    info.dwTypeData = const_cast<char*>(text.c_str());
    InsertMenuItemA(menu, UINT(GetMenuItemCount(menu)), TRUE, &info);
}

// The popup of `text` in the menu, made at its end when there is none.
HMENU Popup(HMENU menu, const std::string& text, CObArray* records) {
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        HMENU sub = GetSubMenu(menu, i);
        char found[256] = "";
        if (sub && GetMenuStringA(menu, UINT(i), found, sizeof found, MF_BYPOSITION) && text == found)
            return sub;
    }
    HMENU sub = CreatePopupMenu();
    AppendItem(menu, text, 0, sub, records);
    return sub;
}

HMENU BuildCommandMenu(AppStruct* app, CObArray* records) {
    HMENU root = CreatePopupMenu();
    for (const HostCommandInfo& command : HostListCommands(app)) {
        HMENU menu = root;
        std::string path = command.menuPath;
        // Every level but the last is a popup.
        for (size_t bar; (bar = path.find('|')) != std::string::npos; path.erase(0, bar + 1))
            menu = Popup(menu, path.substr(0, bar), records);
        if (!path.empty()) AppendItem(menu, path, UINT(command.id), nullptr, records);
    }
    return root;
}

} // namespace

bool OptionsRequest(AppStruct* app, HWND frame, HostAliasPageProc pageProc, WPARAM wParam, LPARAM lParam,
                    LRESULT& answer) {
    if (wParam == 3) {
        answer = RunOptionsDialog(frame, pageProc, lParam);
        return true;
    }
    if (wParam == 4) {
        answer = reinterpret_cast<LRESULT>(BuildCommandMenu(app, reinterpret_cast<CObArray*>(lParam)));
        return true;
    }
    return false;
}

} // namespace hostframe
