// The palette window as a user works it, over the file-dialog and message-box responders: New, Open,
// Save and the save prompt, the files it refuses, the INI keys of the open folder, Play and View
// Identifier into the active drawing with the error list they fill, update mode, the status row and
// the layout.
#include "partscripteditordlg.h"
#include "psmdebugcontext.h"
#include "resource.h"

#include <appapi.h>
#include <commandtest.h>
#include <coredb.h>
#include <coredb/constructsupport.h>
#include <coredb/drawings.h>
#include <coredb/notify.h>
#include <coredb/properties.h>
#include <gxwin.h>
#include <hostapp.h>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace psm_editor_test {

namespace fs = std::filesystem;

// Runs the palette against a host application, drawing and parent window that are made anew for
// each test, in a temporary home folder. A test queues its answers in files_ and buttons_, calls
// the palette's handlers or sends keys, pumps messages, and then reads the controls, the dialog
// logs and the drawing. An empty queue gives a file dialog no file and a message box its default
// answer. The test of the debug context at the end needs none of this and works on plain
// containers.
class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests that run at the same time out of each
        // other's folders.
        home_ = fs::temp_directory_path() / ("gx-psm-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an earlier run with the same id would otherwise bring old scripts and
        // Temp files into the test.
        fs::remove_all(home_);
        fs::create_directories(home_ / "scripts");
        HostSetHomeDir(home_.string());
        HostResetApplication();
        app_ = AppNewEx(nullptr, 0, "", 0, "psm", 0, nullptr, &object_);
        ASSERT_TRUE(app_);
        drawing_ = AppDrawingNewEx(app_, 0, 0, 0, 0);
        AppRecSetActiveDrawing(app_, drawing_);
        gx::ClearFileDialogLog();
        gx::ClearMessageBoxLog();
        // The responders capture this fixture and take the queued answers from the front, one per
        // dialog. TearDown has to unset them before the fixture goes away.
        gx::SetFileDialogResponder([this](const gx::FileDialogRequest&) {
            std::optional<std::string> answer;
            if (!files_.empty()) {
                answer = files_.front();
                files_.pop_front();
            }
            return answer;
        });
        gx::SetMessageBoxResponder([this](HWND, const std::string&, const std::string&, UINT type) {
            if (buttons_.empty()) return gx::MessageBoxDefaultAnswer(type);
            const int b = buttons_.front();
            buttons_.pop_front();
            return b;
        });
        // Registering again in the same process fails because the class already exists. The result
        // is not looked at, since the first registration still serves CreateWindowExA.
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "PsmEditorHost";
        RegisterClassA(&wc);
        host_ = CreateWindowExA(0, "PsmEditorHost", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                                nullptr, nullptr, nullptr);
        palette_ = new PartScriptEditorDlg;
        ASSERT_TRUE(palette_->Create(IDD_PARTSCRIPTEDITOR, CWnd::FromHandle(host_)));
        ::MoveWindow(palette_->m_hWnd, 0, 0, 600, 420, TRUE);
        ::ShowWindow(palette_->m_hWnd, SW_SHOW);
        gx::PumpMessages();
    }
    void TearDown() override {
        gx::SetFileDialogResponder(nullptr);
        gx::SetMessageBoxResponder(nullptr);
        // The window is destroyed before its C++ object is deleted, and both go before the host
        // window that is its parent.
        palette_->DestroyWindow();
        delete palette_;
        DestroyWindow(host_);
        if (object_) object_->Release();
        HostResetApplication();
        // The overload with an error code does not throw, so a file that cannot be removed does
        // not fail the test.
        std::error_code ignored;
        fs::remove_all(home_, ignored);
    }

    // Binary mode writes the text byte for byte. The stream is a temporary that closes at the end
    // of its statement, so the file is complete when the path is returned.
    std::string Write(const std::string& name, const std::string& text) {
        const fs::path path = home_ / "scripts" / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    // The editor's text without the CRs the control puts before each line end.
    std::string Text() {
        CString text;
        palette_->m_edit.GetWindowText(text);
        std::string plain = static_cast<LPCSTR>(text);
        std::erase(plain, '\r');
        return plain;
    }
    // Reads the field's window text, which is the path or the "No Parametric Part Script File"
    // text, with " *" behind it while there are unsaved changes.
    std::string PathField() {
        char text[512] = "";
        GetWindowTextA(palette_->m_path.m_hWnd, text, sizeof text);
        return text;
    }
    // Text longer than 255 characters is cut by the buffer; the status texts compared here are far
    // shorter.
    std::string Item(HWND window) {
        char text[256] = "";
        GetWindowTextA(window, text, sizeof text);
        return text;
    }
    // LB_GETTEXT takes no buffer size, so an entry must stay below 256 characters with its
    // terminator. The entries have the form "file: line" and keep the list box's order.
    std::vector<std::string> ErrorEntries() {
        std::vector<std::string> entries;
        for (int i = 0; i < palette_->m_errorList.GetCount(); ++i) {
            char text[256] = "";
            palette_->m_errorList.SendMessage(LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
            entries.push_back(text);
        }
        return entries;
    }
    // Keys go to the window with the focus, so the editor gets it first. Pumping afterwards lets
    // the palette handle the messages that the typing caused before a test looks at the result.
    void Type(const char* text) {
        ::SetFocus(palette_->m_edit.m_hWnd);
        gx::TypeText(text);
        gx::PumpMessages();
    }
    // The path is queued behind answers still waiting in files_, so the queue should be empty
    // here. With unsaved changes a test also queues a button for the save prompt, as the IDNO
    // before opening one.ppm does.
    void Open(const std::string& path) {
        files_.push_back(path);
        palette_->OnOpen();
        gx::PumpMessages();
    }
    // The parametric parts in model space, in order.
    std::vector<GraphicStruct*> Parts() {
        std::vector<GraphicStruct*> parts;
        // Parts are told from other graphics by their regeneration method. GRAPHIC_FLAG_NORMAL is
        // not looked at, so a replaced or undone part may still be in the result and callers test
        // the flag themselves.
        const LONG method = RegenMethodFromName(app_, "KVSYMBOL");
        GraphicStruct* root = DrawingGetModelRoot(drawing_);
        HostPosition pos{};
        for (GraphicStruct* g = GraphicFirst(root, &pos); g; g = GraphicNext(root, &pos))
            if (GraphicRecRegenID(g) == method) parts.push_back(g);
        return parts;
    }
    // The title of the step the drawing's Undo takes back first.
    std::string LastUndoTitle() {
        const HostUndoLists lists = HostGetUndoLists(drawing_);
        return lists.undo.empty() ? std::string() : lists.undo.front();
    }

    fs::path home_;
    AppStruct* app_ = nullptr;
    // A reference handed out by AppNewEx; TearDown releases it before the application is reset.
    IUnknown* object_ = nullptr;
    DrawingStruct* drawing_ = nullptr;
    HWND host_ = nullptr;
    PartScriptEditorDlg* palette_ = nullptr;
    // Answers for coming file dialogs, the next one in front. An entry without a value stands for
    // a dialog closed without choosing a file.
    std::deque<std::optional<std::string>> files_;
    // Button ids for coming message boxes, the next one in front.
    std::deque<int> buttons_;
};

const char* const kBracket = "w = 40;\n"
                             "h = 20;\n"
                             "Line(Point(0, 0), Point(w, 0));\n"
                             "Line(Point(w, 0), Point(w, h));\n"
                             "Arc(Point(w / 2, h), w / 2, 0, 180);\n"
                             "Line(Point(0, h), Point(0, 0));\n";

// ---- the path field, New and the save prompt ----------------------------------------------------------

TEST_F(EditorTest, PathFieldShowsTheStateAndNewAsksFirst) {
    EXPECT_EQ(PathField(), "No Parametric Part Script File");
    Type("a = 1;");
    // The star is brought up to date by UpdateControls, which is called by hand here so that the
    // check does not depend on when the palette would do it.
    palette_->UpdateControls();
    EXPECT_EQ(PathField(), "No Parametric Part Script File *");
    // The prompt's answers: Cancel stops, No goes on without saving, Yes saves first.
    buttons_ = {IDCANCEL};
    palette_->OnNew();
    EXPECT_EQ(Text(), "a = 1;");
    const auto box = gx::MessageBoxLog().back();
    EXPECT_EQ(box.text, "Parametric Part script was changed.\nDo you want to save your changes?");
    // The low four bits of a message-box type hold the button set; the mask drops the icon and
    // default-button bits.
    EXPECT_EQ(box.type & 0xF, UINT(MB_YESNOCANCEL));
    buttons_ = {IDYES};
    const std::string saved = (home_ / "scripts" / "first.ppm").string();
    // Yes leads to the save dialog because the script has no file yet; this path is its answer.
    files_ = {saved};
    palette_->OnNew();
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(PathField(), "No Parametric Part Script File");
    std::ifstream in(saved);
    // The whole file is compared, so an added line end or a CR from the edit control would show
    // up.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "a = 1;");
    gx::ClearFileDialogLog();
    palette_->OnNew(); // nothing changed: no prompt, no dialog
    EXPECT_TRUE(gx::FileDialogLog().empty());
}

// ---- Open and the INI keys ------------------------------------------------------------------------------

TEST_F(EditorTest, OpenAfterNewReadsTheIniKeysAndWritesThemBack) {
    const std::string script = Write("bracket.ppm", kBracket);
    char ini[260] = "";
    AppGetINIFileName(app_, ini, sizeof ini);
    const std::string folder = (home_ / "scripts").string();
    // The two INI values of a row and the folder the dialog should start in. Just the first row,
    // with "1" and an existing folder, expects its folder back; the others expect an empty one.
    struct Row {
        const char* first;
        std::string dir;
        std::string expectedFolder;
    } rows[] = {
        {"1", folder, folder},
        {"0", folder, ""},
        {"1", (home_ / "nowhere").string(), ""}, // a folder that names nothing
        {"x", folder, ""},                       // no number
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.first) + " " + row.dir);
        dbWritePrivateProfileString("Initial_Directories", "KVSymbolIns_first", row.first, ini);
        dbWritePrivateProfileString("Initial_Directories", "KVSymbolIns_dir", row.dir.c_str(), ini);
        // New takes away the current script, so that Open has no file to propose and its folder
        // must come from the keys just written.
        palette_->OnNew();
        gx::ClearFileDialogLog();
        // The dialog is logged before it is given up, so its request can be checked without
        // loading a file in each round.
        files_ = {std::nullopt};
        palette_->OnOpen();
        const auto log = gx::FileDialogLog();
        // An ASSERT rather than an EXPECT, because the lines below index the log and would read
        // past an empty one.
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].request.folder, row.expectedFolder);
        EXPECT_EQ(log[0].request.initialName, "");
        EXPECT_FALSE(log[0].request.save);
        EXPECT_EQ(log[0].request.defaultExtension, "ppm");
        EXPECT_EQ(log[0].request.flags & OFN_HIDEREADONLY, DWORD(OFN_HIDEREADONLY));
        EXPECT_EQ(log[0].request.owner, AppGetWindow(app_));
        ASSERT_EQ(log[0].request.filters.size(), 3u);
        EXPECT_EQ(log[0].request.filters[0].second, "*.ppm");
    }
    Open(script);
    EXPECT_EQ(Text(), kBracket);
    EXPECT_EQ(PathField(), script);
    // The loop left "x" under this key, so the 1 shows that a successful Open wrote it.
    EXPECT_EQ(dbGetPrivateProfileInt("Initial_Directories", "KVSymbolIns_first", 0, ini), 1u);
    // python3's configparser reads the host's INI file as the host wrote it.
    if (translatortest::HaveTool("python3")) {
        std::string out;
        // Without interpolation a percent sign in the path stays as it is, and optionxform = str
        // keeps the case of the keys, which configparser would otherwise turn to lower case.
        ASSERT_EQ(translatortest::RunCommand(
                      std::string("python3 -c \"import configparser,sys\n"
                                  "c = configparser.ConfigParser(interpolation=None)\n"
                                  "c.optionxform = str\n"
                                  "c.read(sys.argv[1])\n"
                                  "s = c['Initial_Directories']\n"
                                  "print(s['KVSymbolIns_first'] + '|' + s['KVSymbolIns_dir'])\" ") +
                          ini,
                      out),
                  0)
            << out;
        // The folder key holds the full path of the opened script, file name included, and not
        // just its folder.
        EXPECT_EQ(out, "1|" + script + "\n");
    }
}

TEST_F(EditorTest, OpenAfterSaveAsToAnotherNameProposesTheLastOpenedFile) {
    const std::string first = Write("first.ppm", "a = 1;\n");
    Open(first);
    // The name has no extension on purpose: the path field must then show it with ".ppm" added.
    const std::string second = (home_ / "scripts" / "second").string();
    files_ = {second};
    palette_->OnSave();
    EXPECT_EQ(PathField(), second + ".ppm");
    gx::ClearFileDialogLog();
    files_ = {std::nullopt};
    palette_->OnOpen();
    const auto log = gx::FileDialogLog();
    ASSERT_EQ(log.size(), 1u);
    // Saving under another name changes the path shown but not the proposal, which is still the
    // file opened last.
    EXPECT_EQ(log[0].request.initialName, "first.ppm");
    EXPECT_EQ(log[0].request.folder, (home_ / "scripts").string());
}

// A file that is no script is refused with the file and the reason; the editor keeps its text and path.
TEST_F(EditorTest, OpenRefusesFilesThatAreNoScripts) {
    const std::string kept = Write("kept.ppm", "kept = 1;\n");
    Open(kept);
    // A NUL byte in the last block of a file of several blocks.
    std::string nul(1023 * 2 + 10, 'a');
    // The text is 1023 * 2 + 10 = 2056 characters long and the NUL lands at index 2053. That is
    // behind the first 2046, so a check of the opening part alone would miss it.
    nul[nul.size() - 3] = '\0';
    const std::string withNul = Write("nul.ppm", nul);
    // One byte more than 16 MiB, and all blanks, so that nothing but the size can be the reason
    // for refusing it.
    const std::string huge = Write("huge.ppm", std::string(16 * 1024 * 1024 + 1, ' '));
    // A folder that carries the script extension, so the name alone does not give it away.
    fs::create_directories(home_ / "scripts" / "folder.ppm");
    const struct {
        std::string path;
        const char* reason;
    } rows[] = {
        {(home_ / "scripts" / "missing.ppm").string(), "No such file or directory"},
        {(home_ / "scripts" / "folder.ppm").string(), "is a folder, not a script"},
        {withNul, "holds a NUL byte, not a script"},
        {huge, "too large"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        // Emptied for each row, so the one box expected below is the refusal of this file. The
        // kept script is unmodified, and no save prompt can mix in.
        gx::ClearMessageBoxLog();
        Open(row.path);
        EXPECT_EQ(Text(), "kept = 1;\n");
        EXPECT_EQ(PathField(), kept);
        const auto boxes = gx::MessageBoxLog();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find(row.path), std::string::npos) << boxes[0].text;
        EXPECT_NE(boxes[0].text.find(row.reason), std::string::npos) << boxes[0].text;
    }
}

// ---- Save ---------------------------------------------------------------------------------------------

TEST_F(EditorTest, SaveAlwaysAsksAndAFailedSaveKeepsPathAndChanges) {
    // Three saves in a row: one given up on an unmodified script, one that fails on a missing
    // folder, and one that succeeds. The path and the modified state may change with the last one
    // alone.
    const std::string script = Write("part.ppm", "a = 1;\n");
    Open(script);
    gx::ClearFileDialogLog();
    files_ = {std::nullopt};
    palette_->OnSave(); // not modified, with a path: the dialog all the same
    auto log = gx::FileDialogLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].request.save);
    EXPECT_EQ(log[0].request.initialName, script);
    EXPECT_EQ(log[0].request.flags & (OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY), DWORD(OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY));

    Type("b");
    ASSERT_TRUE(palette_->m_edit.GetModify());
    // The parent folder does not exist, so the file cannot be created whatever rights the test
    // runs with.
    const std::string unwritable = (home_ / "no-such-folder" / "part.ppm").string();
    gx::ClearMessageBoxLog();
    files_ = {unwritable};
    palette_->OnSave();
    EXPECT_FALSE(fs::exists(unwritable));
    EXPECT_EQ(PathField(), script + " *") << "the old path and the changes stay";
    EXPECT_TRUE(palette_->m_edit.GetModify());
    const auto boxes = gx::MessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(unwritable), std::string::npos);
    EXPECT_NE(boxes[0].text.find("No such file or directory"), std::string::npos) << boxes[0].text;

    // The same changes saved to a good path show that the failure left the editor able to save;
    // now the star and the modified flag go.
    files_ = {script};
    palette_->OnSave();
    EXPECT_EQ(PathField(), script);
    EXPECT_FALSE(palette_->m_edit.GetModify());
}

// ---- Play -------------------------------------------------------------------------------------------

TEST_F(EditorTest, PlayInsertsAPartUndoneInOneStep) {
    Open(Write("bracket.ppm", kBracket));
    palette_->OnPlay();
    const auto parts = Parts();
    ASSERT_EQ(parts.size(), 1u);
    // One graphic for each of the script's three lines and its arc; the two assignments draw
    // nothing.
    EXPECT_EQ(GraphicCount(parts[0]), 4);
    char name[64] = "";
    GraphicGetToolName(parts[0], name, sizeof name);
    EXPECT_STREQ(name, "bracket");
    // The palette remembers the new part by its id, which update mode later uses as the part to
    // replace.
    EXPECT_EQ(palette_->m_targetSymbolId, GraphicGetID(parts[0]));
    EXPECT_EQ(LastUndoTitle(), "Insert bracket Parametric Part");
    EXPECT_FALSE(IsWindowVisible(palette_->m_errorList.m_hWnd));
    // One undo has to take back the whole insertion. The host may drop the part from the list or
    // just clear its normal flag, and either passes.
    UndoEngineUndo(drawing_);
    EXPECT_TRUE(Parts().empty() || !(GraphicRecFlags(Parts()[0]) & GRAPHIC_FLAG_NORMAL));
}

TEST_F(EditorTest, ErrorsAreListedAndTheFirstMovesTheCaret) {
    const std::string lib = Write("lib.ppm", "\nbad = 1 / 0;\n");
    const std::string script = Write("bracket.ppm", std::string(kBracket) + "include \"lib.ppm\";\nq = 2 / 0;\n");
    (void)lib;
    Open(script);
    palette_->OnPlay();
    gx::PumpMessages();
    EXPECT_EQ(ErrorEntries(), (std::vector<std::string>{"bracket.ppm: 8", "lib.ppm: 2"}));
    EXPECT_TRUE(IsWindowVisible(palette_->m_errorList.m_hWnd));
    CHARRANGE caret{};
    palette_->m_edit.GetSel(caret);
    // LineFromChar counts from 0, so 7 is the line listed as 8.
    EXPECT_EQ(palette_->m_edit.LineFromChar(caret.cpMin), 7) << "the line of the current script";
    // The error line is drawn as an execution error: orange and bold.
    palette_->m_edit.SetSel(palette_->m_edit.LineIndex(7) + 1, palette_->m_edit.LineIndex(7) + 2);
    CHARFORMATA f{};
    f.cbSize = sizeof f;
    palette_->m_edit.GetSelectionCharFormat(f);
    EXPECT_EQ(f.crTextColor, PsmColourOfWord(512));
    EXPECT_TRUE(f.dwEffects & CFE_BOLD);
    EXPECT_EQ(Parts().size(), 1u) << "the statements without errors still make the part";

    // A double click on the entry of the current script puts the caret on its line again.
    palette_->m_edit.SetSel(0, 0);
    palette_->m_errorList.SetCurSel(0);
    // The notification is sent as the list box would send it to its parent, with control id and
    // code in one word and the window handle beside it.
    palette_->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PPM_ERRORS, LBN_DBLCLK),
                          reinterpret_cast<LPARAM>(palette_->m_errorList.m_hWnd));
    gx::PumpMessages();
    palette_->m_edit.GetSel(caret);
    EXPECT_EQ(palette_->m_edit.LineFromChar(caret.cpMin), 7);
    // A change of the script (a deletion) forgets its entries; the included file's stay.
    ::SetFocus(palette_->m_edit.m_hWnd);
    gx::PressKey(VK_DELETE);
    gx::PumpMessages();
    EXPECT_EQ(ErrorEntries(), (std::vector<std::string>{"lib.ppm: 2"}));
}

// Typing into the script that ran forgets its error entries and their colouring, as any other change
// does; the included file's entry stays.
TEST_F(EditorTest, TypingForgetsTheScriptsErrorsAndTheirColouring) {
    Write("lib.ppm", "\nbad = 1 / 0;\n");
    Open(Write("bracket.ppm", std::string(kBracket) + "include \"lib.ppm\";\nq = 2 / 0;\n"));
    palette_->OnPlay();
    gx::PumpMessages();
    ASSERT_EQ(ErrorEntries(), (std::vector<std::string>{"bracket.ppm: 8", "lib.ppm: 2"}));
    const auto errorColour = [this] {
        palette_->m_edit.SetSel(palette_->m_edit.LineIndex(7) + 1, palette_->m_edit.LineIndex(7) + 2);
        CHARFORMATA f{};
        f.cbSize = sizeof f;
        palette_->m_edit.GetSelectionCharFormat(f);
        return f.crTextColor == PsmColourOfWord(512) && (f.dwEffects & CFE_BOLD);
    };
    ASSERT_TRUE(errorColour());
    // The palette before and after the typing stays in the build's test-output/part_script_editor folder.
    const auto snapshot = [this](const char* name) {
        fs::create_directories(PSM_TEST_OUTPUT_DIR);
        ::InvalidateRect(palette_->m_hWnd, nullptr, TRUE);
        gx::PumpMessages();
        HBITMAP shot = gx::WindowSnapshot(palette_->m_hWnd);
        // In a lambda this leaves the lambda and not the test, so a missing picture is reported
        // and the checks after it still run.
        ASSERT_TRUE(shot);
        std::string error;
        EXPECT_TRUE(gx::SavePng(shot, std::string(PSM_TEST_OUTPUT_DIR) + "/" + name, &error)) << error;
        DeleteObject(shot);
    };
    snapshot("errors_before_typing.png");
    // A character typed at the start of the script.
    palette_->m_edit.SetSel(0, 0);
    Type("x");
    snapshot("errors_after_typing.png");
    // The script begins with "w = 40", so the typed character in front gives "xw ".
    EXPECT_EQ(Text().substr(0, 3), "xw ");
    EXPECT_EQ(ErrorEntries(), (std::vector<std::string>{"lib.ppm: 2"}));
    EXPECT_TRUE(IsWindowVisible(palette_->m_errorList.m_hWnd)) << "the included file's entry is still listed";
    EXPECT_FALSE(errorColour()) << "the line is no error of the script as it now reads";
    EXPECT_TRUE(palette_->m_edit.GetModify());
    // The last entry forgotten hides the list (the changes are not saved).
    buttons_ = {IDNO};
    // The typed "x" is unsaved, so this Open asks first, and the queued No lets it go on.
    Open(Write("one.ppm", "q = 2 / 0;\n"));
    palette_->OnPlay();
    gx::PumpMessages();
    ASSERT_EQ(ErrorEntries(), (std::vector<std::string>{"one.ppm: 1"}));
    palette_->m_edit.SetSel(0, 0);
    Type("x");
    EXPECT_TRUE(ErrorEntries().empty());
    EXPECT_FALSE(IsWindowVisible(palette_->m_errorList.m_hWnd));
}

TEST_F(EditorTest, ANewModifiedScriptRunsFromTemporaryFileZero) {
    char previous[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof previous, previous);
    // A script without a path gets the relative name Temp0.ppm, which lands in the current
    // directory. Moving into the test's folder keeps the file out of the directory the tests were
    // started from.
    SetCurrentDirectoryA((home_ / "scripts").string().c_str());
    Type("Line(Point(0, 0), Point(5, 0));");
    buttons_ = {IDNO};
    palette_->Run(TRUE, nullptr);
    // Restored before the first ASSERT, which would leave the test at once and keep the changed
    // directory for the tests that follow.
    SetCurrentDirectoryA(previous);
    ASSERT_EQ(Parts().size(), 1u);
    EXPECT_EQ(LastUndoTitle(), "Insert  Parametric Part") << "no file name";
    EXPECT_FALSE(fs::exists(home_ / "scripts" / "Temp0.ppm")) << "deleted after the run";
    EXPECT_EQ(PartScriptEditorDlg::TemporaryScriptPath(""), "Temp0.ppm");
}

TEST_F(EditorTest, TemporaryFilesTakeTheSmallestFreeNumber) {
    const std::string script = Write("part.ppm", "");
    Write("Temp0.ppm", "");
    // A folder takes its number just as a file does: 0 is a file, 1 a folder, so 2 is the first
    // free one.
    fs::create_directories(home_ / "scripts" / "Temp1.ppm");
    EXPECT_EQ(std::string(PartScriptEditorDlg::TemporaryScriptPath(script.c_str())),
              (home_ / "scripts" / "Temp2.ppm").string());
}

// A changed script that cannot be written where it would run is reported and nothing runs.
TEST_F(EditorTest, AnUnwritableTemporaryFileRunsNothing) {
    Open(Write("part.ppm", "Line(Point(0, 0), Point(5, 0));\n"));
    Type("x = 1;");
    // The path is set behind the palette's back to a folder that does not exist. The temporary
    // file belongs beside the script, so it cannot be written there.
    palette_->m_scriptPath = (home_ / "gone" / "part.ppm").string().c_str();
    gx::ClearMessageBoxLog();
    palette_->OnPlay();
    EXPECT_TRUE(Parts().empty());
    const auto boxes = gx::MessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find((home_ / "gone" / "Temp0.ppm").string()), std::string::npos) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find("Nothing was run"), std::string::npos);
}

// ---- update mode ------------------------------------------------------------------------------------

TEST_F(EditorTest, UpdateReplacesTheSelectedPartOrTheLastOne) {
    Open(Write("bracket.ppm", kBracket));
    palette_->OnPlay();
    // The mode is still insert, so the second Play adds another part instead of replacing the
    // first.
    palette_->OnPlay();
    auto parts = Parts();
    ASSERT_EQ(parts.size(), 2u);
    GraphicStruct* first = parts[0];
    GraphicStruct* last = parts[1];
    EXPECT_EQ(palette_->ToolTipText(ID_PPM_PLAY), "Insert Parametric Part");
    palette_->OnUpdateMode();
    // Play's tip depends on the mode and on there being a part to update; the two tips checked
    // next do not change.
    EXPECT_EQ(palette_->ToolTipText(ID_PPM_PLAY), "Update Parametric Part");
    EXPECT_EQ(palette_->ToolTipText(ID_PPM_NEW), "New");
    EXPECT_EQ(palette_->ToolTipText(ID_PPM_UPDATEMODE), "Set Add/Update Parametric Part mode");

    // The selected part wins over the one inserted last.
    GraphicSetSelected(first, 1);
    HostClearTestNotifications();
    // The listener is advised just around this one Play, and the slot calls are cleared, so what
    // is heard below comes from the update alone.
    const int cookie = HostAdviseTestListener(nullptr, {29});
    HostClearSlotCalls();
    palette_->OnPlay();
    HostUnadviseTestListener(cookie);
    EXPECT_FALSE(GraphicRecFlags(first) & GRAPHIC_FLAG_NORMAL) << "replaced";
    EXPECT_TRUE(GraphicRecFlags(last) & GRAPHIC_FLAG_NORMAL);
    parts = Parts();
    // The new part is found as the one that is neither of the two known before, because the
    // replaced part may still be in the list.
    GraphicStruct* made = nullptr;
    for (GraphicStruct* g : parts)
        if (g != first && g != last) made = g;
    ASSERT_TRUE(made);
    EXPECT_TRUE(GraphicGetSelected(made)) << "the new part takes the selection";
    EXPECT_EQ(palette_->m_targetSymbolId, GraphicGetID(made));
    const auto heard = HostTestNotifications();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].file, "PartScriptEditorDlg");
    EXPECT_EQ(heard[0].line, 2142);
    ASSERT_EQ(heard[0].args.size(), 3u);
    // The third argument names the part that was replaced, not the new one.
    EXPECT_EQ(heard[0].args[2].record, first);
    // Other slot calls may be logged as well; one call of slot 46 with 1 as its first argument is
    // enough.
    bool refreshed = false;
    for (const HostSlotCall& call : HostSlotCalls())
        if (call.slot == 46 && !call.args.empty() && call.args[0] == 1) refreshed = true;
    EXPECT_TRUE(refreshed);
    EXPECT_EQ(LastUndoTitle(), "Update bracket Parametric Part");

    // The remembered part deleted and nothing selected: a new part is inserted.
    GraphicSetSelected(made, 0);
    // Clearing the normal flag deletes the part as far as the palette is concerned. The remembered
    // id then no longer resolves, and ResolveTarget answers 0 although update mode is still on.
    GraphicSetNormal(made, 0);
    EXPECT_EQ(palette_->ResolveTarget(), 0);
    EXPECT_EQ(palette_->ToolTipText(ID_PPM_PLAY), "Insert Parametric Part");
    palette_->OnPlay();
    EXPECT_EQ(LastUndoTitle(), "Insert bracket Parametric Part");
    // The insertion becomes the new target, so a further Play in this mode has a part to replace
    // again.
    EXPECT_NE(palette_->m_targetSymbolId, 0);
}

// A script that makes nothing in update mode leaves the part it would have replaced, still the target.
TEST_F(EditorTest, AFailedUpdateKeepsTheOldPart) {
    const std::string script = Write("bracket.ppm", kBracket);
    Open(script);
    palette_->OnPlay();
    ASSERT_EQ(Parts().size(), 1u);
    GraphicStruct* old = Parts()[0];
    const LONG id = GraphicGetID(old);
    palette_->OnUpdateMode();
    // Both ends of the line are the same point, so the run has no syntax error and still makes no
    // graphic.
    palette_->m_edit.SetText("Line(Point(0, 0), Point(0, 0));\n"); // a syntax-clean run that makes nothing
    // Marked as changed, so that Play runs the text now in the editor and not the file on disk.
    palette_->m_edit.SetModify(TRUE);
    palette_->OnPlay();
    EXPECT_TRUE(GraphicRecFlags(old) & GRAPHIC_FLAG_NORMAL);
    EXPECT_EQ(Parts().size(), 1u);
    // The new id must not be stored before the new part exists, or a failed run would lose the
    // target.
    EXPECT_EQ(palette_->m_targetSymbolId, id);
    EXPECT_EQ(palette_->ResolveTarget(), id);
}

// ---- View Identifier and the status row ----------------------------------------------------------------

TEST_F(EditorTest, ViewIdentifierShowsEachKindOfValue) {
    // The first four lines assign a number, a text, a point and a graphic to one-letter names at
    // the start of the line. The last two lines use those values.
    Open(Write("values.ppm", "n = 2.5;\n"
                             "t = \"abc\";\n"
                             "p = Point(1, 2, 3);\n"
                             "g = Line(Point(0, 0), Point(n, 0));\n"
                             "Text(p, t);\n"
                             "SetProperties(g, \"Color\" = 255);\n"));
    const struct {
        int line;
        const char* shown;
    } rows[] = {
        {0, "Identifier: n = 2.500000"},
        {1, "Identifier: t = abc"},
        {2, "Identifier: p = Point(1.000, 2.000, 3.000)"},
        {3, "Identifier: g = PPM Symbol"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.shown);
        const LONG at = palette_->m_edit.LineIndex(row.line);
        palette_->m_edit.SetSel(at, at);
        palette_->OnViewIdentifier();
        ASSERT_TRUE(palette_->m_valueLabel);
        EXPECT_EQ(std::string(palette_->m_valueLabel), std::string("values.ppm|") + "ntpg"[row.line]);
        // Set again because viewing the identifier runs the script, and the status row reads the
        // identifier at the caret.
        palette_->m_edit.SetSel(at, at);
        palette_->RefreshStatus();
        EXPECT_EQ(Item(palette_->m_codeInfo.m_hWnd), row.shown);
        EXPECT_EQ(Item(palette_->m_line.m_hWnd), "Ln:" + std::to_string(row.line + 1));
        EXPECT_EQ(Item(palette_->m_column.m_hWnd), "Col:1");
    }
    // Another identifier than the one asked for shows no value; Play asks for none.
    const LONG at = palette_->m_edit.LineIndex(0);
    palette_->m_edit.SetSel(at, at);
    palette_->OnPlay();
    // Play runs without a wanted identifier and clears the label, so the status row falls back to
    // the bare name "n".
    EXPECT_EQ(palette_->m_valueLabel, nullptr);
    palette_->RefreshStatus();
    EXPECT_EQ(Item(palette_->m_codeInfo.m_hWnd), "Identifier: n");
}

TEST_F(EditorTest, TheErrorListGrowsUpToHalfTheEditor) {
    const int itemHeight = palette_->m_errorList.GetItemHeight(0);
    ASSERT_GT(itemHeight, 0);
    ::ShowWindow(palette_->m_errorList.m_hWnd, SW_SHOW);
    RECT client{};
    palette_->GetClientRect(&client);
    // The counts run from an empty list to one that is likely to outgrow the editor, so that both
    // branches of the height rule can be met.
    for (int entries : {0, 1, 3, 10, 40}) {
        SCOPED_TRACE(entries);
        palette_->m_errorList.ResetContent();
        for (int i = 0; i < entries; ++i) palette_->m_errorList.AddString("part.ppm: 1");
        palette_->Layout(client.right, client.bottom); // settle the editor's height for these entries
        RECT editor{};
        GetWindowRect(palette_->m_edit.m_hWnd, &editor);
        // The list's height is worked out from the editor's height before this call. That is why
        // the editor is measured after the first Layout and the list after the second.
        palette_->Layout(client.right, client.bottom);
        RECT list{};
        GetWindowRect(palette_->m_errorList.m_hWnd, &list);
        const int wanted = (entries + 1) * itemHeight;
        const int editorHeight = editor.bottom - editor.top;
        // One spare row is added to the entries. With rows of 16 and an editor of 200, 10 entries
        // want 176 and get it, while 40 want 656 and get 100.
        EXPECT_EQ(list.bottom - list.top, wanted < editorHeight ? wanted : editorHeight / 2);
        RECT status{};
        GetWindowRect(palette_->m_column.m_hWnd, &status);
        EXPECT_EQ(list.bottom, status.top - 5);
    }
}

// The status row at every width: the line and column statics keep to the right of the identifier
// toolbar (ending 10 pixels before the right edge where there is room), so no button covers "Ln:".
TEST_F(EditorTest, TheStatusRowNeverLiesUnderTheIdentifierToolbar) {
    // From a comfortable width down to one where toolbar and statics may not fit side by side.
    for (int width : {600, 260, 150, 90}) {
        SCOPED_TRACE(width);
        palette_->Layout(width, 300);
        // GetWindowRect answers screen coordinates; both corners are turned into the palette's
        // client coordinates, in which Layout's width is counted.
        auto box = [&](HWND w) {
            RECT r{};
            GetWindowRect(w, &r);
            POINT a{r.left, r.top}, b{r.right, r.bottom};
            ScreenToClient(palette_->m_hWnd, &a);
            ScreenToClient(palette_->m_hWnd, &b);
            return RECT{a.x, a.y, b.x, b.y};
        };
        const RECT bar = box(palette_->m_identifierBar.m_hWnd), line = box(palette_->m_line.m_hWnd),
                   column = box(palette_->m_column.m_hWnd);
        EXPECT_GE(line.left, bar.right + 5);
        EXPECT_GE(column.left, line.right + 5);
        // The right edge is fixed just when everything fits. With the bar ending at 60 and two
        // statics of 50, the sum is 180: at width 260 the column must end at 250, at 150 only the
        // gaps count.
        if (bar.right + 5 + (line.right - line.left) + 5 + (column.right - column.left) + 10 <= width) {
            EXPECT_EQ(column.right, width - 10);
        }
    }
}

// ---- the toolbars: tips and enabling ---------------------------------------------------------------

TEST_F(EditorTest, ToolbarTipsAndEnabling) {
    CToolBarEx& bar = palette_->m_mainBar;
    // GetButtonStyle wants a position, so the command id is turned into the button's index first.
    auto style = [&bar](UINT id) { return bar.GetButtonStyle(bar.CommandToIndex(id)); };
    // Called directly instead of waiting for idle time. FALSE leaves buttons without a handler as
    // they are.
    bar.OnUpdateCmdUI(palette_, FALSE);
    EXPECT_TRUE(style(ID_PPM_SAVE) & TBBS_DISABLED) << "nothing to save";
    EXPECT_TRUE(style(ID_PPM_PLAY) & TBBS_DISABLED) << "no script file";
    EXPECT_FALSE(style(ID_PPM_NEW) & TBBS_DISABLED);
    EXPECT_FALSE(style(ID_PPM_OPEN) & TBBS_DISABLED);
    Open(Write("bracket.ppm", kBracket));
    Type("x");
    palette_->OnUpdateMode();
    bar.OnUpdateCmdUI(palette_, FALSE);
    EXPECT_FALSE(style(ID_PPM_SAVE) & TBBS_DISABLED);
    EXPECT_FALSE(style(ID_PPM_PLAY) & TBBS_DISABLED);
    EXPECT_TRUE(style(ID_PPM_UPDATEMODE) & TBBS_CHECKED);
    // Without an active drawing there is nothing to play into.
    AppRecSetActiveDrawing(app_, nullptr);
    bar.OnUpdateCmdUI(palette_, FALSE);
    EXPECT_TRUE(style(ID_PPM_PLAY) & TBBS_DISABLED);
    // Put back so that the tips below are asked for with an active drawing, as in normal use.
    AppRecSetActiveDrawing(app_, drawing_);

    // The tip of the button under the mouse: its string, Play's by the mode and target.
    gx::ClearTooltipLog();
    RECT play{};
    bar.GetItemRect(bar.CommandToIndex(ID_PPM_PLAY), &play);
    RECT open{};
    bar.GetItemRect(bar.CommandToIndex(ID_PPM_OPEN), &open);
    // Going from Play straight to Open changes the hot button, so the bar must switch its tooltip
    // off and on to have the second text asked for.
    for (const RECT& r : {play, open}) {
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        bar.ClientToScreen(&p);
        gx::MouseMove(p);
        gx::PumpMessages();
        // Moves the test clock on so that the tip's delay can run out without real waiting.
        gx::AdvanceClock(500);
        gx::PumpMessages();
    }
    std::vector<std::string> texts;
    for (const gx::TooltipRecord& r : gx::TooltipLog()) texts.push_back(r.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Insert Parametric Part", "Open"})) << "no part to update yet";
}

// ---- the debug context -----------------------------------------------------------------------------

TEST(DebugContext, RecordsLinesByTheInnermostNamedFile) {
    // The context writes into these two containers, which the test owns: lines grouped by file
    // name, and the files entered but not yet left.
    PsmErrorMap errors;
    PsmFileStack files;
    CKVPSMDebugContext context(nullptr, &errors, &files);
    RValue message;
    context.error_line(message, 3); // before any file: not recorded
    context.enter_file("");
    context.error_line(message, 4); // an unnamed file: not recorded
    // The unnamed file has to be left like any other, or the stack would not match the calls that
    // follow.
    context.leave_file();
    context.enter_file("a.ppm");
    context.error_line(message, 1);
    context.enter_file("b.ppm");
    context.error_line(message, 2);
    context.leave_file();
    context.error_line(message, 5);
    EXPECT_EQ(errors, (PsmErrorMap{{"a.ppm", {1, 5}}, {"b.ppm", {2}}}));
    // a.ppm was entered and not left, so it is still on the stack at the end.
    EXPECT_EQ(files, (PsmFileStack{"a.ppm"}));
}

} // namespace psm_editor_test
