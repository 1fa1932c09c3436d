// Drives the parameter protocol of every entity kind with values the input chooses: a kind, a
// form, then a sequence of VARIANTs (integers, reals, strings and other types) handed to
// PutParameter with the number of values after each as the limit, pointer values resolved to
// entities of the same database (the entity itself included, so that cycles form). Then the
// values are walked back with NextParameter, the children enumerated, and everything destroyed.
// Any crash, leak, undefined behaviour or exception other than the library's invalid-argument
// failure is a finding.
#include "dbimpl.h"
#include "entityimpl.h"
#include "factory.h"

#include <afx.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace IgesLib;

namespace {

// Every type the factory makes.
std::vector<int> SupportedTypes() {
    std::vector<int> types;
    for (int t = 100; t < 600; ++t) {
        if (CIgesEntityImpl* e = CreateEntityImpl(t)) {
            types.push_back(t);
            delete e;
        }
    }
    return types;
}

struct Input {
    const uint8_t* p;
    size_t n;
    bool Take(void* out, size_t size) {
        if (n < size) return false;
        std::memcpy(out, p, size);
        p += size;
        n -= size;
        return true;
    }
    uint8_t Byte() {
        uint8_t b = 0;
        Take(&b, 1);
        return b;
    }
};

// Reads the value sequence; false when the input ends inside a value.
bool NextValue(Input& in, VARIANT& v) {
    VariantInit(&v);
    if (in.n == 0) return false;
    switch (in.Byte() % 6) {
    case 0: { // a small integer, often a count or a pointer
        v.vt = VT_INT;
        v.intVal = static_cast<int8_t>(in.Byte());
        return true;
    }
    case 1: {
        int32_t i;
        if (!in.Take(&i, 4)) return false;
        v.vt = VT_INT;
        v.intVal = i;
        return true;
    }
    case 2: {
        double d;
        if (!in.Take(&d, 8)) return false;
        v.vt = VT_R8;
        v.dblVal = d;
        return true;
    }
    case 3: { // an integral real
        v.vt = VT_R8;
        v.dblVal = static_cast<int8_t>(in.Byte());
        return true;
    }
    case 4: {
        uint8_t len = in.Byte() % 24;
        char text[24];
        if (!in.Take(text, len)) return false;
        v.vt = VT_BSTR;
        v.bstrVal = AnsiToBstr(text, len);
        return true;
    }
    default: { // another VARIANT type
        static const VARTYPE others[] = {VT_EMPTY, VT_NULL, VT_I2, VT_I4, VT_R4, VT_BOOL, VT_UI1, VT_I8};
        v.vt = others[in.Byte() % 8];
        v.llVal = static_cast<int8_t>(in.Byte());
        if (v.vt == VT_R4) v.fltVal = static_cast<float>(static_cast<int8_t>(v.llVal));
        return true;
    }
    }
}

void Run(const uint8_t* data, size_t size) {
    static const std::vector<int> types = SupportedTypes();
    if (size < 3) return;
    Input in{data, size};
    const int type = types[in.Byte() % types.size()];
    const int form = static_cast<int8_t>(in.Byte());
    const uint8_t others = in.Byte() % 4;

    std::vector<VARIANT> values;
    for (VARIANT v; values.size() < 4096 && NextValue(in, v);)
        values.push_back(v);

    CIgesDB* db = CIgesDB::Create();
    CIgesDBImpl* impl = CIgesDBImpl::Of(db);
    try {
        CIgesEntityImpl* e = impl->NewEntity(type);
        if (!e->GetPublic()) impl->TableAdd(e);
        std::vector<CIgesEntityImpl*> targets{e};
        for (uint8_t i = 0; i < others; ++i) {
            CIgesEntityImpl* t = impl->NewEntity(types[(type + 7 * i) % types.size()]);
            if (!t->GetPublic()) impl->TableAdd(t);
            targets.push_back(t);
        }
        for (size_t i = 0; i < targets.size(); ++i)
            targets[i]->m_nDENumber = static_cast<int>(2 * i + 1);
        e->SetForm(form);

        e->ResetParameters();
        for (size_t i = 0; i < values.size(); ++i) {
            const INT_PTR remaining = static_cast<INT_PTR>(values.size() - i - 1);
            if (!e->PutParameter(values[i], remaining)) {
                if (e->WasRefused()) break;
                int p;
                if (VariantToInt(values[i], p) && p != 0) {
                    e->SetPending(targets[static_cast<unsigned>(p) % targets.size()]);
                    e->PutParameter(values[i], remaining);
                }
            }
            e->AdvanceParameter();
        }

        VARIANT out;
        VariantInit(&out);
        e->ResetParameters();
        for (int guard = 0; guard < 1 << 16; ++guard) {
            e->NextParameter(out);
            if (out.vt == VT_EMPTY) break;
            e->AdvanceParameter();
        }
        VariantClear(&out);
        CIgesEntityImpl* child = nullptr;
        for (int i = 0; i < 1 << 16 && e->GetChild(i, child); ++i) {
        }
        e->Prepare();
    } catch (CInvalidArgException* x) {
        x->Delete();
    }
    db->Destroy();
    for (VARIANT& v : values)
        VariantClear(&v);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Run(data, size);
    return 0;
}
