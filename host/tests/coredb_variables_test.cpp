/*
 * Exercises a drawing's variable table from the caller's side: values stored by number through the
 * typed setters are read back through the typed getters, and the type last stored decides which
 * reads succeed. The fixture hands its tests a fresh drawing with that table, so defaults can be
 * checked and stored values do not carry over. The page calls run against the same drawing because
 * the scale text they set is also one of its variables. The closing test needs no drawing and
 * covers text-to-number conversion with a selectable decimal separator.
 */
#include "coredb_fixture.h"

#include <objbase.h>

#include <cstring>

namespace {

class VariablesTest : public HostTest {
protected:
    // The base must run first, since the drawing is created from app_; vars_ is then fetched from
    // that drawing.
    void SetUp() override {
        HostTest::SetUp();
        d_ = HostDrawingNew(app_);
        vars_ = DrawingRecVarTable(d_);
    }
    // Undoes SetUp in reverse: the drawing closes while the base fixture is still up.
    void TearDown() override {
        HostDrawingClose(&d_);
        HostTest::TearDown();
    }
    DrawingStruct* d_ = nullptr;
    // Borrowed from d_; no test disposes of it.
    TableStruct* vars_ = nullptr;
};

TEST_F(VariablesTest, TypedValuesRoundTrip) {
    ASSERT_NE(vars_, nullptr);
    EXPECT_TRUE(TableSetStringVar(vars_, DRAWING_VAR_SCALE_TEXT, "1 = 2.500000"));
    EXPECT_TRUE(TableSetNumericVar(vars_, DRAWING_VAR_EXT_X1, -3.25));
    EXPECT_TRUE(TableSetIntVar(vars_, DRAWING_VAR_TO_MODEL_SPACE, 0));
    VertexStruct* v = VertexNewEx(1, 2, 3);
    EXPECT_TRUE(TableSetVertexVar(vars_, DRAWING_VAR_CAMERA_POSITION, v));

    char buf[32];
    EXPECT_TRUE(TableGetStringVar(vars_, DRAWING_VAR_SCALE_TEXT, buf, sizeof buf));
    EXPECT_STREQ(buf, "1 = 2.500000");
    double x = 0;
    EXPECT_TRUE(TableGetNumericVar(vars_, DRAWING_VAR_EXT_X1, &x));
    EXPECT_EQ(x, -3.25);
    // Starts at 7 so that the expected 0 can only come from the table.
    int i = 7;
    EXPECT_TRUE(TableGetIntVar(vars_, DRAWING_VAR_TO_MODEL_SPACE, &i));
    EXPECT_EQ(i, 0);
    // The getter fills a vertex the caller supplies, so it has to exist before the read.
    VertexStruct* out = VertexNewEx();
    EXPECT_TRUE(TableGetVertexVar(vars_, DRAWING_VAR_CAMERA_POSITION, out));
    EXPECT_TRUE(VertexEqual(out, v));
    VertexDispose(&v);
    VertexDispose(&out);
}

TEST_F(VariablesTest, MissingOrMismatchedValuesLeaveTheCallersDefault) {
    double x = 42;
    int i = 42;
    EXPECT_FALSE(TableGetNumericVar(vars_, 30000, &x));
    EXPECT_FALSE(TableGetIntVar(vars_, 30000, &i));
    EXPECT_EQ(x, 42);
    EXPECT_EQ(i, 42);
    char buf[8] = "junk";
    // Unlike the number getters, a failed string read does write: the buffer is emptied and "junk"
    // is gone.
    EXPECT_FALSE(TableGetStringVar(vars_, 30000, buf, sizeof buf));
    EXPECT_STREQ(buf, "");
    EXPECT_FALSE(TableGetNumericVar(vars_, DRAWING_VAR_UNIT_NAME, &x)); // a string is no number
    VertexStruct* v = VertexNewEx(9, 9, 9);
    EXPECT_FALSE(TableGetVertexVar(vars_, DRAWING_VAR_UNIT_NAME, v));
    EXPECT_EQ(VertexGetX(v), 9);
    VertexDispose(&v);

    // Int and numeric read as each other.
    TableSetIntVar(vars_, 30001, 5);
    EXPECT_TRUE(TableGetNumericVar(vars_, 30001, &x));
    EXPECT_EQ(x, 5.0);
    TableSetNumericVar(vars_, 30002, -2.75);
    EXPECT_TRUE(TableGetIntVar(vars_, 30002, &i));
    // Conversion to int drops the fraction towards zero: -2.75 gives -2, where rounding down would
    // give -3.
    EXPECT_EQ(i, -2);
    TableSetNumericVar(vars_, 30003, 1e300);
    // 1e300 does not fit an int, so the read fails although the variable exists and is numeric.
    EXPECT_FALSE(TableGetIntVar(vars_, 30003, &i));

    // A setter changes the type.
    TableSetStringVar(vars_, 30001, "now text");
    // Variable 30001 held the int 5 until now; an id keeps one value, so the text replaced it.
    EXPECT_FALSE(TableGetIntVar(vars_, 30001, &i));

    // Not a variable table, or none.
    EXPECT_FALSE(TableSetIntVar(LayerGetHandle(d_), 1, 1));
    EXPECT_FALSE(TableGetIntVar(nullptr, DRAWING_VAR_TO_MODEL_SPACE, &i));
}

TEST_F(VariablesTest, StringsTruncateSafely) {
    TableSetStringVar(vars_, DRAWING_VAR_UNIT_NAME, "kilometres");
    char buf[5];
    EXPECT_TRUE(TableGetStringVar(vars_, DRAWING_VAR_UNIT_NAME, buf, sizeof buf));
    // Five bytes hold four characters and the terminator. The read still returns true, so the cut
    // is not reported.
    EXPECT_STREQ(buf, "kilo");
    // Null stores an empty string rather than removing the variable, which is why the next read
    // succeeds.
    TableSetStringVar(vars_, DRAWING_VAR_UNIT_NAME, nullptr);
    EXPECT_TRUE(TableGetStringVar(vars_, DRAWING_VAR_UNIT_NAME, buf, sizeof buf));
    EXPECT_STREQ(buf, "");
}

TEST_F(VariablesTest, DefaultsOfANewDrawing) {
    int i = -1;
    EXPECT_TRUE(TableGetIntVar(vars_, DRAWING_VAR_TO_MODEL_SPACE, &i));
    EXPECT_EQ(i, 1);
    VertexStruct* lo = VertexNewEx(9, 9, 9);
    VertexStruct* hi = VertexNewEx();
    EXPECT_TRUE(TableGetVertexVar(vars_, DRAWING_VAR_PAGE_MIN, lo));
    EXPECT_TRUE(TableGetVertexVar(vars_, DRAWING_VAR_PAGE_MAX, hi));
    EXPECT_EQ(VertexGetX(lo), 0);
    EXPECT_DOUBLE_EQ(VertexGetX(hi), 8.5); // US Letter in inches
    EXPECT_DOUBLE_EQ(VertexGetY(hi), 11.0);
    VertexDispose(&lo);
    VertexDispose(&hi);
    LONG w = 0, h = 0;
    DrawingGetPaperSize(d_, &w, &h);
    // The same page in tenths of a millimetre: 8.5 x 25.4 = 215.9 mm gives 2159, and 11 x 25.4 =
    // 279.4 mm gives 2794.
    EXPECT_EQ(w, 2159);
    EXPECT_EQ(h, 2794);
    DrawingSetPaperSize(d_, 2794, 2159);
    DrawingGetPaperSize(d_, &w, &h);
    EXPECT_EQ(w, 2794);
    EXPECT_NE(DrawingGetSpaceMode(d_), 0);
}

// Page calls: margins (0 for a new drawing), the scale text over variable 20640 (cut to the buffer),
// null drawings and outputs are let be.
TEST_F(VariablesTest, PageMarginsScaleTextAndState) {
    double m[4] = {9, 9, 9, 9};
    DrawingGetPaperMargins(d_, &m[0], &m[1], &m[2], &m[3]);
    EXPECT_EQ(std::vector<double>(m, m + 4), std::vector<double>(4, 0.0));
    DrawingSetPaperMargins(d_, 10, 12.5, 7, 3);
    // A null output is skipped and the others are still filled; m[1] keeps its 0 until the call
    // that asks for it alone.
    DrawingGetPaperMargins(d_, &m[0], nullptr, &m[2], &m[3]);
    EXPECT_EQ(m[0], 10);
    EXPECT_EQ(m[2], 7);
    EXPECT_EQ(m[3], 3);
    DrawingGetPaperMargins(d_, nullptr, &m[1], nullptr, nullptr);
    EXPECT_EQ(m[1], 12.5);
    // With no drawing the outputs are still written: 10, 12.5, 7 and 3 all become 0.
    DrawingGetPaperMargins(nullptr, &m[0], &m[1], &m[2], &m[3]);
    EXPECT_EQ(m[0] + m[1] + m[2] + m[3], 0.0);
    DrawingSetPaperMargins(nullptr, 1, 1, 1, 1);

    char text[256];
    EXPECT_EQ(DrawingGetScaleString(d_, text, sizeof text), 12);
    EXPECT_STREQ(text, "1 = 1.000000");
    EXPECT_TRUE(DrawingSetScaleString(d_, "1 : 50"));
    // The result counts the characters actually copied, without the terminator: 3 for a buffer of
    // 4, not the full 6.
    EXPECT_EQ(DrawingGetScaleString(d_, text, 4), 3);
    EXPECT_STREQ(text, "1 :");
    char var[256];
    TableGetStringVar(vars_, DRAWING_VAR_SCALE_TEXT, var, sizeof var);
    EXPECT_STREQ(var, "1 : 50");
    // "1 : 50" evaluates to 50, not to 1/50.
    EXPECT_DOUBLE_EQ(DrawingGetScaleValue(d_, var), 50.0);
    EXPECT_FALSE(DrawingSetScaleString(d_, nullptr));
    EXPECT_FALSE(DrawingSetScaleString(nullptr, "1 = 2"));
    EXPECT_EQ(DrawingGetScaleString(nullptr, text, sizeof text), 0);
    EXPECT_STREQ(text, "");
}

// Property descriptions of a variable table: the record with its text copied for the caller to free,
// the flags, and nothing for an undescribed id or a table of another kind.
TEST_F(VariablesTest, PropertyInfoDescribesVariables) {
    ASSERT_TRUE(HostSetPropertyInfo(vars_, 7, {"x,y,z", 0, VARTYPE(VT_ARRAY | VT_R8), "Point", true}));
    ASSERT_TRUE(HostSetPropertyInfo(vars_, 8, {"", 1, VT_BSTR, "Label", false}));
    HostPropertyInfo record;
    DWORD flags = 9;
    ASSERT_TRUE(TableGetPropertyInfo(vars_, 7, &record, 0, &flags));
    EXPECT_STREQ(record.text, "x,y,z");
    EXPECT_EQ(record.count, 0);
    EXPECT_EQ(record.type, VT_ARRAY | VT_R8);
    EXPECT_STREQ(record.name, "Point");
    EXPECT_EQ(flags, 1u);
    // The text must be freed before the record is filled again below, or its pointer would be
    // lost.
    CoTaskMemFree(record.text);
    ASSERT_TRUE(TableGetPropertyInfo(vars_, 8, &record, 0, &flags));
    // An empty description comes back as null, so this record leaves nothing to free.
    EXPECT_EQ(record.text, nullptr);
    EXPECT_EQ(record.count, 1);
    EXPECT_EQ(flags, 0u);
    EXPECT_FALSE(TableGetPropertyInfo(vars_, 9, &record, 0, &flags));
    EXPECT_FALSE(TableGetPropertyInfo(LayerGetHandle(d_), 7, &record, 0, &flags));
    EXPECT_FALSE(HostSetPropertyInfo(LayerGetHandle(d_), 7, {}));
}

TEST(HostNumbers, TextToNumberAndBack) {
    struct Read {
        char separator;
        const char* text;
        double value;
        int status;
    };
    // Status is 1 only when the whole text is a number, surrounding blanks allowed. Otherwise the
    // value is what was read up to the bad character: "2x" gives 2, and "1.5" with a comma
    // separator gives 1. An overflow such as "1e999" gives 0, not infinity.
    const Read reads[] = {
        {'.', "0.5", 0.5, 1},  {'.', "  -12.25e1 ", -122.5, 1},
        {'.', "+3", 3, 1},     {',', "1,5", 1.5, 1},
        {',', "1.5", 1, 0},    {'.', "2x", 2, 0},
        {'.', "x", 0, 0},      {'.', "", 0, 0},
        {'.', "--1", 0, 0},    {'.', "1e999", 0, 0},
        {'.', ".25", 0.25, 1},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(r.text);
        int status = 7;
        EXPECT_EQ(StringToDouble(r.separator, r.text, &status), r.value);
        EXPECT_EQ(status, r.status);
    }
    EXPECT_EQ(StringToDouble('.', "4", nullptr), 4.0);
    EXPECT_EQ(StringToDouble('.', nullptr, nullptr), 0.0);

    struct Write {
        char separator;
        double value;
        int digits;
        const char* text;
    };
    // Digits are significant digits, not decimals: 123456 with 3 becomes 1.23e+05. A request for
    // 40 yields 17, and 0 still prints one digit.
    const Write writes[] = {
        {'.', 0.5, 10, "0.5"},    {'.', 1.0 / 3, 10, "0.3333333333"}, {',', -2.75, 10, "-2,75"},
        {'.', 1e20, 10, "1e+20"}, {'.', 123456, 3, "1.23e+05"},       {'.', 0.1, 40, "0.10000000000000001"},
        {'.', 7, 0, "7"},
    };
    for (const Write& w : writes) {
        SCOPED_TRACE(w.text);
        char out[32];
        EXPECT_EQ(DoubleToString(w.separator, w.value, w.digits, out, 0, 0, 1), int(std::strlen(w.text)));
        EXPECT_STREQ(out, w.text);
    }
}

} // namespace
