// Type information: the blob's round trip and its reader's checks, loading from files and module
// resources, registration, and what ITypeLib and ITypeInfo answer for each kind of type.
#include "testlib.h"

#include "gx_test_cost.h"
#include "gxole.h"
#include "gxwin.h"
#include "objbase.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace typelib_test {

using namespace gx::ole;
using testlib::MakeTestLibrary;

const std::string kServer = std::string(GXOLE_TEST_MODULE_DIR) + "/GxOleTestServer.so";

std::u16string W(const std::string& s) {
    return gx::AnsiToWide(s);
}

// Without a member id this gives the name of the type itself, since MEMBERID_NIL stands for the
// type; with one, the member's name. The BSTR belongs to the caller, so it is copied and freed
// here.
std::string Name(ITypeInfo* info, MEMBERID memid = MEMBERID_NIL) {
    BSTR name = nullptr;
    EXPECT_EQ(info->GetDocumentation(memid, &name, nullptr, nullptr, nullptr), S_OK);
    std::string s = gx::BstrToAnsi(name);
    SysFreeString(name);
    return s;
}

std::string LibName(ITypeLib* lib) {
    BSTR name = nullptr;
    lib->GetDocumentation(-1, &name, nullptr, nullptr, nullptr);
    std::string s = gx::BstrToAnsi(name);
    SysFreeString(name);
    return s;
}

class TypeLibTest : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = std::filesystem::path(testing::TempDir()) / ("gx_typelib_" + std::to_string(::getpid()));
        std::filesystem::create_directories(home_);
        gx::RegistrySetFile((home_ / "registry.reg").string());
    }
    void TearDown() override {
        gx::RegistrySetFile("");
        std::filesystem::remove_all(home_);
    }
    std::string WriteLib(const std::string& name, const std::string& bytes) {
        const std::string path = (home_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    ITypeLib* Load(const std::string& path, REGKIND kind = REGKIND_NONE) {
        ITypeLib* lib = nullptr;
        // An ASSERT macro cannot be used in a function that returns a value, so a failed load is
        // recorded and the test goes on. On success the caller owns one reference.
        EXPECT_EQ(LoadTypeLibEx(W(path).c_str(), kind, &lib), S_OK) << path;
        return lib;
    }
    std::filesystem::path home_;
};

TEST_F(TypeLibTest, BlobRoundTripsAndTheReaderRefusesDamage) {
    tlb::Library lib = MakeTestLibrary();
    const std::string blob = tlb::Write(lib);
    EXPECT_NE(lib.fingerprint, 0u);
    tlb::Library back;
    ASSERT_TRUE(tlb::Read(blob, back));
    EXPECT_EQ(back.fingerprint, lib.fingerprint);
    // Writing what was read must give the same bytes, so the reader may drop nothing that the
    // writer stores.
    EXPECT_EQ(tlb::Write(back), blob);
    tlb::Library other = MakeTestLibrary(2);
    tlb::Write(other);
    EXPECT_NE(other.fingerprint, lib.fingerprint);

    auto at = [&](size_t offset, uint32_t value) {
        std::string b = blob;
        std::memcpy(&b[offset], &value, 4);
        return b;
    };
    uint32_t typesOffset, typeDescsOffset;
    std::memcpy(&typesOffset, &blob[56 + 1 * 8 + 4], 4);
    std::memcpy(&typeDescsOffset, &blob[56 + 6 * 8 + 4], 4);
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The first rows edit the bytes of a good blob; the rows with a lambda write a model that is
    // wrong in one respect. The section table starts at byte 56 with eight bytes per section,
    // count then offset, so 56 + 8 is the count of types and 56 + 8 + 4 their offset.
    const Case cases[] = {
        {"short", blob.substr(0, blob.size() - 1)},
        {"header only", blob.substr(0, 120)},
        {"magic", "GXTX" + blob.substr(4)},
        {"size", at(8, uint32_t(blob.size() + 4))},
        {"string count", at(56, 0x10000000)},
        {"type count", at(56 + 8, 1000)},
        {"section offset", at(56 + 8 + 4, uint32_t(blob.size()))},
        {"library name", at(48, 5000)},
        // The base interface of IGxBase (type 2) made IGxDerived (type 3): a cycle.
        {"base cycle",
         [&] {
             tlb::Library l = MakeTestLibrary();
             l.impls[0].ref = 3;
             return tlb::Write(l);
         }()},
        {"typedesc forwards",
         [&] {
             tlb::Library l = MakeTestLibrary();
             // Entry 2 now points ahead to entry 5. When an inner index may only name an earlier
             // entry, no chain of type descriptions can loop.
             l.typeDescs[2].inner = 5;
             return tlb::Write(l);
         }()},
        {"typedesc too deep",
         [&] {
             tlb::Library l = MakeTestLibrary();
             uint32_t d = 0;
             // Nine pointers, each to the one before, start from entry 0. Their inner indexes name
             // earlier entries, so the forward rule is kept and the depth alone is wrong.
             for (int i = 0; i < 9; ++i) {
                 l.typeDescs.push_back({VT_PTR, d, tlb::kNone});
                 d = uint32_t(l.typeDescs.size() - 1);
             }
             return tlb::Write(l);
         }()},
        {"function range",
         [&] {
             tlb::Library l = MakeTestLibrary();
             l.types[2].funcCount = 100;
             return tlb::Write(l);
         }()},
        // IGxBase with the most functions a type holds: IGxDerived's dispatch view, one more, would
        // not count them.
        {"dispatch view too large",
         [&] {
             tlb::Library l = MakeTestLibrary();
             // The start index is taken before the copies are appended, so it names the first of
             // them. IGxBase then has 65535 functions, and with IGxDerived's own the view would
             // have 65536, one more than the 16-bit cFuncs can hold.
             l.types[2].firstFunc = uint32_t(l.funcs.size());
             l.types[2].funcCount = 0xFFFF;
             l.funcs.insert(l.funcs.end(), 0xFFFF, l.funcs[0]);
             return tlb::Write(l);
         }()},
    };
    for (const Case& c : cases) {
        tlb::Library out;
        EXPECT_FALSE(tlb::Read(c.bytes, out)) << c.what;
        ITypeLib* loaded = nullptr;
        // The same bytes go through the reader and through a load from a file. The load may fail
        // with any code, but it must leave the out pointer null.
        EXPECT_NE(LoadTypeLibEx(W(WriteLib("bad.gxtlb", c.bytes)).c_str(), REGKIND_NONE, &loaded), S_OK)
            << c.what;
        EXPECT_EQ(loaded, nullptr);
    }
    (void)typesOffset;
    (void)typeDescsOffset;
}

// A chain of tens of thousands of dual interfaces below IGxDerived: the reader's checks and the load
// follow each base once, and a dispatch view is listed when asked for.
TEST_F(TypeLibTest, LongChainsOfBasesLoadInLinearCost) {
    // The last type's function count has to fit in 16 bits: 60000 and the three from the test
    // library make 60003, below 65535. A chain past that would be refused, as in the dispatch view
    // case above.
    constexpr uint32_t kChain = 60'000;
    tlb::Library l = MakeTestLibrary();
    // A copy and not a reference, since push_back on l.types below may move the elements.
    const tlb::Type derived = l.types[3];
    for (uint32_t i = 0; i < kChain; ++i) {
        tlb::Type t = derived;
        // The first link's base is IGxDerived, type 3. After that the base is the type added in
        // the previous round, still the last one because t is pushed at the end of the loop.
        // firstImpl is set after its push and firstFunc before, and both name the new entry.
        l.impls.push_back({i == 0 ? 3 : uint32_t(l.types.size() - 1), 0});
        t.firstImpl = uint32_t(l.impls.size() - 1);
        t.firstFunc = uint32_t(l.funcs.size());
        l.funcs.push_back(l.funcs[derived.firstFunc]);
        l.types.push_back(t);
    }
    const std::string blob = tlb::Write(l);
    ITypeLib* lib = nullptr;
    // ASSERT_EQ inside the lambda leaves just the lambda, so lib is checked again after the cost.
    // If each type listed its inherited functions at load time, the chain would need about 60000 *
    // 60000 / 2 = 1.8 billion entries.
    const gxtest::Cost cost = gxtest::CostOf([&] { ASSERT_EQ(LoadTypeLibFromBlob(blob, &lib), S_OK); });
    EXPECT_LT(cost.seconds, 2.0);
    EXPECT_LT(cost.megabytes, 200.0);
    ASSERT_NE(lib, nullptr);
    ITypeInfo* last = nullptr;
    ASSERT_EQ(lib->GetTypeInfo(UINT(l.types.size() - 1), &last), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(last->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->cFuncs, 3 + kChain); // IGxBase's two, IGxDerived's one, one of each in the chain
    last->ReleaseTypeAttr(attr);
    // Member 0 comes from IGxBase, at the far end of the chain, so this lookup has to reach back
    // through the bases.
    EXPECT_EQ(Name(last, 0), "Name");
    last->Release();
    lib->Release();
}

TEST_F(TypeLibTest, LoadsModulesResourcesAndFiles) {
    tlb::Library model = MakeTestLibrary();
    const std::string file = WriteLib("test.gxtlb", tlb::Write(model));
    const std::string text = WriteLib("notes.txt", "not a library");
    struct Case {
        std::string path;
        HRESULT expected;
        const char* name;
    };
    // A number after the module's path, behind a backslash or a slash, picks a type library
    // resource; without one GXTESTTL is loaded. An absent resource, a file of another format and a
    // missing file answer with the same error.
    const Case cases[] = {
        {kServer, S_OK, "GXTESTTL"},
        {kServer + "\\2", S_OK, "GXTESTTL2"},
        {kServer + "/2", S_OK, "GXTESTTL2"},
        {kServer + "\\3", TYPE_E_CANTLOADLIBRARY, nullptr},
        {file, S_OK, "GXTESTTL"},
        {text, TYPE_E_CANTLOADLIBRARY, nullptr},
        {(home_ / "absent.gxtlb").string(), TYPE_E_CANTLOADLIBRARY, nullptr},
        {std::string(GXOLE_TEST_MODULE_DIR) + "/GxOleNoClassObject.so\\9", TYPE_E_CANTLOADLIBRARY, nullptr},
    };
    for (const Case& c : cases) {
        ITypeLib* lib = nullptr;
        EXPECT_EQ(LoadTypeLibEx(W(c.path).c_str(), REGKIND_NONE, &lib), c.expected) << c.path;
        if (!c.name) continue;
        ASSERT_NE(lib, nullptr);
        EXPECT_EQ(LibName(lib), c.name);
        // A second load while the first is referenced is the same object.
        ITypeLib* again = Load(c.path);
        EXPECT_EQ(again, lib);
        again->Release();
        lib->Release();
    }
    // The module was loaded as data only for the read, and is not kept.
    EXPECT_EQ(GetModuleHandleA(kServer.c_str()), nullptr);
    EXPECT_EQ(gx::RegistryExport("HKCR\\TypeLib"), ""); // REGKIND_NONE registers nothing
}

TEST_F(TypeLibTest, RegistrationWritesAndRemovesTheKeys) {
    const std::string before = gx::RegistryExport();
    ITypeLib* lib = Load(kServer + "\\2", REGKIND_REGISTER);
    const std::string libKey = "HKCR\\TypeLib\\{6F1D1000-5A3B-4C2D-9E8F-0A1B2C3D4E5F}";
    // The win32 value keeps the resource number, so a later load by GUID finds the second library
    // in the module; the export doubles the backslash before it. HELPDIR is the folder of the
    // module.
    EXPECT_EQ(gx::RegistryExport(libKey), "GXREG 1\n[" + libKey + "\\1.2]\n@=\"Test library\"\n[" + libKey +
                                              "\\1.2\\0\\win32]\n@=\"" + kServer + "\\\\2\"\n[" + libKey +
                                              "\\1.2\\FLAGS]\n@=\"0\"\n[" + libKey + "\\1.2\\HELPDIR]\n@=\"" +
                                              GXOLE_TEST_MODULE_DIR + "\"\n");
    // Dual and dispatch interfaces, not the coclasses.
    const std::string iface = "HKCR\\Interface\\{6F1D1002-5A3B-4C2D-9E8F-0A1B2C3D4E5F}";
    EXPECT_EQ(gx::RegistryExport(iface),
              "GXREG 1\n[" + iface + "]\n@=\"IGxDerived\"\n[" + iface +
                  "\\ProxyStubClsid32]\n@=\"{00020424-0000-0000-C000-000000000046}\"\n[" + iface +
                  "\\TypeLib]\n@=\"{6F1D1000-5A3B-4C2D-9E8F-0A1B2C3D4E5F}\"\n"
                  "\"Version\"=\"1.2\"\n");
    EXPECT_NE(gx::RegistryExport("HKCR\\Interface\\{6F1D1003-5A3B-4C2D-9E8F-0A1B2C3D4E5F}"), "");
    EXPECT_EQ(gx::RegistryExport("HKCR\\Interface\\{6F1D1004-5A3B-4C2D-9E8F-0A1B2C3D4E5F}"), "");

    // Version and language choice.
    struct Case {
        WORD major, minor;
        LCID lcid;
        HRESULT expected;
    };
    // The library is registered as 1.2 with language 0. A request for 1.0 is met since the major
    // version is equal and the registered minor one is not lower, and language 0x409 falls back to
    // the neutral entry. 1.3 asks for a higher minor version and 2.0 for another major one, so
    // both fail.
    for (const Case& c : {Case{1, 0, 0x409, S_OK}, Case{1, 2, 0, S_OK},
                          Case{1, 3, 0, TYPE_E_LIBNOTREGISTERED}, Case{2, 0, 0, TYPE_E_LIBNOTREGISTERED}}) {
        ITypeLib* reg = nullptr;
        EXPECT_EQ(LoadRegTypeLib(testlib::LIBID_GxTestLib, c.major, c.minor, c.lcid, &reg), c.expected)
            << c.major << "." << c.minor;
        if (reg) {
            // lib is still referenced, so the registered path leads to the object already loaded.
            EXPECT_EQ(reg, lib);
            reg->Release();
        }
    }
    lib->Release();
    EXPECT_EQ(UnRegisterTypeLib(testlib::LIBID_GxTestLib, 1, 2, 0, SYS_WIN32), S_OK);
    // The keys of the library and its interfaces are gone, but the Interface and TypeLib keys that
    // held them stay, now empty.
    EXPECT_EQ(gx::RegistryExport(), before + "[HKEY_LOCAL_MACHINE\\Software\\Classes\\Interface]\n"
                                             "[HKEY_LOCAL_MACHINE\\Software\\Classes\\TypeLib]\n");
}

TEST_F(TypeLibTest, TypeInfoOfEachKind) {
    ITypeLib* lib = Load(kServer);
    ASSERT_EQ(lib->GetTypeInfoCount(), 7u);
    BSTR doc = nullptr;
    lib->GetDocumentation(-1, nullptr, &doc, nullptr, nullptr);
    EXPECT_EQ(gx::BstrToAnsi(doc), "Test library");
    SysFreeString(doc);
    TLIBATTR* la = nullptr;
    ASSERT_EQ(lib->GetLibAttr(&la), S_OK);
    EXPECT_EQ(la->wMajorVerNum, 1);
    EXPECT_EQ(la->wMinorVerNum, 2);
    lib->ReleaseTLibAttr(la);

    struct Expect {
        UINT index;
        TYPEKIND kind;
        WORD funcs, vars, impls;
        const char* name;
    };
    // The counts are those of the dispatch view, where a dual includes what it inherits:
    // IGxDerived has 3 functions, two from IGxBase and one of its own.
    for (const Expect& e :
         {Expect{0, TKIND_ENUM, 0, 2, 0, "GxColor"}, Expect{1, TKIND_ALIAS, 0, 0, 0, "GX_BOOL"},
          Expect{2, TKIND_DISPATCH, 2, 0, 1, "IGxBase"}, Expect{3, TKIND_DISPATCH, 3, 0, 1, "IGxDerived"},
          Expect{4, TKIND_DISPATCH, 1, 0, 1, "IGxEvents"}, Expect{5, TKIND_COCLASS, 0, 0, 2, "GxTlThing"},
          Expect{6, TKIND_COCLASS, 0, 0, 0, "GxTlEmpty"}}) {
        SCOPED_TRACE(e.name);
        ITypeInfo* info = nullptr;
        ASSERT_EQ(lib->GetTypeInfo(e.index, &info), S_OK);
        TYPEKIND kind;
        lib->GetTypeInfoType(e.index, &kind);
        EXPECT_EQ(kind, e.kind);
        TYPEATTR* a = nullptr;
        ASSERT_EQ(info->GetTypeAttr(&a), S_OK);
        EXPECT_EQ(a->typekind, e.kind);
        EXPECT_EQ(a->cFuncs, e.funcs);
        EXPECT_EQ(a->cVars, e.vars);
        EXPECT_EQ(a->cImplTypes, e.impls);
        info->ReleaseTypeAttr(a);
        EXPECT_EQ(Name(info), e.name);
        info->Release();
    }

    // The dual's dispatch view: bases first; -1 gives the vtable view, whose base is the base's vtable view.
    ITypeInfo* disp = nullptr;
    ASSERT_EQ(lib->GetTypeInfoOfGuid(testlib::IID_IGxDerived, &disp), S_OK);
    TYPEATTR* a = nullptr;
    disp->GetTypeAttr(&a);
    EXPECT_EQ(a->wTypeFlags, TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE);
    disp->ReleaseTypeAttr(a);
    FUNCDESC* fd = nullptr;
    // Index 0 is IGxBase's function, as bases come first. Its description keeps the vtable form in
    // the dispatch view: it returns an HRESULT, and the string comes back through a BSTR pointer
    // marked out and retval.
    ASSERT_EQ(disp->GetFuncDesc(0, &fd), S_OK);
    EXPECT_EQ(fd->memid, 0);
    EXPECT_EQ(fd->invkind, INVOKE_PROPERTYGET);
    EXPECT_EQ(fd->funckind, FUNC_DISPATCH);
    EXPECT_EQ(fd->elemdescFunc.tdesc.vt, VT_HRESULT);
    EXPECT_EQ(fd->lprgelemdescParam[0].tdesc.vt, VT_PTR);
    EXPECT_EQ(fd->lprgelemdescParam[0].tdesc.lptdesc->vt, VT_BSTR);
    EXPECT_EQ(fd->lprgelemdescParam[0].paramdesc.wParamFlags, PARAMFLAG_FOUT | PARAMFLAG_FRETVAL);
    disp->ReleaseFuncDesc(fd);
    ASSERT_EQ(disp->GetFuncDesc(2, &fd), S_OK);
    EXPECT_EQ(fd->memid, 0x60030000);
    // Nine slots come before it: three of IUnknown, four of IDispatch and two of IGxBase. At 8
    // bytes each the offset is 72.
    EXPECT_EQ(fd->oVft, 9 * 8);
    disp->ReleaseFuncDesc(fd);
    HREFTYPE ref;
    ASSERT_EQ(disp->GetRefTypeOfImplType(UINT(-1), &ref), S_OK);
    ITypeInfo* vtable = nullptr;
    ASSERT_EQ(disp->GetRefTypeInfo(ref, &vtable), S_OK);
    vtable->GetTypeAttr(&a);
    EXPECT_EQ(a->typekind, TKIND_INTERFACE);
    // The vtable view counts the interface's own functions, here 1, while cbSizeVft covers the
    // whole table: the nine inherited slots and this one.
    EXPECT_EQ(a->cFuncs, 1);
    EXPECT_EQ(a->cbSizeVft, 10 * 8);
    vtable->ReleaseTypeAttr(a);
    EXPECT_EQ(vtable->GetRefTypeOfImplType(UINT(-1), &ref), TYPE_E_ELEMENTNOTFOUND);
    ASSERT_EQ(vtable->GetRefTypeOfImplType(0, &ref), S_OK);
    ITypeInfo* baseVtable = nullptr;
    ASSERT_EQ(vtable->GetRefTypeInfo(ref, &baseVtable), S_OK);
    baseVtable->GetTypeAttr(&a);
    EXPECT_EQ(a->typekind, TKIND_INTERFACE);
    EXPECT_EQ(a->cFuncs, 2);
    baseVtable->ReleaseTypeAttr(a);
    EXPECT_EQ(Name(baseVtable), "IGxBase");
    // The walk up the bases ends at stdole's IDispatch and IUnknown.
    std::string chain;
    ITypeInfo* at = baseVtable;
    // The loop releases at on every step, and baseVtable is released separately below, so the walk
    // needs a reference of its own. Each base is fetched before the type that leads to it is
    // released.
    at->AddRef();
    while (at->GetRefTypeOfImplType(0, &ref) == S_OK) {
        ITypeInfo* base = nullptr;
        ASSERT_EQ(at->GetRefTypeInfo(ref, &base), S_OK);
        at->Release();
        at = base;
        chain += Name(at) + ",";
    }
    at->Release();
    EXPECT_EQ(chain, "IDispatch,IUnknown,");
    baseVtable->Release();
    vtable->Release();

    // Names: any case, parameters by their visible position.
    LPOLESTR names[2] = {const_cast<LPOLESTR>(u"COUNT"), const_cast<LPOLESTR>(u"items")};
    MEMBERID ids[2];
    EXPECT_EQ(disp->GetIDsOfNames(names, 2, ids), S_OK);
    EXPECT_EQ(ids[0], 0x60020001);
    EXPECT_EQ(ids[1], 0);
    names[1] = const_cast<LPOLESTR>(u"result");
    // The member is found, yet one unknown parameter name fails the whole call and gets
    // DISPID_UNKNOWN in its place. The name result is not a visible parameter: GetNames below
    // gives just Count and Items.
    EXPECT_EQ(disp->GetIDsOfNames(names, 2, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);
    names[0] = const_cast<LPOLESTR>(u"Nothing");
    EXPECT_EQ(disp->GetIDsOfNames(names, 1, ids), DISP_E_UNKNOWNNAME);
    BSTR got[4];
    UINT count = 0;
    ASSERT_EQ(disp->GetNames(0x60020001, got, 4, &count), S_OK);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(gx::BstrToAnsi(got[0]) + "," + gx::BstrToAnsi(got[1]), "Count,Items");
    SysFreeString(got[0]);
    SysFreeString(got[1]);
    disp->Release();

    // Coclasses: implemented interfaces with their flags; creation needs registration.
    ITypeInfo* thing = nullptr;
    ASSERT_EQ(lib->GetTypeInfoOfGuid(testlib::CLSID_GxTlThing, &thing), S_OK);
    INT flags = 0;
    thing->GetImplTypeFlags(1, &flags);
    // Entry 1 is the default source interface: one the class calls out on, not one it implements.
    EXPECT_EQ(flags, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE);
    thing->GetRefTypeOfImplType(1, &ref);
    ITypeInfo* events = nullptr;
    ASSERT_EQ(thing->GetRefTypeInfo(ref, &events), S_OK);
    EXPECT_EQ(Name(events), "IGxEvents");
    EXPECT_EQ(Name(events, 1), "Fired");
    events->Release();
    IUnknown* object = nullptr;
    EXPECT_EQ(thing->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&object)),
              REGDB_E_CLASSNOTREG);
    thing->Release();

    // Enum constants and names the library finds.
    ITypeInfo* color = nullptr;
    lib->GetTypeInfo(0, &color);
    VARDESC* vd = nullptr;
    ASSERT_EQ(color->GetVarDesc(1, &vd), S_OK);
    EXPECT_EQ(vd->varkind, VAR_CONST);
    EXPECT_EQ(vd->lpvarValue->lVal, 2);
    color->ReleaseVarDesc(vd);
    // The argument is the member id, not the constant's value, which is 2.
    EXPECT_EQ(Name(color, 1), "gxGreen");
    color->Release();
    BOOL found = FALSE;
    // IsName also searches the members of the types, here an enum constant, and ignores case.
    lib->IsName(const_cast<LPOLESTR>(u"GXGREEN"), 0, &found);
    EXPECT_TRUE(found);
    lib->IsName(const_cast<LPOLESTR>(u"gxBlue"), 0, &found);
    EXPECT_FALSE(found);
    lib->Release();
}

} // namespace typelib_test
