// The module as the host loads it: the records of its fourteen tools, the button pictures and the
// local-menu images, and the factory's rows.
#include <commctrl.h>
#include <gtest/gtest.h>
#include <hostfixture.h>
#include <tooldefs.h>

#include <string>

namespace {

// Loads the module fresh for each test and unloads it afterwards. The base set-up runs first, so
// the fixture's host is there before the library's load code runs, and tear-down goes in the
// opposite order.
class LoadedPainter : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        module_ = LoadLibraryA(PROPERTY_PAINTER_MODULE);
        ASSERT_NE(module_, nullptr);
    }
    void TearDown() override {
        // gtest calls TearDown even after a fatal failure in SetUp, so the handle may still be
        // null here.
        if (module_) FreeLibrary(module_);
        HostTest::TearDown();
    }
    template <class F>
    F Bind(const char* name) {
        // GetProcAddress gives a generic function pointer; the step through void* lets it become F
        // without a cast between unrelated function types.
        auto proc = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
        // EXPECT rather than ASSERT, because ASSERT returns void and cannot be used in a function
        // with a result. A missing export therefore comes back as null.
        EXPECT_NE(proc, nullptr) << name;
        return proc;
    }
    HMODULE module_ = nullptr;
};

// Tools 0, 1, 5 and 12 field by field, and every tool's command name.
TEST_F(LoadedPainter, RecordsFieldByField) {
    auto reg = Bind<ETRegisterToolsProc>("ETRegisterTools");
    ASSERT_NE(reg, nullptr);
    // With no place for the array, the call still answers the number of tools; the second call
    // fills the pointer.
    EXPECT_EQ(reg(nullptr, nullptr), 14);
    ToolRecord* records = nullptr;
    ASSERT_EQ(reg(&records, nullptr), 14);
    ASSERT_NE(records, nullptr);
    // Holds only the fields that differ between tools. valueA (0) and flagD (1) are compared with
    // constants in the loop.
    struct Row {
        int index;
        const char *name, *command, *menu, *prompt, *tip;
        BYTE option;
        LONG flagB, flagC, helpId;
        WORD extraFlags;
        LONG treeKind, treeCount;
        WORD treeNumber, treeValue;
    };
    const Row rows[] = {
        {0, "Format\nPainter", "CMD_COPYPROPERTIES", "For&mat Painter", "Copy properties from one object to another",
         "Format Painter", 20, 1, 1, 100695, TOOL_EXTRA_LOCAL_TREE, 1, 1, 4055, 3},
        {1, "Tools\nBrushStyles", "CMD_BRUSHEDITOR", "&Brush Styles", "Edit brush style", "Brush Styles", 20, 1, 0,
         100697, 0, 0, 0, 0, 0},
        {5, "Modify\nPick\nAngleAndOffset", "CMD_PICKANGLEOFFSET", "", "", "", 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {12, "", "CMD_PICKFENCE", "", "", "", 0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        // Adds the tool's index to any failure message inside the loop, since the row itself does
        // not show there.
        SCOPED_TRACE(row.index);
        const ToolRecord& r = records[row.index];
        EXPECT_STREQ(r.name, row.name);
        EXPECT_STREQ(r.commandName, row.command);
        EXPECT_STREQ(r.menuText, row.menu);
        EXPECT_STREQ(r.prompt, row.prompt);
        EXPECT_STREQ(r.toolTip, row.tip);
        EXPECT_EQ(r.option, row.option);
        EXPECT_EQ(r.valueA, 0);
        EXPECT_EQ(r.flagB, row.flagB);
        EXPECT_EQ(r.flagC, row.flagC);
        EXPECT_EQ(r.flagD, 1);
        EXPECT_EQ(r.helpId, row.helpId);
        // Fatal because the next lines read through it. Tools 1, 5 and 12 have no local tree, yet
        // must still carry an extra block, with zeros in it.
        ASSERT_NE(r.extra, nullptr);
        EXPECT_EQ(r.extra->flags, row.extraFlags);
        const LocalTreeInfo& t = r.extra->localTree;
        EXPECT_EQ(t.kind, row.treeKind);
        EXPECT_EQ(t.count, row.treeCount);
        EXPECT_EQ(t.treeNumber, row.treeNumber);
        EXPECT_EQ(t.value, row.treeValue);
    }
    // The position in this list is the tool's index in the table, so a swapped pair fails even if
    // both names exist.
    const char* commands[] = {"CMD_COPYPROPERTIES", "CMD_BRUSHEDITOR", "CMD_PICKPOINT", "CMD_PICKANGLE",
                              "CMD_PICKOFFSET", "CMD_PICKANGLEOFFSET", "CMD_PICKLENGTH", "CMD_PICKSPACELENGTH",
                              "CMD_PICKLINE", "CMD_PICKCIRCLE", "CMD_PICKCPL", "CMD_PICKDASHES", "CMD_PICKFENCE",
                              "CMD_GBPATHEDIT"};
    for (int i = 0; i < 14; ++i)
        EXPECT_STREQ(records[i].commandName, commands[i]) << i;
    // The array belongs to the caller after registration and is released as an array.
    delete[] records;
}

// The four button pictures of the fourteen tools, and the local menu's items by host id.
TEST_F(LoadedPainter, PicturesAndLocalMenuImages) {
    auto image = Bind<ETGetImageIDProc>("ETGetImageID");
    ASSERT_NE(image, nullptr);
    // Width and height of one button. A picture is a strip of fourteen, so kind 0 must be 14 * 16
    // = 224 by 15 and kind 1 must be 14 * 24 = 336 by 23.
    const int sizes[4][2] = {{16, 15}, {24, 23}, {16, 15}, {24, 23}};
    for (int kind = 0; kind < 4; ++kind) {
        ASSERT_EQ(image(kind), 46 + kind);
        HBITMAP b = LoadBitmapA(module_, MAKEINTRESOURCEA(46 + kind));
        ASSERT_NE(b, nullptr);
        BITMAP info{};
        ASSERT_NE(GetObjectA(b, sizeof info, &info), 0);
        EXPECT_EQ(info.bmWidth, 14 * sizes[kind][0]) << kind;
        EXPECT_EQ(info.bmHeight, sizes[kind][1]) << kind;
        DeleteObject(b);
    }
    // Kinds run from 0 to 3; the first one past the end answers 0, not resource 50.
    EXPECT_EQ(image(4), 0);

    auto images = Bind<EDDLoadLMImagesProc>("EDDLoadLMImages");
    HIMAGELIST list = nullptr;
    // A value the call cannot leave as a valid index, so the check for 9 proves that it was
    // written.
    int index = -5;
    ASSERT_EQ(images(nullptr, &list, &index, 10), 1); // 109, the preset, is host id 10
    // Zero-based: 9 is the last of the ten images counted below.
    EXPECT_EQ(index, 9);
    EXPECT_EQ(ImageList_GetImageCount(list), 10);
    ImageList_Destroy(list);
}

// The factory: rows by the unsigned difference of the ids; every tool of the table makes its dragger.
TEST_F(LoadedPainter, FactoryRows) {
    auto make = Bind<EDDCDraggerProc>("EDDCDragger");
    auto count = Bind<EDDGetDraggersCountProc>("EDDGetDraggersCount");
    ASSERT_TRUE(make && count);
    EXPECT_EQ(count(), 14);
    // The row is commandId minus the first id, so 1000 gives row 0 and 1013 gives row 13.
    for (int commandId = 1000; commandId <= 1013; ++commandId) {
        EDBaseDragger* made = make(1000, commandId, nullptr);
        EXPECT_NE(made, nullptr) << commandId;
        if (made) Bind<EDDDDraggerProc>("EDDDDragger")(made, 0);
    }
    EXPECT_EQ(make(1000, 1014, nullptr), nullptr);
    // 999 - 1000 is -1, which as an unsigned number is 4294967295 and so lies outside the fourteen
    // rows; one comparison rejects both sides.
    EXPECT_EQ(make(1000, 999, nullptr), nullptr);
    // A negative first id: the difference is 0x7FFFFFF2, again far beyond row 13.
    EXPECT_EQ(make(-2, 0x7FFFFFF0, nullptr), nullptr);
    EXPECT_EQ(Bind<int (*)(int)>("EDDIsSelector")(0), 0);
    EXPECT_EQ(Bind<int (*)(int, int)>("EDDFindLocalTree")(0, 0), 0);
}

} // namespace
