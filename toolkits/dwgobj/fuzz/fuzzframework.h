// The framework as the fuzz targets run it: the ledger on, the framework started and the DWG modules
// of the build (CustomEntities, DrxGroup, PsmSymbols, the shell entity's RevIruri and RevIruriHost) loaded
// through the dynamic linker, once per process.
#pragma once

#include "dwgobj/dwgobj.h"

#include "gx_fuzz.h"

#include <vector>

namespace dwgobjfuzz {

inline void Start() {
    static const bool started = [] {
        if (!odrxSetLedger(true) || odInitialize() != eOk) std::abort();
        for (const char16_t* module :
             {u"CustomEntities.drx", u"DrxGroup.drx", u"PsmSymbols.drx", u"RevIruri.drx", u"RevIruriHost.krx"})
            if (odrxDynamicLinker()->loadModule(OdString(module), true).isNull()) std::abort();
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

// What an entity does with what it read: drawn, measured and exploded (the parts drawn too).
inline void Exercise(const OdDbEntityPtr& entity) {
    try {
        OdGiExtentsDraw draw;
        draw.draw(entity.get());
        OdGeExtents3d box;
        entity->getGeomExtents(box);
        OdRxObjectPtrArray parts;
        if (entity->explode(parts) == eOk)
            for (const OdRxObjectPtr& part : parts) draw.draw(OdDbEntity::cast(part.get()).get());
    } catch (const OdError&) {
        // A refusal is an answer.
    }
}

// Every entity of every block record, opened (the toolkit's bodies become objects) and exercised.
inline void ExerciseBlocks(OdDbDatabase* db) {
    TkDatabase* tk = db->toolkitDatabase();
    std::vector<OdDbObjectId> blocks;
    TkBlockRecord record;
    TkRewindBlockRecords(tk);
    while (TkNextBlockRecord(tk, &record)) blocks.push_back(db->getOdDbObjectId(TkHandleValue(record.handle), true));
    for (const OdDbObjectId& id : blocks) {
        OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(id.openObject().get());
        if (block.isNull()) continue;
        for (OdDbObjectIteratorPtr it = block->newIterator(); !it->done(); it->step())
            if (OdDbEntityPtr entity = it->entity(); !entity.isNull()) Exercise(entity);
    }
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
