// The View as a client meets it through the Application it creates, on both roads: with the host's
// viewport objects (the View hooked into the host's object, which answers IHostView) and without them
// (a plain View over the viewport). The host's interactive pick answers GetMouseClick.
#include "moduletest.h"

#include "gxtestrenderview.h"

#include <coredb/drawingdb.h>
#include <coredb/geometry.h>
#include <coredb/redraw.h>

#include <filesystem>

#include <vector>

namespace views_module_test {

using moduletest::VarI4;
const HRESULT kDeleted = HRESULT(0x80040007);

// Each test runs once per road: the parameter is true with the host's viewport objects and false
// without them. Expectations that differ between the roads are written in terms of GetParam(), so
// a new check must hold for both values.
class ViewRoads : public ClientAppTest, public ::testing::WithParamInterface<bool> {
protected:
    void BeforeApplication() override { HostSetViewportComObjects(GetParam()); }
    void SetUp() override {
        ClientAppTest::SetUp();
        Drawings* drawings = nullptr;
        ASSERT_EQ(app_object_->get_Drawings(&drawings), S_OK);
        VARIANT missing = moduletest::VarMissing();
        IDrawing* d = nullptr;
        ASSERT_EQ(drawings->Add(&missing, &d), S_OK);
        drawings->Release();
        // drawing_ is a plain copy of the pointer put in held_, with no AddRef of its own, so
        // nothing here releases it.
        held_.push_back(d);
        drawing_ = d;
        LONG handle = 0;
        ASSERT_EQ(d->get__Handle(&handle), S_OK);
        record_drawing_ = static_cast<DrawingStruct*>(I4ToHostHandle(handle));
        view_ = Obj(drawing_, u"ActiveView");
        ASSERT_NE(view_, nullptr);
        vp_ = DrawingGetActiveViewport(record_drawing_);
        ASSERT_NE(vp_, nullptr);
        // Recording starts after the drawing and its View exist, so calls made while they were set
        // up are not in the record.
        HostRecordViewportCalls(true);
    }
    // Recording stops first, so calls made while the application is released are not kept. The
    // viewport switch outlives a test, so it goes back to true, but only after that release. The
    // last step is ModuleTest's TearDown, called directly and not through ClientAppTest.
    void TearDown() override {
        HostRecordViewportCalls(false);
        ReleaseApplication();
        HostSetViewportComObjects(true);
        ModuleTest::TearDown();
    }
    // The names of the viewport calls recorded since the last take, those of IHostView alone.
    static std::vector<std::string> HostViewCalls() {
        std::vector<std::string> out;
        // Taking empties the record, so a bare HostTakeViewportCalls() in a test discards what
        // came before the step it measures.
        for (const HostViewportCall& c : HostTakeViewportCalls())
            if (c.function.rfind("IHostView::", 0) == 0) out.push_back(c.function);
        return out;
    }

    IDispatch* drawing_ = nullptr;
    DrawingStruct* record_drawing_ = nullptr;
    IDispatch* view_ = nullptr;
    ViewportStruct* vp_ = nullptr;
};

TEST_P(ViewRoads, NewDrawingsViewAndTheHostsViewportObject) {
    // The application's new road shows the drawing through an active viewport of 800 x 600.
    EXPECT_EQ(Long(view_, u"ScreenWidth"), 800);
    EXPECT_EQ(Long(view_, u"ScreenHeight"), 600);
    EXPECT_EQ(HostViewportComObject(vp_) != nullptr, GetParam());
    IUnknown* host = nullptr;
    // On the plain road the query fails and host stays null, so the block below runs only with the
    // host's objects.
    EXPECT_EQ(SUCCEEDED(view_->QueryInterface(IID_IHostView, reinterpret_cast<void**>(&host))), GetParam());
    if (host) {
        // The View is the one hooked into the host's object, and found again through it.
        IDispatch* through = nullptr;
        ASSERT_EQ(host->QueryInterface(IID_View, reinterpret_cast<void**>(&through)), S_OK);
        EXPECT_EQ(through, view_);
        through->Release();
        host->Release();
    }

    // A layer set reaches the viewport on both roads; the host's object is asked on its own road.
    const LONG members[] = {0};
    const TableEntry set = LayerSetNew(record_drawing_, "plan", members);
    // Earlier calls are dropped here. The put and the two reads after it must then leave exactly
    // one IHostView call with the host's object and none without it.
    HostTakeViewportCalls();
    EXPECT_EQ(gx::ole::DispatchPut(view_, u"LayersSetID", VarI4(set)).hr, S_OK);
    EXPECT_EQ(ViewportRecLayerSetID(vp_), set);
    EXPECT_EQ(Long(view_, u"LayersSetID"), set);
    EXPECT_EQ(HostViewCalls(), GetParam() ? std::vector<std::string>{"IHostView::SetLayerSet"}
                                          : std::vector<std::string>{});

    // In a drawing window the refresh is the host's object's; without it the window's parent is
    // invalidated.
    static int paints = 0;
    WNDCLASSA wc{};
    // paints is static because a window procedure is a plain function pointer, which a lambda with
    // captures cannot become.
    wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_PAINT) ++paints;
        return DefWindowProcA(w, m, wp, lp);
    };
    wc.lpszClassName = "KV25Drawing";
    RegisterClassA(&wc);
    HWND parent = CreateWindowExA(0, "KV25Drawing", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    HWND window = CreateWindowExA(0, "KV25Drawing", "", WS_CHILD, 0, 0, 300, 200, parent, nullptr, nullptr, nullptr);
    gx::PumpMessages();
    EXPECT_EQ(gx::ole::DispatchPut(view_, u"HWND", VarI4(LONG(reinterpret_cast<uintptr_t>(window)))).hr, S_OK);
    ShowWindow(parent, SW_SHOW);
    gx::PumpMessages();
    HostTakeViewportCalls();
    // Showing the parent can cause paints of its own; they are pumped before the count is cleared,
    // so what is counted next follows from Refresh.
    paints = 0;
    EXPECT_EQ(gx::ole::DispatchCall(view_, u"Refresh", DISPATCH_METHOD, {}).hr, S_OK);
    // WM_PAINT is delivered only when messages are pumped, so the count means nothing before this.
    gx::PumpMessages();
    EXPECT_EQ(HostViewCalls(), GetParam() ? std::vector<std::string>{"IHostView::Refresh"}
                                          : std::vector<std::string>{});
    EXPECT_EQ(paints > 0, !GetParam()) << paints;
    ViewportSetGDIStuff(vp_, nullptr, nullptr, MM_TEXT);
    DestroyWindow(window);
    DestroyWindow(parent);
}

TEST_P(ViewRoads, RenderViewsRefreshThroughTheHostOrTheirRenderView) {
    // The render view's class, registered as a client's installation would.
    HMODULE server = LoadLibraryA((std::filesystem::path(GXAUTO_TEST_MODULES) / "GxTestRenderView.so").c_str());
    ASSERT_NE(server, nullptr);
    ASSERT_EQ(reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void*>(GetProcAddress(server, "DllRegisterServer")))(),
              S_OK);
    auto refreshes = reinterpret_cast<int (*)()>(reinterpret_cast<void*>(GetProcAddress(server, "GxTestRenderViewRefreshes")));
    ASSERT_NE(refreshes, nullptr);
    // The count need not start at zero, so the test compares a difference: 1 refresh on the plain
    // road, 0 with the host's object.
    const int before = refreshes();
    ViewportRecSetFlags(vp_, ViewportRecFlags(vp_) | VIEWPORT_FLAG_RENDERED);
    HostTakeViewportCalls();
    EXPECT_EQ(gx::ole::DispatchCall(view_, u"Refresh", DISPATCH_METHOD, {}).hr, S_OK);
    // With the host's viewport object the host redraws (slot 3); without it the render view does
    // (its slot 22).
    EXPECT_EQ(HostViewCalls(), GetParam() ? std::vector<std::string>{"IHostView::Refresh"}
                                          : std::vector<std::string>{});
    EXPECT_EQ(refreshes() - before, GetParam() ? 0 : 1);
    IUnknown* render = nullptr;
    ASSERT_EQ(view_->QueryInterface(IID_IRenderView, reinterpret_cast<void**>(&render)), S_OK);
    render->Release();
    // The flag is cleared before FreeLibrary, so the viewport is no longer marked as rendered when
    // the library is let go.
    ViewportRecSetFlags(vp_, ViewportRecFlags(vp_) & ~DWORD{VIEWPORT_FLAG_RENDERED});
    FreeLibrary(server);
}

TEST_P(ViewRoads, AViewHeldPastItsDrawingAnswersDeleted) {
    // The test's own reference keeps view_ valid after the drawing is closed; the Release at the
    // end matches it.
    view_->AddRef();
    HostDrawingClose(&record_drawing_);
    EXPECT_EQ(ScriptCode(Get(view_, u"ViewLeft")), kDeleted);
    EXPECT_EQ(ScriptCode(gx::ole::DispatchCall(view_, u"Refresh", DISPATCH_METHOD, {})), kDeleted);
    EXPECT_EQ(Get(view_, u"Name").hr, S_OK);
    view_->Release();
}

TEST_P(ViewRoads, GetMouseClickTakesTheHostsPickInItsViewport) {
    View* view = nullptr;
    ASSERT_EQ(view_->QueryInterface(IID_View, reinterpret_cast<void**>(&view)), S_OK);
    ViewportStruct* other = HostDrawingAddViewport(record_drawing_, nullptr);
    // fail is what the host's slot 40 is made to return; hr, x and y are what GetMouseClick must
    // give back.
    struct Row {
        const char* what;
        bool scripted;
        ViewportStruct* viewport;
        HRESULT fail;
        HRESULT hr;
        double x, y;
    };
    // A scripted pick is at (12.5, -3), so the first row returns that point. The same pick in the
    // other viewport gives E_FAIL, no pick gives E_ABORT, and a host failure passes through
    // unchanged; in these three the point becomes 0, 0.
    const Row rows[] = {
        {"a point in this view", true, vp_, S_OK, S_OK, 12.5, -3},
        {"a point in another view", true, other, S_OK, E_FAIL, 0, 0},
        {"nothing picked", false, vp_, S_OK, E_ABORT, 0, 0},
        {"the host fails", true, vp_, E_OUTOFMEMORY, E_OUTOFMEMORY, 0, 0},
    };
    for (const Row& row : rows) {
        HostClearScriptedPick();
        if (row.scripted) {
            HostScriptedPick pick;
            pick.kind = 2;
            pick.drawing = record_drawing_;
            pick.viewport = row.viewport;
            pick.x1 = 12.5;
            pick.y1 = -3;
            pick.x2 = 40;
            pick.y2 = 41;
            HostSetScriptedPick(pick);
        }
        HostFailAppSlot(40, row.fail);
        HostClearSlotCalls();
        // Starting at 7 shows that the outputs are written even on failure: a call that left them
        // alone would not give 0.
        double x = 7, y = 7;
        EXPECT_EQ(view->GetMouseClick(&x, &y), row.hr) << row.what;
        EXPECT_EQ(x, row.x) << row.what;
        EXPECT_EQ(y, row.y) << row.what;
        if (row.fail == S_OK) {
            const std::vector<HostSlotCall> calls = HostSlotCalls();
            ASSERT_EQ(calls.size(), 1u) << row.what;
            EXPECT_EQ(calls[0].slot, 40);
            EXPECT_EQ(calls[0].args, std::vector<LONG>{0}) << "a point is asked for";
        }
    }
    // The failure set by the last row would otherwise stay in the host and hide the null check
    // below.
    HostFailAppSlot(40, S_OK);
    EXPECT_EQ(view->GetMouseClick(nullptr, nullptr), E_POINTER);
    view->Release();
}

INSTANTIATE_TEST_SUITE_P(Roads, ViewRoads, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "HostViewportObjects" : "PlainViews";
                         });

} // namespace views_module_test
