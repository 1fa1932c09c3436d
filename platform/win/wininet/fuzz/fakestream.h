// A stream over the fuzz input that answers reads in pieces of varying size.
#pragma once

#include "inetproto.h"

#include <algorithm>
#include <cstring>

namespace gxinetfuzz {

class FakeStream final : public gxinet::Stream {
public:
    FakeStream(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    long Read(char* buffer, size_t size) override {
        if (m_pos == m_size) return 0;
        // The piece size follows the bytes themselves, so that splits fall in many places.
        const size_t piece = 1 + (m_data[m_pos] % 61) * 7;
        const size_t n = std::min({size, piece, m_size - m_pos});
        std::memcpy(buffer, m_data + m_pos, n);
        m_pos += n;
        return static_cast<long>(n);
    }
    bool Write(std::string_view) override { return true; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

} // namespace gxinetfuzz
