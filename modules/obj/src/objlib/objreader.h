// CObjReader: a Wavefront OBJ text file into the entities of an OBJ database. It reads geometric and
// parameter vertices, points, lines and faces by vertex reference, B-spline curves, curves on surfaces,
// B-spline surfaces with knot vectors, trimming loops and holes, and special points; every other
// statement is skipped.
#pragma once

#include "objlib.h"

#include <gxwin.h>

#include <string>
#include <string_view>
#include <vector>

namespace ObjLib {

class CObjReader {
public:
    // What ReadAll answers for a file that changed under the reader (cut short while it was read).
    static constexpr int kReadError = -2;

    // Opens the file (a platform path) through the platform's file view, which maps a regular file
    // (a file that cannot be read leaves the reader without input).
    CObjReader(const char* path, CObjDB* db);
    CObjReader(const CObjReader&) = delete;
    CObjReader& operator=(const CObjReader&) = delete;

    bool IsOpen() const { return m_view.IsOpen(); }
    // Reads every statement: 0; -1 when a statement was refused (what came before stays) or when the
    // file holds no element (point, line, face, curve or surface) and its bytes are not text;
    // kReadError when the file was truncated while it was read, whatever its statements were.
    int ReadAll();
    // After ReadAll answered -1: why, in words (bytes that are not text, or the statement refused and
    // its line); empty otherwise.
    const std::string& Problem() const { return m_problem; }

    // The reference a token makes to a list of `size` entries (entry 0 empty): the number before
    // the first '/', counted back from the end of the list when negative (-1: the last entry). Throws
    // when it lies outside 1 .. size - 1.
    static int Reference(std::string_view token, int size);
    // The lists a statement refers to.
    enum class List { Vertices, ParamVertices, Curves2D };

private:
    void ReadStatements();
    // One complete statement (trimmed, comments cut).
    void Statement(std::string_view text);
    void Tokenize(std::string_view text);
    void ReadVertexStatement(int code);
    void ReadElementStatement(int code);
    void ReadAttachmentStatement(int code);
    void ReadStateStatement(int code);
    void EndStatement();
    // Reference() of a token of the statement under way to `list` of `size` entries; a reference that
    // names no entry keeps the words of the refusal (the statement's keyword and line) and throws.
    int Refer(std::string_view token, int size, List list);
    // Keeps the words of a refused statement and throws.
    [[noreturn]] void RefuseStatement(const std::string& words);
    // Token i of the statement under way as a whole number (FilterFieldNumber), or an integer held
    // within an int; a token that is not one refuses the statement naming its field and line.
    double Number(size_t i, const char* field);
    int Integer(size_t i, const char* field);
    // Refuses token i, the statement's `field`, as no `what` ("number").
    [[noreturn]] void RefuseField(size_t i, const char* field, const char* what);
    // Refuses a statement of `count` numbers where `what` ("a vertex") holds `holds`.
    [[noreturn]] void RefuseCount(const char* what, size_t count, const char* holds);

    gx::FileView m_view;
    std::string_view m_text; // the file's bytes
    size_t m_elements = 0;   // element statements read
    CObjDB* m_db;
    FreeFormBlock m_state;
    std::vector<std::string_view> m_tokens;
    std::string m_pending;
    size_t m_statementLine = 0; // the line on which the statement under way begins (from 1)
    std::string m_problem;
};

// Whether bytes read as text: no NUL, and at most half of them control characters other than white
// space, backspace, escape and the end-of-file mark (Ctrl-Z), DEL, or bytes above 127 outside a
// well-formed UTF-8 sequence.
bool ObjIsText(std::string_view bytes);

// The code of a statement's keyword: the OBJ_... type (80 "v" ... 111 "sp"), 113 "cstype", 114 "deg",
// 0 "end", 999 anything else.
int ObjKeywordCode(std::string_view keyword);

} // namespace ObjLib
