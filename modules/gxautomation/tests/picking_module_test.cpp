// Drawing.PickInteractive as a client meets it: the host runs the interactive pick (a scripted one
// here) and the View of the picked viewport answers it with its point or rectangle pick.
#include "moduletest.h"

#include <coredb/redraw.h>

#include <vector>

namespace picking_module_test {

class PickInteractiveTest : public ClientAppTest {
protected:
    // The base class goes first because AddDrawing needs its application object. The line from (0,
    // 1) to (10, 1) is the single graphic the test adds to the first drawing; the second drawing
    // gets none.
    void SetUp() override {
        ClientAppTest::SetUp();
        drawing_ = AddDrawing(&record_);
        other_ = AddDrawing(&otherRecord_);
        vp_ = DrawingGetActiveViewport(record_);
        ASSERT_NE(vp_, nullptr);
        GraphicStruct* line = GraphicNewEx(nullptr, -1, 11, 0, 1);
        for (double x : {0.0, 10.0}) {
            VertexStruct* v = VertexNewEx(x, 1, 0);
            GraphicVertexAdd(line, v);
            VertexDispose(&v);
        }
        GraphicAdd(DrawingGetModelRoot(record_), line);
    }
    // The scripted pick and the failing slot are set in the host, not in this fixture, so they are
    // cleared here to keep them from reaching the next test. S_OK makes the slot succeed again.
    void TearDown() override {
        HostClearScriptedPick();
        HostFailAppSlot(40, S_OK);
        ClientAppTest::TearDown();
    }
    // Gives both sides of a new drawing: the interface as the return value and the host's record,
    // found from its handle, through the parameter. The interface is also entered in held_.
    IDrawing* AddDrawing(DrawingStruct** record) {
        Drawings* drawings = nullptr;
        EXPECT_EQ(app_object_->get_Drawings(&drawings), S_OK);
        VARIANT missing = moduletest::VarMissing();
        IDrawing* d = nullptr;
        EXPECT_EQ(drawings->Add(&missing, &d), S_OK);
        drawings->Release();
        held_.push_back(d);
        LONG handle = 0;
        d->get__Handle(&handle);
        *record = static_cast<DrawingStruct*>(I4ToHostHandle(handle));
        return d;
    }

    IDrawing* drawing_ = nullptr;
    IDrawing* other_ = nullptr;
    DrawingStruct* record_ = nullptr;
    DrawingStruct* otherRecord_ = nullptr;
    ViewportStruct* vp_ = nullptr;
};

TEST_F(PickInteractiveTest, PointAndRectangleFromTheHostsPick) {
    struct Row {
        const char* what;
        bool scripted;
        LONG kind;
        bool otherDrawing;
        LONG type;
        HRESULT fail;
        HRESULT hr;
        LONG count; // -1: no result
    };
    const Row rows[] = {
        {"a point on the line", true, 2, false, 0, S_OK, S_OK, 1},
        {"a point far away", true, 2, false, 0, S_OK, S_OK, 0},
        {"a rectangle around the line", true, 3, false, 0, S_OK, S_OK, 1},
        {"a point in another drawing", true, 2, true, 0, S_OK, E_UNEXPECTED, -1},
        {"asynchronous", true, 2, false, 4, S_OK, S_OK, -1},
        {"nothing picked", false, 2, false, 0, S_OK, E_ABORT, -1},
        {"the host fails", true, 2, false, 0, E_OUTOFMEMORY, E_OUTOFMEMORY, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Without this, the row with no script would find the pick left by the row before it and
        // not end in E_ABORT.
        HostClearScriptedPick();
        if (row.scripted) {
            HostScriptedPick pick;
            pick.kind = row.kind;
            pick.drawing = row.otherDrawing ? otherRecord_ : record_;
            pick.viewport = row.otherDrawing ? DrawingGetActiveViewport(otherRecord_) : vp_;
            // The text of the row chooses the far point, so renaming that row would move its pick
            // onto the line.
            const bool far = std::string(row.what) == "a point far away";
            pick.x1 = far ? 5000 : 5;
            pick.y1 = far ? 5000 : 1;
            pick.x2 = 20;
            pick.y2 = 20;
            // The rectangle then runs from (-1, -1) to (20, 20) and encloses the whole line.
            if (row.kind == 3) pick.x1 = pick.y1 = -1;
            HostSetScriptedPick(pick);
        }
        HostFailAppSlot(40, row.fail);
        VARIANT missing = moduletest::VarMissing();
        // Starts as a non-null dummy, so the check for null below proves that the call itself
        // cleared the pointer.
        PickResult* result = reinterpret_cast<PickResult*>(1);
        EXPECT_EQ(drawing_->PickInteractive(ZemoPickType(row.type), &missing, &missing, &missing, &missing, &missing,
                                            &missing, &result),
                  row.hr);
        // The count decides here, not the return code: the asynchronous row answers S_OK and still
        // gives no result.
        if (row.count < 0) {
            EXPECT_EQ(result, nullptr);
            continue;
        }
        ASSERT_NE(result, nullptr);
        LONG count = -1;
        EXPECT_EQ(result->get_Count(&count), S_OK);
        EXPECT_EQ(count, row.count);
        result->Release();
    }
    // The last row leaves the host's slot failing with E_OUTOFMEMORY, so E_POINTER here also shows
    // that the null result pointer is refused before that failure counts.
    EXPECT_EQ(drawing_->PickInteractive(ZemoPickType(0), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              E_POINTER);
}

} // namespace picking_module_test
