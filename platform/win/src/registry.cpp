// The registry: a tree of keys under four roots, kept in a readable text file ("GXREG 1" format, see
// gxwin.h). Keys are shared nodes, so an open key whose node is deleted answers ERROR_KEY_DELETED
// rather than touching freed memory. One mutex guards the whole tree.
#include "gxwin.h"
#include "internal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using gx::detail::EqualNoCase;
using gx::detail::FoldCase;

// Orders subkey names byte by byte after case folding, so names that differ only in case are one
// map key. The bytes compare as unsigned, which puts those from 0x80 up after the ASCII ones. When
// one name is a prefix of the other the shorter comes first: "Ab" sorts before "abc". Index-based
// enumeration follows this order.
struct NoCaseLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const {
        const size_t n = std::min(a.size(), b.size());
        for (size_t i = 0; i < n; ++i) {
            const unsigned char x = FoldCase(a[i]), y = FoldCase(b[i]);
            if (x != y) return x < y;
        }
        return a.size() < b.size();
    }
};

// One named value of a key. For text the data includes its terminating NUL when the caller stored
// one; the size is that of the string, so NULs inside are kept.
struct RegValue {
    std::string name; // ANSI; empty: the default value
    DWORD type = REG_NONE;
    std::string data; // the exact bytes
};

// The system's bounds: a key's name holds at most 255 characters, and keys nest at most 512 levels
// below their root.
constexpr size_t kMaxKeyName = 255;
constexpr size_t kMaxKeyDepth = 512;

// One node of the tree. The parent's map and each open handle share ownership, so a node taken out
// of the tree lives until its last handle closes. Change the subkeys through AddSubkey and
// EraseSubkey, which also drop the remembered enumeration position.
struct RegKey {
    using Subkeys = std::map<std::string, std::shared_ptr<RegKey>, NoCaseLess>;
    std::string name;
    size_t depth = 0; // levels below the root
    Subkeys subkeys;
    // RegEnumValueA uses the position in this vector as its index, so replacing a value must keep
    // its place.
    std::vector<RegValue> values; // in the order first set
    bool deleted = false;
    // Where the last enumeration of the subkeys stopped, so that walking them by index 0, 1, 2 ...
    // steps on instead of starting again; any change of the subkeys forgets it.
    size_t enumIndex = 0;
    Subkeys::iterator enumAt;
    bool enumValid = false;

    Subkeys::iterator AddSubkey(std::shared_ptr<RegKey> sub) {
        enumValid = false;
        // The name is copied out first, because the same call then moves the pointer it is read
        // through. With a name already present, emplace leaves the old node and returns its
        // iterator.
        std::string key = sub->name;
        return subkeys.emplace(std::move(key), std::move(sub)).first;
    }
    void EraseSubkey(Subkeys::iterator it) {
        // The remembered iterator may be the one erased here, and using it afterwards would be
        // undefined.
        enumValid = false;
        subkeys.erase(it);
    }
    // The subkey at `index` (below subkeys.size()).
    Subkeys::iterator SubkeyAt(size_t index) {
        // Moves only forward from the remembered place. Walking 0, 1, 2 costs one step per call,
        // while asking for 1 after 5 restarts at begin() and takes one step.
        if (!enumValid || index < enumIndex) {
            enumAt = subkeys.begin();
            enumIndex = 0;
        }
        std::advance(enumAt, index - enumIndex);
        enumIndex = index;
        enumValid = true;
        return enumAt;
    }

    // Finds a value by name without regard to case; the empty name finds the default value. It is
    // a linear search, and the pointer holds only until the vector next grows or shrinks.
    RegValue* FindValue(std::string_view n) {
        for (RegValue& v : values)
            if (EqualNoCase(v.name, n)) return &v;
        return nullptr;
    }

    RegKey() = default;
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;
    // Frees the subtree with a list instead of recursion, so a deep chain of keys cannot exhaust the
    // stack. A subkey still held elsewhere (an open handle) keeps its own subtree.
    ~RegKey() {
        std::vector<std::shared_ptr<RegKey>> pending;
        // Moves the children out of a map into the pending list, so that the nodes die with empty
        // maps and their own destructors have nothing left to descend into.
        auto take = [&](Subkeys& from) {
            for (auto& entry : from)
                pending.push_back(std::move(entry.second));
            from.clear();
        };
        take(subkeys);
        while (!pending.empty()) {
            std::shared_ptr<RegKey> key = std::move(pending.back());
            pending.pop_back();
            // A count of 1 means this list holds the last reference, so the children can be taken
            // over. With a higher count an open handle still uses the node, and its subkeys must
            // stay attached.
            if (key.use_count() == 1) take(key->subkeys);
        }
    }
};

// 1 MiB. RegSetValueExA and the file reader both apply this bound, so a value accepted through the
// API can be read back from the file.
constexpr size_t kMaxValueBytes = size_t{1} << 20;
// Root handles are consecutive numbers from here, and handle minus this value is the index into
// roots, kRootNames and kRootShortNames. The order of those tables is therefore fixed:
// HKEY_LOCAL_MACHINE, 0x80000002, is index 2.
constexpr uint32_t kFirstRoot = 0x80000000u;
constexpr const char* kRootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                                      "HKEY_USERS"};
constexpr const char* kRootShortNames[] = {"HKCR", "HKCU", "HKLM", "HKU"};

// The whole state behind the API. The helpers that take a Registry& expect the caller to hold the
// mutex and do not lock it themselves; it is not recursive, so an entry point that calls another
// entry point must not hold it.
struct Registry {
    std::mutex mutex;
    std::shared_ptr<RegKey> roots[4]; // HKCR's slot is unused: it is a view
    bool explicitFile = false;
    std::string file;   // the file named (explicitFile) or derived
    std::string loaded; // the file the tree was read from; "\n" before the first load
    bool readOnly = false;
    int holds = 0;        // RegistrySaveScopes alive: saves wait for the last one to end
    bool pending = false; // a change made while they held the saves
    HKEY classesRoot = HKEY_LOCAL_MACHINE;
    std::string classesPath = "Software\\Classes";

    Registry() {
        // A line break stands for "nothing loaded", so the first Sync finds a difference and reads
        // the file, even when the file name is empty.
        loaded = "\n";
        Clear();
    }
    void Clear() {
        for (auto& r : roots)
            r = std::make_shared<RegKey>();
    }
};

Registry& R() {
    static Registry* r = new Registry; // never destroyed: modules unloading late may still read it
    return *r;
}

// ---- text of the file -----------------------------------------------------------------------------

std::string AnsiToUtf8(std::string_view s) {
    bool plain = std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return plain ? std::string(s) : gx::WideToUtf8(gx::AnsiToWide(s));
}

std::string Utf8ToAnsi(std::string_view s) {
    bool plain = std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return plain ? std::string(s) : gx::WideToAnsi(gx::Utf8ToWide(s));
}

// Writes ANSI text as quoted UTF-8. Conversion comes before escaping: in UTF-8 the bytes of a
// multibyte character are 0x80 or above, so none of them can be mistaken for a quote or backslash,
// as a trail byte in a double-byte code page could.
void AppendQuoted(std::string& out, std::string_view ansi) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (char c : AnsiToUtf8(ansi)) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7F) {
            // Control characters become two hex digits, a line feed "\x0a" for example. The reader
            // splits the text at line feeds before it looks at quotes, so a raw one would cut the
            // value in two.
            out += "\\x";
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

void AppendHex(std::string& out, std::string_view bytes) {
    static const char hex[] = "0123456789abcdef";
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i) out += ',';
        const unsigned char u = static_cast<unsigned char>(bytes[i]);
        out += hex[u >> 4];
        out += hex[u & 15];
    }
}

// A REG_SZ that ends with its one NUL is written as text; anything else as exact bytes.
void AppendValue(std::string& out, const RegValue& v) {
    // The default value is written as a bare @, while a value really named "@" goes out in quotes,
    // so the two stay distinct when read.
    if (v.name.empty())
        out += '@';
    else
        AppendQuoted(out, v.name);
    out += '=';
    const std::string& d = v.data;
    // The first NUL must also be the last byte. "ab" plus NUL has it at index 2 of 3 bytes and is
    // written as "ab". The bytes 61 00 62 00 have it at index 1 of 4, so they go out as
    // hex(1):61,00,62,00 and lose nothing.
    if (v.type == REG_SZ && !d.empty() && d.back() == '\0' && d.find('\0') == d.size() - 1) {
        // The NUL is left off here, and ParseValueData puts it back.
        AppendQuoted(out, std::string_view(d).substr(0, d.size() - 1));
    } else if (v.type == REG_DWORD && d.size() == 4) {
        // Copied in the machine's byte order and printed as a number; the reader does the reverse.
        // A REG_DWORD whose size is not 4 falls through to the hex form with its type number.
        uint32_t x;
        std::memcpy(&x, d.data(), 4);
        char buf[16];
        std::snprintf(buf, sizeof buf, "dword:%08x", x);
        out += buf;
    } else if (v.type == REG_BINARY) {
        out += "hex:";
        AppendHex(out, d);
    } else {
        out += "hex(" + std::to_string(v.type) + "):";
        AppendHex(out, d);
    }
    out += '\n';
}

// The key and its subtree, depth first, each key's path built on one buffer. A key without values
// whose subkeys imply it gets no section of its own.
void AppendKey(std::string& out, std::string path, const RegKey& top) {
    // Replaces a level of recursion: the key, the next subkey to visit, and the length of the
    // key's path in the shared buffer.
    struct Frame {
        const RegKey* key;
        RegKey::Subkeys::const_iterator next;
        size_t pathLength;
    };
    std::vector<Frame> stack;
    auto enter = [&](const RegKey& key) {
        // A key with neither values nor subkeys still needs its section, since no longer path
        // would recreate it on reading.
        if (!key.values.empty() || key.subkeys.empty()) {
            out += '[';
            out += AnsiToUtf8(path);
            out += "]\n";
        }
        for (const RegValue& v : key.values)
            AppendValue(out, v);
        stack.push_back(Frame{&key, key.subkeys.begin(), path.size()});
    };
    enter(top);
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.key->subkeys.end()) {
            stack.pop_back();
            continue;
        }
        // The iterator is stepped before enter, because enter pushes onto the stack and may
        // reallocate it, which leaves `frame` dangling. Nothing may use `frame` after that call.
        const RegKey& sub = *(frame.next++)->second;
        // Cuts the buffer back to the parent's path. After the subtree of A\B is done, its text is
        // dropped to leave A before \C is appended.
        path.resize(frame.pathLength);
        path += '\\';
        path += sub.name;
        enter(sub);
    }
}

std::string ExportAll(Registry& r) {
    std::string out = "GXREG 1\n";
    // Starts at 1 because the contents of HKEY_CLASSES_ROOT live under another root and are
    // written there.
    for (int i = 1; i < 4; ++i) {
        const RegKey& root = *r.roots[i];
        // AppendKey would give an empty root a section of its own, so it is left out here.
        if (root.values.empty() && root.subkeys.empty()) continue;
        AppendKey(out, kRootNames[i], root);
    }
    return out;
}

// ---- reading the file -----------------------------------------------------------------------------

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A quoted text at s[pos] (UTF-8 in the file, ANSI in the result); pos moves past the closing quote.
bool ParseQuoted(std::string_view s, size_t& pos, std::string& out) {
    if (pos >= s.size() || s[pos] != '"') return false;
    std::string utf8;
    for (++pos; pos < s.size(); ++pos) {
        char c = s[pos];
        if (c == '"') {
            ++pos;
            out = Utf8ToAnsi(utf8);
            return true;
        }
        if (c == '\\') {
            if (++pos >= s.size()) return false;
            c = s[pos];
            if (c == 'x') {
                if (pos + 2 >= s.size()) return false;
                const int h = HexDigit(s[pos + 1]), l = HexDigit(s[pos + 2]);
                if (h < 0 || l < 0) return false;
                // The byte joins the UTF-8 buffer before the conversion to ANSI, in step with
                // AppendQuoted, which escapes after converting to UTF-8.
                utf8 += static_cast<char>(h * 16 + l);
                pos += 2;
                continue;
            }
            if (c != '\\' && c != '"') return false;
        }
        utf8 += c;
    }
    return false;
}

// Reads pairs of hex digits with single commas between them, without spaces. Empty text gives
// empty data. "01,02" gives two bytes, while "01," fails because a comma must be followed by
// another pair.
bool ParseHex(std::string_view s, std::string& out) {
    out.clear();
    if (s.empty()) return true;
    size_t pos = 0;
    for (;;) {
        if (pos + 2 > s.size()) return false;
        const int h = HexDigit(s[pos]), l = HexDigit(s[pos + 1]);
        if (h < 0 || l < 0) return false;
        out += static_cast<char>(h * 16 + l);
        if (out.size() > kMaxValueBytes) return false;
        pos += 2;
        if (pos == s.size()) return true;
        if (s[pos] != ',') return false;
        ++pos;
    }
}

// The reverse of AppendValue: the start of the text selects the type, and the whole of it must be
// used up. On failure `v` may be half filled, so the caller must discard it.
bool ParseValueData(std::string_view s, RegValue& v) {
    size_t pos = 0;
    if (!s.empty() && s[0] == '"') {
        if (!ParseQuoted(s, pos, v.data) || pos != s.size()) return false;
        v.type = REG_SZ;
        v.data += '\0';
        return v.data.size() <= kMaxValueBytes;
    }
    if (s.substr(0, 6) == "dword:") {
        std::string_view d = s.substr(6);
        if (d.size() != 8) return false;
        uint32_t x = 0;
        for (char c : d) {
            const int h = HexDigit(c);
            if (h < 0) return false;
            x = x * 16 + uint32_t(h);
        }
        v.type = REG_DWORD;
        v.data.assign(reinterpret_cast<const char*>(&x), 4);
        return true;
    }
    if (s.substr(0, 4) == "hex:") {
        v.type = REG_BINARY;
        return ParseHex(s.substr(4), v.data);
    }
    if (s.substr(0, 4) == "hex(") {
        const size_t close = s.find("):");
        // The type number starts at index 4, so a closing bracket at 14 allows ten digits, enough
        // for the largest DWORD. Ten digits cannot overflow the 64-bit sum, and the check after
        // the loop refuses those above 0xFFFFFFFF.
        if (close == std::string_view::npos || close == 4 || close > 14) return false;
        uint64_t t = 0;
        for (size_t i = 4; i < close; ++i) {
            if (s[i] < '0' || s[i] > '9') return false;
            t = t * 10 + uint64_t(s[i] - '0');
        }
        if (t > 0xFFFFFFFFu) return false;
        v.type = DWORD(t);
        return ParseHex(s.substr(close + 2), v.data);
    }
    return false;
}

int RootIndex(std::string_view name) {
    for (int i = 0; i < 4; ++i)
        if (EqualNoCase(name, kRootNames[i]) || EqualNoCase(name, kRootShortNames[i])) return i;
    return -1;
}

// Calls part(name) for each '\\'-separated part of the path, in order, until it answers false;
// answers whether every part was taken.
template <class Part>
bool ForEachPart(std::string_view path, Part&& part) {
    // Two separators in a row, or one at the end, yield an empty part: "A\" gives "A" and then "".
    // An empty path gives one empty part, which is why Walk and CreatePath deal with that case
    // first.
    for (size_t start = 0;;) {
        const size_t sep = path.find('\\', start);
        if (!part(path.substr(start, sep == std::string_view::npos ? std::string_view::npos : sep - start)))
            return false;
        if (sep == std::string_view::npos) return true;
        start = sep + 1;
    }
}

std::shared_ptr<RegKey> CreatePath(std::shared_ptr<RegKey> key, std::string_view path,
                                   bool* created = nullptr);

// The node of HKEY_CLASSES_ROOT (created when `create`), null when it does not exist.
std::shared_ptr<RegKey> ClassesRoot(Registry& r, bool create);

// Finds an existing key below `key` and makes nothing. An empty path is the key itself; a path
// with an empty part is not found.
std::shared_ptr<RegKey> Walk(std::shared_ptr<RegKey> key, std::string_view path) {
    if (path.empty()) return key;
    const bool found = ForEachPart(path, [&](std::string_view part) {
        if (part.empty()) return false;
        auto it = key->subkeys.find(part);
        if (it == key->subkeys.end()) return false;
        key = it->second;
        return true;
    });
    return found ? key : nullptr;
}

// The key at the path below `key`, made with the keys on the way when missing; null for a path the
// registry cannot hold (an empty name, one longer than the system allows, or nesting too deep), of
// which nothing is made.
std::shared_ptr<RegKey> CreatePath(std::shared_ptr<RegKey> key, std::string_view path, bool* created) {
    if (created) *created = false;
    if (path.empty()) return key;
    // Counting starts at the depth of the given key, so a relative path through a deep handle
    // meets the same limit. From depth 511, "A" reaches 512 and is accepted, while "A\B" would
    // reach 513 and is refused.
    size_t depth = key->depth;
    const bool valid = ForEachPart(path, [&](std::string_view part) {
        return !part.empty() && part.size() <= kMaxKeyName && ++depth <= kMaxKeyDepth;
    });
    if (!valid) return nullptr;
    // The second pass changes the tree only after the first has accepted the whole path, so no
    // half-made chain is left behind. `created` turns true when at least one key on the way was
    // made, not just the last.
    ForEachPart(path, [&](std::string_view part) {
        auto it = key->subkeys.find(part);
        if (it == key->subkeys.end()) {
            auto sub = std::make_shared<RegKey>();
            sub->name = std::string(part);
            sub->depth = key->depth + 1;
            it = key->AddSubkey(std::move(sub));
            if (created) *created = true;
        }
        key = it->second;
        return true;
    });
    return key;
}

std::shared_ptr<RegKey> ClassesRoot(Registry& r, bool create) {
    const uint32_t v = gx::HandleValue(r.classesRoot);
    const uint32_t idx = v - kFirstRoot;
    // Index 0 would be HKEY_CLASSES_ROOT mapped onto itself. A handle below the first root wraps
    // to a large unsigned number and is refused as well.
    if (idx < 1 || idx > 3) return nullptr;
    return create ? CreatePath(r.roots[idx], r.classesPath) : Walk(r.roots[idx], r.classesPath);
}

// Whether a path names a key the registry cannot hold for its depth or the length of a name.
bool BeyondBounds(std::string_view path) {
    size_t parts = 0;
    // One part more than kMaxKeyDepth is allowed, because the path starts with the root's name,
    // which is not a level below the root.
    return !ForEachPart(path, [&](std::string_view part) { return part.size() <= kMaxKeyName && ++parts <= kMaxKeyDepth + 1; });
}

// The key a file section or an exported path names.
std::shared_ptr<RegKey> ResolveText(Registry& r, std::string_view path, bool create) {
    const size_t sep = path.find('\\');
    // For "HKLM\Software" the separator is at 4, the root index is 2 and the rest is "Software".
    // Without a separator, npos makes the whole path the root's name and the rest stays empty.
    const int root = RootIndex(path.substr(0, sep));
    if (root < 0) return nullptr;
    std::string_view rest = sep == std::string_view::npos ? std::string_view() : path.substr(sep + 1);
    std::shared_ptr<RegKey> base = root == 0 ? ClassesRoot(r, create) : r.roots[root];
    if (!base) return nullptr;
    return create ? CreatePath(base, rest) : Walk(base, rest);
}

// Replaces the whole tree with the text and returns the number of lines it could not use. A bad
// line does not stop the reading. With `report`, only the first bad line is printed, so one
// mistake near the top does not flood stderr.
size_t ParseText(Registry& r, std::string_view text, bool report, const std::string& origin) {
    r.Clear();
    size_t bad = 0;
    bool headerSeen = false;
    std::shared_ptr<RegKey> current;
    size_t lineNo = 0;
    size_t pos = 0;
    const char* why = nullptr; // of the first line skipped, when more than "cannot read"
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == ';') continue;
        line = line.substr(first);
        bool ok = false;
        if (!headerSeen) {
            // The first line that is neither blank nor a comment must be the header. If it is
            // something else it counts as bad, and the reading goes on with the next line.
            ok = line == "GXREG 1";
            headerSeen = true;
        } else if (line[0] == '[') {
            // Reset before the new section is resolved, so that values under an unreadable section
            // are counted as bad rather than added to the section before it.
            current = nullptr;
            if (line.back() == ']' && line.size() > 2) {
                const std::string path = Utf8ToAnsi(line.substr(1, line.size() - 2));
                const bool printable = std::none_of(
                    path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
                current = printable ? ResolveText(r, path, true) : nullptr;
                if (!current && bad == 0 && BeyondBounds(path))
                    why = "keys nest at most 512 levels and a name holds at most 255 characters";
            }
            ok = current != nullptr;
        } else if (current) {
            RegValue v;
            size_t p = 0;
            bool named = true;
            if (line[0] == '@')
                p = 1;
            else
                named = ParseQuoted(line, p, v.name) && !v.name.empty();
            if (named && p < line.size() && line[p] == '=') ok = ParseValueData(line.substr(p + 1), v);
            if (ok) {
                if (RegValue* old = current->FindValue(v.name))
                    *old = std::move(v);
                else
                    current->values.push_back(std::move(v));
            }
        }
        if (!ok) {
            if (report && bad == 0)
                std::fprintf(stderr, "registry %s, line %zu: cannot read \"%.*s\"%s%s; the line is skipped\n",
                             origin.c_str(), lineNo, int(std::min<size_t>(line.size(), 80)), line.data(),
                             why ? ": " : "", why ? why : "");
            ++bad;
        }
    }
    return bad;
}

// ---- the file in use ------------------------------------------------------------------------------

std::string DerivedFile() {
    // The registry file lies in the folder of the ini file: "conf/win.ini" leads to
    // "conf/registry.reg", and a bare file name to the current folder.
    std::string ini = gx::WinIniPath();
    const size_t sep = gx::LastSeparator(ini);
    return (sep == std::string::npos ? std::string(".") : ini.substr(0, sep)) + "/registry.reg";
}

// Loads the file when another one is now in use.
void Sync(Registry& r) {
    if (!r.explicitFile) r.file = DerivedFile();
    if (r.file == r.loaded) return;
    // Noted before the reading, so that an absent file gives an empty tree once instead of being
    // tried at each call.
    r.loaded = r.file;
    r.readOnly = false;
    r.Clear();
    if (r.file.empty()) return;
    const size_t sep = gx::LastSeparator(r.file);
    if (sep != std::string::npos) gx::CreateFolderOnWrite(r.file.substr(0, sep));
    gx::FileView view(r.file);
    if (!view.IsOpen()) return;
    if (ParseText(r, view.Text(), true, r.file) != 0) {
        // A save writes out only what the tree holds, so it would erase the lines that were
        // skipped. Save and SavePending then answer success without writing.
        r.readOnly = true;
        std::fprintf(stderr, "registry %s: changes are kept in memory only, the file is left as it is\n",
                     r.file.c_str());
    }
}

// Writes the whole tree after a change. An empty file name means a registry held in memory only.
// While a save scope is alive the change is just noted, and a write error then shows up in the
// scope's End instead.
LONG Save(Registry& r) {
    if (r.file.empty() || r.readOnly) return ERROR_SUCCESS;
    if (r.holds > 0) {
        r.pending = true;
        return ERROR_SUCCESS;
    }
    return LONG(gx::detail::SaveFileAtomically(r.file, ExportAll(r)));
}

// The changes held back by a save scope, written to the file they were made for.
LONG SavePending(Registry& r) {
    if (!r.pending) return ERROR_SUCCESS;
    // Cleared before the write, so a failed write is reported once and is not tried again until
    // the next change.
    r.pending = false;
    if (r.file.empty() || r.readOnly) return ERROR_SUCCESS;
    return LONG(gx::detail::SaveFileAtomically(r.file, ExportAll(r)));
}

// ---- keys behind handles --------------------------------------------------------------------------

struct OpenKey {
    std::shared_ptr<RegKey> node;
};

bool IsRoot(HKEY key) {
    return gx::HandleValue(key) - kFirstRoot < 4;
}

// The node behind a handle, with its error code.
std::shared_ptr<RegKey> NodeOf(Registry& r, HKEY key, bool create, LONG& error) {
    error = ERROR_SUCCESS;
    const uint32_t v = gx::HandleValue(key);
    // The unsigned subtraction tests both ends at once: 0x80000002 gives 2, while 0x10 wraps to
    // 0x80000010 and is taken for an ordinary handle.
    if (v - kFirstRoot < 4) {
        auto node = v == kFirstRoot ? ClassesRoot(r, create) : r.roots[v - kFirstRoot];
        // An absent classes root reads as an empty key.
        return node ? node : std::make_shared<RegKey>();
    }
    auto* open = static_cast<OpenKey*>(gx::HandleGet(v, gx::HandleKind::RegistryKey));
    if (!open) {
        error = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    if (open->node->deleted) {
        error = ERROR_KEY_DELETED;
        return nullptr;
    }
    return open->node;
}

// The new OpenKey belongs to the handle, and RegCloseKey deletes it.
HKEY NewHandle(std::shared_ptr<RegKey> node) {
    auto* open = new OpenKey{std::move(node)};
    return gx::HandleFromValue<HKEY>(gx::HandleAlloc(gx::HandleKind::RegistryKey, open));
}

// Refuses control characters in a key path. Section lines carry the path without escapes, so a
// line break in it would split the section; ParseText applies the same test when reading.
bool ValidName(std::string_view path) {
    return std::none_of(path.begin(), path.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// Marks the key and its whole subtree deleted, for the handles still open on them.
void MarkDeleted(RegKey& top) {
    std::vector<RegKey*> pending{&top};
    while (!pending.empty()) {
        RegKey* key = pending.back();
        pending.pop_back();
        key->deleted = true;
        for (auto& entry : key->subkeys)
            pending.push_back(entry.second.get());
    }
}

// Copies text into a buffer of `chars` characters with its NUL; `chars` becomes the length without
// the NUL, or ERROR_MORE_DATA when it does not fit.
LONG CopyName(const std::string& name, LPSTR out, LPDWORD chars) {
    if (!chars) return ERROR_INVALID_PARAMETER;
    // The NUL counts toward the space needed: the name "Run" needs 4 characters, and 3 is reported
    // back. When the buffer is too small, neither it nor `*chars` is changed.
    if (!out || *chars < name.size() + 1) {
        if (!out) {
            *chars = DWORD(name.size());
            return ERROR_SUCCESS;
        }
        return ERROR_MORE_DATA;
    }
    std::memcpy(out, name.data(), name.size());
    out[name.size()] = '\0';
    *chars = DWORD(name.size());
    return ERROR_SUCCESS;
}

// With `size` but no `data` this just tells the size, so a caller can ask first and allocate then.
// The type is set even when the data does not fit, and `*size` then holds the bytes needed. A
// buffer without a size is an error.
LONG CopyData(const RegValue& v, LPDWORD type, LPBYTE data, LPDWORD size) {
    if (type) *type = v.type;
    if (!size) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    const DWORD needed = DWORD(v.data.size());
    if (data) {
        if (*size < needed) {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        std::memcpy(data, v.data.data(), needed);
    }
    *size = needed;
    return ERROR_SUCCESS;
}

} // namespace

namespace gx {

void RegistrySetFile(std::string_view path) {
    Registry& r = R();
    std::lock_guard lock(r.mutex);
    // Changes held back by a scope belong to the old file, so they are written before its name is
    // replaced, even though the scope is still alive.
    SavePending(r);
    r.explicitFile = true;
    r.file = std::string(path);
    r.loaded = "\n"; // read again at the next use, even when the same file is named
}

// Scopes may nest or overlap: each one adds a hold, and the changes are written once, when the
// last one ends.
RegistrySaveScope::RegistrySaveScope() {
    Registry& r = R();
    std::lock_guard lock(r.mutex);
    ++r.holds;
}

LONG RegistrySaveScope::End() {
    // End counts only once per scope, so the destructor can call it again after an explicit call
    // without releasing another scope's hold.
    if (m_ended) return ERROR_SUCCESS;
    m_ended = true;
    Registry& r = R();
    std::lock_guard lock(r.mutex);
    return --r.holds == 0 ? SavePending(r) : ERROR_SUCCESS;
}

RegistrySaveScope::~RegistrySaveScope() {
    // The result is dropped here. A caller that needs to know whether the write succeeded must
    // call End itself.
    End();
}

std::string RegistryFile() {
    Registry& r = R();
    std::lock_guard lock(r.mutex);
    Sync(r);
    return r.file;
}

void RegistryRemapClassesRoot(HKEY root, std::string_view subKey) {
    Registry& r = R();
    std::lock_guard lock(r.mutex);
    // An empty path, a handle that is not a root, or HKEY_CLASSES_ROOT itself restores the default
    // place. The mapping is looked up at each use, so handles already open keep their old nodes.
    if (subKey.empty() || !IsRoot(root) || gx::HandleValue(root) == kFirstRoot) {
        r.classesRoot = HKEY_LOCAL_MACHINE;
        r.classesPath = "Software\\Classes";
    } else {
        r.classesRoot = root;
        r.classesPath = std::string(subKey);
    }
}

std::string RegistryExport(std::string_view key) {
    Registry& r = R();
    std::lock_guard lock(r.mutex);
    Sync(r);
    if (key.empty()) return ExportAll(r);
    // Walk refuses an empty last part, so "HKLM\Software\" would otherwise not be found.
    while (!key.empty() && key.back() == '\\')
        key.remove_suffix(1);
    auto node = ResolveText(r, key, false);
    if (!node) return {};
    std::string out = "GXREG 1\n";
    // The section paths begin with the caller's own spelling, so an export of a key under HKCR
    // names HKCR and not the place it is mapped to.
    AppendKey(out, std::string(key), *node);
    return out;
}

size_t RegistryImport(std::string_view text) {
    Registry& r = R();
    std::lock_guard lock(r.mutex);
    Sync(r);
    // The import replaces the tree rather than merging into it. The old nodes are marked before
    // ParseText drops them, so handles still open on them answer ERROR_KEY_DELETED.
    for (auto& root : r.roots)
        MarkDeleted(*root);
    return ParseText(r, text, false, {});
}

} // namespace gx

extern "C" {

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM, PHKEY result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    Registry& r = R();
    std::lock_guard lock(r.mutex);
    Sync(r);
    // A root opened without a subkey comes back as itself, with no handle allocated; RegCloseKey
    // accepts it and does nothing. For HKEY_CLASSES_ROOT this succeeds even when its mapped key
    // does not exist.
    if ((!subKey || !*subKey) && IsRoot(key)) {
        *result = key;
        return ERROR_SUCCESS;
    }
    LONG error;
    auto node = NodeOf(r, key, false, error);
    if (!node) return error;
    auto found = Walk(node, subKey ? subKey : "");
    if (!found) return ERROR_FILE_NOT_FOUND;
    *result = NewHandle(found);
    return ERROR_SUCCESS;
}

LONG RegOpenKeyA(HKEY key, LPCSTR subKey, PHKEY result) {
    return RegOpenKeyExA(key, subKey, 0, KEY_ALL_ACCESS, result);
}

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES,
                     PHKEY result, LPDWORD disposition) {
    if (!result || !subKey) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    if (!ValidName(subKey)) return ERROR_INVALID_PARAMETER;
    Registry& r = R();
    std::lock_guard lock(r.mutex);
    Sync(r);
    if (!*subKey && IsRoot(key)) {
        *result = key;
        if (disposition) *disposition = REG_OPENED_EXISTING_KEY;
        return ERROR_SUCCESS;
    }
    LONG error;
    auto node = NodeOf(r, key, true, error);
    if (!node) return error;
    bool created = false;
    auto made = CreatePath(node, subKey, &created);
    if (!made) return ERROR_INVALID_PARAMETER;
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    // `error` is still ERROR_SUCCESS from NodeOf, so opening an existing key writes nothing. When
    // the save fails, the key stays in the tree, but the caller gets the error and a null handle.
    if (created) error = Save(r);
    if (error == ERROR_SUCCESS) *result = NewHandle(made);
    return error;
}

LONG RegCreateKeyA(HKEY key, LPCSTR subKey, PHKEY result) {
    return RegCreateKeyExA(key, subKey ? subKey : "", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, result,
                           nullptr);
}

LONG RegCloseKey(HKEY key) {
    if (IsRoot(key)) return ERROR_SUCCESS;
    const uint32_t v = gx::HandleValue(key);
    Registry& r = R();
    std::lock_guard lock(r.mutex);
    // The handle is looked up directly and not through NodeOf, which would refuse a deleted key
    // and leave its handle impossible to close.
    auto* open = static_cast<OpenKey*>(gx::HandleGet(v, gx::HandleKind::RegistryKey));
    if (!open) return ERROR_INVALID_HANDLE;
    gx::HandleFree(v, gx::HandleKind::RegistryKey);
    delete open;
    return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
    Registry& r = R();
    std::lock_guard lock(r.mutex);
    Sync(r);
    LONG error;
    auto node = NodeOf(r, key, false, error);
    if (!node) return error;
    const RegValue* v = node->FindValue(name ? name : "");
    if (!v) return ERROR_FILE_NOT_FOUND;
    return CopyData(*v, type, data, size);
}

// Reads the default value of a key as text, cut at the first NUL. A key without one reads as an
// empty string of size 1, since the size includes the NUL; "ab" gives 3.
LONG RegQueryValueA(HKEY key, LPCSTR subKey, LPSTR value, PLONG size) {
    Registry& r = R();
    std::lock_guard lock(r.mutex);
    Sync(r);
    LONG error;
    auto node = NodeOf(r, key, false, error);
    if (!node) return error;
    auto found = Walk(node, subKey ? subKey : "");
    if (!found) return ERROR_FILE_NOT_FOUND;
    std::string text;
    if (const RegValue* v = found->FindValue("")) {
        if (v->type != REG_SZ && v->type != REG_EXPAND_SZ) return ERROR_INVALID_PARAMETER;
        text = v->data.substr(0, v->data.find('\0'));
    }
    if (!size) return value ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    const LONG needed = LONG(text.size() + 1);
    if (value) {
        if (*size < needed) {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        std::memcpy(value, text.c_str(), text.size() + 1);
    }
    *size = needed;
    return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
    if (!data && size) return ERROR_INVALID_PARAMETER;
    if (size > kMaxValueBytes) return ERROR_INVALID_PARAMETER;
    Registry& r = R();
    std::lock_guard lock(r.mutex);
    Sync(r);
    LONG error;
    auto node = NodeOf(r, key, true, error);
    if (!node) return error;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    // An existing value takes the new type and bytes in place, keeping its index and the spelling
    // of its name; a new one goes to the end.
    if (RegValue* v = node->FindValue(name ? name : "")) {
        v->type = type;
        v->data = std::move(bytes);
    } else {
        node->values.push_back(RegValue{name ? name : "", type, std::move(bytes)});
    }
    return Save(r);
}

LONG RegSetValueA(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD) {
    if (type != REG_SZ || !data) return ERROR_INVALID_PARAMETER;
    HKEY sub;
    // The two calls each take the lock themselves, so another thread may run in between. A new key
    // can also cause two saves, one for the key and one for the value, unless a save scope is
    // alive.
    LONG error = RegCreateKeyA(key, subKey, &sub);
    if (error != ERROR_SUCCESS) {
        if (sub) RegCloseKey(sub);
        return error;
    }
    error = RegSetValueExA(sub, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(data),
                           DWORD(std::strlen(data) + 1));
    RegCloseKey(sub);
    return error;
}

LONG RegDeleteValueA(HKEY key, LPCSTR name) {
    Registry& r = R();
    std::lock_guard lock(r.mutex);
    Sync(r);
    LONG error;
    auto node = NodeOf(r, key, false, error);
    if (!node) return error;
    auto& values = node->values;
    auto it = std::find_if(values.begin(), values.end(),
                           [&](const RegValue& v) { return EqualNoCase(v.name, name ? name : ""); });
    if (it == values.end()) return ERROR_FILE_NOT_FOUND;
    // Later values move down one index, so a caller that deletes while enumerating must ask for
    // the same index again or go from the end.
    values.erase(it);
    return Save(r);
}

LONG RegDeleteKeyA(HKEY key, LPCSTR subKey) {
    if (!subKey || !*subKey) return ERROR_INVALID_PARAMETER;
    Registry& r = R();
    std::lock_guard lock(r.mutex);
    Sync(r);
    LONG error;
    auto node = NodeOf(r, key, false, error);
    if (!node) return error;
    std::string_view path(subKey);
    const size_t sep = path.rfind('\\');
    // For "A\B\C" the parent is A\B and the leaf is C. A path ending in a backslash has an empty
    // leaf, which is not found because CreatePath makes no key with an empty name.
    auto parent = sep == std::string_view::npos ? node : Walk(node, path.substr(0, sep));
    std::string_view leaf = sep == std::string_view::npos ? path : path.substr(sep + 1);
    if (!parent) return ERROR_FILE_NOT_FOUND;
    auto it = parent->subkeys.find(leaf);
    if (it == parent->subkeys.end()) return ERROR_FILE_NOT_FOUND;
    // Subtrees are not deleted: the caller must remove the subkeys first, from the deepest up.
    if (!it->second->subkeys.empty()) return ERROR_ACCESS_DENIED;
    // Marked before the erase, which invalidates the iterator and may free the node.
    it->second->deleted = true;
    parent->EraseSubkey(it);
    return Save(r);
}

LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameChars, LPDWORD, LPSTR keyClass,
                   LPDWORD classChars, PFILETIME lastWrite) {
    Registry& r = R();
    std::lock_guard lock(r.mutex);
    Sync(r);
    LONG error;
    auto node = NodeOf(r, key, false, error);
    if (!node) return error;
    // This check keeps SubkeyAt within its range. It also precedes the test of `name`, so the end
    // of the list is reported even without a buffer.
    if (index >= node->subkeys.size()) return ERROR_NO_MORE_ITEMS;
    if (!name) return ERROR_INVALID_PARAMETER;
    auto it = node->SubkeyAt(index);
    if (keyClass && classChars && *classChars) keyClass[0] = '\0';
    if (classChars) *classChars = 0;
    if (lastWrite) *lastWrite = FILETIME{0, 0};
    return CopyName(it->second->name, name, nameChars);
}

LONG RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD nameChars) {
    // The length goes back into the local copy of `nameChars` and is lost, so the caller relies on
    // the NUL.
    return RegEnumKeyExA(key, index, name, &nameChars, nullptr, nullptr, nullptr, nullptr);
}

LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameChars, LPDWORD, LPDWORD type, LPBYTE data,
                   LPDWORD size) {
    Registry& r = R();
    std::lock_guard lock(r.mutex);
    Sync(r);
    LONG error;
    auto node = NodeOf(r, key, false, error);
    if (!node) return error;
    if (index >= node->values.size()) return ERROR_NO_MORE_ITEMS;
    if (!name) return ERROR_INVALID_PARAMETER;
    const RegValue& v = node->values[index];
    // On success `*nameChars` becomes the length without the NUL, so the caller must set it to the
    // buffer's size again before the next index. The name has already been written when the data
    // then turns out not to fit.
    error = CopyName(v.name, name, nameChars);
    if (error != ERROR_SUCCESS) return error;
    return CopyData(v, type, data, size);
}

LONG RegQueryInfoKeyA(HKEY key, LPSTR keyClass, LPDWORD classChars, LPDWORD, LPDWORD subKeys,
                      LPDWORD maxSubKeyChars, LPDWORD maxClassChars, LPDWORD values,
                      LPDWORD maxValueNameChars, LPDWORD maxValueBytes, LPDWORD securityDescriptor,
                      PFILETIME lastWrite) {
    Registry& r = R();
    std::lock_guard lock(r.mutex);
    Sync(r);
    LONG error;
    auto node = NodeOf(r, key, false, error);
    if (!node) return error;
    if (keyClass && classChars && *classChars) keyClass[0] = '\0';
    if (classChars) *classChars = 0;
    if (subKeys) *subKeys = DWORD(node->subkeys.size());
    if (maxSubKeyChars) {
        size_t m = 0;
        for (const auto& [n, sub] : node->subkeys)
            m = std::max(m, sub->name.size());
        *maxSubKeyChars = DWORD(m);
    }
    if (maxClassChars) *maxClassChars = 0;
    if (values) *values = DWORD(node->values.size());
    size_t maxName = 0, maxData = 0;
    for (const RegValue& v : node->values) {
        maxName = std::max(maxName, v.name.size());
        maxData = std::max(maxData, v.data.size());
    }
    if (maxValueNameChars) *maxValueNameChars = DWORD(maxName);
    if (maxValueBytes) *maxValueBytes = DWORD(maxData);
    if (securityDescriptor) *securityDescriptor = 0;
    if (lastWrite) *lastWrite = FILETIME{0, 0};
    return ERROR_SUCCESS;
}

} // extern "C"
