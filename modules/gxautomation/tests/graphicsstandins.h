// Recording stand-ins of the object model's graphics interfaces for tests of the objects that forward
// to them: GraphicsRecorder keeps the arguments of the Graphics members it records (CreateBlock,
// AddAttributeDefinition) and answers the others E_NOTIMPL; GraphicRecorder is an IGraphic whose
// Graphics collection is a GraphicsRecorder. Neither counts references: the test owns them.
#pragma once

#include "zemogx.h"

#include <gxwin.h>
#include <objbase.h>

#include <string>
#include <vector>

namespace standins {

// A call recorded: its member, its text argument, the numbers passed and the VARIANT arguments'
// types (VT_ERROR for an omitted one; the in-out Insert as it arrived).
struct GraphicsCall {
    // Both recorded methods fill this struct by position, so the field order is part of their
    // contract. This field and the next share a type, so swapping the two would still compile and
    // would silently exchange method name and argument.
    std::string member;
    // Holds the narrow string that gx::WideToAnsi returns, so a test compares it with an ordinary
    // string literal. A null BSTR and an empty one both leave it empty and cannot be told apart
    // here.
    std::string text;
    // Follows the parameter order of the recorded method: empty for CreateBlock, which takes no
    // plain numbers, and X0, Y0, Z0, Height for AddAttributeDefinition. The doubles are stored
    // unconverted, so a test may compare them exactly.
    std::vector<double> numbers;
    // One entry for each VARIANT parameter, in declaration order: six for CreateBlock, seven for
    // AddAttributeDefinition. Only the type tag is kept, not the value, so a test can tell that a
    // VT_R8 was forwarded but not which number it carried. A null pointer is entered as 0xFFFF.
    std::vector<VARTYPE> types;
};

// IUnknown and IDispatch of a stand-in: references are not counted, no type information.
template <class Itf, const IID* iid>
class StandIn : public Itf {
public:
    // Answers to three identifiers: IUnknown, IDispatch and the one interface given as the
    // template argument. A GraphicRecorder asked for IID_Graphics therefore returns E_NOINTERFACE;
    // its collection is reached through get_Graphics instead.
    STDMETHODIMP QueryInterface(REFIID wanted, void** out) override {
        // The check has to come first because the next statement writes through out. Clearing the
        // result before the identifiers are compared means that a refused request leaves the
        // caller with null rather than an old pointer.
        if (!out) return E_POINTER;
        *out = nullptr;
        // IsEqualIID compares the identifiers by value, so iid only has to point to an equal GUID.
        // It is a pointer because a template argument can be the address of a constant such as
        // IID_Graphics but not, in older language standards, the structure itself.
        if (!IsEqualIID(wanted, IID_IUnknown) && !IsEqualIID(wanted, IID_IDispatch) && !IsEqualIID(wanted, *iid))
            return E_NOINTERFACE;
        *out = static_cast<Itf*>(this);
        // COM normally requires an AddRef before a pointer is handed out. It is left out here
        // because AddRef changes nothing, and the caller's later Release changes nothing either.
        return S_OK;
    }
    // The result is a constant, not a count, so it says nothing about how many references a caller
    // holds. A test cannot use it to check that AddRef and Release calls are balanced.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    // Zero is never returned and nothing is deleted, so an instance can live on the stack or as a
    // member of another object, as graphics does in GraphicRecorder. The owner must keep it alive
    // for as long as the code under test holds a pointer to it.
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // The count is not written, only the failure is returned, so a caller must look at the HRESULT
    // before it reads its variable.
    STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    // Nothing is dispatched to the typed methods, so a CreateBlock attempted through Invoke fails
    // and leaves no entry in calls.
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
};

// A test sets answer if it wants a failure, lets the object under test make its call, and then
// inspects calls. The two recorded methods share these two fields; the remaining Graphics methods
// touch neither. Pass the object on by address, because a copy would collect its calls in a
// separate vector.
class GraphicsRecorder : public StandIn<Graphics, &IID_Graphics> {
public:
    // Adds one entry to calls, clears the output pointer and returns answer. The VARIANTs are only
    // read, so Insert comes back to the caller exactly as it was passed, even though the interface
    // lets it be changed.
    STDMETHODIMP CreateBlock(BSTR Name, VARIANT* XRef, VARIANT* YRef, VARIANT* ZRef, VARIANT* CopyGraphics,
                             VARIANT* InsertBlock, VARIANT* Insert, Block** pVal) override {
        // The entry is stored before the result is chosen, so a call answered with a failure is
        // recorded as well. With VT_R8 (5) for the three references and VT_ERROR (10) for the
        // other three arguments, types becomes 5, 5, 5, 10, 10, 10 and numbers stays empty.
        calls.push_back({"CreateBlock", gx::WideToAnsi(Name ? Name : u""), {},
                         {Type(XRef), Type(YRef), Type(ZRef), Type(CopyGraphics), Type(InsertBlock), Type(Insert)}});
        // No Block is ever produced, so with the default answer the caller sees success together
        // with a null pointer. Code under test must be able to pass that combination on without
        // using the object. A null pVal is accepted and skipped.
        if (pVal) *pVal = nullptr;
        // Read at the end of each call, so a test may change the field between two calls and get a
        // different result for each.
        return answer;
    }
    // Works like CreateBlock, but also keeps the four plain numbers. The optional arguments land
    // in types at fixed positions: Angle 0, Width 1, Offset 2, Justification 3, AttFlags 4,
    // Default 5, Prompt 6.
    STDMETHODIMP AddAttributeDefinition(BSTR Tag, DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE Height, VARIANT* Angle,
                                        VARIANT* Width, VARIANT* Offset, VARIANT* Justification, VARIANT* AttFlags,
                                        VARIANT* Default, VARIANT* Prompt, IGraphic** pVal) override {
        // For a call at 1, 2, 0 with height 0.5, numbers becomes 1, 2, 0, 0.5. If Default alone is
        // given, as a VT_BSTR (8), and the rest are VT_ERROR, types becomes 10, 10, 10, 10, 10, 8,
        // 10. Two arguments forwarded in the wrong order show up here only when their types
        // differ.
        calls.push_back({"AddAttributeDefinition", gx::WideToAnsi(Tag ? Tag : u""), {X0, Y0, Z0, Height},
                         {Type(Angle), Type(Width), Type(Offset), Type(Justification), Type(AttFlags), Type(Default),
                          Type(Prompt)}});
        // Cleared whatever answer holds, so the caller gets no IGraphic even when the result is
        // S_OK.
        if (pVal) *pVal = nullptr;
        return answer;
    }

    // From here to AddRegion the methods exist so that the class is not abstract and can be
    // instantiated. They leave their output parameters unwritten, add nothing to calls and ignore
    // answer. The override keyword makes the compiler reject a signature that no longer matches
    // the interface.
    STDMETHODIMP get_Application(IApplication**) override { return E_NOTIMPL; }
    // The failure here and in get_Item and get__NewEnum means the collection cannot be walked. A
    // test has to look at calls to see what reached it.
    STDMETHODIMP get_Count(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP get_Drawing(IDrawing**) override { return E_NOTIMPL; }
    STDMETHODIMP get_Item(VARIANT*, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP get_Parent(IDispatch**) override { return E_NOTIMPL; }
    STDMETHODIMP get__NewEnum(IUnknown**) override { return E_NOTIMPL; }
    STDMETHODIMP ApplyStyle(Style*) override { return E_NOTIMPL; }
    STDMETHODIMP CheckSpelling(VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*) override { return E_NOTIMPL; }
    STDMETHODIMP AddHatch(IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP CreateStyle(Style*, Style**) override { return E_NOTIMPL; }
    STDMETHODIMP AddObject(VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddLineTanArcPoint(IGraphic*, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddLineTanToArc(IGraphic*, DOUBLE, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddLineTanFromArc(IGraphic*, DOUBLE, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddLineTan2Arcs(IGraphic*, IGraphic*, ZEMO_BOOL, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddDimensionLeader(DOUBLE, DOUBLE, DOUBLE, BSTR, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddDimensionBaseline(IGraphic*, DOUBLE, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddDimensionContinuous(IGraphic*, DOUBLE, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddDoubleLineSingle(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, VARIANT*, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddDoubleLinePolygon(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, LONG, VARIANT*, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddDoubleLineRectangle(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, VARIANT*, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddDoubleLineRotatedRectangle(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, VARIANT*, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddDoubleLinePerpendicular(IGraphic*, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, VARIANT*, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddDoubleLineMultiline(DOUBLE, DOUBLE, DOUBLE, VARIANT*, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddDoubleLineIrregularPolygon(DOUBLE, DOUBLE, DOUBLE, VARIANT*, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddDoubleLineParallel(IGraphic*, DOUBLE, DOUBLE, DOUBLE, VARIANT*, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddCircleTanToArc(IGraphic*, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddCircleTanToLine(IGraphic*, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddCircleTan3Arcs(IGraphic*, IGraphic*, IGraphic*, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddArcTanToArc(IGraphic*, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddArcTanToLine(IGraphic*, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddArcTanTo3Arcs(IGraphic*, IGraphic*, IGraphic*, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddDimensionHorizontal(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddDimensionVertical(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddDimensionParallel(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddDimensionRotated(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddDimensionDatum(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddDimensionAngular(IGraphic*, IGraphic*, DOUBLE, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddDimensionRadius(IGraphic*, DOUBLE, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddDimensionDiameter(IGraphic*, DOUBLE, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    // An empty calls vector does not prove that the code under test left the collection alone: a
    // call to this method, or to another that is not recorded, shows only as E_NOTIMPL in the
    // caller's result.
    STDMETHODIMP Add(VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddGraphic(IGraphic*, VARIANT*, VARIANT*) override { return E_NOTIMPL; }
    STDMETHODIMP CalcBoundingBox(VARIANT*, BoundingBox**) override { return E_NOTIMPL; }
    STDMETHODIMP Clear(VARIANT*) override { return E_NOTIMPL; }
    STDMETHODIMP ClearConstruction() override { return E_NOTIMPL; }
    STDMETHODIMP Copy() override { return E_NOTIMPL; }
    STDMETHODIMP Cut() override { return E_NOTIMPL; }
    STDMETHODIMP Draw(VARIANT*) override { return E_NOTIMPL; }
    STDMETHODIMP Remove(VARIANT*, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP Select() override { return E_NOTIMPL; }
    STDMETHODIMP Unselect() override { return E_NOTIMPL; }
    STDMETHODIMP AddConstructionAngularLine(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddConstructionHorizontalLine(DOUBLE, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddConstructionVerticalLine(DOUBLE, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddConstructionCenterAndPointCircle(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddConstructionDoublePointCircle(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddConstructionTriplePointCircle(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddDot(DOUBLE, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddStar(DOUBLE, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddSquare(DOUBLE, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddCross(DOUBLE, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddCircle(DOUBLE, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddLineSingle(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddLinePolygon(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, LONG, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddLineRectangle(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddLineRotatedRectangle(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddLinePerpendicular(IGraphic*, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddLineParallel(IGraphic*, DOUBLE, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddLineMultiline(DOUBLE, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddLineIrregularPolygon(DOUBLE, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddCurveBezier(DOUBLE, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddCurveSpline(DOUBLE, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddCircleCenterAndPoint(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddCircleDoublePoint(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddCircleTriplePoint(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddEllipse(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddEllipseRotatedEllipse(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddEllipseFixedRatio(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddArcCenterAndPoint(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddArcDoublePoint(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddArcTriplePoint(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddArcElliptical(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddArcRotatedElliptical(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddArcEllipticalFixedRatio(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, IGraphic**) override { return E_NOTIMPL; }
    // The text and position passed here are dropped. To record a further method, follow the
    // pattern of AddAttributeDefinition: name the parameters, push an entry, clear pVal and return
    // answer.
    STDMETHODIMP AddText(BSTR, DOUBLE, DOUBLE, DOUBLE, DOUBLE, VARIANT*, VARIANT*, VARIANT*, VARIANT*, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddBlockInsertion(VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddGroup(VARIANT*, VARIANT*, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP Explode(GraphicSet**) override { return E_NOTIMPL; }
    STDMETHODIMP LinearCopyAbsolute(SAFEARRAY*, GraphicSet**) override { return E_NOTIMPL; }
    STDMETHODIMP LinearCopyRelative(SAFEARRAY*, GraphicSet**) override { return E_NOTIMPL; }
    STDMETHODIMP LinearCopyAngle(SAFEARRAY*, GraphicSet**) override { return E_NOTIMPL; }
    STDMETHODIMP RadialCopyAbsolute(SAFEARRAY*, GraphicSet**) override { return E_NOTIMPL; }
    STDMETHODIMP RadialCopyAngle(SAFEARRAY*, GraphicSet**) override { return E_NOTIMPL; }
    STDMETHODIMP ArrayCopyAbsolute(SAFEARRAY*, GraphicSet**) override { return E_NOTIMPL; }
    STDMETHODIMP ArrayCopyRelative(SAFEARRAY*, GraphicSet**) override { return E_NOTIMPL; }
    STDMETHODIMP MirrorCopyLine(SAFEARRAY*, GraphicSet**) override { return E_NOTIMPL; }
    STDMETHODIMP MirrorCopyAngle(SAFEARRAY*, GraphicSet**) override { return E_NOTIMPL; }
    STDMETHODIMP Scale(DOUBLE, DOUBLE, DOUBLE, VARIANT*, VARIANT*, VARIANT*, IMatrix**) override { return E_NOTIMPL; }
    STDMETHODIMP RotateAxis(DOUBLE, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, IMatrix**) override { return E_NOTIMPL; }
    STDMETHODIMP RotateAbsolute(VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, IMatrix**) override { return E_NOTIMPL; }
    STDMETHODIMP MoveAbsolute(DOUBLE, DOUBLE, DOUBLE, VARIANT*, VARIANT*, VARIANT*, IMatrix**) override { return E_NOTIMPL; }
    STDMETHODIMP MoveRelative(DOUBLE, DOUBLE, DOUBLE, IMatrix**) override { return E_NOTIMPL; }
    STDMETHODIMP Transform(IMatrix*) override { return E_NOTIMPL; }
    STDMETHODIMP Align(ZemoAlignType) override { return E_NOTIMPL; }
    STDMETHODIMP AlignAlongLine(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE) override { return E_NOTIMPL; }
    STDMETHODIMP _FindIndex(LONG, LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP QuerySet(BSTR, GraphicSet**) override { return E_NOTIMPL; }
    STDMETHODIMP AddPolys(ZemoPolyType, VARIANT*, GraphicSet**) override { return E_NOTIMPL; }
    STDMETHODIMP CreateDragOutline(VARIANT*) override { return E_NOTIMPL; }
    STDMETHODIMP AddPolylines(LONG, VARIANT*, ZEMO_BOOL, GraphicSet**) override { return E_NOTIMPL; }
    // No graphic can be looked up, because the recorder stores descriptions of calls and holds no
    // IGraphic objects.
    STDMETHODIMP GraphicFromID(LONG, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP AddRegion(VARIANT*, VARIANT*, IGraphic**) override { return E_NOTIMPL; }

    // Entries stand in order of arrival and stay until the test clears them, so a test with
    // several steps either clears the vector or counts on. A later recorded call may reallocate
    // it, so references to earlier entries should not be kept across calls.
    std::vector<GraphicsCall> calls;
    // Setting this to, say, E_FAIL before the call lets a test check that the forwarding object
    // hands the failure back unchanged. It affects CreateBlock and AddAttributeDefinition alone.
    HRESULT answer = S_OK; // what the recorded members answer

private:
    // The marker for a null pointer differs from both VT_EMPTY (0) and VT_ERROR (10), so a test
    // can tell a missing pointer from an empty or omitted VARIANT. The tag is taken whole, flags
    // included: a VARIANT that refers to a double gives VT_BYREF plus VT_R8, 0x4005.
    static VARTYPE Type(const VARIANT* v) { return v ? v->vt : VARTYPE(0xFFFF); }
};

// Serves as the graphic that an object under test is built on. That object asks it for its
// collection through get_Graphics and forwards its calls there, and the test then reads them from
// graphics.calls. The answer given by the collection is set on the member as well, through
// graphics.answer.
class GraphicRecorder : public StandIn<IGraphic, &IID_IGraphic> {
public:
    // Hands out the address of the embedded recorder, the same one on each call, so everything
    // forwarded through this graphic gathers in one list. The caller must pass a valid pVal, since
    // it is written without a check. The pointer lasts only as long as this object.
    STDMETHODIMP get_Graphics(Graphics** pVal) override {
        *pVal = &graphics;
        // Success does not depend on graphics.answer, so a test that makes the forwarded call fail
        // still lets the code under test reach the collection first. No AddRef is made, in line
        // with QueryInterface.
        return S_OK;
    }

    // From here down to put_FixCS each method only returns E_NOTIMPL, leaving outputs unwritten.
    // Code under test that needs one of these values before it forwards its call will stop with
    // that error, and graphics.calls will stay empty.
    STDMETHODIMP get_Application(IApplication**) override { return E_NOTIMPL; }
    STDMETHODIMP get_BrushStyle(BrushStyle**) override { return E_NOTIMPL; }
    STDMETHODIMP put_BrushStyle(VARIANT*) override { return E_NOTIMPL; }
    STDMETHODIMP get_Builtin(ZEMO_BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP get_Callbacks(GraphicCallbacks**) override { return E_NOTIMPL; }
    STDMETHODIMP get_Closed(ZEMO_BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP put_Closed(ZEMO_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_Cosmetic(ZEMO_BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP put_Cosmetic(ZEMO_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_Deleted(ZEMO_BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP put_Deleted(ZEMO_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_Drawing(IDrawing**) override { return E_NOTIMPL; }
    STDMETHODIMP get_Editable(ZEMO_BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP put_Editable(ZEMO_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_ID(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP put_ID(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP get_Index(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP get_Layer(Layer**) override { return E_NOTIMPL; }
    STDMETHODIMP put_Layer(VARIANT*) override { return E_NOTIMPL; }
    STDMETHODIMP get_LineStyle(LineStyle**) override { return E_NOTIMPL; }
    STDMETHODIMP put_LineStyle(VARIANT*) override { return E_NOTIMPL; }
    // No string is allocated, so there is nothing for the caller to free after the failure.
    STDMETHODIMP get_Name(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP put_Name(BSTR) override { return E_NOTIMPL; }
    STDMETHODIMP get_Nodes(Vertices**) override { return E_NOTIMPL; }
    STDMETHODIMP get_Parent(IDispatch**) override { return E_NOTIMPL; }
    STDMETHODIMP get_Properties(Properties**) override { return E_NOTIMPL; }
    STDMETHODIMP get_RegenType(RegenMethod**) override { return E_NOTIMPL; }
    STDMETHODIMP put_RegenType(VARIANT*) override { return E_NOTIMPL; }
    STDMETHODIMP get_Root(ZEMO_BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP put_Root(ZEMO_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_Style(Style**) override { return E_NOTIMPL; }
    STDMETHODIMP put_Style(VARIANT*) override { return E_NOTIMPL; }
    STDMETHODIMP get_Type(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP get_Unbounded(ZEMO_BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP put_Unbounded(ZEMO_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_Vertices(Vertices**) override { return E_NOTIMPL; }
    STDMETHODIMP get_Visible(ZEMO_BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP put_Visible(ZEMO_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_ZOrder(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP get__Handle(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP ArcSet(VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*) override { return E_NOTIMPL; }
    STDMETHODIMP CalcBoundingBox(VARIANT*, BoundingBox**) override { return E_NOTIMPL; }
    STDMETHODIMP CheckSpelling(SAFEARRAY*) override { return E_NOTIMPL; }
    STDMETHODIMP Close() override { return E_NOTIMPL; }
    STDMETHODIMP Draw(VARIANT*) override { return E_NOTIMPL; }
    STDMETHODIMP ConvertType(SAFEARRAY*) override { return E_NOTIMPL; }
    // Nothing is removed or marked: the object, its collection and the recorded calls remain
    // available to the test afterwards.
    STDMETHODIMP Delete() override { return E_NOTIMPL; }
    STDMETHODIMP Duplicate(IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP GetSubjectLink(VARIANT*, VARIANT*, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP RegenLock(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP RegenUnlock(VARIANT*) override { return E_NOTIMPL; }
    STDMETHODIMP Select() override { return E_NOTIMPL; }
    STDMETHODIMP TextSet(VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*) override { return E_NOTIMPL; }
    STDMETHODIMP Unselect() override { return E_NOTIMPL; }
    STDMETHODIMP Explode(GraphicSet**) override { return E_NOTIMPL; }
    STDMETHODIMP LinearCopyAbsolute(SAFEARRAY*, GraphicSet**) override { return E_NOTIMPL; }
    STDMETHODIMP LinearCopyRelative(SAFEARRAY*, GraphicSet**) override { return E_NOTIMPL; }
    STDMETHODIMP LinearCopyAngle(SAFEARRAY*, GraphicSet**) override { return E_NOTIMPL; }
    STDMETHODIMP RadialCopyAbsolute(SAFEARRAY*, GraphicSet**) override { return E_NOTIMPL; }
    STDMETHODIMP RadialCopyAngle(SAFEARRAY*, GraphicSet**) override { return E_NOTIMPL; }
    STDMETHODIMP ArrayCopyAbsolute(SAFEARRAY*, GraphicSet**) override { return E_NOTIMPL; }
    STDMETHODIMP ArrayCopyRelative(SAFEARRAY*, GraphicSet**) override { return E_NOTIMPL; }
    STDMETHODIMP MirrorCopyLine(SAFEARRAY*, GraphicSet**) override { return E_NOTIMPL; }
    STDMETHODIMP MirrorCopyAngle(SAFEARRAY*, GraphicSet**) override { return E_NOTIMPL; }
    STDMETHODIMP Scale(DOUBLE, DOUBLE, DOUBLE, VARIANT*, VARIANT*, VARIANT*, IMatrix**) override { return E_NOTIMPL; }
    STDMETHODIMP RotateAxis(DOUBLE, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, IMatrix**) override { return E_NOTIMPL; }
    STDMETHODIMP RotateAbsolute(VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, IMatrix**) override { return E_NOTIMPL; }
    STDMETHODIMP MoveAbsolute(DOUBLE, DOUBLE, DOUBLE, VARIANT*, VARIANT*, VARIANT*, IMatrix**) override { return E_NOTIMPL; }
    STDMETHODIMP MoveRelative(DOUBLE, DOUBLE, DOUBLE, IMatrix**) override { return E_NOTIMPL; }
    STDMETHODIMP Transform(IMatrix*) override { return E_NOTIMPL; }
    STDMETHODIMP BringToFront() override { return E_NOTIMPL; }
    STDMETHODIMP SendToBack() override { return E_NOTIMPL; }
    STDMETHODIMP get_TypeByValue(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP GetDistance(DOUBLE, DOUBLE, DOUBLE, VARIANT*, VARIANT*, DOUBLE*) override { return E_NOTIMPL; }
    STDMETHODIMP GetFaceData(VARIANT*, VARIANT*, VARIANT*) override { return E_NOTIMPL; }
    STDMETHODIMP CreateDragOutline(VARIANT*) override { return E_NOTIMPL; }
    STDMETHODIMP get_Attributes(Properties**) override { return E_NOTIMPL; }
    STDMETHODIMP get_Block(Block**) override { return E_NOTIMPL; }
    STDMETHODIMP GetArcData(VARIANT*) override { return E_NOTIMPL; }
    STDMETHODIMP Update() override { return E_NOTIMPL; }
    STDMETHODIMP put_Block(Block*) override { return E_NOTIMPL; }
    STDMETHODIMP get_UCS(IMatrix**) override { return E_NOTIMPL; }
    STDMETHODIMP put_UCS(IMatrix*) override { return E_NOTIMPL; }
    STDMETHODIMP GetFaceDimension(LONG*, LONG*, LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP get_Surface(IDispatch**) override { return E_NOTIMPL; }
    STDMETHODIMP get_Selected(ZEMO_BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP put_Selected(ZEMO_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_ReferencePoint(VARIANT*, IVertex**) override { return E_NOTIMPL; }
    STDMETHODIMP get_CS(IDispatch**) override { return E_NOTIMPL; }
    STDMETHODIMP Clone(VARIANT*, IGraphic**) override { return E_NOTIMPL; }
    STDMETHODIMP get_FixCS(ZEMO_BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP put_FixCS(ZEMO_BOOL) override { return E_NOTIMPL; }

    // Held by value, so it is created and destroyed together with the graphic and needs no
    // separate release. It is public so that the test can set answer and read calls directly,
    // without going through the interface.
    GraphicsRecorder graphics;
};

} // namespace standins
