// DGN solids on the import road (DGNREAD, the DGN library's V7 reader, the bridge and the host's DWG
// translator): without the host's 3D modeller the tuner answers solid mode 0 and the sample's two
// solids arrive as wireframe blocks inserted into model space; with it they become 3DSOLIDs, which the
// host's DWG translator does not restore.
#include "translatorfixture.h"

#include "dgnlib/design.h"
#include "dwgdb/dwgdb.h"

#include <coredb.h>
#include <hostapp.h>
#include <modeler3d.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace solidimport_test {

class SolidImport : public TranslatorHostTest {
protected:
    void SetUp() override {
        TranslatorHostTest::SetUp();
        HostSetPlugInDir(GX_MODULE_DIR);
        Dgn8::Registry::Clear();
        TkResetCounters();
    }
    void TearDown() override {
        module_.reset();
        Dgn8::Registry::Clear();
        HostSetPlugInDir("");
        HostSet3DModelerAvailable(true);
        TranslatorHostTest::TearDown();
    }
    int Read(const std::string& path) {
        if (!module_) module_ = translatortest::LoadModule("DgnTranslator.so");
        return module_->Read(path.c_str(), 0, 0, d_, app_, nullptr, 0);
    }
    std::vector<std::string> BlockNames() const {
        std::vector<std::string> names;
        TableStruct* blocks = BlocksFromDrawing(d_);
        char name[260];
        HostPosition pos = 0;
        for (TableEntry e = TableEntryFirst(blocks, &pos); e != 0; e = TableEntryNext(blocks, &pos))
            if (TableEntryGetName(blocks, e, name, sizeof name) > 0) names.emplace_back(name);
        return names;
    }

    std::unique_ptr<HostTranslator> module_;
};

TEST_F(SolidImport, WithoutTheModellerTheSampleSolidsBecomeBlocks) {
    const std::string sample = std::string(GX_SAMPLES_DIR) + "/dgn/dgnlib_e4.dgn";
    if (!std::filesystem::exists(sample)) GTEST_SKIP() << "no samples at " << GX_SAMPLES_DIR;
    HostSet3DModelerAvailable(false);
    ASSERT_EQ(Read(sample), 1);
    const std::vector<GraphicStruct*> inserts = ModelGraphics(GRAPHIC_KIND_INSERT);
    EXPECT_EQ(inserts.size(), 2u);
    EXPECT_EQ(ModelGraphics().size(), 2u);
    std::vector<std::string> solids;
    for (const std::string& name : BlockNames())
        if (name.rfind("Solid(", 0) == 0) solids.push_back(name);
    EXPECT_EQ(solids, (std::vector<std::string>{"Solid(19264)", "Solid(20604)"}));

    // With the modeller the solids are 3DSOLIDs, which the DWG translator skips.
    HostDrawingClose(&d_);
    d_ = HostDrawingNew(app_);
    HostSet3DModelerAvailable(true);
    ASSERT_EQ(Read(sample), 1);
    EXPECT_TRUE(ModelGraphics().empty());
}

} // namespace solidimport_test
