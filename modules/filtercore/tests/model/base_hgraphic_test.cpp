// Host graphic holders: the release rule and shared ownership between copies.
#include "hostfixture.h"
#include "model/hgraphic.h"

#include <hostapp.h>

#include <memory>

namespace {

class HGraphicTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        root_ = DrawingGetModelRoot(drawing_);
    }

    // Whether the host still has the graphic that had this 32-bit handle.
    static bool Alive(INT32 handle, GraphicStruct* graphic) { return I4ToHostHandle(handle) == graphic; }

    GraphicStruct* root_ = nullptr;
};

TEST_F(HGraphicTest, ReleaseDisposesOnlyFreeUnmarkedGraphics) {
    struct Case {
        const char* what;
        bool addToParent;
        DWORD extraFlags;
        bool disposed;
    };
    const Case cases[] = {
        {"free graphic", false, 0, true},
        {"graphic in the drawing", true, 0, false},
        {"free graphic marked keep", false, GRAPHIC_FLAG_KEEP, false},
        {"graphic in the drawing whose parent link is not valid", true, GRAPHIC_FLAG_NO_PARENT, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CHGraphic holder(GRAPHIC_KIND_PLAIN, -1);
        GraphicStruct* g = holder.GetGraphic();
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(GraphicRecKind(g), GRAPHIC_KIND_PLAIN);
        if (c.addToParent) {
            ASSERT_TRUE(GraphicAdd(root_, g));
        }
        GraphicRecSetFlags(g, GraphicRecFlags(g) | c.extraFlags);
        const INT32 handle = HostHandleToI4(g);

        holder.Release();
        EXPECT_TRUE(holder.IsEmpty());
        EXPECT_EQ(Alive(handle, g), !c.disposed);
        if (!c.disposed && !c.addToParent) GraphicDispose(&g);
    }
}

TEST_F(HGraphicTest, CopyOutlivesItsSourceAndTheGraphicIsDisposedOnce) {
    GraphicStruct* g = nullptr;
    INT32 handle = 0;
    std::unique_ptr<CHGraphic> copy;
    {
        CHGraphic source(GRAPHIC_KIND_CUSTOM, -1);
        g = source.GetGraphic();
        handle = HostHandleToI4(g);
        copy = std::make_unique<CHGraphic>(source);
        EXPECT_EQ(copy->GetGraphic(), g);
        EXPECT_EQ(CHGraphic::HolderCount(g), 2);
    }
    // The source is gone; the copy still holds a live graphic.
    EXPECT_TRUE(Alive(handle, g));
    EXPECT_EQ(CHGraphic::HolderCount(g), 1);
    EXPECT_EQ(GraphicRecKind(copy->GetGraphic()), GRAPHIC_KIND_CUSTOM);
    copy.reset();
    EXPECT_FALSE(Alive(handle, g));
    EXPECT_EQ(CHGraphic::HolderCount(g), 0);
}

TEST_F(HGraphicTest, AssignmentSharesAndLetsGoOfTheTargetsGraphic) {
    CHGraphic a(GRAPHIC_KIND_PLAIN, -1);
    CHGraphic b(GRAPHIC_KIND_PLAIN, -1);
    GraphicStruct* ga = a.GetGraphic();
    GraphicStruct* gb = b.GetGraphic();
    const INT32 ha = HostHandleToI4(ga);
    const INT32 hb = HostHandleToI4(gb);

    b = a;
    EXPECT_EQ(b.GetGraphic(), ga);
    // b was the only holder of its free graphic: nothing else could ever dispose of it.
    EXPECT_FALSE(Alive(hb, gb));
    b = a; // the same graphic again changes nothing
    EXPECT_EQ(CHGraphic::HolderCount(ga), 2);

    a.Release();
    EXPECT_TRUE(Alive(ha, ga));
    b.Release();
    EXPECT_FALSE(Alive(ha, ga));
}

TEST_F(HGraphicTest, AttachingAHeldGraphicSharesIt) {
    CHGraphic first(GRAPHIC_KIND_PLAIN, -1);
    GraphicStruct* g = first.GetGraphic();
    const INT32 handle = HostHandleToI4(g);
    {
        CHGraphic second;
        EXPECT_TRUE(second.IsEmpty());
        second.Attach(g);
        CHGraphic third(g);
        EXPECT_EQ(CHGraphic::HolderCount(g), 3);
    }
    EXPECT_TRUE(Alive(handle, g));
    CHGraphic moved(std::move(first));
    EXPECT_TRUE(first.IsEmpty());
    EXPECT_EQ(CHGraphic::HolderCount(g), 1);
    moved.Attach(nullptr);
    EXPECT_FALSE(Alive(handle, g));
}

TEST_F(HGraphicTest, AGraphicDisposedWithItsParentIsNotTouchedAgain) {
    CHGraphic parent(GRAPHIC_KIND_GROUP, -1);
    CHGraphic child(GRAPHIC_KIND_PLAIN, -1);
    ASSERT_TRUE(GraphicAdd(parent.GetGraphic(), child.GetGraphic()));
    parent.Release(); // disposes the free group and the child with it
    child.Release();  // must not read the disposed child (ASan)
    EXPECT_TRUE(child.IsEmpty());
}

} // namespace
