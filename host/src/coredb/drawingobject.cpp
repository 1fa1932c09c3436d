// The host's drawing COM object and the application COM object's drawing slots. The object is made
// when the host opens or makes a drawing through IHostApplication; it hooks the application module's
// Drawing into itself (DwgHook with the object as owner), answers IHostDrawing (save, close) and
// passes every other request to the Drawing. The drawing record holds one reference; the Drawing
// holds another as its owner until the record goes and lets go of it.
#include "hookedowner.h"
#include "records.h"
#include "regengeometry.h"

#include "hostcom.h"

#include <coredb/drawings.h>
#include <gxwin.h>
#include <hostapp.h>

#include <objbase.h>
#include <oleauto.h>
#include <windows.h>

#include <cstring>

namespace {

bool g_drawingComObjects = true;

// Event bits of the application's events.
constexpr DWORD kEventDrawingNew = 2;
constexpr DWORD kEventDrawingOpen = 4;
constexpr DWORD kEventDrawingBeforeClose = 32;
constexpr DWORD kEventDrawingBeforeSave = 64;
constexpr DWORD kEventDrawingAfterSave = 0x40000000;

// Leaves `text` as the thread's error information (source "gxhost") and answers `hr`.
HRESULT FailWithText(const std::string& text, HRESULT hr = E_FAIL) {
    ICreateErrorInfo* create = nullptr;
    if (SUCCEEDED(CreateErrorInfo(&create)) && create) {
        // File names in the text are the file system's (UTF-8); other text is the ANSI page's.
        const bool utf8 =
            MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), nullptr, 0) > 0;
        const std::u16string wide = utf8 ? gx::Utf8ToWide(text) : gx::AnsiToWide(text);
        create->SetDescription(const_cast<LPOLESTR>(reinterpret_cast<const OLECHAR*>(wide.c_str())));
        create->SetSource(const_cast<LPOLESTR>(reinterpret_cast<const OLECHAR*>(u"gxhost")));
        IErrorInfo* info = nullptr;
        if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info))) && info) {
            SetErrorInfo(0, info);
            info->Release();
        }
        create->Release();
    }
    return hr;
}

// A success that has more to tell (what a translator left out of the file): the text stays as the
// thread's error information for the caller to read.
HRESULT SucceedWithText(const std::string& text) {
    return FailWithText(text, S_OK);
}

// DrawingBeforeSave to the sinks (SaveAs: the drawing is saved under another name); true when one
// cancelled.
bool BeforeSaveCancelled(DrawingStruct* d, bool saveAs) {
    VARIANT_BOOL as = saveAs ? VARIANT_TRUE : VARIANT_FALSE;
    VARIANT_BOOL cancel = VARIANT_FALSE;
    VARIANT args[2];
    VariantInit(&args[0]);
    args[0].vt = VT_BOOL | VT_BYREF;
    args[0].pboolVal = &as;
    VariantInit(&args[1]);
    args[1].vt = VT_BOOL | VT_BYREF;
    args[1].pboolVal = &cancel;
    HostFireDrawingEvent(d, u"DrawingBeforeSave", kEventDrawingBeforeSave, {args[0], args[1]});
    return cancel != VARIANT_FALSE;
}

// DrawingBeforeClose to the sinks; true when one cancelled.
bool BeforeCloseCancelled(DrawingStruct* d) {
    VARIANT_BOOL cancel = VARIANT_FALSE;
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_BOOL | VT_BYREF;
    arg.pboolVal = &cancel;
    HostFireDrawingEvent(d, u"DrawingBeforeClose", kEventDrawingBeforeClose, {arg});
    return cancel != VARIANT_FALSE;
}

// The drawing's file, else its title.
std::string DrawingName(DrawingStruct* d) {
    return d->pathName.empty() ? d->title : d->pathName;
}

// Closes a drawing of the application: the next active drawing is the active one, or the one after
// the closed drawing, or the first left.
void CloseDrawing(DrawingStruct* d) {
    AppStruct* app = d->app;
    DrawingStruct* next = app->activeDrawing;
    if (next == d) {
        HostPosition cookie = DrawingGetCookie(d);
        next = AppDrawingNext(app, &cookie);
    }
    DrawingDispose(&d);
    if (!next) {
        HostPosition cookie = 0;
        next = AppDrawingFirst(app, &cookie);
    }
    AppRecSetActiveDrawing(app, next);
}

class DrawingComObject final
    : public hostdb::HookedOwner<DrawingComObject, IHostDrawing, IID_IHostDrawing, DrawingStruct> {
public:
    explicit DrawingComObject(DrawingStruct* d) : HookedOwner(d) {}

    // The sinks hear of the save before it (and may refuse it) and after it.
    STDMETHODIMP Save(char* path, char* filterDescription, INT makeCurrent, INT selectionOnly) override {
        if (!m_record) return E_UNEXPECTED;
        if (!path || !*path) return E_INVALIDARG;
        const std::string file = path;
        AddRef(); // a sink may close the drawing meanwhile
        const HRESULT hr = SaveTo(file, filterDescription, makeCurrent, selectionOnly);
        Release();
        return hr;
    }
    HRESULT SaveTo(const std::string& file, char* filterDescription, INT makeCurrent, INT selectionOnly) {
        if (BeforeSaveCancelled(m_record, file != m_record->pathName))
            return FailWithText("the save of " + file + " was cancelled", E_ABORT);
        if (!m_record) return E_UNEXPECTED;
        char error[512];
        if (!GraphicFileSaveEx(nullptr, m_record, m_record->app, file.c_str(), 0, error, sizeof error,
                               selectionOnly ? 37 : 33, 0, filterDescription))
            return FailWithText(error);
        if (makeCurrent) {
            DrawingSetPathName(m_record, file.c_str());
            DrawingSetTitle(m_record, nullptr);
            m_record->flags &= ~DWORD(DRAWING_FLAG_MODIFIED);
        }
        HostFireDrawingEvent(m_record, u"DrawingAfterSave", kEventDrawingAfterSave);
        return error[0] ? SucceedWithText(error) : S_OK;
    }

    // A sink that refuses the close fails it, as a refused save fails.
    STDMETHODIMP Close(LONG saveChanges) override {
        if (!m_record) return E_UNEXPECTED;
        AddRef(); // the record's reference goes with the drawing
        HRESULT hr = S_OK;
        if (BeforeCloseCancelled(m_record)) {
            hr = m_record ? FailWithText("the close of " + DrawingName(m_record) + " was cancelled", E_ABORT) : S_OK;
        } else if (m_record && saveChanges && (m_record->flags & DRAWING_FLAG_MODIFIED) &&
                   !m_record->pathName.empty()) {
            const std::string path = m_record->pathName;
            hr = Save(const_cast<char*>(path.c_str()), nullptr, 1, 0);
        }
        if (hr == S_OK && m_record) CloseDrawing(m_record);
        Release();
        return hr;
    }

    STDMETHODIMP _slot5() override { return E_NOTIMPL; }
    STDMETHODIMP SetPageSetup(void* record) override {
        if (!m_record) return E_UNEXPECTED;
        if (!record) return E_POINTER;
        const auto& next = *static_cast<const PageSetupStruct*>(record);
        // A page setup that changes is a change of the drawing, which its file keeps.
        if (!m_record->pageSetupRecorded || std::memcmp(&m_record->pageSetup, &next, sizeof next) != 0) {
            m_record->flags |= DRAWING_FLAG_MODIFIED;
            m_record->modTick = GetTickCount();
        }
        m_record->pageSetup = next;
        m_record->pageSetupRecorded = true;
        return S_OK;
    }
    STDMETHODIMP _slot7() override { return E_NOTIMPL; }
    STDMETHODIMP GetRelativeOrigin(void* vertex) override {
        if (!m_record) return E_UNEXPECTED;
        if (!vertex) return E_POINTER;
        VertexSet(static_cast<VertexStruct*>(vertex), m_origin[0], m_origin[1], m_origin[2]);
        return S_OK;
    }
    STDMETHODIMP _slot9() override { return E_NOTIMPL; }
    STDMETHODIMP NewCameraView(LONG graphicId) override {
        if (!m_record) return E_UNEXPECTED;
        m_calls.push_back({10, nullptr, graphicId});
        return hostdb::NewCameraView(m_record, graphicId);
    }
    STDMETHODIMP ActivateCameraView(LONG graphicId) override {
        if (!m_record) return E_UNEXPECTED;
        m_calls.push_back({11, nullptr, graphicId});
        return hostdb::ActivateCameraView(m_record, graphicId);
    }
    STDMETHODIMP _slot12() override { return E_NOTIMPL; }
    STDMETHODIMP _slot13() override { return E_NOTIMPL; }
    STDMETHODIMP GetSaved(INT* saved) override {
        if (!saved) return E_POINTER;
        if (!m_record) return E_UNEXPECTED;
        *saved = (m_record->flags & DRAWING_FLAG_MODIFIED) ? 0 : 1;
        return S_OK;
    }
    STDMETHODIMP SetSaved(SHORT saved) override {
        if (!m_record) return E_UNEXPECTED;
        if (saved) {
            m_record->flags &= ~DWORD(DRAWING_FLAG_MODIFIED);
        } else {
            m_record->flags |= DRAWING_FLAG_MODIFIED;
            m_record->modTick = GetTickCount();
        }
        return S_OK;
    }
    STDMETHODIMP RenderScenesGraphicsUpdate(IDispatch* graphic, LONG flag) override {
        if (!m_record) return E_UNEXPECTED;
        m_calls.push_back({16, graphic, flag});
        return S_OK;
    }
    STDMETHODIMP RenderScenesUpdateChanges() override {
        if (!m_record) return E_UNEXPECTED;
        m_calls.push_back({17, nullptr, 0});
        return S_OK;
    }

    void SetRelativeOrigin(double x, double y, double z) {
        m_origin[0] = x;
        m_origin[1] = y;
        m_origin[2] = z;
    }
    const std::vector<HostDrawingSlotCall>& Calls() const { return m_calls; }

private:
    double m_origin[3] = {0.0, 0.0, 0.0};    // the relative origin
    std::vector<HostDrawingSlotCall> m_calls; // the render-scene slots called
};

DrawingComObject* ComObjectOf(DrawingStruct* d) {
    return d && d->comObject ? static_cast<DrawingComObject*>(static_cast<IHostDrawing*>(d->comObject)) : nullptr;
}

// Gives a new drawing its COM object and makes it the active drawing; *out receives the object.
// A drawing the application opens or makes is shown through an active viewport of 800 x 600 pixels.
void GiveActiveViewport(DrawingStruct* d) {
    if (DrawingGetActiveViewport(d)) return;
    ViewportStruct settings;
    HostDrawingSetActiveViewport(d, &settings);
    const RECT rect{0, 0, 800, 600};
    ViewportSetRect(DrawingGetActiveViewport(d), &rect);
}

HRESULT Publish(DrawingStruct* d, IUnknown** out) {
    if (!hostdb::NewDrawingComObject(d)) {
        DrawingDispose(&d);
        return E_FAIL;
    }
    // After the drawing's object: the viewport's View finds the Drawing hooked into it.
    GiveActiveViewport(d);
    AppRecSetActiveDrawing(d->app, d);
    *out = d->comObject;
    (*out)->AddRef();
    return S_OK;
}

} // namespace

namespace hostdb {

IUnknown* NewDrawingComObject(DrawingStruct* d) {
    if (!d) return nullptr;
    if (d->comObject) return d->comObject;
    // A module without the hook leaves the object alone.
    HINSTANCE module = d->app ? d->app->module : nullptr;
    return DrawingComObject::Make(d, d->comObject, module, "DwgHook", true) ? d->comObject : nullptr;
}

void DetachDrawingComObject(IUnknown* object) {
    static_cast<DrawingComObject*>(static_cast<IHostDrawing*>(object))->Detach();
}

HRESULT OpenDrawing(AppStruct* app, const char* path, IUnknown** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!g_drawingComObjects) return E_NOTIMPL;
    if (!app) return E_UNEXPECTED;
    if (!path || !*path) return E_INVALIDARG;
    DrawingStruct* d = HostDrawingNew(app);
    char error[4096];
    if (!GraphicStgOpenEx(nullptr, d, app, path, 0, 0, error, sizeof error, 35)) {
        DrawingDispose(&d);
        return FailWithText(error);
    }
    DrawingSetPathName(d, path);
    const HRESULT hr = Publish(d, out);
    if (SUCCEEDED(hr)) HostFireDrawingEvent(d, u"DrawingOpen", kEventDrawingOpen);
    // What the reader had to tell stays for the caller, as a save's does.
    return SUCCEEDED(hr) && *error ? SucceedWithText(error) : hr;
}

HRESULT NewDrawing(AppStruct* app, const char* templatePath, IUnknown** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!g_drawingComObjects) return E_NOTIMPL;
    if (!app) return E_UNEXPECTED;
    DrawingStruct* d = AppDrawingNewEx(app, 1);
    if (templatePath && *templatePath) {
        char error[512];
        if (!GraphicFileOpenEx(nullptr, d, app, templatePath, 0, error, sizeof error, 35)) {
            DrawingDispose(&d);
            return FailWithText(error);
        }
    }
    const HRESULT hr = Publish(d, out);
    if (SUCCEEDED(hr)) HostFireDrawingEvent(d, u"DrawingNew", kEventDrawingNew);
    return hr;
}

HRESULT ActivateDrawing(AppStruct* app, LONG handle, IUnknown** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!g_drawingComObjects) return E_NOTIMPL;
    if (!app) return E_UNEXPECTED;
    auto* d = static_cast<DrawingStruct*>(I4ToHostHandle(handle));
    // Only a drawing of this application, found among its drawings (a stale handle answers nothing).
    if (!d || std::find(app->drawings.begin(), app->drawings.end(), d) == app->drawings.end()) return E_INVALIDARG;
    IUnknown* object = NewDrawingComObject(d);
    if (!object) return E_FAIL;
    AppRecSetActiveDrawing(app, d);
    object->AddRef();
    *out = object;
    return S_OK;
}

HRESULT CloseAllDrawings(AppStruct* app, LONG* cancelled) {
    if (!cancelled) return E_POINTER;
    *cancelled = 0;
    if (!g_drawingComObjects) return E_NOTIMPL;
    if (!app) return E_UNEXPECTED;
    // Each drawing once, in order; a drawing a sink keeps open stays.
    std::vector<DrawingStruct*> drawings = app->drawings;
    for (DrawingStruct* d : drawings) {
        if (std::find(app->drawings.begin(), app->drawings.end(), d) == app->drawings.end()) continue;
        if (BeforeCloseCancelled(d)) {
            *cancelled = 1;
            continue;
        }
        if (std::find(app->drawings.begin(), app->drawings.end(), d) != app->drawings.end()) CloseDrawing(d);
    }
    return S_OK;
}

} // namespace hostdb

void HostSetDrawingComObjects(bool on) {
    g_drawingComObjects = on;
}

bool HostDrawingSetRelativeOrigin(DrawingStruct* d, double x, double y, double z) {
    DrawingComObject* object = ComObjectOf(d);
    if (object) object->SetRelativeOrigin(x, y, z);
    return object != nullptr;
}

std::vector<HostDrawingSlotCall> HostDrawingSlotCalls(DrawingStruct* d) {
    const DrawingComObject* object = ComObjectOf(d);
    return object ? object->Calls() : std::vector<HostDrawingSlotCall>{};
}

IUnknown* HostDrawingComObject(DrawingStruct* d) {
    return d ? d->comObject : nullptr;
}

int HostFireDrawingEvent(DrawingStruct* d, std::u16string_view name, DWORD bit, const std::vector<VARIANT>& more) {
    if (!d || !d->app) return 0;
    IDispatch* dispatch = DrawingGetDispatch(d);
    std::vector<VARIANT> args;
    VARIANT which;
    VariantInit(&which);
    which.vt = VT_DISPATCH;
    which.pdispVal = dispatch;
    args.push_back(which);
    args.insert(args.end(), more.begin(), more.end());
    const int called = HostFireAppEvent(d->app, name, bit, args);
    if (dispatch) dispatch->Release();
    return called;
}
