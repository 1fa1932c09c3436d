// The record writer and reader the entities save and restore their fields through.
#pragma once

#include "sat/acis.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ACIS {

inline constexpr double kTwoPi = 6.283185307179586476925286766559;

// Assembles the records of one save into text and hands it to the stream in chunks.
class Writer {
public:
    Writer(AUXStreamOutImp& out, int layout, bool attributes)
        : m_out(out), m_layout(layout), m_attributes(attributes) {}

    int Layout() const { return m_layout; }

    // A pointer; an attribute left out of this save is skipped along its chain (forward through
    // the next links, or backward through the previous links).
    void Pointer(const Entity* entity);
    void PointerBack(const Entity* entity);
    void Int(long value);
    void Real(double value);
    void Vector(const Vec3& v);
    void Word(std::string_view word);
    void Bool(bool value, std::string_view trueWord, std::string_view falseWord) {
        Word(value ? trueWord : falseWord);
    }
    // A string: "n text" in the 400 layout, "@n text" in the 700 layout.
    void String(std::string_view text);

    // Record framing.
    void BeginRecord(long sequence, std::string_view name);
    void EndRecord();
    // Plain text outside records (header lines, end marker), written as given.
    void Text(std::string_view text);
    void Flush();

    // Whether the entity is written in this save.
    bool Written(const Entity* entity) const;

private:
    friend class Container;
    void Token(std::string_view token);
    // A token formatted in place by format(first, last), which answers its end.
    template <class Format>
    void Formatted(Format format);
    char Separator(size_t n);
    // At least n more bytes (and a terminator) at the end of the text; where they start.
    char* Room(size_t n);

    AUXStreamOutImp& m_out;
    int m_layout;
    bool m_attributes;
    std::vector<char> m_buffer; // the text not yet handed to the stream
    size_t m_length = 0;
    size_t m_lineStart = 0; // offset of the current line in the buffer
    bool m_firstToken = true;
    size_t m_limit = 0; // the entity count: a longer chain of attributes is a cycle
};

// The tokens of one record, read in order by the entity's Restore.
class Reader {
public:
    using Token = Unknown::Token;

    Reader(long version, bool binary) : m_version(version), m_binary(binary) {}

    long Version() const { return m_version; }
    int Layout() const { return m_version >= 700 ? 700 : 400; }
    bool Binary() const { return m_binary; }

    // A pointer to an entity of kind T (null for $-1); kBadPointer for another kind.
    template <class T>
    T* Pointer() {
        Entity* e = RawPointer();
        if (!e) return nullptr;
        T* typed = dynamic_cast<T*>(e);
        if (!typed) Fail(kBadPointer, "a pointer to the wrong kind of entity");
        return typed;
    }
    Entity* RawPointer();
    // The entity a pointer token names (null for $-1).
    Entity* Resolve(const Token& pointer) const;
    // The next token, whatever its kind.
    const Token& Take();
    long Int();
    double Real();
    Vec3 Vector();
    bool Bool(std::string_view trueWord, std::string_view falseWord);
    std::string_view Word();
    std::string_view String();
    // The integer that SAB data carries where SAT has none (reference counts).
    void SkipBinaryInt();
    bool AtEnd() const { return m_pos >= m_count; }
    // Where the next token is, and a return to it (a record read again another way).
    size_t Position() const { return m_pos; }
    void Rewind(size_t position) { m_pos = position; }
    // The tokens the record still holds (bounds the counts a record gives).
    size_t Remaining() const { return m_count - m_pos; }

    [[noreturn]] void Fail(int code, const char* what) const;

    // The record being read.
    void Start(const Token* tokens, size_t count, std::string_view name) {
        m_tokens = tokens;
        m_count = count;
        m_pos = 0;
        m_name = name;
    }
    // A record of a kind the kit does not type, read in the layout.
    static std::unique_ptr<Entity> MakeUnknown(std::string_view name, int layout, bool binary);
    // The record's attribute pointer, id (700 layout) and the entity's own fields; the record must
    // end with them.
    void RestoreFields(Entity& entity);

    // Every entity of the restore, by record index (pointer resolution).
    std::vector<Entity*>* table = nullptr;

    // A definition "{ ... }" that closes the record, read through `parse` (from the token after "{"),
    // which fails by throwing; a definition it cannot read is kept as read instead: the record kept
    // from "{" on is returned (null when parsed).
    template <class Parse>
    std::unique_ptr<Unknown> DefinitionOrKept(std::string_view name, Parse&& parse) {
        const size_t definition = m_pos;
        if (Take().kind != Token::kSubtypeBegin) Fail(kBadData, "a definition expected");
        if (!m_binary) {
            try {
                parse();
                if (AtEnd()) return nullptr;
            } catch (const Exception&) {
            }
        }
        m_pos = definition;
        auto kept = std::unique_ptr<Unknown>(static_cast<Unknown*>(MakeUnknown(name, Layout(), m_binary).release()));
        static_cast<Entity*>(kept.get())->Restore(*this);
        return kept;
    }

private:
    long m_version;
    bool m_binary;
    const Token* m_tokens = nullptr;
    size_t m_count = 0;
    size_t m_pos = 0;
    std::string_view m_name;
};

// The fields of exact spline data: "exactsur full", type, degrees, rational directions, forms,
// singularities, knot counts, knots with multiplicities, control points (with weights when
// rational), fit tolerance.
void SaveSurfaceData(Writer& out, const SplineSurfaceData& data);
void RestoreSurfaceData(Reader& in, SplineSurfaceData& data);

// The fields of exact curve data of the dimension (3 in space, 2 in a parameter space): type,
// degree, form, knot count, knots with multiplicities, control points (with weights when rational),
// fit tolerance.
void SaveCurveData(Writer& out, const NurbsCurveData& data, int dimension);
void RestoreCurveData(Reader& in, NurbsCurveData& data, int dimension);

// A record name is a word: a letter, then letters, digits, "-" and "_".
bool IsRecordName(std::string_view name);

} // namespace ACIS
