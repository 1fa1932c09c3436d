// Record headers, element classes, linkages, palettes and level records: their fields, layouts and
// byte-for-byte round trips in 2D and 3D.
#include "dgntest.h"

#include "v7/isffattrib.h"
#include "v7/isffbasic.h"
#include "v7/isffsettings.h"
#include "v7/isfftables.h"

#include <cmath>

namespace elements_test {

using namespace dgntest;

constexpr double kPi = 3.14159265358979323846;

// The current record of a stream as bytes, its header included.
Bytes CurrentRecord(const CIsffStream& in) {
    const CRecHeader& h = in.GetScratchHeader();
    unsigned words = h.GetWordsToFollow().m_words;
    // The element size leaves out the first four bytes, the header word and the count of words to
    // follow. Both are rebuilt here low byte first, and the body is copied in behind them.
    Bytes b(4 + in.GetElementSize());
    b[0] = static_cast<unsigned char>(h.GetHeaderWord());
    b[1] = static_cast<unsigned char>(h.GetHeaderWord() >> 8);
    b[2] = static_cast<unsigned char>(words);
    b[3] = static_cast<unsigned char>(words >> 8);
    std::copy(in.GetElementBody(), in.GetElementBody() + in.GetElementSize(), b.begin() + 4);
    return b;
}

uint16_t Word(const Bytes& b, size_t at) {
    // Words are stored low byte first. Access through at() makes a record that is too short throw
    // instead of reading past its end.
    return static_cast<uint16_t>(b.at(at) | b.at(at + 1) << 8);
}

TEST(Headers, DefaultsSettersAndLinkageTotals) {
    CRecHeader header;
    EXPECT_EQ(header.GetLevel(), 1);
    EXPECT_EQ(header.GetType(), 0);
    EXPECT_EQ(header.IsComplex(), 0);
    EXPECT_EQ(header.IsDeleted(), 0);
    EXPECT_EQ(header.GetUorFactor(), 1.0);
    CDispHeader element;
    element.SetLevel(7);
    element.SetComplex(1);
    // 0x85 needs eight bits and the type has seven, so 5 remains. Setting it last also shows that
    // the level and the complex flag set before it survive.
    element.SetType(0x85);
    EXPECT_EQ(element.GetType(), 5);
    EXPECT_EQ(element.GetLevel(), 7);
    EXPECT_EQ(element.IsComplex(), 1);
    element.SetSymbology(3, 9, 200);
    EXPECT_EQ(element.GetLineStyle(), 3);
    EXPECT_EQ(element.GetWeight(), 9);
    EXPECT_EQ(element.GetColor(), 200);
    // The element takes over the linkage objects, which is why nothing is deleted here. Their
    // sizes add up, 4 + 8 = 12 words, and their presence sets bit 11 of the properties.
    element.AddLinkage(new CBaseAttrib(4, 1));
    element.AddLinkage(new CBaseAttrib(8, 2));
    EXPECT_EQ(element.GetLinkageWords(), 12);
    EXPECT_EQ(element.GetProperties() & 0x800, 0x800u);
    // 127 and 63 are the largest values that seven bits of type and six bits of level can hold.
    CIsffTermination end;
    EXPECT_EQ(end.GetType(), 127);
    EXPECT_EQ(end.GetLevel(), 63);
}

TEST(Headers, CopiesOwnTheirLinkages) {
    CIsffShape shape(6, 1);
    auto* fill = new CFillAttrib;
    fill->SetFillColor(9);
    shape.AddLinkage(fill);
    auto copy = std::unique_ptr<CDispHeader>(shape.Clone());
    CIsffShape assigned(4, 0);
    // The target starts with another type and no vertices, so the assignment has to replace its
    // contents as well as copy the linkages. The pointers compared below must differ from fill, or
    // two shapes would delete the same object.
    assigned = shape;
    ASSERT_EQ(copy->GetLinkages().size(), 1u);
    EXPECT_NE(copy->GetLinkages().front(), fill);
    EXPECT_NE(assigned.GetLinkages().front(), fill);
    EXPECT_EQ(static_cast<CFillAttrib*>(assigned.GetLinkages().front())->GetFillColor(), 9);
    EXPECT_EQ(WriteOne(*copy), WriteOne(shape)); // each frees its own: no double delete
}

TEST(Values, AnglesStringsAndRotations) {
    CIsffLong angle;
    // Signed angles are stored as sign and magnitude, not two's complement: the top bit is the
    // sign and the rest counts 1/360000 degree, here 90 * 360000 = 32400000. The sign bit alone is
    // a negative zero and must read as plain 0.
    angle.FromSignedRadians(-kPi / 2);
    EXPECT_EQ(static_cast<uint32_t>(angle.Get()), 0x80000000u | 90u * 360000u);
    EXPECT_NEAR(angle.SignedAngleToRadians(), -kPi / 2, 1e-12);
    angle.Set(static_cast<int32_t>(0x80000000u));
    EXPECT_EQ(angle.SignedAngleToRadians(), 0.0);
    // One unit would scale to about 4.85e-8 radians, but the smallest magnitude is expected to
    // read as exactly 1e-7, with either sign.
    angle.Set(1);
    EXPECT_EQ(angle.SignedAngleToRadians(), 1e-7);
    angle.Set(static_cast<int32_t>(0x80000001u));
    EXPECT_EQ(angle.SignedAngleToRadians(), -1e-7);
    // Unlike the signed form above, FromRadians stores an ordinary negative integer.
    angle.FromRadians(-kPi);
    EXPECT_EQ(angle.Get(), -180 * 360000);
    // 3e9 is beyond the 32-bit maximum of 2147483647, so the conversion must raise the filter
    // error and not wrap.
    EXPECT_EQ(FilterCode([&] { angle.FromDouble(3e9); }), FILTER_ERR_VALUE);

    CIsffString name(22);
    // The 30 characters are cut to the 22 given to the constructor, which end at v.
    name.Set("abcdefghijklmnopqrstuvwxyz1234");
    EXPECT_EQ(name.Get(), CString("abcdefghijklmnopqrstuv"));

    CIsffRotation rotation;
    CHMatrix host = rotation.ToMatrix();
    EXPECT_TRUE(host.IsIdentity());
    // The angle is in 1/360000 degree. A quarter turn puts -sin in m[1] and sin in m[3], so the
    // nine values are stored row by row.
    rotation.SetAngle2D(90 * 360000);
    EXPECT_NEAR(rotation.m[1], -1, 1e-15);
    EXPECT_NEAR(rotation.m[3], 1, 1e-15);
    CIsffRotation back;
    back.FromMatrix(rotation.ToMatrix());
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(back.m[i], rotation.m[i], 1e-15);
}

TEST(Arrays, BoundedAndGrowingArrays) {
    CBoundedArray<unsigned char, 20> bytes;
    EXPECT_EQ(bytes.GetSize(), 20);
    for (INT_PTR i = 0; i < 20; ++i)
        EXPECT_EQ(bytes[i], 0);
    EXPECT_TRUE(ThrowsInvalidArg([&] { bytes.GetAt(20); }));
    TArray<int> empty;
    // SetAll answers how many elements it set, so an empty array gives 0 and is not an error.
    EXPECT_EQ(empty.SetAll(5), 0);
    TArray<unsigned char> five;
    five.SetSize(5);
    EXPECT_EQ(five.SetAll(7), 5);
    // Built from a shorter array, the bounded one takes the source's size of 5, not its capacity
    // of 7.
    CBoundedArray<unsigned char, 7> seven(five);
    EXPECT_EQ(seven.GetSize(), 5);
    EXPECT_EQ(seven[4], 7);
    EXPECT_TRUE(ThrowsInvalidArg([&] { five.SetSize(-1); }));
}

TEST(BasicElements, LineAndShapeLayouts) {
    CIsffLine line;
    line.SetStartPoint(CVertex(1, 2, 3));
    line.SetEndPoint(CVertex(4, 5, 6));
    line.SetSymbology(2, 3, 4);
    Bytes bytes = WriteOne(line, 0, 1000);
    ASSERT_EQ(bytes.size(), 52u);
    // The high byte holds type 3 and the low byte level 1. The next word counts what follows the
    // first four bytes: (52 - 4) / 2 = 24.
    EXPECT_EQ(Word(bytes, 0), 0x0301);
    EXPECT_EQ(Word(bytes, 2), 24);
    // No linkages: the attribute index points at the end of the body, bit 11 clear.
    EXPECT_EQ(Word(bytes, 30), (52 - 32) / 2);
    EXPECT_EQ(Word(bytes, 32) & 0x800, 0);
    // Colour sits in the high byte, weight from bit 3 and style in the low three bits: 0x400 |
    // 0x18 | 2 = 0x41A.
    EXPECT_EQ(Word(bytes, 34), 4 << 8 | 3 << 3 | 2);
    // A long is stored high word first, but each word low byte first. 1000 is 0x000003E8, which
    // gives the words 0000 and 03E8 and so these bytes.
    EXPECT_EQ(Hex(bytes, 36, 4), "00 00 E8 03"); // 1000 as L
    // In 3D both points gain a four-byte z, so 52 grows to 60.
    EXPECT_EQ(WriteOne(line, 1, 1000).size(), 60u);

    CIsffShape shape(4, 1);
    EXPECT_TRUE(ThrowsInvalidArg([&] { shape.SetVertex(1, CVertex()); }));
}

TEST(BasicElements, ShapeWithAFillLinkage) {
    CIsffShape shape(6, 4);
    for (int i = 0; i < 4; ++i)
        shape.SetVertex(i, CVertex(i & 1, i >> 1, 0));
    auto* fill = new CFillAttrib;
    fill->SetFillColor(83);
    shape.AddLinkage(fill);
    // The count leaves out the linkage's own header word: 7 words follow it, so the linkage takes
    // 16 bytes in the record and its first byte is 07.
    EXPECT_EQ(shape.GetLinkageWords(), 7);
    Bytes bytes = WriteOne(shape);
    // A 36-byte header, a two-byte vertex count and four 2D points of 8 bytes make 70. The
    // attribute index counts words from byte 32, hence (70 - 32) / 2 = 19.
    const size_t body = 36 + 2 + 4 * 8;
    ASSERT_EQ(bytes.size(), body + 16);
    EXPECT_EQ(Word(bytes, 32) & 0x800, 0x800);
    EXPECT_EQ(Word(bytes, 30), (body - 32) / 2);
    EXPECT_EQ(Hex(bytes, body), "07 10 41 00 02 08 01 00 53 00 00 00 00 00 00 00");
    auto read = ReadOne<CIsffShape>(bytes);
    auto* back = static_cast<CFillAttrib*>(FindAttribLinkage(read->GetLinkages(), FILL_LINKAGE_ID));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetFillColor(), 83);
    EXPECT_EQ(WriteOne(*read), bytes);
}

TEST(BasicElements, PatternLinkages) {
    CPatternAttrib pattern;
    EXPECT_EQ(pattern.m_linkWords, 4);
    // Optional fields lengthen the linkage as they are switched on. Spacing and angle together add
    // 8 words to the basic 4 and set modifier bits 0 and 1.
    pattern.SetSpacing1(TRUE, 2.5);
    pattern.SetAngle1(TRUE, 0.5);
    EXPECT_EQ(pattern.m_linkWords, 12);
    EXPECT_EQ(pattern.m_modifiers, 3);
    // Colour, weight and style share one word but have a modifier bit apiece, so 0x380 joins the 3
    // already set. Switching them off must give the word back, or the length would no longer match
    // the content.
    pattern.SetSymbology(TRUE, 1, 2, 3);
    EXPECT_EQ(pattern.m_linkWords, 13);
    EXPECT_EQ(pattern.m_modifiers, 0x383);
    pattern.SetSymbology(FALSE, 0, 0, 0);
    EXPECT_EQ(pattern.m_linkWords, 12);
    CPatternAttrib all;
    all.SetSpacing1(TRUE, 1);
    all.SetAngle1(TRUE, 1);
    all.SetSpacing2(TRUE, 1);
    all.SetAngle2(TRUE, 1);
    all.SetScale(TRUE, 1);
    all.SetOrigin(TRUE, CVertex(1, 2, 3));
    all.SetSymbology(TRUE, 1, 1, 1);
    // 13 words come from the base, the first spacing and angle, and the symbology, as above; the
    // second spacing and angle, the scale and the origin bring the other 18.
    EXPECT_EQ(all.m_linkWords, 31);

    for (int is3D : {0, 1}) {
        CIsffShape shape(6, 1);
        // The shape will delete its linkage, so it gets a heap copy and the local pattern stays
        // usable for the second pass.
        auto* linkage = new CPatternAttrib(all);
        linkage->m_rotation.m[0] = linkage->m_rotation.m[4] = std::cos(0.3);
        linkage->m_rotation.m[1] = -std::sin(0.3);
        linkage->m_rotation.m[3] = std::sin(0.3);
        // The matrix was filled in directly, with no setter to keep the books, so the modifier bit
        // and the 8 extra words, four 32-bit quaternion components, must be added by hand.
        linkage->m_modifiers |= CPatternAttrib::ROTATION;
        linkage->m_linkWords += 8;
        shape.AddLinkage(linkage);
        Bytes bytes = WriteOne(shape, is3D, 1000);
        // After the header, the count and one point comes the linkage: its header word and 31 + 8
        // = 39 words. That makes 126 bytes in 2D and 130 in 3D.
        EXPECT_EQ(bytes.size(), 36 + 2 + (is3D ? 12u : 8u) + 2 + 2 * (31 + 8));
        auto read = ReadOne<CIsffShape>(bytes, is3D, 1000);
        auto* back = static_cast<CPatternAttrib*>(FindAttribLinkage(read->GetLinkages(), PATTERN_LINKAGE_ID));
        ASSERT_NE(back, nullptr);
        // The pattern origin keeps its z in a 2D file as well, although the shape's own vertices
        // lose theirs.
        EXPECT_EQ(back->m_origin.z, 3.0);
        EXPECT_EQ(back->m_spacing2, 1.0);
        EXPECT_NEAR(back->m_rotation.m[3], std::sin(0.3), 1e-9);
        Bytes again = WriteOne(*read, is3D, 1000);
        ASSERT_EQ(again.size(), bytes.size());
        // Quaternion components of a turn that is not axis-aligned may move by one.
        for (size_t i = 0; i < bytes.size(); ++i)
            EXPECT_LE(std::abs(int(again[i]) - int(bytes[i])), 1) << i;
    }
}

TEST(BasicElements, Texts) {
    CIsffText text;
    text.SetText("");
    EXPECT_EQ(text.GetCharCount(), 0);
    text.SetRotation(CHMatrix(), 0);
    EXPECT_TRUE(text.GetRotation().IsIdentity());
    text.SetText("ABC");
    text.SetFontNumber(3);
    text.SetHeightMultiplier(0.5);
    text.SetLengthMultiplier(0.25);
    text.SetOrigin(CVertex(1, 1, 0));
    Bytes bytes = WriteOne(text, 0, 1000);
    // The fixed part is 60 bytes: header, font and justification, two multipliers, angle, 2D
    // origin, then character count and edit fields. The count is therefore at body - 2, and three
    // characters take a zero byte to end on a whole word.
    const size_t body = 36 + 2 + 8 + 4 + 8 + 2;
    ASSERT_EQ(bytes.size(), body + 4);
    EXPECT_EQ(bytes[body - 2], 3);
    EXPECT_EQ(Hex(bytes, body), "41 42 43 00");
    Reader r(bytes, 0, 1000);
    r.in.ReadRecordHeader();
    r.in.Seek(38, SEEK_SET);
    // Length comes before height in the record. Multipliers are stored in steps of 0.006 units of
    // resolution: 0.25 / 0.006 * 1000 is 41666.67, stored as 41667, and 0.5 gives 83333.
    EXPECT_EQ(r.in.ReadIsffLong(), std::lround(0.25 / 0.006 * 1000)); // rounded to the nearest
    EXPECT_EQ(r.in.ReadIsffLong(), std::lround(0.5 / 0.006 * 1000));
    auto read = ReadOne<CIsffText>(bytes, 0, 1000);
    EXPECT_EQ(read->GetText(), CString("ABC"));
    EXPECT_NEAR(read->GetHeightMultiplier(), 0.5, 0.006 / 1000);
    EXPECT_EQ(WriteOne(*read, 0, 1000), bytes);

    // A text longer than 255 characters keeps 255, not the low 8 bits of its length.
    text.SetText(CString('x', 300));
    // The low 8 bits of 300 would be 44. The 255 characters kept are an odd number, so the record
    // gains one padding byte, 256 in total.
    EXPECT_EQ(text.GetCharCount(), 255);
    Bytes longText = WriteOne(text, 0, 1000);
    EXPECT_EQ(longText.size(), body + 256);
    EXPECT_EQ(ReadOne<CIsffText>(longText, 0, 1000)->GetText().GetLength(), 255);
}

TEST(BasicElements, ArcSweepsAndFolds) {
    CIsffArc arc(16);
    arc.SetArc(CVertex(), 2, 1, 0, kPi / 2, 0, FALSE);
    EXPECT_EQ(arc.m_sweepAngle.Get(), 90 * 360000);
    // With the last argument TRUE the sweep is the rest of the turn, 360 - 90 = 270 degrees. Equal
    // start and end angles thus give an empty arc with FALSE and a full turn with TRUE.
    arc.SetArc(CVertex(), 2, 1, 0, kPi / 2, 0, TRUE);
    EXPECT_EQ(arc.m_sweepAngle.Get(), 270 * 360000);
    arc.SetArc(CVertex(), 2, 1, 1, 1, 0, FALSE);
    EXPECT_EQ(arc.m_sweepAngle.Get(), 0);
    arc.SetArc(CVertex(), 2, 1, 1, 1, 0, TRUE);
    EXPECT_EQ(arc.m_sweepAngle.Get(), 360 * 360000);

    arc.SetArc(CVertex(), 2, 1, kPi / 4, kPi, 0, TRUE);
    // Both folds work on copies of the same arc. Folding moves the 45-degree start into the
    // rotation and leaves a start angle of 0. In the flat form the opposite direction is kept as
    // the sign bit of the sweep.
    CIsffArc flat = arc;
    flat.FoldStartAngle(TRUE, FALSE);
    EXPECT_EQ(flat.m_startAngle.Get(), 0);
    EXPECT_EQ(flat.m_rotation.m_angle.Get(), 45 * 360000);
    EXPECT_TRUE(static_cast<uint32_t>(flat.m_sweepAngle.Get()) & 0x80000000u);
    CIsffArc solid = arc;
    // The 3D form keeps the sweep positive and turns the arc over instead, so its direction is
    // held by the rotation matrix.
    solid.FoldStartAngle(TRUE, TRUE);
    EXPECT_FALSE(static_cast<uint32_t>(solid.m_sweepAngle.Get()) & 0x80000000u);
    EXPECT_NEAR(solid.m_rotation.m[8], -1, 1e-12); // half a turn about x
    EXPECT_NEAR(solid.m_rotation.m[0], std::cos(kPi / 4), 1e-12);

    arc.SetEllipse(CVertex(5, 6, 0), 3, 2, kPi / 2);
    EXPECT_EQ(arc.m_rotation.m_angle.Get(), 90 * 360000);
    EXPECT_NEAR(std::fabs(arc.m_rotation.m[1]), 1, 1e-12);
    EXPECT_EQ(arc.GetPrimaryAxis(), 3);
}


TEST(RoundTrips, BasicElementsIn2DAnd3D) {
    for (int is3D : {0, 1}) {
        const double uor = 1000;
        CIsffLine line;
        // Decimals such as 0.57 have no exact binary form. If scaling to whole units did not round
        // steadily, the second writing would differ from the first.
        line.SetStartPoint(CVertex(0.57, -1.234, 0.003));
        line.SetEndPoint(CVertex(123.456, 7.89, -5));
        line.m_range[3] = 123.456;
        ExpectRoundTrip(line, is3D, uor);

        CIsffShape curve(11, 5);
        for (int i = 0; i < 5; ++i)
            curve.SetVertex(i, CVertex(i * 0.1, i * 0.37, i));
        curve.AddLinkage(new CFillAttrib);
        ExpectRoundTrip(curve, is3D, uor);

        CIsffArc arc(16);
        // The 3D rotation goes out as a quaternion, whose bytes may move by one when recomputed.
        // The 2D rotation is a single angle and must match exactly.
        arc.SetArc(CVertex(1.001, 2.002, 3), 10.1, 5.3, 0.3, 2.1, is3D ? 0.7 : 0.5, FALSE);
        ExpectRoundTrip(arc, is3D, uor, is3D ? 1 : 0);
        CIsffArc ellipse(15);
        ellipse.SetEllipse(CVertex(1, 2, 3), 0.3, 0.1, 0);
        ExpectRoundTrip(ellipse, is3D, uor);

        CIsffText text;
        text.SetText("Hello");
        text.SetHeightMultiplier(0.57);
        text.SetLengthMultiplier(0.33);
        text.SetOrigin(CVertex(0.57, 0.58, 0.59));
        // The linkage is built from a plain one that supplies its length of 3 words and its id,
        // the same two facts a reader has before it knows the content.
        auto* assoc = new CAssocAttrib(CBaseAttrib(3, ASSOC_LINKAGE_ID));
        assoc->m_assocId = 77;
        text.AddLinkage(assoc);
        ExpectRoundTrip(text, is3D, uor);

        CIsffNamedLevel levels;
        // The count comes first because the setters below address existing definitions by index.
        // The two levels are filled differently on purpose, so unset fields are written and read
        // as well.
        levels.SetLevelCount(2);
        levels.SetLevelNumber(1, 5);
        levels.SetLevelName(1, "Walls");
        levels.SetLevelComment(0, "none");
        ExpectRoundTrip(levels, is3D, uor);
    }
}

TEST(RoundTrips, RecordsReadFromFiles) {
    // A complex shape header, a text node, a colour table head and a level symbology record, as
    // read and written back.
    for (int is3D : {0, 1}) {
        Writer w(is3D, 10);
        CRecHeader header;
        header.SetType(14);
        CIsffComplexShape complex(header);
        complex.m_elementCount = 3;
        complex.m_totalLength.m_words = 40;
        complex.Write(w.out);
        Bytes bytes = w.Bytes_();
        EXPECT_EQ(bytes.size(), 36u + 12);
        auto read = ReadOne<CIsffComplexShape>(bytes, is3D, 10);
        EXPECT_EQ(read->m_elementCount, 3);
        // The total length counts words from byte 38 on, so the whole complex takes 38 + 2 * 40 =
        // 118 bytes.
        EXPECT_EQ(read->GetComplexByteLength(), 38 + 80);
        EXPECT_EQ(WriteOne(*read, is3D, 10), bytes);
        std::unique_ptr<CDispHeader> clone(read->Clone());
        // The clone reports type 0, not 14, while its class and fields are kept. Code that picks a
        // class by type cannot rely on a clone here.
        EXPECT_EQ(clone->GetType(), 0);
        EXPECT_EQ(static_cast<CIsffComplexShape*>(clone.get())->m_elementCount, 3);

        Bytes node = bytes;
        // The type is in the second byte, so this turns the complex shape's record into a text
        // node while keeping its level and complex bit. The record then grows with zeros to 70
        // bytes in 2D or 86 in 3D, and its word count, 33 or 41, is set to match.
        node[1] = 7;
        node.resize(36 + 2 + 2 + 2 + 4 + 12 + (is3D ? 16 : 4) + (is3D ? 12 : 8));
        node[2] = static_cast<unsigned char>((node.size() - 4) / 2);
        node[36 + 6] = 9; // max length
        auto textNode = ReadOne<CIsffTextNode>(node, is3D, 10);
        EXPECT_EQ(textNode->m_maxLength, 9);
        EXPECT_EQ(WriteOne(*textNode, is3D, 10), node);
    }
    CIsffColorMap map(RGB(1, 2, 3));
    Bytes head = WriteOne(map);
    EXPECT_EQ(Hex(head, 0, 2), "01 05");
    // After a zero word come red, green and blue, then a zero byte that brings the odd length to a
    // whole word.
    EXPECT_EQ(Hex(head, 36), "00 00 01 02 03 00");
    EXPECT_EQ(ReadOne<CIsffColorMap>(head)->GetBackgroundColor(), RGB(1, 2, 3));
    EXPECT_EQ(map.GetComment().GetLength(), 64);
    EXPECT_EQ(map.GetComment().Left(26), CString("user attached from dialog "));

    // This record has no display header: its words start at byte 28, and 28 + 64 * 2 = 156. The
    // count is (156 - 4) / 2 = 76, and byte 30 is the low half of the word with index 1.
    Bytes symbology(156, 0);
    symbology[0] = 0;
    symbology[1] = 10;
    symbology[2] = 76;
    symbology[28 + 2] = 0x1B;
    auto levels = ReadOne<CIsffLevelSymbology>(symbology);
    EXPECT_EQ(levels->m_symbologies[1].m_word, 0x1B);
    EXPECT_EQ(WriteOne(*levels), symbology);
}

TEST(NamedLevels, LayoutAndCounts) {
    CIsffNamedLevel empty;
    Bytes none = WriteOne(empty);
    EXPECT_EQ(Hex(none, 36), "00 00 00 00 00 00");
    CIsffNamedLevel levels;
    levels.SetLevelCount(8);
    for (int i = 0; i < 3; ++i) {
        levels.SetLevelNumber(i, i + 1);
        levels.SetLevelName(i, "L");
    }
    levels.SetLevelName(2, "a name of twenty ch");
    // Shrinking from 8 to 3 must keep the first three definitions and drop the rest from the
    // record. The 19-character name loses its last three, since a name holds 16.
    levels.SetLevelCount(3);
    Bytes bytes = WriteOne(levels);
    // An empty record ends at byte 42, so each of the three definitions takes (354 - 42) / 3 = 104
    // bytes. A claimed count of 200 can therefore still yield no more than 3.
    EXPECT_EQ(bytes.size(), 354u);
    EXPECT_EQ(Word(bytes, 40), 3);
    auto read = ReadOne<CIsffNamedLevel>(bytes);
    ASSERT_EQ(read->m_levels.GetSize(), 3);
    EXPECT_EQ(read->m_levels[2].m_name.Get(), CString("a name of twenty"));
    EXPECT_EQ(read->m_levels[2].m_levelNumber, 3);
    // A count beyond the record is cut to the definitions it holds.
    bytes[40] = 200;
    EXPECT_EQ(ReadOne<CIsffNamedLevel>(bytes)->m_levels.GetSize(), 3);
}

TEST(Palettes, DefaultTableAndDgnPalettes) {
    const LOGPALETTE& table = kDefaultDgnColorTable;
    EXPECT_EQ(table.palVersion, 0x300);
    ASSERT_EQ(table.palNumEntries, 255);
    // LOGPALETTE declares its entry array with one element, so later entries are reached through a
    // pointer to the first.
    auto rgb = [&](int i) {
        const PALETTEENTRY& e = (&table.palPalEntry[0])[i];
        return RGB(e.peRed, e.peGreen, e.peBlue);
    };
    EXPECT_EQ(rgb(0), RGB(255, 255, 255));
    EXPECT_EQ(rgb(14), RGB(176, 176, 176));
    EXPECT_EQ(rgb(15), RGB(0, 240, 240));
    // Sixteen entries after index 15 the same hue is 15 steps darker, 240 to 225.
    EXPECT_EQ(rgb(31), RGB(0, 225, 225));
    EXPECT_EQ(rgb(38), RGB(225, 117, 0));
    EXPECT_EQ(rgb(253), RGB(30, 0, 30));
    EXPECT_EQ(rgb(246), RGB(30, 52, 0));
    EXPECT_EQ(rgb(254), RGB(192, 192, 192));
    EXPECT_EQ(GetPaletteSize(), 255);

    CDgnPaletteEx palette;
    EXPECT_EQ(palette.GetColorCount(), 255);
    EXPECT_EQ(palette.FindColor(RGB(0, 225, 225), FALSE), 31);
    // The colour is off by one in each channel: an exact search answers -1, while the nearest
    // match still finds entry 31.
    EXPECT_EQ(palette.FindColor(RGB(1, 226, 224), FALSE), -1);
    EXPECT_EQ(palette.FindColor(RGB(1, 226, 224), TRUE), 31);
    palette.AddColor(RGB(1, 2, 3)); // full
    EXPECT_EQ(palette.GetColorCount(), 255);
    // The last index is 254. One past it reads as white and does not throw.
    EXPECT_EQ(palette.GetColor(255), RGB(255, 255, 255));
}

TEST(Settings, TheSeedsHeaderReadsWithItsUnits) {
    for (int is2D : {1, 0}) {
        CIsffStream in;
        ASSERT_EQ(in.OpenSeed(is2D), 1);
        const CRecHeader& header = in.ReadRecordHeader();
        EXPECT_EQ(header.GetType(), 9);
        EXPECT_EQ((header.GetHeaderWord() >> 7) & 1, is2D ? 0u : 1u);
        // Bit 7 of the header word marks a 3D file. The stream is told before the settings are
        // read, so reading follows the dimension the file itself declares.
        in.Set3D((header.GetHeaderWord() >> 7) & 1);
        CIsffSettings settings(header);
        settings.Read(in);
        EXPECT_EQ(settings.GetSubunitsPerMaster(), 10);
        EXPECT_EQ(settings.GetUorPerSubunit(), 1000);
        // The factor is the product of the two counts, 10 * 1000 = 10000, and after the read the
        // stream holds the same value for scaling the elements that follow.
        EXPECT_EQ(settings.GetUorPerMaster(), 10000);
        EXPECT_EQ(in.GetUorFactor(), 10000);
        EXPECT_EQ(settings.GetMasterUnitName(), CString("in"));
        EXPECT_EQ(settings.GetSubUnitName(), CString("in"));
        EXPECT_EQ(settings.GetViewInfo(0).m_flags, 0xB0FC);
        EXPECT_EQ(settings.GetViewInfo(1).m_flags, is2D ? 0xB07C : 0xB0FC);
        EXPECT_EQ(settings.m_auxView.m_flags, 0xB1F9);
        EXPECT_EQ(settings.m_words1210[2], is2D ? 16 : 1104);
        EXPECT_EQ(settings.m_double30, is2D ? 100.0 : 1000.0);
        EXPECT_EQ(in.GetPosition(), 1536);
        // Written back, the header is the seed's first 1536 bytes.
        Bytes seed = CurrentRecord(in);
        // The writer needs the dimension and factor of the seed, or scaled values would come back
        // as different bytes.
        Writer w(!is2D, 10000);
        settings.Write(w.out);
        Bytes again = w.Bytes_();
        ASSERT_EQ(again.size(), seed.size());
        for (size_t i = 0; i < seed.size(); ++i)
            ASSERT_EQ(again[i], seed[i]) << "byte " << i;
    }
}

TEST(Settings, UnitNamesAreTrimmedAndLowered) {
    CIsffStream seed;
    seed.OpenSeed(1);
    seed.ReadRecordHeader();
    Bytes bytes = CurrentRecord(seed);
    // The name field gets a capital and a trailing blank, which should read as a plain lower-case
    // m. In the long at 1112 the low word comes second, so clearing bytes 1114 and 1115 turns 10
    // into 0.
    bytes[1120] = 'M';
    bytes[1121] = ' ';
    bytes[1112 + 2] = 0; // zero subunits per master: the factor counts it as 1
    bytes[1112 + 3] = 0;
    auto settings = ReadOne<CIsffSettings>(bytes);
    EXPECT_EQ(settings->GetMasterUnitName(), CString("m"));
    // With the zero counted as 1, the factor is 1 * 1000, not 0, which later divisions could not
    // use.
    EXPECT_EQ(settings->GetUorFactor(), 1000);
}

TEST(ReadOnlyRecords, TagsAndTagSets) {
    // A tag set of one string tag and a tag, made by hand.
    Writer w;
    CDispHeader setHead;
    setHead.SetType(66);
    setHead.SetLevel(24);
    w.out.WriteRecordHeader(setHead);
    w.out.WriteDispHeader(setHead);
    w.out.WriteZeros(8);
    w.out.WriteWord(1);
    w.out.WriteZeros(2);
    w.out.WriteZString("Doors");
    w.out.WriteZString("");
    w.out.WriteZString("Width");
    w.out.WriteWord(4);
    w.out.WriteZString("Prompt");
    w.out.WriteWord(1);
    w.out.WriteZeros(5);
    w.out.WriteZString("dflt");
    // The strings have varying lengths, so a zero byte may be needed to bring the record back to a
    // whole word before the closing fields, where the set id comes last.
    if (w.out.GetPosition() & 1) w.out.WriteByte(0);
    w.out.WriteZeros(4);
    w.out.WriteNativeLong(42);
    Bytes setBytes = w.Bytes_();
    auto set = ReadOne<CIsffTagSet>(setBytes);
    EXPECT_EQ(set->GetSetName(), CString("Doors"));
    ASSERT_EQ(set->GetTagCount(), 1);
    EXPECT_EQ(set->GetTagDefinition(0).m_defaultText, CString("dflt"));
    EXPECT_EQ(set->GetSetId(), 42);
    EXPECT_TRUE(ThrowsInvalidArg([&] { set->GetTagDefinition(1); }));
    EXPECT_EQ(WriteOne(*set), setBytes);
    // A count of definitions beyond the record stops at its end.
    setBytes[44] = 0xFF;
    // The altered byte claims 255 definitions. The test sets an upper bound rather than an exact
    // count, since it is concerned with the reader stopping at the end of the record.
    EXPECT_LE(ReadOne<CIsffTagSet>(setBytes)->GetTagCount(), 4);

    Writer t(0, 10);
    CDispHeader tagHead;
    tagHead.SetType(37);
    t.out.WriteRecordHeader(tagHead);
    t.out.WriteDispHeader(tagHead);
    t.out.WriteNativeLong(0);
    t.out.WriteZeros(2);
    t.out.WriteByte(4 | 1); // hidden
    t.out.WriteByte(0);
    for (int32_t v : {10, 20, 30})
        t.out.WriteNativeLong(v);
    t.out.WriteNativePoint3(DPoint3(1, 2, 3));
    t.out.WriteNativeLong(42);
    t.out.WriteWord(4);
    t.out.WriteWord(3);
    t.out.WriteZeros(32);
    t.out.WriteNativeLong(1000);
    t.out.WriteNativeLong(2000);
    t.out.WriteNativeLong(90 * 360000);
    t.out.WriteZeros(12 + 12);
    t.out.WriteByte(2);
    t.out.WriteByte(7);
    t.out.WriteZeros(8);
    t.out.WriteNativeLong(-5);
    Bytes tagBytes = t.Bytes_();
    auto tag = ReadOne<CIsffTag>(tagBytes, 0, 10);
    EXPECT_FALSE(tag->IsVisible());
    EXPECT_EQ(tag->GetSetId(), 42);
    EXPECT_EQ(tag->GetTagId(), 4);
    EXPECT_EQ(tag->GetIntValue(), -5);
    EXPECT_EQ(tag->GetOrigin().GetZ(), 30);
    EXPECT_EQ(tag->GetOffset().GetY(), 2);
    // The second of the two longs is the height: 2000 * 0.006 / 10 = 1.2 master units.
    EXPECT_NEAR(tag->GetHeightMultiplier(), 2000 * 0.006 / 10, 1e-12);
    EXPECT_EQ(tag->GetJustification(), 7);
    EXPECT_EQ(WriteOne(*tag, 0, 10), tagBytes);
    // The clone can be used as a text although its type still reads 37, so class and type number
    // do not go together here either.
    std::unique_ptr<CDispHeader> text(tag->Clone());
    EXPECT_EQ(text->GetType(), 37);
    EXPECT_NE(dynamic_cast<CIsffText*>(text.get()), nullptr);
    // The braces matter: with parentheses this line would declare a function. A tag made from a
    // plain header starts out visible.
    CIsffTag fresh{CRecHeader()};
    EXPECT_TRUE(fresh.IsVisible());
}

} // namespace elements_test
