// Tie data from outside: the bytes make a Data VARIANT (arrays of any element type, bounds and
// dimensions, also by reference, references to variants, bare references, records with and without
// their description, VT_VOID and every other type), which goes to TieSet.AddTie and to Data put on a
// tie of each kind. No crash or leak; a refused value leaves the tie as it was, an accepted one is a
// copy the tie owns.
#include "tiesets.h"

#include <fakes.h>
#include <gx_fuzz.h>
#include <hostapp.h>

#include <cstdint>
#include <cstring>
#include <filesystem>

namespace {

constexpr LONG kMaxElements = 64;

VARTYPE ElementType(uint8_t b) {
    static const VARTYPE types[] = {VT_EMPTY, VT_NULL, VT_I2,   VT_I4,     VT_R4,   VT_R8,   VT_CY,  VT_DATE,
                                    VT_BSTR,  VT_DISPATCH, VT_ERROR, VT_BOOL, VT_VARIANT, VT_UNKNOWN, VT_DECIMAL,
                                    VT_I1,    VT_UI1,  VT_UI2,  VT_UI4,    VT_I8,   VT_UI8,  VT_INT, VT_UINT,
                                    VT_VOID,  VT_RECORD};
    return types[b % (sizeof types / sizeof types[0])];
}

// An array of up to three dimensions, bounds from the bytes, at most kMaxElements elements; null when
// the platform refuses the element type.
SAFEARRAY* MakeArray(gxfuzz::ByteReader& in) {
    const VARTYPE vt = ElementType(in.Byte());
    const UINT dims = 1 + in.Byte() % 3;
    SAFEARRAYBOUND bounds[3];
    LONG total = 1;
    for (UINT i = 0; i < dims; ++i) {
        bounds[i].cElements = in.Byte() % 5;
        bounds[i].lLbound = LONG(int8_t(in.Byte()));
        total *= LONG(bounds[i].cElements);
    }
    if (total > kMaxElements) return nullptr;
    SAFEARRAY* array = SafeArrayCreate(vt, dims, bounds);
    if (!array || vt != VT_R8 || total == 0) return array;
    // Numbers in the first elements of a one-dimensional array of doubles.
    if (dims == 1)
        for (LONG i = 0; i < LONG(bounds[0].cElements); ++i) {
            LONG at = bounds[0].lLbound + i;
            double d = in.Real([](uint8_t b) { return double(b); });
            SafeArrayPutElement(array, &at, &d);
        }
    return array;
}

// The value: `keep` holds what a reference points to, cleared by the caller.
struct Value {
    VARIANT v;
    VARIANT inner;
    SAFEARRAY* array = nullptr;
    double number = 0.0;
    oletest::TestRecord record{};
};

// The description of the records the bytes make; it outlives every tie that keeps one.
oletest::TestRecordInfo& Records() {
    static oletest::TestRecordInfo info;
    return info;
}

void MakeValue(gxfuzz::ByteReader& in, Value& value) {
    // Payloads start null: a caller's VARIANT is well formed, whatever its type word.
    std::memset(&value.v, 0, sizeof value.v);
    std::memset(&value.inner, 0, sizeof value.inner);
    switch (in.Byte() % 9) {
    case 0: // an array
        value.v.parray = MakeArray(in);
        if (value.v.parray) {
            VARTYPE vt = VT_EMPTY;
            SafeArrayGetVartype(value.v.parray, &vt);
            value.v.vt = VARTYPE(VT_ARRAY | vt);
        }
        break;
    case 1: // an array by reference
        value.array = MakeArray(in);
        if (value.array) {
            VARTYPE vt = VT_EMPTY;
            SafeArrayGetVartype(value.array, &vt);
            value.v.vt = VARTYPE(VT_BYREF | VT_ARRAY | vt);
            value.v.pparray = &value.array;
        }
        break;
    case 2: // a reference to a variant holding an array
        value.inner.parray = MakeArray(in);
        if (value.inner.parray) {
            VARTYPE vt = VT_EMPTY;
            SafeArrayGetVartype(value.inner.parray, &vt);
            value.inner.vt = VARTYPE(VT_ARRAY | vt);
        }
        value.v.vt = VT_BYREF | VT_VARIANT;
        value.v.pvarVal = &value.inner;
        break;
    case 3: // a bare reference: a raw address
        value.v.vt = VT_BYREF;
        value.v.byref = &value.number;
        break;
    case 4: { // a record, by value or by reference, with or without its description
        const uint8_t shape = in.Byte();
        value.v.vt = VARTYPE(VT_RECORD | (shape & 1 ? VT_BYREF : 0));
        if (shape & 2) {
            value.record.number = LONG(in.Byte());
            if (shape & 4) value.record.text = SysAllocString(u"record");
            value.v.brecVal.pvRecord = &value.record;
            value.v.brecVal.pRecInfo = &Records();
        }
        break;
    }
    case 5:
        value.v.vt = VT_VOID;
        break;
    case 6: // missing
        value.v.vt = VT_ERROR;
        value.v.scode = DISP_E_PARAMNOTFOUND;
        break;
    case 7: // a double by reference
        value.number = in.Real([](uint8_t b) { return double(b); });
        value.v.vt = VT_BYREF | VT_R8;
        value.v.pdblVal = &value.number;
        break;
    default: // any type word with nothing behind it
        value.v.vt = VARTYPE(in.Byte() | (in.Byte() << 8)) & ~VARTYPE(VT_BYREF | VT_ARRAY);
        break;
    }
}

// Only an array held by value is the value's own; references point into `value`.
void ClearValue(Value& value) {
    if ((value.v.vt & VT_ARRAY) && !(value.v.vt & VT_BYREF)) VariantClear(&value.v);
    VariantClear(&value.inner);
    if (value.array) SafeArrayDestroy(value.array);
    Records().RecordClear(&value.record);
}

struct Host {
    CComModule module; // the objects' lock count
    DrawingStruct* drawing = nullptr;
    Host() {
        HostSetHomeDir((std::filesystem::temp_directory_path() / "gx-fuzz-tiedata").string());
        HostResetApplication();
        drawing = HostDrawingNew(AppGetCurrentApp());
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Host host;
    gxfuzz::ByteReader in(data, size);
    DrawingStruct* d = host.drawing;
    TieInfoStruct* set = TieNew(d, 1, 2, 0, nullptr, nullptr, 1);
    TieDataStruct* block = TieDataNew(TIE_DATA_BLOCK, 0, 0.0);
    TieDataSetBlock(block, DBAPINewEx(8));
    dbTieNewEx(d, 1, 2, 0, block);
    dbTieNewEx(d, 1, 2, 0, TieDataNew(TIE_DATA_ARRAY, 0, 0.0));

    CTieSetObject* setObject = nullptr;
    if (FAILED(TieSetObjectFromHost(set, d, &setObject, TRUE))) gxfuzz::Finding("no tie set object");
    setObject->AddRef();
    while (!in.AtEnd()) {
        Value value;
        MakeValue(in, value);
        const uint8_t target = in.Byte() % 3;
        const LONG before = TieInfoGetCount(set);
        if (target == 2) {
            VARIANT method;
            method.vt = VT_I4;
            method.lVal = 0;
            Tie* tie = nullptr;
            const HRESULT hr = setObject->AddTie(&method, 1.0, &value.v, &tie);
            if (FAILED(hr) && TieInfoGetCount(set) != before) gxfuzz::Finding("a refused AddTie added a tie");
            if (tie) tie->Release();
        } else {
            TieDataStruct* record = TieInfoGetTie(set, target);
            const LONG kind = TieDataGetKind(record);
            void* oldBlock = TieDataGetBlock(record);
            SAFEARRAY* oldArray = TieDataGetArray(record);
            CTieObject* tie = nullptr;
            if (FAILED(TieObjectFromHost(set, record, d, &tie, TRUE))) gxfuzz::Finding("no tie object");
            tie->AddRef();
            const HRESULT hr = tie->put_Data(&value.v);
            if (FAILED(hr) && (TieDataGetKind(record) != kind || TieDataGetBlock(record) != oldBlock ||
                               TieDataGetArray(record) != oldArray))
                gxfuzz::Finding("a refused Data put changed the tie");
            if (SUCCEEDED(hr) && TieDataGetArray(record) && TieDataGetArray(record) == value.v.parray)
                gxfuzz::Finding("the tie took the caller's array");
            VARIANT got;
            VariantInit(&got);
            if (SUCCEEDED(tie->get_Data(&got)) && got.vt != VT_BYREF) VariantClear(&got);
            tie->Release();
        }
        ClearValue(value);
    }
    setObject->Release();
    TieDelete(d, 1, 2, 0);
    return 0;
}
