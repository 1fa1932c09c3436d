// The non-template collections: arrays, lists and maps of fixed element types, each with its own
// run-time class and the semantics of the template it is built on (afxtempl.h).
#pragma once

#include "afx.h"
#include "afxtempl.h"

// ---- arrays -------------------------------------------------------------------------------------

class GX_API CByteArray : public CArray<BYTE, BYTE> {
    // Gives the class a run-time class of its own, distinct from the template's; it needs one
    // matching IMPLEMENT_DYNAMIC in a source file, or the program fails to link.
    DECLARE_DYNAMIC(CByteArray)
};
// Elements pass by value as 16 bits, so a wider integer is cut without an error: 70000 is stored
// as 4464.
class GX_API CWordArray : public CArray<WORD, WORD> {
    DECLARE_DYNAMIC(CWordArray)
};
class GX_API CDWordArray : public CArray<DWORD, DWORD> {
    DECLARE_DYNAMIC(CDWordArray)
};
class GX_API CUIntArray : public CArray<UINT, UINT> {
    DECLARE_DYNAMIC(CUIntArray)
};
// Holds bare addresses: removing an element does not free what it points to, and the caller must
// cast back to the type that was put in.
class GX_API CPtrArray : public CArray<void*, void*> {
    DECLARE_DYNAMIC(CPtrArray)
};
class GX_API CObArray : public CArray<CObject*, CObject*> {
    DECLARE_DYNAMIC(CObArray)
};
// Elements are CString objects held by the array; the const reference argument type spares a
// temporary copy on each call.
class GX_API CStringArray : public CArray<CString, const CString&> {
    DECLARE_DYNAMIC(CStringArray)
};

// ---- lists --------------------------------------------------------------------------------------

class GX_API CPtrList : public CList<void*, void*> {
    DECLARE_DYNAMIC(CPtrList)
public:
    // Constructors are not inherited, so the block size, the number of nodes allocated at a time,
    // is forwarded by hand; explicit keeps an integer from silently becoming a list.
    explicit CPtrList(INT_PTR nBlockSize = 10) : CList<void*, void*>(nBlockSize) {}
};
class GX_API CObList : public CList<CObject*, CObject*> {
    DECLARE_DYNAMIC(CObList)
public:
    explicit CObList(INT_PTR nBlockSize = 10) : CList<CObject*, CObject*>(nBlockSize) {}
};
class GX_API CStringList : public CList<CString, const CString&> {
    DECLARE_DYNAMIC(CStringList)
public:
    explicit CStringList(INT_PTR nBlockSize = 10) : CList<CString, const CString&>(nBlockSize) {}
};

// ---- maps ---------------------------------------------------------------------------------------
// String keys hash as HashKey<LPCSTR>, pointer and word keys as HashKey of the integer value.

class GX_API CMapStringToString : public CMap<CString, LPCSTR, CString, LPCSTR> {
    DECLARE_DYNAMIC(CMapStringToString)
public:
    explicit CMapStringToString(INT_PTR nBlockSize = 10)
        : CMap<CString, LPCSTR, CString, LPCSTR>(nBlockSize) {}
};
class GX_API CMapStringToPtr : public CMap<CString, LPCSTR, void*, void*> {
    DECLARE_DYNAMIC(CMapStringToPtr)
public:
    explicit CMapStringToPtr(INT_PTR nBlockSize = 10) : CMap<CString, LPCSTR, void*, void*>(nBlockSize) {}
};
class GX_API CMapStringToOb : public CMap<CString, LPCSTR, CObject*, CObject*> {
    DECLARE_DYNAMIC(CMapStringToOb)
public:
    explicit CMapStringToOb(INT_PTR nBlockSize = 10)
        : CMap<CString, LPCSTR, CObject*, CObject*>(nBlockSize) {}
};
// Keys match by address, not by content: equal texts in two buffers are two keys.
class GX_API CMapPtrToPtr : public CMap<void*, void*, void*, void*> {
    DECLARE_DYNAMIC(CMapPtrToPtr)
public:
    explicit CMapPtrToPtr(INT_PTR nBlockSize = 10) : CMap<void*, void*, void*, void*>(nBlockSize) {}
};
// A key is narrowed to 16 bits before hashing, so 0x10001 finds the entry of 1.
class GX_API CMapWordToPtr : public CMap<WORD, WORD, void*, void*> {
    DECLARE_DYNAMIC(CMapWordToPtr)
public:
    explicit CMapWordToPtr(INT_PTR nBlockSize = 10) : CMap<WORD, WORD, void*, void*>(nBlockSize) {}
};
