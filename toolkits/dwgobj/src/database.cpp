// OdDbDatabase: the toolkit's drawing with the framework's objects, their load from DXF, their save
// into the toolkit's records, and the undo engine.
#include "dwgobj/database.h"

#include "dbstub.h"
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

int g_lastToolkitError = 0;

} // namespace

namespace dwgobj {

// Whether a record of the drawing is written back as an object or an entity.
enum class RecordKind : OdUInt8 { Object, Entity };

bool RecordExists(TkDatabase* db, OdUInt64 handle) {
    if (!db || !handle) return false;
    const TkHandle h = TkMakeHandle(handle);
    TkObject object;
    TkBlockRecord block;
    if (TkGetObject(db, h, &object) || TkGetBlockRecord(db, h, &block)) return true;
    TkEntityHeader header;
    auto body = std::make_unique<TkEntityBody>();
    if (TkGetEntity(db, h, &header, body.get())) return true;
    TkTableRecord record;
    return TkGetTableRecord(db, h, &record) != 0;
}

} // namespace dwgobj

using dwgobj::RecordKind;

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
    };

    std::deque<OdDbStub> stubs;
    TkHandleMap index;  // handle -> 1 + position in stubs
    std::vector<Record> records;
    std::vector<UndoStep> steps;
    std::vector<size_t> marks;
    bool undoDisabled = false;
    bool undoing = false;
};

DWGOBJ_DEFINE_ABSTRACT_MEMBERS(OdDbDatabase, OdRxObject)

OdDbDatabase::OdDbDatabase() : m_impl(new Impl) {}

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
    OdDbDatabasePtr db(new OdDbDatabase(), kOdRxObjAttach);
    db->m_tk = tk;
    if (result) *result = eOk;
    return db;
}

OdDbObjectId OdDbDatabase::getOdDbObjectId(const OdDbHandle& handle, bool createIfNotFound) {
    if (handle.isNull()) return OdDbObjectId();
    if (const OdUInt64 at = m_impl->index.Find(handle)) return OdDbObjectId(&m_impl->stubs[at - 1]);
    if (!createIfNotFound) return OdDbObjectId();
    m_impl->stubs.push_back(OdDbStub{this, handle, nullptr});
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
            if (object.isNull() || object->isDBRO()) throw OdError(eNotThatKindOfClass);
            // Resident and open for writing while it reads (no undo while loading).
            object->addRef();
            stub->object = object.get();
            object->m_stub = stub;
            object->m_openMode = OdDb::kForWrite;
            object->m_undoRecorded = true;
            r = filer.openForRead(tags);
            if (r == eOk) r = object->dxfInFields(&filer);
        } catch (const OdError& e) {
            r = e.code();
        }
        if (r == eOk) {
            // The groups the class did not read, and the extended data, go back out after its own.
            OdArray<OdResBuf> kept;
            for (OdUInt32 i = filer.position(); i < filer.groupCount(); ++i) {
                const OdDxfTagFiler::Group g = filer.group(i);
                OdResBuf item;
                item.setRaw(g.code, OdString(g.text, kCodePageAnsi1252));
                kept.append(std::move(item));
            }
            object->setKeptGroups(std::move(kept));
        } else if (stub->object) {
            // The record stays as the toolkit read it.
            stub->object = nullptr;
            object->m_stub = nullptr;
            object->m_openMode = OdDb::kNotOpen;
            object->release();
        }
        db->m_impl->records.push_back(Impl::Record{stub, rxClass, r, kind});
    };

    TkObject record;
    TkRewindObjects(tk);
    while (TkNextObject(tk, &record))
        if (OdRxClass* c = classes.Find(record.dxfName)) read(c, record.handle, record.tags, RecordKind::Object);
    TkEntityHeader header;
    auto body = std::make_unique<TkEntityBody>();
    TkBlockRecord block;
    TkRewindBlockRecords(tk);
    while (TkNextBlockRecord(tk, &block)) {
        TkRewindEntities(tk, block.entities);
        while (TkNextEntity(tk, block.entities, &header, body.get()))
            if (header.kind == TK_OTHER)
                if (OdRxClass* c = classes.Find(body->other.dxfName))
                    read(c, header.handle, body->other.tags, RecordKind::Entity);
    }
    if (result) *result = eOk;
    return db;
}

// ---- adding -------------------------------------------------------------------------------------------

OdDbObjectId OdDbDatabase::addOdDbObject(OdDbObject* object, const OdDbObjectId& ownerId, const OdDbHandle& handle) {
    if (!object || object->isDBRO()) throw OdError(eInvalidInput);
    OdRxClass* rxClass = object->isA();
    if (!rxClass || rxClass->dxfName().isEmpty()) throw OdError(eInvalidInput);
    if (!handle.isNull() && (getOdDbObjectId(handle).stub() || dwgobj::RecordExists(m_tk, handle)))
        throw OdError(eHandleInUse);
    const std::string dxfName = rxClass->dxfName().toAnsi();
    TkDataBuffer* tags = TkNewDataBuffer(256);
    if (!tags) throw OdError(eOutOfMemory);
    TkHandle added = TkMakeHandle(handle);
    const bool entity = object->isKindOf(OdDbEntity::desc());
    OdDbObjectId owner = ownerId;
    int done = 0;
    if (entity) {
        // A new entity of another kind: in the owner's block, else in model space.
        TkBlockRecord block{};
        TkHandle space{};
        if (ownerId.isNull() || !TkGetBlockRecord(m_tk, TkMakeHandle(ownerId.getHandle()), &block))
            if (!TkSpaceBlockHandle(m_tk, &space, 1) || !TkGetBlockRecord(m_tk, space, &block)) {
                TkFreeDataBuffer(tags);
                throw OdError(eInvalidInput);
            }
        TkEntityHeader header{};
        header.kind = TK_OTHER;
        header.handle = added;
        header.color = 256;
        header.lineTypeScale = 1.0;
        header.lineWeight = -1;
        header.extrusion[2] = 1.0;
        TkFindTableRecord(m_tk, TK_TABLE_LAYER, "0", &header.layer);
        TkFindTableRecord(m_tk, TK_TABLE_LTYPE, "ByLayer", &header.lineType);
        auto body = std::make_unique<TkEntityBody>();
        std::snprintf(body->other.dxfName, sizeof body->other.dxfName, "%s", dxfName.c_str());
        body->other.tags = tags;
        done = TkAddEntity(m_tk, block.entities, &header, body.get());
        added = header.handle;
        // Its owner is the block it went into.
        owner = getOdDbObjectId(TkHandleValue(block.handle), true);
    } else {
        TkObject record{};
        record.handle = added;
        std::snprintf(record.dxfName, sizeof record.dxfName, "%s", dxfName.c_str());
        record.tags = tags;
        done = TkAddObject(m_tk, &record);
        added = record.handle;
    }
    if (!done) {
        g_lastToolkitError = TkLastError();
        TkFreeDataBuffer(tags);
        throw OdError(eOutOfMemory);
    }
    OdDbStub* stub = getOdDbObjectId(TkHandleValue(added), true).stub();
    object->addRef();
    stub->object = object;
    object->m_stub = stub;
    object->m_owner = owner;
    object->m_openMode = OdDb::kForWrite;
    object->m_undoRecorded = true;  // a new object has nothing to restore
    m_impl->records.push_back(Impl::Record{stub, rxClass, eOk, entity ? RecordKind::Entity : RecordKind::Object});
    return OdDbObjectId(stub);
}

// ---- saving -------------------------------------------------------------------------------------------

OdResult OdDbDatabase::writeDxfFile(const OdString& path) {
    OdDxfTagFiler filer(this);
    TkEntityHeader header;
    auto body = std::make_unique<TkEntityBody>();
    for (const Impl::Record& r : m_impl->records) {
        OdDbObject* object = r.stub->object;
        if (!object || r.result != eOk) continue;
        filer.clear();
        const OdUInt8 mode = object->m_openMode;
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
        TkDataWriter* writer = tags ? TkOpenDataBuffer(tags) : nullptr;
        const bool written = writer && filer.writeTo(writer);
        if (writer) TkCloseDataBuffer(writer);
        const TkHandle handle = TkMakeHandle(r.stub->handle);
        int done = 0;
        if (written && r.kind == RecordKind::Object) {
            TkObject record;
            if (TkGetObject(m_tk, handle, &record)) {
                record.tags = tags;
                done = TkReplaceObject(m_tk, &record);
            }
        } else if (written && TkGetEntity(m_tk, handle, &header, body.get()) && header.kind == TK_OTHER) {
            body->other.tags = tags;
            done = TkReplaceEntity(m_tk, &header, body.get());
        }
        if (!done) {
            g_lastToolkitError = TkLastError();
            if (tags) TkFreeDataBuffer(tags);
            return eFileError;
        }
    }
    // A CLASS record for each class a module registered.
    OdRxDictionaryPtr dictionary = odrxClassDictionary();
    for (OdUInt32 i = 0; dictionary && i < dictionary->numEntries(); ++i) {
        const auto* c = static_cast<const OdRxClass*>(dictionary->getAt(i).get());
        if (c->isBuiltIn() || c->dxfName().isEmpty()) continue;
        TkClassRecord record{};
        std::snprintf(record.dxfName, sizeof record.dxfName, "%s", c->dxfName().toAnsi().c_str());
        std::snprintf(record.className, sizeof record.className, "%s", c->name().toAnsi().c_str());
        std::snprintf(record.appName, sizeof record.appName, "%s", c->appName().toAnsi().c_str());
        record.proxyFlags = static_cast<int32_t>(c->proxyFlags());
        record.isEntity = c->isDerivedFrom(OdDbEntity::desc()) ? 1 : 0;
        if (!TkAddClass(m_tk, &record)) {
            g_lastToolkitError = TkLastError();
            return eFileError;
        }
    }
    if (!TkSaveFile(m_tk, path.toUtf8().c_str(), 1, 7, 1, 12, 1, 1)) {
        g_lastToolkitError = TkLastError();
        return eFileError;
    }
    return eOk;
}

// ---- undo ---------------------------------------------------------------------------------------------

void OdDbDatabase::recordUndo(OdDbObject* object) {
    if (m_impl->undoDisabled || m_impl->undoing || !object->m_stub) return;
    OdDwgStreamFiler filer(this);
    object->dwgOutFields(&filer);
    OdBinaryData data(filer.data());
    m_impl->steps.push_back(Impl::UndoStep{object->m_stub, std::move(data)});
}

void OdDbDatabase::startUndoRecord() {
    m_impl->marks.push_back(m_impl->steps.size());
}

bool OdDbDatabase::hasUndo() const {
    return !m_impl->steps.empty();
}

void OdDbDatabase::undo() {
    const size_t start = m_impl->marks.empty() ? 0 : m_impl->marks.back();
    if (!m_impl->marks.empty()) m_impl->marks.pop_back();
    m_impl->undoing = true;
    for (size_t i = m_impl->steps.size(); i-- > start;) {
        Impl::UndoStep& step = m_impl->steps[i];
        OdDbObject* object = step.stub->object;
        if (!object) continue;
        const OdUInt8 mode = object->m_openMode;
        object->m_openMode = OdDb::kForWrite;
        OdDwgStreamFiler filer(this);
        filer.setData(std::move(step.data));
        const OdResult r = object->dwgInFields(&filer);
        object->m_openMode = mode;
        object->m_modified = true;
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
    m_impl->undoDisabled = disable;
}

bool OdDbDatabase::isUndoRecordingDisabled() const {
    return m_impl->undoDisabled;
}
