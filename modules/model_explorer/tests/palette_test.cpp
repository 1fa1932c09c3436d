// The palette module loaded into a running host as the host loads a palette: its start-up registers
// the kinds and keeps the module loaded, and its exports answer the palette protocol.
#include "metest.h"

#include <gxdispatch.h>
#include <hostfixture.h>
#include <oleauto.h>
#include <uictrls.h>
#include <windows.h>

#include <string>

namespace palettetest {

// Loads the palette module as a library before the test and calls it only through exports looked
// up by name, so what is checked is the binary interface a host sees. SetUp has to succeed first,
// because Export resolves names against the handle it stores. The test compares the answers to the
// protocol calls, measures the two pictures, then ends the palette and reads the kind and template
// registrations that loading left in the host's process.
class PaletteModule : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        module_ = LoadLibraryA(MODELEXPLORER_MODULE);
        ASSERT_NE(module_, nullptr);
    }
    void TearDown() override {
        // gtest runs TearDown even after a fatal failure in SetUp, so the handle can still be null
        // here.
        if (module_) FreeLibrary(module_);
        HostTest::TearDown();
    }
    // F is taken on trust: a signature that differs from the real export compiles and goes wrong
    // only when called. An unknown name gives a null pointer.
    template <class F>
    F Export(const char* name) {
        return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module_, name)));
    }

    HMODULE module_ = nullptr;
};

// Takes ownership of the string and frees it, so a result must be passed in only once. Each unit
// is cut to one char, which suits plain ASCII texts; null gives an empty string.
std::string Text(BSTR text) {
    std::string out;
    for (const OLECHAR* p = text; p && *p; ++p)
        out.push_back(char(*p));
    SysFreeString(text);
    return out;
}

TEST_F(PaletteModule, AnswersTheProtocol) {
    auto query = Export<VARIANT (*)(VARIANT)>("PltQuery");
    auto name = Export<BSTR (*)()>("PltGetName");
    auto description = Export<BSTR (*)()>("PltGetDescription");
    auto helpId = Export<LONG (*)()>("PltGetHelpID");
    auto picture = Export<IDispatch* (*)(BOOL, BOOL)>("PltGetPicture");
    auto create = Export<HWND (*)(HWND, LONG)>("PltCreateWindow");
    auto terminate = Export<int (*)()>("PltTerminate");
    auto canUnload = Export<HRESULT (*)()>("DllCanUnloadNow");
    // Stops the test here, before a missing export could be called through a null pointer.
    ASSERT_TRUE(query && name && description && helpId && picture && create && terminate && canUnload);

    VARIANT flag;
    VariantInit(&flag);
    flag.vt = VT_BOOL;
    flag.boolVal = VARIANT_TRUE;
    VARIANT empty;
    VariantInit(&empty);
    // An integer, a boolean and an empty argument must all get the same answer.
    for (const VARIANT& asked : {metest::I4(3), flag, empty}) {
        const VARIANT answer = query(asked);
        EXPECT_EQ(answer.vt, VT_R4);
        EXPECT_EQ(answer.fltVal, 8.0f);
    }
    EXPECT_EQ(Text(name()), "Model Explorer#CMD_PLTMODELEXPLORER");
    EXPECT_EQ(Text(description()), "&Model Explorer...");
    EXPECT_EQ(helpId(), 1002);
    struct Case {
        BOOL large;
        LONG width;
        LONG height;
        const char* file;
    };
    for (const Case& c : {Case{TRUE, 24, 23, "palette_large.png"}, Case{FALSE, 16, 16, "palette_small.png"}}) {
        IDispatch* shown = picture(c.large, FALSE);
        ASSERT_NE(shown, nullptr);
        gx::ole::DispatchResult handle = gx::ole::DispatchGet(shown, u"Handle");
        ASSERT_EQ(handle.hr, S_OK);
        // The handle travels as a signed 32-bit value. Widening it through ULONG keeps the upper
        // half zero: 0x80000010 would otherwise become 0xFFFFFFFF80000010 in a 64-bit process.
        auto bitmap = reinterpret_cast<HBITMAP>(static_cast<uintptr_t>(static_cast<ULONG>(handle.value.lVal)));
        BITMAP info{};
        ASSERT_NE(GetObjectA(bitmap, sizeof info, &info), 0);
        EXPECT_EQ(info.bmWidth, c.width);
        EXPECT_EQ(info.bmHeight, c.height);
        const std::string path = metest::Picture(c.file);
        EXPECT_TRUE(gx::SavePng(bitmap, path));
        metest::CheckPng(path);
        shown->Release();
    }
    // No palette window yet: no window is answered.
    EXPECT_EQ(create(nullptr, 0), nullptr);
    // Called before the last checks, which so show that the registrations and the S_FALSE answer
    // outlast it.
    terminate();
    // Started inside a running host: connected, kinds registered, the module kept loaded.
    EXPECT_EQ(canUnload(), S_FALSE);
    ASSERT_NE(GetNamedObjectTypeInfo(1), nullptr);
    EXPECT_EQ(GetNamedObjectTypeInfo(1)->strStorageName, CString("Layers"));
    EXPECT_EQ(GetNamedObjectTypeInfo(10)->strStorageName, CString("LightsSets"));
    ASSERT_NE(g_pNamedObjectsTemplates, nullptr);
    EXPECT_EQ(g_pNamedObjectsTemplates->GetSize(), 10);
    EXPECT_EQ(g_pNamedObjectsTemplates->GetAt(0)->GetName(), CString("Layer_#1"));
}

} // namespace palettetest
