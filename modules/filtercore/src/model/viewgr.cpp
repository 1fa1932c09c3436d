#include "model/viewgr.h"

namespace {

// Names made for views without a name of their own, or whose name is taken: "View_<n>".
constexpr const char* kViewPrefix = "View_";

} // namespace

IMPLEMENT_DYNAMIC(CView3D, CCommonGr)

CView3D::CView3D() = default;

CView3D::CView3D(const ViewportStruct* viewport, const char* name)
    : m_viewport(viewport), m_name(name ? name : "") {}

CView3D::~CView3D() = default;

void CView3D::Assign(const CCommonGr& source) {
    const auto* other = dynamic_cast<const CView3D*>(&source);
    if (!other) AfxThrowInvalidArgException();
    if (other == this) return;
    m_viewport = other->m_viewport;
    m_name = other->m_name;
    m_id = other->m_id;
}

CCommonGr* CView3D::CreateDefault() const {
    return new CView3D();
}

GraphicStruct* CView3D::CreateGraphic(AppStruct*, GraphicStruct*, DrawingStruct* drawing) {
    TableStruct* views = ViewGetHandle(drawing);
    LONG number = TableCount(views);
    CString name = m_name;
    if (name.IsEmpty()) name.Format("%s%d", kViewPrefix, number);
    // Whole names are compared, however long they are.
    while (TableEntryGetIDFirst(views, nullptr, name) != 0) {
        name.Format("%s%d", kViewPrefix, number);
        ++number;
    }
    const TableEntry id = NamedViewNew(drawing, name, m_viewport.GetHandle());
    if (id == 0) AfxThrowMemoryException();
    m_id = static_cast<int>(id);
    // A view from a file keeps the name the file gave it, so that its viewports still find it.
    if (m_name.IsEmpty()) m_name = name;
    return nullptr;
}
