// The pick tools of the brush-style editor: rubber lines drawn on the view while the user drags, the
// value of the pick reported live on the application's notify manager, and the shapes taken from the
// drawing by the line, circle and closed-polyline tools.
#include "picktools.h"

#include "dockpane.h"
#include "listeners.h"
#include "resource.h"
#include "tooltable.h"

#include "brusheditordragger.h"
#include "brush/brushshared.h"
#include "draggers/kvmark.h"
#include "draggers/toolstyles.h"

#include <appapi.h>
#include <coredb.h>
#include <coredb/arcs.h>
#include <coredb/drawings.h>
#include <coredb/edits.h>
#include <coredb/geometry.h>
#include <coredb/marks.h>
#include <coredb/properties.h>
#include <coredb/propertyextras.h>
#include <coredb/views.h>
#include <notifymanager.h>
#include <tooldefs.h>

#include <objbase.h>
#include <windows.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace picktools {

// Distance added to both x and y for the end of the space that DragDashes assumes while a dash is
// being drawn, so that space has the length hypot(0.1, 0.1), about 0.141, and not 0.1.
constexpr double kProvisionalSpace = 0.1;

// Guards the entry points of both tools: a null vertex or a coordinate that is NaN or infinite
// leaves the pick in its present step.
bool Finite(const VertexStruct* v) {
    return v && std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z);
}

// atan2 of the differences, 0 when both are within 1e-7.
double Angle(double dx, double dy) {
    // Without this test noise would decide the direction: dx = -1e-8 with dy = 0 would give pi
    // where 0 is wanted.
    if (std::fabs(dx) <= PickToolBase::kZero && std::fabs(dy) <= PickToolBase::kZero) return 0.0;
    return std::atan2(dy, dx);
}

// A VT_R8 variant owns no memory, so callers drop it without VariantClear.
VARIANT R8(double value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = value;
    return v;
}

// Can be null; the callers in this source test the result before they advise or notify.
CNotifyManager* AppManager() {
    return AppGetNotifyManager(AppGetCurrentApp());
}

} // namespace picktools

// ---- the shared part ------------------------------------------------------------------------------

PickToolBase::PickToolBase(int tool) : m_tool(tool) {
    // A tool number outside the table, or an entry without a name, leaves m_command at its initial
    // value. The copy stops one byte short and does not write the last byte, so the terminator of
    // a very long name comes from that initial value too.
    if (tool >= 0 && tool < g_draggerToolCount && g_draggerTools[tool].commandName)
        std::strncpy(m_command, g_draggerTools[tool].commandName, sizeof m_command - 1);
}

// Also serves a tool that is destroyed without a Reset(nullptr) before: the listener holds a
// pointer to this object and must be dropped with it.
PickToolBase::~PickToolBase() {
    UnadviseListener();
    DeleteMarker();
}

int PickToolBase::GetHelpID() {
    return kHelpId;
}

int PickToolBase::Level() {
    return 3;
}

// Takes away the marker alone; the rubber lines and shapes are removed by the derived classes,
// which know the mode each was last drawn in.
int PickToolBase::Erase() {
    if (m_marker) m_marker->Hide(TRUE);
    return 0;
}

int PickToolBase::Paint() {
    return Draw();
}

// Runs inside the listener's OnNotify. The end is therefore handed to the frame as a request;
// calling Reset(nullptr) here would drop the listener in the middle of its own call.
void PickToolBase::StopRequested() {
    PostToolCommandRequest(m_frameWnd, DWORD(kAnswerEnd), 0);
}

// Sends `count` doubles as VT_R8 arguments, with the count itself as a leading VT_I4 when
// `withCount` is set. The count is that of the numbers, not of points: a line from (0,0) to (4,3)
// goes out as 4, 0, 0, 4, 3. With no values and no count the argument pointer is null.
void PickToolBase::NotifyDoubles(DWORD code, const double* values, int count, bool withCount) {
    CNotifyManager* manager = picktools::AppManager();
    if (!manager || count < 0) return;
    std::vector<VARIANT> args;
    args.reserve(size_t(count) + 1);
    if (withCount) {
        VARIANT n;
        VariantInit(&n);
        n.vt = VT_I4;
        n.lVal = count;
        args.push_back(n);
    }
    for (int i = 0; i < count; ++i)
        args.push_back(picktools::R8(values[i]));
    manager->Notify(code, WORD(args.size()), args.empty() ? nullptr : args.data());
}

void PickToolBase::NotifyName(DWORD code) {
    NotifyCommandName(code, m_command);
}

void PickToolBase::AdviseListener() {
    // Reset calls this for each new start, so an existing listener is kept. Without a manager
    // nothing is made and the next Reset tries again.
    if (m_listener || !picktools::AppManager()) return;
    // The listener has one constructor per tool class. The else branch casts without a check, so a
    // further class derived from PickToolBase needs a branch of its own here.
    if (auto* pick = dynamic_cast<PickDragger*>(this))
        m_listener = new CPickListener(pick);
    else
        m_listener = new CPickListener(static_cast<PickSelDragger*>(this));
    m_cookie = AdviseAppListener(m_listener);
}

void PickToolBase::UnadviseListener() {
    DropAppListener(m_listener, m_cookie);
}

// The pointer is nulled because MarkPoint makes a new marker only when there is none, and because
// the derived and the base destructor both come through here.
void PickToolBase::DeleteMarker() {
    delete m_marker;
    m_marker = nullptr;
}

void PickToolBase::MarkPoint(double x, double y) {
    // An existing marker is hidden at its old place before it moves; otherwise its old image would
    // stay on the view.
    if (m_marker)
        Erase();
    else
        m_marker = new KVMark(KVMARK_FILLED_CIRCLE, 0xFFFF, 0, KVMARK_MODE_SAVE);
    m_marker->SetPosition(x, y);
    // Paint leads to the derived class's Draw, so the call shows the marker and also repaints the
    // lines or shape the tool holds at that moment.
    Paint();
}

void PickToolBase::ShowMarker() {
    if (m_marker && m_viewport) m_marker->Show(m_viewport);
}

// Accepts a null graphic or a missing view, which lets callers draw optional parts such as m_line2
// or m_closing without testing them.
void PickToolBase::DrawGraphic(GraphicStruct* graphic, int mode) {
    if (graphic && m_viewport) GraphicDrawEx2(graphic, nullptr, m_viewport, mode, 1, 0);
}

// Makes a temporary graphic whose vertices all lie at (x, y); the tools spread them out later. An
// arc is made with no vertices and gets its geometry from ArcSetXYR. The caller owns the result,
// keeps it in a member and frees it with GraphicDispose. Null when the graphic cannot be made.
GraphicStruct* PickToolBase::NewRubber(BYTE kind, int vertices, double x, double y, COLORREF colour, double width) {
    GraphicStruct* graphic = NewTempGraphic(0, kind, 0);
    if (!graphic) return nullptr;
    for (int i = 0; i < vertices; ++i) {
        VertexStruct* v = VertexNewEx(x, y, 0.0);
        GraphicVertexAdd(graphic, v);
        VertexDispose(&v);
    }
    GraphicSetPenColor(graphic, LONG(colour));
    GraphicSetPenWidth(graphic, width);
    GraphicRecSetFlags(graphic, GraphicRecFlags(graphic) | kTempFlag);
    GraphicSetScaleSystem(graphic, 2);
    if (m_drawing) {
        GraphicAttach(graphic, m_drawing);
        // In space mode 1 the graphic takes the drawing's work-plane matrix, so the coordinates of
        // the pick are read in that plane; the extents are marked dirty because they no longer
        // fit.
        if (DrawingGetSpaceMode(m_drawing) == 1) {
            GraphicSetExtentsDirty(graphic, 1);
            GraphicSetMatrix(graphic, DrawingGetWorkPlaneMatrix(m_drawing));
        }
    }
    return graphic;
}

// ---- the listener -----------------------------------------------------------------------------------

void CPickListener::OnNotify(CNotifyManager*, DWORD code, WORD count, VARIANT* args) {
    // Only a stop request naming a tool reaches the owner.
    if (code != kNotifyStopTool || count < 1 || !args || args[0].vt != VT_BSTR) return;
    // One of the two pointers is set, depending on the constructor. Both tools are reached through
    // their common base, whose command name decides whether the request is meant for this tool or
    // for another one.
    PickToolBase* tool = m_pick ? static_cast<PickToolBase*>(m_pick) : static_cast<PickToolBase*>(m_pickSel);
    if (tool && NamesStoppedTool(code, count, args, tool->CommandName())) tool->StopRequested();
}

// ---- PickDragger ------------------------------------------------------------------------------------

PickDragger::PickDragger(int tool) : PickToolBase(tool) {}

// Frees what this class owns; the listener is dropped by the base destructor that follows.
PickDragger::~PickDragger() {
    DeleteMarker();
    DisposeLines();
}

void PickDragger::DisposeLines() {
    GraphicDispose(&m_line);
    GraphicDispose(&m_line2);
}

// Moves one vertex in x and y and keeps its z. A null line or a missing vertex is passed over.
void PickDragger::SetLineEnd(GraphicStruct* line, int vertex, double x, double y) {
    if (VertexStruct* v = line ? GraphicVertexAt(line, vertex) : nullptr) VertexSet(v, x, y, v->z);
}

// The pen tells the two kinds of segment apart: red with kRedWidth for a dash, green with width 0
// for a space. The other pick tools keep the pen NewRubber gave them.
void PickDragger::SetPen(GraphicStruct* line, bool dash) {
    if (!line) return;
    GraphicSetPenColor(line, LONG(dash ? kRed : kGreen));
    GraphicSetPenWidth(line, dash ? kRedWidth : 0.0);
}

// Draws stored segment i, from m_dash[i] to m_dash[i + 1], by lending it the single graphic
// m_line. With m_dashCount = 3 the points 0 to 3 are in use and the segments 0, 1 and 2 can be
// drawn; a higher index is refused.
void PickDragger::DrawSegment(int i, int mode) {
    if (!m_line || i < 0 || i >= kMaxSegments || i + 1 > m_dashCount) return;
    VertexStruct* a = GraphicVertexAt(m_line, 0);
    VertexStruct* b = GraphicVertexAt(m_line, 1);
    if (!a || !b) return;
    const VertexStruct keepA = *a, keepB = *b;
    // The state tells which pen m_line had: 2 means a space is being drawn, other states use the
    // dash pen. Ends and pen are put back below, since the next Drag expects m_line to be the
    // moving segment again.
    const bool keepDash = m_inProgress != 2;
    VertexSet(a, m_dash[i][0], m_dash[i][1], keepA.z);
    VertexSet(b, m_dash[i + 1][0], m_dash[i + 1][1], keepB.z);
    // Segments alternate from a dash at index 0, so even indices are dashes and odd ones are
    // spaces.
    SetPen(m_line, i % 2 == 0);
    DrawGraphic(m_line, mode);
    VertexSet(a, keepA.x, keepA.y, keepA.z);
    VertexSet(b, keepB.x, keepB.y, keepB.z);
    SetPen(m_line, keepDash);
}

// For the dash tool one graphic has left an image at several places, so each stored segment is
// removed by itself. This needs m_line and the m_dash points still intact, hence before
// DisposeLines and before new points are written.
void PickDragger::RemoveImages() {
    if (m_tool == kToolPickDashes) {
        for (int i = 0; i < m_dashCount && i < kMaxSegments; ++i)
            DrawSegment(i, kDrawRemove);
        return;
    }
    DrawGraphic(m_line, kDrawRemove);
    DrawGraphic(m_line2, kDrawRemove);
}

void PickDragger::SetRubberLine(double x, double y, bool first) {
    // A reference to the member, so a graphic made below is stored in the tool and freed by
    // DisposeLines.
    GraphicStruct*& line = first ? m_line : m_line2;
    if (line) {
        if (first && m_tool == kToolPickDashes)
            RemoveImages();
        else
            DrawGraphic(line, kDrawRemove);
        // The old line is used again: its image goes first, then all its vertices are gathered at
        // the new start.
        const LONG n = GraphicVertexCount(line);
        for (LONG i = 0; i < n; ++i)
            SetLineEnd(line, int(i), x, y);
        return;
    }
    // The fence needs five vertices: the four corners and a last one on the first corner that
    // closes the rectangle.
    const bool fence = first && m_tool == kToolPickFence;
    line = NewRubber(GRAPHIC_KIND_PLAIN, fence ? 5 : 2, x, y, first ? kRed : kGreen, kRedWidth);
    if (line && fence) SetAuxiliaryLineStyle(line, m_drawing);
}

// With a drawing the tool is armed again at step 0 and its lines are kept for reuse; null means
// the tool is leaving, so lines and listener go and the "tool left" code is sent with the command
// name.
int PickDragger::Reset(DrawingStruct* drawing) {
    if (drawing) {
        AdviseListener();
        m_inProgress = 0;
        DeleteMarker();
        RemoveImages();
        // m_drawing still names the previous drawing here, because the base Reset comes last.
        // Lines attached to another drawing cannot be reused.
        if (drawing != m_drawing) DisposeLines();
        return EDBaseDragger::Reset(drawing) | kResetAdded;
    }
    DeleteMarker();
    // The images go before the graphics are disposed and before the base class is reset, since
    // drawing needs the graphic and the view.
    if (m_viewport) RemoveImages();
    if (m_drawing) DisposeLines();
    UnadviseListener();
    const int a = EDBaseDragger::Reset(nullptr);
    NotifyName(kNotifyToolLeft);
    return a | kAnswerEnd;
}

// Writes signed lengths, dashes positive and spaces negative: points at 0, 2 and 3 along the line
// give 2, -1. Needs segments + 1 points in m_dash. With `checked` a length within kZero ends the
// work with false, and `lengths` is then filled in part only.
bool PickDragger::DashLengths(int segments, double* lengths, bool checked) const {
    for (int i = 0; i < segments; ++i) {
        const double d = std::hypot(m_dash[i + 1][0] - m_dash[i][0], m_dash[i + 1][1] - m_dash[i][1]);
        if (checked && d <= kZero) return false;
        lengths[i] = i % 2 ? -d : d;
    }
    return true;
}

int PickDragger::DragDashes(double x, double y) {
    if ((m_inProgress != 1 && m_inProgress != 2) || !m_line) return kAnswerDragged;
    // While a dash is drawn the assumed space after it is counted too. m_dashCount is odd in state
    // 1 and even in state 2, so n is even in both, and the values reported are complete pairs of
    // dash and space.
    const int n = m_inProgress == 1 ? m_dashCount + 1 : m_dashCount;
    // The points written below stay inside the array (count + 1 at most 32 while a dash is drawn).
    if (m_dashCount < 1 || n > kMaxSegments) return kAnswerDragged;
    VertexStruct* s = GraphicVertexAt(m_line, 0);
    const double sx = VertexGetX(s), sy = VertexGetY(s);
    const double c = std::cos(m_angle), sn = std::sin(m_angle);
    // Projects the pointer onto the ray from the segment's start in direction m_angle. With start
    // (0,0) and angle 0 the pointer (3,2) gives t = 3 and the point (3,0); the pointer (-1,2)
    // gives t = -1, which is set to 0 so a segment cannot run backwards.
    double t = (x - sx) * c + (y - sy) * sn;
    if (t < 0) t = 0;
    const double px = sx + t * c, py = sy + t * sn;
    m_dash[m_dashCount][0] = px;
    m_dash[m_dashCount][1] = py;
    // Rubber drawing goes in pairs: the first call takes the image at the old end away, the second
    // shows it at the new end. Moving the vertex before the first call would leave the old image
    // behind.
    DrawGraphic(m_line, kDrawRubber);
    SetLineEnd(m_line, 1, px, py);
    DrawGraphic(m_line, kDrawRubber);
    if (m_inProgress == 1) {
        m_dash[m_dashCount + 1][0] = px + picktools::kProvisionalSpace;
        m_dash[m_dashCount + 1][1] = py + picktools::kProvisionalSpace;
    }
    // Replaces the raw pointer position that Drag stored: NextPoint takes the click from here, so
    // a dash ends on the line and not under the pointer.
    m_dragX = px;
    m_dragY = py;
    double lengths[kMaxSegments];
    // A segment still of no length sends nothing, so listeners keep the last valid pattern. A
    // first dash of 3 is reported as 2, 3, -0.141.
    if (DashLengths(n, lengths, true)) NotifyDoubles(kNotifyPickValues, lengths, n, true);
    return kAnswerDragged;
}

int PickDragger::Drag(VertexStruct* vertex, WORD) {
    if (!picktools::Finite(vertex)) return kAnswerIdle;
    const double x = vertex->x, y = vertex->y;
    m_dragX = x;
    m_dragY = y;
    switch (m_tool) {
    case kToolPickPoint: {
        // NextPoint sets the step to -1 after the click, which stops these live reports.
        if (m_inProgress == 0) {
            const double xy[] = {x, y};
            NotifyDoubles(kNotifyPickPoint, xy, 2, false);
        }
        return kAnswerIdle;
    }
    case kToolPickAngle:
    case kToolPickOffset:
    case kToolPickLength:
    case kToolPickSpaceLength:
    case kToolPickAngleOffset: {
        if (m_inProgress == 1 && m_line) {
            DrawGraphic(m_line, kDrawRubber);
            SetLineEnd(m_line, 1, x, y);
            DrawGraphic(m_line, kDrawRubber);
            // The live values differ by tool: the angle from the first point, the base and pointer
            // coordinates for the offset, or the distance, which the length and the space-length
            // tool share.
            if (m_tool == kToolPickAngle || m_tool == kToolPickAngleOffset) {
                const double a = picktools::Angle(x - m_x0, y - m_y0);
                NotifyDoubles(kNotifyPickAngle, &a, 1, false);
            } else if (m_tool == kToolPickOffset) {
                const double v[] = {m_x0, m_y0, x, y};
                NotifyDoubles(kNotifyPickOffset, v, 4, false);
            } else {
                const double d = std::hypot(x - m_x0, y - m_y0);
                NotifyDoubles(kNotifyPickLength, &d, 1, false);
            }
        } else if (m_tool == kToolPickAngleOffset && m_inProgress == 3 && m_line2) {
            DrawGraphic(m_line2, kDrawRubber);
            SetLineEnd(m_line2, 1, x, y);
            DrawGraphic(m_line2, kDrawRubber);
            // The offset from the base turned back by the angle.
            const double c = std::cos(m_angle), sn = std::sin(m_angle);
            const double ox = x - m_x0, oy = y - m_y0;
            // For an angle of 90 degrees and a pointer 2 above the base, ox = 0 and oy = 2 give
            // the values pi/2, 2, 0: the offset lies wholly along the picked direction.
            const double v[] = {m_angle, ox * c + oy * sn, oy * c - ox * sn};
            NotifyDoubles(kNotifyPickAngleOffset, v, 3, false);
        }
        return kAnswerDragged;
    }
    case kToolPickDashes: return DragDashes(x, y);
    case kToolPickFence: {
        if (m_inProgress == 1 && m_line) {
            DrawGraphic(m_line, kDrawRubber);
            if (DBAPIResult(1) == 1) return kAnswerRefused;
            VertexStruct* s = GraphicVertexAt(m_line, 0);
            const double sx = VertexGetX(s), sy = VertexGetY(s);
            // Vertices 0 and 4 stay on the first corner. From (0,0) to (4,3) the line runs (0,0),
            // (4,0), (4,3), (0,3), (0,0).
            SetLineEnd(m_line, 1, x, sy);
            SetLineEnd(m_line, 2, x, y);
            SetLineEnd(m_line, 3, sx, y);
            DrawGraphic(m_line, kDrawRubber);
        }
        return kAnswerDragged;
    }
    default: return kAnswerIdle;
    }
}

// One click of the dash tool. State 0 starts the first dash; in states 1 and 2 the click fixes the
// current dash or space and starts the other kind at its end. m_dashCount is the index of the
// moving point in m_dash.
int PickDragger::NextDash(double x, double y) {
    switch (m_inProgress) {
    case 0:
        // The direction comes from the first set-up argument when it is a finite double; otherwise
        // m_angle keeps the value it has.
        if (m_setupCount > 0 && m_setupArgs && m_setupArgs[0].vt == VT_R8 && std::isfinite(m_setupArgs[0].dblVal))
            m_angle = m_setupArgs[0].dblVal;
        // Comes before the new points are written, because removing an earlier pattern's images
        // reads the old ones.
        SetRubberLine(x, y, true);
        m_dash[0][0] = m_dash[1][0] = x;
        m_dash[0][1] = m_dash[1][1] = y;
        SetPen(m_line, true);
        DrawGraphic(m_line, kDrawRubber);
        m_inProgress = 1;
        m_dashCount = 1;
        break;
    case 1:
    case 2: {
        // A click on the segment's own start would fix a segment of no length, so it changes
        // nothing.
        const bool moved = m_dash[m_dashCount][0] != m_dash[m_dashCount - 1][0] ||
                           m_dash[m_dashCount][1] != m_dash[m_dashCount - 1][1];
        if (!moved) break;
        // After a space the next dash would be drawn with a provisional space past the last point:
        // refuse a click that would pass the segments the points hold.
        const int next = m_dashCount + 1;
        if ((m_inProgress == 2 ? next + 1 : next) > kMaxSegments) {
            MessageBeep(MB_ICONWARNING);
            break;
        }
        // Fixed while the line still has the ends and pen of the finished segment; the same
        // graphic then becomes the next one.
        DrawGraphic(m_line, kDrawFixed);
        m_inProgress = m_inProgress == 1 ? 2 : 1;
        m_dashCount = next;
        // The new moving point starts on the point just fixed. After the click that ends the first
        // dash, m_dashCount goes from 1 to 2, the state from 1 to 2, and m_dash[2] equals
        // m_dash[1] until the next Drag.
        m_dash[m_dashCount][0] = m_dragX;
        m_dash[m_dashCount][1] = m_dragY;
        SetLineEnd(m_line, 0, m_dragX, m_dragY);
        SetLineEnd(m_line, 1, m_dragX, m_dragY);
        SetPen(m_line, m_inProgress == 1);
        break;
    }
    default: break;
    }
    return kAnswerPickingMore;
}

int PickDragger::NextPoint(VertexStruct* vertex, WORD flags) {
    if (!picktools::Finite(vertex)) return m_tool == kToolPickDashes ? kAnswerPickingMore : kAnswerPicking;
    // The click is first handled as a move, so the rubber line and the last reported value match
    // the clicked point before the step changes. "Finished" messages below carry no values and
    // rely on this.
    Drag(vertex, flags);
    double x = vertex->x, y = vertex->y;
    switch (m_tool) {
    case kToolPickPoint:
        m_inProgress = -1;
        MarkPoint(x, y);
        NotifyName(kNotifyPickFinished);
        return kAnswerEnd;
    case kToolPickAngle:
    case kToolPickOffset:
    case kToolPickLength:
    case kToolPickSpaceLength:
        // The first click sets the start, the second ends the pick. The state returns to 0 and the
        // tool stays active, so a third click begins a new pick.
        if (m_inProgress == 0) {
            SetRubberLine(x, y, true);
            m_x0 = x;
            m_y0 = y;
            DrawGraphic(m_line, kDrawRubber);
            m_inProgress = 1;
        } else if (m_inProgress == 1) {
            NotifyName(kNotifyPickFinished);
            m_inProgress = 0;
            DrawGraphic(m_line, kDrawFixed);
        }
        return kAnswerPicking;
    case kToolPickAngleOffset:
        // Four clicks: start and end of the angle line, then base and offset point. State 2 waits
        // for the base with the angle line fixed; state 3 draws the second line.
        switch (m_inProgress) {
        case 0:
            SetRubberLine(x, y, true);
            SetRubberLine(x, y, false);
            m_x0 = x;
            m_y0 = y;
            DrawGraphic(m_line, kDrawRubber);
            DrawGraphic(m_line2, kDrawRubber);
            m_inProgress = 1;
            break;
        case 1:
            // The angle has to be kept now, because the next click overwrites m_x0 and m_y0 with
            // the base point.
            m_angle = picktools::Angle(x - m_x0, y - m_y0);
            m_inProgress = 2;
            DrawGraphic(m_line, kDrawFixed);
            break;
        case 2:
            m_x0 = x;
            m_y0 = y;
            SetLineEnd(m_line2, 0, x, y);
            SetLineEnd(m_line2, 1, x, y);
            DrawGraphic(m_line2, kDrawRubber);
            m_inProgress = 3;
            break;
        case 3:
            NotifyName(kNotifyPickFinished);
            m_inProgress = 0;
            DrawGraphic(m_line2, kDrawFixed);
            break;
        default: break;
        }
        return kAnswerPicking;
    case kToolPickDashes:
        // Drag has just projected the click onto the dash direction; for the first click m_dragX
        // and m_dragY are still the clicked point itself.
        x = m_dragX;
        y = m_dragY;
        return NextDash(x, y);
    case kToolPickFence:
        if (m_inProgress == 0) {
            SetRubberLine(x, y, true);
            DrawGraphic(m_line, kDrawRubber);
            m_inProgress = 1;
        } else if (m_inProgress == 1) {
            // The host keeps the extents record of a graphic and rewrites it at every call: the
            // listeners get a record of their own for the call, freed after it (none keeps it).
            ExtentsStruct* kept = m_line ? GraphicGetExtents(m_line, nullptr, nullptr, 1, 0, 0, 0) : nullptr;
            ExtentsStruct* extents = nullptr;
            if (kept) {
                extents = ExtentsNewEx();
                ExtentsCopyFrom(extents, kept);
            }
            // The argument is a bare pointer that is valid during the call alone, and it is null
            // when there is no line or no extents; a listener that needs the values must copy
            // them.
            if (CNotifyManager* manager = picktools::AppManager()) {
                VARIANT value;
                VariantInit(&value);
                value.vt = VT_BYREF;
                value.byref = extents;
                manager->Notify(kNotifyPickFence, 1, &value);
            }
            ExtentsDispose(&extents);
            m_inProgress = 0;
            DrawGraphic(m_line, kDrawFixed);
        }
        return kAnswerPicking;
    default: return kAnswerEnd;
    }
}

// Answers 0 for the dash and angle-offset tools even while they draw; Cancel looks at their state
// itself.
int PickDragger::CanCancel() {
    switch (m_tool) {
    case kToolPickAngle:
    case kToolPickOffset:
    case kToolPickLength:
    case kToolPickSpaceLength:
    case kToolPickFence: return m_inProgress != 0 ? 1 : 0;
    default: return 0;
    }
}

int PickDragger::Cancel() {
    // Stays false when no pick is in progress; Cancel then ends the tool without sending the
    // cancelled code.
    bool produced = false;
    int r = 0;
    if (m_tool == kToolPickPoint) {
        produced = true;
        r = kAnswerEnd;
    } else if (m_tool == kToolPickAngleOffset && m_inProgress >= 1 && m_inProgress <= 3) {
        // The image must be removed in the mode it was drawn in. In state 3 the second line is
        // rubber and the angle line fixed; in state 1 the angle line is rubber, in state 2 it is
        // fixed.
        if (m_inProgress == 3) {
            DrawGraphic(m_line2, kDrawRubber);
            GraphicDispose(&m_line2);
            DrawGraphic(m_line, kDrawRemove);
        } else {
            DrawGraphic(m_line, m_inProgress == 1 ? kDrawRubber : kDrawRemove);
        }
        GraphicDispose(&m_line);
        produced = true;
    } else if (m_tool == kToolPickDashes && (m_inProgress == 1 || m_inProgress == 2)) {
        DrawGraphic(m_line, kDrawRubber);
        // DrawSegment borrows m_line, so the line is disposed after this loop. The count is zeroed
        // so that the Reset below finds no segments to remove.
        for (int i = 0; i < m_dashCount && i < kMaxSegments; ++i)
            DrawSegment(i, kDrawRemove);
        GraphicDispose(&m_line);
        m_dashCount = 0;
        produced = true;
    } else if (CanCancel()) {
        DrawGraphic(m_line, kDrawRubber);
        GraphicDispose(&m_line);
        produced = true;
    }
    if (!produced) return kAnswerEnd;
    // The point tool has already chosen to end; the others go back to step 0 and stay active.
    if (m_tool != kToolPickPoint) r = Reset(m_drawing);
    NotifyName(kNotifyPickCancelled);
    return r;
}

int PickDragger::FixDashes() {
    if (m_tool != kToolPickDashes || m_dashCount < 1) return 0;
    DrawGraphic(m_line, kDrawRubber);
    // Leaves out the segment still being drawn, then a last dash that has no space, so the
    // reported pattern has complete pairs. With m_dashCount = 4 three segments are finished; the
    // third is removed and 2, dash, -space is sent.
    int count = m_dashCount - 1;
    if (count % 2) {
        // Must come before m_dashCount is lowered, or DrawSegment would refuse the index.
        DrawSegment(count - 1, kDrawRemove);
        --count;
    }
    m_dashCount = count;
    double lengths[kMaxSegments];
    DashLengths(count, lengths, false);
    NotifyDoubles(kNotifyPickValues, lengths, count, true);
    NotifyName(kNotifyPickFinished);
    // With no segments counted, Reset does not remove the images of the finished pattern.
    m_dashCount = 0;
    return Reset(m_drawing);
}

// Makes the last fixed segment the moving one again. From m_dashCount = 3, drawing the second
// dash, it goes to 2 in state 2: the first space is open again, from m_dash[1] to the last pointer
// position. Needs at least one fixed segment.
int PickDragger::StepBack() {
    if (m_tool != kToolPickDashes || m_dashCount < 2 || !m_line) return 0;
    DrawGraphic(m_line, kDrawRubber);
    // The moving point is saved now and written into its new slot after DrawSegment, which still
    // needs the fixed end stored there to remove the right image.
    const double rx = m_dash[m_dashCount][0], ry = m_dash[m_dashCount][1];
    --m_dashCount;
    DrawSegment(m_dashCount - 1, kDrawRemove);
    m_inProgress = m_inProgress == 1 ? 2 : 1;
    SetPen(m_line, m_inProgress == 1);
    m_dash[m_dashCount][0] = rx;
    m_dash[m_dashCount][1] = ry;
    SetLineEnd(m_line, 0, m_dash[m_dashCount - 1][0], m_dash[m_dashCount - 1][1]);
    SetLineEnd(m_line, 1, rx, ry);
    DrawGraphic(m_line, kDrawRubber);
    return kAnswerPicking;
}

int PickDragger::OnLocalMenu(int, int moduleId, int, int) {
    switch (moduleId) {
    case IDM_PICK_FIXDASHES: return FixDashes();
    case IDM_PICK_STEPBACK: return StepBack();
    case IDM_PICK_FINISH: {
        // A pick in progress is cancelled first; the second round finds none and ends the tool.
        int answer = 0;
        // The round limit keeps the loop finite should no answer carry the end bit.
        for (int round = 0; round < 4 && !(answer & kEnd); ++round)
            answer = Cancel();
        return answer;
    }
    default: return 0;
    }
}

int PickDragger::CurrentCursor() {
    switch (m_tool) {
    case kToolPickPoint: return IDC_PICK_POINT;
    case kToolPickAngle: return IDC_PICK_ANGLE;
    case kToolPickOffset:
    case kToolPickAngleOffset: return IDC_PICK_OFFSET;
    case kToolPickLength: return IDC_PICK_LENGTH;
    case kToolPickSpaceLength: return IDC_PICK_SPACELENGTH;
    default: return 32515;
    }
}

int PickDragger::GetPromptID() {
    const int step = m_inProgress;
    switch (m_tool) {
    case kToolPickPoint: return IDS_PICK_ANYPOINT;
    case kToolPickAngle: return step == 0 ? IDS_PICK_ANGLESTART : step == 1 ? IDS_PICK_ANGLEEND : 0;
    case kToolPickOffset: return step == 0 ? IDS_PICK_BASEPOINT : step == 1 ? IDS_PICK_OFFSETPOINT : 0;
    case kToolPickAngleOffset: {
        const int ids[] = {IDS_PICK_ANGLESTART, IDS_PICK_ANGLEEND, IDS_PICK_BASEPOINT, IDS_PICK_OFFSETPOINT};
        // The step is used as an index, so it is checked against the table first; the same goes
        // for the dash prompts below.
        return step >= 0 && step <= 3 ? ids[step] : 0;
    }
    case kToolPickLength:
    case kToolPickSpaceLength: return step == 0 ? IDS_PICK_LENGTHSTART : step == 1 ? IDS_PICK_LENGTHEND : 0;
    case kToolPickDashes: {
        const int ids[] = {IDS_PICK_DASHSTART, IDS_PICK_DASHEND, IDS_PICK_SPACEEND};
        return step >= 0 && step <= 2 ? ids[step] : 0;
    }
    case kToolPickFence: return step == 0 ? IDS_PICK_FENCEFIRST : step == 1 ? IDS_PICK_FENCESECOND : 0;
    default: return 0;
    }
}

// Menu entry by position, 0 after the last one. Tools other than the dash tool have the finish
// entry alone.
int PickDragger::MenuItem(int index) {
    if (m_tool != kToolPickDashes) return index == 0 ? IDM_PICK_FINISH : 0;
    switch (index) {
    case 0: {
        // Enabled when the fixed segments form complete pairs: m_dashCount = 3 means one dash and
        // one space are fixed and a dash is being drawn, while 4 leaves a dash without its space.
        const bool fixable = m_dashCount >= 3 && m_dashCount % 2 == 1;
        return IDM_PICK_FIXDASHES | (fixable ? 0 : int(TOOL_LM_GRAYED));
    }
    case 1: return IDM_PICK_STEPBACK | (m_dashCount >= 2 ? 0 : int(TOOL_LM_GRAYED));
    case 2: return IDM_PICK_FINISH;
    default: return 0;
    }
}

int PickDragger::GetFirstLMIDS() {
    // Entry 0 is returned here, so the next call to GetNextLMIDS starts with 1.
    m_menuCursor = 1;
    return MenuItem(0);
}

int PickDragger::GetNextLMIDS() {
    return MenuItem(m_menuCursor++);
}

int PickDragger::Draw() {
    ShowMarker();
    if (!m_drawing) return 0;
    if (m_tool == kToolPickDashes) {
        const int n = m_dashCount < kMaxSegments ? m_dashCount : kMaxSegments;
        // The last segment is the moving one and is drawn as rubber, so that the next Drag can
        // take it away with its first rubber call; the fixed ones are repainted.
        for (int i = 0; i < n; ++i)
            DrawSegment(i, i == n - 1 ? kDrawRubber : kDrawRepaint);
        return 0;
    }
    // Each line is rubber in one state only, 1 for the first and 3 for the second; outside it the
    // line is fixed.
    DrawGraphic(m_line, m_inProgress == 1 ? kDrawRubber : kDrawRepaint);
    DrawGraphic(m_line2, m_inProgress == 3 ? kDrawRubber : kDrawRepaint);
    return 0;
}

// ---- PickSelDragger ---------------------------------------------------------------------------------

PickSelDragger::PickSelDragger(int tool) : PickToolBase(tool) {}

PickSelDragger::~PickSelDragger() {
    DeleteMarker();
    GraphicDispose(&m_shape);
    GraphicDispose(&m_closing);
}

void PickSelDragger::SetVertex(GraphicStruct* graphic, int i, double x, double y) {
    if (VertexStruct* v = graphic ? GraphicVertexAt(graphic, i) : nullptr) VertexSet(v, x, y, v->z);
}

// The caller passes the mode each shape was last drawn in, and the images go before the graphics
// are freed. Null shapes are passed over.
void PickSelDragger::DisposeShapes(int shapeMode, int closingMode) {
    DrawGraphic(m_shape, shapeMode);
    DrawGraphic(m_closing, closingMode);
    GraphicDispose(&m_shape);
    GraphicDispose(&m_closing);
}

void PickSelDragger::ClearTemp() {
    DeleteMarker();
    DisposeShapes(kDrawRemove, kDrawRemove);
}

// Works like the reset of PickDragger, with the two shapes in place of the lines. m_selectMode is
// not touched, so the choice between selecting and drawing outlives a finished or cancelled pick.
int PickSelDragger::Reset(DrawingStruct* drawing) {
    if (drawing) {
        AdviseListener();
        m_inProgress = 0;
        DeleteMarker();
        DrawGraphic(m_shape, kDrawRemove);
        DrawGraphic(m_closing, kDrawRemove);
        if (drawing != m_drawing) {
            GraphicDispose(&m_shape);
            GraphicDispose(&m_closing);
        }
        return EDBaseDragger::Reset(drawing) | kResetAdded;
    }
    DeleteMarker();
    if (m_viewport) {
        DrawGraphic(m_shape, kDrawRemove);
        DrawGraphic(m_closing, kDrawRemove);
    }
    if (m_drawing) {
        GraphicDispose(&m_shape);
        GraphicDispose(&m_closing);
    }
    UnadviseListener();
    const int a = EDBaseDragger::Reset(nullptr);
    NotifyName(kNotifyToolLeft);
    return a | kAnswerEnd;
}

// Returns the drawing's own graphic under the point, which the caller must not free or change, or
// null. `closed` asks for a complete arc or a polyline with its closed flag set. Graphics flagged
// as not exported or with a regen method are refused.
GraphicStruct* PickSelDragger::FindPickable(double x, double y, DWORD kindMask, bool closed) {
    GraphicStruct* list = PickRoot(m_drawing);
    if (!list || !m_viewport) return nullptr;
    GraphicStruct* found = nullptr;
    double d = -1.0;
    {
        // The set-up lives for the distance call alone; the block ends it before the result is
        // examined.
        const ToolPickSetup pick(*this, m_drawing, m_viewport, x, y, 0.0);
        d = PickDistance2D(list, pick.viewPoint, m_viewport, pick.scratch, pick.temp, &found, PickAperture(m_drawing),
                           int(kindMask | 0x800));
    }
    if (d < 0.0 || !found) return nullptr;
    const BYTE kind = GraphicRecKind(found);
    const bool arc = kind == GRAPHIC_KIND_ARC;
    // A polyline: a vertex list of its own (the host's plain graphics and custom graphics without a
    // regen method).
    const bool polyline = (kind == GRAPHIC_KIND_PLAIN || kind == GRAPHIC_KIND_CUSTOM) && GraphicVertexCount(found) >= 2;
    if (!arc && !polyline) return nullptr;
    if (GraphicRecFlags(found) & GRAPHIC_FLAG_NOT_EXPORTED) return nullptr;
    if (GraphicRecRegenID(found)) return nullptr;
    if (closed) {
        if (arc && !ArcIsComplete(found)) return nullptr;
        if (polyline && !(GraphicRecClosed(found) & GRAPHIC_CLOSED)) return nullptr;
    }
    return found;
}

// The drawing's graphic stays as it is: the copy gets the pick colours and loses thickness and
// brush, and the values reported afterwards are read from it. ClearTemp comes first because
// m_shape is overwritten.
void PickSelDragger::TakeCopy(GraphicStruct* graphic) {
    ClearTemp();
    m_shape = GraphicCopyEx(graphic, nullptr, m_viewport, 5);
    if (!m_shape) return;
    GraphicSetThickness(m_shape, 0.0);
    GraphicSetBrushStyle(m_shape, 0);
    GraphicSetPenStyle(m_shape, 1);
    GraphicSetPenColor(m_shape, LONG(kRed));
    GraphicSetPenWidth(m_shape, kRedWidth);
    GraphicRecSetFlags(m_shape, GraphicRecFlags(m_shape) | kTempFlag);
    GraphicSetScaleSystem(m_shape, 2);
    if (m_drawing) {
        GraphicAttach(m_shape, m_drawing);
        // The copy brings the source's space mode with it, so it is set to that of the drawing
        // before the work-plane matrix is applied.
        GraphicSetSpaceMode(m_shape, DrawingGetSpaceMode(m_drawing) ? 1 : 0);
        if (DrawingGetSpaceMode(m_drawing) == 1) {
            GraphicSetExtentsDirty(m_shape, 1);
            GraphicSetMatrix(m_shape, DrawingGetWorkPlaneMatrix(m_drawing));
        }
    }
    DrawGraphic(m_shape, kDrawFixed);
}

// Sends x and y of each vertex after the count of numbers, which is twice the vertex count. A
// triangle drawn by hand holds its first point again at the end, so it goes out as 8 followed by
// four pairs. A null graphic sends a count of 0.
void PickSelDragger::NotifyVertices(GraphicStruct* graphic) {
    const LONG n = graphic ? GraphicVertexCount(graphic) : 0;
    std::vector<double> xy;
    xy.reserve(size_t(n) * 2);
    for (LONG i = 0; i < n; ++i) {
        VertexStruct* v = GraphicVertexAt(graphic, i);
        xy.push_back(VertexGetX(v));
        xy.push_back(VertexGetY(v));
    }
    NotifyDoubles(kNotifyPickValues, xy.data(), int(xy.size()), true);
}

int PickSelDragger::Drag(VertexStruct* vertex, WORD) {
    // The test relies on the line, circle and closed-polyline tool numbers lying next to each
    // other.
    if (m_tool < kToolPickLine || m_tool > kToolPickClosedPolyline) return kAnswerIdle;
    if (!picktools::Finite(vertex) || m_inProgress != 1) return kAnswerDragged;
    const double x = vertex->x, y = vertex->y;
    if (m_tool == kToolPickLine && m_shape) {
        DrawGraphic(m_shape, kDrawRubber);
        SetVertex(m_shape, 1, x, y);
        DrawGraphic(m_shape, kDrawRubber);
    } else if (m_tool == kToolPickCircle && m_shape) {
        DrawGraphic(m_shape, kDrawRubber);
        const double r = std::hypot(x - m_x0, y - m_y0);
        // A radius of none keeps the arc as it was (the host takes only positive radii).
        if (r > 0) ArcSetXYR(m_shape, m_x0, m_y0, 0, r, 0);
        DrawGraphic(m_shape, kDrawRubber);
    } else if (m_tool == kToolPickClosedPolyline && m_closing) {
        // m_closing is the open segment from the last clicked point to the pointer; the fixed
        // outline in m_shape is not touched by a move.
        DrawGraphic(m_closing, kDrawRubber);
        SetVertex(m_closing, 1, x, y);
        DrawGraphic(m_closing, kDrawRubber);
    }
    return kAnswerDragged;
}

int PickSelDragger::NextPoint(VertexStruct* vertex, WORD flags) {
    if (m_tool < kToolPickLine || m_tool > kToolPickClosedPolyline) return kAnswerEnd;
    if (!picktools::Finite(vertex)) return kAnswerPickingMore;
    Drag(vertex, flags);
    const double x = vertex->x, y = vertex->y;
    // Marks the first point of a shape drawn by hand. A selection gets no marker, and later clicks
    // leave it on the first point.
    if (!m_selectMode && m_inProgress == 0) MarkPoint(x, y);
    switch (m_tool) {
    case kToolPickLine:
        if (m_inProgress == 0 && m_selectMode) {
            GraphicStruct* found = FindPickable(x, y, 1, false);
            // FindPickable also accepts longer polylines; exactly two vertices make a line.
            if (found && GraphicVertexCount(found) == 2) {
                TakeCopy(found);
                VertexStruct* a = GraphicVertexAt(m_shape, 0);
                VertexStruct* b = GraphicVertexAt(m_shape, 1);
                const double v[] = {VertexGetX(a), VertexGetY(a), VertexGetX(b), VertexGetY(b)};
                NotifyDoubles(kNotifyPickValues, v, 4, true);
            } else {
                MessageBeep(MB_ICONWARNING);
            }
        } else if (m_inProgress == 0) {
            // Removes the shape of the previous pick but not the marker that MarkPoint has just
            // set, which ClearTemp would delete.
            ClearShapesKeepMarker();
            m_shape = NewRubber(GRAPHIC_KIND_PLAIN, 2, x, y, kRed, kRedWidth);
            m_x0 = x;
            m_y0 = y;
            DrawGraphic(m_shape, kDrawRubber);
            m_inProgress = 1;
        } else {
            // Same code and layout as for a selected line, so listeners need not know how the line
            // was picked.
            const double v[] = {m_x0, m_y0, x, y};
            NotifyDoubles(kNotifyPickValues, v, 4, true);
            m_inProgress = 0;
            DrawGraphic(m_shape, kDrawFixed);
            ShowMarker();
        }
        break;
    case kToolPickCircle:
        if (m_inProgress == 0) {
            m_x0 = x;
            m_y0 = y;
            if (m_selectMode) {
                if (GraphicStruct* found = FindPickable(x, y, 2, true)) {
                    TakeCopy(found);
                    double cx = 0, cy = 0;
                    ArcGetCenter(m_shape, &cx, &cy, nullptr);
                    const double v[] = {cx, cy, ArcGetMajor(m_shape)};
                    NotifyDoubles(kNotifyPickCircle, v, 3, false);
                } else {
                    MessageBeep(MB_ICONWARNING);
                }
            } else {
                ClearShapesKeepMarker();
                m_shape = NewRubber(GRAPHIC_KIND_ARC, 0, x, y, kRed, kRedWidth);
                // A tiny radius to start with, as the host takes positive radii only; Drag widens
                // the circle from there.
                if (m_shape) ArcSetXYR(m_shape, x, y, 0, 0.0001, 0);
                DrawGraphic(m_shape, kDrawRubber);
                m_inProgress = 1;
            }
        } else {
            // Taken from the click and not from the arc, since the arc keeps its earlier radius
            // when the click falls on the centre.
            const double v[] = {m_x0, m_y0, std::hypot(x - m_x0, y - m_y0)};
            NotifyDoubles(kNotifyPickCircle, v, 3, false);
            m_inProgress = 0;
            DrawGraphic(m_shape, kDrawFixed);
            ShowMarker();
        }
        break;
    case kToolPickClosedPolyline:
        if (m_inProgress == 0 && m_selectMode) {
            if (GraphicStruct* found = FindPickable(x, y, 1, true)) {
                TakeCopy(found);
                NotifyVertices(m_shape);
            } else {
                MessageBeep(MB_ICONWARNING);
            }
        } else if (m_inProgress == 0) {
            ClearShapesKeepMarker();
            // Both vertices start on the first click; the last one is replaced by the next click.
            m_shape = NewRubber(GRAPHIC_KIND_PLAIN, 2, x, y, kRed, kRedWidth);
            m_closing = NewRubber(GRAPHIC_KIND_PLAIN, 2, x, y, kRed, kRedWidth);
            m_x0 = x;
            m_y0 = y;
            DrawGraphic(m_shape, kDrawFixed);
            DrawGraphic(m_closing, kDrawRubber);
            m_inProgress = 1;
        } else if (m_shape && m_closing) {
            DrawGraphic(m_closing, kDrawRubber);
            SetVertex(m_closing, 0, x, y);
            // The outline is removed before its vertices change, because the edge back to the
            // first point moves with them.
            DrawGraphic(m_shape, kDrawRemove);
            const LONG n = GraphicVertexCount(m_shape);
            // The last vertex repeats the first point, so the click takes its place and a new copy
            // of the first is added behind it. After clicks A, B and C the vertices run A, B, A
            // and then A, B, C, A: closed after each click.
            SetVertex(m_shape, int(n - 1), x, y);
            VertexStruct* first = VertexNewFromEx(GraphicVertexAt(m_shape, 0));
            GraphicVertexAdd(m_shape, first);
            VertexDispose(&first);
            DrawGraphic(m_shape, kDrawFixed);
            ShowMarker();
            DrawGraphic(m_closing, kDrawRubber);
        }
        break;
    default: break;
    }
    return kAnswerPickingMore;
}

void PickSelDragger::ClearShapesKeepMarker() {
    DisposeShapes(kDrawRemove, kDrawRemove);
}

int PickSelDragger::CanCancel() {
    return 1;
}

// An idle tool ends; a pick in progress is dropped and the tool starts again. The polyline's
// outline is fixed and its moving segment rubber, whereas a line or circle in progress is itself
// the rubber image.
int PickSelDragger::Cancel() {
    if (m_inProgress != 1) return kAnswerEnd;
    if (m_tool == kToolPickClosedPolyline)
        DisposeShapes(kDrawRemove, kDrawRubber);
    else
        DisposeShapes(kDrawRubber, kDrawRubber);
    Erase();
    return Reset(m_drawing);
}

int PickSelDragger::OnLocalMenu(int, int moduleId, int, int) {
    switch (moduleId) {
    case IDM_PICK_FINISHPOLYLINE:
        // The vertices are sent before Reset, which takes the outline off the view and leaves the
        // drawing step.
        NotifyVertices(m_shape);
        return Reset(m_drawing);
    case IDM_PICK_SELECTOBJECT:
        // NextPoint looks at the mode at step 0 alone, so a switch during a shape takes effect
        // with the next one.
        m_selectMode = m_selectMode ? 0 : 1;
        return kAnswerToggled;
    default: return 0;
    }
}

int PickSelDragger::CurrentCursor() {
    switch (m_tool) {
    case kToolPickLine: return m_selectMode ? IDC_PICK_LINESELECT : IDC_PICK_LINEDEFINE;
    case kToolPickCircle: return m_selectMode ? IDC_PICK_CIRCLESELECT : IDC_PICK_CIRCLEDEFINE;
    case kToolPickClosedPolyline: return m_selectMode ? IDC_PICK_CPLSELECT : IDC_PICK_CPLDEFINE;
    default: return 32515;
    }
}

int PickSelDragger::GetPromptID() {
    const bool drawing = m_inProgress == 1;
    switch (m_tool) {
    case kToolPickLine: return !drawing && m_selectMode ? IDS_PICK_SELECTLINE : IDS_PICK_FIRSTPOINT;
    case kToolPickCircle:
        return drawing ? IDS_PICK_RADIUS : m_selectMode ? IDS_PICK_SELECTCIRCLE : IDS_PICK_CENTER;
    case kToolPickClosedPolyline:
        return drawing ? IDS_PICK_NEXTPOINT : m_selectMode ? IDS_PICK_SELECTCPL : IDS_PICK_CENTER;
    default: return 0;
    }
}

int PickSelDragger::GetFirstLMIDS() {
    m_menuCursor = 1;
    return IDM_PICK_SELECTOBJECT | (m_selectMode ? int(TOOL_LM_CHECKED) : 0);
}

int PickSelDragger::GetNextLMIDS() {
    // The cursor was set to 1 by GetFirstLMIDS. The closed-polyline tool has one more entry; a 0
    // ends the menu.
    const int index = m_menuCursor++;
    if (m_tool != kToolPickClosedPolyline || index != 1) return 0;
    // Four vertices mean three clicked points and the repeated first one, the least that encloses
    // an area.
    const bool finishable = m_inProgress == 1 && m_shape && GraphicVertexCount(m_shape) >= 4;
    return IDM_PICK_FINISHPOLYLINE | (finishable ? 0 : int(TOOL_LM_GRAYED));
}

int PickSelDragger::Draw() {
    // At step 0 a kept shape is a finished one and is repainted as fixed. During a pick the moving
    // part is drawn as rubber, to match the rubber call with which the next Drag removes it.
    if (m_inProgress == 0) {
        if (m_shape && m_drawing) DrawGraphic(m_shape, kDrawRepaint);
        ShowMarker();
        return 0;
    }
    ShowMarker();
    if (m_tool == kToolPickClosedPolyline) {
        DrawGraphic(m_shape, kDrawRepaint);
        DrawGraphic(m_closing, kDrawRubber);
    } else {
        DrawGraphic(m_shape, kDrawRubber);
    }
    return 0;
}
