// The own V7 reader on the shared samples, read in place, against GDAL's reading of them (ogrinfo):
// each feature of a converted type has a graphic on its level's layer, in GDAL's pen (and brush)
// colour, at GDAL's coordinates within one unit of resolution after the global origin (arc and
// ellipse points on our arcs); what the reader's second part converts (texts, cells, solids) is a
// table of expected absences. The header holder of each sample rebuilds its header and colour table,
// and the drawing written again through DGNWRITE lists the same features for GDAL. A missing
// ogrinfo skips locally and fails under CI=true.
#include "import/v7fixture.h"
#include "peer/ogrinfo.h"

#include "filtererror.h"
#include "model/eedgraphic.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

extern "C" int DGNWRITE(const char*, int, GraphicStruct*, DrawingStruct*, AppStruct*, int);

namespace v7reader_peer_test {

using namespace v7fixture;

std::string Sample(const char* name) {
    return std::string(GX_SAMPLES_DIR) + "/dgn/" + name;
}

// A feature GDAL lists that the reader's second part converts: its type and first point.
struct Absent {
    int type;
    double x, y;
};

struct SampleCase {
    const char* file;
    std::vector<Absent> absent;
};

const SampleCase kSamples[] = {
    {"smalltest.dgn", {{17, 0.7365, 4.2198}}},
    {"dgnlib_out.dgn", {{17, 2000, 3000}, {17, 2000, 3000}, {17, 2000, 3000}, {4, 7000, 7000}, {4, 5000, 5000}}},
    {"gdal_written_2d.dgn", {{6, 0, 0}, {6, 2, 2}, {17, 1, 1}}},
    {"gdal_written_3d.dgn", {}},
    {"dgnlib_e4.dgn", {{19, 0.0, 0.05}, {19, 0.0, 0.05}}},
    {"seed_2d.dgn", {}},
    {"seed_3d.dgn", {}},
    {"knot_oob.dgn", {}},
};

// Types the reader's first part converts.
bool Converted(int type) {
    switch (type) {
    case 3:
    case 4:
    case 6:
    case 11:
    case 12:
    case 14:
    case 15:
    case 16:
    case 27: return true;
    default: return false;
    }
}

std::vector<CVertex> Vertices(const ogrinfo::Feature& f) {
    const bool z = f.geometry.find(" Z ") != std::string::npos || f.geometry.find(" Z(") != std::string::npos;
    const std::vector<double> n = f.Numbers();
    const size_t d = z ? 3 : 2;
    std::vector<CVertex> out;
    for (size_t i = 0; i + d <= n.size(); i += d)
        out.emplace_back(n[i], n[i + 1], z ? n[i + 2] : 0.0);
    return out;
}

// The colour of a style string's tool ("PEN(" with "c:#", "BRUSH(" with "fc:#"), as a host colour.
std::optional<LONG> StyleColour(const std::string& style, const char* tool, const char* key) {
    const size_t part = style.find(tool);
    if (part == std::string::npos) return std::nullopt;
    const size_t at = style.find(key, part);
    if (at == std::string::npos) return std::nullopt;
    const unsigned long rgb = std::strtoul(style.c_str() + at + std::strlen(key), nullptr, 16);
    return static_cast<LONG>(RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
}
std::optional<LONG> PenColour(const std::string& style) {
    return StyleColour(style, "PEN(", "c:#");
}
std::optional<LONG> BrushColour(const std::string& style) {
    return StyleColour(style, "BRUSH(", "fc:#");
}

class V7ReaderPeerTest : public V7ReaderTest {
protected:
    struct Loaded {
        CIsffStream in;
        CDgnLoader loader;
        explicit Loaded(const std::string& path) {
            in.Open(path.c_str());
            loader.Load(in);
        }
    };

    // A fresh host whose drawings are in `unit`.
    void FreshIn(const CString& unit) {
        dbWritePrivateProfileString("Drawing_Defaults", "$LUNAME", unit, Ini().c_str());
        Fresh();
    }

    // Whether `p` lies on the graphic: within `tolerance` of a vertex, or on an arc.
    static bool OnGraphic(GraphicStruct* g, const CVertex& p, double tolerance) {
        if (GraphicRecKind(g) == GRAPHIC_KIND_ARC) {
            ArcRecord arc = ArcOf(g);
            CVertex local = p;
            if (const MatrixStruct* m = GraphicGetMatrix(g)) {
                CHMatrix inverse;
                inverse.Attach(MatrixInvert(m));
                local.TransformBy(inverse);
            }
            CVertex d(local.GetX() - arc.cx, local.GetY() - arc.cy, 0);
            d.RotateXY(-arc.rotation);
            const double e = std::hypot(d.GetX() / arc.r1, d.GetY() / arc.r2);
            return std::fabs(e - 1) * std::min(arc.r1, arc.r2) <= tolerance && std::fabs(local.GetZ() - arc.cz) <= tolerance;
        }
        for (const CVertex& v : Points(g))
            if ((v - p).Length() <= tolerance) return true;
        return false;
    }

    // The graphics of the space that could show the feature: its layer, its pen colour.
    std::vector<GraphicStruct*> Candidates(bool paper, const std::string& layer, LONG pen) const {
        std::vector<GraphicStruct*> out;
        for (GraphicStruct* g : Graphics(paper))
            if (Layer(g) == layer && GraphicGetPenColor(g) == pen) out.push_back(g);
        return out;
    }

    static bool Covers(const std::vector<GraphicStruct*>& graphics, const std::vector<CVertex>& points, double tolerance) {
        for (const CVertex& p : points) {
            bool found = false;
            for (GraphicStruct* g : graphics)
                found = found || OnGraphic(g, p, tolerance);
            if (!found) return false;
        }
        return !points.empty();
    }
};

TEST_F(V7ReaderPeerTest, SamplesAgreeWithGdal) {
    REQUIRE_OGRINFO();
    for (const SampleCase& sample : kSamples) {
        SCOPED_TRACE(sample.file);
        const std::string path = Sample(sample.file);
        Loaded original(path);
        const CIsffSettings& header = *original.loader.GetSettings();
        const bool is3D = original.in.Is3D() != 0;
        const bool colourTable = original.loader.HasColorTable() != 0;
        const double uor = original.in.GetUorFactor();
        FreshIn(header.GetMasterUnitName().IsEmpty() ? CString("in") : header.GetMasterUnitName());
        TableStruct* views = DrawingGetTableEx(d_, DRAWING_TABLE_VIEWS);
        const LONG viewsBefore = TableCount(views);
        ASSERT_EQ(RunV7Reader(path.c_str(), d_, app_, nullptr, 0), 1);

        // Features.
        const ogrinfo::Listing listing = ogrinfo::Run(path);
        std::vector<Absent> absent = sample.absent;
        std::vector<const ogrinfo::Feature*> shown;
        for (const ogrinfo::Feature& f : listing.features) {
            const int type = f.Int("Type");
            const int level = f.Int("Level");
            const std::vector<CVertex> points = Vertices(f);
            ASSERT_FALSE(points.empty());
            const std::string layer = level == 1 ? "0" : "Level " + std::to_string(level);
            auto missing = std::find_if(absent.begin(), absent.end(), [&](const Absent& a) {
                return a.type == type && std::fabs(a.x - points[0].GetX()) < 1e-6 && std::fabs(a.y - points[0].GetY()) < 1e-6;
            });
            if (missing != absent.end()) {
                absent.erase(missing);
                // Not converted yet: the graphics on its layer do not show it.
                std::vector<GraphicStruct*> onLayer;
                for (GraphicStruct* g : Graphics(!is3D))
                    if (Layer(g) == layer) onLayer.push_back(g);
                EXPECT_FALSE(Covers(onLayer, points, 1.0 / uor)) << "type " << type << " is converted now: empty the table";
                continue;
            }
            ASSERT_TRUE(Converted(type)) << "type " << type << " neither converted nor expected absent";
            shown.push_back(&f);
            SCOPED_TRACE(testing::Message() << "type " << type << " at " << points[0].GetX() << " " << points[0].GetY());
            // White, the background, reads 0 for a file without a colour table of its own.
            // A filled shape GDAL shows by its brush alone has the fill's colour as its pen.
            std::optional<LONG> pen = PenColour(f.style);
            if (!pen) pen = BrushColour(f.style);
            ASSERT_TRUE(pen.has_value()) << f.style;
            if (!colourTable && *pen == static_cast<LONG>(RGB(255, 255, 255))) pen = 0;
            std::vector<GraphicStruct*> candidates = Candidates(!is3D, layer, *pen);
            if (const std::optional<LONG> brush = BrushColour(f.style)) {
                // A filled outline: one graphic with the brush holds every point.
                std::erase_if(candidates, [&](GraphicStruct* g) {
                    return GraphicGetBrushColor(g) != *brush || !Covers({g}, points, 1.0 / uor);
                });
                EXPECT_FALSE(candidates.empty()) << f.style;
            } else {
                EXPECT_TRUE(Covers(candidates, points, 1.0 / uor)) << f.geometry.substr(0, 120);
            }
        }
        EXPECT_TRUE(absent.empty()) << absent.size() << " expected absences GDAL does not list";
        // seed_2d, seed_3d and knot_oob: GDAL lists nothing, and nothing but the header arrives.
        if (listing.features.empty()) EXPECT_TRUE(Graphics(!is3D).empty());
        EXPECT_EQ(shown.size() + sample.absent.size(), listing.features.size());

        // The views the header turns on (in 2D the unturned ones); in 3D the first is the model's.
        int on = 0;
        for (int v = 0; v < 8; ++v) {
            const CIsffViewInfo& view = header.GetViewInfo(v);
            const double* r = view.m_rotation;
            const bool unturned = r[0] == 1 && r[4] == 1 && r[8] == 1 && r[1] == 0 && r[2] == 0 && r[3] == 0 &&
                                  r[5] == 0 && r[6] == 0 && r[7] == 0;
            if ((view.m_flags & 0x80) && (is3D || unturned)) ++on;
        }
        EXPECT_EQ(TableCount(views) - viewsBefore, is3D ? std::max(on - 1, 0) : on);

        // The holder's chunks rebuild the header and the colour table.
        const auto holders = Graphics(!is3D, GRAPHIC_KIND_EED);
        ASSERT_EQ(holders.size(), 1u);
        CEedGraphic eed(holders[0]);
        Bytes bytes;
        while (eed.NextEntry())
            if (eed.GetGroup() == CEedGraphic::kBinary) {
                BYTE chunk[CEedGraphic::kMaxChunk];
                const int n = eed.ReadBinary(chunk, sizeof chunk);
                bytes.insert(bytes.end(), chunk, chunk + n);
            }
        CIsffStream in;
        in.OpenBuffer(bytes.data(), bytes.size());
        CDgnLoader rebuilt;
        ASSERT_EQ(rebuilt.Load(in), 9);
        const CIsffSettings& copy = *rebuilt.GetSettings();
        EXPECT_EQ(copy.GetUorPerMaster(), header.GetUorPerMaster());
        EXPECT_EQ(copy.GetMasterUnitName(), header.GetMasterUnitName());
        EXPECT_EQ(copy.GetSubUnitName(), header.GetSubUnitName());
        EXPECT_EQ(in.Is3D(), original.in.Is3D());
        for (int v = 0; v < 8; ++v)
            EXPECT_EQ(copy.GetViewInfo(v).m_flags, header.GetViewInfo(v).m_flags) << v;
        EXPECT_NEAR(copy.m_globalOrigin.x, header.m_globalOrigin.x, 1e-6);
        EXPECT_EQ(rebuilt.HasColorTable(), original.loader.HasColorTable());
        if (colourTable) {
            EXPECT_EQ(rebuilt.GetBackgroundColor(), original.loader.GetBackgroundColor());
            for (int i = 0; i < DGN_PALETTE_SIZE; ++i)
                EXPECT_EQ(rebuilt.GetPalette().GetColor(i), original.loader.GetPalette().GetColor(i)) << i;
        }

        // Written again from the drawing: GDAL finds every converted feature where it was.
        if (shown.empty()) continue;
        if (!is3D) DrawingSetSpaceMode(d_, 0);
        const std::string copyPath = File("copy.dgn");
        ASSERT_EQ(DGNWRITE(copyPath.c_str(), 0, Root(!is3D), d_, app_, GRAPHIC_CHILD_NORMAL), 0);
        Loaded written(copyPath);
        const double tolerance = 2.0 / std::min(uor, written.in.GetUorFactor());
        const ogrinfo::Listing again = ogrinfo::Run(copyPath);
        for (const ogrinfo::Feature* shownFeature : shown) {
            const ogrinfo::Feature& f = *shownFeature;
            const int type = f.Int("Type");
            const std::vector<CVertex> points = Vertices(f);
            bool found = false;
            for (const ogrinfo::Feature& g : again.features) {
                const std::vector<CVertex> copied = Vertices(g);
                bool all = true;
                for (const CVertex& p : points) {
                    bool near = false;
                    for (const CVertex& q : copied)
                        near = near || (p - q).Length() <= tolerance;
                    all = all && near;
                }
                if (!all) continue;
                found = true;
                // The same colours, but for white that the background rule made 0.
                const std::optional<LONG> before = PenColour(f.style), after = PenColour(g.style);
                if (before && (colourTable || *before != static_cast<LONG>(RGB(255, 255, 255))))
                    EXPECT_EQ(after, before) << g.style;
                const std::optional<LONG> brushBefore = BrushColour(f.style);
                if (brushBefore) EXPECT_EQ(BrushColour(g.style), brushBefore);
                break;
            }
            if (!found && type == 12) {
                // The reader gives a complex chain's components, written back as line strings: each
                // point lies on one of them.
                std::vector<CVertex> copied;
                for (const ogrinfo::Feature& g : again.features)
                    if (g.Int("Type") == 4) {
                        const std::vector<CVertex> v = Vertices(g);
                        copied.insert(copied.end(), v.begin(), v.end());
                    }
                found = std::all_of(points.begin(), points.end(), [&](const CVertex& p) {
                    return std::any_of(copied.begin(), copied.end(),
                                       [&](const CVertex& q) { return (p - q).Length() <= tolerance; });
                });
            }
            EXPECT_TRUE(found) << "type " << type << " " << f.geometry.substr(0, 120);
        }
    }
}

TEST_F(V7ReaderPeerTest, AV8FileIsRefusedWithoutAGraphic) {
    EXPECT_EQ(RunV7Reader(Sample("test_dgnv8.dgn").c_str(), d_, app_, nullptr, 0), FILTER_ERR_NOT_OPEN);
    EXPECT_EQ(GraphicCount(Root(false), 0, GRAPHIC_CHILD_ALL), 0);
    EXPECT_EQ(GraphicCount(Root(true), 0, GRAPHIC_CHILD_ALL), 0);
}

} // namespace v7reader_peer_test
