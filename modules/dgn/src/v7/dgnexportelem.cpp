// The V7 writer's simple elements: the common properties of every element, lines, line strings and
// shapes, arcs and ellipses, text and rasters.
#include "v7/dgnexport.h"

#include "v7/isffattrib.h"
#include "v7/isffbasic.h"
#include "v7/isffcurve.h"
#include "v7/isffraster.h"

#include "dbutil/finitevalues.h"
#include "dbutil/hostnumeric.h"
#include "dbutil/linetype.h"
#include "filtererror.h"
#include "geometry/holders.h"
#include "model/arcgr.h"
#include "model/bitmapgr.h"
#include "model/pointgr.h"
#include "model/polylinegr.h"
#include "model/surfacegr.h"
#include "model/textgr.h"
#include "parsercontext.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
// The element class of the facets of a surface written as filled shapes (the class of a surface's
// rule elements), which the DGN import reads as facets again.
constexpr int kFacetClass = 4;

// The host justification code to the DGN justification.
int MapJustification(WORD code) {
    switch (code) {
    case 257: return 0;
    case 258: return 6;
    case 260: return 12;
    case 513: return 1;
    case 514: return 7;
    case 516: return 13;
    case 2050: return 8;
    case 2052: return 14;
    default: return 2;
    }
}

// A box around points, grown by `margin` each way.
struct Box {
    CVertex low, high;
    bool empty = true;
    void Add(const CVertex& p) {
        if (empty) {
            low = high = p;
            empty = false;
            return;
        }
        low = CVertex(std::min(low.GetX(), p.GetX()), std::min(low.GetY(), p.GetY()), std::min(low.GetZ(), p.GetZ()));
        high = CVertex(std::max(high.GetX(), p.GetX()), std::max(high.GetY(), p.GetY()), std::max(high.GetZ(), p.GetZ()));
    }
    void AddAround(const CVertex& centre, double radius) {
        const CVertex r(radius, radius, radius);
        Add(centre - r);
        Add(centre + r);
    }
};

} // namespace

bool DecomposeUniformTransform(const CHMatrix& matrix, CVertex& origin, double& scale, CHMatrix& rotation) {
    if (matrix.IsEmpty()) return false;
    const CVertex o = CVertex(0, 0, 0) * matrix;
    CVertex x = CVertex(1, 0, 0) * matrix - o;
    CVertex y = CVertex(0, 1, 0) * matrix - o;
    CVertex z = CVertex(0, 0, 1) * matrix - o;
    const double lx = x.Length(), ly = y.Length(), lz = z.Length();
    if (!DoublesEqual(lx, ly) || !DoublesEqual(lx, lz) || lx <= 0) return false;
    x.Normalize();
    y.Normalize();
    z.Normalize();
    origin = o;
    scale = lx;
    CHMatrix basis(1);
    basis.SetAxes(x, y, z, CVertex(0, 0, 0));
    rotation = basis;
    return true;
}

void CDgnExport::SetOwnRange(CDispHeader& element) {
    Box box;
    if (auto* shape = dynamic_cast<CIsffShape*>(&element)) {
        for (int i = 0; i < shape->GetVertexCount(); ++i)
            box.Add(shape->GetVertex(i));
    } else if (auto* arc = dynamic_cast<CIsffArc*>(&element)) {
        box.AddAround(arc->GetOrigin(), std::max(std::fabs(arc->GetPrimaryAxis()), std::fabs(arc->GetSecondaryAxis())));
    } else if (auto* text = dynamic_cast<CIsffText*>(&element)) {
        box.AddAround(text->GetOrigin(), std::hypot(text->GetLengthMultiplier() * text->GetCharCount(),
                                                    text->GetHeightMultiplier()));
    } else if (auto* curve = dynamic_cast<CIsffBSplineCurve*>(&element)) {
        for (int i = 0; i < curve->GetPoleCount(); ++i)
            box.Add(curve->GetPole(i));
    } else if (auto* cone = dynamic_cast<CIsffCone3D*>(&element)) {
        box.AddAround(cone->m_center1.ToVertex(), std::fabs(cone->m_radius1));
        box.AddAround(cone->m_center2.ToVertex(), std::fabs(cone->m_radius2));
    }
    if (!box.empty) element.SetRange(box.low, box.high);
}

void CDgnExport::AddKeptLinkages(GraphicStruct* source, CDispHeader& element) {
    std::vector<BYTE> bytes;
    if (!ReadKeptChunks(source, "GX_DGNLINKAGE", bytes)) return;
    // Each linkage as the design file stored it: its words after the first (low byte) and flags, its
    // user id, then its data; the list ends at one that does not fit.
    for (size_t at = 0; at + 4 <= bytes.size();) {
        const unsigned char words = bytes[at];
        const size_t size = 2 + 2 * size_t{words};
        if (words == 0 || size > bytes.size() - at) break;
        auto* linkage = new CUnknownAttrib(CBaseAttrib(words, static_cast<unsigned short>(bytes[at + 2] | bytes[at + 3] << 8)));
        linkage->m_linkFlags = bytes[at + 1];
        linkage->m_data.SetSize(static_cast<INT_PTR>(size - 4));
        std::copy(bytes.begin() + static_cast<ptrdiff_t>(at + 4), bytes.begin() + static_cast<ptrdiff_t>(at + size),
                  linkage->m_data.GetData());
        element.AddLinkage(linkage);
        at += size;
    }
}

void CDgnExport::SetElementProperties(CPropertyGr& properties, CDispHeader& element, const CFillerGr* brush,
                                      bool ownRange) {
    // Range: the exact extents of the source graphic (of its own outline too when that is hidden),
    // or the element's own geometry's.
    GraphicStruct* source = properties.GetSourceGraphic();
    CHExtents extents;
    bool valid = false;
    if (source && !ownRange) {
        extents.Create();
        GetFiniteExtents(source, extents.GetHandle());
        valid = ExtentsValid(extents.GetHandle());
        const DWORD flags = GraphicRecFlags(source);
        if (!valid && (flags & GRAPHIC_FLAG_OUTLINE_HIDDEN)) {
            GraphicRecSetFlags(source, flags & ~GRAPHIC_FLAG_OUTLINE_HIDDEN);
            GetFiniteExtents(source, extents.GetHandle());
            GraphicRecSetFlags(source, flags);
            valid = ExtentsValid(extents.GetHandle());
        }
    }
    if (valid) {
        if (CParserContext* context = CParserContext::GetCurrent())
            if (!context->GetMatrix().IsIdentity()) ExtentsTransform(extents.GetHandle(), context->GetMatrix().GetHandle());
        const ExtentsStruct* e = extents.GetHandle();
        element.SetRange(CVertex(ExtentsGetX1(e), ExtentsGetY1(e), ExtentsGetZ1(e)),
                         CVertex(ExtentsGetX2(e), ExtentsGetY2(e), ExtentsGetZ2(e)));
    } else {
        // No source to measure: the element's own geometry gives its range when it is written.
        element.SetRange(CVertex(), CVertex());
    }
    m_ownRange = !valid;

    element.SetColor(GetColorIndex(static_cast<COLORREF>(properties.GetColor()), source));
    element.SetLevel(GetLevelNumber(properties.GetLayerName()));
    element.SetLineStyle(GetLineStyleNumber(properties.GetLineStyleName()));
    element.SetWeight(GetLineWeight(properties.GetPenWidth()));
    element.SetUorFactor(GetUorFactor());
    AddBrushLinkage(properties, element, brush, source);
    if (source) AddKeptLinkages(source, element);
}

void CDgnExport::AddBrushLinkage(CPropertyGr& properties, CDispHeader& element, const CFillerGr* brush,
                                 GraphicStruct* source) {
    const int type = element.GetType();
    if (!brush || (type != 2 && type != 6 && type != 14 && type != 15)) return;
    const LONG fillColour = brush->GetColor() < 0 ? properties.GetColor() : brush->GetColor();
    if (brush->GetName() == GetSolidBrushName()) {
        auto* fill = new CFillAttrib;
        fill->SetFillColor(GetColorIndex(static_cast<COLORREF>(fillColour), brush->GetColor() < 0 ? source : nullptr));
        element.AddLinkage(fill);
        return;
    }
    if (brush->IsNoBrush() || !source) return;
    double s = 1, a = 0, ox = 0, oy = 0;
    BrushGetAttributes(source, &s, &a, nullptr, nullptr, nullptr, &ox, &oy);
    TableStruct* styles = DrawingGetTableEx(GetDrawing(), DRAWING_TABLE_BRUSHSTYLES);
    const LONG id = styles ? TableEntryGetIDFirst(styles, nullptr, brush->GetName()) : 0;
    if (!id || (BrushStyleGetFlags(styles, id) & 3) != 3) return;
    auto* pattern = new CPatternAttrib;
    element.AddLinkage(pattern);
    HostPosition position = 0;
    int line = 0;
    for (BrushPatternStruct* p = BrushStyleGetFirstPattern(styles, id, &position); p;
         p = BrushStyleGetNextPattern(styles, id, &position), ++line) {
        double b = 0, dx = 0, dy = 0, shift = 0, d = 0;
        BrushPatternGetData(p, &b, &dx, &dy, &shift, &d);
        if (line == 0) {
            pattern->SetSpacing1(TRUE, s * d);
            pattern->SetAngle1(TRUE, a + b);
            // Placed as the file places points (from its global origin).
            pattern->SetOrigin(TRUE, CVertex(ox + dx + m_origin.GetX(), oy + dy + m_origin.GetY(), 0));
            pattern->SetScale(TRUE, properties.GetPenScale());
            pattern->SetSymbology(TRUE, 0, 0, GetColorIndex(static_cast<COLORREF>(fillColour)));
            if (GraphicGetHatchCross(source)) {
                pattern->SetSpacing2(TRUE, s * d);
                pattern->SetAngle2(TRUE, kPi - b + a);
                break;
            }
        } else {
            pattern->SetSpacing2(TRUE, s * d);
            pattern->SetAngle2(TRUE, a + b);
            break;
        }
    }
}

int CDgnExport::ExportPoint(CPoint3D& point) {
    // A point is a line of no length, as the file's readers take one.
    CIsffLine element;
    element.SetStartPoint(point);
    element.SetEndPoint(point);
    element.SetComplex(m_cellDepth != 0 || m_surface);
    SetElementProperties(point, element);
    WriteElement(element);
    return 1;
}

void CDgnExport::ExportPolyline(CPolyLine3D& polyline) {
    const int n = polyline.GetVertexCount();
    if (n == 0) return;
    const CBrushedPropertyGr& properties = polyline.GetBrushedProperties();
    // Written as the fill of the cell or complex shape before it (with the holes in it).
    if (GraphicStruct* source = properties.GetSourceGraphic();
        m_takenFill && source && (source == m_takenFill || GraphicRecParent(source) == m_takenFill))
        return;
    // A whole facet of a surface or mesh is a shape filled in its own colour, which the DGN import
    // makes a facet again.
    const bool facet = n > 2 && polyline.IsClosed() && !m_groupFacets.empty() && m_groupFacets.back();
    CBrushedPropertyGr pen(properties);
    CFillerGr facetFill(properties.GetBrush());
    facetFill.SetName(GetSolidBrushName());
    const CFillerGr* brush = facet ? &facetFill : &properties.GetBrush();
    std::unique_ptr<CIsffShape> element;
    if (n <= 2) {
        // Two vertices make a line, also when closed or filled; one makes a point (a line of no length).
        auto line = std::make_unique<CIsffLine>();
        line->SetStartPoint(polyline.GetVertex(0));
        line->SetEndPoint(polyline.GetVertex(n - 1));
        element = std::move(line);
    } else {
        const bool shape = polyline.IsClosed() || !properties.GetBrush().IsNoBrush();
        // A shape ends where it starts, or readers take it for an open ring.
        const bool repeat = shape && !polyline.GetVertex(0).IsSamePoint(polyline.GetVertex(n - 1));
        const int count = n + (repeat ? 1 : 0);
        if (count > kMaxElementVertices) {
            WriteComplexPolyline(polyline, count, shape ? 14 : 12, pen, brush);
            return;
        }
        element = std::make_unique<CIsffShape>(shape ? 6 : 4, count);
        for (int i = 0; i < n; ++i)
            element->SetVertex(i, polyline.GetVertex(i));
        if (repeat) element->SetVertex(n, polyline.GetVertex(0));
    }
    element->SetComplex(m_cellDepth != 0 || m_surface);
    // The range of its own vertices, as of every polyline (one piece of its graphic, or one facet).
    SetElementProperties(pen, *element, brush, true);
    // The facet class tells the facet from a shape that is only filled in its own colour.
    if (facet) element->SetClass(kFacetClass);
    WriteElement(*element);
}

void CDgnExport::WriteComplexPolyline(const CPolyLine3D& polyline, int count, int type, CBrushedPropertyGr& pen,
                                      const CFillerGr* brush) {
    const int n = polyline.GetVertexCount();
    auto vertex = [&](int i) { return polyline.GetVertex(i < n ? i : 0); };
    // The line strings carry the pen (no fill: that is the shape's) and the range of their own vertices.
    CIsffShape piece(4, 0);
    SetElementProperties(pen, piece, nullptr, true);
    auto writePieces = [&](bool component) {
        piece.SetComplex(component || m_cellDepth != 0 || m_surface);
        for (int start = 0; start + 1 < count; start += kMaxElementVertices - 1) {
            const int m = std::min(kMaxElementVertices, count - start);
            piece.m_vertexCount = static_cast<unsigned short>(m);
            piece.m_vertices.SetSize(m);
            for (int i = 0; i < m; ++i)
                piece.SetVertex(i, vertex(start + i));
            m_ownRange = true;
            WriteElement(piece);
        }
    };
    // No complex element holds another: in one, the line strings are its components.
    if (!m_surface && !m_open.empty() && m_open.back().counted) {
        writePieces(true);
        return;
    }
    CIsffComplexShape header{CRecHeader()};
    header.SetType(type);
    header.SetComplex(m_cellDepth != 0 || m_surface);
    SetElementProperties(pen, header, brush, true);
    Box box;
    for (int i = 0; i < count; ++i)
        box.Add(vertex(i));
    header.SetRange(box.low, box.high);
    m_ownRange = false;
    // Written whole: a cell split between two of its line strings would open the shape.
    const OpenWhole open = BeginWhole(header);
    writePieces(true);
    if (EndWhole(open, header.GetLengthPosition())) return;
    // Linkages too long for the element to hold it all: the line strings alone.
    writePieces(false);
}

int CDgnExport::ExportSurface(CSurface& surface) {
    if (!ExplodeUnsupported()) return 0;
    GraphicStruct* graphic = surface.GetGraphic().GetGraphic();
    // Every facet must reach ExportPolyline whole, closed by its first corner again: the walk cuts an
    // outline at an edge it does not draw and at the writer's vertex maximum, and ends it at a corner
    // past the vertices; a facet of one corner is a line.
    const bool edges = !SupportsHiddenSegments() && GetFacetEdgeVisibility() != 0;
    const LONG vertexCount = GraphicVertexCount(graphic, 0, 0xFFFF);
    // A shape of the corners and the first again.
    const int maxCorners = kMaxElementVertices - 1;
    HostPosition position = 0;
    for (const FacetStruct* f = SurfaceFacetFirst(graphic, &position); f;
         f = SurfaceFacetNext(graphic, &position)) {
        int corners = 0;
        for (LONG index; (index = FacetGetIndexVertex(f, corners)) != FACET_INDEX_END; ++corners)
            if (index < 0 || index >= vertexCount || corners >= maxCorners ||
                (edges && !FacetEdgeGetIsVisible(f, corners)))
                return 0;
        if (corners == 1) return 0;
    }

    CBrushedPropertyGr pen;
    GetFacetOutlineProperties(surface, pen);
    // Written as the fill of the cell or complex shape before it.
    if (GraphicStruct* source = pen.GetSourceGraphic();
        m_takenFill && source && (source == m_takenFill || GraphicRecParent(source) == m_takenFill))
        return 1;
    // One element for every facet: the properties are the surface's, the range each facet's own.
    CIsffShape element(6, 4);
    element.SetComplex(m_cellDepth != 0 || m_surface);
    CFillerGr fill(pen.GetBrush());
    fill.SetName(GetSolidBrushName());
    SetElementProperties(pen, element, &fill, true);
    element.SetClass(kFacetClass);
    const CHMatrix& M = surface.GetProperties()->GetMatrix();
    const bool transform = !M.IsEmpty();
    position = 0;
    for (const FacetStruct* f = SurfaceFacetFirst(graphic, &position); f;
         f = SurfaceFacetNext(graphic, &position)) {
        int corners = 0;
        while (FacetGetIndexVertex(f, corners) != FACET_INDEX_END)
            ++corners;
        if (corners == 0) continue;
        element.m_vertexCount = static_cast<unsigned short>(corners + 1);
        element.m_vertices.SetSize(corners + 1);
        for (int i = 0; i < corners; ++i) {
            CVertex point(GraphicVertexAt(graphic, FacetGetIndexVertex(f, i)));
            if (transform) point.Transform(M.GetHandle());
            element.SetVertex(i, point);
        }
        element.SetVertex(corners, element.GetVertex(0));
        m_ownRange = true;
        WriteElement(element);
    }
    m_ownRange = false;
    return 1;
}

int CDgnExport::ExportArc(CArc3D& arc) {
    const int ellipse = arc.IsEllipse();
    CIsffArc element(ellipse ? 15 : 16);
    const double a = arc.GetPrimaryRadius(), b = arc.GetSecondaryRadius();
    if (ellipse) {
        element.SetEllipse(arc.GetCenter(), a, b, arc.GetRotation());
    } else {
        // The element's angles are ellipse parameters, as the file's readers draw them; the arc's are
        // polar angles. A circle's are both.
        double start = arc.GetStartAngle(), end = arc.GetEndAngle();
        if (!DoublesEqual(a, b)) {
            start = CArc3D::ParametricAngle(start, a, b);
            end = CArc3D::ParametricAngle(end, a, b);
        }
        element.SetArc(arc.GetCenter(), a, b, start, end, arc.GetRotation(), arc.IsClockwise());
    }
    element.SetComplex(m_cellDepth != 0 || m_surface);
    CBrushedPropertyGr pen(arc.GetBrushedProperties());
    SetElementProperties(pen, element, &arc.GetBrushedProperties().GetBrush());
    CVertex origin;
    double scale = 1;
    CHMatrix rotation;
    if (DecomposeUniformTransform(arc.GetBrushedProperties().GetMatrix(), origin, scale, rotation))
        element.Transform(rotation, origin, scale);
    if (!ellipse && m_surface && DoublesEqual(arc.GetPrimaryRadius(), arc.GetSecondaryRadius()))
        element.FoldStartAngle(arc.IsClockwise(), Is3D());
    WriteElement(element);
    return 1;
}

void CDgnExport::ExportText(CText3D& text) {
    if (GraphicStruct* source = text.GetSourceGraphic();
        source && source != m_lastAttribute && GraphicTextIsAttribute(source)) {
        m_lastAttribute = source;
        ++m_attributeTexts;
    }
    CVertex origin = text.GetBaselineOrigin();
    if (!text.GetMatrix().IsEmpty()) origin.TransformBy(text.GetMatrix());
    CIsffText element;
    element.SetComplex(m_cellDepth != 0);
    SetElementProperties(text, element);
    element.SetOrigin(origin);
    // Sizes a design held below zero go back so.
    const int signs = text.GetSourceGraphic() ? GraphicGetTextFileSigns(text.GetSourceGraphic()) : 0;
    const double height = (signs & 1) ? -text.GetCapHeight() : text.GetCapHeight();
    const double width = (signs & 2) ? -text.GetCharWidth() : text.GetCharWidth();
    element.SetHeightMultiplier(height);
    element.SetLengthMultiplier(width);
    // A text larger than the resolution holds: the export is done again at a coarser one.
    const double size = std::max(std::fabs(height), std::fabs(width));
    if (size * GetUorFactor() / kTextMultiplierScale > 2147483647.0) {
        m_textTooLarge = true;
        m_largestText = std::max(m_largestText, size);
        return;
    }
    element.SetRotation(text.GetMatrix(), text.GetAngle());
    element.SetText(text.GetText());
    element.SetFontNumber(GetFontNumber(text.GetFontName(), text.GetSourceGraphic()));
    element.SetJustification(MapJustification(text.GetJustification()));
    WriteElement(element);
}

unsigned char CDgnExport::RasterByte(COLORREF colour) {
    constexpr COLORREF kEmpty = 0xFFFFFFFF; // no RGB value
    if (m_rasterColours.empty()) m_rasterColours.assign(1u << 16, {kEmpty, 0});
    auto& slot = m_rasterColours[(static_cast<uint32_t>(colour) * 2654435761u) >> 16];
    if (slot.first != colour) {
        slot.first = colour;
        slot.second = static_cast<unsigned char>(std::max(0, m_exportPalette.FindColor(colour, TRUE)) + 1);
    }
    return slot.second;
}

void CDgnExport::ExportBitmap(CBitmap3D& bitmap) {
    const int w = bitmap.GetPixelWidth(), h = bitmap.GetPixelHeight();
    if (!bitmap.GetBitmapInfo() || w <= 0 || h <= 0) return;
    if (w > 0xFFFF || h > 0xFFFF) throw new CExceptionKvw(FILTER_ERR_VALUE);
    const CVertex c1 = bitmap.GetCorner1(), c2 = bitmap.GetCorner2();
    const int colour = GetColorIndex(m_backgroundColor);

    CIsffRasterHeader header;
    header.SetRange(c1, c2);
    header.GetFlags().SetFormat(2);
    header.GetFlags().SetBit0(0);
    header.GetFlags().SetBit1(0);
    header.GetFlags().SetBit2(1);
    header.SetOrigin(CVertex(c1.GetX(), c2.GetY(), 0));
    header.SetWidth(w);
    header.SetHeight(h);
    header.SetPixelSize((c2.GetX() - c1.GetX()) / w);
    header.SetBackgroundColor(colour);
    header.SetUorFactor(GetUorFactor());
    const long start = WriteComplexHeader(header);
    Pin(start);

    CIsffRasterData row;
    row.GetFlags() = header.GetFlags();
    row.SetBackgroundColor(colour);
    row.SetUorFactor(GetUorFactor());
    row.SetPixelCount(w);
    std::vector<BYTE> rgb(static_cast<size_t>(w) * 3);
    for (int i = 0; i < h; ++i) {
        row.SetRow(i);
        // Rows are stored bottom-up: line 0 is the top row. Every bit count reads as RGB.
        bitmap.GetRowRgb(h - 1 - i, rgb.data());
        unsigned char* pixels = row.GetData().GetData();
        for (int j = 0; j < w; ++j) {
            pixels[j] = RasterByte(RGB(rgb[3 * j], rgb[3 * j + 1], rgb[3 * j + 2]));
        }
        row.Write(*this);
    }
    FinishElement();
    CIsffRasterEnd end;
    end.SetLength(static_cast<int32_t>((GetPosition() - header.GetLengthPosition()) / 2), header.GetLengthPosition());
    end.Write(*this);
    Unpin(start);
    if (!m_surface) SplitCells(start);
}
