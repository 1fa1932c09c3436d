// What the tracker relies on of the draggers' library, through this program's own copy of it: the
// module-wide resource instance and the loaders that fall back to it, the tool records of
// ETRegisterTools, the text-line extraction, the language-module loader, and the library members
// behind EDDcleanup, EDDMyCanYou and EDDGetShotKeyInfo.
#include "trackertest.h"

#include <draggers/exports.h>
#include <draggers/toolstrings.h>
#include <draggers/tooltable.h>

#include <cstring>

namespace library_services_test {

using LibraryServices = DrawingTest;

// A plain dragger of the library.
class Plain : public EDBaseDragger {};

// The resource instance belongs to the module, not to the dragger `d`, so the last call has to put
// `own` back. Otherwise the loaders used by later tests in this process would look for their
// strings in the fake handle.
TEST_F(LibraryServices, SetResourceInstanceReplacesOnlyWithAModule) {
    Plain d;
    HINSTANCE own = d.SetResourceInstance(nullptr);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own, DraggersResourceInstance());
    // 0x7777 is no loaded module. Nothing is loaded while it is set, so it only has to differ from
    // null and from `own`.
    HINSTANCE fake = reinterpret_cast<HINSTANCE>(INT_PTR(0x7777));
    EXPECT_EQ(d.SetResourceInstance(fake), own) << "answers the previous one";
    EXPECT_EQ(d.SetResourceInstance(nullptr), fake) << "null only answers";
    EXPECT_EQ(DraggersResourceInstance(), fake) << "module-wide";
    EXPECT_EQ(d.SetResourceInstance(own), fake);
}

TEST_F(LibraryServices, TheLoadersFallBackToTheResourceInstancesTexts) {
    Plain d;
    char buffer[256] = "";
    // Titles take line 1 of the string, prompts line 0; local-menu ids are the host's plus 99.
    EXPECT_EQ(EDDLoadTitleString(&d, buffer, 7002, 256), 1);
    EXPECT_STREQ(buffer, "Tracked Line");
    EXPECT_EQ(EDDLoadPromptString(&d, buffer, 7001, 256), 1);
    EXPECT_STREQ(buffer, "Pick the tracked point");
    // The caller passes 7003 - 99 = 6904 and the loader adds 99 again, which finds string 7003.
    EXPECT_EQ(EDDLoadLMString(&d, buffer, 7003 - 99, 256), 1);
    EXPECT_STREQ(buffer, "Close");
    EXPECT_EQ(EDDLoadLMPromptString(&d, buffer, 7003 - 99, 256), 1);
    EXPECT_STREQ(buffer, "Close the tracked line");
    // A failed load answers 0 and also empties the buffer, which still held the prompt loaded just
    // before.
    EXPECT_EQ(EDDLoadTitleString(&d, buffer, 7004, 256), 0);
    EXPECT_STREQ(buffer, "");
    // At most size - 1 characters.
    EXPECT_EQ(EDDLoadTitleString(&d, buffer, 7002, 5), 1);
    EXPECT_STREQ(buffer, "Trac");
}

TEST_F(LibraryServices, ExtractTextLineCopiesOneLineWithinTheSize) {
    char out[16] = "unchanged";
    // The fourth argument is the line number, counted from 0. The fifth, when nonzero, counts from
    // the end of the text instead.
    EXPECT_EQ(ExtractTextLine(out, "first\nsecond\nthird", sizeof out, 1, 0), 1);
    EXPECT_STREQ(out, "second");
    EXPECT_EQ(ExtractTextLine(out, "first\nsecond\nthird", sizeof out, 0, 1), 1);
    EXPECT_STREQ(out, "third") << "line 0 from the end follows the last newline";
    EXPECT_EQ(ExtractTextLine(out, "a long first line", 5, 0, 0), 1);
    EXPECT_STREQ(out, "a lo");
    std::strcpy(out, "kept");
    EXPECT_EQ(ExtractTextLine(out, "one line", sizeof out, 1, 0), 0);
    EXPECT_STREQ(out, "kept") << "no such line: the destination is left alone";
    EXPECT_EQ(ExtractTextLine(out, nullptr, sizeof out, 0, 0), 0);
}

TEST_F(LibraryServices, ToolRecordsCarryTheTablesValuesAndTheFixedWords) {
    ToolRecord* records = nullptr;
    int word = 0;
    ASSERT_EQ(ETRegisterTools(&records, &word), 1);
    ASSERT_NE(records, nullptr);
    EXPECT_EQ(word, 1);
    const ToolRecord& r = records[0];
    EXPECT_STREQ(r.commandName, "CMD_TRACKED") << "the table's entry without its first character";
    EXPECT_STREQ(r.name, "") << "no string 3000 in this program";
    EXPECT_STREQ(r.menuText, "");
    for (DWORD reserved : r.reserved28)
        EXPECT_EQ(reserved, 0u);
    EXPECT_EQ(r.reserved76, 0u);
    EXPECT_EQ(r.flagD, 1);
    ASSERT_NE(r.extra, nullptr);
    EXPECT_EQ(r.extra->flags, 0);
    // The array was allocated for the caller, who has to free it with `delete[]`. The call below
    // passes no place for an array, so it leaves nothing to free.
    delete[] records;
    EXPECT_EQ(ETRegisterTools(nullptr, nullptr), 1) << "the count alone";
}

TEST_F(LibraryServices, TheLanguageModuleLoaderAnswersTheModuleWithoutALanguageModule) {
    HINSTANCE own = DraggersOwnInstance();
    EXPECT_EQ(LoadToolResourceModule(own, 0), own);
}

TEST_F(LibraryServices, WithoutMemberCallsTheExportsRunTheDraggersOwnMembers) {
    Plain d;
    ToolShotKeyInfo info;
    // Both buffers start filled, so the empty `key` below shows that the export clears it even
    // when it answers 0.
    char key[128] = "k", prompt[128] = "p";
    info.keyText = key;
    info.promptText = prompt;
    EXPECT_EQ(EDDGetShotKeyInfo(&d, 1, &info), 0) << "no accelerators";
    EXPECT_STREQ(key, "");
    // Each call gets a request of its own, so whatever the first call does to `a` cannot influence
    // the answer it is compared with.
    ToolAvailabilityRequest a, b;
    EXPECT_EQ(EDDMyCanYou(&d, 0, &a), d.MyCanYou(0, &b));
    EDDcleanup(&d);
    EXPECT_EQ(EDDMyCanYou(nullptr, 0, &a), EDBaseDragger::kNotAvailable);
}

// A module's own member calls take the place of the dragger's members.
int g_cleanups = 0;
void CountCleanup(EDBaseDragger*) {
    ++g_cleanups;
}
// The answer carries the flag it was given: 5 gives 0x1005. One comparison thus shows that this
// function ran and that its argument arrived.
int AnswerMyCanYou(EDBaseDragger*, int flag, ToolAvailabilityRequest*) {
    return 0x1000 + flag;
}

// The member calls are module-wide and have to be taken out again, because the test above counts
// on the dragger's own members. The second EDDcleanup leaves the count at 1, which shows that the
// replacement is gone.
TEST_F(LibraryServices, AModulesMemberCallsReplaceTheDraggersMembers) {
    const DraggerMemberCalls calls = {&CountCleanup, &AnswerMyCanYou, nullptr};
    g_cleanups = 0;
    DraggersSetMemberCalls(&calls);
    Plain d;
    EDDcleanup(&d);
    EXPECT_EQ(g_cleanups, 1);
    EXPECT_EQ(EDDMyCanYou(&d, 5, nullptr), 0x1005);
    ToolShotKeyInfo info;
    EXPECT_EQ(EDDGetShotKeyInfo(&d, 1, &info), 0) << "a null member keeps the dragger's own";
    DraggersSetMemberCalls(nullptr);
    EDDcleanup(&d);
    EXPECT_EQ(g_cleanups, 1);
}

} // namespace library_services_test
