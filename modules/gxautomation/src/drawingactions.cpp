// The Drawing's undo and redo, its undo record, its saved state and copies, activation, its index,
// inserting files, selecting everything, its relative origin and render scenes, its coordinate
// system and edit content.
#include "drawing.h"

#include "drawings.h"
#include "gxec.h"
#include "matobj.h"
#include "urecobj.h"
#include "vrtobj.h"

#include <appapi.h>

#include <cstring>

namespace {

// One bit of the drawing record's flags. It is the saved state's fallback store, used when no host
// drawing object keeps that state. SaveCopyAs reads it directly so that it can put it back after
// writing.
constexpr DWORD kModifiedBit = DRAWING_FLAG_MODIFIED;

// The message comes from the string resource `id`, but the code is always kObjectDeleted. A
// refusal made here therefore has the lost-object HRESULT, and only its text tells the two apart.
// The caller passes its own `line`, so the report points at the check that refused.
HRESULT DwgError(UINT id, int line) {
    return GXError(gxauto::ResourceInstance(), gxauto::kDwgSource, id, IID_IDrawing, gxauto::kObjectDeleted, line,
                   "DwgObj");
}

} // namespace

// ---- undo and redo -----------------------------------------------------------------------------------

HRESULT CDrawingObject::RefuseWhileRecordOpen() {
    // The call with 1 is paired with the call with 0, so the engine's activation is left as it was
    // found. What the second call returns is read as the number of records still open, and
    // anything above zero refuses. Dropping either call would leave the pair unbalanced.
    UndoEngineActivate(m_drawing, 1);
    if (UndoEngineActivate(m_drawing, 0) > 0) return DwgError(5202, __LINE__);
    return S_OK;
}

// The shared body of Undo and Redo, which differ only in the engine function passed as `step`. A
// step counts as done when that function returns more than zero.
HRESULT CDrawingObject::Replay(VARIANT* Times, ZEMO_BOOL* pVal, int (*step)(DrawingStruct*)) {
    HRESULT hr = Checked(pVal);
    if (FAILED(hr)) return hr;
    // Times left out is one step; given, it must be a number.
    LONG count = 1;
    if (!IsMissing(Times) && !VarGetLong(Times, &count, TRUE))
        return gxauto::Said(Err_Report_WrongVariantType(gxauto::kDwgSource, __LINE__, __FILE__),
                            "Times takes a number, not " + gxauto::ShownValue(Times) + ".");
    // This comes before the test of the count, so even a call with Times 0 is refused while a
    // record is open.
    hr = RefuseWhileRecordOpen();
    if (FAILED(hr)) return hr;
    // No step is asked for: nothing moves.
    if (count <= 0) return S_OK;
    // *pVal becomes 1 only when every requested step was done. With Times 3 and two steps on the
    // stack, the first two calls move the drawing, the third returns zero or less, and the answer
    // is S_OK with *pVal still cleared. The two steps done are not taken back.
    for (; count > 0; --count)
        if (step(m_drawing) <= 0) return S_OK;
    *pVal = 1;
    return S_OK;
}

STDMETHODIMP CDrawingObject::Undo(VARIANT* Times, ZEMO_BOOL* pVal) {
    return Replay(Times, pVal, UndoEngineUndo);
}

STDMETHODIMP CDrawingObject::Redo(VARIANT* Times, ZEMO_BOOL* pVal) {
    return Replay(Times, pVal, UndoEngineRedo);
}

STDMETHODIMP CDrawingObject::UndoClear() {
    if (!m_drawing) return Err_Report_ObjectDeleted(gxauto::kDwgSource, __LINE__, __FILE__);
    // The engine is cleared only once this has passed, so a refused call leaves the undo history
    // as it was.
    const HRESULT hr = RefuseWhileRecordOpen();
    if (FAILED(hr)) return hr;
    UndoEngineClear(m_drawing, 0x9F);
    return S_OK;
}

STDMETHODIMP CDrawingObject::AddUndoRecord(BSTR MenuText, UndoRecord** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(gxauto::kDwgSource, __LINE__, __FILE__);
    if (!m_drawing) return Err_Report_ObjectDeleted(gxauto::kDwgSource, __LINE__, __FILE__);
    *pVal = nullptr;
    // One record object serves the Drawing for its whole life. Later calls skip this block and
    // hand out the same object, though each call starts a new record in the engine below.
    if (!m_undoRecord) {
        HRESULT hr = S_OK;
        auto* made = CGXAggObject<CUndoRecordObject>::Create(GetControllingUnknown(), &hr);
        if (!made) return hr == E_OUTOFMEMORY ? Err_Report_OutOfMemory(gxauto::kDwgSource, __LINE__, __FILE__) : hr;
        // The object is stored in m_undoRecord only after Init succeeds. A failed one is deleted
        // and the member stays null, so the next call tries again from the start.
        hr = made->m_contained.Init(this);
        if (FAILED(hr)) {
            delete made;
            return hr;
        }
        m_undoRecord = made;
    }
    // The menu text: at most 63 bytes of the ANSI text, or the language module's default.
    char text[64] = {};
    if (MenuText) {
        const gxauto::AnsiText given(MenuText);
        if (const HRESULT refused = given.Held(gxauto::kDwgSource); FAILED(refused)) return refused;
        const std::string& ansi = given.str();
        // The buffer starts zeroed and at most 63 of its 64 bytes are filled, so the text always
        // ends in a zero. An 80-byte text is cut to its first 63 bytes, and a 10-byte one is
        // copied whole.
        std::memcpy(text, ansi.data(), std::min(ansi.size(), sizeof text - 1));
    } else if (LoadStringA(gxauto::ResourceInstance(), 5009, text, sizeof text) <= 0) {
        text[0] = 0;
    }
    // The record starts only after the text has been accepted, so a refused MenuText opens nothing
    // in the engine.
    kvNotifyEngineStartNotifyRecord(m_drawing, text, 0);
    // The query takes the caller's reference. The Drawing keeps its own hold on the object through
    // m_undoRecord.
    return m_undoRecord->QueryInterface(IID_UndoRecord, reinterpret_cast<void**>(pVal));
}

// ---- saved state, copies, activation, index ---------------------------------------------------------

// The host's drawing object keeps the saved state when there is one (its true is 1); else the
// modified bit does (true is -1).
STDMETHODIMP CDrawingObject::get_Saved(ZEMO_BOOL* pVal) {
    HRESULT hr = Checked(pVal);
    if (FAILED(hr)) return hr;
    IHostDrawing* host = nullptr;
    if (SUCCEEDED(HostDrawingInterface(&host)) && host) {
        INT saved = 0;
        // If the host's call fails without writing `saved`, the answer is 0 (not saved) together
        // with the host's error code.
        hr = host->GetSaved(&saved);
        host->Release();
        *pVal = saved ? 1 : 0;
        return hr;
    }
    *pVal = (DrawingRecFlags(m_drawing) & kModifiedBit) ? 0 : -1;
    return S_OK;
}

STDMETHODIMP CDrawingObject::put_Saved(ZEMO_BOOL value) {
    if (!m_drawing) return Err_Report_ObjectDeleted(gxauto::kDwgSource, __LINE__, __FILE__);
    IHostDrawing* host = nullptr;
    if (SUCCEEDED(HostDrawingInterface(&host)) && host) {
        const HRESULT hr = host->SetSaved(value);
        host->Release();
        return hr;
    }
    // The senses are opposite: a value of -1 (saved) clears the modified bit, and 0 sets it and
    // stamps a new tick. This is reached only without a host drawing object, since otherwise the
    // host takes the value and the bit is not touched here.
    MarkModified(!value);
    return S_OK;
}

void CDrawingObject::MarkModified(bool modified) {
    if (!m_drawing) return;
    if (modified) {
        DrawingRecSetFlags(m_drawing, DrawingRecFlags(m_drawing) | kModifiedBit);
        // Only setting the bit moves the tick. Clearing it leaves the tick of the last change in
        // place.
        DrawingRecSetModTick(m_drawing, GetTickCount());
    } else {
        DrawingRecSetFlags(m_drawing, DrawingRecFlags(m_drawing) & ~kModifiedBit);
    }
}

STDMETHODIMP CDrawingObject::SaveCopyAs(BSTR Filename, VARIANT* Filter) {
    if (!Filename) return Err_Report_InvalidPointer(gxauto::kDwgSource, __LINE__, __FILE__);
    if (!m_drawing) return Err_Report_ObjectDeleted(gxauto::kDwgSource, __LINE__, __FILE__);
    // The drawing's own file stays open for reading while the copy is written.
    const std::string path = PathName();
    // INVALID_HANDLE_VALUE stands both for a drawing without a file and for a file that could not
    // be opened, and neither stops the copy. Each return below has to close the handle if there is
    // one. It is opened with no sharing, so other attempts to open the file fail until then.
    HANDLE own = INVALID_HANDLE_VALUE;
    if (!path.empty())
        own = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool modified = DrawingRecFlags(m_drawing) & kModifiedBit;
    const gxauto::FileNameText name(Filename);
    HRESULT hr = name.Held(gxauto::kDwgSource);
    if (FAILED(hr)) {
        if (own != INVALID_HANDLE_VALUE) CloseHandle(own);
        return hr;
    }
    std::string description;
    hr = gxauto::DescribeFilter(m_application, Filter, gxauto::kDwgSource, description);
    if (FAILED(hr)) {
        if (own != INVALID_HANDLE_VALUE) CloseHandle(own);
        return hr;
    }
    // S_FALSE means Filter was left out. A null description then goes to SaveToFile instead of an
    // empty string.
    const bool described = hr == S_OK;
    // The two zeros are makeCurrent and selectionOnly: the whole drawing is written, and the
    // drawing does not move over to the new file.
    hr = SaveToFile(name.str().c_str(), described ? description.c_str() : nullptr, 0, 0);
    // Writing a copy must not change whether the drawing itself counts as modified, so the state
    // read before the save is put back, after a failed save too. If it was modified, this also
    // stamps a new tick.
    MarkModified(modified);
    if (own != INVALID_HANDLE_VALUE) CloseHandle(own);
    return hr;
}

STDMETHODIMP CDrawingObject::Activate() {
    if (!m_drawing) return Err_Report_ObjectDeleted(gxauto::kDwgSource, __LINE__, __FILE__);
    if (!m_application) return Err_Report_Unexpected(gxauto::kDwgSource, __LINE__, __FILE__);
    LONG handle = 0;
    if (FAILED(get__Handle(&handle))) return Err_Report_Unexpected(gxauto::kDwgSource, __LINE__, __FILE__);
    // The host application's own activation when it offers one.
    IHostApplication* host = nullptr;
    HRESULT hr = m_application->HostInterface(&host);
    if (SUCCEEDED(hr) && host) {
        IUnknown* drawing = nullptr;
        hr = host->ActivateDrawing(handle, &drawing);
        // Only the activation is wanted, so the object handed back is dropped at once, whatever
        // the call returned.
        if (drawing) drawing->Release();
        host->Release();
        if (SUCCEEDED(hr)) return hr;
    }
    // Else the host record's active drawing is set here: the drawing is active, which is success.
    AppStruct* app = AppGetCurrentApp();
    // `hr` may be a success here, when the application answered without giving a host interface.
    // In that case the missing application record is reported as unexpected.
    if (!app) return FAILED(hr) ? hr : Err_Report_Unexpected(gxauto::kDwgSource, __LINE__, __FILE__);
    AppRecSetActiveDrawing(app, static_cast<DrawingStruct*>(I4ToHostHandle(handle)));
    // The failed attempt through the host may have left error information behind. It is cleared so
    // that this success does not carry an old error.
    SetErrorInfo(0, nullptr);
    return S_OK;
}

STDMETHODIMP CDrawingObject::get_Index(LONG* pVal) {
    HRESULT hr = Checked(pVal);
    if (FAILED(hr)) return hr;
    Drawings* drawings = nullptr;
    hr = GetDrawings(&drawings);
    if (FAILED(hr)) return hr;
    // The collection finds the drawing by its host handle in 32-bit form, not by comparing wrapper
    // objects.
    hr = drawings->_FindIndex(HostHandleToI4(m_drawing), pVal);
    drawings->Release();
    return hr;
}

// ---- inserting files, selecting everything ----------------------------------------------------------

STDMETHODIMP CDrawingObject::InsertFile(BSTR Filename, VARIANT* pReserved) {
    if (!Filename) return Err_Report_InvalidPointer(gxauto::kDwgSource, __LINE__, __FILE__);
    if (!m_drawing) return Err_Report_ObjectDeleted(gxauto::kDwgSource, __LINE__, __FILE__);
    const gxauto::FileNameText name(Filename);
    if (name.str().empty()) return S_FALSE;
    if (const HRESULT refused = name.Held(gxauto::kDwgSource); FAILED(refused)) return refused;
    LONG handle = 0;
    const HRESULT hr = get__Handle(&handle);
    if (FAILED(hr)) return hr;
    auto* drawing = static_cast<DrawingStruct*>(I4ToHostHandle(handle));
    AppStruct* app = DrawingRecApp(drawing);
    if (!app) return E_FAIL;
    // With a true pReserved the file is linked as an external reference, else read in.
    int link = 0;
    VarGetBoolean(pReserved, &link);
    // A nonzero return means the file was read or linked. On zero, the host's message becomes the
    // error text, and the general database error is used only when there is no message.
    if (kvCustomRead(app, drawing, name.str().c_str(), 0, 0, 0, 0, link, 1)) return S_OK;
    // The host's reason for the failure.
    char reason[512] = {};
    kvCustomReadGetMessage(reason, sizeof reason);
    if (!*reason) return Err_Report_DbapiFail(gxauto::kDwgSource, __LINE__, __FILE__);
    return GXError(gxauto::kDwgSource, reason, IID_IDrawing, E_FAIL, __LINE__, __FILE__);
}

namespace {

// Select or Unselect of the drawing's Graphics.
HRESULT ChangeSelection(Graphics* graphics, bool select) {
    const HRESULT hr = select ? graphics->Select() : graphics->Unselect();
    // The caller's reference is used up here, whether or not the selection changed, so SelectAll
    // and UnselectAll must not release the collection themselves.
    graphics->Release();
    return hr;
}

} // namespace

STDMETHODIMP CDrawingObject::SelectAll() {
    if (!m_drawing) return Err_Report_ObjectDeleted(gxauto::kDwgSource, __LINE__, __FILE__);
    Graphics* graphics = nullptr;
    const HRESULT hr = get_Graphics(&graphics);
    return FAILED(hr) ? hr : ChangeSelection(graphics, true);
}

STDMETHODIMP CDrawingObject::UnselectAll() {
    if (!m_drawing) return Err_Report_ObjectDeleted(gxauto::kDwgSource, __LINE__, __FILE__);
    Graphics* graphics = nullptr;
    const HRESULT hr = get_Graphics(&graphics);
    return FAILED(hr) ? hr : ChangeSelection(graphics, false);
}

// ---- the relative origin and the render scenes: the host's drawing object's -------------------------

STDMETHODIMP CDrawingObject::get_RelativeOrigin(IVertex** pVal) {
    HRESULT hr = Checked(pVal);
    if (FAILED(hr)) return hr;
    IHostDrawing* host = nullptr;
    hr = HostDrawingInterface(&host);
    // A success code with no interface is also treated as a failure, because the origin can come
    // only from the host's drawing object.
    if (FAILED(hr) || !host) return FAILED(hr) ? hr : E_NOINTERFACE;
    VertexStruct* vertex = VertexNewFromEx(nullptr);
    if (!vertex) {
        host->Release();
        return E_OUTOFMEMORY;
    }
    hr = host->GetRelativeOrigin(vertex);
    host->Release();
    if (FAILED(hr)) {
        // Until the Vertex object takes it over, the vertex belongs to this method and has to be
        // disposed of here.
        VertexDispose(&vertex);
        return hr;
    }
    // The Vertex object owns the vertex from here on.
    IVertex* origin = nullptr;
    hr = VertexObjectFromHost(vertex, &origin, TRUE, m_application);
    if (FAILED(hr) || !origin) return FAILED(hr) ? hr : E_FAIL;
    origin->AddRef();
    *pVal = origin;
    return S_OK;
}

STDMETHODIMP CDrawingObject::RenderScenesGraphicsUpdate(IDispatch* pDisp, ZemoRenderGraphicUpdate flag) {
    if (!m_drawing) return Err_Report_ObjectDeleted(gxauto::kDwgSource, __LINE__, __FILE__);
    IHostDrawing* host = nullptr;
    if (FAILED(HostDrawingInterface(&host)) || !host) return gxauto::NotProvided(gxauto::kDwgSource);
    const HRESULT hr = host->RenderScenesGraphicsUpdate(pDisp, LONG(flag));
    host->Release();
    return hr;
}

STDMETHODIMP CDrawingObject::RenderScenesUpdateChanges() {
    if (!m_drawing) return Err_Report_ObjectDeleted(gxauto::kDwgSource, __LINE__, __FILE__);
    IHostDrawing* host = nullptr;
    if (FAILED(HostDrawingInterface(&host)) || !host) return gxauto::NotProvided(gxauto::kDwgSource);
    const HRESULT hr = host->RenderScenesUpdateChanges();
    host->Release();
    return hr;
}

// ---- the coordinate system -------------------------------------------------------------------------

STDMETHODIMP CDrawingObject::get_UCS(IMatrix** pVal) {
    HRESULT hr = Checked(pVal);
    if (FAILED(hr)) return hr;
    return gxauto::NewMatrixObject(DrawingGetWorkPlaneMatrix(m_drawing), m_application, pVal);
}

STDMETHODIMP CDrawingObject::put_UCS(IMatrix* value) {
    if (!m_drawing) return Err_Report_ObjectDeleted(gxauto::kDwgSource, __LINE__, __FILE__);
    LONG handle = 0;
    if (!value || FAILED(value->get__Handle(&handle)) || !handle)
        return Err_Report_Unexpected(gxauto::kDwgSource, __LINE__, __FILE__);
    const auto* matrix = static_cast<const MatrixStruct*>(I4ToHostHandle(handle));
    if (!matrix) return Err_Report_Unexpected(gxauto::kDwgSource, __LINE__, __FILE__);
    // The check comes before the work plane is touched, so a matrix that is not orthogonal leaves
    // the current coordinate system in place.
    if (!MatrixIsOrtho(matrix)) return Err_Report_MatrixIsNotOrthiogonal(gxauto::kDwgSource, __LINE__, __FILE__);
    WorkPlaneSetMatrix(m_drawing, matrix);
    return S_OK;
}

// ---- edit content ------------------------------------------------------------------------------------

STDMETHODIMP CDrawingObject::StartEditContent(IDispatch* prop, ZemoEditContentModeType* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(gxauto::kDwgSource, __LINE__, __FILE__);
    if (!m_drawing) return Err_Report_ObjectDeleted(gxauto::kDwgSource, __LINE__, __FILE__);
    HRESULT hr = E_INVALIDARG;
    Block* block = nullptr;
    IGraphic* graphic = nullptr;
    // Block is tried first, so an object that answers to both interfaces is edited as a block. A
    // null `prop`, or one with neither interface, is an invalid argument.
    if (prop && SUCCEEDED(prop->QueryInterface(IID_Block, reinterpret_cast<void**>(&block))) && block) {
        hr = gxauto::EditContentStartBlock(m_drawing, block);
        block->Release();
    } else if (prop && SUCCEEDED(prop->QueryInterface(IID_IGraphic, reinterpret_cast<void**>(&graphic))) && graphic) {
        hr = gxauto::EditContentStartGroup(m_drawing, graphic);
        graphic->Release();
    } else {
        return Err_Report_InvalidArg(gxauto::kDwgSource, __LINE__, __FILE__);
    }
    if (FAILED(hr)) return hr;
    // The mode is asked for after the start, not assumed from the kind of object. The result of
    // that query is not checked, and zemoECNo is the answer if it writes nothing.
    int mode = zemoECNo;
    gxauto::EditContentGetMode(m_drawing, &mode);
    *pVal = ZemoEditContentModeType(mode);
    return S_OK;
}

STDMETHODIMP CDrawingObject::FinishEditContent(ZemoEditContentModeType* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(gxauto::kDwgSource, __LINE__, __FILE__);
    if (!m_drawing) return Err_Report_ObjectDeleted(gxauto::kDwgSource, __LINE__, __FILE__);
    int mode = zemoECNo;
    const HRESULT hr = gxauto::EditContentFinish(m_drawing, &mode);
    // On failure *pVal is left as the caller had it, unlike in get_EditContent, which writes a
    // mode even when its query fails.
    if (SUCCEEDED(hr)) *pVal = ZemoEditContentModeType(mode);
    return hr;
}

STDMETHODIMP CDrawingObject::get_EditContent(ZemoEditContentModeType* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(gxauto::kDwgSource, __LINE__, __FILE__);
    if (!m_drawing) return Err_Report_ObjectDeleted(gxauto::kDwgSource, __LINE__, __FILE__);
    int mode = zemoECNo;
    const HRESULT hr = gxauto::EditContentGetMode(m_drawing, &mode);
    *pVal = ZemoEditContentModeType(mode);
    return hr;
}
