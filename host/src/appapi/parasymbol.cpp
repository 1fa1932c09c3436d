// Running a part script into a parametric part: a recursive-descent evaluator of the part-script
// language (the grammar of the exprlib reader, bounded in depth the same way) that runs each statement
// as it reads it, reports a failing statement to the geometry context and goes on with the next one,
// runs included files relative to the file that includes them, and inserts what the operations made
// as one "KVSYMBOL" graphic into model space.
#include "appapi.h"
#include "exprcalc.h"
#include "exprlib.h"
#include "exprlib/exprlib_operations.h"

#include "coredb/properties.h"

#include <gxwin.h>
#include <strings.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace parasymbol {

// Included files nest at most this deep below the script run.
constexpr int kMaxIncludeDepth = 16;
// A file larger than this is not run; the files of one run hold at most kMaxRunBytes together.
constexpr size_t kMaxFileBytes = size_t(16) << 20;
// Each distinct file counts once towards this sum, because Read answers repeats from its cache.
constexpr size_t kMaxRunBytes = size_t(64) << 20;
// A run evaluates at most this many times the bytes of the distinct files it read (plus a margin),
// so that a file included over and over cannot make the work grow beyond what the files justify.
constexpr size_t kWorkFactor = 16;
// The margin leaves small scripts room to repeat includes: with 1000 bytes read, the limit is 16 *
// 1000 + 1048576 = 1064576 bytes evaluated.
constexpr size_t kWorkMargin = size_t(1) << 20;

// Bad marks a character no rule accepts or a string not closed on its line. No grammar rule takes
// it, so it ends in a syntax error.
enum class Tok { End, Name, Number, String, Punct, Bad };

// A token is a pair of offsets into the file's text, so copying one is cheap and a saved one can
// be put back. The default end of 0 makes the first Next start at the beginning.
struct Token {
    Tok kind = Tok::End;
    size_t start = 0;
    size_t end = 0;
};

bool NameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool Digit(char c) {
    return c >= '0' && c <= '9';
}
bool NameChar(char c) {
    return NameStart(c) || Digit(c);
}
bool Blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}
// Answers -1 for a character that is no hexadecimal digit; Number relies on that to refuse it.
int HexValue(char c) {
    if (Digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The lengths are compared first, since a view of the script's text has no terminating NUL.
// Operation and property names are matched this way, while the script's own identifiers are
// case-sensitive.
bool SameNoCase(std::string_view a, const char* b) {
    return a.size() == std::strlen(b) && strncasecmp(a.data(), b, a.size()) == 0;
}

// The folder part of a path, up to and including its last "\" or "/" ("" when it has none).
std::string FolderOf(std::string_view path) {
    const size_t at = gx::LastSeparator(path);
    return at == std::string_view::npos ? std::string() : std::string(path.substr(0, at + 1));
}

std::string NameOf(std::string_view path) {
    const size_t at = gx::LastSeparator(path);
    return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

// A second character ":" counts as a drive letter, so "c:part" is taken as absolute too.
bool Absolute(std::string_view path) {
    return (!path.empty() && (path[0] == '/' || path[0] == '\\')) || (path.size() > 1 && path[1] == ':');
}

// Identifiers are looked up by views of the script's text, without a copy.
struct NameHash {
    using is_transparent = void;
    // A string and a view of the same characters hash alike by the standard, which lookup by view
    // depends on.
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

// One argument of a call: its name for a named property ("" otherwise), its value and where it stands.
struct Arg {
    // A view into the file's text, which stays in the run's file cache for the whole run.
    std::string_view name;
    RValue value;
    size_t at;
};

class Run;

// The evaluator of one file's text.
class FileRun {
public:
    // The text is only viewed, so it must outlive this object; RunFile passes the cached string.
    FileRun(Run& run, std::string_view text, std::string folder, std::string shownFolder, int depth)
        : m_run(run), m_text(text), m_folder(std::move(folder)), m_shownFolder(std::move(shownFolder)),
          m_depth(depth) {}

    void Go();

private:
    // ---- tokens -------------------------------------------------------------------------------
    void Next();
    std::string_view Text(const Token& t) const { return m_text.substr(t.start, t.end - t.start); }
    // Tests punctuation tokens only, so a ";" or ")" inside a string never matches.
    bool Is(char c) const { return m_tok.kind == Tok::Punct && m_text[m_tok.start] == c; }
    int LineOf(size_t offset);

    // ---- statements ---------------------------------------------------------------------------
    bool Statement();
    void Recover();
    // A syntax error at the current token: the statement ends there.
    bool Syntax();
    // A statement that cannot be run (the reason, where): it is reported once, evaluation stops for
    // the rest of the statement while its reading goes on.
    void Fail(const char* why, size_t at);
    void Fail(const std::string& why, size_t at) { Fail(why.c_str(), at); }
    // After a failure the rest of the statement is still read for its syntax, but nothing more is
    // computed, stored or drawn.
    bool Live() const { return !m_failed; }

    // ---- expressions --------------------------------------------------------------------------
    bool Expression(RValue& out);
    // For the reading functions, false means a syntax error that stops the statement at once. A
    // value that cannot be computed calls Fail and still returns true, so callers must check Live
    // before using a result.
    bool Factors(RValue& value);
    bool Tail(RValue& value);
    bool Term(RValue& out);
    bool Unary(RValue& out);
    bool Call(const Token& name, RValue& out);
    bool Enter();
    bool Number(const Token& t, RValue& out);
    void Binary(char op, RValue& left, const RValue& right, size_t at);
    void Check(RValue& value, size_t at);

    // ---- operations ---------------------------------------------------------------------------
    void Operate(std::string_view name, size_t at, size_t first, RValue& out);
    // The positional argument `index` when it is of `kind`; else the statement fails ("an argument is
    // no <what>") and the answer is null.
    const RValue* Positional(size_t index, int kind, const char* what);
    bool PointArg(size_t index, PSMPoint& p);
    bool NumberArg(size_t index, double& n);
    void SetProperties(size_t at, size_t first, RValue& out);

    Run& m_run;
    std::string_view m_text;
    std::string m_folder;      // where the file's includes are looked for (native separators kept)
    std::string m_shownFolder; // the same, relative to the script run's folder, for enter_file
    // 0 for the script itself and one more for each level of include.
    int m_depth;
    // The one token of lookahead: read from the text but not yet consumed.
    Token m_tok;
    // Open brackets and calls in the current statement. Go resets it, because a syntax error
    // leaves it raised.
    int m_nesting = 0;
    bool m_failed = false;
    bool m_reported = false;
    // The offset up to which LineOf has counted, with m_line the line breaks found so far.
    size_t m_lineScan = 0;
    int m_line = 0;
};

// The state of one run: the context, the identifiers, the files read and the work done.
class Run {
public:
    Run(CPSMGeomContext* context, DrawingStruct* drawing) : m_context(context), m_drawing(drawing) {}

    // Runs a file of the given native path (shown to the context as `shown`); `depth` 0 for the
    // script run itself. False (with the reason) when the file cannot be run.
    bool RunFile(const std::string& given, const std::string& shown, int depth, std::string* why);

    void Error(const char* why, int line) { m_context->error_line(RValue::Text(why, std::strlen(why)), line); }

    CPSMGeomContext* m_context;
    DrawingStruct* m_drawing;
    std::unordered_map<std::string, RValue, NameHash, std::equal_to<>> m_values; // looked up by the text's view
    std::vector<Arg> m_args;          // the arguments of the calls being evaluated, innermost last
    std::vector<PSMPoint> m_points;   // the points of a polyline
    std::vector<GraphicStruct*> m_made; // the graphics made by the statement being run
    // Once set it stays set and the whole part is dropped at the end, whereas a statement that
    // fails for its values loses only its own graphics.
    bool m_syntaxError = false;

private:
    const std::string* Read(const std::string& path, std::string* why);

    // Entries are never removed, and references into an unordered_map survive rehashing, so the
    // views and pointers into these texts stay valid while more files are read.
    std::unordered_map<std::string, std::string> m_files; // native path -> text up to its first NUL
    // A path stays here only while its file runs, so a file may be included twice in a row but not
    // from within itself.
    std::unordered_set<std::string> m_running;             // native paths of the files being run
    size_t m_readBytes = 0;
    size_t m_evaluated = 0;
};

// ---- files -------------------------------------------------------------------------------------------

const std::string* Run::Read(const std::string& path, std::string* why) {
    // A cached file is neither read nor counted in m_readBytes again.
    if (auto it = m_files.find(path); it != m_files.end()) return &it->second;
    std::error_code ec;
    // Folders, pipes and devices are refused before fopen, which could block on some of them.
    if (!std::filesystem::is_regular_file(path, ec)) {
        *why = "cannot read \"" + path + "\": " + (std::filesystem::exists(path, ec) ? "not a file" : "no such file");
        return nullptr;
    }
    const auto size = std::filesystem::file_size(path, ec);
    // Both limits are checked before the buffer is allocated, so an oversized file costs no
    // memory.
    if (ec || size > kMaxFileBytes || m_readBytes + size > kMaxRunBytes) {
        *why = "cannot read \"" + path + "\": too large";
        return nullptr;
    }
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        *why = "cannot read \"" + path + "\": " + std::strerror(errno);
        return nullptr;
    }
    std::string text(size_t(size), '\0');
    const size_t got = std::fread(text.data(), 1, text.size(), file);
    std::fclose(file);
    // The file may have become shorter since its size was taken; only the bytes really read are
    // kept.
    text.resize(got);
    // The script ends at a NUL byte, as its reader reads it.
    if (const size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    m_readBytes += text.size();
    return &m_files.emplace(path, std::move(text)).first->second;
}

bool Run::RunFile(const std::string& given, const std::string& shown, int depth, std::string* why) {
    // One spelling per file ("lib/../a.ppm" is "a.ppm"), so that a cycle is seen whatever the names.
    const std::string path = std::filesystem::path(given).lexically_normal().string();
    // The script runs at depth 0 and the deepest include at 16; a file asked for at 17 is refused.
    if (depth > kMaxIncludeDepth) {
        *why = "includes nest more than 16 deep";
        return false;
    }
    if (m_running.count(path)) {
        *why = "\"" + shown + "\" includes itself";
        return false;
    }
    const std::string* text = Read(path, why);
    if (!text) return false;
    // Read has already counted this file if it was new, so the first run of a file always fits.
    // Only repeated includes use up the allowance.
    if (m_evaluated + text->size() > kWorkFactor * m_readBytes + kWorkMargin) {
        *why = "the includes repeat more often than the script's size allows";
        return false;
    }
    m_evaluated += text->size();
    // The reader decides whether the file holds a syntax error, as the editor colours it.
    {
        // A separate pass over the whole text. An error found here does not stop the statements
        // below from running and being reported, but the part will not be kept.
        KVExprReadEx reader(nullptr, text->c_str(), nullptr);
        if (!reader.ReadComFile()) m_syntaxError = true;
    }
    // Must come before Go, whose include statements come back into RunFile and look here for a
    // cycle.
    m_running.insert(path);
    // Entering and leaving are paired, so errors in between belong to the included file. A refused
    // include never gets here, and its error is reported in the including file.
    if (depth > 0) m_context->enter_file(shown.c_str());
    FileRun(*this, *text, FolderOf(path), FolderOf(shown), depth).Go();
    if (depth > 0) m_context->leave_file();
    m_running.erase(path);
    return true;
}

// ---- tokens -------------------------------------------------------------------------------------------

void FileRun::Next() {
    // Reading goes on from the end of the current token. Code that puts an earlier token back into
    // m_tok therefore also moves the reading position back.
    size_t p = m_tok.end;
    const size_t n = m_text.size();
    // Blanks and comments may follow each other in any order, so the loop repeats until neither is
    // found.
    for (;;) {
        while (p < n && Blank(m_text[p])) ++p;
        if (p + 1 < n && m_text[p] == '/' && m_text[p + 1] == '/') {
            while (p < n && m_text[p] != '\n') ++p;
            continue;
        }
        if (p + 1 < n && m_text[p] == '/' && m_text[p + 1] == '*') {
            const size_t close = m_text.find("*/", p + 2);
            if (close == std::string_view::npos) {
                // A comment left open runs to the end: a syntax error of the file.
                m_run.m_syntaxError = true;
                p = n;
            } else {
                p = close + 2;
            }
            continue;
        }
        break;
    }
    if (p >= n) {
        // The end token is empty and lies at the end of the text, so further calls keep returning
        // it.
        m_tok = Token{Tok::End, n, n};
        return;
    }
    const char c = m_text[p];
    size_t e = p + 1;
    Tok kind = Tok::Bad;
    if (NameStart(c)) {
        while (e < n && NameChar(m_text[e])) ++e;
        kind = Tok::Name;
    } else if (Digit(c) || (c == '.' && e < n && Digit(m_text[e]))) {
        // A number runs over digits, letters, "." and an exponent's sign; its form is checked when
        // it is read.
        while (e < n && (NameChar(m_text[e]) || m_text[e] == '.' ||
                         ((m_text[e] == '+' || m_text[e] == '-') && (m_text[e - 1] == 'e' || m_text[e - 1] == 'E') &&
                          !(m_text[p] == '0' && p + 1 < n && (m_text[p + 1] == 'x' || m_text[p + 1] == 'X')))))
            ++e;
        // So 1e-5 is one token, but 0x1E-5 stops before the "-", because E is a digit there: it
        // reads as 30 minus 5.
        kind = Tok::Number;
    } else if (c == '"') {
        while (e < n && m_text[e] != '"' && m_text[e] != '\n') ++e;
        // A string must close on its own line and has no escapes; otherwise the kind stays Bad.
        if (e < n && m_text[e] == '"') {
            ++e;
            kind = Tok::String;
        }
    } else if (std::strchr("+-*/=(),;", c)) {
        // strchr would also find a NUL character, but Read cut the text at the first one, so c is
        // never 0 here.
        kind = Tok::Punct;
    }
    m_tok = Token{kind, p, e};
}

// Counts line breaks before the offset, so the first line is 0. Counting goes on from the previous
// call, which keeps a file with many errors from being scanned from the start each time; an
// earlier offset starts over.
int FileRun::LineOf(size_t offset) {
    if (offset < m_lineScan) m_lineScan = 0, m_line = 0;
    for (; m_lineScan < offset && m_lineScan < m_text.size(); ++m_lineScan)
        if (m_text[m_lineScan] == '\n') ++m_line;
    return m_line;
}

// ---- statements ---------------------------------------------------------------------------------------

void FileRun::Go() {
    Next();
    while (m_tok.kind != Tok::End) {
        m_failed = m_reported = false;
        m_nesting = 0;
        // The list is shared with included files, whose loops clear it too. That loses nothing,
        // since an include statement makes no graphics of its own.
        m_run.m_made.clear();
        // A false answer means reading stopped inside the statement. One that failed only for its
        // values was read through its ";" and needs no recovery.
        if (!Statement()) Recover();
        if (m_failed) {
            // A failed statement leaves nothing behind.
            for (GraphicStruct* g : m_run.m_made) {
                // Taken out of its parent first, so that the part keeps no link to a disposed
                // graphic.
                if (GraphicStruct* parent = GraphicRecParent(g)) GraphicDelete(parent, g);
                GraphicDispose(&g);
            }
        }
        m_run.m_made.clear();
    }
}

void FileRun::Fail(const char* why, size_t at) {
    // Set even when the failure is not reported: the first reason is the one shown, as later ones
    // usually follow from it.
    m_failed = true;
    if (m_reported) return;
    m_reported = true;
    m_run.Error(why, LineOf(at));
}

bool FileRun::Syntax() {
    m_run.m_syntaxError = true;
    const std::string why = m_tok.kind == Tok::End ? std::string("the statement is not finished")
                                                   : "syntax error at \"" + std::string(Text(m_tok).substr(0, 40)) + "\"";
    Fail(why, m_tok.kind == Tok::End && m_tok.start > 0 ? m_tok.start - 1 : m_tok.start);
    return false;
}

// Skips by tokens, so a ";" in a string or comment does not end the skipping. The ";" itself is
// consumed, and the next statement starts fresh.
void FileRun::Recover() {
    while (m_tok.kind != Tok::End && !Is(';')) Next();
    if (m_tok.kind != Tok::End) Next();
}

bool FileRun::Statement() {
    if (Is(';')) {
        Next();
        return true;
    }
    if (m_tok.kind != Tok::Name) return Syntax();
    // Next overwrites m_tok, so the name is copied; it serves the call and also puts the error
    // back on the name.
    const Token name = m_tok;
    const std::string_view word = Text(name);
    Next();
    // "include" is special only before a string; otherwise it is read as any other name.
    if (word == "include" && m_tok.kind == Tok::String) {
        const Token file = m_tok;
        Next();
        // The ";" is demanded before the file is run, so an unfinished include runs nothing.
        if (!Is(';')) return Syntax();
        Next();
        const std::string_view written = Text(file).substr(1, file.end - file.start - 2);
        std::string why;
        if (written.empty()) {
            Fail("the include names no file", file.start);
        } else {
            // In a file from "/p/lib/", the include "b.ppm" becomes "/p/lib/b.ppm", and with a
            // shown folder of "lib/" the context is told "lib/b.ppm".
            const std::string target = gx::ToNativePath(Absolute(written) ? std::string(written)
                                                                          : m_folder + std::string(written));
            const std::string shown = Absolute(written) ? std::string(written) : m_shownFolder + std::string(written);
            // Fails only when the file could not be run. Errors in its statements were reported
            // while it ran and do not fail this include.
            if (!m_run.RunFile(target, shown, m_depth + 1, &why)) Fail(why, file.start);
        }
        return true;
    }
    RValue value;
    if (Is('(')) {
        if (!Call(name, value)) return false;
        // The call has already run at this point. Without the ";" Syntax marks the statement
        // failed, and Go then removes the graphic it made.
        if (!Is(';')) return Syntax();
        Next();
        return true;
    }
    if (Is('=')) {
        // Operation names cannot be assigned to. Putting the name back into m_tok makes the error
        // quote the name instead of the "=".
        if (KVExprIsBuiltInOperation(word.data(), word.size()) || ExprIsHostOperation(word)) {
            m_tok = name;
            return Syntax();
        }
        Next();
        if (!Expression(value)) return false;
        if (!Is(';')) return Syntax();
        Next();
        // Stored only after the ";" was read and nothing failed, so no identifier can refer to a
        // graphic that Go removes with its statement.
        if (Live()) {
            // Found by view first; the name is copied into a string only when it is new.
            if (auto it = m_run.m_values.find(word); it != m_run.m_values.end())
                it->second = value;
            else
                m_run.m_values.emplace(std::string(word), value);
        }
        return true;
    }
    return Syntax();
}

// ---- expressions --------------------------------------------------------------------------------------

bool FileRun::Enter() {
    // Bounds the recursion through brackets and calls, so a deeply nested script gives a syntax
    // error and not a stack overflow. Callers lower the count again when the bracket closes.
    if (++m_nesting > EXPR_MAX_DEPTH) return Syntax();
    return true;
}

// Keeps infinities and NaN out of the identifiers and operations. A point needs all three
// coordinates finite; text and graphics pass unchecked.
void FileRun::Check(RValue& value, size_t at) {
    if (!Live()) return;
    const bool finite = value.kind() == RValue::kNumber  ? std::isfinite(value.number())
                        : value.kind() == RValue::kPoint ? std::isfinite(value.x()) && std::isfinite(value.y()) &&
                                                               std::isfinite(value.z())
                                                         : true;
    if (!finite) Fail("the value is no finite number", at);
}

bool FileRun::Number(const Token& t, RValue& out) {
    const std::string_view digits = Text(t);
    double value = 0;
    bool ok = false;
    // The digits add up from the left: 0x1F is 1 * 16 + 15 = 31. A bare "0x" goes to the decimal
    // branch and is refused there, because the "x" is left over.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        ok = true;
        for (size_t i = 2; i < digits.size() && ok; ++i) {
            const int d = HexValue(digits[i]);
            ok = d >= 0;
            value = value * 16 + d;
        }
    } else {
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // The whole token must be used up, which refuses "12ab" and "1.2.3". A number out of range
        // is well formed and is settled below, since from_chars leaves the value unset.
        ok = end == digits.data() + digits.size() && (ec == std::errc() || ec == std::errc::result_out_of_range);
        if (ok && ec == std::errc::result_out_of_range) {
            // Too small to hold is 0; too large is no finite value.
            const size_t e = digits.find_first_of("eE");
            // 1e-400 becomes 0, and 1e400 becomes infinite and fails in Check. Without an
            // exponent, a number whose first nonzero digit comes after the point is too small, and
            // any other is too large.
            const bool small = e != std::string_view::npos ? e + 1 < digits.size() && digits[e + 1] == '-'
                                                          : digits.find_first_not_of("0.") > digits.find('.');
            value = small ? 0 : HUGE_VAL;
        }
    }
    if (!ok) {
        // The number was already consumed; putting it back makes the error quote it.
        m_tok = t;
        return Syntax();
    }
    if (Live()) out = RValue::Number(value);
    Check(out, t.start);
    return true;
}

// Term has already read the factors, so the Factors call inside Tail finds none here. Tail has it
// for Call, which reads only a first string itself.
bool FileRun::Expression(RValue& out) {
    return Term(out) && Tail(out);
}

// The "*" and "/" operands that follow a value.
bool FileRun::Factors(RValue& value) {
    // Works from left to right: 8 / 4 / 2 is 2 / 2 = 1.
    while (Is('*') || Is('/')) {
        const char op = m_text[m_tok.start];
        const size_t at = m_tok.start;
        Next();
        RValue right;
        if (!Unary(right)) return false;
        Binary(op, value, right, at);
    }
    return true;
}

// The rest of an expression whose first operand was read: its factors, then "+" and "-" terms.
bool FileRun::Tail(RValue& value) {
    if (!Factors(value)) return false;
    // The right operand is a whole Term, so 2 + 3 * 4 gives 14, while 10 - 4 - 3 is taken from the
    // left and gives 3.
    while (Is('+') || Is('-')) {
        const char op = m_text[m_tok.start];
        const size_t at = m_tok.start;
        Next();
        RValue right;
        if (!Term(right)) return false;
        Binary(op, value, right, at);
    }
    return true;
}

bool FileRun::Term(RValue& out) {
    return Unary(out) && Factors(out);
}

// Puts the result in left. Numbers take all four operators, points add and subtract with points,
// and a point is scaled by a number on either side of "*" or divided by one. Anything else fails
// the statement.
void FileRun::Binary(char op, RValue& left, const RValue& right, size_t at) {
    if (!Live()) return;
    const int a = left.kind(), b = right.kind();
    constexpr int N = RValue::kNumber, P = RValue::kPoint;
    // Limited to numbers and points on the left, so that a text divided by 0 is told that "/" does
    // not apply.
    if (op == '/' && b == N && right.number() == 0 && (a == N || a == P)) {
        Fail("division by zero", at);
        return;
    }
    if ((op == '+' || op == '-') && a == N && b == N) {
        left = RValue::Number(op == '+' ? left.number() + right.number() : left.number() - right.number());
    } else if ((op == '+' || op == '-') && a == P && b == P) {
        const double s = op == '+' ? 1 : -1;
        left = RValue::Point(left.x() + s * right.x(), left.y() + s * right.y(), left.z() + s * right.z());
    } else if (op == '*' && a == N && b == N) {
        left = RValue::Number(left.number() * right.number());
    } else if (op == '/' && a == N && b == N) {
        left = RValue::Number(left.number() / right.number());
    } else if ((op == '*' && ((a == P && b == N) || (a == N && b == P))) || (op == '/' && a == P && b == N)) {
        const RValue& p = a == P ? left : right;
        const double f = op == '/' ? 1 / right.number() : (a == N ? left.number() : right.number());
        // p may refer to left, which is safe to overwrite because the new point is built first.
        // Point(2, 4, 0) / 2 has f = 0.5 and gives (1, 2, 0). A divisor so small that f overflows
        // is caught by Check.
        left = RValue::Point(p.x() * f, p.y() * f, p.z() * f);
    } else {
        Fail(std::string("\"") + op + "\" does not apply to these values", at);
        return;
    }
    Check(left, at);
}

bool FileRun::Unary(RValue& out) {
    int signs = 0;
    bool negate = false;
    const size_t at = m_tok.start;
    while (Is('-') || Is('+')) {
        // Signs are read without recursion, yet they count with the nesting against the same
        // limit.
        if (++signs + m_nesting > EXPR_MAX_DEPTH) return Syntax();
        // Signs cancel in pairs, so --5 is 5. They bind tighter than "*": -2 * 3 is (-2) * 3.
        if (Is('-')) negate = !negate;
        Next();
    }
    switch (m_tok.kind) {
    case Tok::Number: {
        const Token t = m_tok;
        Next();
        if (!Number(t, out)) return false;
        break;
    }
    case Tok::String: {
        const std::string_view s = Text(m_tok);
        if (Live()) out = RValue::Text(s.data() + 1, s.size() - 2);
        Next();
        break;
    }
    case Tok::Name: {
        const Token name = m_tok;
        Next();
        if (Is('(')) {
            if (!Call(name, out)) return false;
            break;
        }
        const std::string_view word = Text(name);
        // An operation's name without "(" is no value; it is put back so that the error quotes it.
        if (KVExprIsBuiltInOperation(word.data(), word.size()) || ExprIsHostOperation(word)) {
            m_tok = name;
            return Syntax();
        }
        if (Live()) {
            auto it = m_run.m_values.find(word);
            // A name without a value fails only this statement. It is no syntax error, so the rest
            // of the part can still be kept.
            if (it == m_run.m_values.end())
                Fail("\"" + std::string(word.substr(0, 40)) + "\" has no value", name.start);
            else
                out = it->second;
        }
        break;
    }
    case Tok::Punct:
        if (Is('(')) {
            if (!Enter()) return false;
            Next();
            if (!Expression(out)) return false;
            if (!Is(')')) return Syntax();
            Next();
            --m_nesting;
            break;
        }
        return Syntax();
    default:
        return Syntax();
    }
    // The sign is applied after the operand was read and only while the statement is live, since
    // out holds no computed value after a failure.
    if (negate && Live()) {
        if (out.kind() == RValue::kNumber)
            out = RValue::Number(-out.number());
        else if (out.kind() == RValue::kPoint)
            out = RValue::Point(-out.x(), -out.y(), -out.z());
        else
            Fail("\"-\" does not apply to this value", at);
    }
    return true;
}

bool FileRun::Call(const Token& name, RValue& out) {
    const std::string_view word = Text(name);
    // A name unknown to both operation lists is a syntax error, which costs the whole part. A
    // known operation that Operate has no branch for fails its statement only.
    if (!KVExprIsBuiltInOperation(word.data(), word.size()) && !ExprIsHostOperation(word)) {
        m_tok = name;
        return Syntax();
    }
    if (!Enter()) return false;
    Next();
    // Arguments of nested calls share one stack, and each call owns the entries from first on. In
    // Line(Point(0,0), Point(5,5)) the second Point finds Line's first argument at index 0 and
    // puts its own at 1 and 2.
    const size_t first = m_run.m_args.size();
    bool ok = true;
    if (!Is(')')) {
        for (;;) {
            // Built outside the stack, because evaluating it may run nested calls that push to and
            // shrink m_args.
            Arg arg{{}, RValue(), m_tok.start};
            if (m_tok.kind == Tok::String) {
                const Token s = m_tok;
                Next();
                // What follows the string decides: "Color" = 3 is a named property, while any
                // other string is the first operand of an expression and Tail reads the rest.
                if (Is('=')) {
                    Next();
                    arg.name = Text(s).substr(1, s.end - s.start - 2);
                    ok = Expression(arg.value);
                } else {
                    if (Live()) arg.value = RValue::Text(m_text.data() + s.start + 1, s.end - s.start - 2);
                    ok = Tail(arg.value);
                }
            } else {
                ok = Expression(arg.value);
            }
            if (!ok) break;
            m_run.m_args.push_back(std::move(arg));
            if (Is(')')) break;
            if (!Is(',')) {
                ok = Syntax();
                break;
            }
            // A comma must be followed by an argument: a ")" straight after it fails as an
            // expression.
            Next();
        }
    }
    if (ok) {
        Next();
        --m_nesting;
        // Skipped when any argument failed, so an operation never sees a value that was not
        // computed.
        if (Live()) Operate(word, name.start, first, out);
    }
    // Done on success and on failure alike, so the enclosing call finds its own arguments on top
    // again.
    m_run.m_args.resize(first);
    return ok;
}

// ---- operations ---------------------------------------------------------------------------------------

const RValue* FileRun::Positional(size_t index, int kind, const char* what) {
    // The caller must have checked the argument count, as the index is not tested here. The
    // pointer is good only until m_args changes.
    const Arg& a = m_run.m_args[index];
    if (a.value.kind() == kind && a.name.empty()) return &a.value;
    Fail(std::string("an argument is no ") + what, a.at);
    return nullptr;
}

bool FileRun::PointArg(size_t index, PSMPoint& p) {
    const RValue* v = Positional(index, RValue::kPoint, "point");
    if (v) p = {v->x(), v->y(), v->z()};
    return v != nullptr;
}

bool FileRun::NumberArg(size_t index, double& n) {
    const RValue* v = Positional(index, RValue::kNumber, "number");
    if (v) n = v->number();
    return v != nullptr;
}

void FileRun::Operate(std::string_view name, size_t at, size_t first, RValue& out) {
    const size_t count = m_run.m_args.size() - first;
    const std::string shown(name.substr(0, 40));
    // Passing size_t(-1) as the upper bound means no limit. Point with four arguments reports
    // "Point takes 2 to 3 arguments, not 4".
    auto counts = [&](size_t low, size_t high) {
        if (count >= low && count <= high) return true;
        Fail(shown + " takes " + std::to_string(low) + (high == low ? "" : high > 1000 ? " or more" : " to " + std::to_string(high)) +
                 " arguments, not " + std::to_string(count),
             at);
        return false;
    };
    CPSMGeomContext* context = m_run.m_context;
    std::string why;
    GraphicStruct* made = nullptr;
    bool makes = true;
    if (SameNoCase(name, "Point")) {
        // A point is a plain value, not a graphic, so the check for a made graphic below is
        // bypassed.
        makes = false;
        double x = 0, y = 0, z = 0;
        if (counts(2, 3) && NumberArg(first, x) && NumberArg(first + 1, y) && (count < 3 || NumberArg(first + 2, z)))
            out = RValue::Point(x, y, z);
    } else if (SameNoCase(name, "Line")) {
        PSMPoint a, b;
        if (!counts(2, 2) || !PointArg(first, a) || !PointArg(first + 1, b)) return;
        made = context->line(a, b, &why);
    } else if (SameNoCase(name, "Arc")) {
        PSMPoint c;
        double r = 0, s = 0, e = 0;
        if (!counts(4, 4) || !PointArg(first, c) || !NumberArg(first + 1, r) || !NumberArg(first + 2, s) ||
            !NumberArg(first + 3, e))
            return;
        made = context->arc(c, r, s, e, &why);
    } else if (SameNoCase(name, "Circle")) {
        PSMPoint c;
        double r = 0;
        if (!counts(2, 2) || !PointArg(first, c) || !NumberArg(first + 1, r)) return;
        made = context->circle(c, r, &why);
    } else if (SameNoCase(name, "Polyline")) {
        if (!counts(2, size_t(-1))) return;
        // The buffer is reused between polylines. The arguments are already evaluated, so no other
        // Polyline can be using it.
        m_run.m_points.clear();
        for (size_t i = first; i < m_run.m_args.size(); ++i) {
            PSMPoint p;
            if (!PointArg(i, p)) return;
            m_run.m_points.push_back(p);
        }
        made = context->polyline(m_run.m_points.data(), m_run.m_points.size(), false, &why);
    } else if (SameNoCase(name, "Rect")) {
        PSMPoint a, b;
        if (!counts(2, 2) || !PointArg(first, a) || !PointArg(first + 1, b)) return;
        made = context->rectangle(a, b, &why);
    } else if (SameNoCase(name, "Text")) {
        PSMPoint p;
        // The values used when the script leaves out height or angle.
        double height = 1, angle = 0;
        if (!counts(2, 4) || !PointArg(first, p)) return;
        const RValue* t = Positional(first + 1, RValue::kText, "text");
        if (!t || (count > 2 && !NumberArg(first + 2, height)) || (count > 3 && !NumberArg(first + 3, angle))) return;
        made = context->text(p, t->text(), height, angle, &why);
    } else if (SameNoCase(name, "SetProperties")) {
        makes = false;
        SetProperties(at, first, out);
    } else {
        Fail("the operation " + shown + " cannot be run here", at);
        return;
    }
    if (!makes) return;
    if (!made) {
        // A null graphic means that the context refused the operation and gave its reason in why.
        Fail(shown + ": " + why, at);
        return;
    }
    // Remembered so that Go can remove it when a later part of the same statement fails.
    m_run.m_made.push_back(made);
    out = RValue::Graphic(made);
}

void FileRun::SetProperties(size_t at, size_t first, RValue& out) {
    const size_t end = m_run.m_args.size();
    if (end == first || m_run.m_args[first].value.kind() != RValue::kGraphic || !m_run.m_args[first].name.empty()) {
        Fail("SetProperties takes a graphic first", end == first ? at : m_run.m_args[first].at);
        return;
    }
    GraphicStruct* g = m_run.m_args[first].value.graphic();
    // Every property is checked before any is set: a failing statement changes nothing.
    for (int apply = 0; apply < 2; ++apply) {
        // The first pass only checks and the second sets. With "Color" = 255 followed by an
        // unknown property, the first pass fails at the second one and the colour stays as it was.
        for (size_t i = first + 1; i < end; ++i) {
            const Arg& a = m_run.m_args[i];
            const RValue& v = a.value;
            const bool number = v.kind() == RValue::kNumber, text = v.kind() == RValue::kText;
            if (a.name.empty()) {
                Fail("SetProperties takes named properties (\"Name\" = value)", a.at);
                return;
            }
            const std::string label = "\"" + std::string(a.name.substr(0, 40)) + "\"";
            if (SameNoCase(a.name, "Color") || SameNoCase(a.name, "BrushColor")) {
                // The range covers colours written as signed or as unsigned 32-bit numbers. The
                // conversion goes through int64_t because the upper half does not fit a signed
                // 32-bit value.
                if (!number || v.number() < -2147483648.0 || v.number() > 4294967295.0) {
                    Fail(label + " takes a colour number", a.at);
                    return;
                }
                const LONG colour = LONG(int64_t(v.number()));
                if (apply && SameNoCase(a.name, "Color")) GraphicSetPenColor(g, colour);
                if (apply && SameNoCase(a.name, "BrushColor")) GraphicSetBrushColor(g, colour);
            } else if (SameNoCase(a.name, "Layer") || SameNoCase(a.name, "BrushStyle") ||
                       SameNoCase(a.name, "Material")) {
                if (!text || !v.textLength()) {
                    Fail(label + " takes a name", a.at);
                    return;
                }
                DrawingStruct* d = m_run.m_drawing;
                if (SameNoCase(a.name, "Layer")) {
                    // A missing layer is created, but only in the second pass, so a statement that
                    // fails its checks adds none to the drawing.
                    if (apply) {
                        TableEntry layer = LayerGetID(d, v.text());
                        if (!layer) layer = LayerNew(d, v.text(), 1, 0, 0, 0, HOST_LINESTYLE_SOLID);
                        if (layer) GraphicSetLayer(g, layer);
                    }
                } else if (SameNoCase(a.name, "BrushStyle")) {
                    TableStruct* styles = DrawingGetTableEx(d, DRAWING_TABLE_BRUSHSTYLES);
                    const LONG style = styles ? BrushStyleGetID(styles, v.text()) : 0;
                    // Unlike a layer, a brush style must exist already; this is found out in the
                    // first pass.
                    if (!style) {
                        Fail("no brush style is named \"" + std::string(v.text()).substr(0, 40) + "\"", a.at);
                        return;
                    }
                    if (apply) GraphicSetBrushStyle(g, style);
                } else if (apply) {
                    GraphicSetMaterial(g, v.text());
                }
            } else {
                Fail("no property is named " + label, a.at);
                return;
            }
        }
    }
    // The graphic itself is the result, so the call can be assigned to a name or used as an
    // argument.
    out = RValue::Graphic(g);
}

} // namespace parasymbol

GraphicStruct* KVCheckAndInsertParaSymbol(DrawingStruct* drawing, const char* path, CPSMGeomContext* context, int,
                                          const char* identifier, char** label) {
    // The label and the previous result are cleared before anything can fail, so an early return
    // leaves no stale answer.
    if (label) *label = nullptr;
    auto* valued = dynamic_cast<CKVPSMGeomContext*>(context);
    if (valued) valued->SetResult(RValue());
    if (!drawing || !path || !*path || !context) return nullptr;
    GraphicStruct* root = DrawingGetModelRoot(drawing);
    AppStruct* app = DrawingGetApp(drawing);
    const LONG method = RegenMethodFromName(app, "KVSYMBOL");
    if (!root || !method) return nullptr;

    // The part is made outside the drawing and joins the model root only at the end, so a dropped
    // part never appears in it.
    GraphicStruct* part = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM, 0, 1);
    if (!part) return nullptr;
    GraphicSetRegenMethod(part, method);
    const ULONG editable = 0;
    RegenMethodSetProperty(app, method, part, RegenMethodGetBaseID(app, method) + 1, VT_UI4, &editable);

    parasymbol::Run run(context, drawing);
    // The part must be open in the context before the first operation runs. EndPart follows
    // whether or not the file could be run.
    context->BeginPart(drawing, part);
    std::string why;
    const bool ran = run.RunFile(gx::ToNativePath(path), parasymbol::NameOf(path), 0, &why);
    context->EndPart();
    if (!ran) run.Error(why.c_str(), 0);

    // Statements that failed for their values do not prevent the part from being kept, as long as
    // at least one normal graphic was made.
    const bool keep = ran && !run.m_syntaxError && GraphicCount(part, 0, GRAPHIC_CHILD_NORMAL) > 0;
    if (identifier && *identifier) {
        if (valued) {
            auto it = run.m_values.find(std::string_view(identifier));
            RValue value = it == run.m_values.end() ? RValue() : it->second;
            // The graphic belongs to the part, which is disposed of below when not kept, so the
            // caller is given a null graphic instead of a dangling one.
            if (value.kind() == RValue::kGraphic && !keep) value = RValue::Graphic(nullptr);
            valued->SetResult(value);
        }
        if (label) {
            // For "/p/bolt.ppm" and the identifier "len" the label is "bolt.ppm|len". It is made
            // even when the part is dropped, and the block is handed to the caller.
            const std::string text = parasymbol::NameOf(path) + "|" + identifier;
            if (auto* block = static_cast<char*>(DBAPINewEx(text.size() + 1))) {
                std::memcpy(block, text.c_str(), text.size() + 1);
                *label = block;
            }
        }
    }
    if (!keep) {
        GraphicDispose(&part);
        return nullptr;
    }
    // The record is opened first so that the addition becomes part of an undo step. The add
    // notification follows GraphicAdd because it reads the graphic's parent.
    kvNotifyEngineStartNotifyRecord(drawing, nullptr, 0);
    const bool added = GraphicAdd(root, part) != nullptr;
    if (added) kvNotifyEngineAddGraphicAddNotify(drawing, part, nullptr, 0);
    kvNotifyEngineEndNotifyRecord(drawing);
    if (!added) GraphicDispose(&part);
    return part;
}

int KVWarning(const char*, const char* text, const char* caption, UINT type, int* out) {
    // A missing text or caption is replaced here, and the user's answer is both returned and
    // stored in out when that is given.
    const int answer = MessageBoxA(AppGetWindow(AppGetCurrentApp()), text ? text : "", caption ? caption : "Warning", type);
    if (out) *out = answer;
    return answer;
}
