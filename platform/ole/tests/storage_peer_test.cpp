// Other programs check our compound files, and we read theirs: python3-olefile (strict) and libgsf's
// `gsf list` read what we write; we read what libgsf writes and a sample written by another program.
#include "commandtest.h"
#include "storagetest.h"

#include <gxstorage.h>
#include <objidl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#ifdef GXOLE_HAVE_GSF
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>
#endif

using namespace storagetest;

namespace {

// The common reflected CRC-32 worked out bit by bit, without a table. An empty input leaves the
// start value untouched, and inverting it gives 0, so empty streams are listed with 00000000.
uint32_t Crc32(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFF;
    for (const unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

// Every stream of a storage as olewalk.py lists them.
void Walk(IStorage* storage, const std::string& prefix, std::vector<std::string>& lines) {
    // The gtest ASSERT macros need a void function, which is why the lines come back through a
    // parameter. A failed assertion leaves only the current level of the recursion; the callers
    // carry on.
    IEnumSTATSTG* e = nullptr;
    ASSERT_EQ(storage->EnumElements(0, nullptr, 0, &e), S_OK);
    STATSTG stat;
    ULONG got = 0;
    while (e->Next(1, &stat, &got) == S_OK) {
        std::string name = prefix;
        // Each UTF-16 unit becomes four hex digits, "A" for example 0041, so control characters
        // and other scripts compare without any question of encoding. Eight bytes hold the digits
        // and the null.
        char unit[8];
        for (const char16_t* p = stat.pwcsName; *p; ++p) {
            std::snprintf(unit, sizeof unit, "%04x", static_cast<unsigned>(*p));
            name += unit;
        }
        if (stat.type == STGTY_STORAGE) {
            IStorage* sub = nullptr;
            ASSERT_EQ(storage->OpenStorage(stat.pwcsName, nullptr, 0x10, nullptr, 0, &sub), S_OK);
            // A storage adds no line of its own, only a prefix for what lies in it, so a storage
            // without streams leaves no trace in the listing.
            Walk(sub, name + "/", lines);
            sub->Release();
        } else {
            IStream* stream = nullptr;
            ASSERT_EQ(storage->OpenStream(stat.pwcsName, nullptr, 0x10, 0, &stream), S_OK);
            std::string bytes;
            char buffer[65536];
            ULONG n = 0;
            // The end shows as a read of zero bytes. The loop depends on a short last read still
            // returning S_OK.
            while (stream->Read(buffer, sizeof buffer, &n) == S_OK && n)
                bytes.append(buffer, n);
            stream->Release();
            char tail[40];
            std::snprintf(tail, sizeof tail, " %zu %08x", bytes.size(), Crc32(bytes));
            lines.push_back(name + tail);
        }
        // The enumerator allocates the name for the caller, who frees it for streams and storages
        // alike.
        CoTaskMemFree(stat.pwcsName);
    }
    e->Release();
}

// Lists a file through our own reader, one line per stream with name, size and checksum. A failed
// open returns its error as the text, so the comparison fails with the reason in view.
std::string OurWalk(const std::u16string& path) {
    IStorage* root = nullptr;
    const HRESULT hr = StgOpenStorage(path.c_str(), nullptr, 0x10, nullptr, 0, &root);
    if (hr != S_OK) return "open failed " + std::to_string(hr);
    std::vector<std::string> lines;
    Walk(root, "", lines);
    root->Release();
    // Sorting takes the order of enumeration out of the comparison.
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string& line : lines)
        out += line + "\n";
    return out;
}

// The script's output is returned as it stands, ready to compare with OurWalk. A failing run gets
// a prefix, so it cannot pass for a listing.
std::string OlefileWalk(const std::string& path) {
    std::string out;
    const int status = translatortest::RunCommand(
        "/usr/bin/python3 " GX_TEST_DATA_DIR "/olewalk.py '" + path + "'", out);
    return status == 0 ? out : "olefile failed: " + out;
}

// Creates one stream and fills it. Empty bytes still leave a stream of length 0, which the
// listings must show.
HRESULT Put(IStorage* storage, const char16_t* name, const std::string& bytes) {
    IStream* stream = nullptr;
    const HRESULT hr = storage->CreateStream(name, 0x1012, 0, 0, &stream);
    if (FAILED(hr)) return hr;
    stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr);
    stream->Release();
    return S_OK;
}

// A file like the host's drawings with the palette's streams, and a storage of many elements (several
// directory sectors, a sibling tree of many levels) with streams on both sides of the mini-stream cutoff.
void WriteSample(const std::u16string& path) {
    IStorage* root = nullptr;
    ASSERT_EQ(StgCreateDocfile(path.c_str(), 0x1012, 0, &root), S_OK);
    // 70000 bytes lie far above the 4096-byte cutoff and are stored in ordinary sectors; the 37
    // bytes below go to the mini stream.
    ASSERT_EQ(Put(root, u"Contents", Pattern(70000, 1)), S_OK);
    ASSERT_EQ(Put(root, u"ModelExplorerInfo", Pattern(37, 2)), S_OK);
    IStorage* extra = nullptr;
    ASSERT_EQ(root->CreateStorage(u"ModelExplorerExtra", 0x1012, 0, 0, &extra), S_OK);
    ASSERT_EQ(Put(extra, u"LayerSets", "[Objects]\r\nCount=1\r\n"), S_OK);
    // Sizes grow by 61 bytes, from the empty s0 to s149 with 9089. The cutoff falls between s67
    // (4087 bytes) and s68 (4148).
    for (int i = 0; i < 150; ++i)
        ASSERT_EQ(Put(extra, (u"s" + Wide(std::to_string(i))).c_str(), Pattern(static_cast<size_t>(i * 61), i)), S_OK);
    extra->Release();
    ASSERT_EQ(Put(root, u"Empty", ""), S_OK);
    // Commit comes after the last stream is written and the sub-storage released, so it covers
    // everything.
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    root->Release();
}

// gtest builds a new fixture for every test, so each has its own dir_ object, and two tests can
// use the same file name.
class StoragePeerTest : public ::testing::Test {
protected:
    TempDir dir_;
};

TEST_F(StoragePeerTest, OlefileReadsOurStreams) {
    REQUIRE_PYTHON_MODULE("olefile");
    const std::u16string path = dir_.Wide("ours.gxd");
    WriteSample(path);
    const std::string ours = OurWalk(path);
    // 150 numbered streams plus Contents, ModelExplorerInfo, LayerSets and Empty; the
    // ModelExplorerExtra storage gets no line.
    EXPECT_EQ(std::count(ours.begin(), ours.end(), '\n'), 154);
    EXPECT_EQ(OlefileWalk(dir_.Path("ours.gxd")), ours);
}

TEST_F(StoragePeerTest, GsfListsOurElements) {
    REQUIRE_TOOL("gsf");
    const std::u16string path = dir_.Wide("ours.gxd");
    WriteSample(path);
    std::string out;
    // The pieces looked for below start with the space before the size, so " 37 " cannot match
    // inside 137. LayerSets has 20 bytes: 11 for "[Objects]" and 9 for "Count=1", each with its
    // line end.
    ASSERT_EQ(translatortest::RunCommand("gsf list '" + dir_.Path("ours.gxd") + "'", out), 0) << out;
    // "f  <time>  <size> <path>" per stream, "d ..." per storage.
    for (const std::string& line : {std::string(" 70000 Contents\n"), std::string(" 37 ModelExplorerInfo\n"),
                                    std::string(" 0 ModelExplorerExtra\n"), std::string(" 20 ModelExplorerExtra/LayerSets\n"),
                                    std::string(" 9089 ModelExplorerExtra/s149\n"), std::string(" 0 Empty\n")})
        EXPECT_NE(out.find(line), std::string::npos) << line << "in\n" << out;
}

// A file another program wrote (the shared samples' DGN V8 drawing is a compound file): we read the
// same streams olefile reads.
TEST_F(StoragePeerTest, ReadsASampleWrittenByAnotherProgram) {
    const std::string sample = GX_SAMPLES_DIR "/dgn/test_dgnv8.dgn";
    REQUIRE_SAMPLE(sample);
    REQUIRE_PYTHON_MODULE("olefile");
    const std::string ours = OurWalk(Wide(sample));
    // Makes sure there is a real listing to compare: the text of a failed open has no line end and
    // would count 0.
    EXPECT_GT(std::count(ours.begin(), ours.end(), '\n'), 10);
    EXPECT_EQ(OlefileWalk(sample), ours);
    EXPECT_EQ(StgIsStorageFile(Wide(sample).c_str()), S_OK);
}

// libgsf writes a compound file; we read every stream of it as olefile does.
TEST_F(StoragePeerTest, ReadsWhatLibgsfWrites) {
#ifdef GXOLE_HAVE_GSF
    REQUIRE_PYTHON_MODULE("olefile");
    const std::string path = dir_.Path("gsf.ole");
    gsf_init();
    GError* error = nullptr;
    GsfOutput* file = gsf_output_stdio_new(path.c_str(), &error);
    ASSERT_NE(file, nullptr);
    GsfOutfile* ole = gsf_outfile_msole_new(file);
    // Writes one child stream. Closing it completes the child in its parent; dropping the
    // reference only frees the object. FALSE makes a stream, TRUE further down a storage.
    auto put = [](GsfOutfile* parent, const char* name, const std::string& bytes) {
        GsfOutput* child = gsf_outfile_new_child(parent, name, FALSE);
        gsf_output_write(child, bytes.size(), reinterpret_cast<const guint8*>(bytes.data()));
        gsf_output_close(child);
        g_object_unref(child);
    };
    put(ole, "Contents", Pattern(100000, 5));
    put(ole, "Small", Pattern(300, 6));
    GsfOutput* sub = gsf_outfile_new_child(ole, "Sub", TRUE);
    // Steps of 150 bytes again cross the cutoff: Inner27 has 4050 bytes and Inner28 has 4200,
    // while Inner0 is empty.
    for (int i = 0; i < 40; ++i)
        put(GSF_OUTFILE(sub), ("Inner" + std::to_string(i)).c_str(), Pattern(static_cast<size_t>(i * 150), i));
    // Children are closed before their parent: first the streams, then Sub, then the outer file.
    gsf_output_close(sub);
    g_object_unref(sub);
    // Closing the outer object finishes the compound file, so this has to come before either
    // reader opens it.
    gsf_output_close(GSF_OUTPUT(ole));
    g_object_unref(ole);
    g_object_unref(file);
    const std::string ours = OurWalk(Wide(path));
    // Contents, Small and the 40 streams in Sub.
    EXPECT_EQ(std::count(ours.begin(), ours.end(), '\n'), 42);
    EXPECT_EQ(OlefileWalk(path), ours);
#else
    SKIP_MISSING_PEER("libgsf-1 (libgsf-1-dev)");
#endif
}

} // namespace
