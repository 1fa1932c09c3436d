// Database objects: handles, object ids and OdDbObject, the parent of every object a database keeps
// (its residency, its open state with the read and write checks, and its filer operations).
#pragma once

#include "dwgobj/ge.h"
#include "dwgobj/odarray.h"
#include "dwgobj/resbuf.h"
#include "dwgobj/rxobject.h"

#include <string>

class OdDbDatabase;
class OdDbObject;
class OdDbDwgFiler;
class OdDbDxfFiler;
struct OdDbStub;
using OdDbObjectPtr = OdSmartPtr<OdDbObject>;

namespace OdDb {
enum OpenMode { kNotOpen = 0, kForRead = 1, kForWrite = 2 };
}

// A record's handle: a 64-bit number, written in hexadecimal.
class DWGOBJ_API OdDbHandle {
public:
    OdDbHandle() = default;
    OdDbHandle(OdUInt64 value) : m_value(value) {}
    operator OdUInt64() const { return m_value; }
    bool isNull() const { return m_value == 0; }
    // Upper-case hexadecimal without leading zeros ("0" for the null handle).
    std::string ascii() const;

private:
    OdUInt64 m_value = 0;
};

// The id of a record of a database: valid while the database holds the record (the id of a record
// the framework keeps as the toolkit read it opens to nothing).
class DWGOBJ_API OdDbObjectId {
public:
    OdDbObjectId() = default;
    explicit OdDbObjectId(OdDbStub* stub) : m_stub(stub) {}
    static const OdDbObjectId kNull;

    bool isNull() const { return m_stub == nullptr; }
    // Not null, and the database still holds a record of the handle.
    bool isValid() const;
    OdDbHandle getHandle() const;
    OdDbDatabase* database() const;
    // The object opened for reading or writing (a reference added), or null: a null id, a record
    // without an object of the framework, an erased object (unless openErasedOne). An object open for
    // reading opens for writing too. A record of a kind the framework has a class for (an entity of the
    // toolkit, a block record) becomes its object when it is first opened.
    OdDbObjectPtr openObject(OdDb::OpenMode mode = OdDb::kForRead, bool openErasedOne = false) const;
    // The same, but throws: OdError(eNullObjectId) for a null id, OdError(eWasErased) for an erased
    // object, OdError(eNotApplicable) for a record without an object.
    OdDbObjectPtr safeOpenObject(OdDb::OpenMode mode = OdDb::kForRead, bool openErasedOne = false) const;
    // Whether the id names an erased object.
    bool isErased() const;

    bool operator==(const OdDbObjectId& other) const { return m_stub == other.m_stub; }
    bool operator!=(const OdDbObjectId& other) const { return m_stub != other.m_stub; }
    bool operator<(const OdDbObjectId& other) const { return getHandle() < other.getHandle(); }
    OdDbStub* stub() const { return m_stub; }

private:
    OdDbStub* m_stub = nullptr;
};

class DWGOBJ_API OdDbObject : public OdRxObject {
    DWGOBJ_DECLARE_MEMBERS(OdDbObject)
public:
    OdDbObject();
    ~OdDbObject() override;

    // The last reference of its users closes a database object (the database holds one of its own).
    void release() override;
    // The data of another object of the class, through the DWG filer.
    void copyFrom(const OdRxObject* other) override;

    // Filers. The object's data after its parent's, in the record's order. The DXF readers answer
    // eBadDxfSequence (69) when the group they need is not there.
    virtual OdResult dwgInFields(OdDbDwgFiler* filer);
    virtual void dwgOutFields(OdDbDwgFiler* filer) const;
    virtual OdResult dxfInFields(OdDbDxfFiler* filer);
    virtual void dxfOutFields(OdDbDxfFiler* filer) const;

    OdDbDatabase* database() const;
    OdDbObjectId objectId() const;
    OdDbObjectId ownerId() const { return m_owner; }
    void setOwnerId(const OdDbObjectId& owner);
    OdDbHandle getDbHandle() const;
    // Database residency: whether a database holds the object.
    bool isDBRO() const { return m_stub != nullptr; }

    // Erases the object (with the write check): it stays in memory but no longer opens, a block's
    // iterator passes over it, and a save leaves it out (and removes its record). erase(false) brings
    // it back. Undo restores the state with the data.
    void erase(bool erasing = true);
    bool isErased() const { return m_erased; }

    OdDb::OpenMode openMode() const { return static_cast<OdDb::OpenMode>(m_openMode); }
    bool isReadEnabled() const;
    bool isWriteEnabled() const;
    bool isModified() const { return m_modified; }
    void upgradeOpen();
    void downgradeOpen();
    // The read check: a database object must be open. OdError(eNotOpenForRead).
    void assertReadEnabled() const;
    // The write check: a database object must be open for writing (OdError(eNotOpenForWrite)).
    // Before the first change of an open it records the object through its dwgOutFields as an undo
    // step of its database; it marks the object modified.
    void assertWriteEnabled();

    // Groups of the object kept as the file had them, written back after its own: the groups its
    // class did not read, and its extended data.
    const OdArray<OdResBuf>& keptGroups() const { return m_kept; }
    void setKeptGroups(OdArray<OdResBuf>&& groups) { m_kept = std::move(groups); }

private:
    friend class OdDbDatabase;
    friend class OdDbObjectId;
    void closeObject();
    OdDbStub* m_stub = nullptr;
    OdDbObjectId m_owner;
    OdUInt8 m_openMode = OdDb::kNotOpen;
    bool m_undoRecorded = false;
    bool m_modified = false;
    bool m_erased = false;
    OdArray<OdResBuf> m_leading;  // the groups before the owner (reactors, extension dictionary)
    OdArray<OdResBuf> m_kept;
};
