// Texts, tolerance frames, text styles and attributes of a converted model, saved as DXF and read by
// the peers: ezdxf (exact group values, escapes decoded) and dxflib. A missing peer skips locally
// and fails under CI=true.
#include "peerfixture.h"
#include "commandtest.h"

#if DGN_HAVE_DXFLIB
#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>
#endif

#include <numbers>

namespace bridge_text_peer_test {

using namespace bridgetest;
using Dgn8::DesignBuilder;

const char* const kEzdxfScript = R"PY(
import sys, ezdxf
from ezdxf.lldxf.encoding import decode_dxf_unicode
doc = ezdxf.readfile(sys.argv[1])
a = doc.audit()
print("audit", len(a.errors), len(a.fixes))
for s in doc.styles:
    x = s.get_xdata("ACAD") if s.has_xdata("ACAD") else []
    print("style", s.dxf.name, repr(s.dxf.font), [(c, v) for c, v in x])
for e in doc.modelspace():
    t = e.dxftype()
    if t == "TEXT":
        print(t, decode_dxf_unicode(e.dxf.text), "%g %g %g" % (e.dxf.height, e.dxf.rotation, e.dxf.width), e.dxf.style,
              e.dxf.halign, e.dxf.valign, "%g,%g" % (e.dxf.insert.x, e.dxf.insert.y))
    elif t == "TOLERANCE":
        d = doc.dimstyles.get(e.dxf.dimstyle)
        print(t, e.dxf.content, e.dxf.dimstyle, "%g" % d.dxf.dimtxt, "%g,%g" % (e.dxf.insert.x, e.dxf.insert.y))
    elif t == "INSERT":
        print(t, e.dxf.name, [(x.dxf.tag, x.dxf.text, x.dxf.style, x.dxf.halign, x.dxf.valign) for x in e.attribs])
for b in doc.blocks:
    for x in b.query("ATTDEF"):
        print("ATTDEF", b.name, x.dxf.tag, x.dxf.prompt, x.dxf.text)
)PY";

std::shared_ptr<Dgn8::Design> PeerDesign() {
    DesignBuilder b;
    b.TableFont(1, "Arial").TableFont(3, "Arial").TableFont(100, "Courier");
    Dgn8::TagDefinitionEntry owner;
    owner.id = 1;
    owner.name = "OWNER";
    owner.prompt = "Owner";
    owner.text = "nobody";
    b.TableTagDefinition(owner);
    Dgn8::TagDefinitionEntry count;
    count.id = 2;
    count.name = "COUNT";
    count.type = Dgn8::kAttributeInt32;
    count.int32 = 42;
    b.TableTagDefinition(count);
    b.Flat();
    Dgn8::TextValues plain;
    plain.text = "Demo Text";
    plain.font = 3;
    plain.height = 2.5;
    plain.width = 2.5;
    b.Text(plain, {1, 2, 0}, std::numbers::pi / 6);
    Dgn8::TextValues wide;
    wide.unicode = true;
    wide.wide = u"\u03B1\u03B2 x";
    wide.font = 1;
    b.Text(wide, {0, 0, 0});
    Dgn8::TextValues frame;
    frame.text = "[j|0.1|A]";
    frame.font = 101;
    frame.height = 0.5;
    b.Text(frame, {5, 5, 0});
    b.BeginCell("DOOR").Line({0, 0, 0}, {1, 0, 0}).End().Id(50);
    Dgn8::TagValues first;
    first.definition = 1;
    first.text = "me";
    first.size1 = 100;
    first.size2 = 100;
    b.Tag(50, first);
    Dgn8::TagValues second;
    second.definition = 2;
    second.type = Dgn8::kAttributeInt32;
    second.int32 = 7;
    second.justification = 7;
    b.Tag(50, second);
    return b.Build();
}

using BridgeTextPeers = BridgePeer;

TEST_F(BridgeTextPeers, EzdxfReadsTextsFramesStylesAndAttributes) {
    REQUIRE_PYTHON_MODULE("ezdxf");
    EXPECT_EQ(PythonOutput(kEzdxfScript, Save(PeerDesign(), "texts.dxf")),
              "audit 0 0\n"
              "style Standard 'txt' []\n"
              "style Arial '' [(1000, 'Arial'), (1071, 0)]\n"
              "style Courier '' [(1000, 'Courier'), (1071, 0)]\n"
              "TEXT Demo Text 2.5 30 1 Arial 0 0 1,2\n"
              "TEXT \xCE\xB1\xCE\xB2 x 1 0 1 Arial 0 0 0,0\n"
              "TOLERANCE {\\Fgdt;j}%%v0.1%%v{\\Fgdt;A}%%v%%v%%v%%v MSSTYLE 0.5 5,5.5\n"
              "INSERT DOOR(50) [('COUNT', '7', 'Courier', 4, 2), ('OWNER', 'me', 'Courier', 0, 1)]\n"
              "ATTDEF DOOR(50) OWNER Owner nobody\n"
              "ATTDEF DOOR(50) COUNT  42\n");
}

#if DGN_HAVE_DXFLIB
struct TextReader : DL_CreationAdapter {
    std::vector<std::string> seen;
    void addText(const DL_TextData& d) override {
        seen.push_back("text " + d.text + " " + d.style + " " + std::to_string(d.height));
    }
    void addAttribute(const DL_AttributeData& d) override {
        seen.push_back("attrib " + d.tag + " " + d.text);
    }
    void addTextStyle(const DL_StyleData& d) override { seen.push_back("style " + d.name); }
};
#endif

TEST_F(BridgeTextPeers, DxflibReadsTheSameTextsStylesAndAttributes) {
#if DGN_HAVE_DXFLIB
    const std::string file = Save(PeerDesign(), "texts.dxf");
    TextReader reader;
    DL_Dxf dxf;
    ASSERT_TRUE(dxf.in(file, &reader));
    std::sort(reader.seen.begin(), reader.seen.end());
    EXPECT_EQ(reader.seen,
              (std::vector<std::string>{"attrib COUNT 7", "attrib OWNER me", "style Arial", "style Courier",
                                        "style Standard", "text Demo Text Arial 2.500000",
                                        "text \\U+03B1\\U+03B2\\U+0020\\U+0078 Arial 1.000000"}));
#else
    SKIP_MISSING_PEER("dxflib");
#endif
}

} // namespace bridge_text_peer_test
