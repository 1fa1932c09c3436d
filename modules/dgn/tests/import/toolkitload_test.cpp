// DXF drawings loaded by the DWG toolkit through the module's own hooks: the read stream takes each
// block once, in order, and its failures pass through the toolkit's loader as the framework's
// exceptions, leaving no file open, no block allocated and no database alive; drawings of another
// writer load with a handle per record.
#include "commandtest.h"
#include "ezdxfdrawings.h"
#include "import/toolkitfiles.h"
#include "import/toolkitio.h"
#include "import/toolkitreadstream.h"

#include "raisetest.h"

#include "dwgdb/dwgdb.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace toolkitload_test {

toolkitfiles::CountingFiles* g_files = nullptr;

void* OpenOnCountingFiles(const char* path) {
    return ToolkitStreamOpen(path, *g_files);
}

const std::string kSample = std::string(GX_SAMPLES_DIR) + "/dwg/b16step1.dxf";

class ToolkitLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_SAMPLE(kSample);
        TkHooks hooks{};
        FillToolkitHooks(hooks);
        hooks.stream.open = &OpenOnCountingFiles;
        g_files = &files;
        TkSetHooks(&hooks);
        int16_t error = 0;
        ASSERT_TRUE(TkInitialize(adinit.Path().c_str(), &error));
        ASSERT_EQ(error, 0);
        TkAcceptAllVersions(1);
        TkInstallStandardLoadCallbacks();
        live = TkGetCounters().liveDatabases;
    }
    void TearDown() override {
        if (TkIsInitialized()) TkShutdown();
        g_files = nullptr;
    }

    // The model space's entity count of the sample loaded now, or -1 when it does not load.
    long LoadSample() {
        TkDatabase* db = TkLoadFile(kSample.c_str(), 1, 0);
        if (!db) return -1;
        TkHandle model{};
        TkSpaceBlockHandle(db, &model, 1);
        const long count = TkCountBlockEntities(db, model);
        TkCloseDatabase(db);
        return count;
    }

    toolkitfiles::TempFile adinit{"adinit", {'a'}};
    toolkitfiles::CountingFiles files;
    long live = 0;
};

TEST_F(ToolkitLoadTest, ASampleLoadsReadingEachBlockOnceInOrder) {
    const auto size = std::filesystem::file_size(kSample);
    EXPECT_EQ(LoadSample(), 24); // 18 LINE and 6 ARC
    EXPECT_EQ(files.seeks, 0); // reading in order never seeks
    // Each block once, and the read that finds the end.
    EXPECT_EQ(static_cast<uintmax_t>(files.reads), size / 8192 + 2);
    EXPECT_EQ(files.openFiles, 0);
    EXPECT_EQ(files.liveBlocks, 0);
}

TEST_F(ToolkitLoadTest, StreamFailuresPassThroughTheLoaderAndLeaveNothingHeld) {
    struct Case {
        const char* what;
        int failAllocation;
        int failRead;
        int code;
    };
    const Case cases[] = {
        {"the block buffers cannot be allocated", 2, 0, -31753},
        {"the first read fails", 0, 1, -31754},
        {"a later read fails", 0, 2, -31754},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        files.failAllocation = c.failAllocation ? files.allocations + c.failAllocation : 0;
        files.failRead = c.failRead ? files.reads + c.failRead : 0;
        EXPECT_EQ(raisetest::FilterCode([&] { LoadSample(); }), c.code);
        EXPECT_EQ(files.openFiles, 0);
        EXPECT_EQ(files.liveBlocks, 0);
        EXPECT_EQ(TkGetCounters().liveDatabases, live);
    }
    files.failAllocation = files.failRead = 0;
    EXPECT_EQ(LoadSample(), 24); // the toolkit is still sound
}

// Drawings ezdxf wrote, their handles from 1 up where the new database has records of its own: each
// loads through the module's read stream with a handle per record, and saves.
TEST_F(ToolkitLoadTest, DrawingsOfAnotherWriterLoadWithAHandlePerRecord) {
    REQUIRE_PYTHON_MODULE("ezdxf");
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tkload_ezdxf_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(ezdxfdrawings::Make(dir.string()));
    for (const char* version : ezdxfdrawings::kVersions) {
        TkDatabase* db = TkLoadFile((dir / (std::string(version) + ".dxf")).string().c_str(), 1, 0);
        EXPECT_EQ(files.openFiles, 0);
        if (!db) {
            ADD_FAILURE() << version << ": " << TkLastError() << " line " << TkErrorLine();
            continue;
        }
        EXPECT_EQ(TkCheck(db), 0u) << version << " at " << std::hex << TkHandleValue(TkErrorHandle());
        EXPECT_TRUE(TkSaveFile(db, (dir / "saved.dxf").string().c_str(), 0, 7, 1, 12, 1, 1))
            << version << ": " << TkLastError();
        TkCloseDatabase(db);
    }
    EXPECT_EQ(files.liveBlocks, 0);
    std::filesystem::remove_all(dir);
}

} // namespace toolkitload_test
