// Extension objects: the test servers in the "zemogxaddins" folder beside a copy of the module, one of
// them registered, beside files that are no libraries; the folder's path longer than the fixed
// buffers of old.
#include "moduletest.h"

#include "gxtestrenders.h"
#include "gxtestties.h"

#include <filesystem>
#include <fstream>

namespace extensions_test {

class FreshFolder : public ModuleTest {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() / ("gxautomation_ext_" + std::to_string(getpid()));
        std::filesystem::path deep = folder_;
        while (deep.string().size() < 1200)
            deep /= "a-folder-with-a-long-name-for-the-extensions";
        std::filesystem::create_directories(deep / "zemogxaddins");
        CopyModuleTo(deep);
        const std::filesystem::path addins = deep / "zemogxaddins";
        for (const char* server : {"GxTestTies.so", "GxTestRenders.so", "GxTestTieSets.so"})
            std::filesystem::copy_file(std::filesystem::path(GXAUTO_TEST_MODULES) / server, addins / server);
        std::ofstream(addins / "notes.txt") << "not a library\n";
        // A library cut short.
        std::ifstream whole(addins / "GxTestRenders.so", std::ios::binary);
        std::string head(4096, '\0');
        whole.read(head.data(), std::streamsize(head.size()));
        std::ofstream(addins / "broken.so", std::ios::binary) << head;
        module_path_ = (deep / "GxAutomation.so").string();
        addins_ = addins;
        ModuleTest::SetUp();
    }
    void TearDown() override {
        ModuleTest::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    std::string Path() const override { return module_path_; }
    static std::string Kind(IDispatch* extension) {
        gx::ole::DispatchResult r = gx::ole::DispatchCall(extension, u"Kind", DISPATCH_PROPERTYGET, {});
        return r.hr == S_OK ? Text(r.value.bstrVal) : "failed";
    }

    std::filesystem::path folder_, addins_;
    std::string module_path_;
};

TEST_F(FreshFolder, ExtensionsFromTheFolder) {
    // The renders' server is registered; the tie methods' is not (its DllGetClassObject serves).
    HMODULE renders = LoadLibraryA((addins_ / "GxTestRenders.so").c_str());
    ASSERT_NE(renders, nullptr);
    ASSERT_EQ(reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void*>(GetProcAddress(renders, "DllRegisterServer")))(), S_OK);
    FreeLibrary(renders);

    IUnknown* unk = nullptr;
    ASSERT_EQ(Hook(app_, nullptr, &unk), S_OK);
    IApplication* app = AsApplication(unk);
    ASSERT_NE(app, nullptr);

    IDispatch *ties = nullptr, *tiesAgain = nullptr, *rendersObj = nullptr;
    ASSERT_EQ(app->get_TieMethods(&ties), S_OK);
    EXPECT_EQ(Kind(ties), "ties");
    ASSERT_EQ(app->get_TieMethods(&tiesAgain), S_OK);
    EXPECT_EQ(tiesAgain, ties); // made once, kept
    ASSERT_EQ(app->get_Renders(&rendersObj), S_OK);
    EXPECT_EQ(Kind(rendersObj), "renders");

    // An extension is aggregated into the Application: the Application's interfaces come through it.
    IApplication* viaTies = nullptr;
    ASSERT_EQ(ties->QueryInterface(IID_IApplication, reinterpret_cast<void**>(&viaTies)), S_OK);
    EXPECT_EQ(viaTies, app);
    viaTies->Release();

    // A class neither in the folder nor registered fails with its creation's answer, and again later.
    IDispatch* none = nullptr;
    EXPECT_EQ(app->get_Materials(&none), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(none, nullptr);
    gx::ole::DispatchResult r = gx::ole::DispatchCall(app, u"Luminances", DISPATCH_PROPERTYGET, {});
    EXPECT_EQ(r.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(r.excep.scode, REGDB_E_CLASSNOTREG);

    rendersObj->Release();
    tiesAgain->Release();
    ties->Release();
    app->Release();
    unk->Release();
}

// A drawing's tie sets come from the folder's server: made on the first request, aggregated into the
// Drawing, and kept.
TEST_F(FreshFolder, DrawingTieSetsMadeOnce) {
    IUnknown* unk = nullptr;
    ASSERT_EQ(Hook(app_, nullptr, &unk), S_OK);
    IApplication* app = AsApplication(unk);
    ASSERT_NE(app, nullptr);
    Drawings* drawings = nullptr;
    ASSERT_EQ(app->get_Drawings(&drawings), S_OK);
    VARIANT none;
    VariantInit(&none);
    IDrawing* drawing = nullptr;
    ASSERT_EQ(drawings->Add(&none, &drawing), S_OK);
    IDispatch *ties = nullptr, *again = nullptr;
    ASSERT_EQ(drawing->get_TieSets(&ties), S_OK);
    EXPECT_EQ(Kind(ties), "tiesets");
    ASSERT_EQ(drawing->get_TieSets(&again), S_OK);
    EXPECT_EQ(again, ties);
    IDrawing* owner = nullptr;
    ASSERT_EQ(ties->QueryInterface(IID_IDrawing, reinterpret_cast<void**>(&owner)), S_OK);
    EXPECT_EQ(owner, drawing);
    owner->Release();
    again->Release();
    ties->Release();
    EXPECT_EQ(drawings->Close(), S_OK);
    drawing->Release();
    drawings->Release();
    app->Release();
    unk->Release();
}

} // namespace extensions_test
