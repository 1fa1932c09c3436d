// Structured storage over compound files: the element calls, names, modes, the file layout as other
// readers see it, and damaged files.
#include "storagetest.h"

#include <gxstorage.h>
#include <objidl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace storagetest;

namespace {

// Reads a whole element stream.
std::string ReadAll(IStream* stream) {
    std::string out;
    char buffer[8192];
    ULONG got = 0;
    // The loop ends on a failed read as well as on a count of zero, so an error midway shows only
    // as a shorter string. Reading starts at the stream's current position, so a caller that has
    // moved it must seek back first.
    while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &got)) && got)
        out.append(buffer, got);
    return out;
}

std::string ReadStream(IStorage* storage, const char16_t* name) {
    IStream* stream = nullptr;
    if (storage->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream) != S_OK) return "<none>";
    std::string out = ReadAll(stream);
    stream->Release();
    return out;
}

HRESULT WriteStream(IStorage* storage, const char16_t* name, const std::string& bytes) {
    IStream* stream = nullptr;
    // 0x1012 is STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, so an element that already
    // has this name is replaced. The 0x12 used later leaves out STGM_CREATE, and 0x10 is exclusive
    // read-only access, since STGM_READ is 0.
    HRESULT hr = storage->CreateStream(name, 0x1012, 0, 0, &stream);
    if (FAILED(hr)) return hr;
    ULONG put = 0;
    hr = stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &put);
    stream->Release();
    return hr;
}

// The names of a storage's elements in enumeration order, with "/" after storages and the size after
// streams: "Sub/ A=3".
std::string List(IStorage* storage) {
    IEnumSTATSTG* e = nullptr;
    if (storage->EnumElements(0, nullptr, 0, &e) != S_OK) return "<no enum>";
    std::string out;
    STATSTG stat;
    ULONG got = 0;
    while (e->Next(1, &stat, &got) == S_OK && got == 1) {
        if (!out.empty()) out += ' ';
        out += Narrow(stat.pwcsName);
        out += stat.type == STGTY_STORAGE ? "/" : "=" + std::to_string(stat.cbSize.QuadPart);
        CoTaskMemFree(stat.pwcsName);
    }
    e->Release();
    return out;
}

class StorageTest : public ::testing::Test {
protected:
    TempDir dir_;
};

TEST_F(StorageTest, ElementsWrittenAreReadBackAfterReopening) {
    // 307207 bytes fill 600 sectors of 512 bytes and 7 bytes of one more, so the chain ends in a
    // partly used sector. At 128 entries to a FAT sector, those 601 sectors also need more than
    // one FAT sector.
    const std::string big = Pattern(300 * 1024 + 7, 1); // in FAT sectors
    const std::string small = Pattern(4095, 2);          // the largest in the mini stream
    const std::u16string path = dir_.Wide("a.gxd");
    {
        IStorage* root = nullptr;
        ASSERT_EQ(StgCreateDocfile(path.c_str(), 0x1012, 0, &root), S_OK);
        EXPECT_EQ(StgIsStorageFile(path.c_str()), S_OK); // written at once
        ASSERT_EQ(WriteStream(root, u"Contents", big), S_OK);
        ASSERT_EQ(WriteStream(root, u"Small", small), S_OK);
        ASSERT_EQ(WriteStream(root, u"Empty", ""), S_OK);
        IStorage* sub = nullptr;
        ASSERT_EQ(root->CreateStorage(u"ModelExplorerExtra", 0x1012, 0, 0, &sub), S_OK);
        ASSERT_EQ(WriteStream(sub, u"LayerSets", "[Objects]\r\nCount=0\r\n"), S_OK);
        IStorage* deeper = nullptr;
        ASSERT_EQ(sub->CreateStorage(u"Deeper", 0x1012, 0, 0, &deeper), S_OK);
        deeper->Release();
        sub->Release();
        EXPECT_EQ(root->Commit(STGC_DEFAULT), S_OK);
        ASSERT_EQ(WriteStream(root, u"Late", "after the commit"), S_OK); // reaches the file on release
        // A count of 0 shows that nothing else holds the root; sub and deeper were released above.
        // What is read below therefore comes from the file, not from a live storage object.
        EXPECT_EQ(root->Release(), 0u);
    }
    IStorage* root = nullptr;
    ASSERT_EQ(StgOpenStorage(path.c_str(), nullptr, 0x10, nullptr, 0, &root), S_OK);
    EXPECT_EQ(List(root), "Late=16 Empty=0 Small=4095 Contents=" + std::to_string(big.size()) + " ModelExplorerExtra/");
    EXPECT_EQ(ReadStream(root, u"Contents"), big);
    EXPECT_EQ(ReadStream(root, u"Small"), small);
    EXPECT_EQ(ReadStream(root, u"Empty"), "");
    // Reads in pieces that cross sectors, after seeks from each origin.
    IStream* stream = nullptr;
    ASSERT_EQ(root->OpenStream(u"Contents", nullptr, 0x10, 0, &stream), S_OK);
    // The rows depend on each other, as each seek is followed by a read of 700 bytes. The first
    // read covers bytes 511 to 1210, which touches three sectors and leaves the position at 1211;
    // moving on by 1000 gives 2211. The last row starts 100 bytes before the end, so its read
    // answers S_OK with 100 bytes, and substr is cut to the same length.
    const struct {
        DWORD origin;
        int64_t move;
        uint64_t at;
    } seeks[] = {{STREAM_SEEK_SET, 511, 511}, {STREAM_SEEK_CUR, 1000, 511 + 700 + 1000},
                 {STREAM_SEEK_END, -100, big.size() - 100}};
    for (const auto& seek : seeks) {
        LARGE_INTEGER move{};
        move.QuadPart = seek.move;
        ULARGE_INTEGER at{};
        ASSERT_EQ(stream->Seek(move, seek.origin, &at), S_OK);
        EXPECT_EQ(at.QuadPart, seek.at);
        char buffer[700];
        ULONG got = 0;
        ASSERT_EQ(stream->Read(buffer, sizeof buffer, &got), S_OK);
        EXPECT_EQ(std::string(buffer, got), big.substr(seek.at, 700)) << "at " << seek.at;
    }
    // A read-only element stays read-only.
    ULONG put = 0;
    EXPECT_EQ(stream->Write("x", 1, &put), STG_E_ACCESSDENIED);
    stream->Release();
    IStorage* sub = nullptr;
    // The parent was opened read-only, so asking for a writable child through it is refused; the
    // same open with 0x10 succeeds.
    EXPECT_EQ(root->OpenStorage(u"ModelExplorerExtra", nullptr, 0x12, nullptr, 0, &sub), STG_E_ACCESSDENIED);
    ASSERT_EQ(root->OpenStorage(u"ModelExplorerExtra", nullptr, 0x10, nullptr, 0, &sub), S_OK);
    EXPECT_EQ(List(sub), "Deeper/ LayerSets=20");
    EXPECT_EQ(ReadStream(sub, u"LayerSets"), "[Objects]\r\nCount=0\r\n");
    sub->Release();
    STATSTG stat{};
    ASSERT_EQ(root->Stat(&stat, STATFLAG_DEFAULT), S_OK);
    EXPECT_EQ(stat.type, static_cast<DWORD>(STGTY_STORAGE));
    EXPECT_EQ(stat.grfMode, 0x10u);
    EXPECT_EQ(Narrow(stat.pwcsName), Narrow(path.c_str()));
    CoTaskMemFree(stat.pwcsName);
    root->Release();
}

TEST_F(StorageTest, NamesCompareAsCompoundFilesCompareThem) {
    IStorage* root = nullptr;
    ASSERT_EQ(gx::ole::StgCreateDocfileInMemory(&root), S_OK);
    // Compared by raw code unit, Zz (0x5A first) would come before bb (0x62). Folded to upper
    // case, BB sorts before ZZ, so bb comes first; both follow the one-unit names and precede the
    // three-unit ones.
    for (const char16_t* name : {u"bb", u"B", u"A", u"aaa", u"\u00e9t\u00e9", u"Zz"})
        ASSERT_EQ(WriteStream(root, name, "x"), S_OK);
    // Shorter first, then unit by unit in upper case.
    EXPECT_EQ(List(root), "A=1 B=1 bb=1 Zz=1 aaa=1 \xc3\xa9t\xc3\xa9=1");
    struct Case {
        const char16_t* name;
        HRESULT open;   // OpenStream
        HRESULT create; // CreateStream without STGM_CREATE
    };
    // A directory entry has room for 32 UTF-16 units including the terminating zero, so 31 is the
    // longest name. Both strings must outlive cases, which keeps only their c_str pointers.
    const std::u16string longest(31, u'n'), tooLong(32, u'n');
    const Case cases[] = {
        {u"BB", S_OK, STG_E_FILEALREADYEXISTS},
        {u"\u00c9T\u00c9", S_OK, STG_E_FILEALREADYEXISTS}, // accented letters fold too
        {u"b", S_OK, STG_E_FILEALREADYEXISTS},
        {u"C", STG_E_FILENOTFOUND, S_OK},
        {longest.c_str(), STG_E_FILENOTFOUND, S_OK},
        {tooLong.c_str(), STG_E_FILENOTFOUND, STG_E_INVALIDNAME},
        {u"", STG_E_FILENOTFOUND, STG_E_INVALIDNAME},
        {u"a/b", STG_E_FILENOTFOUND, STG_E_INVALIDNAME},
        {u"a:b", STG_E_FILENOTFOUND, STG_E_INVALIDNAME},
        {u"a!", STG_E_FILENOTFOUND, STG_E_INVALIDNAME},
    };
    // An invalid name is merely not found on opening; creation is what reports it as invalid. The
    // pointer is cleared between the two calls so that a refused create cannot lead to a second
    // release of the opened stream.
    for (const Case& c : cases) {
        IStream* stream = nullptr;
        EXPECT_EQ(root->OpenStream(c.name, nullptr, 0x10, 0, &stream), c.open) << Narrow(c.name);
        if (stream) stream->Release();
        stream = nullptr;
        EXPECT_EQ(root->CreateStream(c.name, 0x12, 0, 0, &stream), c.create) << Narrow(c.name);
        if (stream) stream->Release();
    }
    root->Release();
}

TEST_F(StorageTest, ModesAndElementKinds) {
    IStorage* root = nullptr;
    ASSERT_EQ(gx::ole::StgCreateDocfileInMemory(&root), S_OK);
    ASSERT_EQ(WriteStream(root, u"S", "old bytes"), S_OK);
    IStorage* sub = nullptr;
    ASSERT_EQ(root->CreateStorage(u"T", 0x1012, 0, 0, &sub), S_OK);
    sub->Release();
    IStream* stream = nullptr;
    struct Case {
        const char* what;
        HRESULT got, expected;
    };
    // The calls run in order while the array is being initialized, so they act on the same storage
    // before the first comparison. They are expected to fail, which is why nothing is released
    // after them.
    const Case cases[] = {
        {"create without share-exclusive", root->CreateStream(u"N", STGM_READWRITE | STGM_CREATE, 0, 0, &stream),
         STG_E_INVALIDFLAG},
        {"create read-only", root->CreateStream(u"N", STGM_SHARE_EXCLUSIVE, 0, 0, &stream), STG_E_ACCESSDENIED},
        {"transacted", root->CreateStream(u"N", 0x1012 | STGM_TRANSACTED, 0, 0, &stream), STG_E_INVALIDFLAG},
        {"open a storage as a stream", root->OpenStream(u"T", nullptr, 0x10, 0, &stream), STG_E_FILENOTFOUND},
        {"open a stream as a storage", root->OpenStorage(u"S", nullptr, 0x10, nullptr, 0, &sub), STG_E_FILENOTFOUND},
        {"open with create", root->OpenStream(u"S", nullptr, 0x1012, 0, &stream), STG_E_INVALIDFLAG},
        {"destroy a missing element", root->DestroyElement(u"Q"), STG_E_FILENOTFOUND},
        {"null out", root->OpenStream(u"S", nullptr, 0x10, 0, nullptr), STG_E_INVALIDPOINTER},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
    // STGM_CREATE replaces an element of either kind by an empty one.
    ASSERT_EQ(root->CreateStream(u"S", 0x1012, 0, 0, &stream), S_OK);
    EXPECT_EQ(ReadAll(stream), "");
    stream->Release();
    ASSERT_EQ(root->CreateStream(u"T", 0x1012, 0, 0, &stream), S_OK);
    stream->Release();
    EXPECT_EQ(List(root), "S=0 T=0");
    // SetSize grows with zeros and shrinks; a write past the end fills the gap with zeros.
    ASSERT_EQ(root->OpenStream(u"S", nullptr, 0x12, 0, &stream), S_OK);
    ULARGE_INTEGER size{};
    // SetSize gives three zero bytes, the seek goes to 5 and the two bytes land at 5 and 6,
    // leaving 3 and 4 to be filled. The size becomes 7, and the expected string needs its explicit
    // length because it begins with zero bytes.
    size.QuadPart = 3;
    EXPECT_EQ(stream->SetSize(size), S_OK);
    LARGE_INTEGER move{};
    move.QuadPart = 5;
    stream->Seek(move, STREAM_SEEK_SET, nullptr);
    ULONG put = 0;
    EXPECT_EQ(stream->Write("ab", 2, &put), S_OK);
    move.QuadPart = 0;
    stream->Seek(move, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(ReadAll(stream), std::string("\0\0\0\0\0ab", 7));
    // From the end of 7 bytes, -8 would be position -1.
    move.QuadPart = -8;
    EXPECT_EQ(stream->Seek(move, STREAM_SEEK_END, nullptr), STG_E_INVALIDFUNCTION);
    // A destroyed element's open interfaces answer STG_E_REVERTED.
    EXPECT_EQ(root->DestroyElement(u"s"), S_OK);
    char c;
    ULONG got = 0;
    EXPECT_EQ(stream->Read(&c, 1, &got), STG_E_REVERTED);
    stream->Release();
    EXPECT_EQ(List(root), "T=0");
    root->Release();
}

TEST_F(StorageTest, OpeningFiles) {
    const std::u16string missing = dir_.Wide("missing.gxd");
    const std::u16string text = dir_.Wide("text.gxd");
    dir_.Write("text.gxd", "not a compound file, long enough to have a header of 512 bytes");
    IStorage* root = nullptr;
    EXPECT_EQ(StgOpenStorage(missing.c_str(), nullptr, 0x10, nullptr, 0, &root), STG_E_FILENOTFOUND);
    // A file that exists but is not a compound file answers STG_E_FILEALREADYEXISTS here, while
    // StgIsStorageFile answers S_FALSE. That is a success code, so a caller has to compare with
    // S_OK and not use SUCCEEDED.
    EXPECT_EQ(StgOpenStorage(text.c_str(), nullptr, 0x10, nullptr, 0, &root), STG_E_FILEALREADYEXISTS);
    EXPECT_EQ(StgIsStorageFile(missing.c_str()), STG_E_FILENOTFOUND);
    EXPECT_EQ(StgIsStorageFile(text.c_str()), S_FALSE);
    // Without STGM_CREATE an existing file stays; with it, the file starts empty.
    EXPECT_EQ(StgCreateDocfile(text.c_str(), 0x12, 0, &root), STG_E_FILEALREADYEXISTS);
    ASSERT_EQ(StgCreateDocfile(text.c_str(), 0x1012, 0, &root), S_OK);
    EXPECT_EQ(List(root), "");
    ASSERT_EQ(WriteStream(root, u"A", "1"), S_OK);
    root->Release();
    // Opened read/write, changed and released: the file holds the change, its other bytes unchanged.
    ASSERT_EQ(StgOpenStorage(text.c_str(), nullptr, 0x12, nullptr, 0, &root), S_OK);
    // No Commit follows, so the release alone has to write both changes. B is over the 4096-byte
    // limit of the mini stream, where the one byte of A was.
    ASSERT_EQ(WriteStream(root, u"B", Pattern(5000, 3)), S_OK);
    EXPECT_EQ(root->DestroyElement(u"A"), S_OK);
    root->Release();
    ASSERT_EQ(StgOpenStorage(text.c_str(), nullptr, 0x10, nullptr, 0, &root), S_OK);
    EXPECT_EQ(List(root), "B=5000");
    EXPECT_EQ(ReadStream(root, u"B"), Pattern(5000, 3));
    root->Release();
}

// Enough FAT sectors to need the DIFAT, and enough directory entries for several directory sectors
// and a deep sibling tree.
TEST_F(StorageTest, LargeFilesUseTheDifat) {
    IStorage* root = nullptr;
    ASSERT_EQ(gx::ole::StgCreateDocfileInMemory(&root), S_OK);
    // 8 MiB + 100 bytes take 16385 sectors. A FAT sector covers 128 of them, so at least 129 FAT
    // sectors are needed, and the header has room for the numbers of 109; the others have to be
    // listed in DIFAT sectors.
    const std::string big = Pattern(8 * 1024 * 1024 + 100, 4);
    ASSERT_EQ(WriteStream(root, u"Big", big), S_OK);
    // The sizes run from 0 to 299 * 13 = 3887, so these streams belong in the mini stream. With
    // Big and the root there are 302 directory entries, which at four to a sector take 76 sectors.
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(WriteStream(root, (u"s" + Wide(std::to_string(i))).c_str(), Pattern(static_cast<size_t>(i * 13), i)), S_OK);
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    std::vector<unsigned char> image;
    ASSERT_EQ(gx::ole::StgGetMemoryImage(root, &image), S_OK);
    root->Release();
    EXPECT_GT(Read32(image, 72), 0u); // DIFAT sectors
    ASSERT_EQ(gx::ole::StgOpenStorageInMemory(image.data(), image.size(), 0x10, &root), S_OK);
    EXPECT_EQ(ReadStream(root, u"Big"), big);
    // Every 37th stream is checked, nine in all, under a name in the other case than it was
    // written with.
    for (int i = 0; i < 300; i += 37)
        EXPECT_EQ(ReadStream(root, (u"S" + Wide(std::to_string(i))).c_str()), Pattern(static_cast<size_t>(i * 13), i));
    root->Release();
}

// A damaged file is refused as corrupt, never read outside its bytes (the sanitizer build checks).
TEST_F(StorageTest, DamagedFilesAreCorrupt) {
    const std::vector<unsigned char> good = SmallImage();
    const Layout l = LayoutOf(good);
    struct Case {
        const char* what;
        std::function<void(std::vector<unsigned char>&)> damage;
    };
    // Sector n starts at byte (n + 1) * 512, as the header takes the first 512. Within a 128-byte
    // directory entry the name length is at 64, the type at 66, the left sibling at 68, the child
    // at 76 and the size at 120. Big needs ten sectors for its 5000 bytes, so ending its chain
    // after one leaves it short.
    const Case cases[] = {
        {"truncated header", [](auto& b) { b.resize(300); }},
        {"sector shift", [](auto& b) { Write16(b, 30, 10); }},
        {"FAT sector past the end", [](auto& b) { Write32(b, 76, 5000); }},
        {"FAT count past the file", [](auto& b) { Write32(b, 44, 0x7FFFFFFF); }},
        {"directory chain past the end", [&](auto& b) { Write32(b, 48, 5000); }},
        {"directory chain loops", [&](auto& b) { WriteFat(b, l, l.firstDir, l.firstDir); }},
        {"stream chain loops", [&](auto& b) { WriteFat(b, l, l.bigStart, l.bigStart); }},
        {"stream chain ends early", [&](auto& b) { WriteFat(b, l, l.bigStart, 0xFFFFFFFE); }},
        {"stream chain into the directory", [&](auto& b) { WriteFat(b, l, l.bigStart, l.firstDir); }},
        {"stream larger than the file", [&](auto& b) { Write32(b, l.EntryAt(l.bigEntry) + 120, 0x7FFFFFF0); }},
        {"mini stream chain loops", [&](auto& b) { Write32(b, l.miniFatAt + 4 * l.smallStart, l.smallStart); }},
        {"mini stream larger than its sectors", [&](auto& b) { Write32(b, l.EntryAt(0) + 120, 1u << 30); }},
        {"sibling tree loops", [&](auto& b) { Write32(b, l.EntryAt(l.bigEntry) + 68, l.bigEntry); }},
        {"child id past the directory", [&](auto& b) { Write32(b, l.EntryAt(0) + 76, 4000); }},
        {"name length odd", [&](auto& b) { Write16(b, l.EntryAt(l.bigEntry) + 64, 9); }},
        {"name length past its field", [&](auto& b) { Write16(b, l.EntryAt(l.bigEntry) + 64, 70); }},
        {"unknown element type", [&](auto& b) { b[l.EntryAt(l.bigEntry) + 66] = 7; }},
        {"file cut before its directory", [&](auto& b) { b.resize(l.EntryAt(0) - 1); }},
    };
    IStorage* root = nullptr;
    // The undamaged image must open first; otherwise the refusals below could come from a bad
    // image and not from the damage.
    ASSERT_EQ(gx::ole::StgOpenStorageInMemory(good.data(), good.size(), 0x10, &root), S_OK);
    root->Release();
    for (const Case& c : cases) {
        std::vector<unsigned char> bad = good;
        c.damage(bad);
        root = nullptr;
        // The refusal has to come from the open call itself, so chains, sizes and the directory
        // tree must be checked before any stream is opened.
        EXPECT_EQ(gx::ole::StgOpenStorageInMemory(bad.data(), bad.size(), 0x10, &root), STG_E_DOCFILECORRUPT) << c.what;
        if (root) root->Release();
    }
}

} // namespace
