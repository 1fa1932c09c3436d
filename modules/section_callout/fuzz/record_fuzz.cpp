// A section line whose data child holds arbitrary bytes (any size): every own property is read and
// set at the record's fixed offsets without fault; a child of another size is not taken as the record.
#include "gx_fuzz.h"

#include <coredb.h>
#include <hostapp.h>

#include <cmath>
#include <cstdint>
#include <cstring>

extern "C" {
// Declared by hand. C linkage carries no parameter types, so a signature that differs from the
// definition would still link.
void SectionCalloutGetProperty(GraphicStruct*, LONG, int, VARTYPE, void*, int, int);
int SectionCalloutSetProperty(GraphicStruct*, LONG, VARTYPE, const void*, int);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    AppStruct* app = AppGetCurrentApp();
    // Registered on the first input and kept for the whole process; later inputs reuse the id.
    static const LONG method = [] {
        HostRegenClass cls;
        cls.name = "SectionCallout";
        return HostRegisterRegenClass(cls);
    }();
    const LONG base = RegenMethodGetBaseID(app, method, 0);
    GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM, 0, 1);
    GraphicSetRegenMethod(g, method);
    GraphicStruct* child = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_HIDDEN, 0, 1);
    void* block = DBAPINewEx(size);
    if (size) std::memcpy(block, data, size);
    GraphicDataSet(child, block, static_cast<LONG>(size));
    GraphicAdd(g, child);

    for (LONG index = 1; index <= 5; ++index) {
        VARIANT v;
        VariantInit(&v);
        SectionCalloutGetProperty(g, base + index, 0, VT_VARIANT, &v, 0, 0);
        VariantClear(&v);
        BSTR text = nullptr;
        SectionCalloutGetProperty(g, base + index, 0, VT_BSTR, &text, 0, 0);
        SysFreeString(text);
    }
    double height = 0;
    SectionCalloutGetProperty(g, base + 4, 0, VT_R8, &height, 0, 0);
    if (size == 76) {
        double stored;
        std::memcpy(&stored, data + 48, 8);
        // Bytes are compared, so 0.0 and -0.0 count as different. Two NaNs pass, since their bits
        // may change on the way.
        if (std::memcmp(&stored, &height, 8) != 0 && !(std::isnan(stored) && std::isnan(height)))
            gxfuzz::Finding("$HEIGHT is not the double at offset 48");
    } else if (height != 10.0) {
        // For any other size the first read adds a fresh record beside the odd child, and its
        // height starts at 10.0.
        gxfuzz::Finding("a data child of another size was taken as the record");
    }
    const double factor = 2.0, value = 3.0;
    // The factor goes first, so it multiplies whatever height the input holds, infinities and NaN
    // included, before 3.0 replaces it.
    SectionCalloutSetProperty(g, base + 5, VT_R8, &factor, 0);
    SectionCalloutSetProperty(g, base + 4, VT_R8, &value, 0);
    GraphicDispose(&g);
    return 0;
}
