#include "import/toolkitio.h"

#include "import/toolkitreadstream.h"

#include "gxwin.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

FILE* AsFile(void* file) {
    return static_cast<FILE*>(file);
}

ToolkitReadStream* AsStream(void* stream) {
    return static_cast<ToolkitReadStream*>(stream);
}

void* StreamOpen(const char* path) {
    return ToolkitStreamOpen(path);
}
void StreamClose(void* stream) {
    ToolkitStreamClose(AsStream(stream));
}
int64_t StreamLength(void* stream) {
    return ToolkitStreamLength(AsStream(stream));
}
int64_t StreamTell(void* stream) {
    return ToolkitStreamTell(AsStream(stream));
}
int StreamSeek(void* stream, int64_t offset, int whence) {
    return ToolkitStreamSeek(AsStream(stream), offset, whence);
}
int StreamGetByte(void* stream) {
    return ToolkitStreamGetByte(AsStream(stream));
}
int StreamUngetByte(void* stream, int c) {
    return ToolkitStreamUngetByte(AsStream(stream), c);
}
int StreamEndOfFile(void* stream) {
    return ToolkitStreamEndOfFile(AsStream(stream));
}
size_t StreamRead(void* stream, void* buffer, size_t size, size_t count) {
    return ToolkitStreamRead(AsStream(stream), buffer, size, count);
}
char* StreamGetLine(void* stream, char* buffer, size_t n) {
    return ToolkitStreamGetLine(AsStream(stream), buffer, n);
}

} // namespace

// The C library sizes a buffer it allocates itself by the file system's block and ignores the size
// asked for, so the file gets a buffer of its own, freed when the file is closed.
void* ToolkitFileOpen(const char* path, const char* mode) {
    if (!path || !mode) return nullptr;
    FILE* file = std::fopen(gx::ToNativePath(path).c_str(), mode);
    if (!file) return nullptr;
    char* buffer = static_cast<char*>(std::malloc(kToolkitFileBuffer));
    if (!buffer || std::setvbuf(file, buffer, _IOFBF, kToolkitFileBuffer) != 0) {
        std::fclose(file);
        std::free(buffer);
        return nullptr;
    }
    return file;
}

int ToolkitFileClose(void* file) {
    if (!file) return EOF;
    // Every file of ToolkitFileOpen has its own buffer, set before any input or output, which the C
    // library keeps as the stream's buffer and never frees itself.
    char* buffer = AsFile(file)->_IO_buf_base;
    const int result = std::fclose(AsFile(file));
    std::free(buffer);
    return result;
}

int ToolkitFilePuts(const char* text, void* file) {
    return file && text ? std::fputs(text, AsFile(file)) : EOF;
}

size_t ToolkitFileRead(void* buffer, size_t size, size_t count, void* file) {
    return file ? std::fread(buffer, size, count, AsFile(file)) : 0;
}

int ToolkitFileSeek(void* file, int64_t offset, int whence) {
    return file ? fseeko(AsFile(file), static_cast<off_t>(offset), whence) : -1;
}

int64_t ToolkitFileTell(void* file) {
    return file ? static_cast<int64_t>(ftello(AsFile(file))) : -1;
}

size_t ToolkitFileWrite(const void* buffer, size_t size, size_t count, void* file) {
    return file ? std::fwrite(buffer, size, count, AsFile(file)) : 0;
}

void* ToolkitAllocate(size_t bytes) {
    return std::malloc(bytes);
}

void* ToolkitAllocateBuffer(size_t bytes) {
    return std::malloc(bytes);
}

int ToolkitFree(void* p) {
    std::free(p);
    return 0;
}

int ToolkitFreeBuffer(void* p) {
    std::free(p);
    return 1;
}

int ToolkitCopyInto(void* destination, const void* source, size_t bytes) {
    if (bytes) std::memcpy(destination, source, bytes);
    return 1;
}

int ToolkitCopyOutOf(void* destination, const void* source, size_t bytes) {
    if (bytes) std::memcpy(destination, source, bytes);
    return 1;
}

int ToolkitStartupCheck() {
    return 1;
}

int ToolkitShutdown() {
    return 1;
}

void FillToolkitHooks(TkHooks& hooks) {
    hooks.file = {ToolkitFileOpen, ToolkitFileClose, ToolkitFilePuts, ToolkitFileRead,
                  ToolkitFileSeek, ToolkitFileTell, ToolkitFileWrite};
    hooks.stream = {StreamOpen, StreamClose, StreamLength, StreamTell, StreamSeek,
                    StreamGetByte, StreamUngetByte, StreamEndOfFile, StreamRead, StreamGetLine};
    hooks.memory = {ToolkitAllocate, ToolkitAllocateBuffer, ToolkitFree, ToolkitFreeBuffer,
                    ToolkitCopyInto, ToolkitCopyOutOf, ToolkitStartupCheck, ToolkitShutdown};
}
