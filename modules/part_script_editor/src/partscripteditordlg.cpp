// The palette window's side of the script editor: the colouring pass over its colour snapshot, the
// class searches, the value menu with the host's pickers, and the refusal of dropped data that is not
// text.
#include "partscripteditordlg.h"

#include "psmsyntax.h"
#include "resource.h"

#include <coredb.h>
#include <coredb/drawings.h>
#include <coredb/styles.h>
#include <hostframe.h>
#include <objbase.h>
#include <propsheet.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// The host's word that a parametric part was made.
static const UINT WM_PPM_SYMBOL_CREATED = RegisterWindowMessageA("PPM_SYMBOL_CREATED");

BEGIN_MESSAGE_MAP(PartScriptEditorDlg, CDialog)
    ON_REGISTERED_MESSAGE(WM_UPDATEPPMFORMAT, &PartScriptEditorDlg::OnUpdatePpmFormat)
    ON_REGISTERED_MESSAGE(WM_GOTO, &PartScriptEditorDlg::OnGoTo)
    ON_REGISTERED_MESSAGE(WM_DOPPMCONTEXTMENU, &PartScriptEditorDlg::OnDoPpmContextMenu)
    ON_REGISTERED_MESSAGE(WM_DOPPMDROP, &PartScriptEditorDlg::OnDoPpmDrop)
    ON_REGISTERED_MESSAGE(WM_SETPPMCARET, &PartScriptEditorDlg::OnSetPpmCaret)
    ON_EN_CHANGE(IDC_PPM_EDIT, &PartScriptEditorDlg::OnEditChange)
    ON_MESSAGE(WM_SHOWWINDOW, &PartScriptEditorDlg::OnShowWindowMessage)
    ON_MESSAGE(WM_WINDOWPOSCHANGED, &PartScriptEditorDlg::OnWindowPosChangedMessage)
    ON_WM_SIZE()
    ON_COMMAND(ID_PPM_NEW, &PartScriptEditorDlg::OnNew)
    ON_COMMAND(ID_PPM_OPEN, &PartScriptEditorDlg::OnOpen)
    ON_COMMAND(ID_PPM_SAVE, &PartScriptEditorDlg::OnSave)
    ON_COMMAND(ID_PPM_PLAY, &PartScriptEditorDlg::OnPlay)
    ON_COMMAND(ID_PPM_UPDATEMODE, &PartScriptEditorDlg::OnUpdateMode)
    ON_COMMAND(ID_PPM_VIEWIDENTIFIER, &PartScriptEditorDlg::OnViewIdentifier)
    ON_COMMAND(ID_PPM_VIEWIDENTIFIER2, &PartScriptEditorDlg::OnViewIdentifier)
    ON_UPDATE_COMMAND_UI(ID_PPM_NEW, &PartScriptEditorDlg::OnUpdateNew)
    ON_UPDATE_COMMAND_UI(ID_PPM_OPEN, &PartScriptEditorDlg::OnUpdateNew)
    ON_UPDATE_COMMAND_UI(ID_PPM_SAVE, &PartScriptEditorDlg::OnUpdateSave)
    ON_UPDATE_COMMAND_UI(ID_PPM_PLAY, &PartScriptEditorDlg::OnUpdatePlay)
    ON_UPDATE_COMMAND_UI(ID_PPM_UPDATEMODE, &PartScriptEditorDlg::OnUpdateUpdateMode)
    ON_UPDATE_COMMAND_UI(ID_PPM_VIEWIDENTIFIER, &PartScriptEditorDlg::OnUpdateViewIdentifier)
    ON_CONTROL(LBN_DBLCLK, IDC_PPM_ERRORS, &PartScriptEditorDlg::OnErrorListDblClk)
    ON_NOTIFY(EN_MSGFILTER, IDC_PPM_EDIT, &PartScriptEditorDlg::OnMsgFilter)
    ON_REGISTERED_MESSAGE(WM_PPM_SYMBOL_CREATED, &PartScriptEditorDlg::OnSymbolCreated)
END_MESSAGE_MAP()

namespace {

// Copies a picked name into the 1024-character menu buffer: at most 1023 characters and the NUL.
void CopyToMenuBuffer(char* buffer, const char* text) {
    const size_t length = std::min<size_t>(std::strlen(text), 1023);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
}

// The 0-based line and the file name of an error-list entry "%s: %d".
bool SplitErrorEntry(const CString& entry, CString& file, int& line) {
    const std::string text = static_cast<LPCSTR>(entry);
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos)
        return false;
    file = text.substr(0, colon).c_str();
    line = std::atoi(text.c_str() + colon + 1) - 1;
    return true;
}

} // namespace

PartScriptEditorDlg::PartScriptEditorDlg(CWnd* pParent) : CDialog(IDD_PARTSCRIPTEDITOR, pParent) {}

PartScriptEditorDlg::~PartScriptEditorDlg() {
    DeleteDebugContext();
}

// Enter on the error list goes to the error; elsewhere Enter and Escape do nothing.
void PartScriptEditorDlg::OnOK() {
    if (m_errorList.m_hWnd && ::IsWindowVisible(m_errorList.m_hWnd) && ::GetFocus() == m_errorList.m_hWnd)
        GoToError();
}
void PartScriptEditorDlg::OnCancel() {}

void PartScriptEditorDlg::OnEditChange() {
    ForgetErrors();
    m_edit.RecolourRequest();
}

LRESULT PartScriptEditorDlg::OnSetPpmCaret(WPARAM, LPARAM) {
    RefreshStatus();
    return 0;
}

// A hidden palette closes the editor's Find and Go To dialogs.
LRESULT PartScriptEditorDlg::OnShowWindowMessage(WPARAM wParam, LPARAM lParam) {
    if (!wParam)
        m_edit.CloseDialogs();
    return DefWindowProc(WM_SHOWWINDOW, wParam, lParam);
}

LRESULT PartScriptEditorDlg::OnWindowPosChangedMessage(WPARAM wParam, LPARAM lParam) {
    if (!::IsWindowVisible(m_hWnd))
        m_edit.CloseDialogs();
    return DefWindowProc(WM_WINDOWPOSCHANGED, wParam, lParam);
}

LRESULT PartScriptEditorDlg::OnDoPpmDrop(WPARAM, LPARAM) { return 0; }

LRESULT PartScriptEditorDlg::OnUpdatePpmFormat(WPARAM, LPARAM) {
    ColourScript();
    return 0;
}

void PartScriptEditorDlg::ColourScript() {
    if (!m_edit.m_hWnd)
        return;
    LONG length = 0;
    char* text = PsmReadEditText(m_edit.m_hWnd, &length);
    WORD* classes = PsmReadClasses(text, length);
    // The lines the last run reported: stale while the script differs from the one that ran.
    bool stale = m_edit.GetModify() != FALSE;
    if (stale && !m_runSnapshot.IsEmpty()) {
        CString current;
        m_edit.GetWindowText(current);
        if (current == m_runSnapshot)
            stale = false;
        else
            m_runSnapshot.Empty();
    }
    if (!stale && m_errorList.m_hWnd) {
        const std::string path = static_cast<LPCSTR>(m_scriptPath);
        const size_t slash = path.find_last_of("\\/");
        const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
        const int count = static_cast<int>(m_errorList.SendMessage(LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            std::string item(static_cast<size_t>(m_errorList.SendMessage(LB_GETTEXTLEN, i, 0)) + 1, '\0');
            m_errorList.SendMessage(LB_GETTEXT, i, reinterpret_cast<LPARAM>(item.data()));
            CString file;
            int line = 0;
            if (!SplitErrorEntry(item.c_str(), file, line) || (folder + static_cast<LPCSTR>(file)) != path)
                continue;
            const int first = m_edit.LineIndex(line);
            if (first < 0 || first > length)
                continue;
            const int end = std::min<int>(first + m_edit.LineLength(first), length);
            for (int p = first; p < end; ++p)
                classes[p] = 512;
        }
    }
    if (!m_edit.m_bBusy)
        m_lastFormats = PsmApplyFormats(m_edit.m_hWnd, m_snapshot, text, length, classes);
    m_snapshot.Replace(text, classes, length);
}

LRESULT PartScriptEditorDlg::OnGoTo(WPARAM wParam, LPARAM lParam) {
    if (wParam == 0) {
        if (auto* names = reinterpret_cast<CStringArray*>(lParam)) {
            names->RemoveAll();
            for (const PsmClassRow& row : kPsmClassRows)
                names->Add(row.name);
        }
        return 0;
    }
    return SearchClass(wParam, lParam);
}

LRESULT PartScriptEditorDlg::SearchClass(WPARAM direction, LPARAM record) {
    auto* search = reinterpret_cast<PsmClassSearch*>(record);
    if (!search || !m_snapshot.HasText())
        return -1;
    return PsmSearchClass(m_snapshot.classes, m_snapshot.length, direction, *search);
}

LRESULT PartScriptEditorDlg::OnDoPpmContextMenu(WPARAM wParam, LPARAM lParam) {
    return DoContextMenu(reinterpret_cast<CHARRANGE*>(wParam), reinterpret_cast<char*>(lParam));
}

LRESULT PartScriptEditorDlg::DoContextMenu(CHARRANGE* selection, char* buffer) {
    if (!selection || !buffer)
        return -1;
    CMenu menu;
    {
        AFX_MANAGE_STATE(m_pModuleState);
        if (!menu.LoadMenu(IDR_PPM_LOCALMENU))
            return -1;
    }
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        return -1;
    AppStruct* app = AppGetCurrentApp();
    DrawingStruct* drawing = app ? AppRecActiveDrawing(app) : nullptr;
    if (m_snapshot.HasText()) {
        const PsmValueContext context =
            PsmFindValueContext(std::string_view(m_snapshot.text, m_snapshot.length), m_snapshot.classes, selection->cpMin);
        const UINT off = MF_BYCOMMAND | MF_DISABLED;
        const UINT grey = MF_BYCOMMAND | MF_DISABLED | MF_GRAYED;
        if (!context.operationFound) {
            popup->EnableMenuItem(ID_PPM_INSERT_COLOR, off);
            popup->EnableMenuItem(ID_PPM_INSERT_MATERIAL, off);
        } else if (!context.propertyCall) {
            popup->EnableMenuItem(ID_PPM_INSERT_COLOR, grey);
            popup->EnableMenuItem(ID_PPM_INSERT_MATERIAL, grey);
        } else {
            popup->EnableMenuItem(ID_PPM_INSERT_COLOR, grey);
            popup->EnableMenuItem(ID_PPM_INSERT_MATERIAL, grey);
            popup->EnableMenuItem(ID_PPM_INSERT_BRUSH, grey);
            if (context.stringFound) {
                if (context.property == "\"Material\"")
                    popup->EnableMenuItem(ID_PPM_INSERT_MATERIAL, MF_BYCOMMAND | MF_ENABLED);
                else if (context.property == "\"BrushStyle\"")
                    popup->EnableMenuItem(ID_PPM_INSERT_BRUSH, MF_BYCOMMAND | MF_ENABLED);
                else if (drawing)
                    popup->EnableMenuItem(ID_PPM_INSERT_COLOR, MF_BYCOMMAND | MF_ENABLED);
                *selection = CHARRANGE{context.valueStart, context.valueStop};
                m_edit.SetSel(*selection);
            }
        }
    }
    // The current value and where it stands on the screen.
    const CString selected = m_edit.GetSelText();
    const std::string current = PsmTrimValue(static_cast<LPCSTR>(selected));
    RECT place{0, 0, 0, 0};
    {
        const CPoint start = m_edit.GetCharPos(selection->cpMin);
        CClientDC dc(&m_edit);
        CFont* font = m_edit.GetFont();
        CFont* old = font ? dc.SelectObject(font) : nullptr;
        const CSize extent = selected.IsEmpty() ? dc.GetTextExtent(" ", 1) : dc.GetTextExtent(selected);
        if (old)
            dc.SelectObject(old);
        POINT corners[2] = {{start.x, start.y}, {start.x + extent.cx, start.y + extent.cy}};
        m_edit.ClientToScreen(&corners[0]);
        m_edit.ClientToScreen(&corners[1]);
        place = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    }
    POINT cursor{0, 0};
    GetCursorPos(&cursor);
    const UINT command = static_cast<UINT>(popup->TrackPopupMenu(TPM_RIGHTBUTTON | TPM_RETURNCMD, cursor.x, cursor.y, this));
    HWND main = app ? AppGetWindow(app) : nullptr;
    HostPickPlace pickPlace{&place, 0};
    switch (command) {
    case ID_PPM_FIND:
    case ID_PPM_GOTO:
        return command;
    case ID_PPM_INSERT_COLOR: {
        if (!main)
            return -1;
        HostPickValue value{static_cast<LONG>(std::strtoul(current.c_str(), nullptr, 16)), 0};
        if (::SendMessageA(main, RegisterWindowMessageA(HOST_MSG_PICKCOLOR), reinterpret_cast<WPARAM>(&value),
                           reinterpret_cast<LPARAM>(&pickPlace)) == -1)
            return -1;
        std::snprintf(buffer, 1024, "0x%x", static_cast<unsigned>(value.value));
        return command;
    }
    case ID_PPM_INSERT_MATERIAL: {
        char* name = nullptr;
        if (!propsheetCreateMaterialControl(m_hWnd, &place, current.c_str(), &name) || !name)
            return -1;
        CopyToMenuBuffer(buffer, name);
        CoTaskMemFree(name);
        return command;
    }
    case ID_PPM_INSERT_BRUSH: {
        if (!drawing || !main)
            return -1;
        TableStruct* styles = BrushStyleGetHandle(drawing);
        HostPickValue value{static_cast<LONG>(TableEntryGetIDFirst(styles, nullptr, current.c_str())), 0};
        if (::SendMessageA(main, RegisterWindowMessageA(HOST_MSG_PICKBRUSH), reinterpret_cast<WPARAM>(&value),
                           reinterpret_cast<LPARAM>(&pickPlace)) == -1)
            return -1;
        char name[261] = "";
        TableEntryGetName(styles, static_cast<TableEntry>(value.value), name, sizeof name);
        if (!name[0])
            return -1; // the choice names no brush style: nothing to insert
        CopyToMenuBuffer(buffer, name);
        return command;
    }
    default:
        return -1;
    }
}
