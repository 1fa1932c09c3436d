/*
 * Turns a polyline with a width and three option values into a host graphic drawn by the regen
 * method KVW25DblLine. CreateGraphic gives the graphic its properties and path, adds it to the
 * parent, and then stores the four values as properties numbered from the method's base ID.
 */
#include "model/doublelinegr.h"

#include "creation.h"

IMPLEMENT_DYNAMIC(CDoublePolyLine3D, CPolyLine3D)

CDoublePolyLine3D::CDoublePolyLine3D(const CBrushedPropertyGr& properties) : CPolyLine3D(properties, 0) {}

CDoublePolyLine3D::~CDoublePolyLine3D() = default;

void CDoublePolyLine3D::Assign(const CCommonGr& source) {
    const auto* polyline = dynamic_cast<const CPolyLine3D*>(&source);
    // Throws before anything is changed, so a source that is no polyline leaves this object as it
    // was.
    if (!polyline) AfxThrowInvalidArgException();
    if (polyline == this) return;
    AssignPolyline(*polyline);
    // A plain polyline gives its polyline part only: that is how a wide polyline becomes a double line.
    const auto* other = dynamic_cast<const CDoublePolyLine3D*>(polyline);
    if (!other) return;
    m_width = other->m_width;
    m_option = other->m_option;
    m_firstOption = other->m_firstOption;
    m_secondOption = other->m_secondOption;
}

CCommonGr* CDoublePolyLine3D::CreateDefault() const {
    return new CDoublePolyLine3D(CBrushedPropertyGr());
}

GraphicStruct* CDoublePolyLine3D::CreateGraphic(AppStruct* app, GraphicStruct* parent,
                                                DrawingStruct* drawing) {
    CHGraphic holder(GetKind(), -1);
    GraphicStruct* graphic = holder.GetGraphic();
    m_properties.ApplyTo(graphic, drawing);
    MakePlanar();
    AddPathTo(graphic);
    const LONG id = creategr::RegenId(app, "KVW25DblLine");
    const LONG base = RegenMethodGetBaseID(app, id, 0);
    // From here on the parent has the graphic. An exception before this point leaves it without a
    // parent, and the holder's release then disposes of it.
    GraphicAdd(parent, graphic);
    GraphicSetRegenMethod(graphic, id);
    // SetProperty takes an address and a type tag, so the options are copied into 16-bit locals to
    // match VT_UI2.
    const USHORT option = m_option;
    const auto first = static_cast<USHORT>(m_firstOption);
    const auto second = static_cast<USHORT>(m_secondOption);
    creategr::SetProperty(app, id, graphic, base + 1, VT_R8, &m_width);
    creategr::SetProperty(app, id, graphic, base + 2, VT_UI2, &option);
    creategr::SetProperty(app, id, graphic, base + 3, VT_UI2, &first);
    creategr::SetProperty(app, id, graphic, base + 4, VT_UI2, &second);
    creategr::ApplyTransform(graphic, parent, m_properties.GetMatrix());
    return creategr::Added(graphic);
}
