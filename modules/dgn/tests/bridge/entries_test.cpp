// The bridge's entry points: initialisation on the bridge's behalf and by the caller, the adinit
// names, the conversion's argument and state checks, the model's mode and shared cells around a run,
// the release of a result, and the lock that a free waits for while a conversion holds it.
#include "bridgefixture.h"

#include "bridge/br2errors.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace bridge_entries_test {

using namespace bridgetest;
using Dgn8::DesignBuilder;

// The toolkit is left to the bridge: hooks installed, nothing initialised.
class BridgeEntries : public ::testing::Test {
protected:
    void SetUp() override {
        Dgn8::Ledger::SetPoison(true);
        InstallToolkitHooks();
        TkShutdown();
    }
    void TearDown() override {
        // Back to no initialisation by the bridge, and no toolkit.
        BR2Initialize(nullptr);
        TkShutdown();
        Dgn8::Ledger::SetPoison(false);
        EXPECT_EQ(Dgn8::Ledger::LiveReport(), "");
    }
    // Leaves the bridge neither caller-owned nor counting.
    void Uninitialise() {
        ASSERT_EQ(BR2Initialize(TempFolder().c_str()), 0u);
        ASSERT_EQ(BR2Terminate(), 0u);
        ASSERT_FALSE(TkIsInitialized());
    }
};

TEST_F(BridgeEntries, AdinitNamesFromPathsWithEitherSeparator) {
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"adinit.dat", "adinit.dat"}, // no separator: as given
        {"other.dat", "other.dat"},
        {"/opt/tk/", "/opt/tk/adinit.dat"}, // trailing separator
        {"C:\\tk\\", "C:\\tk\\adinit.dat"},
        {"/opt/tk/ADINIT.DAT", "/opt/tk/ADINIT.DAT"}, // last component adinit.dat in any case
        {"C:\\tk\\AdInit.Dat", "C:\\tk\\AdInit.Dat"},
        {"/opt/tk", "/opt/tk/adinit.dat"}, // a folder
        {"C:\\tk", "C:\\tk\\adinit.dat"},
        {"/opt\\tk", "/opt\\tk\\adinit.dat"}, // the last separator decides
        {"/opt/adinit.dat.old", "/opt/adinit.dat.old/adinit.dat"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BR2AdinitName(c.path), c.name) << c.path;
}

TEST_F(BridgeEntries, InitialiseFromFoldersAndFilesAndTerminateByCount) {
    const std::string folder = TempFolder().string();
    std::string backslashed = folder;
    for (char& c : backslashed)
        if (c == '/') c = '\\';
    // A last component adinit.dat in capitals is used unchanged (this file system tells case apart).
    std::filesystem::create_directories(TempFolder() / "caps");
    std::filesystem::copy_file(TempFolder() / "adinit.dat", TempFolder() / "caps" / "ADINIT.DAT",
                               std::filesystem::copy_options::overwrite_existing);
    const std::string paths[] = {folder, folder + "/", backslashed + "\\", folder + "/caps/ADINIT.DAT"};
    for (const std::string& path : paths) {
        const long before = TkGetCounters().initialisations;
        EXPECT_EQ(BR2Initialize(path.c_str()), 0u) << path;
        EXPECT_EQ(TkGetCounters().initialisations, before + 1) << path;
        EXPECT_EQ(TkOptionWord(), 0u);
        // A second initialisation only counts; the toolkit stays up until the last terminate.
        EXPECT_EQ(BR2Initialize(path.c_str()), 0u);
        EXPECT_EQ(TkGetCounters().initialisations, before + 1);
        EXPECT_EQ(BR2Terminate(), 0u);
        EXPECT_TRUE(TkIsInitialized());
        EXPECT_EQ(BR2Terminate(), 0u);
        EXPECT_FALSE(TkIsInitialized()) << path;
    }
    // A bare file name is taken relative to the current directory.
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(TempFolder());
    EXPECT_EQ(BR2Initialize("adinit.dat"), 0u);
    std::filesystem::current_path(cwd);
    EXPECT_TRUE(TkIsInitialized());
    EXPECT_EQ(BR2Terminate(), 0u);
    // Nothing left to end.
    EXPECT_EQ(BR2Terminate(), br2::kInternalError);
    // A missing adinit file is the toolkit's 182: 2, and nothing is counted.
    EXPECT_EQ(BR2Initialize((folder + "/missing/").c_str()), br2::kFileNotFound);
    EXPECT_FALSE(TkIsInitialized());
    EXPECT_EQ(BR2Terminate(), br2::kInternalError);
}

TEST_F(BridgeEntries, ToolkitErrorsMapToBridgeCodes) {
    EXPECT_EQ(br2::MapToolkitError(TK_OK), 0u);
    EXPECT_EQ(br2::MapToolkitError(TK_ERR_FILE_NOT_FOUND), 2u);
    for (int error :
         {TK_ERR_READ, TK_ERR_NO_MEMORY, TK_ERR_NOT_INITIALISED, TK_ERR_BAD_ARGUMENT, TK_ERR_DUPLICATE_NAME})
        EXPECT_EQ(br2::MapToolkitError(error), 1359u) << error;
}

TEST_F(BridgeEntries, CallerOwnedToolkitIsNeverTouchedAndArgumentsAreChecked) {
    Uninitialise();
    DesignBuilder builder;
    std::shared_ptr<Dgn8::Design> design = builder.Build();
    TkDatabase* db = reinterpret_cast<TkDatabase*>(&db); // a stale value the call clears
    // Neither caller-owned nor initialised by the bridge.
    EXPECT_EQ(BR2ConvertModel(design->Model(0), &db, nullptr), br2::kNotInitialised);
    EXPECT_EQ(db, nullptr);
    EXPECT_EQ(BR2ConvertModelWithFolder(design->Model(0), &db, "/images"), br2::kNotInitialised);

    const TkCounters before = TkGetCounters();
    EXPECT_EQ(BR2Initialize(nullptr), 0u);
    EXPECT_EQ(BR2Terminate(), 0u);
    EXPECT_EQ(BR2Terminate(), 0u); // still the caller's toolkit
    EXPECT_EQ(TkGetCounters().initialisations, before.initialisations);
    EXPECT_EQ(TkGetCounters().shutdowns, before.shutdowns);

    EXPECT_EQ(BR2ConvertModel(design->Model(0), nullptr, nullptr), br2::kInvalidParameter);
    db = reinterpret_cast<TkDatabase*>(&db);
    EXPECT_EQ(BR2ConvertModel(nullptr, &db, nullptr), br2::kInvalidParameter);
    EXPECT_EQ(db, nullptr);

    // Freeing nothing: 87, with the pointer as it was.
    EXPECT_EQ(BR2FreeDatabase(nullptr), br2::kInvalidParameter);
    EXPECT_EQ(BR2FreeDatabase(&db), br2::kInvalidParameter);
    EXPECT_EQ(db, nullptr);
}

// A caller's tuner that looks at the model while the bridge converts it.
class WatchingTuner : public BR2Dgn2DwgTuner {
public:
    Dgn8::IDPModel* model = nullptr;
    Dgn8::IDPSharedCellList* cells = nullptr;
    std::vector<int32_t> modes;
    std::vector<bool> bound;

    uint8_t GetSkipElement(int, int*) override {
        modes.push_back(model->GetMode());
        Dgn8::IDPModel* boundModel = nullptr;
        bound.push_back(cells->GetBoundModel(&boundModel) == 0 && boundModel == model);
        if (boundModel) boundModel->Release();
        return 0;
    }
};

TEST_F(BridgeEntries, TheModelIsInModeTwoWithItsSharedCellsBoundOnlyDuringTheRun) {
    ASSERT_EQ(BR2Initialize(TempFolder().c_str()), 0u);
    for (bool withList1 : {true, false}) {
        DesignBuilder builder;
        builder.BeginSharedCellDefinition("DEF").Line({0, 0, 0}, {1, 0, 0}).End();
        builder.Line({0, 0, 0}, {1, 1, 0});
        if (!withList1) builder.WithoutList(1);
        std::shared_ptr<Dgn8::Design> design = builder.Build();
        Dgn8::IDPModel* model = design->Model(0);
        model->SetMode(7);
        Dgn8::Ref<Dgn8::IDPSharedCellList> cells(Dgn8::Query<Dgn8::IDPSharedCellList>(design->FileObject()));
        ASSERT_TRUE(cells);
        WatchingTuner tuner;
        tuner.model = model;
        tuner.cells = cells.Get();
        TkDatabase* db = nullptr;
        const Dgn8::Error code = BR2ConvertModel(model, &db, &tuner);
        EXPECT_EQ(code, withList1 ? 0u : 8u);
        EXPECT_EQ(tuner.modes, std::vector<int32_t>{2});
        EXPECT_EQ(tuner.bound, std::vector<bool>{true});
        EXPECT_EQ(model->GetMode(), 7);
        Dgn8::IDPModel* boundModel = nullptr;
        EXPECT_EQ(cells->GetBoundModel(&boundModel), br2::kNotFound);
        EXPECT_EQ(db != nullptr, withList1);
        if (db) {
            EXPECT_EQ(BR2FreeDatabase(&db), 0u);
        }
        EXPECT_EQ(db, nullptr);
    }
    EXPECT_EQ(TkGetCounters().liveDatabases, 0);
    EXPECT_EQ(BR2Terminate(), 0u);
}

// A caller's tuner that holds the conversion inside its first question until it is let go.
class BlockingTuner : public BR2Dgn2DwgTuner {
public:
    std::mutex mutex;
    std::condition_variable changed;
    bool inside = false;
    bool letGo = false;

    uint8_t GetSkipElement(int, int*) override {
        std::unique_lock<std::mutex> lock(mutex);
        inside = true;
        changed.notify_all();
        changed.wait(lock, [&] { return letGo; });
        return 0;
    }
};

TEST_F(BridgeEntries, AFreeWaitsWhileAConversionHoldsTheLock) {
    ASSERT_EQ(BR2Initialize(nullptr), 0u);
    int16_t error = 0;
    ASSERT_TRUE(TkInitialize((TempFolder() / "adinit.dat").c_str(), &error));
    DesignBuilder first, second;
    first.Line({0, 0, 0}, {1, 0, 0});
    std::shared_ptr<Dgn8::Design> design = first.Build();
    TkDatabase* other = nullptr;
    {
        std::shared_ptr<Dgn8::Design> secondDesign = second.Build();
        ASSERT_EQ(BR2ConvertModel(secondDesign->Model(0), &other, nullptr), 0u);
    }

    BlockingTuner tuner;
    TkDatabase* converted = nullptr;
    std::thread conversion([&] { EXPECT_EQ(BR2ConvertModel(design->Model(0), &converted, &tuner), 0u); });
    {
        std::unique_lock<std::mutex> lock(tuner.mutex);
        tuner.changed.wait(lock, [&] { return tuner.inside; });
    }
    std::atomic<bool> freed{false};
    std::thread release([&] {
        EXPECT_EQ(BR2FreeDatabase(&other), 0u);
        freed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(freed); // waiting for the conversion's lock
    {
        std::lock_guard<std::mutex> lock(tuner.mutex);
        tuner.letGo = true;
    }
    tuner.changed.notify_all();
    conversion.join();
    release.join();
    EXPECT_TRUE(freed);
    EXPECT_EQ(other, nullptr);
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(BR2FreeDatabase(&converted), 0u);
    EXPECT_EQ(TkGetCounters().liveDatabases, 0);
}

} // namespace bridge_entries_test
