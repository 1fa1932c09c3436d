// Import: records into surfaces, placement, winding, normals, colours and materials; files that cannot
// be read; round trips through MTS and STL.
#include "mtsfixture.h"

#include <hostloader.h>

namespace mtstest {
namespace {

// A record of the test's own, saved with the host's library.
struct OwnRecord {
    // The defaults make a record that can be saved as it stands: one triangle in the plane z = 0,
    // without normals. A test overwrites only the vectors it is about.
    std::vector<float> vertices{0, 0, 0, 1, 0, 0, 0, 1, 0};
    std::vector<float> normals;
    std::vector<int> indices{0, 1, 2};
    std::vector<int> normalIndices;
    MTS_SurfaceData data{};
    // The nine leading placement numbers form the identity, and elements 9 to 11, the translation,
    // stay zero from the `{}` above. So a default record is moved by nothing except the importer's
    // own mirror.
    OwnRecord() {
        data.placement[0] = data.placement[4] = data.placement[8] = 1.0f;
        data.diffuse[0] = 0.5f;
        data.diffuse[1] = 0.25f;
        data.diffuse[2] = 1.0f;
        data.transparency = 0.25f;
        data.specularExponent = 12.5f;
        data.specular[0] = data.specular[1] = data.specular[2] = 1.0f;
    }
    // The counts and pointers are worked out anew on each call, so vectors may be changed up to
    // the moment of the call. The pointers lead into this object's vectors: it must outlive their
    // use, and resizing a vector afterwards leaves them dangling. A field altered by hand in
    // `data`, such as a count, has to be set after this call or it is overwritten.
    MTS_SurfaceData* Get() {
        data.vertices = vertices.data();
        data.vertexCount = static_cast<int>(vertices.size() / 3);
        data.normals = normals.data();
        data.normalCount = static_cast<int>(normals.size() / 3);
        data.vertexIndices = indices.data();
        data.facetCount = static_cast<int>(indices.size() / 3);
        data.normalIndices = normalIndices.empty() ? nullptr : normalIndices.data();
        // Counted in facets, not in single indices: six normal indices for two facets give 2.
        data.normalIndexCount = normalIndices.empty() ? 0 : data.facetCount;
        return &data;
    }
};

// An ASSERT here leaves only this helper. The calling test goes on, and then fails at its own
// read.
void Save(const std::string& path, std::vector<OwnRecord*> records) {
    std::vector<MTS_SurfaceData*> data;
    for (OwnRecord* r : records)
        data.push_back(r->Get());
    ASSERT_EQ(MTS_Save(path.c_str(), nullptr, static_cast<int>(data.size()), data.data()), MTS_RESULT_OK);
}

// Answers the name when the host's table has the entry and an empty string otherwise, so comparing
// the result with the name tests that the material exists.
std::string Material(AppStruct* app, int n) {
    TableStruct* table = AppGetTableEx(app, APP_TABLE_MATERIALS);
    const std::string name = "MTS\\MTS" + std::to_string(n);
    return TableEntryGetIDFirst(table, nullptr, name.c_str()) ? name : std::string();
}

// The buffer starts out empty, so a surface without a material yields "" even if the host writes
// nothing into it.
std::string MaterialOf(GraphicStruct* g) {
    char name[64] = "";
    GraphicGetMaterial(g, name, sizeof name);
    return name;
}

// The block expected for the default OwnRecord. Colours are cut down to whole bytes, not rounded:
// 0.5 * 255 = 127.5 gives 127 and 0.25 * 255 = 63.75 gives 63. The coverage of 0.7500 agrees with
// 1 minus the transparency of 0.25. The closing blank belongs to the block, since the next block
// starts directly behind it and its position is found from this string's length.
const char kFirstMaterial[] =
    "<Material>; MTS, MTS0, -1; LW Version, 5a0; <Shader>; plain, 1; <Properties>; colour, 4, 127, 63, 255; "
    "<EndProperties>; <EndShader>; <Shader>; phong, 2; <Properties>; ambient factor, 2, 0, 1, 1.0000; "
    "diffuse factor, 2, 0, 1, 0.7500; specular factor, 2, 0, 1, 0.5000; exponent, 2, 0, 1, 12.5000; "
    "specular colour, 4, 255, 255, 255; <EndProperties>; <EndShader>; <Shader>; plain coverage, 3; "
    "<Properties>; coverage, 2, 0, 1, 0.7500; <EndProperties>; <EndShader>; <Shader>; none, 4; <Properties>; "
    "<EndProperties>; <EndShader>; <Shader>; none, 5; <Properties>; <EndProperties>; <EndShader>; "
    "<EndMaterial>; ";

TEST_F(MtsTest, RecordsBecomeSurfacesWithColourAndMaterial) {
    OwnRecord a, b;
    b.data.diffuse[0] = 1.0f;
    Save(File("two.mtx"), {&a, &b});
    ASSERT_EQ(Read(File("two.mtx")), 1);
    const auto surfaces = Graphics();
    ASSERT_EQ(surfaces.size(), 2u);
    // Red sits in the lowest byte, then green, then blue, with the same cut-down bytes as in the
    // material text.
    EXPECT_EQ(GraphicGetPenColor(surfaces[0]), 127 + 63 * 256 + 255 * 65536);
    EXPECT_EQ(MaterialOf(surfaces[0]), "MTS\\MTS0");
    EXPECT_EQ(MaterialOf(surfaces[1]), "MTS\\MTS1");
    // The host read both materials and wrote its material file: the first block as the import made it.
    EXPECT_EQ(Material(app_, 0), "MTS\\MTS0");
    EXPECT_EQ(Material(app_, 1), "MTS\\MTS1");
    std::ifstream file(HostMaterialFilePath());
    std::string line;
    std::getline(file, line);
    EXPECT_EQ(line, kFirstMaterial);

    // A second import numbers on after the host's materials instead of redefining them.
    ASSERT_EQ(Read(File("two.mtx")), 1);
    std::vector<std::string> names;
    for (GraphicStruct* g : Graphics())
        names.push_back(MaterialOf(g));
    EXPECT_EQ(names, (std::vector<std::string>{"MTS\\MTS0", "MTS\\MTS1", "MTS\\MTS2", "MTS\\MTS3"}));
    // The table belongs to the application, not to the drawing. Four entries for two imports of
    // two records show that the second import added its own and left the first two in place.
    EXPECT_EQ(TableCount(AppGetTableEx(app_, APP_TABLE_MATERIALS)), 4);
}

TEST_F(MtsTest, TheMaterialTextPieceByPiece) {
    // The file x.mtx is never written: the importer is only constructed, not run, so its numbering
    // starts at 0 and the text stays with it instead of going to the host.
    CMTSImport importer(File("x.mtx").c_str(), app_, 0, d_);
    const float diffuse[3] = {0.5f, 0.25f, 1.0f}, specular[3] = {1, 1, 1};
    ASSERT_EQ(importer.AddMaterial(diffuse, specular, 0.25f, 12.5f), 1);
    EXPECT_EQ(std::string(importer.GetMaterialText()), kFirstMaterial);
    ASSERT_EQ(importer.AddMaterial(diffuse, specular, 0.25f, 12.5f), 1);
    const std::string text = importer.GetMaterialText().GetString();
    // The first match must lie exactly at the end of the first block, which proves both that the
    // blocks touch and that the number went up to 1.
    EXPECT_EQ(text.find("<Material>; MTS, MTS1, -1; "), std::strlen(kFirstMaterial));
    EXPECT_EQ(importer.GetMaterialCount(), 2);

    // Without material support: no text, no material on the surfaces.
    HostSetMaterialSupport(false);
    EXPECT_EQ(importer.AddMaterial(diffuse, specular, 0.25f, 12.5f), 0);
    // A refused material uses up no number, so the count stays at the two made before.
    EXPECT_EQ(importer.GetMaterialCount(), 2);
    OwnRecord r;
    Save(File("one.mtx"), {&r});
    ASSERT_EQ(Read(File("one.mtx")), 1);
    EXPECT_EQ(MaterialOf(Graphics()[0]), "");
    EXPECT_EQ(TableCount(AppGetTableEx(app_, APP_TABLE_MATERIALS)), 0);
    EXPECT_FALSE(std::filesystem::exists(HostMaterialFilePath()));
}

TEST_F(MtsTest, PlacementIsTheRecordsThenTheMirrorInZ) {
    OwnRecord identity, moved;
    // All vertices have z = 1, because a mirror in z would not show on points at z = 0.
    identity.vertices = {0, 0, 1, 1, 0, 1, 0, 1, 1};
    moved.vertices = identity.vertices;
    moved.data.placement[9] = 3.0f;
    moved.data.placement[10] = 4.0f;
    moved.data.placement[11] = 5.0f;
    Save(File("p.mtx"), {&identity, &moved});
    ASSERT_EQ(Read(File("p.mtx")), 1);
    const auto surfaces = Graphics();
    ASSERT_EQ(surfaces.size(), 2u);
    // The identity record isolates the mirror. The moved one settles the order: mirroring first
    // and moving afterwards would give z = -1 + 5 = 4 instead of -6.
    EXPECT_EQ(PointsOf(surfaces[0]), (std::vector<double>{0, 0, -1, 1, 0, -1, 0, 1, -1}));
    // (0, 0, 1) moved by (3, 4, 5) first, then mirrored: (3, 4, -6).
    EXPECT_EQ(PointsOf(surfaces[1]), (std::vector<double>{3, 4, -6, 4, 4, -6, 3, 5, -6}));
}

TEST_F(MtsTest, NormalsAreMappedToWhereTheSurfaceKeptThem) {
    OwnRecord r;
    r.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    r.indices = {0, 1, 2, 1, 3, 2};
    // Normals 0 and 2 are equal: the surface keeps one of them, and the facets point at it.
    r.normals = {0, 0, -1, 0, 1, 0, 0, 0, -1};
    r.normalIndices = {0, 1, 2, 2, 2, 1};
    Save(File("n.mtx"), {&r});
    ASSERT_EQ(Read(File("n.mtx")), 1);
    GraphicStruct* s = Graphics()[0];
    EXPECT_EQ(SurfaceNormalCount(s), 2);
    // Corners and normal indices in the order 0, 2, 1.
    EXPECT_EQ(FacetsOf(s), (std::vector<std::vector<int>>{{0, 2, 1}, {1, 2, 3}}));
    // Traced for the second facet: its normal indices 2, 2, 1 taken in the order 0, 2, 1 are 2, 1,
    // 2. With normal 2 merged into normal 0 they become 0, 1, 0.
    EXPECT_EQ(FacetsOf(s, true), (std::vector<std::vector<int>>{{0, 0, 1}, {0, 1, 0}}));
    // The mirror turned the normals: (0, 0, -1) became (0, 0, 1).
    EXPECT_EQ(VertexGetZ(SurfaceNormalAt(s, 0)), 1.0);

    // A record whose count of facets with normal indices is not its facet count: no facet normals.
    CMTSImport importer(File("n.mtx").c_str(), app_, 0, d_);
    // The count is spoiled after Get(), which would otherwise set it back to 2, the number of
    // facets.
    MTS_SurfaceData* data = r.Get();
    data->normalIndexCount = 1;
    // Called directly, in the library's place, with the importer as context. As nothing runs the
    // importer, the surface is looked up under its target root and not in the drawing.
    CMTSImport::AddSurface(data, &importer);
    HostPosition child = 0;
    GraphicStruct* made = GraphicFirst(importer.GetTargetRoot(), &child);
    ASSERT_NE(made, nullptr);
    // Both facets are still there, each with an empty list: the mismatch costs the normal indices,
    // not the geometry.
    EXPECT_EQ(FacetsOf(made, true), (std::vector<std::vector<int>>{{}, {}}));
}

TEST_F(MtsTest, FilesThatCannotBeReadLeaveTheDrawingAsItWas) {
    OwnRecord r;
    Save(File("good.mtx"), {&r});
    std::string bytes = ReadFile(File("good.mtx"));
    // Three bytes less cuts into the last number of the only record, so the header is whole and
    // the fault shows up only in the record.
    std::ofstream(File("short.mtx"), std::ios::binary) << bytes.substr(0, bytes.size() - 3);
    std::ofstream(File("text.mtx")) << "solid x\nendsolid x\n";
    EXPECT_EQ(Read(File("missing.mtx")), FILTER_ERR_NOT_OPEN);
    EXPECT_EQ(Read(File("short.mtx")), FILTER_ERR_FORMAT);
    EXPECT_EQ(Read(File("text.mtx")), FILTER_ERR_FORMAT);
    EXPECT_EQ(GraphicCount(DrawingGetModelRoot(d_)), 0);
    EXPECT_EQ(TableCount(AppGetTableEx(app_, APP_TABLE_MATERIALS)), 0);
}

// Each file refused says why in the library's words, kept for EXPLAIN: what it is not, where it was cut
// short, which record holds what it cannot. A file that reads afterwards leaves the code its own text.
TEST_F(MtsTest, ReadFailuresSayWhy) {
    OwnRecord r;
    Save(File("good.mtx"), {&r});
    const std::string good = ReadFile(File("good.mtx")); // a header of 60 bytes, a record of 156
    ASSERT_EQ(good.size(), 216u);
    // Overwrites bytes in a copy of the good file without changing its length, so each patched
    // case has a single fault. Offsets count from the start of the file: 8 is the first camera
    // number, 56 the record count, 60 the vertex count of the record, 120 the last vertex index of
    // its facet and 124 the mark of normal indices. Replacements containing zero bytes need their
    // length given, or the string would end at the first zero.
    auto patched = [&](size_t at, const std::string& bytes) {
        return std::string(good).replace(at, bytes.size(), bytes);
    };
    struct Case {
        const char* what;
        std::string bytes;
        // The numbers in the words follow from the layout. For example, 268435455 vertices of 12
        // bytes need 3221225460, while 216 - 60 - 4 = 152 bytes remain behind the vertex count.
        std::string words;
    } cases[] = {
        {"an empty file", "", "an empty file"},
        {"random bytes", translatortest::NoiseBytes(3000),
         "not an MTS file: it does not begin with the MTS mark"},
        {"a PNG picture named .mtx", translatortest::PngBytes(File("picture.png")),
         "not an MTS file: it does not begin with the MTS mark"},
        {"an ASCII STL file named .mtx", "solid x\nendsolid x\n",
         "not an MTS file: it does not begin with the MTS mark"},
        {"cut in the header", good.substr(0, 30),
         "an MTS file cut short in its header: 30 bytes, fewer than the 60 of its mark, camera and record "
         "count"},
        {"cut in the record", good.substr(0, 200),
         "an MTS file cut short: record 1 of 1 runs past its end (200 bytes)"},
        {"a record more than there are", patched(56, std::string("\x02\x00\x00\x00", 4)),
         "an MTS file cut short: record 2 of 2 runs past its end (216 bytes)"},
        {"a vertex count the file cannot hold", patched(60, std::string("\xff\xff\xff\x0f", 4)),
         "an MTS file whose record 1 of 1 counts 268435455 vertices, which need at least 3221225460 bytes "
         "where "
         "152 are left"},
        {"a vertex index outside the record", patched(120, std::string("\x07\x00\x00\x00", 4)),
         "an MTS file whose record 1 of 1 gives facet 1 the vertex index 7, outside its 3 vertices"},
        {"a mark of normal indices that is neither 0 nor 1", patched(124, std::string("\x05\x00\x00\x00", 4)),
         "an MTS file whose record 1 of 1 marks its normal indices with 5, not 0 or 1"},
        {"bytes after the last record", good + "xyz", "an MTS file with 3 bytes after its 1 record"},
        {"a camera that is no number", patched(8, std::string("\x00\x00\xc0\x7f", 4)),
         "an MTS file whose camera holds a number that is not finite"},
    };
    // The cases share one drawing, so a surface left behind by any refused file would also be
    // noticed in the cases after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        translatortest::WriteFile(File("bad.mtx"), c.bytes);
        EXPECT_EQ(Read(File("bad.mtx")), FILTER_ERR_FORMAT);
        char text[512] = "";
        MTSEXPLAIN(FILTER_ERR_FORMAT, text, sizeof text);
        EXPECT_EQ(text, c.words);
        EXPECT_TRUE(Graphics().empty());
    }
    // MTSREAD empties the kept words before it imports, so after this successful read the code
    // falls back to its general text.
    ASSERT_EQ(Read(File("good.mtx")), 1);
    char text[512] = "";
    MTSEXPLAIN(FILTER_ERR_FORMAT, text, sizeof text);
    EXPECT_STREQ(text, "Illegal Format");
}

TEST_F(MtsTest, NumbersThatAreNotFiniteLeaveOutTheirFacetOrRecordNotTheFile) {
    // Two records: the first with a vertex of z NaN used by its second facet, the second placed at NaN.
    ASSERT_EQ(Read(std::string(GX_TEST_DATA_DIR) + "/non_finite.mtx"), 1);
    const auto surfaces = Graphics();
    ASSERT_EQ(surfaces.size(), 1u);
    // The vertex with the NaN is gone along with the facet that used it, leaving the three points
    // of the first facet.
    EXPECT_EQ(PointsOf(surfaces[0]), (std::vector<double>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
    EXPECT_EQ(FacetsOf(surfaces[0]), (std::vector<std::vector<int>>{{0, 2, 1}}));
    // One material for two records in the file: the record left out adds none.
    EXPECT_EQ(TableCount(AppGetTableEx(app_, APP_TABLE_MATERIALS)), 1);
}

TEST_F(MtsTest, ExportThenImportKeepsCoordinatesAndWinding) {
    // The coordinates are exact in single precision, so they can be compared for equality after
    // passing through the file's floats.
    GraphicStruct* s = AddSurface({{0.5, 0, 1}, {2, 0, 1}, {0, 3, 2}}, {{0, 1, 2}}, 0x336699);
    VertexStruct* n = VertexNewEx(0, 0, 1);
    SurfaceNormalAdd(s, n);
    VertexDispose(&n);
    const int ni[3] = {0, 0, 0};
    HostPosition pos = 0;
    FacetSetNormals(SurfaceFacetFirst(s, &pos), ni, 3);
    ASSERT_EQ(Write(File("w.mtx")), 1);
    // A new drawing makes sure that the surface examined below came from the file and is not the
    // one just exported.
    HostDrawingClose(&d_);
    d_ = HostDrawingNew(app_);
    ASSERT_EQ(Read(File("w.mtx")), 1);
    GraphicStruct* back = Graphics()[0];
    EXPECT_EQ(PointsOf(back), (std::vector<double>{0.5, 0, 1, 2, 0, 1, 0, 3, 2}));
    // Export and import each swap the last two corners, so 0, 1, 2 becomes 0, 2, 1 in the file and
    // 0, 1, 2 again. The mirrors in z cancel in the same way: 1 goes to -1 and back to 1.
    EXPECT_EQ(FacetsOf(back), (std::vector<std::vector<int>>{{0, 1, 2}}));
    EXPECT_EQ(FacetsOf(back, true), (std::vector<std::vector<int>>{{0, 0, 0}}));
    EXPECT_EQ(VertexGetZ(SurfaceNormalAt(back, 0)), 1.0);
    EXPECT_EQ(GraphicGetPenColor(back), 0x336699);
}

// The STL translator, as the host loads it.
class MtsRoundTrip : public MtsTest {
protected:
    void SetUp() override {
        MtsTest::SetUp();
        stl_ = translatortest::LoadModule("StlTranslator.so");
        ASSERT_TRUE(stl_);
    }
    void TearDown() override {
        // The module is released before the base fixture is taken down, the reverse of the order
        // in SetUp.
        stl_.reset();
        MtsTest::TearDown();
    }
    // Imports `in` through `read` into a new drawing and writes it through `write`.
    void Convert(const std::string& in, const std::string& out, bool fromStl, bool toStl) {
        // Starting from an empty drawing keeps the results of an earlier conversion out of the
        // file written here. The application stays the same throughout.
        HostDrawingClose(&d_);
        d_ = HostDrawingNew(app_);
        ASSERT_EQ(fromStl ? stl_->Read(in.c_str(), 0, 0, d_, app_, nullptr, 0) : Read(in), 1) << in;
        ASSERT_EQ(toStl ? stl_->Write(out.c_str(), 0, DrawingGetModelRoot(d_), d_, app_, 1) : Write(out), 1)
            << out;
    }
    std::unique_ptr<HostTranslator> stl_;
};

TEST_F(MtsRoundTrip, StlThroughMtsGivesTheFacetsOfStlThroughStl) {
    const std::string sample = std::string(GX_SAMPLES_DIR) + "/stl/Spider_binary.stl";
    // The yardstick is the sample read and written by the STL translator, not the sample itself,
    // so whatever that translator changes on its own affects both sides alike.
    Convert(sample, File("direct.stl"), true, true);
    Convert(sample, File("spider.mtx"), true, false);
    Convert(File("spider.mtx"), File("through.stl"), false, true);
    const std::string direct = ReadFile(File("direct.stl")), through = ReadFile(File("through.stl"));
    // A binary STL file has 80 bytes of header and 4 of facet count, so more than 84 means that
    // there is at least some facet data to compare.
    ASSERT_GT(direct.size(), 84u);
    // Past the header: the count and every record (normal, corners in order, attribute) alike.
    EXPECT_EQ(through.size(), direct.size());
    EXPECT_TRUE(through.substr(80) == direct.substr(80));
}

TEST_F(MtsRoundTrip, MtsThroughMtsIsStable) {
    Convert(std::string(GX_SAMPLES_DIR) + "/stl/sphereWithHole.stl", File("a.mtx"), true, false);
    // The comparison starts with the second MTS file, as the first one comes from STL data. From
    // there another pass must reproduce the file byte for byte.
    Convert(File("a.mtx"), File("b.mtx"), false, false);
    Convert(File("b.mtx"), File("c.mtx"), false, false);
    const std::string b = ReadFile(File("b.mtx"));
    // Guards against two empty or nearly empty files passing as equal, since an MTS header alone
    // takes 60 bytes.
    EXPECT_GT(b.size(), 1000u);
    EXPECT_TRUE(ReadFile(File("c.mtx")) == b);
}

} // namespace
} // namespace mtstest
