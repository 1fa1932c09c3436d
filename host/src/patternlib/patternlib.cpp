// The hatch-pattern file library: a streaming reader of .pat files that adds one hatch-pattern brush
// style per pattern. The file is read in blocks, a line at a time; a line longer than ACPF_MAX_LINE is
// refused without being kept, so time and memory follow the file's bytes whatever they hold.
#include "patternlib.h"

#include "coredb/styles.h"
#include "gxwin.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

// Turns the patterns of an opened .pat file into hatch brush styles of a table, and keeps count of
// what it refuses. acpfOpen wraps a regular file in a handle; acpfLoad runs one Loader over it
// from the start, and can be repeated. Blocks are joined to lines, a header line opens a pattern,
// the lines after it add families, and the next header or the end of the file turns what was
// collected into a style. The refusal text lives in the handle, so a result's report pointer ends
// with the next load or acpfClose.
struct AcpfFileStruct {
    FILE* file = nullptr;
    std::string report;
};

namespace patternlib {

constexpr size_t kReportedRefusals = 100;
constexpr size_t kBlock = 1 << 16;
// The numbers a family line must have before its dashes: angle, origin x and y, delta-x, delta-y.
constexpr int kFamilyFields = 5;

// '\r' counts as blank, so lines ending in CR LF lose the CR in Trim; '\n' never gets here, as
// Read splits on it.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// A number as the files write it ("45", "-0.5", ".25", "+1e-3"); false for anything else, or one that
// is not finite.
bool ParseNumber(std::string_view s, double& value) {
    s = Trim(s);
    // from_chars takes no leading '+', so it is dropped here; a second sign is refused, or "+-5"
    // would pass as -5.
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && (s.front() == '+' || s.front() == '-')) return false;
    }
    if (s.empty()) return false;
    const char* end = s.data() + s.size();
    const auto [ptr, ec] = std::from_chars(s.data(), end, value, std::chars_format::general);
    // The whole text must be used up ("45abc" stops early and fails), and isfinite turns away the
    // "inf" and "nan" that from_chars accepts.
    return ec == std::errc() && ptr == end && std::isfinite(value);
}

// The name cut to ACPF_MAX_NAME bytes on the start of a UTF-8 character.
void CutName(std::string& name) {
    if (name.size() <= size_t(ACPF_MAX_NAME)) return;
    size_t cut = ACPF_MAX_NAME;
    // name[cut] is the first byte dropped. While it is a continuation byte the cut would split a
    // character, so it moves back to that character's lead byte and drops the character whole.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    name.resize(cut);
}

// One load of a file into a table.
class Loader {
public:
    // The report is held by reference and must outlive the loader; prefix and suffix are copied.
    Loader(TableStruct* table, std::string_view prefix, std::string_view suffix, std::string& report)
        : table_(table), prefix_(prefix), suffix_(suffix), report_(report) {
        report_.clear();
        line_.reserve(256);
    }

    // Reads the file from its start; false when reading failed.
    bool Read(FILE* file) {
        std::rewind(file);
        std::vector<char> block(kBlock);
        bool first = true;
        size_t n;
        while ((n = std::fread(block.data(), 1, block.size(), file)) > 0) {
            std::string_view data(block.data(), n);
            if (first && data.size() >= 3 && data.substr(0, 3) == "\xEF\xBB\xBF") data.remove_prefix(3);
            first = false;
            while (!data.empty()) {
                const size_t end = data.find('\n');
                Take(data.substr(0, end));
                // A rest without a newline stays in line_, and the next block's first piece is
                // appended to it.
                if (end == std::string_view::npos) break;
                EndLine();
                data.remove_prefix(end + 1);
            }
        }
        const bool ok = !std::ferror(file);
        // The last line may lack its newline, and must be taken before EndPattern closes the last
        // pattern. Both also run after a read error, so a failed load can still have added styles.
        if (!line_.empty() || tooLong_) EndLine();
        EndPattern();
        if (overflow_) report_ += "... and " + std::to_string(overflow_) + " more refusals\n";
        return ok;
    }

    int Added() const { return added_; }
    int Refused() const { return refused_; }
    long FirstRefused() const { return firstRefused_; }

private:
    enum class State { BeforeFirst, Collecting, Skipping };
    // The dashes of a family are dashCount values from index dashAt of dashes_; an index stays
    // good when that vector grows, a pointer would not.
    struct Family {
        double values[kFamilyFields];
        size_t dashAt;
        int dashCount;
    };

    void Take(std::string_view part) {
        if (tooLong_) return;
        // A line of exactly ACPF_MAX_LINE bytes still passes; blanks and a '\r' count towards it.
        if (line_.size() + part.size() > size_t(ACPF_MAX_LINE)) {
            // Only its start is kept, to tell a header from a line family.
            const std::string kept = line_ + std::string(part.substr(0, 64));
            const std::string_view start = Trim(kept);
            tooLongHeader_ = !start.empty() && start.front() == '*';
            tooLong_ = true;
            line_.clear();
            return;
        }
        line_.append(part);
    }

    void EndLine() {
        ++lineNo_;
        if (tooLong_) {
            // An overlong header still ends the pattern before it, otherwise the lines that follow
            // would join the wrong pattern. An overlong line of another kind costs just itself,
            // and is not reported inside a pattern already refused.
            if (tooLongHeader_) {
                EndPattern();
                state_ = State::Skipping;
                Refuse({}, "a pattern header longer than the longest line read");
            } else if (state_ != State::Skipping) {
                RefuseLine("longer than the longest line read");
            }
        } else {
            Line(Trim(line_));
        }
        line_.clear();
        tooLong_ = tooLongHeader_ = false;
    }

    void Line(std::string_view text) {
        if (text.empty() || text.front() == ';') return;
        if (text.front() == '*') {
            Header(text.substr(1));
            return;
        }
        // Lines under a refused header pass silently: the pattern was reported once, at its
        // header.
        if (state_ == State::Skipping) return;
        if (state_ == State::BeforeFirst) {
            Refuse({}, "a line before the first pattern header");
            return;
        }
        FamilyLine(text);
    }

    void Header(std::string_view text) {
        // The pattern before must be finished first, while name_, families_ and dashes_ still hold
        // its data and so that its name is in loaded_ for the check below.
        EndPattern();
        // Set ahead of the checks, so that each early return leaves the lines of this pattern
        // skipped.
        state_ = State::Skipping;
        // The name ends at the first comma and the description after it is not kept: "*ANSI31,
        // iron" gives "ANSI31", and a prefix "P-" makes the style "P-ANSI31".
        const std::string_view name = Trim(text.substr(0, text.find(',')));
        if (name.empty()) {
            Refuse({}, "a pattern header without a name");
            return;
        }
        for (char c : name)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                Refuse({}, "a pattern name with control characters");
                return;
            }
        name_.assign(prefix_).append(name).append(suffix_);
        // Cut before the lookups, so they test the name the style will really get; two long names
        // that agree up to the cut count as one.
        CutName(name_);
        // Asked before the table, to tell a repeat within the file from a style that stood there
        // before.
        if (loaded_.count(name_)) {
            Refuse(name, "its name is used before in the file");
            return;
        }
        if (TableEntryGetIDFirst(table_, nullptr, name_.c_str())) {
            Refuse(name, "a style of its name exists");
            return;
        }
        shownName_.assign(name);
        headerLine_ = lineNo_;
        families_.clear();
        dashes_.clear();
        linesRefused_ = 0;
        tooMany_ = false;
        state_ = State::Collecting;
    }

    void FamilyLine(std::string_view text) {
        text = Trim(text.substr(0, text.find(';')));
        Family f{};
        // Where this line's dashes begin. A refusal after dashes were added shrinks dashes_ back
        // to here, so no stray values are left behind.
        f.dashAt = dashes_.size();
        int field = 0;
        while (true) {
            const size_t comma = text.find(',');
            const std::string_view part = text.substr(0, comma);
            double value = 0.0;
            // An empty field is refused too, so a comma at the end of a line refuses the line.
            if (!ParseNumber(part, value)) {
                dashes_.resize(f.dashAt);
                RefuseLine(Trim(part).empty() ? "an empty field" : "a field that is no finite number");
                return;
            }
            // The first five numbers fill values and the rest are dashes: "0,0,0,0,.125,.25,-.125"
            // gives a delta-y of .125 and the two dashes .25 and -.125.
            if (field < kFamilyFields) {
                f.values[field] = value;
            } else if (f.dashCount == ACPF_MAX_DASHES) {
                dashes_.resize(f.dashAt);
                RefuseLine("more dashes than a line holds");
                return;
            } else {
                dashes_.push_back(value);
                ++f.dashCount;
            }
            ++field;
            if (comma == std::string_view::npos) break;
            text.remove_prefix(comma + 1);
        }
        // No dashes to take back here: they start after the fifth number.
        if (field < kFamilyFields) {
            RefuseLine("fewer than five numbers");
            return;
        }
        // With a spacing of 0 the lines of the family would all lie on one another; a negative
        // spacing is let through.
        if (f.values[4] == 0.0) {
            dashes_.resize(f.dashAt);
            RefuseLine("a spacing (delta-y) of 0");
            return;
        }
        // Not reported line by line: the flag makes EndPattern refuse the pattern as a whole,
        // once, at its header.
        if (families_.size() == size_t(ACPF_MAX_FAMILIES)) {
            dashes_.resize(f.dashAt);
            tooMany_ = true;
            return;
        }
        families_.push_back(f);
    }

    void EndPattern() {
        // Acts once per accepted header; a call before the first header or after a refused one
        // does nothing.
        if (state_ != State::Collecting) return;
        state_ = State::Skipping;
        if (tooMany_) {
            Refuse(shownName_, "more line families than a pattern holds", headerLine_);
            return;
        }
        // Refused lines cost the pattern only when no family is left. With some left the style is
        // made from those, and a header with no family lines at all makes a style without
        // patterns.
        if (families_.empty() && linesRefused_ > 0) {
            Refuse(shownName_, "no line family could be read", headerLine_);
            return;
        }
        const LONG id = BrushStyleNew(table_, name_.c_str(), BRUSH_KIND_HATCH);
        if (!id) {
            Refuse(shownName_, "the table refused the style", headerLine_);
            return;
        }
        // Each family goes in front of the style's others: the last first keeps the file's order.
        for (size_t i = families_.size(); i-- > 0;) {
            const Family& f = families_[i];
            // Degrees become radians (45 gives about 0.785). Pointers into dashes_ are taken only
            // now, when it no longer grows.
            BrushPatternStruct* p =
                BrushPatternNew(f.values[0] * M_PI / 180.0, f.values[1], f.values[2], f.values[3],
                                f.values[4], f.dashCount, f.dashCount ? dashes_.data() + f.dashAt : nullptr);
            BrushStyleAddPattern(table_, id, p);
        }
        // Entered only on success, so a later header may use a name whose earlier pattern failed.
        loaded_.insert(name_);
        ++added_;
    }

    void RefuseLine(std::string_view why) {
        ++linesRefused_;
        Refuse(shownName_, why);
    }

    // Counts a refusal of the current line (or of `line`); only the reported ones are formatted, so
    // that a file of refused lines costs no allocation per line.
    void Refuse(std::string_view pattern, std::string_view why, long line = 0) {
        if (!line) line = lineNo_;
        ++refused_;
        if (!firstRefused_ || line < firstRefused_) firstRefused_ = line;
        // The 101st refusal and those after it are counted, not written; Read adds their number as
        // the last line.
        if (++reported_ > kReportedRefusals) {
            ++overflow_;
            return;
        }
        report_.append("line ").append(std::to_string(line)).append(": ");
        if (!pattern.empty()) report_.append("pattern \"").append(pattern).append("\": ");
        report_.append(why).append("\n");
    }

    TableStruct* table_;
    std::string prefix_, suffix_;
    std::string& report_;
    std::string line_;
    bool tooLong_ = false, tooLongHeader_ = false;
    long lineNo_ = 0;
    State state_ = State::BeforeFirst;
    // name_ is the style's name with prefix and suffix, cut to length; shownName_ is the file's
    // own spelling, used in the report.
    std::string name_, shownName_;
    long headerLine_ = 0;
    std::vector<Family> families_;
    std::vector<double> dashes_;
    int linesRefused_ = 0;
    bool tooMany_ = false; // more families than ACPF_MAX_FAMILIES: the pattern is refused
    std::unordered_set<std::string> loaded_;
    int added_ = 0, refused_ = 0;
    long firstRefused_ = 0;
    size_t reported_ = 0, overflow_ = 0;
};

void Answer(AcpfResult* result, int status, int patterns, int refused, long first, const char* report) {
    if (!result) return;
    result->status = status;
    result->patterns = patterns;
    result->refused = refused;
    // Line numbers are counted in a long and held at INT32_MAX in the result.
    result->firstRefusedLine = first > INT32_MAX ? INT32_MAX : static_cast<int>(first);
    result->report = report;
}

} // namespace patternlib

extern "C" {

HACPF acpfOpen(const char* path, int reserved1, int reserved2, int* error) {
    auto fail = [error](int code) -> HACPF {
        if (error) *error = code;
        return nullptr;
    };
    if (!path || !*path || reserved1 != 0 || reserved2 != 0) return fail(ACPF_ERR_ARGUMENT);
    const std::string native = gx::ToNativePath(path);
    // Non-blocking, so that a pipe's name does not wait for a writer; only regular files are read.
    const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(ACPF_ERR_OPEN);
    struct stat st;
    // The check is made on the open descriptor, not the path, so the file tested is the file read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(ACPF_ERR_NOT_FILE);
    }
    // From here the FILE owns the descriptor, and fclose in acpfClose closes both.
    FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        ::close(fd);
        return fail(ACPF_ERR_OPEN);
    }
    auto* handle = new AcpfFileStruct;
    handle->file = file;
    if (error) *error = ACPF_OK;
    return handle;
}

int acpfLoad(HACPF file, TableStruct* table, const char* prefix, const char* suffix, int reserved,
             int version, AcpfResult* result) {
    if (!file || !table || reserved != 0 || version != 1) {
        patternlib::Answer(result, ACPF_ERR_ARGUMENT, 0, 0, 0, "");
        return 0;
    }
    patternlib::Loader loader(table, prefix ? prefix : "", suffix ? suffix : "", file->report);
    const bool read = loader.Read(file->file);
    // A read error outranks the patterns added before it, so the return value can be above 0 while
    // the status is ACPF_ERR_READ.
    const int status = !read ? ACPF_ERR_READ : loader.Added() ? ACPF_OK : ACPF_ERR_NO_PATTERN;
    patternlib::Answer(result, status, loader.Added(), loader.Refused(), loader.FirstRefused(),
                       file->report.c_str());
    return loader.Added();
}

int acpfClose(HACPF file, AcpfResult* result) {
    if (!file) {
        patternlib::Answer(result, ACPF_ERR_ARGUMENT, 0, 0, 0, "");
        return 0;
    }
    std::fclose(file->file);
    delete file;
    patternlib::Answer(result, ACPF_OK, 0, 0, 0, "");
    return 1;
}

} // extern "C"
