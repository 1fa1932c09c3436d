// PaletteBuilder loaded as the host loads an add-in tool: the commands of the palettes of a Palettes
// folder, its button strips, docking, hiding and showing panes at the main frame, the exports of its
// palette table, and its registration.
#include <coredb.h>
#include <gxwin.h>
#include <hostapp.h>
#include <hostframe.h>
#include <olectl.h>
#include <palettebuilder.h>
#include <tracelib.h>
#include <uictrls.h>
#include <zemogx_recorder.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace palettes_test {

namespace fs = std::filesystem;

// The host's Tool object of one command.
class FakeTool : public ToolRecorder {
public:
    // The id is the command id that windows and table entries are kept under; the index is the
    // palette's position among the commands that GetToolInfo listed.
    FakeTool(LONG id, LONG index) : m_id(id), m_index(index) {}
    STDMETHODIMP get_ID(LONG* pVal) override {
        *pVal = m_id;
        return S_OK;
    }
    STDMETHODIMP get_Index(LONG* pVal) override {
        *pVal = m_index;
        return S_OK;
    }

private:
    LONG m_id, m_index;
};

// What the main frame was sent: 4529 and 4530 with the record's fields as they were during the call.
struct FrameCall {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    // A copy, because the sender's record need not outlive the message. It stays zeroed for calls
    // that carry no record.
    DockPaneRecord record;
};
// These are globals because a window procedure has no parameter through which the fixture could be
// passed; SetUp clears them for each test.
std::vector<FrameCall> g_frameCalls;
std::vector<std::pair<int, int>> g_notified; // (code, argument count)
WNDPROC g_frameProc = nullptr;

LRESULT CALLBACK FrameSpy(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == HOST_MSG_DOCK_PANE || message == HOST_MSG_REMOVE_PANE) {
        FrameCall call{message, wParam, lParam, {}};
        // With wParam 0 the lParam points to a record. When a known pane is shown again, wParam is
        // the command id and lParam a window handle, which must not be read as a record.
        if (message == HOST_MSG_DOCK_PANE && wParam == 0) call.record = *reinterpret_cast<DockPaneRecord*>(lParam);
        g_frameCalls.push_back(call);
    }
    // Passes the message on to the frame's own procedure, so the host still handles what is only
    // recorded here.
    return CallWindowProcA(g_frameProc, window, message, wParam, lParam);
}

int OnNotify(int code, void*, int argc, DbNotifyRecord*, int) {
    g_notified.emplace_back(code, argc);
    return 0;
}

std::string Text(BSTR text) {
    return text ? gx::WideToAnsi(text) : std::string();
}

// Each test gets its own plug-in folder, a loaded module and one tool object made through the
// class factory. The folder is scanned by GetToolInfo, not by SetUp, so a test first installs its
// libraries and then calls ToolInfo.
class PaletteBuilderTest : public testing::Test {
protected:
    // The host is reset first and its plug-in folder set before the module is loaded. The spy is
    // in place before the tool exists, so no message of the tool can be missed.
    void SetUp() override {
        HostResetApplication();
        std::string tmpl = (fs::temp_directory_path() / "gxplugins_XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        plugins_ = tmpl;
        fs::create_directory(plugins_ / "Palettes");
        HostSetPlugInDir(plugins_.string());
        app_ = AppGetCurrentApp();
        frame_ = AppGetWindow(app_);
        ShowWindow(frame_, SW_SHOW); // a pane is visible while the frame is
        // The previous procedure is kept both for FrameSpy, which forwards to it, and for
        // TearDown, which puts it back.
        g_frameProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(frame_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FrameSpy)));
        g_frameCalls.clear();
        g_notified.clear();
        // The cookie is what TearDown needs to end the subscription; the tests expect code 103
        // when a pane is shown.
        cookie_ = NotifyEngineAdviseDbNotify(nullptr, &OnNotify, nullptr, 1, 103);
        module_ = LoadLibraryA(PALETTEBUILDER_MODULE);
        ASSERT_NE(module_, nullptr);
        typedef HRESULT (*GetClassObjectProc)(REFCLSID, REFIID, LPVOID*);
        // The detour through void (*)() keeps GCC's function cast warning quiet; the real type is
        // restored before the call.
        auto getClassObject = reinterpret_cast<GetClassObjectProc>(
            reinterpret_cast<void (*)()>(GetProcAddress(module_, "DllGetClassObject")));
        ASSERT_NE(getClassObject, nullptr);
        IClassFactory* factory = nullptr;
        ASSERT_EQ(getClassObject(CLSID_Palettes, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_IKorvanTool, reinterpret_cast<void**>(&tool_)), S_OK);
        // The factory is needed only for this one object; the tool holds a reference of its own.
        factory->Release();
    }
    // Also runs when SetUp stopped at a failed assertion, hence the null checks. The tool must be
    // terminated and released before FreeLibrary, because its code lies in the module.
    void TearDown() override {
        if (tool_) {
            tool_->Terminate(nullptr);
            tool_->Release();
        }
        if (module_) FreeLibrary(module_);
        NotifyEngineUnadviseDbNotify(nullptr, cookie_, nullptr, 0);
        // The spy comes off before the application is reset, so the frame is left with the
        // procedure it started with.
        SetWindowLongPtrA(frame_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_frameProc));
        HostSetPlugInDir("");
        fs::remove_all(plugins_);
        HostResetApplication();
    }
    // Copies fixture libraries into the Palettes folder. This has no effect on a table already
    // made; only the next ToolInfo sees the files.
    void Install(std::initializer_list<const char*> files) {
        for (const char* file : files)
            fs::copy(fs::path(PALETTE_FIXTURE_DIR) / file, plugins_ / "Palettes" / file);
    }
    // Gives null for a name the module does not export, so a test calling the result relies on the
    // export being there.
    template <class Proc>
    Proc Export(const char* name) {
        return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(GetProcAddress(module_, name)));
    }
    // GetToolInfo with six empty arrays, by reference or direct.
    struct Arrays {
        // These own the six arrays: slots 0 to 3 hold texts, slots 4 and 5 flags.
        VARIANT held[6];
        // Each points at the held VARIANT of the same slot inside this object, so an Arrays must
        // not be copied or moved.
        VARIANT refs[6];
        Arrays() {
            for (int i = 0; i < 6; ++i) {
                VariantInit(&held[i]);
                held[i].vt = VT_ARRAY | (i < 4 ? VT_BSTR : VT_BOOL);
                // Zero elements, so the arrays have to be resized by the call before they can hold
                // a row per command.
                held[i].parray = SafeArrayCreateVector(i < 4 ? VT_BSTR : VT_BOOL, 0, 0);
                VariantInit(&refs[i]);
                refs[i].vt = VT_BYREF | VT_VARIANT;
                refs[i].pvarVal = &held[i];
            }
        }
        // Only the held VARIANTs own something; the references merely point at them and need no
        // clearing.
        ~Arrays() {
            for (VARIANT& v : held)
                VariantClear(&v);
        }
        // Reads one slot as text. A negative column means a one-dimensional array; the status
        // prompts, once filled, are two-dimensional and need column 0 or 1.
        std::vector<std::string> Column(int which, LONG column = -1) {
            std::vector<std::string> out;
            SAFEARRAY* a = held[which].parray;
            // An empty array has the upper bound -1, so the loop does not run and the result is
            // empty.
            LONG upper = -1;
            SafeArrayGetUBound(a, 1, &upper);
            for (LONG i = 0; i <= upper; ++i) {
                if (which >= 4) {
                    VARIANT_BOOL b = 0;
                    SafeArrayGetElement(a, &i, &b);
                    // Written as a number, so that a 1 can be told from VARIANT_TRUE, which would
                    // read "-1".
                    out.push_back(std::to_string(b));
                } else {
                    LONG at[2] = {i, column};
                    BSTR s = nullptr;
                    // SafeArrayGetElement returns a copy of the text, which is why it is freed
                    // after use. For two dimensions the indices are row, then column.
                    SafeArrayGetElement(a, column < 0 ? &i : at, &s);
                    out.push_back(Text(s));
                    SysFreeString(s);
                }
            }
            return out;
        }
    };
    LONG ToolInfo(Arrays& arrays, bool byReference) {
        VARIANT* a = byReference ? arrays.refs : arrays.held;
        // Starts at -1, so a count that was not written cannot pass for an empty list.
        LONG count = -1;
        EXPECT_EQ(tool_->GetToolInfo(&a[0], &a[1], &a[2], &a[3], &a[4], &a[5], &count), S_OK);
        return count;
    }
    // Run and Initialize have the same signature, so one helper serves both. The tool object lives
    // only for the duration of the call.
    VARIANT_BOOL Call(HRESULT (IKorvanTool::*member)(IDispatch*, VARIANT_BOOL*), LONG id, LONG index) {
        FakeTool tool(id, index);
        // Starts as false, so an answer that was not written does not look like success.
        VARIANT_BOOL ok = 0;
        EXPECT_EQ((tool_->*member)(&tool, &ok), S_OK);
        return ok;
    }

    fs::path plugins_;
    AppStruct* app_ = nullptr;
    HWND frame_ = nullptr;
    int cookie_ = 0;
    HMODULE module_ = nullptr;
    IKorvanTool* tool_ = nullptr;
};

// Each round scans the folder anew with fresh arrays, so the second also shows that a repeated
// GetToolInfo lists the same commands.
TEST_F(PaletteBuilderTest, GetToolInfoFillsArraysPassedByReferenceOrDirectAlike) {
    Install({"probe.so", "r4v15.so", "bare.so"});
    for (bool byReference : {true, false}) {
        Arrays arrays;
        ASSERT_EQ(ToolInfo(arrays, byReference), 3);
        // The folder's byte order: bare, probe, r4v15.
        EXPECT_EQ(arrays.Column(0), (std::vector<std::string>{"Tools|Palettes|Bare#CMD_PLTBARE",
                                                              "Tools|Palettes|Probe Palette#CMD_PLTPROBE",
                                                              "Tools|Palettes|Fifteen#CMD_PLTFIFTEEN"}));
        EXPECT_EQ(arrays.Column(1), std::vector<std::string>(3, "Probe palette for tests"));
        EXPECT_EQ(SafeArrayGetDim(arrays.held[2].parray), 2u) << "status prompts become (count, 2)";
        // Column 0 of the prompts is the description, column 1 the help id as text: 0 for bare.so,
        // 7 for probe.so, 15 for r4v15.so.
        EXPECT_EQ(arrays.Column(2, 0), std::vector<std::string>(3, "Probe palette for tests"));
        EXPECT_EQ(arrays.Column(2, 1), (std::vector<std::string>{"0", "7", "15"})) << "a missing help id reads 0";
        EXPECT_EQ(arrays.Column(3), (std::vector<std::string>{"Bare", "Probe Palette", "Fifteen"}));
        EXPECT_EQ(arrays.Column(4), std::vector<std::string>(3, "1")) << "true is 1";
        EXPECT_EQ(arrays.Column(5), std::vector<std::string>(3, "1"));
        for (int i : {0, 1, 3, 4, 5})
            EXPECT_EQ(SafeArrayGetDim(arrays.held[i].parray), 1u) << i;
    }
}

// An array of another element type than its slot takes, whether the VARIANT or only the array says
// so, or of another shape, is skipped and left as it was: nothing is read or written through it as
// elements of the slot's type. The other slots are filled.
TEST_F(PaletteBuilderTest, ArraysOfAnotherElementTypeAreSkipped) {
    Install({"probe.so", "r4v15.so", "bare.so"});
    struct Case {
        int slot;
        VARTYPE said;    // the VARIANT's element type
        VARTYPE made;    // the array's own
        UINT dims;
    };
    // The cases separate three kinds of mismatch: the VARIANT names the wrong type, the VARIANT is
    // right but the array differs, or both agree and only the number of dimensions is wrong.
    const Case cases[] = {
        {4, VT_BSTR, VT_BSTR, 1}, // texts in a flag slot
        {5, VT_BOOL, VT_BSTR, 1}, // texts said to be flags
        {0, VT_BOOL, VT_BOOL, 1}, // flags in a text slot
        {3, VT_BSTR, VT_I4, 1},   // numbers said to be texts
        {1, VT_BSTR, VT_BSTR, 2}, // a table where a list goes
        {2, VT_BOOL, VT_BOOL, 1}, // flags where the prompts go
        {2, VT_BSTR, VT_UI1, 1},  // bytes said to be the prompts' texts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.slot) + " " + std::to_string(c.said) + " " + std::to_string(c.made));
        Arrays arrays;
        // Frees the array the constructor made before another one takes its place.
        VariantClear(&arrays.held[c.slot]);
        // Two elements per dimension, counted from 0; with one dimension only the first pair is
        // used. The upper bound of 1 checked below is thus the sign of an array that was not
        // resized to three commands.
        SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 0}};
        arrays.held[c.slot].vt = VT_ARRAY | c.said;
        arrays.held[c.slot].parray = SafeArrayCreate(c.made, c.dims, bounds);
        ASSERT_EQ(ToolInfo(arrays, true), 3);
        // Read only after the call, so that an array put in place of the original would be
        // noticed.
        SAFEARRAY* kept = arrays.held[c.slot].parray;
        VARTYPE held = VT_EMPTY;
        SafeArrayGetVartype(kept, &held);
        EXPECT_EQ(held, c.made);
        EXPECT_EQ(SafeArrayGetDim(kept), c.dims);
        LONG upper = -1;
        SafeArrayGetUBound(kept, 1, &upper);
        EXPECT_EQ(upper, 1) << "left as it was";
        // Slot 2 is left out because a filled prompts array has two dimensions and cannot be read
        // without a column.
        for (int other = 0; other < 6; ++other)
            if (other != c.slot && other != 2) {
                EXPECT_EQ(arrays.Column(other).size(), 3u) << other;
            }
    }
}

TEST_F(PaletteBuilderTest, AnEmptyOrMissingFolderGivesNoCommandsAndLeavesTheArrays) {
    fs::remove(plugins_ / "Palettes");
    // The first round runs without the folder. Its last step creates an empty one, which the
    // second round then scans; both must behave alike.
    for (int round = 0; round < 2; ++round) {
        Arrays arrays;
        EXPECT_EQ(ToolInfo(arrays, true), 0);
        EXPECT_TRUE(arrays.Column(0).empty());
        EXPECT_EQ(SafeArrayGetDim(arrays.held[2].parray), 1u) << "untouched";
        // A pointer that is not null, to show that GetPicture itself writes the null for a list
        // without commands.
        IDispatch* picture = reinterpret_cast<IDispatch*>(1);
        EXPECT_EQ(tool_->GetPicture(VARIANT_TRUE, VARIANT_FALSE, &picture), S_OK);
        EXPECT_EQ(picture, nullptr);
        // Initialize depends on the table and the frame, not on a palette at the tool's index:
        // here it succeeds with nothing to bind.
        EXPECT_EQ(Call(&IKorvanTool::Initialize, 33001, 0), VARIANT_TRUE) << "a table, empty";
        fs::create_directory(plugins_ / "Palettes");
    }
}

TEST_F(PaletteBuilderTest, RefusedFilesAreFreedAndTracedWithTheirReason) {
    // Takes the whole fixture folder, so a fixture added there also needs its place in the lists
    // below.
    for (const auto& file : fs::directory_iterator(PALETTE_FIXTURE_DIR))
        fs::copy(file.path(), plugins_ / "Palettes" / file.path().filename(), fs::copy_options::recursive);
    HostTraceClear();
    Arrays arrays;
    // Keeps the registration log, which goes to standard output, out of the test's own output.
    testing::internal::CaptureStdout();
    const LONG count = ToolInfo(arrays, true);
    testing::internal::GetCapturedStdout();
    // settable.so answers the probe's name: the table refuses it.
    EXPECT_EQ(arrays.Column(3),
              (std::vector<std::string>{"Bare", "Minus One", "Probe Palette", "Quiet", "Fifteen", "Windowless"}));
    EXPECT_EQ(count, 6);
    // Quiet answers a null description: an empty caption.
    ASSERT_EQ(arrays.Column(1).size(), 6u);
    EXPECT_EQ(arrays.Column(1)[3], "");
    EXPECT_EQ(arrays.Column(1)[2], "Probe palette for tests");
    EXPECT_EQ(arrays.Column(2, 0)[3], "");
    std::vector<std::string> traced;
    for (const HostTraceLine& l : HostTraceLines())
        if (l.source == "palettebuilder") traced.push_back(l.text);
    // Each line starts so; a failed load goes on with the loader's text.
    const std::vector<std::string> expected{
        "not taken: bool0.so: declines to be loaded (VT_BOOL 0)",
                          "not taken: empty.so: cannot be loaded (file too short)",
                          "not taken: i4v8.so: version answer is VT_I4 8",
                          "not taken: noname.so: exports no PltGetName",
                          "not taken: r8v71.so: version answer is VT_R8 7.1",
                          "not taken: settable.so: the name \"Probe Palette#CMD_PLTPROBE\" is taken",
                          "not taken: text.so: cannot be loaded",
                          "not taken: truncated.so: cannot be loaded (file too short)",
                          "not taken: unresolved.so: cannot be loaded (",
                      };
    // Stops at a different count, since the loop below uses one index for both lists.
    ASSERT_EQ(traced.size(), expected.size()) << testing::PrintToString(traced);
    for (size_t i = 0; i < traced.size(); ++i)
        EXPECT_EQ(traced[i].rfind(expected[i], 0), 0u) << traced[i];
}


TEST_F(PaletteBuilderTest, TheStripHoldsEachPalettesPictureUprightInItsCell) {
    Install({"probe.so", "r4v15.so", "bare.so"});
    Arrays arrays;
    ASSERT_EQ(ToolInfo(arrays, true), 3);
    for (VARIANT_BOOL large : {VARIANT_TRUE, VARIANT_FALSE}) {
        IDispatch* picture = nullptr;
        ASSERT_EQ(tool_->GetPicture(large, VARIANT_FALSE, &picture), S_OK);
        ASSERT_NE(picture, nullptr);
        IPicture* ipicture = nullptr;
        // GetPicture answers a plain IDispatch; the bitmap handle is only available through
        // IPicture, which comes with a reference of its own.
        ASSERT_EQ(picture->QueryInterface(IID_IPicture, reinterpret_cast<void**>(&ipicture)), S_OK);
        OLE_HANDLE handle = 0;
        ipicture->get_Handle(&handle);
        // OLE_HANDLE is 32 bits wide, so it is widened to pointer size before it becomes a bitmap
        // handle.
        HBITMAP strip = reinterpret_cast<HBITMAP>(static_cast<UINT_PTR>(handle));
        BITMAP info{};
        GetObjectA(strip, sizeof info, &info);
        const int cell = large ? 24 : 16;
        EXPECT_EQ(info.bmWidth, 3 * cell) << "72 large, 48 small";
        EXPECT_EQ(info.bmHeight, cell);
        // Without a buffer GetBitmapBits returns the number of bytes it needs; the second call
        // then fills exactly that many.
        std::vector<BYTE> rows(size_t(GetBitmapBits(strip, 0, nullptr)));
        GetBitmapBits(strip, LONG(rows.size()), rows.data());
        // The bytes of a pixel lie in the order blue, green, red, while a COLORREF has red in its
        // lowest byte, so p[2] goes there. Rows are bmWidthBytes apart, which may include padding.
        auto pixel = [&](int x, int y) {
            const BYTE* p = rows.data() + size_t(y) * info.bmWidthBytes + size_t(x) * (info.bmBitsPixel / 8);
            return COLORREF(p[2] | (p[1] << 8) | (p[0] << 16));
        };
        // The lambda reads three bytes per pixel, so shallower bitmaps must stop the test before
        // its first use.
        ASSERT_GE(info.bmBitsPixel, 24);
        // bare.so has no picture: its cell keeps its place, undrawn; then red, then green, each with
        // its black bottom row at the bottom.
        EXPECT_EQ(pixel(cell / 2, cell / 2), COLORREF(0)) << "undrawn";
        // For the large strip this is x = 24 + 12 = 36, y = 12, the middle of the second cell;
        // 0x0000FF is pure red as a COLORREF.
        EXPECT_EQ(pixel(cell + cell / 2, cell / 2), COLORREF(0x0000FF));
        // A picture drawn upside down would have its black row at y = 0, where the next check
        // wants red.
        EXPECT_EQ(pixel(cell + cell / 2, cell - 1), COLORREF(0)) << "upright";
        EXPECT_EQ(pixel(cell + cell / 2, 0), COLORREF(0x0000FF));
        EXPECT_EQ(pixel(2 * cell + cell / 2, cell / 2), COLORREF(0x00FF00));
        ipicture->Release();
        picture->Release();
    }
}

// Takes each of three palettes through the whole cycle: a first Run that docks a new window, a
// second that hides it and a third that shows the same window again.
TEST_F(PaletteBuilderTest, RunDocksTheFirstTimeThenHidesAndShowsThePane) {
    Install({"probe.so", "r4v15.so", "boolm1.so"});
    Arrays arrays;
    ASSERT_EQ(ToolInfo(arrays, true), 3); // boolm1 (Minus One), probe, r4v15
    struct Case {
        // The cases do not follow the table's order, so a palette picked by the order of the calls
        // instead of by its index would show up with the wrong title.
        LONG id, index;
        const char* title;
        LONG width, height;
    } cases[] = {
        {33001, 1, "Probe Palette", 150, 150}, // no minimum size: 150 x 150
        {33002, 2, "Fifteen", 120, 150},       // a positive minimum width only
        {33000, 0, "Minus One", 40, 60},       // smaller than 150 too
    };
    for (const Case& c : cases) {
        // Initialize ties the command id to the palette at the index and finds the main frame;
        // both are needed before Run can dock anything.
        ASSERT_EQ(Call(&IKorvanTool::Initialize, c.id, c.index), VARIANT_TRUE);
        g_frameCalls.clear();
        g_notified.clear();
        EXPECT_EQ(Call(&IKorvanTool::Run, c.id, c.index), VARIANT_TRUE);
        ASSERT_EQ(g_frameCalls.size(), 1u);
        const FrameCall first = g_frameCalls[0];
        EXPECT_EQ(first.message, UINT(HOST_MSG_DOCK_PANE));
        // Zero marks a first docking, in which lParam points to the record checked below.
        EXPECT_EQ(first.wParam, WPARAM(0));
        const DockPaneRecord& r = first.record;
        EXPECT_STREQ(r.title, c.title);
        EXPECT_EQ(r.style, DWORD(0x1012));
        EXPECT_EQ(r.reserved[0] | r.reserved[1], DWORD(0));
        EXPECT_EQ(r.valueA, 30);
        EXPECT_EQ(r.valueB, 30);
        EXPECT_EQ(r.width, c.width) << c.title;
        EXPECT_EQ(r.height, c.height) << c.title;
        EXPECT_EQ(r.commandId, c.id);
        EXPECT_EQ(r.hint1, 8);
        EXPECT_EQ(r.hint2, 4);
        // The record carries the window as a 32-bit value, which the host's helper turns back into
        // a handle.
        HWND pane = HostDwordToWindow(r.window);
        ASSERT_TRUE(IsWindow(pane));
        EXPECT_EQ(GetParent(pane), frame_);
        // Showing a pane sends one notification with three arguments; hiding it, further down,
        // sends none.
        EXPECT_EQ(g_notified, (std::vector<std::pair<int, int>>{{103, 3}}));
        // The test sets the visibility itself, since the next Run must find a visible window in
        // order to hide it.
        ShowWindow(pane, SW_SHOW); // as the host docks it
        g_frameCalls.clear();
        g_notified.clear();
        EXPECT_EQ(Call(&IKorvanTool::Run, c.id, c.index), VARIANT_TRUE);
        ASSERT_EQ(g_frameCalls.size(), 1u);
        EXPECT_EQ(g_frameCalls[0].message, UINT(HOST_MSG_REMOVE_PANE));
        EXPECT_EQ(g_frameCalls[0].wParam, WPARAM(0));
        // A pane is removed by its command id, not by its window; the window lives on for the
        // third Run.
        EXPECT_EQ(g_frameCalls[0].lParam, LPARAM(c.id));
        EXPECT_TRUE(g_notified.empty());
        ShowWindow(pane, SW_HIDE); // as the host hides it
        g_frameCalls.clear();
        EXPECT_EQ(Call(&IKorvanTool::Run, c.id, c.index), VARIANT_TRUE);
        ASSERT_EQ(g_frameCalls.size(), 1u);
        EXPECT_EQ(g_frameCalls[0].message, UINT(HOST_MSG_DOCK_PANE));
        // The second form of the dock message: command id and existing window instead of a record,
        // so no second window is made.
        EXPECT_EQ(g_frameCalls[0].wParam, WPARAM(c.id));
        EXPECT_EQ(g_frameCalls[0].lParam, reinterpret_cast<LPARAM>(pane));
        EXPECT_EQ(g_notified, (std::vector<std::pair<int, int>>{{103, 3}}));
    }
}

TEST_F(PaletteBuilderTest, UpdateToolStatusAnswersDisabledBeforeAMainFrameAndTheStateAfter) {
    Install({"probe.so", "windowless.so"});
    Arrays arrays;
    ASSERT_EQ(ToolInfo(arrays, true), 2); // probe, windowless
    // The tool past the end has index 5 while the table holds only entries 0 and 1.
    FakeTool probe(33001, 0), windowless(33002, 1), past(33009, 5);
    // Both start as true, so the zeros expected next must have been written by the call.
    VARIANT_BOOL enabled = VARIANT_TRUE, checked = VARIANT_TRUE, ok = 0;
    ASSERT_EQ(tool_->UpdateToolStatus(&probe, &enabled, &checked, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    EXPECT_EQ(enabled, 0) << "no main frame yet";
    EXPECT_EQ(checked, 0);
    ASSERT_EQ(Call(&IKorvanTool::Initialize, 33001, 0), VARIANT_TRUE); // finds the frame
    ASSERT_EQ(tool_->UpdateToolStatus(&probe, &enabled, &checked, &ok), S_OK);
    EXPECT_EQ(enabled, 1);
    EXPECT_EQ(checked, 0) << "no window yet";
    Call(&IKorvanTool::Run, 33001, 0);
    ASSERT_EQ(g_frameCalls.size(), 1u);
    // The check mark follows the window's visibility, which the test sets in place of the host.
    ShowWindow(HostDwordToWindow(g_frameCalls[0].record.window), SW_SHOW);
    ASSERT_EQ(tool_->UpdateToolStatus(&probe, &enabled, &checked, &ok), S_OK);
    EXPECT_EQ(checked, 1);
    // A palette whose window creation fails gets no pane; an index past the palettes binds nothing.
    g_frameCalls.clear();
    // This command had no Initialize of its own, yet it is enabled: the frame is already known and
    // the status query is enough to bind it.
    ASSERT_EQ(tool_->UpdateToolStatus(&windowless, &enabled, &checked, &ok), S_OK);
    EXPECT_EQ(enabled, 1);
    // Run answers true even when no pane comes of it; that nothing was docked shows only in the
    // empty list of frame calls.
    EXPECT_EQ(Call(&IKorvanTool::Run, 33002, 1), VARIANT_TRUE);
    ASSERT_EQ(tool_->UpdateToolStatus(&past, &enabled, &checked, &ok), S_OK);
    EXPECT_EQ(enabled, 0);
    EXPECT_EQ(Call(&IKorvanTool::Run, 33009, 5), VARIANT_TRUE);
    EXPECT_TRUE(g_frameCalls.empty());
}

// Terminate disposes of the table; the maps of command ids go with it, so a later Run, update or
// Initialize binds afresh instead of reaching the windows and records of freed libraries.
TEST_F(PaletteBuilderTest, TerminateForgetsTheCommandsOfTheFreedPalettes) {
    Install({"probe.so"});
    Arrays arrays;
    ASSERT_EQ(ToolInfo(arrays, true), 1);
    ASSERT_EQ(Call(&IKorvanTool::Initialize, 33001, 0), VARIANT_TRUE);
    ASSERT_EQ(Call(&IKorvanTool::Run, 33001, 0), VARIANT_TRUE);
    ASSERT_EQ(g_frameCalls.size(), 1u);
    // The handle is noted before Terminate, so that it can be checked afterwards that the window
    // is really gone.
    const HWND pane = HostDwordToWindow(g_frameCalls[0].record.window);
    // Taking the log empties it, so the comparison below sees only what the two Terminate calls
    // did.
    HostTakeToolPalettesLog();
    EXPECT_EQ(tool_->Terminate(nullptr), S_OK);
    EXPECT_FALSE(IsWindow(pane)) << "its code went with its library";
    EXPECT_EQ(tool_->Terminate(nullptr), S_OK) << "a second one is harmless";
    EXPECT_EQ(HostTakeToolPalettesLog(), (std::vector<std::string>{"RemoveAllDockWnd 1", "RemoveAllDockWnd 0"}));
    auto getTable = Export<TableStruct* (*)()>("PaletteGetTable");
    EXPECT_EQ(getTable(), nullptr);
    g_frameCalls.clear();
    // Run still answers true for a command that is no longer bound, so the proof is that the frame
    // gets no message.
    EXPECT_EQ(Call(&IKorvanTool::Run, 33001, 0), VARIANT_TRUE);
    EXPECT_EQ(Call(&IKorvanTool::Initialize, 33001, 0), VARIANT_FALSE) << "no table";
    EXPECT_TRUE(g_frameCalls.empty());
    Arrays again;
    // Only a new GetToolInfo makes a table again; after it Initialize succeeds where it just
    // failed.
    ASSERT_EQ(ToolInfo(again, true), 1);
    ASSERT_EQ(Call(&IKorvanTool::Initialize, 33001, 0), VARIANT_TRUE);
    ASSERT_EQ(Call(&IKorvanTool::Run, 33001, 0), VARIANT_TRUE);
    ASSERT_EQ(g_frameCalls.size(), 1u);
    EXPECT_EQ(g_frameCalls[0].wParam, WPARAM(0)) << "a new window, docked as the first time";
}

// A second GetToolInfo disposes of the first table as Terminate does: its palettes are told and freed.
TEST_F(PaletteBuilderTest, ASecondGetToolInfoDisposesOfTheFirstTable) {
    Install({"probe.so"});
    // The test holds the library too, so its counters survive the builder's FreeLibrary.
    HMODULE probe = LoadLibraryA((plugins_ / "Palettes" / "probe.so").string().c_str());
    ASSERT_NE(probe, nullptr);
    // The fixture library counts the Terminate calls it gets, and this export reads the counter.
    auto counts = reinterpret_cast<int (*)(int*)>(reinterpret_cast<void (*)()>(GetProcAddress(probe, "PaletteFixtureCounts")));
    int terminated = -1;
    Arrays first, second;
    ASSERT_EQ(ToolInfo(first, true), 1);
    auto getTable = Export<TableStruct* (*)()>("PaletteGetTable");
    TableStruct* table = getTable();
    counts(&terminated);
    EXPECT_EQ(terminated, 0);
    ASSERT_EQ(Call(&IKorvanTool::Initialize, 33001, 0), VARIANT_TRUE);
    // Docks a window from the first table, so that the second GetToolInfo has a bound command and
    // a pane to get rid of.
    ASSERT_EQ(Call(&IKorvanTool::Run, 33001, 0), VARIANT_TRUE);
    ASSERT_EQ(ToolInfo(second, true), 1);
    counts(&terminated);
    EXPECT_EQ(terminated, 1) << "the first table's palette was terminated";
    EXPECT_NE(getTable(), nullptr);
    (void)table;
    // The command binds to the new table: its first Run docks a new window.
    g_frameCalls.clear();
    // The old binding is gone and the new table is not yet tied to the id: Run answers true but
    // must not reach the freed window. Only the Initialize below binds the command again.
    ASSERT_EQ(Call(&IKorvanTool::Run, 33001, 0), VARIANT_TRUE);
    EXPECT_TRUE(g_frameCalls.empty()) << "not bound yet";
    ASSERT_EQ(Call(&IKorvanTool::Initialize, 33001, 0), VARIANT_TRUE);
    ASSERT_EQ(Call(&IKorvanTool::Run, 33001, 0), VARIANT_TRUE);
    ASSERT_EQ(g_frameCalls.size(), 1u);
    EXPECT_EQ(g_frameCalls[0].wParam, WPARAM(0));
    // Gives back the test's own hold on the library, taken at the start.
    FreeLibrary(probe);
}

TEST_F(PaletteBuilderTest, TheExportsReadTheModulesTable) {
    auto getTable = Export<TableStruct* (*)()>("PaletteGetTable");
    typedef BSTR (*TextProc)(TableStruct*, TableEntry);
    const char* names[] = {"PaletteGetName", "PaletteGetDescription", "PaletteGetHelpID", "PaletteGetCmdName"};
    EXPECT_EQ(getTable(), nullptr);
    // Before the first scan there is no table, so even an entry that is not 0 must give null
    // instead of being looked up.
    for (const char* name : names)
        EXPECT_EQ(Export<TextProc>(name)(nullptr, 1), nullptr) << name << ": no table";
    Install({"probe.so"});
    Arrays arrays;
    ASSERT_EQ(ToolInfo(arrays, true), 1);
    TableStruct* table = getTable();
    ASSERT_NE(table, nullptr);
    const TableEntry entry = TableEntryFirst(table);
    // The fourth text is the first with the menu prefix in front; its "#CMD_" part stays.
    const std::vector<std::string> expected = {"Probe Palette#CMD_PLTPROBE", "Probe palette for tests", "7",
                                               "Tools|Palettes|Probe Palette#CMD_PLTPROBE"};
    for (int i = 0; i < 4; ++i) {
        // Null is passed for the table on purpose: the exports look the entry up in the module's
        // own table.
        BSTR text = Export<TextProc>(names[i])(nullptr, entry);
        EXPECT_EQ(Text(text), expected[i]) << names[i];
        // Each export returns a fresh copy, so freeing it leaves the record's text alone.
        SysFreeString(text);
        EXPECT_EQ(Export<TextProc>(names[i])(table, 0), nullptr) << names[i] << ": no entry";
    }
}

// A pane title holds 31 bytes: a longer name is cut there, before its command name.
TEST_F(PaletteBuilderTest, LongNamesAreCutToThePaneTitle) {
    Install({"settable.so"});
    // Held by the test so that the values set next are still in place when the scan loads the same
    // file. It must therefore be loaded before ToolInfo.
    HMODULE settable = LoadLibraryA((plugins_ / "Palettes" / "settable.so").string().c_str());
    auto set = reinterpret_cast<void (*)(const char16_t*, UINT, const char16_t*, UINT, LONG)>(
        reinterpret_cast<void (*)()>(GetProcAddress(settable, "PaletteFixtureSet")));
    const std::u16string name = u"A palette name of forty-one characters.!#CMD_PLTLONG";
    set(name.data(), UINT(name.size()), u"d", 1, 3);
    Arrays arrays;
    ASSERT_EQ(ToolInfo(arrays, true), 1);
    ASSERT_EQ(Call(&IKorvanTool::Initialize, 33001, 0), VARIANT_TRUE);
    ASSERT_EQ(Call(&IKorvanTool::Run, 33001, 0), VARIANT_TRUE);
    ASSERT_EQ(g_frameCalls.size(), 1u);
    // The title field has 32 bytes, one of them for the terminator. "A palette name of forty-one "
    // takes 28, which leaves room for "cha".
    EXPECT_EQ(std::string(g_frameCalls[0].record.title), "A palette name of forty-one cha");
    // The tool tip has no such limit; it ends only at the "#".
    EXPECT_EQ(arrays.Column(3), std::vector<std::string>{"A palette name of forty-one characters.!"});
    FreeLibrary(settable);
}

// The registration answers whether it worked.
TEST_F(PaletteBuilderTest, DllRegisterServerReportsAFailedRegistration) {
    auto registerServer = Export<HRESULT (*)()>("DllRegisterServer");
    // Remembered so that the registry file can be put back after the failing attempt.
    const std::string file = gx::RegistryFile();
    EXPECT_EQ(registerServer(), S_OK);
    CLSID clsid{};
    // Looking the class up by its ProgID shows that the registration was written, not merely
    // reported.
    EXPECT_EQ(CLSIDFromProgID(u"KvTool.Palettes.1", &clsid), S_OK);
    EXPECT_TRUE(IsEqualGUID(clsid, CLSID_Palettes));
    // A registry that cannot be written: its folder is a file.
    const fs::path blocked = plugins_ / "blocked";
    std::ofstream(blocked) << "a file";
    gx::RegistrySetFile((blocked / "registry.reg").string());
    const HRESULT hr = registerServer();
    // Put back before the result is checked, so nothing after this uses the blocked path.
    gx::RegistrySetFile(file);
    EXPECT_EQ(hr, SELFREG_E_CLASS);
}

// Runs the interface through IDispatch and compares the answers with direct calls where both are
// made. The folder order is bare, probe, so index 1 below means the probe palette.
TEST_F(PaletteBuilderTest, CallsByNameAndThroughTheVtableAgree) {
    Install({"probe.so", "bare.so"});
    IDispatch* dispatch = nullptr;
    ASSERT_EQ(tool_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
    // Starts at 9, so the 0 expected next must have been written: the object offers no type
    // information.
    UINT infos = 9;
    EXPECT_EQ(dispatch->GetTypeInfoCount(&infos), S_OK);
    EXPECT_EQ(infos, 0u);
    const char16_t* names[] = {u"ClassID", u"Description", u"GetToolInfo", u"CopyBitmap", u"GetPicture",
                               u"Run", u"UpdateToolStatus", u"Initialize", u"Terminate"};
    // The ids run from 1 to 9 in the order of the names above, and the calls below use these
    // numbers directly.
    for (DISPID expected = 1; expected <= 9; ++expected) {
        DISPID id = 0;
        LPOLESTR name = const_cast<LPOLESTR>(names[expected - 1]);
        ASSERT_EQ(dispatch->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
        EXPECT_EQ(id, expected) << gx::WideToAnsi(names[expected - 1]);
    }
    // IDispatch expects its arguments last to first. The vector is taken by value, so callers
    // write them in natural order and keep their own unchanged.
    auto invoke = [&](DISPID id, WORD flags, std::vector<VARIANT> args) {
        std::reverse(args.begin(), args.end());
        DISPPARAMS params{args.data(), nullptr, UINT(args.size()), 0};
        VARIANT result;
        VariantInit(&result);
        EXPECT_EQ(dispatch->Invoke(id, IID_NULL, 0, flags, &params, &result, nullptr, nullptr), S_OK) << id;
        return result;
    };
    auto boolean = [](VARIANT_BOOL b) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BOOL;
        v.boolVal = b;
        return v;
    };
    // Wraps the pointer without adding a reference, so such a VARIANT must not be cleared.
    auto object = [](IDispatch* d) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_DISPATCH;
        v.pdispVal = d;
        return v;
    };
    // The properties.
    BSTR byVtable = nullptr;
    for (DISPID id : {1, 2}) {
        VARIANT byName = invoke(id, DISPATCH_PROPERTYGET, {});
        ASSERT_EQ(byName.vt, VT_BSTR);
        ASSERT_EQ(id == 1 ? tool_->get_ClassID(&byVtable) : tool_->get_Description(&byVtable), S_OK);
        EXPECT_EQ(Text(byName.bstrVal), Text(byVtable));
        SysFreeString(byVtable);
        VariantClear(&byName);
    }
    // GetToolInfo through both, by reference.
    Arrays named, direct;
    // The copies still point at the arrays held in "named", which is where the results arrive.
    std::vector<VARIANT> refs(named.refs, named.refs + 6);
    VARIANT count = invoke(3, DISPATCH_METHOD, refs);
    EXPECT_EQ(count.vt, VT_I4);
    EXPECT_EQ(count.lVal, ToolInfo(direct, true));
    // Slot 2 is read at column 1, the help ids, because the prompts are two-dimensional after the
    // call.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(named.Column(i, i == 2 ? 1 : -1), direct.Column(i, i == 2 ? 1 : -1)) << i;
    VARIANT copied = invoke(4, DISPATCH_METHOD, {boolean(VARIANT_TRUE), boolean(VARIANT_FALSE)});
    EXPECT_EQ(copied.vt, VT_BOOL);
    // CopyBitmap answers false; the buttons come from GetPicture instead.
    EXPECT_EQ(copied.boolVal, 0);
    VARIANT strip = invoke(5, DISPATCH_METHOD, {boolean(VARIANT_TRUE), boolean(VARIANT_FALSE)});
    EXPECT_EQ(strip.vt, VT_DISPATCH);
    EXPECT_NE(strip.pdispVal, nullptr);
    // The result owns a reference to the picture, which clearing it releases.
    VariantClear(&strip);
    // Initialize, UpdateToolStatus and Run by name answer as by vtable, writing 1 into the booleans.
    FakeTool tool(33001, 1);
    VARIANT ready = invoke(8, DISPATCH_METHOD, {object(&tool)});
    EXPECT_EQ(ready.vt, VT_BOOL);
    EXPECT_EQ(ready.boolVal, VARIANT_TRUE);
    // 5 is neither of the values the call writes, so an untouched boolean would be noticed.
    VARIANT_BOOL enabled = 5, checked = 5, ok = 0;
    VARIANT e, c;
    VariantInit(&e);
    VariantInit(&c);
    e.vt = c.vt = VT_BYREF | VT_BOOL;
    e.pboolVal = &enabled;
    c.pboolVal = &checked;
    VARIANT updated = invoke(7, DISPATCH_METHOD, {object(&tool), e, c});
    EXPECT_EQ(updated.boolVal, VARIANT_TRUE);
    VARIANT_BOOL enabled2 = 5, checked2 = 5;
    ASSERT_EQ(tool_->UpdateToolStatus(&tool, &enabled2, &checked2, &ok), S_OK);
    EXPECT_EQ(enabled, enabled2);
    EXPECT_EQ(checked, checked2);
    EXPECT_EQ(enabled, 1);
    VARIANT ran = invoke(6, DISPATCH_METHOD, {object(&tool)});
    EXPECT_EQ(ran.boolVal, VARIANT_TRUE);
    VARIANT ended = invoke(9, DISPATCH_METHOD, {object(&tool)});
    // Terminate has no return value, so the result stays empty. TearDown calls it once more, which
    // a terminated tool must bear.
    EXPECT_EQ(ended.vt, VT_EMPTY);
    // ClassID cannot be set.
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(u"{00000000-0000-0000-0000-000000000000}");
    // A property put passes its value as a named argument with this special id, hence one argument
    // and one name in the parameters.
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS params{&value, &put, 1, 1};
    EXCEPINFO excep{};
    EXPECT_NE(dispatch->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, &excep, nullptr), S_OK);
    // The caller owns the texts of a filled EXCEPINFO; those left null are ignored by
    // SysFreeString.
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrHelpFile);
    VariantClear(&value);
    dispatch->Release();
}

} // namespace palettes_test
