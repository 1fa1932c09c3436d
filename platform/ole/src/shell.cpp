// The shell namespace over the file system: the desktop folder, file-system folders, their
// enumerators, the shell allocator and the identifier-list helpers.
#include "gxunknown.h"
#include "gxwin.h"
#include "shellitem.h"
#include "shlobj.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <malloc.h>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace gxshell {

// Presents parts of the Unix file system as shell folders whose contents are named by identifier
// lists. EnumObjects reads a directory and packs the names into items; a caller hands those items
// back to a ShellFolder, and ResolvePath turns them into a native path on which the other methods
// work. An empty path stands for the desktop throughout, and the desktop's children carry full
// paths while entries of other folders carry just their own name. Apart from the names an
// enumerator took, nothing is cached: attributes, binding and comparison look at the disk on the
// spot. Lists and strings handed to callers come from the task allocator.
constexpr DWORD kErrorDirectory = 267; // ERROR_DIRECTORY: the name is no folder

// One item of a list: its tag and name, or nothing when the bytes are no item of this shell.
struct Item {
    BYTE tag = 0;
    // A view into the list's own bytes, so an Item must not outlive the list it was read from.
    std::string_view name;
};

// Checks one item before its name is used. For the name "bin" the size is 3 + 3 + 1 = 7, at[6]
// must be the NUL, and the view covers the 3 bytes from at + 3. The out item may already be
// changed when the answer is false.
bool ReadItem(const BYTE* at, Item* out) {
    USHORT cb;
    // Items have odd and even lengths and follow one another unpadded, so the size can sit at an
    // odd address and is copied out rather than read through a USHORT pointer.
    std::memcpy(&cb, at, 2);
    // The size test has to come first: a terminator has just two bytes, so neither the tag nor
    // at[cb - 1] may be read before the size is known to cover them.
    if (cb < kItemHead + 1 || (at[2] != kPathTag && at[2] != kNameTag) || at[cb - 1] != 0) return false;
    out->tag = at[2];
    out->name = std::string_view(reinterpret_cast<const char*>(at + kItemHead), cb - kItemHead - 1);
    // An empty name, or one with a NUL inside, is refused because the name goes on to C calls that
    // stop at the first NUL.
    return !out->name.empty() && out->name.find('\0') == std::string_view::npos;
}

// Zero marks the end of the list; otherwise the value is also the distance to the next item. The
// pointer must not be null.
USHORT ItemSize(const BYTE* at) {
    USHORT cb;
    std::memcpy(&cb, at, 2);
    return cb;
}

// Adds a slash unless the folder already ends in one, so "/" and "etc" give "/etc" and not
// "//etc". An empty folder also yields a path from the root.
std::string Join(const std::string& folder, std::string_view name) {
    std::string path = folder;
    if (path.empty() || path.back() != '/') path += '/';
    path.append(name);
    return path;
}

std::string BaseName(std::string_view path) {
    // The root has to be caught here, since cutting after its slash would leave an empty name.
    if (path == "/") return "/";
    // Trailing slashes go first, so "/srv/data/" gives "data" rather than an empty string.
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The path a relative list names below `folder` (empty for the desktop): the last full-path item and
// the names after it. False for bytes that are no items of this shell, or a name below the desktop.
bool ResolvePath(const std::string& folder, LPCITEMIDLIST pidl, std::string* path) {
    // Work happens on a copy, and the caller's path is written after the whole list has been read,
    // so a failure leaves it untouched. A null or empty list names the folder itself.
    std::string at = folder;
    if (pidl) {
        const BYTE* p = reinterpret_cast<const BYTE*>(pidl);
        while (ItemSize(p) != 0) {
            Item item;
            if (!ReadItem(p, &item)) return false;
            if (item.tag == kPathTag) {
                // A full path replaces whatever was gathered before it, including the starting
                // folder.
                at.assign(item.name);
            } else {
                // A bare entry name needs a folder to stand in. With the desktop's empty path, a
                // list must therefore begin with a full-path item.
                if (at.empty()) return false;
                at = Join(at, item.name);
            }
            // ReadItem has accepted the item, so its size is above zero and the loop moves
            // forward.
            p += ItemSize(p);
        }
    }
    *path = at;
    return true;
}

// The last item of a list and its offset from the list's start; false for an empty list.
bool LastItem(LPCITEMIDLIST pidl, Item* item, size_t* offset) {
    if (!pidl) return false;
    const BYTE* start = reinterpret_cast<const BYTE*>(pidl);
    const BYTE* p = start;
    const BYTE* last = nullptr;
    while (ItemSize(p) != 0) {
        // One foreign item spoils the whole list, even when a valid item follows it.
        if (!ReadItem(p, item)) return false;
        last = p;
        p += ItemSize(p);
    }
    if (!last) return false;
    *offset = size_t(last - start);
    return ReadItem(last, item);
}

// Whether a folder's entry is a folder: its type when the listing gives one, else the path's status
// (links followed).
bool EntryIsFolder(const std::string& folder, const dirent* entry) {
    return entry->d_type == DT_DIR || ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) &&
                                       IsFolder(Join(folder, entry->d_name)));
}

// Whether the folder holds a folder (links followed).
bool HoldsFolder(const std::string& path) {
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return false;
    bool found = false;
    while (const dirent* entry = ::readdir(dir)) {
        // Both are directories present in ordinary listings; counting them would make an empty
        // folder seem to have a subfolder.
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        if (EntryIsFolder(path, entry)) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// Builds the attribute bits from two looks at the path: lstat for the entry itself, which shows
// whether it is a link, and stat for what a link leads to. A path that can't be examined still
// counts as a file-system item but gets no other bit.
SFGAOF AttributesOf(const std::string& path) {
    struct stat own {};
    if (::lstat(path.c_str(), &own) != 0) return SFGAO_FILESYSTEM;
    SFGAOF attributes = SFGAO_FILESYSTEM;
    const bool link = S_ISLNK(own.st_mode);
    if (link) attributes |= SFGAO_LINK;
    const std::string name = BaseName(path);
    // A leading dot marks a hidden entry. The name comes from the path given, so for a link it is
    // the link's name that counts, not the target's.
    if (name.size() > 1 && name[0] == '.') attributes |= SFGAO_GHOSTED | SFGAO_HIDDEN;
    struct stat st {};
    if (link && ::stat(path.c_str(), &st) != 0) return attributes; // a dangling link
    if (!link) st = own;
    if (S_ISDIR(st.st_mode)) {
        attributes |= SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_STORAGE | SFGAO_DROPTARGET |
                      SFGAO_HASPROPSHEET | SFGAO_CANCOPY | SFGAO_CANMOVE | SFGAO_CANRENAME | SFGAO_CANDELETE |
                      SFGAO_CANLINK;
        // This opens and reads the directory until a subfolder turns up, which makes it the costly
        // part of asking for a folder's attributes.
        if (HoldsFolder(path)) attributes |= SFGAO_HASSUBFOLDER;
    } else if (S_ISREG(st.st_mode)) {
        attributes |= SFGAO_STREAM | SFGAO_HASPROPSHEET | SFGAO_CANCOPY | SFGAO_CANMOVE | SFGAO_CANRENAME |
                      SFGAO_CANDELETE | SFGAO_CANLINK;
    } else {
        return SFGAO_FILESYSTEM; // devices, pipes and sockets are nothing to browse or open
    }
    // Tests the owner's write bit in the mode, not whether the current user could write. For a
    // link it is the target's mode.
    if (!(st.st_mode & S_IWUSR)) attributes |= SFGAO_READONLY;
    return attributes;
}

// Packs a Win32 error into a failing HRESULT: 267 is 0x10B, so kErrorDirectory becomes 0x8007010B.
HRESULT FromWin32(DWORD error) {
    return HRESULT(0x80070000u | (error & 0xFFFFu));
}

// An unset HOME and an empty one are treated alike: both fall back to the root.
std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    return home && *home ? std::string(home) : std::string("/");
}

// ---- the enumerator ----------------------------------------------------------------------------------

class EnumIDList : public gx::ole::SingleInterface<IEnumIDList, IID_IEnumIDList> {
public:
    // The tag applies to the whole list of names. Clones share the names through the pointer,
    // which is possible because nobody changes the vector once it is handed over; the position is
    // separate.
    EnumIDList(BYTE tag, std::shared_ptr<const std::vector<std::string>> names, size_t next = 0)
        : m_tag(tag), m_names(std::move(names)), m_next(next) {}

    // Gives up to celt new one-item lists, which the caller frees with CoTaskMemFree. With three
    // names, asking for two gives two and S_OK, and asking for two again gives one and S_FALSE.
    STDMETHODIMP Next(ULONG celt, PITEMID_CHILD* rgelt, ULONG* pceltFetched) override {
        // The count may be left out for a single item, where S_OK or S_FALSE says enough; for
        // more, the caller could not tell how many slots were filled.
        if (!rgelt || (celt > 1 && !pceltFetched)) return E_INVALIDARG;
        ULONG given = 0;
        while (given < celt && m_next < m_names->size()) {
            LPITEMIDLIST item = MakeItem(m_tag, (*m_names)[m_next]);
            if (!item) {
                // The call hands over either its full result or nothing, so the lists made so far
                // are freed and their slots cleared.
                for (ULONG i = 0; i < given; ++i) {
                    CoTaskMemFree(rgelt[i]);
                    rgelt[i] = nullptr;
                }
                if (pceltFetched) *pceltFetched = 0;
                return E_OUTOFMEMORY;
            }
            rgelt[given++] = item;
            ++m_next;
        }
        if (pceltFetched) *pceltFetched = given;
        return given == celt ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG celt) override {
        const size_t left = m_names->size() - m_next;
        // Clamping to what is left keeps m_next within the vector's size, on which the subtraction
        // above relies.
        m_next += std::min<size_t>(celt, left);
        return celt <= left ? S_OK : S_FALSE;
    }
    STDMETHODIMP Reset() override {
        m_next = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumIDList** ppenum) override {
        if (!ppenum) return E_POINTER;
        *ppenum = new EnumIDList(m_tag, m_names, m_next);
        return S_OK;
    }

private:
    BYTE m_tag;
    std::shared_ptr<const std::vector<std::string>> m_names;
    size_t m_next;
};

// ---- folders -----------------------------------------------------------------------------------------

// A folder of the namespace: the desktop (an empty path) or a file-system folder.
class ShellFolder : public gx::ole::SingleInterface<IShellFolder, IID_IShellFolder> {
public:
    explicit ShellFolder(std::string path) : m_path(std::move(path)) {}
    const std::string& Path() const { return m_path; }

    STDMETHODIMP ParseDisplayName(HWND, LPBC, LPWSTR, ULONG*, PIDLIST_ABSOLUTE* ppidl, ULONG*) override {
        if (ppidl) *ppidl = nullptr;
        return E_NOTIMPL;
    }

    // Takes a snapshot of the folder's names, filtered by the two SHCONTF bits, and gives it to an
    // EnumIDList. Later changes on disk don't reach that enumerator.
    STDMETHODIMP EnumObjects(HWND, SHCONTF grfFlags, IEnumIDList** ppenumIDList) override {
        if (!ppenumIDList) return E_POINTER;
        *ppenumIDList = nullptr;
        const bool folders = (grfFlags & SHCONTF_FOLDERS) != 0;
        const bool others = (grfFlags & SHCONTF_NONFOLDERS) != 0;
        auto names = std::make_shared<std::vector<std::string>>();
        BYTE tag = kNameTag;
        std::string listed = m_path;
        // The desktop has no directory of its own. It lists the children of gx::ShellRoot() as
        // full-path items, or, when that is empty, the home folder and the root.
        if (m_path.empty()) {
            tag = kPathTag;
            listed = gx::ShellRoot();
            if (listed.empty()) {
                for (const std::string& child : {HomeFolder(), std::string("/")}) {
                    const bool folder = IsFolder(child);
                    if (folder ? folders : others) names->push_back(child);
                }
                *ppenumIDList = new EnumIDList(tag, std::move(names));
                return S_OK;
            }
        }
        DIR* dir = ::opendir(listed.c_str());
        if (!dir)
            return FromWin32(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                                                 : ERROR_ACCESS_DENIED);
        std::vector<std::string> found;
        while (const dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
            // The entry's kind picks which flag decides: folders need SHCONTF_FOLDERS, everything
            // else SHCONTF_NONFOLDERS.
            if (EntryIsFolder(listed, entry) ? folders : others) found.emplace_back(entry->d_name);
        }
        ::closedir(dir);
        // readdir promises no order, so sorting by bytes makes the result repeatable. CompareIDs
        // orders differently: it puts folders first and ignores ASCII case.
        std::sort(found.begin(), found.end());
        for (std::string& name : found)
            names->push_back(tag == kPathTag ? Join(listed, name) : std::move(name));
        *ppenumIDList = new EnumIDList(tag, std::move(names));
        return S_OK;
    }

    STDMETHODIMP BindToObject(PCUIDLIST_RELATIVE pidl, LPBC, REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (!IsEqualIID(riid, IID_IShellFolder)) return E_NOINTERFACE;
        std::string path;
        // An empty list would resolve to this very folder, so it is refused before ResolvePath can
        // accept it.
        if (!pidl || ItemSize(reinterpret_cast<const BYTE*>(pidl)) == 0 || !ResolvePath(m_path, pidl, &path))
            return E_INVALIDARG;
        if (!IsFolder(path)) return FromWin32(kErrorDirectory);
        *ppv = static_cast<IShellFolder*>(new ShellFolder(path));
        return S_OK;
    }

    STDMETHODIMP BindToStorage(PCUIDLIST_RELATIVE, LPBC, REFIID, void** ppv) override {
        if (ppv) *ppv = nullptr;
        return E_NOTIMPL;
    }

    // Walks both lists in step and decides at the first item that differs. The order is folders
    // before others, then the shown name, then the full path.
    STDMETHODIMP CompareIDs(LPARAM, PCUIDLIST_RELATIVE pidl1, PCUIDLIST_RELATIVE pidl2) override {
        if (!pidl1 || !pidl2) return E_INVALIDARG;
        const BYTE* a = reinterpret_cast<const BYTE*>(pidl1);
        const BYTE* b = reinterpret_cast<const BYTE*>(pidl2);
        std::string folder = m_path;
        // On entry to a round, the items already passed name the same path in both lists, and
        // `folder` holds it.
        while (true) {
            const bool endA = ItemSize(a) == 0;
            const bool endB = ItemSize(b) == 0;
            // A list that ends first is a parent of the other and sorts before it; ending together
            // means equal.
            if (endA || endB) return Result(endA == endB ? 0 : endA ? -1 : 1);
            Item x, y;
            if (!ReadItem(a, &x) || !ReadItem(b, &y)) return E_INVALIDARG;
            const std::string pathX = x.tag == kPathTag ? std::string(x.name) : Join(folder, x.name);
            const std::string pathY = y.tag == kPathTag ? std::string(y.name) : Join(folder, y.name);
            const bool folderX = IsFolder(pathX);
            const bool folderY = IsFolder(pathY);
            if (folderX != folderY) return Result(folderX ? -1 : 1);
            const int byName = CompareNames(DisplayName(x), DisplayName(y));
            if (byName != 0) return Result(byName);
            // Two desktop items can show the same name, such as "/a/x" and "/b/x". Comparing the
            // paths keeps different items from being reported as equal.
            if (pathX != pathY) return Result(pathX < pathY ? -1 : 1);
            folder = pathX;
            a += ItemSize(a);
            b += ItemSize(b);
        }
    }

    STDMETHODIMP CreateViewObject(HWND, REFIID, void** ppv) override {
        if (ppv) *ppv = nullptr;
        return E_NOTIMPL;
    }

    STDMETHODIMP GetAttributesOf(UINT cidl, PCUITEMID_CHILD_ARRAY apidl, SFGAOF* rgfInOut) override {
        if (!rgfInOut || (cidl && !apidl)) return E_INVALIDARG;
        if (cidl == 0) {
            *rgfInOut = m_path.empty() ? SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_FILESYSANCESTOR
                                       : AttributesOf(m_path);
            return S_OK;
        }
        // Starts with every bit set, so the loop leaves the attributes that all the items share.
        SFGAOF common = ~SFGAOF(0);
        for (UINT i = 0; i < cidl; ++i) {
            std::string path;
            // The empty-path test catches an empty list given to the desktop, which resolves
            // without error but names no item.
            if (!apidl[i] || !ResolvePath(m_path, apidl[i], &path) || path.empty()) return E_INVALIDARG;
            common &= AttributesOf(path);
        }
        *rgfInOut = common;
        return S_OK;
    }

    STDMETHODIMP GetUIObjectOf(HWND, UINT, PCUITEMID_CHILD_ARRAY, REFIID, UINT*, void** ppv) override {
        if (ppv) *ppv = nullptr;
        return E_NOTIMPL;
    }

    // Answers in one of three STRRET forms: allocated wide text for a full parsing name, an offset
    // into the caller's list for an entry name, or a copy in cStr for the base name of a full-path
    // item.
    STDMETHODIMP GetDisplayNameOf(PCUITEMID_CHILD pidl, SHGDNF uFlags, STRRET* pName) override {
        if (!pName) return E_POINTER;
        Item last;
        size_t offset = 0;
        std::string path;
        if (!LastItem(pidl, &last, &offset) || !ResolvePath(m_path, pidl, &path)) return E_INVALIDARG;
        // With SHGDN_INFOLDER also set, the caller wants the name relative to the folder, so the
        // short forms below serve.
        if ((uFlags & SHGDN_FORPARSING) && !(uFlags & SHGDN_INFOLDER)) {
            // The full path as wide text.
            const std::u16string wide = gx::AnsiToWide(path);
            // Ownership of this text passes to the caller with pOleStr.
            auto* text = static_cast<LPWSTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(WCHAR)));
            if (!text) return E_OUTOFMEMORY;
            std::memcpy(text, wide.data(), wide.size() * sizeof(WCHAR));
            text[wide.size()] = 0;
            pName->uType = STRRET_WSTR;
            pName->pOleStr = text;
            return S_OK;
        }
        if (last.tag == kNameTag) {
            // The entry's name as it stands in the item.
            pName->uType = STRRET_OFFSET;
            // Counted from the start of the list, not of the last item. For a second item after a
            // 7-byte first one, the offset is 7 + 3 = 10.
            pName->uOffset = UINT(offset + kItemHead);
            return S_OK;
        }
        const std::string name = BaseName(last.name);
        pName->uType = STRRET_CSTR;
        // Cut so that the NUL still fits into cStr.
        const size_t n = std::min(name.size(), size_t(MAX_PATH - 1));
        std::memcpy(pName->cStr, name.data(), n);
        pName->cStr[n] = 0;
        return S_OK;
    }

    STDMETHODIMP SetNameOf(HWND, PCUITEMID_CHILD, LPCWSTR, SHGDNF, PITEMID_CHILD* ppidlOut) override {
        if (ppidlOut) *ppidlOut = nullptr;
        return E_NOTIMPL;
    }

private:
    // The order travels in the low 16 bits of a success code: -1 becomes 0x0000FFFF, which the
    // caller reads back as a short. Returning -1 directly would look like a failure.
    static HRESULT Result(int order) { return HRESULT(USHORT(short(order < 0 ? -1 : order > 0 ? 1 : 0))); }
    static std::string DisplayName(const Item& item) {
        return item.tag == kPathTag ? BaseName(item.name) : std::string(item.name);
    }
    // Without case (ASCII letters folded), then by bytes.
    static int CompareNames(const std::string& x, const std::string& y) {
        const size_t n = std::min(x.size(), y.size());
        for (size_t i = 0; i < n; ++i) {
            const int cx = std::tolower(static_cast<unsigned char>(x[i]));
            const int cy = std::tolower(static_cast<unsigned char>(y[i]));
            if (cx != cy) return cx < cy ? -1 : 1;
        }
        if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
        return x == y ? 0 : (x < y ? -1 : 1);
    }

    std::string m_path;
};

// The shell's allocator: one object over the task allocator.
class ShellMalloc : public IMalloc {
public:
    // No AddRef is needed on success, because the object is not counted.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IMalloc)) return E_NOINTERFACE;
        *ppv = static_cast<IMalloc*>(this);
        return S_OK;
    }
    // The one instance is a static that no Release destroys, so the counts are fixed values, and
    // Release does not reach zero.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP_(void*) Alloc(SIZE_T cb) override { return CoTaskMemAlloc(cb); }
    STDMETHODIMP_(void*) Realloc(void* pv, SIZE_T cb) override { return CoTaskMemRealloc(pv, cb); }
    STDMETHODIMP_(void) Free(void* pv) override { CoTaskMemFree(pv); }
    // Depends on the task allocator handing out malloc blocks. The answer is the usable size,
    // which can exceed the size asked for.
    STDMETHODIMP_(SIZE_T) GetSize(void* pv) override { return pv ? malloc_usable_size(pv) : SIZE_T(-1); }
    STDMETHODIMP_(int) DidAlloc(void*) override { return -1; }
    STDMETHODIMP_(void) HeapMinimize() override {}
};

} // namespace gxshell

extern "C" {

HRESULT SHGetMalloc(IMalloc** ppMalloc) {
    if (!ppMalloc) return E_INVALIDARG;
    static gxshell::ShellMalloc allocator;
    *ppMalloc = &allocator;
    return S_OK;
}

HRESULT SHGetDesktopFolder(IShellFolder** ppshf) {
    if (!ppshf) return E_INVALIDARG;
    *ppshf = new gxshell::ShellFolder(std::string());
    return S_OK;
}

HRESULT SHGetDataFromIDListA(IShellFolder* psf, PCUITEMID_CHILD pidl, int nFormat, void* pv, int cb) {
    if (!psf || !pidl || !pv || nFormat != SHGDFIL_FINDDATA || cb < int(sizeof(WIN32_FIND_DATAA)))
        return E_INVALIDARG;
    // The path is found through ShellFolder itself, so a folder of another implementation is
    // refused.
    auto* folder = dynamic_cast<gxshell::ShellFolder*>(psf);
    std::string path;
    if (!folder || !gxshell::ResolvePath(folder->Path(), pidl, &path) || path.empty()) return E_INVALIDARG;
    const std::string name = gxshell::BaseName(path);
    // The root has no entry name to report, and a longer name would not fit the record's name
    // field with its NUL.
    if (name == "/" || name.size() >= MAX_PATH) return E_FAIL;
    struct stat st {};
    // Describes a link's target when there is one; lstat steps in for a dangling link, which would
    // otherwise have no data.
    if (::stat(path.c_str(), &st) != 0 && ::lstat(path.c_str(), &st) != 0) return E_FAIL;
    const bool hidden = name.size() > 1 && name[0] == '.';
    gx::FillFindData(name, &st, hidden ? FILE_ATTRIBUTE_HIDDEN : 0, static_cast<WIN32_FIND_DATAA*>(pv));
    return S_OK;
}

// The buffer must hold MAX_PATH characters. It is emptied first, so a failure leaves an empty
// string, and a path too long for it is refused rather than cut.
BOOL SHGetPathFromIDListA(PCIDLIST_ABSOLUTE pidl, LPSTR pszPath) {
    if (!pszPath) return FALSE;
    pszPath[0] = 0;
    std::string path;
    if (!pidl || !gxshell::ResolvePath(std::string(), pidl, &path) || path.empty() || path.size() >= MAX_PATH)
        return FALSE;
    std::memcpy(pszPath, path.data(), path.size() + 1);
    return TRUE;
}

} // extern "C"
