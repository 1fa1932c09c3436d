/*
 * Runs an interactive placement tool inside the host. Run collects the host's objects, sets the
 * prompt, connects the events and has CreateTolerance make a hidden graphic that is then taken out
 * of the drawing. MouseMove drags its outline through the kept view; MouseDown puts the graphic
 * back, moves it to the point and records an undo step, or drops it. The runs end in EndTool,
 * which must use the prompt service, application and view before it releases them. The handlers
 * share m_running, m_tolerance, m_dragging and m_view to know which stage the tool is in.
 */
#include "inserttolerance.h"

#include <coredb.h>
#include <hostpalette.h>
#include <hosttoolevents.h>

#include <objbase.h>
#include <olectl.h>
#include <windows.h>

namespace frameplacer {

namespace {

// Ids of strings and bitmaps in this module's resources; a change here needs the same change
// there.
enum : UINT {
    kTextDescription = 101,
    kTextToolTip = 102,
    kTextCaption = 103,
    kTextMenu = 104,
    kTextSubMenu = 105,
    kTextPrompt = 106,
    kTextUndo = 107,
    kTextStatus = 108,
    kTextCategory = 109,
    kBitmapSmall = 201,
    kBitmapLarge = 202,
};
// GetToolInfo appends this straight to the caption, with no bar between them.
constexpr const char16_t* kCommandName = u"#CMD_STGEOMTOLERANCE";

// Every omitted optional argument: "parameter not found".
VARIANT Omitted() {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ERROR;
    v.scode = DISP_E_PARAMNOTFOUND;
    return v;
}

// String `id` of the module; false when it cannot be loaded.
bool LoadText(UINT id, std::u16string& text) {
    char16_t buffer[512];
    // LoadStringW answers the length without the terminator, or 0 when there is no such string. A
    // text longer than 511 characters is cut to fit the buffer.
    const int n = LoadStringW(_pAtlModule->GetModuleInstance(), id, buffer, int(std::size(buffer)));
    if (n <= 0) return false;
    text.assign(buffer, size_t(n));
    return true;
}

// Gives an empty string when the text cannot be loaded, so a missing resource does not fail the
// caller. get_Description calls LoadText itself because it does report that.
std::u16string Text(UINT id) {
    std::u16string text;
    LoadText(id, text);
    return text;
}

// The array an in/out argument holds (through a reference), null when it holds none.
SAFEARRAY** ArrayOf(VARIANT* v) {
    // One level of VARIANT reference is unwrapped first. The array is then either the caller's,
    // reached through pparray, or owned by the VARIANT itself; the address of its pointer is
    // returned in both cases.
    if (v && v->vt == (VT_BYREF | VT_VARIANT)) v = v->pvarVal;
    if (!v || !(v->vt & VT_ARRAY)) return nullptr;
    if (v->vt & VT_BYREF) return v->pparray;
    return &v->parray;
}

// Whether two interfaces are of one object (their IUnknown).
bool SameObject(IUnknown* a, IUnknown* b) {
    // COM promises a stable pointer for IUnknown alone, so two View pointers of one object may
    // differ and must be compared this way. Two nulls count as the same, one null does not.
    if (a == b) return true;
    if (!a || !b) return false;
    CComPtr<IUnknown> ua, ub;
    a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ua));
    b->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ub));
    return ua && ua == ub;
}

// Makes sure a failure is reported: a failing code passes unchanged, a success code becomes
// E_FAIL.
HRESULT Failure(HRESULT hr) {
    return FAILED(hr) ? hr : E_FAIL;
}

// Re-dimensions the argument's array to one element, lower bound 0.
HRESULT ResizeToOne(VARIANT* arg, SAFEARRAY*& array) {
    SAFEARRAY** held = ArrayOf(arg);
    if (!held || !*held) return E_FAIL;
    // The bound is {element count, lower bound}. SafeArrayRedim changes the existing array in
    // place and fails while it is locked.
    SAFEARRAYBOUND one{1, 0};
    const HRESULT hr = SafeArrayRedim(*held, &one);
    if (FAILED(hr)) return hr;
    array = *held;
    return S_OK;
}

// Puts a value into an element, converted to the array's element type.
HRESULT PutValue(SAFEARRAY* array, LONG* index, const VARIANT& value) {
    VARTYPE vt = VT_EMPTY;
    HRESULT hr = SafeArrayGetVartype(array, &vt);
    if (FAILED(hr)) return hr;
    // A VARIANT array takes the value whole, with no conversion.
    if (vt == VT_VARIANT) return SafeArrayPutElement(array, index, const_cast<VARIANT*>(&value));
    CComVariant converted;
    // The element type decides the stored form: LONG 1 becomes VARIANT_TRUE (-1) in a VT_BOOL
    // array and stays 1 in a VT_I4 array.
    if (FAILED(hr = VariantChangeType(&converted, &value, 0, vt))) return hr;
    // SafeArrayPutElement wants strings and interface pointers themselves but other types by
    // address. It copies the string or adds a reference, so converted still frees its own.
    switch (vt) {
    case VT_BSTR:
        return SafeArrayPutElement(array, index, converted.bstrVal);
    case VT_DISPATCH:
    case VT_UNKNOWN:
        return SafeArrayPutElement(array, index, converted.punkVal);
    default:
        // The value members of a VARIANT share one address, so &bVal points at the value whatever
        // its scalar type.
        return SafeArrayPutElement(array, index, &converted.bVal);
    }
}

HRESULT PutText(SAFEARRAY* array, LONG* index, const std::u16string& text) {
    CComVariant v(text.c_str());
    return PutValue(array, index, v);
}

} // namespace

// The outline must end before ClearState, which releases the view and the outline data that ending
// it needs.
CInsertTolerance::~CInsertTolerance() {
    AbandonDrag();
    ClearState();
}

// m_prompt was filled by a query for IID_IHostToolEvents, so the pointer already has that type and
// the casts only recover it. No reference is added; m_prompt keeps the ownership.
IHostToolEvents* CInsertTolerance::PromptService() const {
    return static_cast<IHostToolEvents*>(static_cast<IDispatch*>(m_prompt.p));
}

// Forgets the state without calling the host: it neither ends an outline nor disconnects events.
// Those must be ended before this is called, as Initialize does through EndTool.
void CInsertTolerance::ClearState() {
    m_running = false;
    m_tool.Release();
    m_app.Release();
    m_self.Release();
    m_prompt.Release();
    m_connection = 0;
    m_tolerance.Release();
    m_dragging = false;
    m_outline.Clear();
    m_view.Release();
    m_hostDb = HostDatabase{};
}

// Passes m_self to the service, so both m_prompt and m_self must be set; Run fills them first and
// EndTool clears the prompt before releasing them.
HRESULT CInsertTolerance::Prompt(const std::u16string& text) {
    IHostToolEvents* service = PromptService();
    if (!service) return E_POINTER;
    CComBSTR line(text.c_str());
    return service->SetPrompt(m_self, line, 0);
}

// Carries on after a failure so that the references are released regardless, and keeps the first
// failing code: if both the prompt and the disconnect fail, the prompt's code is returned. With
// nothing held it makes no host calls and answers S_OK, so it may be called twice.
HRESULT CInsertTolerance::EndTool() {
    HRESULT first = S_OK;
    // An outline still on the screen goes with the tool.
    AbandonDrag();
    if (m_prompt) {
        const HRESULT hr = Prompt(u"");
        if (FAILED(hr) && SUCCEEDED(first)) first = hr;
    }
    m_prompt.Release();
    // Disconnecting needs the application, so m_app is released further down.
    if (m_connection != 0 && m_app) {
        const HRESULT hr = m_app->DisconnectEvents(m_connection);
        if (FAILED(hr) && SUCCEEDED(first)) first = hr;
    }
    m_connection = 0;
    m_tolerance.Release();
    m_view.Release();
    m_outline.Clear();
    m_dragging = false;
    // m_self is the object's counted reference to itself. Until it is released the count cannot
    // reach zero, so a run that ended without this would keep the object alive.
    m_self.Release();
    m_tool.Release();
    m_app.Release();
    m_running = false;
    return first;
}

// ---- the add-in tool members ------------------------------------------------------------------------

STDMETHODIMP CInsertTolerance::get_ClassID(BSTR* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    // StringFromCLSID allocates with the COM task allocator while the caller expects a BSTR, hence
    // the copy and the CoTaskMemFree.
    LPOLESTR text = nullptr;
    if (FAILED(StringFromCLSID(CLSID_InsertTolerance, &text)) || !text) return E_FAIL;
    *pVal = SysAllocString(text);
    CoTaskMemFree(text);
    return *pVal ? S_OK : E_FAIL;
}

STDMETHODIMP CInsertTolerance::get_Description(BSTR* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    std::u16string text;
    if (!LoadText(kTextDescription, text)) return E_FAIL;
    *pVal = SysAllocString(text.c_str());
    return S_OK;
}

// Describes one tool, at index 0 of parallel arrays that the host passes in. The five plain arrays
// are resized before the captions are touched, so an unusable argument among them ends the call
// with the captions unchanged.
STDMETHODIMP CInsertTolerance::GetToolInfo(VARIANT* CommandNames, VARIANT* MenuCaptions, VARIANT* StatusPrompts,
                                           VARIANT* ToolTips, VARIANT* Enabled, VARIANT* WantsUpdates, LONG* pCount) {
    SAFEARRAY *names = nullptr, *prompts = nullptr, *tips = nullptr, *enabled = nullptr, *updates = nullptr;
    HRESULT hr = ResizeToOne(CommandNames, names);
    if (SUCCEEDED(hr)) hr = ResizeToOne(StatusPrompts, prompts);
    if (SUCCEEDED(hr)) hr = ResizeToOne(ToolTips, tips);
    if (SUCCEEDED(hr)) hr = ResizeToOne(Enabled, enabled);
    if (SUCCEEDED(hr)) hr = ResizeToOne(WantsUpdates, updates);
    if (FAILED(hr)) return Failure(hr);
    // The captions: a new 1 x 2 text array, (tool, column), in place of the one passed.
    VARIANT* captionsArg = MenuCaptions && MenuCaptions->vt == (VT_BYREF | VT_VARIANT) ? MenuCaptions->pvarVal
                                                                                      : MenuCaptions;
    if (!captionsArg) return E_FAIL;
    // One tool by two columns, both dimensions starting at 0. Column 0 receives the caption and
    // column 1 the category.
    SAFEARRAYBOUND bounds[2] = {{1, 0}, {2, 0}};
    SAFEARRAY* captions = SafeArrayCreate(VT_BSTR, 2, bounds);
    if (!captions) return E_FAIL;
    // The caller's own array pointer is replaced, so the old array is destroyed first. From here
    // the argument owns the new array, and later failures must not free it.
    if (captionsArg->vt == (VT_BYREF | VT_ARRAY | VT_BSTR) && captionsArg->pparray) {
        if (*captionsArg->pparray) SafeArrayDestroy(*captionsArg->pparray);
        *captionsArg->pparray = captions;
    } else if (captionsArg->vt & VT_BYREF) {
        // A reference to some other type cannot hold a text array; the new array has no owner yet
        // and is freed here.
        SafeArrayDestroy(captions);
        return E_FAIL;
    } else {
        VariantClear(captionsArg);
        captionsArg->vt = VT_ARRAY | VT_BSTR;
        captionsArg->parray = captions;
    }
    LONG zero = 0;
    LONG caption0[2] = {0, 0}, caption1[2] = {0, 1};
    // With the texts A, B and C for menu, submenu and caption this gives
    // "A|B|C#CMD_STGEOMTOLERANCE".
    const std::u16string command =
        Text(kTextMenu) + u"|" + Text(kTextSubMenu) + u"|" + Text(kTextCaption) + kCommandName;
    hr = PutText(names, &zero, command);
    if (SUCCEEDED(hr)) hr = PutText(captions, caption0, Text(kTextCaption));
    if (SUCCEEDED(hr)) hr = PutText(prompts, &zero, Text(kTextStatus));
    if (SUCCEEDED(hr)) hr = PutText(tips, &zero, Text(kTextToolTip));
    if (SUCCEEDED(hr)) hr = PutValue(enabled, &zero, CComVariant(LONG(1)));
    if (SUCCEEDED(hr)) hr = PutValue(updates, &zero, CComVariant(LONG(1)));
    if (SUCCEEDED(hr)) hr = PutText(captions, caption1, Text(kTextCategory));
    if (FAILED(hr)) return Failure(hr);
    // The count is written last, so after a failure it keeps the caller's value.
    if (pCount) *pCount = 1;
    return S_OK;
}

// Draws nothing and leaves the result flag as passed; the image is supplied by GetPicture.
STDMETHODIMP CInsertTolerance::CopyBitmap(VARIANT_BOOL, VARIANT_BOOL, VARIANT_BOOL*) {
    return S_OK;
}

// The monochrome flag is ignored; the size flag alone picks between the two bitmaps.
STDMETHODIMP CInsertTolerance::GetPicture(VARIANT_BOOL LargeButtons, VARIANT_BOOL, IDispatch** ppPicture) {
    if (!ppPicture) return S_OK;
    *ppPicture = PaletteBitmapPicture(_pAtlModule->GetModuleInstance(), LargeButtons ? kBitmapLarge : kBitmapSmall);
    return S_OK;
}

// Checked is written only during a run and otherwise keeps the value the host passed in.
STDMETHODIMP CInsertTolerance::UpdateToolStatus(IDispatch*, VARIANT_BOOL*, VARIANT_BOOL* Checked, VARIANT_BOOL* pbOk) {
    if (m_running && Checked) *Checked = VARIANT_TRUE;
    if (pbOk) *pbOk = VARIANT_TRUE;
    return S_OK;
}

STDMETHODIMP CInsertTolerance::Initialize(IDispatch*, VARIANT_BOOL*) {
    // A run still connected ends first: forgetting its connection would leave the events coming.
    if (m_running || m_connection != 0) EndTool();
    AbandonDrag();
    ClearState();
    return S_OK;
}

STDMETHODIMP CInsertTolerance::Terminate(IDispatch*) {
    return S_OK;
}

STDMETHODIMP CInsertTolerance::Run(IDispatch* ThisTool, VARIANT_BOOL* pbOk) {
    // A second Run during a placement changes nothing, pbOk included.
    if (m_running) return S_OK;
    m_dragging = false;
    const std::u16string prompt = Text(kTextPrompt);
    // The tool, its Application and the regen method of the tolerance.
    HRESULT hr = ThisTool ? ThisTool->QueryInterface(IID_Tool, reinterpret_cast<void**>(&m_tool)) : E_POINTER;
    // Taking the address of a CComPtr expects it to be empty, which EndTool and ClearState ensure
    // between runs.
    if (SUCCEEDED(hr)) hr = m_tool->get_Application(&m_app);
    if (SUCCEEDED(hr) && !m_app) hr = E_FAIL;
    CComPtr<RegenMethods> methods;
    CComPtr<RegenMethod> method;
    if (SUCCEEDED(hr)) hr = m_app->get_RegenMethods(&methods);
    if (SUCCEEDED(hr)) {
        CComVariant name(kToleranceMethod);
        hr = methods->get_Item(&name, &method);
        // A host call may succeed and still hand back no object; this is turned into a failure
        // before the pointer is used.
        if (SUCCEEDED(hr) && !method) hr = E_FAIL;
    }
    // No prompt or connection exists yet, so EndTool just releases what was collected.
    if (FAILED(hr)) {
        EndTool();
        return hr;
    }
    // The tool's own dispatch, the prompt service and the prompt.
    hr = QueryInterface(IID_IInsertTolerance, reinterpret_cast<void**>(&m_self));
    if (SUCCEEDED(hr)) hr = m_app->QueryInterface(IID_IHostToolEvents, reinterpret_cast<void**>(&m_prompt));
    if (SUCCEEDED(hr)) hr = Prompt(prompt);
    // The events.
    if (SUCCEEDED(hr) && m_connection == 0) {
        CComVariant mask(kToleranceEventMask);
        LONG connection = 0;
        hr = m_app->ConnectEvents(m_self, &mask, &connection);
        // Stored only on success, since a nonzero value makes EndTool disconnect.
        if (SUCCEEDED(hr)) m_connection = connection;
    }
    if (FAILED(hr)) {
        EndTool();
        return hr;
    }
    // Set before the graphic exists. The mouse handlers also test m_tolerance, so moves and clicks
    // arriving while the page is open place nothing.
    m_running = true;
    hr = CreateTolerance(method);
    // S_FALSE is a success code that FAILED would let through, and pbOk would then be set for a
    // tool that has already ended.
    if (hr == S_FALSE) return S_OK; // the page was cancelled: the tool has ended, the result stays
    if (FAILED(hr)) {
        // Nothing to place: the tool ends here rather than wait for an event with no tolerance.
        EndTool();
        return hr;
    }
    if (pbOk) *pbOk = VARIANT_TRUE;
    return S_OK;
}

// The page works on a graphic's handle, so the graphic is added to the active drawing, edited
// there and then removed. m_tolerance is assigned at the very end: after a failure it stays empty.
HRESULT CInsertTolerance::CreateTolerance(RegenMethod* method) {
    m_hostDb = BindHostDatabase();
    CComPtr<IDrawing> drawing;
    CComPtr<Graphics> graphics;
    HRESULT hr = m_app->get_ActiveDrawing(&drawing);
    if (SUCCEEDED(hr) && !drawing) hr = E_FAIL;
    if (SUCCEEDED(hr)) hr = drawing->get_Graphics(&graphics);
    if (FAILED(hr)) return hr;
    CComVariant type(kToleranceGraphicType), name(kToleranceMethod);
    VARIANT inherit = Omitted(), style = Omitted(), before = Omitted(), after = Omitted();
    CComPtr<IGraphic> graphic;
    hr = graphics->Add(&type, &name, &inherit, &style, &before, &after, &graphic);
    if (SUCCEEDED(hr) && !graphic) hr = E_FAIL;
    // Hidden while it is in the drawing; FinishDrag makes it visible again.
    if (SUCCEEDED(hr)) hr = graphic->put_Visible(VARIANT_FALSE);
    if (SUCCEEDED(hr)) hr = graphic->Update();
    if (FAILED(hr)) return hr;
    // Without the page functions this step is skipped and the tolerance keeps the content it was
    // created with.
    if (m_hostDb.autoPage) {
        CComPtr<Properties> properties;
        CComPtr<Property> selected;
        CComVariant key(u"Selected");
        hr = graphic->get_Properties(&properties);
        if (SUCCEEDED(hr)) hr = properties->get_Item(&key, &selected);
        if (SUCCEEDED(hr) && !selected) hr = E_FAIL;
        CComVariant on(true);
        // The graphic is selected for the duration of the page and deselected once it is accepted.
        if (SUCCEEDED(hr)) hr = selected->put_Value(0, &on);
        LONG entry = 0, handle = 0;
        if (SUCCEEDED(hr)) hr = method->get__TableEntryID(&entry);
        if (SUCCEEDED(hr)) hr = graphic->get__Handle(&handle);
        if (FAILED(hr)) return hr;
        const int answer = m_hostDb.doAutoPage(m_hostDb.currentApp(), entry, 0,
                                               static_cast<GraphicStruct*>(I4ToHostHandle(handle)), 1, 0, 0);
        // An answer of 0 is a cancelled page. The graphic is still in the drawing and must be
        // deleted, and the tool ends here so that Run has just to return.
        if (answer == 0) {
            graphic->put_Deleted(VARIANT_TRUE);
            EndTool();
            return S_FALSE;
        }
        CComVariant off(false);
        hr = selected->put_Value(0, &off);
        if (SUCCEEDED(hr)) hr = graphic->Update();
        if (FAILED(hr)) return hr;
    }
    // Out of the drawing until it is placed.
    LONG index = 0;
    // The index is read right before Remove, which finds the graphic by it, because a position
    // read earlier could have changed.
    hr = graphic->get_Index(&index);
    CComPtr<IGraphic> removed;
    if (SUCCEEDED(hr)) {
        CComVariant at(index);
        hr = graphics->Remove(&at, &removed);
        if (SUCCEEDED(hr) && !removed) hr = E_FAIL;
    }
    // The ID is reset to 0 on the removed graphic, before MouseDown adds it to a drawing again.
    if (SUCCEEDED(hr)) hr = removed->put_ID(0);
    if (FAILED(hr)) return hr;
    m_tolerance = removed;
    return S_OK;
}

// ---- the outline under the cursor and the placement ---------------------------------------------------

HRESULT CInsertTolerance::PlacedCorner(double& x, double& y) {
    CComPtr<BoundingBox> box;
    CComPtr<IVertex> low;
    VARIANT transform = Omitted();
    // BeginDrag and FinishDrag both take their corner from here; if they used different points,
    // the frame would land away from its outline.
    HRESULT hr = m_tolerance->CalcBoundingBox(&transform, &box);
    if (SUCCEEDED(hr) && !box) hr = E_FAIL;
    if (SUCCEEDED(hr)) hr = box->get_Min(&low);
    if (SUCCEEDED(hr) && !low) hr = E_FAIL;
    if (SUCCEEDED(hr)) hr = low->get_X(&x);
    if (SUCCEEDED(hr)) hr = low->get_Y(&y);
    return hr;
}

// DragOutline is called with 0 to begin, 1 to move and 2 to end. The outline begins at the
// corner's screen position and is then moved to the pointer: with the corner at (100, 200) and the
// pointer at (340, 260), it shifts by (240, 60).
HRESULT CInsertTolerance::BeginDrag(double x, double y) {
    if (!m_view || !m_tolerance) return E_UNEXPECTED;
    m_outline.Clear();
    m_outline.vt = VT_ARRAY | VT_R8;
    m_outline.parray = SafeArrayCreateVector(VT_R8, 0, 0);
    if (!m_outline.parray) {
        // Without an array the type must go back to empty, or the VARIANT would claim an array it
        // does not hold.
        m_outline.vt = VT_EMPTY;
        return E_OUTOFMEMORY;
    }
    HRESULT hr = m_tolerance->CreateDragOutline(&m_outline);
    if (FAILED(hr)) return hr;
    m_dragging = true;
    m_tolerance->put_Visible(VARIANT_FALSE);
    // The outline is held by the corner the placement puts on the pointer, so that it shows where the
    // frame will go.
    double x0 = 0, y0 = 0;
    hr = PlacedCorner(x0, y0);
    double sx = 0, sy = 0;
    VARIANT_BOOL shown = VARIANT_FALSE;
    if (SUCCEEDED(hr)) hr = m_view->ViewToScreen(x0, y0, &sx, &sy, &shown);
    CComVariant begin(LONG(0)), move(LONG(1));
    if (SUCCEEDED(hr)) hr = m_view->DragOutline(&m_outline, sx, sy, &begin);
    // With the flag cleared, the next MouseMove starts the outline afresh instead of moving one
    // that never began.
    if (FAILED(hr)) {
        m_dragging = false;
        return hr;
    }
    return m_view->DragOutline(&m_outline, x, y, &move);
}

// Clears the flag first, so a repeated call does nothing. The end position (0, 0) has no effect on
// the graphic, which is not moved here.
void CInsertTolerance::AbandonDrag() {
    if (!m_dragging) return;
    m_dragging = false;
    if (m_view && m_outline.vt != VT_EMPTY) {
        CComVariant end(LONG(2));
        m_view->DragOutline(&m_outline, 0, 0, &end);
    }
    m_outline.Clear();
}

// Expects the graphic to be back in a drawing, as MouseDown arranges. The screen point is
// converted to view and then to world coordinates before the move.
HRESULT CInsertTolerance::FinishDrag(double x, double y) {
    if (!m_view || !m_tolerance) return E_UNEXPECTED;
    if (m_dragging) {
        m_dragging = false;
        CComVariant end(LONG(2));
        m_view->DragOutline(&m_outline, x, y, &end);
    }
    m_outline.Clear();
    double vx = 0, vy = 0, wx = 0, wy = 0, wz = 0;
    HRESULT hr = m_view->ScreenToView(x, y, &vx, &vy);
    if (SUCCEEDED(hr)) hr = m_view->ViewToWorld(vx, vy, 0, &wx, &wy, &wz);
    if (FAILED(hr)) return hr;
    // Stays 0 when the drawing or its UCS cannot be had, which skips the matrix step below without
    // failing the placement.
    LONG ucsHandle = 0;
    {
        CComPtr<IDrawing> drawing;
        CComPtr<IMatrix> ucs;
        if (SUCCEEDED(m_view->get_Drawing(&drawing)) && drawing && SUCCEEDED(drawing->get_UCS(&ucs)) && ucs)
            ucs->get__Handle(&ucsHandle);
    }
    // The corner the outline was held by lands on the point.
    double cx = 0, cy = 0;
    hr = PlacedCorner(cx, cy);
    if (FAILED(hr)) return hr;
    CComVariant rx(cx), ry(cy), rz(0.0);
    CComPtr<IMatrix> moved;
    // The corner is the reference point of the move: with the corner at (1, 2) and the click at
    // (5, 7), the graphic shifts by (4, 5).
    hr = m_tolerance->MoveAbsolute(wx, wy, 0, &rx, &ry, &rz, &moved);
    if (FAILED(hr)) return hr;
    LONG handle = 0;
    // setMatrix is tested by itself because autoPage does not cover it.
    if (m_hostDb.setMatrix && ucsHandle != 0 && SUCCEEDED(m_tolerance->get__Handle(&handle)))
        m_hostDb.setMatrix(static_cast<GraphicStruct*>(I4ToHostHandle(handle)),
                           static_cast<const MatrixStruct*>(I4ToHostHandle(ucsHandle)), 0);
    return m_tolerance->put_Visible(VARIANT_TRUE);
}

// ---- the application's events ----------------------------------------------------------------------
// They answer S_OK whatever the host's calls answered.

STDMETHODIMP CInsertTolerance::MouseMove(IDispatch*, IDispatch* WhichView, IDispatch*, LONG, LONG X, LONG Y,
                                         VARIANT_BOOL* Cancel) {
    if (Cancel) *Cancel = VARIANT_FALSE;
    // m_tolerance is still empty while CreateTolerance runs, so moves during that time are
    // ignored.
    if (!m_running || !m_tolerance || !WhichView) return S_OK;
    CComPtr<View> view;
    if (FAILED(WhichView->QueryInterface(IID_View, reinterpret_cast<void**>(&view))) || !view) return S_OK;
    // The first move chooses the view. If BeginDrag fails before the outline has begun, m_dragging
    // is false and the next move tries again.
    if (!m_dragging) {
        m_view = view;
        BeginDrag(X, Y);
        return S_OK;
    }
    CComVariant move(LONG(1));
    if (SameObject(m_view, view)) {
        m_view->DragOutline(&m_outline, X, Y, &move);
        return S_OK;
    }
    // Into another view: the drag ends in the old one and begins again in the new one.
    AbandonDrag();
    // Reassigned after AbandonDrag, which needs the old view to end the outline there.
    m_view = view;
    BeginDrag(X, Y);
    return S_OK;
}

// Ends the tool whichever button was pressed: button 1 places the tolerance, another one discards
// it.
STDMETHODIMP CInsertTolerance::MouseDown(IDispatch* WhichDrawing, IDispatch* WhichView, IDispatch*, LONG Button,
                                         LONG, LONG X, LONG Y, VARIANT_BOOL* Cancel) {
    if (Cancel) *Cancel = VARIANT_TRUE;
    if (!m_running || !m_tolerance) return S_OK;
    // A click without a move before it places the tolerance in the view clicked.
    if (!m_view && WhichView) WhichView->QueryInterface(IID_View, reinterpret_cast<void**>(&m_view));
    if (Button == 1) {
        CComPtr<IDrawing> drawing;
        CComPtr<Graphics> graphics;
        if (WhichDrawing) WhichDrawing->QueryInterface(IID_IDrawing, reinterpret_cast<void**>(&drawing));
        HRESULT hr = drawing ? drawing->get_Graphics(&graphics) : E_POINTER;
        VARIANT before = Omitted(), after = Omitted();
        // The graphic was taken out by CreateTolerance and must be in the drawing again before it
        // is updated and moved. If this fails, the outline is still up and EndTool removes it.
        if (SUCCEEDED(hr)) hr = graphics->AddGraphic(m_tolerance, &before, &after);
        if (SUCCEEDED(hr)) {
            m_tolerance->Update();
            LONG handle = 0;
            m_tolerance->get__Handle(&handle);
            FinishDrag(X, Y);
            CComPtr<UndoRecord> record;
            CComBSTR text(Text(kTextUndo).c_str());
            // The added graphic is entered in a record of its own, which is closed at once so that
            // later changes stay out of it.
            if (SUCCEEDED(drawing->AddUndoRecord(text, &record)) && record) {
                record->AddGraphic(m_tolerance);
                record->Close();
            }
        }
    } else {
        // The tolerance is discarded: its outline goes, and nothing is done to it or to the drawing.
        AbandonDrag();
    }
    m_tolerance.Release();
    // Must come before EndTool, which releases the view.
    if (m_view) m_view->Refresh();
    EndTool();
    return S_OK;
}

// Placement happens on the press, so the release has nothing left to do.
STDMETHODIMP CInsertTolerance::MouseUp(IDispatch*, IDispatch*, IDispatch*, LONG, LONG, LONG, LONG,
                                       VARIANT_BOOL* Cancel) {
    if (Cancel) *Cancel = VARIANT_TRUE;
    return S_OK;
}

// Cancel is left as the host passed it, so the tool does not hold up the exit.
STDMETHODIMP CInsertTolerance::BeforeExit(IDispatch*, VARIANT_BOOL*) {
    EndTool();
    return S_OK;
}

// Unlike the handlers around it, this one reports a failed EndTool, as E_FAIL whatever the
// original code was.
STDMETHODIMP CInsertTolerance::RunTool(IDispatch*) {
    return FAILED(EndTool()) ? E_FAIL : S_OK;
}

// Lets the close go ahead and gives up the view and the graphic before the drawing goes.
STDMETHODIMP CInsertTolerance::DrawingBeforeClose(IDispatch*, VARIANT_BOOL* Cancel) {
    if (Cancel) *Cancel = VARIANT_FALSE;
    EndTool();
    return S_OK;
}

// A placement does not carry over to another drawing: the tolerance not yet placed is dropped.
STDMETHODIMP CInsertTolerance::DrawingDeactivate(IDispatch*) {
    EndTool();
    return S_OK;
}

// Implemented because the interface declares it; the placement does not depend on the selection.
STDMETHODIMP CInsertTolerance::SelectionChange(IDispatch*, IDispatch*, IDispatch*, IDispatch*) {
    return S_OK;
}

// The placement uses the raw mouse position from MouseMove and MouseDown, so snapped points are
// ignored.
STDMETHODIMP CInsertTolerance::PointSnapped(IDispatch*, IDispatch*, LONG, LONG, IDispatch*, IDispatch*) {
    return S_OK;
}

} // namespace frameplacer
