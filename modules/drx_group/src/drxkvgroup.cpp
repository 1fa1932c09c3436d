/*
 * Keeps a list of member ids and turns it into drawing output, and into a DWG record and back.
 * Drawing and writing resolve each id through one helper, which traces what it cannot open and
 * lets the caller go on with the next. The record carries handles instead of ids, so a read looks
 * each one up in the filer's database. A read replaces the members and leaves the name, matrix and
 * linked id as they were.
 */
#include "drxkvgroup.h"

#include "dwgobj/database.h"
#include "dwgobj/dwgfiler.h"

#include <cstdio>

// After the parent class come the DWG version, the maintenance version, the proxy flags, the DXF
// name and the application name.
DWGOBJ_DEFINE_MEMBERS(DrxKvGroup, OdDbEntity, 23, 0, 1021, u"DRXMESHSAMP",
                      u"DrxKvGroup|Description: DWGdirect Run-time Extension Class")

const OdInt16 DrxKvGroup::lastKnownVersion = 1;

OdInt16 DrxKvGroup::getVersion() {
    return lastKnownVersion;
}

DrxKvGroup::DrxKvGroup() = default;
DrxKvGroup::~DrxKvGroup() = default;

void DrxKvGroup::appendMember(const OdDbObjectId& member) {
    // A repeated id is kept, so that member is drawn and written as often as it was added.
    m_members.append(member);
}

void DrxKvGroup::clearMembers() {
    m_members.clear();
}

void DrxKvGroup::setName(const OdString& name) {
    m_name = name;
}

OdString DrxKvGroup::name() const {
    return m_name;
}

void DrxKvGroup::setMatrix(const OdGeMatrix3d& matrix) {
    m_matrix = matrix;
}

OdGeMatrix3d DrxKvGroup::matrix() const {
    return m_matrix;
}

int DrxKvGroup::memberCount() const {
    return static_cast<int>(m_members.size());
}

OdDbObjectId DrxKvGroup::memberAt(int index) const {
    if (index < 0 || static_cast<OdUInt32>(index) >= m_members.size()) return OdDbObjectId();
    return m_members[static_cast<OdUInt32>(index)];
}

void DrxKvGroup::setLinkedId(const OdDbObjectId& id) {
    m_linkedId = id;
}

OdDbObjectId DrxKvGroup::linkedId() const {
    return m_linkedId;
}

namespace {

void TraceMember(const OdDbObject* group, const OdDbObjectId& member, const char* doing, const char* why) {
    char line[160];
    std::snprintf(line, sizeof line, "DrxKvGroup %s: member %s %s: %s", group->getDbHandle().ascii().c_str(),
                  member.getHandle().ascii().c_str(), doing, why);
    odTrace(line);
}

} // namespace

OdDbEntityPtr DrxKvGroup::openMember(const OdDbObjectId& member, const char* doing) const {
    // One lost member must not stop the drawing or the save of the others.
    OdDbObjectPtr object = member.openObject(OdDb::kForRead);
    // The open does not ask for erased objects, so an erased member also arrives here as null;
    // isErased() only picks the wording.
    if (object.isNull()) {
        TraceMember(this, member, doing, member.isErased() ? "erased" : "opens to nothing");
        return OdDbEntityPtr();
    }
    OdDbEntityPtr entity = OdDbEntity::cast(object.get());
    if (entity.isNull()) TraceMember(this, member, doing, "no entity");
    return entity;
}

bool DrxKvGroup::worldDraw(OdGiWorldDraw* draw) const {
    for (const OdDbObjectId& member : m_members) {
        if (!member.isValid()) continue;
        OdDbEntityPtr entity = openMember(member, "not drawn");
        if (entity.isNull()) continue;
        OdGiSubEntityTraits& traits = draw->subEntityTraits();
        // All members share one draw object, so colour and layer are set anew before each;
        // otherwise a member would inherit those of the one before.
        traits.setTrueColor(entity->color());
        traits.setLayer(entity->layer());
        entity->worldDraw(draw);
    }
    return true;
}

void DrxKvGroup::dwgOutFields(OdDbDwgFiler* filer) const {
    assertReadEnabled();
    OdDbEntity::dwgOutFields(filer);
    filer->wrInt16(lastKnownVersion);
    // The count precedes the handles in the record, so the members are resolved first and counted
    // afterwards. Five ids of which two open as entities give a count of 2.
    OdArray<OdDbHandle> handles;
    handles.reserve(m_members.size());
    for (const OdDbObjectId& member : m_members)
        if (OdDbEntityPtr entity = openMember(member, "not written"); !entity.isNull())
            handles.append(entity->getDbHandle());
    filer->wrInt32(static_cast<OdInt32>(handles.size()));
    for (const OdDbHandle& h : handles) filer->wrDbHandle(h);
}

OdResult DrxKvGroup::dwgInFields(OdDbDwgFiler* filer) {
    assertWriteEnabled();
    // Cleared before anything can fail, so a refused version leaves the group empty instead of
    // with its old members.
    m_members.clear();
    if (OdResult r = OdDbEntity::dwgInFields(filer); r != eOk) return r;
    const OdInt16 version = filer->rdInt16();
    if (filer->filerStatus() != eOk) return filer->filerStatus();
    // A record this build cannot read is refused, as every class refuses one.
    if (version != lastKnownVersion) return eReadError;
    OdDbDatabase* db = filer->database();
    // The count never reserves: handles come while the stream holds them.
    const OdInt32 n = filer->rdInt32();
    // A negative count reads nothing. A count of 2000000000 with one handle in the stream keeps
    // that member and stops at the next read.
    for (OdInt32 i = 0; i < n && filer->filerStatus() == eOk; ++i) {
        const OdDbHandle handle = filer->rdDbHandle();
        if (filer->filerStatus() != eOk) break;
        // The member of the handle in the drawing, which holds every object by now.
        const OdDbObjectId member = db ? db->getOdDbObjectId(handle) : OdDbObjectId();
        const char* why = nullptr;
        // The lookup opens erased objects too, so an erased entity stays a member. An id that is
        // valid but opens to null is kept as well.
        if (!member.isValid()) {
            why = "names nothing";
        } else if (OdDbObjectPtr object = member.openObject(OdDb::kForRead, true);
                   !object.isNull() && !object->isKindOf(OdDbEntity::desc())) {
            why = "is no entity";
        }
        if (why) {
            char line[160];
            std::snprintf(line, sizeof line, "DrxKvGroup %s: handle %s dropped: %s", getDbHandle().ascii().c_str(),
                          handle.ascii().c_str(), why);
            odTrace(line);
            continue;
        }
        m_members.append(member);
    }
    return filer->filerStatus();
}
