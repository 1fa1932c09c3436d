// The styles tree of the information panel and the style commands: filling the tree on demand,
// selecting and refreshing it after host notifications, the toolbar's enable rules, and creating,
// renaming and deleting styles as undoable edits.
#include "newstylename.h"
#include "sminfodlg.h"
#include "smresources.h"
#include "smstyleapi.h"

#include <coredb/notify.h>
#include <dbnfapi.h>
#include <undoapi.h>

#include <cstring>

namespace smtree {

// The drawing's style table, the object of the style notifications.
constexpr int kStyleTable = 35;
// Notification codes on the style table.
constexpr int kStyleAdded = 1;
constexpr int kStyleDeleted = 3;
constexpr int kStyleRenamed = 5;

// The toolbar commands whose enabled state shows the separating mark.
constexpr UINT kMarkedCommands[] = {123, 120, 121, 122, 126, 127};

// Opens the edit bracket of a style-table change: an undo step titled with a module string, a notify
// record on the drawing with that title, and the table's own record inside it.
class StyleEdit {
public:
    StyleEdit(DrawingStruct* drawing, UINT titleId)
        : m_undo(SwatchbookResourceModule(), drawing, titleId, 0), m_title(static_cast<LPCSTR>(SmLoadString(titleId))),
          m_record(drawing, &m_title) {}
    StyleEdit(const StyleEdit&) = delete;
    StyleEdit& operator=(const StyleEdit&) = delete;

private:
    // The order of these members matters. They are built from top to bottom, and m_record receives
    // the address of m_title, so the title must come first. They are destroyed in reverse: the
    // notify record closes while its title still exists, and the undo record closes last, around
    // everything else.
    CUndoRecord m_undo;
    CRenderSceneUpdate m_render;
    CDbnfGraphicVariant m_title;
    CDbnfDrawingNotifyRecord m_record;
};

// Sends `code` on the drawing's style table inside its own notify record (empty text), with the key
// and the further arguments.
template <class... Args>
void NotifyStyleTable(DrawingStruct* drawing, int code, DWORD key, Args*... args) {
    CDbnfGraphicVariant empty("");
    CDbnfDrawingNotifyRecord table(DrawingGetTableEx(drawing, kStyleTable), &empty);
    CDbnfGraphicVariant keyArg(static_cast<ULONG>(key));
    // The count covers the drawing and the key plus the extra arguments: an added style sends one
    // extra, so 3, and a renamed one sends two, so 4. The variants are locals whose addresses are
    // passed, so they must outlive this call.
    NotifyEngineNotify(nullptr, __FILE__, __LINE__, code, 0, int(2 + sizeof...(Args)), &table.m_drawing, &keyArg, args...);
}

// A name the host can hold: not empty and not hidden (byte 2 first).
bool UsableName(const CString& name) {
    return !name.IsEmpty() && static_cast<LPCSTR>(name)[0] != '\x02';
}

} // namespace smtree

// ---- the tree ---------------------------------------------------------------------------------------

BOOL CSmInfoDialog::IsStyleItem(HTREEITEM item) const {
    // The tree has two levels: categories at the root and styles below them. An item is therefore
    // a style exactly when it has a real parent.
    if (!item || !m_wndStyleTree.m_hWnd) return FALSE;
    HTREEITEM parent = m_wndStyleTree.GetParentItem(item);
    return parent != nullptr && parent != TVI_ROOT;
}

// Joins the category id held by the parent item with the style id held by the selected one. 0
// stands for no style, which covers a missing tree, no selection and a selected category.
DWORD CSmInfoDialog::SelectedStyleKey() const {
    if (!m_wndStyleTree.m_hWnd) return 0;
    HTREEITEM item = m_wndStyleTree.GetSelectedItem();
    if (!IsStyleItem(item)) return 0;
    return SmStyleKey(static_cast<LONG>(m_wndStyleTree.GetItemData(m_wndStyleTree.GetParentItem(item))),
                      static_cast<LONG>(m_wndStyleTree.GetItemData(item)));
}

// Category 0 lists the categories themselves, any other number lists that category's styles. The
// result is the item count from before the fill, not the number of items added.
UINT CSmInfoDialog::FillStyleTree(CTreeCtrl& tree, HTREEITEM parent, HTREEITEM after, LONG category) {
    const UINT count = tree.GetCount();
    if (!m_pDrawing) return count;
    char name[260];
    HTREEITEM previous = after;
    auto insert = [&](LONG data, BOOL children) {
        TVINSERTSTRUCTA ins{};
        ins.hParent = parent;
        ins.hInsertAfter = previous;
        ins.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_CHILDREN;
        ins.item.pszText = name;
        ins.item.iImage = 0;
        ins.item.iSelectedImage = 0;
        // Gives a category its expand button although no child exists yet; OnTreeItemExpanding
        // adds the styles when it is opened.
        ins.item.cChildren = children ? 1 : 0;
        ins.item.lParam = static_cast<LPARAM>(data);
        // The next item goes behind this one, which keeps the host's enumeration order. A failed
        // insert leaves the position as it was, so later items still follow the last good one.
        if (HTREEITEM item = tree.InsertItem(&ins)) previous = item;
    };
    if (category == 0) {
        LONG cookie = 0, id = 0;
        name[0] = '\0';
        while (DrawingEnumCategoryInfo(m_pDrawing, &cookie, &id, name, sizeof name, 0)) {
            name[sizeof name - 1] = '\0';
            LONG styles = 0, regen = 0;
            SmGetCategoryInfo(m_pDrawing, id, &styles, &regen);
            // A nonzero space mode asks for kind 1, zero for kind 2.
            const LONG spaceKind = DrawingGetSpaceMode(m_pDrawing) ? 1 : 2;
            const LONG answer = SmSpaceKindRequest(m_pDrawing, regen, spaceKind, id);
            // A category is listed when the host gives no answer (-1) or names the current space
            // kind, and its regen method is no dummy. With space mode 0 the kind is 2, so an
            // answer of 1 leaves the category out.
            if ((answer == -1 || answer == spaceKind) && !IsRegenMethodDummy(0, regen, 1)) insert(id, styles != 0);
            // Cleared before the next call, so a name the host does not write shows as blank
            // instead of repeating the last one.
            name[0] = '\0';
        }
    } else {
        LONG cookie = 0, id = 0;
        name[0] = '\0';
        while (DrawingEnumStyleInfo(m_pDrawing, category, &cookie, 0, &id, name, sizeof name)) {
            name[sizeof name - 1] = '\0';
            insert(id, FALSE);
            name[0] = '\0';
        }
    }
    return count;
}

void CSmInfoDialog::OnTreeItemExpanding(NMHDR* pNMHDR, LRESULT* pResult) {
    *pResult = 0; // expansion is always allowed
    auto* nm = reinterpret_cast<NMTREEVIEWA*>(pNMHDR);
    HTREEITEM item = nm->itemNew.hItem;
    // Fills a category just once: an item that already has children keeps them. The action must be
    // a plain expand, because TVE_TOGGLE carries both the expand and the collapse bit.
    if ((nm->action & TVE_EXPAND) && !(nm->action & TVE_COLLAPSE) && nm->itemNew.cChildren && item &&
        !m_wndStyleTree.GetChildItem(item))
        FillStyleTree(m_wndStyleTree, item, TVI_FIRST, static_cast<LONG>(m_wndStyleTree.GetItemData(item)));
}

void CSmInfoDialog::OnTreeSelChanged(NMHDR* pNMHDR, LRESULT* pResult) {
    *pResult = 0;
    auto* nm = reinterpret_cast<NMTREEVIEWA*>(pNMHDR);
    if (m_pPropListFrame && m_pPropListFrame->m_tree.m_hWnd) m_pPropListFrame->m_tree.SelectItem(nullptr);
    // The selection can change from inside Refresh, which is already busy. Saving and restoring
    // the flag, instead of clearing it, keeps the outer call protected from a nested Refresh.
    const BYTE busy = m_bBusy;
    m_bBusy = 1;
    // Pending changes belong to the style shown so far, so they are settled before ShowStyle
    // replaces it.
    AskApplyChanges();
    m_bBusy = busy;
    HTREEITEM item = nm->itemNew.hItem;
    if (IsStyleItem(item))
        ShowStyle(static_cast<LONG>(m_wndStyleTree.GetItemData(m_wndStyleTree.GetParentItem(item))),
                  static_cast<LONG>(m_wndStyleTree.GetItemData(item)), kSmDefaultRenderMode, FALSE);
    else
        ShowStyle(0, 0, kSmDefaultRenderMode, FALSE);
}

void CSmInfoDialog::OnTreeRightClick(NMHDR*, LRESULT* pResult) {
    *pResult = 0;
    m_wndStyleTree.SetFocus();
}

// Finds the items by their stored ids, not by their labels. An unknown category changes nothing; a
// known category with an unknown style, such as 0, is expanded and the selection stays where it
// was.
void CSmInfoDialog::SelectStyle(LONG category, LONG style) {
    if (!m_wndStyleTree.m_hWnd) return;
    for (HTREEITEM c = m_wndStyleTree.GetRootItem(); c; c = m_wndStyleTree.GetNextSiblingItem(c)) {
        if (static_cast<LONG>(m_wndStyleTree.GetItemData(c)) != category) continue;
        // The first expansion makes the tree send the expanding notification, which adds the
        // styles the loop below searches. Without it a fresh category would have no children.
        m_wndStyleTree.Expand(c, TVE_EXPAND);
        for (HTREEITEM s = m_wndStyleTree.GetChildItem(c); s; s = m_wndStyleTree.GetNextSiblingItem(s))
            if (static_cast<LONG>(m_wndStyleTree.GetItemData(s)) == style) {
                m_wndStyleTree.SelectItem(s);
                return;
            }
        return;
    }
}

// Works in two ways, chosen by the style part of the key. With a style, the tree is brought to
// that style within the current drawing; without one, the panel moves to `drawing` and its tree is
// rebuilt. While the panel is busy the call does nothing, so notifications caused by its own work
// do not re-enter it.
void CSmInfoDialog::Refresh(DrawingStruct* drawing, DWORD key, BOOL updateLabel) {
    if (m_bBusy || !m_wndStyleTree.m_hWnd) return;
    // Profile editing cannot outlast the edit content it runs in, so the state is dropped when
    // there is no drawing or none is open in it.
    if (m_bEditingGeometry && (!drawing || !SmDrawingInEditContent(drawing))) {
        m_bEditingGeometry = FALSE;
        m_geometry = SmGeometryRequest{};
    }
    m_bBusy = 1;
    AskApplyChanges();
    CTreeCtrl& tree = m_wndStyleTree;
    if (SmKeyStyle(key) != 0) {
        const LONG category = SmKeyCategory(key), style = SmKeyStyle(key);
        HTREEITEM selected = tree.GetSelectedItem();
        // The style is already selected, so its label is refreshed at most and the expanded
        // categories stay as they are.
        if (IsStyleItem(selected) && static_cast<LONG>(tree.GetItemData(tree.GetParentItem(selected))) == category &&
            static_cast<LONG>(tree.GetItemData(selected)) == style) {
            if (updateLabel) {
                char name[260] = "";
                DrawingGetStyleName(m_pDrawing, key, name, sizeof name);
                name[sizeof name - 1] = '\0';
                tree.SetItemText(selected, name);
            }
        } else {
            tree.Expand(TVI_ROOT, TVE_COLLAPSE);
            ::ShowWindow(tree.m_hWnd, SW_HIDE);
            tree.DeleteAllItems();
            // Adds the categories alone; SelectStyle then expands the one it needs.
            FillStyleTree(tree, TVI_ROOT, TVI_FIRST, 0);
            ::ShowWindow(tree.m_hWnd, SW_SHOW);
            SelectStyle(category, style);
            if (HTREEITEM now = tree.GetSelectedItem()) tree.EnsureVisible(now);
            tree.Invalidate();
            tree.UpdateWindow();
        }
        ShowStyle(category, style, kSmDefaultRenderMode, updateLabel);
    } else {
        if (tree.GetCount() > 0) {
            tree.Expand(TVI_ROOT, TVE_COLLAPSE);
            ::ShowWindow(tree.m_hWnd, SW_HIDE);
            tree.DeleteAllItems();
            ::ShowWindow(tree.m_hWnd, SW_SHOW);
            tree.Invalidate();
            tree.UpdateWindow();
            // The panel is emptied while m_pDrawing is still the previous drawing; the switch
            // comes afterwards.
            ShowStyle(0, 0, kSmDefaultRenderMode, FALSE);
        }
        m_pDrawing = drawing;
        ::ShowWindow(tree.m_hWnd, SW_HIDE);
        // For a null drawing this adds nothing, which leaves the tree empty.
        FillStyleTree(tree, TVI_ROOT, TVI_FIRST, 0);
        tree.Invalidate();
        ::ShowWindow(tree.m_hWnd, SW_SHOW);
    }
    // Can be cleared outright, because the call got past its first test only with the flag at 0.
    m_bBusy = 0;
}

// ---- the toolbar ------------------------------------------------------------------------------------

BOOL CSmInfoDialog::IsCommandHidden(UINT id) const {
    if (!m_wndToolBar.m_hWnd) return TRUE;
    const int index = m_wndToolBar.CommandToIndex(id);
    // A command without a button counts as hidden, and OnStyleCommand then refuses it.
    return index < 0 || (m_wndToolBar.GetButtonStyle(index) & TBBS_HIDDEN) != 0;
}

void CSmInfoDialog::UpdateCommands() {
    if (!m_wndToolBar.m_hWnd) return;
    HTREEITEM selected = m_wndStyleTree.m_hWnd ? m_wndStyleTree.GetSelectedItem() : nullptr;
    const DWORD key = SelectedStyleKey();
    const BOOL style = key != 0;
    // A style's category comes from its key. For a selected category the key is 0, so the item's
    // own data is read; with no selection the category is 0.
    const LONG category = style ? SmKeyCategory(key)
                                : (selected ? static_cast<LONG>(m_wndStyleTree.GetItemData(selected)) : 0);
    const LONG styleId = SmKeyStyle(key);
    const BOOL geometry = m_bEditingGeometry;
    auto enabled = [&](UINT id) -> BOOL {
        switch (id) {
        case 123:
            return !geometry;
        case 124:
        case 125:
            return style && m_bDelayedUpdate && m_bPendingChanges;
        case 120:
            // A new style can start from a selected style, or straight from category 2 when
            // modification is not delayed.
            return !geometry && (style || (selected && category == 2 && !m_bDelayedUpdate));
        case 121:
        case 122:
            // Outside category 2, style 1 can be neither renamed nor deleted: for category 5,
            // style 1 gives false and style 2 gives true.
            return style && !geometry && (category == 2 || styleId > 1);
        case 126:
            // The host is asked last, so the request is sent only when the local conditions
            // already hold.
            return style && !geometry && !m_bDelayedUpdate && SmProfileRequest(m_pDrawing, key, nullptr) == 1;
        case 127:
            return geometry;
        default:
            return FALSE;
        }
    };
    BOOL changed = FALSE;
    BOOL anyMarked = FALSE;
    for (UINT id : kToolbarCommands) {
        const int index = m_wndToolBar.CommandToIndex(id);
        if (index < 0) continue;
        const UINT old = m_wndToolBar.GetButtonStyle(index);
        const BOOL on = enabled(id);
        // Starts from the old style without the four state bits, so other bits survive and the
        // comparison below sees real changes only.
        UINT now = old & ~(TBBS_DISABLED | TBBS_HIDDEN | TBBS_PRESSED | TBBS_CHECKED);
        if (on) {
            if (id == 123 && m_bDelayedUpdate) now |= TBBS_PRESSED;
        } else {
            // A command that is off disappears from the bar instead of turning grey.
            now |= TBBS_DISABLED | TBBS_HIDDEN;
        }
        if (on) {
            for (UINT m : smtree::kMarkedCommands)
                if (m == id) anyMarked = TRUE;
        }
        if (id == 128) continue; // the mark follows the others below
        if (now != old) {
            m_wndToolBar.SetButtonStyle(index, now);
            changed = TRUE;
        }
    }
    const int mark = m_wndToolBar.CommandToIndex(128);
    if (mark >= 0) {
        const UINT old = m_wndToolBar.GetButtonStyle(mark);
        // The first pass leaves a mark that is out of date visible: a change of the others sets it.
        if (changed || (old & TBBS_DISABLED) == 0) {
            UINT now = (old & ~(TBBS_HIDDEN | TBBS_PRESSED | TBBS_CHECKED)) | TBBS_DISABLED;
            // The mark stays disabled in either case and is shown only beside an enabled command
            // from kMarkedCommands.
            if (!anyMarked) now |= TBBS_HIDDEN;
            if (now != old) {
                m_wndToolBar.SetButtonStyle(mark, now);
                changed = TRUE;
            }
        }
    }
    // The layout is redone only after a button really changed, so repeated calls with the same
    // state cost no repaint.
    if (changed && m_hWnd) {
        RECT client{};
        GetClientRect(&client);
        LayoutControls(client.right - client.left, client.bottom - client.top);
    }
}

void CSmInfoDialog::OnStyleCommand(UINT id) {
    // A command can arrive as a message without a click, so the enable rules that UpdateCommands
    // stored in the buttons are checked again here.
    if (IsCommandHidden(id)) return;
    switch (id) {
    case 120:
        CreateNewStyle();
        break;
    case 121:
        RenameStyle();
        break;
    case 122:
        DeleteStyle();
        break;
    case 123:
        ToggleDelayedModification();
        break;
    case 124:
        ApplyStyleChanges();
        break;
    case 125:
        ClearStyleChanges();
        break;
    case 126:
        EditProfileGeometry();
        break;
    case 127:
        FinishProfileGeometry();
        break;
    default:
        break;
    }
}

// ---- create, rename, delete -------------------------------------------------------------------------

void CSmInfoDialog::CreateNewStyle() {
    HTREEITEM selected = m_wndStyleTree.GetSelectedItem();
    if (!selected || !m_pDrawing) return;
    // A source of 0 means the style is made from the category itself; otherwise it is the id of
    // the selected style.
    LONG category = 0, source = 0;
    if (IsStyleItem(selected)) {
        category = static_cast<LONG>(m_wndStyleTree.GetItemData(m_wndStyleTree.GetParentItem(selected)));
        source = static_cast<LONG>(m_wndStyleTree.GetItemData(selected));
    } else {
        category = static_cast<LONG>(m_wndStyleTree.GetItemData(selected));
    }
    // Remembered because cancelling the name prompt must then show the source style again.
    const BOOL hadPending = AskApplyChanges();
    char internal[260] = "", proposed[260] = "";
    DrawingGetUniqueStyleName(m_pDrawing, category, internal, sizeof internal, proposed, sizeof proposed);
    internal[sizeof internal - 1] = proposed[sizeof proposed - 1] = '\0';
    CString name = proposed;
    // Asks until the name is usable and new in its category, keeping the last entry in the prompt;
    // cancelling is the other way out.
    for (;;) {
        if (SmAskStyleName(name) != IDOK) {
            if (hadPending) ShowStyle(category, source, kSmDefaultRenderMode, TRUE);
            return;
        }
        if (smtree::UsableName(name) && !IsDrawingStyleNameExist(m_pDrawing, category, name)) break;
    }
    DrawingStruct* drawing = m_pDrawing;
    // The new style and its announcement are one undo step.
    LONG id = 0;
    {
        smtree::StyleEdit edit(drawing, IDS_SM_UNDO_ADD_STYLE);
        // The host's unique proposal stays the internal name, while the name the user accepted
        // goes in beside it.
        id = DrawingAddCategoryStyle(drawing, category, internal, name, 0, 0, 0, source, 0, 0, 1, 255);
        // A style the host refused is not announced.
        if (id != 0) {
            CDbnfGraphicVariant none;
            smtree::NotifyStyleTable(drawing, smtree::kStyleAdded, SmStyleKey(category, id), static_cast<VARIANT*>(&none));
            DrawingNotifyStyleTableChanging(drawing, 0, 1);
        }
    }
    if (id == 0) return; // the host made no style
    // Sent after the edit bracket has closed, and only for a style made straight from its
    // category.
    const LONG requested = source == 0 ? SmNewStyleRequest(drawing, SmStyleKey(category, id)) : 0;
    // With key 0 the tree is built anew, so the category is read again and SelectStyle can find
    // the new item.
    Refresh(drawing, 0, FALSE);
    SelectStyle(category, id);
    // The new style is selected by now, which is what the geometry command works on.
    if (source == 0 && requested == 1) EditProfileGeometry();
}

void CSmInfoDialog::RenameStyle() {
    HTREEITEM selected = m_wndStyleTree.GetSelectedItem();
    if (!IsStyleItem(selected) || !m_pDrawing) return;
    const DWORD key = SelectedStyleKey();
    char old[260] = "";
    // Read before the change, since the notification reports the old name together with the new
    // one.
    DrawingGetStyleName(m_pDrawing, key, old, sizeof old);
    old[sizeof old - 1] = '\0';
    CString name = old;
    DrawingStruct* drawing = m_pDrawing;
    for (;;) {
        if (SmAskStyleName(name) != IDOK) return;
        if (!smtree::UsableName(name)) continue;
        // The new name and its announcement are one undo step; a refused name changes nothing.
        smtree::StyleEdit edit(drawing, IDS_SM_UNDO_RENAME_STYLE);
        // Leaving this round destroys the edit, so its bracket is closed before the prompt opens
        // again with the refused name.
        if (!DrawingSetStyleName(drawing, key, name)) continue;
        {
            CDbnfGraphicVariant oldName(static_cast<const char*>(old)), newName(static_cast<LPCSTR>(name));
            smtree::NotifyStyleTable(drawing, smtree::kStyleRenamed, key, static_cast<VARIANT*>(&oldName),
                                     static_cast<VARIANT*>(&newName));
        }
        // The position and id are unchanged, so relabelling the item is enough and the tree is not
        // rebuilt.
        m_wndStyleTree.SetItemText(selected, name);
        return;
    }
}

void CSmInfoDialog::DeleteStyle() {
    HTREEITEM selected = m_wndStyleTree.GetSelectedItem();
    if (!IsStyleItem(selected) || !m_pDrawing) return;
    const BOOL hadPending = AskApplyChanges();
    const LONG category = static_cast<LONG>(m_wndStyleTree.GetItemData(m_wndStyleTree.GetParentItem(selected)));
    const LONG style = static_cast<LONG>(m_wndStyleTree.GetItemData(selected));
    if (m_wndPreview.m_hWnd) m_wndPreview.SetGraphic(nullptr, 0, kSmDefaultRenderMode, FALSE);
    DrawingStruct* drawing = m_pDrawing;
    // Tested before the edit opens, so a refusal leaves no undo step.
    if (DrawingCategoryStyleIsUsed(drawing, category, style)) {
        SmMessageBox(IDS_SM_STYLE_IN_USE, MB_OK | MB_ICONERROR);
        if (hadPending) ShowStyle(category, style, kSmDefaultRenderMode, TRUE);
        return;
    }
    // Read while the old items still exist, because Refresh deletes them. With styles 1, 2 and 4,
    // deleting 4 selects 2; deleting 1 gives 0, which selects no style.
    HTREEITEM before = m_wndStyleTree.GetPrevSiblingItem(selected);
    const LONG next = before ? static_cast<LONG>(m_wndStyleTree.GetItemData(before)) : 0;
    const BYTE busy = m_bBusy;
    // Keeps a Refresh set off by the notification from rebuilding the tree in the middle of the
    // edit.
    m_bBusy = 1;
    {
        smtree::StyleEdit edit(drawing, IDS_SM_UNDO_DELETE_STYLE);
        CDbnfGraphicVariant noName(static_cast<const char*>(nullptr)), none;
        smtree::NotifyStyleTable(drawing, smtree::kStyleDeleted, SmStyleKey(category, style),
                                 static_cast<VARIANT*>(&noName), static_cast<VARIANT*>(&none));
    }
    // Must come before Refresh, which returns at once while the flag is set.
    m_bBusy = busy;
    Refresh(drawing, 0, FALSE);
    SelectStyle(category, next);
}
