// Brush styles. Entry 0 ("No Fill") is the reserved no-fill style; entry 1 ("Solid Fill") fills
// with the brush colour. Hatch styles hold line families (patterns); bitmap styles a packed DIB.
#include "mementos.h"
#include "imagebrush.h"
#include "appapi/dbnotifications.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_set>

namespace {

// The live data records, so that a pointer handed back by a module is checked before it is used.
struct BrushDataRegistry {
    // Guards the set of addresses only, not the contents of the records.
    std::mutex lock;
    std::unordered_set<const void*> live;
};
BrushDataRegistry& Registry() {
    static auto* registry = new BrushDataRegistry; // outlives every table disposed at exit
    return *registry;
}

} // namespace

namespace hostdb {

// Each record is entered in the registry at birth; one made with a plain new would be turned down
// by LiveBrushData and so could not be attached or freed through the functions here.
BrushStyleBlock* NewBrushData() {
    auto* data = new BrushStyleBlock;
    BrushDataRegistry& r = Registry();
    std::lock_guard guard(r.lock);
    r.live.insert(data);
    return data;
}

// Makes a deep copy: the bitmap block and the patterns are duplicated, so either record can be
// freed without harm to the other. The holder is not copied, which leaves the new record free to
// be given to a style.
BrushStyleBlock* CopyBrushData(const BrushStyleBlock& from) {
    BrushStyleBlock* data = NewBrushData();
    data->flags = from.flags;
    data->hatchStyle = from.hatchStyle;
    if (from.bitmap) {
        const size_t size = DBAPIGetSize(from.bitmap);
        data->bitmap = DBAPINewEx(size);
        if (data->bitmap) std::memcpy(data->bitmap, from.bitmap, size);
    }
    for (const auto& p : from.patterns)
        data->patterns.push_back(std::make_unique<BrushPatternStruct>(*p));
    return data;
}

// Takes the address out of the registry before the memory goes, so that a pointer kept by a caller
// is no longer found live.
void FreeBrushData(BrushStyleBlock* data) {
    if (!data) return;
    {
        BrushDataRegistry& r = Registry();
        std::lock_guard guard(r.lock);
        r.live.erase(data);
    }
    // A record can be freed through BrushStyleDataDisposeEx while a style still holds it. The link
    // back clears the style's pointer, and DataOf makes a new record when one is next needed.
    if (data->holder && data->holder->data == data) data->holder->data = nullptr;
    DBAPIDisposeEx(data->bitmap);
    delete data;
}

// Looks up the address without reading through it, so a stale pointer can be tested.
BrushStyleBlock* LiveBrushData(const void* data) {
    if (!data) return nullptr;
    BrushDataRegistry& r = Registry();
    std::lock_guard guard(r.lock);
    return r.live.count(data) ? static_cast<BrushStyleBlock*>(const_cast<void*>(data)) : nullptr;
}

int SetBrushData(TableStruct* table, LONG id, void* data) {
    auto* s = Payload<BrushStyleRec>(table, id);
    BrushStyleBlock* block = LiveBrushData(data);
    // Refused are a missing style, a pointer that is not a live record, and a record held by
    // another style, as two holders would both free it. Null data is allowed and leaves the style
    // without a record.
    if (!s || (data && !block) || (block && block->holder && block->holder != s)) return 0;
    if (s->data == block) return 1;
    // The former record is only let go, not freed. It stays live without a holder, and whoever has
    // its pointer must dispose of it or attach it again.
    if (s->data) s->data->holder = nullptr;
    s->data = block;
    if (block) block->holder = s;
    // The cursor counted through the former record's patterns.
    s->cursor = 0;
    return 1;
}

} // namespace hostdb

BrushStyleRec::BrushStyleRec() : data(hostdb::NewBrushData()) {
    // Record and style point at each other, and both links must change together: FreeBrushData and
    // SetBrushData rely on that.
    data->holder = this;
}

BrushStyleRec::~BrushStyleRec() {
    hostdb::FreeBrushData(data);
}

namespace {

bool IsBrushTable(TableStruct* table) {
    return table && table->kind == TableKind::BrushStyles;
}

// Checks the table's kind before the payload is asked for, so an ID from another kind of table
// gives null.
BrushStyleRec* Style(TableStruct* table, LONG id) {
    return IsBrushTable(table) ? hostdb::Payload<BrushStyleRec>(table, id) : nullptr;
}

// Pattern cursors hold index + 1 of the pattern last answered; 0 is "before the first" (and the end of
// the walk); -(index + 1) is "the next answer is pattern index" (its pattern before was deleted).
BrushPatternStruct* PatternAt(BrushStyleRec* s, HostPosition* cursor, HostPosition index) {
    if (!s->data || index < 0 || static_cast<size_t>(index) >= s->data->patterns.size()) {
        *cursor = 0;
        return nullptr;
    }
    *cursor = index + 1;
    return s->data->patterns[static_cast<size_t>(index)].get();
}

// The record a style holds, made anew when BrushStyleDataDispose left it without one.
BrushStyleBlock& DataOf(BrushStyleRec* s) {
    if (!s->data) {
        s->data = hostdb::NewBrushData();
        s->data->holder = s;
    }
    return *s->data;
}

// NaN counts as equal to NaN here; with plain == a pattern holding one would differ from its own
// copy.
bool SameDouble(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool SamePattern(const BrushPatternStruct& a, const BrushPatternStruct& b) {
    if (!SameDouble(a.angle, b.angle) || !SameDouble(a.originX, b.originX) || !SameDouble(a.originY, b.originY) ||
        !SameDouble(a.shift, b.shift) || !SameDouble(a.spacing, b.spacing) || a.dashes.size() != b.dashes.size())
        return false;
    for (size_t i = 0; i < a.dashes.size(); ++i)
        if (!SameDouble(a.dashes[i], b.dashes[i])) return false;
    return true;
}

// A missing record equals only another missing one. Patterns are compared in order, so the same
// patterns in another order make different data.
bool SameData(const BrushStyleBlock* a, const BrushStyleBlock* b) {
    if (!a || !b) return a == b;
    if (a->flags != b->flags || a->hatchStyle != b->hatchStyle || a->patterns.size() != b->patterns.size())
        return false;
    const size_t size = DBAPIGetSize(a->bitmap);
    // The null test tells a missing bitmap from a block whose size is zero.
    if (size != DBAPIGetSize(b->bitmap) || (a->bitmap == nullptr) != (b->bitmap == nullptr)) return false;
    if (size && std::memcmp(a->bitmap, b->bitmap, size) != 0) return false;
    for (size_t i = 0; i < a->patterns.size(); ++i)
        if (!SamePattern(*a->patterns[i], *b->patterns[i])) return false;
    return true;
}

// The size of a gradient block by its header, or 0 when `available` bytes cannot hold it.
size_t GradientSize(const void* block, size_t available) {
    // The header is read only once the block is known to be long enough to hold it.
    if (!block || available < size_t(kGradientBrushHeaderSize)) return 0;
    const size_t size = size_t(gdpGetGradBrushDataStructSize(block, 0));
    return size <= available ? size : 0;
}

} // namespace

namespace hostdb {

void FillDefaultBrushStyles(TableStruct* table) {
    // The two reserved styles get fixed IDs, 0 and 1, which BrushStyleDispose refuses to remove.
    AddEntry(table, "No Fill", std::make_unique<BrushStyleRec>(), 0);
    auto solid = std::make_unique<BrushStyleRec>();
    solid->data->flags = BRUSH_FLAG_SOLID;
    solid->kind = BRUSH_KIND_SOLID;
    AddEntry(table, "Solid Fill", std::move(solid), 1);
}

} // namespace hostdb

extern "C" {

TableStruct* BrushStyleGetHandle(DrawingStruct* drawing) {
    return DrawingGetTableEx(drawing, DRAWING_TABLE_BRUSHSTYLES);
}

// 0 is also the ID of "No Fill", so a caller that must tell that style from a missing name has to
// compare the name itself, as ReadEntry does.
LONG BrushStyleGetID(TableStruct* table, const char* name) {
    if (!IsBrushTable(table) || !name) return 0;
    TableEntryRec* e = hostdb::FindEntryByName(table, name);
    return e ? e->id : 0;
}

int BrushStyleGetName(TableStruct* table, LONG id, char* buf, int size) {
    return TableEntryGetName(IsBrushTable(table) ? table : nullptr, id, buf, size);
}

} // extern "C"

extern "C" {

LONG BrushStyleNew(TableStruct* table, const char* name, int kind) {
    DWORD flags = 0;
    switch (kind) {
    case BRUSH_KIND_BITMAP:
        flags = BRUSH_FLAG_BITMAP;
        break;
    case BRUSH_KIND_SOLID:
        flags = BRUSH_FLAG_SOLID;
        break;
    case BRUSH_KIND_HATCH:
        flags = BRUSH_FLAG_HATCH;
        break;
    case BRUSH_KIND_WINHATCH:
        flags = BRUSH_FLAG_WINHATCH;
        break;
    default:
        break;
    }
    // A kind that set no flag above is accepted only if it is the kind that fills nothing.
    const bool known = flags || kind == BRUSH_KIND_NONE;
    bool ok = IsBrushTable(table) && name && *name && known && !hostdb::FindEntryByName(table, name);
    hostdb::SetResult(ok);
    if (!ok) return 0;
    auto rec = std::make_unique<BrushStyleRec>();
    rec->data->flags = flags;
    rec->kind = static_cast<WORD>(kind);
    const LONG id = hostdb::AddEntry(table, name, std::move(rec)).id;
    hostdb::RecordEntryAdded(table, id);
    return id;
}

DWORD BrushStyleGetFlags(TableStruct* table, LONG id) {
    BrushStyleRec* s = Style(table, id);
    return s && s->data ? s->data->flags : 0;
}

// IDs 0 and 1 are refused, as the reserved styles must stay in the table.
int BrushStyleDispose(TableStruct* table, LONG id) {
    const bool ok = id > 1 && Style(table, id) != nullptr;
    hostdb::SetResult(ok);
    if (!ok) return 0;
    // A named local, so it is built before the entry is removed and lives until the removal is
    // done.
    const hostdb::TableEntryNotice notice(table, hostdb::kNotifyTableEntryDeleted, id);
    return hostdb::RemoveEntry(table, id) ? 1 : 0;
}

// Style 0 and styles that don't exist both answer 0xFFFF, which reads as -1 once cast to a signed
// 16-bit value.
WORD BrushStyleGetKind(TableStruct* table, LONG id) {
    BrushStyleRec* s = id ? Style(table, id) : nullptr;
    return s ? s->kind : WORD{0xFFFF};
}

// What value means depends on the style's kind: a block with a file name for a bitmap, a gradient
// block for a gradient, and the number itself for a Windows hatch. The file name's block is used
// up by the call, while the gradient block stays the caller's.
int BrushStyleSetBitmap(TableStruct* table, LONG id, void* value, int, int, int width, int height) {
    BrushStyleRec* s = Style(table, id);
    // The kind is stored unsigned; the cast turns 65535 back into -1 so that it compares with the
    // signed constants.
    const int kind = s ? int{static_cast<int16_t>(s->kind)} : int{BRUSH_KIND_NONE};
    if (kind == BRUSH_KIND_BITMAP && (width || height))
        return hostdb::SetBitmapFromImageFile(table, id, value, width, height);
    if (kind == BRUSH_KIND_BITMAP) {
        // The file name's block is the host's from here on.
        auto* name = static_cast<char*>(value);
        // The block must hold a terminating zero within its size before it can be read as a file
        // name.
        void* bitmap = name && DBAPIGetSize(name) && std::memchr(name, 0, DBAPIGetSize(name))
                           ? CreateMemBlockFromFileBMP(name)
                           : nullptr;
        DBAPIDisposeEx(name);
        const bool ok = bitmap && BrushStyleSetBitmapData(table, id, bitmap);
        hostdb::SetResult(ok);
        return ok ? 1 : 0;
    }
    if (kind == BRUSH_KIND_GRADIENT) {
        // A copy of the caller's gradient block; "Solid Fill" stays as it is.
        const size_t size = value ? GradientSize(value, DBAPIGetSize(value)) : 0;
        // A null value is valid and clears the gradient. A block shorter than its own header calls
        // for gives size 0 and is refused.
        const bool ok = id != 1 && (!value || size);
        hostdb::SetResult(ok);
        if (!ok) return 0;
        void* copy = value ? DBAPINewEx(size) : nullptr;
        if (value && !copy) return 0;
        // Copied before the old block is disposed of, so the caller may pass the very block that
        // BrushStyleGetBitmap returned for this style.
        if (copy) std::memcpy(copy, value, size);
        BrushStyleBlock& data = DataOf(s);
        DBAPIDisposeEx(data.bitmap);
        data.bitmap = copy;
        return 1;
    }
    const auto hatch = reinterpret_cast<intptr_t>(value);
    const bool ok = kind == BRUSH_KIND_WINHATCH && hatch >= 0 && hatch <= 5;
    hostdb::SetResult(ok);
    if (!ok) return 0;
    DataOf(s).hatchStyle = static_cast<int>(hatch);
    return 1;
}

int BrushStyleGetHatchStyle(TableStruct* table, LONG id) {
    BrushStyleRec* s = Style(table, id);
    return s && s->data && s->kind == BRUSH_KIND_WINHATCH ? s->data->hatchStyle : -1;
}

// Lends the style's own block: the caller must not dispose of it, and it is gone once the style's
// bitmap is replaced.
int BrushStyleGetBitmap(TableStruct* table, LONG id, void** block) {
    BrushStyleRec* s = Style(table, id);
    void* bitmap = s && s->data ? s->data->bitmap : nullptr;
    if (block) *block = bitmap;
    return static_cast<int>(DBAPIGetSize(bitmap));
}

// The copy belongs to no style; it lives until SetBrushData attaches it or BrushStyleDataDisposeEx
// frees it.
void* BrushStyleDataCopy(const void* data) {
    const BrushStyleBlock* from = hostdb::LiveBrushData(data);
    return from ? hostdb::CopyBrushData(*from) : nullptr;
}

// With a flag the record is freed and the caller's pointer cleared. Without one the record stays
// live and keeps its flags, but loses its bitmap, patterns and hatch style. A pointer that is no
// live record is just cleared, and nothing is freed.
void BrushStyleDataDisposeEx(void** data, int flag) {
    if (!data) return;
    BrushStyleBlock* block = hostdb::LiveBrushData(*data);
    if (block && flag) {
        hostdb::FreeBrushData(block);
        *data = nullptr;
    } else if (block) {
        DBAPIDisposeEx(block->bitmap);
        block->bitmap = nullptr;
        block->patterns.clear();
        block->hatchStyle = -1;
    } else {
        *data = nullptr;
    }
}

void BrushStyleDataDispose(TableStruct* table, LONG id) {
    // FreeBrushData also clears s->data through the holder link, so the style is left without a
    // record and not with a dangling one.
    if (BrushStyleRec* s = Style(table, id)) hostdb::FreeBrushData(s->data);
}

int BrushStyleCheck(TableStruct* table, LONG id, const void* data) {
    BrushStyleRec* s = Style(table, id);
    const BrushStyleBlock* other = hostdb::LiveBrushData(data);
    if (!s || (data && !other)) return 0;
    return SameData(s->data, other) ? 1 : 0;
}

// Works out the size from the header alone, so the caller must make sure that a whole header is
// there. The value 1 for what leaves out the trailer and so gives the offset at which it starts.
int gdpGetGradBrushDataStructSize(const void* block, int what) {
    if (!block) return 0;
    GradientBrushHeader h;
    // Copied out because the block comes as an untyped pointer that may not be aligned for the
    // struct.
    std::memcpy(&h, block, sizeof h);
    const int count = h.count > 0 ? h.count : 0;
    const int trailer = kGradientBrushHeaderSize + count * kGradientBrushPointSize;
    if (what == 1) return trailer;
    return trailer + ((h.flags & GRADIENT_FLAG_TRAILER) ? kGradientBrushTrailerSize : 0);
}

void TableSetChanged(TableStruct* table, int changed) {
    if (!table) return;
    table->changedMark = changed != 0;
    // Counts the calls that set the mark, even if it was set already; clearing the mark leaves the
    // count alone.
    if (changed) ++table->changedCalls;
}

int TableGetChanged(TableStruct* table) {
    return table && table->changedMark ? 1 : 0;
}

int TableGetChangedCalls(TableStruct* table) {
    return table ? table->changedCalls : 0;
}

// Both outputs receive the same pointer to one allocation, so it must be disposed of only once.
int DBAPIStrDup(const char* text, int, void** block, char** copy) {
    if (block) *block = nullptr;
    if (copy) *copy = nullptr;
    if (!text) return 0;
    const size_t length = std::strlen(text);
    auto* made = static_cast<char*>(DBAPINewEx(length + 1));
    if (!made) return 0;
    std::memcpy(made, text, length + 1);
    if (block) *block = made;
    if (copy) *copy = made;
    return 1;
}

// Takes over the block in each case: it is disposed of here if the style doesn't exist, so the
// caller must not touch it after a failure.
int BrushStyleSetBitmapData(TableStruct* table, LONG id, void* block) {
    BrushStyleRec* s = Style(table, id);
    hostdb::SetResult(s != nullptr);
    if (!s) {
        DBAPIDisposeEx(block);
        return 0;
    }
    BrushStyleBlock& data = DataOf(s);
    // Handing a style the block it already holds must not free it.
    if (data.bitmap != block) DBAPIDisposeEx(data.bitmap);
    data.bitmap = block;
    return 1;
}

// The new pattern belongs to the caller until BrushStyleAddPattern takes it; the dashes are
// copied.
BrushPatternStruct* BrushPatternNew(double angle, double originX, double originY, double shift,
                                    double spacing, int dashCount, const double* dashes) {
    bool ok = dashCount >= 0 && (dashCount == 0 || dashes);
    hostdb::SetResult(ok);
    if (!ok) return nullptr;
    auto* p = new BrushPatternStruct;
    p->angle = angle;
    p->originX = originX;
    p->originY = originY;
    p->shift = shift;
    p->spacing = spacing;
    if (dashCount) p->dashes.assign(dashes, dashes + dashCount);
    return p;
}

// Only for patterns that no style has taken: a style's patterns are freed with its record or by
// BrushStyleDeletePattern.
void BrushPatternDispose(BrushPatternStruct** pattern) {
    if (!pattern) return;
    delete *pattern;
    *pattern = nullptr;
}

int BrushPatternSetData(BrushPatternStruct* p, double angle, double originX, double originY, double shift,
                        double spacing, int dashCount, const double* dashes) {
    const bool ok = p && dashCount >= 0 && (dashCount == 0 || dashes);
    hostdb::SetResult(ok);
    if (!ok) return 0;
    p->angle = angle;
    p->originX = originX;
    p->originY = originY;
    p->shift = shift;
    p->spacing = spacing;
    p->dashes.assign(dashes, dashes + dashCount);
    return 1;
}

int BrushStyleDeletePattern(TableStruct* table, LONG id, BrushPatternStruct* pattern) {
    BrushStyleRec* s = Style(table, id);
    if (!s || !s->data || !pattern) return 0;
    auto& patterns = s->data->patterns;
    for (size_t i = 0; i < patterns.size(); ++i) {
        // Patterns are matched by address, so an equal pattern held elsewhere is not deleted and
        // the call returns 0.
        if (patterns[i].get() != pattern) continue;
        patterns.erase(patterns.begin() + static_cast<std::ptrdiff_t>(i));
        // The style's own walk goes on with the pattern that followed the deleted one.
        const auto at = static_cast<HostPosition>(i);
        HostPosition& c = s->cursor;
        // Take patterns A, B, C with B answered last, so c is 2. Deleting B sets c to -2, and the
        // next call answers index 1, which is now C. Deleting A instead lowers c to 1, and the
        // next answer is again C.
        if (c > 0 && c - 1 == at)
            c = -(at + 1); // it stood on it: the next answer is the pattern now at its place
        else if (c > 0 && c - 1 > at)
            --c;
        else if (c < 0 && -c - 1 > at)
            ++c;
        return 1;
    }
    return 0;
}

int BrushStyleAddPattern(TableStruct* table, LONG id, BrushPatternStruct* pattern) {
    // Owned from the first line on, so a pattern refused below is freed here and the caller must
    // not dispose of it.
    std::unique_ptr<BrushPatternStruct> owned(pattern);
    BrushStyleRec* s = Style(table, id);
    bool ok = s && owned;
    hostdb::SetResult(ok);
    if (!ok) return 0;
    // The newest pattern comes first in the walk, so a caller that wants a given order adds the
    // patterns from last to first, as FillStyle does.
    DataOf(s).patterns.push_front(std::move(owned));
    return 1;
}

// Without pos the walk uses the cursor kept in the style, which callers share; nested or parallel
// walks need a pos of their own.
BrushPatternStruct* BrushStyleGetFirstPattern(TableStruct* table, LONG id, HostPosition* pos) {
    BrushStyleRec* s = Style(table, id);
    return s ? PatternAt(s, pos ? pos : &s->cursor, 0) : nullptr;
}

BrushPatternStruct* BrushStyleGetNextPattern(TableStruct* table, LONG id, HostPosition* pos) {
    BrushStyleRec* s = Style(table, id);
    if (!s) return nullptr;
    HostPosition* cursor = pos ? pos : &s->cursor;
    if (*cursor == 0) return nullptr;
    // A positive cursor is already the index to answer next: 2 means that index 1 was answered
    // last. A negative one names the next index itself, so -2 gives index 1.
    return PatternAt(s, cursor, *cursor > 0 ? *cursor : -*cursor - 1);
}

int BrushPatternGetData(const BrushPatternStruct* p, double* angle, double* originX, double* originY,
                        double* shift, double* spacing, int* dashCount, const double** dashes) {
    if (!p) return 0;
    if (angle) *angle = p->angle;
    if (originX) *originX = p->originX;
    if (originY) *originY = p->originY;
    if (shift) *shift = p->shift;
    if (spacing) *spacing = p->spacing;
    if (dashCount) *dashCount = static_cast<int>(p->dashes.size());
    // Points into the pattern's own storage, so it holds only until the pattern is changed or
    // deleted.
    if (dashes) *dashes = p->dashes.empty() ? nullptr : p->dashes.data();
    return 1;
}

} // extern "C"
