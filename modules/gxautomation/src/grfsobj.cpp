// The Graphics collection: count, index, name and object lookup of the children of its owner's
// graphic, their insertion, removal, clearing and selection, the members forwarded to the owner,
// and the enumerator of children.
#include "grfsobj.h"

#include "application.h"
#include "dbapiex.h"
#include "drawing.h"
#include "grfobj.h"
#include "layerobj.h"
#include "selobj.h"

#include <appapi.h>
#include <coredb/childwalks.h>
#include <coredb/drawingdb.h>
#include <coredb/layers.h>
#include <coredb/properties.h>
#include <mbstring.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace gxauto {

namespace grfs {

// The ordinary children: the walk of the collection.
constexpr DWORD kChildren = GRAPHIC_CHILD_NORMAL;
// The root graphic of a tree (a drawing's space or a block).
constexpr BYTE kRootKind = GRAPHIC_KIND_PLAIN;

// Shorthand for the error most members answer when the owner or its live graphic is gone. The line
// it reports is this helper's own, whichever member called it.
HRESULT Unexpected() {
    return Err_Report_Unexpected(GraphicsSource(), __LINE__, __FILE__);
}
HRESULT InvalidPointer() {
    return Err_Report_InvalidPointer(GraphicsSource(), __LINE__, __FILE__);
}
// Answered by the insertions and the forwarded transforms when the owner no longer has a live
// graphic. The reading members go through LiveParent and answer Unexpected for the same state.
HRESULT ObjectDeleted() {
    return Err_Report_ObjectDeleted(GraphicsSource(), __LINE__, __FILE__);
}

} // namespace grfs

// Copies an index out of the caller's VARIANT, following VT_BYREF, and widens short and unsigned
// integers to VT_I4 so that FindChild needs only one integer case. A VT_UI4 above 2147483647 fails
// in ChangeType with an overflow error. Types not listed here pass through as they are, and the
// switch in FindChild accepts or refuses them.
HRESULT CopyIndex(const VARIANT* index, CComVariant* out) {
    HRESULT hr = VariantCopyInd(out, index);
    if (FAILED(hr)) return hr;
    if (out->vt == VT_I2 || out->vt == VT_UI2 || out->vt == VT_UI4) hr = out->ChangeType(VT_I4);
    return hr;
}

// The state is set before the notification goes out, so whoever handles it already reads the new
// selection. Keep this order.
void SetSelectedNotified(DrawingStruct* drawing, GraphicStruct* graphic, int selected) {
    GraphicSetSelected(graphic, selected);
    NotifyGraphicSelection(drawing, graphic);
}

// ---- new graphics of Add ------------------------------------------------------------------------------

namespace grfs {

// What Add reads of its arguments before anything is made.
struct AddArguments {
    // The defaults stand for arguments that were left out: a custom graphic, no regeneration
    // method, no inheritance, flat. The readers below write a field only when the argument
    // supplies a value, so a missing argument needs no code of its own.
    int type = GRAPHIC_KIND_CUSTOM;
    LONG regenMethod = 0;
    int inherit = 0;
    int flat = 1;
    GraphicStruct* source = nullptr;
    DrawingStruct* drawing = nullptr;
};

// The integers an Add argument takes, as a 32-bit value.
bool IsInteger(const VARIANT& v) {
    // Other numeric types, such as VT_R8, VT_UI1 or VT_BOOL, are not taken as integers: the
    // readers answer them with a wrong variant type error.
    return v.vt == VT_I2 || v.vt == VT_I4 || v.vt == VT_UI2 || v.vt == VT_UI4;
}
// Converts v in place, so the caller's copy changes type. A VT_UI4 such as 3000000000 does not fit
// a LONG and fails, and out is then left untouched.
HRESULT IntegerValue(CComVariant& v, LONG* out) {
    const HRESULT hr = v.ChangeType(VT_I4);
    if (SUCCEEDED(hr)) *out = v.lVal;
    return hr;
}

// Whether the host makes graphics of a kind.
bool IsGraphicKind(LONG kind) {
    // A new kind has to be listed here before Add accepts its number. The numbers are matched one
    // by one, so a gap between two kinds is refused as well.
    switch (kind) {
    case GRAPHIC_KIND_PLAIN:
    case GRAPHIC_KIND_ARC:
    case GRAPHIC_KIND_MESH:
    case GRAPHIC_KIND_VIEWPORT:
    case GRAPHIC_KIND_BLOCK:
    case GRAPHIC_KIND_TEXT:
    case GRAPHIC_KIND_GROUP:
    case GRAPHIC_KIND_CUSTOM:
    case GRAPHIC_KIND_HIDDEN:
    case GRAPHIC_KIND_IMAGE:
    case GRAPHIC_KIND_EED:
    case GRAPHIC_KIND_INSERT:
    case GRAPHIC_KIND_SURFACE:
    case GRAPHIC_KIND_INTERNAL:
        return true;
    default:
        return false;
    }
}

// Reads the GraphicType argument. A missing value or a string leaves *type at the default the
// caller put there, an integer must pass IsGraphicKind, and other variant types are refused. The
// range check comes before the narrowing to BYTE: without it 256 plus a valid kind would be cut
// down to that kind.
HRESULT ReadType(VARIANT* value, int* type) {
    if (IsMissing(value)) return S_OK;
    CComVariant v;
    HRESULT hr = VariantCopyInd(&v, value);
    if (FAILED(hr)) return hr;
    LONG number = 0;
    if (IsInteger(v)) {
        hr = IntegerValue(v, &number);
        if (FAILED(hr)) return hr;
        // A number that names no kind would make a graphic no member can tell the type of.
        if (!IsGraphicKind(number))
            return Said(Err_Report_InvalidArg(GraphicsSource(), __LINE__, __FILE__),
                        "GraphicType " + std::to_string(number) + " is no kind of graphic the host makes.");
        *type = BYTE(number);
        return S_OK;
    }
    if (v.vt == VT_BSTR) return S_OK; // a name keeps the default type
    return Err_Report_WrongVariantType(GraphicsSource(), __LINE__, __FILE__);
}

// Takes a regeneration method as a table number, a name or a RegenMethod object and reduces each
// to the table ID. A missing argument leaves *id as it was. A number is passed on without a
// lookup, so one the host does not know shows up only when MakeAddedGraphic tries to create the
// graphic.
HRESULT ReadRegenMethod(CApplicationObject* application, VARIANT* value, LONG* id) {
    if (IsMissing(value)) return S_OK;
    CComVariant v;
    HRESULT hr = VariantCopyInd(&v, value);
    if (FAILED(hr)) return hr;
    if (IsInteger(v)) return IntegerValue(v, id);
    switch (v.vt) {
    case VT_BSTR: {
        // The name goes to the host as an ANSI string. A lookup result of 0 means not found, which
        // is why it is turned into an error instead of being stored as an ID.
        const AnsiText name(v.bstrVal);
        *id = RegenMethodFromName(application ? application->HostApplication() : nullptr,
                                  name.c_str() ? name.c_str() : "");
        // A name that no method has would make a graphic of none.
        if (*id == 0)
            return Said(Err_Report_InvalidArg(GraphicsSource(), __LINE__, __FILE__),
                        "RegenMethod \"" + name.str() + "\" is no regeneration method of the application.");
        return S_OK;
    }
    case VT_DISPATCH:
    case VT_UNKNOWN: {
        // An object variant may hold a null pointer, so this is tested before QueryInterface is
        // called through it. VT_DISPATCH shares the path because IDispatch derives from IUnknown
        // and both share the same place in the VARIANT.
        if (!v.punkVal) return E_NOINTERFACE;
        CComPtr<RegenMethod> method;
        hr = v.punkVal->QueryInterface(IID_RegenMethod, reinterpret_cast<void**>(&method));
        if (FAILED(hr)) return hr;
        return method->get__TableEntryID(id);
    }
    default: return Err_Report_WrongVariantType(GraphicsSource(), __LINE__, __FILE__);
    }
}

// The first graphic of a style's defaults: the source of a new graphic given a Style.
HRESULT StyleSource(IDrawing* drawingObject, VARIANT* style, GraphicStruct** source) {
    CComPtr<Styles> styles;
    HRESULT hr = drawingObject->get_Styles(&styles);
    if (FAILED(hr)) return hr;
    if (!styles) return Unexpected();
    CComPtr<Style> entry;
    hr = styles->get_Item(style, &entry);
    if (FAILED(hr)) return hr;
    if (!entry) return Unexpected();
    LONG defaults = 0;
    hr = entry->get__Defaults(&defaults);
    if (FAILED(hr)) return hr;
    *source = GraphicFirst(static_cast<GraphicStruct*>(I4ToHostHandle(defaults)), nullptr, 0, GRAPHIC_CHILD_LISTED);
    return S_OK;
}

// Decides which graphic the new one is made from and whether it is flat. Type and regeneration
// method are read first because both are keys of the default property tree lookup. With Inherit
// the source is the graphic passed as Style, or else the parent. Without it the source is the
// parent when there is no drawing object, the default tree's graphic when Style is missing, and
// the style's first listed graphic otherwise.
HRESULT ReadAddArguments(CApplicationObject* application, IDrawing* drawingObject, VARIANT* type, VARIANT* regen,
                         VARIANT* inherit, VARIANT* style, GraphicStruct* parent, AddArguments* args) {
    HRESULT hr = ReadType(type, &args->type);
    if (SUCCEEDED(hr)) hr = ReadRegenMethod(application, regen, &args->regenMethod);
    if (FAILED(hr)) return hr;
    int flag = 0;
    // An Inherit value that cannot be read as a boolean is not an error: inherit keeps its default
    // of 0.
    if (VarGetBoolean(inherit, &flag)) args->inherit = flag != 0;
    // A failure to get the handle leaves args->drawing null, and the code that follows runs with a
    // null drawing.
    if (drawingObject) {
        LONG handle = 0;
        if (SUCCEEDED(drawingObject->get__Handle(&handle)))
            args->drawing = static_cast<DrawingStruct*>(I4ToHostHandle(handle));
    }
    if (args->inherit) {
        // Only the flat flag of this lookup is used when inheriting. The tree it finds goes into a
        // local and is dropped, since the source comes from Style or the parent.
        GraphicStruct* tree = nullptr;
        FindDefaultPropertyTree(args->drawing, args->type, args->regenMethod, &tree, &args->flat);
        CComPtr<IGraphic> given;
        LONG handle = 0;
        if (VarQueryInterface(style, IID_IGraphic, reinterpret_cast<void**>(&given)) &&
            SUCCEEDED(given->get__Handle(&handle)))
            args->source = static_cast<GraphicStruct*>(I4ToHostHandle(handle));
        else
            args->source = parent;
        return S_OK;
    }
    if (!drawingObject) {
        args->source = parent;
        return S_OK;
    }
    // Here the lookup fills both source and flat. A given Style sets only the source, so flat then
    // stays at its default of 1.
    if (IsMissing(style)) {
        FindDefaultPropertyTree(args->drawing, args->type, args->regenMethod, &args->source, &args->flat);
        return S_OK;
    }
    return StyleSource(drawingObject, style, &args->source);
}

// The host's part of a new graphic: made from the source, given the source's property tree, and
// marked flat or not. DbapiFail when the host makes none.
HRESULT MakeAddedGraphic(CApplicationObject* application, const AddArguments& args, bool withDrawing,
                         GraphicStruct** out) {
    GraphicStruct* g = RegenMethodNewGraphic(application ? application->HostApplication() : nullptr,
                                             args.regenMethod, args.type, args.source, args.inherit);
    if (!g)
        return Said(Err_Report_DbapiFail(GraphicsSource(), __LINE__, __FILE__),
                    "The host makes no graphic of GraphicType " + std::to_string(args.type) +
                        " and RegenMethod " + std::to_string(args.regenMethod) + ".");
    // The source's parent is attached as style tree only if the drawing has it as a property tree
    // entry. When inheriting, the source is an ordinary graphic or the parent, so this step is
    // skipped.
    if (!args.inherit && withDrawing && args.source) {
        GraphicStruct* tree = GraphicRecParent(args.source);
        if (FindPropertyTreeEntry(args.drawing, tree)) GraphicSetStyleTreeAttached(args.drawing, g, tree);
    }
    // Both branches write the flag, so the new graphic follows args.flat even where the host's
    // creation had already set or cleared it. The other flags are kept.
    const DWORD flags = GraphicRecFlags(g);
    GraphicRecSetFlags(g, args.flat ? flags | GRAPHIC_FLAG_FLAT : flags & ~DWORD(GRAPHIC_FLAG_FLAT));
    ApplyGraphicDefaults(application, g);
    // A new graphic of a drawing that its source gave no layer of the drawing lies on the drawing's
    // current layer.
    char layer[260];
    // The buffer serves only the test: a name length of zero or less means the drawing has no
    // layer with this graphic's number. A layer inherited from a source that the drawing does know
    // is left alone.
    if (args.drawing && LayerGetName(args.drawing, GraphicGetLayer(g), layer, sizeof layer) <= 0)
        GraphicSetLayer(g, DrawingGetCurrentLayer(args.drawing));
    *out = g;
    return S_OK;
}

} // namespace grfs

// Takes a handle instead of a pointer because the graphic may already be freed when this runs, and
// a pointer to it could not be tested.
void DisposeNewGraphic(INT32 handle) {
    // A Graphic object that went took its free graphic with it: the handle then finds nothing.
    if (auto* g = static_cast<GraphicStruct*>(I4ToHostHandle(handle))) GraphicDispose(&g);
}

// Works in two phases, and made tells the caller which one was reached: false means an argument
// was refused and nothing was created, true means the host was asked for the graphic. Add uses it
// to choose between passing the error on and cleaning up. made may be null when the caller does
// not care. On success the graphic is not yet inserted anywhere.
HRESULT CreateGraphicForAdd(CApplicationObject* application, IDrawing* drawingObject, VARIANT* type, VARIANT* regen,
                            VARIANT* inherit, VARIANT* style, GraphicStruct* parent, GraphicStruct** out,
                            bool* made) {
    *out = nullptr;
    if (made) *made = false;
    grfs::AddArguments args;
    const HRESULT hr =
        grfs::ReadAddArguments(application, drawingObject, type, regen, inherit, style, parent, &args);
    if (FAILED(hr)) return hr;
    if (made) *made = true;
    return grfs::MakeAddedGraphic(application, args, drawingObject != nullptr, out);
}

} // namespace gxauto

namespace grfs = gxauto::grfs;
using gxauto::GraphicsSource;

// ---- the collection ------------------------------------------------------------------------------------

HRESULT CGraphicsObject::Init(CGraphicObject* owner) {
    m_owner = owner;
    // A null owner is accepted here. The members test m_owner, or the graphic they get through it,
    // before they use either.
    m_application = owner ? owner->Ref().application : nullptr;
    return S_OK;
}

// Asks the owner each time instead of keeping the pointer, because the graphic can be deleted
// while this collection still exists. Null covers both a missing owner and a deleted graphic.
GraphicStruct* CGraphicsObject::ParentGraphic() const {
    return m_owner ? m_owner->Ref().GetLiveGraphic() : nullptr;
}

DrawingStruct* CGraphicsObject::GetDrawing() const {
    return m_owner ? m_owner->Ref().GetDrawing() : nullptr;
}

// Gets the parent graphic or an error. With regen, a parent flagged for text regeneration is
// regenerated first, so that get_Count and _FindIndex walk its children as they are afterwards.
HRESULT CGraphicsObject::LiveParent(GraphicStruct** parent, bool regen) {
    *parent = ParentGraphic();
    if (!*parent) return grfs::Unexpected();
    if (regen && (GraphicRecFlags(*parent) & GRAPHIC_FLAG_REGEN_TEXT)) GraphicRegen(*parent, 0);
    return S_OK;
}

// Hands out an enumerator without a reference of its own: the caller must AddRef it before passing
// it on, as get__NewEnum and Clone do.
HRESULT CGraphicsObject::CreateEnum(IEnumVARIANT** out) {
    if (!out) return grfs::InvalidPointer();
    *out = nullptr;
    CComObject<CEnumGraphics>* e = nullptr;
    if (FAILED(gxauto::NewObject(&e)) || !e) return E_FAIL;
    const HRESULT hr = e->Init(m_owner, static_cast<Graphics*>(this), 0, 0);
    if (FAILED(hr)) {
        // Nobody holds a reference yet, so the object is deleted directly; there is no count to
        // release.
        delete e;
        return hr;
    }
    *out = e;
    return S_OK;
}

STDMETHODIMP CGraphicsObject::get_Application(IApplication** pVal) {
    if (!pVal) return grfs::InvalidPointer();
    *pVal = nullptr;
    CApplicationObject* app = m_owner ? m_owner->Ref().App() : nullptr;
    if (!app) return grfs::Unexpected();
    *pVal = app;
    app->AddRef();
    return S_OK;
}

STDMETHODIMP CGraphicsObject::get_Count(LONG* pVal) {
    if (!pVal) return grfs::InvalidPointer();
    *pVal = 0;
    GraphicStruct* parent = nullptr;
    const HRESULT hr = LiveParent(&parent, true);
    if (FAILED(hr)) return hr;
    *pVal = GraphicCount(parent, 0, grfs::kChildren);
    return S_OK;
}

STDMETHODIMP CGraphicsObject::get_Drawing(IDrawing** pVal) {
    if (!pVal) return grfs::InvalidPointer();
    *pVal = nullptr;
    if (!m_owner) return grfs::Unexpected();
    return m_owner->get_Drawing(pVal);
}

// Counts the children once per parent and tree serial and keeps the number in the cursor. A change
// of either discards the whole cursor; its index of -1 tells ChildAt that there is no position to
// continue from. For a loop over the indices this avoids a full count on each step.
LONG CGraphicsObject::CountChildren(GraphicStruct* parent) {
    const ULONGLONG serial = GraphicTreeSerial();
    if (m_cursor.parent != parent || m_cursor.version != serial)
        m_cursor = {parent, serial, GraphicCount(parent, 0, grfs::kChildren), -1, 0, nullptr};
    return m_cursor.count;
}

// Finds a child by zero-based index and leaves the cursor on it. FindChild has already checked
// that index lies in 0 to count - 1.
HRESULT CGraphicsObject::ChildAt(GraphicStruct* parent, LONG index, LONG count, GraphicStruct** child) {
    // From the nearer end, or from the last index asked while the children stay the same: a loop
    // over the indices then costs one step each.
    const ULONGLONG serial = GraphicTreeSerial();
    const bool cursor = m_cursor.parent == parent && m_cursor.version == serial && m_cursor.index >= 0;
    // Without a usable cursor the distance is set to count, which is larger than any valid index,
    // so the first branch below cannot be taken.
    const LONG fromCursor = cursor ? std::abs(index - m_cursor.index) : count;
    HostPosition pos = 0;
    GraphicStruct* c = nullptr;
    // The cursor must beat both ends. With 10 children and the cursor on 4, index 5 is 1 step away
    // against 5 from the front and 4 from the back, so the walk goes on from the cursor. Index 9
    // is 0 steps from the back and starts there instead.
    if (fromCursor < index && fromCursor < count - 1 - index) {
        pos = m_cursor.pos;
        c = m_cursor.child;
        // At most one of these two loops runs: the first when the index lies after the cursor, the
        // second when it lies before. If they are equal neither runs, and the cached child is the
        // answer.
        for (LONG i = m_cursor.index; c && i < index; ++i)
            c = GraphicNext(parent, &pos, 0, grfs::kChildren);
        for (LONG i = m_cursor.index; c && i > index; --i)
            c = GraphicPrev(parent, &pos, 0, grfs::kChildren);
    } else if (index < count - index) {
        c = GraphicFirst(parent, &pos, 0, grfs::kChildren);
        for (LONG i = 0; c && i < index; ++i)
            c = GraphicNext(parent, &pos, 0, grfs::kChildren);
    } else {
        c = GraphicLast(parent, &pos, 0, grfs::kChildren);
        for (LONG i = count - 1; c && i > index; --i)
            c = GraphicPrev(parent, &pos, 0, grfs::kChildren);
    }
    // The walk ended before the index: the children changed since they were counted.
    if (!c) return Err_Report_ArrayOutOfBounds(GraphicsSource(), __LINE__, __FILE__);
    // The serial stored is the one read before the walk, so a change to the tree since then makes
    // the next call drop this position.
    m_cursor = {parent, serial, count, index, pos, c};
    *child = c;
    return S_OK;
}

// Resolves an index, a name or a graphic object to the child's automation object. The object is
// returned without a reference for the caller: get_Item adds one through QueryInterface.
HRESULT CGraphicsObject::FindChild(VARIANT* index, CGraphicObject** out) {
    *out = nullptr;
    CComVariant v;
    HRESULT hr = gxauto::CopyIndex(index, &v);
    if (FAILED(hr)) return hr;
    GraphicStruct* parent = nullptr;
    hr = LiveParent(&parent, false);
    if (FAILED(hr)) return hr;
    const LONG count = CountChildren(parent);
    switch (v.vt) {
    case VT_I4: {
        // Indices are zero-based: with 3 children 0 to 2 are valid, and both -1 and 3 are out of
        // bounds.
        if (v.lVal < 0 || v.lVal >= count) return Err_Report_ArrayOutOfBounds(GraphicsSource(), __LINE__, __FILE__);
        GraphicStruct* child = nullptr;
        hr = ChildAt(parent, v.lVal, count, &child);
        if (FAILED(hr)) return hr;
        return GraphicObjectFromHost(child, out, TRUE, m_application, nullptr);
    }
    case VT_BSTR: {
        // A null BSTR is legal in COM, but _wcsicmp cannot take a null pointer, so null is
        // replaced both here and for the child's name.
        const OLECHAR* sought = v.bstrVal ? v.bstrVal : u"";
        HostPosition pos = 0;
        // Compares without regard to case and returns the first match in child order, so of two
        // children with the same name only the earlier can be reached this way. Each step makes or
        // finds an automation object, which costs far more than a lookup by index.
        for (GraphicStruct* c = GraphicFirst(parent, &pos, 0, grfs::kChildren); c;
             c = GraphicNext(parent, &pos, 0, grfs::kChildren)) {
            CGraphicObject* object = nullptr;
            hr = GraphicObjectFromHost(c, &object, TRUE, m_application, nullptr);
            if (FAILED(hr)) return hr;
            CComBSTR name;
            if (SUCCEEDED(object->get_Name(&name)) && _wcsicmp(name.m_str ? name.m_str : u"", sought) == 0) {
                *out = object;
                return S_OK;
            }
            // An object made only for the comparison goes again.
            static_cast<IGraphic*>(object)->AddRef();
            static_cast<IGraphic*>(object)->Release();
        }
        return Err_Report_NotInCollection(GraphicsSource(), __LINE__, __FILE__);
    }
    case VT_DISPATCH:
    case VT_UNKNOWN: {
        GraphicStruct* child = nullptr;
        CComPtr<IGraphic> given;
        // An object is accepted only if it is a graphic whose direct parent is this collection's
        // graphic. A grandchild, a graphic without a parent and a child of another graphic are all
        // refused as invalid arguments.
        if (!v.punkVal || FAILED(v.punkVal->QueryInterface(IID_IGraphic, reinterpret_cast<void**>(&given))) ||
            FAILED(GraphicFromDispatch(given, &child)) || !child ||
            (GraphicRecFlags(child) & GRAPHIC_FLAG_NO_PARENT) || GraphicRecParent(child) != parent)
            return Err_Report_InvalidArg(GraphicsSource(), __LINE__, __FILE__);
        return GraphicObjectFromHost(child, out, TRUE, m_application, nullptr);
    }
    default: return Err_Report_WrongVariantType(GraphicsSource(), __LINE__, __FILE__);
    }
}

STDMETHODIMP CGraphicsObject::get_Item(VARIANT* Index, IGraphic** pVal) {
    if (!pVal) return grfs::InvalidPointer();
    *pVal = nullptr;
    CGraphicObject* child = nullptr;
    const HRESULT hr = FindChild(Index, &child);
    if (FAILED(hr)) return hr;
    return static_cast<IGraphic*>(child)->QueryInterface(IID_IGraphic, reinterpret_cast<void**>(pVal));
}

// The answer depends on where the graphic stands: the root graphic of a drawing reports the
// Drawing object, any other graphic reports itself, since it is the parent of the children listed
// here.
STDMETHODIMP CGraphicsObject::get_Parent(IDispatch** pVal) {
    if (!pVal) return grfs::InvalidPointer();
    *pVal = nullptr;
    GraphicStruct* parent = nullptr;
    HRESULT hr = LiveParent(&parent, false);
    if (FAILED(hr)) return hr;
    DrawingStruct* drawing = GraphicGetDrawing(parent);
    // A root is of the root kind and has no parent, shown either by the flag or by a null parent
    // pointer. A nested graphic of the same kind fails the second test.
    const bool root = GraphicRecKind(parent) == grfs::kRootKind &&
                      ((GraphicRecFlags(parent) & GRAPHIC_FLAG_NO_PARENT) || !GraphicRecParent(parent));
    if (root && drawing) {
        IDrawing* object = nullptr;
        hr = DrawingDispatchFromHost(drawing, &object, TRUE, m_application);
        if (FAILED(hr)) return hr;
        if (!object) return grfs::Unexpected();
        // The host lookup returns the object without a reference for us, so one is added before it
        // goes to the caller.
        object->AddRef();
        *pVal = object;
        return S_OK;
    }
    IDispatch* object = nullptr;
    hr = GraphicDispatchFromHost(parent, &object, TRUE, m_application, nullptr);
    if (FAILED(hr)) return hr;
    object->AddRef();
    *pVal = object;
    return S_OK;
}

STDMETHODIMP CGraphicsObject::get__NewEnum(IUnknown** pVal) {
    if (!pVal) return grfs::InvalidPointer();
    *pVal = nullptr;
    if (!m_application) return grfs::Unexpected();
    IEnumVARIANT* e = nullptr;
    const HRESULT hr = CreateEnum(&e);
    if (FAILED(hr)) return hr;
    e->AddRef();
    *pVal = e;
    return S_OK;
}

// Takes the graphic out and returns its object, so the caller can still use it. The order matters:
// get_Item has to find the graphic while it is still a child, and AnnounceRemoval has to run
// before the graphic is deleted.
STDMETHODIMP CGraphicsObject::Remove(VARIANT* Index, IGraphic** pVal) {
    HRESULT hr = get_Item(Index, pVal);
    if (FAILED(hr)) return hr;
    GraphicStruct* graphic = nullptr;
    // get_Item has already put a counted reference in *pVal. If the graphic behind it cannot be
    // found, that reference is given back and the caller sees null.
    hr = GraphicFromDispatch(*pVal, &graphic);
    if (FAILED(hr)) {
        (*pVal)->Release();
        *pVal = nullptr;
        return hr;
    }
    GraphicStruct* parent = ParentGraphic();
    DrawingStruct* drawing = GetDrawing();
    gxauto::AnnounceRemoval(drawing, graphic);
    if (drawing) {
        // The drawing's undo owns the graphic now: a later Delete hands it back there.
        CGraphicObject* object = nullptr;
        // FALSE, where the other lookups pass TRUE: the call can succeed without an object, hence
        // the extra null test.
        if (SUCCEEDED(GraphicObjectFromHost(graphic, &object, FALSE, m_application, nullptr)) && object)
            object->Ref().removedFrom = drawing;
    } else {
        GraphicDelete(parent, graphic);
    }
    return S_OK;
}

STDMETHODIMP CGraphicsObject::Clear(VARIANT* CosmeticOnly) {
    GraphicStruct* parent = nullptr;
    const HRESULT hr = LiveParent(&parent, false);
    if (FAILED(hr)) return hr;
    int filter = 0;
    // A CosmeticOnly value that gives no filter is a type error. A filter of 0 means no
    // restriction was named, and the ordinary children are cleared.
    if (!gxauto::VarGetGraphicFilter(CosmeticOnly, &filter, TRUE))
        return Err_Report_WrongVariantType(GraphicsSource(), __LINE__, __FILE__);
    if (filter == 0) filter = GRAPHIC_CHILD_NORMAL;
    return gxauto::ClearGraphics(gxauto::kClearGraphic, parent, filter);
}

// Shared by Select and Unselect. Each child is set and announced on its own, then the application
// is told once for the whole drawing.
HRESULT CGraphicsObject::SetSelected(int selected) {
    GraphicStruct* parent = nullptr;
    const HRESULT hr = LiveParent(&parent, false);
    if (FAILED(hr)) return hr;
    DrawingStruct* drawing = GetDrawing();
    HostPosition pos = 0;
    GraphicStruct* next = GraphicFirst(parent, &pos, 0, grfs::kChildren);
    while (GraphicStruct* child = next) {
        next = GraphicNext(parent, &pos, 0, grfs::kChildren); // on before the child changes
        gxauto::SetSelectedNotified(drawing, child, selected);
    }
    if (CApplicationObject* app = m_owner ? m_owner->Ref().App() : nullptr) app->NotifySelectionChanged(drawing);
    return S_OK;
}

STDMETHODIMP CGraphicsObject::Select() {
    return SetSelected(1);
}

STDMETHODIMP CGraphicsObject::Unselect() {
    return SetSelected(0);
}

STDMETHODIMP CGraphicsObject::AddGraphic(IGraphic* Graphic, VARIANT* Before, VARIANT* After) {
    if (!Graphic) return grfs::InvalidPointer();
    GraphicStruct* graphic = nullptr;
    HRESULT hr = GraphicFromDispatch(Graphic, &graphic);
    if (FAILED(hr)) return hr;
    // A graphic can have only one parent, so one that already belongs to a graphic is refused here
    // and not moved.
    if (GraphicRecParent(graphic)) return Err_Report_CannotBelongs2Collections(GraphicsSource(), __LINE__, __FILE__);
    GraphicStruct* parent = ParentGraphic();
    if (!parent) return grfs::ObjectDeleted();
    GraphicStruct* after = nullptr;
    // Before and After are resolved to the sibling the new child follows. Only E_INVALIDARG is
    // turned into a reported error; other failures go back as they came.
    hr = gxauto::ResolveGraphicInsertPosition(parent, this, Before, After, &after);
    if (hr == E_INVALIDARG) return Err_Report_InvalidArg(GraphicsSource(), __LINE__, __FILE__);
    if (FAILED(hr)) return hr;
    GraphicInsert(parent, after, graphic);
    return S_OK;
}

// Makes a graphic and inserts it as a child. The position is resolved before anything is created,
// so a bad Before or After leaves nothing to clean up. From creation on, each step runs only if
// the one before it succeeded, and a failure ends in the shared cleanup at the bottom.
STDMETHODIMP CGraphicsObject::Add(VARIANT* GraphicType, VARIANT* RegenMethod, VARIANT* Inherit, VARIANT* Style,
                                  VARIANT* Before, VARIANT* After, IGraphic** pVal) {
    if (!pVal) return grfs::InvalidPointer();
    *pVal = nullptr;
    CComPtr<IDrawing> drawingObject;
    if (m_owner && m_owner->Ref().GetDrawing()) m_owner->GetDrawingObject(&drawingObject);
    GraphicStruct* parent = ParentGraphic();
    if (!parent) return grfs::ObjectDeleted();
    GraphicStruct* after = nullptr;
    HRESULT hr = gxauto::ResolveGraphicInsertPosition(parent, this, Before, After, &after);
    if (hr == E_INVALIDARG) return Err_Report_InvalidArg(GraphicsSource(), __LINE__, __FILE__);
    if (FAILED(hr)) return hr;
    GraphicStruct* made = nullptr;
    bool reached = false;
    hr = gxauto::CreateGraphicForAdd(m_application, drawingObject, GraphicType, RegenMethod, Inherit, Style, parent,
                                     &made, &reached);
    // The arguments' own failures are answered as they are; from the host's creation on, any
    // failure is an unexpected one and the new graphic goes.
    if (FAILED(hr) && !reached) return hr;
    // The handle is taken now because the release further down may free the graphic, and made
    // would then dangle.
    const INT32 handle = HostHandleToI4(made);
    IDispatch* object = nullptr;
    if (SUCCEEDED(hr) && !GraphicInsert(parent, after, made)) hr = E_FAIL;
    if (SUCCEEDED(hr)) hr = GraphicDispatchFromHost(made, &object, TRUE, m_application, nullptr);
    if (SUCCEEDED(hr)) hr = object->QueryInterface(IID_IGraphic, reinterpret_cast<void**>(pVal));
    if (SUCCEEDED(hr)) return S_OK;
    // The reference goes first, then the graphic: releasing the object may already free the
    // graphic, and DisposeNewGraphic copes with that.
    if (*pVal) (*pVal)->Release();
    *pVal = nullptr;
    gxauto::DisposeNewGraphic(handle);
    return grfs::Unexpected();
}

STDMETHODIMP CGraphicsObject::CalcBoundingBox(VARIANT* Transform, BoundingBox** pVal) {
    if (!m_owner) return grfs::Unexpected();
    return m_owner->CalcBoundingBox(Transform, pVal);
}

STDMETHODIMP CGraphicsObject::Draw(VARIANT* View) {
    if (!m_owner || !ParentGraphic()) return grfs::Unexpected();
    return m_owner->Draw(View);
}

// The common checks of the transforms that return a matrix. *pVal is cleared before any other
// check, so it is null on the failures found here. The callers' lambdas capture by reference and
// write to the same pVal; this works because call runs before this function returns.
template <class Call>
HRESULT CGraphicsObject::ForwardTransform(IMatrix** pVal, Call call) {
    if (!pVal) return grfs::InvalidPointer();
    *pVal = nullptr;
    if (!m_owner) return grfs::InvalidPointer();
    if (!ParentGraphic()) return grfs::ObjectDeleted();
    return call(m_owner);
}

STDMETHODIMP CGraphicsObject::Scale(DOUBLE XScale, DOUBLE YScale, DOUBLE ZScale, VARIANT* XRef, VARIANT* YRef,
                                    VARIANT* ZRef, IMatrix** pVal) {
    return ForwardTransform(pVal, [&](CGraphicObject* g) { return g->Scale(XScale, YScale, ZScale, XRef, YRef, ZRef, pVal); });
}

STDMETHODIMP CGraphicsObject::RotateAxis(DOUBLE Angle, VARIANT* XAxis, VARIANT* YAxis, VARIANT* ZAxis, VARIANT* X,
                                         VARIANT* Y, VARIANT* Z, IMatrix** pVal) {
    return ForwardTransform(pVal, [&](CGraphicObject* g) { return g->RotateAxis(Angle, XAxis, YAxis, ZAxis, X, Y, Z, pVal); });
}

STDMETHODIMP CGraphicsObject::RotateAbsolute(VARIANT* XTo, VARIANT* YTo, VARIANT* ZTo, VARIANT* XFrom, VARIANT* YFrom,
                                             VARIANT* ZFrom, VARIANT* XRef, VARIANT* YRef, VARIANT* ZRef,
                                             IMatrix** pVal) {
    return ForwardTransform(pVal, [&](CGraphicObject* g) {
        return g->RotateAbsolute(XTo, YTo, ZTo, XFrom, YFrom, ZFrom, XRef, YRef, ZRef, pVal);
    });
}

STDMETHODIMP CGraphicsObject::MoveAbsolute(DOUBLE X, DOUBLE Y, DOUBLE Z, VARIANT* XRef, VARIANT* YRef, VARIANT* ZRef,
                                           IMatrix** pVal) {
    return ForwardTransform(pVal, [&](CGraphicObject* g) { return g->MoveAbsolute(X, Y, Z, XRef, YRef, ZRef, pVal); });
}

STDMETHODIMP CGraphicsObject::MoveRelative(DOUBLE X, DOUBLE Y, DOUBLE Z, IMatrix** pVal) {
    return ForwardTransform(pVal, [&](CGraphicObject* g) { return g->MoveRelative(X, Y, Z, pVal); });
}

// Has no matrix to return, so it repeats the owner checks itself and does not use
// ForwardTransform.
STDMETHODIMP CGraphicsObject::Transform(IMatrix* Transform) {
    if (!m_owner) return grfs::InvalidPointer();
    if (!ParentGraphic()) return grfs::ObjectDeleted();
    return m_owner->Transform(Transform);
}

// The reverse of an index lookup: takes a graphic's handle and returns its zero-based place among
// the ordinary children. *pVal is also 0 on failure, so only the HRESULT tells a first child from
// one not found.
STDMETHODIMP CGraphicsObject::_FindIndex(LONG g, LONG* pVal) {
    if (!pVal) return grfs::InvalidPointer();
    *pVal = 0;
    if (g == 0) return E_INVALIDARG;
    GraphicStruct* parent = nullptr;
    const HRESULT hr = LiveParent(&parent, true);
    if (FAILED(hr)) return hr;
    // The handle is only compared with the children's addresses and never dereferenced, so a stale
    // one ends in the out of bounds error.
    const void* sought = I4ToHostHandle(g);
    HostPosition pos = 0;
    LONG i = 0;
    for (GraphicStruct* c = GraphicFirst(parent, &pos, 0, grfs::kChildren); c; c = GraphicNext(parent, &pos, 0, grfs::kChildren), ++i)
        if (c == sought) {
            *pVal = i;
            return S_OK;
        }
    return Err_Report_ArrayOutOfBounds(GraphicsSource(), __LINE__, __FILE__);
}

// Searches the whole drawing, not just the children of this collection, and therefore needs an
// owner that belongs to a drawing.
STDMETHODIMP CGraphicsObject::GraphicFromID(LONG ID, IGraphic** pVal) {
    if (!pVal) return grfs::InvalidPointer();
    *pVal = nullptr;
    DrawingStruct* drawing = GetDrawing();
    if (!drawing) return grfs::Unexpected();
    GraphicStruct* graphic = DrawingGetGraphicFromID(drawing, ID);
    if (!graphic)
        return gxauto::Said(grfs::Unexpected(),
                            "No graphic of the drawing has the ID " + std::to_string(ID) + ".");
    IDispatch* object = nullptr;
    const HRESULT hr = GraphicDispatchFromHost(graphic, &object, TRUE, m_application, nullptr);
    if (FAILED(hr)) return hr;
    return object->QueryInterface(IID_IGraphic, reinterpret_cast<void**>(pVal));
}

// Writes the four corners of the owner's bounding box into the caller's array as 12 doubles, x, y,
// z for each. The corners lie in one plane halfway between the lowest and highest z. The array may
// come by value or by reference and is resized in place.
STDMETHODIMP CGraphicsObject::CreateDragOutline(VARIANT* Coords) {
    if (!Coords) return grfs::InvalidPointer();
    SAFEARRAY** array = nullptr;
    if (Coords->vt == (VT_ARRAY | VT_R8))
        array = &Coords->parray;
    else if (Coords->vt == (VT_BYREF | VT_ARRAY | VT_R8) && Coords->pparray)
        array = Coords->pparray;
    // Doubles as the array itself says too: the corners are written into it as doubles.
    if (!array || !gxauto::HoldsElements(*array, VT_R8) || SafeArrayGetDim(*array) != 1) return E_INVALIDARG;
    VARIANT missing = gxauto::vtMissing;
    CComPtr<BoundingBox> box;
    HRESULT hr = CalcBoundingBox(&missing, &box);
    if (FAILED(hr)) return hr;
    // Starts at zero because a corner that cannot be read is skipped below and then keeps these
    // values.
    double lo[3] = {}, hi[3] = {};
    // The pairs hold pointers to lo and hi, not copies of the arrays, so the loop body fills the
    // arrays themselves.
    for (auto [get, out] : {std::pair{&BoundingBox::get_Min, lo}, std::pair{&BoundingBox::get_Max, hi}}) {
        CComPtr<IVertex> v;
        if (!box || FAILED((box.p->*get)(&v)) || !v) continue;
        v->get_X(&out[0]);
        v->get_Y(&out[1]);
        v->get_Z(&out[2]);
    }
    // 12 elements from lower bound 0, which matches the indices 0 to 11 written below whatever
    // bounds the caller's array had. SafeArrayRedim changes only one dimension, which is why
    // arrays of more dimensions were refused above. It fails on a locked array.
    SAFEARRAYBOUND bound{12, 0};
    hr = SafeArrayRedim(*array, &bound);
    if (FAILED(hr)) return hr;
    // For a box from (0, 0, 2) to (10, 5, 4) z is 3, and the corners are (0, 0, 3), (10, 0, 3),
    // (10, 5, 3) and (0, 5, 3): once around the rectangle.
    const double z = (lo[2] + hi[2]) / 2;
    const double corners[12] = {lo[0], lo[1], z, hi[0], lo[1], z, hi[0], hi[1], z, lo[0], hi[1], z};
    for (LONG i = 0; i < 12; ++i)
        SafeArrayPutElement(*array, &i, const_cast<double*>(&corners[i]));
    return S_OK;
}

// ---- the enumerator -----------------------------------------------------------------------------------

CEnumGraphics::~CEnumGraphics() {
    // Must test the same condition as Init, which takes a reference on the source only for a
    // layer. Both members are emptied before their Release, so code that runs during the release
    // no longer finds them here.
    if (m_layer && m_source) std::exchange(m_source, nullptr)->Release();
    if (CGraphicObject* parent = m_parent) {
        m_parent = nullptr;
        static_cast<IGraphic*>(parent)->Release();
    }
}

// One enumerator serves three sources: layer nonzero walks the children on that layer, selection
// nonzero the selected ones, and both zero all ordinary children. A null parent is refused before
// any reference is taken, so the object can then simply be deleted.
HRESULT CEnumGraphics::Init(CGraphicObject* parent, IUnknown* source, int selection, LONG layer) {
    if (!parent) return grfs::Unexpected();
    m_selection = selection;
    m_layer = layer;
    m_parent = parent;
    static_cast<IGraphic*>(parent)->AddRef();
    m_source = source;
    if (m_layer && m_source) m_source->AddRef(); // a Layer makes the clones: it lives as long
    m_application = parent->Ref().application;
    // -1 marks a walk that has not begun; Fetch takes it as the order to start at the first child.
    m_pos = -1;
    return S_OK;
}

// Checked again on each Next and Skip, since the parent graphic can be deleted between two calls
// while its automation object is still held here.
HRESULT CEnumGraphics::LiveParent(GraphicStruct** parent) {
    *parent = m_parent ? m_parent->Ref().GetLiveGraphic() : nullptr;
    return *parent ? S_OK : grfs::Unexpected();
}

// Advances the walk by one matching graphic and returns null at the end. For a layer the others
// are passed over: with children on layers 3, 5 and 3 and m_layer 3, two calls return the first
// and the third.
GraphicStruct* CEnumGraphics::Fetch(GraphicStruct* parent) {
    const DWORD filter = m_selection ? GRAPHIC_CHILD_SELECTED : GRAPHIC_CHILD_NORMAL;
    for (;;) {
        GraphicStruct* g = m_pos == -1 ? GraphicFirst(parent, &m_pos, 0, filter) : GraphicNext(parent, &m_pos, 0, filter);
        if (!g || !m_layer || GraphicGetLayer(g) == m_layer) return g;
    }
}

// Fills up to count slots, each with a counted reference that the caller must release. Fewer than
// count gives S_FALSE with the number in fetched: asking for 5 when 3 are left returns 3 objects.
STDMETHODIMP CEnumGraphics::Next(ULONG count, VARIANT* out, ULONG* fetched) {
    if (fetched) *fetched = 0;
    // As COM requires, fetched may be null only when a single element is asked for; otherwise the
    // caller could not tell how many slots were filled.
    if (!out || (!fetched && count != 1)) return E_POINTER;
    GraphicStruct* parent = nullptr;
    HRESULT hr = LiveParent(&parent);
    if (FAILED(hr)) return hr;
    ULONG n = 0;
    // S_FALSE is the answer for a walk that is simply at its end. An object that cannot be made
    // replaces it, but that error is returned only if no slot was filled; otherwise the caller
    // gets the objects so far with S_FALSE.
    HRESULT failure = S_FALSE;
    for (; n < count; ++n) {
        GraphicStruct* g = Fetch(parent);
        if (!g) break;
        IDispatch* object = nullptr;
        hr = GraphicDispatchFromHost(g, &object, TRUE, m_application, nullptr);
        if (FAILED(hr)) {
            failure = hr;
            break;
        }
        object->AddRef();
        // The slots may hold uninitialised memory, so they are initialised and not cleared:
        // VariantClear would try to release whatever happened to be there.
        VariantInit(&out[n]);
        out[n].vt = VT_DISPATCH;
        out[n].pdispVal = object;
    }
    if (fetched) *fetched = n;
    if (n == count) return S_OK;
    return n > 0 ? S_FALSE : failure;
}

// Moves through Fetch, so the layer and selection filters count the same as in Next, but no
// automation objects are made. On S_FALSE the walk has already reached its end.
STDMETHODIMP CEnumGraphics::Skip(ULONG count) {
    GraphicStruct* parent = nullptr;
    const HRESULT hr = LiveParent(&parent);
    if (FAILED(hr)) return hr;
    for (ULONG i = 0; i < count; ++i)
        if (!Fetch(parent)) return S_FALSE;
    return S_OK;
}

STDMETHODIMP CEnumGraphics::Reset() {
    m_pos = -1;
    return S_OK;
}

STDMETHODIMP CEnumGraphics::Clone(IEnumVARIANT** out) {
    if (!out) return grfs::InvalidPointer();
    *out = nullptr;
    // The source makes the clone, which starts a walk of its own: the Layer for its graphics, the
    // Selection for the selected graphics, the Graphics collection for all children.
    if (m_layer && m_source) return static_cast<CLayerObject*>(static_cast<Layer*>(m_source))->CreateGraphicsEnum(out);
    // Reached by the Selection and Graphics cases only. A layer without a source is refused here,
    // because the casts below would take its source for the wrong class.
    if (!m_source || m_layer) return grfs::Unexpected();
    IEnumVARIANT* e = nullptr;
    // The casts undo the conversion made when the enumerator was created: m_source has to go back
    // through the same interface that was passed to Init before it can become the class. A new
    // kind of source needs its own branch here.
    const HRESULT hr =
        m_selection ? static_cast<CSelectionObject*>(static_cast<Selection*>(m_source))->CreateGraphicsEnum(&e)
                    : static_cast<CGraphicsObject*>(static_cast<Graphics*>(m_source))->CreateEnum(&e);
    if (FAILED(hr)) return hr;
    e->AddRef();
    *out = e;
    return S_OK;
}
