// The Graphics collection's Add methods: each draws one new graphic into the collection's parent
// through the host's constructors (appapi), or many polylines from one coordinate array, and answers
// the new graphic's object. The constructor itself puts the graphic into the parent the context names.
#include "grfsobj.h"

#include "application.h"
#include "dbapiex.h"
#include "editscope.h"
#include "drawing.h"
#include "grfobj.h"
#include "gsetobj.h"
#include "gsetsobj.h"

#include <coredb/blocks.h>
#include <coredb/geometry.h>
#include <coredb/notify.h>
#include <coredb/properties.h>
#include <coredb/text.h>

#include <cmath>
#include <string_view>
#include <vector>

namespace gxauto {

namespace grfadd {

// The failure for a parent graphic that is gone. AddAttributeDefinition uses it where the block,
// group and hatch members answer Unexpected for the same state, so a caller sees a different
// HRESULT, 0x80040007, from that one member.
HRESULT GraphicInvalid() {
    return GXError(ResourceInstance(), GraphicsSource(), 5212, GUID_NULL, HRESULT(0x80040007u), __LINE__, __FILE__);
}
HRESULT NoActiveDrawing(const GUID& source) {
    return GXError(ResourceInstance(), source, 5201, GUID_NULL, HRESULT(0x80040007u), __LINE__, __FILE__);
}

// A multi-byte copy of a string (the thread's ANSI code page); empty for null.
std::string Ansi(BSTR text) {
    // The converted buffer belongs to the local AnsiText, so the text has to be copied into a
    // std::string before the function returns. The null test matters too: building a std::string
    // from a null pointer is undefined behaviour.
    const AnsiText ansi(text);
    return ansi.c_str() ? ansi.c_str() : "";
}

} // namespace grfadd

// Turns a Graphic object argument back into the host's graphic by way of its numeric handle. A
// null object, a failing handle call and a handle of 0 all end as Unexpected, and *out is written
// on success alone, so callers must test the result before using it.
HRESULT ShapeArgument(const GUID& source, IGraphic* graphic, GraphicStruct** out) {
    LONG handle = 0;
    if (!graphic || FAILED(graphic->get__Handle(&handle)) || !handle)
        return Err_Report_Unexpected(source, __LINE__, __FILE__);
    *out = static_cast<GraphicStruct*>(I4ToHostHandle(handle));
    return S_OK;
}

// Names the first argument that is NaN or infinite; an empty string means that all are finite. The
// comma-separated names pair with the values by position. For "X0, Y0, Z0" with 1, infinity, 0 the
// answer is "Y0 is no finite number (inf)."
std::string NonFiniteArgument(const char* names, const double* values, size_t count) {
    std::string_view rest = names ? names : "";
    for (size_t i = 0; i < count; ++i) {
        // A name is taken off the list in every round, before the value is tested. If finite
        // values skipped this step, a later bad value would be reported under the name of an
        // earlier argument.
        const size_t comma = rest.find(',');
        std::string_view name = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        while (!name.empty() && name.front() == ' ')
            name.remove_prefix(1);
        if (std::isfinite(values[i])) continue;
        const char* kind = std::isnan(values[i]) ? "nan" : values[i] > 0 ? "inf" : "-inf";
        return std::string(name) + " is no finite number (" + kind + ").";
    }
    return {};
}

// Gets rid of a graphic that was built but cannot be handed out. While notify records still count
// it, the drawing's undo is cleared first, because those records would otherwise refer to a
// disposed graphic. The drawing is looked up from the graphic, so this has to come before the
// dispose.
void DiscardConstructed(GraphicStruct* graphic) {
    if (!graphic) return;
    if (GraphicRecUndoCount(graphic) > 0)
        if (DrawingStruct* drawing = GraphicGetDrawing(graphic))
            UndoEngineClear(drawing, GetUndoClearMode(drawing, graphic));
    GraphicDispose(&graphic);
}

// Reads the two optional text arguments. Missing, empty and null values leave the outputs
// untouched, so callers must set their defaults beforehand. Strings, booleans and other types are
// refused as a wrong type. The angle is written before the justification is looked at, so it may
// have changed even when the call fails.
HRESULT ReadTextOptions(const GUID& source, VARIANT* angle, VARIANT* justification, double* angleOut,
                        SHORT* justificationOut) {
    auto integer = [](VARTYPE vt) { return vt == VT_I2 || vt == VT_I4 || vt == VT_UI2 || vt == VT_UI4; };
    if (!IsMissing(angle)) {
        CComVariant v;
        HRESULT hr = VariantCopyInd(&v, angle);
        if (FAILED(hr)) return hr;
        // Integers go through VT_I4 and then become a double, so a VT_I2 of 45 gives 45.0. An
        // unsigned value above 2147483647 does not fit VT_I4, and the conversion's error is
        // returned instead of a wrapped number.
        if (integer(v.vt)) {
            hr = v.ChangeType(VT_I4);
            if (FAILED(hr)) return hr;
            *angleOut = double(v.lVal);
        } else if (v.vt == VT_R4 || v.vt == VT_R8) {
            hr = v.ChangeType(VT_R8);
            if (FAILED(hr)) return hr;
            *angleOut = v.dblVal;
        } else if (v.vt != VT_EMPTY && v.vt != VT_NULL) {
            return Err_Report_WrongVariantType(source, __LINE__, __FILE__);
        }
    }
    if (!IsMissing(justification)) {
        CComVariant v;
        HRESULT hr = VariantCopyInd(&v, justification);
        if (FAILED(hr)) return hr;
        // Unlike the angle, the justification takes no floating-point value. It is narrowed to 16
        // bits with a range check: 70000 in a VT_I4 fails with an overflow error and is not cut
        // down to 4464.
        if (integer(v.vt)) {
            hr = v.ChangeType(VT_I2);
            if (FAILED(hr)) return hr;
            *justificationOut = v.iVal;
        } else if (v.vt != VT_EMPTY && v.vt != VT_NULL) {
            return Err_Report_WrongVariantType(source, __LINE__, __FILE__);
        }
    }
    return S_OK;
}

// Picks the text an attribute definition shows: the default value if it reads as a string, else
// the tag. The result is borrowed from either `held` or `tag`, so the caller must keep both alive
// while using it, and must free only `held`.
BSTR AttributeText(BSTR tag, VARIANT* defaultValue, BSTR* held) {
    return VarGetBSTR(defaultValue, held) ? *held : tag;
}

// Checks the tag and then, if one is given, the prompt; the first failure is the answer. It makes
// nothing, so it can run before the text graphic exists, and a refused string then leaves no
// half-made attribute in the drawing.
HRESULT AttributeTextsHeld(BSTR tag, VARIANT* prompt, const GUID& source) {
    HRESULT hr = HeldText(tag, source);
    CComBSTR promptText;
    if (SUCCEEDED(hr) && VarGetBSTR(prompt, &promptText)) hr = HeldText(promptText, source);
    return hr;
}

// Turns a finished text graphic into an attribute definition. The text must already exist, since
// the attribute data is set on its host graphic, reached through the handle.
HRESULT SetAttributeDefinition(IGraphic* text, BSTR tag, VARIANT* attFlags, VARIANT* prompt) {
    LONG handle = 0;
    const HRESULT hr = text->get__Handle(&handle);
    if (FAILED(hr)) return hr;
    WORD flags = 0x80;
    SHORT given = 0;
    // Bit 0x80 is always set, and a caller can add only the low four bits. An argument of 0x13
    // contributes 0x3 and gives 0x83; one that cannot be read as a short leaves plain 0x80.
    if (VarGetShort(attFlags, &given, FALSE)) flags = WORD(flags | (given & 0xF));
    CComBSTR promptText;
    const bool hasPrompt = VarGetBSTR(prompt, &promptText) != 0;
    const std::string tagText = grfadd::Ansi(tag);
    // The ANSI copies are locals because the host call gets bare pointers into them. No prompt is
    // passed as a null pointer, which keeps it distinct from a prompt that is an empty string.
    const std::string promptAnsi = hasPrompt ? grfadd::Ansi(promptText) : std::string();
    GraphicTextSetAttribute(static_cast<GraphicStruct*>(I4ToHostHandle(handle)), &flags, tagText.c_str(),
                            hasPrompt ? promptAnsi.c_str() : nullptr);
    return S_OK;
}

// Collects the optional insertion values. The results of the reads are ignored on purpose of the
// signature: there is no error path, and InsertPlacement's own initial values stand for whatever
// is not supplied.
InsertPlacement ReadInsertPlacement(VARIANT* x, VARIANT* y, VARIANT* z, VARIANT* xScale, VARIANT* yScale,
                                    VARIANT* zScale, VARIANT* angle) {
    InsertPlacement at;
    VarGetDouble(x, &at.x, FALSE);
    VarGetDouble(y, &at.y, FALSE);
    VarGetDouble(z, &at.z, FALSE);
    VarGetDouble(xScale, &at.xScale, FALSE);
    VarGetDouble(yScale, &at.yScale, FALSE);
    VarGetDouble(zScale, &at.zScale, FALSE);
    VarGetDouble(angle, &at.angle, FALSE);
    return at;
}

} // namespace gxauto

using gxauto::GraphicsSource;

namespace grfcall {

HRESULT InvalidPointer() {
    return Err_Report_InvalidPointer(GraphicsSource(), __LINE__, __FILE__);
}
HRESULT Unexpected() {
    return Err_Report_Unexpected(GraphicsSource(), __LINE__, __FILE__);
}
// E_INVALIDARG saying which argument and why.
HRESULT InvalidArg(const std::string& why) {
    return gxauto::Said(Err_Report_InvalidArg(GraphicsSource(), __LINE__, __FILE__), why);
}

} // namespace grfcall

// ---- context and result --------------------------------------------------------------------------------

HRESULT CGraphicsObject::GetDwgContext(DwgContext* context) {
    *context = DwgContext{};
    GraphicStruct* parent = ParentGraphic();
    // No error information is set here, so members that want the caller to see a described error
    // test ParentGraphic themselves first. Success promises a parent but not a drawing:
    // context->drawing can be null and must be tested where it is needed.
    if (!parent) return E_UNEXPECTED;
    context->parent = parent;
    context->drawing = GraphicGetDrawing(parent);
    return S_OK;
}

// The last step for a newly built graphic. It takes over responsibility for the graphic: if no
// object can be made, the graphic is discarded, so the caller must not touch it after a failure.
// pVal must not be null, which callers check beforehand.
HRESULT CGraphicsObject::AdoptNewGraphic(GraphicStruct* graphic, IGraphic** pVal) {
    gxauto::ApplyGraphicDefaults(m_application, graphic);
    IDispatch* object = nullptr;
    HRESULT hr = GraphicDispatchFromHost(graphic, &object, TRUE, m_application, nullptr);
    if (FAILED(hr)) {
        gxauto::DiscardConstructed(graphic);
        return hr;
    }
    // The object pointer from the host is not counted, so it is not released here. QueryInterface
    // adds the single reference that the caller receives.
    return object->QueryInterface(IID_IGraphic, reinterpret_cast<void**>(pVal));
}

GX_SHAPE_DEFINITIONS(CGraphicsObject)

// ---- construction lines and circles, hatch ---------------------------------------------------------------

STDMETHODIMP CGraphicsObject::AddConstructionAngularLine(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1,
                                                         DOUBLE Z1, IGraphic** pVal) {
    // The construction members differ only in the host constructor and the coordinates they pass
    // on. BuildShape gets the collection itself, so the context, the result and the handling of
    // failures are shared, and a change there reaches all of them.
    return gxauto::BuildShape(this, pVal, &DwgConstructionAngularLine, GX_ARGS(X0, Y0, Z0, X1, Y1, Z1));
}

STDMETHODIMP CGraphicsObject::AddConstructionHorizontalLine(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, IGraphic** pVal) {
    return gxauto::BuildShape(this, pVal, &DwgConstructionHorizontalLine, GX_ARGS(X0, Y0, Z0));
}

STDMETHODIMP CGraphicsObject::AddConstructionVerticalLine(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, IGraphic** pVal) {
    return gxauto::BuildShape(this, pVal, &DwgConstructionVerticalLine, GX_ARGS(X0, Y0, Z0));
}

STDMETHODIMP CGraphicsObject::AddConstructionCenterAndPointCircle(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1,
                                                                  DOUBLE Y1, DOUBLE Z1, IGraphic** pVal) {
    return gxauto::BuildShape(this, pVal, &DwgConstructionCenterAndPoint, GX_ARGS(X0, Y0, Z0, X1, Y1, Z1));
}

STDMETHODIMP CGraphicsObject::AddConstructionDoublePointCircle(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1,
                                                               DOUBLE Y1, DOUBLE Z1, IGraphic** pVal) {
    return gxauto::BuildShape(this, pVal, &DwgConstructionDoublePoint, GX_ARGS(X0, Y0, Z0, X1, Y1, Z1));
}

STDMETHODIMP CGraphicsObject::AddConstructionTriplePointCircle(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1,
                                                               DOUBLE Y1, DOUBLE Z1, DOUBLE X2, DOUBLE Y2,
                                                               DOUBLE Z2, IGraphic** pVal) {
    return gxauto::BuildShape(this, pVal, &DwgConstructionTriplePoint,
                              GX_ARGS(X0, Y0, Z0, X1, Y1, Z1, X2, Y2, Z2));
}

STDMETHODIMP CGraphicsObject::AddHatch(IGraphic** pVal) {
    // The owner is checked first; the result pointer only when the hatch is wrapped.
    GraphicStruct* owner = ParentGraphic();
    if (!owner) return grfcall::Unexpected();
    if (pVal) *pVal = nullptr;
    DwgContext context{};
    HRESULT hr = GetDwgContext(&context);
    if (FAILED(hr)) return hr;
    // The region comes from every closed graphic of the collection: the host's hatch takes the
    // selected ones, so the others are selected for the call and left as they were afterwards.
    std::vector<GraphicStruct*> selectedHere;
    HostPosition pos = 0;
    // Only closed graphics that are not yet selected are changed and remembered. Whatever was
    // selected before the call, open graphics included, stays selected and is therefore offered to
    // the host as well.
    for (GraphicStruct* g = GraphicFirst(owner, &pos); g; g = GraphicNext(owner, &pos))
        if ((GraphicRecClosed(g) & GRAPHIC_CLOSED) && !GraphicGetSelected(g)) {
            GraphicSetSelected(g, 1);
            selectedHere.push_back(g);
        }
    GraphicStruct* made = nullptr;
    {
        DwgResult result;
        hr = DwgHatchCreate(&context, &made, &result);
    }
    // The selection is restored before the result is tested, so a hatch that fails also leaves the
    // user's selection as it was. Returning earlier would leave every closed child selected.
    for (GraphicStruct* g : selectedHere)
        GraphicSetSelected(g, 0);
    if (FAILED(hr)) return hr;
    // The region lies beside the collection's owner, right after it, so that it outlives the owner
    // (a container of outlines that is discarded once the region is made).
    if (GraphicStruct* above = GraphicRecParent(owner)) {
        // The move is announced as one notify record with a removal and an addition. The removal
        // is noted while the hatch still sits in its old parent and the addition only once it is
        // in the new one. An owner without a parent skips all this, and the hatch stays among the
        // owner's children.
        kvNotifyEngineStartNotifyRecord(context.drawing, nullptr, 0);
        kvNotifyEngineAddGraphicRemoveNotify(context.drawing, made, 0);
        GraphicDelete(owner, made);
        if (GraphicInsert(above, owner, made)) kvNotifyEngineAddGraphicAddNotify(context.drawing, made, nullptr, 0);
        kvNotifyEngineEndNotifyRecord(context.drawing);
        if (GraphicRecParent(made) != above) {
            GraphicDispose(&made);
            return grfcall::Unexpected();
        }
    }
    // The hatch has been built and moved by now, so a null result pointer means undoing that work,
    // not merely reporting it.
    if (!pVal) {
        gxauto::DiscardConstructed(made);
        return E_POINTER;
    }
    return AdoptNewGraphic(made, pVal);
}

// ---- attribute definitions -------------------------------------------------------------------------------

STDMETHODIMP CGraphicsObject::AddAttributeDefinition(BSTR Tag, DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE Height,
                                                     VARIANT* Angle, VARIANT* Width, VARIANT* Offset,
                                                     VARIANT* Justification, VARIANT* AttFlags, VARIANT* Default,
                                                     VARIANT* Prompt, IGraphic** pVal) {
    if (!pVal) return grfcall::InvalidPointer();
    *pVal = nullptr;
    if (!ParentGraphic()) return gxauto::grfadd::GraphicInvalid();
    // Both strings are checked before AddText, because from that call on there is a graphic in the
    // drawing that a refusal would have to remove.
    HRESULT hr = gxauto::AttributeTextsHeld(Tag, Prompt, GraphicsSource());
    if (FAILED(hr)) return hr;
    CComBSTR defaultText;
    CComPtr<IGraphic> text;
    hr = AddText(gxauto::AttributeText(Tag, Default, &defaultText), X0, Y0, Z0, Height, Angle, Width, Offset,
                 Justification, &text);
    if (FAILED(hr)) return hr;
    return gxauto::SetAttributeDefinition(text, Tag, AttFlags, Prompt);
}

// ---- blocks -----------------------------------------------------------------------------------------------

STDMETHODIMP CGraphicsObject::CreateBlock(BSTR Name, VARIANT* XRef, VARIANT* YRef, VARIANT* ZRef,
                                          VARIANT* CopyGraphics, VARIANT* InsertBlock, VARIANT* Insert,
                                          Block** pVal) {
    return MakeBlock(Name, nullptr, XRef, YRef, ZRef, CopyGraphics, InsertBlock, Insert, pVal);
}

// Builds a block in the drawing's block table and, on request, an insertion of it. The order
// matters: all arguments and the name are settled before DwgBlockCreate, the first call that
// creates anything. Failures after it return an error but leave the new block in the drawing.
HRESULT CGraphicsObject::MakeBlock(BSTR Name, GraphicStruct* of, VARIANT* XRef, VARIANT* YRef, VARIANT* ZRef,
                                   VARIANT* CopyGraphics, VARIANT* InsertBlock, VARIANT* Insert,
                                   Block** pVal) {
    const bool insertGiven = Insert && !IsMissing(Insert);
    // Insert is purely an output, so its old content is dropped at once. Every later return,
    // failed or not, thus leaves it empty unless an insertion is really stored in it.
    if (insertGiven) {
        VariantClear(Insert);
        Insert->vt = VT_EMPTY;
    }
    if (pVal) *pVal = nullptr;
    if (!ParentGraphic()) return grfcall::Unexpected();
    DwgContext context{};
    HRESULT hr = GetDwgContext(&context);
    if (FAILED(hr)) return hr;
    if (!context.drawing) return gxauto::grfadd::NoActiveDrawing(GraphicsSource());
    if (FAILED(hr = gxauto::HeldText(Name, GraphicsSource()))) return hr;
    std::string name = gxauto::grfadd::Ansi(Name);
    TableStruct* blocks = BlocksFromDrawing(context.drawing);
    if (!blocks) return Err_Report_DbapiFail(GraphicsSource(), __LINE__, __FILE__);
    // An empty name asks the host for an unused one; the buffer has one byte more than the length
    // passed and starts zeroed, so the text is always terminated. A given name that already exists
    // is refused, so an existing block is never redefined here.
    if (name.empty()) {
        char buffer[261] = {};
        DrawingGetUniqueBlockName(context.drawing, blocks, buffer, 260, 0);
        name = buffer;
    } else if (BlocksFindBlock(blocks, name.c_str())) {
        return gxauto::Said(Err_Report_DbapiFail(GraphicsSource(), __LINE__, __FILE__),
                            "The drawing has a block named \"" + name + "\" already.");
    }
    gxauto::InsertPlacement at;
    VarGetDouble(XRef, &at.x, FALSE);
    VarGetDouble(YRef, &at.y, FALSE);
    VarGetDouble(ZRef, &at.z, FALSE);
    // These defaults hold when the caller gives no readable flag: the graphics are copied, and no
    // insertion is made.
    int copy = 1, insert = 0;
    VarGetBoolean(CopyGraphics, &copy);
    VarGetBoolean(InsertBlock, &insert);
    TableEntry id = 0;
    GraphicStruct* insertion = nullptr;
    {
        DwgResult result;
        // The block is made from `of` when one graphic is given, otherwise from the parent. The
        // host reports the table entry and the insertion separately; the insertion stays null when
        // none was made.
        hr = DwgBlockCreate(&context, name.c_str(), of ? of : context.parent, 1, at.x, at.y, at.z, copy,
                            insert, &id, &insertion, &result);
        // The host's refusal (no graphic selected ...) says why.
        if (FAILED(hr) && !result.message.IsEmpty())
            return GXError(GraphicsSource(), result.message.c_str(), IID_Graphics, hr, __LINE__, __FILE__);
    }
    if (FAILED(hr)) return hr;
    if (pVal) {
        CComPtr<IDrawing> drawing;
        CComPtr<Blocks> table;
        hr = DrawingDispatchFromHost(context.drawing, &drawing.p, TRUE, nullptr);
        // The host call hands out an uncounted pointer and writes it straight into the smart
        // pointer. Without this AddRef the smart pointer's destructor would release a reference
        // that was never taken.
        if (SUCCEEDED(hr)) drawing.p->AddRef();
        if (SUCCEEDED(hr)) hr = drawing->get_Blocks(&table);
        if (SUCCEEDED(hr) && !table) hr = E_UNEXPECTED;
        if (SUCCEEDED(hr)) hr = table->_ObjectFromID(LONG(id), pVal);
        if (FAILED(hr)) return hr;
    }
    // The insertion is wrapped only if the caller gave an Insert argument. Otherwise it stays in
    // the drawing as the host made it, without the defaults that AdoptNewGraphic applies.
    if (insertGiven && insertion) {
        CComPtr<IGraphic> object;
        hr = AdoptNewGraphic(insertion, &object);
        if (FAILED(hr)) {
            // The block object was already stored in the result. A COM caller does not release
            // outputs of a failed call, so its reference is given back here and the pointer
            // cleared.
            if (pVal && *pVal) {
                (*pVal)->Release();
                *pVal = nullptr;
            }
            return hr;
        }
        Insert->vt = VT_DISPATCH;
        Insert->pdispVal = object.Detach();
    }
    return hr;
}

// ---- groups and regions ---------------------------------------------------------------------------------

HRESULT CGraphicsObject::CreateGroupOrRegion(bool region, BSTR name, int selection, int, IGraphic** pVal) {
    if (!ParentGraphic()) return grfcall::Unexpected();
    DwgContext context{};
    HRESULT hr = GetDwgContext(&context);
    if (FAILED(hr)) return hr;
    if (!context.drawing) return gxauto::grfadd::NoActiveDrawing(GraphicsSource());
    if (FAILED(hr = gxauto::HeldText(name, GraphicsSource()))) return hr;
    std::string text = gxauto::grfadd::Ansi(name);
    // Only a null name makes the host invent a group name; an empty but non-null string is passed
    // on as it is. A region with a null name gets no invented one, and the host receives a null
    // pointer instead.
    if (!region && !name) {
        char buffer[257] = {};
        DrawingGetGroupName(context.drawing, AppGetCurrentApp(), buffer, 256);
        text = buffer;
    }
    const char* given = name || !region ? text.c_str() : nullptr;
    // BuildWith runs the constructor given here with the context it sets up. `given` points into
    // `text`, which lives until this function returns. A selection adds 4 to the flag value: 1
    // becomes 5 for a group and 3 becomes 7 for a region.
    return gxauto::BuildWith(this, pVal, [&](const DwgContext* c, GraphicStruct** made, DwgResult* r) {
        return region ? DwgRegionCreate(c, given, 0, selection ? 7 : 3, made, r)
                      : DwgGroupCreate(c, given, 0, selection ? 5 : 1, made, r);
    });
}

HRESULT CGraphicsObject::CreateGroup(BSTR name, int selection, int copy, IGraphic** pVal) {
    return CreateGroupOrRegion(false, name, selection, copy, pVal);
}

HRESULT CGraphicsObject::CreateRegion(BSTR name, int selection, int copy, IGraphic** pVal) {
    return CreateGroupOrRegion(true, name, selection, copy, pVal);
}

STDMETHODIMP CGraphicsObject::AddGroup(VARIANT* Name, VARIANT* Copy, IGraphic** pVal) {
    if (!pVal) return grfcall::InvalidPointer();
    *pVal = nullptr;
    CComBSTR name;
    VarGetBSTR(Name, &name); // any other Name gives no name
    int copy = 0;
    VarGetBoolean(Copy, &copy);
    return CreateGroup(name, 0, copy, pVal);
}

STDMETHODIMP CGraphicsObject::AddRegion(VARIANT* pvarName, VARIANT* pvarCopy, IGraphic** pVal) {
    if (!pVal) return grfcall::InvalidPointer();
    *pVal = nullptr;
    CComBSTR name;
    // Unlike AddGroup, a name that cannot be read as a string is an error here.
    if (!VarGetBSTR(pvarName, &name)) return Err_Report_InvalidArg(GraphicsSource(), __LINE__, __FILE__);
    int copy = 0;
    VarGetBoolean(pvarCopy, &copy);
    return CreateRegion(name, 0, copy, pVal);
}

// ---- many polylines from one array ---------------------------------------------------------------------

namespace grfpolys {

// The coordinates of AddPolys and AddPolylines: the array's doubles, or its VARIANTs read as doubles.
class CoordinateArray {
public:
    // The array stays the caller's: only the lock is undone, and only if it was obtained. The
    // caller's array must therefore outlive this object.
    ~CoordinateArray() {
        if (m_locked) SafeArrayUnaccessData(m_array);
    }
    // A one-dimensional array of VT_R8 (by value or by reference) or, when allowed, of VARIANTs.
    HRESULT Open(VARIANT* coords, bool variants) {
        // The `variants` flag also decides about the by-reference array of doubles. AddPolys
        // passes true and takes it; AddPolylines passes false and takes only an array of doubles
        // by value.
        SAFEARRAY* array = nullptr;
        if (coords->vt == (VT_ARRAY | VT_R8)) {
            array = coords->parray;
        } else if (variants && coords->vt == (VT_ARRAY | VT_VARIANT)) {
            array = coords->parray;
            m_variants = true;
        } else if (variants && coords->vt == (VT_BYREF | VT_ARRAY | VT_R8) && coords->pparray) {
            array = *coords->pparray;
        }
        if (!array || SafeArrayGetDim(array) != 1) return E_INVALIDARG;
        // Read does raw pointer arithmetic on the elements, so their real size must match the type
        // the VARIANT claims.
        if (SafeArrayGetElemsize(array) != (m_variants ? sizeof(VARIANT) : sizeof(double))) return E_INVALIDARG;
        m_array = array;
        m_values = array->rgsabound[0].cElements;
        // One or two numbers left over are dropped: 11 values give 3 points. AddPolylines tests
        // Values itself because it does not accept such a remainder.
        m_points = LONG(m_values / 3);
        return S_OK;
    }
    HRESULT Lock() {
        const HRESULT hr = SafeArrayAccessData(m_array, &m_data);
        m_locked = SUCCEEDED(hr);
        return hr;
    }
    LONG Points() const { return m_points; }
    ULONG Values() const { return m_values; }
    // Point n: elements 3n, 3n+1, 3n+2.
    bool Read(LONG n, double* x, double* y, double* z) const {
        // Lock must have succeeded and n must lie between 0 and Points() - 1; neither is checked
        // here. The offset counts from the start of the data, so an array whose lower bound is 1
        // reads the same as one that starts at 0.
        const size_t k = size_t(n) * 3;
        if (!m_variants) {
            const double* d = static_cast<const double*>(m_data);
            *x = d[k];
            *y = d[k + 1];
            *z = d[k + 2];
            return true;
        }
        const VARIANT* v = static_cast<const VARIANT*>(m_data);
        return VarGetDouble(&v[k], x, FALSE) && VarGetDouble(&v[k + 1], y, FALSE) && VarGetDouble(&v[k + 2], z, FALSE);
    }
    // Whether every point reads as finite numbers: a drawing holds no other (checked once the array is
    // locked, before anything is made).
    bool AllFinite() const {
        for (LONG n = 0; n < m_points; ++n) {
            double x = 0, y = 0, z = 0;
            // An element that is no number at all passes this test. AddPolys meets it later, when
            // Read fails, and by then earlier polylines may already exist.
            if (Read(n, &x, &y, &z) && !(std::isfinite(x) && std::isfinite(y) && std::isfinite(z))) return false;
        }
        return true;
    }

private:
    SAFEARRAY* m_array = nullptr;
    void* m_data = nullptr;
    bool m_locked = false;
    bool m_variants = false;
    LONG m_points = 0;
    ULONG m_values = 0;
};

// Which points the polygons of a primitive type take.
struct PolyCursor {
    ZemoPolyType type;
    LONG size = 0;  // vertices per polygon
    LONG count = 0; // polygons

    // Splits p points into polygons; points that fill no whole polygon are ignored. Five points
    // give 2 lines of a line list, 1 triangle of a triangle list and 3 of a triangle strip. An
    // unknown type keeps size 0, which AddPolys refuses.
    PolyCursor(ZemoPolyType t, LONG p) : type(t) {
        switch (t) {
        case zemoLineList: size = 2, count = p / 2; break;
        case zemoLineStrip: size = p, count = 1; break;
        case zemoTriangleList: size = 3, count = p / 3; break;
        case zemoTriangleStrip: size = 3, count = p > 2 ? p - 2 : 0; break;
        case zemoTriangleFan: size = 3, count = p > 3 ? p - 1 : 0; break;
        case zemoQuadList: size = 4, count = p / 4; break;
        case zemoIrregPolygon: size = p, count = 1; break;
        default: size = 0;
        }
    }
    bool Closed() const { return type != zemoLineList && type != zemoLineStrip; }
    // The point of vertex j of polygon i.
    LONG PointIndex(LONG i, LONG j) const {
        switch (type) {
        case zemoLineList: return 2 * i + j;
        case zemoTriangleList: return 3 * i + j;
        case zemoQuadList: return 4 * i + j;
        // With points 0 to 3 the strip gives 0, 1, 2 and then 2, 1, 3. Swapping the first two
        // vertices of odd triangles keeps every triangle turning the same way.
        case zemoTriangleStrip: return i % 2 == 0 ? i + j : i + (4 - j) % 3; // odd ones run i+1, i, i+2
        case zemoTriangleFan:
            if (j == 0) return 0;
            // Four points give three triangles around point 0: 0, 1, 2, then 0, 2, 3, then 0, 3,
            // 1. Without this case the last one would ask for point 4, which is past the data.
            if (j == 2 && i == count - 1) return 1; // the fan closes on point 1
            return i + j;
        default: return j; // line strip, irregular polygon
        }
    }
};

// Appends the remaining vertices of a polyline the constructor began; `close` repeats its first
// vertex and sets bit GRAPHIC_CLOSED (value 1) of its closure word, the bit Graphic.Closed reads (value
// 2, GRAPHIC_CLOSED_COLS, is a mesh's). E_INVALIDARG for an element that is no number, E_OUTOFMEMORY
// when a vertex cannot be added.
template <class PointAt>
HRESULT FinishPolyline(GraphicStruct* line, VertexStruct* scratch, LONG vertices, bool close, PointAt pointAt) {
    HRESULT hr = S_OK;
    // Starts at 1 because the host constructor already placed vertex 0. The same scratch vertex is
    // overwritten and added in each round, so it remains the caller's to dispose.
    for (LONG j = 1; j < vertices && SUCCEEDED(hr); ++j) {
        double x = 0, y = 0, z = 0;
        if (!pointAt(j, &x, &y, &z)) {
            hr = E_INVALIDARG;
            break;
        }
        VertexSet(scratch, x, y, z);
        if (!GraphicVertexAdd(line, scratch)) hr = E_OUTOFMEMORY;
    }
    if (SUCCEEDED(hr) && close) {
        HostPosition pos = 0;
        if (VertexStruct* first = GraphicVertexFirst(line, &pos, nullptr, 0xffff)) {
            // A closed polyline stores its first vertex again at the end: a triangle holds 4
            // vertices. The copy is disposed after it is added, whether or not adding worked.
            VertexStruct* copy = VertexNewFromEx(first);
            if (!copy || !GraphicVertexAdd(line, copy)) hr = E_OUTOFMEMORY;
            VertexDispose(&copy);
        }
        GraphicRecSetClosed(line, WORD(GraphicRecClosed(line) | GRAPHIC_CLOSED));
    }
    // Done on failure too, since some vertices may have been added before the error and the stored
    // extents no longer fit.
    GraphicSetExtentsDirty(line, 1);
    return hr;
}

// The scratch vertex of a call, disposed on every way out.
struct Scratch {
    VertexStruct* v = VertexNewFromEx(nullptr);
    ~Scratch() { VertexDispose(&v); }
};

} // namespace grfpolys

STDMETHODIMP CGraphicsObject::AddPolys(ZemoPolyType Type, VARIANT* Coords, GraphicSet** NewPolys) {
    if (!Coords) return grfcall::InvalidPointer();
    if (NewPolys) *NewPolys = nullptr;
    grfpolys::CoordinateArray coords;
    HRESULT hr = coords.Open(Coords, true);
    if (FAILED(hr)) return hr;
    // The point count is known once the array is open, so the type and the count are judged before
    // the data is locked or anything is drawn. A list type with too few points, such as 2 for a
    // triangle list, passes with a count of 0 and ends in S_OK without a set.
    const grfpolys::PolyCursor cursor(Type, coords.Points());
    if (cursor.size <= 0) return E_INVALIDARG;
    // A strip or an irregular polygon of too few points would be a polyline of one vertex, or a closed
    // one of two.
    if (cursor.size < (cursor.Closed() ? 3 : 2))
        return grfcall::InvalidArg("Coords holds " + std::to_string(coords.Points()) +
                                   " points; a polygon of Type " + std::to_string(int(Type)) +
                                   " needs at least " + std::to_string(cursor.Closed() ? 3 : 2) + ".");
    // Without a drawing there is no GraphicSets collection to hold the result: nothing is built.
    if (NewPolys && !GetDrawing()) return E_UNEXPECTED;
    grfpolys::Scratch scratch;
    if (!scratch.v) return E_OUTOFMEMORY;
    hr = coords.Lock();
    if (FAILED(hr)) return hr;
    if (!coords.AllFinite()) return E_INVALIDARG;
    // Every polyline made is one undo step together.
    DwgContext whole{};
    const gxauto::DrawingEdit edit(SUCCEEDED(GetDwgContext(&whole)) ? whole.drawing : nullptr);
    CComPtr<GraphicSet> set;
    VARIANT missing = gxauto::vtMissing;
    for (LONG i = 0; i < cursor.count; ++i) {
        auto pointAt = [&](LONG j, double* x, double* y, double* z) {
            return coords.Read(cursor.PointIndex(i, j), x, y, z);
        };
        // The parent is looked up again for each polygon, so one that has vanished in the meantime
        // ends the loop with an error instead of being used through an old pointer.
        DwgContext context{};
        hr = GetDwgContext(&context);
        if (FAILED(hr)) break;
        double x = 0, y = 0, z = 0;
        if (!pointAt(0, &x, &y, &z)) {
            hr = E_INVALIDARG;
            break;
        }
        GraphicStruct* line = nullptr;
        {
            DwgResult result;
            hr = DwgLineMultiline(&context, x, y, z, &line, &result);
        }
        if (FAILED(hr)) break;
        hr = grfpolys::FinishPolyline(line, scratch.v, cursor.size, cursor.Closed(), pointAt);
        if (FAILED(hr)) break;
        if (!NewPolys) continue;
        // The set is created with the first finished polyline, through the drawing's own
        // GraphicSets collection and marked temporary. Until it is detached at the end it belongs
        // to the smart pointer, so any break releases this reference.
        if (!set) {
            CComPtr<IDrawing> drawing;
            CComPtr<GraphicSets> sets;
            CComVariant temporary(true);
            hr = get_Drawing(&drawing);
            if (SUCCEEDED(hr) && !drawing) hr = E_UNEXPECTED;
            if (SUCCEEDED(hr)) hr = drawing->get_GraphicSets(&sets);
            if (SUCCEEDED(hr) && !sets) hr = E_UNEXPECTED;
            if (SUCCEEDED(hr)) hr = sets->Add(&missing, &temporary, &set);
            if (SUCCEEDED(hr) && !set) hr = E_UNEXPECTED;
            if (FAILED(hr)) break;
        }
        CGraphicObject* object = nullptr;
        hr = GraphicObjectFromHost(line, &object, TRUE, m_application, nullptr);
        if (SUCCEEDED(hr))
            hr = set->AddGraphic(static_cast<IGraphic*>(object), &missing, &missing);
        if (FAILED(hr)) break;
    }
    if (FAILED(hr)) return hr; // the polylines made stay in the drawing; the set goes
    if (NewPolys) *NewPolys = set.Detach();
    return S_OK;
}

STDMETHODIMP CGraphicsObject::AddPolylines(LONG NumberOfPolylines, VARIANT* Coords, ZEMO_BOOL Closed,
                                           GraphicSet** NewPolys) {
    if (NewPolys) *NewPolys = nullptr;
    if (NumberOfPolylines <= 0)
        return grfcall::InvalidArg("NumberOfPolylines " + std::to_string(NumberOfPolylines) +
                                   " is no count of polylines.");
    if (!Coords) return E_INVALIDARG;
    grfpolys::CoordinateArray coords;
    HRESULT hr = coords.Open(Coords, false);
    if (FAILED(hr)) return grfcall::InvalidArg("Coords is no array of numbers (doubles, one dimension).");
    // The count is known to be positive here, so the division is valid. Twelve numbers for 2
    // polylines give 4 points, 2 each. Fifteen numbers are refused below, because 15 leaves a
    // remainder of 3 when divided by 6; the 64-bit product keeps a huge count from wrapping.
    const LONG perLine = coords.Points() / NumberOfPolylines;
    // Each polyline takes whole points, as many as every other and at least two: numbers left over, or
    // too few points, would start a polyline past the data or make one of a single vertex.
    if (coords.Values() % (uint64_t(NumberOfPolylines) * 3) != 0 || perLine < 2)
        return grfcall::InvalidArg(
            "Coords holds " + std::to_string(coords.Values()) + " numbers, which give each of the " +
            std::to_string(NumberOfPolylines) +
            " polylines no equal share of whole points of at least 2 (3 numbers a point).");
    grfpolys::Scratch scratch;
    if (!scratch.v) return E_OUTOFMEMORY;
    hr = coords.Lock();
    if (FAILED(hr)) return hr;
    if (!coords.AllFinite()) return E_INVALIDARG;
    // Every polyline made is one undo step together.
    DwgContext whole{};
    const gxauto::DrawingEdit edit(SUCCEEDED(GetDwgContext(&whole)) ? whole.drawing : nullptr);
    CComPtr<GraphicSet> set;
    VARIANT missing = gxauto::vtMissing;
    // Unlike AddPolys, a polyline that cannot be started does not stop the others. Only the first
    // such error is kept, and it is returned only if no polyline was made at all.
    HRESULT firstFailure = S_OK;
    LONG made = 0;
    for (LONG i = 0; i < NumberOfPolylines; ++i) {
        const LONG base = i * perLine;
        auto pointAt = [&](LONG j, double* x, double* y, double* z) { return coords.Read(base + j, x, y, z); };
        DwgContext context{};
        hr = GetDwgContext(&context);
        GraphicStruct* line = nullptr;
        double x = 0, y = 0, z = 0;
        if (SUCCEEDED(hr)) {
            // The result needs no test: Open was called without VARIANTs, and Read cannot fail on
            // plain doubles.
            pointAt(0, &x, &y, &z);
            DwgResult result;
            hr = DwgLineMultiline(&context, x, y, z, &line, &result);
        }
        if (FAILED(hr) || !line) {
            if (SUCCEEDED(firstFailure)) firstFailure = FAILED(hr) ? hr : E_FAIL;
            continue;
        }
        ++made;
        grfpolys::FinishPolyline(line, scratch.v, perLine, Closed != 0, pointAt);
        if (!NewPolys) continue;
        if (!set) {
            CComObject<CGraphicSetObject>* fresh = nullptr;
            if (SUCCEEDED(gxauto::NewObject(&fresh)) && fresh) {
                // This reference is the one that Attach hands to the smart pointer without
                // counting again. If Init fails, the Release gives it up and the object goes away.
                fresh->AddRef();
                if (SUCCEEDED(fresh->Init(OwningSets(), nullptr, FALSE)))
                    set.Attach(fresh);
                else
                    fresh->Release();
            }
            if (!set) continue; // the next polyline tries again
        }
        CGraphicObject* object = nullptr;
        if (SUCCEEDED(GraphicObjectFromHost(line, &object, TRUE, m_application, nullptr)))
            set->AddGraphic(static_cast<IGraphic*>(object), &missing, &missing);
    }
    if (NewPolys) *NewPolys = set.Detach();
    // Some polyline made: S_FALSE; none: the first failure.
    if (made > 0) return S_FALSE;
    if (NewPolys && *NewPolys) {
        (*NewPolys)->Release();
        *NewPolys = nullptr;
    }
    return FAILED(firstFailure) ? firstFailure : E_FAIL;
}

// Goes through the public properties and then casts down to the implementation class, which is
// valid only while get_GraphicSets returns that class. The references taken here are dropped on
// return, so the pointer is meant for immediate use and not for keeping.
CGraphicSetsObject* CGraphicsObject::OwningSets() {
    CComPtr<IDrawing> drawing;
    CComPtr<GraphicSets> sets;
    if (FAILED(get_Drawing(&drawing)) || !drawing || FAILED(drawing->get_GraphicSets(&sets)) || !sets) return nullptr;
    return static_cast<CGraphicSetsObject*>(sets.p); // the Drawing object keeps it
}
