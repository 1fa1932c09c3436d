// DrxKvGroup: an entity that stands for a group of other entities of its drawing: the ids of its
// members, a name, a matrix and a further id. It draws its members; its DWG record holds the members'
// handles (after the entity's fields: Int16 version 1, Int32 count, a Handle per member). Name,
// matrix and linked id live in memory only, and its DXF record holds nothing of its own.
#pragma once

#include "dwgobj/dbentity.h"
#include "dwgobj/rxmodule.h"

class DrxKvGroup : public OdDbEntity {
    DWGOBJ_DECLARE_MEMBERS(DrxKvGroup)
public:
    static const OdInt16 lastKnownVersion;
    static OdInt16 getVersion();

    DrxKvGroup();
    ~DrxKvGroup() override;

    // Each member that opens as an entity draws itself into the same drawing (its answer ignored);
    // invalid ids are passed over, and so, with a trace line, are members that are erased, open to
    // nothing or are no entities. The matrix is not applied. Answers true.
    bool worldDraw(OdGiWorldDraw* draw) const override;
    // The members' handles; those that do not open as entities are left out (with a trace line) and
    // the count is that of the handles written.
    void dwgOutFields(OdDbDwgFiler* filer) const override;
    // Empties the members, then reads them: a version other than 1 answers eReadError; each handle
    // becomes the member of that handle in the filer's drawing, and a handle that names nothing there
    // (or an object that is no entity) is dropped with a trace line.
    OdResult dwgInFields(OdDbDwgFiler* filer) override;

    // None of these runs the read or write check or records an undo step.
    virtual void appendMember(const OdDbObjectId& member);
    virtual void clearMembers();
    virtual void setName(const OdString& name);
    virtual OdString name() const;
    virtual void setMatrix(const OdGeMatrix3d& matrix);
    virtual OdGeMatrix3d matrix() const;
    virtual int memberCount() const;
    // The null id for an index below 0 or not below the count.
    virtual OdDbObjectId memberAt(int index) const;
    virtual void setLinkedId(const OdDbObjectId& id);
    virtual OdDbObjectId linkedId() const;

private:
    // The member opened as an entity, or null (traced: erased, opens to nothing, no entity).
    OdDbEntityPtr openMember(const OdDbObjectId& member, const char* doing) const;
    OdArray<OdDbObjectId> m_members;
    OdString m_name;
    OdGeMatrix3d m_matrix;
    OdDbObjectId m_linkedId;
};
using DrxKvGroupPtr = OdSmartPtr<DrxKvGroup>;

// The module class: initApp registers DrxKvGroup, uninitApp removes it.
class DrxKvGroupModule : public OdRxModule {
public:
    void initApp() override;
    void uninitApp() override;
};
