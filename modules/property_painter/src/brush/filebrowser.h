// The tree of shell folders and files that the bitmap page and the hatch-pattern import pick files
// in: the shell's desktop children at the root, each folder filled when it is expanded, files shown
// when their type is one of the browser's.
#pragma once

#include <afxcmn.h>
#include <shlobj.h>

#include <string>
#include <vector>

// One tree item's record, from the shell allocator: its identifier list relative to its folder, the
// folder (one reference held) and its absolute list.
struct ShellItemData {
    DWORD reserved = 0;
    LPITEMIDLIST relative = nullptr;
    IShellFolder* folder = nullptr;
    LPITEMIDLIST absolute = nullptr;
};

// Decides on a name in place of the type list: (the name, its type or "") -> accept.
using FileBrowserFilter = BOOL (*)(const char* name, const char* type);

class CFileBrowserCtrl : public CTreeCtrl {
public:
    CFileBrowserCtrl();
    ~CFileBrowserCtrl() override;

    // The accepted types ("|"-separated, at most 259 characters used) and the filter; then the
    // desktop's children become the root items.
    void Fill(const char* types, FileBrowserFilter filter);
    // The selected item's path (MAX_PATH characters) when it is a file-system item and, with `check`,
    // AcceptName(path, requireType) accepts it.
    BOOL GetSelectedPath(char* path, BOOL check, BOOL requireType);
    // The filter's answer, else: a name with a type (the text after its last ".", file name only) is
    // accepted when the type list is empty or holds it (without case); a name without one unless a
    // type is required.
    BOOL AcceptName(const char* name, BOOL requireType) const;
    // The folder's display name of the item (flags 0) from any STRRET form, into 264 characters.
    static BOOL GetItemName(IShellFolder* folder, LPCITEMIDLIST item, char* name);
    // The type of a name as AcceptName takes it ("" for none).
    static std::string TypeOf(const char* name);

    // Members, in order.
    IMalloc* m_malloc = nullptr;
    FileBrowserFilter m_filter = nullptr;
    std::vector<std::string> m_types;

protected:
    afx_msg void OnDeleteItem(NMHDR* header, LRESULT* result);
    afx_msg void OnItemExpanding(NMHDR* header, LRESULT* result);
    // Adds the child (its relative list is taken over) under `parent` when the item rules let it.
    void AddItem(HTREEITEM parent, IShellFolder* folder, LPITEMIDLIST relative, LPCITEMIDLIST parentAbsolute);
    // Every child the folder enumerates, under `parent`; with `replace`, in place of the children it
    // has. False, with `parent` untouched, when the folder cannot be enumerated.
    bool AddChildren(HTREEITEM parent, IShellFolder* folder, LPCITEMIDLIST parentAbsolute, bool replace = false);
    LPITEMIDLIST Concat(LPCITEMIDLIST first, LPCITEMIDLIST second);
    void FreeData(ShellItemData* data);
    bool m_initialised = false;

    DECLARE_MESSAGE_MAP()
};
