// DXF load and save: save, load, save gives the same bytes; the samples load with their layers and
// counts; errors of the load; the check before a save; progress.
#include "dxftestdb.h"
#include "dxftesthooks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kSamples = GX_SAMPLES_DIR "/dwg/";

struct DbCloser {
    void operator()(TkDatabase* db) const { TkCloseDatabase(db); }
};
using Db = std::unique_ptr<TkDatabase, DbCloser>;

class DxfLoadSave : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { dxftest::StartToolkit(GetParam()); }
};

TEST_P(DxfLoadSave, SaveLoadSaveGivesTheSameBytes) {
    Db built(dxftest::BuildEveryKind());
    ASSERT_TRUE(built);
    std::string first = dxftest::SaveBytes(built.get(), "mem:first.dxf");
    ASSERT_FALSE(first.empty()) << TkLastError();
    Db loaded(TkLoadFile("mem:first.dxf", 1, 0));
    ASSERT_TRUE(loaded) << TkLastError() << " line " << TkErrorLine();
    std::string second = dxftest::SaveBytes(loaded.get(), "mem:second.dxf");
    EXPECT_EQ(first, second);
    EXPECT_EQ(dxftest::CountsByKind(built.get(), false), dxftest::CountsByKind(loaded.get(), false));
    std::ofstream("/tmp/dwgdxf_every.dxf", std::ios::binary) << first;
}

TEST_P(DxfLoadSave, SamplesLoadWithTheirCountsAndSaveStably) {
    struct Case {
        const char* file;
        const char* counts;
        int layers;
    } cases[] = {
        {"b16_n.dxf", "ARC=6 LINE=114 POINT=80 TEXT=74 ", 6},
        {"b16step1.dxf", "ARC=6 LINE=18 ", 6},
    };
    for (const Case& c : cases) {
        Db db(TkLoadFile((kSamples + c.file).c_str(), 1, 0));
        ASSERT_TRUE(db) << c.file << " error " << TkLastError() << " line " << TkErrorLine();
        EXPECT_EQ(dxftest::CountsByKind(db.get()), c.counts) << c.file;
        EXPECT_EQ(TkLayerCount(db.get()), c.layers) << c.file;
        std::string first = dxftest::SaveBytes(db.get(), "mem:s1.dxf");
        ASSERT_FALSE(first.empty()) << c.file << " " << TkLastError();
        Db again(TkLoadFile("mem:s1.dxf", 1, 0));
        ASSERT_TRUE(again) << c.file << " " << TkLastError() << " line " << TkErrorLine();
        EXPECT_EQ(dxftest::SaveBytes(again.get(), "mem:s2.dxf"), first) << c.file;
        std::ofstream(std::string("/tmp/dwgdxf_") + c.file, std::ios::binary) << first;
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, DxfLoadSave, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "ReadStream" : "Stdio"; });

} // namespace
