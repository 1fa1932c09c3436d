// The Graphic object's property accessors, its coordinate systems, and the members not provided.
#include "grfobj.h"

#include "application.h"
#include "csmatobj.h"
#include "dbapiex.h"
#include "editscope.h"
#include "grflinks.h"
#include "matobj.h"
#include "vrtsobj.h"

#include <appapi.h>
#include <coredb/layouts.h>

namespace {

// VARIANT_TRUE is -1, not 1, so a C++ bool must be converted: automation callers that apply a
// bitwise Not to the result get 0 from -1 but -2 from 1.
ZEMO_BOOL Bool(bool value) {
    return value ? VARIANT_TRUE : VARIANT_FALSE;
}

// One change of a drawing: a notify record open for the scope (none without a drawing).
class NotifyScope {
public:
    explicit NotifyScope(DrawingStruct* drawing) : m_drawing(drawing) {
        if (m_drawing) kvNotifyEngineStartNotifyRecord(m_drawing, nullptr, 0);
    }
    ~NotifyScope() {
        if (m_drawing) kvNotifyEngineEndNotifyRecord(m_drawing);
    }
    // A copy would end the same notify record a second time when it went out of scope.
    NotifyScope(const NotifyScope&) = delete;
    NotifyScope& operator=(const NotifyScope&) = delete;

private:
    DrawingStruct* m_drawing;
};

// A VARIANT argument copied with indirection and cleared on every exit.
struct ArgCopy {
    VARIANT v;
    HRESULT hr;
    // VariantInit comes first so that the destructor can clear v on every path, even when the copy
    // fails or arg is null. VariantCopyInd also follows VT_BYREF: a VT_BYREF | VT_BSTR argument
    // arrives as plain VT_BSTR, which is why the setters compare vt with the bare types. Callers
    // must test hr before reading v.
    explicit ArgCopy(const VARIANT* arg) {
        VariantInit(&v);
        hr = arg ? VariantCopyInd(&v, arg) : E_POINTER;
    }
    ~ArgCopy() { VariantClear(&v); }
    ArgCopy(const ArgCopy&) = delete;
    ArgCopy& operator=(const ArgCopy&) = delete;
};

// The _TableEntryID of a table-entry object answering `Itf`.
template <class Itf>
HRESULT EntryIdOf(IDispatch* object, REFIID iid, LONG* id) {
    // A VT_DISPATCH argument can hold a null pointer (Nothing in Basic), which ends here as an
    // error instead of a call through null.
    if (!object) return Err_Report_Unexpected(gxauto::GraphicSource(), __LINE__, __FILE__);
    Itf* entry = nullptr;
    // The query doubles as the type check: an object of another kind fails here and its error goes
    // back to the setter before any edit is opened.
    HRESULT hr = object->QueryInterface(iid, reinterpret_cast<void**>(&entry));
    if (FAILED(hr)) return hr;
    hr = entry->get__TableEntryID(id);
    entry->Release();
    return hr;
}

} // namespace

// ---- common steps ---------------------------------------------------------------------------------

HRESULT CGraphicObject::Resolve(GraphicStruct** graphic) {
    *graphic = m_ref.GetLiveGraphic();
    // The pointer is looked up anew on each call and not kept, since the graphic can be deleted
    // between two calls on the same object. Accessors call this before they touch the graphic.
    return *graphic ? S_OK : Err_Report_ObjectDeleted(gxauto::GraphicSource(), __LINE__, __FILE__);
}

// Common start of the getters: first the out pointer, then the graphic, and only then is the
// result cleared. A caller whose graphic is gone therefore gets the error with its variable
// unchanged, while later failures in the getter leave a null or zero there.
template <class T>
HRESULT CGraphicObject::Begin(T* out, GraphicStruct** graphic) {
    if (!out) return Err_Report_InvalidPointer(gxauto::GraphicSource(), __LINE__, __FILE__);
    const HRESULT hr = Resolve(graphic);
    if (FAILED(hr)) return hr;
    *out = T{};
    return S_OK;
}

// Runs value on the live graphic and stores what it returns. The callable is not reached when the
// pointer is null or the graphic is gone, so the lambdas passed in need no checks of their own.
template <class T, class Value>
HRESULT CGraphicObject::Get(T* out, Value value) {
    GraphicStruct* g = nullptr;
    const HRESULT hr = Begin(out, &g);
    if (FAILED(hr)) return hr;
    *out = value(g);
    return S_OK;
}

// The argument set tells which state of the bit reads as TRUE. Editable passes
// GRAPHIC_FLAG_NOT_EDITABLE with set = false: a clear bit gives (false == false), so VARIANT_TRUE;
// a bit that is on gives (true == false), so VARIANT_FALSE.
HRESULT CGraphicObject::GetFlag(ZEMO_BOOL* out, DWORD bit, bool set) {
    return Get(out, [bit, set](GraphicStruct* g) { return Bool(((GraphicRecFlags(g) & bit) != 0) == set); });
}

// Inverse of GetFlag, with the same meaning of set. put_Editable(TRUE) compares true with false,
// gets false and clears the bit; put_Editable(FALSE) sets it. Testing value != 0 makes 1 and -1
// both count as true. The remaining bits are written back as they were read.
HRESULT CGraphicObject::PutFlag(ZEMO_BOOL value, DWORD bit, bool set) {
    GraphicStruct* g = nullptr;
    const HRESULT hr = Resolve(&g);
    if (FAILED(hr)) return hr;
    const DWORD flags = GraphicRecFlags(g);
    // The edit stays open until the function returns, so the write below falls inside it. It is
    // opened after the checks, so a refused call opens none.
    const gxauto::GraphicEdit edit(g);
    GraphicRecSetFlags(g, (value != 0) == set ? flags | bit : flags & ~bit);
    return S_OK;
}

// Finds a table entry through the drawing's own collection, chosen by the member pointer get, and
// lets the collection turn the ID into an object. The drawing and the collection are temporary
// references, released on success and failure alike. A getter that succeeds without a collection
// leaves *out as the caller cleared it.
template <class Coll, class Entry>
HRESULT CGraphicObject::TableEntryByID(HRESULT (STDMETHODCALLTYPE IDrawing::*get)(Coll**), LONG id, Entry** out) {
    IDrawing* drawing = nullptr;
    HRESULT hr = GetDrawingObject(&drawing);
    if (FAILED(hr)) return hr;
    if (!drawing) return Err_Report_Unexpected(gxauto::GraphicSource(), __LINE__, __FILE__);
    Coll* collection = nullptr;
    hr = (drawing->*get)(&collection);
    if (SUCCEEDED(hr) && collection) hr = collection->_ObjectFromID(id, out);
    if (collection) collection->Release();
    drawing->Release();
    return hr;
}

// Same purpose as TableEntryByID, but in two steps: _FindIndex turns the table ID into a position,
// and get_Item takes that position. The two numbers must not be mixed up, as an ID is no position
// in the collection. The drawing comes from d, which the callers have already checked for null.
template <class Coll, class Entry>
HRESULT CGraphicObject::TableEntryByIndex(DrawingStruct* d, HRESULT (STDMETHODCALLTYPE IDrawing::*get)(Coll**),
                                          LONG id, Entry** out) {
    IDrawing* drawing = nullptr;
    HRESULT hr = gxauto::DrawingObjectOf(d, m_ref.App(), &drawing);
    if (FAILED(hr)) return hr;
    Coll* collection = nullptr;
    hr = (drawing->*get)(&collection);
    LONG index = 0;
    if (SUCCEEDED(hr)) hr = collection->_FindIndex(id, &index);
    if (SUCCEEDED(hr)) {
        // The item is a plain VT_I4 that owns nothing, so it needs no VariantClear.
        VARIANT item;
        VariantInit(&item);
        item.vt = VT_I4;
        item.lVal = index;
        hr = collection->get_Item(&item, out);
    }
    if (collection) collection->Release();
    drawing->Release();
    return hr;
}

// ---- plain accessors --------------------------------------------------------------------------------

STDMETHODIMP CGraphicObject::get_Application(IApplication** pVal) {
    // The graphic is not resolved here, so the application can still be reached from an object
    // whose graphic has been deleted.
    if (!pVal) return Err_Report_InvalidPointer(gxauto::GraphicSource(), __LINE__, __FILE__);
    *pVal = nullptr;
    if (!m_ref.App()) return Err_Report_Unexpected(gxauto::GraphicSource(), __LINE__, __FILE__);
    return m_ref.App()->QueryInterface(IID_IApplication, reinterpret_cast<void**>(pVal));
}

// A graphic counts as built in when it has no regen ID (0) or when its ID equals the base ID of
// the current application. Any other ID gives VARIANT_FALSE.
STDMETHODIMP CGraphicObject::get_Builtin(ZEMO_BOOL* pVal) {
    GraphicStruct* g = nullptr;
    const HRESULT hr = Begin(pVal, &g);
    if (FAILED(hr)) return hr;
    const LONG regen = GraphicRecRegenID(g);
    *pVal = Bool(regen == 0 || regen == AppRecBaseRegenID(AppGetCurrentApp()));
    return S_OK;
}

STDMETHODIMP CGraphicObject::get_Closed(ZEMO_BOOL* pVal) {
    return Get(pVal, [](GraphicStruct* g) { return Bool(GraphicRecClosed(g) & GRAPHIC_CLOSED); });
}

STDMETHODIMP CGraphicObject::put_Closed(ZEMO_BOOL value) {
    GraphicStruct* g = nullptr;
    const HRESULT hr = Resolve(&g);
    if (FAILED(hr)) return hr;
    // The word is read and written back whole, so that bits other than GRAPHIC_CLOSED survive. The
    // casts are there because | and & on a WORD yield an int.
    const WORD closed = GraphicRecClosed(g);
    const gxauto::GraphicEdit edit(g);
    GraphicRecSetClosed(g, value ? WORD(closed | GRAPHIC_CLOSED) : WORD(closed & ~GRAPHIC_CLOSED));
    return S_OK;
}

STDMETHODIMP CGraphicObject::get_Cosmetic(ZEMO_BOOL* pVal) {
    return GetFlag(pVal, GRAPHIC_FLAG_COSMETIC, true);
}
STDMETHODIMP CGraphicObject::put_Cosmetic(ZEMO_BOOL value) {
    return PutFlag(value, GRAPHIC_FLAG_COSMETIC, true);
}
// Reads an inverted bit: a graphic is reported as deleted while GRAPHIC_FLAG_NORMAL is clear. With
// the bit on, (true == false) gives VARIANT_FALSE.
STDMETHODIMP CGraphicObject::get_Deleted(ZEMO_BOOL* pVal) {
    return GetFlag(pVal, GRAPHIC_FLAG_NORMAL, false);
}
STDMETHODIMP CGraphicObject::get_Editable(ZEMO_BOOL* pVal) {
    return GetFlag(pVal, GRAPHIC_FLAG_NOT_EDITABLE, false);
}
STDMETHODIMP CGraphicObject::put_Editable(ZEMO_BOOL value) {
    return PutFlag(value, GRAPHIC_FLAG_NOT_EDITABLE, false);
}
STDMETHODIMP CGraphicObject::get_Unbounded(ZEMO_BOOL* pVal) {
    return GetFlag(pVal, GRAPHIC_FLAG_UNBOUNDED, true);
}

// The getter reads GRAPHIC_FLAG_UNBOUNDED directly, but the change goes through
// GraphicSetUnlimited and not through PutFlag.
STDMETHODIMP CGraphicObject::put_Unbounded(ZEMO_BOOL value) {
    GraphicStruct* g = nullptr;
    const HRESULT hr = Resolve(&g);
    if (FAILED(hr)) return hr;
    const gxauto::GraphicEdit edit(g);
    GraphicSetUnlimited(g, value);
    return S_OK;
}

STDMETHODIMP CGraphicObject::get_Visible(ZEMO_BOOL* pVal) {
    return GetFlag(pVal, GRAPHIC_FLAG_VISIBLE, true);
}

STDMETHODIMP CGraphicObject::put_Visible(ZEMO_BOOL value) {
    GraphicStruct* g = nullptr;
    const HRESULT hr = Resolve(&g);
    if (FAILED(hr)) return hr;
    const DWORD flags = GraphicRecFlags(g);
    const bool visible = (flags & GRAPHIC_FLAG_VISIBLE) != 0;
    // Putting the state the graphic already has is a success without effect: no edit is opened and
    // the drawing is not marked as modified. Past this line the value is known to differ, so the
    // write below simply flips the old state.
    if ((value != 0) == visible) return S_OK;
    const gxauto::GraphicEdit edit(g);
    GraphicRecSetFlags(g, visible ? flags & ~DWORD{GRAPHIC_FLAG_VISIBLE} : flags | GRAPHIC_FLAG_VISIBLE);
    // Unlike PutFlag, this setter also marks the drawing as modified and stamps it with the
    // current tick count. A graphic outside every drawing has nothing to mark.
    if (DrawingStruct* d = m_ref.GetDrawing()) {
        DrawingRecSetFlags(d, DrawingRecFlags(d) | DRAWING_FLAG_MODIFIED);
        DrawingRecSetModTick(d, GetTickCount());
    }
    return S_OK;
}

STDMETHODIMP CGraphicObject::get_Selected(ZEMO_BOOL* pVal) {
    return Get(pVal, [](GraphicStruct* g) { return Bool(GraphicGetSelected(g) != 0); });
}

STDMETHODIMP CGraphicObject::get_Root(ZEMO_BOOL* pVal) {
    return Get(pVal, [](GraphicStruct* g) { return Bool(GraphicRecKind(g) == GRAPHIC_KIND_PLAIN); });
}

STDMETHODIMP CGraphicObject::get_TypeByValue(LONG* pVal) {
    return Get(pVal, [](GraphicStruct* g) { return LONG(GraphicRecKind(g)); });
}

// The number is the host handle itself, not the ID from get_ID. get_Index searches the parent's
// collection by this number, and get_Nodes converts it back to a pointer, so the two conversions
// must stay a matching pair.
STDMETHODIMP CGraphicObject::get__Handle(LONG* pVal) {
    return Get(pVal, [](GraphicStruct* g) { return LONG(HostHandleToI4(g)); });
}

// The value lives in this object and not in the graphic, yet a live graphic is still required. It
// is checked before the pointer, so a deleted graphic is reported even when pVal is null.
STDMETHODIMP CGraphicObject::get_FixCS(ZEMO_BOOL* pVal) {
    GraphicStruct* g = nullptr;
    const HRESULT hr = Resolve(&g);
    if (FAILED(hr)) return hr;
    if (!pVal) return Err_Report_InvalidPointer(gxauto::GraphicSource(), __LINE__, __FILE__);
    *pVal = m_fixCS;
    return S_OK;
}

STDMETHODIMP CGraphicObject::put_FixCS(ZEMO_BOOL value) {
    GraphicStruct* g = nullptr;
    const HRESULT hr = Resolve(&g);
    if (FAILED(hr)) return hr;
    m_fixCS = value;
    return S_OK;
}

STDMETHODIMP CGraphicObject::get_ID(LONG* pVal) {
    return Get(pVal, [](GraphicStruct* g) { return GraphicGetID(g); });
}

STDMETHODIMP CGraphicObject::put_ID(LONG value) {
    GraphicStruct* g = nullptr;
    const HRESULT hr = Resolve(&g);
    if (FAILED(hr)) return hr;
    DrawingStruct* d = GraphicGetDrawing(g);
    // The record must be open before the notification is added and must close after the ID has
    // changed; the scope's destructor does the latter on return. The notification is added while
    // the graphic still has its old ID.
    NotifyScope scope(d);
    kvNotifyEngineAddGraphicIDChangeNotify(d, g, 0);
    GraphicSetID(g, value);
    return S_OK;
}

STDMETHODIMP CGraphicObject::get_Name(BSTR* pVal) {
    GraphicStruct* g = nullptr;
    const HRESULT hr = Begin(pVal, &g);
    if (FAILED(hr)) return hr;
    char buffer[500];
    // With the terminator in place, the name comes out empty, not as stray stack bytes, should the
    // host write nothing into the buffer.
    buffer[0] = '\0';
    GraphicGetInfoString(g, buffer, sizeof buffer, 0);
    *pVal = gxauto::AnsiToBstr(buffer, -1);
    return S_OK;
}

STDMETHODIMP CGraphicObject::put_Name(BSTR value) {
    GraphicStruct* g = nullptr;
    const HRESULT hr = Resolve(&g);
    if (FAILED(hr)) return hr;
    const gxauto::AnsiText text(value);
    // The conversion is checked before the edit opens, so a refused text leaves the old name in
    // place.
    if (const HRESULT refused = text.Held(gxauto::GraphicSource()); FAILED(refused)) return refused;
    const gxauto::GraphicEdit edit(g);
    GraphicSetInfoString(g, text.c_str(), 0);
    return S_OK;
}

STDMETHODIMP CGraphicObject::get_Drawing(IDrawing** pVal) {
    GraphicStruct* g = nullptr;
    const HRESULT hr = Begin(pVal, &g);
    if (FAILED(hr)) return hr;
    DrawingStruct* d = m_ref.GetDrawing();
    if (!d) return S_OK; // a graphic outside every drawing: Nothing
    return gxauto::DrawingObjectOf(d, m_ref.App(), pVal);
}

STDMETHODIMP CGraphicObject::get_Graphics(Graphics** pVal) {
    GraphicStruct* g = nullptr;
    const HRESULT hr = Begin(pVal, &g);
    if (FAILED(hr)) return hr;
    return gxauto::QueryGraphicsAggregate(m_graphics, pVal);
}

STDMETHODIMP CGraphicObject::get_Vertices(Vertices** pVal) {
    GraphicStruct* g = nullptr;
    const HRESULT hr = Begin(pVal, &g);
    if (FAILED(hr)) return hr;
    if (!m_vertices) return Err_Report_Unexpected(gxauto::GraphicSource(), __LINE__, __FILE__);
    return m_vertices->QueryInterface(IID_Vertices, reinterpret_cast<void**>(pVal));
}

// Takes the nearest owner that exists: the parent graphic, else the drawing, else the application.
// A graphic nested in a block thus gives that block's graphic, one lying directly in a drawing
// gives the drawing, and one outside both gives the application object. The caller receives one
// reference, which it must release.
STDMETHODIMP CGraphicObject::get_Parent(IDispatch** pVal) {
    GraphicStruct* g = nullptr;
    HRESULT hr = Begin(pVal, &g);
    if (FAILED(hr)) return hr;
    IDispatch* parent = nullptr;
    if (GraphicStruct* p = m_ref.GetParentGraphic()) {
        hr = GraphicDispatchFromHost(p, &parent, TRUE, nullptr, nullptr);
        // The host dispatch is borrowed, so a reference is added for the caller, as in the
        // application branch. The drawing branch adds none: DrawingObjectOf already returns a
        // counted reference, the one TableEntryByIndex releases after use.
        if (SUCCEEDED(hr)) parent->AddRef();
    } else if (DrawingStruct* d = m_ref.GetDrawing()) {
        IDrawing* drawing = nullptr;
        hr = gxauto::DrawingObjectOf(d, m_ref.App(), &drawing);
        parent = drawing;
    } else {
        AppStruct* app = AppGetCurrentApp();
        if (!app) return Err_Report_DbapiFail(gxauto::GraphicSource(), __LINE__, __FILE__);
        hr = AppDispatchFromHost(app, &parent);
        if (SUCCEEDED(hr) && parent) parent->AddRef();
    }
    if (FAILED(hr)) return hr;
    *pVal = parent;
    return S_OK;
}

// The position is relative to the direct parent, so a graphic nested in another is counted among
// that parent's graphics and not in the drawing. A parent that does not answer Graphics makes the
// call fail with the error of the query.
STDMETHODIMP CGraphicObject::get_Index(LONG* pVal) {
    GraphicStruct* g = nullptr;
    HRESULT hr = Begin(pVal, &g);
    if (FAILED(hr)) return hr;
    IDispatch* parent = nullptr;
    hr = get_Parent(&parent);
    if (FAILED(hr)) return hr;
    Graphics* graphics = nullptr;
    hr = parent->QueryInterface(IID_Graphics, reinterpret_cast<void**>(&graphics));
    parent->Release();
    if (FAILED(hr)) return hr;
    hr = graphics->_FindIndex(HostHandleToI4(g), pVal);
    graphics->Release();
    return hr;
}

// The methods belong to the application, not to a drawing, so this repeats the ID to position to
// item steps of TableEntryByIndex on another collection. A regen ID of 0 is an error here;
// get_Type relies on that failure to fall back to "GRAPHIC".
STDMETHODIMP CGraphicObject::get_RegenType(RegenMethod** pVal) {
    GraphicStruct* g = nullptr;
    HRESULT hr = Begin(pVal, &g);
    if (FAILED(hr)) return hr;
    const LONG regen = GraphicRecRegenID(g);
    if (regen == 0) return Err_Report_NotInCollection(gxauto::GraphicSource(), __LINE__, __FILE__);
    if (!m_ref.App()) return Err_Report_Unexpected(gxauto::GraphicSource(), __LINE__, __FILE__);
    RegenMethods* methods = nullptr;
    hr = m_ref.App()->get_RegenMethods(&methods);
    if (FAILED(hr)) return hr;
    LONG index = 0;
    hr = methods->_FindIndex(regen, &index);
    if (SUCCEEDED(hr)) {
        VARIANT item;
        VariantInit(&item);
        item.vt = VT_I4;
        item.lVal = index;
        hr = methods->get_Item(&item, pVal);
    }
    methods->Release();
    return hr;
}

STDMETHODIMP CGraphicObject::get_Type(BSTR* pVal) {
    GraphicStruct* g = nullptr;
    HRESULT hr = Begin(pVal, &g);
    if (FAILED(hr)) return hr;
    // Stands for kinds without a case below, and also for a regen method whose name cannot be
    // read. Both still return S_OK, so callers see the text and not an error.
    const char* text = "Unknown Type";
    switch (GraphicRecKind(g)) {
    // Arcs and circles share one kind; ArcIsComplete tells them apart.
    case GRAPHIC_KIND_ARC: text = ArcIsComplete(g) ? "CIRCLE" : "ARC"; break;
    case GRAPHIC_KIND_MESH: text = "3DMESH"; break;
    case GRAPHIC_KIND_VIEWPORT: text = "VIEWPORT"; break;
    case GRAPHIC_KIND_TEXT: text = "TEXT"; break;
    case GRAPHIC_KIND_HIDDEN: text = "DATA"; break;
    case GRAPHIC_KIND_IMAGE: text = "OLE"; break;
    case GRAPHIC_KIND_EED: text = "EED"; break;
    case GRAPHIC_KIND_INSERT: text = "INSERT"; break;
    case GRAPHIC_KIND_SURFACE: text = "SURFACE"; break;
    case GRAPHIC_KIND_BLOCK:
    case GRAPHIC_KIND_GROUP:
    case GRAPHIC_KIND_CUSTOM: {
        // The regen method's name; "GRAPHIC" without a method.
        RegenMethod* method = nullptr;
        if (FAILED(get_RegenType(&method)) || !method) {
            text = "GRAPHIC";
            break;
        }
        BSTR name = nullptr;
        hr = method->get_Name(&name);
        method->Release();
        // The string from get_Name is handed to the caller as it is, who then has to free it. This
        // is why the branch returns here and skips the conversion at the end.
        if (SUCCEEDED(hr)) {
            *pVal = name;
            return S_OK;
        }
        break;
    }
    default: break;
    }
    *pVal = gxauto::AnsiToBstr(text, -1);
    return S_OK;
}

STDMETHODIMP CGraphicObject::get_Surface(IDispatch** pVal) {
    GraphicStruct* g = nullptr;
    const HRESULT hr = Resolve(&g);
    if (FAILED(hr)) return hr;
    if (!pVal) return Err_Report_InvalidPointer(gxauto::GraphicSource(), __LINE__, __FILE__);
    *pVal = nullptr;
    // No test of the graphic's kind is made: this object's own QueryInterface decides whether
    // there is a surface extension, and its error is returned if there is none.
    return QueryInterface(gxauto::IID_SurfaceExtension, reinterpret_cast<void**>(pVal));
}

// ---- table entries --------------------------------------------------------------------------------

STDMETHODIMP CGraphicObject::get_BrushStyle(BrushStyle** pVal) {
    GraphicStruct* g = nullptr;
    const HRESULT hr = Begin(pVal, &g);
    if (FAILED(hr)) return hr;
    // A C++ exception must not cross a COM method boundary, so one thrown during the lookup
    // becomes E_FAIL.
    try {
        return TableEntryByID(&IDrawing::get_BrushStyles, GraphicGetBrushStyle(g), pVal);
    } catch (...) {
        return E_FAIL;
    }
}

STDMETHODIMP CGraphicObject::get_LineStyle(LineStyle** pVal) {
    GraphicStruct* g = nullptr;
    const HRESULT hr = Resolve(&g);
    if (FAILED(hr)) return hr;
    if (!pVal) return Err_Report_InvalidPointer(gxauto::GraphicSource(), __LINE__, __FILE__);
    *pVal = nullptr;
    const LONG style = GraphicGetPenStyle(g);
    // A pen style of 0 is refused before the lookup, whereas get_BrushStyle passes its ID on
    // unchecked and leaves the answer to the collection.
    if (style == 0) return Err_Report_Unexpected(gxauto::GraphicSource(), __LINE__, __FILE__);
    try {
        return TableEntryByID(&IDrawing::get_LineStyles, style, pVal);
    } catch (...) {
        return E_FAIL;
    }
}

STDMETHODIMP CGraphicObject::get_Layer(Layer** pVal) {
    GraphicStruct* g = nullptr;
    const HRESULT hr = Begin(pVal, &g);
    if (FAILED(hr)) return hr;
    DrawingStruct* d = m_ref.GetDrawing();
    if (!d) return Err_Report_Unexpected(gxauto::GraphicSource(), __LINE__, __FILE__);
    const TableEntry layer = GraphicGetLayer(g);
    if (layer == 0)
        return gxauto::Said(Err_Report_Unexpected(gxauto::GraphicSource(), __LINE__, __FILE__),
                            "The graphic lies on no layer: putting its Layer gives it one.");
    return TableEntryByIndex(d, &IDrawing::get_Layers, layer, pVal);
}

STDMETHODIMP CGraphicObject::get_Block(Block** pVal) {
    GraphicStruct* g = nullptr;
    const HRESULT hr = Begin(pVal, &g);
    if (FAILED(hr)) return hr;
    // Only inserts refer to a block. The getter answers other kinds with a no-interface error,
    // put_Block with an invalid-argument error.
    if (GraphicRecKind(g) != GRAPHIC_KIND_INSERT) return Err_Report_NoInterface(gxauto::GraphicSource(), __LINE__, __FILE__);
    DrawingStruct* d = m_ref.GetDrawing();
    if (!d) return Err_Report_Unexpected(gxauto::GraphicSource(), __LINE__, __FILE__);
    const TableEntry block = InsertGetBlockID(g);
    if (block == 0) return Err_Report_DbapiFail(gxauto::GraphicSource(), __LINE__, __FILE__);
    return TableEntryByIndex(d, &IDrawing::get_Blocks, block, pVal);
}

STDMETHODIMP CGraphicObject::put_Block(Block* value) {
    GraphicStruct* g = nullptr;
    HRESULT hr = Resolve(&g);
    if (FAILED(hr)) return hr;
    if (GraphicRecKind(g) != GRAPHIC_KIND_INSERT) return Err_Report_InvalidArg(gxauto::GraphicSource(), __LINE__, __FILE__);
    if (!value) return Err_Report_InvalidPointer(gxauto::GraphicSource(), __LINE__, __FILE__);
    LONG id = 0;
    hr = value->get__TableEntryID(&id);
    // Without the block's ID the insert keeps its block: replacing it by none would lose it.
    if (FAILED(hr)) return hr;
    const gxauto::GraphicEdit edit(g);
    // The ID is paired with the block table of the graphic's own drawing, so value has to be a
    // block of that same drawing.
    kvReplaceBlockInstanceEx(g, BlocksFromDrawing(GraphicGetDrawing(g)), id);
    return S_OK;
}

// Accepts a name or a BrushStyle object; other variant types are refused. The ID is settled
// completely before the edit opens, so an unknown name or a wrong object changes nothing.
STDMETHODIMP CGraphicObject::put_BrushStyle(VARIANT* value) {
    GraphicStruct* g = nullptr;
    HRESULT hr = Resolve(&g);
    if (FAILED(hr)) return hr;
    ArgCopy arg(value);
    if (FAILED(arg.hr)) return arg.hr;
    DrawingStruct* d = m_ref.GetDrawing();
    if (!d) return Err_Report_Unexpected(gxauto::GraphicSource(), __LINE__, __FILE__);
    LONG id = 0;
    if (arg.v.vt == VT_BSTR) {
        TableStruct* table = BrushStyleGetHandle(d);
        if (!table) return Err_Report_Unexpected(gxauto::GraphicSource(), __LINE__, __FILE__);
        const gxauto::AnsiText name(arg.v.bstrVal); // a null name is an empty one
        // An empty name skips the lookup and leaves id at 0, which is then written to the graphic.
        if (!name.str().empty()) {
            id = BrushStyleGetID(table, name.c_str());
            // An unknown name is accepted only if it matches, ignoring case, the host's own text
            // for "no entry"; id then stays 0, as for an empty name. The table is searched first,
            // so a style that really bears that name wins.
            if (id == 0) {
                char none[64];
                DBAPILoadString(HOST_STRING_NO_ENTRY, none, sizeof none);
                if (lstrcmpiA(name.c_str(), none) != 0)
                    return Err_Report_NotInCollection(gxauto::GraphicSource(), __LINE__, __FILE__);
            }
        }
    } else if (arg.v.vt == VT_DISPATCH) {
        hr = EntryIdOf<BrushStyle>(arg.v.pdispVal, IID_BrushStyle, &id);
        if (FAILED(hr)) return hr;
    } else {
        return Err_Report_WrongVariantType(gxauto::GraphicSource(), __LINE__, __FILE__);
    }
    const gxauto::GraphicEdit edit(g);
    GraphicSetBrushStyle(g, id);
    return S_OK;
}

// Accepts a layer name or a Layer object. Unlike put_BrushStyle it has no way to put "none": an ID
// of 0 is an error in both branches, and the graphic then keeps its layer.
STDMETHODIMP CGraphicObject::put_Layer(VARIANT* value) {
    GraphicStruct* g = nullptr;
    HRESULT hr = Resolve(&g);
    if (FAILED(hr)) return hr;
    ArgCopy arg(value);
    if (FAILED(arg.hr)) return arg.hr;
    DrawingStruct* d = m_ref.GetDrawing();
    // A graphic outside every drawing has no layer table of its own, so names are looked up in the
    // active drawing instead.
    if (!d) d = AppRecActiveDrawing(AppGetCurrentApp());
    if (!d) return Err_Report_Unexpected(gxauto::GraphicSource(), __LINE__, __FILE__);
    LONG id = 0;
    if (arg.v.vt == VT_BSTR) {
        const gxauto::AnsiText name(arg.v.bstrVal); // a null name is an empty one
        id = LayerGetID(d, name.str().c_str());
        // Tried only after the ordinary lookup has failed, and without regard to case.
        // GetConstructionLayerID then supplies the ID; if that is 0 too, the name is refused
        // below.
        if (id == 0 && lstrcmpiA(name.str().c_str(), "$CONSTRUCTION") == 0) id = gxauto::GetConstructionLayerID(d);
        if (id == 0)
            return gxauto::Said(Err_Report_InvalidArg(gxauto::GraphicSource(), __LINE__, __FILE__),
                                "Layer takes no " + gxauto::ShownValue(value) +
                                    ": no layer of the drawing has that name or number.");
    } else if (arg.v.vt == VT_DISPATCH) {
        hr = EntryIdOf<Layer>(arg.v.pdispVal, IID_Layer, &id);
        if (FAILED(hr)) return hr;
    } else {
        return Err_Report_WrongVariantType(gxauto::GraphicSource(), __LINE__, __FILE__);
    }
    // The name branch has already returned on 0, so this catches a Layer object that reports no
    // ID.
    if (id == 0) return Err_Report_Unexpected(gxauto::GraphicSource(), __LINE__, __FILE__);
    const gxauto::GraphicEdit edit(g);
    GraphicSetLayer(g, id);
    return S_OK;
}

STDMETHODIMP CGraphicObject::put_LineStyle(VARIANT* value) {
    GraphicStruct* g = nullptr;
    HRESULT hr = Resolve(&g);
    if (FAILED(hr)) return hr;
    DrawingStruct* d = m_ref.GetDrawing();
    if (!d) return GXError(gxauto::ResourceInstance(), gxauto::GraphicSource(), 5210, GUID_NULL, 0x80040007, __LINE__, __FILE__);
    int id = 0;
    // The argument is passed on as received, without an ArgCopy: VarGetLineStyleID does the whole
    // reading of the variant, and its error is returned before an edit is opened.
    hr = gxauto::VarGetLineStyleID(d, value, TRUE, &id);
    if (FAILED(hr)) return hr;
    const gxauto::GraphicEdit edit(g);
    GraphicSetPenStyle(g, id);
    return S_OK;
}

// ---- world coordinates and coordinate systems ------------------------------------------------------

STDMETHODIMP CGraphicObject::get_Nodes(Vertices** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(gxauto::GraphicSource(), __LINE__, __FILE__);
    *pVal = nullptr;
    LONG handle = 0;
    if (FAILED(get__Handle(&handle)))
        return GXError(gxauto::ResourceInstance(), gxauto::GraphicSource(), 5212, GUID_NULL, 0x80040007, __LINE__, __FILE__);
    auto* graphic = static_cast<GraphicStruct*>(I4ToHostHandle(handle));
    const auto outOfMemory = [] {
        return GXError(gxauto::ResourceInstance(), gxauto::GraphicSource(), 5213, GUID_NULL, E_OUTOFMEMORY, __LINE__, __FILE__);
    };
    CComObject<CGraphicObject>* copy = nullptr;
    if (FAILED(gxauto::NewObject(&copy)) || !copy) return outOfMemory();
    // Holds the copy while it is being filled, and is matched by the Release at the end. After a
    // failure that Release gives up the half-filled copy.
    copy->AddRef();
    HRESULT hr = copy->Init(nullptr, m_ref.App());
    // If Init failed, the matrix stays null and the loop gets no first vertex, so control runs
    // straight down to the clean-up with the error still in hr.
    MatrixStruct* world = SUCCEEDED(hr) ? gxauto::GetGraphicWorldMatrix(graphic, nullptr) : nullptr;
    GraphicStruct* target = copy->Ref().graphic;
    HostPosition cursor = 0;
    for (VertexStruct* v = SUCCEEDED(hr) ? GraphicVertexFirst(graphic, &cursor, nullptr, 0x80) : nullptr; v;
         v = GraphicVertexNext(graphic, &cursor, nullptr, 0x80)) {
        VertexStruct* moved = VertexCopy(v, world);
        if (!moved || !GraphicVertexAdd(target, moved)) hr = outOfMemory();
        // The temporary vertex is disposed of before hr is tested, so a failed add does not leak
        // it on the way out of the loop.
        VertexDispose(&moved);
        if (FAILED(hr)) break;
    }
    MatrixDispose(&world);
    if (SUCCEEDED(hr)) hr = copy->get_Vertices(pVal);
    // The collection keeps the copy (its outer object) and with it the free-standing graphic.
    copy->Release();
    return hr;
}

STDMETHODIMP CGraphicObject::get_CS(IDispatch** pVal) {
    GraphicStruct* g = nullptr;
    HRESULT hr = Resolve(&g);
    if (FAILED(hr)) return hr;
    if (!pVal) return Err_Report_InvalidPointer(gxauto::GraphicSource(), __LINE__, __FILE__);
    *pVal = nullptr;
    // Created on first use and kept in m_cs, so later calls return the same object. It is
    // aggregated under this object's controlling unknown, and its owner is set before a caller can
    // reach it. If creation fails, m_cs stays null and the next call tries again.
    if (!m_cs) {
        auto* aggregate = CGXAggObject<CCsMatrixObject>::Create(GetControllingUnknown(), &hr);
        if (!aggregate) return hr;
        aggregate->m_contained.SetOwner(this);
        m_cs = aggregate;
        // The object's own reference, which keeps the matrix alive between calls; the caller's
        // comes from the query below.
        m_cs->AddRef();
    }
    return m_cs->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(pVal));
}

STDMETHODIMP CGraphicObject::get_UCS(IMatrix** pVal) {
    GraphicStruct* g = nullptr;
    const HRESULT hr = Resolve(&g);
    if (FAILED(hr)) return hr;
    if (!pVal) return Err_Report_InvalidPointer(gxauto::GraphicSource(), __LINE__, __FILE__);
    // Nothing is cached here, in contrast to get_CS: the graphic's matrix is read again on each
    // call.
    return gxauto::NewMatrixObject(GraphicGetMatrix(g), m_ref.App(), pVal);
}

// ---- members not provided -------------------------------------------------------------------------

HRESULT CGraphicObject::NotProvidedOnGraphic() {
    // The graphic is resolved first so that a deleted one is reported as deleted, and not as
    // lacking the member.
    GraphicStruct* g = nullptr;
    const HRESULT hr = Resolve(&g);
    return FAILED(hr) ? hr : gxauto::NotProvided(gxauto::GraphicSource());
}

// Answers without resolving the graphic, so a deleted one gets the same not-provided result as a
// live one.
STDMETHODIMP CGraphicObject::get_Callbacks(GraphicCallbacks** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(gxauto::GraphicSource(), __LINE__, __FILE__);
    return gxauto::NotProvided(gxauto::GraphicSource(), pVal);
}

STDMETHODIMP CGraphicObject::put_RegenType(VARIANT*) {
    return NotProvidedOnGraphic();
}

STDMETHODIMP CGraphicObject::put_Root(ZEMO_BOOL) {
    return NotProvidedOnGraphic();
}

STDMETHODIMP CGraphicObject::get_Style(Style** pVal) {
    GraphicStruct* g = nullptr;
    // Begin is used for its checks and to clear *pVal, so the caller finds a null there and not an
    // old pointer beside the error. get_ZOrder does the same with a zero.
    const HRESULT hr = Begin(pVal, &g);
    return FAILED(hr) ? hr : NotProvidedOnGraphic();
}

STDMETHODIMP CGraphicObject::put_Style(VARIANT*) {
    return NotProvidedOnGraphic();
}

STDMETHODIMP CGraphicObject::get_ZOrder(LONG* pVal) {
    GraphicStruct* g = nullptr;
    const HRESULT hr = Begin(pVal, &g);
    return FAILED(hr) ? hr : NotProvidedOnGraphic();
}

STDMETHODIMP CGraphicObject::CheckSpelling(SAFEARRAY*) {
    return NotProvidedOnGraphic();
}

// Does not go through NotProvidedOnGraphic, so unlike CheckSpelling it gives the same answer for a
// deleted graphic.
STDMETHODIMP CGraphicObject::ConvertType(SAFEARRAY*) {
    return gxauto::NotProvided(gxauto::GraphicSource());
}

// Defines one copy method per name, with the same signature and answer. The array is ignored and
// the graphic is not resolved; pVal goes on to NotProvided together with the error source. A
// method that gets a real body must leave this list, or it would be defined twice.
#define GX_GRAPHIC_COPY_ARRAY(name)                                                                            \
    STDMETHODIMP CGraphicObject::name(SAFEARRAY*, GraphicSet** pVal) {                                       \
        return gxauto::NotProvided(gxauto::GraphicSource(), pVal);                                                          \
    }
GX_GRAPHIC_COPY_ARRAY(LinearCopyAbsolute)
GX_GRAPHIC_COPY_ARRAY(LinearCopyRelative)
GX_GRAPHIC_COPY_ARRAY(LinearCopyAngle)
GX_GRAPHIC_COPY_ARRAY(RadialCopyAbsolute)
GX_GRAPHIC_COPY_ARRAY(RadialCopyAngle)
GX_GRAPHIC_COPY_ARRAY(ArrayCopyAbsolute)
GX_GRAPHIC_COPY_ARRAY(ArrayCopyRelative)
GX_GRAPHIC_COPY_ARRAY(MirrorCopyLine)
GX_GRAPHIC_COPY_ARRAY(MirrorCopyAngle)
#undef GX_GRAPHIC_COPY_ARRAY
