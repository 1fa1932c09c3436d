/*
 * Runs an interactive tool in which the user picks two figures by mouse and a boolean operation is
 * then carried out on them. The host first calls Initialize, which stores the application and its
 * event service; Run then connects the events, saves and forces the snap modes and shows the
 * prompt and local menu. MouseDown moves PickState from 0 to 1 with the first figure and calls
 * RunBoolean after the second. A ConnectionId of -1 means that no run is going on. Per-object data
 * sits in m_figure, the rest in one ToolState shared by the module, and the ways out of a run meet
 * in EndRun.
 */
#include "planefigure.h"

#include "capture/capture.h"
#include "tool/driver.h"
#include "tool/localtext.h"
#include "tool/resultgraphic.h"
#include "tool/snapmodes.h"

#include <hostpalette.h>
#include <hosttoolevents.h>

#include <olectl.h>
#include <windows.h>

namespace regionbool {

namespace {

// The texts of the tool table and the run.
enum : int32_t {
    kTextFirstPrompt = 106,
    kTextDescription = 115,
    kTextFinish = 116,
    // First of nine consecutive string ids, 129 to 137, that Initialize loads by adding an offset;
    // a new text must not be put between them.
    kTextTypeGraphic = 129,
    kTextSecondPrompt = 138,
};

// String resource ids of one tool, turned into text by GetToolInfo.
struct ToolRow {
    int32_t command, caption, prompt, tooltip;
};
// The position in this table is the tool's index: GetToolInfo reports row i at index i, and
// ToolMode is later compared with the index the host's Tool object gives.
constexpr ToolRow kTools[kToolCount] = {{101, 102, 104, 105}, {107, 108, 109, 110}, {111, 112, 113, 114}};
constexpr int32_t kTextCategory = 103;
// Goes into the second column of the status prompts, beside the prompt text of the same tool.
constexpr const char16_t* kHelpIds[kToolCount] = {u"29676", u"29677", u"29678"};
// Indexed by ToolMode, which can be -1, so ShowLocalMenu checks the range before it reads here.
constexpr const char16_t* kMenuHelpIds[kToolCount] = {u"95140", u"95141", u"95142"};
// The arrays GetToolInfo re-dimensions: 0..3, and (0..2, 0..3).
constexpr ULONG kTableRows = 4;
constexpr ULONG kTableColumns = 3;

// The VARIANT an argument stands for: the one it refers to when it is a reference to a VARIANT.
VARIANT* Target(VARIANT* v) {
    // Unwraps one level only, and yields null when the reference itself is null, so callers test
    // the result again.
    return v && v->vt == (VT_BYREF | VT_VARIANT) ? v->pvarVal : v;
}

// The pointer is borrowed, without an added reference. A VT_UNKNOWN value is handed out as
// IDispatch too, which holds only as long as callers do nothing but QueryInterface on it, as they
// do here.
IDispatch* DispatchOf(VARIANT* v) {
    v = Target(v);
    if (!v) return nullptr;
    if (v->vt == VT_DISPATCH || v->vt == VT_UNKNOWN) return v->pdispVal;
    if (v->vt == (VT_BYREF | VT_DISPATCH) || v->vt == (VT_BYREF | VT_UNKNOWN)) return v->ppdispVal ? *v->ppdispVal : nullptr;
    return nullptr;
}

// Converts into a separate VARIANT, so the host's argument stays as it was. The output is
// initialised before anything can fail. Callers ask only for scalar types, which is why none of
// them clears the result.
bool Coerce(VARIANT* v, VARTYPE vt, VARIANT& out) {
    VariantInit(&out);
    v = Target(v);
    return v && SUCCEEDED(VariantChangeType(&out, v, 0, vt));
}

// A null, omitted or inconvertible argument counts as false.
bool TruthOf(VARIANT* v) {
    VARIANT b;
    return Coerce(v, VT_BOOL, b) && b.boolVal != VARIANT_FALSE;
}

// The fallback lets a caller tell a missing number from a real one: DoLMCommand passes -1 because
// 0 is a valid command.
LONG LongOf(VARIANT* v, LONG otherwise) {
    VARIANT n;
    return Coerce(v, VT_I4, n) ? n.lVal : otherwise;
}

double DoubleOf(VARIANT* v) {
    VARIANT d;
    return Coerce(v, VT_R8, d) ? d.dblVal : 0.0;
}

// Writes a Boolean into an in/out argument: through its reference when it has one.
void SetBool(VARIANT* v, bool value) {
    if (!v) return;
    const VARIANT_BOOL b = value ? VARIANT_TRUE : VARIANT_FALSE;
    // Typed references are handled before Target, since the value has to land in the caller's own
    // variable. VARIANT_TRUE is -1, so the integer forms receive -1 and not 1.
    if (v->vt == (VT_BYREF | VT_BOOL)) {
        if (v->pboolVal) *v->pboolVal = b;
        return;
    }
    if (v->vt == (VT_BYREF | VT_I2)) {
        if (v->piVal) *v->piVal = b;
        return;
    }
    if (v->vt == (VT_BYREF | VT_I4)) {
        if (v->plVal) *v->plVal = b;
        return;
    }
    // Without a typed reference the VARIANT itself is replaced: clearing it frees what it held
    // before it becomes a VT_BOOL.
    v = Target(v);
    if (!v) return;
    VariantClear(v);
    v->vt = VT_BOOL;
    v->boolVal = b;
}

// The result is a pure output slot: VariantInit overwrites it without freeing, because its
// previous contents may be uninitialised.
void SetResultEmpty(VARIANT* result) {
    if (result) VariantInit(result);
}

// A one-dimensional or two-dimensional array of VARIANTs put into an in/out argument in place of what
// it held. False when the argument cannot take it.
SAFEARRAY* Redim(VARIANT* arg, UINT dims) {
    VARIANT* target = Target(arg);
    // A typed reference is refused, because the new array is stored in the VARIANT itself as
    // VT_ARRAY | VT_VARIANT.
    if (!target || (target->vt & VT_BYREF)) return nullptr;
    // With dims 1 only the first bound is used, giving indexes 0..3; with dims 2 the column comes
    // first, so an element is addressed as {column, row}.
    SAFEARRAYBOUND bounds[2] = {{dims == 2 ? kTableColumns : kTableRows, 0}, {kTableRows, 0}};
    SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, dims, bounds);
    if (!array) return nullptr;
    // Cleared only once the new array exists, so a failed allocation leaves the argument
    // unchanged. From here on the argument owns the array and the returned pointer is only
    // borrowed.
    VariantClear(target);
    target->vt = VT_ARRAY | VT_VARIANT;
    target->parray = array;
    return array;
}

// `index` points to one LONG for a one-dimensional array and to two for a table.
// SafeArrayPutElement stores a copy, so the local string can be freed on return.
void PutText(SAFEARRAY* array, LONG* index, const std::u16string& text) {
    CComVariant v(text.c_str());
    SafeArrayPutElement(array, index, &v);
}

void PutBool(SAFEARRAY* array, LONG index, bool value) {
    CComVariant v(value);
    SafeArrayPutElement(array, &index, &v);
}

// The null test lets the restoring paths call this without caring about the outcome; they ignore
// the HRESULT and carry on with the next property.
HRESULT SetProperty(IGraphic* graphic, const char16_t* name, const VARIANT& value) {
    return graphic ? SetGraphicProperty(graphic, name, value) : E_POINTER;
}

// Bitmap resource `id` of the module as a picture object; null when it cannot be loaded.
IDispatch* LoadToolPicture(UINT id) {
    return PaletteBitmapPicture(_pAtlModule->GetModuleInstance(), id);
}

} // namespace

// Created at the first call and shared by all PlaneFigure objects of the module, so what one
// object stores here the others see.
ToolState& ModuleToolState() {
    static ToolState state;
    return state;
}

CPlaneFigure::~CPlaneFigure() {
    m_figure.ToolEvents.Release();
    ModuleToolState().HostApp.Release();
}

// No query is made here: the casts are valid because Initialize obtained this very pointer by
// asking for IID_IHostToolEvents. It is null before that, which Prompt and ShowLocalMenu treat as
// nothing to do.
IHostToolEvents* CPlaneFigure::Service() const {
    return static_cast<IHostToolEvents*>(static_cast<IDispatch*>(m_figure.ToolEvents.p));
}

// The object is passed as its _PlaneFigure interface, the same one Run gives to ConnectEvents.
// Paths that end a run send an empty text.
void CPlaneFigure::Prompt(const std::u16string& text) {
    IHostToolEvents* service = Service();
    if (!service) return;
    CComBSTR line(text.c_str());
    service->SetPrompt(static_cast<_PlaneFigure*>(this), line, 0);
}

void CPlaneFigure::ShowLocalMenu(bool show) {
    IHostToolEvents* service = Service();
    if (!service) return;
    IDispatch* self = static_cast<_PlaneFigure*>(this);
    if (!show) {
        VARIANT omitted;
        VariantInit(&omitted);
        // DISP_E_PARAMNOTFOUND in a VT_ERROR variant is the Automation form of an omitted optional
        // argument; each of the four parameters gets its own copy.
        omitted.vt = VT_ERROR;
        omitted.scode = DISP_E_PARAMNOTFOUND;
        VARIANT a = omitted, b = omitted, c = omitted, d = omitted;
        service->SetLocalMenu(self, 0, &a, &b, &c, &d, 0);
        return;
    }
    const std::u16string finish = LoadLocalText(kTextFinish);
    const int mode = m_figure.ToolMode;
    // Depends on ToolMode being set already; a mode outside the table, such as -1, gives an empty
    // help id.
    const std::u16string help = mode >= 0 && mode < kToolCount ? kMenuHelpIds[mode] : u"";
    CComVariant captions, texts, enabled, checked;
    captions.vt = VT_ARRAY | VT_BSTR;
    captions.parray = SafeArrayCreateVector(VT_BSTR, 0, 1);
    // One row by two columns: {0, 0} takes the caption and {0, 1} the help id.
    SAFEARRAYBOUND bounds[2] = {{1, 0}, {2, 0}};
    texts.vt = VT_ARRAY | VT_BSTR;
    texts.parray = SafeArrayCreate(VT_BSTR, 2, bounds);
    enabled.vt = checked.vt = VT_ARRAY | VT_BOOL;
    enabled.parray = SafeArrayCreateVector(VT_BOOL, 0, 1);
    checked.parray = SafeArrayCreateVector(VT_BOOL, 0, 1);
    // If one allocation fails the menu is left as it was; the CComVariants free the arrays that
    // were made.
    if (!captions.parray || !texts.parray || !enabled.parray || !checked.parray) return;
    LONG zero = 0;
    LONG textAt[2] = {0, 0}, helpAt[2] = {0, 1};
    CComBSTR caption(finish.c_str()), helpText(help.c_str());
    // For an array of BSTR the string itself is passed, not its address, and a copy is stored;
    // that is why the same caption can go into two arrays.
    SafeArrayPutElement(captions.parray, &zero, caption.m_str);
    SafeArrayPutElement(texts.parray, textAt, caption.m_str);
    SafeArrayPutElement(texts.parray, helpAt, helpText.m_str);
    VARIANT_BOOL on = VARIANT_TRUE, off = VARIANT_FALSE;
    SafeArrayPutElement(enabled.parray, &zero, &on);
    SafeArrayPutElement(checked.parray, &zero, &off);
    service->SetLocalMenu(self, 1, &captions, &texts, &enabled, &checked, -1);
}

// Can be called repeatedly: the id becomes -1 even when the host's call fails or there is no
// application, so the object no longer counts as running.
void CPlaneFigure::Disconnect() {
    ToolState& tool = ModuleToolState();
    if (m_figure.ConnectionId != -1 && tool.HostApp) tool.HostApp->DisconnectEvents(m_figure.ConnectionId);
    m_figure.ConnectionId = -1;
}

// Undoes the marking of the picks: the first figure is marked by colour, the second by selection.
// It changes no state of its own, so callers may run it early for a refresh and again through
// EndRun, as long as the figures are still held.
void CPlaneFigure::RestoreGraphics() {
    if (m_figure.FirstGraphic) {
        SetProperty(m_figure.FirstGraphic, u"PenColor", CComVariant(LONG(m_figure.SavedPenColor)));
        SetProperty(m_figure.FirstGraphic, u"BrushColor", CComVariant(LONG(m_figure.SavedBrushColor)));
    }
    if (m_figure.SecondGraphic) SetProperty(m_figure.SecondGraphic, u"Selected", CComVariant(false));
}

// The flag is dropped before the call, so the saved modes go back once per run. A later EndRun
// without a new run would otherwise overwrite snap modes the user has chosen since.
void CPlaneFigure::RestoreSnapOnce() {
    if (!m_snapForced) return;
    m_snapForced = false;
    RestoreSnapModes(ModuleToolState().HostApp, m_figure.SavedSnapModes);
}

// The order matters: both restoring steps read the graphics, the saved values and the application,
// so they come before ReleaseAll. Disconnecting, the prompt and the menu are left to the callers.
void CPlaneFigure::EndRun() {
    RestoreGraphics();
    RestoreSnapOnce();
    ModuleToolState().PickState = 0;
    ReleaseAll(m_figure, ModuleToolState());
}

// Ends a run from outside, for the drawing events and for a second pick that fails without being
// rejected. The marking is undone before the refresh so that the view shows the original colours,
// and the refresh comes before EndRun, which hands the shared state to ReleaseAll. `result` may be
// null.
HRESULT CPlaneFigure::Abandon(VARIANT* result) {
    SetResultEmpty(result);
    ToolState& tool = ModuleToolState();
    RestoreGraphics();
    tool.PickState = 0;
    Prompt(u"");
    Disconnect();
    ShowLocalMenu(false);
    if (tool.ActiveView) tool.ActiveView->Refresh();
    EndRun();
    return S_OK;
}

// ---- the add-in tool protocol ------------------------------------------------------------------------------

STDMETHODIMP CPlaneFigure::get_nClick(SHORT* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = m_figure.nClick;
    return S_OK;
}

STDMETHODIMP CPlaneFigure::put_nClick(SHORT value) {
    m_figure.nClick = value;
    return S_OK;
}

STDMETHODIMP CPlaneFigure::GetPicture(VARIANT* LargeImage, VARIANT*, IDispatch** ppPicture) {
    if (!ppPicture) return E_POINTER;
    *ppPicture = LoadToolPicture(TruthOf(LargeImage) ? 102 : 101);
    return S_OK;
}

STDMETHODIMP CPlaneFigure::GetLMPicture(IDispatch** ppPicture) {
    if (!ppPicture) return E_POINTER;
    *ppPicture = LoadToolPicture(103);
    return S_OK;
}

STDMETHODIMP CPlaneFigure::get_Description(BSTR* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = SysAllocString(LoadLocalText(kTextDescription).c_str());
    return S_OK;
}

// Only a null pbOk is an error. A Tool argument that is no tool, or an application without the
// event service, is reported as S_OK with pbOk false.
STDMETHODIMP CPlaneFigure::Initialize(VARIANT* Tool, VARIANT_BOOL* pbOk) {
    if (!pbOk) return E_POINTER;
    *pbOk = VARIANT_FALSE;
    ToolState& tool = ModuleToolState();
    CComQIPtr<::Tool, &IID_Tool> thisTool(DispatchOf(Tool));
    CComPtr<IApplication> app;
    if (!thisTool || FAILED(thisTool->get_Application(&app)) || !app) return S_OK;
    CComPtr<IUnknown> events;
    // The slot is typed IUnknown but receives the IHostToolEvents pointer; Service relies on that
    // when it casts back.
    if (FAILED(app->QueryInterface(IID_IHostToolEvents, reinterpret_cast<void**>(&events))) || !events) return S_OK;
    // Stored only after both lookups succeeded, so a failed call keeps the earlier application and
    // service.
    tool.HostApp = app;
    m_figure.ToolEvents = events;
    // The order has to follow the string ids: TypeGraphic takes 129, TypeData 131 and TypeSurface
    // 137.
    std::u16string* const words[] = {&tool.TypeGraphic, &tool.TypeArc,    &tool.TypeData,
                                     &tool.TypeCircle,  &tool.TypeText,   &tool.TypeNone,
                                     &tool.TypeInsert,  &tool.TypeSolid,  &tool.TypeSurface};
    for (int i = 0; i < 9; ++i)
        *words[i] = LoadLocalText(kTextTypeGraphic + i);
    tool.SecondPrompt = LoadLocalText(kTextSecondPrompt);
    // A host that initialises the object again for another of its tools while a run is connected
    // keeps that run: forgetting its connection would leave the events coming with nobody to end them.
    if (m_figure.ConnectionId == -1) m_figure.ToolMode = -1;
    *pbOk = VARIANT_TRUE;
    return S_OK;
}

STDMETHODIMP CPlaneFigure::UpdateToolStatus(VARIANT* Tool, VARIANT* Enabled, VARIANT* Checked, VARIANT_BOOL* pbOk) {
    if (pbOk) *pbOk = VARIANT_FALSE;
    ToolState& tool = ModuleToolState();
    // Before Initialize the tool's own Application answers.
    CComPtr<IApplication> app = tool.HostApp;
    CComQIPtr<::Tool, &IID_Tool> thisTool(DispatchOf(Tool));
    // Used for this call only and not stored; Initialize alone sets HostApp.
    if (!app && thisTool) thisTool->get_Application(&app);
    if (!app) return E_UNEXPECTED;
    CComPtr<IDrawing> drawing;
    CComPtr<Graphics> graphics;
    LONG count = 0;
    HRESULT hr = app->get_ActiveDrawing(&drawing);
    if (SUCCEEDED(hr)) hr = drawing->get_Graphics(&graphics);
    if (SUCCEEDED(hr)) hr = graphics->get_Count(&count);
    if (FAILED(hr)) return hr;
    // The operation needs two figures, so a drawing with a single graphic leaves the tool
    // disabled.
    SetBool(Enabled, count > 1);
    bool checked = false;
    // The Tool argument is required only during a run, for its index. With tool 1 running, a
    // question about tool 2 is answered unchecked.
    if (m_figure.ConnectionId != -1) {
        LONG index = -1;
        if (!thisTool) return E_INVALIDARG;
        if (FAILED(hr = thisTool->get_Index(&index))) return hr;
        checked = index == m_figure.ToolMode;
    }
    SetBool(Checked, checked);
    if (pbOk) *pbOk = VARIANT_TRUE;
    return S_OK;
}

// Works as a switch: without a connection it starts a run for the given tool, and with one it ends
// the run. It needs the application stored by Initialize.
STDMETHODIMP CPlaneFigure::Run(VARIANT* Tool, VARIANT_BOOL* pbOk) {
    if (pbOk) *pbOk = VARIANT_FALSE;
    ToolState& tool = ModuleToolState();
    if (!tool.HostApp) return E_UNEXPECTED;
    {
        // Clearing the selection is best effort; a missing drawing does not stop the run from
        // starting.
        CComPtr<IDrawing> drawing;
        CComPtr<Graphics> graphics;
        if (SUCCEEDED(tool.HostApp->get_ActiveDrawing(&drawing)) && SUCCEEDED(drawing->get_Graphics(&graphics)))
            graphics->Unselect();
    }
    m_figure.CreatedCount = 0;
    if (m_figure.ConnectionId == -1) {
        CComQIPtr<::Tool, &IID_Tool> thisTool(DispatchOf(Tool));
        LONG index = -1;
        if (!thisTool) return E_INVALIDARG;
        HRESULT hr = thisTool->get_Index(&index);
        if (FAILED(hr)) return hr;
        CComVariant mask(kToolEventMask);
        LONG connection = -1;
        hr = tool.HostApp->ConnectEvents(static_cast<_PlaneFigure*>(this), &mask, &connection);
        if (FAILED(hr)) return hr;
        m_figure.ConnectionId = connection;
        // Set before ShowLocalMenu, which picks the menu's help id by it.
        m_figure.ToolMode = index;
        tool.PickState = 0;
        ShowLocalMenu(true);
        Prompt(LoadLocalText(kTextFirstPrompt));
        LONG snaps = 0;
        if (FAILED(hr = tool.HostApp->get_SnapModes(&snaps))) return hr;
        m_figure.SavedSnapModes = snaps;
        // Set after the old modes are saved but before the new ones are forced, so EndRun also
        // restores them when forcing fails.
        m_snapForced = true;
        return ForceSnapModes(tool.HostApp, m_figure.SavedSnapModes);
    }
    // The tool is running: this ends the run, whichever tool it names.
    Disconnect();
    ShowLocalMenu(false);
    m_figure.ToolMode = -1;
    Prompt(u"");
    EndRun();
    return S_OK;
}

// pCount stays 0 until the whole table is written, so a failure announces no tools.
STDMETHODIMP CPlaneFigure::GetToolInfo(VARIANT* CommandNames, VARIANT* MenuCaptions, VARIANT* StatusPrompts,
                                       VARIANT* ToolTips, VARIANT* Enabled, VARIANT* WantsUpdates, LONG* pCount) {
    if (!pCount) return E_POINTER;
    *pCount = 0;
    SAFEARRAY* names = Redim(CommandNames, 1);
    SAFEARRAY* captions = Redim(MenuCaptions, 2);
    SAFEARRAY* prompts = Redim(StatusPrompts, 2);
    SAFEARRAY* tips = Redim(ToolTips, 1);
    SAFEARRAY* enabled = Redim(Enabled, 1);
    SAFEARRAY* updates = Redim(WantsUpdates, 1);
    if (!names || !captions || !prompts || !tips || !enabled || !updates) return DISP_E_TYPEMISMATCH;
    for (LONG i = 0; i < kToolCount; ++i) {
        const ToolRow& row = kTools[i];
        LONG at = i;
        // Column first, then tool. Tool 2, for example, gets caption 112 at {0, 2} and the common
        // category 103 at {1, 2}.
        LONG column0[2] = {0, i}, column1[2] = {1, i};
        PutText(names, &at, LoadLocalText(row.command));
        PutText(captions, column0, LoadLocalText(row.caption));
        PutText(captions, column1, LoadLocalText(kTextCategory));
        PutText(prompts, column0, LoadLocalText(row.prompt));
        PutText(prompts, column1, kHelpIds[i]);
        PutText(tips, &at, LoadLocalText(row.tooltip));
        PutBool(enabled, i, true);
        PutBool(updates, i, false);
    }
    *pCount = kToolCount;
    return S_OK;
}

// ---- the application's events ------------------------------------------------------------------------------

STDMETHODIMP CPlaneFigure::RunTool(VARIANT*, VARIANT* pResult) {
    return Abandon(pResult);
}

STDMETHODIMP CPlaneFigure::BeforeExit(VARIANT*, VARIANT*, VARIANT* pResult) {
    SetResultEmpty(pResult);
    ToolState& tool = ModuleToolState();
    HRESULT hr = S_OK;
    // Does the work of Disconnect by hand because the host's HRESULT is returned from this
    // handler.
    if (m_figure.ConnectionId != -1 && tool.HostApp) hr = tool.HostApp->DisconnectEvents(m_figure.ConnectionId);
    m_figure.ConnectionId = -1;
    EndRun();
    return hr;
}

STDMETHODIMP CPlaneFigure::DrawingNew(VARIANT*, VARIANT* pResult) {
    return Abandon(pResult);
}

STDMETHODIMP CPlaneFigure::DrawingOpen(VARIANT*, VARIANT* pResult) {
    return Abandon(pResult);
}

STDMETHODIMP CPlaneFigure::DrawingActivate(VARIANT*, VARIANT* pResult) {
    return Abandon(pResult);
}

STDMETHODIMP CPlaneFigure::DrawingDeactivate(VARIANT*, VARIANT* pResult) {
    return Abandon(pResult);
}

STDMETHODIMP CPlaneFigure::DrawingBeforeClose(VARIANT*, VARIANT*, VARIANT* pResult) {
    return Abandon(pResult);
}

STDMETHODIMP CPlaneFigure::DrawingBeforeSave(VARIANT*, VARIANT*, VARIANT*, VARIANT* pResult) {
    // Abandon puts the original colours back before it returns, so the highlight is gone from the
    // first figure by then.
    return Abandon(pResult);
}

// Each click renews the drawing and view pointers, then acts on PickState: 0 picks the first
// figure, otherwise the second. A failed pick with PickRejected set keeps the run alive for
// another try; any other failed pick ends it.
STDMETHODIMP CPlaneFigure::MouseDown(VARIANT* WhichDrawing, VARIANT* WhichView, VARIANT*, VARIANT* Button, VARIANT*,
                                     VARIANT* x, VARIANT* y, VARIANT* Cancel, VARIANT* pResult) {
    SetResultEmpty(pResult);
    ToolState& tool = ModuleToolState();
    if (!tool.HostApp) return E_UNEXPECTED;
    // Released first because the getters below write straight into the pointers without releasing
    // what they held.
    tool.HostDrawings.Release();
    tool.ActiveDrawing.Release();
    tool.DrawingGraphics.Release();
    tool.DrawingViews.Release();
    tool.ActiveView.Release();
    HRESULT hr = tool.HostApp->get_Drawings(&tool.HostDrawings);
    if (FAILED(hr)) return hr;
    IDispatch* drawing = DispatchOf(WhichDrawing);
    IDispatch* view = DispatchOf(WhichView);
    if (!drawing || !view) return E_INVALIDARG;
    if (FAILED(hr = drawing->QueryInterface(IID_IDrawing, reinterpret_cast<void**>(&tool.ActiveDrawing)))) return hr;
    if (FAILED(hr = tool.ActiveDrawing->get_Graphics(&tool.DrawingGraphics))) return hr;
    if (FAILED(hr = tool.ActiveDrawing->get_Views(&tool.DrawingViews))) return hr;
    if (FAILED(hr = view->QueryInterface(IID_View, reinterpret_cast<void**>(&tool.ActiveView)))) return hr;
    double width = 0;
    if (FAILED(hr = tool.ActiveView->get_ViewWidth(&width))) return hr;
    // The tolerance shrinks with a strongly zoomed view: a width of 10 gives 1e-7, a width of
    // 0.0005 gives 1e-9.
    tool.Epsilon = width >= 0.001 ? 1e-7 : 1e-9;
    if (FAILED(hr = tool.ActiveView->ScreenToView(DoubleOf(x), DoubleOf(y), &tool.ClickX, &tool.ClickY))) return hr;
    // Only button value 1 picks. Other buttons are left to the host by answering Cancel false, and
    // the run goes on unchanged.
    if (LongOf(Button, 0) != 1) {
        SetBool(Cancel, false);
        return S_OK;
    }
    // Set before the pick so that it holds on each of the exits below.
    SetBool(Cancel, true);
    if (tool.PickState == 0) {
        if (PickFigure(m_figure, tool, 0)) {
            Prompt(u"");
            Prompt(tool.SecondPrompt);
            tool.PickState = 1;
            return S_OK;
        }
        tool.PickState = 0;
        // The pick can fail after the figure has been stored, so its colours are put back before
        // the view is redrawn.
        if (m_figure.FirstGraphic) {
            SetProperty(m_figure.FirstGraphic, u"PenColor", CComVariant(LONG(m_figure.SavedPenColor)));
            SetProperty(m_figure.FirstGraphic, u"BrushColor", CComVariant(LONG(m_figure.SavedBrushColor)));
        }
        if (tool.ActiveView) tool.ActiveView->Refresh();
        // The flag is consumed here; the run stays connected with PickState 0 and the next click
        // tries again.
        if (tool.PickRejected) {
            tool.PickRejected = false;
            return S_OK;
        }
        Prompt(u"");
        Disconnect();
        ShowLocalMenu(false);
        EndRun();
        return S_OK;
    }
    if (PickFigure(m_figure, tool, 1)) {
        tool.PickState = 0;
        // Must precede the reading of PenColor below, which would otherwise save the highlight
        // colour as the figure's own.
        RestoreGraphics();
        Prompt(u"");
        // Disconnected before RunBoolean, so the operation runs with the object no longer signed
        // up for events.
        Disconnect();
        if (m_figure.FirstGraphic) {
            CComPtr<Property> pen;
            CComVariant colour;
            if (SUCCEEDED(PropertyOf(m_figure.FirstGraphic, u"PenColor", pen)) && SUCCEEDED(pen->get_Value(0, &colour)) &&
                SUCCEEDED(colour.ChangeType(VT_I4)))
                m_figure.SavedPenColor = colour.lVal;
            // Keeps the Property object itself, not its value; the variant holds its own reference
            // to it.
            CComPtr<Property> style;
            if (SUCCEEDED(PropertyOf(m_figure.FirstGraphic, u"PenStyle", style)))
                m_figure.SavedPenStyle = CComVariant(static_cast<IDispatch*>(style.p));
        }
        RunBoolean(m_figure, tool);
        m_figure.nClick = 0;
        ShowLocalMenu(false);
        tool.PickState = 0;
        // The operation released the graphics; the snap modes go back as the run found them.
        EndRun();
        return S_OK;
    }
    // The first figure stays picked and PickState stays 1: only the second is deselected, and the
    // first gets its highlight again because RestoreGraphics or the pick may have altered the
    // marking.
    if (tool.PickRejected) {
        tool.PickRejected = false;
        if (m_figure.SecondGraphic) SetProperty(m_figure.SecondGraphic, u"Selected", CComVariant(false));
        if (m_figure.FirstGraphic) SetProperty(m_figure.FirstGraphic, u"PenColor", CComVariant(kHighlightColour));
        if (tool.ActiveView) tool.ActiveView->Refresh();
        return S_OK;
    }
    // pResult was already emptied at the top, so null is passed.
    return Abandon(nullptr);
}

STDMETHODIMP CPlaneFigure::Cancel(VARIANT* DoItPlease, VARIANT* CanCancel, VARIANT* pResult) {
    SetResultEmpty(pResult);
    ToolState& tool = ModuleToolState();
    // With DoItPlease false this is only a question: the run is untouched and CanCancel is
    // answered true.
    if (TruthOf(DoItPlease)) {
        if (m_figure.FirstGraphic) {
            RestoreGraphics();
            if (tool.ActiveView) tool.ActiveView->Refresh();
        }
        if (m_figure.ConnectionId != -1) {
            Prompt(u"");
            Disconnect();
            ShowLocalMenu(false);
            m_figure.ToolMode = -1;
        }
        // Also reached without a connection, where the one-time snap flag keeps it from restoring
        // modes twice.
        EndRun();
    }
    SetBool(CanCancel, true);
    return S_OK;
}

STDMETHODIMP CPlaneFigure::UpdateUndo(VARIANT* AllowsUndo, VARIANT* pResult) {
    SetResultEmpty(pResult);
    SetBool(AllowsUndo, false);
    return S_OK;
}

STDMETHODIMP CPlaneFigure::DoLMCommand(VARIANT* cmdInd, VARIANT* pResult) {
    SetResultEmpty(pResult);
    // Command 0 is the single entry ShowLocalMenu offers; an unreadable index becomes -1 and is
    // ignored.
    if (LongOf(cmdInd, -1) != 0) return S_OK;
    ToolState& tool = ModuleToolState();
    if (m_figure.ConnectionId != -1) {
        Prompt(u"");
        Disconnect();
        m_figure.ToolMode = -1;
        tool.PickState = 0;
        ShowLocalMenu(false);
    }
    // Undone ahead of EndRun so that the refresh, which needs ActiveView, already shows the
    // original colours.
    RestoreGraphics();
    if (tool.ActiveView) tool.ActiveView->Refresh();
    EndRun();
    return S_OK;
}

STDMETHODIMP CPlaneFigure::BeforeDoubleClick(VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT* Cancel, VARIANT* pResult) {
    SetResultEmpty(pResult);
    SetBool(Cancel, true);
    return S_OK;
}

STDMETHODIMP CPlaneFigure::MouseUp(VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT* Cancel,
                                   VARIANT* pResult) {
    SetResultEmpty(pResult);
    SetBool(Cancel, true);
    return S_OK;
}

} // namespace regionbool
