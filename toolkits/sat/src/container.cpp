// The container: its entities, the body-wide operations, and the save of SAT text.
#include "satio.h"

#include <charconv>
#include <cmath>
#include <algorithm>
#include <cstring>

namespace ACIS {

namespace {
// Shared by all containers; while it is null, Save takes the system time. A fixed clock makes the
// date in the header repeatable.
std::time_t (*g_clock)() = nullptr;

// The next or previous attribute of a chain, whatever the attribute's kind.
Entity* Along(const Entity* attrib, bool forward) {
    // A typed attribute has its links as fields. In a kept one they are the first two tokens, next
    // and then previous; a missing token or one that is no pointer ends the chain.
    if (const auto* typed = dynamic_cast<const Attrib*>(attrib))
        return forward ? typed->next : typed->previous;
    if (const auto* kept = dynamic_cast<const Unknown*>(attrib)) {
        const auto& tokens = kept->Tokens();
        const size_t i = forward ? 0 : 1;
        if (tokens.size() > i && tokens[i].kind == Unknown::Token::kPointer) return tokens[i].pointer;
    }
    return nullptr;
}

} // namespace

void SetSaveClock(std::time_t (*clock)()) {
    g_clock = clock;
}

// ---------------------------------------------------------------------------------------------
// Writer

bool Writer::Written(const Entity* entity) const {
    // Save numbers records by this rule and Pointer follows it, so both must agree or a pointer
    // would name a record that is not there. Entities other than attributes cannot be left out;
    // Save refuses the whole container if one of them is unwritable.
    if (!entity->IsAttrib()) return true;
    if (!m_attributes) return false;
    if (dynamic_cast<const Unknown*>(entity)) return entity->WritableIn(m_layout);
    return true;
}

char* Writer::Room(size_t n) {
    // Makes room for n characters and one more, but does not advance m_length; the caller does
    // that. Growing may move the buffer, so a pointer from an earlier call must not be used after
    // this one.
    if (m_buffer.size() < m_length + n + 1) m_buffer.resize(std::max(m_buffer.size() * 2, m_length + n + 1));
    return m_buffer.data() + m_length;
}

// The separator before a token of n characters: a blank, or a line break where the line would
// grow longer than a line may be.
char Writer::Separator(size_t n) {
    // Counts the current line, the separator and the token. It must run before m_length moves past
    // the separator, because the new line start is computed as one past the current end.
    if (m_length - m_lineStart + 1 + n > kMaxLineLength) {
        m_lineStart = m_length + 1;
        return '\n';
    }
    return ' ';
}

void Writer::Token(std::string_view token) {
    char* p = Room(token.size() + 1);
    if (!m_firstToken) {
        *p++ = Separator(token.size());
        ++m_length;
    }
    m_firstToken = false;
    std::memcpy(p, token.data(), token.size());
    m_length += token.size();
}

template <class Format>
void Writer::Formatted(Format format) {
    // Enough for a long with its "$" or for the shortest form of a double. The digits go one place
    // in, since the separator before them depends on their length, which is known only after
    // formatting.
    constexpr size_t kRoom = 40;
    char* p = Room(kRoom + 1);
    char* digits = m_firstToken ? p : p + 1;
    const size_t n = static_cast<size_t>(format(digits, digits + kRoom) - digits);
    if (!m_firstToken) {
        *p = Separator(n);
        ++m_length;
    }
    m_firstToken = false;
    m_length += n;
}

void Writer::Pointer(const Entity* entity) {
    // Attributes not written are skipped along their chain; a cycle ends the walk.
    for (size_t guard = 0; entity && !Written(entity); ++guard) {
        // m_limit is the number of entities, so a longer walk must have met some attribute twice.
        // The pointer is then written as null.
        if (guard > m_limit) {
            entity = nullptr;
            break;
        }
        entity = Along(entity, true);
    }
    if (!entity) {
        Token("$-1");
        return;
    }
    // Save numbers all it will write before the first record, so a negative index here means that
    // the entity was not among them.
    if (entity->m_saveIndex < 0) throw Exception(kBadPointer, "a pointer to an entity of another container");
    const long index = entity->m_saveIndex;
    Formatted([index](char* first, char* last) {
        *first = '$';
        return std::to_chars(first + 1, last, index).ptr;
    });
}

void Writer::PointerBack(const Entity* entity) {
    // Walks towards the head, for links that point back. In a chain A, B, C where B is not
    // written, C then names A as its previous, while Pointer alone would go forward from B to C
    // itself.
    for (size_t guard = 0; entity && !Written(entity); ++guard) {
        if (guard > m_limit) {
            entity = nullptr;
            break;
        }
        entity = Along(entity, false);
    }
    Pointer(entity);
}

void Writer::Int(long value) {
    Formatted([value](char* first, char* last) { return std::to_chars(first, last, value).ptr; });
}

void Writer::Real(double value) {
    // Infinity and NaN have no form in the text. Finite values are written in the shortest form
    // that reads back to the same double, so 0.1 stays "0.1".
    if (!std::isfinite(value)) throw Exception(kBadGeometry, "a non-finite number");
    if (value == 0) value = 0; // no negative zero
    Formatted([value](char* first, char* last) { return std::to_chars(first, last, value).ptr; });
}

void Writer::Vector(const Vec3& v) {
    Real(v.x);
    Real(v.y);
    Real(v.z);
}

void Writer::Word(std::string_view word) {
    Token(word);
}

void Writer::String(std::string_view text) {
    // A line end would split the record's line; without "@" a blank would split the string.
    const bool blank = text.empty() || text.find_first_of(" \t\f\v") != std::string_view::npos;
    // With layout 700 "top face" becomes "@8 top face"; below that it is refused, and so is an
    // empty string, which would leave nothing after its count.
    if (text.find_first_of("\r\n") != std::string_view::npos || (m_layout < 700 && blank))
        throw Exception(kUnwritable, "a string that this layout cannot carry");
    char count[24];
    char* p = count;
    if (m_layout >= 700) *p++ = '@';
    auto r = std::to_chars(p, count + sizeof count, static_cast<unsigned long>(text.size()));
    Token(std::string_view(count, static_cast<size_t>(r.ptr - count)));
    // The string itself never breaks: it follows its count after one blank.
    char* out = Room(text.size() + 1);
    *out = ' ';
    std::memcpy(out + 1, text.data(), text.size());
    m_length += text.size() + 1;
}

void Writer::BeginRecord(long sequence, std::string_view name) {
    // Lets the record start at the line's beginning without a separator. A negative sequence means
    // no number; sequence 3 puts "-3" before the name.
    m_firstToken = true;
    if (sequence >= 0) {
        char text[24];
        text[0] = '-';
        auto r = std::to_chars(text + 1, text + sizeof text, sequence);
        Token(std::string_view(text, static_cast<size_t>(r.ptr - text)));
    }
    Token(name);
}

void Writer::EndRecord() {
    Token("#");
    *Room(1) = '\n';
    ++m_length;
    m_lineStart = m_length;
    // The buffer is passed on only between records, once it holds 65536 characters or more.
    if (m_length >= 1 << 16) Flush();
}

void Writer::Text(std::string_view text) {
    char* p = Room(text.size());
    std::memcpy(p, text.data(), text.size());
    m_length += text.size();
    const size_t line = text.rfind('\n');
    // m_length already includes the text, so its length is taken off again to find the position
    // after the last line break. Later tokens measure their line from there.
    if (line != std::string_view::npos) m_lineStart = m_length - text.size() + line + 1;
}

void Writer::Flush() {
    if (m_length == 0) return;
    *Room(1) = '\0';
    const int n = m_out.Print("%s", m_buffer.data());
    // Print takes a terminated string, so a zero character inside the text would cut it short.
    // Comparing the count with m_length catches that as well as a refused write.
    if (n < 0 || static_cast<size_t>(n) != m_length)
        throw Exception(kStreamFailed, "the output stream refused the text");
    m_length = 0;
    m_lineStart = 0;
}

// ---------------------------------------------------------------------------------------------
// Container

Container::Container() = default;

Container::~Container() = default;

void Container::Add(std::unique_ptr<Entity> entity) {
    if (!entity) throw Exception(kBadArgument, "no entity");
    // The container now owns the entity, and its place in the list decides the order of records
    // and their indexes in Save.
    m_entities.push_back(std::move(entity));
}

std::vector<Body*> Container::Bodies() const {
    std::vector<Body*> bodies;
    for (const auto& e : m_entities)
        if (auto* body = dynamic_cast<Body*>(e.get())) bodies.push_back(body);
    return bodies;
}

size_t Container::Count(std::string_view typeName) const {
    size_t n = 0;
    for (const auto& e : m_entities)
        if (e->TypeName() == typeName) ++n;
    return n;
}

void Container::AttachTransform(const double matrix[3][3], const Vec3& translation, double scale, bool rotate,
                                bool reflect, bool shear) {
    Body* body = nullptr;
    for (const auto& e : m_entities)
        if ((body = dynamic_cast<Body*>(e.get()))) break;
    if (!body) throw Exception(kBadArgument, "no body to attach a transform to");
    if (!matrix) throw Exception(kBadArgument, "no matrix");
    // Only the first body gets the transform. The arguments are tested before anything changes,
    // and their values are copied before the old transform is erased, so they may even refer to
    // that one.
    Transform* old = body->transform;
    Transform* t = Make<Transform>();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            t->matrix[r][c] = matrix[r][c];
    t->translation = translation;
    t->scale = scale;
    t->rotate = rotate;
    t->reflect = reflect;
    t->shear = shear;
    body->transform = t;
    // The replaced transform goes when nothing else names it.
    if (old) {
        // Another body may share the old transform; erasing it then would leave that body with a
        // dangling pointer.
        for (const auto& e : m_entities)
            if (auto* b = dynamic_cast<Body*>(e.get()); b && b->transform == old) return;
        for (auto it = m_entities.begin(); it != m_entities.end(); ++it)
            if (it->get() == old) {
                m_entities.erase(it);
                break;
            }
    }
}

void Container::SetColor(uint32_t color) {
    // Taken before the loop, so the attributes added on the way are not visited themselves.
    const size_t n = m_entities.size();
    for (size_t i = 0; i < n; ++i) {
        Entity* owner = m_entities[i].get();
        if (!dynamic_cast<Edge*>(owner) && !dynamic_cast<Face*>(owner)) continue;
        Adesk_attached_color* present = nullptr;
        size_t guard = 0; // a chain longer than the container is a cycle
        for (Entity* a = owner->attrib; a && guard <= n; a = Along(a, true), ++guard)
            if ((present = dynamic_cast<Adesk_attached_color*>(a))) break;
        if (present) {
            // An existing colour is changed in place, so repeated calls do not pile up attributes
            // on one edge or face.
            present->color = color;
            continue;
        }
        auto* added = Make<Adesk_attached_color>(color);
        added->owner = owner;
        // The new attribute becomes the head of the chain. The former head must then point back to
        // it, through its field or, for a kept attribute, through the second token, the same place
        // Along reads.
        added->next = owner->attrib;
        if (auto* typed = dynamic_cast<Attrib*>(owner->attrib)) {
            typed->previous = added;
        } else if (auto* kept = dynamic_cast<Unknown*>(owner->attrib)) {
            if (kept->m_tokens.size() > 1 && kept->m_tokens[1].kind == Unknown::Token::kPointer)
                kept->m_tokens[1].pointer = added;
        }
        owner->attrib = added;
    }
}

void Container::Save(AUXStreamOutImp& out, long version, bool binary, bool sequenceNumbers,
                     bool attributes) const {
    if (binary) throw Exception(kBadVersion, "binary output is not made");
    // Just two layouts exist: version 600 is written as 400, and anything from 700 up as 700.
    const int layout = version >= 700 ? 700 : 400;
    Writer w(out, layout, attributes);
    w.m_limit = m_entities.size();

    // Numbering, and the records that cannot be written in this layout.
    long index = 0;
    long bodies = 0;
    for (const auto& e : m_entities) {
        // Indexes from an earlier save are cleared first. Records left out keep -1 and take no
        // number, so four entities with the third omitted get 0, 1, -1, 2. An unwritable record
        // throws here, before any text has reached the stream.
        e->m_saveIndex = -1;
        if (!e->IsAttrib() && !e->WritableIn(layout))
            throw Exception(kUnwritable, "a record of kind " + std::string(e->TypeName()) +
                                             " cannot be written in this layout");
        if (!w.Written(e.get())) continue;
        e->m_saveIndex = index++;
        if (dynamic_cast<const Body*>(e.get())) ++bodies;
    }

    // Header: version and counts; producer, kit version and date; units and tolerances.
    char line[512];
    std::snprintf(line, sizeof line, "%ld %ld %ld %ld \n", static_cast<long>(layout), headerRecords, bodies,
                  headerFlags);
    w.Text(line);
    char kit[64];
    // Layout 700 gives "ACIS 7.00 NT", which the line below writes with its length as "@12 ACIS
    // 7.00 NT"; for layout 400 the "@" is absent.
    std::snprintf(kit, sizeof kit, "ACIS %ld.%02ld NT", static_cast<long>(layout / 100),
                  static_cast<long>(layout % 100));
    const std::time_t now = g_clock ? g_clock() : std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char date[64];
    std::strftime(date, sizeof date, "%a %b %d %H:%M:%S %Y", &tm);
    const char* producer = "gx SAT kit";
    const char* at = layout >= 700 ? "@" : "";
    std::snprintf(line, sizeof line, "%s%zu %s %s%zu %s %s%zu %s \n", at, std::strlen(producer), producer, at,
                  std::strlen(kit), kit, at, std::strlen(date), date);
    w.Text(line);
    w.m_firstToken = true;
    w.Real(units);
    w.Real(resabs);
    w.Real(resnor);
    w.Text(" \n");

    long sequence = 0;
    for (const auto& e : m_entities) {
        if (e->m_saveIndex < 0) continue;
        // The sequence counts the same records in the same order as the numbering pass, so it
        // equals the index by which pointers name this record.
        w.BeginRecord(sequenceNumbers ? sequence : -1, e->TypeName());
        ++sequence;
        // Gives the first attribute that is written, or "$-1" when the chain has none.
        w.Pointer(e->attrib);
        if (layout >= 700) w.Int(e->id);
        e->Save(w);
        w.EndRecord();
    }
    w.Text("End-of-ACIS-data\n");
    // EndRecord flushes only a large buffer, so the remainder must go out here; a short file is
    // written entirely by this call.
    w.Flush();
}

void Unknown::Save(Writer& out) const {
    // Pointers get the index their target has in this save, and strings are counted again in the
    // form of the current layout. Other tokens go out with the text they hold, so numbers keep
    // their spelling.
    for (const Token& t : m_tokens) {
        switch (t.kind) {
        case Token::kPointer:
            out.Pointer(t.pointer);
            break;
        case Token::kString:
            out.String(t.text);
            break;
        default:
            out.Word(t.text);
            break;
        }
    }
}

} // namespace ACIS
