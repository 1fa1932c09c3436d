// A fresh database on the started toolkit for each test, with its model space and one entity
// header and body to fill (Start) and add there (Add).
#pragma once

#include "dxftestdb.h"

#include <gtest/gtest.h>

namespace dxftest {

class EntityTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartToolkit(true);
        Reset();
    }
    // A new empty database in place of the test's.
    void Reset() {
        db.reset(TkNewDatabase(nullptr, nullptr, 0, 7));
        ASSERT_TRUE(db);
        TkHandle model{};
        TkSpaceBlockHandle(db.get(), &model, 1);
        TkBlockRecord r{};
        TkGetBlockRecord(db.get(), model, &r);
        space = r.entities;
    }
    TkEntityBody& Start(int kind) {
        header = TkEntityHeader{};
        header.kind = static_cast<int16_t>(kind);
        EXPECT_TRUE(TkEntityDefaults(db.get(), &header, &body));
        return body;
    }
    bool Add() { return TkAddEntity(db.get(), space, &header, &body) != 0; }

    Db db;
    TkEntityList* space = nullptr;
    TkEntityHeader header{};
    TkEntityBody body;
};

} // namespace dxftest
