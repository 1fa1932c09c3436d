// Cells, shared cells, references, B-spline curves, surfaces, cones, dimensions, multi-lines and
// rasters: layouts, setters and round trips.
#include "dgntest.h"

#include "v7/isffbasic.h"
#include "v7/isffcell.h"
#include "v7/isffcurve.h"
#include "v7/isffdim.h"
#include "v7/isffraster.h"

#include <cmath>

namespace {

using namespace dgntest;

// Joins two bytes, low byte first; the offset counts bytes, not 16-bit words. Since at() throws
// past the end, a record that came out too short fails its test instead of reading stray memory.
uint16_t Word(const Bytes& b, size_t at) {
    return static_cast<uint16_t>(b.at(at) | b.at(at + 1) << 8);
}

// Plain little-endian, unlike ReadIsffLong, which takes the high word first. The top byte is
// widened to unsigned before the shift because a value of 0x80 or more would not fit a signed int
// shifted by 24.
int32_t Native(const Bytes& b, size_t at) {
    return static_cast<int32_t>(b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | static_cast<uint32_t>(b.at(at + 3)) << 24);
}


// Three characters go into each 16-bit word as c1 * 1600 + c2 * 40 + c3, with A = 1. "ABC" gives
// 1600 + 80 + 3 = 1683 for the high word and "DEF" gives 6400 + 200 + 6 = 6606 for the low one.
TEST(Cells, Rad50Names) {
    CIsffCellInst cell;
    cell.SetName("ABCDEF");
    EXPECT_EQ(static_cast<uint32_t>(cell.m_name) >> 16, 1683u);
    EXPECT_EQ(static_cast<uint32_t>(cell.m_name) & 0xFFFF, 6606u);
    EXPECT_EQ(cell.GetName(), CString("ABCDEF"));
    // A short name starts in the first word, blanks after it (readers take the first word first).
    cell.SetName("AB");
    // 1 * 1600 + 2 * 40 + 0 for the blank is 1680; the low word, three blanks, is 0.
    EXPECT_EQ(cell.m_name, 1680 << 16);
    EXPECT_EQ(cell.GetName(), CString("AB    "));
    cell.SetName("ABCD");
    EXPECT_EQ(cell.GetName(), CString("ABCD  "));
    cell.SetName("ABCDEFG"); // seven characters: the old name stays
    EXPECT_EQ(cell.GetName(), CString("ABCD  "));
    cell.SetName("a_$.9");
    EXPECT_EQ(cell.GetName(), CString("A $.9 ")); // '_' is written as 0
    // Decoding knows a code that SetName does not produce: 29 in the last place of the high word
    // reads as '_', and the zero low word adds three blanks.
    EXPECT_EQ(DecodeRad50(29 << 16), CString("  _   "));
    // Names the words hold as they are: letters of either case, digits, '$', '.' and blanks, six at most.
    for (const char* name : {"DOOR", "door", "$DUMMY", "A.1 B", ""})
        EXPECT_TRUE(FitsRad50(name)) << name;
    // One is refused for its length, the others for a character. '_' has to be refused although
    // SetName accepts it, because it would come back as a blank.
    for (const char* name : {"WINDOW1", "A_B", "A-B", "T\xe9"})
        EXPECT_FALSE(FitsRad50(name)) << name;
}

// The record grows by 32 bytes in 3D: a third coordinate for the origin and the two range corners
// (12 bytes) and five more matrix terms (20 bytes).
TEST(Cells, HeaderLayoutsAndClones) {
    for (int is3D : {0, 1}) {
        CIsffCellInst cell;
        cell.SetName("DOOR");
        cell.SetOrigin(CVertex(1, 2, 3));
        cell.SetRangeHigh(CVertex(4, 5, 6));
        Bytes bytes = WriteOne(cell, is3D, 10);
        EXPECT_EQ(bytes.size(), is3D ? 124u : 92u);
        // Level 1 in the low byte, type 2 in the high one.
        EXPECT_EQ(Word(bytes, 0), 0x0201);
        ExpectRoundTrip(cell, is3D, 10);
    }
    CIsffCellInst cell;
    cell.SetUorFactor(1000);
    CHMatrix scale(1);
    scale.Set00(2);
    cell.SetTransform(scale);
    // The matrix is held divided by the unit factor, here about 429.5. Writing with the same
    // factor multiplies it back, so the number in the file does not depend on the units.
    EXPECT_NEAR(cell.m_transform[0], 2 / (1000 * 4.6566e-6), 1e-6);
    // Written times the units: about 2 x 214748.
    Bytes bytes = WriteOne(cell, 0, 1000);
    Reader r(bytes, 0, 1000);
    r.in.ReadRecordHeader();
    r.in.Seek(68, SEEK_SET);
    EXPECT_EQ(r.in.ReadIsffLong(), RoundedInteger(2 / 4.6566e-6));

    cell.SetName("ABC");
    cell.SetOrigin(CVertex(7, 8, 9));
    cell.SetLevel(12);
    // A clone takes over name, origin and matrix but not the header: the level 12 set above comes
    // back as 1 and the type as 0.
    std::unique_ptr<CDispHeader> clone(cell.Clone());
    auto* copy = static_cast<CIsffCellInst*>(clone.get());
    EXPECT_EQ(copy->GetType(), 0);
    EXPECT_EQ(copy->GetLevel(), 1);
    EXPECT_EQ(copy->GetName(), CString("ABC   "));
    EXPECT_EQ(copy->m_origin.z, 9);
    EXPECT_EQ(copy->m_transform[0], cell.m_transform[0]);
}

TEST(Cells, SharedCellNamesAndOrigins) {
    CIsffSharedCellDef def;
    // A name that is too long is cut to six characters and gives a nonzero result, unlike
    // CIsffCellInst::SetName, which keeps the old name. "B1" below fits and gives 0.
    EXPECT_EQ(def.SetName("BLOCK12"), 6);
    EXPECT_EQ(def.GetName(), CString("BLOCK1"));
    EXPECT_EQ(def.m_nameBytes[5], '1');
    EXPECT_EQ(def.SetName("B1"), 0);
    // A shorter name must clear what the longer one left, or the 'O' of "BLOCK1" would still
    // follow "B1".
    EXPECT_EQ(def.m_nameBytes[2], 0);
    EXPECT_EQ(def.GetName(), CString("B1"));
    EXPECT_EQ(def.GetProperties() & 0x4200, 0x4200u);

    CIsffSharedCellInst inst;
    // The factor has to be set before the origin, as SetOrigin multiplies by it at once: 1.5 * 10
    // is held as 15.
    inst.SetUorFactor(10);
    inst.SetOrigin(1.5, -2.5, 0);
    EXPECT_EQ(inst.GetOriginPoint().GetX(), 15);
    EXPECT_EQ(inst.GetOriginPoint().GetY(), -25);
    inst.SetHasOriginPoint(1);
    EXPECT_TRUE(inst.HasOriginPoint());
    EXPECT_FALSE(inst.IsColorOverride());
    Bytes bytes = WriteOne(inst);
    EXPECT_EQ(bytes.size(), 180u);
    EXPECT_EQ(Native(bytes, 148), 15); // raw integers
    for (int is3D : {0, 1}) {
        def.SetOrigin(CVertex(1.25, 2, 3));
        ExpectRoundTrip(def, is3D, 100);
        ExpectRoundTrip(inst, is3D, 100);
    }
}

TEST(Cells, CellEndPatchesTheLength) {
    Writer w;
    CIsffCellInst cell;
    cell.Write(w.out);
    CIsffLine line;
    line.SetComplex(1);
    line.Write(w.out);
    CIsffCellEnd end;
    // The line's record is finished before the position is taken, because the length has to cover
    // all of its 52 bytes.
    w.out.FinishElement();
    // The length is counted in 16-bit words from just behind the cell's length word. That word is
    // at byte 36, so counting starts at 38: (144 - 38) / 2 = 53.
    end.SetLength(static_cast<unsigned short>((w.out.GetPosition() - cell.GetLengthPosition()) / 2),
                  cell.GetLengthPosition());
    end.Write(w.out);
    Bytes bytes = w.Bytes_();
    // The end marker adds no bytes of its own; writing it only fills in the length in the header
    // that is already out.
    ASSERT_EQ(bytes.size(), 92u + 52);
    EXPECT_EQ(Word(bytes, 36), (92 - 38 + 52) / 2);
}

TEST(References, TheUnitSquareClipAndRoundTrip) {
    CRecHeader header;
    header.SetType(5);
    header.SetLevel(9);
    CIsffReference ref(header);
    ref.m_fileName.Set("other.dgn");
    ref.m_scale = 1.0;
    Bytes bytes = WriteOne(ref);
    // No clip points were set, yet the record carries five of them, each two 4-byte integers: 494
    // + 5 * 8.
    ASSERT_EQ(bytes.size(), 494u + 40);
    EXPECT_EQ(Word(bytes, 492), 5);
    // These integers have their top bit flipped and the high word first, each word low byte first.
    // So 1 becomes 0x80000001 and is written 00 80 01 00, while -1 becomes 0x7FFFFFFF.
    EXPECT_EQ(Hex(bytes, 494, 8), "00 80 01 00 00 80 01 00");  // (1, 1) as R
    EXPECT_EQ(Hex(bytes, 502, 4), "FF 7F FF FF");              // -1
    auto read = ReadOne<CIsffReference>(bytes);
    EXPECT_EQ(read->GetFileName(), CString("other.dgn"));
    EXPECT_EQ(read->m_clipPoints.GetSize(), 5);
    EXPECT_EQ(WriteOne(*read), bytes);
}

TEST(BSplines, TheFivePoleCurve) {
    CIsffBSplineCurve curve;
    EXPECT_EQ(curve.GetOrder(), 3);
    EXPECT_FALSE(curve.IsClosed());
    EXPECT_FALSE(curve.IsRational());
    EXPECT_TRUE(curve.IsCurveDisplayed());
    EXPECT_EQ(curve.GetPoleCount(), 0);
    curve.SetOrder(4);
    curve.SetPoleCount(5);
    for (int i = 0; i < 5; ++i)
        curve.SetPole(i, CVertex(i, i * i, 0));
    Bytes bytes = WriteOne(curve);
    // The 46-byte curve header is followed by one pole record: 36 bytes of header, a 2-byte count
    // and 5 poles of 8 bytes make 78.
    ASSERT_EQ(bytes.size(), 46u + 78);
    Reader r(bytes);
    r.in.ReadRecordHeader();
    r.in.Seek(36, SEEK_SET);
    // The words of the whole curve behind this 4-byte field: (124 - 40) / 2 = 42. It has to take
    // in the pole record as well as the header.
    EXPECT_EQ(r.in.ReadIsffLong(), 42);
    EXPECT_EQ(Word(bytes, 46), 0x1500 | 0x80 | 1); // poles: type 21, complex bit
    auto read = ReadOne<CIsffBSplineCurve>(bytes);
    EXPECT_EQ(read->GetPoleCount(), 5);
    EXPECT_EQ(read->GetPole(4).GetY(), 16);
    EXPECT_EQ(WriteOne(*read), bytes);

    curve.SetRational(1);
    // The counts come first: SetKnot and SetWeight fill entries that exist and do not make the
    // arrays longer.
    curve.SetWeightCount(5);
    curve.SetKnotCount(2);
    curve.SetKnot(0, 0.5);
    // Knots and weights are fractions scaled by 2147483646, so 0.5 is half of that and 1.0 the
    // whole, which reads back as exactly 1.0.
    EXPECT_EQ(curve.m_knots.m_values[0], 1073741823);
    curve.SetWeight(1, 1.0);
    EXPECT_EQ(curve.m_weights.m_values[1], 2147483646);
    Bytes rational = WriteOne(curve);
    // Two knots and five weights of 4 bytes each, in records of their own with 36 bytes in front.
    EXPECT_EQ(rational.size(), 46u + (36 + 8) + 78 + (36 + 20));
    auto back = ReadOne<CIsffBSplineCurve>(rational);
    EXPECT_EQ(back->GetKnotCount(), 2);
    EXPECT_EQ(back->GetWeightCount(), 5);
    EXPECT_EQ(back->GetWeight(1), 1.0);
    EXPECT_EQ(WriteOne(*back), rational);
}

// An index outside the poles is legal and means different things: with five poles, 7 is pole 4 on
// an open curve and 7 mod 5 = 2 on a closed one. Reading and setting must agree on this, which is
// why both are tried.
TEST(BSplines, PolesKnotsAndWeightsByIndex) {
    CIsffBSplineCurve curve;
    curve.SetPoleCount(5);
    for (int i = 0; i < 5; ++i)
        curve.SetPole(i, CVertex(i, 0, 0));
    EXPECT_EQ(curve.GetPole(7).GetX(), 4);  // open: clamped
    EXPECT_EQ(curve.GetPole(-1).GetX(), 0);
    curve.SetPole(7, CVertex(40, 0, 0));
    EXPECT_EQ(curve.GetPole(4).GetX(), 40);
    curve.SetClosed(1);
    EXPECT_EQ(curve.GetPole(7).GetX(), 2); // closed: wrapped
    curve.SetPole(7, CVertex(20, 0, 0));
    EXPECT_EQ(curve.GetPole(2).GetX(), 20);
    EXPECT_EQ(curve.GetWeight(3), 1.0);     // no weights
    curve.SetWeight(3, 0.5);                 // nothing to set
    EXPECT_EQ(curve.GetWeightCount(), 0);
    curve.SetClosed(0);
    curve.SetOrder(3);
    EXPECT_EQ(curve.GetUniformKnot(2), 0.5);
    curve.SetClosed(1);
    // Closing the curve changes the uniform spacing: the same index 2 falls from 0.5 to 0.25.
    EXPECT_EQ(curve.GetUniformKnot(2), 2.0 / 8);
    // A closed curve without poles: nothing happens, no division.
    CIsffBSplineCurve empty;
    empty.SetClosed(1);
    empty.SetPole(3, CVertex(1, 1, 1));
    EXPECT_EQ(empty.GetPole(3).GetX(), 0);
}

TEST(BSplines, OnlyTheirOwnRecordsAreComponents) {
    // A curve followed by a line: the line is not taken as the poles and stays to be read.
    CIsffBSplineCurve curve;
    curve.SetPoleCount(2);
    Bytes bytes = WriteOne(curve);
    // Cuts the pole record off, so the header still announces two poles that do not follow.
    bytes.resize(46);
    // The words behind the first four bytes, (46 - 4) / 2 = 21, so that the header agrees with the
    // shortened record.
    bytes[2] = 21;
    CIsffLine line;
    Bytes lineBytes = WriteOne(line);
    bytes.insert(bytes.end(), lineBytes.begin(), lineBytes.end());
    Reader r(bytes);
    CIsffBSplineCurve read(r.in.ReadRecordHeader());
    read.Read(r.in);
    EXPECT_EQ(read.GetPoleCount(), 0);
    // Read has to look at the next header to know whether it is a component, and must leave the
    // stream in front of it when it is not.
    EXPECT_EQ(r.in.ReadRecordHeader().GetType(), 3);
}

TEST(Solids, SurfacesAndCones) {
    for (int is3D : {0, 1}) {
        CIsffSurface3D solid(19);
        solid.SetElementCount(6);
        solid.SetSurfaceType(2);
        EXPECT_EQ(WriteOne(solid, is3D).size(), 50u);
        ExpectRoundTrip(solid, is3D, 10);
        CIsffCone3D cone;
        cone.SetCenter1(CVertex(1, 2, 3));
        cone.SetCenter2(CVertex(1, 2, 13));
        cone.SetRadius1(2.5);
        cone.SetRadius2(0.7);
        ExpectRoundTrip(cone, is3D, 1000);
    }
    // Braces are needed here: with parentheses this would declare a function. A surface built from
    // an empty header must start with zero counts.
    CIsffSurface3D read{CRecHeader()};
    EXPECT_EQ(read.m_elementCount, 0);
    EXPECT_EQ(read.GetComplexByteLength(), 0);
}

TEST(Dimensions, LayoutTextsAndColours) {
    CIsffDimension dim(1000);
    EXPECT_EQ(dim.GetType(), 33);
    EXPECT_EQ(dim.GetProperties() & 0xF, 3u);
    EXPECT_EQ(dim.AddPoint(CVertex(1.2345, 0, -0.5), 0, FALSE, 0), 1);
    // Points are held as integers of 1/1000 here, so 1234.5 becomes 1234 and the point later reads
    // back as 1.234, not 1.2345.
    EXPECT_EQ(dim.GetAssocPoint(0).GetX(), 1234);
    EXPECT_EQ(dim.GetAssocPoint(0).GetZ(), -500);
    dim.AddPoint(CVertex(2, 0, 0), 0.5, FALSE, 0);
    Bytes bytes = WriteOne(dim, 0, 1000);
    // 136 bytes before the points, then 20 bytes for each of the two.
    ASSERT_EQ(bytes.size(), 176u);
    EXPECT_EQ(bytes[49], 2);
    // A point's text offset is 0xFFFF as long as it has no text.
    EXPECT_EQ(Word(bytes, 136 + 16), 0xFFFF);
    EXPECT_EQ(Word(bytes, 156 + 16), 0xFFFF);
    EXPECT_EQ(Native(bytes, 108), 0xA020);
    EXPECT_EQ(Native(bytes, 112), 0x249);
    EXPECT_EQ(Native(bytes, 80), 500); // text margin 0.5
    EXPECT_EQ(bytes[68], 130);

    dim.SetText(1, "12.5");
    dim.m_texts[1].m_texts[1] = "mm";
    // SetText raises a point's flag 0x100 for the first text; the second text was put in directly,
    // so its flag 0x200 has to be raised by hand or the two would disagree.
    dim.m_points[1].m_flags |= 0x200;
    Bytes texts = WriteOne(dim, 0, 1000);
    ASSERT_EQ(texts.size(), 176u + 8);
    // Text offsets count from the start of the text block, so the first text has offset 0.
    EXPECT_EQ(Word(texts, 156 + 16), 0);
    EXPECT_EQ(Word(texts, 156 + 18) & 0x300, 0x300);
    auto read = ReadOne<CIsffDimension>(texts, 0, 1000);
    EXPECT_EQ(read->GetText(1), CString("12.5"));
    EXPECT_EQ(read->m_texts[1].m_texts[1], CString("mm"));
    EXPECT_EQ(read->GetPoint(0).GetX(), 1.234);
    EXPECT_EQ(WriteOne(*read, 0, 1000), texts);

    CIsffDimension four(1);
    for (int i = 0; i < 4; ++i)
        four.AddPoint(CVertex(i, 0, 0), 0, FALSE, i == 2 ? 1 : 0);
    // Setting the text of point 3 extends the list to four entries; the ones passed over stay
    // empty.
    four.SetText(3, "x");
    EXPECT_EQ(four.m_texts.GetSize(), 4);
    EXPECT_TRUE(four.m_texts[0].m_texts[0].IsEmpty());
    EXPECT_EQ(four.m_points[3].m_flags & 0x100, 0x100);
    four.SetColor(5);
    // A text colour equal to the element's colour needs no override, so bit 0x20 stays clear; 6
    // differs from 5 and is kept.
    four.SetTextColor(5);
    EXPECT_EQ(four.m_textFlags & 0x20, 0);
    EXPECT_EQ(four.GetWitnessColor(), 5);
    four.SetTextColor(6);
    EXPECT_EQ(four.GetTextColor(), 6);
    // Changing the factor leaves the stored integers alone and only changes how they read: point 3
    // becomes 3 / 100 = 0.03, whereas the associated point 2 is not divided.
    four.SetUorFactor(100);
    EXPECT_EQ(four.GetPoint(2).GetX(), 2); // associated: as stored
    EXPECT_EQ(four.GetPoint(3).GetX(), 0.03);
    four.SetAccuracy(0.005);
    EXPECT_EQ(four.m_accuracy[1], 132);
    EXPECT_EQ(four.GetAccuracy(), 0.001);
    EXPECT_NEAR(four.GetXDirection().GetX(), 1, 1e-12);
    ExpectRoundTrip(dim, 1, 1000, 1);
}

TEST(Dimensions, OptionalBlocksAndBoundedTexts) {
    CIsffDimension dim(1);
    dim.AddPoint(CVertex(1, 2, 0), 0, FALSE, 0);
    CIsffDimension::OptionalBlock known;
    known.m_words = 4; // 2 + 6 payload bytes
    known.m_type = 5;
    known.m_payload.SetSize(6);
    known.m_payload[0] = 7;
    known.m_payload[2] = 0x01; // L 0x00010000 + 2
    known.m_payload[4] = 2;
    CIsffDimension::OptionalBlock other = known;
    // Three words are the block's own 2 bytes and 4 of payload, too few for the word and the long.
    // Reading leaves m_word at 0 but keeps the payload, so the block is written back unchanged.
    other.m_words = 3; // 4 payload bytes: skipped
    other.m_payload.SetSize(4);
    dim.m_blocks.Add(known);
    dim.m_blocks.Add(other);
    Bytes bytes = WriteOne(dim);
    auto read = ReadOne<CIsffDimension>(bytes);
    ASSERT_EQ(read->GetBlocks().GetSize(), 2);
    EXPECT_EQ(read->GetBlocks()[0].m_word, 7);
    EXPECT_EQ(read->GetBlocks()[0].m_long, 0x10002);
    EXPECT_EQ(read->GetBlocks()[1].m_word, 0);
    EXPECT_EQ(WriteOne(*read), bytes);
    // Counts past the record: points cut, text offsets outside the block ignored.
    bytes[49] = 200;
    bytes[50] = 0xFF;
    bytes[136 + 16] = 0x40;
    // Raises the point's first-text flag (0x100 in the word at 18), so that the reader really has
    // a text to look up at the bad offset.
    bytes[136 + 19] |= 0x01;
    EXPECT_EQ(ReadOne<CIsffDimension>(bytes)->GetPointCount(), 1);
}

TEST(MultiLines, LayoutAndSetters) {
    CIsffMultiLine ml;
    ml.SetUorFactor(1000);
    ml.SetLineCount(3);
    ml.SetPointCount(2);
    // With FALSE the given 7 is not taken: the weight bits read 1 and bit 17 stays clear.
    ml.SetLineWeight(0, FALSE, 7);
    EXPECT_EQ((ml.m_lines[0].m_word >> 3) & 0x1F, 1);
    EXPECT_EQ((ml.m_lines[0].m_word >> 17) & 1, 0);
    ml.SetLineColor(1, TRUE, 9);
    EXPECT_EQ(ml.GetLineColor(1), 9);
    ml.SetColor(4);
    EXPECT_EQ(ml.GetLineColor(0), 4);
    ml.SetPoint(0, CVertex(0.0015, 2, -3), 0, 1, 0);
    EXPECT_EQ(ml.m_points[0].m_x, 2); // 1.5 units of resolution, rounded to the nearest
    EXPECT_EQ(ml.m_points[0].m_y, 2000);
    EXPECT_EQ(ml.m_points[0].m_z, -3000);
    // With these flags the coordinates go in as given: 5 stays 5 and does not become 5000.
    ml.SetPoint(1, CVertex(5, 6, 7), 1, 0, 0);
    EXPECT_EQ(ml.m_points[1].m_x, 5);
    ml.m_breaks.SetSize(1);
    ml.SetEndCapOutArc(TRUE);
    EXPECT_TRUE(ml.IsEndCapOutArc());
    Bytes bytes = WriteOne(ml, 0, 1000);
    ASSERT_EQ(bytes.size(), 176u);
    EXPECT_EQ(Word(bytes, 57), 0);
    EXPECT_EQ(bytes[84 + 7], 128);
    EXPECT_EQ(bytes[84 + 19], 127);
    ExpectRoundTrip(ml, 0, 1000);
    ExpectRoundTrip(ml, 1, 1000);
}

TEST(Rasters, RowsAndTheEndMarker) {
    CIsffRasterData row;
    row.SetPixelCount(5);
    // Five one-byte pixels take six bytes, since a record's length is counted in 16-bit words.
    EXPECT_EQ(row.GetData().GetSize(), 6);
    row.SetPixelCount(0);
    EXPECT_EQ(row.GetData().GetSize(), 0);
    CIsffRasterHeader header;
    EXPECT_EQ(header.GetFormat(), 0);
    EXPECT_EQ(header.GetWidth(), 0);
    header.GetFlags().SetFormat(2);
    header.GetFlags().SetBit2(1);
    header.SetWidth(10);
    header.SetHeight(1);

    Writer w;
    header.Write(w.out);
    row.GetFlags().SetFormat(2);
    row.SetPixelCount(12);
    row.Write(w.out);
    w.out.FinishElement();
    // The rows end 100 bytes after the length: 50 words.
    ASSERT_EQ(w.out.GetPosition() - header.GetLengthPosition(), 100);
    CIsffRasterEnd end;
    // The end marker writes the total into the header already in the stream, so it needs the
    // header's length position and has to come after the last row.
    end.SetLength(50, header.GetLengthPosition());
    end.Write(w.out);
    Bytes bytes = w.Bytes_();
    Reader r(bytes);
    auto read = std::make_unique<CIsffRasterHeader>(r.in.ReadRecordHeader());
    read->Read(r.in);
    EXPECT_EQ(read->m_totalLength, 50);
    EXPECT_EQ(read->GetFormat(), 2);
    CIsffRasterData data(r.in.ReadRecordHeader());
    data.Read(r.in);
    EXPECT_EQ(data.GetPixelCount(), 12);
    EXPECT_EQ(data.GetData().GetSize(), 12);
    row.SetPixelCount(10);

    // Format 2 reads PixelCount bytes of a longer record.
    Bytes longer = WriteOne(row);
    longer.push_back(0);
    longer.push_back(0);
    // Two bytes more are one word more; without this the record would still end at its old length
    // and the extra bytes would not belong to it.
    longer[2] += 1;
    EXPECT_EQ(ReadOne<CIsffRasterData>(longer)->GetData().GetSize(), 10);
}

} // namespace
