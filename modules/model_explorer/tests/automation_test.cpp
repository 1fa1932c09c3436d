// The palette's helpers over the host's automation objects, with GxAutomation.so loaded as a client
// loads it: the current layer read from the selection and from the drawing's "$CLayer", the layer
// of a selection collected through the graphics' "Layer" property, the event connection and the
// views' refresh; a named layer is active and activated through them.
#include "eventclient.h"
#include "hosthelpers.h"
#include "metest.h"
#include "namedcamera.h"
#include "namedlayer.h"
#include "nobjmanager.h"
#include "notifysinks.h"
#include "registration.h"

#include <coredb/redraw.h>
#include <gxdispatch.h>
#include <gxole.h>
#include <gxwin.h>
#include <hostfixture.h>
#include <objbase.h>

#include <filesystem>

namespace {

// {6A481801-E531-11CF-A115-00A024158DAF}
const CLSID kCLSID_XApplication = {0x6A481801, 0xE531, 0x11CF, {0xA1, 0x15, 0x00, 0xA0, 0x24, 0x15, 0x8D, 0xAF}};

} // namespace

class PaletteAutomation : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        AfxSetResourceHandle(metest::TestModule());
        gx::RegistrySetFile((home_ / "registry.reg").string());
        // No plug-ins to load: the Application's start reads an empty folder.
        std::filesystem::create_directories(home_ / "plugins");
        HostSetPlugInDir((home_ / "plugins").string() + "/");
        module_ = LoadLibraryA(GXAUTOMATION_MODULE);
        ASSERT_NE(module_, nullptr);
        auto reg = reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void*>(GetProcAddress(module_, "DllRegisterServer")));
        ASSERT_NE(reg, nullptr);
        ASSERT_EQ(reg(), S_OK);
        ASSERT_EQ(CoCreateInstance(kCLSID_XApplication, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                   reinterpret_cast<void**>(&application_)),
                  S_OK);
        gx::ole::DispatchResult drawings = gx::ole::DispatchGet(application_, u"Drawings");
        ASSERT_EQ(drawings.value.vt, VT_DISPATCH);
        gx::ole::DispatchResult added = gx::ole::DispatchCall(drawings.value.pdispVal, u"Add", DISPATCH_METHOD);
        ASSERT_EQ(added.value.vt, VT_DISPATCH);
        drawingObject_ = added.value.pdispVal;
        drawingObject_->AddRef();
        gx::ole::DispatchResult handle = gx::ole::DispatchGet(drawingObject_, u"_Handle");
        drawing_ = static_cast<DrawingStruct*>(I4ToHostHandle(handle.value.lVal));
        ASSERT_NE(drawing_, nullptr);
        AppRecSetActiveDrawing(AppGetCurrentApp(), drawing_);
        walls_ = LayerNew(drawing_, "Walls", 1, 0, 0, 0, 1, 0, 0.0, 0, -1);
        notes_ = LayerNew(drawing_, "Notes", 1, 0, 0, 0, 1, 0, 0.0, 0, -1);
        wall_ = Line(walls_);
        note_ = Line(notes_);
    }
    void TearDown() override {
        layers_.RemoveAll();
        if (drawingObject_) drawingObject_->Release();
        if (application_) application_->Release();
        FreeLibrary(module_);
        gx::RegistrySetFile("");
        gx::SetMessageBoxResponder({});
        HostSetPlugInDir("");
        AfxSetResourceHandle(nullptr);
        HostTest::TearDown();
    }
    GraphicStruct* Line(TableEntry layer) { return metest::Line(drawing_, layer); }
    static std::string Current(BOOL fromSelection) { return static_cast<LPCSTR>(GetCurrentLayerName(fromSelection)); }

    HMODULE module_ = nullptr;
    IDispatch* application_ = nullptr;
    IDispatch* drawingObject_ = nullptr;
    DrawingStruct* drawing_ = nullptr;
    TableEntry walls_ = 0, notes_ = 0;
    GraphicStruct* wall_ = nullptr;
    GraphicStruct* note_ = nullptr;
    CNamedObjectsArray layers_{1};
};

TEST_F(PaletteAutomation, TheCurrentLayerFromTheSelectionAndTheDrawing) {
    IDispatch* active = GetActiveDrawingObject();
    ASSERT_NE(active, nullptr);
    active->Release();
    ASSERT_TRUE(SetCurrentLayerName("Notes"));
    EXPECT_EQ(Current(FALSE), "Notes");
    char stored[64] = "";
    TableGetStringVar(DrawingRecVarTable(drawing_), DRAWING_VAR_CURRENT_LAYER, stored, sizeof stored);
    EXPECT_STREQ(stored, "Notes");
    EXPECT_EQ(Current(TRUE), "Notes"); // nothing selected: the drawing's
    GraphicSetSelected(wall_, 1);
    EXPECT_EQ(Current(TRUE), "Walls"); // the selection's one layer
    CStringArray values;
    EXPECT_EQ(CollectSelectionProperty("Layer", values, 0), 1);
    GraphicSetSelected(note_, 1);
    EXPECT_EQ(Current(TRUE), ""); // several layers
    values.RemoveAll();
    EXPECT_EQ(CollectSelectionProperty("Layer", values, 0), 2);
    EXPECT_EQ(Current(FALSE), "Notes");
}

TEST_F(PaletteAutomation, ANamedLayerIsActiveAsTheCurrentLayerAndActivatedSo) {
    SetCurrentLayerName("Notes");
    auto* notes = new CNamedLayer("", 0, 0);
    notes->Attach(drawing_, DWORD(notes_));
    layers_.Add(notes);
    auto* walls = new CNamedLayer("", 0, 0);
    walls->Attach(drawing_, DWORD(walls_));
    layers_.Add(walls);
    EXPECT_TRUE(notes->IsActive());
    EXPECT_FALSE(walls->IsActive());
    ASSERT_TRUE(walls->SetActive(TRUE)); // nothing selected: only the current layer changes
    EXPECT_EQ(Current(FALSE), "Walls");
    EXPECT_TRUE(RefreshHostSelection(1));
    RefreshAllViews();
}

// A layer read from its drawing shows whether it is the current one in its Active value, which the
// palette's list shows: so also when it was read while no drawing was active (its drawing being
// opened), and read again once it is.
TEST_F(PaletteAutomation, TheActiveValueShowsTheCurrentLayerWhenTheLayerIsRead) {
    CPropertiesInfo properties;
    CNamedObjectsArray templates{1};
    RegisterModelExplorerKinds(&properties, &templates);
    auto shown = [](CNamedLayer* layer) {
        VARIANT v;
        VariantInit(&v);
        return layer->GetPropValue(NOBJ_PROP_ACTIVE, &v) && v.vt == VT_BOOL && v.boolVal != 0;
    };
    auto attached = [&] {
        auto* layer = new CNamedLayer("", 0, 0);
        layer->Attach(drawing_, DWORD(walls_));
        layers_.Add(layer);
        return layer;
    };
    ASSERT_TRUE(SetCurrentLayerName("Walls"));
    AppRecSetActiveDrawing(AppGetCurrentApp(), nullptr);
    CNamedLayer* early = attached();
    EXPECT_FALSE(early->IsActive());
    AppRecSetActiveDrawing(AppGetCurrentApp(), drawing_);
    for (const bool current : {true, false}) {
        SCOPED_TRACE(current ? "current" : "not current");
        ASSERT_TRUE(SetCurrentLayerName(current ? "Walls" : "Notes"));
        for (CNamedLayer* layer : {early, attached()}) {
            layer->InitFromAttachment(FALSE);
            EXPECT_EQ(bool(layer->IsActive()), current);
            EXPECT_EQ(shown(layer), current);
        }
    }
    layers_.RemoveAll();
    UnregisterModelExplorerKinds(&properties, &templates);
}

// A drawing read while another one is active (as a file opens before its window is made the active
// one): its layers are marked by the current layer once it becomes the active drawing, not by the
// other drawing's.
TEST_F(PaletteAutomation, ADrawingOpenedInTheBackgroundMarksItsCurrentLayerWhenActivated) {
    CPropertiesInfo properties;
    CNamedObjectsArray templates{1};
    RegisterModelExplorerKinds(&properties, &templates);
    ASSERT_TRUE(SetCurrentLayerName("Walls"));
    DrawingStruct* other = HostDrawingNew(AppGetCurrentApp());
    LayerNew(other, "Walls", 1, 0, 0, 0, 1, 0, 0.0, 0, -1);
    LayerNew(other, "Roof", 1, 0, 0, 0, 1, 0, 0.0, 0, -1);
    TableSetStringVar(DrawingRecVarTable(other), DRAWING_VAR_CURRENT_LAYER, "Roof");
    {
        CNamedObjectsManager manager;
        manager.SetDisconnectHandler([] {});
        manager.HookDrawing(other);
        CNObjDwg* collection = manager.GetCollection(other);
        ASSERT_NE(collection, nullptr);
        AppRecSetActiveDrawing(AppGetCurrentApp(), other);
        manager.OnDrawingActivate(nullptr);
        ASSERT_NE(collection->FindByName(NOBJ_KIND_LAYER, "Roof"), nullptr);
        EXPECT_TRUE(collection->FindByName(NOBJ_KIND_LAYER, "Roof")->IsActive());
        EXPECT_FALSE(collection->FindByName(NOBJ_KIND_LAYER, "Walls")->IsActive());
        AdviseDrawingTablesNotify(other, FALSE, &CNamedObjectsManager::DbNotifyCallback);
        AdviseDrawingNotify(other, FALSE, &CNamedObjectsManager::DbNotifyCallback);
        manager.RemoveDrawing(other);
    }
    AppRecSetActiveDrawing(AppGetCurrentApp(), drawing_);
    HostDrawingClose(&other);
    UnregisterModelExplorerKinds(&properties, &templates);
}

TEST_F(PaletteAutomation, ConnectingTheApplicationsEvents) {
    std::vector<std::string> shown;
    gx::SetMessageBoxResponder([&](HWND, const std::string& text, const std::string&, UINT) {
        shown.push_back(text);
        return IDOK;
    });
    LONG cookie = 0;
    ASSERT_EQ(ConnectAppEvents(drawingObject_, -1, &cookie), S_OK);
    EXPECT_NE(cookie, 0);
    const LONG first = cookie;
    EXPECT_EQ(ConnectAppEvents(drawingObject_, -1, &cookie), S_OK); // already: a message, nothing else
    EXPECT_EQ(cookie, first);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Already connected.");
    EXPECT_EQ(DisconnectAppEvents(&cookie), S_OK);
    EXPECT_EQ(cookie, 0);
    LONG stale = first;
    if (FAILED(DisconnectAppEvents(&stale))) {
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[1], "Connection not broken.");
        EXPECT_EQ(stale, first);
    }
}

// Hiding a camera refreshes the views, and the host's selection only when the camera was selected.
TEST_F(PaletteAutomation, HidingASelectedAndAnUnselectedCamera) {
    ViewportStruct* active = DrawingGetActiveViewport(drawing_);
    SetActiveViewport(active);
    // The view draws into a small bitmap, so that its refresh redraws it.
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 40, 20);
    HGDIOBJ old = SelectObject(dc, bitmap);
    ViewportSetGDIStuff(active, nullptr, dc, MM_TEXT);
    CNamedCamera tpl("Camera_#0", 0, NOBJ_KIND_CAMERA);
    for (const bool selected : {true, false}) {
        SCOPED_TRACE(selected);
        CNamedCamera* camera = tpl.CreateNew(selected ? "Selected" : "Unselected", 0, drawing_, 0);
        layers_.Add(camera);
        GraphicSetSelected(camera->GetGraphic(), selected ? 1 : 0);
        HostClearSlotCalls();
        HostRecordViewportCalls(true);
        HostTakeViewportCalls();
        VARIANT hidden = metest::I4(0);
        ASSERT_TRUE(camera->SetPropValue(NOBJ_PROP_CAMERA_VISIBLE, hidden));
        int selectionRefreshes = 0, viewRefreshes = 0;
        for (const HostSlotCall& call : HostSlotCalls())
            selectionRefreshes += call.slot == 46;
        for (const HostViewportCall& call : HostTakeViewportCalls())
            viewRefreshes += call.function == "IHostView::Refresh" || call.function == "DrawingRedraw";
        HostRecordViewportCalls(false);
        EXPECT_EQ(selectionRefreshes, selected ? 1 : 0);
        EXPECT_GE(viewRefreshes, 1);
    }
    ViewportSetGDIStuff(active, nullptr, nullptr, MM_TEXT);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    SetActiveViewport(nullptr);
}

// The palette's event sink through the Application: connected with every event, an event fired by
// name reaches its handler by name, a disconnection the host refuses keeps the connection and says
// so, and a disconnection that succeeds ends it.
TEST_F(PaletteAutomation, EventSinkConnectsAndDisconnects) {
    class Sink : public CEventClient {
    public:
        void OnDrawingNew(IDispatch* drawing) override { heard += drawing != nullptr; }
        void SetConnectionId(LONG id) { m_connectionId = id; }
        int heard = 0;
    };
    std::vector<std::string> shown;
    gx::SetMessageBoxResponder([&](HWND, const std::string& text, const std::string&, UINT) {
        shown.push_back(text);
        return IDOK;
    });
    Sink sink;
    sink.Connect();
    const LONG id = sink.GetConnectionId();
    ASSERT_NE(id, 0);
    VARIANT drawing;
    VariantInit(&drawing);
    drawing.vt = VT_DISPATCH;
    drawing.pdispVal = drawingObject_;
    EXPECT_EQ(HostFireAppEvent(AppGetCurrentApp(), u"DrawingNew", 0x2, {drawing}), 1);
    EXPECT_EQ(sink.heard, 1);
    sink.SetConnectionId(id + 1000);
    sink.Disconnect();
    EXPECT_EQ(sink.GetConnectionId(), id + 1000);
    EXPECT_EQ(shown, std::vector<std::string>{"Connection not broken."});
    sink.SetConnectionId(id);
    sink.Disconnect();
    EXPECT_EQ(sink.GetConnectionId(), 0);
    EXPECT_EQ(HostFireAppEvent(AppGetCurrentApp(), u"DrawingNew", 0x2, {drawing}), 0);
    EXPECT_EQ(sink.heard, 1);
}
