// The Application object: the root of the object model, the wrapper of the host's application
// record. Its life (hooks, standalone start, attach and detach) is in hook.cpp and application.cpp,
// its members in application.cpp and appmembers.cpp (the members not built yet).
#pragma once

#include "extensions.h"
#include "gxmodule.h"
#include "gxobject.h"

#include <gxsupport.h>

#include <map>
#include <unordered_map>
#include <vector>

class CGraphicObject;
class CToolObject;
class CWindowObject;

namespace gxauto {
// The key of a Graphic object whose graphic was deleted: the drawing and the graphic's ID in it.
struct DetachedGraphicKey {
    DrawingStruct* drawing = nullptr;
    LONG id = 0;
    bool operator==(const DetachedGraphicKey& other) const { return drawing == other.drawing && id == other.id; }
};
struct DetachedGraphicKeyHash {
    size_t operator()(const DetachedGraphicKey& key) const {
        return std::hash<const void*>()(key.drawing) ^ (std::hash<LONG>()(key.id) * 0x9E3779B97F4A7C15ull);
    }
};
} // namespace gxauto

class CApplicationObject : public CComObjectRootEx<CComMultiThreadModel>,
                           public IDispatchImpl<IApplication, &IID_IApplication, &LIBID_ZEMOGX, 4, 0>,
                           public IDispatchImpl<IGlobal, &IID_IGlobal, &LIBID_ZEMOGX, 4, 0>,
                           public ISupportErrorInfoImpl<&IID_IApplication>,
                           public IWrapperNotifySink {
public:
    CApplicationObject();
    ~CApplicationObject();

    BEGIN_COM_MAP(CApplicationObject)
    COM_INTERFACE_ENTRY2(IDispatch, IApplication)
    COM_INTERFACE_ENTRY(IApplication)
    COM_INTERFACE_ENTRY(IGlobal)
    COM_INTERFACE_ENTRY(IWrapperNotifySink)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    // Child objects: the getter's answer is the interface.
    GX_CHILD_ENTRY(IID_IDrawing, IDrawing, get_ActiveDrawing)
    GX_CHILD_ENTRY(IID_Window, Window, get_ActiveWindow)
    GX_CHILD_ENTRY(IID_AddIns, AddIns, get_AddIns)
    GX_CHILD_ENTRY(IID_ApplicationCallbacks, ApplicationCallbacks, get_Callbacks)
    GX_CHILD_ENTRY(IID_Drawings, Drawings, get_Drawings)
    GX_CHILD_ENTRY(IID_Filters, Filters, get_Filters)
    GX_CHILD_ENTRY(IID_KeyBindings, KeyBindings, get_KeyBindings)
    GX_CHILD_ENTRY(IID_NamedColors, NamedColors, get_NamedColors)
    GX_CHILD_ENTRY(IID_ApplicationOptions, ApplicationOptions, get_Options)
    GX_CHILD_ENTRY(IID_Properties, Properties, get_Properties)
    GX_CHILD_ENTRY(IID_RegenMethods, RegenMethods, get_RegenMethods)
    GX_CHILD_ENTRY(IID_ScaleSystems, ScaleSystems, get_ScaleSystems)
    GX_CHILD_ENTRY(IID_Selection, Selection, get_Selection)
    GX_CHILD_ENTRY(IID_Tables, Tables, get_Tables)
    GX_CHILD_ENTRY(IID_CommandBars, CommandBars, get_CommandBars)
    GX_CHILD_ENTRY(IID_Tools, Tools, get_Tools)
    GX_CHILD_ENTRY(IID_Windows, Windows, get_Windows)
    // Extension objects, made on first request and kept.
    GX_EXTENSION_ENTRY(gxauto::IID_TieMethodsExtension, m_extensions[0], gxauto::CLSID_XTieMethods)
    GX_EXTENSION_ENTRY(gxauto::IID_RendersExtension, m_extensions[1], gxauto::CLSID_XRenders)
    GX_EXTENSION_ENTRY(gxauto::IID_MaterialsExtension, m_extensions[2], gxauto::CLSID_XMaterials)
    GX_EXTENSION_ENTRY(gxauto::IID_EnvironmentsExtension, m_extensions[3], gxauto::CLSID_XEnvironments)
    GX_EXTENSION_ENTRY(gxauto::IID_LuminancesExtension, m_extensions[4], gxauto::CLSID_XLuminances)
    END_COM_MAP()

    // Attaches to the host application and becomes the process's Application; Unexpected when one
    // exists already.
    HRESULT Init(AppStruct* application);
    // Run by the destructor of either form: children released, detached, the host record disposed of
    // when it was still attached, the type library released. Harmless a second time.
    void FinalRelease();

    // The pending drawing template: set by the Drawings collection, taken by the next new drawing
    // (null name and flag 1 when none is pending).
    void SetNewDrawingTemplate(const char* fileName, int flag);
    void TakeNewDrawingTemplate(char** fileName, int* flag);

    AppStruct* HostApplication() const { return m_app; }
    // Whether the final release runs: the objects of the model no longer take holds on it.
    bool Ending() const { return m_ending; }
    // The tool map: the Tool objects by (tool << 16) | (family & 0xFFFF), one reference each.
    std::map<ULONG, CToolObject*>& ToolMap() { return m_toolMap; }
    const std::string& ProfileFileName() const { return m_profile; }

    // The host's private interface, through the Application (its outer): released by the caller.
    HRESULT HostInterface(IHostApplication** out);
    // Asks the host application to refresh its selection (the drawing is not used).
    HRESULT NotifySelectionChanged(DrawingStruct* drawing);
    // The defaults stacks: the flag words new graphics and vertices take (the top), oldest first.
    const std::vector<DWORD>& GraphicDefaults() const { return m_graphicDefaults; }
    const std::vector<DWORD>& VertexDefaults() const { return m_vertexDefaults; }
    // The registry of Graphic objects whose graphic was deleted (no references), by drawing and ID:
    // an undone deletion finds its object again. Registering keeps an entry already there; taking
    // answers the object of a key and drops it; an object that goes drops its entry.
    void RegisterDetachedGraphic(DrawingStruct* drawing, LONG id, CGraphicObject* object);
    CGraphicObject* TakeDetachedGraphic(DrawingStruct* drawing, LONG id);
    void UnregisterDetachedGraphic(CGraphicObject* object);
    bool HasDetachedGraphics() const { return !m_detached.empty(); }
    // The window map: the Window objects by window handle, without references.
    CWindowObject* FindWindowObject(HWND window) const;
    void AddWindowObject(HWND window, CWindowObject* object);
    void RemoveWindowObject(HWND window);

    // IWrapperNotifySink
    STDMETHODIMP Notify(LONG code, LONG parameter) override;
    STDMETHODIMP SetObject(void* record) override;
    STDMETHODIMP GetUnknown(IUnknown** unknown) override;

    // IApplication (IGlobal's members are the same operations)
    STDMETHODIMP get_ActiveDrawing(IDrawing** pVal) override;
    STDMETHODIMP get_ActivePrinter(BSTR* pVal) override;
    STDMETHODIMP put_ActivePrinter(BSTR value) override;
    STDMETHODIMP get_ActiveWindow(Window** pVal) override;
    STDMETHODIMP get_AddIns(AddIns** pVal) override;
    STDMETHODIMP get_Application(IApplication** pVal) override;
    STDMETHODIMP get_Build(LONG lcid, BSTR* pVal) override;
    STDMETHODIMP get_Callbacks(ApplicationCallbacks** pVal) override;
    STDMETHODIMP get_Caption(BSTR* pVal) override;
    STDMETHODIMP put_Caption(BSTR value) override;
    STDMETHODIMP get_DisplayBlocksWindow(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_DisplayBlocksWindow(ZEMO_BOOL value) override;
    STDMETHODIMP get_DisplayEditBar(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_DisplayEditBar(ZEMO_BOOL value) override;
    STDMETHODIMP get_DisplayFullScreen(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_DisplayFullScreen(ZEMO_BOOL value) override;
    STDMETHODIMP get_DisplayInfoWindow(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_DisplayInfoWindow(ZEMO_BOOL value) override;
    STDMETHODIMP get_DisplayRulers(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_DisplayRulers(ZEMO_BOOL value) override;
    STDMETHODIMP get_DisplayScrollBars(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_DisplayScrollBars(ZEMO_BOOL value) override;
    STDMETHODIMP get_DisplayStatusBar(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_DisplayStatusBar(ZEMO_BOOL value) override;
    STDMETHODIMP get_DisplayStatusDialog(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_DisplayStatusDialog(ZEMO_BOOL value) override;
    STDMETHODIMP get_DisplaySymbolWindow(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_DisplaySymbolWindow(ZEMO_BOOL value) override;
    STDMETHODIMP get_Drawings(Drawings** pVal) override;
    STDMETHODIMP get_Filters(Filters** pVal) override;
    STDMETHODIMP get_Height(DOUBLE* pVal) override;
    STDMETHODIMP put_Height(DOUBLE value) override;
    STDMETHODIMP get_Interactive(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_Interactive(ZEMO_BOOL value) override;
    STDMETHODIMP get_KeyBindings(KeyBindings** pVal) override;
    STDMETHODIMP get_Left(DOUBLE* pVal) override;
    STDMETHODIMP put_Left(DOUBLE value) override;
    STDMETHODIMP get_LibraryPath(BSTR* pVal) override;
    STDMETHODIMP put_LibraryPath(BSTR value) override;
    STDMETHODIMP get_Name(BSTR* pVal) override;
    STDMETHODIMP get_NamedColors(NamedColors** pVal) override;
    STDMETHODIMP get_OperatingSystem(BSTR* pVal) override;
    STDMETHODIMP get_Options(ApplicationOptions** pVal) override;
    STDMETHODIMP get_OrganizationName(BSTR* pVal) override;
    STDMETHODIMP get_Parent(IApplication** pVal) override;
    STDMETHODIMP get_Path(LONG lcid, BSTR* pVal) override;
    STDMETHODIMP get_ProfileName(LONG lcid, BSTR* pVal) override;
    STDMETHODIMP put_ProfileName(LONG lcid, BSTR value) override;
    STDMETHODIMP MessageBox(BSTR Message, VARIANT* Flags, LONG* pVal) override;
    STDMETHODIMP get_Properties(Properties** pVal) override;
    STDMETHODIMP get_RegenMethods(RegenMethods** pVal) override;
    STDMETHODIMP get_ScaleSystems(ScaleSystems** pVal) override;
    STDMETHODIMP get_ScreenUpdating(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_ScreenUpdating(ZEMO_BOOL value) override;
    STDMETHODIMP get_Selection(Selection** pVal) override;
    STDMETHODIMP get_ShowToolTips(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_ShowToolTips(ZEMO_BOOL value) override;
    STDMETHODIMP get_SnapModes(LONG* pVal) override;
    STDMETHODIMP put_SnapModes(LONG value) override;
    STDMETHODIMP put_StatusBar(BSTR value) override;
    STDMETHODIMP put_StatusDialogText(BSTR value) override;
    STDMETHODIMP get_Tables(Tables** pVal) override;
    STDMETHODIMP get_TemplatesPath(BSTR* pVal) override;
    STDMETHODIMP put_TemplatesPath(BSTR value) override;
    STDMETHODIMP get_CommandBars(CommandBars** pVal) override;
    STDMETHODIMP get_Tools(Tools** pVal) override;
    STDMETHODIMP get_Top(DOUBLE* pVal) override;
    STDMETHODIMP put_Top(DOUBLE value) override;
    STDMETHODIMP get_UsableHeight(DOUBLE* pVal) override;
    STDMETHODIMP get_UsableWidth(DOUBLE* pVal) override;
    STDMETHODIMP get_UserControl(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_UserControl(ZEMO_BOOL value) override;
    STDMETHODIMP get_UserName(BSTR* pVal) override;
    STDMETHODIMP put_UserName(BSTR value) override;
    STDMETHODIMP get_Version(LONG lcid, BSTR* pVal) override;
    STDMETHODIMP get_Visible(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_Visible(ZEMO_BOOL value) override;
    STDMETHODIMP get_Width(DOUBLE* pVal) override;
    STDMETHODIMP put_Width(DOUBLE value) override;
    STDMETHODIMP get_WindowState(ZemoWindowState* pVal) override;
    STDMETHODIMP put_WindowState(ZemoWindowState value) override;
    STDMETHODIMP get_Windows(Windows** pVal) override;
    STDMETHODIMP BuildKeyCode(SAFEARRAY* Args, LONG* pVal) override;
    STDMETHODIMP CheckSpelling(SAFEARRAY* Args, ZEMO_BOOL* pVal) override;
    STDMETHODIMP GetOpenFilename(VARIANT* Filter, VARIANT* Title, VARIANT* ButtonText, VARIANT* MultiSelect, BSTR* pVal) override;
    STDMETHODIMP GetSaveAsFilename(VARIANT* InitialFilename, VARIANT* Filter, VARIANT* Title, VARIANT* ButtonText, BSTR* pVal) override;
    STDMETHODIMP Help(VARIANT* HelpFile, VARIANT* HelpContextID) override;
    STDMETHODIMP InputBox(SAFEARRAY* Args, VARIANT* pVal) override;
    STDMETHODIMP KeyString(SAFEARRAY* Args, BSTR* pVal) override;
    STDMETHODIMP PopGraphicDefaults(VARIANT* PrevDefaults) override;
    STDMETHODIMP PopVertexDefaults(VARIANT* PrevDefaults) override;
    STDMETHODIMP PushGraphicDefaults(VARIANT* Editable, VARIANT* Visible, VARIANT* Cosmetic, VARIANT* Unbounded, LONG* pVal) override;
    STDMETHODIMP PushVertexDefaults(VARIANT* PenDown, VARIANT* Selectable, VARIANT* Snappable, VARIANT* Editable, VARIANT* Linkable, VARIANT* Calculated, LONG* pVal) override;
    STDMETHODIMP Quit() override;
    STDMETHODIMP Redo(VARIANT* Times, ZEMO_BOOL* pVal) override;
    STDMETHODIMP Repeat(SAFEARRAY* Args) override;
    STDMETHODIMP RunMacro(SAFEARRAY* Args, VARIANT* pVal) override;
    STDMETHODIMP SaveWorkspace(SAFEARRAY* Args) override;
    STDMETHODIMP Undo(VARIANT* Times, ZEMO_BOOL* pVal) override;
    STDMETHODIMP _GDispatch(LONG hGraphic, IUnknown* pIUnkOuter, IGraphic** ppGraphic, Graphics** ppGraphics) override;
    STDMETHODIMP _TDispatch(LONG nFamilyIndex, LONG nToolIndex, Tool** ppTool) override;
    STDMETHODIMP _VDispatch(LONG hViewport, View** ppView, IDrawing** ppDrawing) override;
    STDMETHODIMP ConnectEvents(IDispatch* EventSink, VARIANT* EventMask, LONG* pVal) override;
    STDMETHODIMP DisconnectEvents(LONG ConnectionID) override;
    STDMETHODIMP RunVexLISP(BSTR* Expression, BSTR* pVal) override;
    STDMETHODIMP get_TieMethods(IDispatch** pVal) override;
    STDMETHODIMP get_Renders(IDispatch** pVal) override;
    STDMETHODIMP get_ToolEvents(IDispatch** pVal) override;
    STDMETHODIMP get_Materials(IDispatch** pVal) override;
    STDMETHODIMP get_Environments(IDispatch** pVal) override;
    STDMETHODIMP get_Luminances(IDispatch** pVal) override;
    STDMETHODIMP CreateObject(BSTR bstrProgID, IDispatch** pVal) override;
    STDMETHODIMP GetProfileString(BSTR bstrSection, BSTR bstrName, BSTR bstrDefVal, BSTR* pVal) override;
    STDMETHODIMP PutProfileString(BSTR bstrSection, BSTR bstrName, BSTR value) override;
    STDMETHODIMP GetProfileInt(BSTR bstrSection, BSTR bstrName, INT nDefVal, INT* pVal) override;
    STDMETHODIMP PutProfileInt(BSTR bstrSection, BSTR bstrName, INT value) override;
    STDMETHODIMP GetProcessId(LONG* pVal) override;

    // The controlling unknown: the outer object in the aggregated form, else the object itself.
    IUnknown* GetControllingUnknown() { return m_pOuterUnknown ? m_pOuterUnknown : _GetRawUnknown(); }

    IUnknown* m_extensions[5] = {};

private:
    // Members not built yet: the checks (null out, detached), the out cleared, then Unimplemented.
    template <class T>
    HRESULT NotBuilt(T* out);
    template <class T>
    HRESULT NotBuiltMethod(T* out);
    // Calls `call` with the active drawing (ActiveDrawing's failure as it comes).
    template <class Call>
    HRESULT OnActiveDrawing(Call call);
    HRESULT NotBuilt();
    HRESULT VersionText(const char* name, BSTR* out, int part);
    HRESULT Extension(REFIID iid, IDispatch** out);
    // The child kept in `slot`, made and bound (Object::Bind) on the first request; with `attached`,
    // a detached Application reports ObjectDeleted. A failed allocation gives E_FAIL.
    template <class Object, class Itf>
    HRESULT KeptChild(Itf*& slot, Itf** out, bool attached);
    // Options, Windows and KeyBindings let go; the Windows of the map forget the Application.
    void ReleaseChildren();
    // The defaults stacks' push and pop.
    static HRESULT PushDefaults(std::vector<DWORD>& stack, DWORD empty, std::initializer_list<VARIANT*> args,
                                const DWORD* bits, DWORD inverted, LONG* level);
    static void PopDefaults(std::vector<DWORD>& stack, VARIANT* level);
    // A child collection: made by `create` on the first request and kept in its slot; handed out with
    // a reference.
    template <class Itf>
    HRESULT Child(Itf*& slot, HRESULT (*create)(IApplication*, Itf**), Itf** out);
    // The table collections let go of the host's tables (the host record goes, or this object does).
    void DetachCollections();
    void ReleaseCollections();

    AppStruct* m_app = nullptr;
    bool m_ending = false;
    HWND m_window = nullptr;
    std::string m_profile;
    std::string m_name;
    std::string m_template;
    int m_templateFlag = 1;
    ITypeLib* m_typeLib = nullptr;
    // Child objects of the Application's own, one reference each.
    ApplicationOptions* m_options = nullptr;
    Windows* m_windows = nullptr;
    KeyBindings* m_keyBindings = nullptr;
    std::vector<DWORD> m_graphicDefaults;
    std::vector<DWORD> m_vertexDefaults;
    std::map<HWND, CWindowObject*> m_windowMap;
    // Child collections, one reference each.
    Filters* m_filters = nullptr;
    NamedColors* m_namedColors = nullptr;
    Properties* m_properties = nullptr;
    RegenMethods* m_regenMethods = nullptr;
    Tools* m_tools = nullptr;
    CommandBars* m_commandBars = nullptr;
    Drawings* m_drawings = nullptr; // one reference
    std::map<ULONG, CToolObject*> m_toolMap;
    std::unordered_map<gxauto::DetachedGraphicKey, CGraphicObject*, gxauto::DetachedGraphicKeyHash> m_detached;
    std::unordered_map<CGraphicObject*, gxauto::DetachedGraphicKey> m_detachedKeys;
};

namespace gxauto {
// The process's Application, without a reference (set by Init, cleared by the destructor).
CApplicationObject*& ApplicationSlot();
// What the objects of the model hold while clients hold them (the ApplicationHolder of this module):
// the process's Application with a reference, not one that is ending (its final release closes its
// drawings and lets its children go).
IUnknown* HeldApplication();
} // namespace gxauto

// The process's Application (no reference); with create, the standalone start runs first when there
// is none, and the reference it gives is kept to the end of the process. Null when there is none.
CApplicationObject* GetApplicationObject(BOOL create);
// Gives the kept reference back (module detach).
void ReleaseKeptApplication();
// The Application wrapping a host application record, without a reference.
HRESULT AppObjectFromHost(AppStruct* application, IUnknown** out);
HRESULT AppDispatchFromHost(AppStruct* application, IDispatch** out);
// Hooks the Application into the host's application COM object (outer) or hands out the existing one.
HRESULT HookApplication(IUnknown* outer, REFIID iid, IUnknown** out, AppStruct* application);
// The creator of the XApplication class: the standalone start.
HRESULT StandaloneStart(IUnknown* outer, REFIID iid, void** out);

// The XApplication class: the standalone start for its class factory, the registry script.
class CApplicationClass {
public:
    DECLARE_CLASSFACTORY()
    struct _CreatorClass {
        static HRESULT CreateInstance(void* outer, REFIID iid, LPVOID* out) {
            return StandaloneStart(static_cast<IUnknown*>(outer), iid, out);
        }
    };
    static HRESULT UpdateRegistry(BOOL bRegister) { return _Module.UpdateRegistry(bRegister); }
};

// The Drawing, Graphic, Vertex and Matrix classes: their objects arrive with the Parts that build them.
template <const CLSID* pclsid>
class CPlainClass {
public:
    DECLARE_CLASSFACTORY()
    DECLARE_NO_REGISTRY()
    typedef CComFailCreator<E_NOTIMPL> _CreatorClass;
};
