// The drawing's spaces through the host drawing database.
#include "pagerecord.h"

#include <coredb/layouts.h>

CDrawingWorkSpaces::CDrawingWorkSpaces(IDrawing* drawing) : m_pDrawing(drawing) {
    if (!m_pDrawing) return;
    m_pDrawing->AddRef();
    LONG handle = 0;
    if (SUCCEEDED(m_pDrawing->get__Handle(&handle))) m_hDrawing = static_cast<DrawingStruct*>(I4ToHostHandle(handle));
}

CDrawingWorkSpaces::~CDrawingWorkSpaces() {
    if (m_pDrawing) m_pDrawing->Release();
}

LONG CDrawingWorkSpaces::GetActiveSpace() const {
    if (!m_hDrawing || DrawingGetSpaceMode(m_hDrawing) != 0) return 0;
    return DrawingGetActivePaperSpace(m_hDrawing);
}

LONG CDrawingWorkSpaces::GetFirstSpace() const {
    return m_hDrawing ? DrawingGetFirstPrintSpace(m_hDrawing) : 0;
}

LONG CDrawingWorkSpaces::GetNextSpace(LONG previous) const {
    return m_hDrawing ? DrawingGetNextPrintSpace(m_hDrawing, previous) : 0;
}

CString CDrawingWorkSpaces::GetSpaceName(LONG id) const {
    char name[300] = {};
    if (!m_hDrawing || !DrawingGetPrintSpaceName(m_hDrawing, id, name, sizeof name)) return CString();
    return CString(name);
}

LONG CDrawingWorkSpaces::GetSpaceId(LPCSTR name) const {
    return m_hDrawing ? DrawingGetPrintSpaceID(m_hDrawing, name) : 0;
}

void CDrawingWorkSpaces::SetActiveSpace(LONG id) const {
    if (!m_hDrawing || id == GetActiveSpace()) return;
    if (id != 0) {
        if (DrawingGetSpaceMode(m_hDrawing) != 0) DrawingSetSpaceMode(m_hDrawing, 0, 0, 0);
        DrawingSetActivePaperSpace(m_hDrawing, id);
    } else {
        DrawingSetSpaceMode(m_hDrawing, 1, 0, 0);
    }
}
