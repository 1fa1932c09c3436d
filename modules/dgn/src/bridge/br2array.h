// The bridge's growable arrays of doubles and of 3D vectors: a converter keeps one across elements, so
// that once grown to the largest element seen it allocates nothing more.
#pragma once

#include "bridge/br2errors.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

template <class T>
class BR2Array {
public:
    BR2Array() = default;
    BR2Array(const BR2Array&) = delete;
    BR2Array& operator=(const BR2Array&) = delete;

    // The array holds n values. Above the capacity the old storage is freed and exactly n values are
    // allocated, the contents not kept; otherwise only the length changes. 8, leaving the array empty,
    // when the storage cannot be had.
    Dgn8::Error SetSize(size_t n) {
        if (n > m_capacity) {
            m_data.reset();
            m_capacity = m_size = 0;
            if (n > SIZE_MAX / sizeof(T)) return BR2_ERROR(br2::kNotEnoughMemory);
            m_data.reset(new (std::nothrow) T[n]);
            if (!m_data) return BR2_ERROR(br2::kNotEnoughMemory);
            m_capacity = n;
        }
        m_size = n;
        return BR2_ERROR(br2::kSuccess);
    }

    size_t Size() const { return m_size; }
    size_t Capacity() const { return m_capacity; }
    T* Data() { return m_data.get(); }
    const T* Data() const { return m_data.get(); }
    T& operator[](size_t i) { return m_data[i]; }
    const T& operator[](size_t i) const { return m_data[i]; }

private:
    std::unique_ptr<T[]> m_data;
    size_t m_capacity = 0;
    size_t m_size = 0;
};
