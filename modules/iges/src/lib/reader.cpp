#include "reader.h"

#include <cctype>

#include <afx.h>

#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace IgesLib {

namespace {

constexpr size_t kRecord = 80;
constexpr size_t kMaxLine = 99;
// How far the read goes between givings back of the pages it has passed.
constexpr size_t kDropBytes = size_t{32} << 20;

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

// What a character says about the parameter it stands in.
enum : unsigned char { kHollerith = 1, kRealMark = 2, kExponentD = 4, kNotPlain = 8 };
constexpr std::array<unsigned char, 256> kCharClass = [] {
    std::array<unsigned char, 256> t{};
    t['H'] = kHollerith;
    t['.'] = t['E'] = t['e'] = kRealMark;
    t['D'] = t['d'] = kRealMark | kExponentD;
    t[' '] = t['+'] = kNotPlain;
    return t;
}();

// A decimal integer (optional blanks, optional sign, digits) that must end exactly at `end`.
bool ParseInt(std::string_view s, int& out) {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i == s.size()) return false;
    long long v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
        if (v > 2147483648LL) return false;
    }
    if (negative) v = -v;
    if (v > 2147483647LL) return false;
    out = static_cast<int>(v);
    return true;
}

// A real: optional blanks and sign, digits with an optional point (digits on one side at least), an
// optional exponent of D, d, E or e with an optional sign and digits; all of `s` must be used.
bool ParseReal(std::string_view s, double& out, std::string& scratch, bool plain) {
    // Most reals are in the form the standard conversion takes as it stands.
    if (plain) {
        auto r = std::from_chars(s.data(), s.data() + s.size(), out);
        if (r.ec == std::errc() && r.ptr == s.data() + s.size()) return true;
    }
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    scratch.clear();
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        if (s[i] == '-') scratch += '-';
        ++i;
    }
    size_t digits = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++digits)
        scratch += s[i];
    if (i < s.size() && s[i] == '.') {
        scratch += s[i++];
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++digits)
            scratch += s[i];
    }
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
        scratch += 'e';
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) scratch += s[i++];
        size_t exp = 0;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++exp)
            scratch += s[i];
        if (exp == 0) return false;
    }
    if (i != s.size()) return false;
    auto r = std::from_chars(scratch.data(), scratch.data() + scratch.size(), out);
    if (r.ec == std::errc::result_out_of_range) {
        // Past the range of a double: what the C library gives (an infinity, or 0 when too small).
        static locale_t c = newlocale(LC_NUMERIC_MASK, "C", nullptr);
        out = strtod_l(scratch.c_str(), nullptr, c);
        return true;
    }
    return r.ec == std::errc() && r.ptr == scratch.data() + scratch.size();
}

// A character that can delimit parameters: none that numbers or strings are made of.
bool UsableDelimiter(char c) {
    return static_cast<unsigned char>(c) > ' ' && std::strchr("0123456789+-.DdEeH", c) == nullptr;
}

int LeadingInt(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    size_t j = i;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9')
        ++j;
    int v = 0;
    if (!ParseInt(s.substr(i, j - i), v)) return 0;
    return v;
}

// The letters of the sections, in file order.
constexpr std::string_view kSections = "SGDPT";

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Whether a line ends as a Start record does: an S, then a sequence number right-justified in seven
// columns.
bool EndsInStartTag(std::string_view line) {
    if (line.size() < 8) return false;
    const std::string_view tag = line.substr(line.size() - 8);
    if (tag[0] != 'S' || !IsDigit(tag[7])) return false;
    for (char c : tag.substr(1))
        if (c != ' ' && !IsDigit(c)) return false;
    return true;
}

[[noreturn]] void FailRead(const SIgesReadProblem& problem) {
    throw SIgesReadFailure{problem};
}

std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

} // namespace

void CIgesParameterCursor::SetDelimiters(char parameterDelimiter, char recordDelimiter) {
    if (recordDelimiter != m_rd) m_rdKnown = false;
    m_pd = parameterDelimiter;
    m_rd = recordDelimiter;
}

bool CIgesParameterCursor::NextDelimiter(char& x, char& followed) {
    size_t p = m_pos;
    while (p < m_text.size() && m_text[p] == ' ')
        ++p;
    if (p + 3 >= m_text.size() || m_text[p] != '1' || m_text[p + 1] != 'H') return false;
    const char c = m_text[p + 2], after = m_text[p + 3];
    if (after != m_pd && after != c && after != ',') return false;
    x = c;
    followed = after;
    m_pos = p + 4;
    m_ended = false;
    m_afterParameter = true;
    return true;
}

bool CIgesParameterCursor::Next(SIgesToken& token) {
    constexpr size_t npos = std::string_view::npos;
    const size_t n = m_text.size();
    if (m_pos >= n) return false;
    const char* base = m_text.data();
    auto find = [&](char ch, size_t from) -> size_t {
        const void* p = std::memchr(base + from, ch, n - from);
        return p ? static_cast<const char*>(p) - base : npos;
    };
    if (!m_rdKnown || (m_nextRd != npos && m_nextRd < m_pos)) {
        m_nextRd = find(m_rd, m_pos);
        m_rdKnown = true;
    }
    const size_t d = m_nextRd;
    if (d == m_pos) {
        // The record delimiter right after a parameter delimiter closes an empty last parameter.
        if (!m_afterParameter) return false;
        token.kind = SIgesToken::Integer;
        token.i = 0;
        m_ended = true;
        m_afterParameter = false;
        m_pos = d + 1;
        return true;
    }
    // The parameter ends at the first parameter delimiter, or at the record delimiter before it.
    // Parameters are short: one pass finds the delimiter and what the characters before it say.
    const size_t limit = d == npos ? n : d;
    const unsigned char pd = static_cast<unsigned char>(m_pd);
    const unsigned char* text = reinterpret_cast<const unsigned char*>(base);
    size_t c = m_pos;
    unsigned flags = 0;
    for (; c < limit; ++c) {
        const unsigned char ch = text[c];
        if (ch == pd) break;
        flags |= kCharClass[ch];
    }
    if (c == n) return false;

    // A parameter that ends at a delimiter and still cannot be read is malformed, not the end.
    auto malformed = [&] {
        m_malformed = true;
        m_malformedLength = c - m_pos;
        return false;
    };
    if (flags & kHollerith) {
        // A Hollerith string: n characters after the first H, then a delimiter, which may stand
        // past delimiters inside the string.
        const size_t h = static_cast<const char*>(std::memchr(base + m_pos, 'H', c - m_pos)) - base;
        int count;
        if (!ParseInt(m_text.substr(m_pos, h - m_pos), count) || count < 0) return malformed();
        const size_t end = h + 1 + static_cast<size_t>(count);
        if (end < c || end >= n || (m_text[end] != m_pd && m_text[end] != m_rd)) return malformed();
        token.kind = SIgesToken::String;
        token.text = m_text.substr(h + 1, static_cast<size_t>(count));
        m_ended = m_text[end] == m_rd;
        m_afterParameter = !m_ended;
        m_pos = end + 1;
        return true;
    }
    // A number with a point or an exponent letter is a real, any other an integer; an empty
    // parameter (or one of blanks) is the integer 0. Blanks around a number are no part of it.
    std::string_view s = m_text.substr(m_pos, c - m_pos);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    if (flags & kRealMark) {
        const bool plain = !(flags & (kExponentD | kNotPlain));
        if (!ParseReal(s, token.d, m_scratch, plain)) return malformed();
        token.kind = SIgesToken::Real;
    } else {
        token.kind = SIgesToken::Integer;
        token.i = 0;
        if (s.find_first_not_of(' ') != std::string_view::npos && !ParseInt(s, token.i)) return malformed();
    }
    m_ended = m_text[c] == m_rd;
    m_afterParameter = !m_ended;
    m_pos = c + 1;
    return true;
}

CIgesReader::CIgesReader(CIgesDBImpl* db, gx::FileView view)
    : m_db(db), m_view(std::move(view)), m_bytes(m_view.Data()), m_size(m_view.Size()) {}

size_t CIgesReader::NextLineEnd(size_t from) const {
    const size_t limit = std::min(m_size, from + kMaxLine);
    const void* lf = std::memchr(m_bytes + from, '\n', limit - from);
    return lf ? static_cast<const char*>(lf) - m_bytes + 1 : limit;
}

std::string_view CIgesReader::ReadRecord() {
    if (m_hasPutBack) {
        m_hasPutBack = false;
        ++m_line;
        return m_putBack;
    }
    // Lines of at most 99 characters are read until the buffer holds 80 or the file ends.
    while (m_fill - m_pos < kRecord && m_fill < m_size)
        m_fill = NextLineEnd(m_fill);
    while (m_pos < m_fill && IsLineEnd(m_bytes[m_pos]))
        ++m_pos;
    const size_t held = m_fill - m_pos;
    if (held < kRecord) return {};
    const char* start = m_bytes + m_pos;
    size_t length = kRecord;
    if (held > kRecord) {
        // The text before the first line end, if any.
        const char* cr = static_cast<const char*>(std::memchr(start, '\r', held));
        const char* lf = static_cast<const char*>(std::memchr(start, '\n', cr ? cr - start : held));
        const char* end = lf ? lf : cr;
        if (end) length = end - start;
    }
    m_pos += length;
    ++m_line;
    // What lies well behind is read no more: a large file's pages are given back as the read goes.
    if (m_pos - m_dropped >= kDropBytes) {
        m_view.DropBefore(m_pos - kRecord * 2);
        m_dropped = m_pos;
    }
    return {start, length};
}

void CIgesReader::PutBack(std::string_view record) {
    m_putBack = record;
    m_hasPutBack = true;
    if (!record.empty()) --m_line;
}

std::string_view CIgesReader::GetField(std::string_view record, int n) {
    if (n < 1 || n > 10) return {};
    const size_t first = 8 * static_cast<size_t>(n - 1);
    if (first >= record.size()) return {};
    return record.substr(first, 8);
}

int CIgesReader::GetSequenceNumber(std::string_view record) {
    if (record.size() <= 73) return 0;
    // Seven columns, or every digit of a number that outgrew them (past 9 999 999 records).
    return LeadingInt(record.substr(73));
}

char CIgesReader::SectionLetter(std::string_view record) const {
    if (record.empty()) return kEnd;
    if (record.size() <= 72)
        FailRead({EIgesReadFailure::Invalid, EIgesReadCause::LineWidth, m_line, -1, 0, static_cast<int>(record.size())});
    // A Terminate record whose counts outgrew their columns, written so before they kept to 72.
    if (record.size() > kRecord && record[72] == ' ' && record[record.size() - 8] == 'T') return 'T';
    return record[72];
}

void CIgesReader::FailAt(std::string_view record, int section) const {
    if (SectionLetter(record) == kEnd)
        FailRead({EIgesReadFailure::Truncated, EIgesReadCause::CutShort, m_line, section});
    FailRead({EIgesReadFailure::NotIges, EIgesReadCause::OutOfOrder, m_line, section});
}

void CIgesReader::EndSection(std::string_view next, int section) {
    const char letter = SectionLetter(next);
    if (letter == kEnd || kSections.find(letter, static_cast<size_t>(section) + 1) == std::string_view::npos)
        FailAt(next, section);
    PutBack(next);
}

void CIgesReader::ReadStartSection() {
    CString& start = m_db->m_start;
    start.Empty();
    std::string_view r = ReadRecord();
    if (r.size() != kRecord || !EndsInStartTag(r)) {
        // A first line that ends as a Start record does is one of the wrong width; any other first
        // line is no IGES file's.
        if (m_size == 0) FailRead({EIgesReadFailure::NotIges, EIgesReadCause::Empty});
        const std::string_view line = r.empty() ? std::string_view(m_bytes, m_size).substr(0, kMaxLine) : r;
        const size_t end = std::min(line.find_first_of("\r\n"), line.size());
        if (r.size() != kRecord && EndsInStartTag(line.substr(0, end)))
            FailRead({EIgesReadFailure::Invalid, EIgesReadCause::LineWidth, 1, -1, 0, static_cast<int>(end)});
        FailRead({EIgesReadFailure::NotIges, EIgesReadCause::NoStartRecord, 1});
    }
    std::string text;
    for (; SectionLetter(r) == 'S'; r = ReadRecord()) {
        ++m_lines[0];
        text += TrimRight(r.substr(0, 72));
    }
    EndSection(r, 0);
    start = CString(text.data(), static_cast<int>(text.size()));
}

void CIgesReader::ReadGlobalSection() {
    std::string text;
    std::string_view r = ReadRecord();
    if (SectionLetter(r) != 'G') FailAt(r, 0);
    for (; SectionLetter(r) == 'G'; r = ReadRecord()) {
        ++m_lines[1];
        text.append(r.substr(0, 72));
    }
    EndSection(r, 1);

    SGlobalSection& g = m_db->m_global;
    char* strings[27] = {};
    size_t widths[27] = {};
    int* integers[27] = {};
    double* reals[27] = {};
    auto str = [&](int k, char* field, size_t width) {
        strings[k] = field;
        widths[k] = width;
    };
    str(1, g.szParameterDelimiter, sizeof g.szParameterDelimiter);
    str(2, g.szRecordDelimiter, sizeof g.szRecordDelimiter);
    str(3, g.szSendingProduct, sizeof g.szSendingProduct);
    str(4, g.szFileName, sizeof g.szFileName);
    str(5, g.szNativeSystem, sizeof g.szNativeSystem);
    str(6, g.szPreprocessorVersion, sizeof g.szPreprocessorVersion);
    integers[7] = &g.nIntegerBits;
    integers[8] = &g.nSingleMaxPower;
    integers[9] = &g.nSingleDigits;
    integers[10] = &g.nDoubleMaxPower;
    integers[11] = &g.nDoubleDigits;
    str(12, g.szReceivingProduct, sizeof g.szReceivingProduct);
    reals[13] = &g.dModelScale;
    integers[14] = &g.nUnitsFlag;
    str(15, g.szUnitsName, sizeof g.szUnitsName);
    integers[16] = &g.nLineWeightGradations;
    reals[17] = &g.dMaxLineWeight;
    str(18, g.szFileDate, sizeof g.szFileDate);
    reals[19] = &g.dMinResolution;
    reals[20] = &g.dMaxCoordinate;
    str(21, g.szAuthor, sizeof g.szAuthor);
    str(22, g.szOrganization, sizeof g.szOrganization);
    integers[23] = &g.nVersion;
    integers[24] = &g.nDraftingStandard;
    str(25, g.szModelDate, sizeof g.szModelDate);
    str(26, g.szApplicationProtocol, sizeof g.szApplicationProtocol);

    // Parameters 1 and 2 are read with the default delimiters, the others with those just read. A
    // delimiter given as "1Hx" may also be followed by x itself, as the published form has it.
    CIgesParameterCursor cursor(text, ',', ';');
    for (int k = 1; k <= 26; ++k) {
        if (k == 3) {
            KeepDelimitersApart(g);
            cursor.SetDelimiters(g.szParameterDelimiter[0], g.szRecordDelimiter[0]);
        }
        // A delimiter keeps its default unless it is one character that numbers and strings do not
        // use, and the two differ.
        auto setDelimiter = [&](char x) {
            if (!UsableDelimiter(x) || (k == 2 && x == g.szParameterDelimiter[0])) return;
            (k == 1 ? g.szParameterDelimiter : g.szRecordDelimiter)[0] = x;
        };
        char x = '\0', after = '\0';
        if (k <= 2 && cursor.NextDelimiter(x, after)) {
            setDelimiter(x);
            // Followed by itself, the new parameter delimiter is in force from parameter 2 on.
            if (k == 1 && after == x && g.szParameterDelimiter[0] == x) cursor.SetDelimiters(x, ';');
            continue;
        }
        SIgesToken t;
        if (!cursor.Next(t)) break;
        // A value of the wrong kind leaves the field as it is, and so do a real that is not finite
        // and an empty text (the writer writes one as an empty parameter); a delimiter must be one
        // character. The fields
        // hold C strings: a text ends at a zero byte.
        const size_t length = t.kind == SIgesToken::String ? strnlen(t.text.data(), t.text.size()) : 0;
        if (k <= 2 && t.kind == SIgesToken::String && t.text.size() == 1)
            setDelimiter(t.text[0]);
        else if (strings[k] && length > 0 && k > 2)
            CopyToField(strings[k], widths[k], t.text.data(), length);
        else if (integers[k] && t.kind == SIgesToken::Integer)
            *integers[k] = t.i;
        else if (reals[k] && t.kind == SIgesToken::Real && std::isfinite(t.d))
            *reals[k] = t.d;
        if (cursor.Ended()) break;
    }
    KeepDelimitersApart(g);
}

void CIgesReader::KeepDelimitersApart(SGlobalSection& g) {
    // Two equal delimiters could not tell a parameter's end from the record's: the defaults hold.
    if (g.szParameterDelimiter[0] == g.szRecordDelimiter[0]) {
        g.szParameterDelimiter[0] = ',';
        g.szRecordDelimiter[0] = ';';
    }
}

void CIgesReader::ReadDirectorySection() {
    for (;;) {
        std::string_view first = ReadRecord();
        if (SectionLetter(first) != 'D') {
            EndSection(first, 2);
            break;
        }
        // An entry is two records.
        std::string_view second = ReadRecord();
        if (SectionLetter(second) != 'D') FailAt(second, 2);
        m_lines[2] += 2;
        const int type = LeadingInt(GetField(first, 1));
        const std::string_view formText = GetField(second, 5);
        ++m_db->m_census[{type, LeadingInt(formText)}];

        CIgesEntityImpl* e = m_db->NewEntity(type);
        // Every directory entry takes one table slot, entry k in slot k.
        if (!e || !e->GetPublic()) m_db->TableAdd(e);
        if (!e) continue;
        e->m_nDENumber = GetSequenceNumber(first);
        char field[9];
        for (int n = 2; n <= 9; ++n) {
            for (int line = 0; line < 2; ++line) {
                std::string_view f = GetField(line == 0 ? first : second, n);
                std::memcpy(field, f.data(), f.size());
                field[f.size()] = '\0';
                e->SetDEField(n + 10 * line, field);
            }
        }
    }
}

void CIgesReader::ReadParameterSection() {
    const INT_PTR slots = m_db->GetSize();
    std::vector<bool> read(static_cast<size_t>(slots));
    std::string_view r = ReadRecord();
    auto pointer = [](std::string_view record) { return LeadingInt(record.substr(64, 8)); };
    while (SectionLetter(r) == 'P') {
        ++m_lines[3];
        const int p = pointer(r);
        if (p <= 0 || p % 2 == 0 || (p - 1) / 2 >= slots) {
            r = ReadRecord();
            continue;
        }
        // The data columns of the entity's consecutive records, joined before parsing.
        const int first = m_line;
        m_text.assign(r.substr(0, 64));
        for (r = ReadRecord(); SectionLetter(r) == 'P' && pointer(r) == p; r = ReadRecord()) {
            ++m_lines[3];
            m_text.append(r.substr(0, 64));
        }
        const size_t slot = static_cast<size_t>((p - 1) / 2);
        CIgesEntityImpl* e = m_db->GetAt(static_cast<INT_PTR>(slot));
        // An entity takes its data once: later records with its pointer are ignored.
        if (e && !read[slot]) {
            read[slot] = true;
            FeedEntityAt(e, slot, m_text, first);
        }
    }
    EndSection(r, 3);
}

void CIgesReader::ReadTerminateSection() {
    // Four fields of a letter and seven columns: the records of the sections S, G, D and P. A count
    // past 9 999 999 takes more columns, and the fields after it move right; files whose Terminate
    // record grew past 80 columns so (its section letter 8 columns from its end) read too.
    std::string_view r = ReadRecord();
    if (SectionLetter(r) != 'T') FailAt(r, 3);
    if (r[72] != 'T') {
        r.remove_suffix(8);
        r = r.substr(0, std::max(r.find_last_not_of(' ') + 1, size_t{kRecord - 8}));
    } else {
        r = r.substr(0, kRecord - 8);
    }
    size_t at = 0;
    for (size_t k = 0; k < 4; ++k) {
        size_t end = std::min(at + 8, r.size());
        while (end < r.size() && std::isdigit(static_cast<unsigned char>(r[end])))
            ++end;
        const std::string_view field = at < r.size() ? r.substr(at, end - at) : std::string_view();
        int count = 0;
        const bool number = field.size() >= 2 && field[0] == kSections[k] && ParseInt(field.substr(1), count);
        if (!number || count != m_lines[k])
            FailRead({EIgesReadFailure::Truncated, EIgesReadCause::LineCount, m_line, static_cast<int>(k), 0,
                      number ? count : -1, m_lines[k]});
        at = end;
    }
}

void CIgesReader::CheckReferences(int limit) {
    const uint32_t maxDepth = static_cast<uint32_t>(std::max(limit, 1));
    // The references as lists by slot (a counting sort of the pairs).
    const size_t n = static_cast<size_t>(m_db->GetSize());
    std::vector<uint32_t> first(n + 1, 0), targets(m_references.size());
    for (const auto& r : m_references)
        ++first[r.first + 1];
    for (size_t v = 0; v < n; ++v)
        first[v + 1] += first[v];
    {
        std::vector<uint32_t> at(first.begin(), first.end() - 1);
        for (const auto& r : m_references)
            targets[at[r.first]++] = r.second;
    }
    m_references.clear();
    m_references.shrink_to_fit();

    // The strongly connected components (Tarjan's, with an explicit stack), each finished after every
    // component it reaches: an entity reaches what the others of its component reach and what the
    // components after it reach. A chain of references without repeats can pass every member of a
    // component, so a component's height counts them all.
    constexpr uint32_t kNone = UINT32_MAX;
    std::vector<uint32_t> order(n, kNone), low(n), component(n, kNone), height(n, 0), stack;
    std::vector<char> reaches(n, 0);
    struct Frame {
        uint32_t v;
        uint32_t next;
    };
    std::vector<Frame> calls;
    uint32_t counter = 0, components = 0;
    auto visit = [&](uint32_t v) {
        order[v] = low[v] = counter++;
        stack.push_back(v);
        calls.push_back({v, first[v]});
    };
    for (uint32_t root = 0; root < n; ++root) {
        if (order[root] != kNone) continue;
        visit(root);
        while (!calls.empty()) {
            Frame& f = calls.back();
            const uint32_t v = f.v;
            if (f.next < first[v + 1]) {
                const uint32_t w = targets[f.next++];
                if (order[w] == kNone)
                    visit(w);
                else if (component[w] == kNone)
                    low[v] = std::min(low[v], order[w]);
                continue;
            }
            calls.pop_back();
            if (!calls.empty()) low[calls.back().v] = std::min(low[calls.back().v], low[v]);
            if (low[v] != order[v]) continue;
            // v roots a component: the entries of the stack from v on.
            const uint32_t c = components++;
            size_t begin = stack.size();
            do
                component[stack[--begin]] = c;
            while (stack[begin] != v);
            bool reached = false;
            uint32_t below = 0;
            for (size_t k = begin; k < stack.size(); ++k) {
                const uint32_t u = stack[k];
                const CIgesEntityImpl* e = m_db->GetAt(static_cast<INT_PTR>(u));
                reached = reached || (e && (e->m_bNonFinite || !e->m_matrix.IsFinite()));
                for (uint32_t i = first[u]; i < first[u + 1]; ++i) {
                    const uint32_t w = targets[i];
                    if (component[w] == c) continue;
                    reached = reached || reaches[w];
                    below = std::max(below, height[w]);
                }
            }
            const uint32_t levels = below + static_cast<uint32_t>(stack.size() - begin);
            // Levels of references below the top one.
            if (levels - 1 > maxDepth)
                FailRead({EIgesReadFailure::NotIges, EIgesReadCause::TooDeep, 0, -1, static_cast<int>(2 * v + 1), 0,
                          static_cast<int>(maxDepth)});
            for (size_t k = begin; k < stack.size(); ++k) {
                reaches[stack[k]] = reached;
                height[stack[k]] = levels;
                if (CIgesEntityImpl* e = m_db->GetAt(static_cast<INT_PTR>(stack[k]))) e->m_bReachesNonFinite = reached;
            }
            stack.resize(begin);
        }
    }
}

void CIgesReader::FeedEntityAt(CIgesEntityImpl* e, size_t slot, std::string_view text, int line) {
    auto refuse = [&] {
        FailRead({EIgesReadFailure::Invalid, EIgesReadCause::EntityData, line, 3, static_cast<int>(2 * slot + 1),
                  e->m_nType});
    };
    m_firstDataLine = line;
    try {
        FeedEntity(e, slot, text);
    } catch (SIgesReadFailure& failure) {
        // The entity's first line, where the failure names none of its own.
        if (failure.problem.line == 0) failure.problem.line = line;
        throw;
    } catch (CMemoryException*) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (CException* other) {
        other->Delete();
        refuse();
    } catch (...) {
        refuse();
    }
}

void CIgesReader::FeedEntity(CIgesEntityImpl* e, size_t self, std::string_view text) {
    const char pd = m_db->m_global.szParameterDelimiter[0];
    const char rd = m_db->m_global.szRecordDelimiter[0];
    m_tokens.clear();
    CIgesParameterCursor cursor(text, pd, rd);
    // Text after the record delimiter is no data of the entity.
    for (SIgesToken t; !cursor.Ended() && cursor.Next(t);)
        m_tokens.push_back(t);
    // A parameter that is neither a number nor a string is refused where it stands (each record holds
    // 64 columns of the joined data), not read as the end of the entity's data.
    if (cursor.Malformed())
        FailRead({EIgesReadFailure::Invalid, EIgesReadCause::Parameter,
                  m_firstDataLine + static_cast<int>(cursor.MalformedOffset() / 64), 3, static_cast<int>(2 * self + 1),
                  e->m_nType, static_cast<int>(m_tokens.size()), std::string(cursor.MalformedText().substr(0, 32))});

    const INT_PTR count = static_cast<INT_PTR>(m_tokens.size());
    const INT_PTR slots = m_db->GetSize();
    e->ResetParameters();
    for (INT_PTR k = 0; k < count; ++k) {
        const SIgesToken& token = m_tokens[static_cast<size_t>(k)];
        VARIANT v;
        switch (token.kind) {
        case SIgesToken::Integer:
            v.vt = VT_INT;
            v.intVal = token.i;
            break;
        case SIgesToken::Real:
            v.vt = VT_R8;
            v.dblVal = token.d;
            if (!std::isfinite(token.d)) e->m_bNonFinite = true;
            break;
        case SIgesToken::String:
            // An empty text ("0H") is what an empty parameter is: the writer writes one so.
            if (token.text.empty()) {
                v.vt = VT_INT;
                v.intVal = 0;
                break;
            }
            v.vt = VT_BSTR;
            v.bstrVal = AnsiToBstr(token.text.data(), static_cast<int>(token.text.size()));
            break;
        }
        const INT_PTR remaining = count - k - 1;
        bool refused = false;
        try {
            if (!e->PutParameter(v, remaining)) {
                refused = e->WasRefused();
                int value;
                // An even value names no directory entry: the field stays unset.
                if (!refused && VariantToInt(v, value) && value != 0 && value % 2 != 0) {
                    const INT_PTR slot = (static_cast<INT_PTR>(value) - 1) / 2;
                    if (value < 0 || slot >= slots)
                        FailRead({EIgesReadFailure::Invalid, EIgesReadCause::PointerPastDirectory, 0, 3,
                                  static_cast<int>(2 * self + 1), value, static_cast<int>(2 * slots - 1)});
                    CIgesEntityImpl* target = m_db->GetAt(slot);
                    e->SetPending(target);
                    e->PutParameter(v, remaining);
                    // The kind kept the value among its own parameters when it named no own count.
                    if (target && e->m_nOwnCount == 0)
                        m_references.emplace_back(static_cast<uint32_t>(self), static_cast<uint32_t>(slot));
                }
            }
        } catch (...) {
            VariantClear(&v);
            throw;
        }
        if (v.vt == VT_BSTR) VariantClear(&v);
        if (refused) break;
        e->AdvanceParameter();
    }
}

} // namespace IgesLib
