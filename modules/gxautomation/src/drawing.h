// The Drawing object: the automation wrapper of one host drawing. The host keeps the wrapper in the
// drawing (DrawingSetWrapper), so every road to a host drawing finds the same object. The Drawing owns
// its child objects (made on first use), holds the wrapper of the drawing's current root graphic and
// saves the drawing to files. Its life and the shared services are in drawing.cpp, its members in
// drawingmembers.cpp.
#pragma once

#include "application.h"
#include "extensions.h"
#include "grfsobj.h"
#include "gsetsobj.h"
#include "gxobject.h"
#include "gxtempl.h"
#include "pagesetup.h"

#include <string>

namespace gxauto {

// The extension collections of a drawing, and their classes.
DEFINE_GUID(IID_TieSetsExtension, 0x6A481149, 0xE531, 0x11CF, 0xA1, 0x15, 0x00, 0xA0, 0x24, 0x15, 0x8D, 0xAF);
DEFINE_GUID(CLSID_XTieSets, 0x6A48180B, 0xE531, 0x11CF, 0xA1, 0x15, 0x00, 0xA0, 0x24, 0x15, 0x8D, 0xAF);
DEFINE_GUID(IID_PaperSpacesExtension, 0x6A48114D, 0xE531, 0x11CF, 0xA1, 0x15, 0x00, 0xA0, 0x24, 0x15, 0x8D,
            0xAF);
DEFINE_GUID(CLSID_XPaperSpaces, 0x6A48180C, 0xE531, 0x11CF, 0xA1, 0x15, 0x00, 0xA0, 0x24, 0x15, 0x8D, 0xAF);
DEFINE_GUID(IID_NamedUCSsExtension, 0xD04FB7F3, 0xE531, 0x11CF, 0xA1, 0x15, 0x00, 0xA0, 0x24, 0x15, 0x8D,
            0xAF);
DEFINE_GUID(CLSID_XNamedUCSs, 0x6A48180F, 0xE531, 0x11CF, 0xA1, 0x15, 0x00, 0xA0, 0x24, 0x15, 0x8D, 0xAF);

// The class id the Drawing's reports carry.
inline const GUID& kDwgSource = CLSID_XDrawing;
// The lost-object answer of the drawing's members.
const HRESULT kObjectDeleted = HRESULT(0x80040007u);
// A save that succeeded and has more to tell (what the translator left out of the file): its error
// information says what, for the script to read.
const HRESULT kSavedWithNotices = MAKE_HRESULT(SEVERITY_SUCCESS, FACILITY_ITF, 0x0201);

// The description of the Application's filter that `filter` names (an index or a name of Filters):
// S_OK and the description; S_FALSE and none when `filter` is left out; E_INVALIDARG, saying so with
// `source`'s class, for a filter the Application lacks.
HRESULT DescribeFilter(CApplicationObject* application, VARIANT* filter, const GUID& source,
                       std::string& description);

} // namespace gxauto

// The wrapper the Drawing keeps for its root graphic (made in one place: RootGraphicWrapper).
class CGraphicObject;
using CRootGraphicObject = CGraphicObject;
class CUndoRecordObject;

class CDrawingObject : public CGXRoot,
                       public IDispatchImpl<IDrawing, &IID_IDrawing, &LIBID_ZEMOGX, 4, 0>,
                       public ISupportErrorInfoImpl<&IID_IDrawing>,
                       public IWrapperNotifySink {
public:
    ~CDrawingObject();

    BEGIN_COM_MAP(CDrawingObject)
    COM_INTERFACE_ENTRY2(IDispatch, IDrawing)
    COM_INTERFACE_ENTRY(IDrawing)
    COM_INTERFACE_ENTRY(IWrapperNotifySink)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    // Child objects: the getter's answer is the interface (LayersSets is reachable as a property only).
    GX_CHILD_ENTRY(IID_Window, Window, get_ActiveWindow)
    GX_CHILD_ENTRY(IID_IApplication, IApplication, get_Application)
    GX_CHILD_ENTRY(IID_Blocks, Blocks, get_Blocks)
    GX_CHILD_ENTRY(IID_BrushStyles, BrushStyles, get_BrushStyles)
    GX_CHILD_ENTRY(IID_Graphics, Graphics, get_Graphics)
    GX_CHILD_ENTRY(IID_GraphicSets, GraphicSets, get_GraphicSets)
    GX_CHILD_ENTRY(IID_IGrid, IGrid, get_Grid)
    GX_CHILD_ENTRY(IID_Layers, Layers, get_Layers)
    GX_CHILD_ENTRY(IID_LineStyles, LineStyles, get_LineStyles)
    GX_CHILD_ENTRY(IID_NamedViews, NamedViews, get_NamedViews)
    GX_CHILD_ENTRY(IID_DrawingOptions, DrawingOptions, get_Options)
    GX_CHILD_ENTRY(IID_PageSetup, PageSetup, get_PageSetup)
    GX_CHILD_ENTRY(IID_Properties, Properties, get_Properties)
    GX_CHILD_ENTRY(IID_Selection, Selection, get_Selection)
    GX_CHILD_ENTRY(IID_Styles, Styles, get_Styles)
    GX_CHILD_ENTRY(IID_Tables, Tables, get_Tables)
    GX_CHILD_ENTRY(IID_Views, Views, get_Views)
    GX_CHILD_ENTRY(IID_Windows, Windows, get_Windows)
    // Extension collections, made on first request and kept.
    GX_EXTENSION_ENTRY(gxauto::IID_TieSetsExtension, m_tieSets, gxauto::CLSID_XTieSets)
    GX_EXTENSION_ENTRY(gxauto::IID_PaperSpacesExtension, m_paperSpaces, gxauto::CLSID_XPaperSpaces)
    GX_EXTENSION_ENTRY(gxauto::IID_NamedUCSsExtension, m_namedUCSs, gxauto::CLSID_XNamedUCSs)
    END_COM_MAP()

    // Binds the object to a host drawing (null: a new one of the application, from the pending template)
    // and the Application (null: the process's).
    HRESULT Init(DrawingStruct* drawing, CApplicationObject* application);
    // Lets every child go and leaves the host drawing; harmless a second time.
    void FinalRelease();

    // Makes sure the root graphic's wrapper exists; *root (when given) receives the host root graphic.
    HRESULT GetRootGraphic(GraphicStruct** root);
    // Writes the drawing to a file: through the host's drawing object when there is one, else through
    // the translators (flags 37 for the selection only, 33 for the whole drawing).
    // A success of a save (or of a close that saved) answers kSavedWithNotices, the notices the host
    // left in the error information then told again by the Drawing, when the save has more to tell
    // (what the translator left out of the file).
    HRESULT SaveToFile(const char* path, const char* filterDescription, int makeCurrent, int selectionOnly);
    HRESULT TakeSaveNotices(HRESULT hr);
    // The Application's Drawings collection.
    HRESULT GetDrawings(Drawings** out);
    // The children of the root graphic.
    HRESULT RootGraphics(Graphics** out);

    DrawingStruct* HostDrawing() const { return m_drawing; }
    CApplicationObject* ApplicationObject() const { return m_application; }
    // The controlling unknown: the outer object in the aggregated form, else the object itself.
    IUnknown* GetControllingUnknown() { return m_pOuterUnknown ? m_pOuterUnknown : _GetRawUnknown(); }

    // IWrapperNotifySink
    STDMETHODIMP Notify(LONG code, LONG parameter) override;
    STDMETHODIMP SetObject(void* record) override;
    STDMETHODIMP GetUnknown(IUnknown** unknown) override;

    // IDrawing
    STDMETHODIMP get_ActiveWindow(Window** pVal) override;
    STDMETHODIMP get_Application(IApplication** pVal) override;
    STDMETHODIMP get_Blocks(Blocks** pVal) override;
    STDMETHODIMP get_BrushStyles(BrushStyles** pVal) override;
    STDMETHODIMP get_BuiltinDocumentProperties(IDispatch** pVal) override;
    STDMETHODIMP get_CustomDocumentProperties(IDispatch** pVal) override;
    STDMETHODIMP get_Embedded(ZEMO_BOOL* pVal) override;
    STDMETHODIMP get_FullName(BSTR* pVal) override;
    STDMETHODIMP get_Graphics(Graphics** pVal) override;
    STDMETHODIMP get_GraphicSets(GraphicSets** pVal) override;
    STDMETHODIMP get_Grid(IGrid** pVal) override;
    STDMETHODIMP put_Grid(IGrid* value) override;
    STDMETHODIMP get_Index(LONG* pVal) override;
    STDMETHODIMP get_Layers(Layers** pVal) override;
    STDMETHODIMP get_LineStyles(LineStyles** pVal) override;
    STDMETHODIMP get_Name(BSTR* pVal) override;
    STDMETHODIMP get_NamedViews(NamedViews** pVal) override;
    STDMETHODIMP get_Options(DrawingOptions** pVal) override;
    STDMETHODIMP get_PageSetup(PageSetup** pVal) override;
    STDMETHODIMP get_Parent(IApplication** pVal) override;
    STDMETHODIMP get_Path(LONG lcid, BSTR* pVal) override;
    STDMETHODIMP get_Properties(Properties** pVal) override;
    STDMETHODIMP get_ReadOnly(ZEMO_BOOL* pVal) override;
    STDMETHODIMP get_Saved(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_Saved(ZEMO_BOOL value) override;
    STDMETHODIMP get_Selection(Selection** pVal) override;
    STDMETHODIMP get_Styles(Styles** pVal) override;
    STDMETHODIMP get_Tables(Tables** pVal) override;
    STDMETHODIMP get_Type(ZemoDrawingType* pVal) override;
    STDMETHODIMP get_UserControl(ZEMO_BOOL* pVal) override;
    STDMETHODIMP get_Views(Views** pVal) override;
    STDMETHODIMP get_Windows(Windows** pVal) override;
    STDMETHODIMP get__Handle(LONG* pVal) override;
    STDMETHODIMP Activate() override;
    STDMETHODIMP AddUndoRecord(BSTR MenuText, UndoRecord** pVal) override;
    STDMETHODIMP Close(VARIANT* SaveChanges, VARIANT* Filename, VARIANT* Filter) override;
    STDMETHODIMP InsertFile(BSTR Filename, VARIANT* pReserved) override;
    STDMETHODIMP NewWindow(Window** pVal) override;
    STDMETHODIMP Paste() override;
    STDMETHODIMP PasteSpecial(SAFEARRAY* Args) override;
    STDMETHODIMP PickInteractive(ZemoPickType Type, VARIANT* TopLevel, VARIANT* Arcs, VARIANT* Text,
                                 VARIANT* Segments, VARIANT* Blocks, VARIANT* Invisible,
                                 PickResult** pVal) override;
    STDMETHODIMP PrintOut(SAFEARRAY* Args) override;
    STDMETHODIMP Redo(VARIANT* Times, ZEMO_BOOL* pVal) override;
    STDMETHODIMP Repeat(VARIANT* Times, ZEMO_BOOL* pVal) override;
    STDMETHODIMP Save() override;
    STDMETHODIMP SaveAs(BSTR Filename, VARIANT* Filter) override;
    STDMETHODIMP SaveCopyAs(BSTR Filename, VARIANT* Filter) override;
    STDMETHODIMP SelectAll() override;
    STDMETHODIMP Send(VARIANT* Recipients, SAFEARRAY* Args) override;
    STDMETHODIMP SendMail() override;
    STDMETHODIMP Undo(VARIANT* Times, ZEMO_BOOL* pVal) override;
    STDMETHODIMP UndoClear() override;
    STDMETHODIMP UnselectAll() override;
    STDMETHODIMP UpdateLink(VARIANT* LinkName) override;
    STDMETHODIMP get_RelativeOrigin(IVertex** pVal) override;
    STDMETHODIMP put_RelativeOrigin(IVertex* value) override;
    STDMETHODIMP get_Macros(Macros** pVal) override;
    STDMETHODIMP RenderScenesGraphicsUpdate(IDispatch* pDisp, ZemoRenderGraphicUpdate flag) override;
    STDMETHODIMP RenderScenesUpdateChanges() override;
    STDMETHODIMP get_UCS(IMatrix** pVal) override;
    STDMETHODIMP get_ActiveView(View** pVal) override;
    STDMETHODIMP get_PaperSpaces(IDispatch** pVal) override;
    STDMETHODIMP get_TieSets(IDispatch** pVal) override;
    STDMETHODIMP put_UCS(IMatrix* value) override;
    STDMETHODIMP StartEditContent(IDispatch* prop, ZemoEditContentModeType* pVal) override;
    STDMETHODIMP FinishEditContent(ZemoEditContentModeType* pVal) override;
    STDMETHODIMP get_EditContent(ZemoEditContentModeType* pVal) override;
    STDMETHODIMP get_NamedUCSs(IDispatch** pVal) override;
    STDMETHODIMP get_LayersSets(LayersSets** pVal) override;

    IUnknown* m_tieSets = nullptr; // extension aggregates, counted
    IUnknown* m_paperSpaces = nullptr;
    IUnknown* m_namedUCSs = nullptr;

private:
    // The checks of a member with an out value: a null out, then an unbound object; the out cleared.
    template <class T>
    HRESULT Checked(T* out);
    // A member the object model does not provide yet: its checks, then Unimplemented.
    template <class T>
    HRESULT NotBuilt(T* out);
    HRESULT NotBuilt();
    // The path name of the drawing (empty for a drawing without a file).
    std::string PathName() const;
    // An extension collection through the interface map.
    HRESULT Extension(REFIID iid, IDispatch** out);
    // The host's drawing object, when the Drawing lives in one (released by the caller).
    HRESULT HostDrawingInterface(IHostDrawing** out);
    // Undo, Redo and UndoClear refuse while an undo record is open (S_OK when none is).
    HRESULT RefuseWhileRecordOpen();
    // Undo or Redo: up to Times steps of `step`.
    HRESULT Replay(VARIANT* Times, ZEMO_BOOL* pVal, int (*step)(DrawingStruct*));
    // Sets (with a new modification tick) or clears the modified bit.
    void MarkModified(bool modified);

    CApplicationObject* m_application = nullptr; // not counted: the Application outlives its drawings
    CRootGraphicObject* m_root = nullptr;        // the root graphic's wrapper, counted
    Properties* m_properties = nullptr;          // counted
    // The drawing's table collections of blocks, styles and macros, counted (made on first use).
    Blocks* m_blocks = nullptr;
    BrushStyles* m_brushStyles = nullptr;
    LineStyles* m_lineStyles = nullptr;
    Styles* m_styles = nullptr;
    Macros* m_macros = nullptr;
    Layers* m_layers = nullptr;
    // Lets the table collections above go (release: also the references), or only detaches them
    // from their tables.
    void DetachStyleTables(bool release);
    CComObject<CPageSetupObject>* m_pageSetup = nullptr; // counted; loaded from the drawing once
    CGXAggObject<CUndoRecordObject>* m_undoRecord = nullptr; // made by the first AddUndoRecord, owned
    CComObject<CGraphicSetsObject>* m_graphicSets = nullptr; // counted; made on first use
    IUnknown* m_selection = nullptr; // the Selection aggregate's inner unknown, made on first use
    Views* m_views = nullptr; NamedViews* m_namedViews = nullptr; // counted; made on first use
    void ReleaseViews(bool release); // detaches the named views' table, and with `release` lets both go
    LayersSets* m_layersSets = nullptr; // counted; made on first use
    void ReleaseLayersSets(bool release); // detaches its table, and with `release` lets it go
    DrawingStruct* m_drawing = nullptr;          // null: unbound
};

// The DwgHook export's work: a Drawing for the host's drawing object (outer: its owner) or a plain one.
HRESULT HookDrawing(IUnknown* outer, REFIID iid, IUnknown** out, DrawingStruct* drawing);
// The drawing's wrapper, or with `create` a new plain Drawing bound to it; handed out WITHOUT a
// reference: the caller takes the first one (or AddRef and Release to drop a temporary).
HRESULT DrawingObjectFromHost(DrawingStruct* drawing, CDrawingObject** out, BOOL create,
                              CApplicationObject* application);
HRESULT DrawingDispatchFromHost(DrawingStruct* drawing, IDrawing** out, BOOL create,
                                CApplicationObject* application);
// A new plain Drawing over a new host drawing (from the Application's pending template), without a
// reference.
HRESULT CreateDrawingObject(CDrawingObject** out);

// The first graphic of the drawing's default property tree for a new graphic of a type and regen method
// (0: none), and whether the new graphic takes the tree's properties (flag 1) or keeps its own (0).
// Without a drawing nothing is looked up; with one, DbapiFail when no tree is found.
HRESULT FindDefaultPropertyTree(DrawingStruct* drawing, int graphicType, LONG regenMethod,
                                GraphicStruct** tree, int* flag);

// The XDrawing class: a client's new Drawing, over a new host drawing; aggregatable.
class CDrawingClass {
public:
    DECLARE_CLASSFACTORY()
    DECLARE_NO_REGISTRY()
    struct _CreatorClass {
        static HRESULT CreateInstance(void* outer, REFIID iid, LPVOID* out);
    };
};
