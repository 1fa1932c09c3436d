// The property-selection tree: filled from the property-mark service for one graphic, written back
// to the service and the painter's marks map, and kept consistent as the user clicks its boxes.
#include "propertytree.h"

#include <coredb/propertyextras.h>
#include <gxwin.h>
#include <propertymarks.h>

#include <string>

namespace {

constexpr int kNameBuffer = 260;

// A name the service answered, as a single-byte text; the BSTR is freed. Empty when the call failed.
CString NarrowName(HRESULT result, BSTR& name) {
    // The conversion goes by SysStringLen, not by a terminator. Freeing happens on the failure
    // path as well, since SysFreeString ignores null, and the caller's pointer is nulled so that
    // it can't be used again.
    CString text;
    if (SUCCEEDED(result) && name) text = gx::WideToAnsi(std::u16string_view(name, SysStringLen(name))).c_str();
    SysFreeString(name);
    name = nullptr;
    return text;
}

// Changes the mark bit alone. Callers read the current flags first and pass them in, so the
// service's other bits survive the write back.
DWORD WithMark(DWORD flags, BOOL check) {
    return check ? flags | kPropertyMarked : flags & ~kPropertyMarked;
}

// The cast is valid because the pointer was obtained for this very interface id. Each caller must
// release the result on its way out.
IPropertyMarks* MarkService() {
    return static_cast<IPropertyMarks*>(QueryMarkServiceInterface(IID_IPropertyMarks));
}

} // namespace

IUnknown* QueryMarkServiceInterface(REFIID iid) {
    IUnknown* object = AppGetServiceObject(AppGetCurrentApp());
    void* answer = nullptr;
    if (!object || FAILED(object->QueryInterface(iid, &answer))) return nullptr;
    return static_cast<IUnknown*>(answer);
}

BEGIN_MESSAGE_MAP(CPropertyTree, CTreeCtrl)
ON_WM_LBUTTONDOWN()
ON_WM_PAINT()
END_MESSAGE_MAP()

CPropertyTree::CPropertyTree() = default;
CPropertyTree::~CPropertyTree() = default;

// Items are appended to what the tree already holds, so a filled tree has to go through
// SaveAndClear first or its groups appear twice. The map is kept by pointer and must outlive its
// use here. Each item's data is the key used later to find it in the service again: the group data
// for a group, the property id for a property.
void CPropertyTree::Fill(GraphicStruct* graphic, PropertyMarksMap* marks, int live) {
    m_marks = marks;
    m_live = live;
    IPropertyMarks* service = MarkService();
    if (!service) return;
    LONG groups = 0;
    // A failed count becomes zero groups, so the loop is skipped and the service is still released
    // below.
    if (FAILED(service->GetGroupCount(&groups))) groups = 0;
    for (LONG g = 0; g < groups; ++g) {
        LONG items = 0;
        DWORD data = 0, groupFlags = 0;
        if (FAILED(service->GetItemCount(g, &items)) || FAILED(service->GetGroupData(g, &data)) ||
            FAILED(service->GetGroupFlags(g, &groupFlags)))
            continue;
        const BOOL groupCheck = (groupFlags & kPropertyMarked) != 0;
        HTREEITEM group = nullptr; // inserted before its first shown property
        for (LONG i = 0; i < items; ++i) {
            LONG id = 0;
            DWORD itemFlags = 0;
            if (FAILED(service->GetItemProperty(g, i, &id)) || FAILED(service->GetItemFlags(g, i, &itemFlags)))
                continue;
            LONG held = 0;
            // Only the presence of the id matters here; the looked-up value is not used, and the
            // box is set from the service's flags.
            if (marks && !marks->Lookup(id, held)) continue;
            if (!GraphicGetPropertyEnable(graphic, id, 3, 0)) continue;
            if (!group) {
                BSTR name = nullptr;
                const HRESULT named = service->GetGroupName(g, 0, &name);
                const CString text = NarrowName(named, name);
                // Groups show their properties.
                group = InsertItem(TVIF_TEXT | TVIF_PARAM | TVIF_STATE, text, 0, 0,
                                   INDEXTOSTATEIMAGEMASK(groupCheck ? 2u : 1u) | TVIS_EXPANDED,
                                   TVIS_STATEIMAGEMASK | TVIS_EXPANDED, static_cast<LPARAM>(data), TVI_ROOT,
                                   TVI_LAST);
                // Leaves only this group's property loop; the next group is still tried.
                if (!group) break;
            }
            BSTR name = nullptr;
            const HRESULT named = service->GetItemName(g, i, 0, &name);
            CString text = NarrowName(named, name);
            // A name that is just the placeholder is replaced by the graphic's own name for the
            // property. If the graphic gives none, the placeholder stays as the text.
            if (text == "%s") {
                char own[kNameBuffer] = "";
                if (GraphicGetPropertyName(graphic, 0, id, own, kNameBuffer) > 0) text = own;
            }
            // A marked group overrides its properties. With the group marked and the item's flag
            // clear, check is TRUE, the box gets state image 2 (checked; 1 is unchecked) and a
            // live map receives 1.
            const BOOL check = groupCheck || (itemFlags & kPropertyMarked) != 0;
            InsertItem(TVIF_TEXT | TVIF_PARAM | TVIF_STATE, text, 0, 0, INDEXTOSTATEIMAGEMASK(check ? 2u : 1u),
                       TVIS_STATEIMAGEMASK, static_cast<LPARAM>(id), group, TVI_LAST);
            // Only the live pane's boxes are the map's; the dialog's reach it on OK.
            if (marks && live) (*marks)[id] = check ? 1 : 0;
        }
    }
    service->Release();
}

// Any `write` other than 1 discards the checks and only empties the tree. Without the service the
// map is not written either, but the items still go.
void CPropertyTree::SaveAndClear(int write) {
    if (write == 1 && GetCount() > 0) {
        if (IPropertyMarks* service = MarkService()) {
            for (HTREEITEM top = GetRootItem(); top; top = GetNextSiblingItem(top)) {
                if (!ItemHasChildren(top)) continue;
                LONG g = 0;
                DWORD flags = 0;
                // The group's index is looked up again from its stored data, as the tree shows
                // only some groups and its positions don't match the service's.
                if (SUCCEEDED(service->FindGroup(static_cast<DWORD>(GetItemData(top)), &g)) &&
                    SUCCEEDED(service->GetGroupFlags(g, &flags)))
                    service->SetGroupFlags(g, WithMark(flags, GetCheck(top) == TRUE));
                for (HTREEITEM child = GetChildItem(top); child; child = GetNextSiblingItem(child)) {
                    const auto id = static_cast<LONG>(GetItemData(child));
                    const BOOL check = GetCheck(child) == TRUE;
                    LONG cg = 0, ci = 0;
                    if (SUCCEEDED(service->FindProperty(id, &cg, &ci)) &&
                        SUCCEEDED(service->GetItemFlags(cg, ci, &flags)))
                        service->SetItemFlags(cg, ci, WithMark(flags, check));
                    // Independent of the service calls above: the map gets the box's state even
                    // when the property's flags could not be written.
                    if (m_marks) (*m_marks)[id] = check ? 1 : 0;
                }
            }
            service->Release();
        }
    }
    if (GetCount() > 0) {
        // Hidden while the items go, so the emptied tree is painted once.
        const bool visible = (GetStyle() & WS_VISIBLE) != 0;
        if (visible) ModifyStyle(WS_VISIBLE, 0);
        DeleteItem(TVI_ROOT);
        if (visible) {
            ModifyStyle(0, WS_VISIBLE);
            Invalidate(TRUE);
        }
    }
    // Later clicks test this pointer, so from here on they leave the painter's map alone until the
    // next Fill.
    m_marks = nullptr;
}

// The group's box is set first and then read back to decide its properties. If the service can't
// answer for a group, the box keeps its state and the properties follow that. SetCheck doesn't
// pass through OnItemCheckChanged, so the live map is updated here directly.
void CPropertyTree::Refresh() {
    IPropertyMarks* service = MarkService();
    if (!service) return;
    for (HTREEITEM top = GetRootItem(); top; top = GetNextSiblingItem(top)) {
        if (!ItemHasChildren(top)) continue;
        LONG g = 0;
        DWORD flags = 0;
        if (SUCCEEDED(service->FindGroup(static_cast<DWORD>(GetItemData(top)), &g)) &&
            SUCCEEDED(service->GetGroupFlags(g, &flags)))
            SetCheck(top, (flags & kPropertyMarked) != 0);
        // As Fill shows them: a checked group checks its properties. A live map follows the boxes.
        const bool groupCheck = GetCheck(top) == TRUE;
        for (HTREEITEM child = GetChildItem(top); child; child = GetNextSiblingItem(child)) {
            const auto id = static_cast<LONG>(GetItemData(child));
            LONG cg = 0, ci = 0;
            if (SUCCEEDED(service->FindProperty(id, &cg, &ci)) && SUCCEEDED(service->GetItemFlags(cg, ci, &flags)))
                SetCheck(child, groupCheck || (flags & kPropertyMarked) != 0);
            if (m_live && m_marks) (*m_marks)[id] = GetCheck(child) == TRUE ? 1 : 0;
        }
    }
    service->Release();
}

// The interface serves only as a condition and is released without a call. The marks map is not
// touched here; SaveAndClear(1) carries the checks to it.
void CPropertyTree::SetAllChecks(int check) {
    IUnknown* all = QueryMarkServiceInterface(IID_IPropertyMarksAll);
    if (!all) return;
    for (HTREEITEM top = GetRootItem(); top; top = GetNextSiblingItem(top)) {
        if (!ItemHasChildren(top)) continue;
        SetCheck(top, check);
        for (HTREEITEM child = GetChildItem(top); child; child = GetNextSiblingItem(child))
            SetCheck(child, check);
    }
    all->Release();
}

// Detects a toggle by comparing the box before and after the control's default handling, so
// `before` must be read first. A click on a label leaves both equal and changes nothing else.
void CPropertyTree::OnLButtonDown(UINT nFlags, CPoint point) {
    RECT window{};
    GetWindowRect(&window);
    POINT corners[2] = {{window.left, window.top}, {window.right, window.bottom}};
    ScreenToClient(&corners[0]);
    ScreenToClient(&corners[1]);
    const RECT inside{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    HTREEITEM item = nullptr;
    BOOL before = 0;
    if (PtInRect(&inside, point)) {
        item = HitTest(point);
        if (item) before = GetCheck(item);
    }
    // The control's own handling toggles a box whose state image was hit.
    DefWindowProc(WM_LBUTTONDOWN, nFlags, MAKELPARAM(point.x, point.y));
    if (!item) return;
    const BOOL after = GetCheck(item);
    if (after != before) OnItemCheckChanged(item, before, after);
}

// Having children is what tells a group from a property. Unchecking a property under a checked
// group gives newState 0, but the box is set back and a live map gets 1; the group has to be
// unchecked first. That in turn clears all its properties, whatever their earlier checks.
void CPropertyTree::OnItemCheckChanged(HTREEITEM item, int, int newState) {
    if (!ItemHasChildren(item)) {
        const HTREEITEM group = GetParentItem(item);
        if (group && GetCheck(group) == TRUE) SetCheck(item, TRUE);
        // The map takes what the box shows now, so what is painted is what is shown.
        if (m_live && m_marks) (*m_marks)[static_cast<LONG>(GetItemData(item))] = GetCheck(item) == TRUE ? 1 : 0;
        return;
    }
    const BOOL check = newState == TRUE;
    for (HTREEITEM child = GetChildItem(item); child; child = GetNextSiblingItem(child)) {
        SetCheck(child, check);
        if (m_live && m_marks) (*m_marks)[static_cast<LONG>(GetItemData(child))] = check ? 1 : 0;
    }
}

// The flag is cleared before UpdateWindow, which can send WM_PAINT at once: the nested call then
// paints and returns instead of refreshing again.
void CPropertyTree::OnPaint() {
    DefWindowProc(WM_PAINT, 0, 0);
    if (!m_refreshPending) return;
    Refresh();
    m_refreshPending = 0;
    UpdateWindow();
}
