// The two extension servers as GxAutomation meets them: their type libraries read from their files,
// the extension interfaces the Application and a Drawing answer through them, and a Drawing bound to
// another host drawing taking both of its extension collections along.
#include "moduletest.h"

#include "gxlinks.h"
#include "gxucsmanager.h"

#include <coredb/geometry.h>
#include <coredb/views.h>
#include <tieapi.h>

namespace services_servers_test {

TEST(ServerFiles, TypeLibrariesNameTheirClasses) {
    const struct {
        const char* file;
        const CLSID* clsid;
    } cases[] = {
        {GXLINKS_MODULE, &CLSID_XTieMethods},
        {GXLINKS_MODULE, &CLSID_XTieSets},
        {GXUCSMANAGER_MODULE, &CLSID_XNamedUCSs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::u16string path = gx::AnsiToWide(c.file);
        ITypeLib* lib = nullptr;
        ASSERT_EQ(LoadTypeLibEx(path.data(), REGKIND_NONE, &lib), S_OK);
        ITypeInfo* info = nullptr;
        ASSERT_EQ(lib->GetTypeInfoOfGuid(*c.clsid, &info), S_OK);
        TYPEATTR* attr = nullptr;
        ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
        EXPECT_EQ(attr->typekind, TKIND_COCLASS);
        info->ReleaseTypeAttr(attr);
        info->Release();
        lib->Release();
    }
}

// A client's Application over plain Drawings (no host drawing objects around them).
class ServersTest : public ClientAppTest {
protected:
    void BeforeApplication() override { HostSetDrawingComObjects(false); }
    void TearDown() override {
        ReleaseApplication();
        HostSetDrawingComObjects(true);
        ModuleTest::TearDown();
    }
    // An extension interface of an object, held until the test ends.
    IDispatch* Extension(IUnknown* owner, const IID& iid) {
        IDispatch* extension = nullptr;
        EXPECT_EQ(owner->QueryInterface(iid, reinterpret_cast<void**>(&extension)), S_OK);
        if (extension) held_.push_back(extension);
        return extension;
    }
};

TEST_F(ServersTest, ExtensionInterfacesFollowTheirDrawing) {
    const IID iidTieMethods = {0x6A48114B, 0xE531, 0x11CF, {0xA1, 0x15, 0x00, 0xA0, 0x24, 0x15, 0x8D, 0xAF}};
    const IID iidTieSets = {0x6A481149, 0xE531, 0x11CF, {0xA1, 0x15, 0x00, 0xA0, 0x24, 0x15, 0x8D, 0xAF}};
    // The Application's tie methods are aggregated into it: its interfaces come back through them.
    IDispatch* methods = Extension(app_object_, iidTieMethods);
    ASSERT_NE(methods, nullptr);
    IApplication* owner = nullptr;
    ASSERT_EQ(methods->QueryInterface(IID_IApplication, reinterpret_cast<void**>(&owner)), S_OK);
    EXPECT_EQ(owner, app_object_);
    owner->Release();

    IDispatch* drawing = Obj(Obj(app_object_, u"Drawings"), u"Add");
    ASSERT_NE(drawing, nullptr);
    auto* first = static_cast<DrawingStruct*>(I4ToHostHandle(Long(drawing, u"_Handle")));
    IDispatch* sets = Extension(drawing, iidTieSets);
    IDispatch* ucss = Extension(drawing, IID_NamedUCSs);
    ASSERT_TRUE(sets && ucss);
    EXPECT_EQ(Obj(drawing, u"TieSets"), sets);
    EXPECT_EQ(Obj(drawing, u"NamedUCSs"), ucss);

    // The first drawing has a tie set and a named UCS; the second has neither.
    GraphicStruct* pair[2] = {};
    for (GraphicStruct*& g : pair) {
        g = GraphicNewEx(first, 0, 11);
        GraphicAdd(DrawingGetModelRoot(first), g);
    }
    ASSERT_NE(TieNew(first, GraphicGetID(pair[0]), GraphicGetID(pair[1]), 0, nullptr, nullptr, 0), nullptr);
    MatrixStruct* identity = MatrixSingle();
    ASSERT_NE(UcsNew(first, "Front", identity), 0);
    MatrixDispose(&identity);
    EXPECT_EQ(Long(sets, u"Count"), 1);
    EXPECT_EQ(Long(ucss, u"Count"), 1);

    // The host binds the Drawing to another drawing: both collections list that drawing's records.
    DrawingStruct* second = AppDrawingNewEx(record_, 1);
    ASSERT_NE(second, nullptr);
    IWrapperNotifySink* sink = DrawingGetWrapper(first);
    ASSERT_NE(sink, nullptr);
    ASSERT_EQ(sink->SetObject(second), S_OK);
    EXPECT_EQ(Long(sets, u"Count"), 0);
    EXPECT_EQ(Long(ucss, u"Count"), 0);
    ASSERT_EQ(sink->SetObject(first), S_OK);
    EXPECT_EQ(Long(sets, u"Count"), 1);
    EXPECT_EQ(Long(ucss, u"Count"), 1);
    DrawingDispose(&second);
}

} // namespace services_servers_test
