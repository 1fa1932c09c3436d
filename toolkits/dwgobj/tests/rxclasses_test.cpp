// Run-time classes: registration and lookup, protocol extensions found through the parents, and the
// smart pointers' class checks.
#include "dwgobj_fixture.h"

namespace {

TEST_F(DwgObj, ClassesRegisterUnderTheirNamesAndDxfNamesAndGoAgain) {
    OdRxDictionaryPtr dictionary = odrxClassDictionary();
    ASSERT_FALSE(dictionary.isNull());
    OdRxClass* thing = TestThing::desc();
    ASSERT_NE(thing, nullptr);
    EXPECT_EQ(thing->name(), OdString(u"TestThing"));
    EXPECT_EQ(thing->dxfName(), OdString(u"GXTESTTHING"));
    EXPECT_EQ(thing->appName(), OdString(u"DwgObjTests|Description: a test thing"));
    EXPECT_EQ(thing->myParent(), OdDbObject::desc());
    EXPECT_EQ(thing->dwgVersion(), 23);
    EXPECT_EQ(thing->maintenanceVersion(), 0);
    EXPECT_FALSE(thing->isBuiltIn());
    EXPECT_TRUE(OdDbObject::desc()->isBuiltIn());
    EXPECT_TRUE(TestChild::desc()->isDerivedFrom(OdRxObject::desc()));
    EXPECT_FALSE(thing->isDerivedFrom(TestChild::desc()));

    EXPECT_EQ(dictionary->getAt(OdString(u"TestThing")).get(), thing);
    EXPECT_TRUE(dictionary->has(OdString(u"OdDbPoint")));
    EXPECT_EQ(odrxClassByDxfName(OdString(u"gxtestthing")), thing);
    EXPECT_EQ(odrxClassByDxfName(OdString(u"POINT")), OdDbPoint::desc());
    // The dictionary walks in registration order: the framework's classes, then the tests'.
    EXPECT_EQ(dictionary->getAt(dictionary->numEntries() - 1).get(), TestChild::desc());

    OdRxObjectPtr made = odrxCreateObject(OdString(u"TestChild"));
    ASSERT_FALSE(made.isNull());
    EXPECT_EQ(made->isA(), TestChild::desc());
    EXPECT_TRUE(made->isKindOf(thing));
    EXPECT_TRUE(odrxCreateObject(OdString(u"NoSuchClass")).isNull());
    // A class without a creator makes nothing.
    EXPECT_TRUE(odrxCreateObject(OdString(u"OdRxModule")).isNull());
    EXPECT_THROW(OdRxModule::desc()->create(), OdError);

    // A second registration of a name, and the members' own guards.
    try {
        newOdRxClass(OdString(u"TestThing"), OdDbObject::desc(), nullptr, 23, 0, 0, OdString(), OdString());
        ADD_FAILURE() << "a name registered twice";
    } catch (const OdError& e) {
        EXPECT_EQ(e.code(), eAlreadyRegistered);
    }
    EXPECT_THROW(TestThing::rxInit(), OdError);
    TestChild::rxUninit();
    EXPECT_EQ(TestChild::desc(), nullptr);
    EXPECT_FALSE(dictionary->has(OdString(u"TestChild")));
    EXPECT_EQ(odrxClassByDxfName(OdString(u"GXTESTCHILD")), nullptr);
    try {
        TestChild::rxUninit();
        ADD_FAILURE() << "a class unregistered twice";
    } catch (const OdError& e) {
        EXPECT_EQ(e.code(), eNotRegistered);
    }
    try {
        TestChild::createObject();
        ADD_FAILURE() << "an object of an unregistered class";
    } catch (const OdError& e) {
        EXPECT_EQ(e.code(), eNotRegistered);
    }
}

TEST_F(DwgObj, ProtocolExtensionsAreFoundThroughTheParents) {
    // Extensions are objects of a protocol class; a TestChild object serves as one here.
    OdRxObjectPtr first = odrxCreateObject(OdString(u"TestChild"));
    OdRxObjectPtr second = odrxCreateObject(OdString(u"TestChild"));
    const OdRxClass* protocol = OdRxModule::desc();
    OdRxClass* parent = OdDbObject::desc();

    EXPECT_TRUE(parent->addX(protocol, first.get()).isNull());
    const OdRxObjectPtr previous = parent->addX(protocol, second.get());
    EXPECT_EQ(previous.get(), first.get());
    EXPECT_EQ(parent->getX(protocol).get(), second.get());
    // Through the parents: a class below OdDbObject finds it, the class above does not.
    EXPECT_EQ(TestChild::desc()->getX(protocol).get(), second.get());
    EXPECT_TRUE(OdRxObject::desc()->getX(protocol).isNull());
    // An object finds it through its class's queryX chain (each class asks its parent's), and x();
    // an extension on the object's own class comes first.
    TestThingPtr thing = TestThing::createObject();
    OdRxObjectPtr found(thing->x(protocol), kOdRxObjAttach);
    EXPECT_EQ(found.get(), second.get());
    OdRxObjectPtr chained(thing->queryX(protocol), kOdRxObjAttach);
    EXPECT_EQ(chained.get(), second.get());
    TestThing::desc()->addX(protocol, first.get());
    OdRxObjectPtr own(thing->queryX(protocol), kOdRxObjAttach);
    EXPECT_EQ(own.get(), first.get());
    EXPECT_EQ(TestThing::desc()->delX(protocol).get(), first.get());

    found = nullptr;
    chained = nullptr;
    EXPECT_EQ(parent->delX(protocol).get(), second.get());
    EXPECT_TRUE(parent->getX(protocol).isNull());
    EXPECT_TRUE(parent->delX(protocol).isNull());
    // The class holds a reference of each extension while attached.
    EXPECT_EQ(second->numRefs(), 1);
}

TEST_F(DwgObj, SmartPointersCheckTheClassOfWhatTheyAreGiven) {
    TestThingPtr thing = TestThing::createObject();
    ASSERT_FALSE(thing.isNull());
    EXPECT_EQ(thing->numRefs(), 1);
    OdRxObjectPtr any = thing;
    EXPECT_EQ(thing->numRefs(), 2);

    // An object of a parent class is no child.
    try {
        OdSmartPtr<TestChild> child = any;
        ADD_FAILURE() << "a TestThing taken for a TestChild";
    } catch (const OdError_NotThatKindOfClass& e) {
        EXPECT_EQ(e.objectClass(), TestThing::desc());
        EXPECT_EQ(e.wantedClass(), TestChild::desc());
    }
    EXPECT_EQ(thing->numRefs(), 2);
    // A child is a TestThing and an OdDbObject.
    OdSmartPtr<TestChild> child = TestChild::createObject();
    OdDbObjectPtr asObject = child;
    TestThingPtr asThing = asObject;
    EXPECT_EQ(asThing.get(), child.get());
    EXPECT_EQ(child->numRefs(), 3);
    // cast answers empty for null and for another class, and never throws.
    EXPECT_TRUE(TestChild::cast(nullptr).isNull());
    EXPECT_TRUE(TestChild::cast(thing.get()).isNull());
    EXPECT_EQ(TestThing::cast(child.get()).get(), child.get());
    // Assigning null empties the pointer.
    asThing = OdSmartPtr<TestChild>();
    EXPECT_TRUE(asThing.isNull());
    EXPECT_EQ(child->numRefs(), 2);
}

} // namespace
