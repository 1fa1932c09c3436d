// The query library: a table of query texts against a few graphics of a drawing, the texts it
// refuses, and the life of handles.
#include "coredb_fixture.h"

#include <gxwin.h>
#include <querydb.h>

#include <string>
#include <vector>

namespace querydb_test {

class QueryDbTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        GraphicStruct* root = DrawingGetModelRoot(d_);
        const TableEntry walls = LayerNew(d_, "Walls", 1, 0, 0, 0, 0);
        const TableEntry notes = LayerNew(d_, "Notes", 1, 0, 0, 0, 0);
        // 0: a circle "ring" on Walls in red; 1: a polyline "wall" on Walls; 2: an arc without name on
        // Notes; 3: a text "Label's" on Notes in blue.
        GraphicStruct* circle = NewGraphic(GRAPHIC_KIND_ARC);
        ArcSetXYR(circle, 1, 1, 0, 2);
        GraphicSetInfoString(circle, "ring");
        GraphicSetLayer(circle, walls);
        GraphicSetPenColor(circle, 0xFF0000);
        GraphicStruct* line = NewGraphic(GRAPHIC_KIND_CUSTOM);
        GraphicSetInfoString(line, "wall");
        GraphicSetLayer(line, walls);
        GraphicStruct* arc = NewGraphic(GRAPHIC_KIND_ARC);
        ArcSetXYRSE(arc, 0, 0, 0, 1, 0, 1);
        GraphicSetLayer(arc, notes);
        GraphicStruct* text = NewGraphic(GRAPHIC_KIND_TEXT);
        GraphicSetInfoString(text, "Label's");
        GraphicSetLayer(text, notes);
        GraphicSetPenColor(text, 0x0000FF);
        for (GraphicStruct* g : {circle, line, arc, text}) {
            ASSERT_NE(GraphicAdd(root, g), nullptr);
            graphics_.push_back(g);
        }
        GraphicSetID(line, 77);
    }
    // The graphics the query matches, as a string of their numbers; "error" when it does not compile.
    std::string Matches(const char16_t* query) {
        BSTR text = query ? SysAllocString(query) : nullptr;
        LONG handle = 0;
        const HRESULT hr = SDKCompileQuery(text, &handle);
        SysFreeString(text);
        if (FAILED(hr)) {
            EXPECT_EQ(hr, E_INVALIDARG);
            EXPECT_EQ(handle, 0); // no handle for a refused text
            return "error";
        }
        EXPECT_NE(handle, 0);
        std::string out;
        for (size_t i = 0; i < graphics_.size(); ++i)
            if (SDKEvalQuery(handle, graphics_[i]) == 0) out += std::to_string(i);
        SDKDestroyQuery(handle);
        return out;
    }
    std::vector<GraphicStruct*> graphics_;
};

TEST_F(QueryDbTest, TextsAgainstGraphics) {
    struct Case {
        const char16_t* query;
        const char* matches;
    };
    const Case cases[] = {
        {nullptr, "0123"},
        {u"", "0123"},
        {u"   ", "0123"},
        {u"Type = \"CIRCLE\"", "0"},
        {u"type = 'circle'", "0"}, // names and texts in any case
        {u"Type = \"ARC\"", "2"},
        {u"Type = \"GRAPHIC\"", "1"},
        {u"Type <> \"TEXT\"", "012"},
        {u"Name like \"r*\" or Type = \"CIRCLE\"", "0"},
        {u"Name like \"*a*\"", "13"},
        {u"Name like \"w?ll\"", "1"},
        {u"Name like \"*\"", "0123"},
        {u"Name = \"\"", "2"},
        {u"Name = 'Label''s'", "3"}, // a doubled quote
        {u"Layer = \"walls\"", "01"},
        {u"Layer = \"Walls\" and not Type = \"CIRCLE\"", "1"},
        {u"not not Layer = \"Notes\"", "23"},
        {u"PenColor = 0xFF0000", "0"},
        {u"PenColor = 255 or ID = 77", "13"},
        {u"ID <> 77 and (Type = \"ARC\" or Type = \"TEXT\")", "23"},
        {u"(Layer = \"Notes\" or Name = \"ring\") and PenColor <> 255", "02"},
        {u"Type = \"ARC\" or Type = \"TEXT\" and Layer = \"Walls\"", "2"}, // and binds tighter
        {u"ID = -1", ""},
        // Refused texts.
        {u"Type", "error"},
        {u"Type = ", "error"},
        {u"Colour = 1", "error"},
        {u"Name = \"open", "error"},
        {u"Name = 3", "error"},
        {u"ID = \"3\"", "error"},
        {u"ID like 3", "error"},
        {u"ID = 0x100000000", "error"},
        {u"ID = 12abc", "error"},
        {u"(Type = \"ARC\"", "error"},
        {u"Type = \"ARC\")", "error"},
        {u"Type = \"ARC\" and", "error"},
        {u"Type = \"ARC\" Name = \"x\"", "error"},
        {u"not", "error"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Matches(c.query), c.matches) << (c.query ? gx::WideToAnsi(c.query) : "null");
}

TEST_F(QueryDbTest, NestingIsBounded) {
    const auto nested = [](int depth, const char16_t* open, const char16_t* close) {
        std::u16string text;
        for (int i = 0; i < depth; ++i)
            text += open;
        text += u"ID = 77";
        for (int i = 0; i < depth && close; ++i)
            text += close;
        return text;
    };
    for (auto [open, close] : {std::pair<const char16_t*, const char16_t*>{u"(", u")"}, {u"not not ", nullptr}}) {
        const int limit = close ? QUERYDB_MAX_DEPTH : QUERYDB_MAX_DEPTH / 2; // "not not" is two levels
        EXPECT_EQ(Matches(nested(limit, open, close).c_str()), "1");
        EXPECT_EQ(Matches(nested(limit + 1, open, close).c_str()), "error");
        EXPECT_EQ(Matches(nested(100000, open, close).c_str()), "error"); // no deep recursion
    }
    // Long flat chains are no nesting.
    std::u16string chain = u"ID = -5";
    for (int i = 0; i < 10000; ++i)
        chain += u" or ID = -5";
    chain += u" or ID = 77";
    EXPECT_EQ(Matches(chain.c_str()), "1");
}

TEST_F(QueryDbTest, Handles) {
    BSTR text = SysAllocString(u"Type = \"CIRCLE\"");
    LONG a = 0, b = 0;
    ASSERT_EQ(SDKCompileQuery(text, &a), S_OK);
    ASSERT_EQ(SDKCompileQuery(text, &b), S_OK);
    EXPECT_EQ(SDKCompileQuery(text, nullptr), E_POINTER);
    SysFreeString(text);
    EXPECT_NE(a, b);
    EXPECT_EQ(SDKEvalQuery(a, graphics_[0]), 0);
    EXPECT_EQ(SDKEvalQuery(a, graphics_[1]), 1);
    EXPECT_EQ(SDKEvalQuery(a, nullptr), -1);
    SDKDestroyQuery(a);
    EXPECT_EQ(SDKEvalQuery(a, graphics_[0]), -1); // gone
    EXPECT_EQ(SDKEvalQuery(b, graphics_[0]), 0);  // the other one stays
    SDKDestroyQuery(b);
    SDKDestroyQuery(b); // twice: ignored
    SDKDestroyQuery(0);
}

} // namespace querydb_test
