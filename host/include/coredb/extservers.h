// What coredb gives a registration scan of external servers (tools, regenerated objects, palettes
// ...): tables of its own, and the kinds of server files
// (their loader, LoadLibraryCWD, is in coredb/graphicprops.h).
#pragma once

#include "coredb.h"

// One kind of server file: a file whose name contains `pattern` (case-sensitive) is of `kind`
// (1 a dynamic library, 2 and 3 a file whose type library is read).
struct SRVFILEDESC {
    const char* pattern; // null ends the list
    LONG kind;
};

extern "C" {

// A new table named `name` whose entries hold caller's data (DBAPINewEx blocks: TableEntryNew,
// TableEntrySetData), owned by the application given (TableGetOwner). The layout arguments (entry
// size, flags and three options; the scan passes 32, 2, 1, 2, 1) are the caller's description and
// change nothing here. Null for a null or empty name. The caller disposes of it with TableDispose.
GX_API TableStruct* TableNewEx(const char* name, int entrySize, int flags, AppStruct* app, int option1,
                               int option2, int option3);
// Disposes of a table of TableNewEx (with the blocks its entries still hold) and nulls the handle;
// null, or a table of the application or a drawing, is left alone.
GX_API void TableDispose(TableStruct** table);
// The table's name (TableNewEx), or null for any other table.
GX_API const char* TableGetNameEx(TableStruct* table);

// The kinds of server files, in the order a file is matched: ".so" (1), ".gxtlb" (2), then the end.
GX_API const SRVFILEDESC* GetSrvDesc();
// The extension (without its dot) of files whose type library is read without registering it.
GX_API extern const char szVbp[];
// The classes of a server built by another tool chain, by program id. The host has none of them:
// always FALSE, with *count 0 and *progIds null.
GX_API BOOL GetDelphiServerInfo(const char* path, LONG* count, SAFEARRAY** progIds);

} // extern "C"
