// The Drawing object from inside the module, over an Application without the host's interface: one
// wrapper per host drawing, handed out without a reference; what a kept Drawing and its children answer
// once the host disposed of the drawing or the Drawing was bound again; its interface map; the default
// property trees of new graphics.
#include "drawing.h"
#include "drawings.h"

#include "hostfixture.h"

#include <gxwin.h>

namespace drawing_test {

// A kept object answers this code once its host drawing is gone or it has been bound to another
// one. The literal has its top bit set and is therefore unsigned, so it needs the cast to compare
// as an HRESULT.
const HRESULT kDeleted = HRESULT(0x80040007);

// Hooks an Application onto the base fixture's host and notes the module's lock count at that
// point. A test that gives back every reference it took must end on that same count, which is how
// a leaked wrapper or child shows up.
class DrawingObjects : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        ASSERT_EQ(HookApplication(nullptr, IID_IUnknown, &unknown_, app_), S_OK);
        app = GetApplicationObject(FALSE);
        ASSERT_NE(app, nullptr);
        // Taken after the Application exists, so whatever locks it holds are part of the baseline.
        // The tests compare with this number and not with zero.
        locks_ = _pAtlModule->GetLockCount();
    }
    void TearDown() override {
        // TearDown also runs when an assertion in SetUp failed, so the pointer may still be null
        // here. The release comes before the base fixture takes the host down.
        if (unknown_) unknown_->Release();
        HostTest::TearDown();
    }
    // A new host drawing and its wrapper, with one reference of the caller's.
    CDrawingObject* NewWrapped(DrawingStruct** drawing) {
        *drawing = AppDrawingNewEx(app_, 1);
        CDrawingObject* object = nullptr;
        EXPECT_EQ(DrawingObjectFromHost(*drawing, &object, TRUE, app), S_OK);
        // DrawingObjectFromHost gives no reference, so without this one the wrapper would go when
        // the host disposes of the drawing. The caller must pair it with a Release on the
        // controlling unknown.
        if (object) object->GetControllingUnknown()->AddRef();
        return object;
    }

    CApplicationObject* app = nullptr;
    IUnknown* unknown_ = nullptr;
    LONG locks_ = 0;
};

// Asks for the wrapper of one drawing through each lookup function and compares the pointers. It
// takes no lasting reference, so disposing of the drawing must bring the lock count back by
// itself.
TEST_F(DrawingObjects, OneWrapperPerHostDrawingAndNoReferenceForTheCaller) {
    DrawingStruct* d = AppDrawingNewEx(app_, 1);
    CDrawingObject* first = nullptr;
    ASSERT_EQ(DrawingObjectFromHost(d, &first, FALSE, app), HRESULT(E_UNEXPECTED)); // none without create
    ASSERT_EQ(DrawingObjectFromHost(d, &first, TRUE, app), S_OK);
    CDrawingObject* again = nullptr;
    IDrawing* dispatch = nullptr;
    // Once the wrapper exists the create flag no longer matters: FALSE here and TRUE in the next
    // call both lead to the object made above.
    EXPECT_EQ(DrawingObjectFromHost(d, &again, FALSE, app), S_OK);
    EXPECT_EQ(DrawingDispatchFromHost(d, &dispatch, TRUE, app), S_OK);
    EXPECT_EQ(again, first);
    // The casts matter: a class with several interface bases has a different address for each, so
    // the pointers compare equal only as the same interface.
    EXPECT_EQ(dispatch, static_cast<IDrawing*>(first));
    EXPECT_EQ(DrawingGetWrapper(d), static_cast<IWrapperNotifySink*>(first));
    // A temporary reference taken and dropped leaves the object to the host.
    first->GetControllingUnknown()->AddRef();
    // If the host held no reference of its own, this Release would be the last one and would
    // destroy the wrapper. The next check finds it still registered.
    first->GetControllingUnknown()->Release();
    EXPECT_EQ(DrawingGetWrapper(d), static_cast<IWrapperNotifySink*>(first));
    // The host lets it go with the drawing: nobody else held it.
    DrawingDispose(&d);
    EXPECT_EQ(_pAtlModule->GetLockCount(), locks_);
}

// Takes the children while the drawing is alive, disposes of the drawing under them, then calls
// all three objects again. The count checks before the disposal prove that the later failures come
// from it.
TEST_F(DrawingObjects, KeptDrawingAndItsChildrenReportDeletedAfterTheHostDisposes) {
    DrawingStruct* d = nullptr;
    CDrawingObject* drawing = NewWrapped(&d);
    ASSERT_NE(drawing, nullptr);
    Properties* properties = nullptr;
    Graphics* graphics = nullptr;
    ASSERT_EQ(drawing->get_Properties(&properties), S_OK);
    ASSERT_EQ(drawing->get_Graphics(&graphics), S_OK);
    LONG count = -1;
    EXPECT_EQ(graphics->get_Count(&count), S_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(properties->get_Count(&count), S_OK);
    EXPECT_GT(count, 0);

    DrawingDispose(&d);
    BSTR name = nullptr;
    EXPECT_EQ(drawing->get_FullName(&name), kDeleted);
    EXPECT_EQ(drawing->get_Name(&name), kDeleted);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(properties->get_Count(&count), kDeleted);
    // The code differs from the one Properties gives, so a caller cannot test for kDeleted alone
    // to learn that the drawing is gone.
    EXPECT_EQ(graphics->get_Count(&count), HRESULT(E_UNEXPECTED)); // the root graphic is gone
    IApplication* application = nullptr;
    EXPECT_EQ(drawing->get_Application(&application), S_OK); // no lost-object check
    application->Release();

    // Destroying the Drawing lets every child go.
    properties->Release();
    graphics->Release();
    drawing->GetControllingUnknown()->Release();
    // Only now can the count match: until these releases the test kept the Drawing and both
    // children alive past their host drawing.
    EXPECT_EQ(_pAtlModule->GetLockCount(), locks_);
}

// Binds one wrapper from d to other while both host drawings are alive. The old drawing must lose
// its wrapper, the new one must gain it, and a Properties object taken before the move must not
// silently switch to the new drawing.
TEST_F(DrawingObjects, RebindingMovesTheWrapperAndDetachesTheTables) {
    DrawingStruct* d = nullptr;
    CDrawingObject* drawing = NewWrapped(&d);
    ASSERT_NE(drawing, nullptr);
    Properties* properties = nullptr;
    ASSERT_EQ(drawing->get_Properties(&properties), S_OK);
    DrawingStruct* other = AppDrawingNewEx(app_, 1);
    ASSERT_EQ(drawing->SetObject(other), S_OK);
    EXPECT_EQ(DrawingGetWrapper(d), nullptr);
    EXPECT_EQ(DrawingGetWrapper(other), static_cast<IWrapperNotifySink*>(drawing));
    LONG count = 0;
    EXPECT_EQ(properties->get_Count(&count), kDeleted);
    LONG handle = 0;
    // Scripts see the host pointer as a LONG. Converting it back must give the new drawing, which
    // shows that the handle is read from the current binding.
    EXPECT_EQ(drawing->get__Handle(&handle), S_OK);
    EXPECT_EQ(I4ToHostHandle(handle), other);
    properties->Release();
    // The wrapper is bound to other at this point and the test still holds it, so it outlives this
    // disposal and goes with the Release below. The first drawing has no wrapper left and can be
    // disposed of last.
    DrawingDispose(&other);
    drawing->GetControllingUnknown()->Release();
    DrawingDispose(&d);
    EXPECT_EQ(_pAtlModule->GetLockCount(), locks_);
}

TEST_F(DrawingObjects, InterfaceMapAnswersChildrenAndExtensions) {
    DrawingStruct* d = nullptr;
    CDrawingObject* drawing = NewWrapped(&d);
    ASSERT_NE(drawing, nullptr);
    // Borrowed from NewWrapped's reference; the Release through this pointer at the end of the
    // test is the one that gives it back.
    IUnknown* self = drawing->GetControllingUnknown();
    Properties* byQuery = nullptr;
    Properties* byProperty = nullptr;
    ASSERT_EQ(self->QueryInterface(IID_Properties, reinterpret_cast<void**>(&byQuery)), S_OK);
    ASSERT_EQ(drawing->get_Properties(&byProperty), S_OK);
    // Both roads must lead to one child object, not to two that happen to describe the same
    // drawing. Each call gave its own reference, hence the two releases.
    EXPECT_EQ(byQuery, byProperty);
    byQuery->Release();
    byProperty->Release();
    void* none = nullptr;
    EXPECT_EQ(self->QueryInterface(IID_LayersSets, &none), HRESULT(E_NOINTERFACE)); // a property only
    IApplication* application = nullptr;
    ASSERT_EQ(self->QueryInterface(IID_IApplication, reinterpret_cast<void**>(&application)), S_OK);
    EXPECT_EQ(application, static_cast<IApplication*>(app));
    application->Release();
    // No server offers the tie sets: the request fails each time and nothing is kept.
    IDispatch* ties = nullptr;
    EXPECT_TRUE(FAILED(drawing->get_TieSets(&ties)));
    EXPECT_TRUE(FAILED(drawing->get_TieSets(&ties)));
    // A failed request must leave the cached member null. Otherwise the second call could answer
    // from the cache instead of failing again.
    EXPECT_EQ(drawing->m_tieSets, nullptr);
    EXPECT_EQ(ties, nullptr);
    self->Release();
    DrawingDispose(&d);
}

TEST_F(DrawingObjects, DefaultPropertyTreesOfNewGraphics) {
    DrawingStruct* d = AppDrawingNewEx(app_, 1);
    const LONG mesh = RegenMethodFromName(app_, "KVW70MESH");
    const LONG text = RegenMethodFromName(app_, "KVW40TEXT");
    const LONG sphere = RegenMethodFromName(app_, "KVW40SPHERE");
    const LONG solid = RegenMethodFromName(app_, "KVW60ACISSOLID");
    // An id of zero would make a row look the same as those that pass no method, so the table
    // means something only if all four names resolve.
    ASSERT_TRUE(mesh && text && sphere && solid);
    // The type and method are the input. The tree name, kind and passed id describe the defaults
    // tree expected, and flag is the last output of the lookup. For the text row the input method
    // is 0, yet the tree found must carry the KVW40TEXT id.
    struct Row {
        LONG method;
        int type;
        const char* tree; // null: none found
        int kind;
        LONG passed;
        int flag;
    };
    const Row rows[] = {
        {0, 2, "Arc Properties", 11, 0, 1},
        {0, 6, "Text Properties", 6, text, 1},
        {0, 4, "Viewport Properties", 4, 0, 1},
        {0, 3, "Generic Properties", 11, 0, 0}, // a mesh keeps its own properties
        {AppRecBaseRegenID(app_), 7, "Generic Properties", 11, 0, 1},
        {mesh, 3, "Mesh Properties", 3, mesh, 0},
        {sphere, 1, "Sphere Properties", 11, sphere, 0},
        {solid, 1, nullptr, 0, 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tree ? row.tree : "no tree");
        // An address that no graphic has, so the failing row can tell an output set to null from
        // one left alone.
        GraphicStruct* found = reinterpret_cast<GraphicStruct*>(1);
        int flag = -1;
        const HRESULT hr = FindDefaultPropertyTree(d, row.type, row.method, &found, &flag);
        // Checked before the split between found and not found because the flag is written in both
        // cases: the solid row fails and still answers 1.
        EXPECT_EQ(flag, row.flag);
        if (!row.tree) {
            EXPECT_EQ(hr, HRESULT(E_FAIL)); // DbapiFail
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_EQ(hr, S_OK);
        HostPosition cursor = 0;
        // The expected graphic is the first one in the defaults tree that the row's name, kind and
        // id select, so the lookup must return the stored graphic itself and not a copy.
        EXPECT_EQ(found,
                  GraphicFirst(DrawingGetDefaultsTree(d, row.tree, row.kind, row.passed), &cursor, 0, 1));
        EXPECT_EQ(GraphicRecKind(found), row.kind);
        EXPECT_EQ(GraphicRecRegenID(found), row.passed);
    }
    // Without a drawing nothing is looked up.
    GraphicStruct* untouched = reinterpret_cast<GraphicStruct*>(1);
    // This call succeeds although it finds nothing, so a caller must set its output beforehand. It
    // also shows that the flag pointer may be null here.
    EXPECT_EQ(FindDefaultPropertyTree(nullptr, 2, 0, &untouched, nullptr), S_OK);
    EXPECT_EQ(untouched, reinterpret_cast<GraphicStruct*>(1));
    DrawingDispose(&d);
}

TEST_F(DrawingObjects, NewDrawingFromAnUnreadableTemplateReportsTheHostsTextAndLeavesNothing) {
    const std::string bad = (home_ / "template.stl").string();
    FILE* f = std::fopen(bad.c_str(), "w");
    // The second vertex line has two coordinates where the STL format needs three, and the file
    // stops there, so the reader must give up partway.
    std::fputs("solid broken\nfacet normal 0 0 1\nouter loop\nvertex 0 0\n", f);
    std::fclose(f);
    // The text the host gives for this file.
    DrawingStruct* scratch = AppDrawingNewEx(app_, 1);
    char expected[256] = {};
    // Zero means the read failed, and the reason is then in the buffer. Taking the text from the
    // host keeps the test independent of its exact wording.
    ASSERT_EQ(GraphicFileOpenEx(nullptr, scratch, app_, bad.c_str(), 0, expected, sizeof expected, 35), 0);
    DrawingDispose(&scratch);
    // With an empty text the comparison further down would also pass if no message had been handed
    // on.
    ASSERT_NE(expected[0], '\0');

    Drawings* drawings = nullptr;
    ASSERT_EQ(app->get_Drawings(&drawings), S_OK);
    VARIANT name;
    name.vt = VT_BSTR;
    name.bstrVal = SysAllocString(gx::AnsiToWide(bad).c_str());
    IDrawing* made = nullptr;
    EXPECT_EQ(drawings->Add(&name, &made), HRESULT(E_FAIL));
    EXPECT_EQ(made, nullptr);
    IErrorInfo* info = nullptr;
    // The error object belongs to the thread and GetErrorInfo removes it, so it is fetched right
    // after the failing call and only once.
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    BSTR text = nullptr;
    info->GetDescription(&text);
    EXPECT_EQ(gx::WideToAnsi(text), expected);
    SysFreeString(text);
    info->Release();
    // The scratch drawing was disposed of earlier, so zero here means that the failed Add left no
    // half-made drawing behind.
    EXPECT_EQ(AppDrawingCount(app_), 0);
    VariantClear(&name);
    drawings->Release();
}

} // namespace drawing_test
