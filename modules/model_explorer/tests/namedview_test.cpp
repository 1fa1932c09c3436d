// Named views over a drawing's named-view table: a fresh view's arrays and record, the current view
// taken into a new entry, property edits written back (coordinates exactly), arrays of another form,
// the choice lists, the protected first entry, deletion and activation through the main window.
#include "namedview.h"

#include "hosthelpers.h"
#include "metest.h"
#include "notifysinks.h"
#include "resource.h"

#include <coredb/rendermodes.h>
#include <gxole.h>
#include <gxwin.h>
#include <hostfixture.h>

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace viewtest {

std::vector<std::string> Names(SAFEARRAY* array) {
    std::vector<std::string> names;
    for (int i = 0; i < NArrayGetCount(array); ++i) {
        CString name;
        NArrayGetElement(array, i, &name, nullptr);
        names.emplace_back(name);
    }
    return names;
}

std::vector<std::string> Values(SAFEARRAY* array) {
    std::vector<std::string> values;
    for (int i = 0; i < NArrayGetCount(array); ++i) {
        CString value;
        NArrayGetElement(array, i, nullptr, &value);
        values.emplace_back(value);
    }
    return values;
}

// A named-value array value of the texts, named "x", "y", "z" ... as given.
VARIANT Array(const std::vector<std::pair<const char*, const char*>>& elements) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ARRAY | VT_BSTR;
    v.parray = CreateNArray(static_cast<int>(elements.size()));
    for (size_t i = 0; i < elements.size(); ++i)
        NArrayPutElement(v.parray, static_cast<int>(i), elements[i].first, elements[i].second);
    return v;
}

VARIANT Text(const char* text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = gx::BstrFromAnsi(text);
    return v;
}

VARIANT Flag(bool on) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = on ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

CameraStruct* CameraAt(double x, double y, double z) {
    CameraStruct* camera = CameraNewEx();
    VertexStruct position, target;
    VertexSet(&position, x, y, z);
    VertexSet(&target, 0, 0, 0);
    CameraSetParameters(camera, &position, &target);
    return camera;
}

} // namespace viewtest

using viewtest::Names;
using viewtest::Values;

class NamedViews : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        ViewportStruct* settings = ViewportNewEx();
        ViewportSetCamera(settings, viewtest::CameraAt(3, -4, 5));
        ExtentsSet(ViewportGetExtents(settings), -1, -2, 0, 6, 7, 0);
        HostDrawingSetActiveViewport(drawing_, settings);
        ViewportDispose(&settings);
        AppRecSetActiveDrawing(app_, drawing_);
        SetActiveViewport(DrawingGetActiveViewport(drawing_));
        GetHostMainWindow(); // made before the log is read: its creation messages are not the tests'
        HostTakeMainWindowLog();
        gx::ClearBeepLog();
    }
    void TearDown() override {
        SetActiveViewport(nullptr);
        DrawingTest::TearDown();
    }
    // A view made from the template with the current view, created in the host, owned by the collection.
    CNamedView* NewView(const char* name) {
        CNamedView* view = tpl_.CreateNew(name, 0, drawing_, 0);
        views_.Add(view);
        return view;
    }
    const CameraStruct* HostCamera(TableEntry id) { return ViewportGetCamera(ViewGetViewport(drawing_, id)); }
    std::string EntryName(TableEntry id) {
        char name[300] = "";
        if (!IsTableEntryExists(ViewGetHandle(drawing_), id)) return "<none>";
        TableEntryGetName(ViewGetHandle(drawing_), id, name, sizeof name);
        return name;
    }

    CNamedView tpl_{"View_#1", 0, NOBJ_KIND_VIEW};
    CNamedObjectsArray views_{1};
};

TEST_F(NamedViews, AFreshViewHoldsTheInitialTextsAndTheSameNumbers) {
    CNamedView view;
    EXPECT_EQ(view.GetKind(), NOBJ_KIND_VIEW);
    EXPECT_EQ(view.GetDrawing(), nullptr);
    EXPECT_EQ(view.GetViewId(), -1);
    const std::vector<std::string> xyz = {"x", "y", "z"};
    EXPECT_EQ(Names(view.GetArray(NOBJ_PROP_POSITION)), xyz);
    EXPECT_EQ(Values(view.GetArray(NOBJ_PROP_POSITION)), (std::vector<std::string>{"0.0", "0.0", "10.0"}));
    EXPECT_EQ(Values(view.GetArray(NOBJ_PROP_TARGET)), (std::vector<std::string>{"0.0", "0.0", "0.0"}));
    EXPECT_EQ(Values(view.GetArray(NOBJ_PROP_UP_VECTOR)), (std::vector<std::string>{"0.0", "10.0", "0.0"}));
    EXPECT_EQ(Names(view.GetArray(NOBJ_PROP_EXTENTS)),
              (std::vector<std::string>{"Left", "Top", "Right", "Bottom"}));
    EXPECT_EQ(Values(view.GetArray(NOBJ_PROP_EXTENTS)),
              (std::vector<std::string>{"0.0", "0.0", "0.0", "0.0"}));
    const SCameraParams& p = view.CameraParams();
    EXPECT_EQ(p.positionZ, 10.0);
    EXPECT_EQ(p.targetZ, 0.0);
    EXPECT_EQ(p.upY, 10.0);
    EXPECT_EQ(p.perspective, 0);
    EXPECT_EQ(p.angle, 0.0);
    EXPECT_EQ(p.centered, 1);
    // Each choice list offers the choices of its use with the first chosen, and the record holds it.
    struct Choice {
        UINT property;
        LONG use;
        int SCameraParams::*engine;
        int SCameraParams::*mode;
    };
    const Choice choices[] = {
        {NOBJ_PROP_WIREFRAME, 256, &SCameraParams::wireframeEngine, &SCameraParams::wireframeMode},
        {NOBJ_PROP_HIDDENLINE, 512, &SCameraParams::hiddenLineEngine, &SCameraParams::hiddenLineMode},
        {NOBJ_PROP_DRAFT_RENDERING, 1024, &SCameraParams::draftEngine, &SCameraParams::draftMode},
        {NOBJ_PROP_QUALITY_RENDERING, 2048, &SCameraParams::qualityEngine, &SCameraParams::qualityMode},
    };
    for (const Choice& c : choices) {
        CStringArray expected;
        CollectRenderModeNames(expected, c.use);
        SAFEARRAY* list = view.GetArray(c.property);
        const std::vector<std::string> names = Names(list);
        ASSERT_EQ(names.size(), size_t(expected.GetSize())) << c.property;
        ASSERT_FALSE(names.empty()) << c.property;
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(names[i], static_cast<LPCSTR>(expected.GetAt(INT_PTR(i)))) << c.property;
        EXPECT_EQ(NRadioArrayGetSelection(list), 0) << c.property;
        LONG engine = 0, mode = 0;
        ASSERT_TRUE(FindRenderMode(names[0].c_str(), &engine, &mode));
        EXPECT_EQ(p.*c.engine, engine) << c.property;
        EXPECT_EQ(p.*c.mode, mode) << c.property;
    }
    // The ten properties follow the framework's two, in their order.
    const UINT order[] = {
        NOBJ_PROP_NAME,      NOBJ_PROP_ACTIVE,     NOBJ_PROP_PERSPECTIVE,     NOBJ_PROP_ANGLE,
        NOBJ_PROP_WIREFRAME, NOBJ_PROP_HIDDENLINE, NOBJ_PROP_DRAFT_RENDERING, NOBJ_PROP_QUALITY_RENDERING,
        NOBJ_PROP_POSITION,  NOBJ_PROP_TARGET,     NOBJ_PROP_UP_VECTOR,       NOBJ_PROP_EXTENTS};
    ASSERT_EQ(view.Props()->GetCount(), int(std::size(order)));
    for (int i = 0; i < view.Props()->GetCount(); ++i)
        EXPECT_EQ(view.Props()->GetAt(i).nId, order[i]) << i;
    EXPECT_EQ(view.GetExtPropInfo(NOBJ_PROP_ACTIVE, 2), 2u);
    EXPECT_EQ(view.GetExtPropInfo(NOBJ_PROP_POSITION, 2), 0u);
    EXPECT_FALSE(view.CheckAttachment());
    EXPECT_FALSE(view.CreateAttachment(nullptr, 0));
}

// The template's CreateNew takes the active view into the new entry; Perspective 1 then makes the
// view inactive and rewrites the entry.
TEST_F(NamedViews, ANewViewTakesTheCurrentViewAndEditsRewriteIt) {
    // The palette's sink on the view table is locked while the entry is made.
    AdviseTableNotify(ViewGetHandle(drawing_), TRUE, [](int, void*, int, DbNotifyRecord*, int) { return 0; });
    HostClearDbCalls();
    CNamedView* plan = NewView("Plan");
    int locks = 0;
    for (const HostDbCall& c : HostDbCalls())
        locks += c.function == "NotifyEngineLockNotifyRecordSink" && c.mode == 1;
    EXPECT_EQ(locks, 1);
    EXPECT_EQ(FindNotifySink(ViewGetHandle(drawing_))->lock, 0);
    AdviseTableNotify(ViewGetHandle(drawing_), FALSE, nullptr);
    ASSERT_GT(plan->GetViewId(), 0);
    EXPECT_EQ(EntryName(plan->GetViewId()), "Plan");
    void* handle = nullptr;
    DWORD id = 0;
    ASSERT_TRUE(plan->GetAttachment(&handle, &id));
    EXPECT_EQ(handle, drawing_);
    EXPECT_EQ(TableEntry(id), plan->GetViewId());
    EXPECT_EQ(views_.FromAttachment(drawing_, id, NOBJ_KIND_VIEW), plan);
    const CameraStruct* stored = HostCamera(plan->GetViewId());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(CameraGetPositionX(stored), 3);
    EXPECT_EQ(CameraGetPositionY(stored), -4);
    EXPECT_EQ(Values(plan->GetArray(NOBJ_PROP_POSITION)), (std::vector<std::string>{"3", "-4", "5"}));
    EXPECT_EQ(Values(plan->GetArray(NOBJ_PROP_EXTENTS)), (std::vector<std::string>{"-1", "-2", "6", "7"}));

    ASSERT_TRUE(plan->SetPropValue(NOBJ_PROP_ACTIVE, viewtest::Flag(true)));
    EXPECT_TRUE(plan->IsActive());
    EXPECT_EQ(CameraIsPerspective(HostCamera(plan->GetViewId())), 0);
    ASSERT_TRUE(plan->SetPropValue(NOBJ_PROP_PERSPECTIVE, metest::I4(1)));
    EXPECT_FALSE(plan->IsActive());
    EXPECT_EQ(CameraIsPerspective(HostCamera(plan->GetViewId())), 1);
    EXPECT_EQ(plan->GetLastPropId(), UINT(NOBJ_PROP_PERSPECTIVE));
    VARIANT angle;
    VariantInit(&angle);
    angle.vt = VT_R8;
    angle.dblVal = 45;
    ASSERT_TRUE(plan->SetPropValue(NOBJ_PROP_ANGLE, angle));
    EXPECT_NEAR(CameraGetAngle(HostCamera(plan->GetViewId())), std::atan(1.0), 1e-15);
    ASSERT_TRUE(plan->SetPropValue(NOBJ_PROP_PERSPECTIVE, metest::I4(0))); // parallel, whatever the angle
    EXPECT_EQ(CameraIsPerspective(HostCamera(plan->GetViewId())), 0);
    ASSERT_TRUE(plan->SetPropValue(NOBJ_PROP_PERSPECTIVE, metest::I4(1)));
    EXPECT_NEAR(CameraGetAngle(HostCamera(plan->GetViewId())), std::atan(1.0), 1e-15);
    VARIANT shown;
    VariantInit(&shown);
    ASSERT_TRUE(plan->GetPropValue(NOBJ_PROP_ANGLE, &shown));
    EXPECT_EQ(shown.vt, VT_R8);
    EXPECT_EQ(shown.dblVal, 45);
    // Values that do not convert fail and change nothing.
    VARIANT word = viewtest::Text("steep");
    EXPECT_FALSE(plan->SetPropValue(NOBJ_PROP_PERSPECTIVE, word));
    EXPECT_FALSE(plan->SetPropValue(NOBJ_PROP_ANGLE, word));
    VariantClear(&word);
    EXPECT_EQ(plan->CameraParams().perspective, 1);
    EXPECT_EQ(plan->CameraParams().angle, 45);

    // A copy is a new entry of the same drawing with the same camera; a copy without attachment
    // makes none.
    CNamedView* copy = plan->CreateCopy("Plan 2", NOBJ_COPY_VALUES, nullptr, 0);
    views_.Add(copy);
    ASSERT_GT(copy->GetViewId(), plan->GetViewId());
    EXPECT_EQ(copy->GetDrawing(), drawing_);
    EXPECT_EQ(CameraIsPerspective(HostCamera(copy->GetViewId())), 1);
    EXPECT_EQ(CameraGetPositionX(HostCamera(copy->GetViewId())), 3);
    CNamedView* loose = plan->CreateCopy(nullptr, NOBJ_COPY_VALUES | NOBJ_COPY_NOATTACH, nullptr, 0);
    EXPECT_EQ(loose->GetName(), "Plan");
    EXPECT_EQ(loose->GetViewId(), -1);
    EXPECT_EQ(Values(loose->GetArray(NOBJ_PROP_POSITION)), (std::vector<std::string>{"3", "-4", "5"}));
    delete loose;
}

// A coordinate read from the host comes back exactly after an edit of another property, and a
// coordinate typed is written exactly.
TEST_F(NamedViews, CoordinatesGoThroughTheArraysExactly) {
    ViewportStruct* settings = ViewportNewEx();
    ViewportSetCamera(settings, viewtest::CameraAt(1234567.891, 0.1, 20));
    const TableEntry id = NamedViewNew(drawing_, "Far", settings);
    ViewportDispose(&settings);
    CNamedView* far = new CNamedView("", 0, NOBJ_KIND_VIEW);
    views_.Add(far);
    far->Attach(drawing_, DWORD(id));
    EXPECT_EQ(far->GetName(), "Far");
    CString text;
    NArrayGetElement(far->GetArray(NOBJ_PROP_POSITION), 0, nullptr, &text);
    EXPECT_EQ(std::atof(text), 1234567.891);
    ASSERT_TRUE(far->SetPropValue(NOBJ_PROP_PERSPECTIVE, metest::I4(1)));
    EXPECT_EQ(CameraGetPositionX(HostCamera(id)), 1234567.891);
    EXPECT_EQ(CameraGetPositionY(HostCamera(id)), 0.1);
    EXPECT_EQ(CameraIsPerspective(HostCamera(id)), 1);

    VARIANT typed = viewtest::Array({{"x", "-987654.321"}, {"y", "0.30000000000000004"}, {"z", "1e-7"}});
    ASSERT_TRUE(far->SetPropValue(NOBJ_PROP_POSITION, typed));
    VariantClear(&typed);
    EXPECT_EQ(CameraGetPositionX(HostCamera(id)), -987654.321);
    EXPECT_EQ(CameraGetPositionY(HostCamera(id)), 0.30000000000000004);
    EXPECT_EQ(CameraGetPositionZ(HostCamera(id)), 1e-7);
    ASSERT_TRUE(far->InitFromAttachment(FALSE));
    EXPECT_EQ(Values(far->GetArray(NOBJ_PROP_POSITION)),
              (std::vector<std::string>{"-987654.321", "0.30000000000000004", "9.9999999999999995e-08"}));
}

// Arrays of another form are ignored, yet count as handled: the view goes inactive and the entry is
// written from the unchanged arrays. Texts that are no numbers read as 0.
TEST_F(NamedViews, ArraysOfAnotherFormAreIgnoredButTheEntryIsRewritten) {
    CNamedView* plan = NewView("Plan");
    const TableEntry id = plan->GetViewId();
    auto moveHostCamera = [&] {
        ViewportStruct* moved = NamedViewGetCopyOfViewport(drawing_, id);
        CameraStruct* camera = viewtest::CameraAt(50, 50, 50);
        CameraCopyFrom(camera, ViewportGetCamera(moved));
        CameraDispose(&camera);
        NamedViewSetViewport(drawing_, id, moved);
        ViewportDispose(&moved);
    };
    SAFEARRAYBOUND rows[2] = {{3, 0}, {3, 0}};
    SAFEARRAYBOUND numbers[2] = {{3, 0}, {2, 0}};
    struct Case {
        const char* what;
        VARIANT value;
    };
    VARIANT integer = metest::I4(7);
    VARIANT vector;
    VariantInit(&vector);
    vector.vt = VT_ARRAY | VT_BSTR;
    vector.parray = SafeArrayCreateVector(VT_BSTR, 0, 3);
    VARIANT wide;
    VariantInit(&wide);
    wide.vt = VT_ARRAY | VT_BSTR;
    wide.parray = SafeArrayCreate(VT_BSTR, 2, rows);
    VARIANT reals;
    VariantInit(&reals);
    reals.vt = VT_ARRAY | VT_BSTR; // claims texts, holds numbers
    reals.parray = SafeArrayCreate(VT_R8, 2, numbers);
    Case cases[] = {
        {"integer", integer},
        {"one dimension", vector},
        {"three columns", wide},
        {"numbers", reals},
        {"two elements", viewtest::Array({{"x", "1"}, {"y", "2"}})},
    };
    for (Case& c : cases) {
        ASSERT_TRUE(plan->SetPropValue(NOBJ_PROP_ACTIVE, viewtest::Flag(true))) << c.what;
        moveHostCamera();
        EXPECT_TRUE(plan->SetPropValue(NOBJ_PROP_POSITION, c.value)) << c.what;
        EXPECT_FALSE(plan->IsActive()) << c.what;
        EXPECT_EQ(Values(plan->GetArray(NOBJ_PROP_POSITION)), (std::vector<std::string>{"3", "-4", "5"}))
            << c.what;
        EXPECT_EQ(CameraGetPositionX(HostCamera(id)), 3) << c.what; // written again from the arrays
        VariantClear(&c.value);
    }
    VARIANT odd = viewtest::Array({{"x", "east"}, {"y", "2.5m"}, {"z", ""}});
    ASSERT_TRUE(plan->SetPropValue(NOBJ_PROP_TARGET, odd));
    VariantClear(&odd);
    EXPECT_EQ(plan->CameraParams().targetX, 0.0);
    EXPECT_EQ(plan->CameraParams().targetY, 2.5);
}

// A pair without a name (engine 0) chooses nothing; a chosen name that matches no render choice
// leaves the pair; the flags and the camera-only fields are never read from the arrays.
TEST_F(NamedViews, ChoiceListsAndTheRecord) {
    CNamedView view;
    const SCameraParams params{.wireframeEngine = 0,
                               .hiddenLineEngine = 1,
                               .hiddenLineMode = 1,
                               .draftEngine = 2,
                               .draftMode = 4,
                               .qualityEngine = 2,
                               .qualityMode = 5};
    ASSERT_TRUE(view.UpdatePropsFromCameraParams(params));
    EXPECT_EQ(NRadioArrayGetSelection(view.GetArray(NOBJ_PROP_WIREFRAME)), -1);
    struct Case {
        UINT property;
        const char* chosen;
    };
    for (const Case& c :
         {Case{NOBJ_PROP_HIDDENLINE, "GL Hidden Line"}, Case{NOBJ_PROP_DRAFT_RENDERING, "LW Photo"},
          Case{NOBJ_PROP_QUALITY_RENDERING, "LW Raytrace"}}) {
        SAFEARRAY* list = view.GetArray(c.property);
        const int chosen = NRadioArrayGetSelection(list);
        ASSERT_GE(chosen, 0) << c.property;
        EXPECT_EQ(Names(list)[size_t(chosen)], c.chosen) << c.property;
    }

    SCameraParams back{.perspective = 1,
                       .angle = 30,
                       .centered = 0,
                       .wireframeEngine = 3,
                       .wireframeMode = 3,
                       .visible = 0,
                       .attached = 1};
    ASSERT_TRUE(view.UpdateCameraParamsFromProps(back));
    EXPECT_EQ(back.wireframeEngine, 0); // nothing chosen reads as no engine
    EXPECT_EQ(back.qualityEngine, 2);
    EXPECT_EQ(back.qualityMode, 5);
    EXPECT_EQ(back.perspective, 1);
    EXPECT_EQ(back.angle, 30);
    EXPECT_EQ(back.centered, 0);
    EXPECT_EQ(back.visible, 0);
    EXPECT_EQ(back.attached, 1);

    // A list whose chosen element is no render choice keeps the record's pair.
    const int count = NArrayGetCount(view.GetArray(NOBJ_PROP_HIDDENLINE));
    VARIANT unknown;
    VariantInit(&unknown);
    unknown.vt = VT_ARRAY | VT_BSTR;
    unknown.parray = CreateNArray(count);
    for (int i = 0; i < count; ++i)
        NArrayPutElement(unknown.parray, i, ("Sketch " + std::to_string(i)).c_str(), i == 0 ? "1" : "0");
    ASSERT_TRUE(view.SetPropValue(NOBJ_PROP_HIDDENLINE, unknown));
    VariantClear(&unknown);
    back.hiddenLineEngine = 2;
    back.hiddenLineMode = 2;
    ASSERT_TRUE(view.UpdateCameraParamsFromProps(back));
    EXPECT_EQ(back.hiddenLineEngine, 2);
    EXPECT_EQ(back.hiddenLineMode, 2);
}

// The view of table entry 1, protected, keeps its name and cannot be deleted; another view refuses
// a name of 256 characters with a beep and takes one of 255 into its entry.
TEST_F(NamedViews, TheProtectedViewAndNames) {
    auto* first = new CNamedView("", 0, NOBJ_KIND_VIEW);
    views_.Add(first);
    first->Attach(drawing_, 1);
    first->SetReadOnly(TRUE);
    const std::string name = EntryName(1);
    ASSERT_NE(name, "<none>");
    EXPECT_EQ(first->GetName(), name.c_str());
    EXPECT_FALSE(first->CanRename());
    EXPECT_FALSE(first->CanDelete());
    EXPECT_FALSE(metest::Rename(first, "Elsewhere"));
    EXPECT_EQ(EntryName(1), name);
    EXPECT_EQ(first->GetName(), name.c_str());
    EXPECT_FALSE(first->OnDelete());
    EXPECT_EQ(EntryName(1), name);

    CNamedView* plan = NewView("Plan");
    EXPECT_TRUE(plan->CanRename());
    EXPECT_TRUE(plan->CanDelete());
    gx::ClearBeepLog();
    EXPECT_FALSE(metest::Rename(plan, std::string(256, 'a')));
    EXPECT_EQ(gx::BeepLog().size(), 1u);
    EXPECT_EQ(plan->GetName(), "Plan");
    EXPECT_EQ(EntryName(plan->GetViewId()), "Plan");
    EXPECT_FALSE(metest::Rename(plan, name)); // another view's name
    EXPECT_EQ(plan->GetName(), "Plan");
    EXPECT_TRUE(metest::Rename(plan, std::string(255, 'b')));
    EXPECT_EQ(EntryName(plan->GetViewId()), std::string(255, 'b'));
    // A table that gives a renamed entry a new id: the view follows it.
    HostTableSetRenameGivesNewId(ViewGetHandle(drawing_), true);
    const TableEntry before = plan->GetViewId();
    EXPECT_TRUE(metest::Rename(plan, "Section"));
    EXPECT_NE(plan->GetViewId(), before);
    EXPECT_EQ(EntryName(plan->GetViewId()), "Section");
    EXPECT_EQ(views_.FromAttachment(drawing_, DWORD(plan->GetViewId()), NOBJ_KIND_VIEW), plan);
    EXPECT_TRUE(plan->SetPropValue(NOBJ_PROP_PERSPECTIVE, metest::I4(1)));
    EXPECT_EQ(CameraIsPerspective(HostCamera(plan->GetViewId())), 1);
}

// Once its entry is deleted, the view keeps drawing and id but answers FALSE everywhere.
TEST_F(NamedViews, AfterDeletionEveryAttachmentOperationAnswersFalse) {
    CNamedView* plan = NewView("Plan");
    const TableEntry id = plan->GetViewId();
    EXPECT_TRUE(plan->CheckAttachment());
    EXPECT_TRUE(plan->IsAttached(drawing_, DWORD(id), 0));
    EXPECT_TRUE(plan->IsAttached(drawing_, DWORD(id), NOBJ_KIND_VIEW));
    EXPECT_FALSE(plan->IsAttached(drawing_, DWORD(id), 7));
    DrawingRecSetFlags(drawing_, DrawingRecFlags(drawing_) & ~DWORD(DRAWING_FLAG_MODIFIED));
    EXPECT_TRUE(plan->OnDelete());
    EXPECT_EQ(EntryName(id), "<none>");
    EXPECT_TRUE(DrawingRecFlags(drawing_) & DRAWING_FLAG_MODIFIED);
    EXPECT_EQ(plan->GetDrawing(), drawing_);
    EXPECT_EQ(plan->GetViewId(), id);
    void* handle = nullptr;
    DWORD got = 0;
    EXPECT_FALSE(plan->GetAttachment(&handle, &got));
    EXPECT_FALSE(plan->CheckAttachment());
    EXPECT_FALSE(plan->InitFromAttachment(TRUE));
    EXPECT_FALSE(plan->UpdateAttachment());
    EXPECT_FALSE(plan->DeleteAttachment());
    EXPECT_FALSE(metest::Rename(plan, "Gone"));
    EXPECT_FALSE(plan->SetPropValue(NOBJ_PROP_ACTIVE, viewtest::Flag(true)));
    EXPECT_TRUE(HostTakeMainWindowLog().empty());
    // The collection lets go of it although it no longer answers its attachment.
    ASSERT_TRUE(views_.Remove(plan));
    EXPECT_EQ(views_.FromAttachment(drawing_, DWORD(id), NOBJ_KIND_VIEW), nullptr);
}

// Activation asks the main window for request 8 with the view's id, and the active view takes the
// named view's camera and extents.
TEST_F(NamedViews, ActivationSendsTheRequestAndTheActiveViewTakesTheNamedView) {
    CNamedView* plan = NewView("Plan");
    VARIANT high = viewtest::Array({{"x", "0"}, {"y", "-30"}, {"z", "80"}});
    ASSERT_TRUE(plan->SetPropValue(NOBJ_PROP_POSITION, high));
    VariantClear(&high);
    HostTakeMainWindowLog();
    ASSERT_TRUE(plan->SetPropValue(NOBJ_PROP_ACTIVE, viewtest::Flag(true)));
    EXPECT_TRUE(plan->IsActive());
    const std::vector<HostWindowMessage> log = HostTakeMainWindowLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].message, UINT(WM_COMMAND));
    EXPECT_EQ(log[0].wParam, WPARAM(HOST_CMD_REQUEST));
    EXPECT_EQ(log[0].fields, (std::vector<INT32>{0, 0, 8, 2, INT32(plan->GetViewId())}));
    const CameraStruct* active = ViewportGetCamera(DrawingGetActiveViewport(drawing_));
    EXPECT_EQ(CameraGetPositionY(active), -30);
    EXPECT_EQ(CameraGetPositionZ(active), 80);
}

// The Activate command calls the view's activation alone: the view then shows as the active one, as it
// does when its Active property is set.
TEST_F(NamedViews, TheActivateCommandMarksTheViewActive) {
    CNamedView* plan = NewView("Plan");
    ASSERT_FALSE(plan->IsActive());
    ASSERT_TRUE(plan->OnActivate());
    EXPECT_TRUE(plan->IsActive());
    VARIANT shown;
    VariantInit(&shown);
    ASSERT_TRUE(plan->GetPropValue(NOBJ_PROP_ACTIVE, &shown));
    EXPECT_EQ(shown.vt, VT_BOOL);
    EXPECT_NE(shown.boolVal, 0);
}

// Without an active viewport a new entry is made from a new viewport of the drawing's space, with
// the camera of the view's arrays.
TEST_F(NamedViews, WithoutAnActiveViewportTheArraysMakeTheEntry) {
    SetActiveViewport(nullptr);
    HostDrawingSetActiveViewport(drawing_, nullptr);
    CNamedView* plain = NewView("Plain");
    ASSERT_GT(plain->GetViewId(), 0);
    const CameraStruct* camera = HostCamera(plain->GetViewId());
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(CameraGetPositionZ(camera), 10);
    EXPECT_EQ(ViewportGetSpaceMode(ViewGetViewport(drawing_, plain->GetViewId())),
              DrawingGetSpaceMode(drawing_));
}

// The names of the view and camera kinds and the camera warnings come from the string table.
TEST(NamedViewStrings, KindNamesAndWarnings) {
    const std::pair<UINT, const char*> strings[] = {
        {IDS_CAMERA, "Camera"},
        {IDS_CAMERAS, "Cameras"},
        {IDS_CAMERASSET, "CamerasSet"},
        {IDS_CAMERASSETS, "CamerasSets"},
        {IDS_VIEW, "View"},
        {IDS_VIEWS, "Views"},
        {IDS_CAMERASTEMPLATE, "CamerasTemplate"},
        {IDS_CAMERASTEMPLATES, "CamerasTemplates"},
        {IDS_ATTACH_CAMERA_MODEL_SPACE, "Please switch to Model Space before attach camera"},
        {IDS_ACTIVATE_CAMERA_MODEL_SPACE, "Please switch to Model Space before activate camera"},
    };
    for (const auto& [id, text] : strings) {
        CString loaded;
        EXPECT_TRUE(loaded.LoadString(id)) << id;
        EXPECT_EQ(loaded, text) << id;
    }
}
