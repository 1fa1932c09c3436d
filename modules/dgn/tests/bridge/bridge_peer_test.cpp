// The database of a built model, saved as DXF, read by the peers: ezdxf (readfile, and an audit with
// nothing to report or fix) lists the layers, line types and OLE frames the conversion made, and
// dxflib reads the same layers and line types. A missing peer skips locally and fails under CI=true.
#include "peerfixture.h"
#include "commandtest.h"

#if DGN_HAVE_DXFLIB
#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>
#endif

namespace bridge_peer_test {

using namespace bridgetest;
using Dgn8::DesignBuilder;

const char* const kEzdxfScript = R"PY(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
a = doc.audit()
print("audit", len(a.errors), len(a.fixes))
for e in a.errors + a.fixes: print("finding", e.message)
for l in sorted(doc.layers, key=lambda l: l.dxf.name):
    print("layer", l.dxf.name, l.dxf.color, l.dxf.lineweight, l.dxf.linetype)
for t in sorted(doc.linetypes, key=lambda t: t.dxf.name):
    p = t.pattern_tags.tags
    print("ltype", t.dxf.name, " ".join("%g" % v for c, v in p if c in (40, 49)))
for e in doc.modelspace():
    d = e.dxf
    data = e.binary_data()
    box = e.bbox()
    print(e.dxftype(), d.layer, d.color, d.lineweight, d.linetype, d.invisible, len(data), data[:2].hex(),
          "%g,%g" % (box.extmax.x, box.extmax.y))
)PY";

// The design every peer reads: levels with names, colours and weights, the line codes 0-7 and two
// named styles, OLE cells, and an invisible one.
std::shared_ptr<Dgn8::Design> PeerDesign() {
    DesignBuilder b;
    b.TableLevel(1, "Walls", 3, 2).TableLevel(2, "Doors", 1, 7).TableLevel(3, "Unused", 4, 1);
    b.TableLineStyle(100, "Border").TableLineStyle(200, "Center");
    constexpr int32_t kNumbered = Dgn8::IDPDisplayHeader::kLineStyleNumbered;
    const std::vector<uint8_t> ole = {0xD0, 0xCF, 0x11, 0xE0, 1, 2, 3, 4, 5, 6};
    for (int32_t style : {0, 1, 2, 3, 4, 5, 6, 7, 100, 200}) {
        b.BeginSmartData(1, ole).End().Range({{0, 0, 0}, {10, static_cast<double>(style) + 1, 0}});
        b.Level(style < 4 ? 1 : 2)
            .Color(style < 4 ? -1 : 5)
            .Weight(style < 4 ? -1 : 3)
            .LineStyle(kNumbered, style);
    }
    b.BeginSmartData(1, ole).End().Range({{0, 0, 0}, {5, 5, 0}}).Level(7).Flags(0x80);
    return b.Build();
}

using BridgePeers = BridgePeer;

TEST_F(BridgePeers, EzdxfReadsLayersLineTypesAndOleFramesWithNothingToFix) {
    REQUIRE_PYTHON_MODULE("ezdxf");
    EXPECT_EQ(PythonOutput(kEzdxfScript, Save(PeerDesign(), "bridge.dxf")),
              "audit 0 0\n"
              "layer 0 7 -3 Continuous\n"
              "layer Defpoints 7 -3 Continuous\n"
              "layer Doors 5 100 Continuous\n"
              "layer Unnamed Level 7 7 -1 Continuous\n"
              "layer Walls 1 30 Continuous\n"
              "ltype Border 0\n"
              "ltype ByBlock 0\n"
              "ltype ByLayer 0\n"
              "ltype Center 0\n"
              "ltype Continuous 0\n"
              "ltype DashDDot 0.9 0.5 -0.1 0.05 -0.1 0.05 -0.1\n"
              "ltype DashDot 1.05 0.5 -0.25 0.05 -0.25\n"
              "ltype Dotted 0.25 0.05 -0.2\n"
              "ltype LDash 2 1 -1\n"
              "ltype LDash-SDash 1.75 1 -0.25 0.25 -0.25\n"
              "ltype MDashed 1 0.5 -0.5\n"
              "ltype SDash 0.5 0.25 -0.25\n"
              "OLE2FRAME Walls 256 -1 Continuous 0 138 8055 10,1\n"
              "OLE2FRAME Walls 256 -1 Dotted 0 138 8055 10,2\n"
              "OLE2FRAME Walls 256 -1 MDashed 0 138 8055 10,3\n"
              "OLE2FRAME Walls 256 -1 LDash 0 138 8055 10,4\n"
              "OLE2FRAME Doors 6 40 DashDot 0 138 8055 10,5\n"
              "OLE2FRAME Doors 6 40 SDash 0 138 8055 10,6\n"
              "OLE2FRAME Doors 6 40 DashDDot 0 138 8055 10,7\n"
              "OLE2FRAME Doors 6 40 LDash-SDash 0 138 8055 10,8\n"
              "OLE2FRAME Doors 6 40 Border 0 138 8055 10,101\n"
              "OLE2FRAME Doors 6 40 Center 0 138 8055 10,201\n"
              "OLE2FRAME Unnamed Level 7 7 -1 Continuous 1 138 8055 5,5\n");
}

#if DGN_HAVE_DXFLIB
struct TableReader : DL_CreationAdapter {
    std::vector<std::string> layers, lineTypes;
    void addLayer(const DL_LayerData& d) override {
        layers.push_back(d.name + " " + std::to_string(getAttributes().getColor()));
    }
    void addLinetype(const DL_LinetypeData& d) override {
        lineTypes.push_back(d.name + " " + std::to_string(d.numberOfDashes));
    }
};
#endif

TEST_F(BridgePeers, DxflibReadsTheSameLayersAndLineTypes) {
#if DGN_HAVE_DXFLIB
    const std::string file = Save(PeerDesign(), "bridge.dxf");
    TableReader reader;
    DL_Dxf dxf;
    ASSERT_TRUE(dxf.in(file, &reader));
    std::sort(reader.layers.begin(), reader.layers.end());
    std::sort(reader.lineTypes.begin(), reader.lineTypes.end());
    EXPECT_EQ(reader.layers, (std::vector<std::string>{"0 7", "Doors 5", "Unnamed Level 7 7", "Walls 1"}));
    EXPECT_EQ(reader.lineTypes,
              (std::vector<std::string>{"Border 0", "ByBlock 0", "ByLayer 0", "Center 0", "Continuous 0",
                                        "DashDDot 6", "DashDot 4", "Dotted 2", "LDash 2", "LDash-SDash 4",
                                        "MDashed 2", "SDash 2"}));
#else
    SKIP_MISSING_PEER("dxflib");
#endif
}

} // namespace bridge_peer_test
