// The 3D dragger: points in three co-ordinates, the tripod of projection lines, and the points it
// sends to the host's frame.
#include "draggers/edbase3ddragger.h"

#include "draggers/toolstyles.h"

#include <coredb/constructsupport.h>
#include <coredb/edits.h>
#include <coredb/properties.h>
#include <coredb/views.h>

namespace {

constexpr int kTripodScaleSystem = 2;
constexpr int kFirstFields = 3;

} // namespace

EDBase3DDragger::EDBase3DDragger(GraphicStruct* target) : EDBaseDragger(target) {
    for (int i = 0; i < kFirstFields; ++i)
        m_fieldLock[i] = 0;
    // Both scratch vertices belong to the dragger and live until its destructor.
    m_scratch1 = VertexNewEx();
    m_scratch2 = VertexNewEx();
}

EDBase3DDragger::~EDBase3DDragger() {
    VertexDispose(&m_scratch1);
    VertexDispose(&m_scratch2);
    DisposeTripod();
}

// ---- points -------------------------------------------------------------------------------------

void EDBase3DDragger::TakePosition(const VertexStruct* vertex) {
    // While the position is held, x and y keep their last values and only z is put back to 0,
    // whatever vertex comes in.
    if (m_holdPosition) {
        m_lastMouse[2] = 0.0;
    } else if (vertex && VertexGetFlags(vertex) != TOOL_VERTEX_NO_POSITION) {
        m_lastMouse[0] = vertex->x;
        m_lastMouse[1] = vertex->y;
        m_lastMouse[2] = vertex->z;
    }
    // The tripod is built at the first position after it is turned on, not in SetTripod, and again
    // after a Reset has disposed of it.
    if (m_tripodOn && !m_tripod) BuildTripod();
    if (m_tripod) {
        // The same draw stands before and after the move, so both the old place of the lines and
        // the new one are covered.
        DrawTripod(kTripodDrawMode);
        MoveTripod();
        DrawTripod(kTripodDrawMode);
    }
}

int EDBase3DDragger::NextPoint(VertexStruct* vertex, WORD flags) {
    TakePosition(vertex);
    for (int i = 0; i < 3; ++i)
        m_lastPoint[i] = m_lastMouse[i];
    // m_lastPoint is filled before this call, so a tool's NextPoint3D already finds the new point
    // there. Drag and OnEnter leave m_lastPoint alone.
    return NextPoint3D(m_lastMouse[0], m_lastMouse[1], m_lastMouse[2], flags);
}

int EDBase3DDragger::Drag(VertexStruct* vertex, WORD flags) {
    TakePosition(vertex);
    return Drag3D(m_lastMouse[0], m_lastMouse[1], m_lastMouse[2], flags);
}

int EDBase3DDragger::OnEnter() {
    return NextPoint3D(m_lastMouse[0], m_lastMouse[1], m_lastMouse[2], 0);
}

// Does nothing by itself: with this version Drag only updates m_lastMouse and the tripod.
int EDBase3DDragger::Drag3D(double, double, double, WORD) {
    return 0;
}

int EDBase3DDragger::NextPoint3D(double, double, double, WORD) {
    return 0;
}

// ---- state --------------------------------------------------------------------------------------

int EDBase3DDragger::Reset(DrawingStruct* drawing) {
    if (m_tripod) {
        // Drawn once more while it still exists, since after DisposeTripod there is nothing left
        // to draw from. m_tripodOn is not touched, so the next position builds it anew.
        DrawTripod(kTripodDrawMode);
        DisposeTripod();
    }
    for (int i = 0; i < kFirstFields; ++i)
        if (!m_fieldLock[i]) m_fieldChanged[i] = 1;
    m_inputWord = 0;
    m_coordMode = kDefaultCoordMode;
    m_inputZero1 = m_inputZero2 = 0;
    m_inputOne = 1;
    return EDBaseDragger::Reset(drawing);
}

int EDBase3DDragger::OnDBAPIChange(int mode, ToolChangeRecord* record, VertexStruct* vertex) {
    // The tripod's vertices are in work plane co-ordinates, so its matrix has to follow the plane
    // whenever the drawing reports a change.
    if (m_tripod && m_drawing) GraphicSetMatrix(m_tripod, DrawingGetWorkPlaneMatrix(m_drawing));
    return EDBaseDragger::OnDBAPIChange(mode, record, vertex);
}

int EDBase3DDragger::AllowsChangeWorkPlane() {
    return 1;
}

int EDBase3DDragger::Draw() {
    DrawTripod(kTripodDrawMode);
    return 0;
}

int EDBase3DDragger::ExtInquiry(int code) {
    switch (code) {
    case 0:
        // The same flag that makes TakePosition ignore incoming vertices.
        return m_holdPosition;
    case 13:
        SendViewportPoint(0);
        return 1;
    case 15:
    case 59:
        return 1;
    default:
        return EDBaseDragger::ExtInquiry(code);
    }
}

// ---- the tripod ---------------------------------------------------------------------------------

void EDBase3DDragger::BuildTripod() {
    m_tripod = NewTempGraphic(-1, GRAPHIC_KIND_CUSTOM, 0);
    if (!m_tripod) return;
    if (m_drawing) GraphicSetMatrix(m_tripod, DrawingGetWorkPlaneMatrix(m_drawing));
    GraphicSetSpaceMode(m_tripod, 1);
    for (GraphicStruct*& axis : m_tripodAxes) {
        axis = NewTempGraphic(-1, GRAPHIC_KIND_CUSTOM, 0);
        // A line that could not be made stays null and the others are still built; MoveTripod
        // skips the null ones.
        if (!axis) continue;
        VertexStruct origin;
        // Two placeholder vertices, since MoveTripod only sets existing ones and passes over an
        // axis with fewer than two.
        GraphicVertexAdd(axis, &origin);
        GraphicVertexAdd(axis, &origin);
        GraphicSetScaleSystem(axis, kTripodScaleSystem);
        GraphicSetPenColor(axis, kTripodColour);
        SetAuxiliaryLineStyle(axis, m_drawing);
        // An axis that was not added has no parent to dispose of it, so it is freed here.
        if (!GraphicAdd(m_tripod, axis)) GraphicDispose(&axis);
    }
}

void EDBase3DDragger::MoveTripod() {
    const double x = m_lastMouse[0], y = m_lastMouse[1], z = m_lastMouse[2];
    // All three lines start at the foot of the point, (x, y, 0). For the point (3, 4, 5) they run
    // from (3, 4, 0) to (0, 4, 0), to (3, 0, 0) and up to (3, 4, 5).
    const double ends[3][3] = {{0.0, y, 0.0}, {x, 0.0, 0.0}, {x, y, z}};
    for (int i = 0; i < 3; ++i) {
        GraphicStruct* axis = m_tripodAxes[i];
        if (!axis || GraphicVertexCount(axis) < 2) continue;
        VertexSet(GraphicVertexAt(axis, 0), x, y, 0.0);
        VertexSet(GraphicVertexAt(axis, 1), ends[i][0], ends[i][1], ends[i][2]);
        // The vertices were changed in place, so the extents of the axis, and after the loop those
        // of the whole tripod, must be worked out again.
        GraphicSetExtentsDirty(axis, 1);
    }
    GraphicSetExtentsDirty(m_tripod, 1);
}

void EDBase3DDragger::DrawTripod(int mode) {
    if (m_tripod && m_viewport) GraphicDrawEx2(m_tripod, nullptr, m_viewport, mode);
}

void EDBase3DDragger::DisposeTripod() {
    GraphicDispose(&m_tripod); // with its axes
    // The axes were freed with their parent, so these pointers would dangle if they were kept.
    for (GraphicStruct*& axis : m_tripodAxes)
        axis = nullptr;
}

void EDBase3DDragger::SetTripod(int flag) {
    m_tripodOn = flag;
    // With no tripod yet, only the flag is kept and TakePosition does the building. An existing
    // one has its old place invalidated before its matrix changes.
    if (flag && m_tripod) {
        DrawTripod(kInvalidateMode);
        if (m_drawing) GraphicSetMatrix(m_tripod, DrawingGetWorkPlaneMatrix(m_drawing));
    }
}

// ---- co-ordinates -------------------------------------------------------------------------------

int EDBase3DDragger::UserToViewport(const VertexStruct* point, VertexStruct* out) {
    if (!point || !out || !m_drawing) return 0;
    return WorkPlaneToWorld(m_drawing, point, out, m_viewport ? ViewportGetMatrix(m_viewport) : nullptr,
                            m_viewport);
}

// On success the result also becomes m_lastMouse, so this conversion moves the dragger's current
// point; on failure m_lastMouse is untouched.
int EDBase3DDragger::ViewportToUser(const VertexStruct* point, VertexStruct* out) {
    if (!point || !out || !m_drawing) return 0;
    const MatrixStruct* view = m_viewport ? ViewportGetMatrix(m_viewport) : nullptr;
    int ok = 0;
    if (m_coordMode == kDefaultCoordMode) {
        // Onto the work plane along the view.
        ok = VertexTransformToPlane(point, view, DrawingGetWorkPlaneMatrix(m_drawing), out);
    } else {
        ok = WorldToWorkPlane(m_drawing, point, out, view, m_viewport);
    }
    if (!ok) return 0;
    m_lastMouse[0] = out->x;
    m_lastMouse[1] = out->y;
    m_lastMouse[2] = out->z;
    return 1;
}

void EDBase3DDragger::UserToWorld(const VertexStruct* point, VertexStruct* out) {
    if (!point || !out) return;
    *out = *point;
    // Without a drawing there is no work plane, and the point is passed on unchanged.
    if (m_drawing) VertexTransform(out, DrawingGetWorkPlaneMatrix(m_drawing));
}

void EDBase3DDragger::WorldToUser(const VertexStruct* point, VertexStruct* out) {
    if (!point || !out) return;
    *out = *point;
    if (!m_drawing) return;
    MatrixStruct* back = MatrixInvert(DrawingGetWorkPlaneMatrix(m_drawing));
    // A matrix that cannot be inverted leaves out as a plain copy of the point.
    if (back) VertexTransform(out, back);
    MatrixDispose(&back);
}

void EDBase3DDragger::SendViewportPoint(int flag) {
    VertexStruct in;
    VertexSet(&in, m_lastMouse[0], m_lastMouse[1], m_lastMouse[2]);
    VertexStruct out;
    if (!m_frameWnd || !UserToViewport(&in, &out)) return;
    // The fourth member carries the flag here but z in SendWorldPoint, so the receiver has to tell
    // the two apart by the request code. The record is passed by pointer and is not freed here.
    auto* record = new ToolPointRecord{m_drawing, out.x, out.y, flag ? 1.0 : 0.0};
    SendFrame(TOOL_MSG_REQUEST, TOOL_REQ_POINT, reinterpret_cast<LPARAM>(record));
}

void EDBase3DDragger::SendWorldPoint(const VertexStruct* vertex) {
    // A given vertex becomes the current point even when there is no frame to send it to; with
    // null the last point is sent.
    if (vertex) {
        m_lastMouse[0] = vertex->x;
        m_lastMouse[1] = vertex->y;
        m_lastMouse[2] = vertex->z;
    }
    if (!m_frameWnd) return;
    auto* record = new ToolPointRecord{m_drawing, m_lastMouse[0], m_lastMouse[1], m_lastMouse[2]};
    SendFrame(TOOL_MSG_REQUEST, TOOL_REQ_WORLDPOINT, reinterpret_cast<LPARAM>(record));
}
