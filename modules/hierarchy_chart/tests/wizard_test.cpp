// The chart wizard's export run as the host runs it, its pages played by the dialog responder: the
// page loop's Next, Back and Cancel edges, the three actions of the last page and its save-file
// dialog, the module's direction settings across runs, the source page, the language module, and
// the wizard's own messages (no drawing, a chart file that cannot be read or saved).
#include "chartfile.h"

#include <afxwin.h>
#include <commandtest.h>
#include <commdlg.h>
#include <coredb/drawings.h>
#include <gtest/gtest.h>
#include <gxwin.h>
#include <hostapp.h>
#include <hostfixture.h>
#include <langpack.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace wizardtest {

using namespace hierarchy_chart;
namespace fs = std::filesystem;

// These ids pick the controls on the pages and must match the ids the module's dialogs use. Next
// and Finish have no constant because both are IDOK, and Cancel is IDCANCEL.
constexpr int kBack = 7677, kHelp = 57670;
constexpr int kNew = 1044, kOpen = 1045, kName = 1031, kBrowse = 1032;
constexpr int kTitle = 1026;
constexpr int kVertical = 1039, kHorizontal = 1040, kStandard = 1041, kTreeLike = 1042;
constexpr int kThin = 1049, kMedium = 1050, kThick = 1051;
constexpr int kSaveOnly = 1034, kSaveAndDraw = 1035, kDrawOnly = 1036;

// One page the script expects and what the user does there.
struct Step {
    // Compared exactly with the name the dialog responder is given for the page.
    std::string page; // "#154" ...
    // Called from the dialog responder while wizard_() is still running; its last click should be
    // the one that leaves the page.
    std::function<void(HWND)> act;
};

std::string ItemText(HWND dialog, int id) {
    // Starting empty means that a control that is not found reads as "". Text beyond 511
    // characters is cut.
    char text[512] = "";
    GetWindowTextA(GetDlgItem(dialog, id), text, sizeof text);
    return text;
}

bool Checked(HWND dialog, int id) {
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

bool Enabled(HWND dialog, int id) {
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

// Typing into a box: its text selected, then each character.
void Type(HWND dialog, int id, const std::string& text) {
    HWND box = GetDlgItem(dialog, id);
    SetFocus(box);
    // Selecting everything lets the first character replace the old text, so the box never holds
    // the old and the new name joined.
    SendMessageA(box, EM_SETSEL, 0, -1);
    // With no character to send, nothing would replace the selection, so a backspace deletes it.
    if (text.empty()) SendMessageA(box, WM_CHAR, VK_BACK, 0);
    // The cast keeps bytes above 127 positive: where char is signed, 0xE4 is -28 and would be
    // sign-extended into a huge WPARAM instead of being sent as 228.
    for (char c : text)
        SendMessageA(box, WM_CHAR, static_cast<unsigned char>(c), 0);
}

// Clicks the ids in the order given, so an id that closes the page has to come last. The list is
// captured by value because the function runs long after Press has returned. A failed click is
// recorded with its id and the remaining ones are still tried.
std::function<void(HWND)> Press(std::vector<int> ids) {
    return [ids](HWND dialog) {
        for (int id : ids)
            EXPECT_TRUE(gx::ClickDlgItem(dialog, id)) << id;
    };
}

// Opens the chart file on the source page and goes on.
std::function<void(HWND)> OpenFile(const std::string& path) {
    // The order matters: the name box is disabled until Open is chosen, and Next is disabled until
    // the box names an existing file. The clicks are not checked here, so a page that does not go
    // on shows up as a step that does not match or was never played.
    return [path](HWND dialog) {
        gx::ClickDlgItem(dialog, kOpen);
        Type(dialog, kName, path);
        gx::ClickDlgItem(dialog, IDOK);
    };
}

// Counts the nodes below the root and leaves out the root, which carries the title. The rows
// "0,0,Other" and "1,0,Only" therefore give 1.
int Count(const ChartNode& root) {
    int n = 0;
    for (const ChartNode* node = root.FirstChild(); node; node = node->NextInPreorder(&root))
        ++n;
    return n;
}

// Loads the wizard module for each test and plays the user through three responders. Run hands
// over a script, and the dialog responder takes one step from it for each page shown; message
// boxes and file dialogs are answered and recorded on the side. Runs within one test share the
// loaded module and the drawing, which is how a test can see settings carried from one run to the
// next.
class Wizard : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        // The wizard refuses to start without an active drawing, so every run that should show
        // pages depends on this.
        AppRecSetActiveDrawing(app_, drawing_);
        out_ = home_ / "out";
        fs::create_directories(out_);
        // The logs are not part of the fixture, so records left by an earlier test would otherwise
        // be taken for this one's, for example as the first caption in the page walk.
        gx::ClearDialogLog();
        gx::ClearFileDialogLog();
        gx::ClearMessageBoxLog();
        gx::SetDialogResponder([this](HWND dialog, const std::string& name) {
            pages_.push_back(name);
            // A page beyond the script is a failure, and it is cancelled so that the wizard can
            // end instead of waiting for a user.
            if (next_ >= script_.size()) {
                ADD_FAILURE() << "page " << name << " after the script";
                gx::ClickDlgItem(dialog, IDCANCEL);
                return;
            }
            // The index moves on before the step acts, so the message below counts steps from 1. A
            // page with the wrong name is reported, but its step is still played on it.
            const Step& step = script_[next_++];
            EXPECT_EQ(name, step.page) << "step " << next_;
            step.act(dialog);
        });
        gx::SetMessageBoxResponder([this](HWND, const std::string& text, const std::string&, UINT type) {
            messages_.push_back(text);
            return gx::MessageBoxDefaultAnswer(type);
        });
        // Each request is recorded before it is answered, so cancelled dialogs count too. Answers
        // are used up from the front; std::nullopt stands for Cancel, and so does an empty list.
        gx::SetFileDialogResponder([this](const gx::FileDialogRequest& request) -> std::optional<std::string> {
            fileRequests_.push_back(request);
            if (fileAnswers_.empty()) return std::nullopt;
            std::optional<std::string> answer = fileAnswers_.front();
            fileAnswers_.erase(fileAnswers_.begin());
            return answer;
        });
        Load();
    }
    void TearDown() override {
        // The module goes first, while the responders are still in place. These hold a pointer to
        // the fixture and must be taken out before it is destroyed. The language setting belongs
        // to the host and would otherwise reach the next test.
        Unload();
        gx::SetDialogResponder(nullptr);
        gx::SetMessageBoxResponder(nullptr);
        gx::SetFileDialogResponder(nullptr);
        HostClearLanguageModules();
        DrawingTest::TearDown();
    }
    void Load() {
        module_ = LoadLibraryA(GX_MODULE_DIR "/HierarchyChart.so");
        ASSERT_NE(module_, nullptr);
        // GetProcAddress returns a general function type; going through void (*)() avoids the
        // compiler's warning about casts between unlike function types. The final type must match
        // the exported function, since nothing checks it.
        wizard_ = reinterpret_cast<LONG (*)()>(
            reinterpret_cast<void (*)()>(GetProcAddress(module_, "HierarchyChartWizard")));
        ASSERT_NE(wizard_, nullptr);
    }
    void Unload() {
        // TearDown also comes here after a failed load or after a test that unloaded the module
        // itself, so a null handle has to be accepted. wizard_ keeps its old value, so a test that
        // unloads must call Load before the next Run.
        if (module_) FreeLibrary(module_);
        module_ = nullptr;
    }
    // Runs the export with the script; every step must have been played.
    LONG Run(std::vector<Step> script) {
        // Only the script, its index and the page names start afresh. Messages, file requests and
        // file answers carry on from run to run, so a test with several runs clears or refills
        // them itself.
        script_ = std::move(script);
        next_ = 0;
        pages_.clear();
        const LONG answer = wizard_();
        // Since next_ counts the steps played, this catches a wizard that ended early. An empty
        // script thus expects no page at all: the first one shown would already be a failure.
        EXPECT_EQ(next_, script_.size()) << "pages left unplayed";
        return answer;
    }
    // Walks the graphics directly under the drawing's model root. The tests use it to tell whether
    // a chart was drawn, where 0 means nothing was.
    long Graphics() {
        long n = 0;
        HostPosition pos = 0;
        GraphicStruct* root = DrawingGetModelRoot(drawing_);
        for (GraphicStruct* g = GraphicFirst(root, &pos); g; g = GraphicNext(root, &pos))
            ++n;
        return n;
    }
    std::string Board() const { return GX_TEST_DATA_DIR "/board.csv"; }

    HMODULE module_ = nullptr;
    LONG (*wizard_)() = nullptr;
    fs::path out_;
    std::vector<Step> script_;
    // Index of the step for the next page, and so also the number of steps played in this run.
    size_t next_ = 0;
    std::vector<std::string> pages_;
    std::vector<std::string> messages_;
    std::vector<gx::FileDialogRequest> fileRequests_;
    // Answers for the coming file dialogs in order, used for browsing and saving alike.
    std::vector<std::optional<std::string>> fileAnswers_;
};

// Next on the source page with a new chart, then on every page to the last, which draws only.
std::vector<Step> NewChartDrawn() {
    // New is already chosen on the first page, so Next is enough there. The last page starts with
    // Save and Draw, so drawing alone has to be clicked or a save dialog would open.
    return {{"#154", Press({IDOK})},
            {"#102", Press({IDOK})},
            {"#153", Press({IDOK})},
            {"#152", Press({kDrawOnly, IDOK})}};
}

std::string ButtonText(HWND dialog, int id) {
    char text[64] = "";
    GetWindowTextA(GetDlgItem(dialog, id), text, sizeof text);
    return text;
}

// Whether every text label of the page shows its whole text: its painting does not change when the
// label is given more room below (a line cut off at its bottom would then show), and no line runs
// into its right edge.
void ExpectLabelsShowWhole(HWND dialog) {
    // Gives one flag for each pixel, row by row from the top left, true where the colour differs
    // from the background. Because the rows run from the top, a taller picture of the same width
    // begins with the same pixels.
    const auto ink = [](HWND label) {
        HBITMAP shot = gx::WindowSnapshot(label);
        DIBSECTION ds{};
        // GDI may still hold drawing back, so the bitmap is flushed before its bits are read
        // directly.
        gx::FlushBitmap(shot, &ds);
        const auto pixel = [&](int x, int y) {
            // The rows are stored bottom up with three bytes a pixel in the order blue, green,
            // red. In a picture 20 rows high, row 0 is found at stored row 19. dsBmWidthBytes
            // includes the padding of each row, which width times 3 would miss.
            const BYTE* p = static_cast<const BYTE*>(ds.dsBm.bmBits) + size_t(ds.dsBm.bmHeight - 1 - y) * ds.dsBm.bmWidthBytes + size_t(x) * 3;
            return RGB(p[2], p[1], p[0]);
        };
        // The top right corner is taken as the background, which holds as long as no text reaches
        // it.
        const COLORREF face = pixel(ds.dsBm.bmWidth - 1, 0);
        std::vector<bool> out;
        for (int y = 0; y < ds.dsBm.bmHeight; ++y)
            for (int x = 0; x < ds.dsBm.bmWidth; ++x)
                out.push_back(pixel(x, y) != face);
        DeleteObject(shot);
        return out;
    };
    for (HWND label = GetWindow(dialog, GW_CHILD); label; label = GetWindow(label, GW_HWNDNEXT)) {
        char kind[32] = "", text[512] = "";
        GetClassNameA(label, kind, sizeof kind);
        GetWindowTextA(label, text, sizeof text);
        // Static controls without text have nothing that could be cut off.
        if (lstrcmpiA(kind, "Static") != 0 || !text[0]) continue;
        RECT r{};
        GetWindowRect(label, &r);
        // GetWindowRect gives screen coordinates, while MoveWindow wants a child's position in its
        // parent's client area, so both corners are converted.
        ScreenToClient(dialog, reinterpret_cast<POINT*>(&r.left));
        ScreenToClient(dialog, reinterpret_cast<POINT*>(&r.right));
        const int height = r.bottom - r.top;
        // The label alone: the controls below it would show in its grown rectangle.
        std::vector<HWND> others;
        // Only the controls visible now are listed, so those the page itself keeps hidden stay
        // hidden when the list is shown again.
        for (HWND other = GetWindow(dialog, GW_CHILD); other; other = GetWindow(other, GW_HWNDNEXT))
            if (other != label && IsWindowVisible(other)) others.push_back(other);
        for (HWND other : others)
            ShowWindow(other, SW_HIDE);
        InvalidateRect(label, nullptr, TRUE);
        gx::PumpMessages();
        const std::vector<bool> shown = ink(label);
        MoveWindow(label, r.left, r.top, r.right - r.left, height * 3, TRUE);
        InvalidateRect(label, nullptr, TRUE);
        gx::PumpMessages();
        const std::vector<bool> roomy = ink(label);
        // The label and its neighbours are put back before anything is asserted, because the
        // ASSERT below leaves the function and the step still has to use the page.
        MoveWindow(label, r.left, r.top, r.right - r.left, height, TRUE);
        for (HWND other : others)
            ShowWindow(other, SW_SHOW);
        ASSERT_GE(roomy.size(), shown.size()) << text;
        // A label of 100 by 10 pixels gives 1000 flags and its grown picture 3000: the first 1000
        // must be equal, and the other 2000 must all be background.
        EXPECT_TRUE(std::equal(shown.begin(), shown.end(), roomy.begin())) << text;
        EXPECT_EQ(std::count(roomy.begin() + std::ptrdiff_t(shown.size()), roomy.end(), true), 0)
            << text << ": lines below its bottom";
        // Nor does a line run into its right edge, cut there.
        const int width = r.right - r.left;
        int edge = 0;
        // Visits the last pixel of each row: with a width of 100 these are 99, 199, 299 and so on.
        for (size_t at = size_t(width - 1); at < shown.size(); at += size_t(width))
            edge += shown[at];
        EXPECT_EQ(edge, 0) << text << ": a line cut at its right edge";
    }
}

// Every page's labels show their whole texts.
TEST_F(Wizard, EveryPagesLabelsShowTheirWholeTexts) {
    std::vector<Step> script = NewChartDrawn();
    for (Step& step : script) {
        // The original action is copied out first, since a function that read step.act when called
        // would find itself there. The labels are checked before it acts because the action leaves
        // the page.
        const std::function<void(HWND)> act = step.act;
        step.act = [act](HWND dialog) {
            ExpectLabelsShowWhole(dialog);
            act(dialog);
        };
    }
    EXPECT_EQ(Run(script), 1);
}

TEST_F(Wizard, BackAndNextWalkThePagesInOrder) {
    const LONG answer = Run({{"#154", Press({IDOK})},
                             {"#102", Press({kBack})},
                             {"#154", Press({IDOK})},
                             {"#102", Press({IDOK})},
                             {"#153", Press({kBack})},
                             {"#102", Press({IDOK})},
                             {"#153", Press({IDOK})},
                             {"#152", Press({kBack})},
                             {"#153",
                              [](HWND dialog) {
                                  // The caption is checked after coming back from the last page,
                                  // where the same button reads Finish.
                                  EXPECT_EQ(ButtonText(dialog, IDOK), "Next >");
                                  Press({IDOK})(dialog);
                              }},
                             {"#152",
                              [](HWND dialog) {
                                  // The last page finishes the wizard.
                                  EXPECT_EQ(ButtonText(dialog, IDOK), "Finish");
                                  Press({kDrawOnly, IDOK})(dialog);
                              }}});
    EXPECT_EQ(answer, 1);
    EXPECT_GT(Graphics(), 0);
    EXPECT_TRUE(fileRequests_.empty());
    // The pages' captions, as the user saw them.
    std::vector<std::string> captions;
    for (const gx::DialogRecord& r : gx::DialogLog())
        captions.push_back(r.caption);
    EXPECT_EQ(captions.front(), "Chart Wizard - Select the Source");
    EXPECT_EQ(captions.back(), "Chart Wizard - Saving and Drawing Options");
}

TEST_F(Wizard, CancelOnAnyPageSavesAndDrawsNothing) {
    const std::vector<Step> path = NewChartDrawn();
    for (size_t at = 0; at < path.size(); ++at) {
        // Plays the pages before the chosen one as usual and cancels there: at 0 cancels on the
        // first page, at 2 goes through "#154" and "#102" and cancels on "#153". All four runs use
        // one drawing, so the single count after the loop covers them all.
        std::vector<Step> script(path.begin(), path.begin() + long(at));
        script.push_back({path[at].page, Press({IDCANCEL})});
        EXPECT_EQ(Run(script), 0) << path[at].page;
    }
    EXPECT_EQ(Graphics(), 0);
    EXPECT_TRUE(fileRequests_.empty());
}

TEST_F(Wizard, TheThreeActionsOfTheLastPage) {
    // The answer is 1 where a chart was drawn. Saving alone gives 0, the same as Cancel, so the
    // file has to be checked as well.
    const struct {
        int button;
        bool saves;
        LONG answer;
    } cases[] = {{kSaveOnly, true, 0}, {kSaveAndDraw, true, 1}, {kDrawOnly, false, 1}};
    for (const auto& c : cases) {
        // Each case gets an empty drawing; otherwise the graphics of Save and Draw would still be
        // counted in a later case. The new drawing must be made active again for the wizard to
        // find it.
        HostDrawingClose(&drawing_);
        drawing_ = HostDrawingNew(app_);
        AppRecSetActiveDrawing(app_, drawing_);
        fileRequests_.clear();
        // The name has no extension on purpose for the check below, which loads it with ".CSV"
        // added. The button's id keeps the files of the cases apart.
        const std::string saved = (out_ / ("chart" + std::to_string(c.button))).string();
        fileAnswers_ = {saved};
        const LONG answer = Run({{"#154", OpenFile(Board())},
                                 {"#102", Press({IDOK})},
                                 {"#153", Press({IDOK})},
                                 {"#152", Press({c.button, IDOK})}});
        EXPECT_EQ(answer, c.answer) << c.button;
        EXPECT_EQ(Graphics() > 0, c.answer == 1) << c.button;
        ASSERT_EQ(fileRequests_.size(), c.saves ? 1u : 0u) << c.button;
        if (!c.saves) continue;
        // The save-file dialog: ".CSV" added to a name without one, the filter of string 11.
        const gx::FileDialogRequest& r = fileRequests_[0];
        EXPECT_TRUE(r.save);
        EXPECT_EQ(r.defaultExtension, ".CSV");
        EXPECT_EQ(r.initialName, "");
        // The mask compares just these two flags, both of which must be set; other flags may take
        // any value.
        EXPECT_EQ(r.flags & (OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT), DWORD(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT));
        using Pairs = std::vector<std::pair<std::string, std::string>>;
        EXPECT_EQ(r.filters, (Pairs{{"Comma Separated Values", "*.csv"}}));
        ChartNode back;
        ASSERT_TRUE(LoadChart((saved + ".CSV").c_str(), back).ok) << c.button;
        EXPECT_EQ(Count(back), 12);
    }
}

TEST_F(Wizard, ACancelledSaveDialogShowsTheLastPageAgain) {
    const std::string saved = (out_ / "again.csv").string();
    // The first save dialog is cancelled and the second gets the name, so "#152" stands twice in
    // the script.
    fileAnswers_ = {std::nullopt, saved};
    EXPECT_EQ(Run({{"#154", Press({IDOK})},
                   {"#102", Press({IDOK})},
                   {"#153", Press({IDOK})},
                   {"#152", Press({kSaveOnly, IDOK})},
                   {"#152",
                    [](HWND dialog) {
                        // A fresh page: Save and Draw is the first choice again.
                        EXPECT_TRUE(Checked(dialog, kSaveAndDraw));
                        Press({kSaveOnly, IDOK})(dialog);
                    }}}),
              0);
    EXPECT_EQ(fileRequests_.size(), 2u);
    EXPECT_TRUE(fs::exists(saved));
    EXPECT_EQ(Graphics(), 0);
}

TEST_F(Wizard, ASecondRunStartsWithTheFirstRunsDirection) {
    Run({{"#154", Press({IDOK})},
         {"#102", Press({IDOK})},
         {"#153",
          [](HWND dialog) {
              // The module's first choices: Horizontal, Standard, Thin.
              EXPECT_TRUE(Checked(dialog, kHorizontal));
              EXPECT_TRUE(Checked(dialog, kStandard));
              EXPECT_TRUE(Checked(dialog, kThin));
              Press({kVertical, kTreeLike, kThick, IDOK})(dialog);
          }},
         {"#152", Press({kDrawOnly, IDOK})}});
    // The module stays loaded between the two runs, and that is where the choices last.
    EXPECT_EQ(Run({{"#154", Press({IDOK})},
                   {"#102", Press({IDOK})},
                   {"#153",
                    [](HWND dialog) {
                        EXPECT_TRUE(Checked(dialog, kVertical));
                        EXPECT_TRUE(Checked(dialog, kTreeLike));
                        EXPECT_TRUE(Checked(dialog, kThick));
                        Press({kMedium, IDOK})(dialog);
                    }},
                   {"#152", Press({kBack})},
                   {"#153",
                    [](HWND dialog) {
                        // Back shows the choices stored at Next.
                        EXPECT_TRUE(Checked(dialog, kMedium));
                        gx::ClickDlgItem(dialog, IDCANCEL);
                    }}}),
              0);
}

TEST_F(Wizard, TheSourcePagesStatesAndItsBrowseDialog) {
    const std::string missing = (out_ / "missing.csv").string();
    fileAnswers_ = {Board()};
    // Empties the list of help requests, so that the check at the end sees only those made by this
    // run.
    gx::mfc::TakeWinHelpRequests();
    EXPECT_EQ(Run({{"#154",
                    [&](HWND dialog) {
                        EXPECT_TRUE(Checked(dialog, kNew));
                        EXPECT_FALSE(Checked(dialog, kOpen));
                        EXPECT_FALSE(Enabled(dialog, kName));
                        EXPECT_FALSE(Enabled(dialog, kBrowse));
                        EXPECT_FALSE(Enabled(dialog, kBack));
                        EXPECT_TRUE(Enabled(dialog, IDOK));
                        gx::ClickDlgItem(dialog, kOpen);
                        EXPECT_TRUE(Enabled(dialog, kName));
                        EXPECT_TRUE(Enabled(dialog, kBrowse));
                        EXPECT_FALSE(Enabled(dialog, IDOK)); // no name yet
                        // Next follows the text as it is typed: a name without a file behind it is
                        // not enough, and neither is a folder.
                        Type(dialog, kName, missing);
                        EXPECT_FALSE(Enabled(dialog, IDOK));
                        Type(dialog, kName, out_.string()); // a folder is no chart file
                        EXPECT_FALSE(Enabled(dialog, IDOK));
                        Type(dialog, kName, Board());
                        EXPECT_TRUE(Enabled(dialog, IDOK));
                        gx::ClickDlgItem(dialog, kNew);
                        EXPECT_FALSE(Enabled(dialog, kName));
                        EXPECT_FALSE(Enabled(dialog, kBrowse));
                        EXPECT_TRUE(Enabled(dialog, IDOK));
                        // Browse fills the box, which enables Next.
                        gx::ClickDlgItem(dialog, kOpen);
                        // The box is emptied first, so that the name and the enabled Next below
                        // can only come from the browse dialog.
                        Type(dialog, kName, "");
                        EXPECT_FALSE(Enabled(dialog, IDOK));
                        gx::ClickDlgItem(dialog, kBrowse);
                        EXPECT_EQ(ItemText(dialog, kName), Board());
                        EXPECT_TRUE(Enabled(dialog, IDOK));
                        // Help does nothing: the module has no help.
                        gx::ClickDlgItem(dialog, kHelp);
                        EXPECT_TRUE(IsWindow(dialog));
                        gx::ClickDlgItem(dialog, IDCANCEL);
                    }}}),
              0);
    ASSERT_EQ(fileRequests_.size(), 1u);
    const gx::FileDialogRequest& r = fileRequests_[0];
    EXPECT_FALSE(r.save);
    EXPECT_EQ(r.defaultExtension, ".CSV");
    EXPECT_EQ(r.initialName, "");
    // OFN_HIDEREADONLY is in the mask but not in the expected value, so it must be off while the
    // other two must be set.
    EXPECT_EQ(r.flags & (OFN_READONLY | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY), DWORD(OFN_READONLY | OFN_FILEMUSTEXIST));
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(r.filters, (Pairs{{"Comma Separated Values", "*.csv"}}));
    EXPECT_TRUE(gx::mfc::TakeWinHelpRequests().empty());
    EXPECT_TRUE(messages_.empty());
}

// Mend: a run without an active drawing says so and shows no page.
TEST_F(Wizard, WithoutADrawingTheWizardRefusesToStart) {
    AppRecSetActiveDrawing(app_, nullptr);
    EXPECT_EQ(Run({}), 0);
    EXPECT_TRUE(pages_.empty());
    EXPECT_EQ(messages_, (std::vector<std::string>{"Open or create a drawing before running the chart wizard."}));
    HostSetNoApplication(true);
    // Run keeps earlier messages, so they are cleared for the count of 1 to belong to the second
    // refusal.
    messages_.clear();
    EXPECT_EQ(Run({}), 0);
    EXPECT_EQ(messages_.size(), 1u);
    // This is a setting of the host and would outlast the test.
    HostSetNoApplication(false);
}

// Mend: a chart file that cannot be read is reported on Next, the page stays and the chart is as it
// was; a file that can be read then opens.
TEST_F(Wizard, AChartFileThatCannotBeReadIsReportedAndTheSourcePageStays) {
    const std::string bad = (out_ / "bad.csv").string();
    std::ofstream(bad) << "0,0,Title\n1,0,\"open quote\n";
    const std::string missing = (out_ / "gone.csv").string();
    const std::string saved = (out_ / "after.csv").string();
    fileAnswers_ = {saved};
    EXPECT_EQ(Run({{"#154",
                    [&](HWND dialog) {
                        OpenFile(bad)(dialog);
                        ASSERT_EQ(messages_.size(), 1u);
                        EXPECT_NE(messages_[0].find(bad), std::string::npos) << messages_[0];
                        EXPECT_NE(messages_[0].find("line 2"), std::string::npos) << messages_[0];
                        // The file went between the typing and Next.
                        Type(dialog, kName, Board());
                        // The file has to exist while its name is typed, or Next would stay
                        // disabled. Removing it afterwards leaves Next enabled and makes the
                        // reading itself fail.
                        fs::copy_file(Board(), missing);
                        Type(dialog, kName, missing);
                        fs::remove(missing);
                        gx::ClickDlgItem(dialog, IDOK);
                        ASSERT_EQ(messages_.size(), 2u);
                        EXPECT_NE(messages_[1].find(missing), std::string::npos) << messages_[1];
                        Type(dialog, kName, Board());
                        gx::ClickDlgItem(dialog, IDOK);
                    }},
                   {"#102", Press({IDOK})},
                   {"#153", Press({IDOK})},
                   {"#152", Press({kSaveOnly, IDOK})}}),
              0);
    ChartNode back;
    ASSERT_TRUE(LoadChart(saved.c_str(), back).ok);
    // The 12 entries are those of the board file alone, so neither failed attempt left anything in
    // the chart.
    EXPECT_EQ(Count(back), 12);
    EXPECT_EQ(back.Entry().text1, "Board of Directors");
}

// Mend: opening a file again after going back replaces the chart; a new chart keeps what is there.
TEST_F(Wizard, OpeningAgainReplacesTheChart) {
    const std::string other = (out_ / "other.csv").string();
    std::ofstream(other) << "0,0,Other\n1,0,Only\n";
    const std::string saved = (out_ / "replaced.csv").string();
    fileAnswers_ = {saved};
    // The board is opened twice and then the smaller file. If opening added to the chart, the
    // count would be far above 1. The last visit chooses New, and the saved title "Other" shows
    // that this did not empty the chart.
    Run({{"#154", OpenFile(Board())},
         {"#102", Press({kBack})},
         {"#154", OpenFile(Board())},
         {"#102", Press({kBack})},
         {"#154", OpenFile(other)},
         {"#102", Press({IDOK})},
         {"#153", Press({kBack})},
         {"#102", Press({kBack})},
         {"#154", Press({kNew, IDOK})},
         {"#102", Press({IDOK})},
         {"#153", Press({IDOK})},
         {"#152", Press({kSaveOnly, IDOK})}});
    ChartNode back;
    ASSERT_TRUE(LoadChart(saved.c_str(), back).ok);
    EXPECT_EQ(Count(back), 1);
    EXPECT_EQ(back.Entry().text1, "Other");
}

// Mend: the editing page gets the default title only for a chart without one.
TEST_F(Wizard, TheEditingPageKeepsATitleReadOrTyped) {
    Run({{"#154", OpenFile(Board())},
         {"#102",
          [](HWND dialog) {
              EXPECT_EQ(ItemText(dialog, kTitle), "Board of Directors");
              // The leading spaces show that the title is kept exactly as typed, through Next,
              // Back and the choice of a new chart.
              Type(dialog, kTitle, "  Typed");
              gx::ClickDlgItem(dialog, IDOK);
          }},
         {"#153", Press({kBack})},
         {"#102",
          [](HWND dialog) {
              EXPECT_EQ(ItemText(dialog, kTitle), "  Typed");
              gx::ClickDlgItem(dialog, kBack);
          }},
         {"#154", Press({kNew, IDOK})},
         {"#102",
          [](HWND dialog) {
              EXPECT_EQ(ItemText(dialog, kTitle), "  Typed");
              Type(dialog, kTitle, "");
              gx::ClickDlgItem(dialog, IDOK);
          }},
         {"#153", Press({kBack})},
         {"#102",
          [](HWND dialog) {
              // An empty title gets the default.
              EXPECT_EQ(ItemText(dialog, kTitle), "Organization Chart");
              gx::ClickDlgItem(dialog, IDCANCEL);
          }}});
}

// A save that fails is reported and its page comes again, so that the user may choose another file;
// a chart that was not saved is not drawn.
TEST_F(Wizard, ASaveThatFailsIsReportedAndItsPageComesAgain) {
    // The folder is never created, so opening the file for writing fails and the system's reason
    // appears in the message.
    const std::string unwritable = (out_ / "no-such-folder" / "chart.csv").string();
    // One answer is enough because the second "#152" is cancelled before another save dialog
    // opens.
    fileAnswers_ = {unwritable};
    Run({{"#154", OpenFile(Board())},
         {"#102", Press({IDOK})},
         {"#153", Press({IDOK})},
         {"#152", Press({kSaveAndDraw, IDOK})},
         {"#152", Press({IDCANCEL})}});
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find(unwritable), std::string::npos) << messages_[0];
    EXPECT_NE(messages_[0].find("No such file or directory"), std::string::npos) << messages_[0];
    EXPECT_FALSE(fs::exists(unwritable));
    EXPECT_EQ(Graphics(), 0);
}

// The language module gives the pages' texts, and goes with the module.
TEST_F(Wizard, TheLanguageModuleIsChosenAndFreed) {
    // SetUp has already loaded the module without a language module, so it is unloaded and loaded
    // again once the setting is made.
    Unload();
    HostSetLanguageModule("HierarchyChart", HIERARCHY_CHART_WIZARD_LANG);
    Load();
    EXPECT_NE(GetModuleHandleA(HIERARCHY_CHART_WIZARD_LANG), nullptr);
    fileAnswers_ = {std::nullopt};
    // Browsing is cancelled here and serves only to record the dialog's filter. Going back to New
    // enables Next without a file name.
    Run({{"#154", Press({kOpen, kBrowse, kNew, IDOK})},
         {"#102",
          [](HWND dialog) {
              EXPECT_EQ(ItemText(dialog, kTitle), "Organigramm");
              gx::ClickDlgItem(dialog, IDCANCEL);
          }}});
    ASSERT_EQ(fileRequests_.size(), 1u);
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(fileRequests_[0].filters, (Pairs{{"Organigramme", "*.csv"}}));
    // Unloaded here so that the handle can be checked; the Unload in TearDown then finds a null
    // module and does nothing.
    Unload();
    EXPECT_EQ(GetModuleHandleA(HIERARCHY_CHART_WIZARD_LANG), nullptr);
}

// The pages have no owner in a host whose application has no main window in the module's state.
TEST_F(Wizard, PagesHaveNoOwnerWithoutTheModulesMainWindow) {
    CWinApp program("host");
    CWnd frame;
    const RECT box{0, 0, 100, 100};
    frame.CreateEx(0, "Static", "frame", WS_OVERLAPPED, box, nullptr, 0);
    program.m_pMainWnd = &frame;
    Run({{"#154", [](HWND dialog) {
              EXPECT_EQ(GetWindow(dialog, GW_OWNER), nullptr);
              gx::ClickDlgItem(dialog, IDCANCEL);
          }}});
    // The frame is a local window, so the application lets go of it before it is destroyed.
    program.m_pMainWnd = nullptr;
    frame.DestroyWindow();
}

} // namespace wizardtest
