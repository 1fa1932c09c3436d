// A stream buffer over memory: a growing buffer that output is written to (and that can be read back),
// or a read-only area over a caller's bytes or a resource of the filter module.
#pragma once

#include <windows.h>

#include <cstddef>
#include <streambuf>

class CMemoryBuffWithPosition : public std::streambuf {
public:
    // An empty, growing buffer with no resource.
    CMemoryBuffWithPosition();
    // Releases the resource it holds and the memory it grew.
    ~CMemoryBuffWithPosition() override;

    CMemoryBuffWithPosition(const CMemoryBuffWithPosition&) = delete;
    CMemoryBuffWithPosition& operator=(const CMemoryBuffWithPosition&) = delete;

    // Makes the bytes of the RT_RCDATA resource "IDR_RCDATA_2D" (is2D non-zero) or "IDR_RCDATA_3D" of the
    // filter module (GetFilterInstance) the read area. 1, or 0 (and nothing changed) when the resource is
    // missing, empty, or cannot be loaded or locked.
    int LoadSeed(int is2D);
    // When both are non-zero, [data, data + length) becomes the read area; the caller keeps ownership
    // and the buffer takes no output from then on. Always 1.
    int SetBuffer(const void* data, std::size_t length);

    // The number of readable bytes: the read area's size, or in a growing buffer the bytes written.
    std::size_t GetSize() const;
    // The start of the readable bytes (null before anything was written to a growing buffer).
    const char* GetData() const;
    // Offsets of the get and put pointers from the start of the buffer.
    std::size_t GetReadPosition() const;
    std::size_t GetWritePosition() const;

protected:
    int_type underflow() override;
    int_type overflow(int_type c) override;
    std::streamsize showmanyc() override;
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

private:
    // Takes the put pointer's reach into the count of bytes written and answers that count.
    std::size_t UpdateHigh();
    void SetPut(std::size_t pos);
    void ReleaseResource();
    void ReleaseStore();

    HGLOBAL m_resource = nullptr;
    // Growing mode: the storage, its capacity and the count of bytes written (the largest put offset
    // reached). Not used once a read area has been given.
    char* m_store = nullptr;
    std::size_t m_capacity = 0;
    std::size_t m_high = 0;
    bool m_external = false;
};
