/*
 * Keeps a parametric symbol's state, moves and measures the entities it owns, draws those of its
 * attached block, and reads and writes the whole as DWG and DXF records. Two sets of entities stay
 * apart: the owned ones follow transforms and give the extents, while the draw block's are only
 * drawn. Points and their flags lie in two arrays that must keep equal length, so they are
 * appended and cleared together. Each reader takes the fields in exactly the order its writer puts
 * them, and a new script or a completed read drops the owned entities, which belonged to the
 * former state.
 */
#include "psmsymbols.h"

#include "dwgobj/dwgfiler.h"
#include "dwgobj/dxffiler.h"

#include <algorithm>
#include <exception>

DWGOBJ_DEFINE_ABSTRACT_MEMBERS(SvPsmSymbol, OdDbEntity)
DWGOBJ_DEFINE_MEMBERS(SvPsmSymbolImpl, SvPsmSymbol, 23, 0, 0, u"SVPSMSYMBOLIMPL",
                      u"VAZUDIZAZIV|Description: DWGdirect Run-time Extension")

OdUInt32 SvPsmSymbol::kCurrentVersionNumber = 1;
OdUInt32 SvPsmSymbolImpl::kCurrentVersionNumber = 1;

namespace {
// The record version written and the highest read.
constexpr OdUInt32 kRecordVersion = 2;
// Bit 0 of m_flags, which goes into the records as a whole number, so the bit's position is part
// of the file format.
constexpr OdUInt32 kReferencePointSet = 0x1;
} // namespace

// ---- the module and the abstract class --------------------------------------------------------------

DWGOBJ_MODULE_ENTRY_POINTS(PsmSymbolsModule)

void PsmSymbolsModule::initApp() {
    // The base class first: the derived class's registration names it as parent.
    SvPsmSymbol::rxInit();
    SvPsmSymbolImpl::rxInit();
}

void PsmSymbolsModule::uninitApp() {
    SvPsmSymbol::rxUninit();
    SvPsmSymbolImpl::rxUninit();
}

void SvPsmSymbol::crxInit() {
    rxInit();
}
void SvPsmSymbol::crxUninit() {
    rxUninit();
}
SvPsmSymbol::SvPsmSymbol() = default;
SvPsmSymbol::~SvPsmSymbol() = default;
void SvPsmSymbol::initialize() {}
void SvPsmSymbol::clear() {}

// ---- the symbol --------------------------------------------------------------------------------------

void SvPsmSymbolImpl::crxInit() {
    rxInit();
}
void SvPsmSymbolImpl::crxUninit() {
    rxUninit();
}

SvPsmSymbolImpl::SvPsmSymbolImpl() {
    // A virtual call in a constructor reaches this class's version, not an override in a class
    // derived from it.
    initialize();
}

SvPsmSymbolImpl::~SvPsmSymbolImpl() {
    // Resolved to this class's clear() for the same reason. The draw block is released afterwards,
    // by its smart pointer member.
    clear();
}

void SvPsmSymbolImpl::initialize() {
    m_xAxis = OdGeVector3d(1, 0, 0);
    m_yAxis = OdGeVector3d(0, 1, 0);
    m_zAxis = OdGeVector3d(0, 0, 1);
    m_origin = OdGePoint3d();
    m_flags = 0;
    m_referencePoint = OdGePoint3d();
    m_handle = 0;
    m_parameterHandle = 0;
    m_type = 0;
    m_scale = 1.0;
    // Shared by the whole class, so making one symbol changes it for the others too. The record
    // writers use kRecordVersion directly and do not read it.
    kCurrentVersionNumber = kRecordVersion;
}

void SvPsmSymbolImpl::clear() {
    // Releases the symbol's references; an entity that someone else still holds lives on until
    // that reference goes.
    m_owned.clear();
}

void SvPsmSymbolImpl::setDrawBlock(OdSmartPtr<OdDbBlockTableRecord> block) {
    m_drawBlock = block;
}
void SvPsmSymbolImpl::setType(unsigned long type) {
    // Only the low 32 bits are kept, which is what the records hold. Where unsigned long has 64
    // bits, 0x100000005 is stored as 5. The two handles are treated alike.
    m_type = static_cast<OdUInt32>(type);
}
unsigned long SvPsmSymbolImpl::getType() const {
    return m_type;
}
void SvPsmSymbolImpl::setMatrix(OdGeMatrix3d matrix) {
    // Overwrites the origin and the three axes together; m_scale is a separate value and is not
    // changed.
    matrix.getCoordSystem(m_origin, m_xAxis, m_yAxis, m_zAxis);
}
void SvPsmSymbolImpl::getMatrix(OdGeMatrix3d& matrix) const {
    matrix.setCoordSystem(m_origin, m_xAxis, m_yAxis, m_zAxis);
}
void SvPsmSymbolImpl::clearPoints() {
    // Appending and reading add to both arrays, so no points also means no flags.
    if (m_points.isEmpty()) return;
    m_points.clear();
    m_pointFlags.clear();
}
void SvPsmSymbolImpl::appendPoint(OdGePoint3d point, unsigned short flag) {
    // Entry i of one array belongs to entry i of the other; adding to only one would shift each
    // later pair.
    m_points.append(point);
    m_pointFlags.append(flag);
}
int SvPsmSymbolImpl::getPointCount() const {
    return static_cast<int>(m_points.size());
}
void SvPsmSymbolImpl::getPoint(int index, OdGePoint3d& point, unsigned short& flag) const {
    // With two points, 0 and 1 pass while 2 and -1 throw. The test comes before both assignments,
    // so the arguments keep their values on a throw.
    if (index < 0 || static_cast<OdUInt32>(index) >= m_points.size() ||
        static_cast<OdUInt32>(index) >= m_pointFlags.size())
        throw OdError_InvalidIndex();
    point = m_points[static_cast<OdUInt32>(index)];
    flag = m_pointFlags[static_cast<OdUInt32>(index)];
}
void SvPsmSymbolImpl::setHandle(unsigned long handle) {
    m_handle = static_cast<OdUInt32>(handle);
}
unsigned long SvPsmSymbolImpl::getHandle() const {
    return m_handle;
}
void SvPsmSymbolImpl::setParameterHandle(unsigned long handle) {
    m_parameterHandle = static_cast<OdUInt32>(handle);
}
unsigned long SvPsmSymbolImpl::getParameterHandle() const {
    return m_parameterHandle;
}
void SvPsmSymbolImpl::setScale(double scale) {
    m_scale = scale;
}
double SvPsmSymbolImpl::getScale() const {
    return m_scale;
}
bool SvPsmSymbolImpl::setPsmScript(const char* text, bool) {
    // The owned entities were generated from the former script, so they go even when the new text
    // is the same. A null text gives an empty script.
    clear();
    m_script = text ? OdString(text, kCodePageAnsi1252) : OdString();
    return true;
}
bool SvPsmSymbolImpl::getPsmScript(OdString& script) const {
    script = m_script;
    return true;
}
void SvPsmSymbolImpl::setReferencePoint(OdGePoint3d& point) {
    // The flag is what tells a point set at the origin from one that was never set.
    m_flags |= kReferencePointSet;
    m_referencePoint = point;
}
bool SvPsmSymbolImpl::getReferencePoint(OdGePoint3d& point) const {
    if (!(m_flags & kReferencePointSet)) return false;
    point = m_referencePoint;
    return true;
}

void SvPsmSymbolImpl::appendOwnedEntity(const OdDbEntityPtr& entity) {
    m_owned.append(entity);
}
int SvPsmSymbolImpl::ownedEntityCount() const {
    return static_cast<int>(m_owned.size());
}

OdResult SvPsmSymbolImpl::transformBy(const OdGeMatrix3d& xform) {
    // Comes first, so a refused write leaves both the placement and the owned entities where they
    // were.
    assertWriteEnabled();
    m_origin = xform.transform(m_origin);
    // The axes are directions, so a pure translation changes the origin alone, while a rotation or
    // scaling changes them as well.
    m_xAxis = xform.transform(m_xAxis);
    m_yAxis = xform.transform(m_yAxis);
    m_zAxis = xform.transform(m_zAxis);
    transformByEx(xform);
    return eOk;
}

// Can be const because it changes the entities behind the pointers, not the symbol's own members.
OdResult SvPsmSymbolImpl::transformByEx(const OdGeMatrix3d& xform) const {
    for (const OdDbEntityPtr& entity : m_owned)
        if (!entity.isNull()) entity->transformBy(xform);
    return eOk;
}

OdResult SvPsmSymbolImpl::getGeomExtents(OdGeExtents3d& extents) const {
    // Stays eOk when there is nothing to ask, so a symbol without owned entities answers eOk and
    // adds no box.
    OdResult result = eOk;
    bool answered = false;
    for (const OdDbEntityPtr& entity : m_owned) {
        if (entity.isNull()) continue;
        OdGeExtents3d box;
        const OdResult r = entity->getGeomExtents(box);
        if (r == eOk) {
            // Only a box an entity answered: a failed query's empty box would add the points +-1e20.
            extents.addPoint(box.minPoint());
            extents.addPoint(box.maxPoint());
            answered = true;
        } else if (!answered) {
            // Kept only until an entity answers. Failures A then B give B; A, a box, then B give
            // eOk with that one box.
            result = r;
        }
    }
    return answered ? eOk : result;
}

bool SvPsmSymbolImpl::worldDraw(OdGiWorldDraw* draw) const {
    assertReadEnabled();
    // Without a block there is nothing to draw, and that counts as success.
    if (m_drawBlock.isNull()) return true;
    for (OdDbObjectIteratorPtr it = m_drawBlock->newIterator(true, true); !it->done(); it->step(true, true)) {
        OdDbEntityPtr entity = it->entity(OdDb::kForRead);
        // An entity that could not be opened is passed over and the rest are still drawn.
        if (!entity.isNull()) simpleDraw(draw, entity);
    }
    return true;
}

bool SvPsmSymbolImpl::simpleDraw(OdGiWorldDraw* draw, OdSmartPtr<OdDbEntity> entity) const {
    assertReadEnabled();
    odDrawEntitySimply(draw, entity);
    return true;
}

// ---- records -----------------------------------------------------------------------------------------

namespace {

// Runs each field write; a field that throws does not stop the record, and the first error is
// thrown again once the record is written.
class FieldWrites {
public:
    template <class Write>
    void operator()(Write&& write) {
        // Only OdError is held back; any other exception leaves at once and ends the record.
        try {
            write();
        } catch (const OdError&) {
            // Later errors are dropped: if the script and then the scale fail, the script's error
            // is the one reported.
            if (!m_first) m_first = std::current_exception();
        }
    }
    void finish() const {
        // Rethrows the original exception with its own type. A writer that left out this call
        // would lose the error silently.
        if (m_first) std::rethrow_exception(m_first);
    }

private:
    std::exception_ptr m_first;
};

} // namespace

void SvPsmSymbolImpl::dwgOutFields(OdDbDwgFiler* filer) const {
    assertReadEnabled();
    OdDbEntity::dwgOutFields(filer);
    // Written outside FieldWrites: if the version cannot be written, the record stops here, as it
    // does when the base class throws.
    filer->wrInt32(static_cast<OdInt32>(kRecordVersion));
    FieldWrites field;
    // DWG fields carry no codes, so position alone identifies them. A change in order or type here
    // needs the same change in dwgInFields.
    field([&] { filer->wrInt32(static_cast<OdInt32>(m_type)); });
    field([&] { filer->wrInt32(static_cast<OdInt32>(m_flags)); });
    field([&] { filer->wrString(m_script); });
    field([&] { filer->wrInt32(static_cast<OdInt32>(m_handle)); });
    field([&] { filer->wrInt32(static_cast<OdInt32>(m_parameterHandle)); });
    field([&] { filer->wrDouble(m_scale); });
    for (const double v : {m_origin.x, m_origin.y, m_origin.z, m_xAxis.x, m_xAxis.y, m_xAxis.z, m_yAxis.x, m_yAxis.y,
                           m_yAxis.z, m_zAxis.x, m_zAxis.y, m_zAxis.z})
        field([&] { filer->wrDouble(v); });
    // The count precedes the entries because the reader has no other sign of where they end.
    field([&] { filer->wrInt32(static_cast<OdInt32>(m_points.size())); });
    for (OdUInt32 i = 0; i < m_points.size(); ++i) {
        field([&] { filer->wrPoint3d(m_points[i]); });
        field([&] { filer->wrInt16(static_cast<OdInt16>(m_pointFlags[i])); });
    }
    field.finish();
}

OdResult SvPsmSymbolImpl::dwgInFields(OdDbDwgFiler* filer) {
    assertWriteEnabled();
    if (OdResult r = OdDbEntity::dwgInFields(filer); r != eOk) return r;
    const auto version = static_cast<OdUInt32>(filer->rdInt32());
    // Checked before the version is judged, so a failed read is reported as the filer's own error
    // and not as an unknown version.
    if (filer->filerStatus() != eOk) return filer->filerStatus();
    // The comparison is unsigned, so a stored -1 becomes 4294967295 and is refused. Versions 0 to
    // 2 are read with the same layout.
    if (version > kRecordVersion) return eReadError;
    m_type = static_cast<OdUInt32>(filer->rdInt32());
    m_flags = static_cast<OdUInt32>(filer->rdInt32());
    m_script = filer->rdString();
    m_handle = static_cast<OdUInt32>(filer->rdInt32());
    m_parameterHandle = static_cast<OdUInt32>(filer->rdInt32());
    m_scale = filer->rdDouble();
    for (double* v : {&m_origin.x, &m_origin.y, &m_origin.z, &m_xAxis.x, &m_xAxis.y, &m_xAxis.z, &m_yAxis.x,
                      &m_yAxis.y, &m_yAxis.z, &m_zAxis.x, &m_zAxis.y, &m_zAxis.z})
        *v = filer->rdDouble();
    m_points.clear();
    m_pointFlags.clear();
    // Entries until the count is reached or the stream fails: a count is never a reservation.
    const auto n = static_cast<OdUInt32>(filer->rdInt32());
    // With a count of 1000000 and data for three entries, the loop ends on the fourth with three
    // points kept.
    for (OdUInt32 i = 0; i < n && filer->filerStatus() == eOk; ++i) {
        const OdGePoint3d point = filer->rdPoint3d();
        const auto flag = static_cast<OdUInt16>(filer->rdInt16());
        // A half-read entry is dropped before either append, which keeps the arrays equal in
        // length.
        if (filer->filerStatus() != eOk) break;
        m_points.append(point);
        m_pointFlags.append(flag);
    }
    // Reached even when the stream failed among the fields, as those have been overwritten by
    // then. The early returns above leave the owned entities in place.
    clear();
    return filer->filerStatus();
}

void SvPsmSymbolImpl::dxfOutFields(OdDbDxfFiler* filer) const {
    assertReadEnabled();
    OdDbEntity::dxfOutFields(filer);
    // The reader looks for this same marker before it takes any of the symbol's groups.
    filer->wrSubclassMarker(u"SvPsmSymbolImpl");
    // The version shares code 90 with the integers after it, so only its place as the first group
    // marks it out.
    filer->wrUInt32(90, kRecordVersion);
    FieldWrites field;
    field([&] { filer->wrInt32(90, static_cast<OdInt32>(m_type)); });
    field([&] { filer->wrInt32(90, static_cast<OdInt32>(m_flags)); });
    field([&] { filer->wrString(1, m_script); });
    field([&] { filer->wrInt32(90, static_cast<OdInt32>(m_handle)); });
    field([&] { filer->wrInt32(90, static_cast<OdInt32>(m_parameterHandle)); });
    field([&] { filer->wrDouble(40, m_scale); });
    // Fifteen values under code 40, after the scale: origin, three axes, reference point. The
    // reader tells them apart by counting.
    for (const double v : {m_origin.x, m_origin.y, m_origin.z, m_xAxis.x, m_xAxis.y, m_xAxis.z, m_yAxis.x, m_yAxis.y,
                           m_yAxis.z, m_zAxis.x, m_zAxis.y, m_zAxis.z, m_referencePoint.x, m_referencePoint.y,
                           m_referencePoint.z})
        field([&] { filer->wrDouble(40, v); });
    field([&] { filer->wrInt32(90, static_cast<OdInt32>(m_points.size())); });
    // Each entry as its point (10) then its flag (70), as the reader takes it.
    for (OdUInt32 i = 0; i < m_points.size(); ++i) {
        field([&] { filer->wrPoint3d(10, m_points[i]); });
        field([&] { filer->wrInt16(70, static_cast<OdInt16>(m_pointFlags[i])); });
    }
    field.finish();
}

OdResult SvPsmSymbolImpl::dxfInFields(OdDbDxfFiler* filer) {
    assertWriteEnabled();
    if (OdResult r = OdDbEntity::dxfInFields(filer); r != eOk) return r;
    if (!filer->atSubclassData(u"SvPsmSymbolImpl")) return eBadDxfSequence;
    OdResBuf item;
    // The next group must have the code; another one is put back.
    auto next = [&](int code) {
        // The value stays in item until the next call, so it must be taken out before another
        // group is asked for.
        if (filer->nextItem(item) == code) return true;
        // Putting the group back is what makes an optional group possible: the following call sees
        // it again.
        filer->pushBackItem();
        return false;
    };
    if (!next(90)) return eBadDxfSequence;
    if (static_cast<OdUInt32>(item.getInt32()) > kRecordVersion) return eReadError;
    // Nothing of the symbol's own fields has been changed up to this point.
    if (filer->atEndOfObject()) return eEndOfObject;
    const auto integer = [&](OdUInt32& out) {
        if (!next(90)) return false;
        out = static_cast<OdUInt32>(item.getInt32());
        return true;
    };
    const auto real = [&](double& out) {
        if (!next(40)) return false;
        out = item.getDouble();
        return true;
    };
    // The || runs left to right and stops at the first mismatch, so the groups are taken in the
    // order written. Fields read before a mismatch keep their new values.
    if (!integer(m_type) || !integer(m_flags)) return eBadDxfSequence;
    if (!next(1)) return eBadDxfSequence;
    m_script = item.getString();
    if (!integer(m_handle) || !integer(m_parameterHandle) || !real(m_scale)) return eBadDxfSequence;
    for (double* v : {&m_origin.x, &m_origin.y, &m_origin.z, &m_xAxis.x, &m_xAxis.y, &m_xAxis.z, &m_yAxis.x,
                      &m_yAxis.y, &m_yAxis.z, &m_zAxis.x, &m_zAxis.y, &m_zAxis.z, &m_referencePoint.x,
                      &m_referencePoint.y, &m_referencePoint.z})
        if (!real(*v)) return eBadDxfSequence;
    // Only after the fixed fields are in: a mismatch among those leaves the former points and
    // owned entities. A bad count below comes too late for that.
    m_points.clear();
    m_pointFlags.clear();
    clear();
    OdUInt32 n = 0;
    if (!integer(n)) return eBadDxfSequence;
    // Each entry an optional point (10; the older form has none: the origin) and its flag (70). The
    // count reserves nothing: entries are taken while the record holds them.
    for (OdUInt32 i = 0; i < n; ++i) {
        OdGePoint3d point;
        // If the group is a 70, it is put back and taken by the next line. A count of 2 followed
        // by 70, 70 thus gives two points at the origin.
        if (next(10)) point = item.getPoint3d();
        // Entries completed before a missing flag stay in the arrays, still in matching pairs.
        if (!next(70)) return eBadDxfSequence;
        m_points.append(point);
        m_pointFlags.append(static_cast<OdUInt16>(item.getInt16()));
    }
    return eOk;
}
