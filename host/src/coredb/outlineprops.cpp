// "Thickness", "Info" and "Selected" by name, and the fixture builders of graphics whose children carry the host's
// cosmetic outlines.
#include "outlineprops.h"

#include "records.h"

#include <coredb/geometry.h>
#include <coredb/properties.h>
#include <hostapp.h>

#include <windows.h>

#include <cmath>
#include <string>

namespace hostdb {

// Maps three property names to IDs and reads or writes them as VARIANTs. Get and Set return
// whether the ID is one of these three, while *answer tells whether the value was really read or
// written, so a caller must look at both. The builders below make polylines with child outlines
// and put them under a drawing's model root. When one of their steps fails, what was built so far
// is disposed.
LONG OutlinePropertyId(std::string_view name) {
    if (EqualNoCase(name, "Thickness")) return kThicknessPropertyId;
    if (EqualNoCase(name, "Info")) return kInfoPropertyId;
    if (EqualNoCase(name, "Selected")) return kSelectedPropertyId;
    return 0;
}

bool OutlinePropertyGet(GraphicStruct* g, LONG id, VARIANT* out, int* answer) {
    if (id != kThicknessPropertyId && id != kInfoPropertyId && id != kSelectedPropertyId) return false;
    *answer = 0;
    // True with *answer at 0: the property is known here, but there is no graphic to read it from.
    if (!g) return true;
    VARIANT v;
    VariantInit(&v);
    if (id == kSelectedPropertyId) {
        v.vt = VT_I4;
        v.lVal = GraphicGetSelected(g) ? 1 : 0;
    } else if (id == kThicknessPropertyId) {
        v.vt = VT_R8;
        v.dblVal = GraphicGetThickness(g);
    } else {
        // The first call, without a buffer, gives the length; the second passes n + 1 to leave
        // room for the terminator, which falls on the string's own.
        const int n = GraphicGetInfoString(g, nullptr, 0);
        std::string text(size_t(n > 0 ? n : 0), '\0');
        if (n > 0) GraphicGetInfoString(g, text.data(), n + 1);
        // MultiByteToWideChar fails for a length of 0, so an empty text skips it and becomes an
        // empty BSTR.
        const int wide = text.empty() ? 0 : MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0);
        v.vt = VT_BSTR;
        // Allocates the characters plus a terminator. The conversion below is given an explicit
        // length and so writes none itself.
        v.bstrVal = SysAllocStringLen(nullptr, UINT(wide > 0 ? wide : 0));
        if (!v.bstrVal) return true;
        if (wide > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), v.bstrVal, wide);
    }
    // Frees what *out held, so the caller must pass an initialised VARIANT. It happens once the
    // new value is complete; if the allocation fails, *out keeps its old value.
    VariantClear(out);
    *out = v;
    *answer = 1;
    return true;
}

bool OutlinePropertySet(GraphicStruct* g, LONG id, const VARIANT* value, int* answer) {
    if (id != kThicknessPropertyId && id != kInfoPropertyId && id != kSelectedPropertyId) return false;
    *answer = 0;
    if (!g || !value) return true;
    VARIANT v;
    VariantInit(&v);
    const VARTYPE type = id == kThicknessPropertyId ? VT_R8 : id == kInfoPropertyId ? VT_BSTR : VT_I4;
    // Converts into a copy and leaves the caller's value as it is. A text such as "abc" does not
    // convert to a double for "Thickness", and the answer stays 0.
    if (FAILED(VariantChangeType(&v, value, 0, type))) return true;
    if (id == kSelectedPropertyId) {
        GraphicSetSelected(g, v.lVal != 0 ? 1 : 0);
        *answer = 1;
    } else if (id == kThicknessPropertyId) {
        // Infinities and NaN are refused, leaving the old thickness in place.
        if (std::isfinite(v.dblVal)) {
            GraphicSetThickness(g, v.dblVal);
            *answer = 1;
        }
    } else {
        const UINT len = SysStringLen(v.bstrVal);
        const int n = len ? WideCharToMultiByte(CP_ACP, 0, v.bstrVal, int(len), nullptr, 0, nullptr, nullptr) : 0;
        std::string text(size_t(n > 0 ? n : 0), '\0');
        if (n > 0) WideCharToMultiByte(CP_ACP, 0, v.bstrVal, int(len), text.data(), n, nullptr, nullptr);
        // Passed as a C string, so a text with a null character inside ends there.
        GraphicSetInfoString(g, text.c_str(), 0);
        *answer = 1;
    }
    // Frees the BSTR that the conversion allocated for "Info".
    VariantClear(&v);
    return true;
}

} // namespace hostdb

namespace {

// The graphic is not yet in a drawing, so the caller has to add or dispose it. No points give a
// graphic without vertices, which serves as a plain holder.
GraphicStruct* PolylineThrough(int kind, const std::vector<HostOutlinePoint>& points) {
    GraphicStruct* g = GraphicNewEx(nullptr, -1, kind, 0, 1);
    if (!g) return nullptr;
    for (const HostOutlinePoint& p : points) {
        VertexStruct& v = g->vertices.emplace_back();
        v.x = p.x;
        v.y = p.y;
        v.z = 0;
        v.flags = p.penDown ? VERTEX_FLAG_DRAWN : 0;
    }
    return g;
}

} // namespace

GraphicStruct* HostAddOutlineChild(GraphicStruct* parent, const std::vector<HostOutlinePoint>& points,
                                   const char* info) {
    if (!parent) return nullptr;
    GraphicStruct* child = PolylineThrough(GRAPHIC_KIND_CUSTOM, points);
    if (!child) return nullptr;
    if (info) GraphicSetInfoString(child, info, 0);
    if (!GraphicAdd(parent, child)) {
        // The child was not taken by the parent, so it is still this function's to dispose.
        GraphicDispose(&child);
        return nullptr;
    }
    return child;
}

GraphicStruct* HostAddKindGraphic(DrawingStruct* drawing, const char* kind,
                                  const std::vector<HostOutlinePoint>& points, bool closed) {
    GraphicStruct* root = drawing ? DrawingGetModelRoot(drawing) : nullptr;
    const LONG method = kind && *kind ? RegenMethodFromName(DrawingGetApp(drawing), kind) : 0;
    // A null or empty kind means a plain graphic without a regen method; a name that is not known
    // makes the whole call fail before anything is created.
    if (!root || (kind && *kind && !method)) return nullptr;
    GraphicStruct* g = PolylineThrough(GRAPHIC_KIND_CUSTOM, points);
    if (!g) return nullptr;
    if (method) GraphicSetRegenMethod(g, method);
    if (closed) g->closed |= GRAPHIC_CLOSED;
    if (!GraphicAdd(root, g)) {
        GraphicDispose(&g);
        return nullptr;
    }
    return g;
}

GraphicStruct* HostAddIntPropFigure(DrawingStruct* drawing, const std::vector<HostOutlinePoint>& points,
                                    bool closed, const char* info, const std::vector<HostOutlinePoint>& outline) {
    GraphicStruct* g = HostAddKindGraphic(drawing, "KVW50IntProp", points, closed);
    if (g && !HostAddOutlineChild(g, outline, info)) GraphicDispose(&g);
    return g;
}

GraphicStruct* HostAddOutlinedCurve(DrawingStruct* drawing, const char* kind,
                                    const std::vector<HostOutlinePoint>& points, bool closed,
                                    const std::vector<HostOutlinePoint>& outline) {
    GraphicStruct* g = HostAddKindGraphic(drawing, kind, points, closed);
    if (!g) return nullptr;
    GraphicStruct* holder = nullptr;
    // The order matters, as holder is assigned in the middle condition and used in the last. The
    // result is g with two children: one repeating its points, and an empty one holding the
    // outline.
    if (!HostAddOutlineChild(g, points, nullptr) || !(holder = HostAddOutlineChild(g, {}, nullptr)) ||
        !HostAddOutlineChild(holder, outline, "Line_Width_Cosmetic"))
        GraphicDispose(&g);
    return g;
}
