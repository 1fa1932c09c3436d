// Extension modules: start-up keeps the module as its own resource module, the library joins the
// chain, and the end takes the module's libraries out again.
#include <afxwin.h>

#include <gtest/gtest.h>

TEST(ExtensionModule, InitChainAndTerm) {
    const HINSTANCE before = AfxGetResourceHandle();
    auto* own = reinterpret_cast<HMODULE>(uintptr_t{0x1234});
    auto* other = reinterpret_cast<HMODULE>(uintptr_t{0x5678});
    AFX_EXTENSION_MODULE state, second;
    ASSERT_TRUE(AfxInitExtensionModule(state, own));
    ASSERT_TRUE(AfxInitExtensionModule(second, other));
    EXPECT_TRUE(state.bInitialized);
    EXPECT_EQ(state.hModule, own);
    EXPECT_EQ(state.hResource, own);
    EXPECT_EQ(AfxGetResourceHandle(), before);

    new CDynLinkLibrary(state);
    auto* library = new CDynLinkLibrary(second);
    EXPECT_EQ(library->m_hResource, other);
    EXPECT_EQ(AfxExtensionLibraryCount(own), 1);
    EXPECT_EQ(AfxExtensionLibraryCount(), 2);

    AfxTermExtensionModule(state);
    EXPECT_FALSE(state.bInitialized);
    EXPECT_EQ(AfxExtensionLibraryCount(own), 0);
    EXPECT_EQ(AfxExtensionLibraryCount(other), 1);
    AfxTermExtensionModule(state); // twice is harmless
    AfxTermExtensionModule(second);
    EXPECT_EQ(AfxExtensionLibraryCount(), 0);
    EXPECT_EQ(AfxGetResourceHandle(), before);
}
