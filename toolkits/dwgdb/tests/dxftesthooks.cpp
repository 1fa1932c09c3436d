/*
 * Supplies the toolkit's file, stream and memory hooks from stdio, malloc and a map of in-memory
 * files, counting calls and failing on request. A path starting with "mem:" goes to the map and
 * any other to disk. Hooks fills the table and Install registers it after resetting the shared
 * control block. The counters, countdowns and in-memory files are process-wide, so tests see the
 * effects of whatever ran before them.
 */
#include "dxftesthooks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace dxftest {

namespace {

// A file: a real FILE*, or a position in an in-memory file.
struct File {
    FILE* disk = nullptr;
    std::string* memory = nullptr;
    int64_t pos = 0;
};

bool IsMemory(const char* path) {
    return std::strncmp(path, "mem:", 4) == 0;
}

// Fires once, on the call that brings the countdown to zero: with 3, two calls pass, the third
// fires and later ones pass again. Zero means disarmed.
bool Due(int64_t& countdown) {
    return countdown > 0 && --countdown == 0;
}

void* Open(const char* path, const char* mode) {
    ++Control().counts.opens;
    File* f = new File;
    if (IsMemory(path)) {
        auto& files = MemoryFiles();
        // Reading needs an existing entry; every other mode creates the entry or empties it.
        if (mode[0] == 'r') {
            auto it = files.find(path);
            if (it == files.end()) {
                delete f;
                return nullptr;
            }
            // Points into the map itself. Adding other files does not move it, but an entry must
            // not be erased while it is open.
            f->memory = &it->second;
        } else {
            f->memory = &files[path];
            f->memory->clear();
        }
        return f;
    }
    f->disk = std::fopen(path, mode);
    if (!f->disk) {
        delete f;
        return nullptr;
    }
    return f;
}

int Close(void* file) {
    ++Control().counts.closes;
    File* f = static_cast<File*>(file);
    int r = f->disk ? std::fclose(f->disk) : 0;
    // Only the handle goes away; the contents of an in-memory file stay in the map for later
    // reads.
    delete f;
    return r;
}

size_t Write(const void* buffer, size_t size, size_t count, void* file) {
    ++Control().counts.writes;
    // Write and Puts share this countdown, so a value of 2 fails the second call whichever of the
    // two it is.
    if (Due(Control().failWrite)) return 0;
    File* f = static_cast<File*>(file);
    if (f->disk) return std::fwrite(buffer, size, count, f->disk);
    f->memory->append(static_cast<const char*>(buffer), size * count);
    return count;
}

int Puts(const char* text, void* file) {
    ++Control().counts.puts;
    if (Due(Control().failWrite)) return EOF;
    File* f = static_cast<File*>(file);
    if (f->disk) return std::fputs(text, f->disk);
    f->memory->append(text);
    return 1;
}

size_t Read(void* buffer, size_t size, size_t count, void* file) {
    ++Control().counts.reads;
    File* f = static_cast<File*>(file);
    if (f->disk) return std::fread(buffer, size, count, f->disk);
    if (size == 0) return 0;
    int64_t left = static_cast<int64_t>(f->memory->size()) - f->pos;
    // Only whole items are read: with 10 bytes left and a size of 4, two items are copied and the
    // last 2 bytes stay unread.
    size_t items = left > 0 ? std::min(count, static_cast<size_t>(left) / size) : 0;
    std::memcpy(buffer, f->memory->data() + f->pos, items * size);
    f->pos += static_cast<int64_t>(items * size);
    return items;
}

int Seek(void* file, int64_t offset, int whence) {
    ++Control().counts.seeks;
    File* f = static_cast<File*>(file);
    if (f->disk) return fseeko(f->disk, offset, whence);
    int64_t base = whence == SEEK_CUR ? f->pos : whence == SEEK_END ? static_cast<int64_t>(f->memory->size()) : 0;
    // A target before the start fails and leaves the position alone; one past the end is accepted,
    // and reads there give zero items.
    if (base + offset < 0) return -1;
    f->pos = base + offset;
    return 0;
}

int64_t Tell(void* file) {
    ++Control().counts.tells;
    File* f = static_cast<File*>(file);
    return f->disk ? ftello(f->disk) : f->pos;
}

// The read stream: the whole file in memory, read by position.
struct Stream {
    // A private copy, so later changes to the in-memory file do not reach an open stream.
    std::string data;
    size_t pos = 0;
    // Set when a read finds too little data, not as soon as the position reaches the end.
    bool eof = false;
};

void* StreamOpen(const char* path) {
    ++Control().counts.streamOpens;
    Stream* s = new Stream;
    if (IsMemory(path)) {
        auto it = MemoryFiles().find(path);
        if (it == MemoryFiles().end()) {
            delete s;
            return nullptr;
        }
        s->data = it->second;
    } else {
        FILE* f = std::fopen(path, "rb");
        if (!f) {
            delete s;
            return nullptr;
        }
        char block[65536];
        for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) s->data.append(block, n);
        std::fclose(f);
    }
    // An empty file counts as one that cannot be opened.
    if (s->data.empty()) {
        delete s;
        return nullptr;
    }
    return s;
}

void StreamClose(void* stream) {
    ++Control().counts.streamCloses;
    delete static_cast<Stream*>(stream);
}

int64_t StreamLength(void* stream) {
    return static_cast<int64_t>(static_cast<Stream*>(stream)->data.size());
}

int64_t StreamTell(void* stream) {
    return static_cast<int64_t>(static_cast<Stream*>(stream)->pos);
}

int StreamSeek(void* stream, int64_t offset, int whence) {
    Stream* s = static_cast<Stream*>(stream);
    // A whence of 1 is relative to the position; any other value counts from the start.
    int64_t target = whence == 1 ? static_cast<int64_t>(s->pos) + offset : offset;
    if (target < 0) return -1;
    s->pos = static_cast<size_t>(target);
    s->eof = false;
    return 0;
}

int StreamGetByte(void* stream) {
    Stream* s = static_cast<Stream*>(stream);
    if (s->pos >= s->data.size()) {
        s->eof = true;
        // Zero is also a valid byte, so the caller has to ask StreamEndOfFile to tell the two
        // apart.
        return 0;
    }
    return static_cast<unsigned char>(s->data[s->pos++]);
}

int StreamUngetByte(void* stream, int c) {
    Stream* s = static_cast<Stream*>(stream);
    // Overwrites the byte in the stream's own copy, so the next read returns c even if it differs
    // from what was there.
    if (s->pos > 0) s->data[--s->pos] = static_cast<char>(c);
    s->eof = false;
    return 1;
}

int StreamEndOfFile(void* stream) {
    return static_cast<Stream*>(stream)->eof;
}

size_t StreamRead(void* stream, void* buffer, size_t size, size_t count) {
    ++Control().counts.streamReads;
    Stream* s = static_cast<Stream*>(stream);
    if (size == 0) return 0;
    size_t left = s->pos < s->data.size() ? s->data.size() - s->pos : 0;
    size_t items = std::min(count, left / size);
    std::memcpy(buffer, s->data.data() + s->pos, items * size);
    s->pos += items * size;
    if (items < count) s->eof = true;
    return items;
}

// Returns at most n - 1 characters, keeping the first line-end character and skipping the second
// of a pair. From "AB\r\nC" it gives "AB\r" and continues at C; with n = 3 it gives "AB" first and
// "\r" on the next call.
char* StreamGetLine(void* stream, char* buffer, size_t n) {
    ++Control().counts.getLines;
    // Throws a pointer, so a handler must catch HookError* and not a reference.
    if (Due(Control().raiseGetLine)) throw new HookError{-31754};
    Stream* s = static_cast<Stream*>(stream);
    if (n == 0 || s->pos >= s->data.size()) {
        s->eof = true;
        return nullptr;
    }
    size_t i = 0;
    char last = 0;
    while (i + 1 < n && s->pos < s->data.size()) {
        last = s->data[s->pos++];
        buffer[i++] = last;
        if (last == '\r' || last == '\n') break;
    }
    buffer[i] = '\0';
    // Running out of data before a line end or a full buffer is the end of the file.
    if (last != '\r' && last != '\n' && i + 1 < n && s->pos >= s->data.size()) s->eof = true;
    if ((last == '\r' || last == '\n') && s->pos < s->data.size()) {
        char next = s->data[s->pos];
        if ((last == '\r' && next == '\n') || (last == '\n' && next == '\r')) ++s->pos;
    }
    return buffer;
}

// The raise countdown is checked first, so an allocation that throws does not advance the fail
// countdown. Zero bytes still give a real block, which keeps null as the sign of failure.
void* Allocate(size_t bytes) {
    HookControl& c = Control();
    ++c.counts.allocations;
    if (Due(c.raiseAllocation)) throw new HookError{-31753};
    if (Due(c.failAllocation)) return nullptr;
    void* p = std::malloc(bytes ? bytes : 1);
    if (p) ++c.liveAllocations;
    return p;
}

int Free(void* p) {
    if (!p) return 0;
    ++Control().counts.frees;
    // Balances the increment in Allocate, so a count back at zero means that every block has been
    // freed.
    --Control().liveAllocations;
    std::free(p);
    return 0;
}

// Frees like Free but answers 1 where Free answers 0, as the two slots in the hook table report
// differently.
int FreeBuffer(void* p) {
    Free(p);
    return 1;
}

int Copy(void* destination, const void* source, size_t bytes) {
    ++Control().counts.copies;
    std::memmove(destination, source, bytes);
    return 1;
}

int One() {
    return 1;
}

} // namespace

HookControl& Control() {
    static HookControl control;
    return control;
}

std::map<std::string, std::string>& MemoryFiles() {
    static std::map<std::string, std::string> files;
    return files;
}

TkHooks Hooks(bool withStream) {
    TkHooks h{};
    // The initialisers are positional, so their order must follow the members of TkHooks. Without
    // the stream its slots stay null.
    h.file = {&Open, &Close, &Puts, &Read, &Seek, &Tell, &Write};
    if (withStream)
        h.stream = {&StreamOpen, &StreamClose, &StreamLength, &StreamTell, &StreamSeek, &StreamGetByte,
                    &StreamUngetByte, &StreamEndOfFile, &StreamRead, &StreamGetLine};
    h.memory = {&Allocate, &Allocate, &Free, &FreeBuffer, &Copy, &Copy, &One, &One};
    return h;
}

void Install(bool withStream) {
    // Zeroes the live allocation count too, so blocks allocated before and freed after this call
    // drive it below zero. The in-memory files are kept.
    Control() = HookControl{};
    TkHooks h = Hooks(withStream);
    TkSetHooks(&h);
}

} // namespace dxftest
