// The records of a metafile device context: each call becomes a standard metafile record (size in
// words, function number, then the parameters as the format orders them).
#include "gdiobject.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

using namespace gx::detail;

namespace {

// Function numbers of the records.
enum : WORD {
    kCreatePenIndirect = 0x02FA,
    kCreateFontIndirect = 0x02FB,
    kCreateBrushIndirect = 0x02FC,
    kSelectObject = 0x012D,
    kDeleteObject = 0x01F0,
    kSaveDC = 0x001E,
    kRestoreDC = 0x0127,
    kPolyline = 0x0325,
    kPolygon = 0x0324,
    kPolyPolygon = 0x0538,
    kExtTextOut = 0x0A32,
};

WORD Lo(DWORD v) {
    return static_cast<WORD>(v & 0xFFFF);
}
WORD Hi(DWORD v) {
    return static_cast<WORD>(v >> 16);
}

// The lowest free slot of the object table, taken.
int TakeSlot(MetaRecorder& meta) {
    // Playback puts each created object in the first empty slot of its table, so the recorder must
    // number them the same way or later select and delete records would name the wrong object.
    // With slots 0 and 2 in use, the next object is 1.
    auto it = std::find(meta.used.begin(), meta.used.end(), false);
    const auto slot = static_cast<int>(it - meta.used.begin());
    if (it == meta.used.end())
        meta.used.push_back(true);
    else
        *it = true;
    return slot;
}

bool Holds(const MetaRecorder::Slots& s, int slot) {
    return s.pen == slot || s.brush == slot || s.font == slot;
}

// Deletes the object in `slot` when no state holds it any more.
void DropSlot(MetaRecorder& meta, int slot) {
    // A slot of -1 means nothing of that kind has been selected yet, so there is nothing to
    // delete.
    if (slot < 0 || Holds(meta.current, slot)) return;
    // A saved state may bring the object back through a later restore, so it must outlive the
    // current selection.
    for (const MetaRecorder::Slots& s : meta.saved)
        if (Holds(s, slot)) return;
    const WORD index = static_cast<WORD>(slot);
    MetaRecord(meta, kDeleteObject, &index, 1);
    // Freed together with the delete record, which keeps this table in step with the one playback
    // fills; the next creation may reuse the number.
    meta.used[static_cast<size_t>(slot)] = false;
}

// The parameter words of a creation record, and which slot of the state it fills.
int* CreateParams(MetaRecorder& meta, const GdiObject& object, std::vector<WORD>& p, WORD* function) {
    p.clear();
    switch (object.type) {
    case OBJ_PEN:
    case OBJ_EXTPEN: {
        const auto& pen = static_cast<const GdiPen&>(object);
        // The pen record has no place for a list of dash lengths, so a custom pattern is recorded
        // as the plain dashed style.
        const UINT style = pen.style == PS_USERSTYLE ? PS_DASH : pen.style;
        // The fraction of a geometric width is cut off, 2.7 becoming 2; other pens are recorded
        // with width 0.
        const auto width = static_cast<WORD>(pen.geometric ? std::clamp(pen.width, 0.0, 32767.0) : 0.0);
        // The width is a point in this record, and the 0 is its unused y. The colour follows low
        // word first: RGB(1, 2, 3) gives 0x0201, then 0x0003.
        p = {static_cast<WORD>(style), width, 0, Lo(pen.color), Hi(pen.color)};
        *function = kCreatePenIndirect;
        return &meta.current.pen;
    }
    case OBJ_BRUSH: {
        const auto& brush = static_cast<const GdiBrush&>(object);
        const UINT style = (brush.style == BS_DIBPATTERNPT || brush.style == BS_PATTERN) ? BS_SOLID : brush.style; // its mean colour
        p = {static_cast<WORD>(style), Lo(brush.color), Hi(brush.color), static_cast<WORD>(brush.hatch)};
        *function = kCreateBrushIndirect;
        return &meta.current.brush;
    }
    case OBJ_FONT: {
        const LOGFONTA& f = static_cast<const GdiFont&>(object).logFont;
        auto w = [](LONG v) { return static_cast<WORD>(std::clamp<LONG>(v, SHRT_MIN, SHRT_MAX)); };
        // Two byte fields share a word, the first in the low byte, which matches their order in
        // memory on a little-endian machine.
        auto pair = [](BYTE a, BYTE b) { return static_cast<WORD>(a | (b << 8)); };
        p = {w(f.lfHeight), w(f.lfWidth), w(f.lfEscapement), w(f.lfOrientation), w(f.lfWeight),
             pair(f.lfItalic, f.lfUnderline), pair(f.lfStrikeOut, f.lfCharSet),
             pair(f.lfOutPrecision, f.lfClipPrecision), pair(f.lfQuality, f.lfPitchAndFamily)};
        char face[32] = {};
        // At most 31 bytes are copied into the zeroed array, so the name stays terminated even
        // when lfFaceName is full.
        std::memcpy(face, f.lfFaceName, std::min(sizeof face - 1, sizeof f.lfFaceName));
        face[sizeof face - 1] = '\0';
        // The 32 name bytes make 16 words, which with the 9 before them give 25 parameter words, a
        // record of 28.
        for (size_t i = 0; i < sizeof face; i += 2)
            p.push_back(pair(static_cast<BYTE>(face[i]), static_cast<BYTE>(face[i + 1])));
        *function = kCreateFontIndirect;
        return &meta.current.font;
    }
    default:
        // MetaSelect takes null as a kind it does not record, and leaves the records and slots
        // untouched.
        return nullptr;
    }
}

} // namespace

namespace gx::detail {

WORD MetaCoord(LONG value) {
    // Clamping keeps a far point on its own side, where plain truncation would wrap it: 40000
    // becomes 32767, not -25536. Negative values keep their two's complement bits, so -1 is
    // 0xFFFF.
    return static_cast<WORD>(static_cast<SHORT>(std::clamp<LONG>(value, SHRT_MIN, SHRT_MAX)));
}

void MetaRecord(MetaRecorder& meta, WORD function, const WORD* params, size_t count) {
    // The size counts its own two words and the function number, so a select record with one
    // parameter is 4 words. `params` must not point into meta.words, which may be reallocated
    // before they are copied.
    const DWORD size = static_cast<DWORD>(3 + count);
    meta.words.reserve(meta.words.size() + size);
    meta.words.push_back(Lo(size));
    meta.words.push_back(Hi(size));
    meta.words.push_back(function);
    meta.words.insert(meta.words.end(), params, params + count);
    meta.maxRecord = std::max(meta.maxRecord, size);
}

void MetaSelect(MetaRecorder& meta, const GdiObject& object) {
    std::vector<WORD> params;
    WORD function = 0;
    int* slotOfState = CreateParams(meta, object, params, &function);
    if (!slotOfState) return;
    MetaRecord(meta, function, params.data(), params.size());
    // The old object still holds its slot here, so the new one gets another. Selecting three pens
    // in turn on a fresh recorder uses slots 0, 1 and 0 again, since the first is deleted after
    // the second is selected.
    const int slot = TakeSlot(meta);
    const WORD index = static_cast<WORD>(slot);
    MetaRecord(meta, kSelectObject, &index, 1);
    // The state must name the new slot before DropSlot runs; otherwise the old one would still
    // count as held and never be deleted.
    const int previous = std::exchange(*slotOfState, slot);
    DropSlot(meta, previous);
}

void MetaSaveDC(MetaRecorder& meta) {
    MetaRecord(meta, kSaveDC, nullptr, 0);
    meta.saved.push_back(meta.current);
}

void MetaRestoreDC(MetaRecorder& meta, size_t levels) {
    if (levels == 0 || levels > meta.saved.size()) return;
    // A negative parameter counts back from the latest save: 2 levels are written as -2, the word
    // 0xFFFE.
    const auto back = static_cast<WORD>(static_cast<SHORT>(-static_cast<int>(std::min<size_t>(levels, SHRT_MAX))));
    MetaRecord(meta, kRestoreDC, &back, 1);
    const MetaRecorder::Slots before = meta.current;
    std::vector<MetaRecorder::Slots> dropped(meta.saved.end() - static_cast<ptrdiff_t>(levels), meta.saved.end());
    // The oldest of the levels taken off is the one to return to: with three saved and `levels` 2,
    // the second becomes current and only the first stays saved. Both are updated before any
    // DropSlot call, which judges by what is still held.
    meta.current = dropped.front();
    meta.saved.resize(meta.saved.size() - levels);
    for (int slot : {before.pen, before.brush, before.font})
        DropSlot(meta, slot);
    for (const MetaRecorder::Slots& s : dropped)
        for (int slot : {s.pen, s.brush, s.font})
            DropSlot(meta, slot);
}

void MetaPoly(MetaRecorder& meta, const POINT* points, const INT* sizes, size_t rings, bool closed) {
    std::vector<WORD> p;
    size_t total = 0;
    for (size_t i = 0; i < rings; ++i)
        total += static_cast<size_t>(sizes[i]);
    // A record holds at most 32767 points of a ring; longer ones are cut there.
    auto ring = [](INT n) { return static_cast<WORD>(std::min<INT>(n, SHRT_MAX)); };
    WORD function = kPolyline;
    // Several rings are written as their count, then the size of each, then the points, and
    // `closed` plays no part. Otherwise `closed` picks polygon or polyline, and sizes[0] is read,
    // so there must be at least one ring.
    if (rings > 1) {
        function = kPolyPolygon;
        p.push_back(static_cast<WORD>(std::min<size_t>(rings, SHRT_MAX)));
        for (size_t i = 0; i < rings && i < SHRT_MAX; ++i)
            p.push_back(ring(sizes[i]));
    } else {
        function = closed ? kPolygon : kPolyline;
        p.push_back(ring(sizes[0]));
    }
    p.reserve(p.size() + 2 * total);
    size_t offset = 0;
    for (size_t i = 0; i < rings && i < SHRT_MAX; ++i) {
        for (WORD k = 0; k < ring(sizes[i]); ++k) {
            p.push_back(MetaCoord(points[offset + k].x));
            p.push_back(MetaCoord(points[offset + k].y));
        }
        // Advances by the full size even when the ring was cut: with sizes 40000 and 3, the second
        // ring still starts at points[40000].
        offset += static_cast<size_t>(sizes[i]);
    }
    MetaRecord(meta, function, p.data(), p.size());
}

void MetaText(MetaRecorder& meta, int x, int y, UINT options, const RECT* rect, const char* text, UINT count,
              const INT* dx) {
    const UINT n = std::min<UINT>(count, SHRT_MAX);
    // The text record stores y before x, unlike the points of MetaPoly.
    std::vector<WORD> p = {MetaCoord(y), MetaCoord(x), static_cast<WORD>(n), static_cast<WORD>(options)};
    // Playback tells from these option bits whether four rectangle words follow, so they are
    // written only when a bit is set.
    if (rect && (options & (ETO_OPAQUE | ETO_CLIPPED)))
        for (LONG v : {rect->left, rect->top, rect->right, rect->bottom})
            p.push_back(MetaCoord(v));
    // Two characters per word, the first in the low byte, with a zero filling an odd end: "abc"
    // becomes 0x6261, 0x0063.
    for (UINT i = 0; i < n; i += 2)
        p.push_back(static_cast<WORD>(static_cast<BYTE>(text[i]) |
                                      (i + 1 < n ? static_cast<BYTE>(text[i + 1]) << 8 : 0)));
    if (dx)
        for (UINT i = 0; i < n; ++i)
            p.push_back(MetaCoord(dx[i]));
    MetaRecord(meta, kExtTextOut, p.data(), p.size());
}

} // namespace gx::detail
