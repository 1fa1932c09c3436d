// What the Graphic object reaches of the drawing objects: its child Graphics collection and the
// Drawing object of a host drawing.
#pragma once

#include "gxmodule.h"
#include "gxobject.h"

class CApplicationObject;
class CGraphicObject;
class CGraphicsObject;

namespace gxauto {

// The Graphics collection of a Graphic's children, aggregated into the Graphic (its owner).
HRESULT CreateGraphicsAggregate(CGraphicObject* owner, CGXAggObject<CGraphicsObject>** out);
void DeleteGraphicsAggregate(CGXAggObject<CGraphicsObject>* aggregate);
// Its Graphics interface, with a reference.
HRESULT QueryGraphicsAggregate(CGXAggObject<CGraphicsObject>* aggregate, Graphics** out);
// The Drawing object of a host drawing (made when missing), with a reference.
HRESULT DrawingObjectOf(DrawingStruct* drawing, CApplicationObject* application, IDrawing** out);

} // namespace gxauto
