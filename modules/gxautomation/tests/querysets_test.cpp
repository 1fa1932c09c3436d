// Graphics.QuerySet: the direct children a query text chooses, as a temporary set of the drawing or a
// stand-alone one; the query library loaded and freed on every call.
#include "application.h"
#include "grfobj.h"
#include "querylib.h"

#include "hostfixture.h"
#include "varianttest.h"

#include <gxdispatch.h>
#include <gxwin.h>

#include <vector>

namespace querysets_test {

using gx::ole::DispatchGet;

class QuerySetTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        ASSERT_EQ(HookApplication(nullptr, IID_IUnknown, &unknown_, app_), S_OK);
        root_ = DrawingGetModelRoot(drawing_);
        circle_ = Add(root_, GRAPHIC_KIND_ARC);
        ArcSetXYR(circle_, 1, 1, 0, 2);
        GraphicSetInfoString(circle_, "ring");
        GraphicSetInfoString(Add(root_, GRAPHIC_KIND_CUSTOM), "wall");
        GraphicStruct* group = Add(root_, GRAPHIC_KIND_GROUP);
        GraphicSetInfoString(Add(group, GRAPHIC_KIND_CUSTOM), "inner");
    }
    void TearDown() override {
        for (IUnknown* u : held_)
            u->Release();
        HostDrawingClose(&drawing_);
        if (unknown_) unknown_->Release();
        DrawingTest::TearDown();
    }
    GraphicStruct* Add(GraphicStruct* parent, int kind) {
        GraphicStruct* g = GraphicNewEx(nullptr, -1, kind, 0, 1);
        EXPECT_NE(GraphicAdd(parent, g), nullptr);
        return g;
    }
    // The Graphics collection of a graphic's object (held by the fixture).
    Graphics* GraphicsOf(GraphicStruct* g) {
        CGraphicObject* object = nullptr;
        EXPECT_EQ(GraphicObjectFromHost(g, &object, TRUE, nullptr, nullptr), S_OK);
        Graphics* graphics = nullptr;
        EXPECT_EQ(object->get_Graphics(&graphics), S_OK);
        held_.push_back(graphics);
        return graphics;
    }
    // The query's set (held by the fixture) and the HRESULT.
    HRESULT Query(Graphics* graphics, const char16_t* text, GraphicSet** set) {
        BSTR query = text ? SysAllocString(text) : nullptr;
        *set = reinterpret_cast<GraphicSet*>(1);
        const HRESULT hr = graphics->QuerySet(query, set);
        SysFreeString(query);
        if (*set) held_.push_back(*set);
        return hr;
    }
    static LONG Count(GraphicSet* set) {
        LONG n = -1;
        set->get_Count(&n);
        return n;
    }

    IUnknown* unknown_ = nullptr;
    GraphicStruct* root_ = nullptr;
    GraphicStruct* circle_ = nullptr;
    std::vector<IUnknown*> held_;
};

TEST_F(QuerySetTest, TextsChooseDirectChildren) {
    Graphics* graphics = GraphicsOf(root_);
    struct Case {
        const char16_t* query;
        HRESULT hr;
        LONG count;
    };
    const Case cases[] = {
        {u"Name like \"r*\" or Type = \"CIRCLE\"", S_OK, 1},
        {u"Type = \"TEXT\"", S_OK, 0},        // no match: an empty set
        {nullptr, S_OK, 3},                    // every direct child
        {u"Name = \"inner\"", S_OK, 0},        // a group's child is not seen
        {u"Name = ", E_INVALIDARG, -1},         // the library's code, no set
    };
    for (const Case& c : cases) {
        const gxauto::QueryLibraryUse before = gxauto::QueryLibraryCounts();
        GraphicSet* set = nullptr;
        SetErrorInfo(0, nullptr);
        EXPECT_EQ(Query(graphics, c.query, &set), c.hr);
        const gxauto::QueryLibraryUse after = gxauto::QueryLibraryCounts();
        EXPECT_EQ(after.loads, before.loads + 1); // loaded and freed on every call
        EXPECT_EQ(after.frees, before.frees + 1);
        if (c.hr != S_OK) {
            EXPECT_EQ(set, nullptr);
            // No error information of the server's own: the library's, which says where the text stops.
            IErrorInfo* info = nullptr;
            ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
            BSTR text = nullptr;
            info->GetDescription(&text);
            EXPECT_EQ(gx::WideToAnsi(text), "The query does not parse at its end (character 8): a text in quotes is "
                                            "wanted there.");
            SysFreeString(text);
            info->Release();
            continue;
        }
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(Count(set), c.count);
    }

    // The member is the circle's own Graphic object.
    GraphicSet* set = nullptr;
    ASSERT_EQ(Query(graphics, u"Type = \"CIRCLE\"", &set), S_OK);
    VARIANT first = varianttest::I4(0);
    IGraphic* member = nullptr;
    ASSERT_EQ(set->get_Item(&first, &member), S_OK);
    CGraphicObject* circle = nullptr;
    GraphicObjectFromHost(circle_, &circle, FALSE, nullptr, nullptr);
    EXPECT_EQ(member, static_cast<IGraphic*>(circle));
    member->Release();
}

TEST_F(QuerySetTest, OutsideEveryDrawingAndWithoutTheLibrary) {
    // A graphic outside every drawing: its children go to a stand-alone set.
    GraphicStruct* loose = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM, 0, 1);
    Graphics* graphics = GraphicsOf(loose);
    GraphicSetInfoString(Add(loose, GRAPHIC_KIND_CUSTOM), "loose");
    GraphicSet* set = nullptr;
    ASSERT_EQ(Query(graphics, u"Name = \"loose\"", &set), S_OK);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(Count(set), 1);

    // Without string 5006 the library cannot be named: nothing is loaded.
    HMODULE other = LoadLibraryA(GXAUTO_TEST_MODULES "/GxVersionTest.so");
    ASSERT_NE(other, nullptr);
    gxauto::AttachResources(other);
    const gxauto::QueryLibraryUse before = gxauto::QueryLibraryCounts();
    GraphicSet* none = nullptr;
    EXPECT_EQ(Query(GraphicsOf(root_), u"", &none), E_UNEXPECTED);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(gxauto::QueryLibraryCounts().loads, before.loads);
    gxauto::AttachResources(gxauto::ModuleInstance());
    gxauto::DetachResources(); // the module's own strings again, as before
    FreeLibrary(other);
}

} // namespace querysets_test
