// The modeller's entities over the toolkit's 3DSOLID, BODY and REGION bodies.
#include "dwgobj/dbmodeler.h"

#include "dwgobj/dwgfiler.h"
#include "dwgobj/dxffiler.h"

#include <cmath>
#include <string>

// Stores a modelled body as three pieces of state: the raw SAT bytes, an untransformed extents box
// and a placement matrix. Drawing uses only the box and the placement, while the bytes pass
// unparsed between the drawing stream, DXF groups and toolkit buffers. The DWG reader and writer
// must keep the same field order, and the DXF pair relies on CR LF to separate items. The concrete
// classes at the end differ mainly in the toolkit kind they pass up.
OdDbModelerEntity::OdDbModelerEntity(int kind) : OdDbToolkitEntity(kind) {
    m_box = OdGeExtents3d();
}

OdDbModelerEntity::~OdDbModelerEntity() = default;

OdResult OdDbModelerEntity::createBox(double xLen, double yLen, double zLen) {
    // Writing the test as !(l >= 0) also rejects NaN, which fails every comparison; isfinite then
    // stops infinity. Zero lengths pass, giving a flat box.
    for (double l : {xLen, yLen, zLen})
        if (!(l >= 0) || !std::isfinite(l)) return eInvalidInput;
    assertWriteEnabled();
    // The box is centred on the origin: lengths 4, 2, 6 give corners (-2, -1, -3) and (2, 1, 3).
    m_box.set(OdGePoint3d(-xLen / 2, -yLen / 2, -zLen / 2), OdGePoint3d(xLen / 2, yLen / 2, zLen / 2));
    m_placement.setToIdentity();
    return eOk;
}

const OdBinaryData& OdDbModelerEntity::satText() const {
    assertReadEnabled();
    return m_sat;
}

void OdDbModelerEntity::setSatText(const OdBinaryData& text) {
    assertWriteEnabled();
    m_sat = text;
}

bool OdDbModelerEntity::worldDraw(OdGiWorldDraw* draw) const {
    assertReadEnabled();
    applyTraits(draw);
    // Unset extents draw nothing, so an entity that holds only text has no wireframe.
    if (!m_box.isValidExtents()) return true;
    const OdGePoint3d& a = m_box.minPoint();
    const OdGePoint3d& b = m_box.maxPoint();
    OdGePoint3d corner[8];
    // Bits 1, 2 and 4 of the index choose maximum x, y and z, so corner 5 is (b.x, a.y, b.z).
    // Placement is applied here and m_box itself stays untransformed.
    for (int i = 0; i < 8; ++i)
        corner[i] = m_placement.transform(OdGePoint3d(i & 1 ? b.x : a.x, i & 2 ? b.y : a.y, i & 4 ? b.z : a.z));
    // The twelve edges: corners that differ in one coordinate.
    for (int i = 0; i < 8; ++i)
        for (int bit : {1, 2, 4})
            if (!(i & bit)) {
                // Starting only from the corner whose bit is clear draws each edge once; corner 5
                // has just bit 2 clear and yields the edge 5 to 7.
                const OdGePoint3d edge[2] = {corner[i], corner[i | bit]};
                draw->geometry().polyline(2, edge);
            }
    return true;
}

OdResult OdDbModelerEntity::transformBy(const OdGeMatrix3d& xform) {
    assertWriteEnabled();
    // Pre-multiplying applies the new transform after those already accumulated.
    m_placement.preMultBy(xform);
    return eOk;
}

void OdDbModelerEntity::clearExtra() {
    m_sat.clear();
    m_box = OdGeExtents3d();
    m_placement.setToIdentity();
}

OdResult OdDbModelerEntity::dwgInExtra(OdDbDwgFiler* filer) {
    // The text byte by byte: the count never reserves.
    const OdInt32 n = filer->rdInt32();
    // A negative count reads nothing, and a count larger than the stream ends at the first failed
    // read. Bytes are appended, so m_sat has to be empty on entry.
    for (OdInt32 i = 0; i < n && filer->filerStatus() == eOk; ++i) {
        const OdInt8 b = filer->rdInt8();
        // Checked again so that the value returned by a failed read is not stored.
        if (filer->filerStatus() == eOk) m_sat.append(static_cast<OdUInt8>(b));
    }
    // Initialisers in one declaration run left to right, so these reads follow the order in which
    // dwgOutExtra writes.
    const OdGePoint3d min = filer->rdPoint3d(), max = filer->rdPoint3d();
    const OdGePoint3d origin = filer->rdPoint3d();
    const OdGeVector3d x = filer->rdVector3d(), y = filer->rdVector3d(), z = filer->rdVector3d();
    // One check covers all the reads above; on failure the box and placement keep their old
    // values, though m_sat may already hold some bytes.
    if (filer->filerStatus() != eOk) return filer->filerStatus();
    m_box.set(min, max);
    m_placement.setCoordSystem(origin, x, y, z);
    return eOk;
}

void OdDbModelerEntity::dwgOutExtra(OdDbDwgFiler* filer) const {
    filer->wrInt32(static_cast<OdInt32>(m_sat.size()));
    for (OdUInt8 b : m_sat) filer->wrInt8(static_cast<OdInt8>(b));
    filer->wrPoint3d(m_box.minPoint());
    filer->wrPoint3d(m_box.maxPoint());
    OdGePoint3d origin;
    OdGeVector3d x, y, z;
    m_placement.getCoordSystem(origin, x, y, z);
    filer->wrPoint3d(origin);
    filer->wrVector3d(x);
    filer->wrVector3d(y);
    filer->wrVector3d(z);
}

OdResult OdDbModelerEntity::bodyFromToolkit(TkDatabase*, const TkEntityHeader&, const TkEntityBody& body) {
    const TkDataBuffer* data = body.solid3d.data;
    if (!data) return eOk;
    TkDataReader* reader = TkOpenDataBufferForReading(data);
    if (!reader) return eOutOfMemory;
    m_sat.resize(static_cast<OdUInt32>(TkDataBufferSize(data)));
    // The first resize makes room for the whole buffer; this one trims to the byte count actually
    // read.
    m_sat.resize(static_cast<OdUInt32>(TkReadData(reader, m_sat.asArrayPtr(), m_sat.size())));
    TkCloseDataBuffer(reader);
    return eOk;
}

bool OdDbModelerEntity::bodyToToolkit(TkDatabase*, TkEntityBody& body) const {
    // Cleared first so that dropBuffers finds either null or a buffer allocated here, even after a
    // failure.
    body.solid3d.data = nullptr;
    if (m_sat.isEmpty()) return true;
    body.solid3d.data = TkNewDataBuffer(m_sat.size() + 64);
    TkDataWriter* writer = body.solid3d.data ? TkOpenDataBuffer(body.solid3d.data) : nullptr;
    if (!writer) return false;
    const bool written = TkWriteData(writer, m_sat.asArrayPtr(), m_sat.size()) != 0;
    TkCloseDataBuffer(writer);
    return written;
}

void OdDbModelerEntity::dropBuffers(TkEntityBody& body) const {
    if (body.solid3d.data) TkFreeDataBuffer(body.solid3d.data);
    body.solid3d.data = nullptr;
}

void OdDbModelerEntity::dxfOutField(const TkField& field, OdDbDxfFiler* filer) const {
    if (field.code != 1) return;
    // Each item a 1 group, coded, continued in 3 groups beyond 255 bytes.
    std::string coded;
    const auto* text = reinterpret_cast<const char*>(m_sat.asArrayPtr());
    size_t at = 0;
    const size_t size = m_sat.size();
    while (at < size) {
        const std::string_view rest(text + at, size - at);
        size_t end = rest.find("\r\n");
        // For "ab\r\ncd" the first item has end 2 and next 4; the second finds no separator and
        // runs to the end.
        const size_t next = end == std::string_view::npos ? size : at + end + 2;
        if (end == std::string_view::npos) end = rest.size();
        TkCodeSatText(text + at, end, coded);
        for (size_t k = 0; k < coded.size() || k == 0; k += 255)
            filer->wrString(k == 0 ? 1 : 3, OdString(std::string_view(coded).substr(k, 255), kCodePageAnsi1252));
        at = next;
    }
}

bool OdDbModelerEntity::dxfInGroup(const OdResBuf& item, OdDbDxfFiler*, OdResult* result) {
    const int code = item.restype();
    // False leaves the group to the caller; true means it was consumed, with *result written only
    // on error.
    if (code != 1 && code != 3) return false;
    if (item.kind() != OdResBuf::kString) {
        *result = eBadDxfSequence;
        return true;
    }
    const std::string coded = item.getString().toAnsi();
    std::string text;
    TkCodeSatText(coded.data(), coded.size(), text);
    // A 3 group continues the item before it.
    if (code == 3 && m_sat.size() >= 2) {
        // Removes the CR LF added after the previous piece, so the continuation joins the same
        // item.
        m_sat.removeLast();
        m_sat.removeLast();
    }
    for (char c : text) m_sat.append(static_cast<OdUInt8>(c));
    m_sat.append('\r');
    m_sat.append('\n');
    return true;
}

DWGOBJ_DEFINE_MEMBERS(OdDb3dSolid, OdDbEntity, 0, 0, 0, u"3DSOLID", u"")
OdDb3dSolid::OdDb3dSolid() : OdDbModelerEntity(TK_3DSOLID) {}
OdDb3dSolid::~OdDb3dSolid() = default;

DWGOBJ_DEFINE_MEMBERS(OdDbBody, OdDbEntity, 0, 0, 0, u"BODY", u"")
OdDbBody::OdDbBody() : OdDbModelerEntity(TK_BODY) {}
OdDbBody::~OdDbBody() = default;

DWGOBJ_DEFINE_MEMBERS(OdDbRegion, OdDbEntity, 0, 0, 0, u"REGION", u"")
OdDbRegion::OdDbRegion() : OdDbModelerEntity(TK_REGION) {}
OdDbRegion::~OdDbRegion() = default;

bool OdDbRegion::isPlanar() const {
    return true;
}
