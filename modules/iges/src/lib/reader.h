// The reader of the fixed ASCII form: 80-column records in the sections Start, Global, Directory,
// Parameter and Terminate, in that order; the Terminate record's line counts must agree with the
// sections read.
#pragma once

#include "dbimpl.h"

#include <gxwin.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace IgesLib {

// The failure of a file that the reader refuses as a whole (Read answers it).
struct SIgesReadFailure {
    SIgesReadProblem problem;
};

// One free-format parameter.
struct SIgesToken {
    enum EKind : unsigned char { Integer, Real, String } kind = Integer;
    int i = 0;
    double d = 0.0;
    std::string_view text; // the characters of a string
};

// Free-format parameters taken one by one off a text, in one linear pass.
class CIgesParameterCursor {
public:
    CIgesParameterCursor(std::string_view text, char parameterDelimiter, char recordDelimiter)
        : m_text(text), m_pd(parameterDelimiter), m_rd(recordDelimiter) {}
    void SetDelimiters(char parameterDelimiter, char recordDelimiter);
    // The next parameter; false when the text holds no readable one there (nothing is taken): at its
    // end, or at a parameter that ends at a delimiter and is neither a number nor a string
    // (Malformed then tells where it stands).
    bool Next(SIgesToken& token);
    // After Next answered false at a parameter that cannot be read: true, with its place in the text.
    bool Malformed() const { return m_malformed; }
    std::string_view MalformedText() const { return m_text.substr(m_pos, m_malformedLength); }
    size_t MalformedOffset() const { return m_pos; }
    // Whether the delimiter after the last parameter taken was the record delimiter.
    bool Ended() const { return m_ended; }
    // A delimiter of the Global section written as "1Hx", followed by a parameter delimiter (the
    // one in force, or x itself, or the default comma); false (nothing taken) for anything else.
    bool NextDelimiter(char& x, char& after);

private:
    std::string_view m_text;
    size_t m_pos = 0;
    char m_pd, m_rd;
    bool m_ended = false;
    // Whether the last delimiter taken was a parameter delimiter.
    bool m_afterParameter = false;
    // The first record delimiter at or after the position it was looked for from.
    size_t m_nextRd = 0;
    bool m_rdKnown = false;
    bool m_malformed = false;
    size_t m_malformedLength = 0;
    std::string m_scratch;
};

class CIgesReader {
public:
    // Reads the file's bytes through the view (a mapping of a regular file, a copy of anything else);
    // the database is filled by the section readers.
    CIgesReader(CIgesDBImpl* db, gx::FileView view);
    CIgesReader(const CIgesReader&) = delete;
    CIgesReader& operator=(const CIgesReader&) = delete;

    void ReadStartSection();
    void ReadGlobalSection();
    void ReadDirectorySection();
    void ReadParameterSection();
    void ReadTerminateSection();
    // Once the table's colours and matrices are resolved: the references of the entities' data (the
    // graph of their pointer parameters) carry the mark of a number that is not finite to every
    // entity that reaches one. References nested more than `limit` levels deep (a cycle counting
    // each of its members once) are no IGES file's.
    void CheckReferences(int limit);

    // Whether the file shrank under the view while it was read (the bytes lost read as zeros).
    bool Truncated() const { return m_view.Truncated(); }

    // The next record, or an empty one at the end of the file.
    std::string_view ReadRecord();
    void PutBack(std::string_view record);

    // Directory field n (1 to 10) of a record; empty for any other n.
    static std::string_view GetField(std::string_view record, int n);
    // Decimal value of columns 74-80.
    static int GetSequenceNumber(std::string_view record);

private:
    // The section letter of a record (column 73), or kEnd for the empty record at the end of the
    // file; a record too short to hold one fails the read.
    static constexpr char kEnd = '\0';
    char SectionLetter(std::string_view record) const;
    // Fails the read at a record where section `section` had to go on or a later one begin: at the
    // end of the file the file is truncated, anywhere else it is no IGES file.
    [[noreturn]] void FailAt(std::string_view record, int section) const;
    // Puts back the record after section `section` (0 to 3, for S, G, D and P): the end of the file
    // there is a truncated file, and a record of none of the sections after it no IGES file.
    void EndSection(std::string_view next, int section);
    static void KeepDelimitersApart(SGlobalSection& global);
    size_t NextLineEnd(size_t from) const;
    void FeedEntity(CIgesEntityImpl* entity, size_t slot, std::string_view text);
    // FeedEntity, its failures told as the entity's (its data starting at line `line`).
    void FeedEntityAt(CIgesEntityImpl* entity, size_t slot, std::string_view text, int line);

    CIgesDBImpl* m_db;
    gx::FileView m_view;
    const char* m_bytes;
    size_t m_size;
    size_t m_pos = 0;  // start of the look-ahead buffer
    size_t m_fill = 0; // end of what has been read into it
    size_t m_dropped = 0; // where the pages behind the read were last given back
    std::string_view m_putBack;
    bool m_hasPutBack = false;
    // The line of the record last read (counting from 1).
    int m_line = 0;
    // The line of the entity's data being fed begins on.
    int m_firstDataLine = 0;
    std::vector<SIgesToken> m_tokens;
    std::string m_text;
    // Records read of the sections S, G, D and P, for the Terminate record to confirm.
    int m_lines[4] = {};
    // The references of the entities' own data (not their back pointers or properties), as pairs of
    // table slots.
    std::vector<std::pair<uint32_t, uint32_t>> m_references;
};

} // namespace IgesLib
