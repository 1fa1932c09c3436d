// Private profiles: the one INI engine of the project, over real files.
//
// A file is read whole and split into lines in one pass; lookups walk the lines. Sections of the same
// name (compared case-insensitively) count as one, in file order; the first of duplicate keys wins.
// Writing edits the lines that change, copies every other byte as it was (comments, blank lines, line
// ends), and replaces the file through a temporary file and a rename.
#include "gxoutputfile.h"
#include "gxprofile.h"
#include "gxwin.h"
#include "internal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

using gx::detail::EqualNoCase;
using gx::detail::FoldCase;

namespace {

enum class Kind : uint8_t { Blank, Comment, Section, Key, Other };

struct Line {
    size_t begin; // first byte of the line
    size_t next;  // first byte of the next line (after the line end)
    Kind kind;
    std::string_view text;  // the line without its end, trimmed
    std::string_view name;  // section name or key, trimmed
    std::string_view value; // value, trimmed (keys only)
};

struct Ini {
    std::string text;
    std::vector<Line> lines;
    bool exists = false;
    const char* eol = "\n"; // the file's own line end, for lines that are added
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// Surrounding blanks, then one pair of matching quotes, go.
std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

void Parse(Ini& ini) {
    const std::string& t = ini.text;
    size_t n = t.size();
    size_t pos = 0;
    bool eolKnown = false;
    // A UTF-8 byte-order mark is not part of the first line's text.
    size_t skip = t.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (pos < n) {
        // A line ends at a line feed, a carriage return and line feed, or a carriage return alone: no
        // value holds either character, as none can be written.
        size_t end = t.find_first_of("\r\n", pos);
        const bool eol = end != std::string::npos;
        if (!eol) end = n;
        const bool crlf = eol && t[end] == '\r' && end + 1 < n && t[end + 1] == '\n';
        size_t next = eol ? end + (crlf ? 2 : 1) : n;
        size_t textEnd = end;
        if (eol && !eolKnown) {
            ini.eol = crlf ? "\r\n" : "\n";
            eolKnown = true;
        }
        size_t textBegin = pos + skip;
        skip = 0;
        Line line{pos, next, Kind::Blank, Trim(std::string_view(t).substr(textBegin, textEnd - textBegin)),
                  {},  {}};
        std::string_view s = line.text;
        if (s.empty()) {
            line.kind = Kind::Blank;
        } else if (s[0] == ';') {
            line.kind = Kind::Comment;
        } else if (s[0] == '[') {
            line.kind = Kind::Section;
            size_t close = s.find(']');
            line.name =
                Trim(s.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        } else if (size_t eq = s.find('='); eq != std::string_view::npos) {
            line.kind = Kind::Key;
            line.name = Trim(s.substr(0, eq));
            line.value = Trim(s.substr(eq + 1));
        } else {
            line.kind = Kind::Other;
        }
        ini.lines.push_back(line);
        pos = next;
    }
}

// Saves of profile files by this process: a read scope's parse is good until the next one.
std::atomic<uint64_t> g_saves{0};

// Reads and splits the file; false when there is no such file.
bool Load(const char* fileName, Ini& ini) {
    if (!fileName) return false;
    std::string path = gx::ToNativePath(fileName);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    ini.text.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < ini.text.size()) {
        ssize_t r = ::read(fd, ini.text.data() + got, ini.text.size() - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    ::close(fd);
    ini.text.resize(got);
    ini.exists = true;
    ini.lines.reserve(got / 16 + 1);
    Parse(ini);
    return true;
}

// The parse a read scope keeps: the last file its thread read.
struct ReadCache {
    int depth = 0;
    bool valid = false;
    bool exists = false;
    uint64_t saves = 0;
    std::string path;
    Ini ini;
};
thread_local ReadCache t_reads;

// The file's lines for a reader: read into `own`, or within a read scope the thread's parse of it,
// read again only when another file is asked for or a profile was saved since. `exists` as Load.
const Ini& ReadIni(const char* fileName, Ini& own, bool& exists) {
    ReadCache& c = t_reads;
    if (c.depth == 0 || !fileName) {
        exists = Load(fileName, own);
        return own;
    }
    std::string path = gx::ToNativePath(fileName);
    const uint64_t saves = g_saves.load();
    if (!c.valid || c.saves != saves || c.path != path) {
        c.ini = Ini{};
        c.exists = Load(fileName, c.ini);
        c.path = std::move(path);
        c.saves = saves;
        c.valid = true;
    }
    exists = c.exists;
    return c.ini;
}

// Walks the lines of every occurrence of a section (not its header): fn(index, line).
template <class Fn>
void ForEachInSection(const Ini& ini, std::string_view section, Fn fn) {
    bool in = false;
    for (size_t i = 0; i < ini.lines.size(); ++i) {
        const Line& line = ini.lines[i];
        if (line.kind == Kind::Section)
            in = EqualNoCase(line.name, section);
        else if (in)
            fn(i, line);
    }
}

bool HasSection(const Ini& ini, std::string_view section) {
    for (const Line& line : ini.lines)
        if (line.kind == Kind::Section && EqualNoCase(line.name, section)) return true;
    return false;
}

const Line* FindKey(const Ini& ini, std::string_view section, std::string_view key) {
    const Line* found = nullptr;
    ForEachInSection(ini, section, [&](size_t, const Line& line) {
        if (!found && line.kind == Kind::Key && EqualNoCase(line.name, key)) found = &line;
    });
    return found;
}

// A double-NUL-terminated list written with Windows' truncation: what does not fit is cut at
// size - 2 characters, followed by two NULs, and the result is size - 2.
struct ListWriter {
    char* buf;
    size_t size;
    size_t pos = 0;
    bool truncated = false;

    void put(char c) {
        if (pos + 1 < size)
            buf[pos++] = c;
        else
            truncated = true;
    }
    void append(std::string_view s) {
        for (char c : s)
            put(c);
    }
    void item(std::string_view s) {
        append(s);
        put('\0');
    }
    DWORD finish() {
        if (truncated) {
            if (size < 2) {
                buf[0] = '\0';
                return 0;
            }
            buf[size - 2] = buf[size - 1] = '\0';
            SetLastError(ERROR_MORE_DATA);
            return static_cast<DWORD>(size - 2);
        }
        buf[pos] = '\0';
        if (pos == 0 && size >= 2) buf[1] = '\0';
        return static_cast<DWORD>(pos);
    }
};

// Names once each, in file order, the first spelling kept.
struct Unique {
    std::unordered_set<std::string> seen;
    bool first(std::string_view name) {
        std::string key(name);
        for (char& c : key)
            c = static_cast<char>(FoldCase(c));
        return seen.insert(std::move(key)).second;
    }
};

DWORD CopyValue(std::string_view v, LPSTR out, DWORD size) {
    size_t n = v.size();
    if (n >= size) {
        n = size - 1;
        SetLastError(ERROR_MORE_DATA);
    }
    std::memcpy(out, v.data(), n);
    out[n] = '\0';
    return static_cast<DWORD>(n);
}

std::mutex& LazyFoldersMutex() {
    static std::mutex m;
    return m;
}
std::unordered_set<std::string>& LazyFolders() {
    static std::unordered_set<std::string> folders;
    return folders;
}

std::string WithoutTrailingSlashes(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

// Creates the folder of `path` when it is missing and is a registered folder.
void CreateRegisteredFolder(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return;
    const std::string dir = WithoutTrailingSlashes(path.substr(0, slash));
    struct stat st;
    if (::stat(dir.c_str(), &st) == 0) return;
    {
        std::lock_guard lock(LazyFoldersMutex());
        if (!LazyFolders().count(dir)) return;
    }
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
}

// Writes the file through a temporary file beside it and a rename, keeping its permissions.
DWORD SaveAtomically(const std::string& fileName, const std::string& data) {
    // Counted once the file is what it will be (or the save failed): a read scope reads it again.
    struct Counted {
        ~Counted() { g_saves.fetch_add(1); }
    } counted;
    CreateRegisteredFolder(fileName);
    // Settings live in regular files: a device or a folder by that name is refused, not written.
    struct stat st;
    if (::stat(fileName.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return ERROR_ACCESS_DENIED;
    if (gx::WriteWholeFile(fileName, data, nullptr, gx::Durability::Cached)) return ERROR_SUCCESS;
    return errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED;
}

// Names and values that would not read back as written: a line end anywhere, a ']' in a section
// name, an '=' in a key, a key that would read as a section or a comment.
bool ValidName(std::string_view s) {
    return s.find_first_of("\r\n") == std::string_view::npos;
}

bool ValidWrite(LPCSTR section, LPCSTR key, LPCSTR value) {
    std::string_view sec = section;
    if (!ValidName(sec) || sec.find(']') != std::string_view::npos) return false;
    if (key) {
        std::string_view k = Trim(key);
        if (!ValidName(k) || k.find('=') != std::string_view::npos) return false;
        if (!k.empty() && (k[0] == '[' || k[0] == ';')) return false;
    }
    return !value || ValidName(value);
}

std::mutex& WriteMutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}

} // namespace

namespace gx {

bool IniSectionExists(std::string_view file, std::string_view section) {
    Ini own;
    bool exists = false;
    const Ini& ini = ReadIni(std::string(file).c_str(), own, exists);
    return exists && HasSection(ini, section);
}

ProfileReadScope::ProfileReadScope() {
    ++t_reads.depth;
}

ProfileReadScope::~ProfileReadScope() {
    if (--t_reads.depth == 0) {
        t_reads.valid = false;
        t_reads.path = std::string();
        t_reads.ini = Ini{};
    }
}

} // namespace gx

extern "C" {

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR returned, DWORD size,
                               LPCSTR fileName) {
    if (!returned || size == 0) return 0;
    Ini own;
    bool exists = false;
    const Ini& ini = ReadIni(fileName, own, exists);
    SetLastError(exists ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
    if (!section) {
        ListWriter list{returned, size};
        Unique unique;
        for (const Line& line : ini.lines)
            if (line.kind == Kind::Section && unique.first(line.name)) list.item(line.name);
        return list.finish();
    }
    if (!key) {
        ListWriter list{returned, size};
        Unique unique;
        ForEachInSection(ini, section, [&](size_t, const Line& line) {
            if (line.kind == Kind::Key && unique.first(line.name)) list.item(line.name);
        });
        return list.finish();
    }
    if (const Line* line = FindKey(ini, section, key)) return CopyValue(Unquote(line->value), returned, size);
    if (exists) SetLastError(ERROR_FILE_NOT_FOUND);
    // Windows drops trailing blanks of the default.
    std::string_view def = defaultValue ? defaultValue : "";
    while (!def.empty() && IsBlank(def.back()))
        def.remove_suffix(1);
    return CopyValue(def, returned, size);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName) {
    if (!section || !key) return static_cast<UINT>(defaultValue);
    Ini own;
    bool exists = false;
    const Ini& ini = ReadIni(fileName, own, exists);
    if (!exists) return static_cast<UINT>(defaultValue);
    const Line* line = FindKey(ini, section, key);
    if (!line) return static_cast<UINT>(defaultValue);
    std::string_view v = Unquote(line->value);
    size_t i = 0;
    bool negative = false;
    if (i < v.size() && (v[i] == '-' || v[i] == '+')) negative = v[i++] == '-';
    uint32_t result = 0;
    size_t digits = 0;
    if (v.size() - i > 2 && v[i] == '0' && (v[i + 1] == 'x' || v[i + 1] == 'X') &&
        std::isxdigit(static_cast<unsigned char>(v[i + 2]))) {
        for (i += 2; i < v.size() && std::isxdigit(static_cast<unsigned char>(v[i])); ++i, ++digits) {
            char c = v[i];
            unsigned d = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
            result = result * 16 + d;
        }
    } else {
        for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i, ++digits)
            result = result * 10 + (v[i] - '0');
    }
    if (digits == 0) return static_cast<UINT>(defaultValue);
    return negative ? 0u - result : result;
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
    if (!fileName || !section) {
        // All null asks to flush a cache; there is none.
        if (!section && !key && !value) return TRUE;
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!ValidWrite(section, key, value)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard lock(WriteMutex());
    std::string path = gx::ToNativePath(fileName);
    Ini ini;
    Load(path.c_str(), ini);
    const std::string& t = ini.text;
    std::string out;
    out.reserve(t.size() + 64);
    bool changed = false;

    if (!key || !value) {
        // Delete the section's lines (header included), or the key's lines, in every occurrence.
        bool in = false;
        for (const Line& line : ini.lines) {
            bool drop;
            if (line.kind == Kind::Section) {
                in = EqualNoCase(line.name, section);
                drop = in && !key;
            } else {
                drop = in && (!key || (line.kind == Kind::Key && EqualNoCase(line.name, Trim(key))));
            }
            if (drop)
                changed = true;
            else
                out.append(t, line.begin, line.next - line.begin);
        }
    } else {
        std::string_view k = Trim(key);
        const Line* keyLine = FindKey(ini, section, k);
        if (keyLine) {
            // Rewrite the line in place, keeping the key's spelling and the line end.
            if (keyLine->value != value) {
                size_t textEnd = keyLine->next;
                while (textEnd > keyLine->begin && (t[textEnd - 1] == '\n' || t[textEnd - 1] == '\r'))
                    --textEnd;
                out.append(t, 0, keyLine->begin);
                out.append(keyLine->name).append("=").append(value);
                out.append(t, textEnd, std::string::npos);
                changed = true;
            }
        } else {
            // After the last key (or other line) of the section's first occurrence, else at the end.
            const Line* after = nullptr;
            bool in = false, seen = false;
            for (const Line& line : ini.lines) {
                if (line.kind == Kind::Section) {
                    if (in) break;
                    in = !seen && EqualNoCase(line.name, section);
                    if (in) {
                        seen = true;
                        after = &line;
                    }
                } else if (in && (line.kind == Kind::Key || line.kind == Kind::Other)) {
                    after = &line;
                }
            }
            std::string entry = std::string(k) + "=" + value + ini.eol;
            if (after) {
                out.append(t, 0, after->next);
                if (after->next == t.size() && !t.empty() && t.back() != '\n') out.append(ini.eol);
                out.append(entry);
                out.append(t, after->next, std::string::npos);
            } else {
                out = t;
                if (!out.empty() && out.back() != '\n') out.append(ini.eol);
                if (!ini.lines.empty() && ini.lines.back().kind != Kind::Blank) out.append(ini.eol);
                out.append("[").append(section).append("]").append(ini.eol).append(entry);
            }
            changed = true;
        }
    }
    if (!changed) return TRUE;
    DWORD error = SaveAtomically(path, out);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR returned, DWORD size, LPCSTR fileName) {
    if (!returned || size == 0) return 0;
    Ini own;
    bool exists = false;
    const Ini& ini = ReadIni(fileName, own, exists);
    SetLastError(exists ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
    ListWriter list{returned, size};
    if (section) {
        ForEachInSection(ini, section, [&](size_t, const Line& line) {
            if (line.kind == Kind::Key) {
                list.append(line.name);
                list.put('=');
                list.item(line.value);
            } else if (line.kind == Kind::Other) {
                list.item(line.text);
            }
        });
    }
    return list.finish();
}

DWORD GetPrivateProfileSectionNamesA(LPSTR returned, DWORD size, LPCSTR fileName) {
    return GetPrivateProfileStringA(nullptr, nullptr, nullptr, returned, size, fileName);
}

} // extern "C"

namespace gx {

void CreateFolderOnWrite(std::string_view dir) {
    std::lock_guard lock(LazyFoldersMutex());
    LazyFolders().insert(WithoutTrailingSlashes(ToNativePath(dir)));
}

} // namespace gx

namespace gx::detail {

DWORD SaveFileAtomically(const std::string& path, const std::string& data) {
    return SaveAtomically(path, data);
}

} // namespace gx::detail

namespace gx::detail {

void MakeRegisteredFolder(const std::string& path) {
    CreateRegisteredFolder(path);
}

} // namespace gx::detail

// ---- many keys at once --------------------------------------------------------------------------

namespace {

std::string Folded(std::string_view s) {
    std::string k(s);
    for (char& c : k)
        c = static_cast<char>(FoldCase(c));
    return k;
}

// What a batch does to one key of a section.
struct BatchKey {
    std::string section; // spelling of the first write, for a new section
    std::string key;     // trimmed spelling of the write that added it
    std::string value;
    bool inFile = false;   // the file has the key
    bool dropped = false;  // its lines are removed
    bool replaced = false; // its first line gets `value`
    bool appended = false; // a new line with `value`
    size_t order = 0;      // of appended keys
};

} // namespace

namespace gx {

BOOL WritePrivateProfileStrings(const char* fileName, const std::vector<ProfileWrite>& writes) {
    if (!fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard lock(WriteMutex());
    const std::string path = ToNativePath(fileName);
    Ini ini;
    Load(path.c_str(), ini);
    const std::string& t = ini.text;

    // Where the file's keys are, and after which line a section's new keys go (the last key or
    // other line of its first occurrence, else its header).
    std::unordered_map<std::string, std::vector<size_t>> keyLines;
    std::unordered_map<std::string, size_t> sectionAfter;
    {
        std::string current;
        bool in = false, first = false;
        for (size_t i = 0; i < ini.lines.size(); ++i) {
            const Line& line = ini.lines[i];
            if (line.kind == Kind::Section) {
                current = Folded(line.name);
                in = true;
                first = sectionAfter.emplace(current, i).second;
            } else if (in) {
                if (line.kind == Kind::Key) keyLines[current + '\n' + Folded(line.name)].push_back(i);
                if (first && (line.kind == Kind::Key || line.kind == Kind::Other)) sectionAfter[current] = i;
            }
        }
    }

    std::unordered_map<std::string, BatchKey> keys;
    size_t appendedCount = 0;
    bool changed = false;
    for (const ProfileWrite& w : writes) {
        if (!ValidWrite(w.section.c_str(), w.key.c_str(), w.remove ? nullptr : w.value.c_str())) continue;
        const std::string_view trimmed = Trim(w.key);
        const std::string id = Folded(w.section) + '\n' + Folded(trimmed);
        auto [it, fresh] = keys.try_emplace(id);
        BatchKey& k = it->second;
        if (fresh) k.inFile = keyLines.count(id) != 0;
        if (w.remove) {
            if (k.inFile && !k.dropped) k.dropped = changed = true;
            if (k.appended) {
                k.appended = false;
                changed = true;
            }
            continue;
        }
        if (k.inFile && !k.dropped) {
            const std::string_view now = k.replaced ? std::string_view(k.value) : ini.lines[keyLines[id][0]].value;
            if (now != w.value) {
                k.replaced = changed = true;
                k.value = w.value;
            }
        } else if (k.appended) {
            k.value = w.value;
        } else {
            k.appended = changed = true;
            k.order = appendedCount++;
            k.section = w.section;
            k.key = std::string(trimmed);
            k.value = w.value;
        }
    }
    if (!changed) return TRUE;

    // The new keys by section, in the order they were added.
    std::unordered_map<std::string, std::vector<const BatchKey*>> added;
    std::vector<std::string> newSections;
    {
        std::vector<std::pair<const std::string*, const BatchKey*>> order(appendedCount);
        for (const auto& [id, k] : keys)
            if (k.appended) order[k.order] = {&id, &k};
        for (const auto& [id, k] : order) {
            if (!k) continue;
            const std::string section = id->substr(0, id->find('\n'));
            std::vector<const BatchKey*>& list = added[section];
            if (list.empty() && !sectionAfter.count(section)) newSections.push_back(section);
            list.push_back(k);
        }
    }
    auto appendKeys = [&](std::string& out, const std::vector<const BatchKey*>& list) {
        for (const BatchKey* k : list)
            out.append(k->key).append("=").append(k->value).append(ini.eol);
    };

    std::string out;
    out.reserve(t.size() + 64 * appendedCount + 64);
    std::string current;
    bool in = false;
    for (size_t i = 0; i < ini.lines.size(); ++i) {
        const Line& line = ini.lines[i];
        if (line.kind == Kind::Section) {
            current = Folded(line.name);
            in = true;
        }
        bool copy = true;
        if (in && line.kind == Kind::Key) {
            const std::string id = current + '\n' + Folded(line.name);
            auto it = keys.find(id);
            if (it != keys.end() && it->second.dropped) {
                copy = false;
            } else if (it != keys.end() && it->second.replaced && keyLines[id][0] == i) {
                size_t textEnd = line.next;
                while (textEnd > line.begin && (t[textEnd - 1] == '\n' || t[textEnd - 1] == '\r'))
                    --textEnd;
                out.append(line.name).append("=").append(it->second.value);
                out.append(t, textEnd, line.next - textEnd);
                copy = false;
            }
        }
        if (copy) out.append(t, line.begin, line.next - line.begin);
        if (in) {
            auto after = sectionAfter.find(current);
            auto list = added.find(current);
            if (after != sectionAfter.end() && after->second == i && list != added.end()) {
                if (line.next == t.size() && !out.empty() && out.back() != '\n') out.append(ini.eol);
                appendKeys(out, list->second);
            }
        }
    }
    bool lastBlank = !ini.lines.empty() && ini.lines.back().kind == Kind::Blank;
    for (const std::string& section : newSections) {
        const std::vector<const BatchKey*>& list = added[section];
        if (!out.empty() && out.back() != '\n') out.append(ini.eol);
        if (!out.empty() && !lastBlank) out.append(ini.eol);
        out.append("[").append(list.front()->section).append("]").append(ini.eol);
        appendKeys(out, list);
        lastBlank = false;
    }
    const DWORD error = SaveAtomically(path, out);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

} // namespace gx
