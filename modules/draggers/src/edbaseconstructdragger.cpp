// The construct dragger: the graphic under construction, its placement (new or in the place of a
// target), facet alignment of the work plane and the automatic constraints.
#include "draggers/edbaseconstructdragger.h"

#include "draggers/constructhelpers.h"
#include "draggers/graphichelpers.h"
#include "draggers/toolhelpers.h"

#include <appapi.h>
#include <coredb/constructsupport.h>
#include <coredb/drawingdb.h>
#include <coredb/edits.h>
#include <coredb/picking.h>
#include <coredb/properties.h>
#include <coredb/surfaces.h>
#include <coredb/toolsupport.h>
#include <coredb/views.h>
#include <dbnfapi.h>
#include <undoapi.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kVarFacetAlign = 20968; // int (application): facet alignment on (1 when missing)
constexpr int kInquirySetTree = 38;
constexpr int kInquiryLayer = 46;
constexpr int kInquiryFacet = 70;
constexpr ULONG kReplacedValue = 47;
constexpr DWORD kTargetNoGroup = 0x100;
constexpr int kOutlineScaleSystem = 2;
// Compared with squared lengths as well as with single components, so it is not one uniform
// distance.
constexpr double kTiny = 1e-7;
constexpr WORD kVertexFlagCorner = 4;

const DraggerDefaultTreeInfo kGenericTree = {"Generic Properties", GRAPHIC_KIND_CUSTOM};

// The points a constraint names: an arc's centre (0), start (1) and end (2); a line's vertices.
struct Ends {
    LONG first = 0, last = 0; // point indices
    bool arc = false;
};

// A graphic without vertices gives 0 and 0, and one with a single vertex has both ends at index 0.
// An arc's ends are 1 and 2 because 0 is its centre.
Ends EndsOf(GraphicStruct* g) {
    if (GraphicRecKind(g) == GRAPHIC_KIND_ARC) return {1, 2, true};
    const LONG n = GraphicVertexCount(g);
    return {0, n > 0 ? n - 1 : 0, false};
}

bool PointOf(GraphicStruct* g, LONG index, double& x, double& y, double& z) {
    if (GraphicRecKind(g) == GRAPHIC_KIND_ARC) {
        // The three indices match the order of EndsOf. An arc lies in one plane, so all its points
        // take the centre's z.
        ArcRecord arc{};
        if (!ArcGetCRRSERotF(g, nullptr, &arc)) return false;
        const double px[3] = {arc.cx, arc.sx, arc.ex}, py[3] = {arc.cy, arc.sy, arc.ey};
        if (index < 0 || index > 2) return false;
        x = px[index];
        y = py[index];
        z = arc.cz;
        return true;
    }
    const VertexStruct* v = GraphicVertexAt(g, index);
    if (!v) return false;
    x = v->x;
    y = v->y;
    z = v->z;
    return true;
}

double Distance(GraphicStruct* a, LONG i, GraphicStruct* b, LONG j) {
    double ax = 0, ay = 0, az = 0, bx = 0, by = 0, bz = 0;
    // A point that cannot be read counts as infinitely far, so it loses any comparison with a real
    // distance.
    if (!PointOf(a, i, ax, ay, az) || !PointOf(b, j, bx, by, bz)) return HUGE_VAL;
    return std::sqrt((ax - bx) * (ax - bx) + (ay - by) * (ay - by) + (az - bz) * (az - bz));
}

bool ConstraintsOn(DrawingStruct* drawing) {
    return drawing && kvIsDCMEnable(drawing) && kvIsAutoAddConstraint(drawing);
}

} // namespace

EDBaseConstructDragger::EDBaseConstructDragger(GraphicStruct* target) : EDBaseDragger(target) {}

EDBaseConstructDragger::~EDBaseConstructDragger() {
    // Set before the base destructor, which runs after this body and so finds the mode already
    // cleared.
    if (m_deleteFlag) m_treeRestoreMode = 0;
    // m_construct is owned only until it is placed; m_lastPlaced belongs to the drawing and is not
    // freed here.
    GraphicDispose(&m_construct);
    MatrixDispose(&m_keptWorkPlane);
    GraphicDispose(&m_facetMarker);
    GraphicDispose(&m_facetOutline);
}

// ---- state --------------------------------------------------------------------------------------

int EDBaseConstructDragger::Reset(DrawingStruct* drawing) {
    // Kept because the base Reset may change m_drawing, and the tool state of the drawing being
    // left has to be cleared too.
    DrawingStruct* old = m_drawing;
    // The last placed graphic belongs to the old drawing. A null drawing keeps it, so
    // GetAddedGraphic still answers after OnEnter has called Reset(nullptr).
    if (drawing && drawing != old) m_lastPlaced = nullptr;
    if (m_construct) {
        // Drawn with the mode it was shown with before it is freed, as in OnDBAPIChange before a
        // change.
        if (m_viewport) GraphicDrawEx2(m_construct, nullptr, m_viewport, kDrawConstruct);
        GraphicDispose(&m_construct);
    }
    // Comes before the base Reset, while m_drawing is still the drawing whose work plane was
    // changed.
    if (m_workPlaneChanged) RestoreWorkPlane();
    GraphicDispose(&m_facetMarker);
    GraphicDispose(&m_facetOutline);
    const int answer = EDBaseDragger::Reset(drawing);
    if (old) DrawingRecSetToolState(old, 0);
    if (drawing) DrawingRecSetToolState(drawing, 0);
    // A new graphic is started only when the tool stays and m_finish is set; kCannotStart comes
    // back only if making that graphic fails.
    if (m_leaving || !m_finish || CreateConstructGraphic()) return answer;
    return kCannotStart;
}

int EDBaseConstructDragger::CurrentCursor() {
    return 32515;
}

GraphicStruct* EDBaseConstructDragger::GetAddedGraphic() {
    return m_lastPlaced;
}

int EDBaseConstructDragger::ShiftDown(int) {
    return 0;
}

int EDBaseConstructDragger::ShiftUp(int) {
    return 0;
}

const DraggerDefaultTreeInfo* EDBaseConstructDragger::GetDefaultTreeInfo() {
    return &kGenericTree;
}

// ---- drawing ------------------------------------------------------------------------------------

int EDBaseConstructDragger::Draw() {
    if (!m_viewport) return 0;
    if (m_construct) GraphicDrawEx2(m_construct, nullptr, m_viewport, kDrawConstruct);
    if (m_facetOutline) GraphicDrawEx2(m_facetOutline, nullptr, m_viewport, kDrawPlaced);
    return 0;
}

int EDBaseConstructDragger::Paint() {
    EDBaseDragger::Paint();
    return Draw();
}

int EDBaseConstructDragger::Erase() {
    return Draw();
}

// ---- construction and placing -------------------------------------------------------------------

int EDBaseConstructDragger::IsConstructReady() {
    return 0;
}

int EDBaseConstructDragger::CreateConstructGraphic() {
    // A graphic already under construction is kept, so repeated calls neither leak nor restart it.
    if (!m_construct)
        m_construct = CreateStyledGraphic(nullptr, m_drawing, m_buildKind, m_regenMethod, m_toolTree);
    return m_construct ? 1 : 0;
}

int EDBaseConstructDragger::OnEnter() {
    if (!IsConstructReady()) return kNotReady;
    // Has to run before the default tree is applied, while the graphic still looks as it was last
    // drawn.
    Erase();
    ApplyDefaultTree(m_construct, m_drawing, m_toolTree);
    if (!m_construct || !m_drawing || !GraphicAdd(DrawingGetModelRoot(m_drawing), m_construct)) return kEnd;
    GraphicStruct* placed = m_construct;
    // The drawing owns the graphic from here on. Left in m_construct, it would be disposed of by
    // the Reset below.
    m_construct = nullptr;
    if (m_viewport) GraphicDrawEx2(placed, nullptr, m_viewport, kDrawPlaced);
    NotifyGraphicAdded(m_drawing, placed, ToolIndex());
    m_lastPlaced = placed;
    // Null instead of the drawing: Reset then leaves m_lastPlaced alone and, when m_finish is set,
    // makes the next graphic.
    return Reset(nullptr);
}

// Places m_construct, either in the place of m_target or as a new graphic in the model. Answers 0
// when nothing could be placed, 1 when done, or with repeat the result of starting the next
// graphic.
int EDBaseConstructDragger::FinishConstruct(int repeat, int edit, int draw) {
    if (!m_construct || !m_drawing) return 0;
    if (draw && m_viewport) GraphicDrawEx2(m_construct, nullptr, m_viewport, kDrawPlaced);
    GraphicStruct* placed = nullptr;
    if (m_target) {
        GraphicStruct* target = m_target;
        // A target with the kTargetNoGroup flag is treated as having no parent, so the new graphic
        // goes to the model root.
        GraphicStruct* group =
            (GraphicRecFlags(target) & kTargetNoGroup) ? nullptr : GraphicRecParent(target);
        // Closed in this order when the scope ends: the notify record, the render scene, the undo step.
        CUndoRecord undo(m_drawing, kReplaceTitle, 0);
        CRenderSceneUpdate update;
        CDbnfGraphicVariant title{ULONG(kReplaceTitle)};
        CDbnfDrawingNotifyRecord record(m_drawing, &title);
        // The replacement takes over the selection state before it goes in, so a selected target
        // stays selected in its new form.
        GraphicSetSelected(m_construct, GraphicGetSelected(target));
        // The target is switched off, not disposed of, which is why a failed insertion can switch
        // it back on. That failure leaves m_construct and m_target as they were.
        GraphicSetNormal(target, 0);
        // A target outside any group (no parent link) leaves the new graphic in the model.
        const bool inserted = group ? GraphicInsert(group, target, m_construct) != 0
                                    : GraphicAdd(DrawingGetModelRoot(m_drawing), m_construct) != nullptr;
        if (!inserted) {
            GraphicSetNormal(target, 1);
            return 0;
        }
        // The notifications name the group the new graphic really went into.
        if (!group) group = DrawingGetModelRoot(m_drawing);
        placed = m_construct;
        m_lastPlaced = placed;
        m_construct = nullptr;
        CDbnfGraphicVariant groupArg(group);
        CDbnfGraphicVariant placedArg(placed);
        CDbnfGraphicVariant targetArg(target);
        char info[2] = "";
        // Only the returned length matters; the characters themselves are not used, so the tiny
        // buffer is enough.
        const bool plainText = edit && GraphicRecKind(target) == GRAPHIC_KIND_TEXT &&
                               GraphicGetInfoString(target, info, sizeof info) <= 0;
        // Normally a replacement is told as a deletion followed by an addition that also names the
        // target. An edited text without an info string is told as a plain addition.
        if (!plainText) {
            CDbnfGraphicVariant replaced(kReplacedValue);
            NotifyEngineNotify(nullptr, __FILE__, __LINE__, NOTIFY_CODE_GRAPHIC_DELETED, 0, 3,
                               &record.m_drawing, &groupArg, &targetArg);
            // The number before the pointers is how many follow, so it must change together with
            // the list.
            NotifyEngineNotify(nullptr, __FILE__, __LINE__, NOTIFY_CODE_GRAPHIC_ADDED, 0, 5,
                               &record.m_drawing, &groupArg, &placedArg, &replaced, &targetArg);
        } else {
            NotifyEngineNotify(nullptr, __FILE__, __LINE__, NOTIFY_CODE_GRAPHIC_ADDED, 0, 3,
                               &record.m_drawing, &groupArg, &placedArg);
        }
        // Edit points still refer to the old graphic and are moved to the new one, only in an edit
        // and only when the drawing has them on.
        if (edit && (DrawingRecFlags(m_drawing) & DRAWING_FLAG_EDIT_POINTS))
            DrawingEPReplaceGraphic(m_drawing, target, placed);
        // The target is used up; a further FinishConstruct then adds a new graphic instead of
        // replacing again.
        m_target = nullptr;
        TagGraphicWithTool(placed, ToolIndex());
    } else {
        placed = GraphicAdd(DrawingGetModelRoot(m_drawing), m_construct);
        if (placed) {
            // Given up only after a successful add, so a failed one leaves the graphic with the
            // dragger.
            m_construct = nullptr;
            m_lastPlaced = placed;
            NotifyGraphicAdded(m_drawing, placed, ToolIndex());
        }
    }
    // By this point the graphic may already be in the drawing, so a 0 caused by DBAPIResult does
    // not mean nothing was placed; m_lastPlaced tells.
    if (!placed || DBAPIResult(1) == 1) return 0;
    DrawingRecSetToolState(m_drawing, 0);
    if (repeat && m_finish) return CreateConstructGraphic();
    return 1;
}

int EDBaseConstructDragger::OnDBAPIChange(int mode, ToolChangeRecord* record, VertexStruct* vertex) {
    // A graphic meant to replace a target does not take the changed settings, and neither does any
    // graphic in mode 1.
    const bool constructing = mode != 1 && m_construct && !m_target;
    if (constructing) {
        // One draw before the update and one after it, so that the old look goes and the new one
        // appears.
        if (m_viewport) GraphicDrawEx2(m_construct, nullptr, m_viewport, kDrawConstruct);
        UpdateGraphicForChange(m_drawing, m_toolTree, m_construct, record);
        if (m_viewport) GraphicDrawEx2(m_construct, nullptr, m_viewport, kDrawConstruct);
    }
    const int answer = EDBaseDragger::OnDBAPIChange(mode, record, vertex);
    if (m_construct)
        TransformVertices(m_construct, GraphicGetSpaceMode(m_construct) ? m_unitScale1 : m_unitScale2);
    return answer;
}

// ---- inquiries ----------------------------------------------------------------------------------

int EDBaseConstructDragger::ExtInquiry(int code) {
    if (code != kInquirySetTree) return EDBaseDragger::ExtInquiry(code);
    // A tool without a tree of its own is not given one; the inquiry is then still answered with
    // 1.
    GraphicStruct* current = m_drawing && m_toolTree ? DrawingGetDefaultTree(m_drawing) : nullptr;
    if (current) {
        if (m_regenMethod) {
            HostPosition pos = 0;
            for (GraphicStruct* part = GraphicFirst(current, &pos); part; part = GraphicNext(current, &pos))
                if (GraphicRecRegenID(part)) {
                    GraphicSetRegenMethod(part, m_regenMethod);
                    break;
                }
        }
        m_toolTree = current;
    }
    return 1;
}

int EDBaseConstructDragger::ExtInquiryData(int code, void* data, INT_PTR* out) {
    if (code == kInquiryLayer) {
        // The graphic under construction comes first; the last placed one counts only when there
        // is none.
        GraphicStruct* mine = m_construct ? m_construct : m_lastPlaced;
        // The layer number itself travels in the data pointer; it is not an address and must not
        // be dereferenced.
        if (mine && reinterpret_cast<INT_PTR>(data) == INT_PTR(GraphicGetLayer(mine))) {
            const int answer = Cancel();
            if (out) *out = answer | 0x10;
            return 1;
        }
        return EDBaseDragger::ExtInquiryData(code, data, out);
    }
    if (code != kInquiryFacet) return EDBaseDragger::ExtInquiryData(code, data, out);
    if (out) *out = 0;
    auto* request = static_cast<DraggerFacetRequest*>(data);
    MatrixStruct** plane = request ? request->matrix : nullptr;
    // Stays 1 when the variable is missing, so facet alignment is on by default.
    int enabled = 1;
    TableGetIntVar(AppGetTableEx(AppGetCurrentApp(), APP_TABLE_VARIABLES), kVarFacetAlign, &enabled);
    int answer = 0;
    if (!m_drawing || m_inProgress || enabled != 1 || !AllowsFacetAlign() || !request) {
        // When alignment is not possible, the matrix left in the request from an earlier pick is
        // dropped together with the outline, so that no stale plane can be applied later.
        if (plane) MatrixDispose(plane);
        RemoveOutline();
        return 0;
    }
    if (request->pick) {
        // Picking only finds and outlines a facet and fills the request's matrix; the work plane
        // itself does not change yet.
        answer = AlignToFacet(request->point, plane);
    } else if (plane && *plane) {
        // The second step applies the plane found by the pick. The matrix is used first and freed
        // after, and the outline has then done its work.
        ChangeWorkPlane(*plane, nullptr);
        MatrixDispose(plane);
        RemoveOutline();
        answer = 1;
    }
    if (answer && m_construct) {
        if (m_viewport) GraphicDrawEx2(m_construct, nullptr, m_viewport, kDrawConstruct);
        // During picking the graphic lies on the facet's plane. Once the plane is applied the
        // request's matrix is gone, and the drawing's new work plane is taken.
        GraphicSetMatrix(m_construct, plane && *plane ? *plane : DrawingGetWorkPlaneMatrix(m_drawing));
    }
    return answer;
}

int EDBaseConstructDragger::AllowsFacetAlign() {
    return 1;
}

// ---- facets and the work plane ------------------------------------------------------------------

MatrixStruct* EDBaseConstructDragger::FacetPlaneMatrix(const VertexStruct* origin,
                                                       const VertexStruct* normal) {
    if (!origin || !normal) return nullptr;
    const double nx = normal->x, ny = normal->y, nz = normal->z;
    const double nn = nx * nx + ny * ny + nz * nz;
    // The test is on the squared length, so normals shorter than about 0.0003 are refused.
    if (nn <= kTiny) return nullptr;
    // Moves the origin to the foot of the perpendicular from (0, 0, 0), so that every point of one
    // plane gives the same origin. For the point (5, 7, 3) and normal (0, 0, 2), nn is 4, k is 1.5
    // and o becomes (0, 0, 3). The length of the normal cancels out.
    const double k = (origin->x * nx + origin->y * ny + origin->z * nz) / nn;
    VertexStruct o;
    VertexSet(&o, nx * k, ny * k, nz * k);
    // A normal along x has no (0, n.z, -n.y) part: the plane's x axis is then the y axis.
    VertexStruct xAxis;
    if (std::fabs(ny) <= kTiny && std::fabs(nz) <= kTiny)
        VertexSet(&xAxis, 0.0, 1.0, 0.0);
    else
        VertexSet(&xAxis, 0.0, nz, -ny);
    VertexStruct zAxis;
    const double length = std::sqrt(nn);
    VertexSet(&zAxis, nx / length, ny / length, nz / length);
    VertexStruct yAxis;
    if (!OrtoVector(&zAxis, &xAxis, &yAxis)) return nullptr;
    OrtoVector(&yAxis, &zAxis, &xAxis); // unit, and square to the normal
    VertexStruct xEnd, yEnd, zEnd;
    // MatrixBasisFm is given points, not directions, so each axis is set off from the origin o.
    VertexSet(&xEnd, o.x + xAxis.x, o.y + xAxis.y, o.z + xAxis.z);
    VertexSet(&yEnd, o.x + yAxis.x, o.y + yAxis.y, o.z + yAxis.z);
    VertexSet(&zEnd, o.x + zAxis.x, o.y + zAxis.y, o.z + zAxis.z);
    // The caller owns the matrix and has to dispose of it.
    return MatrixBasisFm(&o, &xEnd, &yEnd, &zEnd);
}

void EDBaseConstructDragger::RemoveOutline() {
    if (!m_facetOutline) return;
    // The place has to be invalidated while the outline still exists to say where it was.
    if (m_viewport) GraphicDrawEx2(m_facetOutline, nullptr, m_viewport, kDrawInvalidate);
    GraphicDispose(&m_facetOutline);
}

// Answers 1 only when the outlined facet changes, 0 when the mouse stays on the same facet or
// stays off all of them. On 1, plane receives the plane to use, which the caller then owns.
int EDBaseConstructDragger::AlignToFacet(const VertexStruct* point, MatrixStruct** plane) {
    if (!m_drawing || !point) return 0;
    if (!m_facetMarker) {
        // Made once and reused by later picks until Reset; each search writes the facet it finds
        // into it.
        m_facetMarker = NewTempGraphic(-1, GRAPHIC_KIND_SURFACE, 0);
        if (!m_facetMarker) return 0;
        GraphicAttach(m_facetMarker, m_drawing);
    }
    ViewportStruct* active = DrawingGetActiveViewport(m_drawing);
    const MatrixStruct* view = active ? ViewportGetMatrix(active) : nullptr;
    VertexStruct at = *point;
    // In a perspective view the depth is turned round before the point is converted.
    if (active && ViewportIsPerspective(active)) at.z = -at.z;
    VertexStruct user;
    ViewportCStoUserCS(view, &at, &user);
    VertexStruct origin, normal;
    int hit = 0;
    const double distance = GraphicGetClosestFacet(DrawingGetModelRoot(m_drawing), &user, view, m_facetMarker,
                                                   &origin, &normal, &hit);
    const bool found = distance >= 0.0 && hit;
    MatrixStruct* facetPlane = nullptr;
    if (found)
        facetPlane = FacetPlaneMatrix(&origin, &normal);
    else if (m_keptWorkPlane)
        facetPlane = MatrixCopyEx(m_keptWorkPlane);
    // Nothing new to show: no facet now and none before, or the same facet as the one outlined.
    // The plane worked out above is then not needed and is freed.
    if ((!found && !m_facetOutline) ||
        (found && m_facetOutline && IsGraphicEqual(m_facetMarker, m_facetOutline))) {
        MatrixDispose(&facetPlane);
        return 0;
    }
    RemoveOutline();
    if (plane) {
        // The request may still hold the matrix of the previous pick, which would leak if it were
        // overwritten.
        MatrixDispose(plane);
        MatrixStruct* workPlane = DrawingGetWorkPlaneMatrix(m_drawing);
        // A facet lying in the current work plane gets that plane's own matrix, which keeps the
        // user's origin and axes instead of the ones FacetPlaneMatrix chose.
        if (facetPlane && IsMatrixOnWorkPlane(workPlane, facetPlane)) {
            *plane = MatrixCopyEx(workPlane);
            MatrixDispose(&facetPlane);
        } else {
            *plane = facetPlane;
            // The caller owns the matrix now; without this the dispose below would free it.
            facetPlane = nullptr;
        }
    }
    MatrixDispose(&facetPlane);
    if (found) {
        // A copy, because the next search overwrites the marker and the comparison above needs the
        // facet that was outlined last.
        m_facetOutline = GraphicCopyEx(m_facetMarker);
        if (m_facetOutline) {
            GraphicSetPenWidth(m_facetOutline, kOutlineWidth);
            GraphicSetPenColor(m_facetOutline, kOutlineColour);
            GraphicSetScaleSystem(m_facetOutline, kOutlineScaleSystem);
            if (m_viewport) GraphicDrawEx2(m_facetOutline, nullptr, m_viewport, kDrawPlaced);
        }
    }
    return 1;
}

void EDBaseConstructDragger::ChangeWorkPlane(const MatrixStruct* matrix, const VertexStruct* viewPoint) {
    if (!m_drawing || !matrix) return;
    MatrixStruct* current = DrawingGetWorkPlaneMatrix(m_drawing);
    // Leaves before anything is kept, so a plane that changes nothing does not count as a change
    // to be restored.
    if (IsMatrixOnWorkPlane(current, matrix)) return;
    // Only the first change keeps the old matrix. Going from plane A to B and then to C still
    // restores A.
    if (!m_workPlaneChanged) {
        MatrixDispose(&m_keptWorkPlane);
        m_keptWorkPlane = MatrixCopyEx(current);
        m_workPlaneChanged = 1;
    }
    if (viewPoint) {
        VertexStruct projected;
        const MatrixStruct* view = m_viewport ? ViewportGetMatrix(m_viewport) : nullptr;
        // Needs both the old and the new plane, so it runs before SetWorkPlane. The point then
        // lies on the new plane, hence z is 0.
        if (ViewPointToPlane(view, current, matrix, viewPoint, &projected)) {
            m_lastMouse[0] = projected.x;
            m_lastMouse[1] = projected.y;
            m_lastMouse[2] = 0.0;
        }
    }
    SetWorkPlane(matrix, 0);
}

void EDBaseConstructDragger::RestoreWorkPlane() {
    if (m_workPlaneChanged && m_keptWorkPlane) SetWorkPlane(m_keptWorkPlane, 0);
    // Kept matrix and flag are cleared together, so the next ChangeWorkPlane keeps a fresh plane.
    MatrixDispose(&m_keptWorkPlane);
    m_workPlaneChanged = 0;
}

// ---- constraints --------------------------------------------------------------------------------

DWORD EDBaseConstructDragger::ConstraintMaskBit(int code) {
    switch (code) {
    case 6:
    case 7:
    case 8:
        return 0x4;
    case 2:
        return 0x8;
    case 4:
        return 0x10;
    case 5:
        return 0x20;
    case 14:
    case 40:
    case 49:
        return 0x40;
    default:
        return 0;
    }
}

GraphicStruct* EDBaseConstructDragger::Resolve(GraphicStruct* graphic) const {
    if (!graphic || !m_drawing) return graphic;
    // A graphic without an ID, or whose ID the drawing does not know, is used as it was given.
    const LONG id = GraphicGetID(graphic);
    GraphicStruct* own = id ? DrawingGetGraphicFromID(m_drawing, id) : nullptr;
    return own ? own : graphic;
}

// Adds one constraint between two graphics and returns what kvmAddConstrain answers. It gives 0
// when constraints are off, the mask excludes the code or a graphic is not suitable.
int EDBaseConstructDragger::AutoConstrain(GraphicStruct* a, GraphicStruct* b, int code) {
    if (!ConstraintsOn(m_drawing) || !a || !b) return 0;
    const DWORD bit = ConstraintMaskBit(code);
    if (!bit || !(kvmGetAutoconstrainMask(m_drawing) & bit)) return 0;
    a = Resolve(a);
    b = Resolve(b);
    if (!kvmGraphicIsSuitableForDCM(a) || !kvmGraphicIsSuitableForDCM(b)) return 0;
    // The constraint names vertices by ID, so both graphics must have their IDs before any is read
    // below.
    GraphicAddVertexIDs(a);
    GraphicAddVertexIDs(b);
    const Ends ea = EndsOf(a), eb = EndsOf(b);
    LONG ids[4] = {0, 0, 0, 0};
    switch (code) {
    case 6:
    case 7: {
        // The end of b nearer to a's two ends.
        const double toFirst = Distance(a, ea.first, b, eb.first) + Distance(a, ea.last, b, eb.first);
        const double toLast = Distance(a, ea.first, b, eb.last) + Distance(a, ea.last, b, eb.last);
        ids[0] = GraphicGetVertexID(a, ea.first);
        ids[1] = GraphicGetVertexID(a, ea.last);
        ids[2] = GraphicGetVertexID(b, toLast < toFirst ? eb.last : eb.first);
        break;
    }
    case 8:
        // This call fills in the IDs itself; without a common point there is nothing to constrain.
        if (!kvGetCoincidentPoints(a, b, &ids[0], &ids[1])) return 0;
        break;
    case 14:
        // Arcs are named by their centre, lines by their first vertex.
        ids[0] = GraphicGetVertexID(a, ea.arc ? 0 : ea.first);
        ids[1] = GraphicGetVertexID(b, eb.arc ? 0 : eb.first);
        break;
    default: // 2, 4, 5, 40, 49: both graphics by their ends
        ids[0] = GraphicGetVertexID(a, ea.first);
        ids[1] = GraphicGetVertexID(a, ea.last);
        ids[2] = GraphicGetVertexID(b, eb.first);
        ids[3] = GraphicGetVertexID(b, eb.last);
        break;
    }
    VARIANT optional;
    VariantInit(&optional);
    // This pair of values is the Automation way to say that an optional argument was left out.
    optional.vt = VT_ERROR;
    optional.scode = DISP_E_PARAMNOTFOUND;
    const VARIANT* parameter = code == 40 || code == 49 ? &optional : nullptr;
    // The two requests enclose the addition, so no return may be put between them.
    kvmRequest(m_drawing, 1);
    const int added = kvmAddConstrain(m_drawing, ids[0], ids[1], ids[2], ids[3], code, parameter, 1, 0);
    kvmRequest(m_drawing, 0);
    return added;
}

int EDBaseConstructDragger::ExplodeAndConstrain(int value) {
    if (!ConstraintsOn(m_drawing)) return 0;
    // Opened before the notify record and therefore closed after it, which keeps the notifications
    // inside the undo step.
    CUndoRecord undo(m_drawing, UINT(ToolIndex()), 0);
    CDbnfNotifyRecord record(m_drawing);
    return kvmExplodeAndAddConstraints(m_drawing, value, m_viewport);
}

// Takes up to four graphics, and any of the places may be null. All are checked before anything is
// changed, and a single one with thickness stops the whole call.
int EDBaseConstructDragger::ConstrainGraphics(GraphicStruct* g1, GraphicStruct* g2, GraphicStruct* g3,
                                              GraphicStruct* g4) {
    if (!ConstraintsOn(m_drawing)) return 0;
    GraphicStruct* given[4] = {g1, g2, g3, g4};
    int count = 0;
    for (GraphicStruct* g : given) {
        if (!g) continue;
        ++count;
        if (std::fabs(GraphicGetThickness(g)) > 0.0) return 0;
    }
    if (count == 0) return 0;
    if (count == 1) {
        // Exactly one of the four is non-null here, and this finds which.
        GraphicStruct* only = g1 ? g1 : g2 ? g2 : g3 ? g3 : g4;
        const LONG n = GraphicVertexCount(only);
        bool corner = false;
        for (LONG i = 0; i < n; ++i)
            if (VertexGetFlags(GraphicVertexAt(only, i)) & kVertexFlagCorner) corner = true;
        // A lone custom graphic with two vertices, or with four of which at least one is flagged
        // as a corner, is turned down; with more graphics given this test does not apply.
        if (GraphicRecKind(only) == GRAPHIC_KIND_CUSTOM && (n == 2 || (n == 4 && corner))) return 0;
    }
    std::vector<GraphicStruct*> graphics;
    for (GraphicStruct* g : given) {
        if (!g) continue;
        // Compared after Resolve, because two different pointers can stand for one graphic of the
        // drawing. Given g1, null, g1 and g4, the list ends up as g1 and g4.
        GraphicStruct* own = Resolve(g);
        bool seen = false;
        for (GraphicStruct* h : graphics)
            seen = seen || h == own;
        if (!seen) graphics.push_back(own);
    }
    // The list has at least one entry here, since a count of 0 has already returned, so
    // graphics[0] exists.
    return kvmExplodeAndAddConstraintsEx(m_drawing, graphics.data(), int(graphics.size()), m_viewport,
                                         graphics[0], 0);
}
