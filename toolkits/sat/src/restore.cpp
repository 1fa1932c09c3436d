// The restore: the input read whole through the stream's raw reads, decoded as SAT text or as the
// SAB tag stream into records of tokens, then one entity per record (typed kinds by name, any other
// kept as read) and the records' fields with their pointers resolved.
#include "satio.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <unordered_map>

namespace ACIS {

namespace {

using Token = Unknown::Token;

// Reads a whole SAT or SAB input and turns its records into linked entities. The decoders offer
// the same two steps, finding the next record and reading its tokens again from an offset, so one
// template drives both. A first pass lists the records, then an entity is made for each, and only
// after that are fields restored, because a pointer may lead to a later record. Reader hands the
// tokens to the entities' Restore methods and hides most differences between the encodings. Names
// and texts are views into the input buffer, which the container therefore keeps.
constexpr char kBinarySignature[] = "ACIS BinaryFile";
// Counts the characters without the literal's closing zero byte, which is not part of the
// comparison.
constexpr size_t kSignatureLength = 15;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == '\0';
}

bool ParseLong(std::string_view text, long& out) {
    if (text.empty()) return false;
    // The number must fill the whole text, so "12a" fails. std::from_chars also refuses a leading
    // plus sign and depends on no locale.
    auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

bool ParseReal(std::string_view text, double& out) {
    if (text.empty()) return false;
    auto r = std::from_chars(text.data(), text.data() + text.size(), out, std::chars_format::general);
    // The finite test is needed because std::from_chars accepts words such as "inf" and "nan" as
    // numbers.
    return r.ec == std::errc() && r.ptr == text.data() + text.size() && std::isfinite(out);
}

// The start of history data ends the reading as well, so whatever follows it is not turned into
// entities.
bool IsEndMarker(std::string_view name) {
    return name == "End-of-ACIS-data" || name == "End-of-ASM-data" || name == "Begin-of-ACIS-History-data";
}

// One record: its name and where its tokens start (after the name) in the data.
struct Record {
    // A view into the input, or into the names joined by the SAB decoder, so a record must not
    // outlive them.
    std::string_view name;
    size_t begin;
};

struct Header {
    long version = 0;
    long records = 0, bodies = 0, flags = 0;
    double units = 1, resabs = 1e-6, resnor = 1e-10;
};

[[noreturn]] void Throw(int code, const char* what) {
    throw Exception(code, what);
}

void CheckVersion(long version) {
    if (version < 400 || version > 700) Throw(kBadVersion, "an ACIS version this kit does not read");
}

// ---------------------------------------------------------------------------------------------
// SAT text. The records are found in one pass and their tokens read again, one record at a time,
// when their fields are restored: memory stays at the records' list.

class TextDecoder {
public:
    TextDecoder(const char* data, size_t size) : m_data(data), m_p(data), m_end(data + size) {}

    void ReadHeader(Header& h) {
        // Line 1: version, record count, body count, flags.
        std::string_view line = Line();
        {
            // A decoder of its own for the line keeps a missing count from being filled with words
            // of the next line. Counts that are absent stay at 0.
            TextDecoder words(line.data(), line.size());
            if (!ParseLong(words.Word(), h.version)) Throw(kBadData, "no ACIS version in the header");
            CheckVersion(h.version);
            // Set before the records are read, because it decides whether "@" opens a string or is
            // part of a plain word.
            m_counted = h.version >= 700;
            long* counts[] = {&h.records, &h.bodies, &h.flags};
            for (long* c : counts)
                if (!ParseLong(words.Word(), *c)) break;
        }
        Line(); // producer, kit version and date
        line = Line();
        TextDecoder words(line.data(), line.size());
        double* values[] = {&h.units, &h.resabs, &h.resnor};
        for (double* v : values)
            if (!ParseReal(words.Word(), *v)) break;
    }

    // The next record's name and the offset of its tokens (its tokens are read into `scratch`);
    // false at the end marker.
    bool NextRecord(Record& r, std::vector<Token>& scratch) {
        std::string_view name = Word();
        if (name.empty()) Throw(kUnterminated, "the SAT text ends without its end marker");
        // The number in front of a record, as in "-12 face", is optional. It is checked for form
        // and then dropped: pointers refer to records by position, not by this number.
        if (name[0] == '-' && name.size() > 1) {
            long sequence;
            if (!ParseLong(name.substr(1), sequence)) Throw(kBadData, "a bad sequence number");
            name = Word();
            if (name.empty()) Throw(kUnterminated, "a record without its end");
        }
        if (IsEndMarker(name)) return false;
        if (!IsRecordName(name)) Throw(kBadData, "a record name that is no word");
        r.name = name;
        r.begin = static_cast<size_t>(m_p - m_data);
        // Reading the tokens here moves the position past the "#" to the next record and reports
        // malformed records before any entity is made.
        Tokens(r.begin, scratch);
        return true;
    }

    // The tokens of the record whose tokens start at the offset, up to its "#".
    void Tokens(size_t begin, std::vector<Token>& out) {
        out.clear();
        m_p = m_data + begin;
        for (;;) {
            SkipBlanks();
            if (m_p >= m_end) Throw(kUnterminated, "a record without its end");
            // Tested before a word is read, since a counted string may hold blanks or a "#" that
            // would otherwise split it or end the record early.
            if (m_counted && *m_p == '@') {
                out.push_back(CountedString());
                continue;
            }
            const std::string_view w = Word();
            if (w == "#") return;
            out.push_back(Classify(w));
        }
    }

private:
    void SkipBlanks() {
        while (m_p < m_end && IsBlank(*m_p))
            ++m_p;
    }
    std::string_view Word() {
        SkipBlanks();
        const char* start = m_p;
        while (m_p < m_end && !IsBlank(*m_p))
            ++m_p;
        return {start, static_cast<size_t>(m_p - start)};
    }
    std::string_view Line() {
        if (m_p >= m_end) Throw(kPastEnd, "the SAT header is incomplete");
        const char* start = m_p;
        while (m_p < m_end && *m_p != '\n' && *m_p != '\r')
            ++m_p;
        const std::string_view line(start, static_cast<size_t>(m_p - start));
        // Takes "\r\n" as a single line end, and either character alone as one too.
        if (m_p < m_end && *m_p == '\r') ++m_p;
        if (m_p < m_end && *m_p == '\n') ++m_p;
        return line;
    }
    // "@n" then one blank and n bytes.
    Token CountedString() {
        const std::string_view w = Word();
        long n;
        if (!ParseLong(w.substr(1), n) || n < 0) Throw(kBadData, "a bad string length");
        // The one added stands for the blank after the count. For "@5 hello" the position is at
        // the blank, and 6 bytes must remain. Comparing with what is left avoids moving a pointer
        // past the end first.
        if (m_p >= m_end || static_cast<size_t>(m_end - m_p) < static_cast<size_t>(n) + 1)
            Throw(kPastEnd, "a string runs past the data");
        ++m_p; // the blank after the count
        Token t{Token::kString, std::string_view(m_p, static_cast<size_t>(n)), nullptr, 0};
        m_p += n;
        return t;
    }
    static Token Classify(std::string_view w) {
        if (w.size() > 1 && w[0] == '$') {
            long index;
            // "$-1" is the null pointer, hence the limit at -1. Whether a larger index has a
            // record is left to Reader::Resolve.
            if (!ParseLong(w.substr(1), index) || index < -1) Throw(kBadPointer, "a bad pointer");
            return {Token::kPointer, w, nullptr, static_cast<double>(index)};
        }
        if (w == "{") return {Token::kSubtypeBegin, w, nullptr, 0};
        if (w == "}") return {Token::kSubtypeEnd, w, nullptr, 0};
        return {Token::kWord, w, nullptr, 0};
    }

    const char* m_data;
    const char* m_p;
    const char* m_end;
    bool m_counted = false; // "@n" strings (the 700 layout)
};

// ---------------------------------------------------------------------------------------------
// SAB tag stream, read the same way.

class BinaryDecoder {
public:
    BinaryDecoder(const char* data, size_t size, std::vector<std::unique_ptr<char[]>>& names)
        : m_data(data), m_p(data), m_end(data + size), m_names(names) {}

    void ReadHeader(Header& h) {
        // Skipped without a bounds check, so this decoder may be built only on data that starts
        // with the signature, as Container::Restore makes sure.
        m_p += kSignatureLength;
        h.version = Int32();
        CheckVersion(h.version);
        h.records = Int32();
        h.bodies = Int32();
        h.flags = Int32();
        for (int i = 0; i < 3; ++i) {
            if (Byte() != 7) Throw(kBadData, "a SAB header without its strings");
            Take(static_cast<uint8_t>(Byte()));
        }
        double* values[] = {&h.units, &h.resabs, &h.resnor};
        for (double* v : values) {
            if (Byte() != 6) Throw(kBadData, "a SAB header without its numbers");
            *v = Double();
        }
    }

    bool NextRecord(Record& r, std::vector<Token>& scratch) {
        if (m_p >= m_end) Throw(kUnterminated, "the SAB data ends without its end marker");
        r.name = Name();
        if (IsEndMarker(r.name)) return false;
        if (!IsRecordName(r.name)) Throw(kBadData, "a record name that is no word");
        r.begin = static_cast<size_t>(m_p - m_data);
        // Must be set before Tokens runs, since it decides how a string with a 32-bit count is
        // read.
        m_transform = r.name == "transform";
        Tokens(r.begin, scratch);
        return true;
    }

    void Tokens(size_t begin, std::vector<Token>& out) {
        out.clear();
        m_p = m_data + begin;
        for (;;) {
            const uint8_t tag = static_cast<uint8_t>(Byte());
            if (tag == 0x11) return;
            switch (tag) {
            case 0x04: // int
            case 0x15: // enumeration
                out.push_back({Token::kInt, {}, nullptr, static_cast<double>(Int32())});
                break;
            case 0x06: // double
            case 0x17:
                out.push_back({Token::kReal, {}, nullptr, Double()});
                break;
            case 0x07: // string with an 8-bit count
                // The cast to an unsigned byte matters where char is signed: a length of 200 would
                // otherwise turn negative.
                out.push_back({Token::kString, Take(static_cast<uint8_t>(Byte())), nullptr, 0});
                break;
            case 0x12: { // string with a 32-bit count
                // A negative count becomes a very large unsigned one, which Take refuses because
                // so many bytes are not left.
                const std::string_view text = Take(static_cast<uint32_t>(Int32()));
                // A transform's fields are stored as text inside this one string. Split into
                // words, they look to Transform::Restore like the fields of a text record.
                if (m_transform)
                    Split(text, out);
                else
                    out.push_back({Token::kString, text, nullptr, 0});
                break;
            }
            case 0x0A:
                out.push_back({Token::kTrue, {}, nullptr, 0});
                break;
            case 0x0B:
                out.push_back({Token::kFalse, {}, nullptr, 0});
                break;
            case 0x0C: { // pointer
                const long index = Int32();
                if (index < -1) Throw(kBadPointer, "a bad pointer");
                out.push_back({Token::kPointer, {}, nullptr, static_cast<double>(index)});
                break;
            }
            case 0x13: // location and direction: three doubles
            case 0x14:
                for (int i = 0; i < 3; ++i)
                    out.push_back({Token::kReal, {}, nullptr, Double()});
                break;
            case 0x0D:
            case 0x0E:
                // Name reads the tag again, as it tells whether another part follows.
                --m_p;
                out.push_back({Token::kWord, Name(), nullptr, 0});
                break;
            case 0x0F:
                out.push_back({Token::kSubtypeBegin, "{", nullptr, 0});
                break;
            case 0x10:
                out.push_back({Token::kSubtypeEnd, "}", nullptr, 0});
                break;
            default:
                Throw(kBadData, "an unknown SAB tag");
            }
        }
    }

    // Before the tokens of a record are read again: whether it is a transform (its literal string
    // holds its fields).
    void SetRecordName(std::string_view name) { m_transform = name == "transform"; }

private:
    void Need(size_t n) const {
        // The subtraction holds only while m_p has not passed m_end, so the reads below call this
        // before they advance.
        if (static_cast<size_t>(m_end - m_p) < n) Throw(kPastEnd, "a read past the SAB data");
    }
    char Byte() {
        Need(1);
        return *m_p++;
    }
    long Int32() {
        Need(4);
        // Copied byte by byte because the value may be unaligned; the bytes are taken in the
        // machine's own order.
        int32_t v;
        std::memcpy(&v, m_p, 4);
        m_p += 4;
        return v;
    }
    double Double() {
        Need(8);
        double v;
        std::memcpy(&v, m_p, 8);
        m_p += 8;
        if (!std::isfinite(v)) Throw(kBadData, "a non-finite number");
        return v;
    }
    std::string_view Take(size_t n) {
        Need(n);
        const std::string_view text(m_p, n);
        m_p += n;
        return text;
    }
    // A record name: parts (0x0E) joined by "-", ended by the last part (0x0D). Names made of
    // parts are kept by the decoder.
    std::string_view Name() {
        std::string_view single;
        std::string joined;
        int parts = 0;
        for (;;) {
            const uint8_t tag = static_cast<uint8_t>(Byte());
            if (tag != 0x0D && tag != 0x0E) Throw(kBadData, "a SAB record without its name");
            const std::string_view part = Take(static_cast<uint8_t>(Byte()));
            if (parts++ == 0) {
                single = part;
            } else {
                // A name in one part stays a view into the data and costs no copy. Only the second
                // part starts the joined text: "plane" and "surface" become "plane-surface".
                if (parts == 2) joined.assign(single);
                joined += '-';
                joined.append(part);
            }
            if (tag == 0x0D) break;
        }
        if (parts == 1) return single;
        // Each joined name is stored once and reused by later records. The characters sit in
        // arrays owned by the caller, so the views stay valid when the list grows and after the
        // decoder is gone.
        auto it = m_interned.find(joined);
        if (it != m_interned.end()) return it->second;
        auto copy = std::make_unique<char[]>(joined.size() + 1);
        std::memcpy(copy.get(), joined.data(), joined.size());
        const std::string_view kept(copy.get(), joined.size());
        m_names.push_back(std::move(copy));
        m_interned.emplace(std::move(joined), kept);
        return kept;
    }
    static void Split(std::string_view text, std::vector<Token>& tokens) {
        size_t i = 0;
        while (i < text.size()) {
            while (i < text.size() && IsBlank(text[i]))
                ++i;
            const size_t start = i;
            while (i < text.size() && !IsBlank(text[i]))
                ++i;
            if (i > start) tokens.push_back({Token::kWord, text.substr(start, i - start), nullptr, 0});
        }
    }

    const char* m_data;
    const char* m_p;
    const char* m_end;
    bool m_transform = false;
    std::vector<std::unique_ptr<char[]>>& m_names; // names joined from parts
    std::unordered_map<std::string, std::string_view> m_interned;
};

// Every record through the decoder: one entity per record, then each record's fields.
template <class Decoder>
void RestoreRecords(Decoder& decoder, const Header& header, bool binary,
                    std::vector<std::unique_ptr<Entity>>& made,
                    std::unique_ptr<Entity> (*makeTyped)(std::string_view)) {
    // Unknown entities note just one of two layouts, whatever the exact version was.
    const int layout = header.version >= 700 ? 700 : 400;
    std::vector<Record> records;
    std::vector<Token> tokens;
    // The end marker decides how many records there are, not the count in the header. The tokens
    // gathered here are overwritten by the next record.
    for (Record r; decoder.NextRecord(r, tokens);)
        records.push_back(r);

    made.reserve(records.size());
    std::vector<Entity*> table;
    table.reserve(records.size());
    // The table must hold an entity for every record, in record order, before fields are restored,
    // since pointers index it by position. A kind without a class becomes an Unknown and keeps its
    // slot.
    for (const Record& r : records) {
        std::unique_ptr<Entity> e = makeTyped(r.name);
        if (!e) e = Reader::MakeUnknown(r.name, layout, binary);
        table.push_back(e.get());
        made.push_back(std::move(e));
    }

    Reader reader(header.version, binary);
    reader.table = &table;
    for (size_t i = 0; i < records.size(); ++i) {
        const Record& r = records[i];
        // The flag still belongs to the last record of the first pass, so it is set anew for each
        // record. The text decoder has no such method.
        if constexpr (std::is_same_v<Decoder, BinaryDecoder>) decoder.SetRecordName(r.name);
        decoder.Tokens(r.begin, tokens);
        reader.Start(tokens.data(), tokens.size(), r.name);
        reader.RestoreFields(*made[i]);
    }
}

// The typed kinds, by record name.
std::unique_ptr<Entity> MakeTyped(std::string_view name) {
    // A record that gets a class here must be read to its last token by that class, or
    // RestoreFields rejects it. Names left out fall back to Unknown, which accepts any sequence of
    // tokens.
    if (name == "body") return std::make_unique<Body>();
    if (name == "lump") return std::make_unique<Lump>();
    if (name == "shell") return std::make_unique<Shell>();
    if (name == "face") return std::make_unique<Face>();
    if (name == "loop") return std::make_unique<Loop>();
    if (name == "coedge") return std::make_unique<Coedge>();
    if (name == "edge") return std::make_unique<Edge>();
    if (name == "vertex") return std::make_unique<Vertex>();
    if (name == "point") return std::make_unique<Point>();
    if (name == "transform") return std::make_unique<Transform>();
    if (name == "plane-surface") return std::make_unique<Plane>();
    if (name == "cone-surface") return std::make_unique<Cone>();
    if (name == "sphere-surface") return std::make_unique<Sphere>();
    if (name == "torus-surface") return std::make_unique<Torus>();
    if (name == "straight-curve") return std::make_unique<Straight>();
    if (name == "ellipse-curve") return std::make_unique<Ellipse>();
    if (name == "spline-surface") return std::make_unique<Spline>();
    if (name == "intcurve-curve") return std::make_unique<IntCurve>();
    if (name == "pcurve") return std::make_unique<PCurve>();
    if (name == "color-adesk-attrib") return std::make_unique<Adesk_attached_color>();
    return nullptr;
}

} // namespace

bool IsRecordName(std::string_view name) {
    // Plain ASCII ranges keep the answer independent of the locale.
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (name.empty() || !letter(name[0])) return false;
    for (char c : name)
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '-' && c != '_') return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Reader

void Reader::Fail(int code, const char* what) const {
    throw Exception(code, std::string(what) + " (record " + std::string(m_name) + ")");
}

// The reference points into the token list of the current record and holds only until the next
// record's tokens replace it.
const Reader::Token& Reader::Take() {
    if (m_pos >= m_count) Fail(kBadData, "a record shorter than its kind");
    return m_tokens[m_pos++];
}

Entity* Reader::RawPointer() {
    const Token& t = Take();
    if (t.kind != Token::kPointer) Fail(kBadData, "a pointer expected");
    return Resolve(t);
}

Entity* Reader::Resolve(const Token& t) const {
    const long index = static_cast<long>(t.real);
    if (index == -1) return nullptr;
    // The index counts records from 0 in the order they were read, so "$0" is the first record's
    // entity.
    if (index < 0 || static_cast<size_t>(index) >= table->size()) Fail(kBadPointer, "a pointer out of range");
    return (*table)[static_cast<size_t>(index)];
}

long Reader::Int() {
    const Token& t = Take();
    if (t.kind == Token::kInt) return static_cast<long>(t.real);
    long v;
    if (t.kind != Token::kWord || !ParseLong(t.text, v)) Fail(kBadData, "an integer expected");
    return v;
}

double Reader::Real() {
    const Token& t = Take();
    // A binary integer is accepted where a real is due; text has only words and parses them below.
    if (t.kind == Token::kReal || t.kind == Token::kInt) return t.real;
    double v;
    if (t.kind != Token::kWord || !ParseReal(t.text, v)) Fail(kBadData, "a number expected");
    return v;
}

Vec3 Reader::Vector() {
    const double x = Real();
    const double y = Real();
    const double z = Real();
    return {x, y, z};
}

bool Reader::Bool(std::string_view trueWord, std::string_view falseWord) {
    const Token& t = Take();
    // SAB data has a tag for each truth value, so the two words matter for text alone. The caller
    // gives the word for true first.
    if (t.kind == Token::kTrue) return true;
    if (t.kind == Token::kFalse) return false;
    if (t.kind == Token::kWord) {
        if (t.text == trueWord) return true;
        if (t.text == falseWord) return false;
    }
    // Fail throws, so no value needs to be returned here.
    Fail(kBadData, "a keyword expected");
}

std::string_view Reader::Word() {
    const Token& t = Take();
    if (t.kind != Token::kWord) Fail(kBadData, "a keyword expected");
    return t.text;
}

std::string_view Reader::String() {
    const Token& t = Take();
    if (t.kind == Token::kString) return t.text;
    // Without "@": the count, then the text as the next word.
    long n;
    // The older text form is a count and a word, as in "5 hello". Both are plain words to the
    // decoder, so the length has to match exactly, and a text with a blank in it is refused.
    if (t.kind != Token::kWord || !ParseLong(t.text, n)) Fail(kBadData, "a string expected");
    const Token& s = Take();
    if (s.kind != Token::kWord || static_cast<long>(s.text.size()) != n) Fail(kBadData, "a string expected");
    return s.text;
}

void Reader::SkipBinaryInt() {
    // Does nothing if the next token is of another type, so a record without the extra integer
    // reads just as well.
    if (m_binary && m_pos < m_count && m_tokens[m_pos].kind == Token::kInt) ++m_pos;
}

std::unique_ptr<Entity> Reader::MakeUnknown(std::string_view name, int layout, bool binary) {
    auto u = std::make_unique<Unknown>();
    u->m_name = name;
    u->m_layout = layout;
    u->m_binary = binary;
    return u;
}

void Reader::RestoreFields(Entity& e) {
    // Each record opens with its attribute pointer and, from version 700 on, an id, ahead of the
    // kind's own fields. Tokens left over are an error, which exposes a Restore that reads too few
    // fields.
    e.attrib = RawPointer();
    if (m_version >= 700) e.id = Int();
    e.Restore(*this);
    if (!AtEnd()) Fail(kBadData, "a record longer than its kind");
}

// The tokens as read, pointers resolved.
void Unknown::Restore(Reader& in) {
    m_tokens.clear();
    while (!in.AtEnd()) {
        Token t = in.Take();
        // Resolved now, because the table of entities lives only as long as the restore. The
        // token's text remains a view into the buffer that the container keeps.
        if (t.kind == Token::kPointer) t.pointer = in.Resolve(t);
        m_tokens.push_back(t);
    }
}

// ---------------------------------------------------------------------------------------------
// Container::Restore

void Container::Restore(AUXStreamInImp& in) {
    // The whole input, through raw reads.
    std::string data;
    char head[kSignatureLength];
    const size_t got = in.Read(head, 1, kSignatureLength);
    const bool binary = got == kSignatureLength && std::memcmp(head, kBinarySignature, kSignatureLength) == 0;
    if (binary) {
        data.assign(head, kSignatureLength);
    } else {
        // Text has no signature, so the bytes just read belong to the header and are read again.
        // The count is capped in case the stream reports more than was asked for.
        in.Seek(in.Tell() - static_cast<long>(got > kSignatureLength ? kSignatureLength : got));
    }
    constexpr size_t kChunk = 1 << 16;
    for (;;) {
        const size_t at = data.size();
        data.resize(at + kChunk);
        const size_t n = in.Read(data.data() + at, 1, kChunk);
        data.resize(at + (n > kChunk ? kChunk : n));
        // A short read is taken as the end of the input, so a stream must deliver full chunks
        // until then.
        if (n < kChunk) break;
    }
    const size_t dataSize = data.size();

    // The bytes move to a heap array whose address stays fixed when its owner is moved into the
    // container, as the views into it require. Clearing the string then frees the second copy.
    auto kept = std::make_unique<char[]>(data.size() + 1);
    std::memcpy(kept.get(), data.data(), data.size());
    data = std::string();
    std::vector<std::unique_ptr<char[]>> names;
    Header d;
    std::vector<std::unique_ptr<Entity>> made;
    if (binary) {
        BinaryDecoder decoder(kept.get(), dataSize, names);
        decoder.ReadHeader(d);
        RestoreRecords(decoder, d, true, made, MakeTyped);
    } else {
        TextDecoder decoder(kept.get(), dataSize);
        decoder.ReadHeader(d);
        RestoreRecords(decoder, d, false, made, MakeTyped);
    }

    // The container is changed only from here on. An error thrown while decoding leaves its header
    // values and entities as they were, and the entities made so far are destroyed.
    headerVersion = d.version;
    headerRecords = d.records;
    headerBodies = d.bodies;
    headerFlags = d.flags;
    units = d.units;
    resabs = d.resabs;
    resnor = d.resnor;
    m_restoredVersion = d.version;
    // Appended to what the container already holds. Moving the owners does not move the entities,
    // so the pointers between them stay valid.
    for (auto& e : made)
        m_entities.push_back(std::move(e));
    m_kept.push_back(std::move(kept));
    for (auto& n : names)
        m_kept.push_back(std::move(n));
}

} // namespace ACIS
