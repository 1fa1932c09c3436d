// Design files written by other programs, read at run time from the shared samples: they load, write
// back to the same tree, and GDAL lists for them what our tree holds and the same features after
// our rewrite.
#include "commandtest.h"
#include "dgntest.h"
#include "peer/ogrinfo.h"

#include "v7/dgnloader.h"
#include "v7/isffbasic.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace samples_test {

using namespace dgntest;

// Base names that SamplePath completes with folder and extension. Each of these loads and can be
// rewritten; test_dgnv8 stays out because loading it must fail.
const char* const kSamples[] = {"seed_2d", "seed_3d", "smalltest", "dgnlib_out", "dgnlib_e4",
                                "gdal_written_2d", "gdal_written_3d", "knot_oob"};

std::string SamplePath(const std::string& name) {
    return std::string(GX_SAMPLES_DIR) + "/dgn/" + name + ".dgn";
}

// A loaded file and its settings.
struct LoadedFile {
    // Kept beside the loader because Rewrite and the tests ask the stream for its dimension and
    // units after the load.
    CIsffStream in;
    CDgnLoader loader;
    explicit LoadedFile(const std::string& path) {
        // A constructor can't use the ASSERT macros, so a failed open is recorded here and the
        // load still runs.
        EXPECT_TRUE(in.Open(path.c_str())) << path;
        loader.Load(in);
    }
};

// Writes the loaded tree to a new file in the temp folder and returns its path; the caller removes
// it. The process id in the name keeps test processes running at the same time apart.
std::string Rewrite(LoadedFile& file, const std::string& name) {
    std::string path =
        (std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid()) + ".dgn")).string();
    CIsffOutStream out(path.c_str());
    // Dimension and factor must be set before the first element: points carry z only in 3D and are
    // stored multiplied by the factor, so 1.5 at 1000 becomes 1500.
    out.Set3D(file.in.Is3D());
    out.SetUorFactor(file.in.GetUorFactor());
    file.loader.WriteAll(out);
    // Closes the last element and adds the end word. The flush then hands over what is still held
    // in memory, before anyone opens the path.
    out.WriteTermination();
    out.Flush();
    return path;
}

TEST(Samples, LoadWriteAllAndLoadGiveTheSameTree) {
    REQUIRE_SAMPLE(SamplePath("smalltest"));
    for (const char* name : kSamples) {
        SCOPED_TRACE(name);
        LoadedFile file(SamplePath(name));
        ASSERT_NE(file.loader.GetSettings(), nullptr);
        std::string path = Rewrite(file, name);
        LoadedFile again(path);
        // Both dumps come from our own loader, so this shows that reading and writing agree with
        // each other; the GDAL tests below bring in an outside reader.
        EXPECT_EQ(DumpElementTree(again.loader.GetElements(), false), DumpElementTree(file.loader.GetElements(), false));
        std::remove(path.c_str());
    }
}

TEST(Samples, UnitsAndTheV8File) {
    REQUIRE_SAMPLE(SamplePath("smalltest"));
    // Zero units per master: the factor is 1, not a division by zero.
    LoadedFile knots(SamplePath("knot_oob"));
    EXPECT_EQ(knots.in.GetUorFactor(), 1.0);
    // GDAL's own 3D seed ends on a record boundary without the end word.
    LoadedFile seed(SamplePath("seed_3d"));
    EXPECT_EQ(seed.loader.GetElements().size(), 3u);
    EXPECT_EQ(seed.in.Is3D(), 1);
    // A cell whose length leaves out its linkage still has both shapes.
    LoadedFile written(SamplePath("gdal_written_2d"));
    const CIsffNode* cell = nullptr;
    // Looks at top-level elements only and keeps the last cell found.
    for (const CIsffNode& node : written.loader.GetElements())
        if (node.GetElement()->GetType() == 2) cell = &node;
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(cell->GetChildren(), nullptr);
    EXPECT_EQ(cell->GetChildren()->size(), 2u);

    CIsffStream in;
    ASSERT_TRUE(in.Open(SamplePath("test_dgnv8").c_str()));
    CDgnLoader loader;
    // The V8 file opens like any other and is refused only by Load. LoadedFile would call Load
    // outside FilterCode, hence the separate stream and loader.
    EXPECT_NE(FilterCode([&] { loader.Load(in); }), 0);
}

// GDAL's view of an element of our tree: the features it lists for it.
struct Expected {
    int type, level, color, weight, style;
    std::string text;
    std::vector<double> points; // x, y (and z in 3D) of simple geometries; empty: not compared
};

// Walks the tree depth first and appends in file order, so entry i can be matched with GDAL's
// feature i. Types 1 and 2 add no entry of their own: a cell with two shapes gives two.
void Collect(const CIsffNodeList& nodes, int is3D, const DPoint3& origin, std::vector<Expected>& out) {
    for (const CIsffNode& node : nodes) {
        CRecHeader* e = node.GetElement();
        CDispHeader* d = e->GetDispHeader();
        const int type = e->GetType();
        if (type == 2 || type == 1) {
            if (node.GetChildren()) Collect(*node.GetChildren(), is3D, origin, out);
            continue;
        }
        // Types that must appear as features. Anything else is skipped, as one extra entry would
        // shift every later comparison.
        static const int shown[] = {3, 4, 6, 11, 12, 14, 15, 16, 17, 19};
        if (!d || std::find(std::begin(shown), std::end(shown), type) == std::end(shown)) continue;
        Expected x{type, e->GetLevel(), d->GetColor(), d->GetWeight(), d->GetLineStyle(), "", {}};
        if (auto* text = dynamic_cast<CIsffText*>(e)) {
            x.text = text->GetText().GetString();
            // Coordinates are expected relative to the global origin: with an origin x of 100, a
            // vertex at 130 is expected at 30. Text gets x and y even in 3D.
            x.points = {text->m_origin.x - origin.x, text->m_origin.y - origin.y};
        } else if (auto* shape = dynamic_cast<CIsffShape*>(e); shape && type != 11) {
            // Type 11 doesn't get here: its points stay empty, so only its attributes are
            // compared.
            for (int i = 0; i < shape->GetVertexCount(); ++i) {
                CVertex v = shape->GetVertex(i);
                x.points.push_back(v.GetX() - origin.x);
                x.points.push_back(v.GetY() - origin.y);
                if (is3D) x.points.push_back(v.GetZ() - origin.z);
            }
        }
        out.push_back(x);
    }
}

TEST(Samples, GdalListsWhatOurTreeHolds) {
    REQUIRE_OGRINFO();
    REQUIRE_SAMPLE(SamplePath("smalltest"));
    for (const char* name : {"smalltest", "dgnlib_out", "dgnlib_e4", "gdal_written_2d", "gdal_written_3d", "seed_2d", "seed_3d", "knot_oob"}) {
        SCOPED_TRACE(name);
        LoadedFile file(SamplePath(name));
        std::vector<Expected> expected;
        Collect(file.loader.GetElements(), file.in.Is3D(), file.loader.GetSettings()->m_globalOrigin, expected);
        ogrinfo::Listing listing = ogrinfo::Run(SamplePath(name));
        // Fatal, because the loop below uses one index for both lists.
        ASSERT_EQ(listing.features.size(), expected.size()) << listing.output;
        // One unit of resolution plus room for rounding: about 0.001 at a factor of 1000, but a
        // whole unit at factor 1.
        const double tolerance = 1 / file.in.GetUorFactor() + 1e-9;
        for (size_t i = 0; i < expected.size(); ++i) {
            const Expected& e = expected[i];
            const ogrinfo::Feature& f = listing.features[i];
            SCOPED_TRACE(testing::Message() << "feature " << i << " type " << e.type);
            EXPECT_EQ(f.Int("Type"), e.type);
            EXPECT_EQ(f.Int("Level"), e.level);
            EXPECT_EQ(f.Int("ColorIndex"), e.color);
            EXPECT_EQ(f.Int("Weight"), e.weight);
            EXPECT_EQ(f.Int("Style"), e.style);
            if (e.type == 17) {
                EXPECT_EQ(f.fields.at("Text"), e.text);
            }
            if (e.points.empty()) continue;
            std::vector<double> got = f.Numbers();
            // Drops a text's z. The min keeps a shorter list short, so that it fails the size
            // check instead of being padded with zeros.
            if (e.type == 17) got.resize(std::min<size_t>(got.size(), 2));
            ASSERT_EQ(got.size(), e.points.size()) << f.geometry;
            for (size_t k = 0; k < got.size(); ++k)
                EXPECT_NEAR(got[k], e.points[k], tolerance) << k;
        }
    }
}

TEST(Samples, GdalListsTheSameFeaturesAfterOurRewrite) {
    REQUIRE_OGRINFO();
    REQUIRE_SAMPLE(SamplePath("smalltest"));
    for (const char* name : kSamples) {
        SCOPED_TRACE(name);
        LoadedFile file(SamplePath(name));
        std::string path = Rewrite(file, name);
        ogrinfo::Listing before = ogrinfo::Run(SamplePath(name));
        ogrinfo::Listing after = ogrinfo::Run(path);
        EXPECT_EQ(after.errors.find("ERROR"), std::string::npos) << after.errors;
        ASSERT_EQ(after.features.size(), before.features.size()) << after.output;
        const double tolerance = 1 / file.in.GetUorFactor() + 1e-9;
        for (size_t i = 0; i < before.features.size(); ++i) {
            const ogrinfo::Feature& a = before.features[i];
            const ogrinfo::Feature& b = after.features[i];
            // Database linkages are dropped on reading (and with them GDAL's MSLink, EntityNum and
            // ULink entries): the element's own fields must stay.
            for (const char* field : {"Type", "Level", "GraphicGroup", "ColorIndex", "Weight", "Style", "Text"}) {
                auto was = a.fields.find(field), now = b.fields.find(field);
                // A field must be present in both listings or in neither, which also makes reading
                // the second iterator below valid.
                ASSERT_EQ(now == b.fields.end(), was == a.fields.end()) << field;
                if (was != a.fields.end()) {
                    EXPECT_EQ(now->second, was->second) << i << " " << field;
                }
            }
            std::vector<double> x = a.Numbers(), y = b.Numbers();
            ASSERT_EQ(y.size(), x.size()) << i;
            // Large coordinates need a relative tolerance: at factor 1000, an x of 5e9 allows
            // 0.005 rather than 0.001.
            for (size_t k = 0; k < x.size(); ++k)
                EXPECT_NEAR(y[k], x[k], std::max(tolerance, std::fabs(x[k]) * 1e-12)) << i << ":" << k;
        }
        std::remove(path.c_str());
    }
}

} // namespace samples_test
