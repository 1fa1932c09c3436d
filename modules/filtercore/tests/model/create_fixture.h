// What the tests of host graphic creation share: a drawing whose standard line types carry its own
// style names, its two spaces, the numbered properties of a graphic's class, and filter errors.
#pragma once

#include "dbutil/linetype.h"
#include "filtererror.h"
#include "hostfixture.h"

class CreateTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        InitLineTypeNames(drawing_);
    }
    GraphicStruct* Paper() { return DrawingGetPaperRoot(drawing_); }
    GraphicStruct* Model() { return DrawingGetModelRoot(drawing_); }
    // Property `offset` of the graphic's class read as `type` into `out`; false when it has none.
    bool Property(GraphicStruct* g, LONG offset, VARTYPE type, void* out) {
        const LONG id = GraphicRecRegenID(g);
        return RegenMethodGetPropertyEx(app_, id, g, RegenMethodGetBaseID(app_, id, 0) + offset, 0, type, out,
                                        0, 0) != 0;
    }
};

// Runs f, which must raise CExceptionKvw with `code`.
template <class F>
void ExpectFilterError(int code, F&& f) {
    try {
        f();
        ADD_FAILURE() << "no exception";
    } catch (CExceptionKvw* e) {
        EXPECT_EQ(e->GetCode(), code);
        e->Delete();
    }
}
