// The more built-in property ids of graphics (text justification and height, geometry, hyperlink,
// material, text style), which graphic offers which id, the class property count, the work-plane copy
// and the log of property sets.
#include "records.h"
#include "regenmodules.h"

#include <coredb/geometry.h>
#include <coredb/graphicprops.h>
#include <coredb/properties.h>
#include <coredb/propertyextras.h>
#include <coredb/text.h>
#include <coredb/views.h>

#include <windows.h>

#include <cmath>
#include <mutex>

namespace propertyextras {

struct Extra {
    LONG id;
    const char* name;
};
const Extra kExtras[] = {
    {HOST_PROPERTY_TEXT_JUSTIFICATION, "TextJustification"},
    {HOST_PROPERTY_TEXT_HEIGHT, "TextHeight"},
    {25, "StartX"},
    {26, "StartY"},
    {27, "StartZ"},
    {28, "EndX"},
    {29, "EndY"},
    {30, "EndZ"},
    {HOST_PROPERTY_HYPERLINK, "Hyperlink"},
    {HOST_PROPERTY_MATERIAL, "Material"},
    {HOST_PROPERTY_STYLE, "Style"},
};

const char* ExtraName(LONG id) {
    for (const Extra& e : kExtras)
        if (e.id == id) return e.name;
    return nullptr;
}

bool IsText(GraphicStruct* g) {
    return g->kind == GRAPHIC_KIND_TEXT;
}

bool HasGeometry(GraphicStruct* g) {
    return (g->kind == GRAPHIC_KIND_ARC && g->arc) || GraphicVertexCount(g) > 0;
}

bool IsClosed(GraphicStruct* g) {
    if (g->kind == GRAPHIC_KIND_ARC) return g->arc && g->arc->closed;
    return (g->closed & GRAPHIC_CLOSED) != 0;
}

std::string Hyperlink(GraphicStruct* g) {
    char* text = nullptr;
    const int n = GraphicGetHyperlink(g, &text);
    std::string out = n > 0 && text ? std::string(text, static_cast<size_t>(n)) : std::string();
    delete[] text;
    return out;
}

std::string Material(GraphicStruct* g) {
    char name[260] = "";
    GraphicGetMaterial(g, name, sizeof name);
    return name;
}

VARIANT Text(const std::string& text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    v.bstrVal = SysAllocStringLen(nullptr, static_cast<UINT>(n > 0 ? n : 0));
    if (v.bstrVal && n > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), v.bstrVal, n);
    return v;
}

bool TextOfValue(const VARIANT* value, std::string* out) {
    VARIANT v;
    VariantInit(&v);
    if (FAILED(VariantChangeType(&v, value, 0, VT_BSTR))) return false;
    const UINT len = SysStringLen(v.bstrVal);
    const int n = len ? WideCharToMultiByte(CP_ACP, 0, v.bstrVal, static_cast<int>(len), nullptr, 0, nullptr, nullptr) : 0;
    out->assign(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_ACP, 0, v.bstrVal, static_cast<int>(len), out->data(), n, nullptr, nullptr);
    VariantClear(&v);
    return true;
}

bool NumberOfValue(const VARIANT* value, VARTYPE type, VARIANT* out) {
    VariantInit(out);
    return SUCCEEDED(VariantChangeType(out, value, 0, type));
}

// The first (end 0) or last (end 1) point of the graphic's geometry, through no matrix.
bool EndPoint(GraphicStruct* g, int end, double xyz[3]) {
    if (g->kind == GRAPHIC_KIND_ARC && g->arc) {
        xyz[0] = g->arc->cx;
        xyz[1] = g->arc->cy;
        xyz[2] = g->arc->cz;
        return true;
    }
    const LONG n = GraphicVertexCount(g);
    if (n <= 0) return false;
    const VertexStruct* v = GraphicVertexAt(g, end ? n - 1 : 0);
    if (!v) return false;
    xyz[0] = v->x;
    xyz[1] = v->y;
    xyz[2] = v->z;
    return true;
}

struct SetLog {
    std::mutex lock;
    std::vector<HostSetPropertyCall> calls;
};
SetLog& Log() {
    static SetLog log;
    return log;
}

} // namespace propertyextras

namespace hostdb {

bool ExtraPropertyGet(GraphicStruct* g, LONG id, VARIANT* out, int* answer) {
    using namespace propertyextras;
    if (!ExtraName(id)) return false;
    *answer = 0;
    if (!GraphicGetPropertyEnable(g, id, 3, 0)) return true;
    VARIANT v;
    VariantInit(&v);
    switch (id) {
    case HOST_PROPERTY_TEXT_JUSTIFICATION:
        v.vt = VT_I4;
        v.lVal = GraphicTextGetRefPointJustEx(g);
        break;
    case HOST_PROPERTY_TEXT_HEIGHT:
        v.vt = VT_R8;
        v.dblVal = g->text ? g->text->height : 0.0;
        break;
    case HOST_PROPERTY_HYPERLINK: v = Text(Hyperlink(g)); break;
    case HOST_PROPERTY_MATERIAL: v = Text(Material(g)); break;
    case HOST_PROPERTY_STYLE:
        v.vt = VT_I4;
        v.lVal = GraphicRecTextStyleID(g);
        break;
    default: {
        double xyz[3] = {0.0, 0.0, 0.0};
        EndPoint(g, id >= 28 ? 1 : 0, xyz);
        v.vt = VT_R8;
        v.dblVal = xyz[(id - 25) % 3];
        break;
    }
    }
    VariantClear(out);
    *out = v;
    *answer = 1;
    return true;
}

bool ExtraPropertySet(GraphicStruct* g, LONG id, const VARIANT* value, int* answer) {
    using namespace propertyextras;
    if (!ExtraName(id)) return false;
    *answer = 0;
    VARIANT v;
    switch (id) {
    case HOST_PROPERTY_TEXT_JUSTIFICATION:
        if (!IsText(g) || !g->text || !NumberOfValue(value, VT_I4, &v)) break;
        TextExternalJustify(g, v.lVal);
        TextUpdate(g);
        *answer = 1;
        break;
    case HOST_PROPERTY_TEXT_HEIGHT:
        if (!IsText(g) || !g->text || !NumberOfValue(value, VT_R8, &v)) break;
        if (!std::isfinite(v.dblVal) || v.dblVal <= 0.0) break;
        g->text->height = v.dblVal;
        TextUpdate(g);
        *answer = 1;
        break;
    case HOST_PROPERTY_HYPERLINK:
    case HOST_PROPERTY_MATERIAL: {
        std::string text;
        if (!TextOfValue(value, &text)) break;
        if (id == HOST_PROPERTY_HYPERLINK)
            GraphicSetHyperlink(g, text.c_str());
        else
            GraphicSetMaterial(g, text.c_str());
        *answer = 1;
        break;
    }
    case HOST_PROPERTY_STYLE:
        if (!IsText(g) || !NumberOfValue(value, VT_I4, &v)) break;
        *answer = GraphicSetStyle(g, nullptr, v.lVal, 0, 0) ? 1 : 0;
        break;
    default: break; // the geometry ids are read only
    }
    return true;
}

void LogSetProperty(GraphicStruct* g, LONG id, const std::string& value, int answer) {
    propertyextras::SetLog& log = propertyextras::Log();
    std::lock_guard<std::mutex> guard(log.lock);
    if (log.calls.size() >= HostSetPropertyCapacity)
        log.calls.erase(log.calls.begin(), log.calls.begin() + HostSetPropertyCapacity / 2);
    log.calls.push_back({g, id, value, answer});
}

} // namespace hostdb

std::vector<HostSetPropertyCall> HostTakeSetPropertyCalls() {
    propertyextras::SetLog& log = propertyextras::Log();
    std::lock_guard<std::mutex> guard(log.lock);
    return std::exchange(log.calls, {});
}

extern "C" {

int GraphicGetPropertyEnable(GraphicStruct* g, LONG id, int, int) {
    using namespace propertyextras;
    if (!g) return 0;
    switch (id) {
    case HOST_PROPERTY_PEN_COLOR:
    case HOST_PROPERTY_PEN_STYLE:
    case HOST_PROPERTY_PEN_WIDTH:
    case HOST_PROPERTY_PEN_SCALE:
    case HOST_PROPERTY_LAYER: return 1;
    case HOST_PROPERTY_BRUSH_STYLE:
    case HOST_PROPERTY_BRUSH_COLOR: return IsClosed(g) ? 1 : 0;
    case HOST_PROPERTY_TEXT_JUSTIFICATION:
    case HOST_PROPERTY_TEXT_HEIGHT: return IsText(g) && g->text ? 1 : 0;
    case HOST_PROPERTY_STYLE: return IsText(g) && GraphicRecTextStyleID(g) ? 1 : 0;
    case HOST_PROPERTY_HYPERLINK: return Hyperlink(g).empty() ? 0 : 1;
    case HOST_PROPERTY_MATERIAL: return Material(g).empty() ? 0 : 1;
    default: break;
    }
    if (id >= HOST_PROPERTY_GEOMETRY_FIRST && id <= HOST_PROPERTY_GEOMETRY_LAST) return HasGeometry(g) ? 1 : 0;
    if (RegenClassRec* cls = hostdb::FindRegenClass(GraphicGetApp(g), g->regenId))
        return cls->propertyAt.count(id) ? 1 : 0;
    return 0;
}

int GraphicGetPropertyName(GraphicStruct* g, int, LONG id, char* buf, int size) {
    std::string name;
    if (g) {
        if (const char* extra = propertyextras::ExtraName(id))
            name = extra;
        else
            name = hostdb::StandardPropertyName(g, id);
    }
    hostdb::CopyText(name, buf, size);
    return static_cast<int>(name.size());
}

LONG RegenMethodPropertyCount(AppStruct* app, LONG regenId, GraphicStruct*) {
    RegenClassRec* cls = hostdb::FindRegenClass(app, regenId);
    if (!cls || cls->propertyAt.empty()) return 0;
    return cls->propertyAt.rbegin()->first - cls->baseId;
}

MatrixStruct* WorkPlaneGetMatrix(DrawingStruct* drawing) {
    const MatrixStruct* plane = drawing ? DrawingGetWorkPlaneMatrix(drawing) : nullptr;
    return plane ? MatrixCopyEx(plane) : nullptr;
}

} // extern "C"
