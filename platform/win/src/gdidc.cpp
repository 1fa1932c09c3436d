// Device contexts: the screen's and windows', memory contexts, what is selected into them, their
// colours, modes and clip rectangle, saved states, and the hand-over of drawn pixels to bitmaps.
#include "gdiobject.h"
#include "internal.h"

#include "window.h"

#include <algorithm>
#include <cstring>
#include <utility>

using namespace gx::detail;

namespace {

// The display every context reports.
constexpr int kScreenBits = 32;
constexpr int kPixelsPerInch = 96;

// Every live context, for GdiFlush. Never destroyed, as the handle table.
std::vector<GdiDc*>& LiveDcs() {
    // The list doesn't own the contexts. NewDc adds one once its handle exists, and FreeDc takes
    // it out before deleting it, so GdiFlush meets no dangling pointer.
    static auto* dcs = new std::vector<GdiDc*>;
    return *dcs;
}

// Clip rectangles are told apart by a number no other context's clip ever had.
uint64_t NextClipVersion() {
    // The counter has no lock of its own; callers hold GdiMutex. The first number handed out is 1,
    // so 0 stands for no clip given here.
    static uint64_t version = 0;
    return ++version;
}

// An object's selections count one for each state that names it, current or saved, over all
// contexts. Null is accepted because contexts other than memory ones have no bitmap.
void Hold(GdiObject* object) {
    if (object) ++object->selections;
}

void Drop(GdiObject* object) {
    if (!object) return;
    --object->selections;
    // The last selection going frees the bitmap for another context, since SelectObject refuses
    // one whose dc is set elsewhere. While a saved state still names the bitmap the count stays
    // above zero and the tie remains.
    if (object->type == OBJ_BITMAP && object->selections == 0) static_cast<GdiBitmap*>(object)->dc = nullptr;
}

void HoldState(const DcState& state) {
    Hold(state.pen);
    Hold(state.brush);
    Hold(state.font);
    Hold(state.bitmap);
}

void DropState(const DcState& state) {
    Drop(state.pen);
    Drop(state.brush);
    Drop(state.font);
    Drop(state.bitmap);
}

// The current bitmap leaves the context's drawing (its rows get the pixels, its image is freed) when
// the context switches to another one.
void LeaveBitmap(GdiDc& dc, GdiBitmap* next) {
    // Must run before the state's bitmap is replaced or dropped, as it reads the current one.
    // Selecting the same bitmap again leaves its image alone.
    if (dc.state.bitmap && dc.state.bitmap != next) FlushBitmapImage(*dc.state.bitmap, true);
}

// Makes a context with the default objects selected and returns its handle, or null with the last
// error set. The caller holds GdiMutex.
HDC NewDc(GdiDc::Kind kind, HWND window) {
    auto dc = std::make_unique<GdiDc>();
    dc->kind = kind;
    dc->window = window;
    dc->state.pen = static_cast<GdiPen*>(StockObject(BLACK_PEN));
    dc->state.brush = static_cast<GdiBrush*>(StockObject(WHITE_BRUSH));
    dc->state.font = static_cast<GdiFont*>(StockObject(SYSTEM_FONT));
    if (kind == GdiDc::Kind::Memory) dc->state.bitmap = DefaultBitmap();
    // Tested before anything is counted or registered, so this return has nothing to undo.
    if (!dc->state.pen || !dc->state.brush || !dc->state.font ||
        (kind == GdiDc::Kind::Memory && !dc->state.bitmap)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    dc->clipVersion = NextClipVersion();
    const uint32_t value = gx::HandleAlloc(gx::HandleKind::DeviceContext, dc.get());
    if (value == 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    dc->handle = value;
    // Counts are taken only after the handle exists; on the failures above, the unique_ptr alone
    // cleans up.
    HoldState(dc->state);
    LiveDcs().push_back(dc.get());
    // From here the context lives until FreeDc deletes it.
    dc.release();
    return gx::HandleFromValue<HDC>(value);
}

// Undoes NewDc and whatever was selected or saved since. The pixels go to the bitmap's rows first,
// while the state still names the bitmap, and the handle goes before the memory, so no lookup can
// find a deleted context.
void FreeDc(GdiDc* dc) {
    LeaveBitmap(*dc, nullptr);
    DropState(dc->state);
    // Each saved state took its own counts in SaveDC and has to give them back too.
    for (const DcState& saved : dc->saved)
        DropState(saved);
    gx::HandleFree(dc->handle, gx::HandleKind::DeviceContext);
    auto& live = LiveDcs();
    live.erase(std::remove(live.begin(), live.end(), dc), live.end());
    delete dc;
}

// Replaces one selected object of the state, keeping the counts.
template <class T>
HGDIOBJ Swap(T*& slot, GdiObject* object) {
    // The new object is held before the old one is dropped. When both are the same object its
    // count goes 1, 2, 1 instead of touching 0, where Drop would clear the dc that SelectObject
    // has just set on a bitmap.
    T* previous = slot;
    Hold(object);
    slot = static_cast<T*>(object);
    Drop(previous);
    // The previous object is not null: NewDc fills the pen, brush and font of every context, and
    // the bitmap slot is swapped only on memory contexts, which start with one.
    return gx::HandleFromValue<HGDIOBJ>(previous->handle);
}

// Records a call of one or two parameter words on a metafile context.
void Meta(GdiDc* dc, WORD function, std::initializer_list<WORD> params) {
    if (dc->meta) MetaRecord(*dc->meta, function, params.begin(), params.size());
}

} // namespace

namespace gx::detail {

// Sets the last error itself, so callers just return their own failure value. The pointer holds
// good only while the caller keeps GdiMutex, since another thread could free the context
// afterwards.
GdiDc* DcLookup(HDC hdc) {
    auto* dc = static_cast<GdiDc*>(HandleGet(HandleValue(hdc), HandleKind::DeviceContext));
    if (!dc) SetLastError(ERROR_INVALID_HANDLE);
    return dc;
}

} // namespace gx::detail

namespace {

// A window's context, placed on its top-level window's surface and clipped to `area` when given; with
// `whole` it draws on the whole window, not only its client area.
HDC NewWindowDc(HWND window, const RECT* area, bool whole = false) {
    HWND top = nullptr;
    POINT origin{};
    RECT visible{};
    // Placement comes first, so a window that can't be placed costs no context.
    if (!gx::win::PlaceOnSurface(window, whole, &top, &origin, &visible)) return nullptr;
    HDC hdc = NewDc(GdiDc::Kind::Window, window);
    GdiDc* dc = hdc ? DcLookup(hdc) : nullptr;
    if (!dc) return nullptr;
    dc->top = top;
    dc->origin = origin;
    if (area)
        visible = RECT{std::max(visible.left, area->left), std::max(visible.top, area->top),
                       std::min(visible.right, area->right), std::min(visible.bottom, area->bottom)};
    // An empty or inverted intersection becomes all zeros. For example, a visible right edge of 50
    // against an area starting at 80 leaves left 80 and right 50.
    if (visible.left >= visible.right || visible.top >= visible.bottom) visible = RECT{};
    dc->visible = visible;
    // Marks the context as one that FreePaintDc frees and ReleaseDC refuses.
    dc->paint = area != nullptr;
    return hdc;
}

} // namespace

HDC GetDC(HWND hWnd) {
    std::lock_guard lock(GdiMutex());
    if (!hWnd) return NewDc(GdiDc::Kind::Screen, nullptr);
    return NewWindowDc(hWnd, nullptr);
}

int ReleaseDC(HWND hWnd, HDC hDC) {
    std::lock_guard lock(GdiMutex());
    GdiDc* dc = DcLookup(hDC);
    // Memory contexts and those of CreateDCA end in DeleteDC, paint contexts in FreePaintDc. The
    // window must be the one the context was got for, which is null for GetDC(nullptr).
    if (!dc || dc->kind == GdiDc::Kind::Memory || dc->created || dc->paint || dc->window != hWnd) return 0;
    FreeDc(dc);
    return 1;
}

namespace gx::detail {

HDC MakePaintDc(HWND window, const RECT& area) {
    std::lock_guard lock(GdiMutex());
    return NewWindowDc(window, &area);
}

HDC MakeFrameDc(HWND window) {
    std::lock_guard lock(GdiMutex());
    // Without an area the paint mark stays off, so ReleaseDC with the same window frees this
    // context.
    return NewWindowDc(window, nullptr, true);
}

bool FreePaintDc(HDC hdc) {
    std::lock_guard lock(GdiMutex());
    GdiDc* dc = DcLookup(hdc);
    if (!dc || !dc->paint) return false;
    FreeDc(dc);
    return true;
}

} // namespace gx::detail

HDC CreateDCA(LPCSTR pwszDriver, LPCSTR, LPCSTR, const void*) {
    if (!pwszDriver || lstrcmpiA(pwszDriver, "DISPLAY") != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard lock(GdiMutex());
    HDC hdc = NewDc(GdiDc::Kind::Screen, nullptr);
    // Makes DeleteDC, not ReleaseDC, the call that frees this screen context.
    if (GdiDc* dc = hdc ? DcLookup(hdc) : nullptr) dc->created = true;
    return hdc;
}

HDC CreateCompatibleDC(HDC hdc) {
    std::lock_guard lock(GdiMutex());
    // The given context is only checked for being valid; nothing is taken from it, and null is
    // allowed.
    if (hdc && !DcLookup(hdc)) return nullptr;
    return NewDc(GdiDc::Kind::Memory, nullptr);
}

BOOL DeleteDC(HDC hdc) {
    std::lock_guard lock(GdiMutex());
    GdiDc* dc = DcLookup(hdc);
    if (!dc || (dc->kind != GdiDc::Kind::Memory && dc->kind != GdiDc::Kind::Metafile && !dc->created)) return FALSE;
    FreeDc(dc);
    return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
    std::lock_guard lock(GdiMutex());
    if (!DcLookup(hdc)) return 0;
    switch (index) {
    case HORZSIZE:
        // Pixels to millimetres, rounded to the nearest: 254 / 960 is 25.4 / 96, and the added 480
        // is half the divisor. 1080 pixels give (274320 + 480) / 960 = 286 for 285.75 mm.
        return (gx::detail::ScreenWidth() * 254 + kPixelsPerInch * 5) / (kPixelsPerInch * 10);
    case VERTSIZE:
        return (gx::detail::ScreenHeight() * 254 + kPixelsPerInch * 5) / (kPixelsPerInch * 10);
    case HORZRES:
        return gx::detail::ScreenWidth();
    case VERTRES:
        return gx::detail::ScreenHeight();
    case BITSPIXEL:
        return kScreenBits;
    case PLANES:
        return 1;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return kPixelsPerInch;
    default:
        // An index not listed gives 0 without touching the last error.
        return 0;
    }
}

int SetMapMode(HDC hdc, int iMode) {
    std::lock_guard lock(GdiMutex());
    if (!DcLookup(hdc)) return 0;
    // One unit is one pixel throughout, so MM_TEXT is the only mode taken and also the previous
    // mode returned.
    if (iMode != MM_TEXT) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return MM_TEXT;
}

int GetMapMode(HDC hdc) {
    std::lock_guard lock(GdiMutex());
    return DcLookup(hdc) ? MM_TEXT : 0;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
    // Asked before the context is looked up, so a failure here leaves the selection as it was.
    if (gx::GdiFailsNow("SelectObject")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::lock_guard lock(GdiMutex());
    GdiDc* dc = DcLookup(hdc);
    if (!dc) return nullptr;
    GdiObject* object = GdiLookup(h);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    DcState& state = dc->state;
    switch (object->type) {
    case OBJ_PEN:
    case OBJ_EXTPEN:
        // On a metafile context the selection is both recorded and kept in the state, so the call
        // still returns the previous object.
        if (dc->meta) MetaSelect(*dc->meta, *object);
        return Swap(state.pen, object);
    case OBJ_BRUSH:
        if (dc->meta) MetaSelect(*dc->meta, *object);
        return Swap(state.brush, object);
    case OBJ_FONT:
        if (dc->meta) MetaSelect(*dc->meta, *object);
        return Swap(state.font, object);
    case OBJ_BITMAP: {
        auto* bitmap = static_cast<GdiBitmap*>(object);
        const bool usable = bitmap->stock || bitmap->Drawable();
        // A bitmap that isn't stock belongs to one memory context at a time; selecting it again
        // into the same one is allowed. The refusal comes before LeaveBitmap, so a failed call
        // keeps the current image.
        if (dc->kind != GdiDc::Kind::Memory || !usable || (bitmap->dc && bitmap->dc != dc)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        LeaveBitmap(*dc, bitmap);
        // A stock bitmap gets no owner, so the check above lets it sit in several memory contexts
        // at once.
        if (!bitmap->stock) bitmap->dc = dc;
        return Swap(state.bitmap, object);
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
    std::lock_guard lock(GdiMutex());
    GdiDc* dc = DcLookup(hdc);
    if (!dc) return CLR_INVALID;
    // The colour is recorded low word first: 0x00332211 becomes 0x2211 and 0x0033. The top byte is
    // left out of the record and of the state, so a stored colour can't be mistaken for
    // CLR_INVALID.
    Meta(dc, 0x0209, {WORD(color & 0xFFFF), WORD((color >> 16) & 0xFF)});
    return std::exchange(dc->state.textColor, color & 0xFFFFFF);
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
    std::lock_guard lock(GdiMutex());
    GdiDc* dc = DcLookup(hdc);
    if (!dc) return CLR_INVALID;
    Meta(dc, 0x0201, {WORD(color & 0xFFFF), WORD((color >> 16) & 0xFF)});
    return std::exchange(dc->state.bkColor, color & 0xFFFFFF);
}

COLORREF GetNearestColor(HDC hdc, COLORREF color) {
    std::lock_guard lock(GdiMutex());
    // With 32 bits per pixel each RGB colour is its own nearest; only the top byte is cleared.
    return DcLookup(hdc) ? color & 0xFFFFFF : CLR_INVALID;
}

int SetBkMode(HDC hdc, int mode) {
    std::lock_guard lock(GdiMutex());
    GdiDc* dc = DcLookup(hdc);
    if (!dc) return 0;
    // Checked before recording, so a refused mode reaches neither the metafile nor the state.
    if (mode != TRANSPARENT && mode != OPAQUE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Meta(dc, 0x0102, {WORD(mode), 0});
    return std::exchange(dc->state.bkMode, mode);
}

int SetROP2(HDC hdc, int rop2) {
    std::lock_guard lock(GdiMutex());
    GdiDc* dc = DcLookup(hdc);
    if (!dc) return 0;
    // The mix modes run from R2_BLACK (1) to R2_WHITE (16).
    if (rop2 < 1 || rop2 > 16) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Meta(dc, 0x0104, {WORD(rop2), 0});
    return std::exchange(dc->state.rop2, rop2);
}

int GetROP2(HDC hdc) {
    std::lock_guard lock(GdiMutex());
    GdiDc* dc = DcLookup(hdc);
    return dc ? dc->state.rop2 : 0;
}

int SetPolyFillMode(HDC hdc, int mode) {
    std::lock_guard lock(GdiMutex());
    GdiDc* dc = DcLookup(hdc);
    if (!dc) return 0;
    if (mode != ALTERNATE && mode != WINDING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Meta(dc, 0x0106, {WORD(mode), 0});
    return std::exchange(dc->state.polyFillMode, mode);
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    std::lock_guard lock(GdiMutex());
    GdiDc* dc = DcLookup(hdc);
    if (!dc) return ERROR;
    // Parameters go in last to first. The record holds the caller's own rectangle, before its
    // corners are ordered and it is cut to the current clip.
    Meta(dc, 0x0416, {MetaCoord(bottom), MetaCoord(right), MetaCoord(top), MetaCoord(left)});
    RECT rect{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    DcState& state = dc->state;
    // The first clip is taken as given and later ones can only shrink it: (0, 0, 100, 100) cut by
    // (50, 20, 150, 80) leaves (50, 20, 100, 80). RestoreDC is the way back to a wider one.
    if (state.clipped) {
        const RECT& c = state.clip;
        rect = RECT{std::max(rect.left, c.left), std::max(rect.top, c.top), std::min(rect.right, c.right),
                    std::min(rect.bottom, c.bottom)};
    }
    // Zeroing both axes lets the return below test just left against right, even when only the
    // height was empty. The state stays clipped, so an empty clip is not confused with having
    // none.
    if (rect.left >= rect.right || rect.top >= rect.bottom) rect = RECT{0, 0, 0, 0};
    state.clipped = true;
    state.clip = rect;
    dc->clipVersion = NextClipVersion();
    return rect.left < rect.right ? SIMPLEREGION : NULLREGION;
}

int SaveDC(HDC hdc) {
    std::lock_guard lock(GdiMutex());
    GdiDc* dc = DcLookup(hdc);
    if (!dc) return 0;
    if (dc->meta) MetaSaveDC(*dc->meta);
    dc->saved.push_back(dc->state);
    // The objects are now named by two states, the current and the saved one, and are counted for
    // both.
    HoldState(dc->state);
    // The level counts from 1 and is what RestoreDC takes as a positive number.
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int nSavedDC) {
    std::lock_guard lock(GdiMutex());
    GdiDc* dc = DcLookup(hdc);
    if (!dc) return FALSE;
    const int64_t levels = static_cast<int64_t>(dc->saved.size());
    // A negative number counts back from the newest: with 3 levels, -1 is level 3, -3 is level 1,
    // and -4 gives 0 and is refused. The 64-bit sum can't overflow for any int.
    const int64_t level = nSavedDC < 0 ? levels + 1 + nSavedDC : nSavedDC;
    if (nSavedDC == 0 || level < 1 || level > levels) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const size_t index = static_cast<size_t>(level - 1);
    // The metafile gets the distance back, not the level: with 3 saved states, restoring level 2
    // (index 1) records 2.
    if (dc->meta) MetaRestoreDC(*dc->meta, dc->saved.size() - index);
    // Runs while the state still names the current bitmap; if the saved state has the same one,
    // its image is kept.
    LeaveBitmap(*dc, dc->saved[index].bitmap);
    // The saved state becomes the current one, with its counts; the current and later ones go.
    DropState(dc->state);
    // Dropping the current state first can't bring a restored object to zero, because the saved
    // entry still holds it.
    dc->state = dc->saved[index];
    for (size_t i = index + 1; i < dc->saved.size(); ++i)
        DropState(dc->saved[i]);
    // The restored entry leaves the list too, without a DropState, as its counts now belong to the
    // current state. Restoring level 2 of 3 leaves one level.
    dc->saved.resize(index);
    // The restored clip gets a fresh number even if it equals the one before.
    dc->clipVersion = NextClipVersion();
    return TRUE;
}

BOOL GetViewportOrgEx(HDC hdc, LPPOINT lppoint) {
    std::lock_guard lock(GdiMutex());
    if (!DcLookup(hdc) || !lppoint) return FALSE;
    *lppoint = POINT{0, 0};
    return TRUE;
}

BOOL GetViewportExtEx(HDC hdc, LPSIZE lpsize) {
    std::lock_guard lock(GdiMutex());
    if (!DcLookup(hdc) || !lpsize) return FALSE;
    *lpsize = SIZE{1, 1};
    return TRUE;
}

int GetClipBox(HDC hdc, LPRECT lprect) {
    std::lock_guard lock(GdiMutex());
    GdiDc* dc = DcLookup(hdc);
    // A metafile context has no drawing area to report.
    if (!dc || !lprect || dc->kind == GdiDc::Kind::Metafile) return ERROR;
    RECT area{0, 0, gx::detail::ScreenWidth(), gx::detail::ScreenHeight()};
    if (dc->kind == GdiDc::Kind::Memory)
        area = RECT{0, 0, dc->state.bitmap ? dc->state.bitmap->width : 0, dc->state.bitmap ? dc->state.bitmap->height : 0};
    else if (dc->kind == GdiDc::Kind::Window)
        area = dc->visible;
    if (dc->state.clipped) {
        const RECT& c = dc->state.clip;
        area = RECT{std::max(area.left, c.left), std::max(area.top, c.top), std::min(area.right, c.right),
                    std::min(area.bottom, c.bottom)};
    }
    if (area.left >= area.right || area.top >= area.bottom) {
        *lprect = RECT{0, 0, 0, 0};
        return NULLREGION;
    }
    *lprect = area;
    return SIMPLEREGION;
}

HDC CreateMetaFileA(LPCSTR pszFile) {
    if (pszFile) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard lock(GdiMutex());
    HDC hdc = NewDc(GdiDc::Kind::Metafile, nullptr);
    // The recorder is what makes the other calls on this context write records.
    if (GdiDc* dc = hdc ? DcLookup(hdc) : nullptr) dc->meta = std::make_unique<MetaRecorder>();
    return hdc;
}

HMETAFILE CloseMetaFile(HDC hdc) {
    std::lock_guard lock(GdiMutex());
    GdiDc* dc = DcLookup(hdc);
    if (!dc || !dc->meta) return nullptr;
    auto metafile = std::make_unique<GdiMetafile>();
    // The recorder belongs to the context, so everything is copied out of it before FreeDc below.
    MetaRecorder& meta = *dc->meta;
    MetaRecord(meta, 0x0000, nullptr, 0); // the end record
    // The size in words includes the 9 of the header and is stored as two words, low first: 70000
    // words (0x11170) give 0x1170 and 1.
    const DWORD words = static_cast<DWORD>(9 + meta.words.size());
    const WORD header[9] = {1, 9, 0x0300, WORD(words & 0xFFFF), WORD(words >> 16), WORD(meta.used.size()),
                            WORD(meta.maxRecord & 0xFFFF), WORD(meta.maxRecord >> 16), 0};
    std::vector<BYTE>& bytes = metafile->bytes;
    bytes.resize(2 * static_cast<size_t>(words));
    // Writes a word at a word index, low byte first whatever the machine's order: 0x0300 at index
    // 2 becomes 0x00 at byte 4 and 0x03 at byte 5.
    auto put = [&bytes](size_t at, WORD w) {
        bytes[2 * at] = static_cast<BYTE>(w & 0xFF);
        bytes[2 * at + 1] = static_cast<BYTE>(w >> 8);
    };
    for (size_t i = 0; i < 9; ++i)
        put(i, header[i]);
    for (size_t i = 0; i < meta.words.size(); ++i)
        put(9 + i, meta.words[i]);
    // The context's handle ends here, whether or not the metafile can be registered next.
    FreeDc(dc);
    return GdiRegister<HMETAFILE>(std::move(metafile));
}

UINT GetMetaFileBitsEx(HMETAFILE hMF, UINT cbBuffer, LPVOID lpData) {
    std::lock_guard lock(GdiMutex());
    auto* metafile = static_cast<GdiMetafile*>(GdiLookup(hMF, OBJ_METAFILE));
    if (!metafile) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    const auto size = static_cast<UINT>(metafile->bytes.size());
    // A null buffer asks for the size to allocate.
    if (!lpData) return size;
    // A smaller buffer gets the leading bytes, and the return value is the number copied.
    const UINT n = std::min(size, cbBuffer);
    std::memcpy(lpData, metafile->bytes.data(), n);
    return n;
}

BOOL DeleteMetaFile(HMETAFILE hmf) {
    {
        // The inner scope gives up the lock before DeleteObject is called. The type check keeps
        // handles of other objects from being deleted through this call.
        std::lock_guard lock(GdiMutex());
        if (!GdiLookup(hmf, OBJ_METAFILE)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
    }
    return DeleteObject(hmf);
}

BOOL GdiFlush() {
    std::lock_guard lock(GdiMutex());
    // Current bitmaps are enough: one that a saved state alone names was flushed when the context
    // left it. Passing false keeps the images for further drawing.
    for (GdiDc* dc : LiveDcs())
        if (dc->state.bitmap) FlushBitmapImage(*dc->state.bitmap, false);
    return TRUE;
}

namespace gx {

bool FlushBitmap(HBITMAP bitmap, DIBSECTION* section) {
    std::lock_guard lock(detail::GdiMutex());
    auto* object = static_cast<GdiBitmap*>(GdiLookup(bitmap, OBJ_BITMAP));
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // The rows are brought up to date before their address is handed out below.
    FlushBitmapImage(*object, false);
    if (section) {
        *section = DIBSECTION{};
        section->dsBm.bmWidth = object->width;
        section->dsBm.bmHeight = object->height;
        section->dsBm.bmWidthBytes = object->stride;
        section->dsBm.bmPlanes = 1;
        section->dsBm.bmBitsPixel = object->bitsPixel;
        // The bitmap keeps ownership of the rows, so the pointer must not be freed or used after
        // the bitmap is gone.
        section->dsBm.bmBits = object->bits.get();
        // For other bitmaps the header stays zeroed from the reset above.
        if (object->dib) section->dsBmih = object->header;
    }
    return true;
}

} // namespace gx
