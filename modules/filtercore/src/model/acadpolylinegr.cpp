#include "model/acadpolylinegr.h"

#include "creation.h"

IMPLEMENT_DYNAMIC(CAcadPolyline, CCommonGr)

CAcadPolylineGraphic::~CAcadPolylineGraphic() = default;

CHeldPolylineGraphic::CHeldPolylineGraphic(int kind) : m_graphic(kind, -1) {}

CHeldPolylineGraphic::~CHeldPolylineGraphic() = default;

GraphicStruct* CHeldPolylineGraphic::AddTo(GraphicStruct* parent, AppStruct*) {
    GraphicStruct* graphic = m_graphic.GetGraphic();
    return GraphicAdd(parent, graphic) ? graphic : nullptr;
}

CAcadPolyline::CAcadPolyline(const CBrushedPropertyGr& properties,
                             std::shared_ptr<CAcadPolylineGraphic> graphic)
    : m_properties(properties), m_graphic(std::move(graphic)) {}

CAcadPolyline::~CAcadPolyline() = default;

void CAcadPolyline::Assign(const CCommonGr& source) {
    const auto* other = dynamic_cast<const CAcadPolyline*>(&source);
    if (!other) AfxThrowInvalidArgException();
    if (other == this) return;
    m_properties = other->m_properties;
    m_graphic = other->m_graphic;
}

CCommonGr* CAcadPolyline::CreateDefault() const {
    return new CAcadPolyline(CBrushedPropertyGr(), nullptr);
}

BYTE CAcadPolyline::GetKind() const {
    return GRAPHIC_KIND_CUSTOM;
}

CPropertyGr* CAcadPolyline::GetProperties() {
    return &m_properties;
}

GraphicStruct* CAcadPolyline::CreateGraphic(AppStruct* app, GraphicStruct* parent, DrawingStruct* drawing) {
    GraphicStruct* graphic = m_graphic ? m_graphic->GetGraphic() : nullptr;
    if (!graphic) return nullptr;
    m_properties.ApplyTo(graphic, drawing);
    creategr::ApplyTransform(graphic, parent, m_properties.GetMatrix());
    return m_graphic->AddTo(parent, app);
}
