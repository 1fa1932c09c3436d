// PageSetup called by name as scripts call it, on a Drawing without the host's drawing object (the
// layout written into the host drawing) and with it (the page-setup record handed over, the drawing
// left alone); the puts' range errors, null outs and values that are not finite.
#include "application.h"
#include "pagesetup.h"

#include "moduletest.h"
#include "zemogx_recorder.h"

#include <gxdispatch.h>
#include <gxwin.h>

#include <cmath>
#include <functional>
#include <limits>

namespace pagesetup_test {

using moduletest::VarBool;
using moduletest::VarI2;
using moduletest::VarR8;

// The host's drawing object as the PageSetup meets it: it records the page-setup records.
class HostDrawingStub : public IHostDrawing {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        // Only IUnknown and IHostDrawing are answered. Any other request clears the out pointer
        // before it fails, as COM requires, so a caller never keeps a stale pointer.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IHostDrawing)) {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The count is kept only to be read by the tests. Reaching zero deletes nothing, because the
    // stub is a plain member of the fixture and dies with it.
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    // These methods have no part in page setup: a call to one fails with E_NOTIMPL and leaves no
    // trace in the records.
    STDMETHODIMP Save(char*, char*, int, int) override { return E_NOTIMPL; }
    STDMETHODIMP Close(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP _slot5() override { return E_NOTIMPL; }
    STDMETHODIMP SetPageSetup(void* record) override {
        // The record is copied, not kept by pointer, so a test can still read it after the
        // caller's own struct has gone.
        records.push_back(*static_cast<const PageSetupStruct*>(record));
        return E_FAIL; // not used by the caller
    }
    STDMETHODIMP _slot7() override { return E_NOTIMPL; }
    STDMETHODIMP GetRelativeOrigin(void*) override { return E_NOTIMPL; }
    STDMETHODIMP _slot9() override { return E_NOTIMPL; }
    STDMETHODIMP NewCameraView(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP ActivateCameraView(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP _slot12() override { return E_NOTIMPL; }
    STDMETHODIMP _slot13() override { return E_NOTIMPL; }
    STDMETHODIMP GetSaved(INT*) override { return E_NOTIMPL; }
    STDMETHODIMP SetSaved(SHORT) override { return E_NOTIMPL; }
    STDMETHODIMP RenderScenesGraphicsUpdate(IDispatch*, LONG) override { return E_NOTIMPL; }
    STDMETHODIMP RenderScenesUpdateChanges() override { return E_NOTIMPL; }

    // One entry for each hand-over, oldest first: the size tells how many puts got through, and
    // the last entry is the latest state.
    std::vector<PageSetupStruct> records;
    // Starts at 1 for the fixture's own hold, so a caller that releases what it queried brings it
    // back to 1.
    ULONG refs = 1;
};

// A Drawing bound to a host drawing; it answers IHostDrawing when it sits on the host's object.
class DrawingStub : public IDrawingRecorder {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        // The host pointer decides the road. While it is set, IHostDrawing comes from the host
        // stub, which takes the reference on its own count; while it is null, the request falls to
        // the recorder like any other interface.
        if (host && IsEqualIID(riid, IID_IHostDrawing)) return host->QueryInterface(riid, object);
        return IDrawingRecorder::QueryInterface(riid, object);
    }
    // The handle leads from the Drawing to the host drawing, whose paper, margins and corners
    // ReadHost looks at.
    STDMETHODIMP get__Handle(LONG* pVal) override {
        *pVal = HostHandleToI4(drawing);
        return S_OK;
    }
    // Neither pointer is owned here: the fixture closes the drawing and holds the host stub as a
    // member.
    DrawingStruct* drawing = nullptr;
    HostDrawingStub* host = nullptr;
};

// The Application's end disposes of its drawings: the drawing goes first.
class PageSetupTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // The base set-up has to run first. The hooked Application must exist before the drawing,
        // which is made under app_, and the drawing before drawingObject_ can point to it.
        ASSERT_EQ(HookApplication(nullptr, IID_IUnknown, &unknown_, app_), S_OK);
        drawing_ = HostDrawingNew(app_);
        ASSERT_NE(drawing_, nullptr);
        drawingObject_.drawing = drawing_;
    }
    void TearDown() override {
        // The PageSetup goes first, since it was initialised with the Drawing stub that stands on
        // this drawing. Both pointers are tested for null because SetUp can stop at a failed
        // assertion before they are filled.
        if (object_) object_->Release();
        HostDrawingClose(&drawing_);
        if (unknown_) unknown_->Release();
        gx::SetDefaultPrinter(gx::PrinterSetup{});
        HostTest::TearDown();
    }
    // The PageSetup of the Drawing, made as the Drawing makes it.
    void Make(bool hostObject) {
        // Chosen before Init, so the object meets the same kind of Drawing from its first call to
        // its last.
        drawingObject_.host = hostObject ? &hostStub_ : nullptr;
        // ATL's CreateInstance hands out an object with a count of zero. The AddRef makes the
        // fixture's own reference, which TearDown releases, and it comes before Init so that a
        // passing AddRef and Release in there cannot destroy the object.
        ASSERT_EQ(CComObject<CPageSetupObject>::CreateInstance(&object_), S_OK);
        object_->AddRef();
        ASSERT_EQ(object_->Init(&drawingObject_, GetApplicationObject(FALSE)), S_OK);
    }
    IDispatch* Dispatch() { return static_cast<IDispatch*>(object_); }
    // Goes through the dispatch interface by member name, as a script does, so the conversion of
    // the VARIANT is tested along with the put itself.
    HRESULT Put(const char16_t* member, const VARIANT& value) {
        return ScriptCode(gx::ole::DispatchPut(Dispatch(), member, value));
    }
    // Whatever type the getter returns is converted to a double, so counts, orientations and
    // lengths can share one table of expected values. A failed get is reported with EXPECT, since
    // ASSERT cannot be used in a function that returns a value.
    double Get(const char16_t* member) {
        gx::ole::DispatchResult r = gx::ole::DispatchGet(Dispatch(), member);
        EXPECT_EQ(r.hr, S_OK) << gx::WideToAnsi(member);
        VARIANT d;
        VariantInit(&d);
        VariantChangeType(&d, &r.value, 0, VT_R8);
        return d.dblVal;
    }
    // What the host drawing holds: paper, margins, sheet corners, scale text.
    struct HostPage {
        // Paper is in tenths of a millimetre (2159 for 215.9 mm) and margins are in millimetres,
        // the left one first. The corners are min x, min y, max x, max y in the drawing's own
        // unit.
        LONG width = 0, height = 0;
        double margins[4] = {};
        double corners[4] = {};
        std::string scale;
        // Compared exactly, without a tolerance: two readings are equal only if nothing at all was
        // rewritten with another value.
        bool operator==(const HostPage& o) const {
            return width == o.width && height == o.height && std::equal(margins, margins + 4, o.margins) &&
                   std::equal(corners, corners + 4, o.corners) && scale == o.scale;
        }
    };
    HostPage ReadHost() {
        HostPage p;
        DrawingGetPaperSize(drawing_, &p.width, &p.height);
        DrawingGetPaperMargins(drawing_, &p.margins[0], &p.margins[1], &p.margins[2], &p.margins[3]);
        VertexStruct* v = VertexNewEx();
        // A corner variable that is not set leaves its two numbers at 0. The one vertex serves
        // both reads and is disposed of after the second.
        if (TableGetVertexVar(DrawingRecVarTable(drawing_), DRAWING_VAR_EXT_MIN, v)) {
            p.corners[0] = VertexGetX(v);
            p.corners[1] = VertexGetY(v);
        }
        if (TableGetVertexVar(DrawingRecVarTable(drawing_), DRAWING_VAR_EXT_MAX, v)) {
            p.corners[2] = VertexGetX(v);
            p.corners[3] = VertexGetY(v);
        }
        VertexDispose(&v);
        char text[256];
        DrawingGetScaleString(drawing_, text, sizeof text);
        p.scale = text;
        return p;
    }

    // The reference that HookApplication gave out, released in TearDown after the drawing is
    // closed.
    IUnknown* unknown_ = nullptr;
    DrawingStruct* drawing_ = nullptr;
    DrawingStub drawingObject_;
    HostDrawingStub hostStub_;
    CComObject<CPageSetupObject>* object_ = nullptr;
};

// Letter, no margins, "1 = 1.000000", inches: the printer's Letter in portrait; one page.
TEST_F(PageSetupTest, LoadedAndReadInInterfaceUnits) {
    Make(false);
    // The paper is held in whole tenths (2159), so its size compares exactly. The sheet is held in
    // inches and converted back, so it needs a tolerance.
    EXPECT_EQ(Get(u"PrinterWidth"), 215.9);
    EXPECT_EQ(Get(u"PrinterHeight"), 279.4);
    EXPECT_EQ(Get(u"PrinterOrientation"), zemoPortrait);
    EXPECT_EQ(Get(u"Columns"), 1);
    EXPECT_EQ(Get(u"Rows"), 1);
    EXPECT_EQ(Get(u"Scale"), 1);
    EXPECT_NEAR(Get(u"SheetWidth"), 215.9, 1e-9); // 8.5 in x 25.4
    EXPECT_NEAR(Get(u"SheetHeight"), 279.4, 1e-9);
    EXPECT_EQ(Get(u"SheetOrientation"), zemoPortrait);
    EXPECT_EQ(Get(u"LeftMargin"), 0);
    IDrawing* d = nullptr;
    ASSERT_EQ(object_->get_Drawing(&d), S_OK);
    EXPECT_EQ(d, static_cast<IDrawing*>(&drawingObject_));
    // The getter returns a reference that belongs to the caller, so it must be released here or
    // the count would stay too high.
    d->Release();
    IApplication* a = nullptr;
    ASSERT_EQ(object_->get_Application(&a), S_OK);
    a->Release();
}

// Puts by name: range errors change nothing; the others write the drawing (no IHostDrawing).
TEST_F(PageSetupTest, PutsWithoutTheHostObject) {
    Make(false);
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(u"1 = 4");
    const VARIANT boolean = VarBool(false);
    // The rows run in order on one object, so each starts from what the accepted rows before it
    // left: Scale goes 1, 4, 8. The upper paper limit is tested before truncation, as 3200.01 mm
    // would otherwise become the same 32000 tenths as 3200 and pass. The lower limit counts whole
    // tenths: 0.05 mm is half a tenth, becomes 0 and is refused.
    const struct {
        const char* what;
        const char16_t* member;
        VARIANT value;
        HRESULT hr;
        const char16_t* read;
        double expected;
    } rows[] = {
        {"Columns 100", u"Columns", VarI2(100), E_INVALIDARG, u"Columns", 1},
        {"Columns 0", u"Columns", VarI2(0), E_INVALIDARG, u"Columns", 1},
        {"PrinterWidth 3200.01", u"PrinterWidth", VarR8(3200.01), E_INVALIDARG, u"PrinterWidth", 215.9},
        {"PrinterWidth 0.05 (0 tenths)", u"PrinterWidth", VarR8(0.05), E_INVALIDARG, u"PrinterWidth", 215.9},
        {"PrinterWidth -1", u"PrinterWidth", VarR8(-1), E_INVALIDARG, u"PrinterWidth", 215.9},
        {"LeftMargin -0.5", u"LeftMargin", VarR8(-0.5), E_INVALIDARG, u"LeftMargin", 0},
        {"Scale 0", u"Scale", VarR8(0), E_INVALIDARG, u"Scale", 1},
        {"Scale of a Boolean", u"Scale", boolean, Err_Report_WrongVariantType(CLSID_XDrawing, 0, ""), u"Scale", 1},
        {"Scale by text", u"Scale", text, S_OK, u"Scale", 4},
        {"Scale as an I2", u"Scale", VarI2(8), S_OK, u"Scale", 8},
        {"PrinterWidth 3200", u"PrinterWidth", VarR8(3200), S_OK, u"PrinterWidth", 3200},
        {"PrinterWidth truncated to tenths", u"PrinterHeight", VarR8(200.09), S_OK, u"PrinterHeight", 200},
        {"LeftMargin 1 cm", u"LeftMargin", VarR8(1), S_OK, u"LeftMargin", 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const HostPage before = ReadHost();
        EXPECT_EQ(Put(r.member, r.value), r.hr);
        // For a refused row the expected value is the one from before the put, which shows that
        // the layout kept it.
        EXPECT_NEAR(Get(r.read), r.expected, 1e-12);
        if (FAILED(r.hr)) {
            EXPECT_TRUE(ReadHost() == before);
        }
    }
    // The interface takes margins in centimetres, so 1 becomes 10.
    EXPECT_EQ(object_->Layout()->leftMargin, 10); // millimetres in the layout
    // 200.09 mm is 2000.9 tenths, cut to 2000.
    EXPECT_EQ(object_->Layout()->paperHeight, 2000);
    const HostPage page = ReadHost();
    EXPECT_EQ(page.margins[0], 10);
    EXPECT_EQ(page.width, 32000);
    EXPECT_EQ(page.scale, "1 = 1.000000"); // the scale text is not the layout's to change
    // The row holds a copy of this VARIANT with the same string pointer, so the string is freed
    // once, and only after the loop has used it.
    VariantClear(&text);

    // Scale put to its own value changes nothing, not even the modification tick.
    gx::AdvanceClock(50);
    // The clock was moved on first, so a write during the put would stamp a later tick and show up
    // in the comparison.
    const DWORD tick = DrawingRecModTick(drawing_);
    EXPECT_EQ(Put(u"Scale", VarR8(8)), S_OK);
    EXPECT_EQ(DrawingRecModTick(drawing_), tick);
    EXPECT_EQ(ScriptCode(gx::ole::DispatchPut(Dispatch(), u"PrinterSize", VarR8(1))), E_NOTIMPL);
    EXPECT_EQ(object_->FitOnOnePage(100, 100), E_NOTIMPL);
    // A valid out pointer is needed to reach E_NOTIMPL, because a null one is refused with
    // E_POINTER.
    VARIANT sizes;
    VariantInit(&sizes);
    EXPECT_EQ(object_->GetPrinterSizes(&sizes), E_NOTIMPL);
}

// Columns 3 makes the sheet three pages' printable width plus one pair of margins wide, written into
// the sheet corners; the drawing is marked modified.
TEST_F(PageSetupTest, ColumnsWriteTheSheetCorners) {
    Make(false);
    ASSERT_EQ(Put(u"LeftMargin", VarR8(1)), S_OK);
    ASSERT_EQ(Put(u"RightMargin", VarR8(1)), S_OK);
    // The margin puts have already marked the drawing. Clearing the flags and moving the clock on
    // makes sure that the flag and tick seen below come from the Columns put alone.
    DrawingRecSetFlags(drawing_, 0);
    gx::AdvanceClock(100);
    ASSERT_EQ(Put(u"Columns", VarI2(3)), S_OK);
    // Margins of 1 cm each take 20 mm of the 215.9 mm paper, leaving 195.9 mm printable: 20 + 3 x
    // 195.9 = 607.7 mm, or about 23.93 inches, the drawing's unit.
    const double inches = (20 + 3 * (215.9 - 20)) / 25.4;
    const HostPage page = ReadHost();
    EXPECT_NEAR(page.corners[2] - page.corners[0], inches, 1e-9);
    EXPECT_NEAR(Get(u"SheetWidth"), 20 + 3 * (215.9 - 20), 1e-9);
    EXPECT_EQ(Get(u"Columns"), 3);
    EXPECT_EQ(DrawingRecFlags(drawing_) & DRAWING_FLAG_MODIFIED, DRAWING_FLAG_MODIFIED);
    EXPECT_EQ(DrawingRecModTick(drawing_), GetTickCount());
}

// Turning the paper exchanges its width and height in the layout and in the host drawing, and
// repeating the same orientation writes nothing. The sheet has an orientation of its own, changed
// by a separate put.
TEST_F(PageSetupTest, OrientationSwapsThePaper) {
    Make(false);
    ASSERT_EQ(object_->Layout()->landscape, 0);
    ASSERT_EQ(Put(u"PrinterOrientation", VarI2(zemoLandscape)), S_OK);
    EXPECT_EQ(Get(u"PrinterOrientation"), zemoLandscape);
    EXPECT_EQ(Get(u"PrinterWidth"), 279.4);
    EXPECT_EQ(Get(u"PrinterHeight"), 215.9);
    EXPECT_EQ(ReadHost().width, 2794);
    // The orientation it has already: nothing changes.
    gx::AdvanceClock(100);
    const DWORD tick = DrawingRecModTick(drawing_);
    ASSERT_EQ(Put(u"PrinterOrientation", VarI2(zemoLandscape)), S_OK);
    EXPECT_EQ(Get(u"PrinterWidth"), 279.4);
    EXPECT_EQ(DrawingRecModTick(drawing_), tick);
    // The sheet turns too, on its own.
    ASSERT_EQ(Put(u"SheetOrientation", VarI2(zemoLandscape)), S_OK);
    EXPECT_NEAR(Get(u"SheetWidth"), 279.4, 1e-9);
    EXPECT_EQ(Get(u"SheetOrientation"), zemoLandscape);
}

// With the host's drawing object every put hands it the record; the drawing itself is not touched.
TEST_F(PageSetupTest, PutsThroughTheHostObject) {
    Make(true);
    // Taken before the first put, so that the comparison at the end covers all of them together.
    const HostPage before = ReadHost();
    const DWORD flags = DrawingRecFlags(drawing_);
    ASSERT_EQ(Put(u"PrinterOrientation", VarI2(zemoLandscape)), S_OK);
    ASSERT_EQ(Put(u"LeftMargin", VarR8(1)), S_OK);
    ASSERT_EQ(Put(u"Columns", VarI2(3)), S_OK);
    ASSERT_EQ(Put(u"Scale", VarR8(2)), S_OK);
    EXPECT_EQ(Put(u"Columns", VarI2(100)), E_INVALIDARG); // refused: no record
    // Four puts were accepted, and each handed over one record.
    ASSERT_EQ(hostStub_.records.size(), 4u);
    // Each record carries the whole layout, so the last one, from the Scale put, also shows the
    // orientation and the columns put before it. The columns are still 3 because a change of scale
    // keeps the sheet's size on paper.
    const PageSetupStruct& r = hostStub_.records.back();
    const CPageLayout& l = *object_->Layout();
    EXPECT_EQ(r.landscape, 1);
    EXPECT_EQ(r.paperWidth, 2794);
    EXPECT_EQ(r.paperHeight, 2159);
    EXPECT_EQ(r.columns, 3);
    EXPECT_EQ(r.rows, l.rows);
    EXPECT_EQ(r.sheetWidth, l.sheetWidth);
    EXPECT_EQ(r.sheetHeight, l.sheetHeight);
    EXPECT_EQ(r.scale, 2);
    EXPECT_DOUBLE_EQ(r.unitFactor, 25.4);
    // The host's record holds no margins: they alone go into the drawing, marking it modified.
    HostPage expected = before;
    // The left margin is the one difference allowed. Paper, corners and scale text must still be
    // as they were before the puts.
    expected.margins[0] = l.leftMargin;
    EXPECT_EQ(l.leftMargin, 10);
    EXPECT_TRUE(ReadHost() == expected);
    EXPECT_EQ(DrawingRecFlags(drawing_), flags | DRAWING_FLAG_MODIFIED);
    // Back at the fixture's own reference: whatever the puts took through QueryInterface they also
    // released.
    EXPECT_EQ(hostStub_.refs, 1u);
}

// Every getter refuses a null out; every double put refuses NaN and infinities and changes nothing.
TEST_F(PageSetupTest, NullOutsAndValuesNotFinite) {
    Make(false);
    CPageSetupObject* p = object_;
    // Called directly, since a call by name would supply an out pointer of its own. The getters
    // take different out types, so each is wrapped in a function of one common type.
    const std::vector<std::pair<const char*, std::function<HRESULT()>>> getters = {
        {"Application", [p] { return p->get_Application(nullptr); }},
        {"BottomMargin", [p] { return p->get_BottomMargin(nullptr); }},
        {"Columns", [p] { return p->get_Columns(nullptr); }},
        {"Drawing", [p] { return p->get_Drawing(nullptr); }},
        {"LeftMargin", [p] { return p->get_LeftMargin(nullptr); }},
        {"Parent", [p] { return p->get_Parent(nullptr); }},
        {"PrinterHeight", [p] { return p->get_PrinterHeight(nullptr); }},
        {"PrinterOrientation", [p] { return p->get_PrinterOrientation(nullptr); }},
        {"PrinterWidth", [p] { return p->get_PrinterWidth(nullptr); }},
        {"RightMargin", [p] { return p->get_RightMargin(nullptr); }},
        {"Rows", [p] { return p->get_Rows(nullptr); }},
        {"Scale", [p] { return p->get_Scale(nullptr); }},
        {"SheetHeight", [p] { return p->get_SheetHeight(nullptr); }},
        {"SheetOrientation", [p] { return p->get_SheetOrientation(nullptr); }},
        {"SheetWidth", [p] { return p->get_SheetWidth(nullptr); }},
        {"TopMargin", [p] { return p->get_TopMargin(nullptr); }},
        {"GetPrinterSizes", [p] { return p->GetPrinterSizes(nullptr); }},
    };
    for (const auto& [name, call] : getters)
        EXPECT_EQ(call(), E_POINTER) << name;

    // The members that take a double. NaN needs its own check in them, because it compares false
    // with every limit and would slip through a plain test for too small or too large.
    const char16_t* puts[] = {u"BottomMargin", u"LeftMargin", u"RightMargin", u"TopMargin", u"PrinterWidth",
                              u"PrinterHeight", u"SheetWidth", u"SheetHeight", u"Scale"};
    const double values[] = {std::nan(""), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    // This must be a copy: the reference taken after the puts looks at the live layout, and two
    // references would compare it with itself.
    const CPageLayout before = *object_->Layout();
    const HostPage host = ReadHost();
    for (const char16_t* member : puts)
        for (double value : values)
            EXPECT_EQ(Put(member, VarR8(value)), E_INVALIDARG) << gx::WideToAnsi(member) << " " << value;
    const CPageLayout& after = *object_->Layout();
    // A NaN that had been stored would fail here as well, since it is not equal even to itself.
    EXPECT_TRUE(after.leftMargin == before.leftMargin && after.topMargin == before.topMargin &&
                after.rightMargin == before.rightMargin && after.bottomMargin == before.bottomMargin &&
                after.paperWidth == before.paperWidth && after.paperHeight == before.paperHeight &&
                after.sheetWidth == before.sheetWidth && after.sheetHeight == before.sheetHeight &&
                after.scale == before.scale);
    EXPECT_TRUE(ReadHost() == host);
}

// Once the Drawing lets the object go, Drawing, Parent and the puts report Unexpected.
TEST_F(PageSetupTest, WithoutItsDrawing) {
    Make(false);
    object_->ClearDrawing();
    // Starts as a non-null marker, so the check for null proves that the failing getter cleared
    // it.
    IDrawing* d = reinterpret_cast<IDrawing*>(1);
    EXPECT_EQ(object_->get_Drawing(&d), E_UNEXPECTED);
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(object_->get_Parent(&d), E_UNEXPECTED);
    EXPECT_EQ(Put(u"Columns", VarI2(2)), E_UNEXPECTED);
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(u"1 = 2");
    // A scale given as text gets E_INVALIDARG here, not the E_UNEXPECTED of the Columns put,
    // although text of this form is accepted while the Drawing is attached.
    EXPECT_EQ(Put(u"Scale", text), E_INVALIDARG);
    VariantClear(&text);
    EXPECT_EQ(Get(u"Columns"), 2); // the layout changed before Apply failed
}

} // namespace pagesetup_test
