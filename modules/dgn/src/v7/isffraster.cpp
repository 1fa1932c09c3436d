/*
 * Moves raster images between design-file records and memory: a header with size, colours and clip
 * vertices, data records with the pixel bytes, and a separate record that names a raster file. The
 * header's total length goes out ahead of the data, so its place is remembered, and the end
 * object, which writes no record of its own, patches the long there. Header and data records are
 * read and written in the same field order, so a change on one side needs its match on the other.
 */
#include "v7/isffraster.h"

#include "v7/isffbasic.h"
#include "v7/isffstream.h"

#include <tracelib.h>

#include <algorithm>

CIsffRasterHeader::CIsffRasterHeader() {
    SetType(87);
}

void CIsffRasterHeader::Write(CIsffOutStream& out) {
    out.WriteRecordHeader(*this);
    out.WriteDispHeader(*this);
    out.WriteLongWithMark(m_lengthPosition, m_totalLength);
    out.WriteWord(m_flags.m_word);
    out.WriteByte(m_foregroundColor);
    out.WriteByte(m_backgroundColor);
    out.WriteWord(m_width);
    out.WriteWord(m_height);
    out.WriteRangeLong(m_long);
    out.WriteDFloat(m_double);
    out.WriteScaledDFloat(m_pixelSize);
    out.WritePoint3(m_origin);
    out.WriteWord(static_cast<unsigned short>(m_clipVertices.GetSize()));
    for (INT_PTR i = 0; i < m_clipVertices.GetSize(); ++i) {
        const CLPoint& p = m_clipVertices[i];
        out.WriteIsffLong(p.m_x);
        out.WriteIsffLong(p.m_y);
        if (out.Is3D()) out.WriteIsffLong(p.m_z);
    }
    out.WriteLinkages(*this);
}

void CIsffRasterHeader::Read(CIsffStream& in) {
    in.ReadDispHeader(*this);
    m_totalLength = in.ReadIsffLong();
    m_lengthPosition = in.GetPosition();
    m_flags.m_word = in.ReadWord();
    m_foregroundColor = in.ReadByte();
    m_backgroundColor = in.ReadByte();
    m_width = in.ReadWord();
    m_height = in.ReadWord();
    m_long = in.ReadRangeLong();
    m_double = in.ReadDFloat();
    m_pixelSize = in.ReadScaledDFloat();
    m_origin = in.ReadPoint3();
    // The stored count is cut to the vertices that the rest of the record can hold: with 30 bytes
    // left in a 2D file, a count of 5 becomes 30 / 8 = 3.
    int count = in.Fitting(in.ReadWord(), in.Is3D() ? 12 : 8);
    m_clipVertices.SetSize(count);
    for (int i = 0; i < count; ++i) {
        CLPoint& p = m_clipVertices[i];
        p.m_x = in.ReadIsffLong();
        p.m_y = in.ReadIsffLong();
        p.m_z = in.Is3D() ? in.ReadIsffLong() : 0;
    }
}

CIsffRasterData::CIsffRasterData() {
    SetType(88);
    SetComplex(1);
}

void CIsffRasterData::SetPixelCount(int n) {
    m_pixelCount = static_cast<unsigned short>(n);
    m_data.RemoveAll();
    // An odd count gets one pad byte: 5 pixels take 6 bytes, while m_pixelCount stays 5.
    m_data.SetSize(n + (n & 1));
}

void CIsffRasterData::Write(CIsffOutStream& out) {
    out.WriteRecordHeader(*this);
    out.WriteDispHeader(*this);
    out.WriteWord(m_flags.m_word);
    out.WriteByte(m_bytes[0]);
    out.WriteByte(m_bytes[1]);
    out.WriteWord(m_offsets[0]);
    out.WriteWord(m_offsets[1]);
    out.WriteWord(m_pixelCount);
    out.WriteBytes(m_data.GetData(), static_cast<size_t>(m_data.GetSize()));
    out.WriteLinkages(*this);
}

void CIsffRasterData::Read(CIsffStream& in) {
    in.ReadDispHeader(*this);
    m_flags.m_word = in.ReadWord();
    m_bytes[0] = in.ReadByte();
    m_bytes[1] = in.ReadByte();
    m_offsets[0] = in.ReadWord();
    m_offsets[1] = in.ReadWord();
    m_pixelCount = in.ReadWord();
    const int format = m_flags.GetFormat();
    if ((format == 1 || format == 9) && g_bKVDebugEnable) {
        static bool traced[2] = {false, false};
        bool& done = traced[format == 9];
        if (!done) {
            done = true;
            KVDebugLine("isffstrm", format == 1 ? 794 : 800, "");
        }
    }
    // The body stops where the linkages begin, if there are any. In a short record the position
    // can already lie past the end, and the maximum turns that negative length into 0.
    const long body = std::max(0L, in.GetBodyEnd(*this) - in.GetPosition());
    // Format 2 takes the pixel count as its byte count and leaves a pad byte unread: 5 pixels in a
    // 6-byte body give 5. The other formats take the whole body.
    long count = format == 2 ? std::min<long>(m_pixelCount, body) : body;
    m_data.SetSize(count);
    in.ReadBytes(m_data.GetData(), static_cast<size_t>(count));
}

void CIsffRasterEnd::Write(CIsffOutStream& out) {
    out.PatchLong(m_position, m_words);
}

CDispHeader* CIsffRasterEnd::Clone() const {
    auto* copy = new CIsffRasterEnd;
    // The patch position is not copied, so a clone does not point at the length field of the
    // original's header.
    copy->m_words = m_words;
    return copy;
}

CIsffRasterReference::CIsffRasterReference(const CRecHeader& header) : CDispHeader(header) {
    m_head[2] = 186;
    m_head[5] = 1;
}

CString CIsffRasterReference::GetFileName() const {
    const char* name = reinterpret_cast<const char*>(m_fileName.GetData());
    // The 66 bytes need not contain a zero, so the search stops at their end and a full field
    // gives a 66-character name.
    return CString(name, static_cast<int>(std::find(name, name + 66, '\0') - name));
}

void CIsffRasterReference::Write(CIsffOutStream& out) {
    WriteReadOnlyRecord(out, *this, m_body);
}

void CIsffRasterReference::Read(CIsffStream& in) {
    in.CopyElementBody(m_body);
    in.ReadDispHeader(*this);
    // With the complex bit set the fixed fields are not parsed, and all that follows the display
    // header lands in m_rest.
    if (!IsComplex()) {
        in.ReadBytes(m_head.GetData(), 6);
        in.ReadBytes(m_fileName.GetData(), 66);
        in.ReadBytes(m_bytes2, 2);
        in.ReadBytes(m_bytes4.GetData(), 4);
        m_origin = in.ReadDPoint();
        m_values[0] = in.ReadDFloat() / in.GetUorFactor();
        m_values[1] = in.ReadDFloat() / in.GetUorFactor();
        in.ReadBytes(m_text24.GetData(), 24);
        in.ReadBytes(m_text41.GetData(), 41);
        in.ReadBytes(m_bytes3, 3);
    }
    in.ReadRest(m_rest);
}
