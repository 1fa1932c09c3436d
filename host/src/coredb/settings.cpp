// Settings documents: the XML defaults of a profile file, read into the INI engine's view of that file.
// A document is a `Settings` root holding `Table` elements (attribute `name`), each holding `Var`
// elements (`name`, `type` "string" or "bool") with one `UI` element (`control` one of no_edit, num,
// prop_array, rgb, switch, text, text_array) and `Value` elements. A variable becomes the key of its
// table's section; its values, joined with ",", the key's default. A key the file itself holds wins.
#include "records.h"
#include "settings.h"

#include <gxwin.h>

#include <cstring>
#include <map>
#include <mutex>

namespace {

// Keys compare without case, as the INI engine's do.
struct NoCaseLess {
    // Names that differ just in case are one key in both maps, so "Size" and "SIZE" share an entry
    // and the later write wins.
    bool operator()(const std::string& a, const std::string& b) const {
        return lstrcmpiA(a.c_str(), b.c_str()) < 0;
    }
};
using Section = std::map<std::string, std::string, NoCaseLess>;
using Document = std::map<std::string, Section, NoCaseLess>;

struct Defaults {
    // Guards both members below; the functions that read or change them hold it for the whole
    // access.
    std::mutex mutex;
    std::map<std::string, Document> byFile; // by the file's native path
    std::string defaultProfile;             // dbSetDefaultPrivateProfile
};

Defaults& D() {
    // Never deleted, so code that still runs while the process exits can use it.
    static Defaults* d = new Defaults;
    return *d;
}

// A small XML reader for the settings document: elements, attributes, text, comments, the prolog and
// character references. Linear; each element is visited once; nesting is bounded by the document's
// four levels.
class SettingsReader {
public:
    // The reader borrows the buffer, which must outlive it and needs no terminating zero, since
    // reads are checked against the end.
    SettingsReader(const char* data, size_t size) : p_(data), end_(data + size) {}

    // Fails at the first thing it does not expect and may leave `out` partly filled, so the caller
    // keeps the document only when this returns true.
    bool Read(Document& out) {
        SkipMisc();
        Tag root;
        if (!OpenTag(root) || root.name != "Settings") return false;
        if (!root.empty) {
            for (;;) {
                SkipMisc();
                // The closing tag must be tried first: CloseTag leaves the position alone when it
                // fails, while OpenTag has already consumed the '<'.
                if (CloseTag("Settings")) break;
                Tag table;
                if (!OpenTag(table) || table.name != "Table") return false;
                const std::string* name = table.Attr("name");
                if (!name || name->empty()) return false;
                // A second table of the same name adds to the first one's section, and an empty
                // table still leaves an empty section.
                Section& section = out[*name];
                if (!table.empty && !ReadTable(section)) return false;
            }
        }
        SkipMisc();
        // Only blanks, comments and processing instructions may follow the root; other trailing
        // bytes fail the document.
        return p_ == end_;
    }

private:
    struct Tag {
        std::string name;
        std::vector<std::pair<std::string, std::string>> attrs;
        bool empty = false; // <x/>
        // Null when the attribute is absent; of duplicates the first wins. Names are compared with
        // case, and the pointer lives only as long as the tag.
        const std::string* Attr(const char* n) const {
            for (const auto& [k, v] : attrs)
                if (k == n) return &v;
            return nullptr;
        }
    };

    // Reads variables up to and including the table's closing tag. False makes the whole document
    // fail, not just this table.
    bool ReadTable(Section& section) {
        for (;;) {
            SkipMisc();
            if (CloseTag("Table")) return true;
            Tag var;
            if (!OpenTag(var) || var.name != "Var") return false;
            const std::string* name = var.Attr("name");
            const std::string* type = var.Attr("type");
            // The type is checked but not kept: a "bool" default is stored as its text, like a
            // "string".
            if (!name || name->empty() || !type || (*type != "string" && *type != "bool")) return false;
            std::string value;
            // `first` tells "no value yet" from an empty first value: `<Value/>` followed by
            // `<Value>a</Value>` gives ",a", not "a".
            bool first = true, ui = false;
            if (!var.empty) {
                for (;;) {
                    SkipMisc();
                    if (CloseTag("Var")) break;
                    Tag child;
                    if (!OpenTag(child)) return false;
                    if (child.name == "UI") {
                        const std::string* control = child.Attr("control");
                        // A second UI element is refused here, a missing one after the loop.
                        if (ui || !control || !KnownControl(*control)) return false;
                        ui = true;
                        // The element's text is dropped, though a malformed reference in it still
                        // fails the document, as does a nested element, because the closing tag is
                        // then not next.
                        if (!child.empty && (!SkipText() || !CloseTag("UI"))) return false;
                    } else if (child.name == "Value") {
                        std::string text;
                        if (!child.empty && (!Text(text) || !CloseTag("Value"))) return false;
                        if (!first) value += ',';
                        value += text;
                        first = false;
                    } else {
                        return false;
                    }
                }
            }
            // A self-closed Var fails here too, since it has no room for the UI element.
            if (!ui) return false;
            // A repeated variable replaces the earlier default instead of joining it. One without
            // Value elements gets an empty default, which SettingsDefault still reports as found.
            section[*name] = value;
        }
    }

    static bool KnownControl(const std::string& c) {
        static const char* const kControls[] = {"no_edit", "num",  "prop_array", "rgb",
                                                "switch",  "text", "text_array"};
        for (const char* k : kControls)
            if (c == k) return true;
        return false;
    }

    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    static bool IsNameChar(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-' || c == '.' || c == ':';
    }
    bool Starts(const char* s) const {
        const size_t n = std::strlen(s);
        return size_t(end_ - p_) >= n && std::memcmp(p_, s, n) == 0;
    }
    // Skips blanks, comments and processing instructions (the prolog).
    void SkipMisc() {
        // Loops because blanks, comments and instructions may follow one another in any order.
        for (;;) {
            while (p_ < end_ && IsSpace(*p_))
                ++p_;
            const char* close = nullptr;
            if (Starts("<!--"))
                close = "-->";
            else if (Starts("<?"))
                close = "?>";
            else
                return;
            const std::string_view rest(p_, size_t(end_ - p_));
            // The search starts after the two opening characters, so the '?' of "<?" cannot double
            // as the start of "?>". An item that never closes takes the rest of the input.
            const size_t at = rest.find(close, 2);
            p_ = at == std::string_view::npos ? end_ : p_ + at + std::strlen(close);
        }
    }
    bool Name(std::string& out) {
        const char* start = p_;
        while (p_ < end_ && IsNameChar(*p_))
            ++p_;
        out.assign(start, size_t(p_ - start));
        return !out.empty();
    }
    // Text up to the next '<', with its references resolved (Latin-1 characters kept as bytes).
    bool Text(std::string& out) {
        // Stops in front of '<' without consuming it, or at the end of the buffer; the caller
        // decides whether that is a proper place to stop.
        while (p_ < end_ && *p_ != '<') {
            if (*p_ != '&') {
                out += *p_++;
                continue;
            }
            const std::string_view rest(p_, size_t(end_ - p_));
            const size_t semi = rest.find(';');
            // At most nine characters may stand between '&' and ';'. That also keeps the number
            // below from overflowing: eight decimal or seven hexadecimal digits fit in 32 bits.
            if (semi == std::string_view::npos || semi > 10) return false;
            const std::string_view ref = rest.substr(1, semi - 1);
            if (ref == "amp")
                out += '&';
            else if (ref == "lt")
                out += '<';
            else if (ref == "gt")
                out += '>';
            else if (ref == "quot")
                out += '"';
            else if (ref == "apos")
                out += '\'';
            else if (ref.size() > 1 && ref[0] == '#') {
                // Only a lowercase x marks hexadecimal; with "#X41" the X is taken as a decimal
                // digit and refused.
                const bool hex = ref[1] == 'x';
                unsigned long v = 0;
                const std::string_view digits = ref.substr(hex ? 2 : 1);
                if (digits.empty()) return false;
                for (char c : digits) {
                    const int d = (c >= '0' && c <= '9')             ? c - '0'
                                  : hex && (c >= 'a' && c <= 'f') ? c - 'a' + 10
                                  : hex && (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                                  : -1;
                    if (d < 0) return false;
                    // For "&#xE9;" this goes 14, then 14 * 16 + 9 = 233, which is stored as one
                    // byte; "&#256;" is refused below.
                    v = v * (hex ? 16 : 10) + unsigned(d);
                }
                if (v == 0 || v > 0xFF) return false; // the INI engine holds bytes
                out += char(v);
            } else {
                return false;
            }
            p_ += semi + 1;
        }
        return true;
    }
    bool SkipText() {
        std::string ignored;
        return Text(ignored);
    }
    // On success the position is just after the closing quote, which must be the same character as
    // the opening one.
    bool AttrValue(std::string& out) {
        if (p_ >= end_ || (*p_ != '"' && *p_ != '\'')) return false;
        const char quote = *p_++;
        while (p_ < end_ && *p_ != quote) {
            if (*p_ == '<') return false;
            if (*p_ == '&') {
                // References inside attributes: resolved by the text reader up to the quote.
                std::string part;
                // With "a&amp;b" the loop copies the a, and a second reader limited to the text
                // before the quote turns "&amp;b" into "&b". Everything up to the quote is then
                // done, hence the break.
                const char* stop = p_;
                while (stop < end_ && *stop != quote)
                    ++stop;
                SettingsReader sub(p_, size_t(stop - p_));
                // Text also returns true when it stops at '<', so the end check is what refuses
                // that character here.
                if (!sub.Text(part) || sub.p_ != sub.end_) return false;
                out += part;
                p_ = stop;
                break;
            }
            out += *p_++;
        }
        if (p_ >= end_) return false;
        ++p_;
        return true;
    }
    // Reads one start tag with its attributes. A failure may leave the position inside the tag, so
    // callers must give up instead of trying something else.
    bool OpenTag(Tag& tag) {
        if (p_ >= end_ || *p_ != '<') return false;
        ++p_;
        if (!Name(tag.name)) return false;
        for (;;) {
            const char* before = p_;
            while (p_ < end_ && IsSpace(*p_))
                ++p_;
            if (p_ >= end_) return false;
            if (*p_ == '>') {
                ++p_;
                return true;
            }
            if (*p_ == '/') {
                if (p_ + 1 >= end_ || p_[1] != '>') return false;
                p_ += 2;
                // No closing tag follows a self-closed element, so callers must check this before
                // looking for one.
                tag.empty = true;
                return true;
            }
            // Refuses `name="a"type="b"`: no blank was skipped since the last value, so the
            // position has not moved.
            if (p_ == before) return false; // attributes are separated by blanks
            std::string name, value;
            if (!Name(name)) return false;
            while (p_ < end_ && IsSpace(*p_))
                ++p_;
            if (p_ >= end_ || *p_ != '=') return false;
            ++p_;
            while (p_ < end_ && IsSpace(*p_))
                ++p_;
            if (!AttrValue(value)) return false;
            tag.attrs.emplace_back(std::move(name), std::move(value));
        }
    }
    bool CloseTag(const char* name) {
        const size_t n = std::strlen(name);
        // The three extra characters are "</" and ">". A longer name such as "Tables" passes the
        // comparison for "Table" but fails below, where 's' stands instead of '>'.
        if (size_t(end_ - p_) < n + 3 || p_[0] != '<' || p_[1] != '/' || std::memcmp(p_ + 2, name, n) != 0)
            return false;
        const char* q = p_ + 2 + n;
        while (q < end_ && IsSpace(*q))
            ++q;
        if (q >= end_ || *q != '>') return false;
        p_ = q + 1;
        return true;
    }

    const char* p_;
    const char* end_;
};

// Loading and lookup both build their key here, so they must keep using it to meet at the same
// entry.
std::string FileKey(const char* file) {
    return gx::ToNativePath(file ? file : "");
}

} // namespace

namespace hostdb {

// `value` is written only on success, so a caller may preset it with a fallback.
bool SettingsDefault(const std::string& file, const char* section, const char* key, std::string& value) {
    if (!section || !key) return false;
    Defaults& d = D();
    std::lock_guard lock(d.mutex);
    auto f = d.byFile.find(FileKey(file.c_str()));
    if (f == d.byFile.end()) return false;
    auto s = f->second.find(section);
    if (s == f->second.end()) return false;
    auto k = s->second.find(key);
    if (k == s->second.end()) return false;
    value = k->second;
    return true;
}

// Returns a copy made under the lock, so no reference to the guarded string escapes.
std::string DefaultProfile() {
    Defaults& d = D();
    std::lock_guard lock(d.mutex);
    return d.defaultProfile;
}

} // namespace hostdb

extern "C" {

BOOL dbLoadPrivateProfile(const void* data, DWORD size, const char* file) {
    if (!data || !file || !*file || hostdb::FailsNow("dbLoadPrivateProfile")) return FALSE;
    Document doc;
    // Parsing happens before the lock is taken and into a local document, so a malformed one
    // leaves the file's earlier defaults in force.
    if (!SettingsReader(static_cast<const char*>(data), size).Read(doc)) return FALSE;
    Defaults& d = D();
    std::lock_guard lock(d.mutex);
    // Loading again for the same file replaces all of its defaults; nothing is merged.
    d.byFile[FileKey(file)] = std::move(doc);
    return TRUE;
}

// Drops the defaults of every file, whatever the argument; the default profile name stays set.
void dbUnloadPrivateProfile(int) {
    Defaults& d = D();
    std::lock_guard lock(d.mutex);
    d.byFile.clear();
}

// Null clears the name, which DefaultProfile then returns as empty. The other two arguments are
// not used.
void dbSetDefaultPrivateProfile(const char* file, int, void*) {
    Defaults& d = D();
    std::lock_guard lock(d.mutex);
    d.defaultProfile = file ? file : "";
}

} // extern "C"
