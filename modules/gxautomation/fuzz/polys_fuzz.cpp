// AddPolys and AddPolylines given what the bytes build: a primitive type, a polyline count, a Closed
// flag and a coordinate VARIANT of any array type, dimension count, bounds and length, by reference
// or not, with elements that may be no numbers; called on a drawing's Graphics and on a set. No call
// may crash or leak, a failing call hands out no set, and when everything is released the module's
// lock count is back where it started.
#include "fuzzsession.h"
#include "application.h"
#include "drawing.h"

#include <gx_fuzz.h>
#include <hostapp.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace {

using Reader = gxfuzz::ByteReader;

// The most elements one array gets and the most calls one input makes.
constexpr ULONG kMaxElements = 4096;
constexpr int kMaxCalls = 16;

struct Session {
    CApplicationObject* object = nullptr;
    Session() : object(gxfuzz::StartApplication("polys")) {}
};

Session& S() {
    static Session* s = new Session;
    return *s;
}

double Coordinate(Reader& r) {
    return r.Real([](uint8_t b) { return double(b) - 64.0; });
}

// An element of a VARIANT array: mostly numbers, sometimes a text, a Boolean or nothing.
void Element(Reader& r, VARIANT* v) {
    VariantInit(v);
    switch (r.Byte() % 8) {
    case 0: v->vt = VT_BSTR, v->bstrVal = SysAllocString(u"x"); break;
    case 1: v->vt = VT_BOOL, v->boolVal = VARIANT_TRUE; break;
    case 2: break;
    case 3: v->vt = VT_I4, v->lVal = LONG(r.Byte()) - 128; break;
    default: v->vt = VT_R8, v->dblVal = Coordinate(r); break;
    }
}

// The coordinate VARIANT; `array` receives the SAFEARRAY to destroy.
VARIANT Coordinates(Reader& r, SAFEARRAY** array) {
    VARIANT v;
    VariantInit(&v);
    *array = nullptr;
    const uint8_t shape = r.Byte();
    static const VARTYPE types[] = {VT_R8, VT_VARIANT, VT_R4, VT_I4, VT_BSTR};
    const VARTYPE type = types[shape % 5];
    const UINT dims = (shape >> 3) % 4 == 0 ? 2 : 1;
    SAFEARRAYBOUND bounds[2];
    ULONG total = 1;
    for (UINT d = 0; d < dims; ++d) {
        bounds[d].cElements = ULONG(r.Byte()) % 64 + (d == 0 ? ULONG(r.Byte() % 4) * 64 : 0);
        bounds[d].lLbound = LONG(r.Byte() % 3) - 1;
        total *= bounds[d].cElements;
    }
    if (total > kMaxElements) return v;
    SAFEARRAY* a = (shape & 0x80) ? nullptr : SafeArrayCreate(type, dims, bounds);
    if (a && total) {
        void* data = nullptr;
        if (SUCCEEDED(SafeArrayAccessData(a, &data))) {
            for (ULONG i = 0; i < total; ++i) {
                if (type == VT_R8) static_cast<double*>(data)[i] = Coordinate(r);
                else if (type == VT_VARIANT) Element(r, &static_cast<VARIANT*>(data)[i]);
                else if (type == VT_R4) static_cast<float*>(data)[i] = float(Coordinate(r));
                else if (type == VT_I4) static_cast<LONG*>(data)[i] = LONG(r.Byte());
            }
            SafeArrayUnaccessData(a);
        }
    }
    *array = a;
    v.vt = VARTYPE(VT_ARRAY | type);
    v.parray = a;
    return v;
}

void CheckSet(HRESULT hr, GraphicSet* set) {
    if (FAILED(hr) && set) gxfuzz::Finding("a failing call handed out a set");
    if (set) set->Release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Session& s = S();
    const LONG locks = _pAtlModule->GetLockCount();
    Reader r(data, size);
    DrawingStruct* drawing = AppDrawingNewEx(AppGetCurrentApp(), 1);
    IDrawing* drawingObject = nullptr;
    if (FAILED(DrawingDispatchFromHost(drawing, &drawingObject, TRUE, s.object)) || !drawingObject)
        gxfuzz::Finding("no Drawing object");
    drawingObject->AddRef();
    Graphics* graphics = nullptr;
    GraphicSets* sets = nullptr;
    GraphicSet* set = nullptr;
    drawingObject->get_Graphics(&graphics);
    drawingObject->get_GraphicSets(&sets);
    if (sets) {
        VARIANT missing = gxauto::vtMissing;
        sets->Add(&missing, &missing, &set);
    }
    for (int call = 0; call < kMaxCalls && !r.AtEnd(); ++call) {
        const uint8_t what = r.Byte();
        const auto type = ZemoPolyType(r.Byte() % 10);
        const LONG count = LONG(r.Byte()) - 16;
        const ZEMO_BOOL closed = (what & 0x10) ? VARIANT_TRUE : VARIANT_FALSE;
        SAFEARRAY* array = nullptr;
        VARIANT coords = Coordinates(r, &array);
        VARIANT byRef;
        VariantInit(&byRef);
        VARIANT* given = &coords;
        if ((what & 0x20) && coords.vt == (VT_ARRAY | VT_R8)) {
            byRef.vt = VT_BYREF | VT_ARRAY | VT_R8;
            byRef.pparray = &array;
            given = &byRef;
        }
        GraphicSet* made = nullptr;
        GraphicSet** result = (what & 0x40) ? nullptr : &made;
        HRESULT hr = S_OK;
        if ((what & 1) && graphics) {
            hr = graphics->AddPolys(type, given, result);
            CheckSet(hr, made);
            made = nullptr;
            hr = graphics->AddPolylines(count, given, closed, result);
            CheckSet(hr, made);
        } else if (set) {
            // The set's array members report not implemented; its constructors draw.
            hr = set->AddPolys(type, given, result);
            CheckSet(hr, made);
            made = nullptr;
            hr = set->AddPolylines(count, given, closed, result);
            CheckSet(hr, made);
            IGraphic* line = nullptr;
            set->AddLineSingle(Coordinate(r), Coordinate(r), 0, Coordinate(r), Coordinate(r), 0, &line);
            if (line) line->Release();
        }
        if (array) SafeArrayDestroy(array);
    }
    if (set) set->Release();
    if (sets) sets->Release();
    if (graphics) graphics->Release();
    HostDrawingClose(&drawing);
    drawingObject->Release();
    if (_pAtlModule->GetLockCount() != locks) gxfuzz::Finding("objects left when everything was released");
    return 0;
}
