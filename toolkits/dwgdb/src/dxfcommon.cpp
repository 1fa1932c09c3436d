/*
 * Converts angles between radians and degree text, codes SAT text, and implements the
 * open-addressing TkHandleMap. AngleText tries its own output through ParseDouble and
 * DegreesToRadians, so the load conversion decides how many decimals are written. The map's Find
 * and Set probe linearly from the place Slot hashes to, over two parallel arrays where key 0 marks
 * an empty place. Set calls Grow before the table would get more than half full, so a probe always
 * meets an empty place to stop at.
 */
#include "dxfcommon.h"

#include "dxfreader.h"

#include <charconv>
#include <cstddef>
#include <cstring>
#include <cmath>
#include <numbers>

namespace dwgdb::dxf {

double DegreesToRadians(double degrees) {
    return degrees * (std::numbers::pi / 180.0);
}

double RadiansToDegrees(double radians) {
    return radians * (180.0 / std::numbers::pi);
}

size_t AngleText(double radians, char* out) {
    // For pi/2 the degrees are 90, and "90" reads back to the same double at precision 0, so no
    // decimals are added.
    const double degrees = RadiansToDegrees(radians);
    // The fewest decimals of the degrees that read back to the same radians; the shortest form of
    // the degrees when none does (the next save then settles on that value).
    for (int precision = 0; precision <= 17 && std::fabs(degrees) < 1e9; ++precision) {
        auto [end, ec] = std::to_chars(out, out + 32, degrees, std::chars_format::fixed, precision);
        if (ec != std::errc()) break;
        double back = 0;
        if (ParseDouble(std::string_view(out, static_cast<size_t>(end - out)), back) &&
            DegreesToRadians(back) == radians)
            return static_cast<size_t>(end - out);
    }
    auto [end, ec] = std::to_chars(out, out + 32, degrees);
    (void)ec;
    return static_cast<size_t>(end - out);
}

void CodeSatText(std::string_view in, std::string& out) {
    out.resize(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(in[i]);
        // 'A' (65) becomes '^' (94), and 159 - 94 gives 65 again.
        if (c == ' ') out[i] = ' ';
        else if (c > 0x20 && c < 0x7F) out[i] = static_cast<char>(159 - c);
        else out[i] = static_cast<char>(c ^ 0x5F);
    }
}

namespace {

size_t Slot(uint64_t key, size_t mask) {
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdULL;
    key ^= key >> 33;
    return static_cast<size_t>(key) & mask;
}

} // namespace

} // namespace dwgdb::dxf

uint64_t TkHandleMap::Find(uint64_t key) const {
    if (keys_.empty() || key == 0) return 0;
    size_t mask = keys_.size() - 1;
    for (size_t i = dwgdb::dxf::Slot(key, mask);; i = (i + 1) & mask) {
        if (keys_[i] == key) return values_[i];
        if (keys_[i] == 0) return 0;
    }
}

void TkHandleMap::Set(uint64_t key, uint64_t value) {
    if (key == 0) return;
    // With 1024 places 512 keys fit; the 513th (1026 > 1024) doubles the table.
    if ((size_ + 1) * 2 > keys_.size()) Grow();
    size_t mask = keys_.size() - 1;
    for (size_t i = dwgdb::dxf::Slot(key, mask);; i = (i + 1) & mask) {
        if (keys_[i] == key) {
            values_[i] = value;
            return;
        }
        if (keys_[i] == 0) {
            keys_[i] = key;
            values_[i] = value;
            ++size_;
            return;
        }
    }
}

void TkHandleMap::Grow() {
    std::vector<uint64_t> keys = std::move(keys_);
    std::vector<uint64_t> values = std::move(values_);
    size_t capacity = keys.empty() ? 1024 : keys.size() * 2;
    keys_.assign(capacity, 0);
    values_.assign(capacity, 0);
    // Set counts the moved keys again.
    size_ = 0;
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i]) Set(keys[i], values[i]);
}

void TkHandleMap::Clear() {
    keys_.clear();
    values_.clear();
    size_ = 0;
}

