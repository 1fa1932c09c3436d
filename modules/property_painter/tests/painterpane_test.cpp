// The Format Painter's pane as a user meets it: docked in the main frame's column at the first
// source, the user's clicks on its check boxes (gx::MouseDown) deciding what the next paint copies,
// and a picture of the frame with the pane.
#include "propertypainter.h"
#include "tooltable.h"
#include "treefixture.h"

#include <coredb/arcs.h>
#include <coredb/properties.h>
#include <coredb/views.h>
#include <draggers/exports.h>
#include <hostframe.h>
#include <hosttools.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace propertytreetest;

class PainterPaneTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        AppRecSetActiveDrawing(app_, drawing_);
        GraphicStruct* model = DrawingGetModelRoot(drawing_);
        line_ = GraphicNewEx(drawing_, 0, GRAPHIC_KIND_PLAIN);
        for (double x : {0.0, 4.0}) {
            VertexStruct* v = VertexNewEx(x, 0.0, 0.0);
            GraphicVertexAdd(line_, v);
            VertexDispose(&v);
        }
        GraphicSetPenColor(line_, 1);
        GraphicSetPenWidth(line_, 0.5);
        GraphicSetLayer(line_, LayerNew(drawing_, "Walls", 1, 0, 0, 0, 0));
        GraphicAdd(model, line_);
        circle_ = GraphicNewEx(drawing_, 0, GRAPHIC_KIND_ARC);
        ArcSetXYR(circle_, 10.0, 0.0, 0.0, 2.0);
        GraphicSetPenColor(circle_, 5);
        GraphicSetLayer(circle_, LayerNew(drawing_, "Doors", 1, 0, 0, 0, 0));
        GraphicAdd(model, circle_);
        HostOpenViewWindow(drawing_, 640, 420);
        frame_ = AppGetWindow(app_);
        ASSERT_TRUE(frame_);
        ShowWindow(frame_, SW_SHOW);
        tool_ = EDDCDragger(1000, 1000 + kToolPainter, nullptr);
        ASSERT_NE(tool_, nullptr);
        EDDSetMainFrameWnd(tool_, frame_);
        EDDreset(tool_, drawing_);
        HostTakeSetPropertyCalls();
    }
    void TearDown() override {
        if (tool_) EDDDDragger(tool_, 0);
        HostCloseViewWindows();
        DrawingTest::TearDown();
    }
    PropertyPainterDragger* Painter() { return static_cast<PropertyPainterDragger*>(tool_); }
    void ClickBox(HTREEITEM item) {
        CPropertyTree& pane = *Painter()->Pane();
        RECT label{};
        ASSERT_TRUE(pane.GetItemRect(item, &label, TRUE));
        POINT p{label.left - 8, (label.top + label.bottom) / 2};
        pane.ClientToScreen(&p);
        gx::MouseDown(gx::MouseButton::Left, p);
        gx::MouseUp(gx::MouseButton::Left, p);
        gx::PumpMessages();
    }

    GraphicStruct* line_ = nullptr;
    GraphicStruct* circle_ = nullptr;
    HWND frame_ = nullptr;
    EDBaseDragger* tool_ = nullptr;
};

TEST_F(PainterPaneTest, ClicksInTheDockedPaneDecideWhatIsPainted) {
    Painter()->OnPick(2.0, 0.0, 0.0); // the line becomes the source
    ASSERT_NE(Painter()->Pane(), nullptr);
    CPropertyTree& pane = *Painter()->Pane();
    gx::PumpMessages();
    // Docked at the right edge of the frame, shown, with the line's groups of the default service.
    RECT client{}, place{};
    GetClientRect(frame_, &client);
    GetWindowRect(pane.m_hWnd, &place);
    POINT corner{place.right, place.top};
    ScreenToClient(frame_, &corner);
    EXPECT_EQ(corner.x, client.right);
    EXPECT_EQ(corner.y, 0);
    EXPECT_TRUE(IsWindowVisible(pane.m_hWnd));
    EXPECT_EQ(pane.m_live, 1);
    EXPECT_EQ(Describe(pane), "Pen[ ]#1{Color[x]#1 Style[x]#2 Width[x]#3} Layer[ ]#2{Layer[x]#5}");
    struct Step {
        const char* group;
        const char* property;
        const char* pen; // the Pen group afterwards
        Marks marks;     // the painter's map entries of the pen
    };
    const Step steps[] = {
        {"Pen", "Style", "Pen[ ]#1{Color[x]#1 Style[ ]#2 Width[x]#3}", {{1, 1}, {2, 0}, {3, 1}}},
        {"Pen", nullptr, "Pen[x]#1{Color[x]#1 Style[x]#2 Width[x]#3}", {{1, 1}, {2, 1}, {3, 1}}},
        // Unchecking a property of a checked group: the box is checked again and so is the map.
        {"Pen", "Width", "Pen[x]#1{Color[x]#1 Style[x]#2 Width[x]#3}", {{1, 1}, {2, 1}, {3, 1}}},
        {"Pen", nullptr, "Pen[ ]#1{Color[ ]#1 Style[ ]#2 Width[ ]#3}", {{1, 0}, {2, 0}, {3, 0}}},
        {"Pen", "Color", "Pen[ ]#1{Color[x]#1 Style[ ]#2 Width[ ]#3}", {{1, 1}, {2, 0}, {3, 0}}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.group) + "/" + (s.property ? s.property : ""));
        ClickBox(Find(pane, s.group, s.property));
        const std::string shown = Describe(pane);
        EXPECT_EQ(shown.substr(0, shown.find(" Layer")), s.pen);
        Marks marks = Contents(Painter()->Marks());
        for (const auto& [id, mark] : s.marks)
            EXPECT_EQ(marks[id], mark) << id;
    }
    SavePicture(frame_, "painter_pane.png");
    // Painting the circle copies the colour and the layer as shown, not the style or the width.
    Painter()->OnPick(12.0, 0.0, 0.0);
    std::vector<LONG> ids;
    for (const HostSetPropertyCall& c : HostTakeSetPropertyCalls())
        ids.push_back(c.id);
    std::sort(ids.begin(), ids.end());
    EXPECT_TRUE(std::find(ids.begin(), ids.end(), 1) != ids.end());
    EXPECT_TRUE(std::find(ids.begin(), ids.end(), 5) != ids.end());
    EXPECT_TRUE(std::find(ids.begin(), ids.end(), 2) == ids.end());
    EXPECT_TRUE(std::find(ids.begin(), ids.end(), 3) == ids.end());
}

} // namespace
