/*
 * Adds a mark type and a size to the drawing's point entity, stores both in DWG and DXF, and draws
 * the mark they describe. Filing runs through the base point first and then handles this class's
 * own part, which starts with a version number that both readers check. The DWG part has no tags,
 * so its reader and writer must keep the same order, while the DXF part is told apart by group
 * codes. Drawing reads the same two fields and builds temporary lines, solids and hatches that
 * carry the point's properties and are added to no drawing.
 */
#include "kvpointentity.h"

#include "dwgobj/dbcurves.h"
#include "dwgobj/dbhatch.h"
#include "dwgobj/dwgfiler.h"
#include "dwgobj/dxffiler.h"

DWGOBJ_DEFINE_MEMBERS(KvPointEntity, OdDbPoint, 23, 0, 1023, u"KVPOINTENTITY", KV_APP_NAME(u"Korvan point"))

const OdInt16 KvPointEntity::lastKnownVersion = 1;

// The same constant is written into records and is the highest version the readers accept, so
// raising it means teaching both readers the new layout as well.
OdInt16 KvPointEntity::getVersion() {
    return lastKnownVersion;
}

KvPointEntity::KvPointEntity() = default;
KvPointEntity::~KvPointEntity() = default;

void KvPointEntity::setType(KvadPointType type) {
    assertWriteEnabled();
    m_type = type;
}

KvadPointType KvPointEntity::getType() const {
    assertReadEnabled();
    return m_type;
}

void KvPointEntity::setSize(double size) {
    assertWriteEnabled();
    m_size = size;
}

double KvPointEntity::getSize() const {
    assertReadEnabled();
    return m_size;
}

bool KvPointEntity::isPlanar() const {
    return true;
}

// ---- filing ------------------------------------------------------------------------------------------

OdResult KvPointEntity::dwgInFields(OdDbDwgFiler* filer) {
    // The base point's data stand first in the record; reading them here puts the filer at this
    // class's version.
    if (OdResult r = OdDbPoint::dwgInFields(filer); r != eOk) return r;
    const OdInt16 version = filer->rdInt16();
    if (filer->filerStatus() != eOk) return filer->filerStatus();
    // Only later versions are refused: 2 gives eReadError, while 1, 0 or a negative number reads
    // on with the layout below.
    if (version > lastKnownVersion) return eReadError;
    // Both values go into locals first, so a record that breaks off here leaves the mark's old
    // type and size in place.
    const OdInt16 type = filer->rdInt16();
    const double size = filer->rdDouble();
    if (filer->filerStatus() != eOk) return filer->filerStatus();
    // The number is not checked against the known marks; one that matches no case in worldDraw
    // draws nothing.
    m_type = static_cast<KvadPointType>(type);
    m_size = size;
    return eOk;
}

void KvPointEntity::dwgOutFields(OdDbDwgFiler* filer) const {
    OdDbPoint::dwgOutFields(filer);
    // Version, type, size: dwgInFields takes them back by position alone.
    filer->wrInt16(lastKnownVersion);
    filer->wrInt16(static_cast<OdInt16>(m_type));
    filer->wrDouble(m_size);
}

OdResult KvPointEntity::dxfInFields(OdDbDxfFiler* filer) {
    if (OdResult r = OdDbPoint::dxfInFields(filer); r != eOk) return r;
    if (!filer->atSubclassData(u"KvPointEntity")) return eBadDxfSequence;
    // The groups in any order up to the object's end; codes of no field are passed over. A group of
    // a field whose text is no number answers eBadDxfSequence rather than leave the field as it was.
    OdResBuf item;
    while (!filer->atEndOfObject()) {
        switch (filer->nextItem(item)) {
        // Fields are set as their groups arrive, unlike in the DWG reader: with 40 before a 70 of
        // 2, the size is already stored when eReadError is returned. A group that is absent leaves
        // its field unchanged.
        case 40: m_size = item.getDouble(); break;
        case 70:
            if (item.getInt16() > lastKnownVersion) return eReadError;
            break;
        case 71: m_type = static_cast<KvadPointType>(item.getInt16()); break;
        case OdResBuf::kBadValue: return eBadDxfSequence;
        default: break;
        }
    }
    return eOk;
}

void KvPointEntity::dxfOutFields(OdDbDxfFiler* filer) const {
    OdDbPoint::dxfOutFields(filer);
    filer->wrSubclassMarker(u"KvPointEntity");
    filer->wrInt16(70, lastKnownVersion);
    filer->wrInt16(71, static_cast<OdInt16>(m_type));
    filer->wrDouble(40, m_size);
}

// ---- drawing -------------------------------------------------------------------------------------------

namespace {

// The star of size 1 about the origin: its ten corners and the first again, at six decimals.
const OdGePoint2d kStar[11] = {
    {-0.475528, 0.154508}, {-0.112256, 0.154508}, {0, 0.5},         {0.112256, 0.154508},
    {0.475528, 0.154508},  {0.181636, -0.059016}, {0.293892, -0.404508}, {0, -0.190984},
    {-0.293892, -0.404508}, {-0.181636, -0.059016}, {-0.475528, 0.154508},
};

OdDbLinePtr Line(const OdDbEntity* from, const OdGeVector3d& normal, const OdGePoint3d& start, const OdGePoint3d& end) {
    OdDbLinePtr line = OdDbLine::createObject();
    line->setPropertiesFrom(from, true);
    line->setNormal(normal);
    line->setStartPoint(start);
    line->setEndPoint(end);
    return line;
}

// A solid-filled hatch, not associative, of the predefined pattern "SOLID", normal style.
OdDbHatchPtr SolidHatch(const OdDbEntity* from) {
    OdDbHatchPtr hatch = OdDbHatch::createObject();
    hatch->setPropertiesFrom(from, true);
    hatch->setAssociative(false);
    hatch->setPattern(OdDbHatch::kPreDefined, OdString(u"SOLID"));
    hatch->setHatchStyle(OdDbHatch::kNormal);
    return hatch;
}

} // namespace

bool KvPointEntity::worldDraw(OdGiWorldDraw* draw) const {
    assertReadEnabled();
    const OdGePoint3d p = position();
    const OdGeVector3d n = normal();
    // The size is the full width of a mark: 3 at x = 10 makes a square from 8.5 to 11.5.
    const double half = m_size / 2;
    // Every mark lies in the plane of the position's z (the square and the cross too).
    switch (m_type) {
    case kKvadPointDot:
        // A line of no length, from the position to itself; the size plays no part.
        Line(this, n, p, p)->worldDraw(draw);
        break;
    case kKvadPointStar: {
        OdDbHatchPtr hatch = SolidHatch(this);
        OdGePoint2dArray star;
        star.reserve(11);
        for (const OdGePoint2d& corner : kStar) star.append(corner);
        // The empty bulge array makes the star's edges straight.
        hatch->appendLoop(OdDbHatch::kPolyline, star, OdGeDoubleArray());
        // Scaled by the size about the origin, then moved to the position; the normal is not applied.
        OdGeMatrix3d scale, move;
        scale.setToScaling(m_size);
        move.setToTranslation(p.asVector());
        // The right-hand factor acts first. With size 4 and position (10, 20, 0) the tip (0, 0.5)
        // becomes (0, 2) and then (10, 22); the other order would scale the position too and give
        // (40, 82).
        hatch->transformBy(move * scale);
        hatch->worldDraw(draw);
        break;
    }
    case kKvadPointSquare: {
        OdDbSolidPtr solid = OdDbSolid::createObject();
        solid->setPropertiesFrom(this, true);
        solid->setNormal(n);
        solid->setPointAt(0, OdGePoint3d(p.x - half, p.y - half, p.z));
        solid->setPointAt(1, OdGePoint3d(p.x + half, p.y - half, p.z));
        // A solid takes its corners in zigzag order, so index 3 is the top right and 2 the top
        // left. Numbering them around the square would give a bow tie.
        solid->setPointAt(3, OdGePoint3d(p.x + half, p.y + half, p.z));
        solid->setPointAt(2, OdGePoint3d(p.x - half, p.y + half, p.z));
        solid->worldDraw(draw);
        break;
    }
    case kKvadPointCross: {
        OdDbLinePtr across = Line(this, n, OdGePoint3d(p.x - half, p.y, p.z), OdGePoint3d(p.x + half, p.y, p.z));
        OdDbLinePtr up = Line(this, n, OdGePoint3d(p.x, p.y - half, p.z), OdGePoint3d(p.x, p.y + half, p.z));
        across->worldDraw(draw);
        up->worldDraw(draw);
        break;
    }
    case kKvadPointFilledCircle: {
        // The outline goes straight to the draw geometry; the hatch below only fills it.
        draw->geometry().circle(p, half, n);
        OdDbHatchPtr hatch = SolidHatch(this);
        OdDbHatch::EdgeArray edges;
        // One arc edge over a full turn in radians closes the loop by itself.
        edges.append(new OdGeCircArc2d(OdGePoint2d(p.x, p.y), half, 0.0, 6.28318530717958647692, OdGeVector2d::kXAxis));
        hatch->appendLoop(OdDbHatch::kDefault, edges);
        hatch->setNormal(n);
        hatch->setElevation(p.z);
        hatch->worldDraw(draw);
        break;
    }
    default:
        break;
    }
    return true;
}
