// The module entry and the class protocol, loaded through the dynamic linker: each row is one of the
// protocol's cases, run on a freshly loaded module.
#include "module_fixture.h"

#include <cctype>
#include <functional>
#include <string>

namespace {

// The name is both the trace text and, stripped to its letters and digits, the test's name. The
// fixture reaches run by reference, so a row may drop t.module, unload the module and build the
// state it needs.
struct Row {
    const char* name;
    std::function<void(CustomEntitiesModule&)> run;
};

// The export is looked up by name at each call and no pointer is kept, so rows that have unloaded
// the module can use it too. The step through void* changes one function pointer type into another
// without a compiler warning.
OdRxCreateModuleObjectFn CreateEntry() {
    return reinterpret_cast<OdRxCreateModuleObjectFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("CustomEntities.drx"), "odrxCreateModuleObject")));
}

// Passes only if the call throws an OdError with this code. Returning normally is a failure, but a
// non-fatal one, so the row goes on to its other checks. An exception of another type is not
// caught here and reaches the test framework.
void ExpectThrows(OdResult code, const std::function<void()>& call) {
    try {
        call();
        ADD_FAILURE() << "no OdError " << odResultName(code);
    } catch (const OdError& e) {
        EXPECT_EQ(e.code(), code);
    }
}

const Row kRows[] = {
    {"odrxGetAPIVersion answers 2, 6, 1, 0",
     [](CustomEntitiesModule&) {
         auto version = reinterpret_cast<OdRxGetApiVersionFn>(
             reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("CustomEntities.drx"), "odrxGetAPIVersion")));
         ASSERT_NE(version, nullptr);
         // -1 is none of the expected numbers, so an argument that the function leaves unwritten
         // shows up in the comparison.
         int a = -1, b = -1, c = -1, d = -1;
         version(a, b, c, d);
         EXPECT_EQ((std::vector<int>{a, b, c, d}), (std::vector<int>{2, 6, 1, 0}));
     }},
    {"a second odrxCreateModuleObject answers the same object and leaves its argument",
     [](CustomEntitiesModule& t) {
         HINSTANCE instance = GetModuleHandleA("CustomEntities.drx");
         EXPECT_EQ(CreateEntry()(instance), t.module.get());
         EXPECT_EQ(instance, GetModuleHandleA("CustomEntities.drx"));
     }},
    {"the first odrxCreateModuleObject takes over the handle and empties its argument",
     [](CustomEntitiesModule& t) {
         // The fixture's pointer must go before the unload, or it would outlive the module object
         // it refers to. After the unload the library can still be found by its handle, which lets
         // the entry be called again as if for the first time.
         t.module = nullptr;
         ASSERT_TRUE(odrxDynamicLinker()->unloadModule(kModuleName));
         const HINSTANCE library = GetModuleHandleA("CustomEntities.drx");
         // The entry takes its argument by reference and sets it to null, so a second copy of the
         // handle is needed to compare with sysData afterwards.
         HINSTANCE instance = library;
         OdRxModule* made = CreateEntry()(instance);
         ASSERT_NE(made, nullptr);
         EXPECT_EQ(instance, nullptr);
         EXPECT_EQ(made->sysData(), library);
         // The new object starts with no reference, and no smart pointer holds it here, so the row
         // ends it by hand with deleteModule.
         EXPECT_EQ(made->numRefs(), 0);
         made->deleteModule();
     }},
    {"without memory odrxCreateModuleObject empties its argument and answers null",
     [](CustomEntitiesModule& t) {
         t.module = nullptr;
         ASSERT_TRUE(odrxDynamicLinker()->unloadModule(kModuleName));
         HINSTANCE instance = GetModuleHandleA("CustomEntities.drx");
         // Armed right before the call, so that no earlier step uses up the failure meant for the
         // entry. The handle is emptied even though no object is made: a caller who needs it after
         // a failure must keep a copy.
         odrxFailAllocation(1);
         EXPECT_EQ(CreateEntry()(instance), nullptr);
         EXPECT_EQ(instance, nullptr);
     }},
    {"release to 0 and below leaves the module object alive",
     [](CustomEntitiesModule& t) {
         // detach gives up the pointer without a release, so the count stays at 1. Three releases
         // take it to -2, and the two addRef calls at the end bring it back to 0, the count a new
         // module object has.
         OdRxModule* m = t.module.detach();
         EXPECT_EQ(m->numRefs(), 1);
         for (int i = 0; i < 3; ++i) m->release();
         EXPECT_EQ(m->numRefs(), -2);
         // Still there: its name comes from its own instance handle.
         const std::string name = m->moduleName().toUtf8();
         // The library is asked for as CustomEntities.drx, yet the module name holds the file that
         // was really loaded, CustomEntities.so.
         EXPECT_NE(name.find("CustomEntities.so"), std::string::npos) << name;
         for (int i = 0; i < 2; ++i) m->addRef();
     }},
    {"the module data is the instance handle, the module name the module file",
     [](CustomEntitiesModule& t) {
         EXPECT_EQ(t.module->sysData(), GetModuleHandleA("CustomEntities.drx"));
         char path[4096] = "";
         GetModuleFileNameA(GetModuleHandleA("CustomEntities.drx"), path, sizeof path);
         EXPECT_EQ(t.module->moduleName().toUtf8(), path);
         EXPECT_EQ(t.module->isA(), OdRxModule::desc());
     }},
    {"initApp registers the four classes in order with the class table",
     [](CustomEntitiesModule&) {
         struct Expected {
             const char* name;
             OdRxClass* parent;
             const char* dxf;
             OdUInt32 proxy;
             const char16_t* app;
         };
         const Expected expected[] = {
             {"KvPointEntity", OdDbPoint::desc(), "KVPOINTENTITY", 1023, u"CustomEntities|Description: Korvan point"},
             {"KvExtendedEntity", OdDbEntity::desc(), "KVEXTENDEDENTITY", 1023,
              u"CustomEntities|Description: Korvan extended entity"},
             {"KvOptionalData", OdDbObject::desc(), "KVOPTIONALDATA", 0,
              u"CustomEntities|Description: Korvan extension data object"},
             {"KvNexus", OdDbObject::desc(), "KVNEXUS", 0, u"CustomEntities|Description: Korvan extension data object"},
         };
         OdRxDictionaryPtr dictionary = odrxClassDictionary();
         // The module's classes must be the last four entries of the dictionary. With 50 entries
         // first is 46, and class i must stand at 46 + i. The rows of expected therefore have to
         // keep the order of kKvClasses and of the registration.
         const OdUInt32 first = dictionary->numEntries() - 4;
         for (size_t i = 0; i < 4; ++i) {
             SCOPED_TRACE(expected[i].name);
             const OdRxClass* c = kKvClasses[i].desc();
             ASSERT_NE(c, nullptr);
             EXPECT_EQ(dictionary->getAt(first + static_cast<OdUInt32>(i)).get(), c);
             EXPECT_EQ(c->name().toUtf8(), expected[i].name);
             EXPECT_EQ(c->myParent(), expected[i].parent);
             EXPECT_EQ(c->dxfName().toUtf8(), expected[i].dxf);
             EXPECT_EQ(c->proxyFlags(), expected[i].proxy);
             EXPECT_EQ(c->appName(), OdString(expected[i].app));
             EXPECT_EQ(c->dwgVersion(), 23);
             EXPECT_EQ(c->maintenanceVersion(), 0);
             EXPECT_EQ(odrxClassByDxfName(c->dxfName()), c);
         }
         EXPECT_EQ(KvPointEntity::getVersion(), 1);
         EXPECT_EQ(KvExtendedEntity::getVersion(), 1);
         EXPECT_EQ(KvOptionalData::getVersion(), 1);
         EXPECT_EQ(KvNexus::getVersion(), 1);
     }},
    {"after uninitApp every desc() and isA() is null and createObject throws 253",
     [](CustomEntitiesModule& t) {
         // Made while its class is still registered, so that an instance outlives the class and
         // isA() can be asked of it afterwards.
         KvNexusPtr nexus = KvNexus::createObject();
         t.module->uninitApp();
         for (const KvClass& c : kKvClasses) EXPECT_EQ(c.desc(), nullptr) << c.name;
         EXPECT_EQ(nexus->isA(), nullptr);
         ExpectThrows(eNotRegistered, [] { KvOptionalData::createObject(); });
         ExpectThrows(eNotRegistered, [] { KvNexus::createObject(); });
     }},
    {"cast of an object of another class, and of null, gives an empty pointer",
     [](CustomEntitiesModule&) {
         KvOptionalDataPtr data = KvOptionalData::createObject();
         EXPECT_TRUE(KvNexus::cast(data.get()).isNull());
         EXPECT_TRUE(KvNexus::cast(nullptr).isNull());
         // The temporary entity lives until the end of the full expression, so the raw pointer
         // from get() stays valid during the cast.
         EXPECT_TRUE(KvPointEntity::cast(KvExtendedEntity::createObject().get()).isNull());
         KvPointEntityPtr point = KvPointEntity::createObject();
         EXPECT_EQ(OdDbPoint::cast(point.get()).get(), point.get());
         // A smart pointer given another class throws with both classes.
         try {
             // The conversion to OdDbObjectPtr hides the static type, so the mismatch can be found
             // only at run time, from the object's class.
             KvNexusPtr wrong = OdDbObjectPtr(data);
             ADD_FAILURE() << "a KvOptionalData taken for a KvNexus";
         } catch (const OdError_NotThatKindOfClass& e) {
             EXPECT_EQ(e.objectClass(), KvOptionalData::desc());
             EXPECT_EQ(e.wantedClass(), KvNexus::desc());
         }
     }},
    {"pseudoConstructor adopts the new object's first reference",
     [](CustomEntitiesModule&) {
         OdRxObjectPtr made = KvNexus::pseudoConstructor();
         // A count of 2 would mean that the smart pointer had added a reference of its own to the
         // one the object is born with, and the object would never be freed.
         EXPECT_EQ(made->numRefs(), 1);
         EXPECT_EQ(KvNexus::desc()->create()->numRefs(), 1);
         EXPECT_EQ(made->isA(), KvNexus::desc());
     }},
    {"a second initApp throws 311 at the first class and keeps the registration",
     [](CustomEntitiesModule& t) {
         // The descriptors are compared by address, so a second registration that replaced a class
         // by an equal one would be noticed as well.
         OdRxClass* before[4];
         for (size_t i = 0; i < 4; ++i) before[i] = kKvClasses[i].desc();
         ExpectThrows(eAlreadyRegistered, [&] { t.module->initApp(); });
         for (size_t i = 0; i < 4; ++i) EXPECT_EQ(kKvClasses[i].desc(), before[i]) << kKvClasses[i].name;
     }},
    {"uninitApp twice throws 253 at the first class, and the classes after it stay",
     [](CustomEntitiesModule& t) {
         // After the first uninitApp no class is left, and the last two are put back by hand. The
         // second uninitApp stops at KvPointEntity, the first in order, and so never reaches them.
         t.module->uninitApp();
         KvOptionalData::rxInit();
         KvNexus::rxInit();
         ExpectThrows(eNotRegistered, [&] { t.module->uninitApp(); });
         EXPECT_NE(KvOptionalData::desc(), nullptr);
         EXPECT_NE(KvNexus::desc(), nullptr);
     }},
    {"uninitApp removes the classes in registration order, not reversed",
     [](CustomEntitiesModule& t) {
         // With the second class already gone, uninitApp removes KvPointEntity and then throws at
         // KvExtendedEntity. In reversed order KvNexus and KvOptionalData would be gone and
         // KvPointEntity would remain.
         KvExtendedEntity::rxUninit();
         ExpectThrows(eNotRegistered, [&] { t.module->uninitApp(); });
         EXPECT_EQ(KvPointEntity::desc(), nullptr);
         EXPECT_NE(KvOptionalData::desc(), nullptr);
         EXPECT_NE(KvNexus::desc(), nullptr);
     }},
    {"createObject before initApp throws 253",
     [](CustomEntitiesModule& t) {
         t.module = nullptr;
         ASSERT_TRUE(odrxDynamicLinker()->unloadModule(kModuleName));
         ExpectThrows(eNotRegistered, [] { KvNexus::createObject(); });
         ExpectThrows(eNotRegistered, [] { KvPointEntity::createObject(); });
     }},
    {"the dynamic linker counts loads: the last unload runs uninitApp",
     [](CustomEntitiesModule& t) {
         OdRxDynamicLinker* linker = odrxDynamicLinker();
         // The fixture's load is the first, so this one makes the count 2. The first unload takes
         // it to 1 and the classes stay, the second to 0 and they go, and a third has nothing to
         // unload and answers false.
         EXPECT_EQ(linker->loadModule(kModuleName).get(), t.module.get());
         EXPECT_EQ(linker->loadCount(kModuleName), 2);
         t.module = nullptr;
         EXPECT_TRUE(linker->unloadModule(kModuleName));
         EXPECT_NE(KvNexus::desc(), nullptr);
         EXPECT_TRUE(linker->unloadModule(kModuleName));
         EXPECT_EQ(KvNexus::desc(), nullptr);
         EXPECT_FALSE(linker->unloadModule(kModuleName));
         // With one argument a failed load answers an empty pointer; with false as the second
         // argument it throws instead.
         EXPECT_TRUE(linker->loadModule(OdString(u"NoSuchModule.drx")).isNull());
         ExpectThrows(eModuleNotFound, [&] { linker->loadModule(OdString(u"NoSuchModule.drx"), false); });
         // A library without the entry points is no module.
         ExpectThrows(eNotAModule, [&] { linker->loadModule(OdString(u"libgxdwgdb.so"), false); });
     }},
};

class ModuleCases : public CustomEntitiesModule, public ::testing::WithParamInterface<size_t> {};

TEST_P(ModuleCases, Run) {
    SCOPED_TRACE(kRows[GetParam()].name);
    kRows[GetParam()].run(*this);
}

// The parameter is the row's index, so a new row becomes a test without any change here. A row
// inserted in the middle shifts the number at the end of the later names.
INSTANTIATE_TEST_SUITE_P(Protocol, ModuleCases, ::testing::Range<size_t>(0, std::size(kRows)),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             // Test names may hold no spaces or punctuation, so the first row
                             // becomes odrxGetAPIVersionanswers2610_0. The index keeps names apart
                             // that agree after the cut to 60 characters. The cast is needed
                             // because isalnum is undefined for negative char values.
                             std::string name;
                             for (const char* p = kRows[info.param].name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name.substr(0, 60) + "_" + std::to_string(info.param);
                         });

} // namespace
