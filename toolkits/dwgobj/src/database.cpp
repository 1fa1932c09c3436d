// OdDbDatabase: the toolkit's drawing with the framework's objects, their load from DXF, their save
// into the toolkit's records, and the undo engine.
#include "dwgobj/database.h"

#include "dbstub.h"
#include "dwgobj/dbblock.h"
#include "dwgobj/dbentity.h"
#include "dwgobj/dwgfiler.h"
#include "dwgobj/dwgobj.h"
#include "dwgobj/dxffiler.h"

#include "dwgdb/handlemap.h"

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Shared by all databases, because a failed load or create leaves no database to ask. It is set
// only on failure, so a later success does not clear it.
int g_lastToolkitError = 0;

} // namespace

namespace dwgobj {

// What a record of the framework is in the toolkit: a tag list among the objects or in a block, an
// entity of one of the toolkit's bodies, or a block record or the block table (kept by the toolkit
// itself).
enum class RecordKind : OdUInt8 { Object, Entity, Native, Block };

} // namespace dwgobj

using dwgobj::RecordKind;

namespace dwgobj {

// Tries each place where the toolkit keeps handles: objects, block records, entities, table
// records, then the tables themselves. addOdDbObject uses it to refuse a handle that a record
// holds although no stub was ever made for it.
bool RecordExists(TkDatabase* db, OdUInt64 handle) {
    if (!db || !handle) return false;
    const TkHandle h = TkMakeHandle(handle);
    TkObject object;
    TkBlockRecord block;
    if (TkGetObject(db, h, &object) || TkGetBlockRecord(db, h, &block)) return true;
    if (TkEntityPlace(db, h, nullptr, nullptr, nullptr)) return true;
    TkTableRecord record;
    if (TkGetTableRecord(db, h, &record)) return true;
    // The tables themselves.
    if (h == TkBlockTableHandle(db)) return true;
    for (int table = 0; table < TK_TABLE_COUNT; ++table)
        if (h == TkTableHandle(db, static_cast<TkTable>(table))) return true;
    return false;
}

} // namespace dwgobj

struct OdDbDatabase::Impl {
    struct Record {
        OdDbStub* stub;
        OdRxClass* rxClass;
        OdResult result;
        RecordKind kind;
    };
    struct UndoStep {
        OdDbStub* stub;
        OdBinaryData data;
        bool erased;
    };

    // Object ids point straight at these stubs, so the container must not move its elements when
    // it grows. A deque keeps them in place on push_back; a vector would leave every id dangling.
    std::deque<OdDbStub> stubs;
    // The offset of one lets a result of 0 mean that the handle is unknown.
    TkHandleMap index;  // handle -> 1 + position in stubs
    std::vector<Record> records;
    std::vector<OdDbStub*> natives;  // entities of the toolkit's bodies with their objects
    // Filled on the first append to a named block, so that later appends need not walk the whole
    // entity list again.
    std::unordered_map<OdUInt64, OdUInt64> blockEnds;  // a named block's ENDBLK (0: none)
    std::vector<UndoStep> steps;
    // Each mark is the length of steps when startUndoRecord was called, that is, the index of the
    // first step of its group.
    std::vector<size_t> marks;
    bool undoDisabled = false;
    bool undoing = false;
};

DWGOBJ_DEFINE_ABSTRACT_MEMBERS(OdDbDatabase, OdRxObject)

OdDbDatabase::OdDbDatabase() : m_impl(new Impl) {}

// Other holders may keep an object alive after its database. Each object is therefore cut loose
// from its stub and marked as not open before the stub's reference is released, so that it never
// reaches a stub that is gone. The toolkit's drawing is closed last.
OdDbDatabase::~OdDbDatabase() {
    for (OdDbStub& stub : m_impl->stubs) {
        if (!stub.object) continue;
        OdDbObject* object = stub.object;
        stub.object = nullptr;
        object->m_stub = nullptr;
        object->m_openMode = OdDb::kNotOpen;
        object->release();
    }
    delete m_impl;
    if (m_tk) TkCloseDatabase(m_tk);
}

int OdDbDatabase::lastToolkitError() {
    return g_lastToolkitError;
}

OdDbDatabasePtr OdDbDatabase::createDatabase(OdResult* result) {
    auto answer = [&](OdResult r) {
        if (result) *result = r;
        return OdDbDatabasePtr();
    };
    if (!odIsInitialized()) return answer(eNotInitialized);
    TkDatabase* tk = TkNewDatabase(nullptr, nullptr, 0, 7);
    if (!tk) {
        g_lastToolkitError = TkLastError();
        return answer(eFileError);
    }
    // From here the database owns the toolkit's drawing, and its destructor closes it.
    OdDbDatabasePtr db(new OdDbDatabase(), kOdRxObjAttach);
    db->m_tk = tk;
    if (result) *result = eOk;
    return db;
}

// Gives the one stub of a handle, so ids of the same handle compare by the same address. With
// createIfNotFound a stub is made without asking whether the toolkit has a record of that handle;
// materialize finds that out when the object is wanted.
OdDbObjectId OdDbDatabase::getOdDbObjectId(const OdDbHandle& handle, bool createIfNotFound) {
    if (handle.isNull()) return OdDbObjectId();
    if (const OdUInt64 at = m_impl->index.Find(handle)) return OdDbObjectId(&m_impl->stubs[at - 1]);
    if (!createIfNotFound) return OdDbObjectId();
    m_impl->stubs.push_back(OdDbStub{this, handle, nullptr});
    // The size after push_back is already the position plus one that the index stores: the first
    // stub is stored as 1 and read back as stubs[0].
    m_impl->index.Set(handle, m_impl->stubs.size());
    return OdDbObjectId(&m_impl->stubs.back());
}

OdUInt32 OdDbDatabase::numClassRecords() const {
    return static_cast<OdUInt32>(m_impl->records.size());
}

OdDbDatabase::ClassRecord OdDbDatabase::classRecordAt(OdUInt32 index) const {
    if (index >= m_impl->records.size()) throw OdError_InvalidIndex();
    const Impl::Record& r = m_impl->records[index];
    return ClassRecord{OdDbObjectId(r.stub), r.rxClass, r.result};
}

// ---- loading ------------------------------------------------------------------------------------------

namespace {

// The registered classes by the toolkit's 8-bit DXF names, looked up once per name.
class ClassCache {
public:
    // A miss is cached as null too, so a name that many records share but no class has registered
    // costs one dictionary lookup.
    OdRxClass* Find(const char* dxfName) {
        std::string key(dxfName);
        auto it = m_classes.find(key);
        if (it != m_classes.end()) return it->second;
        OdRxClass* c = odrxClassByDxfName(OdString(dxfName, kCodePageAnsi1252));
        // Only classes that make objects read records.
        if (c && !c->constructor()) c = nullptr;
        m_classes.emplace(std::move(key), c);
        return c;
    }

private:
    std::unordered_map<std::string, OdRxClass*> m_classes;
};

} // namespace

OdDbDatabasePtr OdDbDatabase::readDxfFile(const OdString& path, OdResult* result) {
    auto answer = [&](OdResult r) {
        if (result) *result = r;
        return OdDbDatabasePtr();
    };
    if (!odIsInitialized()) return answer(eNotInitialized);
    // The toolkit takes DXF input only with its accept-all switch.
    const int accepted = TkAcceptsAllVersions();
    TkAcceptAllVersions(1);
    TkDatabase* tk = TkLoadFile(path.toUtf8().c_str(), 1, 0);
    TkAcceptAllVersions(accepted);
    if (!tk) {
        g_lastToolkitError = TkLastError();
        return answer(eFileError);
    }
    OdDbDatabasePtr db(new OdDbDatabase(), kOdRxObjAttach);
    db->m_tk = tk;

    // Records of registered classes become the classes' objects.
    OdDxfTagFiler filer(db.get());
    ClassCache classes;
    // Turns one tag list into an object: a stub for the handle, an instance from the class, the
    // object made resident, then its fields read from the tags. Each outcome, good or bad, adds an
    // entry to records, and writeDxfFile rewrites only the entries marked eOk.
    auto read = [&](OdRxClass* rxClass, const TkHandle& handle, const TkDataBuffer* tags, RecordKind kind) {
        OdDbStub* stub = db->getOdDbObjectId(TkHandleValue(handle), true).stub();
        // A second record of a handle (the toolkit keeps both) stays as read.
        if (stub->object) {
            db->m_impl->records.push_back(Impl::Record{stub, rxClass, eHandleInUse, kind});
            return;
        }
        OdResult r = eOk;
        OdDbObjectPtr object;
        try {
            object = OdDbObject::cast(rxClass->create().get());
            // The factory has to give a fresh object of the right base. One that already lives in
            // a drawing has a stub of its own and can't be attached to this one.
            if (object.isNull() || object->isDBRO()) throw OdError(eNotThatKindOfClass);
            // Resident and open for writing while it reads (no undo while loading).
            db->attach(stub, object.get(), static_cast<int>(kind));
            // Both lines must follow attach, which resets the mode to not open and clears the undo
            // flag.
            object->m_openMode = OdDb::kForWrite;
            object->m_undoRecorded = true;
            r = filer.openForRead(tags);
            if (r == eOk) r = object->dxfInFields(&filer);
        } catch (const OdError& e) {
            // An error thrown by the class is turned into a result, so one bad record does not
            // stop the load of the others.
            r = e.code();
        }
        if (r == eOk) {
            // The groups the class did not read, and the extended data, go back out after its own.
            OdArray<OdResBuf> kept;
            // The filer's position is the first group the class left unread. If it stopped after
            // 12 of 15 groups, groups 12 to 14 are kept here, and writeDxfFile appends them after
            // the class's own output.
            for (OdUInt32 i = filer.position(); i < filer.groupCount(); ++i) {
                const OdDxfTagFiler::Group g = filer.group(i);
                OdResBuf item;
                item.setRaw(g.code, OdString(g.text, kCodePageAnsi1252));
                kept.append(std::move(item));
            }
            object->setKeptGroups(std::move(kept));
        } else if (stub->object) {
            // The record stays as the toolkit read it.
            db->detach(stub);
        }
        db->m_impl->records.push_back(Impl::Record{stub, rxClass, r, kind});
    };

    TkObject record;
    TkRewindObjects(tk);
    // Objects are read before entities, and records comes out in that order, each kind in the
    // toolkit's order. Names without a usable class are passed over and stay plain toolkit
    // records.
    while (TkNextObject(tk, &record))
        if (OdRxClass* c = classes.Find(record.dxfName)) read(c, record.handle, record.tags, RecordKind::Object);
    TkEntityHeader header;
    auto body = std::make_unique_for_overwrite<TkEntityBody>();
    TkBlockRecord block;
    TkRewindBlockRecords(tk);
    while (TkNextBlockRecord(tk, &block)) {
        TkRewindEntities(tk, block.entities);
        // Only tag-list entities are read here. Those with one of the toolkit's own bodies wait
        // until materialize is asked for them.
        while (TkNextEntity(tk, block.entities, &header, body.get()))
            if (header.kind == TK_OTHER)
                if (OdRxClass* c = classes.Find(body->other.dxfName))
                    read(c, header.handle, body->other.tags, RecordKind::Entity);
    }
    if (result) *result = eOk;
    return db;
}

// ---- objects of records ---------------------------------------------------------------------------------

void OdDbDatabase::attach(OdDbStub* stub, OdDbObject* object, int kind) {
    // The stub holds a reference of its own, which detach or the database's destructor gives back.
    // Setting tried here also means that an object detached later is not built again by
    // materialize.
    object->addRef();
    stub->object = object;
    stub->tried = true;
    object->m_stub = stub;
    object->m_openMode = OdDb::kNotOpen;
    object->m_undoRecorded = false;
    if (static_cast<RecordKind>(kind) == RecordKind::Native) m_impl->natives.push_back(stub);
}

// The stub lets go before the release, because the release may destroy the object. The stub itself
// stays, since ids still point at it.
void OdDbDatabase::detach(OdDbStub* stub) {
    OdDbObject* object = stub->object;
    if (!object) return;
    stub->object = nullptr;
    object->m_stub = nullptr;
    object->m_openMode = OdDb::kNotOpen;
    object->release();
}

// Builds the object behind a stub on first demand: an entity with a toolkit body, a block record
// or the block table. False means that the handle has no such record, that its class is not a
// built-in one able to make objects, or that reading failed.
bool OdDbDatabase::materialize(OdDbStub* stub) {
    if (stub->object) return true;
    if (stub->tried || stub->gone || !m_tk) return false;
    // Set before the work, so a failure is remembered and the same record is not tried again on
    // each access.
    stub->tried = true;
    const TkHandle handle = TkMakeHandle(stub->handle);
    TkEntityHeader header;
    auto body = std::make_unique_for_overwrite<TkEntityBody>();
    if (TkGetEntity(m_tk, handle, &header, body.get())) {
        // Tag lists are read by their classes when the drawing loads; only the toolkit's bodies here,
        // by the framework's own classes.
        const TkSchema* schema = header.kind == TK_OTHER ? nullptr : TkEntitySchema(header.kind);
        // A schema without a DXF name, or a name without a class, leaves c null and the record
        // closed to the framework.
        OdRxClass* c = schema && schema->dxfName ? odrxClassByDxfName(OdString(schema->dxfName, kCodePageAnsi1252)) : nullptr;
        if (!c || !c->isBuiltIn() || !c->constructor()) return false;
        OdDbEntityPtr entity = OdDbEntity::cast(c->create().get());
        if (entity.isNull()) return false;
        attach(stub, entity.get(), static_cast<int>(RecordKind::Native));
        TkHandle block{};
        TkEntityPlace(m_tk, handle, &block, nullptr, nullptr);
        // The owner gets an id only; its block record object is built when someone opens it.
        entity->m_owner = getOdDbObjectId(TkHandleValue(block), true);
        OdResult r = eNotApplicable;
        try {
            r = entity->readToolkitRecord(m_tk, header, *body);
        } catch (const OdError& e) {
            r = e.code();
        }
        if (r != eOk) {
            m_impl->natives.pop_back();
            detach(stub);
            return false;
        }
        return true;
    }
    TkBlockRecord block;
    if (TkGetBlockRecord(m_tk, handle, &block)) {
        OdDbBlockTableRecordPtr record = OdDbBlockTableRecord::createObject();
        attach(stub, record.get(), static_cast<int>(RecordKind::Block));
        // The block's name and base point are not copied here: the record object asks the toolkit
        // for them on each call.
        record->m_owner = getBlockTableId();
        return true;
    }
    if (handle == TkBlockTableHandle(m_tk)) {
        OdDbBlockTablePtr table = OdDbBlockTable::createObject();
        attach(stub, table.get(), static_cast<int>(RecordKind::Block));
        return true;
    }
    return false;
}

OdDbObjectId OdDbDatabase::getBlockTableId() {
    return getOdDbObjectId(TkHandleValue(TkBlockTableHandle(m_tk)), true);
}

OdDbObjectId OdDbDatabase::getModelSpaceId() {
    TkHandle h{};
    // The last argument chooses the space: 1 here for model space, 0 in getPaperSpaceId.
    TkSpaceBlockHandle(m_tk, &h, 1);
    return getOdDbObjectId(TkHandleValue(h), true);
}

OdDbObjectId OdDbDatabase::getPaperSpaceId() {
    TkHandle h{};
    TkSpaceBlockHandle(m_tk, &h, 0);
    return getOdDbObjectId(TkHandleValue(h), true);
}

// ---- adding -------------------------------------------------------------------------------------------

namespace {

// A new block record with its BLOCK and ENDBLK; false with the toolkit's error.
bool AddBlock(TkDatabase* tk, TkBlockRecord& record, const OdGePoint3d& origin) {
    // The toolkit fills in the record's handle and entity list, which the loop below and the
    // caller go on to use.
    if (!TkAddBlockRecord(tk, &record)) return false;
    auto body = std::make_unique<TkEntityBody>();
    // BLOCK has to come first: BlockEntity in the block code looks only at the first entity of the
    // list to find the base point.
    for (int kind : {TK_BLOCK, TK_ENDBLK}) {
        TkEntityHeader header{};
        header.kind = static_cast<int16_t>(kind);
        if (!TkEntityDefaults(tk, &header, body.get())) return false;
        if (kind == TK_BLOCK) {
            std::snprintf(body->block.name, sizeof body->block.name, "%s", record.name);
            body->block.base[0] = origin.x;
            body->block.base[1] = origin.y;
            body->block.base[2] = origin.z;
        }
        if (!TkAddEntity(tk, record.entities, &header, body.get())) return false;
    }
    return true;
}

} // namespace

// Makes a free object resident. A block record goes to the block table, an entity to a block's
// list, and anything else, including an entity owned by another entity, to the object list.
// Objects stored as tags get an empty list here, which writeDxfFile fills. The object ends up open
// for writing, and failures are thrown.
OdDbObjectId OdDbDatabase::addOdDbObject(OdDbObject* object, const OdDbObjectId& ownerId, const OdDbHandle& handle) {
    if (!object || object->isDBRO()) throw OdError(eInvalidInput);
    OdRxClass* rxClass = object->isA();
    if (!rxClass || rxClass->dxfName().isEmpty()) throw OdError(eInvalidInput);
    // Both tests are needed: a stub may exist for a handle without a record, and a record may
    // exist that has no stub yet. Either way the handle is taken.
    if (!handle.isNull() && (getOdDbObjectId(handle).stub() || dwgobj::RecordExists(m_tk, handle)))
        throw OdError(eHandleInUse);
    // The last step on each path, run only after the toolkit has accepted the record, because the
    // stub is made from the handle the toolkit returned. Mode and undo flag are set after attach,
    // which resets them.
    auto resident = [&](const TkHandle& added, RecordKind kind, const OdDbObjectId& owner) {
        OdDbStub* stub = getOdDbObjectId(TkHandleValue(added), true).stub();
        attach(stub, object, static_cast<int>(kind));
        object->m_owner = owner;
        object->m_openMode = OdDb::kForWrite;
        object->m_undoRecorded = true;  // a new object has nothing to restore
        // Entities with toolkit bodies are listed in natives by attach instead, and block records
        // are not rewritten by writeDxfFile, so neither belongs in records.
        if (kind == RecordKind::Object || kind == RecordKind::Entity)
            m_impl->records.push_back(Impl::Record{stub, rxClass, eOk, kind});
        return OdDbObjectId(stub);
    };

    if (auto* block = dynamic_cast<OdDbBlockTableRecord*>(object)) {
        TkBlockRecord record;
        TkBlockRecordDefaults(&record);
        const std::string name = block->m_name.toAnsi();
        TkHandle existing{};
        // The length is tested against the toolkit's field, terminator included, so the copy below
        // can't cut the name short. A name already in the table is refused too.
        if (name.size() >= sizeof record.name || !TkIsValidName(name.c_str()) ||
            TkFindBlockRecord(m_tk, name.c_str(), &existing))
            throw OdError(eInvalidInput);
        std::snprintf(record.name, sizeof record.name, "%s", name.c_str());
        record.handle = TkMakeHandle(handle);
        if (!AddBlock(m_tk, record, block->m_origin)) {
            g_lastToolkitError = TkLastError();
            throw OdError(eOutOfMemory);
        }
        return resident(record.handle, RecordKind::Block, getBlockTableId());
    }

    const bool entity = object->isKindOf(OdDbEntity::desc());
    // The owner is built if need be, because only its class tells whether it is an entity. An
    // owner that can't be built counts as not being one.
    OdDbObject* ownerObject = ownerId.stub() && materialize(ownerId.stub()) ? ownerId.stub()->object : nullptr;
    const bool ownedByEntity = entity && ownerObject && ownerObject->isKindOf(OdDbEntity::desc());
    if (entity && !ownedByEntity) {
        // In the owner's block, else in model space; in a named block before its ENDBLK.
        TkBlockRecord block{};
        TkHandle space{};
        // An owner that is null or is not a block record falls back to model space, and the id
        // recorded as owner further down is then that of model space, not the one passed in.
        if (ownerId.isNull() || !TkGetBlockRecord(m_tk, TkMakeHandle(ownerId.getHandle()), &block))
            if (!TkSpaceBlockHandle(m_tk, &space, 1) || !TkGetBlockRecord(m_tk, space, &block))
                throw OdError(eInvalidInput);
        OdDbToolkitPlace place{m_tk, block.entities, TkHandle{}, false};
        // Model and paper space skip the search for an ENDBLK: their place keeps a null
        // predecessor.
        if (TkHandle model{}, paper{}; !(TkSpaceBlockHandle(m_tk, &model, 1) && block.handle == model) &&
                                       !(TkSpaceBlockHandle(m_tk, &paper, 0) && block.handle == paper)) {
            // The search runs only when the block has no entry yet. A block without an ENDBLK
            // keeps 0, so it is not searched again either.
            auto [at, fresh] = m_impl->blockEnds.try_emplace(TkHandleValue(block.handle), 0);
            if (fresh) {
                TkEntityHeader h;
                auto body = std::make_unique_for_overwrite<TkEntityBody>();
                TkRewindEntities(m_tk, block.entities);
                while (TkNextEntity(m_tk, block.entities, &h, body.get()))
                    if (h.kind == TK_ENDBLK) at->second = TkHandleValue(h.handle);
            }
            // The predecessor of ENDBLK is asked for on each append and not cached, because each
            // append changes it. In an empty block the first entity goes after BLOCK and the
            // second after the first, so they keep the order in which they were added.
            if (at->second) TkEntityPlace(m_tk, TkMakeHandle(at->second), nullptr, &place.after, nullptr);
        }
        const OdDbObjectId owner = getOdDbObjectId(TkHandleValue(block.handle), true);
        auto* e = static_cast<OdDbEntity*>(object);
        // Entities with a toolkit body write it at once; the others go in as a tag list further
        // down.
        if (e->toolkitKind() != TK_OTHER) {
            TkEntityHeader header{};
            header.handle = TkMakeHandle(handle);
            // The entity is opened for reading while it writes itself out, and its former mode is
            // put back before the result is looked at, so a failure leaves the object as it came.
            const OdUInt8 mode = object->m_openMode;
            object->m_openMode = OdDb::kForRead;
            const OdResult r = e->writeToolkitRecord(place, header);
            object->m_openMode = mode;
            if (r != eOk) {
                g_lastToolkitError = TkLastError();
                throw OdError(r);
            }
            return resident(header.handle, RecordKind::Native, owner);
        }
        TkDataBuffer* tags = TkNewDataBuffer(256);
        if (!tags) throw OdError(eOutOfMemory);
        TkEntityHeader header{};
        header.kind = TK_OTHER;
        header.handle = TkMakeHandle(handle);
        header.color = 256;
        header.lineTypeScale = 1.0;
        header.lineWeight = -1;
        header.extrusion[2] = 1.0;
        // Layer and line type are stored as handles, so the names are looked up in this drawing's
        // tables.
        TkFindTableRecord(m_tk, TK_TABLE_LAYER, "0", &header.layer);
        TkFindTableRecord(m_tk, TK_TABLE_LTYPE, "ByLayer", &header.lineType);
        auto body = std::make_unique<TkEntityBody>();
        std::snprintf(body->other.dxfName, sizeof body->other.dxfName, "%s", rxClass->dxfName().toAnsi().c_str());
        body->other.tags = tags;
        if (!place.put(header, body.get())) {
            g_lastToolkitError = TkLastError();
            // The buffer passes to the toolkit with a successful put. Only when that fails is it
            // still ours to free.
            TkFreeDataBuffer(tags);
            throw OdError(eOutOfMemory);
        }
        return resident(header.handle, RecordKind::Entity, owner);
    }

    // An object, or an entity owned by an entity: a tag list among the objects.
    TkDataBuffer* tags = TkNewDataBuffer(256);
    // Reached by non-entities and by entities owned by an entity. The owner id is recorded as
    // given, with no fallback.
    if (!tags) throw OdError(eOutOfMemory);
    TkObject record{};
    record.handle = TkMakeHandle(handle);
    std::snprintf(record.dxfName, sizeof record.dxfName, "%s", rxClass->dxfName().toAnsi().c_str());
    record.tags = tags;
    if (!TkAddObject(m_tk, &record)) {
        g_lastToolkitError = TkLastError();
        // As with entities, the toolkit owns the tags once the record is added, so they are freed
        // only on failure.
        TkFreeDataBuffer(tags);
        throw OdError(eOutOfMemory);
    }
    return resident(record.handle, RecordKind::Object, ownerId);
}

// ---- saving -------------------------------------------------------------------------------------------

OdResult OdDbDatabase::writeDxfFile(const OdString& path) {
    OdDxfTagFiler filer(this);
    TkEntityHeader header;
    auto body = std::make_unique_for_overwrite<TkEntityBody>();
    // Keeps the toolkit's error before anything else is called, then frees the tag buffer if one
    // was not handed over.
    auto fail = [](TkDataBuffer* tags = nullptr) {
        g_lastToolkitError = TkLastError();
        if (tags) TkFreeDataBuffer(tags);
        return eFileError;
    };
    for (Impl::Record& r : m_impl->records) {
        OdDbObject* object = r.stub->object;
        // Entries that failed to load, and those whose object was dropped by an earlier save, are
        // skipped; the toolkit's own record stands.
        if (!object || r.result != eOk) continue;
        const TkHandle handle = TkMakeHandle(r.stub->handle);
        if (object->m_erased) {
            // An erased object's record goes, and so does the object.
            if (r.kind == RecordKind::Object) TkDeleteObject(m_tk, handle);
            else TkDeleteEntity(m_tk, nullptr, handle);
            // The mark keeps materialize from building the object again for ids that still point
            // at this stub.
            r.stub->gone = true;
            detach(r.stub);
            continue;
        }
        filer.clear();
        const OdUInt8 mode = object->m_openMode;
        // An object that is already open keeps its mode. One that is closed is opened for reading
        // just for the output.
        if (mode == OdDb::kNotOpen) object->m_openMode = OdDb::kForRead;
        try {
            object->dxfOutFields(&filer);
        } catch (...) {
            object->m_openMode = mode;
            throw;
        }
        object->m_openMode = mode;
        for (const OdResBuf& kept : object->keptGroups()) filer.wrResBuf(kept);

        // One block for the whole list (each tag takes its text and 7 bytes), sized as the toolkit's
        // loader sizes a record's list, so that the block a replaced list frees serves the next one.
        TkDataBuffer* tags = TkNewDataBuffer(filer.byteSize() + 8 * filer.groupCount() + 64);
        // With 10 groups holding 100 bytes, the buffer above has room for 100 + 80 + 64 = 244.
        TkDataWriter* writer = tags ? TkOpenDataBuffer(tags) : nullptr;
        const bool written = writer && filer.writeTo(writer);
        // The writer is closed before the buffer is handed to the toolkit or freed.
        if (writer) TkCloseDataBuffer(writer);
        int done = 0;
        if (written && r.kind == RecordKind::Object) {
            TkObject record;
            // The present record is fetched first and only its tags are exchanged, so its other
            // fields stay as the toolkit has them.
            if (TkGetObject(m_tk, handle, &record)) {
                record.tags = tags;
                done = TkReplaceObject(m_tk, &record);
            }
        } else if (written && TkGetEntity(m_tk, handle, &header, body.get()) && header.kind == TK_OTHER) {
            body->other.tags = tags;
            // As with objects, only the tags change; the header goes back as it was read, with its
            // layer, colour and the rest.
            done = TkReplaceEntity(m_tk, &header, body.get());
        }
        // Still 0 if any step failed, from making the buffer to replacing the record, so the
        // buffer is freed in one place. A null buffer is passed over.
        if (!done) return fail(tags);
    }
    // Entities of the toolkit's bodies: the changed ones into their records, the erased ones out.
    size_t kept = 0;
    // Compacts the list in place: kept counts the survivors, and each is moved down over the
    // dropped ones. From A, B (erased), C the list becomes A, C with kept at 2, and the resize
    // below cuts the tail.
    for (OdDbStub* stub : m_impl->natives) {
        auto* entity = static_cast<OdDbEntity*>(stub->object);
        if (!entity) continue;
        if (entity->m_erased) {
            if (!entity->removeToolkitRecords(m_tk, TkMakeHandle(stub->handle))) return fail();
            stub->gone = true;
            detach(stub);
            continue;
        }
        m_impl->natives[kept++] = stub;
        // An entity that was only looked at is not written back, so its toolkit record stays
        // exactly as loaded.
        if (!entity->m_modified) continue;
        TkEntityHeader record{};
        record.handle = TkMakeHandle(stub->handle);
        // The final true asks for the existing record to be replaced, where addOdDbObject passes
        // false to insert a new one. That is why neither a list nor a predecessor is given.
        OdDbToolkitPlace place{m_tk, nullptr, TkHandle{}, true};
        const OdUInt8 mode = entity->m_openMode;
        entity->m_openMode = OdDb::kForRead;
        const OdResult r = entity->writeToolkitRecord(place, record);
        entity->m_openMode = mode;
        if (r != eOk) return fail();
    }
    m_impl->natives.resize(kept);
    // A CLASS record for each class a module registered.
    OdRxDictionaryPtr dictionary = odrxClassDictionary();
    for (OdUInt32 i = 0; dictionary && i < dictionary->numEntries(); ++i) {
        const auto* c = static_cast<const OdRxClass*>(dictionary->getAt(i).get());
        // Built-in classes need no CLASS record, and a class without a DXF name has nothing a
        // record could refer to.
        if (c->isBuiltIn() || c->dxfName().isEmpty()) continue;
        TkClassRecord record{};
        std::snprintf(record.dxfName, sizeof record.dxfName, "%s", c->dxfName().toAnsi().c_str());
        std::snprintf(record.className, sizeof record.className, "%s", c->name().toAnsi().c_str());
        std::snprintf(record.appName, sizeof record.appName, "%s", c->appName().toAnsi().c_str());
        record.proxyFlags = static_cast<int32_t>(c->proxyFlags());
        record.isEntity = c->isDerivedFrom(OdDbEntity::desc()) ? 1 : 0;
        if (!TkAddClass(m_tk, &record)) return fail();
    }
    // Must come last: the file is written from the toolkit's records, which the steps above have
    // just updated.
    if (!TkSaveFile(m_tk, path.toUtf8().c_str(), 1, 7, 1, 12, 1, 1)) return fail();
    return eOk;
}

// ---- undo ---------------------------------------------------------------------------------------------

void OdDbDatabase::recordUndo(OdDbObject* object) {
    // While undo is running, nothing is recorded; otherwise restoring an object could add steps to
    // the list that is being walked. An object outside a drawing has no stub for a step to refer
    // to.
    if (m_impl->undoDisabled || m_impl->undoing || !object->m_stub) return;
    OdDwgStreamFiler filer(this);
    // The step holds the object's whole state, not a difference, so this has to run before the
    // change it is meant to take back. The erased flag is stored beside the data.
    object->dwgOutFields(&filer);
    OdBinaryData data(filer.data());
    m_impl->steps.push_back(Impl::UndoStep{object->m_stub, std::move(data), object->m_erased});
}

// Opens a group: the steps recorded from here on are taken back together by one call of undo.
void OdDbDatabase::startUndoRecord() {
    m_impl->marks.push_back(m_impl->steps.size());
}

bool OdDbDatabase::hasUndo() const {
    return !m_impl->steps.empty();
}

// Takes back the newest group, or all steps if no mark is left. With marks 0 and 3 and five steps,
// steps 4 and 3 are restored, three steps remain, and the next call starts from mark 0.
void OdDbDatabase::undo() {
    const size_t start = m_impl->marks.empty() ? 0 : m_impl->marks.back();
    if (!m_impl->marks.empty()) m_impl->marks.pop_back();
    m_impl->undoing = true;
    // Newest first, so that an object recorded twice in the group ends with its oldest state.
    for (size_t i = m_impl->steps.size(); i-- > start;) {
        Impl::UndoStep& step = m_impl->steps[i];
        OdDbObject* object = step.stub->object;
        // The object may have been detached since, for example when a save removed it as erased;
        // there is nothing left to restore.
        if (!object) continue;
        const OdUInt8 mode = object->m_openMode;
        object->m_openMode = OdDb::kForWrite;
        OdDwgStreamFiler filer(this);
        filer.setData(std::move(step.data));
        const OdResult r = object->dwgInFields(&filer);
        object->m_openMode = mode;
        // Marks a native entity for rewriting, so that the next save puts the restored state into
        // the toolkit's record too.
        object->m_modified = true;
        object->m_erased = step.erased;
        // On failure the recording is switched on again and the group is dropped before the throw.
        // Objects already restored stay restored.
        if (r != eOk) {
            m_impl->undoing = false;
            m_impl->steps.resize(start);
            throw OdError(r);
        }
    }
    m_impl->undoing = false;
    m_impl->steps.resize(start);
}

void OdDbDatabase::disableUndoRecording(bool disable) {
    // Only stops new steps from being recorded; those already held can still be undone.
    m_impl->undoDisabled = disable;
}

bool OdDbDatabase::isUndoRecordingDisabled() const {
    return m_impl->undoDisabled;
}
