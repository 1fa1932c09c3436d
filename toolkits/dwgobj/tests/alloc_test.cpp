// The allocator's ledger: live blocks, foreign frees, the failure control, and the arrays and texts
// that live on the allocator.
#include "dwgobj_fixture.h"

#include <cstdlib>

namespace {

TEST_F(DwgObj, TheLedgerShowsLiveBlocksAndForeignFrees) {
    const OdAllocCounts before = odrxAllocCounts();
    void* block = odrxAlloc(40);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(odrxLedgerHolds(block));
    EXPECT_EQ(odrxAllocCounts().liveBlocks, before.liveBlocks + 1);
    EXPECT_EQ(odrxAllocCounts().liveBytes, before.liveBytes + 40);
    // The mode does not change while blocks live.
    EXPECT_FALSE(odrxSetLedger(false));
    block = odrxRealloc(block, 4000, 40);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(odrxAllocCounts().liveBytes, before.liveBytes + 4000);
    odrxFree(block);
    EXPECT_FALSE(odrxLedgerHolds(block));
    EXPECT_EQ(odrxAllocCounts().liveBlocks, before.liveBlocks);

    // A block of another heap is counted and left alone (freed here by its own heap).
    void* foreign = std::malloc(8);
    odrxFree(foreign);
    EXPECT_EQ(odrxRealloc(foreign, 16, 8), nullptr);
    EXPECT_EQ(odrxAllocCounts().foreignFrees, before.foreignFrees + 2);
    std::free(foreign);

    // The failure control: the n-th allocation from now fails, once.
    odrxFailAllocation(2);
    void* a = odrxAlloc(1);
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(odrxAlloc(1), nullptr);
    void* c = odrxAlloc(1);
    EXPECT_NE(c, nullptr);
    odrxFree(a);
    odrxFree(c);
    // A failed growth throws and leaves the array as it was.
    {
        OdArray<OdUInt32> values{1, 2, 3, 4};
        odrxFailAllocation(1);
        EXPECT_THROW(values.append(5), OdError);
        EXPECT_EQ(values.size(), 4u);
        EXPECT_EQ(values[3], 4u);
    }
    // So does a failed object allocation: class operator new throws.
    odrxFailAllocation(1);
    EXPECT_THROW(TestThing::createObject(), OdError);

    // The counters give back what the test gave back (only the foreign frees were added).
    const OdAllocCounts after = odrxAllocCounts();
    EXPECT_EQ(after.liveBlocks, before.liveBlocks);
    EXPECT_EQ(after.foreignFrees, before.foreignFrees + 2);
    ExpectForeignFrees(2);
}

TEST_F(DwgObj, ArraysAndTextsLiveOnTheAllocator) {
    const OdUInt64 live = odrxAllocCounts().liveBlocks;
    {
        OdArray<OdString> names;
        for (int i = 0; i < 100; ++i) names.append(OdString(std::to_string(i).c_str()));
        names.insertAt(0, OdString(u"first"));
        names.removeAt(1);
        EXPECT_EQ(names.size(), 100u);
        EXPECT_EQ(names[0], OdString(u"first"));
        EXPECT_EQ(names[99], OdString(u"99"));
        EXPECT_THROW(names[100], OdError_InvalidIndex);
        EXPECT_THROW(names.removeAt(100), OdError_InvalidIndex);
        EXPECT_GT(odrxAllocCounts().liveBlocks, live + 99);
        // 8-bit text comes in as Windows-1252.
        const OdString e("caf\xE9", kCodePageAnsi1252);
        EXPECT_EQ(e, OdString(u"caf\u00E9"));
        EXPECT_EQ(e.toAnsi(), "caf\xE9");
        EXPECT_EQ(OdString(u"Abc").iCompare(OdString(u"aBC")), 0);
        EXPECT_THROW(OdString("x", static_cast<OdCodePageId>(30)), OdError);
    }
    EXPECT_EQ(odrxAllocCounts().liveBlocks, live);
}

} // namespace
