#include "import.h"

#include "dbutil/hostnumeric.h"
#include "filtererror.h"
#include "geometry/holders.h"
#include "model/arraygr.h"
#include "model/blockgr.h"
#include "model/viewgr.h"
#include "model/viewportgr.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Children of a group that count as its members: every child class but those the host keeps to
// itself.
constexpr DWORD kMemberMask = 0xFE7E27FF;
// US Letter in tenths of a millimetre, the paper of an import.
constexpr LONG kLetterWidth = 2159;
constexpr LONG kLetterHeight = 2794;
// Host buffers of unit and view names.
constexpr int kNameBuffer = 256;
// Millimetres per inch: the unit of a drawing whose unit the host does not know.
constexpr double kInchInMm = 25.4;

// A block or a group delivered without children: its members follow it, one level down.
bool HasMembers(const CCommonGr& object) {
    if (object.IsKindOf(RUNTIME_CLASS(CBlock3D))) return true;
    return object.IsKindOf(RUNTIME_CLASS(CGroup3D)) &&
           static_cast<const CGroup3D&>(object).GetChildren().IsEmpty();
}

// The graphics of `root` that the reader placed on no layer of the drawing lie on its current layer, as
// a graphic a script adds does: every graphic of a drawing answers its layer.
void GiveLayers(GraphicStruct* root, DrawingStruct* drawing) {
    if (!root || !drawing) return;
    char name[kNameBuffer];
    HostPosition position = 0;
    for (GraphicStruct* g = GraphicFirst(root, &position, 0, GRAPHIC_CHILD_NORMAL); g;
         g = GraphicNext(root, &position, 0, GRAPHIC_CHILD_NORMAL))
        if (LayerGetName(drawing, GraphicGetLayer(g), name, kNameBuffer) <= 0)
            GraphicSetLayer(g, DrawingGetCurrentLayer(drawing));
}

} // namespace

CImport::CImport(AppStruct* app, int, DrawingStruct* drawing, const char* title, MatrixStruct* transform)
    : CFilter(app, drawing, title), m_merge(0), m_modelHolder(GRAPHIC_KIND_PLAIN, -1),
      m_paperHolder(GRAPHIC_KIND_PLAIN, -1), m_grid(0, 0, 0.0, 0.0, 0.0, 0), m_names(10) {
    m_names.InitHashTable(17);
    m_transform.Attach(transform);
    GraphicAttach(m_modelHolder.GetGraphic(), drawing);
    GraphicAttach(m_paperHolder.GetGraphic(), drawing);
    m_merge = GraphicCount(DrawingGetModelRoot(drawing), 0, GRAPHIC_CHILD_ALL) > 0 ||
              GraphicCount(DrawingGetPaperRoot(drawing), 0, GRAPHIC_CHILD_ALL) > 0;
    if (m_merge) {
        GraphicSetSpaceMode(m_modelHolder.GetGraphic(), 1, 0);
        SetModelRoot(m_modelHolder.GetGraphic());
        GraphicSetSpaceMode(m_paperHolder.GetGraphic(), 0, 0);
        SetPaperRoot(m_paperHolder.GetGraphic());
    }
}

CImport::~CImport() {
    // The detached roots go with the importer, and what a failed merge left in them.
    GraphicAttach(m_modelHolder.GetGraphic(), nullptr);
    GraphicAttach(m_paperHolder.GetGraphic(), nullptr);
}

int CImport::Run() {
    // Blocks complete during this run are searched for attribute definitions once each.
    CAttributeDefinitionCache definitions;
    try {
        GetMeter()->Start(static_cast<UINT>(GetProgressRange()), nullptr);
        Open();
        ImportGraphics(GetTargetRoot());
        PlaceGraphics();
        Finish();
        return 1;
    } catch (CExceptionKvw* e) {
        const int code = e->GetCode();
        e->Delete();
        return code;
    } catch (CException* e) {
        e->Delete();
        return FILTER_ERR_FORMAT;
    } catch (...) {
        return FILTER_ERR_FORMAT;
    }
}

// ---- reading ----------------------------------------------------------------------------------------

void CImport::Open() {}

int CImport::ReadElement(CCommonGr*&) {
    return 1;
}

CCommonGr* CImport::ReadGraphic() {
    for (;;) {
        CCommonGr* object = nullptr;
        int delivered = 0;
        try {
            delivered = ReadElement(object);
        } catch (...) {
            delete object;
            throw;
        }
        if (delivered) return object;
        // An answer of 0 delivers nothing: an object left behind is not the driver's to keep.
        delete object;
    }
}

void CImport::ImportGraphics(GraphicStruct* parent) {
    SetTargetRoot(parent);
    CAttributeDefinitionCache* definitions = CAttributeDefinitionCache::Current();
    while (CCommonGr* read = ReadGraphic()) {
        std::unique_ptr<CCommonGr> object(read);
        if (HasMembers(*object)) {
            GraphicStruct* graphic = object->CreateGraphic(GetApp(), GetTargetRoot(), GetDrawing());
            if (!graphic) {
                // A block that made nothing (a reference that cannot be read) still has its members.
                SkipMembers();
                SetTargetRoot(parent);
                continue;
            }
            if (definitions) definitions->Open(graphic);
            ImportGraphics(graphic);
            if (definitions) definitions->Close(graphic);
            if (object->IsKindOf(RUNTIME_CLASS(CGroup3D))) {
                const CGroup3D& group = static_cast<const CGroup3D&>(*object);
                // In model space the group took its transform as its own matrix when it was made;
                // elsewhere it was empty then, and its members are moved now.
                if (GraphicGetSpaceMode(parent) != 1)
                    GraphicTransform(graphic, group.GetMatrix().GetHandle(), 0, 0, 0, 0);
                const LONG members = GraphicCount(graphic, 0, kMemberMask);
                if (members == 0) {
                    GraphicDispose(&graphic);
                } else if (members == 1 && CollapseSingleGroups()) {
                    HostPosition position = 0;
                    GraphicStruct* member = GraphicFirst(graphic, &position, 0, kMemberMask);
                    GraphicDelete(graphic, member);
                    // The member takes the group's placement with it.
                    if (const MatrixStruct* own = GraphicGetMatrix(graphic))
                        GraphicTransform(member, own, 0, 0, 0, 0);
                    GraphicDispose(&graphic);
                    GraphicAdd(parent, member);
                }
            }
            SetTargetRoot(parent);
        } else if (object->IsKindOf(RUNTIME_CLASS(CArrayGr))) {
            CContainerGr& children = static_cast<CArrayGr&>(*object).GetChildren();
            for (INT_PTR i = 0; i < children.GetSize(); ++i)
                CreateOne(*children.GetItem(i));
        } else {
            CreateOne(*object);
        }
    }
}

void CImport::CreateOne(CCommonGr& object) {
    if (object.IsKindOf(RUNTIME_CLASS(CViewport3D))) {
        auto& viewport = static_cast<CViewport3D&>(object);
        if (viewport.GetViewId() == 0) {
            // Views come before the viewports that name them; one naming no view of the source is left out.
            unsigned long id = 0;
            if (!LookupName(viewport.GetName(), id)) return;
            viewport.SetViewId(static_cast<int>(id));
        }
    }
    object.CreateGraphic(GetApp(), GetTargetRoot(), GetDrawing());
    if (object.IsKindOf(RUNTIME_CLASS(CView3D))) {
        const auto& view = static_cast<const CView3D&>(object);
        MapName(view.GetName(), static_cast<unsigned long>(view.GetId()));
    }
}

void CImport::SkipMembers() {
    while (CCommonGr* read = ReadGraphic()) {
        std::unique_ptr<CCommonGr> member(read);
        if (HasMembers(*member)) SkipMembers();
    }
}

// ---- placing ----------------------------------------------------------------------------------------

CHMatrix CImport::UnitScale(const char* unit) {
    CHMatrix scale;
    const char* source = GetSourceUnits();
    if (!source || !*source) return scale;
    const double factor = GetMetrics().ConversionFactor(source, unit ? unit : "");
    if (std::fabs(factor) > kNearZero && DoublesDiffer(factor, 1.0))
        scale.Scale(CHVertex(factor, factor, factor), CHVertex(0.0, 0.0, 0.0));
    return scale;
}

void CImport::PlaceGraphics() {
    GraphicStruct* target = GetTargetRoot();
    DrawingStruct* drawing = GetDrawing();
    TableStruct* vars = DrawingRecVarTable(drawing);
    if (!m_merge && GetSourceUnits() && vars) {
        char unit[kNameBuffer] = "";
        TableGetStringVar(vars, DRAWING_VAR_UNIT_NAME, unit, kNameBuffer);
        const CHMatrix scale = UnitScale(unit);
        if (!scale.IsEmpty()) ConcatTransform(scale);
    }

    if (!m_transform.IsEmpty()) {
        if (ImportToPaperSpace()) {
            // Each child is replaced by a copy placed through the active viewport, in order.
            const LONG count = GraphicCount(target, 0, GRAPHIC_CHILD_NORMAL);
            for (LONG i = 0; i < count; ++i) {
                HostPosition position = 0;
                GraphicStruct* child = GraphicFirst(target, &position, 0, GRAPHIC_CHILD_NORMAL);
                GraphicStruct* copy =
                    GraphicCopyEx(child, m_transform.GetHandle(), DrawingGetActiveViewport(drawing), 15);
                // Without its copy the child stays where it is.
                if (!copy) throw new CExceptionKvw(FILTER_ERR_MEMORY);
                GraphicDispose(&child);
                GraphicAdd(target, copy);
            }
        } else {
            GraphicTransform(target, m_transform.GetHandle(), 0, 0, 1, 1);
        }
    }

    GiveLayers(GetModelRoot(), drawing);
    GiveLayers(GetPaperRoot(), drawing);

    if (m_merge) {
        GraphicStruct* destination =
            ImportToPaperSpace() ? DrawingGetPaperRoot(drawing) : DrawingGetModelRoot(drawing);
        if (destination != target) {
            HostPosition position = 0;
            while (GraphicStruct* child = GraphicFirst(target, &position, 0, GRAPHIC_CHILD_NORMAL)) {
                GraphicDelete(target, child);
                GraphicAdd(destination, child);
            }
        }
    }
}

void CImport::Finish() {
    if (m_merge) return;
    DrawingStruct* drawing = GetDrawing();
    TableStruct* vars = DrawingRecVarTable(drawing);
    const char* source = GetSourceUnits();
    CString unit = source ? source : "";
    if (vars) {
        char name[kNameBuffer] = "";
        TableGetStringVar(vars, DRAWING_VAR_UNIT_NAME, name, kNameBuffer);
        unit = name;
    }
    CHMatrix scale;
    if (source && vars) scale = UnitScale(unit);

    CHExtents box;
    box.Create();
    ExtentsStruct* ext = box.GetHandle();
    // The model's extents: one walk over the whole model serves both uses below.
    CHExtents model;
    CString layout;
    GetLayoutName(layout);
    TableStruct* views = DrawingGetTableEx(drawing, DRAWING_TABLE_VIEWS);
    if (!layout.IsEmpty()) {
        if (TableEntry entry = TableEntryGetIDFirst(views, nullptr, layout)) {
            auto* viewport = static_cast<ViewportStruct*>(TableEntryGetData(views, entry));
            if (CameraStruct* camera = ViewportGetCamera(viewport)) {
                VertexStruct* up = CameraGetYVector(camera);
                TableSetVertexVar(vars, DRAWING_VAR_CAMERA_UP, up);
                VertexDispose(&up);
                const CHVertex position(CameraGetPositionX(camera), CameraGetPositionY(camera),
                                        CameraGetPositionZ(camera));
                const CHVertex target(CameraGetPointX(camera), CameraGetPointY(camera),
                                      CameraGetPointZ(camera));
                TableSetVertexVar(vars, DRAWING_VAR_CAMERA_POSITION, position.GetHandle());
                TableSetVertexVar(vars, DRAWING_VAR_CAMERA_TARGET, target.GetHandle());
            }
            ExtentsCopyFrom(ext, ViewportGetExtents(viewport));
            if (!scale.IsEmpty()) ExtentsTransform(ext, scale.GetHandle());
        }
    } else {
        model.GetExactExtents(GetModelRoot());
        ExtentsCopyFrom(ext, model.GetHandle());
        if (!ExtentsGetDirty(ext)) {
            char name[kNameBuffer] = "";
            DBAPILoadString(HOST_STRING_EXTENTS_VIEW, name, kNameBuffer);
            if (TableEntry entry = TableEntryGetIDFirst(views, nullptr, name)) {
                auto* viewport = static_cast<ViewportStruct*>(TableEntryGetData(views, entry));
                ExtentsSet(ViewportGetExtents(viewport), ExtentsGetX1(ext), ExtentsGetY1(ext),
                           ExtentsGetZ1(ext), ExtentsGetX2(ext), ExtentsGetY2(ext), ExtentsGetZ2(ext));
            }
        }
    }
    if (!ExtentsGetDirty(ext)) {
        TableSetNumericVar(vars, DRAWING_VAR_EXT_X1, ExtentsGetX1(ext));
        TableSetNumericVar(vars, DRAWING_VAR_EXT_X2, ExtentsGetX2(ext));
        TableSetNumericVar(vars, DRAWING_VAR_EXT_Y1, ExtentsGetY1(ext));
        TableSetNumericVar(vars, DRAWING_VAR_EXT_Y2, ExtentsGetY2(ext));
    }
    if (!model.GetHandle()) model.GetExactExtents(GetModelRoot());
    if (!ExtentsGetDirty(model.GetHandle()) && ExtentsTotallyInExtents(model.GetHandle(), ext, 1)) {
        const CHVertex low(ExtentsGetX1(ext), ExtentsGetY1(ext), ExtentsGetZ1(ext));
        const CHVertex high(ExtentsGetX2(ext), ExtentsGetY2(ext), ExtentsGetZ2(ext));
        TableSetVertexVar(vars, DRAWING_VAR_EXT_MIN, low.GetHandle());
        TableSetVertexVar(vars, DRAWING_VAR_EXT_MAX, high.GetHandle());
    }
    const CHExtents paper = CHExtents::FromGraphic(GetPaperRoot());
    if (!ExtentsGetDirty(paper.GetHandle())) ExtentsCopyFrom(ext, paper.GetHandle());

    // The page box, in drawing units; a flat box is widened.
    const double mm = UnitSizeInMm(unit);
    double x1 = 0.0, y1 = 0.0, x2 = kLetterWidth / (10 * mm), y2 = kLetterHeight / (10 * mm);
    if (!ExtentsGetDirty(ext)) {
        x1 = ExtentsGetX1(ext);
        y1 = ExtentsGetY1(ext);
        x2 = ExtentsGetX2(ext);
        y2 = ExtentsGetY2(ext);
    }
    const double w = x2 - x1, h = y2 - y1;
    if (IsNearZero(w)) {
        double d;
        if (!IsNearZero(h)) {
            d = h / 2;
        } else {
            d = kLetterWidth / (20 * mm);
            y1 -= d;
            y2 += d;
        }
        x1 -= d;
        x2 += d;
    }
    if (IsNearZero(h)) {
        y1 -= w / 2;
        y2 += w / 2;
    }

    CRect3D sourceBox;
    const int hasSource = GetExtents(sourceBox);
    CHVertex a(sourceBox.GetCorner1()), b(sourceBox.GetCorner2());
    if (hasSource) {
        VertexTransform(a.GetHandle(), m_transform.GetHandle());
        VertexTransform(b.GetHandle(), m_transform.GetHandle());
        x1 = std::min(x1, VertexGetX(a.GetHandle()));
        y1 = std::min(y1, VertexGetY(a.GetHandle()));
        x2 = std::max(x2, VertexGetX(b.GetHandle()));
        y2 = std::max(y2, VertexGetY(b.GetHandle()));
    } else {
        VertexSet(a.GetHandle(), x1, y1, 0.0);
        VertexSet(b.GetHandle(), x2, y2, 0.0);
    }

    SIZE size{};
    GetPaperSize(size, (y2 - y1) < (x2 - x1));
    DrawingSetPaperSize(drawing, size.cx, size.cy);
    TableSetNumericVar(vars, DRAWING_VAR_LIMIT_AX, VertexGetX(a.GetHandle()));
    TableSetNumericVar(vars, DRAWING_VAR_LIMIT_BX, VertexGetX(b.GetHandle()));
    TableSetNumericVar(vars, DRAWING_VAR_LIMIT_AY, VertexGetY(a.GetHandle()));
    TableSetNumericVar(vars, DRAWING_VAR_LIMIT_BY, VertexGetY(b.GetHandle()));

    // The page centred on the box.
    const double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, pageScale = 1.0;
    x1 = cx - size.cx * pageScale / (20 * mm);
    x2 = cx + size.cx * pageScale / (20 * mm);
    y1 = cy - size.cy * pageScale / (20 * mm);
    y2 = cy + size.cy * pageScale / (20 * mm);
    if (VertexStruct* corner = VertexNewEx(x1, y1, 0.0)) {
        TableSetVertexVar(vars, DRAWING_VAR_PAGE_MIN, corner);
        VertexSet(corner, x2, y2, 0.0);
        TableSetVertexVar(vars, DRAWING_VAR_PAGE_MAX, corner);
        VertexDispose(&corner);
    }

    CString text;
    text.Format("1 = %.6f", pageScale);
    TableSetStringVar(vars, DRAWING_VAR_SCALE_TEXT, text);
    const double s = DrawingGetScaleValue(drawing, text);
    const CHVertex scaleVertex(s, s, s);
    TableSetVertexVar(vars, DRAWING_VAR_SCALE, scaleVertex.GetHandle());
    if (m_grid.IsSet()) m_grid.CreateGraphic(GetApp(), GetTargetRoot(), drawing);
    TableSetIntVar(vars, DRAWING_VAR_TO_MODEL_SPACE, ImportToModelSpace());
}

// ---- the rest ---------------------------------------------------------------------------------------

void CImport::GetPaperSize(SIZE& size, int landscape) {
    size.cx = landscape ? kLetterHeight : kLetterWidth;
    size.cy = landscape ? kLetterWidth : kLetterHeight;
}

int CImport::GetExtents(CRect3D&) {
    return 0;
}

void CImport::GetLayoutName(CString& name) {
    name.Empty();
}

int CImport::GetProgressRange() {
    return 100;
}

int CImport::CollapseSingleGroups() {
    return 0;
}

const char* CImport::GetSourceUnits() {
    return m_sourceUnits;
}

int CImport::ImportToPaperSpace() {
    return 1;
}

int CImport::ImportToModelSpace() {
    return !ImportToPaperSpace();
}

GraphicStruct* CImport::GetTargetRoot() {
    return ImportToPaperSpace() ? GetPaperRoot() : GetModelRoot();
}

void CImport::SetTargetRoot(GraphicStruct* root) {
    if (ImportToPaperSpace())
        SetPaperRoot(root);
    else
        SetModelRoot(root);
}

void CImport::ConcatTransform(const CHMatrix& matrix) {
    if (!matrix.IsIdentity()) m_transform = m_transform * matrix;
}

void CImport::MapName(const char* name, unsigned long value) {
    m_names.SetAt(name ? name : "", value);
}

int CImport::LookupName(const char* name, unsigned long& value) const {
    return m_names.Lookup(name ? name : "", value) ? 1 : 0;
}

double CImport::UnitSizeInMm(const char* unit) {
    const double size = GetMetrics().ConversionFactor(unit ? unit : "", "mm");
    // A unit the host does not know is taken as an inch, as the unit table falls back to inches.
    return size > 0.0 && std::isfinite(size) ? size : kInchInMm;
}
