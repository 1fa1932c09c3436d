// The file and memory functions a program hands the DWG toolkit. The toolkit does no file or memory
// work of its own: it writes and reads through the stdio-style functions, loads drawings through the
// buffered read stream (when the program has installed the standard load callbacks, else through the
// stdio functions), and takes its memory from the allocation hooks. A hook may raise the program's own
// exception; the toolkit lets it pass and releases what it holds on the way.
//
// Offsets and lengths are 64-bit throughout.
#pragma once

#include <cstddef>
#include <cstdint>

#define DWGDB_API __attribute__((visibility("default")))

extern "C" {

// stdio-style file functions: the results of fopen, fclose, fputs, fread, fseek, ftell and fwrite.
// A file is the program's handle (a FILE* for the program's own hooks).
struct TkFileHooks {
    void* (*open)(const char* path, const char* mode);
    int (*close)(void* file);
    int (*puts)(const char* text, void* file);
    size_t (*read)(void* buffer, size_t size, size_t count, void* file);
    int (*seek)(void* file, int64_t offset, int whence);
    int64_t (*tell)(void* file);
    size_t (*write)(const void* buffer, size_t size, size_t count, void* file);
};

// The buffered read stream a drawing is loaded through.
struct TkReadStreamHooks {
    // A stream on the file, or null (missing or empty file).
    void* (*open)(const char* path);
    void (*close)(void* stream);
    int64_t (*length)(void* stream);
    int64_t (*tell)(void* stream);
    // whence 1 (SEEK_CUR) adds the current position, otherwise the offset is absolute; 0 on success.
    int (*seek)(void* stream, int64_t offset, int whence);
    // The next byte (0..255); 0 with the end-of-file flag set when there is none.
    int (*getByte)(void* stream);
    // Puts back the byte the last getByte answered; 1.
    int (*ungetByte)(void* stream, int c);
    int (*endOfFile)(void* stream);
    // Copies up to size * count bytes; the number of whole items read.
    size_t (*read)(void* stream, void* buffer, size_t size, size_t count);
    // Reads a line into buffer (at most n - 1 bytes, terminated; the line end, CR or LF, is kept,
    // and a CR LF or LF CR pair counts as one end); what does not fit stays for the next call. Null
    // when n is 0 or at end of file.
    char* (*getLine)(void* stream, char* buffer, size_t n);
};

// Memory and the start-up and shut-down hooks.
struct TkMemoryHooks {
    void* (*allocate)(size_t bytes);
    void* (*allocateBuffer)(size_t bytes);
    // Free what allocate gave (answers 0) and what allocateBuffer gave (answers 1).
    int (*free)(void* p);
    int (*freeBuffer)(void* p);
    // memcpy of the whole length; 1.
    int (*copyInto)(void* destination, const void* source, size_t bytes);
    int (*copyOutOf)(void* destination, const void* source, size_t bytes);
    int (*startupCheck)();
    int (*shutdown)();
};

struct TkHooks {
    TkFileHooks file;
    TkReadStreamHooks stream;
    TkMemoryHooks memory;
};

// Registers the program's hooks (copied); the toolkit cannot be initialised without them.
DWGDB_API void TkSetHooks(const TkHooks* hooks);

} // extern "C"
