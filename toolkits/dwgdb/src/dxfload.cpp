// TkLoadFile: an ASCII DXF file (R12 to R2018) into a new database, through the read stream when the
// standard load callbacks are installed, else through the stdio hooks.
//
// The file's handles are kept, except where the file's record is one the new database already has
// (the spaces, their layouts, the root dictionary and its standard entries, table records of the
// skeleton) or where a file handle collides with one the database holds or another file handle
// already stands for: such handles are mapped to fresh ones, and every handle the file names goes
// through the same map. A kept handle moves the seed past it, so the records the loader makes itself
// (layers and blocks named but not defined, fresh handles) never take it; a file handle first named
// after such a record took its value is mapped. Kinds with a body of their own become records; other
// entity kinds and all objects are kept as tag lists.
#include "dwgdb/dwgdb.h"

#include "database.h"
#include "dxfcommon.h"
#include "dxfreader.h"
#include "schema.h"
#include "state.h"

#include <algorithm>
#include <bitset>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dwgdb::dxf {

namespace {

constexpr int kProgressEvery = 4096; // groups between progress reports
// File handles from here on are mapped to fresh ones and a $HANDSEED beyond it is not taken: the seed
// then never runs out, whatever handles a file names.
constexpr uint64_t kHandleLimit = uint64_t(1) << 62;

struct Failure {
    int error;
    int64_t line;
};

// Throwing unwinds the stack, so the BufferHolds on it free their buffers and ~Loader closes the
// half-built database. No caller has to pass an error code back.
[[noreturn]] void Raise(int error, int64_t line = 0) {
    throw Failure{error, line};
}

// The toolkit's last error, or e when none is set.
int LastErrorOr(int e) {
    int last = TkLastError();
    return last ? last : e;
}

// Only a to z are folded, so the result does not depend on the locale, and bytes of 0x80 and above
// must match exactly.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

// The key form of the loader's name maps. It folds the same letters as EqualsNoCase, so two names
// that compare equal there also share a key here.
std::string Upper(std::string_view s) {
    std::string u(s);
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return u;
}

// The transparent hash, together with std::equal_to<>, lets a map keyed by std::string be searched
// with a string_view without building a string.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};
using NameMap = std::unordered_map<std::string, uint64_t, NameHash, std::equal_to<>>;

// A data buffer the loader fills; freed unless a record took it.
const char* RecordMarkerOf(TkTable table) {
    // The subclass marker TableRecord writes for a record that came with no 100 group at all. A
    // table not listed here gets an empty text.
    switch (table) {
    case TK_TABLE_UCS: return "AcDbUCSTableRecord";
    case TK_TABLE_DIMSTYLE: return "AcDbDimStyleTableRecord";
    default: return "";
    }
}

// Owns a data buffer from its first Open until a record takes it. The pattern throughout the
// loader is to put the pointer into the record, add the record, and set `buffer` to null only
// after the add succeeded; a Raise before that point leaves the destructor to free it.
struct BufferHold {
    TkDataBuffer* buffer = nullptr;
    TkDataWriter* writer = nullptr;
    BufferHold() = default;
    BufferHold(const BufferHold&) = delete;
    BufferHold& operator=(const BufferHold&) = delete;
    ~BufferHold() { Reset(); }
    // Starts the buffer with blocks of the given size (the data's size when it is known).
    TkDataWriter* Open(size_t blockSize = 256) {
        // The buffer is made by the first call and later ones return the open writer, so callers
        // can write through Open() item by item. The block size counts only on that first call. A
        // hold that was never opened keeps a null buffer, which is how a record without data ends
        // up with a null pointer.
        if (!buffer) {
            buffer = TkNewDataBuffer(blockSize < 64 ? 64 : blockSize);
            if (!buffer) Raise(LastErrorOr(TK_ERR_NO_MEMORY));
            writer = TkOpenDataBuffer(buffer, 0);
            if (!writer) Raise(LastErrorOr(TK_ERR_NO_MEMORY));
        }
        return writer;
    }
    // Ends the writing; the buffer stays held.
    TkDataBuffer* Finish() {
        // A second call finds no writer and returns the same buffer. TableRecord depends on this,
        // as KeptTags may have finished the tags before it does.
        if (writer) TkCloseDataBuffer(writer);
        writer = nullptr;
        return buffer;
    }
    // Ends the writing and hands the buffer over.
    TkDataBuffer* Take() {
        if (writer) TkCloseDataBuffer(writer);
        writer = nullptr;
        // Clearing the member before returning keeps Reset from freeing a buffer that now belongs
        // to the caller.
        TkDataBuffer* b = buffer;
        buffer = nullptr;
        return b;
    }
    void Reset() {
        // The writer works on the buffer, so it has to be closed before the buffer is freed.
        if (writer) TkCloseDataBuffer(writer);
        writer = nullptr;
        if (buffer) TkFreeDataBuffer(buffer);
        buffer = nullptr;
    }
};

// An MLINE's vertex groups gathered in the body's buffer layout: per vertex nine doubles, then per
// line a 16-bit count with its 41 values and a 16-bit count with its 42 values.
struct MlineData {
    // The layout is packed, without padding. A vertex with one line that has two 41 values and no
    // 42 values takes 72 bytes of doubles, then 2 + 16 for the first count and its values and 2
    // for the second count: 92 bytes.
    std::string bytes;
    int vertices = 0;
    // Counted per vertex while reading, so that Entity can compare each vertex with the line count
    // the record states before the bytes go into the body.
    std::vector<int> linesPerVertex;
    // This and countAt are offsets and not pointers, because `bytes` moves when it grows.
    size_t vertexAt = 0;  // the current vertex's doubles
    size_t countAt = 0;   // the count being filled
    int stage = 0;        // 0: no line open, 1: after 74, 2: after 75

    void Append(const void* p, size_t n) { bytes.append(static_cast<const char*>(p), n); }
    void SetDouble(size_t at, double v) { std::memcpy(bytes.data() + at, &v, sizeof v); }
    // Raises the 16-bit count at countAt by one. It goes through memcpy since the offset need not
    // be aligned, and it stops at 32767 because one more would wrap to a negative count.
    void Count(int64_t line) {
        int16_t n;
        std::memcpy(&n, bytes.data() + countAt, sizeof n);
        if (n == INT16_MAX) Raise(TK_ERR_DXF_SYNTAX, line);
        ++n;
        std::memcpy(bytes.data() + countAt, &n, sizeof n);
    }
    // A line whose 74 came without its 75 leaves the layout broken.
    void EndVertex(int64_t line);
};

// Loads one file into one new database. Next delivers checked groups, ReadRecord gathers those of
// a record in groups_ and arena_, and the section methods turn each record into database calls.
// Every file handle passes through Map or Prefer, which share map_ and taken_. Most work buffers
// are members reused from record to record, so a method must be done with them before it calls one
// that refills them.
class Loader {
public:
    Loader(const TkHooks& hooks) : reader_(hooks), body_(std::make_unique<TkEntityBody>()) {}
    // Run sets db_ to null before it hands the database out, so only a load that failed is closed
    // here.
    ~Loader() {
        if (db_) TkCloseDatabase(db_);
    }
    TkDatabase* Run(const char* path);
    Reader& GetReader() { return reader_; }
    // The line after the last pair read: where a file that ends too early ends.
    int64_t EndLine() const { return lastLine_ + 1; }

private:
    // One record's groups, values kept raw in one arena.
    struct G {
        int code;
        uint32_t offset;
        uint32_t length;
        int64_t line;
    };
    // The view points into arena_, which moves as it grows and is cleared by the next ReadRecord.
    // That is why G keeps an offset, and why a value needed beyond its record must be copied.
    std::string_view Value(const G& g) const { return std::string_view(arena_).substr(g.offset, g.length); }

    bool Next(Group& g);
    // One group of look-ahead. The group's value is a view, so its text is copied into
    // pendingText_ and the pending group is pointed at the copy, independent of what the reader
    // does with its own text.
    void Push(const Group& g) {
        pending_ = g;
        pendingText_.assign(g.value);
        pending_.value = pendingText_;
        hasPending_ = true;
    }
    void ReadRecord(std::string_view& name); // groups up to the next 0 into groups_
    void Section(std::string_view name);
    void Header();
    void Tables();
    void KeepAppIdHandles();
    void TableRecord(std::string_view table, std::string_view name);
    void BlocksSection();
    void EntitiesSection();
    void ObjectsSection();
    void ClassesSection();
    void SkipSection();

    uint64_t Map(uint64_t fileHandle);
    // The file handle stands for a record the database has, unless the map has a value for it
    // already. An exclusive preference (the file's record is added under the database's handle, in
    // place of the database's record) holds only while no other file handle stands for that record.
    void Prefer(uint64_t fileHandle, uint64_t dbHandle, bool exclusive = false);
    uint64_t HandleOf(const G& g);
    double Real(const G& g);
    int64_t Integer(const G& g);
    void Text(const G& g, std::string& out, bool carets = true);

    uint64_t LayerHandle(std::string_view name);
    uint64_t NamedRecord(int table, std::string_view name, const char* fallback);
    uint64_t BlockHandle(std::string_view name, bool create);
    uint64_t FindOrMakeBlock(std::string_view name, bool create);
    uint64_t AppIdHandle(std::string_view name);

    // An entity record from groups_ into the list; kept as tags when its kind has no body.
    void Entity(std::string_view name, TkEntityList* list, bool inBlocksSection);
    bool FillBody(const TkSchema* schema, size_t first, size_t end);
    void SetField(const TkField& f, void* base, const G& g);
    void KeptTags(size_t first, size_t end, BufferHold& tags, bool ownerFix, int handleCode = 5);
    void Xdata(size_t first, size_t end, BufferHold& xdata);
    void AddEntity(TkEntityList* list, TkEntityHeader& header, const TkEntityBody* body);
    // An MLINE group of the vertex data into `data`: false for a group that is no such group.
    bool MlineGroup(int code, const G& g, MlineData& data);
    // A HATCH's groups after its subclass marker into the body and the path and line bytes: false
    // for a HATCH the body does not hold (polyline paths, later versions' edge data), which is then
    // kept as tags.
    bool HatchGroups(std::string& paths, std::string& lines);

    void Progress();

    Reader reader_;
    TkDatabase* db_ = nullptr;
    Group pending_;
    std::string pendingText_;
    bool hasPending_ = false;
    int64_t lastLine_ = 0; // the line of the last value read
    // Set by Header from $ACADVER and false until then, so a file without that variable is read as
    // code page text.
    bool utf8_ = false;
    std::vector<G> groups_;
    std::string arena_;
    // The line of the 0 group that opened the current record. It is reported when the record fails
    // as a whole, such as when the database refuses an entity.
    int64_t recordLine_ = 0;
    HandleMap map_;       // file handle -> database handle
    HandleMap taken_;     // database handles a file handle stands for (the map gives them to no other)
    // APPIDs made for a name extended data gave before the table's record, by name; and those whose
    // record then came with a handle of its own, to that handle (given them once the file is read).
    NameMap madeAppIds_;
    HandleMap appIdHandles_;
    // For each of those, in the order the records came: its handle now, and the table's size then
    // (where the record would have gone).
    std::vector<std::pair<uint64_t, size_t>> appIdPlaces_;
    NameMap layers_, blocks_, names_[TK_TABLE_COUNT];
    // The answer for lastLayerName_; 0 means there is none to reuse. lastBlock_ works the same
    // way.
    uint64_t lastLayer_ = 0;
    std::string lastLayerName_;
    uint64_t lastBlock_ = 0;
    std::string lastBlockName_;
    // The file's $HANDSEED, or 0 when it was absent or over the limit. Header applies it, and Run
    // applies it once more at the end.
    uint64_t fileSeed_ = 0;
    bool sawObjects_ = false;
    TkProgressCallback progress_ = nullptr;
    // Starts at -1 so that the first percentage found differs from it and is reported, even if it
    // is 0.
    int percent_ = -1;
    int sinceProgress_ = 0;
    // One body serves all entities in turn. Entity clears it before each use, so nothing carries
    // over from the entity before.
    std::unique_ptr<TkEntityBody> body_;
    TkEntityHeader header_{};
    std::string text_;
    std::string mtext_; // an MTEXT's value, gathered from its parts
    std::vector<double> doubles_;
    std::vector<double> weights_;
    std::bitset<1072> seen_; // the codes of the entity being read
};

// Counts groups and asks the reader for its position only every 4096th time, then calls back only
// if the percentage changed. The value is held at 99 because Run reports 100 once the database is
// complete.
void Loader::Progress() {
    if (!progress_ || ++sinceProgress_ < kProgressEvery) return;
    sinceProgress_ = 0;
    int p = reader_.Percent();
    if (p > 99) p = 99;
    if (p != percent_) {
        percent_ = p;
        progress_(static_cast<short>(p));
    }
}

// Gives the pushed-back group first, without counting it for progress again, and otherwise reads a
// new one. False means just one thing, the end of the file; a reader error raises. Callers that
// still expect something must therefore raise on false themselves.
bool Loader::Next(Group& g) {
    if (hasPending_) {
        g = pending_;
        hasPending_ = false;
        return true;
    }
    int r = reader_.Next(g);
    if (r == 1) {
        lastLine_ = g.line + 1;
        ValueType type;
        if (!TypeOfCode(g.code, type)) Raise(TK_ERR_DXF_SYNTAX, g.line);
        Progress();
        return true;
    }
    if (r == 0) return false;
    Raise(r, reader_.ErrorLine());
}

// Stops at the next 0 group and pushes it back, so the section loop's own Next meets the record or
// end mark that follows. At the end of the file it returns what it has gathered; the loop's next
// call to Next then returns false and raises there. Clearing arena_ ends the life of all views
// into the record before.
void Loader::ReadRecord(std::string_view& name) {
    groups_.clear();
    arena_.clear();
    Group g;
    while (Next(g)) {
        if (g.code == 0) {
            Push(g);
            return;
        }
        // The offset is taken before the append, while arena_.size() is still where this value
        // will start.
        groups_.push_back({g.code, static_cast<uint32_t>(arena_.size()), static_cast<uint32_t>(g.value.size()), g.line});
        arena_.append(g.value);
    }
    (void)name;
}

// Settles which database handle stands for a file handle, and remembers it, so that a reference
// and the record itself agree whichever comes first. File handle 2A0, free in the database, stays
// 2A0 and the seed is set to 2A1. If the database already holds 2A0 for a record of its own, the
// file's gets the next fresh handle and every later mention follows. 0 stays 0 and takes no place
// in the map.
uint64_t Loader::Map(uint64_t h) {
    if (h == 0) return 0;
    if (uint64_t m = map_.Find(h)) return m;
    uint64_t target = h;
    if (h >= kHandleLimit || db_->Find(TkMakeHandle(h)) || taken_.Find(h)) {
        // The seed is above every handle in use: the fresh one is free.
        TkHandle fresh{};
        TkNextHandle(db_, &fresh);
        target = TkHandleValue(fresh);
    } else {
        TkSetHandleSeed(db_, TkMakeHandle(h + 1));
    }
    map_.Set(h, target);
    // A file may name a handle long before the record that owns it is added. Until then the
    // database does not know the handle is spoken for; only taken_ does.
    taken_.Set(target, 1);
    return target;
}

void Loader::Prefer(uint64_t h, uint64_t target, bool exclusive) {
    // A value already in the map wins, so Prefer has to run before anything maps the same file
    // handle. The section methods therefore call it ahead of the code that writes references.
    // Without `exclusive`, several file handles may come to stand for one database record.
    if (!h || !target || map_.Find(h) || (exclusive && taken_.Find(target))) return;
    map_.Set(h, target);
    taken_.Set(target, 1);
}

// Returns the value as the file has it, not yet mapped. Callers pass it on to Map or Prefer before
// it reaches a record.
uint64_t Loader::HandleOf(const G& g) {
    uint64_t h = 0;
    if (!ParseHandle(Value(g), h)) Raise(TK_ERR_DXF_SYNTAX, g.line);
    return h;
}

double Loader::Real(const G& g) {
    double v = 0;
    if (!ParseDouble(Value(g), v)) Raise(TK_ERR_DXF_SYNTAX, g.line);
    return v;
}

int64_t Loader::Integer(const G& g) {
    int64_t v = 0;
    if (ParseInt(Value(g), v)) return v;
    // Some writers put a decimal point into integer groups.
    double d = 0;
    // "70.0" passes as 70 while "1.5" raises. The bound of 9.2e18 keeps the cast inside the range
    // of int64_t, whose largest value is about 9.22e18.
    if (ParseDouble(Value(g), d) && d == std::trunc(d) && std::fabs(d) < 9.2e18) return static_cast<int64_t>(d);
    Raise(TK_ERR_DXF_SYNTAX, g.line);
}

void Loader::Text(const G& g, std::string& out, bool carets) {
    // Names and texts the database works with are decoded in full. Groups that are only kept as
    // tags pass false, so that their caret sequences are still in the stored text.
    if (carets) {
        DecodeText(Value(g), utf8_, out);
    } else if (utf8_) {
        // Carets stay as they are: the value is kept verbatim but for its code page.
        DecodeText(Value(g), true, out);
        std::string_view raw = Value(g);
        if (raw.find('^') != std::string_view::npos) out.assign(raw); // no conversion through carets
    } else {
        out.assign(Value(g));
    }
}

// --- names ------------------------------------------------------------------------------------

uint64_t Loader::NamedRecord(int table, std::string_view name, const char* fallback) {
    // Looks in three places, cheapest first: the names met so far, the database, and for a layer
    // or an APPID a new record made on the spot. After that only the fallback name is left. The
    // result is 0 when nothing fits, and it is up to the caller whether that is an error.
    NameMap& names = names_[table];
    // The name as the table record's was read (a file from AC1021 on gives UTF-8): found by it.
    std::string text;
    DecodeText(name, utf8_, text);
    std::string key = Upper(text);
    auto it = names.find(key);
    if (it != names.end()) return it->second;
    TkHandle h{};
    if (TkFindTableRecord(db_, static_cast<TkTable>(table), text.c_str(), &h)) {
        names.emplace(key, TkHandleValue(h));
        return TkHandleValue(h);
    }
    if (table == TK_TABLE_LAYER || table == TK_TABLE_APPID) {
        // A name the file uses without defining it: the record is made with defaults.
        TkTableRecord record{};
        TkTableRecordDefaults(db_, static_cast<TkTable>(table), &record);
        // TK_MAX_NAME includes the terminator, so a longer name cannot be copied into the record.
        // Such a name, like one ValidName turns down, goes on to the fallback.
        if (text.size() < TK_MAX_NAME && ValidName(text.c_str(), false, db_->codePage)) {
            std::memcpy(record.name, text.c_str(), text.size() + 1);
            // A null handle asks the database for the next free one; the add writes it into the
            // record, from where it is read below.
            record.handle = TkHandle{};
            if (TkAddTableRecord(db_, &record)) {
                names.emplace(key, TkHandleValue(record.handle));
                // Marks the APPID as made by the loader. If the file's own record for the name
                // comes later, TableRecord finds it here and arranges for it to get the file's
                // handle.
                if (table == TK_TABLE_APPID) madeAppIds_.emplace(key, TkHandleValue(record.handle));
                return TkHandleValue(record.handle);
            }
            // Running out of memory ends the load. Any other refusal just means the record cannot
            // be made, and the fallback is tried.
            if (TkLastError() == TK_ERR_NO_MEMORY) Raise(TK_ERR_NO_MEMORY);
        }
    }
    // The fallback's handle is not stored under the unknown name, so the names map holds only
    // names that really belong to their records.
    if (fallback && TkFindTableRecord(db_, static_cast<TkTable>(table), fallback, &h)) return TkHandleValue(h);
    return 0;
}

uint64_t Loader::LayerHandle(std::string_view name) {
    // Entities come in runs on one layer: the last answer is kept.
    if (lastLayer_ && name == lastLayerName_) return lastLayer_;
    // A layer name that cannot be made ends up on layer "0". That answer is remembered too, so a
    // run of such entities does not repeat the failing attempt.
    lastLayer_ = NamedRecord(TK_TABLE_LAYER, name, "0");
    lastLayerName_.assign(name);
    return lastLayer_;
}

uint64_t Loader::AppIdHandle(std::string_view name) {
    // There is no fallback for an application name: extended data put under another application
    // would change its meaning, so 0 comes back and Xdata raises.
    return NamedRecord(TK_TABLE_APPID, name, nullptr);
}

uint64_t Loader::BlockHandle(std::string_view name, bool create) {
    if (lastBlock_ && name == lastBlockName_) return lastBlock_;
    uint64_t h = FindOrMakeBlock(name, create);
    // Only a handle that was found is remembered. A block that is missing now may be made by a
    // later call.
    if (h) {
        lastBlock_ = h;
        lastBlockName_.assign(name);
    }
    return h;
}

// With `create`, a block that is named before it is defined, say by an insert in an earlier block,
// gets an empty record at once. BlocksSection finds that record by name when the definition
// arrives and fills its list.
uint64_t Loader::FindOrMakeBlock(std::string_view name, bool create) {
    std::string key = Upper(name);
    auto it = blocks_.find(key);
    if (it != blocks_.end()) return it->second;
    std::string text;
    DecodeText(name, utf8_, text);
    TkHandle h{};
    if (TkFindBlockRecord(db_, text.c_str(), &h)) {
        blocks_.emplace(key, TkHandleValue(h));
        return TkHandleValue(h);
    }
    // Returns 0 and does not raise: SetField makes it a syntax error, while BlocksSection reads on
    // and drops the block's contents.
    if (!create || text.empty() || text.size() >= TK_MAX_NAME) return 0;
    TkBlockRecord record{};
    TkBlockRecordDefaults(&record);
    std::memcpy(record.name, text.c_str(), text.size() + 1);
    if (!TkAddBlockRecord(db_, &record)) {
        if (TkLastError() == TK_ERR_NO_MEMORY) Raise(TK_ERR_NO_MEMORY);
        return 0;
    }
    blocks_.emplace(key, TkHandleValue(record.handle));
    return TkHandleValue(record.handle);
}

// --- sections ---------------------------------------------------------------------------------

void Loader::Header() {
    // Collects the header variables into one tag list for the database. Three are taken out
    // because the loader acts on them: the version decides the text coding, the seed is applied at
    // the end, and the code page is set on the database.
    BufferHold tags;
    Group g;
    std::string text;
    bool skipping = true; // before the first variable, or inside one the database keeps itself
    bool ended = false;
    while (Next(g)) {
        if (g.code == 0) {
            if (g.value != "ENDSEC") Raise(TK_ERR_DXF_SYNTAX, g.line);
            ended = true;
            break;
        }
        if (g.code == 9) {
            std::string_view v = g.value;
            skipping = v == "$ACADVER" || v == "$HANDSEED" || v == "$DWGCODEPAGE";
            if (v == "$ACADVER" || v == "$HANDSEED" || v == "$DWGCODEPAGE") {
                // The name is copied first, since reading the value replaces g, and v is only a
                // view of the old text.
                std::string name(v);
                if (!Next(g) || g.code == 0 || g.code == 9) Raise(TK_ERR_DXF_SYNTAX, g.line);
                if (name == "$ACADVER") {
                    const size_t n = std::min(g.value.size(), sizeof db_->loadedVersion - 1);
                    std::memcpy(db_->loadedVersion, g.value.data(), n);
                    db_->loadedVersion[n] = 0;
                    // The four digits are compared as text: "AC1032" gives "1032", which is not
                    // below "1021", so the file is UTF-8, while "AC1015" is not. Variables that
                    // stand before $ACADVER have already been kept without conversion.
                    utf8_ = g.value.size() >= 6 && g.value.substr(0, 2) == "AC" && g.value.substr(2, 4) >= "1021";
                } else if (name == "$HANDSEED") {
                    uint64_t seed = 0;
                    if (!ParseHandle(g.value, seed)) Raise(TK_ERR_DXF_SYNTAX, g.line);
                    if (seed <= kHandleLimit) fileSeed_ = seed;
                } else {
                    std::string page = Upper(g.value);
                    // Goes through the known pages until the name comes back null. A page that is
                    // not among them leaves the database's code page as it is.
                    for (int i = 0; const char* n = TkCodePageName(i); ++i)
                        if (page == Upper(n)) {
                            TkSetCodePage(db_, i);
                            break;
                        }
                }
                continue;
            }
        }
        if (skipping) continue;
        // Text takes its value from arena_, so the single group is placed there at offset 0. No
        // record is being gathered in the header, so nothing else lives in arena_ at this point.
        G one{g.code, 0, static_cast<uint32_t>(g.value.size()), g.line};
        arena_.assign(g.value);
        Text(one, text, false);
        if (!TkWriteTag(tags.Open(), g.code, text.data(), text.size())) Raise(TkLastError());
    }
    // A file that ends inside its header (cut short) is no whole drawing.
    if (!ended) Raise(TK_ERR_DXF_SYNTAX, reader_.ErrorLine());
    // The hold has no buffer when the file gave no variable worth keeping, and the database then
    // keeps what it has.
    if (tags.buffer) TkSetHeaderTags(db_, tags.Take());
    // The seed goes up before the other sections are read, so layers, blocks and fresh handles
    // made on the way lie above those the file says it used. It is raised, never lowered.
    if (fileSeed_ > TkHandleValue(TkHandleSeed(db_))) TkSetHandleSeed(db_, TkMakeHandle(fileSeed_));
    // The texts of a UTF-8 file become Windows-1252, whatever page the file names.
    if (utf8_) TkSetCodePage(db_, TkCodePageIndex(1252));
}

// Reads a section the loader has no use for up to its ENDSEC. The pairs still go through Next, so
// a malformed one fails the load here as well.
void Loader::SkipSection() {
    Group g;
    while (Next(g))
        if (g.code == 0 && g.value == "ENDSEC") return;
    Raise(TK_ERR_DXF_SYNTAX, reader_.ErrorLine());
}

// Adds each CLASS record in file order. Fields the file leaves out stay zero from the record's
// initialisation.
void Loader::ClassesSection() {
    Group g;
    std::string_view none;
    for (;;) {
        if (!Next(g)) Raise(TK_ERR_DXF_SYNTAX, reader_.ErrorLine());
        if (g.code != 0) Raise(TK_ERR_DXF_SYNTAX, g.line);
        if (g.value == "ENDSEC") return;
        if (g.value != "CLASS") Raise(TK_ERR_DXF_SYNTAX, g.line);
        const int64_t line = g.line;
        ReadRecord(none);
        TkClassRecord record{};
        auto copy = [&](const G& x, char* to, size_t capacity) {
            Text(x, text_);
            // A text longer than its field is cut to capacity - 1 bytes, which leaves room for the
            // terminator written after the copy.
            const size_t n = std::min(text_.size(), capacity - 1);
            std::memcpy(to, text_.data(), n);
            to[n] = 0;
        };
        for (const G& x : groups_) {
            switch (x.code) {
            case 1: copy(x, record.dxfName, sizeof record.dxfName); break;
            case 2: copy(x, record.className, sizeof record.className); break;
            case 3: copy(x, record.appName, sizeof record.appName); break;
            case 90: record.proxyFlags = static_cast<int32_t>(Integer(x)); break;
            case 280: record.wasProxy = static_cast<int16_t>(Integer(x)); break;
            case 281: record.isEntity = static_cast<int16_t>(Integer(x)); break;
            default: break; // 91 (instance count) and others: not kept
            }
        }
        // The DXF name is the one field a class must have. Its absence is reported at the line
        // where the record began, kept from before ReadRecord replaced the position.
        if (!record.dxfName[0]) Raise(TK_ERR_DXF_SYNTAX, line);
        if (!TkAddClass(db_, &record)) Raise(LastErrorOr(TK_ERR_NO_MEMORY), line);
    }
}

// Handles one TABLE after the other: its head groups first, then its records up to ENDTAB. Running
// out of pairs anywhere before ENDSEC is a syntax error at the reader's line.
void Loader::Tables() {
    Group g;
    std::string_view none;
    while (Next(g)) {
        if (g.code != 0) Raise(TK_ERR_DXF_SYNTAX, g.line);
        if (g.value == "ENDSEC") return;
        if (g.value != "TABLE") Raise(TK_ERR_DXF_SYNTAX, g.line);
        int64_t tableLine = g.line;
        ReadRecord(none);
        std::string table;
        uint64_t tableHandle = 0;
        for (const G& x : groups_) {
            // Only the first 2 and the first 5 count, as the name and handle of the table itself.
            if (x.code == 2 && table.empty()) table = Value(x);
            if (x.code == 5 && !tableHandle) tableHandle = HandleOf(x);
        }
        if (table.empty()) Raise(TK_ERR_DXF_SYNTAX, tableLine);
        // The table's file handle is tied to the database's table before any record is read.
        // Records name it as their owner, and Map would otherwise settle on some other value at
        // the first mention.
        for (int t = 0; t < TK_TABLE_COUNT; ++t)
            if (EqualsNoCase(table, TkTableName(static_cast<TkTable>(t))))
                Prefer(tableHandle, TkHandleValue(TkTableHandle(db_, static_cast<TkTable>(t))));
        if (EqualsNoCase(table, "BLOCK_RECORD")) Prefer(tableHandle, TkHandleValue(db_->blockTable));
        for (;;) {
            if (!Next(g)) Raise(TK_ERR_DXF_SYNTAX, reader_.ErrorLine());
            if (g.code != 0) Raise(TK_ERR_DXF_SYNTAX, g.line);
            if (g.value == "ENDTAB") break;
            // Copied because ReadRecord reads on and g.value does not outlast that.
            std::string name(g.value);
            recordLine_ = g.line;
            ReadRecord(none);
            TableRecord(table, name);
        }
    }
    Raise(TK_ERR_DXF_SYNTAX, reader_.ErrorLine());
}

// Turns the groups of one record into a database record. Block records have a short path of their
// own. For the other tables a schema decides: with one, each group is set into its field; without
// one, the groups are kept as a tag list. The record then replaces one of the same name or is
// added as new.
void Loader::TableRecord(std::string_view tableName, std::string_view recordName) {
    if (EqualsNoCase(tableName, "BLOCK_RECORD")) {
        uint64_t handle = 0, layout = 0;
        std::string name;
        for (const G& g : groups_) {
            if (g.code == 5 && !handle) handle = HandleOf(g);
            else if (g.code == 2 && name.empty()) Text(g, name);
            else if (g.code == 340 && !layout) layout = HandleOf(g);
        }
        if (name.empty()) return;
        TkHandle space{};
        // 1 and 0 double as the argument that selects model or paper space in TkSpaceBlockHandle;
        // -1 is any other block.
        int isSpace = EqualsNoCase(name, "*Model_Space") ? 1 : EqualsNoCase(name, "*Paper_Space") ? 0 : -1;
        if (isSpace >= 0 && TkSpaceBlockHandle(db_, &space, isSpace)) {
            // Both spaces exist in every new database, so nothing is added. The file's handles for
            // the record and its layout are pointed at the existing ones, and the name is stored
            // for later references.
            Prefer(handle, TkHandleValue(space));
            TkBlockRecord record{};
            if (TkGetBlockRecord(db_, space, &record)) Prefer(layout, TkHandleValue(record.layout), true);
            blocks_.emplace(Upper(name), TkHandleValue(space));
            return;
        }
        TkBlockRecord record{};
        TkBlockRecordDefaults(&record);
        if (name.size() >= TK_MAX_NAME) return;
        std::memcpy(record.name, name.c_str(), name.size() + 1);
        // When the file gives no handle, Map returns 0 and the null handle lets the database pick
        // one. The layout may not have been read yet; mapping it now fixes the handle it will get.
        record.handle = TkMakeHandle(Map(handle));
        record.layout = TkMakeHandle(Map(layout));
        // A block record refused for any reason but memory is left out, and the load goes on.
        if (TkAddBlockRecord(db_, &record)) {
            blocks_.emplace(Upper(name), TkHandleValue(record.handle));
        } else if (TkLastError() == TK_ERR_NO_MEMORY) {
            Raise(TK_ERR_NO_MEMORY);
        }
        return;
    }
    int table = -1;
    for (int t = 0; t < TK_TABLE_COUNT; ++t)
        if (EqualsNoCase(tableName, TkTableName(static_cast<TkTable>(t)))) table = t;
    if (table < 0 || !EqualsNoCase(recordName, tableName)) return; // a table this database has not
    const TkTable t = static_cast<TkTable>(table);
    const TkSchema* schema = TkTableSchema(t);
    const bool hasSchema = schema && schema->fieldCount;
    auto record = std::make_unique<TkTableRecord>();
    TkTableRecordDefaults(db_, t, record.get());
    // The tag list of such a record is built from the file's groups below, so the pointer from the
    // defaults is not carried along.
    if (!hasSchema || t == TK_TABLE_APPID) record->tags = nullptr;
    BufferHold tags, xdata;
    uint64_t handle = 0;
    bool owner = false;
    int dashes = 0;
    // Everything from the first code of 1000 or more is extended data and goes to Xdata. Without
    // any, this stays at the end and the range is empty.
    size_t xdataAt = groups_.size();
    for (size_t i = 0; i < groups_.size(); ++i)
        if (groups_[i].code >= 1000) {
            xdataAt = i;
            break;
        }
    if (!hasSchema) {
        // Kept whole: every group after the handle (an R12 record gets its owner and markers).
        bool markers = false;
        // This pass only picks out what the record needs in its own fields. The groups themselves,
        // these included, are written by KeptTags afterwards, except for the handle.
        for (size_t i = 0; i < xdataAt; ++i) {
            const G& g = groups_[i];
            // A DIMSTYLE's handle is 105 (its 5 is the DIMBLK name in R12 files).
            if ((g.code == 105 || (g.code == 5 && t != TK_TABLE_DIMSTYLE)) && !handle) handle = HandleOf(g);
            else if (g.code == 100) markers = true;
            else if (g.code == 2 && !record->name[0]) {
                Text(g, text_);
                std::snprintf(record->name, sizeof record->name, "%s", text_.c_str());
            } else if (g.code == 70) {
                record->flags = static_cast<int16_t>(Integer(g));
            }
        }
        // A record without subclass markers gets an owner and two markers ahead of its groups.
        // They go into the same hold KeptTags then appends to, so this has to happen before that
        // call.
        if (!markers) {
            char hex[24];
            auto [e, ec] = std::to_chars(hex, hex + sizeof hex, TkHandleValue(TkTableHandle(db_, t)), 16);
            (void)ec;
            // to_chars writes lowercase digits. Only letters are at or above 'a', so "1af" becomes
            // "1AF" and decimal digits are left alone.
            for (char* q = hex; q != e; ++q)
                if (*q >= 'a') *q = static_cast<char>(*q - 32);
            TkWriteTag(tags.Open(), 330, hex, static_cast<size_t>(e - hex));
            TkWriteTag(tags.Open(), 100, "AcDbSymbolTableRecord", 21);
            const char* marker = RecordMarkerOf(t);
            TkWriteTag(tags.Open(), 100, marker, std::strlen(marker));
        }
        KeptTags(0, xdataAt, tags, false, t == TK_TABLE_DIMSTYLE ? 105 : 5);
    }
    for (size_t i = 0; hasSchema && i < xdataAt; ++i) {
        const G& g = groups_[i];
        // The first handle group is the record's own. Later ones fall through to the schema, where
        // the same code may name a field.
        if ((g.code == 5 || g.code == 105) && !handle) {
            handle = HandleOf(g);
            continue;
        }
        // The first 330 is the owner, which the database knows from the table the record is in.
        // Later ones are looked up as fields.
        if (g.code == 330 && !owner) {
            owner = true;
            continue;
        }
        if (g.code == 100) continue;
        // The scan ends with i on the closing "}" group, or on the last group before the extended
        // data when the file never closes it; the loop's increment then moves on.
        if (g.code == 102) {
            // Application groups ({ACAD_REACTORS ...}) are not kept on table records.
            while (i + 1 < xdataAt && !(groups_[i].code == 102 && Value(groups_[i]) == "}")) ++i;
            continue;
        }
        const TkField* f = TkFindField(schema, g.code);
        if (f && f->type == TK_FIELD_DASHES) {
            // Dashes past TK_MAX_DASHES are read over, and `dashes` stops counting with them.
            if (dashes < TK_MAX_DASHES) record->lineType.dashes[dashes++] = Real(g);
            continue;
        }
        if (f && f->type != TK_FIELD_MARKER) {
            SetField(*f, record.get(), g);
            continue;
        }
        if (t == TK_TABLE_APPID) {
            // An APPID's other groups are kept as they are.
            Text(g, text_, false);
            if (!TkWriteTag(tags.Open(), g.code, text_.data(), text_.size())) Raise(TkLastError());
        }
    }
    tags.Finish();
    // The count comes from the dashes really stored, whatever number the file stated, so it can
    // never exceed the array.
    if (t == TK_TABLE_LTYPE) record->lineType.dashCount = static_cast<int16_t>(dashes);
    // A record without a name cannot be found or referred to and is left out; the holds free what
    // was gathered for it.
    if (!record->name[0]) return;
    Xdata(xdataAt, groups_.size(), xdata);
    TkHandle existing{};
    const bool keepsTags = !hasSchema || t == TK_TABLE_APPID;
    // The record only borrows the buffers here. The holds keep owning them until the database has
    // accepted the record and their pointers are cleared at the end.
    if (keepsTags) record->tags = tags.Finish();
    record->xdata = xdata.Finish();
    const bool exists = TkFindTableRecord(db_, t, record->name, &existing);
    const auto made = t == TK_TABLE_APPID ? madeAppIds_.find(Upper(record->name)) : madeAppIds_.end();
    // True for an APPID that NamedRecord had to make because extended data used it first, now that
    // its real record turns up with a handle.
    if (exists && made != madeAppIds_.end() && made->second == TkHandleValue(existing) && handle) {
        // An APPID extended data named before its record: it takes the record's handle, so that the
        // handle stays from load to save and back.
        const uint64_t target = Map(handle);
        // The change of handle is only noted, since extended data already read names the record by
        // the handle it was made with. KeepAppIdHandles carries it out once the file is read. If
        // the database holds the target already, the record stays with the handle it has.
        if (!db_->Find(TkMakeHandle(target))) {
            appIdHandles_.Set(TkHandleValue(existing), target);
            appIdPlaces_.emplace_back(TkHandleValue(existing), db_->tables[TK_TABLE_APPID].size());
        }
        // Dropped from the list, so a second record of this name is treated as an ordinary
        // duplicate and does not move the handle again.
        madeAppIds_.erase(made);
        record->handle = existing;
    } else if (exists) {
        // A record the new database has (or a name given twice): the file's values replace it.
        Prefer(handle, TkHandleValue(existing));
        record->handle = existing;
    } else {
        // The handle is mapped only now, when the record is sure to be a new one. In the case
        // above, Prefer had to come first to make the file's handle stand for the existing record.
        record->handle = TkMakeHandle(Map(handle));
    }
    if (!(exists ? TkReplaceTableRecord(db_, record.get()) : TkAddTableRecord(db_, record.get()))) {
        // The buffers stay with their holds and go with them.
        if (TkLastError() == TK_ERR_NO_MEMORY) Raise(TK_ERR_NO_MEMORY);
        return; // a name the database refuses: the record is left out
    }
    tags.buffer = nullptr;
    xdata.buffer = nullptr;
    // Read after the add, which fills in a handle when the file gave none. From here on
    // NamedRecord finds the name without asking the database.
    names_[t].emplace(Upper(record->name), TkHandleValue(record->handle));
}


// --- entities ---------------------------------------------------------------------------------

void Loader::SetField(const TkField& f, void* base, const G& g) {
    // Parses one group according to the field's type and copies it into the structure at the
    // field's offset. Values go in by memcpy, so no alignment is assumed. A number outside the
    // field's range raises and is never cut down.
    char* p = static_cast<char*>(base) + f.offset;
    // The coordinates of a point lie ten codes apart: for a field of code 10, group 30 gives (30 -
    // 10) / 10 = 2, the z. A code below the field's own counts as component 0.
    int comp = g.code >= f.code ? (g.code - f.code) / 10 : 0;
    switch (f.type) {
    case TK_FIELD_INT8:
    case TK_FIELD_INT16:
    case TK_FIELD_INT32:
    case TK_FIELD_BOOL16: {
        int64_t v = Integer(g);
        if (f.type == TK_FIELD_INT8) {
            if (v < -128 || v > 127) Raise(TK_ERR_DXF_SYNTAX, g.line);
            int8_t x = static_cast<int8_t>(v);
            std::memcpy(p, &x, 1);
        } else if (f.type == TK_FIELD_INT32) {
            if (v < INT32_MIN || v > INT32_MAX) Raise(TK_ERR_DXF_SYNTAX, g.line);
            int32_t x = static_cast<int32_t>(v);
            std::memcpy(p, &x, 4);
        } else {
            if (v < INT16_MIN || v > INT16_MAX) Raise(TK_ERR_DXF_SYNTAX, g.line);
            // For a flag every value other than 0 becomes 1, after it has passed the 16-bit range
            // check.
            int16_t x = static_cast<int16_t>(f.type == TK_FIELD_BOOL16 ? v != 0 : v);
            std::memcpy(p, &x, 2);
        }
        break;
    }
    case TK_FIELD_DOUBLE: {
        double v = Real(g);
        std::memcpy(p, &v, sizeof v);
        break;
    }
    case TK_FIELD_ANGLE: {
        double v = DegreesToRadians(Real(g));
        std::memcpy(p, &v, sizeof v);
        break;
    }
    case TK_FIELD_POINT2:
    case TK_FIELD_POINT3: {
        // A third coordinate given for a 2D point is dropped; storing it would overwrite the field
        // behind.
        if (comp > (f.type == TK_FIELD_POINT2 ? 1 : 2)) break;
        double v = Real(g);
        std::memcpy(p + sizeof(double) * static_cast<size_t>(comp), &v, sizeof v);
        break;
    }
    case TK_FIELD_EXTRUSION: {
        if (comp > 2) break;
        // The extrusion belongs to the entity header, so it goes to header_ and not to the address
        // worked out from `base`.
        header_.extrusion[comp] = Real(g);
        break;
    }
    case TK_FIELD_STRING: {
        Text(g, text_);
        // f.aux is the size of the character field with its terminator, so a longer text is cut to
        // aux - 1 bytes.
        size_t n = std::min<size_t>(text_.size(), f.aux ? f.aux - 1u : 0u);
        std::memcpy(p, text_.data(), n);
        p[n] = 0;
        break;
    }
    case TK_FIELD_HANDLE: {
        // The record named may come later in the file. Map settles its handle now, and the record
        // gets the same one when it is read.
        TkHandle h = TkMakeHandle(Map(HandleOf(g)));
        std::memcpy(p, &h, sizeof h);
        break;
    }
    case TK_FIELD_NAMEREF: {
        // An MLINE's style name comes before the OBJECTS section: its handle (340) is read instead.
        if (f.aux == TK_NAMEREF_MLINESTYLE) break;
        uint64_t h = 0;
        // f.aux tells which kind of record the name belongs to: a table number, or TK_TABLE_COUNT,
        // one past the tables, for a block. Blocks and layers go through the methods that remember
        // their last answer.
        if (f.aux == TK_TABLE_COUNT) h = BlockHandle(Value(g), true);
        else if (f.aux == TK_TABLE_LAYER) h = LayerHandle(Value(g));
        else h = NamedRecord(f.aux, Value(g), f.defaultText);
        // A reference that cannot be resolved, even through the fallback, fails the load, since
        // the field would otherwise hold a null handle.
        if (!h) Raise(TK_ERR_DXF_SYNTAX, g.line);
        TkHandle handle = TkMakeHandle(h);
        std::memcpy(p, &handle, sizeof handle);
        break;
    }
    default:
        break;
    }
}

// Writes the groups of the range as typed data items. An empty range never opens the hold, so the
// record's xdata pointer stays null. The caller passes the position of the first code from 1000
// up.
void Loader::Xdata(size_t first, size_t end, BufferHold& xdata) {
    if (first >= end) return;
    bool open = false;
    for (size_t i = first; i < end; ++i) {
        const G& g = groups_[i];
        const int c = g.code;
        if (c == 1001) {
            open = true;
            // The application is stored by handle, not by name. A name without an APPID record
            // gets one made on the spot, as the table may define it later or not at all.
            uint64_t app = AppIdHandle(Value(g));
            if (!app) Raise(TK_ERR_DXF_SYNTAX, g.line);
            if (!TkWriteDataItem(xdata.Open(), c, TkMakeHandle(app))) Raise(TK_ERR_DXF_SYNTAX, g.line);
            continue;
        }
        // Data before the first 1001 would belong to no application, and an ordinary group after
        // extended data has begun is out of place; both are syntax errors.
        if (!open || c < 1000) Raise(TK_ERR_DXF_SYNTAX, g.line);
        int ok = 0;
        if (c >= 1010 && c <= 1013) {
            // The y and z are taken only if they follow at once: 1011 looks for 1021 and then
            // 1031. What is missing stays 0. Taking a coordinate moves i on, so the outer loop
            // does not see it again.
            double v[3] = {Real(g), 0, 0};
            for (int k = 1; k < 3 && i + 1 < end && groups_[i + 1].code == c + 10 * k; ++k) v[k] = Real(groups_[++i]);
            ok = TkWriteDataItem(xdata.Open(), c, v[0], v[1], v[2]);
        } else if (c >= 1040 && c <= 1042) {
            ok = TkWriteDataItem(xdata.Open(), c, Real(g));
        } else if (c == 1070 || c == 1071) {
            int64_t v = Integer(g);
            if (v < (c == 1070 ? INT16_MIN : INT32_MIN) || v > (c == 1070 ? INT16_MAX : INT32_MAX))
                Raise(TK_ERR_DXF_SYNTAX, g.line);
            ok = TkWriteDataItem(xdata.Open(), c, static_cast<int32_t>(v));
        } else if (c == 1005) {
            ok = TkWriteDataItem(xdata.Open(), c, TkMakeHandle(Map(HandleOf(g))));
        } else if (c == 1004) {
            std::string_view hex = Value(g);
            // Binary data comes as pairs of hexadecimal digits: "0A1F" gives the bytes 10 and 31.
            // An odd length, or a pair from_chars does not use up completely, is an error.
            if (hex.size() % 2) Raise(TK_ERR_DXF_SYNTAX, g.line);
            text_.clear();
            for (size_t k = 0; k < hex.size(); k += 2) {
                unsigned v = 0;
                auto [e, ec] = std::from_chars(hex.data() + k, hex.data() + k + 2, v, 16);
                if (ec != std::errc() || e != hex.data() + k + 2) Raise(TK_ERR_DXF_SYNTAX, g.line);
                text_.push_back(static_cast<char>(v));
            }
            ok = TkWriteDataItem(xdata.Open(), c, text_.data(), text_.size());
        } else if (c == 1000 || c == 1002 || c == 1003) {
            Text(g, text_);
            // The item is passed as a C string, so a zero byte inside would silently cut it short.
            if (text_.find('\0') != std::string::npos) Raise(TK_ERR_DXF_SYNTAX, g.line);
            ok = TkWriteDataItem(xdata.Open(), c, text_.c_str());
        } else {
            Raise(TK_ERR_DXF_SYNTAX, g.line);
        }
        if (!ok) {
            // A refused item counts as an error of the file at this group's line, unless memory
            // ran out.
            if (TkLastError() == TK_ERR_NO_MEMORY) Raise(TK_ERR_NO_MEMORY);
            Raise(TK_ERR_DXF_SYNTAX, g.line);
        }
    }
    xdata.Finish();
}

// Stores a range of groups as a tag list in file order. Three things change on the way: the
// record's own handle is left out because the record carries it, other handles are mapped, and the
// texts of a UTF-8 file are converted. With `ownerFix` an object lacking an owner is given one.
void Loader::KeptTags(size_t first, size_t end, BufferHold& tags, bool ownerFix, int handleCode) {
    // Each tag takes its code, its length and its text.
    tags.Open(arena_.size() + 8 * (end - first) + 64);
    // An object without an owner (330 outside the application groups) gets its first reactor.
    uint64_t reactor = 0;
    // The first pass only looks. It stops at a 330 outside the application groups, which is the
    // owner; on the way it notes the first 330 inside one as the substitute. `depth` is just 0 or
    // 1, as "}" ends a group and any other 102 begins one.
    bool hasOwner = !ownerFix;
    for (size_t i = first, depth = 0; i < end && !hasOwner; ++i) {
        const G& g = groups_[i];
        if (g.code == 102) depth = Value(g) == "}" ? 0 : 1;
        else if (g.code == 330 && depth == 0) hasOwner = true;
        else if (g.code == 330 && !reactor) ParseHandle(Value(g), reactor);
    }
    bool skippedHandle = false, inserted = hasOwner || !reactor;
    size_t depth = 0;
    char hex[24];
    for (size_t i = first; i < end; ++i) {
        const G& g = groups_[i];
        // Only the first group of this code is the record's handle; further ones are ordinary data
        // and stay.
        if (g.code == handleCode && !skippedHandle) {
            skippedHandle = true;
            continue;
        }
        // The owner goes in front of the first group that stands outside the application groups.
        // For 5, 102 "{ACAD_REACTORS", 330 1F, 102 "}", 100 the new 330 is written just before the
        // 100, with the mapped value of 1F.
        if (!inserted && depth == 0 && g.code != 102) {
            auto [e, ec] = std::to_chars(hex, hex + sizeof hex, Map(reactor), 16);
            (void)ec;
            for (char* q = hex; q != e; ++q)
                if (*q >= 'a') *q = static_cast<char>(*q - 32);
            if (!TkWriteTag(tags.Open(), 330, hex, static_cast<size_t>(e - hex))) Raise(TkLastError());
            inserted = true;
        }
        if (g.code == 102) depth = Value(g) == "}" ? 0 : 1;
        ValueType type = ValueType::String;
        TypeOfCode(g.code, type);
        // With handle code 105 the record is a DIMSTYLE, whose group 5 is a name. Treated as a
        // handle, a name such as "A1" would be parsed as hexadecimal and mapped.
        if (g.code == 5 && handleCode == 105) type = ValueType::String;
        uint64_t h = 0;
        // A handle of 0, or a text that is no handle, is not mapped and is written below as it
        // stands.
        if (type == ValueType::Handle && ParseHandle(Value(g), h) && h != 0) {
            auto [e, ec] = std::to_chars(hex, hex + sizeof hex, Map(h), 16);
            (void)ec;
            for (char* q = hex; q != e; ++q)
                if (*q >= 'a') *q = static_cast<char>(*q - 32);
            if (!TkWriteTag(tags.Open(), g.code, hex, static_cast<size_t>(e - hex))) Raise(TkLastError());
            continue;
        }
        if (type == ValueType::String && utf8_) {
            Text(g, text_, false);
            if (!TkWriteTag(tags.Open(), g.code, text_.data(), text_.size())) Raise(TkLastError());
        } else {
            std::string_view v = Value(g);
            if (!TkWriteTag(tags.Open(), g.code, v.data(), v.size())) Raise(TkLastError());
        }
    }
    if (!tags.buffer) tags.Open(); // an empty list still is a list
    tags.Finish();
}

void MlineData::EndVertex(int64_t line) {
    // Called when the next vertex starts and once more after the last group, so an open line is
    // caught in both places.
    if (stage == 1) Raise(TK_ERR_DXF_SYNTAX, line);
    stage = 0;
}

// Returns false for a code that is not vertex data, and Entity then looks it up as an ordinary
// field. The stage in MlineData enforces the order: a 74 with its 41 values, then a 75 with its 42
// values, for each line of a vertex.
bool Loader::MlineGroup(int c, const G& g, MlineData& m) {
    if (c == 11) {
        m.EndVertex(g.line);
        if (m.vertices == INT16_MAX) Raise(TK_ERR_DXF_SYNTAX, g.line);
        // Group 11 starts a vertex. All nine doubles are laid down as zeros at once, so the
        // remaining components can be set in any order and missing ones are 0.
        m.vertexAt = m.bytes.size();
        const double zero[9] = {};
        m.Append(zero, sizeof zero);
        m.SetDouble(m.vertexAt, Real(g));
        ++m.vertices;
        m.linesPerVertex.push_back(0);
        return true;
    }
    const bool component = (c >= 21 && c <= 33 && c % 10 >= 1 && c % 10 <= 3) || c == 12 || c == 13;
    if (component) {
        if (m.vertices == 0) Raise(TK_ERR_DXF_SYNTAX, g.line);
        // Code 32 gives point 1 and axis 2, so double 3 * 1 + 2 = 5 of the nine: the z of the
        // second point. Code 13 gives point 2 and axis 0, double 6.
        const int point = c % 10 - 1;         // 11, 12, 13
        const int axis = c / 10 - 1;          // x, y, z
        m.SetDouble(m.vertexAt + sizeof(double) * static_cast<size_t>(3 * point + axis), Real(g));
        return true;
    }
    if (c == 74 || c == 75) {
        // A 75 must follow its 74, and a new 74 may not come while the line before still lacks its
        // 75. Either case would shift all bytes after it.
        if (m.vertices == 0 || (c == 74 && m.stage == 1) || (c == 75 && m.stage != 1)) Raise(TK_ERR_DXF_SYNTAX, g.line);
        if (c == 74) ++m.linesPerVertex.back();
        m.stage = c == 74 ? 1 : 2;
        // A count of zero is written as a placeholder and its place remembered; each value that
        // follows raises it through Count.
        m.countAt = m.bytes.size();
        const int16_t zero = 0;
        m.Append(&zero, sizeof zero);
        return true;
    }
    if (c == 41 || c == 42) {
        if (m.stage != (c == 41 ? 1 : 2)) Raise(TK_ERR_DXF_SYNTAX, g.line);
        const double v = Real(g);
        m.Append(&v, sizeof v);
        m.Count(g.line);
        return true;
    }
    return false;
}

bool Loader::HatchGroups(std::string& paths, std::string& lines) {
    // Walks the groups with one cursor, k, and takes each only when it has the code expected
    // there, because a HATCH uses the same codes with different meanings in different places.
    // False means the groups do not fit the body, and Entity keeps the HATCH as tags. A number
    // that cannot be parsed still raises.
    size_t k = 0;
    const size_t end = groups_.size();
    while (k < end && !(groups_[k].code == 100 && Value(groups_[k]) == "AcDbHatch")) ++k;
    if (k == end) return false;
    ++k;
    // The -1 past the end equals no code, so the helpers built on this need no end check of their
    // own.
    auto code = [&]() { return k < end ? groups_[k].code : -1; };
    auto take = [&](int c) -> const G* { return code() == c ? &groups_[k++] : nullptr; };
    // Appends the raw bytes of the value. The type at each call decides the width stored, which is
    // why the integers below are cast before they are put.
    auto put = [](std::string& out, const auto& v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); };
    auto real = [&](int c, double& out) {
        const G* g = take(c);
        if (g) out = Real(*g);
        return g != nullptr;
    };
    auto integer = [&](int c, int64_t low, int64_t high, int64_t& out) {
        const G* g = take(c);
        if (!g) return false;
        out = Integer(*g);
        // The group has been consumed even when the value is out of range. That does no harm, as
        // each caller gives up the whole body on false.
        return out >= low && out <= high;
    };
    // A 2D point of codes c and c + 10, or (a pattern line's) c and c + 1.
    auto point = [&](int c, std::string& out, int step = 10) {
        double x = 0, y = 0;
        if (!real(c, x) || !real(c + step, y)) return false;
        put(out, x);
        put(out, y);
        return true;
    };
    auto angle = [&](int c, std::string& out) {
        double v = 0;
        if (!real(c, v)) return false;
        put(out, DegreesToRadians(v));
        return true;
    };
    TkHatchBody& h = body_->hatch;
    // Up to the path count: the elevation, extrusion, name and flags.
    while (k < end && code() != 91) {
        // Here the order is free: known codes are stored, others passed over. Meeting extended
        // data before the path count means there is no boundary to read, and the body is given up.
        const G& g = groups_[k++];
        const int c = g.code;
        if (c >= 1000) return false;
        if (c == 10 || c == 20 || c == 30) h.elevation[(c - 10) / 10] = Real(g);
        else if (c == 210 || c == 220 || c == 230) header_.extrusion[(c - 210) / 10] = Real(g);
        else if (c == 2) {
            Text(g, text_);
            const size_t n = std::min<size_t>(text_.size(), sizeof h.pattern - 1);
            std::memcpy(h.pattern, text_.data(), n);
            h.pattern[n] = 0;
        } else if (c == 70 || c == 71) {
            const int64_t v = Integer(g);
            if (v < INT16_MIN || v > INT16_MAX) return false;
            (c == 70 ? h.solid : h.associative) = static_cast<int16_t>(v);
        }
    }
    int64_t count = 0;
    if (!integer(91, 0, INT32_MAX, count)) return false;
    h.pathCount = static_cast<int32_t>(count);
    for (int64_t p = 0; p < count; ++p) {
        int64_t type = 0, edges = 0, sources = 0;
        // Type bit 2 marks a polyline path, which is written without an edge list and so cannot be
        // read by the loop below.
        if (!integer(92, INT32_MIN, INT32_MAX, type) || (type & 2) || !integer(93, 0, INT32_MAX, edges)) return false;
        // A path is stored as its type and edge count, the edges, then the number of source
        // handles and the handles. Each edge begins with one byte giving its kind, so a reader of
        // the bytes knows how much follows.
        put(paths, static_cast<int32_t>(type));
        put(paths, static_cast<int32_t>(edges));
        for (int64_t e = 0; e < edges; ++e) {
            int64_t edge = 0, ccw = 0;
            if (!integer(72, 1, 4, edge)) return false;
            put(paths, static_cast<int8_t>(edge));
            double v = 0;
            if (edge == 1) {
                // Together with its kind byte this edge takes 1 + 4 * 8 = 33 bytes.
                if (!point(10, paths) || !point(11, paths)) return false;
            } else if (edge == 2 || edge == 3) {
                // Kinds 2 and 3 differ only in the second point, which kind 3 has ahead of the 40.
                // The two angles are stored in radians, unlike in the file.
                if (!point(10, paths) || (edge == 3 && !point(11, paths)) || !real(40, v)) return false;
                put(paths, v);
                if (!angle(50, paths) || !angle(51, paths) || !integer(73, INT16_MIN, INT16_MAX, ccw)) return false;
                put(paths, static_cast<int16_t>(ccw));
            } else {
                int64_t degree = 0, rational = 0, periodic = 0, knots = 0, controls = 0;
                if (!integer(94, INT32_MIN, INT32_MAX, degree) || !integer(73, INT16_MIN, INT16_MAX, rational) ||
                    !integer(74, INT16_MIN, INT16_MAX, periodic) || !integer(95, 0, INT32_MAX, knots) ||
                    !integer(96, 0, INT32_MAX, controls))
                    return false;
                put(paths, static_cast<int32_t>(degree));
                put(paths, static_cast<int16_t>(rational));
                put(paths, static_cast<int16_t>(periodic));
                put(paths, static_cast<int32_t>(knots));
                put(paths, static_cast<int32_t>(controls));
                // Nothing is reserved from the count. A number larger than the knots present fails
                // at the first missing group and does not claim memory for it.
                for (int64_t i = 0; i < knots; ++i) {
                    if (!real(40, v)) return false;
                    put(paths, v);
                }
                // Control points, their weights after them or after each.
                doubles_.clear();
                weights_.clear();
                while (code() == 10 || code() == 42) {
                    if (code() == 42) {
                        weights_.push_back(Real(groups_[k++]));
                        continue;
                    }
                    double x = 0, y = 0;
                    if (!real(10, x) || !real(20, y)) return false;
                    doubles_.insert(doubles_.end(), {x, y});
                }
                // The points and weights found must match the stated counts exactly. The loop
                // below indexes by `controls`, so this check also keeps it inside both vectors.
                if (doubles_.size() != 2 * static_cast<uint64_t>(controls) ||
                    (rational && weights_.size() != static_cast<uint64_t>(controls)) || (!rational && !weights_.empty()))
                    return false;
                // Stored as x, y and, for a rational spline, the weight of each point in turn,
                // whichever way the file arranged them.
                for (int64_t i = 0; i < controls; ++i) {
                    put(paths, doubles_[2 * static_cast<size_t>(i)]);
                    put(paths, doubles_[2 * static_cast<size_t>(i) + 1]);
                    if (rational) put(paths, weights_[static_cast<size_t>(i)]);
                }
            }
        }
        // The number of source objects is required after each path, even if it is 0; a HATCH that
        // leaves it out is kept as tags.
        if (!integer(97, 0, INT32_MAX, sources)) return false;
        put(paths, static_cast<int32_t>(sources));
        for (int64_t i = 0; i < sources; ++i) {
            const G* g = take(330);
            if (!g) return false;
            // The boundary's source entities are named by handle, so these go through Map like any
            // other reference.
            put(paths, TkMakeHandle(Map(HandleOf(*g))));
        }
    }
    // The pattern, its lines and the seeds.
    while (k < end) {
        // After the paths the order is free again. The counted blocks under 78 and 98 take their
        // groups through the helpers, which move k themselves; single groups are stepped over
        // further down.
        const G& g = groups_[k];
        const int c = g.code;
        if (c >= 1000) break;
        int64_t v = 0;
        if (c == 78) {
            if (!integer(78, 0, INT16_MAX, v)) return false;
            h.lineCount = static_cast<int16_t>(v);
            for (int64_t i = 0; i < v; ++i) {
                int64_t dashes = 0;
                if (!angle(53, lines) || !point(43, lines, 1) || !point(45, lines, 1) || !integer(79, 0, INT16_MAX, dashes))
                    return false;
                // A pattern line is its angle, base point, offset, dash count and dashes. With two
                // dashes that makes 5 * 8 + 2 + 2 * 8 = 58 bytes.
                put(lines, static_cast<int16_t>(dashes));
                for (int64_t d = 0; d < dashes; ++d) {
                    double dash = 0;
                    if (!real(49, dash)) return false;
                    put(lines, dash);
                }
            }
            continue;
        }
        if (c == 98) {
            if (!integer(98, 0, INT32_MAX, v)) return false;
            // One seed is held; more are dropped.
            for (int64_t i = 0; i < v; ++i) {
                double x = 0, y = 0;
                if (!real(10, x) || !real(20, y)) return false;
                // With a count of 3 all three points are read, to get past them, but only the
                // first is stored and seedCount becomes 1.
                if (i == 0) h.seed[0] = x, h.seed[1] = y;
            }
            h.seedCount = v > 0 ? 1 : 0;
            continue;
        }
        ++k;
        if (c == 75 || c == 76 || c == 77) {
            v = Integer(g);
            if (v < INT16_MIN || v > INT16_MAX) return false;
            (c == 75 ? h.style : c == 76 ? h.patternType : h.doubled) = static_cast<int16_t>(v);
        } else if (c == 52) {
            h.angle = DegreesToRadians(Real(g));
        } else if (c == 41) {
            h.scale = Real(g);
        } else if (c == 47) {
            h.pixelSize = Real(g);
        }
        // Gradient groups (450 and on) and others are not held.
    }
    return true;
}

// Raises at the line where the record began. The caller's holds still own the buffers then, so
// callers clear them only after this returns.
void Loader::AddEntity(TkEntityList* list, TkEntityHeader& header, const TkEntityBody* body) {
    if (!TkAddEntity(db_, list, &header, body)) Raise(LastErrorOr(TK_ERR_NO_MEMORY), recordLine_);
}

// Builds one entity from groups_. The name selects a kind and schema; the loop sends each group to
// the kind's own gathering code, the body's schema or the header's schema; the switch then writes
// the gathered data into buffers, and the entity is added. A kind without a schema takes a shorter
// way as a tag list.
void Loader::Entity(std::string_view name, TkEntityList* list, bool inEntitiesSection) {
    char dxfName[64];
    // A name of 64 bytes or more is cut to 63, so the terminator fits.
    const size_t nameLength = std::min(name.size(), sizeof dxfName - 1);
    std::memcpy(dxfName, name.data(), nameLength);
    dxfName[nameLength] = 0;
    const TkSchema* schema = TkEntitySchemaByName(dxfName);
    int kind = schema && schema->dxfName ? static_cast<int>(schema->kind) : static_cast<int>(TK_OTHER);
    if (kind == TK_OTHER) schema = nullptr;

    // Header and body are reused, so both are cleared in full before the defaults go in; the kind
    // is set in between because TkEntityDefaults reads it from the header.
    std::memset(&header_, 0, sizeof header_);
    std::memset(body_.get(), 0, sizeof(TkEntityBody));
    header_.kind = static_cast<int16_t>(kind);
    if (!TkEntityDefaults(db_, &header_, body_.get())) {
        // A kind without a body of its own: the header's defaults by hand.
        header_.kind = TK_OTHER;
        header_.color = 256;
        header_.lineTypeScale = 1.0;
        header_.lineWeight = -1;
        header_.extrusion[2] = 1.0;
        TkHandle h{};
        if (TkFindTableRecord(db_, TK_TABLE_LAYER, "0", &h)) header_.layer = h;
        if (TkFindTableRecord(db_, TK_TABLE_LTYPE, "ByLayer", &h)) header_.lineType = h;
        kind = TK_OTHER;
        schema = nullptr;
    }
    // A HATCH is read ahead of the loop, in which every code would have a single meaning. The loop
    // later takes only its header groups and extended data.
    std::string hatchPaths, hatchLines;
    if (kind == TK_HATCH && !HatchGroups(hatchPaths, hatchLines)) {
        // A HATCH the body cannot hold stays as the file wrote it.
        std::memset(body_.get(), 0, sizeof(TkEntityBody));
        header_.kind = TK_OTHER;
        kind = TK_OTHER;
        schema = nullptr;
    }
    const TkSchema* headerSchema = TkEntityHeaderSchema();
    // Cleared per entity, as it records which codes this one has already given.
    seen_.reset();
    unsigned carried = 0; // a true colour, colour name, transparency (bits 0, 1, 2)
    BufferHold xdata, data, data2;
    uint64_t handle = 0;
    bool paper = false, owner = false;
    size_t xdataAt = groups_.size();
    // Buffers of the kinds that have one.
    doubles_.clear();
    weights_.clear();
    // The same vector serves several kinds with different strides: five doubles per LWPOLYLINE
    // vertex, three per LEADER vertex, and for a SPLINE the knots followed by three per point.
    std::vector<double>& values = doubles_;
    int lwLayout = 0;
    int32_t knots = 0, controls = 0, fits = 0;
    std::string& bytes = text_;
    std::string sat, line;
    bool satLine = false;
    if (kind == TK_OLE2FRAME) bytes.clear();
    if (kind == TK_MTEXT) mtext_.clear();
    MlineData mline;
    int clipCorner = 0;

    for (size_t i = 0; i < groups_.size(); ++i) {
        const G& g = groups_[i];
        const int c = g.code;
        // Extended data ends a record, so the first code from 1000 up ends the loop and marks
        // where Xdata starts.
        if (c >= 1000) {
            xdataAt = i;
            break;
        }
        if (c == 5 && !handle) {
            handle = HandleOf(g);
            continue;
        }
        if (c == 67) {
            paper = Integer(g) != 0;
            continue;
        }
        // Only the layer and the paper space flag are picked up for a kind without a body. All its
        // groups, these too, are kept by KeptTags.
        if (kind == TK_OTHER) {
            if (c == 8) header_.layer = TkMakeHandle(LayerHandle(Value(g)));
            continue;
        }
        // 420, 430 and 440 set bits 0, 1 and 2. The loop continues, so a group that also has a
        // field is still stored.
        if (c == 420 || c == 430 || c == 440) carried |= 1u << (c - 420) / 10;
        // The owner is the block whose list the entity joins, so the file's value is not needed.
        if (c == 330 && !owner) {
            owner = true;
            continue;
        }
        if (c == 100) continue;
        // Application groups of an entity with a body are skipped whole; i ends on the closing
        // 102.
        if (c == 102) {
            while (i + 1 < groups_.size() && !(groups_[i].code == 102 && Value(groups_[i]) == "}")) ++i;
            continue;
        }
        if (kind == TK_LWPOLYLINE && (c == 10 || c == 20 || c == 40 || c == 41 || c == 42)) {
            // Each 10 starts a vertex of five doubles: x, y, start width, end width, bulge. The
            // other codes fill the last one, counted from the back: with a single vertex, 20 sets
            // index 1, 40 index 2, 41 index 3 and 42 index 4. The layout bits note whether any
            // vertex gave widths or bulges.
            if (c == 10) values.insert(values.end(), {Real(g), 0, 0, 0, 0});
            else if (values.empty()) Raise(TK_ERR_DXF_SYNTAX, g.line);
            else if (c == 20) values[values.size() - 4] = Real(g);
            else if (c == 42) values.back() = Real(g), lwLayout |= TK_LWPOLY_BULGES;
            else values[values.size() - (c == 40 ? 3 : 2)] = Real(g), lwLayout |= TK_LWPOLY_WIDTHS;
            continue;
        }
        if (kind == TK_SPLINE && (c == 40 || c == 41 || c == 10 || c == 20 || c == 30 || c == 11 || c == 21 || c == 31)) {
            // Knots, weights, control points and fit points in separate runs; gathered in doubles_
            // as knots first, then control points, then fit points (sorted out below).
            if (c == 40) {
                // Knots, control points and fit points share one vector and are told apart by
                // count alone, so a knot after the first point would break the split.
                if (controls || fits) Raise(TK_ERR_DXF_SYNTAX, g.line);
                values.push_back(Real(g));
                ++knots;
            } else if (c == 41) {
                // Weights have a vector of their own, so it does not matter whether they come
                // between the control points or after them.
                weights_.push_back(Real(g));
            } else if (c == 10 || c == 11) {
                if (c == 10 && fits) Raise(TK_ERR_DXF_SYNTAX, g.line);
                values.insert(values.end(), {Real(g), 0, 0});
                (c == 10 ? controls : fits)++;
            } else {
                // A y or z needs a point of its own sort before it. The next check adds that a
                // control point's y or z may not come once fit points have begun, as it would land
                // in the last fit point.
                if ((c < 20 ? 0 : c % 10 == 0 ? controls : fits) == 0) Raise(TK_ERR_DXF_SYNTAX, g.line);
                if ((c % 10 == 0) != (fits == 0) && c % 10 == 0) Raise(TK_ERR_DXF_SYNTAX, g.line);
                // The point being filled is the last one, so z is one and y two places from the
                // end.
                values[values.size() - (c >= 30 ? 1 : 2)] = Real(g);
            }
            continue;
        }
        if (IsModelerKind(kind) && (c == 1 || c == 3)) {
            // Group 1 begins a SAT line and group 3 continues it, so a line is known to be whole
            // only when the next one begins. It is then decoded and written. The last line is
            // still held when the loop ends, and the switch writes it.
            DecodeText(Value(g), utf8_, line);
            if (c == 1) {
                if (satLine) {
                    CodeSatText(std::string_view(sat), text_);
                    if (!TkWriteTextItem(data.Open(), text_.c_str())) Raise(TkLastError());
                }
                sat = line;
                satLine = true;
            } else if (satLine) {
                sat += line;
            }
            continue;
        }
        if (kind == TK_MTEXT && (c == 1 || c == 3 || c == 101)) {
            // The value's parts in file order; the embedded object of later versions (its columns)
            // repeats codes of the text's own and is not held.
            if (c == 101) {
                while (i + 1 < groups_.size() && groups_[i + 1].code < 1000) ++i;
                continue;
            }
            DecodeText(Value(g), utf8_, line);
            mtext_ += line;
            continue;
        }
        if (kind == TK_LEADER && (c == 10 || c == 20 || c == 30)) {
            // Three doubles per vertex, begun by group 10; y and z overwrite the zeros put in with
            // it.
            if (c == 10) values.insert(values.end(), {Real(g), 0, 0});
            else if (values.empty()) Raise(TK_ERR_DXF_SYNTAX, g.line);
            else values[values.size() - (c == 20 ? 2 : 1)] = Real(g);
            continue;
        }
        if (kind == TK_MLINE && MlineGroup(c, g, mline)) continue;
        // A HATCH's own groups were read whole; the header's remain.
        if (kind == TK_HATCH && !(c >= 210 && c <= 230 && c % 10 == 0) && !TkFindField(headerSchema, c)) continue;
        if (kind == TK_IMAGE && (c == 14 || c == 24)) {
            TkImageBody& image = body_->image;
            if (c == 14 && clipCorner < 2) image.clip[clipCorner++][0] = Real(g);
            else if (c == 24 && clipCorner > 0 && clipCorner <= 2) image.clip[clipCorner - 1][1] = Real(g);
            continue;
        }
        if (kind == TK_OLE2FRAME && (c == 310 || c == 1 || c == 3)) {
            if (c == 310) {
                // Only the 310 groups carry data. Their bytes are joined across groups, so it does
                // not matter how the file splits them.
                std::string_view hex = Value(g);
                if (hex.size() % 2) Raise(TK_ERR_DXF_SYNTAX, g.line);
                for (size_t k = 0; k < hex.size(); k += 2) {
                    unsigned v = 0;
                    auto [e, ec] = std::from_chars(hex.data() + k, hex.data() + k + 2, v, 16);
                    if (ec != std::errc() || e != hex.data() + k + 2) Raise(TK_ERR_DXF_SYNTAX, g.line);
                    bytes.push_back(static_cast<char>(v));
                }
            }
            continue;
        }
        // A code given twice keeps its first value (the name a BLOCK was found by, say).
        if (c < static_cast<int>(seen_.size())) {
            // Codes that may repeat within a kind were taken by the branches above and never get
            // here.
            if (seen_[static_cast<size_t>(c)]) continue;
            seen_[static_cast<size_t>(c)] = true;
        }
        // The body's schema is asked before the header's, so a code that both know belongs to the
        // body. Marker and buffer fields hold no single value and pass on to the header lookup.
        const TkField* f = schema ? TkFindField(schema, c) : nullptr;
        // A value written twice (a BLOCK's name as 2 and 3) is read from its first code only.
        if (f && f->alsoCode == c && f->code != c) continue;
        if (f && f->type != TK_FIELD_MARKER && f->type != TK_FIELD_BUFFER) {
            SetField(*f, f->type == TK_FIELD_EXTRUSION ? static_cast<void*>(&header_) : static_cast<void*>(body_.get()), g);
            continue;
        }
        f = TkFindField(headerSchema, c);
        if (f && f->type != TK_FIELD_MARKER) {
            SetField(*f, &header_, g);
            continue;
        }
        if (c >= 210 && c <= 230 && c % 10 == 0) {
            // Reached when neither schema takes the code: 210, 220 and 230 give components 0, 1
            // and 2.
            header_.extrusion[(c - 210) / 10] = Real(g);
            continue;
        }
        // Other groups of a known kind are not kept.
    }
    // Counts entities, not groups: one that gives a true colour twice adds one.
    for (int k = 0; k < 3; ++k) db_->loadedWith[k] += (carried >> k) & 1;

    // Only entities of the ENTITIES section are moved to paper space by their 67. Inside a block,
    // the block decides where an entity goes.
    if (inEntitiesSection && paper) {
        TkHandle space{};
        TkBlockRecord record{};
        if (TkSpaceBlockHandle(db_, &space, 0) && TkGetBlockRecord(db_, space, &record)) list = record.entities;
    }
    if (kind == TK_OTHER) {
        TkOtherBody& other = body_->other;
        std::memcpy(other.dxfName, dxfName, nameLength + 1);
        BufferHold tags;
        // The whole record goes into the tags, extended data included, so the header's xdata stays
        // null and Xdata is not called on this path.
        KeptTags(0, groups_.size(), tags, false);
        header_.handle = TkMakeHandle(Map(handle));
        other.tags = tags.buffer;
        AddEntity(list, header_, body_.get());
        tags.buffer = nullptr;
        return;
    }

    // Only a direction other than the default 0, 0, 1 sets the flag.
    if (header_.extrusion[0] != 0 || header_.extrusion[1] != 0 || header_.extrusion[2] != 1)
        header_.extrusionFlag |= TK_EXTRUSION_SET;
    switch (kind) {
    case TK_LWPOLYLINE: {
        TkLwPolylineBody& lw = body_->lwpolyline;
        lw.layout = static_cast<uint8_t>(lwLayout);
        lw.count = static_cast<int32_t>(values.size() / 5);
        // Only the parts some vertex gave are written, in a fixed order. With bulges but no widths
        // a vertex takes x, y and bulge, 24 bytes; with both it takes 40. A vertex that lacks a
        // part the others have gets 0 for it.
        for (size_t v = 0; v < values.size(); v += 5) {
            double one[5];
            int n = 0;
            one[n++] = values[v];
            one[n++] = values[v + 1];
            if (lwLayout & TK_LWPOLY_WIDTHS) one[n++] = values[v + 2], one[n++] = values[v + 3];
            if (lwLayout & TK_LWPOLY_BULGES) one[n++] = values[v + 4];
            const size_t per = sizeof(double) * static_cast<size_t>(n);
            if (!TkWriteData(data.Open(per * (values.size() / 5)), one, per)) Raise(TkLastError());
        }
        lw.vertices = data.Finish();
        break;
    }
    case TK_SPLINE: {
        TkSplineBody& s = body_->spline;
        // Taken from the flags read from the file. It decides whether a weight is written after
        // each control point, so it must agree with what later reads the buffer by the same flags.
        const bool rational = s.flags & 4;
        s.knotCount = knots;
        s.controlCount = controls;
        s.fitCount = fits;
        const double* d = values.data();
        // Sized in advance to hold everything: 8 knots and 4 control points take 64 + 96 = 160
        // bytes, or 192 if rational.
        data.Open(sizeof(double) * (static_cast<size_t>(knots) + static_cast<size_t>(controls) * (rational ? 4 : 3) +
                                    static_cast<size_t>(fits) * 3));
        if (knots && !TkWriteData(data.Open(), d, sizeof(double) * static_cast<size_t>(knots))) Raise(TkLastError());
        d += knots;
        for (int32_t i = 0; i < controls; ++i, d += 3) {
            if (!TkWriteData(data.Open(), d, sizeof(double) * 3)) Raise(TkLastError());
            if (rational) {
                // A rational spline with too few weights gets 1 for the missing ones, so every
                // control point still takes four doubles.
                double w = static_cast<size_t>(i) < weights_.size() ? weights_[static_cast<size_t>(i)] : 1.0;
                if (!TkWriteData(data.Open(), &w, sizeof w)) Raise(TkLastError());
            }
        }
        if (fits && !TkWriteData(data.Open(), d, sizeof(double) * 3 * static_cast<size_t>(fits))) Raise(TkLastError());
        s.data = data.Finish();
        break;
    }
    case TK_3DSOLID:
    case TK_BODY:
    case TK_REGION: {
        // Writes the line the loop was still holding, since no further group 1 came to complete
        // it.
        if (satLine) {
            CodeSatText(std::string_view(sat), text_);
            if (!TkWriteTextItem(data.Open(), text_.c_str())) Raise(TkLastError());
        }
        body_->solid3d.data = data.Finish();
        break;
    }
    case TK_LEADER: {
        TkLeaderBody& l = body_->leader;
        if (values.size() / 3 > INT32_MAX) Raise(TK_ERR_DXF_SYNTAX, recordLine_);
        l.count = static_cast<int32_t>(values.size() / 3);
        if (!values.empty() && !TkWriteData(data.Open(values.size() * sizeof(double)), values.data(),
                                            values.size() * sizeof(double)))
            Raise(TkLastError());
        l.vertices = data.Finish();
        break;
    }
    case TK_MLINE: {
        TkMlineBody& m = body_->mline;
        // The vertices and their lines must agree with the counts the record gives.
        mline.EndVertex(recordLine_);
        // The body's counts describe the layout of the buffer, so a vertex or line too many or too
        // few would make its readers run past a part. A mismatch therefore fails the load.
        if (mline.vertices != m.vertexCount) Raise(TK_ERR_DXF_SYNTAX, recordLine_);
        for (int lines : mline.linesPerVertex)
            if (lines != m.lineCount) Raise(TK_ERR_DXF_SYNTAX, recordLine_);
        if (!mline.bytes.empty() && !TkWriteData(data.Open(mline.bytes.size()), mline.bytes.data(), mline.bytes.size()))
            Raise(TkLastError());
        m.data = data.Finish();
        break;
    }
    case TK_HATCH: {
        TkHatchBody& h = body_->hatch;
        // Paths and pattern lines go to separate buffers. One without bytes is never opened and
        // stays null in the body.
        if (!hatchPaths.empty() && !TkWriteData(data.Open(hatchPaths.size()), hatchPaths.data(), hatchPaths.size()))
            Raise(TkLastError());
        if (!hatchLines.empty() && !TkWriteData(data2.Open(hatchLines.size()), hatchLines.data(), hatchLines.size()))
            Raise(TkLastError());
        h.paths = data.Finish();
        h.lines = data2.Finish();
        break;
    }
    case TK_MTEXT:
        // An empty text leaves the pointer null.
        if (!mtext_.empty() && !TkWriteData(data.Open(mtext_.size()), mtext_.data(), mtext_.size()))
            Raise(TkLastError());
        body_->mtext.text = data.Finish();
        break;
    case TK_OLE2FRAME: {
        TkOle2FrameBody& o = body_->ole2frame;
        if (bytes.size() > INT32_MAX) Raise(TK_ERR_DXF_SYNTAX, recordLine_);
        // The length is that of the bytes decoded and replaces any number the file gave for it, so
        // it always fits the buffer.
        o.length = static_cast<int32_t>(bytes.size());
        if (!bytes.empty() && !TkWriteData(data.Open(bytes.size()), bytes.data(), bytes.size())) Raise(TkLastError());
        o.data = data.Finish();
        break;
    }
    default:
        break;
    }
    // Comes after the switch because it reuses text_, which until then holds the bytes of an
    // OLE2FRAME.
    Xdata(xdataAt, groups_.size(), xdata);
    header_.xdata = xdata.buffer;
    header_.handle = TkMakeHandle(Map(handle));
    AddEntity(list, header_, body_.get());
    // The entity is in the database, which now owns the buffers; clearing the holds keeps them
    // from being freed twice.
    xdata.buffer = nullptr;
    data.buffer = nullptr;
    data2.buffer = nullptr;
}

// --- sections ---------------------------------------------------------------------------------

void Loader::BlocksSection() {
    // Each BLOCK is matched to a block record by name, and everything up to its ENDBLK goes into
    // that record's list. The TABLES section normally made the record already; BlockHandle makes
    // it if not.
    Group g;
    std::string_view none;
    std::string name;
    for (;;) {
        if (!Next(g)) Raise(TK_ERR_DXF_SYNTAX, reader_.ErrorLine());
        if (g.code != 0) Raise(TK_ERR_DXF_SYNTAX, g.line);
        if (g.value == "ENDSEC") return;
        if (g.value != "BLOCK") Raise(TK_ERR_DXF_SYNTAX, g.line);
        recordLine_ = g.line;
        ReadRecord(none);
        uint64_t handle = 0;
        name.clear();
        for (const G& x : groups_) {
            if (x.code == 5 && !handle) handle = HandleOf(x);
            if (x.code == 2 && name.empty()) Text(x, name);
        }
        TkHandle space{};
        TkBlockRecord record{};
        // The spaces are known by two spellings each, with a star or with a dollar sign, in upper
        // or lower case.
        const int isSpace = EqualsNoCase(name, "*Model_Space") || EqualsNoCase(name, "$MODEL_SPACE")   ? 1
                            : EqualsNoCase(name, "*Paper_Space") || EqualsNoCase(name, "$PAPER_SPACE") ? 0
                                                                                                        : -1;
        TkEntityList* list = nullptr;
        bool spaceBlock = false;
        if (isSpace >= 0 && TkSpaceBlockHandle(db_, &space, isSpace) && TkGetBlockRecord(db_, space, &record)) {
            // A space has its begin and end records already, so the file's BLOCK only lends its
            // handle to the existing one and no entity is added for it. The contents go into the
            // space's own list.
            Prefer(handle, TkHandleValue(record.beginHandle));
            list = record.entities;
            spaceBlock = true;
        } else if (uint64_t b = BlockHandle(name, true); b && TkGetBlockRecord(db_, TkMakeHandle(b), &record) &&
                                                            TkListEntityCount(db_, record.entities) == 0) {
            // Only a block whose list is still empty gets here. A second definition of the same
            // name leaves `list` null, and its entities are read and dropped below.
            list = record.entities;
            // Entity leaves groups_ as it is, so the flags and path can be read from the same
            // record afterwards.
            Entity("BLOCK", list, false);
            // The record takes the BLOCK's flags and external-reference path.
            int64_t flags = 0;
            std::string path;
            for (const G& x : groups_) {
                // The flags take the last 70 and the path the first 1 that is not empty.
                if (x.code == 70) flags = Integer(x);
                if (x.code == 1 && path.empty()) Text(x, path);
            }
            if (flags >= INT16_MIN && flags <= INT16_MAX)
                SetBlockFlags(db_, record.handle, static_cast<int16_t>(flags), path);
        }
        // The block's entities up to its ENDBLK (dropped when the block could not be made).
        for (;;) {
            if (!Next(g)) Raise(TK_ERR_DXF_SYNTAX, reader_.ErrorLine());
            if (g.code != 0) Raise(TK_ERR_DXF_SYNTAX, g.line);
            // A block must be closed by ENDBLK before anything else begins; otherwise the entities
            // of the next one would join this list.
            if (g.value == "ENDSEC" || g.value == "BLOCK") Raise(TK_ERR_DXF_SYNTAX, g.line);
            std::string kind(g.value);
            recordLine_ = g.line;
            ReadRecord(none);
            if (kind == "ENDBLK") {
                if (spaceBlock) {
                    for (const G& x : groups_)
                        if (x.code == 5) {
                            // As with the BLOCK, only the handle is used, and only the record's
                            // first 5.
                            Prefer(HandleOf(x), TkHandleValue(record.endHandle));
                            break;
                        }
                } else if (list) {
                    Entity("ENDBLK", list, false);
                }
                break;
            }
            // The record has been read in any case, so the position in the file stays right when
            // there is no list to fill.
            if (list) Entity(kind, list, false);
        }
    }
}

void Loader::EntitiesSection() {
    Group g;
    std::string_view none;
    TkHandle model{};
    TkBlockRecord record{};
    // Entities go to model space unless Entity sends them to paper space. The space's record is
    // fetched once, before the first of them.
    if (!TkSpaceBlockHandle(db_, &model, 1) || !TkGetBlockRecord(db_, model, &record)) Raise(TK_ERR_NO_MEMORY);
    std::string kind;
    for (;;) {
        if (!Next(g)) Raise(TK_ERR_DXF_SYNTAX, reader_.ErrorLine());
        if (g.code != 0) Raise(TK_ERR_DXF_SYNTAX, g.line);
        if (g.value == "ENDSEC") return;
        kind.assign(g.value);
        recordLine_ = g.line;
        ReadRecord(none);
        Entity(kind, record.entities, true);
    }
}

// A copy of a tag list (the database frees the original when its object goes).
TkDataBuffer* CopyTags(const TkDataBuffer* from, BufferHold& to) {
    // The guard closes the reader also when a write below raises.
    ReaderGuard r(from);
    if (!r.reader) Raise(LastErrorOr(TK_ERR_NO_MEMORY));
    int code;
    const char* value;
    size_t length;
    while (TkReadTag(r.reader, &code, &value, &length))
        if (!TkWriteTag(to.Open(), code, value, length)) Raise(LastErrorOr(TK_ERR_NO_MEMORY));
    // Opens the hold even if the list had no tags, so that the copy is a real, empty list and not
    // a null pointer.
    to.Open();
    return to.Finish();
}

void Loader::ObjectsSection() {
    Group g;
    std::string_view none;
    std::string kind;
    bool first = true;
    const uint64_t root = TkHandleValue(TkRootDictionary(db_));
    // The new database's objects make way for the file's, which come first (the root dictionary
    // leads the section); those of them the file has not are added again behind the file's.
    struct Kept {
        TkObject object;
        std::unique_ptr<BufferHold> tags;
    };
    // The copies belong to these holds until the objects are added again. They are needed because
    // clearing the database's objects also frees their tag lists.
    std::vector<Kept> skeleton;
    std::vector<std::pair<std::string, uint64_t>> rootEntries;
    TkObject object{};
    TkRewindObjects(db_);
    while (TkNextObject(db_, &object)) {
        Kept k{object, std::make_unique<BufferHold>()};
        if (object.tags) k.object.tags = CopyTags(object.tags, *k.tags);
        // Notes the standard entries of the root dictionary as name and handle. In its tags a 3
        // gives the name and the 350 or 360 after it the object.
        if (TkHandleValue(object.handle) == root && object.tags) {
            ReaderGuard r(object.tags);
            int code;
            const char* value;
            size_t length;
            std::string entry;
            while (r.reader && TkReadTag(r.reader, &code, &value, &length)) {
                uint64_t h = 0;
                if (code == 3) entry.assign(value, length);
                else if ((code == 350 || code == 360) && ParseHandle(std::string_view(value, length), h))
                    rootEntries.emplace_back(entry, h);
            }
        }
        skeleton.push_back(std::move(k));
    }
    TkClearObjects(db_);
    for (;;) {
        if (!Next(g)) Raise(TK_ERR_DXF_SYNTAX, reader_.ErrorLine());
        if (g.code != 0) Raise(TK_ERR_DXF_SYNTAX, g.line);
        if (g.value == "ENDSEC") break;
        // Copied before ReadRecord moves on, as the name is needed once the record is complete.
        kind.assign(g.value);
        recordLine_ = g.line;
        ReadRecord(none);
        uint64_t handle = 0;
        for (const G& x : groups_)
            if (x.code == 5) {
                handle = HandleOf(x);
                break;
            }
        BufferHold tags;
        // Only the very first object can be the root, and only if it is a dictionary.
        const bool isRoot = first && kind == "DICTIONARY";
        if (isRoot) {
            // The root dictionary and its standard entries are the new database's.
            Prefer(handle, root, true);
            // Entries are matched by uppercase name and preferred before KeptTags runs. KeptTags
            // sends every handle through Map, which would settle on other values if the
            // preferences were not there yet.
            std::string entry;
            std::vector<bool> present(rootEntries.size());
            for (const G& x : groups_) {
                if (x.code == 3) entry = Upper(Value(x));
                else if (x.code == 350 || x.code == 360)
                    for (size_t k = 0; k < rootEntries.size(); ++k)
                        if (Upper(rootEntries[k].first) == entry) {
                            Prefer(HandleOf(x), rootEntries[k].second, true);
                            present[k] = true;
                        }
            }
            KeptTags(0, groups_.size(), tags, true);
            // Entries the file's root lacks point to the new database's objects.
            char hex[24];
            for (size_t k = 0; k < rootEntries.size(); ++k) {
                if (present[k]) continue;
                auto [e, ec] = std::to_chars(hex, hex + sizeof hex, rootEntries[k].second, 16);
                (void)ec;
                for (char* q = hex; q != e; ++q)
                    if (*q >= 'a') *q = static_cast<char>(*q - 32);
                TkWriteTag(tags.Open(), 3, rootEntries[k].first.data(), rootEntries[k].first.size());
                TkWriteTag(tags.Open(), 350, hex, static_cast<size_t>(e - hex));
            }
            tags.Finish();
        } else {
            KeptTags(0, groups_.size(), tags, true);
        }
        first = false;
        // A root dictionary without a handle still takes the root's.
        const uint64_t mapped = isRoot && handle == 0 && root ? root : Map(handle);
        TkObject add{};
        add.handle = TkMakeHandle(mapped);
        std::snprintf(add.dxfName, sizeof add.dxfName, "%s", kind.c_str());
        // The object borrows the list for the call; the hold lets go only after the add has
        // succeeded.
        add.tags = tags.buffer;
        if (!TkAddObject(db_, &add)) Raise(LastErrorOr(TK_ERR_NO_MEMORY), recordLine_);
        tags.buffer = nullptr;
    }
    // A skeleton object whose handle is now held, most often by the file's version of it, stays
    // out, and its copied tags go with the hold. The others are added with the handles they had
    // before.
    for (Kept& k : skeleton) {
        // (The root too, when the file's section had none to take its handle.)
        if (db_->Find(k.object.handle)) continue;
        if (!TkAddObject(db_, &k.object)) Raise(LastErrorOr(TK_ERR_NO_MEMORY), recordLine_);
        k.tags->buffer = nullptr;
    }
}

// Gives the APPIDs that were made early the handles of their own records. It runs when the file is
// read, because any extended data may name the handles they were made with. The order matters:
// references are changed first, then the table is sorted, then the handle index and the name index
// are brought in line with the new places.
void Loader::KeepAppIdHandles() {
    if (appIdHandles_.Size() == 0) return;
    // The extended data read so far names them by the handles they were made with.
    ForEachLiveEntity(*db_, [&](StoredEntity& e) { MapApplicationHandles(e.xdata, appIdHandles_); });
    for (auto& table : db_->tables)
        for (TableSlot& slot : table) MapApplicationHandles(slot.record.xdata, appIdHandles_);
    // Each record goes where the file has it: before those that came after it (an order key of
    // 2 x place, the others 2 x index + 1), with the file's handle.
    std::vector<TableSlot>& appIds = db_->tables[TK_TABLE_APPID];
    HandleMap place;
    // A record noted when the table had 3 records gets key 6, between index 2 with key 5 and index
    // 3 with key 7. It is stored as 7 so that a place of 0 can be told from no entry, and the 1 is
    // taken off again below.
    for (const auto& [handle, at] : appIdPlaces_) place.Set(handle, 2 * at + 1);  // + 1: 0 means none
    std::vector<std::pair<size_t, uint32_t>> order;
    order.reserve(appIds.size());
    for (uint32_t i = 0; i < appIds.size(); ++i) {
        const uint64_t at = place.Find(TkHandleValue(appIds[i].record.handle));
        order.emplace_back(at ? at - 1 : 2 * size_t{i} + 1, i);
    }
    // Records noted at the same table size have equal keys; the stable sort keeps those in table
    // order.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // A record whose handle another record holds (a handle the file gave twice) stays out of the index.
    auto holds = [&](uint32_t i) {
        const Ref* ref = db_->Find(appIds[i].record.handle);
        return ref && ref->kind == RefKind::Table && ref->table == TK_TABLE_APPID && ref->index == i;
    };
    std::vector<TableSlot> sorted;
    std::vector<bool> indexed;
    sorted.reserve(appIds.size());
    // Whether a record holds its handle in the index has to be asked now, for all of them, while
    // the index and the table still agree.
    for (const auto& o : order) {
        sorted.push_back(appIds[o.second]);
        indexed.push_back(holds(o.second));
    }
    // The index refers to records by position, so the old entries must all be gone before the
    // table is swapped and new ones are put in.
    for (uint32_t i = 0; i < appIds.size(); ++i)
        if (holds(i)) db_->handles.Erase(TkHandleValue(appIds[i].record.handle));
    appIds.swap(sorted);
    for (uint32_t i = 0; i < appIds.size(); ++i) {
        TkTableRecord& record = appIds[i].record;
        // Records that were not made early keep their handle, but their position may have changed,
        // so each one held in the index is entered anew, and the name index follows.
        if (const uint64_t to = appIdHandles_.Find(TkHandleValue(record.handle))) record.handle = TkMakeHandle(to);
        if (indexed[i]) db_->handles.Insert(TkHandleValue(record.handle), Ref{RefKind::Table, TK_TABLE_APPID, i});
        db_->tableNames[TK_TABLE_APPID][NameKey(record.name)] = i;
    }
    // The handles they were made with are given back when nothing above them was taken since.
    while (db_->seed > 1 && appIdHandles_.Find(db_->seed - 1) && !db_->Find(TkMakeHandle(db_->seed - 1)) &&
           !taken_.Find(db_->seed - 1))
        --db_->seed;
}

void Loader::Section(std::string_view name) {
    // Names are matched exactly, and the sections are taken in the order the file has them. One
    // with any other name is read over.
    if (name == "HEADER") Header();
    else if (name == "TABLES") Tables();
    else if (name == "BLOCKS") BlocksSection();
    else if (name == "ENTITIES") EntitiesSection();
    else if (name == "OBJECTS") ObjectsSection();
    else if (name == "CLASSES") ClassesSection();
    else SkipSection();
}

// Drives the load: makes the database, passes each section to its method, and finishes the work
// that needs the whole file. The reader has been opened by TkLoadFile before this is called.
TkDatabase* Loader::Run(const char* path) {
    (void)path;
    progress_ = GetState().loadProgress;
    if (progress_) progress_(0);
    db_ = TkNewDatabase(nullptr, nullptr, 0, 7);
    if (!db_) Raise(LastErrorOr(TK_ERR_NO_MEMORY));
    Group g;
    bool sections = false;
    unsigned seenSections = 0;
    while (Next(g)) {
        // 999 is a comment group; it may stand between the sections.
        if (g.code == 999) continue;
        if (g.code != 0) Raise(TK_ERR_DXF_SYNTAX, g.line);
        // The marker ends the load and nothing behind it is read. A file that simply ends after a
        // section leaves the loop as well and is accepted.
        if (g.value == "EOF") break;
        if (g.value != "SECTION") Raise(TK_ERR_DXF_SYNTAX, g.line);
        int64_t line = g.line;
        if (!Next(g) || g.code != 2) Raise(TK_ERR_DXF_SYNTAX, line + 2);
        std::string name(g.value);
        // Each section a DXF file has comes once.
        static constexpr const char* kKnown[] = {"HEADER", "CLASSES", "TABLES", "BLOCKS", "ENTITIES", "OBJECTS"};
        for (size_t k = 0; k < std::size(kKnown); ++k)
            if (name == kKnown[k]) {
                // Each known section has one bit, so a second TABLES, for example, finds bit 2 set
                // and fails at its own line. Unknown sections may repeat.
                if (seenSections & (1u << k)) Raise(TK_ERR_DXF_SYNTAX, line);
                seenSections |= 1u << k;
            }
        Section(name);
        sections = true;
    }
    // Pairs without a single section are not treated as a syntax error but as something that is no
    // drawing.
    if (!sections) Raise(TK_ERR_NOT_A_DRAWING);
    KeepAppIdHandles();
    // KeepAppIdHandles may have lowered the seed by giving handles back, so the file's seed is
    // applied once more.
    if (fileSeed_ > TkHandleValue(TkHandleSeed(db_))) TkSetHandleSeed(db_, TkMakeHandle(fileSeed_));
    if (progress_) progress_(100);
    // The member is cleared before the return so that the loader's destructor does not close the
    // database the caller receives.
    TkDatabase* db = db_;
    db_ = nullptr;
    return db;
}

} // namespace
} // namespace dwgdb::dxf

// Checks the state and the path, opens the file, decides by its kind whether it may be loaded, and
// runs the loader. Every failure returns null with the last error set, and the loader's destructor
// cleans up whatever had been built.
TkDatabase* TkLoadFile(const char* path, int mode, int reserved) {
    using namespace dwgdb;
    (void)mode;
    (void)reserved;
    State& state = GetState();
    if (!state.initialised) {
        Fail(TK_ERR_NOT_INITIALISED);
        return nullptr;
    }
    if (!path || !*path) {
        Fail(TK_ERR_BAD_ARGUMENT);
        return nullptr;
    }
    // Reset up front, since only a syntax error sets it; after any other failure it reads 0.
    state.errorLine = 0;
    dxf::Loader loader(state.hooks);
    dxf::Reader& reader = loader.GetReader();
    if (int e = reader.Open(path, state.standardLoadCallbacks && state.hooks.stream.open)) {
        Fail(static_cast<int16_t>(e));
        return nullptr;
    }
    // DXF input, and an "AC1013" drawing, need the accept-all switch; binary input is not read.
    const bool refused = reader.Kind() == dxf::FileKind::Dwg ? reader.DwgVersion() == "AC1013" : true;
    // Tested before the input's kind: without the switch an "AC1013" drawing reports a refused
    // version, while another DWG version goes on to the binary input error.
    if (!state.acceptAll && refused) {
        Fail(TK_ERR_VERSION_REFUSED);
        return nullptr;
    }
    if (reader.Kind() != dxf::FileKind::Ascii) {
        Fail(TK_ERR_BINARY_INPUT);
        return nullptr;
    }
    try {
        TkDatabase* db = loader.Run(path);
        // Calls on the way may have set an error the loader chose to pass over, such as a table
        // record left out. A load that succeeds ends with none.
        state.lastError = TK_OK;
        return db;
    } catch (const dxf::Failure& f) {
        Fail(static_cast<int16_t>(f.error));
        // A file that ends too early fails where it ends.
        if (f.error == TK_ERR_DXF_SYNTAX) state.errorLine = static_cast<long>(f.line ? f.line : loader.EndLine());
        return nullptr;
    }
}
