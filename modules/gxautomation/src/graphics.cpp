// The Graphics collection of a graphic's children: its count, and the drawing and application it
// belongs to.
#include "graphics.h"

// Answers for a graphic's children through two links set by Bind: a plain pointer to the graphic
// and a counted reference to its drawing, released on destruction. A getter whose link is null
// reports ObjectDeleted.
CGraphicsObject::~CGraphicsObject() {
    if (IDrawing* drawing = m_drawing) {
        m_drawing = nullptr;
        drawing->Release();
    }
}

// The new drawing is referenced before the old one is released, so binding the same drawing again
// cannot drop its last reference.
void CGraphicsObject::Bind(GraphicStruct* graphic, IDrawing* drawing) {
    m_graphic = graphic;
    if (drawing) drawing->AddRef();
    if (IDrawing* old = m_drawing) old->Release();
    m_drawing = drawing;
}

STDMETHODIMP CGraphicsObject::get_Count(LONG* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XGraphic, __LINE__, __FILE__);
    *pVal = 0;
    if (!m_graphic) return Err_Report_ObjectDeleted(CLSID_XGraphic, __LINE__, __FILE__);
    *pVal = GraphicCount(m_graphic);
    return S_OK;
}

STDMETHODIMP CGraphicsObject::get_Drawing(IDrawing** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XGraphic, __LINE__, __FILE__);
    *pVal = nullptr;
    if (!m_graphic || !m_drawing) return Err_Report_ObjectDeleted(CLSID_XGraphic, __LINE__, __FILE__);
    *pVal = m_drawing;
    // The caller receives a reference of its own to release.
    m_drawing->AddRef();
    return S_OK;
}

STDMETHODIMP CGraphicsObject::get_Application(IApplication** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XGraphic, __LINE__, __FILE__);
    *pVal = nullptr;
    // Only the drawing is needed here, so a null graphic does not matter.
    if (!m_drawing) return Err_Report_ObjectDeleted(CLSID_XGraphic, __LINE__, __FILE__);
    return m_drawing->get_Application(pVal);
}
