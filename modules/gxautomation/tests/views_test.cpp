// A Drawing's Views collection with its enumerator, and its NamedViews, called by name as a script
// calls them.
#include "bboxobj.h"
#include "drawing.h"
#include "vptobj.h"
#include "vrtobj.h"

#include "hostfixture.h"
#include "varianttest.h"

#include <coredb/picking.h>
#include <coredb/redraw.h>
#include <gxdispatch.h>
#include <gxwin.h>
#include <hostapp.h>

#include <string>
#include <vector>

namespace views_test {

using varianttest::Call;
using varianttest::Code;
using varianttest::Get;
using varianttest::I4;
using varianttest::Number;
using varianttest::R8;

// The code a named view gives for a missing vertex, viewport or drawing alike; only the error text
// tells the three apart.
const HRESULT kBlank = HRESULT(0x80040007u);

// The description of the thread's error information.
std::string gxtest_ErrorText() {
    IErrorInfo* info = nullptr;
    std::string text;
    // GetErrorInfo hands the object over and clears it from the thread, so a second call without a
    // new error gives an empty string.
    if (GetErrorInfo(0, &info) == S_OK && info) {
        BSTR description = nullptr;
        info->GetDescription(&description);
        if (description) text = gx::WideToAnsi(description);
        SysFreeString(description);
        info->Release();
    }
    return text;
}

// The object of a result with a reference of its own (null when none).
IDispatch* Take(const gx::ole::DispatchResult& r) {
    // Anything but a non-null VT_DISPATCH gives null. An enumerator comes as VT_UNKNOWN, so the
    // Enumerator test reads it straight from the result.
    if (r.value.vt != VT_DISPATCH || !r.value.pdispVal) return nullptr;
    r.value.pdispVal->AddRef();
    return r.value.pdispVal;
}
void Drop(IDispatch*& o) {
    if (o) o->Release();
    o = nullptr;
}

// Each test gets a drawing with three viewports, the Drawing object over it and that object's
// Views collection. vps_ holds the host's records in the collection's order, so vps_[i] is what
// Item(i) must show.
class ViewsTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        ASSERT_EQ(HookApplication(nullptr, IID_IUnknown, &unknown_, app_), S_OK);
        app = GetApplicationObject(FALSE);
        // The settings viewport only carries the 40 x 20 extents and is disposed of at once, so
        // vps_[0] is read back from the drawing and not taken from settings.
        ViewportStruct* settings = ViewportNewEx();
        ViewportSetExtentsEx(settings, 0, 0, 0, 40, 20, 0, VIEWPORT_EXTENTS_MODEL);
        HostDrawingSetActiveViewport(drawing_, settings);
        ViewportDispose(&settings);
        vps_[0] = DrawingGetActiveViewport(drawing_);
        vps_[1] = HostDrawingAddViewport(drawing_, nullptr);
        vps_[2] = HostDrawingAddViewport(drawing_, nullptr);
        CDrawingObject* object = nullptr;
        ASSERT_EQ(DrawingObjectFromHost(drawing_, &object, TRUE, app), S_OK);
        dwg_ = static_cast<IDrawing*>(object);
        dwg_->AddRef();
        views_ = Take(Get(dwg_, u"Views"));
        ASSERT_NE(views_, nullptr);
    }
    void TearDown() override {
        Drop(views_);
        if (dwg_) dwg_->Release();
        HostDrawingClose(&drawing_);
        if (unknown_) unknown_->Release();
        DrawingTest::TearDown();
    }
    LONG HandleOf(IDispatch* o) { return LONG(Number(Get(o, u"_Handle"))); }

    CApplicationObject* app = nullptr;
    IUnknown* unknown_ = nullptr;
    IDrawing* dwg_ = nullptr;
    IDispatch* views_ = nullptr;
    ViewportStruct* vps_[3] = {};
};

TEST_F(ViewsTest, CountAndItem) {
    EXPECT_EQ(Number(Get(views_, u"Count")), 3);
    IDispatch* again = Take(Get(dwg_, u"Views"));
    EXPECT_EQ(again, views_) << "the Drawing keeps its collection";
    Drop(again);
    // viewport is both the index into vps_ and the expected position; -1 marks a row that must
    // fail and skips the checks on the object.
    struct Case {
        VARIANT index;
        HRESULT code;
        int viewport;
    };
    VARIANT i2;
    VariantInit(&i2);
    i2.vt = VT_I2;
    i2.iVal = 2;
    VARIANT ui4;
    VariantInit(&ui4);
    ui4.vt = VT_UI4;
    ui4.ulVal = 1;
    // With three viewports the valid indexes are 0 to 2, in each of the integer types tried. 3 and
    // -1 are integers out of range and give DISP_E_BADINDEX, while the text "1" and the double 1.0
    // are refused by type although their value would fit.
    const Case cases[] = {
        {I4(0), S_OK, 0},
        {I4(2), S_OK, 2},
        {i2, S_OK, 2},
        {ui4, S_OK, 1},
        {I4(3), DISP_E_BADINDEX, -1},
        {I4(-1), DISP_E_BADINDEX, -1},
        {varianttest::Text(u"1"), DISP_E_TYPEMISMATCH, -1},
        {R8(1.0), DISP_E_TYPEMISMATCH, -1},
    };
    for (const Case& c : cases) {
        auto r = Get(views_, u"Item", {c.index});
        EXPECT_EQ(Code(r), c.code) << c.viewport;
        if (c.viewport >= 0) {
            IDispatch* view = Take(r);
            ASSERT_NE(view, nullptr);
            EXPECT_EQ(HandleOf(view), HostHandleToI4(vps_[c.viewport]));
            IDispatch* same = Take(Get(views_, u"Item", {I4(c.viewport)}));
            EXPECT_EQ(same, view) << "one View per viewport";
            Drop(same);
            Drop(view);
        }
    }
    IDispatch* parent = Take(Get(views_, u"Parent"));
    EXPECT_EQ(HandleOf(parent), HostHandleToI4(drawing_));
    Drop(parent);
    IDispatch* application = Take(Get(views_, u"Application"));
    EXPECT_NE(application, nullptr);
    Drop(application);
}

TEST_F(ViewsTest, FindIndex) {
    auto r = Call(views_, u"_FindIndex", {I4(HostHandleToI4(vps_[2]))});
    EXPECT_EQ(r.hr, S_OK);
    EXPECT_EQ(Number(r), 2);
    DrawingStruct* other = HostDrawingNew(app_);
    // A live viewport with a good handle, but of another drawing: the lookup is limited to the
    // collection's own viewports.
    ViewportStruct* foreign = HostDrawingAddViewport(other, nullptr);
    // The start value 7 shows that a failed lookup writes -1. The method is called directly to see
    // both the code and the output.
    LONG out = 7;
    EXPECT_EQ(static_cast<Views*>(views_)->_FindIndex(HostHandleToI4(foreign), &out), DISP_E_BADINDEX);
    EXPECT_EQ(out, -1);
    HostDrawingClose(&other);
}

TEST_F(ViewsTest, AddMakesAViewport) {
    VARIANT none;
    VariantInit(&none);
    none.vt = VT_ERROR;
    none.scode = DISP_E_PARAMNOTFOUND;
    auto r = Call(views_, u"Add", {});
    ASSERT_EQ(r.hr, S_OK);
    IDispatch* view = Take(r);
    EXPECT_EQ(Number(Get(views_, u"Count")), 4);
    // Added without arguments, the View has neither window nor device context. It goes to the end
    // of the list, at index 3 after the first three.
    EXPECT_EQ(Number(Get(view, u"HWND")), 0);
    EXPECT_EQ(Number(Get(view, u"DC")), 0);
    IDispatch* last = Take(Get(views_, u"Item", {I4(3)}));
    EXPECT_EQ(last, view);
    Drop(last);
    IDispatch* drawing = Take(Get(view, u"Drawing"));
    EXPECT_EQ(HandleOf(drawing), HostHandleToI4(drawing_));
    Drop(drawing);
    // Delete takes the viewport out of the list again.
    EXPECT_EQ(Call(view, u"Delete").hr, S_OK);
    EXPECT_EQ(Number(Get(views_, u"Count")), 3);
    Drop(view);
    // A handle that is not a window: nothing is left behind.
    View* refused = nullptr;
    VARIANT hwnd = I4(12345);
    EXPECT_EQ(static_cast<Views*>(views_)->Add(&hwnd, &none, &refused), E_INVALIDARG);
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(Number(Get(views_, u"Count")), 3);
    // A null pointer is not the same as an omitted argument: it is refused, where Add by name
    // without arguments succeeds.
    EXPECT_EQ(static_cast<Views*>(views_)->Add(nullptr, &none, &refused), E_INVALIDARG);
    // A window: the View shows in it.
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "ViewsTestWindow";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, "ViewsTestWindow", "", WS_POPUP, 0, 0, 120, 80, nullptr, nullptr, nullptr, nullptr);
    hwnd = I4(LONG(reinterpret_cast<intptr_t>(window)));
    ASSERT_EQ(static_cast<Views*>(views_)->Add(&hwnd, &none, &refused), S_OK);
    EXPECT_EQ(Number(Get(refused, u"HWND")), double(LONG(reinterpret_cast<intptr_t>(window))));
    refused->Delete();
    refused->Release();
    DestroyWindow(window);
}

TEST_F(ViewsTest, Enumerator) {
    IDispatch* views[3] = {};
    // These references are held for the whole test, so the pointer comparisons below cannot match
    // a new object at a reused address.
    for (int i = 0; i < 3; ++i)
        views[i] = Take(Get(views_, u"Item", {I4(i)}));
    auto r = Get(views_, u"_NewEnum");
    ASSERT_EQ(r.value.vt, VT_UNKNOWN);
    IEnumVARIANT* e = nullptr;
    ASSERT_EQ(r.value.punkVal->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&e)), S_OK);
    VARIANT items[5];
    ULONG fetched = 0;
    // Asking for 5 of 3 items gives S_FALSE with three filled in, so the loop goes by fetched and
    // not by 5.
    EXPECT_EQ(e->Next(5, items, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 3u);
    for (ULONG i = 0; i < fetched; ++i) {
        EXPECT_EQ(items[i].vt, VT_DISPATCH);
        EXPECT_EQ(items[i].pdispVal, views[i]);
        VariantClear(&items[i]);
    }
    EXPECT_EQ(e->Next(1, items, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    // A null count is refused when two items are asked for; the calls below that pass null ask for
    // one.
    EXPECT_EQ(e->Next(2, items, nullptr), E_POINTER);
    EXPECT_EQ(e->Reset(), S_OK);
    EXPECT_EQ(e->Skip(2), S_OK);
    EXPECT_EQ(e->Next(1, items, nullptr), S_OK);
    EXPECT_EQ(items[0].pdispVal, views[2]);
    VariantClear(&items[0]);
    EXPECT_EQ(e->Reset(), S_OK);
    // Only three can be skipped, hence S_FALSE. The clone made next is taken from an enumerator
    // that has moved, and still starts at views[0].
    EXPECT_EQ(e->Skip(4), S_FALSE);
    IEnumVARIANT* clone = nullptr;
    ASSERT_EQ(e->Clone(&clone), S_OK);
    EXPECT_EQ(clone->Next(1, items, nullptr), S_OK);
    EXPECT_EQ(items[0].pdispVal, views[0]) << "a clone starts at the first View";
    VariantClear(&items[0]);
    // A viewport removed during the walk is left out; the walk ends safely.
    ASSERT_EQ(clone->Reset(), S_OK);
    ASSERT_EQ(clone->Next(1, items, nullptr), S_OK);
    VariantClear(&items[0]);
    // The list grows to four and shrinks back to three while the clone stands after its first
    // item.
    IDispatch* added = Take(Call(views_, u"Add"));
    ASSERT_EQ(Call(added, u"Delete").hr, S_OK);
    Drop(added);
    ULONG n = 0;
    while (clone->Next(1, items, &n) == S_OK && n == 1)
        VariantClear(&items[0]);
    clone->Release();
    e->Release();
    for (IDispatch*& v : views)
        Drop(v);
}

TEST_F(ViewsTest, RefreshAndInvalidateReachEveryView) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 40, 20);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (ViewportStruct* vp : vps_) {
        const RECT rect{0, 0, 40, 20};
        ViewportSetRect(vp, &rect);
        ViewportSetGDIStuff(vp, nullptr, dc, MM_TEXT);
    }
    HostRecordViewportCalls(true);
    EXPECT_EQ(Call(views_, u"Refresh").hr, S_OK);
    std::vector<ViewportStruct*> redrawn;
    // Other recorded calls are passed over; the DrawingRedraw calls left must name each viewport
    // once, in the collection's order.
    for (const HostViewportCall& c : HostTakeViewportCalls())
        if (c.function == "DrawingRedraw") redrawn.push_back(c.viewport);
    EXPECT_EQ(redrawn, (std::vector<ViewportStruct*>{vps_[0], vps_[1], vps_[2]}));
    IDispatch* nothing = nullptr;
    EXPECT_EQ(static_cast<Views*>(views_)->InvalidateObject(nothing), S_OK);
    HostRecordViewportCalls(false);
    // The viewports let go of the DC before it is deleted. The old bitmap is then selected back,
    // because a bitmap must not be deleted while it is still selected into a DC.
    for (ViewportStruct* vp : vps_)
        ViewportSetGDIStuff(vp, nullptr, nullptr, MM_TEXT);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

TEST_F(ViewsTest, ACollectionKeptLongerThanItsDrawing) {
    // The reference moves to kept, so TearDown's Drop finds null and does not release it twice.
    IDispatch* kept = views_;
    views_ = nullptr;
    CDrawingObject* object = static_cast<CDrawingObject*>(dwg_);
    // FinalRelease is called by hand: it ends the Drawing's work while dwg_ still holds its
    // reference, which TearDown gives up. The host's drawing stays open until then.
    object->FinalRelease();
    EXPECT_EQ(Code(Get(kept, u"Count")), E_UNEXPECTED);
    EXPECT_EQ(Code(Get(kept, u"Parent")), E_FAIL);
    kept->Release();
}

// ---- named views ------------------------------------------------------------------------------------

TEST_F(ViewsTest, NamedViewsAddAndBoundingBox) {
    IDispatch* named = Take(Get(dwg_, u"NamedViews"));
    ASSERT_NE(named, nullptr);
    const double before = Number(Get(named, u"Count"));
    auto r = Call(named, u"Add", {varianttest::Text(u"Plan"), R8(0), R8(0), R8(100), R8(50)});
    ASSERT_EQ(r.hr, S_OK);
    IDispatch* plan = Take(r);
    EXPECT_EQ(Number(Get(named, u"Count")), before + 1);
    BSTR name = nullptr;
    static_cast<NamedView*>(plan)->get_Name(&name);
    EXPECT_EQ(std::u16string(name), u"Plan");
    SysFreeString(name);
    IDispatch* box = Take(Get(plan, u"BoundingBox"));
    ASSERT_NE(box, nullptr);
    auto corner = [&](const char16_t* which) {
        IDispatch* v = Take(Get(box, which));
        std::vector<double> xyz;
        for (const char16_t* c : {u"X", u"Y", u"Z"})
            xyz.push_back(Number(Get(v, c)));
        Drop(v);
        return xyz;
    };
    // Add was given two points, (0, 0) and (100, 50), without a z; both corners read back with z
    // 0.
    EXPECT_EQ(corner(u"Min"), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(corner(u"Max"), (std::vector<double>{100, 50, 0}));
    // A box put takes x and y, never z.
    IDispatch* min = Take(Get(box, u"Min"));
    IDispatch* max = Take(Get(box, u"Max"));
    // The box is filled with z 5 and 7, so that the extents read below, (10, 20, 0) and (30, 40,
    // 0), show the put ignoring z rather than copying a zero.
    for (auto [v, xyz] : {std::pair{min, std::vector<double>{10, 20, 5}}, std::pair{max, std::vector<double>{30, 40, 7}}})
        for (int i = 0; i < 3; ++i)
            gx::ole::DispatchPut(v, i == 0 ? u"X" : i == 1 ? u"Y" : u"Z", R8(xyz[i]));
    EXPECT_EQ(static_cast<NamedView*>(plan)->put_BoundingBox(static_cast<BoundingBox*>(box)), S_OK);
    Drop(min);
    Drop(max);
    Drop(box);
    // The result is checked in the host's own viewport for the entry, found by table id, and not
    // through another BoundingBox.
    const LONG id = LONG(Number(Get(plan, u"_TableEntryID")));
    ExtentsStruct* e = ViewportGetExtents(ViewGetViewport(drawing_, id));
    EXPECT_EQ((std::vector<double>{ExtentsGetX1(e), ExtentsGetY1(e), ExtentsGetZ1(e), ExtentsGetX2(e),
                                   ExtentsGetY2(e), ExtentsGetZ2(e)}),
              (std::vector<double>{10, 20, 0, 30, 40, 0}));
    IDispatch* drawing = Take(Get(plan, u"Drawing"));
    EXPECT_EQ(HandleOf(drawing), HostHandleToI4(drawing_));
    Drop(drawing);
    // The pointer value 1 is not followed; it only shows that Duplicate nulls its output although
    // it answers E_NOTIMPL.
    NamedView* copy = reinterpret_cast<NamedView*>(1);
    EXPECT_EQ(static_cast<NamedView*>(plan)->Duplicate(nullptr, &copy), E_NOTIMPL);
    EXPECT_EQ(copy, nullptr);
    // The name in use again: the host refuses it.
    EXPECT_EQ(Code(Call(named, u"Add", {varianttest::Text(u"Plan"), R8(0), R8(0), R8(1), R8(1)})), E_FAIL);
    EXPECT_EQ(Call(plan, u"Delete").hr, S_OK);
    EXPECT_EQ(Number(Get(named, u"Count")), before);
    Drop(plan);
    Drop(named);
}

TEST_F(ViewsTest, NamedViewWithoutActiveViewportTakesTheDrawingsSpace) {
    // SetUp made a viewport active; it is taken away so that the new view must take its space mode
    // from the drawing, set to 0 next.
    HostDrawingSetActiveViewport(drawing_, nullptr);
    DrawingSetSpaceMode(drawing_, 0);
    IDispatch* named = Take(Get(dwg_, u"NamedViews"));
    IDispatch* view = Take(Call(named, u"Add", {varianttest::Text(u"Sheet"), R8(1), R8(2), R8(3), R8(4)}));
    ASSERT_NE(view, nullptr);
    const LONG id = LONG(Number(Get(view, u"_TableEntryID")));
    EXPECT_EQ(ViewportGetSpaceMode(ViewGetViewport(drawing_, id)), 0);
    Drop(view);
    Drop(named);
}

// A Vertex whose host vertex is none, and a box whose corners are such vertices.
struct NullHandleVertex : CComObject<CVertexObject> {
    // Success with handle 0, so a caller cannot rely on the HRESULT and has to check the handle
    // itself.
    STDMETHODIMP get__Handle(LONG* pVal) override {
        *pVal = 0;
        return S_OK;
    }
};
struct HollowBox : CComObject<CBoundingBoxObject> {
    STDMETHODIMP get_Max(IVertex** pVal) override { return Corner(pVal); }
    STDMETHODIMP get_Min(IVertex** pVal) override { return Corner(pVal); }
    // A new CComObject starts with a count of zero; the AddRef makes the one reference that the
    // caller has to release.
    static HRESULT Corner(IVertex** pVal) {
        auto* v = new NullHandleVertex;
        v->AddRef();
        *pVal = v;
        return S_OK;
    }
};

// The errors a named view gives without its box corners' vertices, its viewport or its drawing.
TEST_F(ViewsTest, NamedViewErrors) {
    IDispatch* named = Take(Get(dwg_, u"NamedViews"));
    IDispatch* plan = Take(Call(named, u"Add", {varianttest::Text(u"Plan"), R8(0), R8(0), R8(1), R8(1)}));
    ASSERT_NE(plan, nullptr);
    auto* view = static_cast<NamedView*>(plan);
    auto* hollow = new HollowBox;
    hollow->AddRef();
    EXPECT_EQ(view->put_BoundingBox(hollow), kBlank);
    EXPECT_EQ(gxtest_ErrorText(), "Vertex object is invalid.");
    hollow->Release();
    // The box is fetched while the entry exists, so the later failures come from the view and not
    // from the box.
    BoundingBox* box = nullptr;
    ASSERT_EQ(view->get_BoundingBox(&box), S_OK);
    EXPECT_EQ(view->put_BoundingBox(nullptr), E_POINTER);
    // An entry deleted: no viewport.
    ASSERT_EQ(view->Delete(), S_OK);
    EXPECT_EQ(view->put_BoundingBox(box), kBlank);
    EXPECT_EQ(gxtest_ErrorText(), "View object is invalid.");
    // The Drawing gone from its drawing: the collection has none.
    static_cast<CDrawingObject*>(dwg_)->FinalRelease();
    // The entry is still deleted here too, yet the text names the drawing: that check comes before
    // the one for the viewport.
    EXPECT_EQ(view->put_BoundingBox(box), kBlank);
    EXPECT_EQ(gxtest_ErrorText(), "Drawing object is invalid");
    BoundingBox* none = nullptr;
    EXPECT_EQ(view->get_BoundingBox(&none), kBlank);
    EXPECT_EQ(none, nullptr);
    NamedView* added = nullptr;
    EXPECT_EQ(static_cast<NamedViews*>(named)->Add(nullptr, 0, 0, 1, 1, &added), kBlank) << "deleted";
    box->Release();
    Drop(plan);
    Drop(named);
}

} // namespace views_test
