// The own V7 reader on the shared samples, read in place, against GDAL's reading of them (ogrinfo):
// every feature GDAL lists has its graphic. A line, shape, arc or curve (also inside a cell's group)
// lies on its level's layer, in GDAL's pen (and brush) colour, at GDAL's coordinates within one unit
// of resolution after the global origin (arc and ellipse points on our arcs); a text is a host text
// of GDAL's string at GDAL's point, turned as it says; a solid's rule lines join the two profiles of
// a loft. Cells are groups named after the cell. The header holder of each sample rebuilds its header
// and colour table, and the drawing written again through DGNWRITE lists the same features for GDAL
// (a solid's rule lines end on the profiles its loft is written as).
// A missing ogrinfo skips locally and fails under CI=true.
#include "import/v7fixture.h"
#include "peer/ogrinfo.h"

#include "filtererror.h"
#include "model/eedgraphic.h"

#include <coredb/text.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>

extern "C" int DGNWRITE(const char*, int, GraphicStruct*, DrawingStruct*, AppStruct*, int);

namespace v7reader_peer_test {

using namespace v7fixture;

std::string Sample(const char* name) {
    return std::string(GX_SAMPLES_DIR) + "/dgn/" + name;
}

// A cell, which GDAL shows only by its members: its name and its members' layers.
struct Cell {
    const char* name;
    std::vector<std::string> layers;
};

struct SampleCase {
    const char* file;
    std::vector<Cell> cells;
    // The font number of the sample's texts.
    int font = 0;
};

const SampleCase kSamples[] = {
    {"smalltest.dgn", {}, 3},
    {"dgnlib_out.dgn", {{"BE70", {"Level 10", "Level 9"}}}},
    {"gdal_written_2d.dgn", {{"", {"Level 0", "Level 0"}}}, 1},
    {"gdal_written_3d.dgn", {}},
    {"dgnlib_e4.dgn", {}},
    {"seed_2d.dgn", {}},
    {"seed_3d.dgn", {}},
    {"knot_oob.dgn", {}},
};

// Types shown by graphics of their own points.
bool Drawn(int type) {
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

    // The graphics of a space and, all the way down, the members of its groups.
    std::vector<GraphicStruct*> AllGraphics(bool paper) const {
        std::vector<GraphicStruct*> out = Graphics(paper);
        for (size_t i = 0; i < out.size(); ++i)
            if (GraphicRecKind(out[i]) == GRAPHIC_KIND_GROUP) {
                HostPosition pos = 0;
                for (GraphicStruct* g = GraphicFirst(out[i], &pos); g; g = GraphicNext(out[i], &pos))
                    out.push_back(g);
            }
        return out;
    }
    // The graphics that could show the feature: its layer, its pen colour.
    std::vector<GraphicStruct*> Candidates(bool paper, const std::string& layer, LONG pen) const {
        std::vector<GraphicStruct*> out;
        for (GraphicStruct* g : AllGraphics(paper))
            if (Layer(g) == layer && GraphicGetPenColor(g) == pen) out.push_back(g);
        return out;
    }
    static std::string Info(GraphicStruct* g) {
        char text[256] = "";
        GraphicGetInfoString(g, text, sizeof text);
        return text;
    }

    // A host text of GDAL's string on the layer, in its colour and font, at its point (within the
    // creation's small left shift), turned as GDAL says (3D texts as their strings name the angle).
    void ExpectText(const ogrinfo::Feature& f, const std::string& layer, bool is3D, double uor, int font) const {
        const std::string string = f.fields.at("Text");
        GraphicStruct* text = nullptr;
        for (GraphicStruct* g : AllGraphics(!is3D))
            if (GraphicRecKind(g) == GRAPHIC_KIND_TEXT && Info(g) == string) text = g;
        ASSERT_NE(text, nullptr) << string;
        EXPECT_EQ(Layer(text), layer);
        const std::vector<double> at = f.Numbers();
        const CVertex origin = Points(text).front();
        const double shift = TextGetW(text, GraphicGetMatrix(text)) * 0.002 / std::max<size_t>(string.size(), 1);
        EXPECT_NEAR(origin.GetX(), at[0], shift + 1.0 / uor);
        EXPECT_NEAR(origin.GetY(), at[1], shift + 1.0 / uor);
        double angle = std::atof(f.StyleValue("LABEL", "a").c_str());
        if (is3D) angle = string.find("30 degrees") != std::string::npos   ? 30
                          : string.find("90 degrees") != std::string::npos ? 90
                                                                           : 0;
        EXPECT_NEAR(TextGetA(text, GraphicGetMatrix(text)) * 180 / std::numbers::pi, angle, 1e-6);
        char face[64] = "";
        GraphicGetTextFont(text, face, sizeof face);
        CDgnImport fonts(app_, 0, d_, "", nullptr);
        fonts.LoadSettings();
        EXPECT_EQ(std::string(face), std::string(fonts.GetFontName(font)));
    }

    // A loft on the layer whose two profiles each rule line of a solid joins, vertex to vertex.
    void ExpectLoft(const ogrinfo::Feature& f, const std::string& layer, double uor) const {
        const std::vector<CVertex> rules = Vertices(f);
        ASSERT_EQ(rules.size() % 2, 0u);
        const LONG id = RegenMethodFromName(app_, "KVW40LOFT");
        bool found = false;
        for (GraphicStruct* g : AllGraphics(false)) {
            if (GraphicRecRegenID(g) != id || Layer(g) != layer) continue;
            const std::vector<GraphicStruct*> profiles = Children(g);
            if (profiles.size() != 2) continue;
            bool joins = true;
            for (size_t i = 0; i < rules.size(); i += 2) {
                const bool forward = OnGraphic(profiles[0], rules[i], 1.0 / uor) && OnGraphic(profiles[1], rules[i + 1], 1.0 / uor);
                const bool backward = OnGraphic(profiles[1], rules[i], 1.0 / uor) && OnGraphic(profiles[0], rules[i + 1], 1.0 / uor);
                joins = joins && (forward || backward);
            }
            found = found || joins;
        }
        EXPECT_TRUE(found) << f.geometry.substr(0, 160);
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
        std::vector<const ogrinfo::Feature*> shown;
        for (const ogrinfo::Feature& f : listing.features) {
            const int type = f.Int("Type");
            const int level = f.Int("Level");
            const std::vector<CVertex> points = Vertices(f);
            ASSERT_FALSE(points.empty());
            const std::string layer = level == 1 ? "0" : "Level " + std::to_string(level);
            shown.push_back(&f);
            SCOPED_TRACE(testing::Message() << "type " << type << " at " << points[0].GetX() << " " << points[0].GetY());
            if (type == 17) {
                ExpectText(f, layer, is3D, uor, sample.font);
                continue;
            }
            if (type == 18 || type == 19) {
                ExpectLoft(f, layer, uor);
                continue;
            }
            ASSERT_TRUE(Drawn(type)) << "type " << type << " has no check";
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
        // seed_2d, seed_3d and knot_oob: GDAL lists nothing, and nothing but the header arrives.
        if (listing.features.empty()) {
            EXPECT_TRUE(Graphics(!is3D).empty());
        }
        // Cells: groups named after them, holding their members on their own layers.
        std::vector<GraphicStruct*> groups;
        for (GraphicStruct* g : AllGraphics(!is3D))
            if (GraphicRecKind(g) == GRAPHIC_KIND_GROUP) groups.push_back(g);
        ASSERT_EQ(groups.size(), sample.cells.size());
        for (size_t i = 0; i < groups.size(); ++i) {
            EXPECT_EQ(Info(groups[i]), sample.cells[i].name);
            std::vector<std::string> layers;
            for (GraphicStruct* member : Children(groups[i]))
                layers.push_back(Layer(member));
            EXPECT_EQ(layers, sample.cells[i].layers);
        }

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
            if (type == 18 || type == 19) {
                // A loft is written as its profiles: each end of a rule line is a vertex of one.
                for (const CVertex& p : points) {
                    bool near = false;
                    for (const ogrinfo::Feature& g : again.features)
                        for (const CVertex& q : Vertices(g))
                            near = near || (p - q).Length() <= tolerance;
                    EXPECT_TRUE(near) << "type " << type << " " << p.GetX() << " " << p.GetY() << " " << p.GetZ();
                }
                continue;
            }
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
                if (before && (colourTable || *before != static_cast<LONG>(RGB(255, 255, 255)))) {
                    EXPECT_EQ(after, before) << g.style;
                }
                const std::optional<LONG> brushBefore = BrushColour(f.style);
                if (brushBefore) {
                    EXPECT_EQ(BrushColour(g.style), brushBefore);
                }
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
