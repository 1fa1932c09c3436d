// OdDbDatabase: a drawing of the DWG toolkit (one TkDatabase) with the framework's objects. Loading
// a DXF file makes each record whose DXF name is a registered class's a framework object through its
// class's dxfInFields (records kept as tag lists: objects and entities of other kinds); saving files
// them out again into the toolkit's records, with a CLASS record for each class a module registered.
// Records of classes that no module registers, and records their class could not read, stay as the
// toolkit read them.
#pragma once

#include "dwgobj/dbobject.h"

#include "dwgdb/dwgdb.h"

class DWGOBJ_API OdDbDatabase : public OdRxObject {
    DWGOBJ_DECLARE_MEMBERS(OdDbDatabase)
public:
    ~OdDbDatabase() override;

    // A new drawing (the toolkit's skeleton); null with *result set when the toolkit fails.
    static OdSmartPtr<OdDbDatabase> createDatabase(OdResult* result = nullptr);
    // A drawing loaded from a DXF file; null with *result set (eFileError: lastToolkitError() tells
    // the toolkit's error) when it cannot be loaded.
    static OdSmartPtr<OdDbDatabase> readDxfFile(const OdString& path, OdResult* result = nullptr);
    // Saves the drawing as DXF: each object of a registered class filed out into its record, each
    // changed entity of the toolkit's kinds into its body, each erased object's record removed (the
    // object then goes). eFileError when the toolkit fails (lastToolkitError()).
    OdResult writeDxfFile(const OdString& path);
    // The toolkit's error of the last load, save or add that the toolkit refused.
    static int lastToolkitError();

    TkDatabase* toolkitDatabase() const { return m_tk; }

    // Adds an object (not yet in a database) with the owner; a null handle takes the next free one.
    // An entity goes into the block record the owner names (a named block's before its end), else,
    // when the owner is an entity, among the objects (the OBJECTS section, its owner as 330, outside
    // every block), else into model space (its owner then). An entity of a kind the toolkit has a body
    // for becomes the toolkit's record of that kind. A block record becomes a named block (with its
    // BLOCK and ENDBLK). Answers its id; OdError(eHandleInUse) for a handle the drawing holds,
    // OdError(eInvalidInput) for an object already in a database, of a class without a DXF name, or a
    // block of a name the drawing has or cannot take. The database holds a reference, and the object
    // is open for writing until its users release it.
    OdDbObjectId addOdDbObject(OdDbObject* object, const OdDbObjectId& ownerId = OdDbObjectId::kNull,
                               const OdDbHandle& handle = OdDbHandle());
    // The block table, and the records of the two spaces.
    OdDbObjectId getBlockTableId();
    OdDbObjectId getModelSpaceId();
    OdDbObjectId getPaperSpaceId();
    // The id of the record of the handle: the null id when the drawing holds none (unless
    // createIfNotFound, which makes one).
    OdDbObjectId getOdDbObjectId(const OdDbHandle& handle, bool createIfNotFound = false);

    // The records of registered classes in the order they were read or added: the id, the class and
    // what its DXF read answered (eOk: the record is a framework object; another result: it stays
    // as the toolkit read it).
    struct ClassRecord {
        OdDbObjectId id;
        OdRxClass* rxClass;
        OdResult result;
    };
    OdUInt32 numClassRecords() const;
    ClassRecord classRecordAt(OdUInt32 index) const;

    // Undo. assertWriteEnabled records an object's DWG data before its first change of an open;
    // undo restores the steps recorded since the last startUndoRecord (the latest first) through the
    // objects' dwgInFields.
    void startUndoRecord();
    bool hasUndo() const;
    void undo();
    void disableUndoRecording(bool disable);
    bool isUndoRecordingDisabled() const;

private:
    friend class OdDbObject;
    friend class OdDbObjectId;
    OdDbDatabase();
    struct Impl;
    void recordUndo(OdDbObject* object);
    // Makes the framework's object of a record that has none yet (an entity of the toolkit's kinds, a
    // block record, the block table): false when the record has no class here.
    bool materialize(OdDbStub* stub);
    void attach(OdDbStub* stub, OdDbObject* object, int kind);
    void detach(OdDbStub* stub);
    Impl* m_impl = nullptr;
    TkDatabase* m_tk = nullptr;
};
using OdDbDatabasePtr = OdSmartPtr<OdDbDatabase>;
