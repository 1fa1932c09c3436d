// CContainerGr: an ordered list of model objects that it owns.
#pragma once

#include "model/commongr.h"

#include <afxcoll.h>

// The elements are CCommonGr pointers stored as void*. Clearing or destroying the container deletes
// every element; copying one container into another clones every element of the source; adding an
// object appends a clone of it (the caller keeps its own object).
class CContainerGr : public CPtrArray {
public:
    CContainerGr() = default;
    // A container of clones of the other's elements.
    CContainerGr(const CContainerGr& other);
    // Deletes the elements, then appends a clone of every element of `other` in order.
    CContainerGr& operator=(const CContainerGr& other);
    ~CContainerGr() override;

    // Deletes every element and empties the array.
    void Clear();
    // The same as Clear: the elements are owned, so emptying the list deletes them.
    void RemoveAll() { Clear(); }
    // Appends a clone of `object` and answers its index.
    INT_PTR Add(const CCommonGr& object);
    // Appends `object` itself: the container owns it from now on (null is refused with
    // CInvalidArgException).
    INT_PTR Adopt(CCommonGr* object);
    // Removes element `index` without deleting it and hands it to the caller; an index outside the
    // array throws CInvalidArgException.
    CCommonGr* Detach(INT_PTR index);

    // Element `index`; an index outside the array throws CInvalidArgException.
    CCommonGr* GetItem(INT_PTR index) const { return static_cast<CCommonGr*>(GetAt(index)); }
};
