// The style pages and the direction page as a user drives them: what each page shows of a style,
// every message a choice sends to the host with its arguments, and the host's entry after applying
// them; the direction page's choice after Next and Back, and its example pictures. Pictures of the
// three pages are saved for a look.
#include "chartmessages.h"
#include "dirconndlg.h"
#include "subpage.h"

#include <commandtest.h>
#include <gtest/gtest.h>
#include <gxwin.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace hierarchy_chart;

namespace ui_subpages_test {

// Finds the module from the address of a function in this code, so the fixture's resource handle
// and the direction test's LoadBitmapA both look in the module that holds these tests.
HINSTANCE Self() {
    return gx::ModuleFromAddress(reinterpret_cast<const void*>(&Self));
}

// The defaulted comparison covers all four fields, so an expected message must leave `text` empty
// and, for a font message, `l` at 0, just as HostProc records them.
struct Sent {
    UINT message;
    WPARAM w;
    LPARAM l;
    std::string text; // the face name of a font message

    bool operator==(const Sent&) const = default;
};

// Found by GoogleTest when a comparison of two lists fails. The text, when there is one, takes the
// place of `l`: choosing the second face prints the font message's number followed by "(0, Courier
// New)".
std::ostream& operator<<(std::ostream& out, const Sent& s) {
    return out << s.message << "(" << s.w << ", " << (s.text.empty() ? std::to_string(s.l) : s.text) << ")";
}

// The host: records the pages' messages and applies them to its entry on its current tab.
std::vector<Sent> g_sent;
// A window procedure is a plain function with no way to reach the fixture, so the host's state
// lives in globals. Tests fill this entry before showing one of its styles, and the pages'
// messages then change it; SetUp puts the defaults back.
ChartEntry g_entry;
// Decides which line's style a face, size, emphasis or text colour message changes. A test that
// shows style2 must set kText2Tab here first, or its choices land in another style.
int g_tab = kCaptionTab;

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= kFirstSubPageMessage && message <= kLastSubPageMessage) {
        // The font message carries a pointer in lParam. Its characters are copied while the
        // message is being handled, so the record doesn't depend on the sender's buffer
        // afterwards, and `l` is stored as 0 because an address can't be compared with an expected
        // value. A null pointer is recorded as an empty text.
        g_sent.push_back({message, wParam, message == kMsgFontName ? 0 : lParam,
                          message == kMsgFontName && lParam ? reinterpret_cast<const char*>(lParam) : ""});
        ApplySubPageMessage(g_entry, g_tab, message, wParam, lParam);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void Pump() {
    gx::PumpMessages();
}

// A user's choice in a drop-down list: dropped with F4, up to the first entry, down to `index`, and
// Enter (or Escape to cancel).
void Choose(HWND page, int id, int index, bool cancel = false) {
    // The key presses name no control, so the list has to hold the focus before F4 is pressed.
    HWND list = GetDlgItem(page, id);
    SetFocus(list);
    Pump();
    gx::PressKey(VK_F4);
    // One Up press for each entry reaches the top from wherever the selection was, and surplus
    // presses stay there. For index 1 of the five sizes that makes five presses up and one down.
    const int count = static_cast<int>(SendMessageA(list, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
        gx::PressKey(VK_UP);
    for (int i = 0; i < index; ++i)
        gx::PressKey(VK_DOWN);
    gx::PressKey(cancel ? VK_ESCAPE : VK_RETURN);
    Pump();
}

void Click(HWND page, int id) {
    gx::ClickDlgItem(page, id);
    Pump();
}

std::vector<std::string> Items(HWND page, int id) {
    std::vector<std::string> out;
    const int count = static_cast<int>(SendDlgItemMessageA(page, id, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        // CB_GETLBTEXT takes no buffer size, so an entry must fit in 256 bytes with its
        // terminating null.
        char text[256] = "";
        SendDlgItemMessageA(page, id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        out.push_back(text);
    }
    return out;
}

// Gives -1 (CB_ERR) when nothing is selected, which the tests use as the expected index for values
// the list can't show.
int Selected(HWND page, int id) {
    return static_cast<int>(SendDlgItemMessageA(page, id, CB_GETCURSEL, 0, 0));
}

// Serves check boxes and radio buttons alike: 1 is checked, 0 is not.
UINT Checked(HWND page, int id) {
    return IsDlgButtonChecked(page, id);
}

// Saves a window's picture under the test output and has pngcheck read it.
void SaveSnapshot(HWND window, const char* name) {
    const std::filesystem::path out = HIERARCHY_CHART_OUTPUT;
    std::filesystem::create_directories(out);
    const std::string path = (out / name).string();
    HBITMAP shot = gx::WindowSnapshot(window);
    // A fatal assertion leaves only this helper, so the calling test carries on after a failed
    // snapshot. It is also why the function returns void, which the ASSERT macros require.
    ASSERT_NE(shot, nullptr);
    std::string error;
    EXPECT_TRUE(gx::SavePng(shot, path, &error)) << error;
    // The snapshot belongs to this function; it is released after saving, whether or not the save
    // succeeded.
    DeleteObject(shot);
    // The check of the written file is optional: on a machine without pngcheck, only the saving
    // itself is tested.
    if (translatortest::HaveTool("pngcheck")) {
        std::string output;
        EXPECT_EQ(translatortest::RunCommand("pngcheck " + path, output), 0) << output;
    }
}

// A host window with one page in it; the faces listed are the model's and a few added ones, one of
// them without a pitch and family.
class SubPages : public ::testing::Test {
protected:
    // Sets up what a page needs before it is created: the module MFC loads dialog templates from,
    // the faces its font list is filled with, and a visible host that receives its messages. Tests
    // open their page afterwards, so a test can still change the faces first.
    void SetUp() override {
        AfxSetResourceHandle(Self());
        gx::AddFontFace("Times New Roman", ANSI_CHARSET);
        gx::AddFontFace("Arial", ANSI_CHARSET);
        gx::AddFontFace("Courier New", ANSI_CHARSET, FIXED_PITCH | FF_MODERN);
        gx::AddFontFace("Arial", SHIFTJIS_CHARSET); // the same face in another set: listed once
        // With a pitch and family of 0 this face must not appear in the font list; the text page
        // tests check both the list and a style that names the face.
        gx::AddFontFace("Pitchless", ANSI_CHARSET, 0);
        WNDCLASSA wc{};
        wc.lpfnWndProc = HostProc;
        wc.lpszClassName = "SubPageHost";
        // Win32 takes a system colour as a class background only as its index plus one, cast to a
        // brush handle.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1));
        RegisterClassA(&wc);
        host_ = CreateWindowExA(0, "SubPageHost", "Host", WS_POPUP | WS_VISIBLE, 20, 20, 340, 150, nullptr, nullptr,
                                nullptr, nullptr);
        ASSERT_NE(host_, nullptr);
        SetActiveWindow(host_);
        // The globals outlive a test, so each one begins with an empty record, a default entry and
        // the caption tab.
        g_sent.clear();
        g_entry = ChartEntry{};
        g_tab = kCaptionTab;
    }
    void TearDown() override {
        // The page is a child of the host, so its window goes first, then the object, then the
        // host. The class can be unregistered only once no window uses it, and must be, since the
        // next SetUp registers the same name. Direction page tests never call Open, so `page_` is
        // null for them.
        if (page_ && page_->m_hWnd) page_->DestroyWindow();
        delete page_;
        DestroyWindow(host_);
        UnregisterClassA("SubPageHost", nullptr);
        gx::AddFontFace("", 0);
        // The direction tests' responders hold references to local variables of the test, so none
        // may stay installed after it ends.
        gx::SetDialogResponder(nullptr);
        AfxSetResourceHandle(nullptr);
    }
    template <class Page>
    Page* Open() {
        // Kept in `page_` before Create is called, so TearDown deletes the object even if creation
        // fails. The fixture holds a single pointer, so a test may open only one page.
        auto* page = new Page(CWnd::FromHandle(host_));
        page_ = page;
        EXPECT_TRUE(page->Create(CWnd::FromHandle(host_)));
        ::SetWindowPos(page->m_hWnd, nullptr, 8, 8, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        ::ShowWindow(page->m_hWnd, SW_SHOW);
        Pump();
        // Drops whatever creating and showing the page sent, so a test's list holds only what its
        // own actions caused.
        g_sent.clear();
        return page;
    }
    // Valid only after Open, since it reads the handle through `page_`.
    HWND Page() const { return page_->m_hWnd; }

    HWND host_ = nullptr;
    // Owned by the fixture: tests use the pointer Open returns but must not delete it.
    CSubPage* page_ = nullptr;
};

// ---- the messages applied ---------------------------------------------------------------------------

TEST(SubPageMessagesApplied, EachMessageChangesItsPartOfTheEntry) {
    // The rows build on the default entry. Text flags start as 0x110: the lowest hex digit is
    // emphasis, the next the vertical and the third the horizontal placement, so emphasis 5 gives
    // 0x115 and vertical 2 gives 0x120. Box flags start as 0x201, with the line style in the
    // lowest digit and the shape in the third, so shape 4 gives 0x401. Tab 7 and the box tab fall
    // back to the first style, and too large a size or vertical index is held at the last choice.
    struct Case {
        int tab;
        UINT message;
        WPARAM w;
        LPARAM l;
        void (*expect)(ChartEntry& e); // the change to the default entry
    } cases[] = {
        {kCaptionTab, kMsgFontName, 0, reinterpret_cast<LPARAM>("Arial"), [](ChartEntry& e) { e.style1.fontName = "Arial"; }},
        {kText2Tab, kMsgFontName, 0, reinterpret_cast<LPARAM>("Arial"), [](ChartEntry& e) { e.style2.fontName = "Arial"; }},
        {kText3Tab, kMsgFontName, 0, reinterpret_cast<LPARAM>("Arial"), [](ChartEntry& e) { e.style3.fontName = "Arial"; }},
        {kBoxTab, kMsgFontName, 0, reinterpret_cast<LPARAM>("Arial"), [](ChartEntry& e) { e.style1.fontName = "Arial"; }},
        {7, kMsgTextSize, 0, 0, [](ChartEntry& e) { e.style1.size = 9; }},
        {kCaptionTab, kMsgTextSize, 1, 0, [](ChartEntry& e) { e.style1.size = 12; }},
        {kText2Tab, kMsgTextSize, 2, 0, [](ChartEntry& e) { e.style2.size = 18; }},
        {kText3Tab, kMsgTextSize, 3, 0, [](ChartEntry& e) { e.style3.size = 24; }},
        {kCaptionTab, kMsgTextSize, 4, 0, [](ChartEntry& e) { e.style1.size = 36; }},
        {kCaptionTab, kMsgTextSize, 9, 0, [](ChartEntry& e) { e.style1.size = 36; }},
        // Emphasis: bits 0-2 only, the placement bits stay.
        {kText2Tab, kMsgTextFlags, 5, 0, [](ChartEntry& e) { e.style2.flags = 0x115; }},
        {kCaptionTab, kMsgTextFlags, 0xFF, 0, [](ChartEntry& e) { e.style1.flags = 0x117; }},
        // Placement: all three lines, whatever the tab.
        {kText3Tab, kMsgVertical, 0, 0, [](ChartEntry& e) { e.style1.flags = e.style2.flags = e.style3.flags = 0x100; }},
        {kCaptionTab, kMsgVertical, 2, 0, [](ChartEntry& e) { e.style1.flags = e.style2.flags = e.style3.flags = 0x120; }},
        {kCaptionTab, kMsgVertical, 6, 0, [](ChartEntry& e) { e.style1.flags = e.style2.flags = e.style3.flags = 0x120; }},
        {kText2Tab, kMsgHorizontal, 0, 0, [](ChartEntry& e) { e.style1.flags = e.style2.flags = e.style3.flags = 0x010; }},
        {kCaptionTab, kMsgHorizontal, 2, 0, [](ChartEntry& e) { e.style1.flags = e.style2.flags = e.style3.flags = 0x210; }},
        {kText2Tab, kMsgTextColour, 0, 0x0000FF, [](ChartEntry& e) { e.style2.colour = 0xFF; }},
        // The box: line styles 1-3 and shapes 1-4; other values change nothing.
        {kBoxTab, kMsgLineStyle, 2, 0, [](ChartEntry& e) { e.box.flags = 0x202; }},
        {kBoxTab, kMsgLineStyle, 3, 0, [](ChartEntry& e) { e.box.flags = 0x203; }},
        {kBoxTab, kMsgLineStyle, 0, 0, [](ChartEntry&) {}},
        {kBoxTab, kMsgLineStyle, 4, 0, [](ChartEntry&) {}},
        {kBoxTab, kMsgLineColour, 0, 3, [](ChartEntry& e) { e.box.colour = 3; }},
        {kBoxTab, kMsgBorder, 2, 0, [](ChartEntry& e) { e.box.border = 2; }},
        {kBoxTab, kMsgShape, 1, 0, [](ChartEntry& e) { e.box.flags = 0x101; }},
        {kBoxTab, kMsgShape, 4, 0, [](ChartEntry& e) { e.box.flags = 0x401; }},
        {kBoxTab, kMsgShape, 0, 0, [](ChartEntry&) {}},
        {kBoxTab, kMsgShape, 5, 0, [](ChartEntry&) {}},
        {kBoxTab, kMsgShadow, 0, 0, [](ChartEntry& e) { e.box.shadow = 0; }},
    };
    for (const Case& c : cases) {
        // Both entries start from the defaults for each row, and they are compared whole, so a
        // message that also changes some other field fails the test.
        ChartEntry got, want;
        // True means the message was recognised, not that something changed: line style 0 and
        // shape 5 are expected to return true and leave the entry as it was.
        EXPECT_TRUE(ApplySubPageMessage(got, c.tab, c.message, c.w, c.l));
        c.expect(want);
        EXPECT_EQ(got, want) << "message " << c.message << " (" << c.w << ") on tab " << c.tab;
    }
    ChartEntry untouched;
    // The numbers just past each end of the range are refused, and the entry stays untouched.
    EXPECT_FALSE(ApplySubPageMessage(untouched, kCaptionTab, kMsgShadow + 1, 1, 1));
    EXPECT_FALSE(ApplySubPageMessage(untouched, kCaptionTab, kMsgFontName - 1, 1, 1));
    EXPECT_EQ(untouched, ChartEntry{});
}

TEST(SubPageMessagesApplied, SizesAndTheirListIndices) {
    // The expected indices fit (size - 3) / 7 rounded down, with -1 for sizes below 3: 12 gives 9
    // / 7 = 1 and 38 gives 35 / 7 = 5, which is already past the five entries. The last row guards
    // against wrapping: 4294967295 - 3 is 7 x 613566756, whereas adding to the size first in 32
    // bits could overflow to a tiny number.
    struct Case {
        uint32_t size;
        int index;
    } cases[] = {{0, -1}, {2, -1}, {3, 0}, {9, 0}, {10, 1}, {12, 1}, {18, 2}, {24, 3}, {36, 4}, {38, 5},
                 {0xFFFFFFFFu, 613566756}};
    for (const Case& c : cases)
        EXPECT_EQ(IndexOfSize(c.size), c.index) << c.size;
    // Each size a choice stores must lead back to the same list entry, or a page shown again would
    // display another size than the one picked. Index 3 stores 24, and 21 / 7 is 3 again.
    for (int i = 0; i <= 4; ++i)
        EXPECT_EQ(IndexOfSize(SizeOfIndex(i)), i);
}

// ---- the text page ----------------------------------------------------------------------------------

TEST_F(SubPages, TheTextPageListsPitchedFacesSortedAndStartsEmpty) {
    auto* page = Open<CTextSubPage>();
    // Arial was added in two character sets but appears once, and Pitchless is left out. MS Sans
    // Serif and Sans are not among the faces SetUp adds, so they come from the system. Later tests
    // use the positions in this sorted list as font indices.
    EXPECT_EQ(Items(Page(), IDC_SUB_FONT),
              (std::vector<std::string>{"Arial", "Courier New", "MS Sans Serif", "Sans", "Times New Roman"}));
    EXPECT_EQ(Items(Page(), IDC_SUB_SIZE),
              (std::vector<std::string>{"Extra Small", "Small", "Medium", "Large", "Extra Large"}));
    EXPECT_EQ(Items(Page(), IDC_SUB_VERTICAL), (std::vector<std::string>{"Top", "Middle", "Bottom"}));
    EXPECT_EQ(Items(Page(), IDC_SUB_HORIZONTAL), (std::vector<std::string>{"Left", "Center", "Right"}));
    EXPECT_TRUE(Items(Page(), IDC_SUB_TEXTCOLOR).empty());
    EXPECT_FALSE(::IsWindowEnabled(GetDlgItem(Page(), IDC_SUB_TEXTCOLOR)));
    for (int id : {IDC_SUB_FONT, IDC_SUB_SIZE, IDC_SUB_VERTICAL, IDC_SUB_HORIZONTAL})
        EXPECT_EQ(Selected(Page(), id), -1) << id;
    for (int id : {IDC_SUB_BOLD, IDC_SUB_ITALIC, IDC_SUB_UNDERLINE})
        EXPECT_EQ(Checked(Page(), id), 0u) << id;
    EXPECT_EQ(::GetFocus(), GetDlgItem(Page(), IDC_SUB_FONT));
    EXPECT_EQ(page->m_nIDHelp, 4146u);
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(SubPages, TheTextPageShowsAStyle) {
    auto* page = static_cast<CTextSubPage*>(Open<CTextSubPage>());
    // The flags are read digit by digit. 0x222 is italic, Bottom and Right; 0x014 is underline,
    // Middle and Left; 0x331 is still bold, but a 3 names no placement, so both placement lists
    // lose their selection. The lower-case "times new roman" shows that a face is found whatever
    // its case.
    struct Case {
        uint32_t size;
        uint32_t flags;
        const char* font;
        int sizeIndex;
        int fontIndex; // in the sorted list
        UINT bold, italic, underline;
        int vertical, horizontal;
    } cases[] = {
        {9, 0x000, "Arial", 0, 0, 0, 0, 0, 0, 0},
        {12, 0x111, "Sans", 1, 3, 1, 0, 0, 1, 1},
        {18, 0x222, "Courier New", 2, 1, 0, 1, 0, 2, 2},
        {24, 0x014, "times new roman", 3, 4, 0, 0, 1, 1, 0},
        {36, 0x107, "MS Sans Serif", 4, 2, 1, 1, 1, 0, 1},
        {10, 0x110, "Arial", 1, 0, 0, 0, 0, 1, 1},       // between the sizes: the nearest list entry
        {0, 0x110, "Arial", -1, 0, 0, 0, 0, 1, 1},       // no size: nothing selected
        {40, 0x110, "Arial", -1, 0, 0, 0, 0, 1, 1},      // beyond the list
        {12, 0x110, "Pitchless", 1, -1, 0, 0, 0, 1, 1},  // a face the list leaves out
        {12, 0x331, "Wingdings 9", 1, -1, 1, 0, 0, -1, -1}, // unknown face and placements: the rest shows
    };
    // One page shows all the rows in turn, so each row also proves that the previous one was
    // cleared: after 0x107 with all three emphasis boxes checked, 0x110 must leave them unchecked.
    for (const Case& c : cases) {
        TextStyle style;
        style.size = c.size;
        style.flags = c.flags;
        style.fontName = c.font;
        page->SetValues(&style);
        const std::string what = std::to_string(c.size) + " " + c.font;
        EXPECT_EQ(Selected(Page(), IDC_SUB_SIZE), c.sizeIndex) << what;
        EXPECT_EQ(Selected(Page(), IDC_SUB_FONT), c.fontIndex) << what;
        EXPECT_EQ(Checked(Page(), IDC_SUB_BOLD), c.bold) << what;
        EXPECT_EQ(Checked(Page(), IDC_SUB_ITALIC), c.italic) << what;
        EXPECT_EQ(Checked(Page(), IDC_SUB_UNDERLINE), c.underline) << what;
        EXPECT_EQ(Selected(Page(), IDC_SUB_VERTICAL), c.vertical) << what;
        EXPECT_EQ(Selected(Page(), IDC_SUB_HORIZONTAL), c.horizontal) << what;
    }
    // The cast picks the overload for a text style, since the page can be handed a box style as
    // well. The index 1 expected after this call and the next is left over from the last row,
    // whose size is 12.
    page->SetValues(static_cast<const TextStyle*>(nullptr)); // nothing to show: nothing changes
    EXPECT_EQ(Selected(Page(), IDC_SUB_SIZE), 1);
    page->SetValues(&g_entry.box); // the box is not the text page's
    EXPECT_EQ(Selected(Page(), IDC_SUB_SIZE), 1);
    EXPECT_TRUE(g_sent.empty()); // showing a style tells the host nothing
}

// With only the faces the system has, a chart's own face (a new entry's, and the one chart files
// name) is listed and shown.
TEST_F(SubPages, TheChartsDefaultFaceIsListedBySystemFonts) {
    // Has to come before Open, because the page lists its faces when it is created; it takes out
    // the ones SetUp added.
    gx::AddFontFace("", 0);
    auto* page = static_cast<CTextSubPage*>(Open<CTextSubPage>());
    const ChartEntry fresh;
    ASSERT_EQ(fresh.style1.fontName, "Arial");
    page->SetValues(&fresh.style1);
    const int chosen = Selected(Page(), IDC_SUB_FONT);
    // Fatal, because the text of entry -1 can't be fetched below.
    ASSERT_GE(chosen, 0);
    char face[LF_FACESIZE] = "";
    SendDlgItemMessageA(Page(), IDC_SUB_FONT, CB_GETLBTEXT, WPARAM(chosen), reinterpret_cast<LPARAM>(face));
    EXPECT_STREQ(face, "Arial");
}

TEST_F(SubPages, EveryTextChoiceSendsItsMessageToTheHost) {
    auto* page = static_cast<CTextSubPage*>(Open<CTextSubPage>());
    g_tab = kText2Tab;
    g_entry.style2.size = 10;
    page->SetValues(&g_entry.style2);
    EXPECT_EQ(Selected(Page(), IDC_SUB_SIZE), 1); // 10 shows "Small"

    Choose(Page(), IDC_SUB_FONT, 1);
    // "Small" is already selected, because 10 is shown as the nearest entry. Picking it again must
    // still send the message, which is what turns the stored 10 into 12.
    Choose(Page(), IDC_SUB_SIZE, 1);
    Click(Page(), IDC_SUB_BOLD);
    Click(Page(), IDC_SUB_ITALIC);
    Click(Page(), IDC_SUB_UNDERLINE);
    Click(Page(), IDC_SUB_BOLD);
    Choose(Page(), IDC_SUB_VERTICAL, 0);
    Choose(Page(), IDC_SUB_VERTICAL, 2);
    Choose(Page(), IDC_SUB_HORIZONTAL, 2);
    Choose(Page(), IDC_SUB_SIZE, 4, /*cancel=*/true); // Escape: no choice
    // Each emphasis message carries the state of all three boxes rather than the one clicked: bold
    // gives 1, italic adds 2, underline adds 4, and clearing bold leaves 6. The cancelled size
    // choice adds nothing to the list.
    EXPECT_EQ(g_sent, (std::vector<Sent>{{kMsgFontName, 0, 0, "Courier New"},
                                         {kMsgTextSize, 1, 0, ""},
                                         {kMsgTextFlags, 1, 0, ""},
                                         {kMsgTextFlags, 3, 0, ""},
                                         {kMsgTextFlags, 7, 0, ""},
                                         {kMsgTextFlags, 6, 0, ""},
                                         {kMsgVertical, 0, 0, ""},
                                         {kMsgVertical, 2, 0, ""},
                                         {kMsgHorizontal, 2, 0, ""}}));
    // The host's entry: the second line's style, and the placement of all three lines.
    EXPECT_EQ(g_entry.style2.fontName, "Courier New");
    EXPECT_EQ(g_entry.style2.size, 12u); // choosing "Small" stores 12
    // From the default 0x110, emphasis 6 gives 0x116, Bottom makes it 0x126 and Right 0x226. The
    // other two lines get the placement but no emphasis, hence 0x220.
    EXPECT_EQ(g_entry.style2.flags, 0x226u);
    EXPECT_EQ(g_entry.style1.flags, 0x220u);
    EXPECT_EQ(g_entry.style3.flags, 0x220u);
    EXPECT_EQ(g_entry.style1.size, TextStyle().size);

    // A list without a selection sends nothing: the empty, disabled text colour list.
    g_sent.clear();
    // The notification is sent by hand, because a user can't drop a disabled list.
    page->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SUB_TEXTCOLOR, CBN_SELENDOK),
                      reinterpret_cast<LPARAM>(::GetDlgItem(Page(), IDC_SUB_TEXTCOLOR)));
    // CB_SETCURSEL with -1 clears the selection and sends no notification of its own, so the
    // hand-made one below reaches the page with nothing selected.
    SendDlgItemMessageA(Page(), IDC_SUB_SIZE, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    page->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SUB_SIZE, CBN_SELENDOK),
                      reinterpret_cast<LPARAM>(::GetDlgItem(Page(), IDC_SUB_SIZE)));
    EXPECT_TRUE(g_sent.empty());

    // Enter and Escape outside a dropped list leave the page open.
    SetFocus(GetDlgItem(Page(), IDC_SUB_BOLD));
    // A dialog turns these keys into IDOK and IDCANCEL, whose standard handling closes it; a page
    // embedded in the host must swallow them. The focus sits on a check box so that no list takes
    // the keys.
    gx::PressKey(VK_RETURN);
    gx::PressKey(VK_ESCAPE);
    Pump();
    EXPECT_TRUE(::IsWindowVisible(Page()));
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(SubPages, TextPageSnapshot) {
    auto* page = static_cast<CTextSubPage*>(Open<CTextSubPage>());
    g_entry.style1.fontName = "Arial";
    g_entry.style1.size = 18;
    g_entry.style1.flags = kTextBold | kTextMiddle | kTextCentre;
    page->SetValues(&g_entry.style1);
    Pump();
    SaveSnapshot(host_, "text-page.png");
}

// ---- the box page -----------------------------------------------------------------------------------

TEST_F(SubPages, TheBoxPagesFirstFillMovesTheFocusWithoutAChoice) {
    auto* page = static_cast<CBoxSubPage*>(Open<CBoxSubPage>());
    // The flag is 1 from opening until the first SetValues, which sets it to 0. While it is 1,
    // line-style clicks are not passed on to the host.
    EXPECT_EQ(page->m_firstFill, 1);
    EXPECT_EQ(::GetFocus(), GetDlgItem(Page(), IDC_SUB_SOLID));
    EXPECT_EQ(Items(Page(), IDC_SUB_BORDER), (std::vector<std::string>{"Thin", "Medium", "Thick"}));
    EXPECT_TRUE(Items(Page(), IDC_SUB_LINECOLOR).empty());
    EXPECT_FALSE(::IsWindowEnabled(GetDlgItem(Page(), IDC_SUB_LINECOLOR)));
    EXPECT_EQ(Selected(Page(), IDC_SUB_BORDER), -1);
    EXPECT_EQ(Checked(Page(), IDC_SUB_SHADOW), 0u);

    // A line-style click before the first style is shown is no choice.
    Click(Page(), IDC_SUB_DOTTED);
    EXPECT_TRUE(g_sent.empty());

    g_entry.box.flags = kLineDashed | kShapeOval;
    g_entry.box.border = 2;
    g_entry.box.shadow = 0;
    // The host applies every page message to this same entry, so a stray message during the first
    // fill would alter the box as well as appear in the record. A radio button can report a click
    // merely for receiving the focus, and that must not count as a choice.
    const BoxStyle before = g_entry.box;
    page->SetValues(&g_entry.box);
    Pump();
    EXPECT_EQ(page->m_firstFill, 0);
    EXPECT_EQ(::GetFocus(), GetDlgItem(Page(), IDC_SUB_DASHED));
    EXPECT_EQ(Checked(Page(), IDC_SUB_DASHED), 1u);
    EXPECT_EQ(Checked(Page(), IDC_SUB_DOTTED), 0u);
    EXPECT_TRUE(g_sent.empty());
    EXPECT_EQ(g_entry.box, before); // opening the page changes nothing of the box

    // Later styles leave the focus where it is.
    SetFocus(GetDlgItem(Page(), IDC_SUB_SHADOW));
    g_entry.box.flags = kLineSolid | kShapeSquare;
    page->SetValues(&g_entry.box);
    EXPECT_EQ(::GetFocus(), GetDlgItem(Page(), IDC_SUB_SHADOW));
}

TEST_F(SubPages, TheBoxPageShowsAStyle) {
    auto* page = static_cast<CBoxSubPage*>(Open<CBoxSubPage>());
    // The lowest hex digit of the flags picks the line style and the third one the shape: 0x303
    // checks the third button of each group. 0x004 has line style 4 and no shape, and 0x500 has
    // shape 5 and no line style, so neither checks a button.
    struct Case {
        uint32_t flags;
        int32_t border, shadow;
        int checkedLine;  // 0 none, else 1-3
        int checkedShape; // 0 none, else 1-4
        int borderIndex;
    } cases[] = {
        {0x101, 0, 1, 1, 1, 0}, {0x202, 1, 0, 2, 2, 1}, {0x303, 2, 1, 3, 3, 2}, {0x401, 1, 1, 1, 4, 1},
        {0x004, 3, 0, 0, 0, -1}, // unknown line style, no shape, a border past the list
        {0x500, -1, 1, 0, 0, -1},
    };
    // The line colour list is normally empty, so it is given a selected entry that the loop can
    // watch. UpdateData(TRUE) then copies the controls into the page's members; copying the
    // members back later restores this selection instead of clearing it.
    SendDlgItemMessageA(Page(), IDC_SUB_LINECOLOR, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Black"));
    SendDlgItemMessageA(Page(), IDC_SUB_LINECOLOR, CB_SETCURSEL, 0, 0);
    page->UpdateData(TRUE);
    for (const Case& c : cases) {
        BoxStyle style;
        style.flags = c.flags;
        style.border = c.border;
        style.shadow = c.shadow;
        // Differs from the selected index 0, so a page that followed the style's colour would lose
        // the selection and fail the check below.
        style.colour = 7;
        page->SetValues(&style);
        const std::string what = std::to_string(c.flags);
        // Relies on the control ids being consecutive in the order of the stored values: solid,
        // dotted, dashed here, and square, rectangle, circle, oval in the next loop.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Checked(Page(), IDC_SUB_SOLID + i), c.checkedLine == i + 1 ? 1u : 0u) << what << " line " << i;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Checked(Page(), IDC_SUB_SQUARE + i), c.checkedShape == i + 1 ? 1u : 0u) << what << " shape " << i;
        EXPECT_EQ(Selected(Page(), IDC_SUB_BORDER), c.borderIndex) << what;
        EXPECT_EQ(Checked(Page(), IDC_SUB_SHADOW), c.shadow ? 1u : 0u) << what;
        EXPECT_EQ(Selected(Page(), IDC_SUB_LINECOLOR), 0) << what; // the line colour list is left alone
    }
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(SubPages, EveryBoxChoiceSendsItsMessageToTheHost) {
    auto* page = static_cast<CBoxSubPage*>(Open<CBoxSubPage>());
    g_tab = kBoxTab;
    // Must come before the clicks, since line-style choices made before the first style is shown
    // are dropped.
    page->SetValues(&g_entry.box); // the default: solid rectangle, medium border, shadow
    g_sent.clear();
    Click(Page(), IDC_SUB_DOTTED);
    Click(Page(), IDC_SUB_DASHED);
    Click(Page(), IDC_SUB_SOLID);
    Click(Page(), IDC_SUB_CIRCLE);
    Click(Page(), IDC_SUB_SQUARE);
    Click(Page(), IDC_SUB_OVAL);
    Click(Page(), IDC_SUB_RECTANGLE);
    Click(Page(), IDC_SUB_SHADOW);
    Choose(Page(), IDC_SUB_BORDER, 2);
    Choose(Page(), IDC_SUB_BORDER, 0);
    Click(Page(), IDC_SUB_OVAL);
    Click(Page(), IDC_SUB_SHADOW);
    Click(Page(), IDC_SUB_DOTTED);
    // Line styles are sent as 1 to 3 and shapes as 1 to 4, counted from the first button of the
    // group. Shadow sends its new state: 0 for the first click, because the default box has one,
    // and 1 for the second.
    EXPECT_EQ(g_sent, (std::vector<Sent>{{kMsgLineStyle, 2, 0, ""},
                                         {kMsgLineStyle, 3, 0, ""},
                                         {kMsgLineStyle, 1, 0, ""},
                                         {kMsgShape, 3, 0, ""},
                                         {kMsgShape, 1, 0, ""},
                                         {kMsgShape, 4, 0, ""},
                                         {kMsgShape, 2, 0, ""},
                                         {kMsgShadow, 0, 0, ""},
                                         {kMsgBorder, 2, 0, ""},
                                         {kMsgBorder, 0, 0, ""},
                                         {kMsgShape, 4, 0, ""},
                                         {kMsgShadow, 1, 0, ""},
                                         {kMsgLineStyle, 2, 0, ""}}));
    // The last shape clicked is 4 and the last line style 2, so the flags end as 0x402; each
    // group's message must leave the other group's digit alone.
    EXPECT_EQ(g_entry.box.flags, uint32_t(kShapeOval | kLineDotted));
    EXPECT_EQ(g_entry.box.border, 0);
    EXPECT_EQ(g_entry.box.shadow, 1);
    EXPECT_EQ(g_entry.style1, TextStyle()); // the text lines are not the box page's

    // The line colour list chooses by index, in the second argument; an empty list sends nothing.
    g_sent.clear();
    page->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SUB_LINECOLOR, CBN_SELENDOK),
                      reinterpret_cast<LPARAM>(::GetDlgItem(Page(), IDC_SUB_LINECOLOR)));
    EXPECT_TRUE(g_sent.empty());
    for (const char* colour : {"Black", "Red"})
        SendDlgItemMessageA(Page(), IDC_SUB_LINECOLOR, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(colour));
    ::EnableWindow(GetDlgItem(Page(), IDC_SUB_LINECOLOR), TRUE);
    Choose(Page(), IDC_SUB_LINECOLOR, 1);
    // "Red" is sent as its list position 1, and that index is what the box stores as its colour.
    EXPECT_EQ(g_sent, (std::vector<Sent>{{kMsgLineColour, 0, 1, ""}}));
    EXPECT_EQ(g_entry.box.colour, 1u);
}

TEST_F(SubPages, BoxPageSnapshot) {
    auto* page = static_cast<CBoxSubPage*>(Open<CBoxSubPage>());
    g_entry.box.flags = kLineDashed | kShapeOval;
    g_entry.box.border = 2;
    page->SetValues(&g_entry.box);
    Pump();
    SaveSnapshot(host_, "box-page.png");
}

// ---- the direction page -----------------------------------------------------------------------------

// Equal pixels of two bitmaps of the same size.
bool SamePicture(HBITMAP a, HBITMAP b) {
    BITMAP ia{}, ib{};
    // A null or invalid handle counts as different, so two bitmaps that both failed to load don't
    // pass as equal.
    if (!a || !b || !GetObjectA(a, sizeof ia, &ia) || !GetObjectA(b, sizeof ib, &ib)) return false;
    if (ia.bmWidth != ib.bmWidth || ia.bmHeight != ib.bmHeight) return false;
    const LONG bytes = ia.bmWidthBytes * ia.bmHeight;
    // Bitmaps of equal width and height can still differ in colour depth, and so in bytes per row.
    // Checking this first lets one byte count serve both buffers; a copy that returns fewer bytes
    // also makes the pictures unequal.
    if (bytes != ib.bmWidthBytes * ib.bmHeight) return false;
    std::vector<BYTE> pa(static_cast<size_t>(bytes)), pb(pa.size());
    return GetBitmapBits(a, bytes, pa.data()) == bytes && GetBitmapBits(b, bytes, pb.data()) == bytes && pa == pb;
}

// Reuses the host window, resource handle and clean-up. It creates its dialogs itself, so Page()
// must not be used in these tests.
class DirectionPage : public SubPages {};

TEST_F(DirectionPage, ThicknessShowsAndComesBackAfterNextOrBack) {
    // Values outside 0 to 2 are shown as the nearest button: -1 as thin and 5 as thick. Next reads
    // the buttons, so 5 comes back as 2, while Back leaves 5 as it was given.
    struct Case {
        int thickness;
        int checked; // 1049 thin, 1050 medium, 1051 thick
        int afterNext;
    } cases[] = {{-1, IDC_DIR_THIN, 0}, {0, IDC_DIR_THIN, 0}, {1, IDC_DIR_MEDIUM, 1}, {5, IDC_DIR_THICK, 2}};
    for (const Case& c : cases)
        for (bool next : {true, false}) {
            const std::string what = std::to_string(c.thickness) + (next ? " next" : " back");
            CDirConnDlg page(TRUE, FALSE, c.thickness, CWnd::FromHandle(host_));
            // Installed before DoModal, which returns only when the dialog closes. The responder
            // therefore does both the checking and the clicking, and must end with a button that
            // closes the dialog.
            gx::SetDialogResponder([&](HWND d, const std::string&) {
                for (int id : {IDC_DIR_THIN, IDC_DIR_MEDIUM, IDC_DIR_THICK})
                    EXPECT_EQ(IsDlgButtonChecked(d, id), id == c.checked ? 1u : 0u) << what << " " << id;
                EXPECT_EQ(IsDlgButtonChecked(d, IDC_DIR_VERTICAL), 1u) << what;
                EXPECT_EQ(IsDlgButtonChecked(d, IDC_DIR_TREELIKE), 1u) << what;
                EXPECT_EQ(page.m_nIDHelp, 4153u);
                // The user turns the chart and its connectors before leaving.
                gx::ClickDlgItem(d, IDC_DIR_HORIZONTAL);
                gx::ClickDlgItem(d, IDC_DIR_STANDARD);
                gx::ClickDlgItem(d, next ? IDOK : IDC_WIZARD_BACK);
            });
            const INT_PTR result = page.DoModal();
            EXPECT_EQ(result, next ? IDOK : IDC_WIZARD_BACK) << what;
            if (next) {
                EXPECT_EQ(page.Thickness(), c.afterNext) << what;
                EXPECT_FALSE(page.Vertical()) << what;
                EXPECT_TRUE(page.Standard()) << what;
            } else {
                EXPECT_EQ(page.Thickness(), c.thickness) << what; // Back reads nothing back
            }
        }
    // A thickness the user picks.
    CDirConnDlg page(FALSE, TRUE, 0, CWnd::FromHandle(host_));
    // Replaces the loop's last responder, which refers to a page that no longer exists.
    gx::SetDialogResponder([&](HWND d, const std::string&) {
        EXPECT_EQ(IsDlgButtonChecked(d, IDC_DIR_HORIZONTAL), 1u);
        EXPECT_EQ(IsDlgButtonChecked(d, IDC_DIR_STANDARD), 1u);
        gx::ClickDlgItem(d, IDC_DIR_MEDIUM);
        gx::ClickDlgItem(d, IDOK);
    });
    EXPECT_EQ(page.DoModal(), IDOK);
    EXPECT_EQ(page.Thickness(), 1);
    EXPECT_FALSE(page.Vertical());
    EXPECT_TRUE(page.Standard());
}

TEST_F(DirectionPage, TheExampleFollowsTheDirectionAndShape) {
    const HINSTANCE self = Self();
    // Reference copies loaded from the resources, with id 159 + i at index i, so an id minus 159
    // finds its picture. They stay loaded through all four dialogs and are deleted at the end.
    HBITMAP resources[4];
    for (int i = 0; i < 4; ++i)
        resources[i] = LoadBitmapA(self, MAKEINTRESOURCEA(159 + i));
    // (direction button, shape button) → bitmap: 159 vertical standard, 160 vertical tree-like,
    // 161 horizontal standard, 162 horizontal tree-like.
    struct Case {
        int direction, shape, bitmap;
    } cases[] = {{IDC_DIR_HORIZONTAL, IDC_DIR_TREELIKE, 162},
                 {IDC_DIR_VERTICAL, IDC_DIR_TREELIKE, 160},
                 {IDC_DIR_HORIZONTAL, IDC_DIR_STANDARD, 161},
                 {IDC_DIR_VERTICAL, IDC_DIR_STANDARD, 159}};
    for (int start = 0; start < 4; ++start) {
        // Bit 0 of `start` is the direction and bit 1 the shape. Start 1 is vertical and
        // tree-like, so it opens with 160; start 2 is horizontal and standard, so it opens with
        // 161.
        const bool vertical = start & 1, standard = start & 2;
        CDirConnDlg page(vertical, standard, 1, CWnd::FromHandle(host_));
        gx::SetDialogResponder([&](HWND d, const std::string&) {
            // Opened: the example of the given layout, standard x 2 + vertical.
            constexpr int kOpened[4] = {162, 160, 161, 159};
            // Compared by pixels, because the page's bitmap handle need not be the one loaded
            // here.
            EXPECT_TRUE(SamePicture(page.Example(), resources[kOpened[start] - 159])) << start;
            for (const Case& c : cases) {
                // Direction and shape are clicked separately, and the picture is checked only
                // after both, when the layout is the one in the row. Running the rows from all
                // four openings shows that the result doesn't depend on the starting layout.
                gx::ClickDlgItem(d, c.direction);
                gx::ClickDlgItem(d, c.shape);
                EXPECT_TRUE(SamePicture(page.Example(), resources[c.bitmap - 159])) << c.bitmap;
            }
            if (start == 3) SaveSnapshot(d, "direction.png"); // Vertical and Standard, bitmap 159
            gx::ClickDlgItem(d, IDCANCEL);
        });
        EXPECT_EQ(page.DoModal(), IDCANCEL);
    }
    for (HBITMAP b : resources)
        DeleteObject(b);
}

} // namespace ui_subpages_test
