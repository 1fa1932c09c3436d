/*
 * Checks how message boxes are answered without a user. An installed responder gives the answer;
 * without one, the default button of the box's type does. Boxes are logged either way. Responder
 * and log are shared by the whole process, so the tests using them clear the log first and remove
 * the responder before they end.
 */
#include "gxwin.h"
#include <gtest/gtest.h>

namespace {

// Each row pairs a type with its default answer: MB_YESNOCANCEL with MB_DEFBUTTON3 picks the third
// button, Cancel.
TEST(MessageBox, DefaultAnswerIsTheDefaultButton) {
    struct Case {
        UINT type;
        int answer;
    } cases[] = {
        {MB_OK | MB_ICONERROR, IDOK},
        {MB_OKCANCEL, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNO | MB_DEFBUTTON3, IDYES}, // no third button: the first
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_ABORTRETRYIGNORE, IDABORT},
        {MB_RETRYCANCEL, IDRETRY},
        {MB_CANCELTRYCONTINUE | MB_DEFBUTTON2, IDTRYAGAIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gx::MessageBoxDefaultAnswer(c.type), c.answer) << std::hex << c.type;
}

TEST(MessageBox, ResponderAnswersAndEveryBoxIsLogged) {
    gx::ClearMessageBoxLog();
    std::string seen;
    HWND owner = gx::HandleFromValue<HWND>(0x12340);
    auto previous = gx::SetMessageBoxResponder(
        [&](HWND w, const std::string& text, const std::string& caption, UINT type) {
            seen = caption + ":" + text;
            EXPECT_EQ(w, owner);
            // The mask drops icon and default-button bits, leaving the button set to compare.
            return (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
        });
    EXPECT_FALSE(previous);
    EXPECT_EQ(MessageBoxA(owner, "Continue?", "Import", MB_YESNO), IDNO);
    EXPECT_EQ(seen, "Import:Continue?");

    EXPECT_TRUE(gx::SetMessageBoxResponder(nullptr)); // gives back the one installed
    // With no responder the box's text goes to stderr, so capturing must start before the call.
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "Disk full", nullptr, MB_RETRYCANCEL), IDRETRY);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Disk full"), std::string::npos);
    EXPECT_NE(err.find("Error"), std::string::npos); // the caption of a null caption

    auto log = gx::MessageBoxLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].text, "Continue?");
    EXPECT_EQ(log[0].caption, "Import");
    EXPECT_EQ(log[0].type, static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(log[0].answer, IDNO);
    EXPECT_EQ(log[1].answer, IDRETRY);
    gx::ClearMessageBoxLog();
    EXPECT_TRUE(gx::MessageBoxLog().empty());
}

TEST(MessageBox, WideTextsStayWide) {
    gx::ClearMessageBoxLog();
    std::string seen;
    gx::SetMessageBoxResponder([&](HWND, const std::string& text, const std::string& caption, UINT) {
        seen = caption + ":" + text;
        return IDOK;
    });
    EXPECT_EQ(MessageBoxW(nullptr, u"\u65E5\u672C\u8A9E", u"Caf\u00E9", MB_OK), IDOK);
    // The byte E9 must be logged as U+00E9, while the responder still gets the bytes as passed.
    EXPECT_EQ(MessageBoxA(nullptr, "Caf\xE9", "A", MB_OK), IDOK);
    // The responder holds a reference to the local string, so it must be removed before the test
    // returns.
    gx::SetMessageBoxResponder(nullptr);
    EXPECT_EQ(seen, "A:Caf\xE9");
    const std::vector<gx::MessageBoxRecord> log = gx::MessageBoxLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].wideText, u"\u65E5\u672C\u8A9E");
    EXPECT_EQ(log[0].wideCaption, u"Caf\u00E9");
    // Three characters become nine bytes.
    EXPECT_EQ(log[0].text, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"); // the responder hears UTF-8
    EXPECT_EQ(log[1].wideText, u"Caf\u00E9");
}

} // namespace
