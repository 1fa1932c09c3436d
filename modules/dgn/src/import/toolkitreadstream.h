// The buffered read stream the DWG toolkit loads drawings through: one open file read in blocks of
// 8192 bytes, the last eight blocks kept in a cache with least-recently-used replacement, so that the
// loader's jumps between the sections of a drawing stay in memory and sequential reading never seeks.
//
// Failures the stream cannot answer through a result are raised as `new CExceptionKvw(code)`:
// TOOLKIT_STREAM_ERR_MEMORY when the block buffers cannot be allocated, TOOLKIT_STREAM_ERR_READ when a
// read (or the seek before it) fails. Each is the toolkit's error (2 no memory, 1 read failure) less
// 31755, as the drivers report toolkit errors.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int TOOLKIT_ERROR_BASE = 31755;
inline constexpr int TOOLKIT_STREAM_ERR_MEMORY = 2 - TOOLKIT_ERROR_BASE; // -31753
inline constexpr int TOOLKIT_STREAM_ERR_READ = 1 - TOOLKIT_ERROR_BASE;   // -31754

// The low-level file and memory calls the stream makes. The native one reads files of the operating
// system; a test or a fuzz target puts another in its place (counting calls, failing on demand,
// serving bytes from memory).
class ToolkitFileSystem {
public:
    virtual ~ToolkitFileSystem() = default;
    // A handle on the file opened for reading, or -1 (missing, not a plain file, no access).
    virtual int Open(const char* path) = 0;
    virtual void Close(int handle) = 0;
    // Moves the file position to the absolute offset; the new position, or -1.
    virtual int64_t Seek(int handle, int64_t offset) = 0;
    // Reads up to `bytes` bytes at the file position; the count read (0 at the end), or -1.
    virtual int64_t Read(int handle, void* buffer, size_t bytes) = 0;
    // The file's length in bytes, or -1.
    virtual int64_t Length(int handle) = 0;
    // Memory aligned as malloc's, or null.
    virtual void* Allocate(size_t bytes) = 0;
    virtual void Free(void* p) = 0;
};

// The operating system's files and the C heap. Stateless.
ToolkitFileSystem& NativeToolkitFiles();

inline constexpr int kToolkitCacheEntries = 8;
inline constexpr int64_t kToolkitBlockSize = 8192;

struct ToolkitReadStream {
    struct Entry {
        unsigned char* buffer;
        int64_t offset;  // file offset of the block held, -1 when empty
        int64_t length;  // bytes valid in the buffer
        uint64_t stamp;  // use stamp of the last access
    };

    ToolkitFileSystem* files;
    int64_t osPosition;   // where the file position stands, -1 when unknown (avoids needless seeks)
    int handle;
    int64_t blockOffset;  // file offset of the current block, a multiple of the block size
    int64_t available;    // bytes left to read in the current block
    int64_t blockLength;  // bytes valid in the current block
    unsigned char* start; // the current block's buffer
    unsigned char* cursor; // the next byte; may stand past the valid bytes after a seek past the end
    bool endOfFile;       // set when a read found no more data
    int currentBlock;     // index of the current cache entry, -1 for none
    unsigned char* buffers; // one allocation holding the entries' buffers
    Entry cache[kToolkitCacheEntries];
};

// Opens the file (path separators '\\' or '/'). Null when the record cannot be allocated, the file
// cannot be opened, or it is empty; raises TOOLKIT_STREAM_ERR_MEMORY when the buffers cannot be
// allocated and TOOLKIT_STREAM_ERR_READ when the first block cannot be read.
ToolkitReadStream* ToolkitStreamOpen(const char* path, ToolkitFileSystem& files = NativeToolkitFiles());
// Frees the buffers, closes the file and frees the record. Null is ignored.
void ToolkitStreamClose(ToolkitReadStream* stream);
// The file's length.
int64_t ToolkitStreamLength(ToolkitReadStream* stream);
// The read position.
int64_t ToolkitStreamTell(ToolkitReadStream* stream);
// whence 1 (SEEK_CUR) adds the current position, any other value makes the offset absolute. Clears
// end of file; a target past the end leaves nothing to read there and sets it again. 0 on success,
// -1 (nothing changed) for a target before 0.
int ToolkitStreamSeek(ToolkitReadStream* stream, int64_t offset, int whence);
// The next byte (0..255); 0 with end of file set when there is none.
int ToolkitStreamGetByte(ToolkitReadStream* stream);
// Steps back over the byte the last get byte answered (the byte stays what the file holds) and clears
// end of file; 1. After a get byte that found the end only the flag is cleared (answers 1); with no
// byte before the cursor in the current block nothing changes (answers 0).
int ToolkitStreamUngetByte(ToolkitReadStream* stream, int c);
int ToolkitStreamEndOfFile(ToolkitReadStream* stream);
// Copies up to size * count bytes into buffer; the number of whole items copied. Sets end of file
// when the file ends before the request is met.
size_t ToolkitStreamRead(ToolkitReadStream* stream, void* buffer, size_t size, size_t count);
// Reads a line of at most n - 1 bytes into buffer and terminates it. The line end (CR or LF) is kept
// and ends the line; the LF after a CR (or the CR after an LF) is swallowed. What does not fit stays
// for the next call. Null when n is 0, at end of file, or when the file ends before any byte.
char* ToolkitStreamGetLine(ToolkitReadStream* stream, char* buffer, size_t n);

// The process-wide use stamp the cache entries are stamped with (64-bit: it never wraps). Tests set it
// to check the replacement order across values a narrower stamp could not hold.
uint64_t ToolkitStreamUseStamp();
void SetToolkitStreamUseStamp(uint64_t stamp);
