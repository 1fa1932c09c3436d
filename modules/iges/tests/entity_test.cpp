// The entity base: directory-entry fields, the back-pointer and property lists of the parameter
// walk, and the coercion of parameter values.
#include "igestest.h"

#include "curvesimpl.h"
#include "factory.h"

#include "igeslib/igeslib.h"

using namespace IgesLib;
using namespace igestest;

namespace {

std::string DEText(CIgesEntityImpl* e, int field) {
    VARIANT v;
    VariantInit(&v);
    e->GetDEField(field, v);
    std::string s = v.vt == VT_BSTR ? std::string(BstrToAnsi(v.bstrVal).GetString()) : Format(v);
    VariantClear(&v);
    return s;
}

TEST(IgesEntityBase, ListsFollowTheOwnParameters) {
    Owned line(CreateEntityImpl(110));
    Owned prop(CreateEntityImpl(116));
    Owned note(CreateEntityImpl(116));
    Directory dir;
    dir.Put(23, prop.get());
    dir.Put(25, note.get());

    // No lists: own parameters only.
    EXPECT_EQ(Walk(line.get()), "110,0.,0.,0.,0.,0.,0.");
    EXPECT_EQ(line->m_nOwnCount, 7);

    struct Case {
        const char* read;
        const char* written;
        int backPointers, properties;
    };
    const Case cases[] = {
        {"110,0.,0.,0.,1.,2.,3.,0,1,23", "110,0.,0.,0.,1.,2.,3.,0,1,23", 0, 1},
        {"110,0.,0.,0.,1.,2.,3.,1,25,1,23", "110,0.,0.,0.,1.,2.,3.,1,25,1,23", 1, 1},
        {"110,0.,0.,0.,1.,2.,3.,2,25,0,0", "110,0.,0.,0.,1.,2.,3.,2,25,0,0", 2, 0},
        // Empty lists are not written at all.
        {"110,0.,0.,0.,1.,2.,3.,0,0", "110,0.,0.,0.,1.,2.,3.", 0, 0},
        // Values past the lists are ignored.
        {"110,0.,0.,0.,1.,2.,3.,0,1,23,99", "110,0.,0.,0.,1.,2.,3.,0,1,23", 0, 1},
    };
    for (const Case& c : cases) {
        const int before = prop->m_nRefCount;
        Feed(line.get(), c.read, dir.Resolve());
        EXPECT_EQ(line->m_backPointers.GetSize(), c.backPointers) << c.read;
        EXPECT_EQ(line->m_properties.GetSize(), c.properties) << c.read;
        if (c.properties) {
            EXPECT_EQ(line->m_properties[0], prop.get());
        }
        EXPECT_EQ(prop->m_nRefCount, c.properties) << c.read << " (was " << before << ")";
        EXPECT_EQ(Walk(line.get()), c.written);
    }
    // Reading new lists released the old entries.
    Feed(line.get(), "110,0.,0.,0.,1.,2.,3.,0,0");
    EXPECT_EQ(prop->m_nRefCount, 0);
    EXPECT_EQ(note->m_nRefCount, 0);
}

TEST(IgesEntityBase, DirectoryFields) {
    Owned line(CreateEntityImpl(110));
    struct Case {
        int field;
        const char* text;
        const char* written;
    };
    const Case cases[] = {
        {9, "   10000", "00010000"},  // blank 0, subordinate 1, use 0, hierarchy 0
        {9, " 1010203", "01010203"},
        {9, "", "01010203"},          // blank keeps what is there
        {13, "        ", "0"},        // no colour number: the entity keeps its own colour
        {13, "       3", "3"},
        {13, "     -17", "-17"},      // a colour definition
        {4, "      -5", "-5"},        // a line-font definition
        {5, "      12", "12"},
        {6, "       7", "7"},
        {7, "      13", "13"},
        {8, "       9", "9"},
        {12, "       2", "2"},
        {15, "       1", "1"},        // the form, through SetForm
        {3, "       5", "<empty>"},   // structure: masked out for geometry
        {16, "", "<empty>"},
        {17, "", "<empty>"},
        {18, "", "<empty>"},
        {1, "", "110"},
        {11, "", "110"},
        {2, "", "0"},
        {14, "", "0"},
        {19, "", "0"},
    };
    for (const Case& c : cases) {
        line->SetDEField(c.field, c.text);
        EXPECT_EQ(DEText(line.get(), c.field), c.written) << "field " << c.field << " \"" << c.text << "\"";
    }
    EXPECT_EQ(line->m_nEntityUse, 6) << "form 1 of a line is construction geometry";

    // A matrix entity writes neither line font nor level, view, label, weight or colour.
    Owned matrix(CreateEntityImpl(124));
    for (int field : {3, 4, 5, 6, 8, 12, 13, 16, 17})
        EXPECT_EQ(DEText(matrix.get(), field), "<empty>") << field;
    for (int field : {2, 7, 9, 14, 15, 19})
        EXPECT_NE(DEText(matrix.get(), field), "<empty>") << field;
}

// Values of the wrong VARIANT type are coerced where the value is meant, and refused otherwise:
// a refused value ends the entity's data, as an unreadable parameter does.
TEST(IgesEntityBase, ValuesOfAnotherTypeAreCoercedOrRefused) {
    Owned target(CreateEntityImpl(110));
    Directory dir;
    dir.Put(7, target.get());
    struct Case {
        int type;
        std::vector<Value> values;
        size_t taken;
        const char* written;
    };
    const Case cases[] = {
        // An integral real in an integer field gives its integer.
        {102, {Value(102), Value(1.0), Value(7)}, 3, "102,1,7"},
        // ... and in a pointer field it addresses the entity.
        {116, {Value(116), Value(1.0), Value(2.0), Value(3.0), Value(7.0)}, 5, "116,1.,2.,3.,7"},
        // A fraction is refused: the data ends before it.
        {102, {Value(102), Value(1.5), Value(7)}, 1, "102,0"},
        // An integer in a real field converts.
        {110, {Value(110), Value(1), Value(2), Value(3)}, 4, "110,1.,2.,3.,0.,0.,0."},
        // A string in a numeric field is refused.
        {110, {Value(110), Value(1.0), Value(std::string("x")), Value(3.0)}, 2, "110,1.,0.,0.,0.,0.,0."},
        {102, {Value(102), Value(std::string("2"))}, 1, "102,0"},
        {116, {Value(116), Value(0.0), Value(0.0), Value(0.0), Value(std::string("7"))}, 4, "116,0.,0.,0.,0"},
        // A list count that is a string ends the data too.
        {110, {Value(110), Value(0.), Value(0.), Value(0.), Value(0.), Value(0.), Value(0.), Value(std::string("1"))},
         7, "110,0.,0.,0.,0.,0.,0."},
    };
    for (const Case& c : cases) {
        Owned e(CreateEntityImpl(c.type));
        EXPECT_EQ(Feed(e.get(), c.values, dir.Resolve()), c.taken) << c.written;
        EXPECT_EQ(Walk(e.get()), c.written);
    }
    // Other VARIANT types are refused in every numeric field; a float is a real.
    Owned line(CreateEntityImpl(110));
    VARIANT v;
    VariantInit(&v);
    line->ResetParameters();
    line->AdvanceParameter();
    v.vt = VT_BOOL;
    v.boolVal = VARIANT_TRUE;
    EXPECT_FALSE(line->PutParameter(v, 5));
    EXPECT_TRUE(line->WasRefused());
    v.vt = VT_R4;
    v.fltVal = 2.5f;
    EXPECT_TRUE(line->PutParameter(v, 5));
    EXPECT_FALSE(line->WasRefused());
    EXPECT_EQ(static_cast<CIgesLineImpl*>(line.get())->m_start.x, 2.5);
}

// The record lookup of varying-length records finds the same record and offset whatever the order
// of the lookups, and follows a change of the spans once reset.
TEST(IgesEntityBase, SpanWalkFindsRecordsInAnyOrder) {
    std::vector<INT_PTR> spans = {3, 1, 4, 0, 2};
    auto span = [&](size_t r) { return spans[r]; };
    auto expected = [&](INT_PTR pos, size_t& record, INT_PTR& offset) {
        if (pos < 0) return false;
        for (record = 0; record < spans.size(); ++record) {
            if (pos < spans[record]) {
                offset = pos;
                return true;
            }
            pos -= spans[record];
        }
        return false;
    };
    IgesLib::CSpanWalk walk;
    for (INT_PTR pos : {0, 2, 3, 4, 8, 9, 10, 11, 5, 1, 12, -1, 7, 7, 0}) {
        size_t record = 99, wanted = 99;
        INT_PTR offset = -5, wantedOffset = -5;
        const bool found = walk.Find(pos, spans.size(), span, record, offset);
        ASSERT_EQ(found, expected(pos, wanted, wantedOffset)) << pos;
        if (found) {
            EXPECT_EQ(record, wanted) << pos;
            EXPECT_EQ(offset, wantedOffset) << pos;
        }
    }
    // A change of the span of a record before the last one found needs a reset.
    size_t record;
    INT_PTR offset;
    ASSERT_TRUE(walk.Find(5, spans.size(), span, record, offset));
    EXPECT_EQ(record, 2u);
    spans[0] = 1;
    walk.Reset();
    ASSERT_TRUE(walk.Find(7, spans.size(), span, record, offset));
    EXPECT_EQ(record, 4u);
    EXPECT_EQ(offset, 1);
    EXPECT_FALSE(walk.Find(8, spans.size(), span, record, offset));
}

} // namespace
