// Drives the Graphic object's geometry members with VARIANTs of any type, dimension, bounds and length,
// by reference or not: GetArcData, GetFaceData, CreateDragOutline, CalcBoundingBox's Transform,
// Property.Value put, GetDistance's out arguments, ArcSet and TextSet, over an arc, a mesh and a
// surface of any vertex and facet counts, polylines, an insert, a text and an extended-data graphic.
// No crash or leak; the members that only read leave their graphic as it was, and so does every
// member that fails.
#include "fuzzsession.h"
#include "application.h"
#include "grfobj.h"

#include "fuzzvariants.h"

#include <gx_fuzz.h>
#include <hostapp.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace fuzzvariants;

struct Session {
    CApplicationObject* object = nullptr;
    Session() : object(gxfuzz::StartApplication("geometry")) {}
};

Session& S() {
    static Session* s = new Session;
    return *s;
}

void AddPoint(GraphicStruct* g, double x, double y, double z) {
    VertexStruct* v = VertexNewEx(x, y, z);
    GraphicVertexAdd(g, v);
    VertexDispose(&v);
}

GraphicStruct* Child(GraphicStruct* parent, int kind) {
    GraphicStruct* g = GraphicNewEx(nullptr, -1, kind, 0, 1);
    GraphicAdd(parent, g);
    return g;
}

// The graphics of one input, their shapes from the bytes.
std::vector<GraphicStruct*> Build(Reader& r, DrawingStruct* d) {
    GraphicStruct* root = DrawingGetModelRoot(d);
    std::vector<GraphicStruct*> out;
    GraphicStruct* arc = Child(root, GRAPHIC_KIND_ARC);
    if (r.Byte() & 1)
        ArcSetXYR(arc, 1, 1, 0, 1 + r.Byte() % 4);
    else
        ArcSetXYRRSERot(arc, 0, 0, 0, 2, 1, r.Byte() / 16.0, r.Byte() / 16.0, r.Byte() / 16.0);
    out.push_back(arc);
    // A mesh whose vertex list may be shorter or longer than its rows times its columns.
    GraphicStruct* mesh = Child(root, GRAPHIC_KIND_MESH);
    GraphicRecSetMeshSize(mesh, LONG(r.Byte() % 6), LONG(r.Byte() % 6));
    for (int k = 0, n = r.Byte() % 30; k < n; ++k)
        AddPoint(mesh, k % 5, k / 5, 0);
    out.push_back(mesh);
    // A surface whose facets may name vertices it does not have.
    GraphicStruct* surface = Child(root, GRAPHIC_KIND_SURFACE);
    for (int k = 0, n = r.Byte() % 8; k < n; ++k)
        AddPoint(surface, k, k % 2, 0);
    for (int f = 0, n = r.Byte() % 4; f < n; ++f) {
        int corners[5];
        const int count = r.Byte() % 6;
        for (int c = 0; c < count; ++c)
            corners[c] = int(int8_t(r.Byte())) % 10;
        FacetStruct* facet = FacetNewEx();
        FacetSet(facet, corners, count);
        if (!SurfaceFacetAdd(surface, facet)) FacetDispose(&facet);
    }
    out.push_back(surface);
    // A polyline, closed or not.
    GraphicStruct* line = Child(root, GRAPHIC_KIND_CUSTOM);
    for (int k = 0, n = r.Byte() % 7; k < n; ++k)
        AddPoint(line, r.Byte() % 8, r.Byte() % 8, r.Byte() % 3);
    if (r.Byte() & 1) GraphicRecSetClosed(line, GRAPHIC_CLOSED);
    out.push_back(line);
    // An insert of a block holding a closed outline.
    GraphicStruct* content = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_BLOCK, 0, 1);
    GraphicStruct* outline = Child(content, GRAPHIC_KIND_CUSTOM);
    for (int k = 0; k < 5; ++k)
        AddPoint(outline, k % 3, k / 3, 0);
    GraphicRecSetClosed(outline, GRAPHIC_CLOSED);
    const std::string name = "B" + std::to_string(GraphicCount(root));
    const TableEntry block = BlocksAddBlock(BlocksFromDrawing(d), name.c_str(), content);
    GraphicStruct* insert = Child(root, GRAPHIC_KIND_INSERT);
    if (block) InsertSetData(insert, BlocksFromDrawing(d), block, nullptr);
    out.push_back(insert);
    GraphicStruct* text = Child(root, GRAPHIC_KIND_TEXT);
    VertexStruct* at = VertexNewEx(1, 2, 0);
    TextSetVWHAEx(text, at, 0, 1 + r.Byte() % 3, 0, (r.Byte() & 1) ? "ab\r\ncd" : "x", 0);
    VertexDispose(&at);
    if (r.Byte() & 1) TextUpdate(text);
    out.push_back(text);
    out.push_back(Child(root, GRAPHIC_KIND_EED));
    return out;
}

// What the geometry members may not change: vertices, matrix, text, arc and pen, byte for byte.
std::vector<uint8_t> Snapshot(GraphicStruct* g) {
    std::vector<uint8_t> s;
    const auto add = [&](const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        s.insert(s.end(), b, b + n);
    };
    HostPosition cursor = 0;
    for (VertexStruct* v = GraphicVertexFirst(g, &cursor); v; v = GraphicVertexNext(g, &cursor)) {
        const double p[3] = {VertexGetX(v), VertexGetY(v), VertexGetZ(v)};
        add(p, sizeof p);
    }
    if (const MatrixStruct* m = GraphicGetMatrix(g))
        for (int i = 0; i < 16; ++i) {
            const double e = MatrixGetElement(m, i / 4, i % 4);
            add(&e, sizeof e);
        }
    char info[64] = {};
    GraphicGetInfoString(g, info, sizeof info);
    add(info, sizeof info);
    ArcRecord arc{};
    if (ArcGetCRRSERotF(g, nullptr, &arc)) add(&arc, sizeof arc);
    const LONG pen[3] = {GraphicGetPenColor(g), GraphicGetPenStyle(g), LONG(GraphicGetLayer(g))};
    add(pen, sizeof pen);
    const double width = GraphicGetPenWidth(g);
    add(&width, sizeof width);
    return s;
}

// A copy of a pool VARIANT the member may clear or replace: its own values are let go afterwards.
struct OwnCopy {
    VARIANT v;
    explicit OwnCopy(const VARIANT& from) {
        VariantInit(&v);
        if (FAILED(VariantCopy(&v, &from))) VariantInit(&v);
    }
    ~OwnCopy() { VariantClear(&v); }
};

const char16_t* const kPropertyNames[] = {u"PenColor", u"PenWidth", u"Layer", u"BrushStyle", u"PenScale"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Session& s = S();
    Reader r(data, size);
    DrawingStruct* d = HostDrawingNew(AppGetCurrentApp());
    const std::vector<GraphicStruct*> graphics = Build(r, d);
    std::vector<IGraphic*> objects;
    for (GraphicStruct* g : graphics) {
        CGraphicObject* object = nullptr;
        if (FAILED(GraphicObjectFromHost(g, &object, TRUE, s.object, nullptr)) || !object) gxfuzz::Finding("no object");
        IGraphic* itf = object;
        itf->AddRef();
        objects.push_back(itf);
    }
    // A script's own graphic outside every drawing.
    IGraphic* free = nullptr;
    CGraphicClass::_CreatorClass::CreateInstance(nullptr, IID_IGraphic, reinterpret_cast<void**>(&free));
    if (free) objects.push_back(free);

    for (int round = 0; round < 8 && !r.Empty(); ++round) {
        Pool pool;
        for (VARIANT& v : pool.variants)
            FillScalar(r, &v, pool, 1);
        VARIANT args[3];
        SAFEARRAY* held[3] = {};
        for (int k = 0; k < 3; ++k)
            MakeArgument(r, &args[k], pool, &held[k]);
        const size_t which = r.Byte() % objects.size();
        IGraphic* object = objects[which];
        GraphicStruct* g = which < graphics.size() ? graphics[which] : nullptr;
        const std::vector<uint8_t> before = g ? Snapshot(g) : std::vector<uint8_t>{};
        bool reads = true;
        HRESULT hr = S_OK;
        switch (r.Byte() % 8) {
        case 0: object->GetArcData(&args[0]); break;
        case 1: object->GetFaceData(&args[0], &args[1], &args[2]); break;
        case 2: object->CreateDragOutline(&args[0]); break;
        case 3: {
            BoundingBox* box = nullptr;
            if (SUCCEEDED(object->CalcBoundingBox(&args[0], &box)) && box) box->Release();
            break;
        }
        case 4: {
            Properties* properties = nullptr;
            if (FAILED(object->get_Properties(&properties)) || !properties) break;
            VARIANT name;
            VariantInit(&name);
            name.vt = VT_BSTR;
            name.bstrVal = SysAllocString(kPropertyNames[r.Byte() % std::size(kPropertyNames)]);
            Property* property = nullptr;
            if (SUCCEEDED(properties->get_Item(&name, &property)) && property) {
                hr = property->put_Value(0, &args[0]);
                property->Release();
            }
            VariantClear(&name);
            properties->Release();
            reads = FAILED(hr);
            break;
        }
        case 5: {
            OwnCopy vertex(args[0]), child(args[1]);
            double distance = 0;
            object->GetDistance(r.Byte() % 9, r.Byte() % 9, 0, &vertex.v, &child.v, &distance);
            break;
        }
        case 6: {
            VARIANT* a = pool.variants.data();
            reads = FAILED(object->ArcSet(&a[0], &a[1], &a[2], &a[3], &a[4], &a[5], &a[6], &a[7]));
            break;
        }
        default: {
            VARIANT* a = pool.variants.data();
            OwnCopy text(args[0]);
            reads = FAILED(object->TextSet(&text.v, &a[1], &a[2], &a[3], &a[4], &a[5], &a[6]));
            break;
        }
        }
        if (g && reads && Snapshot(g) != before) gxfuzz::Finding("a reading or failing member changed its graphic");
        // Arrays made for empty references belong to the caller.
        for (SAFEARRAY* a : held)
            if (a && std::find(pool.arrays.begin(), pool.arrays.end(), a) == pool.arrays.end()) SafeArrayDestroy(a);
    }
    for (IGraphic* object : objects)
        object->Release();
    HostDrawingClose(&d);
    return 0;
}
