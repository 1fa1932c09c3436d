// Layer sets of a drawing: made empty or from an array, grown once per layer, emptied, removed; a
// layer that goes leaves every set; a viewport showing a set draws exactly the set's layers.
#include "coredb/layersets.h"
#include "coredb/records.h"
#include "coredb_redraw_fixture.h"
#include "coredb_sink.h"

#include <vector>

namespace {

// Adds three solid-line layers and the drawing's set table to the redraw fixture, so a test can
// check both what a set holds and what a viewport draws of it.
class LayerSetsTest : public RedrawTest {
protected:
    void SetUp() override {
        RedrawTest::SetUp();
        sets_ = LSTableGetHandle(d_);
        a_ = LayerNew(d_, "A", 1, 0, 0, 0, HOST_LINESTYLE_SOLID);
        b_ = LayerNew(d_, "B", 1, 0, 0, 0, HOST_LINESTYLE_SOLID);
        c_ = LayerNew(d_, "C", 1, 0, 0, 0, HOST_LINESTYLE_SOLID);
    }
    // The layers of a set in stored order; a set that does not exist has a count of 0 and so gives
    // an empty list.
    std::vector<TableEntry> Items(TableEntry set) {
        std::vector<TableEntry> out;
        for (LONG i = 0; i < LSetGetLayersCount(sets_, set); ++i)
            out.push_back(LSetGetItem(sets_, set, i));
        return out;
    }
    // Belongs to the drawing; it is fetched once and not freed here.
    TableStruct* sets_ = nullptr;
    TableEntry a_ = 0, b_ = 0, c_ = 0;
};

TEST_F(LayerSetsTest, NewRefusesWhatNamesNoNewSet) {
    const TableEntry set = LSetNew(sets_, "Structure", 0, 0);
    ASSERT_NE(set, 0);
    EXPECT_EQ(LSetGetLayersCount(sets_, set), 0);
    EXPECT_EQ(TableEntryGetIDFirst(sets_, nullptr, "Structure"), set);
    EXPECT_EQ(LSetNew(sets_, "Structure", 0, 0), 0) << "a name another set has";
    EXPECT_EQ(LSetNew(sets_, "", 0, 0), 0);
    EXPECT_EQ(LSetNew(sets_, nullptr, 0, 0), 0);
    EXPECT_EQ(LSetNew(nullptr, "X", 0, 0), 0);
    EXPECT_EQ(LSetNew(LayerGetHandle(d_), "X", 0, 0), 0) << "the layer table is no set table";
    // Only the first set is there: none of the refused calls left an entry behind.
    EXPECT_EQ(TableCount(sets_), 1);
}

TEST_F(LayerSetsTest, ItemsKeepTheirOrderAndALayerIsInASetOnce) {
    const TableEntry set = LSetNew(sets_, "S");
    EXPECT_NE(LSetAddItem(sets_, set, b_), 0);
    EXPECT_NE(LSetAddItem(sets_, set, a_), 0);
    // A nonzero answer means that the set holds the layer, not that it was added just now; the
    // list below still has b_ once.
    EXPECT_NE(LSetAddItem(sets_, set, b_), 0) << "already there: the set holds it";
    EXPECT_EQ(LSetAddItem(sets_, set, 999), 0) << "no such layer";
    EXPECT_EQ(LSetAddItem(sets_, set + 100, a_), 0) << "no such set";
    EXPECT_EQ(Items(set), (std::vector<TableEntry>{b_, a_}));
    // With two items the valid indexes are 0 and 1. Past either end the answer is 0, the value
    // that also ends the array.
    EXPECT_EQ(LSetGetItem(sets_, set, 2), 0);
    EXPECT_EQ(LSetGetItem(sets_, set, -1), 0);
    EXPECT_TRUE(IsLayerInLSet(sets_, set, a_));
    EXPECT_FALSE(IsLayerInLSet(sets_, set, c_));
    // The data is the zero-terminated array of ids.
    const LONG* data = static_cast<const LONG*>(TableEntryGetData(sets_, set));
    ASSERT_NE(data, nullptr);
    // Two ids and the closing zero, hence three values read.
    EXPECT_EQ(std::vector<LONG>(data, data + 3), (std::vector<LONG>{b_, a_, 0}));

    EXPECT_NE(LSetDeleteItem(sets_, set, b_, 0), 0);
    // Removing differs from adding here: a layer that is not in the set answers 0.
    EXPECT_EQ(LSetDeleteItem(sets_, set, b_, 0), 0) << "no longer there";
    EXPECT_EQ(Items(set), (std::vector<TableEntry>{a_}));
    EXPECT_FALSE(IsLayerInLSet(sets_, set, b_));
}

TEST_F(LayerSetsTest, ASetMadeFromAnArrayIsReadTheSameWay) {
    const LONG layers[] = {c_, a_, 0};
    const TableEntry set = LayerSetNew(d_, "Made", layers);
    EXPECT_EQ(Items(set), (std::vector<TableEntry>{c_, a_}));
    // A set made from an array can still grow, and the new layer goes to the end.
    EXPECT_NE(LSetAddItem(sets_, set, b_), 0);
    EXPECT_EQ(Items(set), (std::vector<TableEntry>{c_, a_, b_}));
}

TEST_F(LayerSetsTest, DeleteTellsTheWrapperAndTheSetIsGone) {
    const TableEntry set = LSetNew(sets_, "S");
    LSetAddItem(sets_, set, a_);
    RecordingSink sink;
    TableEntrySetWrapper(sets_, set, &sink);
    EXPECT_NE(LSetDelete(sets_, set), 0);
    EXPECT_EQ(sink.objects, (std::vector<void*>{nullptr}));
    EXPECT_FALSE(IsTableEntryExists(sets_, set));
    // Queries with the old id answer as for an empty set instead of failing.
    EXPECT_EQ(LSetGetLayersCount(sets_, set), 0);
    EXPECT_FALSE(IsLayerInLSet(sets_, set, a_));
    EXPECT_EQ(LSetDelete(sets_, set), 0);
    // An id kept after the deletion can therefore come to name a different set.
    EXPECT_EQ(LSetNew(sets_, "Next"), set) << "the id is given again";
}

TEST_F(LayerSetsTest, ALayerThatGoesLeavesEverySet) {
    const TableEntry s1 = LSetNew(sets_, "S1");
    const TableEntry s2 = LSetNew(sets_, "S2");
    // b_ goes in the middle, so its removal has to close the gap between a_ and c_.
    for (TableEntry layer : {a_, b_, c_}) LSetAddItem(sets_, s1, layer);
    LSetAddItem(sets_, s2, b_);
    // Called directly, without disposing of the layer, so only the effect on the sets is tested.
    hostdb::LayerLeavesSets(d_, b_);
    EXPECT_EQ(Items(s1), (std::vector<TableEntry>{a_, c_}));
    EXPECT_EQ(LSetGetLayersCount(sets_, s2), 0);
}

// Each layer has one line in a colour of its own, so the colours found on the canvas tell which
// layers were drawn. The same viewport is drawn four times: with no set, with the set, after the
// set changes and after it is deleted.
TEST_F(LayerSetsTest, AViewportShowingASetDrawsExactlyItsLayers) {
    const LONG red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
    Show(0, 0, 100, 100, 100, 100);
    GraphicSetLayer(Line({{10, 30}, {90, 30}}, red), a_);  // pixel row 70
    GraphicSetLayer(Line({{10, 70}, {90, 70}}, blue), b_); // pixel row 30
    const TableEntry set = LSetNew(sets_, "OnlyA");
    LSetAddItem(sets_, set, a_);
    auto rows = [&] {
        // Wiped to white first, or the lines of the previous redraw would be counted again.
        PatBlt(canvas_->dc(), 0, 0, 100, 100, WHITENESS);
        Redraw();
        bool redRow = false, blueRow = false;
        for (const POINT& p : canvas_->Ink()) {
            redRow |= canvas_->At(p.x, p.y) == COLORREF(red);
            blueRow |= canvas_->At(p.x, p.y) == COLORREF(blue);
        }
        return std::pair{redRow, blueRow};
    };
    EXPECT_EQ(rows(), std::pair(true, true));
    ViewportRecSetLayerSetID(vp_, set);
    EXPECT_EQ(rows(), std::pair(true, false));
    // The set changes: what is drawn follows it.
    LSetAddItem(sets_, set, b_);
    LSetDeleteItem(sets_, set, a_, 0);
    // The viewport was not told of the change; it keeps only the set's id, and the redraw follows
    // what the set holds now.
    EXPECT_EQ(rows(), std::pair(false, true));
    // A set the drawing no longer has: the visible layers show again.
    LSetDelete(sets_, set);
    // The viewport still carries the deleted id, which is treated as no set at all and does not
    // hide everything.
    EXPECT_EQ(rows(), std::pair(true, true));
}

} // namespace
