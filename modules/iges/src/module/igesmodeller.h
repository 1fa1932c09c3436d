// The host modeller's IGES objects held for one conversion: given back with Release (1) however the
// conversion ends.
#pragma once

#include <memory>

struct CModellerRelease {
    template <class T>
    void operator()(T* object) const {
        object->Release(1);
    }
};

template <class T>
using CModellerHeld = std::unique_ptr<T, CModellerRelease>;
