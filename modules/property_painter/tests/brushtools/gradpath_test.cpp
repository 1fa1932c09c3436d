// The gradient path tool driven through the EDD exports over gradient brush styles of the drawing: the
// handles each type shows, clicks and drags reported with code 29, prompts, the editor's requests
// (code 29 to rebuild, code 22 to stop) and blocks that do not hold what their header says.
#include "pickfixture.h"

#include "gradpathtool.h"

#include <coredb/styles.h>
#include <hostapp.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace gradpathtest {

// Builds gradient blocks byte by byte, stores them as brush styles and checks how the tool edits
// their points with the mouse. Block makes the bytes, Style puts them into the drawing's style
// table, Start makes a tool on that style's index, and Drive or Send feeds it mouse events or
// notify codes. Results come back in three ways: the answers of the exports, the codes gathered in
// recorder_ and the host's log lines counted by Lines. Tool empties recorder_ after the reset, so
// codes read afterwards do not stem from the start.
constexpr int kToolId = picktest::kFirstId + kToolGradientPath;
// Log lines are compared whole, so the command number has to be the one Tool gives the dragger,
// kFirstId plus the tool's index.
const std::string kFinishLine = "frame 4525(20): request 16384 for command " + std::to_string(kToolId);
const std::string kRefreshLine = "frame 4525(20): request 16 for command " + std::to_string(kToolId);

// Copied raw into the block, 12 bytes a point: two floats, then the colour. A new or reordered
// field would shift what the tool reads.
struct Pt {
    float x, y;
    DWORD colour;
};

// A gradient block: the header's fields and the points, with the trailing block when flagged.
std::vector<BYTE> Block(LONG type, std::vector<Pt> points, LONG fit = 0, float size = 1.0f, WORD flags = 0) {
    // 28 bytes of header, 12 for a point and 128 for the trailer: two points without a trailer
    // make 52. The vector starts out zeroed, so header bytes not written below, such as 12 to 15,
    // are 0.
    std::vector<BYTE> b(28 + points.size() * 12 + ((flags & GRADIENT_FLAG_TRAILER) ? 128 : 0));
    std::memcpy(&b[0], &flags, 2);
    std::memcpy(&b[4], &fit, 4);
    std::memcpy(&b[8], &type, 4);
    const float focus = 1.0f;
    std::memcpy(&b[16], &focus, 4);
    std::memcpy(&b[20], &size, 4);
    const SHORT count = SHORT(points.size());
    std::memcpy(&b[24], &count, 2);
    for (size_t i = 0; i < points.size(); ++i)
        std::memcpy(&b[28 + 12 * i], &points[i], 12);
    return b;
}

// An input with its flags: bit 0x1 the button is down.
struct Ev {
    bool click;
    double x, y;
    WORD flags;
};
Ev Click(double x, double y, WORD flags = 1) {
    return {true, x, y, flags};
}
// With flags 0 this is a move with the button up: a hover, or the end of a drag in progress.
Ev Drag(double x, double y, WORD flags = 1) {
    return {false, x, y, flags};
}

// The caller has to free the string with VariantClear, as Send does. Widening char by char suits
// plain ASCII names only.
VARIANT Bstr(const char* text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    std::u16string wide(text, text + std::strlen(text));
    v.bstrVal = SysAllocString(wide.c_str());
    return v;
}
VARIANT I4(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

class GradPathTest : public picktest::PickTest {
protected:
    void SetUp() override {
        PickTest::SetUp();
        table_ = BrushStyleGetHandle(drawing_);
        HostToolRunner::Instance().SetLogSink([this](const std::string& line) { log_.push_back(line); });
    }
    // Messages still queued are handled while the drawing and the sink exist. The sink holds a
    // pointer to this fixture, so it is removed before the base class ends the tools.
    void TearDown() override {
        gx::PumpMessages();
        HostToolRunner::Instance().SetLogSink(nullptr);
        PickTest::TearDown();
    }
    // Gives the new style's index, which has to be above 1 because the tool refuses 0 and 1. The
    // buffer is disposed straight after the call, so the tests rely on the style keeping the bytes
    // itself.
    LONG Style(const std::vector<BYTE>& block) {
        const LONG id = BrushStyleNew(table_, ("Gradient " + std::to_string(++styles_)).c_str(), BRUSH_KIND_SOLID);
        EXPECT_GT(id, 1);
        void* copy = DBAPINewEx(block.size());
        std::memcpy(copy, block.data(), block.size());
        EXPECT_NE(BrushStyleSetBitmap(table_, id, copy, 0, 0, 0, 0), 0);
        DBAPIDisposeEx(copy);
        return id;
    }
    GradBrushEditDragger* Start(LONG id) {
        return static_cast<GradBrushEditDragger*>(Tool(kToolGradientPath, {double(id)}));
    }
    // Unlike Run in the base fixture, which passes 0, this hands the event's own flags to the
    // export, since the tool tells a press or drag from a release or hover by bit 0x1.
    std::vector<int> Drive(EDBaseDragger* d, const std::vector<Ev>& events) {
        std::vector<int> answers;
        for (const Ev& e : events) {
            VertexStruct v{};
            v.flags = TOOL_VERTEX_POSITION;
            v.x = e.x;
            v.y = e.y;
            answers.push_back(int(e.click ? EDDnextpoint(d, &v, e.flags) : EDDdrag(d, &v, e.flags)));
        }
        return answers;
    }
    // Clears the variants after the call, strings included. The recorder listens on the same
    // manager, so codes sent here turn up in recorder_.sent as well.
    void Send(DWORD code, std::vector<VARIANT> values) {
        manager_->Notify(code, WORD(values.size()), values.data());
        for (VARIANT& v : values)
            VariantClear(&v);
    }
    // Pumps first, so that lines logged while queued messages are handled count too, then empties
    // the log: a call sees only what came since the one before, and lines that do not match are
    // dropped with the rest.
    int Lines(const std::string& line) {
        gx::PumpMessages();
        int n = 0;
        for (const std::string& l : log_)
            n += l == line;
        log_.clear();
        return n;
    }
    TableStruct* table_ = nullptr;
    int styles_ = 0;
    std::vector<std::string> log_;
};

// The end points of a handle line, vertex by vertex.
std::vector<double> Ends(GraphicStruct* g) {
    std::vector<double> out;
    for (int i = 0; i < GraphicVertexCount(g); ++i) {
        VertexStruct* v = GraphicVertexAt(g, i);
        out.push_back(v->x);
        out.push_back(v->y);
    }
    return out;
}

TEST_F(GradPathTest, LinearEdgesCentreAndSize) {
    GradBrushEditDragger* d = Start(Style(Block(GRADIENT_TYPE_LINEAR, {{0, 0, 0xFF}, {2, 0, 0xFF0000}}, 0, 3.0f)));
    ASSERT_TRUE(d && d->m_model);
    // 0x4000 is the answer of a refused start, as the test of refusals below expects it.
    EXPECT_EQ(resetAnswer_ & 0x4000, 0);
    ASSERT_EQ(d->m_handles.size(), 2u);
    // The edges cross the path at right angles through its two points and run in opposite
    // directions: A upward, B downward.
    picktest::ExpectNumbers(Ends(d->m_handles[0].graphic), {0, -1, 0, 1}, "edge A");
    picktest::ExpectNumbers(Ends(d->m_handles[1].graphic), {2, 1, 2, -1}, "edge B");
    EXPECT_DOUBLE_EQ(d->m_cx, 1.0);
    EXPECT_DOUBLE_EQ(d->m_cy, 0.0);
    // size 1 x the stored 3, handles a tenth of it.
    EXPECT_DOUBLE_EQ(d->m_handleRadius, 0.3);
    EXPECT_EQ(EDDgetpromptID(d), 424);
}

// picktest has a struct of this name with other fields; the two namespaces keep them apart.
struct SequenceRow {
    const char* name;
    LONG type;
    std::vector<Pt> points;
    LONG fit;
    std::vector<Ev> events;
    std::vector<int> answers;
    std::vector<std::vector<double>> sent; // code 29's numbers, in order
    std::vector<int> prompts;              // before the events, then after each
};

TEST_F(GradPathTest, ClicksAndDragsTellTheEditor) {
    const std::vector<Pt> custom = {{0, 0, 0xFF}, {4, 0, 0xFF00}, {0, 4, 0xFF0000}, {-4, -4, 0}};
    // Code 29 carries 2 and a point's index for a selection, or 3, the index and the place for a
    // finished move. Points after the first are offsets from point 0: the radial border lies 5
    // from (1, 1), so a click at (6, 1) hits it. Two drags of custom point 2 with the button down
    // give a single report, {3, 2, 1, 5}, with the last place. A reflected offset of 4 puts the
    // outer lines at x = 2 and x = -2.
    const SequenceRow rows[] = {
        {"radial: the centre disc is point 0, no move",
         GRADIENT_TYPE_RADIAL, {{1, 1, 0xFF}, {5, 0, 0xFF0000}}, 0,
         {Click(1.5, 1), Drag(3, 3), Click(3, 3, 0)}, {1, 1, 1}, {{2, 0}}, {423, 423, 423, 423}},
        {"radial: the border is point 1",
         GRADIENT_TYPE_RADIAL, {{1, 1, 0xFF}, {5, 0, 0xFF0000}}, 0,
         {Click(6, 1)}, {1}, {{2, 1}}, {423, 423}},
        {"radial: a click without the button bit selects nothing",
         GRADIENT_TYPE_RADIAL, {{1, 1, 0xFF}, {5, 0, 0xFF0000}}, 0,
         {Click(6, 1, 0)}, {1}, {}, {423, 423}},
        {"custom: point 2 dragged by (1, 1) is told relative to point 0",
         GRADIENT_TYPE_CUSTOM, custom, 0,
         {Click(0, 4), Drag(0.5, 4.5), Drag(1, 5), Drag(1, 5, 0)},
         {1, 1 + 0x10, 1 + 2, 1 + 2}, {{2, 2}, {3, 2, 1, 5}}, {425, 425, 426, 426, 425}},
        {"custom: point 1 dragged is relative to point 0",
         GRADIENT_TYPE_CUSTOM, custom, 0,
         {Click(4, 0), Drag(5, 0), Drag(5, 0, 0)}, {1, 1 + 0x10, 1 + 2 + 2}, {{2, 1}, {3, 1, 5, 0}},
         {425, 425, 426, 425}},
        {"custom: point 0 moved tells its absolute place",
         GRADIENT_TYPE_CUSTOM, custom, 0,
         {Click(0, 0), Drag(1, 1), Drag(2, 3), Click(2, 3, 0)}, {1, 1 + 0x10, 1 + 2, 1 + 2},
         {{2, 0}, {3, 0, 2, 3}}, {425, 425, 426, 426, 425}},
        {"linear: edges select points 0 and 1",
         GRADIENT_TYPE_LINEAR, {{0, 0, 0xFF}, {4, 0, 0xFF0000}}, 0,
         {Click(0, 1), Click(4, -1), Click(2, 0)}, {1, 1, 1}, {{2, 0}, {2, 1}}, {424, 424, 424, 424}},
        {"diamond: the border is point 1",
         GRADIENT_TYPE_DIAMOND, {{0, 0, 0xFF}, {4, 0, 0xFF0000}}, 0,
         {Click(4, 0), Click(0.4, 0)}, {1, 1}, {{2, 1}, {2, 0}}, {423, 423, 423}},
        {"reflected: both outer lines are point 1",
         GRADIENT_TYPE_REFLECTED, {{0, 0, 0xFF}, {4, 0, 0xFF0000}}, 0,
         {Click(2, 1), Click(-2, 1), Click(0, 1)}, {1, 1, 1}, {{2, 1}, {2, 1}, {2, 0}}, {424, 424, 424, 424}},
    };
    for (const SequenceRow& row : rows) {
        SCOPED_TRACE(row.name);
        EDBaseDragger* d = Start(Style(Block(row.type, row.points, row.fit, 1.0f)));
        ASSERT_EQ(resetAnswer_ & 0x4000, 0);
        std::vector<int> prompts{int(EDDgetpromptID(d))};
        std::vector<int> answers;
        for (const Ev& e : row.events) {
            answers.push_back(Drive(d, {e})[0]);
            prompts.push_back(int(EDDgetpromptID(d)));
        }
        EXPECT_EQ(answers, row.answers);
        EXPECT_EQ(prompts, row.prompts);
        std::vector<std::vector<double>> sent;
        for (const picktest::Sent& s : recorder_.sent) {
            EXPECT_EQ(s.code, 29u);
            EXPECT_EQ(s.text, "#CMD_BRUSHEDITOR");
            sent.push_back(s.numbers);
        }
        // Indexing below needs equal lengths; a mismatch leaves the whole test, so later rows do
        // not run.
        ASSERT_EQ(sent.size(), row.sent.size());
        for (size_t i = 0; i < sent.size(); ++i)
            picktest::ExpectNumbers(sent[i], row.sent[i], "code 29");
    }
}

TEST_F(GradPathTest, HoverCursorsAndFixedAnswers) {
    EDBaseDragger* d = Start(Style(Block(GRADIENT_TYPE_CUSTOM, {{0, 0, 0xFF}, {4, 0, 0xFF00}, {0, 4, 0xFF0000}})));
    EXPECT_EQ(EDDcurrentcursor(d), 32515);
    // The first hover over point 1 answers 3 as the cursor changes from 32515 to 32512; the same
    // place again changes nothing and answers 1.
    EXPECT_EQ(Drive(d, {Drag(4, 0, 0)}), (std::vector<int>{3}));
    EXPECT_EQ(EDDcurrentcursor(d), 32512);
    EXPECT_EQ(Drive(d, {Drag(4, 0, 0)}), (std::vector<int>{1}));
    Drive(d, {Click(4, 0), Drag(5, 0)});
    EXPECT_EQ(EDDcurrentcursor(d), 32515); // the circle came with this move
    Drive(d, {Drag(5.5, 0)});
    EXPECT_EQ(EDDcurrentcursor(d), 1106);
    EXPECT_EQ(EDDcancancel(d), 1);
    EXPECT_EQ(EDDcancel(d), 1);
    EXPECT_EQ(EDDlevel(d), 3);
    char text[128] = {};
    for (int id : {423, 424, 425, 426}) {
        EDDLoadPromptString(d, text, id, int(sizeof text));
        EXPECT_STRNE(text, "") << id;
    }
}

// The point (3, 4) is an offset, so its distance is 5, not the 3.6 it would be from (1, 1). With
// GRADIENT_FIT_NONE the stored size 9 has no effect and the radius is 6 * 0.1 * 0.4 = 0.24; with
// fit 0 it counts and gives 0.9.
TEST_F(GradPathTest, FitModeTwoScalesHandlesAndText) {
    // Farthest point 5 away: size 6, handles 0.4 of the normal size.
    GradBrushEditDragger* d = Start(Style(
        Block(GRADIENT_TYPE_CUSTOM, {{1, 1, 0xFF}, {3, 4, 0xFF00}, {0, 2, 0xFF0000}}, GRADIENT_FIT_NONE, 9.0f)));
    ASSERT_TRUE(d && d->m_model);
    EXPECT_NEAR(d->m_handleRadius, 6 * 0.1 * 0.4, 1e-12);
    GradBrushEditDragger* e = Start(Style(
        Block(GRADIENT_TYPE_CUSTOM, {{1, 1, 0xFF}, {3, 4, 0xFF00}, {0, 2, 0xFF0000}}, 0, 9.0f)));
    ASSERT_TRUE(e && e->m_model);
    EXPECT_NEAR(e->m_handleRadius, 9 * 0.1, 1e-6);
}

// The grey is 255 minus the weighted brightness, written into the three channels alike, so white
// turns black and black turns white.
TEST_F(GradPathTest, ContrastGrey) {
    EXPECT_EQ(GradBrushEditDragger::ContrastGrey(0xFFFFFF), 0x000000u);
    EXPECT_EQ(GradBrushEditDragger::ContrastGrey(0x000000), 0xFFFFFFu);
    // Red is the low byte: int(0.3 * 255) = 76, 255 - 76 = 179.
    EXPECT_EQ(GradBrushEditDragger::ContrastGrey(0x0000FF), 0xB3B3B3u);
}

TEST_F(GradPathTest, ResetRefusesWhatIsNoDrawableGradient) {
    const LONG hatch = BrushStyleNew(table_, "Hatch", BRUSH_KIND_HATCH);
    // Only the count is false here. 1000 points would need 28 + 12000 bytes where the block has
    // 52; -3 makes the needed size -8, which a check against the block's length alone would let
    // pass.
    std::vector<BYTE> tooMany = Block(GRADIENT_TYPE_LINEAR, {{0, 0, 0}, {1, 0, 0}});
    const SHORT big = 1000, negative = -3;
    std::memcpy(&tooMany[24], &big, 2);
    std::vector<BYTE> negativeCount = Block(GRADIENT_TYPE_LINEAR, {{0, 0, 0}, {1, 0, 0}});
    std::memcpy(&negativeCount[24], &negative, 2);
    const struct {
        const char* name;
        std::vector<double> setup;
    } rows[] = {
        {"no set-up value", {}},
        {"index 0", {0}},
        {"index 1", {1}},
        {"a hatch style", {double(hatch)}},
        {"an unknown style", {9999}},
        {"an angle gradient", {double(Style(Block(GRADIENT_TYPE_ANGLE, {{0, 0, 0}, {1, 0, 0}})))}},
        {"a type outside 0-6", {double(Style(Block(9, {{0, 0, 0}, {1, 0, 0}})))}},
        {"a linear gradient of one point", {double(Style(Block(GRADIENT_TYPE_LINEAR, {{0, 0, 0}})))}},
        {"a non-finite point", {double(Style(Block(GRADIENT_TYPE_RADIAL, {{0, 0, 0}, {std::numeric_limits<float>::infinity(), 0, 0}})))}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EDBaseDragger* d = Tool(kToolGradientPath, row.setup);
        EXPECT_EQ(resetAnswer_, 0x4000);
        EXPECT_EQ(static_cast<GradBrushEditDragger*>(d)->m_model, nullptr);
    }
    // A count beyond the block, or below zero, in a block the style holds.
    for (const std::vector<BYTE>* bad : {&tooMany, &negativeCount}) {
        // A valid block is stored first and then overwritten in place, so the false count does not
        // pass through BrushStyleSetBitmap.
        const LONG id = Style(Block(GRADIENT_TYPE_LINEAR, {{0, 0, 0}, {1, 0, 0}}));
        void* held = nullptr;
        const int size = BrushStyleGetBitmap(table_, id, &held);
        // Has to stop the test: with a larger bad block the copy would run past the held one.
        ASSERT_EQ(size, int(bad->size()));
        std::memcpy(held, bad->data(), bad->size());
        Tool(kToolGradientPath, {double(id)});
        EXPECT_EQ(resetAnswer_, 0x4000);
    }
    // The trailer flag without its 128 bytes.
    std::vector<BYTE> noTrailer = Block(GRADIENT_TYPE_LINEAR, {{0, 0, 0}, {1, 0, 0}});
    // Accepted without the flag, so the flag alone causes the refusal that follows: 180 bytes are
    // then needed and 52 are there. In the last check, 20 bytes end before the header's count at
    // offset 24.
    EXPECT_TRUE(GradBrushEditDragger::IsDrawableGradient(noTrailer.data(), int(noTrailer.size())));
    noTrailer[0] |= GRADIENT_FLAG_TRAILER;
    EXPECT_FALSE(GradBrushEditDragger::IsDrawableGradient(noTrailer.data(), int(noTrailer.size())));
    EXPECT_FALSE(GradBrushEditDragger::IsDrawableGradient(noTrailer.data(), 20));
}

TEST_F(GradPathTest, EditorRequestsRebuildAndStop) {
    const LONG radial = Style(Block(GRADIENT_TYPE_RADIAL, {{0, 0, 0xFF}, {5, 0, 0xFF0000}}));
    const LONG custom = Style(Block(GRADIENT_TYPE_CUSTOM, {{0, 0, 0xFF}, {4, 0, 0xFF00}, {0, 4, 0xFF0000}}));
    GradBrushEditDragger* d = Start(radial);
    log_.clear();
    ASSERT_EQ(d->m_handles.size(), 2u);
    // The rebuild on code 29 for another style: the custom handles and the refresh request.
    Send(29, {Bstr("#CMD_GBPATHEDIT"), I4(1), I4(custom)});
    EXPECT_EQ(d->m_handles.size(), 3u);
    EXPECT_EQ(EDDgetpromptID(d), 425);
    EXPECT_EQ(Lines(kRefreshLine), 1);
    // Other targets or actions change nothing.
    Send(29, {Bstr("#CMD_BRUSHEDITOR"), I4(1), I4(radial)});
    Send(29, {Bstr("#CMD_GBPATHEDIT"), I4(2), I4(radial)});
    // A rebuild for the radial style would have brought the number back to 2.
    EXPECT_EQ(d->m_handles.size(), 3u);
    EXPECT_EQ(Lines(kRefreshLine), 0);
    // Code 22 is compared exactly.
    Send(22, {Bstr("#cmd_gbpathedit")});
    // The pick tools take their name in any case; this one does not.
    EXPECT_EQ(Lines(kFinishLine), 0);
    Send(22, {Bstr("#CMD_GBPATHEDIT")});
    // The tool only asks the host to finish; it is End, with a null drawing, that detaches it.
    EXPECT_EQ(Lines(kFinishLine), 1);
    // The host ends the tool: code 21 with its name, and it listens no more.
    recorder_.sent.clear();
    EXPECT_EQ(End(d), 0x4000);
    ASSERT_EQ(recorder_.Codes(), (std::vector<DWORD>{21}));
    EXPECT_EQ(recorder_.sent[0].text, "#CMD_GBPATHEDIT");
    Send(22, {Bstr("#CMD_GBPATHEDIT")});
    EXPECT_EQ(Lines(kFinishLine), 0);
}

} // namespace gradpathtest
