// Helpers of the DGN tests: an element written alone into memory, read back from bytes, and bytes
// shown as hex.
#pragma once

#include "v7/dgnloader.h"
#include "v7/isffstream.h"

#include "filtererror.h"
#include "raisetest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace dgntest {

// The units of resolution per master unit of the design file at `path`, as the V7 stream counts them
// (1 when it cannot be read).
inline double DesignUor(const std::string& path) {
    CIsffStream in;
    if (!in.Open(path.c_str())) return 1;
    CDgnLoader loader;
    try {
        loader.Load(in, TRUE);
    } catch (CExceptionKvw* e) {
        e->Delete();
        return 1;
    }
    return in.GetUorFactor() > 0 ? in.GetUorFactor() : 1;
}

using Bytes = std::vector<unsigned char>;

inline Bytes HexBytes(const char* hex) {
    Bytes out;
    unsigned v = 0;
    int n = 0;
    for (const char* p = hex; *p; ++p) {
        int d = (*p >= '0' && *p <= '9') ? *p - '0' : (*p >= 'a' && *p <= 'f') ? *p - 'a' + 10 : (*p >= 'A' && *p <= 'F') ? *p - 'A' + 10 : -1;
        if (d < 0) continue;
        v = v * 16 + static_cast<unsigned>(d);
        if (++n == 2) {
            out.push_back(static_cast<unsigned char>(v));
            v = 0;
            n = 0;
        }
    }
    return out;
}

inline std::string Hex(const Bytes& bytes, size_t from = 0, size_t count = SIZE_MAX) {
    std::string s;
    char buf[4];
    for (size_t i = from; i < bytes.size() && i - from < count; ++i) {
        std::snprintf(buf, sizeof buf, "%02X", bytes[i]);
        if (!s.empty()) s += ' ';
        s += buf;
    }
    return s;
}

// A memory stream set up for a file of the given dimension and units.
struct Writer {
    CIsffOutStream out;
    Writer(int is3D = 0, double uor = 1.0) {
        out.OpenMemory();
        out.Set3D(is3D);
        out.SetUorFactor(uor);
    }
    Bytes Bytes_() {
        const char* data = out.GetMemoryData();
        size_t size = out.GetMemorySize();
        return Bytes(reinterpret_cast<const unsigned char*>(data), reinterpret_cast<const unsigned char*>(data) + size);
    }
};

// The bytes of one element written alone.
inline Bytes WriteOne(CRecHeader& element, int is3D = 0, double uor = 1.0) {
    Writer w(is3D, uor);
    element.Write(w.out);
    return w.Bytes_();
}

// A reader over bytes (kept alive by the caller).
struct Reader {
    Bytes bytes;
    CIsffStream in;
    explicit Reader(Bytes b, int is3D = 0, double uor = 1.0) : bytes(std::move(b)) {
        in.OpenBuffer(bytes.data(), bytes.size());
        in.Set3D(is3D);
        in.SetUorFactor(uor);
    }
};

// The first record of the bytes read as T.
template <class T>
std::unique_ptr<T> ReadOne(const Bytes& bytes, int is3D = 0, double uor = 1.0) {
    Reader r(bytes, is3D, uor);
    const CRecHeader& header = r.in.ReadRecordHeader();
    auto element = std::make_unique<T>(header);
    element->Read(r.in);
    return element;
}

// Written, read and written again, an element gives the same bytes (each byte within `tolerance`,
// for quaternions of turns that are not axis-aligned).
template <class T>
void ExpectRoundTrip(T& element, int is3D, double uor, int tolerance = 0) {
    SCOPED_TRACE(testing::Message() << "type " << element.GetType() << (is3D ? " 3D" : " 2D"));
    Bytes first = WriteOne(element, is3D, uor);
    auto read = ReadOne<T>(first, is3D, uor);
    Bytes second = WriteOne(*read, is3D, uor);
    ASSERT_EQ(second.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i)
        ASSERT_LE(std::abs(int(second[i]) - int(first[i])), tolerance) << "byte " << i;
}

using raisetest::FilterCode;
using raisetest::ThrowsInvalidArg;

} // namespace dgntest
