/*
 * Carries a layer's name, visibility, colour, line style and two integers, and creates that layer
 * in a drawing. A layer is not a graphic, so CreateGraphic ignores the parent and returns null.
 */
#include "model/layergr.h"

IMPLEMENT_DYNAMIC(CLayer3D, CCommonGr)

CLayer3D::CLayer3D(const CPropertyGr& properties, int firstInt, int secondInt)
    : m_properties(properties), m_firstInt(firstInt), m_secondInt(secondInt) {}

CLayer3D::~CLayer3D() = default;

void CLayer3D::Assign(const CCommonGr& source) {
    const auto* other = dynamic_cast<const CLayer3D*>(&source);
    if (!other) AfxThrowInvalidArgException();
    if (other == this) return;
    m_properties = other->m_properties;
    m_firstInt = other->m_firstInt;
    m_secondInt = other->m_secondInt;
}

CCommonGr* CLayer3D::CreateDefault() const {
    CPropertyGr pen;
    // The colour is set explicitly, so a default layer does not depend on what a new CPropertyGr
    // starts with.
    pen.SetColor(0);
    return new CLayer3D(pen);
}

CPropertyGr* CLayer3D::GetProperties() {
    return &m_properties;
}

GraphicStruct* CLayer3D::CreateGraphic(AppStruct*, GraphicStruct*, DrawingStruct* drawing) {
    const CString& style = m_properties.GetLineStyleName();
    // A layer without a line style name passes ID 0, with no lookup in the drawing.
    const LONG lineStyle = style.IsEmpty() ? 0 : LineStyleGetID(LineStyleGetHandle(drawing), style);
    LayerNew(drawing, m_properties.GetLayerName(), m_properties.IsVisible(), m_firstInt, m_secondInt,
             m_properties.GetColor(), lineStyle, 0, 0, 0, -1);
    return nullptr;
}
