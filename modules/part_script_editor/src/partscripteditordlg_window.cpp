// The palette window's own parts: its initialisation, layout, the path field and status row, the
// error list, the toolbar tips and the enabling of the commands.
#include "partscripteditordlg.h"

#include "psmresources.h"
#include "psmsyntax.h"
#include "resource.h"

#include <coredb.h>
#include <coredb/drawings.h>
#include <gxwin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

DrawingStruct* WindowActiveDrawing() {
    AppStruct* app = AppGetCurrentApp();
    return app ? AppRecActiveDrawing(app) : nullptr;
}

// A window's rectangle in its parent's client coordinates.
struct WindowBox : RECT {
    // Lets a box be handed straight to calls that take an LPCRECT, such as SetToolRect.
    operator LPCRECT() const { return this; }
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

WindowBox WindowRectIn(CWnd& child, CWnd* parent) {
    WindowBox r{};
    ::GetWindowRect(child.m_hWnd, &r);
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    ::ScreenToClient(parent->m_hWnd, &corners[0]);
    ::ScreenToClient(parent->m_hWnd, &corners[1]);
    r.left = corners[0].x;
    r.top = corners[0].y;
    r.right = corners[1].x;
    r.bottom = corners[1].y;
    return r;
}

// The list box's text of an item.
CString ListText(CListBox& list, int index) {
    const int length = static_cast<int>(list.SendMessage(LB_GETTEXTLEN, index, 0));
    // The list box answers LB_ERR, which is -1, for an index it does not have; the caller then
    // gets an empty text.
    if (length < 0) return CString();
    CString text;
    // One more than the length, for the terminating NUL that LB_GETTEXT writes.
    LPSTR buffer = text.GetBuffer(length + 1);
    list.SendMessage(LB_GETTEXT, index, reinterpret_cast<LPARAM>(buffer));
    text.ReleaseBuffer();
    return text;
}

} // namespace

BOOL PartScriptEditorDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(PsmLoadString(IDS_PPM_DESCRIPTION));
    // The controls are attached before anything else, since the fonts, tips and status below work
    // through these members and the layout code returns early without them.
    m_edit.SubclassEdit(IDC_PPM_EDIT, this);
    m_errorList.SubclassDlgItem(IDC_PPM_ERRORS, this);
    m_codeInfo.SubclassDlgItem(IDC_PPM_CODEINFO, this);
    m_column.SubclassDlgItem(IDC_PPM_COLUMN, this);
    m_line.SubclassDlgItem(IDC_PPM_LINE, this);
    m_path.SubclassDlgItem(IDC_PPM_PATH, this);
    {
        CPsmResourceScope resources;
        CreateBars();
    }
    // The script's face; its event mask adds changes, keys and mouse.
    CHARFORMATA face{};
    face.cbSize = sizeof face;
    // Only the face is marked valid, so the control keeps its default size and colour.
    face.dwMask = CFM_FACE;
    std::strcpy(face.szFaceName, "Courier New");
    m_edit.SetDefaultCharFormat(face);
    // The new bits are added to those already set. Key and mouse events are what make a rich edit
    // send EN_MSGFILTER; without them the line and column would not follow the caret.
    m_edit.SetEventMask(m_edit.GetEventMask() | ENM_CHANGE | ENM_KEYEVENTS | ENM_MOUSEEVENTS);
    m_edit.RegisterDropTarget(this);
    // The tips of the path field and the status row.
    if (m_toolTip.Create(this, TTS_ALWAYSTIP)) {
        m_toolTip.SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        m_toolTip.Activate(TRUE);
        m_toolTip.SetDelayTime(TTDT_INITIAL, 200);
        m_toolTip.SetDelayTime(TTDT_RESHOW, 1);
        const struct {
            CWnd* control;
            UINT id;
            UINT text;
        } tools[] = {{&m_path, IDC_PPM_PATH, IDS_PPM_TIP_PATH},
                     {&m_codeInfo, IDC_PPM_CODEINFO, IDS_PPM_TIP_CODEINFO},
                     {&m_line, IDC_PPM_LINE, IDS_PPM_TIP_LINE},
                     {&m_column, IDC_PPM_COLUMN, IDS_PPM_TIP_COLUMN}};
        for (const auto& tool : tools) {
            const WindowBox r = WindowRectIn(*tool.control, this);
            // Each tool is an area of the dialog, not a window, so it does not move with its
            // control. The layout methods set the rectangle again under the same id.
            m_toolTip.AddTool(this, PsmLoadString(tool.text), &r, tool.id);
        }
    }
    UpdateControls();
    return TRUE;
}

BOOL PartScriptEditorDlg::CreateBars() {
    // The second bar is not tried when the first fails, which is why users of either bar check its
    // window first.
    return CreatePaletteBar(m_mainBar, this, IDC_PPM_MAINBAR, IDR_PPM_MAINBAR, 10, 10) &&
           CreatePaletteBar(m_identifierBar, this, IDC_PPM_IDENTBAR, IDR_PPM_IDENTBAR, 10, 10);
}

// ---- the path field and the status row -----------------------------------------------------------

void PartScriptEditorDlg::UpdateControls() {
    // May be called before the dialog's controls exist.
    if (!m_path.m_hWnd) return;
    CString text = m_scriptPath.IsEmpty() ? PsmLoadString(IDS_PPM_NO_FILE) : m_scriptPath;
    if (m_edit.m_hWnd && m_edit.GetModify()) text += " *";
    m_path.SetWindowText(text);
    RefreshStatus();
}

void PartScriptEditorDlg::RefreshStatus() {
    if (!m_edit.m_hWnd || !m_line.m_hWnd) return;
    LONG position = 0;
    POINT caret{0, 0};
    // A selection's range does not tell at which end the caret stands, so with the focus in the
    // editor the caret's own point is turned into a position. Without the focus there is no caret
    // of the editor to ask, and the selection's end serves instead.
    if (::GetFocus() == m_edit.m_hWnd && GetCaretPos(&caret)) {
        POINTL at{caret.x, caret.y};
        position = static_cast<LONG>(m_edit.SendMessage(EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&at)));
    } else {
        CHARRANGE selection{0, 0};
        m_edit.GetSel(selection);
        position = selection.cpMax;
    }
    const LONG line = static_cast<LONG>(m_edit.SendMessage(EM_EXLINEFROMCHAR, 0, position));
    // Both numbers count from 0 and are shown from 1: position 57 in a line that starts at 50 is
    // column 7 and reads "Col:8".
    const LONG column = position - m_edit.LineIndex(line);
    CString text;
    text.Format("Ln:%d", line + 1);
    m_line.SetWindowText(text);
    text.Format("Col:%d", column + 1);
    m_column.SetWindowText(text);
    RECT client{};
    GetClientRect(&client);
    // Laid out again because the new texts may need more width.
    LayoutStatusRow(client.right, client.bottom);

    // There are no classes until the text has been coloured once.
    if (!m_snapshot.classes) return;
    CHARRANGE selection{0, 0};
    m_edit.GetSel(selection);
    // The text may have grown since it was coloured. The clamp may land on length itself, which is
    // valid because the class array has one more word than the text, a terminating 0.
    const LONG at = std::clamp<LONG>(position, 0, m_snapshot.length);
    const PsmClassRow* row = PsmRowOfWord(m_snapshot.classes[at]);
    if (!row) {
        m_codeInfo.SetWindowText("");
        return;
    }
    const std::string_view script(m_snapshot.text ? m_snapshot.text : "", static_cast<size_t>(m_snapshot.length));
    const LONG start = std::clamp<LONG>(selection.cpMin, 0, m_snapshot.length);
    const std::string token = PsmClassToken(script, m_snapshot.classes, start, row->mask);
    // The class's name from the string table, the compiled-in one when the table lacks it.
    CString className = PsmLoadString(row->stringId);
    if (className.IsEmpty()) className = row->name;
    m_codeInfo.SetWindowText(CodeInfoText(className, token, row->mask == PsmMaskOfName("Identifier")));
}

void PartScriptEditorDlg::LayoutStatusRow(int width, int height) {
    if (!m_column.m_hWnd || !m_line.m_hWnd) return;
    // A static grows to 1.1 x its text's height and 1.25 x its width when that is larger.
    auto fit = [this](CWnd& control) {
        const WindowBox r = WindowRectIn(control, this);
        CString text;
        control.GetWindowText(text);
        CClientDC dc(&control);
        // A new DC starts with the system font, so the control's own must be selected to measure
        // what will be drawn, and put back before the DC goes.
        CFont* font = control.GetFont();
        CFont* old = font ? dc.SelectObject(font) : nullptr;
        // An empty text is measured as one space, so it still has a height.
        const CSize extent = dc.GetTextExtent(text.IsEmpty() ? CString(" ") : text);
        if (old) dc.SelectObject(old);
        // The present size is the lower limit, so a static grows but does not shrink again. An
        // extent of 40 x 16 asks for 50 x 18; a control of 45 x 20 becomes 50 x 20.
        return CSize(std::max<int>(r.Width(), static_cast<int>(std::lround(extent.cx * 1.25))),
                     std::max<int>(r.Height(), static_cast<int>(std::lround(extent.cy * 1.1))));
    };
    const CSize column = fit(m_column);
    const CSize line = fit(m_line);
    const int y = height - column.cy - 5;
    const UINT keep = SWP_NOZORDER | SWP_NOACTIVATE;
    int codeInfoX = 10;
    if (m_identifierBar.m_hWnd) {
        SIZE size{0, 0};
        m_identifierBar.SendMessage(TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&size));
        m_identifierBar.SetWindowPos(nullptr, 10, y, size.cx, size.cy, keep);
        // The code info starts 5 pixels right of the toolbar: a bar 46 wide puts it at 61. Without
        // the bar it starts at 10.
        codeInfoX = 10 + size.cx + 5;
    }
    // Placed from the right edge inwards: with a width of 400 and both statics 50 wide, the column
    // stands at 340 and the line at 285. The code info takes what is left, 219 pixels when it
    // starts at 61.
    int columnX = width - column.cx - 10;
    int lineX = columnX - 5 - line.cx;
    // In a row too narrow for all of it the line and column stay right of the toolbar, where they can
    // be read, and the row's right end is cut instead.
    if (lineX < codeInfoX) {
        lineX = codeInfoX;
        columnX = lineX + line.cx + 5;
    }
    m_column.SetWindowPos(nullptr, columnX, y, column.cx, column.cy, keep);
    m_line.SetWindowPos(nullptr, lineX, y, line.cx, line.cy, keep);
    if (m_codeInfo.m_hWnd)
        m_codeInfo.SetWindowPos(nullptr, codeInfoX, y, std::max(0, lineX - 5 - codeInfoX), line.cy, keep);
    if (m_toolTip.m_hWnd) {
        m_toolTip.SetToolRect(this, IDC_PPM_CODEINFO, WindowRectIn(m_codeInfo, this));
        m_toolTip.SetToolRect(this, IDC_PPM_LINE, WindowRectIn(m_line, this));
        m_toolTip.SetToolRect(this, IDC_PPM_COLUMN, WindowRectIn(m_column, this));
    }
}

// Works from the outside in: the path field at the top, the status row at the bottom, the error
// list above that row, and the editor in whatever height remains.
void PartScriptEditorDlg::Layout(int width, int height) {
    // Size messages can arrive before OnInitDialog has attached the controls.
    if (!m_edit.m_hWnd) return;
    const UINT keep = SWP_NOZORDER | SWP_NOACTIVATE;
    if (m_mainBar.m_hWnd) m_mainBar.SetWindowPos(nullptr, 10, 10, 0, 0, keep | SWP_NOSIZE);
    WindowBox path = WindowRectIn(m_path, this);
    m_path.SetWindowPos(nullptr, 10, 40, std::max(0, width - 20), path.Height(), keep);
    // Read again after the move, since both the tip's area and the editor's top depend on the new
    // place.
    path = WindowRectIn(m_path, this);
    if (m_toolTip.m_hWnd) m_toolTip.SetToolRect(this, IDC_PPM_PATH, path);
    // Must precede the next reads: the column field's top is the line from which the list and the
    // editor are measured upwards.
    LayoutStatusRow(width, height);
    const WindowBox status = WindowRectIn(m_column, this);
    const WindowBox editor = WindowRectIn(m_edit, this);
    int listTop = status.top;
    if (::IsWindowVisible(m_errorList.m_hWnd)) {
        const int items = m_errorList.GetCount();
        const int itemHeight = m_errorList.GetItemHeight(0);
        // Room for one row more than there are: 3 rows of 16 pixels ask for 64. If that reaches
        // the editor's height before this layout, say 60, the list gets half of it, 30.
        int listHeight = (items + 1) * itemHeight;
        if (listHeight >= editor.Height()) listHeight = editor.Height() / 2;
        listTop = status.top - 5 - listHeight;
        m_errorList.SetWindowPos(nullptr, 10, listTop, std::max(0, width - 10), listHeight, keep);
    } else {
        // A hidden list is still parked above the status row as a strip 5 pixels high, so that the
        // editor's height follows from listTop in both cases.
        listTop = status.top - 5;
        m_errorList.SetWindowPos(nullptr, 10, listTop, std::max(0, width - 10), 5, keep | SWP_NOREDRAW);
    }
    const int editTop = path.bottom + 5;
    // With the path field ending at 60 and listTop at 295, the editor starts at 65 and is 225
    // high. In a window too small for that the height stops at 0.
    m_edit.SetWindowPos(nullptr, 10, editTop, std::max(0, width - 20), std::max(0, listTop - 5 - editTop), keep);
}

void PartScriptEditorDlg::OnSize(UINT, int cx, int cy) {
    Layout(cx, cy);
}

// ---- the error list ---------------------------------------------------------------------------------

void PartScriptEditorDlg::ClearErrors() {
    DeleteDebugContext();
    // Only the rows go; the list stays shown or hidden as it was, and nothing is laid out again.
    if (m_errorList.m_hWnd) m_errorList.ResetContent();
}

// Removes the rows of the current script and keeps those of other files; without a path there is
// no name to match, so every row goes.
void PartScriptEditorDlg::ForgetErrors() {
    DeleteDebugContext();
    if (!m_errorList.m_hWnd) return;
    if (m_scriptPath.IsEmpty()) {
        m_errorList.ResetContent();
        return;
    }
    if (!::IsWindowVisible(m_errorList.m_hWnd)) return;
    const size_t separator = gx::LastSeparator(static_cast<LPCSTR>(m_scriptPath));
    CString prefix = separator == std::string::npos ? m_scriptPath : m_scriptPath.Mid(static_cast<int>(separator) + 1);
    // The colon ends the name, so for box.ppm the row "Box.ppm: 5" matches, as case is ignored,
    // and "box.ppm2: 5" does not.
    prefix += ":";
    // Runs backwards because deleting a row moves the later ones up.
    for (int i = m_errorList.GetCount() - 1; i >= 0; --i) {
        const CString entry = ListText(m_errorList, i);
        if (entry.GetLength() >= prefix.GetLength() && entry.Left(prefix.GetLength()).CompareNoCase(prefix) == 0)
            m_errorList.DeleteString(i);
    }
    // With the last row gone the list is hidden and its space returns to the editor.
    if (m_errorList.GetCount() == 0) {
        ::ShowWindow(m_errorList.m_hWnd, SW_HIDE);
        RECT client{};
        GetClientRect(&client);
        Layout(client.right, client.bottom);
    }
}

void PartScriptEditorDlg::GoToError() {
    const int index = m_errorList.GetCurSel();
    if (index < 0) return;
    const CString entry = ListText(m_errorList, index);
    // The last colon is the one before the line number, even if the name holds another.
    const int colon = entry.ReverseFind(':');
    if (colon < 0) return;
    const size_t separator = gx::LastSeparator(static_cast<LPCSTR>(m_scriptPath));
    const CString folder = separator == std::string::npos ? CString() : m_scriptPath.Left(static_cast<int>(separator) + 1);
    // Rows carry names without a folder, so a file is looked for beside the current script.
    const CString path = folder + entry.Left(colon);
    CString number = entry.Mid(colon + 1);
    number.Trim();
    const int line = std::atoi(number) - 1;
    if (path != m_scriptPath) {
        // Loading replaces the text, so changes are offered for saving first, and a refusal leaves
        // editor and caret alone.
        if (!PromptSave(TRUE)) return;
        // A file that cannot be loaded leaves the current text: the caret still goes to the line.
        LoadFile(path);
    }
    m_edit.PostMessage(WM_SETPPMCARET, 0, static_cast<LPARAM>(line));
    // The path and the modified flag may have changed, and the update handlers decide by them.
    UpdateDialogControls(this, FALSE);
    if (m_mainBar.m_hWnd) m_mainBar.OnUpdateCmdUI(this, FALSE);
    if (m_identifierBar.m_hWnd) m_identifierBar.OnUpdateCmdUI(this, FALSE);
}

void PartScriptEditorDlg::OnErrorListDblClk() {
    GoToError();
}

// ---- commands' tips and enabling ----------------------------------------------------------------------

CString PartScriptEditorDlg::ToolTipText(UINT command) {
    // The target is resolved anew for each tip, so the text follows the present selection;
    // m_targetSymbolId is not changed by asking.
    if (command == ID_PPM_PLAY)
        return PsmLoadString(m_updateMode && ResolveTarget() ? IDS_PPM_TIP_UPDATE : IDS_PPM_TIP_INSERT);
    return PsmLoadString(command);
}

BOOL PartScriptEditorDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header && (header->code == TTN_NEEDTEXTA || header->code == TTN_NEEDTEXTW)) {
        CToolBarEx* bar = nullptr;
        // A request is matched to its bar either by the bar's window given as the tool's id or by
        // the bar's own tip window as the sender.
        for (CToolBarEx* candidate : {&m_mainBar, &m_identifierBar})
            if (candidate->m_hWnd && (header->idFrom == reinterpret_cast<UINT_PTR>(candidate->m_hWnd) ||
                                      header->hwndFrom == candidate->m_wndToolTip.m_hWnd))
                bar = candidate;
        if (bar) {
            // The request tells which bar but not which button, so the button is found under the
            // cursor.
            POINT cursor{0, 0};
            ::GetCursorPos(&cursor);
            bar->ScreenToClient(&cursor);
            // A negative answer means that the cursor is on no button.
            const int index = static_cast<int>(bar->SendMessage(TB_HITTEST, 0, reinterpret_cast<LPARAM>(&cursor)));
            TBBUTTON button{};
            if (index >= 0 && bar->SendMessage(TB_GETBUTTON, index, reinterpret_cast<LPARAM>(&button)) &&
                !(button.fsStyle & TBSTYLE_SEP)) {
                const CString text = ToolTipText(static_cast<UINT>(button.idCommand));
                if (header->code == TTN_NEEDTEXTA) {
                    auto* info = reinterpret_cast<NMTTDISPINFOA*>(lParam);
                    // A text too long for the fixed buffer is cut to leave room for the NUL.
                    const size_t n = std::min<size_t>(static_cast<size_t>(text.GetLength()), sizeof info->szText - 1);
                    std::memcpy(info->szText, static_cast<LPCSTR>(text), n);
                    info->szText[n] = '\0';
                } else {
                    auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
                    // Given an explicit length, the conversion adds no NUL, so one place is kept
                    // back and filled below. On failure it answers 0 and the tip is empty.
                    const int n = MultiByteToWideChar(CP_ACP, 0, text, text.GetLength(), info->szText,
                                                      static_cast<int>(std::size(info->szText)) - 1);
                    info->szText[std::max(0, n)] = 0;
                }
                ::SetWindowPos(header->hwndFrom, HWND_TOP, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOSIZE | SWP_NOMOVE);
            }
            if (pResult) *pResult = 0;
            return TRUE;
        }
    }
    return CDialog::OnNotify(wParam, lParam, pResult);
}

void PartScriptEditorDlg::OnUpdateNew(CCmdUI* ui) {
    ui->Enable(TRUE);
}

void PartScriptEditorDlg::OnUpdateSave(CCmdUI* ui) {
    ui->Enable(m_edit.m_hWnd && m_edit.GetModify());
}

void PartScriptEditorDlg::OnUpdatePlay(CCmdUI* ui) {
    // A path is required here, while View Identifier asks only for coloured text and a drawing.
    ui->Enable(!m_scriptPath.IsEmpty() && WindowActiveDrawing() != nullptr);
}

void PartScriptEditorDlg::OnUpdateUpdateMode(CCmdUI* ui) {
    ui->Enable(TRUE);
    ui->SetCheck(m_updateMode ? 1 : 0);
}

void PartScriptEditorDlg::OnUpdateViewIdentifier(CCmdUI* ui) {
    BOOL enable = FALSE;
    if (m_snapshot.HasText() && WindowActiveDrawing()) {
        CHARRANGE selection{0, 0};
        m_edit.GetSel(selection);
        // At the very end of the text this reads the terminating 0, which disables the command.
        const LONG at = std::clamp<LONG>(selection.cpMin, 0, m_snapshot.length);
        enable = (m_snapshot.classes[at] & 0x10) != 0;
    }
    ui->Enable(enable);
}

void PartScriptEditorDlg::OnMsgFilter(NMHDR*, LRESULT* result) {
    RefreshStatus();
    // A result of 0 lets the rich edit go on to handle the key or mouse event itself.
    if (result) *result = 0;
}

LRESULT PartScriptEditorDlg::OnSymbolCreated(WPARAM, LPARAM) {
    return 0;
}

// Mouse messages inside the palette reach the tips as if they came from the palette's own child that
// holds the window.
BOOL PartScriptEditorDlg::PreTranslateMessage(MSG* pMsg) {
    if (m_toolTip.m_hWnd && pMsg->message >= WM_MOUSEFIRST && pMsg->message <= WM_MOUSELAST &&
        (pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd))) {
        // A copy is changed, because the original must still reach the dialog's own handling
        // below.
        MSG relayed = *pMsg;
        HWND child = pMsg->hwnd;
        while (child && child != m_hWnd && ::GetParent(child) != m_hWnd) child = ::GetParent(child);
        if (child && child != pMsg->hwnd) {
            // The coordinates are signed: while the mouse is captured it can be left of or above
            // the window.
            POINT p{static_cast<short>(LOWORD(pMsg->lParam)), static_cast<short>(HIWORD(pMsg->lParam))};
            ::ClientToScreen(pMsg->hwnd, &p);
            ::ScreenToClient(child, &p);
            relayed.hwnd = child;
            relayed.lParam = MAKELPARAM(p.x, p.y);
        }
        m_toolTip.RelayEvent(&relayed);
    }
    return CDialog::PreTranslateMessage(pMsg);
}
