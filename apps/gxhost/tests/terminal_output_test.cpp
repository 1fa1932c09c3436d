// What gxhost prints is for a terminal: info names the kinds a user knows and a drawing's names in
// UTF-8, --dump writes coordinates that read back exactly, and the palette builder's registration log
// shows only as trace lines (GX_TRACE=1), formatted.
#include "gxhostrun.h"
#include "test_util.h"

#include "hostapp.h"

#include <commandtest.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>

namespace terminal_output_test {

using gxhost_test::Gxhost;
using gxhost_test::Result;
using gxhost_test::TempDir;

class TerminalOutput : public gxhost_test::HostRunTest {};

// A host drawing of each kind of outline on a layer whose name holds a letter of the ANSI page, with a
// point that six significant digits would merge with its neighbour; saved as the host's own file.
std::string KindsDrawing(const std::string& path) {
    AppStruct* app = AppGetCurrentApp();
    DrawingStruct* d = HostDrawingNew(app);
    const TableEntry layer = LayerNew(d, "Zo\xeb", 1, 0, 0, 0, HOST_LINESTYLE_SOLID, 1, 0.0);
    auto add = [&](int kind, std::initializer_list<std::array<double, 3>> points, bool closed, const char* method) {
        GraphicStruct* g = GraphicNewEx(nullptr, -1, kind, 0, 1);
        GraphicSetLayer(g, layer);
        if (method) GraphicSetRegenMethod(g, RegenMethodFromName(app, method));
        VertexStruct* v = VertexNewEx();
        for (const auto& p : points) {
            VertexSet(v, p[0], p[1], p[2]);
            GraphicVertexAdd(g, v);
        }
        VertexDispose(&v);
        if (closed) GraphicRecSetClosed(g, GRAPHIC_CLOSED);
        GraphicAdd(DrawingGetModelRoot(d), g);
    };
    add(GRAPHIC_KIND_CUSTOM, {{{1000005, 1000010, 0.1}}, {{1000010, 1000005, 0.1}}}, false, nullptr); // a line
    add(GRAPHIC_KIND_CUSTOM, {{{0, 0, 0}}, {{5, 0, 0}}, {{5, 5, 0}}}, false, nullptr);                 // a polyline
    add(GRAPHIC_KIND_CUSTOM, {{{0, 0, 0}}, {{5, 0, 0}}, {{5, 5, 0}}, {{0, 0, 0}}}, true, nullptr);     // a shape
    add(GRAPHIC_KIND_CUSTOM, {{{0, 0, 0}}, {{10, 0, 0}}, {{5, 3, 0}}}, false, "KVW25DimLin");
    char error[1024] = "";
    const bool saved = GraphicFileSaveEx(nullptr, d, app, path.c_str(), 0, error, sizeof error, 33, 0, nullptr);
    HostDrawingClose(&d);
    return saved ? std::string() : std::string(error[0] ? error : "not saved");
}

TEST_F(TerminalOutput, InfoNamesKindsAndNamesAsTheTerminalReadsThemAndDumpsExactCoordinates) {
    const std::string gxd = work_.File("kinds.gxd");
    ASSERT_EQ(KindsDrawing(gxd), "");
    Result r = Gxhost({"info", gxd});
    ASSERT_EQ(r.exit, 0) << r.err;
    for (const char* line : {"  line: 1\n", "  polyline: 1\n", "  shape: 1\n", "  linear dimension: 1\n",
                             "layers: 2 (0, Zo\u00eb)\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    EXPECT_EQ(r.out.find("custom"), std::string::npos) << r.out;

    r = Gxhost({"info", "--dump", gxd});
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.out.find("(1000005 1000010 0.1) (1000010 1000005 0.1)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"Zo\u00eb\""), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Zo\xeb\""), std::string::npos) << "no byte of the ANSI page reaches the terminal";

    // A solid read from IGES is a body.
    r = Gxhost({"info", std::string(GX_SOURCE_DIR) + "/apps/gxhost/tests/data/cylinder.igs"});
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.out.find("  body: 1\n"), std::string::npos) << r.out;
}

// The builder's scan writes tagged lines to standard output; the host reads them back as trace lines of
// the add-in, shown (formatted, without the tags) on standard error only while GX_TRACE is 1.
TEST_F(TerminalOutput, TheRegistrationLogIsATraceLineFormatted) {
    std::string output;
    ASSERT_EQ(translatortest::RunCommand(gxhost_test::GxhostCommand(home_.Path(), "register PaletteBuilder"), output),
              0)
        << output;
    for (const char* trace : {"0", "1"}) {
        SCOPED_TRACE(trace);
        const std::string command = gxhost_test::GxhostCommand(home_.Path(), "palettes", std::string("GX_TRACE=") + trace);
        std::string out, both;
        // Standard output alone (the runner joins standard error to what it reads).
        ASSERT_EQ(translatortest::RunCommand("(" + command + " 2>/dev/null)", out), 0) << out;
        ASSERT_EQ(translatortest::RunCommand(command, both), 0) << both;
        EXPECT_EQ(out.find("Korvan"), std::string::npos) << out;
        EXPECT_EQ(both.find("<fstr>"), std::string::npos) << both;
        EXPECT_EQ(both.find("<arg>"), std::string::npos) << both;
        const bool shown = both.find("): Korvan starts to register _ExternalPalettes_ ...\n") != std::string::npos &&
                           both.find("): Korvan finished registration of _ExternalPalettes_  from CommandConsole.so ...\n") !=
                               std::string::npos;
        EXPECT_EQ(shown, std::string(trace) == "1") << both;
        EXPECT_NE(out.find("builder 0  Tools|Palettes|Bimerra Console#CMD_KVCONSOLE"), std::string::npos) << out;
    }
}

} // namespace terminal_output_test
