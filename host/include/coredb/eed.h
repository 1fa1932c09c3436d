// Extended entity data: the entries of a kind-16 holder graphic's data table (GraphicRecEEDTable).
// Each entry has a group code and a data record; TableEntryGetData answers the data record.
#pragma once

#include "coredb.h"

// Group codes and what their data holds.
enum {
    EED_STRING = 1000,  // text
    EED_APPNAME = 1001, // text
    EED_CONTROL = 1002, // text
    EED_LAYER = 1003,   // text
    EED_CHUNK = 1004,   // bytes: a length byte n (0..EED_CHUNK_MAX), then n bytes
    EED_HANDLE = 1005,  // text
    EED_POINT = 1010,   // 1010..1013: three doubles
    EED_POINT4 = 1013,
    EED_REAL = 1040, // 1040..1042: a double
    EED_REAL3 = 1042,
    EED_INT16 = 1070, // 16-bit integer
    EED_INT32 = 1071, // 32-bit integer
};
// The most data bytes a chunk holds (its length sits in one signed byte).
#define EED_CHUNK_MAX 127

extern "C" {

// A new data record of a group from the caller's value: a NUL-terminated text (at most 65535
// characters), a chunk (its length byte first), three doubles, a double, 16 or 32 bits.
// `sourceSize`, when positive, is the number of readable bytes at `source`: nothing past it is read
// and a value that does not fit fails. Null for an unknown group, a null source, a chunk longer than
// EED_CHUNK_MAX or a text too long. The record belongs to the host: EEDNew takes it into a table;
// EEDDispose frees one that was never added.
GX_API void* EEDFromPtr(int group, const void* source, int sourceSize = 0, int reserved = 0);
GX_API void EEDDispose(void** data);
// Appends an entry of `group` with a record of EEDFromPtr (the table takes it over) and answers the
// entry; 0 when the table is no data table, the record is no free record of that group.
GX_API TableEntry EEDNew(TableStruct* table, int group, void* data);
// The group code of an entry (0 when unknown).
GX_API int EEDGetGroup(TableStruct* table, TableEntry entry);
// The size of an entry's value: text characters (without the NUL), a chunk's bytes including its
// length byte (1 + n), 24 for points, 8 for reals, 2 and 4 for integers; 0 when unknown.
GX_API WORD EEDGetSize(TableStruct* table, TableEntry entry);
// Copies a record's value into out: at most `size` bytes, and for text groups at most `size`
// characters followed by a NUL (out holds size + 1 bytes). A chunk is copied with its length byte
// first. Answers the number of value bytes copied; 0 when the record is not of that group.
GX_API int EEDToPtr(int group, void* out, const void* data, int size, int reserved = 0);

} // extern "C"
