// The collection templates: CArray, CList and CMap, with the hashing and comparison templates the
// maps and lists use (both may be specialised by user code for its own key types).
#pragma once

#ifndef GX_AFX_H_INCLUDED
#define GX_AFXTEMPL_FIRST
#endif
#include "afx.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// ---- hashing and comparison ---------------------------------------------------------------------

// The default hash of an integer, enumeration or pointer key: its low 32 bits shifted right by 4.
// Other key types need a specialisation.
template <class ARG_KEY>
AFX_INLINE UINT AFXAPI HashKey(ARG_KEY key) {
    return static_cast<UINT>((DWORD_PTR)key) >> 4;
}

namespace gxafx {
// h = h * 33 + c over the bytes up to the first NUL, each taken as a signed char, in unsigned 32-bit
// arithmetic. A null string hashes as the empty one.
inline UINT HashString(LPCSTR key) {
    UINT h = 0;
    if (key) {
        for (; *key; ++key)
            h = h * 33u + static_cast<UINT>(static_cast<int>(static_cast<signed char>(*key)));
    }
    return h;
}
inline bool SameString(LPCSTR a, LPCSTR b) {
    return std::strcmp(a ? a : "", b ? b : "") == 0;
}
} // namespace gxafx

template <>
AFX_INLINE UINT AFXAPI HashKey<LPCSTR>(LPCSTR key) {
    return gxafx::HashString(key);
}
template <>
AFX_INLINE UINT AFXAPI HashKey<LPSTR>(LPSTR key) {
    return gxafx::HashString(key);
}
template <>
AFX_INLINE UINT AFXAPI HashKey<CString>(CString key) {
    return gxafx::HashString(key.GetString());
}
template <>
AFX_INLINE UINT AFXAPI HashKey<const CString&>(const CString& key) {
    return gxafx::HashString(key.GetString());
}
template <>
AFX_INLINE UINT AFXAPI HashKey<CString&>(CString& key) {
    return gxafx::HashString(key.GetString());
}

// Whether a stored element equals a searched-for value: operator== by default; strings compare by
// content.
template <class TYPE, class ARG_TYPE>
AFX_INLINE BOOL AFXAPI CompareElements(const TYPE* pElement1, const ARG_TYPE* pElement2) {
    return *pElement1 == *pElement2;
}
template <>
AFX_INLINE BOOL AFXAPI CompareElements<LPCSTR, LPCSTR>(const LPCSTR* pElement1, const LPCSTR* pElement2) {
    return gxafx::SameString(*pElement1, *pElement2);
}
template <>
AFX_INLINE BOOL AFXAPI CompareElements<LPSTR, LPSTR>(const LPSTR* pElement1, const LPSTR* pElement2) {
    return gxafx::SameString(*pElement1, *pElement2);
}

namespace gxafx {

// Raw storage for n objects of T; throws CMemoryException when it cannot be had.
template <class T>
T* AllocRaw(size_t n) {
    if (n > static_cast<size_t>(PTRDIFF_MAX) / sizeof(T)) AfxThrowMemoryException();
    void* p;
    if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
        p = ::operator new(n * sizeof(T), std::align_val_t(alignof(T)), std::nothrow);
    else
        p = ::operator new(n * sizeof(T), std::nothrow);
    if (!p) AfxThrowMemoryException();
    return static_cast<T*>(p);
}
template <class T>
void FreeRaw(T* p) {
    if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
        ::operator delete(static_cast<void*>(p), std::align_val_t(alignof(T)));
    else
        ::operator delete(static_cast<void*>(p));
}

// Value-initialises n objects in raw storage: trivial types are zero-filled, others constructed
// with T() (which zeroes what an implicit constructor leaves). A memset before a constructor would
// not do: the optimiser treats bytes written before an object's lifetime begins as dead.
template <class T>
void ConstructZeroed(T* p, INT_PTR n) {
    if (n <= 0) return;
    if constexpr (std::is_trivially_default_constructible_v<T>) {
        std::memset(static_cast<void*>(p), 0, static_cast<size_t>(n) * sizeof(T));
    } else {
        INT_PTR i = 0;
        try {
            for (; i < n; ++i)
                ::new (static_cast<void*>(p + i)) T();
        } catch (...) {
            while (i > 0)
                p[--i].~T();
            throw;
        }
    }
}
template <class T>
void Destroy(T* p, INT_PTR n) {
    if constexpr (!std::is_trivially_destructible_v<T>) {
        for (INT_PTR i = 0; i < n; ++i)
            p[i].~T();
    }
}

// Fixed-size slots for list nodes and map associations, allocated blockSize at a time. Freed slots
// are reused first; the blocks go back to the heap only all at once.
template <class Node>
class NodePool {
public:
    explicit NodePool(INT_PTR blockSize) : m_blockSize(blockSize) {
        if (blockSize <= 0) AfxThrowInvalidArgException();
    }
    NodePool(const NodePool&) = delete;
    NodePool& operator=(const NodePool&) = delete;
    ~NodePool() { FreeAll(); }

    // Uninitialised storage for one Node.
    void* Alloc() {
        if (!m_free) Grow();
        Slot* s = m_free;
        m_free = s->nextFree;
        return s;
    }
    // Returns the storage of a destroyed Node.
    void Free(void* p) {
        Slot* s = ::new (p) Slot;
        s->nextFree = m_free;
        m_free = s;
    }
    void FreeAll() {
        while (m_blocks) {
            Block* next = m_blocks->next;
            FreeRaw(m_blocks);
            m_blocks = next;
        }
        m_free = nullptr;
    }

private:
    union Slot {
        Slot* nextFree;
        alignas(Node) unsigned char raw[sizeof(Node)];
    };
    // A block: this header, then blockSize slots.
    struct alignas(Slot) Block {
        Block* next;
    };

    void Grow() {
        const size_t headerSlots = (sizeof(Block) + sizeof(Slot) - 1) / sizeof(Slot);
        if (static_cast<size_t>(m_blockSize) > static_cast<size_t>(PTRDIFF_MAX) / sizeof(Slot) - headerSlots)
            AfxThrowMemoryException();
        Slot* mem = AllocRaw<Slot>(headerSlots + static_cast<size_t>(m_blockSize));
        Block* block = ::new (static_cast<void*>(mem)) Block{m_blocks};
        m_blocks = block;
        // Chain the new slots so that they are handed out in address order.
        Slot* first = mem + headerSlots;
        for (INT_PTR i = m_blockSize; i-- > 0;) {
            Slot* s = ::new (static_cast<void*>(first + i)) Slot;
            s->nextFree = m_free;
            m_free = s;
        }
    }

    INT_PTR m_blockSize;
    Block* m_blocks = nullptr;
    Slot* m_free = nullptr;
};

} // namespace gxafx

// ---- CArray -------------------------------------------------------------------------------------
// A growable array. New elements (SetSize, growth past the end) are value-initialised (plain data
// is zero). Every indexed access is bounds-checked and throws CInvalidArgException, as do
// a negative size or count. The growth step is the one given to SetSize, or, when it is 0 (the
// default), an eighth of the current size (at least 4).

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
public:
    CArray() = default;
    CArray(const CArray&) = delete;
    CArray& operator=(const CArray&) = delete;
    ~CArray() override { Clear(); }

    INT_PTR GetSize() const { return m_nSize; }
    INT_PTR GetCount() const { return m_nSize; }
    BOOL IsEmpty() const { return m_nSize == 0; }
    INT_PTR GetUpperBound() const { return m_nSize - 1; }

    // nGrowBy < 0 keeps the current growth step.
    void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1);
    void FreeExtra();
    void RemoveAll() { SetSize(0, -1); }

    const TYPE& GetAt(INT_PTR nIndex) const {
        CheckIndex(nIndex);
        return m_pData[nIndex];
    }
    TYPE& GetAt(INT_PTR nIndex) {
        CheckIndex(nIndex);
        return m_pData[nIndex];
    }
    void SetAt(INT_PTR nIndex, ARG_TYPE newElement) {
        CheckIndex(nIndex);
        m_pData[nIndex] = newElement;
    }
    const TYPE& ElementAt(INT_PTR nIndex) const { return GetAt(nIndex); }
    TYPE& ElementAt(INT_PTR nIndex) { return GetAt(nIndex); }
    const TYPE& operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
    TYPE& operator[](INT_PTR nIndex) { return GetAt(nIndex); }

    const TYPE* GetData() const { return m_pData; }
    TYPE* GetData() { return m_pData; }

    // Sets the element at nIndex, growing the array first when nIndex is past the end.
    void SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement);
    // Appends and returns the new element's index.
    INT_PTR Add(ARG_TYPE newElement) {
        INT_PTR nIndex = m_nSize;
        SetAtGrow(nIndex, newElement);
        return nIndex;
    }
    // Appends a copy of src (which must be another array) and returns the index of its first element.
    INT_PTR Append(const CArray& src);
    void Copy(const CArray& src);

    // Inserts nCount copies at nIndex (past the end: the array grows to reach it).
    void InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount = 1);
    // Inserts the elements of pNewArray at nStartIndex.
    void InsertAt(INT_PTR nStartIndex, CArray* pNewArray);
    void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1);

protected:
    TYPE* m_pData = nullptr;
    INT_PTR m_nSize = 0;
    INT_PTR m_nMaxSize = 0;
    INT_PTR m_nGrowBy = 0;

private:
    void CheckIndex(INT_PTR nIndex) const {
        if (nIndex < 0 || nIndex >= m_nSize) AfxThrowInvalidArgException();
    }
    bool Owns(const void* p) const {
        auto a = reinterpret_cast<uintptr_t>(p);
        auto b = reinterpret_cast<uintptr_t>(m_pData);
        return m_pData && a >= b && a < b + static_cast<uintptr_t>(m_nMaxSize) * sizeof(TYPE);
    }
    void Clear() {
        if (m_pData) {
            gxafx::Destroy(m_pData, m_nSize);
            gxafx::FreeRaw(m_pData);
        }
        m_pData = nullptr;
        m_nSize = m_nMaxSize = 0;
    }
    // Moves the elements into new storage of nNewMax elements.
    void Reallocate(INT_PTR nNewMax) {
        TYPE* pNewData = gxafx::AllocRaw<TYPE>(static_cast<size_t>(nNewMax));
        if (m_nSize > 0) {
            if constexpr (std::is_trivially_copyable_v<TYPE>) {
                std::memcpy(static_cast<void*>(pNewData), static_cast<const void*>(m_pData),
                            static_cast<size_t>(m_nSize) * sizeof(TYPE));
            } else {
                for (INT_PTR i = 0; i < m_nSize; ++i) {
                    ::new (static_cast<void*>(pNewData + i)) TYPE(std::move(m_pData[i]));
                    m_pData[i].~TYPE();
                }
            }
        }
        if (m_pData) gxafx::FreeRaw(m_pData);
        m_pData = pNewData;
        m_nMaxSize = nNewMax;
    }
};

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::SetSize(INT_PTR nNewSize, INT_PTR nGrowBy) {
    if (nNewSize < 0) AfxThrowInvalidArgException();
    if (nGrowBy >= 0) m_nGrowBy = nGrowBy;

    if (nNewSize == 0) {
        Clear();
    } else if (nNewSize <= m_nMaxSize) {
        if (nNewSize > m_nSize)
            gxafx::ConstructZeroed(m_pData + m_nSize, nNewSize - m_nSize);
        else
            gxafx::Destroy(m_pData + nNewSize, m_nSize - nNewSize);
        m_nSize = nNewSize;
    } else {
        INT_PTR nNewMax;
        if (!m_pData) {
            nNewMax = nNewSize > m_nGrowBy ? nNewSize : m_nGrowBy;
        } else {
            INT_PTR nStep = m_nGrowBy;
            if (nStep == 0) {
                nStep = m_nSize / 8;
                if (nStep < 4) nStep = 4;
            }
            if (nNewSize - m_nMaxSize >= nStep)
                nNewMax = nNewSize;
            else if (__builtin_add_overflow(m_nMaxSize, nStep, &nNewMax))
                AfxThrowMemoryException();
        }
        Reallocate(nNewMax);
        gxafx::ConstructZeroed(m_pData + m_nSize, nNewSize - m_nSize);
        m_nSize = nNewSize;
    }
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::FreeExtra() {
    if (m_nSize == m_nMaxSize) return;
    if (m_nSize == 0)
        Clear();
    else
        Reallocate(m_nSize);
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement) {
    if (nIndex < 0) AfxThrowInvalidArgException();
    if (nIndex == INTPTR_MAX) AfxThrowMemoryException();
    if (nIndex >= m_nSize) {
        if (nIndex >= m_nMaxSize && Owns(&newElement)) {
            // The value lives in storage that growing frees: copy it first.
            TYPE copy(newElement);
            SetSize(nIndex + 1, -1);
            m_pData[nIndex] = std::move(copy);
            return;
        }
        SetSize(nIndex + 1, -1);
    }
    m_pData[nIndex] = newElement;
}

template <class TYPE, class ARG_TYPE>
INT_PTR CArray<TYPE, ARG_TYPE>::Append(const CArray& src) {
    if (this == &src) AfxThrowInvalidArgException();
    INT_PTR nOldSize = m_nSize;
    SetSize(m_nSize + src.m_nSize, -1);
    for (INT_PTR i = 0; i < src.m_nSize; ++i)
        m_pData[nOldSize + i] = src.m_pData[i];
    return nOldSize;
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::Copy(const CArray& src) {
    if (this == &src) return;
    SetSize(src.m_nSize, -1);
    for (INT_PTR i = 0; i < src.m_nSize; ++i)
        m_pData[i] = src.m_pData[i];
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount) {
    if (nIndex < 0 || nCount <= 0) AfxThrowInvalidArgException();
    if (Owns(&newElement)) {
        // The value lives in this array, which moves its elements: insert a copy.
        TYPE copy(newElement);
        InsertAt(nIndex, copy, nCount);
        return;
    }
    INT_PTR nEnd;
    if (__builtin_add_overflow(nIndex >= m_nSize ? nIndex : m_nSize, nCount, &nEnd))
        AfxThrowMemoryException();
    if (nIndex >= m_nSize) {
        SetSize(nEnd, -1);
    } else {
        INT_PTR nOldSize = m_nSize;
        SetSize(nEnd, -1);
        for (INT_PTR i = nOldSize; i-- > nIndex;)
            m_pData[i + nCount] = std::move(m_pData[i]);
    }
    for (INT_PTR i = 0; i < nCount; ++i)
        m_pData[nIndex + i] = newElement;
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::InsertAt(INT_PTR nStartIndex, CArray* pNewArray) {
    if (!pNewArray || nStartIndex < 0) AfxThrowInvalidArgException();
    if (pNewArray == this) {
        CArray copy;
        copy.Copy(*this);
        InsertAt(nStartIndex, &copy);
        return;
    }
    INT_PTR nCount = pNewArray->GetSize();
    if (nCount == 0) return;
    InsertAt(nStartIndex, pNewArray->GetAt(0), nCount);
    for (INT_PTR i = 1; i < nCount; ++i)
        m_pData[nStartIndex + i] = pNewArray->m_pData[i];
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::RemoveAt(INT_PTR nIndex, INT_PTR nCount) {
    if (nIndex < 0 || nCount < 0 || nIndex > m_nSize || nCount > m_nSize - nIndex)
        AfxThrowInvalidArgException();
    if (nCount == 0) return;
    for (INT_PTR i = nIndex + nCount; i < m_nSize; ++i)
        m_pData[i - nCount] = std::move(m_pData[i]);
    gxafx::Destroy(m_pData + m_nSize - nCount, nCount);
    m_nSize -= nCount;
}

// ---- CList --------------------------------------------------------------------------------------
// A doubly linked list whose nodes come from blocks of nBlockSize (default 10). Reading the head or
// tail of an empty list, removing from it, or using a null position throws CInvalidArgException.

template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject {
protected:
    struct CNode {
        CNode* pNext;
        CNode* pPrev;
        TYPE data;
    };

public:
    explicit CList(INT_PTR nBlockSize = 10) : m_pool(nBlockSize) {}
    CList(const CList&) = delete;
    CList& operator=(const CList&) = delete;
    ~CList() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    TYPE& GetHead() { return NonEmpty(m_pNodeHead)->data; }
    const TYPE& GetHead() const { return NonEmpty(m_pNodeHead)->data; }
    TYPE& GetTail() { return NonEmpty(m_pNodeTail)->data; }
    const TYPE& GetTail() const { return NonEmpty(m_pNodeTail)->data; }

    TYPE RemoveHead() {
        CNode* pOld = NonEmpty(m_pNodeHead);
        TYPE value(std::move(pOld->data));
        Unlink(pOld);
        FreeNode(pOld);
        return value;
    }
    TYPE RemoveTail() {
        CNode* pOld = NonEmpty(m_pNodeTail);
        TYPE value(std::move(pOld->data));
        Unlink(pOld);
        FreeNode(pOld);
        return value;
    }

    POSITION AddHead(ARG_TYPE newElement) { return Pos(Link(NewNode(newElement), nullptr, m_pNodeHead)); }
    POSITION AddTail(ARG_TYPE newElement) { return Pos(Link(NewNode(newElement), m_pNodeTail, nullptr)); }
    // Adds the elements of pNewList, in their order, before the head / after the tail. A list may be
    // added to itself.
    void AddHead(CList* pNewList);
    void AddTail(CList* pNewList);

    void RemoveAll();

    POSITION GetHeadPosition() const { return Pos(m_pNodeHead); }
    POSITION GetTailPosition() const { return Pos(m_pNodeTail); }
    // The element at rPosition; rPosition moves to the next / previous one (null past the end).
    TYPE& GetNext(POSITION& rPosition) {
        CNode* pNode = Node(rPosition);
        rPosition = Pos(pNode->pNext);
        return pNode->data;
    }
    const TYPE& GetNext(POSITION& rPosition) const {
        CNode* pNode = Node(rPosition);
        rPosition = Pos(pNode->pNext);
        return pNode->data;
    }
    TYPE& GetPrev(POSITION& rPosition) {
        CNode* pNode = Node(rPosition);
        rPosition = Pos(pNode->pPrev);
        return pNode->data;
    }
    const TYPE& GetPrev(POSITION& rPosition) const {
        CNode* pNode = Node(rPosition);
        rPosition = Pos(pNode->pPrev);
        return pNode->data;
    }

    TYPE& GetAt(POSITION position) { return Node(position)->data; }
    const TYPE& GetAt(POSITION position) const { return Node(position)->data; }
    void SetAt(POSITION pos, ARG_TYPE newElement) { Node(pos)->data = newElement; }
    void RemoveAt(POSITION position) {
        CNode* pNode = Node(position);
        Unlink(pNode);
        FreeNode(pNode);
    }

    // A null position inserts at the head / tail.
    POSITION InsertBefore(POSITION position, ARG_TYPE newElement) {
        if (!position) return AddHead(newElement);
        CNode* pAt = Node(position);
        return Pos(Link(NewNode(newElement), pAt->pPrev, pAt));
    }
    POSITION InsertAfter(POSITION position, ARG_TYPE newElement) {
        if (!position) return AddTail(newElement);
        CNode* pAt = Node(position);
        return Pos(Link(NewNode(newElement), pAt, pAt->pNext));
    }

    // The first element equal to searchValue (CompareElements) after startAfter (null: from the head).
    POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const;
    // The position of the nIndex-th element, null when out of range.
    POSITION FindIndex(INT_PTR nIndex) const;

protected:
    CNode* m_pNodeHead = nullptr;
    CNode* m_pNodeTail = nullptr;
    INT_PTR m_nCount = 0;

private:
    static POSITION Pos(CNode* pNode) { return reinterpret_cast<POSITION>(pNode); }
    static CNode* Node(POSITION pos) {
        if (!pos || pos == BEFORE_START_POSITION) AfxThrowInvalidArgException();
        return reinterpret_cast<CNode*>(pos);
    }
    static CNode* NonEmpty(CNode* pNode) {
        if (!pNode) AfxThrowInvalidArgException();
        return pNode;
    }
    CNode* NewNode(ARG_TYPE value) {
        void* p = m_pool.Alloc();
        CNode* pNode;
        try {
            pNode = ::new (p) CNode{nullptr, nullptr, value};
        } catch (...) {
            m_pool.Free(p);
            throw;
        }
        ++m_nCount;
        return pNode;
    }
    void FreeNode(CNode* pNode) {
        pNode->~CNode();
        m_pool.Free(pNode);
        if (--m_nCount == 0) RemoveAll();
    }
    CNode* Link(CNode* pNode, CNode* pPrev, CNode* pNext) {
        pNode->pPrev = pPrev;
        pNode->pNext = pNext;
        (pPrev ? pPrev->pNext : m_pNodeHead) = pNode;
        (pNext ? pNext->pPrev : m_pNodeTail) = pNode;
        return pNode;
    }
    void Unlink(CNode* pNode) {
        (pNode->pPrev ? pNode->pPrev->pNext : m_pNodeHead) = pNode->pNext;
        (pNode->pNext ? pNode->pNext->pPrev : m_pNodeTail) = pNode->pPrev;
    }

    gxafx::NodePool<CNode> m_pool;
};

template <class TYPE, class ARG_TYPE>
void CList<TYPE, ARG_TYPE>::AddHead(CList* pNewList) {
    if (!pNewList) AfxThrowInvalidArgException();
    // Walk a fixed count backwards from the tail so that adding a list to itself ends.
    CNode* pNode = pNewList->m_pNodeTail;
    for (INT_PTR n = pNewList->m_nCount; n > 0; --n) {
        CNode* pPrev = pNode->pPrev;
        AddHead(pNode->data);
        pNode = pPrev;
    }
}

template <class TYPE, class ARG_TYPE>
void CList<TYPE, ARG_TYPE>::AddTail(CList* pNewList) {
    if (!pNewList) AfxThrowInvalidArgException();
    CNode* pNode = pNewList->m_pNodeHead;
    for (INT_PTR n = pNewList->m_nCount; n > 0; --n) {
        CNode* pNext = pNode->pNext;
        AddTail(pNode->data);
        pNode = pNext;
    }
}

template <class TYPE, class ARG_TYPE>
void CList<TYPE, ARG_TYPE>::RemoveAll() {
    for (CNode* pNode = m_pNodeHead; pNode;) {
        CNode* pNext = pNode->pNext;
        pNode->~CNode();
        pNode = pNext;
    }
    m_pNodeHead = m_pNodeTail = nullptr;
    m_nCount = 0;
    m_pool.FreeAll();
}

template <class TYPE, class ARG_TYPE>
POSITION CList<TYPE, ARG_TYPE>::Find(ARG_TYPE searchValue, POSITION startAfter) const {
    CNode* pNode = startAfter ? Node(startAfter)->pNext : m_pNodeHead;
    for (; pNode; pNode = pNode->pNext) {
        if (CompareElements(&pNode->data, &searchValue)) return Pos(pNode);
    }
    return nullptr;
}

template <class TYPE, class ARG_TYPE>
POSITION CList<TYPE, ARG_TYPE>::FindIndex(INT_PTR nIndex) const {
    if (nIndex < 0 || nIndex >= m_nCount) return nullptr;
    CNode* pNode = m_pNodeHead;
    while (nIndex-- > 0)
        pNode = pNode->pNext;
    return Pos(pNode);
}

// ---- CMap ---------------------------------------------------------------------------------------
// A hash map: a table of buckets (default 17), each a chain of associations allocated nBlockSize at
// a time (default 10). A key's bucket is HashKey<ARG_KEY>(key) modulo the table size; keys match
// through CompareElements. A new key's association goes to the head of its bucket's chain; setting an
// existing key replaces its value in place. Iteration runs through the buckets in order and each
// chain from its head, that is, newest first. Removing the last association frees the table (its
// size is kept).

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject {
public:
    class CPair {
    public:
        const KEY key;
        VALUE value;

    protected:
        explicit CPair(ARG_KEY keyval) : key(keyval), value() {}
    };

protected:
    class CAssoc : public CPair {
        friend class CMap;
        CAssoc* pNext = nullptr;
        UINT nHashValue = 0;

    public:
        explicit CAssoc(ARG_KEY keyval) : CPair(keyval) {}
    };

public:
    explicit CMap(INT_PTR nBlockSize = 10) : m_pool(nBlockSize) {}
    CMap(const CMap&) = delete;
    CMap& operator=(const CMap&) = delete;
    ~CMap() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }
    UINT GetHashTableSize() const { return m_nHashTableSize; }

    BOOL Lookup(ARG_KEY key, VALUE& rValue) const {
        UINT nBucket, nHash;
        CAssoc* pAssoc = GetAssocAt(key, nBucket, nHash);
        if (!pAssoc) return FALSE;
        rValue = pAssoc->value;
        return TRUE;
    }
    const CPair* PLookup(ARG_KEY key) const {
        UINT nBucket, nHash;
        return GetAssocAt(key, nBucket, nHash);
    }
    CPair* PLookup(ARG_KEY key) {
        UINT nBucket, nHash;
        return GetAssocAt(key, nBucket, nHash);
    }

    // The value of key, added (value-initialised: zero for plain data) when the key is new.
    VALUE& operator[](ARG_KEY key);
    void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }
    BOOL RemoveKey(ARG_KEY key);
    void RemoveAll();

    POSITION GetStartPosition() const { return m_nCount == 0 ? nullptr : BEFORE_START_POSITION; }
    void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const;
    const CPair* PGetFirstAssoc() const { return FirstAssoc(); }
    CPair* PGetFirstAssoc() { return FirstAssoc(); }
    const CPair* PGetNextAssoc(const CPair* pAssoc) const { return NextAssoc(pAssoc); }
    CPair* PGetNextAssoc(const CPair* pAssoc) { return NextAssoc(pAssoc); }

    // Sets the number of buckets (0 throws CInvalidArgException); the table is made now or, when
    // bAllocNow is FALSE, at the first insertion. A map that already holds associations keeps them:
    // they are moved into the new buckets in their iteration order, each appended to its new chain,
    // so associations that share a new bucket keep their relative order.
    void InitHashTable(UINT hashSize, BOOL bAllocNow = TRUE);

protected:
    CAssoc** m_pHashTable = nullptr;
    UINT m_nHashTableSize = 17;
    INT_PTR m_nCount = 0;

private:
    CAssoc* GetAssocAt(ARG_KEY key, UINT& nBucket, UINT& nHash) const {
        nHash = HashKey<ARG_KEY>(key);
        nBucket = nHash % m_nHashTableSize;
        if (!m_pHashTable) return nullptr;
        for (CAssoc* pAssoc = m_pHashTable[nBucket]; pAssoc; pAssoc = pAssoc->pNext) {
            if (pAssoc->nHashValue == nHash && CompareElements(&pAssoc->key, &key)) return pAssoc;
        }
        return nullptr;
    }
    CAssoc* FirstAssoc() const {
        if (!m_pHashTable) return nullptr;
        for (UINT b = 0; b < m_nHashTableSize; ++b) {
            if (m_pHashTable[b]) return m_pHashTable[b];
        }
        return nullptr;
    }
    CAssoc* NextAssoc(const CPair* pPair) const {
        if (!pPair) AfxThrowInvalidArgException();
        const CAssoc* pAssoc = static_cast<const CAssoc*>(pPair);
        if (pAssoc->pNext) return pAssoc->pNext;
        for (UINT b = pAssoc->nHashValue % m_nHashTableSize + 1; b < m_nHashTableSize; ++b) {
            if (m_pHashTable[b]) return m_pHashTable[b];
        }
        return nullptr;
    }
    static CAssoc** NewTable(UINT size) {
        CAssoc** table = gxafx::AllocRaw<CAssoc*>(size);
        std::memset(static_cast<void*>(table), 0, size * sizeof(CAssoc*));
        return table;
    }
    void FreeAssoc(CAssoc* pAssoc) {
        pAssoc->~CAssoc();
        m_pool.Free(pAssoc);
        if (--m_nCount == 0) RemoveAll();
    }

    gxafx::NodePool<CAssoc> m_pool;
};

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
VALUE& CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::operator[](ARG_KEY key) {
    UINT nBucket, nHash;
    CAssoc* pAssoc = GetAssocAt(key, nBucket, nHash);
    if (!pAssoc) {
        if (!m_pHashTable) m_pHashTable = NewTable(m_nHashTableSize);
        void* p = m_pool.Alloc();
        try {
            pAssoc = ::new (p) CAssoc(key);
        } catch (...) {
            m_pool.Free(p);
            if (m_nCount == 0) RemoveAll();
            throw;
        }
        ++m_nCount;
        pAssoc->nHashValue = nHash;
        pAssoc->pNext = m_pHashTable[nBucket];
        m_pHashTable[nBucket] = pAssoc;
    }
    return pAssoc->value;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
BOOL CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::RemoveKey(ARG_KEY key) {
    if (!m_pHashTable) return FALSE;
    UINT nHash = HashKey<ARG_KEY>(key);
    CAssoc** ppPrev = &m_pHashTable[nHash % m_nHashTableSize];
    for (CAssoc* pAssoc = *ppPrev; pAssoc; pAssoc = *ppPrev) {
        if (pAssoc->nHashValue == nHash && CompareElements(&pAssoc->key, &key)) {
            *ppPrev = pAssoc->pNext;
            FreeAssoc(pAssoc);
            return TRUE;
        }
        ppPrev = &pAssoc->pNext;
    }
    return FALSE;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::RemoveAll() {
    if (m_pHashTable) {
        for (UINT b = 0; b < m_nHashTableSize; ++b) {
            for (CAssoc* pAssoc = m_pHashTable[b]; pAssoc;) {
                CAssoc* pNext = pAssoc->pNext;
                pAssoc->~CAssoc();
                pAssoc = pNext;
            }
        }
        gxafx::FreeRaw(m_pHashTable);
        m_pHashTable = nullptr;
    }
    m_nCount = 0;
    m_pool.FreeAll();
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::GetNextAssoc(POSITION& rNextPosition, KEY& rKey,
                                                        VALUE& rValue) const {
    CAssoc* pAssoc;
    if (rNextPosition == BEFORE_START_POSITION)
        pAssoc = FirstAssoc();
    else
        pAssoc = reinterpret_cast<CAssoc*>(rNextPosition);
    if (!pAssoc) AfxThrowInvalidArgException();
    rNextPosition = reinterpret_cast<POSITION>(NextAssoc(pAssoc));
    rKey = pAssoc->key;
    rValue = pAssoc->value;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::InitHashTable(UINT hashSize, BOOL bAllocNow) {
    if (hashSize == 0) AfxThrowInvalidArgException();
    if (m_nCount == 0) {
        if (m_pHashTable) {
            gxafx::FreeRaw(m_pHashTable);
            m_pHashTable = nullptr;
        }
        if (bAllocNow) m_pHashTable = NewTable(hashSize);
        m_nHashTableSize = hashSize;
        return;
    }
    CAssoc** pNewTable = NewTable(hashSize);
    // The current tail of each new chain, so that appending stays linear.
    CAssoc** pTails = nullptr;
    try {
        pTails = NewTable(hashSize);
    } catch (...) {
        gxafx::FreeRaw(pNewTable);
        throw;
    }
    for (UINT b = 0; b < m_nHashTableSize; ++b) {
        for (CAssoc* pAssoc = m_pHashTable[b]; pAssoc;) {
            CAssoc* pNext = pAssoc->pNext;
            UINT nBucket = pAssoc->nHashValue % hashSize;
            pAssoc->pNext = nullptr;
            (pTails[nBucket] ? pTails[nBucket]->pNext : pNewTable[nBucket]) = pAssoc;
            pTails[nBucket] = pAssoc;
            pAssoc = pNext;
        }
    }
    gxafx::FreeRaw(pTails);
    gxafx::FreeRaw(m_pHashTable);
    m_pHashTable = pNewTable;
    m_nHashTableSize = hashSize;
}

#ifdef GX_AFXTEMPL_FIRST
#undef GX_AFXTEMPL_FIRST
#include "afxcoll.h"
#endif
