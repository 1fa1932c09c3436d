// The host's own drawing file through gxhost: convert writes and reads it without a translator, info
// reads it, and a damaged one is refused naming the file and why.
#include "commands.h"
#include "test_util.h"

#include "hostapp.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using gxhost_test::TempDir;
using gxhost_test::WriteFile;

struct Result {
    int exit;
    std::string out, err;
};

Result Gxhost(std::vector<std::string> args) {
    args.insert(args.begin(), {"--modules", GX_MODULE_DIR});
    std::ostringstream out, err;
    const int exit = gxhost::Run(args, "", out, err);
    return {exit, out.str(), err.str()};
}

// A dump without its first line (the file's name and kind).
std::string Body(const std::string& dump) {
    return dump.substr(dump.find('\n') + 1);
}

class OwnDrawingRuns : public testing::Test {
protected:
    void SetUp() override {
        HostSetHomeDir(home_.Path());
        HostMeterSetQuiet(true);
    }
    TempDir home_;
    TempDir work_;
};

TEST_F(OwnDrawingRuns, ConvertWritesAndReadsTheHostsOwnFile) {
    const std::string stl = std::string(GX_SOURCE_DIR) + "/modules/stl/tests/data/pyramid.stl";
    const std::string gxd = work_.File("plan.gxd");
    Result r = Gxhost({"convert", stl, gxd});
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.out.find("-> " + gxd + " (host drawing)"), std::string::npos) << r.out;
    const Result fromStl = Gxhost({"info", "--dump", stl});
    r = Gxhost({"info", "--dump", gxd});
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out.rfind(gxd + " (host drawing)\nmodel space: ", 0), 0u) << r.out;
    EXPECT_EQ(Body(r.out), Body(fromStl.out));
    r = Gxhost({"convert", gxd, work_.File("copy.gxd")});
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.out.find(gxd + " (host drawing) -> "), std::string::npos) << r.out;
    r = Gxhost({"convert", gxd, work_.File("back.stl")});
    EXPECT_EQ(r.exit, 0) << r.err;
}

TEST_F(OwnDrawingRuns, InfoOnADamagedFileExitsOneNamingTheFileAndWhy) {
    const std::string bad = work_.File("bad.gxd");
    WriteFile(bad, "not a compound file\n");
    const Result r = Gxhost({"info", bad});
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find(bad), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("no compound file"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

} // namespace
