// The framework around each test: started and ended, with the allocator's ledger on for the whole
// program, so that every block a test leaves behind shows. Also a test class with fields of each
// filer type and a setter that runs the write check.
#pragma once

#include "dwgobj/dwgobj.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

// The ledger is on before the framework makes anything.
inline const bool kDwgObjLedgerOn = odrxSetLedger(true);

// A registered object class of the tests: "GXTESTTHING".
class TestThing : public OdDbObject {
    DWGOBJ_DECLARE_MEMBERS(TestThing)
public:
    TestThing();
    ~TestThing() override;
    OdResult dwgInFields(OdDbDwgFiler* filer) override;
    void dwgOutFields(OdDbDwgFiler* filer) const override;
    OdResult dxfInFields(OdDbDxfFiler* filer) override;
    void dxfOutFields(OdDbDxfFiler* filer) const override;

    // With the write check.
    void setCount(OdInt16 count);
    OdInt16 count() const;

    OdInt16 m_count = 0;
    double m_size = 0.5;
    OdString m_name;
    OdGePoint3d m_where;
};
using TestThingPtr = OdSmartPtr<TestThing>;

// A class of the tests derived from TestThing: "GXTESTCHILD".
class TestChild : public TestThing {
    DWGOBJ_DECLARE_MEMBERS(TestChild)
public:
    TestChild();
    ~TestChild() override;
};

class DwgObj : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(odrxLedgerOn());
        m_live = odrxAllocCounts().liveBlocks;
        m_foreign = odrxAllocCounts().foreignFrees;
        ASSERT_EQ(odInitialize(), eOk);
        TestThing::rxInit();
        TestChild::rxInit();
    }
    void TearDown() override {
        if (TestChild::desc()) TestChild::rxUninit();
        if (TestThing::desc()) TestThing::rxUninit();
        odUninitialize();
        EXPECT_FALSE(odIsInitialized());
        EXPECT_EQ(odrxAllocCounts().liveBlocks, m_live) << "blocks left alive";
        EXPECT_EQ(odrxAllocCounts().foreignFrees, m_foreign) << "frees of blocks the allocator never gave";
    }

    // Foreign frees a test makes on purpose.
    void ExpectForeignFrees(OdUInt64 n) { m_foreign += n; }

    // A fresh file name in the temporary folder.
    static std::string TempFile(const std::string& name) {
        const auto dir = std::filesystem::temp_directory_path() / ("dwgobj_tests_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        return (dir / name).string();
    }

private:
    OdUInt64 m_live = 0;
    OdUInt64 m_foreign = 0;
};

// The groups of a tag filer as "code text" strings.
inline std::vector<std::string> GroupsOf(const OdDxfTagFiler& filer, OdUInt32 first = 0) {
    std::vector<std::string> out;
    for (OdUInt32 i = first; i < filer.groupCount(); ++i) {
        const OdDxfTagFiler::Group g = filer.group(i);
        out.push_back(std::to_string(g.code) + " " + std::string(g.text));
    }
    return out;
}

// Fills a tag filer with groups given as "code text" strings, to be read.
inline void SetGroups(OdDxfTagFiler& filer, const std::vector<std::string>& groups) {
    filer.clear();
    for (const std::string& g : groups) {
        const size_t blank = g.find(' ');
        filer.appendRaw(std::stoi(g.substr(0, blank)), blank == std::string::npos ? "" : g.substr(blank + 1));
    }
    filer.startReading();
}
