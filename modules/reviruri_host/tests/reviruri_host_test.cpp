// RevIruriHost as the DWG provider drives it: its start-up and shut-down, and the conversions of its
// extension between RevIruri entities and host surface graphics, over the automation server and the
// host's surface object.
#include "revirurihost.h"

#include "reviruri.h"

#include "coredb.h"
#include "coredb/shells.h"
#include "dwgprovider.h"
#include "dwgobj/dwgobj.h"
#include "hostfixture.h"
#include "hostsurface.h"

#include <gxwin.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace revirurihosttest {

// The name of the property that carries the shadow flag on a graphic. Tests read it after ToHost
// and add it before ToEntity, so both directions of the conversion have to agree on this exact
// spelling.
constexpr const char* kCastShadow = "#$AUX@_CastShadow";

// The module as the framework's linker would hold it, with the automation server registered (or not)
// and a drawing tied to a DWG database.
class ShellExtensionTest : public HostTest {
protected:
    // SetUp asks this before the module starts. GoogleTest calls SetUp on the finished object, so
    // an override in a derived fixture takes effect.
    virtual bool RegisterAutomation() const { return true; }
    // The order counts: the automation server is registered before initApp, because a module
    // started without that registration has no template graphic and converts nothing. The drawing
    // and the database follow, since the helpers below need both.
    void SetUp() override {
        HostTest::SetUp();
        gx::RegistrySetFile((home_ / "registry.reg").string());
        automation_ = LoadLibraryA(GXAUTOMATION_MODULE);
        ASSERT_NE(automation_, nullptr);
        if (RegisterAutomation()) {
            // GetProcAddress returns a generic function pointer; the step through void* allows the
            // cast to the real signature without a warning about mismatched function types.
            auto reg = reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void*>(GetProcAddress(automation_, "DllRegisterServer")));
            ASSERT_EQ(reg(), S_OK);
        }
        // Taken before the provider and the module start, so shells alive earlier are not held
        // against the test, while one the module itself keeps must be gone by the end of TearDown.
        shells_ = G3ShellLiveCount();
        ASSERT_EQ(DwgProviderStart("", {"RevIruri.drx"}, nullptr), 0);
        HINSTANCE instance = nullptr;
        module_ = odrxCreateModuleObject(instance);
        ASSERT_NE(module_, nullptr);
        // This adds a load of RevIruri.drx to the one present after the provider's start: the
        // start-up test counts 2 here and 1 after uninitApp.
        module_->initApp();
        drawing_ = HostDrawingNew(app_);
        AppRecSetActiveDrawing(app_, drawing_);
        root_ = DrawingGetModelRoot(drawing_);
        db_ = OdDbDatabase::createDatabase();
        ASSERT_FALSE(db_.isNull());
        // The tie decides whether links are recorded: a conversion notes ids on the graphic and
        // the entity when the drawing's database is the entity's own. db_ keeps the database alive
        // for the whole test.
        DrawingRecSetDwgDatabase(drawing_, db_.get());
        // Open for writing throughout the test, because Entity() appends to it and createEntity
        // receives it as the owner of new entities.
        space_ = OdDbBlockTableRecord::cast(db_->getModelSpaceId().openObject(OdDb::kForWrite).get());
        HostSurfaceClearCalls();
    }
    // Undoes SetUp from the inside out. The block record goes before its database, and the drawing
    // is closed while the database tied to it still exists. Smart pointers local to a test body
    // are already gone when this runs.
    void TearDown() override {
        space_ = nullptr;
        HostDrawingClose(&drawing_);
        db_ = nullptr;
        module_->uninitApp();
        module_->deleteModule();
        DwgProviderStop();
        // Compared after the graphics, the entities, the module and the provider are gone, so a
        // reference left in any of them shows up as a difference from the count taken in SetUp.
        EXPECT_EQ(G3ShellLiveCount(), shells_) << "a shell was not released";
        FreeLibrary(automation_);
        gx::RegistrySetFile("");
        HostTest::TearDown();
    }

    // A RevIruri entity of the database: a square of two triangles (the diagonal hidden), colour by
    // colour 10, 20, 30 unless changed.
    RevIruriPtr Entity() {
        OdRxObjectPtr made = odrxCreateObject(OdString(u"RevIruri"));
        // The typed pointer takes its own reference, so the entity outlives `made`. The cast is
        // unchecked and relies on the class name asked for in the line above.
        RevIruriPtr e(static_cast<RevIruri*>(made.get()));
        G3Shell* s = G3Shell::Create();
        s->AddVertex(0, 0, 0);
        s->AddVertex(1, 0, 0);
        s->AddVertex(1, 1, 0);
        s->AddVertex(0, 1, 0);
        const int a[] = {0, 1, 2}, b[] = {0, 2, 3};
        // Flag i belongs to the edge that starts at the facet's vertex i. The diagonal 2-0 is
        // therefore the last edge of `a`, and 0-2 is the first edge of `b`; hiding both leaves 4
        // of the 6 edges visible.
        const bool av[] = {true, true, false}, bv[] = {false, true, true};
        s->AddFacet(a, 3, av);
        s->AddFacet(b, 3, bv);
        e->geometry().setShell(s);
        // Gives up the reference from Create, leaving the shell to the entity's geometry. Without
        // this the count in TearDown would not come back to its start.
        s->Release();
        OdCmColor c;
        c.setRGB(10, 20, 30);
        e->setColor(c);
        // With false the conversion takes the visibility of each edge from the shell; with true it
        // shows all edges, the diagonal too.
        e->setEdgesVisible(false);
        space_->appendOdDbEntity(e.get());
        return e;
    }
    // The graphic is made under root_, so it goes with the drawing and tests need not dispose of
    // it. Null means that the entity was not converted.
    GraphicStruct* ToHost(OdDbEntity* e) { return RevIruriExtension()->createGraphic(e, root_, nullptr); }
    // The id returned need not be that of a new entity: a graphic that already carries a fitting
    // id is answered with that one.
    OdDbObjectId ToEntity(GraphicStruct* g) { return RevIruriExtension()->createEntity(space_.get(), g, nullptr); }
    // The cast is unchecked, so the id must belong to a RevIruri entity. Callers test the result
    // with isNull before using it.
    RevIruriPtr Open(const OdDbObjectId& id) {
        OdDbObjectPtr o = id.openObject(OdDb::kForRead);
        return RevIruriPtr(static_cast<RevIruri*>(o.get()));
    }
    // A surface graphic under `parent` with the square's facets.
    GraphicStruct* Surface(GraphicStruct* parent) {
        GraphicStruct* g = GraphicNewEx(nullptr, 0, GRAPHIC_KIND_SURFACE);
        G3Shell* s = G3Shell::Create();
        // The points are (0,0), (1,1) and (2,0), all at height 0, which makes a single triangle.
        for (int i = 0; i < 3; ++i) s->AddVertex(i, i % 2, 0);
        const int f[] = {0, 1, 2};
        s->AddFacet(f, 3);
        GraphicRecSetShell(g, s);
        // The graphic keeps the shell by its own reference, so an entity made from it later brings
        // the reference count to exactly 2.
        s->Release();
        GraphicAdd(parent, g);
        return g;
    }
    // Counts by walking the block, so a test can compare before and after a conversion and notice
    // an entity added unasked.
    long ModelSpaceCount() {
        long n = 0;
        for (OdDbObjectIteratorPtr it = space_->newIterator(); !it->done(); it->step()) ++n;
        return n;
    }
    // Counts edges per facet, so an edge shared by two facets counts twice: the square gives 6
    // with everything shown and 4 with its diagonal hidden.
    static int VisibleEdges(GraphicStruct* g) {
        int n = 0;
        HostPosition pos = 0;
        for (FacetStruct* f = SurfaceFacetFirst(g, &pos); f; f = SurfaceFacetNext(g, &pos))
            for (int i = 0; i < FacetGetVertexCount(f); ++i) n += FacetEdgeGetIsVisible(f, i);
        return n;
    }
    static std::string Material(GraphicStruct* g) {
        // Zeroed first, so a graphic without a material reads as an empty string.
        char buf[64] = {};
        GraphicGetMaterial(g, buf, sizeof buf, 0);
        return buf;
    }
    // The result stays VT_EMPTY when the graphic does not know the name. Tests therefore check
    // `vt` before `boolVal`, or a missing property would pass for a false one.
    static VARIANT Property(GraphicStruct* g, const char* name) {
        VARIANT v;
        VariantInit(&v);
        LONG id = 0;
        if (GraphicGetIDsOfNames(g, name, 1, 0, &id)) GraphicGetPropertyEx(g, id, 0, VT_VARIANT, &v, 0, 0);
        return v;
    }

    HMODULE automation_ = nullptr;
    OdRxModule* module_ = nullptr;
    DrawingStruct* drawing_ = nullptr;
    GraphicStruct* root_ = nullptr;
    OdDbDatabasePtr db_;
    // Declared after db_, so that even plain member destruction, which runs in reverse order, lets
    // go of the record before the database.
    OdDbBlockTableRecordPtr space_;
    long shells_ = 0;
};

// The automation library is still loaded here; just its registration is left out, which is enough
// for initApp to end up without an application and a template graphic.
class WithoutAutomationTest : public ShellExtensionTest {
protected:
    bool RegisterAutomation() const override { return false; }
};

// Looked up by name at each call, so a test sees what is attached to the class at that moment,
// before and after a shut-down.
OdRxClassPtr ShellClass() {
    return OdRxClassPtr(odrxClassDictionary()->getAt(OdString(u"RevIruri")));
}


TEST_F(ShellExtensionTest, StartUpAttachesTheExtensionAndShutDownTakesItAway) {
    EXPECT_NE(RevIruriTemplateGraphic(), nullptr);
    EXPECT_NE(RevIruriApplication(), nullptr);
    EXPECT_EQ(ShellClass()->getX(OdDbEntityKvPE::desc()).get(), RevIruriExtension());
    EXPECT_EQ(odrxDynamicLinker()->loadCount(OdString(u"RevIruri.drx")), 2);
    // The provider finds the extension on the entity's class.
    RevIruriPtr e = Entity();
    EXPECT_EQ(DwgProviderExtensionOf(e.get()).get(), RevIruriExtension());
    // Lets go of the entity before the module that serves its class is shut down.
    e = nullptr;

    module_->uninitApp();
    EXPECT_EQ(RevIruriTemplateGraphic(), nullptr);
    EXPECT_EQ(RevIruriApplication(), nullptr);
    EXPECT_TRUE(ShellClass()->getX(OdDbEntityKvPE::desc()).isNull());
    EXPECT_EQ(odrxDynamicLinker()->loadCount(OdString(u"RevIruri.drx")), 1);
    // A second start shows that shut-down leaves the module restartable. It is also needed because
    // TearDown calls uninitApp once more.
    module_->initApp();
    EXPECT_EQ(ShellClass()->getX(OdDbEntityKvPE::desc()).get(), RevIruriExtension());
}

TEST_F(WithoutAutomationTest, WithoutTheTemplateGraphicNothingIsMade) {
    EXPECT_EQ(RevIruriTemplateGraphic(), nullptr);
    EXPECT_EQ(RevIruriApplication(), nullptr);
    RevIruriPtr e = Entity();
    // The entity itself can be made without automation; the conversion is what gives up, and it
    // leaves no half-made graphic under the root.
    EXPECT_EQ(ToHost(e.get()), nullptr);
    EXPECT_EQ(GraphicCount(root_), 0);
}

TEST_F(ShellExtensionTest, AnEntityBecomesASurfaceUnderTheParent) {
    RevIruriPtr e = Entity();
    GraphicStruct* g = ToHost(e.get());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(GraphicRecKind(g), GRAPHIC_KIND_SURFACE);
    EXPECT_EQ(GraphicRecParent(g), root_);
    EXPECT_EQ(GraphicRecFlags(g) & 0x10000000, 0u);
    EXPECT_EQ(SurfaceFacetCount(g), 2);
    EXPECT_EQ(HostSurfaceGetMark(g), 1);
    // Another entity makes nothing.
    OdDbPointPtr point = OdDbPoint::createObject();
    EXPECT_EQ(ToHost(point.get()), nullptr);
    EXPECT_EQ(GraphicCount(root_), 1);
}

TEST_F(ShellExtensionTest, ColoursMapOneWayBothWays) {
    struct Case {
        const char* what;
        // A lambda without captures converts to a plain function pointer, so each row can carry
        // its own way of setting the colour.
        void (*colour)(OdCmColor&);
        LONG pen;  // 0: the pen the new graphic has
    };
    // Red sits in the lowest byte of a pen: 10 + 256 * 20 + 65536 * 30 = 1971210. The negative
    // pens stand for a method instead of a colour: -4 by block, -3 by layer.
    const Case cases[] = {
        {"by colour", [](OdCmColor& c) { c.setRGB(10, 20, 30); }, 10 + 256 * 20 + 65536 * 30},
        {"by block", [](OdCmColor& c) { c.setColorMethod(OdCmEntityColor::kByBlock); }, -4},
        {"by layer", [](OdCmColor& c) { c.setColorMethod(OdCmEntityColor::kByLayer); }, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RevIruriPtr e = Entity();
        OdCmColor colour;
        c.colour(colour);
        e->setColor(colour);
        GraphicStruct* g = ToHost(e.get());
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(GraphicGetPenColor(g), c.pen);
        // And back: the same method, the same red, green and blue.
        GraphicAddOdDbObjectID(g, OdDbObjectId());
        // The link had to be cleared first. With the entity's id still on the graphic,
        // createEntity would answer that id and the colour would be compared with itself.
        RevIruriPtr back = Open(ToEntity(g));
        ASSERT_FALSE(back.isNull());
        EXPECT_EQ(back->color(), colour);
    }
    // By index the graphic keeps its own pen: two indices give the same one.
    LONG pens[2] = {};
    for (int i = 0; i < 2; ++i) {
        RevIruriPtr e = Entity();
        e->setColorIndex(static_cast<OdUInt16>(1 + i));
        GraphicStruct* g = ToHost(e.get());
        ASSERT_NE(g, nullptr);
        pens[i] = GraphicGetPenColor(g);
    }
    // If the index were mapped to a pen, colours 1 and 2 would give two different values here.
    EXPECT_EQ(pens[0], pens[1]);
}

TEST_F(ShellExtensionTest, LayerMaterialEdgesAndCastShadowGoToTheGraphic) {
    // The layer is made in the host drawing; the entity knows it by name alone, and the conversion
    // has to find this very entry from that name.
    const TableEntry walls = LayerNew(drawing_, "Walls", 1, 0, 0, 0, 0);
    RevIruriPtr e = Entity();
    e->setLayer(OdString(u"Walls"));
    e->setMaterialName("Oak");
    e->setCastShadow(true);
    GraphicStruct* g = ToHost(e.get());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(GraphicGetLayer(g), walls);
    EXPECT_EQ(Material(g), "Oak");
    // Edges not all visible: the shell's own (the diagonal hidden in both triangles).
    EXPECT_EQ(VisibleEdges(g), 4);
    VARIANT shadow = Property(g, kCastShadow);
    EXPECT_EQ(shadow.vt, VT_BOOL);
    // The conversion writes 1 for true, not VARIANT_TRUE, which is -1. Code reading the property
    // should test for nonzero.
    EXPECT_EQ(shadow.boolVal, 1);

    RevIruriPtr plain = Entity();
    plain->setEdgesVisible(true);
    GraphicStruct* h = ToHost(plain.get());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Material(h), "");
    EXPECT_EQ(VisibleEdges(h), 6);
    shadow = Property(h, kCastShadow);
    EXPECT_EQ(shadow.vt, VT_BOOL);
    // A false flag is written as well, as a boolean 0, so a converted graphic has the property
    // either way.
    EXPECT_EQ(shadow.boolVal, 0);
}

TEST_F(ShellExtensionTest, TheLinksAreRecordedOnceAndOnlyForTheTiedDatabase) {
    RevIruriPtr e = Entity();
    GraphicStruct* first = ToHost(e.get());
    GraphicStruct* second = ToHost(e.get());
    ASSERT_TRUE(first && second);
    for (GraphicStruct* g : {first, second}) {
        EXPECT_EQ(GraphicGetOdDbObjectId(g), e->objectId());
        EXPECT_EQ(std::u16string_view(GraphicGetOdDbTrxClass(g)), u"RevIruri");
    }
    // Both graphics point to the entity, but the entity keeps the id of the first: the second
    // conversion does not overwrite it.
    EXPECT_EQ(OdDbObjectGetGraphicId(e.get(), 0), GraphicGetID(first));
    // A drawing tied to another database records nothing.
    DrawingRecSetDwgDatabase(drawing_, nullptr);
    RevIruriPtr other = Entity();
    GraphicStruct* third = ToHost(other.get());
    ASSERT_NE(third, nullptr);
    // The surface is still made; what is missing is the link in both directions, a null id on the
    // graphic and 0 on the entity.
    EXPECT_TRUE(GraphicGetOdDbObjectId(third).isNull());
    EXPECT_EQ(OdDbObjectGetGraphicId(other.get(), 0), 0);
}

TEST_F(ShellExtensionTest, AGraphicCarryingAnIdOfTheOwnersDatabaseMakesNoEntity) {
    RevIruriPtr e = Entity();
    GraphicStruct* g = ToHost(e.get());
    ASSERT_NE(g, nullptr);
    // Counted after Entity() has appended its own entity, so an unchanged count means that the
    // conversion added nothing.
    const long before = ModelSpaceCount();
    EXPECT_EQ(ToEntity(g), e->objectId());
    EXPECT_EQ(ModelSpaceCount(), before);

    // An id of another database does not count: the surface gets an entity of its own.
    OdDbDatabasePtr elsewhere = OdDbDatabase::createDatabase();
    OdDbBlockTableRecordPtr space =
        OdDbBlockTableRecord::cast(elsewhere->getModelSpaceId().openObject(OdDb::kForWrite).get());
    // The owner is now a block of `elsewhere`, while the id on the graphic belongs to db_. The
    // databases differ, so a new entity is made in the owner's.
    const OdDbObjectId made = RevIruriExtension()->createEntity(space.get(), g, nullptr);
    EXPECT_FALSE(made.isNull());
    EXPECT_NE(made, e->objectId());
    EXPECT_EQ(made.database(), elsewhere.get());
    // `elsewhere` is released when this body ends, before TearDown closes the drawing, so the
    // graphic is left without an id.
    GraphicAddOdDbObjectID(g, OdDbObjectId());
}

TEST_F(ShellExtensionTest, AGraphicThatIsNoSurfaceAnswersWhatItCarries) {
    GraphicStruct* line = GraphicNewEx(nullptr, 0, GRAPHIC_KIND_PLAIN);
    GraphicAdd(root_, line);
    // Counted before Entity() is called, hence the `before + 1` below: the one addition is the
    // test's own entity, not the work of createEntity.
    const long before = ModelSpaceCount();
    EXPECT_TRUE(ToEntity(line).isNull());
    RevIruriPtr e = Entity();
    GraphicAddOdDbObjectID(line, e->objectId());
    OdDbDatabasePtr elsewhere = OdDbDatabase::createDatabase();
    OdDbBlockTableRecordPtr space =
        OdDbBlockTableRecord::cast(elsewhere->getModelSpaceId().openObject(OdDb::kForWrite).get());
    // For a graphic that is no surface the databases are not compared: the id from db_ comes back
    // although the owner lies in another database. A surface in the same position gets a new
    // entity.
    EXPECT_EQ(RevIruriExtension()->createEntity(space.get(), line, nullptr), e->objectId());
    EXPECT_EQ(ModelSpaceCount(), before + 1);
    GraphicAddOdDbObjectID(line, OdDbObjectId());
}

TEST_F(ShellExtensionTest, ASurfaceInAGroupInABlockTakesTheGroupsMatrixNotTheBlocks) {
    // The offset goes in row 3, columns 0 to 2. The caller owns the matrix and disposes of it.
    auto translation = [](double x, double y, double z) {
        MatrixStruct* m = MatrixNewEx();
        MatrixSetElement(m, 3, 0, x);
        MatrixSetElement(m, 3, 1, y);
        MatrixSetElement(m, 3, 2, z);
        return m;
    };
    GraphicStruct* block = GraphicNewEx(nullptr, 0, GRAPHIC_KIND_BLOCK);
    GraphicStruct* group = GraphicNewEx(nullptr, 0, GRAPHIC_KIND_GROUP);
    GraphicAdd(root_, block);
    GraphicAdd(block, group);
    GraphicStruct* g = Surface(group);
    // Each graphic moves along an axis of its own, so the result tells which matrices were used: x
    // = 1 from the surface, y = 2 from the group, and z = 0 because the block's 100 is left out.
    for (auto [graphic, x, y, z] : {std::tuple{block, 0.0, 0.0, 100.0}, std::tuple{group, 0.0, 2.0, 0.0},
                                    std::tuple{g, 1.0, 0.0, 0.0}}) {
        MatrixStruct* m = translation(x, y, z);
        GraphicSetMatrix(graphic, m);
        MatrixDispose(&m);
    }
    // The material comes from the group, which the surface takes it from.
    GraphicSetMaterial(group, "Brick");
    GraphicRecSetFlags(g, GraphicRecFlags(g) | 0x80);
    RevIruriPtr e = Open(ToEntity(g));
    ASSERT_FALSE(e.isNull());
    const OdGeVector3d t = e->matrix().translation();
    EXPECT_EQ(t.x, 1.0);
    EXPECT_EQ(t.y, 2.0);
    EXPECT_EQ(t.z, 0.0);
    EXPECT_EQ(std::u16string_view(e->materialName()), u"Brick");
    // Without the property the entity keeps its default.
    EXPECT_FALSE(e->castShadow());
}

TEST_F(ShellExtensionTest, CastShadowIsTakenOnlyWhenTheGraphicHasIt) {
    struct Case {
        int property;  // -1 none
        bool expected;
    };
    // No property and a property of 0 both end in false, but by different ways: the first leaves
    // the entity's default alone, the second is read from the graphic.
    for (const Case& c : {Case{-1, false}, Case{0, false}, Case{1, true}}) {
        GraphicStruct* g = Surface(root_);
        if (c.property >= 0) {
            VARIANT v;
            VariantInit(&v);
            v.vt = VT_BOOL;
            v.boolVal = c.property ? VARIANT_TRUE : VARIANT_FALSE;
            GraphicAddProperty(g, kCastShadow, &v);
        }
        RevIruriPtr e = Open(ToEntity(g));
        ASSERT_FALSE(e.isNull());
        EXPECT_EQ(e->castShadow(), c.expected) << c.property;
    }
}

TEST_F(ShellExtensionTest, PensByBlockAndByLayerKeepTheirMethods) {
    // 0x1E140A holds blue 30, green 20 and red 10 from the high byte to the low one, the same
    // colour that Entity() uses.
    for (LONG pen : {-4L, -3L, 0x1E140AL}) {
        GraphicStruct* g = Surface(root_);
        GraphicSetPenColor(g, pen);
        RevIruriPtr e = Open(ToEntity(g));
        ASSERT_FALSE(e.isNull());
        const OdCmColor c = e->color();
        EXPECT_EQ(c.isByBlock(), pen == -4) << pen;
        EXPECT_EQ(c.isByLayer(), pen == -3) << pen;
        // A negative pen names a method and has no red, green and blue to compare.
        if (pen > 0) {
            EXPECT_EQ(c.red() + 256 * c.green() + 65536 * c.blue(), pen);
        }
    }
}

TEST_F(ShellExtensionTest, TheGraphicAndTheEntityEachHoldTheShell) {
    GraphicStruct* g = Surface(root_);
    RevIruriPtr e = Open(ToEntity(g));
    ASSERT_FALSE(e.isNull());
    G3Shell* shell = e->geometry().shell();
    // The same pointer, not an equal shape: the conversion shares the shell, so a change made
    // through one holder would show in the other.
    ASSERT_EQ(shell, GraphicRecShell(g));
    EXPECT_EQ(shell->RefCount(), 2);
    // The graphic goes first: the entity's shell stays whole.
    GraphicDispose(&g);
    EXPECT_EQ(shell->RefCount(), 1);
    EXPECT_EQ(shell->FacetCount(), 1);
    OdGeExtents3d box;
    // The extents come from the shell, so this shows that the entity can still use it after the
    // graphic has gone.
    EXPECT_EQ(e->getGeomExtents(box), eOk);
}

} // namespace revirurihosttest
