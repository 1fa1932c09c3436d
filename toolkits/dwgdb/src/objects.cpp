// Objects read and written through their tag lists: dictionaries and their entries, and multiline
// styles (MLINESTYLE), whose elements name their line types.
#include "database.h"
#include "dxfcommon.h"
#include "state.h"

#include <strings.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using dwgdb::Fail;

namespace {

// Each public function here calls this first and turns false into its own failure value: -1 for
// the entry count, 0 elsewhere.
bool ObjectsUsable(TkDatabase* db) {
    if (!dwgdb::GetState().initialised) return Fail(TK_ERR_NOT_INITIALISED);
    if (!db) return Fail(TK_ERR_BAD_ARGUMENT);
    return true;
}

struct ObjectTag {
    int code;
    std::string value;
};

// The object's tags, or false (the error set) when the handle names no object of the DXF name.
bool ReadObjectTags(TkDatabase* db, const TkHandle& handle, const char* dxfName, TkObject& object,
                    std::vector<ObjectTag>& tags) {
    if (!TkGetObject(db, handle, &object)) return false;
    // Another kind of object is reported as a bad argument; TkGetMlineStyle relies on this code to
    // tell that case apart.
    if (strcasecmp(object.dxfName, dxfName) != 0) return Fail(TK_ERR_BAD_ARGUMENT);
    tags.clear();
    // No tag buffer means an empty list, which is a success.
    if (!object.tags) return true;
    TkDataReader* reader = TkOpenDataBufferForReading(object.tags);
    if (!reader) return false;
    int code;
    const char* value;
    size_t length;
    while (TkReadTag(reader, &code, &value, &length))
        tags.push_back(ObjectTag{code, std::string(value, length)});
    TkCloseDataBuffer(reader);
    return true;
}

// A tag list being written into a new buffer, which is freed unless handed to an object.
class TagListWriter {
public:
    // The buffer is made before the writer that opens it, which holds because members are
    // initialised in the order they are declared. If either is null, ok_ is false and later writes
    // do nothing.
    TagListWriter() : buffer_(TkNewDataBuffer(256)), writer_(buffer_ ? TkOpenDataBuffer(buffer_) : nullptr) {
        ok_ = writer_ != nullptr;
    }
    // Closes the writer before its buffer goes. After a successful Take both pointers are null, so
    // nothing is freed twice.
    ~TagListWriter() {
        if (writer_) TkCloseDataBuffer(writer_);
        if (buffer_) TkFreeDataBuffer(buffer_);
    }
    TagListWriter(const TagListWriter&) = delete;
    TagListWriter& operator=(const TagListWriter&) = delete;

    // A failed write makes this and later calls do nothing, so a chain can be written without
    // checks and judged once by Ok or Take. Returning the writer itself is what allows the
    // chaining.
    TagListWriter& operator()(int code, std::string_view value) {
        ok_ = ok_ && TkWriteTag(writer_, code, value.data(), value.size());
        return *this;
    }
    TagListWriter& operator()(int code, const TkHandle& handle) {
        return (*this)(code, dwgdb::FormatHandle(handle));
    }
    TagListWriter& Int(int code, long value) { return (*this)(code, std::to_string(value)); }
    // Writes the shortest text that reads back as the same double, whatever the locale. A
    // conversion that fails counts as a failed write.
    TagListWriter& Real(int code, double value) {
        char text[32];
        auto [end, ec] = std::to_chars(text, text + sizeof text, value);
        ok_ = ok_ && ec == std::errc();
        return (*this)(code, std::string_view(text, static_cast<size_t>(end - text)));
    }
    // Takes radians; TkGetMlineStyle turns the stored text back from degrees. AngleText fills the
    // array and its result is used as the length.
    TagListWriter& Angle(int code, double radians) {
        char text[32];
        return (*this)(code, std::string_view(text, dwgdb::dxf::AngleText(radians, text)));
    }
    bool Ok() const { return ok_; }
    // The finished buffer, now the caller's (null when a write failed).
    TkDataBuffer* Take() {
        // The writer must be closed before the buffer passes to anyone else. After a failed write
        // the buffer stays here for the destructor to free.
        if (writer_) TkCloseDataBuffer(writer_);
        writer_ = nullptr;
        TkDataBuffer* out = ok_ ? buffer_ : nullptr;
        if (ok_) buffer_ = nullptr;
        return out;
    }

private:
    TkDataBuffer* buffer_;
    TkDataWriter* writer_;
    bool ok_ = false;
};

// Hands the tags to the object (added or replacing); the buffer is freed when that fails.
bool StoreObject(TkDatabase* db, TkObject& object, TagListWriter& tags, bool replace) {
    object.tags = tags.Take();
    if (!object.tags) return Fail(TK_ERR_NO_MEMORY);
    const int done = replace ? TkReplaceObject(db, &object) : TkAddObject(db, &object);
    // Frees the buffer just when nothing owns it; Take has already given it up, so the tag writer
    // will not free it.
    if (!done && !object.tags->owner) TkFreeDataBuffer(object.tags);
    return done != 0;
}

// Codes of dictionary entries: 3 carries the name, 350 or 360 the handle that follows.
// TkSetDictionaryEntries uses this to drop the old entries.
bool IsEntryCode(int code) {
    return code == 3 || code == 350 || code == 360;
}

// Text that does not start with a number gives 0.
double TagNumber(const std::string& text) {
    return std::strtod(text.c_str(), nullptr);
}

int16_t TagShort(const std::string& text) {
    return static_cast<int16_t>(std::strtol(text.c_str(), nullptr, 10));
}

// The tags a new dictionary has before its entries. The owner is written both in the reactors
// group and after it.
void WriteDictionaryHeader(TagListWriter& t, const TkHandle& owner) {
    t(102, "{ACAD_REACTORS")(330, owner)(102, "}")(330, owner)(100, "AcDbDictionary")(281, "1");
}

// The ordinary line types (other than BYBLOCK and BYLAYER) in table order.
std::vector<TkTableRecord> OrdinaryLineTypes(TkDatabase* db) {
    std::vector<TkTableRecord> out;
    // The walk uses the position kept in the database, so it is rewound before and again after. A
    // caller in the middle of its own walk over line types loses its place.
    TkRewindLineTypes(db);
    TkTableRecord record;
    while (TkNextLineType(db, &record))
        if (strcasecmp(record.name, "ByBlock") != 0 && strcasecmp(record.name, "ByLayer") != 0)
            out.push_back(record);
    TkRewindLineTypes(db);
    return out;
}

// Turns an element's index into the name stored in its tag. An index outside the list becomes
// BYLAYER, so a line type that is gone gives no failure.
std::string LineTypeName(const std::vector<TkTableRecord>& ordinary, int index) {
    if (index == TK_MLINE_BYBLOCK) return "BYBLOCK";
    if (index >= 0 && static_cast<size_t>(index) < ordinary.size())
        return ordinary[static_cast<size_t>(index)].name;
    return "BYLAYER";
}

// The reverse of LineTypeName. Indexes skip the two special types: with a table of ByBlock,
// ByLayer, CENTER, HIDDEN, the name HIDDEN gives 1. A name not in the table gives BYLAYER.
int16_t LineTypeIndex(const std::vector<TkTableRecord>& ordinary, const std::string& name) {
    if (strcasecmp(name.c_str(), "BYBLOCK") == 0) return TK_MLINE_BYBLOCK;
    for (size_t i = 0; i < ordinary.size(); ++i)
        if (strcasecmp(ordinary[i].name, name.c_str()) == 0) return static_cast<int16_t>(i);
    return TK_MLINE_BYLAYER;
}

// Must pass before WriteStyle runs, since that loops over the elements up to elementCount without
// checking the array's limit. A style with no elements is accepted, one without a name is not.
bool ValidStyle(const TkMlineStyle* style) {
    return style && style->name[0] && style->elementCount >= 0 &&
           style->elementCount <= TK_MAX_MLINE_ELEMENTS;
}

// The order of the tags matters to TkGetMlineStyle: code 62 is used for the fill colour and for
// each element's colour, and just its place before or after the first 49 tells them apart.
bool WriteStyle(TkDatabase* db, const TkMlineStyle& style, TagListWriter& t) {
    const std::vector<TkTableRecord> ordinary = OrdinaryLineTypes(db);
    t(102, "{ACAD_REACTORS")(330, style.owner)(102, "}")(330, style.owner)(100, "AcDbMlineStyle");
    // strnlen stays within the array, so a name filling it without a terminator is still written
    // correctly.
    t(2, std::string_view(style.name, strnlen(style.name, sizeof style.name)));
    t.Int(70, style.flags);
    t(3, std::string_view(style.description, strnlen(style.description, sizeof style.description)));
    t.Int(62, style.fillColor)
        .Angle(51, style.startAngle)
        .Angle(52, style.endAngle)
        .Int(71, style.elementCount);
    for (int i = 0; i < style.elementCount; ++i) {
        const TkMlineStyleElement& e = style.elements[i];
        // Offset first, because 49 is what starts a new element when the style is read back.
        t.Real(49, e.offset).Int(62, e.color)(6, LineTypeName(ordinary, e.lineType));
    }
    return t.Ok();
}

} // namespace

// --- dictionaries -----------------------------------------------------------------------------
long TkDictionaryEntries(TkDatabase* db, const TkHandle& dictionary, TkDictionaryEntry* entries,
                         long capacity) {
    // Failure is -1, as 0 is a valid answer for an empty dictionary.
    if (!ObjectsUsable(db)) return -1;
    TkObject object;
    std::vector<ObjectTag> tags;
    if (!ReadObjectTags(db, dictionary, "DICTIONARY", object, tags)) return -1;
    long count = 0;
    // Points into the tag list, which is not changed during the loop. It is set while a name waits
    // for its handle.
    const char* name = nullptr;
    for (const ObjectTag& tag : tags) {
        if (tag.code == 3) {
            name = tag.value.c_str();
        } else if ((tag.code == 350 || tag.code == 360) && name) {
            // Entries are counted past the capacity too, so a call with null entries tells how
            // much room is needed. With 5 entries and a capacity of 3, three are filled and 5 is
            // returned.
            if (entries && count < capacity) {
                TkDictionaryEntry& e = entries[count];
                // Zeroing the whole array first makes a name that is cut still end in a
                // terminator, which strncpy alone would not ensure.
                std::memset(e.name, 0, sizeof e.name);
                std::strncpy(e.name, name, sizeof e.name - 1);
                e.handle = TkHandle{};
                dwgdb::ParseHandle(tag.value.c_str(), &e.handle);
            }
            ++count;
            // A further handle without a name of its own is then not counted as an entry.
            name = nullptr;
        }
    }
    return count;
}

int TkSetDictionaryEntries(TkDatabase* db, const TkHandle& dictionary, const TkDictionaryEntry* entries,
                           long count) {
    if (!ObjectsUsable(db)) return 0;
    // Null entries are allowed with a count of zero, which empties the dictionary.
    if (count < 0 || (count > 0 && !entries)) return Fail(TK_ERR_BAD_ARGUMENT);
    TkObject object;
    std::vector<ObjectTag> tags;
    if (!ReadObjectTags(db, dictionary, "DICTIONARY", object, tags)) return 0;
    TagListWriter t;
    // Keeps the other tags, such as owner and reactors, in their old order; the new entries then
    // go at the end. The whole entry list is replaced, so a caller who wants to add one must pass
    // the old ones as well.
    for (const ObjectTag& tag : tags)
        if (!IsEntryCode(tag.code)) t(tag.code, tag.value);
    for (long i = 0; i < count; ++i)
        t(3, std::string_view(entries[i].name, strnlen(entries[i].name, sizeof entries[i].name)))(
            350, entries[i].handle);
    return StoreObject(db, object, t, true);
}

int TkAddDictionary(TkDatabase* db, const TkHandle& owner, const TkDictionaryEntry* entries, long count,
                    TkHandle* handle) {
    if (!ObjectsUsable(db)) return 0;
    if (count < 0 || (count > 0 && !entries)) return Fail(TK_ERR_BAD_ARGUMENT);
    TkObject object{};
    std::strcpy(object.dxfName, "DICTIONARY");
    // The handle is both input and output: its value goes into the new object, so callers must
    // initialise it. It is rewritten with the object's handle after a successful add.
    if (handle) object.handle = *handle;
    TagListWriter t;
    // A null owner puts the dictionary under the root dictionary.
    WriteDictionaryHeader(t, TkIsNullHandle(owner) ? TkRootDictionary(db) : owner);
    for (long i = 0; i < count; ++i)
        t(3, std::string_view(entries[i].name, strnlen(entries[i].name, sizeof entries[i].name)))(
            350, entries[i].handle);
    if (!StoreObject(db, object, t, false)) return 0;
    if (handle) *handle = object.handle;
    return 1;
}

// Looks through the root dictionary, ignoring case, and returns the first match. `handle` is left
// alone when nothing is found.
int TkFindNamedObject(TkDatabase* db, const char* name, TkHandle* handle) {
    if (!ObjectsUsable(db)) return 0;
    if (!name || !handle) return Fail(TK_ERR_BAD_ARGUMENT);
    const TkHandle root = TkRootDictionary(db);
    // A missing root, a failed read and an empty root all end as "handle not found", which
    // replaces any earlier error.
    const long count = TkIsNullHandle(root) ? -1 : TkDictionaryEntries(db, root, nullptr, 0);
    if (count <= 0) return Fail(TK_ERR_HANDLE_NOT_FOUND);
    // The first call counted the entries, so the second can fill an array of exactly that size.
    std::vector<TkDictionaryEntry> entries(static_cast<size_t>(count));
    TkDictionaryEntries(db, root, entries.data(), count);
    for (const TkDictionaryEntry& e : entries)
        if (strcasecmp(e.name, name) == 0) {
            *handle = e.handle;
            return 1;
        }
    return Fail(TK_ERR_HANDLE_NOT_FOUND);
}

// --- multiline styles ---------------------------------------------------------------------------
int TkMlineStyleDefaults(TkDatabase* db, TkMlineStyle* style) {
    if (!ObjectsUsable(db)) return 0;
    if (!style) return Fail(TK_ERR_BAD_ARGUMENT);
    *style = TkMlineStyle{};
    std::strcpy(style->name, "Standard");
    style->fillColor = 256;
    // Half of pi, so both ends are square at 90 degrees.
    style->startAngle = style->endAngle = 1.5707963267948966;
    style->elementCount = 2;
    // Two lines, half a unit to each side of the middle.
    style->elements[0] = TkMlineStyleElement{0.5, 256, TK_MLINE_BYLAYER};
    style->elements[1] = TkMlineStyleElement{-0.5, 256, TK_MLINE_BYLAYER};
    return 1;
}

int TkAddMlineStyle(TkDatabase* db, TkMlineStyle* style) {
    if (!ObjectsUsable(db)) return 0;
    if (!ValidStyle(style)) return Fail(TK_ERR_BAD_ARGUMENT);
    if (TkIsNullHandle(style->owner)) {
        // Not finding the style dictionary is expected here and leads to the root dictionary, so
        // the error it sets is taken back. The owner chosen stays in the caller's style.
        const int16_t saved = dwgdb::GetState().lastError;
        if (!TkFindNamedObject(db, "ACAD_MLINESTYLE", &style->owner)) style->owner = TkRootDictionary(db);
        dwgdb::GetState().lastError = saved;
    }
    TkObject object{};
    std::strcpy(object.dxfName, "MLINESTYLE");
    object.handle = style->handle;
    TagListWriter t;
    if (!WriteStyle(db, *style, t)) return Fail(TK_ERR_NO_MEMORY);
    // On failure style->handle keeps the value it came in with.
    if (!StoreObject(db, object, t, false)) return 0;
    style->handle = object.handle;
    return 1;
}

int TkReplaceMlineStyle(TkDatabase* db, const TkMlineStyle* style) {
    if (!ObjectsUsable(db)) return 0;
    if (!ValidStyle(style)) return Fail(TK_ERR_BAD_ARGUMENT);
    TkObject object;
    std::vector<ObjectTag> tags;
    // Read to make sure the handle names an MLINESTYLE and to fill `object` for the replacement.
    // The old tags are not merged: the new list comes wholly from `style`, so callers should read
    // the style first and change that.
    if (!ReadObjectTags(db, style->handle, "MLINESTYLE", object, tags)) return 0;
    TagListWriter t;
    if (!WriteStyle(db, *style, t)) return Fail(TK_ERR_NO_MEMORY);
    return StoreObject(db, object, t, true);
}

int TkGetMlineStyle(TkDatabase* db, const TkHandle& handle, TkMlineStyle* style) {
    if (!ObjectsUsable(db)) return 0;
    if (!style) return Fail(TK_ERR_BAD_ARGUMENT);
    TkObject object;
    std::vector<ObjectTag> tags;
    if (!ReadObjectTags(db, handle, "MLINESTYLE", object, tags)) {
        // The caller passed a handle, so one that names another kind of object is reported as not
        // found. Other errors are passed on as they are.
        if (TkLastError() == TK_ERR_BAD_ARGUMENT) Fail(TK_ERR_HANDLE_NOT_FOUND);
        return 0;
    }
    // Fills in what the tags may lack. Nothing was written to the caller's style before this
    // point.
    TkMlineStyleDefaults(db, style);
    style->handle = object.handle;
    style->owner = object.owner;
    // Fetched once before the loop, to turn the names in the 6 tags into indexes.
    const std::vector<TkTableRecord> ordinary = OrdinaryLineTypes(db);
    int element = -1; // the element being read, once the count was met
    for (const ObjectTag& tag : tags) {
        switch (tag.code) {
        case 2:
            std::snprintf(style->name, sizeof style->name, "%s", tag.value.c_str());
            break;
        case 3:
            std::snprintf(style->description, sizeof style->description, "%s", tag.value.c_str());
            break;
        case 70:
            style->flags = TagShort(tag.value);
            break;
        case 51:
            // The file text holds degrees and the struct radians: "90" becomes about 1.5708.
            style->startAngle = dwgdb::dxf::DegreesToRadians(TagNumber(tag.value));
            break;
        case 52:
            style->endAngle = dwgdb::dxf::DegreesToRadians(TagNumber(tag.value));
            break;
        case 71:
            // The number in the tag is not used. The count restarts at zero, dropping the two
            // default elements, and then grows with each 49 tag that is stored.
            style->elementCount = 0;
            break;
        case 49:
            if (style->elementCount >= TK_MAX_MLINE_ELEMENTS) break;
            // The element takes the old count as its index, and the count moves on. Colour and
            // line type start from defaults until their own tags follow.
            element = style->elementCount++;
            style->elements[element] = TkMlineStyleElement{TagNumber(tag.value), 256, TK_MLINE_BYLAYER};
            break;
        case 62:
            // Before the first 49 a colour belongs to the fill, afterwards to the current element.
            // In 62=3, 71=2, 49=0.5, 62=1 the fill gets 3 and element 0 gets 1.
            if (element < 0)
                style->fillColor = TagShort(tag.value);
            else
                style->elements[element].color = TagShort(tag.value);
            break;
        case 6:
            if (element >= 0) style->elements[element].lineType = LineTypeIndex(ordinary, tag.value);
            break;
        default:
            break;
        }
    }
    return 1;
}

// Searches the ACAD_MLINESTYLE dictionary by entry name, ignoring case, and not by the name inside
// each style.
int TkFindMlineStyle(TkDatabase* db, const char* name, TkHandle* handle) {
    if (!ObjectsUsable(db)) return 0;
    if (!name || !handle) return Fail(TK_ERR_BAD_ARGUMENT);
    TkHandle dictionary{};
    if (!TkFindNamedObject(db, "ACAD_MLINESTYLE", &dictionary)) return 0;
    const long count = TkDictionaryEntries(db, dictionary, nullptr, 0);
    if (count < 0) return Fail(TK_ERR_HANDLE_NOT_FOUND);
    std::vector<TkDictionaryEntry> entries(static_cast<size_t>(count));
    TkDictionaryEntries(db, dictionary, entries.data(), count);
    TkObject object;
    // The entry must also lead to an existing MLINESTYLE object; if it does not, the search goes
    // on. An empty dictionary skips the loop and ends as not found.
    for (const TkDictionaryEntry& e : entries)
        if (strcasecmp(e.name, name) == 0 && TkGetObject(db, e.handle, &object) &&
            strcasecmp(object.dxfName, "MLINESTYLE") == 0) {
            *handle = e.handle;
            return 1;
        }
    return Fail(TK_ERR_HANDLE_NOT_FOUND);
}
