/*
 * Holds model objects that it owns: Add stores a clone and Adopt the object itself, Clear deletes
 * them all, and Detach hands one back to the caller to delete.
 */
#include "model/containergr.h"

#include <memory>

CContainerGr::CContainerGr(const CContainerGr& other) : CPtrArray() {
    *this = other;
}

CContainerGr& CContainerGr::operator=(const CContainerGr& other) {
    // Without this test, Clear would delete the very objects about to be copied.
    if (this == &other) return *this;
    Clear();
    const INT_PTR count = other.GetSize();
    for (INT_PTR i = 0; i < count; ++i)
        Add(*other.GetItem(i));
    return *this;
}

CContainerGr::~CContainerGr() {
    Clear();
}

void CContainerGr::Clear() {
    const INT_PTR count = GetSize();
    for (INT_PTR i = 0; i < count; ++i)
        delete static_cast<CCommonGr*>(GetAt(i));
    CPtrArray::RemoveAll();
}

INT_PTR CContainerGr::Add(const CCommonGr& object) {
    std::unique_ptr<CCommonGr> copy(object.Clone());
    // The array can throw while it grows, so the clone is released only once it is stored.
    const INT_PTR index = CPtrArray::Add(copy.get());
    copy.release();
    return index;
}

INT_PTR CContainerGr::Adopt(CCommonGr* object) {
    if (!object) AfxThrowInvalidArgException();
    return CPtrArray::Add(object);
}

CCommonGr* CContainerGr::Detach(INT_PTR index) {
    CCommonGr* object = GetItem(index);
    RemoveAt(index);
    return object;
}
