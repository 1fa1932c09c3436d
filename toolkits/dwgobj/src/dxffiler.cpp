// The DXF filers: the tag filer over the toolkit's tag lists.
#include "dwgobj/dxffiler.h"

#include "dwgobj/database.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>

// Reads and writes DXF groups, pairs of a code and a text, held in memory. Each Token of m_groups
// gives a code and the place of its text in m_arena; append adds both. openForRead loads a tag
// buffer, and nextItem then turns one or more groups into a typed OdResBuf, up to m_objectEnd. The
// wr methods format values as text and append them, without moving the read position or
// m_objectEnd, so call startReading before reading what was written. writeTo hands the groups to a
// tag writer.
OdDbDxfFiler::~OdDbDxfFiler() = default;

// Steps through the items of one subclass. It returns false at the end of the object or at the
// next 100 marker, which it pushes back so that atSubclassData can still match it.
bool OdDbDxfFiler::nextInSubclass(OdResBuf& item) {
    if (atEndOfObject()) return false;
    if (nextItem(item) != 100) return true;
    pushBackItem();
    return false;
}

void OdDbDxfFiler::wrResBuf(const OdResBuf& item) {
    const int code = item.restype();
    switch (item.kind()) {
    case OdResBuf::kString:
    case OdResBuf::kRaw: wrString(code, item.getString()); break;
    case OdResBuf::kDouble: wrDouble(code, item.getDouble()); break;
    case OdResBuf::kPoint: wrPoint3d(code, item.getPoint3d()); break;
    case OdResBuf::kInt16:
    case OdResBuf::kInt32:
    // The three integer widths go through wrInt64, so a 16-bit item holding 65535 is not cut to a
    // signed 16-bit value.
    case OdResBuf::kInt64: wrInt64(code, item.getInt64()); break;
    case OdResBuf::kBool: wrBool(code, item.getBool()); break;
    case OdResBuf::kHandle: wrHandle(code, item.getHandle()); break;
    case OdResBuf::kBinary:
        wrBinaryChunk(code, item.getBinaryChunk().asArrayPtr(), item.getBinaryChunk().size());
        break;
    case OdResBuf::kNone: break;
    }
}

namespace {

// The x group of a point: its y and z follow at +10 and +20.
bool IsPointCode(int code) {
    return (code >= 10 && code <= 18) || (code >= 110 && code <= 112) || code == 210 ||
           (code >= 1010 && code <= 1013);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Text that is written as it is: printable ASCII without a caret.
bool IsPlain(const char16_t* text, size_t length) {
    // Text that passes can be narrowed to char unit by unit, with no code page and no escaping.
    // Empty text passes.
    for (size_t i = 0; i < length; ++i)
        if (text[i] < 0x20 || text[i] >= 0x7F || text[i] == u'^') return false;
    return true;
}

} // namespace

OdDxfTagFiler::~OdDxfTagFiler() = default;

// Arena and groups are emptied together because the tokens hold offsets into the arena.
void OdDxfTagFiler::clear() {
    m_arena.clear();
    m_groups.clear();
    m_position = m_objectEnd = m_lastItem = 0;
}

void OdDxfTagFiler::append(int code, const char* text, size_t length) {
    // The offset is taken before the arena grows. With 5 bytes in the arena, "LINE" gets offset 5
    // and length 4. Offsets stay valid when the arena reallocates, where pointers would not.
    m_groups.push_back(Token{code, static_cast<OdUInt32>(m_arena.size()), static_cast<OdUInt32>(length)});
    m_arena.append(text, length);
}

void OdDxfTagFiler::appendRaw(int code, std::string_view text) {
    append(code, text.data(), text.size());
}

OdDxfTagFiler::Group OdDxfTagFiler::group(OdUInt32 index) const {
    if (index >= m_groups.size()) throw OdError_InvalidIndex();
    return Group{m_groups[index].code, text(m_groups[index])};
}

// Replaces the filer's content. Null tags give an empty object and eOk; a reader that cannot be
// opened leaves the filer empty too.
OdResult OdDxfTagFiler::openForRead(const TkDataBuffer* tags) {
    clear();
    if (tags) {
        TkDataReader* reader = TkOpenDataBufferForReading(tags);
        if (!reader) return eOutOfMemory;
        int code;
        const char* value;
        size_t length;
        while (TkReadTag(reader, &code, &value, &length)) append(code, value, length);
        TkCloseDataBuffer(reader);
    }
    startReading();
    return eOk;
}

// The object's own data ends at the first 1001 group. With the codes 5, 100, 10, 20, 1001, 1000,
// m_objectEnd becomes 4; the groups from there on are out of reach of nextItem but still seen by
// group, describe and writeTo.
void OdDxfTagFiler::startReading() {
    m_position = m_lastItem = 0;
    m_objectEnd = static_cast<OdUInt32>(m_groups.size());
    for (OdUInt32 i = 0; i < m_groups.size(); ++i)
        if (m_groups[i].code == 1001) {
            m_objectEnd = i;
            break;
        }
}

bool OdDxfTagFiler::writeTo(TkDataWriter* writer) const {
    // Writes all groups, wherever the read position is. It stops at the first failure, when the
    // writer may already have taken some of them.
    for (const Token& t : m_groups)
        if (!TkWriteTag(writer, t.code, m_arena.data() + t.offset, t.length)) return false;
    return true;
}

// Joins the groups from first on into one line, such as "0 LINE | 5 2F". A first beyond the last
// group gives an empty string.
std::string OdDxfTagFiler::describe(OdUInt32 first) const {
    std::string out;
    for (OdUInt32 i = first; i < m_groups.size(); ++i) {
        if (i > first) out += " | ";
        out += std::to_string(m_groups[i].code);
        out += ' ';
        out += text(m_groups[i]);
    }
    return out;
}

// ---- reading ------------------------------------------------------------------------------------------

bool OdDxfTagFiler::atSubclassData(std::u16string_view subclassName) {
    // The position moves only on a match, so a caller can try one name after another on the same
    // marker.
    if (m_position >= m_objectEnd || m_groups[m_position].code != 100) return false;
    const std::string_view value = text(m_groups[m_position]);
    bool same;
    // A plain name is compared with the stored bytes directly; other names need the stored text
    // unescaped and decoded first.
    if (IsPlain(subclassName.data(), subclassName.size())) {
        same = value.size() == subclassName.size();
        for (size_t i = 0; same && i < subclassName.size(); ++i)
            same = static_cast<unsigned char>(value[i]) == subclassName[i];
    } else {
        TkUnescapeText(value.data(), value.size(), m_scratch);
        same = std::u16string_view(OdString(m_scratch, kCodePageAnsi1252)) == subclassName;
    }
    if (!same) return false;
    // Remembering the marker lets pushBackItem return to it.
    m_lastItem = m_position++;
    return true;
}

int OdDxfTagFiler::nextItem(OdResBuf& item) {
    // Set before any group is consumed, so that pushBackItem undoes the whole item, even a point
    // of three groups or a binary chunk of several.
    m_lastItem = m_position;
    if (m_position >= m_objectEnd) {
        item.setRestype(OdResBuf::kEndOfObject);
        return OdResBuf::kEndOfObject;
    }
    const Token& t = m_groups[m_position++];
    const int code = t.code;
    const std::string_view value = text(t);
    // Reports a value that does not parse. The first group of the item has been consumed by then,
    // so the next call moves on and does not meet it again.
    auto bad = [&] {
        item = OdResBuf();
        item.setRestype(OdResBuf::kBadValue);
        return OdResBuf::kBadValue;
    };
    switch (TkGroupValueType(code)) {
    case TK_VALUE_STRING:
        TkUnescapeText(value.data(), value.size(), m_scratch);
        item.setString(code, OdString(m_scratch, kCodePageAnsi1252));
        return code;
    case TK_VALUE_DOUBLE: {
        double v[3] = {0, 0, 0};
        if (!TkParseReal(value.data(), value.size(), &v[0])) return bad();
        if (!IsPointCode(code)) {
            item.setDouble(code, v[0]);
            return code;
        }
        int dimensions = 1;
        // Takes y and z only if they follow directly with the expected codes: after 10 these are
        // 20 and then 30. For 10, 20, 40 the loop stops with dimensions at 2 and z stays 0; the
        // count lets wrResBuf write back just the groups that were there.
        while (dimensions < 3 && m_position < m_objectEnd && m_groups[m_position].code == code + 10 * dimensions) {
            const std::string_view c = text(m_groups[m_position]);
            if (!TkParseReal(c.data(), c.size(), &v[dimensions])) return bad();
            ++m_position;
            ++dimensions;
        }
        item.setPoint3d(code, OdGePoint3d(v[0], v[1], v[2]), dimensions);
        return code;
    }
    case TK_VALUE_INT16:
    case TK_VALUE_INT32:
    case TK_VALUE_INT64:
    case TK_VALUE_BOOL: {
        int64_t v = 0;
        if (!TkParseInteger(value.data(), value.size(), &v)) return bad();
        const int type = TkGroupValueType(code);
        // A 16-bit or 32-bit group may hold its signed or its unsigned range; the value is kept as
        // written (a 16-bit 65535 is written back as 65535).
        if (type == TK_VALUE_INT16 && (v < INT16_MIN || v > UINT16_MAX)) return bad();
        if (type == TK_VALUE_INT32 && (v < INT32_MIN || v > UINT32_MAX)) return bad();
        // The kind keeps the width that belongs to the code. Boolean and 64-bit groups have no
        // range check here, so a boolean group holding 2 passes on 2.
        const OdResBuf::Kind kind = type == TK_VALUE_INT16   ? OdResBuf::kInt16
                                    : type == TK_VALUE_INT32 ? OdResBuf::kInt32
                                    : type == TK_VALUE_BOOL  ? OdResBuf::kBool
                                                             : OdResBuf::kInt64;
        item.setInteger(code, v, kind);
        return code;
    }
    case TK_VALUE_HANDLE: {
        uint64_t h = 0;
        if (!TkParseHandleText(value.data(), value.size(), &h)) return bad();
        item.setHandle(code, h);
        return code;
    }
    case TK_VALUE_BINARY: {
        // Successive groups of the code are one chunk.
        m_scratch.clear();
        // i stays at m_position - 1, the last group consumed. Groups of one code holding "0A0B"
        // and "0C" give the three bytes 0A 0B 0C; the split between them is not kept.
        for (OdUInt32 i = m_position - 1;; ++i) {
            const std::string_view hex = text(m_groups[i]);
            // A byte needs two digits within the same group, so an odd length is bad.
            if (hex.size() % 2) return bad();
            for (size_t k = 0; k < hex.size(); k += 2) {
                const int hi = HexDigit(hex[k]), lo = HexDigit(hex[k + 1]);
                if (hi < 0 || lo < 0) return bad();
                m_scratch.push_back(static_cast<char>(hi * 16 + lo));
            }
            if (m_position >= m_objectEnd || m_groups[m_position].code != code) break;
            ++m_position;
        }
        item.setBinaryChunk(code, reinterpret_cast<const OdUInt8*>(m_scratch.data()),
                            static_cast<OdUInt32>(m_scratch.size()));
        return code;
    }
    default:
        return bad();
    }
}

// Goes back one item only; a second call without a read between them changes nothing.
void OdDxfTagFiler::pushBackItem() {
    m_position = m_lastItem;
}

bool OdDxfTagFiler::atEndOfObject() {
    return m_position >= m_objectEnd;
}

OdUInt32 OdDxfTagFiler::groupsLeft() const {
    // The comparison keeps the unsigned subtraction from wrapping. Groups count here, not items: a
    // full point counts as 3.
    return m_position < m_objectEnd ? m_objectEnd - m_position : 0;
}

// ---- writing ------------------------------------------------------------------------------------------

void OdDxfTagFiler::wrSubclassMarker(std::u16string_view subclassName) {
    if (IsPlain(subclassName.data(), subclassName.size())) {
        m_scratch.assign(subclassName.begin(), subclassName.end());
        append(100, m_scratch.data(), m_scratch.size());
        return;
    }
    wrString(100, OdString(subclassName));
}

void OdDxfTagFiler::wrString(int code, const OdString& value) {
    const char16_t* w = value.c_str();
    const size_t n = static_cast<size_t>(value.getLength());
    // Plain text goes in unchanged. Other text is converted to the ANSI code page and then
    // escaped, which nextItem undoes in the reverse order.
    if (IsPlain(w, n)) {
        m_scratch.resize(n);
        for (size_t i = 0; i < n; ++i) m_scratch[i] = static_cast<char>(w[i]);
        append(code, m_scratch.data(), n);
        return;
    }
    const std::string bytes = value.toAnsi();
    TkEscapeText(bytes.data(), bytes.size(), m_scratch);
    append(code, m_scratch.data(), m_scratch.size());
}

void OdDxfTagFiler::wrInteger(int code, OdInt64 value) {
    // The longest 64-bit value, -9223372036854775808, has 20 characters, so the conversion cannot
    // run out of room and its error code needs no test.
    char text[24];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    (void)ec;
    append(code, text, static_cast<size_t>(end - text));
}

void OdDxfTagFiler::wrInt8(int code, OdInt8 value) {
    wrInteger(code, value);
}
void OdDxfTagFiler::wrInt16(int code, OdInt16 value) {
    wrInteger(code, value);
}
void OdDxfTagFiler::wrInt32(int code, OdInt32 value) {
    wrInteger(code, value);
}
void OdDxfTagFiler::wrUInt32(int code, OdUInt32 value) {
    // Widening to 64 bits keeps the value unsigned: 4294967295 is written as such and not as -1.
    wrInteger(code, value);
}
void OdDxfTagFiler::wrInt64(int code, OdInt64 value) {
    wrInteger(code, value);
}
void OdDxfTagFiler::wrBool(int code, bool value) {
    append(code, value ? "1" : "0", 1);
}

void OdDxfTagFiler::wrDouble(int code, double value) {
    char text[32];
    append(code, text, TkFormatReal(value, text));
}

// Takes radians and leaves the text form to TkFormatAngle. nextItem does no angle conversion, so a
// reader gets the number as it stands in the text.
void OdDxfTagFiler::wrAngle(int code, double radians) {
    char text[32];
    append(code, text, TkFormatAngle(radians, text));
}

void OdDxfTagFiler::wrBinaryChunk(int code, const OdUInt8* bytes, OdUInt32 size) {
    static const char kHex[] = "0123456789ABCDEF";
    constexpr OdUInt32 kChunk = 127;
    char text[2 * kChunk];
    // The loop below does not run for an empty chunk, so one group with empty text is written;
    // nextItem reads it as a chunk of no bytes.
    if (size == 0) append(code, "", 0);
    // A group holds at most 127 bytes, which is 254 digits. 300 bytes become groups of 127, 127
    // and 46 bytes, which nextItem joins again.
    for (OdUInt32 start = 0; start < size; start += kChunk) {
        const OdUInt32 n = std::min(kChunk, size - start);
        for (OdUInt32 i = 0; i < n; ++i) {
            text[2 * i] = kHex[bytes[start + i] >> 4];
            text[2 * i + 1] = kHex[bytes[start + i] & 15];
        }
        append(code, text, 2 * n);
    }
}

// Writes all three coordinates, for code 10 as the groups 10, 20 and 30. A point read with fewer
// keeps its count only through wrResBuf.
void OdDxfTagFiler::wrPoint3d(int code, const OdGePoint3d& value) {
    wrDouble(code, value.x);
    wrDouble(code + 10, value.y);
    wrDouble(code + 20, value.z);
}

void OdDxfTagFiler::wrVector3d(int code, const OdGeVector3d& value) {
    wrDouble(code, value.x);
    wrDouble(code + 10, value.y);
    wrDouble(code + 20, value.z);
}

void OdDxfTagFiler::wrObjectId(int code, const OdDbObjectId& value) {
    wrHandle(code, value.getHandle());
}

void OdDxfTagFiler::wrHandle(int code, const OdDbHandle& value) {
    const std::string hex = value.ascii();
    append(code, hex.data(), hex.size());
}

void OdDxfTagFiler::wrResBuf(const OdResBuf& item) {
    // Raw text skips the escaping that the base method would apply through wrString.
    if (item.kind() == OdResBuf::kRaw) {
        const std::string bytes = item.getString().toAnsi();
        append(item.restype(), bytes.data(), bytes.size());
        return;
    }
    if (item.kind() == OdResBuf::kPoint) {
        const OdGePoint3d& p = item.getPoint3d();
        const double v[3] = {p.x, p.y, p.z};
        // Writes as many coordinates as were read: a point with 2 dimensions and code 10 gives the
        // groups 10 and 20, with no 30.
        for (int k = 0; k < item.dimensions(); ++k) wrDouble(item.restype() + 10 * k, v[k]);
        return;
    }
    OdDbDxfFiler::wrResBuf(item);
}
