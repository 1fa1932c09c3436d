// The shape constructors that the Graphics collection and the GraphicSet share: each member hands its
// numbers to one of the host's constructors (appapi) with the owner's construction context and turns
// the new graphic into its result. The owner class provides:
//   static const GUID& ShapeSource();                        the class id its reports carry
//   HRESULT GetDwgContext(DwgContext*);                      E_UNEXPECTED without error information
//   HRESULT AdoptNewGraphic(GraphicStruct*, IGraphic**);     the result (the graphic disposed on failure)
//   HRESULT get_Drawing(IDrawing**);                         the drawing whose Blocks an insert names
#pragma once

#include "gxmodule.h"

#include <appapi.h>

#include <string>
#include <type_traits>

namespace gxauto {

// The host graphic of a Graphic given to a constructor; Unexpected when it has none.
HRESULT ShapeArgument(const GUID& source, IGraphic* graphic, GraphicStruct** out);
// Disposes of a graphic a constructor made when its object cannot be: steps of the drawing's
// history that hold it are forgotten first, so that no step replays a graphic that is gone.
void DiscardConstructed(GraphicStruct* graphic);
// AddText's Angle and Justification: the angle starts at 0 and the justification at 257.
HRESULT ReadTextOptions(const GUID& source, VARIANT* angle, VARIANT* justification, double* angleOut,
                        SHORT* justificationOut);
// The text of an attribute definition, which an insert's attribute takes as its value: Default when
// it is a string (kept in *held), else the tag.
BSTR AttributeText(BSTR tag, VARIANT* defaultValue, BSTR* held);
// Makes a new text an attribute definition: the flag word 0x80 with the bits 1, 2, 4 and 8 of
// AttFlags (the others ignored), the tag, and the prompt when Prompt is a string.
HRESULT SetAttributeDefinition(IGraphic* text, BSTR tag, VARIANT* attFlags, VARIANT* prompt);
// S_OK when the ANSI page holds the tag and the prompt (when one is given) of an attribute
// definition, else the refusal (AnsiText::Held) for `source`.
HRESULT AttributeTextsHeld(BSTR tag, VARIANT* prompt, const GUID& source);
// AddBlockInsertion's coordinates, scales and angle: an absent or unreadable value keeps its default.
struct InsertPlacement {
    // The three coordinates start at the largest finite double, not at an infinity or NaN, so a
    // coordinate that was left out still passes the finite check in BuildShape and reaches the
    // host's insert constructor with this exact value. Changing it to an infinity would make
    // AddBlockInsertion refuse each call that omits a coordinate.
    double x = 1.7976931348623157e308, y = 1.7976931348623157e308, z = 1.7976931348623157e308;
    // These defaults leave the block at its own size and without rotation. A scale starting at
    // 0.0, like the angle, would collapse the insert whenever the caller gave no scale.
    double xScale = 1.0, yScale = 1.0, zScale = 1.0, angle = 0.0;
};
// The result comes back by value with no HRESULT, so a bad placement argument cannot stop an
// insertion; it only leaves its field at the default. With X0 = 5 and the other six absent, the
// result is x = 5, y and z at 1.7976931348623157e308, the three scales at 1 and the angle at 0.
InsertPlacement ReadInsertPlacement(VARIANT* x, VARIANT* y, VARIANT* z, VARIANT* xScale, VARIANT* yScale,
                                    VARIANT* zScale, VARIANT* angle);

// The first of a member's number arguments that is no finite number, told with its name ("X0 is no
// finite number (inf)."): `names` lists the arguments as written, comma-separated (GX_ARGS). Empty when
// every number is finite.
std::string NonFiniteArgument(const char* names, const double* values, size_t count);
// Collects a mixed argument list into an array of doubles and passes it to the overload above.
// Every argument keeps its position, whatever its type, because the position is what ties a value
// to its name in `names`. The list must therefore name the arguments in the same order and number
// as they are passed, including those that are not numbers.
template <class... Args>
std::string NonFiniteArgument(const char* names, const Args&... args) {
    // Each argument's place in the list; what is no number stands as 0, a finite value.
    const double values[] = {0.0, [](const auto& a) {
                                 // The lambda's parameter is a const reference, so decltype(a) is
                                 // a reference type, for which is_floating_point is false; decay_t
                                 // strips that down to the plain type. The test has to be `if
                                 // constexpr` inside a generic lambda: the branch not taken is
                                 // never instantiated, so a pointer or a table entry, which may
                                 // have no conversion to double, still compiles. A LONG such as
                                 // nsides also takes the 0.0 branch.
                                 if constexpr (std::is_floating_point_v<std::decay_t<decltype(a)>>)
                                     return double(a);
                                 else
                                     return 0.0;
                             }(args)...};
    // The leading 0.0 keeps the array from having zero length when there are no arguments, and
    // `values + 1` steps over it. For X0 = 1, Y0 = infinity, Z0 = 2 the array is {0, 1, inf, 2};
    // the callee sees {1, inf, 2} with count 3, and index 1 matches the second name, Y0. This call
    // does not recurse: both overloads match exactly, and a function that is no template is
    // preferred over a template.
    return NonFiniteArgument(names, values + 1, sizeof...(Args));
}

// S_OK when every number argument is finite; else E_INVALIDARG reported for `source`, naming the first
// that is not (NonFiniteArgument).
template <class... Args>
HRESULT RefuseNonFinite(const GUID& source, const char* names, const Args&... args) {
    // An empty string is the "all finite" answer, so the text serves as both the test and the
    // message. It is kept in a local because the next line needs it twice.
    const std::string bad = NonFiniteArgument(names, args...);
    // The report is made first, and its HRESULT goes through Said together with the text that
    // names the argument. __LINE__ and __FILE__ are those of this header, so the report's position
    // is the same for every member that comes through here; the argument's name and `source` are
    // what tell the calls apart.
    return bad.empty() ? S_OK : Said(Err_Report_InvalidArg(source, __LINE__, __FILE__), bad);
}

// The same for a coordinate put through X, Y or Z (axis 0, 1, 2).
inline HRESULT RefuseNonFiniteCoordinate(const GUID& source, int axis, double value) {
    // The order of the table is the axis numbering: 0 is X, 1 is Y, 2 is Z. Each entry is a
    // complete one-name list in the form RefuseNonFinite expects.
    static const char* const kAxes[] = {"X", "Y", "Z"};
    // An axis outside 0 to 2 is told as X, which keeps the index inside the table: axis 3 or -1
    // gives kAxes[0], axis 2 gives kAxes[2]. The axis affects only the wording; the value is
    // checked the same way for each of them.
    return RefuseNonFinite(source, kAxes[axis < 0 || axis > 2 ? 0 : axis], value);
}

// One constructor call: the context, `call`(context, new graphic, construction result), the result.
// A negative answer of the constructor is returned as it is, with the constructor's reason when it
// gives one; the construction result goes on every way out.
template <class Owner, class Call>
HRESULT BuildWith(Owner* owner, IGraphic** pVal, Call call) {
    // Checked before anything is built, since a graphic made without a place to return it could
    // not reach the caller. Once past this, *pVal is null until AdoptNewGraphic runs, so the
    // earlier failures below leave the caller with a null pointer and nothing to release.
    if (!pVal) return Err_Report_InvalidPointer(Owner::ShapeSource(), __LINE__, __FILE__);
    *pVal = nullptr;
    // The braces value-initialize the context, so it holds no leftover stack contents when the
    // owner fills it in. It lives on this frame, and its address is valid for `call` only while
    // BuildWith is running.
    DwgContext context{};
    // The context comes before the constructor runs, so a failure here means that no graphic
    // exists yet and there is nothing to dispose of.
    HRESULT hr = owner->GetDwgContext(&context);
    if (FAILED(hr)) return hr;
    // Receives the graphic from `call`. It is passed on only when the call succeeds; after a
    // negative answer it is not looked at, so a callable given to BuildWith must not leave a
    // graphic there together with a failure code.
    GraphicStruct* made = nullptr;
    // Declared outside the inner block so that the text outlives the DwgResult it is copied from.
    std::string reason;
    {
        // The braces around this object set its lifetime: it is destroyed right after the call,
        // before the error is reported and before the owner adopts the graphic. Moving it out to
        // function scope would keep it alive across both of those steps.
        DwgResult result;
        // The callable receives the context, the place for the new graphic and the result object,
        // and does its own ordering of the constructor's parameters. That lets AddText use
        // BuildWith directly: DwgText takes the justification after the result, an order
        // BuildShape's fixed pattern cannot produce.
        hr = call(&context, &made, &result);
        // The message is copied into `reason` while `result` still exists; keeping the c_str()
        // pointer instead would leave it dangling after the closing brace. It is read only on
        // failure, so a message that comes with a successful answer is dropped.
        if (FAILED(hr)) reason = result.message.c_str();
    }
    // FAILED tests for negative codes only, so a positive success code such as S_FALSE goes on to
    // AdoptNewGraphic. Without a reason the bare code is returned and no error is reported here;
    // with one, GXError is given the same code along with the text.
    if (FAILED(hr))
        return reason.empty()
                   ? hr
                   : GXError(Owner::ShapeSource(), reason.c_str(), GUID_NULL, hr, __LINE__, __FILE__);
    // From here the graphic is the owner's responsibility, including its disposal when no object
    // can be made for it, so nothing may touch `made` after this call. The member's HRESULT is the
    // one the owner gives; the constructor's own success code is not passed on.
    return owner->AdoptNewGraphic(made, pVal);
}

// The same for a constructor that takes the arguments between the context and the new graphic; a
// number argument that is no finite number is refused naming it (E_INVALIDARG), as the host would
// refuse it without.
template <class Owner, class Ctor, class... Args>
HRESULT BuildShape(Owner* owner, IGraphic** pVal, Ctor ctor, const char* names, Args... args) {
    // BuildWith makes the same check and also clears *pVal, but the refusal of a number below
    // returns before BuildWith is reached. Without these two lines that path would leave the
    // caller's pointer unset.
    if (!pVal) return Err_Report_InvalidPointer(Owner::ShapeSource(), __LINE__, __FILE__);
    *pVal = nullptr;
    // The numbers are checked before the owner is asked for its context, so a call with a bad
    // number gets E_INVALIDARG naming it even when the owner has no context to give. Arguments
    // that are not floating-point, such as nsides or a target graphic, pass this check without
    // being examined.
    if (const HRESULT refused = RefuseNonFinite(Owner::ShapeSource(), names, args...); FAILED(refused))
        return refused;
    // Capturing by reference is enough because BuildWith runs the lambda before it returns, and
    // `args` are BuildShape's own by-value parameters, which live until then. A BuildWith that
    // stored the call for later would need captures by value.
    return BuildWith(owner, pVal, [&](const DwgContext* context, GraphicStruct** made, DwgResult* result) {
        // The constructor's parameters must be the context first, then the arguments in the
        // member's order, then the new graphic and the result. For AddLinePolygon this expands to
        // DwgLinePolygon(context, X0, Y0, Z0, X1, Y1, Z1, nsides, made, result). A constructor
        // with another order needs its own lambda through BuildWith.
        return ctor(context, args..., made, result);
    });
}

// A member's arguments with their names, for BuildShape: GX_ARGS(X0, Y0, Z0) gives "X0, Y0, Z0", X0, Y0, Z0.
#define GX_ARGS(...) #__VA_ARGS__, __VA_ARGS__

// AddBlockInsertion's Block as its table-entry ID: an object answering Block, else an Item of the
// Blocks of the owner's drawing (a name or an index).
template <class Owner>
HRESULT ReadInsertBlock(Owner* owner, VARIANT* block, LONG* id) {
    // Holds a private copy of the argument and clears it on every return, which releases the
    // string or object reference the copy owns.
    CComVariant value;
    // VariantCopyInd follows VT_BYREF, so a variable that a script passes by reference is seen
    // here as its content. A plain copy would keep the VT_BYREF bit, and the comparison with
    // VT_DISPATCH below would miss an object passed that way. AddBlockInsertion has already turned
    // away a null `block`.
    HRESULT hr = VariantCopyInd(&value, block);
    if (FAILED(hr)) return hr;
    CComPtr<Block> entry;
    // Only VT_DISPATCH counts as an object. Every other type, VT_UNKNOWN and VT_EMPTY included,
    // goes to the other branch and is left to Blocks' Item to accept or refuse.
    if (value.vt == VT_DISPATCH) {
        // An object variant may hold a null pointer (Nothing in Basic), which cannot be asked for
        // an interface. It gets the code that QueryInterface gives for an object that does not
        // support Block.
        if (!value.pdispVal) return E_NOINTERFACE;
        // The reference that QueryInterface adds is held by `entry` and released when it goes out
        // of scope. An object that is no Block ends here with QueryInterface's failure; it is not
        // tried as a key for Item.
        hr = value.pdispVal->QueryInterface(IID_Block, reinterpret_cast<void**>(&entry));
    } else {
        // The drawing is asked for only in this branch, so a block given as an object does not
        // need the owner's get_Drawing at all. It also means that nothing here compares that
        // object's drawing with the owner's.
        CComPtr<IDrawing> drawing;
        CComPtr<Blocks> blocks;
        // From here each step runs only while hr is still a success, so the first failure is
        // carried unchanged to the return at the end, and the smart pointers release whatever was
        // obtained on the way.
        hr = owner->get_Drawing(&drawing);
        // A success code with a null pointer becomes E_UNEXPECTED; otherwise the next line would
        // call through null. The same guard follows get_Blocks.
        if (SUCCEEDED(hr) && !drawing) hr = E_UNEXPECTED;
        if (SUCCEEDED(hr)) hr = drawing->get_Blocks(&blocks);
        if (SUCCEEDED(hr) && !blocks) hr = E_UNEXPECTED;
        // Item gets the copy with its references resolved, so a name or an index passed by
        // reference arrives as a plain string or number. Whatever Item answers for a key it does
        // not have is returned as it is.
        if (SUCCEEDED(hr)) hr = blocks->get_Item(&value, &entry);
    }
    // Covers both branches: a QueryInterface or an Item that reports success without handing over
    // an object is stopped before `entry` is used.
    if (SUCCEEDED(hr) && !entry) hr = E_UNEXPECTED;
    if (FAILED(hr)) return hr;
    // Only the number leaves this function; the reference to the Block is released on return.
    // Every earlier return leaves *id untouched, so the caller must look at the HRESULT before
    // using it.
    return entry->get__TableEntryID(id);
}

// The same for the constructors that measure against another graphic.
template <class Owner>
HRESULT BuildShapeFrom(Owner* owner, IGraphic** pVal,
                       HRESULT (*ctor)(const DwgContext*, GraphicStruct*, double, double, double, GraphicStruct**,
                                       DwgResult*),
                       IGraphic* to, double x, double y, double z) {
    // The pointer is checked and cleared here as well as in BuildShape, because a refused graphic
    // returns before BuildShape is called.
    if (!pVal) return Err_Report_InvalidPointer(Owner::ShapeSource(), __LINE__, __FILE__);
    *pVal = nullptr;
    GraphicStruct* target = nullptr;
    // The graphic is resolved before the coordinates are checked, so when both the graphic and a
    // coordinate are bad, the caller hears about the graphic.
    const HRESULT hr = ShapeArgument(Owner::ShapeSource(), to, &target);
    if (FAILED(hr)) return hr;
    // The word "graphic" holds the place of `target` in the list. The pointer counts as 0 and is
    // never the one refused, but it occupies the first position: with y infinite the values are
    // {0, x, inf, z}, and index 2 matches the third name, Y0. Without the placeholder the same
    // index would point at Z0.
    return BuildShape(owner, pVal, ctor, "graphic, X0, Y0, Z0", target, x, y, z);
}

} // namespace gxauto

// The declarations of the shared constructor members.
#define GX_SHAPE_MEMBERS                                                                                         \
    STDMETHODIMP AddDot(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, IGraphic** pVal) override;                          \
    STDMETHODIMP AddStar(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, IGraphic** pVal) override;                         \
    STDMETHODIMP AddSquare(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, IGraphic** pVal) override;                       \
    STDMETHODIMP AddCross(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, IGraphic** pVal) override;                        \
    STDMETHODIMP AddCircle(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, IGraphic** pVal) override;                       \
    STDMETHODIMP AddLineSingle(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1, DOUBLE Z1,             \
                               IGraphic** pVal) override;                                                    \
    STDMETHODIMP AddLinePolygon(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1, DOUBLE Z1, LONG nsides, \
                                IGraphic** pVal) override;                                                   \
    STDMETHODIMP AddLineRectangle(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1, DOUBLE Z1,          \
                                  IGraphic** pVal) override;                                                 \
    STDMETHODIMP AddLineRotatedRectangle(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1, DOUBLE Z1,   \
                                         DOUBLE Height, IGraphic** pVal) override;                           \
    STDMETHODIMP AddLinePerpendicular(IGraphic* PerpTo, DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1, \
                                      DOUBLE Z1, IGraphic** pVal) override;                                  \
    STDMETHODIMP AddLineParallel(IGraphic* ParallelTo, DOUBLE X0, DOUBLE Y0, DOUBLE Z0, IGraphic** pVal)     \
        override;                                                                                            \
    STDMETHODIMP AddLineMultiline(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, IGraphic** pVal) override;                \
    STDMETHODIMP AddLineIrregularPolygon(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, IGraphic** pVal) override;         \
    STDMETHODIMP AddCurveBezier(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, IGraphic** pVal) override;                  \
    STDMETHODIMP AddCurveSpline(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, IGraphic** pVal) override;                  \
    STDMETHODIMP AddCircleCenterAndPoint(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1, DOUBLE Z1,   \
                                         IGraphic** pVal) override;                                          \
    STDMETHODIMP AddCircleDoublePoint(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1, DOUBLE Z1,      \
                                      IGraphic** pVal) override;                                             \
    STDMETHODIMP AddCircleTriplePoint(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1, DOUBLE Z1,      \
                                      DOUBLE X2, DOUBLE Y2, DOUBLE Z2, IGraphic** pVal) override;            \
    STDMETHODIMP AddEllipse(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1, DOUBLE Z1, IGraphic** pVal) \
        override;                                                                                            \
    STDMETHODIMP AddEllipseRotatedEllipse(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1, DOUBLE Z1,  \
                                          DOUBLE X2, DOUBLE Y2, DOUBLE Z2, IGraphic** pVal) override;        \
    STDMETHODIMP AddEllipseFixedRatio(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1, DOUBLE Z1,      \
                                      DOUBLE XToYRatio, IGraphic** pVal) override;                           \
    STDMETHODIMP AddArcCenterAndPoint(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1, DOUBLE Z1,      \
                                      DOUBLE StartAngle, DOUBLE EndAngle, IGraphic** pVal) override;         \
    STDMETHODIMP AddArcDoublePoint(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1, DOUBLE Z1,         \
                                   DOUBLE StartAngle, DOUBLE EndAngle, IGraphic** pVal) override;            \
    STDMETHODIMP AddArcTriplePoint(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1, DOUBLE Z1,         \
                                   DOUBLE X2, DOUBLE Y2, DOUBLE Z2, IGraphic** pVal) override;               \
    STDMETHODIMP AddArcElliptical(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1, DOUBLE Z1,          \
                                  DOUBLE StartAngle, DOUBLE EndAngle, IGraphic** pVal) override;             \
    STDMETHODIMP AddArcRotatedElliptical(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1, DOUBLE Z1,   \
                                         DOUBLE X2, DOUBLE Y2, DOUBLE Z2, DOUBLE StartAngle, DOUBLE EndAngle, \
                                         IGraphic** pVal) override;                                          \
    STDMETHODIMP AddArcEllipticalFixedRatio(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1, DOUBLE Z1, \
                                            DOUBLE XToYRatio, DOUBLE StartAngle, DOUBLE EndAngle,            \
                                            IGraphic** pVal) override;                                       \
    STDMETHODIMP AddText(BSTR Text, DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE Height, VARIANT* Angle,          \
                         VARIANT* Width, VARIANT* Offset, VARIANT* Justification, IGraphic** pVal) override; \
    STDMETHODIMP AddBlockInsertion(VARIANT* Block, VARIANT* X0, VARIANT* Y0, VARIANT* Z0, VARIANT* XScale,   \
                                   VARIANT* YScale, VARIANT* ZScale, VARIANT* Angle, IGraphic** pVal) override;

// Their definitions for a class: the members that take numbers only (and AddText), then all of them.
#define GX_SHAPE_POINT_DEFINITIONS(Class)                                                                    \
    STDMETHODIMP Class::AddDot(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, IGraphic** pVal) {                           \
        return gxauto::BuildShape(this, pVal, &DwgDot, GX_ARGS(X0, Y0, Z0));                                 \
    }                                                                                                        \
    STDMETHODIMP Class::AddStar(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, IGraphic** pVal) {                          \
        return gxauto::BuildShape(this, pVal, &DwgStar, GX_ARGS(X0, Y0, Z0));                                \
    }                                                                                                        \
    STDMETHODIMP Class::AddSquare(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, IGraphic** pVal) {                        \
        return gxauto::BuildShape(this, pVal, &DwgSquare, GX_ARGS(X0, Y0, Z0));                              \
    }                                                                                                        \
    STDMETHODIMP Class::AddCross(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, IGraphic** pVal) {                         \
        return gxauto::BuildShape(this, pVal, &DwgCross, GX_ARGS(X0, Y0, Z0));                               \
    }                                                                                                        \
    STDMETHODIMP Class::AddCircle(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, IGraphic** pVal) {                        \
        return gxauto::BuildShape(this, pVal, &DwgCircle, GX_ARGS(X0, Y0, Z0));                              \
    }                                                                                                        \
    STDMETHODIMP Class::AddLineSingle(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1, DOUBLE Z1,      \
                                      IGraphic** pVal) {                                                     \
        return gxauto::BuildShape(this, pVal, &DwgLineSingle, GX_ARGS(X0, Y0, Z0, X1, Y1, Z1));              \
    }                                                                                                        \
    STDMETHODIMP Class::AddLinePolygon(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1, DOUBLE Z1,     \
                                       LONG nsides, IGraphic** pVal) {                                       \
        return gxauto::BuildShape(this, pVal, &DwgLinePolygon, GX_ARGS(X0, Y0, Z0, X1, Y1, Z1, nsides));     \
    }                                                                                                        \
    STDMETHODIMP Class::AddLineRectangle(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1, DOUBLE Z1,   \
                                         IGraphic** pVal) {                                                  \
        return gxauto::BuildShape(this, pVal, &DwgLineRectangle, GX_ARGS(X0, Y0, Z0, X1, Y1, Z1));           \
    }                                                                                                        \
    STDMETHODIMP Class::AddLineRotatedRectangle(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1,       \
                                                DOUBLE Z1, DOUBLE Height, IGraphic** pVal) {                 \
        return gxauto::BuildShape(this, pVal, &DwgLineRotatedRectangle,                                      \
                                  GX_ARGS(X0, Y0, Z0, X1, Y1, Z1, Height));                                  \
    }                                                                                                        \
    STDMETHODIMP Class::AddLineMultiline(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, IGraphic** pVal) {                 \
        return gxauto::BuildShape(this, pVal, &DwgLineMultiline, GX_ARGS(X0, Y0, Z0));                       \
    }                                                                                                        \
    STDMETHODIMP Class::AddLineIrregularPolygon(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, IGraphic** pVal) {          \
        return gxauto::BuildShape(this, pVal, &DwgLineIrregularPolygon, GX_ARGS(X0, Y0, Z0));                \
    }                                                                                                        \
    STDMETHODIMP Class::AddCurveBezier(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, IGraphic** pVal) {                   \
        return gxauto::BuildShape(this, pVal, &DwgCurveBezier, GX_ARGS(X0, Y0, Z0));                         \
    }                                                                                                        \
    STDMETHODIMP Class::AddCurveSpline(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, IGraphic** pVal) {                   \
        return gxauto::BuildShape(this, pVal, &DwgCurveSpline, GX_ARGS(X0, Y0, Z0));                         \
    }                                                                                                        \
    STDMETHODIMP Class::AddCircleCenterAndPoint(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1,       \
                                                DOUBLE Z1, IGraphic** pVal) {                                \
        return gxauto::BuildShape(this, pVal, &DwgCircleCenterAndPoint, GX_ARGS(X0, Y0, Z0, X1, Y1, Z1));    \
    }                                                                                                        \
    STDMETHODIMP Class::AddCircleDoublePoint(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1,          \
                                             DOUBLE Z1, IGraphic** pVal) {                                   \
        return gxauto::BuildShape(this, pVal, &DwgCircleDoublePoint, GX_ARGS(X0, Y0, Z0, X1, Y1, Z1));       \
    }                                                                                                        \
    STDMETHODIMP Class::AddCircleTriplePoint(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1,          \
                                             DOUBLE Z1, DOUBLE X2, DOUBLE Y2, DOUBLE Z2, IGraphic** pVal) {  \
        return gxauto::BuildShape(this, pVal, &DwgCircleTriplePoint,                                         \
                                  GX_ARGS(X0, Y0, Z0, X1, Y1, Z1, X2, Y2, Z2));                              \
    }                                                                                                        \
    STDMETHODIMP Class::AddEllipse(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1, DOUBLE Z1,         \
                                   IGraphic** pVal) {                                                        \
        return gxauto::BuildShape(this, pVal, &DwgEllipseDoublePoint, GX_ARGS(X0, Y0, Z0, X1, Y1, Z1));      \
    }                                                                                                        \
    STDMETHODIMP Class::AddEllipseRotatedEllipse(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1,      \
                                                 DOUBLE Z1, DOUBLE X2, DOUBLE Y2, DOUBLE Z2,                 \
                                                 IGraphic** pVal) {                                          \
        return gxauto::BuildShape(this, pVal, &DwgEllipseRotated,                                            \
                                  GX_ARGS(X0, Y0, Z0, X1, Y1, Z1, X2, Y2, Z2));                              \
    }                                                                                                        \
    STDMETHODIMP Class::AddEllipseFixedRatio(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1,          \
                                             DOUBLE Z1, DOUBLE XToYRatio, IGraphic** pVal) {                 \
        return gxauto::BuildShape(this, pVal, &DwgEllipseFixedRatio,                                         \
                                  GX_ARGS(X0, Y0, Z0, X1, Y1, Z1, XToYRatio));                               \
    }                                                                                                        \
    STDMETHODIMP Class::AddArcCenterAndPoint(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1,          \
                                             DOUBLE Z1, DOUBLE StartAngle, DOUBLE EndAngle,                  \
                                             IGraphic** pVal) {                                              \
        return gxauto::BuildShape(this, pVal, &DwgArcCenterAndPoint,                                         \
                                  GX_ARGS(X0, Y0, Z0, X1, Y1, Z1, StartAngle, EndAngle));                    \
    }                                                                                                        \
    STDMETHODIMP Class::AddArcDoublePoint(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1, DOUBLE Z1,  \
                                          DOUBLE StartAngle, DOUBLE EndAngle, IGraphic** pVal) {             \
        return gxauto::BuildShape(this, pVal, &DwgArcDoublePoint,                                            \
                                  GX_ARGS(X0, Y0, Z0, X1, Y1, Z1, StartAngle, EndAngle));                    \
    }                                                                                                        \
    STDMETHODIMP Class::AddArcTriplePoint(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1, DOUBLE Z1,  \
                                          DOUBLE X2, DOUBLE Y2, DOUBLE Z2, IGraphic** pVal) {                \
        return gxauto::BuildShape(this, pVal, &DwgArcTriplePoint,                                            \
                                  GX_ARGS(X0, Y0, Z0, X1, Y1, Z1, X2, Y2, Z2));                              \
    }                                                                                                        \
    STDMETHODIMP Class::AddArcElliptical(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1, DOUBLE Z1,   \
                                         DOUBLE StartAngle, DOUBLE EndAngle, IGraphic** pVal) {              \
        return gxauto::BuildShape(this, pVal, &DwgArcElliptical,                                             \
                                  GX_ARGS(X0, Y0, Z0, X1, Y1, Z1, StartAngle, EndAngle));                    \
    }                                                                                                        \
    STDMETHODIMP Class::AddArcRotatedElliptical(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1,       \
                                                DOUBLE Z1, DOUBLE X2, DOUBLE Y2, DOUBLE Z2,                  \
                                                DOUBLE StartAngle, DOUBLE EndAngle, IGraphic** pVal) {       \
        return gxauto::BuildShape(this, pVal, &DwgArcRotatedElliptical,                                      \
                                  GX_ARGS(X0, Y0, Z0, X1, Y1, Z1, X2, Y2, Z2, StartAngle, EndAngle));        \
    }                                                                                                        \
    STDMETHODIMP Class::AddArcEllipticalFixedRatio(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1,    \
                                                   DOUBLE Z1, DOUBLE XToYRatio, DOUBLE StartAngle,           \
                                                   DOUBLE EndAngle, IGraphic** pVal) {                       \
        return gxauto::BuildShape(this, pVal, &DwgArcEllipticalFixedRatio,                                   \
                                  GX_ARGS(X0, Y0, Z0, X1, Y1, Z1, XToYRatio, StartAngle, EndAngle));         \
    }                                                                                                        \
    /* Width and Offset are accepted and not used. */                                                        \
    STDMETHODIMP Class::AddText(BSTR Text, DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE Height, VARIANT* Angle,   \
                                VARIANT*, VARIANT*, VARIANT* Justification, IGraphic** pVal) {               \
        if (!pVal) return Err_Report_InvalidPointer(ShapeSource(), __LINE__, __FILE__);                      \
        *pVal = nullptr;                                                                                     \
        double angle = 0.0;                                                                                  \
        SHORT justification = 257;                                                                           \
        HRESULT hr = gxauto::ReadTextOptions(ShapeSource(), Angle, Justification, &angle, &justification);   \
        if (SUCCEEDED(hr)) hr = gxauto::HeldText(Text, ShapeSource());                                       \
        if (FAILED(hr)) return hr;                                                                           \
        if (const std::string bad = gxauto::NonFiniteArgument(GX_ARGS(X0, Y0, Z0, Height)); !bad.empty())    \
            return gxauto::Said(Err_Report_InvalidArg(ShapeSource(), __LINE__, __FILE__), bad);              \
        return gxauto::BuildWith(this, pVal, [&](const DwgContext* c, GraphicStruct** made, DwgResult* r) {  \
            return DwgText(c, X0, Y0, Z0, &Text, Height, angle, made, r, WORD(justification));               \
        });                                                                                                  \
    }

// Contains the point definitions, so a class uses this macro or GX_SHAPE_POINT_DEFINITIONS, not
// both, which would define those members twice. A class that takes only the point definitions must
// write AddLinePerpendicular, AddLineParallel and AddBlockInsertion itself, since GX_SHAPE_MEMBERS
// declares them. AddBlockInsertion asks for the context before it reads Block, so a missing
// context is answered ahead of a bad block; BuildShape then fetches its own context again. Its
// name list is written out because the values passed are fields of `at`, and its eight names must
// stay in step with the eight arguments.
#define GX_SHAPE_DEFINITIONS(Class)                                                                          \
    GX_SHAPE_POINT_DEFINITIONS(Class)                                                                        \
    /* X1, Y1 and Z1 are accepted and not used: the foot of the perpendicular is the host's. */              \
    STDMETHODIMP Class::AddLinePerpendicular(IGraphic* PerpTo, DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE,      \
                                             DOUBLE, DOUBLE, IGraphic** pVal) {                              \
        return gxauto::BuildShapeFrom(this, pVal, &DwgLinePerpendicular, PerpTo, X0, Y0, Z0);                \
    }                                                                                                        \
    STDMETHODIMP Class::AddLineParallel(IGraphic* ParallelTo, DOUBLE X0, DOUBLE Y0, DOUBLE Z0,               \
                                        IGraphic** pVal) {                                                   \
        return gxauto::BuildShapeFrom(this, pVal, &DwgLineParallel, ParallelTo, X0, Y0, Z0);                 \
    }                                                                                                        \
    STDMETHODIMP Class::AddBlockInsertion(VARIANT* Block, VARIANT* X0, VARIANT* Y0, VARIANT* Z0,             \
                                          VARIANT* XScale, VARIANT* YScale, VARIANT* ZScale, VARIANT* Angle, \
                                          IGraphic** pVal) {                                                 \
        if (!pVal) return Err_Report_InvalidPointer(ShapeSource(), __LINE__, __FILE__);                      \
        *pVal = nullptr;                                                                                     \
        if (!Block) return Err_Report_InvalidPointer(ShapeSource(), __LINE__, __FILE__);                     \
        DwgContext context{};                                                                                \
        HRESULT hr = GetDwgContext(&context);                                                                \
        if (FAILED(hr)) return hr;                                                                           \
        LONG id = 0;                                                                                         \
        hr = gxauto::ReadInsertBlock(this, Block, &id);                                                      \
        if (FAILED(hr)) return hr;                                                                           \
        const gxauto::InsertPlacement at =                                                                   \
            gxauto::ReadInsertPlacement(X0, Y0, Z0, XScale, YScale, ZScale, Angle);                          \
        return gxauto::BuildShape(this, pVal, &DwgBlockInsert,                                               \
                                  "Block, X0, Y0, Z0, XScale, YScale, ZScale, Angle", TableEntry(id), at.x,  \
                                  at.y, at.z, at.xScale, at.yScale, at.zScale, at.angle);                    \
    }
