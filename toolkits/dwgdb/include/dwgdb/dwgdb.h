// The DWG toolkit: an in-memory DWG-model database (the DXF reference's data model), saved and
// loaded as DXF. One process state serves every caller of the library; nothing works before
// TkInitialize, which needs the program's hooks (hooks.h).
//
// Conventions:
// - The database passes first to every operation that takes it.
// - Boolean results are non-zero on success; a failing call sets the last error (TkLastError).
// - A handle is 8 bytes, most significant first; the null handle is eight zero bytes.
// - Records are told in DXF terms: entity kinds by their DXF names, fields by meaning, and each
//   kind's schema (below) gives the group code, default, subclass marker and DXF order of every
//   field. Angles are radians in memory (the schema says where DXF holds degrees).
// - Texts are 8-bit (Windows-1252).
#pragma once

#include "dwgdb/hooks.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// ---------------------------------------------------------------------------------------------
// Errors: the toolkit's error numbers, the one list.
enum TkError : int16_t {
    TK_OK = 0,
    TK_ERR_READ = 1,                 // a read failed
    TK_ERR_NO_MEMORY = 2,            // an allocation failed (also: the add-failure control)
    TK_ERR_FILE_NOT_FOUND = 182,     // missing file (adinit or drawing)
    TK_ERR_VERSION_REFUSED = 286,    // DXF or "AC1013" input without the accept-all switch
    TK_ERR_NOT_INITIALISED = 300,    // TkInitialize has not run (or TkShutdown has)
    TK_ERR_BAD_ARGUMENT = 301,       // null, unknown kind, wrong record, name DXF forbids
    TK_ERR_NOT_A_DRAWING = 302,      // the input is no drawing file
    TK_ERR_BINARY_INPUT = 303,       // binary DWG or binary DXF input (not read)
    TK_ERR_DXF_SYNTAX = 304,         // DXF syntax error; TkErrorLine gives its line
    TK_ERR_WRITE = 305,              // a write failed
    TK_ERR_DUPLICATE_NAME = 306,     // a table already holds the name (case-insensitive)
    TK_ERR_HANDLE_NOT_FOUND = 307,   // no record has the handle
    TK_ERR_INCONSISTENT = 308,       // a record disagrees with its data; TkErrorHandle names it
    TK_ERR_BUFFER_MISUSE = 309,      // a data buffer used against its state or layout
};

// ---------------------------------------------------------------------------------------------
// Handles.
struct TkHandle {
    uint8_t bytes[8];
};

// The bytes hold the value most significant first: one load and a byte swap on this machine.
inline uint64_t TkHandleValue(const TkHandle& h) {
    uint64_t v;
    std::memcpy(&v, h.bytes, sizeof v);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    return v;
}
inline TkHandle TkMakeHandle(uint64_t v) {
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    TkHandle h;
    std::memcpy(h.bytes, &v, sizeof v);
    return h;
}
inline bool TkIsNullHandle(const TkHandle& h) {
    return TkHandleValue(h) == 0;
}
inline bool operator==(const TkHandle& a, const TkHandle& b) {
    return TkHandleValue(a) == TkHandleValue(b);
}

// Opaque objects.
struct TkDatabase;
struct TkEntityList;  // a block record's entity list, owned by the database
struct TkDataBuffer;  // a chain of memory blocks from the buffer hooks
struct TkDataWriter;
struct TkDataReader;

// ---------------------------------------------------------------------------------------------
// Life cycle and process state.
struct TkCounters {
    long initialisations;  // successful TkInitialize calls
    long shutdowns;        // TkShutdown calls that ended an initialised state
    long liveDatabases;    // databases created or loaded and not yet closed
};

// Initialises the toolkit: the hooks must be registered (TkSetHooks) and the adinit file must exist
// (opened through the file hooks). Non-zero on success; error out 0, else the error
// (TK_ERR_FILE_NOT_FOUND for a missing file, TK_ERR_BAD_ARGUMENT without hooks or path).
DWGDB_API int TkInitialize(const char* adinitPath, int16_t* error);
// Ends the initialised state (calls the shut-down hook). Databases stay valid until closed.
DWGDB_API void TkShutdown();
DWGDB_API int TkIsInitialized();
DWGDB_API TkCounters TkGetCounters();
DWGDB_API void TkResetCounters();

DWGDB_API int16_t TkLastError();
DWGDB_API int TkClearError();  // 1
// The line of the last DXF syntax error (0 when none); the handle of the last inconsistent record.
DWGDB_API long TkErrorLine();
DWGDB_API TkHandle TkErrorHandle();

// The switch the loader checks before it accepts an "AC1013" drawing or any DXF file.
DWGDB_API void TkAcceptAllVersions(int on = 1);
DWGDB_API int TkAcceptsAllVersions();
DWGDB_API void TkSetOptionWord(uint32_t word);
DWGDB_API uint32_t TkOptionWord();

// Progress callbacks: called with 0..100 during a load or a save.
typedef void (*TkProgressCallback)(short percent);
DWGDB_API void TkSetLoadProgressCallback(TkProgressCallback callback);
DWGDB_API void TkSetSaveProgressCallback(TkProgressCallback callback);
// Load through the read-stream hooks from now on (else the stdio file hooks).
DWGDB_API void TkInstallStandardLoadCallbacks();
DWGDB_API int TkStandardLoadCallbacksInstalled();

// Test control: the n-th add from now (entity or block record, counted together; 1 = the next)
// fails with TK_ERR_NO_MEMORY; 0 switches the control off. It fires once.
DWGDB_API void TkFailNthAdd(long n);

// ---------------------------------------------------------------------------------------------
// Databases.

// A new database holding the R2000 skeleton: model and paper space block records with their
// layouts, layer "0", line types ByBlock, ByLayer and Continuous, STYLE "Standard" (font file
// "txt"), APPID "ACAD", VPORT "*ACTIVE", DIMSTYLE "Standard", the root dictionary with ACAD_GROUP,
// ACAD_LAYOUT and ACAD_MLINESTYLE. templateValues and presetHandles must be null; version 7 is
// R2000 (the only version). Null with the last error set on failure.
// With flags TK_NEW_EMPTY the database holds nothing at all (no records, no table handles): the DXF
// reader fills it with a file's own records and handles. A block record named "*Model_Space" or
// "*Paper_Space" becomes that space when it is added.
enum { TK_NEW_EMPTY = 1 };
DWGDB_API TkDatabase* TkNewDatabase(const void* templateValues, const void* presetHandles, int flags,
                                    int version);
// Frees the database and everything in it (its records' data buffers included).
DWGDB_API void TkCloseDatabase(TkDatabase* db);

// Load: (path, 1, 0). ASCII DXF R12 to R2018, through the read stream when the standard load
// callbacks are installed, else the stdio hooks; progress 0..100. Null with the last error set.
DWGDB_API TkDatabase* TkLoadFile(const char* path, int mode, int reserved);
// Save: (db, path, kind, version, then 1, 12, 1, 1). DXF R2000 ASCII through the stdio hooks,
// kind 0 (DWG) written as DXF too. TkCheck runs first; a finding writes nothing and answers
// TK_ERR_INCONSISTENT. Non-zero on success.
DWGDB_API int TkSaveFile(TkDatabase* db, const char* path, int kind, int version, int a, int b, int c,
                         int d);

// The next free handle, written into the field; the seed ($HANDSEED) then moves on. The seed
// always stays above every handle the database holds.
DWGDB_API int TkNextHandle(TkDatabase* db, TkHandle* out);
DWGDB_API TkHandle TkHandleSeed(TkDatabase* db);
DWGDB_API void TkSetHandleSeed(TkDatabase* db, TkHandle seed);  // never below the held handles

// Drawing code page ($DWGCODEPAGE): the index of a Windows ANSI code page in the toolkit's list.
DWGDB_API int TkCodePageIndex(unsigned windowsCodePage);  // -1 when not listed
DWGDB_API const char* TkCodePageName(int index);          // "ANSI_1252"; null when out of range
DWGDB_API void TkSetCodePage(TkDatabase* db, int index);
DWGDB_API int TkGetCodePage(TkDatabase* db);

// What a loaded file held that the DXF the toolkit writes (R2000, "AC1015") has no room for: the
// file's version ($ACADVER as the file gives it, "" for a drawing not loaded from a file), and the
// entities of kinds with a body that carried a true colour (420), a colour name (430) or a
// transparency (440) (0 for another code).
DWGDB_API const char* TkLoadedVersion(TkDatabase* db);
DWGDB_API long TkLoadedEntitiesWith(TkDatabase* db, int code);

// Header variables other than $HANDSEED and $DWGCODEPAGE, kept as a tag list (TkWriteTag) for the
// DXF reader and writer; the database owns the buffer (setting replaces and frees the old one).
DWGDB_API TkDataBuffer* TkHeaderTags(TkDatabase* db);
DWGDB_API void TkSetHeaderTags(TkDatabase* db, TkDataBuffer* tags);

// ---------------------------------------------------------------------------------------------
// Data buffers. Memory comes from the buffer hooks (allocateBuffer, freeBuffer, copyInto,
// copyOutOf) in blocks of the given size. A record that names a buffer keeps it by reference; once
// the record is added the database owns the buffer (closing the database or deleting the record
// frees it), and a writer may still be open on it.

DWGDB_API TkDataBuffer* TkNewDataBuffer(size_t blockSize);
// Frees a buffer no database owns (TK_ERR_BUFFER_MISUSE, nothing freed, for an owned one).
DWGDB_API int TkFreeDataBuffer(TkDataBuffer* buffer);
DWGDB_API size_t TkDataBufferSize(const TkDataBuffer* buffer);

// A writer at the start (replacing the content) or at the end (append); one writer at a time.
DWGDB_API TkDataWriter* TkOpenDataBuffer(TkDataBuffer* buffer, int append = 0);
DWGDB_API TkDataReader* TkOpenDataBufferForReading(const TkDataBuffer* buffer);
// Ends the access (frees the writer or reader); non-zero.
DWGDB_API int TkCloseDataBuffer(TkDataWriter* writer);
DWGDB_API int TkCloseDataBuffer(TkDataReader* reader);

// Raw values in sequence. TkReadData answers the bytes read (fewer at the end).
DWGDB_API int TkWriteData(TkDataWriter* writer, const void* bytes, size_t count);
DWGDB_API size_t TkReadData(TkDataReader* reader, void* bytes, size_t count);
DWGDB_API int TkWritePoint(TkDataWriter* writer, double x, double y, double z);
// A SAT text item: the text followed by CR LF.
DWGDB_API int TkWriteTextItem(TkDataWriter* writer, const char* text);
// A SAT text item of the given length (the text need not be terminated).
DWGDB_API int TkWriteTextItem(TkDataWriter* writer, const char* text, size_t length);
DWGDB_API int TkAtEndOfData(const TkDataReader* reader);

// Extended-data items: a group code (1000-1071) and its value. The code decides the value's kind:
// 1000, 1002 (only "{" and "}"), 1003 strings; 1001 application and 1005 database handles;
// 1004 binary; 1010-1013 points; 1040-1042 reals; 1070 16-bit and 1071 32-bit integers.
// A value of the wrong kind for the code gives TK_ERR_BUFFER_MISUSE. A string code (1000, 1002,
// 1003) also takes its text as bytes with a length: a NUL at its end is not written (a NUL inside:
// TK_ERR_BAD_ARGUMENT). Binary under code 310 is a
// record's own binary data (an OLE2FRAME's): the bytes are appended as they are, with no framing.
DWGDB_API int TkWriteDataItem(TkDataWriter* writer, int code, const char* text);
DWGDB_API int TkWriteDataItem(TkDataWriter* writer, int code, const TkHandle& handle);
DWGDB_API int TkWriteDataItem(TkDataWriter* writer, int code, double value);
DWGDB_API int TkWriteDataItem(TkDataWriter* writer, int code, double x, double y, double z);
DWGDB_API int TkWriteDataItem(TkDataWriter* writer, int code, int32_t value);
DWGDB_API int TkWriteDataItem(TkDataWriter* writer, int code, const void* bytes, size_t count);

struct TkDataItem {
    int code;
    const char* text;      // strings (terminated) and binary bytes; valid until the next read
    size_t length;         // of text or bytes
    TkHandle handle;       // 1001, 1005
    double point[3];       // 1010-1013; point[0] also holds 1040-1042
    int32_t integer;       // 1070, 1071
};
// The next item; 0 at the end, 0 with TK_ERR_BUFFER_MISUSE for bytes that are no item.
DWGDB_API int TkReadDataItem(TkDataReader* reader, TkDataItem* item);

// Tag lists (records the toolkit keeps as read: other entity kinds, objects, other table records,
// header variables): group code and value text, verbatim.
DWGDB_API int TkWriteTag(TkDataWriter* writer, int code, const char* value, size_t length);
// The next tag; 0 at the end. The value is valid until the next read and terminated.
DWGDB_API int TkReadTag(TkDataReader* reader, int* code, const char** value, size_t* length);

// ---------------------------------------------------------------------------------------------
// Entities: a header and one body per kind. Kind numbers are the toolkit's.
enum TkKind : int16_t {
    TK_OTHER = 0,  // any kind without a body of its own: kept as a tag list
    TK_LINE = 1,
    TK_POINT = 2,
    TK_CIRCLE = 3,
    TK_SHAPE = 4,
    TK_ELLIPSE = 5,
    TK_SPLINE = 6,
    TK_TEXT = 7,
    TK_ARC = 8,
    TK_TRACE = 9,
    TK_REGION = 10,
    TK_SOLID = 11,
    TK_BLOCK = 12,
    TK_ENDBLK = 13,
    TK_INSERT = 14,
    TK_ATTDEF = 15,
    TK_ATTRIB = 16,
    TK_SEQEND = 17,
    TK_POLYLINE = 19,
    TK_VERTEX = 20,
    TK_3DLINE = 21,
    TK_3DFACE = 22,
    TK_DIMENSION = 23,
    TK_VIEWPORT = 24,
    TK_3DSOLID = 25,
    TK_RAY = 26,
    TK_XLINE = 27,
    TK_MTEXT = 28,
    TK_LEADER = 29,
    TK_TOLERANCE = 30,
    TK_MLINE = 31,
    TK_BODY = 35,
    TK_HATCH = 36,
    // Class kinds: the numbers the toolkit assigns to its classes (TkClassKind).
    TK_LWPOLYLINE = 500,
    TK_OLE2FRAME = 501,
    TK_IMAGE = 502,
    // Class numbers of the class objects (no entity kinds: TkEntityDefaults refuses them).
    TK_IMAGEDEF = 503,
    TK_IMAGEDEF_REACTOR = 504,
};
// The kind number of a class ("LWPOLYLINE", "OLE2FRAME", "IMAGE", "IMAGEDEF", "IMAGEDEF_REACTOR"); 0
// for another name.
DWGDB_API int TkClassKind(const char* className);

enum { TK_EXTRUSION_SET = 2 };  // TkEntityHeader::extrusionFlag: the extrusion is not +Z
// TkEntityHeader::trueColor: the entity's exact colour is set (0x00RRGGBB in the low 24 bits).
enum : uint32_t { TK_TRUE_COLOR = 0x01000000u };
// TkEntityHeader::fileColor and fileFont: the number is set (in the low 15 bits).
enum : uint16_t { TK_FILE_NUMBER = 0x8000u };

struct TkEntityHeader {
    int16_t kind;
    TkHandle handle;         // 5; the null handle gets a new one when added
    TkHandle layer;          // 8
    TkHandle lineType;       // 6
    int16_t color;           // 62: 256 BYLAYER, 0 BYBLOCK, 1..255
    // The exact colour beside the index (TK_TRUE_COLOR with 0x00RRGGBB), 0 when the index alone
    // names it. Kept in memory only: the DXF version the toolkit writes has no true colours.
    uint32_t trueColor;
    double lineTypeScale;    // 48
    int8_t invisible;        // 60
    uint8_t extrusionFlag;   // TK_EXTRUSION_SET when extrusion holds the direction
    int16_t lineWeight;      // 370: -1 BYLAYER, -2 BYBLOCK, -3 default
    // The colour index and (texts) font number the entity had in the file of another format it was
    // converted from, where its colour and style do not name them again (TK_FILE_NUMBER | number), 0
    // without one. Kept in memory only.
    uint16_t fileColor;
    uint16_t fileFont;
    double extrusion[3];     // 210
    TkDataBuffer* xdata;     // extended data items, or null
};

struct TkLineBody {
    double thickness;  // 39
    double start[3];   // 10
    double end[3];     // 11
};
struct TkPointBody {
    double thickness;    // 39
    double position[3];  // 10
    double xAxisAngle;   // 50
};
struct TkCircleBody {
    double thickness;  // 39
    double center[3];  // 10
    double radius;     // 40
};
struct TkArcBody {
    double thickness;   // 39
    double center[3];   // 10
    double radius;      // 40
    double startAngle;  // 50
    double endAngle;    // 51
};
struct TkEllipseBody {
    double center[3];     // 10
    double majorAxis[3];  // 11, relative to the centre
    double ratio;         // 40 minor / major
    double startParam;    // 41
    double endParam;      // 42
};
enum { TK_MAX_TEXT = 2560, TK_MAX_NAME = 512, TK_MAX_PATH = 260 };
struct TkTextBody {
    double thickness;       // 39
    double insertion[3];    // 10
    double height;          // 40
    double rotation;        // 50
    double widthFactor;     // 41
    double oblique;         // 51
    TkHandle style;         // 7
    int16_t generation;     // 71: 2 backward, 4 upside down
    int16_t horizontal;     // 72
    double alignment[3];    // 11
    int16_t vertical;       // 73
    char value[TK_MAX_TEXT];  // 1 (kept last: stored up to its end)
};
enum { TK_MAX_TAG = 520 };
// ATTDEF (15) and ATTRIB (16): a text's fields, then the attribute's own. The vertical alignment is
// 74 here (73 in TEXT); an ATTDEF writes its prompt (3) before its tag.
struct TkAttributeBody {
    double thickness;       // 39
    double insertion[3];    // 10
    double height;          // 40
    double rotation;        // 50
    double widthFactor;     // 41
    double oblique;         // 51
    TkHandle style;         // 7
    int16_t generation;     // 71
    int16_t horizontal;     // 72
    double alignment[3];    // 11
    int16_t vertical;       // 74
    int16_t flags;          // 70: 1 invisible, 2 constant, 4 verify, 8 preset
    char tag[TK_MAX_TAG];   // 2
    char prompt[TK_MAX_TAG];   // 3 (ATTDEF)
    char value[TK_MAX_TEXT];   // 1 (kept last: stored up to its end)
};
// TOLERANCE (30): a feature control frame. Its height is not a DXF group: the file carries it as
// the DIMTXT of the frame's dimension style.
struct TkToleranceBody {
    TkHandle dimStyle;      // 3 (the DIMSTYLE record, written by name)
    double insertion[3];    // 10
    double direction[3];    // 11
    double height;          // the frame's text height
    char text[TK_MAX_TEXT]; // 1 (kept last: stored up to its end)
};

// The text box metric of TkPlaceJustifiedText: per font name (case-insensitive; a font file's
// extension and folder are ignored), the advance of one character and the descent below the
// baseline as fractions of the height. Fonts not listed use the default row.
//   "txt", "simplex", "romans": advance 0.8, descent 0.2
//   "monotxt": advance 1.0, descent 0.2
//   "arial", "swis721 bt": advance 0.55, descent 0.21
//   "gdt": advance 1.0, descent 0.0
//   any other font: advance 0.6, descent 0.2
// The box of a text of n bytes is n * advance * height * width factor wide and height high above
// the baseline.
DWGDB_API void TkTextMetric(const char* font, double* advance, double* descent);
// Recomputes the insertion point of a justified text from its alignment point (11): horizontal 4
// (middle) moves it left by half the box width and down by half the height (the box's vertical
// centre); otherwise horizontal 2 (right) moves it left by the box width and 1 (centre) by half of
// it (3 aligned and 5 fit as left), and vertical 1 (bottom), 2 (middle) or 3 (top) moves it down by
// the descent, half the height or the height. The offset is turned about the alignment point by
// `rotation` (radians). Left/baseline text (0, 0) keeps the insertion point as it is. Non-zero; 0
// with TK_ERR_BAD_ARGUMENT for a null argument.
DWGDB_API int TkPlaceJustifiedText(const char* text, const char* font, double height, double widthFactor,
                                   double rotation, int horizontal, int vertical, const double alignment[3],
                                   double insertion[3]);

// LWPOLYLINE vertex layout in its buffer, per vertex: x, y, then (TK_LWPOLY_WIDTHS) start and end
// width, then (TK_LWPOLY_BULGES) bulge, all doubles.
enum { TK_LWPOLY_WIDTHS = 1, TK_LWPOLY_BULGES = 2 };
struct TkLwPolylineBody {
    int32_t count;          // 90
    int16_t flags;          // 70: 1 closed, 128 plinegen
    double constantWidth;   // 43
    double elevation;       // 38
    double thickness;       // 39
    uint8_t layout;         // TK_LWPOLY_* bits
    TkDataBuffer* vertices;
};
struct TkPolylineBody {
    double elevation[3];    // 10 (x and y 0)
    double thickness;       // 39
    int16_t flags;          // 70: 1 closed, 8 3D, 16 polygon mesh, 32 closed in N, 64 polyface
    double startWidth;      // 40
    double endWidth;        // 41
    int16_t meshM;          // 71 (polyface: vertex count)
    int16_t meshN;          // 72 (polyface: face count)
    int16_t smoothM;        // 73
    int16_t smoothN;        // 74
    int16_t surfaceType;    // 75
    int16_t verticesFollow; // 66
};
struct TkVertexBody {
    double position[3];     // 10
    double startWidth;      // 40
    double endWidth;        // 41
    double bulge;           // 42
    int16_t flags;          // 70: 32 3D polyline, 64 mesh, 128 face record
    double tangent;         // 50
    int16_t index[4];       // 71..74: face record vertex indices (negative: hidden edge)
};
struct TkBlockBody {
    int16_t flags;          // 70
    double base[3];         // 10
    char name[TK_MAX_NAME]; // 2 and 3
};
struct TkInsertBody {
    TkHandle block;         // 2 (the block record, written by name)
    double insertion[3];    // 10
    double scale[3];        // 41, 42, 43
    double rotation;        // 50
    int16_t columns;        // 70
    int16_t rows;           // 71
    double columnSpacing;   // 44
    double rowSpacing;      // 45
    int16_t attributesFollow;  // 66
};
struct TkOle2FrameBody {
    int16_t version;        // 70
    int16_t tileMode;       // 72
    uint8_t objectType;     // 71
    int32_t length;         // 90: bytes of data
    double upperLeft[3];    // 10
    double lowerRight[3];   // 11
    TkDataBuffer* data;     // 310
};
// SPLINE buffer: knots (72 doubles), then the control points (73; x, y, z and, when rational
// (flags 4), the weight after each), then the fit points (74; x, y, z).
struct TkSplineBody {
    double normal[3];       // 210 of the spline's plane (planar flag 8)
    int16_t flags;          // 70: 1 closed, 2 periodic, 4 rational, 8 planar, 16 linear
    int16_t degree;         // 71
    int32_t knotCount;      // 72
    int32_t controlCount;   // 73
    int32_t fitCount;       // 74
    double knotTolerance;   // 42
    double controlTolerance;  // 43
    double fitTolerance;    // 44
    double startTangent[3]; // 12 (written when not zero)
    double endTangent[3];   // 13 (written when not zero)
    TkDataBuffer* data;
};
// SOLID (11): a filled quadrilateral (a triangle when the last two corners agree), its corners in the
// order 10, 11, 12, 13 (the third and fourth make the far edge crosswise).
struct TkSolidBody {
    double thickness;       // 39
    double corners[4][3];   // 10, 11, 12, 13
};
// 3DFACE (22): a face of three or four corners (world coordinates; a triangle repeats its third
// corner as its fourth), each edge drawn unless its bit of the flags is set.
struct TkFaceBody {
    double corners[4][3];   // 10, 11, 12, 13
    int16_t flags;          // 70: 1, 2, 4, 8 the first (10-11), second, third, fourth (13-10) edge invisible
};
// MTEXT (28): a text of paragraphs, its value with the inline format codes (\P a new paragraph ...)
// as bytes in a buffer (DXF: the first parts in 3 groups, the last in the 1 group). The direction 11
// (world) gives the baseline; without it the rotation 50 does. Groups of the columns of later versions
// are not held.
struct TkMtextBody {
    double insertion[3];       // 10
    double height;             // 40: of the capitals
    double width;              // 41: of the reference rectangle, which wraps the lines (0: none)
    int16_t attachment;        // 71: 1 top left, 2 top centre, 3 top right, 4-6 middle, 7-9 bottom
    int16_t drawingDirection;  // 72: 1 left to right, 3 top to bottom, 5 by style
    TkHandle style;            // 7
    double direction[3];       // 11 (zero: not given)
    double rotation;           // 50
    int16_t lineSpacingStyle;  // 73: 1 at least, 2 exactly
    double lineSpacing;        // 44: a factor of the default spacing
    TkDataBuffer* text;        // 3 and 1: the value's bytes, no terminating zero
};
// 3DSOLID, BODY (35) and REGION (10): the modeller's geometry. Buffer: SAT text items (each text then
// CR LF).
struct Tk3dSolidBody {
    int16_t version;        // 70
    TkDataBuffer* data;     // 1 and 3
};
// DIMENSION (23): the definition points of one dimension. The geometry block (2) may be null: a
// reader then draws the dimension from its points and style. The points each type uses: rotated and
// aligned 13, 14 (and 50 for rotated); angular two-line 13-16; angular three-point 13-15; radius and
// diameter 15; ordinate 13, 14. Points and values of zero are not written (zero is their default).
struct TkDimensionBody {
    TkHandle block;            // 2 (the block record, written by name; null: none)
    double definition[3];      // 10
    double textMidpoint[3];    // 11 (object coordinates)
    int16_t flags;             // 70: type 0 rotated, 1 aligned, 2 angular, 3 diameter, 4 radius,
                               // 5 angular three-point, 6 ordinate; +64 ordinate along X,
                               // +128 text at its own position
    int16_t attachment;        // 71
    double measurement;        // 42
    double textRotation;       // 53
    TkHandle style;            // 3 (the DIMSTYLE record, written by name)
    double point13[3];         // 13
    double point14[3];         // 14
    double point15[3];         // 15
    double point16[3];         // 16
    double leaderLength;       // 40 (radius and diameter)
    double rotation;           // 50 (rotated)
    char text[TK_MAX_TEXT];    // 1: the text override (kept last: stored up to its end)
};
// LEADER (29): its vertices in the buffer as x, y, z doubles.
struct TkLeaderBody {
    TkHandle style;            // 3 (the DIMSTYLE record, written by name)
    int16_t arrowhead;         // 71: 1 with an arrowhead
    int16_t pathType;          // 72: 0 straight segments
    int16_t annotationType;    // 73: 0 MTEXT, 1 tolerance, 2 block reference, 3 none
    int16_t hookDirection;     // 74
    int16_t hookLine;          // 75
    double textHeight;         // 40
    double textWidth;          // 41
    int32_t count;             // 76: vertices
    int16_t color;             // 77: colour of BYBLOCK dimension lines
    TkHandle annotation;       // 340: the annotation entity, or null
    double horizontal[3];      // 211
    double blockOffset[3];     // 212
    double annotationOffset[3];  // 213
    TkDataBuffer* vertices;    // 10
};
// MLINE (31). Its buffer holds, per vertex, the vertex (11), its segment direction (12) and its miter
// direction (13) as nine doubles, then per line a 16-bit parameter count with that many doubles
// (74 and 41) and a 16-bit area-fill parameter count with that many doubles (75 and 42). The save
// refuses a buffer that disagrees with the vertex and line counts (TK_CHECK_COUNT).
struct TkMlineBody {
    TkHandle style;            // 340, and 2 written as the style's name (an MLINESTYLE object)
    double scale;              // 40
    int16_t justification;     // 70: 0 top, 1 zero, 2 bottom
    int16_t flags;             // 71: 1 has vertices, 2 closed, 4 and 8 start and end caps suppressed
    int16_t vertexCount;       // 72
    int16_t lineCount;         // 73
    double start[3];           // 10
    TkDataBuffer* data;        // 11 ...
};
// HATCH (36). Two buffers of raw little-endian values:
// - paths, per path: type 92 (int32; 1 external ... polyline paths are not held here), edge count 93
//   (int32), the edges, then the source-object count 97 (int32) and that many handles (8 bytes each).
//   Each edge starts with its type 72 (int8): 1 line: start, end (2D points: two doubles each);
//   2 circular arc: centre, radius, start and end angle (radians), counter-clockwise (int16);
//   3 elliptic arc: centre, major-axis end relative to the centre, minor/major ratio, start and end
//   angle (radians), counter-clockwise (int16); 4 spline: degree 94 (int32), rational 73 (int16),
//   periodic 74 (int16), knot count 95 (int32), control-point count 96 (int32), the knots (doubles),
//   the control points (x, y, then the weight when rational).
// - pattern lines, per line: angle 53 (radians), base point 43/44, offset 45/46 (doubles), dash count
//   79 (int16), the dash lengths 49 (doubles).
// The save refuses buffers that disagree with the path and line counts (TK_CHECK_COUNT). The pattern
// groups (52, 41, 77, 78 and the lines) are written for a pattern fill (solid 0) only.
struct TkHatchBody {
    double elevation[3];       // 10 (x and y 0; z the plane's elevation)
    char pattern[TK_MAX_NAME]; // 2
    int16_t solid;             // 70: 1 solid fill, 0 pattern
    int16_t associative;       // 71
    int32_t pathCount;         // 91
    int16_t style;             // 75: 0 normal (odd parity)
    int16_t patternType;       // 76: 0 user defined, 1 predefined, 2 custom
    double angle;              // 52 (radians; degrees in DXF)
    double scale;              // 41
    int16_t doubled;           // 77
    int16_t lineCount;         // 78
    double pixelSize;          // 47 (written when not zero)
    int32_t seedCount;         // 98: 0 or 1
    double seed[2];            // 10/20 of the seed point
    TkDataBuffer* paths;
    TkDataBuffer* lines;
};
// IMAGE (class kind TK_IMAGE): a raster image placed by its lower-left corner and the vectors of one
// pixel, showing the file of its IMAGEDEF object. Adding an IMAGE that names an IMAGEDEF and has no
// reactor makes its IMAGEDEF_REACTOR object (owned by the IMAGE, entered into the IMAGEDEF's
// reactors) and writes its handle into `reactor`.
struct TkImageBody {
    int32_t classVersion;      // 90
    double insertion[3];       // 10
    double u[3];               // 11: one pixel along the image's rows
    double v[3];               // 12: one pixel along its columns
    double size[2];            // 13: width and height in pixels
    TkHandle imageDef;         // 340
    int16_t display;           // 70: 1 show, 2 show unaligned, 4 clip, 8 transparency
    int16_t clipping;          // 280
    int16_t brightness;        // 281 (0-100)
    int16_t contrast;          // 282
    int16_t fade;              // 283
    TkHandle reactor;          // 360
    int16_t clipType;          // 71: 1 rectangle, 2 polygon
    int32_t clipCount;         // 91
    double clip[2][2];         // 14, twice: the clip rectangle's corners (pixels)
};
// Any other kind: its DXF name and its groups after the name and the handle (5), verbatim.
struct TkOtherBody {
    char dxfName[64];
    TkDataBuffer* tags;
};

union TkEntityBody {
    TkLineBody line;
    TkPointBody point;
    TkCircleBody circle;
    TkArcBody arc;
    TkEllipseBody ellipse;
    TkTextBody text;
    TkLwPolylineBody lwpolyline;
    TkPolylineBody polyline;
    TkVertexBody vertex;
    TkBlockBody block;
    TkInsertBody insert;
    TkOle2FrameBody ole2frame;
    TkSplineBody spline;
    TkAttributeBody attribute;
    TkToleranceBody tolerance;
    TkSolidBody solid;
    TkFaceBody face;
    TkMtextBody mtext;
    Tk3dSolidBody solid3d;  // also BODY and REGION
    TkDimensionBody dimension;
    TkLeaderBody leader;
    TkMlineBody mline;
    TkHatchBody hatch;
    TkImageBody image;
    TkOtherBody other;
};

// Header and body reset to the kind's defaults (header.kind set by the caller); the layer and
// line type get the database's current ones ("0", ByLayer). TK_ERR_BAD_ARGUMENT for a kind
// without a body.
DWGDB_API int TkEntityDefaults(TkDatabase* db, TkEntityHeader* header, TkEntityBody* body);
// Appends the entity to the list in call order (a null handle gets a new one, written back).
DWGDB_API int TkAddEntity(TkDatabase* db, TkEntityList* list, TkEntityHeader* header,
                          const TkEntityBody* body);
// Inserts the entity after the entity with the given handle in its list.
DWGDB_API int TkInsertEntityAfter(TkDatabase* db, const TkHandle& after, TkEntityHeader* header,
                                  const TkEntityBody* body);
DWGDB_API int TkDeleteEntity(TkDatabase* db, TkEntityList* list, const TkHandle& handle);
// Where an entity stands: the handle of its block record, and those of the entities before and
// after it in the list (null handles at the list's ends). TK_ERR_HANDLE_NOT_FOUND for no such entity.
DWGDB_API int TkEntityPlace(TkDatabase* db, const TkHandle& handle, TkHandle* block, TkHandle* previous,
                            TkHandle* next);
DWGDB_API int TkGetEntity(TkDatabase* db, const TkHandle& handle, TkEntityHeader* header,
                          TkEntityBody* body);
// Replaces the entity of header->handle (kind unchanged).
DWGDB_API int TkReplaceEntity(TkDatabase* db, const TkEntityHeader* header, const TkEntityBody* body);
// Entity-list walk (one cursor per list).
DWGDB_API int TkRewindEntities(TkDatabase* db, TkEntityList* list);
DWGDB_API int TkNextEntity(TkDatabase* db, TkEntityList* list, TkEntityHeader* header,
                           TkEntityBody* body);
DWGDB_API long TkListEntityCount(TkDatabase* db, TkEntityList* list);
// A list made as it is read: a converter that writes a large drawing a piece at a time gives the list
// a feed, whose `more` appends the next entities (and the blocks and table records they use) and
// answers 0 once nothing is left to append. `end` runs once when the feed is done with: after `more`
// answered 0, when another feed replaces it, or when the list's block record or the database goes.
// A null `more` takes the list's feed away.
typedef int (*TkFeedMore)(void* context);
typedef void (*TkFeedEnd)(void* context);
DWGDB_API int TkSetEntityFeed(TkDatabase* db, TkEntityList* list, TkFeedMore more, TkFeedEnd end, void* context);
// A walk that has taken every entity of the list asks its feed for more: the feed runs until it has
// appended entities or has none left, and the walk stands at the first it appended (TkNextEntity
// gives it). Answers the entities appended: 0 once the feed has ended, or for a list without one.
DWGDB_API long TkFeedEntities(TkDatabase* db, TkEntityList* list);
// Deletes every entity of the list (the list stays with its block record, empty).
DWGDB_API int TkFreeEntityList(TkDatabase* db, TkEntityList* list);

// ---------------------------------------------------------------------------------------------
// Block records. The spaces ("*Model_Space", "*Paper_Space") keep their BLOCK and ENDBLK outside
// the entity list (beginHandle, endHandle); every other block's list begins with its BLOCK and
// ends with its ENDBLK entity, added by the caller.
struct TkBlockRecord {
    TkHandle handle;
    char name[TK_MAX_NAME];     // 2
    int16_t flags;              // 70: 1 anonymous, 2 attributes, 4 external, 64 referenced
    char xrefPath[TK_MAX_PATH]; // 1
    TkHandle layout;            // 340
    TkHandle beginHandle;       // spaces: the BLOCK entity's handle
    TkHandle endHandle;         // spaces: the ENDBLK entity's handle
    TkEntityList* entities;     // out
};
DWGDB_API void TkBlockRecordDefaults(TkBlockRecord* record);
// Adds the record under its handle (a null handle gets a new one, written back); refuses a
// duplicate (TK_ERR_DUPLICATE_NAME) or forbidden name (TK_ERR_BAD_ARGUMENT).
DWGDB_API int TkAddBlockRecord(TkDatabase* db, TkBlockRecord* record);
DWGDB_API int TkGetBlockRecord(TkDatabase* db, const TkHandle& handle, TkBlockRecord* record);
DWGDB_API int TkFindBlockRecord(TkDatabase* db, const char* name, TkHandle* handle);
DWGDB_API int TkDeleteBlockRecord(TkDatabase* db, const TkHandle& handle);
// 1 = model space, 0 = paper space.
DWGDB_API int TkSpaceBlockHandle(TkDatabase* db, TkHandle* out, int modelSpace);
DWGDB_API long TkCountBlockEntities(TkDatabase* db, const TkHandle& block);
// An external-reference block record (flags 4 and 64) with its BLOCK and ENDBLK.
DWGDB_API int TkAddExternalBlock(TkDatabase* db, const char* path, const char* name, int flags,
                                 TkHandle* out);
DWGDB_API long TkBlockRecordCount(TkDatabase* db);
DWGDB_API int TkRewindBlockRecords(TkDatabase* db);
DWGDB_API int TkNextBlockRecord(TkDatabase* db, TkBlockRecord* record);
// The same walk on the caller's own cursor (0 at the start), as TkNextTableRecordAt.
DWGDB_API int TkNextBlockRecordAt(TkDatabase* db, size_t* cursor, TkBlockRecord* record);

// ---------------------------------------------------------------------------------------------
// Tables.
enum TkTable : int16_t {
    TK_TABLE_VPORT = 0,
    TK_TABLE_LTYPE,
    TK_TABLE_LAYER,
    TK_TABLE_STYLE,
    TK_TABLE_VIEW,
    TK_TABLE_UCS,
    TK_TABLE_APPID,
    TK_TABLE_DIMSTYLE,
    TK_TABLE_COUNT,
};
// The name-reference target of an MLINE's style (TkField::aux): an MLINESTYLE object.
enum { TK_NAMEREF_MLINESTYLE = TK_TABLE_COUNT + 1 };
DWGDB_API const char* TkTableName(TkTable table);  // "VPORT" ...

enum { TK_MAX_DASHES = 12 };
struct TkLayerFields {
    int16_t color;          // 62 (the layer is off when it is negative)
    TkHandle lineType;      // 6
    int8_t plot;            // 290
    int16_t lineWeight;     // 370
};
struct TkLineTypeFields {
    char description[256];  // 3
    int16_t alignment;      // 72 ('A')
    int16_t dashCount;      // 73
    double patternLength;   // 40
    double dashes[TK_MAX_DASHES];  // 49 each (and 74 0)
};
struct TkStyleFields {
    double fixedHeight;     // 40
    double widthFactor;     // 41
    double oblique;         // 50
    int16_t generation;     // 71
    double lastHeight;      // 42
    char fontFile[TK_MAX_PATH];     // 3
    char bigFontFile[TK_MAX_PATH];  // 4
};
struct TkViewFields {
    double height;          // 40
    double center[2];       // 10
    double width;           // 41
    double direction[3];    // 11
    double target[3];       // 12
    double lensLength;      // 42
    double frontClip;       // 43
    double backClip;        // 44
    double twist;           // 50
    int16_t viewMode;       // 71
};
struct TkViewportFields {
    double lowerLeft[2];    // 10
    double upperRight[2];   // 11
    double center[2];       // 12
    double snapBase[2];     // 13
    double snapSpacing[2];  // 14
    double gridSpacing[2];  // 15
    double direction[3];    // 16
    double target[3];       // 17
    double height;          // 40
    double aspect;          // 41
    double lensLength;      // 42
    double frontClip;       // 43
    double backClip;        // 44
    double snapRotation;    // 50
    double twist;           // 51
    int16_t viewMode;       // 71
    int16_t circleZoom;     // 72
    int16_t fastZoom;       // 73
    int16_t ucsIcon;        // 74
    int16_t snapOn;         // 75
    int16_t gridOn;         // 76
    int16_t snapStyle;      // 77
    int16_t snapIsoPair;    // 78
};

struct TkTableRecord {
    int16_t table;          // TkTable
    TkHandle handle;        // 5
    char name[TK_MAX_NAME]; // 2
    int16_t flags;          // 70
    TkDataBuffer* xdata;    // extended data items, or null
    union {
        TkLayerFields layer;
        TkLineTypeFields lineType;
        TkStyleFields style;
        TkViewFields view;
        TkViewportFields viewport;
        // UCS and DIMSTYLE: the groups after the handle, verbatim; APPID: groups beyond its name
        // and flags, or null. The database owns it once the record is added.
        TkDataBuffer* tags;
    };
};

// Generic table operations. Add refuses a duplicate name (case-insensitive) with
// TK_ERR_DUPLICATE_NAME and a name DXF forbids with TK_ERR_BAD_ARGUMENT; a null handle gets a new
// one (written back).
DWGDB_API int TkTableRecordDefaults(TkDatabase* db, TkTable table, TkTableRecord* record);
DWGDB_API int TkAddTableRecord(TkDatabase* db, TkTableRecord* record);
DWGDB_API int TkReplaceTableRecord(TkDatabase* db, const TkTableRecord* record);
DWGDB_API int TkGetTableRecord(TkDatabase* db, const TkHandle& handle, TkTableRecord* record);
DWGDB_API int TkFindTableRecord(TkDatabase* db, TkTable table, const char* name, TkHandle* handle);
DWGDB_API long TkTableCount(TkDatabase* db, TkTable table);
DWGDB_API int TkRewindTable(TkDatabase* db, TkTable table);
DWGDB_API int TkNextTableRecord(TkDatabase* db, TkTable table, TkTableRecord* record);
// The same walk on the caller's own cursor (0 at the start), which no other walk moves: a reader
// that comes back to a table goes on with the records added since.
DWGDB_API int TkNextTableRecordAt(TkDatabase* db, TkTable table, size_t* cursor, TkTableRecord* record);
// The handle of the table object itself; TkBlockTableHandle: that of the BLOCK_RECORD table.
DWGDB_API TkHandle TkTableHandle(TkDatabase* db, TkTable table);
DWGDB_API TkHandle TkBlockTableHandle(TkDatabase* db);
// Sets them (the DXF reader: the file's own); a null or taken handle gives TK_ERR_BAD_ARGUMENT.
DWGDB_API int TkSetTableHandle(TkDatabase* db, TkTable table, const TkHandle& handle);
DWGDB_API int TkSetBlockTableHandle(TkDatabase* db, const TkHandle& handle);
// Is the name one a table may hold (not empty, none of < > / \ " : ; ? * | = `, no control bytes,
// no leading or trailing space)? Block and VPORT names may also begin with one '*'. "\U+XXXX" (a
// character the code page has not) is one character; in a drawing of a code page of two bytes a
// character (ANSI_932, 936, 949, 950) the second byte of a character may be any.
DWGDB_API int TkIsValidName(const char* name);

// The names the callers use.
DWGDB_API int TkLayerDefaults(TkDatabase* db, TkTableRecord* record);
DWGDB_API int TkAddLayer(TkDatabase* db, TkTableRecord* record);
DWGDB_API long TkLayerCount(TkDatabase* db);
DWGDB_API int TkRewindLayers(TkDatabase* db);
DWGDB_API int TkNextLayer(TkDatabase* db, TkTableRecord* record);
DWGDB_API int TkLineTypeDefaults(TkDatabase* db, TkTableRecord* record);
DWGDB_API int TkAddLineType(TkDatabase* db, TkTableRecord* record);
DWGDB_API long TkLineTypeCount(TkDatabase* db);
DWGDB_API int TkRewindLineTypes(TkDatabase* db);
DWGDB_API int TkNextLineType(TkDatabase* db, TkTableRecord* record);
DWGDB_API int TkStyleDefaults(TkDatabase* db, TkTableRecord* record);
DWGDB_API int TkAddStyle(TkDatabase* db, TkTableRecord* record);
DWGDB_API int TkGetStyle(TkDatabase* db, const TkHandle& handle, TkTableRecord* record);
DWGDB_API long TkStyleCount(TkDatabase* db);
DWGDB_API int TkRewindStyles(TkDatabase* db);
DWGDB_API int TkNextStyle(TkDatabase* db, TkTableRecord* record);
DWGDB_API int TkRewindAppIds(TkDatabase* db);
DWGDB_API int TkNextAppId(TkDatabase* db, TkTableRecord* record);
DWGDB_API int TkAddAppId(TkDatabase* db, TkTableRecord* record);
// The APPID record of the name (case-insensitive): TK_ERR_HANDLE_NOT_FOUND when none.
DWGDB_API int TkFindAppId(TkDatabase* db, const char* name, TkHandle* handle);
DWGDB_API int TkViewDefaults(TkDatabase* db, TkTableRecord* record);
DWGDB_API int TkAddView(TkDatabase* db, TkTableRecord* record);
DWGDB_API long TkViewportCount(TkDatabase* db);
DWGDB_API int TkRewindViewports(TkDatabase* db);
DWGDB_API int TkNextViewport(TkDatabase* db, TkTableRecord* record);
DWGDB_API int TkReplaceViewport(TkDatabase* db, const TkTableRecord* record);
DWGDB_API int TkViewportDefaults(TkDatabase* db, TkTableRecord* record);
DWGDB_API int TkAddViewport(TkDatabase* db, TkTableRecord* record);

// ---------------------------------------------------------------------------------------------
// Dimension styles. A DIMSTYLE record keeps its groups as a tag list (TkTableRecord::tags); these
// operations write and read that list from the variables, each under its R2000 group code.
struct TkDimStyleVars {
    char post[TK_MAX_NAME];     // 3 DIMPOST
    char altPost[TK_MAX_NAME];  // 4 DIMAPOST
    double scale;               // 40 DIMSCALE
    double arrowSize;           // 41 DIMASZ
    double extensionOffset;     // 42 DIMEXO
    double lineIncrement;       // 43 DIMDLI
    double extensionExtend;     // 44 DIMEXE
    double rounding;            // 45 DIMRND
    double lineExtend;          // 46 DIMDLE
    double tolerancePlus;       // 47 DIMTP
    double toleranceMinus;      // 48 DIMTM
    double textHeight;          // 140 DIMTXT
    double centerMark;          // 141 DIMCEN
    double tickSize;            // 142 DIMTSZ
    double altFactor;           // 143 DIMALTF
    double linearFactor;        // 144 DIMLFAC
    double textVertical;        // 145 DIMTVP
    double toleranceFactor;     // 146 DIMTFAC
    double gap;                 // 147 DIMGAP
    double altRounding;         // 148 DIMALTRND
    int16_t tolerance;          // 71 DIMTOL
    int16_t limits;             // 72 DIMLIM
    int16_t textInside;         // 73 DIMTIH
    int16_t textOutside;        // 74 DIMTOH
    int16_t suppressExt1;       // 75 DIMSE1
    int16_t suppressExt2;       // 76 DIMSE2
    int16_t textAbove;          // 77 DIMTAD
    int16_t zeroSuppress;       // 78 DIMZIN
    int16_t angularZeros;       // 79 DIMAZIN
    int16_t alternate;          // 170 DIMALT
    int16_t altDecimals;        // 171 DIMALTD
    int16_t forceLine;          // 172 DIMTOFL
    int16_t separateArrows;     // 173 DIMSAH
    int16_t textInsideExt;      // 174 DIMTIX
    int16_t suppressOutside;    // 175 DIMSOXD
    int16_t lineColor;          // 176 DIMCLRD
    int16_t extColor;           // 177 DIMCLRE
    int16_t textColor;          // 178 DIMCLRT
    int16_t angularDecimals;    // 179 DIMADEC
    int16_t decimals;           // 271 DIMDEC
    int16_t toleranceDecimals;  // 272 DIMTDEC
    int16_t altUnits;           // 273 DIMALTU
    int16_t altToleranceDecimals;  // 274 DIMALTTD
    int16_t angularUnits;       // 275 DIMAUNIT
    int16_t fraction;           // 276 DIMFRAC
    int16_t linearUnits;        // 277 DIMLUNIT
    int16_t decimalSeparator;   // 278 DIMDSEP
    int16_t textMove;           // 279 DIMTMOVE
    int16_t justify;            // 280 DIMJUST
    int16_t suppressLine1;      // 281 DIMSD1
    int16_t suppressLine2;      // 282 DIMSD2
    int16_t toleranceJustify;   // 283 DIMTOLJ
    int16_t toleranceZeros;     // 284 DIMTZIN
    int16_t altZeros;           // 285 DIMALTZ
    int16_t altToleranceZeros;  // 286 DIMALTTZ
    int16_t userText;           // 288 DIMUPT
    int16_t fit;                // 289 DIMATFIT
    TkHandle textStyle;         // 340 DIMTXSTY (a STYLE record)
    TkHandle leaderBlock;       // 341 DIMLDRBLK (block records; null: the closed filled arrow)
    TkHandle block;             // 342 DIMBLK
    TkHandle block1;            // 343 DIMBLK1
    TkHandle block2;            // 344 DIMBLK2
    int16_t lineWeight;         // 371 DIMLWD
    int16_t extWeight;          // 372 DIMLWE
};
// The variables of the new database's "Standard" style (its text style the database's "Standard").
DWGDB_API int TkDimStyleDefaults(TkDatabase* db, TkDimStyleVars* vars);
// Adds a DIMSTYLE record of the name with the variables (a null handle gets a new one, written
// back); refuses a duplicate or forbidden name as every table does.
DWGDB_API int TkAddDimStyle(TkDatabase* db, const char* name, const TkDimStyleVars* vars, TkHandle* handle);
// The variables of a DIMSTYLE record: groups it lacks keep the defaults.
DWGDB_API int TkGetDimStyle(TkDatabase* db, const TkHandle& handle, TkDimStyleVars* vars);
// The block record of a standard arrowhead ("_NONE", "_DOT", "_ORIGIN", "_OPEN30" ...), made with
// its BLOCK, geometry and ENDBLK when the database lacks it. TK_ERR_BAD_ARGUMENT for a name that
// is no arrowhead's.
DWGDB_API int TkArrowheadBlock(TkDatabase* db, const char* name, TkHandle* block);

// ---------------------------------------------------------------------------------------------
// Objects (OBJECTS section), kept as tag lists: the DXF name and the groups after the handle (5),
// verbatim; the owner is the first 330 among them.
struct TkObject {
    TkHandle handle;
    TkHandle owner;        // out
    char dxfName[64];
    TkDataBuffer* tags;
};
DWGDB_API int TkAddObject(TkDatabase* db, TkObject* object);  // takes the tag buffer
DWGDB_API int TkGetObject(TkDatabase* db, const TkHandle& handle, TkObject* object);
DWGDB_API long TkObjectCount(TkDatabase* db);
DWGDB_API int TkRewindObjects(TkDatabase* db);
DWGDB_API int TkNextObject(TkDatabase* db, TkObject* object);
DWGDB_API int TkDeleteObject(TkDatabase* db, const TkHandle& handle);
DWGDB_API TkHandle TkRootDictionary(TkDatabase* db);
// Removes every object (the loader replaces the skeleton's objects with the file's).
DWGDB_API void TkClearObjects(TkDatabase* db);

// Replaces the object of object->handle with object's name and tags (the database takes the new
// buffer and frees the old one). TK_ERR_HANDLE_NOT_FOUND for no such object.
DWGDB_API int TkReplaceObject(TkDatabase* db, TkObject* object);

// Dictionaries: DICTIONARY objects whose entries are (3 name, 350 handle) pairs.
struct TkDictionaryEntry {
    char name[TK_MAX_NAME];
    TkHandle handle;
};
// The entries of a dictionary in order: their number, of which the first `capacity` are written; -1
// (TK_ERR_HANDLE_NOT_FOUND or TK_ERR_BAD_ARGUMENT) when the handle names no DICTIONARY.
DWGDB_API long TkDictionaryEntries(TkDatabase* db, const TkHandle& dictionary, TkDictionaryEntry* entries,
                                   long capacity);
// Replaces a dictionary's entries, keeping the groups before them.
DWGDB_API int TkSetDictionaryEntries(TkDatabase* db, const TkHandle& dictionary, const TkDictionaryEntry* entries,
                                     long count);
// A new DICTIONARY owned by `owner` (null: the root dictionary) with the entries; the handle written
// back.
DWGDB_API int TkAddDictionary(TkDatabase* db, const TkHandle& owner, const TkDictionaryEntry* entries, long count,
                              TkHandle* handle);
// The entry of the root dictionary with the name (case-insensitive): TK_ERR_HANDLE_NOT_FOUND when
// none.
DWGDB_API int TkFindNamedObject(TkDatabase* db, const char* name, TkHandle* handle);

// Multiline styles: MLINESTYLE objects. An element's line type is an index: 32766 BYBLOCK, 32767
// BYLAYER, else the position among the ordinary line types (the line types other than BYBLOCK and
// BYLAYER: Continuous 0, then the others in the order they were made); the object names it.
enum { TK_MAX_MLINE_ELEMENTS = 16, TK_MLINE_BYBLOCK = 32766, TK_MLINE_BYLAYER = 32767 };
struct TkMlineStyleElement {
    double offset;             // 49
    int16_t color;             // 62
    int16_t lineType;          // 6 (an index, written as the line type's name)
};
struct TkMlineStyle {
    TkHandle handle;
    TkHandle owner;            // 330: null on add names the ACAD_MLINESTYLE dictionary (else the root)
    char name[TK_MAX_NAME];    // 2
    int16_t flags;             // 70: 1 fill on, 2 miters shown; 16, 32, 64 start cap line, inner and
                               // outer arcs; 256, 512, 1024 the end cap's
    char description[256];     // 3
    int16_t fillColor;         // 62
    double startAngle;         // 51 (radians; degrees in DXF)
    double endAngle;           // 52
    int16_t elementCount;      // 71
    TkMlineStyleElement elements[TK_MAX_MLINE_ELEMENTS];
};
// The values of the new database's "Standard" style: two elements at 0.5 and -0.5, BYLAYER
// (colour 256, line type 32767), fill colour 256, cap angles of 90 degrees.
DWGDB_API int TkMlineStyleDefaults(TkDatabase* db, TkMlineStyle* style);
// Adds an MLINESTYLE object (a null handle gets a new one, written back). It is not entered into a
// dictionary. TK_ERR_BAD_ARGUMENT for an element count outside 0..16 or an empty name.
DWGDB_API int TkAddMlineStyle(TkDatabase* db, TkMlineStyle* style);
DWGDB_API int TkReplaceMlineStyle(TkDatabase* db, const TkMlineStyle* style);
// The style of an MLINESTYLE object: TK_ERR_HANDLE_NOT_FOUND when the handle names none. Values the
// object lacks keep the defaults; a line type name the database lacks reads as BYLAYER.
DWGDB_API int TkGetMlineStyle(TkDatabase* db, const TkHandle& handle, TkMlineStyle* style);
// The MLINESTYLE entry of the ACAD_MLINESTYLE dictionary with the name: TK_ERR_HANDLE_NOT_FOUND when
// none.
DWGDB_API int TkFindMlineStyle(TkDatabase* db, const char* name, TkHandle* handle);

// HATCH buffers read back. The walks call back per path and edge (per pattern line); a callback that
// answers 0 stops the walk. Each answers 1 when the buffer holds exactly what the counts announce, 0
// otherwise (also when a callback stopped it). Pointers into the buffer are valid during the call.
struct TkHatchPath {
    int32_t type;              // 92
    int32_t edgeCount;         // 93
    int32_t sourceCount;       // 97 (known once the path's edges are read: 0 before)
    const uint8_t* sources;    // sourceCount handles of 8 bytes (at the path's end)
};
struct TkHatchEdge {
    int type;                  // 72: 1 line, 2 circular arc, 3 elliptic arc, 4 spline
    double start[2], end[2];   // line
    double center[2];          // arcs
    double radius;             // circular arc
    double majorAxis[2];       // elliptic arc, relative to the centre
    double ratio;
    double startAngle, endAngle;  // radians
    int16_t counterClockwise;
    int32_t degree;            // spline
    int16_t rational, periodic;
    int32_t knotCount, controlCount;
    const double* knots;       // knotCount doubles (unaligned: copy before use)
    const double* controls;    // controlCount points: x, y (, weight)
};
struct TkHatchLine {
    double angle;              // radians
    double base[2], offset[2];
    int16_t dashCount;
    const double* dashes;      // dashCount doubles (unaligned: copy before use)
};
typedef int (*TkHatchPathCallback)(void* context, const TkHatchPath* path);
typedef int (*TkHatchEdgeCallback)(void* context, const TkHatchPath* path, const TkHatchEdge* edge);
typedef int (*TkHatchLineCallback)(void* context, const TkHatchLine* line);
// `pathStart` is called before a path's edges, `pathEnd` after its source objects (null callbacks are
// skipped).
DWGDB_API int TkWalkHatchPaths(const TkHatchBody* body, TkHatchPathCallback pathStart, TkHatchEdgeCallback edge,
                               TkHatchPathCallback pathEnd, void* context);
DWGDB_API int TkWalkHatchLines(const TkHatchBody* body, TkHatchLineCallback line, void* context);

// Image definitions: IMAGEDEF objects (class TK_IMAGEDEF), each naming one image file.
struct TkImageDef {
    TkHandle handle;
    TkHandle owner;            // 330: null on add names the root dictionary
    int32_t classVersion;      // 90
    char fileName[TK_MAX_PATH];  // 1
    double size[2];            // 10: pixels
    double pixelSize[2];       // 11: default size of one pixel
    int16_t loaded;            // 280
    int16_t units;             // 281: 0 none, 2 centimetres, 5 inches
};
// Class version 0, size 1 x 1, pixel size 1 x 1, loaded, no units; the name empty.
DWGDB_API int TkImageDefDefaults(TkDatabase* db, TkImageDef* definition);
// Adds an IMAGEDEF object (a null handle gets a new one, written back); its reactors are its owner's
// and, as IMAGEs are added, their IMAGEDEF_REACTORs.
DWGDB_API int TkAddImageDef(TkDatabase* db, TkImageDef* definition);
// The IMAGEDEF of the handle: TK_ERR_HANDLE_NOT_FOUND when the handle names none.
DWGDB_API int TkGetImageDef(TkDatabase* db, const TkHandle& handle, TkImageDef* definition);

// ---------------------------------------------------------------------------------------------
// Schemas: one table per entity kind, one per table, one for the entity header. The DXF reader and
// writer work from them: fields and subclass markers in DXF order, each field with its group code,
// kind and default. The writer writes 0 (name), 5 (handle; 105 for DIMSTYLE) and 330 (owner)
// itself, then the header schema (entities) or 100 AcDbSymbolTableRecord (table records), then the
// kind's schema; a buffer field's groups follow the kind's buffer layout (see the bodies); after an
// OLE2FRAME's data comes 1 "OLE".
enum TkFieldType : uint8_t {
    TK_FIELD_INT8,
    TK_FIELD_INT16,
    TK_FIELD_INT32,
    TK_FIELD_DOUBLE,
    TK_FIELD_ANGLE,      // radians in memory, degrees in DXF
    TK_FIELD_POINT2,     // two doubles: code, code + 10
    TK_FIELD_POINT3,     // three doubles: code, code + 10, code + 20
    TK_FIELD_STRING,     // char array of aux bytes
    TK_FIELD_HANDLE,     // a handle written as hex
    TK_FIELD_NAMEREF,    // a handle written as the name of a record of table aux (TK_TABLE_COUNT:
                         // a block record; TK_NAMEREF_MLINESTYLE: an MLINESTYLE object)
    TK_FIELD_BUFFER,     // a TkDataBuffer*; its layout is the kind's (see the bodies)
    TK_FIELD_EXTRUSION,  // the header's extrusion (210; offset in TkEntityHeader), written when the
                         // header's flag is set
    TK_FIELD_DASHES,     // double array, count at offset aux (int16); each dash 49 then 74 0
    TK_FIELD_BOOL16,     // int16 written as 0 or 1 (290 and like)
    TK_FIELD_MARKER,     // no value: the subclass marker (100) subclass, or subclassOf(body)
                         // when subclass is null (and subclassOf answers non-null)
};
enum {
    TK_FIELD_OPTIONAL = 1,  // omitted when equal to the default
    TK_FIELD_NONZERO = 2,   // omitted when zero (every component)
};
struct TkField {
    int16_t code = 0;
    uint8_t type = 0;       // TkFieldType
    uint8_t flags = 0;      // TK_FIELD_OPTIONAL ...
    uint16_t offset = 0;    // in the body (entities), the header, or the TkTableRecord
    uint16_t aux = 0;       // string capacity, NAMEREF table, DASHES count offset
    const char* subclass = nullptr;  // TK_FIELD_MARKER: the marker
    // TK_FIELD_MARKER: the marker chosen by the body's flags (POLYLINE, VERTEX), when subclass is
    // null; a null answer writes nothing.
    const char* (*subclassOf)(const void* body) = nullptr;
    double defaults[3] = {0, 0, 0};
    const char* defaultText = nullptr;
    const char* name = nullptr;      // the field's meaning ("start", "radius" ...)
    int16_t alsoCode = 0;   // written again under this code (BLOCK name 2 and 3), or 0
};
struct TkSchema {
    int16_t kind;           // TkKind, or the TkTable of a table schema, or -1 for the header
    const char* dxfName;
    size_t bodySize;        // bytes of the body struct (entities) or record (tables)
    const TkField* fields;
    size_t fieldCount;
};
DWGDB_API const TkSchema* TkEntitySchema(int kind);  // null for a kind without a body
DWGDB_API const TkSchema* TkEntitySchemaByName(const char* dxfName);
DWGDB_API const TkSchema* TkEntityHeaderSchema();
DWGDB_API const TkSchema* TkTableSchema(TkTable table);
DWGDB_API const TkField* TkFindField(const TkSchema* schema, int code);  // by any of its codes

// ---------------------------------------------------------------------------------------------
// Read side: fields by group code.
struct TkValue {
    uint8_t type;           // TkFieldType of the field
    double real;            // doubles, angles (radians) and one point component
    int32_t integer;
    TkHandle handle;
    const char* text;       // strings (pointing into the record)
};
// The value of group `code` of an entity (header or body; 10, 20, 30 give one point component).
DWGDB_API int TkEntityField(const TkEntityHeader* header, const TkEntityBody* body, int code,
                            TkValue* value);
DWGDB_API int TkTableField(const TkTableRecord* record, int code, TkValue* value);

// The DWG colour palette: the RGB of colour indices 0..255; entry 0 carries flag bit 0 (never a
// match).
struct TkPaletteEntry {
    uint8_t red, green, blue, flags;
};
DWGDB_API const TkPaletteEntry* TkColorPalette();

// ---------------------------------------------------------------------------------------------
// Consistency check (the save runs it first).
enum TkCheckKind : int16_t {
    TK_CHECK_COUNT = 1,        // a count disagrees with its buffer (LWPOLYLINE, OLE2FRAME ...)
    TK_CHECK_SEQUENCE,         // POLYLINE ... VERTEX ... SEQEND order broken
    TK_CHECK_FACE_INDEX,       // a face record index outside the polyface's vertices
    TK_CHECK_SPLINE,           // SPLINE counts against its buffer and degree
    TK_CHECK_DUPLICATE_HANDLE, // two records share a handle
    TK_CHECK_DANGLING_HANDLE,  // a handle a record names resolves to nothing (or the wrong kind)
    TK_CHECK_NAME,             // a name DXF forbids, or a duplicate name
    TK_CHECK_NOT_FINITE,       // a number that is NaN or infinite
    TK_CHECK_BUFFER,           // a buffer with a writer still open, or of the wrong layout
};
struct TkCheckFinding {
    int16_t kind;              // TkCheckKind
    TkHandle handle;           // the record at fault
};
// Lists the inconsistencies (up to capacity findings written) and answers their number. With any
// finding the last error becomes TK_ERR_INCONSISTENT and TkErrorHandle the first one's handle.
DWGDB_API size_t TkCheck(TkDatabase* db, TkCheckFinding* findings = nullptr, size_t capacity = 0);

// ---------------------------------------------------------------------------------------------
// CLASS records: the CLASSES section's records, per database, in the order they were added. The
// loader reads them from a file (1 DXF name, 2 class name, 3 application name, 90 proxy flags,
// 280 was-a-proxy, 281 is-entity); the save writes them after the raster classes it writes itself
// (a record of the same DXF name as one of those is not written twice).
struct TkClassRecord {
    char dxfName[64];             // 1
    char className[TK_MAX_NAME];  // 2
    char appName[TK_MAX_NAME];    // 3
    int32_t proxyFlags;           // 90
    int16_t wasProxy;             // 280
    int16_t isEntity;             // 281
};
// Adds the record, or replaces the one of the same DXF name (case-insensitive). TK_ERR_BAD_ARGUMENT
// for an empty DXF name.
DWGDB_API int TkAddClass(TkDatabase* db, const TkClassRecord* record);
DWGDB_API long TkClassCount(TkDatabase* db);
DWGDB_API int TkRewindClasses(TkDatabase* db);
DWGDB_API int TkNextClass(TkDatabase* db, TkClassRecord* record);
// The record of the DXF name (case-insensitive): TK_ERR_HANDLE_NOT_FOUND when none.
DWGDB_API int TkFindClass(TkDatabase* db, const char* dxfName, TkClassRecord* record);

// ---------------------------------------------------------------------------------------------
// DXF values as the reader and the writer treat them, for programs that work on tag lists (whose
// values are the file's text: numbers in the C convention, strings with control characters as ^
// and the character + 64).
enum TkValueType : int8_t {
    TK_VALUE_NONE = -1,  // a code DXF does not define
    TK_VALUE_STRING,
    TK_VALUE_DOUBLE,
    TK_VALUE_INT16,
    TK_VALUE_INT32,
    TK_VALUE_INT64,
    TK_VALUE_BOOL,
    TK_VALUE_HANDLE,
    TK_VALUE_BINARY,
};
DWGDB_API int TkGroupValueType(int code);
// The shortest text that reads back as the same double (at most 32 bytes, not terminated); an
// angle in radians as the degrees DXF holds (the fewest decimals that read back the same).
DWGDB_API size_t TkFormatReal(double value, char* out);
DWGDB_API size_t TkFormatAngle(double radians, char* out);
// Numbers and handles of a value (blanks around allowed, nothing else): non-zero when it is one.
// A real must be finite.
DWGDB_API int TkParseReal(const char* text, size_t length, double* value);
DWGDB_API int TkParseInteger(const char* text, size_t length, int64_t* value);
DWGDB_API int TkParseHandleText(const char* text, size_t length, uint64_t* value);
// A string value's text from its bytes, and back; both replace out. The escaping stops at a NUL.
DWGDB_API void TkEscapeText(const char* text, size_t length, std::string& out);
// A SAT text item as a 3DSOLID's, BODY's or REGION's 1 and 3 groups carry it (each printable
// character c as 159 - c, others but the blank with bits 0x5F flipped), and back: the coding is its
// own inverse.
DWGDB_API void TkCodeSatText(const char* text, size_t length, std::string& out);
DWGDB_API void TkUnescapeText(const char* text, size_t length, std::string& out);
