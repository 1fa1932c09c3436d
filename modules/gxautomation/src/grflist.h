// The members the Graphics collection and the GraphicSet share (the GraphicSet repeats the
// collection's interface and adds its own): every one answers Unimplemented, with its result cleared
// when it has one, until the class that uses the template provides it. Errors carry the class id
// that `source` gives.
#pragma once

#include "gxmodule.h"

namespace gxauto {
// The class ids the Graphics collection and the sets report with.
inline const GUID& GraphicsSource() {
    // The function, not the id, is what CGraphicListImpl takes as its `source` argument, so a
    // class built on the template names the Graphic's class id in its errors.
    return CLSID_XGraphic;
}
inline const GUID& SetsSource() {
    // The signature matches GraphicsSource, so a list class switches the class id in its errors by
    // its template argument alone; with this one the errors name the Drawing's class.
    return CLSID_XDrawing;
}
} // namespace gxauto

// Each interface member here ends in Unprovided, so a class derived from the template can be
// completed one override at a time. `override` makes the compiler reject an Itf that lacks a
// member with the same signature, so each interface used as Itf has to declare them all.
// Late-bound calls pass through IDispatchImpl, which looks the members up in version 4.0 of the
// type library and calls the same virtual methods, so one override serves early and late binding.
// IUnknown's methods are left to the final class.
template <class Itf, const IID* piid, const GUID& (*source)()>
class CGraphicListImpl : public IDispatchImpl<Itf, piid, &LIBID_ZEMOGX, 4, 0> {
public:
    // The type of pVal picks the T of Unprovided: an IApplication** makes T an IApplication*, so
    // the caller's pointer becomes null and there is nothing to release.
    STDMETHODIMP get_Application(IApplication** pVal) override { return Unprovided(pVal); }
    // T is LONG here, so the caller's count becomes 0. Only the HRESULT tells this from the count
    // of an empty collection.
    STDMETHODIMP get_Count(LONG* pVal) override { return Unprovided(pVal); }
    STDMETHODIMP get_Drawing(IDrawing** pVal) override { return Unprovided(pVal); }
    STDMETHODIMP get_Parent(IDispatch** pVal) override { return Unprovided(pVal); }
    // The index is unnamed because nothing reads it: a null pointer or a VARIANT of an unusable
    // type gets the same answer as a good index. Checking it is up to the override.
    STDMETHODIMP get_Item(VARIANT*, IGraphic** pVal) override { return Unprovided(pVal); }
    // For Each in Basic asks a collection for its enumerator through this member, so such a loop
    // cannot start until a derived class overrides it, even when get_Count and get_Item already
    // work.
    STDMETHODIMP get__NewEnum(IUnknown** pVal) override { return Unprovided(pVal); }
    // With no out parameter to clear, the overload of Unprovided without arguments is chosen, and
    // the HRESULT is all the caller gets.
    STDMETHODIMP ApplyStyle(Style*) override { return Unprovided(); }
    // None of the twelve VARIANTs is written, so one that the caller passed to receive a value
    // keeps its old contents.
    STDMETHODIMP CheckSpelling(VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*,
                               VARIANT*, VARIANT*, VARIANT*, VARIANT*) override {
        return Unprovided();
    }
    STDMETHODIMP AddHatch(IGraphic** pVal) override { return Unprovided(pVal); }
    STDMETHODIMP CreateStyle(Style*, Style** pVal) override { return Unprovided(pVal); }
    // Thirteen VARIANT* come before the result, and an override has to repeat the list exactly.
    // With twelve it would be a new method that hides this one by name, while calls through the
    // interface still end here; marking it `override` in the derived class turns that slip into a
    // compile error.
    STDMETHODIMP AddObject(VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*,
                           VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    // The IGraphic* is an input that is neither called nor given a reference, so the caller's
    // reference count is the same after the call and a null graphic does no harm at this level.
    STDMETHODIMP AddLineTanArcPoint(IGraphic*, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP AddLineTanToArc(IGraphic*, DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP AddLineTanFromArc(IGraphic*, DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP AddLineTan2Arcs(IGraphic*, IGraphic*, ZEMO_BOOL, IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    // The BSTR is an input and stays the caller's: it is neither copied nor freed here, and an
    // override must not free it either.
    STDMETHODIMP AddDimensionLeader(DOUBLE, DOUBLE, DOUBLE, BSTR, IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP AddDimensionBaseline(IGraphic*, DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP AddDimensionContinuous(IGraphic*, DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    // Each AddDoubleLine member has the parameters of the AddLine member with the same ending,
    // plus one VARIANT* just before the result. For example, the Polygon pair takes six DOUBLEs
    // and a LONG, and only the double-line one goes on with a VARIANT*.
    STDMETHODIMP AddDoubleLineSingle(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, VARIANT*,
                                     IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP AddDoubleLinePolygon(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, LONG, VARIANT*,
                                      IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP AddDoubleLineRectangle(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, VARIANT*,
                                        IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP AddDoubleLineRotatedRectangle(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE,
                                               VARIANT*, IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP AddDoubleLinePerpendicular(IGraphic*, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE,
                                            VARIANT*, IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP AddDoubleLineMultiline(DOUBLE, DOUBLE, DOUBLE, VARIANT*, IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP AddDoubleLineIrregularPolygon(DOUBLE, DOUBLE, DOUBLE, VARIANT*, IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP AddDoubleLineParallel(IGraphic*, DOUBLE, DOUBLE, DOUBLE, VARIANT*,
                                       IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    // The parameter list is the same as that of AddCircleTanToLine, so the compiler cannot notice
    // two overrides whose bodies were swapped. The same holds for AddArcTanToArc and
    // AddArcTanToLine, which take eight DOUBLEs each.
    STDMETHODIMP AddCircleTanToArc(IGraphic*, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE,
                                   IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP AddCircleTanToLine(IGraphic*, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE,
                                    IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP AddCircleTan3Arcs(IGraphic*, IGraphic*, IGraphic*, IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP AddArcTanToArc(IGraphic*, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE,
                                IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP AddArcTanToLine(IGraphic*, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE,
                                 IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP AddArcTanTo3Arcs(IGraphic*, IGraphic*, IGraphic*, DOUBLE, DOUBLE, IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    // The horizontal, vertical, parallel and datum dimensions share one signature of nine DOUBLEs
    // and a result, so one helper in a derived class can take the arguments of all four unchanged.
    STDMETHODIMP AddDimensionHorizontal(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE,
                                        DOUBLE, IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP AddDimensionVertical(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE,
                                      IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP AddDimensionParallel(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE,
                                      IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    // Fifteen DOUBLEs, six more than the neighbouring dimension members. They convert to each
    // other silently, so a swapped pair in an override or a call compiles without complaint.
    STDMETHODIMP AddDimensionRotated(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE,
                                     DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE,
                                     IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP AddDimensionDatum(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE,
                                   IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP AddDimensionAngular(IGraphic*, IGraphic*, DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP AddDimensionRadius(IGraphic*, DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP AddDimensionDiameter(IGraphic*, DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP Add(VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    // There is no result to clear, so the HRESULT alone tells the caller that the graphic was not
    // added. The graphic passed in is left as it was.
    STDMETHODIMP AddGraphic(IGraphic*, VARIANT*, VARIANT*) override { return Unprovided(); }
    // The transform is not looked at, so an unusable one is not answered with E_INVALIDARG as
    // CGraphicObject::CalcBoundingBox does; the box pointer becomes null in either case.
    STDMETHODIMP CalcBoundingBox(VARIANT*, BoundingBox** pVal) override { return Unprovided(pVal); }
    STDMETHODIMP Clear(VARIANT*) override { return Unprovided(); }
    STDMETHODIMP ClearConstruction() override { return Unprovided(); }
    STDMETHODIMP Copy() override { return Unprovided(); }
    STDMETHODIMP Cut() override { return Unprovided(); }
    STDMETHODIMP Draw(VARIANT*) override { return Unprovided(); }
    // The null result does not mean that a graphic was taken out: the list is not touched.
    STDMETHODIMP Remove(VARIANT*, IGraphic** pVal) override { return Unprovided(pVal); }
    STDMETHODIMP Select() override { return Unprovided(); }
    STDMETHODIMP Unselect() override { return Unprovided(); }
    // Coordinates are neither named nor checked in the construction members, so coinciding points
    // or values that are no number change nothing in the answer. Range checks belong in the
    // override.
    STDMETHODIMP AddConstructionAngularLine(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE,
                                            IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP AddConstructionHorizontalLine(DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP AddConstructionVerticalLine(DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP AddConstructionCenterAndPointCircle(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE,
                                                     IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP AddConstructionDoublePointCircle(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE,
                                                  IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP AddConstructionTriplePointCircle(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE,
                                                  DOUBLE, DOUBLE, IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    // The five members from here to AddCircle take the same three DOUBLEs and differ only in name,
    // so an override under the wrong name still compiles.
    STDMETHODIMP AddDot(DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) override { return Unprovided(pVal); }
    STDMETHODIMP AddStar(DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) override { return Unprovided(pVal); }
    STDMETHODIMP AddSquare(DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) override { return Unprovided(pVal); }
    STDMETHODIMP AddCross(DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) override { return Unprovided(pVal); }
    STDMETHODIMP AddCircle(DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) override { return Unprovided(pVal); }
    STDMETHODIMP AddLineSingle(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP AddLinePolygon(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, LONG,
                                IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP AddLineRectangle(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP AddLineRotatedRectangle(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE,
                                         IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP AddLinePerpendicular(IGraphic*, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE,
                                      IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP AddLineParallel(IGraphic*, DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP AddLineMultiline(DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP AddLineIrregularPolygon(DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP AddCurveBezier(DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) override { return Unprovided(pVal); }
    STDMETHODIMP AddCurveSpline(DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) override { return Unprovided(pVal); }
    STDMETHODIMP AddCircleCenterAndPoint(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE,
                                         IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP AddCircleDoublePoint(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE,
                                      IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    // Nine DOUBLEs, the same list as AddArcTriplePoint and AddConstructionTriplePointCircle,
    // against six in the double-point circle.
    STDMETHODIMP AddCircleTriplePoint(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE,
                                      IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP AddEllipse(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    // The ellipse members differ in the number of DOUBLEs: six for AddEllipse, nine here and seven
    // for the fixed ratio. An override copied from one to another must have its list adjusted, or
    // it does not override.
    STDMETHODIMP AddEllipseRotatedEllipse(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE,
                                          DOUBLE, IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP AddEllipseFixedRatio(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE,
                                      IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP AddArcCenterAndPoint(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE,
                                      IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP AddArcDoublePoint(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE,
                                   IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP AddArcTriplePoint(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE,
                                   IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP AddArcElliptical(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE,
                                  IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    // Eleven DOUBLEs, against eight in AddArcElliptical and nine in AddArcEllipticalFixedRatio.
    STDMETHODIMP AddArcRotatedElliptical(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE,
                                         DOUBLE, DOUBLE, DOUBLE, IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP AddArcEllipticalFixedRatio(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE,
                                            DOUBLE, IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP AddText(BSTR, DOUBLE, DOUBLE, DOUBLE, DOUBLE, VARIANT*, VARIANT*, VARIANT*, VARIANT*,
                         IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    // The result is a Block* rather than an IGraphic*; Unprovided deduces the type from pVal, so
    // the same call clears it.
    STDMETHODIMP CreateBlock(BSTR, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*,
                             Block** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP AddBlockInsertion(VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*,
                                   VARIANT*, IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP AddGroup(VARIANT*, VARIANT*, IGraphic** pVal) override { return Unprovided(pVal); }
    STDMETHODIMP Explode(GraphicSet** pVal) override { return Unprovided(pVal); }
    // The SAFEARRAY of the copy members is not locked, read or destroyed here. It stays the
    // caller's, and an override that accesses its data has to check the type and bounds itself.
    STDMETHODIMP LinearCopyAbsolute(SAFEARRAY*, GraphicSet** pVal) override { return Unprovided(pVal); }
    STDMETHODIMP LinearCopyRelative(SAFEARRAY*, GraphicSet** pVal) override { return Unprovided(pVal); }
    STDMETHODIMP LinearCopyAngle(SAFEARRAY*, GraphicSet** pVal) override { return Unprovided(pVal); }
    STDMETHODIMP RadialCopyAbsolute(SAFEARRAY*, GraphicSet** pVal) override { return Unprovided(pVal); }
    STDMETHODIMP RadialCopyAngle(SAFEARRAY*, GraphicSet** pVal) override { return Unprovided(pVal); }
    STDMETHODIMP ArrayCopyAbsolute(SAFEARRAY*, GraphicSet** pVal) override { return Unprovided(pVal); }
    STDMETHODIMP ArrayCopyRelative(SAFEARRAY*, GraphicSet** pVal) override { return Unprovided(pVal); }
    STDMETHODIMP MirrorCopyLine(SAFEARRAY*, GraphicSet** pVal) override { return Unprovided(pVal); }
    STDMETHODIMP MirrorCopyAngle(SAFEARRAY*, GraphicSet** pVal) override { return Unprovided(pVal); }
    // The members that scale, rotate and move return a matrix. Here it becomes null and no graphic
    // is changed, so a caller must test the HRESULT before using it.
    STDMETHODIMP Scale(DOUBLE, DOUBLE, DOUBLE, VARIANT*, VARIANT*, VARIANT*, IMatrix** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP RotateAxis(DOUBLE, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*,
                            IMatrix** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP RotateAbsolute(VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*,
                                VARIANT*, VARIANT*, IMatrix** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP MoveAbsolute(DOUBLE, DOUBLE, DOUBLE, VARIANT*, VARIANT*, VARIANT*, IMatrix** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP MoveRelative(DOUBLE, DOUBLE, DOUBLE, IMatrix** pVal) override { return Unprovided(pVal); }
    // The matrix is an input here, not a result as in the members above, so it is not cleared and
    // the overload without arguments is used.
    STDMETHODIMP Transform(IMatrix*) override { return Unprovided(); }
    STDMETHODIMP Align(ZemoAlignType) override { return Unprovided(); }
    STDMETHODIMP AlignAlongLine(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE) override {
        return Unprovided();
    }
    // The index becomes 0 on this path, which must not be taken for a position that was found; the
    // HRESULT decides.
    STDMETHODIMP _FindIndex(LONG, LONG* pVal) override { return Unprovided(pVal); }
    STDMETHODIMP QuerySet(BSTR, GraphicSet** pVal) override { return Unprovided(pVal); }
    STDMETHODIMP AddPolys(ZemoPolyType, VARIANT*, GraphicSet** pVal) override { return Unprovided(pVal); }
    // The VARIANT is where CGraphicObject::CreateDragOutline puts its array, but here it is left
    // as the caller gave it, because only parameters handed to Unprovided are cleared. An array
    // already in it keeps its values.
    STDMETHODIMP CreateDragOutline(VARIANT*) override { return Unprovided(); }
    STDMETHODIMP AddPolylines(LONG, VARIANT*, ZEMO_BOOL, GraphicSet** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP GraphicFromID(LONG, IGraphic** pVal) override { return Unprovided(pVal); }
    STDMETHODIMP AddAttributeDefinition(BSTR, DOUBLE, DOUBLE, DOUBLE, DOUBLE, VARIANT*, VARIANT*, VARIANT*,
                                        VARIANT*, VARIANT*, VARIANT*, VARIANT*, IGraphic** pVal) override {
        return Unprovided(pVal);
    }
    STDMETHODIMP AddRegion(VARIANT*, VARIANT*, IGraphic** pVal) override { return Unprovided(pVal); }


protected:
    // T is deduced from the out parameter, so one function serves numbers and interface pointers
    // alike: get_Count gives T = LONG and stores 0, AddDot gives T = IGraphic* and stores null.
    // The old value is overwritten without a Release, as COM treats an out parameter as holding
    // nothing on entry. Being protected, it is also open to derived classes that want to refuse a
    // call in the same way.
    template <class T>
    static HRESULT Unprovided(T* out) {
        // A null out pointer is accepted and skipped, so the caller still gets the answer below.
        // Clearing matters because callers and marshalling code may otherwise take leftover bits
        // for an interface pointer and release it.
        if (out) *out = T{};
        return gxauto::NotProvided(source());
    }
    // For members without a result. It is static like the template above, since the answer depends
    // only on `source` and not on the state of the object.
    static HRESULT Unprovided() { return gxauto::NotProvided(source()); }
};
