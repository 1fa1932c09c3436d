// HATCH buffers read back by their counts, and image definitions: IMAGEDEF objects and the
// IMAGEDEF_REACTOR that links each IMAGE to its definition.
#include "hatch.h"

#include "buffer.h"
#include "database.h"
#include "state.h"

#include <strings.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using dwgdb::Fail;

namespace dwgdb {

namespace {

// A cursor over bytes read whole from a buffer.
class Bytes {
public:
    // With no buffer, no bytes or no reader the cursor is left empty: reads of values then fail
    // and AtEnd is true, so empty input matches a layout that announces nothing.
    explicit Bytes(const TkDataBuffer* buffer) {
        const size_t size = TkDataBufferSize(buffer);
        if (!buffer || size == 0) return;
        data_.resize(size);
        TkDataReader* reader = TkOpenDataBufferForReading(buffer);
        if (!reader) {
            data_.clear();
            return;
        }
        // Shrinks to the bytes the reader delivered, so a short read ends the cursor early instead
        // of yielding the zeroes resize put there.
        data_.resize(TkReadData(reader, data_.data(), size));
        TkCloseDataBuffer(reader);
    }
    // Copies the next value out by memcpy because fields are packed without padding and may start
    // at an odd offset. On failure neither `out` nor the position changes. The subtraction cannot
    // wrap, since at_ never passes the size.
    template <class T>
    bool Get(T& out) {
        if (data_.size() - at_ < sizeof(T)) return false;
        std::memcpy(&out, data_.data() + at_, sizeof(T));
        at_ += sizeof(T);
        return true;
    }
    // `count` doubles in place: their start, or null when the bytes run out.
    const double* Doubles(uint64_t count) {
        // Dividing the bytes left keeps a huge count from overflowing the multiplication below.
        // With 20 bytes left, 20 / 8 gives 2, so a count of 3 is refused. The pointer returned may
        // be unaligned.
        if (count > (data_.size() - at_) / sizeof(double)) return nullptr;
        return reinterpret_cast<const double*>(Raw(count * sizeof(double)));
    }
    // `count` bytes in place (for none a pointer that is not null), or null when the bytes run out.
    const uint8_t* Raw(uint64_t count) {
        if (count > data_.size() - at_) return nullptr;
        const uint8_t* p = data_.data() + at_;
        at_ += static_cast<size_t>(count);
        // Callers take null as "bytes ran out", and an empty vector's data() may be null, so a
        // count of zero returns the cursor's own address as a marker. It must not be read through.
        return count ? p : reinterpret_cast<const uint8_t*>(this);
    }
    bool AtEnd() const { return at_ == data_.size(); }

private:
    std::vector<uint8_t> data_;
    size_t at_ = 0;
};

// Reads n doubles in a row; when the bytes run out midway, the earlier ones are already stored.
bool Points(Bytes& b, double* out, int n) {
    for (int i = 0; i < n; ++i)
        if (!b.Get(out[i])) return false;
    return true;
}

// Reads one packed edge: a type byte, then the fields that type has, in buffer order. An unknown
// type fails, because without its length the next edge could not be found.
bool ReadEdge(Bytes& b, TkHatchEdge& e) {
    int8_t type = 0;
    if (!b.Get(type)) return false;
    // Clears the caller's edge, so fields this type lacks are zero and pointers null. HatchLayout
    // relies on that when it tests the plain fields of an edge whatever its type.
    e = TkHatchEdge{};
    e.type = type;
    switch (type) {
    case 1:
        return Points(b, e.start, 2) && Points(b, e.end, 2);
    case 2:
        return Points(b, e.center, 2) && b.Get(e.radius) && b.Get(e.startAngle) && b.Get(e.endAngle) &&
               b.Get(e.counterClockwise);
    case 3:
        return Points(b, e.center, 2) && Points(b, e.majorAxis, 2) && b.Get(e.ratio) && b.Get(e.startAngle) &&
               b.Get(e.endAngle) && b.Get(e.counterClockwise);
    case 4: {
        // Negative counts are refused here, before the casts to unsigned below would turn them
        // into huge ones.
        if (!b.Get(e.degree) || !b.Get(e.rational) || !b.Get(e.periodic) || !b.Get(e.knotCount) ||
            !b.Get(e.controlCount) || e.knotCount < 0 || e.controlCount < 0)
            return false;
        // Knots come before controls in the buffer, so these two calls must keep their order. A
        // rational control takes three doubles, another two: 4 rational controls are 12 doubles,
        // or 96 bytes. Both pointers lead into the cursor's bytes and die with it.
        e.knots = b.Doubles(static_cast<uint64_t>(e.knotCount));
        e.controls = b.Doubles(static_cast<uint64_t>(e.controlCount) * (e.rational ? 3 : 2));
        return e.knots && e.controls;
    }
    default:
        return false;
    }
}

} // namespace

// Runs both walks with callbacks that always go on, so a number that is not finite clears `finite`
// without making the layout count as wrong. When the result is false, `finite` speaks just for the
// values met before the walk ended.
bool HatchLayout(const TkHatchBody& body, bool& finite) {
    finite = true;
    // Stops testing at the first value that is not finite; later calls then do nothing, so
    // `finite` cannot turn true again.
    auto check = [&finite](const double* values, uint64_t n) {
        for (uint64_t i = 0; i < n && finite; ++i) {
            double v;
            // Knots, controls and dashes point into packed bytes and may be unaligned, so each
            // double is copied out before it is tested.
            std::memcpy(&v, values + i, sizeof v);
            finite = std::isfinite(v);
        }
    };
    // The walks take plain function pointers, which a capturing lambda cannot become. The edge and
    // line callbacks therefore capture nothing and reach `check` through this context.
    struct Context {
        decltype(check)* finiteCheck;
    } context{&check};
    auto edge = [](void* c, const TkHatchPath*, const TkHatchEdge* e) -> int {
        auto& f = *static_cast<Context*>(c)->finiteCheck;
        const double plain[] = {e->start[0], e->start[1], e->end[0],       e->end[1],     e->center[0],
                                e->center[1], e->radius,  e->majorAxis[0], e->majorAxis[1], e->ratio,
                                e->startAngle, e->endAngle};
        f(plain, std::size(plain));
        if (e->type == 4) {
            f(e->knots, static_cast<uint64_t>(e->knotCount));
            f(e->controls, static_cast<uint64_t>(e->controlCount) * (e->rational ? 3 : 2));
        }
        return 1;
    };
    auto line = [](void* c, const TkHatchLine* l) -> int {
        auto& f = *static_cast<Context*>(c)->finiteCheck;
        const double plain[] = {l->angle, l->base[0], l->base[1], l->offset[0], l->offset[1]};
        f(plain, std::size(plain));
        f(l->dashes, static_cast<uint64_t>(l->dashCount));
        return 1;
    };
    // The lines are not walked once the paths have failed. Both walks must also use up their
    // buffer to the last byte.
    return TkWalkHatchPaths(&body, nullptr, edge, nullptr, &context) && TkWalkHatchLines(&body, line, &context);
}

} // namespace dwgdb

// Reads each path as type, edge count, edges, source count and source handles, calling back as it
// goes. Callbacks may be null, and one returning 0 ends the walk with 0, just as a broken layout
// does. Callbacks may thus already have run when the result turns out to be 0.
int TkWalkHatchPaths(const TkHatchBody* body, TkHatchPathCallback pathStart, TkHatchEdgeCallback edge,
                     TkHatchPathCallback pathEnd, void* context) {
    if (!body) return Fail(TK_ERR_BAD_ARGUMENT);
    if (body->pathCount < 0) return 0;
    // The cursor owns a copy of the bytes for this call, so knots, controls and sources handed to
    // a callback are valid just until the walk returns. A callback that needs them longer must
    // copy them.
    dwgdb::Bytes b(body->paths);
    for (int32_t p = 0; p < body->pathCount; ++p) {
        TkHatchPath path{};
        if (!b.Get(path.type) || !b.Get(path.edgeCount) || path.edgeCount < 0) return 0;
        // At this point the path carries its type and edge count; its sources follow the edges in
        // the buffer, so they are still zero and null here and in the edge callback.
        if (pathStart && !pathStart(context, &path)) return 0;
        for (int32_t i = 0; i < path.edgeCount; ++i) {
            TkHatchEdge e;
            if (!dwgdb::ReadEdge(b, e)) return 0;
            if (edge && !edge(context, &path, &e)) return 0;
        }
        if (!b.Get(path.sourceCount) || path.sourceCount < 0) return 0;
        // Sources are taken as raw bytes of whole handles. A count of zero gives the marker
        // pointer from Raw, so null means the bytes ran out.
        path.sources = b.Raw(static_cast<uint64_t>(path.sourceCount) * sizeof(TkHandle));
        if (!path.sources) return 0;
        if (pathEnd && !pathEnd(context, &path)) return 0;
    }
    // Leftover bytes mean the counts and the buffer disagree, so they fail too. A path count of
    // zero succeeds just with an empty buffer.
    return b.AtEnd() ? 1 : 0;
}

// The counterpart for pattern lines: angle, base, offset, dash count, dashes. The same rules hold
// for null callbacks, early stops, leftover bytes and the lifetime of the dashes pointer.
int TkWalkHatchLines(const TkHatchBody* body, TkHatchLineCallback line, void* context) {
    if (!body) return Fail(TK_ERR_BAD_ARGUMENT);
    if (body->lineCount < 0) return 0;
    dwgdb::Bytes b(body->lines);
    for (int16_t i = 0; i < body->lineCount; ++i) {
        TkHatchLine l{};
        if (!b.Get(l.angle) || !dwgdb::Points(b, l.base, 2) || !dwgdb::Points(b, l.offset, 2) ||
            !b.Get(l.dashCount) || l.dashCount < 0)
            return 0;
        // Null means too few bytes for the dashes; a line with no dashes still gets a pointer that
        // is not null.
        l.dashes = b.Doubles(static_cast<uint64_t>(l.dashCount));
        if (!l.dashes) return 0;
        if (line && !line(context, &l)) return 0;
    }
    return b.AtEnd() ? 1 : 0;
}

// --- image definitions --------------------------------------------------------------------------
namespace {

// Checks the toolkit before the database, so an uninitialised toolkit is the error reported even
// when db is null too.
bool ImageObjectsUsable(TkDatabase* db) {
    if (!dwgdb::GetState().initialised) return Fail(TK_ERR_NOT_INITIALISED);
    if (!db) return Fail(TK_ERR_BAD_ARGUMENT);
    return true;
}

struct ImageTag {
    int code;
    std::string value;
};

// An object without a tag buffer counts as one with an empty list, not as a failure. Values are
// copied by their length, so they outlive the reader.
bool ReadImageTags(const TkDataBuffer* buffer, std::vector<ImageTag>& tags) {
    tags.clear();
    if (!buffer) return true;
    TkDataReader* reader = TkOpenDataBufferForReading(buffer);
    if (!reader) return false;
    int code;
    const char* value;
    size_t length;
    while (TkReadTag(reader, &code, &value, &length)) tags.push_back(ImageTag{code, std::string(value, length)});
    TkCloseDataBuffer(reader);
    return true;
}

// to_chars writes the shortest text that reads back as the same double, with a point whatever the
// locale: 0.5 becomes "0.5". Such text needs at most 24 characters, so 32 are enough.
std::string ImageNumber(double value) {
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return ec == std::errc() ? std::string(text, end) : std::string("0");
}

// A new tag list of the tags; null (the error set) when it cannot be made.
TkDataBuffer* ImageTagBuffer(const std::vector<ImageTag>& tags) {
    TkDataBuffer* buffer = TkNewDataBuffer(256);
    TkDataWriter* writer = buffer ? TkOpenDataBuffer(buffer) : nullptr;
    // Once `ok` is false it stays so and the remaining tags are skipped. The writer is closed in
    // either case, before the buffer can be freed.
    bool ok = writer != nullptr;
    for (const ImageTag& t : tags)
        ok = ok && TkWriteTag(writer, t.code, t.value.data(), t.value.size());
    if (writer) TkCloseDataBuffer(writer);
    if (!ok && buffer) TkFreeDataBuffer(buffer);
    if (!ok) return Fail(TK_ERR_NO_MEMORY), nullptr;
    return buffer;
}

// Adds (or replaces) the object with the tags; the buffer goes when that fails.
bool StoreImageObject(TkDatabase* db, TkObject& object, const std::vector<ImageTag>& tags, bool replace) {
    object.tags = ImageTagBuffer(tags);
    if (!object.tags) return false;
    const int done = replace ? TkReplaceObject(db, &object) : TkAddObject(db, &object);
    // A buffer that already has an owner is left alone, since freeing it here would take it from
    // that owner.
    if (!done && !object.tags->owner) TkFreeDataBuffer(object.tags);
    return done != 0;
}

} // namespace

int TkImageDefDefaults(TkDatabase* db, TkImageDef* definition) {
    if (!ImageObjectsUsable(db)) return 0;
    if (!definition) return Fail(TK_ERR_BAD_ARGUMENT);
    *definition = TkImageDef{};
    definition->size[0] = definition->size[1] = 1;
    definition->pixelSize[0] = definition->pixelSize[1] = 1;
    definition->loaded = 1;
    return 1;
}

int TkAddImageDef(TkDatabase* db, TkImageDef* definition) {
    if (!ImageObjectsUsable(db)) return 0;
    if (!definition) return Fail(TK_ERR_BAD_ARGUMENT);
    // The root dictionary stands in for a missing owner and is written back to the caller's
    // struct, where it stays even when adding fails.
    if (TkIsNullHandle(definition->owner)) definition->owner = TkRootDictionary(db);
    const std::string owner = dwgdb::FormatHandle(definition->owner);
    // The owner appears twice: inside the reactors group and after it as the owner itself. The
    // file name is measured within its array, so a name that fills it without a terminator is not
    // read past the end.
    const std::vector<ImageTag> tags = {
        {102, "{ACAD_REACTORS"},
        {330, owner},
        {102, "}"},
        {330, owner},
        {100, "AcDbRasterImageDef"},
        {90, std::to_string(definition->classVersion)},
        {1, std::string(definition->fileName, strnlen(definition->fileName, sizeof definition->fileName))},
        {10, ImageNumber(definition->size[0])},
        {20, ImageNumber(definition->size[1])},
        {11, ImageNumber(definition->pixelSize[0])},
        {21, ImageNumber(definition->pixelSize[1])},
        {280, std::to_string(definition->loaded)},
        {281, std::to_string(definition->units)},
    };
    TkObject object{};
    std::strcpy(object.dxfName, "IMAGEDEF");
    object.handle = definition->handle;
    if (!StoreImageObject(db, object, tags, false)) return 0;
    // Reads back the handle the object has after adding; on failure the caller's handle keeps its
    // value.
    definition->handle = object.handle;
    return 1;
}

int TkGetImageDef(TkDatabase* db, const TkHandle& handle, TkImageDef* definition) {
    if (!ImageObjectsUsable(db)) return 0;
    if (!definition) return Fail(TK_ERR_BAD_ARGUMENT);
    TkObject object;
    if (!TkGetObject(db, handle, &object)) return 0;
    if (strcasecmp(object.dxfName, "IMAGEDEF") != 0) return Fail(TK_ERR_HANDLE_NOT_FOUND);
    std::vector<ImageTag> tags;
    if (!ReadImageTags(object.tags, tags)) return 0;
    // Defaults go in before the tags are read, so a tag that is absent leaves its default. Up to
    // here a failure has left the caller's struct untouched.
    TkImageDefDefaults(db, definition);
    definition->handle = object.handle;
    definition->owner = object.owner;
    bool inReactors = false;
    for (const ImageTag& t : tags) {
        if (t.code == 102) {
            // A 102 tag opens a group unless its value is "}", which closes it. Tags between the
            // two belong to the group and must not be taken for fields of the definition.
            inReactors = t.value != "}";
            continue;
        }
        if (inReactors) continue;
        const char* v = t.value.c_str();
        switch (t.code) {
        case 90: definition->classVersion = static_cast<int32_t>(std::strtol(v, nullptr, 10)); break;
        // A name longer than the array is cut to fit and still terminated.
        case 1: std::snprintf(definition->fileName, sizeof definition->fileName, "%s", v); break;
        case 10: definition->size[0] = std::strtod(v, nullptr); break;
        case 20: definition->size[1] = std::strtod(v, nullptr); break;
        case 11: definition->pixelSize[0] = std::strtod(v, nullptr); break;
        case 21: definition->pixelSize[1] = std::strtod(v, nullptr); break;
        case 280: definition->loaded = static_cast<int16_t>(std::strtol(v, nullptr, 10)); break;
        case 281: definition->units = static_cast<int16_t>(std::strtol(v, nullptr, 10)); break;
        default: break;
        }
    }
    return 1;
}

namespace dwgdb {

bool LinkImage(TkDatabase* db, const TkHandle& image, TkImageBody& body) {
    if (TkIsNullHandle(body.imageDef) || !TkIsNullHandle(body.reactor)) return true;
    // A missing definition is no error for the caller, so the error code the lookup may set is put
    // back before returning true.
    const int16_t saved = GetState().lastError;
    TkObject definition;
    std::vector<ImageTag> tags;
    if (!TkGetObject(db, body.imageDef, &definition) || strcasecmp(definition.dxfName, "IMAGEDEF") != 0 ||
        !ReadImageTags(definition.tags, tags)) {
        // A definition not there (yet: a file's objects come after its entities) links nothing.
        GetState().lastError = saved;
        return true;
    }
    const std::string owner = FormatHandle(image);
    TkObject reactor{};
    std::strcpy(reactor.dxfName, "IMAGEDEF_REACTOR");
    const std::vector<ImageTag> reactorTags = {
        {102, "{ACAD_REACTORS"}, {330, owner}, {102, "}"}, {330, owner},
        {100, "AcDbRasterImageDefReactor"}, {90, "2"}, {330, owner},
    };
    // The reactor is added first because the definition's new entry needs its handle.
    if (!StoreImageObject(db, reactor, reactorTags, false)) return false;
    // The definition's reactors gain the new one: into its group, or a group of its own first.
    const std::string entry = FormatHandle(reactor.handle);
    bool added = false;
    // Puts the entry just before the 102 that ends the group: with {102 open, 330 A, 102 close} k
    // is 2, and the result is open, A, new, close. Setting `added` ends the outer loop as well, so
    // the lengthened list is not searched again.
    for (size_t i = 0; i < tags.size() && !added; ++i)
        if (tags[i].code == 102 && tags[i].value == "{ACAD_REACTORS")
            for (size_t k = i + 1; k < tags.size(); ++k)
                if (tags[k].code == 102) {
                    tags.insert(tags.begin() + static_cast<std::ptrdiff_t>(k), ImageTag{330, entry});
                    added = true;
                    break;
                }
    // Also reached when a group opens but no later 102 ends it.
    if (!added) tags.insert(tags.begin(), {{102, "{ACAD_REACTORS"}, {330, entry}, {102, "}"}});
    if (!StoreImageObject(db, definition, tags, true)) {
        // Takes the reactor out again, so that none is left which its definition does not list.
        // body.reactor is set after both steps have worked.
        TkDeleteObject(db, reactor.handle);
        return false;
    }
    body.reactor = reactor.handle;
    return true;
}

} // namespace dwgdb
