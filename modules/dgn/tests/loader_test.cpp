// The element-list loader: the tree it builds, what it keeps and drops, its bounds, the files it
// follows, and WriteAll.
#include "dgntest.h"

#include "v7/dgnloader.h"
#include "v7/isffattrib.h"
#include "v7/isffbasic.h"
#include "v7/isffcell.h"
#include "v7/isffcurve.h"
#include "v7/isffraster.h"
#include "v7/isffseed.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using namespace dgntest;

// The records our seed keeps (12 of them), then the given writes, then the end word.
template <class F>
Bytes File(int is3D, F&& body) {
    CIsffStream seed;
    seed.OpenSeed(!is3D);
    CDgnLoader loader;
    loader.Load(seed);
    Writer w(is3D, 10000);
    loader.WriteAll(w.out);
    body(w.out);
    w.out.WriteTermination();
    return w.Bytes_();
}

struct Loaded {
    Bytes bytes;
    CIsffStream in;
    CDgnLoader loader;
    explicit Loaded(Bytes b) : bytes(std::move(b)) {
        in.OpenBuffer(bytes.data(), bytes.size());
        loader.Load(in);
    }
};

std::vector<int> Types(const CIsffNodeList& nodes) {
    std::vector<int> types;
    for (const CIsffNode& n : nodes)
        types.push_back(n.GetElement()->GetType() * 100 + n.GetElement()->GetLevel());
    return types;
}

Bytes WriteTree(CDgnLoader& loader, int is3D, double uor) {
    Writer w(is3D, uor);
    loader.WriteAll(w.out);
    w.out.WriteTermination();
    return w.Bytes_();
}

std::string TempPath(const char* name) {
    return (std::filesystem::temp_directory_path() / (std::string(name) + "_" + std::to_string(getpid()) + ".dgn"))
        .string();
}

void Save(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(Loader, TheSeedKeepsItsFirstHeaderAndWritesInOrder) {
    CIsffStream in;
    ASSERT_EQ(in.OpenSeed(1), 1);
    CDgnLoader loader;
    EXPECT_EQ(loader.Load(in), 9);
    EXPECT_EQ(Types(loader.GetElements()),
              (std::vector<int>{908, 800, 1000, 502, 6607, 6601, 6622, 6625, 6625, 6625, 6625, 6625}));
    ASSERT_NE(loader.GetSettings(), nullptr);
    EXPECT_EQ(loader.GetSettings()->GetLevel(), 8);
    EXPECT_NE(loader.GetLevelSymbology(), nullptr);
    EXPECT_EQ(loader.GetMeter(), nullptr);
    EXPECT_EQ(in.GetUorFactor(), 10000);
    // Written back: the records as they were, in this order.
    Bytes written = WriteTree(loader, 0, 10000);
    Loaded again(written);
    EXPECT_EQ(DumpElementTree(again.loader.GetElements(), false), DumpElementTree(loader.GetElements(), false));

    CIsffStream in3;
    ASSERT_EQ(in3.OpenSeed(0), 1);
    CDgnLoader loader3;
    loader3.Load(in3);
    EXPECT_EQ(in3.Is3D(), 1);
    EXPECT_EQ(Types(loader3.GetElements()).size(), 14u);
}

TEST(Loader, CellsTakeTheirComponentsAndDeletedRecordsLeaveNoNode) {
    Bytes file = File(0, [](CIsffOutStream& out) {
        CIsffCellInst cell;
        cell.Write(out);
        for (int i = 0; i < 3; ++i) {
            CIsffLine line;
            line.SetComplex(1);
            line.SetEndPoint(CVertex(i, 1, 0));
            line.Write(out);
        }
        CIsffCellEnd end;
        out.FinishElement();
        end.SetLength(static_cast<unsigned short>((out.GetPosition() - cell.GetLengthPosition()) / 2),
                      cell.GetLengthPosition());
        end.Write(out);
        CIsffRasterHeader raster;
        raster.Write(out);
        CIsffRasterData row;
        row.Write(out);
    });
    Loaded l(file);
    const int seedCount = 12;
    EXPECT_EQ(l.loader.GetElementCount(), seedCount + 4 + 2);
    std::vector<int> types = Types(l.loader.GetElements());
    ASSERT_EQ(types.size(), seedCount + 3u);
    EXPECT_EQ(types[seedCount], 201);
    EXPECT_EQ(types[seedCount + 1], 8701);
    EXPECT_EQ(types[seedCount + 2], 8801); // a sibling of its header
    auto cell = std::next(l.loader.GetElements().begin(), seedCount);
    ASSERT_NE(cell->GetChildren(), nullptr);
    EXPECT_EQ(cell->GetChildren()->size(), 3u);

    // FindElement: level 0 matches any level; without recursion no child is found.
    auto& elements = l.loader.GetElements();
    EXPECT_EQ(l.loader.FindElement(3, 0, FALSE, elements.begin()), elements.end());
    auto line = l.loader.FindElement(3, 0, TRUE, elements.begin());
    ASSERT_NE(line, elements.end());
    EXPECT_EQ(line->GetElement()->IsComplex(), 1);
    EXPECT_EQ(l.loader.FindElement(66, 25, FALSE, elements.begin())->GetElement()->GetLevel(), 25);
    EXPECT_EQ(l.loader.FindElement(66, 9, FALSE, elements.begin()), elements.end()); // not kept
    EXPECT_EQ(l.loader.FindElement(9, 0, FALSE, std::next(elements.begin())), elements.end());

    // Load, WriteAll and the end word give the same bytes.
    EXPECT_TRUE(WriteTree(l.loader, 0, 10000) == file);
}

TEST(Loader, DeletedRecordsLeaveNoNode) {
    Bytes file = File(0, [](CIsffOutStream& out) {
        for (int type : {3, 17, 2}) {
            CRecHeader header;
            header.SetType(type);
            header.SetDeleted(1);
            out.WriteRecordHeader(header);
            out.WriteZeros(40);
        }
    });
    EXPECT_EQ(Loaded(file).loader.GetElements().size(), 12u);
}

TEST(Loader, WriteAllWritesComponentsAndSetsTheirLength) {
    // A cell whose length was never patched (0): its components are still its children after a
    // round trip, because WriteAll sets the length from what it writes.
    Bytes file = File(0, [](CIsffOutStream& out) {
        CIsffCellInst cell;
        cell.m_totalLength.m_words = 200; // too long: cut at the file's end
        cell.Write(out);
        CIsffLine line;
        line.SetComplex(1);
        line.Write(out);
    });
    Loaded l(file);
    auto cell = std::prev(l.loader.GetElements().end());
    ASSERT_NE(cell->GetChildren(), nullptr);
    EXPECT_EQ(cell->GetChildren()->size(), 1u);
    Bytes written = WriteTree(l.loader, 0, 10000);
    Loaded again(written);
    EXPECT_EQ(DumpElementTree(again.loader.GetElements(), false), DumpElementTree(l.loader.GetElements(), false));
    auto cell2 = std::prev(again.loader.GetElements().end());
    EXPECT_EQ(static_cast<CIsffCellInst*>(cell2->GetElement())->m_totalLength.m_words, (92 - 38 + 52) / 2);
}

TEST(Loader, ComplexLengthsAreCutToTheirParentAndNestingIsBounded) {
    // An inner cell that claims more than its parent holds ends with the parent.
    Bytes file = File(0, [](CIsffOutStream& out) {
        CIsffCellInst outer;
        outer.m_totalLength.m_words = (92 - 38 + 92) / 2;
        outer.Write(out);
        CIsffCellInst inner;
        inner.SetComplex(1);
        inner.m_totalLength.m_words = 1000;
        inner.Write(out);
        CIsffLine line;
        line.Write(out);
    });
    Loaded l(file);
    auto outer = std::prev(l.loader.GetElements().end());
    EXPECT_EQ(outer->GetElement()->GetType(), 3); // the line follows the outer cell
    auto cell = std::prev(outer);
    ASSERT_EQ(cell->GetChildren()->size(), 1u);
    EXPECT_TRUE(cell->GetChildren()->front().GetChildren()->empty());

    Bytes deep = File(0, [](CIsffOutStream& out) {
        for (int i = 0; i < 70; ++i) {
            CIsffCellInst cell;
            cell.m_totalLength.m_words = 0xFFFF;
            cell.Write(out);
        }
    });
    CIsffStream in;
    in.OpenBuffer(deep.data(), deep.size());
    CDgnLoader loader;
    EXPECT_EQ(FilterCode([&] { loader.Load(in); }), FILTER_ERR_FORMAT);
}

TEST(Loader, TheColourTableIsConsumed) {
    Bytes file = File(0, [](CIsffOutStream& out) {
        CIsffColorMap map(RGB(10, 20, 30));
        map.Write(out);
        for (int i = 0; i < 255; ++i) {
            out.WriteByte(static_cast<unsigned char>(i));
            out.WriteByte(0);
            out.WriteByte(static_cast<unsigned char>(255 - i));
        }
    });
    Loaded l(file);
    EXPECT_EQ(l.loader.HasColorTable(), 1);
    EXPECT_EQ(l.loader.GetBackgroundColor(), RGB(10, 20, 30));
    EXPECT_EQ(l.loader.GetPalette().GetColor(7), RGB(7, 0, 248));
    EXPECT_EQ(l.loader.FindElement(5, 1, TRUE, l.loader.GetElements().begin()), l.loader.GetElements().end());
}

TEST(Loader, FilesThatEndEarly) {
    Bytes file = File(0, [](CIsffOutStream& out) {
        CIsffLine line;
        line.Write(out);
    });
    // Without the end word, on a record boundary: the list ends there.
    Bytes boundary(file.begin(), file.end() - 4);
    EXPECT_EQ(Loaded(boundary).loader.GetElements().size(), 13u);
    // Inside a record: the end of the file is an error.
    Bytes cut(file.begin(), file.end() - 10);
    CIsffStream in;
    in.OpenBuffer(cut.data(), cut.size());
    CDgnLoader loader;
    EXPECT_EQ(FilterCode([&] { loader.Load(in); }), FILTER_ERR_EOF);
    EXPECT_EQ(loader.GetElements().size(), 12u); // what was read stays
    // No design-file header first.
    Bytes noHeader = WriteOne(*std::make_unique<CIsffLine>());
    CIsffStream in2;
    in2.OpenBuffer(noHeader.data(), noHeader.size());
    CDgnLoader loader2;
    EXPECT_EQ(FilterCode([&] { loader2.Load(in2); }), FILTER_ERR_NOT_OPEN);
}

// The first record decides: a V8 design (a compound file), bytes of no record and an empty buffer
// are no design files, refused before any record is read.
TEST(Loader, AFileThatStartsWithoutAHeaderIsRefusedUnread) {
    std::ifstream sample(std::string(GX_SAMPLES_DIR) + "/dgn/test_dgnv8.dgn", std::ios::binary);
    const Bytes v8((std::istreambuf_iterator<char>(sample)), std::istreambuf_iterator<char>());
    ASSERT_GT(v8.size(), 512u);
    for (const Bytes& bytes : {v8, Bytes{0x09}, Bytes{}}) {
        CIsffStream in;
        in.OpenBuffer(bytes.data(), bytes.size());
        CDgnLoader loader;
        EXPECT_EQ(FilterCode([&] { loader.Load(in); }), FILTER_ERR_NOT_OPEN) << bytes.size();
        EXPECT_TRUE(loader.GetElements().empty());
        EXPECT_EQ(loader.GetElementCount(), 0);
    }
}

TEST(Loader, BSplineComponentsAreTakenByType) {
    Bytes file = File(0, [](CIsffOutStream& out) {
        CIsffBSplineCurve curve;
        curve.SetPoleCount(3);
        curve.SetRational(1);
        curve.SetWeightCount(3);
        curve.Write(out);
        // A curve whose poles are missing: the line after it is read on its own.
        CIsffBSplineCurve broken;
        broken.SetPoleCount(3);
        broken.Write(out);
    });
    // Cut the second curve's pole record out, put a line in its place.
    Bytes lineBytes = WriteOne(*std::make_unique<CIsffLine>(), 0, 10000);
    Bytes tail(lineBytes);
    tail.push_back(0xFF);
    tail.push_back(0xFF);
    tail.push_back(0);
    tail.push_back(0);
    Bytes edited(file.begin(), file.end() - 4 - (36 + 2 + 24));
    edited.insert(edited.end(), tail.begin(), tail.end());
    Loaded l(edited);
    std::vector<int> types = Types(l.loader.GetElements());
    ASSERT_EQ(types.size(), 15u);
    EXPECT_EQ(types[12], 2701);
    EXPECT_EQ(types[13], 2701);
    EXPECT_EQ(types[14], 301);
    auto* curve = static_cast<CIsffBSplineCurve*>(std::next(l.loader.GetElements().begin(), 12)->GetElement());
    EXPECT_EQ(curve->GetPoleCount(), 3);
    EXPECT_EQ(curve->GetWeightCount(), 3);
}

// The application settings record (type 66, level 9) that names another file.
void WriteReference(CIsffOutStream& out, const std::string& name) {
    CDispHeader tcb;
    tcb.SetType(66);
    tcb.SetLevel(9);
    out.WriteRecordHeader(tcb);
    out.WriteDispHeader(tcb);
    out.WriteZeros(16 + 8 * 120 + 4 + 4 + 8 + 4 + 4 + 8 + 8 + 4 + 4 + 8 + 4 + 8);
    out.WriteFixedString(name.c_str(), 50);
    out.WriteZeros(4);
}

TEST(Loader, ApplicationSettingsFollowOnlyAnotherRegularFileOneLevelDeep) {
    const std::string other = TempPath("dgn_ref_other");
    const std::string self = TempPath("dgn_ref_self");
    auto withReference = [](const std::string& name) {
        return File(0, [&](CIsffOutStream& out) { WriteReference(out, name); });
    };
    // The other file holds one extra line, and names itself.
    Bytes otherFile = File(0, [](CIsffOutStream& out) {
        CIsffLine line;
        line.SetLevel(33);
        line.Write(out);
    });
    Save(other, otherFile);
    Save(self, withReference(self));
    const size_t plain = 12;
    // What another file adds: its records but the design-file header and level symbology.
    const size_t added = plain - 2 + 1;

    struct Case {
        std::string name; // empty: the file names itself
        size_t nodes;
    };
    // A file that names itself is followed once, not again from inside.
    const Case cases[] = {{other, plain + added}, {self, plain + plain - 2}, {"", plain}, {"/dev/zero", plain},
                          {"/no/such/file.dgn", plain}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = TempPath("dgn_ref_main");
        Save(path, withReference(c.name.empty() ? path : c.name));
        CIsffStream in;
        ASSERT_TRUE(in.Open(path.c_str()));
        CDgnLoader loader;
        loader.Load(in);
        EXPECT_EQ(loader.GetElements().size(), c.nodes);
        std::remove(path.c_str());
    }
    // From memory nothing is followed.
    Bytes inMemory = withReference(other);
    EXPECT_EQ(Loaded(inMemory).loader.GetElements().size(), plain);
    // A file that fails inside gives nothing.
    Bytes broken(otherFile.begin(), otherFile.end() - 10);
    Save(other, broken);
    const std::string path = TempPath("dgn_ref_main");
    Save(path, withReference(other));
    CIsffStream in;
    ASSERT_TRUE(in.Open(path.c_str()));
    CDgnLoader loader;
    loader.Load(in);
    EXPECT_EQ(loader.GetElements().size(), plain);
    EXPECT_EQ(loader.GetElementCount(), static_cast<int>(plain));
    for (const std::string& p : {path, other, self})
        std::remove(p.c_str());
}

// The working folder for the guard's lifetime: the loader finds a relative name there.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::filesystem::path& folder) : m_old(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~WorkingFolder() { std::filesystem::current_path(m_old); }

private:
    std::filesystem::path m_old;
};

TEST(Loader, AFileIsFollowedInTheUnitsOfTheFileThatNamesIt) {
    // Headers whose units are 0/0 count them as 1 (a coordinate is its stored value); the line of the
    // file they name, (100, 200) - (300, 400) stored, is read in those units, not divided by zero.
    // One header is the sample's, the other a file of our own; both name zero_units_line.dgn.
    std::ifstream sample(std::string(GX_SAMPLES_DIR) + "/dgn/knot_oob.dgn", std::ios::binary);
    Bytes knot((std::istreambuf_iterator<char>(sample)), {});
    ASSERT_GE(knot.size(), 1538u);
    ASSERT_EQ(knot[knot.size() - 2], 0xFF);
    ASSERT_EQ(knot[knot.size() - 1], 0xFF);
    Writer reference(0, 1.0);
    WriteReference(reference.out, "zero_units_line.dgn");
    Bytes named = reference.Bytes_();
    knot.insert(knot.end() - 2, named.begin(), named.end());
    const std::string knotPath = TempPath("dgn_knot_reference");
    Save(knotPath, knot);

    for (const std::string& path : {std::string(GX_TEST_DATA_DIR) + "/zero_units_reference.dgn", knotPath}) {
        SCOPED_TRACE(path);
        WorkingFolder folder(GX_TEST_DATA_DIR);
        CIsffStream in;
        ASSERT_TRUE(in.Open(path.c_str()));
        CDgnLoader loader;
        loader.Load(in);
        EXPECT_EQ(loader.GetSettings()->GetUorPerMaster(), 0);
        EXPECT_EQ(in.GetUorFactor(), 1);
        ASSERT_EQ(loader.GetElements().back().GetElement()->GetType(), 3);
        auto* line = static_cast<CIsffLine*>(loader.GetElements().back().GetElement());
        EXPECT_EQ(line->GetLevel(), 33);
        auto text = [](const CVertex& p) {
            return std::to_string(p.GetX()) + "," + std::to_string(p.GetY()) + "," + std::to_string(p.GetZ());
        };
        EXPECT_EQ(text(line->GetStartPoint()), text(CVertex(100, 200, 0)));
        EXPECT_EQ(text(line->GetEndPoint()), text(CVertex(300, 400, 0)));
    }
    std::remove(knotPath.c_str());
}

} // namespace

namespace {

// Inputs the loader fuzzer found: loaded, written and loaded again, they give the same tree.
TEST(Loader, FuzzFindingsGiveTheSameTreeWhenWrittenBack) {
    for (const char* name :
         {"zero_quaternion_3d.dgn", "linkage_flag_without_linkages_3d.dgn", "tiny_dfloat_3d.dgn",
          "multiline_breaks_cut.dgn", "raster_row_with_linkage.dgn", "reference_without_clip.dgn"}) {
        SCOPED_TRACE(name);
        std::ifstream file(std::string(GX_TEST_DATA_DIR) + "/" + name, std::ios::binary);
        Bytes bytes((std::istreambuf_iterator<char>(file)), {});
        ASSERT_FALSE(bytes.empty());
        Loaded first(bytes);
        Bytes written = WriteTree(first.loader, first.in.Is3D(), first.in.GetUorFactor());
        Loaded second(written);
        EXPECT_EQ(DumpElementTree(second.loader.GetElements(), false), DumpElementTree(first.loader.GetElements(), false));
    }
}

} // namespace
