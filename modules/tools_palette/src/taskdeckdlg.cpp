// The tools palette's window: settings read at creation and written at destruction, the groups built
// from the host's toolbars, item states refreshed at idle time, and the toolbar's commands.
#include "taskdeckdlg.h"

#include "optionsdlg.h"
#include "resource.h"

#include <afxdisp.h>
#include <coredb.h>
#include <hostcom.h>
#include <hostframe.h>
#include <uictrls/paletteservices.h>

#include <cstring>
#include <strings.h>

namespace taskdeck {

// Shared by the palette's resource scopes; null means that they leave the resource handle as it
// is.
HINSTANCE g_resources = nullptr;

// Windows gives the same id to everyone who registers the same string, which lets the host and the
// palette agree on it. The static asks for it once.
UINT EnvironmentChangedMessage() {
    static const UINT id = RegisterWindowMessageA("WM_ENVIRONMENT_CHANGED");
    return id;
}

UINT RestoreDrawingFocusMessage() {
    static const UINT id = RegisterWindowMessageA(HOST_MSG_RESTORE_DRAWING_FOCUS);
    return id;
}

// The host command names of the toolbar's host tools (string ids), 0 for a tool without one.
UINT HostToolNameString(UINT nID) {
    switch (nID) {
    case ID_TOOL_SELECT: return IDS_CMD_EDIT_SELECT;
    case ID_TOOL_HYPERLINK: return IDS_CMD_HYPERLINK;
    case ID_TOOL_EDIT_TOOL: return IDS_CMD_EDIT_TOOL;
    case ID_TOOL_FACET_EDIT: return IDS_CMD_FACETEDIT;
    default: return 0;
    }
}

// Modes other than 0 and 1 give the full prompts command.
UINT ModeCommand(int mode) {
    return mode == 0 ? ID_MODE_ICONS_ONLY : mode == 1 ? ID_MODE_ICONS_AND_TIPS : ID_MODE_FULL_PROMPTS;
}

// The interface comes back with a reference that the caller must release, or null on failure. The
// custom interface is released here on both outcomes.
IHostApplication* HostApplication() {
    IHostCustomApplication* custom = AppGetCustomInterface(AppGetCurrentApp());
    if (!custom) return nullptr;
    IHostApplication* app = nullptr;
    if (FAILED(custom->QueryInterface(IID_IHostApplication, reinterpret_cast<void**>(&app)))) app = nullptr;
    custom->Release();
    return app;
}

// A focus window the palette leaves alone: the user types or clicks there.
bool KeepsFocus(HWND focus) {
    // The class name must match in full, apart from case; a class merely containing one of these
    // words does not count.
    char name[64] = "";
    GetClassNameA(focus, name, sizeof name);
    for (const char* kept : {"EDIT", "RICHEDIT", "ComboBox", "Button"})
        if (strcasecmp(name, kept) == 0) return true;
    return false;
}

// True for the window itself and for its descendants at any depth; a null handle is inside
// nothing.
bool InsideOf(HWND window, HWND other) {
    return other && (other == window || IsChild(window, other));
}

} // namespace taskdeck

void TaskDeckSetResourceModule(HINSTANCE resources) {
    taskdeck::g_resources = resources;
}

HINSTANCE TaskDeckResourceModule() {
    return taskdeck::g_resources;
}

// Remembers the handle in force and puts it back at the end of the block, so scopes can be nested
// as long as they end in reverse order.
CTaskDeckResourceScope::CTaskDeckResourceScope() : m_previous(AfxGetResourceHandle()) {
    if (taskdeck::g_resources) AfxSetResourceHandle(taskdeck::g_resources);
}

CTaskDeckResourceScope::~CTaskDeckResourceScope() {
    AfxSetResourceHandle(m_previous);
}

// The range entries need the ids between their two ends to belong to the same family. The option
// range covers the display modes and the themes, which OnOptionCommand tells apart.
BEGIN_MESSAGE_MAP(CTaskDeckDlg, CDialog)
    ON_WM_SIZE()
    ON_MESSAGE(WM_GETMINMAXINFO, &CTaskDeckDlg::OnGetMinMaxInfoMessage)
    ON_WM_PAINT()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_IDLEUPDATECMDUI, &CTaskDeckDlg::OnIdleUpdateCmdUI)
    ON_REGISTERED_MESSAGE(taskdeck::EnvironmentChangedMessage(), &CTaskDeckDlg::OnEnvironmentChanged)
    ON_MESSAGE(WM_TASKPANEL_NOTIFY, &CTaskDeckDlg::OnTaskPanelNotify)
    ON_MESSAGE(WM_COMMANDBARS_CREATECONTROL, &CTaskDeckDlg::OnCreateControl)
    ON_COMMAND_RANGE(ID_TOOL_SELECT, ID_TOOL_FACET_EDIT, &CTaskDeckDlg::OnHostTool)
    ON_UPDATE_COMMAND_UI_RANGE(ID_TOOL_SELECT, ID_TOOL_FACET_EDIT, &CTaskDeckDlg::OnUpdateHostTool)
    ON_COMMAND(ID_TEMPLATES_COMBO, &CTaskDeckDlg::OnTemplateChosen)
    ON_COMMAND_RANGE(ID_MODE_ICONS_ONLY, ID_MODE_COMMANDS_LAST, &CTaskDeckDlg::OnOptionCommand)
    ON_UPDATE_COMMAND_UI_RANGE(ID_MODE_ICONS_ONLY, ID_MODE_COMMANDS_LAST, &CTaskDeckDlg::OnUpdateOptionCommand)
    ON_COMMAND(ID_PANELS_SETUP, &CTaskDeckDlg::OnPanelsSetup)
    ON_UPDATE_COMMAND_UI(ID_PANELS_SETUP, &CTaskDeckDlg::OnUpdatePanelsSetup)
END_MESSAGE_MAP()

CTaskDeckDlg::CTaskDeckDlg() {
    // Without a current application the main window stays null, and the palette then lists no
    // toolbars and disables its items.
    AppStruct* app = AppGetCurrentApp();
    m_hMainWnd = app ? AppGetWindow(app) : nullptr;
}

CTaskDeckDlg::~CTaskDeckDlg() = default;

BOOL CTaskDeckDlg::Create(CWnd* pParent) {
    // The dialog template is looked up through the current resource handle, so the language module
    // has to be selected first.
    CTaskDeckResourceScope resources;
    return CDialog::Create(IDD_TOOLSPALETTE, pParent);
}

BOOL CTaskDeckDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    RECT made{};
    GetWindowRect(&made);
    // Measured before any later resizing, because OnGetMinMaxInfoMessage reports this size as the
    // minimum.
    m_madeSize = SIZE{made.right - made.left, made.bottom - made.top};
    CTaskDeckResourceScope resources;
    // The task panel.
    m_wndTaskPanel.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{0, 0, 0, 0}, this,
                          IDC_TASKPANEL);
    m_wndTaskPanel.SetOwner(this);
    m_wndTaskPanel.SetIconSize(CSize(16, 15));
    m_wndTaskPanel.SetImageManager(XTPImageManager());
    m_wndTaskPanel.SetItemLayout(TPL_IMAGESWITHTEXT);
    m_wndTaskPanel.SetBehaviour(TPB_EXPLORER);
    m_wndTaskPanel.SetMargins(2, 2, 2, 2, 3);
    CXTPTaskPanelPaintManager* paint = m_wndTaskPanel.GetPaintManager();
    paint->m_rcCaptionMargins = RECT{10, 0, 0, 0};
    paint->m_rcGroupInnerMargins = RECT{0, 0, 0, 0};
    paint->m_rcItemOuterMargins = RECT{0, 0, 0, 0};
    m_wndTaskPanel.SetHotTrackStyle(TPH_ITEM);
    m_wndTaskPanel.SetSelectItemOnFocus(FALSE);
    // Selection stands for a command's checked state here, and several commands can be checked at
    // once. For the same reason focus alone must not select an item.
    m_wndTaskPanel.AllowMultiSelect(TRUE);
    m_wndTaskPanel.EnableAnimation(TRUE);

    // The settings: the INI file, then the host's settings object.
    LoadPaletteSettings(nullptr);
    // This load runs over the first. If the object has no template count, the templates from the
    // INI file stay; the current name, mode and theme are read again in either case.
    if (IHostSettings* object = QuerySettingsObject()) LoadPaletteSettings(object);
    BuildGroupInfos(m_current);
    // Does nothing while the combo box does not exist; OnCreateControl fills it once the toolbar
    // asks for it.
    FillTemplatesCombo(m_current);

    // The toolbar, its custom controls asked for while it loads.
    m_wndToolBar.CreateToolBar(WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS, this, IDC_TOOLSPALETTE_TOOLBAR);
    // Owned by the palette and deleted in OnDestroy, after the toolbar has let go of it.
    m_pToolBarImages = new CXTPImageManager;
    m_wndToolBar.SetImageManager(m_pToolBarImages);
    // The owner receives the requests for custom controls, so it has to be set before the toolbar
    // is loaded.
    m_wndToolBar.SetOwner(this);
    m_wndToolBar.LoadToolBar(IDR_TOOLSPALETTE_TOOLBAR, TRUE);

    SetPaletteTheme(m_theme);
    // This also builds the groups for the first time, from the infos gathered above.
    SetPaletteMode(m_mode);
    return TRUE;
}

// A host that docks the palette gives it the size its template makes it, its minimum tracking size.
LRESULT CTaskDeckDlg::OnGetMinMaxInfoMessage(WPARAM wParam, LPARAM lParam) {
    // The default handling comes first so that it cannot overwrite the minimum set below.
    const LRESULT result = DefWindowProc(WM_GETMINMAXINFO, wParam, lParam);
    auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
    if (limits && m_madeSize.cx > 0 && m_madeSize.cy > 0) limits->ptMinTrackSize = POINT{m_madeSize.cx, m_madeSize.cy};
    return result;
}

// Asks the main window to write the object's address into the local pointer; an answer of 0 means
// there is none. The callers here use the object without releasing it.
IHostSettings* CTaskDeckDlg::QuerySettingsObject() const {
    if (!m_hMainWnd) return nullptr;
    IHostSettings* object = nullptr;
    if (!::SendMessageA(m_hMainWnd, WM_GET_PPM, reinterpret_cast<WPARAM>(&object), 1)) return nullptr;
    return object;
}

// Gathers the commands of the named template's toolbars from the host; BuildTaskPanel shows them
// afterwards. An unknown name clears the infos and leaves the current name alone.
void CTaskDeckDlg::BuildGroupInfos(const CString& name) {
    m_groupInfos.clear();
    const int found = FindTemplate(m_templates, name);
    if (found < 0) return;
    m_current = name;
    // Taken by value, so the names passed to the host stay valid even if the member list changes
    // while it handles a message.
    const CPanelTemplate t = m_templates[size_t(found)];
    for (size_t j = 0; j < t.m_panels.size(); ++j) {
        // 2048 bytes: capacity, count and 255 entries of two words.
        INT32 block[2 + 2 * kToolbarButtonCapacity] = {};
        // The first word tells the host how many entries fit; it puts its count into the second.
        // Without a main window the count stays 0 and the toolbar gives no group.
        block[0] = kToolbarButtonCapacity;
        if (m_hMainWnd)
            ::SendMessageA(m_hMainWnd, WM_GET_TBAR_BUTTONS, reinterpret_cast<WPARAM>(static_cast<LPCSTR>(t.m_panels[j])),
                           reinterpret_cast<LPARAM>(block));
        // A host that answers more entries than asked for: only the capacity is read.
        const INT32 count = std::min(std::max(block[1], INT32(0)), kToolbarButtonCapacity);
        CTaskPanelGroupInfo* info = nullptr;
        for (INT32 i = 0; i < count; ++i) {
            // Entries start at word 2 and take two words, the id being the second: entry 0 has it
            // at word 3, entry 1 at word 5.
            const INT32 id = block[3 + 2 * i];
            if (id == 0) continue;
            char text[1025] = {};
            ::SendMessageA(m_hMainWnd, WM_GET_COMMAND_STRING, WPARAM(id), reinterpret_cast<LPARAM>(text));
            // The buffer has one byte more than the text may use, and terminating it here bounds
            // the reads below whatever the host wrote.
            text[1024] = '\0';
            if (!text[0]) continue;
            CString prompt, shortText;
            SplitCommandText(text, prompt, shortText);
            // The info is made at the first command that has a text, so a toolbar without such
            // commands gives no group. No other info is added for this toolbar, so the pointer
            // into the vector holds until the next one.
            if (!info) {
                m_groupInfos.emplace_back();
                info = &m_groupInfos.back();
                info->m_name = t.m_panels[j];
                info->m_state = t.m_states[j];
            }
            // The three lists run in parallel: one index names a command's id, short text and
            // prompt.
            info->m_ids.push_back(id);
            info->m_shortTexts.push_back(shortText);
            info->m_prompts.push_back(prompt);
        }
    }
}

// Replaces all groups with ones made from the infos. Group and item pointers obtained earlier must
// not be used after this.
void CTaskDeckDlg::BuildTaskPanel() {
    if (!m_wndTaskPanel.m_hWnd) return;
    // Redrawing is held back until all groups are in place.
    m_wndTaskPanel.SetLockRedraw(TRUE);
    m_wndTaskPanel.RemoveAllGroups();
    for (size_t i = 0; i < m_groupInfos.size(); ++i) {
        CTaskPanelGroupInfo& info = m_groupInfos[i];
        const CString caption = CleanItemText(info.m_name);
        if (caption.IsEmpty()) continue;
        CXTPTaskPanelGroup* group = m_wndTaskPanel.AddGroup(UINT(100 + m_wndTaskPanel.GetGroupCount()));
        group->SetCaption(caption);
        group->RemoveAllItems();
        for (size_t c = 0; c < info.m_ids.size(); ++c)
            AddToolItem(group, info.m_ids[c], info.m_shortTexts[c], info.m_prompts[c]);
        // An undecided state is settled once and kept in the info: the first group opens, the
        // others stay closed.
        if (info.m_state < 0) info.m_state = i == 0 ? 1 : 0;
        group->SetExpanded((info.m_state & 1) != 0);
        UpdateGroupItemStates(group);
    }
    m_wndTaskPanel.SetLockRedraw(FALSE);
}

// Commands with id 0 or -1 or without a short text get no item.
void CTaskDeckDlg::AddToolItem(CXTPTaskPanelGroup* pGroup, LONG nID, const CString& shortText, const CString& prompt) {
    if (nID == 0 || nID == -1 || shortText.IsEmpty()) return;
    const CString text = CleanItemText(shortText);
    const CString full = CleanItemText(prompt);
    CXTPTaskPanelGroupItem* item = pGroup->AddLinkItem(UINT(nID), int(nID));
    // Mode 0 has the short text as caption and tooltip, mode 1 the short text with the prompt as
    // tooltip, and mode 2 the prompt for both. The texts are fixed here, so a change of mode needs
    // the items built again.
    item->SetCaption(m_mode == 2 ? full : text);
    item->SetTooltip(m_mode == 0 ? text : full);
    item->AllowDrag(FALSE);
    item->AllowDrop(FALSE);
}

// Runs the host's own update handlers for a command and leaves their verdict in the state object,
// which starts disabled and unchecked.
void CTaskDeckDlg::UpdateThroughMainWindow(UINT nID, CCmdUIEx& state) const {
    state.m_nID = nID;
    CWnd* target = m_hMainWnd ? CWnd::FromHandlePermanent(m_hMainWnd) : nullptr;
    if (!target) return; // nothing answers: disabled
    // The host's handlers must run under the application's module state, not the palette's; the
    // macro restores the former state on return.
    AFX_MANAGE_STATE(AfxGetAppModuleState());
    // TRUE makes a command that has no handler come out disabled.
    state.DoUpdate(target, TRUE);
}

void CTaskDeckDlg::UpdateGroupItemStates(CXTPTaskPanelGroup* pGroup) {
    if (!pGroup) return;
    for (int i = 0; i < pGroup->GetItemCount(); ++i) {
        CXTPTaskPanelGroupItem* item = pGroup->GetAt(i);
        // An item without a command is switched off without asking the host.
        if (item->GetID() == 0) {
            item->SetEnabled(FALSE);
            item->SetItemSelected(FALSE);
            continue;
        }
        CCmdUIEx state;
        UpdateThroughMainWindow(item->GetID(), state);
        item->SetEnabled(state.m_bEnabled ? TRUE : FALSE);
        item->SetItemSelected(state.m_nCheck ? TRUE : FALSE);
    }
}

// Collapsed groups are left out to save idle time, which is why OnTaskPanelNotify refreshes a
// group when it opens.
void CTaskDeckDlg::UpdateExpandedGroups() {
    for (int g = 0; g < m_wndTaskPanel.GetGroupCount(); ++g)
        if (CXTPTaskPanelGroup* group = m_wndTaskPanel.GetAt(g); group->IsExpanded()) UpdateGroupItemStates(group);
    m_bStatesPending = FALSE;
}

// A negative theme is ignored and the present one kept.
void CTaskDeckDlg::SetPaletteTheme(int nTheme) {
    if (nTheme < 0) return;
    m_theme = nTheme;
    m_wndTaskPanel.SetTheme(nTheme);
    // Themes 3 and 6 get a top margin of 3 instead of 2.
    m_wndTaskPanel.SetMargins(2, nTheme == 3 || nTheme == 6 ? 3 : 2, 2, 2, 3);
    m_wndTaskPanel.Reposition();
}

// The groups are rebuilt because AddToolItem picks captions and tooltips by mode, so the new mode
// has to be stored first.
void CTaskDeckDlg::SetPaletteMode(int nMode) {
    m_mode = nMode;
    m_wndTaskPanel.SetItemLayout(nMode == 0 ? TPL_IMAGES : TPL_IMAGESWITHTEXT);
    BuildTaskPanel();
    m_wndTaskPanel.Reposition();
}

void CTaskDeckDlg::FillTemplatesCombo(const CString& name) {
    if (!m_pTemplatesCombo) return;
    m_pTemplatesCombo->ResetContent();
    int chosen = -1;
    for (const CPanelTemplate& t : m_templates) {
        const int index = m_pTemplatesCombo->AddString(t.m_name);
        // The first template of that name is selected, in line with FindTemplate; -1 leaves no
        // selection.
        if (chosen < 0 && t.m_name == name) chosen = index;
    }
    m_pTemplatesCombo->SetCurSel(chosen);
}

// Supplies the toolbar's two special controls. Returning 1 with pControl set hands over a control
// made here; 0 leaves the request unanswered.
LRESULT CTaskDeckDlg::OnCreateControl(WPARAM, LPARAM lParam) {
    auto* request = reinterpret_cast<COMMANDBARS_CREATECONTROL*>(lParam);
    if (!request || !request->bToolBar) return 0;
    if (request->nID == ID_PALETTE_OPTIONS) {
        auto* popup = new CXTPControlPopup(ID_PALETTE_OPTIONS);
        popup->SetStyle(CBST_ICON);
        popup->LoadMenu(IDR_TOOLSPALETTE_OPTIONS);
        popup->SetCaption(request->strCaption);
        popup->SetManualUpdate(TRUE);
        request->pControl = popup;
        return 1;
    }
    if (request->nID == ID_TEMPLATES_COMBO) {
        auto* combo = new CXTPControlComboBox(ID_TEMPLATES_COMBO);
        combo->SetDropDownListStyle(FALSE);
        combo->SetManualUpdate(TRUE);
        // Kept so that later template changes can refill the list; it has to be set before the
        // call below, which does nothing without it.
        m_pTemplatesCombo = combo;
        FillTemplatesCombo(m_current);
        request->pControl = combo;
        return 1;
    }
    return 0;
}

void CTaskDeckDlg::OnSize(UINT, int cx, int cy) {
    // Sizes can arrive while the dialog is still being created, before it has a panel to place.
    if (!m_wndTaskPanel.m_hWnd) return;
    int height = 0;
    if (m_wndToolBar.m_hWnd) {
        height = m_wndToolBar.CalcDockingLayout(cx, TRUE, TRUE).cy;
        m_wndToolBar.MoveWindow(0, 0, cx, height);
    }
    // The panel starts one pixel below the toolbar and ends two above the bottom. With a toolbar
    // 26 high and cy 300 it starts at 27 and is 300 - 2 - 27 = 271 high; a window too low for that
    // gives 0, not a negative height.
    m_wndTaskPanel.MoveWindow(0, height + 1, cx, std::max(cy - 2 - (height + 1), 0));
}

void CTaskDeckDlg::OnPaint() {
    {
        // Constructing and destroying the paint object validates the window, and the inner block
        // ends the painting before any item changes.
        CPaintDC dc(this);
    }
    // Catches up on the refresh that idle time skipped while the palette was hidden.
    if (m_bStatesPending) UpdateExpandedGroups();
}

// Refreshes the item states and lets the keyboard focus follow the cursor into and out of the
// palette. A hidden palette just notes that a refresh is due.
LRESULT CTaskDeckDlg::OnIdleUpdateCmdUI(WPARAM, LPARAM) {
    if (!IsWindowVisible(m_hWnd)) {
        m_bStatesPending = TRUE;
        return 0;
    }
    const HWND focus = ::GetFocus();
    // Without a focus window in this thread there is nothing to move, and a control in which the
    // user may be typing keeps the focus even if the cursor leaves it.
    if (focus && !taskdeck::KeepsFocus(focus)) {
        POINT cursor{};
        ::GetCursorPos(&cursor);
        RECT window{};
        ::GetWindowRect(m_hWnd, &window);
        // The cursor is over the palette when it lies in the palette's window rectangle.
        const bool over = ::PtInRect(&window, cursor) != FALSE;
        const bool inside = taskdeck::InsideOf(m_hWnd, focus);
        // Focus moves when cursor and focus disagree: it is taken when the cursor is over the
        // palette and the focus elsewhere, and given back in the opposite case. Otherwise it
        // stays, so repeated idle calls do not keep setting it.
        if (over && !inside) {
            RECT panel{};
            ::GetWindowRect(m_wndTaskPanel.m_hWnd, &panel);
            ::SetFocus(::PtInRect(&panel, cursor) ? m_wndTaskPanel.m_hWnd : m_hWnd);
        } else if (!over && inside) {
            RestoreDrawingFocus();
        }
    }
    UpdateExpandedGroups();
    return 0;
}

// Offers the host the chance to place the focus itself; an answer of 0 means it did not, and the
// main window gets it.
void CTaskDeckDlg::RestoreDrawingFocus() {
    const HWND focus = ::GetFocus();
    if (!m_hMainWnd || focus == m_hMainWnd) return;
    if (::SendMessageA(m_hMainWnd, taskdeck::RestoreDrawingFocusMessage(), reinterpret_cast<WPARAM>(focus), 0) == 0)
        ::SetFocus(m_hMainWnd);
}

// Code 16 saves into the host's object, 32 loads from it and rebuilds, and 2 rebuilds from the
// templates at hand. Other codes are ignored, as are 16 and 32 without an object.
LRESULT CTaskDeckDlg::OnEnvironmentChanged(WPARAM wParam, LPARAM lParam) {
    auto* object = reinterpret_cast<IHostSettings*>(lParam);
    if (wParam == 16) {
        if (object) SavePaletteSettings(object);
        return 0;
    }
    if (wParam == 32) {
        if (!object) return 0;
        LoadPaletteSettings(object);
    } else if (wParam != 2) {
        return 0;
    }
    BuildGroupInfos(m_current);
    FillTemplatesCombo(m_current);
    BuildTaskPanel();
    return 0;
}

// Passes item clicks on to the host and records which groups the user opens or closes.
LRESULT CTaskDeckDlg::OnTaskPanelNotify(WPARAM wParam, LPARAM lParam) {
    if (wParam == TPN_ITEMCLICK || wParam == TPN_ITEMRCLICK) {
        auto* item = reinterpret_cast<CXTPTaskPanelGroupItem*>(lParam);
        if (!item || item->GetID() == 0) return 0;
        const UINT id = item->GetID();
        CXTPTaskPanelGroup* group = item->GetItemGroup();
        if (wParam == TPN_ITEMCLICK) {
            ::PostMessageA(m_hMainWnd, WM_COMMAND, WPARAM(id), 0);
            // The command was posted and has not run yet, so this puts back the item's state as
            // the host sees it now. What the command changes shows up with a later idle refresh.
            UpdateGroupItemStates(group);
            // A tooltip hides when it sees a button press, so one is made up to take the tip away
            // after the click.
            if (CToolTipCtrl* tip = m_wndTaskPanel.GetToolTipContext()->GetToolTip(); tip && tip->m_hWnd) {
                MSG message{};
                message.hwnd = m_hWnd;
                message.message = WM_LBUTTONDOWN;
                tip->RelayEvent(&message);
            }
        } else {
            ::PostMessageA(m_hMainWnd, HOST_MSG_TOOL_RIGHT_CLICK, WPARAM(id), 0);
            UpdateGroupItemStates(group);
        }
        return 0;
    }
    if (wParam == TPN_GROUPEXPANDING) {
        auto* expanding = reinterpret_cast<TASKPANEL_EXPANDING*>(lParam);
        if (!expanding || !expanding->pGroup) return 0;
        const CString caption = CleanItemText(expanding->pGroup->GetCaption());
        const LONG bit = expanding->bExpanding ? 1 : 0;
        // The toolbar's own name when the group's info is found (its caption lost any "&"), else
        // the caption.
        CString name = caption;
        for (CTaskPanelGroupInfo& info : m_groupInfos)
            if (CleanItemText(info.m_name) == caption) {
                // Changes bit 0 and keeps the others: opening turns 2 into 3, closing turns 3 into
                // 2.
                info.m_state = (info.m_state & ~1) | bit;
                name = info.m_name;
                break;
            }
        const int found = FindTemplate(m_templates, m_current);
        if (found >= 0) {
            CPanelTemplate& t = m_templates[size_t(found)];
            const int panel = t.FindPanel(name);
            // The template needs the same bit, since it is what gets saved and what
            // BuildGroupInfos reads next time.
            if (panel >= 0) t.m_states[size_t(panel)] = (t.m_states[size_t(panel)] & ~1) | bit;
        }
        // Idle time leaves closed groups out, so the item states may be stale by the time the
        // group opens.
        if (expanding->bExpanding) UpdateGroupItemStates(expanding->pGroup);
    }
    return 0;
}

// Turns one of the toolbar's own ids into the host's command id by way of the host's command name.
// The result is 0 when there is no name, no application interface or no such command.
LONG CTaskDeckDlg::HostToolCommand(UINT nID) const {
    const UINT nameId = taskdeck::HostToolNameString(nID);
    if (!nameId) return 0;
    CString name;
    {
        // The block gives the resource handle back before the host is called.
        CTaskDeckResourceScope resources;
        name.LoadString(nameId);
    }
    IHostApplication* app = taskdeck::HostApplication();
    if (!app) return 0;
    LONG id = 0;
    if (FAILED(app->FindToolCommand(const_cast<char*>(static_cast<LPCSTR>(name)), &id))) id = 0;
    app->Release();
    return id;
}

void CTaskDeckDlg::OnHostTool(UINT nID) {
    const LONG id = HostToolCommand(nID);
    if (!id) return;
    // Fetched afresh, since HostToolCommand released the interface it used.
    if (IHostApplication* app = taskdeck::HostApplication()) {
        app->RunToolCommand(id);
        app->Release();
    }
}

// The button shows the state of the host command behind it, not of its own id. When that command
// cannot be found, the button's state is left untouched.
void CTaskDeckDlg::OnUpdateHostTool(CCmdUI* pCmdUI) {
    const LONG id = HostToolCommand(pCmdUI->m_nID);
    if (!id) return;
    CCmdUIEx state;
    UpdateThroughMainWindow(UINT(id), state);
    pCmdUI->Enable(state.m_bEnabled);
    pCmdUI->SetCheck(state.m_nCheck);
}

// Choosing the template already on show costs no rebuild. BuildGroupInfos takes over the name, so
// it is not set here.
void CTaskDeckDlg::OnTemplateChosen() {
    if (!m_pTemplatesCombo) return;
    const CString text = m_pTemplatesCombo->GetEditText();
    if (text == m_current) return;
    BuildGroupInfos(text);
    BuildTaskPanel();
}

void CTaskDeckDlg::OnOptionCommand(UINT nID) {
    if (nID == ID_MODE_ICONS_ONLY) SetPaletteMode(0);
    else if (nID == ID_MODE_ICONS_AND_TIPS) SetPaletteMode(1);
    else if (nID == ID_MODE_FULL_PROMPTS) SetPaletteMode(2);
    else if (nID >= ID_THEME_FIRST && nID <= ID_THEME_LAST) SetPaletteTheme(int(nID - ID_THEME_FIRST));
}

void CTaskDeckDlg::OnUpdateOptionCommand(CCmdUI* pCmdUI) {
    pCmdUI->Enable(TRUE);
    const UINT id = pCmdUI->m_nID;
    // Two entries can be checked together: mode 1 with theme 2 checks the icons and tips command
    // and the theme command two past the first. Option commands beyond the themes are enabled
    // without a check mark.
    if (id >= ID_MODE_ICONS_ONLY && id <= ID_THEME_LAST)
        pCmdUI->SetCheck(id == taskdeck::ModeCommand(m_mode) || id == UINT(ID_THEME_FIRST + m_theme) ? 1 : 0);
}

void CTaskDeckDlg::OnPanelsSetup() {
    COptionsDlg dialog;
    dialog.m_hMainWnd = m_hMainWnd;
    // The dialog works on this copy, so leaving it without OK changes nothing here.
    dialog.m_templates = m_templates;
    dialog.m_current = m_current;
    INT_PTR answer = IDCANCEL;
    {
        CTaskDeckResourceScope resources;
        answer = dialog.DoModal();
    }
    if (answer != IDOK) return;
    // The expanded states of the toolbars that stayed in their templates.
    for (const CPanelTemplate& old : m_templates) {
        const int found = FindTemplate(dialog.m_templates, old.m_name);
        if (found < 0) continue;
        CPanelTemplate& copy = dialog.m_templates[size_t(found)];
        for (size_t j = 0; j < old.m_panels.size(); ++j) {
            const int panel = copy.FindPanel(old.m_panels[j]);
            // The dialog stores toolbars with state 0, so the former states are brought back by
            // template and toolbar name. A toolbar new to its template keeps 0 and starts
            // collapsed.
            if (panel >= 0) copy.m_states[size_t(panel)] = old.m_states[j];
        }
    }
    m_templates = dialog.m_templates;
    m_current = dialog.m_current;
    BuildGroupInfos(m_current);
    FillTemplatesCombo(m_current);
    BuildTaskPanel();
    m_wndTaskPanel.Reposition();
    SaveSettings();
}

// Writes the INI file and then the host's object. A failed file is reported to the user but does
// not keep the object from being written.
void CTaskDeckDlg::SaveSettings() {
    std::string why;
    if (!SavePaletteSettings(nullptr, &why)) {
        CTaskDeckResourceScope resources;
        CString format;
        format.LoadString(IDS_SETTINGS_NOT_SAVED);
        CString message;
        message.Format(format, why.c_str());
        CString caption;
        caption.LoadString(IDS_TOOLSPALETTE_DESCRIPTION);
        ::MessageBoxA(m_hWnd, message, caption, MB_OK | MB_ICONEXCLAMATION);
    }
    if (IHostSettings* object = QuerySettingsObject()) SavePaletteSettings(object);
}

void CTaskDeckDlg::OnUpdatePanelsSetup(CCmdUI* pCmdUI) {
    pCmdUI->Enable(TRUE);
}

void CTaskDeckDlg::OnDestroy() {
    // Must come before the templates are cleared below, or an empty set would be saved.
    SaveSettings();
    // The toolbar has to drop the image manager before it is deleted.
    m_wndToolBar.SetImageManager(nullptr);
    delete m_pToolBarImages;
    m_pToolBarImages = nullptr;
    // This manager came from the library and is let go without being deleted.
    m_wndTaskPanel.SetImageManager(nullptr);
    m_wndTaskPanel.RemoveAllGroups();
    m_groupInfos.clear();
    m_templates.clear();
}

// The window is gone by now and the object frees itself, so it must have been made with new, and
// nothing may touch it after this call.
void CTaskDeckDlg::PostNcDestroy() {
    delete this;
}
