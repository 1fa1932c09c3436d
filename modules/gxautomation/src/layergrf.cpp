// The graphics on a layer: placeholders that answer Unimplemented until they are built.
#include "layerobj.h"

HRESULT CLayerObject::CreateGraphicsEnum(IEnumVARIANT** out) {
    return Unprovided(out);
}

HRESULT CLayerObject::GetDwgContext(DwgContext*) {
    return Unprovided();
}

HRESULT CLayerObject::AdoptNewGraphic(GraphicStruct*, IGraphic** pVal) {
    return Unprovided(pVal);
}

STDMETHODIMP CLayerObject::get_Item(VARIANT*, IGraphic** pVal) {
    return Unprovided(pVal);
}

STDMETHODIMP CLayerObject::get__NewEnum(IUnknown** pVal) {
    return Unprovided(pVal);
}

STDMETHODIMP CLayerObject::Add(VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, IGraphic** pVal) {
    return Unprovided(pVal);
}

STDMETHODIMP CLayerObject::AddGraphic(IGraphic*, VARIANT*, VARIANT*) {
    return Unprovided();
}

STDMETHODIMP CLayerObject::CalcBoundingBox(VARIANT*, BoundingBox** pVal) {
    return Unprovided(pVal);
}

STDMETHODIMP CLayerObject::Clear(VARIANT*) {
    return Unprovided();
}

STDMETHODIMP CLayerObject::Remove(VARIANT*, IGraphic** pVal) {
    return Unprovided(pVal);
}

STDMETHODIMP CLayerObject::Select() {
    return Unprovided();
}

STDMETHODIMP CLayerObject::Unselect() {
    return Unprovided();
}

STDMETHODIMP CLayerObject::AddConstructionAngularLine(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) {
    return Unprovided(pVal);
}

STDMETHODIMP CLayerObject::AddConstructionHorizontalLine(DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) {
    return Unprovided(pVal);
}

STDMETHODIMP CLayerObject::AddConstructionVerticalLine(DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) {
    return Unprovided(pVal);
}

STDMETHODIMP CLayerObject::AddConstructionCenterAndPointCircle(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) {
    return Unprovided(pVal);
}

STDMETHODIMP CLayerObject::AddConstructionDoublePointCircle(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) {
    return Unprovided(pVal);
}

STDMETHODIMP CLayerObject::AddConstructionTriplePointCircle(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) {
    return Unprovided(pVal);
}

STDMETHODIMP CLayerObject::AddDot(DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) {
    return Unprovided(pVal);
}

STDMETHODIMP CLayerObject::AddStar(DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) {
    return Unprovided(pVal);
}

STDMETHODIMP CLayerObject::AddSquare(DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) {
    return Unprovided(pVal);
}

STDMETHODIMP CLayerObject::AddCross(DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) {
    return Unprovided(pVal);
}

STDMETHODIMP CLayerObject::AddCircle(DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) {
    return Unprovided(pVal);
}

STDMETHODIMP CLayerObject::AddLineSingle(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) {
    return Unprovided(pVal);
}

STDMETHODIMP CLayerObject::AddLinePolygon(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, LONG, IGraphic** pVal) {
    return Unprovided(pVal);
}

STDMETHODIMP CLayerObject::AddLineRectangle(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) {
    return Unprovided(pVal);
}

STDMETHODIMP CLayerObject::AddLineRotatedRectangle(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) {
    return Unprovided(pVal);
}

STDMETHODIMP CLayerObject::AddLinePerpendicular(IGraphic*, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) {
    return Unprovided(pVal);
}

STDMETHODIMP CLayerObject::AddLineParallel(IGraphic*, DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) {
    return Unprovided(pVal);
}

STDMETHODIMP CLayerObject::AddLineMultiline(DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) {
    return Unprovided(pVal);
}

STDMETHODIMP CLayerObject::AddLineIrregularPolygon(DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) {
    return Unprovided(pVal);
}

STDMETHODIMP CLayerObject::AddCurveBezier(DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) {
    return Unprovided(pVal);
}

STDMETHODIMP CLayerObject::AddCurveSpline(DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) {
    return Unprovided(pVal);
}

STDMETHODIMP CLayerObject::AddCircleCenterAndPoint(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) {
    return Unprovided(pVal);
}

STDMETHODIMP CLayerObject::AddCircleDoublePoint(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) {
    return Unprovided(pVal);
}

STDMETHODIMP CLayerObject::AddCircleTriplePoint(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) {
    return Unprovided(pVal);
}

STDMETHODIMP CLayerObject::AddEllipse(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) {
    return Unprovided(pVal);
}

STDMETHODIMP CLayerObject::AddEllipseRotatedEllipse(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) {
    return Unprovided(pVal);
}

STDMETHODIMP CLayerObject::AddEllipseFixedRatio(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) {
    return Unprovided(pVal);
}

STDMETHODIMP CLayerObject::AddArcCenterAndPoint(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) {
    return Unprovided(pVal);
}

STDMETHODIMP CLayerObject::AddArcDoublePoint(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) {
    return Unprovided(pVal);
}

STDMETHODIMP CLayerObject::AddArcTriplePoint(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) {
    return Unprovided(pVal);
}

STDMETHODIMP CLayerObject::AddArcElliptical(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) {
    return Unprovided(pVal);
}

STDMETHODIMP CLayerObject::AddArcRotatedElliptical(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) {
    return Unprovided(pVal);
}

STDMETHODIMP CLayerObject::AddArcEllipticalFixedRatio(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) {
    return Unprovided(pVal);
}

STDMETHODIMP CLayerObject::AddText(BSTR, DOUBLE, DOUBLE, DOUBLE, DOUBLE, VARIANT*, VARIANT*, VARIANT*, VARIANT*, IGraphic** pVal) {
    return Unprovided(pVal);
}

STDMETHODIMP CLayerObject::_FindIndex(LONG, LONG* pVal) {
    return Unprovided(pVal);
}

STDMETHODIMP CLayerObject::QuerySet(BSTR, GraphicSet** pVal) {
    return Unprovided(pVal);
}

STDMETHODIMP CLayerObject::GraphicFromID(LONG, IGraphic** pVal) {
    return Unprovided(pVal);
}

STDMETHODIMP CLayerObject::AddAttributeDefinition(BSTR, DOUBLE, DOUBLE, DOUBLE, DOUBLE, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, IGraphic** pVal) {
    return Unprovided(pVal);
}
