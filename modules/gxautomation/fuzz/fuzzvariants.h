// VARIANTs of any shape made from fuzz bytes, for the automation objects' array and argument readers:
// a scalar, a one- to three-dimensional array of any element type and bounds (its declared element
// type sometimes not its own), by value or by reference, VARIANT elements that nest or refer to one
// another.
#pragma once

#include <oleauto.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

namespace fuzzvariants {

// The bytes, read front to back; zeros once they run out.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    double Double() {
        double d = 0;
        uint8_t b[8];
        for (uint8_t& x : b)
            x = Byte();
        std::memcpy(&d, b, sizeof d);
        return d;
    }
    bool Empty() const { return m_at >= m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

constexpr VARTYPE kElementTypes[] = {VT_R8, VT_R4, VT_I4, VT_I2, VT_UI1, VT_VARIANT, VT_BSTR, VT_BOOL, VT_I1,
                                     VT_UI4, VT_ERROR, VT_DISPATCH, VT_EMPTY, VT_NULL};
constexpr size_t kMaxElements = 64; // arrays stay small: the readers look at their first values

// Storage the VARIANTs refer to: kept until the run ends.
struct Pool {
    std::vector<double> doubles = std::vector<double>(16);
    std::vector<VARIANT> variants = std::vector<VARIANT>(8);
    std::vector<SAFEARRAY*> arrays;
    ~Pool() {
        for (VARIANT& v : variants)
            VariantClear(&v);
        for (SAFEARRAY* a : arrays)
            SafeArrayDestroy(a);
    }
};

inline void FillScalar(Reader& r, VARIANT* v, Pool& pool, int depth);

inline SAFEARRAY* MakeArray(Reader& r, Pool& pool, VARTYPE* element, int depth) {
    *element = kElementTypes[r.Byte() % std::size(kElementTypes)];
    const UINT dims = 1 + r.Byte() % 3;
    SAFEARRAYBOUND bounds[3];
    size_t total = 1;
    for (UINT d = 0; d < dims; ++d) {
        bounds[d].cElements = r.Byte() % 18;
        bounds[d].lLbound = LONG(int8_t(r.Byte()));
        total *= bounds[d].cElements;
    }
    if (total > kMaxElements) return nullptr;
    SAFEARRAY* a = SafeArrayCreate(*element == VT_EMPTY || *element == VT_NULL ? VT_VARIANT : *element, dims, bounds);
    if (!a) return nullptr;
    pool.arrays.push_back(a);
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(a, &data))) return a;
    const ULONG size = SafeArrayGetElemsize(a);
    for (size_t k = 0; k < total; ++k) {
        auto* slot = static_cast<uint8_t*>(data) + k * size;
        VARTYPE vt = VT_EMPTY;
        SafeArrayGetVartype(a, &vt);
        if (vt == VT_VARIANT) {
            FillScalar(r, reinterpret_cast<VARIANT*>(slot), pool, depth + 1);
        } else if (vt != VT_BSTR && vt != VT_DISPATCH && vt != VT_UNKNOWN) {
            for (ULONG b = 0; b < size; ++b)
                slot[b] = r.Byte();
        }
    }
    SafeArrayUnaccessData(a);
    // The declared element type may differ from the array's own.
    if (r.Byte() % 8 == 0) *element = kElementTypes[r.Byte() % std::size(kElementTypes)];
    return a;
}

// A VARIANT of a kind chosen by the bytes. Values it owns are cleared with the array or pool holding it.
inline void FillScalar(Reader& r, VARIANT* v, Pool& pool, int depth) {
    VariantInit(v);
    switch (r.Byte() % 12) {
    case 0: v->vt = VT_R8; v->dblVal = r.Double(); break;
    case 1: v->vt = VT_I4; v->lVal = LONG(r.Byte()) - 128; break;
    case 2: v->vt = VT_BOOL; v->boolVal = r.Byte() & 1 ? VARIANT_TRUE : VARIANT_FALSE; break;
    case 3: v->vt = VT_BYREF | VT_R8; v->pdblVal = &pool.doubles[r.Byte() % pool.doubles.size()]; break;
    case 4: // a reference to another VARIANT of the pool (it may refer back)
        if (depth < 4) {
            v->vt = VT_BYREF | VT_VARIANT;
            v->pvarVal = &pool.variants[r.Byte() % pool.variants.size()];
        }
        break;
    case 5: v->vt = VT_ERROR; v->scode = r.Byte() & 1 ? DISP_E_PARAMNOTFOUND : DISP_E_MEMBERNOTFOUND; break;
    case 6: v->vt = VT_BSTR; v->bstrVal = nullptr; break;
    case 7: v->vt = VT_R4; v->fltVal = float(r.Byte()); break;
    case 8: v->vt = VT_UI1; v->bVal = r.Byte(); break;
    case 9: v->vt = VT_BYREF | VT_VARIANT; v->pvarVal = nullptr; break;
    case 10: { // a plain type without storage of its own
        const VARTYPE vt = VARTYPE(r.Byte() % 22);
        const bool owns = vt == VT_BSTR || vt == VT_DISPATCH || vt == VT_VARIANT || vt == VT_UNKNOWN ||
                          vt == VT_DECIMAL;
        v->vt = owns ? VARTYPE(VT_EMPTY) : vt;
        v->llVal = 0;
        break;
    }
    default: break; // VT_EMPTY
    }
}

// The top-level VARIANT: an array (by value or reference), or a scalar.
inline void MakeArgument(Reader& r, VARIANT* v, Pool& pool, SAFEARRAY** held) {
    VariantInit(v);
    const uint8_t kind = r.Byte() % 4;
    if (kind == 0) {
        FillScalar(r, v, pool, 0);
        return;
    }
    VARTYPE element = VT_R8;
    SAFEARRAY* a = MakeArray(r, pool, &element, 0);
    *held = a;
    if (kind == 1) {
        v->vt = VT_ARRAY | element;
        v->parray = a;
    } else {
        v->vt = VT_BYREF | VT_ARRAY | element;
        v->pparray = held;
    }
}

} // namespace fuzzvariants
