// The point pick tools (point, angle, offset, angle and offset, length, space length, dashes, fence)
// driven through the EDD exports as event sequences: their answers, prompts, cursors, local menus and
// the codes they send on the application's notify manager.
#include "pickfixture.h"

#include <brush/brushfixture.h>

#include <coredb/geometry.h>

#include <cmath>

namespace picktest {

// Runs tables of input sequences through the pick tools and compares what comes out with the
// values a row expects. A row names the tool and its set-up values; Tool makes and resets it, Run
// turns the events into export calls and collects their answers, and the recorder takes the codes
// the tool sends meanwhile. Tool forgets the codes of the start, and code 21 from End is checked
// apart, so a row lists only what its events cause. The last test instead loads the tools' module
// and lets the host's runner start and stop the tool.
constexpr double kPi = 3.141592653589793;
// About 0.1414, the diagonal of a 0.1 by 0.1 square. Code 24 gives the number of segments first,
// then their lengths, dashes positive and spaces negative, so this one appears with a minus sign.
const double kSpace = std::sqrt(0.02); // the provisional space after a dash being drawn

struct Code {
    DWORD code;
    std::vector<double> numbers;
    std::string text;
};

struct SequenceRow {
    const char* name;
    int tool;
    std::vector<double> setup;
    std::vector<Event> events;
    std::vector<int> answers;
    std::vector<Code> codes;
};

class PickSequenceTest : public PickTest {};

TEST_F(PickSequenceTest, EachToolAnswersAndReportsItsPicks) {
    // Some results worked out: for the angle and offset tool the angle is pi/4 and the offset from
    // (2, 2) to (3, 2) is (1, 0), which turned back by pi/4 is (0.707, -0.707). A dash pick at
    // pi/2 takes 3 from the drag to (5, 3), its y part. Clicks at x = 0, 2 and 3 make a dash of 2
    // and a space of 1, sent as {2, 2, -1}.
    const SequenceRow rows[] = {
        {"a point click sends 16 then 26; later drags send nothing", kToolPickPoint, {},
         {D(1, 2), C(3, 4), D(5, 6)}, {1, 0x6000, 1},
         {{16, {1, 2}, ""}, {16, {3, 4}, ""}, {26, {}, "#CMD_PICKPOINT"}}},
        {"the angle follows the drag after the first point", kToolPickAngle, {},
         {D(9, 9), C(0, 0), D(1, 1), C(0, 2)}, {4, 6, 4, 6},
         {{17, {kPi / 4}, ""}, {17, {kPi / 2}, ""}, {26, {}, "#CMD_PICKANGLE"}}},
        {"an angle of two equal points is 0", kToolPickAngle, {}, {C(1, 1), D(1 + 1e-8, 1)}, {6, 4}, {{17, {0}, ""}}},
        {"the offset tool sends its base and the point", kToolPickOffset, {}, {C(1, 1), D(3, 4), C(3, 4)},
         {6, 4, 6}, {{19, {1, 1, 3, 4}, ""}, {19, {1, 1, 3, 4}, ""}, {26, {}, "#CMD_PICKOFFSET"}}},
        {"angle, then the offset turned back by the angle", kToolPickAngleOffset, {},
         {C(0, 0), D(1, 1), C(1, 1), C(2, 2), D(3, 2), C(3, 2)}, {6, 4, 6, 6, 4, 6},
         {{17, {kPi / 4}, ""},
          {17, {kPi / 4}, ""},
          {18, {kPi / 4, std::sqrt(0.5), -std::sqrt(0.5)}, ""},
          {18, {kPi / 4, std::sqrt(0.5), -std::sqrt(0.5)}, ""},
          {26, {}, "#CMD_PICKANGLEOFFSET"}}},
        {"the length tool sends the distance", kToolPickLength, {}, {C(0, 0), D(3, 4), C(3, 4)}, {6, 4, 6},
         {{20, {5}, ""}, {20, {5}, ""}, {26, {}, "#CMD_PICKLENGTH"}}},
        {"the space-length tool sends the distance too", kToolPickSpaceLength, {}, {C(1, 0), D(1, -2)}, {6, 4},
         {{20, {2}, ""}}},
        {"a dash pick at pi/2 measures along y only, with the provisional space", kToolPickDashes, {kPi / 2},
         {C(0, 0), D(5, 3)}, {70, 4}, {{24, {2, 3, -kSpace}, ""}}},
        {"a backward drag gives a length of 0 and sends nothing", kToolPickDashes, {0}, {C(0, 0), D(-2, 0)},
         {70, 4}, {}},
        {"fix current dashes with three points sends two lengths", kToolPickDashes, {0},
         {C(0, 0), C(2, 0), C(3, 0), M(106)}, {70, 70, 70, 4},
         {{24, {2, 2, -kSpace}, ""}, {24, {2, 2, -1}, ""}, {24, {2, 2, -1}, ""}, {26, {}, "#CMD_PICKDASHES"}}},
        {"a step back draws the dash again from its start", kToolPickDashes, {0},
         {C(0, 0), C(2, 0), M(107), D(1.5, 0)}, {70, 70, 6, 4},
         {{24, {2, 2, -kSpace}, ""}, {24, {2, 1.5, -kSpace}, ""}}},
        {"a click that does not move the dash end adds nothing", kToolPickDashes, {0}, {C(0, 0), C(0, 0), M(106)},
         {70, 70, 4}, {{24, {0}, ""}, {26, {}, "#CMD_PICKDASHES"}}},
        {"a cancelled pick sends 25", kToolPickAngle, {}, {C(0, 0), X()}, {6, 4}, {{25, {}, "#CMD_PICKANGLE"}}},
        {"a cancel with nothing in progress answers the end and sends nothing", kToolPickLength, {}, {X()},
         {0x6000}, {}},
        {"the point tool's cancel sends 25", kToolPickPoint, {}, {X()}, {0x6000}, {{25, {}, "#CMD_PICKPOINT"}}},
        {"a dashes cancel sends 25", kToolPickDashes, {0}, {C(0, 0), C(1, 0), X()}, {70, 70, 4},
         {{24, {2, 1, -kSpace}, ""}, {25, {}, "#CMD_PICKDASHES"}}},
        {"Finish cancels the pick in progress, then ends the tool", kToolPickLength, {}, {C(0, 0), M(108)},
         {6, 0x6000}, {{25, {}, "#CMD_PICKLENGTH"}}},
        {"points that are not finite are ignored", kToolPickLength, {},
         {C(NAN, 0), C(0, 0), D(INFINITY, 1), D(0, 2)}, {6, 6, 1, 4}, {{20, {2}, ""}}},
    };
    for (const SequenceRow& row : rows) {
        SCOPED_TRACE(row.name);
        EDBaseDragger* d = Tool(row.tool, row.setup);
        EXPECT_EQ(resetAnswer_ & 4, 4);
        EXPECT_EQ(Run(d, row.events), row.answers);
        ASSERT_EQ(recorder_.sent.size(), row.codes.size());
        for (size_t i = 0; i < row.codes.size(); ++i) {
            EXPECT_EQ(recorder_.sent[i].code, row.codes[i].code) << "code " << i;
            ExpectNumbers(recorder_.sent[i].numbers, row.codes[i].numbers, "numbers");
            EXPECT_EQ(recorder_.sent[i].text, row.codes[i].text);
        }
        // Cleared so that the code sent by End stands alone.
        recorder_.sent.clear();
        EXPECT_EQ(End(d) & 0x6000, 0x6000);
        ASSERT_EQ(recorder_.sent.size(), 1u);
        EXPECT_EQ(recorder_.sent[0].code, 21u);
        // The tool's number is also its place in g_draggerTools; a new tool has to keep the two in
        // step.
        EXPECT_EQ(recorder_.sent[0].text, g_draggerTools[row.tool].commandName);
    }
}

TEST_F(PickSequenceTest, FenceSendsTheRectangleExtentsAndGivesWayWhenTheHostAsks) {
    EDBaseDragger* d = Tool(kToolPickFence);
    EXPECT_EQ(Run(d, {C(0, 0), D(2, 1), C(2, 1)}), (std::vector<int>{6, 4, 6}));
    // Only the click that closes the rectangle reports; the drag before it sends nothing.
    ASSERT_EQ(recorder_.Codes(), (std::vector<DWORD>{27}));
    // The listeners see a record of their own, freed after the call (the host's record stays its own).
    ASSERT_NE(recorder_.sent[0].byref, nullptr);
    ExpectNumbers(recorder_.sent[0].extents, {0, 0, 2, 1}, "extents");
    auto* fence = static_cast<PickDragger*>(d);
    // Compares addresses only. The recorded pointer is stale by now, which is why the recorder
    // copied the extents during the call.
    EXPECT_NE(recorder_.sent[0].byref, GraphicGetExtents(fence->m_line, nullptr, nullptr, 1, 0, 0, 0));

    EXPECT_EQ(Run(d, {C(0, 0)}), (std::vector<int>{6}));
    // Switched on in mid pick, it makes the drag answer 0xC000. Once it is off again the next drag
    // answers 4 as usual, so the pick has lasted through it.
    HostSetDBAPIResultOne(true);
    EXPECT_EQ(Run(d, {D(1, 1)}), (std::vector<int>{0xC000}));
    HostSetDBAPIResultOne(false);
    EXPECT_EQ(Run(d, {D(1, 1)}), (std::vector<int>{4}));
}

// Clicks at x = 0 to 40 set the start and then segments one unit long, odd ones dashes and even
// ones spaces. At the limit the 32nd segment, which begins at x = 31, stays the one being drawn
// and further clicks add nothing.
TEST_F(PickSequenceTest, DashPicksNeverPassThirtyTwoSegments) {
    EDBaseDragger* d = Tool(kToolPickDashes, {0});
    auto* dashes = static_cast<PickDragger*>(d);
    std::vector<Event> clicks;
    for (int i = 0; i <= 40; ++i)
        clicks.push_back(C(i, 0));
    Run(d, clicks);
    EXPECT_LE(dashes->DashCount(), PickDragger::kMaxSegments);
    EXPECT_EQ(dashes->DashCount(), 32);
    const std::vector<UINT> beeps = gx::BeepLog();
    ASSERT_FALSE(beeps.empty());
    EXPECT_EQ(beeps.back(), UINT(MB_ICONWARNING));
    for (const Sent& s : recorder_.sent) {
        ASSERT_EQ(s.code, 24u);
        ASSERT_FALSE(s.numbers.empty());
        EXPECT_LE(s.numbers[0], 32);
        // The leading count has to match the lengths that follow it, hence one number more.
        EXPECT_EQ(s.numbers.size(), size_t(s.numbers[0]) + 1);
    }
    // Dragging on after the refusal still reports the 32 segments.
    recorder_.sent.clear();
    Run(d, {D(45, 0)});
    ASSERT_EQ(recorder_.sent.size(), 1u);
    EXPECT_EQ(recorder_.sent[0].numbers[0], 32);
    // From the start at 31 to 45 is 14, negative as a space.
    EXPECT_NEAR(recorder_.sent[0].numbers.back(), -14, 1e-9);
    // "Fix current dashes" while a space is drawn drops it and the last dash: pairs remain.
    recorder_.sent.clear();
    Run(d, {M(106)});
    ASSERT_EQ(recorder_.Codes(), (std::vector<DWORD>{24, 26}));
    // 32 less the unfinished space and the dash before it leaves 30, that is 15 pairs.
    EXPECT_EQ(recorder_.sent[0].numbers[0], 30);
}

struct PromptRow {
    int tool;
    std::vector<Event> events;
    std::vector<int> prompts; // before the events, then after each
};

TEST_F(PickSequenceTest, PromptsFollowTheSteps) {
    // Tools with two steps swap between two prompts, while the angle and offset tool goes round
    // four. The dashes tool shows 418 only before its first point, then 419 while a dash is drawn
    // and 420 for a space.
    const PromptRow rows[] = {
        {kToolPickPoint, {}, {403}},
        {kToolPickAngle, {C(0, 0), C(1, 0)}, {404, 405, 404}},
        {kToolPickOffset, {C(0, 0), C(1, 0)}, {406, 407, 406}},
        {kToolPickAngleOffset, {C(0, 0), C(1, 0), C(2, 0), C(3, 0)}, {404, 405, 406, 407, 404}},
        {kToolPickLength, {C(0, 0), C(1, 0)}, {408, 409, 408}},
        {kToolPickSpaceLength, {C(0, 0)}, {408, 409}},
        {kToolPickDashes, {C(0, 0), C(1, 0), C(2, 0)}, {418, 419, 420, 419}},
        {kToolPickFence, {C(0, 0), C(1, 1)}, {421, 422, 421}},
    };
    for (const PromptRow& row : rows) {
        SCOPED_TRACE(row.tool);
        EDBaseDragger* d = Tool(row.tool, {0});
        std::vector<int> prompts{int(EDDgetpromptID(d))};
        for (const Event& e : row.events) {
            Run(d, {e});
            prompts.push_back(int(EDDgetpromptID(d)));
        }
        EXPECT_EQ(prompts, row.prompts);
        char text[128] = {};
        EDDLoadPromptString(d, text, row.prompts[0], int(sizeof text));
        EXPECT_STRNE(text, "");
    }
}

TEST_F(PickSequenceTest, CursorsHelpLevelAndCancelOffer) {
    // canCancelInProgress is what EDDcancancel answers after the first click. A 0 does not mean
    // that a cancel is refused: the dashes tool still answers EDDcancel and sends 25 in the
    // sequence test.
    const struct {
        int tool;
        int cursor;
        int canCancelInProgress;
    } rows[] = {
        {kToolPickPoint, 1178, 0},  {kToolPickAngle, 1185, 1},       {kToolPickOffset, 1180, 1},
        {kToolPickAngleOffset, 1180, 0}, {kToolPickLength, 1179, 1}, {kToolPickSpaceLength, 1184, 1},
        {kToolPickDashes, 32515, 0}, {kToolPickFence, 32515, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tool);
        EDBaseDragger* d = Tool(row.tool, {0});
        EXPECT_EQ(EDDcurrentcursor(d), row.cursor);
        EXPECT_EQ(EDDgetHelpID(d), 100698);
        EXPECT_EQ(EDDlevel(d), 3);
        EXPECT_EQ(EDDcancancel(d), 0);
        // One click already ends the point tool, so it has no pick in progress to ask about.
        if (row.tool != kToolPickPoint) {
            Run(d, {C(0, 0)});
            EXPECT_EQ(EDDcancancel(d), row.canCancelInProgress);
        }
        // The module's cursors are there to load.
        if (row.cursor != 32515) {
            EXPECT_NE(LoadCursorA(DraggersResourceInstance(), MAKEINTRESOURCEA(row.cursor)), nullptr);
        }
    }
}

TEST_F(PickSequenceTest, LocalMenusGreyWhatCannotBeDone) {
    // Menu keeps the flag bits above the 16-bit id, so a grey item compares as its id with g
    // added.
    const int g = int(TOOL_LM_GRAYED);
    EDBaseDragger* angle = Tool(kToolPickAngle);
    EXPECT_EQ(Menu(angle), (std::vector<int>{108}));
    EDBaseDragger* d = Tool(kToolPickDashes, {0});
    EXPECT_EQ(Menu(d), (std::vector<int>{106 | g, 107 | g, 108}));
    Run(d, {C(0, 0)});
    EXPECT_EQ(Menu(d), (std::vector<int>{106 | g, 107 | g, 108}));
    Run(d, {C(1, 0)});
    // A finished dash can be taken back, but fixing waits for a dash with its space.
    EXPECT_EQ(Menu(d), (std::vector<int>{106 | g, 107, 108}));
    Run(d, {C(2, 0)});
    EXPECT_EQ(Menu(d), (std::vector<int>{106, 107, 108}));
    char text[128] = {};
    // The exports count menu items 99 lower than the module's ids, so 106 is asked for as 7.
    EDDLoadLMString(d, text, 106 - 99, int(sizeof text));
    EXPECT_STREQ(text, "Fix current dashes");
}

TEST_F(PickSequenceTest, RubberImagesAreDrawnAndRemovedWithTheirModes) {
    EDBaseDragger* d = Tool(kToolPickLength);
    auto* tool = static_cast<PickDragger*>(d);
    HostClearGraphicDrawCalls();
    Run(d, {C(0, 0), D(1, 0), C(1, 0)});
    std::vector<int> modes;
    for (const HostGraphicDrawCall& c : HostGraphicDrawCalls())
        if (c.graphic == tool->m_line) modes.push_back(c.mode);
    // Start (4), the drag's remove and draw (4, 4), the click's drag (4, 4), then fixed (0).
    EXPECT_EQ(modes, (std::vector<int>{4, 4, 4, 4, 4, 0}));
    ASSERT_NE(tool->m_line, nullptr);
    EXPECT_EQ(GraphicRecFlags(tool->m_line) & 0x20000, 0x20000u);
}

// The tool runs in the host as the brush editor starts it; code 22 with its name in any case ends it.
TEST_F(PickSequenceTest, StopCodeEndsTheToolWhateverTheCase) {
    // r holds the library while the runner uses it, so EndAll at the end runs before r goes out of
    // scope.
    HostToolLibrary::LoadResult r = HostToolLibrary::Load(PICK_TOOLS_MODULE, app_);
    ASSERT_TRUE(r.library) << r.message;
    HostToolRunner& runner = HostToolRunner::Instance();
    ASSERT_TRUE(runner.Start(*r.library, r.library->FindTool("#CMD_PICKANGLE"), drawing_));
    // Takes the variant by value and clears it, so a string's ownership passes in. The pump lets
    // the host act on a queued finish request before Running is asked.
    auto send = [&](VARIANT value) {
        manager_->Notify(22, 1, &value);
        VariantClear(&value);
        gx::PumpMessages();
    };
    VARIANT number;
    VariantInit(&number);
    number.vt = VT_I4;
    number.lVal = 7;
    send(number); // no BSTR: ignored
    send(brushtest::Bstr("#CMD_PICKLENGTH"));
    EXPECT_TRUE(runner.Running());
    recorder_.sent.clear();
    send(brushtest::Bstr("#cmd_pickangle"));
    EXPECT_FALSE(runner.Running());
    // The recorder hears the test's own 22 first, then the tool's 21, whose text is the tool's own
    // spelling and not the lower case it received.
    ASSERT_EQ(recorder_.Codes(), (std::vector<DWORD>{22, 21}));
    EXPECT_EQ(recorder_.sent[1].text, "#CMD_PICKANGLE");
    runner.EndAll();
}

} // namespace picktest
