// The hatch-pattern file library: reads hatch-pattern files (.pat) into hatch-pattern brush styles.
// It is a library of its own, patternlib.so beside the host library ("patternlib.dll" to LoadLibraryA
// and GetModuleHandleA); callers bind it at run time and find its functions by name (the Proc types
// below), or link it.
//
// The files as they are written: ';' starts a comment line; "*NAME, description" starts a pattern;
// each further line is one line family "angle, x-origin, y-origin, delta-x, delta-y[, dash ...]"
// (the angle in degrees; delta-x the shift along the lines, delta-y the spacing between them; dashes
// positive, gaps negative, 0 a dot). Blank lines, CRLF line ends, a UTF-8 byte-order mark and tabs
// are accepted.
//
// Refused, and named in the result with their line numbers, while the rest of the file loads: a
// header without a name or with control characters in it, lines before the first header, lines with
// fewer than five numbers or more than ACPF_MAX_DASHES dashes, a field that is no number or not
// finite, a spacing of 0, lines longer than ACPF_MAX_LINE bytes, a pattern whose name was loaded
// before from the same file or is in the table already, a pattern of more than ACPF_MAX_FAMILIES
// line families, and a pattern whose every line was refused.
#pragma once

#include "coredb.h"

// The most dashes one line family holds, the most line families one pattern holds (a larger one
// would slow every redraw of its fill), and the longest line read (bytes, without its end).
enum { ACPF_MAX_DASHES = 32, ACPF_MAX_FAMILIES = 10000, ACPF_MAX_LINE = 16384 };
// The longest style name made (bytes): longer names are cut on a whole UTF-8 character.
enum { ACPF_MAX_NAME = 259 };

// acpfOpen's error and the results' status.
enum {
    ACPF_OK = 0,
    ACPF_ERR_OPEN = 1,       // the file could not be opened (missing, no permission)
    ACPF_ERR_NOT_FILE = 2,   // the path names a folder or something else that is no file
    ACPF_ERR_ARGUMENT = 3,   // a null handle, path or table, or arguments this library does not know
    ACPF_ERR_READ = 4,       // reading failed part way
    ACPF_ERR_NO_PATTERN = 5, // the file gave no pattern (acpfLoad)
};

// What acpfLoad (and acpfClose) answer through their out result.
struct AcpfResult {
    int status;           // ACPF_...
    int patterns;         // hatch-pattern styles added
    int refused;          // patterns and lines refused
    int firstRefusedLine; // the line number (from 1) of the first refusal, 0 when none
    // One line per refusal, "line 12: ...\n" (the first 100; then a line with the count of the
    // others); never null. It belongs to the handle and lives until acpfClose or the next acpfLoad.
    const char* report;
};

struct AcpfFileStruct;
typedef AcpfFileStruct* HACPF;

#define PATTERNLIB_API __attribute__((visibility("default")))

extern "C" {

// Opens a pattern file for reading. reserved1 and reserved2 are 0. *error (may be null) gets ACPF_OK or
// the reason of a failure. The handle, or null.
PATTERNLIB_API HACPF acpfOpen(const char* path, int reserved1, int reserved2, int* error);
// Reads the whole file and adds one hatch-pattern style per pattern to the brush-style table, named
// prefix + pattern name + suffix (null counts as empty), with the line families in the file's order.
// reserved is 0 and version 1. *result (may be null) tells what was added and refused. Answers the
// number of styles added; a second call reads the file again from its start.
PATTERNLIB_API int acpfLoad(HACPF file, TableStruct* table, const char* prefix, const char* suffix,
                            int reserved, int version, AcpfResult* result);
// Closes the file and frees the handle; *result (may be null) gets ACPF_OK and an empty report, or
// ACPF_ERR_ARGUMENT for a null handle. Non-zero on success.
PATTERNLIB_API int acpfClose(HACPF file, AcpfResult* result);

} // extern "C"

typedef HACPF (*AcpfOpenProc)(const char* path, int reserved1, int reserved2, int* error);
typedef int (*AcpfLoadProc)(HACPF file, TableStruct* table, const char* prefix, const char* suffix,
                            int reserved, int version, AcpfResult* result);
typedef int (*AcpfCloseProc)(HACPF file, AcpfResult* result);
