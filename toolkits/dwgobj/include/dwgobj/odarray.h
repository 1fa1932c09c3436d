// OdArray: a growable array whose buffer comes from the framework's allocator. Elements that are
// trivially copyable move by reallocation; others are moved one by one. Access outside the logical
// length throws OdError_InvalidIndex.
#pragma once

#include "dwgobj/alloc.h"

#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

// Holds its elements in one contiguous buffer, where slots below the length are live objects and
// slots from there up to the capacity are raw memory. Additions construct in place at the end and
// go through grow() when the buffer is full; insertion and removal in the middle are built on
// adding or dropping the last element. Indexed access passes through check(), while the iterators
// and asArrayPtr() hand out raw pointers that a reallocation leaves dangling. Copies are deep, and
// moves exchange buffers.
template <class T>
class OdArray {
public:
    using size_type = OdUInt32;
    using iterator = T*;
    using const_iterator = const T*;

    OdArray() = default;
    explicit OdArray(size_type physicalLength) { reserve(physicalLength); }
    OdArray(std::initializer_list<T> values) {
        reserve(static_cast<size_type>(values.size()));
        for (const T& v : values) push_back(v);
    }
    OdArray(const OdArray& other) { *this = other; }
    // The members start as null and zero by their initialisers, so the swap leaves `other` empty
    // but usable.
    OdArray(OdArray&& other) noexcept { swap(other); }
    ~OdArray() {
        clear();
        ::odrxFree(m_data);
    }
    OdArray& operator=(const OdArray& other) {
        // Without this test, clear() would destroy the very elements about to be copied.
        if (this == &other) return *this;
        clear();
        reserve(other.m_length);
        for (const T& v : other) push_back(v);
        return *this;
    }
    OdArray& operator=(OdArray&& other) noexcept {
        if (this != &other) {
            // `gone` takes the buffer of `other`, then swaps it for this array's old one, which
            // its destructor frees; `other` ends with no buffer.
            OdArray gone(std::move(other));
            swap(gone);
        }
        return *this;
    }
    void swap(OdArray& other) noexcept {
        std::swap(m_data, other.m_data);
        std::swap(m_length, other.m_length);
        std::swap(m_capacity, other.m_capacity);
    }

    size_type size() const { return m_length; }
    size_type length() const { return m_length; }
    size_type logicalLength() const { return m_length; }
    size_type physicalLength() const { return m_capacity; }
    bool isEmpty() const { return m_length == 0; }
    bool empty() const { return m_length == 0; }

    T& operator[](size_type i) { return m_data[check(i)]; }
    const T& operator[](size_type i) const { return m_data[check(i)]; }
    T& at(size_type i) { return m_data[check(i)]; }
    const T& at(size_type i) const { return m_data[check(i)]; }
    const T& getAt(size_type i) const { return m_data[check(i)]; }
    void setAt(size_type i, const T& value) { m_data[check(i)] = value; }
    T& first() { return at(0); }
    // On an empty array the unsigned index wraps to 0xFFFFFFFF, which check() rejects, so this
    // throws.
    T& last() { return at(m_length - 1); }
    const T& last() const { return at(m_length - 1); }

    T* begin() { return m_data; }
    T* end() { return m_data + m_length; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_length; }
    const T* asArrayPtr() const { return m_data; }
    T* asArrayPtr() { return m_data; }

    // Room for n elements without a reallocation; throws OdError(eOutOfMemory).
    void reserve(size_type n) {
        // Grows to exactly n, without the doubling of push_back; a smaller n never shrinks the
        // buffer.
        if (n > m_capacity) grow(n);
    }
    void push_back(const T& value) {
        if (m_length == m_capacity) {
            // The value may live in this array: copied before the buffer moves.
            T copy(value);
            grow(nextCapacity());
            new (m_data + m_length) T(std::move(copy));
        } else {
            new (m_data + m_length) T(value);
        }
        // Counted only once the constructor has succeeded, so a throwing copy leaves no dead slot
        // inside the length.
        ++m_length;
    }
    void push_back(T&& value) {
        if (m_length == m_capacity) {
            // Taken out first, since grow() would invalidate a reference into this array.
            T moved(std::move(value));
            grow(nextCapacity());
            new (m_data + m_length) T(std::move(moved));
        } else {
            new (m_data + m_length) T(std::move(value));
        }
        ++m_length;
    }
    void append(const T& value) { push_back(value); }
    void append(T&& value) { push_back(std::move(value)); }
    void insertAt(size_type i, const T& value) {
        // An index equal to the length is allowed and appends.
        if (i > m_length) throw OdError_InvalidIndex();
        push_back(value);
        // Swaps the new last element down to its place: X inserted at 1 in A B C goes A B C X, A B
        // X C, A X B C.
        for (size_type k = m_length - 1; k > i; --k) std::swap(m_data[k], m_data[k - 1]);
    }
    void removeAt(size_type i) {
        check(i);
        // Shifts the tail down by one, so the slot left to drop is the last; the order is kept and
        // the capacity does not change.
        for (size_type k = i; k + 1 < m_length; ++k) m_data[k] = std::move(m_data[k + 1]);
        removeLast();
    }
    void removeLast() {
        check(m_length - 1);
        --m_length;
        m_data[m_length].~T();
    }
    // The logical length: new elements are value-initialised.
    void resize(size_type n) {
        reserve(n);
        while (m_length < n) new (m_data + m_length++) T();
        while (m_length > n) m_data[--m_length].~T();
    }
    void setLogicalLength(size_type n) { resize(n); }
    void clear() {
        while (m_length > 0) m_data[--m_length].~T();
    }
    bool contains(const T& value) const {
        for (const T& v : *this)
            if (v == value) return true;
        return false;
    }
    bool operator==(const OdArray& other) const {
        if (m_length != other.m_length) return false;
        for (size_type i = 0; i < m_length; ++i)
            if (!(m_data[i] == other.m_data[i])) return false;
        return true;
    }

private:
    size_type check(size_type i) const {
        if (i >= m_length) throw OdError_InvalidIndex();
        return i;
    }
    size_type nextCapacity() const {
        // Beyond this limit, doubling could overflow 32 bits.
        if (m_capacity >= 0x7FFFFFFFu) throw OdError(eOutOfMemory);
        // A push_back from empty gives capacities of 4, 8, 16 and so on.
        return m_capacity < 4 ? 4 : m_capacity * 2;
    }
    void grow(size_type n) {
        if constexpr (std::is_trivially_copyable_v<T>) {
            void* p = ::odrxRealloc(m_data, sizeof(T) * size_t(n), sizeof(T) * size_t(m_capacity));
            if (!p) throw OdError(eOutOfMemory);
            m_data = static_cast<T*>(p);
        } else {
            T* p = static_cast<T*>(::odrxAlloc(sizeof(T) * size_t(n)));
            if (!p) throw OdError(eOutOfMemory);
            for (size_type k = 0; k < m_length; ++k) {
                new (p + k) T(std::move(m_data[k]));
                // Each source is destroyed right after its move, so the old buffer holds no live
                // objects when it is freed.
                m_data[k].~T();
            }
            ::odrxFree(m_data);
            m_data = p;
        }
        m_capacity = n;
    }

    T* m_data = nullptr;
    size_type m_length = 0;
    size_type m_capacity = 0;
};

using OdUInt8Array = OdArray<OdUInt8>;
using OdUInt32Array = OdArray<OdUInt32>;
using OdBinaryData = OdArray<OdUInt8>;
