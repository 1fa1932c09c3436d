/*
 * Edits the brush styles of one drawing through a hidden working copy, so the saved style changes
 * only on commit. SelectStyle first commits the style being left, then creates a hidden table
 * entry, copies the chosen style's record into it and hands that entry to the page for its kind
 * and to the preview. CommitStyle compares the working record with the saved one and copies it
 * back; m_current, m_working and m_table must still belong together when it runs. Results of the
 * host's picking tools arrive at the listener, which passes them to OnModuleNotify and so to the
 * active page.
 */
#include "brusheditor.h"

#include "importhpb.h"
#include "resource.h"

#include <coredb/drawings.h>
#include <coredb/edits.h>
#include <coredb/notify.h>
#include <coredb/redraw.h>
#include <coredb/styles.h>
#include <hosttools.h>
#include <proppages.h>

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace brusheditor {

// Module-wide re-entry guards: numeric codes handled, a drawing being set, an editor reset.
int g_notifying = 0;
int g_settingDrawing = 0;
int g_resetting = 0;

// Zooming in divides the preview scale by this and zooming out multiplies by it, so one step each
// way cancels out: 1 becomes 1.333, then 1 again.
constexpr double kZoomStep = 0.75;
// Both bars run from 0 to this position, and Scroll moves the controls by a tenth of the content
// for each position. The 10 in that division has to match this value, or the last position no
// longer reaches the end.
constexpr int kScrollMax = 10;
// In bytes, 24576. The test is a strict greater-than, so a bitmap of exactly this size may still
// be added to the defaults.
constexpr DWORD kBitmapDefaultsLimit = 0x6000;
// A style whose name starts with this character is left out of the style list; working copies are
// named that way.
constexpr char kHidden = '\x02';
constexpr int kUndoClearAll = 159;

// The new style's kind for each page of the kind list.
constexpr int kPageKinds[4] = {-1, BRUSH_KIND_HATCH, BRUSH_KIND_BITMAP, BRUSH_KIND_GRADIENT};

// A copy of `from`'s data record replaces `to`'s, which is freed.
void ReplaceData(TableStruct* table, LONG to, LONG from) {
    // The old record is fetched before it is replaced and freed after the copy is in place, so the
    // entry does not point at freed memory in between.
    void* previous = TableEntryGetData(table, to);
    TableEntrySetData(table, to, BrushStyleDataCopy(TableEntryGetData(table, from)));
    if (previous) BrushStyleDataDisposeEx(&previous, 1);
}

// The uses of `style` the last census counted; ids outside the table count when any was used.
LONG CountedUses(LONG* uses, std::map<LONG, LONG>& outside, LONG style) {
    // Wraps the arrays filled by the last Census in a fresh view, so the counts are as old as that
    // call. Key -1 is not a style id: Census stores it as the mark that ids outside the table
    // count as used.
    StyleUseCensus view;
    view.uses = uses;
    view.outside = &outside;
    view.everyUsed = outside.count(-1) ? 1 : 0;
    return StyleUses(view, style);
}

// A name value of a code as narrow text.
std::string Narrow(const VARIANT& v) {
    // Any other variant type, or a null string, gives an empty name.
    if (v.vt != VT_BSTR || !v.bstrVal) return {};
    // With a length of -1 the count includes the terminating null: "abc" gives 4. The buffer is
    // sized for that, and the resize below cuts it back to 3.
    const int n = WideCharToMultiByte(CP_ACP, 0, v.bstrVal, -1, nullptr, 0, nullptr, nullptr);
    std::string text(size_t(n > 0 ? n : 1), '\0');
    if (n > 0) WideCharToMultiByte(CP_ACP, 0, v.bstrVal, -1, text.data(), n, nullptr, nullptr);
    text.resize(std::strlen(text.c_str()));
    return text;
}

// A value that cannot be converted counts as 0.0. The converted variant holds a plain double, so
// there is nothing to clear afterwards.
double Number(const VARIANT& v) {
    VARIANT d;
    VariantInit(&d);
    if (FAILED(VariantChangeType(&d, &v, 0, VT_R8))) return 0.0;
    return d.dblVal;
}

} // namespace brusheditor

// The scale field has no entry here: leaving it is handled in OnCommand and Enter in
// PreTranslateMessage.
BEGIN_MESSAGE_MAP(CEditBrushstyleDlg, CDialog)
ON_BN_CLICKED(IDC_BS_CLOSE, &CEditBrushstyleDlg::OnClose)
ON_BN_CLICKED(IDC_BS_NEW, &CEditBrushstyleDlg::OnNew)
ON_BN_CLICKED(IDC_BS_DELETE, &CEditBrushstyleDlg::OnDelete)
ON_BN_CLICKED(IDC_BS_DEFAULTS, &CEditBrushstyleDlg::OnAddToDefaults)
ON_BN_CLICKED(IDC_BS_RESET, &CEditBrushstyleDlg::OnReset)
ON_BN_CLICKED(IDC_BS_RENAME, &CEditBrushstyleDlg::OnRename)
ON_BN_CLICKED(IDC_BS_UPDATE, &CEditBrushstyleDlg::OnUpdateStyle)
ON_BN_CLICKED(IDC_BS_IMPORT, &CEditBrushstyleDlg::OnImport)
ON_BN_CLICKED(IDC_BS_ZOOMIN, &CEditBrushstyleDlg::OnZoomIn)
ON_BN_CLICKED(IDC_BS_ZOOMOUT, &CEditBrushstyleDlg::OnZoomOut)
ON_CBN_SELCHANGE(IDC_BS_LIST, &CEditBrushstyleDlg::OnStyleSelected)
ON_CBN_SELCHANGE(IDC_BS_KIND, &CEditBrushstyleDlg::OnKindSelected)
ON_WM_VSCROLL()
ON_WM_HSCROLL()
ON_WM_SIZE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CEditBrushstyleDlg::CEditBrushstyleDlg(CWnd* parent, DrawingStruct* drawing, HWND frame)
    : m_parent(parent), m_frame(frame), m_drawing(drawing) {
    // Only the page objects are made here; their windows come in OnInitDialog, so code that may
    // run earlier has to check m_hWnd.
    m_hatch = new CEditHatchPatternDlg(this, drawing, frame);
    m_bitmap = new CEditBitmapDlg(this, drawing);
    m_gradient = new CEditGFillDlg(this, drawing, frame);
}

// The window goes first, while the object is still a whole CEditBrushstyleDlg: OnDestroy then runs
// through this class's message map and can commit the working style. The page windows, being
// children, are gone before their objects are deleted.
CEditBrushstyleDlg::~CEditBrushstyleDlg() {
    if (m_hWnd) DestroyWindow();
    delete m_hatch;
    delete m_bitmap;
    delete m_gradient;
    m_hatch = nullptr;
    m_bitmap = nullptr;
    m_gradient = nullptr;
    if (m_preview.m_hWnd) m_preview.DestroyWindow();
}

BOOL CEditBrushstyleDlg::CreateFromTemplate() {
    // A pane made without a parent (by the brush editor tool) is a child of the host's frame, as the
    // class library parents such a dialog to the main window.
    CWnd* parent = m_parent ? m_parent : m_frame ? CWnd::FromHandle(m_frame) : nullptr;
    return CreateBrushDialog(*this, IDD_EDIT_BRUSHSTYLE, parent);
}

BOOL CEditBrushstyleDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // FillStyleList and SelectStyle below read the styles through this handle, so it is fetched
    // before either runs.
    m_table = BrushStyleGetHandle(m_drawing);
    RECT page{};
    // The frame control is a placeholder: its rectangle, turned into client coordinates, is where
    // the three pages are laid on top of each other, and then it is hidden.
    if (HWND frame = Item(IDC_BS_PAGEFRAME)) {
        ::GetWindowRect(frame, &page);
        POINT corners[2] = {{page.left, page.top}, {page.right, page.bottom}};
        ::ScreenToClient(m_hWnd, &corners[0]);
        ::ScreenToClient(m_hWnd, &corners[1]);
        page = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
        ::ShowWindow(frame, SW_HIDE);
    }
    const auto place = [&](CDialog& p) {
        p.SetWindowPos(nullptr, page.left, page.top, page.right - page.left, page.bottom - page.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    };
    if (m_hatch->CreatePage()) place(*m_hatch);
    if (m_bitmap->CreatePage()) place(*m_bitmap);
    if (m_gradient->CreatePage()) place(*m_gradient);
    // The hatch page is the one shown at first, so the other two start inactive and hidden.
    // SelectStyle changes this when the first style belongs to another page.
    for (CBrushKindPage* p : {static_cast<CBrushKindPage*>(m_bitmap), static_cast<CBrushKindPage*>(m_gradient)}) {
        p->m_active = 0;
        if (p->m_hWnd) ::ShowWindow(p->m_hWnd, SW_HIDE);
    }
    EnableToolTips(TRUE);
    for (UINT id : {IDS_BS_KINDHATCH, IDS_BS_KINDBITMAP, IDS_BS_KINDGRADIENT})
        SendDlgItemMessageA(m_hWnd, IDC_BS_KIND, CB_ADDSTRING, 0, LPARAM(BrushString(id).c_str()));
    // m_newPage counts from 1 and the combo box from 0, so page 1 is row 0.
    SendDlgItemMessageA(m_hWnd, IDC_BS_KIND, CB_SETCURSEL, WPARAM(m_newPage - 1), 0);
    if (m_hatch->m_hWnd && !::IsWindowVisible(m_hatch->m_hWnd)) {
        m_hatch->m_active = 1;
        ::ShowWindow(m_hatch->m_hWnd, SW_SHOW);
    }
    FillStyleList();
    // SelectStyle reads its style from the combo box, so a row has to be selected before the call.
    SendDlgItemMessageA(m_hWnd, IDC_BS_LIST, CB_SETCURSEL, 0, 0);
    SelectStyle();
    // The cookie from Advise is what OnDestroy needs to detach the listener before deleting it.
    m_listener = new CEditBrushstyleListener(this);
    if (CNotifyManager* manager = AppGetNotifyManager(AppGetCurrentApp())) m_cookie = manager->Advise(m_listener);
    ::SetScrollRange(m_hWnd, SB_VERT, 0, brusheditor::kScrollMax, FALSE);
    ::SetScrollRange(m_hWnd, SB_HORZ, 0, brusheditor::kScrollMax, FALSE);
    // The content size is the furthest right and bottom edge of the direct children, hidden ones
    // included. It is measured after the pages are placed and before any scrolling, since Scroll
    // moves these same windows.
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        RECT r{};
        ::GetWindowRect(child, &r);
        POINT corner{r.right, r.bottom};
        ::ScreenToClient(m_hWnd, &corner);
        m_contentHeight = std::max(m_contentHeight, int(corner.y));
        m_contentWidth = std::max(m_contentWidth, int(corner.x));
    }
    // The list's position while nothing is scrolled. Scroll uses it as the mark beyond which the
    // controls must not move back.
    if (HWND list = Item(IDC_BS_LIST)) {
        RECT r{};
        ::GetWindowRect(list, &r);
        m_listOrigin = POINT{r.left, r.top};
        ::ScreenToClient(m_hWnd, &m_listOrigin);
    }
    FitScrollBars();
    return TRUE;
}

// Rebuilds the list from the table and leaves no row selected, so callers select one and then call
// SelectStyle. Each row carries its table id as item data, which is how the other methods get from
// a row to a style.
void CEditBrushstyleDlg::FillStyleList() {
    SendDlgItemMessageA(m_hWnd, IDC_BS_LIST, CB_RESETCONTENT, 0, 0);
    HostPosition cursor = 0;
    for (TableEntry id = TableEntryFirst(m_table, &cursor); id; id = TableEntryNext(m_table, &cursor)) {
        char name[kStyleNameSize] = {};
        if (!TableEntryGetName(m_table, id, name, sizeof name) || name[0] == brusheditor::kHidden) continue;
        // The row number comes from the reply, since a sorting combo box may put the name
        // anywhere.
        const auto index = SendDlgItemMessageA(m_hWnd, IDC_BS_LIST, CB_ADDSTRING, 0, LPARAM(name));
        SendDlgItemMessageA(m_hWnd, IDC_BS_LIST, CB_SETITEMDATA, WPARAM(index), LPARAM(id));
        // Kind 1 is the gradient kind, the one PageOf sends to page 3. Its path flag is switched
        // on for the time the editor is open, and PrepareClose switches it off again.
        if ((BrushStyleGetFlags(m_table, id) & BRUSH_FLAG_KIND_MASK) == 1) SetGradientPathFlag(id, true);
    }
}

// Moves the path setting between two bits of the WORD that starts the gradient block. On adds
// CONTOUR where SAVED is set; off turns CONTOUR back into SAVED, or clears SAVED when CONTOUR is
// absent. So a style with SAVED gains CONTOUR on opening and ends with SAVED alone on closing, but
// loses both if CONTOUR was removed in between.
void CEditBrushstyleDlg::SetGradientPathFlag(LONG id, bool on) {
    void* block = nullptr;
    const int size = BrushStyleGetBitmap(m_table, id, &block);
    if (size <= 0 || !block) return;
    // The change is made on a copy and handed back through BrushStyleSetBitmap, not written into
    // the table's own block.
    void* copy = DBAPINewEx(size_t(size));
    if (!copy) return;
    std::memcpy(copy, block, size_t(size));
    WORD& flags = *static_cast<WORD*>(copy);
    if (on) {
        if (flags & GRADIENT_FLAG_PATH_SAVED) flags = WORD(flags | GRADIENT_FLAG_PATH_CONTOUR);
    } else if (flags & GRADIENT_FLAG_PATH_CONTOUR) {
        flags = WORD((flags & ~GRADIENT_FLAG_PATH_CONTOUR) | GRADIENT_FLAG_PATH_SAVED);
    } else {
        flags = WORD(flags & ~GRADIENT_FLAG_PATH_SAVED);
    }
    BrushStyleSetBitmap(m_table, id, copy, 0, 0, 0, 0);
    DBAPIDisposeEx(copy);
}

// Returns the prefix with the first free number: if 1 and 2 are taken, the result ends in 3.
// Hidden names get two hidden characters in front, which keeps FillStyleList from showing them. An
// empty string means that no number up to 999999 was free.
std::string CEditBrushstyleDlg::MakeUniqueStyleName(bool hidden) {
    const std::string prefix = BrushString(IDS_BS_NAMEPREFIX);
    for (int n = 1; n < 1000000; ++n) {
        std::string candidate = hidden ? std::string(2, brusheditor::kHidden) : std::string();
        candidate += prefix + std::to_string(n);
        if (BrushStyleGetID(m_table, candidate.c_str()) == 0) return candidate;
    }
    return {};
}

// Page 0 means that the style has no page and cannot be edited here: style 1 whatever its kind,
// and kind 2. Otherwise kind 3 goes to page 1 (hatch), kind 0 to page 2 (bitmap) and the remaining
// kind to page 3 (gradient).
int CEditBrushstyleDlg::PageOf(LONG id) const {
    const DWORD kind = BrushStyleGetFlags(m_table, id) & BRUSH_FLAG_KIND_MASK;
    if (id == 1 || kind == 2) return 0;
    return kind == 3 ? 1 : kind == 0 ? 2 : 3;
}

// The reverse of PageOf for pages 1 to 3; any other page, 0 included, gives -1.
int CEditBrushstyleDlg::KindOfPage(int page) const {
    return page >= 1 && page <= 3 ? brusheditor::kPageKinds[page] : -1;
}

void CEditBrushstyleDlg::StopPagePicks() {
    m_hatch->StopPick();
    m_gradient->StopTools();
}

// Makes the selected row the current style with a fresh working copy. The order matters: picks are
// stopped before the entry they edit is disposed, and the commit runs while m_current still names
// the style being left.
void CEditBrushstyleDlg::SelectStyle() {
    StopPagePicks();
    CommitStyle(1, 0, 1, 0);
    const int selected = static_cast<int>(SendDlgItemMessageA(m_hWnd, IDC_BS_LIST, CB_GETCURSEL, 0, 0));
    // With no row selected the reply is -1 and the last row number is kept.
    if (selected >= 0) m_listIndex = selected;
    m_current = m_listIndex >= 0
                    ? LONG(SendDlgItemMessageA(m_hWnd, IDC_BS_LIST, CB_GETITEMDATA, WPARAM(m_listIndex), 0))
                    : 0;
    // A row number past the end, as in an empty list, yields CB_ERR, which must not be taken for a
    // style id.
    if (m_current == CB_ERR) m_current = 0;
    const int page = m_current ? PageOf(m_current) : 0;
    EnableStyleCommands(page != 0, page != 0);
    std::string hidden;
    if (page != 0) {
        hidden = MakeUniqueStyleName(true);
        BrushStyleGetName(m_table, m_current, m_currentName, sizeof m_currentName);
    }
    if (page == 0) {
        // Without a page there is no working copy. The pages are emptied but none is shown or
        // hidden, so the last one stays visible.
        m_working = 0;
        m_hatch->SetStyle(0);
        m_bitmap->SetStyle(0);
        m_gradient->SetStyle(0);
    } else {
        m_working = BrushStyleNew(m_table, hidden.c_str(), KindOfPage(page));
        // One page is made active and the others inactive. Besides visibility, m_active decides
        // which page OnModuleNotify sends pick results to.
        CDialog* pages[3] = {m_hatch, m_bitmap, m_gradient};
        for (int i = 0; i < 3; ++i) {
            const bool shown = i + 1 == page;
            if (i == 0)
                m_hatch->m_active = shown;
            else
                static_cast<CBrushKindPage*>(pages[i])->m_active = shown;
            if (pages[i]->m_hWnd) ::ShowWindow(pages[i]->m_hWnd, shown ? SW_SHOW : SW_HIDE);
        }
    }
    // The record is copied before SetStyle hands the entry to a page, so the page starts from the
    // current style's data. If the entry could not be created, m_working is 0 and every page gets
    // no style.
    if (m_working) brusheditor::ReplaceData(m_table, m_working, m_current);
    m_hatch->SetStyle(page == 1 ? m_working : 0);
    m_bitmap->SetStyle(page == 2 ? m_working : 0);
    m_gradient->SetStyle(page == 3 ? m_working : 0);
    const LONG highlight = page == 1 ? m_hatch->m_single : 0;
    // The preview shows the working copy, so edits appear before they are committed; without one
    // it falls back to the saved style.
    m_preview.Attach(this, IDC_BS_PREVIEW, m_table, m_working ? m_working : m_current, highlight);
    SetItemText(m_hWnd, IDC_BS_SCALE, FormatNumber(m_preview.m_scale).c_str());
}

// Each group of controls is touched only when its state changes. Update and Reset also depend on
// m_modified, while Rename is always switched off here and comes back when the typed name differs
// from the current one.
void CEditBrushstyleDlg::EnableStyleCommands(int commands, int zoom) {
    ::EnableWindow(Item(IDC_BS_RENAME), FALSE);
    if (commands != m_commandsEnabled) {
        ::EnableWindow(Item(IDC_BS_UPDATE), commands && m_modified);
        ::EnableWindow(Item(IDC_BS_RESET), commands && m_modified);
        ::EnableWindow(Item(IDC_BS_DELETE), commands);
        ::EnableWindow(Item(IDC_BS_DEFAULTS), commands);
        m_commandsEnabled = commands;
    }
    if (zoom != m_zoomEnabled) {
        for (int id : {IDC_BS_ZOOMIN, IDC_BS_ZOOMOUT, IDC_BS_SCALE})
            ::EnableWindow(Item(id), zoom);
        m_zoomEnabled = zoom;
    }
}

// Reset follows the modified state alone; Update can be held back, so SetModified(1, 0) lets the
// user discard an edit but not store it.
void CEditBrushstyleDlg::SetModified(int modified, int updateAllowed) {
    m_modified = BYTE(modified != 0);
    ::EnableWindow(Item(IDC_BS_UPDATE), modified && updateAllowed);
    ::EnableWindow(Item(IDC_BS_RESET), modified);
}

// Changes the button only: m_modified and Reset stay as they are.
void CEditBrushstyleDlg::EnableUpdateStyle(bool on) {
    ::EnableWindow(Item(IDC_BS_UPDATE), on);
}

void CEditBrushstyleDlg::FocusActiveView() {
    if (!m_frame || !::IsWindow(m_frame)) return;
    if (HWND view = HostViewWindowOf(m_drawing)) ::SetFocus(view);
}

void CEditBrushstyleDlg::MarkDrawingModified() {
    if (!m_drawing) return;
    // The flag is added to those already set, so the drawing's other flags survive.
    DrawingRecSetFlags(m_drawing, DrawingRecFlags(m_drawing) | DRAWING_FLAG_MODIFIED);
    DrawingRecSetModTick(m_drawing, GetTickCount());
}

void CEditBrushstyleDlg::NotifyStyleTableChanged() {
    TableSetChanged(m_table, 1);
    CBrushStyleControlC::UpdateAllTables();
    CBrushStyleControlL::UpdateAllTables();
}

// Refreshes the use counts that CountedUses reads. Callers that want only the counts pass 0 for
// redraw, as OnDelete does; CommitStyle passes 1 and its style as the filter.
void CEditBrushstyleDlg::Census(int redraw, LONG filter) {
    StyleUseCensus census;
    census.redraw = redraw;
    census.uses = m_uses;
    census.filter = filter;
    census.viewport = DrawingGetActiveViewport(m_drawing);
    census.outside = &m_usesOutside;
    RunStyleUseCensus(m_drawing, census);
    if (census.everyUsed) m_usesOutside[-1] = 1; // ids outside the table count as used too
}

// Writes the working copy back if it differs from the current style. SelectStyle passes (1, 0, 1,
// 0): ask, then dispose of the working entry. OnUpdateStyle passes (0, 0, 0, 0): store without
// asking and go on editing the same entry. A style equal to `except` is not written; with the
// usual 0 this also covers the case of no current style.
void CEditBrushstyleDlg::CommitStyle(int ask, int updateViews, int drop, LONG except) {
    m_committing = 1;
    // BrushStyleCheck returning 0 is taken as a difference between the two records. The comparison
    // needs the working record, so the entry is disposed of further down.
    const bool modified = m_working && m_current != except &&
                          BrushStyleCheck(m_table, m_current, TableEntryGetData(m_table, m_working)) == 0;
    if (modified) {
        const int answer = ask ? BrushMessage(m_hWnd, IDS_BS_MODIFIED, nullptr, MB_YESNO) : IDYES;
        if (answer == IDYES) {
            brusheditor::ReplaceData(m_table, m_current, m_working);
            // The views are refreshed when the caller demands it or the user has ticked the box,
            // and after the record is replaced, so they draw the new data.
            if (updateViews || IsDlgButtonChecked(m_hWnd, IDC_BS_UPDATEVIEWS) == BST_CHECKED) Census(1, m_current);
            CDbnfGraphicVariant empty("");
            {
                CDbnfDrawingNotifyRecord record(m_table, &empty);
                // Both notifications follow ReplaceData, so the block fetched between them is the
                // new one. The inner scope keeps the record and its variants alive until both
                // calls have returned.
                CDbnfGraphicVariant id(static_cast<ULONG>(m_current));
                NotifyEngineNotify(nullptr, __FILE__, __LINE__, 4, 1, 2, &record.m_drawing, &id);
                void* block = nullptr;
                BrushStyleGetBitmap(m_table, m_current, &block);
                CDbnfGraphicVariant zero(static_cast<ULONG>(0));
                CDbnfGraphicVariant bytes(DbnfHeapBlock{block});
                NotifyEngineNotify(nullptr, __FILE__, __LINE__, 5, 0, 4, &record.m_drawing, &id, &zero, &bytes);
            }
        }
        MarkDrawingModified();
        NotifyStyleTableChanged();
    }
    if (drop && m_working) {
        BrushStyleDispose(m_table, m_working);
        m_working = 0;
    }
    SetModified(0, 1);
    m_committing = 0;
}

void CEditBrushstyleDlg::OnStyleSelected() {
    SelectStyle();
}

void CEditBrushstyleDlg::OnKindSelected() {
    // Affects only the next New; the style being edited keeps its kind. The row number becomes a
    // page number by adding 1.
    m_newPage = static_cast<int>(SendDlgItemMessageA(m_hWnd, IDC_BS_KIND, CB_GETCURSEL, 0, 0)) + 1;
}

// Adds a style of the kind chosen in the kind list, starting from the current style if that has
// the same kind and from defaults otherwise, then selects it.
void CEditBrushstyleDlg::OnNew() {
    const std::string name = MakeUniqueStyleName(false);
    const int kind = KindOfPage(m_newPage);
    const LONG id = BrushStyleNew(m_table, name.c_str(), kind);
    if (!id) return;
    char currentName[kStyleNameSize] = {};
    if (m_current) TableEntryGetName(m_table, m_current, currentName, sizeof currentName);
    // The current style is no model when no row was chosen, when it is style 1 or hidden, or when
    // its kind differs from the new one, since its record would not suit the new style's page.
    const bool fromDefaults = m_listIndex == -1 || m_current == 1 || currentName[0] == brusheditor::kHidden ||
                              int(BrushStyleGetFlags(m_table, m_current) & BRUSH_FLAG_KIND_MASK) != kind;
    if (fromDefaults) {
        if (m_newPage == 1) {
            BrushStyleAddPattern(m_table, id, BrushPatternNew(0, 0, 0, 0, 1, 0, nullptr));
        } else if (m_newPage == 3) {
            // The first call, with a null block, only asks for the size; the second fills the
            // block. A bitmap style gets no default content, as its image comes from the page.
            const int size = gdpInitDefaultGradientBrush(GRADIENT_TYPE_RADIAL, nullptr);
            if (void* block = size > 0 ? DBAPINewEx(size_t(size)) : nullptr) {
                gdpInitDefaultGradientBrush(GRADIENT_TYPE_RADIAL, block);
                BrushStyleSetBitmap(m_table, id, block, 0, 0, 0, 0);
                DBAPIDisposeEx(block);
            }
        }
        NotifyStyleTableChanged();
    } else {
        // The copy is of the saved record, not of the working one. Unsaved edits stay with the old
        // style, and SelectStyle below asks about them.
        brusheditor::ReplaceData(m_table, id, m_current);
    }
    const auto index = SendDlgItemMessageA(m_hWnd, IDC_BS_LIST, CB_ADDSTRING, 0, LPARAM(name.c_str()));
    SendDlgItemMessageA(m_hWnd, IDC_BS_LIST, CB_SETITEMDATA, WPARAM(index), LPARAM(id));
    SendDlgItemMessageA(m_hWnd, IDC_BS_LIST, CB_SETCURSEL, WPARAM(index), 0);
    SelectStyle();
}

void CEditBrushstyleDlg::OnDelete() {
    if (m_listIndex < 0 || !m_current) return;
    char name[kStyleNameSize] = {};
    BrushStyleGetName(m_table, m_current, name, sizeof name);
    // The counts may be old, so they are taken again, without redrawing, before deciding whether
    // the style can go.
    Census(0, 0);
    if (brusheditor::CountedUses(m_uses, m_usesOutside, m_current) != 0) {
        BrushMessage(m_hWnd, IDS_BS_INUSE, name, MB_OK);
        return;
    }
    if (BrushMessage(m_hWnd, IDS_BS_CONFIRMDELETE, name, MB_YESNO) != IDYES) return;
    // Reached only after the user has confirmed: the undo engine is cleared before the entry is
    // disposed.
    UndoEngineClear(m_drawing, brusheditor::kUndoClearAll);
    BrushStyleDispose(m_table, m_current);
    // The working copy is dropped without a commit. With m_working at 0, SelectStyle below finds
    // nothing to compare and does not ask about edits to a style that is gone.
    if (m_working) {
        BrushStyleDispose(m_table, m_working);
        m_working = 0;
    }
    m_preview.ShowStyle(0, 0);
    SendDlgItemMessageA(m_hWnd, IDC_BS_LIST, CB_DELETESTRING, WPARAM(m_listIndex), 0);
    const int count = static_cast<int>(SendDlgItemMessageA(m_hWnd, IDC_BS_LIST, CB_GETCOUNT, 0, 0));
    // Keeps the selection near the deleted row: of five rows, deleting row 4 leaves four and
    // selects row 3, while deleting row 1 selects the one that moved up into its place. When the
    // last style goes the index stays 0, and SelectStyle then ends with no current style.
    if (m_listIndex >= count) m_listIndex = m_listIndex < 1 ? 0 : m_listIndex - 1;
    SendDlgItemMessageA(m_hWnd, IDC_BS_LIST, CB_SETCURSEL, WPARAM(m_listIndex), 0);
    SelectStyle();
    NotifyStyleTableChanged();
}

void CEditBrushstyleDlg::OnRename() {
    char text[kStyleNameSize] = {};
    ::GetWindowTextA(Item(IDC_BS_LIST), text, kStyleNameSize);
    // The comparison ignores case, so a change of case alone is not a rename. An empty name is
    // ignored as well.
    if (!text[0] || lstrcmpiA(text, m_currentName) == 0) return;
    // A name already in the table is refused and the old one put back into the edit field.
    if (TableEntryGetIDFirst(m_table, nullptr, text)) {
        BrushMessage(m_hWnd, IDS_BS_EXISTS, text, MB_OK);
        ::SetWindowTextA(Item(IDC_BS_LIST), m_currentName);
        return;
    }
    RenameCurrentStyle(text);
    NotifyStyleTableChanged();
}

// m_currentName must keep the old name until the end, because the row is found by it. A combo box
// row cannot be retitled, so it is deleted and inserted again at the same index; its style id is
// read first, as it goes with the row.
void CEditBrushstyleDlg::RenameCurrentStyle(const char* name) {
    TableEntrySetName(m_table, m_current, name);
    const auto found = SendDlgItemMessageA(m_hWnd, IDC_BS_LIST, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(m_currentName));
    if (found != CB_ERR) {
        const auto data = SendDlgItemMessageA(m_hWnd, IDC_BS_LIST, CB_GETITEMDATA, WPARAM(found), 0);
        SendDlgItemMessageA(m_hWnd, IDC_BS_LIST, CB_DELETESTRING, WPARAM(found), 0);
        const auto index = SendDlgItemMessageA(m_hWnd, IDC_BS_LIST, CB_INSERTSTRING, WPARAM(found), LPARAM(name));
        SendDlgItemMessageA(m_hWnd, IDC_BS_LIST, CB_SETITEMDATA, WPARAM(index), LPARAM(data));
        SendDlgItemMessageA(m_hWnd, IDC_BS_LIST, CB_SETCURSEL, WPARAM(index), 0);
    }
    std::strncpy(m_currentName, name, sizeof m_currentName - 1);
    ::EnableWindow(Item(IDC_BS_RENAME), FALSE);
}

void CEditBrushstyleDlg::OnAddToDefaults() {
    if (m_listIndex < 0 || !m_current) return;
    // The limit applies to bitmap styles (kind 0) and is measured on the working copy, which is
    // what would be stored if the user agrees to commit.
    if (m_working && (BrushStyleGetFlags(m_table, m_working) & BRUSH_FLAG_KIND_MASK) == 0 &&
        DWORD(BrushStyleGetBitmap(m_table, m_working, nullptr)) > brusheditor::kBitmapDefaultsLimit) {
        BrushMessage(m_hWnd, IDS_BS_TOOLARGE, nullptr, MB_OK);
        return;
    }
    if (BrushMessage(m_hWnd, IDS_BS_CONFIRMDEFAULTS, m_currentName, MB_YESNO) != IDYES) return;
    // The INI entry is written from m_current, so pending edits are offered for saving first. If
    // the user declines them, the style goes into the defaults as last saved. The working copy is
    // kept, as editing continues.
    CommitStyle(1, 0, 0, 0);
    char section[128] = {};
    DBAPILoadString(HOST_STRING_BRUSH_DEFAULTS_SECTION, section, sizeof section);
    char ini[MAX_PATH] = {};
    AppGetINIFileName(AppGetCurrentApp(), ini, sizeof ini);
    BrushStyleSaveToINI(m_table, ini, section, m_current, 1);
}

void CEditBrushstyleDlg::OnReset() {
    // The working copy is forgotten: its entry goes too, so no hidden style stays in the drawing.
    if (m_working) BrushStyleDispose(m_table, m_working);
    // Set before SelectStyle so that its commit has nothing to compare and asks no question; a new
    // working copy is then made from the saved style.
    m_working = 0;
    SelectStyle();
}

void CEditBrushstyleDlg::OnUpdateStyle() {
    // The button itself is the user's consent, so nothing is asked, and the working copy stays for
    // further edits.
    CommitStyle(0, 0, 0, 0);
    FocusActiveView();
}

void CEditBrushstyleDlg::OnImport() {
    m_hatch->StopPick();
    // The import dialog borrows the preview, so the working style is committed and dropped and the
    // preview emptied before it opens.
    CommitStyle(1, 0, 1, 0);
    m_preview.ShowStyle(0, 0);
    // Remembered for the redraw test after the import; the selection itself moves to the first
    // row.
    const LONG before = m_current;
    CImportHPB dialog(m_drawing, &m_preview, nullptr);
    if (dialog.DoModal() == IDOK) {
        FillStyleList();
        SendDlgItemMessageA(m_hWnd, IDC_BS_LIST, CB_SETCURSEL, 0, 0);
        if (dialog.m_imported > 0) {
            // The counts are renewed after the import, so the test below does not rely on those
            // from before it.
            Census(1, 0);
            if (before && brusheditor::CountedUses(m_uses, m_usesOutside, before) != 0)
                DrawingRedraw(m_drawing, DrawingGetActiveViewport(m_drawing), nullptr, 1, 0, 0);
            MarkDrawingModified();
            NotifyStyleTableChanged();
        }
    } else {
        m_preview.ShowStyle(0, 0);
    }
    // Runs after OK and Cancel alike, since the working copy was dropped above. After Cancel the
    // selected row is unchanged and the same style is opened again.
    SelectStyle();
}

// Ends the running picks and asks for the editor command to be stopped; the window is not
// destroyed here.
void CEditBrushstyleDlg::OnClose() {
    m_hatch->ReleasePage();
    m_gradient->StopTools();
    NotifyStopTool(kBrushEditorCommand);
}

// TRUE means that the control was the scale field, even if its text was refused;
// PreTranslateMessage relies on this to swallow Enter. A null control stands for the focus window,
// provided it is a direct child of the dialog.
BOOL CEditBrushstyleDlg::ApplyScaleText(HWND control) {
    if (!control) {
        HWND focus = ::GetFocus();
        control = focus && ::GetParent(focus) == m_hWnd ? focus : nullptr;
    }
    if (!control || ::GetDlgCtrlID(control) != IDC_BS_SCALE) return FALSE;
    double value = 0;
    // Text that is no number, or is zero or negative, is replaced by the scale in use, so m_scale
    // stays positive through this path.
    if (ParseTypedNumber(ControlText(control).c_str(), &value) && value > 0) {
        m_preview.m_scale = value;
        m_preview.Redraw();
    } else {
        ::SetWindowTextA(control, FormatNumber(m_preview.m_scale).c_str());
    }
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    return TRUE;
}

void CEditBrushstyleDlg::OnZoomIn() {
    // A scale of 0 would stay 0 however often it is multiplied or divided, so the step is skipped.
    if (m_preview.m_scale == 0) return;
    m_preview.m_scale /= brusheditor::kZoomStep;
    m_preview.Redraw();
    SetItemText(m_hWnd, IDC_BS_SCALE, FormatNumber(m_preview.m_scale).c_str());
}

void CEditBrushstyleDlg::OnZoomOut() {
    if (m_preview.m_scale == 0) return;
    m_preview.m_scale *= brusheditor::kZoomStep;
    m_preview.Redraw();
    SetItemText(m_hWnd, IDC_BS_SCALE, FormatNumber(m_preview.m_scale).c_str());
}

BOOL CEditBrushstyleDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    // Every edit control that loses the focus comes through here; ApplyScaleText sorts out the
    // scale field by its id.
    if (HIWORD(wParam) == EN_KILLFOCUS && lParam) ApplyScaleText(reinterpret_cast<HWND>(lParam));
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CEditBrushstyleDlg::PreTranslateMessage(MSG* pMsg) {
    // Enter in the scale field applies the number and stops there, so it does not reach the
    // dialog's default button.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN && ApplyScaleText(nullptr)) return TRUE;
    // Key-up is used because the typed character is in the text by then. The focus may be on the
    // edit control inside the combo box, hence the IsChild test.
    if (pMsg->message == WM_KEYUP && m_commandsEnabled) {
        HWND list = Item(IDC_BS_LIST);
        HWND focus = ::GetFocus();
        if (list && focus && (focus == list || ::IsChild(list, focus))) {
            const std::string text = ControlText(list);
            ::EnableWindow(Item(IDC_BS_RENAME), lstrcmpiA(text.c_str(), m_currentName) != 0);
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}

BOOL CEditBrushstyleDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header && header->code == TTN_NEEDTEXTA) {
        *pResult = 0;
        return BrushToolTipText(header, m_tip);
    }
    return CDialog::OnNotify(wParam, lParam, pResult);
}

// Moves every direct child by one step and keeps the position between 0 and kScrollMax. Codes
// other than line and thumb moves change nothing, because the position then stays the same.
void CEditBrushstyleDlg::Scroll(int bar, UINT code, UINT position) {
    int& pos = bar == SB_VERT ? m_vPos : m_hPos;
    int& lastThumb = bar == SB_VERT ? m_lastVThumb : m_lastHThumb;
    // A thumb move becomes a single line step whose direction comes from comparing it with the
    // last thumb position, so the distance dragged has no effect.
    if (code == SB_THUMBPOSITION || code == SB_THUMBTRACK) {
        code = int(position) > lastThumb ? SB_LINEDOWN : SB_LINEUP;
        lastThumb = int(position);
    }
    const int before = pos;
    if (code == SB_LINEDOWN) pos = std::min(pos + 1, brusheditor::kScrollMax);
    if (code == SB_LINEUP) pos = std::max(pos - 1, 0);
    if (pos == before) return;
    const int content = bar == SB_VERT ? m_contentHeight : m_contentWidth;
    // Whole-number division: a content height of 458 gives steps of 45 pixels, negative when
    // scrolling down because the controls move up.
    int step = (content / 10) * (code == SB_LINEDOWN ? -1 : 1);
    if (code == SB_LINEUP) {
        RECT r{};
        ::GetWindowRect(Item(IDC_BS_LIST), &r);
        POINT corner{r.left, r.top};
        ::ScreenToClient(m_hWnd, &corner);
        const int recorded = bar == SB_VERT ? m_listOrigin.y : m_listOrigin.x;
        const int now = bar == SB_VERT ? corner.y : corner.x;
        // Stops the way back at the starting layout. If the list began at 10 and is now at -20, a
        // step of 45 would put it at 25, so the step is cut to 30.
        if (recorded < now + step) step = recorded - now;
    }
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        RECT r{};
        ::GetWindowRect(child, &r);
        POINT corner{r.left, r.top};
        ::ScreenToClient(m_hWnd, &corner);
        ::SetWindowPos(child, nullptr, corner.x + (bar == SB_HORZ ? step : 0), corner.y + (bar == SB_VERT ? step : 0), 0,
                       0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ::SetScrollPos(m_hWnd, bar, pos, TRUE);
    RedrawNow(m_hWnd);
}

void CEditBrushstyleDlg::FitScrollBars() {
    // Resize messages can arrive before OnInitDialog has measured the content; until then there is
    // nothing to fit.
    if (!m_hWnd || m_contentWidth <= 0) return;
    RECT outer{};
    ::GetWindowRect(m_hWnd, &outer);
    const int width = outer.right - outer.left, height = outer.bottom - outer.top;
    const int thickness = ::GetSystemMetrics(SM_CXVSCROLL);
    // A bar takes its thickness from the other way: each is decided again with the other's.
    bool vertical = m_contentHeight > height, horizontal = m_contentWidth > width - (vertical ? thickness : 0);
    // Take a window of 300 by 400, content of 310 by 390 and bars 17 thick. At first no vertical
    // bar is needed (390 against 400), but the width needs a horizontal one; that leaves 383 in
    // height, so this second test adds the vertical bar too.
    vertical = m_contentHeight > height - (horizontal ? thickness : 0);
    horizontal = m_contentWidth > width - (vertical ? thickness : 0);
    // A bar stays while its position is above 0 even if everything would fit, since without it the
    // user could not scroll back.
    const struct {
        int bar;
        bool show;
        DWORD style;
    } bars[] = {{SB_VERT, vertical || m_vPos > 0, WS_VSCROLL}, {SB_HORZ, horizontal || m_hPos > 0, WS_HSCROLL}};
    for (const auto& b : bars)
        // Showing or hiding resizes the client area, which comes back here: only a change is made.
        if (((::GetWindowLongA(m_hWnd, GWL_STYLE) & b.style) != 0) != b.show) ::ShowScrollBar(m_hWnd, b.bar, b.show);
}

void CEditBrushstyleDlg::OnSize(UINT, int, int) {
    FitScrollBars();
}

void CEditBrushstyleDlg::OnVScroll(UINT code, UINT position, CScrollBar*) {
    Scroll(SB_VERT, code, position);
}

void CEditBrushstyleDlg::OnHScroll(UINT code, UINT position, CScrollBar*) {
    Scroll(SB_HORZ, code, position);
}

// Moves the editor to another drawing. The guard drops a nested call, which could otherwise come
// in while CommitStyle has its question open.
void CEditBrushstyleDlg::SetDrawing(DrawingStruct* drawing, int quiet) {
    if (brusheditor::g_settingDrawing || drawing == m_drawing) return;
    brusheditor::g_settingDrawing = 1;
    m_hatch->SetDrawing(drawing);
    m_bitmap->SetDrawing(drawing);
    m_bitmap->SetStyle(0);
    m_gradient->SetDrawing(drawing);
    m_gradient->SetStyle(0);
    // Has to run before m_drawing and m_table change: m_current and m_working are ids in the old
    // table. A quiet change stores the edits without asking.
    CommitStyle(!quiet, 0, 1, 0);
    m_drawing = drawing;
    m_table = BrushStyleGetHandle(drawing);
    m_working = 0;
    FillStyleList();
    SendDlgItemMessageA(m_hWnd, IDC_BS_LIST, CB_SETCURSEL, 0, 0);
    SelectStyle();
    brusheditor::g_settingDrawing = 0;
}

// Follows a change to the table being edited; other tables are ignored. The changed style is
// passed as `except`, so the working copy, made before the change, does not overwrite it.
void CEditBrushstyleDlg::OnStyleTableChanged(TableStruct* table, LONG id) {
    if (table != m_table) return;
    CommitStyle(1, 0, 1, id);
    m_working = 0;
    FillStyleList();
    const int count = static_cast<int>(SendDlgItemMessageA(m_hWnd, IDC_BS_LIST, CB_GETCOUNT, 0, 0));
    int found = -1;
    // The rebuilt list may have the style on another row, so it is looked up by id. If it is not
    // there, -1 clears the selection and SelectStyle falls back on the last row number.
    for (int i = 0; i < count && found < 0; ++i)
        if (LONG(SendDlgItemMessageA(m_hWnd, IDC_BS_LIST, CB_GETITEMDATA, WPARAM(i), 0)) == id) found = i;
    SendDlgItemMessageA(m_hWnd, IDC_BS_LIST, CB_SETCURSEL, WPARAM(found), 0);
    SelectStyle();
}

// Undoes for each listed gradient style what FillStyleList did to its path flag, then releases the
// hatch page and commits the working style.
void CEditBrushstyleDlg::PrepareClose() {
    const int count = static_cast<int>(SendDlgItemMessageA(m_hWnd, IDC_BS_LIST, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        const LONG id = LONG(SendDlgItemMessageA(m_hWnd, IDC_BS_LIST, CB_GETITEMDATA, WPARAM(i), 0));
        if ((BrushStyleGetFlags(m_table, id) & BRUSH_FLAG_KIND_MASK) == 1) SetGradientPathFlag(id, false);
    }
    m_hatch->ReleasePage();
    CommitStyle(1, 0, 1, 0);
}

// The listener is detached before it is deleted, so the manager keeps no pointer to it. The child
// controls still exist during this message, so the commit can read the check box for updating the
// views.
void CEditBrushstyleDlg::OnDestroy() {
    if (m_listener) {
        if (CNotifyManager* manager = AppGetNotifyManager(AppGetCurrentApp())) manager->Unadvise(m_cookie);
        delete m_listener;
        m_listener = nullptr;
    }
    CommitStyle(1, 0, 1, 0);
}

void CEditBrushstyleDlg::OnModuleNotify(DWORD code, WORD count, VARIANT* args) {
    using brusheditor::Narrow;
    using brusheditor::Number;
    // A missing argument reads as 0 or as an empty name, so a short argument list does not read
    // past its end.
    const auto arg = [&](int i) { return i < count ? Number(args[i]) : 0.0; };
    const auto name = [&](int i) { return i < count ? Narrow(args[i]) : std::string(); };
    // At most one of these two is set, the hatch page taking precedence, so a pick result is not
    // delivered to both pages.
    CEditHatchPatternDlg* hatch = m_hatch && m_hatch->m_active ? m_hatch : nullptr;
    CEditGFillDlg* gradient = !hatch && m_gradient && m_gradient->m_active ? m_gradient : nullptr;
    switch (code) {
    case kNotifyPickPoint:
        if (hatch) hatch->OnPickPoint(arg(0), arg(1));
        break;
    case kNotifyPickAngle:
        if (hatch) hatch->OnPickAngle(arg(0));
        break;
    case kNotifyPickAngleOffset:
        if (hatch) hatch->OnPickAngleOffset(arg(0), arg(1), arg(2));
        break;
    case kNotifyPickOffset:
        if (hatch) hatch->OnPickOffset(arg(0), arg(1), arg(2), arg(3));
        break;
    case kNotifyPickLength:
        if (hatch) hatch->OnPickLength(arg(0));
        break;
    case kNotifyToolLeft:
        if (hatch) hatch->OnToolLeft(name(0).c_str());
        if (gradient) gradient->OnToolLeft(name(0).c_str());
        break;
    case kNotifyPickCircle:
        if (gradient) gradient->OnPickCircle(arg(0), arg(1), arg(2));
        break;
    case kNotifyGradientPath:
        if (m_gradient && m_gradient->m_active)
            m_gradient->OnGradientPath(name(0).c_str(), int(arg(1)), int(arg(2)), arg(3), arg(4));
        break;
    case kNotifyPickValues:
        if ((hatch || gradient) && count >= 1) {
            // The first argument tells how many values follow, but it is held to what was really
            // passed: with 5 arguments and a claim of 10, n is 4 and the page gets 2 pairs. An odd
            // value at the end is left out of the pair count.
            const int n = std::clamp(int(arg(0)), 0, count - 1);
            std::vector<double> values(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i)
                values[size_t(i)] = Number(args[i + 1]);
            if (hatch) hatch->OnPickValues(values.data(), n / 2);
            if (gradient) gradient->OnPickValues(values.data(), n / 2);
        }
        break;
    case kNotifyPickCancelled:
        if (hatch) hatch->OnPickCancelled(name(0).c_str());
        break;
    case kNotifyPickFinished:
        if (hatch) hatch->OnPickFinished(name(0).c_str());
        break;
    case kNotifyEditorReset:
        // CommitStyle may ask a question, and a further reset arriving meanwhile would commit the
        // same style again; the guard drops it.
        if (brusheditor::g_resetting || !m_drawing) break;
        brusheditor::g_resetting = 1;
        m_hatch->StopPick();
        m_gradient->StopTools();
        CommitStyle(1, 0, 1, 0);
        brusheditor::g_resetting = 0;
        break;
    default: // fences reach no page
        break;
    }
}

// ---- the listener -------------------------------------------------------------------------------

CEditBrushstyleListener::CEditBrushstyleListener(CEditBrushstyleDlg* owner) : m_owner(owner) {}
CEditBrushstyleListener::CEditBrushstyleListener(const CEditBrushstyleListener& other) = default;
CEditBrushstyleListener& CEditBrushstyleListener::operator=(const CEditBrushstyleListener& other) = default;

// Sorts the host's codes into two groups. Those with numeric arguments take the g_notifying guard,
// while those carrying a name pass even when a numeric one is being handled. Any other code is
// ignored before it reaches the editor.
void CEditBrushstyleListener::OnNotify(CNotifyManager*, DWORD code, WORD count, VARIANT* args) {
    switch (code) {
    case kNotifyPickPoint:
    case kNotifyPickAngle:
    case kNotifyPickAngleOffset:
    case kNotifyPickOffset:
    case kNotifyPickLength:
    case kNotifyPickCircle:
    case kNotifyPickValues:
    case kNotifyPickFence:
    case kNotifyEditorReset:
        // A numeric code that arrives while another is handled is dropped.
        if (brusheditor::g_notifying) return;
        brusheditor::g_notifying = 1;
        break;
    case kNotifyToolLeft:
    case kNotifyPickCancelled:
    case kNotifyPickFinished:
    case kNotifyGradientPath:
        break;
    default:
        return;
    }
    if (m_owner) m_owner->OnModuleNotify(code, count, args);
    brusheditor::g_notifying = 0;
}

// The interface calls for this method, but sequences of notifications have no effect on the
// editor.
void CEditBrushstyleListener::OnSendNotificationSequence(CNotifyManager*, WORD, DWORD*, WORD*, VARIANT*) {}
