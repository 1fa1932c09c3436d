// Data graphics, typed property values, the host's default property functions, a drawing's
// defaults graphic, and the protocol of regen modules: libraries that add regenerated graphic types
// whose properties, requests, regeneration and drawing the host routes through their exports.
#pragma once

#include "coredb.h"

extern "C" {

// ---- data graphics (kind 14) --------------------------------------------------------------------
// A data graphic holds a DBAPINewEx block and a data size; the block is owned, copied and disposed
// of with the graphic (and with its parent). Other kinds hold none (0 and null).
GX_API LONG GraphicDataGetSize(const GraphicStruct* graphic);
GX_API void* GraphicDataGetBlock(const GraphicStruct* graphic);
// Gives a data graphic `block` (a DBAPINewEx block, taken over; the previous one is freed) with
// `size` bytes of data (clamped to the block's size). 0, with the block left to the caller, for a
// graphic of another kind.
GX_API int GraphicDataSet(GraphicStruct* graphic, void* block, LONG size);

// ---- typed property values ----------------------------------------------------------------------
// Converts `value` to `type` and writes it to `out` in the layouts of RegenMethodSetProperty (VT_BSTR
// a new BSTR the caller frees, VT_VARIANT a copy the caller clears). Non-zero on success; `out` is
// left as it was when the value does not convert.
GX_API int GraphicGetPropertyConvertType(const VARIANT* value, VARTYPE type, void* out);
// Reads a value of type `given` at `value` (the same layouts; VT_BSTR a BSTR) into `out`, converted to
// the type `out` holds on entry (VT_EMPTY or VT_VARIANT: the value's own type). `out` is cleared
// first; non-zero on success, VT_EMPTY after a failure.
GX_API int GraphicSetPropertyConvertType(VARTYPE given, const void* value, VARIANT* out);

// ---- the drawing's defaults graphic -------------------------------------------------------------
// The graphic holding the drawing's default property values (owned by the drawing, made on the first
// request, the same one afterwards); null for no drawing.
GX_API GraphicStruct* DrawingGetDefaults(DrawingStruct* drawing);

} // extern "C"

// ---- the host's default property functions ------------------------------------------------------
// GraphicGetVtbl(0): the functions that serve the host's standard properties (the built-in ones and
// those added by name, never a regen module's), with the argument lists of a regen module's exports.
// Entries 0, 4 and 5 exist and fail (answer 0).
struct HostPropertyFunctions {
    int (*count)(GraphicStruct* graphic);                                              // 0
    int (*getIDsOfNames)(GraphicStruct* graphic, const char* const* names, int count, // 1
                         int reserved, LONG* ids);
    int (*getProperty)(GraphicStruct* graphic, LONG id, int reserved1, VARTYPE type,  // 2
                       void* out, int reserved2, int reserved3);
    int (*setProperty)(GraphicStruct* graphic, LONG id, VARTYPE type, const void* value, // 3
                       int reserved);
    int (*map)(GraphicStruct* graphic, LONG* ids);                                     // 4
    int (*setDefaults)(GraphicStruct* graphic, void* defaults);                        // 5
    int (*propertyName)(GraphicStruct* graphic, LONG id, char* buf, int size,         // 6
                        int localized);
    LONG (*propertyType)(GraphicStruct* graphic, LONG id, int reserved);               // 7
};
extern "C" GX_API const HostPropertyFunctions* GraphicGetVtbl(int reserved);

// ---- the exports of a regen module --------------------------------------------------------------
// RegenInit(out type names, out captions): two BSTR arrays of one element per type, each BSTR
// holding ANSI bytes (a byte-length BSTR, never wide text); the arrays then belong to the host.
// Answers 1. Every other export is named by the type name followed by the operation.
typedef int (*RegenInitProc)(SAFEARRAY** names, SAFEARRAY** captions);
typedef int (*RegenPropertyCountProc)(GraphicStruct* graphic);
// Writes the type's own property indices (1 ..), not ids; answers their number.
typedef int (*RegenPropertyMapProc)(GraphicStruct* graphic, LONG* indices);
typedef int (*RegenPropertyNameProc)(GraphicStruct* graphic, LONG id, char* buf, int size, int localized);
// The type word: the VARTYPE in the low 16 bits, the type flag above.
typedef LONG (*RegenPropertyTypeProc)(GraphicStruct* graphic, LONG id, int reserved);
typedef int (*RegenGetIDsOfNamesProc)(GraphicStruct* graphic, const char* const* names, int count, int reserved,
                                      LONG* ids);
typedef void (*RegenGetPropertyProc)(GraphicStruct* graphic, LONG id, int reserved1, VARTYPE type, void* out,
                                     int reserved2, int reserved3);
typedef int (*RegenSetPropertyProc)(GraphicStruct* graphic, LONG id, VARTYPE type, const void* value,
                                    int reserved);
typedef void (*RegenSetDefaultsProc)(GraphicStruct* graphic, void* defaults);
typedef void (*RegenUpdateDefaultsProc)(void* first, void* second);
typedef int (*RegenRequestProc)(GraphicStruct* graphic, int code, void* record);
typedef int (*RegenRegenProc)(GraphicStruct* graphic);
typedef int (*RegenDrawProc)(GraphicStruct* graphic, ViewportStruct* viewport, const MatrixStruct* matrix,
                             int mode, void* record);
typedef int (*RegenCanNodeEditProc)(GraphicStruct* graphic);

// The operations of one type, bound by name (null where the module lacks one).
struct HostRegenModuleOps {
    RegenPropertyCountProc propertyCount = nullptr;
    RegenPropertyMapProc propertyMap = nullptr;
    RegenPropertyNameProc propertyName = nullptr;
    RegenPropertyTypeProc propertyType = nullptr;
    RegenGetIDsOfNamesProc getIDsOfNames = nullptr;
    RegenGetPropertyProc getProperty = nullptr;
    RegenSetPropertyProc setProperty = nullptr;
    RegenSetDefaultsProc setDefaults = nullptr;
    RegenUpdateDefaultsProc updateDefaults = nullptr;
    RegenRequestProc request = nullptr;
    RegenRegenProc regen = nullptr;
    RegenDrawProc draw = nullptr;
    RegenCanNodeEditProc canNodeEdit = nullptr;
};
// The operations bound for a registered type (null for a type no module gave).
extern "C" GX_API const HostRegenModuleOps* RegenMethodModuleOps(AppStruct* app, LONG regenMethod);

// The record of SetDefaults: the application it names (null: the current one's).
struct RegenDefaultsRecord {
    AppStruct* app = nullptr;
};

// ---- request records ----------------------------------------------------------------------------
// What a regen module's Request reads and writes, by code. The host's records were laid out for a
// 32-bit process; the byte offsets of that layout stand beside each field.
inline constexpr int kRegenRequestPropertyState = 16;
struct RegenPropertyStateRequest {
    LONG reserved0;  // 0
    LONG reserved4;  // 4
    LONG id;         // 8
};
inline constexpr int kRegenRequestSetFlag = 17;
struct RegenFlagRequest {
    LONG* value; // 0
};
inline constexpr int kRegenRequestBaseId = 53;
struct RegenBaseIdRequest {
    LONG* baseId; // 0 (may be null)
};
inline constexpr int kRegenRequestPropertyDescription = 59;
// The fields the mask asks for.
enum : WORD {
    REGEN_DESC_VALUE_TYPE = 0x1,
    REGEN_DESC_SECOND_TYPE = 0x2,
    REGEN_DESC_TYPE_FLAG = 0x4,
    REGEN_DESC_VALUE = 0x8,
    REGEN_DESC_NAME = 0x10,
    REGEN_DESC_DISPLAY_TEXT = 0x20,
    REGEN_DESC_UNIT_FLAG = 0x100,
    REGEN_DESC_EXTRA = 0x200,
};
struct RegenPropertyDescRequest {
    LONG id;          // 0
    WORD mask;        // 4
    WORD valueType;   // 6
    WORD secondType;  // 8
    WORD typeFlag;    // 10
    LONG value;       // 12
    BSTR name;        // 16 (the caller frees it)
    BSTR displayText; // 20 (the caller frees it)
    WORD unitFlag;    // 72
    LONG extra;       // 76
};
inline constexpr int kRegenRequestCompare = 63;
struct RegenCompareRequest {
    WORD first;  // 16
    WORD second; // 32
};
inline constexpr int kRegenRequestDisplayName = 79;
struct RegenDisplayNameRequest {
    LONG reserved0; // 0
    char* text;     // 4: a DBAPINewEx block the caller frees
    LONG length;    // 8
};
inline constexpr int kRegenRequestSetOnChildren = 82;
struct RegenSetOnChildrenRequest {
    LONG id;           // 0
    VARTYPE type;      // 4
    const void* value; // 8
};
inline constexpr int kRegenRequestTypeName = 104;
struct RegenTypeNameRequest {
    LONG reserved0;  // 0
    LONG nameCode;   // 4
    LONG reserved8;  // 8
    VARIANT* value;  // 12
};
inline constexpr int kRegenRequestPageTitle = 111;
struct RegenPageTitleRequest {
    LONG reserved0; // 0
    char* buffer;   // 4
    LONG size;      // 8
    LONG state;     // 12
};
inline constexpr int kRegenRequestPropertyTree = 178;
struct RegenPropertyTreeRequest {
    void* tree; // 0
    LONG value; // 4
};
inline constexpr int kRegenRequestCapabilities = 180;
struct RegenCapabilityRequest {
    LONG reserved0; // 0
    DWORD given;    // 4
    DWORD answer;   // 8
};
inline constexpr int kRegenRequestNodeEdit = 114;
inline constexpr int kRegenRequestSectionGeometry = 244;
