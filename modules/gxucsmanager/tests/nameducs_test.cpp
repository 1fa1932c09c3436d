// The named coordinate systems of a drawing as a script meets them: the module's registration and its
// aggregation-only class, then NamedUCSs and NamedUCS late-bound through a Drawing of GxAutomation.
#include "extensionserver.h"

#include "gxucsmanager.h"

#include <coredb/geometry.h>
#include <coredb/views.h>

#include <array>

namespace nameducs_test {

using gx::ole::DispatchCall;
using gx::ole::DispatchGet;
using gx::ole::DispatchPut;
using gx::ole::DispatchResult;
using Entries = std::array<double, 16>;

const Entries kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const Entries kTurned = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1}; // a quarter turn and a move
const Entries kSheared = {1, 0, 0, 0, 0.5, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const Entries kScaled = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};

Entries EntriesOf(const MatrixStruct* m) {
    Entries e{};
    for (int i = 0; i < 16; ++i)
        e[size_t(i)] = MatrixGetElement(m, i / 4, i % 4);
    return e;
}

class NamedUCSsTest : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        ASSERT_EQ(Call("DllRegisterServer"), S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_XApplication, nullptr, CLSCTX_INPROC_SERVER, IID_IApplication,
                                   reinterpret_cast<void**>(&application_)),
                  S_OK);
        DispatchResult drawing = DispatchCall(Get(application_, u"Drawings"), u"Add", DISPATCH_METHOD);
        ASSERT_EQ(drawing.hr, S_OK);
        drawing_ = Keep(drawing);
        DispatchResult handle = DispatchGet(drawing_, u"_Handle");
        ASSERT_EQ(handle.hr, S_OK);
        host_ = static_cast<DrawingStruct*>(I4ToHostHandle(handle.value.lVal));
        ucss_ = Get(drawing_, u"NamedUCSs");
        ASSERT_NE(ucss_, nullptr);
    }
    void TearDown() override {
        for (IDispatch* kept : kept_)
            kept->Release();
        if (application_) application_->Release();
        ModuleTest::TearDown();
    }
    // The object a call answered, released with the fixture.
    IDispatch* Keep(DispatchResult& r) {
        if (r.value.vt != VT_DISPATCH || !r.value.pdispVal) return nullptr;
        IDispatch* object = r.value.pdispVal;
        object->AddRef();
        kept_.push_back(object);
        return object;
    }
    IDispatch* Get(IDispatch* object, const char16_t* name, std::vector<VARIANT> args = {}) {
        DispatchResult r = DispatchGet(object, name, args);
        EXPECT_EQ(r.hr, S_OK) << gx::WideToAnsi(name);
        return Keep(r);
    }
    IDispatch* NewMatrix(const Entries& e) {
        IDispatch* matrix = nullptr;
        EXPECT_EQ(CoCreateInstance(CLSID_XMatrix, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                   reinterpret_cast<void**>(&matrix)),
                  S_OK);
        std::vector<VARIANT> args;
        for (double value : e) {
            VARIANT v;
            v.vt = VT_R8;
            v.dblVal = value;
            args.push_back(v);
        }
        EXPECT_EQ(DispatchCall(matrix, u"SetEntries", DISPATCH_METHOD, args).hr, S_OK);
        kept_.push_back(matrix);
        return matrix;
    }
    // Add(name) or Add(name, matrix): the call's result.
    DispatchResult Add(const char16_t* name, IDispatch* matrix = nullptr) {
        std::vector<VARIANT> args{ExtBstr(name)};
        if (matrix) args.push_back(ExtObject(matrix));
        DispatchResult r = DispatchCall(ucss_, u"Add", DISPATCH_METHOD, args);
        for (VARIANT& v : args)
            VariantClear(&v);
        return r;
    }
    Entries MatrixOf(IDispatch* ucs) {
        IDispatch* matrix = Get(ucs, u"Matrix");
        Entries e{};
        if (!matrix) return e;
        DispatchResult handle = DispatchGet(matrix, u"_Handle");
        return EntriesOf(static_cast<MatrixStruct*>(I4ToHostHandle(handle.value.lVal)));
    }
    LONG Count() { return DispatchGet(ucss_, u"Count").value.lVal; }

    IApplication* application_ = nullptr;
    IDispatch* drawing_ = nullptr;
    IDispatch* ucss_ = nullptr;
    DrawingStruct* host_ = nullptr;
    std::vector<IDispatch*> kept_;
};

TEST_F(NamedUCSsTest, AddByNameActivateAndReadBack) {
    DispatchResult front = Add(u"Front", NewMatrix(kTurned));
    ASSERT_EQ(front.hr, S_OK);
    IDispatch* ucs = Keep(front);
    EXPECT_EQ(DispatchGet(ucss_, u"Count").value.lVal, 1);
    // The same object by name and by index, once per entry.
    VARIANT name = ExtBstr(u"Front");
    DispatchResult byName = DispatchGet(ucss_, u"Item", {name});
    VariantClear(&name);
    ASSERT_EQ(byName.hr, S_OK);
    EXPECT_EQ(byName.value.pdispVal, ucs);
    DispatchResult byIndex = DispatchCall(ucss_, u"Item", DISPATCH_PROPERTYGET, {moduletest::VarI4(0)});
    EXPECT_EQ(byIndex.value.pdispVal, ucs);
    EXPECT_EQ(MatrixOf(ucs), kTurned);

    EXPECT_EQ(DispatchCall(ucs, u"Activate", DISPATCH_METHOD).hr, S_OK);
    EXPECT_EQ(EntriesOf(DrawingGetWorkPlaneMatrix(host_)), kTurned);
    // Parent and Drawing are the Drawing object.
    IDispatch* parent = Get(ucs, u"Parent");
    EXPECT_EQ(DispatchGet(parent, u"_Handle").value.lVal, DispatchGet(drawing_, u"_Handle").value.lVal);
    EXPECT_EQ(DispatchGet(Get(ucss_, u"Drawing"), u"_Handle").value.lVal,
              DispatchGet(drawing_, u"_Handle").value.lVal);
    // The drawing answers the one collection each time.
    EXPECT_EQ(Get(drawing_, u"NamedUCSs"), ucss_);
    // The module stays while its objects live.
    HMODULE server = GetModuleHandleA("GxUcsManager.so");
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void*>(GetProcAddress(server, "DllCanUnloadNow")))(),
              S_FALSE);
}

TEST_F(NamedUCSsTest, AddWithoutMatrixTakesTheWorkPlaneAndWithoutOneGivesTheIdentity) {
    ASSERT_EQ(Add(u"Plain").hr, S_OK); // no work plane set yet: the identity
    MatrixStruct* plane = MatrixSingle();
    for (int i = 0; i < 16; ++i)
        MatrixSetElement(plane, i / 4, i % 4, kTurned[size_t(i)]);
    WorkPlaneSetMatrix(host_, plane);
    MatrixDispose(&plane);
    DispatchResult work = Add(u"Work");
    ASSERT_EQ(work.hr, S_OK);
    EXPECT_EQ(MatrixOf(Keep(work)), kTurned);
    VARIANT name = ExtBstr(u"Plain");
    IDispatch* plain = Get(ucss_, u"Item", {name});
    VariantClear(&name);
    EXPECT_EQ(EntriesOf(UcsGetMatrix(host_, DispatchGet(plain, u"_TableEntryID").value.lVal)), kIdentity);
    EXPECT_EQ(MatrixOf(plain), kIdentity);
    // Activating a UCS without a matrix makes the work plane the identity.
    EXPECT_EQ(DispatchCall(plain, u"Activate", DISPATCH_METHOD).hr, S_OK);
    EXPECT_EQ(EntriesOf(DrawingGetWorkPlaneMatrix(host_)), kIdentity);
    // An argument that is no Matrix passes no matrix.
    DispatchResult other = Add(u"Other", drawing_);
    ASSERT_EQ(other.hr, S_OK);
    EXPECT_EQ(UcsGetMatrix(host_, DispatchGet(Keep(other), u"_TableEntryID").value.lVal), nullptr);
}

TEST_F(NamedUCSsTest, RefusalsChangeNothing) {
    ASSERT_EQ(Add(u"Front", NewMatrix(kTurned)).hr, S_OK);
    IDispatch* front = Get(ucss_, u"Item", {moduletest::VarI4(0)});
    // Not orthogonal, a duplicate name, an empty name: E_FAIL, nothing added.
    for (const auto& [name, matrix] : std::vector<std::pair<const char16_t*, IDispatch*>>{
             {u"Sheared", NewMatrix(kSheared)}, {u"Scaled", NewMatrix(kScaled)}, {u"Front", nullptr}, {u"", nullptr}}) {
        EXPECT_EQ(ScriptCode(Add(name, matrix)), E_FAIL) << gx::WideToAnsi(name);
    }
    EXPECT_EQ(Count(), 1);
    // Matrix put of a non-orthogonal matrix leaves the UCS as it was; an orthogonal one is stored.
    for (const Entries& bad : {kSheared, kScaled}) {
        VARIANT m = ExtObject(NewMatrix(bad));
        EXPECT_EQ(ScriptCode(DispatchPut(front, u"Matrix", m)), E_FAIL);
        VariantClear(&m);
    }
    EXPECT_EQ(MatrixOf(front), kTurned);
    VARIANT identity = ExtObject(NewMatrix(kIdentity));
    EXPECT_EQ(DispatchPut(front, u"Matrix", identity).hr, S_OK);
    VariantClear(&identity);
    EXPECT_EQ(MatrixOf(front), kIdentity);
}

TEST_F(NamedUCSsTest, RenameDeleteAndDetached) {
    DispatchResult added = Add(u"Front", NewMatrix(kTurned));
    ASSERT_EQ(added.hr, S_OK);
    IDispatch* ucs = Keep(added);
    VARIANT name = ExtBstr(u"Side");
    EXPECT_EQ(DispatchPut(ucs, u"Name", name).hr, S_OK);
    DispatchResult found = DispatchGet(ucss_, u"Item", {name});
    VariantClear(&name);
    EXPECT_EQ(found.value.pdispVal, ucs);
    EXPECT_EQ(MatrixOf(ucs), kTurned);

    EXPECT_EQ(DispatchCall(ucs, u"Delete", DISPATCH_METHOD).hr, S_OK);
    EXPECT_EQ(Count(), 0);
    // A deleted entry's object: Activate fails and the work plane stays; the others report deleted.
    EXPECT_EQ(ScriptCode(DispatchCall(ucs, u"Activate", DISPATCH_METHOD)), E_FAIL);
    EXPECT_EQ(EntriesOf(DrawingGetWorkPlaneMatrix(host_)), kIdentity);
    EXPECT_EQ(ScriptCode(DispatchGet(ucs, u"Matrix")), HRESULT(0x80040007));
    EXPECT_EQ(ScriptCode(DispatchGet(ucs, u"Drawing")), HRESULT(0x80040007));
}

TEST_F(NamedUCSsTest, ClosedDrawingLeavesTheCollectionDeleted) {
    DispatchResult added = Add(u"Front", NewMatrix(kTurned));
    ASSERT_EQ(added.hr, S_OK);
    IDispatch* ucs = Keep(added);
    ASSERT_EQ(DispatchCall(drawing_, u"Close", DISPATCH_METHOD, {moduletest::VarBool(false)}).hr, S_OK);
    EXPECT_EQ(ScriptCode(DispatchGet(ucss_, u"Count")), HRESULT(0x80040007));
    EXPECT_EQ(ScriptCode(Add(u"Late")), HRESULT(0x80040007));
    EXPECT_EQ(ScriptCode(DispatchCall(ucs, u"Activate", DISPATCH_METHOD)), E_FAIL);
}

// The module alone: its registration, and its class made only as an aggregate.
class UcsModule : public ModuleTest {
protected:
    std::string Path() const override { return GXUCSMANAGER_MODULE; }
};

TEST_F(UcsModule, RegistersItsKeyAndLibraryAndMakesOnlyAggregates) {
    ASSERT_EQ(Call("DllRegisterServer"), S_OK);
    EXPECT_EQ(ExtensionKey("GXUCSS"),
              std::make_pair(std::string("{6A48180F-E531-11CF-A115-00A024158DAF}"), std::string("GxUcsManager14.dll")));
    ITypeLib* lib = nullptr;
    EXPECT_EQ(LoadRegTypeLib(LIBID_GXUCSMANAGERLib, 11, 0, 0, &lib), S_OK);
    if (lib) lib->Release();
    ExpectOnlyAggregates(module_, CLSID_XNamedUCSs);
    ASSERT_EQ(Call("DllUnregisterServer"), S_OK);
    EXPECT_EQ(ExtensionKey("GXUCSS").first, "");
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kExtensionsKey));
}

} // namespace nameducs_test
