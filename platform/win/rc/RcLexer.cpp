/*
 * Turns an .rc file and the files it includes into one flat token list, with comments removed,
 * macros expanded and conditional branches resolved. Run enters ProcessFile, which walks a file by
 * logical lines: directives change the macro table or the stack of open conditionals, or recurse
 * for an include, while tokens of other live lines pass through Emit into the shared output. Scan
 * makes the tokens for both kinds of line and knows nothing of macros; EvalCondition reuses Emit
 * and hands its result to CondEval for the arithmetic. Macros, file names and output are shared by
 * nested files, so a definition in an included file holds afterwards in the including one.
 */
#include "RcLexer.h"

#include "gxcp1252.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

namespace gxrc {

namespace {

bool IsIdentStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsIdentChar(char c) {
    return IsIdentStart(c) || (c >= '0' && c <= '9');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
// The -1 for a non-hex character lets callers use one call both as the test for a digit and as its
// value.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Changes ASCII letters alone, so the result does not depend on the locale; other bytes pass
// through.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Keeps the trailing slash so that a file name can be appended directly: "a/b.rc" gives "a/", and
// "b.rc" gives an empty string, which means the current directory.
std::string DirectoryOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Binary mode leaves CR LF line ends as they are; Scan later skips the CR as a blank. An empty
// file counts as read and yields empty text.
bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

// Headers of the system that .rc files conventionally include; their constants are built in.
bool IsSystemHeader(const std::string& name) {
    static const char* const kNames[] = {"windows.h",  "winres.h",   "winresrc.h", "afxres.h",  "winuser.h",
                                         "commctrl.h", "richedit.h", "winver.h",   "verrsrc.h", "dlgs.h",
                                         "winnt.h",    "windef.h",   "afxres.rc",  "ole2.h"};
    // When there is no slash, find_last_of returns npos and adding 1 wraps to 0, so the whole name
    // is kept. "sys/WinUser.h" becomes "winuser.h".
    std::string base = Lower(name.substr(name.find_last_of('/') + 1));
    for (const char* n : kNames)
        if (base == n) return true;
    return false;
}

// Files whose non-directive text is ignored, as the resource compiler does for C headers.
bool IsHeaderFile(const std::string& path) {
    std::string lower = Lower(path);
    for (const char* ext : {".h", ".hh", ".hpp", ".hxx", ".c", ".cpp"}) {
        size_t n = std::strlen(ext);
        // The name must be longer than the extension, so the subtraction cannot wrap and a file
        // called just ".h" does not count.
        if (lower.size() > n && lower.compare(lower.size() - n, n, ext) == 0) return true;
    }
    return false;
}

// Integer expression of a #if line; identifiers have already been replaced by numbers.
class CondEval {
public:
    // Keeps a reference to the tokens, so the vector has to outlive the evaluator. The location is
    // the one reported for errors anywhere in the expression.
    CondEval(const std::vector<Token>& t, Location at) : t_(t), at_(at) {}
    int64_t Run() {
        int64_t v = Ternary();
        // Parsing stops at the first token that cannot continue the expression, so leftovers have
        // to be rejected here: "1 2" would otherwise evaluate to 1.
        if (i_ != t_.size()) throw RcError(at_, "unexpected '" + t_[i_].text + "' in #if expression");
        return v;
    }

private:
    bool Peek(const char* op) const {
        return i_ < t_.size() && t_[i_].kind == TokenKind::Punct && t_[i_].text == op;
    }
    bool Take(const char* op) {
        if (!Peek(op)) return false;
        ++i_;
        return true;
    }
    // Both arms are parsed whichever is chosen, because i_ has to move past their tokens. The
    // recursion in the last arm makes the operator group to the right: a ? b : c ? d : e reads as
    // a ? b : (c ? d : e).
    int64_t Ternary() {
        int64_t c = Binary(0);
        if (Take("?")) {
            int64_t a = Ternary();
            if (!Take(":")) throw RcError(at_, "':' expected in #if expression");
            int64_t b = Ternary();
            return c ? a : b;
        }
        return c;
    }
    // Precedence levels, loosest first.
    int64_t Binary(int level) {
        static const std::vector<std::vector<const char*>> kLevels = {
            {"||"},       {"&&"},     {"|"},          {"^"}, {"&"}, {"==", "!="}, {"<", ">", "<=", ">="},
            {"<<", ">>"}, {"+", "-"}, {"*", "/", "%"}};
        if (level == static_cast<int>(kLevels.size())) return Unary();
        int64_t v = Binary(level + 1);
        for (;;) {
            const char* op = nullptr;
            for (const char* o : kLevels[level])
                if (Peek(o)) op = o;
            if (!op) return v;
            ++i_;
            // The right side is parsed before the operator is applied, for || and && too, so that
            // its tokens are consumed even when the left side already decides the result.
            int64_t r = Binary(level + 1);
            std::string o = op;
            if (o == "||")
                v = v || r;
            else if (o == "&&")
                v = v && r;
            else if (o == "|")
                v |= r;
            else if (o == "^")
                v ^= r;
            else if (o == "&")
                v &= r;
            else if (o == "==")
                v = v == r;
            else if (o == "!=")
                v = v != r;
            else if (o == "<")
                v = v < r;
            else if (o == ">")
                v = v > r;
            else if (o == "<=")
                v = v <= r;
            else if (o == ">=")
                v = v >= r;
            else if (o == "<<")
                v = static_cast<int64_t>(static_cast<uint64_t>(v) << (r & 63));
            else if (o == ">>")
                v >>= (r & 63);
            else if (o == "+")
                v += r;
            else if (o == "-")
                v -= r;
            else if (o == "*")
                v *= r;
            else {
                // Checked for both / and %, as integer division by zero is undefined in C++.
                if (r == 0) throw RcError(at_, "division by zero in #if expression");
                v = o == "/" ? v / r : v % r;
            }
        }
    }
    // Prefix operators recurse into Unary rather than Binary, so they bind tighter than any binary
    // operator: -2 + 5 is 3, and !!7 is 1. Parentheses restart at the loosest level. Arithmetic is
    // in 64 bits, so ~0 is -1 and differs from 0xFFFFFFFF, which is read as 4294967295.
    int64_t Unary() {
        if (Take("!")) return !Unary();
        if (Take("~")) return ~Unary();
        if (Take("-")) return -Unary();
        if (Take("+")) return Unary();
        if (Take("(")) {
            int64_t v = Ternary();
            if (!Take(")")) throw RcError(at_, "')' expected in #if expression");
            return v;
        }
        if (i_ < t_.size() && t_[i_].kind == TokenKind::Number) return t_[i_++].value;
        throw RcError(at_, i_ < t_.size() ? "unexpected '" + t_[i_].text + "' in #if expression"
                                          : "incomplete #if expression");
    }

    const std::vector<Token>& t_;
    Location at_;
    // Index of the next unread token; it moves only forward, as the grammar needs no backtracking.
    size_t i_ = 0;
};

} // namespace

char16_t Cp1252ToUnit(uint8_t b) {
    return gx::Cp1252ToWide(b);
}

// Gives "file:line". A negative file index stands for a place outside any file; other indexes must
// come from this Lexer, since they point into its own fileNames_.
std::string Lexer::Describe(Location at) const {
    std::string file = at.file >= 0 ? fileNames_[at.file] : std::string("<command line>");
    return file + ":" + std::to_string(at.line);
}

// Use one Lexer for one Run: the token list is moved out at the end, and a second call would
// append another 1 to the body of RC_INVOKED. File names stay behind, so Describe still works on
// the returned tokens.
std::vector<Token> Lexer::Run(const std::string& path) {
    // Headers shared with C++ code hide their declarations behind RC_INVOKED.
    Token one;
    one.kind = TokenKind::Number;
    one.value = 1;
    one.text = "1";
    macros_["RC_INVOKED"].body.push_back(one);
    ProcessFile(path, Location{}, 0);
    Token end;
    end.kind = TokenKind::End;
    end.where = Location{0, 0};
    // The end marker takes the place of the last real token, so an error about input that stops
    // too early points at a useful line.
    if (!out_.empty()) end.where = out_.back().where;
    out_.push_back(end);
    // out_ is a member, so without the explicit move the return would copy the whole list.
    return std::move(out_);
}

// Scans one logical line from pos, appending unexpanded tokens. It stops at the newline without
// consuming it, or at end, and leaves pos there. A continuation or a block comment may carry it
// over several physical lines; line is advanced for each, so later tokens get the right number.
void Lexer::Scan(const std::string& text, size_t& pos, size_t end, int file, int& line,
                 std::vector<Token>& out) {
    auto at = [&] { return Location{file, line}; };
    while (pos < end) {
        char c = text[pos];
        if (c == '\n') return;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++pos;
            continue;
        }
        // A continuation ending in CR LF takes three characters, one ending in LF alone takes two.
        // Nothing is emitted, so the next physical line simply goes on with the same directive or
        // statement.
        if (c == '\\' && pos + 1 < end && (text[pos + 1] == '\n' || text[pos + 1] == '\r')) {
            // Line continuation.
            pos += text[pos + 1] == '\r' && pos + 2 < end && text[pos + 2] == '\n' ? 3 : 2;
            ++line;
            continue;
        }
        if (c == '/' && pos + 1 < end && text[pos + 1] == '/') {
            while (pos < end && text[pos] != '\n')
                ++pos;
            return;
        }
        if (c == '/' && pos + 1 < end && text[pos + 1] == '*') {
            // Remembered so that an unterminated comment is reported where it opens and not at the
            // end of the file.
            Location start = at();
            pos += 2;
            for (;;) {
                if (pos + 1 >= end) throw RcError(start, "unterminated comment");
                if (text[pos] == '*' && text[pos + 1] == '/') break;
                if (text[pos] == '\n') ++line;
                ++pos;
            }
            pos += 2;
            continue;
        }
        Token t;
        t.where = at();
        bool wide = false;
        // Has to come before the identifier test, which would otherwise take the L as a name of
        // its own. The prefix counts only when the quote follows at once; pos then moves onto the
        // quote so both string kinds share the code below.
        if ((c == 'L' || c == 'l') && pos + 1 < end && text[pos + 1] == '"') {
            wide = true;
            c = '"';
            ++pos;
        }
        if (c == '"') {
            t.kind = TokenKind::String;
            t.wide = wide;
            ++pos;
            for (;;) {
                if (pos >= end || text[pos] == '\n') throw RcError(t.where, "newline in string literal");
                char ch = text[pos];
                if (ch == '"') {
                    // A doubled quote is one quote character inside the string: "a""b" holds a"b.
                    if (pos + 1 < end && text[pos + 1] == '"') {
                        t.units.push_back(u'"');
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                if (ch != '\\' || pos + 1 >= end) {
                    // A narrow string stores its bytes unconverted, one per unit, while a wide one
                    // converts each byte. The cast through uint8_t stops a byte such as 0x80 from
                    // being sign-extended to 0xFF80 where char is signed.
                    t.units.push_back(wide ? Cp1252ToUnit(static_cast<uint8_t>(ch)) : char16_t(uint8_t(ch)));
                    ++pos;
                    continue;
                }
                char e = text[pos + 1];
                pos += 2;
                uint32_t v;
                switch (e) {
                case 'n':
                    v = '\n';
                    break;
                case 'r':
                    v = '\r';
                    break;
                case 't':
                    v = '\t';
                    break;
                case 'a':
                    v = '\a';
                    break;
                case 'b':
                    v = '\b';
                    break;
                case 'f':
                    v = '\f';
                    break;
                case 'v':
                    v = '\v';
                    break;
                case '\\':
                    v = '\\';
                    break;
                case '"':
                    v = '"';
                    break;
                case '\'':
                    v = '\'';
                    break;
                case '?':
                    v = '?';
                    break;
                case 'x':
                case 'X': {
                    // The digit limit decides where the escape ends. "\x41B" is the byte 0x41
                    // followed by B, but L"\x41B" is the single unit 0x041B.
                    int maxDigits = wide ? 4 : 2, n = 0;
                    v = 0;
                    while (n < maxDigits && pos < end && HexValue(text[pos]) >= 0) {
                        v = v * 16 + static_cast<uint32_t>(HexValue(text[pos++]));
                        ++n;
                    }
                    if (n == 0) throw RcError(t.where, "\\x without hex digits in string literal");
                    break;
                }
                default:
                    if (e >= '0' && e <= '7') {
                        v = static_cast<uint32_t>(e - '0');
                        // Takes up to three octal digits, the first already being in v. In a
                        // narrow string the result is cut to a byte: "\777" is 511, stored as 255.
                        for (int n = 1; n < 3 && pos < end && text[pos] >= '0' && text[pos] <= '7'; ++n)
                            v = v * 8 + static_cast<uint32_t>(text[pos++] - '0');
                        if (!wide) v &= 0xFF;
                        break;
                    }
                    if (e == '\n') { // continued on the next line
                        ++line;
                        // Continues the loop over the string's characters, skipping the push
                        // below, so neither the backslash nor the newline ends up in the string.
                        continue;
                    }
                    // Not an escape: both characters stay (paths such as "res\icon.bmp").
                    t.units.push_back(u'\\');
                    v = wide ? Cp1252ToUnit(static_cast<uint8_t>(e)) : uint8_t(e);
                    break;
                }
                t.units.push_back(static_cast<char16_t>(v));
            }
            out.push_back(std::move(t));
            continue;
        }
        if (IsIdentStart(c)) {
            size_t s = pos;
            while (pos < end && IsIdentChar(text[pos]))
                ++pos;
            t.kind = TokenKind::Ident;
            t.text = text.substr(s, pos - s);
            out.push_back(std::move(t));
            continue;
        }
        // Values are kept to their low 32 bits after each digit, so an oversized literal wraps
        // instead of failing: 4294967296 becomes 0. A sign is not part of the number but a
        // separate punctuation token.
        if (IsDigit(c)) {
            size_t s = pos;
            uint64_t v = 0;
            if (c == '0' && pos + 1 < end && (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
                pos += 2;
                if (pos >= end || HexValue(text[pos]) < 0) throw RcError(t.where, "bad hexadecimal number");
                while (pos < end && HexValue(text[pos]) >= 0)
                    v = (v << 4 | static_cast<uint64_t>(HexValue(text[pos++]))) & 0xFFFFFFFFu;
            } else {
                // A leading 0 means octal: 010 is 8, and 08 is an error. A plain 0 also takes this
                // path and gives 0.
                int base = c == '0' ? 8 : 10;
                while (pos < end && IsDigit(text[pos])) {
                    int d = text[pos] - '0';
                    if (d >= base) throw RcError(t.where, "bad octal number");
                    v = (v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d)) & 0xFFFFFFFFu;
                    ++pos;
                }
            }
            // Suffix letters are accepted in any order and number; L is recorded in isLong, while
            // U is consumed without effect.
            while (pos < end &&
                   (text[pos] == 'L' || text[pos] == 'l' || text[pos] == 'U' || text[pos] == 'u')) {
                if (text[pos] == 'L' || text[pos] == 'l') t.isLong = true;
                ++pos;
            }
            // Rejects a name glued to a number, quoting up to the first offending character: 12ab
            // is reported as '12a'.
            if (pos < end && IsIdentChar(text[pos]))
                throw RcError(t.where, "bad number '" + text.substr(s, pos - s + 1) + "'");
            t.kind = TokenKind::Number;
            t.value = static_cast<uint32_t>(v);
            t.text = text.substr(s, pos - s);
            out.push_back(std::move(t));
            continue;
        }
        if (c == '\'') {
            // Character constant: one character, or one escape of the common kinds.
            size_t s = pos++;
            uint32_t v = 0;
            if (pos < end && text[pos] == '\\' && pos + 1 < end) {
                char e = text[pos + 1];
                // An escaped character not listed here stands for itself, which covers the
                // backslash and the quote.
                v = e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e == '0' ? 0 : uint8_t(e);
                pos += 2;
            } else if (pos < end && text[pos] != '\n') {
                v = uint8_t(text[pos++]);
            }
            if (pos >= end || text[pos] != '\'') throw RcError(t.where, "bad character constant");
            ++pos;
            t.kind = TokenKind::Number;
            t.value = v;
            t.text = text.substr(s, pos - s);
            out.push_back(std::move(t));
            continue;
        }
        t.kind = TokenKind::Punct;
        t.text = std::string(1, c);
        // One character is the default; a listed pair replaces it, and pos advances by the length
        // chosen. Thus <<= gives << and then =.
        if (pos + 1 < end) {
            std::string two = text.substr(pos, 2);
            for (const char* op : {"&&", "||", "==", "!=", "<=", ">=", "<<", ">>"})
                if (two == op) t.text = two;
        }
        pos += t.text.size();
        out.push_back(std::move(t));
    }
}

// Appends a token, replacing a macro name by its body, recursively. Bodies are stored unexpanded,
// so nested names are resolved with the definitions in force at the use: after #define A B and a
// later #define B 2, A gives 2. A function-like macro may be defined and tested with #ifdef, but
// using it is an error.
void Lexer::Emit(const Token& t, std::vector<Token>& out, Location use) {
    if (t.kind == TokenKind::Ident) {
        auto it = macros_.find(t.text);
        if (it != macros_.end() &&
            std::find(expanding_.begin(), expanding_.end(), t.text) == expanding_.end()) {
            if (it->second.functionLike)
                throw RcError(use, "macro '" + t.text + "' takes arguments, which is not supported");
            expanding_.push_back(t.text);
            for (const Token& b : it->second.body) {
                Token c = b;
                // Expanded tokens take the place of the use, so later errors point at the line
                // that named the macro and not at its definition.
                c.where = use;
                Emit(c, out, use);
            }
            expanding_.pop_back();
            return;
        }
    }
    out.push_back(t);
}

int64_t Lexer::EvalCondition(const std::vector<Token>& raw, Location at) {
    // `defined X` and `defined(X)` first, then macro expansion; what is still a name counts as 0.
    std::vector<Token> pass;
    for (size_t i = 0; i < raw.size(); ++i) {
        // The operand of defined is read straight from the raw tokens, because expansion would
        // replace a defined name by its body before it could be looked up.
        if (raw[i].kind == TokenKind::Ident && raw[i].text == "defined") {
            size_t j = i + 1;
            bool paren = j < raw.size() && raw[j].IsPunct('(');
            if (paren) ++j;
            if (j >= raw.size() || raw[j].kind != TokenKind::Ident)
                throw RcError(at, "'defined' without a macro name");
            Token n;
            n.kind = TokenKind::Number;
            n.value = macros_.count(raw[j].text) ? 1 : 0;
            n.text = n.value ? "1" : "0";
            if (paren) {
                ++j;
                if (j >= raw.size() || !raw[j].IsPunct(')')) throw RcError(at, "')' expected after defined(");
            }
            pass.push_back(n);
            // Moves to the last token of the defined form; the loop's own increment then steps
            // past it.
            i = j;
            continue;
        }
        Emit(raw[i], pass, at);
    }
    // With FOO undefined, defined(FOO) && FOO > 2 has become 0 && 0 > 2 here, so it evaluates to 0
    // instead of failing on an unknown name.
    for (Token& t : pass) {
        if (t.kind == TokenKind::Ident) {
            t.kind = TokenKind::Number;
            t.value = 0;
        } else if (t.kind == TokenKind::String) {
            throw RcError(at, "string in #if expression");
        }
    }
    return CondEval(pass, at).Run();
}

// Processes one file at the given include depth, the main file being 0. includedFrom serves to
// report a file that cannot be opened.
void Lexer::ProcessFile(const std::string& path, Location includedFrom, int depth) {
    std::string text;
    if (!ReadFile(path, text)) throw RcError(includedFrom, "cannot open '" + path + "'");
    // Each inclusion gets its own index, even when the same file is read twice; Locations refer to
    // files by this number.
    int file = static_cast<int>(fileNames_.size());
    fileNames_.push_back(path);
    const bool headerOnly = IsHeaderFile(path);

    // Local to this call, so a conditional has to be closed in the file that opened it.
    std::vector<Cond> conds;
    // Looking at the innermost entry is enough, because its parentLive was computed from the whole
    // stack when it was pushed.
    auto live = [&] { return conds.empty() || (conds.back().active && conds.back().parentLive); };
    std::vector<Token> lineTokens;
    size_t pos = 0, end = text.size();
    int line = 1;
    while (pos < end) {
        // Start of a line: a directive when its first non-blank character is '#'.
        size_t p = pos;
        while (p < end && (text[p] == ' ' || text[p] == '\t'))
            ++p;
        if (p < end && text[p] == '#') {
            // Taken before scanning, since Scan may advance line through a continuation.
            Location at{file, line};
            pos = p + 1;
            lineTokens.clear();
            Scan(text, pos, end, file, line, lineTokens);
            std::string dir = lineTokens.empty() ? std::string() : lineTokens[0].text;
            std::vector<Token> args(lineTokens.begin() + (lineTokens.empty() ? 0 : 1), lineTokens.end());
            if (dir == "if" || dir == "ifdef" || dir == "ifndef") {
                // Under a skipped parent the condition is not evaluated, but an entry is still
                // pushed so that the matching #endif pops the right one.
                bool parentLive = live();
                bool taken = false;
                if (parentLive) {
                    if (dir == "if") {
                        taken = EvalCondition(args, at) != 0;
                    } else {
                        if (args.empty() || args[0].kind != TokenKind::Ident)
                            throw RcError(at, "#" + dir + " without a macro name");
                        taken = (macros_.count(args[0].text) != 0) == (dir == "ifdef");
                    }
                }
                conds.push_back(Cond{taken, taken, parentLive, false});
            } else if (dir == "elif") {
                if (conds.empty() || conds.back().sawElse) throw RcError(at, "#elif without #if");
                Cond& c = conds.back();
                c.active = false;
                // A later branch is evaluated only if the parent is live and no earlier one was
                // taken, so at most one branch of a chain is used.
                if (c.parentLive && !c.anyTaken && EvalCondition(args, at) != 0) c.active = c.anyTaken = true;
            } else if (dir == "else") {
                if (conds.empty() || conds.back().sawElse) throw RcError(at, "#else without #if");
                Cond& c = conds.back();
                c.sawElse = true;
                // Under a skipped parent this can set active, yet live() stays false because
                // parentLive is false.
                c.active = !c.anyTaken;
                c.anyTaken = true;
            } else if (dir == "endif") {
                if (conds.empty()) throw RcError(at, "#endif without #if");
                conds.pop_back();
            } else if (!live()) {
                // Other directives in a skipped branch are ignored.
            } else if (dir == "define") {
                if (args.empty() || args[0].kind != TokenKind::Ident)
                    throw RcError(at, "#define without a name");
                Macro m;
                m.where = at;
                // A '(' right after the name (no blank) makes a function-like macro.
                size_t q = p + 1;
                while (q < end && (text[q] == ' ' || text[q] == '\t'))
                    ++q;
                q += 6; // "define"
                while (q < end && (text[q] == ' ' || text[q] == '\t'))
                    ++q;
                q += args[0].text.size();
                // Tokens do not record blanks, so the raw text is measured instead: q has passed
                // '#', "define" and the name. X(a) is function-like, while X (1+2) is a plain
                // macro whose body starts with a parenthesis.
                m.functionLike = q < end && text[q] == '(';
                m.body.assign(args.begin() + 1, args.end());
                // Defining a name again replaces the earlier definition without complaint.
                macros_[args[0].text] = std::move(m);
            } else if (dir == "undef") {
                if (args.empty() || args[0].kind != TokenKind::Ident)
                    throw RcError(at, "#undef without a name");
                macros_.erase(args[0].text);
            } else if (dir == "include") {
                std::string name;
                bool angle = false;
                if (!args.empty() && args[0].kind == TokenKind::String && !args[0].wide) {
                    for (char16_t u : args[0].units)
                        name.push_back(static_cast<char>(u));
                } else if (!args.empty() && args[0].IsPunct('<')) {
                    angle = true;
                    // The name is cut from the raw text, as scanning has split it into separate
                    // tokens. On a last line without a newline eol is npos, the largest value, so
                    // the comparison still holds.
                    size_t open = text.find('<', p), close = text.find('>', open);
                    size_t eol = text.find('\n', open);
                    if (close == std::string::npos || close > eol) throw RcError(at, "bad #include");
                    name = text.substr(open + 1, close - open - 1);
                } else {
                    throw RcError(at, "#include expects \"file\" or <file>");
                }
                std::replace(name.begin(), name.end(), '\\', '/');
                if (name.empty()) throw RcError(at, "#include of an empty name");
                std::string found;
                // The including file's directory is tried before the current one. An absolute name
                // ignores both.
                for (const std::string& dirName : {DirectoryOf(path), std::string()}) {
                    std::string candidate = name[0] == '/' ? name : dirName + name;
                    std::ifstream probe(candidate, std::ios::binary);
                    if (probe) {
                        found = candidate;
                        break;
                    }
                }
                if (found.empty()) {
                    // A missing file is passed over when it was named in angle brackets or is one
                    // of the built-in system headers; other quoted names must exist.
                    if (!angle && !IsSystemHeader(name))
                        throw RcError(at, "cannot open include file '" + name + "'");
                } else {
                    // Bounds the recursion, so a file that includes itself without a guard ends in
                    // an error and not in a stack overflow.
                    if (depth >= 32) throw RcError(at, "#include nested too deeply");
                    ProcessFile(found, at, depth + 1);
                }
            } else if (dir == "error") {
                // The message is taken from the raw text to keep its spacing. On a last line
                // without a newline, find gives npos and the minimum falls back to the end of the
                // text.
                size_t msg = text.find("error", p) + 5, eol = std::min(text.find('\n', p), end);
                throw RcError(at, "#error" + text.substr(msg, eol > msg ? eol - msg : 0));
            } else if (dir == "pragma" || dir == "line" || dir.empty()) {
                // Ignored (code_page pragmas and the like).
            } else {
                throw RcError(at, "unknown directive #" + dir);
            }
            continue;
        }
        // Scan and the skipping loop below both stop in front of the newline, so it is consumed
        // and counted here, once per line.
        if (pos < end && text[pos] == '\n') {
            ++pos;
            ++line;
            continue;
        }
        if (!live()) {
            while (pos < end && text[pos] != '\n')
                ++pos;
            continue;
        }
        lineTokens.clear();
        Scan(text, pos, end, file, line, lineTokens);
        // Lines of a header are scanned even though their tokens are dropped, so that a block
        // comment running over several lines is passed as a whole and a '#' inside it is not taken
        // for a directive.
        if (!headerOnly)
            for (const Token& t : lineTokens)
                Emit(t, out_, t.where);
    }
    if (!conds.empty()) throw RcError(Location{file, line}, "unterminated #if");
}

} // namespace gxrc
