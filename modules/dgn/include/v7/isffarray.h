// The array templates of the element classes: TArray<T>, a growable array of T, and
// CBoundedArray<T, N>, one that starts with exactly N elements (the fixed byte, word and record
// groups of the file format). Both use the class library's CArray storage, growth and index tests.
#pragma once

#include <afxtempl.h>

template <class T>
class TArray : public CArray<T, const T&> {
public:
    TArray() = default;
    TArray(const TArray& other) { this->Copy(other); }
    TArray& operator=(const TArray& other) {
        this->Copy(other);
        return *this;
    }

    // Stores the value into every element, first to last; answers the size.
    INT_PTR SetAll(const T& value) {
        for (INT_PTR i = 0; i < this->m_nSize; ++i)
            this->m_pData[i] = value;
        return this->m_nSize;
    }
};

template <class T, int N>
class CBoundedArray : public TArray<T> {
public:
    // N value-initialised elements.
    CBoundedArray() { this->SetSize(N); }
    // The size and elements of the other array.
    CBoundedArray(const TArray<T>& other) : TArray<T>(other) {}
    CBoundedArray(const CBoundedArray& other) : TArray<T>(other) {}
    CBoundedArray& operator=(const TArray<T>& other) {
        this->Copy(other);
        return *this;
    }
    CBoundedArray& operator=(const CBoundedArray& other) {
        this->Copy(other);
        return *this;
    }
};
