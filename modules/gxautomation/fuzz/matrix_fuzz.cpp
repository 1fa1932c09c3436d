// Drives the array and Concat readers of the matrix objects: the bytes make a VARIANT (a scalar, a one-
// or two-dimensional array of any element type and bounds, by reference, VARIANT elements that nest or
// refer to one another) and hand it to SetArray and GetArray of a Matrix and of a graphic's
// coordinate-system matrix, and to the Concat argument of Translate. No crash or leak; a failing
// SetArray or Translate leaves the matrix as it was.
#include "fuzzsession.h"
#include "application.h"
#include "grfobj.h"
#include "matobj.h"

#include "fuzzvariants.h"

#include <gx_fuzz.h>
#include <hostapp.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

using namespace fuzzvariants;

struct Session {
    IApplication* app = nullptr;
    CApplicationObject* object = nullptr;
    Session() {
        IUnknown* unk = nullptr;
        object = gxfuzz::StartApplication("matrix", &unk);
        unk->QueryInterface(IID_IApplication, reinterpret_cast<void**>(&app));
        unk->Release();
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
