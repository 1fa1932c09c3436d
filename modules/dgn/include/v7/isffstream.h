// The V7 design-file streams. CIsffStream reads elements: each record is taken from the file in one
// read and its fields are parsed from memory, so no field read passes the record's declared end
// (fields beyond it read as 0) while a file that ends inside a record fails with
// FILTER_ERR_EOF. CIsffOutStream assembles elements in memory, patches their word counts,
// attribute indexes and complex lengths there and hands the file large blocks.
//
// Field codes: B byte, W 16-bit word, L ISFF long (the little-endian bytes in the order 2, 3, 0, 1),
// N native long, R range long (L of the value plus 2^31), D VAX D-float, P point (x, y and, in a 3D
// file, z as L, times the units of resolution), DP point of D-floats, ROT rotation (2D: an L angle;
// 3D: a quaternion of four L), MATD / MATL matrices, STR(n) fixed text, ZSTR zero-ended text.
#pragma once

#include "v7/isffcodec.h"
#include "v7/isffelem.h"

#include "progressmeter.h"
#include "streams/inpstream.h"
#include "streams/outstream.h"

#include <cstdio>
#include <cstring>
#include <vector>

class CFileBuffWithPosition;
class CMemoryBuffWithPosition;

class CIsffStream : public CInputStream {
public:
    explicit CIsffStream(CProgressMeter* meter = nullptr);
    ~CIsffStream() override;

    // Opens a design file for reading (the stream owns the buffer); starts the meter with the file's
    // length. Non-zero when the file opened.
    int Open(const char* path);
    // Reads the module's seed design file ("IDR_RCDATA_2D" or "IDR_RCDATA_3D"); the load result.
    int OpenSeed(int is2D);
    // Reads a caller's bytes (kept by the caller). Always 1.
    int OpenBuffer(const void* data, size_t length);

    int Is3D() const { return m_is3D; }
    void Set3D(int is3D) { m_is3D = is3D; }
    double GetUorFactor() const { return m_uorFactor; }
    void SetUorFactor(double factor);
    CProgressMeter* GetMeter() const { return m_meter; }
    int GetFileMode() const { return m_fileMode; }
    // The path given to Open (empty for seeds and buffers).
    const CString& GetPath() const { return m_path; }
    // The byte length of what was opened.
    long GetLength() const { return m_length; }

    // The byte offset of the read position.
    long GetPosition() const { return m_inElement ? m_elementStart + static_cast<long>(m_cursor) : m_streamPos; }
    // SEEK_SET, SEEK_CUR or SEEK_END. Inside the current record only the read position moves.
    void Seek(long offset, int origin);
    void Skip(long count);

    // Moves to the end of the current record (skipping what its reader left).
    void SkipToElementEnd();
    // Reads the next record: its header word and, unless it is the end-of-design word (0xFFFF), its
    // words to follow and body. The end of the data on a record boundary reads as the end-of-design
    // word; a record cut short throws FILTER_ERR_EOF.
    const CRecHeader& ReadRecordHeader();
    const CRecHeader& GetScratchHeader() const { return m_scratch; }
    // Makes the next ReadRecordHeader give the current record again, from its start (for a reader
    // that looked at a record that is not its own).
    void UnreadRecordHeader() { m_pushedBack = true; }
    // The position where the current record ends.
    long GetElementEnd() const { return m_elementStart + static_cast<long>(m_elementSize); }
    // Bytes of the current record from the read position to its end.
    long GetRemaining() const;
    // Where the body of the current record ends: at its linkages when the element holds any, else
    // at the record's end.
    long GetBodyEnd(const CDispHeader& element) const;
    // The current record's body (everything after the words to follow).
    const unsigned char* GetElementBody() const { return m_element.data(); }
    size_t GetElementSize() const { return m_elementSize; }
    // Copies the current record's bytes from the read position to its end.
    void ReadRest(TArray<unsigned char>& bytes);
    // Copies the whole body of the current record (the read position stays).
    void CopyElementBody(TArray<unsigned char>& bytes) const;

    void ReadRange(CElHeader& element);
    // The range and display header; then, when linkages are flagged and lie inside the record, the
    // linkages (the read position is left after the display header).
    void ReadDispHeader(CDispHeader& element);
    // Reads linkages for `byteCount` bytes from the read position into the element's list.
    void ReadLinkages(CDispHeader& element, long byteCount);

    unsigned char ReadByte();
    signed char ReadSignedByte();
    unsigned short ReadWord();
    short ReadShort();
    int32_t ReadIsffLong();
    int32_t ReadNativeLong();
    int32_t ReadRangeLong();
    double ReadDFloat();
    // A D-float that was written times the units of resolution.
    double ReadScaledDFloat();
    DPoint3 ReadPoint();
    CVertex ReadVertex();
    DPoint3 ReadPoint2D();
    DPoint3 ReadPoint3();
    DPoint3 ReadNativePoint3();
    DPoint3 ReadDPoint();
    DPoint3 ReadDPoint3();
    void ReadMatrixL(double m[9]);
    void ReadMatrixD(double m[9]);
    void ReadRotation(CIsffRotation& rotation);
    // Four longs (L or N) of a quaternion into a matrix, remembering what was stored.
    void ReadQuaternion(double m[9], CStoredQuaternion& stored, bool native);
    // n bytes; the text ends at the first zero byte.
    CString ReadFixedString(int n);
    // Bytes up to a zero byte (or the record's end), which is consumed.
    CString ReadZString();
    void ReadWordWithPosition(CComplexInfo& info);
    void ReadBytes(void* data, size_t count);
    // How many items of `itemSize` bytes are left in the record, at most `count`.
    int Fitting(long count, long itemSize) const;

private:
    void Attach(std::streambuf* buffer, int fileMode, long length);
    // Raw bytes from the underlying buffer; the count actually read.
    size_t Pull(void* data, size_t count);
    void Take(void* data, size_t count) {
        if (count == 0) return;
        if (m_inElement && m_cursor + count <= m_elementSize) {
            std::memcpy(data, m_element.data() + m_cursor, count);
            m_cursor += count;
        } else {
            TakeSlow(data, count);
        }
    }
    void TakeSlow(void* data, size_t count);
    double Unscale(int32_t stored) const { return stored / m_uorFactor; }

    int m_is3D = 0;
    double m_uorFactor = 1.0;
    CProgressMeter* m_meter;
    CRecHeader m_scratch;
    int m_fileMode = 1;

    CFileBuffWithPosition* m_file = nullptr;
    CMemoryBuffWithPosition* m_memory = nullptr;
    long m_streamPos = 0;
    long m_length = 0;
    // The current record: its body, size, start offset and read position.
    std::vector<unsigned char> m_element;
    size_t m_elementSize = 0;
    long m_elementStart = 0;
    size_t m_cursor = 0;
    bool m_inElement = false;
    bool m_pushedBack = false;
};

class CIsffOutStream : public COutputStream {
public:
    // Creates (or truncates) the file at `path`; a stream whose file did not open throws
    // FILTER_ERR_NOT_OPEN when it writes.
    explicit CIsffOutStream(const char* path);
    // No file: OpenMemory before writing.
    CIsffOutStream();
    // Writes what is still held (errors are not reported here: call Flush first).
    ~CIsffOutStream() override;

    // Writes into a growing memory buffer from now on; 1.
    int OpenMemory();
    // In memory mode the bytes written so far, else null.
    const char* GetMemoryData();
    size_t GetMemorySize();

    int Is3D() const { return m_is3D; }
    void Set3D(int is3D) { m_is3D = is3D; }
    double GetUorFactor() const { return m_uorFactor; }
    void SetUorFactor(double factor) { m_uorFactor = factor; }
    int GetFileMode() const { return m_fileMode; }

    long GetPosition() const { return m_base + static_cast<long>(m_buffer.size()); }
    // Finishes the current element, writes everything held and moves the write position.
    void Seek(long offset, int origin);
    // Finishes the current element and hands everything held to the file.
    void Flush();

    // Finishes the previous element, then writes the header word and the element's words to follow
    // (completed by FinishElement from the bytes written).
    void WriteRecordHeader(const CRecHeader& header);
    // Pads the current element to an even length, stores its words to follow and, when no linkages
    // were written, its attribute index (the words to the end of its body). More than 65,535 words:
    // FILTER_ERR_VALUE.
    void FinishElement();
    void WriteRange(const CElHeader& element);
    void WriteDispHeader(CDispHeader& element);
    // The element's linkages after its body, with the attribute index and properties bit 11.
    void WriteLinkages(CDispHeader& element);
    // A word whose position the element keeps, so that an end marker can patch it.
    void WriteWordWithMark(CComplexInfo& info, unsigned short word);
    // A long whose position the element keeps (the raster header's total length; patched later
    // wherever it is).
    void WriteLongWithMark(long& position, int32_t value);
    // Rewrite the word (long) that ends at `position` and close its mark.
    void PatchWord(long position, unsigned short word);
    void PatchLong(long position, int32_t value);
    // The end-of-design word and a zero word.
    void WriteTermination();

    // Editing what is still held (positions at or after the first held byte): bytes inserted at a
    // position move every later mark and pin; a truncation drops the marks and pins after it.
    void InsertBytes(long at, const unsigned char* data, size_t count);
    void CopyBytes(long from, long to, std::vector<unsigned char>& bytes);
    void Truncate(long at);
    // Sets or clears the complex bit of the record that starts at `start`.
    void SetComplexBit(long start, int on);
    // Keeps the bytes from `position` on in memory until Unpin (pins nest by position).
    void Pin(long position) { m_pins.push_back(position); }
    void Unpin(long position);
    // The first byte position still held in memory.
    long GetHeldStart() const { return m_base; }

    COutputStream& WriteByte(unsigned char v) {
        Put(&v, 1);
        return *this;
    }
    COutputStream& WriteWord(unsigned short v) {
        unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
        Put(b, 2);
        return *this;
    }
    void WriteSignedByte(signed char v) { WriteByte(static_cast<unsigned char>(v)); }
    void WriteShort(short v) { WriteWord(static_cast<unsigned short>(v)); }
    void WriteIsffLong(int32_t v);
    void WriteNativeLong(int32_t v);
    void WriteRangeLong(int32_t v);
    void WriteDFloat(double v);
    // A D-float of a design value times the units of resolution.
    void WriteScaledDFloat(double v) { WriteDFloat(v * m_uorFactor); }
    // A design coordinate in units of resolution, rounded to the nearest (FILTER_ERR_VALUE outside
    // 32 bits).
    int32_t ToUor(double v) const { return RoundedInteger(v * m_uorFactor); }
    void WritePoint(const DPoint3& p);
    void WriteVertex(const CVertex& v) { WritePoint(DPoint3(v)); }
    void WritePoint2D(const DPoint3& p);
    void WritePoint3(const DPoint3& p);
    void WriteNativePoint3(const DPoint3& p);
    void WriteDPoint(const DPoint3& p);
    void WriteDPoint3(const DPoint3& p);
    void WriteMatrixL(const double m[9]);
    void WriteMatrixD(const double m[9]);
    void WriteRotation(const CIsffRotation& rotation);
    // The quaternion of a matrix as four longs (L or N): as read while the matrix is unchanged.
    void WriteQuaternion(const double m[9], const CStoredQuaternion& stored, bool native);
    // STR(n): the text's characters (at most n), then zero bytes up to n.
    void WriteFixedString(const CString& text, int n);
    void WriteZString(const CString& text);
    void WriteBytes(const void* data, size_t count) { Put(data, count); }
    void WriteZeros(size_t count);

    // The colour table's display header, screen flag and background colour (the caller writes the
    // rest).
    void WriteColorMap(class CIsffColorMap& map);
    void WriteSettings(class CIsffSettings& settings);

private:
    // Appended as they are: no zero fill of bytes that are written over at once.
    void Put(const void* data, size_t count) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        m_buffer.insert(m_buffer.end(), bytes, bytes + count);
    }
    // Hands the file the bytes before `end` (a stream offset).
    void FlushUpTo(long end);
    void Patch(long position, const unsigned char* data, size_t count);
    void CloseMark(long position);

    int m_is3D = 0;
    double m_uorFactor = 1.0;
    CRecHeader m_scratch;
    int m_fileMode = 1;

    CMemoryBuffWithPosition* m_memory = nullptr;
    // Bytes not yet handed to the file, and the file offset of the first of them.
    std::vector<unsigned char> m_buffer;
    long m_base = 0;
    // The current element: the offset after its words to follow (-1: none), after its attribute
    // index (-1: none or done) and of its properties word.
    long m_elementStart = -1;
    long m_attrPosition = -1;
    long m_propertiesPosition = -1;
    // Complex lengths still to be patched: their positions (their bytes stay in memory).
    std::vector<long> m_openMarks;
    // Positions whose bytes stay in memory (see Pin).
    std::vector<long> m_pins;
};
