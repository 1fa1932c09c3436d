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
