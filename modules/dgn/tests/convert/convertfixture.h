// The solid converters' tests: a fresh toolkit database for each test with a conversion record on
// its model space, a hook that records its calls and gives handles and a layer (as the bridge's
// wrapper does), a walk of what a list holds, and the save of the database as a DXF file in the
// tests' output folder.
#pragma once

#include "convert/sdaconverter.h"
#include "import/toolkitio.h"

#include "dwgdb/dwgdb.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace convertfixture {

struct Entity {
    TkEntityHeader header;
    TkEntityBody body;
};

// Records the calls and gives each entity a new handle and the layer it was made with.
class RecordingHook : public SDA::HeaderConverter {
public:
    int ApplyProperties(TkDatabase* database, TkEntityHeader* header) override {
        kinds.push_back(header->kind);
        TkNextHandle(database, &header->handle);
        header->layer = layer;
        return 0;
    }
    bool GetColor(uint32_t* color) override {
        if (color) *color = 3;
        return true;
    }

    std::vector<int16_t> kinds;
    TkHandle layer{};
};

inline SDA::Vector Point(const double* p) {
    return {p[0], p[1], p[2]};
}

class ConvertTest : public ::testing::Test {
protected:
    void SetUp() override {
        TkHooks hooks{};
        FillToolkitHooks(hooks);
        TkSetHooks(&hooks);
        if (!TkIsInitialized()) {
            const std::string adinit =
                (std::filesystem::temp_directory_path() / ("gx-convert-adinit-" + std::to_string(getpid())))
                    .string();
            std::ofstream(adinit) << "adinit";
            int16_t error = 0;
            ASSERT_TRUE(TkInitialize(adinit.c_str(), &error)) << error;
            std::remove(adinit.c_str());
        }
        db = TkNewDatabase(nullptr, nullptr, 0, 7);
        ASSERT_TRUE(db);
        ASSERT_TRUE(TkSpaceBlockHandle(db, &model, 1));
        TkBlockRecord record{};
        ASSERT_TRUE(TkGetBlockRecord(db, model, &record));
        modelList = record.entities;
        InitConversionInfo(&info);
        info.database = db;
        info.owner = model;
        info.entities = modelList;

        TkTableRecord layer{};
        TkLayerDefaults(db, &layer);
        std::snprintf(layer.name, sizeof layer.name, "%s", "Solids");
        ASSERT_TRUE(TkAddLayer(db, &layer));
        hook.layer = layer.handle;
    }
    void TearDown() override {
        TkFailNthAdd(0);
        converter.reset();
        if (db) TkCloseDatabase(db);
    }

    // A converter of the kind on this database, with the recording hook.
    SDA::SDAConverter* Make(int kind, bool withHook = true) {
        SDA::SDAConverter* made = nullptr;
        EXPECT_EQ(SDA::CreateConverter(kind, db, &made), 0);
        converter.reset(made);
        if (made && withHook) made->SetEntityHook(&hook);
        return made;
    }

    std::vector<Entity> List(TkEntityList* list) const {
        std::vector<Entity> out;
        TkRewindEntities(db, list);
        Entity e{};
        while (TkNextEntity(db, list, &e.header, &e.body))
            out.push_back(e);
        return out;
    }
    std::vector<Entity> Model() const { return List(modelList); }
    static std::vector<int16_t> Kinds(const std::vector<Entity>& entities) {
        std::vector<int16_t> kinds;
        for (const Entity& e : entities)
            kinds.push_back(e.header.kind);
        return kinds;
    }
    static long Count(const std::vector<Entity>& entities, int16_t kind) {
        long n = 0;
        for (const Entity& e : entities)
            n += e.header.kind == kind;
        return n;
    }
    // The block an INSERT references, and its entities.
    std::vector<Entity> BlockOf(const Entity& insert, TkBlockRecord* out = nullptr) const {
        TkBlockRecord record{};
        EXPECT_TRUE(TkGetBlockRecord(db, insert.body.insert.block, &record));
        if (out) *out = record;
        return record.entities ? List(record.entities) : std::vector<Entity>{};
    }
    // The entities of the only INSERT's block in model space, between BLOCK and ENDBLK.
    std::vector<Entity> OnlyBlockMembers() const {
        const std::vector<Entity> model = Model();
        EXPECT_EQ(Kinds(model), std::vector<int16_t>{TK_INSERT});
        if (model.size() != 1) return {};
        std::vector<Entity> block = BlockOf(model[0]);
        EXPECT_GE(block.size(), 2u);
        if (block.size() < 2) return {};
        EXPECT_EQ(block.front().header.kind, TK_BLOCK);
        EXPECT_EQ(block.back().header.kind, TK_ENDBLK);
        return {block.begin() + 1, block.end() - 1};
    }

    // Saves the database as NAME.dxf in the tests' output folder and answers its path.
    std::string Save(const std::string& name) const {
        const std::filesystem::path dir =
            std::filesystem::path(GX_BIN_DIR) / ".." / "test-output" / "convert";
        std::filesystem::create_directories(dir);
        const std::string path = (dir / (name + ".dxf")).string();
        EXPECT_TRUE(TkSaveFile(db, path.c_str(), 0, 7, 1, 12, 1, 1)) << "error " << TkLastError();
        return path;
    }

    TkDatabase* db = nullptr;
    TkHandle model{};
    TkEntityList* modelList = nullptr;
    SDA::ConversionInfo info;
    RecordingHook hook;
    std::unique_ptr<SDA::SDAConverter> converter;
};

} // namespace convertfixture
