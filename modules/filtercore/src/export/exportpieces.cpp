// Polyline pieces, facet outlines, images, brush fills and the groups of exploded graphics.
#include "exportimpl.h"
#include "dbutil/linetype.h"
#include "generator.h"
#include "model/arraygr.h"
#include "model/bitmapgr.h"
#include "model/polylinegr.h"
#include "model/surfacegr.h"

#include <appapi.h>

#include <cstring>
#include <optional>

using namespace exportimpl;

namespace {

// A piece of a polyline: refers to vertex objects of the polyline being cut without owning them, so
// it lets go of them (without deleting) after each use and on every way out.
class CPiece {
public:
    CPiece(const CBrushedPropertyGr& properties, int closed) : m_polyline(properties, closed) {}
    ~CPiece() { Empty(); }
    CPiece(const CPiece&) = delete;
    CPiece& operator=(const CPiece&) = delete;

    void Add(CVertex3D& vertex) { m_polyline.GetVertices().CPtrArray::Add(static_cast<CCommonGr*>(&vertex)); }
    void Empty() { m_polyline.GetVertices().CPtrArray::RemoveAll(); }
    CPolyLine3D& Polyline() { return m_polyline; }

private:
    CPolyLine3D m_polyline;
};

} // namespace

void CExport::ExportPolylinePieces(CPolyLine3D& polyline, int grouped) {
    CSupport* support = GetSupport();
    CGenerator* generator = GetGenerator();
    const int n = polyline.GetVertexCount();
    const int max = support->GetMaxPolylineVertices();
    const bool hidden = support->SupportsHiddenSegments() != 0;
    const CContainerGr& vertices = polyline.GetVertices();
    auto vertex = [&](int i) -> CVertex3D& { return *static_cast<CVertex3D*>(vertices.GetItem(i)); };
    auto penUp = [&](int i) { return vertex(i).IsPenUp() != 0; };

    std::optional<CPiece> piece;
    std::optional<CGroup3D> group;
    bool cut = false; // a piece was cut off before the end
    int s = 0;
    for (int j = 0; j < n; ++j) {
        if (!((!hidden && penUp(j)) || j - s + 1 >= max)) continue;
        if (!piece) piece.emplace(polyline.GetBrushedProperties(), polyline.IsClosed());
        if (j > 0 && !cut) {
            // Pieces are open and unfilled.
            cut = true;
            piece->Polyline().SetClosed(0, 0);
            piece->Polyline().GetBrushedProperties().GetBrush().SetName(GetNoBrushName());
        }
        while (s < j && !hidden && penUp(s) && penUp(s + 1))
            ++s;
        for (int i = s; i < j; ++i)
            piece->Add(vertex(i));
        if (!penUp(j)) piece->Add(vertex(j));
        if (piece->Polyline().GetVertexCount() > 1) {
            if (grouped && !group) {
                group.emplace(polyline.GetBrushedProperties());
                group->SetGroupKind(7);
                group->SetInfoString("Exploded Polyline");
                generator->BeginGroup(*group);
            }
            generator->ExportPolyline(piece->Polyline());
        }
        piece->Empty();
        s = j;
    }
    if (!cut) {
        // Nothing was cut off: the polyline goes whole, closed and filled as it was.
        if (n > 1) generator->ExportPolyline(polyline);
    } else {
        // The pieces are open: a closed outline's closing edge ends the last of them, with a drawn copy
        // of the first vertex (an outline of several runs has none: each run ends where it ends).
        const CPolyLine3D& whole = polyline;
        std::optional<CVertex3D> closing;
        if (whole.DrawsClosingEdge() && !whole.GetVertex(n - 1).IsSamePoint(whole.GetVertex(0))) {
            closing.emplace(whole.GetVertex(0));
            closing->SetPenUp(0);
        }
        if (s + 1 < n || closing) {
            for (int i = s; i < n; ++i)
                piece->Add(vertex(i));
            if (closing) piece->Add(*closing);
            generator->ExportPolyline(piece->Polyline());
            piece->Empty();
        }
    }
    if (group) generator->EndGroup(*group);
}

void CExport::GetFacetOutlineProperties(CSurface& surface, CBrushedPropertyGr& properties) {
    properties = CBrushedPropertyGr(*surface.GetProperties());
    if (const auto* brushed = dynamic_cast<const CBrushedPropertyGr*>(surface.GetProperties()))
        properties = *brushed;
    properties.SetMatrix(CHMatrix());
    if (properties.GetLineStyleName() == "$INVISIBLE") {
        char name[kNameBuffer] = "";
        DBAPILoadString(HOST_STRING_OUTLINE_LINESTYLE, name, kNameBuffer);
        properties.SetLineStyleName(name);
    }
}

void CExport::ExportFacetOutlines(CSurface& surface) {
    CBrushedPropertyGr properties;
    GetFacetOutlineProperties(surface, properties);
    CPolyLine3D outline(properties, 0);
    const CHMatrix& M = surface.GetProperties()->GetMatrix();
    GraphicStruct* graphic = surface.GetGraphic().GetGraphic();
    const bool edges = GetSupport()->GetFacetEdgeVisibility() != 0;
    CHFacet facet;
    for (surface.NextFacet(facet, TRUE); !facet.IsEmpty(); surface.NextFacet(facet, FALSE)) {
        outline.Reset();
        int penUp = 1;
        for (int i = 0;; ++i) {
            const LONG index = FacetGetIndexVertex(facet.GetHandle(), i);
            if (index == FACET_INDEX_END) break;
            // A corner past the surface's vertices ends the facet.
            const VertexStruct* v = GraphicVertexAt(graphic, index);
            if (!v) break;
            CVertex point(v);
            if (!M.IsEmpty()) point.Transform(M.GetHandle());
            point.SetPenUp(penUp);
            outline.AddVertex(CVertex3D(point));
            penUp = edges ? !FacetEdgeGetIsVisible(facet.GetHandle(), i) : 0;
        }
        if (outline.IsEmpty()) continue;
        CVertex3D closing(outline.GetVertex(0));
        closing.SetPenUp(penUp);
        outline.AddVertex(closing);
        outline.SetClosed(1, 0);
        ExportPolylinePieces(outline, 0);
    }
}

void CExport::ExportBitmapGraphic(const CParserContext& context) {
    GraphicStruct* graphic = context.GetGraphic();
    const CHMatrix M = FrameOf(context.GetMatrix(), graphic);
    VertexStruct* first = nullptr;
    VertexStruct* second = nullptr;
    // An image without corners has no place to be put.
    if (!OleGraphicGetVertices(graphic, &first, &second) || !first || !second) return;
    CVertex corner1(first), corner2(second);
    if (!M.IsEmpty() && !M.IsIdentity()) {
        corner1.Transform(M.GetHandle());
        corner2.Transform(M.GetHandle());
    }
    CBitmap3D bitmap(corner1, corner2, graphic);
    DWORD size = 0;
    const BYTE* dib = OleGraphicGetBitmap(graphic, &size);
    if (dib && size >= sizeof(BITMAPINFOHEADER)) {
        BITMAPINFOHEADER header;
        std::memcpy(&header, dib, sizeof header);
        bitmap.Render(header.biWidth, header.biHeight < 0 ? -header.biHeight : header.biHeight);
    } else {
        bitmap.RenderPreview();
    }
    if (bitmap.GetDib()) GetGenerator()->ExportBitmap(bitmap);
}

void CExport::ExportBrushFill(const CParserContext& context) {
    GraphicStruct* graphic = context.GetGraphic();
    if (GraphicGetBrushStyle(graphic) == 1) return;
    DrawingStruct* drawing = GetDrawing();
    // The fill is the export's own: it leaves the drawing again on every way out.
    OwnedGraphic fill(BrushExplode(graphic, drawing));
    if (!fill.Get()) return;
    CParserContext fillContext(context);
    fillContext.SetGraphic(fill.Get());
    GraphicAdd(DrawingRecGraphicList(drawing), fill.Get());
    MeterSuspension suspended(GetMeter());
    ExportGraphic(fillContext);
}

void CExport::OpenExplodedGroup(CGroup3D& group) {
    ++m_openGroupDepth;
    GetGenerator()->BeginGroup(group);
}

void CExport::CloseExplodedGroup(CGroup3D& group) {
    if (m_openGroupDepth <= 0) return;
    --m_openGroupDepth;
    GetGenerator()->EndGroup(group);
}
