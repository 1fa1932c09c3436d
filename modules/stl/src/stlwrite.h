// The STL writers: ASCII, binary and colour binary. The owner deletes a writer through the base.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

struct StlFacetBlock;

class StlWrite {
public:
    // The base holds no file; the writers open theirs.
    StlWrite() = default;
    virtual ~StlWrite();
    StlWrite(const StlWrite&) = delete;
    StlWrite& operator=(const StlWrite&) = delete;

    virtual void WriteNormal(float x, float y, float z) {}
    virtual void WriteVertex(float x, float y, float z) {}
    virtual void WriteHeader(const char* text) {}
    virtual void AddFacetCount(int n) {}
    virtual void WriteFacet(float nx, float ny, float nz, float x1, float y1, float z1, float x2, float y2, float z2,
                            float x3, float y3, float z3, COLORREF attribute) {}
    // The triangles of a block (its normals computed), all of one colour: as WriteFacet of each.
    virtual void WriteFacets(const StlFacetBlock& block, COLORREF attribute);
    // Completes the file; raises the write error when anything written did not reach it.
    virtual void WriteEnd() {}

protected:
    // Opens the output (a platform path; truncating); raises "File not open" when it cannot.
    void Open(const char* path);
    // Appends bytes; raises the write error when the file refuses them.
    void Put(const void* data, size_t size) {
        if (m_capacity - m_used < size) {
            PutLarge(data, size);
            return;
        }
        std::memcpy(m_buffer.get() + m_used, data, size);
        m_used += size;
    }
    // Room for `size` more bytes in the buffer (size at most the buffer's); the caller fills them
    // and moves on with Advance.
    unsigned char* Reserve(size_t size) {
        if (m_capacity - m_used < size) Drain();
        return m_buffer.get() + m_used;
    }
    void Advance(size_t size) { m_used += size; }
    // Whether the bytes at a file offset are still in the buffer.
    bool Buffered(uint64_t offset, size_t size) const;
    // The bytes written so far, buffered or not.
    uint64_t Length() const { return m_drained + m_used; }
    // Replaces bytes written earlier at a file offset; the end of the file stays where it is.
    void PutAt(uint64_t offset, const void* data, size_t size);
    // Everything buffered to the file; raises the write error on failure.
    void Flush();
    // Hands the buffered bytes to the file; raises the write error on failure.
    void Drain();

    int m_fd = -1;

private:
    void PutLarge(const void* data, size_t size);
    // Writes bytes at a file offset, all of them or the write error.
    void WriteOut(const void* data, size_t size, uint64_t offset);

    // Output goes to the file in large pieces; the buffer is not cleared first (only what was put in it
    // is written).
    std::unique_ptr<unsigned char[]> m_buffer;
    std::string m_path; // the file, for the reason of a failed write
    size_t m_capacity = 0;
    size_t m_used = 0;
    uint64_t m_drained = 0; // bytes handed to the file so far
};

class StlAsciiWrite : public StlWrite {
public:
    explicit StlAsciiWrite(const char* path);

    void WriteNormal(float x, float y, float z) override;
    void WriteVertex(float x, float y, float z) override;
    // The first line; the text (at most 79 characters) is kept as the solid's name.
    void WriteHeader(const char* text) override;
    void WriteFacet(float nx, float ny, float nz, float x1, float y1, float z1, float x2, float y2, float z2,
                    float x3, float y3, float z3, COLORREF attribute) override;
    void WriteFacets(const StlFacetBlock& block, COLORREF attribute) override;
    // "endsolid " and the name, without a line end.
    void WriteEnd() override;

private:
    // x, y and z as %g writes them, separated by blanks, and the line end.
    void StlWriteFloats(const char* lead, float x, float y, float z);

    char m_name[80] = {};
};

class StlBinWrite : public StlWrite {
public:
    explicit StlBinWrite(const char* path);
    // A count that does not match the records written (after a failure or a cancel) is set to them.
    ~StlBinWrite() override;

    void WriteNormal(float x, float y, float z) override;
    void WriteVertex(float x, float y, float z) override;
    // Exactly 80 bytes from `text` (the caller's 80-byte buffer).
    void WriteHeader(const char* text) override;
    // Adds n to the count and writes it at offset 80.
    void AddFacetCount(int n) override;
    void WriteFacet(float nx, float ny, float nz, float x1, float y1, float z1, float x2, float y2, float z2,
                    float x3, float y3, float z3, COLORREF attribute) override;
    // The block's records, filled in the output buffer in one piece.
    void WriteFacets(const StlFacetBlock& block, COLORREF attribute) override;
    void WriteEnd() override;
    // The attribute word: 0.
    virtual void WriteAttribute(COLORREF colour);
    // The attribute word WriteAttribute writes.
    virtual WORD AttributeWord(COLORREF colour) const;

    int GetCount() const { return m_count; }

private:
    void PutCount(int count);

    int m_count = 0;
    int m_written = 0;        // facet records written
    bool m_countStale = false; // the count in the file lags behind m_count
};

class StlColWrite : public StlBinWrite {
public:
    explicit StlColWrite(const char* path);
    // The colour packed 5-5-5 with bit 15 set; a colour code that is no RGB value (negative) as 0.
    void WriteAttribute(COLORREF colour) override;
    WORD AttributeWord(COLORREF colour) const override;
};

// The attribute word of a colour: bit 15, then red, green and blue in 5 bits each (c / (255 / 31),
// truncated); 0 for a negative colour code.
WORD StlPackColor(COLORREF colour);
