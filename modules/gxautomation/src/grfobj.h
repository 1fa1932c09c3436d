// The Graphic object: the automation wrapper of one host graphic. It finds its graphic again through
// a GraphicRef (the graphic itself while attached; drawing and ID once the host deleted it, so that an
// undone deletion resolves to the same object), registers its wrapper sink on the graphic, and keeps
// its Graphics and Vertices collections and its coordinate-system matrix as aggregates.
#pragma once

#include "extensions.h"
#include "gxmodule.h"
#include "gxobject.h"
#include "vrtobj.h"

class CApplicationObject;
class CGraphicsObject;
class CVerticesObject;

// The Surface extension: its interface and the class that serves it.
namespace gxauto {
// The class the Graphic family reports its errors with.
inline const GUID& GraphicSource() {
    return CLSID_XGraphic;
}
DEFINE_GUID(IID_SurfaceExtension, 0x6A481153, 0xE531, 0x11CF, 0xA1, 0x15, 0x00, 0xA0, 0x24, 0x15, 0x8D, 0xAF);
DEFINE_GUID(CLSID_XSurface, 0x6A481810, 0xE531, 0x11CF, 0xA1, 0x15, 0x00, 0xA0, 0x24, 0x15, 0x8D, 0xAF);
} // namespace gxauto

// Where a Graphic object finds its host graphic.
struct GraphicRef {
    DrawingStruct* drawing = nullptr; // with the ID, once the graphic was deleted
    LONG id = 0;
    GraphicStruct* graphic = nullptr; // while attached
    DrawingStruct* removedFrom = nullptr; // the drawing Graphics.Remove took the graphic from
    CApplicationObject* application = nullptr;

    // The graphic held, else the one the (drawing, ID) names while that drawing is open; null when
    // the graphic is gone.
    GraphicStruct* GetGraphic() const;
    // The graphic as members work on it: null also while it or a parent of it is deleted.
    GraphicStruct* GetLiveGraphic() const;
    // The drawing of the graphic held, else the stored drawing while it is open.
    DrawingStruct* GetDrawing() const;
    // The parent of the graphic, none for a root or a child of a drawing's root.
    GraphicStruct* GetParentGraphic() const;
    // Switches from the graphic to its drawing and ID.
    void DetachToID();
    // The Application while it lives (it is not counted: at the end of a process it may go first).
    CApplicationObject* App() const;
};

// Whether a drawing is one of the host application's open drawings.
bool IsOpenDrawing(DrawingStruct* drawing);


class CGraphicObject : public CGXRoot,
                       public IDispatchImpl<IGraphic, &IID_IGraphic, &LIBID_ZEMOGX, 4, 0>,
                       public ISupportErrorInfo,
                       public IWrapperNotifySink {
public:
    ~CGraphicObject();

    BEGIN_COM_MAP(CGraphicObject)
    COM_INTERFACE_ENTRY2(IDispatch, IGraphic)
    COM_INTERFACE_ENTRY(IGraphic)
    COM_INTERFACE_ENTRY(IWrapperNotifySink)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    // Related objects: asking for one of these interfaces calls the getter.
    GX_CHILD_ENTRY(IID_IApplication, IApplication, get_Application)
    GX_CHILD_ENTRY(IID_Block, Block, get_Block)
    GX_CHILD_ENTRY(IID_BrushStyle, BrushStyle, get_BrushStyle)
    GX_CHILD_ENTRY(IID_GraphicCallbacks, GraphicCallbacks, get_Callbacks)
    GX_CHILD_ENTRY(IID_IDrawing, IDrawing, get_Drawing)
    GX_CHILD_ENTRY(IID_Graphics, Graphics, get_Graphics)
    GX_CHILD_ENTRY(IID_Layer, Layer, get_Layer)
    GX_CHILD_ENTRY(IID_LineStyle, LineStyle, get_LineStyle)
    GX_CHILD_ENTRY(IID_Vertices, Vertices, get_Vertices)
    GX_CHILD_ENTRY(IID_Properties, Properties, get_Properties)
    GX_CHILD_ENTRY(IID_RegenMethod, RegenMethod, get_RegenType)
    GX_CHILD_ENTRY(IID_Style, Style, get_Style)
    COM_INTERFACE_ENTRY_FUNC(IID_IMatrix, 0, (&CGraphicObject::NoMatrix))
    COM_INTERFACE_ENTRY_FUNC(IID_IVertex, 0, (&CGraphicObject::ReferencePointEntry))
    GX_EXTENSION_ENTRY(gxauto::IID_SurfaceExtension, m_extension, gxauto::CLSID_XSurface)
    END_COM_MAP()

    // Binds the object to `graphic` (a new empty polyline outside every drawing without one) for
    // `application` (the process's, made when missing, without), and makes the aggregates.
    HRESULT Init(GraphicStruct* graphic, CApplicationObject* application);
    HRESULT InitNew() { return Init(nullptr, nullptr); }

    GraphicRef& Ref() { return m_ref; }
    IUnknown* GetControllingUnknown() { return _GetRawUnknown(); }
    // The Drawing object of the reference drawing (made when missing), with a reference.
    HRESULT GetDrawingObject(IDrawing** out);
    // A Drawing the object keeps alive (the root graphic's Drawing), or none.
    void HoldDrawing(IDrawing* drawing);
    // The Properties collection, made on first use, with a reference.
    HRESULT GetPropertiesObject(Properties** out);
    // A Properties or Attributes collection is going: the object no longer keeps it.
    void ForgetPropertiesObject(Properties* collection);

    // ISupportErrorInfo: IGraphic, and IMatrix for the coordinate-system matrix inside the object,
    // which is asked through its outer object.
    STDMETHODIMP InterfaceSupportsErrorInfo(REFIID iid) override {
        return IsEqualIID(iid, IID_IGraphic) || IsEqualIID(iid, IID_IMatrix) ? S_OK : S_FALSE;
    }

    // IWrapperNotifySink
    STDMETHODIMP Notify(LONG code, LONG parameter) override;
    STDMETHODIMP SetObject(void* record) override;
    STDMETHODIMP GetUnknown(IUnknown** unknown) override;

    // IGraphic
    STDMETHODIMP get_Application(IApplication** pVal) override;
    STDMETHODIMP get_BrushStyle(BrushStyle** pVal) override;
    STDMETHODIMP put_BrushStyle(VARIANT* value) override;
    STDMETHODIMP get_Builtin(ZEMO_BOOL* pVal) override;
    STDMETHODIMP get_Callbacks(GraphicCallbacks** pVal) override;
    STDMETHODIMP get_Closed(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_Closed(ZEMO_BOOL value) override;
    STDMETHODIMP get_Cosmetic(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_Cosmetic(ZEMO_BOOL value) override;
    STDMETHODIMP get_Deleted(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_Deleted(ZEMO_BOOL value) override;
    STDMETHODIMP get_Drawing(IDrawing** pVal) override;
    STDMETHODIMP get_Editable(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_Editable(ZEMO_BOOL value) override;
    STDMETHODIMP get_Graphics(Graphics** pVal) override;
    STDMETHODIMP get_ID(LONG* pVal) override;
    STDMETHODIMP put_ID(LONG value) override;
    STDMETHODIMP get_Index(LONG* pVal) override;
    STDMETHODIMP get_Layer(Layer** pVal) override;
    STDMETHODIMP put_Layer(VARIANT* value) override;
    STDMETHODIMP get_LineStyle(LineStyle** pVal) override;
    STDMETHODIMP put_LineStyle(VARIANT* value) override;
    STDMETHODIMP get_Name(BSTR* pVal) override;
    STDMETHODIMP put_Name(BSTR value) override;
    STDMETHODIMP get_Nodes(Vertices** pVal) override;
    STDMETHODIMP get_Parent(IDispatch** pVal) override;
    STDMETHODIMP get_Properties(Properties** pVal) override;
    STDMETHODIMP get_RegenType(RegenMethod** pVal) override;
    STDMETHODIMP put_RegenType(VARIANT* value) override;
    STDMETHODIMP get_Root(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_Root(ZEMO_BOOL value) override;
    STDMETHODIMP get_Style(Style** pVal) override;
    STDMETHODIMP put_Style(VARIANT* value) override;
    STDMETHODIMP get_Type(BSTR* pVal) override;
    STDMETHODIMP get_Unbounded(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_Unbounded(ZEMO_BOOL value) override;
    STDMETHODIMP get_Vertices(Vertices** pVal) override;
    STDMETHODIMP get_Visible(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_Visible(ZEMO_BOOL value) override;
    STDMETHODIMP get_ZOrder(LONG* pVal) override;
    STDMETHODIMP get__Handle(LONG* pVal) override;
    STDMETHODIMP ArcSet(VARIANT* XCenter, VARIANT* YCenter, VARIANT* ZCenter, VARIANT* MajorAxis, VARIANT* MinorAxis,
                        VARIANT* StartAngle, VARIANT* EndAngle, VARIANT* RotationAngle) override;
    STDMETHODIMP CalcBoundingBox(VARIANT* Transform, BoundingBox** pVal) override;
    STDMETHODIMP CheckSpelling(SAFEARRAY* Args) override;
    STDMETHODIMP Close() override;
    STDMETHODIMP Draw(VARIANT* View) override;
    STDMETHODIMP ConvertType(SAFEARRAY* Args) override;
    STDMETHODIMP Delete() override;
    STDMETHODIMP Duplicate(IGraphic** pVal) override;
    STDMETHODIMP GetSubjectLink(VARIANT* VertexIndex, VARIANT* LinkIndex, IGraphic** pVal) override;
    STDMETHODIMP RegenLock(LONG* pVal) override;
    STDMETHODIMP RegenUnlock(VARIANT* LockCount) override;
    STDMETHODIMP Select() override;
    STDMETHODIMP TextSet(VARIANT* Text, VARIANT* X, VARIANT* Y, VARIANT* Z, VARIANT* Width, VARIANT* Height,
                         VARIANT* Angle) override;
    STDMETHODIMP Unselect() override;
    STDMETHODIMP Explode(GraphicSet** pVal) override;
    STDMETHODIMP LinearCopyAbsolute(SAFEARRAY* Args, GraphicSet** pVal) override;
    STDMETHODIMP LinearCopyRelative(SAFEARRAY* Args, GraphicSet** pVal) override;
    STDMETHODIMP LinearCopyAngle(SAFEARRAY* Args, GraphicSet** pVal) override;
    STDMETHODIMP RadialCopyAbsolute(SAFEARRAY* Args, GraphicSet** pVal) override;
    STDMETHODIMP RadialCopyAngle(SAFEARRAY* Args, GraphicSet** pVal) override;
    STDMETHODIMP ArrayCopyAbsolute(SAFEARRAY* Args, GraphicSet** pVal) override;
    STDMETHODIMP ArrayCopyRelative(SAFEARRAY* Args, GraphicSet** pVal) override;
    STDMETHODIMP MirrorCopyLine(SAFEARRAY* Args, GraphicSet** pVal) override;
    STDMETHODIMP MirrorCopyAngle(SAFEARRAY* Args, GraphicSet** pVal) override;
    STDMETHODIMP Scale(DOUBLE XScale, DOUBLE YScale, DOUBLE ZScale, VARIANT* XRef, VARIANT* YRef, VARIANT* ZRef,
                       IMatrix** pVal) override;
    STDMETHODIMP RotateAxis(DOUBLE Angle, VARIANT* XAxis, VARIANT* YAxis, VARIANT* ZAxis, VARIANT* X, VARIANT* Y,
                            VARIANT* Z, IMatrix** pVal) override;
    STDMETHODIMP RotateAbsolute(VARIANT* XTo, VARIANT* YTo, VARIANT* ZTo, VARIANT* XFrom, VARIANT* YFrom,
                                VARIANT* ZFrom, VARIANT* XRef, VARIANT* YRef, VARIANT* ZRef, IMatrix** pVal) override;
    STDMETHODIMP MoveAbsolute(DOUBLE X, DOUBLE Y, DOUBLE Z, VARIANT* XRef, VARIANT* YRef, VARIANT* ZRef,
                              IMatrix** pVal) override;
    STDMETHODIMP MoveRelative(DOUBLE X, DOUBLE Y, DOUBLE Z, IMatrix** pVal) override;
    STDMETHODIMP Transform(IMatrix* Transform) override;
    STDMETHODIMP BringToFront() override;
    STDMETHODIMP SendToBack() override;
    STDMETHODIMP get_TypeByValue(LONG* pVal) override;
    STDMETHODIMP GetDistance(DOUBLE X, DOUBLE Y, DOUBLE Z, VARIANT* ClosestVertex, VARIANT* ClosestChild,
                             DOUBLE* pVal) override;
    STDMETHODIMP GetFaceData(VARIANT* VertexArray, VARIANT* VertexIndices, VARIANT* EdgeFlags) override;
    STDMETHODIMP CreateDragOutline(VARIANT* Coords) override;
    STDMETHODIMP get_Attributes(Properties** pVal) override;
    STDMETHODIMP get_Block(Block** pVal) override;
    STDMETHODIMP GetArcData(VARIANT* varArcData) override;
    STDMETHODIMP Update() override;
    STDMETHODIMP put_Block(Block* value) override;
    STDMETHODIMP get_UCS(IMatrix** pVal) override;
    STDMETHODIMP put_UCS(IMatrix* value) override;
    STDMETHODIMP GetFaceDimension(LONG* M, LONG* N, LONG* facetCount) override;
    STDMETHODIMP get_Surface(IDispatch** pVal) override;
    STDMETHODIMP get_Selected(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_Selected(ZEMO_BOOL value) override;
    STDMETHODIMP get_ReferencePoint(VARIANT* bUseWorldCS, IVertex** pVal) override;
    STDMETHODIMP get_CS(IDispatch** pVal) override;
    STDMETHODIMP Clone(VARIANT* pvarFlags, IGraphic** pVal) override;
    STDMETHODIMP get_FixCS(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_FixCS(ZEMO_BOOL value) override;

    IUnknown* m_extension = nullptr;

private:
    static HRESULT NoMatrix(void*, REFIID, LPVOID* ppv, DWORD_PTR);
    static HRESULT ReferencePointEntry(void* p, REFIID, LPVOID* ppv, DWORD_PTR);
    // The graphic, or ObjectDeleted reported.
    HRESULT Resolve(GraphicStruct** graphic);
    // A getter's start: the out pointer checked, the graphic resolved, the out cleared.
    template <class T>
    HRESULT Begin(T* out, GraphicStruct** graphic);
    // A getter of a value of the graphic: Begin, then the value.
    template <class T, class Value>
    HRESULT Get(T* out, Value value);
    // A member not provided: ObjectDeleted when the graphic is gone, else Unimplemented.
    HRESULT NotProvidedOnGraphic();
    HRESULT GetFlag(ZEMO_BOOL* out, DWORD bit, bool set);
    HRESULT PutFlag(ZEMO_BOOL value, DWORD bit, bool set);
    // Registry of detached objects: enters on deletion, leaves on destruction.
    void RegisterDetached();
    void UnregisterDetached();
    // The entry of one of the Drawing object's table collections (`get` of IDrawing): by ID through
    // _ObjectFromID, or by its index (_FindIndex, then Item).
    template <class Coll, class Entry>
    HRESULT TableEntryByID(HRESULT (STDMETHODCALLTYPE IDrawing::*get)(Coll**), LONG id, Entry** out);
    template <class Coll, class Entry>
    HRESULT TableEntryByIndex(DrawingStruct* drawing, HRESULT (STDMETHODCALLTYPE IDrawing::*get)(Coll**), LONG id,
                              Entry** out);
    // Edits: the selection changed and announced; a move among the siblings to the end or the front.
    HRESULT ChangeSelection(int selected);
    HRESULT MoveInParent(bool toFront);
    // Transforms: the optional reference point (the graphic's own, else the centre of its hot
    // points); a Matrix object applied; a host matrix applied after listeners were asked (S_FALSE
    // when one refused), in one notify record.
    // The start of a transform that answers a Matrix: the out pointer checked and cleared, the graphic
    // resolved.
    HRESULT BeginTransform(IMatrix** out);
    HRESULT GetReferencePointArgs(VARIANT* x, VARIANT* y, VARIANT* z, double point[3]);
    HRESULT ApplyMatrixObject(IMatrix* matrix);
    // Asks the listeners with `code` (the drawing, the graphic, the matrix's 16 values and a veto
    // flag) whether the graphic may change; true when one refused.
    bool Vetoed(GraphicStruct* g, int code, const MatrixStruct* matrix);
    HRESULT ApplyMatrix(MatrixStruct* matrix);
    // A new Matrix set by `set`, applied, and handed out on success (destroyed on failure).
    template <class Set>
    HRESULT TransformBy(IMatrix** out, Set set);
    GraphicRef m_ref;
    CGXAggObject<CGraphicsObject>* m_graphics = nullptr;
    CGXAggObject<CVerticesObject>* m_vertices = nullptr;
    Properties* m_properties = nullptr; // not counted: the collection counts this object
    Properties* m_attributes = nullptr; // the same
    ZEMO_BOOL m_fixCS = 0;
    IUnknown* m_cs = nullptr;
    IDrawing* m_heldDrawing = nullptr;
};

// The Graphic object of a host graphic, without a reference: the graphic's wrapper, else an object
// of the detached registry the graphic resolves to again, else (with `create`) a new one, owned by
// `view` when one is given. Unexpected without `create` when there is none.
HRESULT GraphicObjectFromHost(GraphicStruct* graphic, CGraphicObject** out, BOOL create,
                              CApplicationObject* application, IUnknown* view);
HRESULT GraphicDispatchFromHost(GraphicStruct* graphic, IDispatch** out, BOOL create,
                                CApplicationObject* application, IUnknown* view);
// The host graphic behind an object answering `IGraphic`.
HRESULT GraphicFromDispatch(IUnknown* object, GraphicStruct** out);

namespace gxauto {
// A new graphic takes the defaults the top of the Application's graphic-defaults stack sets apart from
// the empty stack's word 0x13: not editable 0x400, visible 0x2, cosmetic 0x80, unbounded 0x200.
void ApplyGraphicDefaults(CApplicationObject* application, GraphicStruct* graphic);
// The object that owns a graphic outside every drawing (the wrapper of the graphic or of its topmost
// parent, which disposes of it when it goes), without a reference; null for a graphic of a drawing.
IUnknown* FreeStandingOwner(GraphicStruct* graphic);
// A new empty GraphicSet (no owning collection, no name, flag 0) with one reference: Explode's result.
HRESULT NewGraphicSet(GraphicSet** out);
// Tests put a maker of their own in its place; null gives the module's back.
typedef HRESULT (*GraphicSetMaker)(GraphicSet** out);
void SetGraphicSetMaker(GraphicSetMaker maker);
} // namespace gxauto

// The XGraphic class: a new Graphic object over an empty polyline outside every drawing.
class CGraphicClass {
public:
    DECLARE_CLASSFACTORY()
    DECLARE_NO_REGISTRY()
    struct _CreatorClass {
        static HRESULT CreateInstance(void* outer, REFIID iid, LPVOID* out);
    };
};
