// Drives the array and Concat readers of the matrix objects: the bytes make a VARIANT (a scalar, a one-
// or two-dimensional array of any element type and bounds, by reference, VARIANT elements that nest or
// refer to one another) and hand it to SetArray and GetArray of a Matrix and of a graphic's
// coordinate-system matrix, and to the Concat argument of Translate. No crash or leak; a failing
// SetArray or Translate leaves the matrix as it was.
#include "application.h"
#include "grfobj.h"
#include "matobj.h"

#include <gx_fuzz.h>
#include <hostapp.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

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
constexpr size_t kMaxElements = 64; // the readers look at 16 at most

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

void FillScalar(Reader& r, VARIANT* v, Pool& pool, int depth);

SAFEARRAY* MakeArray(Reader& r, Pool& pool, VARTYPE* element, int depth) {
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
void FillScalar(Reader& r, VARIANT* v, Pool& pool, int depth) {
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
void MakeArgument(Reader& r, VARIANT* v, Pool& pool, SAFEARRAY** held) {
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

struct Session {
    IApplication* app = nullptr;
    CApplicationObject* object = nullptr;
    Session() {
        const std::string home = (std::filesystem::temp_directory_path() / "gx-fuzz-matrix").string();
        std::filesystem::create_directories(home);
        HostSetHomeDir(home);
        HostMeterSetQuiet(true);
        IUnknown* unk = nullptr;
        if (FAILED(HookApplication(nullptr, IID_IUnknown, &unk, AppGetCurrentApp()))) std::abort();
        unk->QueryInterface(IID_IApplication, reinterpret_cast<void**>(&app));
        unk->Release();
        object = GetApplicationObject(FALSE);
    }
};

Session& S() {
    static Session* s = new Session; // kept for the process
    return *s;
}

std::vector<double> Values(IMatrix* m) {
    std::vector<double> e(16);
    m->GetEntries(&e[0], &e[1], &e[2], &e[3], &e[4], &e[5], &e[6], &e[7], &e[8], &e[9], &e[10], &e[11], &e[12],
                  &e[13], &e[14], &e[15]);
    return e;
}

bool Same(const std::vector<double>& a, const std::vector<double>& b) {
    return std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Session& s = S();
    Reader r(data, size);
    IMatrix* matrix = nullptr;
    if (FAILED(gxauto::NewMatrixObject(nullptr, s.object, &matrix))) gxfuzz::Finding("no Matrix");
    // A graphic in space mode 1 with a matrix: its coordinate system takes orthonormal arrays.
    CGraphicObject* graphic = nullptr;
    CComObject<CGraphicObject>* made = nullptr;
    IDispatch* cs = nullptr;
    if (SUCCEEDED(gxauto::NewObject(&made)) && made) {
        made->AddRef();
        if (SUCCEEDED(made->Init(nullptr, s.object))) graphic = made;
        if (graphic) graphic->get_CS(&cs);
    }
    IMatrix* csMatrix = nullptr;
    if (cs) cs->QueryInterface(IID_IMatrix, reinterpret_cast<void**>(&csMatrix));

    for (int round = 0; round < 4 && !r.Empty(); ++round) {
        Pool pool;
        for (VARIANT& v : pool.variants)
            FillScalar(r, &v, pool, 1);
        VARIANT arg;
        VariantInit(&arg);
        SAFEARRAY* held = nullptr;
        MakeArgument(r, &arg, pool, &held);
        IMatrix* target = (r.Byte() & 1) && csMatrix ? csMatrix : matrix;
        const std::vector<double> before = Values(target);
        switch (r.Byte() % 3) {
        case 0:
            if (FAILED(target->SetArray(&arg)) && !Same(before, Values(target)))
                gxfuzz::Finding("a refused SetArray changed the matrix");
            break;
        case 1: {
            target->GetArray(&arg);
            // A new array made for an empty VARIANT belongs to the caller.
            if (arg.vt == (VT_ARRAY | VT_R8) && arg.parray != held) VariantClear(&arg);
            break;
        }
        default:
            if (FAILED(matrix->Translate(1, 2, 3, &arg)) && !Same(before, Values(matrix)) && target == matrix)
                gxfuzz::Finding("a refused Translate changed the matrix");
            break;
        }
    }
    if (csMatrix) csMatrix->Release();
    if (cs) cs->Release();
    if (made) made->Release();
    matrix->Release();
    return 0;
}
