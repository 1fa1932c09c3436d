// The Vertex object: the automation wrapper of one host vertex, a point of a graphic's vertex list
// or a free-standing point the object owns. It registers its wrapper sink on the vertex, so that the
// host tells it where the vertex's data moved and when the vertex went. Coordinates are local to the
// vertex's graphic, or world coordinates while the graphic's Vertices collection has UseWorldCS set.
#pragma once

#include "gxmodule.h"

#include <gxsupport.h>

#include <coredb.h>
#include <coredb/vertices.h>

class CApplicationObject;
class CVertexObject;

namespace gxauto {

// The class the Vertex, Vertices and reference-point objects report their errors with.
inline const GUID& VertexSource() {
    return CLSID_XVertex;
}
// Coordinate `axis` (0 x, 1 y, 2 z) of a vertex: its own, or through the world matrix of `world`
// when that graphic is given.
double ReadVertexCoordinate(const VertexStruct* vertex, GraphicStruct* world, int axis);
// Writes coordinate `axis`: in the vertex's own coordinates, or given in world coordinates of
// `world` and mapped back through its inverse world matrix.
void WriteVertexCoordinate(VertexStruct* vertex, GraphicStruct* world, int axis, double value);
// Rebinds a wrapper sink from the vertex it holds to `next` (either may be null); the old vertex is
// only let go when it still names this sink (the host may have moved or taken it already).
void RebindVertexSink(VertexStruct*& held, VertexStruct* next, IWrapperNotifySink* sink);
// Whether a graphic, or a parent of it, is deleted (kept only for undo): nothing may change it then.
bool GraphicDeleted(const GraphicStruct* graphic);
// A plain polyline (or one with the base regen method) that gets a bulge or width vertex becomes a
// "KVW50Polyline".
void PromoteToWidePolyline(VertexStruct* vertex);
// Sets or clears `bit` of the word from a VT_BOOL argument (the reverse with `invert`); any other
// argument, an omitted one included, leaves the word as it is.
void VarSetFlagBit(DWORD* word, VARIANT* value, DWORD bit, BOOL invert);
// The application while it lives (the objects do not count it: at the end of a process it may go
// first), and its IApplication for a getter (Unexpected without one).
CApplicationObject* LiveApplication(CApplicationObject* application);
HRESULT ApplicationInterface(CApplicationObject* application, IApplication** out);
// A new Vertex object over the vertex (none: a new free-standing one) for the application (none:
// the process's), with reference count 0.
HRESULT NewVertexObject(VertexStruct* vertex, CApplicationObject* application, CVertexObject** out);

} // namespace gxauto

// What the Vertex and reference-point objects share: the host vertex they wrap (null when detached)
// and the members that only read it.
class CVertexHolder {
protected:
    // A getter's checks: the out pointer, then the vertex.
    template <class T>
    HRESULT Begin(T* out) const {
        if (!out) return Err_Report_InvalidPointer(gxauto::VertexSource(), __LINE__, __FILE__);
        if (!m_vertex) return Err_Report_ObjectDeleted(gxauto::VertexSource(), __LINE__, __FILE__);
        return S_OK;
    }
    // A setter's check: a vertex of a deleted graphic takes no change either.
    HRESULT Attached() const {
        return m_vertex && !gxauto::GraphicDeleted(VertexGetOwner(m_vertex))
                   ? S_OK
                   : Err_Report_ObjectDeleted(gxauto::VertexSource(), __LINE__, __FILE__);
    }
    HRESULT HandleOf(LONG* out) const;
    HRESULT CoordinateOf(double* out, GraphicStruct* world, int axis) const;
    // A new free-standing Vertex object over a copy of the vertex, with a reference.
    HRESULT DuplicateOf(IVertex** out, CApplicationObject* application) const;
    // The wrapper sink's SetObject.
    void Rebind(void* record, IWrapperNotifySink* sink) {
        gxauto::RebindVertexSink(m_vertex, static_cast<VertexStruct*>(record), sink);
    }

    VertexStruct* m_vertex = nullptr;
};

class CVertexObject : public CGXRoot,
                      public CVertexHolder,
                      public IDispatchImpl<IVertex, &IID_IVertex, &LIBID_ZEMOGX, 4, 0>,
                      public ISupportErrorInfoImpl<&IID_IVertex>,
                      public IWrapperNotifySink {
public:
    ~CVertexObject();

    BEGIN_COM_MAP(CVertexObject)
    COM_INTERFACE_ENTRY2(IDispatch, IVertex)
    COM_INTERFACE_ENTRY(IVertex)
    COM_INTERFACE_ENTRY(IWrapperNotifySink)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    // Binds the object to the vertex (none: a new free-standing one) for the application (none: the
    // process's).
    HRESULT Init(VertexStruct* vertex, CApplicationObject* application);
    HRESULT InitNew() { return Init(nullptr, nullptr); }
    // The Vertices collection of the vertex's graphic (with a reference).
    HRESULT GetVerticesCollection(Vertices** out);
    VertexStruct* Vertex() const { return m_vertex; }

    // IWrapperNotifySink
    STDMETHODIMP Notify(LONG, LONG) override { return S_OK; }
    STDMETHODIMP SetObject(void* record) override;
    STDMETHODIMP GetUnknown(IUnknown** unknown) override;

    // IVertex
    STDMETHODIMP get_Application(IApplication** pVal) override;
    STDMETHODIMP get_Calculated(ZEMO_BOOL* pVal) override { return GetFlag(pVal, VERTEX_FLAG_CALCULATED); }
    STDMETHODIMP put_Calculated(ZEMO_BOOL value) override { return PutFlag(value, VERTEX_FLAG_CALCULATED); }
    STDMETHODIMP get_Editable(ZEMO_BOOL* pVal) override { return GetFlag(pVal, VERTEX_FLAG_EDITABLE); }
    STDMETHODIMP put_Editable(ZEMO_BOOL value) override { return PutFlag(value, VERTEX_FLAG_EDITABLE); }
    STDMETHODIMP get_Index(LONG* pVal) override;
    STDMETHODIMP get_Linkable(ZEMO_BOOL* pVal) override { return GetFlag(pVal, VERTEX_FLAG_LINKABLE); }
    STDMETHODIMP put_Linkable(ZEMO_BOOL value) override { return PutFlag(value, VERTEX_FLAG_LINKABLE); }
    STDMETHODIMP get_Parent(IDispatch** pVal) override;
    STDMETHODIMP get_PenDown(ZEMO_BOOL* pVal) override { return GetFlag(pVal, VERTEX_FLAG_PENDOWN); }
    STDMETHODIMP put_PenDown(ZEMO_BOOL value) override { return PutFlag(value, VERTEX_FLAG_PENDOWN); }
    STDMETHODIMP get_Selectable(ZEMO_BOOL* pVal) override { return GetFlag(pVal, VERTEX_FLAG_SELECTABLE); }
    STDMETHODIMP put_Selectable(ZEMO_BOOL value) override { return PutFlag(value, VERTEX_FLAG_SELECTABLE); }
    STDMETHODIMP get_Snappable(ZEMO_BOOL* pVal) override { return GetFlag(pVal, VERTEX_FLAG_SNAPPABLE); }
    STDMETHODIMP put_Snappable(ZEMO_BOOL value) override { return PutFlag(value, VERTEX_FLAG_SNAPPABLE); }
    STDMETHODIMP get_X(double* pVal) override { return GetCoordinate(pVal, 0); }
    STDMETHODIMP put_X(double value) override { return PutCoordinate(value, 0); }
    STDMETHODIMP get_Y(double* pVal) override { return GetCoordinate(pVal, 1); }
    STDMETHODIMP put_Y(double value) override { return PutCoordinate(value, 1); }
    STDMETHODIMP get_Z(double* pVal) override { return GetCoordinate(pVal, 2); }
    STDMETHODIMP put_Z(double value) override { return PutCoordinate(value, 2); }
    STDMETHODIMP get__Handle(LONG* pVal) override;
    STDMETHODIMP Delete() override;
    STDMETHODIMP Duplicate(IVertex** pVal) override;
    STDMETHODIMP get_Bulge(ZEMO_BOOL* pVal) override { return GetFlag(pVal, VERTEX_FLAG_BULGE); }
    STDMETHODIMP put_Bulge(ZEMO_BOOL value) override { return PutFlag(value, VERTEX_FLAG_BULGE); }
    STDMETHODIMP get_StartWidth(ZEMO_BOOL* pVal) override { return GetFlag(pVal, VERTEX_FLAG_START_WIDTH); }
    STDMETHODIMP put_StartWidth(ZEMO_BOOL value) override { return PutFlag(value, VERTEX_FLAG_START_WIDTH); }
    STDMETHODIMP get_EndWidth(ZEMO_BOOL* pVal) override { return GetFlag(pVal, VERTEX_FLAG_END_WIDTH); }
    STDMETHODIMP put_EndWidth(ZEMO_BOOL value) override { return PutFlag(value, VERTEX_FLAG_END_WIDTH); }
    STDMETHODIMP get_ID(LONG* pVal) override;
    STDMETHODIMP put_ID(LONG value) override;

private:
    HRESULT GetFlag(ZEMO_BOOL* out, WORD bit);
    HRESULT PutFlag(ZEMO_BOOL value, WORD bit);
    HRESULT GetCoordinate(double* out, int axis);
    HRESULT PutCoordinate(double value, int axis);
    // The vertex's graphic when the vertex is in world mode, else null.
    GraphicStruct* WorldGraphic();
    CApplicationObject* App() const;

    CApplicationObject* m_application = nullptr; // not counted
    IUnknown* m_keeper = nullptr; // counted: the object owning the vertex's graphic outside every drawing
    [[maybe_unused]] LONG m_reserved = 0; // no member reads it
};

// The Vertex object of a host vertex without an added reference: the vertex's wrapper, else (with
// `create`) a new one. Unexpected without `create` when there is none.
HRESULT VertexObjectFromHost(VertexStruct* vertex, IVertex** out, BOOL create, CApplicationObject* application);
HRESULT VertexDispatchFromHost(VertexStruct* vertex, IDispatch** out, BOOL create, CApplicationObject* application);
// The host vertex behind an object answering `IVertex`.
HRESULT VertexFromDispatch(IUnknown* object, VertexStruct** out);

// The XVertex class: a new Vertex object over a new free-standing vertex.
class CVertexClass {
public:
    DECLARE_CLASSFACTORY()
    DECLARE_NO_REGISTRY()
    struct _CreatorClass {
        static HRESULT CreateInstance(void* outer, REFIID iid, LPVOID* out);
    };
};
