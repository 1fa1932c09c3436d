/*
 * Moves a dimension element between memory and its byte record, and packs the 12-byte association
 * records that tie a point to another element. An association is three 32-bit words with its kind
 * in the top byte, and it can travel in the coordinates of a dimension point. Points are kept as
 * stored integers, while distances are kept divided by the UOR factor and scaled again on output.
 * Write puts out fixed fields, rotation, points, optional blocks, text block and linkages, and
 * Read takes them back in that order up to the linkages, so the two must change together.
 */
#include "v7/isffdim.h"

#include "v7/isffcodec.h"
#include "v7/isffstream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Row-major. Both constructors start from it because a 2D Read fills only entries 0, 1, 3 and 4
// and leaves the third row and column alone.
const double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
constexpr double kUnitScale = 2147483647.0;

// A coordinate holding a stored 32-bit value; anything else reads as 0.
int32_t StoredValue(double v) {
    // The range spans signed and unsigned 32-bit values, so 4294967295.0 passes and becomes -1,
    // while 1.5 gives 0. NaN and infinity must be turned away before the casts, which are
    // undefined for them.
    if (!std::isfinite(v) || v < -2147483648.0 || v > 4294967295.0 || v != std::trunc(v)) return 0;
    // Ids above 2^31 come back as the same 32 bits.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(v)));
}

} // namespace

// ---- CAssocPoint --------------------------------------------------------------------------------

CAssocPoint::CAssocPoint(const CVertex& stored)
    : m_values{StoredValue(stored.GetX()), StoredValue(stored.GetY()), StoredValue(stored.GetZ())} {}

CAssocPoint CAssocPoint::FromBytes(const unsigned char bytes[12]) {
    CAssocPoint record;
    for (int i = 0; i < 3; ++i) {
        const unsigned char* b = bytes + 4 * i;
        // Low byte first, whatever the host order. Each byte is widened to unsigned before its
        // shift, since a top byte of 0x80 or more would not fit a signed int.
        record.m_values[i] = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                                  static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
    }
    return record;
}

void CAssocPoint::ToBytes(unsigned char bytes[12]) const {
    for (int i = 0; i < 12; ++i)
        bytes[i] = static_cast<unsigned char>(Byte(i));
}

// Bytes count from the low end of each word, so byte 11 is the top byte of m_values[2]. The index
// must lie in 0 to 11; the value is cut to 8 bits and the other three bytes stay.
void CAssocPoint::SetByte(int i, int value) {
    const int shift = 8 * (i % 4);
    const uint32_t word = static_cast<uint32_t>(m_values[i / 4]);
    m_values[i / 4] = static_cast<int32_t>((word & ~(0xFFu << shift)) | (static_cast<uint32_t>(value & 0xFF) << shift));
}

CAssocPoint CAssocPoint::Vertex(uint32_t id, int vertex, int numerator, int divisor) {
    CAssocPoint record(static_cast<int32_t>(id), 0, 0);
    // Vertex in the low half, numerator in the high half: vertex 3 with numerator 2 gives
    // 0x00020003.
    record.m_values[1] = static_cast<int32_t>((static_cast<uint32_t>(vertex) & 0xFFFF) |
                                              (static_cast<uint32_t>(numerator) & 0xFFFF) << 16);
    // This assignment replaces the whole word, so the kind byte has to be set after it.
    record.m_values[2] = static_cast<int32_t>(static_cast<uint32_t>(divisor) & 0xFFFF);
    record.SetByte(11, KIND_VERTEX);
    return record;
}

CAssocPoint CAssocPoint::Arc(uint32_t id, int arcPoint, int32_t angle) {
    // The angle fills the middle word in units of 1/360000 degree, the form GetAngleRadians reads
    // back; 90 degrees is 32400000.
    CAssocPoint record(static_cast<int32_t>(id), angle, 0);
    record.SetByte(8, arcPoint);
    record.SetByte(11, KIND_ARC);
    return record;
}

CAssocPoint CAssocPoint::Projection(uint32_t id, int kind, int vertex, int32_t value, BOOL present, BOOL flag) {
    CAssocPoint record(static_cast<int32_t>(id), value, 0);
    // Seven bits of vertex index with the flag on top: vertex 5 with the flag gives 0x85.
    record.SetByte(8, (vertex & 0x7F) | (flag ? 0x80 : 0));
    // Presence has its own bit, so a stored value of 0 can be told from no value.
    record.SetByte(9, present ? 0x10 : 0);
    record.SetByte(11, kind);
    return record;
}

CAssocPoint CAssocPoint::Origin(uint32_t id) {
    CAssocPoint record(static_cast<int32_t>(id), 0, 0);
    record.SetByte(11, KIND_ORIGIN);
    return record;
}

// The index sits in a different place for each kind. Other kinds return 0, which is also the
// answer for a record built with vertex 0, so test the kind first.
int CAssocPoint::GetVertexIndex() const {
    switch (GetKind()) {
    case KIND_VERTEX: return static_cast<int>(static_cast<uint32_t>(m_values[1]) & 0xFFFF);
    case KIND_PROJECTION:
    case KIND_SEGMENT: return Byte(8) & 0x7F;
    default: return 0;
    }
}

double CAssocPoint::GetAngleRadians() const {
    return CIsffLong(m_values[1]).ToRadians();
}

double CAssocPoint::GetProjectionFraction() const {
    if (!HasProjectionValue() || IsProjectionFlagSet()) return 0.0;
    // A stored 0 is the midpoint, 0.5. About -2^30 gives 0 and about 2^30 gives 1; larger
    // magnitudes fall outside that span.
    return m_values[1] / 2147483647.0 + 0.5;
}

CIsffDimension::CIsffDimension(double uorFactor) {
    SetType(33);
    SetClass(3);
    SetUorFactor(uorFactor);
    m_scale = 1.0;
    m_dimensionByte = 4;
    m_viewNumber = 1;
    // These are codes, not plain values. SetAccuracy later replaces entry 1 only, so entry 2 keeps
    // this one.
    m_accuracy[1] = m_accuracy[2] = 130;
    m_extraFlags = 0x10E1;
    m_distances[2] = m_distances[3] = 0.5;
    m_dimFlags = 0xA020;
    m_terminatorFlags = 0x249;
    std::copy(kIdentity, kIdentity + 9, m_rotation);
}

CIsffDimension::CIsffDimension(const CRecHeader& header) : CDispHeader(header) {
    std::copy(kIdentity, kIdentity + 9, m_rotation);
}

void CIsffDimension::SetRotation(const CHMatrix& matrix) {
    CIsffRotation rotation;
    // The current rotation is loaded first because FromMatrix returns early on an empty matrix;
    // the element then keeps its rotation.
    std::copy(m_rotation, m_rotation + 9, rotation.m);
    rotation.FromMatrix(matrix);
    std::copy(rotation.m, rotation.m + 9, m_rotation);
}

CHMatrix CIsffDimension::GetRotation() const {
    CIsffRotation rotation;
    std::copy(m_rotation, m_rotation + 9, rotation.m);
    return rotation.ToMatrix();
}

CVertex CIsffDimension::GetXDirection() const {
    CVertex v(1, 0, 0);
    CHMatrix matrix = GetRotation();
    v.Transform(matrix.GetHandle());
    return v;
}

CVertex CIsffDimension::GetYDirection() const {
    CVertex v(0, 1, 0);
    CHMatrix matrix = GetRotation();
    v.Transform(matrix.GetHandle());
    return v;
}

int CIsffDimension::AddPoint(const CVertex& v, double offset, BOOL alternate, int kind) {
    DimPoint p;
    // Points are scaled here, so the UOR factor must be set before the first point is added. The
    // offset stays unscaled until Write.
    const double f = GetUorFactor();
    p.m_x.FromDouble(v.GetX() * f);
    p.m_y.FromDouble(v.GetY() * f);
    p.m_z.FromDouble(v.GetZ() * f);
    p.m_offset = offset;
    // Bit 0x20 is what GetWitnessColor looks for, and the low two bits hold the kind: an alternate
    // point of kind 2 gets 0xA2.
    p.m_flags = 0x80 | (alternate ? 0x20 : 0) | (kind & 3);
    m_points.Add(p);
    // This is the count after the insertion, so the first point gives 1, while SetText and
    // GetPoint take indexes from 0.
    return static_cast<int>(m_points.GetSize()) & 0xFF;
}

void CIsffDimension::SetText(int i, const CString& text) {
    // Without this bit Write would skip the text. Point i must already exist; m_texts grows only
    // as far as needed and may stay shorter than m_points.
    m_points[i].m_flags |= 0x100;
    if (m_texts.GetSize() <= i) m_texts.SetSize(i + 1);
    m_texts[i].m_texts[0] = text;
}

void CIsffDimension::SetTextColor(int color) {
    // The comparison uses the element color of this moment, so set that color first.
    if (color == GetColor()) return;
    m_textFlags |= 0x20;
    m_textColor = static_cast<unsigned char>(color);
}

void CIsffDimension::SetAccuracy(double value) {
    m_accuracy[1] = AccuracyToCode(value);
}

double CIsffDimension::GetAccuracy() const {
    return CodeToAccuracy(m_accuracy[1]);
}

CVertex CIsffDimension::GetPoint(int i) const {
    const DimPoint& p = m_points.GetAt(i);
    CVertex v(p.m_x, p.m_y, p.m_z);
    // Kind 1 holds raw words for a CAssocPoint. Scaling them would leave fractions, which
    // StoredValue reads as 0.
    if ((p.m_flags & 3) != 1) v *= 1.0 / GetUorFactor();
    return v;
}

CVertex CIsffDimension::GetAssocPoint(int i) const {
    const DimPoint& p = m_points.GetAt(i);
    // A double holds each 32-bit integer exactly, so a CAssocPoint built from this vertex gets the
    // same words back.
    return CVertex(p.m_x, p.m_y, p.m_z);
}

CString CIsffDimension::GetText(int i) const {
    return i < m_texts.GetSize() ? m_texts[i].m_texts[0] : CString();
}

int CIsffDimension::GetWitnessColor() const {
    // One flagged point is enough to select the alternate color, the high byte of m_altSymbology:
    // 0x0500 gives 5.
    for (INT_PTR i = 0; i < m_points.GetSize(); ++i)
        if (m_points[i].m_flags & 0x20) return (m_altSymbology >> 8) & 0xFF;
    return GetColor();
}

void CIsffDimension::Write(CIsffOutStream& out) {
    // The count is stored in one byte, so points past 255 are not written. The loop below uses the
    // same limit to agree with that count.
    const INT_PTR points = std::min<INT_PTR>(m_points.GetSize(), 255);
    out.WriteRecordHeader(*this);
    out.WriteDispHeader(*this);
    out.WriteDFloat(m_scale);
    out.WriteWord(m_dimensionWord);
    out.WriteByte(m_dimensionByte);
    out.WriteByte(m_dimensionType);
    out.WriteByte(m_viewNumber);
    out.WriteByte(static_cast<unsigned char>(points));
    out.WriteWord(static_cast<unsigned short>(m_blocks.GetSize()));
    out.WriteWord(m_altSymbology);
    out.WriteFixedString(m_shortLabel.Get(), 2);
    out.WriteNativeLong(out.ToUor(m_charWidth));
    out.WriteNativeLong(out.ToUor(m_textHeight));
    out.WriteByte(m_fontNumber);
    out.WriteByte(m_textColor);
    out.WriteByte(static_cast<unsigned char>(m_textFlags));
    out.WriteBytes(m_accuracy, 3);
    out.WriteWord(m_extraFlags);
    for (double d : m_distances)
        out.WriteNativeLong(out.ToUor(d));
    out.WriteNativeLong(m_dimFlags);
    out.WriteNativeLong(m_terminatorFlags);
    out.WriteNativeLong(m_dimFlags3);
    if (out.Is3D()) {
        out.WriteQuaternion(m_rotation, m_storedRotation, true);
    } else {
        // Rounding can push a cosine slightly past 1. Clamped, 1.0 becomes 2147483647, the largest
        // value that fits.
        for (double v : {m_rotation[0], m_rotation[1], m_rotation[3], m_rotation[4]})
            out.WriteNativeLong(StoredInteger(std::clamp(v, -1.0, 1.0) * kUnitScale));
    }
    // The text block is laid out while the points are written.
    std::string block;
    for (INT_PTR i = 0; i < points; ++i) {
        const DimPoint& p = m_points[i];
        out.WriteNativeLong(p.m_x);
        out.WriteNativeLong(p.m_y);
        out.WriteNativeLong(p.m_z);
        out.WriteNativeLong(out.ToUor(p.m_offset));
        unsigned short offset = 0xFFFF;
        // 0x3F00 covers the six text bits 0x100 to 0x2000. A point with none of them keeps offset
        // 0xFFFF, which Read takes as no text.
        if (p.m_flags & 0x3F00) {
            // Only the first string's position is stored; the point's other strings follow it. If
            // the first point has "12" and the second "7", the offsets are 0 and 3.
            offset = static_cast<unsigned short>(block.size());
            for (int t = 0; t < 6; ++t) {
                if (!(p.m_flags & (0x100 << t))) continue;
                // The terminator below is added even when m_texts has no entry, so the strings
                // stay in step with the flag bits.
                if (i < m_texts.GetSize()) block += m_texts[i].m_texts[t].GetString();
                block += '\0';
            }
        }
        out.WriteWord(offset);
        out.WriteWord(static_cast<unsigned short>(p.m_flags));
    }
    for (INT_PTR i = 0; i < m_blocks.GetSize(); ++i) {
        const OptionalBlock& b = m_blocks[i];
        out.WriteByte(b.m_words);
        out.WriteByte(b.m_type);
        // The payload goes out as it was read. m_word and m_long are decoded copies, so a change
        // to them alone does not reach the record.
        out.WriteBytes(b.m_payload.GetData(), static_cast<size_t>(b.m_payload.GetSize()));
    }
    out.WriteBytes(block.data(), block.size());
    out.WriteLinkages(*this);
}

void CIsffDimension::Read(CIsffStream& in) {
    in.ReadDispHeader(*this);
    const double uor = in.GetUorFactor();
    m_scale = in.ReadDFloat();
    m_dimensionWord = in.ReadWord();
    m_dimensionByte = in.ReadByte();
    m_dimensionType = in.ReadByte();
    m_viewNumber = in.ReadByte();
    int points = in.ReadByte();
    int blocks = in.ReadWord();
    m_altSymbology = in.ReadWord();
    m_shortLabel.Set(in.ReadFixedString(2));
    m_charWidth = in.ReadNativeLong() / uor;
    m_textHeight = in.ReadNativeLong() / uor;
    m_fontNumber = in.ReadByte();
    m_textColor = in.ReadByte();
    m_textFlags = in.ReadByte();
    in.ReadBytes(m_accuracy, 3);
    m_extraFlags = in.ReadWord();
    for (double& d : m_distances)
        d = in.ReadNativeLong() / uor;
    m_dimFlags = in.ReadNativeLong();
    m_terminatorFlags = in.ReadNativeLong();
    m_dimFlags3 = in.ReadNativeLong();
    if (in.Is3D()) {
        in.ReadQuaternion(m_rotation, m_storedRotation, true);
    } else {
        double r[4];
        for (double& v : r)
            v = in.ReadNativeLong() / kUnitScale;
        m_rotation[0] = r[0];
        m_rotation[1] = r[1];
        m_rotation[3] = r[2];
        m_rotation[4] = r[3];
    }
    // One point takes 20 bytes: three coordinates and an offset of 4 bytes each, then two 2-byte
    // words.
    points = in.Fitting(points, 20);
    m_points.SetSize(points);
    TArray<unsigned short> textOffsets;
    textOffsets.SetSize(points);
    for (int i = 0; i < points; ++i) {
        DimPoint& p = m_points[i];
        p.m_x = in.ReadNativeLong();
        p.m_y = in.ReadNativeLong();
        p.m_z = in.ReadNativeLong();
        p.m_offset = in.ReadNativeLong() / uor;
        textOffsets[i] = in.ReadWord();
        p.m_flags = in.ReadWord();
    }
    // Optional blocks, while BlockCount has not been reached and the record holds them.
    for (int i = 0; i < blocks && in.GetRemaining() >= 2; ++i) {
        OptionalBlock b;
        b.m_words = in.ReadByte();
        b.m_type = in.ReadByte();
        // The length counts 16-bit words including the two bytes just read: 4 words leave 6
        // payload bytes. Lengths 0 and 1 give an empty payload.
        int payload = std::max(0, 2 * b.m_words - 2);
        if (payload > in.GetRemaining()) break;
        b.m_payload.SetSize(payload);
        in.ReadBytes(b.m_payload.GetData(), static_cast<size_t>(payload));
        if ((b.m_type == 5 || b.m_type == 6 || b.m_type == 8) && payload == 6) {
            const unsigned char* d = b.m_payload.GetData();
            b.m_word = static_cast<unsigned short>(d[0] | d[1] << 8);
            // The high 16-bit word comes first, each word with its low byte first: bytes 01 00 02
            // 00 give 0x00010002.
            if (b.m_type != 8)
                b.m_long = static_cast<int32_t>(static_cast<uint32_t>(d[2]) << 16 | static_cast<uint32_t>(d[3]) << 24 |
                                                d[4] | static_cast<uint32_t>(d[5]) << 8);
        }
        m_blocks.Add(b);
    }
    // The text block: the rest of the record up to the linkages.
    const long end = in.GetBodyEnd(*this);
    // Zero if the blocks already ran up to or past the body end.
    long size = std::max(0L, end - in.GetPosition());
    std::string block(static_cast<size_t>(size), '\0');
    in.ReadBytes(block.data(), block.size());
    m_texts.SetSize(points);
    for (int i = 0; i < points; ++i) {
        const int32_t flags = m_points[i].m_flags;
        size_t at = textOffsets[i];
        // Skipped points keep the empty strings they got from SetSize.
        if (!(flags & 0x3F00) || textOffsets[i] == 0xFFFF) continue;
        for (int t = 0; t < 6; ++t) {
            if (!(flags & (0x100 << t))) continue;
            if (at >= block.size()) break;
            size_t zero = block.find('\0', at);
            // A last string without a terminator runs to the end of the block; the position then
            // lies past the end and the check above stops the loop.
            if (zero == std::string::npos) zero = block.size();
            m_texts[i].m_texts[t] = CString(block.data() + at, static_cast<int>(zero - at));
            at = zero + 1;
        }
    }
}
