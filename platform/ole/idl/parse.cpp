// The IDL subset: lexer, parser, the checks and the DISPID rule.
#include "idl.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <set>

namespace gxidl {

namespace {

// Turns IDL text into a File, then checks and numbers what it declares. Parse creates a Parser,
// which pulls tokens one at a time from its Lexer and appends finished declarations to the File,
// indexed by name. Resolve needs that complete File: it first lays out interfaces from base to
// derived, then checks types, parameters and attributes and assigns slots and DISPIDs. Faults
// throw Error with the path and line, so the first one ends the run.
struct Token {
    enum Kind { Ident, Number, String, Punct, End } kind = End;
    std::string text;
    int line = 0;
};

// Keeps references to the path and the text, so both must outlive it; Parse meets this because its
// Parser is a local. Reading only moves forward, with no way to put a token back.
class Lexer {
public:
    Lexer(const std::string& path, const std::string& text) : m_path(path), m_text(text) {}

    [[noreturn]] void Fail(int line, const std::string& what) const {
        throw Error(m_path + ":" + std::to_string(line) + ": " + what);
    }

    // The first character decides the kind. At the end of the text the token keeps its defaults,
    // End with empty text, and further calls give the same again. The line is taken after the
    // blanks, so it is the token's own.
    Token Next() {
        SkipBlanks();
        Token t;
        t.line = m_line;
        if (m_pos >= m_text.size()) return t;
        const char c = m_text[m_pos];
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t start = m_pos;
            while (m_pos < m_text.size() &&
                   (std::isalnum(static_cast<unsigned char>(m_text[m_pos])) || m_text[m_pos] == '_'))
                ++m_pos;
            t.kind = Token::Ident;
            t.text = m_text.substr(start, m_pos - start);
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   (c == '-' && m_pos + 1 < m_text.size() &&
                    std::isdigit(static_cast<unsigned char>(m_text[m_pos + 1])))) {
            // A minus directly before a digit belongs to the number, and letters and dots are
            // taken along, so -5, 0x1F and 1.0 are one token each. Whether the text is a valid
            // number is left to the code that uses it.
            size_t start = m_pos++;
            while (m_pos < m_text.size() &&
                   (std::isalnum(static_cast<unsigned char>(m_text[m_pos])) || m_text[m_pos] == '.'))
                ++m_pos;
            t.kind = Token::Number;
            t.text = m_text.substr(start, m_pos - start);
        } else if (c == '"') {
            // The token holds the text without its quotes. There are no escapes: a backslash is an
            // ordinary character, and the next quote ends the string, which must come on the same
            // line.
            size_t start = ++m_pos;
            while (m_pos < m_text.size() && m_text[m_pos] != '"' && m_text[m_pos] != '\n')
                ++m_pos;
            if (m_pos >= m_text.size() || m_text[m_pos] != '"') Fail(t.line, "unterminated string");
            t.kind = Token::String;
            t.text = m_text.substr(start, m_pos - start);
            ++m_pos;
        } else {
            t.kind = Token::Punct;
            t.text = std::string(1, c);
            ++m_pos;
        }
        return t;
    }

    // The raw text up to the closing parenthesis (for uuid(...)).
    std::string RawUntilParen(int line) {
        // Starts right behind the last token read, so the parser must still be holding the '('.
        // The ')' is left in place and becomes the next token.
        size_t start = m_pos;
        // Stopping at a newline also keeps m_line right, since newlines are counted only in
        // SkipBlanks.
        while (m_pos < m_text.size() && m_text[m_pos] != ')' && m_text[m_pos] != '\n')
            ++m_pos;
        if (m_pos >= m_text.size() || m_text[m_pos] != ')') Fail(line, "missing ')'");
        std::string raw = m_text.substr(start, m_pos - start);
        raw.erase(std::remove_if(raw.begin(), raw.end(),
                                 [](char ch) { return std::isspace(static_cast<unsigned char>(ch)); }),
                  raw.end());
        return raw;
    }

private:
    void SkipBlanks() {
        // Goes round again after a comment, because more blanks or another comment may follow it.
        for (;;) {
            while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos]))) {
                if (m_text[m_pos] == '\n') ++m_line;
                ++m_pos;
            }
            // At the end of the text, compare sees an empty remainder and reports a difference; it
            // would throw only if m_pos were past the end.
            if (m_text.compare(m_pos, 2, "//") == 0) {
                while (m_pos < m_text.size() && m_text[m_pos] != '\n')
                    ++m_pos;
            } else if (m_text.compare(m_pos, 2, "/*") == 0) {
                size_t end = m_text.find("*/", m_pos + 2);
                if (end == std::string::npos) Fail(m_line, "unterminated comment");
                // Newlines inside the comment are skipped by the jump below, so they are counted
                // here to keep later line numbers right.
                m_line += int(std::count(m_text.begin() + long(m_pos), m_text.begin() + long(end), '\n'));
                m_pos = end + 2;
            } else {
                return;
            }
        }
    }

    const std::string& m_path;
    const std::string& m_text;
    size_t m_pos = 0;
    int m_line = 1;
};

// Takes the 36-character form with dashes and no braces. The final %c detects surplus text: 11
// conversions mean the text ended after the last byte, 12 that something follows. The length check
// is needed because the widths in the format are upper limits, so shorter groups would also
// convert. On failure g is left untouched.
bool ParseGuid(const std::string& text, GUID& g) {
    unsigned d1, d2, d3, b[8];
    char tail;
    if (std::sscanf(text.c_str(), "%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x%c", &d1, &d2, &d3, &b[0], &b[1],
                    &b[2], &b[3], &b[4], &b[5], &b[6], &b[7], &tail) != 11 ||
        text.size() != 36)
        return false;
    g.Data1 = d1;
    g.Data2 = WORD(d2);
    g.Data3 = WORD(d3);
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = BYTE(b[i]);
    return true;
}

// Base 0 lets the prefix choose the base: 0x10 gives 16, 010 gives 8 and 10 gives 10. The whole
// text must be used up, so "1.0" and empty text fail, as does a value beyond 64 bits. v is
// overwritten even when the result is false.
bool ParseInt(const std::string& text, int64_t& v) {
    const char* s = text.c_str();
    char* end = nullptr;
    errno = 0;
    v = std::strtoll(s, &end, 0);
    return end && *end == '\0' && errno == 0 && end != s;
}

// Recursive descent with one token of lookahead. m_tok is the first token not yet consumed: a
// parsing method starts on it and leaves it just behind the construct it read.
class Parser {
public:
    Parser(const std::string& path, const std::string& text) : m_lex(path, text) { Advance(); }

    File Run(const std::string& path) {
        File f;
        f.path = path;
        // Each call of TopLevel consumes at least one token or throws, so the loop ends.
        while (m_tok.kind != Token::End)
            TopLevel(f, false);
        return f;
    }

private:
    void Advance() { m_tok = m_lex.Next(); }
    [[noreturn]] void Fail(const std::string& what) { m_lex.Fail(m_tok.line, what); }
    // A quoted string never matches, so "interface" in quotes is not taken for the keyword.
    bool Is(const char* text) const { return m_tok.kind != Token::String && m_tok.text == text; }
    void Expect(const char* text) {
        if (!Is(text)) Fail(std::string("expected '") + text + "' but found '" + m_tok.text + "'");
        Advance();
    }
    std::string Ident() {
        if (m_tok.kind != Token::Ident) Fail("expected a name but found '" + m_tok.text + "'");
        std::string s = m_tok.text;
        Advance();
        return s;
    }

    // Returns an empty list when there is no '[', so callers need not test first. A value is its
    // tokens joined without the blanks between them. Strings get their quotes back, which keeps
    // "1" distinct from 1 in a defaultvalue; Unquote removes them for help texts.
    Attrs ParseAttrs() {
        Attrs attrs;
        if (!Is("[")) return attrs;
        Advance();
        for (;;) {
            Attr a;
            const int line = m_tok.line;
            a.name = Ident();
            if (Is("(")) {
                if (a.name == "uuid") {
                    // m_tok is still the '(' here. An Advance before this call would swallow the
                    // first piece of the GUID.
                    a.value = m_lex.RawUntilParen(line);
                    Advance(); // ')'
                    Expect(")");
                } else {
                    Advance();
                    // Inner parentheses belong to the value and only the outermost ')' ends it:
                    // defaultvalue((1)) gives "(1)", as the first ')' lowers depth from 2 to 1 and
                    // the second to 0.
                    int depth = 1;
                    while (depth > 0) {
                        if (m_tok.kind == Token::End) Fail("missing ')'");
                        if (Is("(")) ++depth;
                        if (Is(")") && --depth == 0) break;
                        if (m_tok.kind == Token::String)
                            a.value += "\"" + m_tok.text + "\"";
                        else
                            a.value += m_tok.text;
                        Advance();
                    }
                    Advance();
                }
            }
            attrs.push_back(a);
            if (Is(",")) {
                Advance();
                continue;
            }
            Expect("]");
            return attrs;
        }
    }

    TypeRef ParseType() {
        TypeRef t;
        t.line = m_tok.line;
        // A leading const is accepted and not recorded in the TypeRef.
        if (Is("const")) Advance();
        if (Is("unsigned")) {
            t.isUnsigned = true;
            Advance();
            // In "unsigned count" the next word is none of these, so the type becomes int and the
            // word stays unread as the parameter's name.
            t.name = (Is("long") || Is("short") || Is("char") || Is("int")) ? Ident() : "int";
        } else if (Is("SAFEARRAY")) {
            Advance();
            Expect("(");
            t.name = "SAFEARRAY";
            // The recursion allows nested arrays. Stars inside the parentheses count for the
            // element, those behind them for the array itself.
            t.element = std::make_shared<TypeRef>(ParseType());
            Expect(")");
        } else {
            t.name = Ident();
            // The keyword is dropped in favour of the name after it, so "enum Color" and "Color"
            // give the same TypeRef name.
            if ((t.name == "enum" || t.name == "interface" || t.name == "struct") &&
                m_tok.kind == Token::Ident)
                t.name = Ident();
        }
        while (Is("*")) {
            ++t.pointers;
            Advance();
        }
        return t;
    }

    // The caller has already read the attributes, as they stand before the return type. An
    // attribute not listed here is an error rather than ignored.
    FuncDecl ParseFunc(const Attrs& attrs) {
        FuncDecl f;
        f.line = m_tok.line;
        for (const Attr& a : attrs) {
            if (a.name == "id") {
                int64_t v;
                // The range covers both ways of writing a 32-bit id: -4 and 0xFFFFFFFC pass and
                // are both stored as -4.
                if (!ParseInt(a.value, v) || v < INT32_MIN || v > UINT32_MAX) Fail("bad id(" + a.value + ")");
                f.explicitId = int32_t(uint32_t(v));
            } else if (a.name == "propget") {
                f.invkind = INVOKE_PROPERTYGET;
            } else if (a.name == "propput") {
                f.invkind = INVOKE_PROPERTYPUT;
            } else if (a.name == "propputref") {
                f.invkind = INVOKE_PROPERTYPUTREF;
            } else if (a.name == "restricted") {
                f.restricted = true;
            } else if (a.name == "hidden") {
                f.hidden = true;
            } else if (a.name == "vararg") {
                f.vararg = true;
            } else if (a.name == "helpstring") {
                f.help = Unquote(a.value);
            } else {
                Fail("unknown member attribute '" + a.name + "'");
            }
        }
        f.ret = ParseType();
        f.name = Ident();
        Expect("(");
        // A void right after the parenthesis stands for an empty list, so the ')' must follow it.
        if (Is("void")) {
            Advance();
        } else {
            while (!Is(")")) {
                ParamDecl p;
                p.line = m_tok.line;
                for (const Attr& a : ParseAttrs()) {
                    if (a.name == "in")
                        p.in = true;
                    else if (a.name == "out")
                        p.out = true;
                    else if (a.name == "retval")
                        p.retval = true;
                    else if (a.name == "optional")
                        p.optional = true;
                    else if (a.name == "lcid")
                        p.lcid = true;
                    else if (a.name == "defaultvalue")
                        p.defaultValue = a.value;
                    else
                        Fail("unknown parameter attribute '" + a.name + "'");
                }
                p.type = ParseType();
                p.name = Ident();
                f.params.push_back(p);
                if (!Is(",")) break;
                Advance();
            }
        }
        Expect(")");
        Expect(";");
        return f;
    }

    // Text that is not enclosed in quotes comes back unchanged.
    static std::string Unquote(const std::string& s) {
        return s.size() >= 2 && s.front() == '"' && s.back() == '"' ? s.substr(1, s.size() - 2) : s;
    }

    // Only adds to what d already holds, so a typedef can apply its outer and inner attribute
    // lists in turn, the inner one winning on uuid and helpstring. The attributes version, lcid,
    // public and object are accepted without effect.
    void ApplyTypeAttrs(Decl& d, const Attrs& attrs) {
        for (const Attr& a : attrs) {
            if (a.name == "uuid") {
                if (!ParseGuid(a.value, d.uuid)) Fail("bad uuid(" + a.value + ")");
                d.hasUuid = true;
            } else if (a.name == "dual") {
                d.dual = true;
            } else if (a.name == "oleautomation") {
                d.oleautomation = true;
            } else if (a.name == "hidden") {
                d.hidden = true;
            } else if (a.name == "nonextensible") {
                d.nonextensible = true;
            } else if (a.name == "noncreatable") {
                d.noncreatable = true;
            } else if (a.name == "helpstring") {
                d.help = Unquote(a.value);
            } else if (a.name == "version" || a.name == "lcid" || a.name == "public" || a.name == "object") {
            } else {
                Fail("unknown attribute '" + a.name + "'");
            }
        }
    }

    // All kinds of declaration share one set of names, so an enum and an interface cannot have the
    // same one. The index stores positions instead of pointers, because growing the vector moves
    // its elements.
    void Add(File& f, Decl d) {
        if (f.byName.count(d.name)) m_lex.Fail(d.line, "'" + d.name + "' is declared twice");
        f.byName[d.name] = f.decls.size();
        f.decls.push_back(std::move(d));
    }

    // Reads one declaration. Attributes come before the keyword that tells the kind, so they are
    // collected first and interpreted in the branch that follows. The body of a library is read by
    // calling this again with inLibrary set, which puts its declarations into the same list as
    // those outside.
    void TopLevel(File& f, bool inLibrary) {
        const Attrs attrs = ParseAttrs();
        const int line = m_tok.line;
        if (Is("library")) {
            if (inLibrary || f.hasLibrary) Fail("one library per file");
            Advance();
            f.hasLibrary = true;
            f.libName = Ident();
            for (const Attr& a : attrs) {
                if (a.name == "uuid") {
                    if (!ParseGuid(a.value, f.libid)) Fail("bad uuid(" + a.value + ")");
                } else if (a.name == "version") {
                    unsigned maj = 0, min = 0;
                    // The minor number may be absent: version(2) converts one field and gives 2.0.
                    if (std::sscanf(a.value.c_str(), "%u.%u", &maj, &min) < 1) Fail("bad version");
                    f.major = uint16_t(maj);
                    f.minor = uint16_t(min);
                } else if (a.name == "lcid") {
                    int64_t v;
                    if (!ParseInt(a.value, v)) Fail("bad lcid");
                    f.lcid = uint32_t(v);
                } else if (a.name == "helpstring") {
                    f.libHelp = Unquote(a.value);
                } else {
                    Fail("unknown library attribute '" + a.name + "'");
                }
            }
            Expect("{");
            while (!Is("}")) {
                if (m_tok.kind == Token::End) Fail("missing '}' of the library");
                TopLevel(f, true);
            }
            Advance();
            if (Is(";")) Advance();
            return;
        }
        if (Is("importlib")) {
            Advance();
            Expect("(");
            if (m_tok.kind != Token::String) Fail("importlib needs a name in quotes");
            std::string name = m_tok.text;
            // Dropping the suffix makes importlib("x.tlb") and importlib("x") the same, and main
            // compares this result with the NAME of each --import.
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tlb") == 0)
                name.resize(name.size() - 4);
            f.importlibs.push_back(name);
            Advance();
            Expect(")");
            Expect(";");
            return;
        }
        Decl d;
        d.line = line;
        d.inLibrary = inLibrary;
        if (Is("typedef")) {
            Advance();
            const Attrs inner = ParseAttrs();
            if (Is("enum")) {
                Advance();
                // The tag is skipped; the name behind the body is the one the enum is declared
                // under.
                if (m_tok.kind == Token::Ident) Advance(); // tag name
                d.kind = DeclKind::Enum;
                ParseEnumBody(d);
                d.name = Ident();
                ApplyTypeAttrs(d, attrs);
                ApplyTypeAttrs(d, inner);
            } else {
                d.kind = DeclKind::Typedef;
                d.aliased = ParseType();
                d.name = Ident();
            }
            Expect(";");
            Add(f, std::move(d));
            return;
        }
        if (Is("enum")) {
            Advance();
            d.kind = DeclKind::Enum;
            d.name = Ident();
            ApplyTypeAttrs(d, attrs);
            ParseEnumBody(d);
            Expect(";");
            Add(f, std::move(d));
            return;
        }
        if (Is("interface") || Is("dispinterface")) {
            d.kind = Is("interface") ? DeclKind::Interface : DeclKind::Dispinterface;
            Advance();
            d.name = Ident();
            // Nothing is added, so the full declaration later is no duplicate. A name that is only
            // ever forward declared remains unknown to Resolve, unless an import supplies it.
            if (Is(";")) { // a forward declaration
                Advance();
                return;
            }
            ApplyTypeAttrs(d, attrs);
            if (d.kind == DeclKind::Interface) {
                if (Is(":")) {
                    Advance();
                    d.base = Ident();
                } else {
                    d.base = "IUnknown";
                }
            } else {
                // A dispinterface has its base fixed here; a ':' after its name fails at the '{'
                // expected next.
                d.base = "IDispatch";
            }
            Expect("{");
            while (!Is("}")) {
                if (m_tok.kind == Token::End) Fail("missing '}' of " + d.name);
                if (d.kind == DeclKind::Dispinterface && (Is("methods") || Is("properties"))) {
                    const bool props = Is("properties");
                    Advance();
                    Expect(":");
                    // A "properties:" heading passes only when its section is empty, that is, when
                    // "methods" or the closing brace follows at once.
                    if (props && !Is("methods") && !Is("}"))
                        Fail("dispinterface properties are not supported");
                    continue;
                }
                d.funcs.push_back(ParseFunc(ParseAttrs()));
            }
            Advance();
            if (Is(";")) Advance();
            Add(f, std::move(d));
            return;
        }
        if (Is("coclass")) {
            Advance();
            d.kind = DeclKind::Coclass;
            d.name = Ident();
            ApplyTypeAttrs(d, attrs);
            Expect("{");
            while (!Is("}")) {
                CoclassItem item;
                item.line = m_tok.line;
                for (const Attr& a : ParseAttrs()) {
                    if (a.name == "default")
                        item.isDefault = true;
                    else if (a.name == "source")
                        item.source = true;
                    else if (a.name == "restricted")
                        item.restricted = true;
                    else
                        Fail("unknown coclass attribute '" + a.name + "'");
                }
                if (!Is("interface") && !Is("dispinterface")) Fail("expected 'interface'");
                Advance();
                item.name = Ident();
                Expect(";");
                d.items.push_back(item);
            }
            Advance();
            if (Is(";")) Advance();
            Add(f, std::move(d));
            return;
        }
        Fail("unexpected '" + m_tok.text + "'");
    }

    void ParseEnumBody(Decl& d) {
        Expect("{");
        // Holds the value for the next name without an '=': { A, B = 5, C } gives 0, 5 and 6.
        int64_t next = 0;
        while (!Is("}")) {
            ParseAttrs(); // helpstring of a value
            std::string name = Ident();
            if (Is("=")) {
                Advance();
                // Only a single number is accepted, so an expression or the name of another value
                // fails.
                if (m_tok.kind != Token::Number || !ParseInt(m_tok.text, next)) Fail("bad enum value");
                Advance();
            }
            // The count runs in 64 bits and is narrowed here, so 0xFFFFFFFF is stored as -1.
            d.values.emplace_back(name, int32_t(next));
            ++next;
            // A comma before the closing brace is accepted, because the loop test then sees the
            // '}'.
            if (!Is(",")) break;
            Advance();
        }
        Expect("}");
    }

    Lexer m_lex;
    Token m_tok;
};

// Type names that need no declaration. The match is exact, which is why both spellings of some are
// listed. SAFEARRAY is among them because an array's TypeRef carries that name and goes through
// the same check as its element.
const std::set<std::string> kBuiltins = {"long",         "LONG",   "short",  "SHORT",   "int",  "INT",
                                         "double",       "DOUBLE", "float",  "FLOAT",   "BSTR", "VARIANT",
                                         "VARIANT_BOOL", "DATE",   "CY",     "HRESULT", "void", "IUnknown",
                                         "IDispatch",    "SCODE",  "BOOL",   "BYTE",    "char", "hyper",
                                         "SAFEARRAY",    "ULONG",  "USHORT", "UINT"};

} // namespace

File Parse(const std::string& path, const std::string& text) {
    Parser p(path, text);
    return p.Run(path);
}

// Works in place and in two passes, the second relying on the firstSlot and depth set by the
// first. A fault throws midway and leaves the File partly filled.
void Resolve(File& file, const std::vector<ImportedLib>& imports) {
    auto fail = [&](int line, const std::string& what) {
        throw Error(file.path + ":" + std::to_string(line) + ": " + what);
    };
    auto imported = [&](const std::string& name) {
        for (const ImportedLib& im : imports)
            for (const gx::ole::tlb::Type& t : im.lib.types)
                if (Narrow(im.lib.Text(t.name)) == name) return true;
        return false;
    };
    auto known = [&](const TypeRef& t) {
        return kBuiltins.count(t.name) || file.byName.count(t.name) || imported(t.name);
    };
    // Has to be a std::function because it calls itself for the element of a SAFEARRAY.
    std::function<void(const TypeRef&)> check = [&](const TypeRef& t) {
        if (t.element) check(*t.element);
        if (!known(t)) fail(t.line, "unknown type '" + t.name + "'");
    };
    // Interfaces in base order, so a derived one finds its base's slots.
    std::vector<int> state(file.decls.size(), 0);
    // Walks down the chain of bases first. In state, 0 means untouched, 1 in progress and 2 done;
    // meeting a 1 means that the chain has come back to its start. Declarations other than
    // interfaces keep their defaults.
    std::function<void(size_t)> layout = [&](size_t i) {
        Decl& d = file.decls[i];
        if (state[i] == 2) return;
        if (state[i] == 1) fail(d.line, "'" + d.name + "' derives from itself");
        state[i] = 1;
        if (d.kind == DeclKind::Interface) {
            if (d.base == "IUnknown") {
                // The three methods of IUnknown take slots 0 to 2, and the four that IDispatch
                // adds take 3 to 6. Own functions therefore start at 3 or at 7.
                d.firstSlot = 3;
                d.depth = 2;
            } else if (d.base == "IDispatch") {
                d.firstSlot = 7;
                d.depth = 2;
            } else if (auto it = file.byName.find(d.base); it != file.byName.end()) {
                Decl& b = file.decls[it->second];
                if (b.kind != DeclKind::Interface) fail(d.line, "'" + d.base + "' is no interface");
                // The base must be laid out before its firstSlot and depth are read below, as it
                // may stand later in the file. The references stay valid because decls does not
                // grow here.
                layout(it->second);
                // With a base that starts at slot 7 and has 4 functions, the derived interface
                // starts at 11.
                d.firstSlot = uint16_t(b.firstSlot + b.funcs.size());
                // Deriving from a dual interface, or from one directly based on IDispatch, goes
                // one level deeper: from 2 to 3 for the first such step. Otherwise the base's
                // depth is kept.
                d.depth = b.depth + (b.dual || b.base == "IDispatch" ? 1 : 0);
            } else {
                // A base must be IUnknown, IDispatch or an interface of this file. Imported
                // libraries are not searched here, although their types may be used in parameters
                // and coclasses.
                fail(d.line, "unknown base interface '" + d.base + "'");
            }
        }
        state[i] = 2;
    };
    for (size_t i = 0; i < file.decls.size(); ++i)
        layout(i);

    for (Decl& d : file.decls) {
        if (d.kind == DeclKind::Typedef) check(d.aliased);
        if (d.kind == DeclKind::Coclass)
            for (const CoclassItem& item : d.items)
                if (!file.byName.count(item.name) && !imported(item.name))
                    fail(item.line, "unknown interface '" + item.name + "'");
        // Interfaces, dispinterfaces and coclasses need a uuid only inside the library block;
        // outside it they may go without.
        if (d.inLibrary &&
            (d.kind == DeclKind::Interface || d.kind == DeclKind::Dispinterface ||
             d.kind == DeclKind::Coclass) &&
            !d.hasUuid)
            fail(d.line, "'" + d.name + "' has no uuid");
        if (d.kind != DeclKind::Interface && d.kind != DeclKind::Dispinterface) continue;
        const bool dispatchRule = d.kind == DeclKind::Interface;
        // Pairs of id and invocation kind. The get and put of one property share an id, so the id
        // alone need not be unique.
        std::set<std::pair<int32_t, uint16_t>> used;
        for (size_t k = 0; k < d.funcs.size(); ++k) {
            FuncDecl& f = d.funcs[k];
            check(f.ret);
            f.slot = d.kind == DeclKind::Interface ? uint16_t(d.firstSlot + k) : 0;
            // The name once, accessors of one property excepted.
            for (size_t j = 0; j < k; ++j) {
                const FuncDecl& g = d.funcs[j];
                if (g.name == f.name &&
                    (g.invkind == INVOKE_FUNC || f.invkind == INVOKE_FUNC || g.invkind == f.invkind))
                    fail(f.line, "'" + f.name + "' is declared twice in " + d.name);
            }
            // The DISPID rule: explicit; else an earlier accessor's of the same name; else the slot.
            int32_t rule = int32_t(((0x6000u + uint32_t(d.depth)) << 16) | uint32_t(f.slot - d.firstSlot));
            // At depth 2 the fourth function gets 0x60020003, and at depth 3 it gets 0x60030003. A
            // second accessor takes the first one's id instead, but its position still counts: a
            // propget, a propput and a method get 0x60020000, 0x60020000 and 0x60020002.
            if (f.invkind != INVOKE_FUNC)
                for (size_t j = 0; j < k; ++j)
                    if (d.funcs[j].name == f.name && d.funcs[j].invkind != INVOKE_FUNC) {
                        // Functions are numbered in order, so the earlier memid is final by now,
                        // and an explicit id on the first accessor carries over to the others.
                        rule = d.funcs[j].memid;
                        break;
                    }
            if (f.explicitId) {
                f.memid = *f.explicitId;
                // An explicit id whose high half is 0x6002 or 0x6003 looks like a derived one, so
                // it must equal the rule's result. Other values are free to choose.
                const uint32_t high = uint32_t(f.memid) >> 16;
                if (dispatchRule && (high == 0x6002 || high == 0x6003) && f.memid != rule)
                    fail(f.line, "id of '" + f.name + "' differs from the slot's id");
            } else if (!dispatchRule) {
                fail(f.line, "dispinterface member '" + f.name + "' needs an id");
            } else {
                f.memid = rule;
            }
            if (!used.insert({f.memid, f.invkind}).second)
                fail(f.line, "two functions of " + d.name + " have one id and one kind");
            // Parameters.
            bool sawRetval = false;
            int lastVisible = -1;
            for (size_t p = 0; p < f.params.size(); ++p) {
                const ParamDecl& pd = f.params[p];
                check(pd.type);
                if (pd.retval) {
                    if (p + 1 != f.params.size())
                        fail(pd.line, "retval '" + pd.name + "' is not the last parameter");
                    // The result is written through this parameter, which takes at least one level
                    // of pointer.
                    if (pd.type.pointers == 0) fail(pd.line, "retval '" + pd.name + "' is not a pointer");
                    sawRetval = true;
                }
                if (pd.lcid && sawRetval) fail(pd.line, "lcid after retval");
                // A VARIANT can itself say that the argument is missing; another type cannot, so
                // it needs a default to fall back on.
                if (pd.optional && !pd.defaultValue && pd.type.name != "VARIANT")
                    fail(pd.line, "optional '" + pd.name + "' is no VARIANT and has no defaultvalue");
                // Becomes the index of the last parameter that is neither retval nor lcid, or
                // stays -1 when there is none.
                if (!pd.retval && !pd.lcid) lastVisible = int(p);
            }
            if (f.vararg) {
                // The last visible parameter of a property put is the new value, so the argument
                // array must stand just before it. In other functions the array is the last
                // visible one itself.
                const bool isPut = f.invkind == INVOKE_PROPERTYPUT || f.invkind == INVOKE_PROPERTYPUTREF;
                int v = lastVisible;
                if (isPut) {
                    v = -1;
                    int seen = 0;
                    // Counts visible parameters from the end and stops at the second. For (args,
                    // value), value raises seen to 1 and args is then picked, so v is 0. With
                    // fewer than two, v stays -1 and the check below fails.
                    for (int p = int(f.params.size()) - 1; p >= 0; --p)
                        if (!f.params[size_t(p)].retval && !f.params[size_t(p)].lcid && seen++ == 1) {
                            v = p;
                            break;
                        }
                }
                if (v < 0 || f.params[size_t(v)].type.name != "SAFEARRAY" ||
                    !f.params[size_t(v)].type.element || f.params[size_t(v)].type.element->name != "VARIANT")
                    fail(f.line, "vararg '" + f.name + "' does not end with SAFEARRAY(VARIANT)");
            }
        }
    }
}

} // namespace gxidl
