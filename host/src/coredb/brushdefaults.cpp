// Default brush styles in the host INI file: BrushStyleSaveToINI writes a style as one key of the
// defaults section, and every new drawing reads that section back into its brush-style table.
//
// A key is the style's name, with '%', '=', ':', control and non-ASCII bytes, a leading '[', ';' or
// '#' and blanks at either end written as %XX, so that any INI reader gives the name back. The value
// is the style's kind followed by its fill, each item after a ';':
//   3;angle,x,y,shift,spacing[,dash...]...  a hatch, its patterns in walk order ("%.17g" numbers)
//   0[;hex]  a bitmap style and its packed DIB    1[;hex]  a gradient-fill style and its gradient block
//   2[;n]    a Windows hatch and its style        -1       a style that fills nothing
#include "records.h"

#include "tracelib.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The largest bitmap block a default style may carry (the brush-style editor's limit).
constexpr size_t kMaxDefaultBitmap = 0x6000;
// Names are read into buffers of 260 characters.
constexpr size_t kMaxName = 259;

bool NeedsEscape(unsigned char c, size_t at, size_t length) {
    if (c < 0x20 || c >= 0x7F || c == '%' || c == '=' || c == ':') return true;
    if (at == 0 && (c == '[' || c == ';' || c == '#')) return true;
    return (c == ' ') && (at == 0 || at + 1 == length);
}

std::string EscapeName(std::string_view name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (NeedsEscape(c, i, name.size())) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The name a key stands for; false for a malformed escape.
bool UnescapeName(std::string_view key, std::string& name) {
    name.clear();
    for (size_t i = 0; i < key.size(); ++i) {
        if (key[i] != '%') {
            name += key[i];
            continue;
        }
        if (i + 2 >= key.size()) return false;
        const int hi = HexDigit(key[i + 1]), lo = HexDigit(key[i + 2]);
        if (hi < 0 || lo < 0) return false;
        name += char(hi * 16 + lo);
        i += 2;
    }
    return true;
}

void AppendHex(std::string& out, const void* block, size_t size) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto* p = static_cast<const BYTE*>(block);
    out.reserve(out.size() + 2 * size);
    for (size_t i = 0; i < size; ++i) {
        out += kHex[p[i] >> 4];
        out += kHex[p[i] & 15];
    }
}

// A new DBAPINewEx block of the bytes a hex text gives; null for an odd length or a non-hex digit.
void* ParseHex(std::string_view text) {
    if (text.size() % 2) return nullptr;
    auto* block = static_cast<BYTE*>(DBAPINewEx(text.size() / 2));
    if (!block) return nullptr;
    for (size_t i = 0; i < text.size(); i += 2) {
        const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) {
            DBAPIDisposeEx(block);
            return nullptr;
        }
        block[i / 2] = BYTE(hi * 16 + lo);
    }
    return block;
}

bool AppendNumber(std::string& out, double v) {
    if (!std::isfinite(v)) return false;
    char buf[40];
    DoubleToString('.', v, 17, buf, 0, 0, 1);
    out += buf;
    return true;
}

// A finite number that is the whole field.
bool ParseNumber(std::string_view field, double& v) {
    if (field.empty() || field.size() > 64) return false;
    const std::string text(field);
    int status = 0;
    v = StringToDouble('.', text.c_str(), &status);
    return status == 1 && std::isfinite(v);
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

void Trace(const std::string& name, const char* why) {
    KVDebugLine(__FILE__, __LINE__, ("default brush style \"" + name + "\" left out: " + why).c_str());
}

// Fills a new style of `kind` from the value's items; a reason when they cannot be read.
const char* FillStyle(TableStruct* table, LONG id, int kind, const std::vector<std::string_view>& items) {
    switch (kind) {
    case BRUSH_KIND_HATCH: {
        // Each pattern goes in front of those added before: from the last to the first.
        for (size_t i = items.size(); i-- > 1;) {
            const std::vector<std::string_view> fields = Split(items[i], ',');
            if (fields.size() < 5) return "a pattern has fewer than five values";
            std::vector<double> v(fields.size());
            for (size_t f = 0; f < fields.size(); ++f)
                if (!ParseNumber(fields[f], v[f])) return "a pattern value is not a finite number";
            BrushStyleAddPattern(table, id,
                                 BrushPatternNew(v[0], v[1], v[2], v[3], v[4], int(v.size() - 5), v.data() + 5));
        }
        return nullptr;
    }
    case BRUSH_KIND_BITMAP:
    case BRUSH_KIND_GRADIENT: {
        if (items.size() > 2) return "more than one data block";
        if (items.size() < 2) return nullptr;
        // "0;" would make a style of a block of no bytes, which no fill can be drawn from.
        if (items[1].empty()) return "the data block is empty";
        void* block = ParseHex(items[1]);
        if (!block) return "the data block is not hex";
        const size_t size = DBAPIGetSize(block);
        const char* why = nullptr;
        if (kind == BRUSH_KIND_BITMAP) {
            if (size > kMaxDefaultBitmap)
                why = "the bitmap is too large";
            else if (hostdb::PackedDibSize(static_cast<const BYTE*>(block), size) != size)
                why = "the bitmap is not a packed DIB";
            else {
                BrushStyleSetBitmapData(table, id, block); // the style takes the block
                block = nullptr;
            }
        } else {
            const auto* h = static_cast<const GradientBrushHeader*>(block);
            if (size < size_t(kGradientBrushHeaderSize) || size_t(gdpGetGradBrushDataStructSize(block, 0)) != size)
                why = "the gradient block's size does not match its header";
            else if (h->count < 0 || h->type < GRADIENT_TYPE_LINEAR || h->type > GRADIENT_TYPE_CUSTOM_CURVED)
                why = "the gradient block's type or count is out of range";
            else
                BrushStyleSetBitmap(table, id, block, 0, 0, 0, 0);
        }
        DBAPIDisposeEx(block);
        return why;
    }
    case BRUSH_KIND_WINHATCH: {
        if (items.size() > 2) return "more than one hatch style";
        if (items.size() < 2) return nullptr;
        double v = 0;
        if (!ParseNumber(items[1], v) || v != std::floor(v) || v < 0 || v > 5) return "the hatch style is not 0-5";
        BrushStyleSetBitmap(table, id, reinterpret_cast<void*>(intptr_t(v)), 0, 0, 0, 0);
        return nullptr;
    }
    default:
        return items.size() > 1 ? "a style that fills nothing has data" : nullptr;
    }
}

// Reads one "key=value" entry into the table.
void ReadEntry(TableStruct* table, std::string_view entry) {
    const size_t eq = entry.find('=');
    std::string name;
    if (eq == std::string_view::npos) {
        if (!Trim(entry).empty()) Trace(std::string(Trim(entry).substr(0, kMaxName)), "no value");
        return;
    }
    const std::string_view key = Trim(entry.substr(0, eq));
    if (!UnescapeName(key, name)) return Trace(std::string(key.substr(0, kMaxName)), "malformed name");
    if (name.empty() || name.size() > kMaxName || name[0] == '\2' || name.find('\0') != std::string::npos)
        return Trace(name.substr(0, kMaxName), "not a name a style can have");
    if (BrushStyleGetID(table, name.c_str()) || name == "No Fill") return Trace(name, "the drawing has that style");
    const std::vector<std::string_view> items = Split(Trim(entry.substr(eq + 1)), ';');
    double k = 0;
    if (!ParseNumber(items[0], k)) return Trace(name, "no kind");
    // The range is checked on the double: a huge value has no int to convert to.
    const bool known = k == double(BRUSH_KIND_NONE) || (k >= double(BRUSH_KIND_BITMAP) && k <= double(BRUSH_KIND_HATCH));
    if (k != std::floor(k) || !known)
        return Trace(name, "unknown kind");
    const int kind = int(k);
    const LONG id = BrushStyleNew(table, name.c_str(), kind);
    if (!id) return Trace(name, "the table refused it");
    if (const char* why = FillStyle(table, id, kind, items)) {
        BrushStyleDispose(table, id);
        Trace(name, why);
    }
}

} // namespace

namespace hostdb {

std::string BrushStyleIniKey(TableStruct* table, LONG id) {
    std::string name(size_t(std::max(TableEntryGetName(table, id, nullptr, 0), 0)) + 1, '\0');
    name.resize(size_t(TableEntryGetName(table, id, name.data(), int(name.size()))));
    return EscapeName(name);
}

bool BrushStyleIniValue(TableStruct* table, LONG id, std::string& value) {
    const auto kind = static_cast<int16_t>(BrushStyleGetKind(table, id));
    value = std::to_string(kind);
    if (kind == BRUSH_KIND_HATCH) {
        HostPosition pos = 0;
        for (BrushPatternStruct* p = BrushStyleGetFirstPattern(table, id, &pos); p;
             p = BrushStyleGetNextPattern(table, id, &pos)) {
            double v[5];
            int count = 0;
            const double* dashes = nullptr;
            BrushPatternGetData(p, &v[0], &v[1], &v[2], &v[3], &v[4], &count, &dashes);
            for (int i = 0; i < 5 + count; ++i) {
                value += i ? ',' : ';';
                if (!AppendNumber(value, i < 5 ? v[i] : dashes[i - 5])) return false;
            }
        }
    } else if (kind == BRUSH_KIND_BITMAP || kind == BRUSH_KIND_GRADIENT) {
        void* block = nullptr;
        const int size = BrushStyleGetBitmap(table, id, &block);
        if (kind == BRUSH_KIND_BITMAP && size_t(size) > kMaxDefaultBitmap) return false;
        if (block) {
            value += ';';
            AppendHex(value, block, size_t(size));
        }
    } else if (kind == BRUSH_KIND_WINHATCH) {
        const int style = BrushStyleGetHatchStyle(table, id);
        if (style >= 0) value += ";" + std::to_string(style);
    }
    return true;
}

void ReadBrushDefaults(TableStruct* table, const char* text, size_t size) {
    if (!table || !text) return;
    const std::string_view all(text, size);
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find_first_of(std::string_view("\0\n\r", 3), start);
        if (end == std::string_view::npos) end = all.size();
        if (end > start) ReadEntry(table, all.substr(start, end - start));
        start = end + 1;
    }
}

void ReadDefaultBrushStyles(AppStruct* app, TableStruct* table) {
    char ini[MAX_PATH * 4];
    char section[128];
    if (!app || !AppGetINIFileName(app, ini, sizeof ini)) return;
    DBAPILoadString(HOST_STRING_BRUSH_DEFAULTS_SECTION, section, sizeof section);
    // The section's "key=value" entries, NUL-separated; a larger buffer until they fit.
    std::vector<char> buf(4096);
    for (;;) {
        const DWORD n = GetPrivateProfileSectionA(section, buf.data(), DWORD(buf.size()), ini);
        if (n + 2 < buf.size()) {
            ReadBrushDefaults(table, buf.data(), n);
            return;
        }
        if (buf.size() >= (size_t(1) << 30)) return;
        buf.resize(buf.size() * 4);
    }
}

} // namespace hostdb

extern "C" int BrushStyleSaveToINI(TableStruct* table, const char* iniFile, const char* section, LONG id, int) {
    if (!section || !*section) return 0;
    const std::string entry = HostBrushStyleIniEntry(table, id);
    const size_t eq = entry.find('=');
    if (eq == std::string::npos) return 0;
    return dbWritePrivateProfileString(section, entry.substr(0, eq).c_str(), entry.c_str() + eq + 1, iniFile) ? 1 : 0;
}

void HostReadBrushDefaults(TableStruct* table, const char* text, size_t size) {
    hostdb::ReadBrushDefaults(table, text, size);
}

std::string HostBrushStyleIniEntry(TableStruct* table, LONG id) {
    char name[4];
    std::string value;
    if (!BrushStyleGetName(table, id, name, sizeof name) || name[0] == '\2' ||
        !hostdb::BrushStyleIniValue(table, id, value))
        return {};
    return hostdb::BrushStyleIniKey(table, id) + "=" + value;
}
