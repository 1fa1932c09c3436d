/*
 * Files a shell entity to DWG and DXF records, reads it back and draws it. Both readers take the
 * leading fields into locals and then give ReadShell three callbacks, so one routine rebuilds the
 * shell for either format. The members are set, and the shell passed to the holder, only after the
 * whole record has been read. The writers keep the same field order, and StoredCorner folds an
 * edge's visibility into the sign of its corner. Drawing and extents place the vertices through
 * the matrix as they go, and transformBy changes only that matrix.
 */
#include "reviruri.h"

#include "dwgobj/dwgfiler.h"
#include "dwgobj/dxffiler.h"

#include <algorithm>
#include <vector>

DWGOBJ_DEFINE_MEMBERS(RevIruri, OdDbEntity, 23, 0, 1023, u"REVIRURI", u"RevIruri|Description: Shell entity")

const OdInt16 RevIruri::lastKnownVersion = 1;

DWGOBJ_MODULE_ENTRY_POINTS(RevIruriModule)

void RevIruriModule::initApp() {
    RevIruri::rxInit();
}

void RevIruriModule::uninitApp() {
    RevIruri::rxUninit();
}

RevIruri::RevIruri() = default;
RevIruri::~RevIruri() = default;

namespace {

// At most `max` characters (the texts are 8-bit: one byte each).
OdString Cut(const OdString& text, int max) {
    return text.getLength() <= max ? text : OdString(text.c_str(), static_cast<size_t>(max));
}

// Reads a shell: the vertices, then the facets, through the callbacks of a filer. `count` reads a
// count, `point` a vertex, `corner` a corner; each answers false when the record ends or is wrong.
// `fit` bounds what the remaining input can hold, so that no count reserves beyond it. A facet that
// cannot be a facet is left out; a shell without facets is no shell (null).
template <class Count, class Point, class Corner>
G3Shell* ReadShell(Count count, Point point, Corner corner, OdUInt32 fit, bool& ok) {
    // A broken record and a sound one without facets both return null. ok tells the caller which
    // it was, and it stays false until the last facet has been read.
    ok = false;
    OdInt32 vertices = 0;
    if (!count(vertices)) return nullptr;
    G3Shell* shell = G3Shell::Create();
    // The claimed count is held to fit for the reservation: 2000000000 claimed with room for 100
    // reserves 100, and a negative count reserves nothing. The loop below still runs to the
    // claimed count and ends at the first vertex that cannot be read.
    shell->Reserve(static_cast<int>(std::min<OdUInt64>(vertices > 0 ? static_cast<OdUInt32>(vertices) : 0, fit)), 0, 0);
    auto fail = [&] {
        shell->Release();
        return nullptr;
    };
    for (OdInt32 i = 0; i < vertices; ++i) {
        OdGePoint3d p;
        if (!point(p)) return fail();
        shell->AddVertex(p.x, p.y, p.z);
    }
    OdInt32 facets = 0;
    if (!count(facets)) return fail();
    std::vector<int> corners;
    std::vector<bool> visible;
    std::vector<uint8_t> flags;
    for (OdInt32 f = 0; f < facets; ++f) {
        // The corners are not checked against the vertex count in this loop. AddFacet turns down a
        // facet that is too small or names no vertex, and reading goes on with the next one.
        OdInt32 n = 0;
        if (!count(n)) return fail();
        corners.clear();
        flags.clear();
        for (OdInt32 c = 0; c < n; ++c) {
            OdInt32 v = 0;
            if (!corner(v)) return fail();
            // Undoes StoredCorner: -3 gives vertex 2 and -1 gives vertex 0. Adding 1 before
            // negating also keeps the lowest Int32 from overflowing.
            corners.push_back(v < 0 ? -(v + 1) : v);
            flags.push_back(v < 0 ? 0 : 1);
        }
        static_assert(sizeof(bool) == sizeof(uint8_t));
        shell->AddFacet(corners.data(), static_cast<int>(corners.size()), reinterpret_cast<const bool*>(flags.data()));
    }
    ok = true;
    // ok is already true here, so a record whose facets were all left out counts as valid and
    // yields no shell. A shell that is returned carries one reference, which the caller must
    // release.
    if (shell->FacetCount() == 0) return fail();
    return shell;
}

void WriteShellCounts(const G3Shell* shell, OdInt32& vertices, OdInt32& facets) {
    // Without a shell both counts are written as 0, so the record keeps its shape and the writers'
    // loops never touch the null pointer.
    vertices = shell ? shell->VertexCount() : 0;
    facets = shell ? shell->FacetCount() : 0;
}

// A corner as stored: the vertex, or -(v + 1) when its edge is hidden.
OdInt32 StoredCorner(const G3Shell* shell, int facet, int corner, int vertex) {
    // The added 1 lets vertex 0 be marked too: hidden, it is stored as -1, where a plain minus
    // sign would leave 0 unchanged.
    return shell->IsEdgeVisible(facet, corner) ? vertex : -(vertex + 1);
}

} // namespace

// ---- own operations ---------------------------------------------------------------------------------

OdString RevIruri::materialName() const {
    assertReadEnabled();
    return m_material;
}

void RevIruri::setMaterialName(const char* name) {
    assertWriteEnabled();
    m_material = Cut(OdString(name ? name : "", kCodePageAnsi1252), kMaxMaterial);
}

bool RevIruri::edgesVisible() const {
    assertReadEnabled();
    return m_edgesVisible;
}

void RevIruri::setEdgesVisible(bool visible) {
    assertWriteEnabled();
    m_edgesVisible = visible;
}

OdString RevIruri::layerName() const {
    return layer();
}

void RevIruri::setMatrix(const OdGeMatrix3d& matrix) {
    assertWriteEnabled();
    m_matrix = matrix;
}

OdGeMatrix3d RevIruri::matrix() const {
    assertReadEnabled();
    return m_matrix;
}

void RevIruri::setInfo(const OdString& info) {
    assertWriteEnabled();
    m_info = Cut(info, kMaxInfo);
}

OdString RevIruri::info() const {
    assertReadEnabled();
    return m_info;
}

void RevIruri::setExtents(OdGeExtents3d extents) {
    assertWriteEnabled();
    // Filed as given. getGeomExtents works out its own box from the vertices and does not read
    // this one.
    m_extents = extents;
}

OdGeExtents3d RevIruri::extents() const {
    assertReadEnabled();
    return m_extents;
}

void RevIruri::setCastShadow(bool castShadow) {
    assertWriteEnabled();
    m_castShadow = castShadow;
}

bool RevIruri::castShadow() const {
    assertReadEnabled();
    return m_castShadow;
}

// ---- drawing ------------------------------------------------------------------------------------------

bool RevIruri::worldDraw(OdGiWorldDraw* draw) const {
    assertReadEnabled();
    const G3Shell* shell = m_geometry.shell();
    if (!shell) return true;
    applyTraits(draw);
    std::vector<int> corners;
    double a[3], b[3];
    for (int f = 0; f < shell->FacetCount(); ++f) {
        const int n = shell->GetFacet(f);
        corners.resize(static_cast<size_t>(n));
        shell->GetFacet(f, corners.data(), n);
        for (int c = 0; c < n; ++c) {
            if (!shell->IsEdgeVisible(f, c)) continue;
            shell->GetVertex(corners[static_cast<size_t>(c)], a);
            // The remainder closes the outline: in a triangle the edge of corner 2 runs back to
            // corner 0. An edge shared by two facets is drawn once for each facet that shows it.
            shell->GetVertex(corners[static_cast<size_t>((c + 1) % n)], b);
            const OdGePoint3d line[2] = {m_matrix.transform(OdGePoint3d(a[0], a[1], a[2])),
                                         m_matrix.transform(OdGePoint3d(b[0], b[1], b[2]))};
            draw->geometry().polyline(2, line);
        }
    }
    return true;
}

OdResult RevIruri::transformBy(const OdGeMatrix3d& xform) {
    assertWriteEnabled();
    // xform takes effect after the placement already held: if the matrix moves x by 5 and xform
    // doubles it, a vertex at x = 1 lands at 12, not 7. The shell is left alone, since other
    // entities may hold the same one.
    m_matrix.preMultBy(xform);
    return eOk;
}

OdResult RevIruri::getGeomExtents(OdGeExtents3d& extents) const {
    assertReadEnabled();
    const G3Shell* shell = m_geometry.shell();
    if (!shell || shell->VertexCount() == 0) return eInvalidExtents;
    OdGeExtents3d box;
    double p[3];
    for (int i = 0; i < shell->VertexCount(); ++i) {
        shell->GetVertex(i, p);
        // Each vertex is placed before it widens the box. Placing the corners of an unplaced box
        // instead could give too large a box under a rotation.
        box.addPoint(m_matrix.transform(OdGePoint3d(p[0], p[1], p[2])));
    }
    extents = box;
    return eOk;
}

// ---- DWG ----------------------------------------------------------------------------------------------

void RevIruri::dwgOutFields(OdDbDwgFiler* filer) const {
    assertReadEnabled();
    OdDbEntity::dwgOutFields(filer);
    // Goes first of the class's own fields, so that a reader can refuse a later record before it
    // meets a layout it does not know.
    filer->wrInt16(lastKnownVersion);
    filer->wrString(m_material);
    filer->wrString(m_info);
    filer->wrBool(m_edgesVisible);
    filer->wrBool(m_castShadow);
    for (const auto& row : m_matrix.entry)
        for (double e : row) filer->wrDouble(e);
    filer->wrPoint3d(m_extents.minPoint());
    filer->wrPoint3d(m_extents.maxPoint());
    const G3Shell* shell = m_geometry.shell();
    OdInt32 vertices = 0, facets = 0;
    WriteShellCounts(shell, vertices, facets);
    filer->wrInt32(vertices);
    double p[3];
    for (int i = 0; i < vertices; ++i) {
        shell->GetVertex(i, p);
        filer->wrPoint3d(OdGePoint3d(p[0], p[1], p[2]));
    }
    filer->wrInt32(facets);
    std::vector<int> corners;
    for (int f = 0; f < facets; ++f) {
        const int n = shell->GetFacet(f);
        corners.resize(static_cast<size_t>(n));
        shell->GetFacet(f, corners.data(), n);
        filer->wrInt32(n);
        for (int c = 0; c < n; ++c) filer->wrInt32(StoredCorner(shell, f, c, corners[static_cast<size_t>(c)]));
    }
}

OdResult RevIruri::dwgInFields(OdDbDwgFiler* filer) {
    assertWriteEnabled();
    if (OdResult r = OdDbEntity::dwgInFields(filer); r != eOk) return r;
    const OdInt16 version = filer->rdInt16();
    // Checked before the version is compared, as a failed read leaves no version to judge. Version
    // 1 and lower numbers go on, 2 is refused.
    if (filer->filerStatus() != eOk) return filer->filerStatus();
    if (version > lastKnownVersion) return eReadError;
    // From here on the values go into locals, so a record that breaks off leaves this class's
    // members as they were. The base entity's fields have already been read by then.
    const OdString material = filer->rdString();
    const OdString info = filer->rdString();
    const bool edges = filer->rdBool();
    const bool shadow = filer->rdBool();
    OdGeMatrix3d matrix;
    for (auto& row : matrix.entry)
        for (double& e : row) e = filer->rdDouble();
    const OdGePoint3d min = filer->rdPoint3d();
    const OdGePoint3d max = filer->rdPoint3d();
    if (filer->filerStatus() != eOk) return filer->filerStatus();
    bool ok = false;
    G3Shell* shell = ReadShell(
        [&](OdInt32& n) {
            n = filer->rdInt32();
            return filer->filerStatus() == eOk;
        },
        [&](OdGePoint3d& p) {
            p = filer->rdPoint3d();
            return filer->filerStatus() == eOk;
        },
        [&](OdInt32& v) {
            v = filer->rdInt32();
            return filer->filerStatus() == eOk;
        },
        filer->bytesLeft() / 24, ok);
    // The filer's own error is preferred; eReadError is the fallback, so that a failed shell never
    // answers eOk.
    if (!ok) return filer->filerStatus() != eOk ? filer->filerStatus() : eReadError;
    m_material = Cut(material, kMaxMaterial);
    m_info = Cut(info, kMaxInfo);
    m_edgesVisible = edges;
    m_castShadow = shadow;
    m_matrix = matrix;
    m_extents.set(min, max);
    // The holder takes its own reference and the one from ReadShell is then given back. A null
    // shell is passed on too and drops the one held before.
    m_geometry.setShell(shell);
    if (shell) shell->Release();
    return eOk;
}

// ---- DXF ----------------------------------------------------------------------------------------------

void RevIruri::dxfOutFields(OdDbDxfFiler* filer) const {
    assertReadEnabled();
    OdDbEntity::dxfOutFields(filer);
    filer->wrSubclassMarker(u"RevIruri");
    filer->wrInt16(70, lastKnownVersion);
    filer->wrString(1, m_material);
    filer->wrString(3, m_info);
    filer->wrBool(290, m_edgesVisible);
    filer->wrBool(291, m_castShadow);
    for (const auto& row : m_matrix.entry)
        for (double e : row) filer->wrDouble(40, e);
    filer->wrPoint3d(12, m_extents.minPoint());
    filer->wrPoint3d(13, m_extents.maxPoint());
    const G3Shell* shell = m_geometry.shell();
    OdInt32 vertices = 0, facets = 0;
    WriteShellCounts(shell, vertices, facets);
    filer->wrInt32(90, vertices);
    double p[3];
    for (int i = 0; i < vertices; ++i) {
        shell->GetVertex(i, p);
        filer->wrPoint3d(10, OdGePoint3d(p[0], p[1], p[2]));
    }
    filer->wrInt32(91, facets);
    std::vector<int> corners;
    for (int f = 0; f < facets; ++f) {
        const int n = shell->GetFacet(f);
        corners.resize(static_cast<size_t>(n));
        shell->GetFacet(f, corners.data(), n);
        filer->wrInt32(92, n);
        for (int c = 0; c < n; ++c) filer->wrInt32(93, StoredCorner(shell, f, c, corners[static_cast<size_t>(c)]));
    }
}

OdResult RevIruri::dxfInFields(OdDbDxfFiler* filer) {
    assertWriteEnabled();
    if (OdResult r = OdDbEntity::dxfInFields(filer); r != eOk) return r;
    if (!filer->atSubclassData(u"RevIruri")) return eBadDxfSequence;
    // The record in its order, each group with the code its place calls for.
    OdResBuf item;
    // Each call overwrites item, so a value must be taken out before the next call. A missing,
    // extra or misplaced group fails the record.
    auto next = [&](int code) { return filer->nextItem(item) == code; };
    if (!next(70)) return eBadDxfSequence;
    if (item.getInt16() > lastKnownVersion) return eReadError;
    if (!next(1)) return eBadDxfSequence;
    const OdString material = item.getString();
    if (!next(3)) return eBadDxfSequence;
    const OdString info = item.getString();
    if (!next(290)) return eBadDxfSequence;
    const bool edges = item.getBool();
    if (!next(291)) return eBadDxfSequence;
    const bool shadow = item.getBool();
    OdGeMatrix3d matrix;
    for (auto& row : matrix.entry)
        for (double& e : row) {
            if (!next(40)) return eBadDxfSequence;
            e = item.getDouble();
        }
    // One call covers the whole point: groups 22 and 32 come along with 12.
    if (!next(12)) return eBadDxfSequence;
    const OdGePoint3d min = item.getPoint3d();
    if (!next(13)) return eBadDxfSequence;
    const OdGePoint3d max = item.getPoint3d();
    // The count codes in their order: vertices, facets, then one per facet.
    int countCode = 90;
    bool ok = false;
    G3Shell* shell = ReadShell(
        [&](OdInt32& n) {
            if (!next(countCode)) return false;
            // Moves on only after a match and then stays at 92. With two facets the calls expect
            // 90, 91, 92, 92.
            countCode = countCode == 90 ? 91 : 92;
            n = item.getInt32();
            return true;
        },
        [&](OdGePoint3d& p) {
            if (!next(10)) return false;
            p = item.getPoint3d();
            return true;
        },
        [&](OdInt32& v) {
            if (!next(93)) return false;
            v = item.getInt32();
            return true;
        },
        filer->groupsLeft(), ok);
    if (!ok) return eBadDxfSequence;
    m_material = Cut(material, kMaxMaterial);
    m_info = Cut(info, kMaxInfo);
    m_edgesVisible = edges;
    m_castShadow = shadow;
    m_matrix = matrix;
    m_extents.set(min, max);
    m_geometry.setShell(shell);
    if (shell) shell->Release();
    return eOk;
}
