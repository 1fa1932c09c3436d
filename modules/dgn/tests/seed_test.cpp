#include "v7/isffseed.h"
#include "v7/isffstream.h"

#include "streams/memorybuff.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string Generated(int is3D) {
    CIsffOutStream out;
    out.OpenMemory();
    WriteSeedDesignFile(out, is3D);
    const char* data = out.GetMemoryData();
    return std::string(data, out.GetMemorySize());
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The seeds in the module are the ones this code makes. With GX_WRITE_SEEDS set, the test writes
// them into the resource folder first (to regenerate them after a change).
TEST(Seeds, TheModulesSeedsAreTheGeneratedOnes) {
    for (int is3D : {0, 1}) {
        std::string path = std::string(DGN_RES_DIR) + (is3D ? "/seed3d.dgn" : "/seed2d.dgn");
        std::string generated = Generated(is3D);
        if (std::getenv("GX_WRITE_SEEDS")) std::ofstream(path, std::ios::binary) << generated;
        EXPECT_EQ(generated.size(), is3D ? 12572u : 10908u);
        EXPECT_TRUE(ReadFile(path) == generated) << path << " differs from the generator's output";
        CMemoryBuffWithPosition resource;
        ASSERT_EQ(resource.LoadSeed(!is3D), 1);
        EXPECT_TRUE(std::string(resource.GetData(), resource.GetSize()) == generated) << "the module's RCDATA";
    }
}

} // namespace
