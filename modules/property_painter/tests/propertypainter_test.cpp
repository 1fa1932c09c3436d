// The Format Painter on a small drawing (a short line and a circle with different pens and layers, two
// texts whose styles use different fonts): through the host's runner with the module loaded as the host
// loads it, and on the tool object for the transfer's rules, read from the set-property log and the
// notify and undo engines' logs.
#include "propertypainter.h"
#include "propertytree.h"
#include "tooltable.h"

#include <appapi.h>
#include <coredb/arcs.h>
#include <coredb/drawings.h>
#include <coredb/notify.h>
#include <coredb/properties.h>
#include <coredb/propertyextras.h>
#include <coredb/text.h>
#include <draggers/exports.h>
#include <gtest/gtest.h>
#include <hostfixture.h>
#include <hostframe.h>
#include <hosttools.h>
#include <notifymanager.h>
#include <propertymarks.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr LONG kLineColour = 1, kCircleColour = 5;

// Ids set on a graphic, in call order, from the set-property log.
std::vector<LONG> IdsSetOn(const std::vector<HostSetPropertyCall>& calls, GraphicStruct* graphic) {
    std::vector<LONG> ids;
    for (const HostSetPropertyCall& c : calls)
        if (c.graphic == graphic) ids.push_back(c.id);
    return ids;
}

// The codes NotifyEngineNotify was called with.
std::vector<int> NotifyCodes() {
    std::vector<int> codes;
    for (const HostDbCall& c : HostDbCalls())
        if (c.function == "NotifyEngineNotify") codes.push_back(c.mode);
    return codes;
}

// The normal children of the model space in order.
std::vector<GraphicStruct*> Graphics(DrawingStruct* drawing) {
    std::vector<GraphicStruct*> out;
    GraphicStruct* root = DrawingGetModelRoot(drawing);
    HostPosition pos = 0;
    for (GraphicStruct* g = GraphicFirst(root, &pos); g; g = GraphicNext(root, &pos))
        out.push_back(g);
    return out;
}

std::string UndoTitle(DrawingStruct* drawing) {
    char title[64] = "";
    UndoEngineGetStepTitle(drawing, 0, 0, title, sizeof title);
    return title;
}

class PainterTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        AppRecSetActiveDrawing(app_, drawing_);
        GraphicStruct* model = DrawingGetModelRoot(drawing_);
        const TableEntry l1 = LayerNew(drawing_, "Walls", 1, 0, 0, 0, 0);
        const TableEntry l2 = LayerNew(drawing_, "Doors", 1, 0, 0, 0, 0);
        line_ = GraphicNewEx(drawing_, 0, GRAPHIC_KIND_PLAIN);
        for (double x : {0.0, 4.0}) {
            VertexStruct* v = VertexNewEx(x, 0.0, 0.0);
            GraphicVertexAdd(line_, v);
            VertexDispose(&v);
        }
        GraphicSetPenColor(line_, kLineColour);
        GraphicSetPenWidth(line_, 0.5);
        GraphicSetLayer(line_, l1);
        GraphicSetHyperlink(line_, "http://example.invalid/wall");
        GraphicAdd(model, line_);
        circle_ = GraphicNewEx(drawing_, 0, GRAPHIC_KIND_ARC);
        ArcSetXYR(circle_, 10.0, 0.0, 0.0, 2.0);
        GraphicSetPenColor(circle_, kCircleColour);
        GraphicSetLayer(circle_, l2);
        GraphicAdd(model, circle_);
        window_ = HostOpenViewWindow(drawing_, 800, 600);
        HostClearDbCalls();
        HostTakeSetPropertyCalls();
    }
    void TearDown() override {
        HostToolRunner::Instance().EndAll();
        HostToolRunner::Instance().SetLogSink(nullptr);
        for (EDBaseDragger* d : tools_)
            EDDDDragger(d, 0);
        HostCloseViewWindows();
        library_.reset();
        DrawingTest::TearDown();
    }

    // The painter through the runner, the module loaded as the host loads it.
    HostToolRunner& Run() {
        HostToolLibrary::LoadResult r = HostToolLibrary::Load(PROPERTY_PAINTER_MODULE, app_);
        EXPECT_TRUE(r.library) << r.message;
        library_ = std::move(r.library);
        HostToolRunner& runner = HostToolRunner::Instance();
        runner.SetLogSink([this](const std::string& line) { log_.push_back(line); });
        EXPECT_TRUE(runner.Start(*library_, library_->FindTool("Format|Painter"), drawing_));
        return runner;
    }
    // The answer of the last logged call of `name`.
    long LastAnswer(const std::string& name) const {
        for (auto it = log_.rbegin(); it != log_.rend(); ++it)
            if (it->rfind(name + "(", 0) == 0) return std::stol(it->substr(it->rfind("-> ") + 3));
        return -1;
    }
    // The painter object itself, attached to the drawing.
    PropertyPainterDragger* Tool() {
        EDBaseDragger* d = EDDCDragger(1000, 1000 + kToolPainter, nullptr);
        tools_.push_back(d);
        EDDreset(d, drawing_);
        return static_cast<PropertyPainterDragger*>(d);
    }
    // A font of these metrics: ascent (m24), descent (m32), cap height (m16).
    TableEntry Font(double ascent, double descent, double cap) {
        const std::string name = "Font" + std::to_string(++fonts_);
        return HostRegisterFont(app_, name, HostFontMetrics{ascent, descent, cap, 0, 0});
    }
    // A text of the height in a new style of the font.
    GraphicStruct* Text(LONG style, TableEntry font, double height) {
        EXPECT_EQ(HostTextStyleNew(drawing_, style, "Style" + std::to_string(style), font), style);
        GraphicStruct* text = GraphicNewEx(drawing_, 0, GRAPHIC_KIND_TEXT);
        VertexStruct at{};
        TextSetVWHAEx(text, &at, 0.0, height, 0.0, "Ab", TEXT_JUST_LEFT);
        GraphicSetStyle(text, drawing_, style, 0, 0);
        GraphicAdd(DrawingGetModelRoot(drawing_), text);
        return text;
    }

    GraphicStruct* line_ = nullptr;
    GraphicStruct* circle_ = nullptr;
    HWND window_ = nullptr;
    std::unique_ptr<HostToolLibrary> library_;
    std::vector<std::string> log_;
    std::vector<EDBaseDragger*> tools_;
    int fonts_ = 0;
};

// ---- through the runner ----------------------------------------------------------------------------

TEST_F(PainterTest, TheLinePaintsTheCircleInOneUndoStepAndUndoGivesTheCircleBack) {
    HostToolRunner& runner = Run();
    EXPECT_EQ(runner.Prompt(), "Select the source object");
    runner.Point(2.0, 0.0, 0.0, true); // on the line
    EXPECT_EQ(LastAnswer("EDDnextpoint"), PropertyPainterDragger::kPickAnswer);
    EXPECT_EQ(runner.Prompt(), "Select the object to be painted");
    EXPECT_TRUE(GraphicGetSelected(line_));
    EXPECT_TRUE(HostTakeSetPropertyCalls().empty()); // picking the source sets nothing
    HostClearDbCalls();
    const int steps = UndoEngineGetStepCount(drawing_, 0);
    runner.Point(12.0, 0.0, 0.0, true); // on the circle
    EXPECT_TRUE(runner.Running());

    const std::vector<GraphicStruct*> after = Graphics(drawing_);
    ASSERT_EQ(after.size(), 2u);
    GraphicStruct* painted = after[1];
    EXPECT_NE(painted, circle_);
    EXPECT_FALSE(GraphicRecFlags(circle_) & GRAPHIC_FLAG_NORMAL);
    EXPECT_EQ(GraphicRecKind(painted), GRAPHIC_KIND_ARC);
    EXPECT_EQ(GraphicGetPenColor(painted), kLineColour);
    EXPECT_EQ(GraphicGetLayer(painted), GraphicGetLayer(line_));
    EXPECT_DOUBLE_EQ(GraphicGetPenWidth(painted), 0.5);
    // What the circle and the line both offer and the service marks, and the hyperlink the circle lacked;
    // never the brush (the line has none) nor the geometry ids.
    std::vector<LONG> ids = IdsSetOn(HostTakeSetPropertyCalls(), painted);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<LONG>{1, 2, 3, 4, 5, 41}));
    char* link = nullptr;
    EXPECT_GT(GraphicGetHyperlink(painted, &link), 0);
    delete[] link;
    // One step, "Format Painter", around the deletion and the insertion; then the painted notice.
    EXPECT_EQ(UndoEngineGetStepCount(drawing_, 0), steps + 1);
    EXPECT_EQ(UndoTitle(drawing_), "Format Painter");
    EXPECT_EQ(NotifyCodes(), (std::vector<int>{NOTIFY_CODE_GRAPHIC_DELETED, NOTIFY_CODE_GRAPHIC_ADDED, 47}));
    // The source stays held and selected: a second paint is another step.
    EXPECT_TRUE(GraphicGetSelected(line_));

    UndoEngineUndo(drawing_);
    EXPECT_EQ(Graphics(drawing_), (std::vector<GraphicStruct*>{line_, circle_}));
    EXPECT_EQ(GraphicGetPenColor(circle_), kCircleColour);
}

TEST_F(PainterTest, PicksThatPaintNothing) {
    HostToolRunner& runner = Run();
    runner.Point(30.0, 30.0, 0.0, true); // nothing under the cursor
    EXPECT_EQ(runner.Prompt(), "Select the source object");
    runner.Point(2.0, 0.0, 0.0, true);
    runner.Point(1.0, 0.0, 0.0, true); // the source again
    runner.Point(30.0, 30.0, 0.0, true);
    EXPECT_EQ(LastAnswer("EDDnextpoint"), PropertyPainterDragger::kPickAnswer);
    EXPECT_EQ(Graphics(drawing_), (std::vector<GraphicStruct*>{line_, circle_}));
    EXPECT_TRUE(HostTakeSetPropertyCalls().empty());
}

// A source whose graphic is no longer there is dropped at the next pick, and nothing is painted.
TEST_F(PainterTest, ASourceThatWentIsDroppedAndNothingIsPainted) {
    HostToolRunner& runner = Run();
    runner.Point(2.0, 0.0, 0.0, true);
    GraphicSetNormal(line_, 0); // its creation undone, say
    runner.Point(12.0, 0.0, 0.0, true);
    EXPECT_EQ(Graphics(drawing_), (std::vector<GraphicStruct*>{circle_}));
    EXPECT_EQ(GraphicGetPenColor(circle_), kCircleColour);
    EXPECT_TRUE(HostTakeSetPropertyCalls().empty());
    EXPECT_FALSE(GraphicGetSelected(line_));
    EXPECT_EQ(runner.Prompt(), "Select the source object");
    // The next pick takes a new source.
    runner.Point(12.0, 0.0, 0.0, true);
    EXPECT_EQ(runner.Prompt(), "Select the object to be painted");
    EXPECT_TRUE(GraphicGetSelected(circle_));
}

TEST_F(PainterTest, EscapeDropsTheSourceThenEndsTheTool) {
    HostToolRunner& runner = Run();
    runner.Point(2.0, 0.0, 0.0, true);
    runner.Escape();
    EXPECT_EQ(LastAnswer("EDDcancel"), PropertyPainterDragger::kCancelSource);
    EXPECT_FALSE(GraphicGetSelected(line_));
    EXPECT_TRUE(runner.Running());
    runner.Escape(); // nothing to cancel: the tool ends
    EXPECT_FALSE(runner.Running());
}

TEST_F(PainterTest, WithoutTheServiceNothingIsCopied) {
    HostSetPropertyMarkService(app_, false);
    HostToolRunner& runner = Run();
    runner.Point(2.0, 0.0, 0.0, true);
    runner.Point(12.0, 0.0, 0.0, true);
    const std::vector<GraphicStruct*> after = Graphics(drawing_);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(GraphicGetPenColor(after[1]), kCircleColour);
    EXPECT_TRUE(IdsSetOn(HostTakeSetPropertyCalls(), after[1]).empty());
}

// A frame that keeps the pane messages it receives: 4529's record as it was, 4530's command id.
struct PaneMessage {
    UINT message;
    WPARAM wParam;
    std::string title;
    DWORD style;
    LONG width, height, commandId;
    HWND window;
};
std::vector<PaneMessage> g_paneMessages;

LRESULT CALLBACK PaneFrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == HOST_MSG_DOCK_PANE && lParam) {
        const auto* r = reinterpret_cast<const DockPaneRecord*>(lParam);
        g_paneMessages.push_back({message, wParam, r->title, r->style, r->width, r->height, r->commandId,
                                  HostDwordToWindow(r->window)});
        return 1;
    }
    if (message == HOST_MSG_REMOVE_PANE) {
        g_paneMessages.push_back({message, wParam, "", 0, 0, 0, LONG(lParam), nullptr});
        return 1;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The pane: docked at the first source with the tree of its properties, its checks written back when
// the source goes, removed when the palette is switched off.
TEST_F(PainterTest, TheMarksPaneIsDockedFilledWrittenBackAndRemoved) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = &PaneFrameProc;
    wc.lpszClassName = "PainterPaneFrame";
    RegisterClassA(&wc);
    HWND frame = CreateWindowExA(0, "PainterPaneFrame", "frame", 0, 0, 0, 400, 400, nullptr, nullptr, nullptr, nullptr);
    g_paneMessages.clear();
    EDBaseDragger* tool = EDDCDragger(1000, 1000 + kToolPainter, nullptr);
    tools_.push_back(tool);
    EDDSetMainFrameWnd(tool, frame);
    EDDreset(tool, drawing_);
    auto* d = static_cast<PropertyPainterDragger*>(tool);
    EXPECT_EQ(d->Pane(), nullptr);
    d->OnPick(2.0, 0.0, 0.0);
    ASSERT_NE(d->Pane(), nullptr);
    const HWND pane = d->Pane()->GetSafeHwnd();
    ASSERT_EQ(g_paneMessages.size(), 1u);
    const PaneMessage& dock = g_paneMessages[0];
    EXPECT_EQ(dock.message, UINT(HOST_MSG_DOCK_PANE));
    EXPECT_EQ(dock.wParam, 0u);
    EXPECT_EQ(dock.title, "Format Painter");
    EXPECT_EQ(dock.style, 20498u);
    EXPECT_EQ(dock.width, 150);
    EXPECT_EQ(dock.height, 250);
    EXPECT_EQ(dock.window, pane);
    EXPECT_EQ(dock.commandId, 1000);
    EXPECT_EQ(GetParent(pane), frame);
    EXPECT_EQ(GetDlgCtrlID(pane), 10001);
    char text[64] = "";
    GetWindowTextA(pane, text, sizeof text);
    EXPECT_STREQ(text, "Format Painter");
    const LONG style = GetWindowLongA(pane, GWL_STYLE);
    EXPECT_EQ(style & (TVS_CHECKBOXES | TVS_HASBUTTONS | WS_BORDER), TVS_CHECKBOXES | TVS_HASBUTTONS | WS_BORDER);
    EXPECT_EQ(GetWindowLongA(pane, GWL_EXSTYLE) & (WS_EX_STATICEDGE | WS_EX_CLIENTEDGE),
              WS_EX_STATICEDGE | WS_EX_CLIENTEDGE);
    EXPECT_NE(SendMessageA(pane, WM_GETFONT, 0, 0), 0);
    // The line's groups: the pen's three properties and the layer.
    EXPECT_EQ(d->Pane()->GetCount(), 6u);
    HostTakePropertyMarkWrites(app_);
    // A cancel writes the pane's checks back and empties it; the pane stays docked.
    d->Cancel();
    EXPECT_FALSE(HostTakePropertyMarkWrites(app_).empty());
    EXPECT_EQ(d->Pane()->GetCount(), 0u);
    EXPECT_EQ(g_paneMessages.size(), 1u);
    // Palette off: removed.
    EXPECT_EQ(d->OnLocalMenu(0, 100, 0, 0), 65);
    EXPECT_EQ(d->Pane(), nullptr);
    EXPECT_FALSE(IsWindow(pane));
    ASSERT_EQ(g_paneMessages.size(), 2u);
    EXPECT_EQ(g_paneMessages[1].message, UINT(HOST_MSG_REMOVE_PANE));
    EXPECT_EQ(g_paneMessages[1].wParam, 1u);
    EXPECT_EQ(g_paneMessages[1].commandId, 1000);
    // Picks without the palette show no pane.
    d->OnPick(2.0, 0.0, 0.0);
    EXPECT_EQ(d->Pane(), nullptr);
    EXPECT_EQ(g_paneMessages.size(), 2u);
    EDDDDragger(tool, 0);
    tools_.clear();
    DestroyWindow(frame);
}

// ---- on the tool object ------------------------------------------------------------------------------

TEST_F(PainterTest, AnswersOfCancelAndReset) {
    PropertyPainterDragger* d = Tool();
    // Cancel: 1 without a source, 0x43 with one; 0x4000 more while the drawing has no graphic.
    EXPECT_EQ(d->Cancel(), 1);
    d->OnPick(2.0, 0.0, 0.0);
    ASSERT_EQ(d->Source(), line_);
    EXPECT_EQ(d->CanCancel(), 1);
    EXPECT_EQ(d->CurrentCursor(), 1136);
    EXPECT_EQ(d->AllowsUndo(), 0);
    // The same drawing with a normal source: 3, the source kept.
    EXPECT_EQ(d->Reset(drawing_), 3);
    EXPECT_EQ(d->Source(), line_);
    EXPECT_EQ(d->Cancel(), 0x43);
    EXPECT_EQ(d->Source(), nullptr);
    EXPECT_EQ(d->CurrentCursor(), 32512);
    EXPECT_EQ(d->AllowsUndo(), 1);
    // A source that went: Reset cancels and leaves (2 added).
    d->OnPick(2.0, 0.0, 0.0);
    GraphicSetNormal(line_, 0);
    EXPECT_EQ(d->Reset(drawing_) & 0x43, 0x43);
    EXPECT_EQ(d->Source(), nullptr);
    GraphicSetNormal(circle_, 0);
    EXPECT_EQ(d->Cancel(), 1 | 0x4000);
    EXPECT_TRUE(d->Reset(drawing_) & 0x4000);
}

TEST_F(PainterTest, LocalMenuByStateAndItsHelpIds) {
    PropertyPainterDragger* d = Tool();
    auto menu = [d] {
        std::vector<int> items{d->GetFirstLMIDS()};
        for (int id = d->GetNextLMIDS(); id; id = d->GetNextLMIDS())
            items.push_back(id);
        return items;
    };
    const int checked = TOOL_LM_CHECKED, grey = TOOL_LM_GRAYED;
    EXPECT_EQ(menu(), (std::vector<int>{100 | checked}));
    d->OnPick(2.0, 0.0, 0.0);
    EXPECT_EQ(menu(), (std::vector<int>{109, 100 | checked, 102, 103}));
    EXPECT_EQ(d->OnLocalMenu(0, 100, 0, 0), 65); // palette off
    EXPECT_EQ(menu(), (std::vector<int>{109, 100, 101, 102}));
    EXPECT_EQ(d->OnLocalMenu(0, 100, 0, 0), 65);
    EXPECT_EQ(d->OnLocalMenu(0, 104, 0, 0), 0);
    // A group (kind 7) or an insert (17) as the source greys the preset.
    GraphicStruct* group = GraphicNewEx(drawing_, 0, GRAPHIC_KIND_GROUP);
    d->m_source = group;
    EXPECT_EQ(menu().front(), 109 | grey);
    d->m_source = nullptr;
    GraphicDispose(&group);
    struct Row {
        int hostId, help;
    };
    for (const Row& r : {Row{1, 29703}, Row{2, 29700}, Row{3, 29701}, Row{4, 29702}, Row{5, 0}, Row{0, 0}})
        EXPECT_EQ(d->GetLMHelpID(r.hostId), r.help) << r.hostId;
    EXPECT_EQ(d->GetHelpID(), 100695);
}

TEST_F(PainterTest, MarkAllAndUnmarkAllWriteTheServiceAndTheMap) {
    PropertyPainterDragger* d = Tool();
    d->SetAllMarks(0); // an empty map: nothing
    EXPECT_TRUE(HostTakePropertyMarkWrites(app_).empty());
    d->OnPick(2.0, 0.0, 0.0);
    d->SetAllMarks(0);
    LONG mark = -1;
    EXPECT_TRUE(d->Marks().Lookup(1, mark));
    EXPECT_EQ(mark, 0);
    EXPECT_TRUE(d->Marks().Lookup(4, mark)); // the service does not know the pen scale: left as it is
    EXPECT_EQ(mark, 1);
    const std::vector<HostPropertyMarkGroup> groups = HostPropertyMarkGroups(app_);
    EXPECT_EQ(groups[0].items[0].flags, 0u);
    EXPECT_EQ(groups[1].items[0].flags, 0u);
    EXPECT_EQ(groups[3].items[0].flags, 1u); // a text height the line does not offer keeps its mark
    // Groups are all already unmarked: only the items were written.
    for (const std::string& w : HostTakePropertyMarkWrites(app_))
        EXPECT_EQ(w.rfind("SetItemFlags", 0), 0u) << w;
    d->SetAllMarks(1);
    EXPECT_EQ(HostPropertyMarkGroups(app_)[2].flags, 1u);
    EXPECT_TRUE(d->Marks().Lookup(1, mark));
    EXPECT_EQ(mark, 1);
}

TEST_F(PainterTest, AnUnmarkedPropertyIsNotCopied) {
    std::vector<HostPropertyMarkGroup> groups = HostDefaultPropertyMarkGroups(app_);
    groups[1].items[0].flags = 0; // the layer
    HostSetPropertyMarkGroups(app_, groups);
    PropertyPainterDragger* d = Tool();
    d->OnPick(2.0, 0.0, 0.0);
    GraphicStruct* painted = d->PaintGraphic(circle_, line_, 1);
    ASSERT_NE(painted, nullptr);
    const std::vector<LONG> ids = IdsSetOn(HostTakeSetPropertyCalls(), painted);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), HOST_PROPERTY_LAYER), 0);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), HOST_PROPERTY_PEN_COLOR), 1);
    EXPECT_EQ(GraphicGetLayer(painted), GraphicGetLayer(circle_));
    GraphicDispose(&painted);
    // A graphic outside every drawing takes the source's drawing for the call (the layer is set by its
    // name there) and is outside again after it.
    GraphicStruct* free = GraphicNewEx(nullptr, 0, GRAPHIC_KIND_ARC);
    ArcSetXYR(free, 0.0, 5.0, 0.0, 1.0);
    groups[1].items[0].flags = 1;
    HostSetPropertyMarkGroups(app_, groups);
    d->Marks().RemoveAll();
    d->CollectMarks(line_, d->Marks());
    EXPECT_EQ(d->TransferProperties(free, line_), 1);
    EXPECT_EQ(GraphicGetDrawing(free), nullptr);
    EXPECT_EQ(GraphicGetLayer(free), GraphicGetLayer(line_));
    GraphicDispose(&free);
}

// Style first (same class and family), 13 last, and the height in between.
TEST_F(PainterTest, StyleFirstAndTheRelayoutPropertyLast) {
    GraphicStruct* source = Text(0x20002, Font(0.8, 0.2, 0.7), 3.0);
    GraphicStruct* other = Text(0x20003, Font(0.9, 0.3, 0.6), 2.0);
    GraphicStruct* foreign = Text(0x30001, Font(0.9, 0.3, 0.6), 2.0);
    TextExternalJustify(source, TEXT_JUST_CENTRE);
    PropertyPainterDragger* d = Tool();
    d->CollectMarks(source, d->Marks());
    HostTakeSetPropertyCalls();
    EXPECT_EQ(d->TransferProperties(other, source), 1);
    const std::vector<LONG> ids = IdsSetOn(HostTakeSetPropertyCalls(), other);
    ASSERT_GE(ids.size(), 3u);
    EXPECT_EQ(ids.front(), HOST_PROPERTY_STYLE);
    EXPECT_EQ(ids.back(), HOST_PROPERTY_TEXT_JUSTIFICATION);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), HOST_PROPERTY_TEXT_HEIGHT), 1);
    EXPECT_EQ(std::count_if(ids.begin(), ids.end(), [](LONG id) { return id >= 25 && id <= 30; }), 0);
    EXPECT_EQ(GraphicRecTextStyleID(other), 0x20002);
    EXPECT_EQ(GraphicTextGetRefPointJustEx(other), TEXT_JUST_CENTRE);
    // Another style family keeps its style.
    d->TransferProperties(foreign, source);
    EXPECT_EQ(IdsSetOn(HostTakeSetPropertyCalls(), foreign).front(), HOST_PROPERTY_TEXT_HEIGHT);
    EXPECT_EQ(GraphicRecTextStyleID(foreign), 0x30001);
}

// The copied text height follows the fonts' metrics only with variable 20936 set and different fonts;
// a target font without a cap height, or a source font without height, copies the value unchanged.
TEST_F(PainterTest, TheTextHeightFollowsTheFontsMetrics) {
    struct Row {
        const char* name;
        int variable;
        double ascent, descent, cap; // the target font's; 0 ascent: the source's own font
        double expected;
    };
    const Row rows[] = {
        {"rescaled", 1, 0.9, 0.3, 0.6, 3.0 * 0.7 * (0.9 + 0.3) / ((0.8 + 0.2) * 0.6)},
        {"variable off", 0, 0.9, 0.3, 0.6, 3.0},
        {"same font", 1, -1, 0, 0, 3.0},
        {"target without ascent", 1, 0.0, 0.3, 0.6, 3.0},
        {"target without cap height", 1, 0.9, 0.3, 0.0, 3.0},
    };
    LONG style = 0x20010;
    for (const Row& r : rows) {
        TableSetIntVar(AppGetTableEx(app_, APP_TABLE_VARIABLES), APP_VAR_RESCALE_TEXT_HEIGHT, r.variable);
        const TableEntry sourceFont = Font(0.8, 0.2, 0.7);
        const TableEntry targetFont = r.ascent < 0 ? sourceFont : Font(r.ascent, r.descent, r.cap);
        GraphicStruct* source = Text(style, sourceFont, 3.0);
        GraphicStruct* target = Text(style + 0x10001, targetFont, 2.0); // another family: its style stays
        PropertyPainterDragger* d = Tool();
        d->CollectMarks(source, d->Marks());
        d->TransferProperties(target, source);
        VARIANT v;
        VariantInit(&v);
        ASSERT_TRUE(GraphicGetPropertyEx(target, HOST_PROPERTY_TEXT_HEIGHT, 0, VT_VARIANT, &v, 0, 0)) << r.name;
        EXPECT_NEAR(v.dblVal, r.expected, 1e-12) << r.name;
        style += 0x10;
    }
}

TEST_F(PainterTest, PresetCommandPaintsThePresetWithoutACopy) {
    PropertyPainterDragger* d = Tool();
    d->OnPick(2.0, 0.0, 0.0);
    GraphicStruct* preset = kvMakePropValuesPreset(drawing_, line_, 1, 0);
    ASSERT_NE(preset, nullptr);
    HostTakeSetPropertyCalls();
    EXPECT_EQ(d->OnLocalMenu(0, 109, 0, 0), 1);
    EXPECT_FALSE(IdsSetOn(HostTakeSetPropertyCalls(), preset).empty());
    EXPECT_EQ(GraphicGetPenColor(preset), kLineColour);
    EXPECT_EQ(Graphics(drawing_).size(), 2u);
    HostSetPropValuesPreset(false);
    EXPECT_EQ(d->OnLocalMenu(0, 109, 0, 0), 1);
    EXPECT_TRUE(HostTakeSetPropertyCalls().empty());
}

// Code 9 on the drawing's manager: the painter's own is ignored; from another sender one selected
// graphic becomes the source without changing the step, two cancel.
TEST_F(PainterTest, SelectionNoticesOfTheDrawing) {
    PropertyPainterDragger* d = Tool();
    d->OnPick(2.0, 0.0, 0.0); // announces the line (busy: not heard back)
    ASSERT_EQ(d->Source(), line_);
    CNotifyManager* manager = DrawingGetNotifyManager(drawing_);
    ASSERT_NE(manager, nullptr);
    VARIANT args[2];
    args[0].vt = args[1].vt = VT_BYREF;
    args[0].byref = drawing_;
    args[1].byref = nullptr;
    GraphicSetSelected(line_, 0);
    GraphicSetSelected(circle_, 1);
    manager->Notify(9, 2, args);
    EXPECT_EQ(d->Source(), circle_);
    EXPECT_EQ(d->m_inProgress, 1);
    LONG mark = 0;
    EXPECT_TRUE(d->Marks().Lookup(HOST_PROPERTY_BRUSH_STYLE, mark)); // the circle's marks now
    GraphicSetSelected(line_, 1);
    manager->Notify(9, 2, args);
    EXPECT_EQ(d->Source(), nullptr);
    EXPECT_EQ(d->m_inProgress, 0);
    // Another drawing's notice is not the painter's.
    d->OnPick(2.0, 0.0, 0.0);
    DrawingStruct* other = HostDrawingNew(app_);
    args[0].byref = other;
    manager->Notify(9, 2, args);
    EXPECT_EQ(d->Source(), line_);
    HostDrawingClose(&other);
}

} // namespace
