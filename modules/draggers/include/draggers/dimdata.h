// A dynamic dimension: a temporary linear or angular dimension graphic bound to one edit field of a
// tool, drawn over the view (exclusive-or) with dotted lines and two point markers at its arrow ends.
// It is built with the host's own dimension classes and never joins the drawing's graphic list.
#pragma once

#include <coredb.h>

struct CDimData {
    enum : int { kLinear = 1, kAngular = 2 };

    CDimData(int type, int field);
    ~CDimData();
    CDimData(const CDimData&) = delete;
    CDimData& operator=(const CDimData&) = delete;

    // Disposes the vertices and the three graphics.
    void Dispose();
    // Build or update the dimension (offset in pixels; -1 means 50).
    void SetLinear(DrawingStruct* drawing, const VertexStruct* start, const VertexStruct* end, int offset,
                   int flyBars);
    void SetAngular(DrawingStruct* drawing, const VertexStruct* centre, const VertexStruct* first, int flyBars,
                    const VertexStruct* second, int offset);
    // Draws the dimension and its markers (mode 4: a second draw erases) with multi-view switched off.
    void Draw(ViewportStruct* viewport);
    // A new vertex (the caller disposes it): the text point in the drawing's work-plane co-ordinates.
    VertexStruct* GetTextPoint();
    // A copy of the dimension's matrix (the caller disposes it); null without a graphic.
    MatrixStruct* GetMatrix();
    int SetMatrix(const MatrixStruct* matrix);

    // Fields, in declaration order.
    int m_type;
    int m_field;
    VertexStruct* m_first = nullptr;
    VertexStruct* m_second = nullptr;
    VertexStruct* m_third = nullptr;
    VertexStruct* m_lineVertex = nullptr;  // the fourth vertex of a linear dimension
    VertexStruct* m_arcVertex = nullptr;   // the fourth vertex of an angular dimension
    VertexStruct* m_textVertex = nullptr;  // fifth of a linear, sixth of an angular dimension
    GraphicStruct* m_dimension = nullptr;
    GraphicStruct* m_marker1 = nullptr;
    GraphicStruct* m_marker2 = nullptr;
    LONG m_lineStyle = 0;
    LONG m_regenMethod = 0;
    DrawingStruct* m_drawing = nullptr;

private:
    // The graphic of the first set-up for `drawing`; false without the dimension class.
    bool Create(DrawingStruct* drawing);
    // Regenerates, places the markers and applies the dotted style.
    void Regenerate(int flyBars);
    void PlaceMarkers();
    void ApplyDottedStyle(int flyBars);
};

// The record of the dragger's inquiry 78: which answer (kind 0 the text point, 1 the matrix) for the
// dimension of which edit field (1-based).
struct DynDimInquiryRecord {
    WORD kind;
    WORD field;
};
class EDBaseDragger;
// Inquiry 78: *out gets a new vertex (the text point) or a new matrix (a copy of the dimension's),
// both the caller's; 1, or 0 when the field has no dimension or the kind is another.
int DynDimInquiry(EDBaseDragger* dragger, const DynDimInquiryRecord* record, INT_PTR* out);
