// The console's palette window.
#include "consoledlg.h"

#include "kvlapi_appmain.h"
#include "kvlapi_cmd.h"
#include "kvlapi_cmd_ib.h"
#include "kvlapi_settings.h"
#include "prompt.h"
#include "recent.h"
#include "recentmenus.h"
#include "resource.h"
#include "submitonspace.h"

#include <gxcp1252.h>
#include <richedit.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr char kSettingsSection[] = "CommandLinePalette";
constexpr UINT kHostMenuFlags = 0x180; // TPM_RETURNCMD | TPM_NONOTIFY
// Room for a string resource, for the host's answer and for the reply in OnGetCommandString, so
// whoever sends that message must provide a buffer of at least 1024 bytes.
constexpr int kCommandStringRoom = 1024;
// The narrowest input line the toolbar's row may leave: a few characters of a command.
constexpr int kMinInputWidth = 48;

// The one window that the bridge's free functions can reach. appAttachConsole alone sets and
// clears it, so the bridge entries do nothing between the creation of a window and its posted
// attach, nor after OnDestroy.
CConsoleDlg* g_attached = nullptr;

// The window objects kept after their window was destroyed: the tracker may still hold their site.
std::vector<CConsoleDlg*>& KeptSites() {
    static std::vector<CConsoleDlg*> kept;
    return kept;
}

UINT ShowMenuMessage() {
    // Registration gives the same id for the same string in every process of the session, so the
    // host and the console agree by name. The static asks Windows only once.
    static const UINT id = RegisterWindowMessageA("WM_SHOWLM");
    return id;
}
UINT CommandImageMessage() {
    static const UINT id = RegisterWindowMessageA("WM_GET_COMMAND_IMAGE");
    return id;
}
UINT CommandStringMessage() {
    static const UINT id = RegisterWindowMessageA("WM_GET_COMMAND_STRING");
    return id;
}

DWORD HandleWord(const void* handle) {
    return static_cast<DWORD>(reinterpret_cast<UINT_PTR>(handle));
}

// A string of the resource module, empty when it has none.
CString ResourceString(UINT id) {
    char buffer[kCommandStringRoom] = "";
    const int length = LoadStringA(appGetResourceModule(), id, buffer, sizeof buffer);
    return length > 0 ? CString(buffer) : CString();
}

// The text of a memory stream, handed out in the pieces the rich edit asks for.
struct StreamSource {
    const char* text;
    LONG left;
};

// The rich edit calls this until it gets zero bytes. A 10-byte text with room for 4096 gives 10 on
// the first call and 0 on the second, which ends the stream. Returning 0 means no error; the
// cookie's StreamSource carries the position between calls.
DWORD CALLBACK ReadStream(DWORD_PTR cookie, LPBYTE buffer, LONG room, LONG* got) {
    auto* source = reinterpret_cast<StreamSource*>(cookie);
    const LONG n = std::min(room, source->left);
    std::memcpy(buffer, source->text, static_cast<size_t>(n));
    source->text += n;
    source->left -= n;
    *got = n;
    return 0;
}

// The bridge's entries: each reaches the attached window, nothing without one.
void BridgePrintLine(const char* text) {
    if (g_attached) g_attached->PrintText(text, -1);
}
void BridgeSetInput(const char* text) {
    if (g_attached) g_attached->SetInputText(text);
}
void BridgeDrawingsChanged(int) {
    if (g_attached) g_attached->OnDrawingsChanged();
}
void BridgeActionAdded(void* node, int kind, int id, const char* text) {
    if (g_attached) g_attached->OnActionAdded(node, kind, id, text);
}
CZOZOziDrag* BridgeQueryDragSite() {
    return g_attached ? g_attached->QueryDragSite() : nullptr;
}

} // namespace

// The console window attaches itself with its handlers; null detaches it.
void appAttachConsole(CConsoleDlg* window) {
    if (!window) {
        appAttachConsoleWindow(nullptr, nullptr, nullptr);
        g_attached = nullptr;
        return;
    }
    // Zero-initialised, so an entry of the table that is not set below is null rather than
    // garbage.
    KVLCallbackTable handlers{};
    handlers.PrintLine = &BridgePrintLine;
    handlers.SetInput = &BridgeSetInput;
    handlers.DrawingsChanged = &BridgeDrawingsChanged;
    handlers.ActionAdded = &BridgeActionAdded;
    handlers.QueryDragSite = &BridgeQueryDragSite;
    // Set before the window is registered, so a handler called during the registration already
    // finds its window.
    g_attached = window;
    appAttachConsoleWindow(window, window->m_hWnd, &handlers);
}

IMPLEMENT_DYNAMIC(CConsoleDlg, CDialog)

BEGIN_MESSAGE_MAP(CConsoleDlg, CDialog)
    ON_WM_SIZE()
    ON_WM_DESTROY()
    ON_EN_CHANGE(IDC_CONSOLE_INPUT, &CConsoleDlg::OnInputChange)
    ON_COMMAND(ID_CONSOLE_ATTACH, &CConsoleDlg::OnAttach)
    ON_COMMAND(ID_CONSOLE_EDIT_ALIASES, &CConsoleDlg::OnEditAliases)
    ON_COMMAND(ID_CONSOLE_ACTIONS_LIST, &CConsoleDlg::OnActionsList)
    ON_COMMAND(ID_CONSOLE_SHOW_HISTORY, &CConsoleDlg::OnShowHistory)
    ON_COMMAND(ID_CONSOLE_RECENT_COMMANDS, &CConsoleDlg::OnRecentCommands)
    ON_COMMAND(ID_CONSOLE_RECENT_INPUT, &CConsoleDlg::OnRecentInput)
END_MESSAGE_MAP()

CConsoleDlg::CConsoleDlg() {
    m_lpszTemplateName = MAKEINTRESOURCEA(IDD_CONSOLE);
    // Double clicks and replays in the tree take the same path as typed input: RunText, then OnOK.
    // Capturing `this` holds because the tree is a member and cannot outlive the dialog object.
    m_tree.SetTextRunner([this](const char* text, BOOL synchronous) { RunText(text, synchronous); });
}

CConsoleDlg::~CConsoleDlg() = default;

BOOL CConsoleDlg::Create(CWnd* pParentWnd) {
    return CDialog::Create(IDD_CONSOLE, pParentWnd);
}

CConsoleDlg* CConsoleDlg::Attached() {
    return g_attached;
}

// Deletes the objects that PostNcDestroy kept. Call it only when no drag site handed out by
// QueryDragSite can be used any more. The swap empties the shared list first, so it never holds a
// pointer to an object already deleted.
void CConsoleDlg::FreeKeptSites() {
    std::vector<CConsoleDlg*> kept;
    kept.swap(KeptSites());
    for (CConsoleDlg* object : kept)
        delete object;
}

// Gives the object itself as the drag site, and only while it has a window and is not inert.
// Handing it out once sets m_bSiteHandedOut for good, which makes PostNcDestroy keep the object
// instead of deleting it.
CZOZOziDrag* CConsoleDlg::QueryDragSite() {
    if (!m_hWnd || IsInert()) return nullptr;
    m_bSiteHandedOut = 1;
    return this;
}

// MFC control bars send their button updates to an owner that answers TRUE here and otherwise look
// for a parent frame. The toolbar's updates therefore reach OnCmdMsg of this dialog, but only once
// OnInitDialog has built everything.
BOOL CConsoleDlg::IsFrameWnd() const {
    return m_bInitialised;
}

void CConsoleDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_CONSOLE_HISTORY, m_history);
    DDX_Control(pDX, IDC_CONSOLE_INPUT, m_input);
}

BOOL CConsoleDlg::OnInitDialog() {
    // Must come first: it runs DoDataExchange, which attaches m_history and m_input to their
    // controls. The calls below need those windows.
    CDialog::OnInitDialog();
    // The guard keeps a second run from creating a font over one that is still attached.
    if (!m_font.GetSafeHandle()) {
        LOGFONTA font{};
        font.lfHeight = 10;
        font.lfWeight = FW_NORMAL;
        font.lfCharSet = ANSI_CHARSET;
        std::strcpy(font.lfFaceName, "Courier");
        m_font.CreateFontIndirect(&font);
    }
    m_history.SetFont(&m_font);
    m_input.SetFont(&m_font);

    // Without these two bits the rich edit sends no EN_MSGFILTER, and OnNotify would never see the
    // right click that opens the history menu. The bits already set are kept.
    const LRESULT mask = m_history.SendMessage(EM_GETEVENTMASK, 0, 0);
    m_history.SendMessage(EM_SETEVENTMASK, 0, mask | ENM_KEYEVENTS | ENM_MOUSEEVENTS);
    m_input.SendMessage(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(2, 2));

    // The toolbar takes the placeholder's place.
    RECT place{0, 0, 0, 0};
    if (CWnd* placeholder = GetDlgItem(IDC_CONSOLE_TOOLBAR)) {
        placeholder->GetWindowRect(&place);
        POINT corners[2] = {{place.left, place.top}, {place.right, place.bottom}};
        ScreenToClient(&corners[0]);
        ScreenToClient(&corners[1]);
        place = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
        // Destroyed before the toolbar is created, because the toolbar takes over the same control
        // id.
        placeholder->DestroyWindow();
    }
    // Both sizes derive from the placeholder. One of 50 by 22 gives a minimum of 200 by 26 and a
    // first remembered size of 800 by 104, which OnShowHistory uses when it opens the history.
    m_minSize = CSize(4 * (place.right - place.left), place.bottom - place.top + 4);
    m_lastSize = CSize(4 * m_minSize.cx, 4 * m_minSize.cy);
    if (m_toolbar.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOOLTIPS | CBRS_SIZE_FIXED, place,
                           IDC_CONSOLE_TOOLBAR) &&
        m_toolbar.LoadToolBar(IDR_CONSOLE_TOOLBAR)) {
        m_toolbar.SetBorders(2, 2, 2, 2);
        m_toolbar.m_cxDefaultGap = 2;
        m_toolbar.SetOwner(this);
        m_toolbar.EnableToolTips();
        m_toolbar.SetBarStyle(m_toolbar.GetBarStyle() | CBRS_TOOLTIPS);
        m_toolbar.CreateToolTips();
    }

    m_tree.SubclassDlgItem(IDC_CONSOLE_ACTIONS, this);

    // The window registers as an input window of the host, in its first free slot.
    if (HWND main = appGetMainWindow()) {
        // Asked without a buffer the host answers the number of slots, asked with one it fills it.
        // An entry of 1 marks a free slot, and slots count from 1, with 0 when none is free.
        // Entries {0, 0, 1} give slot 3, sent as 3 * 65536 + 2 = 196610: the slot in the high
        // word, 2 in the low word.
        const LRESULT count = ::SendMessageA(main, appMsgInputFocus(), 0, 0);
        int slot = 0;
        // Bounds the count before it sizes a vector. With a count outside 1 to 4095 the window
        // registers with slot 0.
        if (count > 0 && count < 4096) {
            std::vector<int> slots(static_cast<size_t>(count), 0);
            ::SendMessageA(main, appMsgInputFocus(), 0, reinterpret_cast<LPARAM>(slots.data()));
            const auto free = std::find(slots.begin(), slots.end(), 1);
            if (free != slots.end()) slot = static_cast<int>(free - slots.begin()) + 1;
        }
        ::SendMessageA(main, appMsgInputFocus(), static_cast<WPARAM>(slot) * 65536 + 2,
                       reinterpret_cast<LPARAM>(m_hWnd));
    }

    m_imageList.Create(IDB_CONSOLE_IMAGES, 16, 0, RGB(192, 192, 192));
    // Has to precede Layout, which reads m_bShowActionsList and m_bShowHistory to decide what to
    // show and where.
    ReadSettings();
    m_bInitialised = 1;
    Layout();
    // Posted, so the attach runs from the message loop after the initialisation has returned. The
    // engine's bridge then meets a finished window.
    PostMessage(WM_COMMAND, ID_CONSOLE_ATTACH, 0);
    return TRUE;
}

void CConsoleDlg::ReadSettings() {
    CWinApp* app = AfxGetApp();
    if (!app) return;
    // Each value's current state is the default, so a setting that was never saved keeps the
    // initial value of its member.
    m_tree.m_bShowCommands = app->GetProfileInt(kSettingsSection, "m_bShowCommands", m_tree.m_bShowCommands);
    m_tree.m_bShowPoints = app->GetProfileInt(kSettingsSection, "m_bShowPoints", m_tree.m_bShowPoints);
    m_tree.m_bShowOptions = app->GetProfileInt(kSettingsSection, "m_bShowOptions", m_tree.m_bShowOptions);
    m_bShowActionsList = app->GetProfileInt(kSettingsSection, "m_bShowActionsList", m_bShowActionsList);
    m_bShowHistory = app->GetProfileInt(kSettingsSection, "m_bShowHistory", m_bShowHistory);
}

// Called from OnDestroy. The key names must stay the same as in ReadSettings, or the saved state
// is lost.
void CConsoleDlg::WriteSettings() {
    CWinApp* app = AfxGetApp();
    if (!app) return;
    app->WriteProfileInt(kSettingsSection, "m_bShowCommands", m_tree.m_bShowCommands);
    app->WriteProfileInt(kSettingsSection, "m_bShowPoints", m_tree.m_bShowPoints);
    app->WriteProfileInt(kSettingsSection, "m_bShowOptions", m_tree.m_bShowOptions);
    app->WriteProfileInt(kSettingsSection, "m_bShowActionsList", m_bShowActionsList);
    app->WriteProfileInt(kSettingsSection, "m_bShowHistory", m_bShowHistory);
}

// Lays the window out from the bottom up: toolbar, label and input first, then the tree and the
// history in the height that is left. It can be called at any time and also applies the show
// flags, so a caller that flips a flag needs only this call to make it visible.
void CConsoleDlg::Layout() {
    // WM_SIZE already arrives while the dialog is being created, before its controls exist; such
    // calls do nothing.
    if (!::IsWindow(m_history.m_hWnd) || !::IsWindow(m_input.m_hWnd) || !::IsWindow(m_toolbar.m_hWnd) ||
        !::IsWindow(m_tree.m_hWnd))
        return;
    RECT rc;
    GetClientRect(&rc);
    rc.left += 2;
    rc.top += 2;
    rc.right -= 2;
    rc.bottom -= 2;
    RECT inputRect;
    m_input.GetWindowRect(&inputRect);
    const int inputHeight = inputRect.bottom - inputRect.top;
    // The buttons for the tree's filters are hidden together with the tree. This must happen
    // before CalcFixedLayout, which leaves hidden buttons out of the toolbar's width.
    for (UINT id : {ID_CONSOLE_SHOW_TOOLS, ID_CONSOLE_SHOW_POINTS, ID_CONSOLE_SHOW_COMMANDS})
        m_toolbar.SendMessage(TB_HIDEBUTTON, id, MAKELONG(m_bShowActionsList ? FALSE : TRUE, 0));

    const CSize bar = m_toolbar.CalcFixedLayout(FALSE, TRUE);
    const int row = std::max(static_cast<int>(bar.cy), inputHeight);
    const int y0 = rc.bottom - row;
    m_toolbar.SetWindowPos(nullptr, 2, y0 + 1, bar.cx + 2, bar.cy + 1, SWP_NOZORDER | SWP_NOACTIVATE);
    CWnd* label = GetDlgItem(IDC_CONSOLE_LABEL);
    RECT labelRect{};
    if (label) label->GetWindowRect(&labelRect);
    const int labelWidth = label ? static_cast<int>(labelRect.right - labelRect.left) : 0;
    // The label and the input follow the toolbar on its row; where that row leaves the input too
    // narrow to type into, they take a row of their own above the toolbar's, from the left edge.
    int left = bar.cx + 4;
    // Leaves the tree a usable column above the label. With a toolbar 100 wide and a label 40
    // wide, left starts at 104, and 104 + 40 is below 220, so it becomes 180. The input then
    // starts at 223 and a tree beside the history gets 223 - 2 - 2 = 219.
    if (label && m_bShowActionsList && left + labelWidth < 220) left = 220 - labelWidth;
    int y = y0;
    // With rc.right at 200, left at 180 and a label of 40, the input would get 200 - 223 = -23,
    // less than 48. The label then moves to x 2, one input height plus 1 above the toolbar's row,
    // and the input starts at 45.
    if (static_cast<int>(rc.right) - (left + (label ? labelWidth + 3 : 0)) < kMinInputWidth) {
        left = rc.left;
        y = y0 - inputHeight - 1;
    }
    int x = left;
    if (label) {
        label->SetWindowPos(nullptr, left, y + 1, labelWidth, inputHeight, SWP_NOZORDER | SWP_NOACTIVATE);
        x = left + labelWidth + 3;
    }
    m_input.SetWindowPos(nullptr, x, y + 2, std::max(0, static_cast<int>(rc.right) - x), inputHeight,
                         SWP_NOZORDER | SWP_NOACTIVATE);

    // The history area above the rows.
    RECT area{rc.left, rc.top, rc.right, y};
    RECT history = area;
    // With both shown, the tree stands left of the input's edge and the history starts exactly
    // above the input.
    if (m_bShowHistory && m_bShowActionsList) {
        m_tree.SetWindowPos(nullptr, area.left, area.top, std::max(0, x - 2 - static_cast<int>(area.left)),
                            area.bottom - area.top, SWP_NOZORDER | SWP_NOACTIVATE);
        history.left = x;
    }
    // Too low for any history, as when the window is a single line: both controls are hidden at
    // height 1, whatever their flags say. The return skips the code below that would show them
    // again.
    if (area.bottom - area.top <= 6) {
        m_history.SetWindowPos(nullptr, history.left, history.top, history.right - history.left, 1,
                               SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
        // The tree keeps its left edge, top and width. Its rectangle comes in screen coordinates,
        // while SetWindowPos of a child expects those of the parent.
        RECT treeRect;
        m_tree.GetWindowRect(&treeRect);
        ScreenToClient(reinterpret_cast<POINT*>(&treeRect.left));
        ScreenToClient(reinterpret_cast<POINT*>(&treeRect.right));
        m_tree.SetWindowPos(nullptr, treeRect.left, treeRect.top, treeRect.right - treeRect.left, 1,
                            SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
        return;
    }
    m_history.SetWindowPos(nullptr, history.left, history.top, history.right - history.left,
                           history.bottom - history.top,
                           SWP_NOZORDER | SWP_NOACTIVATE | (m_bShowHistory ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    // Changes only the visibility; the position was set above.
    m_tree.SetWindowPos(nullptr, 0, 0, 0, 0,
                        SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE |
                            (m_bShowActionsList ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

void CConsoleDlg::OnSize(UINT nType, int cx, int cy) {
    DefWindowProc(WM_SIZE, nType, MAKELPARAM(cx, cy));
    // Each side is remembered on its own, and only from the minimum up. With a minimum height of
    // 26, a height of 10 leaves m_lastSize.cy as it was.
    if (cx >= m_minSize.cx) m_lastSize.cx = cx;
    if (cy >= m_minSize.cy) m_lastSize.cy = cy;
    Layout();
}

// Called by WindowProc after the base class, so these limits win. Before the toolbar exists
// m_minSize has not been worked out and the system's limits stand. With the history hidden the
// largest height equals the smallest, so only the width can be dragged.
void CConsoleDlg::OnGetMinMaxInfo(MINMAXINFO* lpMMI) {
    if (!::IsWindow(m_toolbar.m_hWnd)) return;
    lpMMI->ptMinTrackSize = POINT{m_minSize.cx, m_minSize.cy};
    if (!m_bShowHistory) {
        lpMMI->ptMaxSize.y = m_minSize.cy;
        lpMMI->ptMaxTrackSize.y = m_minSize.cy;
    }
}

void CConsoleDlg::OnDestroy() {
    m_imageList.DeleteImageList();
    WriteSettings();
    // Detached while the window handle is still valid, so no bridge call can reach the object once
    // its controls are gone.
    appAttachConsole(nullptr);
    DefWindowProc(WM_DESTROY, 0, 0);
}

void CConsoleDlg::PostNcDestroy() {
    // A handed-out drag site outlives its window, inert, until the module unloads.
    if (m_bSiteHandedOut) {
        MakeInert();
        KeptSites().push_back(this);
        return;
    }
    // The object belongs to its window: it must be created with new, and nobody may use the
    // pointer after the window is destroyed.
    delete this;
}

void CConsoleDlg::OnAttach() {
    appAttachConsole(this);
}

void CConsoleDlg::OnDrawingsChanged() {
    appOnDrawingsChanged(m_hWnd);
}

// Takes the head of the list to be this very action, so the engine must call this after it has
// stored the action and before it adds another.
void CConsoleDlg::OnActionAdded(void*, int kind, int id, const char* text) {
    // The bridge's node is the entry's data; the tree keeps list positions, and the newest action is
    // at the head of the list of all actions.
    if (::IsWindow(m_tree.m_hWnd)) m_tree.AddAction(recentFirst(1), kind, id, text);
    recentMenus().ResetBrowsing();
}

// ---- input ---------------------------------------------------------------------------------------

void CConsoleDlg::SetInputText(const char* text) {
    m_settingInput = 1;
    m_input.SetWindowText(text ? text : "");
    m_settingInput = 0;
    m_input.SendMessage(EM_SETSEL, 0, -1);
    m_bInputModified = 0;
}

void CConsoleDlg::RunText(const char* text, BOOL synchronous) {
    SetInputText(text);
    // Must follow SetInputText, which clears the flag; without it OnOK would run "*Enter*" instead
    // of the text. In the posted case the text waits in the input until the message is handled, so
    // a second call before then replaces it.
    m_bInputModified = 1;
    if (synchronous)
        SendMessage(WM_COMMAND, IDOK, 0);
    else
        PostMessage(WM_COMMAND, IDOK, 0);
}

// Replaces the base handler, which would end the dialog. The text is read, echoed as ">text",
// cleared from the input and only then run, so a text that the command itself puts into the input
// is not wiped. Input that is empty or was not modified runs as "*Enter*" and is not echoed.
void CConsoleDlg::OnOK() {
    // Taken before the command runs, because the command may move the focus.
    const HWND focus = ::GetFocus();
    CString text;
    if (m_bInputModified) m_input.GetWindowText(text);
    if (!text.IsEmpty()) PrintText(">" + text, -1);
    m_settingInput = 1;
    m_input.SetWindowText("");
    m_settingInput = 0;
    if (text.IsEmpty()) text = "*Enter*";
    text = recentMenus().MapRecalledText(text);
    if (!commandRunText(text, m_hWnd, 1, -1, 0)) {
        PrintText("Invalid input", -1);
        promptNewLine();
    }
    m_bInputModified = 0;
    appTrackInputFocus(0, m_input.m_hWnd, focus);
}

// Replaces the base handler, so Escape does not close the window. Whether the input was empty must
// be read before it is cleared: the answer goes to commandRunText as 1 or 0, and only an input
// that held text passes the focus back to the main window.
void CConsoleDlg::OnCancel() {
    const BOOL wasEmpty = ::GetWindowTextLengthA(m_input.m_hWnd) == 0;
    m_settingInput = 1;
    m_input.SetWindowText("");
    m_settingInput = 0;
    commandRunText("*Cancel*", m_hWnd, wasEmpty ? 1 : 0, -1, 0);
    m_bInputModified = 0;
    if (!wasEmpty)
        if (HWND main = appGetMainWindow()) ::SetFocus(main);
}

void CConsoleDlg::OnInputChange() {
    // The window's own changes of the input are not the user's.
    if (m_settingInput) return;
    const WORD type = commandInspectorBarIsActive() ? commandInspectorBarGetFieldType() : WORD(0);
    // A finished text is submitted by a space when no inspector bar is active, or when its field
    // is of type 1 or 6. In the other field types the text is not tested and a space simply stays
    // in it.
    if (!commandInspectorBarIsActive() || type == 1 || type == 6) {
        CString text;
        m_input.GetWindowText(text);
        if (appShouldSubmitOnSpace(text, 0, 0)) {
            // Set before the post, so OnOK reads the text. Posting lets the control finish this
            // change before OnOK clears it.
            m_bInputModified = 1;
            PostMessage(WM_COMMAND, IDOK, 0);
            return;
        }
    }
    m_bInputModified = 1;
}

// ---- history -------------------------------------------------------------------------------------

void CConsoleDlg::PrintText(const char* text, int length) {
    const CString line = text ? (length < 0 ? CString(text) : CString(text, length)) : CString();
    // A line equal to the previous one, ignoring case, is dropped. An empty or null text prints
    // nothing but resets the comparison: "A", "A" shows one line, while "A", "", "A" shows two.
    if (line.CompareNoCase(m_lastPrinted) == 0) return;
    m_lastPrinted = line;
    if (line.IsEmpty() || !::IsWindow(m_history.m_hWnd)) return;
    // SFF_SELECTION replaces whatever is selected, so the caret is first moved to the end;
    // otherwise the new line would overwrite text the user has marked. EM_STREAMIN returns only
    // when the stream is done, so the local source lives long enough.
    const auto stream = [this](const char* piece, LONG size) {
        // Past the end: the caret goes to the end of the text.
        CHARRANGE end{0x7FFFFFFF, 0x7FFFFFFF};
        m_history.SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
        StreamSource source{piece, size};
        EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&source), 0, &ReadStream};
        m_history.SendMessage(EM_STREAMIN, SF_TEXT | SFF_SELECTION, reinterpret_cast<LPARAM>(&es));
    };
    // The line break goes before a new line, not after it, so the history never ends in a blank
    // line.
    if (::GetWindowTextLengthA(m_history.m_hWnd) > 0) stream("\r\n", 2);
    stream(line, line.GetLength());
    const LRESULT lines = m_history.SendMessage(EM_GETLINECOUNT, 0, 0);
    // The caret goes to the start of the last line, not its end, so a long line does not scroll
    // the view sideways. With 3 lines the index asked for is 2.
    const LONG start = static_cast<LONG>(m_history.SendMessage(EM_LINEINDEX, static_cast<WPARAM>(lines - 1), 0));
    CHARRANGE caret{start, start};
    m_history.SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&caret));
    m_history.SendMessage(EM_SCROLLCARET, 0, 0);
}

// ---- commands and their state ------------------------------------------------------------------------

BOOL CConsoleDlg::OnCmdMsg(UINT nID, int nCode, LRESULT* pResult) {
    if (nCode == CN_COMMAND) {
        // The ids and the flags do not match by name: SHOW_TOOLS switches m_bShowCommands and
        // SHOW_COMMANDS switches m_bShowOptions. The update branch below must use the same pairs,
        // or a button shows the state of another.
        int* flag = nID == ID_CONSOLE_SHOW_TOOLS      ? &m_tree.m_bShowCommands
                    : nID == ID_CONSOLE_SHOW_POINTS   ? &m_tree.m_bShowPoints
                    : nID == ID_CONSOLE_SHOW_COMMANDS ? &m_tree.m_bShowOptions
                                                      : nullptr;
        if (flag) {
            *flag = !*flag;
            if (::IsWindow(m_tree.m_hWnd)) m_tree.Rebuild();
            return TRUE;
        }
        // The button that opens the recent commands menu is left out, so it reaches
        // OnRecentCommands. An id that RunRecentItem does not know falls through to the normal
        // routing.
        if (nID != ID_CONSOLE_RECENT_COMMANDS && nID >= 60000 && nID <= 61300 && RunRecentItem(nID)) return TRUE;
    } else if (nCode == static_cast<int>(CN_UPDATE_COMMAND_UI)) {
        CCmdUI* ui = CCmdUI::Current();
        if (ui) {
            switch (nID) {
            case ID_CONSOLE_ACTIONS_LIST:
            case ID_CONSOLE_SHOW_HISTORY:
            case ID_CONSOLE_SHOW_TOOLS:
            case ID_CONSOLE_SHOW_POINTS:
            case ID_CONSOLE_SHOW_COMMANDS: {
                const int on = nID == ID_CONSOLE_ACTIONS_LIST   ? m_bShowActionsList
                               : nID == ID_CONSOLE_SHOW_HISTORY ? m_bShowHistory
                               : nID == ID_CONSOLE_SHOW_TOOLS   ? m_tree.m_bShowCommands
                               : nID == ID_CONSOLE_SHOW_POINTS  ? m_tree.m_bShowPoints
                                                                : m_tree.m_bShowOptions;
                // MFC greys a button whose command has no handler in the message map, which would
                // include the three filters.
                ui->Enable(TRUE);
                ui->SetCheck(on ? 1 : 0);
                return TRUE;
            }
            case ID_CONSOLE_RECENT_COMMANDS:
                ui->Enable(TRUE);
                return TRUE;
            case ID_CONSOLE_RECENT_INPUT:
                ui->Enable(HasRecentInput());
                return TRUE;
            default:
                break;
            }
        }
    }
    return CDialog::OnCmdMsg(nID, nCode, pResult);
}

// Stops at the first entry of kind 7 or 8. When there is none, it walks the whole list at each
// update of the button.
BOOL CConsoleDlg::HasRecentInput() const {
    POSITION position = recentFirst(0);
    int kind = 0, id = 0;
    CString text;
    while (position && recentNext(&position, &kind, &id, &text, 0))
        if (kind == 7 || kind == 8) return TRUE;
    return FALSE;
}

// A recent-command item, the Repeat item (the command before the latest) or a recent-input item.
BOOL CConsoleDlg::RunRecentItem(UINT nID) {
    CRecentMenus& menus = recentMenus();
    int kind = 0, id = 0;
    CString text;
    BOOL found = FALSE;
    // An id inside one of the two fixed ranges is looked up only in the list of that range. Any
    // other id up to 61000 is tried as a command, as Repeat and as input, in that order. Repeat
    // takes the entry at m_commandFirst + 1, because the latest command stands at m_commandFirst.
    if (nID >= kFirstCommandItem && nID <= kLastCommandItem) {
        found = menus.IsCommandId(nID) && menus.GetCommandEntry(nID, &kind, &id, &text);
    } else if (nID >= kFirstInputItem && nID <= kLastInputItem) {
        found = menus.IsInputId(nID) && menus.GetInputEntry(nID, &kind, &id, &text);
    } else if (nID <= 61000) {
        if (menus.IsCommandId(nID))
            found = menus.GetCommandEntry(nID, &kind, &id, &text);
        else if (menus.IsRepeatId(nID))
            found = menus.GetCommandEntry(menus.m_commandFirst + 1, &kind, &id, &text);
        else if (menus.IsInputId(nID))
            found = menus.GetInputEntry(nID, &kind, &id, &text);
    }
    if (!found) return FALSE;
    RunText(text, TRUE);
    return TRUE;
}

// Asks the host to open the alias page. With no main window, a negative page id or a zero answer
// from the host, the settings file is opened for editing instead.
void CConsoleDlg::OnEditAliases() {
    const HWND main = appGetMainWindow();
    const int page = appGetAliasPageId();
    if (main && page >= 0 && ::SendMessageA(main, appMsgExternalUi(), 3, page) != 0) return;
    appOpenSettingsFile();
}

void CConsoleDlg::OnActionsList() {
    m_bShowActionsList = !m_bShowActionsList;
    Layout();
}

void CConsoleDlg::OnShowHistory() {
    m_bShowHistory = !m_bShowHistory;
    RECT window;
    GetWindowRect(&window);
    int width = window.right - window.left, height = window.bottom - window.top;
    // A window wider than high gives up height, any other gives up width. One of 800 by 104 with a
    // minimum of 200 by 26 shrinks to 800 by 26 when the history is hidden.
    if (width > height)
        height = m_bShowHistory ? m_lastSize.cy : m_minSize.cy;
    else
        width = m_bShowHistory ? m_lastSize.cx : m_minSize.cx;
    if (width != window.right - window.left || height != window.bottom - window.top)
        SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Only a window object that already exists in the permanent map can turn out to be a frame;
    // otherwise the result is null and no layout is forced.
    if (auto* frame = dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(appGetMainWindow())))
        frame->RecalcLayout(TRUE);
}

// ---- menus through the host --------------------------------------------------------------------------

void CConsoleDlg::ShowHostMenu(HMENU menu, UINT flags, int x, int y) {
    const HWND main = appGetMainWindow();
    if (!main || !menu) return;
    // Six 32-bit words, in this order: menu, flags, x, y, the chosen command and the owner window.
    // The fifth goes out as 0 and is read after the call; if still 0, nothing was chosen. The
    // command is posted, so it runs after the caller has finished with its menu.
    DWORD block[6] = {HandleWord(menu), flags | kHostMenuFlags, static_cast<DWORD>(x), static_cast<DWORD>(y), 0,
                      HandleWord(m_hWnd)};
    ::SendMessageA(main, ShowMenuMessage(), 0, reinterpret_cast<LPARAM>(block));
    if (block[4]) PostMessage(WM_COMMAND, block[4], 0);
}

void CConsoleDlg::ShowHistoryMenu() {
    HMENU bar = LoadMenuA(appGetResourceModule(), MAKEINTRESOURCEA(IDR_CONSOLE_HISTORY_MENU));
    if (!bar) return;
    if (HMENU popup = GetSubMenu(bar, 0)) {
        recentMenus().AttachCommandsSubmenu(popup, 0);
        recentMenus().AttachInputSubmenu(popup, 0);
        POINT cursor;
        ::GetCursorPos(&cursor);
        ShowHostMenu(popup, 2, cursor.x, cursor.y);
    }
    DestroyMenu(bar);
}

void CConsoleDlg::ShowRecentMenu(UINT buttonId) {
    CRecentMenus& menus = recentMenus();
    const bool commands = buttonId == ID_CONSOLE_RECENT_COMMANDS;
    // The menu is built afresh on each click, and nothing opens when it has no entries.
    if ((commands ? menus.BuildCommandsMenu(0) : menus.BuildInputMenu(0)) <= 0) return;
    RECT button{0, 0, 0, 0};
    m_toolbar.GetItemRect(m_toolbar.CommandToIndex(buttonId), &button);
    m_toolbar.ClientToScreen(reinterpret_cast<POINT*>(&button.left));
    m_toolbar.ClientToScreen(reinterpret_cast<POINT*>(&button.right));
    ShowHostMenu(commands ? menus.m_commandsMenu.GetSafeHmenu() : menus.m_inputMenu.GetSafeHmenu(), 34, button.right,
                 button.top);
}

void CConsoleDlg::OnRecentCommands() {
    ShowRecentMenu(ID_CONSOLE_RECENT_COMMANDS);
}

void CConsoleDlg::OnRecentInput() {
    ShowRecentMenu(ID_CONSOLE_RECENT_INPUT);
}

// ---- notifications and the host's questions ------------------------------------------------------------

BOOL CConsoleDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header && (header->code == TTN_NEEDTEXTA || header->code == TTN_NEEDTEXTW))
        return OnToolTipText(header, pResult);
    // The enabled key and mouse events all arrive here. A result of 0 lets the rich edit handle
    // each of them as usual, so the right click only adds the menu.
    if (header && header->code == EN_MSGFILTER && header->idFrom == IDC_CONSOLE_HISTORY) {
        const auto* filter = reinterpret_cast<MSGFILTER*>(lParam);
        if (filter->msg == WM_RBUTTONUP) ShowHistoryMenu();
        *pResult = 0;
        return TRUE;
    }
    return CDialog::OnNotify(wParam, lParam, pResult);
}

BOOL CConsoleDlg::OnToolTipText(NMHDR* pNMHDR, LRESULT* pResult) {
    const bool wide = pNMHDR->code == TTN_NEEDTEXTW;
    UINT flags = wide ? reinterpret_cast<NMTTDISPINFOW*>(pNMHDR)->uFlags : reinterpret_cast<NMTTDISPINFOA*>(pNMHDR)->uFlags;
    UINT_PTR id = pNMHDR->idFrom;
    // With this flag idFrom is a window handle, not an id, and has to be turned into the control's
    // id first.
    if (flags & TTF_IDISHWND) id = static_cast<UINT_PTR>(::GetDlgCtrlID(reinterpret_cast<HWND>(id)));
    if (id == 0) return FALSE;
    CString text;
    if (id == IDC_CONSOLE_TOOLBAR && ::IsWindow(m_toolbar.m_hWnd)) {
        POINT cursor;
        ::GetCursorPos(&cursor);
        m_toolbar.ScreenToClient(&cursor);
        // The whole toolbar can be the tool, so the button is found from the cursor. Between
        // buttons the index is negative and the tip text stays empty.
        const int index = static_cast<int>(m_toolbar.SendMessage(TB_HITTEST, 0, reinterpret_cast<LPARAM>(&cursor)));
        if (index >= 0) {
            const UINT command = m_toolbar.GetItemID(index);
            if (command) text = ResourceString(command);
        }
    }
    // The text is cut to the notification's room and always terminated.
    if (wide) {
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(pNMHDR);
        // szText holds 80 characters, so a text of 100 is cut to 79 and the terminator goes to
        // index 79. The cast to unsigned char keeps characters above 127 from becoming negative
        // before the conversion.
        const size_t room = std::size(info->szText) - 1;
        size_t n = 0;
        for (; n < room && n < static_cast<size_t>(text.GetLength()); ++n)
            info->szText[n] = gx::Cp1252ToWide(static_cast<unsigned char>(text[static_cast<int>(n)]));
        info->szText[n] = 0;
    } else {
        auto* info = reinterpret_cast<NMTTDISPINFOA*>(pNMHDR);
        const size_t room = std::size(info->szText) - 1;
        const size_t n = std::min(room, static_cast<size_t>(text.GetLength()));
        std::memcpy(info->szText, static_cast<LPCSTR>(text), n);
        info->szText[n] = '\0';
    }
    *pResult = 0;
    ::SetWindowPos(pNMHDR->hwndFrom, HWND_TOP, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOSIZE | SWP_NOMOVE);
    return TRUE;
}

// Fills the caller's block of LONGs, which must have at least 7 entries, and answers 1 when it did
// and 0 when there is no image. Id 0 asks for the image size, 16 by 16. For a recent command or
// Repeat, the host is asked with the id of the entry, and it fills the same block.
LRESULT CConsoleDlg::OnGetCommandImage(WPARAM wParam, LPARAM lParam) {
    auto* block = reinterpret_cast<LONG*>(lParam);
    if (!block) return 0;
    const UINT id = static_cast<UINT>(wParam);
    if (id == 0) {
        block[0] = 16;
        block[1] = 16;
        return 1;
    }
    CRecentMenus& menus = recentMenus();
    int kind = 0, entryId = 0;
    CString text;
    const BOOL recent = menus.IsCommandId(id) ? menus.GetCommandEntry(id, &kind, &entryId, &text)
                        : menus.IsRepeatId(id)
                            ? menus.GetCommandEntry(menus.m_commandFirst + 1, &kind, &entryId, &text)
                            : FALSE;
    if (recent) {
        const HWND main = appGetMainWindow();
        return main ? ::SendMessageA(main, CommandImageMessage(), static_cast<WPARAM>(entryId), lParam) : 0;
    }
    if (!m_imageList.GetSafeHandle()) return 0;
    int index = -1;
    // The indexes are positions in the IDB_CONSOLE_IMAGES strip, so both must change together.
    switch (id) {
    case ID_CONSOLE_ACTIONS_LIST: index = 0; break;
    case ID_CONSOLE_RECENT_COMMANDS: index = 1; break;
    case ID_CONSOLE_RECENT_INPUT: index = 2; break;
    case ID_CONSOLE_COPY_SELECTED: index = 3; break;
    case ID_CONSOLE_PASTE_HISTORY: index = 4; break;
    default: return 0;
    }
    block[1] = 4;
    block[5] = static_cast<LONG>(HandleWord(m_imageList.GetSafeHandle()));
    block[6] = index;
    return 1;
}

// Writes the text for a command into the caller's buffer and returns 0 in every case. A recent
// command uses the host's text, Repeat puts its own word before the host's text, and all recent
// inputs share one string. Other ids use the string resource of the same number, and the initial
// text stays when nothing is found.
LRESULT CConsoleDlg::OnGetCommandString(WPARAM wParam, LPARAM lParam) {
    auto* buffer = reinterpret_cast<char*>(lParam);
    if (!buffer) return 0;
    const UINT id = static_cast<UINT>(wParam);
    CString text = "Prompt\nTooltip";
    CRecentMenus& menus = recentMenus();
    int kind = 0, entryId = 0;
    CString entry;
    // The host's text of a command, empty when it has none.
    const auto hostText = [](int command) {
        const HWND main = appGetMainWindow();
        if (!main) return CString();
        char answer[kCommandStringRoom] = "";
        ::SendMessageA(main, CommandStringMessage(), static_cast<WPARAM>(command), reinterpret_cast<LPARAM>(answer));
        // The host fills the buffer, so it is terminated here before it is read as a string.
        answer[kCommandStringRoom - 1] = '\0';
        return CString(answer);
    };
    if (menus.IsCommandId(id) && menus.GetCommandEntry(id, &kind, &entryId, &entry)) {
        const CString host = hostText(entryId);
        if (!host.IsEmpty()) text = host;
    } else if (menus.IsRepeatId(id)) {
        CString host;
        if (menus.GetCommandEntry(menus.m_commandFirst + 1, &kind, &entryId, &entry)) host = hostText(entryId);
        text = ResourceString(IDS_CONSOLE_REPEAT) + " " + host;
    } else if (id >= kFirstInputItem && id <= kLastInputItem) {
        text = ResourceString(ID_CONSOLE_USE_RECENT_POINT);
    } else {
        const CString own = ResourceString(id);
        if (!own.IsEmpty()) text = own;
    }
    // At most the buffer's room, terminated within it.
    const size_t n = std::min(static_cast<size_t>(kCommandStringRoom - 1), static_cast<size_t>(text.GetLength()));
    std::memcpy(buffer, static_cast<LPCSTR>(text), n);
    buffer[n] = '\0';
    return 0;
}

// The registered messages get their ids at run time and are compared here before the normal
// dispatch. WM_GETMINMAXINFO goes to the base class first, so that OnGetMinMaxInfo can overwrite
// its limits.
LRESULT CConsoleDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == CommandImageMessage()) return OnGetCommandImage(wParam, lParam);
    if (message == CommandStringMessage()) return OnGetCommandString(wParam, lParam);
    if (message == WM_GETMINMAXINFO) {
        const LRESULT result = CDialog::WindowProc(message, wParam, lParam);
        OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
        return result;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
