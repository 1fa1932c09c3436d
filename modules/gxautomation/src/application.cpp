// The Application object: construction, attach and detach, final release, and the members built so
// far (the version values, the path, the application itself, its extension objects and its table
// collections).
#include "application.h"

#include "filters.h"
#include "namedcolors.h"
#include "properties.h"
#include "regenmethods.h"
#include "tools.h"

#include <gxwin.h>

#include <cstring>

// Sets up the process's one Application, ties it to the host's record and answers its basic
// properties. Init claims the process slot and attaches through SetObject; FinalRelease takes this
// down again and ends with the disposal of the record. Between the two, m_app tells whether a
// record is attached: while it is null, the property getters fail with ObjectDeleted. Collections
// stay in their slots once made, extension objects come through QueryInterface, and two mirrored
// maps find the Graphic objects of deleted graphics again.
CApplicationObject::CApplicationObject() {
    std::string path;
    if (gxauto::ModulePath(path)) {
        const std::u16string wide = gx::AnsiToWide(path);
        // REGKIND_REGISTER also registers the library. Without a module path m_typeLib stays null,
        // which FinalRelease allows for.
        LoadTypeLibEx(wide.c_str(), REGKIND_REGISTER, &m_typeLib);
    }
}

CApplicationObject::~CApplicationObject() {
    // An object whose Init was refused also ends here, and must not clear the slot of the
    // Application that holds it.
    if (gxauto::ApplicationSlot() == this) gxauto::ApplicationSlot() = nullptr;
    for (IUnknown*& extension : m_extensions)
        if (IUnknown* e = extension) {
            extension = nullptr;
            e->Release();
        }
}

HRESULT CApplicationObject::Init(AppStruct* application) {
    // The slot is tested before anything is changed, so a refused Init leaves the host record
    // without this wrapper.
    if (gxauto::ApplicationSlot()) return Err_Report_Unexpected(CLSID_XApplication, __LINE__, __FILE__);
    char text[4096];
    AppGetINIFileName(application, text, sizeof text);
    m_profile = text;
    // The buffer is used again, which is fine because m_profile already has its own copy of the
    // text.
    AppGetAppName(application, text, 256);
    m_name = text;
    SetObject(application);
    gxauto::ApplicationSlot() = this;
    gxauto::ApplicationHolder() = &gxauto::HeldApplication;
    gxauto::LoadExtensionRegistry();
    return S_OK;
}

void CApplicationObject::FinalRelease() {
    // Set before any child goes: HeldApplication gives out no ending Application, so objects let
    // go below cannot take a new hold on it.
    m_ending = true;
    // The collections forget the host's tables before they are let go: a script may hold one still,
    // and the host record (with its tables) goes below.
    DetachCollections();
    ReleaseCollections();
    AppStruct* host = m_app;
    // The host pointer is saved above because SetObject(nullptr) clears m_app, and the record must
    // still exist then, as its wrapper pointer is reset in it. Disposal therefore comes last.
    ReleaseChildren();
    SetObject(nullptr);
    // Null when the record was detached earlier or on a second run; the disposal and the profile
    // calls are then skipped.
    if (host) {
        AppDispose(&host);
        dbSetDefaultPrivateProfile(nullptr, 0, nullptr);
        dbUnloadPrivateProfile(1);
    }
    if (ITypeLib* lib = m_typeLib) {
        m_typeLib = nullptr;
        lib->Release();
    }
}

void CApplicationObject::SetNewDrawingTemplate(const char* fileName, int flag) {
    m_template = fileName ? fileName : "";
    m_templateFlag = flag;
}

// Reading is one-shot: the pending name and flag are reset even when the caller passes null for
// either result. The name is a CoTaskMemAlloc copy that the caller frees; with no name pending it
// is null.
void CApplicationObject::TakeNewDrawingTemplate(char** fileName, int* flag) {
    if (fileName) {
        *fileName = nullptr;
        if (!m_template.empty()) {
            *fileName = static_cast<char*>(CoTaskMemAlloc(m_template.size() + 1));
            // The size counts the terminator: a name of 8 characters takes 9 bytes.
            if (*fileName) std::memcpy(*fileName, m_template.c_str(), m_template.size() + 1);
        }
    }
    if (flag) *flag = m_templateFlag;
    m_template.clear();
    m_templateFlag = 1;
}

// ---- IWrapperNotifySink --------------------------------------------------------------------------------

STDMETHODIMP CApplicationObject::Notify(LONG, LONG) {
    return S_OK;
}

// Works on filled slots only and leaves them filled. The casts rely on each slot holding exactly
// the class its Create function makes, so a change of class there must be made here too.
void CApplicationObject::DetachCollections() {
    if (m_regenMethods) static_cast<CRegenMethodsObject*>(m_regenMethods)->DetachTable();
    if (m_filters) static_cast<CFiltersObject*>(m_filters)->DetachTable();
    if (m_properties) static_cast<CAppPropertiesObject*>(m_properties)->DetachTable();
    if (m_namedColors) static_cast<CNamedColorsObject*>(m_namedColors)->DetachTable();
}

namespace {
template <class T>
void ReleaseSlot(T*& slot) {
    if (T* child = slot) {
        // Emptied before the release, so code that runs during it finds no pointer to a child that
        // is going.
        slot = nullptr;
        gxauto::OwnerRelease(child);
    }
}
} // namespace

void CApplicationObject::ReleaseCollections() {
    ReleaseSlot(m_regenMethods);
    ReleaseSlot(m_filters);
    ReleaseSlot(m_properties);
    ReleaseSlot(m_namedColors);
    ReleaseSlot(m_commandBars);
    ReleaseToolMap(m_toolMap);
    ReleaseSlot(m_tools);
}

// Serves attach, detach and replacement. The old record loses its wrapper pointer and the
// collections drop its tables before the new record is taken; null leaves the object detached,
// with no window.
STDMETHODIMP CApplicationObject::SetObject(void* record) {
    if (m_app) {
        AppSetWrapper(m_app, nullptr);
        DetachCollections();
    }
    m_app = static_cast<AppStruct*>(record);
    if (m_app) {
        AppSetWrapper(m_app, static_cast<IWrapperNotifySink*>(this));
        m_window = AppGetWindow(m_app);
    } else {
        m_window = nullptr;
    }
    return S_OK;
}

// Hands out the pointer without adding a reference, so the caller must not release it.
STDMETHODIMP CApplicationObject::GetUnknown(IUnknown** unknown) {
    if (!unknown) return E_POINTER;
    *unknown = static_cast<IApplication*>(this);
    return S_OK;
}

// ---- members ----------------------------------------------------------------------------------------------

HRESULT CApplicationObject::VersionText(const char* name, BSTR* out, int part) {
    *out = nullptr;
    char text[200];
    // The out value is already null here, so a failed read leaves no string behind.
    if (FAILED(gxauto::ReadOwnVersionValue(name, text, sizeof text)))
        return Err_Report_Unexpected(CLSID_XApplication, __LINE__, __FILE__);
    *out = gxauto::AnsiToBstr(gxauto::VersionPart(text, part).c_str(), -1);
    return S_OK;
}

// The text comes from the module's version values, not from m_name. The detach check comes first
// here and in get_Build: a detached object given a null pointer answers ObjectDeleted, where
// get_Version answers InvalidPointer.
STDMETHODIMP CApplicationObject::get_Name(BSTR* pVal) {
    if (!m_app) return Err_Report_ObjectDeleted(CLSID_XApplication, __LINE__, __FILE__);
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XApplication, __LINE__, __FILE__);
    return VersionText("ProductName", pVal, 0);
}

STDMETHODIMP CApplicationObject::get_Build(LONG, BSTR* pVal) {
    if (!m_app) return Err_Report_ObjectDeleted(CLSID_XApplication, __LINE__, __FILE__);
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XApplication, __LINE__, __FILE__);
    // Build and Version read the same FileVersion text and differ only in the part asked for, 2
    // here and 1 there.
    return VersionText("FileVersion", pVal, 2);
}

STDMETHODIMP CApplicationObject::get_Version(LONG, BSTR* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XApplication, __LINE__, __FILE__);
    if (!m_app) return Err_Report_ObjectDeleted(CLSID_XApplication, __LINE__, __FILE__);
    return VersionText("FileVersion", pVal, 1);
}

STDMETHODIMP CApplicationObject::get_Path(LONG, BSTR* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XApplication, __LINE__, __FILE__);
    if (!m_app) return Err_Report_ObjectDeleted(CLSID_XApplication, __LINE__, __FILE__);
    *pVal = nullptr;
    // The folder without its last separator, whatever its length.
    std::string folder = gxauto::ModuleFolder();
    // Also guards pop_back, which is undefined on an empty string. "C:\Apps\" becomes "C:\Apps".
    if (folder.empty()) return Err_Report_Unexpected(CLSID_XApplication, __LINE__, __FILE__);
    folder.pop_back();
    *pVal = gxauto::AnsiToBstr(folder.c_str(), -1);
    return S_OK;
}

STDMETHODIMP CApplicationObject::get_Application(IApplication** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XApplication, __LINE__, __FILE__);
    if (!m_app) return Err_Report_ObjectDeleted(CLSID_XApplication, __LINE__, __FILE__);
    *pVal = nullptr;
    // FALSE keeps a mere property read from running the standalone start; with the slot empty,
    // this object answers for itself.
    CApplicationObject* app = GetApplicationObject(FALSE);
    if (!app) app = this;
    return static_cast<IApplication*>(app)->QueryInterface(IID_IApplication, reinterpret_cast<void**>(pVal));
}

// The root of the model is its own parent; the caller gets a counted reference.
STDMETHODIMP CApplicationObject::get_Parent(IApplication** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XApplication, __LINE__, __FILE__);
    if (!m_app) return Err_Report_ObjectDeleted(CLSID_XApplication, __LINE__, __FILE__);
    *pVal = static_cast<IApplication*>(this);
    (*pVal)->AddRef();
    return S_OK;
}

HRESULT CApplicationObject::Extension(REFIID iid, IDispatch** out) {
    if (!out) return Err_Report_InvalidPointer(CLSID_XApplication, __LINE__, __FILE__);
    if (!m_app) return Err_Report_ObjectDeleted(CLSID_XApplication, __LINE__, __FILE__);
    *out = nullptr;
    // What the creation reports is the answer; nothing older.
    SetErrorInfo(0, nullptr);
    // The extension's interfaces are dual: the pointer serves as its IDispatch.
    return static_cast<IApplication*>(this)->QueryInterface(iid, reinterpret_cast<void**>(out));
}

// The request runs through the COM map, which keeps this object in m_extensions[0]; the next four
// getters use slots 1 to 4 in the same way. The destructor releases them.
STDMETHODIMP CApplicationObject::get_TieMethods(IDispatch** pVal) {
    return Extension(gxauto::IID_TieMethodsExtension, pVal);
}

STDMETHODIMP CApplicationObject::get_Renders(IDispatch** pVal) {
    return Extension(gxauto::IID_RendersExtension, pVal);
}

STDMETHODIMP CApplicationObject::get_Materials(IDispatch** pVal) {
    return Extension(gxauto::IID_MaterialsExtension, pVal);
}

STDMETHODIMP CApplicationObject::get_Environments(IDispatch** pVal) {
    return Extension(gxauto::IID_EnvironmentsExtension, pVal);
}

STDMETHODIMP CApplicationObject::get_Luminances(IDispatch** pVal) {
    return Extension(gxauto::IID_LuminancesExtension, pVal);
}

// ---- child collections --------------------------------------------------------------------------------------

template <class Itf>
HRESULT CApplicationObject::Child(Itf*& slot, HRESULT (*create)(IApplication*, Itf**), Itf** out) {
    if (!out) return Err_Report_InvalidPointer(CLSID_XApplication, __LINE__, __FILE__);
    if (!m_app) return Err_Report_ObjectDeleted(CLSID_XApplication, __LINE__, __FILE__);
    *out = nullptr;
    // The lambda binds this Application into the two-argument creator. The slot goes in by
    // reference, so the kept child is where DetachCollections and ReleaseCollections look for it.
    return KeptChildObject(slot, [&](Itf** made) { return create(this, made); }, out);
}

STDMETHODIMP CApplicationObject::get_Filters(Filters** pVal) {
    return Child(m_filters, &CreateFiltersObject, pVal);
}

STDMETHODIMP CApplicationObject::get_NamedColors(NamedColors** pVal) {
    return Child(m_namedColors, &CreateNamedColorsObject, pVal);
}

STDMETHODIMP CApplicationObject::get_Properties(Properties** pVal) {
    return Child(m_properties, &CreateAppPropertiesObject, pVal);
}

STDMETHODIMP CApplicationObject::get_RegenMethods(RegenMethods** pVal) {
    return Child(m_regenMethods, &CreateRegenMethodsObject, pVal);
}

// No detach check: a Tool made here is bound to this Application.
STDMETHODIMP CApplicationObject::_TDispatch(LONG nFamilyIndex, LONG nToolIndex, Tool** ppTool) {
    if (!ppTool) return Err_Report_InvalidPointer(CLSID_XApplication, __LINE__, __FILE__);
    *ppTool = nullptr;
    CToolObject* tool = nullptr;
    const HRESULT hr = ToolObjectFromHost(nFamilyIndex, nToolIndex, &tool, TRUE, this);
    if (FAILED(hr)) return hr;
    // QueryInterface gives the caller a reference of its own.
    return tool->QueryInterface(IID_Tool, reinterpret_cast<void**>(ppTool));
}

// Keeps both maps exact inverses. If A stands under (D, 5) and is registered as (D, 9), the new
// entry is added, (D, 5) is erased and A's key becomes (D, 9). If B then asks for (D, 9), the call
// returns at once and changes nothing, B's older entry included.
void CApplicationObject::RegisterDetachedGraphic(DrawingStruct* drawing, LONG id, CGraphicObject* object) {
    const gxauto::DetachedGraphicKey key{drawing, id};
    if (!m_detached.emplace(key, object).second) return;
    // An object stands under one key: a stale entry of its own goes.
    auto old = m_detachedKeys.find(object);
    if (old != m_detachedKeys.end()) {
        // Must come before the assignment below, which overwrites the key needed to find the stale
        // entry.
        m_detached.erase(old->second);
        old->second = key;
    } else {
        m_detachedKeys.emplace(object, key);
    }
}

CGraphicObject* CApplicationObject::TakeDetachedGraphic(DrawingStruct* drawing, LONG id) {
    auto it = m_detached.find({drawing, id});
    if (it == m_detached.end()) return nullptr;
    // Copied out first, since erasing the entry invalidates the iterator.
    CGraphicObject* object = it->second;
    m_detached.erase(it);
    m_detachedKeys.erase(object);
    return object;
}

// The maps hold no references, so an object has to leave them before it is destroyed, or a later
// TakeDetachedGraphic would return a dangling pointer. An object that is not registered is
// ignored.
void CApplicationObject::UnregisterDetachedGraphic(CGraphicObject* object) {
    auto it = m_detachedKeys.find(object);
    if (it == m_detachedKeys.end()) return;
    // The key is read from the second map's entry, so that entry is erased last.
    m_detached.erase(it->second);
    m_detachedKeys.erase(it);
}
