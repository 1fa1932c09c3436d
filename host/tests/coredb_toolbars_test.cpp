// The application's tools and command-bar tree as a module reaches them through IHostApplication:
// the stand-in's own family and bars, tool items and properties, controls added from descriptions,
// bar files read and written, and the wrappers of records that go.
#include "coredb_fixture.h"
#include "coredb_sink.h"

#include "hostcom.h"

#include <gxole.h>

#include <filesystem>
#include <fstream>

namespace {

// Each test runs on an application of its own, held in three ways: app_ for the Host helper
// functions, object_ as the reference that AppNewEx hands out, and host_ as the interface under
// test. Both interface pointers count as references, so each is released once.
class ToolBarsTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        app_ = AppNewEx(nullptr, 0, nullptr, 0, "tools", 0, nullptr, &object_);
        ASSERT_NE(app_, nullptr);
        ASSERT_EQ(object_->QueryInterface(IID_IHostApplication, reinterpret_cast<void**>(&host_)), S_OK);
    }
    void TearDown() override {
        host_->Release();
        object_->Release();
        HostTest::TearDown();
    }
    // The string is allocated here and goes to the caller inside the VARIANT, so the caller ends
    // with VariantClear.
    static VARIANT PropertyName(const char* text) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = gx::BstrFromAnsi(text);
        return v;
    }
    // The check is an EXPECT because a googletest ASSERT cannot be used in a function that returns
    // a value. After a failed call the result may be null.
    CommandBarRecord* Root() {
        void* root = nullptr;
        INT flag = 1;
        EXPECT_EQ(host_->GetCommandBarRoot(&root, &flag), S_OK);
        return static_cast<CommandBarRecord*>(root);
    }

    IUnknown* object_ = nullptr;
    IHostApplication* host_ = nullptr;
};

TEST_F(ToolBarsTest, StandInToolsAndTheirItems) {
    LONG id = 0;
    EXPECT_EQ(host_->FindToolCommand(const_cast<char*>("circle"), &id), S_OK);
    EXPECT_EQ(id, HostDefaultToolBase + 1);
    EXPECT_EQ(host_->FindToolCommand(const_cast<char*>("NOPE"), &id), E_INVALIDARG);
    LONG value = 0;
    // Item 2 answers 4 here, and index 4 is refused further down: tool indexes start at 0.
    EXPECT_EQ(host_->GetToolInt(0, 0, 2, &value), S_OK);
    EXPECT_EQ(value, 4);
    EXPECT_EQ(host_->GetToolInt(HostDefaultToolBase + 3, 0, 3, &value), S_OK);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(host_->GetToolInt(HostDefaultToolBase + 3, 0, 10, &value), S_OK);
    EXPECT_EQ(value, 3);
    // Unknown family, tool or item.
    EXPECT_EQ(host_->GetToolInt(1, 0, 2, &value), E_INVALIDARG);
    EXPECT_EQ(host_->GetToolInt(0, 4, 8, &value), E_INVALIDARG);
    EXPECT_EQ(host_->GetToolInt(0, 0, 5, &value), E_INVALIDARG);
    EXPECT_EQ(host_->SetToolInt(0, 0, 1, 9), E_INVALIDARG);
    BSTR text = nullptr;
    EXPECT_EQ(host_->GetToolText(0, 0, 6, 0, &text), S_OK);
    EXPECT_EQ(gx::BstrToAnsi(text), "LINE");
    SysFreeString(text);
    // Item 8 is a number, as the SetToolInt call below shows, so the text getter refuses it.
    EXPECT_EQ(host_->GetToolText(0, 0, 8, 0, &text), E_INVALIDARG);

    // The last tool activated is the active one; a disabled tool does not run.
    INT active = 1;
    // The variable starts at 1, so the 0 can only come from the call.
    EXPECT_EQ(host_->GetToolActive(0, 2, &active), S_OK);
    EXPECT_EQ(active, 0);
    EXPECT_EQ(host_->ActivateTool(0, 2), S_OK);
    EXPECT_EQ(host_->GetToolActive(0, 2, &active), S_OK);
    EXPECT_EQ(active, 1);
    // Clearing item 8 disables tool 1. Its activation then fails with E_FAIL, and tool 2,
    // activated before, must stay the active one.
    EXPECT_EQ(host_->SetToolInt(0, 1, 8, 0), S_OK);
    EXPECT_EQ(host_->ActivateTool(0, 1), E_FAIL);
    EXPECT_EQ(host_->GetToolActive(0, 2, &active), S_OK);
    EXPECT_EQ(active, 1);
}

TEST_F(ToolBarsTest, ToolPropertiesByNameOrIndex) {
    HostToolFamily f;
    f.baseId = 10;
    f.tools.resize(1);
    f.tools[0].commandName = "T";
    HostSetToolFamilies(app_, {f});
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_R8;
    value.dblVal = 1.5;
    BSTR spacing = gx::BstrFromAnsi("Spacing");
    LONG index = -1;
    EXPECT_EQ(host_->AddToolProperty(0, 0, spacing, 4, &value, &index), S_OK);
    EXPECT_EQ(index, 0);
    BSTR other = gx::BstrFromAnsi("SPACING");
    EXPECT_EQ(host_->AddToolProperty(0, 0, other, 5, &value, &index), E_INVALIDARG) << "a name it has, any case";
    SysFreeString(other);
    SysFreeString(spacing);

    VARIANT name = PropertyName("spacing");
    // This variant has two uses: as index 0 where a slot takes an index, and as the new value put
    // into the property.
    VARIANT zero;
    VariantInit(&zero);
    zero.vt = VT_I4;
    zero.lVal = 0;
    BSTR canonical = nullptr;
    // Asked by index, the tool gives the spelling used when the property was added, not the
    // lower-case one used for lookups.
    EXPECT_EQ(host_->GetToolPropertyName(0, 0, &zero, &canonical), S_OK);
    EXPECT_EQ(gx::BstrToAnsi(canonical), "Spacing");
    SysFreeString(canonical);
    LONG id = 0;
    // The id is the 4 passed to AddToolProperty and is separate from the index, which is 0.
    EXPECT_EQ(host_->GetToolPropertyId(0, 0, &name, &id), S_OK);
    EXPECT_EQ(id, 4);
    // Read-only (bit 0x4): the value cannot be put.
    EXPECT_EQ(host_->SetToolPropertyFlags(0, 0, &name, 0x6), S_OK);
    EXPECT_EQ(host_->SetToolPropertyValue(0, 0, &name, &zero), E_ACCESSDENIED);
    // Flags are replaced as a whole: going from 0x6 to 0x2 drops bit 0x4, and the same put that
    // was denied now succeeds.
    EXPECT_EQ(host_->SetToolPropertyFlags(0, 0, &name, 0x2), S_OK);
    EXPECT_EQ(host_->SetToolPropertyValue(0, 0, &name, &zero), S_OK);
    VARIANT read;
    VariantInit(&read);
    EXPECT_EQ(host_->GetToolPropertyValue(0, 0, &name, &read), S_OK);
    // The property was added as VT_R8 and the put passed VT_I4, so the type read back shows that a
    // put replaces the type along with the value.
    EXPECT_EQ(read.vt, VT_I4);
    // By name only where the slot takes a name.
    EXPECT_EQ(host_->GetToolPropertyValue(0, 0, &zero, &read), E_INVALIDARG);
    EXPECT_EQ(host_->DeleteToolProperty(0, 0, &name), S_OK);
    LONG count = 9;
    EXPECT_EQ(host_->GetToolPropertyCount(0, 0, &count), S_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(host_->DeleteToolProperty(0, 0, &name), E_INVALIDARG);
    VariantClear(&name);
    ASSERT_FALSE(HostSlotCalls().empty());
    EXPECT_EQ(HostSlotCalls().back().slot, 65);
    // The call log keeps the name as the caller wrote it, not the stored spelling "Spacing".
    EXPECT_EQ(HostSlotCalls().back().text, "spacing");
}

TEST_F(ToolBarsTest, StandInBarsAndAddedControls) {
    const std::string dump = HostDumpCommandBars(app_);
    EXPECT_EQ(dump.substr(0, dump.find('\n')), "gxbars 1");
    CommandBarRecord* root = Root();
    ASSERT_NE(root, nullptr);
    // Children hang from firstChild and are chained through next, with null at the end.
    CommandBarRecord* menu = root->firstChild;
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->caption, "Menu");
    EXPECT_EQ(menu->type, BAR_TYPE_MENU_BAR);
    EXPECT_EQ(menu->next->caption, "Standard");
    CommandBarRecord* file = menu->firstChild;
    EXPECT_EQ(file->caption, "File");
    EXPECT_EQ(file->firstChild->next->type, BAR_SEPARATOR);
    EXPECT_NE(file->firstChild->next->skip, 0);
    EXPECT_EQ(file->next->caption, "Edit");

    // A copy of the description goes in at its insert position, -1 or past the end at the end.
    struct Row {
        INT32 insert;
        const char* caption;
        const char* order;
    };
    // Each row works on the list the row before it left, so their order matters. The separator has
    // an empty caption, seen as "||", and it takes up a position: in "b|Open||Save|a" position 2
    // is the separator, so "c" lands in front of it.
    const Row rows[] = {{-1, "a", "Open||Save|a"}, {0, "b", "b|Open||Save|a"}, {2, "c", "b|Open|c||Save|a"},
                        {99, "d", "b|Open|c||Save|a|d"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.caption);
        CommandBarRecord description;
        description.type = BAR_CONTROL_BUTTON;
        description.caption = row.caption;
        description.insertPosition = row.insert;
        // The pointer goes both ways: it names the parent on the way in and the new record on the
        // way out.
        void* parent = file;
        ASSERT_EQ(host_->AddCommandBarControl(0, &parent, &description), S_OK);
        auto* made = static_cast<CommandBarRecord*>(parent);
        EXPECT_NE(made, &description);
        EXPECT_EQ(made->parent, file);
        EXPECT_EQ(made->caption, row.caption);
        std::string order;
        for (CommandBarRecord* c = file->firstChild; c; c = c->next)
            order += (c == file->firstChild ? "" : "|") + c->caption;
        EXPECT_EQ(order, row.order);
    }
    CommandBarRecord stray;
    void* parent = &stray;
    CommandBarRecord description;
    EXPECT_EQ(host_->AddCommandBarControl(0, &parent, &description), E_INVALIDARG) << "not a record of the tree";
}

TEST_F(ToolBarsTest, BarFilesRoundTripAndBadFilesChangeNothing) {
    CommandBarRecord* root = Root();
    RecordingSink fileSink, rootSink;
    CommandBarRecord* file = root->firstChild->firstChild;
    // A wrapper is told when its record goes. The File record goes as soon as the bars are
    // replaced, the root only with the application.
    file->wrapper = &fileSink;
    root->wrapper = &rootSink;
    const std::string path = (home_ + "/bars.txt");
    ASSERT_EQ(host_->SaveCommandBars(const_cast<char*>(path.c_str()), 0), S_OK);
    const std::string saved = HostDumpCommandBars(app_);

    HostBarDef odd;
    odd.type = BAR_TYPE_TOOLBAR;
    // The quote, backslash and tab test the quoting of strings in the file, and the negative left
    // edge tests the sign.
    odd.caption = "quote \" back \\ tab \t end";
    odd.tag = "t";
    odd.left = -5;
    HostSetCommandBars(app_, {odd});
    EXPECT_EQ(fileSink.objects, std::vector<void*>{nullptr}) << "told before its record went";
    const std::string oddPath = (home_ + "/odd.txt");
    ASSERT_EQ(host_->SaveCommandBars(const_cast<char*>(oddPath.c_str()), 0), S_OK);
    const std::string oddDump = HostDumpCommandBars(app_);

    // In order: an empty file, a wrong version, a line indented by two with no line at one above
    // it, nine numbers instead of ten, the unknown escape \q, and a number too large for 32 bits.
    const char* broken[] = {"", "gxbars 2\n", "gxbars 1\n  3 0 0 0 0 0 0 0 0 0 \"\" \"\" \"\" \"\" \"\" \"\"\n",
                            "gxbars 1\n 3 0 0 0 0 0 0 0 0 \"\" \"\" \"\" \"\" \"\" \"\"\n",
                            "gxbars 1\n 3 0 0 0 0 0 0 0 0 0 \"\" \"\" \"\" \"\" \"\" \"\\q\"\n",
                            "gxbars 1\n 3 99999999999 0 0 0 0 0 0 0 0 \"\" \"\" \"\" \"\" \"\" \"\"\n"};
    for (const char* text : broken) {
        SCOPED_TRACE(text);
        const std::string bad = (home_ + "/bad.txt");
        // The temporary stream closes at the end of this statement, so the text is written out
        // before the file is opened below.
        std::ofstream(bad, std::ios::binary) << text;
        EXPECT_EQ(host_->OpenCommandBars(const_cast<char*>(bad.c_str()), 0), E_FAIL);
        EXPECT_EQ(HostDumpCommandBars(app_), oddDump);
    }
    EXPECT_EQ(host_->OpenCommandBars(const_cast<char*>((home_ + "/none.txt").c_str()), 0), E_FAIL);

    ASSERT_EQ(host_->OpenCommandBars(const_cast<char*>(path.c_str()), 0), S_OK);
    EXPECT_EQ(HostDumpCommandBars(app_), saved);
    // Opening a file replaces the bars below the root but not the root record, so pointers to the
    // root and its wrapper stay good.
    EXPECT_EQ(Root(), root) << "the root stays";
    ASSERT_EQ(host_->OpenCommandBars(const_cast<char*>(oddPath.c_str()), 0), S_OK);
    EXPECT_EQ(HostDumpCommandBars(app_), oddDump);
    EXPECT_EQ(root->firstChild->caption, odd.caption);
    EXPECT_EQ(root->firstChild->left, -5);

    // The application going takes the tree: the root's wrapper hears.
    EXPECT_TRUE(rootSink.objects.empty());
    // The tree has to go while rootSink, a local, still lives. host_ and object_ are released
    // later, in TearDown.
    AppStruct* app = app_;
    AppDispose(&app);
    EXPECT_EQ(rootSink.objects, std::vector<void*>{nullptr});
}

} // namespace
