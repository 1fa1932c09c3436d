// The file and memory functions DgnTranslator hands the DWG toolkit: stdio file functions for writing
// and simple reading, the buffered read stream (toolkitreadstream.h) for loading drawings, memory
// allocation and copying, and the start-up and shut-down hooks.
#pragma once

#include "dwgdb/hooks.h"

#include <cstddef>
#include <cstdint>

// The stdio file functions. Open takes paths with '\\' or '/' separators and gives the file a full
// buffer of kToolkitFileBuffer bytes; null when the file cannot be opened. The others answer as
// fclose, fputs, fread, fseeko, ftello and fwrite do (a null file fails).
inline constexpr size_t kToolkitFileBuffer = 8192;
void* ToolkitFileOpen(const char* path, const char* mode);
int ToolkitFileClose(void* file);
int ToolkitFilePuts(const char* text, void* file);
size_t ToolkitFileRead(void* buffer, size_t size, size_t count, void* file);
int ToolkitFileSeek(void* file, int64_t offset, int whence);
int64_t ToolkitFileTell(void* file);
size_t ToolkitFileWrite(const void* buffer, size_t size, size_t count, void* file);

// The memory hooks: both allocations are malloc; free answers 0, free of a buffer 1; the copies move
// the whole length and answer 1; the start-up check and the shut-down answer 1.
void* ToolkitAllocate(size_t bytes);
void* ToolkitAllocateBuffer(size_t bytes);
int ToolkitFree(void* p);
int ToolkitFreeBuffer(void* p);
int ToolkitCopyInto(void* destination, const void* source, size_t bytes);
int ToolkitCopyOutOf(void* destination, const void* source, size_t bytes);
int ToolkitStartupCheck();
int ToolkitShutdown();

// Fills the table with all of the above and the read stream on the native file system.
void FillToolkitHooks(TkHooks& hooks);
