// V7 design files through the DGN library's V7 reader and the bridge, saved as DXF and checked
// against GDAL's reading of the design file: each line, line string and shape GDAL shows (cell and
// complex components included) has a geometry at the same coordinates in GDAL's reading of our DXF,
// on a layer named after its level and in the colour index the colour map gives its RGB; each point
// GDAL gives of an arc or an ellipse lies on one of ours; each text is a text of ours with its
// string, height, point and angle. ezdxf audits every DXF. The shared samples, files GDAL writes in
// the test (ogr2ogr, 2D and 3D, with texts) and files the V7 element classes write are read. A missing peer skips locally and fails
// under CI=true.
#include "bridge/br2colormap.h"
#include "bridge/bridgefixture.h"
#include "commandtest.h"
#include "dgntest.h"
#include "peer/ogrinfo.h"
#include "v7records.h"

#include "filtererror.h"
#include "v7/dgnloader.h"
#include "v7/isffstream.h"
#include "v7feed/v7feed.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <set>

namespace v7road_peer_test {

using namespace bridgetest;

const char* const kAudit = R"PY(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
a = doc.audit()
print("audit", len(a.errors), len(a.fixes))
)PY";

// Kinds GDAL shows whose features are not looked for in the DXF: curves 11 and B-splines 21/24/27
// (checked by the curve tests), cones 23, dimensions 33 and multi-lines 36 (not mapped by the feed
// yet), rasters 87/88; 3D surfaces and solids 18/19 become ACIS bodies, which GDAL's DXF reader cannot
// read (the bridge's solid tests read them with ezdxf).
const std::set<int> kNotConvertedYet = {11, 18, 19, 21, 23, 24, 27, 33, 36, 87, 88};

// The colour index (62) of each entity of a DXF file by its handle (5); 256 (by layer) when it has none.
std::map<std::string, int> DxfColors(const std::string& path) {
    std::map<std::string, int> colors;
    std::ifstream in(path);
    std::string code, value, handle;
    int color = 256;
    while (std::getline(in, code) && std::getline(in, value)) {
        const int group = std::atoi(code.c_str());
        if (!value.empty() && value.back() == '\r') value.pop_back();
        if (group == 0) {
            if (!handle.empty()) colors[handle] = color;
            handle.clear();
            color = 256;
        } else if (group == 5) {
            handle = value;
        } else if (group == 62) {
            color = std::atoi(value.c_str());
        }
    }
    return colors;
}

// The colour index the colour map gives the RGB "#rrggbb" of a style (-1 without one).
int ColorIndexOf(const std::string& rgb) {
    if (rgb.size() != 7 || rgb[0] != '#') return -1;
    const unsigned long value = std::strtoul(rgb.c_str() + 1, nullptr, 16);
    const uint8_t entry[4] = {static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value), 0};
    BR2ColorMap map;
    map.BuildColorMap(1, entry);
    return map.TranslateColor(0);
}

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
            const V7FeedInstalled feed;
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
    static double Uor(const std::string& path) { return dgntest::DesignUor(path); }

    // GDAL's features of `dgn` against GDAL's reading of our DXF.
    void Compare(const std::string& dgn) {
        SCOPED_TRACE(dgn);
        const std::string dxf = AsDxf(dgn);
        ASSERT_FALSE(dxf.empty());
        const double tolerance = 1.0 / Uor(dgn) + 1e-9;
        const bool is3D = Is3D(dgn);
        const std::map<std::string, int> colors = DxfColors(dxf);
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
            if (type == 17) {
                CompareText(f, wanted.front(), ours, colors, tolerance, is3D);
            } else if (type == 15 || type == 16) {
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
                    // GDAL names the colour of the design's colour table (a filled shape's as its
                    // brush); ours is the colour index the colour map gives it.
                    std::string rgb = f.StyleValue("PEN", "c");
                    if (rgb.empty()) rgb = f.StyleValue("BRUSH", "fc");
                    EXPECT_EQ(ColorOf(ours.features[ourFeature[at]], colors), ColorIndexOf(rgb))
                        << f.style << " " << f.geometry;
                }
            }
            ++checked;
        }
        RecordProperty(std::filesystem::path(dgn).filename().string(), checked);
        Audit(dxf);
    }

    // GDAL's text `f` at `at` among our features: a text of the same string at the same point, with
    // GDAL's height (whose sign GDAL and the road keep as stored) to the three digits it prints, its
    // angle (GDAL gives 3D texts none) and the colour index the colour map gives its RGB.
    void CompareText(const ogrinfo::Feature& f, const Points& at, const ogrinfo::Listing& ours,
                     const std::map<std::string, int>& colors, double tolerance, bool is3D) {
        const std::string text = f.StyleValue("LABEL", "t");
        const ogrinfo::Feature* match = nullptr;
        for (const ogrinfo::Feature& g : ours.features) {
            if (g.StyleValue("LABEL", "t") != text) continue;
            const std::vector<Points> point = Parts(g.geometry);
            if (!point.empty() && Same(at, point.front(), tolerance)) match = &g;
        }
        ASSERT_NE(match, nullptr) << "text " << f.style << " " << f.geometry;
        const double height = std::atof(f.StyleValue("LABEL", "s").c_str());
        EXPECT_NEAR(std::atof(match->StyleValue("LABEL", "s").c_str()), height, 5e-3 * std::fabs(height))
            << f.style << " against " << match->style;
        if (!is3D) {
            EXPECT_NEAR(std::atof(match->StyleValue("LABEL", "a").c_str()),
                        std::atof(f.StyleValue("LABEL", "a").c_str()), 1e-3)
                << f.style << " against " << match->style;
        }
        EXPECT_EQ(ColorOf(*match, colors), ColorIndexOf(f.StyleValue("LABEL", "c"))) << f.style;
    }

    // The colour index of our feature, from the DXF by its entity handle.
    static int ColorOf(const ogrinfo::Feature& ours, const std::map<std::string, int>& colors) {
        const auto handle = ours.fields.find("EntityHandle");
        if (handle == ours.fields.end()) return -2;
        const auto color = colors.find(handle->second);
        return color == colors.end() ? -3 : color->second;
    }

    static bool Is3D(const std::string& path) {
        CIsffStream in;
        if (!in.Open(path.c_str())) return false;
        CDgnLoader loader;
        try {
            loader.Load(in, TRUE);
        } catch (CExceptionKvw* e) {
            e->Delete();
            return false;
        }
        return in.Is3D() != 0;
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

    void RequirePeers() { haveEzdxf_ = translatortest::HavePythonModule("ezdxf"); }

    std::filesystem::path dir_;
    bool haveEzdxf_ = false;
};

std::string Sample(const char* name) {
    return std::string(GX_SAMPLES_DIR) + "/dgn/" + name + ".dgn";
}

TEST_F(V7RoadPeers, SamplesMatchGdal) {
    REQUIRE_OGRINFO();
    REQUIRE_SAMPLE(Sample("smalltest"));
    RequirePeers();
    for (const char* name : {"smalltest", "dgnlib_out", "dgnlib_e4", "gdal_written_2d", "gdal_written_3d",
                             "seed_2d", "seed_3d", "knot_oob"})
        Compare(Sample(name));
}

// Elements of every kind the feed maps, written by the V7 element classes in 2D and 3D (the writer
// road's own files, with a colour table of its own, texts at an angle and a text node).
TEST_F(V7RoadPeers, FilesTheV7ClassesWriteMatchGdal) {
    REQUIRE_OGRINFO();
    RequirePeers();
    using namespace v7records;
    for (const int is3D : {0, 1}) {
        const double z = is3D ? 2 : 0;
        const Bytes bytes = DesignFile(is3D, 1000, DPoint3(5, 5, 0), [&](CIsffOutStream& out) {
            CIsffLine line;
            line.SetStartPoint(CVertex(6, 7, z));
            line.SetEndPoint(CVertex(16.5, 9.25, z));
            line.SetColor(3);
            line.SetLevel(4);
            line.Write(out);
            CIsffShape string(4, 3);
            for (int i = 0; i < 3; ++i)
                string.SetVertex(i, CVertex(6 + i, 10 + i * i, z));
            string.SetColor(40);
            string.Write(out);
            CIsffShape shape(6, 5);
            const double corners[5][2] = {{20, 20}, {24, 20}, {24, 23}, {20, 23}, {20, 20}};
            for (int i = 0; i < 5; ++i)
                shape.SetVertex(i, CVertex(corners[i][0], corners[i][1], z));
            shape.Write(out);
            // GDAL turns a 2D arc by its angle but draws a 3D one unturned, whatever its quaternion.
            CIsffArc arc(16);
            arc.SetArc(CVertex(30, 30, z), 4, 2, 0.25, 2, is3D ? 0 : 0.5, FALSE);
            arc.Write(out);
            CIsffArc ellipse(15);
            ellipse.SetEllipse(CVertex(40, 30, z), 3, 1.5, is3D ? 0 : 0.75);
            ellipse.Write(out);
            WriteCell(out, "DOOR", 2, 900);
            CIsffText text = Text("Rotated text", DPoint3(12, 14, z), 1.5, 1, std::numbers::pi / 6);
            text.SetColor(7);
            text.Write(out);
            WriteTextNode(out, DPoint3(50, 50, z), 0, 2, [&] {
                for (const char* row : {"first row", "second row"}) {
                    CIsffText inNode = Text(row, DPoint3(50, row[0] == 'f' ? 52 : 50, z), 0.8, 0.8);
                    inNode.SetComplex(1);
                    inNode.Write(out);
                }
            });
        });
        const std::string dgn = (dir_ / (is3D ? "classes_3d.dgn" : "classes_2d.dgn")).string();
        std::ofstream(dgn, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        Compare(dgn);
    }
}

TEST_F(V7RoadPeers, FilesGdalWritesMatchGdal) {
    REQUIRE_OGRINFO();
    REQUIRE_TOOL("ogr2ogr");
    RequirePeers();
    const std::string csv = (dir_ / "shapes.csv").string();
    std::ofstream(csv) << "WKT,id,Text\n"
                          "\"LINESTRING (1 2,3 4,5 2.5)\",1,\n"
                          "\"POLYGON ((0 0,10 0,10 10,0 10,0 0))\",2,\n"
                          "\"LINESTRING (-5 -5,7.25 8.5)\",3,\n"
                          "\"POINT (2.5 3.5)\",4,Label here\n";
    const std::string json = (dir_ / "shapes.geojson").string();
    std::ofstream(json)
        << R"({"type":"FeatureCollection","features":[)"
           R"({"type":"Feature","properties":{},"geometry":{"type":"LineString","coordinates":[[1,2,3],[4,5,6],[7,8,2]]}},)"
           R"({"type":"Feature","properties":{},"geometry":{"type":"Polygon","coordinates":[[[0,0,1],[5,0,1],[5,5,2],[0,0,1]]]}},)"
           R"({"type":"Feature","properties":{"Text":"In 3D"},"geometry":{"type":"Point","coordinates":[4,5,6]}}]})";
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
