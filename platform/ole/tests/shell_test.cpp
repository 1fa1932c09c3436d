// The shell namespace over a folder of the test's own: enumeration, attributes, display names,
// binding, ordering, find data and paths of identifier lists.
#include <gxwin.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace shelltest {

// A temporary folder that serves as the shell's root while the object lives. The root is set
// through a free function and shared by the whole process, so two of these must not overlap.
struct Root {
    std::string path;
    Root() {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/gxshellXXXXXX";
        path = ::mkdtemp(pattern);
        gx::SetShellRoot(path);
    }
    ~Root() {
        // The shell is taken off the folder before the folder is deleted.
        gx::SetShellRoot("");
        std::system(("rm -rf '" + path + "'").c_str());
    }
    // The temporary stream closes at the end of the statement, so the file is complete on return.
    // Its single byte is the size the find data test expects.
    void File(const std::string& name) const { std::ofstream(path + "/" + name) << "x"; }
    // mkdir creates one level only, so a parent has to be made before its child.
    void Folder(const std::string& name) const { ::mkdir((path + "/" + name).c_str(), 0755); }
};

// The items of a folder's enumeration, as lists the test frees.
std::vector<LPITEMIDLIST> Children(IShellFolder* folder,
                                   SHCONTF flags = SHCONTF_FOLDERS | SHCONTF_NONFOLDERS) {
    // Each list belongs to the caller, who hands the vector to Free or frees the items one by one.
    std::vector<LPITEMIDLIST> items;
    IEnumIDList* list = nullptr;
    // Anything but S_OK, S_FALSE included, gives an empty vector, so callers check the size or
    // contents.
    if (folder->EnumObjects(nullptr, flags, &list) != S_OK) return items;
    LPITEMIDLIST item = nullptr;
    ULONG got = 0;
    while (list->Next(1, &item, &got) == S_OK && got == 1)
        items.push_back(item);
    list->Release();
    return items;
}

// CoTaskMemFree ignores null, which Find relies on: it leaves a null where it took an item out.
void Free(std::vector<LPITEMIDLIST>& items) {
    for (LPITEMIDLIST item : items)
        CoTaskMemFree(item);
    items.clear();
}

// Turns each STRRET form into a plain string and reports through form which one the folder chose.
// A failed call gives "?", which then shows up in the comparison.
std::string NameOf(IShellFolder* folder, LPCITEMIDLIST item, SHGDNF flags = SHGDN_NORMAL,
                   UINT* form = nullptr) {
    STRRET name{};
    if (folder->GetDisplayNameOf(item, flags, &name) != S_OK) return "?";
    if (form) *form = name.uType;
    switch (name.uType) {
    case STRRET_WSTR: {
        // The wide string was allocated for the caller, so it is freed once converted.
        std::string text = gx::WideToAnsi(reinterpret_cast<const char16_t*>(name.pOleStr));
        CoTaskMemFree(name.pOleStr);
        return text;
    }
    case STRRET_OFFSET:
        // The offset counts from the start of the item and the text lies inside it, so nothing is
        // freed here; the returned string is a copy that outlives the item.
        return reinterpret_cast<const char*>(item) + name.uOffset;
    default:
        return name.cStr;
    }
}

std::vector<std::string> Names(IShellFolder* folder, SHCONTF flags = SHCONTF_FOLDERS | SHCONTF_NONFOLDERS) {
    std::vector<LPITEMIDLIST> items = Children(folder, flags);
    std::vector<std::string> names;
    for (LPITEMIDLIST item : items)
        names.push_back(NameOf(folder, item));
    Free(items);
    return names;
}

// Returns the first item with that display name, which the caller frees, or null when there is
// none. The swap moves the match out of the vector and a null in, so Free releases the others and
// not the result.
LPITEMIDLIST Find(IShellFolder* folder, const std::string& name) {
    std::vector<LPITEMIDLIST> items = Children(folder);
    LPITEMIDLIST found = nullptr;
    for (LPITEMIDLIST& item : items)
        if (!found && NameOf(folder, item) == name) std::swap(found, item);
    Free(items);
    return found;
}

// An absolute list: the parent's list without its terminator, then the child's.
std::vector<BYTE> Concat(const std::vector<BYTE>& parent, LPCITEMIDLIST child) {
    // The parent must hold at least its two-byte terminator, which is dropped here.
    std::vector<BYTE> out(parent.begin(), parent.end() - 2);
    const BYTE* p = reinterpret_cast<const BYTE*>(child);
    USHORT cb;
    std::memcpy(&cb, p, 2);
    // cb counts its own two bytes, so p + cb is where the child's terminator starts and cb + 2
    // bytes take it along. Only the child's first item is copied, so child must be a single-item
    // list.
    out.insert(out.end(), p, p + cb + 2);
    return out;
}

} // namespace shelltest

using namespace shelltest;

TEST(ShellNamespace, DesktopListsHomeAndRootUnlessARootIsSet) {
    gx::SetShellRoot("");
    IShellFolder* desktop = nullptr;
    ASSERT_EQ(SHGetDesktopFolder(&desktop), S_OK);
    std::vector<LPITEMIDLIST> items = Children(desktop);
    // The order matters below: the home folder is item 0 and "/" is item 1.
    ASSERT_EQ(items.size(), 2u);
    char path[MAX_PATH];
    ASSERT_TRUE(SHGetPathFromIDListA(items[0], path));
    const char* home = std::getenv("HOME");
    // An unset or empty HOME falls back to "/".
    EXPECT_EQ(std::string(path), home && *home ? home : "/");
    ASSERT_TRUE(SHGetPathFromIDListA(items[1], path));
    EXPECT_STREQ(path, "/");
    UINT form = 0;
    EXPECT_EQ(NameOf(desktop, items[1], SHGDN_NORMAL, &form), "/");
    EXPECT_EQ(form, UINT(STRRET_CSTR));
    // "/" has no find data; the desktop itself has no path.
    WIN32_FIND_DATAA data;
    EXPECT_EQ(SHGetDataFromIDListA(desktop, items[1], SHGDFIL_FINDDATA, &data, sizeof data), E_FAIL);
    // A terminator with no item before it, which is how the desktop itself is written as a list.
    const BYTE empty[2] = {0, 0};
    EXPECT_FALSE(SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(empty), path));
    // path still held "/" from the call before, so this shows that a failure empties the buffer.
    EXPECT_STREQ(path, "");
    Free(items);
    desktop->Release();
}

TEST(ShellNamespace, ListsAFolderWithFlagsAttributesAndNames) {
    Root root;
    root.Folder("sub");
    // This inner folder is what gives "sub" its SFGAO_HASSUBFOLDER below; "empty" has none.
    root.Folder("sub/inner");
    root.Folder("empty");
    root.File("b.png");
    root.File("A.txt");
    root.File(".hidden");
    ::symlink((root.path + "/b.png").c_str(), (root.path + "/link.png").c_str());
    ::mkfifo((root.path + "/pipe").c_str(), 0644);
    IShellFolder* desktop = nullptr;
    ASSERT_EQ(SHGetDesktopFolder(&desktop), S_OK);
    // Byte order of names; folders and other items on request.
    EXPECT_EQ(Names(desktop),
              (std::vector<std::string>{".hidden", "A.txt", "b.png", "empty", "link.png", "pipe", "sub"}));
    EXPECT_EQ(Names(desktop, SHCONTF_FOLDERS), (std::vector<std::string>{"empty", "sub"}));
    // Seven entries less the two folders; the link and the pipe count as non-folders.
    EXPECT_EQ(Names(desktop, SHCONTF_NONFOLDERS).size(), 5u);

    // Bits in set must be present and bits in clear absent; bits named in neither are not judged.
    const struct {
        const char* name;
        SFGAOF set;
        SFGAOF clear;
    } rows[] = {
        {"sub", SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR | SFGAO_HASSUBFOLDER,
         SFGAO_LINK | SFGAO_GHOSTED},
        {"empty", SFGAO_FOLDER | SFGAO_FILESYSTEM, SFGAO_HASSUBFOLDER},
        {"b.png", SFGAO_FILESYSTEM | SFGAO_STREAM, SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_LINK},
        {"link.png", SFGAO_FILESYSTEM | SFGAO_STREAM | SFGAO_LINK, SFGAO_FOLDER},
        {".hidden", SFGAO_FILESYSTEM | SFGAO_GHOSTED | SFGAO_HIDDEN, SFGAO_FOLDER},
    };
    for (const auto& row : rows) {
        LPITEMIDLIST item = Find(desktop, row.name);
        ASSERT_TRUE(item) << row.name;
        SFGAOF attributes = 0xF2028000;
        // The call takes an array of items, so the address of one pointer serves as an array of
        // length 1.
        ASSERT_EQ(desktop->GetAttributesOf(1, const_cast<PCUITEMID_CHILD_ARRAY>(&item), &attributes), S_OK);
        EXPECT_EQ(attributes & row.set, row.set) << row.name;
        EXPECT_EQ(attributes & row.clear, 0u) << row.name;
        CoTaskMemFree(item);
    }
    // A pipe is a file-system entry and nothing more, so a browser leaves it out.
    LPITEMIDLIST pipe = Find(desktop, "pipe");
    SFGAOF attributes = 0xF2028000;
    desktop->GetAttributesOf(1, const_cast<PCUITEMID_CHILD_ARRAY>(&pipe), &attributes);
    // Exact equality here, so nothing of the value passed in may remain beyond the file-system
    // bit.
    EXPECT_EQ(attributes, SFGAOF(SFGAO_FILESYSTEM));
    CoTaskMemFree(pipe);
    desktop->Release();
}

TEST(ShellNamespace, DisplayNamesInAllThreeFormsAndTheItemLayout) {
    Root root;
    root.Folder("sub");
    root.File("sub/my.photo.png");
    IShellFolder* desktop = nullptr;
    SHGetDesktopFolder(&desktop);
    LPITEMIDLIST sub = Find(desktop, "sub");
    ASSERT_TRUE(sub);
    // A desktop child holds its full path after its size and tag; the list ends in two zero bytes.
    const BYTE* bytes = reinterpret_cast<const BYTE*>(sub);
    const std::string full = root.path + "/sub";
    USHORT cb;
    std::memcpy(&cb, bytes, 2);
    // Two bytes of size, one of tag, the path and its null. With the 18-character root, "/sub"
    // makes 22 characters, so cb is 2 + 1 + 22 + 1 = 26 and the terminator lies at bytes 26 and
    // 27.
    EXPECT_EQ(cb, 2 + 1 + full.size() + 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes) + 3), full);
    EXPECT_EQ(bytes[cb], 0);
    EXPECT_EQ(bytes[cb + 1], 0);
    // A value that is none of the expected forms, so a form that was never set would be noticed.
    UINT form = 99;
    EXPECT_EQ(NameOf(desktop, sub, SHGDN_FORPARSING, &form), full);
    EXPECT_EQ(form, UINT(STRRET_WSTR));

    IShellFolder* folder = nullptr;
    ASSERT_EQ(desktop->BindToObject(sub, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder)), S_OK);
    std::vector<LPITEMIDLIST> items = Children(folder);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(NameOf(folder, items[0], SHGDN_NORMAL, &form), "my.photo.png");
    // The name is handed out as an offset into the item, with no allocation.
    EXPECT_EQ(form, UINT(STRRET_OFFSET));
    // SHGDN_INFOLDER cuts the parsing name down to the part below this folder; without it the full
    // path comes back.
    EXPECT_EQ(NameOf(folder, items[0], SHGDN_FORPARSING | SHGDN_INFOLDER, &form), "my.photo.png");
    EXPECT_EQ(NameOf(folder, items[0], SHGDN_FORPARSING, &form), full + "/my.photo.png");
    // The absolute list: the folder's without its terminator, then the child's.
    std::vector<BYTE> parent(bytes, bytes + cb + 2);
    std::vector<BYTE> absolute = Concat(parent, items[0]);
    char path[MAX_PATH];
    ASSERT_TRUE(SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(absolute.data()), path));
    EXPECT_EQ(std::string(path), full + "/my.photo.png");
    // Relative to the desktop, the two-item list names the same item.
    EXPECT_EQ(NameOf(desktop, reinterpret_cast<LPCITEMIDLIST>(absolute.data()), SHGDN_NORMAL),
              "my.photo.png");
    WIN32_FIND_DATAA data;
    ASSERT_EQ(SHGetDataFromIDListA(folder, items[0], SHGDFIL_FINDDATA, &data, sizeof data), S_OK);
    EXPECT_STREQ(data.cFileName, "my.photo.png");
    // The one byte that Root::File writes.
    EXPECT_EQ(data.nFileSizeLow, 1u);
    // A format other than SHGDFIL_FINDDATA is refused, and so is a buffer too small for the
    // structure.
    EXPECT_EQ(SHGetDataFromIDListA(folder, items[0], 2, &data, sizeof data), E_INVALIDARG);
    EXPECT_EQ(SHGetDataFromIDListA(folder, items[0], SHGDFIL_FINDDATA, &data, 10), E_INVALIDARG);
    // A file cannot be bound as a folder.
    IShellFolder* none = nullptr;
    EXPECT_NE(folder->BindToObject(items[0], nullptr, IID_IShellFolder, reinterpret_cast<void**>(&none)),
              S_OK);
    EXPECT_EQ(none, nullptr);
    Free(items);
    folder->Release();
    // bytes points into this list, so it is freed only after the last use of bytes.
    CoTaskMemFree(sub);
    desktop->Release();
}

TEST(ShellNamespace, CompareIDsPutsFoldersFirstThenNamesWithoutCase) {
    Root root;
    root.File("apple.txt");
    root.File("Banana.txt");
    root.Folder("zoo");
    root.Folder("Alpha");
    IShellFolder* desktop = nullptr;
    SHGetDesktopFolder(&desktop);
    std::vector<LPITEMIDLIST> items = Children(desktop);
    ASSERT_EQ(items.size(), 4u);
    // CompareIDs returns its order in the low word of the HRESULT as a signed 16-bit number.
    // Without the cast to short, 0xFFFF would read as 65535 and not as -1.
    std::sort(items.begin(), items.end(), [&](LPITEMIDLIST a, LPITEMIDLIST b) {
        return short(LOWORD(desktop->CompareIDs(0, a, b))) < 0;
    });
    std::vector<std::string> names;
    for (LPITEMIDLIST item : items)
        names.push_back(NameOf(desktop, item));
    // Plain byte order would put "Banana.txt" before "apple.txt", as 'B' is 0x42 and 'a' is 0x61.
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "zoo", "apple.txt", "Banana.txt"}));
    EXPECT_EQ(desktop->CompareIDs(0, items[1], items[1]), S_OK);
    // Items 1 and 2 are the folder "zoo" and the file "apple.txt": the folder comes first although
    // its name sorts later. Swapping the arguments must flip the sign.
    EXPECT_EQ(LOWORD(desktop->CompareIDs(0, items[2], items[1])), 1);
    EXPECT_EQ(LOWORD(desktop->CompareIDs(0, items[1], items[2])), 0xFFFF);
    Free(items);
    desktop->Release();
}

TEST(ShellNamespace, FailuresEndQuietlyAndLinksToParentsBindOneLevelAtATime) {
    Root root;
    root.Folder("a");
    ::symlink(root.path.c_str(), (root.path + "/a/up").c_str());
    IShellFolder* desktop = nullptr;
    SHGetDesktopFolder(&desktop);
    // Down through the link to the parent and down again: each bind is one level.
    IShellFolder* folder = desktop;
    // The loop releases the folder it leaves at each level. This extra reference lets it do so on
    // the first pass too, while desktop stays usable afterwards.
    folder->AddRef();
    // Even levels enter "a" and odd levels follow "up" back to the root, so four passes go round
    // the loop of links twice.
    for (int level = 0; level < 4; ++level) {
        LPITEMIDLIST item = Find(folder, level % 2 == 0 ? "a" : "up");
        ASSERT_TRUE(item) << level;
        if (level % 2 == 1) {
            // Goes in as 0, yet the link and folder bits are expected back, so the answer is not
            // limited to the bits asked for.
            SFGAOF attributes = 0;
            folder->GetAttributesOf(1, const_cast<PCUITEMID_CHILD_ARRAY>(&item), &attributes);
            EXPECT_TRUE(attributes & SFGAO_LINK);
            EXPECT_TRUE(attributes & SFGAO_FOLDER);
        }
        IShellFolder* next = nullptr;
        ASSERT_EQ(folder->BindToObject(item, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&next)),
                  S_OK);
        // The item is needed only for the bind. The old folder is released once the next one is
        // held.
        CoTaskMemFree(item);
        folder->Release();
        folder = next;
    }
    folder->Release();
    // A root that is gone enumerates nothing.
    gx::SetShellRoot(root.path + "/missing");
    // A non-null start value, so the null check below proves that the failing call cleared the
    // pointer.
    IEnumIDList* list = reinterpret_cast<IEnumIDList*>(1);
    EXPECT_NE(desktop->EnumObjects(nullptr, SHCONTF_FOLDERS, &list), S_OK);
    EXPECT_EQ(list, nullptr);
    // Bytes that are no items of the shell are refused.
    const BYTE junk[] = {5, 0, 'Q', 'x', 0, 0, 0};
    char path[MAX_PATH];
    EXPECT_FALSE(SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(junk), path));
    STRRET name{};
    EXPECT_EQ(desktop->GetDisplayNameOf(reinterpret_cast<LPCITEMIDLIST>(junk), 0, &name), E_INVALIDARG);
    desktop->Release();
}

TEST(ShellNamespace, TheAllocatorIsTheTaskAllocator) {
    IMalloc* allocator = nullptr;
    ASSERT_EQ(SHGetMalloc(&allocator), S_OK);
    void* block = allocator->Alloc(10);
    ASSERT_TRUE(block);
    // The allocator may round a block up, so only a lower limit is checked.
    EXPECT_GE(allocator->GetSize(block), 10u);
    // Realloc may move the block, so the old pointer must not be used again.
    block = allocator->Realloc(block, 100);
    EXPECT_GE(allocator->GetSize(block), 100u);
    allocator->Free(block);
    IMalloc* again = nullptr;
    SHGetMalloc(&again);
    EXPECT_EQ(again, allocator);
    // Both calls gave out the same object with a reference each, so it is released twice.
    again->Release();
    allocator->Release();
}

TEST(ShellNamespace, NamesOfAnyBytesComeThroughTheAnsiPage) {
    Root root;
    // A hex escape runs on over any hex digits that follow; here the backslash ends the first one
    // and the dot the second.
    const std::string name = "caf\xe9\x81.png"; // no UTF-8: bytes as the ANSI page has them
    root.File(name);
    IShellFolder* desktop = nullptr;
    SHGetDesktopFolder(&desktop);
    std::vector<LPITEMIDLIST> items = Children(desktop);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(NameOf(desktop, items[0], SHGDN_FORPARSING | SHGDN_INFOLDER), name);
    // A desktop child's parsing name comes as a wide string that NameOf converts back, so the
    // bytes must survive the trip both ways.
    EXPECT_EQ(NameOf(desktop, items[0], SHGDN_FORPARSING), root.path + "/" + name);
    WIN32_FIND_DATAA data;
    ASSERT_EQ(SHGetDataFromIDListA(desktop, items[0], SHGDFIL_FINDDATA, &data, sizeof data), S_OK);
    EXPECT_EQ(std::string(data.cFileName), name);
    char path[MAX_PATH];
    ASSERT_TRUE(SHGetPathFromIDListA(items[0], path));
    EXPECT_EQ(std::string(path), root.path + "/" + name);
    Free(items);
    desktop->Release();
}
