// The pieces of a picked graphic: the kind and layer checks, the graphic itself, the chained pen runs
// of its vertices, or polylines copied from the outline child the host keeps for wide lines, double
// lines and cosmetic fills.
#include "capturesteps.h"

#include <cmath>

namespace regionbool {

namespace {

constexpr std::u16string_view kInfoLineWidth = u"Line_Width_Cosmetic";
constexpr std::u16string_view kInfoBrush = u"Brush_Cosmetic";

// The kinds no boolean operation takes.
constexpr std::u16string_view kRefusedKinds[] = {
    u"KVW30POINT",  u"KVW25DimLin",  u"KVW25DimDat", u"KVW25DimAng",   u"KVW25DimRad",    u"KVW25DimDia",
    u"KVW25DimLead", u"KV_Multiline", u"KVW60Wall",   u"KVW40CUBE",     u"KVW40SPHERE",    u"KVW40LOFT",
    u"KVW40EXTRUDE", u"KVW40SPIN",    u"KVW60ACISSOLID", u"SURFACE",    u"INSERT",
};

// One vertex of a source graphic.
struct SourceVertex {
    double x = 0, y = 0;
    bool penDown = false;
};

// The vertices of a graphic, read one by one.
class VertexSource {
public:
    HRESULT Open(ToolState& tool, IGraphic* graphic) {
        if (!graphic) return E_POINTER;
        tool.CurVertices.Release();
        HRESULT hr = graphic->get_Vertices(&tool.CurVertices);
        if (SUCCEEDED(hr) && !tool.CurVertices) hr = E_POINTER;
        if (SUCCEEDED(hr)) hr = tool.CurVertices->get_Count(&m_count);
        if (SUCCEEDED(hr)) m_vertices = tool.CurVertices;
        return hr;
    }
    LONG Count() const { return m_count; }
    HRESULT Read(LONG index, SourceVertex& out) const {
        CComVariant which(index);
        CComPtr<IVertex> v;
        HRESULT hr = m_vertices->get_Item(&which, &v);
        if (SUCCEEDED(hr) && !v) hr = E_POINTER;
        ZEMO_BOOL down = VARIANT_FALSE;
        if (SUCCEEDED(hr)) hr = v->get_X(&out.x);
        if (SUCCEEDED(hr)) hr = v->get_Y(&out.y);
        if (SUCCEEDED(hr)) hr = v->get_PenDown(&down);
        out.penDown = down != VARIANT_FALSE;
        return hr;
    }

private:
    CComPtr<Vertices> m_vertices;
    LONG m_count = 0;
};

// A polyline of the pick set being filled.
class Piece {
public:
    HRESULT Start(GraphicSet* pickSet) {
        m_vertices.Release();
        CComPtr<IGraphic> piece;
        HRESULT hr = NewPiece(pickSet, piece);
        if (SUCCEEDED(hr)) hr = piece->get_Vertices(&m_vertices);
        if (SUCCEEDED(hr) && !m_vertices) hr = E_POINTER;
        return hr;
    }
    // Appends the point; `markDown` sets the new vertex's pen down explicitly.
    HRESULT Append(const SourceVertex& v, bool markDown) {
        CComPtr<IVertex> added;
        HRESULT hr = AppendVertex(m_vertices, v.x, v.y, added);
        if (SUCCEEDED(hr) && markDown) hr = added->put_PenDown(VARIANT_TRUE);
        return hr;
    }

private:
    CComPtr<Vertices> m_vertices;
};

// Adds an existing graphic to the pick set by reference.
void AddItself(IGraphic* graphic, GraphicSet* pickSet) {
    if (!graphic || !pickSet) return;
    VARIANT m = MissingArg();
    pickSet->AddGraphic(graphic, &m, &m);
}

// The copy of an outline child: closed from `start`, or open.
void CopyOutline(ToolState& tool, IGraphic* closedOf, IGraphic* source, int32_t start, GraphicSet* pickSet) {
    ZEMO_BOOL closed = VARIANT_FALSE;
    const HRESULT hr = closedOf->get_Closed(&closed);
    if (FAILED(hr) || closed != VARIANT_FALSE)
        CopyClosedOutline(tool, source, start, pickSet);
    else
        CopyOpenOutline(tool, source, pickSet);
}

// Whether the drawing is in model space ("TileMode" 1) and the graphic has a thickness.
Test ThickInModelSpace(ToolState& tool, IGraphic* graphic) {
    Test tileMode = Test::Failed;
    CComPtr<IDrawing> drawing;
    CComPtr<Properties> properties;
    CComPtr<Property> property;
    CComVariant which(u"TileMode"), value;
    HRESULT hr = tool.HostApp ? tool.HostApp->get_ActiveDrawing(&drawing) : E_POINTER;
    if (SUCCEEDED(hr) && !drawing) hr = E_POINTER;
    if (SUCCEEDED(hr)) hr = drawing->get_Properties(&properties);
    if (SUCCEEDED(hr) && !properties) hr = E_POINTER;
    if (SUCCEEDED(hr)) hr = properties->get_Item(&which, &property);
    if (SUCCEEDED(hr) && !property) hr = E_POINTER;
    if (SUCCEEDED(hr)) hr = property->get_Value(0, &value);
    if (SUCCEEDED(hr)) {
        CComVariant number;
        tileMode = SUCCEEDED(number.ChangeType(VT_I4, &value)) ? (number.lVal == 1 ? Test::Yes : Test::No)
                                                               : Test::Failed;
    }
    if (!Runs(tileMode)) return Test::No;
    CComVariant thickness;
    hr = GraphicPropertyValue(graphic, u"Thickness", thickness);
    CComVariant number;
    if (FAILED(hr) || FAILED(number.ChangeType(VT_R8, &thickness))) return Test::Failed;
    return number.dblVal != 0 ? Test::Yes : Test::No;
}

} // namespace

void CopyOpenOutline(ToolState& tool, IGraphic* source, GraphicSet* pickSet) {
    VertexSource vertices;
    Piece piece;
    if (FAILED(vertices.Open(tool, source)) || FAILED(piece.Start(pickSet))) return;
    for (LONG i = 0; i < vertices.Count(); ++i) {
        SourceVertex v;
        if (FAILED(vertices.Read(i, v)) || FAILED(piece.Append(v, true))) return;
    }
}

void CopyClosedOutline(ToolState& tool, IGraphic* source, int32_t start, GraphicSet* pickSet) {
    VertexSource vertices;
    Piece piece;
    SourceVertex v;
    if (FAILED(vertices.Open(tool, source)) || FAILED(piece.Start(pickSet)) || FAILED(vertices.Read(start, v)) ||
        FAILED(piece.Append(v, false)))
        return;
    const LONG n = vertices.Count();
    for (LONG i = start + 1; i <= n - 2; ++i) {
        if (FAILED(vertices.Read(i, v))) return;
        if (v.penDown) {
            if (FAILED(piece.Append(v, true))) return;
            continue;
        }
        SourceVertex next;
        if (FAILED(vertices.Read(i + 1, next))) return;
        if (next.penDown && i + 1 != n - 1)
            if (FAILED(piece.Start(pickSet)) || FAILED(piece.Append(v, true))) return;
    }
    if (start == 1 && (FAILED(vertices.Read(n - 1, v)) || FAILED(piece.Append(v, false)))) return;
}

void ChainPenRuns(ToolState& tool, IGraphic* graphic, GraphicSet* pickSet) {
    VertexSource source;
    if (FAILED(source.Open(tool, graphic))) return;
    LONG n = source.Count();
    if (n < 0) return;
    // The vertex table: entry n stands pen down after the last vertex.
    std::vector<SourceVertex> table(size_t(n) + 3);
    for (LONG i = 0; i < n; ++i)
        if (FAILED(source.Read(i, table[size_t(i)]))) return;
    const double eps = tool.Epsilon;
    // A graphic of one pen run with the closed bit is drawn with an edge from its last vertex back to
    // the first: that edge becomes a vertex of its own, so that the chain through it closes. (Runs
    // after a pen-up vertex close on their own.)
    bool oneRun = true;
    for (LONG i = 1; i < n && oneRun; ++i)
        oneRun = table[size_t(i)].penDown;
    ZEMO_BOOL closedBit = VARIANT_FALSE;
    if (n > 2 && oneRun && SUCCEEDED(graphic->get_Closed(&closedBit)) && closedBit != VARIANT_FALSE &&
        !(std::fabs(table[size_t(n) - 1].x - table[0].x) < eps && std::fabs(table[size_t(n) - 1].y - table[0].y) < eps)) {
        table[size_t(n)] = {table[0].x, table[0].y, true};
        ++n;
    }
    table[size_t(n)].penDown = true;
    std::vector<bool> used(size_t(n) + 2, false);
    const auto same = [&](size_t a, double x, double y) {
        return std::fabs(table[a].x - x) < eps && std::fabs(table[a].y - y) < eps;
    };
    size_t first = 0; // every vertex before it is used
    for (;;) {
        while (first < size_t(n) && used[first])
            ++first;
        if (first >= size_t(n)) return;
        Piece piece;
        if (FAILED(piece.Start(pickSet))) return;
        bool started = false, closed = false;
        double sx = 0, sy = 0;
        // Appends vertex i and answers whether the chain closed on it.
        const auto take = [&](size_t i) {
            if (FAILED(piece.Append(table[i], false))) return false;
            used[i] = true;
            if (started && same(i, sx, sy)) return closed = true;
            if (!started) {
                sx = table[i].x;
                sy = table[i].y;
                started = true;
            }
            return true;
        };
        size_t i = first;
        while (!closed) {
            if (i > size_t(n) - 1 || n == 0) return; // an open chain ends the whole procedure
            if (used[i]) {
                ++i;
                continue;
            }
            if (table[i + 1].penDown) {
                if (!take(i)) return;
                ++i;
            } else if (table[i].penDown) {
                if (!take(i)) return;
                if (closed) break;
                // The run that goes on from here: an unused pen-up vertex at the same point.
                size_t k = i + 1;
                while (k < size_t(n) && (used[k] || table[k].penDown || !same(k, table[i].x, table[i].y)))
                    ++k;
                if (k < size_t(n)) {
                    used[k] = true;
                    i = k + 1;
                } else {
                    ++i;
                }
            } else {
                ++i; // a lone pen-up vertex stays unmarked
            }
        }
    }
}

bool CollectPieces(ToolState& tool, IGraphic* graphic, GraphicSet* pickSet) {
    std::u16string kind;
    LONG n = 0;
    if (FAILED(KindOf(graphic, kind)) || FAILED(ChildCount(graphic, n))) return false;
    for (const std::u16string_view refused : kRefusedKinds)
        if (kind == refused) {
            RefuseCapture(tool, kTextNotValid);
            return false;
        }
    if (kind == u"GRAPHIC" && n > 1) {
        RefuseCapture(tool, kTextNotValid);
        return false;
    }
    // From here on a failing call is passed over: its result keeps what it held.
    std::u16string layerName = u"    ";
    {
        CComPtr<Layer> layer;
        CComBSTR name;
        if (SUCCEEDED(graphic->get_Layer(&layer)) && layer && SUCCEEDED(layer->get_Name(&name)))
            layerName.assign(name.m_str ? name.m_str : u"", name.Length());
    }
    if (layerName == u"$CONSTRUCTION") {
        RefuseCapture(tool, kTextNotValid);
        return false;
    }
    ChildCount(graphic, n);
    if (n == 0 && Runs(ThickInModelSpace(tool, graphic))) {
        RefuseCapture(tool, kTextNotValid);
        return false;
    }
    // Child 0's Type and "Info", read when a rule asks.
    CComPtr<IGraphic> child0;
    const HRESULT child0Read = ChildAt(graphic, 0, child0);
    const auto child0Is = [&](std::u16string_view type) {
        return FAILED(child0Read) ? Test::Failed : KindTest(child0, type);
    };
    const auto child0Info = [&](std::u16string_view info) {
        return FAILED(child0Read) ? Test::Failed : PropertyTextTest(child0, u"Info", info);
    };
    if (kind == u"GRAPHIC") {
        if (n == 0)
            ChainPenRuns(tool, graphic, pickSet);
        else if (n == 1 && Runs(child0Is(u"DATA")))
            AddItself(graphic, pickSet);
        return true;
    }
    if (kind == u"KVW50IntProp") {
        if (Runs(child0Info(kInfoBrush))) {
            ChainPenRuns(tool, graphic, pickSet);
            return true;
        }
        if (Runs(child0Info(kInfoLineWidth))) {
            CopyOutline(tool, graphic, child0, 1, pickSet);
            return true;
        }
    } else if (kind == u"KVW25DblLine") {
        tool.CurGraphic.Release();
        ChildAt(graphic, n - 1, tool.CurGraphic);
        CopyOutline(tool, graphic, tool.CurGraphic, 0, pickSet);
        return true;
    } else if (kind == u"CIRCLE") {
        const auto brushIs = [&](std::u16string_view style) { return PropertyTextTest(graphic, u"BrushStyle", style); };
        const Test solid = brushIs(u"SOLID"), none = brushIs(u"None");
        const Test patterned = solid == Test::Failed || none == Test::Failed ? Test::Failed
                               : solid == Test::No && none == Test::No       ? Test::Yes
                                                                             : Test::No;
        if (n == 0 || (n == 1 && Runs(child0Is(u"DATA"))) || Runs(patterned)) {
            AddItself(graphic, pickSet);
            return true;
        }
        if (Runs(child0Info(kInfoLineWidth))) {
            CopyClosedOutline(tool, child0, 1, pickSet);
            return true;
        }
    } else if (kind == u"ARC") {
        if (n == 0 || (n == 1 && Runs(child0Is(u"DATA")))) {
            RefuseCapture(tool, kTextNotClosed);
            return false;
        }
        ZEMO_BOOL closed = VARIANT_FALSE;
        const HRESULT closedRead = graphic->get_Closed(&closed);
        const Test info = child0Info(kInfoLineWidth);
        if (info == Test::Failed || FAILED(closedRead) || (info == Test::Yes && closed == VARIANT_FALSE)) {
            CopyOpenOutline(tool, child0, pickSet);
            return true;
        }
    } else if (kind == u"KVW30CURVE" || kind == u"KVW50Polyline") {
        CComPtr<IGraphic> holder, outline;
        const HRESULT read = SUCCEEDED(ChildAt(graphic, 1, holder)) ? ChildAt(holder, 0, outline) : E_FAIL;
        const Test cosmetic = FAILED(read) ? Test::Failed : PropertyTextTest(outline, u"Info", kInfoLineWidth);
        if (cosmetic != Test::Yes) {
            AddItself(graphic, pickSet);
            return true;
        }
        CopyOutline(tool, graphic, outline, 1, pickSet);
        return true;
    }
    RefuseCapture(tool, kTextNotValid);
    return false;
}

} // namespace regionbool
