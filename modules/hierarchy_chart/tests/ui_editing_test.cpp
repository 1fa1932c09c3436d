// The editing page driven as a user: opening with and without a chart, the title mode and the
// buttons' states, captions edited in place, new nodes, deleting, the moves at their edges, dragging
// with the timers, the right-click menu, the style tabs with the preview, Next's pre-order rebuild
// and Back; the picture buttons' looks; large charts.
#include "editingpage.h"
#include "subpage.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <gxwin.h>
#include <hostfixture.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace hierarchy_chart;

namespace uiediting {

HINSTANCE Resources() {
    // Finds the module through the address of one of its own functions, so the right resources are
    // used whether the chart code sits in a library or in the test program.
    return gx::ModuleFromAddress(reinterpret_cast<const void*>(&ChartMetric));
}

ChartEntry Entry(const char* caption) {
    ChartEntry e;
    e.text1 = caption;
    return e;
}

// Board: Chair; Finance (Payroll, Audit); Operations.
std::unique_ptr<ChartNode> BoardChart() {
    auto root = std::make_unique<ChartNode>(Entry("Board"));
    // The numbers are neither in order nor without gaps, so the tests can tell a node that kept
    // its number from one that was numbered anew.
    root->Entry().number = 0;
    ChartNode* chair = root->AddChild(Entry("Chair"));
    chair->Entry().number = 7;
    ChartNode* finance = root->AddChild(Entry("Finance"));
    finance->Entry().number = 3;
    finance->Entry().text2 = "Second floor";
    finance->AddChild(Entry("Payroll"))->Entry().number = 9;
    finance->AddChild(Entry("Audit"))->Entry().number = 2;
    root->AddChild(Entry("Operations"))->Entry().number = 5;
    return root;
}

// The tree's labels: siblings by ',', a subtree in brackets; the selection marked with '*'.
std::string Labels(CTreeCtrl& tree, HTREEITEM parent = TVI_ROOT) {
    std::string out;
    HTREEITEM selected = tree.GetSelectedItem();
    // Recurses once for each level, so it is meant for small trees. Each level asks for the
    // selection afresh; with Operations selected the board reads
    // "Chair,Finance[Payroll,Audit],*Operations".
    for (HTREEITEM i = tree.GetChildItem(parent); i; i = tree.GetNextSiblingItem(i)) {
        if (!out.empty()) out += ",";
        out += (i == selected ? "*" : "") + std::string(static_cast<const char*>(tree.GetItemText(i)));
        if (tree.GetChildItem(i)) out += "[" + Labels(tree, i) + "]";
    }
    return out;
}

// The chart in pre-order: "number caption" with one '.' per level below the top.
std::string ChartText(const ChartNode& root) {
    std::string out;
    for (const ChartNode* n = root.FirstChild(); n; n = n->NextInPreorder(&root)) {
        int depth = 0;
        // Counts the ancestors below the root, so a top-level node gets no dot and Payroll, under
        // Finance, gets one. The root itself is left out, and a node without text 1 shows as "-".
        for (const ChartNode* p = n->Parent(); p != &root; p = p->Parent()) ++depth;
        if (!out.empty()) out += ";";
        out += std::string(static_cast<size_t>(depth), '.') + std::to_string(n->Entry().number) + " " +
               n->Entry().text1.value_or("-");
    }
    return out;
}

HTREEITEM Find(CMyTreeCtrl& tree, const char* label) {
    // The first match in pre-order wins, so a test should look up only labels that occur once. The
    // tree holds a cut label for a long caption, so the label given here has to be cut too.
    for (HTREEITEM i = tree.GetRootItem(); i; i = tree.NextInPreorder(i))
        if (tree.GetItemText(i) == label) return i;
    return nullptr;
}

// The middle of an item's label on the screen.
POINT LabelPoint(CTreeCtrl& tree, HTREEITEM item) {
    RECT r{};
    // TRUE asks for the rectangle of the label alone, without the indent and the button. The point
    // is turned into screen coordinates, as the mouse calls expect them.
    tree.GetItemRect(item, &r, TRUE);
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    tree.ClientToScreen(&p);
    return p;
}

POINT Offset(POINT p, int dx, int dy) {
    return POINT{p.x + dx, p.y + dy};
}

std::string ItemText(HWND dialog, int id) {
    char text[256] = "";
    GetWindowTextA(GetDlgItem(dialog, id), text, sizeof text);
    return text;
}

bool Enabled(HWND dialog, int id) {
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

// Which of Up, Down, Out, In, Child, Sibling, Delete are enabled.
std::string ButtonStates(HWND dialog) {
    std::string out;
    // The order is fixed and a disabled button leaves a dash, so "UD-ICSX" means that everything
    // but Out can be used.
    const std::pair<int, const char*> buttons[] = {{IDC_EDIT_NODE_UP, "U"},     {IDC_EDIT_NODE_DOWN, "D"},
                                                   {IDC_EDIT_NODE_OUT, "O"},    {IDC_EDIT_NODE_IN, "I"},
                                                   {IDC_EDIT_ADD_CHILD, "C"},   {IDC_EDIT_ADD_SIBLING, "S"},
                                                   {IDC_EDIT_DELETE, "X"}};
    for (const auto& [id, name] : buttons) out += Enabled(dialog, id) ? name : "-";
    return out;
}

std::filesystem::path OutputDir() {
    const std::filesystem::path dir(HIERARCHY_CHART_OUTPUT);
    std::filesystem::create_directories(dir);
    return dir;
}

// pngcheck reads the picture (skipped when it is missing, except under CI).
void CheckPng(const std::string& path) {
    if (!std::filesystem::exists("/usr/bin/pngcheck")) {
        if (std::getenv("CI")) ADD_FAILURE() << "pngcheck is missing";
        return;
    }
    EXPECT_EQ(std::system(("/usr/bin/pngcheck -q " + path + " > /dev/null").c_str()), 0) << path;
}

// The pixels of a window's client area as last painted, top row first (0x00RRGGBB).
struct Shot {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    // There is no range check, and a failed snapshot gives a picture of 0 by 0, so a test has to
    // know that the point lies inside.
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    bool operator==(const Shot&) const = default;
};
Shot Snapshot(HWND window) {
    Shot s;
    HBITMAP bitmap = gx::WindowSnapshot(window);
    DIBSECTION ds{};
    if (!bitmap || !gx::FlushBitmap(bitmap, &ds)) return s;
    s.width = ds.dsBm.bmWidth;
    s.height = ds.dsBm.bmHeight;
    for (int y = 0; y < s.height; ++y) {
        // The bitmap is stored bottom-up, so the top row is the last one in memory. Each pixel
        // lies there as blue, green, red and is turned round: the bytes 10, 20, 30 in hexadecimal
        // become 0x302010.
        const BYTE* row = static_cast<const BYTE*>(ds.dsBm.bmBits) + (s.height - 1 - y) * ds.dsBm.bmWidthBytes;
        for (int x = 0; x < s.width; ++x)
            s.pixels.push_back((uint32_t{row[x * 3 + 2]} << 16) | (uint32_t{row[x * 3 + 1]} << 8) | row[x * 3]);
    }
    DeleteObject(bitmap);
    return s;
}

class EditingPage : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // MFC looks for the dialog templates and strings in this module, so it has to be set
        // before a page is made.
        AfxSetResourceHandle(Resources());
        SetChartResourceModule(nullptr);
        SetChartMetric(false);
        // The logs are shared by all tests of the program; DeleteAsksFirst, for one, counts its
        // message boxes from here.
        gx::ClearMenuLog();
        gx::ClearMessageBoxLog();
        gx::ClearDialogLog();
    }
    void TearDown() override {
        // The responders hold references to locals of the test that set them, so they must be gone
        // before another test opens a dialog.
        gx::SetDialogResponder(nullptr);
        gx::SetMenuResponder(nullptr);
        gx::SetMessageBoxResponder(nullptr);
        // MFC normally throws away its temporary window objects when the message loop is idle.
        // They are dropped here by hand, before the host goes down.
        CWnd::DeleteTempMap();
        HostTest::TearDown();
    }
    // Runs the page with the user's steps; the page's answer.
    INT_PTR Run(CHierarchyChartDlg& page, const std::function<void(HWND)>& user) {
        // DoModal does not return until the dialog ends, so the user's steps run from the
        // responder once the dialog is up. The messages are pumped before them to finish the
        // opening and after them to carry out what they posted. The steps must end the dialog, by
        // a button or by EndDialog, or the test hangs.
        gx::SetDialogResponder([&](HWND dialog, const std::string&) {
            gx::PumpMessages();
            user(dialog);
            gx::PumpMessages();
        });
        return page.DoModal();
    }
    // Selects the item with the tree focused (title mode ends).
    static void Pick(CHierarchyChartDlg& page, const char* label) {
        // The focus comes first: while the title box has it the page is in title mode, and the
        // current entry is the root's whatever the tree shows.
        page.Tree().SetFocus();
        page.Tree().SelectItem(Find(page.Tree(), label));
        gx::PumpMessages();
    }
};

// ---- opening ------------------------------------------------------------------------------------------

TEST_F(EditingPage, OpensWithAChartInItsOrderAndInTitleMode) {
    auto chart = BoardChart();
    CHierarchyChartDlg page(chart.get());
    const INT_PTR answer = Run(page, [&](HWND d) {
        EXPECT_EQ(Labels(page.Tree()), "Chair,Finance[Payroll,Audit],Operations");
        EXPECT_EQ(ItemText(d, IDC_EDIT_TITLE), "Board");
        EXPECT_TRUE(page.TitleMode());
        EXPECT_EQ(GetFocus(), GetDlgItem(d, IDC_EDIT_TITLE));
        // In title mode the current entry is the chart's own root and not a copy, unlike the
        // entries behind the tree's items below.
        EXPECT_EQ(page.CurrentEntry(), &chart->Entry());
        EXPECT_EQ(page.Preview().Entry(), &chart->Entry());
        // The title has no siblings and no parent and cannot be deleted, so only Add Child is
        // left.
        EXPECT_EQ(ButtonStates(d), "----C--");
        // The tabs and the text page of the caption.
        EXPECT_EQ(page.Tab().GetItemCount(), 4);
        EXPECT_EQ(page.Tab().GetCurSel(), 0);
        ASSERT_NE(page.SubPage(), nullptr);
        EXPECT_NE(dynamic_cast<CTextSubPage*>(page.SubPage()), nullptr);
        EXPECT_TRUE(IsWindowVisible(page.SubPage()->m_hWnd));
        // Every item carries a copy of its node's entry.
        ChartEntry* finance = page.Tree().EntryOf(Find(page.Tree(), "Finance"));
        ASSERT_NE(finance, nullptr);
        EXPECT_EQ(finance->text2.value_or(""), "Second floor");
        EXPECT_NE(finance, &chart->FirstChild()->NextSibling()->Entry());

        // The tree takes the focus: title mode ends; the buttons follow the selection.
        Pick(page, "Finance");
        EXPECT_FALSE(page.TitleMode());
        EXPECT_EQ(page.CurrentEntry(), finance);
        EXPECT_EQ(page.Preview().Entry(), finance);
        EXPECT_EQ(ItemText(d, IDC_EDIT_TEXT2), "Second floor");
        // Finance is at the top level, so it cannot go Out, while its previous sibling Chair makes
        // In possible. Below, Chair as a first node loses Up and In, Audit as a last one loses
        // Down, and Payroll, a first child, can go Down and Out.
        EXPECT_EQ(ButtonStates(d), "UD-ICSX");
        Pick(page, "Chair");
        EXPECT_EQ(ButtonStates(d), "-D--CSX");
        Pick(page, "Audit");
        EXPECT_EQ(ButtonStates(d), "U-OICSX");
        Pick(page, "Payroll");
        EXPECT_EQ(ButtonStates(d), "-DO-CSX");
        // Showing a node does not make its absent texts present.
        EXPECT_FALSE(page.CurrentEntry()->text2.has_value());

        // Back to the title box: the root again, the selection cleared.
        SetFocus(GetDlgItem(d, IDC_EDIT_TITLE));
        gx::PumpMessages();
        EXPECT_TRUE(page.TitleMode());
        // Without a selection in the tree there is no doubt about what the style tabs change: it
        // is the title.
        EXPECT_EQ(page.Tree().GetSelectedItem(), nullptr);
        EXPECT_EQ(page.CurrentEntry(), &chart->Entry());
        EXPECT_EQ(ButtonStates(d), "----C--");
        gx::ClickDlgItem(d, IDCANCEL);
    });
    EXPECT_EQ(answer, IDCANCEL);
    // Cancel leaves both the nodes and their numbers as they came in.
    EXPECT_EQ(ChartText(*chart), "7 Chair;3 Finance;.9 Payroll;.2 Audit;5 Operations");
}

TEST_F(EditingPage, OpensWithoutAChartOnANewOne) {
    // Given no chart, the page makes its own. The test reads it through Chart() after the dialog
    // has closed, so the page object has to outlive the dialog.
    CHierarchyChartDlg page(nullptr);
    ASSERT_NE(page.Chart(), nullptr);
    EXPECT_EQ(page.Chart()->Entry().text1.value_or(""), "Organization Chart");
    const INT_PTR answer = Run(page, [&](HWND d) {
        EXPECT_EQ(Labels(page.Tree()), "");
        EXPECT_EQ(ItemText(d, IDC_EDIT_TITLE), "Organization Chart");
        // Add Child in title mode makes a top-level node, open for its caption.
        gx::ClickDlgItem(d, IDC_EDIT_ADD_CHILD);
        gx::PumpMessages();
        EXPECT_EQ(Labels(page.Tree()), "*New Caption");
        EXPECT_TRUE(page.LabelEditing());
        // The edit opens with its text selected, so typing replaces "New Caption" and is not added
        // to it.
        gx::TypeText("Director");
        gx::PressKey(VK_RETURN);
        gx::PumpMessages();
        EXPECT_FALSE(page.LabelEditing());
        gx::ClickDlgItem(d, IDOK);
    });
    EXPECT_EQ(answer, IDOK);
    // The new node has no number of its own, and in an empty chart the numbering starts at 1.
    EXPECT_EQ(ChartText(*page.Chart()), "1 Director");
}

// ---- captions, new nodes and deleting ----------------------------------------------------------------

TEST_F(EditingPage, CaptionsEditedInPlaceWithEnterAndEscape) {
    auto chart = BoardChart();
    CHierarchyChartDlg page(chart.get());
    const INT_PTR answer = Run(page, [&](HWND d) {
        Pick(page, "Operations");
        gx::PressKey(VK_F2);
        gx::PumpMessages();
        ASSERT_TRUE(page.LabelEditing());
        CEdit* edit = page.Tree().GetEditControl();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->SendMessage(EM_GETLIMITTEXT), kCaptionLimit);
        gx::TypeText("Ops");
        gx::PressKey(VK_RETURN); // the edit takes Enter: the page stays
        gx::PumpMessages();
        EXPECT_FALSE(page.LabelEditing());
        EXPECT_EQ(Labels(page.Tree()), "Chair,Finance[Payroll,Audit],*Ops");
        EXPECT_EQ(page.CurrentEntry()->text1.value_or(""), "Ops");
        // With the focus back in the tree, the next F2 reaches it without another click.
        EXPECT_EQ(GetFocus(), page.Tree().m_hWnd);

        // Escape cancels the edit and leaves the page open.
        gx::PressKey(VK_F2);
        gx::TypeText("Lost");
        gx::PressKey(VK_ESCAPE);
        gx::PumpMessages();
        EXPECT_FALSE(page.LabelEditing());
        EXPECT_EQ(Labels(page.Tree()), "Chair,Finance[Payroll,Audit],*Ops");

        // Next during an edit ends it, kept, and the page stays; Cancel during one cancels it.
        gx::PressKey(VK_F2);
        gx::TypeText("Operations East");
        gx::PumpMessages();
        // The first Next only ends the edit: the caption is kept and the dialog stays, which the
        // IsWindow check further down confirms.
        gx::ClickDlgItem(d, IDOK);
        gx::PumpMessages();
        EXPECT_FALSE(page.LabelEditing());
        EXPECT_EQ(Labels(page.Tree()), "Chair,Finance[Payroll,Audit],*Operations East");
        gx::PressKey(VK_F2);
        gx::TypeText("Nothing");
        gx::PumpMessages();
        ASSERT_TRUE(page.LabelEditing());
        gx::ClickDlgItem(d, IDCANCEL);
        gx::PumpMessages();
        EXPECT_FALSE(page.LabelEditing());
        EXPECT_EQ(Labels(page.Tree()), "Chair,Finance[Payroll,Audit],*Operations East");
        EXPECT_TRUE(IsWindow(d));
        // No label is being edited any more, so this time Next closes the page and writes the tree
        // back into the chart.
        gx::ClickDlgItem(d, IDOK);
    });
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(ChartText(*chart), "7 Chair;3 Finance;.9 Payroll;.2 Audit;5 Operations East");
}

TEST_F(EditingPage, NewNodesTakeTheirParentsStylesWithoutTexts2And3) {
    auto chart = BoardChart();
    // The title and Finance get different styles and one extra text each. That shows from which
    // parent a new node took its styles, and that the extra texts stayed behind.
    chart->Entry().style1.flags |= kTextBold;
    chart->Entry().text2 = "title line";
    ChartNode* finance = chart->FirstChild()->NextSibling();
    finance->Entry().box.flags = kShapeOval | kLineDashed;
    finance->Entry().text3 = "three";
    CHierarchyChartDlg page(chart.get());
    Run(page, [&](HWND d) {
        // Insert adds a child of the selection, captioned with string 5.
        Pick(page, "Finance");
        gx::PressKey(VK_INSERT);
        gx::PumpMessages();
        EXPECT_TRUE(page.LabelEditing());
        // Escape gives up the edit but not the node: it stays, under its first caption.
        gx::PressKey(VK_ESCAPE);
        gx::PumpMessages();
        EXPECT_EQ(Labels(page.Tree()), "Chair,Finance[Payroll,Audit,*New Caption],Operations");
        const ChartEntry* child = page.CurrentEntry();
        // The entry in the chart can stand for the one in the tree here, since nothing has changed
        // Finance's box since the page copied it.
        EXPECT_EQ(child->box, finance->Entry().box);
        EXPECT_FALSE(child->text2.has_value());
        EXPECT_FALSE(child->text3.has_value());
        EXPECT_EQ(child->text1.value_or(""), "New Caption");
        // Add Sibling of a top-level node: top level, the title's styles.
        Pick(page, "Chair");
        gx::ClickDlgItem(d, IDC_EDIT_ADD_SIBLING);
        gx::PumpMessages();
        gx::PressKey(VK_RETURN);
        gx::PumpMessages();
        EXPECT_EQ(Labels(page.Tree()), "Chair,Finance[Payroll,Audit,New Caption],Operations,*New Caption");
        // The parent of a top-level node is the root, so the sibling of Chair takes the title's
        // bold style and not Chair's own.
        EXPECT_EQ(page.CurrentEntry()->style1, chart->Entry().style1);
        EXPECT_FALSE(page.CurrentEntry()->text2.has_value());
        gx::ClickDlgItem(d, IDOK);
    });
    // Nodes that came with a number keep it. The two new ones go on from the highest, 9, in
    // pre-order, so the child of Finance gets 10 and the top-level node gets 11.
    EXPECT_EQ(ChartText(*chart), "7 Chair;3 Finance;.9 Payroll;.2 Audit;.10 New Caption;5 Operations;11 New Caption");
}

TEST_F(EditingPage, DeleteAsksFirst) {
    auto chart = BoardChart();
    CHierarchyChartDlg page(chart.get());
    int answer = IDNO;
    // The responder reads answer at the time of the question, so the same one says No to the
    // Delete key and Yes to the button.
    gx::SetMessageBoxResponder([&](HWND, const std::string&, const std::string&, UINT) { return answer; });
    Run(page, [&](HWND d) {
        Pick(page, "Finance");
        gx::PressKey(VK_DELETE);
        gx::PumpMessages();
        EXPECT_EQ(Labels(page.Tree()), "Chair,*Finance[Payroll,Audit],Operations");
        answer = IDYES;
        gx::ClickDlgItem(d, IDC_EDIT_DELETE);
        gx::PumpMessages();
        // Payroll and Audit went with Finance, and the selection moved on to the next sibling.
        EXPECT_EQ(Labels(page.Tree()), "Chair,*Operations");
        gx::ClickDlgItem(d, IDOK);
    });
    const auto log = gx::MessageBoxLog();
    // One question was asked for each attempt, the refused one included.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].text, "The item \"Finance\" and all its descendants will be deleted. Are you sure?");
    EXPECT_EQ(log[0].caption, "Warning");
    EXPECT_EQ(log[0].type, static_cast<UINT>(MB_ICONWARNING | MB_YESNO));
    EXPECT_EQ(ChartText(*chart), "7 Chair;5 Operations");
}

// ---- moves ---------------------------------------------------------------------------------------------

TEST_F(EditingPage, MovesAndTheirEdges) {
    auto chart = BoardChart();
    CHierarchyChartDlg page(chart.get());
    Run(page, [&](HWND d) {
        // One move: the node to select, the button to press and the labels expected afterwards.
        struct Step {
            const char* select;
            int button;
            const char* after;
        };
        // The steps build on each other, so each expected tree is the start of the next step and
        // their order matters. A node that goes In or Out is placed by its caption, but its new
        // siblings are not sorted: Chair goes before Payroll, while Payroll stays ahead of Audit.
        const Step steps[] = {
            // Up moves the previous sibling after the target; the target stays selected.
            {"Operations", IDC_EDIT_NODE_UP, "Chair,*Operations,Finance[Payroll,Audit]"},
            // Down moves the target after its next sibling, children in their order.
            {"Operations", IDC_EDIT_NODE_DOWN, "Chair,Finance[Payroll,Audit],*Operations"},
            {"Chair", IDC_EDIT_NODE_DOWN, "Finance[Payroll,Audit],*Chair,Operations"},
            // In: under the previous sibling, sorted among its new siblings.
            {"Chair", IDC_EDIT_NODE_IN, "Finance[*Chair,Payroll,Audit],Operations"},
            // In of a first child, Out of a top-level node and Up of a first one: nothing.
            {"Chair", IDC_EDIT_NODE_IN, "Finance[*Chair,Payroll,Audit],Operations"},
            {"Operations", IDC_EDIT_NODE_OUT, "Finance[Chair,Payroll,Audit],*Operations"},
            {"Finance", IDC_EDIT_NODE_UP, "*Finance[Chair,Payroll,Audit],Operations"},
            {"Operations", IDC_EDIT_NODE_DOWN, "Finance[Chair,Payroll,Audit],*Operations"},
            // Out: under the grandparent (the top level), sorted.
            {"Payroll", IDC_EDIT_NODE_OUT, "Finance[Chair,Audit],Operations,*Payroll"},
            {"Chair", IDC_EDIT_NODE_OUT, "*Chair,Finance[Audit],Operations,Payroll"},
        };
        for (const Step& s : steps) {
            Pick(page, s.select);
            gx::ClickDlgItem(d, s.button);
            gx::PumpMessages();
            EXPECT_EQ(Labels(page.Tree()), s.after) << s.select << " " << s.button;
        }
        gx::ClickDlgItem(d, IDOK);
    });
    // The numbers travel with the nodes: Payroll is still 9 at the top level, and Chair is still 7
    // after going in and out.
    EXPECT_EQ(ChartText(*chart), "7 Chair;3 Finance;.2 Audit;5 Operations;9 Payroll");
}

// A moved node's descendants keep their order (Up, Down, Out, In and drops alike).
TEST_F(EditingPage, SubtreeCopiesKeepTheChildrensOrder) {
    auto chart = std::make_unique<ChartNode>(Entry("Board"));
    chart->AddChild(Entry("Alpha"));
    ChartNode* zulu = chart->AddChild(Entry("Zulu"));
    // The captions run backwards on purpose: Yankee before Xray and Whiskey before Victor. A copy
    // that sorted the children or turned them round would show, and the third level proves that
    // the copy goes deeper than the direct children.
    ChartNode* yankee = zulu->AddChild(Entry("Yankee"));
    yankee->AddChild(Entry("Whiskey"));
    yankee->AddChild(Entry("Victor"));
    zulu->AddChild(Entry("Xray"));
    CHierarchyChartDlg page(chart.get());
    Run(page, [&](HWND d) {
        Pick(page, "Zulu");
        // Up on the last of two nodes is made by moving Alpha behind Zulu; Down and the other two
        // moves carry the whole Zulu subtree instead.
        gx::ClickDlgItem(d, IDC_EDIT_NODE_UP);
        EXPECT_EQ(Labels(page.Tree()), "*Zulu[Yankee[Whiskey,Victor],Xray],Alpha");
        gx::ClickDlgItem(d, IDC_EDIT_NODE_DOWN);
        EXPECT_EQ(Labels(page.Tree()), "Alpha,*Zulu[Yankee[Whiskey,Victor],Xray]");
        gx::ClickDlgItem(d, IDC_EDIT_NODE_IN);
        EXPECT_EQ(Labels(page.Tree()), "Alpha[*Zulu[Yankee[Whiskey,Victor],Xray]]");
        gx::ClickDlgItem(d, IDC_EDIT_NODE_OUT);
        EXPECT_EQ(Labels(page.Tree()), "Alpha,*Zulu[Yankee[Whiskey,Victor],Xray]");
        gx::ClickDlgItem(d, IDOK);
    });
    // None of these nodes came with a number, so Next numbers them 1 to 6 in pre-order.
    EXPECT_EQ(ChartText(*chart), "1 Alpha;2 Zulu;.3 Yankee;..4 Whiskey;..5 Victor;.6 Xray");
}

// ---- the right-click menu --------------------------------------------------------------------------------

TEST_F(EditingPage, RightClickMenuGreysWhatCannotBeDone) {
    auto chart = BoardChart();
    CHierarchyChartDlg page(chart.get());
    std::vector<std::string> menus;
    UINT choice = 0;
    // Stands for the user at the menu: it notes how the menu looked and returns the chosen
    // command. 0 means that the menu was closed without one.
    gx::SetMenuResponder([&](HMENU menu, UINT flags, POINT) {
        EXPECT_TRUE(flags & TPM_RIGHTBUTTON);
        menus.push_back(gx::DescribeMenu(menu));
        return choice;
    });
    gx::SetMessageBoxResponder([](HWND, const std::string&, const std::string&, UINT) { return IDYES; });
    Run(page, [&](HWND) {
        Pick(page, "Chair");
        // On Payroll (not selected): the menu works on Payroll; closed without a command.
        const POINT payroll = LabelPoint(page.Tree(), Find(page.Tree(), "Payroll"));
        gx::MouseDown(gx::MouseButton::Right, payroll);
        gx::MouseUp(gx::MouseButton::Right, payroll);
        gx::PumpMessages();
        ASSERT_EQ(menus.size(), 1u);
        // Payroll is a first child, so Up and In are grey, but it has a sibling below and a parent
        // that is not the root, so Down and Out are not. The states belong to Payroll although
        // Chair is selected.
        EXPECT_EQ(menus[0], "1001 Move Node Up (grayed)\n1002 Move Node Down\n-\n1003 Move Node Out\n"
                            "1004 Move Node In (grayed)\n-\n1007 Add Child\n1008 Add Sibling\n-\n1009 Delete...\n");
        // Delete chosen on Operations: the target is Operations, not the selection.
        choice = IDC_EDIT_DELETE;
        const POINT operations = LabelPoint(page.Tree(), Find(page.Tree(), "Operations"));
        gx::MouseDown(gx::MouseButton::Right, operations);
        gx::MouseUp(gx::MouseButton::Right, operations);
        gx::PumpMessages();
        ASSERT_EQ(menus.size(), 2u);
        // Operations is the last node of the top level, which rules out both Down and Out.
        EXPECT_NE(menus[1].find("1002 Move Node Down (grayed)"), std::string::npos);
        EXPECT_NE(menus[1].find("1003 Move Node Out (grayed)"), std::string::npos);
        // The selection stayed on Chair all along; the menu had a target of its own, and that is
        // cleared again once the command is done.
        EXPECT_EQ(Labels(page.Tree()), "*Chair,Finance[Payroll,Audit]");
        EXPECT_EQ(page.RightClickTarget(), nullptr);
        EXPECT_EQ(page.Tree().GetDropHilightItem(), nullptr);
        page.EndDialog(IDCANCEL);
    });
}

// ---- dragging ------------------------------------------------------------------------------------------

TEST_F(EditingPage, DropsOnOtherNodesOnlyAndTheImageFollows) {
    auto chart = BoardChart();
    CHierarchyChartDlg page(chart.get());
    Run(page, [&](HWND d) {
        CMyTreeCtrl& tree = page.Tree();
        Pick(page, "Operations");
        // Runs one whole drag and checks the state at its start, over the target and after the
        // release. The points are taken anew in each call, because an earlier drop may have moved
        // the rows.
        auto drag = [&](const char* from, const char* to) {
            const POINT a = LabelPoint(tree, Find(tree, from));
            const POINT b = LabelPoint(tree, Find(tree, to));
            gx::MouseDown(gx::MouseButton::Left, a);
            // A press alone does not start a drag; the mouse must first move a little way with the
            // button down, and six pixels are enough.
            gx::MouseMove(Offset(a, 0, 6), MK_LBUTTON);
            gx::PumpMessages();
            EXPECT_TRUE(tree.Dragging());
            const gx::DragImageInfo image = gx::DragImageState();
            EXPECT_TRUE(image.dragging);
            EXPECT_TRUE(image.shown);
            EXPECT_EQ(image.window, tree.m_hWnd);
            gx::MouseMove(b, MK_LBUTTON);
            gx::PumpMessages();
            // The target is highlighted even when the drop will be refused, as the first two drags
            // show.
            EXPECT_EQ(tree.GetDropHilightItem(), Find(tree, to));
            gx::MouseUp(gx::MouseButton::Left, b);
            gx::PumpMessages();
            EXPECT_FALSE(tree.Dragging());
            EXPECT_FALSE(gx::DragImageState().dragging);
            EXPECT_EQ(tree.GetDropHilightItem(), nullptr);
            // The capture has to be released with the drag, or the tree would go on receiving
            // mouse input meant for other windows.
            EXPECT_EQ(GetCapture(), nullptr);
        };
        // Onto itself and onto a descendant: nothing, with the "not allowed" cursor on the way.
        drag("Finance", "Finance");
        // A node dropped into its own subtree would cut that subtree off from the tree, so both
        // drops must leave the order alone. The selection stays on Operations too, so a drag does
        // not select.
        EXPECT_EQ(Labels(tree), "Chair,Finance[Payroll,Audit],*Operations");
        drag("Finance", "Audit");
        EXPECT_EQ(Labels(tree), "Chair,Finance[Payroll,Audit],*Operations");
        // Onto Chair: under it, its children in their order; Chair expands.
        drag("Finance", "Chair");
        // Finance arrives with both children, and the selection is still on Operations: a drop
        // moves a node without selecting it.
        EXPECT_EQ(Labels(tree), "Chair[Finance[Payroll,Audit]],*Operations");
        EXPECT_TRUE(tree.GetItemState(Find(tree, "Chair"), TVIS_EXPANDED) & TVIS_EXPANDED);
        gx::ClickDlgItem(d, IDOK);
    });
    EXPECT_EQ(ChartText(*chart), "7 Chair;.3 Finance;..9 Payroll;..2 Audit;5 Operations");
}

TEST_F(EditingPage, DragTimersScrollAndExpand) {
    auto chart = std::make_unique<ChartNode>(Entry("Board"));
    ChartNode* first = chart->AddChild(Entry("Unit 00"));
    first->AddChild(Entry("Inner"));
    // Forty units are more rows than the tree can show, which the scrolling needs. The two-digit
    // numbers keep each label unique for Find.
    for (int i = 1; i < 40; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "Unit %02d", i);
        chart->AddChild(Entry(name));
    }
    CHierarchyChartDlg page(chart.get());
    Run(page, [&](HWND) {
        CMyTreeCtrl& tree = page.Tree();
        HTREEITEM unit10 = Find(tree, "Unit 10");
        // Starting at Unit 05 leaves rows to scroll to in both directions and keeps Unit 10 in
        // view, where the drag begins.
        tree.SelectSetFirstVisible(Find(tree, "Unit 05"));
        gx::PumpMessages();
        RECT client{};
        tree.GetClientRect(&client);
        POINT top{client.right / 2, client.top}, bottom{client.right / 2, client.bottom};
        tree.ClientToScreen(&top);
        tree.ClientToScreen(&bottom);

        const POINT a = LabelPoint(tree, unit10);
        gx::MouseDown(gx::MouseButton::Left, a);
        gx::MouseMove(Offset(a, 0, 6), MK_LBUTTON);
        gx::PumpMessages();
        ASSERT_TRUE(tree.Dragging());
        EXPECT_EQ(GetCursor(), tree.DragCursor());

        // Far above the top: scroll up every 50 ms; nearer, every 100 and 200 ms.
        struct Case {
            int dy;
            UINT_PTR timer;
            DWORD elapse;
        };
        // One distance is tried for each speed in each direction, so the exact limits between the
        // speeds are left open. The three rows scrolled up are scrolled down again by the last
        // three cases.
        const Case cases[] = {{-50, kTimerScrollUp, 50},  {-30, kTimerScrollUp, 100}, {-5, kTimerScrollUp, 200},
                              {45, kTimerScrollDown, 50}, {25, kTimerScrollDown, 100}, {3, kTimerScrollDown, 200}};
        for (const Case& c : cases) {
            const POINT at = c.dy < 0 ? Offset(top, 0, c.dy) : Offset(bottom, 0, c.dy);
            gx::MouseMove(at, MK_LBUTTON);
            gx::PumpMessages();
            EXPECT_EQ(tree.RunningTimer(), c.timer) << c.dy;
            HTREEITEM before = tree.GetFirstVisibleItem();
            // The clock stops one millisecond short of the interval, when nothing may have moved,
            // and the last millisecond must then scroll exactly one row. For the 50 ms case that
            // is 49 and then 1.
            gx::AdvanceClock(c.elapse - 1);
            gx::PumpMessages();
            EXPECT_EQ(tree.GetFirstVisibleItem(), before) << c.dy;
            gx::AdvanceClock(1);
            gx::PumpMessages();
            HTREEITEM after = tree.GetFirstVisibleItem();
            EXPECT_EQ(after, c.timer == kTimerScrollUp ? tree.GetPrevVisibleItem(before) : tree.GetNextVisibleItem(before))
                << c.dy;
            // The drag image is taken away while the tree scrolls under it, so it has to be back
            // afterwards.
            EXPECT_TRUE(gx::DragImageState().shown);
        }
        // Beside the tree: "not allowed", no timer.
        RECT window{};
        tree.GetWindowRect(&window);
        gx::MouseMove(POINT{window.right + 20, (window.top + window.bottom) / 2}, MK_LBUTTON);
        gx::PumpMessages();
        EXPECT_EQ(tree.RunningTimer(), 0u);
        EXPECT_EQ(GetCursor(), tree.NoCursor());
        // Over Unit 00's button: it expands after 500 ms while the cursor stays.
        HTREEITEM unit00 = Find(tree, "Unit 00");
        EXPECT_TRUE(tree.GetItemState(unit00, TVIS_EXPANDED) & TVIS_EXPANDED); // the page opens expanded
        // The page opens with this node expanded, so it is collapsed by hand to give the timer
        // something to do.
        tree.Expand(unit00, TVE_COLLAPSE);
        tree.SelectSetFirstVisible(unit00);
        gx::PumpMessages();
        RECT row{};
        tree.GetItemRect(unit00, &row, FALSE);
        POINT button{-1, -1};
        // The button's place depends on the indent, so the row is searched from the left with hit
        // tests until one lands on it. The -1 in button.x marks that nothing has been found yet.
        for (int x = row.left; x < row.right && button.x < 0; ++x) {
            UINT flags = 0;
            if (tree.HitTest(CPoint(x, (row.top + row.bottom) / 2), &flags) == unit00 && (flags & TVHT_ONITEMBUTTON))
                button = POINT{x, (row.top + row.bottom) / 2};
        }
        ASSERT_GE(button.x, 0);
        tree.ClientToScreen(&button);
        gx::MouseMove(button, MK_LBUTTON);
        gx::PumpMessages();
        EXPECT_EQ(tree.RunningTimer(), kTimerExpand);
        gx::AdvanceClock(499);
        gx::PumpMessages();
        EXPECT_FALSE(tree.GetItemState(unit00, TVIS_EXPANDED) & TVIS_EXPANDED);
        gx::AdvanceClock(1);
        gx::PumpMessages();
        EXPECT_TRUE(tree.GetItemState(unit00, TVIS_EXPANDED) & TVIS_EXPANDED);
        // The timer must stop once it has fired, or it would go on working on the same node while
        // the cursor rests there.
        EXPECT_EQ(tree.RunningTimer(), 0u);
        // Released beside the tree: the drag ends, nothing moves.
        gx::MouseUp(gx::MouseButton::Left, POINT{window.right + 20, window.top + 5});
        gx::PumpMessages();
        EXPECT_FALSE(tree.Dragging());
        EXPECT_EQ(tree.RunningTimer(), 0u);
        // The release was outside the tree, so Inner is still under Unit 00 and Unit 10 still
        // follows Unit 09.
        EXPECT_EQ(tree.GetChildItem(unit00), Find(tree, "Inner"));
        EXPECT_EQ(tree.GetNextSiblingItem(Find(tree, "Unit 09")), unit10);
        page.EndDialog(IDCANCEL);
    });
}

// ---- style tabs, the preview, Next and Back --------------------------------------------------------------

TEST_F(EditingPage, StyleMessagesChangeTheCurrentEntryAndThePreview) {
    auto chart = BoardChart();
    CHierarchyChartDlg page(chart.get());
    Run(page, [&](HWND d) {
        Pick(page, "Chair");
        ChartEntry* chair = page.CurrentEntry();
        // Vertical and horizontal placement reach all three styles; the others the current tab's.
        SendMessageA(d, kMsgVertical, 2, 0);
        SendMessageA(d, kMsgHorizontal, 0, 0);
        for (const TextStyle* s : {&chair->style1, &chair->style2, &chair->style3})
            EXPECT_EQ(s->flags & (kTextVerticalMask | kTextHorizontalMask), uint32_t{kTextBottom | kTextLeft});
        // A click on "Text 2": the text page shows style 2.
        chair->style2.size = 24;
        RECT header{};
        page.Tab().GetItemRect(1, &header);
        POINT at{(header.left + header.right) / 2, (header.top + header.bottom) / 2};
        page.Tab().ClientToScreen(&at);
        gx::MouseDown(gx::MouseButton::Left, at);
        gx::MouseUp(gx::MouseButton::Left, at);
        gx::PumpMessages();
        ASSERT_EQ(page.Tab().GetCurSel(), 1);
        auto* text = dynamic_cast<CTextSubPage*>(page.SubPage());
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->m_size, 3);
        // The tree took the focus before the new page was made, whose font list takes it then.
        EXPECT_TRUE(IsChild(text->m_hWnd, GetFocus()));
        EXPECT_FALSE(page.TitleMode());
        // Put back to another size, so that the 24 checked below can only come from the message.
        chair->style2.size = 12;
        SendMessageA(d, kMsgTextFlags, kTextItalic, 0);
        SendMessageA(d, kMsgTextSize, 3, 0);
        EXPECT_EQ(chair->style2.flags & 7u, uint32_t{kTextItalic});
        EXPECT_EQ(chair->style2.size, 24u);
        // The second tab is open, so the italic flag went to style 2 and must not have reached
        // style 1.
        EXPECT_EQ(chair->style1.flags & 7u, 0u);
        // In title mode the messages change the root.
        SetFocus(GetDlgItem(d, IDC_EDIT_TITLE));
        gx::PumpMessages();
        // The pointer to Chair's entry is still good in title mode, which lets the test check that
        // the shadow changed on the root and nowhere else.
        SendMessageA(d, kMsgShadow, 0, 0);
        EXPECT_EQ(chart->Entry().box.shadow, 0);
        EXPECT_EQ(chair->box.shadow, 1);
        page.EndDialog(IDCANCEL);
    });
}

TEST_F(EditingPage, BackLeavesTheChartAsItWas) {
    auto chart = BoardChart();
    // A second chart built the same way is the yardstick, since the page works on the first one
    // directly.
    auto before = BoardChart();
    CHierarchyChartDlg page(chart.get());
    const INT_PTR answer = Run(page, [&](HWND d) {
        // The title typed and a node deleted: Back keeps none of it.
        SetWindowTextA(GetDlgItem(d, IDC_EDIT_TITLE), "Changed");
        // Typing in the title box writes to the chart at once and does not wait for Next, so Back
        // has to restore the old title itself.
        EXPECT_EQ(chart->Entry().text1.value_or(""), "Changed");
        Pick(page, "Chair");
        gx::SetMessageBoxResponder([](HWND, const std::string&, const std::string&, UINT) { return IDYES; });
        gx::ClickDlgItem(d, IDC_EDIT_DELETE);
        gx::ClickDlgItem(d, IDC_EDIT_BACK);
    });
    EXPECT_EQ(answer, IDC_EDIT_BACK);
    EXPECT_TRUE(SameTree(*chart, *before));
}

// Next cuts no caption: a text 1 longer than a label stays whole unless its caption was edited.
TEST_F(EditingPage, NextKeepsLongCaptionsWholeUnlessEdited) {
    // Both captions are longer than the 63 characters a label holds: 100 here and 94 in the next
    // one. Only the second is edited.
    const std::string longCaption(100, 'L');
    const std::string otherCaption = "Department of " + std::string(80, 'x');
    auto chart = std::make_unique<ChartNode>(Entry("Board"));
    chart->AddChild(Entry(longCaption.c_str()))->Entry().number = 40;
    chart->AddChild(Entry(otherCaption.c_str()))->Entry().number = 41;
    CHierarchyChartDlg page(chart.get());
    Run(page, [&](HWND d) {
        EXPECT_EQ(page.Tree().GetItemText(page.Tree().GetRootItem()), longCaption.substr(0, 63).c_str());
        Pick(page, otherCaption.substr(0, 63).c_str());
        gx::PressKey(VK_F2);
        // End drops the selection the edit starts with; without it the typed character would
        // replace the whole caption.
        gx::PressKey(VK_END);
        gx::TypeText("!");
        gx::PressKey(VK_BACK);
        gx::PressKey(VK_BACK);
        gx::PressKey(VK_RETURN);
        gx::PumpMessages();
        gx::ClickDlgItem(d, IDOK);
    });
    ASSERT_NE(chart->FirstChild(), nullptr);
    EXPECT_EQ(chart->FirstChild()->Entry().text1.value_or(""), longCaption);
    // The edit saw only the 63 characters of the label, and two backspaces leave 61. What lay
    // beyond the label is lost here, since an edited caption replaces the whole text 1.
    EXPECT_EQ(chart->FirstChild()->NextSibling()->Entry().text1.value_or(""), otherCaption.substr(0, 61)); // "!" refused at the limit
}

// ---- the user's story and the picture ------------------------------------------------------------------

TEST_F(EditingPage, AUserEditsTheBoardChart) {
    auto chart = BoardChart();
    gx::AddFontFace("Arial", ANSI_CHARSET); // the default face, listed on the text page
    CHierarchyChartDlg page(chart.get());
    // The test deletes through the menu, so both responders are fixed beforehand: any question is
    // answered with Yes, and the menu picks Delete.
    gx::SetMessageBoxResponder([](HWND, const std::string&, const std::string&, UINT) { return IDYES; });
    gx::SetMenuResponder([](HMENU, UINT, POINT) { return UINT{IDC_EDIT_DELETE}; });
    const INT_PTR answer = Run(page, [&](HWND d) {
        CMyTreeCtrl& tree = page.Tree();
        Pick(page, "Finance");
        // The picture: every node, the Caption tab, Finance's box in the preview.
        {
            const std::string path = (OutputDir() / "editing.png").string();
            HBITMAP shot = gx::WindowSnapshot(d);
            ASSERT_NE(shot, nullptr);
            std::string error;
            EXPECT_TRUE(gx::SavePng(shot, path, &error)) << error;
            DeleteObject(shot);
            CheckPng(path);
        }
        // F2, a new caption, Enter.
        Pick(page, "Operations");
        gx::PressKey(VK_F2);
        gx::TypeText("Works");
        gx::PressKey(VK_RETURN);
        gx::PumpMessages();
        // Finance dragged onto Chair.
        const POINT from = LabelPoint(tree, Find(tree, "Finance"));
        const POINT to = LabelPoint(tree, Find(tree, "Chair"));
        gx::MouseDown(gx::MouseButton::Left, from);
        gx::MouseMove(Offset(from, 0, 6), MK_LBUTTON);
        gx::MouseMove(to, MK_LBUTTON);
        gx::MouseUp(gx::MouseButton::Left, to);
        gx::PumpMessages();
        EXPECT_EQ(Labels(tree), "Chair[Finance[Payroll,Audit]],*Works");
        // Move Node Up on Works.
        gx::ClickDlgItem(d, IDC_EDIT_NODE_UP);
        gx::PumpMessages();
        // Chair was the previous sibling of Works, so Up put Chair behind it, together with all
        // that now hangs below.
        EXPECT_EQ(Labels(tree), "*Works,Chair[Finance[Payroll,Audit]]");
        // The right-click menu on Audit: Delete, Yes.
        const POINT audit = LabelPoint(tree, Find(tree, "Audit"));
        gx::MouseDown(gx::MouseButton::Right, audit);
        gx::MouseUp(gx::MouseButton::Right, audit);
        gx::PumpMessages();
        EXPECT_EQ(Labels(tree), "*Works,Chair[Finance[Payroll]]");
        // Bold on the Caption tab, then Oval on the Box tab, each in the preview.
        Pick(page, "Chair");
        ASSERT_NE(page.SubPage(), nullptr);
        // Bold cannot be seen in the pixels here, so the number of invalidations is taken before
        // the click and must have grown after it.
        const int paintsBefore = gx::Invalidations(page.Preview().m_hWnd).count;
        gx::ClickDlgItem(page.SubPage()->m_hWnd, IDC_SUB_BOLD);
        gx::PumpMessages();
        EXPECT_TRUE(page.CurrentEntry()->style1.flags & kTextBold);
        // The preview shows Chair's entry again, erased and drawn (the stand-in's fonts have one weight).
        EXPECT_EQ(page.Preview().Entry(), page.CurrentEntry());
        EXPECT_GT(gx::Invalidations(page.Preview().m_hWnd).count, paintsBefore);
        EXPECT_TRUE(gx::Invalidations(page.Preview().m_hWnd).erase);
        // Taken after Bold and before Oval, so a difference later on can only come from the change
        // of shape.
        const Shot bold = Snapshot(page.Preview().m_hWnd);
        RECT boxTab{};
        // The Box tab is the fourth, with index 3. The click goes through the mouse, so the tab
        // control reports the change to the page as it would for a user.
        page.Tab().GetItemRect(3, &boxTab);
        POINT tabPoint{(boxTab.left + boxTab.right) / 2, (boxTab.top + boxTab.bottom) / 2};
        page.Tab().ClientToScreen(&tabPoint);
        gx::MouseDown(gx::MouseButton::Left, tabPoint);
        gx::MouseUp(gx::MouseButton::Left, tabPoint);
        gx::PumpMessages();
        EXPECT_EQ(page.Tab().GetCurSel(), 3);
        ASSERT_NE(dynamic_cast<CBoxSubPage*>(page.SubPage()), nullptr);
        gx::ClickDlgItem(page.SubPage()->m_hWnd, IDC_SUB_OVAL);
        gx::PumpMessages();
        EXPECT_EQ(page.CurrentEntry()->box.flags & kShapeMask, uint32_t{kShapeOval});
        EXPECT_NE(Snapshot(page.Preview().m_hWnd), bold);
        // Next.
        gx::ClickDlgItem(d, IDOK);
    });
    gx::AddFontFace("", ANSI_CHARSET);
    EXPECT_EQ(answer, IDOK);
    // Works kept the number 5 that it had as Operations, and Audit's number 2 went with it.
    EXPECT_EQ(ChartText(*chart), "5 Works;7 Chair;.3 Finance;..9 Payroll");
    const ChartEntry& chair = chart->FirstChild()->NextSibling()->Entry();
    EXPECT_TRUE(chair.style1.flags & kTextBold);
    EXPECT_EQ(chair.box.flags & kShapeMask, uint32_t{kShapeOval});
}

// ---- the preview and the picture buttons ------------------------------------------------------------------

TEST_F(EditingPage, ThePreviewPaintsOnlyItsBackground) {
    auto chart = BoardChart();
    CHierarchyChartDlg page(chart.get());
    Run(page, [&](HWND) {
        Pick(page, "Chair");
        CMyPreview& preview = page.Preview();
        const Shot shown = Snapshot(preview.m_hWnd);
        ASSERT_GT(shown.width, 20);
        // A point near the corner lies outside the node's box, so it shows the ground and not the
        // node.
        EXPECT_EQ(shown.At(2, 2), 0xFFFFFFu); // white around the box
        bool ink = false;
        for (uint32_t p : shown.pixels) ink = ink || p == 0;
        EXPECT_TRUE(ink);
        // A paint without erasing draws nothing over what is there; the page's colour answer for it is the
        // null brush.
        RECT r{};
        preview.GetClientRect(&r);
        HDC dc = ::GetDC(preview.m_hWnd);
        // Painted over directly, behind the control's back, so that the next paints show whether
        // they draw anything.
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        ::ReleaseDC(preview.m_hWnd, dc);
        // FALSE asks for a paint without erasing. The black must survive it, while the same call
        // with TRUE brings the whole picture back: the preview is drawn when its background is
        // erased.
        preview.InvalidateRect(nullptr, FALSE);
        gx::PumpMessages();
        EXPECT_EQ(Snapshot(preview.m_hWnd).At(2, 2), 0u);
        preview.Invalidate(TRUE);
        gx::PumpMessages();
        EXPECT_EQ(Snapshot(preview.m_hWnd), shown);
        // The null brush keeps the dialog from filling the control's ground, which would wipe out
        // the picture.
        EXPECT_EQ(SendMessageA(page.m_hWnd, WM_CTLCOLORSTATIC, 0, reinterpret_cast<LPARAM>(preview.m_hWnd)),
                  reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH)));
        page.EndDialog(IDCANCEL);
    });
}

TEST_F(EditingPage, PictureButtonsLooks) {
    auto chart = BoardChart();
    CHierarchyChartDlg page(chart.get());
    Run(page, [&](HWND d) {
        // Finance can move up, so the button is enabled, and the focus is in the tree, so the
        // first picture shows the button without a focus rectangle.
        Pick(page, "Finance");
        HWND up = GetDlgItem(d, IDC_EDIT_NODE_UP);
        RECT r{};
        GetClientRect(up, &r);
        const int cx = (r.right - r.left) / 2;
        const uint32_t face = 0xC0C0C0, white = 0xFFFFFF, black = 0;
        // Released: raised (highlight at the top left), the arrow's tip black at the middle's column.
        Shot released = Snapshot(up);
        EXPECT_EQ(released.At(0, 0), white);
        EXPECT_EQ(released.At(r.right - 1, r.bottom - 1), black);
        EXPECT_EQ(released.At(2, 2), face);
        bool blackInside = false;
        // The rows next to the edge are left out, since the raised edge has black of its own and
        // would pass for the arrow.
        for (int y = 3; y < r.bottom - 3; ++y) blackInside = blackInside || released.At(cx, y) == black;
        EXPECT_TRUE(blackInside);
        // Pressed: sunken, the picture one pixel right and down.
        SendMessageA(up, BM_SETSTATE, TRUE, 0);
        Shot pressed = Snapshot(up);
        EXPECT_NE(pressed.At(0, 0), white);
        // Each pixel of the middle column is looked for one to the right and one down. The range
        // ends a row earlier than the inside check, so that y + 1 stays clear of the edge.
        for (int y = 4; y < r.bottom - 4; ++y)
            EXPECT_EQ(pressed.At(cx + 1, y + 1), released.At(cx, y)) << y;
        SendMessageA(up, BM_SETSTATE, FALSE, 0);
        // Focused: the default (framed in the window-frame colour), a focus rectangle inset 4; the
        // old default comes back when the focus leaves.
        SetFocus(up);
        gx::PumpMessages();
        EXPECT_EQ(LOWORD(SendMessageA(d, DM_GETDEFID, 0, 0)), IDC_EDIT_NODE_UP);
        // The button remembers the default it took over from, so that it can hand it back when it
        // loses the focus.
        EXPECT_EQ(page.Button(IDC_EDIT_NODE_UP).PreviousDefault(), static_cast<UINT>(IDOK));
        Shot focused = Snapshot(up);
        EXPECT_EQ(focused.At(0, 0), black);
        EXPECT_EQ(focused.At(cx, 0), black);
        int dotted = 0;
        // The focus rectangle is dotted and changes only some of the pixels in its row, so the
        // test counts differences from the released picture.
        for (int x = 4; x < r.right - 4; ++x) dotted += focused.At(x, 4) != released.At(x, 4);
        EXPECT_GT(dotted, 0);
        page.Tree().SetFocus();
        gx::PumpMessages();
        EXPECT_EQ(LOWORD(SendMessageA(d, DM_GETDEFID, 0, 0)), IDOK);
        EXPECT_EQ(GetWindowLongA(GetDlgItem(d, IDOK), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
        // Disabled: greyed and embossed, no black left, highlight and shadow pixels in the picture.
        Pick(page, "Chair");
        ASSERT_FALSE(IsWindowEnabled(up));
        Shot disabled = Snapshot(up);
        int shadow = 0, highlight = 0, darkest = 0;
        // Leaves out two pixels on each side, since the button's edge has highlight, shadow and
        // black pixels that would spoil all three counts.
        for (int y = 2; y < r.bottom - 2; ++y)
            for (int x = 2; x < r.right - 2; ++x) {
                shadow += disabled.At(x, y) == 0x808080;
                highlight += disabled.At(x, y) == white;
                darkest += disabled.At(x, y) == black;
            }
        EXPECT_GT(shadow, 0);
        EXPECT_GT(highlight, 0);
        EXPECT_EQ(darkest, 0);
        page.EndDialog(IDCANCEL);
    });
}

// ---- large charts ----------------------------------------------------------------------------------------

// The tree shows its vertical bar only while the chart's rows do not fit, and a click on the bar's
// down arrow scrolls it a row; the page's picture shows the bar.
TEST_F(EditingPage, ATallChartsTreeScrollsWithItsBar) {
    // One chart: the name shown in failures, how many nodes to add, and whether the tree should
    // then need its bar.
    struct Case {
        const char* name;
        int extra; // nodes added under the board's, 0 for the board alone
        bool bar;
    };
    for (const Case& c : {Case{"board", 0, false}, Case{"tall", 40, true}}) {
        SCOPED_TRACE(c.name);
        auto chart = BoardChart();
        // The numbers start at 100 and so stay clear of the board's own.
        for (int i = 0; i < c.extra; ++i)
            chart->AddChild(Entry(("Office " + std::to_string(i)).c_str()))->Entry().number = 100 + i;
        CHierarchyChartDlg page(chart.get());
        Run(page, [&](HWND d) {
            const HWND tree = page.Tree().m_hWnd;
            const int border = (GetWindowLongA(tree, GWL_STYLE) & WS_BORDER) ? 1 : 0;
            RECT outer{}, client{};
            GetWindowRect(tree, &outer);
            GetClientRect(tree, &client);
            // The bar takes 16 pixels from the client width, and the border one on each side where
            // the style has it. Without the bar the client area fills all that is left.
            EXPECT_EQ(client.right, outer.right - outer.left - 2 * border - (c.bar ? 16 : 0));
            // The bar's column in the page's picture: the track's light grey between the arrows.
            POINT corner{outer.right - border - 8, outer.top};
            ScreenToClient(d, &corner);
            const Shot shot = Snapshot(d);
            int track = 0;
            // Skips 16 pixels at each end, where the arrow buttons are. One pixel of track grey is
            // enough, as the thumb may cover part of the column.
            for (int y = corner.y + 16; y < corner.y + (outer.bottom - outer.top) - 16; ++y)
                track += shot.At(corner.x, y) == 0xE0E0E0u;
            EXPECT_EQ(track > 0, c.bar) << track;
            if (c.bar) {
                const std::string path = (OutputDir() / "editing-tall.png").string();
                HBITMAP picture = gx::WindowSnapshot(d);
                std::string error;
                EXPECT_TRUE(gx::SavePng(picture, path, &error)) << error;
                DeleteObject(picture);
                CheckPng(path);
                const HTREEITEM first = page.Tree().GetFirstVisibleItem();
                // The same distance from the right and from the bottom gives the middle of the
                // down arrow.
                const POINT down{outer.right - border - 8, outer.bottom - border - 8};
                gx::MouseDown(gx::MouseButton::Left, down);
                gx::MouseUp(gx::MouseButton::Left, down);
                gx::PumpMessages();
                EXPECT_EQ(page.Tree().GetFirstVisibleItem(), page.Tree().GetNextVisibleItem(first));
                // One click moves the bar's position by one row, in step with the first visible
                // item checked above.
                EXPECT_EQ(GetScrollPos(tree, SB_VERT), 1);
                EXPECT_NE(Snapshot(d), shot);
            }
            gx::ClickDlgItem(d, IDCANCEL);
        });
    }
}

TEST_F(EditingPage, LargeChartsFillTheTreeAndComeBackInPreorder) {
    struct Case {
        const char* name;
        bool chain;
    };
    for (const Case& c : {Case{"10^4 nodes", false}, Case{"10^4-deep chain", true}}) {
        auto chart = std::make_unique<ChartNode>(Entry("Board"));
        ChartNode* parent = chart.get();
        std::vector<ChartNode*> tops;
        // The chain hangs each node under the last. The other chart has 100 top-level nodes, and
        // the remaining 9900 are dealt out in turn, 99 to each: N100 goes under N0, N101 under N1.
        // Its pre-order therefore differs from the order of creation.
        for (int i = 0; i < 10000; ++i) {
            ChartNode* n = parent->AddChild(Entry(("N" + std::to_string(i)).c_str()));
            if (c.chain) {
                parent = n;
            } else {
                if (i < 100) tops.push_back(n);
                parent = i < 100 ? chart.get() : tops[static_cast<size_t>(i % 100)];
            }
        }
        const auto start = std::chrono::steady_clock::now();
        CHierarchyChartDlg page(chart.get());
        double filled = 0;
        const INT_PTR answer = Run(page, [&](HWND d) {
            // Read at the first of the user's steps, so it covers making the page and filling the
            // tree; the total adds Next's rebuild. Both times are printed and not checked, so a
            // slow machine does not fail the test.
            filled = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            EXPECT_EQ(page.Tree().GetCount(), 10000u) << c.name;
            gx::ClickDlgItem(d, IDOK);
        });
        const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("[ timing ] %s: opened in %.3f s, opened and rebuilt in %.3f s\n", c.name, filled, total);
        EXPECT_EQ(answer, IDOK);
        int32_t expected = 0;
        bool inOrder = true;
        size_t count = 0;
        for (const ChartNode* n = chart->FirstChild(); n; n = n->NextInPreorder(chart.get())) {
            // The nodes came without numbers, so after Next they must count from 1 upwards in
            // pre-order. The flag gathers the outcome, and a failure is reported once and not for
            // each of the 10000 nodes.
            inOrder = inOrder && n->Entry().number == ++expected;
            ++count;
        }
        EXPECT_EQ(count, 10000u) << c.name;
        EXPECT_TRUE(inOrder) << c.name;
    }
}

} // namespace uiediting
