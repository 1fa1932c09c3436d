// The automation members the region tool calls, pinned to the behaviour it relies on, in a drawing of
// GxAutomation.so: the event connection and its mask, the snap modes, "Aperture", the view's
// conversions and point pick with its flags, pick results and entries, the Tool's Application, Index
// and ID, and the Application's forwarding of the prompt service's interface to the host.
#include "capturefixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace automation_members_test {

// The prompt and local-menu service the region tool asks the Application for.
const IID kToolEventsIid = {0x0C926530, 0x68C5, 0x11D2, {0x8D, 0x5E, 0x00, 0x00, 0x21, 0x45, 0x2D, 0xB6}};

// The object model's event names by their mask bit.
const char16_t* const kEventNames[] = {
    u"BeforeExit",      u"DrawingNew",       u"DrawingOpen",      u"DrawingActivate",
    u"DrawingDeactivate", u"DrawingBeforeClose", u"DrawingBeforeSave", u"WindowResize",
    u"WindowActivate",  u"WindowDeactivate", u"MouseDown",        u"MouseUp",
    u"MouseMove",       u"BeforeDoubleClick", u"BeforeRightClick", u"SelectionChange",
    u"CommandBarControlHit", u"CommandBarControlStatus", u"RunTool", u"PointSnapped",
    u"PointPick",       u"RectanglePick",    u"PolygonPick",      u"ViewBeforeRedraw",
    u"ViewAfterRedraw", u"VirtualIntersectionPick", u"CommandBarControlDone", u"Drop",
    u"Cancel",          u"UpdateUndo",       u"DrawingAfterSave",
};

// A sink that answers every event name and records the ones called.
class RecordingSink final : public IDispatch {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IDispatch)) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        *ppv = this;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP GetTypeInfoCount(UINT* n) override {
        *n = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override {
        for (DISPID i = 0; i < DISPID(std::size(kEventNames)); ++i)
            if (std::u16string(names[0]) == kEventNames[i]) {
                *ids = i + 1;
                return S_OK;
            }
        return DISP_E_UNKNOWNNAME;
    }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        called.insert(id - 1);
        return S_OK;
    }
    std::set<int> called;
    ULONG refs = 1;
};

class AutomationMembers : public capturetest::CaptureDrawing {
protected:
    void SetUp() override {
        CaptureDrawing::SetUp();
        view_ = OpenView();
        ASSERT_NE(view_, nullptr);
    }
    void TearDown() override {
        view_.Release();
        CaptureDrawing::TearDown();
    }

    CComPtr<View> view_;
};

// ConnectEvents calls the sink's members by name for the events whose bit is in the mask (the region
// tool's 0x30043C7F), every event without a mask; DisconnectEvents ends the calls.
TEST_F(AutomationMembers, ConnectEventsFollowsTheMask) {
    struct Row {
        const char* name;
        bool masked;
        LONG mask;
    };
    for (const Row row : {Row{"region tool's mask", true, 0x30043C7F}, Row{"no mask", false, -1}}) {
        SCOPED_TRACE(row.name);
        RecordingSink sink;
        CComVariant mask(row.mask);
        VARIANT none = moduletest::VarMissing();
        LONG id = 0;
        ASSERT_EQ(app_object_->ConnectEvents(&sink, row.masked ? &mask : &none, &id), S_OK);
        std::set<int> expected;
        for (int bit = 0; bit < int(std::size(kEventNames)); ++bit) {
            HostFireAppEvent(record_, kEventNames[bit], DWORD(1) << bit, {});
            if (DWORD(row.mask) & (DWORD(1) << bit)) expected.insert(bit);
        }
        EXPECT_EQ(sink.called, expected);
        ASSERT_EQ(app_object_->DisconnectEvents(id), S_OK);
        sink.called.clear();
        HostFireAppEvent(record_, u"MouseDown", DWORD(1) << 10, {});
        EXPECT_TRUE(sink.called.empty());
    }
}

// SnapModes: a put takes effect at once and reads back.
TEST_F(AutomationMembers, SnapModesReadBackWhatWasPut) {
    for (const LONG modes : {256, 1, 0}) {
        ASSERT_EQ(app_object_->put_SnapModes(modes), S_OK);
        LONG read = -1;
        ASSERT_EQ(app_object_->get_SnapModes(&read), S_OK);
        EXPECT_EQ(read, modes);
    }
}

// The application property "Aperture": the pick aperture in pixels, a whole number.
TEST_F(AutomationMembers, ApertureIsAnIntegerProperty) {
    CComPtr<Properties> properties;
    ASSERT_EQ(app_object_->get_Properties(&properties), S_OK);
    CComVariant name(u"Aperture"), value;
    CComPtr<Property> aperture;
    ASSERT_EQ(properties->get_Item(&name, &aperture), S_OK);
    ASSERT_EQ(aperture->get_Value(0, &value), S_OK);
    ASSERT_EQ(value.ChangeType(VT_I2), S_OK);
    EXPECT_GT(value.iVal, 0);
    CComVariant one(LONG(1));
    ASSERT_EQ(aperture->put_Value(0, &one), S_OK);
    value.Clear();
    ASSERT_EQ(aperture->get_Value(0, &value), S_OK);
    ASSERT_EQ(value.ChangeType(VT_I2), S_OK);
    EXPECT_EQ(value.iVal, 1);
}

// ScreenToView, and back through ViewToScreen; both outputs are set to 0 before anything can fail, a missing
// output fails, and a view whose viewport is gone fails.
TEST_F(AutomationMembers, ScreenToViewConvertsAndFails) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0, x3 = 0, y3 = 0;
    ASSERT_EQ(view_->ScreenToView(0, 0, &x0, &y0), S_OK);
    ASSERT_EQ(view_->ScreenToView(1, 0, &x1, &y1), S_OK);
    ASSERT_EQ(view_->ScreenToView(3, 0, &x3, &y3), S_OK);
    EXPECT_GT(x1 - x0, 0);
    EXPECT_NEAR(x3 - x0, 3 * (x1 - x0), 1e-12);
    EXPECT_NEAR(y3 - y0, 0, 1e-12);
    double sx = -1, sy = -1;
    ZEMO_BOOL visible = VARIANT_FALSE;
    ASSERT_EQ(view_->ViewToScreen(x3, y3, &sx, &sy, &visible), S_OK);
    EXPECT_NEAR(sx, 3, 1e-9);
    EXPECT_NEAR(sy, 0, 1e-9);
    double y = 7;
    EXPECT_TRUE(FAILED(view_->ScreenToView(0, 0, nullptr, &y)));
    EXPECT_EQ(y, 0);
    ASSERT_EQ(view_->Delete(), S_OK);
    double x = 7;
    y = 7;
    EXPECT_TRUE(FAILED(view_->ScreenToView(0, 0, &x, &y)));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

// PickPoint with the region tool's flags and with every flag omitted: a text is picked only when Text
// is not False; an empty pick holds no entry; Item outside 0..Count-1 fails; an entry's Graphic and
// ClosestVertex (a vertex of the graphic, in world coordinates).
TEST_F(AutomationMembers, PickPointFlagsResultsAndEntries) {
    CComPtr<IGraphic> square = Draw(Rect(2, 2, 5, 5));
    GraphicStruct* text = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_TEXT, 0, 1);
    for (const auto& [x, y] : {std::pair{4.8, 4.8}, std::pair{5.2, 4.8}, std::pair{5.2, 5.2}, std::pair{4.8, 5.2}}) {
        VertexStruct* v = VertexNewEx(x, y, 0);
        GraphicVertexAdd(text, v);
        VertexDispose(&v);
    }
    GraphicAdd(DrawingGetModelRoot(host_), text);

    VARIANT no = moduletest::VarBool(false), yes = moduletest::VarBool(true), m = moduletest::VarMissing();
    CComVariant radius(0.3);
    struct Row {
        const char* name;
        bool toolFlags;
        bool textPicked;
    };
    for (const Row row : {Row{"the tool's flags", true, false}, Row{"omitted flags", false, true}}) {
        SCOPED_TRACE(row.name);
        CComPtr<PickResult> hits;
        if (row.toolFlags)
            ASSERT_EQ(view_->PickPoint(5, 5, &radius, &no, &yes, &no, &yes, &yes, &yes, &hits), S_OK);
        else
            ASSERT_EQ(view_->PickPoint(5, 5, &radius, &m, &m, &m, &m, &m, &m, &hits), S_OK);
        LONG count = 0;
        ASSERT_EQ(hits->get_Count(&count), S_OK);
        bool sawSquare = false, sawText = false;
        for (LONG i = 0; i < count; ++i) {
            CComVariant at(i);
            CComPtr<PickEntry> entry;
            ASSERT_EQ(hits->get_Item(&at, &entry), S_OK);
            CComPtr<IGraphic> g;
            ASSERT_EQ(entry->get_Graphic(&g), S_OK);
            CComBSTR type;
            g->get_Type(&type);
            sawText = sawText || gx::BstrToAnsi(type) == "TEXT";
            LONG id = 0, squareId = 0;
            g->get_ID(&id);
            square->get_ID(&squareId);
            if (id != squareId) continue;
            sawSquare = true;
            CComPtr<IVertex> closest;
            ASSERT_EQ(entry->get_ClosestVertex(&closest), S_OK);
            double x = 0, y = 0;
            closest->get_X(&x);
            closest->get_Y(&y);
            EXPECT_EQ(x, 5);
            EXPECT_EQ(y, 5);
        }
        EXPECT_TRUE(sawSquare);
        EXPECT_EQ(sawText, row.textPicked);
        for (const LONG outside : {LONG(-1), count}) {
            CComVariant at(outside);
            CComPtr<PickEntry> entry;
            EXPECT_TRUE(FAILED(hits->get_Item(&at, &entry)));
        }
    }
    CComPtr<PickResult> empty;
    ASSERT_EQ(view_->PickPoint(15, 1, &radius, &no, &yes, &no, &yes, &yes, &yes, &empty), S_OK);
    LONG count = -1;
    ASSERT_EQ(empty->get_Count(&count), S_OK);
    EXPECT_EQ(count, 0);
}

// A Tool: its Application, its position in its tool table, and its command identifier.
TEST_F(AutomationMembers, ToolApplicationIndexAndId) {
    HostToolFamily a, b;
    a.baseId = 1000;
    b.baseId = 2000;
    for (const char* name : {"A0", "A1", "A2"}) {
        HostTool t;
        t.commandName = name;
        a.tools.push_back(t);
    }
    for (const char* name : {"B0", "B1"}) {
        HostTool t;
        t.commandName = name;
        b.tools.push_back(t);
    }
    HostSetToolFamilies(record_, {a, b});
    CComPtr<Tools> tools;
    ASSERT_EQ(app_object_->get_Tools(&tools), S_OK);
    CComVariant last(LONG(4));
    CComPtr<Tool> tool;
    ASSERT_EQ(tools->get_Item(&last, &tool), S_OK);
    LONG index = -1, id = -1;
    ASSERT_EQ(tool->get_Index(&index), S_OK);
    ASSERT_EQ(tool->get_ID(&id), S_OK);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(id, 2001);
    CComPtr<IApplication> owner;
    ASSERT_EQ(tool->get_Application(&owner), S_OK);
    CComPtr<IUnknown> ownerIdentity, appIdentity;
    owner->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ownerIdentity));
    app_object_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&appIdentity));
    EXPECT_EQ(ownerIdentity.p, appIdentity.p);
}

// The Application passes a request for the prompt and local-menu service on to the host's object:
// whatever the host answers is the answer.
TEST_F(AutomationMembers, ToolEventsInterfaceIsTheHostsAnswer) {
    CComPtr<IUnknown> host;
    ASSERT_EQ(app_object_->QueryInterface(IID_IHostApplication, reinterpret_cast<void**>(&host)), S_OK);
    CComPtr<IUnknown> fromHost, fromApplication;
    const HRESULT hostAnswer = host->QueryInterface(kToolEventsIid, reinterpret_cast<void**>(&fromHost));
    const HRESULT answer = app_object_->QueryInterface(kToolEventsIid, reinterpret_cast<void**>(&fromApplication));
    EXPECT_EQ(answer, hostAnswer);
    EXPECT_EQ(fromApplication.p, fromHost.p);
}

} // namespace automation_members_test
