// Drives one View over a small drawing with members and values from the bytes: puts of any double
// (NaN, infinities, huge values), Update and AutoRedraw on and off, conversions, invalidation, device
// contexts opened and closed in any order, drags with any coordinates and state, zooms and space
// modes, and the View's Camera moved with any values. No crash, leak or undefined behaviour; the View,
// its Camera and its viewport go at the end of each run.
#include "fuzzsession.h"
#include "application.h"
#include "camobj.h"
#include "vrtobj.h"
#include "vptobj.h"

#include <gx_fuzz.h>
#include <hostapp.h>

#include <coredb/geometry.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

// A cursor over the input, which it borrows without copying. Reading past the end gives 0 and
// leaves the position alone, so a step that runs out of bytes still completes, with zeros for the
// rest.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    // Uses two to nine bytes, or just one for NaN. Once the input has run out the selector reads
    // 0, so further values are NaN.
    double Double() {
        // A few bytes pick a telling value, else eight bytes are one.
        switch (Byte() % 8) {
        case 0:
            return NAN;
        case 1:
            return HUGE_VAL * (Byte() & 1 ? -1 : 1);
        case 2:
            // Finite, but the product of two such values overflows to infinity.
            return 1e300 * (Byte() & 1 ? -1 : 1);
        case 3:
            // Quarter steps from -32 to 31.75: byte 0xFE is -2 and gives -0.5.
            return double(int8_t(Byte())) / 4;
        case 4:
            return double(int16_t(Byte() | Byte() << 8));
        default: {
            uint8_t b[8];
            for (uint8_t& x : b)
                x = Byte();
            double d = 0;
            // Copying the bytes lets any bit pattern become a double, including denormals and NaNs
            // with a payload.
            std::memcpy(&d, b, sizeof d);
            return d;
        }
        }
    }
    bool Empty() const { return m_at >= m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// Built once and shared by the runs, so whatever a run changes in the drawing is still there for
// the next. The viewport and its View are made anew in each run instead.
struct Session {
    CApplicationObject* object = nullptr;
    DrawingStruct* drawing = nullptr;
    Session() {
        object = gxfuzz::StartApplication("view");
        drawing = HostDrawingNew(AppGetCurrentApp());
        // Two lines and a named view to zoom to.
        for (auto [x1, y1, x2, y2] : {std::array{1.0, 1.0, 9.0, 9.0}, std::array{0.0, 5.0, 10.0, 5.0}}) {
            GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
            for (auto [x, y] : {std::pair{x1, y1}, std::pair{x2, y2}}) {
                VertexStruct* v = VertexNewEx(x, y, 0);
                GraphicVertexAdd(g, v);
                VertexDispose(&v);
            }
            GraphicAdd(DrawingGetModelRoot(drawing), g);
        }
        // Serves only to hand the named view its extents, x 0 to 4 and y 0 to 3, and is disposed
        // of afterwards. Each run starts from 0 to 10 both ways, so the two areas differ.
        ViewportStruct* settings = ViewportNewEx(nullptr, 0);
        ViewportSetExtentsEx(settings, 0, 0, 0, 4, 3, 0, VIEWPORT_EXTENTS_MODEL);
        NamedViewNew(drawing, "v", settings);
        ViewportDispose(&settings);
    }
};

Session& S() {
    static Session* s = new Session; // kept for the process
    return *s;
}

// A coordinate array of up to 12 values, by value or by reference.
struct Coords {
    // Owned by this struct in both forms; the variant only refers to it.
    SAFEARRAY* array = nullptr;
    VARIANT v{};
    Coords(Reader& r) {
        VariantInit(&v);
        // From 0 to 12 elements, so empty arrays and counts that do not make whole points occur
        // too.
        const ULONG n = r.Byte() % 13;
        array = SafeArrayCreateVector(VT_R8, 0, n);
        double* data = nullptr;
        SafeArrayAccessData(array, reinterpret_cast<void**>(&data));
        for (ULONG i = 0; i < n; ++i)
            data[i] = r.Byte() & 1 ? r.Double() : double(int8_t(r.Byte()));
        SafeArrayUnaccessData(array);
        if (r.Byte() & 1) {
            v.vt = VT_ARRAY | VT_R8;
            v.parray = array;
        } else {
            v.vt = VT_BYREF | VT_ARRAY | VT_R8;
            // Points into this struct, so a Coords must stay in place and outlive the call that
            // gets its variant.
            v.pparray = &array;
        }
    }
    // Destroys the array directly and leaves the variant uncleared: in the by-value form, clearing
    // it as well would destroy the same array twice.
    ~Coords() { SafeArrayDestroy(array); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Session& s = S();
    Reader r(data, size);
    ViewportStruct* vp = ViewportNewEx(nullptr, 0);
    ViewportSetDrawing(vp, s.drawing);
    const RECT rect{0, 0, 64, 48};
    ViewportSetRect(vp, &rect);
    ViewportSetExtentsEx(vp, 0, 0, 0, 10, 10, 0, VIEWPORT_EXTENTS_MODEL);
    CViewObject* object = nullptr;
    if (FAILED(ViewObjectFromHost(vp, &object, TRUE, s.object))) gxfuzz::Finding("no View");
    View* view = object;
    // The run's own reference, given back before the viewport is disposed of.
    view->AddRef();
    // Made before the steps and deleted after the View and viewport have gone, so a View that was
    // given it does not outlast it.
    HDC own = CreateCompatibleDC(nullptr);
    ICamera* camera = nullptr;
    // A Vertex object of any coordinates (with a reference), for the Camera's puts.
    auto vertex = [&](double x, double y, double z) {
        IVertex* v = nullptr;
        if (FAILED(VertexObjectFromHost(VertexNewEx(x, y, z), &v, TRUE, s.object))) gxfuzz::Finding("no Vertex");
        // This reference is the caller's to release once the put is done.
        v->AddRef();
        return v;
    };
    for (int step = 0; step < 64 && !r.Empty(); ++step) {
        // Read before the member is chosen, even for members that take no number, so each step
        // begins with two doubles and then the pick byte.
        const double a = r.Double(), b = r.Double();
        double x = 0, y = 0, z = 0;
        ZEMO_BOOL flag = 0;
        LONG handle = 0;
        // The View's members by the byte's remainder; the top bytes pick the Camera's (so that the
        // inputs made before it kept their meaning).
        const uint8_t pick = r.Byte();
        // Picks 0 to 239 spread evenly over members 0 to 23: 47 gives 23. The top sixteen wrap
        // over 24 to 35: 250 gives 34, while 240 and 252 both give 24.
        const uint8_t member = pick < 240 ? pick % 24 : 24 + (pick - 240) % 12;
        if (member >= 24) {
            if (!camera) {
                // The extra byte is read only when the viewport has no camera yet. If it is even,
                // get_Camera is asked with none set.
                if (!ViewportGetCamera(vp) && (r.Byte() & 1)) ViewportSetCamera(vp, CameraNewEx(nullptr, 0));
                view->get_Camera(&camera);
                // The step ends before the axis values are read; a later Camera step tries again.
                if (!camera) continue;
            }
            // Four values are read for each Camera call, though only Orbit and Rotate pass them
            // all on; the vertex puts use the first as z.
            VARIANT axis[4];
            for (VARIANT& v : axis) {
                VariantInit(&v);
                v.vt = VT_R8;
                v.dblVal = r.Double();
            }
            switch (member) {
            case 24: camera->Zoom(a); break;
            case 25: camera->Orbit(a, &axis[0], &axis[1], &axis[2], &axis[3]); break;
            case 26: camera->Rotate(a, &axis[0], &axis[1], &axis[2], &axis[3]); break;
            case 27: camera->Pan(a); break;
            case 28: camera->Tilt(a); break;
            case 29: camera->Track(a); break;
            case 30: camera->Slide(a, b); break;
            case 31: camera->put_PerspectiveAngle(a); break;
            case 32: camera->put_Perspective(r.Byte() & 1 ? -1 : 0); break;
            default: {
                IVertex* v = vertex(a, b, axis[0].dblVal);
                switch (member) {
                case 33: camera->put_Direction(v); break;
                case 34: camera->put_Up(v); break;
                default:
                    if (r.Byte() & 1)
                        camera->put_Location(v);
                    else
                        camera->put_LookAt(v);
                    break;
                }
                v->Release();
                break;
            }
            }
            // Without this, a Camera member would reach the default of the next switch and set the
            // space mode as well.
            continue;
        }
        switch (member) {
        case 0: view->put_ViewLeft(a); break;
        case 1: view->put_ViewTop(a); break;
        case 2: view->put_ViewWidth(a); break;
        case 3: view->put_ViewHeight(a); break;
        case 4: view->put_ScreenLeft(a); break;
        case 5: view->put_ScreenTop(a); break;
        // Keeps the size between -200 and 200, both excluded, with the sign of the input: -250
        // becomes -50. NaN and infinities both come out as NaN.
        case 6: view->put_ScreenWidth(std::fmod(a, 200)); break;
        case 7: view->put_ScreenHeight(std::fmod(a, 200)); break;
        case 8: view->put_Update(r.Byte() & 1 ? -1 : 0); break;
        case 9: view->put_AutoRedraw(r.Byte() & 1 ? -1 : 0); break;
        case 10: view->Refresh(); break;
        case 11: view->InvalidateViewRect(a, b, r.Double(), r.Double()); break;
        case 12: view->InvalidateScreenRect(a, b, r.Double(), r.Double()); break;
        case 13: view->ViewToScreen(a, b, &x, &y, &flag); view->ScreenToView(a, b, &x, &y); break;
        case 14: view->WorldToView(a, b, 0, &x, &y, &z); view->ViewToWorld(a, b, 0, &x, &y, &z); break;
        case 15: view->OpenBitmapDC(&handle); break;
        case 16: view->OpenMetafileDC(&handle); break;
        case 17: {
            VARIANT bits;
            // Starts empty, so clearing it is harmless when the close call fails and writes
            // nothing.
            VariantInit(&bits);
            if (r.Byte() & 1)
                view->CloseBitmapBitsDC(&bits);
            else
                view->CloseMetafileBitsDC(&bits);
            VariantClear(&bits);
            break;
        }
        case 18: {
            IDispatch* picture = nullptr;
            if (r.Byte() & 1)
                view->CloseBitmapPictDC(&picture);
            else
                view->CloseMetafilePictDC(&picture);
            if (picture) picture->Release();
            break;
        }
        case 19: view->put_DC(r.Byte() & 1 ? static_cast<LONG>(reinterpret_cast<uintptr_t>(own)) : 0); break;
        case 20: {
            // Lives until the end of this case, so an array passed by reference stays valid during
            // the drag call.
            Coords coords(r);
            VARIANT state;
            VariantInit(&state);
            state.vt = VT_I4;
            // The remainder keeps its sign, so states run from -3 to 3: byte 0xFA is -6 and gives
            // -2.
            state.lVal = int8_t(r.Byte()) % 4;
            if (r.Byte() & 1)
                view->DragOutline(&coords.v, a, b, &state);
            else
                view->RotateDragOutline(&coords.v, a, &state);
            break;
        }
        case 21: view->ZoomToExtents(); break;
        case 22: {
            VARIANT index;
            VariantInit(&index);
            index.vt = VT_I4;
            // From -128 to 127, so zero, negative and far too large positions are tried against
            // the session's one named view.
            index.lVal = int8_t(r.Byte());
            view->ZoomToNamedView(&index);
            break;
        }
        // Only member 23 gets here, since the Camera's members have left the loop body above.
        default: view->put_SpaceMode(r.Byte() & 1 ? zemoPaperSpace : zemoModelSpace); break;
        }
    }
    // An unfinished drag ends; an open device context is given up by the View.
    VARIANT coords;
    VariantInit(&coords);
    coords.vt = VT_ARRAY | VT_R8;
    // No coordinates are needed to end a drag. This variant owns its array, so VariantClear
    // destroys it, unlike the one in Coords.
    coords.parray = SafeArrayCreateVector(VT_R8, 0, 0);
    VARIANT end;
    VariantInit(&end);
    end.vt = VT_I4;
    end.lVal = 2;
    view->DragOutline(&coords, 0, 0, &end);
    VariantClear(&coords);
    // Kept from the first Camera step that obtained it; null when none did. It goes before the
    // View it came from.
    if (camera) camera->Release();
    view->Release();
    ViewportDispose(&vp);
    DeleteDC(own);
    return 0;
}
