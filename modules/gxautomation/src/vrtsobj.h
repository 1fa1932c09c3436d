// The Vertices collection of a Graphic (an aggregate of the Graphic object) and its enumerator. The
// collection works on the host graphic the Graphic's reference resolves to at each call and keeps no
// vertex list; it decides whether the Vertex objects of the graphic show world coordinates.
#pragma once

#include "gxmodule.h"

#include <coredb.h>

class CApplicationObject;
class CGraphicObject;

class CVerticesObject : public CGXRoot,
                        public IDispatchImpl<Vertices, &IID_Vertices, &LIBID_ZEMOGX, 4, 0>,
                        public ISupportErrorInfoImpl<&IID_Vertices> {
public:
    BEGIN_COM_MAP(CVerticesObject)
    COM_INTERFACE_ENTRY2(IDispatch, Vertices)
    COM_INTERFACE_ENTRY(Vertices)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    // The Graphic object the collection lives in (its outer object).
    HRESULT Init(CGraphicObject* graphic);
    // The host graphic, or null when it is gone.
    GraphicStruct* Graphic() const;
    CApplicationObject* App() const;
    // A new enumerator over the collection (with a reference).
    HRESULT CreateEnumerator(IUnknown** out);

    STDMETHODIMP get_Application(IApplication** pVal) override;
    STDMETHODIMP get_Count(LONG* pVal) override;
    STDMETHODIMP get_Item(VARIANT* Index, IVertex** pVal) override;
    STDMETHODIMP get_Parent(IDispatch** pVal) override;
    STDMETHODIMP get__NewEnum(IUnknown** pVal) override;
    STDMETHODIMP Add(VARIANT* X, VARIANT* Y, VARIANT* Z, VARIANT* PenDown, VARIANT* Selectable, VARIANT* Snappable,
                     VARIANT* Editable, VARIANT* Linkable, VARIANT* Calculated, VARIANT* Before, VARIANT* After,
                     IVertex** pVal) override;
    STDMETHODIMP AddClose(VARIANT* PenDown, VARIANT* Selectable, VARIANT* Snappable, VARIANT* Editable,
                          VARIANT* Linkable, VARIANT* Calculated, IVertex** pVal) override;
    STDMETHODIMP AddVertex(IVertex* Vertex, VARIANT* Before, VARIANT* After) override;
    STDMETHODIMP Clear(VARIANT* Types) override;
    STDMETHODIMP Remove(VARIANT* Index, IVertex** pVal) override;
    STDMETHODIMP _FindIndex(LONG V, LONG* pVal) override;
    STDMETHODIMP put_UseWorldCS(ZEMO_BOOL value) override;
    STDMETHODIMP get_UseWorldCS(ZEMO_BOOL* pVal) override;

private:
    // The host graphic, or ObjectDeleted reported.
    HRESULT Resolve(GraphicStruct** graphic);
    // Where Before and After put a new vertex (E_INVALIDARG reported as InvalidArg).
    HRESULT InsertPosition(GraphicStruct* graphic, VARIANT* before, VARIANT* after, VertexStruct** out);
    // The vertex at position i (< the count): walked on from the last position asked while the
    // graphic's vertices keep their order, else from the first.
    VertexStruct* VertexAt(GraphicStruct* graphic, LONG i);
    // The Vertex object of a vertex as IVertex for the caller.
    HRESULT Hand(VertexStruct* vertex, IVertex** out);

    CApplicationObject* m_application = nullptr; // not counted
    CGraphicObject* m_graphic = nullptr;         // the outer object, not counted
    ZEMO_BOOL m_useWorldCS = 0;
    // The last position Item walked to, valid while the graphic and its stamp stay the same.
    GraphicStruct* m_walkGraphic = nullptr;
    unsigned long long m_walkStamp = 0;
    LONG m_walkIndex = 0;
    HostPosition m_walkPos = 0;
    VertexStruct* m_walkVertex = nullptr; // the vertex at m_walkIndex
};

class CEnumVertices : public CGXRoot, public IEnumVARIANT {
public:
    BEGIN_COM_MAP(CEnumVertices)
    COM_INTERFACE_ENTRY(IEnumVARIANT)
    END_COM_MAP()

    ~CEnumVertices();
    // Keeps a reference to the collection (and with it the Graphic); before the first vertex.
    HRESULT Init(CVerticesObject* collection);

    STDMETHODIMP Next(ULONG celt, VARIANT* rgVar, ULONG* pCeltFetched) override;
    STDMETHODIMP Skip(ULONG celt) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumVARIANT** ppEnum) override;

private:
    HRESULT GetGraphic(GraphicStruct** out);
    // The next vertex of the walk, null at its end.
    VertexStruct* Step(GraphicStruct* graphic);

    CVerticesObject* m_collection = nullptr; // counted through its Vertices interface
    CApplicationObject* m_application = nullptr;
    bool m_started = false; // false: before the first vertex
    HostPosition m_pos = 0;
};

namespace gxauto {
// The vertex-defaults word new vertices start from: the top of the Application's stack, else 0x00F3.
DWORD VertexDefaultFlags(CApplicationObject* application);
} // namespace gxauto
