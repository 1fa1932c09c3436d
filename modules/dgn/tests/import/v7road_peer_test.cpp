// V7 design files through the DGN library's V7 reader and the bridge, saved as DXF and checked
// against GDAL's reading of the design file: each line, line string and shape GDAL shows (cell and
// complex components included) has a geometry at the same coordinates in GDAL's reading of our DXF,
// on a layer named after its level; each point GDAL gives of an arc or an ellipse lies on one of
// ours. ezdxf audits every DXF. The shared samples and files GDAL writes in the test (ogr2ogr, 2D and
// 3D) are read. A missing peer skips locally and fails under CI=true.
#include "bridge/bridgefixture.h"
#include "commandtest.h"
#include "peer/ogrinfo.h"

#include "filtererror.h"
#include "v7/dgnloader.h"
#include "v7/isffstream.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>

namespace v7road_peer_test {

using namespace bridgetest;

const char* const kAudit = R"PY(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
a = doc.audit()
print("audit", len(a.errors), len(a.fixes))
)PY";

// Kinds GDAL shows that are not converted yet, or not into what GDAL's DXF reader reads: their
// features are not looked for in the DXF. (Texts 17, curves 11, B-splines 21/24/27, cones 23,
// dimensions 33, multi-lines 36, rasters 87/88; 3D surfaces and solids 18/19 become ACIS bodies, which
// the bridge's solid tests read with ezdxf.)
const std::set<int> kNotConvertedYet = {11, 17, 18, 19, 21, 23, 24, 27, 33, 36, 87, 88};

struct Points {
    std::vector<std::array<double, 3>> points;
    static Points Of(const std::string& wkt) {
        const bool hasZ = wkt.find(" Z ") != std::string::npos || wkt.find(" Z(") != std::string::npos;
        const char* p = wkt.c_str();
        std::vector<double> n;
        while (*p) {
            if ((*p >= '0' && *p <= '9') || *p == '-' || *p == '.') {
                char* end = nullptr;
                n.push_back(std::strtod(p, &end));
                p = end;
            } else {
                ++p;
            }
        }
        Points out;
        const size_t d = hasZ ? 3 : 2;
        for (size_t i = 0; i + d <= n.size(); i += d)
            out.points.push_back({n[i], n[i + 1], hasZ ? n[i + 2] : 0.0});
        // A closed ring's last point repeats its first.
        if (out.points.size() > 2 && out.points.front() == out.points.back()) out.points.pop_back();
        return out;
    }
};

// The points of each line string or ring of a WKT geometry: the innermost parenthesised groups.
std::vector<Points> Parts(const std::string& wkt) {
    std::vector<Points> parts;
    const std::string prefix = wkt.substr(0, wkt.find('('));
    size_t open = std::string::npos;
    for (size_t i = 0; i < wkt.size(); ++i) {
        if (wkt[i] == '(') {
            open = i;
        } else if (wkt[i] == ')' && open != std::string::npos) {
            parts.push_back(Points::Of(prefix + wkt.substr(open, i - open + 1)));
            open = std::string::npos;
        }
    }
    return parts;
}

double Distance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

bool Same(const Points& a, const Points& b, double tolerance) {
    if (a.points.size() != b.points.size()) return false;
    for (size_t i = 0; i < a.points.size(); ++i)
        if (Distance(a.points[i], b.points[i]) > tolerance) return false;
    return true;
}

// The distance from `p` to the polyline `line`.
double ToPolyline(const std::array<double, 3>& p, const Points& line) {
    double best = INFINITY;
    for (size_t i = 0; i + 1 < line.points.size(); ++i) {
        const auto& a = line.points[i];
        const auto& b = line.points[i + 1];
        double ab[3], ap[3], len2 = 0, dot = 0;
        for (int k = 0; k < 3; ++k) {
            ab[k] = b[k] - a[k];
            ap[k] = p[k] - a[k];
            len2 += ab[k] * ab[k];
            dot += ab[k] * ap[k];
        }
        const double t = len2 > 0 ? std::clamp(dot / len2, 0.0, 1.0) : 0.0;
        best = std::min(best, Distance(p, {a[0] + t * ab[0], a[1] + t * ab[1], a[2] + t * ab[2]}));
    }
    if (line.points.size() == 1) best = Distance(p, line.points[0]);
    return best;
}

class V7RoadPeers : public Bridge {
protected:
    void SetUp() override {
        Bridge::SetUp();
        dir_ = std::filesystem::temp_directory_path() / ("gx-v7road-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        Bridge::TearDown();
    }

    // The design file at `path` through the V7 reader and the bridge, saved as DXF.
    std::string AsDxf(const std::string& path) {
        IDPFileHolder opened(path);
        EXPECT_TRUE(opened.model) << path;
        if (!opened.model) return "";
        TkDatabase* db = nullptr;
        EXPECT_EQ(BR2ConvertModel(opened.model.Get(), &db, nullptr).Code(), 0u);
        const std::string dxf = (dir_ / (std::filesystem::path(path).stem().string() + ".dxf")).string();
        EXPECT_TRUE(db && TkSaveFile(db, dxf.c_str(), 0, 7, 1, 12, 1, 1)) << TkLastError();
        if (db) BR2FreeDatabase(&db);
        return dxf;
    }

    struct IDPFileHolder {
        Dgn8::Ref<Dgn8::IDPDesignFile> design;
        Dgn8::Ref<Dgn8::IDPModel> model;
        explicit IDPFileHolder(const std::string& path) {
            using namespace Dgn8;
            IDPDesignFile* created = nullptr;
            IDPDesignFile::Create(&created);
            design = Ref<IDPDesignFile>(created);
            Ref<IDPString> name(IDPString::CreateA(path.c_str()));
            IDPFile7* raw = nullptr;
            IDPFile7::CreateFromFile(name.Get(), &raw);
            Ref<IDPFile7> file(raw);
            if (!file || design->LoadV7(file.Get()) != 0) return;
            Ref<IDPModels> models(Query<IDPModels>(design.Get()));
            IDPModel* first = nullptr;
            if (models) models->GetModel(0, &first);
            model = Ref<IDPModel>(first);
        }
    };

    // Units of resolution per master unit of the file, as the V7 stream counts them.
    static double Uor(const std::string& path) {
        CIsffStream in;
        if (!in.Open(path.c_str())) return 1;
        CDgnLoader loader;
        try {
            loader.Load(in, TRUE);
        } catch (CExceptionKvw* e) {
            e->Delete();
            return 1;
        }
        return in.GetUorFactor();
    }

    // GDAL's features of `dgn` against GDAL's reading of our DXF.
    void Compare(const std::string& dgn) {
        SCOPED_TRACE(dgn);
        const std::string dxf = AsDxf(dgn);
        ASSERT_FALSE(dxf.empty());
        const double tolerance = 1.0 / Uor(dgn) + 1e-9;
        const ogrinfo::Listing theirs = ogrinfo::Run(dgn);
        const ogrinfo::Listing ours = ogrinfo::Run(dxf);
        EXPECT_EQ(ours.errors.find("ERROR"), std::string::npos) << ours.errors;
        // Each line string of our features (an insert's come as one multi-line string), with its feature.
        std::vector<Points> ourGeometry;
        std::vector<size_t> ourFeature;
        for (size_t i = 0; i < ours.features.size(); ++i)
            for (Points& part : Parts(ours.features[i].geometry)) {
                ourGeometry.push_back(std::move(part));
                ourFeature.push_back(i);
            }
        int checked = 0;
        for (const ogrinfo::Feature& f : theirs.features) {
            const int type = f.Int("Type");
            if (kNotConvertedYet.count(type) || f.geometry.empty()) continue;
            const std::vector<Points> wanted = Parts(f.geometry);
            if (wanted.empty()) continue;
            if (type == 15 || type == 16) {
                // Ours is tessellated by GDAL's DXF reader: within its chords' sag of the curve.
                const Points& want = wanted.front();
                double size = 0;
                for (const auto& p : want.points)
                    size = std::max(size, Distance(p, want.points.front()));
                const double near = tolerance + 2e-3 * size;
                const bool found = std::any_of(ourGeometry.begin(), ourGeometry.end(), [&](const Points& g) {
                    return std::all_of(want.points.begin(), want.points.end(),
                                       [&](const auto& p) { return ToPolyline(p, g) <= near; });
                });
                EXPECT_TRUE(found) << "type " << type << ": " << f.geometry;
            } else if (type == 12 || type == 14) {
                // GDAL joins a complex element's components into one geometry: each of its points lies
                // on one of our components.
                for (const Points& want : wanted)
                    for (const auto& p : want.points) {
                        const bool on =
                            std::any_of(ourGeometry.begin(), ourGeometry.end(),
                                        [&](const Points& g) { return ToPolyline(p, g) <= tolerance; });
                        EXPECT_TRUE(on) << "type " << type << ": " << f.geometry;
                    }
            } else {
                for (const Points& want : wanted) {
                    size_t at = ourGeometry.size();
                    for (size_t i = 0; i < ourGeometry.size() && at == ourGeometry.size(); ++i)
                        if (Same(want, ourGeometry[i], tolerance)) at = i;
                    EXPECT_NE(at, ourGeometry.size()) << "type " << type << ": " << f.geometry;
                    if (at == ourGeometry.size()) continue;
                    // Named after the level: its name, or for a level without one its number. (GDAL gives
                    // an insert's components the insert's layer: those are not checked.)
                    const auto& fields = ours.features[ourFeature[at]].fields;
                    if (!fields.count("Layer") || fields.count("SubClasses") == 0 ||
                        fields.at("SubClasses").find("BlockReference") != std::string::npos)
                        continue;
                    const std::string layer = fields.at("Layer");
                    if (layer.rfind("Unnamed Level ", 0) == 0) {
                        EXPECT_EQ(layer, "Unnamed Level " + f.fields.at("Level")) << f.geometry;
                    } else {
                        EXPECT_NE(layer, "0") << f.geometry;
                    }
                }
            }
            ++checked;
        }
        RecordProperty(std::filesystem::path(dgn).filename().string(), checked);
        Audit(dxf);
    }

    void Audit(const std::string& dxf) {
        if (!haveEzdxf_) return;
        std::string out;
        const std::string script = (dir_ / "audit.py").string();
        std::ofstream(script) << kAudit;
        EXPECT_EQ(translatortest::RunCommand("/usr/bin/python3 '" + script + "' '" + dxf + "'", out), 0)
            << out;
        EXPECT_EQ(out, "audit 0 0\n") << dxf;
    }

    void RequirePeers() {
        std::string out;
        haveEzdxf_ = translatortest::RunCommand("/usr/bin/python3 -c \"import ezdxf\"", out) == 0;
        const char* ci = std::getenv("CI");
        if (!haveEzdxf_ && ci && std::string(ci) == "true")
            ADD_FAILURE() << "ezdxf is missing (installed by .ci/install)";
    }

    std::filesystem::path dir_;
    bool haveEzdxf_ = false;
};

std::string Sample(const char* name) {
    return std::string(GX_SAMPLES_DIR) + "/dgn/" + name + ".dgn";
}

TEST_F(V7RoadPeers, SamplesMatchGdal) {
    REQUIRE_OGRINFO();
    if (!std::filesystem::exists(Sample("smalltest"))) GTEST_SKIP() << "no samples at " << GX_SAMPLES_DIR;
    RequirePeers();
    for (const char* name : {"smalltest", "dgnlib_out", "dgnlib_e4", "gdal_written_2d", "gdal_written_3d",
                             "seed_2d", "seed_3d", "knot_oob"})
        Compare(Sample(name));
}

TEST_F(V7RoadPeers, FilesGdalWritesMatchGdal) {
    REQUIRE_OGRINFO();
    REQUIRE_TOOL("ogr2ogr");
    RequirePeers();
    const std::string csv = (dir_ / "shapes.csv").string();
    std::ofstream(csv) << "WKT,id\n"
                          "\"LINESTRING (1 2,3 4,5 2.5)\",1\n"
                          "\"POLYGON ((0 0,10 0,10 10,0 10,0 0))\",2\n"
                          "\"LINESTRING (-5 -5,7.25 8.5)\",3\n";
    const std::string json = (dir_ / "shapes.geojson").string();
    std::ofstream(json)
        << R"({"type":"FeatureCollection","features":[)"
           R"({"type":"Feature","properties":{},"geometry":{"type":"LineString","coordinates":[[1,2,3],[4,5,6],[7,8,2]]}},)"
           R"({"type":"Feature","properties":{},"geometry":{"type":"Polygon","coordinates":[[[0,0,1],[5,0,1],[5,5,2],[0,0,1]]]}}]})";
    struct Case {
        std::string from, options, name;
    };
    const Case cases[] = {{csv, "", "written_2d.dgn"},
                          {json, "-dsco 3D=YES -dsco ORIGIN=0,0,0", "written_3d.dgn"}};
    for (const Case& c : cases) {
        const std::string dgn = (dir_ / c.name).string();
        std::string out;
        ASSERT_EQ(translatortest::RunCommand(
                      "ogr2ogr -f DGN " + c.options + " '" + dgn + "' '" + c.from + "'", out),
                  0)
            << out;
        Compare(dgn);
    }
}

} // namespace v7road_peer_test
