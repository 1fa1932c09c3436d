// Dimensions, notes and multilines of a converted model, saved as DXF and read by the peers. ezdxf
// reads the file without its audit (a DIMENSION without its geometry block is the reader's to draw),
// measures and renders every DIMENSION, regenerates each multiline from its vertices and its style,
// then audits with nothing to report; dxflib's dimension and leader callbacks get the definition
// points the database holds. A missing peer skips locally and fails under CI=true.
#include "peerfixture.h"
#include "commandtest.h"

#if DGN_HAVE_DXFLIB
#include "dxflibcounter.h"
#endif

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>

namespace bridge_dimlines_peer_test {

using namespace bridgetest;
using Dgn8::DesignBuilder;
using Dgn8::DimensionPointValues;
using Dgn8::DimensionValues;
using Dgn8::Point3D;

const char* const kScript = R"PY(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
f = lambda v: "%.6g" % (v + 0.0)
for e in doc.modelspace():
    t = e.dxftype()
    if t == "DIMENSION":
        m = e.get_measurement()  # an ordinate's: the vector from its origin to the feature
        m = f(m) if isinstance(m, float) else "(%s,%s)" % (f(m.x), f(m.y))
        e.override().render()
        print(t, e.dxf.dimtype, m, repr(e.dxf.get("text", "")), "rendered", e.dxf.geometry)
    elif t == "LEADER":
        a = doc.entitydb.get(e.dxf.get("annotation_handle", "0"))
        print(t, len(e.vertices), e.dxf.annotation_type, a.dxftype() if a else "-")
    elif t == "TEXT":
        print(t, e.dxf.text)
    elif t == "LINE":
        print(t, " ".join(f(c) for c in e.dxf.start), " ".join(f(c) for c in e.dxf.end))
    elif t == "MLINE":
        before = [(v.line_direction, v.miter_direction, [p[0] for p in v.line_params]) for v in e.vertices]
        params = [len(p) for p in e.vertices[0].line_params]
        e.generate_geometry([v.location for v in e.vertices])
        worst = 0.0
        for (d, m, p), v in zip(before, e.vertices):
            worst = max(worst, (d - v.line_direction).magnitude, (m - v.miter_direction).magnitude,
                        max(abs(a - b[0]) for a, b in zip(p, v.line_params)))
        st = e.style
        print(t, e.dxf.style_name, len(e.vertices), e.dxf.flags, params, "regenerated", worst < 1e-9,
              [f(x.offset) for x in st.elements])
print("styles", sorted(name for name, style in doc.mline_styles))
a = doc.audit()
print("audit", len(a.errors), len(a.fixes))
for x in a.errors + a.fixes: print("finding", x.message)
)PY";

DimensionValues Dim(int kind, std::initializer_list<Point3D> points, double firstOffset = 0) {
    DimensionValues values = DimensionOf(kind, points, firstOffset);
    values.accuracy = 65;
    return values;
}

// Every kind of dimension, a note on a line, and multilines open and closed, with a break.
std::shared_ptr<Dgn8::Design> PeerDesign() {
    DesignBuilder b;
    b.Flat();
    b.Line({20, 20, 0}, {22, 21, 0}).Id(7);
    b.Dimension(Dim(1, {{0, 0, 0}, {4, 0, 0}, {10, 0, 0}}, 2));
    b.Dimension(Dim(4, {{0, 0, 0}, {4, 0, 0}, {10, 0, 0}}, 2));
    b.Dimension(Dim(5, {{0, 0, 0}, {5, 0, 0}, {0, 5, 0}}));
    b.Dimension(Dim(5, {{0, 0, 0}, {5, 0, 0}, {0, -5, 0}}));
    b.Dimension(Dim(11, {{0, 0, 0}, {3, 0, 0}, {6, 0, 0}}));
    b.Dimension(Dim(11, {{0, 0, 0}, {3, 0, 0}, {1, 0, 0}}));
    b.Dimension(Dim(12, {{0, 0, 0}, {3, 0, 0}, {6, 0, 0}}));
    b.Dimension(Dim(13, {{0, 0, 0}, {3, 0, 0}, {0, 5, 0}}));
    b.Dimension(Dim(16, {{0, 0, 0}, {4, 3, 0}}));
    DimensionValues alongX = Dim(16, {{0, 0, 0}, {4, 3, 0}});
    alongX.rotation = std::numbers::pi / 2;
    b.Dimension(alongX);
    DimensionValues mark = Dim(19, {{30, 30, 0}, {31, 30, 0}});
    mark.geometry.centerMarkSize = 2;
    b.Dimension(mark);
    b.Dimension(Dim(52, {{0, 0, 0}, {2 * std::sqrt(3.0), 2, 0}}));
    DimensionValues note = Dim(53, {{20, 20, 0}, {24, 22, 0}});
    note.points[0].kind = 1;
    note.points[0].hasAssociation = true;
    note.points[0].association.kind = 2;
    note.points[0].association.elementId = 7;
    note.points[0].hasNote = true;
    note.points[0].textSize = 0.5;
    note.points[1].hasNote = true;
    note.points[1].noteText = "Check";
    b.Dimension(note);

    Dgn8::MultiLineValues open;
    open.lines = {{0.5, 0, 0, 0, 0}, {-0.5, 0, 0, 0, 0}};
    open.vertices = {{0, 40, 0}, {10, 40, 0}, {15, 45, 0}, {15, 50, 0}};
    open.startAngle = std::numbers::pi / 3;
    b.MultiLine(open);
    Dgn8::MultiLineValues closed = open;
    closed.vertices = {{0, 60, 0}, {10, 60, 0}, {10, 70, 0}, {0, 70, 0}, {0, 60, 0}};
    closed.closed = true;
    b.MultiLine(closed);
    Dgn8::MultiLineValues broken = open;
    broken.lines = {{-1, 0, 0, 0, 0}, {1, 1, 3, 0, 0}, {0, 0, 0, 0, 0}};
    broken.breaks = {{{1u << 1, 2, 3}}};
    b.MultiLine(broken);
    return b.Build();
}

using BridgeDimLinePeers = BridgePeer;

TEST_F(BridgeDimLinePeers, EzdxfMeasuresAndRendersEveryDimensionAndRegeneratesTheMultilines) {
    REQUIRE_PYTHON_MODULE("ezdxf");
    std::vector<std::string> lines;
    // A rendered DIMENSION names its new geometry block, whose name the test does not fix.
    for (std::string line : RunPython(kScript, Save(PeerDesign(), "dimlines.dxf"))) {
        const size_t rendered = line.find(" rendered ");
        lines.push_back(rendered == std::string::npos ? line : line.substr(0, rendered + 9));
    }
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "LINE 20 20 0 22 21 0",
                         "DIMENSION 128 4 '' rendered",
                         "DIMENSION 128 6 '' rendered",
                         "DIMENSION 128 4 '' rendered",
                         "DIMENSION 128 10 '' rendered",
                         "DIMENSION 130 90 '' rendered",
                         "DIMENSION 133 90 '' rendered",
                         "DIMENSION 132 3 '' rendered",
                         "DIMENSION 132 3 '' rendered",
                         "DIMENSION 131 6 '' rendered",
                         "DIMENSION 0 6 '' rendered",
                         "DIMENSION 6 (0,0) '' rendered",
                         "DIMENSION 6 (4,3) '' rendered",
                         "DIMENSION 70 (0,0) '' rendered",
                         "DIMENSION 70 (4,3) '' rendered",
                         "LINE 31 30 0 29 30 0",
                         "LINE 30 31 0 30 29 0",
                         "DIMENSION 128 4 '' rendered",
                         "DIMENSION 128 4 '30.00%%d' rendered",
                         "LEADER 2 2 LINE",
                         "TEXT Check",
                         "MLINE Custom0 4 0 [2, 2] regenerated True ['0.5', '-0.5']",
                         "MLINE Custom1 4 2 [2, 2] regenerated True ['0.5', '-0.5']",
                         "MLINE Custom2 4 0 [4, 2, 2] regenerated True ['1', '0', '-1']",
                         "styles ['Custom0', 'Custom1', 'Custom2', 'Standard']",
                         "audit 0 0",
                     }));
}

TEST_F(BridgeDimLinePeers, DxflibGetsTheDefinitionPointsOfEveryDimensionAndLeader) {
#if DGN_HAVE_DXFLIB
    const std::string file = Save(PeerDesign(), "dimlines.dxf");
    dxftest::DxflibCounter reader;
    DL_Dxf dxf;
    ASSERT_TRUE(dxf.in(file, &reader));
    // The same values from the database, as the reader formats them.
    std::vector<std::string> expected;
    auto numbers = [](std::initializer_list<double> values) { return dxftest::DxflibCounter::Numbers(values); };
    for (const Entity& e : ModelEntities(converted_.db)) {
        if (e.header.kind == TK_LEADER) {
            std::string line = "leader " + std::to_string(e.body->leader.count);
            TkDataReader* r = TkOpenDataBufferForReading(e.body->leader.vertices);
            double v[3];
            while (TkReadData(r, v, sizeof v) == sizeof v)
                line += " " + numbers({v[0], v[1], v[2]});
            TkCloseDataBuffer(r);
            expected.push_back(line);
        }
        if (e.header.kind != TK_DIMENSION) continue;
        const TkDimensionBody& d = e.body->dimension;
        const std::string head = numbers({d.definition[0], d.definition[1], d.definition[2],
                                          d.textMidpoint[0], d.textMidpoint[1], d.textMidpoint[2]});
        const double* p13 = d.point13;
        const double* p14 = d.point14;
        const double* p15 = d.point15;
        const double* p16 = d.point16;
        switch (d.flags & 15) {
        case 0:
            expected.push_back("linear " + head + " " +
                               numbers({p13[0], p13[1], p13[2], p14[0], p14[1], p14[2],
                                        d.rotation * 180 / std::numbers::pi}));
            break;
        case 2:
            expected.push_back("angular " + head + " " +
                               numbers({p13[0], p13[1], p13[2], p14[0], p14[1], p14[2], p15[0], p15[1],
                                        p15[2], p16[0], p16[1], p16[2]}));
            break;
        case 3:
        case 4:
            expected.push_back(std::string((d.flags & 15) == 3 ? "diametric " : "radial ") + head + " " +
                               numbers({p15[0], p15[1], p15[2]}));
            break;
        case 5:
            expected.push_back(
                "angular3p " + head + " " +
                numbers({p13[0], p13[1], p13[2], p14[0], p14[1], p14[2], p15[0], p15[1], p15[2]}));
            break;
        case 6:
            expected.push_back(std::string(d.flags & 64 ? "ordinate-x " : "ordinate-y ") + head + " " +
                               numbers({p13[0], p13[1], p13[2], p14[0], p14[1], p14[2]}));
            break;
        default:
            break;
        }
    }
    EXPECT_EQ(expected.size(), 17u);
    EXPECT_EQ(reader.dimensions, expected);
#else
    SKIP_MISSING_PEER("dxflib");
#endif
}

} // namespace bridge_dimlines_peer_test
