/*
 * Converts the design-file header, the application settings, and tag sets and tags between record
 * bytes and fields. The header is written field by field in the order in which it is read. The
 * other records copy their whole body before parsing it and hand that copy to a shared read-only
 * writer. Reading the header also sets the unit factor on the stream, so it has to come before any
 * element whose coordinates are to be scaled.
 */
#include "v7/isffsettings.h"

#include "v7/isffbasic.h"
#include "v7/isffstream.h"

namespace {

// A view takes 118 bytes in 2D and 3D alike: 2 + 8 for the words, 24 for the two points, 72 for
// the matrix, 8 and 4. The nine views therefore fill bytes 46 to 1107 of the header record, and
// fields after them keep fixed offsets.
void WriteView(CIsffOutStream& out, const CIsffViewInfo& view) {
    out.WriteWord(view.m_flags);
    for (INT_PTR i = 0; i < 4; ++i)
        out.WriteWord(view.m_levels[i]);
    out.WritePoint3(view.m_origin);
    out.WritePoint3(view.m_delta);
    out.WriteMatrixD(view.m_rotation);
    out.WriteDFloat(view.m_conversion);
    out.WriteIsffLong(view.m_activeZ);
}

void ReadView(CIsffStream& in, CIsffViewInfo& view) {
    view.m_flags = in.ReadWord();
    for (INT_PTR i = 0; i < 4; ++i)
        view.m_levels[i] = in.ReadWord();
    view.m_origin = in.ReadPoint3();
    view.m_delta = in.ReadPoint3();
    in.ReadMatrixD(view.m_rotation);
    view.m_conversion = in.ReadDFloat();
    view.m_activeZ = in.ReadIsffLong();
}

} // namespace

// The rotation starts as the identity. In a 2D file only four of its entries are read, so the
// others keep these values.
CIsffViewInfo::CIsffViewInfo() : m_rotation{1, 0, 0, 0, 1, 0, 0, 0, 1} {}

// ---- design-file header -------------------------------------------------------------------------

void CIsffSettings::Write(CIsffOutStream& out) {
    out.WriteSettings(*this);
}

// The numbers in the field names are byte offsets from the start of the record, including its 4
// header bytes: m_word28 follows 4 + 24 bytes of header and range. The order and width of the
// writes must keep to them. No display header is written, so the stream has no attribute index to
// patch here.
void CIsffOutStream::WriteSettings(CIsffSettings& s) {
    WriteRecordHeader(s);
    WriteRange(s);
    WriteWord(s.m_word28);
    WriteDFloat(s.m_double30);
    WriteIsffLong(s.m_long38);
    WriteWord(s.m_word42);
    WriteBytes(s.m_bytes44.GetData(), 2);
    for (INT_PTR i = 0; i < 8; ++i)
        WriteView(*this, s.m_views[i]);
    WriteView(*this, s.m_auxView);
    WriteIsffLong(s.m_long1108);
    WriteIsffLong(s.m_subunitsPerMaster);
    WriteIsffLong(s.m_uorPerSubunit);
    // The file's own spelling of the unit is written back as long as the unit is unchanged: IN is
    // read as in and goes out as IN again. After a change to mm the comparison fails and mm is
    // written.
    CString stored = s.m_storedMasterUnitName;
    stored.Trim();
    WriteFixedString(stored.CompareNoCase(s.m_masterUnitName.Get()) == 0 ? s.m_storedMasterUnitName
                                                                          : s.m_masterUnitName.Get(),
                     2);
    WriteFixedString(s.m_subUnitName.Get(), 2);
    for (double d : s.m_doubles1124)
        WriteDFloat(d);
    for (int32_t r : s.m_ranges1172)
        WriteRangeLong(r);
    WriteBytes(s.m_bytes1184.GetData(), 4);
    WriteWord(s.m_activeSymbology);
    WriteBytes(s.m_bytes1190.GetData(), 4);
    WriteDFloat(s.m_double1194);
    WriteBytes(s.m_bytes1202.GetData(), 8);
    for (unsigned short w : s.m_words1210)
        WriteWord(w);
    WritePoint3(s.m_point1216);
    WritePoint3(s.m_point1228);
    WriteDPoint3(s.m_globalOrigin);
    WriteBytes(s.m_tail.GetData(), static_cast<size_t>(s.m_tail.GetSize()));
}

void CIsffSettings::Read(CIsffStream& in) {
    // The units first, so that the range and every later coordinate are scaled by them.
    long start = in.GetPosition();
    // The start is that of the body, 4 bytes into the record, so this lands on record offset 1112,
    // just behind m_long1108.
    in.Seek(start + 1108, SEEK_SET);
    m_subunitsPerMaster = in.ReadIsffLong();
    m_uorPerSubunit = in.ReadIsffLong();
    in.Seek(start, SEEK_SET);
    // A zero unit count would make every coordinate a division by zero: it counts as 1.
    double factor = static_cast<double>(m_subunitsPerMaster ? m_subunitsPerMaster : 1) *
                    (m_uorPerSubunit ? m_uorPerSubunit : 1);
    // With 10 subunits of 1000 units each the factor is 10000, and a stored 25000 reads as 2.5.
    // The product is formed in double, so two large counts do not overflow a 32-bit integer.
    in.SetUorFactor(factor);
    SetUorFactor(factor);

    in.ReadRange(*this);
    m_word28 = in.ReadWord();
    m_double30 = in.ReadDFloat();
    m_long38 = in.ReadIsffLong();
    m_word42 = in.ReadWord();
    in.ReadBytes(m_bytes44.GetData(), 2);
    for (INT_PTR i = 0; i < 8; ++i)
        ReadView(in, m_views[i]);
    ReadView(in, m_auxView);
    m_long1108 = in.ReadIsffLong();
    in.Skip(8); // the units, read above
    CString master = in.ReadFixedString(2);
    // Kept before trimming and lower-casing, because Write needs the original two characters.
    m_storedMasterUnitName = master;
    master.Trim();
    master.MakeLower();
    m_masterUnitName.Set(master);
    m_subUnitName.Set(in.ReadFixedString(2));
    for (double& d : m_doubles1124)
        d = in.ReadDFloat();
    for (int32_t& r : m_ranges1172)
        r = in.ReadRangeLong();
    in.ReadBytes(m_bytes1184.GetData(), 4);
    m_activeSymbology = in.ReadWord();
    in.ReadBytes(m_bytes1190.GetData(), 4);
    m_double1194 = in.ReadDFloat();
    in.ReadBytes(m_bytes1202.GetData(), 8);
    for (unsigned short& w : m_words1210)
        w = in.ReadWord();
    m_point1216 = in.ReadPoint3();
    m_point1228 = in.ReadPoint3();
    m_globalOrigin = in.ReadDPoint3();
    in.ReadRest(m_tail);
}

// ---- application settings -----------------------------------------------------------------------

void CIsffMsTcb::Write(CIsffOutStream& out) {
    WriteReadOnlyRecord(out, *this, m_body);
}

void CIsffMsTcb::Read(CIsffStream& in) {
    in.CopyElementBody(m_body);
    in.ReadDispHeader(*this);
    m_doubles[0] = in.ReadDFloat();
    m_doubles[1] = in.ReadDFloat();
    for (INT_PTR i = 0; i < 8; ++i) {
        CExtViewInfo& view = m_views[i];
        view.m_range = in.ReadRangeLong();
        view.m_words[0] = in.ReadWord();
        view.m_words[1] = in.ReadWord();
        view.m_value = in.ReadDFloat();
        in.ReadBytes(view.m_data.GetData(), 104);
    }
    // R, L, D, L, L, D, D, L, L, D, L and four words: carried in the body.
    in.Skip(4 + 4 + 8 + 4 + 4 + 8 + 8 + 4 + 4 + 8 + 4 + 8);
    m_fileName.Set(in.ReadFixedString(50));
}

// ---- tag sets and tags --------------------------------------------------------------------------

void CIsffTagSet::Write(CIsffOutStream& out) {
    WriteReadOnlyRecord(out, *this, m_body);
}

void CIsffTagSet::Read(CIsffStream& in) {
    in.CopyElementBody(m_body);
    in.ReadDispHeader(*this);
    in.ReadBytes(m_head.GetData(), 8);
    m_tagCount = in.ReadWord();
    in.ReadBytes(m_bytes.GetData(), 2);
    m_setName = in.ReadZString();
    m_secondName = in.ReadZString();
    // Definitions are read while the record holds them.
    for (int i = 0; i < m_tagCount && in.GetRemaining() > 0; ++i) {
        TagDefinition definition;
        definition.m_name = in.ReadZString();
        definition.m_tagId = in.ReadWord();
        definition.m_prompt = in.ReadZString();
        definition.m_valueType = in.ReadWord();
        in.ReadBytes(definition.m_bytes.GetData(), 5);
        // The type decides how many bytes the default takes. An unknown type takes none, and the
        // next definition is then expected right after the five bytes.
        switch (definition.m_valueType) {
        case 1: definition.m_defaultText = in.ReadZString(); break;
        case 2: definition.m_defaultNumber = in.ReadWord(); break;
        case 3: definition.m_defaultNumber = in.ReadNativeLong(); break;
        case 4: definition.m_defaultNumber = in.ReadDFloat(); break;
        default: break;
        }
        m_definitions.Add(definition);
    }
    // The strings can end on an odd byte, and the fields that follow start on an even one:
    // position 1041 moves to 1042.
    if (in.GetPosition() & 1) in.Skip(1);
    in.ReadBytes(m_bytes2.GetData(), 4);
    m_setId = in.ReadNativeLong();
    in.ReadRest(m_tail);
}

void CIsffTag::Write(CIsffOutStream& out) {
    WriteReadOnlyRecord(out, *this, m_body);
}

CDispHeader* CIsffTag::Clone() const {
    // A copy of a tag is a text element, and its constructor is handed only the record header part
    // of the tag.
    return new CIsffText(static_cast<const CRecHeader&>(*this));
}

void CIsffTag::Read(CIsffStream& in) {
    in.CopyElementBody(m_body);
    in.ReadDispHeader(*this);
    m_long = in.ReadNativeLong();
    in.ReadBytes(m_bytes1.GetData(), 2);
    m_tagFlags = in.ReadByte();
    m_byte = in.ReadByte();
    // Declarators in one declaration are evaluated from left to right, so x, y and z are taken in
    // file order. Reads placed directly in the argument list of Set would have no fixed order.
    int32_t x = in.ReadNativeLong(), y = in.ReadNativeLong(), z = in.ReadNativeLong();
    m_origin.Set(x, y, z);
    m_offset = in.ReadNativePoint3();
    m_setId = in.ReadNativeLong();
    m_tagId = in.ReadWord();
    m_valueType = in.ReadWord();
    in.ReadBytes(m_bytes32.GetData(), 32);
    m_lengthMultiplier = in.ReadNativeLong() * m_multiplierScale / in.GetUorFactor();
    m_heightMultiplier = in.ReadNativeLong() * m_multiplierScale / in.GetUorFactor();
    // All four longs are read in both dimensions, so the next field starts at the same byte. In 3D
    // they are a quaternion in which 2147483647 stands for 1; in 2D only the first is used, as the
    // angle. A double holds every 32-bit integer exactly, so the cast back loses nothing.
    double v[4];
    for (double& d : v)
        d = in.ReadNativeLong();
    if (in.Is3D())
        QuaternionToMatrix(v[0] / 2147483647.0, v[1] / 2147483647.0, v[2] / 2147483647.0, v[3] / 2147483647.0,
                           m_rotation.m);
    else
        m_rotation.SetAngle2D(static_cast<int32_t>(v[0]));
    in.ReadBytes(m_bytes12.GetData(), 12);
    m_fontNumber = in.ReadByte();
    m_justification = in.ReadByte();
    in.ReadBytes(m_bytes4.GetData(), 4);
    in.ReadBytes(m_bytes2a.GetData(), 2);
    in.ReadBytes(m_bytes2b.GetData(), 2);
    switch (m_valueType) {
    case 1: m_stringValue = in.ReadZString(); break;
    // The cast restores the sign: the word 0xFFFF becomes -1, not 65535.
    case 2: m_intValue = static_cast<int16_t>(in.ReadWord()); break;
    case 3: m_intValue = in.ReadNativeLong(); break;
    case 4: m_doubleValue = in.ReadDFloat(); break;
    default: break;
    }
    // A string value of odd size leaves the position on an odd byte. For an unknown type nothing
    // was read above, and the value's bytes end up in m_tail.
    if (in.GetPosition() & 1) in.Skip(1);
    in.ReadRest(m_tail);
}
