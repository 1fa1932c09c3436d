// The association record of associative points: its fields from the 12 bytes, the records made from
// fields, and a record stored in a dimension point read back from the element's bytes.
#include "dgntest.h"

#include "v7/isffdim.h"

#include <cmath>

namespace assocpoint_test {

using namespace dgntest;

TEST(AssocPoint, FieldsFromTheTwelveBytes) {
    const struct {
        const char* bytes;
        int kind;
        uint32_t id;
        int vertex, numerator, divisor, arcPoint;
        int32_t value;
        BOOL flag, present;
        double fraction;
    } cases[] = {
        // kind 1: vertex 2, numerator 1, divisor 2
        {"04030201 0200 0100 0200 00 01", 1, 0x01020304u, 2, 1, 2, 2, 0x00010002, FALSE, FALSE, 0.0},
        // kind 3, arc point 0 at -25 degrees
        {"2A000000 C0AB 76FF 00 00 00 03", 3, 42, 0, 0xFF76, 0, 0, -9000000, FALSE, FALSE, 0.0},
        // kind 3, arc point 3
        {"2A000000 00000000 03 00 00 03", 3, 42, 0, 0, 3, 3, 0, FALSE, FALSE, 0.0},
        // kind 4: vertex 5, value 2^30 present, flag clear
        {"F0FFFFFF 00000040 05 10 00 04", 4, 0xFFFFFFF0u, 5, 0x4000, 0x1005, 5, 0x40000000, FALSE, TRUE,
         0x40000000 / 2147483647.0 + 0.5},
        // kind 4 with the projection flag: no fraction
        {"07000000 00000040 85 10 00 04", 4, 7, 5, 0x4000, 0x1085, 0x85, 0x40000000, TRUE, TRUE, 0.0},
        // kind 4 without the value: no fraction
        {"07000000 00000040 05 00 00 04", 4, 7, 5, 0x4000, 5, 5, 0x40000000, FALSE, FALSE, 0.0},
        // kind 6: vertex 127
        {"07000000 00000000 7F 00 00 06", 6, 7, 127, 0, 0x7F, 0x7F, 0, FALSE, FALSE, 0.0},
        // kind 7
        {"09000000 00000000 00 00 00 07", 7, 9, 0, 0, 0, 0, 0, FALSE, FALSE, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const Bytes bytes = HexBytes(c.bytes);
        ASSERT_EQ(bytes.size(), 12u);
        const CAssocPoint record = CAssocPoint::FromBytes(bytes.data());
        EXPECT_EQ(record.GetKind(), c.kind);
        EXPECT_EQ(record.GetElementId(), c.id);
        EXPECT_EQ(record.GetVertexIndex(), c.vertex);
        EXPECT_EQ(record.GetNumerator(), c.numerator);
        EXPECT_EQ(record.GetDivisor(), c.divisor);
        EXPECT_EQ(record.GetArcPoint(), c.arcPoint);
        EXPECT_EQ(record.GetAngle(), c.value);
        EXPECT_EQ(record.GetProjectionValue(), c.value);
        EXPECT_EQ(record.IsProjectionFlagSet(), c.flag);
        EXPECT_EQ(record.HasProjectionValue(), c.present);
        EXPECT_DOUBLE_EQ(record.GetProjectionFraction(), c.fraction);
        unsigned char back[12];
        record.ToBytes(back);
        EXPECT_EQ(Bytes(back, back + 12), bytes);
        // Through the point a reader hands out, the same record.
        unsigned char again[12];
        CAssocPoint(record.ToVertex()).ToBytes(again);
        EXPECT_EQ(Bytes(again, again + 12), bytes);
    }
    EXPECT_NEAR(CAssocPoint(0, -9000000, 0).GetAngleRadians(), -25 * M_PI / 180, 1e-12);
    // A point that holds no stored values reads as zeros.
    const CAssocPoint odd(CVertex(0.5, NAN, 1e12));
    EXPECT_EQ(odd.GetValue(0), 0);
    EXPECT_EQ(odd.GetValue(1), 0);
    EXPECT_EQ(odd.GetValue(2), 0);
}

TEST(AssocPoint, RecordsMadeFromTheirFields) {
    const CAssocPoint vertex = CAssocPoint::Vertex(77, 3, 1, 4);
    EXPECT_EQ(vertex.GetKind(), CAssocPoint::KIND_VERTEX);
    EXPECT_EQ(vertex.GetElementId(), 77u);
    EXPECT_EQ(vertex.GetVertexIndex(), 3);
    EXPECT_EQ(vertex.GetNumerator(), 1);
    EXPECT_EQ(vertex.GetDivisor(), 4);
    const CAssocPoint arc = CAssocPoint::Arc(0x80000001u, CAssocPoint::ARC_ANGLE, -36000);
    EXPECT_EQ(arc.GetKind(), CAssocPoint::KIND_ARC);
    EXPECT_EQ(arc.GetElementId(), 0x80000001u);
    EXPECT_EQ(arc.GetArcPoint(), 0);
    EXPECT_EQ(arc.GetAngle(), -36000);
    const CAssocPoint projection = CAssocPoint::Projection(5, CAssocPoint::KIND_PROJECTION, 130, -5, TRUE, FALSE);
    EXPECT_EQ(projection.GetVertexIndex(), 130 & 0x7F); // seven bits
    EXPECT_FALSE(projection.IsProjectionFlagSet());
    EXPECT_TRUE(projection.HasProjectionValue());
    EXPECT_EQ(projection.GetProjectionValue(), -5);
    EXPECT_EQ(CAssocPoint::Origin(12).GetKind(), CAssocPoint::KIND_ORIGIN);
    EXPECT_EQ(CAssocPoint::Origin(12).GetVertexIndex(), 0);
}

TEST(AssocPoint, AnAssociativeDimensionPointKeepsItsRecord) {
    for (int is3D : {0, 1}) {
        CIsffDimension dim(1000);
        dim.AddPoint(CVertex(1, 2, 3), 0, FALSE, 0);
        dim.AddPoint(CVertex(), 0, FALSE, 1);
        const CAssocPoint record = CAssocPoint::Arc(0xFEDCBA98u, CAssocPoint::ARC_END, 123456);
        dim.m_points[1].m_x = record.GetValue(0);
        dim.m_points[1].m_y = record.GetValue(1);
        dim.m_points[1].m_z = record.GetValue(2);
        auto read = ReadOne<CIsffDimension>(WriteOne(dim, is3D, 1000), is3D, 1000);
        ASSERT_EQ(read->GetPointCount(), 2);
        EXPECT_FALSE(read->IsPointAssociative(0));
        ASSERT_TRUE(read->IsPointAssociative(1));
        const CAssocPoint back(read->GetAssocPoint(1));
        EXPECT_EQ(back.GetElementId(), 0xFEDCBA98u);
        EXPECT_EQ(back.GetKind(), CAssocPoint::KIND_ARC);
        EXPECT_EQ(back.GetArcPoint(), CAssocPoint::ARC_END);
        EXPECT_EQ(back.GetAngle(), 123456);
    }
}

} // namespace assocpoint_test
