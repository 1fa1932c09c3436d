// The host's expression library: the reader of the part-script language, which marks every byte of a
// script with a class word (the editor colours the script by them, the interpreter runs what it read).
//
// The language, read from the start of the text to its NUL:
//   script     := { statement }
//   statement  := "include" STRING ";" | IDENT "=" expr ";" | call ";" | ";"
//   call       := NAME "(" [ arg { "," arg } ] ")"
//   arg        := STRING "=" expr | expr                 (a named property: "Material" = Steel)
//   expr       := term { ("+" | "-") term }
//   term       := unary { ("*" | "/") unary }
//   unary      := ("-" | "+") unary | NUMBER | STRING | IDENT | call | "(" expr ")"
// Comments run from "//" to the end of the line or from "/*" to "*/". Strings are in double quotes on
// one line. Numbers are decimal ("12", "1.5", "2e3") or hexadecimal ("0xff"). Names are letters,
// digits and "_", not starting with a digit; operation names are compared without case.
//
// Class words, one per byte of the text and a last word 0:
//   1 comment, 2 a call of a built-in operation (its name; "include" too), 4 a call of an operation
//   the host registered (its name), 8 a string constant (with its quotes), 16 an identifier, with
//   32 when it is set and never read, 64 at a reading before it is set, 128 at a setting after the
//   first one; 256 a syntax error: from the bad token to the end of its statement (its ";" or the
//   end of the text), added to what the bytes had. Other bytes (blanks, numbers, operators) keep 0.
// A nesting of parentheses, calls and signs deeper than EXPR_MAX_DEPTH is a syntax error; a call of
// an operation that is neither built in nor registered is one too.
#pragma once

#include "wintypes.h"

#include <vector>

#define EXPR_MAX_DEPTH 200

#define EXPR_CLASS_COMMENT 0x0001
#define EXPR_CLASS_OPERATION 0x0002
#define EXPR_CLASS_EXTERNAL_OPERATION 0x0004
#define EXPR_CLASS_STRING 0x0008
#define EXPR_CLASS_IDENTIFIER 0x0010
#define EXPR_CLASS_UNUSED 0x0020
#define EXPR_CLASS_UNDEFINED 0x0040
#define EXPR_CLASS_REDEFINED 0x0080
#define EXPR_CLASS_SYNTAX_ERROR 0x0100

// The built-in operations: Line, Arc, Circle, Polyline, Rect, Text, Point, SetProperties.
GX_API bool KVExprIsBuiltInOperation(const char* name, size_t length);

struct KVExprSpaceData;

// A named expression space: it holds the identifiers its readers meet until its garbage is collected.
class GX_API KVExprSpace {
public:
    explicit KVExprSpace(const char* name);
    ~KVExprSpace();
    KVExprSpace(const KVExprSpace&) = delete;
    KVExprSpace& operator=(const KVExprSpace&) = delete;

    const char* GetName() const;
    // How many identifiers the space holds.
    size_t GetIdentifierCount() const;
    // Forgets the identifiers of finished reads.
    void CollectGarbage();

    KVExprSpaceData* m_data;
};

// A reader of one script in a space: the text (read up to its NUL, never past it) and the class array
// (at least strlen(text) + 1 words; may be null) it fills.
class GX_API KVExprReadEx {
public:
    KVExprReadEx(KVExprSpace* space, const char* text, WORD* classes);
    ~KVExprReadEx();
    KVExprReadEx(const KVExprReadEx&) = delete;
    KVExprReadEx& operator=(const KVExprReadEx&) = delete;

    // Reads the whole script, writing the class words. With a line list, the 0-based line of every
    // statement's first byte is appended to it. TRUE when it holds no syntax error.
    BOOL ReadComFile(std::vector<int>* lines = nullptr);
    // The byte offset of the first syntax error, -1 when there is none.
    long GetFirstErrorOffset() const { return m_firstError; }

private:
    KVExprSpace* m_space;
    const char* m_text;
    WORD* m_classes;
    long m_firstError = -1;
};
