// The palette window's settings over an in-memory store, the checks on values a user may have edited,
// and the window's arithmetic: the stacked layout, the toolbar on and off, the kind buttons, the
// palette count and the separate palette's Refresh picture.
#include <palettelayout.h>
#include <palettesettings.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

namespace palettesettingstest {

// A settings store in memory; `failWrites` makes every write fail.
struct MemoryStore {
    std::map<std::pair<std::string, std::string>, std::string> values;
    bool failWrites = false;
    // The returned functions capture this, so the store must outlive them, and they see later
    // changes to the map and to failWrites. A missing key answers false and leaves v alone, which
    // lets a caller keep its default. A refused write leaves the map as it was.
    NObjSettingsStore Store() {
        return {[this](const std::string& s, const std::string& k, std::string& v) {
                    auto it = values.find({s, k});
                    if (it == values.end()) return false;
                    v = it->second;
                    return true;
                },
                [this](const std::string& s, const std::string& k, const std::string& v) {
                    if (failWrites) return false;
                    values[{s, k}] = v;
                    return true;
                }};
    }
};

TEST(PaletteSettings, AFreshStoreKeepsTheDefaults) {
    MemoryStore memory;
    NObjPaletteOptions options;
    NObjModuleOptions shared;
    // False is the normal answer for a store with nothing in it, not an error: both structures
    // keep the values they were constructed with, which the checks below spell out.
    EXPECT_FALSE(LoadPaletteOptions(memory.Store(), "Model Explorer", FALSE, options, shared));
    EXPECT_FLOAT_EQ(options.split, 0.3f);
    EXPECT_EQ(options.showToolbar, 1);
    EXPECT_EQ(options.showTree, 1);
    EXPECT_EQ(options.kindMask, 0xFFFFFFFFu);
    EXPECT_EQ(options.treeItemId, 0u);
    EXPECT_EQ(options.treeItemName, "");
    EXPECT_EQ(EffectiveLeftAction(shared.leftAction), 0);   // activate
    EXPECT_EQ(EffectiveRightAction(shared.rightAction), 2); // edit properties
    EXPECT_EQ(shared.galleryPath, "C:\\");
    EXPECT_EQ(shared.nameConfirmation, 1);
}

TEST(PaletteSettings, SavedKeysGoToTheirSectionsInOrderAndComeBack) {
    MemoryStore memory;
    NObjPaletteOptions options;
    // 0.625 is 5/8, exact in binary and in six decimals, so the text form loses nothing on the way
    // back.
    options.split = 0.625f;
    options.treeItemName = "Layers (3)";
    // Stored as eight hexadecimal digits with leading zeros, so 0x10000 is expected back from the
    // store as 00010000.
    options.treeItemId = 0x10000;
    options.showToolbar = 0;
    options.kindMask = 0xFFFFFFFF;
    NObjModuleOptions shared;
    shared.leftAction = 1;
    shared.galleryPath = "/home/user/templates";
    ASSERT_TRUE(SavePaletteOptions(memory.Store(), "Model Explorer", options, shared));
    using Key = std::pair<std::string, std::string>;
    EXPECT_EQ(memory.values.at(Key("Model Explorer-Options", "m_dwNObjType_Mask")), "FFFFFFFF");
    EXPECT_EQ(memory.values.at(Key("Model Explorer-Options", "m_strTreeActiveItemID")), "00010000");
    EXPECT_EQ(memory.values.at(Key("Model Explorer-Options", "m_fSplit")), "0.625000");
    EXPECT_EQ(memory.values.at(Key("Model Explorer-Options", "m_DblClickAction")), "1");
    // Counted before the second palette is saved, since that save adds keys in a section of its
    // own.
    EXPECT_EQ(memory.values.size(), 10u);

    // A separate palette of layers: its own section, the shared keys in the shared one.
    NObjPaletteOptions layers;
    layers.kindMask = 0x00000001;
    ASSERT_TRUE(SavePaletteOptions(memory.Store(), "Layers", layers, shared));
    EXPECT_EQ(memory.values.at(Key("Layers-Options", "m_dwNObjType_Mask")), "00000001");
    EXPECT_EQ(memory.values.count(Key("Layers-Options", "m_DblClickAction")), 0u);

    NObjPaletteOptions back;
    NObjModuleOptions sharedBack;
    // Read back after the Layers save, so this also shows that one palette's save leaves another's
    // section alone: a mask overwritten by it would come back as 1.
    EXPECT_TRUE(LoadPaletteOptions(memory.Store(), "Model Explorer", FALSE, back, sharedBack));
    EXPECT_FLOAT_EQ(back.split, 0.625f);
    EXPECT_EQ(back.treeItemName, "Layers (3)");
    EXPECT_EQ(back.treeItemId, 0x10000u);
    EXPECT_EQ(back.showToolbar, 0);
    EXPECT_EQ(back.kindMask, 0xFFFFFFFFu);
    EXPECT_EQ(sharedBack.leftAction, 1);
    EXPECT_EQ(sharedBack.galleryPath, "/home/user/templates");

    // With the same values as before, the only difference is the refusing store, and the save has
    // to report it.
    memory.failWrites = true;
    EXPECT_FALSE(SavePaletteOptions(memory.Store(), "Model Explorer", options, shared));
}

TEST(PaletteSettings, TheTreeStaysHiddenInASeparatePalette) {
    MemoryStore memory;
    memory.values[{"Layers-Options", "m_bShowTree"}] = "1";
    // The same stored 1 is read both times. Only the separate flag differs, and it overrides the
    // store: showTree is 1 without it and 0 with it.
    for (BOOL separate : {FALSE, TRUE}) {
        NObjPaletteOptions options;
        NObjModuleOptions shared;
        LoadPaletteOptions(memory.Store(), "Layers", separate, options, shared);
        EXPECT_EQ(options.showTree, separate ? 0 : 1);
    }
}

TEST(PaletteSettings, EachKeyIsReadOnItsOwnAndBadValuesKeepTheirDefaults) {
    // Each row stores one value and lists what all three fields must hold afterwards, so a bad
    // value that disturbed a neighbour would show. The split takes a whole finite number from 0 to
    // 1, with blanks around it allowed: 1.5, -0.1 and 0.4x fall back to 0.3. Hexadecimal values
    // may carry 0x and use either case, but nine digits, a bare 0x or a minus sign are refused, so
    // -1 does not turn into 0xFFFFFFFF.
    const struct {
        const char* key;
        const char* value;
        float split;
        DWORD mask;
        DWORD itemId;
    } rows[] = {
        {"m_fSplit", "0.5", 0.5f, 0xFFFFFFFF, 0},
        {"m_fSplit", " 1 ", 1.0f, 0xFFFFFFFF, 0},
        {"m_fSplit", "abc", 0.3f, 0xFFFFFFFF, 0},
        {"m_fSplit", "nan", 0.3f, 0xFFFFFFFF, 0},
        {"m_fSplit", "inf", 0.3f, 0xFFFFFFFF, 0},
        {"m_fSplit", "1.5", 0.3f, 0xFFFFFFFF, 0},
        {"m_fSplit", "-0.1", 0.3f, 0xFFFFFFFF, 0},
        {"m_fSplit", "0.4x", 0.3f, 0xFFFFFFFF, 0},
        {"m_fSplit", "", 0.3f, 0xFFFFFFFF, 0},
        {"m_dwNObjType_Mask", "00000005", 0.3f, 5, 0},
        {"m_dwNObjType_Mask", "0x00000010", 0.3f, 0x10, 0},
        {"m_dwNObjType_Mask", "ffffffff", 0.3f, 0xFFFFFFFF, 0},
        {"m_dwNObjType_Mask", "G0000000", 0.3f, 0xFFFFFFFF, 0},
        {"m_dwNObjType_Mask", "100000000", 0.3f, 0xFFFFFFFF, 0},
        {"m_dwNObjType_Mask", "0x", 0.3f, 0xFFFFFFFF, 0},
        {"m_strTreeActiveItemID", "00070000", 0.3f, 0xFFFFFFFF, 0x70000},
        {"m_strTreeActiveItemID", "-1", 0.3f, 0xFFFFFFFF, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.key) + "=" + row.value);
        // A fresh store and fresh options per row keep an accepted value from passing for the next
        // row's default.
        MemoryStore memory;
        memory.values[{"P-Options", row.key}] = row.value;
        memory.values[{"P-Options", "m_bShowToolbar"}] = "0";
        NObjPaletteOptions options;
        NObjModuleOptions shared;
        // False for good and bad rows alike, because only two of the keys are stored. The return
        // value therefore says nothing about the row; the fields below do.
        EXPECT_FALSE(LoadPaletteOptions(memory.Store(), "P", FALSE, options, shared));
        EXPECT_FLOAT_EQ(options.split, row.split);
        EXPECT_EQ(options.kindMask, row.mask);
        EXPECT_EQ(options.treeItemId, row.itemId);
        EXPECT_EQ(options.showToolbar, 0); // read on its own, whatever the others hold
    }
}

TEST(PaletteSettings, TheMaskRoundTripsForEveryBitPattern) {
    // Zero and one need their leading zeros to reach eight digits, and the masks with the top bit
    // set would not survive parsing as a signed 32-bit number.
    for (DWORD mask : {0x00000000u, 0x00000001u, 0x00040000u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        // Starts at a value that is none of the masks, so a parse that reports success without
        // writing its result fails the comparison.
        DWORD back = 0x12345678;
        EXPECT_EQ(FormatHex32(mask).size(), 8u);
        ASSERT_TRUE(ParseHex32(FormatHex32(mask), back));
        EXPECT_EQ(back, mask);
    }
}

TEST(PaletteLayout, TheStackedLayoutAtTwoSizes) {
    // The stacked template's controls at 1.5 pixels a unit: toolbar 1,1; tree 3,40 .. 123,118; list
    // 3,133 .. 123,214.
    NObjLayout current;
    current.toolbar = {1, 1, 124, 37};
    current.tree = {3, 40, 123, 118};
    current.list = {3, 133, 123, 214};
    // First row, traced: the toolbar runs from 1 to 280 - 3 = 277 and down to 1 + 26 = 27. The
    // tree starts one pixel below at 28, ends at 280 - 6 = 274 and keeps its bottom of 118. The
    // list starts two below that at 120 and ends at 520 - 3 = 517, while its right edge stays at
    // 123 whatever the width.
    const struct {
        int width, height, toolbarHeight;
        BOOL toolbarShown, treeVisible;
        RECT toolbar, tree, list;
    } rows[] = {
        {280, 520, 26, TRUE, TRUE, {1, 1, 277, 27}, {3, 28, 274, 118}, {3, 120, 123, 517}},
        {200, 300, 26, TRUE, TRUE, {1, 1, 197, 27}, {3, 28, 194, 118}, {3, 120, 123, 297}},
        {280, 520, 26, FALSE, TRUE, {1, 1, 277, 27}, {3, 1, 274, 118}, {3, 120, 123, 517}},
        {280, 520, 26, TRUE, FALSE, {1, 1, 277, 27}, {3, 40, 123, 118}, {3, 28, 123, 517}},
        {280, 520, 26, FALSE, FALSE, {1, 1, 277, 27}, {3, 40, 123, 118}, {3, 1, 123, 517}},
    };
    // A hidden toolbar still gets its rectangle, but the control below moves up to 1. A hidden
    // tree keeps its old rectangle, and the list takes its top instead: 28 under a toolbar, 1
    // without one.
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height) + " toolbar " +
                     std::to_string(row.toolbarShown) + " tree " + std::to_string(row.treeVisible));
        const NObjLayout out = StackedLayout(row.width, row.height, current, row.toolbarHeight, row.toolbarShown,
                                             row.treeVisible);
        auto same = [](const RECT& a, const RECT& b) {
            return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
        };
        EXPECT_TRUE(same(out.toolbar, row.toolbar)) << out.toolbar.left << "," << out.toolbar.top << " "
                                                    << out.toolbar.right << "," << out.toolbar.bottom;
        EXPECT_TRUE(same(out.tree, row.tree)) << out.tree.left << "," << out.tree.top << " " << out.tree.right << ","
                                              << out.tree.bottom;
        EXPECT_TRUE(same(out.list, row.list)) << out.list.left << "," << out.list.top << " " << out.list.right << ","
                                              << out.list.bottom;
    }
}

TEST(PaletteLayout, AToolbarAtLeastAsHighAsTheControlBelowIsNotShown) {
    // Showing moves the top down by the toolbar's height: 28 + 26 = 54. The control is 118 - 28 =
    // 90 high, so a toolbar of 90 or more would leave nothing of it; the call answers FALSE and
    // the top stays. Hiding has no such limit: 54 - 200 gives -146.
    const struct {
        BOOL showing;
        int toolbarHeight;
        RECT below;
        BOOL done;
        LONG top;
    } rows[] = {
        {TRUE, 26, {3, 28, 100, 118}, TRUE, 54},
        {TRUE, 90, {3, 28, 100, 118}, FALSE, 28}, // exactly as high
        {TRUE, 200, {3, 28, 100, 118}, FALSE, 28},
        {FALSE, 26, {3, 54, 100, 118}, TRUE, 28},
        {FALSE, 200, {3, 54, 100, 118}, TRUE, -146},
    };
    for (const auto& row : rows) {
        // The call changes the rectangle in place, so it works on a copy and the row keeps the
        // original bottom to compare with. Only the top may move.
        RECT below = row.below;
        EXPECT_EQ(MoveBelowToolbar(row.showing, row.toolbarHeight, below), row.done);
        EXPECT_EQ(below.top, row.top);
        EXPECT_EQ(below.bottom, row.below.bottom);
    }
}

TEST(PaletteLayout, KindButtonsPaletteCountAndSeparatePictures) {
    // Hidden while the tree shows or in a separate palette, else by the mask.
    EXPECT_TRUE(IsKindButtonHidden(1, 0, 0xFFFFFFFF, 1));
    EXPECT_TRUE(IsKindButtonHidden(0, 1, 0xFFFFFFFF, 1));
    EXPECT_FALSE(IsKindButtonHidden(0, 0, 0xFFFFFFFF, 12));
    // Kind k is bit k - 1 of the mask, so clearing bit 11 hides kind 12, and bit 4 alone is enough
    // to show kind 5.
    EXPECT_TRUE(IsKindButtonHidden(0, 0, 0xFFFFFFFF & ~(1u << 11), 12));
    EXPECT_FALSE(IsKindButtonHidden(0, 0, 1u << 4, 5));
    // The kind does not follow from the command by a fixed offset: 32839 is kind 1, but 32842,
    // three further on, is kind 5. A command that is no kind button gives 0, which is free because
    // kinds start at 1.
    EXPECT_EQ(KindOfKindButton(32839), 1);
    EXPECT_EQ(KindOfKindButton(32842), 5);
    EXPECT_EQ(KindOfKindButton(32848), 12);
    EXPECT_EQ(KindOfKindButton(1008), 0);

    // One more palette only while fewer than 50 exist.
    EXPECT_TRUE(MayAddPalette(0));
    EXPECT_TRUE(MayAddPalette(49));
    EXPECT_FALSE(MayAddPalette(50));
    EXPECT_EQ(SeparatePaletteId(1), 50002u);
    EXPECT_EQ(SeparateKindMask(1), 1u);
    // 1 << (12 - 1) is 0x800, the same bit numbering the kind buttons are tested with above.
    EXPECT_EQ(SeparateKindMask(12), 0x800u);

    // The appended pictures show kind k at k - 1.
    EXPECT_EQ(SeparateRefreshImage(19, 18, 1), 19);
    // With the first appended picture at 19 and 18 of them, kind 12 is at 19 + 12 - 1 = 30. Kind
    // 19 lies past the last one and gives -1, as does a first index of -1.
    EXPECT_EQ(SeparateRefreshImage(19, 18, 12), 30);
    EXPECT_EQ(SeparateRefreshImage(19, 18, 19), -1);
    EXPECT_EQ(SeparateRefreshImage(-1, 18, 1), -1);
}

} // namespace palettesettingstest
