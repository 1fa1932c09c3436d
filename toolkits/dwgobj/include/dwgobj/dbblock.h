// Blocks: the block table and its records (the toolkit's spaces and named blocks), the iterator over
// a block's entities, and the block reference (INSERT) that places a block.
#pragma once

#include "dwgobj/dbentity.h"

// Walks ids of a block's entities.
class DWGOBJ_API OdDbObjectIterator : public OdRxObject {
    DWGOBJ_DECLARE_MEMBERS(OdDbObjectIterator)
public:
    ~OdDbObjectIterator() override;
    virtual void start(bool atBeginning = true, bool skipErased = true) = 0;
    virtual bool done() const = 0;
    virtual void step(bool forward = true, bool skipErased = true) = 0;
    virtual OdDbObjectId objectId() const = 0;
    // The entity (a reference added), or null for a record without an object of the framework.
    virtual OdDbEntityPtr entity(OdDb::OpenMode mode = OdDb::kForRead, bool openErasedOne = false) = 0;
};
using OdDbObjectIteratorPtr = OdSmartPtr<OdDbObjectIterator>;

class DWGOBJ_API OdDbBlockTableRecord : public OdDbObject {
    DWGOBJ_DECLARE_MEMBERS(OdDbBlockTableRecord)
public:
    OdDbBlockTableRecord();
    ~OdDbBlockTableRecord() override;
    OdResult dwgInFields(OdDbDwgFiler* filer) override;
    void dwgOutFields(OdDbDwgFiler* filer) const override;
    OdResult dxfInFields(OdDbDxfFiler* filer) override;
    void dxfOutFields(OdDbDxfFiler* filer) const override;

    // The name ("*Model_Space", "*Paper_Space" or the block's). A record in a drawing keeps its name:
    // setName then throws OdError(eNotApplicable).
    OdString getName() const;
    void setName(const OdString& name);
    // The base point: where the block's origin lands in an insert.
    OdGePoint3d origin() const;
    void setOrigin(const OdGePoint3d& origin);

    // An iterator over the block's entities in the order the block holds them (no other order is
    // kept: `sorted` is ignored), each opened through it. Taken at the call: entities appended later
    // are not walked.
    OdDbObjectIteratorPtr newIterator(bool atBeginning = true, bool skipErased = true, bool sorted = false) const;
    // Adds the entity to the drawing at the block's end (write check); answers its id.
    // OdError(eNotApplicable) for a record in no drawing.
    OdDbObjectId appendOdDbEntity(OdDbEntity* entity);

private:
    friend class OdDbDatabase;
    OdString m_name;
    OdGePoint3d m_origin;
};
using OdDbBlockTableRecordPtr = OdSmartPtr<OdDbBlockTableRecord>;

class DWGOBJ_API OdDbBlockTable : public OdDbObject {
    DWGOBJ_DECLARE_MEMBERS(OdDbBlockTable)
public:
    OdDbBlockTable();
    ~OdDbBlockTable() override;
    // The record of the name (case-insensitive), or the null id.
    OdDbObjectId getAt(const OdString& name) const;
    bool has(const OdString& name) const;
    // Adds a new record (with its name set) to the drawing; answers its id. OdError(eInvalidInput)
    // for a name the drawing holds or cannot take.
    OdDbObjectId add(OdDbBlockTableRecord* record);
};
using OdDbBlockTablePtr = OdSmartPtr<OdDbBlockTable>;

// A block placed in the world: its insertion point, scale factors, rotation about its normal, and
// the block's base point as the origin.
class DWGOBJ_API OdDbBlockReference : public OdDbToolkitEntity {
    DWGOBJ_DECLARE_MEMBERS(OdDbBlockReference)
public:
    OdDbBlockReference();
    ~OdDbBlockReference() override;
    OdResult dxfInFields(OdDbDxfFiler* filer) override;

    OdDbObjectId blockTableRecord() const;
    void setBlockTableRecord(const OdDbObjectId& block);
    OdGePoint3d position() const;
    void setPosition(const OdGePoint3d& position);
    OdGeScale3d scaleFactors() const;
    void setScaleFactors(const OdGeScale3d& scale);
    double rotation() const;
    void setRotation(double radians);
    OdGeVector3d normal() const;
    void setNormal(const OdGeVector3d& normal);
    // From the block's coordinates to the world.
    OdGeMatrix3d blockTransform() const;

    // The block's entities under the block transform. A block met again inside itself is not drawn
    // again, and nested inserts draw at most the budget's entities under the outermost one (traced).
    bool worldDraw(OdGiWorldDraw* draw) const override;
    // Copies of the block's entities moved by the block transform.
    OdResult explode(OdRxObjectPtrArray& entitySet) const override;
    // Position, rotation, scale and normal from the transform after the block transform; a transform
    // that skews the block is refused (eCannotScaleNonUniformly).
    OdResult transformBy(const OdGeMatrix3d& xform) override;

protected:
    OdResult dwgInExtra(OdDbDwgFiler* filer) override;
    void dwgOutExtra(OdDbDwgFiler* filer) const override;
    OdResult bodyFromToolkit(TkDatabase* db, const TkEntityHeader& header, const TkEntityBody& body) override;
    bool bodyToToolkit(TkDatabase* db, TkEntityBody& body) const override;

private:
    OdDbObjectId m_block;
};
using OdDbBlockReferencePtr = OdSmartPtr<OdDbBlockReference>;

// How many entities nested inserts draw at most under the outermost insert (by default 2^20); answers
// the budget it replaces.
DWGOBJ_API size_t odSetInsertDrawBudget(size_t entities);
