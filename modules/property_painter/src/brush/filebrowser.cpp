/*
 * Shows the shell's namespace as a tree that is read one level at a time. Fill stores the rules
 * for accepted names and lists the desktop; opening a branch binds to its folder, replaces the
 * children and sorts them. Each item carries a record with a folder reference and two ID lists,
 * and the tree's delete notification frees it. The records come from the shell's allocator, so the
 * items must go before that allocator is released. GetSelectedPath turns the selected record into
 * a file path.
 */
#include "filebrowser.h"

#include <objbase.h>

#include <cstring>

namespace filebrowser {

// The attributes the browser asks for and the rules it applies to them.
constexpr SFGAOF kAsked = SFGAO_HASSUBFOLDER | SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR |
                          SFGAO_REMOVABLE | SFGAO_SHARE | SFGAO_LINK | SFGAO_GHOSTED;     // 0xF2028000
constexpr SFGAOF kBrowsable = SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR | SFGAO_REMOVABLE; // 0x52000000
constexpr SHCONTF kListed = SHCONTF_FOLDERS | SHCONTF_NONFOLDERS;
constexpr size_t kNameLimit = 259; // characters of a name or type list that are used
constexpr int kTextLimit = 260;    // characters of an item's text
constexpr int kDisplayLimit = 264; // characters of a display name

bool Skipped(SFGAOF a) {
    // These three exact values hold no kBrowsable bit, so they have to pass before the mask test,
    // which would drop them.
    if (a == 0x01000000u || a == 0x21000000u || a == 0xA1000000u) return false;
    return (a & kBrowsable) == 0 || a == SFGAO_FILESYSTEM;
}

// Adds up the entries without the two-byte terminator: entries of 20 and 30 bytes give 50. A null
// list and an empty one both give 0. The size field is copied out because an entry need not be
// aligned.
size_t ListSize(LPCITEMIDLIST list) {
    if (!list) return 0;
    const BYTE* p = reinterpret_cast<const BYTE*>(list);
    size_t size = 0;
    for (;;) {
        USHORT cb;
        std::memcpy(&cb, p + size, 2);
        if (cb == 0) return size;
        size += cb;
    }
}

// The order of two children by their folder's CompareIDs: the low 16 bits of a success code.
int CALLBACK CompareItems(LPARAM first, LPARAM second, LPARAM folder) {
    auto* a = reinterpret_cast<ShellItemData*>(first);
    auto* b = reinterpret_cast<ShellItemData*>(second);
    if (!a || !b) return 0;
    const HRESULT order = reinterpret_cast<IShellFolder*>(folder)->CompareIDs(0, a->relative, b->relative);
    // The low word is signed: 0xFFFF must become -1, "first before second", and not 65535. A
    // failed comparison counts as equal.
    return SUCCEEDED(order) ? static_cast<short>(order & 0xFFFF) : 0;
}

} // namespace filebrowser

BEGIN_MESSAGE_MAP(CFileBrowserCtrl, CTreeCtrl)
ON_NOTIFY_REFLECT(TVN_DELETEITEM, &CFileBrowserCtrl::OnDeleteItem)
ON_NOTIFY_REFLECT(TVN_ITEMEXPANDING, &CFileBrowserCtrl::OnItemExpanding)
END_MESSAGE_MAP()

CFileBrowserCtrl::CFileBrowserCtrl() {
    // Only a successful CoInitialize may be matched by CoUninitialize, so the outcome is kept for
    // the destructor.
    m_initialised = SUCCEEDED(CoInitialize(nullptr));
    SHGetMalloc(&m_malloc);
}

CFileBrowserCtrl::~CFileBrowserCtrl() {
    // Items still in the tree give their records back now.
    if (m_hWnd && ::IsWindow(m_hWnd)) DeleteAllItems();
    // The order matters: freeing the items needs the allocator and releases shell folders, so the
    // allocator goes after them and COM last.
    if (m_malloc) m_malloc->Release();
    m_malloc = nullptr;
    if (m_initialised) CoUninitialize();
}

// "C:\a.b\wood.bmp" and "wood.bmp.." give "bmp"; "wood", ".bmp" and "C:\a.b\wood" give "", the
// last because the folder part is cut off first.
std::string CFileBrowserCtrl::TypeOf(const char* name) {
    std::string_view text = name ? name : "";
    if (text.size() > filebrowser::kNameLimit) text = text.substr(0, filebrowser::kNameLimit);
    const size_t slash = text.find_last_of("/\\");
    if (slash != std::string_view::npos) text = text.substr(slash + 1);
    // Non-empty parts between points: a type needs at least two of them, and it is the last one.
    size_t end = text.size();
    while (end > 0 && text[end - 1] == '.')
        --end;
    text = text.substr(0, end);
    const size_t point = text.rfind('.');
    if (point == std::string_view::npos) return {};
    if (text.substr(0, point).find_first_not_of('.') == std::string_view::npos) return {};
    return std::string(text.substr(point + 1));
}

BOOL CFileBrowserCtrl::AcceptName(const char* name, BOOL requireType) const {
    const std::string type = TypeOf(name);
    // A caller's filter decides alone; the type list and requireType then play no part.
    if (m_filter) return m_filter(name ? name : "", type.c_str());
    // AddItem passes FALSE here, so names without a type, such as most folders, stay in the tree.
    if (type.empty()) return !requireType;
    if (m_types.empty()) return TRUE;
    for (const std::string& accepted : m_types)
        if (lstrcmpiA(accepted.c_str(), type.c_str()) == 0) return TRUE;
    return FALSE;
}

// The buffer must hold kDisplayLimit characters. It is emptied first, so a failure leaves ""
// behind.
BOOL CFileBrowserCtrl::GetItemName(IShellFolder* folder, LPCITEMIDLIST item, char* name) {
    name[0] = 0;
    STRRET text{};
    if (!folder || FAILED(folder->GetDisplayNameOf(item, SHGDN_NORMAL, &text))) return FALSE;
    switch (text.uType) {
    case STRRET_WSTR: {
        if (!text.pOleStr) return FALSE;
        const int n = WideCharToMultiByte(CP_ACP, 0, text.pOleStr, -1, name, filebrowser::kDisplayLimit,
                                          nullptr, nullptr);
        // The count includes the terminator; 0 means the conversion failed, and the name becomes
        // empty.
        name[n > 0 ? n - 1 : 0] = 0;
        name[filebrowser::kDisplayLimit - 1] = 0;
        // In this form the shell hands over an allocated string that the receiver must free.
        CoTaskMemFree(text.pOleStr);
        return TRUE;
    }
    case STRRET_OFFSET: {
        // Here the text lies inside the ID list itself, at a byte offset from its start.
        const char* at = reinterpret_cast<const char*>(item) + text.uOffset;
        std::strncpy(name, at, filebrowser::kDisplayLimit - 1);
        // strncpy writes no terminator when the source fills the space, so it is set explicitly.
        name[filebrowser::kDisplayLimit - 1] = 0;
        return TRUE;
    }
    case STRRET_CSTR:
        std::strncpy(name, text.cStr, filebrowser::kDisplayLimit - 1);
        name[filebrowser::kDisplayLimit - 1] = 0;
        return TRUE;
    default:
        return FALSE;
    }
}

// Lists of 50 and 30 bytes make a block of 82: the first one's terminator is dropped and a single
// one closes the result. A null first list gives a copy of the second. The caller frees the result
// with m_malloc.
LPITEMIDLIST CFileBrowserCtrl::Concat(LPCITEMIDLIST first, LPCITEMIDLIST second) {
    const size_t a = filebrowser::ListSize(first);
    const size_t b = filebrowser::ListSize(second);
    auto* out = static_cast<BYTE*>(m_malloc->Alloc(a + b + 2));
    if (!out) return nullptr;
    if (a) std::memcpy(out, first, a);
    if (b) std::memcpy(out + a, second, b);
    out[a + b] = 0;
    out[a + b + 1] = 0;
    return reinterpret_cast<LPITEMIDLIST>(out);
}

// The record is raw allocator memory without a destructor, so its folder reference and both lists
// are given back by hand.
void CFileBrowserCtrl::FreeData(ShellItemData* data) {
    if (!data) return;
    if (data->folder) data->folder->Release();
    m_malloc->Free(data->relative);
    m_malloc->Free(data->absolute);
    m_malloc->Free(data);
}

// Takes over `relative` in every case: it ends up in the item's record or is freed here, so the
// caller must not use it afterwards.
void CFileBrowserCtrl::AddItem(HTREEITEM parent, IShellFolder* folder, LPITEMIDLIST relative,
                               LPCITEMIDLIST parentAbsolute) {
    // Goes in as the attributes asked for and comes back as those the item has.
    SFGAOF attributes = filebrowser::kAsked;
    LPCITEMIDLIST items[1] = {relative};
    if (FAILED(folder->GetAttributesOf(1, items, &attributes)) || filebrowser::Skipped(attributes)) {
        m_malloc->Free(relative);
        return;
    }
    char text[filebrowser::kDisplayLimit];
    GetItemName(folder, relative, text);
    WIN32_FIND_DATAA found;
    // The shell may hide extensions in display names. The file's real name replaces it where there
    // is one, so that "wood" becomes "wood.bmp" before AcceptName looks for the type.
    if (SUCCEEDED(SHGetDataFromIDListA(folder, relative, SHGDFIL_FINDDATA, &found, sizeof found))) {
        std::strncpy(text, found.cFileName, sizeof text - 1);
        text[sizeof text - 1] = 0;
    }
    if (!AcceptName(text, FALSE)) {
        m_malloc->Free(relative);
        return;
    }
    text[filebrowser::kTextLimit - 1] = 0;
    auto* data = static_cast<ShellItemData*>(m_malloc->Alloc(sizeof(ShellItemData)));
    LPITEMIDLIST absolute = data ? Concat(parentAbsolute, relative) : nullptr;
    if (!data || !absolute) {
        // Free ignores null, so this one path serves whichever allocation failed.
        m_malloc->Free(absolute);
        m_malloc->Free(data);
        m_malloc->Free(relative);
        return;
    }
    data->reserved = 0;
    data->relative = relative;
    data->folder = folder;
    data->absolute = absolute;
    // Each record holds its own reference, which lets the callers release the folder once the
    // listing is done.
    folder->AddRef();

    TVINSERTSTRUCTA insert{};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    TVITEMA& item = insert.item;
    item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_PARAM | TVIF_CHILDREN;
    item.pszText = text;
    item.iImage = I_IMAGECALLBACK;
    item.iSelectedImage = I_IMAGECALLBACK;
    item.stateMask = TVIS_CUT | TVIS_OVERLAYMASK;
    if (attributes & SFGAO_GHOSTED) item.state |= TVIS_CUT;
    if (attributes & SFGAO_LINK) item.state = (item.state & ~TVIS_OVERLAYMASK) | INDEXTOOVERLAYMASK(2);
    // There is room for one overlay only, and the share test comes last, so an item that is both a
    // link and shared shows overlay 1.
    if (attributes & SFGAO_SHARE) item.state = (item.state & ~TVIS_OVERLAYMASK) | INDEXTOOVERLAYMASK(1);
    // Gives folders an expand button although their children are not read until OnItemExpanding.
    item.cChildren = (attributes & (SFGAO_FOLDER | SFGAO_HASSUBFOLDER)) ? 1 : 0;
    item.lParam = reinterpret_cast<LPARAM>(data);
    // An item that was not inserted never sends a delete notification, so its record is freed
    // here.
    if (!InsertItem(&insert)) FreeData(data);
}

bool CFileBrowserCtrl::AddChildren(HTREEITEM parent, IShellFolder* folder, LPCITEMIDLIST parentAbsolute,
                                   bool replace) {
    IEnumIDList* list = nullptr;
    // The enumerator is obtained before the old children are deleted, so a folder that cannot be
    // read leaves the branch as it was. Success with a null list also counts as failure.
    if (FAILED(folder->EnumObjects(nullptr, filebrowser::kListed, &list)) || !list) return false;
    if (replace)
        for (HTREEITEM child = GetChildItem(parent); child;) {
            // The sibling is fetched first, since it cannot be asked of a deleted item.
            const HTREEITEM next = GetNextSiblingItem(child);
            DeleteItem(child);
            child = next;
        }
    LPITEMIDLIST child = nullptr;
    ULONG fetched = 0;
    while (list->Next(1, &child, &fetched) == S_OK && fetched == 1)
        AddItem(parent, folder, child, parentAbsolute);
    list->Release();
    return true;
}

void CFileBrowserCtrl::Fill(const char* types, FileBrowserFilter filter) {
    m_filter = filter;
    std::string_view text = types ? types : "";
    if (text.size() > filebrowser::kNameLimit) text = text.substr(0, filebrowser::kNameLimit);
    // Empty parts are passed over: "bmp||jpg" adds "bmp" and "jpg".
    while (!text.empty()) {
        const size_t bar = text.find('|');
        const std::string_view part = text.substr(0, bar);
        if (!part.empty()) m_types.emplace_back(part);
        if (bar == std::string_view::npos) break;
        text.remove_prefix(bar + 1);
    }
    IShellFolder* desktop = nullptr;
    if (!m_malloc || FAILED(SHGetDesktopFolder(&desktop)) || !desktop) return;
    // The desktop is the root of the namespace, so its children have no parent list and their
    // absolute list equals the relative one.
    AddChildren(TVI_ROOT, desktop, nullptr);
    desktop->Release();
}

// The buffer needs MAX_PATH characters. Items outside the file system have no path and give FALSE;
// a name that AcceptName refuses also gives FALSE, but the path stays filled in.
BOOL CFileBrowserCtrl::GetSelectedPath(char* path, BOOL check, BOOL requireType) {
    path[0] = 0;
    const HTREEITEM selected = GetSelectedItem();
    auto* data = selected ? reinterpret_cast<ShellItemData*>(GetItemData(selected)) : nullptr;
    if (!data || !SHGetPathFromIDListA(data->absolute, path)) return FALSE;
    return !check || AcceptName(path, requireType);
}

void CFileBrowserCtrl::OnDeleteItem(NMHDR* header, LRESULT* result) {
    auto* view = reinterpret_cast<NMTREEVIEWA*>(header);
    // The tree sends this for each item it removes, so it is the one place that frees the record
    // of an inserted item.
    FreeData(reinterpret_cast<ShellItemData*>(view->itemOld.lParam));
    *result = 0;
}

void CFileBrowserCtrl::OnItemExpanding(NMHDR* header, LRESULT* result) {
    auto* view = reinterpret_cast<NMTREEVIEWA*>(header);
    *result = 0;
    const HTREEITEM item = view->itemNew.hItem;
    // Collapsing needs no work and an open branch is left alone; a branch opened again is read
    // afresh.
    if ((view->action & TVE_COLLAPSE) || (GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED)) return;
    auto* data = reinterpret_cast<ShellItemData*>(GetItemData(item));
    IShellFolder* folder = nullptr;
    if (!data ||
        FAILED(data->folder->BindToObject(data->relative, nullptr, IID_IShellFolder,
                                          reinterpret_cast<void**>(&folder))) ||
        !folder) {
        *result = 1;
        return;
    }
    if (!AddChildren(item, folder, data->absolute, true)) {
        folder->Release();
        *result = 1;
        return;
    }
    TVSORTCB sort{};
    sort.hParent = item;
    sort.lpfnCompare = filebrowser::CompareItems;
    // CompareItems gets the folder through this value. The sort is finished when SortChildrenCB
    // returns, so the folder can be released right after.
    sort.lParam = reinterpret_cast<LPARAM>(folder);
    SortChildrenCB(&sort);
    folder->Release();
}
