/*
 * Builds a line from two points while its length and angle can be typed or locked, and counts the
 * points of a tripod tool. The first point makes a construct graphic with two equal vertices. Each
 * drag then updates the values that are not held and moves the second vertex to match, and a typed
 * value takes the same path to the graphic. The length's dimension is erased by drawing it again,
 * so m_lengthShown has to agree with what is on the view.
 */
#include "constructtools.h"

#include "testtools_res.h"

#include "draggers/dimdata.h"

#include <coredb/edits.h>

#include <cmath>
#include <new>

LineDragger::LineDragger() {
    m_buildKind = GRAPHIC_KIND_PLAIN;
    AddDynDim(CDimData::kLinear, kLength);
}

void LineDragger::ShowLength() {
    VertexStruct start, end;
    VertexSet(&start, m_start[0], m_start[1], m_start[2]);
    VertexSet(&end, m_start[0] + m_value[kLength] * std::cos(m_value[kAngle]),
              m_start[1] + m_value[kLength] * std::sin(m_value[kAngle]), m_start[2]);
    // This has to come before SetLinearDynDim moves the ends, or the old dimension would stay on
    // the view.
    if (m_lengthShown) DrawDynDims(nullptr); // erases it where it stood
    SetLinearDynDim(kLength, &start, &end, -1);
    DrawDynDims(nullptr);
    m_lengthShown = 1;
}

void LineDragger::DropLength() {
    if (m_lengthShown) DrawDynDims(nullptr);
    m_lengthShown = 0;
    // A new line starts with a dimension that has not been set up.
    DeleteDynDims();
    AddDynDim(CDimData::kLinear, kLength);
}

int LineDragger::GetFieldContents(int index, CString* text, int*) {
    if (index == kLength)
        NumericToText(m_value[kLength], text);
    else
        AngleToText(m_value[kAngle], text, 0);
    return 1;
}

int LineDragger::OnFieldChange(int index, const char* text) {
    m_value[index] = index == kLength ? TextToNumeric(text) : TextToAngle(text, 0);
    // Holding the value keeps the next drag from overwriting it. Before the first point it is only
    // stored.
    m_held[index] = 1;
    if (m_started) PlaceEnd();
    return 1;
}

int LineDragger::OnFieldLock(int index) {
    m_held[index] = 1;
    return 1;
}

int LineDragger::OnFieldUnlock(int index) {
    // Typing and locking share this mark, so unlocking also gives a typed value back to the
    // pointer.
    m_held[index] = 0;
    return 1;
}

void LineDragger::Follow(const VertexStruct* vertex) {
    // Without a position the last values stand, so the line is placed where it was last shown.
    if (!vertex || VertexGetFlags(vertex) == TOOL_VERTEX_NO_POSITION) return;
    const double dx = vertex->x - m_start[0], dy = vertex->y - m_start[1];
    if (!m_held[kLength]) m_value[kLength] = std::sqrt(dx * dx + dy * dy);
    // On the start point there is no direction, so the angle is kept. From (0, 0), a pointer at
    // (3, 4) gives length 5; with the length held at 10 the end lands at (6, 8).
    if (!m_held[kAngle] && (dx != 0.0 || dy != 0.0)) m_value[kAngle] = std::atan2(dy, dx);
}

void LineDragger::PlaceEnd() {
    if (!m_construct || GraphicVertexCount(m_construct) < 2) return;
    Erase();
    VertexSet(GraphicVertexAt(m_construct, 1), m_start[0] + m_value[kLength] * std::cos(m_value[kAngle]),
              m_start[1] + m_value[kLength] * std::sin(m_value[kAngle]), m_start[2]);
    // The vertex was changed in place, so the extents are marked by hand.
    GraphicSetExtentsDirty(m_construct, 1);
    Draw();
    ShowLength();
}

int LineDragger::NextPoint(VertexStruct* vertex, WORD) {
    if (!vertex) return 0;
    if (!m_started) {
        if (!CreateConstructGraphic()) return kEnd;
        m_start[0] = vertex->x;
        m_start[1] = vertex->y;
        m_start[2] = vertex->z;
        VertexStruct v;
        VertexSet(&v, vertex->x, vertex->y, vertex->z);
        GraphicVertexAdd(m_construct, &v);
        // The second copy is the end that PlaceEnd moves; it does nothing with fewer than two
        // vertices.
        GraphicVertexAdd(m_construct, &v);
        m_started = 1;
        m_inProgress = 1;
        m_lastPoint[0] = vertex->x;
        m_lastPoint[1] = vertex->y;
        m_lastPoint[2] = vertex->z;
        Draw();
        ShowLength();
        MarkFieldsChanged();
        return 0;
    }
    Follow(vertex);
    PlaceEnd();
    DropLength();
    Erase();
    FinishConstruct(0, 0, 1);
    m_started = 0;
    m_inProgress = 0;
    return kEnd;
}

int LineDragger::Drag(VertexStruct* vertex, WORD) {
    if (!m_started) return 0;
    Follow(vertex);
    PlaceEnd();
    MarkFieldsChanged();
    return 0;
}

int LineDragger::Reset(DrawingStruct* drawing) {
    // The base's reset disposes of the line under construction: the next point starts another.
    if (m_started || !HasDynDim(kLength)) DropLength();
    const int answer = EDBaseConstructDragger::Reset(drawing);
    m_started = 0;
    // The marks go but the values stay, so the pointer is followed again on the next line.
    m_held[kLength] = m_held[kAngle] = 0;
    return answer;
}

int LineDragger::GetPromptID() {
    return m_started ? IDS_PROMPT_LINE_END : IDS_PROMPT_LINE_START;
}

int TripodDragger::GetFieldContents(int index, CString* text, int*) {
    DoubleToText(m_lastMouse[index], text);
    return 1;
}

int TripodDragger::Drag3D(double, double, double, WORD) {
    MarkFieldsChanged();
    return 0;
}

int TripodDragger::NextPoint3D(double, double, double, WORD) {
    ++m_points;
    m_inProgress = 1;
    MarkFieldsChanged();
    return 0;
}

int TripodDragger::GetPromptID() {
    return IDS_PROMPT_TRIPOD;
}

EDBaseDragger* MakeLineDragger() {
    // Answers null when memory runs out instead of throwing.
    return new (std::nothrow) LineDragger;
}

EDBaseDragger* MakeTripodDragger() {
    return new (std::nothrow) TripodDragger;
}
