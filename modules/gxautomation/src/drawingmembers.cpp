// The members of IDrawing: the application and parent, the drawing's names and handle, the children
// of its root graphic, its Properties, saving and closing (the rest in drawingactions.cpp and beside
// the objects they hand out). The members the object model does not provide make their checks, clear
// their out value and report Unimplemented.
#include "drawing.h"

#include "layerobj.h"
#include "lsetobj.h"
#include "properties.h"
#include "selobj.h"

#include <gxoutputfile.h>

#include <cstring>
#include <string>
#include <type_traits>

namespace {

constexpr DWORD kModified = DRAWING_FLAG_MODIFIED;

// The text of a host text getter, of any length: the buffer grows while the text fills it.
template <class Getter>
std::string HostText(DrawingStruct* drawing, Getter get) {
    std::string text(260, '\0');
    for (;;) {
        const int length = get(drawing, text.data(), int(text.size()));
        if (length < int(text.size()) - 1 || text.size() >= (1u << 20)) {
            text.resize(size_t(length > 0 ? length : 0));
            return text;
        }
        text.assign(text.size() * 2, '\0');
    }
}

} // namespace

template <class T>
HRESULT CDrawingObject::Checked(T* out) {
    if (!out) return Err_Report_InvalidPointer(gxauto::kDwgSource, __LINE__, __FILE__);
    if (!m_drawing) return Err_Report_ObjectDeleted(gxauto::kDwgSource, __LINE__, __FILE__);
    if constexpr (std::is_same_v<T, VARIANT>)
        VariantInit(out);
    else
        *out = T{};
    return S_OK;
}

template <class T>
HRESULT CDrawingObject::NotBuilt(T* out) {
    const HRESULT hr = Checked(out);
    return FAILED(hr) ? hr : gxauto::NotProvided(gxauto::kDwgSource);
}

HRESULT CDrawingObject::NotBuilt() {
    if (!m_drawing) return Err_Report_ObjectDeleted(gxauto::kDwgSource, __LINE__, __FILE__);
    return gxauto::NotProvided(gxauto::kDwgSource);
}

std::string CDrawingObject::PathName() const {
    return m_drawing ? HostText(m_drawing, DrawingGetPathName) : std::string();
}

// ---- the application, names, handle -----------------------------------------------------------------------

STDMETHODIMP CDrawingObject::get_Application(IApplication** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(gxauto::kDwgSource, __LINE__, __FILE__);
    *pVal = nullptr;
    if (!m_application) return Err_Report_Unexpected(gxauto::kDwgSource, __LINE__, __FILE__);
    return static_cast<IApplication*>(m_application)
        ->QueryInterface(IID_IApplication, reinterpret_cast<void**>(pVal));
}

STDMETHODIMP CDrawingObject::get_Parent(IApplication** pVal) {
    const HRESULT hr = Checked(pVal);
    return FAILED(hr) ? hr : get_Application(pVal);
}

// The path is the file system's name of the file (UTF-8), as the script wrote it.
STDMETHODIMP CDrawingObject::get_FullName(BSTR* pVal) {
    const HRESULT hr = Checked(pVal);
    if (FAILED(hr)) return hr;
    const std::string path = PathName();
    *pVal = path.empty() ? SysAllocString(u"") : gxauto::FileNameToBstr(path.c_str());
    return S_OK;
}

STDMETHODIMP CDrawingObject::get_Path(LONG, BSTR* pVal) {
    return get_FullName(pVal);
}

// The path name, else the title.
STDMETHODIMP CDrawingObject::get_Name(BSTR* pVal) {
    const HRESULT hr = Checked(pVal);
    if (FAILED(hr)) return hr;
    const std::string path = PathName();
    if (!path.empty()) {
        *pVal = gxauto::FileNameToBstr(path.c_str());
        return S_OK;
    }
    const std::string title = HostText(m_drawing, DrawingGetTitle);
    if (title.empty()) return Err_Report_Unexpected(gxauto::kDwgSource, __LINE__, __FILE__);
    *pVal = gxauto::AnsiToBstr(title.c_str(), -1);
    return S_OK;
}

STDMETHODIMP CDrawingObject::get__Handle(LONG* pVal) {
    const HRESULT hr = Checked(pVal);
    if (FAILED(hr)) return hr;
    *pVal = HostHandleToI4(m_drawing);
    return S_OK;
}

// ---- children -------------------------------------------------------------------------------------------

STDMETHODIMP CDrawingObject::get_Graphics(Graphics** pVal) {
    const HRESULT hr = Checked(pVal);
    return FAILED(hr) ? hr : RootGraphics(pVal);
}

STDMETHODIMP CDrawingObject::get_Properties(Properties** pVal) {
    const HRESULT hr = Checked(pVal);
    if (FAILED(hr)) return hr;
    return KeptChildObject(
        m_properties, [this](Properties** made) { return CreateDwgPropertiesObject(m_drawing, made); }, pVal);
}

HRESULT CDrawingObject::Extension(REFIID iid, IDispatch** out) {
    const HRESULT hr = Checked(out);
    if (FAILED(hr)) return hr;
    // What the creation reports is the answer; nothing older.
    SetErrorInfo(0, nullptr);
    // The extensions' interfaces are dual: the pointer serves as their IDispatch.
    return GetControllingUnknown()->QueryInterface(iid, reinterpret_cast<void**>(out));
}

STDMETHODIMP CDrawingObject::get_TieSets(IDispatch** pVal) {
    return Extension(gxauto::IID_TieSetsExtension, pVal);
}

STDMETHODIMP CDrawingObject::get_PaperSpaces(IDispatch** pVal) {
    return Extension(gxauto::IID_PaperSpacesExtension, pVal);
}

STDMETHODIMP CDrawingObject::get_NamedUCSs(IDispatch** pVal) {
    return Extension(gxauto::IID_NamedUCSsExtension, pVal);
}

// ---- saving and closing ----------------------------------------------------------------------------------

STDMETHODIMP CDrawingObject::Save() {
    if (!m_drawing) return Err_Report_ObjectDeleted(gxauto::kDwgSource, __LINE__, __FILE__);
    const std::string path = PathName();
    if (path.empty())
        return gxauto::Said(Err_Report_Unexpected(gxauto::kDwgSource, __LINE__, __FILE__),
                            "The drawing has no file yet: SaveAs gives it one.");
    const HRESULT hr = SaveToFile(path.c_str(), nullptr, 1, 0);
    if (SUCCEEDED(hr) && m_drawing) DrawingRecSetFlags(m_drawing, DrawingRecFlags(m_drawing) & ~kModified);
    return hr;
}

HRESULT gxauto::DescribeFilter(CApplicationObject* application, VARIANT* filter, const GUID& source,
                               std::string& description) {
    description.clear();
    if (IsMissing(filter)) return S_FALSE;
    // A filter named that the Application lacks is refused rather than passed over: the file would be
    // written through another translator than the one asked for.
    CComPtr<Filters> filters;
    CComPtr<::Filter> item;
    CComBSTR text;
    if (application && SUCCEEDED(application->get_Filters(&filters)) && filters) {
        if (SUCCEEDED(filters->get_Item(filter, &item)) && item && SUCCEEDED(item->get_Description(&text))) {
            SetErrorInfo(0, nullptr);
            description = AnsiText(text).str();
            return S_OK;
        }
        // A text names a filter by its identifier (Item above), its extension or its description.
        CComVariant name;
        LONG count = 0;
        if (SUCCEEDED(VariantCopyInd(&name, filter)) && name.vt == VT_BSTR &&
            SUCCEEDED(filters->get_Count(&count))) {
            VARIANT missing = vtMissing;
            for (LONG i = 0; i < count; ++i) {
                CComVariant index(i);
                CComPtr<::Filter> f;
                CComBSTR extension, named;
                if (FAILED(filters->get_Item(&index, &f)) || !f ||
                    FAILED(f->get_Extension(&missing, &extension)) || FAILED(f->get_Description(&named)))
                    continue;
                if (VarBstrCmp(name.bstrVal, extension, LOCALE_USER_DEFAULT, NORM_IGNORECASE) == VARCMP_EQ ||
                    VarBstrCmp(name.bstrVal, named, LOCALE_USER_DEFAULT, NORM_IGNORECASE) == VARCMP_EQ) {
                    SetErrorInfo(0, nullptr);
                    description = AnsiText(named).str();
                    return S_OK;
                }
            }
        }
    }
    return Said(Err_Report_InvalidArg(source, __LINE__, __FILE__),
                "Filter " + ShownValue(filter) + " is none of the application's filters.");
}

STDMETHODIMP CDrawingObject::SaveAs(BSTR Filename, VARIANT* Filter) {
    if (!Filename) return Err_Report_InvalidPointer(gxauto::kDwgSource, __LINE__, __FILE__);
    if (!m_drawing) return Err_Report_ObjectDeleted(gxauto::kDwgSource, __LINE__, __FILE__);
    const gxauto::FileNameText name(Filename);
    HRESULT hr = name.Held(gxauto::kDwgSource);
    if (FAILED(hr)) return hr;
    std::string description;
    hr = gxauto::DescribeFilter(m_application, Filter, gxauto::kDwgSource, description);
    if (FAILED(hr)) return hr;
    const bool described = hr == S_OK;
    hr = SaveToFile(name.c_str(), described ? description.c_str() : nullptr, 1, 0);
    if (SUCCEEDED(hr) && m_drawing) {
        DrawingSetPathName(m_drawing, name.c_str());
        DrawingSetTitle(m_drawing, nullptr);
        DrawingRecSetFlags(m_drawing, DrawingRecFlags(m_drawing) & ~kModified);
    }
    return hr;
}

// Changes are saved only when the caller asks: by a true SaveChanges, or by naming a file. With
// nothing said they go, as when the application quits: a save unasked could rewrite the user's file
// through a translator that does not keep all the drawing holds.
STDMETHODIMP CDrawingObject::Close(VARIANT* SaveChanges, VARIANT* Filename, VARIANT* Filter) {
    if (!m_drawing) return Err_Report_ObjectDeleted(gxauto::kDwgSource, __LINE__, __FILE__);
    CComBSTR named;
    if (!IsMissing(Filename) && !VarGetBSTR(Filename, &named))
        return Err_Report_WrongVariantType(gxauto::kDwgSource, __LINE__, __FILE__);
    int save = named.Length() > 0 ? 1 : 0;
    if (!IsMissing(SaveChanges)) VarGetBoolean(SaveChanges, &save);
    // A file named gets the drawing, which takes its name (as SaveAs); the drawing's own file is not
    // touched. A drawing that cannot be saved stays open.
    HRESULT told = S_OK; // kSavedWithNotices when the save told what it left out
    if (save && named.Length() > 0) {
        told = SaveAs(named, Filter);
        if (FAILED(told)) return told;
        save = 0;
    }
    const bool modified = DrawingRecFlags(m_drawing) & kModified;
    if (save && modified && PathName().empty()) {
        const std::string text = "the drawing " + HostText(m_drawing, DrawingGetTitle) +
                                 " has no file to save its changes in: Close(True, FILENAME) names one";
        return GXError(gxauto::kDwgSource, text.c_str(), IID_IDrawing, E_FAIL, __LINE__, __FILE__);
    }
    IHostDrawing* host = nullptr;
    if (SUCCEEDED(HostDrawingInterface(&host)) && host) {
        // The notices of a save into the file named stay told; else what the close's save leaves is its own.
        if (told == S_OK) SetErrorInfo(0, nullptr);
        const HRESULT hr = host->Close(save ? -1 : 0);
        host->Release();
        return hr == S_OK && told != S_OK ? told : TakeSaveNotices(hr);
    }
    // A modified drawing asked to keep its changes is saved first; a drawing that cannot be saved
    // stays open.
    if (save && modified) {
        told = Save();
        if (FAILED(told)) return told;
    }
    if (!m_application) return Err_Report_Unexpected(gxauto::kDwgSource, __LINE__, __FILE__);
    AppStruct* app = m_application->HostApplication();
    // The next active drawing: the active one, or the one after this when this is it.
    DrawingStruct* next = app ? AppRecActiveDrawing(app) : nullptr;
    if (next == m_drawing) {
        HostPosition cookie = DrawingGetCookie(m_drawing);
        next = AppDrawingNext(app, &cookie);
    }
    // The host lets this object go while it disposes of the drawing: it holds itself meanwhile.
    IUnknown* self = GetControllingUnknown();
    self->AddRef();
    DrawingStruct* drawing = m_drawing;
    DrawingDispose(&drawing);
    if (!next && app) {
        HostPosition cookie = 0;
        next = AppDrawingFirst(app, &cookie);
    }
    if (app) AppRecSetActiveDrawing(app, next);
    self->Release();
    return told;
}

// ---- members not provided yet
// ---------------------------------------------------------------------------------

STDMETHODIMP CDrawingObject::get_ActiveWindow(Window** pVal) {
    return gxauto::NotProvided<Window*>(gxauto::kDwgSource, pVal, nullptr);
}

STDMETHODIMP CDrawingObject::get_BuiltinDocumentProperties(IDispatch** pVal) {
    return NotBuilt(pVal);
}

STDMETHODIMP CDrawingObject::get_CustomDocumentProperties(IDispatch** pVal) {
    return NotBuilt(pVal);
}

STDMETHODIMP CDrawingObject::get_Embedded(ZEMO_BOOL* pVal) {
    if (!m_drawing) return Err_Report_ObjectDeleted(gxauto::kDwgSource, __LINE__, __FILE__);
    return gxauto::NotProvided<ZEMO_BOOL>(gxauto::kDwgSource, pVal, 0);
}

STDMETHODIMP CDrawingObject::get_GraphicSets(GraphicSets** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(gxauto::kDwgSource, __LINE__, __FILE__);
    *pVal = nullptr;
    if (!m_drawing) return Err_Report_ObjectDeleted(gxauto::kDwgSource, __LINE__, __FILE__);
    if (!m_graphicSets) {
        CComObject<CGraphicSetsObject>* sets = nullptr;
        if (FAILED(gxauto::NewObject(&sets)) || !sets) return E_FAIL;
        gxauto::OwnerAddRef(sets);
        const HRESULT hr = sets->Init(this);
        if (FAILED(hr)) {
            gxauto::OwnerRelease(sets);
            return hr;
        }
        m_graphicSets = sets;
    }
    return m_graphicSets->QueryInterface(IID_GraphicSets, reinterpret_cast<void**>(pVal));
}

STDMETHODIMP CDrawingObject::get_Grid(IGrid** pVal) {
    return NotBuilt(pVal);
}

STDMETHODIMP CDrawingObject::put_Grid(IGrid*) {
    return NotBuilt();
}

STDMETHODIMP CDrawingObject::get_Layers(Layers** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(gxauto::kDwgSource, __LINE__, __FILE__);
    *pVal = nullptr;
    if (!m_drawing) return Err_Report_ObjectDeleted(gxauto::kDwgSource, __LINE__, __FILE__);
    return KeptChildObject(m_layers, [&](Layers** made) { return CreateLayersObject(this, made); }, pVal);
}

STDMETHODIMP CDrawingObject::get_Options(DrawingOptions** pVal) {
    return NotBuilt(pVal);
}

STDMETHODIMP CDrawingObject::get_PageSetup(PageSetup** pVal) {
    const HRESULT hr = Checked(pVal);
    if (FAILED(hr)) return hr;
    if (!m_pageSetup) {
        CComObject<CPageSetupObject>* made = nullptr;
        if (FAILED(gxauto::NewObject(&made))) return Err_Report_OutOfMemory(gxauto::kDwgSource, __LINE__, __FILE__);
        gxauto::OwnerAddRef(made);
        const HRESULT bound = made->Init(this, m_application);
        if (FAILED(bound)) {
            gxauto::OwnerRelease(made);
            return bound;
        }
        m_pageSetup = made;
    }
    m_pageSetup->AddRef();
    *pVal = m_pageSetup;
    return S_OK;
}

// True for a drawing opened read-only (Drawings.Open), until it takes another file's name, and for one
// whose file may not be written (no write bit, or not the user's to write).
STDMETHODIMP CDrawingObject::get_ReadOnly(ZEMO_BOOL* pVal) {
    const HRESULT hr = Checked(pVal);
    if (FAILED(hr)) return hr;
    const bool readOnly = (DrawingRecFlags(m_drawing) & DRAWING_FLAG_READ_ONLY) != 0;
    *pVal = readOnly || gx::IsReadOnlyFile(PathName()) ? -1 : 0;
    return S_OK;
}

STDMETHODIMP CDrawingObject::get_Selection(Selection** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(gxauto::kDwgSource, __LINE__, __FILE__);
    *pVal = nullptr;
    if (!m_drawing) return Err_Report_ObjectDeleted(gxauto::kDwgSource, __LINE__, __FILE__);
    return gxauto::DrawingSelection(this, m_selection, pVal);
}

STDMETHODIMP CDrawingObject::get_Tables(Tables** pVal) {
    return NotBuilt(pVal);
}

STDMETHODIMP CDrawingObject::get_Type(ZemoDrawingType* pVal) {
    const HRESULT hr = Checked(pVal);
    if (FAILED(hr)) return hr;
    return gxauto::NotProvided(gxauto::kDwgSource, pVal, zemoDrawing);
}

STDMETHODIMP CDrawingObject::get_UserControl(ZEMO_BOOL* pVal) {
    if (!m_drawing) return Err_Report_ObjectDeleted(gxauto::kDwgSource, __LINE__, __FILE__);
    return gxauto::NotProvided<ZEMO_BOOL>(gxauto::kDwgSource, pVal, 0);
}

STDMETHODIMP CDrawingObject::get_Windows(Windows** pVal) {
    return NotBuilt(pVal);
}

STDMETHODIMP CDrawingObject::NewWindow(Window** pVal) {
    return NotBuilt(pVal);
}

STDMETHODIMP CDrawingObject::Paste() {
    return NotBuilt();
}

STDMETHODIMP CDrawingObject::PasteSpecial(SAFEARRAY*) {
    return NotBuilt();
}

STDMETHODIMP CDrawingObject::PrintOut(SAFEARRAY*) {
    return NotBuilt();
}

STDMETHODIMP CDrawingObject::Repeat(VARIANT*, ZEMO_BOOL* pVal) {
    return NotBuilt(pVal);
}

STDMETHODIMP CDrawingObject::Send(VARIANT*, SAFEARRAY*) {
    return NotBuilt();
}

STDMETHODIMP CDrawingObject::SendMail() {
    return NotBuilt();
}

STDMETHODIMP CDrawingObject::UpdateLink(VARIANT*) {
    return NotBuilt();
}

STDMETHODIMP CDrawingObject::put_RelativeOrigin(IVertex*) {
    return NotBuilt();
}

STDMETHODIMP CDrawingObject::get_LayersSets(LayersSets** pVal) {
    const HRESULT hr = Checked(pVal);
    if (FAILED(hr)) return hr;
    IDrawing* self = this;
    return KeptChildObject(m_layersSets, [self](LayersSets** made) { return CreateLayersSetsObject(self, made); },
                           pVal);
}
