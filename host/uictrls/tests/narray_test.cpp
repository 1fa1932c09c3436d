// Named-value arrays: shape checks, texts cut at 255 characters, copies and the radio selection.
#include <uictrls.h>

#include <gxole.h>

#include <gtest/gtest.h>

#include <string>

// Puts texts into rows of a SAFEARRAY and reads them back through the NArray and NRadioArray
// functions. The first test carries one array through writing, selection and copying, so each step
// rests on the rows left by the one before. The second hands the same functions arrays they must
// turn down, and looks at the smallest row counts. Every array made here is destroyed by the test
// itself.
TEST(NamedValueArrays, ElementsAndSelection) {
    SAFEARRAY* array = CreateNArray(3);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(NArrayGetCount(array), 3);
    EXPECT_TRUE(NArrayPutElement(array, 0, "x", "1.5"));
    EXPECT_TRUE(NArrayPutElement(array, 1, "y", nullptr)); // the value stays empty
    // A long text is cut, not refused: this put of 300 characters succeeds, and the length read
    // back below is NARRAY_MAX_TEXT.
    EXPECT_TRUE(NArrayPutElement(array, 2, std::string(300, 'n').c_str(), "0"));
    EXPECT_FALSE(NArrayPutElement(array, 3, "w", "0"));
    EXPECT_FALSE(NArrayPutElement(array, -1, "w", "0"));
    CString name, value;
    EXPECT_TRUE(NArrayGetElement(array, 0, &name, &value));
    EXPECT_EQ(name, "x");
    EXPECT_EQ(value, "1.5");
    EXPECT_TRUE(NArrayGetElement(array, 2, &name, nullptr));
    EXPECT_EQ(name.GetLength(), NARRAY_MAX_TEXT);
    // A failed read also clears its output: name still held the long text of row 2.
    EXPECT_FALSE(NArrayGetElement(array, 3, &name, &value));
    EXPECT_TRUE(name.IsEmpty());

    EXPECT_EQ(NRadioArrayGetSelection(array), -1);
    EXPECT_TRUE(NRadioArraySetSelection(array, 1));
    EXPECT_EQ(NRadioArrayGetSelection(array), 1);
    EXPECT_TRUE(NArrayGetElement(array, 0, &name, &value));
    EXPECT_EQ(name, "x"); // names stay
    EXPECT_EQ(value, "0");
    EXPECT_TRUE(NRadioArraySetSelection(array, -1));
    EXPECT_EQ(NRadioArrayGetSelection(array), -1);

    SAFEARRAY* copy = CreateNArray(3);
    EXPECT_TRUE(NArrayCopyData(array, copy));
    EXPECT_TRUE(NArrayGetElement(copy, 0, &name, nullptr));
    EXPECT_EQ(name, "x");
    // Three rows do not fit into two, and nothing is copied in part: row 0 stays empty.
    SAFEARRAY* shorter = CreateNArray(2);
    EXPECT_FALSE(NArrayCopyData(array, shorter));
    EXPECT_TRUE(NArrayGetElement(shorter, 0, &name, nullptr));
    EXPECT_TRUE(name.IsEmpty());
    for (SAFEARRAY* a : {array, copy, shorter})
        SafeArrayDestroy(a);
}

// Arrays of another shape are refused whole: one dimension, three columns, other element types.
TEST(NamedValueArrays, OtherShapesAreRefused) {
    // Each bound is a count and a lower index, so this is two rows by three columns.
    SAFEARRAYBOUND three[2] = {{2, 0}, {3, 0}};
    SAFEARRAYBOUND doubles[2] = {{2, 0}, {2, 0}};
    SAFEARRAY* arrays[] = {SafeArrayCreateVector(VT_BSTR, 0, 6), SafeArrayCreate(VT_BSTR, 2, three),
                           SafeArrayCreate(VT_R8, 2, doubles), nullptr};
    for (SAFEARRAY* a : arrays) {
        EXPECT_EQ(NArrayGetCount(a), -1);
        EXPECT_FALSE(NArrayPutElement(a, 0, "x", "1"));
        CString name;
        EXPECT_FALSE(NArrayGetElement(a, 0, &name, nullptr));
        EXPECT_FALSE(NRadioArraySetSelection(a, 0));
        EXPECT_EQ(NRadioArrayGetSelection(a), -1);
        if (a) SafeArrayDestroy(a);
    }
    EXPECT_EQ(CreateNArray(-1), nullptr);
    // Zero rows are a valid array, told apart from a refused one by the count 0 instead of -1.
    SAFEARRAY* empty = CreateNArray(0);
    EXPECT_EQ(NArrayGetCount(empty), 0);
    SafeArrayDestroy(empty);
}
