// Element framing: words to follow and attribute indexes from the bytes written, reading from
// declared starts, and reads that never pass a record's end.
#include "dgntest.h"

#include "v7/isffattrib.h"
#include "v7/isffbasic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using namespace dgntest;

// The bytes of a raw record of the type with the given body.
Bytes RawRecord(int type, int level, const Bytes& body) {
    Bytes out = {static_cast<unsigned char>(level), static_cast<unsigned char>(type),
                 static_cast<unsigned char>(body.size() / 2), static_cast<unsigned char>(body.size() / 2 >> 8)};
    for (unsigned char b : body)
        out.push_back(b);
    return out;
}

TEST(IsffStreams, PointsAreScaledByTheUnitsOfResolution) {
    Writer w(0, 1000);
    w.out.WritePoint(DPoint3(1.5, -2.5, 7));
    w.out.WritePoint3(DPoint3(0, 0, 0.25));
    Reader r(w.Bytes_(), 0, 1000);
    ASSERT_EQ(r.bytes.size(), 8u + 12u); // no z in a 2D point
    EXPECT_EQ(r.in.ReadIsffLong(), 1500);
    EXPECT_EQ(r.in.ReadIsffLong(), -2500);
    r.in.Seek(0, SEEK_SET);
    DPoint3 p = r.in.ReadPoint();
    EXPECT_EQ(p.x, 1.5);
    EXPECT_EQ(p.z, 0.0);
    EXPECT_EQ(r.in.ReadPoint3().z, 0.25);
}

TEST(IsffStreams, WordsToFollowComeFromTheBytesWritten) {
    Writer w;
    CRecHeader first;
    first.SetType(13);
    first.SetWordsToFollow(999, 0); // whatever the element held
    w.out.WriteRecordHeader(first);
    w.out.WriteBytes("abc", 3); // odd: one pad byte
    CRecHeader second;
    second.SetType(13);
    w.out.WriteRecordHeader(second); // finishes the first
    w.out.WriteBytes("de", 2);
    w.out.WriteTermination();
    EXPECT_EQ(Hex(w.Bytes_()), "01 0D 02 00 61 62 63 00 01 0D 01 00 64 65 FF FF 00 00");
}

TEST(IsffStreams, AnElementOfMoreThan65535WordsIsRefused) {
    Writer w;
    CRecHeader header;
    w.out.WriteRecordHeader(header);
    w.out.WriteZeros(2 * 65535);
    EXPECT_EQ(FilterCode([&] { w.out.FinishElement(); }), 0);
    w.out.WriteRecordHeader(header);
    w.out.WriteZeros(2 * 65536);
    EXPECT_EQ(FilterCode([&] { w.out.FinishElement(); }), FILTER_ERR_VALUE);
}

TEST(IsffStreams, CoordinatesOutsideTheFieldAreRefused) {
    CIsffLine line;
    line.SetEndPoint(CVertex(300000, 0, 0));
    EXPECT_EQ(FilterCode([&] { WriteOne(line, 0, 10000); }), FILTER_ERR_VALUE); // 3e9 UOR
    EXPECT_EQ(FilterCode([&] { WriteOne(line, 0, 1000); }), 0);
    line.SetEndPoint(CVertex(std::nan(""), 0, 0));
    EXPECT_EQ(FilterCode([&] { WriteOne(line); }), FILTER_ERR_VALUE);
    CIsffArc arc(15);
    arc.m_primaryAxis = 1e38;
    EXPECT_EQ(FilterCode([&] { WriteOne(arc, 0, 10); }), FILTER_ERR_VALUE); // D-float of 1e39
}

TEST(IsffStreams, EveryRecordIsReadFromItsDeclaredStart) {
    Bytes file = RawRecord(13, 1, HexBytes("11 22 33 44"));
    Bytes second = RawRecord(3, 2, Bytes(48, 0));
    file.insert(file.end(), second.begin(), second.end());
    file.push_back(0xFF);
    file.push_back(0xFF);
    Reader r(file);
    const CRecHeader& h = r.in.ReadRecordHeader();
    EXPECT_EQ(h.GetType(), 13);
    EXPECT_EQ(r.in.ReadByte(), 0x11); // consumes one byte of four
    const CRecHeader& h2 = r.in.ReadRecordHeader();
    EXPECT_EQ(h2.GetType(), 3);
    EXPECT_EQ(h2.GetLevel(), 2);
    EXPECT_EQ(r.in.GetPosition(), 12);
    r.in.Skip(40); // past half of it
    EXPECT_EQ(r.in.ReadRecordHeader().GetHeaderWord(), 0xFFFFu);
}

TEST(IsffStreams, ReadsNeverPassTheRecordsEnd) {
    // A line string that claims 1000 vertices but holds two, followed by a record that must stay
    // unread.
    CIsffShape shape(4, 2);
    shape.SetVertex(0, CVertex(1, 2, 0));
    shape.SetVertex(1, CVertex(3, 4, 0));
    Bytes bytes = WriteOne(shape);
    bytes[36] = 0xE8; // vertex count 1000
    bytes[37] = 0x03;
    Bytes next = RawRecord(13, 1, HexBytes("AA BB"));
    bytes.insert(bytes.end(), next.begin(), next.end());
    // The count is a word without sign: any count beyond the body keeps the vertices it holds, and
    // a count below them keeps that many.
    for (const unsigned count : {1000u, 0x7FFFu, 0x8000u, 0xFFE8u, 0xFFFFu, 2u, 1u}) {
        SCOPED_TRACE(count);
        bytes[36] = static_cast<unsigned char>(count & 0xFF);
        bytes[37] = static_cast<unsigned char>(count >> 8);
        auto read = ReadOne<CIsffShape>(bytes);
        ASSERT_EQ(read->GetVertexCount(), std::min(count, 2u));
        EXPECT_EQ(read->GetVertex(0).GetY(), 2.0);
        if (count >= 2) {
            EXPECT_EQ(read->GetVertex(1).GetY(), 4.0);
        }
    }
    // With linkages after the vertices, the count stops where they begin.
    CIsffShape filled(shape);
    filled.AddLinkage(new CFillAttrib);
    Bytes linked = WriteOne(filled);
    linked[36] = 0xFF;
    linked[37] = 0xFF;
    auto read = ReadOne<CIsffShape>(linked);
    ASSERT_EQ(read->GetVertexCount(), 2);
    EXPECT_NE(FindAttribLinkage(read->GetLinkages(), FILL_LINKAGE_ID), nullptr);

    // Fixed fields beyond the end read as 0; a file that ends inside a record fails.
    Reader r(RawRecord(3, 1, HexBytes("01 02")));
    r.in.ReadRecordHeader();
    EXPECT_EQ(r.in.ReadIsffLong(), 0x0201 << 16);
    EXPECT_EQ(r.in.ReadDFloat(), 0.0);
    Bytes cut = RawRecord(3, 1, Bytes(10, 1));
    cut.resize(cut.size() - 1);
    Reader c(cut);
    EXPECT_EQ(FilterCode([&] { c.in.ReadRecordHeader(); }), FILTER_ERR_EOF);
    Reader odd(HexBytes("01"));
    EXPECT_EQ(FilterCode([&] { odd.in.ReadRecordHeader(); }), FILTER_ERR_EOF);
    // Data that ends on a record boundary reads as the end of the design.
    Reader clean(RawRecord(13, 1, Bytes(2, 0)));
    clean.in.ReadRecordHeader();
    EXPECT_EQ(clean.in.ReadRecordHeader().GetHeaderWord(), 0xFFFFu);
}

TEST(IsffStreams, UnknownRecordsAreCopiedByteForByte) {
    Bytes record = RawRecord(13, 5, HexBytes("01 02 03 04 05 06 07 08 09 0A 0B 0C"));
    auto unknown = ReadOne<CIsffUnknown>(record);
    EXPECT_EQ(unknown->m_body.GetSize(), 12);
    EXPECT_EQ(WriteOne(*unknown), record);
}

TEST(IsffStreams, LinkagesThatDoNotFitEndTheList) {
    CIsffShape shape(6, 1);
    shape.AddLinkage(new CFillAttrib);
    Bytes good = WriteOne(shape);
    // LinkWords 0 (a linkage of -2 body bytes), or more words than the record holds: no linkage.
    for (unsigned char words : {0, 8, 255}) {
        Bytes bad = good;
        bad[good.size() - 16] = words;
        EXPECT_TRUE(ReadOne<CIsffShape>(bad)->GetLinkages().empty()) << int(words);
    }
    // A database linkage (no user-data bit) is dropped; the fill linkage after it is read.
    Bytes dmrs = HexBytes("00 00 00 00 00 00 00 00");
    Bytes both = good;
    both.insert(both.end() - 16, dmrs.begin(), dmrs.end());
    both[2] = static_cast<unsigned char>((both.size() - 4) / 2);
    auto read = ReadOne<CIsffShape>(both);
    ASSERT_EQ(read->GetLinkages().size(), 1u);
    EXPECT_NE(FindAttribLinkage(read->GetLinkages(), FILL_LINKAGE_ID), nullptr);
}

TEST(IsffStreams, FilesAndBlocks) {
    // Elements are handed to the file in large blocks; the file holds what memory would.
    std::string path = (std::filesystem::temp_directory_path() / ("dgn_stream_" + std::to_string(getpid()) + ".dgn")).string();
    Writer memory(0, 1000);
    {
        CIsffOutStream file(path.c_str());
        file.SetUorFactor(1000);
        for (int i = 0; i < 30000; ++i) {
            CIsffLine line;
            line.SetEndPoint(CVertex(i, i / 2.0, 0));
            line.Write(file);
            line.Write(memory.out);
        }
        file.WriteTermination();
        memory.out.WriteTermination();
        file.Flush();
        EXPECT_EQ(file.GetPosition(), 30000 * 52 + 4);
    }
    std::ifstream in(path, std::ios::binary);
    Bytes written((std::istreambuf_iterator<char>(in)), {});
    EXPECT_TRUE(written == memory.Bytes_());
    CIsffStream reader;
    ASSERT_TRUE(reader.Open(path.c_str()));
    reader.SetUorFactor(1000);
    int count = 0;
    while (reader.ReadRecordHeader().GetHeaderWord() != 0xFFFF) {
        CIsffLine line(reader.GetScratchHeader());
        line.Read(reader);
        ASSERT_EQ(line.GetEndPoint().GetX(), count);
        ++count;
    }
    EXPECT_EQ(count, 30000);
    std::remove(path.c_str());
    CIsffStream missing;
    EXPECT_EQ(missing.Open((path + ".none").c_str()), 0);
}

} // namespace
