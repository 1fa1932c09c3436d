// The 3D dragger: points and drags as plain co-ordinates (the held position, a drag without a
// position, Enter), Reset's marks and input state, its inquiries and frame points, and the tripod
// of the test module's 3D tool.
#include "constructtools.h"
#include "dragtest.h"
#include "draggers/toolstyles.h"

#include <coredb/edits.h>
#include <coredb/properties.h>

#include <string>
#include <vector>

namespace dragger3d_test {

// Records what the 3D operations receive.
class Recording3D : public EDBase3DDragger {
public:
    struct Call {
        std::string name;
        double x, y, z;
        WORD flags;
    };
    int Drag3D(double x, double y, double z, WORD flags) override {
        calls.push_back({"Drag3D", x, y, z, flags});
        return 11;
    }
    int NextPoint3D(double x, double y, double z, WORD flags) override {
        calls.push_back({"NextPoint3D", x, y, z, flags});
        return 22;
    }
    std::vector<Call> calls;
};

VertexStruct V(double x, double y, double z, WORD kind = TOOL_VERTEX_POSITION) {
    VertexStruct v;
    VertexSet(&v, x, y, z);
    VertexSetFlags(&v, kind);
    return v;
}

using Dragger3DTest = DraggerTest;


TEST_F(Dragger3DTest, PointsAndDragsBecomePlainCoOrdinates) {
    Recording3D d;
    d.SetMainFrameWnd(frame_.Window());
    ASSERT_EQ(d.Reset(drawing_), 4);
    struct Step {
        const char* op; // "point", "drag", "enter"
        VertexStruct v;
        int hold;
        const char* called;
        double x, y, z;
        WORD flags;
        int answer;
    } steps[] = {
        {"point", V(1, 2, 3), 0, "NextPoint3D", 1, 2, 3, 5, 22},
        {"drag", V(4, 5, 6), 0, "Drag3D", 4, 5, 6, 5, 11},
        // A drag without a position keeps the last one and still reaches Drag3D.
        {"drag", V(9, 9, 9, TOOL_VERTEX_NO_POSITION), 0, "Drag3D", 4, 5, 6, 5, 11},
        // Held: x and y stay, z is 0, whatever the vertex.
        {"point", V(7, 8, 9), 1, "NextPoint3D", 4, 5, 0, 5, 22},
        {"drag", V(7, 8, 9), 1, "Drag3D", 4, 5, 0, 5, 11},
        // Enter: the last mouse position with flags 0.
        {"enter", V(0, 0, 0), 0, "NextPoint3D", 4, 5, 0, 0, 22},
    };
    for (Step& s : steps) {
        SCOPED_TRACE(std::string(s.op) + " " + std::to_string(s.v.x));
        d.m_holdPosition = s.hold;
        EXPECT_EQ(d.ExtInquiry(0), s.hold);
        const int answer = std::string(s.op) == "point" ? d.NextPoint(&s.v, 5)
                           : std::string(s.op) == "drag" ? d.Drag(&s.v, 5)
                                                         : d.OnEnter();
        EXPECT_EQ(answer, s.answer);
        ASSERT_FALSE(d.calls.empty());
        const Recording3D::Call& c = d.calls.back();
        EXPECT_EQ(c.name, s.called);
        EXPECT_EQ(c.x, s.x);
        EXPECT_EQ(c.y, s.y);
        EXPECT_EQ(c.z, s.z);
        EXPECT_EQ(c.flags, s.flags);
    }
    // A point is the last point; a drag is not.
    VertexStruct last;
    d.GetLastPoint(&last);
    EXPECT_EQ(last.x, 4.0);
    EXPECT_EQ(last.z, 0.0);
}

TEST_F(Dragger3DTest, ResetMarksTheFirstThreeFieldsAndResetsTheInputState) {
    Recording3D d;
    d.YourFirstIDIs(2000);
    d.m_fieldLock[1] = 1;
    d.m_coordMode = 9;
    d.m_inputWord = 3;
    d.m_inputOne = 0;
    d.Reset(drawing_);
    EXPECT_EQ(d.m_fieldChanged[0], 1);
    EXPECT_EQ(d.m_fieldChanged[1], 0); // locked
    EXPECT_EQ(d.m_fieldChanged[2], 1);
    EXPECT_EQ(d.m_fieldChanged[3], 0);
    EXPECT_EQ(d.m_coordMode, 4);
    EXPECT_EQ(d.m_inputWord, 0);
    EXPECT_EQ(d.m_inputOne, 1);
    EXPECT_EQ(d.AllowsChangeWorkPlane(), 1);
    d.m_inProgress = 1;
    EXPECT_EQ(d.AllowsChangeWorkPlane(), 1);
}

TEST_F(Dragger3DTest, InquiriesAndFramePoints) {
    Recording3D d;
    d.SetMainFrameWnd(frame_.Window());
    d.Reset(drawing_);
    VertexStruct p = V(1, 2, 3);
    d.NextPoint(&p, 0);
    frame_.Take();
    for (int code : {13, 15, 59})
        EXPECT_EQ(d.ExtInquiry(code), 1) << code;
    EXPECT_EQ(d.ExtInquiry(40), 1); // the base's
    EXPECT_EQ(d.ExtInquiry(5), 0);
    d.SendViewportPoint(1);
    VertexStruct world = V(7, 8, 9);
    d.SendWorldPoint(&world);
    const std::vector<FrameMessage> sent = frame_.Take();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].wParam, WPARAM(TOOL_REQ_POINT));
    EXPECT_EQ(sent[0].values, (std::vector<double>{1, 2, 0.0}));
    EXPECT_EQ(sent[1].values[2], 1.0); // the fourth value
    EXPECT_EQ(sent[2].wParam, WPARAM(TOOL_REQ_WORLDPOINT));
    EXPECT_EQ(sent[2].values, (std::vector<double>{7, 8, 9}));
    // Viewport and user co-ordinates through the identity view: onto the work plane.
    VertexStruct user;
    const VertexStruct seen = V(5, 6, 42);
    ASSERT_TRUE(d.ViewportToUser(&seen, &user));
    EXPECT_EQ(user.x, 5.0);
    EXPECT_EQ(user.z, 0.0);
    VertexStruct back;
    d.UserToWorld(&user, &back);
    d.WorldToUser(&back, &back);
    EXPECT_EQ(back.y, 6.0);
}

TEST_F(Dragger3DTest, TheTripodFollowsThePointInGreenDottedLines) {
    EDBaseDragger* tool = Start(5, drawing_);
    ASSERT_NE(tool, nullptr);
    auto* d = static_cast<TripodDragger*>(tool);
    HostClearGraphicDrawCalls();
    VertexStruct p = V(3, 4, 5);
    EDDdrag(d, &p, 0);
    GraphicStruct* tripod = d->Tripod();
    ASSERT_NE(tripod, nullptr);
    ASSERT_EQ(GraphicCount(tripod), 3);
    const double ends[3][3] = {{0, 4, 0}, {3, 0, 0}, {3, 4, 5}};
    HostPosition pos = 0;
    int i = 0;
    const LONG dotted = LineStyleGetID(LineStyleGetHandle(drawing_), kAuxiliaryLineStyle);
    EXPECT_NE(dotted, 0);
    for (GraphicStruct* axis = GraphicFirst(tripod, &pos); axis; axis = GraphicNext(tripod, &pos), ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(GraphicVertexCount(axis), 2);
        EXPECT_EQ(GraphicVertexAt(axis, 0)->x, 3.0);
        EXPECT_EQ(GraphicVertexAt(axis, 0)->y, 4.0);
        EXPECT_EQ(GraphicVertexAt(axis, 0)->z, 0.0);
        EXPECT_EQ(GraphicVertexAt(axis, 1)->x, ends[i][0]);
        EXPECT_EQ(GraphicVertexAt(axis, 1)->y, ends[i][1]);
        EXPECT_EQ(GraphicVertexAt(axis, 1)->z, ends[i][2]);
        EXPECT_EQ(GraphicGetPenColor(axis), 0x00FF00);
        EXPECT_EQ(GraphicGetPenStyle(axis), dotted);
        EXPECT_EQ(GraphicGetScaleSystem(axis), 2);
    }
    // Drawn in mode 7 before and after the move.
    std::vector<int> modes;
    for (const HostGraphicDrawCall& call : HostGraphicDrawCalls())
        if (call.graphic == tripod) modes.push_back(call.mode);
    EXPECT_EQ(modes, (std::vector<int>{7, 7}));
    // A point is taken; Reset erases the tripod and lets it go.
    EDDnextpoint(d, &p, 0);
    EXPECT_EQ(d->PointCount(), 1);
    EDDreset(d, drawing_);
    EXPECT_EQ(d->Tripod(), nullptr);
}

} // namespace dragger3d_test
