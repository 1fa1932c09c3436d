// MTS files: a camera and surface records, little-endian, written and read value by value.
#include "mtsio.h"

#include <gxwin.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr unsigned char kMagic[8] = {'G', 'X', 'M', 'T', 'S', 0x1A, 0x01, 0x00};
constexpr size_t kCameraFloats = 12;
constexpr size_t kPlacementFloats = 12;

// ---- writing ------------------------------------------------------------------------------------

class Encoder {
public:
    void U32(uint32_t v) { Put(Grow(4), v); }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void F32(float v) { U32(std::bit_cast<uint32_t>(v)); }
    void Floats(const float* v, size_t n) {
        unsigned char* at = Grow(4 * n);
        for (size_t i = 0; i < n; ++i, at += 4)
            Put(at, std::bit_cast<uint32_t>(v ? v[i] : 0.0f));
    }
    void Ints(const int* v, size_t n) {
        unsigned char* at = Grow(4 * n);
        for (size_t i = 0; i < n; ++i, at += 4)
            Put(at, static_cast<uint32_t>(v[i]));
    }
    void Bytes(const void* data, size_t n) {
        if (n) std::memcpy(Grow(n), data, n);
    }
    std::vector<unsigned char>& Data() { return bytes_; }

private:
    unsigned char* Grow(size_t n) {
        const size_t at = bytes_.size();
        bytes_.resize(at + n);
        return bytes_.data() + at;
    }
    static void Put(unsigned char* at, uint32_t v) {
        at[0] = static_cast<unsigned char>(v);
        at[1] = static_cast<unsigned char>(v >> 8);
        at[2] = static_cast<unsigned char>(v >> 16);
        at[3] = static_cast<unsigned char>(v >> 24);
    }

    std::vector<unsigned char> bytes_;
};

// Whether every index of `n` lies in 0 .. limit - 1.
bool IndicesWithin(const int* indices, size_t n, int limit) {
    for (size_t i = 0; i < n; ++i)
        if (indices[i] < 0 || indices[i] >= limit) return false;
    return true;
}

bool Writable(const MTS_SurfaceData* r) {
    if (!r || r->vertexCount < 0 || r->normalCount < 0 || r->facetCount < 0) return false;
    if ((r->vertexCount > 0 && !r->vertices) || (r->normalCount > 0 && !r->normals)) return false;
    const size_t corners = 3 * static_cast<size_t>(r->facetCount);
    if (r->facetCount > 0 && !r->vertexIndices) return false;
    if (!IndicesWithin(r->vertexIndices, corners, r->vertexCount)) return false;
    return !r->normalIndices || IndicesWithin(r->normalIndices, corners, r->normalCount);
}

void EncodeRecord(Encoder& out, const MTS_SurfaceData& r) {
    const size_t facets = static_cast<size_t>(r.facetCount);
    out.U32(static_cast<uint32_t>(r.vertexCount));
    out.Floats(r.vertices, 3 * static_cast<size_t>(r.vertexCount));
    out.U32(static_cast<uint32_t>(r.normalCount));
    out.Floats(r.normals, 3 * static_cast<size_t>(r.normalCount));
    out.I32(r.surfaceFlags);
    out.U32(static_cast<uint32_t>(r.facetCount));
    out.Ints(r.vertexIndices, 3 * facets);
    out.U32(r.normalIndices ? 1u : 0u);
    if (r.normalIndices) out.Ints(r.normalIndices, 3 * facets);
    out.Floats(r.facetValues, facets);
    out.Floats(r.diffuse, 3);
    out.Floats(r.specular, 3);
    out.F32(r.transparency);
    out.F32(r.specularExponent);
    const size_t length = r.name ? std::strlen(r.name) : 0;
    out.U32(static_cast<uint32_t>(length));
    out.Bytes(r.name, length);
    out.Floats(r.placement, kPlacementFloats);
}

// Writes the encoder's bytes and empties it; false when the file took fewer.
bool Flush(std::FILE* f, Encoder& out) {
    auto& bytes = out.Data();
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    bytes.clear();
    return ok;
}

// ---- reading ------------------------------------------------------------------------------------

// A cursor over the file's bytes that never reads past the end: a read that does not fit fails and
// leaves the cursor failed.
class Decoder {
public:
    Decoder(const unsigned char* data, size_t size) : p_(data), end_(data + size) {}

    bool Ok() const { return ok_; }
    size_t Left() const { return static_cast<size_t>(end_ - p_); }
    bool AtEnd() const { return p_ == end_; }

    uint32_t U32() {
        if (!Need(4)) return 0;
        const uint32_t v = static_cast<uint32_t>(p_[0]) | static_cast<uint32_t>(p_[1]) << 8 |
                           static_cast<uint32_t>(p_[2]) << 16 | static_cast<uint32_t>(p_[3]) << 24;
        p_ += 4;
        return v;
    }
    float F32() { return std::bit_cast<float>(U32()); }
    // A count of items of `itemBytes` each that the rest of the file can hold and an int can carry.
    size_t Count(size_t itemBytes) {
        const uint32_t n = U32();
        if (!ok_ || n > static_cast<uint32_t>(std::numeric_limits<int>::max()) || n > Left() / itemBytes) {
            ok_ = false;
            return 0;
        }
        return n;
    }
    // n finite floats into out (when given).
    void Floats(float* out, size_t n) {
        if (!Need(4 * n)) return;
        for (size_t i = 0; i < n && ok_; ++i) {
            const float v = F32();
            if (!std::isfinite(v)) ok_ = false;
            if (out) out[i] = v;
        }
    }
    // n indices, each in 0 .. limit - 1, into out (when given).
    void Indices(int* out, size_t n, size_t limit) {
        if (!Need(4 * n)) return;
        for (size_t i = 0; i < n && ok_; ++i) {
            const uint32_t v = U32();
            if (v >= limit) ok_ = false;
            if (out) out[i] = static_cast<int>(v);
        }
    }
    const unsigned char* Bytes(size_t n) {
        if (!Need(n)) return nullptr;
        const unsigned char* at = p_;
        p_ += n;
        return at;
    }

private:
    bool Need(size_t n) {
        if (ok_ && n > Left()) ok_ = false;
        return ok_;
    }

    const unsigned char* p_;
    const unsigned char* end_;
    bool ok_ = true;
};

// The arrays of one record being read; they are reused from record to record.
struct RecordBuffers {
    std::vector<float> vertices, normals, facetValues;
    std::vector<int> vertexIndices, normalIndices;
    std::string name;
};

// Reads one record. With `deliver` the record and its buffers are filled; without, the bytes are only
// checked. False when the record is malformed.
bool DecodeRecord(Decoder& in, bool deliver, MTS_SurfaceData& r, RecordBuffers& b) {
    const size_t vertices = in.Count(12);
    if (deliver) b.vertices.resize(3 * vertices);
    in.Floats(deliver ? b.vertices.data() : nullptr, 3 * vertices);
    const size_t normals = in.Count(12);
    if (deliver) b.normals.resize(3 * normals);
    in.Floats(deliver ? b.normals.data() : nullptr, 3 * normals);
    const int flags = static_cast<int>(in.U32());
    const size_t facets = in.Count(16); // at least three indices and a value each
    if (deliver) b.vertexIndices.resize(3 * facets);
    in.Indices(deliver ? b.vertexIndices.data() : nullptr, 3 * facets, vertices);
    const uint32_t hasNormalIndices = in.U32();
    if (hasNormalIndices > 1) return false;
    if (hasNormalIndices) {
        if (deliver) b.normalIndices.resize(3 * facets);
        in.Indices(deliver ? b.normalIndices.data() : nullptr, 3 * facets, normals);
    }
    if (deliver) b.facetValues.resize(facets);
    in.Floats(deliver ? b.facetValues.data() : nullptr, facets);
    float colours[8];
    in.Floats(colours, 8);
    const size_t length = in.Count(1);
    const unsigned char* name = in.Bytes(length);
    float placement[kPlacementFloats];
    in.Floats(placement, kPlacementFloats);
    if (!in.Ok()) return false;
    if (!deliver) return true;

    r = MTS_SurfaceData{};
    r.vertices = b.vertices.data();
    r.vertexCount = static_cast<int>(vertices);
    r.normals = b.normals.data();
    r.normalCount = static_cast<int>(normals);
    r.surfaceFlags = flags;
    r.vertexIndices = b.vertexIndices.data();
    r.facetCount = static_cast<int>(facets);
    r.normalIndices = hasNormalIndices ? b.normalIndices.data() : nullptr;
    r.normalIndexCount = hasNormalIndices ? static_cast<int>(facets) : 0;
    r.facetValues = b.facetValues.data();
    std::memcpy(r.diffuse, colours, sizeof r.diffuse);
    std::memcpy(r.specular, colours + 3, sizeof r.specular);
    r.transparency = colours[6];
    r.specularExponent = colours[7];
    b.name.assign(reinterpret_cast<const char*>(name), length);
    r.name = b.name.data();
    std::memcpy(r.placement, placement, sizeof placement);
    return true;
}

// The records of the file in `in`, after its header; checked only, or delivered one by one.
bool DecodeRecords(Decoder in, uint32_t count, bool deliver, void* context, MTS_SurfaceCallback callback) {
    MTS_SurfaceData record{};
    RecordBuffers buffers;
    for (uint32_t i = 0; i < count; ++i) {
        if (!DecodeRecord(in, deliver, record, buffers)) return false;
        if (deliver && callback) callback(&record, context);
    }
    return in.AtEnd();
}

bool ReadWholeFile(const char* path, std::vector<unsigned char>& bytes) {
    std::FILE* f = std::fopen(gx::ToNativePath(path).c_str(), "rb");
    if (!f) return false;
    unsigned char chunk[1 << 16];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

} // namespace

extern "C" {

int MTS_Save(const char* path, const float* camera, int count, MTS_SurfaceData** records) {
    if (!path || count < 0 || (count > 0 && !records)) return MTS_RESULT_BAD_RECORD;
    for (int i = 0; i < count; ++i)
        if (!Writable(records[i])) return MTS_RESULT_BAD_RECORD;
    std::FILE* f = std::fopen(gx::ToNativePath(path).c_str(), "wb");
    if (!f) return MTS_RESULT_CANNOT_OPEN;
    Encoder out;
    out.Bytes(kMagic, sizeof kMagic);
    out.Floats(camera, kCameraFloats);
    out.U32(static_cast<uint32_t>(count));
    bool ok = Flush(f, out);
    for (int i = 0; i < count && ok; ++i) {
        EncodeRecord(out, *records[i]);
        ok = Flush(f, out);
    }
    if (std::fclose(f) != 0) ok = false;
    return ok ? MTS_RESULT_OK : MTS_RESULT_WRITE_FAILED;
}

int MTS_Load(const char* path, void* context, MTS_SurfaceCallback callback, float* camera) {
    if (!path) return MTS_RESULT_CANNOT_OPEN;
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(path, bytes)) return MTS_RESULT_CANNOT_OPEN;
    Decoder in(bytes.data(), bytes.size());
    const unsigned char* magic = in.Bytes(sizeof kMagic);
    if (!magic || std::memcmp(magic, kMagic, sizeof kMagic) != 0) return MTS_RESULT_MALFORMED;
    float view[kCameraFloats];
    in.Floats(view, kCameraFloats);
    const uint32_t count = in.U32();
    if (!in.Ok()) return MTS_RESULT_MALFORMED;
    // The whole file first: nothing is delivered from a file that fails anywhere.
    if (!DecodeRecords(in, count, false, nullptr, nullptr)) return MTS_RESULT_MALFORMED;
    if (camera) std::memcpy(camera, view, sizeof view);
    DecodeRecords(in, count, true, context, callback);
    return MTS_RESULT_OK;
}

} // extern "C"
