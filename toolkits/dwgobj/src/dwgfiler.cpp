// The DWG filers: the typed in-memory stream and the recording filer.
#include "dwgobj/dwgfiler.h"

#include "dwgobj/database.h"

#include <cstdio>
#include <cstring>

// Keeps the values a DWG filer is given in one of two forms: a byte stream that can be read back,
// or a list of text lines recording the calls. In the stream an item is a one-byte type tag and
// its payload; put appends it to m_data and take reads it at m_position, so items must be read in
// the order and with the types they were written. A mismatch sets m_status to eReadError, and
// later reads then give zero or empty results until a rewind. The recording filer cannot be read:
// its rd methods call fail().
OdDbDwgFiler::~OdDbDwgFiler() = default;

// The base class knows no size, so it reports the largest 32-bit value, and a count checked
// against it passes.
OdUInt32 OdDbDwgFiler::bytesLeft() const {
    return 0xFFFFFFFFu;
}

// ---- the typed stream ------------------------------------------------------------------------------

OdDwgStreamFiler::~OdDwgStreamFiler() = default;

void OdDwgStreamFiler::setData(const OdUInt8* bytes, OdUInt32 size) {
    m_data.clear();
    m_data.reserve(size);
    for (OdUInt32 i = 0; i < size; ++i) m_data.push_back(bytes[i]);
    rewind();
}

void OdDwgStreamFiler::setData(OdBinaryData&& bytes) {
    m_data = std::move(bytes);
    rewind();
}

// Clears the error as well as the position, so one stream can be read again after a failed read.
// Both setData overloads end here.
void OdDwgStreamFiler::rewind() {
    m_position = 0;
    m_status = eOk;
}

// Returns the payload of the next item and moves past it, or returns null and leaves m_position at
// the tag. An Int32 item moves the position by 5: one tag byte and four of payload. The pointer
// leads into m_data, so use it before the data changes.
const OdUInt8* OdDwgStreamFiler::take(Item item, OdUInt32 size) {
    if (m_status != eOk) return nullptr;
    const OdUInt32 left = m_data.size() - m_position;
    // The empty case is tested first: with left at 0, both the tag access and the unsigned left -
    // 1 would go out of range.
    if (left < 1 || m_data[m_position] != item || left - 1 < size) {
        m_status = eReadError;
        return nullptr;
    }
    const OdUInt8* p = m_data.asArrayPtr() + m_position + 1;
    m_position += 1 + size;
    return p;
}

// Appends at the end of m_data whatever m_position is, so writing does not disturb a read in
// progress.
void OdDwgStreamFiler::put(Item item, const void* bytes, OdUInt32 size) {
    m_data.reserve(m_data.size() + 1 + size);
    m_data.push_back(item);
    const auto* b = static_cast<const OdUInt8*>(bytes);
    for (OdUInt32 i = 0; i < size; ++i) m_data.push_back(b[i]);
}

namespace {

// Copies with memcpy because a payload follows a one-byte tag and need not be aligned for T. Null,
// which take returns on failure, becomes zero; callers must look at the status to tell this from a
// stored zero.
template <class T>
T Load(const OdUInt8* p) {
    T v{};
    if (p) std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

bool OdDwgStreamFiler::rdBool() {
    return Load<OdUInt8>(take(kBool, 1)) != 0;
}
OdInt8 OdDwgStreamFiler::rdInt8() {
    return Load<OdInt8>(take(kInt8, 1));
}
OdInt16 OdDwgStreamFiler::rdInt16() {
    return Load<OdInt16>(take(kInt16, 2));
}
OdInt32 OdDwgStreamFiler::rdInt32() {
    return Load<OdInt32>(take(kInt32, 4));
}
double OdDwgStreamFiler::rdDouble() {
    return Load<double>(take(kDouble, 8));
}

OdString OdDwgStreamFiler::rdString() {
    // The count first, then the units: a count beyond the stream is a read error before any memory.
    if (m_status != eOk) return OdString();
    const OdUInt32 start = m_position;
    const OdUInt32 units = Load<OdUInt32>(take(kString, 4));
    if (m_status != eOk) return OdString();
    // The product is taken in 64 bits: a count of 0x80000000 times 2 would wrap to 0 in 32 bits
    // and pass the test.
    if (m_data.size() - m_position < OdUInt64(units) * 2) {
        // take has already moved past the tag and count, so the position goes back to the tag, as
        // for any other failed item.
        m_position = start;
        m_status = eReadError;
        return OdString();
    }
    std::u16string text(units, u'\0');
    std::memcpy(text.data(), m_data.asArrayPtr() + m_position, size_t(units) * 2);
    m_position += units * 2;
    return OdString(text.data(), text.size());
}

void OdDwgStreamFiler::rdBytes(void* buffer, OdUInt32 size) {
    if (m_status != eOk) return;
    const OdUInt32 start = m_position;
    const OdUInt32 count = Load<OdUInt32>(take(kBytes, 4));
    if (m_status != eOk) return;
    // The stored count must equal the size asked for; a shorter or longer block is an error, and
    // the buffer stays untouched.
    if (count != size || m_data.size() - m_position < size) {
        m_position = start;
        m_status = eReadError;
        return;
    }
    if (size) std::memcpy(buffer, m_data.asArrayPtr() + m_position, size);
    m_position += size;
}

OdGePoint3d OdDwgStreamFiler::rdPoint3d() {
    const OdUInt8* p = take(kPoint3d, 24);
    return p ? OdGePoint3d(Load<double>(p), Load<double>(p + 8), Load<double>(p + 16)) : OdGePoint3d();
}

OdGeVector3d OdDwgStreamFiler::rdVector3d() {
    const OdUInt8* p = take(kVector3d, 24);
    return p ? OdGeVector3d(Load<double>(p), Load<double>(p + 8), Load<double>(p + 16)) : OdGeVector3d();
}

OdDbObjectId OdDwgStreamFiler::rdHardOwnershipId() {
    const OdUInt64 handle = Load<OdUInt64>(take(kHardOwner, 8));
    // The item is consumed even when the result is a null id, which is what a zero handle or a
    // filer without a database gives.
    return m_database && handle ? m_database->getOdDbObjectId(handle, true) : OdDbObjectId();
}

OdDbHandle OdDwgStreamFiler::rdDbHandle() {
    return Load<OdUInt64>(take(kHandle, 8));
}

void OdDwgStreamFiler::wrBool(bool value) {
    const OdUInt8 b = value ? 1 : 0;
    put(kBool, &b, 1);
}
void OdDwgStreamFiler::wrInt8(OdInt8 value) {
    put(kInt8, &value, 1);
}
void OdDwgStreamFiler::wrInt16(OdInt16 value) {
    put(kInt16, &value, 2);
}
void OdDwgStreamFiler::wrInt32(OdInt32 value) {
    put(kInt32, &value, 4);
}
void OdDwgStreamFiler::wrDouble(double value) {
    put(kDouble, &value, 8);
}
void OdDwgStreamFiler::wrString(const OdString& value) {
    const auto units = static_cast<OdUInt32>(value.getLength());
    put(kString, &units, 4);
    const auto* b = reinterpret_cast<const OdUInt8*>(value.c_str());
    m_data.reserve(m_data.size() + units * 2);
    // The units follow the count without a tag of their own. A two-unit string takes 9 bytes: tag
    // 1, count 4, units 4.
    for (OdUInt32 i = 0; i < units * 2; ++i) m_data.push_back(b[i]);
}
void OdDwgStreamFiler::wrBytes(const void* buffer, OdUInt32 size) {
    put(kBytes, &size, 4);
    const auto* b = static_cast<const OdUInt8*>(buffer);
    m_data.reserve(m_data.size() + size);
    for (OdUInt32 i = 0; i < size; ++i) m_data.push_back(b[i]);
}
void OdDwgStreamFiler::wrPoint3d(const OdGePoint3d& value) {
    // The array puts the coordinates side by side in the order x, y, z that rdPoint3d expects,
    // whatever the layout of the point class.
    const double v[3] = {value.x, value.y, value.z};
    put(kPoint3d, v, 24);
}
void OdDwgStreamFiler::wrVector3d(const OdGeVector3d& value) {
    const double v[3] = {value.x, value.y, value.z};
    put(kVector3d, v, 24);
}
void OdDwgStreamFiler::wrHardOwnershipId(const OdDbObjectId& value) {
    // Only the handle is stored, not the database; rdHardOwnershipId looks it up in the database
    // of the filer that reads.
    const OdUInt64 handle = value.getHandle();
    put(kHardOwner, &handle, 8);
}
void OdDwgStreamFiler::wrDbHandle(const OdDbHandle& value) {
    const OdUInt64 handle = value;
    put(kHandle, &handle, 8);
}

// ---- the recording filer ----------------------------------------------------------------------------

namespace {

std::string Real(double v) {
    char text[32];
    // TkFormatReal fills the buffer and returns the length. Both arguments are evaluated before
    // the string copies the text, so the buffer is filled by then.
    return std::string(text, TkFormatReal(v, text));
}

} // namespace

OdDwgRecordingFiler::~OdDwgRecordingFiler() = default;

bool OdDwgRecordingFiler::rdBool() {
    fail();
    return false;
}
OdInt8 OdDwgRecordingFiler::rdInt8() {
    fail();
    return 0;
}
OdInt16 OdDwgRecordingFiler::rdInt16() {
    fail();
    return 0;
}
OdInt32 OdDwgRecordingFiler::rdInt32() {
    fail();
    return 0;
}
double OdDwgRecordingFiler::rdDouble() {
    fail();
    return 0;
}
OdString OdDwgRecordingFiler::rdString() {
    fail();
    return OdString();
}
void OdDwgRecordingFiler::rdBytes(void*, OdUInt32) {
    fail();
}
OdGePoint3d OdDwgRecordingFiler::rdPoint3d() {
    fail();
    return OdGePoint3d();
}
OdGeVector3d OdDwgRecordingFiler::rdVector3d() {
    fail();
    return OdGeVector3d();
}
OdDbObjectId OdDwgRecordingFiler::rdHardOwnershipId() {
    fail();
    return OdDbObjectId();
}
OdDbHandle OdDwgRecordingFiler::rdDbHandle() {
    fail();
    return OdDbHandle();
}

void OdDwgRecordingFiler::wrBool(bool value) {
    m_calls.push_back(std::string("Bool ") + (value ? "1" : "0"));
}
void OdDwgRecordingFiler::wrInt8(OdInt8 value) {
    // std::to_string takes the promoted int, so the value is recorded as a number and not as a
    // character: -5 gives "Int8 -5".
    m_calls.push_back("Int8 " + std::to_string(value));
}
void OdDwgRecordingFiler::wrInt16(OdInt16 value) {
    m_calls.push_back("Int16 " + std::to_string(value));
}
void OdDwgRecordingFiler::wrInt32(OdInt32 value) {
    m_calls.push_back("Int32 " + std::to_string(value));
}
void OdDwgRecordingFiler::wrDouble(double value) {
    m_calls.push_back("Double " + Real(value));
}
void OdDwgRecordingFiler::wrString(const OdString& value) {
    m_calls.push_back("String " + value.toUtf8());
}
void OdDwgRecordingFiler::wrBytes(const void* buffer, OdUInt32 size) {
    std::string line = "Bytes " + std::to_string(size) + ":";
    const auto* b = static_cast<const OdUInt8*>(buffer);
    char hex[4];
    for (OdUInt32 i = 0; i < size; ++i) {
        // Four chars hold the space, two digits and the terminator. The bytes 0A and FF are
        // recorded as "Bytes 2: 0A FF".
        std::snprintf(hex, sizeof hex, " %02X", b[i]);
        line += hex;
    }
    m_calls.push_back(line);
}
void OdDwgRecordingFiler::wrPoint3d(const OdGePoint3d& value) {
    m_calls.push_back("Point3d " + Real(value.x) + " " + Real(value.y) + " " + Real(value.z));
}
void OdDwgRecordingFiler::wrVector3d(const OdGeVector3d& value) {
    m_calls.push_back("Vector3d " + Real(value.x) + " " + Real(value.y) + " " + Real(value.z));
}
void OdDwgRecordingFiler::wrHardOwnershipId(const OdDbObjectId& value) {
    m_calls.push_back("HardOwner " + value.getHandle().ascii());
}
void OdDwgRecordingFiler::wrDbHandle(const OdDbHandle& value) {
    m_calls.push_back("Handle " + value.ascii());
}
