/*
 * Turns design-file bytes into typed values and back. On input, ReadRecordHeader loads one whole
 * record into memory and the field readers take from it through a cursor, so they run out at its
 * end instead of reading into the next record. On output, bytes collect in a buffer whose first
 * byte has file position m_base; lengths and attribute indexes go out provisionally and are
 * patched when the record is finished, which happens at the latest when the next one starts. Both
 * sides depend on the 2D/3D flag and the unit factor, which must be set before coordinates pass
 * through.
 */
#include "v7/isffstream.h"

#include "v7/isffattrib.h"

#include "filtererror.h"
#include "streams/filebuff.h"
#include "streams/memorybuff.h"

#include <algorithm>
#include <cmath>

namespace {

// The largest 32-bit integer, so that 1.0 and -1.0 both scale into range.
constexpr int32_t kQuaternionScale = 2147483647;

// The L byte order: the little-endian bytes 2, 3, 0, 1.
inline int32_t FromIsffBytes(const unsigned char b[4]) {
    return static_cast<int32_t>(static_cast<uint32_t>(b[2]) | static_cast<uint32_t>(b[3]) << 8 |
                                static_cast<uint32_t>(b[0]) << 16 | static_cast<uint32_t>(b[1]) << 24);
}

// The high word goes first, and each word has its low byte first: 0x12345678 is stored as 34 12 78
// 56.
inline void ToIsffBytes(int32_t value, unsigned char b[4]) {
    uint32_t u = static_cast<uint32_t>(value);
    b[0] = static_cast<unsigned char>(u >> 16);
    b[1] = static_cast<unsigned char>(u >> 24);
    b[2] = static_cast<unsigned char>(u);
    b[3] = static_cast<unsigned char>(u >> 8);
}

// An integer taken from a double in [-1, 1] times 2^31 - 1 (quaternions and rotation entries); a
// rounding excess beyond 1 is clamped.
int32_t ScaledUnit(double value) {
    // An infinity is left out of the clamp, which would turn it into an ordinary 1 or -1;
    // StoredInteger gets it as it is.
    if (std::isfinite(value)) value = std::clamp(value, -1.0, 1.0);
    return StoredInteger(value * kQuaternionScale);
}

} // namespace

// ==== CIsffStream ================================================================================

CIsffStream::CIsffStream(CProgressMeter* meter) : CInputStream(1, 0), m_meter(meter) {}

CIsffStream::~CIsffStream() = default;

void CIsffStream::SetUorFactor(double factor) {
    m_uorFactor = factor;
    // The scratch header is what ReadRecordHeader hands out, so it has to carry the same factor as
    // the stream.
    m_scratch.SetUorFactor(factor);
}

// Resets everything that belongs to the previous source, including a loaded or pushed-back record.
// The unit factor is kept and given to the new scratch header.
void CIsffStream::Attach(std::streambuf* buffer, int fileMode, long length) {
    AttachBuffer(buffer);
    clear();
    // The data is binary, so bytes that happen to equal blanks or line ends must not be skipped by
    // formatted reads.
    unsetf(std::ios_base::skipws);
    m_fileMode = fileMode;
    m_path.Empty();
    m_streamPos = 0;
    m_length = length;
    m_inElement = false;
    m_pushedBack = false;
    m_elementSize = 0;
    m_cursor = 0;
    m_scratch = CRecHeader();
    m_scratch.SetUorFactor(m_uorFactor);
    if (m_meter) m_meter->Start(static_cast<UINT>(length));
}

int CIsffStream::Open(const char* path) {
    auto* file = new CFileBuffWithPosition;
    // The buffer is attached only after the file has opened, so a failed open leaves the stream on
    // its former source.
    if (!file->Open(path)) {
        delete file;
        return 0;
    }
    m_file = file;
    m_memory = nullptr;
    Attach(file, 1, static_cast<long>(file->GetLength()));
    // Set after Attach, which empties the path.
    m_path = path;
    return 1;
}

int CIsffStream::OpenSeed(int is2D) {
    auto* memory = new CMemoryBuffWithPosition;
    int loaded = memory->LoadSeed(is2D);
    m_memory = memory;
    m_file = nullptr;
    CProgressMeter* meter = m_meter;
    // Without a loaded seed the meter is hidden during Attach so that it is not started, and put
    // back afterwards. The memory buffer is attached in either case.
    if (!loaded) m_meter = nullptr;
    Attach(memory, 0, static_cast<long>(memory->GetSize()));
    m_meter = meter;
    return loaded;
}

int CIsffStream::OpenBuffer(const void* data, size_t length) {
    auto* memory = new CMemoryBuffWithPosition;
    memory->SetBuffer(data, length);
    m_memory = memory;
    m_file = nullptr;
    Attach(memory, 0, static_cast<long>(memory->GetSize()));
    return 1;
}

// Returns the number of bytes actually read and moves the stream position by just that much. A
// short read is not an error here; the callers decide whether to throw.
size_t CIsffStream::Pull(void* data, size_t count) {
    std::streambuf* buffer = rdbuf();
    if (buffer == nullptr || count == 0) return 0;
    std::streamsize got = buffer->sgetn(static_cast<char*>(data), static_cast<std::streamsize>(count));
    if (got < 0) got = 0;
    m_streamPos += static_cast<long>(got);
    return static_cast<size_t>(got);
}

void CIsffStream::TakeSlow(void* data, size_t count) {
    if (m_inElement) {
        // Fields beyond the record's end read as 0.
        size_t have = m_cursor < m_elementSize ? std::min(count, m_elementSize - m_cursor) : 0;
        if (have) std::memcpy(data, m_element.data() + m_cursor, have);
        std::memset(static_cast<unsigned char*>(data) + have, 0, count - have);
        // The cursor moves by the full count even past the end. With 2 bytes left, a 4-byte field
        // gets those 2 and two zeros, and the positions of later fields still follow the layout.
        m_cursor += count;
        return;
    }
    // Outside a loaded record there is no zero filling, and a short read throws.
    if (rdbuf() == nullptr) throw new CExceptionKvw(FILTER_ERR_READ);
    if (Pull(data, count) != count) throw new CExceptionKvw(FILTER_ERR_EOF);
}

void CIsffStream::Seek(long offset, int origin) {
    long base = origin == SEEK_CUR ? GetPosition() : 0;
    if (origin == SEEK_END) {
        std::streambuf* buffer = rdbuf();
        base = buffer ? static_cast<long>(buffer->pubseekoff(0, std::ios_base::end, std::ios_base::in)) : 0;
        m_streamPos = base;
    }
    long target = base + offset;
    // A target within the loaded record, its end included, only moves the cursor. The underlying
    // buffer stays where it is, behind the record.
    if (m_inElement && target >= m_elementStart && target <= GetElementEnd()) {
        m_cursor = static_cast<size_t>(target - m_elementStart);
        return;
    }
    // Any other target leaves the record, and reads then come straight from the buffer.
    // m_elementSize is kept, so SkipToElementEnd can still find the end of the record that was
    // left.
    m_inElement = false;
    std::streambuf* buffer = rdbuf();
    if (buffer == nullptr || target < 0 ||
        buffer->pubseekpos(target, std::ios_base::in) == std::streampos(std::streamoff(-1)))
        throw new CExceptionKvw(FILTER_ERR_READ);
    m_streamPos = target;
}

// Inside a record this never leaves it, unlike Seek: skipping past the end makes later fields read
// as 0, and skipping back stops at the start of the body.
void CIsffStream::Skip(long count) {
    if (m_inElement) {
        long target = static_cast<long>(m_cursor) + count;
        m_cursor = target < 0 ? 0 : static_cast<size_t>(target);
        return;
    }
    Seek(count, SEEK_CUR);
}

long CIsffStream::GetRemaining() const {
    if (!m_inElement || m_cursor >= m_elementSize) return 0;
    return static_cast<long>(m_elementSize - m_cursor);
}

long CIsffStream::GetBodyEnd(const CDispHeader& element) const {
    long end = GetElementEnd();
    if (!element.m_linkages.empty()) {
        // The word count's position is the start of the body, so 4 less is the start of the
        // record. The index counts words from byte 32, which is 4 header bytes, 24 of range, the
        // graphic group and the index itself. With the body at 1004 and an index of 10, the
        // linkages start at 1000 + 32 + 20 = 1052.
        long linkages = m_scratch.GetWordsToFollow().m_position - 4 + 32 + 2L * element.m_attrIndex;
        // An index that points behind the current position or beyond the record is ignored, and
        // the body then runs to the record's end.
        if (linkages > GetPosition() && linkages < end) end = linkages;
    }
    return end;
}

// Limits a count from the file before an array is sized by it: 100 items of 8 bytes with 50 bytes
// left give 6. Outside a loaded record the result is 0.
int CIsffStream::Fitting(long count, long itemSize) const {
    if (count <= 0) return 0;
    long fit = GetRemaining() / itemSize;
    return static_cast<int>(std::min(count, fit));
}

void CIsffStream::SkipToElementEnd() {
    if (m_inElement || m_elementSize > 0) {
        long end = GetElementEnd();
        // Cleared before the Seek, which would otherwise treat the end as a place within the
        // record and only move the cursor.
        m_inElement = false;
        // Loading a record already leaves the stream at its end, so a real seek happens only after
        // something has moved it.
        if (m_streamPos != end) Seek(end, SEEK_SET);
    }
    if (m_meter) m_meter->SetPos(static_cast<UINT>(m_streamPos));
}

// Returns the shared scratch header, which the next call overwrites. Unless the last record was
// pushed back, the rest of it is skipped first, so a caller may stop anywhere in a body.
const CRecHeader& CIsffStream::ReadRecordHeader() {
    if (m_pushedBack) {
        m_pushedBack = false;
        // A pushed-back record is given out again from memory, with the cursor back at the start
        // of its body.
        if (m_elementSize > 0) {
            if (m_streamPos != GetElementEnd()) Seek(GetElementEnd(), SEEK_SET);
            m_inElement = true;
            m_cursor = 0;
        }
        return m_scratch;
    }
    SkipToElementEnd();
    // Cleared before reading, so that the end word, or a failure on the way, does not leave the
    // previous record's size behind.
    m_elementSize = 0;
    m_cursor = 0;
    unsigned char head[4];
    size_t got = Pull(head, 2);
    if (got == 0) {
        // The data ends on a record boundary: as the end-of-design word.
        m_scratch.SetHeaderWord(0xFFFF);
        m_scratch.SetWordsToFollow(0, m_streamPos);
        return m_scratch;
    }
    // A single leftover byte is a truncated header, unlike no bytes at all, which counts as the
    // end.
    if (got < 2) throw new CExceptionKvw(FILTER_ERR_EOF);
    unsigned word = head[0] | head[1] << 8;
    m_scratch.SetHeaderWord(word);
    m_scratch.SetUorFactor(m_uorFactor);
    // Reading stops at the end word; the length word that may follow it is not taken.
    if (word == 0xFFFF) {
        m_scratch.SetWordsToFollow(0, m_streamPos);
        return m_scratch;
    }
    if (Pull(head + 2, 2) < 2) throw new CExceptionKvw(FILTER_ERR_EOF);
    unsigned short words = static_cast<unsigned short>(head[2] | head[3] << 8);
    m_scratch.SetWordsToFollow(words, m_streamPos);
    size_t size = 2u * words;
    // The buffer grows but does not shrink, so bytes beyond m_elementSize can stem from earlier
    // records. Use m_elementSize as the limit, not the size of the vector.
    if (m_element.size() < size) m_element.resize(std::max<size_t>(size, 4096));
    if (Pull(m_element.data(), size) < size) throw new CExceptionKvw(FILTER_ERR_EOF);
    m_elementStart = m_scratch.GetWordsToFollow().m_position;
    m_elementSize = size;
    m_inElement = true;
    return m_scratch;
}

void CIsffStream::ReadRest(TArray<unsigned char>& bytes) {
    long n = GetRemaining();
    bytes.SetSize(n);
    if (n > 0) ReadBytes(bytes.GetData(), static_cast<size_t>(n));
}

// Copies from the start of the body wherever the cursor stands, and does not move it, so it can be
// called before or after parsing.
void CIsffStream::CopyElementBody(TArray<unsigned char>& bytes) const {
    bytes.SetSize(static_cast<INT_PTR>(m_elementSize));
    if (m_elementSize > 0) std::memcpy(bytes.GetData(), m_element.data(), m_elementSize);
}

void CIsffStream::ReadBytes(void* data, size_t count) {
    Take(data, count);
}

void CIsffStream::ReadRange(CElHeader& element) {
    // A 2D file's z range has no meaning (it is written 0).
    for (int i = 0; i < 6; ++i) {
        double r = Unscale(ReadRangeLong());
        // All six longs are consumed in 2D too; only the values at indexes 2 and 5, the low and
        // high z, are replaced by 0.
        element.m_range[i] = (i % 3 == 2 && !m_is3D) ? 0.0 : r;
    }
}

void CIsffStream::ReadDispHeader(CDispHeader& element) {
    ReadRange(element);
    element.m_graphicGroup = ReadWord();
    element.m_attrIndex = ReadWord();
    // The attribute index counts words from here, the byte after the index itself.
    long after = GetPosition();
    element.m_properties = ReadWord();
    element.m_symbology = ReadWord();
    long linkageStart = after + 2L * element.m_attrIndex;
    // The linkages lie behind the body but are read now, with the cursor then returning to the
    // first body field. The body readers therefore never have to deal with them.
    if ((element.m_properties & 0x0800) && m_inElement && linkageStart < GetElementEnd()) {
        long back = GetPosition();
        Seek(linkageStart, SEEK_SET);
        ReadLinkages(element, GetElementEnd() - linkageStart);
        Seek(back, SEEK_SET);
    }
    // Bit 11 tells whether the element holds linkages (database linkages are dropped).
    if (element.m_linkages.empty()) element.m_properties &= ~0x0800u;
}

void CIsffStream::ReadLinkages(CDispHeader& element, long byteCount) {
    long end = GetPosition() + byteCount;
    if (m_inElement) end = std::min(end, GetElementEnd());
    // Each linkage starts with 4 bytes: two single bytes and the id word. Fewer bytes than that
    // end the list.
    while (GetPosition() + 4 <= end) {
        long start = GetPosition();
        CBaseAttrib header(0, 0);
        header.m_linkWords = ReadByte();
        header.m_linkFlags = ReadByte();
        header.m_userId = ReadWord();
        if (!(header.m_linkFlags & USER_DATA_LINKAGE)) {
            // A database linkage: two more words, dropped.
            if (start + 8 > end) break;
            Skip(4);
            continue;
        }
        long linkageEnd = start + header.GetByteSize();
        // A word count of 0 has to stop the list as well: the default case below would compute a
        // data size of 2 * 0 - 2 = -2.
        if (header.m_linkWords == 0 || linkageEnd > end) break; // does not fit: the list ends
        CBaseAttrib* linkage = nullptr;
        switch (header.m_userId) {
        case FILL_LINKAGE_ID: {
            auto* fill = new CFillAttrib(header);
            ReadBytes(fill->m_fillInfo.GetData(), 4);
            fill->m_fillColor = ReadByte();
            ReadBytes(fill->m_reserved.GetData(), 7);
            linkage = fill;
            break;
        }
        case PATTERN_LINKAGE_ID: {
            auto* pattern = new CPatternAttrib(header);
            // Each modifier bit tells whether its optional field is present. The order of the
            // tests is the order of the fields in the file, and WriteLinkages has to use the same
            // one.
            unsigned m = pattern->m_modifiers = ReadWord();
            pattern->m_patternFlags = ReadWord();
            if (m & CPatternAttrib::SPACING1) pattern->m_spacing1 = ReadScaledDFloat();
            if (m & CPatternAttrib::ANGLE1) pattern->m_angle1 = ReadDFloat();
            if (m & CPatternAttrib::SPACING2) pattern->m_spacing2 = ReadScaledDFloat();
            if (m & CPatternAttrib::ANGLE2) pattern->m_angle2 = ReadDFloat();
            if (m & CPatternAttrib::SCALE) pattern->m_scale = ReadScaledDFloat();
            if (m & CPatternAttrib::TOLERANCE) pattern->m_tolerance = ReadIsffLong();
            if (m & CPatternAttrib::PATTERN_VALUE) pattern->m_patternValue = ReadRangeLong();
            if (m & CPatternAttrib::SYMBOLOGY) pattern->m_symbology = ReadWord();
            if (m & CPatternAttrib::ROTATION) {
                if (m_is3D) {
                    ReadQuaternion(pattern->m_rotation.m, pattern->m_rotation.m_stored, true);
                } else {
                    // In 2D the four longs are the upper left 2 x 2 part of the matrix, at indexes
                    // 0, 1, 3 and 4.
                    double v[4];
                    for (double& x : v)
                        x = ReadNativeLong() / static_cast<double>(kQuaternionScale);
                    pattern->m_rotation.m[0] = v[0];
                    pattern->m_rotation.m[1] = v[1];
                    pattern->m_rotation.m[3] = v[2];
                    pattern->m_rotation.m[4] = v[3];
                }
            }
            if (m & CPatternAttrib::ORIGIN) pattern->m_origin = ReadNativePoint3();
            pattern->m_trailingWord = ReadWord();
            linkage = pattern;
            break;
        }
        case ASSOC_LINKAGE_ID: {
            auto* assoc = new CAssocAttrib(header);
            assoc->m_assocId = ReadNativeLong();
            linkage = assoc;
            break;
        }
        case RASTER_REFERENCE_LINKAGE_ID: {
            auto* raster = new CRasterReferenceAttrib(header);
            ReadBytes(raster->m_rasterInfo.GetData(), 6);
            raster->m_values[0] = ReadDFloat();
            raster->m_values[1] = ReadDFloat();
            ReadBytes(raster->m_rasterData.GetData(), 118);
            linkage = raster;
            break;
        }
        default: {
            auto* unknown = new CUnknownAttrib(header);
            // The word count leaves out the first word, so a count of 5 means 12 bytes, of which 4
            // are the header read above and 8 are data.
            unknown->m_data.SetSize(2 * header.m_linkWords - 2);
            ReadBytes(unknown->m_data.GetData(), static_cast<size_t>(unknown->m_data.GetSize()));
            linkage = unknown;
            break;
        }
        }
        element.AddLinkage(linkage);
        // The next linkage is found by the declared length, whether the fields above used fewer or
        // more bytes than that.
        Seek(linkageEnd, SEEK_SET);
    }
}

unsigned char CIsffStream::ReadByte() {
    unsigned char b;
    Take(&b, 1);
    return b;
}

signed char CIsffStream::ReadSignedByte() {
    return static_cast<signed char>(ReadByte());
}

unsigned short CIsffStream::ReadWord() {
    unsigned char b[2];
    Take(b, 2);
    return static_cast<unsigned short>(b[0] | b[1] << 8);
}

short CIsffStream::ReadShort() {
    return static_cast<short>(ReadWord());
}

int32_t CIsffStream::ReadIsffLong() {
    unsigned char b[4];
    Take(b, 4);
    return FromIsffBytes(b);
}

int32_t CIsffStream::ReadNativeLong() {
    unsigned char b[4];
    Take(b, 4);
    return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
}

// Range values are stored with the sign bit flipped, so that they sort correctly as unsigned
// numbers: -1 is 0x7FFFFFFF, 0 is 0x80000000 and 1 is 0x80000001.
int32_t CIsffStream::ReadRangeLong() {
    return static_cast<int32_t>(static_cast<uint32_t>(ReadIsffLong()) ^ 0x80000000u);
}

double CIsffStream::ReadDFloat() {
    unsigned char b[8];
    Take(b, 8);
    // What the writer stores as zero (|x| <= 1e-7) reads as zero, so that it reads the same again.
    double value = DecodeDFloat(b);
    return std::fabs(value) <= 1e-7 ? 0.0 : value;
}

double CIsffStream::ReadScaledDFloat() {
    return UnscaledDouble(ReadDFloat(), m_uorFactor);
}

DPoint3 CIsffStream::ReadPoint() {
    return m_is3D ? ReadPoint3() : ReadPoint2D();
}

CVertex CIsffStream::ReadVertex() {
    return ReadPoint().ToVertex();
}

DPoint3 CIsffStream::ReadPoint2D() {
    DPoint3 p;
    p.x = Unscale(ReadIsffLong());
    p.y = Unscale(ReadIsffLong());
    return p;
}

// Takes three coordinates even in a 2D file, for fields whose layout does not depend on the
// dimension; ReadPoint is the one that chooses.
DPoint3 CIsffStream::ReadPoint3() {
    DPoint3 p;
    p.x = Unscale(ReadIsffLong());
    p.y = Unscale(ReadIsffLong());
    p.z = Unscale(ReadIsffLong());
    return p;
}

DPoint3 CIsffStream::ReadNativePoint3() {
    DPoint3 p;
    p.x = Unscale(ReadNativeLong());
    p.y = Unscale(ReadNativeLong());
    p.z = Unscale(ReadNativeLong());
    return p;
}

DPoint3 CIsffStream::ReadDPoint() {
    if (m_is3D) return ReadDPoint3();
    // Read into a local first, because the order in which function arguments are evaluated is not
    // fixed and x and y could be swapped.
    double x = ReadScaledDFloat();
    return DPoint3(x, ReadScaledDFloat(), 0);
}

DPoint3 CIsffStream::ReadDPoint3() {
    double x = ReadScaledDFloat();
    double y = ReadScaledDFloat();
    return DPoint3(x, y, ReadScaledDFloat());
}

void CIsffStream::ReadMatrixL(double m[9]) {
    if (m_is3D) {
        for (int i = 0; i < 9; ++i)
            m[i] = Unscale(ReadIsffLong());
    } else {
        // In 2D only four entries are stored, with no filler behind them. The other five entries
        // of m are left as the caller set them.
        for (int i : {0, 1, 3, 4})
            m[i] = Unscale(ReadIsffLong());
    }
}

void CIsffStream::ReadMatrixD(double m[9]) {
    if (m_is3D) {
        for (int i = 0; i < 9; ++i)
            m[i] = ReadDFloat();
    } else {
        for (int i : {0, 1, 3, 4})
            m[i] = ReadDFloat();
        // The 2D form is padded to the size of the 3D one: five unused doubles of 8 bytes, which
        // makes 72 bytes in both cases. The five entries of m are not touched.
        Skip(40);
    }
}

void CIsffStream::ReadQuaternion(double m[9], CStoredQuaternion& stored, bool native) {
    int32_t raw[4];
    for (int32_t& v : raw)
        v = native ? ReadNativeLong() : ReadIsffLong();
    const double s = kQuaternionScale;
    QuaternionToMatrix(raw[0] / s, raw[1] / s, raw[2] / s, raw[3] / s, m);
    // The raw integers are kept together with the matrix made from them, so that WriteQuaternion
    // can repeat them exactly if the matrix has not changed.
    stored.Set(raw, m);
}

void CIsffStream::ReadRotation(CIsffRotation& rotation) {
    if (m_is3D) {
        ReadQuaternion(rotation.m, rotation.m_stored, false);
    } else {
        rotation.SetAngle2D(ReadIsffLong());
    }
}

CString CIsffStream::ReadFixedString(int n) {
    char text[256] = {};
    char* data = n <= static_cast<int>(sizeof text) ? text : new char[static_cast<size_t>(n)];
    Take(data, static_cast<size_t>(n));
    // All n bytes are consumed, but the text ends at the first zero. A field without one gives the
    // full n characters.
    int length = static_cast<int>(std::find(data, data + n, '\0') - data);
    CString result(data, length);
    if (data != text) delete[] data;
    return result;
}

CString CIsffStream::ReadZString() {
    if (!m_inElement) {
        CString text;
        for (char c; (c = static_cast<char>(ReadByte())) != '\0';)
            text += c;
        return text;
    }
    // The cursor may already be past the end of the record; the limit makes that an empty string.
    const unsigned char* begin = m_element.data() + std::min(m_cursor, m_elementSize);
    const unsigned char* end = m_element.data() + m_elementSize;
    const unsigned char* zero = std::find(begin, end, 0);
    CString text(reinterpret_cast<const char*>(begin), static_cast<int>(zero - begin));
    // Steps over the zero. If there was none, the text runs to the record's end and the cursor
    // lands one past it, so later fields read as 0.
    m_cursor = static_cast<size_t>(zero - m_element.data()) + 1;
    return text;
}

void CIsffStream::ReadWordWithPosition(CComplexInfo& info) {
    unsigned short words = ReadWord();
    // The position noted is the one just after the word, the same convention as on the writing
    // side, where PatchWord goes back 2 bytes.
    info.Set(words, GetPosition());
}

// ==== CIsffOutStream =============================================================================

namespace {
// The bytes held before the file gets a block.
constexpr size_t kBlockSize = 1 << 20;
} // namespace

CIsffOutStream::CIsffOutStream(const char* path) : COutputStream(path, 1, 0) {
    m_buffer.reserve(kBlockSize + 4096);
}

CIsffOutStream::CIsffOutStream() : COutputStream(1, 0) {
    m_buffer.reserve(4096);
}

CIsffOutStream::~CIsffOutStream() {
    // A destructor must not let an exception escape, so a failed write is dropped here. The last
    // record is not finished at this point; WriteTermination or Flush has to be called before.
    try {
        FlushUpTo(GetPosition());
        if (IsOpen()) GetStream().flush();
    } catch (CException* e) {
        e->Delete();
    }
    // Detached before the memory buffer is deleted, so that the stream base does not keep a
    // pointer to it.
    AttachBuffer(nullptr);
    delete m_memory;
}

int CIsffOutStream::OpenMemory() {
    // Bytes still held belong to the former target and are handed over before the switch.
    FlushUpTo(GetPosition());
    delete m_memory;
    m_memory = new CMemoryBuffWithPosition;
    AttachBuffer(m_memory);
    clear();
    m_fileMode = 0;
    m_buffer.clear();
    m_base = 0;
    // A value of -1 means that no record, attribute index or properties word is pending.
    m_elementStart = m_attrPosition = m_propertiesPosition = -1;
    m_openMarks.clear();
    return 1;
}

const char* CIsffOutStream::GetMemoryData() {
    if (!m_memory) return nullptr;
    // Closes the current record, so no further fields can be added to it after asking for the
    // data.
    FinishElement();
    FlushUpTo(GetPosition());
    return m_memory->GetData();
}

size_t CIsffOutStream::GetMemorySize() {
    if (!m_memory) return 0;
    FinishElement();
    FlushUpTo(GetPosition());
    return m_memory->GetSize();
}

// Writes the front part of the buffer and moves m_base by the same amount: with a base of 1000 and
// 2000 bytes held, an end of 1500 writes 500 bytes and keeps 1500.
void CIsffOutStream::FlushUpTo(long end) {
    long count = end - m_base;
    if (count <= 0) return;
    WriteRaw(reinterpret_cast<const char*>(m_buffer.data()), count);
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + count);
    m_base = end;
}

void CIsffOutStream::Flush() {
    FinishElement();
    FlushUpTo(GetPosition());
    COutStream::Flush();
}

void CIsffOutStream::Seek(long offset, int origin) {
    // The record is closed and the buffer emptied first, because the buffer describes one unbroken
    // run of bytes from m_base on.
    FinishElement();
    FlushUpTo(GetPosition());
    std::ostream& os = GetStream();
    os.seekp(offset, origin == SEEK_SET ? std::ios_base::beg : origin == SEEK_CUR ? std::ios_base::cur : std::ios_base::end);
    CheckState();
    m_base = static_cast<long>(os.tellp());
}

void CIsffOutStream::Patch(long position, const unsigned char* data, size_t count) {
    if (position >= m_base && position + static_cast<long>(count) <= GetPosition()) {
        std::memcpy(m_buffer.data() + (position - m_base), data, count);
        return;
    }
    // Already in the file (or a position never written): rewrite it there.
    FlushUpTo(GetPosition());
    std::ostream& os = GetStream();
    long back = GetPosition();
    os.seekp(position);
    os.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(count));
    // Back to the end of the written data, where the next block has to be appended.
    os.seekp(back);
    CheckState();
}

void CIsffOutStream::CloseMark(long position) {
    auto found = std::find(m_openMarks.begin(), m_openMarks.end(), position);
    // A position that is not in the list is ignored. That is the normal case for longs from
    // WriteLongWithMark, which adds no mark.
    if (found != m_openMarks.end()) m_openMarks.erase(found);
}

void CIsffOutStream::PatchWord(long position, unsigned short word) {
    unsigned char b[2] = {static_cast<unsigned char>(word), static_cast<unsigned char>(word >> 8)};
    // Positions point just behind the field, so the word starts 2 bytes earlier; in PatchLong it
    // is 4.
    Patch(position - 2, b, 2);
    CloseMark(position);
}

void CIsffOutStream::PatchLong(long position, int32_t value) {
    unsigned char b[4];
    ToIsffBytes(value, b);
    Patch(position - 4, b, 4);
    CloseMark(position);
}

void CIsffOutStream::WriteRecordHeader(const CRecHeader& header) {
    FinishElement();
    if (m_buffer.size() >= kBlockSize) {
        // Open complex headers stay in memory, so that their lengths are patched there.
        long keep = GetPosition();
        for (long mark : m_openMarks)
            keep = std::min(keep, mark - 4);
        for (long pin : m_pins)
            keep = std::min(keep, pin);
        // Flushes up to the earliest place still needed: an open mark at 900000 allows bytes up to
        // 899996 to go. If that place is already behind m_base, the maximum makes this a flush of
        // nothing.
        FlushUpTo(std::max(keep, m_base));
    }
    m_scratch = header;
    WriteWord(static_cast<unsigned short>(header.GetHeaderWord()));
    // Provisional: FinishElement replaces it with the length actually written.
    WriteWord(header.GetWordsToFollow().m_words);
    m_elementStart = GetPosition();
    // Cleared for records without a display header, which have no index or properties word to
    // patch.
    m_attrPosition = -1;
    m_propertiesPosition = -1;
}

void CIsffOutStream::FinishElement() {
    if (m_elementStart < 0) return;
    long start = m_elementStart;
    // Cleared at once, so that a second call finds no open record and returns.
    m_elementStart = -1;
    long bodyEnd = GetPosition();
    if (m_attrPosition >= 0) {
        // No linkages: the attribute index points at the end of the body, and bit 11 is clear.
        unsigned short words = static_cast<unsigned short>((bodyEnd - m_attrPosition + 1) / 2);
        // The added 1 rounds an odd body up to the pad byte written below: from 1032 to 1053 is 21
        // bytes, which gives an index of 11 words.
        unsigned char b[2] = {static_cast<unsigned char>(words), static_cast<unsigned char>(words >> 8)};
        Patch(m_attrPosition - 2, b, 2);
        unsigned char* properties = m_buffer.data() + (m_propertiesPosition - m_base);
        properties[1] &= static_cast<unsigned char>(~0x08);
        m_attrPosition = -1;
    }
    // Lengths are counted in 16-bit words, so an odd body gets one zero byte.
    if ((bodyEnd - start) & 1) WriteByte(0);
    long words = (GetPosition() - start) / 2;
    // The length field has 16 bits; a longer record throws instead of being written with a wrapped
    // count.
    if (words > 0xFFFF) throw new CExceptionKvw(FILTER_ERR_VALUE);
    unsigned char b[2] = {static_cast<unsigned char>(words), static_cast<unsigned char>(words >> 8)};
    Patch(start - 2, b, 2);
}

void CIsffOutStream::WriteRange(const CElHeader& element) {
    const double* r = element.m_range;
    for (int i = 0; i < 6; ++i)
        WriteRangeLong((i % 3 == 2 && !m_is3D) ? 0 : ToUor(r[i]));
}

void CIsffOutStream::WriteDispHeader(CDispHeader& element) {
    WriteRange(element);
    WriteWord(element.m_graphicGroup);
    WriteWord(element.m_attrIndex);
    // Noted just behind the index word, which is also where the properties begin. The index
    // written above is provisional until WriteLinkages or FinishElement patches it, counting words
    // from this point.
    m_attrPosition = GetPosition();
    m_propertiesPosition = m_attrPosition;
    element.m_writePosition = m_propertiesPosition;
    WriteWord(static_cast<unsigned short>(element.m_properties));
    WriteWord(element.m_symbology);
}

// Must be called after the last body field, since the index is taken from the current position.
// Without linkages it leaves the index and bit 11 to FinishElement.
void CIsffOutStream::WriteLinkages(CDispHeader& element) {
    if (element.m_linkages.empty() || m_attrPosition < 0) return;
    if ((GetPosition() - m_elementStart) & 1) WriteByte(0);
    unsigned short words = static_cast<unsigned short>((GetPosition() - m_attrPosition) / 2);
    unsigned char b[2] = {static_cast<unsigned char>(words), static_cast<unsigned char>(words >> 8)};
    Patch(m_attrPosition - 2, b, 2);
    // The word is stored low byte first, so bit 11 is the 0x08 bit of its second byte.
    m_buffer[static_cast<size_t>(m_propertiesPosition - m_base) + 1] |= 0x08;
    // Tells FinishElement that the index is settled; otherwise it would point the index past the
    // linkages and clear the bit again.
    m_attrPosition = -1;
    for (CBaseAttrib* linkage : element.m_linkages) {
        long start = GetPosition();
        WriteByte(linkage->m_linkWords);
        WriteByte(linkage->m_linkFlags);
        WriteWord(linkage->m_userId);
        if (auto* fill = dynamic_cast<CFillAttrib*>(linkage)) {
            WriteBytes(fill->m_fillInfo.GetData(), static_cast<size_t>(fill->m_fillInfo.GetSize()));
            WriteByte(fill->m_fillColor);
            WriteBytes(fill->m_reserved.GetData(), static_cast<size_t>(fill->m_reserved.GetSize()));
        } else if (auto* pattern = dynamic_cast<CPatternAttrib*>(linkage)) {
            // The modifier bits choose the optional fields, in the same order as in ReadLinkages.
            unsigned m = pattern->m_modifiers;
            WriteWord(pattern->m_modifiers);
            WriteWord(pattern->m_patternFlags);
            if (m & CPatternAttrib::SPACING1) WriteScaledDFloat(pattern->m_spacing1);
            if (m & CPatternAttrib::ANGLE1) WriteDFloat(pattern->m_angle1);
            if (m & CPatternAttrib::SPACING2) WriteScaledDFloat(pattern->m_spacing2);
            if (m & CPatternAttrib::ANGLE2) WriteDFloat(pattern->m_angle2);
            if (m & CPatternAttrib::SCALE) WriteScaledDFloat(pattern->m_scale);
            if (m & CPatternAttrib::TOLERANCE) WriteIsffLong(pattern->m_tolerance);
            if (m & CPatternAttrib::PATTERN_VALUE) WriteRangeLong(pattern->m_patternValue);
            if (m & CPatternAttrib::SYMBOLOGY) WriteWord(pattern->m_symbology);
            if (m & CPatternAttrib::ROTATION) {
                const double* r = pattern->m_rotation.m;
                if (m_is3D) {
                    WriteQuaternion(r, pattern->m_rotation.m_stored, true);
                } else {
                    for (double x : {r[0], r[1], r[3], r[4]})
                        WriteNativeLong(ScaledUnit(x));
                }
            }
            if (m & CPatternAttrib::ORIGIN) WriteNativePoint3(pattern->m_origin);
            WriteWord(static_cast<unsigned short>(pattern->m_trailingWord));
        } else if (auto* assoc = dynamic_cast<CAssocAttrib*>(linkage)) {
            WriteNativeLong(assoc->m_assocId);
        } else if (auto* raster = dynamic_cast<CRasterReferenceAttrib*>(linkage)) {
            WriteBytes(raster->m_rasterInfo.GetData(), static_cast<size_t>(raster->m_rasterInfo.GetSize()));
            WriteDFloat(raster->m_values[0]);
            WriteDFloat(raster->m_values[1]);
            WriteBytes(raster->m_rasterData.GetData(), static_cast<size_t>(raster->m_rasterData.GetSize()));
        } else if (auto* dmrs = dynamic_cast<CDMRSAttrib*>(linkage)) {
            WriteWord(dmrs->m_words[0]);
            WriteWord(dmrs->m_words[1]);
        } else if (auto* unknown = dynamic_cast<CUnknownAttrib*>(linkage)) {
            WriteBytes(unknown->m_data.GetData(), static_cast<size_t>(unknown->m_data.GetSize()));
        }
        // A linkage read with more words than its kind holds keeps its declared length.
        long declared = start + linkage->GetByteSize();
        if (GetPosition() < declared) WriteZeros(static_cast<size_t>(declared - GetPosition()));
    }
}

void CIsffOutStream::WriteWordWithMark(CComplexInfo& info, unsigned short word) {
    WriteWord(word);
    info.Set(word, GetPosition());
    // An open mark keeps the buffer from being flushed past it until PatchWord closes it, so every
    // mark needs its patch or the buffer goes on growing.
    m_openMarks.push_back(GetPosition());
}

void CIsffOutStream::WriteLongWithMark(long& position, int32_t value) {
    // The raster rows are records of their own, so the raster end may come much later: the long
    // is patched wherever it is by then, and does not hold the buffer back.
    WriteIsffLong(value);
    position = GetPosition();
}

void CIsffOutStream::InsertBytes(long at, const unsigned char* data, size_t count) {
    // Closing the record first means that no open record start or index position has to be shifted
    // along with the marks.
    FinishElement();
    if (at < m_base || at > GetPosition()) throw new CExceptionKvw(FILTER_ERR_VALUE);
    m_buffer.insert(m_buffer.begin() + (at - m_base), data, data + count);
    // A mark equal to the insert point stays, because it belongs to the bytes before it. Inserting
    // 20 bytes at 500 leaves a mark at 500 alone and moves one at 520 to 540.
    for (long& mark : m_openMarks)
        if (mark > at) mark += static_cast<long>(count);
    for (long& pin : m_pins)
        if (pin > at) pin += static_cast<long>(count);
}

void CIsffOutStream::CopyBytes(long from, long to, std::vector<unsigned char>& bytes) {
    FinishElement();
    // The range runs from the first position up to but not including the second, and must still be
    // in the buffer; bytes already flushed cannot be fetched back.
    if (from < m_base || to > GetPosition() || from > to) throw new CExceptionKvw(FILTER_ERR_VALUE);
    bytes.assign(m_buffer.begin() + (from - m_base), m_buffer.begin() + (to - m_base));
}

void CIsffOutStream::Truncate(long at) {
    FinishElement();
    if (at < m_base || at > GetPosition()) throw new CExceptionKvw(FILTER_ERR_VALUE);
    m_buffer.resize(static_cast<size_t>(at - m_base));
    // Marks exactly at the cut are kept, since the fields they stand for end there and remain.
    m_openMarks.erase(std::remove_if(m_openMarks.begin(), m_openMarks.end(), [at](long m) { return m > at; }),
                      m_openMarks.end());
    m_pins.erase(std::remove_if(m_pins.begin(), m_pins.end(), [at](long p) { return p > at; }), m_pins.end());
}

// The position is that of the record's first byte, whose bit 7 is the complex bit: 0x08 becomes
// 0x88. The record must not have been flushed yet.
void CIsffOutStream::SetComplexBit(long start, int on) {
    FinishElement();
    if (start < m_base || start >= GetPosition()) throw new CExceptionKvw(FILTER_ERR_VALUE);
    unsigned char& low = m_buffer[static_cast<size_t>(start - m_base)];
    low = static_cast<unsigned char>(on ? (low | 0x80) : (low & ~0x80));
}

void CIsffOutStream::Unpin(long position) {
    // Removes one entry only, so a position that is listed twice stays pinned until the second
    // call.
    auto found = std::find(m_pins.begin(), m_pins.end(), position);
    if (found != m_pins.end()) m_pins.erase(found);
}

void CIsffOutStream::WriteTermination() {
    // Has to come first, or the end word would be counted into the last record's length.
    FinishElement();
    WriteWord(0xFFFF);
    WriteWord(0);
}

void CIsffOutStream::WriteIsffLong(int32_t v) {
    unsigned char b[4];
    ToIsffBytes(v, b);
    Put(b, 4);
}

void CIsffOutStream::WriteNativeLong(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    unsigned char b[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                          static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 24)};
    Put(b, 4);
}

void CIsffOutStream::WriteRangeLong(int32_t v) {
    WriteIsffLong(static_cast<int32_t>(static_cast<uint32_t>(v) ^ 0x80000000u));
}

void CIsffOutStream::WriteDFloat(double v) {
    unsigned char b[8];
    EncodeDFloat(v, b);
    Put(b, 8);
}

void CIsffOutStream::WritePoint(const DPoint3& p) {
    if (m_is3D)
        WritePoint3(p);
    else
        WritePoint2D(p);
}

void CIsffOutStream::WritePoint2D(const DPoint3& p) {
    WriteIsffLong(ToUor(p.x));
    WriteIsffLong(ToUor(p.y));
}

void CIsffOutStream::WritePoint3(const DPoint3& p) {
    WriteIsffLong(ToUor(p.x));
    WriteIsffLong(ToUor(p.y));
    WriteIsffLong(ToUor(p.z));
}

void CIsffOutStream::WriteNativePoint3(const DPoint3& p) {
    WriteNativeLong(ToUor(p.x));
    WriteNativeLong(ToUor(p.y));
    WriteNativeLong(ToUor(p.z));
}

void CIsffOutStream::WriteDPoint(const DPoint3& p) {
    if (m_is3D) {
        WriteDPoint3(p);
    } else {
        WriteScaledDFloat(p.x);
        WriteScaledDFloat(p.y);
    }
}

void CIsffOutStream::WriteDPoint3(const DPoint3& p) {
    WriteScaledDFloat(p.x);
    WriteScaledDFloat(p.y);
    WriteScaledDFloat(p.z);
}

void CIsffOutStream::WriteMatrixL(const double m[9]) {
    if (m_is3D) {
        for (int i = 0; i < 9; ++i)
            WriteIsffLong(ToUor(m[i]));
    } else {
        // Only the 2 x 2 part goes out in 2D, with no filler, as ReadMatrixL expects; WriteMatrixD
        // does pad.
        for (int i : {0, 1, 3, 4})
            WriteIsffLong(ToUor(m[i]));
    }
}

void CIsffOutStream::WriteMatrixD(const double m[9]) {
    if (m_is3D) {
        for (int i = 0; i < 9; ++i)
            WriteDFloat(m[i]);
    } else {
        for (int i : {0, 1, 3, 4})
            WriteDFloat(m[i]);
        // Stands in for the five unused doubles, so that the matrix takes 72 bytes in 2D as well.
        WriteZeros(40);
    }
}

void CIsffOutStream::WriteQuaternion(const double m[9], const CStoredQuaternion& stored, bool native) {
    int32_t raw[4];
    // An unchanged matrix is written with the integers it was read from. Computing them anew from
    // the matrix could change their last digits or the sign of the whole quaternion.
    if (stored.Matches(m)) {
        std::copy(stored.q, stored.q + 4, raw);
    } else {
        double q[4];
        MatrixToQuaternion(m, q);
        for (int i = 0; i < 4; ++i)
            raw[i] = ScaledUnit(q[i]);
    }
    for (int32_t v : raw)
        native ? WriteNativeLong(v) : WriteIsffLong(v);
}

void CIsffOutStream::WriteRotation(const CIsffRotation& rotation) {
    if (m_is3D) {
        WriteQuaternion(rotation.m, rotation.m_stored, false);
    } else {
        WriteIsffLong(rotation.m_angle);
    }
}

void CIsffOutStream::WriteFixedString(const CString& text, int n) {
    // A longer text is cut and gets no closing zero: inch in a field of 2 is stored as in. A
    // shorter one is filled up with zeros.
    int length = std::min(text.GetLength(), n);
    WriteBytes(text.GetString(), static_cast<size_t>(length));
    WriteZeros(static_cast<size_t>(n - length));
}

// A zero inside the text would end it early on reading, because ReadZString stops at the first
// one.
void CIsffOutStream::WriteZString(const CString& text) {
    WriteBytes(text.GetString(), static_cast<size_t>(text.GetLength()));
    WriteByte(0);
}

void CIsffOutStream::WriteZeros(size_t count) {
    m_buffer.resize(m_buffer.size() + count, 0);
}
