/*
 * Checks the host's regen methods: looking classes up by name, reading and writing typed
 * properties through them, and running their regen and request callbacks. Most tests share one
 * custom graphic that is switched from class to class. A switch also yields the class's base id,
 * and a property is addressed as that base plus a small offset. Values cross the calls as a
 * pointer plus a VT code, so the tests compare what goes in with what comes back, including across
 * types. The later tests cover memory blocks owned by a graphic, callbacks on a built-in class and
 * the removal of a class.
 */
#include "coredb_fixture.h"

#include <windows.h>

#include <set>

namespace {

using RegenTest = HostTest;

const char* const kFrameworkNames[] = {
    "Internal",
    "KVW25DblLine",
    "KVW25Brush",
    "KVW30CURVE",
    "KVW30POINT",
    "KVW40SPHERE",
    "KVW40CUBE",
    "KVW40SPIN",
    "KVW40EXTRUDE",
    "KVW40LOFT",
    "KVW120CONE",
    "KVW120PRISM",
    "KVW120TORUS",
    "KVW120WEDGE",
    "KVW120SIMPLEEXTRUDE",
    "KVW120SIMPLESWEEP",
    "KVW130BRANCHEDLOFT",
    "KVW120CYLINDER",
    "KVW25DimLin",
    "KVW25DimAng",
    "KVW25DimDia",
    "KVW25DimRad",
    "KVW25DimDat",
    "KVW25DimLead",
    "KVW30CURVE",
    "KVW30CURVE",
    "KVW40TEXT",
    "KVW50IntProp",
    "KVW50Polyline",
    "KV_Multiline",
    "KVW60ACISSOLID",
    "KVW60Wall",
    "KVCamera",
    "KVLight",
    "KVW70Region",
    "KVW70MESH",
    "KVW90Image",
    "KVMultiText",
    "KVDrafting",
    "KVViewLine",
    "KV2D3DBLOCK",
    "ACPROXY",
    "ADTSCHEDULE",
    "ADTDOOR",
    "ADTWINDOW",
    "KVSTAIR",
    "KVRAIL",
    "KVDimAEC",
    "KVW80PARTREE",
    "KVBLOCKMARK",
    "KVTABLE",
    "KVSYMBOL",
    "KVlandscape",
    "KVW160HELIX",
    "KVW160TWISTEDEXTRUDE",
};

TEST_F(RegenTest, BuiltinClassesAreRegistered) {
    // A name added to the table raises this count, and also the distinct count below unless it
    // repeats an earlier entry: 55 entries less two repeats leave 53 ids.
    static_assert(std::size(kFrameworkNames) == 55);
    std::set<LONG> ids;
    for (const char* name : kFrameworkNames) {
        LONG id = RegenMethodFromName(app_, name);
        EXPECT_NE(id, 0) << name;
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 53u); // KVW30CURVE three times
    // Class names match by exact case, unlike property names, and a failed lookup answers 0 rather
    // than an error code.
    EXPECT_EQ(RegenMethodFromName(app_, "kvw30curve"), 0);
    EXPECT_EQ(RegenMethodFromName(app_, "NoSuchClass"), 0);
    EXPECT_EQ(AppRecBaseRegenID(app_), RegenMethodFromName(app_, "Internal"));
    // The regen-method table: entries are the method ids.
    TableStruct* t = AppGetTableEx(app_, APP_TABLE_REGENMETHODS);
    char name[32];
    TableEntryGetName(t, RegenMethodFromName(app_, "KVLight"), name, sizeof name);
    EXPECT_STREQ(name, "KVLight");
    // Base ids of different methods do not overlap.
    EXPECT_NE(RegenMethodGetBaseID(app_, RegenMethodFromName(app_, "KVW30POINT"), 0),
              RegenMethodGetBaseID(app_, RegenMethodFromName(app_, "KVW40SPIN"), 0));
    // Id 0 means no method, so its base is 0 too and a failed lookup carries through without a
    // separate check.
    EXPECT_EQ(RegenMethodGetBaseID(app_, 0, 0), 0);
}

// Holds the graphic under test together with the id and base id of its current class. Both ids are
// 0 until Use() is called.
class PropertyTest : public HostTest {
protected:
    void SetUp() override {
        // The base fixture goes first here and last in TearDown, so the graphic exists only while
        // the host is set up.
        HostTest::SetUp();
        g_ = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM, 0, 1);
    }
    void TearDown() override {
        GraphicDispose(&g_);
        HostTest::TearDown();
    }
    // Switches the one graphic to another class and refreshes both ids. It can be called
    // repeatedly in a test, but a property id worked out before the call belongs to the former
    // class.
    LONG Use(const char* cls) {
        id_ = RegenMethodFromName(app_, cls);
        GraphicSetRegenMethod(g_, id_);
        base_ = RegenMethodGetBaseID(app_, id_, 0);
        return id_;
    }
    GraphicStruct* g_ = nullptr;
    LONG id_ = 0;
    LONG base_ = 0;
};

TEST_F(PropertyTest, SchemaPropertiesConvertToTheirType) {
    Use("KVW30POINT");
    EXPECT_EQ(GraphicRecRegenID(g_), id_);
    USHORT style = 3;
    double size = 2.5;
    // The VT code tells the host how to read the pointer, so it has to match the C type behind it:
    // VT_UI2 for a USHORT, VT_R8 for a double.
    ASSERT_TRUE(RegenMethodSetProperty(app_, id_, g_, base_ + 1, VT_UI2, &style, 0));
    ASSERT_TRUE(RegenMethodSetProperty(app_, id_, g_, base_ + 2, VT_R8, &size, 0));

    USHORT s16 = 0;
    ULONG u32 = 0;
    double d = 0;
    EXPECT_TRUE(RegenMethodGetPropertyEx(app_, id_, g_, base_ + 1, 0, VT_UI2, &s16, 0, 0));
    EXPECT_EQ(s16, 3);
    // The reader chooses the type: the stored 16-bit 3 is widened to fill a 32-bit variable.
    EXPECT_TRUE(RegenMethodGetPropertyEx(app_, id_, g_, base_ + 1, 0, VT_UI4, &u32, 0, 0));
    EXPECT_EQ(u32, 3u);
    EXPECT_TRUE(RegenMethodGetPropertyEx(app_, id_, g_, base_ + 2, 0, VT_R8, &d, 0, 0));
    EXPECT_EQ(d, 2.5);

    // A double set into the 16-bit style is stored as 16 bits.
    double seven = 7.0;
    ASSERT_TRUE(RegenMethodSetProperty(app_, id_, g_, base_ + 1, VT_R8, &seven, 0));
    EXPECT_TRUE(RegenMethodGetPropertyEx(app_, id_, g_, base_ + 1, 0, VT_I2, &s16, 0, 0));
    EXPECT_EQ(s16, 7);

    // Unknown ids fail; absent values leave the caller's default.
    EXPECT_FALSE(RegenMethodSetProperty(app_, id_, g_, base_ + 40, VT_R8, &size, 0));
    // The refused set also leaves a nonzero result code behind.
    EXPECT_NE(DBAPIResult(0), 0);
    // Nothing has been set at this class's offset 1, so the read answers false and segs keeps the
    // 14 it came with.
    Use("KVW40SPHERE");
    ULONG segs = 14;
    EXPECT_FALSE(RegenMethodGetPropertyEx(app_, id_, g_, base_ + 1, 0, VT_UI4, &segs, 0, 0));
    EXPECT_EQ(segs, 14u);
}

TEST_F(PropertyTest, BoolsStringsAndVariants) {
    Use("KVW40SPIN");
    // A VT_BOOL value travels as an int here, and 1 comes back as 1, not as the -1 of
    // VARIANT_TRUE.
    int solid = 1;
    ASSERT_TRUE(RegenMethodSetProperty(app_, id_, g_, base_ + 5, VT_BOOL, &solid, 0));
    int back = 0;
    EXPECT_TRUE(RegenMethodGetPropertyEx(app_, id_, g_, base_ + 5, 0, VT_BOOL, &back, 0, 0));
    EXPECT_EQ(back, 1);

    Use("KVW25DimLin");
    ASSERT_TRUE(RegenMethodSetProperty(app_, id_, g_, base_ + 43, VT_BSTR, "<>\xe9", 1)); // a C string
    BSTR text = nullptr;
    ASSERT_TRUE(RegenMethodGetPropertyEx(app_, id_, g_, base_ + 43, 0, VT_BSTR, &text, 0, 0));
    // Three ANSI bytes become three UTF-16 units, with byte E9 turned into U+00E9. The BSTR
    // belongs to the caller, who has to free it.
    ASSERT_EQ(SysStringLen(text), 3u);
    EXPECT_EQ(text[2], u'\u00e9'); // the ANSI page
    SysFreeString(text);

    // A knot vector: a VT_ARRAY|VT_R8 VARIANT holding a SAFEARRAY of VARIANTs, set with type 12.
    Use("KVW30CURVE");
    SAFEARRAY* sa = SafeArrayCreateVector(VT_VARIANT, 0, 3);
    for (LONG i = 0; i < 3; ++i) {
        VARIANT e;
        VariantInit(&e);
        e.vt = VT_R8;
        e.dblVal = i * 0.5;
        // SafeArrayPutElement copies the element, so the local VARIANT can be reused on each turn.
        // The array ends up as 0, 0.5, 1.0.
        SafeArrayPutElement(sa, &i, &e);
    }
    VARIANT knots;
    VariantInit(&knots);
    knots.vt = VT_ARRAY | VT_R8;
    knots.parray = sa;
    ASSERT_TRUE(RegenMethodSetProperty(app_, id_, g_, base_ + 12, VT_VARIANT, &knots, 0));
    VariantClear(&knots); // the host keeps its own copy
    VARIANT out;
    VariantInit(&out);
    ASSERT_TRUE(RegenMethodGetPropertyEx(app_, id_, g_, base_ + 12, 0, VT_VARIANT, &out, 0, 0));
    EXPECT_EQ(out.vt, VT_ARRAY | VT_R8);
    // The last element is 2 * 0.5 = 1.0. The caller's array was destroyed by VariantClear above,
    // so this value can only come from the host's copy.
    LONG idx = 2;
    VARIANT e;
    VariantInit(&e);
    ASSERT_EQ(SafeArrayGetElement(out.parray, &idx, &e), S_OK);
    EXPECT_EQ(e.dblVal, 1.0);
    VariantClear(&e);
    VariantClear(&out);
}

TEST_F(PropertyTest, NamedPropertiesOfAGraphic) {
    Use("KVW30POINT");
    LONG pid = 0;
    EXPECT_TRUE(GraphicGetIDsOfNames(g_, "size", 1, 0, &pid)); // schema names, case-insensitive
    EXPECT_EQ(pid, base_ + 2);
    // A name that is not found also overwrites the output with -1, so an earlier id does not
    // linger in pid.
    EXPECT_FALSE(GraphicGetIDsOfNames(g_, "Material", 1, 0, &pid));
    EXPECT_EQ(pid, -1);

    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = 1.5;
    ASSERT_TRUE(GraphicAddProperty(g_, "Material", &v));
    ASSERT_TRUE(GraphicGetIDsOfNames(g_, "Material", 1, 0, &pid));
    EXPECT_NE(pid, -1);
    double d = 0;
    // An added property is read through the same call as a schema property, with the id that the
    // name lookup gave.
    EXPECT_TRUE(RegenMethodGetPropertyEx(app_, id_, g_, pid, 0, VT_R8, &d, 0, 0));
    EXPECT_EQ(d, 1.5);
    // Setting an added property through its id.
    double two = 2.0;
    EXPECT_TRUE(RegenMethodSetProperty(app_, id_, g_, pid, VT_R8, &two, 0));
    // Adding the same name again replaces the value and keeps the id.
    v.dblVal = 3.0;
    // The different case still finds the existing property, so no second one appears beside it.
    ASSERT_TRUE(GraphicAddProperty(g_, "material", &v));
    LONG again = 0;
    GraphicGetIDsOfNames(g_, "Material", 1, 0, &again);
    EXPECT_EQ(again, pid);
    EXPECT_TRUE(RegenMethodGetPropertyEx(app_, id_, g_, pid, 0, VT_R8, &d, 0, 0));
    EXPECT_EQ(d, 3.0);

    EXPECT_TRUE(GraphicDeleteProperty(g_, "Material"));
    EXPECT_FALSE(GraphicGetIDsOfNames(g_, "Material", 1, 0, &pid));
    EXPECT_FALSE(GraphicDeleteProperty(g_, "Material"));
}

TEST_F(PropertyTest, RegisteredClassRegenAndRequest) {
    int regens = 0;
    HostRegenClass cls;
    cls.name = "TestBox";
    // A property without a number takes its place in the list, so Height, the second, is base_ +
    // 2. Label gives its own offset, 10, and lands on base_ + 10 although it is third.
    cls.properties = {{"Width", VT_R8}, {"Height", VT_R8}, {"Label", VT_BSTR, 10}};
    cls.regen = [&regens](GraphicStruct* g) {
        ++regens;
        HostGraphicAddGenerated(g, GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1));
    };
    // A request callback answers -1 for a code it does not handle, the same answer a class without
    // a callback gives.
    cls.request = [](GraphicStruct*, int code, void* data) {
        if (code != 46) return -1;
        *static_cast<int*>(data) = 99;
        return 0;
    };
    LONG id = HostRegisterRegenClass(cls);
    ASSERT_NE(id, 0);
    EXPECT_EQ(HostRegisterRegenClass(cls), id); // a known name answers its id
    EXPECT_EQ(RegenMethodFromName(app_, "TestBox"), id);
    Use("TestBox");
    LONG pid = 0;
    GraphicGetIDsOfNames(g_, "Height", 1, 0, &pid);
    EXPECT_EQ(pid, base_ + 2);
    GraphicGetIDsOfNames(g_, "Label", 1, 0, &pid);
    EXPECT_EQ(pid, base_ + 10);

    GraphicAdd(g_, GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1)); // a normal child stays
    EXPECT_TRUE(RegenMethodRegen(app_, id, g_));
    EXPECT_TRUE(RegenMethodRegen(app_, id, g_)); // the previous generated child is replaced
    EXPECT_EQ(regens, 2);
    // Two runs each added a child, yet one generated child remains. Generated and normal children
    // are counted apart, so replacing the first kind leaves the second alone.
    EXPECT_EQ(GraphicCount(g_, 0, GRAPHIC_CHILD_GENERATED), 1);
    EXPECT_EQ(GraphicCount(g_, 0, GRAPHIC_CHILD_NORMAL), 1);

    int out = 0;
    EXPECT_EQ(RegenMethodRequest(app_, g_, 46, &out), 0);
    EXPECT_EQ(out, 99);
    EXPECT_EQ(RegenMethodRequest(app_, g_, 134, &out), -1);
    Use("KVW40CUBE");
    EXPECT_EQ(RegenMethodRequest(app_, g_, 46, &out), -1);
    EXPECT_FALSE(RegenMethodRegen(app_, id_, g_)); // a built-in class without geometry of its own
}

} // namespace

namespace {

TEST_F(PropertyTest, MultilineColoursAreWordsThatKeepTheirCodes) {
    Use("KV_Multiline");
    // Colour codes and cap values are written and read as 32-bit words: -3 and -5 survive.
    for (LONG offset : {4, 5, 10, 11, 16}) {
        SCOPED_TRACE(offset);
        // Odd offsets (5, 11) get the pen code and even ones (4, 10, 16) the by-layer code. As an
        // unsigned word -3 is 4294967293, and the cast back must give -3 again.
        const LONG code = offset % 2 ? HOST_COLOR_PEN : HOST_COLOR_BYLAYER;
        ULONG word = static_cast<ULONG>(code);
        ASSERT_TRUE(RegenMethodSetProperty(app_, id_, g_, base_ + offset, VT_UI4, &word, 0));
        ULONG back = 0;
        ASSERT_TRUE(RegenMethodGetPropertyEx(app_, id_, g_, base_ + offset, 0, VT_UI4, &back, 0, 0));
        EXPECT_EQ(static_cast<LONG>(back), code);
    }
}

TEST_F(PropertyTest, MultilineLinesKeepACopyOfTheBlock) {
    Use("KV_Multiline");
    auto* block = static_cast<BYTE*>(DBAPINewEx(120));
    for (int i = 0; i < 120; ++i)
        block[i] = static_cast<BYTE>(i);
    // The property holds a 32-bit handle instead of a pointer. I4ToHostHandle turns it back into
    // the block, or into null once the block is gone.
    ULONG handle = static_cast<ULONG>(HostHandleToI4(block));
    ASSERT_TRUE(RegenMethodSetProperty(app_, id_, g_, base_ + 21, VT_UI4, &handle, 0));
    DBAPIDisposeEx(block); // the caller frees its block right after
    EXPECT_EQ(I4ToHostHandle(static_cast<INT32>(handle)), nullptr);

    ULONG copyHandle = 0;
    ASSERT_TRUE(RegenMethodGetPropertyEx(app_, id_, g_, base_ + 21, 0, VT_UI4, &copyHandle, 0, 0));
    const auto* copy = static_cast<const BYTE*>(I4ToHostHandle(static_cast<INT32>(copyHandle)));
    // The caller's block is already freed, so a live handle here proves that the set copied the
    // bytes. The first and last bytes and the size of 120 show the copy is complete.
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(DBAPIGetSize(copy), 120u);
    EXPECT_EQ(copy[0], 0);
    EXPECT_EQ(copy[119], 119);

    // A copy of the graphic has a block of its own; the block goes with its graphic.
    GraphicStruct* twin = GraphicCopyEx(g_);
    ULONG twinHandle = 0;
    ASSERT_TRUE(RegenMethodGetPropertyEx(app_, id_, twin, base_ + 21, 0, VT_UI4, &twinHandle, 0, 0));
    EXPECT_NE(twinHandle, copyHandle);
    const auto* twinBlock = static_cast<const BYTE*>(I4ToHostHandle(static_cast<INT32>(twinHandle)));
    ASSERT_NE(twinBlock, nullptr);
    EXPECT_EQ(twinBlock[119], 119);
    // Disposing of the twin ends the twin's handle only; the block of g_ must still resolve.
    GraphicDispose(&twin);
    EXPECT_EQ(I4ToHostHandle(static_cast<INT32>(twinHandle)), nullptr);
    EXPECT_NE(I4ToHostHandle(static_cast<INT32>(copyHandle)), nullptr);

    // A handle that names no block is refused and leaves the property as it was.
    ULONG bogus = static_cast<ULONG>(HostHandleToI4(g_));
    EXPECT_FALSE(RegenMethodSetProperty(app_, id_, g_, base_ + 21, VT_UI4, &bogus, 0));
    ULONG still = 0;
    RegenMethodGetPropertyEx(app_, id_, g_, base_ + 21, 0, VT_UI4, &still, 0, 0);
    EXPECT_EQ(still, copyHandle);
}

TEST_F(PropertyTest, CallbacksOfABuiltinClassCanBeSet) {
    Use("KVW30CURVE");
    EXPECT_EQ(RegenMethodRequest(app_, g_, 130, nullptr), -1);
    GraphicStruct* seen = nullptr;
    int regens = 0;
    // Answers the class id, or 0 for an unknown name. The lambdas capture locals by reference, so
    // they must not be called after this test body ends.
    EXPECT_EQ(HostSetRegenCallbacks(
                  "KVW30CURVE", [&](GraphicStruct*) { ++regens; },
                  [&](GraphicStruct* g, int code, void* data) {
                      if (code != 130) return -1;
                      seen = static_cast<GraphicStruct*>(data);
                      return g == g_ ? 1 : 0;
                  }),
              id_);
    GraphicStruct* copy = GraphicCopyEx(g_);
    // The answer 1 shows that the callback got g_ as its graphic, and seen shows that the data
    // pointer arrived unchanged.
    EXPECT_EQ(RegenMethodRequest(app_, g_, 130, copy), 1);
    EXPECT_EQ(seen, copy);
    EXPECT_TRUE(RegenMethodRegen(app_, id_, g_));
    EXPECT_EQ(regens, 1);
    GraphicDispose(&copy);
    EXPECT_EQ(HostSetRegenCallbacks("NoSuchClass", {}, {}), 0);
    // Empty functions take the callbacks away, and requests fall back to -1 as before they were
    // set.
    EXPECT_EQ(HostSetRegenCallbacks("KVW30CURVE", {}, {}), id_); // removed again
    EXPECT_EQ(RegenMethodRequest(app_, g_, 130, nullptr), -1);
}

} // namespace

namespace {

TEST_F(RegenTest, RemovedClassIsNoLongerFound) {
    // The id is fetched before the removal so that the stale value can be tried afterwards: it no
    // longer has a base id.
    const LONG id = RegenMethodFromName(app_, "KVW40SPIN");
    ASSERT_NE(id, 0);
    EXPECT_TRUE(HostRemoveRegenClass("KVW40SPIN"));
    EXPECT_EQ(RegenMethodFromName(app_, "KVW40SPIN"), 0);
    EXPECT_EQ(RegenMethodGetBaseID(app_, id, 0), 0);
    // A second removal finds no such class and answers false.
    EXPECT_FALSE(HostRemoveRegenClass("KVW40SPIN"));
}

} // namespace
