// Annotation helpers: the text box metric and justified-text placement, APPID lookup, dimension
// style records written and read through their variables, and the standard arrowhead blocks.
#include "buffer.h"
#include "database.h"
#include "schema.h"
#include "state.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

using dwgdb::Fail;

namespace {

// Widths and depths are fractions of the text height, so one entry serves every size: advance is
// the width given to each byte of text, descent the depth below the baseline.
struct FontMetric {
    const char* name;
    double advance;
    double descent;
};
// The names have to be lower case, with no folder or extension, because that is the form FontKey
// returns and TkTextMetric compares exactly.
constexpr FontMetric kFontMetrics[] = {
    {"txt", 0.8, 0.2},     {"simplex", 0.8, 0.2},      {"romans", 0.8, 0.2}, {"monotxt", 1.0, 0.2},
    {"arial", 0.55, 0.21}, {"swis721 bt", 0.55, 0.21}, {"gdt", 1.0, 0.0},
};
// Used when no table name matches, which includes the empty key that a null font gives.
constexpr FontMetric kDefaultMetric{"", 0.6, 0.2};

// The font's name without folder and extension, lower case.
std::string FontKey(const char* font) {
    std::string_view name(font ? font : "");
    if (size_t slash = name.find_last_of("/\\"); slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    // The folder has to be gone before this cut, or a dot in a folder name could be taken for the
    // extension's. For example, "fonts.d/Arial.TTF" becomes "Arial.TTF", then "Arial", and finally
    // "arial".
    if (size_t dot = name.find_last_of('.'); dot != std::string_view::npos) name = name.substr(0, dot);
    std::string key(name);
    // Lowers the ASCII letters only, so the result doesn't depend on the locale and other bytes
    // stay as they are.
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return key;
}

// --- dimension style variables ------------------------------------------------------------------
enum class VarType { Text, Real, Int, Handle };
// Ties a group code to a field of TkDimStyleVars by byte offset, so that TkAddDimStyle and
// TkGetDimStyle work from one table. The type decides how many bytes are copied at the offset (a
// double, an int16_t, a TkHandle, or text up to TK_MAX_NAME), so it has to match the member's real
// type.
struct DimVar {
    int16_t code;
    VarType type;
    uint16_t offset;
};
#define V(code, type, member)                                                                                \
    DimVar {                                                                                                 \
        code, VarType::type, static_cast<uint16_t>(offsetof(TkDimStyleVars, member))                         \
    }
// The order here is the order in which TkAddDimStyle writes the tags. Each code may appear only
// once, as the reader stops at the first match.
constexpr DimVar kDimVars[] = {
    V(3, Text, post),
    V(4, Text, altPost),
    V(40, Real, scale),
    V(41, Real, arrowSize),
    V(42, Real, extensionOffset),
    V(43, Real, lineIncrement),
    V(44, Real, extensionExtend),
    V(45, Real, rounding),
    V(46, Real, lineExtend),
    V(47, Real, tolerancePlus),
    V(48, Real, toleranceMinus),
    V(140, Real, textHeight),
    V(141, Real, centerMark),
    V(142, Real, tickSize),
    V(143, Real, altFactor),
    V(144, Real, linearFactor),
    V(145, Real, textVertical),
    V(146, Real, toleranceFactor),
    V(147, Real, gap),
    V(148, Real, altRounding),
    V(71, Int, tolerance),
    V(72, Int, limits),
    V(73, Int, textInside),
    V(74, Int, textOutside),
    V(75, Int, suppressExt1),
    V(76, Int, suppressExt2),
    V(77, Int, textAbove),
    V(78, Int, zeroSuppress),
    V(79, Int, angularZeros),
    V(170, Int, alternate),
    V(171, Int, altDecimals),
    V(172, Int, forceLine),
    V(173, Int, separateArrows),
    V(174, Int, textInsideExt),
    V(175, Int, suppressOutside),
    V(176, Int, lineColor),
    V(177, Int, extColor),
    V(178, Int, textColor),
    V(179, Int, angularDecimals),
    V(271, Int, decimals),
    V(272, Int, toleranceDecimals),
    V(273, Int, altUnits),
    V(274, Int, altToleranceDecimals),
    V(275, Int, angularUnits),
    V(276, Int, fraction),
    V(277, Int, linearUnits),
    V(278, Int, decimalSeparator),
    V(279, Int, textMove),
    V(280, Int, justify),
    V(281, Int, suppressLine1),
    V(282, Int, suppressLine2),
    V(283, Int, toleranceJustify),
    V(284, Int, toleranceZeros),
    V(285, Int, altZeros),
    V(286, Int, altToleranceZeros),
    V(288, Int, userText),
    V(289, Int, fit),
    V(340, Handle, textStyle),
    V(341, Handle, leaderBlock),
    V(342, Handle, block),
    V(343, Handle, block1),
    V(344, Handle, block2),
    V(371, Int, lineWeight),
    V(372, Int, extWeight),
};
#undef V

// Writes tags into a buffer and remembers the first failure, so a caller can write a whole run and
// test Done once. Open has to be tested before the first write. The destructor closes the writer
// on every way out.
class TagWriter {
public:
    explicit TagWriter(TkDataBuffer* buffer) : writer_(TkOpenDataBuffer(buffer)) {}
    ~TagWriter() {
        if (writer_) TkCloseDataBuffer(writer_);
    }
    bool Open() const { return writer_ != nullptr; }
    void Text(int code, std::string_view value) {
        // Once a write has failed, the short circuit skips all later ones and ok_ stays false.
        ok_ = ok_ && TkWriteTag(writer_, code, value.data(), value.size());
    }
    void Real(int code, double value) {
        char text[32];
        // Gives the shortest text that reads back as the same double, whatever the locale. It
        // needs at most 24 characters, so the result code can be ignored. No terminator is
        // written, hence the explicit length below.
        auto [end, ec] = std::to_chars(text, text + sizeof text, value);
        (void)ec;
        Text(code, std::string_view(text, static_cast<size_t>(end - text)));
    }
    void Int(int code, long value) {
        char text[24];
        auto [end, ec] = std::to_chars(text, text + sizeof text, value);
        (void)ec;
        Text(code, std::string_view(text, static_cast<size_t>(end - text)));
    }
    bool Done() const { return ok_; }

private:
    TkDataWriter* writer_;
    bool ok_ = true;
};

// Frees the buffer at the end of the scope unless its owner has been set by then, so the early
// returns in TkAddDimStyle need no cleanup of their own.
struct OwnedTags {
    TkDataBuffer* buffer;
    ~OwnedTags() {
        if (buffer && !buffer->owner) TkFreeDataBuffer(buffer);
    }
};

// --- arrowheads -----------------------------------------------------------------------------------
enum class Arrow { None, Dot, Origin, Open30 };
struct ArrowName {
    const char* name;
    Arrow arrow;
};
// The spelling here is also the name given to a newly made block, whatever spelling the caller
// passed.
constexpr ArrowName kArrows[] = {
    {"_NONE", Arrow::None}, {"_DOT", Arrow::Dot}, {"_ORIGIN", Arrow::Origin}, {"_OPEN30", Arrow::Open30}};

// Call this after TkEntityDefaults, so that the colour and line weight set here replace the
// defaults.
bool AddArrowEntity(TkDatabase* db, TkEntityList* list, TkEntityHeader& header, TkEntityBody& body) {
    header.color = 0; // BYBLOCK: the arrow takes the dimension's colour
    header.lineWeight = -2;
    return TkAddEntity(db, list, &header, &body) != 0;
}

// Adds the shape between the block's BLOCK and ENDBLK entities; None adds nothing and still
// succeeds. A failure can leave one line already in the list, which TkArrowheadBlock clears up.
bool AddArrowGeometry(TkDatabase* db, TkEntityList* list, Arrow arrow) {
    TkEntityHeader header{};
    TkEntityBody body;
    switch (arrow) {
    case Arrow::None:
        return true;
    case Arrow::Dot:
    case Arrow::Origin:
        header.kind = TK_CIRCLE;
        if (!TkEntityDefaults(db, &header, &body)) return false;
        body.circle.radius = arrow == Arrow::Dot ? 0.25 : 0.5;
        return AddArrowEntity(db, list, header, body);
    case Arrow::Open30:
        for (double side : {1.0, -1.0}) {
            // The first pass has already sent this header through TkAddEntity, so the second line
            // starts from a fresh one.
            header = TkEntityHeader{};
            header.kind = TK_LINE;
            if (!TkEntityDefaults(db, &header, &body)) return false;
            body.line.end[0] = -1;
            // tan(15°) is about 0.268, so the lines end at (-1, 0.268) and (-1, -0.268), 15
            // degrees either side of the x axis as seen from the origin.
            body.line.end[1] = side * std::tan(15.0 * 3.14159265358979323846 / 180.0);
            if (!AddArrowEntity(db, list, header, body)) return false;
        }
        return true;
    }
    return true;
}

} // namespace

// Either output may be null when the caller needs only the other.
void TkTextMetric(const char* font, double* advance, double* descent) {
    const std::string key = FontKey(font);
    const FontMetric* metric = &kDefaultMetric;
    for (const FontMetric& m : kFontMetrics)
        if (key == m.name) metric = &m;
    if (advance) *advance = metric->advance;
    if (descent) *descent = metric->descent;
}

// Works out the offset from the alignment point to the insertion point for unrotated text, then
// turns it by the rotation, in radians. With "ABCD" in txt, height 2 and width factor 1, the width
// is 4 * 0.8 * 2 = 6.4; horizontal 2 and vertical 3 give the offset (-6.4, -2), so alignment (10,
// 5) gives insertion (3.6, 3).
int TkPlaceJustifiedText(const char* text, const char* font, double height, double widthFactor,
                         double rotation, int horizontal, int vertical, const double alignment[3],
                         double insertion[3]) {
    if (!text || !alignment || !insertion) return Fail(TK_ERR_BAD_ARGUMENT);
    // Text with neither justification is placed by its insertion point already, so that is left
    // untouched.
    if (horizontal == 0 && vertical == 0) return 1;
    double advance = 0, descent = 0;
    TkTextMetric(font, &advance, &descent);
    const double width = static_cast<double>(std::strlen(text)) * advance * height * widthFactor;
    double dx = 0, dy = 0;
    // Centres the text both ways on the alignment point; the vertical value is ignored here.
    if (horizontal == 4) {
        dx = -width / 2;
        dy = -height / 2;
    } else {
        // Any other horizontal value leaves dx at 0.
        if (horizontal == 2)
            dx = -width;
        else if (horizontal == 1)
            dx = -width / 2;
        if (vertical == 1)
            dy = -descent * height;
        else if (vertical == 2)
            dy = -height / 2;
        else if (vertical == 3)
            dy = -height;
    }
    // Turns the offset about the alignment point. At a quarter turn, an offset of (-6.4, 0)
    // becomes (0, -6.4).
    const double c = std::cos(rotation), s = std::sin(rotation);
    insertion[0] = alignment[0] + c * dx - s * dy;
    insertion[1] = alignment[1] + s * dx + c * dy;
    insertion[2] = alignment[2];
    return 1;
}

int TkFindAppId(TkDatabase* db, const char* name, TkHandle* handle) {
    return TkFindTableRecord(db, TK_TABLE_APPID, name, handle);
}

// Fields not named below stay zero. TkGetDimStyle also starts from these values, so a change here
// alters what styles with missing tags read as.
int TkDimStyleDefaults(TkDatabase* db, TkDimStyleVars* vars) {
    if (!db || !vars) return Fail(TK_ERR_BAD_ARGUMENT);
    *vars = TkDimStyleVars{};
    vars->scale = 1.0;
    vars->arrowSize = 0.18;
    vars->extensionOffset = 0.0625;
    vars->lineIncrement = 0.38;
    vars->extensionExtend = 0.18;
    vars->textHeight = 0.18;
    vars->centerMark = 0.09;
    vars->altFactor = 25.4;
    vars->linearFactor = 1.0;
    vars->toleranceFactor = 1.0;
    vars->gap = 0.09;
    vars->textInside = 1;
    vars->textOutside = 1;
    vars->altDecimals = 2;
    vars->decimals = 4;
    vars->toleranceDecimals = 4;
    vars->altUnits = 2;
    vars->altToleranceDecimals = 2;
    vars->linearUnits = 2;
    vars->decimalSeparator = '.';
    vars->toleranceJustify = 1;
    vars->fit = 3;
    vars->lineWeight = -2;
    vars->extWeight = -2;
    // A drawing without a "Standard" text style is no error here, so the lookup's error is undone
    // and the handle left null.
    const int16_t saved = dwgdb::GetState().lastError;
    if (!TkFindTableRecord(db, TK_TABLE_STYLE, "Standard", &vars->textStyle)) vars->textStyle = TkHandle{};
    dwgdb::GetState().lastError = saved;
    return 1;
}

// The handle works both ways: its value on entry is put in the new record, and on success it
// receives the record's handle. It may be null.
int TkAddDimStyle(TkDatabase* db, const char* name, const TkDimStyleVars* vars, TkHandle* handle) {
    if (!db || !name || !vars) return Fail(TK_ERR_BAD_ARGUMENT);
    TkTableRecord record{};
    if (!TkTableRecordDefaults(db, TK_TABLE_DIMSTYLE, &record)) return 0;
    // The name has to fit with its terminator, as strcpy checks nothing.
    if (std::strlen(name) >= sizeof record.name) return Fail(TK_ERR_BAD_ARGUMENT);
    std::strcpy(record.name, name);
    if (handle) record.handle = *handle;
    record.tags = TkNewDataBuffer(1024);
    if (!record.tags) return 0;
    OwnedTags guard{record.tags};
    {
        // The inner scope closes the writer before the record is added, and on an early return
        // before the guard frees the buffer.
        TagWriter t(record.tags);
        if (!t.Open()) return 0;
        t.Text(330, dwgdb::FormatHandle(TkTableHandle(db, TK_TABLE_DIMSTYLE)));
        t.Text(100, "AcDbSymbolTableRecord");
        t.Text(100, "AcDbDimStyleTableRecord");
        t.Text(2, name);
        t.Int(70, 0);
        const auto* base = reinterpret_cast<const uint8_t*>(vars);
        for (const DimVar& v : kDimVars) {
            const uint8_t* at = base + v.offset;
            switch (v.type) {
            case VarType::Text: {
                const char* text = reinterpret_cast<const char*>(at);
                // The bounded length keeps the read inside the field even if the caller left no
                // terminator.
                t.Text(v.code, std::string_view(text, strnlen(text, TK_MAX_NAME - 1)));
                break;
            }
            case VarType::Real: {
                double value;
                std::memcpy(&value, at, sizeof value);
                t.Real(v.code, value);
                break;
            }
            case VarType::Int: {
                int16_t value;
                std::memcpy(&value, at, sizeof value);
                t.Int(v.code, value);
                break;
            }
            case VarType::Handle: {
                TkHandle value;
                std::memcpy(&value, at, sizeof value);
                // A null handle writes no tag, so TkGetDimStyle leaves that field at its default.
                if (!TkIsNullHandle(value)) t.Text(v.code, dwgdb::FormatHandle(value));
                break;
            }
            }
        }
        if (!t.Done()) return 0;
    }
    if (!TkAddTableRecord(db, &record)) return 0;
    if (handle) *handle = record.handle;
    return 1;
}

// Lays the record's tags over the defaults, so a variable without a tag keeps its default. If the
// handle isn't found or belongs to another table, vars is left unchanged.
int TkGetDimStyle(TkDatabase* db, const TkHandle& handle, TkDimStyleVars* vars) {
    if (!db || !vars) return Fail(TK_ERR_BAD_ARGUMENT);
    TkTableRecord record;
    if (!TkGetTableRecord(db, handle, &record)) return 0;
    if (record.table != TK_TABLE_DIMSTYLE) return Fail(TK_ERR_HANDLE_NOT_FOUND);
    TkDimStyleDefaults(db, vars);
    if (!record.tags) return 1;
    TkDataReader* reader = TkOpenDataBufferForReading(record.tags);
    if (!reader) return 0;
    auto* base = reinterpret_cast<uint8_t*>(vars);
    int code;
    const char* value;
    size_t length;
    while (TkReadTag(reader, &code, &value, &length)) {
        for (const DimVar& v : kDimVars) {
            // Codes outside the table are passed over, such as the 330, 100, 2 and 70 that
            // TkAddDimStyle writes first.
            if (v.code != code) continue;
            uint8_t* at = base + v.offset;
            switch (v.type) {
            case VarType::Text: {
                // Longer text is cut to leave room for the terminator.
                const size_t n = length < TK_MAX_NAME - 1 ? length : TK_MAX_NAME - 1;
                std::memcpy(at, value, n);
                at[n] = 0;
                break;
            }
            case VarType::Real: {
                const double real = std::strtod(value, nullptr);
                std::memcpy(at, &real, sizeof real);
                break;
            }
            case VarType::Int: {
                const auto integer = static_cast<int16_t>(std::strtol(value, nullptr, 10));
                std::memcpy(at, &integer, sizeof integer);
                break;
            }
            case VarType::Handle: {
                TkHandle h{};
                dwgdb::ParseHandle(value, &h);
                std::memcpy(at, &h, sizeof h);
                break;
            }
            }
            // Leaves the table loop, as no other entry has this code; the breaks above only leave
            // the switch.
            break;
        }
    }
    TkCloseDataBuffer(reader);
    return 1;
}

// Returns the existing block if the drawing has one, otherwise builds it: the record first, then
// BLOCK, the shape and ENDBLK in its entity list. A name outside kArrows is a bad argument.
int TkArrowheadBlock(TkDatabase* db, const char* name, TkHandle* block) {
    if (!db || !name || !block) return Fail(TK_ERR_BAD_ARGUMENT);
    const ArrowName* arrow = nullptr;
    for (const ArrowName& a : kArrows)
        if (dwgdb::NamesEqual(a.name, name)) arrow = &a;
    if (!arrow) return Fail(TK_ERR_BAD_ARGUMENT);
    const int16_t saved = dwgdb::GetState().lastError;
    if (TkFindBlockRecord(db, arrow->name, block)) return 1;
    // Not finding the block is the normal case on first use, so the lookup's error is undone.
    dwgdb::GetState().lastError = saved;

    TkBlockRecord record;
    TkBlockRecordDefaults(&record);
    std::strcpy(record.name, arrow->name);
    if (!TkAddBlockRecord(db, &record)) return 0;
    // The record is read back to get the new block's entity list. Zeroing it first lets the
    // cleanup below tell whether a list was obtained.
    TkBlockRecord added{};
    bool done = TkGetBlockRecord(db, record.handle, &added) != 0;
    TkEntityHeader header{};
    TkEntityBody body;
    if (done) {
        header.kind = TK_BLOCK;
        // The name is copied between the two calls because TkEntityDefaults fills the body and
        // TkAddEntity takes it as it stands. The comma expression makes the copy count as true in
        // the chain.
        done = TkEntityDefaults(db, &header, &body) && (std::strcpy(body.block.name, arrow->name), true) &&
               TkAddEntity(db, added.entities, &header, &body);
    }
    done = done && AddArrowGeometry(db, added.entities, arrow->arrow);
    if (done) {
        header = TkEntityHeader{};
        header.kind = TK_ENDBLK;
        done = TkEntityDefaults(db, &header, &body) && TkAddEntity(db, added.entities, &header, &body);
    }
    if (!done) {
        // Taken before the cleanup, whose calls could change the last error.
        const int16_t error = dwgdb::GetState().lastError;
        if (added.entities) TkFreeEntityList(db, added.entities);
        // Without this, a later call would find the half-built block by name and return it as
        // complete.
        TkDeleteBlockRecord(db, record.handle);
        return Fail(error ? error : static_cast<int16_t>(TK_ERR_BAD_ARGUMENT));
    }
    *block = record.handle;
    return 1;
}
