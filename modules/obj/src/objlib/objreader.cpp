#include "objreader.h"
#include "streams/numberfield.h"

#include <afx.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace ObjLib {

namespace {

constexpr int kCodeCstype = 113;
constexpr int kCodeDeg = 114;
constexpr int kCodeEnd = 0;
constexpr int kCodeOther = 999;

[[noreturn]] void Refuse() {
    AfxThrowInvalidArgException();
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The free-form part of a curve, 2D curve or surface; null for other entities.
CObjFreeForm* FreeFormOf(CObjEntity* e) {
    switch (e ? e->GetType() : 0) {
    case OBJ_CURVE:
        return static_cast<CObjCurve*>(e);
    case OBJ_2DCURVE:
        return static_cast<CObj2DCurve*>(e);
    case OBJ_SURFACE:
        return static_cast<CObjSurface*>(e);
    default:
        return nullptr;
    }
}

std::string_view Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsSpace(s[b]))
        ++b;
    while (e > b && IsSpace(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

} // namespace

bool ObjIsText(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    size_t other = 0;
    while (p < end) {
        const unsigned char c = *p++;
        if (c == 0) return false;
        if (c < 0x20) {
            other += !(IsSpace(static_cast<char>(c)) || c == 0x08 || c == 0x1a || c == 0x1b);
        } else if (c == 0x7f) {
            ++other;
        } else if (c >= 0x80) {
            // The continuation bytes a lead byte announces (C2..F4), all there: one character of text.
            const size_t more = c >= 0xc2 && c <= 0xdf   ? 1
                                : c >= 0xe0 && c <= 0xef ? 2
                                : c >= 0xf0 && c <= 0xf4 ? 3
                                                         : 0;
            size_t i = 0;
            while (i < more && p + i < end && (p[i] & 0xc0) == 0x80)
                ++i;
            if (more > 0 && i == more)
                p += more;
            else
                ++other;
        }
    }
    return other <= bytes.size() / 2;
}

int ObjKeywordCode(std::string_view word) {
    // The vertex and element statements of one letter, the most frequent, first.
    if (word.size() == 1) {
        switch (word[0]) {
        case 'v':
            return OBJ_VERTEX;
        case 'f':
            return OBJ_FACE;
        case 'l':
            return OBJ_LINE;
        case 'p':
            return OBJ_POINT;
        default:
            return kCodeOther;
        }
    }
    // The others, by name.
    static constexpr struct {
        std::string_view keyword;
        int code;
    } kKeywords[] = {
        {"vp", OBJ_PARAM_VERTEX}, {"curv2", OBJ_2DCURVE},      {"curv", OBJ_CURVE},
        {"surf", OBJ_SURFACE},    {"parm", OBJ_PARAM_VALUES},  {"trim", OBJ_TRIM},
        {"hole", OBJ_HOLE},       {"scrv", OBJ_SPECIAL_CURVE}, {"sp", OBJ_SPECIAL_POINT},
        {"end", kCodeEnd},        {"cstype", kCodeCstype},     {"deg", kCodeDeg},
    };
    for (const auto& k : kKeywords)
        if (k.keyword == word) return k.code;
    return kCodeOther;
}

int CObjDB::Read(const char* path) {
    if (!path) return -1;
    CObjReader reader(path, this);
    if (!reader.IsOpen()) return -1;
    return reader.ReadAll() == 0 ? 0 : -1;
}

CObjReader::CObjReader(const char* path, CObjDB* db)
    : m_view(path ? path : ""), m_text(m_view.Text()), m_db(db) {}

int CObjReader::ReadAll() {
    int result = -1;
    m_problem.clear();
    try {
        ReadStatements();
        // A file of nothing but vertices, comments and statements not read is taken as it is when it
        // is text; other bytes (a binary file named .obj) are refused rather than read as an empty
        // drawing.
        result = m_elements > 0 || ObjIsText(m_text) ? 0 : -1;
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
    // Bytes that are no text are no OBJ file, whichever statement they seemed to make.
    if (result != 0 && !ObjIsText(m_text)) m_problem = "not an OBJ file: its bytes are not text";
    // Bytes that vanished under the mapping read as zeros: whatever was made of them, the file is
    // not what was read.
    return m_view.Truncated() ? kReadError : result;
}

namespace {

// Steps over a leading sign; answers whether it was a minus.
bool TakeSign(const char*& p, const char* e) {
    if (p >= e || (*p != '+' && *p != '-')) return false;
    return *p++ == '-';
}

} // namespace

namespace {

// The whole number at the start of a token as atoi reads it: an optional sign and the digits that
// follow (held at INT_MAX + 1 in magnitude, so that nothing overflows); `digits` tells whether any came.
long long LeadingInteger(std::string_view t, bool* digits) {
    const char* p = t.data();
    const char* e = p + t.size();
    const bool negative = TakeSign(p, e);
    const char* first = p;
    unsigned long long n = 0;
    for (; p < e && static_cast<unsigned char>(*p - '0') <= 9 && p - first < 11; ++p)
        n = n * 10 + static_cast<unsigned>(*p - '0');
    *digits = p > first;
    if (p < e && static_cast<unsigned char>(*p - '0') <= 9) n = static_cast<unsigned long long>(INT_MAX) + 1;
    const long long held =
        static_cast<long long>(std::min<unsigned long long>(n, static_cast<unsigned long long>(INT_MAX) + 1));
    return negative ? -held : held;
}

// Whether the vertex number of a reference (the token up to its first '/') is one whole integer: an
// optional sign and digits, nothing else.
bool WholeInteger(std::string_view t) {
    t = t.substr(0, t.find('/'));
    const char* p = t.data();
    const char* e = p + t.size();
    TakeSign(p, e);
    if (p == e) return false;
    for (; p < e; ++p)
        if (static_cast<unsigned char>(*p - '0') > 9) return false;
    return true;
}

} // namespace

namespace {

// What a statement makes, by its keyword, as its refusal names it.
std::string StatementName(std::string_view keyword) {
    switch (ObjKeywordCode(keyword)) {
    case OBJ_VERTEX:
        return "vertex";
    case OBJ_PARAM_VERTEX:
        return "parameter vertex";
    case OBJ_POINT:
        return "point";
    case OBJ_LINE:
        return "line";
    case OBJ_FACE:
        return "face";
    case OBJ_CURVE:
        return "curve";
    case OBJ_2DCURVE:
        return "2D curve";
    case OBJ_SURFACE:
        return "surface";
    case OBJ_TRIM:
        return "trimming loop";
    case OBJ_HOLE:
        return "hole";
    case OBJ_SPECIAL_CURVE:
        return "special curve";
    case OBJ_SPECIAL_POINT:
        return "special point";
    default:
        return "\"" + std::string(keyword) + "\"";
    }
}

// Reference() without the throw: 0 for a token that names no entry.
int ReferenceOrZero(std::string_view t, int size) {
    if (!WholeInteger(t)) return 0;
    bool digits = false;
    long long n = LeadingInteger(t, &digits);
    if (!digits || n > INT_MAX || n < -static_cast<long long>(INT_MAX)) return 0;
    if (n < 0) n += size;
    return n < 1 || n >= size ? 0 : static_cast<int>(n);
}

} // namespace

int CObjReader::Reference(std::string_view t, int size) {
    const int n = ReferenceOrZero(t, size);
    if (n == 0) Refuse();
    return n;
}

void CObjReader::RefuseStatement(const std::string& words) {
    m_problem = words;
    Refuse();
}

void CObjReader::RefuseField(size_t i, const char* field, const char* what) {
    // The field as written, at most 32 characters of it.
    const std::string_view token = m_tokens[i].substr(0, 32);
    std::string words = StatementName(m_tokens[0]) + " " + field + " \"" + std::string(token) + "\" at line " +
                        std::to_string(m_statementLine) + " is no " + what;
    if (token.find(',') != std::string_view::npos) words += " (a decimal point is written \".\")";
    RefuseStatement(words);
}

double CObjReader::Number(size_t i, const char* field) {
    double value = 0.0;
    if (!FilterFieldNumber(m_tokens[i], value)) RefuseField(i, field, "number");
    return value;
}

int CObjReader::Integer(size_t i, const char* field) {
    if (!WholeInteger(m_tokens[i]) || m_tokens[i].find('/') != std::string_view::npos)
        RefuseField(i, field, "whole number");
    bool digits = false;
    return static_cast<int>(std::clamp<long long>(LeadingInteger(m_tokens[i], &digits), INT_MIN, INT_MAX));
}

void CObjReader::RefuseCount(const char* what, size_t count, const char* holds) {
    RefuseStatement(StatementName(m_tokens[0]) + " at line " + std::to_string(m_statementLine) + " holds " +
                    (count == 0 ? std::string("no number") : std::to_string(count) + (count == 1 ? " number" : " numbers")) +
                    ": " + what + " holds " + holds);
}

int CObjReader::Refer(std::string_view token, int size, List list) {
    const int n = ReferenceOrZero(token, size);
    if (n != 0) return n;
    static constexpr const char* kItems[][2] = {
        {"vertex", "vertices"}, {"parameter vertex", "parameter vertices"}, {"2D curve", "2D curves"}};
    const auto& item = kItems[static_cast<int>(list)];
    // The token as written, up to its first '/', at most 32 characters of it.
    std::string_view index = token.substr(0, std::min(token.find('/'), size_t{32}));
    const int before = size - 1;
    std::string words = StatementName(m_tokens[0]) + " index " + std::string(index) + " at line " +
                        std::to_string(m_statementLine) + " names no " + item[0] + ": ";
    bool digits = false;
    const long long value = LeadingInteger(index, &digits);
    if (!WholeInteger(token))
        words += "it is no number";
    else if (value == 0)
        words += "indices count from 1";
    else if (before == 0)
        words += std::string("no ") + item[0] + " comes before it";
    else
        words += std::to_string(before) + " " + item[before == 1 ? 0 : 1] +
                 (before == 1 ? " comes" : " come") + " before it";
    RefuseStatement(words);
}

void CObjReader::ReadStatements() {
    const char* p = m_text.data();
    const char* end = p + m_text.size();
    size_t number = 0;
    while (p < end) {
        const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!eol) eol = end;
        std::string_view line = Trim(std::string_view(p, static_cast<size_t>(eol - p)));
        p = eol < end ? eol + 1 : end;
        ++number;
        if (line.empty() || line[0] == '#') continue;
        if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        if (m_pending.empty()) m_statementLine = number;
        if (m_pending.empty() && line.back() != '\\') {
            Statement(line);
            continue;
        }
        m_pending.append(line);
        if (m_pending.back() == '\\') {
            m_pending.back() = ' ';
            while (!m_pending.empty() && IsSpace(m_pending.back()))
                m_pending.pop_back();
            m_pending.push_back(' ');
            continue;
        }
        Statement(m_pending);
        m_pending.clear();
    }
}

void CObjReader::Statement(std::string_view text) {
    if (text.empty()) return;
    if (text[0] == 'g') { // every group statement opens a new group; the names in the file are not kept
        m_db->AddGroup("g");
        return;
    }
    Tokenize(text);
    if (m_tokens.empty()) return;
    const int code = ObjKeywordCode(m_tokens[0]);
    if (code == kCodeOther) return;
    if (code == kCodeEnd)
        EndStatement();
    else if (code < OBJ_POINT)
        ReadVertexStatement(code);
    else if (code <= OBJ_SURFACE_CON)
        ReadElementStatement(code);
    else if (code <= 112)
        ReadAttachmentStatement(code);
    else
        ReadStateStatement(code);
}

void CObjReader::Tokenize(std::string_view text) {
    m_tokens.clear();
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        while (i < n && IsBlank(text[i]))
            ++i;
        const size_t start = i;
        while (i < n && !IsBlank(text[i]))
            ++i;
        if (i > start) m_tokens.push_back(text.substr(start, i - start));
    }
}

void CObjReader::ReadVertexStatement(int code) {
    const size_t numbers = m_tokens.size() - 1;
    if (code == OBJ_VERTEX) {
        // x y z, a weight w, or a colour r g b after x y z (read, not kept).
        if (numbers != 3 && numbers != 4 && numbers != 6)
            RefuseCount("a vertex", numbers, "x y z, with a weight w or a colour r g b after them");
        static const char* const kFields[][7] = {{"", "x", "y", "z", "w"}, {"", "x", "y", "z", "red", "green", "blue"}};
        const auto& fields = kFields[numbers == 6 ? 1 : 0];
        double v[7] = {0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0};
        for (size_t i = 1; i <= numbers; ++i)
            v[i] = Number(i, fields[i]);
        m_db->NewVertex(v[1], v[2], v[3], numbers == 4 ? v[4] : 1.0);
    } else {
        if (numbers < 1 || numbers > 3) RefuseCount("a parameter vertex", numbers, "u, with v and w after it");
        static const char* const kFields[] = {"", "u", "v", "w"};
        double v[4] = {0.0, 0.0, 0.0, 1.0};
        for (size_t i = 1; i <= numbers; ++i)
            v[i] = Number(i, kFields[i]);
        m_db->NewParamVertex(v[1], v[2], v[3]);
    }
}

void CObjReader::ReadElementStatement(int code) {
    CObjEntity* entity = m_db->NewEntity(code);
    if (!entity) return;
    ++m_elements;
    if (m_tokens.size() < 2) return;
    const size_t n = m_tokens.size();
    const int vertices = m_db->GetVertexListSize();
    switch (code) {
    case OBJ_POINT:
    case OBJ_LINE:
    case OBJ_FACE: {
        auto* e = static_cast<CObjElement*>(entity);
        for (size_t i = 1; i < n; ++i)
            e->AddVertex(Refer(m_tokens[i], vertices, List::Vertices));
        break;
    }
    case OBJ_CURVE: {
        auto* c = static_cast<CObjCurve*>(entity);
        if (n > 1) c->u0 = Number(1, "u0");
        if (n > 2) c->u1 = Number(2, "u1");
        for (size_t i = 3; i < n; ++i)
            c->AddVertex(Refer(m_tokens[i], vertices, List::Vertices));
        break;
    }
    case OBJ_2DCURVE: {
        auto* c = static_cast<CObj2DCurve*>(entity);
        const int params = m_db->GetParamVertexListSize();
        for (size_t i = 1; i < n; ++i)
            c->AddVertex(Refer(m_tokens[i], params, List::ParamVertices));
        break;
    }
    case OBJ_SURFACE: {
        auto* s = static_cast<CObjSurface*>(entity);
        double* ranges[] = {&s->s0, &s->s1, &s->t0, &s->t1};
        static const char* const kRanges[] = {"s0", "s1", "t0", "t1"};
        for (size_t i = 1; i < n && i <= 4; ++i)
            *ranges[i - 1] = Number(i, kRanges[i - 1]);
        for (size_t i = 5; i < n; ++i)
            s->AddVertex(Refer(m_tokens[i], vertices, List::Vertices));
        break;
    }
    default:
        break;
    }
}

void CObjReader::ReadAttachmentStatement(int code) {
    const size_t n = m_tokens.size();
    CObjEntity* current = m_db->GetCurrentEntity();
    const int type = current ? current->GetType() : 0;
    switch (code) {
    case OBJ_PARAM_VALUES: {
        auto values = std::make_unique<CObjParamValues>();
        if (n > 1) values->direction = m_tokens[1][0] == 'v' ? 0 : 1;
        for (size_t i = 2; i < n; ++i)
            values->values.push_back(Number(i, "value"));
        if (values->direction == 0) {
            if (type == OBJ_SURFACE) static_cast<CObjSurface*>(current)->SetKnotsV(std::move(values));
        } else if (CObjFreeForm* freeForm = FreeFormOf(current)) {
            freeForm->SetKnots(std::move(values));
        }
        break;
    }
    case OBJ_TRIM:
    case OBJ_HOLE:
    case OBJ_SPECIAL_CURVE: {
        if ((n - 1) % 3 != 0)
            RefuseStatement(StatementName(m_tokens[0]) + " at line " + std::to_string(m_statementLine) +
                            " ends in a triple cut short: " + std::to_string(n - 1) +
                            " numbers, not a multiple of 3");
        auto loop = std::make_unique<CObjSpecialCurve>();
        const int curves = m_db->Get2DCurveListSize();
        for (size_t i = 1; i + 2 < n; i += 3)
            loop->Append(SCurv2DTriple{Number(i, "u0"), Number(i + 1, "u1"),
                                       m_db->Get2DCurve(Refer(m_tokens[i + 2], curves, List::Curves2D)), 0});
        if (type == OBJ_SURFACE && code == OBJ_TRIM)
            static_cast<CObjSurface*>(current)->SetOuterLoop(std::move(loop));
        else if (type == OBJ_SURFACE && code == OBJ_HOLE)
            static_cast<CObjSurface*>(current)->AddHole(std::move(loop));
        break;
    }
    case OBJ_SPECIAL_POINT: {
        auto points = std::make_unique<CObjSpecialPoint>();
        const int params = m_db->GetParamVertexListSize();
        for (size_t i = 1; i < n; ++i)
            points->points.push_back(Refer(m_tokens[i], params, List::ParamVertices));
        if (type == OBJ_CURVE) static_cast<CObjCurve*>(current)->SetSpecialPoints(std::move(points));
        break;
    }
    default:
        break;
    }
}

void CObjReader::ReadStateStatement(int code) {
    const size_t n = m_tokens.size();
    if (code == kCodeCstype) {
        if (n > 1) {
            if (m_tokens[1] == "rat")
                m_state.rational = true;
            else
                m_state.type = 3;
        }
        if (n > 2) m_state.type = 3;
    } else if (code == kCodeDeg) {
        if (n > 1) m_state.degreeU = Integer(1, "degree");
        if (n > 2) m_state.degreeV = Integer(2, "degree");
    }
}

void CObjReader::EndStatement() {
    CObjEntity* current = m_db->GetCurrentEntity();
    if (!current) return;
    if (CObjFreeForm* freeForm = FreeFormOf(current)) freeForm->FreeForm() = m_state;
    m_db->SetCurrentEntity(nullptr);
    m_state.rational = false;
}

} // namespace ObjLib
