// The graphics query library: a small language over the type, layer, name, pen colour and ID of a
// graphic (querydb.h), compiled into a flat tree of nodes kept under a handle.
#include "coredb/records.h"

#include <gxwin.h>
#include <objbase.h>
#include <querydb.h>
#include <windows.h>

#include <cctype>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace querydb {

// Compiles a query text into a tree of nodes and tests graphics against it. SDKCompileQuery
// converts the text, lets Parser build the tree by recursive descent and files it in a registry
// under a new handle. SDKEvalQuery finds the tree by handle and walks it with Eval, while Fields
// fetches the graphic's values on demand. The registry's lock guards the handles, and is held
// through an evaluation so that the tree cannot be destroyed under it. Parse errors reach the
// caller through the thread's error information.
enum class Field { Type, Layer, Name, PenColor, Id };
enum class Op { Equal, NotEqual, Like };

// Only a Compare uses field and op, with text or number as IsText(field) decides. A fresh node is
// All, which matches any graphic.
struct Node {
    enum Kind { All, Compare, And, Or, Not } kind = All;
    Field field = Field::Type;
    Op op = Op::Equal;
    std::string text;
    LONG number = 0;
    // Indexes into Query::nodes, not pointers, since that vector moves its nodes as it grows.
    std::vector<size_t> children; // And, Or: the terms; Not: one
};

struct Query {
    std::vector<Node> nodes;
    size_t root = 0;
};

// Parser and Eval both choose between text and number by this, so a new field must be placed here
// to be read and compared alike.
bool IsText(Field f) {
    return f == Field::Type || f == Field::Layer || f == Field::Name;
}

char Fold(char c) {
    // The cast matters: tolower is undefined for a negative char, which bytes above 0x7F can be.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool EqualFold(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

// `*` any run, `?` one character, ASCII case folded: the last star is retried on a mismatch.
bool Like(std::string_view text, std::string_view pattern) {
    // star is the last `*` met and mark the text position its run ends at. For "aab" against "*ab"
    // the first 'a' fits, then 'b' meets 'a'; the run grows to one character, and "ab" matches
    // from position 1.
    size_t t = 0, p = 0, star = std::string_view::npos, mark = 0;
    while (t < text.size()) {
        // A `*` in the pattern is kept out of the plain comparison, or a `*` in the text would use
        // it up as an ordinary character.
        if (p < pattern.size() && (pattern[p] == '?' || (pattern[p] != '*' && Fold(pattern[p]) == Fold(text[t])))) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    // The text is used up; only stars, which also match nothing, may remain.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// ---- parsing ------------------------------------------------------------------------------------

class Parser {
public:
    // The text is viewed, not copied, so it must outlive the parser, Error included.
    explicit Parser(std::string_view text) : m_text(text) {}

    // The query, or none for a text that does not parse (Error then says where and what was wanted).
    std::unique_ptr<Query> Parse() {
        auto q = std::make_unique<Query>();
        m_query = q.get();
        SkipSpace();
        // A blank text is a valid query: its one All node matches any graphic.
        if (m_pos == m_text.size()) {
            q->nodes.push_back(Node{});
            q->root = 0;
            return q;
        }
        std::optional<size_t> root = ParseOr(0);
        SkipSpace();
        // A good query followed by more text is an error: "id=1 id=2" stops at character 6.
        if (root && m_pos != m_text.size()) root = Fail("\"and\", \"or\" or the end of the query");
        if (!root) return nullptr;
        q->root = *root;
        return q;
    }

    // Why the text does not parse: the character where it stops (from 1) and what is wanted there.
    std::string Error() const {
        const std::string where = m_failAt >= m_text.size()
                                      ? "at its end (character " + std::to_string(m_failAt + 1) + ")"
                                      : "at character " + std::to_string(m_failAt + 1);
        return "The query does not parse " + where + ": " + m_wanted + " is wanted there.";
    }

private:
    // The first failure met, innermost first: where it stopped and what it wanted.
    std::nullopt_t Fail(const char* wanted) {
        // Outer rules may fail again on the way out; the first reason is kept because it lies
        // nearest the mistake.
        if (m_wanted.empty()) {
            SkipSpace();
            m_failAt = m_pos;
            m_wanted = wanted;
        }
        return std::nullopt;
    }

    void SkipSpace() {
        while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos])))
            ++m_pos;
    }
    static bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
    // The word at the position (letters, digits, '_'), not consumed.
    std::string_view PeekWord() {
        SkipSpace();
        // The word must start with a letter or '_'; at anything else it is empty, which matches no
        // keyword or field.
        size_t end = m_pos;
        if (end < m_text.size() && (std::isalpha(static_cast<unsigned char>(m_text[end])) || m_text[end] == '_'))
            while (end < m_text.size() && IsWordChar(m_text[end]))
                ++end;
        return m_text.substr(m_pos, end - m_pos);
    }
    bool Keyword(std::string_view word) {
        const std::string_view w = PeekWord();
        // Whole words are compared, so "order" is not taken for "or". On a mismatch only blanks
        // are passed, and another rule can try the same word.
        if (!EqualFold(w, word)) return false;
        m_pos += w.size();
        return true;
    }
    bool Symbol(std::string_view s) {
        SkipSpace();
        if (m_text.substr(m_pos, s.size()) != s) return false;
        m_pos += s.size();
        return true;
    }
    size_t Add(Node node) {
        m_query->nodes.push_back(std::move(node));
        return m_query->nodes.size() - 1;
    }

    // Terms joined by one keyword; a single term stands alone.
    template <class Term>
    std::optional<size_t> Joined(int depth, std::string_view keyword, Node::Kind kind, Term term) {
        // A chain such as "a and b and c" becomes one node with three children, so its length adds
        // nothing to the depth of Eval's recursion. Children are added to the query before their
        // parent.
        std::optional<size_t> first = (this->*term)(depth);
        if (!first) return std::nullopt;
        if (!EqualFold(PeekWord(), keyword)) return first;
        Node node;
        node.kind = kind;
        node.children.push_back(*first);
        while (Keyword(keyword)) {
            std::optional<size_t> next = (this->*term)(depth);
            if (!next) return std::nullopt;
            node.children.push_back(*next);
        }
        return Add(std::move(node));
    }
    // "or" joins whole "and" chains, so "a or b and c" means "a or (b and c)".
    std::optional<size_t> ParseOr(int depth) { return Joined(depth, "or", Node::Or, &Parser::ParseAnd); }
    std::optional<size_t> ParseAnd(int depth) { return Joined(depth, "and", Node::And, &Parser::ParseUnary); }

    std::optional<size_t> ParseUnary(int depth) {
        // "not" takes just the next term: "not a and b" means "(not a) and b". Its depth is shared
        // with the parentheses, which bounds the recursion here and in Eval.
        if (Keyword("not")) {
            if (depth + 1 > QUERYDB_MAX_DEPTH) return Fail("no further \"not\" (they nest at most 32 deep)");
            std::optional<size_t> child = ParseUnary(depth + 1);
            if (!child) return std::nullopt;
            Node node;
            node.kind = Node::Not;
            node.children.push_back(*child);
            return Add(std::move(node));
        }
        if (Symbol("(")) {
            if (depth + 1 > QUERYDB_MAX_DEPTH) return Fail("no further \"(\" (they nest at most 32 deep)");
            std::optional<size_t> inner = ParseOr(depth + 1);
            if (!inner) return std::nullopt;
            if (!Symbol(")")) return Fail("\")\"");
            // Parentheses leave no node of their own; they only decide which node the parent
            // takes.
            return inner;
        }
        return ParseComparison();
    }

    std::optional<size_t> ParseComparison() {
        static const struct {
            const char* name;
            Field field;
        } kFields[] = {{"type", Field::Type},
                       {"layer", Field::Layer},
                       {"name", Field::Name},
                       {"pencolor", Field::PenColor},
                       {"id", Field::Id}};
        const std::string_view word = PeekWord();
        Node node;
        node.kind = Node::Compare;
        bool known = false;
        for (const auto& f : kFields)
            if (EqualFold(word, f.name)) {
                node.field = f.field;
                known = true;
            }
        // The word is not consumed yet, so the error points at its first character.
        if (!known) return Fail("a field (Type, Layer, Name, PenColor or ID), \"not\" or \"(\"");
        m_pos += word.size();
        if (Symbol("<>"))
            node.op = Op::NotEqual;
        else if (Symbol("="))
            node.op = Op::Equal;
        else if (!IsText(node.field))
            return Fail("\"=\" or \"<>\" (a number is not compared with \"like\")");
        else if (Keyword("like"))
            node.op = Op::Like;
        else
            return Fail("\"=\", \"<>\" or \"like\"");
        if (IsText(node.field)) {
            if (!ParseText(node.text)) return std::nullopt;
        } else {
            // ParseNumber reports nothing itself; it leaves the position where it stopped, and
            // that is what the message shows.
            if (!ParseNumber(node.number)) return Fail("a whole number from -2147483648 to 4294967295");
        }
        return Add(std::move(node));
    }

    bool ParseText(std::string& out) {
        SkipSpace();
        if (m_pos >= m_text.size() || (m_text[m_pos] != '"' && m_text[m_pos] != '\'')) {
            Fail("a text in quotes");
            return false;
        }
        const char quote = m_text[m_pos++];
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos++];
            // The other kind of quote is an ordinary character, and the opening one is written
            // twice: 'it''s' gives it's.
            if (c != quote) {
                out.push_back(c);
            } else if (m_pos < m_text.size() && m_text[m_pos] == quote) {
                out.push_back(quote);
                ++m_pos;
            } else {
                return true;
            }
        }
        Fail("the quote that ends the text"); // unterminated
        return false;
    }

    // A decimal or 0x number from -2^31 to 2^32 - 1 (values above 2^31 - 1 wrap, as colours do).
    bool ParseNumber(LONG& out) {
        SkipSpace();
        bool negative = false;
        // The digits or the 0x must follow the sign directly; no blanks are skipped in between.
        if (m_pos < m_text.size() && (m_text[m_pos] == '-' || m_text[m_pos] == '+')) negative = m_text[m_pos++] == '-';
        int base = 10;
        if (m_text.substr(m_pos, 2) == "0x" || m_text.substr(m_pos, 2) == "0X") {
            base = 16;
            m_pos += 2;
        }
        int64_t value = 0;
        size_t digits = 0;
        while (m_pos < m_text.size()) {
            const char c = Fold(m_text[m_pos]);
            int d = -1;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
            if (d < 0) break;
            value = value * base + d;
            // Tested after each digit, so value is at most 0xFFFFFFFF before the next one, and
            // times 16 plus 15 fits easily in 64 bits.
            if (value > 0xFFFFFFFFLL) return false;
            ++digits;
            ++m_pos;
        }
        // At least one digit is needed, and none may run into a word: "0x" and "12ab" are both
        // refused.
        if (digits == 0 || (m_pos < m_text.size() && IsWordChar(m_text[m_pos]))) return false;
        if (negative) {
            if (value > 0x80000000LL) return false;
            value = -value;
        }
        // The upper half wraps to negative: 4294967295 becomes -1, so both spellings compare
        // equal.
        out = static_cast<LONG>(static_cast<uint32_t>(value));
        return true;
    }

    std::string_view m_text;
    size_t m_pos = 0;
    Query* m_query = nullptr;
    size_t m_failAt = 0;
    std::string m_wanted;
};

// The reason a text did not compile, as the thread's error information.
void TellParseError(const std::string& reason) {
    ICreateErrorInfo* create = nullptr;
    // Without an error object the caller still gets E_INVALIDARG, just no description.
    if (FAILED(CreateErrorInfo(&create)) || !create) return;
    const std::u16string wide = gx::AnsiToWide(reason);
    create->SetDescription(const_cast<OLECHAR*>(wide.c_str()));
    IErrorInfo* info = nullptr;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info))) && info) {
        // SetErrorInfo takes a reference of its own, so the two held here are released.
        SetErrorInfo(0, info);
        info->Release();
    }
    create->Release();
}

// ---- evaluation ---------------------------------------------------------------------------------

// The type name of a graphic, as the automation Graphic's Type gives it.
std::string TypeName(GraphicStruct* g) {
    switch (GraphicRecKind(g)) {
    case GRAPHIC_KIND_ARC: return ArcIsComplete(g) ? "CIRCLE" : "ARC";
    case GRAPHIC_KIND_MESH: return "3DMESH";
    case GRAPHIC_KIND_VIEWPORT: return "VIEWPORT";
    case GRAPHIC_KIND_TEXT: return "TEXT";
    case GRAPHIC_KIND_HIDDEN: return "DATA";
    case GRAPHIC_KIND_IMAGE: return "OLE";
    case GRAPHIC_KIND_EED: return "EED";
    case GRAPHIC_KIND_INSERT: return "INSERT";
    case GRAPHIC_KIND_SURFACE: return "SURFACE";
    case GRAPHIC_KIND_BLOCK:
    case GRAPHIC_KIND_GROUP:
    // These kinds are named after their regen method; without a regen ID, an application or a
    // table entry the name is "GRAPHIC".
    case GRAPHIC_KIND_CUSTOM: {
        const LONG regen = GraphicRecRegenID(g);
        AppStruct* app = GraphicGetApp(g);
        TableEntryRec* e = regen && app ? hostdb::FindEntry(app->regenMethods, regen) : nullptr;
        return e ? e->name : "GRAPHIC";
    }
    default: return "Unknown Type";
    }
}

std::string NameOf(GraphicStruct* g) {
    const int length = GraphicGetInfoString(g, nullptr, 0);
    if (length <= 0) return {};
    // The first call gave the length; one more byte holds the terminator, and the resize below
    // drops it, never going beyond that length.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    const int n = GraphicGetInfoString(g, text.data(), length + 1);
    text.resize(static_cast<size_t>(n > 0 ? std::min(n, length) : 0));
    return text;
}

std::string LayerOf(GraphicStruct* g) {
    const TableEntry layer = GraphicGetLayer(g);
    DrawingStruct* d = GraphicGetDrawing(g);
    if (!layer || !d) return {};
    // Zeroed, so it reads as an empty name if nothing is written to it.
    char name[256] = {};
    LayerGetName(d, layer, name, sizeof name);
    return name;
}

// The fields of one graphic, read when first needed.
class Fields {
public:
    explicit Fields(GraphicStruct* g) : m_g(g) {}
    const std::string& Text(Field f) {
        std::optional<std::string>& slot = f == Field::Type ? m_type : f == Field::Layer ? m_layer : m_name;
        // Filled once and kept for this evaluation, so a query that names a field several times
        // fetches it once. Both choices must list the fields in the same order, or a value would
        // land in another field's slot.
        if (!slot) slot = f == Field::Type ? TypeName(m_g) : f == Field::Layer ? LayerOf(m_g) : NameOf(m_g);
        return *slot;
    }
    LONG Number(Field f) { return f == Field::PenColor ? GraphicGetPenColor(m_g) : GraphicGetID(m_g); }

private:
    GraphicStruct* m_g;
    std::optional<std::string> m_type, m_layer, m_name;
};

// Recursion follows the nesting of parentheses and `not`, which the parser bounds.
bool Eval(const Query& q, size_t index, Fields& fields) {
    const Node& n = q.nodes[index];
    switch (n.kind) {
    case Node::All: return true;
    case Node::Not: return !Eval(q, n.children.front(), fields);
    case Node::And:
        // Stops at the first term that decides the result, so fields in the later terms are not
        // fetched.
        for (size_t c : n.children)
            if (!Eval(q, c, fields)) return false;
        return true;
    case Node::Or:
        for (size_t c : n.children)
            if (Eval(q, c, fields)) return true;
        return false;
    case Node::Compare:
        if (IsText(n.field)) {
            const std::string& value = fields.Text(n.field);
            // Wildcards work under "like" alone; with "=" or "<>" a `*` is an ordinary character.
            if (n.op == Op::Like) return Like(value, n.text);
            // One comparison serves both operators: for "<>", "ARC" against "TEXT" gives false ==
            // false, which is true.
            return EqualFold(value, n.text) == (n.op == Op::Equal);
        }
        return (fields.Number(n.field) == n.number) == (n.op == Op::Equal);
    }
    return false;
}

// lock guards both the map and next; take it before touching either.
struct Registry {
    std::mutex lock;
    std::map<LONG, std::unique_ptr<Query>> queries;
    LONG next = 0;
};
Registry& Queries() {
    static Registry* registry = new Registry; // never destroyed: modules may call in at exit
    return *registry;
}

std::string Ansi(BSTR text) {
    // The length comes from the BSTR itself, not from a terminator. A null text becomes an empty
    // one, and so the query that matches any graphic. Error's character numbers count the bytes of
    // this converted text.
    const UINT length = text ? SysStringLen(text) : 0;
    if (!length) return {};
    const int need = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(need > 0 ? need : 0), '\0');
    if (need > 0)
        WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), out.data(), need, nullptr, nullptr);
    return out;
}

} // namespace querydb

extern "C" {

HRESULT SDKCompileQuery(BSTR text, LONG* handle) {
    if (!handle) return E_POINTER;
    const std::string ansi = querydb::Ansi(text);
    querydb::Parser parser(ansi);
    std::unique_ptr<querydb::Query> query = parser.Parse();
    // A text that does not parse says where, in the thread's error information.
    if (!query) {
        querydb::TellParseError(parser.Error());
        return E_INVALIDARG;
    }
    querydb::Registry& r = querydb::Queries();
    std::lock_guard<std::mutex> guard(r.lock);
    // Handles run from 1 to 0x7FFFFFFF and start again at 1, so 0 is never given out; those still
    // in use are passed over.
    do {
        r.next = r.next == 0x7FFFFFFF ? 1 : r.next + 1;
    } while (r.queries.count(r.next));
    r.queries.emplace(r.next, std::move(query));
    *handle = r.next;
    return S_OK;
}

int SDKEvalQuery(LONG handle, GraphicStruct* graphic) {
    if (!graphic) return -1;
    querydb::Registry& r = querydb::Queries();
    // The mutex is not recursive, so nothing Eval calls may come back into these functions on the
    // same thread.
    std::lock_guard<std::mutex> guard(r.lock);
    const auto it = r.queries.find(handle);
    if (it == r.queries.end()) return -1;
    querydb::Fields fields(graphic);
    // 0 is a match and 1 is none; -1 above means no graphic or an unknown handle.
    return querydb::Eval(*it->second, it->second->root, fields) ? 0 : 1;
}

void SDKDestroyQuery(LONG handle) {
    querydb::Registry& r = querydb::Queries();
    std::lock_guard<std::mutex> guard(r.lock);
    // An unknown or already destroyed handle is ignored.
    r.queries.erase(handle);
}

} // extern "C"
