// Structure: line fonts as line styles, subfigures as blocks and inserts, groups, drawings as print
// spaces and their views as viewports.
#include "igesimp.h"

#include "geometry/holders.h"

#include <coredb/layouts.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace IgesLib;

namespace {

// Rebuilds an IGES file's structure in the host drawing, where each definition or sheet becomes a
// named object that other graphics refer to. A subfigure definition is converted into a block when
// it is first needed; its name is kept in m_blocks, and later instances only insert that block.
// Members of definitions and groups pass through ConvertMember, which confines a thrown exception
// to the member concerned. The names of the definitions under conversion are counted in
// m_subfigureNames, which is what stops a definition from nesting in itself. ConvertDrawing reads
// a sheet's name and size first, because ConvertView falls back on that size for views without
// clipping planes.
constexpr double kEps = 1e-7;
constexpr double kScaleTolerance = 0.0005;
// The two lengths belong together: a stem of 20 characters, an underscore and three digits make
// 24.
constexpr int kBlockNameMax = 24;
constexpr int kBlockStemMax = 20;
constexpr int kLayerNameBuffer = 260;
constexpr int kUnitPaperVar = 20532;

// Whether the next drawing takes over print space 1 (once per loaded module).
bool g_firstDrawing = true;

// The first call, without a buffer, only asks for the length; the second fills a buffer with one
// more place for the terminator. A length of zero or less gives an empty string, which
// ConvertDrawing takes as no name.
CString PropertyString(CIgesEntity* property) {
    auto* p = static_cast<CIgesProperty*>(property);
    CString text;
    const int length = p->GetString(0, nullptr);
    if (length > 0) {
        p->GetString(0, text.GetBuffer(length + 1));
        text.ReleaseBuffer(length);
    }
    return text;
}

// The cast is unchecked, so callers make sure of type 308 first. A null name becomes an empty
// string, since a std::string must not be built from a null pointer.
std::string SubfigureName(CIgesEntity* definition) {
    const char* name = static_cast<CIgesSubfigureDefinition*>(definition)->GetName();
    return name ? name : "";
}

// A plane entity as (A, B, C, -D); false when there is none.
bool PlaneOf(CIgesPlane* plane, double out[4]) {
    if (!plane) return false;
    out[0] = plane->GetA();
    out[1] = plane->GetB();
    out[2] = plane->GetC();
    // The sign turns Ax + By + Cz = D into a form whose four terms sum to zero: the plane x = 5 is
    // held as (1, 0, 0, -5). Both intersection functions negate the last term again to get D back.
    out[3] = -plane->GetD();
    return true;
}

} // namespace

void IgesResetDrawingFlag() {
    g_firstDrawing = true;
}

// Dashes are stored as positive lengths and gaps as negative ones, and neighbouring segments of
// the same visibility are added together. The pattern has to begin with a dash, so a font that
// begins with a gap gets a dash of length zero: gap 2, dash 3 becomes 0, -2, 3. That is why the
// array has one place more than there are segments. The result is false even though the style was
// made, as no graphic is added to a parent.
bool CIgesImp::ConvertLineFont(CIgesLineFontDefinition* font) {
    const int n = font->GetSegmentCount();
    std::vector<double> dashes(static_cast<size_t>(n) + 1, 0.0);
    int k = 0;
    bool state = true;
    for (int i = 0; i < n; ++i) {
        double length = 0.0;
        bool visible = true;
        font->GetSegment(i, length, visible);
        if (visible != state) {
            ++k;
            state = visible;
        }
        dashes[static_cast<size_t>(k)] += visible ? length : -length;
    }
    CString name;
    name.Format("IGES_%d", -font->GetLineFont());
    LineStyleNew(GetLineStyleTable(), name, 0, 1, k + 1, dashes.data());
    return false;
}

bool CIgesImp::ConvertMember(GraphicStruct* parent, CIgesEntity* member) {
    if (!member) return false;
    // The dependency mark is taken off before the conversion, so that ConvertEntity meets the
    // member as an entity in its own right.
    const bool physical = member->IsPhysicallyDependent();
    member->SetIndependent();
    bool converted = false;
    try {
        // A definition held directly (no instance between) stands where it is held, as an insert of
        // its block; one inside a definition of its own name is cut, as an instance there is.
        if (member->GetType() == 308)
            converted = !OnSubfigureStack(SubfigureName(member).c_str()) &&
                        InsertBlock(parent, BlockOfSubfigure(member), CHMatrix());
        else
            converted = ConvertEntity(parent, member);
    } catch (CException* e) {
        // MFC exceptions caught by pointer are freed with Delete. Answering false instead of
        // passing the exception on lets the caller's loop go on with the next member.
        e->Delete();
        IGES_TRACE("");
        return false;
    } catch (...) {
        IGES_TRACE("");
        return false;
    }
    if (physical) member->SetPhysicallyDependent();
    return converted;
}

// The test goes by name, not by entity. A name stays in the map with a count of zero once its
// definition is finished, so finding it is not enough: the count must be above zero.
bool CIgesImp::OnSubfigureStack(const char* name) const {
    const auto found = m_subfigureNames.find(name);
    return found != m_subfigureNames.end() && found->second > 0;
}

// The map is searched again after the conversion because ConvertSubfigure leaves the block's name
// there. The answer is empty for a null entity, for another type, and for a definition that made
// nothing.
CString CIgesImp::BlockOfSubfigure(CIgesEntity* definition) {
    if (!definition || definition->GetType() != 308) return CString();
    auto found = m_blocks.find(definition);
    if (found == m_blocks.end() && ConvertEntity(nullptr, definition)) found = m_blocks.find(definition);
    return found != m_blocks.end() ? CString(found->second.c_str()) : CString();
}

// Gives a name no earlier call has given, and reserves it. Three definitions called BOLT become
// BOLT, BOLT_001 and BOLT_002.
std::string CIgesImp::NewBlockName(const std::string& wanted) {
    const std::string cut = wanted.substr(0, kBlockNameMax);
    std::string block = cut;
    if (m_blockNames.count(block)) {
        // The counter is kept for each cut name, so a further duplicate goes on from the last
        // number instead of trying them all again. Two long names can differ only after their 20th
        // character and so share a stem while counting apart; the loop therefore checks each
        // numbered name as well.
        int& counter = m_blockCounters.try_emplace(cut, 1).first->second;
        const std::string stem = cut.substr(0, kBlockStemMax);
        char text[64];
        do {
            std::snprintf(text, sizeof text, "%s_%03d", stem.c_str(), counter++);
            block = text;
        } while (m_blockNames.count(block));
    }
    m_blockNames.insert(block);
    return block;
}

bool CIgesImp::ConvertSubfigure(CIgesSubfigureDefinition* definition) {
    CHGraphic container(GRAPHIC_KIND_BLOCK, -1);
    const std::string name = SubfigureName(definition);
    // The name must be on record before the members are converted, since an instance of it among
    // them is recognised by this entry alone.
    m_subfigureStack.push_back(name);
    ++m_subfigureNames[name];
    bool any = false;
    // The call stands to the left of the ||, so members after the first success are still
    // converted.
    for (int i = 0; i < definition->GetMemberCount(); ++i)
        any = ConvertMember(container.GetGraphic(), definition->GetMember(i)) || any;
    m_subfigureStack.pop_back();
    --m_subfigureNames[name];
    // A definition that made nothing is not tried again for its next instance.
    std::string& block = m_blocks[definition];
    if (!any) return false;
    block = NewBlockName(name);
    BlocksAddBlock(GetBlocks(), block.c_str(), container.GetGraphic());
    return true;
}

bool CIgesImp::ConvertInstance(GraphicStruct* parent, CIgesSingularSubfigureInstance* instance) {
    CIgesEntity* definition = instance->GetDefinition();
    if (!definition || definition->GetType() != 308) return false;
    // An instance inside its own definition (directly or through others) is cut before the
    // definition is converted again.
    if (OnSubfigureStack(SubfigureName(definition).c_str())) return false;
    CHMatrix matrix = MakeEntityMatrix(instance);
    const CIgesTriple t = instance->GetTranslation();
    matrix.Translate(CHVertex(t.x, t.y, t.z));
    const double s = instance->GetScale();
    // Scaling is done about the matrix's own position, so it enlarges the block without moving its
    // insertion point. With a translation of 10 along x and a scale of 2, a block point at x = 1
    // lands at 12, not at 22.
    matrix.Scale(CHVertex(s, s, s), CHVertex(matrix.Get30(), matrix.Get31(), matrix.Get32()));
    return InsertBlock(parent, BlockOfSubfigure(definition), matrix);
}

// Associativities of other forms are not groups of geometry to this importer and add nothing;
// neither does a group of which no member could be converted.
bool CIgesImp::ConvertGroup(GraphicStruct* parent, CIgesAssociativityInstance* group) {
    const int form = group->GetForm();
    if (form != 1 && form != 7 && form != 14 && form != 15 && form != 16) {
        IGES_TRACE("");
        return false;
    }
    CHGraphic holder(GRAPHIC_KIND_GROUP, -1);
    bool any = false;
    for (int i = 0; i < group->GetEntityCount(); ++i)
        any = ConvertMember(holder.GetGraphic(), group->GetEntity(i)) || any;
    if (any) {
        ApplyEntityAttributes(holder.GetGraphic(), group);
        GraphicSetMatrix(holder.GetGraphic(), nullptr, 0);
        GraphicAdd(parent, holder.GetGraphic());
    }
    return any;
}

void CIgesImp::ConvertDrawing(int index) {
    auto* drawingEntity = static_cast<CIgesDrawing*>(m_db->GetEntity(index));
    CString name = "Drawing 1";
    // This size holds unless a property of form 16 gives another. If several do, the last one
    // counts, and the same goes for the names of form 15.
    double width = 11.0, height = 8.5;
    for (int i = 0; i < drawingEntity->GetPropertyCount(); ++i) {
        CIgesEntity* p = drawingEntity->GetProperty(i);
        if (!p || p->GetType() != 406 || DropsNonFinite(p, false)) continue;
        if (p->GetForm() == 15) {
            const CString text = PropertyString(p);
            if (!text.IsEmpty()) name = text;
        } else if (p->GetForm() == 16) {
            width = static_cast<CIgesProperty*>(p)->GetReal(0);
            height = static_cast<CIgesProperty*>(p)->GetReal(1);
        }
    }

    DrawingStruct* d = GetDrawing();
    LONG space;
    // The first drawing takes over print space 1: the first after the module is loaded, and the first of
    // each file while that space holds nothing (a later file read in the same process, into a drawing
    // of its own, would otherwise leave its sheet inactive beside an empty one).
    GraphicStruct* first = DrawingGetPrintSpaceGraphic(d, 1);
    const bool emptyFirst = !m_drawingTaken && first && GraphicCount(first) == 0;
    if (g_firstDrawing || emptyFirst) {
        g_firstDrawing = false;
        m_drawingTaken = true;
        space = 1;
        DrawingSetPrintSpaceName(d, 1, name);
    } else {
        space = DrawingNewPrintSpace(d, name, 0, 0, 0);
    }
    GraphicStruct* page = DrawingGetPrintSpaceGraphic(d, space);
    // The sheet is made active before its page limits, annotations and views are written; the
    // space that was active before is put back at the end.
    const LONG active = DrawingGetActivePaperSpace(d);
    DrawingSetActivePaperSpace(d, space);
    if (TableStruct* vars = DrawingRecVarTable(d)) {
        CHVertex low(0.0, 0.0, 0.0), high(width, height, 0.0);
        TableSetVertexVar(vars, DRAWING_VAR_PAGE_MIN, low.GetHandle());
        TableSetVertexVar(vars, DRAWING_VAR_PAGE_MAX, high.GetHandle());
    }
    for (int i = 0; i < drawingEntity->GetAnnotationCount(); ++i)
        ConvertEntity(page, drawingEntity->GetAnnotation(i));
    drawingEntity->RemoveAllAnnotations();
    for (int i = 0; i < drawingEntity->GetViewCount(); ++i) {
        CIgesView* view = drawingEntity->GetView(i);
        const CIgesPair origin = drawingEntity->GetViewOrigin(i);
        if (!view || DropsNonFinite(view, true)) continue;
        // The origin is held by the drawing and not by the view, so it needs a check of its own.
        if (!std::isfinite(origin.x) || !std::isfinite(origin.y)) {
            ++m_nonFinite;
            IGES_TRACE("A view of a drawing is placed at a number that is not finite: skipped.");
            continue;
        }
        ConvertView(page, view, origin, width, height);
    }
    DrawingSetActivePaperSpace(d, active);
}

void CIgesImp::ConvertView(GraphicStruct* page, CIgesView* view, const CIgesPair& origin, double width,
                           double height) {
    if (!view) return;
    DrawingStruct* d = GetDrawing();
    const double s = view->GetScale();
    // Without all four side planes, the page rectangle serves both as the view's window and as its
    // size on paper.
    double c1[3] = {0.0, 0.0, 0.0}, c2[3] = {width, height, 0.0};
    double w = width, h = height;
    const CHMatrix m = MakeEntityMatrix(view);

    double left[4], top[4], right[4], bottom[4];
    if (PlaneOf(view->GetPlane(0), left) && PlaneOf(view->GetPlane(1), top) && PlaneOf(view->GetPlane(2), right) &&
        PlaneOf(view->GetPlane(3), bottom)) {
        double direction[3], distance = 0.0;
        // The distance between opposite planes, times the view's scale, is the size on paper:
        // sides at x = 0 and x = 100 with a scale of 0.1 give a width of 10. Where a pair is not
        // parallel, the page's own measure takes its place.
        w = (IntersectPlanePair(right, left, direction, distance) ? distance : width) * s;
        h = (IntersectPlanePair(top, bottom, direction, distance) ? distance : height) * s;
        // Two side planes meet in a line, so a third plane is needed to get a corner: the one
        // through the origin whose normal is the third column of the view's matrix. If a corner
        // cannot be found, the view is left out.
        const double plane[4] = {m.GetElement(0, 2), m.GetElement(1, 2), m.GetElement(2, 2), 0.0};
        if (!IntersectThreePlanes(left, bottom, plane, c1) || !IntersectThreePlanes(right, top, plane, c2)) return;
    }
    CVertex p1(c1[0], c1[1], c1[2]), p2(c2[0], c2[1], c2[2]);
    p1.Transform(m.GetHandle());
    p2.Transform(m.GetHandle());
    CHViewport viewport(m, p1.GetX(), p1.GetY(), 0.0, p2.GetX(), p2.GetY(), 0.0, 1);

    TableStruct* views = ViewGetHandle(d);
    CString name;
    // Numbering starts at the size of the table, which is usually free at once, and moves up past
    // names already taken.
    for (LONG n = TableCount(views);; ++n) {
        name.Format("View_%ld", static_cast<long>(n));
        if (!TableEntryGetIDFirst(views, nullptr, name)) break;
    }
    const TableEntry named = NamedViewNew(d, name, viewport.GetHandle());

    CHGraphic holder(GRAPHIC_KIND_VIEWPORT, -1);
    GraphicStruct* g = holder.GetGraphic();
    ViewportGraphicSetData(g, views, named);
    // The corner, in view coordinates, is scaled and then moved by the view's origin on the sheet:
    // origin (2, 1), scale 0.5 and corner (4, 6) give (4, 4).
    const double lx = origin.x + s * p1.GetX(), ly = origin.y + s * p1.GetY();
    ViewportGraphicSetVertices(g, lx, ly, lx + w, ly + h);
    GraphicRecSetClosed(g, GraphicRecClosed(g) | GRAPHIC_CLOSED);

    // A scale the host cannot fit within the tolerance is kept fixed.
    ExtentsStruct* e = ViewportGetExtents(ViewportGraphicGetViewport(g));
    const double ew = ExtentsGetX2(e) - ExtentsGetX1(e), eh = ExtentsGetY2(e) - ExtentsGetY1(e);
    // The tighter direction decides: ratios of 0.1 across and 0.2 up give 0.1. Empty extents give
    // 0, which avoids a division by zero.
    const double fitted = ew > 0 && eh > 0 ? std::min(w / ew, h / eh) : 0.0;
    if (std::fabs(fitted - s) > kScaleTolerance) {
        TableStruct* vars = DrawingRecVarTable(d);
        double model = 1.0, paper = 1.0;
        UnitsGetLUnitValue(vars, kUnitPaperVar, &paper);
        UnitsGetLUnitValue(vars, DRAWING_VAR_UNIT_NAME, &model);
        char text[32] = "";
        UnitsMakeScaleString(vars, static_cast<float>(paper * s / model), text, sizeof text);
        ViewportGraphicSetCorner(g, static_cast<float>(lx), static_cast<float>(ly));
        ViewportGraphicSetScaleString(d, g, text);
        ViewportGraphicSetScaleFixed(g, 1);
    }

    bool added = false;
    for (int i = 0; i < view->GetAssociativityCount(); ++i)
        if (TableEntry layer = LayerOfView(view->GetAssociativity(i))) {
            AddVisibleLayer(g, layer);
            added = true;
        }
    if (m_db->RegisterView(view) > 0)
        if (TableEntry layer = LayerOfView(view)) {
            AddVisibleLayer(g, layer);
            added = true;
        }
    // Layer 0 joins a list that has already begun; a view that names no layer gets no list at all.
    if (added && !m_layer0) AddVisibleLayer(g, LayerGetID(d, "0"));

    GraphicAdd(page, g);
    if (CameraStruct* camera = ViewportGetCamera(ViewportGraphicGetViewport(g))) {
        // Only the bits named here change in the two mode words, and the others keep what the
        // camera had: a render word of 0x900 becomes 0x200.
        CameraSetModeFlags(camera, CAMERA_MODES_VIEW, CameraGetModeFlags(camera, CAMERA_MODES_VIEW) & ~0x4u);
        CameraSetModeFlags(camera, CAMERA_MODES_RENDER,
                           (CameraGetModeFlags(camera, CAMERA_MODES_RENDER) & ~0xD00u) | 0x200u);
    }
    GraphicSetPenStyle(g, LineStyleGetID(LineStyleGetHandle(d), "$INVISIBLE"));
}

// A view, or an associativity of form 3, is looked up by its registered number first. Whatever is
// not found there, null included, is left to GetViewLayer.
TableEntry CIgesImp::LayerOfView(CIgesEntity* view) {
    if (view && (view->GetType() == 410 || (view->GetType() == 402 && view->GetForm() == 3))) {
        auto found = m_viewLayers.find(m_db->RegisterView(view));
        if (found != m_viewLayers.end()) return found->second;
    }
    return GetViewLayer(view);
}

void CIgesImp::AddVisibleLayer(GraphicStruct* viewport, TableEntry layer) {
    char name[kLayerNameBuffer] = "";
    LayerGetName(GetDrawing(), layer, name, sizeof name);
    ViewportGraphicAddVisibleLayer(viewport, name);
}

// Measures the gap between two parallel planes and answers false when they are not parallel. The
// direction is a unit vector from p towards q. For x = 10 as (1, 0, 0, -10) and x = 25 as (2, 0,
// 0, -50), the ratio is 2, the offsets are 10 and 25, and the distance is 15.
bool CIgesImp::IntersectPlanePair(const double p[4], const double q[4], double direction[3], double& distance) {
    // Parallel normals: zero in the same components, one ratio q/p in the others.
    bool haveRatio = false;
    double ratio = 0.0;
    for (int j = 0; j < 3; ++j) {
        const bool pz = std::fabs(p[j]) <= kEps, qz = std::fabs(q[j]) <= kEps;
        if (pz && qz) continue;
        if (pz || qz) return false;
        const double r = q[j] / p[j];
        if (haveRatio && DoubleVsDouble(&r, &ratio) != 0) return false;
        ratio = r;
        haveRatio = true;
    }
    // No ratio means that both normals are zero, which would make the length below a zero divisor.
    if (!haveRatio) return false;
    const double length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    // Offsets along p's unit normal: q is first brought to p's normal.
    const double offsetP = -p[3] / length, offsetQ = -q[3] / ratio / length;
    const double sign = offsetQ >= offsetP ? 1.0 : -1.0;
    for (int j = 0; j < 3; ++j)
        direction[j] = sign * p[j] / length;
    distance = std::fabs(offsetQ - offsetP);
    return true;
}

// Solves the three plane equations by Gauss-Jordan elimination, with the constants as fourth
// column. The point is written only on success.
bool CIgesImp::IntersectThreePlanes(const double p[4], const double q[4], const double r[4], double point[3]) {
    double a[3][4] = {{p[0], p[1], p[2], -p[3]}, {q[0], q[1], q[2], -q[3]}, {r[0], r[1], r[2], -r[3]}};
    for (int col = 0; col < 3; ++col) {
        int pivot = col;
        // The largest remaining entry of the column becomes the pivot, which keeps rounding errors
        // small. If even that one is practically zero, the planes do not meet in a single point.
        for (int row = col + 1; row < 3; ++row)
            if (std::fabs(a[row][col]) > std::fabs(a[pivot][col])) pivot = row;
        if (std::fabs(a[pivot][col]) <= kEps) return false;
        if (pivot != col)
            for (int k = 0; k < 4; ++k)
                std::swap(a[pivot][k], a[col][k]);
        // Rows above the pivot are cleared as well as those below, so each coordinate is a single
        // division at the end.
        for (int row = 0; row < 3; ++row) {
            if (row == col) continue;
            const double f = a[row][col] / a[col][col];
            for (int k = col; k < 4; ++k)
                a[row][k] -= f * a[col][k];
        }
    }
    for (int j = 0; j < 3; ++j)
        point[j] = a[j][3] / a[j][j];
    return true;
}
