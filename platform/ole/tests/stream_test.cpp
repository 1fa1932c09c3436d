// The memory stream of CreateStreamOnHGlobal.
#include <objidl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(MemoryStream, ReadsWritesSeeksAndClones) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 5);
    std::memcpy(GlobalLock(block), "hello", 5);
    GlobalUnlock(block);
    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(block, TRUE, &stream), S_OK);
    char buffer[16] = {};
    ULONG got = 0;
    EXPECT_EQ(stream->Read(buffer, 3, &got), S_OK);
    EXPECT_EQ(std::string(buffer, got), "hel");
    // A read past the end answers S_OK with fewer bytes, then none.
    EXPECT_EQ(stream->Read(buffer, 16, &got), S_OK);
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(stream->Read(buffer, 16, &got), S_OK);
    EXPECT_EQ(got, 0u);
    // Writing grows it; a seek before the start fails.
    EXPECT_EQ(stream->Write(" world", 6, &got), S_OK);
    STATSTG stat{};
    stream->Stat(&stat, STATFLAG_NONAME);
    EXPECT_EQ(stat.cbSize.QuadPart, 11u);
    LARGE_INTEGER move{};
    move.QuadPart = -12;
    EXPECT_EQ(stream->Seek(move, STREAM_SEEK_END, nullptr), STG_E_INVALIDFUNCTION);
    move.QuadPart = -5;
    ULARGE_INTEGER at{};
    EXPECT_EQ(stream->Seek(move, STREAM_SEEK_END, &at), S_OK);
    EXPECT_EQ(at.QuadPart, 6u);
    IStream* clone = nullptr;
    ASSERT_EQ(stream->Clone(&clone), S_OK);
    EXPECT_EQ(clone->Read(buffer, 5, &got), S_OK);
    EXPECT_EQ(std::string(buffer, got), "world");
    ULARGE_INTEGER size{};
    size.QuadPart = 2;
    EXPECT_EQ(stream->SetSize(size), S_OK); // the clone shares the bytes
    move.QuadPart = 0;
    clone->Seek(move, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(clone->Read(buffer, 16, &got), S_OK);
    EXPECT_EQ(std::string(buffer, got), "he");
    clone->Release();
    EXPECT_EQ(stream->Release(), 0u); // frees the block it was given
}
