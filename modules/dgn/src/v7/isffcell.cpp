/*
 * Reads, writes and copies the binary records for cells, shared cells and reference attachments,
 * and packs short names into 32-bit fields. A record's Write sends the record header first, while
 * its Read starts just past that header, which must already have been consumed. The fields carry
 * no tags, so a Write and its Read have to list them in the same order and widths. The two
 * shared-cell records wrap their own fields around a middle and an end that their common base
 * codes once.
 */
#include "v7/isffcell.h"

#include "v7/isffcodec.h"
#include "v7/isffstream.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace {

const double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// A host matrix whose upper-left block holds the nine values row by row.
CHMatrix MatrixOfRows(const double m[9]) {
    // The loops replace just the 3 by 3 block; the other entries stay as the constructor left
    // them.
    CHMatrix matrix(1);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            matrix.SetElement(m[3 * r + c], r, c);
    return matrix;
}

// Lower case is folded first, so case is lost in the packed form. The cast to unsigned char
// matters because toupper is undefined for negative char values. Codes stay within 0 to 39, which
// is what lets three of them share a 16-bit word.
int Rad50Code(char c) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (c >= 'A' && c <= 'Z') return c - 'A' + 1;
    if (c >= '0' && c <= '9') return c - '0' + 30;
    if (c == '$') return 27;
    if (c == '.') return 28;
    return 0; // space, '_' and anything else
}

// Code 0 comes back as a blank, whatever character produced it.
char Rad50Char(int code) {
    if (code >= 1 && code <= 26) return static_cast<char>('A' + code - 1);
    if (code >= 30 && code <= 39) return static_cast<char>('0' + code - 30);
    if (code == 27) return '$';
    if (code == 28) return '.';
    if (code == 29) return '_';
    return ' ';
}

// No count goes in front. The readers here loop over fixed sizes (4 for cells, 8 and 32 for
// references), so an array of another size would shift the fields after it.
void WriteLevels(CIsffOutStream& out, const TArray<unsigned short>& levels) {
    for (INT_PTR i = 0; i < levels.GetSize(); ++i)
        out.WriteWord(levels[i]);
}

} // namespace

// Returns false and leaves field untouched when the text is longer than six characters. The
// characters themselves are not checked: unsupported ones pack as blanks, which FitsRad50 can tell
// beforehand. An empty name gives 0.
bool EncodeRad50(const CString& text, int32_t& field) {
    const int n = text.GetLength();
    if (n > 6) return false;
    // Two words of three characters each, the name first and blanks after it: a reader takes the
    // first word for the first three characters, whatever the name's length.
    uint32_t value = 0;
    static const int weights[3] = {1600, 40, 1};
    // The largest word is 39 * 1600 + 39 * 40 + 39 = 63999, below 65536, so the two halves cannot
    // run into each other. "AB1" gives 1 * 1600 + 2 * 40 + 31 = 1711 in the upper word and 0 in
    // the lower one.
    for (int i = 0; i < 2; ++i)
        for (int p = 0; p < 3 && i * 3 + p < n; ++p)
            value += static_cast<uint32_t>(Rad50Code(text[i * 3 + p]) * weights[p]) << (16 * (1 - i));
    field = static_cast<int32_t>(value);
    return true;
}

bool FitsRad50(const CString& text) {
    if (text.GetLength() > 6) return false;
    for (int i = 0; i < text.GetLength(); ++i) {
        const char c = text[i];
        // Code 0 is shared by the blank and the unsupported characters, so a real blank has to be
        // let through before the code is tested.
        if (c != ' ' && Rad50Code(c) == 0) return false;
    }
    return true;
}

// The result has six characters in every case, trailing blanks included, so comparisons have to
// allow for the padding. An upper word of 1711 splits into 1711 / 1600 = 1, 1711 / 40 % 40 = 2 and
// 1711 % 40 = 31, which is "AB1".
CString DecodeRad50(int32_t field) {
    CString text;
    const uint32_t u = static_cast<uint32_t>(field);
    for (uint32_t word : {u >> 16, u & 0xFFFF}) {
        // A stored word may exceed 63999. The modulo keeps the first code below 40 even then:
        // 64000 / 1600 is 40, which becomes 0, a blank.
        text += Rad50Char(static_cast<int>(word / 1600 % 40));
        text += Rad50Char(static_cast<int>(word / 40 % 40));
        text += Rad50Char(static_cast<int>(word % 40));
    }
    return text;
}

// ---- cell-library header ------------------------------------------------------------------------

void CIsffCellHeader::Write(CIsffOutStream& out) {
    out.WriteRecordHeader(*this);
    // The range follows the record header directly; this record has no display header, unlike the
    // cells below.
    out.WriteRange(*this);
    out.WriteShort(m_cellType);
    out.WriteShort(m_attrIndex);
    out.WriteIsffLong(m_name);
    out.WriteWordWithMark(m_wordCount, m_wordCount.m_words);
    out.WriteWord(m_properties);
    out.WriteWord(m_symbology);
    out.WriteWord(m_class);
    for (INT_PTR i = 0; i < 4; ++i)
        out.WriteShort(m_levels[i]);
    for (INT_PTR i = 0; i < 9; ++i)
        out.WriteShort(m_description[i]);
}

void CIsffCellHeader::Read(CIsffStream& in) {
    in.ReadRange(*this);
    m_cellType = in.ReadShort();
    m_attrIndex = in.ReadShort();
    m_name = in.ReadIsffLong();
    in.ReadWordWithPosition(m_wordCount);
    m_properties = in.ReadWord();
    m_symbology = in.ReadWord();
    m_class = in.ReadWord();
    for (INT_PTR i = 0; i < 4; ++i)
        m_levels[i] = in.ReadShort();
    for (INT_PTR i = 0; i < 9; ++i)
        m_description[i] = in.ReadShort();
}

// ---- cells --------------------------------------------------------------------------------------

CIsffCellInst::CIsffCellInst() {
    SetType(2);
    std::copy(kIdentity, kIdentity + 9, m_transform);
    m_levels[0] = 1;
}

// The type comes from the header here instead of being forced to 2. Clone relies on this
// constructor too and then sets the type itself.
CIsffCellInst::CIsffCellInst(const CRecHeader& header) : CDispHeader(header) {
    std::copy(kIdentity, kIdentity + 9, m_transform);
    m_levels[0] = 1;
}

// Copies the cell's own fields one by one, so a new field has to be added here as well. Display
// attributes and linkages of the source are not carried over, and the copy has type 0. The caller
// receives an object made with new.
CDispHeader* CIsffCellInst::Clone() const {
    auto* copy = new CIsffCellInst(CRecHeader());
    copy->SetType(0);
    copy->m_totalLength = m_totalLength;
    copy->m_name = m_name;
    copy->m_class = m_class;
    copy->m_levels = m_levels;
    copy->m_rangeLow = m_rangeLow;
    copy->m_rangeHigh = m_rangeHigh;
    std::copy(m_transform, m_transform + 9, copy->m_transform);
    copy->m_origin = m_origin;
    copy->m_transformUnit = m_transformUnit;
    return copy;
}

// Stores the transpose: row c, column r of the matrix goes to position 3 * r + c, whereas
// CIsffSharedCellInst keeps rows as rows. The entries are also divided by the factor times
// m_transformUnit, so both must be non-zero and final before the call. With a factor of 1000 and a
// unit of 0.5, an entry of 1 is stored as 0.002.
void CIsffCellInst::SetTransform(const CHMatrix& matrix) {
    const double s = 1.0 / (GetUorFactor() * m_transformUnit);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m_transform[3 * r + c] = matrix.GetElement(c, r) * s;
}

void CIsffCellInst::Write(CIsffOutStream& out) {
    out.WriteRecordHeader(*this);
    out.WriteDispHeader(*this);
    out.WriteWordWithMark(m_totalLength, m_totalLength.m_words);
    out.WriteIsffLong(m_name);
    out.WriteWord(m_class);
    WriteLevels(out, m_levels);
    out.WritePoint(m_rangeLow);
    out.WritePoint(m_rangeHigh);
    out.WriteMatrixL(m_transform);
    out.WritePoint(m_origin);
    out.WriteLinkages(*this);
}

// Stops after the origin; the linkages that Write appends are not consumed here.
void CIsffCellInst::Read(CIsffStream& in) {
    in.ReadDispHeader(*this);
    in.ReadWordWithPosition(m_totalLength);
    m_name = in.ReadIsffLong();
    m_class = in.ReadWord();
    for (INT_PTR i = 0; i < 4; ++i)
        m_levels[i] = in.ReadWord();
    m_rangeLow = in.ReadPoint();
    m_rangeHigh = in.ReadPoint();
    in.ReadMatrixL(m_transform);
    m_origin = in.ReadPoint();
}

// Puts no record of its own into the stream. It overwrites the word at m_position with the count
// in m_length, so both must be set before this runs.
void CIsffCellEnd::Write(CIsffOutStream& out) {
    out.PatchWord(m_length.m_position, m_length.m_words);
}

CDispHeader* CIsffCellEnd::Clone() const {
    auto* copy = new CIsffCellEnd;
    copy->m_length = m_length;
    return copy;
}

// ---- shared cells -------------------------------------------------------------------------------

CIsffSharedCell::CIsffSharedCell() {
    std::copy(kIdentity, kIdentity + 9, m_transform);
    // Set just for a cell made from scratch; one built from a record header gets its flags from
    // ReadMiddle.
    m_flags[0] = 1;
}

CIsffSharedCell::CIsffSharedCell(const CRecHeader& header) : CDispHeader(header) {
    std::copy(kIdentity, kIdentity + 9, m_transform);
    m_word = 0;
}

// Returns 0 if the terminator fell within the six bytes and 6 if the text filled them, in which
// case none is stored. "ABC" stores four bytes and returns 0; "ABCDEFG" is cut to "ABCDEF" and
// returns 6. Bytes behind a stored terminator keep their old contents.
int CIsffSharedCell::SetName(const char* text) {
    for (INT_PTR i = 0; i < 6; ++i) {
        m_nameBytes[i] = static_cast<signed char>(text[i]);
        if (text[i] == '\0') return 0;
    }
    return 6;
}

CString CIsffSharedCell::GetName() const {
    CString name;
    // A six-character name has no terminator in m_nameBytes, so the temporary string of exactly
    // six bytes supplies one. The format then stops at the first null, which drops leftovers
    // behind a shorter name.
    name.Format("%.6s", CString(reinterpret_cast<const char*>(m_nameBytes.GetData()), 6).GetString());
    return name;
}

// The definition and the instance both call this after their display header and leading word. The
// origin, which each stores in its own form, must come between this part and WriteEnd.
void CIsffSharedCell::WriteMiddle(CIsffOutStream& out) {
    out.WriteIsffLong(m_long);
    out.WriteWord(m_word);
    WriteLevels(out, m_flags);
    out.WriteNativePoint3(m_rangeLow);
    out.WriteNativePoint3(m_rangeHigh);
    out.WriteMatrixD(m_transform);
}

void CIsffSharedCell::ReadMiddle(CIsffStream& in) {
    m_long = in.ReadIsffLong();
    m_word = in.ReadWord();
    for (INT_PTR i = 0; i < 4; ++i)
        m_flags[i] = in.ReadWord();
    m_rangeLow = in.ReadNativePoint3();
    m_rangeHigh = in.ReadNativePoint3();
    in.ReadMatrixD(m_transform);
}

// Has to be the last call of a Write, since it closes the record with the linkages. Name and
// description take six and ten bytes whatever their text length.
void CIsffSharedCell::WriteEnd(CIsffOutStream& out) {
    out.WriteNativeLong(m_value);
    out.WriteBytes(m_nameBytes.GetData(), 6);
    out.WriteBytes(m_description.GetData(), 10);
    out.WriteLinkages(*this);
}

void CIsffSharedCell::ReadEnd(CIsffStream& in) {
    m_value = in.ReadNativeLong();
    in.ReadBytes(m_nameBytes.GetData(), 6);
    in.ReadBytes(m_description.GetData(), 10);
}

CIsffSharedCellDef::CIsffSharedCellDef() {
    SetType(34);
    SetNewFlag(1);
    SetNonSnappable(1);
}

// The base assignment copies the shared fields but brings the source's display header along, so
// that part is then reset to a default one. m_totalLength and m_origin belong to this class and
// need their own lines.
CDispHeader* CIsffSharedCellDef::Clone() const {
    auto* copy = new CIsffSharedCellDef(CRecHeader());
    copy->SetType(0);
    static_cast<CIsffSharedCell&>(*copy).CIsffSharedCell::operator=(*this);
    static_cast<CDispHeader&>(*copy) = CDispHeader();
    // Repeated because the assignments above reach the header part, where the type is kept.
    copy->SetType(0);
    copy->m_totalLength = m_totalLength;
    copy->m_origin = m_origin;
    return copy;
}

void CIsffSharedCellDef::Write(CIsffOutStream& out) {
    out.WriteRecordHeader(*this);
    out.WriteDispHeader(*this);
    out.WriteWordWithMark(m_totalLength, m_totalLength.m_words);
    WriteMiddle(out);
    out.WriteNativePoint3(m_origin);
    WriteEnd(out);
}

void CIsffSharedCellDef::Read(CIsffStream& in) {
    in.ReadDispHeader(*this);
    in.ReadWordWithPosition(m_totalLength);
    ReadMiddle(in);
    m_origin = in.ReadNativePoint3();
    ReadEnd(in);
}

CIsffSharedCellInst::CIsffSharedCellInst() {
    SetType(35);
}

// Works like the definition's Clone: shared fields are kept, the display header is reset and the
// type becomes 0.
CDispHeader* CIsffSharedCellInst::Clone() const {
    auto* copy = new CIsffSharedCellInst(CRecHeader());
    static_cast<CIsffSharedCell&>(*copy).CIsffSharedCell::operator=(*this);
    static_cast<CDispHeader&>(*copy) = CDispHeader();
    copy->SetType(0);
    copy->m_overrides = m_overrides;
    copy->m_originPoint = m_originPoint;
    return copy;
}

// Rounds to the nearest whole unit: with a factor of 1000, 1.2346 is stored as 1235.
// RoundedInteger throws for a value that is not finite or does not fit 32 bits, and as that
// happens before Set runs, the old origin then survives.
void CIsffSharedCellInst::SetOrigin(double x, double y, double z) {
    const double f = GetUorFactor();
    m_originPoint.Set(RoundedInteger(x * f), RoundedInteger(y * f), RoundedInteger(z * f));
}

// No scale and no transposition here, so GetTransform gives back the same nine values.
void CIsffSharedCellInst::SetTransform(const CHMatrix& matrix) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m_transform[3 * r + c] = matrix.GetElement(r, c);
}

CHMatrix CIsffSharedCellInst::GetTransform() const {
    return MatrixOfRows(m_transform);
}

void CIsffSharedCellInst::Write(CIsffOutStream& out) {
    out.WriteRecordHeader(*this);
    out.WriteDispHeader(*this);
    out.WriteWord(m_overrides);
    WriteMiddle(out);
    out.WriteNativeLong(m_originPoint.m_x);
    out.WriteNativeLong(m_originPoint.m_y);
    out.WriteNativeLong(m_originPoint.m_z);
    WriteEnd(out);
}

void CIsffSharedCellInst::Read(CIsffStream& in) {
    in.ReadDispHeader(*this);
    m_overrides = in.ReadWord();
    ReadMiddle(in);
    // Declarators are evaluated from left to right, so x, y and z take the values in stream order.
    // As arguments of one call their order would be unspecified.
    int32_t x = in.ReadNativeLong(), y = in.ReadNativeLong(), z = in.ReadNativeLong();
    m_originPoint.Set(x, y, z);
    ReadEnd(in);
}

// ---- reference attachments ----------------------------------------------------------------------

CIsffReference::CIsffReference(const CRecHeader& header) : CDispHeader(header) {
    std::copy(kIdentity, kIdentity + 9, m_transform);
}

CHMatrix CIsffReference::GetRotation() const {
    return MatrixOfRows(m_transform);
}

// A scale of 0, infinity or NaN is reported as 1, so the result can be used as a divisor. m_scale
// itself is unchanged, and Write emits it as held.
double CIsffReference::GetScale() const {
    return m_scale != 0 && std::isfinite(m_scale) ? m_scale : 1.0;
}

void CIsffReference::Write(CIsffOutStream& out) {
    out.WriteRecordHeader(*this);
    out.WriteDispHeader(*this);
    out.WriteShort(m_fileNumber);
    out.WriteFixedString(m_fileName.Get(), 65);
    out.WriteByte(m_fileNameFlag);
    out.WriteWord(m_referenceFlags);
    out.WriteWord(m_displayFlags);
    WriteLevels(out, m_levelFlags);
    WriteLevels(out, m_levelMask);
    out.WritePoint3(m_referenceOrigin);
    out.WriteMatrixD(m_transform);
    out.WriteDFloat(m_scale);
    out.WritePoint3(m_masterOrigin);
    // The two length fields are written as held, not computed from the strings, so whoever changes
    // a string must update its length too.
    out.WriteShort(m_logicalNameLength);
    out.WriteFixedString(m_logicalName.Get(), 22);
    out.WriteShort(m_descriptionLength);
    out.WriteFixedString(m_description.Get(), 42);
    out.WriteShort(m_levelSymbologyCount);
    for (INT_PTR i = 0; i < 63; ++i)
        out.WriteShort(m_levelSymbology[i]);
    out.WriteIsffLong(m_referenceLong);
    // Without a clip from Read, a closed outline of five points is written, its first corner
    // repeated at the end. A record read with zero points still sets m_clipRead, so it is written
    // back with a count of 0 and not with this square.
    if (!m_clipRead) {
        // The unit square, unscaled.
        static const int32_t square[5][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}, {1, 1}};
        out.WriteWord(5);
        for (const auto& p : square) {
            out.WriteRangeLong(p[0]);
            out.WriteRangeLong(p[1]);
        }
    } else {
        out.WriteWord(static_cast<unsigned short>(m_clipPoints.GetSize()));
        for (INT_PTR i = 0; i < m_clipPoints.GetSize(); ++i) {
            out.WriteRangeLong(m_clipPoints[i].m_x);
            out.WriteRangeLong(m_clipPoints[i].m_y);
        }
    }
    out.WriteLinkages(*this);
}

void CIsffReference::Read(CIsffStream& in) {
    in.ReadDispHeader(*this);
    m_fileNumber = in.ReadShort();
    m_fileName.Set(in.ReadFixedString(65));
    m_fileNameFlag = in.ReadByte();
    m_referenceFlags = in.ReadWord();
    m_displayFlags = in.ReadWord();
    for (INT_PTR i = 0; i < 8; ++i)
        m_levelFlags[i] = in.ReadWord();
    for (INT_PTR i = 0; i < 32; ++i)
        m_levelMask[i] = in.ReadWord();
    m_referenceOrigin = in.ReadPoint3();
    in.ReadMatrixD(m_transform);
    m_scale = in.ReadDFloat();
    m_masterOrigin = in.ReadPoint3();
    m_logicalNameLength = in.ReadShort();
    m_logicalName.Set(in.ReadFixedString(22));
    m_descriptionLength = in.ReadShort();
    m_description.Set(in.ReadFixedString(42));
    m_levelSymbologyCount = in.ReadShort();
    for (INT_PTR i = 0; i < 63; ++i)
        m_levelSymbology[i] = in.ReadShort();
    m_referenceLong = in.ReadIsffLong();
    // The 8 is the size of one point, two four-byte coordinates.
    int count = in.Fitting(in.ReadWord(), 8);
    m_clipRead = true;
    m_clipPoints.SetSize(count);
    for (int i = 0; i < count; ++i) {
        // x is read in its own statement because the evaluation order of function arguments is
        // unspecified, and the two coordinates could otherwise be swapped.
        int32_t x = in.ReadRangeLong();
        m_clipPoints[i].Set(x, in.ReadRangeLong());
    }
}
