// Raster headers (type 87), raster rows (type 88), the raster end marker and raster references
// (type 90).
#pragma once

#include "v7/isffelem.h"

// The raster flag word: bits 0-2, the format in bits 3-7 (1 bitonal, 2 a byte per pixel with a
// palette) and bit 9 (background transparent).
class RasterFlags {
public:
    // Bits outside 3-7 survive, and only the low five bits of the format are kept: 2 is stored as
    // 0x10, while 33 would wrap round to 1.
    void SetFormat(int format) { m_word = static_cast<unsigned short>((m_word & ~0xF8u) | ((format & 0x1F) << 3)); }
    void SetBit0(int on) { SetBit(0, on); }
    void SetBit1(int on) { SetBit(1, on); }
    void SetBit2(int on) { SetBit(2, on); }
    int GetFormat() const { return (m_word >> 3) & 0x1F; }
    BOOL IsBackgroundTransparent() const { return (m_word >> 9) & 1; }

    // The setters above reach bits 0-7 only, so bit 9, which IsBackgroundTransparent tests, has to
    // be set through this word directly.
    unsigned short m_word = 0;

private:
    // Clears the bit before setting it, so a repeated call is harmless; any non-zero value counts
    // as on, so SetBit(2, 5) adds 4.
    void SetBit(int bit, int on) { m_word = static_cast<unsigned short>((m_word & ~(1u << bit)) | ((on ? 1u : 0u) << bit)); }
};

class CIsffRasterHeader : public CDispHeader {
public:
    CIsffRasterHeader();
    // Takes over the record header only; the raster fields keep their zero defaults until Read
    // fills them.
    explicit CIsffRasterHeader(const CRecHeader& header) : CDispHeader(header) {}

    void Write(CIsffOutStream& out) override;
    void Read(CIsffStream& in);

    // A reference, so changes go straight into this header. Each CIsffRasterData has flags of its
    // own, which a change made here does not reach.
    RasterFlags& GetFlags() { return m_flags; }
    // Cut to 16 bits without a check: 65535 is the largest width kept, and 70000 would become
    // 4464. SetHeight does the same.
    void SetWidth(int w) { m_width = static_cast<unsigned short>(w); }
    void SetHeight(int h) { m_height = static_cast<unsigned short>(h); }
    void SetBackgroundColor(int c) { m_backgroundColor = static_cast<unsigned char>(c); }
    void SetOrigin(const CVertex& v) { m_origin = DPoint3(v); }
    void SetPixelSize(double size) { m_pixelSize = size; }
    long GetLengthPosition() const { return m_lengthPosition; }
    int GetFormat() const { return m_flags.GetFormat(); }
    BOOL IsBackgroundTransparent() const { return m_flags.IsBackgroundTransparent(); }
    int GetFlagWord() const { return m_flags.m_word; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetBackgroundColor() const { return m_backgroundColor; }
    int GetForegroundColor() const { return m_foregroundColor; }
    CVertex GetOrigin() const { return m_origin.ToVertex(); }
    double GetPixelSize() const { return m_pixelSize; }

    // Where the total length stands in the output, kept because the length is rewritten after the
    // header is out (see CIsffRasterEnd).
    long m_lengthPosition = 0;
    int32_t m_totalLength = 0;
    RasterFlags m_flags;
    unsigned char m_foregroundColor = 0;
    unsigned char m_backgroundColor = 0;
    unsigned short m_width = 0;
    unsigned short m_height = 0;
    int32_t m_long = 0;
    double m_double = 0;
    double m_pixelSize = 0;
    DPoint3 m_origin;
    TArray<CLPoint> m_clipVertices;
};

class CIsffRasterData : public CDispHeader {
public:
    CIsffRasterData();
    explicit CIsffRasterData(const CRecHeader& header) : CDispHeader(header) {}

    void Write(CIsffOutStream& out) override;
    void Read(CIsffStream& in);

    RasterFlags& GetFlags() { return m_flags; }
    void SetBackgroundColor(int c) { m_bytes[1] = static_cast<unsigned char>(c); }
    // Kept modulo 65536 in the second offset, the slot GetRow reads.
    void SetRow(int row) { m_offsets[1] = static_cast<unsigned short>(row); }
    // The count and a zeroed byte array of that many bytes (one more when odd).
    void SetPixelCount(int n);
    // The number of pixels, not of stored bytes: after SetPixelCount(5) this gives 5 while the
    // array holds 6.
    int GetPixelCount() const { return m_pixelCount; }
    // The raster row the element holds (0: the top row).
    int GetRow() const { return m_offsets[1]; }
    // The element's own array; resizing it through this reference leaves the pixel count as it
    // was.
    TArray<unsigned char>& GetData() { return m_data; }

    RasterFlags m_flags;
    unsigned char m_bytes[2] = {0, 0};
    unsigned short m_offsets[2] = {0, 0};
    unsigned short m_pixelCount = 0;
    TArray<unsigned char> m_data;
};

// The end of a raster in the writer's output: rewrites the header's total length.
class CIsffRasterEnd : public CDispHeader {
public:
    CIsffRasterEnd() { SetType(101); }

    void Write(CIsffOutStream& out) override;
    CDispHeader* Clone() const override;
    // Only stores the two values, so it must come before Write; until then both are 0.
    void SetLength(int32_t words, long position) {
        m_words = words;
        m_position = position;
    }

    int32_t m_words = 0;
    // CIsffOutStream::PatchLong expects the offset where the long ends: for a long in bytes 1000
    // to 1003 that is 1004.
    long m_position = 0;
};

// Type 90 (read only; written back as read).
class CIsffRasterReference : public CDispHeader {
public:
    explicit CIsffRasterReference(const CRecHeader& header);

    void Write(CIsffOutStream& out) override;
    void Read(CIsffStream& in);

    // Returned by value, since the element holds the name as a fixed array of 66 bytes and not as
    // a string.
    CString GetFileName() const;

    CBoundedArray<unsigned char, 6> m_head;
    CBoundedArray<signed char, 66> m_fileName;
    unsigned char m_bytes2[2] = {0, 0};
    CBoundedArray<unsigned char, 4> m_bytes4;
    DPoint3 m_origin;
    double m_values[2] = {0, 0};
    CBoundedArray<signed char, 24> m_text24;
    CBoundedArray<signed char, 41> m_text41;
    unsigned char m_bytes3[3] = {0, 0, 0};
    TArray<unsigned char> m_rest;
    TArray<unsigned char> m_body;
};
