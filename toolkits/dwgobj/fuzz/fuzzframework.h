// The framework as the fuzz targets run it: the ledger on, the framework started and the DWG modules
// of the build loaded through the dynamic linker, once per process.
#pragma once

#include "dwgobj/dwgobj.h"

#include "gx_fuzz.h"

#include <vector>

namespace dwgobjfuzz {

inline void Start() {
    static const bool started = [] {
        if (!odrxSetLedger(true) || odInitialize() != eOk) std::abort();
        if (odrxDynamicLinker()->loadModule(OdString(u"CustomEntities.drx"), true).isNull()) std::abort();
        return true;
    }();
    (void)started;
}

// The registered classes that make objects of the database.
inline std::vector<OdRxClass*> ObjectClasses() {
    std::vector<OdRxClass*> classes;
    OdRxDictionaryPtr dictionary = odrxClassDictionary();
    for (OdUInt32 i = 0; i < dictionary->numEntries(); ++i) {
        auto* c = static_cast<OdRxClass*>(dictionary->getAt(i).get());
        if (c->constructor() && c->isDerivedFrom(OdDbObject::desc())) classes.push_back(c);
    }
    return classes;
}

// Every block the input took went back.
class LedgerCheck {
public:
    LedgerCheck() : m_live(odrxAllocCounts().liveBlocks) {}
    ~LedgerCheck() {
        if (odrxAllocCounts().liveBlocks != m_live) gxfuzz::Finding("blocks of the framework's allocator left alive");
        if (odrxAllocCounts().foreignFrees != 0) gxfuzz::Finding("a free of a block the allocator never gave");
    }

private:
    OdUInt64 m_live;
};

} // namespace dwgobjfuzz
