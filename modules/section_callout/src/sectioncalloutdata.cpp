/*
 * Reads and writes the record's fields byte by byte, lowest byte first, so the layout depends
 * neither on alignment nor on the machine's byte order. Doubles travel as their 64-bit patterns.
 * The object keeps just a pointer, so writes land straight in the caller's block, which needs
 * Initialize before the getters give meaningful values.
 */
#include "sectioncalloutdata.h"

#include <cstdint>
#include <cstring>

namespace {

uint64_t GetLittle(const unsigned char* p, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

void PutLittle(unsigned char* p, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i, v >>= 8)
        p[i] = static_cast<unsigned char>(v & 0xFF);
}

} // namespace

void SectionCalloutData::Initialize() {
    std::memset(m_bytes, 0, kSize);
    PutLong(0, LONG(kSize));
    PutLong(4, 4);
    // Each entry: own index, offset of its value type, value type, then the value.
    struct Entry {
        LONG index;
        size_t at; // of the entry
        VARTYPE type;
    };
    // Each value sits 12 bytes past its entry's start and must match the constants in the class:
    // the entry at 36 puts 44 at 40 and its type at 44, and its value belongs at 48, kHeightAt.
    // Index 3 has no entry, as the side depth is measured from the vertices.
    const Entry entries[] = {{1, 8, VT_UI2}, {2, 22, VT_UI2}, {4, 36, VT_R8}, {5, 56, VT_R8}};
    for (const Entry& e : entries) {
        PutLong(e.at, e.index);
        PutLong(e.at + 4, LONG(e.at + 8));
        PutLong(e.at + 8, e.type);
    }
    PutWord(kVersionAt, 1);
    PutWord(kTypeAt, 1);
    PutDouble(kHeightAt, 10.0);
    PutDouble(kExplodeScaleAt, 1.0);
}

WORD SectionCalloutData::GetWord(size_t at) const {
    return static_cast<WORD>(GetLittle(m_bytes + at, 2));
}

double SectionCalloutData::GetDouble(size_t at) const {
    const uint64_t bits = GetLittle(m_bytes + at, 8);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void SectionCalloutData::PutWord(size_t at, WORD value) {
    PutLittle(m_bytes + at, value, 2);
}

void SectionCalloutData::PutLong(size_t at, LONG value) {
    PutLittle(m_bytes + at, static_cast<uint32_t>(value), 4);
}

void SectionCalloutData::PutDouble(size_t at, double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    PutLittle(m_bytes + at, bits, 8);
}
