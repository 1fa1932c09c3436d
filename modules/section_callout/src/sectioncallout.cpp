// SectionCallout: the regenerated section line. Its start-up and registration, and the property
// exports over the five own properties; every foreign id goes to the host's default functions.
#include "sectioncalloutdata.h"
#include "sectioncalloutprops.h"
#include "sectiongeometry.h"
#include "sectionmodule.h"

#include "section_calloutres.h"

#include <filtermodule.h>
#include <proppages.h>

#include <afxwin.h>
#include <gxwin.h>
#include <oleauto.h>

#include <cmath>
#include <cstring>

namespace {

// The library's one shared state. DllMain fills in the module handles, RegenInit does the rest
// once, and the small accessors below cover calls that come before either of them.
struct ModuleState {
    AFX_EXTENSION_MODULE extension;
    HINSTANCE own = nullptr;
    HINSTANCE resources = nullptr;
    HINSTANCE pageResources = nullptr; // the resource module the property pages use
    const HostPropertyFunctions* defaults = nullptr;
    bool started = false;
};
ModuleState g_state;

HINSTANCE OwnModule() {
    // Linked into a program (no process attach), the library is the binary holding this code.
    if (!g_state.own) g_state.own = gx::ModuleFromAddress(reinterpret_cast<const void*>(&OwnModule));
    return g_state.own;
}

// Folds just A to Z, independent of the locale, so "$height" matches "$HEIGHT". A shorter string
// fails at its terminator. Neither pointer may be null.
bool EqualNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
        if (!x) return true;
    }
}

// A one-element array holding the bytes of `text` as they are (a byte-length BSTR).
SAFEARRAY* ByteTextArray(const char* text) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, 1);
    if (!array) return nullptr;
    BSTR value = SysAllocStringByteLen(text, static_cast<UINT>(std::strlen(text)));
    LONG index = 0;
    // One path serves both failures, because SysFreeString accepts null.
    if (!value || FAILED(SafeArrayPutElement(array, &index, value))) {
        SysFreeString(value);
        SafeArrayDestroy(array);
        return nullptr;
    }
    SysFreeString(value); // the array holds its own copy
    return array;
}

} // namespace

namespace section {

// Fetches the host's table on first use, so foreign ids can be passed on even before RegenInit has
// run.
const HostPropertyFunctions& Defaults() {
    if (!g_state.defaults) g_state.defaults = GraphicGetVtbl(0);
    return *g_state.defaults;
}

// Falls back to the library itself while no resource module is set, so strings can be looked up at
// any time.
HINSTANCE ResourceModule() {
    return g_state.resources ? g_state.resources : OwnModule();
}

// `size` counts the terminator: with 256 at most 255 characters come back. A string that is not
// found gives an empty text.
std::string LoadText(UINT id, int size) {
    std::string text(static_cast<size_t>(size), '\0');
    const int n = LoadStringA(ResourceModule(), id, text.data(), size);
    text.resize(static_cast<size_t>(n > 0 ? n : 0));
    return text;
}

// Asked of the host at each call instead of being kept. 0 means that there is no application or
// that the type is not registered, and callers then treat no id as their own.
LONG BaseId() {
    AppStruct* app = AppGetCurrentApp();
    if (!app) return 0;
    const LONG method = RegenMethodFromName(app, kTypeName);
    return method ? RegenMethodGetBaseID(app, method, 0) : 0;
}

// Own ids run from base + 1 to base + 5. With a base of 100, 101 gives 1 and 105 gives 5, while
// 100 and 106 give 0, which sends the call to the host's default functions.
int OwnIndex(LONG id) {
    const LONG base = BaseId();
    if (!base || id <= base || id - base > kSectionCalloutPropertyCount) return 0;
    return static_cast<int>(id - base);
}

bool IsSectionGraphic(AppStruct* app, GraphicStruct* graphic) {
    const LONG method = app ? RegenMethodFromName(app, kTypeName) : 0;
    // `method` must be nonzero: otherwise, with the type unregistered, a graphic without a regen
    // method would match on 0.
    return graphic && method && GraphicRecRegenID(graphic) == method;
}

// Returns the bytes inside the first hidden child of exactly the record's size, and adds such a
// child with initial values when there is none. Even reading a property can therefore change the
// graphic. The child owns the bytes, so the pointer must not be freed or kept beyond the child's
// life.
unsigned char* FindRecord(GraphicStruct* graphic) {
    if (!graphic) return nullptr;
    HostPosition pos = 0;
    for (GraphicStruct* child = GraphicFirst(graphic, &pos, 0, 1); child; child = GraphicNext(graphic, &pos, 0, 1))
        if (GraphicRecKind(child) == GRAPHIC_KIND_HIDDEN &&
            GraphicDataGetSize(child) == static_cast<LONG>(SectionCalloutData::kSize))
            return static_cast<unsigned char*>(GraphicDataGetBlock(child));
    void* block = DBAPINewEx(SectionCalloutData::kSize);
    GraphicStruct* data = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_HIDDEN, 0, 1);
    if (!block || !data || !GraphicDataSet(data, block, static_cast<LONG>(SectionCalloutData::kSize))) {
        // Until GraphicDataSet succeeds the block belongs to this function, so block and child are
        // disposed of separately. After that the child holds the block, and the later failure path
        // disposes of the child alone.
        DBAPIDisposeEx(block);
        GraphicDispose(&data);
        return nullptr;
    }
    SectionCalloutData(static_cast<unsigned char*>(block)).Initialize();
    if (!GraphicAdd(graphic, data)) {
        GraphicDispose(&data);
        return nullptr;
    }
    return static_cast<unsigned char*>(block);
}

} // namespace section

using namespace section;

extern "C" {

GX_API BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        AfxInitExtensionModule(g_state.extension, instance);
        g_state.own = instance;
        // A first value, so that texts load from the library itself until RegenInit puts the
        // separate resource module here.
        g_state.resources = instance;
    } else if (reason == DLL_PROCESS_DETACH) {
        // The handle may be the library's own instance, which was not loaded here and must not be
        // freed; just a separately loaded module is.
        if (g_state.resources && g_state.resources != g_state.own) FreeLibrary(g_state.resources);
        g_state.resources = nullptr;
        AfxTermExtensionModule(g_state.extension);
    }
    return TRUE;
}

GX_API int RegenInit(SAFEARRAY** names, SAFEARRAY** captions) {
    // The host may call more than once: loading resources and setting up the pages happen the
    // first time, while the names and captions are built for each call.
    if (!g_state.started) {
        g_state.defaults = GraphicGetVtbl(0);
        g_state.resources = LoadResourceModule(OwnModule(), 0);
        if (AfxGetApp()) {
            PropPageInit();
            g_state.pageResources = g_state.resources;
            // Not a leak: the object adds itself to MFC's list of extension modules, and
            // AfxTermExtensionModule deletes it at process detach.
            new CDynLinkLibrary(g_state.extension);
        }
        g_state.started = true;
    }
    char caption[256];
    if (LoadStringA(ResourceModule(), IDS_SECTION_CAPTION, caption, sizeof caption) <= 0) caption[0] = '\0';
    // Each array is made anew and passes to the caller. Either pointer may be null when that list
    // is not wanted.
    if (names) *names = ByteTextArray(kTypeName);
    if (captions) *captions = ByteTextArray(caption);
    return 1;
}

GX_API int SectionCalloutPropertyCount(GraphicStruct*) {
    return kSectionCalloutPropertyCount;
}

// These are the plain indices 1 to 5, without the base that the other exports expect in an id.
// With null `ids` the call still answers the count.
GX_API int SectionCalloutPropertyMap(GraphicStruct*, LONG* ids) {
    if (ids)
        for (int i = 0; i < kSectionCalloutPropertyCount; ++i)
            ids[i] = i + 1;
    return kSectionCalloutPropertyCount;
}

GX_API int SectionCalloutPropertyName(GraphicStruct* graphic, LONG id, char* buffer, int size, int localized) {
    const int index = OwnIndex(id);
    if (!index) return Defaults().propertyName(graphic, id, buffer, size, localized);
    // No room, not even for the terminator: nothing is written.
    if (!buffer || size <= 0) return 0;
    buffer[0] = '\0';
    const SectionCalloutProperty& row = *SectionCalloutRow(index);
    if (localized) {
        const int n = LoadStringA(ResourceModule(), row.displayText, buffer, size);
        return n > 0 ? n : 0;
    }
    // One place is kept for the terminator: a name of seven characters in a buffer of 4 is cut to
    // three, and 3 is returned.
    const size_t n = std::min(std::strlen(row.name), static_cast<size_t>(size - 1));
    std::memcpy(buffer, row.name, n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

GX_API LONG SectionCalloutPropertyType(GraphicStruct* graphic, LONG id, int reserved) {
    const int index = OwnIndex(id);
    if (!index) return Defaults().propertyType(graphic, id, reserved);
    const SectionCalloutProperty* row = SectionCalloutRow(index);
    return row ? SectionCalloutTypeWord(*row) : 0;
}

// Resolves just the first name, whatever `count` says; the other ids stay -1. Own names are tried
// first, so they win over a host property of the same name.
GX_API int SectionCalloutGetIDsOfNames(GraphicStruct* graphic, const char* const* names, int count, int reserved,
                                       LONG* ids) {
    if (!ids || count < 1) return 0;
    for (int i = 0; i < count; ++i)
        ids[i] = -1;
    const LONG base = BaseId();
    if (base && names && names[0])
        for (int index = 1; index <= kSectionCalloutPropertyCount; ++index)
            if (EqualNoCase(names[0], SectionCalloutRow(index)->name)) {
                ids[0] = base + index;
                return 1;
            }
    // The host's names: asked of a graphic that is no section line meanwhile, so that the host does
    // not ask this library again.
    AppStruct* app = AppGetCurrentApp();
    const bool own = IsSectionGraphic(app, graphic);
    const LONG method = graphic ? GraphicRecRegenID(graphic) : 0;
    if (own) GraphicSetRegenMethod(graphic, 0);
    const int found = Defaults().getIDsOfNames(graphic, names, 1, reserved, ids);
    // The method is put back whether or not the host found the name; without this the graphic
    // would stop being a section line after a mere lookup.
    if (own) GraphicSetRegenMethod(graphic, method);
    return found ? 1 : 0;
}

GX_API void SectionCalloutGetProperty(GraphicStruct* graphic, LONG id, int reserved1, VARTYPE type, void* out,
                                      int reserved2, int reserved3) {
    const int index = OwnIndex(id);
    if (!index) {
        Defaults().getProperty(graphic, id, reserved1, type, out, reserved2, reserved3);
        return;
    }
    unsigned char* bytes = FindRecord(graphic);
    if (!bytes) return;
    const SectionCalloutData record(bytes);
    VARIANT value;
    VariantInit(&value);
    switch (index) {
    case kSectionVersion:
        value.vt = VT_UI2;
        value.uiVal = record.Version();
        break;
    case kSectionType:
        value.vt = VT_UI2;
        value.uiVal = record.Type();
        break;
    case kSectionSide:
        value.vt = VT_R8;
        // The side depth is not read from the record: it is worked out from the graphic, and the
        // setter likewise hands it to SetSideDepth.
        value.dblVal = SideDepth(graphic);
        break;
    case kSectionHeight:
        value.vt = VT_R8;
        value.dblVal = record.Height();
        break;
    default:
        value.vt = VT_R8;
        value.dblVal = record.ExplodeScale();
        break;
    }
    // Each case fills in the property's natural type, and this one call turns it into the type the
    // caller asked for.
    GraphicGetPropertyConvertType(&value, type, out);
    VariantClear(&value);
}

GX_API int SectionCalloutSetProperty(GraphicStruct* graphic, LONG id, VARTYPE type, const void* value, int reserved) {
    const int index = OwnIndex(id);
    if (!index) return Defaults().setProperty(graphic, id, type, value, reserved);
    unsigned char* bytes = FindRecord(graphic);
    if (!bytes) return 0;
    SectionCalloutData record(bytes);
    VARIANT converted;
    VariantInit(&converted);
    // Tells the conversion which type to produce. The cases below read `dblVal` without checking,
    // so this must agree with the property's row.
    converted.vt = SectionCalloutRow(index)->valueType;
    // A value that does not convert changes nothing and marks nothing.
    if (!GraphicSetPropertyConvertType(type, value, &converted)) return 0;
    switch (index) {
    case kSectionVersion:
    case kSectionType:
        // The value is dropped, yet the call goes on to mark the graphic for regeneration like any
        // other change.
        break; // both stay 1
    case kSectionSide:
        SetSideDepth(graphic, converted.dblVal);
        break;
    case kSectionHeight:
        record.SetHeight(converted.dblVal);
        break;
    default: {
        // A factor: above 0 and short of HUGE_VAL it scales $HEIGHT; it is never stored.
        const double factor = converted.dblVal;
        const double huge = HUGE_VAL;
        // A height of 10 with a factor of 2 becomes 20. Zero, negative numbers and NaN fail the
        // first test and leave the height alone, though the graphic is still marked.
        if (factor > 0.0 && DoubleVsDouble(&factor, &huge) != 0) record.SetHeight(record.Height() * factor);
        break;
    }
    }
    VariantClear(&converted);
    // Every change, a new height by a factor too, asks for regeneration.
    return GraphicSetDirty(graphic, 1);
}

GX_API void SectionCalloutSetDefaults(GraphicStruct* graphic, void* defaults) {
    // With a defaults record its application counts; without one it is the current application,
    // which must then have an active drawing.
    AppStruct* app = defaults ? static_cast<RegenDefaultsRecord*>(defaults)->app : AppGetCurrentApp();
    if (!IsSectionGraphic(app, graphic)) return;
    if (!defaults && !AppRecActiveDrawing(app)) return;
    const LONG base = BaseId();
    if (!base) return;
    const double side = 1.0;
    // Goes through the property setter, so the graphic also gets its record if it has none and is
    // marked for regeneration. The other properties keep the values the record was initialised
    // with.
    SectionCalloutSetProperty(graphic, base + kSectionSide, VT_R8, &side, 0);
}

GX_API void SectionCalloutUpdateDefaults(void*, void*) {}

GX_API int SectionCalloutRegen(GraphicStruct* graphic) {
    return Regenerate(graphic);
}

GX_API int SectionCalloutDraw(GraphicStruct* graphic, ViewportStruct* viewport, const MatrixStruct* matrix, int mode,
                              void* record) {
    return Draw(graphic, viewport, matrix, mode, record);
}

// Answers 1 without looking at the graphic, so the answer does not depend on its state or its
// record.
GX_API int SectionCalloutCanNODEED(GraphicStruct*) {
    return 1;
}

} // extern "C"
