// Drawings read and written through the file filters (the test translators of the point-list format),
// and the host's drawing COM object with a module that hooks a Drawing into it: the drawing slots of
// the application's object, the drawing's save and close, and the drawing events.
#include "hostloader.h"
#include "test_util.h"

#include "coredb/drawings.h"
#include "gxwin.h"
#include "hostapp.h"
#include "hostcom.h"
#include "fakes.h"
#include "objbase.h"
#include "oleauto.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace drawings_files_test {

using gxhost_test::kModuleDir;
using gxhost_test::ReadFile;
using gxhost_test::TempDir;
using gxhost_test::WriteFile;

// The description of the thread's error information (taken), as UTF-8.
std::string LastErrorText() {
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || !info) return "";
    BSTR text = nullptr;
    info->GetDescription(&text);
    info->Release();
    const std::string utf8 = text ? gx::WideToUtf8(text) : "";
    SysFreeString(text);
    return utf8;
}

// The host keeps the translators of its plug-in folder loaded for the process: the tests give it
// copies of the test translators in a folder of their own, so that the other tests see the test
// module folder's translators come and go.
const std::string& PlugInDir() {
    static TempDir dir;
    static const bool copied = [] {
        for (const char* name : {"XyzTranslator.so", "XroTranslator.so"})
            std::filesystem::copy_file(kModuleDir + "/" + name, dir.File(std::string("PlugIn") + name));
        return true;
    }();
    (void)copied;
    return dir.Path();
}

class DrawingFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.Path().empty());
        HostSetHomeDir(dir_.Path());
        HostResetApplication();
        HostSetPlugInDir(PlugInDir());
        app_ = AppGetCurrentApp();
    }
    void TearDown() override {
        HostResetApplication();
        HostSetPlugInDir("");
        HostSetHomeDir("");
    }
    // A point-list file of two graphics.
    std::string TwoLines(const std::string& name) {
        const std::string path = dir_.File(name);
        WriteFile(path, "1 0 0 0 10 0 0\n1 0 0 0 0 5 2\n");
        return path;
    }
    std::string Open(DrawingStruct* d, const std::string& path, int size = 512) {
        std::vector<char> error(size_t(size) + 1, '#');
        const int ok = GraphicFileOpenEx(nullptr, d, app_, path.c_str(), 0, error.data(), size, 35);
        return ok ? "ok" : std::string(error.data());
    }
    std::string Save(DrawingStruct* d, const std::string& path, int flags = 33, const char* filter = nullptr) {
        char error[512] = "#";
        const int ok = GraphicFileSaveEx(nullptr, d, app_, path.c_str(), 0, error, sizeof error, flags, 0, filter);
        return ok ? "ok" : std::string(error);
    }

    TempDir dir_;
    AppStruct* app_ = nullptr;
};

// READ of the filter that takes the file fills the drawing, which is unmodified afterwards and has
// the extents of its model space; WRITE writes it back, the selection alone when asked, through a
// filter named by its description whatever the file's extension.
TEST_F(DrawingFiles, ReadAndWriteThroughTheFilters) {
    DrawingStruct* d = AppDrawingNewEx(app_, 1);
    DrawingRecSetFlags(d, DRAWING_FLAG_MODIFIED);
    ASSERT_EQ(Open(d, TwoLines("two.xyz")), "ok");
    EXPECT_EQ(GraphicCount(DrawingGetModelRoot(d)), 2);
    EXPECT_EQ(DrawingRecFlags(d) & DRAWING_FLAG_MODIFIED, 0u);
    TableStruct* props = DrawingRecPropertyTable(d);
    VertexStruct* v = VertexNewEx();
    ASSERT_TRUE(TableGetVertexVar(props, TableEntryGetIDFirst(props, nullptr, "$EXTMAX"), v));
    EXPECT_EQ(VertexGetX(v), 10.0);
    EXPECT_EQ(VertexGetY(v), 5.0);
    EXPECT_EQ(VertexGetZ(v), 2.0);
    VertexDispose(&v);

    const std::string all = dir_.File("all.xyz");
    ASSERT_EQ(Save(d, all), "ok");
    EXPECT_EQ(ReadFile(all), "# XYZ point lists\n1 0 0 0 10 0 0\n1 0 0 0 0 5 2\n");

    HostPosition pos = 0;
    GraphicStruct* first = GraphicFirst(DrawingGetModelRoot(d), &pos);
    GraphicSetSelected(GraphicNext(DrawingGetModelRoot(d), &pos), 1);
    const std::string selected = dir_.File("selected.txt");
    ASSERT_EQ(Save(d, selected, 37, "TEST POINT LISTS"), "ok");
    EXPECT_EQ(ReadFile(selected), "# XYZ point lists\n1 0 0 0 0 5 2\n");
    // The drawing itself is untouched by a selection's write.
    EXPECT_EQ(GraphicCount(DrawingGetModelRoot(d)), 2);
    EXPECT_EQ(GraphicFirst(DrawingGetModelRoot(d), &pos), first);

    // Read again through the storage road, into a drawing of its own.
    DrawingStruct* again = AppDrawingNewEx(app_, 1);
    char error[64];
    EXPECT_TRUE(GraphicStgOpenEx(nullptr, again, app_, all.c_str(), 0, 0, error, sizeof error, 35));
    EXPECT_EQ(GraphicCount(DrawingGetModelRoot(again)), 2);
}

// Failures leave the translator's own text, the file and the system's reason when it cannot be read or
// written, or the host's when no filter takes the file, in the caller's buffer, cut to its size.
TEST_F(DrawingFiles, FailuresReportTheTranslatorsText) {
    const std::string bad = dir_.File("bad.xyz");
    WriteFile(bad, "1 0 0 0\nnot a line\n");
    const std::string thrower = dir_.File("throws.xyz");
    WriteFile(thrower, "!std\n");
    const std::string plain = dir_.File("plan.nofilter");
    WriteFile(plain, "1 0 0 0\n");
    std::filesystem::create_directory(dir_.File("folder.xyz"));
    struct Case {
        std::string path;
        std::string text;
    };
    const Case cases[] = {
        {bad, "Illegal Format"},
        {dir_.File("missing.xyz"), "cannot open " + dir_.File("missing.xyz") + ": No such file or directory"},
        {dir_.File("folder.xyz"), "cannot open " + dir_.File("folder.xyz") + ": Is a directory"},
        {thrower, "the translator failed: point list too long"},
        {plain, "cannot open " + plain + ": no filter for .nofilter"},
        {dir_.File("noextension"), "cannot open " + dir_.File("noextension") + ": no filter for files without an extension"},
    };
    for (const Case& c : cases) {
        DrawingStruct* d = AppDrawingNewEx(app_, 1);
        EXPECT_EQ(Open(d, c.path), c.text) << c.path;
        DrawingDispose(&d);
    }
    DrawingStruct* d = AppDrawingNewEx(app_, 1);
    EXPECT_EQ(Open(d, plain, 12), "cannot open");
    // The import-only translator claims its files but cannot write them.
    const std::string readOnly = dir_.File("out.xro");
    EXPECT_EQ(Save(d, readOnly), "cannot save " + readOnly + ": no filter for .xro");
    EXPECT_FALSE(std::filesystem::exists(readOnly));
    // A named filter that does not write leaves the choice to the file.
    EXPECT_EQ(Save(d, dir_.File("x.xyz"), 33, "No Such Filter"), "ok");
    HostSetIniFile(dir_.File("fail.ini"));
    dbWritePrivateProfileString("XYZ_Export", "Fail", "1", dir_.File("fail.ini").c_str());
    EXPECT_EQ(Save(d, dir_.File("y.xyz")), "Write Error");
    // A file that cannot be written is refused before the translator runs, in the system's words.
    EXPECT_EQ(Save(d, dir_.File("none/z.xyz")), "cannot save " + dir_.File("none/z.xyz") + ": its folder " +
                                                     dir_.File("none") + " does not exist");
    EXPECT_EQ(Save(d, dir_.File("folder.xyz")), "cannot save " + dir_.File("folder.xyz") + ": Is a directory");
    HostSetIniFile("");
    char error[8];
    EXPECT_FALSE(GraphicFileOpenEx(nullptr, nullptr, app_, bad.c_str(), 0, error, sizeof error, 35));
    EXPECT_FALSE(GraphicFileSaveEx(nullptr, d, app_, nullptr, 0, error, sizeof error, 33, 0, nullptr));
}

// A drawing never writes the file another open drawing has, by whatever path (a link, another
// spelling), through a translator or as the host's own file; once the other lets it go, it may.
TEST_F(DrawingFiles, NoSaveIntoAnotherOpenDrawingsFile) {
    DrawingStruct* holder = AppDrawingNewEx(app_, 1);
    const std::string held = TwoLines("held.xyz");
    ASSERT_EQ(Open(holder, held), "ok");
    DrawingSetPathName(holder, held.c_str());
    DrawingStruct* own = AppDrawingNewEx(app_, 1);
    const std::string gxd = dir_.File("own.gxd");
    ASSERT_EQ(Save(own, gxd), "ok");
    DrawingSetPathName(own, gxd.c_str());
    std::filesystem::create_symlink(held, dir_.File("link.xyz"));
    std::filesystem::create_directory(dir_.File("sub"));
    DrawingStruct* d = AppDrawingNewEx(app_, 1);
    const std::string tail = " has the file open; close it or save under another name";
    const struct {
        std::string path, holder;
    } cases[] = {
        {held, held},
        {dir_.File("link.xyz"), held},
        {dir_.File("sub") + "/../held.xyz", held},
        {gxd, gxd},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Save(d, c.path), "cannot save " + c.path + ": the drawing " + c.holder + tail) << c.path;
    EXPECT_EQ(ReadFile(held), "1 0 0 0 10 0 0\n1 0 0 0 0 5 2\n");
    // The drawing's own file is its to write.
    EXPECT_EQ(Save(holder, held), "ok");
    DrawingDispose(&holder);
    EXPECT_EQ(Save(d, dir_.File("link.xyz")), "ok");
}

// A read gives the caller its reader's notices alone: what others left untaken stays for them.
TEST_F(DrawingFiles, AReadKeepsTheNoticesOfOthers) {
    HostTakeNotices();
    HostNotice("earlier work: 1 thing left out");
    DrawingStruct* d = AppDrawingNewEx(app_, 1);
    char error[64] = "#";
    ASSERT_EQ(GraphicFileOpenEx(nullptr, d, app_, TwoLines("two.xyz").c_str(), 0, error, sizeof error, 35),
              1);
    EXPECT_STREQ(error, "");
    EXPECT_EQ(HostTakeNotices(), std::vector<std::string>{"earlier work: 1 thing left out"});
}

// The choice the command-line host and the file calls share: a claim first, then a long extension's
// short form.
TEST_F(DrawingFiles, OneChoiceOfTranslator) {
    const TranslatorScan& scan = HostTranslatorsOf(PlugInDir());
    EXPECT_EQ(&HostTranslatorsOf(PlugInDir()), &scan);
    TranslatorChoice c = ChooseTranslator(scan, "a.XYZ", true);
    ASSERT_NE(c.translator, nullptr);
    EXPECT_EQ(c.translator->Descriptor().stem, "XYZ");
    c = ChooseTranslator(scan, "a.xro", false);
    EXPECT_EQ(c.translator, nullptr);
    ASSERT_NE(c.claimant, nullptr);
    EXPECT_EQ(c.claimant->Descriptor().stem, "XRO");
    c = ChooseTranslator(scan, "a.iges", true);
    EXPECT_EQ(c.translator, nullptr);
    EXPECT_EQ(c.claimant, nullptr);
    EXPECT_EQ(TranslatorFileExtension("dir.v2/name.Iges"), "IGES");
    EXPECT_EQ(TranslatorFileExtension("dir.v2/name"), "");
}

// An application sink of the drawing events: it records each event with the drawing it was given, and
// cancels the closing of drawings while told to.
struct EventSink : oletest::UntypedDispatch {
    std::vector<std::pair<std::u16string, IDispatch*>> events;
    bool cancelClose = false;
    std::u16string pending;
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        *ppv = IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ? this : nullptr;
        return *ppv ? S_OK : E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override {
        const std::u16string_view name(reinterpret_cast<const char16_t*>(names[0]));
        for (const auto* known : {u"DrawingNew", u"DrawingOpen", u"DrawingBeforeClose"})
            if (name == known) {
                pending = known;
                ids[0] = 1;
                return S_OK;
            }
        ids[0] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
        // Arguments come last first: the drawing is the last one.
        const VARIANT& which = params->rgvarg[params->cArgs - 1];
        events.emplace_back(pending, which.vt == VT_DISPATCH ? which.pdispVal : nullptr);
        if (pending == u"DrawingBeforeClose" && cancelClose && params->cArgs == 2)
            *params->rgvarg[0].pboolVal = VARIANT_TRUE;
        return S_OK;
    }
};

class HostDrawingObjects : public DrawingFiles {
protected:
    void SetUp() override {
        DrawingFiles::SetUp();
        module_ = LoadLibraryA((kModuleDir + "/hook/HookModule.so").c_str());
        ASSERT_NE(module_, nullptr);
        app_ = AppNewEx(module_, 0, "", 0, "drawings", 0, nullptr, &object_);
        ASSERT_NE(app_, nullptr);
        ASSERT_EQ(object_->QueryInterface(IID_IHostApplication, reinterpret_cast<void**>(&host_)), S_OK);
        ASSERT_EQ(host_->ConnectEvents(&sink_, 2 | 4 | 32, &connection_), S_OK);
    }
    void TearDown() override {
        if (host_) host_->Release();
        if (object_) object_->Release();
        DrawingFiles::TearDown();
        if (module_) FreeLibrary(module_);
    }
    HMODULE module_ = nullptr;
    IUnknown* object_ = nullptr;
    IHostApplication* host_ = nullptr;
    EventSink sink_;
    LONG connection_ = 0;
};

// The drawing's COM object holds the Drawing hooked into it: both answer for each other, the host's
// dispatch of the drawing is the Drawing, and the events carry it. Saving under a new name renames the
// drawing; closing tells the Drawing, which outlives its drawing for its clients and lets the host's
// object go with it.
TEST_F(HostDrawingObjects, OpenSaveAndCloseThroughTheHostObjects) {
    const std::string path = TwoLines("plan.xyz");
    IUnknown* opened = nullptr;
    ASSERT_EQ(host_->OpenDrawing(const_cast<char*>(path.c_str()), &opened), S_OK);
    DrawingStruct* d = AppRecActiveDrawing(app_);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(GraphicCount(DrawingGetModelRoot(d)), 2);
    char name[512];
    DrawingGetPathName(d, name, sizeof name);
    EXPECT_EQ(name, path);
    DrawingGetTitle(d, name, sizeof name);
    EXPECT_STREQ(name, "plan.xyz");

    IDispatch* drawing = nullptr;
    ASSERT_EQ(opened->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&drawing)), S_OK);
    IUnknown* wrapped = nullptr;
    ASSERT_EQ(DrawingGetWrapper(d)->GetUnknown(&wrapped), S_OK);
    EXPECT_EQ(wrapped, drawing);
    IHostDrawing* hostDrawing = nullptr;
    ASSERT_EQ(drawing->QueryInterface(IID_IHostDrawing, reinterpret_cast<void**>(&hostDrawing)), S_OK);
    IDispatch* dispatch = DrawingGetDispatch(d);
    EXPECT_EQ(dispatch, drawing);
    dispatch->Release();
    // An interface neither answers is refused, not passed round between them.
    IUnknown* none = nullptr;
    EXPECT_EQ(opened->QueryInterface(IID_IHostApplication, reinterpret_cast<void**>(&none)), E_NOINTERFACE);
    ASSERT_EQ(sink_.events.size(), 1u);
    EXPECT_EQ(sink_.events[0].first, u"DrawingOpen");
    EXPECT_EQ(sink_.events[0].second, drawing);

    const std::string copy = dir_.File("copy.xyz");
    EXPECT_EQ(hostDrawing->Save(const_cast<char*>(copy.c_str()), nullptr, 0, 0), S_OK);
    DrawingGetPathName(d, name, sizeof name);
    EXPECT_EQ(name, path);
    const std::string renamed = dir_.File("renamed.xyz");
    DrawingRecSetFlags(d, DRAWING_FLAG_MODIFIED);
    EXPECT_EQ(hostDrawing->Save(const_cast<char*>(renamed.c_str()), nullptr, 1, 0), S_OK);
    DrawingGetPathName(d, name, sizeof name);
    EXPECT_EQ(name, renamed);
    EXPECT_EQ(DrawingRecFlags(d) & DRAWING_FLAG_MODIFIED, 0u);
    EXPECT_EQ(ReadFile(renamed), ReadFile(copy));
    EXPECT_EQ(hostDrawing->Save(const_cast<char*>(dir_.File("x.nofilter").c_str()), nullptr, 1, 0), E_FAIL);

    // A sink keeps the drawing open, which fails the close with the reason; then it closes, saving its
    // changes first.
    sink_.cancelClose = true;
    EXPECT_EQ(hostDrawing->Close(1), E_ABORT);
    EXPECT_EQ(LastErrorText(), "the close of " + renamed + " was cancelled");
    EXPECT_EQ(AppDrawingCount(app_), 1);
    sink_.cancelClose = false;
    DrawingRecSetFlags(d, DRAWING_FLAG_MODIFIED);
    GraphicStruct* gone = GraphicFirst(DrawingGetModelRoot(d), nullptr);
    GraphicDispose(&gone);
    EXPECT_EQ(hostDrawing->Close(1), S_OK);
    EXPECT_EQ(AppDrawingCount(app_), 0);
    EXPECT_EQ(ReadFile(renamed), "# XYZ point lists\n1 0 0 0 0 5 2\n");
    EXPECT_EQ(sink_.events.back().first, u"DrawingBeforeClose");
    EXPECT_EQ(sink_.events.back().second, drawing);
    // The Drawing was told and stays alive for its clients.
    IUnknown* none2 = nullptr;
    EXPECT_EQ(drawing->QueryInterface(IID_IWrapperNotifySink, reinterpret_cast<void**>(&none2)), S_OK);
    none2->Release();
    hostDrawing->Release();
    drawing->Release();
    opened->Release();
}

// New drawings fire DrawingNew; closing them all asks each one, and a drawing a sink keeps stays.
TEST_F(HostDrawingObjects, NewAndCloseAll) {
    IUnknown* a = nullptr;
    IUnknown* b = nullptr;
    ASSERT_EQ(host_->NewDrawing(nullptr, &a), S_OK);
    ASSERT_EQ(host_->NewDrawing(const_cast<char*>(TwoLines("template.xyz").c_str()), &b), S_OK);
    DrawingStruct* second = AppRecActiveDrawing(app_);
    EXPECT_EQ(GraphicCount(DrawingGetModelRoot(second)), 2);
    char title[64];
    DrawingGetTitle(second, title, sizeof title);
    EXPECT_STREQ(title, "Drawing2");
    ASSERT_EQ(sink_.events.size(), 2u);
    EXPECT_EQ(sink_.events[1].first, u"DrawingNew");

    sink_.cancelClose = true;
    LONG cancelled = 0;
    EXPECT_EQ(host_->CloseAllDrawings(&cancelled), S_OK);
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(AppDrawingCount(app_), 2);
    sink_.cancelClose = false;
    EXPECT_EQ(host_->CloseAllDrawings(&cancelled), S_OK);
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(AppDrawingCount(app_), 0);
    EXPECT_EQ(sink_.events.size(), 6u);
    a->Release();
    b->Release();
}

} // namespace drawings_files_test
