// Handles, object ids and OdDbObject.
#include "dwgobj/dbobject.h"

#include "dbstub.h"
#include "dwgobj/dwgfiler.h"
#include "dwgobj/dxffiler.h"

#include <charconv>

// Implements handles, object ids and the open and close life of database objects. An id points to
// a stub, which yields its object once the database has materialized it. Opening sets a mode on
// the shared object, and releasing down to the last reference closes it again. Changes go through
// assertWriteEnabled, which records undo once per opening for write; objects without a stub belong
// to no database and skip the mode checks.
std::string OdDbHandle::ascii() const {
    char text[20];
    auto [end, ec] = std::to_chars(text, text + sizeof text, m_value, 16);
    (void)ec;
    for (char* p = text; p != end; ++p)
        if (*p >= 'a') *p = static_cast<char>(*p - 32);
    return std::string(text, end);
}

// ---- ids ----------------------------------------------------------------------------------------------

const OdDbObjectId OdDbObjectId::kNull;

// Answers without loading: an object in memory counts even when erased, otherwise the toolkit
// database is asked for the record unless the stub is marked gone.
bool OdDbObjectId::isValid() const {
    if (!m_stub) return false;
    if (m_stub->object) return true;
    return !m_stub->gone && dwgobj::RecordExists(m_stub->database->toolkitDatabase(), m_stub->handle);
}

OdDbHandle OdDbObjectId::getHandle() const {
    return m_stub ? OdDbHandle(m_stub->handle) : OdDbHandle();
}

OdDbDatabase* OdDbObjectId::database() const {
    return m_stub ? m_stub->database : nullptr;
}

OdDbObjectPtr OdDbObjectId::openObject(OdDb::OpenMode mode, bool openErasedOne) const {
    if (!m_stub) return OdDbObjectPtr();
    // Loads the object on first use; failure gives a null pointer, as do a null id and an erased
    // object not asked for.
    if (!m_stub->object && !m_stub->database->materialize(m_stub)) return OdDbObjectPtr();
    OdDbObject* object = m_stub->object;
    if (object->m_erased && !openErasedOne) return OdDbObjectPtr();
    if (mode == OdDb::kForWrite) {
        if (object->m_openMode != OdDb::kForWrite) {
            object->m_openMode = OdDb::kForWrite;
            // Only a change into write mode resets this, so opening again while already open for
            // write does not record undo twice.
            object->m_undoRecorded = false;
        }
    } else if (object->m_openMode == OdDb::kNotOpen) {
        // A read request never lowers an object that is already open for write.
        object->m_openMode = OdDb::kForRead;
    }
    return OdDbObjectPtr(object);
}

OdDbObjectPtr OdDbObjectId::safeOpenObject(OdDb::OpenMode mode, bool openErasedOne) const {
    if (!m_stub) throw OdError(eNullObjectId);
    OdDbObjectPtr object = openObject(mode, openErasedOne);
    // Tells the two failures apart: an erased object is in memory by now, so isErased can see it.
    if (object.isNull()) throw OdError(isErased() ? eWasErased : eNotApplicable);
    return object;
}

bool OdDbObjectId::isErased() const {
    return m_stub && m_stub->object && m_stub->object->m_erased;
}

// ---- OdDbObject ---------------------------------------------------------------------------------------

DWGOBJ_DEFINE_MEMBERS(OdDbObject, OdRxObject, 0, 0, 0, u"", u"")

OdDbObject::OdDbObject() = default;

OdDbObject::~OdDbObject() = default;

void OdDbObject::release() {
    if (--m_nRefCounter == 0) {
        delete this;
        // Members must not be touched once the object has deleted itself.
        return;
    }
    // Back to the database's own reference: the users are done, the object closes.
    if (m_nRefCounter == 1 && m_stub && m_openMode != OdDb::kNotOpen) closeObject();
}

void OdDbObject::closeObject() {
    m_openMode = OdDb::kNotOpen;
    m_undoRecorded = false;
}

// Copies by writing the source's fields to a memory stream and reading them back here, so
// dwgInFields and dwgOutFields must agree. The classes must match exactly; a derived class is
// refused.
void OdDbObject::copyFrom(const OdRxObject* other) {
    const OdDbObject* source = other && other->isA() == isA() ? static_cast<const OdDbObject*>(other) : nullptr;
    if (!source) throw OdError_NotThatKindOfClass(other ? other->isA() : nullptr, isA());
    // Ids in the data belong to the source's drawing when this object has none.
    OdDwgStreamFiler filer(database() ? database() : source->database());
    source->dwgOutFields(&filer);
    // The filer stands at the end after writing and must return to the start before reading.
    filer.rewind();
    if (OdResult r = dwgInFields(&filer); r != eOk) throw OdError(r);
}

OdResult OdDbObject::dwgInFields(OdDbDwgFiler* filer) {
    return filer->filerStatus();
}

void OdDbObject::dwgOutFields(OdDbDwgFiler*) const {
    assertReadEnabled();
}

OdResult OdDbObject::dxfInFields(OdDbDxfFiler* filer) {
    // The groups before the first subclass marker: the owner (330 outside a 102 group), and the
    // application groups (reactors, extension dictionary), kept as read.
    m_leading.clear();
    OdResBuf item;
    bool inGroup = false;
    while (filer->nextInSubclass(item)) {
        const int code = item.restype();
        if (code == OdResBuf::kBadValue) return eBadDxfSequence;
        if (code == 102) {
            const OdString& text = item.getString();
            // A 102 group starting with "{" opens an application group and any other 102 closes
            // it; a 330 inside is a reactor or dictionary reference, not the owner.
            inGroup = !text.isEmpty() && text.getAt(0) == u'{';
        } else if (code == 330 && !inGroup) {
            OdDbDatabase* db = filer->database();
            m_owner = db && item.getHandle() ? db->getOdDbObjectId(item.getHandle(), true) : OdDbObjectId();
            // The owner stays out of m_leading because dxfOutFields writes it from m_owner;
            // keeping it would emit it twice.
            continue;
        }
        m_leading.append(item);
    }
    return eOk;
}

void OdDbObject::dxfOutFields(OdDbDxfFiler* filer) const {
    assertReadEnabled();
    for (const OdResBuf& item : m_leading) filer->wrResBuf(item);
    filer->wrObjectId(330, m_owner);
}

OdDbDatabase* OdDbObject::database() const {
    return m_stub ? m_stub->database : nullptr;
}

OdDbObjectId OdDbObject::objectId() const {
    return OdDbObjectId(m_stub);
}

void OdDbObject::setOwnerId(const OdDbObjectId& owner) {
    m_owner = owner;
}

OdDbHandle OdDbObject::getDbHandle() const {
    return m_stub ? OdDbHandle(m_stub->handle) : OdDbHandle();
}

// An object without a stub is in no database and is always readable.
bool OdDbObject::isReadEnabled() const {
    return !m_stub || m_openMode != OdDb::kNotOpen;
}

bool OdDbObject::isWriteEnabled() const {
    return !m_stub || m_openMode == OdDb::kForWrite;
}

void OdDbObject::upgradeOpen() {
    if (m_stub && m_openMode != OdDb::kForWrite) {
        // Upgrading needs an object already open for read; a closed one throws.
        if (m_openMode == OdDb::kNotOpen) throw OdError(eNotOpenForRead);
        m_openMode = OdDb::kForWrite;
        m_undoRecorded = false;
    }
}

void OdDbObject::downgradeOpen() {
    if (m_stub && m_openMode == OdDb::kForWrite) m_openMode = OdDb::kForRead;
}

void OdDbObject::erase(bool erasing) {
    // Asking for the state it already has returns before the write check, so it needs no open mode
    // and records no undo.
    if (m_erased == erasing) return;
    // Must precede the assignment so that undo is recorded while the old flag still stands.
    assertWriteEnabled();
    m_erased = erasing;
}

void OdDbObject::assertReadEnabled() const {
    if (!isReadEnabled()) throw OdError(eNotOpenForRead);
}

void OdDbObject::assertWriteEnabled() {
    if (m_stub) {
        if (m_openMode != OdDb::kForWrite) throw OdError(eNotOpenForWrite);
        if (!m_undoRecorded) {
            // Set before the call, so a further write check during recording does not record
            // again.
            m_undoRecorded = true;
            m_stub->database->recordUndo(this);
        }
    }
    // Reached for objects without a stub too, so they are also marked as modified.
    m_modified = true;
}
