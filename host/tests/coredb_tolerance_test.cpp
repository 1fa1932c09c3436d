// The feature control frame class "Tolerance.ANSI" (its schema and regeneration) and the regen
// methods' automatic page answered through the dialog responder.
#include "coredb_fixture.h"

#include <coredb/autopage.h>
#include <coredb/childwalks.h>
#include <gxwin.h>
#include <oleauto.h>
#include <windows.h>

#include <cmath>
#include <string>
#include <vector>

namespace tolerance_class_test {

class ToleranceClass : public DrawingTest {
protected:
    void TearDown() override {
        gx::SetDialogResponder(nullptr);
        if (g_) GraphicDispose(&g_);
        DrawingTest::TearDown();
    }
    LONG Method() const { return RegenMethodFromName(app_, kHostToleranceClass); }
    GraphicStruct* NewTolerance() {
        g_ = RegenMethodNewGraphic(app_, Method(), GRAPHIC_KIND_CUSTOM, nullptr, 0);
        return g_;
    }
    void SetText(int offset, const char* text) {
        ASSERT_NE(RegenMethodSetProperty(app_, Method(), g_, RegenMethodGetBaseID(app_, Method()) + offset, VT_BSTR,
                                         text, 1),
                  0);
    }
    // The generated children: the texts in order, and the frame's path points.
    struct Frame {
        std::vector<std::string> texts;
        std::vector<VertexStruct> points;
    };
    Frame Generated() {
        Frame f;
        HostPosition pos{};
        for (GraphicStruct* c = GraphicFirst(g_, &pos, 0, GRAPHIC_CHILD_GENERATED); c;
             c = GraphicNext(g_, &pos, 0, GRAPHIC_CHILD_GENERATED)) {
            if (GraphicRecKind(c) == GRAPHIC_KIND_TEXT) {
                char text[64] = "";
                GraphicGetInfoString(c, text, sizeof text);
                f.texts.push_back(text);
            } else {
                for (LONG i = 0; i < GraphicVertexCount(c); ++i)
                    f.points.push_back(*GraphicVertexAt(c, i));
            }
        }
        return f;
    }
    GraphicStruct* g_ = nullptr;
};

// The class is registered with its schema; a new graphic regenerates into a frame box whose
// lower-left corner is its vertex 0 (made at the origin), with a cell for each default text.
TEST_F(ToleranceClass, RegeneratesTheFrameAtVertexZero) {
    ASSERT_NE(Method(), 0);
    ASSERT_NE(NewTolerance(), nullptr);
    LONG id = -1;
    ASSERT_NE(GraphicGetIDsOfNames(g_, "Selected", 1, 0, &id), 0);
    EXPECT_EQ(id, RegenMethodGetBaseID(app_, Method()) + 1);
    ASSERT_NE(RegenMethodRegen(app_, Method(), g_), 0);
    ASSERT_EQ(GraphicVertexCount(g_), 1);
    Frame f = Generated();
    EXPECT_EQ(f.texts, (std::vector<std::string>{"POS", "0.1", "A"}));
    ASSERT_GE(f.points.size(), 5u);
    EXPECT_EQ(f.points[0].x, 0);
    EXPECT_EQ(f.points[0].y, 0);
    EXPECT_GT(f.points[2].x, 0);
    EXPECT_DOUBLE_EQ(f.points[2].y, 1.0); // the default height 0.5 with half of it above and below
    EXPECT_EQ(f.points.size(), 9u);     // the box and two separators

    // Moved, with other texts and an empty datum: the frame follows vertex 0 and has two cells.
    VertexStruct* at = GraphicVertexAt(g_, 0);
    VertexSet(at, 5, 5, 0);
    SetText(2, "FLAT");
    SetText(4, "");
    double height = 1.0;
    ASSERT_NE(RegenMethodSetProperty(app_, Method(), g_, RegenMethodGetBaseID(app_, Method()) + 5, VT_R8, &height), 0);
    ASSERT_NE(RegenMethodRegen(app_, Method(), g_), 0);
    f = Generated();
    EXPECT_EQ(f.texts, (std::vector<std::string>{"FLAT", "0.1"}));
    ASSERT_EQ(f.points.size(), 7u);
    EXPECT_EQ(f.points[0].x, 5);
    EXPECT_EQ(f.points[0].y, 5);
    EXPECT_DOUBLE_EQ(f.points[2].y, 7.0);
}

// The automatic page: OK answers non-zero, Cancel and an unanswered page 0; an unknown method or no
// graphic shows nothing. Every call is recorded with its arguments.
TEST_F(ToleranceClass, TheAutomaticPageAnswersThroughTheResponder) {
    ASSERT_NE(NewTolerance(), nullptr);
    HostTakeAutoPageCalls();
    gx::ClearDialogLog();
    struct Case {
        const char* name;
        int answerWith; // IDOK, IDCANCEL, or 0 for no responder
        LONG method;
        bool graphic;
        int answer;
        size_t dialogs;
    };
    const Case cases[] = {{"ok", IDOK, Method(), true, 1, 1},
                          {"cancel", IDCANCEL, Method(), true, 0, 1},
                          {"unanswered", 0, Method(), true, 0, 1},
                          {"unknown method", IDOK, 99999, true, 0, 0},
                          {"no graphic", IDOK, Method(), false, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gx::ClearDialogLog();
        if (c.answerWith)
            gx::SetDialogResponder([&c](HWND dialog, const std::string&) { gx::ClickDlgItem(dialog, c.answerWith); });
        else
            gx::SetDialogResponder(nullptr);
        EXPECT_EQ(RegenMethodDoAutoPage(app_, c.method, 0, c.graphic ? g_ : nullptr, 1, 0, 0), c.answer);
        const std::vector<gx::DialogRecord> dialogs = gx::DialogLog();
        ASSERT_EQ(dialogs.size(), c.dialogs);
        if (c.dialogs) {
            EXPECT_EQ(dialogs[0].caption, kHostToleranceClass);
        }
        const std::vector<HostAutoPageCall> calls = HostTakeAutoPageCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].methodId, c.method);
        EXPECT_EQ(calls[0].graphic, c.graphic ? g_ : nullptr);
        EXPECT_EQ(calls[0].reserved2, 1);
        EXPECT_EQ(calls[0].answer, c.answer);
    }
}

} // namespace tolerance_class_test
