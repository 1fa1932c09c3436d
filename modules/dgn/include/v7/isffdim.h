// The dimension element (type 33): kind, measured points, witness and dimension-line geometry,
// terminators, text style and texts; and the association record an associative point holds.
#pragma once

#include "v7/isffelem.h"

// The association record of an associative point (dimensions, multilines, shared-cell origins, tag
// origins): the 12 bytes of the point's three 32-bit values, little-endian, name another element by
// its element id and say which of its points is meant.
//
//   bytes 0-3   element id of the target
//   bytes 4-5   kind 1: vertex index          bytes 6-7  kind 1: numerator
//   bytes 4-7   kind 3: angle (1/360000 degree, signed); kind 4: projection value (signed)
//   bytes 8-9   kind 1: divisor
//   byte 8      kinds 4, 6: vertex index (bits 0-6) and projection flag (bit 7); kind 3: arc point
//   byte 9      bit 4: projection value present (kind 4)
//   byte 11     kind: 1 vertex, 3 arc, 4 and 6 projection, 7 origin
class CAssocPoint {
public:
    enum : int { KIND_VERTEX = 1, KIND_ARC = 3, KIND_PROJECTION = 4, KIND_SEGMENT = 6, KIND_ORIGIN = 7 };
    // Arc points of kind 3.
    enum : int { ARC_ANGLE = 0, ARC_CENTER = 1, ARC_START = 2, ARC_END = 3 };

    CAssocPoint() = default;
    // The three values of a point as stored.
    CAssocPoint(int32_t x, int32_t y, int32_t z) : m_values{x, y, z} {}
    // A point whose coordinates are the three stored values (CIsffDimension::GetAssocPoint and the
    // like); a coordinate that is no 32-bit integer reads as 0.
    explicit CAssocPoint(const CVertex& stored);
    // The record from its 12 bytes.
    static CAssocPoint FromBytes(const unsigned char bytes[12]);

    // Records made from their fields (for writers and tests).
    static CAssocPoint Vertex(uint32_t id, int vertex, int numerator = 0, int divisor = 0);
    static CAssocPoint Arc(uint32_t id, int arcPoint, int32_t angle = 0);
    static CAssocPoint Projection(uint32_t id, int kind, int vertex, int32_t value, BOOL present, BOOL flag);
    static CAssocPoint Origin(uint32_t id);

    void ToBytes(unsigned char bytes[12]) const;
    // The three values as a point (as an associative point stores them).
    CVertex ToVertex() const { return CVertex(m_values[0], m_values[1], m_values[2]); }
    int32_t GetValue(int i) const { return m_values[i]; }

    uint32_t GetElementId() const { return static_cast<uint32_t>(m_values[0]); }
    int GetKind() const { return Byte(11); }
    // Kind 1: bytes 4-5; kinds 4 and 6: bits 0-6 of byte 8; other kinds 0.
    int GetVertexIndex() const;
    int GetNumerator() const { return static_cast<int>((static_cast<uint32_t>(m_values[1]) >> 16) & 0xFFFF); }
    int GetDivisor() const { return static_cast<int>(static_cast<uint32_t>(m_values[2]) & 0xFFFF); }
    // Kind 3 with arc point 0: the angle in 1/360000 degree, and in radians.
    int32_t GetAngle() const { return m_values[1]; }
    double GetAngleRadians() const;
    int GetArcPoint() const { return Byte(8); }
    int32_t GetProjectionValue() const { return m_values[1]; }
    BOOL IsProjectionFlagSet() const { return (Byte(8) >> 7) & 1; }
    BOOL HasProjectionValue() const { return (Byte(9) >> 4) & 1; }
    // Kind 4's position along its segment: projection value / 2147483647 + 0.5 when the value is
    // present and the projection flag is clear, else 0.
    double GetProjectionFraction() const;

private:
    int Byte(int i) const { return static_cast<int>((static_cast<uint32_t>(m_values[i / 4]) >> (8 * (i % 4))) & 0xFF); }
    void SetByte(int i, int value);

    int32_t m_values[3] = {0, 0, 0};
};

class CIsffDimension : public CDispHeader {
public:
    struct DimPoint {
        CIsffLong m_x, m_y, m_z; // units of resolution
        double m_offset = 0;
        int32_t m_assocIndex = -1;
        int32_t m_flags = 0x80; // kind bits 0-1, alternate symbology bit 5, bits 6-7 = 2, texts 8-13
    };
    // The main text and five further texts of a point.
    struct CDimText {
        CString m_texts[6];
    };
    // An optional block read from a file (types 1, 3-8 of known sizes are parsed).
    struct OptionalBlock {
        unsigned char m_words = 0;
        unsigned char m_type = 0;
        TArray<unsigned char> m_payload;
        unsigned short m_word = 0;
        int32_t m_long = 0;
    };

    // The writer's element: the defaults of a new dimension with the given units of resolution.
    explicit CIsffDimension(double uorFactor);
    explicit CIsffDimension(const CRecHeader& header);

    void Write(CIsffOutStream& out) override;
    void Read(CIsffStream& in);

    void SetDimensionType(int type) { m_dimensionType = static_cast<unsigned char>(type); }
    void SetScale(double scale) { m_scale = scale; }
    // A null matrix leaves the rotation.
    void SetRotation(const CHMatrix& matrix);
    // Appends a point (v times the units of resolution); answers the new count's low byte.
    int AddPoint(const CVertex& v, double offset, BOOL alternate, int kind);
    void SetPointOffset(int i, double offset) { m_points[i].m_offset = offset; }
    void SetText(int i, const CString& text);
    void SetTextColor(int color);
    void SetFontNumber(int font) { m_fontNumber = static_cast<unsigned char>(font); }
    void SetTextHeight(double v) { m_textHeight = v; }
    void SetCharWidth(double v) { m_charWidth = v; }
    void SetTextMargin(double v) { m_distances[2] = v; }
    void SetWitnessExtension(double v) { m_distances[0] = v; }
    void SetWitnessOffset(double v) { m_distances[1] = v; }
    void SetTerminatorWidth(double v) { m_distances[5] = v; }
    void SetTerminatorHeight(double v) { m_distances[6] = v; }
    void SetTextPlacement(int v) { SetBits(m_dimFlags, 9, 3, v); }
    void SetTerminatorFill(int v) { SetBits(m_dimFlags, 14, 3, v); }
    void SetFlags21_22(int v) { SetBits(m_dimFlags, 21, 3, v); }
    void SetFirstTerminatorType(int v) { SetBits(m_terminatorFlags, 3, 7, v); }
    void SetSecondTerminatorType(int v) { SetBits(m_terminatorFlags, 6, 7, v); }
    void SetTerminatorBits0to2(int v) { SetBits(m_terminatorFlags, 0, 7, v); }
    void SetTerminatorBits12to14(int v) { SetBits(m_terminatorFlags, 12, 7, v); }
    void SetAccuracy(double value);
    double GetAccuracy() const;
    CVertex GetXDirection() const;
    CVertex GetYDirection() const;

    int GetDimensionType() const { return m_dimensionType; }
    int GetViewNumber() const { return m_viewNumber; }
    double GetScale() const { return m_scale; }
    CHMatrix GetRotation() const;
    int GetPointCount() const { return static_cast<int>(m_points.GetSize()); }
    // Absolute and relative points in design units; associated points as stored.
    CVertex GetPoint(int i) const;
    CVertex GetAssocPoint(int i) const;
    double GetPointOffset(int i) const { return m_points.GetAt(i).m_offset; }
    BOOL IsPointAbsolute(int i) const { return (m_points.GetAt(i).m_flags & 3) == 0; }
    BOOL IsPointAssociative(int i) const { return (m_points.GetAt(i).m_flags & 3) == 1; }
    BOOL IsPointRelative(int i) const { return (m_points.GetAt(i).m_flags & 3) == 2; }
    // The point's main text (empty when it has none).
    CString GetText(int i) const;
    int GetDimLineColor() const { return GetColor(); }
    int GetWitnessColor() const;
    int GetTextColor() const { return (m_textFlags & 0x20) ? m_textColor : GetColor(); }
    int GetFontNumber() const { return m_fontNumber; }
    double GetTextHeight() const { return m_textHeight; }
    double GetCharWidth() const { return m_charWidth; }
    double GetTextMargin() const { return m_distances[2]; }
    double GetSecondMargin() const { return m_distances[3]; }
    double GetWitnessExtension() const { return m_distances[0]; }
    double GetWitnessOffset() const { return m_distances[1]; }
    double GetTerminatorWidth() const { return m_distances[5]; }
    double GetTerminatorHeight() const { return m_distances[6]; }
    BOOL IsTextPlacement0() const { return ((m_dimFlags >> 9) & 3) == 0; }
    BOOL IsTextPlacement1() const { return ((m_dimFlags >> 9) & 3) == 1; }
    BOOL IsTextPlacement3() const { return ((m_dimFlags >> 9) & 3) == 3; }
    BOOL IsTerminatorFillClear() const { return ((m_dimFlags >> 14) & 3) == 0; }
    BOOL IsTerminatorFilled() const { return ((m_dimFlags >> 14) & 3) == 2; }
    BOOL HasNoFlags21_22() const { return ((m_dimFlags >> 21) & 3) == 0; }
    int GetFirstTerminatorType() const { return (m_terminatorFlags >> 3) & 7; }
    int GetSecondTerminator() const { return (m_terminatorFlags >> 6) & 7; }
    const TArray<OptionalBlock>& GetBlocks() const { return m_blocks; }

    double m_scale = 0;
    unsigned short m_dimensionWord = 0;
    unsigned char m_dimensionByte = 0;
    unsigned char m_dimensionType = 0;
    unsigned char m_viewNumber = 0;
    unsigned short m_altSymbology = 0;
    CIsffString m_shortLabel{2};
    double m_charWidth = 0;
    double m_textHeight = 0;
    unsigned char m_fontNumber = 0;
    unsigned char m_textColor = 0;
    int32_t m_textFlags = 0;
    unsigned char m_accuracy[3] = {0, 0, 0}; // DimensionByte2, primary, secondary
    unsigned short m_extraFlags = 0;
    // WitnessExtension, WitnessOffset, TextMargin, SecondMargin, Distance5, TerminatorWidth,
    // TerminatorHeight, Distance8, Distance9.
    double m_distances[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    int32_t m_dimFlags = 0;
    int32_t m_terminatorFlags = 0;
    CIsffLong m_dimFlags3;
    double m_rotation[9];
    CStoredQuaternion m_storedRotation;
    TArray<DimPoint> m_points;
    TArray<CDimText> m_texts;
    TArray<OptionalBlock> m_blocks;

private:
    static void SetBits(int32_t& word, int shift, int mask, int value) {
        word = static_cast<int32_t>((static_cast<uint32_t>(word) & ~(static_cast<uint32_t>(mask) << shift)) |
                                    (static_cast<uint32_t>(value & mask) << shift));
    }
};
