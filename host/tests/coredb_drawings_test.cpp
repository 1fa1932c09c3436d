// The application's drawings: the walk and its cookie, the active drawing, titles and path names, the
// wrapper told of root changes and of the drawing's end, the property table, the default trees, and
// the drawing slots of the application's COM object without a module to hook.
#include "coredb_fixture.h"

#include "hostcom.h"
#include "fakes.h"

#include <coredb/drawings.h>
#include <coredb/layouts.h>
#include <objbase.h>

#include <string>
#include <vector>

namespace drawings_test {

// A drawing's wrapper that records what the host tells it, and whether the drawing was still open
// when it was told of its end.
struct DrawingSink : IWrapperNotifySink, oletest::UntypedDispatch {
    std::vector<LONG> notices;
    std::vector<void*> objects;
    AppStruct* app = nullptr;
    LONG countAtDetach = -1;
    LONG refs = 1;
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        *ppv = nullptr;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch)) *ppv = static_cast<IDispatch*>(this);
        if (!*ppv) return E_NOINTERFACE;
        ++refs;
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(++refs); }
    STDMETHODIMP_(ULONG) Release() override { return ULONG(--refs); }
    STDMETHODIMP Notify(LONG code, LONG) override {
        notices.push_back(code);
        return S_OK;
    }
    STDMETHODIMP SetObject(void* record) override {
        objects.push_back(record);
        if (!record) countAtDetach = AppDrawingCount(app);
        return S_OK;
    }
    STDMETHODIMP GetUnknown(IUnknown** unknown) override {
        *unknown = static_cast<IDispatch*>(this);
        return S_OK;
    }
};

std::string Title(DrawingStruct* d) {
    char buf[64];
    DrawingGetTitle(d, buf, sizeof buf);
    return buf;
}

std::vector<DrawingStruct*> Walk(AppStruct* app) {
    std::vector<DrawingStruct*> all;
    HostPosition cookie = 0;
    for (DrawingStruct* d = AppDrawingFirst(app, &cookie); d; d = AppDrawingNext(app, &cookie))
        all.push_back(d);
    return all;
}

using AppDrawings = HostTest;

// Drawings come in creation order with titles of their own; a cookie outlives the drawing it stands
// on, and a walk can go on from any drawing.
TEST_F(AppDrawings, WalkCountTitlesAndCookies) {
    EXPECT_EQ(AppDrawingCount(app_), 0);
    HostPosition cookie = 0;
    EXPECT_EQ(AppDrawingFirst(app_, &cookie), nullptr);
    EXPECT_EQ(AppDrawingFirst(app_, nullptr), nullptr);
    EXPECT_EQ(AppDrawingNewEx(nullptr, 1), nullptr);

    DrawingStruct* a = AppDrawingNewEx(app_, 1);
    DrawingStruct* b = AppDrawingNewEx(app_, 0);
    DrawingStruct* c = AppDrawingNewEx(app_, 1);
    EXPECT_EQ(AppDrawingCount(app_), 3);
    EXPECT_EQ(Walk(app_), (std::vector<DrawingStruct*>{a, b, c}));
    EXPECT_EQ(Title(a), "Drawing1");
    EXPECT_EQ(Title(c), "Drawing3");
    EXPECT_EQ(DrawingRecTemplateFlag(b), 0);
    EXPECT_EQ(DrawingRecApp(b), app_);

    // The cookie stands on b when b goes: the walk goes on with c.
    ASSERT_EQ(AppDrawingFirst(app_, &cookie), a);
    ASSERT_EQ(AppDrawingNext(app_, &cookie), b);
    DrawingDispose(&b);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(AppDrawingNext(app_, &cookie), c);
    EXPECT_EQ(AppDrawingNext(app_, &cookie), nullptr);
    cookie = DrawingGetCookie(a);
    EXPECT_EQ(AppDrawingNext(app_, &cookie), c);
    // Titles are not given again once their drawing is gone.
    EXPECT_EQ(Title(AppDrawingNewEx(app_, 1)), "Drawing4");
    EXPECT_EQ(AppDrawingCount(app_), 3);
}

// The active drawing is a drawing of the application; disposing of it leaves none active.
TEST_F(AppDrawings, ActiveDrawing) {
    DrawingStruct* a = AppDrawingNewEx(app_, 1);
    DrawingStruct* b = AppDrawingNewEx(app_, 1);
    EXPECT_EQ(AppRecActiveDrawing(app_), nullptr);
    AppRecSetActiveDrawing(app_, b);
    EXPECT_EQ(AppRecActiveDrawing(app_), b);
    IUnknown* object = nullptr;
    AppStruct* other = AppNewEx(nullptr, 0, "", 0, "other", 0, nullptr, &object);
    DrawingStruct* foreign = AppDrawingNewEx(other, 1);
    AppRecSetActiveDrawing(app_, foreign);
    EXPECT_EQ(AppRecActiveDrawing(app_), b);
    DrawingDispose(&b);
    EXPECT_EQ(AppRecActiveDrawing(app_), nullptr);
    AppRecSetActiveDrawing(app_, a);
    AppRecSetActiveDrawing(app_, nullptr);
    EXPECT_EQ(AppRecActiveDrawing(app_), nullptr);
    object->Release();
}

// Path name and title: a title given stays until it is cleared, then the path's file name stands
// for it; buffers are filled as the text-buffer convention says.
TEST_F(AppDrawings, PathNameAndTitle) {
    DrawingStruct* d = AppDrawingNewEx(app_, 1);
    char buf[8] = "junk";
    EXPECT_EQ(DrawingGetPathName(d, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
    DrawingSetPathName(d, "/work/plans/part.stl");
    EXPECT_EQ(Title(d), "Drawing1");
    DrawingSetTitle(d, nullptr);
    EXPECT_EQ(Title(d), "part.stl");
    EXPECT_EQ(DrawingGetPathName(d, buf, sizeof buf), 7);
    EXPECT_STREQ(buf, "/work/p");
    DrawingSetTitle(d, "Plan A");
    EXPECT_EQ(Title(d), "Plan A");
    DrawingSetPathName(d, nullptr);
    DrawingSetTitle(d, "");
    EXPECT_EQ(Title(d), "");
    EXPECT_EQ(DrawingGetTitle(nullptr, buf, sizeof buf), 0);
}

// The wrapper hears Notify(3) when the root is made and whenever it changes, and SetObject(null)
// while the drawing is still among the application's drawings.
TEST_F(AppDrawings, WrapperHearsRootChangesAndTheEnd) {
    DrawingStruct* d = AppDrawingNewEx(app_, 1);
    DrawingSink sink;
    sink.app = app_;
    DrawingSetWrapper(d, &sink);
    EXPECT_EQ(DrawingGetWrapper(d), &sink);
    EXPECT_EQ(DrawingRecCurrentRoot(d), nullptr);

    EXPECT_EQ(DrawingCreateRootGraphic(d), DrawingGetModelRoot(d));
    EXPECT_EQ(sink.notices, std::vector<LONG>{DRAWING_NOTIFY_ROOT_CHANGED});
    EXPECT_EQ(DrawingUpdateCurrentRoot(d), DrawingGetModelRoot(d));
    EXPECT_EQ(sink.notices.size(), 1u); // no change, no notice
    DrawingSetSpaceMode(d, 0);
    EXPECT_EQ(DrawingUpdateCurrentRoot(d), DrawingGetPaperRoot(d));
    EXPECT_EQ(DrawingRecCurrentRoot(d), DrawingGetPaperRoot(d));
    EXPECT_EQ(sink.notices.size(), 2u);
    // A print space made active gives its own root.
    const LONG space = DrawingNewPrintSpace(d, "Sheet 2");
    DrawingSetActivePaperSpace(d, space);
    EXPECT_NE(DrawingUpdateCurrentRoot(d), DrawingGetPaperRoot(d));
    EXPECT_EQ(sink.notices.size(), 3u);

    // The wrapper's object answers for the drawing's automation object, with a reference.
    const LONG refs = sink.refs;
    IDispatch* dispatch = DrawingGetDispatch(d);
    EXPECT_EQ(dispatch, static_cast<IDispatch*>(&sink));
    EXPECT_EQ(sink.refs, refs + 1);
    dispatch->Release();

    DrawingDispose(&d);
    EXPECT_EQ(sink.objects, std::vector<void*>{nullptr});
    EXPECT_EQ(sink.countAtDetach, 1);
    EXPECT_EQ(AppDrawingCount(app_), 0);

    // The application's end tells every drawing's wrapper too.
    DrawingSink late;
    DrawingSetWrapper(AppDrawingNewEx(app_, 1), &late);
    HostResetApplication();
    EXPECT_EQ(late.objects, std::vector<void*>{nullptr});
    EXPECT_EQ(DrawingGetDispatch(nullptr), nullptr);
}

// Flags, tick and the property table: the header variables named as the application names them,
// the drawing's own values kept.
TEST_F(AppDrawings, RecordFieldsAndPropertyTable) {
    DrawingStruct* d = AppDrawingNewEx(app_, 1);
    EXPECT_EQ(DrawingRecFlags(d), 0u);
    DrawingRecSetFlags(d, DRAWING_FLAG_MODIFIED | DRAWING_FLAG_NO_ROOT_UPDATE);
    DrawingRecSetModTick(d, 1234);
    EXPECT_EQ(DrawingRecFlags(d), DWORD(DRAWING_FLAG_MODIFIED | DRAWING_FLAG_NO_ROOT_UPDATE));
    EXPECT_EQ(DrawingRecModTick(d), 1234u);

    VertexStruct* own = VertexNewEx(4.0, 5.0, 0.0);
    TableSetVertexVar(DrawingRecVarTable(d), DRAWING_VAR_EXT_MAX, own);
    VertexDispose(&own);
    TableStruct* props = DrawingRecPropertyTable(d);
    ASSERT_EQ(props, DrawingRecVarTable(d));
    EXPECT_EQ(DrawingRecPropertyTable(d), props);
    EXPECT_EQ(TableEntryGetIDFirst(props, nullptr, "$EXTMAX"), DRAWING_VAR_EXT_MAX);
    VertexStruct* v = VertexNewEx();
    EXPECT_TRUE(TableGetVertexVar(props, DRAWING_VAR_EXT_MAX, v));
    EXPECT_EQ(VertexGetX(v), 4.0);
    VertexDispose(&v);
    const TableEntry size = TableEntryGetIDFirst(props, nullptr, "$TEXTSIZE");
    ASSERT_NE(size, 0);
    double textSize = 0.0;
    EXPECT_TRUE(TableGetNumericVar(props, size, &textSize));
    EXPECT_EQ(textSize, 0.2);
    EXPECT_EQ(DrawingRecPropertyTable(nullptr), nullptr);
}

// A default tree is made once per name, holds the default graphic of its kind and method, and goes
// with the drawing.
TEST_F(AppDrawings, DefaultsTrees) {
    DrawingStruct* d = AppDrawingNewEx(app_, 1);
    const LONG text = RegenMethodFromName(app_, "KVW40TEXT");
    GraphicStruct* tree = DrawingGetDefaultsTree(d, "Text Properties", GRAPHIC_KIND_TEXT, text);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(DrawingGetDefaultsTree(d, "Text Properties", GRAPHIC_KIND_TEXT, text), tree);
    GraphicStruct* first = GraphicFirst(tree, nullptr, 0, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GraphicRecKind(first), GRAPHIC_KIND_TEXT);
    EXPECT_EQ(GraphicRecRegenID(first), text);
    EXPECT_EQ(GraphicGetDrawing(first), d);
    GraphicStruct* arc = DrawingGetDefaultsTree(d, "Arc Properties", GRAPHIC_KIND_CUSTOM, 0);
    ASSERT_NE(arc, nullptr);
    EXPECT_NE(arc, tree);
    EXPECT_EQ(GraphicRecRegenID(GraphicFirst(arc, nullptr, 0, 1)), 0);
    EXPECT_EQ(DrawingGetDefaultsTree(d, "", 11, 0), nullptr);
    EXPECT_EQ(DrawingGetDefaultsTree(nullptr, "Arc Properties", 11, 0), nullptr);
    DrawingDispose(&d); // the trees go with it (the sanitizer build sees a leak otherwise)
}

// Without a module to hook, the host's drawing COM object answers IHostDrawing alone; the slots make,
// close and close all drawings, and the test control sends callers to their coredb road.
TEST_F(AppDrawings, DrawingSlotsOfTheApplicationObject) {
    HostSetPlugInDir(home_); // no translators
    IUnknown* object = nullptr;
    AppStruct* app = AppNewEx(nullptr, 0, "", 0, "drawings", 0, nullptr, &object);
    IHostApplication* host = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_IHostApplication, reinterpret_cast<void**>(&host)), S_OK);

    IUnknown* first = nullptr;
    ASSERT_EQ(host->NewDrawing(nullptr, &first), S_OK);
    ASSERT_NE(first, nullptr);
    DrawingStruct* d = AppRecActiveDrawing(app);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(HostDrawingComObject(d), first);
    IHostDrawing* hostDrawing = nullptr;
    ASSERT_EQ(first->QueryInterface(IID_IHostDrawing, reinterpret_cast<void**>(&hostDrawing)), S_OK);
    IDispatch* none = nullptr;
    EXPECT_EQ(first->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&none)), E_NOINTERFACE);
    EXPECT_EQ(DrawingGetDispatch(d), nullptr);

    IUnknown* second = nullptr;
    ASSERT_EQ(host->NewDrawing(nullptr, &second), S_OK);
    EXPECT_EQ(AppDrawingCount(app), 2);
    EXPECT_NE(AppRecActiveDrawing(app), d);
    AppRecSetActiveDrawing(app, d);
    // Closing the active drawing makes the one after it active; the object outlives its drawing.
    EXPECT_EQ(hostDrawing->Close(0), S_OK);
    EXPECT_EQ(AppDrawingCount(app), 1);
    EXPECT_EQ(AppRecActiveDrawing(app), Walk(app).front());
    EXPECT_EQ(hostDrawing->Close(0), E_UNEXPECTED);
    EXPECT_EQ(hostDrawing->Save(const_cast<char*>("x.xyz"), nullptr, 1, 0), E_UNEXPECTED);
    hostDrawing->Release();
    first->Release();

    LONG cancelled = -1;
    EXPECT_EQ(host->CloseAllDrawings(&cancelled), S_OK);
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(AppDrawingCount(app), 0);
    EXPECT_EQ(AppRecActiveDrawing(app), nullptr);
    second->Release();

    // A template no filter reads: nothing is made, the reason is the error information.
    IUnknown* failed = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(host->NewDrawing(const_cast<char*>("/nowhere/plan.nofilter"), &failed), E_FAIL);
    EXPECT_EQ(failed, nullptr);
    EXPECT_EQ(AppDrawingCount(app), 0);
    IErrorInfo* info = nullptr;
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    BSTR text = nullptr;
    info->GetDescription(&text);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text)),
              u"cannot open /nowhere/plan.nofilter: no filter for .nofilter");
    SysFreeString(text);
    info->Release();

    HostSetDrawingComObjects(false);
    EXPECT_EQ(host->NewDrawing(nullptr, &failed), E_NOTIMPL);
    EXPECT_EQ(host->OpenDrawing(const_cast<char*>("a.xyz"), &failed), E_NOTIMPL);
    EXPECT_EQ(host->CloseAllDrawings(&cancelled), E_NOTIMPL);
    EXPECT_EQ(AppDrawingCount(app), 0);
    HostSetDrawingComObjects(true);
    HostFailAppSlot(8, E_ACCESSDENIED);
    EXPECT_EQ(host->NewDrawing(nullptr, &failed), E_ACCESSDENIED);
    HostFailAppSlot(8, S_OK);
    host->Release();
    object->Release();
    HostSetPlugInDir("");
}

} // namespace drawings_test
