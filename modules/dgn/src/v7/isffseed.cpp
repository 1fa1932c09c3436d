/*
 * Writes a complete starter design file to an output stream: a filled header at level 8,
 * zero-filled records, the same header again at level 1, more zero-filled records and the end
 * word. The 2D and 3D variants differ in header values and in the list and order of the records.
 * The dimension must be set on the stream before anything else, because the range and matrix
 * writers lay out their values by it.
 */
#include "v7/isffseed.h"

#include "v7/isffsettings.h"
#include "v7/isffstream.h"

namespace {

struct Record {
    int type;
    int level;
    unsigned short words;
};

// A record of zero body bytes.
void WriteBlank(CIsffOutStream& out, const Record& r) {
    CRecHeader header;
    header.SetType(r.type);
    header.SetLevel(r.level);
    // The word count is not set here: the stream patches it in when the next record or the end
    // word closes this one, so 176 words come from the 352 zero bytes below.
    out.WriteRecordHeader(header);
    out.WriteZeros(2u * r.words);
}

// The design-file header (766 words) with the seed's units, views and settings.
void WriteHeader(CIsffOutStream& out, int is3D, int level) {
    CRecHeader record;
    record.SetType(9);
    record.SetLevel(level);
    CIsffSettings s(record);
    if (is3D) s.SetHeaderWord(s.GetHeaderWord() | 0xC0); // the 3D flag (bit 7) and bit 6
    s.m_word28 = is3D ? 1024 : 32800;
    s.m_double30 = is3D ? 1000.0 : 100.0;
    s.m_long38 = is3D ? 1000 : 100;
    s.m_word42 = 10;
    s.m_bytes44[0] = is3D ? 0 : 1;
    s.m_bytes44[1] = is3D ? 0 : 5;
    for (INT_PTR i = 0; i < 8; ++i) {
        CIsffViewInfo& view = s.m_views[i];
        // The two values differ only in bit 7, which is set for all views in 3D but just for the
        // first view in 2D.
        view.m_flags = (is3D || i == 0) ? 0xB0FC : 0xB07C;
        view.m_levels.SetAll(0xFFFF);
        view.m_conversion = 1.0;
    }
    s.m_auxView.m_flags = 0xB1F9;
    s.m_auxView.m_levels.SetAll(0xFFFF);
    s.m_auxView.m_conversion = 1.0;
    s.m_long1108 = 429496;
    s.m_subunitsPerMaster = 10;
    s.m_uorPerSubunit = 1000;
    s.m_masterUnitName.Set("in");
    s.m_subUnitName.Set("in");
    const double doubles[6] = {0, 1, 1, 1, 1, 1};
    std::copy(doubles, doubles + 6, s.m_doubles1124);
    // Stored with the bits of the L values.
    const int32_t ranges[3] = {is3D ? 1250 : 1000, is3D ? 1250 : 1000, is3D ? 5000 : 500};
    // The sign bit is flipped here and again by WriteRangeLong, so the two cancel out and the file
    // holds the plain long, such as 1000.
    for (int i = 0; i < 3; ++i)
        s.m_ranges1172[i] = static_cast<int32_t>(static_cast<uint32_t>(ranges[i]) ^ 0x80000000u);
    const signed char b1184[4] = {-1, 7, 3, 0};
    for (int i = 0; i < 4; ++i)
        s.m_bytes1184[i] = b1184[i];
    s.m_activeSymbology = is3D ? 3 : 1;
    s.m_bytes1190[0] = 7;
    const unsigned char b1202[2][8] = {{136, 136, 0, 216, 1, 0, 0, 1}, {136, 136, 0, 208, 1, 0, 0, 57}};
    for (int i = 0; i < 8; ++i)
        s.m_bytes1202[i] = static_cast<signed char>(b1202[is3D ? 1 : 0][i]);
    const unsigned short w1210[2][3] = {{0, 0, 16}, {0, 512, 1104}};
    std::copy(w1210[is3D ? 1 : 0], w1210[is3D ? 1 : 0] + 3, s.m_words1210);
    // The named fields end at byte 1264 of the record, and 272 more bytes bring it to 1536, which
    // is the 4 header bytes plus 766 words.
    s.m_tail.SetSize(1536 - 1264);
    s.Write(out);
}

} // namespace

void WriteSeedDesignFile(CIsffOutStream& out, int is3D) {
    out.Set3D(is3D);
    out.SetUorFactor(1.0);
    WriteHeader(out, is3D, 8);
    if (!is3D) {
        const Record records[] = {{8, 0, 176}, {10, 0, 76}};
        for (const Record& r : records)
            WriteBlank(out, r);
        WriteHeader(out, is3D, 1);
        const Record rest[] = {{5, 2, 112},  {66, 7, 300},  {66, 9, 598},  {66, 1, 598},  {66, 22, 198},
                               {66, 25, 532}, {66, 25, 583}, {66, 25, 121}, {66, 25, 569}, {66, 25, 29}};
        for (const Record& r : rest)
            WriteBlank(out, r);
    } else {
        // Here the type 5 record comes before the second header, while in 2D it follows it.
        const Record records[] = {{8, 1, 176}, {10, 0, 76}, {5, 2, 112}};
        for (const Record& r : records)
            WriteBlank(out, r);
        WriteHeader(out, is3D, 1);
        const Record rest[] = {{66, 23, 758}, {66, 9, 598},  {66, 1, 598},  {66, 7, 300},  {66, 22, 198},
                               {66, 25, 532}, {66, 25, 583}, {66, 25, 121}, {66, 25, 569}, {66, 25, 29},
                               {66, 25, 70}};
        for (const Record& r : rest)
            WriteBlank(out, r);
    }
    // This also closes the last blank record, whose length would otherwise stay unpatched.
    out.WriteTermination();
}
