// The View object over a viewport of a drawing, its members called by name as a script calls them:
// deferred parameters against the calls the host records, conversions, zooming, space mode, layer
// sets, its life, redraws into bitmaps, metafiles and pictures checked by pixels and records, and
// drag outlines.
#include "bboxobj.h"
#include "grfobj.h"
#include "viewfixture.h"
#include "vptobj.h"

#include "hostfixture.h"
#include "varianttest.h"

#include <coredb/geometry.h>
#include <gxdispatch.h>
#include <gxwin.h>
#include <hostapp.h>
#include <olectl.h>
#include <windows.h>

#include <cmath>
#include <string>
#include <vector>

// Declared here so that the wrapper's life test can call it directly with a null out pointer,
// which it must answer with E_POINTER.
GX_EXPORT HRESULT VptHook(ViewportStruct* viewport, IUnknown* outer, IUnknown** out);

namespace view_test {

using gx::ole::DispatchCall;
using gx::ole::DispatchGet;
using gx::ole::DispatchResult;
using varianttest::Code;
using varianttest::I4;
using varianttest::R8;

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
// Stands for an untouched pixel: Expected answers it wherever no line runs, and the ink count
// leaves it out.
constexpr COLORREF kWhiteInk = RGB(255, 255, 255);
const HRESULT kDeleted = HRESULT(0x80040007u);

VARIANT Bool(bool on) {
    return varianttest::Boolean(on);
}

// A VT_ARRAY|VT_R8 VARIANT of the values (cleared by the caller).
VARIANT Doubles(const std::vector<double>& values) {
    VARIANT v;
    VariantInit(&v);
    // One dimension with lower bound 0. The drag outline members read such an array as x, y, z
    // triples, so nine values make three points.
    SAFEARRAY* a = SafeArrayCreateVector(VT_R8, 0, static_cast<ULONG>(values.size()));
    double* data = nullptr;
    SafeArrayAccessData(a, reinterpret_cast<void**>(&data));
    for (size_t i = 0; i < values.size(); ++i)
        data[i] = values[i];
    // The lock taken by SafeArrayAccessData must be dropped here, since an array that is still
    // locked cannot be destroyed and the caller's VariantClear would fail.
    SafeArrayUnaccessData(a);
    v.vt = VT_ARRAY | VT_R8;
    v.parray = a;
    return v;
}

// The host's viewport IHostView, as the owner of a View it hooks: counts its slots' calls.
struct HostViewOwner : IHostView {
    // Starts at 1 for the test's own hold on an object that lives on the stack. A test that reads
    // 1 again at its end knows that the hooked View gave back every reference it took.
    ULONG refs = 1;
    int refreshes = 0;
    std::vector<LONG> layerSets;
    STDMETHODIMP QueryInterface(REFIID iid, void** ppv) override {
        // Answers IID_IHostView alone; even IID_IUnknown is refused, with the out pointer set to
        // null.
        if (IsEqualIID(iid, IID_IHostView)) {
            *ppv = static_cast<IHostView*>(this);
            ++refs;
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    // Only counts and never deletes, because the object is a local variable of the test.
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP Refresh() override {
        ++refreshes;
        return S_OK;
    }
    STDMETHODIMP _slot4() override { return S_OK; }
    STDMETHODIMP _slot5() override { return S_OK; }
    // Keeps the ids in call order, so a test can compare the whole list and see both the value and
    // that it was sent once.
    STDMETHODIMP SetLayerSet(LONG id) override {
        layerSets.push_back(id);
        return S_OK;
    }
};

// Ends the recording of a metafile context and answers its bytes.
std::vector<BYTE> CloseToBytes(HDC dc) {
    // CloseMetaFile ends the context itself, so the caller must not use or delete dc afterwards
    // and has to take it off the viewport.
    HMETAFILE metafile = CloseMetaFile(dc);
    // The first call, without a buffer, only answers the size; the second fills the vector. The
    // bytes are a copy, so the metafile can be deleted before they are returned.
    std::vector<BYTE> bytes(GetMetaFileBitsEx(metafile, 0, nullptr));
    GetMetaFileBitsEx(metafile, UINT(bytes.size()), bytes.data());
    DeleteMetaFile(metafile);
    return bytes;
}

// A packed 24-bit DIB's pixel (x, y from the top).
COLORREF DibPixel(const std::vector<BYTE>& dib, int x, int y) {
    BITMAPINFOHEADER h;
    // Copied out rather than read through a cast pointer, as the bytes carry no promise of
    // alignment for the header.
    std::memcpy(&h, dib.data(), sizeof h);
    // Rows are padded to a multiple of four bytes: a width of 200 gives 600 bytes and needs no
    // padding, while a width of 201 gives 603 and is stored as 604.
    const size_t stride = (size_t(h.biWidth) * 3 + 3) & ~size_t{3};
    // The rows run from the bottom up, so y = 0 is the last one stored: with a height of 100 it is
    // row 99. The pixels follow the header at once, since a 24-bit DIB without masks or palette
    // has no colour table. Neither x nor y is checked against the size.
    const BYTE* p = dib.data() + h.biSize + size_t(h.biHeight - 1 - y) * stride + size_t(x) * 3;
    // A 24-bit pixel is stored as blue, green, red, so the bytes are turned round to make a
    // COLORREF.
    return RGB(p[2], p[1], p[0]);
}

// Copies the array out, so the VARIANT may be cleared afterwards. Another type or a null array
// gives an empty vector, which the callers catch by checking the size before they read a header.
std::vector<BYTE> Bytes(const VARIANT& v) {
    std::vector<BYTE> out;
    if (v.vt != (VT_ARRAY | VT_UI1) || !v.parray) return out;
    BYTE* data = nullptr;
    SafeArrayAccessData(v.parray, reinterpret_cast<void**>(&data));
    out.assign(data, data + v.parray->rgsabound[0].cElements);
    SafeArrayUnaccessData(v.parray);
    return out;
}

// The records of a metafile: (function, parameter words).
struct MetaRecord {
    WORD function;
    // Signed, because coordinates may be negative. A metafile stores the parameters of a call in
    // reverse order, so a move has y in params[0] and x in params[1].
    std::vector<SHORT> params;
};
// Walks the records by their own sizes, counted in 16-bit words. A record is two words of size,
// one word of function and then its parameters; the closing record, of size 3 and function 0, is
// answered like the others.
std::vector<MetaRecord> MetaRecords(const std::vector<BYTE>& bytes) {
    std::vector<MetaRecord> records;
    auto word = [&](size_t i) { return WORD(bytes[2 * i] | (bytes[2 * i + 1] << 8)); };
    // The metafile header takes 9 words, or 18 bytes, so the first record starts at word 9.
    size_t at = 9;
    // Goes on only while a whole record head of three words is left, so a buffer that is empty or
    // cut short ends the walk without a read past its end.
    while (2 * (at + 3) <= bytes.size()) {
        // The size is a double word with its low word first.
        const DWORD size = word(at) | (DWORD(word(at + 1)) << 16);
        MetaRecord r{word(at + 2), {}};
        // Stops at the record's size or at the end of the bytes, whichever comes first, so a size
        // that is too large cannot lead the read outside the buffer.
        for (DWORD k = 3; k < size && 2 * (at + k + 1) <= bytes.size(); ++k)
            r.params.push_back(static_cast<SHORT>(word(at + k)));
        records.push_back(r);
        // A size below 3 does not even cover the record's head, and a size of 0 would keep the
        // walk on the same spot for ever. The record is still answered, as it was added before
        // this test.
        if (size < 3) break;
        at += size;
    }
    return records;
}

// Adds the helpers the tests share to the fixture's view_, vp_, drawing_ and app. Put and Call
// reach members by name through IDispatch, while the tests also call view_ directly where they
// need raw pointers or the untouched HRESULT.
class ViewTest : public ViewFixture {
protected:
    void SetUp() override {
        ViewFixture::SetUp();
        // Switched on after the base fixture is set up. The record goes on growing until
        // HostTakeViewportCalls empties it, so a test takes once before the step it wants to look
        // at.
        HostRecordViewportCalls(true);
    }
    // Takes over the value: it is cleared after the put, so a caller hands in a fresh VARIANT and
    // must not clear or use it again.
    DispatchResult Put(const char16_t* name, VARIANT value) {
        auto r = gx::ole::DispatchPut(view_, name, value);
        VariantClear(&value);
        return r;
    }
    // The vector is a copy but its VARIANTs are shallow, so clearing them frees what the caller's
    // arguments own. Pass temporaries.
    DispatchResult Call(const char16_t* name, std::vector<VARIANT> args = {}) {
        auto r = DispatchCall(view_, name, DISPATCH_METHOD, args);
        for (VARIANT& v : args)
            VariantClear(&v);
        return r;
    }
    double GetR8(const char16_t* name) {
        auto r = DispatchGet(view_, name);
        EXPECT_EQ(r.hr, S_OK) << gx::WideToAnsi(name);
        // Converted in place, so members that answer an integer can be compared with the same
        // doubles as those that answer a real.
        VariantChangeType(&r.value, &r.value, 0, VT_R8);
        return r.value.dblVal;
    }
    // Adds a line from the first point to the second to the drawing's model. The direction matters
    // to the pixel tests, because GDI leaves out a line's last pixel. The pointer returned can be
    // used to dispose the line again.
    GraphicStruct* Line(double x1, double y1, double x2, double y2, COLORREF colour) {
        GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
        for (auto [x, y] : {std::pair{x1, y1}, std::pair{x2, y2}}) {
            VertexStruct* v = VertexNewEx(x, y, 0);
            GraphicVertexAdd(g, v);
            VertexDispose(&v);
        }
        GraphicSetPenColor(g, colour);
        GraphicAdd(DrawingGetModelRoot(drawing_), g);
        return g;
    }
    // The viewport on a new 200 x 100 window of the class; a pixel a view unit when asked.
    HWND ShowOnWindow(const char* className, bool pixelPerUnit) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = className;
        // The result is not looked at. When a second test in the same process asks for the same
        // class name, the registration fails and the window is made from the class already there.
        RegisterClassA(&wc);
        // A popup without border or caption, so its client area is the full 200 x 100 pixels that
        // the tests count on.
        HWND window =
            CreateWindowExA(0, className, "", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
        EXPECT_NE(window, nullptr);
        ViewportSetGDIStuff(vp_, window, nullptr, MM_TEXT);
        // 200 x 100 units on 200 x 100 pixels: screen x equals view x, and screen y is 100 minus
        // view y.
        if (pixelPerUnit) ViewportSetExtentsEx(vp_, 0, 0, 0, 200, 100, 0, VIEWPORT_EXTENTS_MODEL);
        return window;
    }
    // Takes the window off the viewport before destroying it, so the viewport never holds the
    // handle of a dead window.
    void LeaveWindow(HWND window) {
        ViewportSetGDIStuff(vp_, nullptr, nullptr, MM_TEXT);
        DestroyWindow(window);
    }
    // The calls of one function the host recorded since the last take.
    static std::vector<HostViewportCall> Taken(const char* function, std::vector<HostViewportCall>& all) {
        // Only filters the calls that the caller has already taken, keeping their order, so
        // several functions can be picked out of one take.
        std::vector<HostViewportCall> out;
        for (const HostViewportCall& c : all)
            if (c.function == function) out.push_back(c);
        return out;
    }

};

// Each case puts its values with Update off and sees that the host hears nothing, then finishes
// and counts what arrives: at most one call for the rectangle, one for the extents, and exactly
// one redraw.
TEST_F(ViewTest, DeferredParametersReachTheHostTogether) {
    struct Put1 {
        const char16_t* name;
        double value;
    };
    struct Case {
        const char* what;
        bool update;
        std::vector<Put1> puts;
        const char16_t* get; // read after the puts (null: none)
        double got;
        const char16_t* finish; // "Update" (put True) or "ZoomToExtents"
        int rects;
        std::vector<double> extents; // the one ViewportSetExtentsEx call, empty: none
    };
    // Every case starts from the view 0, 0 to 20, 10. Left 5 with width 30 gives the right side 35
    // while the height stays 10. Top 8 with height 4 gives the bottom 4, so the top holds and the
    // bottom moves. Left 1 alone keeps the width of 20 and gives 21. A get, and likewise a zoom,
    // throws the pending left away; the zoom of an empty drawing then sets a unit square about the
    // origin.
    const std::vector<Case> cases = {
        {"a get drops the pending value", false, {{u"ViewLeft", 5}}, u"ViewLeft", 0, u"Update", 0, {}},
        {"left and width in one call", false, {{u"ViewLeft", 5}, {u"ViewWidth", 30}}, nullptr, 0, u"Update", 0,
         {5, 0, 0, 35, 10, 0}},
        {"top and height keep the top", false, {{u"ViewTop", 8}, {u"ViewHeight", 4}}, nullptr, 0, u"Update", 0,
         {0, 4, 0, 20, 8, 0}},
        {"screen before view", false, {{u"ScreenWidth", 100}, {u"ViewLeft", 1}}, nullptr, 0, u"Update", 1,
         {1, 0, 0, 21, 10, 0}},
        {"zoom of an empty drawing", false, {{u"ViewLeft", 5}}, nullptr, 0, u"ZoomToExtents", 0,
         {-0.5, -0.5, 0, 0.5, 0.5, 0}},
    };
    HDC dc = CreateCompatibleDC(nullptr);
    ViewportSetGDIStuff(vp_, nullptr, dc, MM_TEXT);
    for (const Case& c : cases) {
        // Extents and rectangle are set back for each case, since the case before has changed
        // them.
        ViewportSetExtentsEx(vp_, 0, 0, 0, 20, 10, 0, VIEWPORT_EXTENTS_MODEL);
        const RECT rect{0, 0, 200, 100};
        ViewportSetRect(vp_, &rect);
        EXPECT_EQ(Put(u"Update", Bool(c.update)).hr, S_OK) << c.what;
        // Empties the record, so the calls made while preparing the case are not counted as the
        // View's.
        HostTakeViewportCalls();
        for (const Put1& p : c.puts)
            EXPECT_EQ(Put(p.name, R8(p.value)).hr, S_OK) << c.what;
        auto waiting = HostTakeViewportCalls();
        EXPECT_TRUE(waiting.empty()) << c.what << ": nothing reaches the host while Update is off";
        if (c.get) {
            EXPECT_EQ(GetR8(c.get), c.got) << c.what;
        }
        if (std::u16string(c.finish) == u"Update")
            EXPECT_EQ(Put(u"Update", Bool(true)).hr, S_OK) << c.what;
        else
            EXPECT_EQ(Call(c.finish).hr, S_OK) << c.what;
        auto calls = HostTakeViewportCalls();
        EXPECT_EQ(Taken("ViewportSetRect", calls).size(), size_t(c.rects)) << c.what;
        const auto extents = Taken("ViewportSetExtentsEx", calls);
        // With a value dropped by a get, turning Update on must send no extents at all, though it
        // still redraws.
        if (c.extents.empty()) {
            EXPECT_TRUE(extents.empty()) << c.what;
        } else if (extents.size() != 1) {
            ADD_FAILURE() << c.what << ": " << extents.size() << " extents calls";
        } else {
            for (int i = 0; i < 6; ++i)
                EXPECT_DOUBLE_EQ(extents[0].values[i], c.extents[size_t(i)]) << c.what << " value " << i;
        }
        // Holds for both ways of finishing: putting Update to True and ZoomToExtents each redraw
        // exactly once.
        EXPECT_EQ(Taken("DrawingRedraw", calls).size(), 1u) << c.what << ": one refresh";
        // Update was put to False at the start of the case, so after ZoomToExtents this shows that
        // the zoom turned it on again by itself.
        auto update = DispatchGet(view_, u"Update");
        EXPECT_EQ(update.value.boolVal, VARIANT_TRUE) << c.what;
    }
    // Detached before the DC is deleted, so the viewport is not left with a dead handle.
    ViewportSetGDIStuff(vp_, nullptr, nullptr, MM_TEXT);
    DeleteDC(dc);
}

// A fraction is cut towards zero, so 10.9 becomes 10 and -10.9 becomes -10, not -11. 16000 is
// still accepted, while -16000.5 is refused rather than cut to -16000. NaN needs a case of its own
// because it compares false with any limit.
TEST_F(ViewTest, ScreenPutsCheckRangeAndTruncate) {
    struct Case {
        double value;
        HRESULT hr;
        double stored;
    };
    const double inf = HUGE_VAL;
    for (const Case& c : std::vector<Case>{{16000, S_OK, 16000},
                                           {-16000.5, E_INVALIDARG, 0},
                                           {10.9, S_OK, 10},
                                           {-10.9, S_OK, -10},
                                           {NAN, E_INVALIDARG, 0},
                                           {inf, E_INVALIDARG, 0},
                                           {-inf, E_INVALIDARG, 0}}) {
        // Puts the width back to 200, the value a refused put must leave untouched.
        const RECT rect{0, 0, 200, 100};
        ViewportSetRect(vp_, &rect);
        EXPECT_EQ(Code(Put(u"ScreenWidth", R8(c.value))), c.hr) << c.value;
        EXPECT_EQ(GetR8(u"ScreenWidth"), c.hr == S_OK ? c.stored : 200) << c.value;
    }
}

// The members are called on the interface itself and not by name, so that the null pointer reaches
// the method as it is. Where there are several outs, only one is null, and that must be enough to
// refuse the call.
TEST_F(ViewTest, NullOutsAndArgumentsReportInvalidPointer) {
    double x = 0, y = 0, z = 0;
    EXPECT_EQ(view_->get_SpaceMode(nullptr), E_POINTER);
    EXPECT_EQ(view_->get_ExternalView(nullptr), E_POINTER);
    EXPECT_EQ(view_->WorldToView(1, 2, 3, &x, nullptr, &z), E_POINTER);
    EXPECT_EQ(view_->WorldToView(1, 2, 3, &x, &y, nullptr), E_POINTER);
    EXPECT_EQ(view_->ViewToWorld(1, 2, 3, nullptr, &y, &z), E_POINTER);
    EXPECT_EQ(view_->put_Camera(nullptr), E_POINTER);
    EXPECT_EQ(view_->ScreenToView(0, 0, &x, nullptr), E_POINTER);
    EXPECT_EQ(view_->ZoomToNamedView(nullptr), E_POINTER);
    EXPECT_EQ(view_->put__Matrix(nullptr), E_POINTER);
}

TEST_F(ViewTest, ConversionsRoundTripAndTellVisibility) {
    // 20 x 10 units in 200 x 100 pixels: ten pixels a unit, y flipped.
    struct Case {
        double x, y, sx, sy;
    };
    // Screen x is ten times view x, and screen y is ten times (10 - y): view (2.5, 7.5) gives (25,
    // 25), and the top left corner (0, 10) gives (0, 0).
    for (const Case& c : std::vector<Case>{{0, 10, 0, 0}, {20, 0, 200, 100}, {10, 5, 100, 50}, {2.5, 7.5, 25, 25}}) {
        double sx = -1, sy = -1, vx = -1, vy = -1;
        ZEMO_BOOL visible = 0;
        EXPECT_EQ(view_->ViewToScreen(c.x, c.y, &sx, &sy, &visible), S_OK);
        EXPECT_NEAR(sx, c.sx, 1e-9);
        EXPECT_NEAR(sy, c.sy, 1e-9);
        EXPECT_EQ(visible, -1) << "edges are inside";
        EXPECT_EQ(view_->ScreenToView(sx, sy, &vx, &vy), S_OK);
        EXPECT_NEAR(vx, c.x, 1e-9);
        EXPECT_NEAR(vy, c.y, 1e-9);
    }
    struct Edge {
        double x, y;
        ZEMO_BOOL visible;
    };
    // Visibility has a small tolerance: 0.005 units outside an edge still counts as inside and
    // 0.02 does not. At ten pixels a unit that is 0.05 and 0.2 of a pixel.
    for (const Edge& e : std::vector<Edge>{{20.005, 5, -1}, {20.02, 5, 0}, {-0.005, 5, -1}, {5, 10.005, -1},
                                           {5, -0.02, 0}}) {
        double sx = 0, sy = 0;
        // Starts at 1, which is neither of the two answers -1 and 0, so a method that left it
        // unwritten would be noticed.
        ZEMO_BOOL visible = 1;
        EXPECT_EQ(view_->ViewToScreen(e.x, e.y, &sx, &sy, &visible), S_OK);
        EXPECT_EQ(visible, e.visible) << e.x << ", " << e.y;
    }
    // A work plane turned a quarter about z: its x axis lies along the view's y axis.
    MatrixStruct* turn = MatrixRotateZEx(nullptr, M_PI / 2);
    WorkPlaneSetMatrix(drawing_, turn);
    MatrixDispose(&turn);
    double x = 0, y = 0, z = 0, bx = 0, by = 0, bz = 0;
    EXPECT_EQ(view_->WorldToView(1, 0, 0, &x, &y, &z), S_OK);
    EXPECT_NEAR(x, 0, 1e-12);
    // Only the length along y is checked, as the sign depends on which way the turn is applied.
    // The way back below must lead to (1, 0) in either case.
    EXPECT_NEAR(std::fabs(y), 1, 1e-12);
    EXPECT_EQ(view_->ViewToWorld(x, y, z, &bx, &by, &bz), S_OK);
    EXPECT_NEAR(bx, 1, 1e-12);
    EXPECT_NEAR(by, 0, 1e-12);
}

TEST_F(ViewTest, ZoomToNamedViewByIndexNameAndType) {
    ViewportStruct* settings = ViewportNewEx(nullptr, 0);
    ViewportSetExtentsEx(settings, 1, 2, 0, 3, 4, 0, VIEWPORT_EXTENTS_MODEL);
    TableStruct* views = ViewGetHandle(drawing_);
    // Counted before the two views are added, hence the 2. As indexes start at 0, this total is
    // the first index past the end.
    const LONG total = TableCount(views) + 2;
    NamedViewNew(drawing_, "first", settings);
    // The same settings are changed and used again for the second view. The first must keep its
    // own left side of 1, which the index case below checks.
    ViewportSetExtentsEx(settings, 5, 6, 0, 9, 8, 0, VIEWPORT_EXTENTS_MODEL);
    NamedViewNew(drawing_, "second", settings);
    ViewportDispose(&settings);
    // Where "first" stands in the walk of the drawing's views.
    LONG before = 0;
    HostPosition position{};
    // Counts the entries that come before "first" and does not assume that the table is walked in
    // the order of creation.
    for (TableEntry e = TableEntryFirst(views, &position); e; e = TableEntryNext(views, &position), ++before) {
        char name[16] = {};
        TableEntryGetName(views, e, name, sizeof name);
        if (std::string(name) == "first") break;
    }
    VARIANT byName;
    VariantInit(&byName);
    byName.vt = VT_BSTR;
    // The cases hold shallow copies of this VARIANT, all sharing the one string, so it is cleared
    // once after the loop and never through a case.
    byName.bstrVal = SysAllocString(u"second");
    VARIANT object;
    VariantInit(&object);
    object.vt = VT_DISPATCH;
    // Stored without AddRef, so this VARIANT must not be cleared: that would release a reference
    // the test does not own.
    object.pdispVal = view_;
    struct Case {
        const char* what;
        VARIANT arg;
        HRESULT hr;
        double left;
    };
    const std::vector<Case> cases = {
        {"index of the first", I4(before), S_OK, 1},
        {"a name", byName, S_OK, 5},
        {"past the end", I4(total), E_FAIL, 0},
        {"negative", I4(-1), E_INVALIDARG, 0},
        {"an object that is no NamedView", object, DISP_E_TYPEMISMATCH, 0},
        {"a real", R8(1), DISP_E_TYPEMISMATCH, 0},
    };
    // Taken by value because ZoomToNamedView wants a VARIANT it may write to, while the cases are
    // const.
    for (Case c : cases) {
        HostTakeViewportCalls();
        EXPECT_EQ(view_->ZoomToNamedView(&c.arg), c.hr) << c.what;
        auto calls = HostTakeViewportCalls();
        auto extents = Taken("ViewportSetExtentsEx", calls);
        if (c.hr == S_OK) {
            // Asserts, because the next line reads the first element.
            ASSERT_EQ(extents.size(), 1u) << c.what;
            EXPECT_EQ(extents[0].values[0], c.left) << c.what;
        }
    }
    VariantClear(&byName);
}

TEST_F(ViewTest, PaperThenModelGivesTheCameraBack) {
    // Makes a camera at (x, 0, 10) that looks straight down at (x, 0, 0), so x alone tells one
    // camera from another.
    auto camera = [](double x) {
        CameraStruct* c = CameraNewEx(nullptr, 0);
        VertexStruct* from = VertexNewEx(x, 0, 10);
        VertexStruct* to = VertexNewEx(x, 0, 0);
        CameraSetParameters(c, from, to, nullptr);
        VertexDispose(&from);
        VertexDispose(&to);
        return c;
    };
    // Two ways back to model space: the viewport has meanwhile been given another camera, at -3,
    // or it has none. Both must end with the camera at 7 that was there before paper space.
    for (bool lost : {false, true}) {
        ViewportSetCamera(vp_, camera(7));
        EXPECT_EQ(Put(u"SpaceMode", I4(zemoPaperSpace)).hr, S_OK);
        // Going to paper space takes both the camera and its matrix off the viewport; the View has
        // to remember the settings for the way back.
        EXPECT_EQ(ViewportGetCamera(vp_), nullptr);
        EXPECT_EQ(ViewportGetMatrix(vp_), nullptr);
        EXPECT_EQ(ViewportRecPaperSpaceID(vp_), DrawingGetActivePaperSpace(drawing_));
        auto mode = DispatchGet(view_, u"SpaceMode");
        EXPECT_EQ(mode.value.lVal, zemoPaperSpace);
        if (!lost) ViewportSetCamera(vp_, camera(-3)); // a camera of its own receives the settings
        EXPECT_EQ(Put(u"SpaceMode", I4(zemoModelSpace)).hr, S_OK);
        ASSERT_NE(ViewportGetCamera(vp_), nullptr) << lost;
        EXPECT_DOUBLE_EQ(CameraGetPositionX(ViewportGetCamera(vp_)), 7) << lost;
    }
    // A View without a camera cannot be asked for one.
    ViewportSetCamera(vp_, nullptr);
    // With the camera gone, asking for the interface and reading the property give the same error.
    // The View must not make up a camera.
    ICamera* c = nullptr;
    EXPECT_EQ(view_->QueryInterface(IID_ICamera, reinterpret_cast<void**>(&c)), kDeleted); // OLE_E_BLANK
    EXPECT_EQ(Code(DispatchGet(view_, u"Camera")), kDeleted);
}

// A View on its own writes the set into its viewport. A View hooked into a host object passes the
// id to that object's SetLayerSet and leaves the viewport alone.
TEST_F(ViewTest, LayerSetsOnBothRoads) {
    const LONG members[] = {0};
    const TableEntry set = LayerSetNew(drawing_, "plan", members);
    ASSERT_NE(set, 0);
    EXPECT_EQ(Put(u"LayersSetID", I4(set)).hr, S_OK);
    EXPECT_EQ(ViewportRecLayerSetID(vp_), set);
    // Id 0 is accepted and takes the set off again, whereas an id that names no set is refused.
    EXPECT_EQ(Put(u"LayersSetID", I4(0)).hr, S_OK);
    EXPECT_EQ(ViewportRecLayerSetID(vp_), 0);
    EXPECT_EQ(Code(Put(u"LayersSetID", I4(set + 1000))), E_INVALIDARG);

    // Hooked into the host's viewport object, the View asks it to show the set.
    HostViewOwner owner;
    ViewportStruct* hosted = ViewportNewEx(nullptr, 0);
    ViewportSetDrawing(hosted, drawing_);
    IUnknown* unknown = nullptr;
    // The hook is asked for IUnknown, and View is then queried from that. A direct request for
    // another interface is refused, as the test of the wrapper's life shows.
    ASSERT_EQ(HookView(&owner, IID_IUnknown, &unknown, hosted), S_OK);
    View* view = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_View, reinterpret_cast<void**>(&view)), S_OK);
    EXPECT_EQ(view->put_LayersSetID(set), S_OK);
    EXPECT_EQ(owner.layerSets, std::vector<LONG>{set});
    // The hosted viewport keeps 0: showing the set is left wholly to the owner, which has recorded
    // the request.
    EXPECT_EQ(ViewportRecLayerSetID(hosted), 0);
    view->Release();
    unknown->Release();
    ViewportDispose(&hosted);
    // Checked after both references are released and the viewport is disposed: by then nothing may
    // still hold the owner.
    EXPECT_EQ(owner.refs, 1u);
}

TEST_F(ViewTest, LifeOfTheWrapper) {
    IUnknown* out = nullptr;
    EXPECT_EQ(VptHook(vp_, nullptr, nullptr), E_POINTER);
    HostViewOwner owner;
    EXPECT_EQ(HookView(&owner, IID_IDispatch, &out, vp_), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    // One wrapper per viewport, handed out without a reference.
    CViewObject* again = nullptr;
    EXPECT_EQ(ViewObjectFromHost(vp_, &again, FALSE, app), S_OK);
    // Cast to View first, so that two pointers to the same interface are compared.
    EXPECT_EQ(static_cast<View*>(again), view_);
    // A viewport that belongs to no drawing gets no wrapper.
    ViewportStruct* bare = ViewportNewEx(nullptr, 0);
    EXPECT_EQ(ViewObjectFromHost(bare, &again, FALSE, app), E_FAIL);
    ViewportDispose(&bare);

    // Delete disposes the viewport; the View learns of it and answers ObjectDeleted.
    EXPECT_EQ(Call(u"Delete").hr, S_OK);
    // The viewport is gone with Delete, so the fixture's pointer is cleared before anything can
    // use it again.
    vp_ = nullptr;
    for (const char16_t* member : {u"ViewLeft", u"ScreenWidth", u"DC", u"HWND", u"Update", u"_Matrix",
                                   u"LayersSetID", u"Drawing", u"AutoRedraw", u"SpaceMode"})
        EXPECT_EQ(Code(DispatchGet(view_, member)), kDeleted) << gx::WideToAnsi(member);
    EXPECT_EQ(Code(Call(u"Refresh")), kDeleted);
    EXPECT_EQ(Code(Call(u"ZoomToExtents")), kDeleted);
    EXPECT_EQ(Code(Put(u"ViewLeft", R8(1))), kDeleted);
    // These members work without the viewport: the name can still be put and read, and the
    // application answered. AutoRedraw can still be put, though reading it in the list above
    // reports the deletion.
    EXPECT_EQ(Put(u"Name", varianttest::Text(u"kept")).hr, S_OK);
    auto name = DispatchGet(view_, u"Name");
    EXPECT_EQ(std::u16string(name.value.bstrVal), u"kept");
    EXPECT_EQ(Put(u"AutoRedraw", Bool(false)).hr, S_OK);
    EXPECT_EQ(DispatchGet(view_, u"Application").hr, S_OK);
}

// The drawing's ActiveView and the application's _VDispatch reach the same viewport by different
// roads and must hand out the same View object, not two wrappers.
TEST_F(ViewTest, ActiveViewAndVDispatchFindTheOneView) {
    ViewportStruct* settings = ViewportNewEx(nullptr, 0);
    HostDrawingSetActiveViewport(drawing_, settings);
    ViewportDispose(&settings);
    // Read back from the drawing and not taken from settings, which has just been disposed.
    ViewportStruct* active = DrawingGetActiveViewport(drawing_);
    IDrawing* drawing = nullptr;
    ASSERT_EQ(DrawingDispatchFromHost(drawing_, &drawing, TRUE, app), S_OK);
    // The drawing is handed out without a reference, so the test takes its own here and releases
    // it at the end.
    drawing->AddRef();
    View* first = nullptr;
    ASSERT_EQ(drawing->get_ActiveView(&first), S_OK);
    View* second = nullptr;
    IDrawing* parent = nullptr;
    ASSERT_EQ(app->_VDispatch(HostHandleToI4(active), &second, &parent), S_OK);
    EXPECT_EQ(first, second);
    EXPECT_EQ(parent, drawing);
    // The missing out pointer is reported before the handle is judged: 0 is an invalid handle too,
    // but the answer is E_POINTER.
    EXPECT_EQ(app->_VDispatch(0, nullptr, nullptr), E_POINTER);
    // Starts as a pointer that is not null, so the check below proves that a failed call clears
    // it.
    View* none = reinterpret_cast<View*>(1);
    EXPECT_EQ(app->_VDispatch(0, &none, nullptr), E_INVALIDARG) << "a handle naming no viewport";
    EXPECT_EQ(none, nullptr);
    // Each call gave a reference of its own, so the one View is released twice, once through each
    // pointer.
    second->Release();
    parent->Release();
    first->Release();
    HostDrawingSetActiveViewport(drawing_, nullptr);
    EXPECT_EQ(drawing->get_ActiveView(&first), E_UNEXPECTED);
    drawing->Release();
}

// Puts a red level line and a blue upright line into the drawing. Their quarter-unit offsets place
// them in the middle of a pixel, at screen y 47.5 and x 102.5, so a small rounding error cannot
// move them to the next row or column.
class ViewPixels : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        Line(2, 5.25, 18, 5.25, kRed);
        Line(10.25, 1, 10.25, 9, kBlue);
    }
    // What a first draw leaves at (x, y): the lines on the rows and columns ViewToScreen gives.
    COLORREF Expected(int x, int y) {
        double sx = 0, sy = 0, ex = 0, ey = 0;
        // Asks the View for the positions instead of writing pixel numbers down, so the drawing
        // and the conversion are checked against each other.
        view_->ViewToScreen(10.25, 9, &sx, &sy, nullptr);
        view_->ViewToScreen(10.25, 1, &ex, &ey, nullptr);
        // Blue is tested first because its line was added last and covers the crossing at (102,
        // 47). It runs upwards from screen y 90 to 10 and GDI leaves out the last pixel, so row 10
        // is excluded and row 90 belongs to it.
        if (x == int(std::floor(sx)) && y > int(std::floor(sy)) && y <= int(std::floor(ey))) return kBlue;
        view_->ViewToScreen(2, 5.25, &sx, &sy, nullptr);
        view_->ViewToScreen(18, 5.25, &ex, &ey, nullptr);
        // The red line runs from left to right, screen x 20 to 180, so column 20 is drawn and
        // column 180 is the one left out.
        if (y == int(std::floor(sy)) && x >= int(std::floor(sx)) && x < int(std::floor(ex))) return kRed;
        return kWhiteInk;
    }
    // The order is fixed: opening puts a bitmap's DC on the viewport, Refresh draws into it, and
    // closing answers the packed DIB and gives the old DC back.
    std::vector<BYTE> DrawToDib() {
        LONG dc = 0;
        EXPECT_EQ(view_->OpenBitmapDC(&dc), S_OK);
        EXPECT_EQ(view_->Refresh(), S_OK);
        VARIANT bits;
        // The VARIANT must be empty on entry, since CloseBitmapBitsDC refuses one that already
        // holds a value.
        VariantInit(&bits);
        EXPECT_EQ(view_->CloseBitmapBitsDC(&bits), S_OK);
        std::vector<BYTE> dib = Bytes(bits);
        VariantClear(&bits);
        return dib;
    }
};

TEST_F(ViewPixels, BitmapBitsHoldTheLinesWhereViewToScreenPutsThem) {
    const std::vector<BYTE> dib = DrawToDib();
    ASSERT_GE(dib.size(), sizeof(BITMAPINFOHEADER));
    BITMAPINFOHEADER h;
    std::memcpy(&h, dib.data(), sizeof h);
    EXPECT_EQ(h.biWidth, 200);
    EXPECT_EQ(h.biHeight, 100); // bottom-up
    int wrong = 0, ink = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            const COLORREF want = Expected(x, y);
            ink += want != kWhiteInk;
            // Counts every wrong pixel but describes only the first four, so that a shifted
            // picture does not flood the output.
            if (DibPixel(dib, x, y) != want && ++wrong < 5)
                ADD_FAILURE() << x << ", " << y << ": " << std::hex << DibPixel(dib, x, y);
        }
    EXPECT_EQ(wrong, 0);
    // Guards against an empty expectation, which a blank bitmap would meet: the lines cover 160 +
    // 80 - 1 = 239 pixels, the crossing counted once.
    EXPECT_GT(ink, 200);
}

TEST_F(ViewPixels, PicturesOfTheBitmapAndTheMetafile) {
    LONG dc = 0;
    ASSERT_EQ(view_->OpenBitmapDC(&dc), S_OK);
    ASSERT_EQ(view_->Refresh(), S_OK);
    IDispatch* picture = nullptr;
    ASSERT_EQ(view_->CloseBitmapPictDC(&picture), S_OK);
    EXPECT_EQ(ViewportGetDC(vp_), nullptr) << "the viewport's DC is restored";
    auto type = DispatchGet(picture, u"Type");
    EXPECT_EQ(type.value.lVal, PICTYPE_BITMAP);
    auto width = DispatchGet(picture, u"Width");
    // Pictures give their size in hundredths of a millimetre. 200 pixels at 96 to the inch are 200
    // * 2540 / 96 = 5291.67, which MulDiv rounds to 5292.
    EXPECT_EQ(width.value.lVal, MulDiv(200, 2540, 96));
    auto handle = DispatchGet(picture, u"Handle");
    // The handle comes as a signed 32-bit number. Going through uint32_t keeps a negative value
    // from being sign-extended when the pointer is 64 bits wide.
    HBITMAP bitmap = reinterpret_cast<HBITMAP>(static_cast<uintptr_t>(static_cast<uint32_t>(handle.value.lVal)));
    ASSERT_EQ(GetObjectType(bitmap), DWORD(OBJ_BITMAP));
    // The picture's bitmap holds the same pixels.
    HDC memory = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 200, 100, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    BYTE* bits = nullptr;
    HBITMAP section = CreateDIBSection(memory, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
    HGDIOBJ old = SelectObject(memory, section);
    HDC source = CreateCompatibleDC(nullptr);
    HGDIOBJ sourceOld = SelectObject(source, bitmap);
    // The blit turns whatever format the picture's bitmap has into the 24-bit section, whose bytes
    // can be compared directly.
    BitBlt(memory, 0, 0, 200, 100, source, 0, 0, SRCCOPY);
    // The bitmap has to leave the DC before the picture is released, because GDI does not delete a
    // bitmap that is still selected.
    SelectObject(source, sourceOld);
    DeleteDC(source);
    // GDI may batch its calls, so they are flushed before the section's memory is read directly.
    GdiFlush();
    int wrong = 0;
    const size_t stride = (200 * 3 + 3) & ~size_t{3};
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            const BYTE* p = bits + size_t(99 - y) * stride + size_t(x) * 3;
            wrong += RGB(p[2], p[1], p[0]) != Expected(x, y);
        }
    EXPECT_EQ(wrong, 0);
    SelectObject(memory, old);
    DeleteObject(section);
    DeleteDC(memory);
    picture->Release();
    // A type of 0 means that the handle no longer names a GDI object.
    EXPECT_EQ(GetObjectType(bitmap), 0u) << "the picture owned its bitmap";

    ASSERT_EQ(view_->OpenMetafileDC(&dc), S_OK);
    ASSERT_EQ(view_->Refresh(), S_OK);
    ASSERT_EQ(view_->CloseMetafilePictDC(&picture), S_OK);
    type = DispatchGet(picture, u"Type");
    EXPECT_EQ(type.value.lVal, PICTYPE_METAFILE);
    auto height = DispatchGet(picture, u"Height");
    EXPECT_EQ(height.value.lVal, MulDiv(100, 2540, 96));
    picture->Release();
}

// After ZoomToExtents the lines along the four sides of the extents all show in the bitmap: the right
// and bottom sides land on the viewport's far edges, which are drawn in its last column and row.
TEST_F(ViewTest, ZoomToExtentsThenABitmapShowsTheLinesAlongEverySideOfTheExtents) {
    struct Case {
        const char* what;
        double x1, y1, x2, y2;
    };
    // The viewport is twice as wide as it is high. Extents of 16 x 8 have the same shape; 20 x 5
    // are held by the width and 4 x 8 by the height, so in each case at least one pair of sides
    // meets the viewport's edges.
    const Case cases[] = {
        {"the rectangle's shape", 2, 1, 18, 9},
        {"wider: fitted across", 2, 1, 22, 6},
        {"taller: fitted down", 2, 1, 6, 9},
    };
    constexpr COLORREF kGreen = RGB(0, 128, 0), kBlack = RGB(0, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each side has its own colour so it can be counted alone, and the upright ones are drawn
        // from the bottom up.
        GraphicStruct* sides[] = {Line(c.x1, c.y2, c.x2, c.y2, kRed), Line(c.x1, c.y1, c.x2, c.y1, kBlue),
                                  Line(c.x1, c.y1, c.x1, c.y2, kGreen), Line(c.x2, c.y1, c.x2, c.y2, kBlack)};
        ASSERT_EQ(Code(Call(u"ZoomToExtents")), S_OK);
        LONG dc = 0;
        ASSERT_EQ(view_->OpenBitmapDC(&dc), S_OK);
        ASSERT_EQ(view_->Refresh(), S_OK);
        VARIANT bits;
        VariantInit(&bits);
        ASSERT_EQ(view_->CloseBitmapBitsDC(&bits), S_OK);
        const std::vector<BYTE> dib = Bytes(bits);
        VariantClear(&bits);
        ASSERT_GE(dib.size(), sizeof(BITMAPINFOHEADER));
        // Where the corners land, by ViewToScreen; a side on the far edge is drawn just inside it.
        double left = 0, top = 0, right = 0, bottom = 0;
        view_->ViewToScreen(c.x1, c.y2, &left, &top, nullptr);
        view_->ViewToScreen(c.x2, c.y1, &right, &bottom, nullptr);
        // The small addition keeps a corner computed as 19.9999999 from falling into pixel 19 when
        // 20 is meant.
        const int l = int(std::floor(left + 1e-6)), t = int(std::floor(top + 1e-6));
        // A side that lands on 200 or 100 lies just outside the bitmap, so it is looked for in the
        // last column, 199, or the last row, 99.
        const int r = std::min(int(std::floor(right + 1e-6)), 199), b = std::min(int(std::floor(bottom + 1e-6)), 99);
        ASSERT_TRUE(r == 199 || b == 99) << "the extents reach a far edge";
        auto count = [&](COLORREF colour, int x0, int y0, int x1, int y1) {
            int n = 0;
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                    n += DibPixel(dib, x, y) == colour;
            return n;
        };
        // Each side is drawn along all its pixels but those of its ends that the crossing sides take
        // (or, of a side from the bottom up, the pixel its end leaves out).
        EXPECT_GE(count(kRed, l, t, r, t), r - l - 1) << "top";
        // A full side from l to r has r - l + 1 pixels and may lose one at each end: from 0 to 199
        // at least 198 must show.
        EXPECT_GE(count(kBlue, l, b, r, b), r - l - 1) << "bottom";
        EXPECT_GE(count(kGreen, l, t, l, b), b - t - 1) << "left";
        EXPECT_GE(count(kBlack, r, t, r, b), b - t - 1) << "right";
        // Taken out again so that the next case zooms to its own four lines and not to all those
        // drawn so far.
        for (GraphicStruct* g : sides)
            GraphicDispose(&g);
    }
}

TEST_F(ViewPixels, MetafileBitsRecordEverySegment) {
    LONG dc = 0;
    ASSERT_EQ(view_->OpenMetafileDC(&dc), S_OK);
    ASSERT_EQ(view_->Refresh(), S_OK);
    VARIANT bits;
    VariantInit(&bits);
    ASSERT_EQ(view_->CloseMetafileBitsDC(&bits), S_OK);
    const std::vector<BYTE> wmf = Bytes(bits);
    VariantClear(&bits);
    ASSERT_GE(wmf.size(), 18u);
    EXPECT_EQ(wmf[0] | (wmf[1] << 8), 1);     // memory metafile
    EXPECT_EQ(wmf[2] | (wmf[3] << 8), 9);     // header words
    EXPECT_EQ(wmf[4] | (wmf[5] << 8), 0x300); // version
    // The header gives the length of the whole metafile in words, low word first; twice that must
    // be the number of bytes.
    const DWORD words = (wmf[6] | (wmf[7] << 8)) | DWORD(wmf[8] | (wmf[9] << 8)) << 16;
    EXPECT_EQ(words * 2, wmf.size());
    int lines = 0;
    // The first parameter is the record's count of points, and n points make n - 1 segments, so
    // the test does not depend on how the lines are grouped into records.
    for (const MetaRecord& r : MetaRecords(wmf))
        if (r.function == 0x0325) lines += int(r.params[0]) - 1;
    EXPECT_EQ(lines, 2);
    // The last record must be the closing one, whose function is 0. This also shows that the walk
    // through the sizes came out exactly at the end.
    EXPECT_EQ(MetaRecords(wmf).back().function, 0);
}

// The pixels of a window's client area (x, y from the top).
class WindowPixels {
public:
    // Copies the window once, on construction. Anything drawn later does not show, so a test makes
    // a new object for each moment it wants to look at.
    WindowPixels(HWND window, int w, int h) : m_w(w), m_h(h) {
        m_dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_bits), nullptr, 0);
        m_old = SelectObject(m_dc, m_bitmap);
        HDC source = GetDC(window);
        BitBlt(m_dc, 0, 0, w, h, source, 0, 0, SRCCOPY);
        ReleaseDC(window, source);
        GdiFlush();
    }
    ~WindowPixels() {
        // The first bitmap goes back into the DC, because the section cannot be deleted while it
        // is selected.
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    // A copy would delete the same DC and bitmap a second time.
    WindowPixels(const WindowPixels&) = delete;
    WindowPixels& operator=(const WindowPixels&) = delete;
    COLORREF At(int x, int y) const {
        const size_t stride = (size_t(m_w) * 3 + 3) & ~size_t{3};
        // The section was made with a positive height and so is stored from the bottom up; y is
        // turned round to count from the top.
        const BYTE* p = m_bits + size_t(m_h - 1 - y) * stride + size_t(x) * 3;
        return RGB(p[2], p[1], p[0]);
    }

private:
    int m_w, m_h;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
    BYTE* m_bits = nullptr;
};

TEST_F(ViewPixels, InvalidatedAreaAloneIsRedrawnOnAPlainWindow) {
    HWND window = ShowOnWindow("ViewTestPlain", false);
    ASSERT_NE(window, nullptr);
    HDC dc = GetDC(window);
    // The class has no background brush, so the window is made white here before the first
    // comparison.
    PatBlt(dc, 0, 0, 200, 100, WHITENESS);
    ReleaseDC(window, dc);
    ASSERT_EQ(Call(u"Refresh").hr, S_OK); // AutoRedraw: the whole client area
    {
        WindowPixels first(window, 200, 100);
        int wrong = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x)
                wrong += first.At(x, y) != Expected(x, y);
        EXPECT_EQ(wrong, 0);
    }
    // A new line across the view: with AutoRedraw off only the invalidated area shows it.
    Line(0.5, 8.05, 19.5, 8.05, RGB(0, 160, 0));
    EXPECT_EQ(Put(u"AutoRedraw", Bool(false)).hr, S_OK);
    // Drops the calls of the first redraw, so that the next take shows only what Refresh does with
    // AutoRedraw off.
    HostTakeViewportCalls();
    EXPECT_EQ(Call(u"Refresh").hr, S_OK);
    auto first = HostTakeViewportCalls();
    EXPECT_TRUE(Taken("DrawingRedraw", first).empty()) << "nothing invalidated, nothing drawn";
    // The arguments are left, top, width and height. A width of zero and one that is no number are
    // refused, and neither leaves an area behind for the next Refresh.
    EXPECT_EQ(Code(Call(u"InvalidateViewRect", {R8(0), R8(10), R8(0), R8(5)})), E_INVALIDARG);
    EXPECT_EQ(Code(Call(u"InvalidateViewRect", {R8(0), R8(10), R8(NAN), R8(5)})), E_INVALIDARG);
    EXPECT_EQ(Call(u"InvalidateViewRect", {R8(0), R8(10), R8(5), R8(5)}).hr, S_OK);
    EXPECT_EQ(Call(u"Refresh").hr, S_OK);
    auto calls = HostTakeViewportCalls();
    const auto redraws = Taken("DrawingRedraw", calls);
    ASSERT_EQ(redraws.size(), 1u);
    // View x 0 ... 5, y 5 ... 10 is screen 0 ... 50, 0 ... 50; its left edge is the viewport's: one more.
    EXPECT_EQ(redraws[0].values[0], -1);
    EXPECT_EQ(redraws[0].values[1], 0);
    EXPECT_EQ(redraws[0].values[2], 50);
    EXPECT_EQ(redraws[0].values[3], 50);
    WindowPixels after(window, 200, 100);
    // The green line lies at screen y 19.5, row 19, and runs from x 5 up to 195. Left of 50 it
    // must show; to the right the old pixels must stand, with blue at column 102 where the green
    // line would have covered it.
    for (int x = 5; x < 195; ++x)
        EXPECT_EQ(after.At(x, 19), x < 50 ? RGB(0, 160, 0) : Expected(x, 19)) << x;
    LeaveWindow(window);
}

// On a window of the drawing class the area goes to the window's own update region, where
// GetUpdateRect can read it.
TEST_F(ViewTest, DrawingWindowInvalidatesItsRoundedRectangle) {
    HWND window = ShowOnWindow(gxauto::kDrawingWindowClass, true);
    ASSERT_NE(window, nullptr);
    // Clears what the window already has to repaint, so the update rectangle holds this call's
    // area alone.
    ValidateRect(window, nullptr);
    // Screen (10.4, 20.6) - (30.5, 40.2) is view (10.4, 79.4) - (30.5, 59.8).
    EXPECT_EQ(view_->InvalidateViewRect(10.4, 79.4, 20.1, 19.6), S_OK);
    RECT r{};
    ASSERT_TRUE(GetUpdateRect(window, &r, FALSE));
    // The numbers are the edges rounded to the nearest pixel and then moved out by one: 10.4 to 10
    // to 9, 20.6 to 21 to 20, 30.5 to 31 to 32, and 40.2 to 40 to 41.
    EXPECT_EQ(r.left, 9);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 32);
    EXPECT_EQ(r.bottom, 41);
    LeaveWindow(window);
}

TEST_F(ViewTest, InvalidateObjectByItsBox) {
    HWND window = ShowOnWindow(gxauto::kDrawingWindowClass, true);
    ASSERT_NE(window, nullptr);
    // Wraps a flat rectangle at z = 0 as a BoundingBox object. The caller owns the reference
    // returned and releases it after the call.
    auto box = [](double x1, double y1, double x2, double y2) {
        ExtentsStruct* e = ExtentsNewEx();
        ExtentsSet(e, x1, y1, 0, x2, y2, 0);
        BoundingBox* b = nullptr;
        EXPECT_EQ(gxauto::NewBoundingBox(e, &b), S_OK);
        ExtentsDispose(&e);
        return b;
    };
    ValidateRect(window, nullptr);
    BoundingBox* b = box(10, 20, 30, 40); // view y 20 ... 40 is screen 60 ... 80
    EXPECT_EQ(view_->InvalidateObject(b), S_OK);
    b->Release();
    RECT r{};
    ASSERT_TRUE(GetUpdateRect(window, &r, FALSE));
    // Whole pixels need no rounding, so only the one pixel added on each side shows: x 10 to 30
    // becomes 9 to 31, and y 60 to 80 becomes 59 to 81.
    EXPECT_EQ(r.left, 9);
    EXPECT_EQ(r.top, 59);
    EXPECT_EQ(r.right, 31);
    EXPECT_EQ(r.bottom, 81);
    b = box(10, 20, 30, 20);
    EXPECT_EQ(view_->InvalidateObject(b), E_INVALIDARG) << "a flat box";
    b->Release();
    EXPECT_EQ(view_->InvalidateObject(nullptr), E_INVALIDARG);
    EXPECT_EQ(view_->InvalidateObject(static_cast<IApplication*>(app)), E_INVALIDARG) << "neither box nor graphic";
    LeaveWindow(window);
}

// Only one of the two modes can be open at a time. Until it is closed by a member of its own kind,
// opening again, closing as the other kind and putting DC or HWND are all refused.
TEST_F(ViewTest, DeviceContextModes) {
    LONG dc = 0, other = 0;
    ASSERT_EQ(view_->OpenBitmapDC(&dc), S_OK);
    EXPECT_EQ(view_->OpenBitmapDC(&other), E_FAIL);
    EXPECT_EQ(view_->OpenMetafileDC(&other), E_FAIL);
    EXPECT_EQ(view_->CloseMetafileDC(&other), E_FAIL);
    EXPECT_EQ(Code(Put(u"DC", I4(0))), E_UNEXPECTED);
    EXPECT_EQ(Code(Put(u"HWND", I4(1))), E_FAIL);
    VARIANT full = R8(1);
    // A VARIANT that already holds something is refused, and the failed close must leave the
    // bitmap open, so a second try can still succeed.
    EXPECT_EQ(view_->CloseBitmapBitsDC(&full), E_INVALIDARG);
    EXPECT_EQ(ViewportGetDC(vp_), reinterpret_cast<HDC>(static_cast<uintptr_t>(static_cast<uint32_t>(dc))))
        << "still open";
    LONG dib = 0;
    EXPECT_EQ(view_->CloseBitmapDC(&dib), S_OK);
    EXPECT_NE(dib, 0);
    // The handle answered is a global memory block that now belongs to the caller.
    GlobalFree(reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(static_cast<uint32_t>(dib))));
    EXPECT_EQ(view_->CloseBitmapDC(&dib), E_FAIL);
}

// Releasing the last reference in the middle of a bitmap or metafile must put the viewport's own
// DC back and free the one the View had opened.
TEST_F(ViewTest, ReleasedWhileOpenGivesTheDeviceBack) {
    HDC own = CreateCompatibleDC(nullptr);
    ViewportSetGDIStuff(vp_, nullptr, own, MM_TEXT);
    for (bool bitmap : {true, false}) {
        CViewObject* object = nullptr;
        ViewportStruct* vp = ViewportNewEx(nullptr, 0);
        ViewportSetDrawing(vp, drawing_);
        const RECT rect{0, 0, 20, 10};
        ViewportSetRect(vp, &rect);
        ViewportSetGDIStuff(vp, nullptr, own, MM_TEXT);
        ASSERT_EQ(ViewObjectFromHost(vp, &object, TRUE, app), S_OK);
        View* view = object;
        // ViewObjectFromHost gives no reference, so the test takes one; the Release further down
        // is then the last and ends the wrapper while the viewport lives on.
        view->AddRef();
        LONG dc = 0;
        ASSERT_EQ(bitmap ? view->OpenBitmapDC(&dc) : view->OpenMetafileDC(&dc), S_OK);
        view->Release();
        EXPECT_EQ(ViewportGetDC(vp), own);
        EXPECT_EQ(GetObjectType(reinterpret_cast<HDC>(static_cast<uintptr_t>(static_cast<uint32_t>(dc)))), 0u)
            << "the open DC is freed";
        ViewportDispose(&vp);
    }
    ViewportSetGDIStuff(vp_, nullptr, nullptr, MM_TEXT);
    DeleteDC(own);
}

TEST_F(ViewTest, DragOutlinesDrawClosedAndLeaveThePixelsAsTheyWere) {
    // With no file name the metafile is kept in memory. It serves as a recorder: every line the
    // outline draws becomes a record that can be counted.
    HDC dc = CreateMetaFileA(nullptr);
    ViewportSetGDIStuff(vp_, nullptr, dc, MM_TEXT);
    VARIANT triangle = Doubles({2, 2, 0, 8, 2, 0, 5, 8, 0});
    // State 0 begins a drag, 1 moves it and 2 ends it. Screen (20, 80) is view (2, 2), the
    // triangle's first corner, so that corner is the origin of the drag.
    VARIANT state = I4(0);
    EXPECT_EQ(view_->DragOutline(&triangle, 20, 80, &state), S_OK);
    state = I4(1);
    EXPECT_EQ(view_->DragOutline(&triangle, 30, 80, &state), S_OK);
    VARIANT point = Doubles({3, 2, 0}); // one unit right of the origin (view 2, 2)
    EXPECT_EQ(view_->RotateDragOutline(&point, M_PI / 2, &state), S_OK);
    state = I4(2);
    EXPECT_EQ(view_->DragOutline(&triangle, 30, 80, &state), S_OK);
    const std::vector<BYTE> bytes = CloseToBytes(dc);
    ViewportSetGDIStuff(vp_, nullptr, nullptr, MM_TEXT);
    std::vector<std::pair<SHORT, SHORT>> moves;
    int lineTos = 0;
    for (const MetaRecord& r : MetaRecords(bytes)) {
        // The record holds y before x, so the two are swapped back to make (x, y).
        if (r.function == 0x0214) moves.emplace_back(r.params[1], r.params[0]);
        if (r.function == 0x0213) ++lineTos;
    }
    // An outline of n points draws n segments. Begin: 3; state 1: erase 3, draw 3; the one point
    // rotated: erase 1, draw 1; the end erases with the array it is given: 3.
    EXPECT_EQ(lineTos, 3 + 6 + 2 + 3);
    // The rotated point: the drag origin is screen (20, 80), the current point (30, 80); a point one unit
    // (ten pixels) right of the origin turned a quarter lands ten pixels above the current point.
    ASSERT_GE(moves.size(), 11u);
    // Each segment is recorded as one move and one line. Three moves come from the begin, six from
    // the move and one from erasing the single point, so index 10 is the rotated point being
    // drawn.
    EXPECT_EQ(moves[10].first, 30);
    EXPECT_EQ(moves[10].second, 70);
    VariantClear(&triangle);
    VariantClear(&point);
}

// A coordinate array that only the VARIANT calls doubles, or of another shape, is refused before a drag
// begins or moves: its elements are never read as doubles.
TEST_F(ViewTest, DragOutlinesTakeOnlyArraysOfDoubles) {
    HDC dc = CreateMetaFileA(nullptr);
    ViewportSetGDIStuff(vp_, nullptr, dc, MM_TEXT);
    // All but the last row hold nine elements, a valid count for three points, so only the true
    // element type can be the reason to refuse them. The last row has real doubles and fails on
    // its shape.
    struct Row {
        const char* what;
        VARIANT coords;
    } rows[] = {
        {"bytes said to be doubles", varianttest::Mislabelled(VT_R8, VT_UI1, 9)},
        {"numbers said to be doubles", varianttest::Mislabelled(VT_R8, VT_I4, 9)},
        {"texts said to be doubles", varianttest::Mislabelled(VT_R8, VT_BSTR, 9)},
        {"doubles in two dimensions", varianttest::Mislabelled(VT_R8, VT_R8, 3, 2)},
    };
    VARIANT triangle = Doubles({2, 2, 0, 8, 2, 0, 5, 8, 0});
    for (Row& row : rows) {
        SCOPED_TRACE(row.what);
        VARIANT state = I4(0);
        EXPECT_EQ(view_->DragOutline(&row.coords, 20, 80, &state), E_INVALIDARG);
        VARIANT byRef;
        VariantInit(&byRef);
        byRef.vt = VT_BYREF | VT_ARRAY | VT_R8;
        // Points at the row's own array and owns nothing, so byRef is never cleared; the row is,
        // at the end of the loop.
        byRef.pparray = &row.coords.parray;
        EXPECT_EQ(view_->DragOutline(&byRef, 20, 80, &state), E_INVALIDARG);
        // In a drag begun with doubles, neither moving nor turning takes such an array.
        ASSERT_EQ(view_->DragOutline(&triangle, 20, 80, &state), S_OK);
        state = I4(1);
        EXPECT_EQ(view_->DragOutline(&row.coords, 30, 80, &state), E_INVALIDARG);
        EXPECT_EQ(view_->RotateDragOutline(&row.coords, 1.0, &state), E_INVALIDARG);
        // The end must still succeed: the calls refused in between have neither ended the drag nor
        // replaced its outline.
        state = I4(2);
        EXPECT_EQ(view_->DragOutline(&triangle, 20, 80, &state), S_OK);
        VariantClear(&row.coords);
    }
    VariantClear(&triangle);
    // Only the good outline was drawn: begun and ended, 3 segments each, once a row.
    int lineTos = 0;
    for (const MetaRecord& r : MetaRecords(CloseToBytes(dc)))
        if (r.function == 0x0213) ++lineTos;
    ViewportSetGDIStuff(vp_, nullptr, nullptr, MM_TEXT);
    // Four rows with 3 + 3 segments each make 24. A refused call that drew anything would raise
    // the count.
    EXPECT_EQ(lineTos, 6 * int(std::size(rows)));
}

TEST_F(ViewTest, DragOutlinesOnPixelsRestoreThemAndClip) {
    HDC memory = CreateCompatibleDC(nullptr);
    HDC screen = GetDC(nullptr);
    // Made compatible with the screen and not with the new memory DC, which starts with a
    // monochrome bitmap and would pass that format on.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 200, 100);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    PatBlt(memory, 0, 0, 200, 100, WHITENESS);
    ViewportSetGDIStuff(vp_, nullptr, memory, MM_TEXT);
    auto pixels = [&] {
        GdiFlush();
        // Room for four bytes a pixel. With a shallower bitmap the rest stays zero, which does not
        // disturb the comparison of two snapshots.
        std::vector<BYTE> rows(200 * 100 * 4);
        GetBitmapBits(bitmap, LONG(rows.size()), rows.data());
        return rows;
    };
    const auto before = pixels();
    VARIANT triangle = Doubles({2, 2, 0, 8, 2, 0, 5, 8, 0});
    VARIANT state = I4(0);
    ASSERT_EQ(view_->DragOutline(&triangle, 20, 80, &state), S_OK);
    EXPECT_NE(pixels(), before) << "the outline shows";
    state = I4(2);
    ASSERT_EQ(view_->DragOutline(&triangle, 20, 80, &state), S_OK);
    EXPECT_EQ(pixels(), before) << "drawn twice, the outline is gone";
    VariantClear(&triangle);
    // The old bitmap is selected back first, since a bitmap still held by a DC cannot be deleted.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ViewportSetGDIStuff(vp_, nullptr, nullptr, MM_TEXT);

    // A segment from screen (-100, 50) to (100, 50) starts at (0, 50).
    HDC dc = CreateMetaFileA(nullptr);
    ViewportSetGDIStuff(vp_, nullptr, dc, MM_TEXT);
    VARIANT segment = Doubles({-10, 5, 0, 10, 5, 0}); // view x -10 is screen -100
    state = I4(0);
    ASSERT_EQ(view_->DragOutline(&segment, 0, 0, &state), S_OK);
    state = I4(2);
    ASSERT_EQ(view_->DragOutline(&segment, 0, 0, &state), S_OK);
    const std::vector<BYTE> bytes = CloseToBytes(dc);
    ViewportSetGDIStuff(vp_, nullptr, nullptr, MM_TEXT);
    bool found = false;
    for (const MetaRecord& r : MetaRecords(bytes))
        if (r.function == 0x0214) {
            // Only the first move is looked at: its x must be cut from -100 to the viewport's edge
            // at 0, with y still at 50.
            EXPECT_EQ(r.params[1], 0);
            EXPECT_EQ(r.params[0], 50);
            found = true;
            break;
        }
    EXPECT_TRUE(found);
    VariantClear(&segment);
}

// Checks the refusals first, then the reference a drag keeps on the View, which must be let go
// however the drag ends.
TEST_F(ViewTest, DragArgumentsAreChecked) {
    HDC memory = CreateCompatibleDC(nullptr);
    ViewportSetGDIStuff(vp_, nullptr, memory, MM_TEXT);
    // Seven values cannot be split into triples.
    VARIANT seven = Doubles({1, 2, 3, 4, 5, 6, 7});
    VARIANT two;
    VariantInit(&two);
    // Three elements would make one point, so it is the second dimension alone that gets this
    // array refused.
    SAFEARRAYBOUND bounds[2] = {{3, 0}, {1, 0}};
    two.vt = VT_ARRAY | VT_R8;
    two.parray = SafeArrayCreate(VT_R8, 2, bounds);
    VARIANT triangle = Doubles({0, 0, 0, 1, 0, 0, 0, 1, 0});
    // Six values are a valid count, and the NaN is the x of the second point, so every coordinate
    // has to be checked and not just the first.
    VARIANT nan = Doubles({0, 0, 0, NAN, 0, 0});
    VARIANT one = I4(1), zero = I4(0), three = I4(3), end = I4(2);
    EXPECT_EQ(view_->DragOutline(&seven, 0, 0, &zero), E_INVALIDARG);
    EXPECT_EQ(view_->DragOutline(&two, 0, 0, &zero), E_INVALIDARG);
    EXPECT_EQ(view_->DragOutline(&nan, 0, 0, &zero), E_INVALIDARG);
    EXPECT_EQ(view_->DragOutline(&triangle, 0, 0, &one), E_INVALIDARG) << "state 1 without a drag";
    EXPECT_EQ(view_->DragOutline(&triangle, 0, 0, &three), E_INVALIDARG);
    EXPECT_EQ(view_->DragOutline(&triangle, NAN, 0, &zero), E_INVALIDARG);
    EXPECT_EQ(view_->RotateDragOutline(&triangle, 1, &one), E_FAIL) << "no drag";
    // A drag holds one reference from its start to its end.
    const ULONG refs = view_->AddRef() - 1;
    // AddRef answers the new count, so one less is the count before it; this Release undoes the
    // probe. The later checks read the count in the same way.
    view_->Release();
    EXPECT_EQ(view_->DragOutline(&triangle, 0, 0, &zero), S_OK);
    EXPECT_EQ(view_->AddRef() - 1, refs + 1);
    view_->Release();
    // A rotation cannot begin a drag, so state 0 is refused even while one is running. This and
    // the NaN angle leave the drag as it is.
    EXPECT_EQ(view_->RotateDragOutline(&triangle, 1, &zero), E_INVALIDARG);
    EXPECT_EQ(view_->RotateDragOutline(&triangle, NAN, &one), E_INVALIDARG);
    // Turning with state 2 ends the drag just as DragOutline does, and the count falls back.
    EXPECT_EQ(view_->RotateDragOutline(&triangle, 1, &end), S_OK);
    EXPECT_EQ(view_->AddRef() - 1, refs);
    view_->Release();
    // A drag whose device context went away still ends, and lets its reference go.
    EXPECT_EQ(view_->DragOutline(&triangle, 0, 0, &zero), S_OK);
    ViewportSetGDIStuff(vp_, nullptr, nullptr, MM_TEXT);
    // A failed move does not end the drag. Only the call with state 2 does, and it gives the
    // reference back although it also answers E_FAIL.
    EXPECT_EQ(view_->DragOutline(&triangle, 0, 0, &one), E_FAIL);
    EXPECT_EQ(view_->DragOutline(&triangle, 0, 0, &end), E_FAIL);
    EXPECT_EQ(view_->AddRef() - 1, refs);
    view_->Release();
    // Only these four own arrays; the state VARIANTs hold plain integers and need no clearing.
    for (VARIANT* v : {&seven, &two, &triangle, &nan})
        VariantClear(v);
    ViewportSetGDIStuff(vp_, nullptr, nullptr, MM_TEXT);
    DeleteDC(memory);
}

} // namespace view_test
