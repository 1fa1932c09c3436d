// Drives the point and box arguments of BoundingBox (DirToNearestFace, Set, Union, Intersect,
// Subtract) and the Before, After and Types arguments of Vertices (Add, Clear) with VARIANTs the
// bytes make: numbers, texts, arrays of any element type and length (by value or reference), objects
// that answer or refuse IVertex and BoundingBox (a detached vertex and a vertex of another graphic
// among them), omitted arguments and references. No crash or leak; a failing call changes neither
// the box nor the graphic.
#include "fuzzsession.h"
#include "application.h"
#include "bboxobj.h"
#include "grfobj.h"
#include "vrtobj.h"
#include "vrtsobj.h"

#include <gx_fuzz.h>
#include <hostapp.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

// Past the end of the input Next yields zeros, so a round that has begun still gets every
// argument; a zero byte makes Fill choose a VT_R8, here 0.0.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t Next() { return m_at < m_size ? m_data[m_at++] : 0; }
    // The eight bytes become the double unchanged, so NaN, infinities and denormals all reach the
    // members under test.
    double Real() {
        uint8_t b[8];
        for (uint8_t& x : b)
            x = Next();
        double d = 0;
        std::memcpy(&d, b, sizeof d);
        return d;
    }
    bool Done() const { return m_at >= m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// The objects an argument may name (null entries stand for a null object).
struct Cast {
    // Must not be empty, since an entry is picked by a byte modulo the size.
    std::vector<IDispatch*> objects;
};

// Arguments of one call and what they own.
struct Arguments {
    VARIANT slots[12];
    std::vector<SAFEARRAY*> arrays; // referred to by VT_BYREF | VT_ARRAY slots
    Arguments() {
        for (VARIANT& v : slots)
            VariantInit(&v);
    }
    // Clearing a VT_BYREF slot does not free what it points to, so the arrays behind such slots
    // are destroyed here. SafeArrayDestroy in turn clears VARIANT elements and releases object
    // elements.
    ~Arguments() {
        for (VARIANT& v : slots)
            VariantClear(&v);
        for (SAFEARRAY*& a : arrays)
            SafeArrayDestroy(a);
    }
};

constexpr VARTYPE kElements[] = {VT_R8, VT_R4, VT_I4, VT_I2, VT_VARIANT, VT_BSTR, VT_BOOL, VT_DISPATCH, VT_UI1};

// Declared early because Fill and NewArray call each other for nested arrays.
void Fill(Bytes& b, VARIANT* v, Arguments& args, const Cast& cast, int depth);

SAFEARRAY* NewArray(Bytes& b, VARTYPE element, const Cast& cast, Arguments& args, int depth) {
    // Zero to five elements with a lower bound from -128 to 127: the bytes 8 and 0xFF give two
    // elements indexed from -1.
    SAFEARRAYBOUND bound{static_cast<ULONG>(b.Next() % 6), static_cast<LONG>(static_cast<int8_t>(b.Next()))};
    SAFEARRAY* a = SafeArrayCreate(element, 1, &bound);
    if (!a) return nullptr;
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(a, &data))) return a;
    const ULONG size = SafeArrayGetElemsize(a);
    for (ULONG k = 0; k < bound.cElements; ++k) {
        auto* slot = static_cast<uint8_t*>(data) + k * size;
        if (element == VT_VARIANT) {
            Fill(b, reinterpret_cast<VARIANT*>(slot), args, cast, depth + 1);
        } else if (element == VT_DISPATCH) {
            IDispatch* d = cast.objects[b.Next() % cast.objects.size()];
            // The array owns one reference to each object in it and releases it when destroyed.
            if (d) d->AddRef();
            *reinterpret_cast<IDispatch**>(slot) = d;
        } else if (element != VT_BSTR) {
            for (ULONG i = 0; i < size; ++i)
                slot[i] = b.Next();
        }
    }
    SafeArrayUnaccessData(a);
    return a;
}

// A VARIANT of a kind the bytes choose; what it holds is its own (cleared with it), except the
// arrays a reference names, which `args` keeps.
void Fill(Bytes& b, VARIANT* v, Arguments& args, const Cast& cast, int depth) {
    // Cases that break early rely on this and leave the value VT_EMPTY.
    VariantInit(v);
    // Arrays and objects have two of the eleven cases each, so they turn up twice as often as the
    // other kinds.
    switch (b.Next() % 11) {
    case 0: v->vt = VT_R8; v->dblVal = b.Real(); break;
    case 1: v->vt = VT_I4; v->lVal = static_cast<int8_t>(b.Next()); break;
    case 2: v->vt = VT_BOOL; v->boolVal = (b.Next() & 1) ? VARIANT_TRUE : VARIANT_FALSE; break;
    case 3:
    case 4: {
        const VARTYPE element = kElements[b.Next() % std::size(kElements)];
        // Slots have depth 0 and array elements one more than their array, so at most three arrays
        // nest; at depth 3 the value stays empty.
        SAFEARRAY* a = depth < 3 ? NewArray(b, element, cast, args, depth) : nullptr;
        if (!a) break;
        if (b.Next() & 1) {
            v->vt = VT_ARRAY | element;
            v->parray = a;
        } else {
            args.arrays.push_back(a);
            v->vt = VT_BYREF | VT_ARRAY | element;
            v->pparray = &args.arrays.back(); // stays put: the vector is reserved
        }
        break;
    }
    case 5:
    case 6: {
        IDispatch* d = cast.objects[b.Next() % cast.objects.size()];
        if (d) d->AddRef();
        v->vt = (b.Next() & 1) ? VT_DISPATCH : VT_UNKNOWN;
        v->pdispVal = d;
        break;
    }
    case 7: v->vt = VT_ERROR; v->scode = DISP_E_PARAMNOTFOUND; break;
    case 8: // a reference to an earlier slot (never to itself)
        // Array elements do not lie in slots, so the index below makes sense only at depth 0, and
        // slot 0 would mean a modulo by zero. Slot 3 with byte 7 refers to slot 1 (7 % 3). As
        // references only point to lower slots, a chain of them cannot form a cycle.
        if (depth == 0 && v != &args.slots[0]) {
            v->vt = VT_BYREF | VT_VARIANT;
            v->pvarVal = &args.slots[b.Next() % static_cast<size_t>(v - &args.slots[0])];
        }
        break;
    case 9: v->vt = VT_BSTR; v->bstrVal = SysAllocString((b.Next() & 1) ? u"12" : u"x"); break;
    // Times 257 repeats the byte in both halves: 0x80 becomes 0x8080, which is 32896 as VT_UI2 and
    // -32640 as VT_I2.
    default: v->vt = (b.Next() & 1) ? VT_UI2 : VT_I2; v->uiVal = static_cast<USHORT>(b.Next() * 257); break;
    }
}

struct Session {
    CApplicationObject* app = nullptr;
    Session() : app(gxfuzz::StartApplication("points")) {}
};

Session& S() {
    static Session* s = new Session; // kept for the process
    return *s;
}

// A new free graphic with `n` vertices; its Graphic object holds one reference.
CComObject<CGraphicObject>* NewGraphic(CApplicationObject* app, int n) {
    CComObject<CGraphicObject>* g = nullptr;
    if (FAILED(gxauto::NewObject(&g)) || !g) gxfuzz::Finding("no Graphic");
    g->AddRef();
    if (FAILED(g->Init(nullptr, app))) gxfuzz::Finding("no graphic");
    for (int i = 0; i < n; ++i) {
        VertexStruct* v = VertexNewEx(i, 2 * i, 0);
        GraphicVertexAdd(g->Ref().graphic, v);
        VertexDispose(&v);
    }
    return g;
}

// The caller owns the reference added here and must release it.
IDispatch* VertexOf(GraphicStruct* g, LONG i, CApplicationObject* app) {
    IVertex* v = nullptr;
    if (FAILED(VertexObjectFromHost(GraphicVertexAt(g, i), &v, TRUE, app))) gxfuzz::Finding("no Vertex");
    v->AddRef();
    return v;
}

// Six numbers, the minimum corner's x, y, z and then the maximum's, for comparing a box before and
// after a call.
std::vector<double> Corners(BoundingBox* box) {
    std::vector<double> c;
    for (auto get : {&BoundingBox::get_Min, &BoundingBox::get_Max}) {
        IVertex* v = nullptr;
        if (FAILED((box->*get)(&v)) || !v) gxfuzz::Finding("a corner is missing");
        double x = 0, y = 0, z = 0;
        v->get_X(&x);
        v->get_Y(&y);
        v->get_Z(&z);
        c.insert(c.end(), {x, y, z});
        v->Release();
    }
    return c;
}

// Four numbers for each vertex; the flags are included so that a change to them alone is noticed
// too.
std::vector<double> Points(GraphicStruct* g) {
    std::vector<double> p;
    HostPosition pos = 0;
    for (VertexStruct* v = GraphicVertexFirst(g, &pos); v; v = GraphicVertexNext(g, &pos))
        p.insert(p.end(), {VertexGetX(v), VertexGetY(v), VertexGetZ(v), double(VertexGetFlags(v))});
    return p;
}

// Comparing bytes lets a NaN equal itself, which == would not, but tells 0.0 from -0.0.
bool Same(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Session& s = S();
    Bytes b(data, size);
    CComObject<CGraphicObject>* graphic = NewGraphic(s.app, 3);
    CComObject<CGraphicObject>* other = NewGraphic(s.app, 2);
    GraphicStruct* g = graphic->Ref().graphic;
    Vertices* vertices = nullptr;
    graphic->get_Vertices(&vertices);
    BoundingBox* box = nullptr;
    BoundingBox* second = nullptr;
    ExtentsStruct* e = ExtentsNewEx();
    ExtentsSet(e, 0, 0, 0, 10, 10, 10);
    if (FAILED(gxauto::NewBoundingBox(e, &box)) || FAILED(gxauto::NewBoundingBox(nullptr, &second)))
        gxfuzz::Finding("no BoundingBox");
    ExtentsDispose(&e);
    IDispatch* detached = VertexOf(g, 2, s.app);
    // The second reference is for this variable; the first goes to the cast. Both are released at
    // the end.
    detached->AddRef();
    static_cast<IVertex*>(detached)->Delete();
    Cast cast;
    // Entries 5 to 7 own the references VertexOf returned; entries 1 to 4 are borrowed from the
    // local variables.
    cast.objects = {nullptr, box, second, static_cast<IGraphic*>(graphic), vertices, VertexOf(g, 0, s.app),
                    VertexOf(other->Ref().graphic, 1, s.app), detached};

    for (int round = 0; round < 6 && !b.Done(); ++round) {
        Arguments args;
        args.arrays.reserve(64);
        for (VARIANT& v : args.slots)
            Fill(b, &v, args, cast, 0);
        VARIANT* a = args.slots;
        // Either box may also be among the arguments, so a box can be combined with itself.
        BoundingBox* target = (b.Next() & 1) ? box : second;
        const std::vector<double> corners = Corners(target);
        const std::vector<double> points = Points(g);
        HRESULT hr = S_OK;
        bool changesBox = true;
        switch (b.Next() % 7) {
        case 0: {
            ZemoDirection dir = zemoDirNone;
            IVertex* p = nullptr;
            if (IDispatch* d = cast.objects[b.Next() % cast.objects.size()])
                d->QueryInterface(IID_IVertex, reinterpret_cast<void**>(&p));
            target->DirToNearestFace(p, &a[0], &a[1], &dir);
            if (p) p->Release();
            // Forces the comparison after the switch, whatever DirToNearestFace returned.
            hr = E_FAIL; // never changes the box
            break;
        }
        case 1: hr = target->Set(&a[0], &a[1]); break;
        case 2: hr = target->Union(&a[0]); break;
        case 3: hr = target->Intersect(&a[0]); break;
        case 4: hr = target->Subtract(&a[0]); break;
        case 5: {
            // Sends a failure to the vertex comparison instead of the box one.
            changesBox = false;
            IVertex* added = nullptr;
            hr = vertices->Add(&a[0], &a[1], &a[2], &a[3], &a[4], &a[5], &a[6], &a[7], &a[8], &a[9], &a[10], &added);
            if (added) added->Release();
            // Keeps the graphic, and with it the copies Points makes, small over the rounds; hr
            // still holds the result of Add.
            if (GraphicVertexCount(g) > 40) vertices->Clear(nullptr);
            break;
        }
        default:
            changesBox = false;
            hr = vertices->Clear(&a[0]);
            // Gives later rounds a vertex to work on. After a failed Clear nothing may be added,
            // or the comparison below would report the new vertex.
            if (SUCCEEDED(hr)) {
                VertexStruct* v = VertexNewEx(1, 1, 1);
                GraphicVertexAdd(g, v);
                VertexDispose(&v);
            }
            break;
        }
        if (FAILED(hr) && changesBox && !Same(corners, Corners(target)))
            gxfuzz::Finding("a failed call changed the box");
        if (FAILED(hr) && !changesBox && !Same(points, Points(g))) gxfuzz::Finding("a failed call changed the graphic");
    }
    // Only the entries that own a reference; the borrowed ones are released through their
    // variables below.
    for (size_t i = 5; i < 8; ++i)
        cast.objects[i]->Release();
    detached->Release();
    vertices->Release();
    box->Release();
    second->Release();
    other->Release();
    graphic->Release();
    return 0;
}
