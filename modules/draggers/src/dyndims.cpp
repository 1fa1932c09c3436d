// The dragger's dynamic dimensions: one per edit field, shown as many as the user's "FlyBars" settings
// ask, drawn over the view with the tool.
#include "draggers/dimdata.h"
#include "draggers/edbasedragger.h"

#include <afxwin.h>
#include <coredb/edits.h>
#include <tracelib.h>

namespace {

constexpr char kSection[] = "FlyBars";
constexpr DWORD kFlagDrawn = 0x2;
constexpr int kDrawInvalidate = 3;

// Shows or hides a graphic: its drawn flag set or cleared and its place redrawn, when that changes it.
void ShowGraphic(GraphicStruct* g, bool show, ViewportStruct* viewport) {
    if (!g) return;
    const DWORD flags = GraphicRecFlags(g);
    // DrawDynDims comes through here on each call, so a graphic already in the wanted state is
    // left alone and costs no redraw.
    if (((flags & kFlagDrawn) != 0) == show) return;
    GraphicRecSetFlags(g, show ? flags | kFlagDrawn : flags & ~kFlagDrawn);
    GraphicDrawEx2(g, nullptr, viewport, kDrawInvalidate);
}

} // namespace

void EDBaseDragger::ReadDynDimSettings() {
    CWinApp* app = AfxGetApp();
    auto read = [app](LPCSTR key, int fallback) {
        // Without an application object the fallbacks stand, which gives m_dynDimCount 3 and
        // m_flyBars 1.
        return app ? static_cast<int>(app->GetProfileInt(kSection, key, fallback)) : fallback;
    };
    const int show = read("m_bShowDynDim", 1);
    const int count = read("m_nDynDimCount", 2);
    const int flyBars = read("m_bShowFlyBars", 1);
    const int toDynDim = read("m_bFlyBarsToDynDim", 1);
    // Stored one higher than the setting, so that 0 is free to mean hidden. A setting of 0 gives 1
    // (one dimension), 1 gives 2, and 2 gives 3, which UpdateDynDimsVisibility takes as all of
    // them.
    m_dynDimCount = show ? count + 1 : 0;
    m_flyBars = flyBars && toDynDim ? 1 : 0;
}

void EDBaseDragger::AddDynDim(int type, int field) {
    CDimData* dim = nullptr;
    // The first dimension of a field stays, with its type. Overwriting the entry would lose the
    // only pointer to the old CDimData, which the map owns until DeleteDynDims.
    if (m_dynDims.Lookup(field, dim)) {
        if (g_bKVDebugEnable) KVDebugLine("dyndims.cpp", __LINE__, "EDBaseDragger::AddDynDim: the field has a dimension");
        return;
    }
    m_dynDims.SetAt(field, new CDimData(type, field));
}

void EDBaseDragger::SetLinearDynDim(int field, const VertexStruct* start, const VertexStruct* end, int offset) {
    CDimData* dim = nullptr;
    // A field without a dimension is passed over silently, so tools may set positions for fields
    // they gave none. The m_flyBars value in force at this call is the one handed on.
    if (m_dynDims.Lookup(field, dim)) dim->SetLinear(m_drawing, start, end, offset, m_flyBars);
}

void EDBaseDragger::SetAngularDynDim(int field, const VertexStruct* centre, const VertexStruct* first,
                                     const VertexStruct* second, int offset) {
    CDimData* dim = nullptr;
    if (m_dynDims.Lookup(field, dim)) dim->SetAngular(m_drawing, centre, first, m_flyBars, second, offset);
}

int EDBaseDragger::HasDynDim(int field) {
    CDimData* dim = nullptr;
    return m_dynDims.Lookup(field, dim) ? 1 : 0;
}

VertexStruct* EDBaseDragger::GetDynDimTextPoint(int field) {
    CDimData* dim = nullptr;
    return m_dynDims.Lookup(field, dim) ? dim->GetTextPoint() : nullptr;
}

MatrixStruct* EDBaseDragger::GetDynDimMatrix(int field) {
    CDimData* dim = nullptr;
    return m_dynDims.Lookup(field, dim) ? dim->GetMatrix() : nullptr;
}

int EDBaseDragger::SetDynDimMatrix(const MatrixStruct* matrix, int field) {
    CDimData* dim = nullptr;
    return m_dynDims.Lookup(field, dim) ? dim->SetMatrix(matrix) : 0;
}

void EDBaseDragger::DrawDynDim(int field, ViewportStruct* viewport) {
    CDimData* dim = nullptr;
    if (m_dynDims.Lookup(field, dim)) dim->Draw(viewport ? viewport : m_viewport);
}

void EDBaseDragger::DrawDynDims(ViewportStruct* viewport) {
    if (m_dynDims.IsEmpty()) return;
    // Visibility is settled before drawing, so a changed field count or setting takes effect here;
    // DrawDynDim draws its one field without this step.
    UpdateDynDimsVisibility();
    if (!viewport) viewport = m_viewport;
    POSITION pos = m_dynDims.GetStartPosition();
    while (pos) {
        int field = 0;
        CDimData* dim = nullptr;
        m_dynDims.GetNextAssoc(pos, field, dim);
        dim->Draw(viewport);
    }
}

void EDBaseDragger::DeleteDynDims() {
    POSITION pos = m_dynDims.GetStartPosition();
    while (pos) {
        int field = 0;
        CDimData* dim = nullptr;
        m_dynDims.GetNextAssoc(pos, field, dim);
        delete dim;
    }
    // The entries still hold the deleted pointers until this call, so nothing may look up a field
    // between the loop and here.
    m_dynDims.RemoveAll();
}

// Shows the first dimensions in field order and hides the rest, the number coming from
// m_dynDimCount as ReadDynDimSettings left it.
void EDBaseDragger::UpdateDynDimsVisibility() {
    if (m_dynDims.IsEmpty()) return;
    const int fields = VarNumber();
    int shown = fields;
    switch (m_dynDimCount) {
    case 0:
        shown = 0;
        break;
    case 1:
    case 2:
        shown = m_dynDimCount;
        break;
    case 3:
        break;
    // A setting above 2 or below 0 ends here, for example 5 stored as 6. It is only logged, and
    // shown keeps its starting value, so all the dimensions show.
    default:
        if (g_bKVDebugEnable)
            KVDebugLine("dyndims.cpp", __LINE__,
                        "EDBaseDragger::UpdateDynDimsVisibility: unexpected value of m_nDynDimCount");
        break;
    }
    int counted = 0;
    // Counts through the field numbers instead of walking the map, because a CMap gives its
    // entries in no useful order.
    for (int field = 0; field < fields; ++field) {
        CDimData* dim = nullptr;
        if (!m_dynDims.Lookup(field, dim)) continue;
        // Only fields that have a dimension use up the count. With shown at 2 and dimensions on
        // fields 0, 2 and 3, fields 0 and 2 are shown and 3 is hidden.
        const bool show = counted++ < shown;
        ShowGraphic(dim->m_dimension, show, m_viewport);
        ShowGraphic(dim->m_marker1, show, m_viewport);
        ShowGraphic(dim->m_marker2, show, m_viewport);
    }
}

// Answers 1 when the field has a dimension and the kind is known, 0 otherwise. The 1 does not
// promise that the pointer stored in out is non-null.
int DynDimInquiry(EDBaseDragger* dragger, const DynDimInquiryRecord* record, INT_PTR* out) {
    if (!dragger || !record || record->field < 1) return 0;
    // Records number the fields from 1, the map from 0: record field 3 looks up field 2.
    const int field = record->field - 1;
    if (!dragger->HasDynDim(field) || record->kind > 1) return 0;
    void* answer = record->kind == 0 ? static_cast<void*>(dragger->GetDynDimTextPoint(field))
                                     : static_cast<void*>(dragger->GetDynDimMatrix(field));
    if (out) {
        *out = reinterpret_cast<INT_PTR>(answer);
    } else {
        // With nowhere to put the answer it is freed here, so a caller that passes out takes over
        // the vertex or matrix and has to dispose of it. Only the pointer of the kind asked for is
        // filled; the other stays null.
        VertexStruct* point = record->kind == 0 ? static_cast<VertexStruct*>(answer) : nullptr;
        MatrixStruct* matrix = record->kind == 1 ? static_cast<MatrixStruct*>(answer) : nullptr;
        VertexDispose(&point);
        MatrixDispose(&matrix);
    }
    return 1;
}
