// The part-script reader: a tokenizer and a recursive-descent parser bounded in depth, which writes a
// class word for every byte of the script in one pass (and one pass over the identifiers it met).
#include "exprlib.h"

#include "exprlib_operations.h"

#include <strings.h>

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

// Checks the form of a script without running it and records what each part is. ReadComFile clears
// the class buffer and hands it to a Reader, whose Run goes statement by statement: the grammar
// methods look at one current token, m_tok, and Next replaces it. A grammar method that returns
// false has left the place of the error in m_errorAt; Recover then marks the rest of the statement
// and resumes after its semicolon. Names met on the way are kept in tables, which
// FinishIdentifiers needs complete before it can tell unused ones and update the space's counts.
struct KVExprSpaceData {
    std::string name;
    // One read script adds one for each distinct name, however often the name occurs in it.
    std::unordered_map<std::string, int> identifiers; // name -> times met since the last collection
};

// A null name becomes an empty one. The space owns m_data and deletes it in its destructor.
KVExprSpace::KVExprSpace(const char* name) : m_data(new KVExprSpaceData{name ? name : "", {}}) {}
KVExprSpace::~KVExprSpace() { delete m_data; }
const char* KVExprSpace::GetName() const { return m_data->name.c_str(); }
size_t KVExprSpace::GetIdentifierCount() const { return m_data->identifiers.size(); }
void KVExprSpace::CollectGarbage() { m_data->identifiers.clear(); }

bool KVExprIsBuiltInOperation(const char* name, size_t length) {
    static const char* const kBuiltIns[] = {"Line", "Arc", "Circle", "Polyline", "Rect", "Text", "Point",
                                            "SetProperties"};
    // Without the length test, "Li" would match the first two letters of "Line".
    for (const char* builtIn : kBuiltIns)
        if (std::strlen(builtIn) == length && strncasecmp(builtIn, name, length) == 0)
            return true;
    return false;
}

namespace {

enum class Tok { End, Name, Number, String, Punct, Bad };

// start and end are byte offsets with end exclusive; punct holds the character of a Punct token
// and is 0 for the other kinds.
struct Token {
    Tok kind = Tok::End;
    long start = 0;
    long end = 0;
    char punct = 0;
};

bool IsNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c); }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

struct Identifier {
    bool set = false;
    bool read = false;
};

struct Occurrence {
    int identifier;
    long start, end;
    bool set;
};

class Reader {
public:
    Reader(const char* text, long length, WORD* classes, KVExprSpaceData* space, std::vector<int>* lines)
        : m_text(text), m_length(length), m_classes(classes), m_space(space), m_lines(lines) {}

    // Returns the offset of the earliest syntax error, or -1 when there is none. Each round uses
    // up at least one token, since Recover skips a failed statement, so the loop ends.
    long Run() {
        Next();
        while (m_tok.kind != Tok::End) {
            // Receives a zero-based line for each statement, failed and empty ones included;
            // entries already in the vector stay.
            if (m_lines)
                m_lines->push_back(LineOf(m_tok.start));
            if (!Statement())
                Recover();
        }
        FinishIdentifiers();
        return m_firstError;
    }

private:
    // ---- tokens ---------------------------------------------------------------------------------
    void Mark(long start, long end, WORD bits) {
        if (!m_classes)
            return;
        // Bits are added, not replaced, so a name can be both an identifier and part of a syntax
        // error. Bytes scanned twice, after m_tok was set back, keep the same marks.
        for (long p = start; p < end; ++p)
            m_classes[p] |= bits;
    }

    // Counts line breaks before offset with a cursor that only moves forward, so all calls
    // together scan the text once. Offsets must therefore not decrease from call to call, which
    // holds for statement starts.
    int LineOf(long offset) {
        while (m_lineScan < offset) {
            if (m_text[m_lineScan] == '\n')
                ++m_line;
            ++m_lineScan;
        }
        return m_line;
    }

    // Skips blanks and comments (marking the comments), then reads one token.
    void Next() {
        // Scanning resumes at m_tok.end, so assigning an earlier token to m_tok is enough to go
        // back to it.
        long p = m_tok.end;
        for (;;) {
            while (p < m_length && (m_text[p] == ' ' || m_text[p] == '\t' || m_text[p] == '\r' || m_text[p] == '\n' ||
                                    m_text[p] == '\f' || m_text[p] == '\v'))
                ++p;
            if (p + 1 < m_length && m_text[p] == '/' && m_text[p + 1] == '/') {
                long e = p + 2;
                while (e < m_length && m_text[e] != '\n')
                    ++e;
                Mark(p, e, EXPR_CLASS_COMMENT);
                p = e;
                continue;
            }
            if (p + 1 < m_length && m_text[p] == '/' && m_text[p + 1] == '*') {
                // The search starts after both opening characters, so the star of the opening
                // cannot also close the comment.
                long e = p + 2;
                while (e + 1 < m_length && !(m_text[e] == '*' && m_text[e + 1] == '/'))
                    ++e;
                const bool closed = e + 1 < m_length;
                e = closed ? e + 2 : m_length;
                Mark(p, e, EXPR_CLASS_COMMENT);
                if (!closed) {
                    // A comment left open runs to the end of the text: a syntax error of its own.
                    Mark(p, e, EXPR_CLASS_SYNTAX_ERROR);
                    // The grammar methods never see comments, so the error must be noted here;
                    // after a complete statement nothing else would report it.
                    NoteError(p);
                }
                p = e;
                continue;
            }
            break;
        }
        m_tok.start = p;
        // The End token is empty and sits at m_length, so further calls return End again.
        if (p >= m_length) {
            m_tok = Token{Tok::End, m_length, m_length, 0};
            return;
        }
        const char c = m_text[p];
        long e = p + 1;
        if (IsNameStart(c)) {
            while (e < m_length && IsNameChar(m_text[e]))
                ++e;
            m_tok = Token{Tok::Name, p, e, 0};
        } else if (IsDigit(c) || (c == '.' && p + 1 < m_length && IsDigit(m_text[p + 1]))) {
            m_tok = Token{NumberEnd(p, e) ? Tok::Number : Tok::Bad, p, e, 0};
        } else if (c == '"') {
            // A backslash has no special meaning: the next quote ends the string.
            while (e < m_length && m_text[e] != '"' && m_text[e] != '\n')
                ++e;
            if (e < m_length && m_text[e] == '"') {
                m_tok = Token{Tok::String, p, e + 1, 0};
                Mark(p, e + 1, EXPR_CLASS_STRING);
            } else {
                m_tok = Token{Tok::Bad, p, e, 0}; // a string left open on its line
                Mark(p, e, EXPR_CLASS_STRING);
            }
        } else if (std::strchr("+-*/=(),;", c)) {
            m_tok = Token{Tok::Punct, p, e, c};
        } else {
            m_tok = Token{Tok::Bad, p, e, 0};
        }
    }

    // Reads a number from p; e receives its end. False when letters follow it ("12ab").
    bool NumberEnd(long p, long& e) {
        // At least one digit must follow the x: "0x1F" is a number, while "0x" and "0x1G" are bad
        // tokens, each taken whole.
        if (m_text[p] == '0' && p + 1 < m_length && (m_text[p + 1] == 'x' || m_text[p + 1] == 'X')) {
            e = p + 2;
            const long digits = e;
            while (e < m_length && IsHexDigit(m_text[e]))
                ++e;
            const bool ok = e > digits && !(e < m_length && IsNameChar(m_text[e]));
            while (e < m_length && IsNameChar(m_text[e]))
                ++e;
            return ok;
        }
        e = p;
        while (e < m_length && IsDigit(m_text[e]))
            ++e;
        if (e < m_length && m_text[e] == '.') {
            ++e;
            while (e < m_length && IsDigit(m_text[e]))
                ++e;
        }
        if (e < m_length && (m_text[e] == 'e' || m_text[e] == 'E')) {
            long x = e + 1;
            if (x < m_length && (m_text[x] == '+' || m_text[x] == '-'))
                ++x;
            // The exponent counts only if it has a digit: "1e+5" is read to its end, but in "1e+"
            // e stays at the letter and the check below makes "1e" a bad token.
            if (x < m_length && IsDigit(m_text[x])) {
                e = x;
                while (e < m_length && IsDigit(m_text[e]))
                    ++e;
            }
        }
        if (e < m_length && IsNameChar(m_text[e])) {
            while (e < m_length && IsNameChar(m_text[e]))
                ++e;
            return false;
        }
        return true;
    }

    bool IsPunct(char c) const { return m_tok.kind == Tok::Punct && m_tok.punct == c; }
    std::string_view Text(const Token& t) const { return std::string_view(m_text + t.start, t.end - t.start); }

    // ---- grammar --------------------------------------------------------------------------------
    bool Fail() {
        // The start of the current token is blamed, so a caller that means an earlier one sets
        // m_tok back first. At the end of the text the place is m_length.
        m_errorAt = m_tok.start;
        return false;
    }

    // Errors can arrive out of order. If an unclosed comment starts at offset 11, after "x =
    // Circle ", it is noted first and the misplaced operation name at 4 only afterwards, so the
    // smaller offset has to win.
    void NoteError(long at) {
        if (m_firstError < 0 || at < m_firstError)
            m_firstError = at;
    }

    // Marks from the bad token to the end of its statement and goes on after it.
    void Recover() {
        // In "a = 1 2; b = 3;" the second number fails at offset 6: bytes 6 and 7 are marked, a is
        // not set, and reading goes on at b.
        const long from = m_errorAt;
        NoteError(from);
        while (m_tok.kind != Tok::End && !IsPunct(';'))
            Next();
        const long to = m_tok.kind == Tok::End ? m_length : m_tok.end;
        Mark(from, to, EXPR_CLASS_SYNTAX_ERROR);
        if (m_tok.kind != Tok::End)
            Next();
        // Failing methods return without lowering m_depth, so the next statement needs a fresh
        // count.
        m_depth = 0;
    }

    bool Statement() {
        if (IsPunct(';')) {
            Next();
            return true;
        }
        if (m_tok.kind != Tok::Name)
            return Fail();
        const Token name = m_tok;
        const std::string_view word = Text(name);
        Next();
        // This word is matched with case, unlike operation names, and is special only before a
        // string; otherwise it is treated like other names.
        if (word == "include" && m_tok.kind == Tok::String) {
            Mark(name.start, name.end, EXPR_CLASS_OPERATION);
            Next();
            return Expect(';');
        }
        if (IsPunct('(')) {
            if (!Call(name))
                return false;
            return Expect(';');
        }
        if (IsPunct('=')) {
            if (IsOperationName(word)) {
                // The current token is already "=", so going back puts the error on the name.
                m_tok = name;
                return Fail();
            }
            Next();
            // In "a = a + 1;" the a on the right is read before the target is set, so it is
            // undefined unless an earlier statement set it. A statement that fails sets nothing,
            // but the names it has read stay counted as read.
            if (!Expression())
                return false;
            if (!IsPunct(';'))
                return Fail();
            Use(name, true); // the target is set once its value is read
            Next();
            return true;
        }
        return Fail();
    }

    bool Expect(char c) {
        if (!IsPunct(c))
            return Fail();
        Next();
        return true;
    }

    bool IsOperationName(std::string_view word) const {
        return KVExprIsBuiltInOperation(word.data(), word.size()) || ExprIsHostOperation(word);
    }

    // A call whose name was read and whose "(" is the current token.
    bool Call(const Token& name) {
        const std::string_view word = Text(name);
        if (KVExprIsBuiltInOperation(word.data(), word.size())) {
            Mark(name.start, name.end, EXPR_CLASS_OPERATION);
        } else if (ExprIsHostOperation(word)) {
            Mark(name.start, name.end, EXPR_CLASS_EXTERNAL_OPERATION);
        } else {
            m_tok = name;
            return Fail();
        }
        // "(" is still current here, so a call nested too deeply is reported at its parenthesis.
        if (!Enter())
            return false;
        Next();
        // An empty list is accepted, but a comma needs an argument after it: "Line(1,)" fails at
        // ")".
        if (!IsPunct(')')) {
            for (;;) {
                if (!Argument())
                    return false;
                if (IsPunct(')'))
                    break;
                if (!Expect(','))
                    return false;
            }
        }
        Next();
        --m_depth;
        return true;
    }

    // Takes an expression, or a string, "=" and an expression. The string must be consumed before
    // "=" can be seen; when none follows, the string was the first operand and only the tail
    // remains to be read.
    bool Argument() {
        if (m_tok.kind == Tok::String) {
            Next();
            if (IsPunct('=')) {
                Next();
                return Expression();
            }
            return ExpressionTail();
        }
        return Expression();
    }

    // Limits the recursion, and so the stack, that nested calls and parentheses can use. Each
    // successful Enter is matched by --m_depth after the closing parenthesis.
    bool Enter() {
        if (++m_depth > EXPR_MAX_DEPTH)
            return Fail();
        return true;
    }

    // Only the form is checked; no value is computed and operand types are not compared.
    bool Expression() {
        if (!Term())
            return false;
        return ExpressionTail();
    }

    // The rest of an expression whose first operand was read: "* / " then "+ -" operands.
    bool ExpressionTail() {
        // After Term this loop finds nothing left. It serves Argument, which has consumed a lone
        // string and may still face "*" or "/".
        while (IsPunct('*') || IsPunct('/')) {
            Next();
            if (!Unary())
                return false;
        }
        while (IsPunct('+') || IsPunct('-')) {
            Next();
            if (!Term())
                return false;
        }
        return true;
    }

    bool Term() {
        if (!Unary())
            return false;
        while (IsPunct('*') || IsPunct('/')) {
            Next();
            if (!Unary())
                return false;
        }
        return true;
    }

    bool Unary() {
        // Signs nest without recursion; they count towards the depth like parentheses.
        int signs = 0;
        while (IsPunct('-') || IsPunct('+')) {
            // The count is local to one run of signs and is not carried into a parenthesis that
            // follows it.
            if (++signs + m_depth > EXPR_MAX_DEPTH)
                return Fail();
            Next();
        }
        switch (m_tok.kind) {
        case Tok::Number:
        case Tok::String:
            Next();
            return true;
        case Tok::Name: {
            const Token name = m_tok;
            Next();
            if (IsPunct('('))
                return Call(name);
            // An operation name without a call cannot serve as an identifier; going back to it
            // puts the error there.
            if (IsOperationName(Text(name))) {
                m_tok = name;
                return Fail();
            }
            Use(name, false);
            return true;
        }
        case Tok::Punct:
            if (m_tok.punct == '(') {
                if (!Enter())
                    return false;
                Next();
                if (!Expression())
                    return false;
                if (!IsPunct(')'))
                    return Fail();
                Next();
                --m_depth;
                return true;
            }
            return Fail();
        default:
            return Fail();
        }
    }

    // ---- identifiers ----------------------------------------------------------------------------
    void Use(const Token& name, bool set) {
        const std::string_view word = Text(name);
        // Names are compared with case, so "a" and "A" are two identifiers. A new index equals the
        // vector's size before the append, which keeps both tables in step.
        auto [it, added] = m_index.try_emplace(word, static_cast<int>(m_identifiers.size()));
        if (added)
            m_identifiers.emplace_back();
        Identifier& id = m_identifiers[it->second];
        WORD bits = EXPR_CLASS_IDENTIFIER;
        if (set) {
            // In "b = a; a = 1; a = 2;" the first a is marked undefined, the second gets neither
            // mark, and the third is marked redefined.
            if (id.set)
                bits |= EXPR_CLASS_REDEFINED;
            id.set = true;
        } else {
            if (!id.set)
                bits |= EXPR_CLASS_UNDEFINED;
            id.read = true;
        }
        Mark(name.start, name.end, bits);
        if (set)
            m_sets.push_back(Occurrence{it->second, name.start, name.end, true});
    }

    void FinishIdentifiers() {
        // A read anywhere counts, even one before the assignment, so this waits for the end of the
        // script. If a name is never read, all its assignments are marked.
        for (const Occurrence& o : m_sets)
            if (!m_identifiers[o.identifier].read)
                Mark(o.start, o.end, EXPR_CLASS_UNUSED);
        if (m_space)
            for (const auto& [name, index] : m_index)
                ++m_space->identifiers[std::string(name)];
    }

    const char* m_text;
    long m_length;
    WORD* m_classes;
    KVExprSpaceData* m_space;
    std::vector<int>* m_lines;
    Token m_tok;
    int m_depth = 0;
    long m_errorAt = 0;
    long m_firstError = -1;
    long m_lineScan = 0;
    int m_line = 0;
    // The keys are views into m_text, which must stay alive and unchanged while the reader works.
    std::unordered_map<std::string_view, int> m_index;
    std::vector<Identifier> m_identifiers;
    std::vector<Occurrence> m_sets;
};

} // namespace

KVExprReadEx::KVExprReadEx(KVExprSpace* space, const char* text, WORD* classes)
    : m_space(space), m_text(text ? text : ""), m_classes(classes) {}

KVExprReadEx::~KVExprReadEx() = default;

BOOL KVExprReadEx::ReadComFile(std::vector<int>* lines) {
    const long length = static_cast<long>(std::strlen(m_text));
    // The caller's buffer needs one WORD for each byte and one for the terminator. It has to be
    // cleared because Mark only adds bits.
    if (m_classes)
        std::memset(m_classes, 0, sizeof(WORD) * (length + 1));
    Reader reader(m_text, length, m_classes, m_space ? m_space->m_data : nullptr, lines);
    m_firstError = reader.Run();
    // Undefined, redefined or unused identifiers do not make the result false; only syntax errors
    // do.
    return m_firstError < 0;
}
