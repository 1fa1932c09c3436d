// The tree of named objects: kind nodes, object nodes, the followed collection and the tree's settings.
#include <uictrls/nobjtree.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

// Index 0 in the state bits means no state image, so usable images run from 1 to 15; 16 would
// spill out of TVIS_STATEIMAGEMASK.
constexpr int kMaxStateImage = 15; // a state image index has 4 bits

// Kind 1 is bit 0 of the mask, so mask 0x5 shows kinds 1 and 3. The range test must come before
// the shift, which is undefined for a negative count or one of 32 and more; kinds outside 1 to 32
// are therefore never shown, whatever the mask.
bool KindShown(DWORD mask, int kind) {
    return kind >= 1 && kind <= 32 && (mask & (1u << (kind - 1))) != 0;
}

// The kind goes into the high word and the low word stays zero: kind 3 gives 0x30000. FindTreeItem
// undoes this with a shift and refuses data whose low word is set.
DWORD_PTR KindData(int kind) {
    return static_cast<DWORD_PTR>(kind) << 16;
}

} // namespace

IMPLEMENT_DYNAMIC(CNObjTreeCtrl, CTreeCtrl)

BEGIN_MESSAGE_MAP(CNObjTreeCtrl, CTreeCtrl)
    ON_MESSAGE(WM_NOBJECT_NOTIFY, &CNObjTreeCtrl::OnNObjectNotify)
END_MESSAGE_MAP()

CNObjTreeCtrl::CNObjTreeCtrl() = default;

CNObjTreeCtrl::~CNObjTreeCtrl() = default;

// Takes the first title that exists: the bare number for an unregistered kind, the second UI name
// for a kind that has a member kind, then the type name, then the plain name. The settings store
// this unspaced form, while the nodes show KindCaption.
CString CNObjTreeCtrl::KindTitle(int nKind) const {
    const SNamedObjectTypeInfo* info = GetNamedObjectTypeInfo(nKind);
    CString title;
    if (!info) {
        title.Format("%d", nKind);
    } else if (info->nMemberKind && !info->strUINames[1].IsEmpty()) {
        title = info->strUINames[1];
    } else if (!info->strTypeName.IsEmpty()) {
        title = info->strTypeName;
    } else {
        title = info->strName;
    }
    return title;
}

// The words of a kind's title as the tree shows them: a name joined of words ("LayersTemplates",
// "WorkPlanes") with a blank before each word after the first.
CString CNObjTreeCtrl::KindCaption(int nKind) const {
    const CString title = KindTitle(nKind);
    std::string words;
    const char* text = title;
    for (size_t i = 0; text[i]; ++i) {
        // The comparisons use plain ASCII ranges, so the result does not depend on the locale. A
        // run of capitals stays together, because a blank needs a small letter before the capital.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (i > 0 && c >= 'A' && c <= 'Z' && text[i - 1] >= 'a' && text[i - 1] <= 'z') words += ' ';
        words += char(c);
    }
    return CString(words.c_str());
}

// Finds the node of a kind or makes it; hParent matters only when the node is made. A failed
// insertion returns null and is not recorded, so a later call tries again.
HTREEITEM CNObjTreeCtrl::KindNode(int nKind, HTREEITEM hParent) {
    auto found = m_kindNodes.find(nKind);
    if (found != m_kindNodes.end()) return found->second;
    // After the node of the nearest smaller kind, else first: the kinds stay in ascending order.
    HTREEITEM after = TVI_FIRST;
    // The kind is known to be absent, so lower_bound gives the next larger one. With nodes for 2
    // and 7, kind 5 finds 7, steps back to 2 and is inserted after it.
    auto next = m_kindNodes.lower_bound(nKind);
    if (next != m_kindNodes.begin()) after = std::prev(next)->second;
    const SNamedObjectTypeInfo* info = GetNamedObjectTypeInfo(nKind);
    const int image = info ? info->nImage : -1;
    const UINT state = image > 0 && image <= kMaxStateImage ? INDEXTOSTATEIMAGEMASK(image) : 0;
    CString text;
    // The count starts as 0; UpdateTypeItemTitle puts in the real one once the objects are added.
    text.Format("%s (%d)", static_cast<LPCSTR>(KindCaption(nKind)), 0);
    HTREEITEM node = InsertItem(TVIF_TEXT | TVIF_PARAM | TVIF_STATE | TVIF_IMAGE | TVIF_SELECTEDIMAGE, text, image,
                                image, state, TVIS_STATEIMAGEMASK, static_cast<LPARAM>(KindData(nKind)),
                                hParent ? hParent : TVI_ROOT, after);
    if (node) m_kindNodes.emplace(nKind, node);
    return node;
}

// An object has at most one node: a second call returns the first. The two maps and the count
// change together and only after the insertion succeeded; ForgetSubtree takes the same three back.
HTREEITEM CNObjTreeCtrl::AddObjectNode(CNamedObject* pObject, HTREEITEM hKindNode) {
    auto known = m_objectItems.find(pObject);
    if (known != m_objectItems.end()) return known->second;
    const SNamedObjectTypeInfo* info = GetNamedObjectTypeInfo(pObject->GetKind());
    const int image = info ? info->nImage : -1;
    const UINT state = image > 0 && image <= kMaxStateImage ? INDEXTOSTATEIMAGEMASK(image) : 0;
    // Item data is 0 for an object node and KindData for a kind node. SaveControlsSettings and
    // RestoreControlsSettings tell the two apart by it.
    HTREEITEM item = InsertItem(TVIF_TEXT | TVIF_PARAM | TVIF_STATE | TVIF_IMAGE | TVIF_SELECTEDIMAGE,
                                pObject->GetName(), image, image, state, TVIS_STATEIMAGEMASK, 0, hKindNode, TVI_LAST);
    if (!item) return nullptr;
    m_itemObjects.emplace(item, pObject);
    m_objectItems.emplace(pObject, item);
    ++m_kindCounts[pObject->GetKind()];
    return item;
}

HTREEITEM CNObjTreeCtrl::AddNObjectsCollection(CNamedObjectsArray* pCollection, int nStyle, DWORD, HTREEITEM hParent) {
    if (nStyle == NOBJTREE_STYLE_OBJECTS) {
        // Kept before the window test, so the collection is remembered even when no nodes can be
        // made yet. The tree holds a bare pointer, and DeleteAllItems just drops it.
        m_pCollection = pCollection;
        m_nCollectionStyle = NOBJTREE_STYLE_OBJECTS;
    }
    if (!pCollection || !m_hWnd) return nullptr;
    // KindNode takes null for the root, so both spellings of the root are made one.
    if (hParent == TVI_ROOT) hParent = nullptr;
    HTREEITEM first = nullptr;
    std::vector<int> kinds;
    const int size = pCollection->GetSize();
    int kind = 0;
    HTREEITEM kindNode = nullptr;
    for (int i = 0; i < size; ++i) {
        CNamedObject* object = pCollection->GetAt(i);
        if (!object) continue;
        // The node is looked up once per run of equal kinds. Should a kind come back later in the
        // collection, KindNode returns its existing node, and its title is merely set twice.
        if (object->GetKind() != kind) { // the collection is grouped by kind
            kind = object->GetKind();
            // A kind hidden by the mask leaves kindNode null, which skips its whole run of
            // objects.
            kindNode = KindShown(m_dwNObjTypeMask, kind) ? KindNode(kind, hParent) : nullptr;
            if (kindNode) {
                kinds.push_back(kind);
                if (!first) first = kindNode;
            }
        }
        if (kindNode && nStyle == NOBJTREE_STYLE_OBJECTS) AddObjectNode(object, kindNode);
    }
    // Titles are set after the loop, when the counts are final, instead of once per object.
    for (int k : kinds)
        UpdateTypeItemTitle(k);
    return first;
}

CNamedObject* CNObjTreeCtrl::GetItemNObject(HTREEITEM hItem) const {
    auto it = m_itemObjects.find(hItem);
    return it == m_itemObjects.end() ? nullptr : it->second;
}

// Accepts nothing but kind data: 0x30000 looks up kind 3, while 0 (an object node) and data with a
// low word give null.
HTREEITEM CNObjTreeCtrl::FindTreeItem(DWORD_PTR dwData) const {
    if (!dwData || (dwData & 0xFFFF)) return nullptr;
    auto it = m_kindNodes.find(static_cast<int>(dwData >> 16));
    return it == m_kindNodes.end() ? nullptr : it->second;
}

HTREEITEM CNObjTreeCtrl::FindNObjectItem(const CNamedObject* pObject) const {
    auto it = m_objectItems.find(pObject);
    return it == m_objectItems.end() ? nullptr : it->second;
}

// An object node answers with its object's kind. Kind nodes are searched one by one, since their
// map is keyed by kind and not by item; 0 means the item is neither.
int CNObjTreeCtrl::GetItemKind(HTREEITEM hItem) const {
    if (!hItem) return 0;
    if (CNamedObject* object = GetItemNObject(hItem)) return object->GetKind();
    for (const auto& [kind, node] : m_kindNodes)
        if (node == hItem) return kind;
    return 0;
}

void CNObjTreeCtrl::UpdateTypeItemTitle(int nKind) {
    HTREEITEM node = FindTreeItem(KindData(nKind));
    if (!node) return;
    auto count = m_kindCounts.find(nKind);
    CString text;
    text.Format("%s (%d)", static_cast<LPCSTR>(KindCaption(nKind)), count == m_kindCounts.end() ? 0 : count->second);
    SetItemText(node, text);
}

void CNObjTreeCtrl::ArrangeAll() {
    if (HTREEITEM first = GetRootItem()) SelectSetFirstVisible(first);
}

// Writes the expanded kinds first and the selection last. RestoreControlsSettings walks the
// entries in that order, so the branches are open before an item is selected.
void CNObjTreeCtrl::SaveControlsSettings() {
    // A tree without nodes keeps the settings it has (those loaded for it, or saved before it was
    // emptied).
    if (m_kindNodes.empty()) return;
    m_settings.RemoveAll();
    for (const auto& [kind, node] : m_kindNodes)
        if (GetItemState(node, TVIS_EXPANDED) & TVIS_EXPANDED)
            m_settings.Add(KindTitle(kind), kind, 0, 0, NOBJTREE_SETTING_EXPANDED, static_cast<DWORD>(KindData(kind)));
    if (HTREEITEM selected = GetSelectedItem()) {
        CNamedObject* object = GetItemNObject(selected);
        const int kind = GetItemKind(selected);
        // For an object node the data is 0 and the name is the object's, so the entry is found
        // again by kind and name. For a kind node the data alone is enough.
        m_settings.Add(object ? static_cast<LPCSTR>(object->GetName()) : static_cast<LPCSTR>(KindTitle(kind)), kind, 0,
                       0, NOBJTREE_SETTING_SELECTED, static_cast<DWORD>(GetItemData(selected)));
    }
}

void CNObjTreeCtrl::RestoreControlsSettings() {
    for (int i = 0; i < m_settings.GetSize(); ++i) {
        const SControlSetting& entry = m_settings.GetAt(i);
        if (entry.dwFlags & NOBJTREE_SETTING_EXPANDED) {
            if (HTREEITEM node = FindTreeItem(KindData(entry.nIndex))) Expand(node, TVE_EXPAND);
        }
        if (!(entry.dwFlags & NOBJTREE_SETTING_SELECTED)) continue;
        // Non-zero data names a kind node directly. Zero data stands for an object: the first
        // child of the kind node with the saved name is taken, and if none has it, the kind node
        // itself. Without that node the selection stays as it is.
        HTREEITEM target = entry.dwData ? FindTreeItem(entry.dwData) : nullptr;
        if (!target && !entry.dwData) {
            HTREEITEM kindNode = FindTreeItem(KindData(entry.nIndex));
            for (HTREEITEM child = kindNode ? GetChildItem(kindNode) : nullptr; child && !target;
                 child = GetNextSiblingItem(child)) {
                CNamedObject* object = GetItemNObject(child);
                if (object && object->GetName() == entry.strName) target = child;
            }
            if (!target) target = kindNode;
        }
        if (target) SelectItem(target);
    }
}

// Returns the live member, refreshed from the tree by this call; a later save rewrites the same
// object.
CControlsSettings& CNObjTreeCtrl::GetControlsSettings() {
    SaveControlsSettings();
    return m_settings;
}

// Clears the bookkeeping of an item and everything below it, but deletes nothing in the control,
// so the walk over siblings stays valid. It must run before the items are deleted, and the objects
// must still be alive because their kind is read here.
void CNObjTreeCtrl::ForgetSubtree(HTREEITEM hItem) {
    for (HTREEITEM child = GetChildItem(hItem); child; child = GetNextSiblingItem(child))
        ForgetSubtree(child);
    auto object = m_itemObjects.find(hItem);
    if (object != m_itemObjects.end()) {
        int& count = m_kindCounts[object->second->GetKind()];
        if (count > 0) --count;
        // Goes before the erase below, which ends the iterator this line reads the object from.
        m_objectItems.erase(object->second);
        m_itemObjects.erase(object);
        return;
    }
    for (auto it = m_kindNodes.begin(); it != m_kindNodes.end(); ++it)
        if (it->second == hItem) {
            m_kindCounts.erase(it->first);
            m_kindNodes.erase(it);
            return;
        }
}

// Null and TVI_ROOT both empty the tree. Items have to be deleted through this method: the
// CTreeCtrl one alone would leave dead handles in the maps.
BOOL CNObjTreeCtrl::DeleteItem(HTREEITEM hItem) {
    if (!hItem || hItem == TVI_ROOT) return DeleteAllItems();
    ForgetSubtree(hItem);
    return CTreeCtrl::DeleteItem(hItem);
}

// Also stops following the collection, so OnNObjectNotify ignores messages until a collection is
// added again. The settings are kept, and the maps are cleared even without a window.
BOOL CNObjTreeCtrl::DeleteAllItems() {
    m_kindNodes.clear();
    m_kindCounts.clear();
    m_itemObjects.clear();
    m_objectItems.clear();
    m_pCollection = nullptr;
    return m_hWnd ? CTreeCtrl::DeleteAllItems() : TRUE;
}

// wParam is the object and lParam the flags. A list change adds or removes a node and ends there;
// a value change only refreshes the object's text.
LRESULT CNObjTreeCtrl::OnNObjectNotify(WPARAM wParam, LPARAM lParam) {
    auto* object = reinterpret_cast<CNamedObject*>(wParam);
    const auto flags = static_cast<DWORD>(lParam);
    if (!object || !m_pCollection) return 0;
    const int kind = object->GetKind();
    if (flags & NOBJ_NOTIFY_LIST) {
        if (flags & NOBJ_NOTIFY_ADDED) {
            if (m_nCollectionStyle != NOBJTREE_STYLE_OBJECTS || !KindShown(m_dwNObjTypeMask, kind)) return 0;
            HTREEITEM root = nullptr;
            // A new kind node gets the same parent as the existing ones. For nodes at the top
            // GetParentItem gives null, which KindNode reads as the root.
            if (!m_kindNodes.empty()) root = GetParentItem(m_kindNodes.begin()->second);
            if (HTREEITEM node = KindNode(kind, root)) AddObjectNode(object, node);
        } else if (HTREEITEM item = FindNObjectItem(object)) {
            DeleteItem(item);
        }
        // Runs after the node is gone or added, so the count is current: removing one of three
        // objects turns "(3)" into "(2)". The kind node stays even at "(0)".
        UpdateTypeItemTitle(kind);
        return 0;
    }
    if (flags & NOBJ_NOTIFY_VALUE) {
        HTREEITEM item = FindNObjectItem(object);
        if (item && GetItemText(item) != object->GetName()) SetItemText(item, object->GetName());
    }
    return 0;
}
