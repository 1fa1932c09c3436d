// The STL reader: lines of the ASCII variant (up to StlMaxLine bytes, read through a large buffer)
// and the records of the binary variants.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// Why the three numbers of a line cannot be read: a field that is no number, a field missing, or a
// field more than the line holds. Fields count from 1 (x, y, z); `text` is the field as written.
struct StlNumberFault {
    enum Kind { None, NotANumber, Missing, Extra } kind = None;
    int field = 0;
    std::string_view text;
};

// A failure of the ASCII parser: the file is not (or no longer) ASCII STL. Its text never reaches
// the user; its cause and keyword (or the fault of its numbers) tell the import why.
class GenError {
public:
    // A line without the keyword looked for, the end of the file before it, bytes that are no text, a
    // line longer than StlMaxLine, numbers that cannot be read.
    enum class Cause { Keyword, EndOfFile, Binary, LongLine, Number };

    explicit GenError(const char* message, Cause cause = Cause::Keyword, const char* keyword = "")
        : m_message(message), m_cause(cause), m_keyword(keyword) {}
    // Numbers of a line that cannot be read; the field's text is kept (its first 32 characters).
    GenError(const char* message, const StlNumberFault& fault)
        : m_message(message), m_cause(Cause::Number), m_keyword(""), m_fault(fault.kind), m_field(fault.field),
          m_text(fault.text.substr(0, 32)) {}
    const char* GetMessage() const { return m_message; }
    Cause GetCause() const { return m_cause; }
    // The keyword (lower case) that was looked for; empty where none was.
    const char* GetKeyword() const { return m_keyword; }
    // With Cause::Number: what is wrong with which field, and the field as written.
    StlNumberFault::Kind GetFault() const { return m_fault; }
    int GetField() const { return m_field; }
    const std::string& GetText() const { return m_text; }

private:
    const char* m_message;
    Cause m_cause;
    const char* m_keyword;
    StlNumberFault::Kind m_fault = StlNumberFault::None;
    int m_field = 0;
    std::string m_text;
};

// The longest line the ASCII reader takes, with its line end: no STL line comes near it, and a longer
// one (a file that is no text, or one without line ends) is refused rather than held in memory whole.
inline constexpr size_t StlMaxLine = size_t{1} << 20;
// The GenError text of a line longer than StlMaxLine.
inline constexpr char StlLongLine[] = "line too long";

struct StlVector {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

class StlRead {
public:
    StlRead() = default;
    ~StlRead();
    StlRead(const StlRead&) = delete;
    StlRead& operator=(const StlRead&) = delete;

    // Opens the file (a platform path) for reading (text and binary are the same here); raises "File
    // not open".
    void OpenText(const char* path);
    void OpenBinary(const char* path);
    void Close();
    // The file's length in bytes; the read position stays where it is.
    uint64_t GetFileSize();
    // Bytes consumed so far.
    uint64_t GetPosition() const { return m_consumed; }
    // Lines read so far (the ASCII readers).
    uint64_t GetLinesRead() const { return m_lines; }

    // ---- ASCII: each reads one line and looks for its keyword (all lower case, else all upper case)
    // anywhere in it; a missing keyword or the end of the file raises GenError.
    // The name: the rest of the line after "solid" and one more character.
    std::string ReadSolid();
    // The numbers of a line are read as StlParseNumbers reads them; numbers that cannot be read raise
    // GenError (Cause::Number).
    // The normal after "facet normal"; on "endsolid" the end flag is set and (0, 0, 0) answered.
    StlVector ReadNormal();
    // The same line read and checked, its numbers left unread (the import does not use them).
    void SkipNormal();
    void ReadOuterLoop();
    StlVector ReadVertex();
    void ReadEndLoop();
    void ReadEndFacet();
    // Outer loop, three vertices, endloop, endfacet.
    void ReadFacet(StlVector corners[3]);
    bool IsEndOfSolid() const { return m_endOfSolid; }
    // After "endsolid": skips blank lines and answers whether the next line begins another solid
    // (then read with ReadSolid); false at the end of the file or at any other text.
    bool NextSolid();

    // ---- binary: a short read raises "Unexpected End Of File".
    void ReadHeader(char header[80]);
    int32_t ReadCount();
    StlVector ReadVector();
    void ReadTriangle(StlVector corners[3]);
    // The attribute word as a host colour: 0 when bit 15 is clear, else the 5-bit components spread
    // to 8 bits (c * 255 / 31).
    COLORREF ReadColor();
    // A whole facet record: normal, three corners and the colour.
    void ReadRecord(StlVector corners[3], COLORREF& colour);

private:
    void Open(const char* path);
    // The next line without its line end; false at the end of the file. A NUL byte raises GenError:
    // no text file has one; so does a line longer than StlMaxLine (StlLongLine).
    bool NextLine(std::string_view& line);
    // Reads the next line and finds the keyword in it; answers the text after the keyword.
    template <size_t L, size_t U>
    std::string_view Expect(const char (&lower)[L], const char (&upper)[U], const char* error);
    // Reads the line of a facet's normal and answers the text after its keyword; on "endsolid" the
    // end flag is set and nothing answered.
    std::string_view NormalLine();
    // The three numbers of a line's text; GenError when they cannot be read.
    StlVector Numbers(std::string_view text) const;
    // Refills the buffer keeping the bytes from m_pos on; false when nothing more came.
    bool Fill();
    void ReadBytes(void* out, size_t size);

    std::FILE* m_file = nullptr;
    std::vector<char> m_buffer;
    size_t m_pos = 0;
    size_t m_end = 0;
    size_t m_clean = 0; // the bytes from m_pos up to here hold no NUL (a NUL sits here when < m_end)
    bool m_eof = false;
    uint64_t m_consumed = 0;
    uint64_t m_lines = 0;
    bool m_endOfSolid = false;
    std::string_view m_line;
};

// The three numbers of a line's text, each a field of its own between blanks, written as C writes
// numbers (a sign, digits with a point and an exponent, "nan" or "inf"), and nothing after them; a
// number beyond a float's range reads as infinity (or 0 when too small). False, with the fault, for
// a field that is no number ("abc", "1,5"), fewer fields or more.
bool StlParseNumbers(std::string_view text, StlVector& out, StlNumberFault& fault);
// What keeps a facet out of the drawing: a coordinate that is not a finite number, or three corners
// that are the same point.
enum class StlFacetFault { None, NonFinite, Degenerate };
StlFacetFault StlCheckFacet(const StlVector corners[3]);
