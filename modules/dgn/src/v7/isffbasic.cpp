/*
 * Reads and writes the bodies of the basic element records: shapes, lines, complex headers, arcs,
 * text, text nodes and records kept raw. A Read starts after the record header, which the loader
 * has already taken, and for the parsed types the matching Write puts out the same fields in the
 * same order, so the two must change together. The setters of arcs and text turn angles and
 * matrices into the stored form, in which a rotation is both an angle and a matrix. Text nodes and
 * raw records keep a copy of their body and write that back.
 */
#include "v7/isffbasic.h"

#include "v7/isffstream.h"

#include "filtererror.h"

#include <algorithm>
#include <cstring>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// c := a x b for 3x3 matrices row by row.
void Multiply3(const double a[9], const double b[9], double c[9]) {
    // The product is built in t because c may be the same array as a or b, as in both calls in
    // FoldStartAngle.
    double t[9];
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            t[3 * r + k] = a[3 * r] * b[k] + a[3 * r + 1] * b[3 + k] + a[3 * r + 2] * b[6 + k];
    std::copy(t, t + 9, c);
}

// The point size of a P field.
long PointSize(const CIsffStream& in) {
    // Three coordinates of four bytes, or two in a 2D file.
    return in.Is3D() ? 12 : 8;
}

} // namespace

// Nothing follows the body, so it has to hold all that belongs after the record header.
void WriteRawRecord(CIsffOutStream& out, CRecHeader& header, const TArray<unsigned char>& body) {
    out.WriteRecordHeader(header);
    out.WriteBytes(body.GetData(), static_cast<size_t>(body.GetSize()));
}

void WriteReadOnlyRecord(CIsffOutStream& out, CDispHeader& element, const TArray<unsigned char>& body) {
    // A kept body wins over the fields, so a change to a field of an element that was read does
    // not reach the output. The qualified call runs the base version; a virtual one would come
    // back here through CIsffTextNode::Write and never end.
    if (body.IsEmpty())
        element.CDispHeader::Write(out);
    else
        WriteRawRecord(out, element, body);
}

// ---- shapes and lines ---------------------------------------------------------------------------

CIsffShape::CIsffShape(int type, int vertexCount) {
    SetType(type);
    m_vertexCount = static_cast<unsigned short>(vertexCount);
    m_vertices.SetSize(vertexCount);
}

CIsffShape::CIsffShape(const CRecHeader& header) : CDispHeader(header) {}

void CIsffShape::Write(CIsffOutStream& out) {
    out.WriteRecordHeader(*this);
    out.WriteDispHeader(*this);
    // The array's length decides what is written, not m_vertexCount. Above 65535 it would not fit
    // the count word, and the write fails rather than wrap.
    const INT_PTR count = m_vertices.GetSize();
    if (count > 0xFFFF) throw new CExceptionKvw(FILTER_ERR_VALUE);
    out.WriteWord(static_cast<unsigned short>(count));
    for (INT_PTR i = 0; i < count; ++i)
        out.WriteVertex(m_vertices[i]);
    out.WriteLinkages(*this);
}

void CIsffShape::Read(CIsffStream& in) {
    in.ReadDispHeader(*this);
    // The count is a word without sign (a line string may claim up to 65535 vertices); a count beyond
    // the body is cut to the points the body holds before its linkages, as other readers do.
    const long claimed = in.ReadWord();
    // With 100 bytes left in a 2D body, a claim of 20 vertices is cut to 100 / 8 = 12. A position
    // already past the body's end gives 0 instead of a negative count.
    const int count = static_cast<int>(
        std::min(claimed, std::max(0L, in.GetBodyEnd(*this) - in.GetPosition()) / PointSize(in)));
    m_vertexCount = static_cast<unsigned short>(count);
    m_vertices.SetSize(count);
    for (int i = 0; i < count; ++i)
        m_vertices[i] = in.ReadVertex();
}

CIsffLine::CIsffLine() : CIsffShape(3, 2) {}

// Read stores into entries 0 and 1 without sizing the array, so both must exist from construction.
CIsffLine::CIsffLine(const CRecHeader& header) : CIsffShape(header) {
    m_vertexCount = 2;
    m_vertices.SetSize(2);
}

// A line record has no count word, so the shape's Write and Read cannot serve for it.
void CIsffLine::Write(CIsffOutStream& out) {
    out.WriteRecordHeader(*this);
    out.WriteDispHeader(*this);
    out.WriteVertex(GetStartPoint());
    out.WriteVertex(GetEndPoint());
    out.WriteLinkages(*this);
}

void CIsffLine::Read(CIsffStream& in) {
    in.ReadDispHeader(*this);
    m_vertices[0] = in.ReadVertex();
    m_vertices[1] = in.ReadVertex();
}

// ---- complex chains and shapes ------------------------------------------------------------------

void CIsffComplexShape::Write(CIsffOutStream& out) {
    out.WriteRecordHeader(*this);
    out.WriteDispHeader(*this);
    // The length is not final yet: the mark notes where the word stands, and
    // CDgnLoader::WriteNodes patches it there once the components are written.
    out.WriteWordWithMark(m_totalLength, m_totalLength.m_words);
    out.WriteWord(m_elementCount);
    for (INT_PTR i = 0; i < 4; ++i)
        out.WriteWord(m_reserved[i]);
    out.WriteLinkages(*this);
}

// The copy starts from a blank record header with type 0 and takes over just the length, the count
// and the reserved words, nothing of the display attributes. The caller owns it.
CDispHeader* CIsffComplexShape::Clone() const {
    auto* copy = new CIsffComplexShape(CRecHeader());
    copy->SetType(0);
    copy->m_totalLength = m_totalLength;
    copy->m_elementCount = m_elementCount;
    copy->m_reserved = m_reserved;
    return copy;
}

void CIsffComplexShape::Read(CIsffStream& in) {
    in.ReadDispHeader(*this);
    in.ReadWordWithPosition(m_totalLength);
    m_elementCount = in.ReadWord();
    // Kept so that Write puts the same four values back.
    for (INT_PTR i = 0; i < 4; ++i)
        m_reserved[i] = in.ReadWord();
}

// ---- arcs and ellipses --------------------------------------------------------------------------

CIsffArc::CIsffArc(int type) {
    SetType(type);
}

void CIsffArc::Write(CIsffOutStream& out) {
    out.WriteRecordHeader(*this);
    out.WriteDispHeader(*this);
    // An ellipse (15) has no angles in its record. Read makes the same test, so the type must be
    // right before either runs.
    if (GetType() == 16) {
        out.WriteIsffLong(m_startAngle);
        out.WriteIsffLong(m_sweepAngle);
    }
    out.WriteScaledDFloat(m_primaryAxis);
    out.WriteScaledDFloat(m_secondaryAxis);
    out.WriteRotation(m_rotation);
    out.WriteDPoint(m_origin);
    out.WriteLinkages(*this);
}

void CIsffArc::Read(CIsffStream& in) {
    in.ReadDispHeader(*this);
    if (GetType() == 16) {
        m_startAngle = in.ReadIsffLong();
        m_sweepAngle = in.ReadIsffLong();
    }
    m_primaryAxis = in.ReadScaledDFloat();
    m_secondaryAxis = in.ReadScaledDFloat();
    in.ReadRotation(m_rotation);
    m_origin = in.ReadDPoint();
}

void CIsffArc::SetCentreAndAxes(const CVertex& centre, double primary, double secondary, double rotation) {
    m_origin = DPoint3(centre);
    m_primaryAxis = primary;
    m_secondaryAxis = secondary;
    // The turn is stored twice and the two must agree: GetPointAtAngle uses the angle in 2D and
    // the matrix in 3D.
    m_rotation.m_angle.FromRadians(rotation);
    CHMatrix turn(CHVertex(0, 0, 0), CHVertex(0, 0, 1), CHVertex(1, 1, 1), rotation);
    m_rotation.FromMatrix(turn);
}

void CIsffArc::SetEllipse(const CVertex& centre, double primary, double secondary, double rotation) {
    SetCentreAndAxes(centre, primary, secondary, rotation);
}

void CIsffArc::SetArc(const CVertex& centre, double primary, double secondary, double start, double end,
                      double rotation, BOOL clockwise) {
    SetCentreAndAxes(centre, primary, secondary, rotation);
    m_startAngle.FromRadians(start);
    // The sweep is not negative for angles within one turn, even clockwise; the direction is
    // applied separately, by FoldStartAngle. Clockwise from 0.5 to 5.5 radians gives 0.5 + 6.283 -
    // 5.5 = 1.283. Equal angles give a full turn clockwise and zero otherwise.
    double sweep;
    if (clockwise)
        sweep = start > end ? start - end : start + 2 * kPi - end;
    else
        sweep = start > end ? end + 2 * kPi - start : end - start;
    m_sweepAngle.FromSignedRadians(sweep);
}

// A negative sweep runs back from the start, so its far end is the low one and may lie below 0:
// start 0.5 with sweep -1 gives -0.5 here and 0.5 from GetHighAngle.
double CIsffArc::GetLowAngle() const {
    const double sweep = GetSweepAngle();
    return sweep >= 0 ? GetStartAngle() : GetStartAngle() + sweep;
}

double CIsffArc::GetHighAngle() const {
    const double sweep = GetSweepAngle();
    return sweep >= 0 ? GetStartAngle() + sweep : GetStartAngle();
}

CVertex CIsffArc::GetPointAtAngle(double angle, BOOL is3D) const {
    const double a = m_primaryAxis, b = m_secondaryAxis;
    // The ellipse's own parameter of the point that lies in the direction `angle`.
    const double e = std::atan2(a * std::sin(angle), b * std::cos(angle));
    // With a = 2, b = 1 and a direction of 45 degrees, e is 63.4 degrees and the point is
    // 0.894,0.894, which does lie on the 45 degree line. Using the angle itself as the parameter
    // would miss it unless the axes are equal.
    const double x = a * std::cos(e), y = b * std::sin(e);
    const CVertex centre = GetOrigin();
    if (is3D) {
        CVertex local(x, y, 0);
        local.TransformBy(GetRotationMatrix());
        return CVertex(centre.GetX() + local.GetX(), centre.GetY() + local.GetY(), centre.GetZ() + local.GetZ(),
                       centre.IsPenUp());
    }
    // In 2D the stored angle alone turns the point, and z stays that of the centre.
    const double r = m_rotation.GetAngle2D();
    return CVertex(centre.GetX() + std::cos(r) * x - std::sin(r) * y, centre.GetY() + std::sin(r) * x + std::cos(r) * y,
                   centre.GetZ(), centre.IsPenUp());
}

// A point is turned, then scaled, then moved, so the offset itself is not scaled. Start and sweep
// angles stay as they are, since they are measured from the element's own axes, which turn with
// it.
void CIsffArc::Transform(const CHMatrix& matrix, const CVertex& offset, double scale) {
    CHMatrix rotated = matrix * m_rotation.ToMatrix();
    m_rotation.FromMatrix(rotated);
    CVertex origin = m_origin.ToVertex();
    origin.Transform(matrix.GetHandle());
    m_origin = DPoint3(origin * scale + offset);
    m_primaryAxis *= scale;
    m_secondaryAxis *= scale;
}

// Moves the start angle into the rotation, so that the arc begins on its own x axis with a start
// angle of 0.
void CIsffArc::FoldStartAngle(BOOL clockwise, BOOL is3D) {
    double q[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    if (clockwise) {
        if (is3D) {
            // Turning y and z over is a half turn about the x axis, which makes the same sweep run
            // the other way when seen from above.
            q[4] = -1;
            q[8] = -1;
        } else {
            // In 2D the top bit of the sweep marks the direction and the other bits keep the
            // amount, so the bit is set rather than the value negated.
            m_sweepAngle = static_cast<int32_t>(static_cast<uint32_t>(m_sweepAngle.Get()) | 0x80000000u);
        }
    }
    const double a = m_startAngle.ToRadians();
    const double turn[9] = {std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a), 0, 0, 0, 1};
    // The order matters: q becomes flip x turn, and the element's rotation is then multiplied by
    // it from the left, so both act in the element's own axes.
    Multiply3(q, turn, q);
    Multiply3(m_rotation.m, q, m_rotation.m);
    // Added as doubles because the sum of two 32-bit angles can pass the integer range: 2000000000
    // + 1000000000 is above 2147483647.
    m_rotation.m_angle = StoredInteger(static_cast<double>(m_rotation.m_angle.Get()) + m_startAngle.Get());
    // Cleared last, since both the matrix and the stored angle needed it.
    m_startAngle = 0;
}

// ---- text ---------------------------------------------------------------------------------------

CIsffText::CIsffText() {
    SetType(17);
}

CIsffText::CIsffText(const CRecHeader& header) : CDispHeader(header) {}

// m_text keeps the whole text, but Write puts out no more than m_charCount bytes of it: of 300
// characters, the first 255.
void CIsffText::SetText(const CString& text) {
    m_text = text;
    // The count is one byte: a longer text is cut rather than wrapped.
    m_charCount = static_cast<unsigned char>(text.GetLength() > 255 ? 255 : text.GetLength());
}

void CIsffText::SetRotation(const CHMatrix& matrix, double angle) {
    // Laid out as a host matrix, the transpose of the turn in FoldStartAngle; the transposition
    // below brings it to the stored form.
    const double z[9] = {std::cos(angle), std::sin(angle), 0, -std::sin(angle), std::cos(angle), 0, 0, 0, 1};
    double turn[9];
    if (matrix.IsEmpty()) {
        std::copy(z, z + 9, turn);
    } else {
        double host[9];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                host[3 * r + c] = matrix.GetElement(r, c);
        Multiply3(host, z, turn);
    }
    // The element holds a host matrix transposed (its columns are the axes), as every rotation does.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m_rotation.m[3 * r + c] = turn[3 * c + r];
    m_rotation.m_angle.FromRadians(angle);
}

void CIsffText::Write(CIsffOutStream& out) {
    out.WriteRecordHeader(*this);
    out.WriteDispHeader(*this);
    out.WriteByte(m_fontNumber);
    out.WriteByte(m_justification);
    // Read applies the inverse, so m_multiplierScale must be the same on both sides for a size to
    // survive.
    out.WriteIsffLong(out.ToUor(m_lengthMultiplier / m_multiplierScale));
    out.WriteIsffLong(out.ToUor(m_heightMultiplier / m_multiplierScale));
    out.WriteRotation(m_rotation);
    out.WritePoint(m_origin);
    int count = m_charCount;
    out.WriteByte(m_charCount);
    out.WriteByte(m_enterDataFieldCount);
    // The bytes written must match the count byte. A count of 5 with 3 characters held gives 3
    // bytes and 2 zeros, then one more zero.
    int held = std::min(count, m_text.GetLength());
    out.WriteBytes(m_text.GetString(), static_cast<size_t>(held));
    out.WriteZeros(static_cast<size_t>(count - held));
    // An odd count is padded so that the linkages start on a whole word.
    if (count & 1) out.WriteByte(0);
    out.WriteLinkages(*this);
}

void CIsffText::Read(CIsffStream& in) {
    in.ReadDispHeader(*this);
    m_fontNumber = in.ReadByte();
    m_justification = in.ReadByte();
    m_lengthMultiplier = in.ReadIsffLong() * m_multiplierScale / in.GetUorFactor();
    m_heightMultiplier = in.ReadIsffLong() * m_multiplierScale / in.GetUorFactor();
    in.ReadRotation(m_rotation);
    m_origin = in.ReadPoint();
    int count = in.ReadByte();
    m_enterDataFieldCount = in.ReadByte();
    count = in.Fitting(count, 1);
    // Stored again after Fitting, so that the count agrees with the text actually read.
    m_charCount = static_cast<unsigned char>(count);
    // A count byte claims at most 255, so the buffer holds any text. It is not terminated, hence
    // the explicit length for the CString.
    char text[256];
    in.ReadBytes(text, static_cast<size_t>(count));
    m_text = CString(text, count);
}

// ---- text nodes and raw records -----------------------------------------------------------------

void CIsffTextNode::Write(CIsffOutStream& out) {
    WriteReadOnlyRecord(out, *this, m_body);
}

void CIsffTextNode::Read(CIsffStream& in) {
    // Copied before any field is read, while the stream stands at the start of the body; the
    // fields are then parsed from the same bytes.
    in.CopyElementBody(m_body);
    in.ReadDispHeader(*this);
    // The loader opens no child list for a text node, so elements after it become its siblings,
    // and this length is neither used to find them nor patched on writing.
    in.ReadWordWithPosition(m_totalLength);
    m_elementCount = in.ReadWord();
    m_nodeNumber = in.ReadWord();
    m_maxLength = in.ReadByte();
    m_maxUsed = in.ReadByte();
    m_fontNumber = in.ReadByte();
    m_justification = in.ReadByte();
    // Spacing and multipliers stay the stored integers here, whereas CIsffText::Read converts its
    // multipliers to drawing units.
    m_lineSpacing = in.ReadIsffLong();
    m_lengthMultiplier = in.ReadIsffLong();
    m_heightMultiplier = in.ReadIsffLong();
    in.ReadRotation(m_rotation);
    m_origin = in.ReadPoint();
}

void CIsffUnknown::Write(CIsffOutStream& out) {
    WriteRawRecord(out, *this, m_body);
}

// Nothing is parsed, so a record of a type the loader does not know goes back out with the body it
// came with.
void CIsffUnknown::Read(CIsffStream& in) {
    in.CopyElementBody(m_body);
}
