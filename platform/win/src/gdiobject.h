// GDI objects behind handles (not exported): the base every kind derives from, bitmaps, palettes,
// pens, brushes, fonts, and device contexts with the 32-bit image they draw on.
#pragma once

#include "gxwin.h"

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace gx::detail {

struct GdiDc;
struct FontFace;

struct GdiObject {
    explicit GdiObject(DWORD type) : type(type) {}
    virtual ~GdiObject() = default;
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    const DWORD type;        // OBJ_BITMAP ...
    uint32_t handle = 0;     // its value in the handle table
    bool stock = false;      // a stock object: never freed
    uint32_t selections = 0; // how many states of device contexts (current or saved) hold it
};

// Zeroed pixel memory. Large images are mapped from the system with huge pages asked for: one page
// fault per 2 MiB when they are first touched, and lines drawn across them miss the TLB less. Small
// ones come from the heap.
class PixelBuffer {
public:
    PixelBuffer() = default;
    ~PixelBuffer() { reset(); }
    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;

    // `bytes` of zeros in place of what is held; false, holding nothing, when there is no room.
    bool Allocate(size_t bytes);
    void reset();
    BYTE* get() const { return m_data; }
    explicit operator bool() const { return m_data != nullptr; }

private:
    BYTE* m_data = nullptr;
    size_t m_mapped = 0; // the bytes mapped; 0 for heap memory
};

// A bitmap: a device-dependent one has rows top to bottom, each widthBytes long (padded to 16 bits); a
// DIB section (24 bits) has them bottom to top, each stride long (padded to 4 bytes). While selected
// into a device context it may have a 32-bit image that holds newer pixels than its rows.
struct GdiBitmap : GdiObject {
    GdiBitmap() : GdiObject(OBJ_BITMAP) {}
    ~GdiBitmap() override;

    LONG width = 0;
    LONG height = 0;
    LONG widthBytes = 0; // bytes per row of the device-dependent layout
    WORD bitsPixel = 0;
    PixelBuffer bits;          // height x stride bytes
    LONG stride = 0;           // bytes per row of `bits`: widthBytes, or the DIB section's row size
    bool dib = false;          // a bottom-up DIB section
    BITMAPINFOHEADER header{}; // the DIB section's

    // Drawing. The image exists while the bitmap is selected and drawn on; `dirty` when it holds pixels
    // the rows have not received, `stale` when the rows were handed out since it was loaded.
    GdiDc* dc = nullptr; // the device context it is selected into (not for the stock bitmap)
    cairo_surface_t* surface = nullptr;
    PixelBuffer image; // the surface's pixels
    cairo_t* cr = nullptr;
    bool dirty = false;
    bool stale = false;
    const GdiDc* clipOwner = nullptr; // whose clip rectangle cr holds, and its version
    uint64_t clipVersion = 0;

    size_t Size() const { return static_cast<size_t>(height) * static_cast<size_t>(widthBytes); }
    size_t BufferSize() const { return static_cast<size_t>(height) * static_cast<size_t>(stride); }
    bool Drawable() const { return bitsPixel == 24 || bitsPixel == 32; }
};

// A logical palette: its entries in order.
struct GdiPalette : GdiObject {
    GdiPalette() : GdiObject(OBJ_PAL) {}

    std::vector<PALETTEENTRY> entries;
};

struct GdiPen : GdiObject {
    explicit GdiPen(DWORD type) : GdiObject(type) {}

    UINT style = PS_SOLID; // PS_SOLID ... PS_NULL, PS_USERSTYLE
    bool geometric = false;
    double width = 1; // geometric pens
    COLORREF color = 0;
    UINT endCap = PS_ENDCAP_ROUND;
    UINT join = PS_JOIN_ROUND;
    std::vector<double> dashes; // on, off ... (pixels for a cosmetic pen); empty: solid
};

struct GdiBrush : GdiObject {
    GdiBrush() : GdiObject(OBJ_BRUSH) {}
    ~GdiBrush() override;

    UINT style = BS_SOLID;
    COLORREF color = 0;
    int hatch = 0;
    cairo_pattern_t* pattern = nullptr; // a hatch's, made on first use; a DIB or colour bitmap's tile
    // A monochrome bitmap's pattern (BS_PATTERN without a tile): one byte per pixel, 1 for the
    // background colour, 0 for the text colour, row by row.
    std::vector<uint8_t> mono;
    LONG monoWidth = 0;
    LONG monoHeight = 0;
};

// A font of the font model: its description and the metrics that follow from it, in pixels.
struct GdiFont : GdiObject {
    GdiFont() : GdiObject(OBJ_FONT) {}

    LOGFONTA logFont{};
    const FontFace* face = nullptr;
    double em = 0;         // pixels per em
    double widthScale = 1; // how much wider than the em the glyphs are drawn (lfWidth)
    double ascent = 0;     // from the top of the cell to the baseline
    LONG cellHeight = 0;   // what GetTextExtentPoint32A answers
    double angle = 0;      // radians, counter-clockwise
    int advance[256] = {}; // pixels, per Windows-1252 byte
};

// Gives the font the description and the metrics that follow from it.
void InitFont(GdiFont& font, const LOGFONTA& logFont);

// What SaveDC keeps.
struct DcState {
    GdiPen* pen = nullptr;
    GdiBrush* brush = nullptr;
    GdiFont* font = nullptr;
    GdiBitmap* bitmap = nullptr; // memory contexts
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
    int polyFillMode = ALTERNATE;
    int rop2 = R2_COPYPEN; // cosmetic lines only
    POINT position{0, 0};
    bool clipped = false;
    RECT clip{};
};

// What a metafile device context records: standard metafile records (16-bit words) in the order of
// the calls, and the slots of the object table its playback fills. Each selection of a pen, brush or
// font creates an object and selects it; an object goes (a delete record) once neither the current
// state nor a saved one holds it.
struct MetaRecorder {
    struct Slots {
        int pen = -1, brush = -1, font = -1;
    };
    std::vector<WORD> words; // the records after the header
    DWORD maxRecord = 3;     // words of the largest record (the end record's 3 at least)
    Slots current;
    std::vector<Slots> saved; // one per SaveDC level
    std::vector<bool> used;   // the object table
};

// A closed metafile: the header and records of a memory metafile.
struct GdiMetafile : GdiObject {
    GdiMetafile() : GdiObject(OBJ_METAFILE) {}

    std::vector<BYTE> bytes;
};

struct GdiDc {
    enum class Kind { Screen, Window, Memory, Metafile };
    Kind kind = Kind::Memory;
    uint32_t handle = 0;
    HWND window = nullptr;
    bool created = false; // CreateDCA's: freed with DeleteDC
    bool paint = false;   // BeginPaint's: freed with EndPaint
    // A window's context draws on the surface of its top-level window `top`, with the client origin at
    // `origin` there, within `visible` (client coordinates), as they were when it was made.
    HWND top = nullptr;
    POINT origin{0, 0};
    RECT visible{};
    DcState state;
    std::vector<DcState> saved;
    uint64_t clipVersion = 1; // changes with the clip rectangle
    std::unique_ptr<MetaRecorder> meta; // a metafile context's records
};

// Recording on a metafile context (GdiMutex() held). MetaRecord adds one record of the parameter
// words; the others add the records of the call they are named after.
void MetaRecord(MetaRecorder& meta, WORD function, const WORD* params, size_t count);
void MetaSelect(MetaRecorder& meta, const GdiObject& object);
void MetaSaveDC(MetaRecorder& meta);
void MetaRestoreDC(MetaRecorder& meta, size_t levels);
// Polyline, Polygon (one ring) or PolyPolygon (several) of the points.
void MetaPoly(MetaRecorder& meta, const POINT* points, const INT* sizes, size_t rings, bool closed);
void MetaText(MetaRecorder& meta, int x, int y, UINT options, const RECT* rect, const char* text, UINT count,
              const INT* dx);
// A 16-bit parameter of a coordinate (clamped to the range a metafile holds).
WORD MetaCoord(LONG value);

// Gives a new object its handle; the handle table owns it from then on. Null, with the last error
// set (and the object freed), when no handle can be had.
template <class H>
H GdiRegister(std::unique_ptr<GdiObject> object) {
    uint32_t value = HandleAlloc(HandleKind::GdiObject, object.get());
    if (value == 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    object->handle = value;
    object.release();
    return HandleFromValue<H>(value);
}

// Serialises the GDI calls: an object looked up under the lock stays alive until it is released.
std::mutex& GdiMutex();

// The object behind a handle (of any GDI kind, or of the given type when type is not 0), else null.
// Call with GdiMutex() held.
GdiObject* GdiLookup(const void* handle, DWORD type = 0);
// The device context behind a handle, else null with ERROR_INVALID_HANDLE. GdiMutex() held.
GdiDc* DcLookup(HDC hdc);
// The stock object of an index (made on first use), null for an index that has none. GdiMutex() held.
GdiObject* StockObject(int index);
// The stock 1 x 1 bitmap that a new memory context holds. GdiMutex() held.
GdiBitmap* DefaultBitmap();

// The bitmap's rows receive the pixels of its image (when it has newer ones); `release` also frees the
// image. GdiMutex() held.
void FlushBitmapImage(GdiBitmap& bitmap, bool release);

// The 32-bit surface of a top-level window, of the window's size (made, or made again keeping what
// fits when the window changed its size); null for a window that is gone or has no area. GdiMutex()
// held.
GdiBitmap* WindowSurface(HWND top);

} // namespace gx::detail
