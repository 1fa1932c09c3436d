// CustomEntities loaded as the host's DWG provider loads it: the framework started, the module
// loaded by its name through the framework's dynamic linker. The allocator's ledger is on for the
// whole program, and each test must give back every block it took.
#pragma once

#include "customobjectsmodule.h"
#include "kvextendedentity.h"
#include "kvnexus.h"
#include "kvoptionaldata.h"
#include "kvpointentity.h"

#include "dwgobj/dwgobj.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline const bool kCustomEntitiesLedgerOn = odrxSetLedger(true);

inline const OdString kModuleName(u"CustomEntities.drx");

// The module's classes, in the order initApp registers them.
struct KvClass {
    const char* name;
    OdRxClass* (*desc)();
    void (*rxInit)();
    void (*rxUninit)();
};
inline const KvClass kKvClasses[] = {
    {"KvPointEntity", &KvPointEntity::desc, &KvPointEntity::rxInit, &KvPointEntity::rxUninit},
    {"KvExtendedEntity", &KvExtendedEntity::desc, &KvExtendedEntity::rxInit, &KvExtendedEntity::rxUninit},
    {"KvOptionalData", &KvOptionalData::desc, &KvOptionalData::rxInit, &KvOptionalData::rxUninit},
    {"KvNexus", &KvNexus::desc, &KvNexus::rxInit, &KvNexus::rxUninit},
};

class CustomEntitiesModule : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(odrxLedgerOn());
        m_live = odrxAllocCounts().liveBlocks;
        ASSERT_EQ(odInitialize(), eOk);
        module = odrxDynamicLinker()->loadModule(kModuleName, false);
        ASSERT_FALSE(module.isNull());
    }
    void TearDown() override {
        module = nullptr;
        OdRxDynamicLinker* linker = odrxDynamicLinker();
        // Whatever a test left registered or not, the module goes, and so do the classes.
        while (linker->loadCount(kModuleName) > 0) {
            for (const KvClass& c : kKvClasses)
                if (!c.desc()) c.rxInit();
            linker->unloadModule(kModuleName);
        }
        for (const KvClass& c : kKvClasses)
            if (c.desc()) c.rxUninit();
        odUninitialize();
        EXPECT_EQ(odrxAllocCounts().liveBlocks, m_live) << "blocks left alive";
    }

    OdRxModulePtr module;

private:
    OdUInt64 m_live = 0;
};

// The groups of a tag filer from `first` on, as "code text".
inline std::vector<std::string> Groups(const OdDxfTagFiler& filer, OdUInt32 first = 0) {
    std::vector<std::string> out;
    for (OdUInt32 i = first; i < filer.groupCount(); ++i)
        out.push_back(std::to_string(filer.group(i).code) + " " + std::string(filer.group(i).text));
    return out;
}

// A tag filer to read the groups ("code text") of an object after its owner.
inline void Fill(OdDxfTagFiler& filer, const std::vector<std::string>& groups) {
    filer.clear();
    filer.appendRaw(330, "0");
    for (const std::string& g : groups) {
        const size_t blank = g.find(' ');
        filer.appendRaw(std::stoi(g.substr(0, blank)), g.substr(blank + 1));
    }
    filer.startReading();
}

// A file's bytes.
inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
