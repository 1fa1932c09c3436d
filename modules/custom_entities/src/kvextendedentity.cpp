/*
 * Carries a host graphic through DWG and DXF and gives it a simple picture. The setters fill plain
 * fields and keep a flags word in step with them. That word decides which optional parts the
 * writers put out and the readers expect, so both sides must test the same bits in the same order.
 * Vertices and their flags, like child ids and their kinds, lie in parallel lists that grow and
 * empty together. Drawing takes the host's block when one is set, otherwise the vertices moved by
 * the matrix.
 */
#include "kvextendedentity.h"

#include "dwgobj/database.h"
#include "dwgobj/dbcurves.h"
#include "dwgobj/dbmodeler.h"
#include "dwgobj/dwgfiler.h"
#include "dwgobj/dxffiler.h"

#include <algorithm>
#include <cmath>

DWGOBJ_DEFINE_MEMBERS(KvExtendedEntity, OdDbEntity, 23, 0, 1023, u"KVEXTENDEDENTITY",
                      KV_APP_NAME(u"Korvan extended entity"))

const OdInt16 KvExtendedEntity::lastKnownVersion = 1;

OdInt16 KvExtendedEntity::getVersion() {
    return lastKnownVersion;
}

// A new entity has flags of 0 and host version 14, so filing it unchanged writes none of the
// optional parts.
KvExtendedEntity::KvExtendedEntity() = default;
KvExtendedEntity::~KvExtendedEntity() = default;

// ---- fields --------------------------------------------------------------------------------------------

void KvExtendedEntity::setFlag(OdInt32 bit, bool on) {
    // Runs no check itself, so a caller must have passed the write check. Only the given bit
    // changes: flags 0x9 with bit 0x8 off become 0x1.
    m_flags = on ? (m_flags | bit) : (m_flags & ~bit);
}

bool KvExtendedEntity::flag(OdInt32 bit) const {
    // The read check sits here, so the getters that only test a bit need none of their own.
    assertReadEnabled();
    return (m_flags & bit) != 0;
}

OdInt32 KvExtendedEntity::flags() const {
    assertReadEnabled();
    return m_flags;
}

void KvExtendedEntity::setDrawBlock(const OdDbBlockTableRecordPtr& block) {
    assertWriteEnabled();
    // Held in memory only: neither writer stores the block, so an entity loaded from a drawing
    // draws its vertices until the host sets a block again.
    m_drawBlock = block;
}

void KvExtendedEntity::setRMName(const OdString& name) {
    assertWriteEnabled();
    m_rmName = name;
}

void KvExtendedEntity::setClosed(bool closed) {
    assertWriteEnabled();
    setFlag(kClosed, closed);
}

void KvExtendedEntity::setLinetypeWidth(double width) {
    assertWriteEnabled();
    m_linetypeWidth = width;
}

void KvExtendedEntity::setBrushName(const OdString& name) {
    assertWriteEnabled();
    m_brushName = name;
    // The bit governs colour and scale as well: with an empty name none of the three brush values
    // is filed.
    setFlag(kBrush, !name.isEmpty());
}

void KvExtendedEntity::setBrushColor(OdUInt32 color) {
    assertWriteEnabled();
    // Leaves bit 0x2 alone, so a colour set without a brush name is held but not written.
    m_brushColor = color;
}

void KvExtendedEntity::setBrushWinding(bool winding) {
    assertWriteEnabled();
    setFlag(kBrushWinding, winding);
}

void KvExtendedEntity::setBrushScale(double scale) {
    assertWriteEnabled();
    m_brushScale = scale;
}

void KvExtendedEntity::setMatrix(const OdGeMatrix3d& matrix) {
    assertWriteEnabled();
    m_matrix = matrix;
    // A singular matrix is still held and still used for drawing, but with the bit clear it is not
    // filed, and the entity read back has the identity. The identity itself is not singular, so
    // setting it does set the bit.
    setFlag(kMatrix, !matrix.isSingular(OdGeContext::gTol));
}

void KvExtendedEntity::setThickness(double thickness) {
    assertWriteEnabled();
    m_thickness = thickness;
    // Both signs count: 0.5 and -0.5 set the bit, while 1e-12 clears it. The small value stays in
    // the field but is not filed.
    setFlag(kThickness, thickness > 1e-10 || thickness < -1e-10);
}

// This switch and the four after it are carried for the host: they travel in the flags word, and
// worldDraw does not consult them.
void KvExtendedEntity::setThicknessBody(bool on) {
    assertWriteEnabled();
    setFlag(kThicknessBody, on);
}

void KvExtendedEntity::setSKWorld(bool on) {
    assertWriteEnabled();
    setFlag(kSKWorld, on);
}

void KvExtendedEntity::setNotGeometric(bool on) {
    assertWriteEnabled();
    setFlag(kNotGeometric, on);
}

void KvExtendedEntity::set3d(bool on) {
    assertWriteEnabled();
    setFlag(k3d, on);
}

void KvExtendedEntity::setNotSolid(bool on) {
    assertWriteEnabled();
    setFlag(kNotSolid, on);
}

void KvExtendedEntity::appendPoint(const OdGePoint3d& point, OdInt16 pointFlag) {
    assertWriteEnabled();
    // Both lists must grow together, since the writers and readers pair a vertex with its flag by
    // index.
    m_points.append(point);
    m_pointFlags.append(pointFlag);
}

OdDbObjectId KvExtendedEntity::appendChild(KvExtendedEntityPtr& child, OdInt16 kind) {
    // Tested before the write check, because a child can only be added through the drawing this
    // entity lives in.
    if (!isDBRO()) return OdDbObjectId();
    assertWriteEnabled();
    // The drawing held while the child goes into it.
    OdDbDatabasePtr db(database());
    // The child has to enter the drawing first, as that is what yields the id to store. Should the
    // call throw, neither list has changed and the pairs still match.
    const OdDbObjectId id = db->addOdDbObject(child.get(), objectId());
    m_childIds.append(id);
    m_childKinds.append(kind);
    return id;
}

void KvExtendedEntity::setKVVersion(OdInt16 version) {
    assertWriteEnabled();
    // Nothing is lost by leaving 14 unfiled, because the readers supply 14 when the bit is clear.
    // A version of 12 is held as 14, and 16 is held as 16 and filed.
    m_kvVersion = version <= 14 ? OdInt16{14} : version;
    setFlag(kKVVersion, version > 14);
}

OdString KvExtendedEntity::rmName() const {
    assertReadEnabled();
    return m_rmName;
}
bool KvExtendedEntity::isClosed() const {
    return flag(kClosed);
}
double KvExtendedEntity::linetypeWidth() const {
    assertReadEnabled();
    return m_linetypeWidth;
}
OdString KvExtendedEntity::brushName() const {
    assertReadEnabled();
    return m_brushName;
}
OdUInt32 KvExtendedEntity::brushColor() const {
    assertReadEnabled();
    return m_brushColor;
}
bool KvExtendedEntity::isBrushWinding() const {
    return flag(kBrushWinding);
}
double KvExtendedEntity::brushScale() const {
    assertReadEnabled();
    return m_brushScale;
}
OdGeMatrix3d KvExtendedEntity::matrix() const {
    assertReadEnabled();
    return m_matrix;
}
double KvExtendedEntity::thickness() const {
    assertReadEnabled();
    return m_thickness;
}
bool KvExtendedEntity::isThicknessBody() const {
    return flag(kThicknessBody);
}
bool KvExtendedEntity::isSKWorld() const {
    return flag(kSKWorld);
}
bool KvExtendedEntity::isNotGeometric() const {
    return flag(kNotGeometric);
}
bool KvExtendedEntity::is3d() const {
    return flag(k3d);
}
bool KvExtendedEntity::isNotSolid() const {
    return flag(kNotSolid);
}
OdUInt32 KvExtendedEntity::pointNumber() const {
    assertReadEnabled();
    return m_points.size();
}
OdGePoint3d KvExtendedEntity::point(OdUInt32 index) const {
    assertReadEnabled();
    // The index is unsigned, so a caller's -1 arrives as 4294967295 and falls into the
    // out-of-range answer.
    return index < m_points.size() ? m_points[index] : OdGePoint3d();
}
OdInt16 KvExtendedEntity::pointFlag(OdUInt32 index) const {
    assertReadEnabled();
    return index < m_pointFlags.size() ? m_pointFlags[index] : OdInt16{0};
}
OdUInt32 KvExtendedEntity::childNumber() const {
    assertReadEnabled();
    return m_childIds.size();
}
OdDbObjectId KvExtendedEntity::childId(OdUInt32 index) const {
    assertReadEnabled();
    return index < m_childIds.size() ? m_childIds[index] : OdDbObjectId();
}
OdInt16 KvExtendedEntity::childKind(OdUInt32 index) const {
    assertReadEnabled();
    // The test uses the id list although the kinds are read; this holds only while the two lists
    // have the same length.
    return index < m_childIds.size() ? m_childKinds[index] : OdInt16{0};
}
OdInt16 KvExtendedEntity::kvVersion() const {
    return m_kvVersion;
}

OdResult KvExtendedEntity::transformBy(const OdGeMatrix3d& xform) {
    // The transform comes after the matrix held, recorded and saved as any change is.
    assertWriteEnabled();
    // The vertices and children stay as they are; only the matrix changes. If it moves by (1, 0,
    // 0) and xform doubles about the origin, a vertex at (0, 0, 0) goes first to (1, 0, 0), then
    // to (2, 0, 0).
    m_matrix.preMultBy(xform);
    setFlag(kMatrix, !m_matrix.isSingular(OdGeContext::gTol));
    return eOk;
}

// ---- filing ---------------------------------------------------------------------------------------------

void KvExtendedEntity::clearForRead() {
    m_points.clear();
    m_pointFlags.clear();
    m_childIds.clear();
    m_childKinds.clear();
    // A record with bit 0x8 clear holds no matrix, so without this reset the earlier one would
    // survive the read.
    m_matrix.setToIdentity();
}

OdResult KvExtendedEntity::dwgInFields(OdDbDwgFiler* filer) {
    if (OdResult r = OdDbEntity::dwgInFields(filer); r != eOk) return r;
    const OdInt16 version = filer->rdInt16();
    // The status comes before the version test, since a number from a failed read means nothing.
    // Both tests precede clearForRead, so a refused record leaves the lists and the matrix
    // untouched.
    if (filer->filerStatus() != eOk) return filer->filerStatus();
    if (version > lastKnownVersion) return eReadError;
    // A read replaces what the object held (the undo engine reads into a living object).
    clearForRead();
    m_rmName = filer->rdString();
    // The flags must be read before any optional part, because they alone tell which of those
    // parts follow in the stream.
    m_flags = filer->rdInt16();  // sign-extended
    m_linetypeWidth = filer->rdDouble();
    if (m_flags & kBrush) {
        m_brushName = filer->rdString();
        m_brushColor = static_cast<OdUInt32>(filer->rdInt32());
        m_brushScale = filer->rdDouble();
    }
    if (m_flags & kMatrix) {
        const OdGePoint3d origin = filer->rdPoint3d();
        const OdGeVector3d x = filer->rdVector3d(), y = filer->rdVector3d(), z = filer->rdVector3d();
        // The matrix read replaces the identity (the same as pre-multiplying it, and exact for any
        // value).
        m_matrix.setCoordSystem(origin, x, y, z);
    }
    if (m_flags & kThickness) m_thickness = filer->rdDouble();
    // Counts never reserve: entries come while the stream holds them; 0 or below reads none.
    const OdInt32 n = filer->rdInt32();
    for (OdInt32 i = 0; i < n && filer->filerStatus() == eOk; ++i) {
        const OdGePoint3d p = filer->rdPoint3d();
        const OdInt16 f = filer->rdInt16();
        // Checked after both halves are read, so an entry cut off in the middle is dropped whole
        // and the lists stay paired.
        if (filer->filerStatus() != eOk) break;
        m_points.append(p);
        m_pointFlags.append(f);
    }
    const OdInt32 m = filer->rdInt32();
    for (OdInt32 i = 0; i < m && filer->filerStatus() == eOk; ++i) {
        const OdInt16 kind = filer->rdInt16();
        const OdDbObjectId id = filer->rdHardOwnershipId();
        if (filer->filerStatus() != eOk) break;
        m_childKinds.append(kind);
        m_childIds.append(id);
    }
    m_kvVersion = (m_flags & kKVVersion) ? filer->rdInt16() : OdInt16{14};
    // The single fields above are not checked one by one; a failure among them is reported here,
    // with the object already partly filled.
    return filer->filerStatus();
}

void KvExtendedEntity::dwgOutFields(OdDbDwgFiler* filer) const {
    OdDbEntity::dwgOutFields(filer);
    filer->wrInt16(lastKnownVersion);
    filer->wrString(m_rmName);
    // The low 16 bits go out. A word read as 0x8001 is held as 0xFFFF8001 and is written as 0x8001
    // again.
    filer->wrInt16(static_cast<OdInt16>(m_flags));
    filer->wrDouble(m_linetypeWidth);
    if (m_flags & kBrush) {
        filer->wrString(m_brushName);
        filer->wrInt32(static_cast<OdInt32>(m_brushColor));
        filer->wrDouble(m_brushScale);
    }
    if (m_flags & kMatrix) {
        // The coordinate system as it stands in the matrix (not normalised); the last row is not kept.
        OdGePoint3d origin;
        OdGeVector3d x, y, z;
        // The counterpart of setCoordSystem in the reader: origin first, then the x, y and z axes,
        // in the order they are written below.
        m_matrix.getCoordSystem(origin, x, y, z);
        filer->wrPoint3d(origin);
        filer->wrVector3d(x);
        filer->wrVector3d(y);
        filer->wrVector3d(z);
    }
    if (m_flags & kThickness) filer->wrDouble(m_thickness);
    // The lists are checked in pairs as they are written: OdError_InvalidIndex for an unpaired entry.
    filer->wrInt32(static_cast<OdInt32>(m_points.size()));
    for (OdUInt32 i = 0; i < m_points.size(); ++i) {
        filer->wrPoint3d(m_points[i]);
        filer->wrInt16(m_pointFlags[i]);
    }
    filer->wrInt32(static_cast<OdInt32>(m_childIds.size()));
    for (OdUInt32 i = 0; i < m_childIds.size(); ++i) {
        filer->wrInt16(m_childKinds[i]);
        // Filed as a hard owner's reference, which agrees with appendChild, where this entity is
        // made the child's owner.
        filer->wrHardOwnershipId(m_childIds[i]);
    }
    if (m_flags & kKVVersion) filer->wrInt16(m_kvVersion);
}

OdResult KvExtendedEntity::dxfInFields(OdDbDxfFiler* filer) {
    if (OdResult r = OdDbEntity::dxfInFields(filer); r != eOk) return r;
    if (!filer->atSubclassData(u"KvExtendedEntity")) return eBadDxfSequence;
    // The record in the order of its table, each group with the code its place calls for: another
    // code, or an object that ends early, answers eBadDxfSequence.
    OdResBuf item;
    // Each call consumes a group even when the code does not match, so there is no second try with
    // another code. It also overwrites item, so a value must be taken out before the next call.
    auto next = [&](int code) { return filer->nextItem(item) == code; };
    if (!next(70)) return eBadDxfSequence;
    // A newer record is refused before the object's own fields are cleared; the base entity's
    // fields have been read by then.
    if (item.getInt16() > lastKnownVersion) return eReadError;
    clearForRead();
    if (!next(1)) return eBadDxfSequence;
    m_rmName = item.getString();
    if (!next(70)) return eBadDxfSequence;
    m_flags = item.getInt16();  // sign-extended
    if (!next(40)) return eBadDxfSequence;
    m_linetypeWidth = item.getDouble();
    if (m_flags & kBrush) {
        if (!next(1)) return eBadDxfSequence;
        m_brushName = item.getString();
        if (!next(90)) return eBadDxfSequence;
        m_brushColor = static_cast<OdUInt32>(item.getInt32());
        if (!next(40)) return eBadDxfSequence;
        m_brushScale = item.getDouble();
    }
    if (m_flags & kMatrix) {
        if (!next(10)) return eBadDxfSequence;
        const OdGePoint3d origin = item.getPoint3d();
        OdGeVector3d axes[3];
        for (OdGeVector3d& axis : axes) {
            if (!next(210)) return eBadDxfSequence;
            // The group's value is taken as a point and turned into a vector, with its three
            // numbers unchanged.
            axis = item.getPoint3d().asVector();
        }
        m_matrix.setCoordSystem(origin, axes[0], axes[1], axes[2]);
    }
    if (m_flags & kThickness) {
        if (!next(40)) return eBadDxfSequence;
        m_thickness = item.getDouble();
    }
    if (!next(90)) return eBadDxfSequence;
    const OdInt32 n = item.getInt32();
    // Never more room than the groups that remain justify (two a point).
    const OdUInt32 fit = n > 0 ? std::min(static_cast<OdUInt32>(n), filer->groupsLeft() / 2) : 0;
    // With a count of 1000 and 40 groups left, room is made for 20 points. The loop still runs by
    // the count and ends with eBadDxfSequence when the groups run out.
    m_points.reserve(fit);
    m_pointFlags.reserve(fit);
    for (OdInt32 i = 0; i < n; ++i) {
        if (!next(10)) return eBadDxfSequence;
        const OdGePoint3d p = item.getPoint3d();
        if (!next(70)) return eBadDxfSequence;
        // The point is added only once its flag group has arrived, so a bad sequence leaves no
        // vertex without a flag.
        m_points.append(p);
        m_pointFlags.append(item.getInt16());
    }
    if (!next(90)) return eBadDxfSequence;
    const OdInt32 m = item.getInt32();
    OdDbDatabase* db = filer->database();
    for (OdInt32 i = 0; i < m; ++i) {
        if (!next(70)) return eBadDxfSequence;
        const OdInt16 kind = item.getInt16();
        if (!next(360)) return eBadDxfSequence;
        m_childKinds.append(kind);
        // Without a database, or with a zero handle, the null id is stored rather than the entry
        // skipped, which keeps the kinds and ids aligned.
        m_childIds.append(db && item.getHandle() ? db->getOdDbObjectId(item.getHandle(), true) : OdDbObjectId());
    }
    if (m_flags & kKVVersion) {
        if (!next(70)) return eBadDxfSequence;
        m_kvVersion = item.getInt16();
    } else {
        // Set outright, since the object may hold a higher version from before the read.
        m_kvVersion = 14;
    }
    return eOk;
}

void KvExtendedEntity::dxfOutFields(OdDbDxfFiler* filer) const {
    OdDbEntity::dxfOutFields(filer);
    filer->wrSubclassMarker(u"KvExtendedEntity");
    // The reader accepts no other order of groups, so a change to the sequence here needs the same
    // change in dxfInFields.
    filer->wrInt16(70, lastKnownVersion);
    filer->wrString(1, m_rmName);
    filer->wrInt16(70, static_cast<OdInt16>(m_flags));
    filer->wrDouble(40, m_linetypeWidth);
    if (m_flags & kBrush) {
        filer->wrString(1, m_brushName);
        filer->wrInt32(90, static_cast<OdInt32>(m_brushColor));
        filer->wrDouble(40, m_brushScale);
    }
    if (m_flags & kMatrix) {
        OdGePoint3d origin;
        OdGeVector3d x, y, z;
        m_matrix.getCoordSystem(origin, x, y, z);
        filer->wrPoint3d(10, origin);
        filer->wrVector3d(210, x);
        filer->wrVector3d(210, y);
        filer->wrVector3d(210, z);
    }
    if (m_flags & kThickness) filer->wrDouble(40, m_thickness);
    filer->wrInt32(90, static_cast<OdInt32>(m_points.size()));
    for (OdUInt32 i = 0; i < m_points.size(); ++i) {
        filer->wrPoint3d(10, m_points[i]);
        filer->wrInt16(70, m_pointFlags[i]);
    }
    filer->wrInt32(90, static_cast<OdInt32>(m_childIds.size()));
    for (OdUInt32 i = 0; i < m_childIds.size(); ++i) {
        filer->wrInt16(70, m_childKinds[i]);
        filer->wrObjectId(360, m_childIds[i]);
    }
    if (m_flags & kKVVersion) filer->wrInt16(70, m_kvVersion);
}

// ---- drawing ----------------------------------------------------------------------------------------------

bool KvExtendedEntity::worldDraw(OdGiWorldDraw* draw) const {
    assertReadEnabled();
    if (!m_drawBlock.isNull()) {
        // The block's entities as they are; this entity's points and matrix are not used.
        odDrawBlockSimply(draw, *m_drawBlock);
        return true;
    }
    // One vertex makes no line, so nothing is drawn, and the answer is still true.
    if (m_points.size() < 2) return true;
    // An open polyline whatever bit 0x1 says; thickness and brush are not drawn.
    OdDb3dPolylinePtr polyline = OdDb3dPolyline::createObject();
    // The temporary polyline takes over this entity's properties, so that it appears as this
    // entity would.
    polyline->setPropertiesFrom(this, true);
    for (const OdGePoint3d& p : m_points) {
        OdDb3dPolylineVertexPtr vertex = OdDb3dPolylineVertex::createObject();
        vertex->setPosition(p);
        polyline->appendVertex(vertex.get());
    }
    // The matrix is applied to the temporary copy, so the stored vertices keep their own
    // coordinates and repeated draws do not add up.
    polyline->transformBy(m_matrix);
    polyline->worldDraw(draw);
    return true;
}

bool KvExtendedEntity::simpleDraw(OdGiWorldDraw* draw, const OdDbEntityPtr& entity) const {
    assertReadEnabled();
    odDrawEntitySimply(draw, entity);
    return true;
}
