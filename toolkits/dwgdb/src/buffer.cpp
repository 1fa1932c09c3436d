/*
 * Stores byte streams as chains of blocks and lays three forms over them: raw bytes, extended-data
 * items shaped by their code, and length-prefixed tags. New data goes through Append, which fills
 * the last block and chains more; reads go through Take, or TakeText for strings, and move the
 * reader's block and position on. Blocks come from the buffer hooks and the buffer record from the
 * general ones, so each must go back to its own pair. Readers are unknown to the buffer and must
 * not be used once its blocks are freed.
 */
#include "buffer.h"

#include "state.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

using dwgdb::Fail;
using dwgdb::GetState;

// Keeps a new block from having capacity 0, with which Append would allocate block after block and
// never copy a byte.
constexpr size_t kMinimumBlock = 64;

void CopyInto(void* destination, const void* source, size_t bytes) {
    const TkMemoryHooks& memory = GetState().hooks.memory;
    if (memory.copyInto)
        memory.copyInto(destination, source, bytes);
    else
        std::memcpy(destination, source, bytes);
}

void CopyOutOf(void* destination, const void* source, size_t bytes) {
    const TkMemoryHooks& memory = GetState().hooks.memory;
    if (memory.copyOutOf)
        memory.copyOutOf(destination, source, bytes);
    else
        std::memcpy(destination, source, bytes);
}

// Each link is read before its block is freed. The reset leaves an empty buffer that Append can
// fill again.
void FreeBlocks(TkDataBuffer* buffer) {
    const TkMemoryHooks& memory = GetState().hooks.memory;
    for (TkBufferBlock* b = buffer->first; b;) {
        TkBufferBlock* next = b->next;
        memory.freeBuffer(b);
        b = next;
    }
    buffer->first = buffer->last = nullptr;
    buffer->size = 0;
}

// Fills the room left in the last block, then chains new ones until count is used up, so a value
// may be split across blocks. If an allocation fails, the bytes copied so far stay in the buffer
// and are counted in size.
bool Append(TkDataWriter* writer, const void* bytes, size_t count) {
    if (!writer || !writer->buffer) return Fail(TK_ERR_BUFFER_MISUSE);
    TkDataBuffer* buffer = writer->buffer;
    const auto* from = static_cast<const uint8_t*>(bytes);
    while (count > 0) {
        TkBufferBlock* block = buffer->last;
        if (!block || block->used == block->capacity) {
            size_t capacity = buffer->blockSize;
            // A long append takes blocks that grow with the buffer, but no larger than what is
            // still to be written. Appending 1000 bytes to an empty buffer with blockSize 64 makes
            // blocks of 64, 64, 128, 256 and 488 bytes.
            if (capacity < count && buffer->size > 0) capacity = std::max(capacity, std::min(count, buffer->size));
            void* memory = GetState().hooks.memory.allocateBuffer(sizeof(TkBufferBlock) + capacity);
            if (!memory) return Fail(TK_ERR_NO_MEMORY);
            block = new (memory) TkBufferBlock{nullptr, 0, capacity};
            if (buffer->last)
                buffer->last->next = block;
            else
                buffer->first = block;
            buffer->last = block;
        }
        size_t n = std::min(count, block->capacity - block->used);
        CopyInto(block->Data() + block->used, from, n);
        block->used += n;
        buffer->size += n;
        from += n;
        count -= n;
    }
    return true;
}

template <typename T>
bool AppendValue(TkDataWriter* writer, T value) {
    return Append(writer, &value, sizeof value);
}

// A tag: its code (16 bits), its length (32 bits), its text and a NUL.
constexpr size_t kTagHeader = sizeof(int16_t) + sizeof(uint32_t);

// The text "ab" takes 9 bytes: 2 for the code, 4 for the length, 2 for the text and 1 for the NUL,
// which the stored length leaves out. Numbers are stored in the machine's own byte order.
bool AppendText(TkDataWriter* writer, int16_t code, const char* text, size_t length) {
    if (length > UINT32_MAX - 1) return Fail(TK_ERR_BAD_ARGUMENT);
    const auto n = static_cast<uint32_t>(length);
    // A short tag goes into the buffer in one piece.
    uint8_t piece[256];
    // With 6 header bytes and the NUL, texts of up to 249 bytes fit the piece and need one Append
    // instead of four.
    if (kTagHeader + length + 1 <= sizeof piece) {
        std::memcpy(piece, &code, sizeof code);
        std::memcpy(piece + sizeof code, &n, sizeof n);
        if (length) std::memcpy(piece + kTagHeader, text, length);
        piece[kTagHeader + length] = 0;
        return Append(writer, piece, kTagHeader + length + 1);
    }
    const char zero = 0;
    return AppendValue(writer, code) && AppendValue(writer, n) && Append(writer, text, length) &&
           Append(writer, &zero, 1);
}

// Copies across block borders and returns how many bytes it got; fewer than count means the data
// ran out, and those bytes are consumed all the same. Once past the last block the reader stays at
// the end, even if more is appended.
size_t Take(TkDataReader* reader, void* bytes, size_t count) {
    auto* to = static_cast<uint8_t*>(bytes);
    size_t done = 0;
    while (done < count && reader->block) {
        size_t available = reader->block->used - reader->position;
        if (available == 0) {
            reader->block = reader->block->next;
            reader->position = 0;
            continue;
        }
        size_t n = std::min(count - done, available);
        CopyOutOf(to + done, reader->block->Data() + reader->position, n);
        reader->position += n;
        done += n;
    }
    return done;
}

template <typename T>
bool TakeValue(TkDataReader* reader, T* value) {
    return Take(reader, value, sizeof *value) == sizeof *value;
}

// A text of `length` bytes and its terminator: pointed to in place when one block holds it,
// else gathered into the reader's scratch.
const char* TakeText(TkDataReader* reader, size_t length) {
    // An exhausted block would make the in-place test fail for a text that starts at the head of
    // the next one.
    while (reader->block && reader->position == reader->block->used) {
        reader->block = reader->block->next;
        reader->position = 0;
    }
    if (reader->block && reader->block->used - reader->position >= length + 1) {
        const char* text = reinterpret_cast<const char*>(reader->block->Data() + reader->position);
        reader->position += length + 1;
        return text[length] == 0 ? text : nullptr;
    }
    // The gathered copy lasts at most until this reader gathers another text, whereas a text
    // pointed to in place lasts as long as its block.
    reader->scratch.resize(length + 1);
    if (Take(reader, reader->scratch.data(), length + 1) != length + 1 || reader->scratch[length] != 0)
        return nullptr;
    return reader->scratch.data();
}

enum class ItemKind { Text, Handle, Binary, Point, Real, Int16, Int32, None };

// Writing and reading both take an item's layout from this mapping, so a code added here must suit
// TkReadDataItem and a TkWriteDataItem overload alike.
ItemKind KindOfCode(int code) {
    switch (code) {
    case 1000:
    case 1002:
    case 1003: return ItemKind::Text;
    case 1001:
    case 1005: return ItemKind::Handle;
    case 1004: return ItemKind::Binary;
    case 1010:
    case 1011:
    case 1012:
    case 1013: return ItemKind::Point;
    case 1040:
    case 1041:
    case 1042: return ItemKind::Real;
    case 1070: return ItemKind::Int16;
    case 1071: return ItemKind::Int32;
    default: return ItemKind::None;
    }
}

bool Writable(TkDataWriter* writer) {
    if (!writer || !writer->buffer) return Fail(TK_ERR_BUFFER_MISUSE);
    return true;
}

} // namespace

namespace dwgdb {

void DestroyBuffer(TkDataBuffer* buffer) {
    if (!buffer) return;
    // The writer object outlives the buffer and still has to be closed; with a null buffer its
    // later writes fail instead of reaching freed memory.
    if (buffer->writer) buffer->writer->buffer = nullptr;
    FreeBlocks(buffer);
    buffer->~TkDataBuffer();
    GetState().hooks.memory.free(buffer);
}

} // namespace dwgdb

TkDataBuffer* TkNewDataBuffer(size_t blockSize) {
    dwgdb::State& state = GetState();
    if (!state.initialised) {
        Fail(TK_ERR_NOT_INITIALISED);
        return nullptr;
    }
    void* memory = state.hooks.memory.allocate(sizeof(TkDataBuffer));
    if (!memory) {
        Fail(TK_ERR_NO_MEMORY);
        return nullptr;
    }
    auto* buffer = new (memory) TkDataBuffer;
    buffer->blockSize = std::max(blockSize, kMinimumBlock);
    return buffer;
}

int TkFreeDataBuffer(TkDataBuffer* buffer) {
    if (!buffer) return Fail(TK_ERR_BAD_ARGUMENT);
    // A buffer held by a database is released by the database; freeing it here too would release
    // it twice.
    if (buffer->owner) return Fail(TK_ERR_BUFFER_MISUSE);
    dwgdb::DestroyBuffer(buffer);
    return 1;
}

size_t TkDataBufferSize(const TkDataBuffer* buffer) {
    return buffer ? buffer->size : 0;
}

TkDataWriter* TkOpenDataBuffer(TkDataBuffer* buffer, int append) {
    if (!buffer) {
        Fail(TK_ERR_BAD_ARGUMENT);
        return nullptr;
    }
    if (buffer->writer) {
        Fail(TK_ERR_BUFFER_MISUSE);
        return nullptr;
    }
    // The writer is allocated before the old blocks are freed, so if new throws, the contents and
    // the writer slot are unchanged.
    auto* writer = new TkDataWriter{buffer};
    if (!append) FreeBlocks(buffer);
    buffer->writer = writer;
    return writer;
}

// Several readers can be open at once, each with its own position. One opened on an empty buffer
// has no block and stays at the end, whatever is written later.
TkDataReader* TkOpenDataBufferForReading(const TkDataBuffer* buffer) {
    if (!buffer) {
        Fail(TK_ERR_BAD_ARGUMENT);
        return nullptr;
    }
    auto* reader = new TkDataReader;
    reader->buffer = buffer;
    reader->block = buffer->first;
    return reader;
}

int TkCloseDataBuffer(TkDataWriter* writer) {
    if (!writer) return Fail(TK_ERR_BAD_ARGUMENT);
    if (writer->buffer) writer->buffer->writer = nullptr;
    delete writer;
    return 1;
}

int TkCloseDataBuffer(TkDataReader* reader) {
    if (!reader) return Fail(TK_ERR_BAD_ARGUMENT);
    delete reader;
    return 1;
}

int TkWriteData(TkDataWriter* writer, const void* bytes, size_t count) {
    if (count && !bytes) return Fail(TK_ERR_BAD_ARGUMENT);
    return Append(writer, bytes, count) ? 1 : 0;
}

size_t TkReadData(TkDataReader* reader, void* bytes, size_t count) {
    if (!reader || (count && !bytes)) return Fail(TK_ERR_BAD_ARGUMENT);
    return Take(reader, bytes, count);
}

int TkWritePoint(TkDataWriter* writer, double x, double y, double z) {
    const double p[3] = {x, y, z};
    return Append(writer, p, sizeof p) ? 1 : 0;
}

int TkWriteTextItem(TkDataWriter* writer, const char* text) {
    if (!text) return Fail(TK_ERR_BAD_ARGUMENT);
    return Append(writer, text, std::strlen(text)) && Append(writer, "\r\n", 2) ? 1 : 0;
}

int TkWriteTextItem(TkDataWriter* writer, const char* text, size_t length) {
    if (!text && length) return Fail(TK_ERR_BAD_ARGUMENT);
    return Append(writer, text, length) && Append(writer, "\r\n", 2) ? 1 : 0;
}

int TkAtEndOfData(const TkDataReader* reader) {
    if (!reader) return 1;
    for (const TkBufferBlock* b = reader->block; b; b = b->next)
        if (b->used > (b == reader->block ? reader->position : 0)) return 0;
    return 1;
}

int TkWriteDataItem(TkDataWriter* writer, int code, const char* text) {
    if (!Writable(writer)) return 0;
    if (!text) return Fail(TK_ERR_BAD_ARGUMENT);
    if (KindOfCode(code) != ItemKind::Text) return Fail(TK_ERR_BUFFER_MISUSE);
    if (code == 1002 && std::strcmp(text, "{") != 0 && std::strcmp(text, "}") != 0)
        return Fail(TK_ERR_BUFFER_MISUSE);
    return AppendText(writer, static_cast<int16_t>(code), text, std::strlen(text)) ? 1 : 0;
}

// Takes 10 bytes in two appends, so the code and the handle can lie in different blocks;
// MapApplicationHandles allows for that.
int TkWriteDataItem(TkDataWriter* writer, int code, const TkHandle& handle) {
    if (!Writable(writer)) return 0;
    if (KindOfCode(code) != ItemKind::Handle) return Fail(TK_ERR_BUFFER_MISUSE);
    return AppendValue(writer, static_cast<int16_t>(code)) && Append(writer, handle.bytes, 8) ? 1 : 0;
}

int TkWriteDataItem(TkDataWriter* writer, int code, double value) {
    if (!Writable(writer)) return 0;
    if (KindOfCode(code) != ItemKind::Real) return Fail(TK_ERR_BUFFER_MISUSE);
    return AppendValue(writer, static_cast<int16_t>(code)) && AppendValue(writer, value) ? 1 : 0;
}

int TkWriteDataItem(TkDataWriter* writer, int code, double x, double y, double z) {
    if (!Writable(writer)) return 0;
    if (KindOfCode(code) != ItemKind::Point) return Fail(TK_ERR_BUFFER_MISUSE);
    const double p[3] = {x, y, z};
    return AppendValue(writer, static_cast<int16_t>(code)) && Append(writer, p, sizeof p) ? 1 : 0;
}

// Serves both integer codes: 1070 stores 2 bytes after its code and 1071 stores 4. A value of
// 40000 is refused for 1070, being above 32767, and accepted for 1071.
int TkWriteDataItem(TkDataWriter* writer, int code, int32_t value) {
    if (!Writable(writer)) return 0;
    ItemKind kind = KindOfCode(code);
    if (kind == ItemKind::Int16) {
        if (value < INT16_MIN || value > INT16_MAX) return Fail(TK_ERR_BAD_ARGUMENT);
        return AppendValue(writer, static_cast<int16_t>(code)) && AppendValue(writer, static_cast<int16_t>(value))
                   ? 1
                   : 0;
    }
    if (kind != ItemKind::Int32) return Fail(TK_ERR_BUFFER_MISUSE);
    return AppendValue(writer, static_cast<int16_t>(code)) && AppendValue(writer, value) ? 1 : 0;
}

int TkWriteDataItem(TkDataWriter* writer, int code, const void* bytes, size_t count) {
    if (!Writable(writer)) return 0;
    if (count && !bytes) return Fail(TK_ERR_BAD_ARGUMENT);
    // Binary data of a record (an OLE frame's), not an extended-data item: the bytes as they are.
    if (code == 310) return Append(writer, bytes, count) ? 1 : 0;
    if (KindOfCode(code) == ItemKind::Text) {
        // A string given with its length: a terminating NUL passed with it is not part of the text.
        const char* text = static_cast<const char*>(bytes);
        size_t length = count;
        // Passing "ab" with a count of 3 stores length 2, because AppendText adds its own NUL. A
        // NUL left inside the text is an error.
        if (length && text[length - 1] == 0) --length;
        if (std::memchr(text, 0, length)) return Fail(TK_ERR_BAD_ARGUMENT);
        if (code == 1002 && !(length == 1 && (text[0] == '{' || text[0] == '}')))
            return Fail(TK_ERR_BUFFER_MISUSE);
        return AppendText(writer, static_cast<int16_t>(code), text, length) ? 1 : 0;
    }
    if (KindOfCode(code) != ItemKind::Binary) return Fail(TK_ERR_BUFFER_MISUSE);
    return AppendText(writer, static_cast<int16_t>(code), static_cast<const char*>(bytes), count) ? 1 : 0;
}

// Returns 1 for an item and 0 at the end of the data, where *item is left as it was. After a
// failure the reader may stand in the middle of an item, so reading cannot resume there.
// item->text may point into the reader's scratch and should be used before the next read.
int TkReadDataItem(TkDataReader* reader, TkDataItem* item) {
    if (!reader || !item) return Fail(TK_ERR_BAD_ARGUMENT);
    int16_t code = 0;
    size_t got = Take(reader, &code, sizeof code);
    if (got == 0) return 0;
    *item = TkDataItem{};
    item->code = code;
    if (got != sizeof code) return Fail(TK_ERR_BUFFER_MISUSE);
    switch (KindOfCode(code)) {
    case ItemKind::Text:
    case ItemKind::Binary: {
        uint32_t length = 0;
        if (!TakeValue(reader, &length)) return Fail(TK_ERR_BUFFER_MISUSE);
        item->text = TakeText(reader, length);
        item->length = length;
        return item->text ? 1 : Fail(TK_ERR_BUFFER_MISUSE);
    }
    case ItemKind::Handle: return Take(reader, item->handle.bytes, 8) == 8 ? 1 : Fail(TK_ERR_BUFFER_MISUSE);
    case ItemKind::Point: return Take(reader, item->point, 24) == 24 ? 1 : Fail(TK_ERR_BUFFER_MISUSE);
    case ItemKind::Real: return TakeValue(reader, &item->point[0]) ? 1 : Fail(TK_ERR_BUFFER_MISUSE);
    case ItemKind::Int16: {
        int16_t v = 0;
        if (!TakeValue(reader, &v)) return Fail(TK_ERR_BUFFER_MISUSE);
        item->integer = v;
        return 1;
    }
    case ItemKind::Int32: return TakeValue(reader, &item->integer) ? 1 : Fail(TK_ERR_BUFFER_MISUSE);
    case ItemKind::None: break;
    }
    return Fail(TK_ERR_BUFFER_MISUSE);
}

namespace dwgdb {

// Only 1001 items are changed, and a handle for which Find gives 0 is kept. Old and new handles
// both take 8 bytes, so the size and the layout stay the same. The walk stops at the first item
// that cannot be read.
void MapApplicationHandles(TkDataBuffer* buffer, const TkHandleMap& to) {
    if (!buffer) return;
    TkDataReader reader;
    reader.buffer = buffer;
    reader.block = buffer->first;
    TkDataItem item{};
    for (;;) {
        // Where the item begins: its code, then (1001) the handle's eight bytes.
        auto* block = const_cast<TkBufferBlock*>(reader.block);
        // The start has to be saved before TkReadDataItem, which leaves the reader behind the
        // item.
        size_t position = reader.position;
        if (TkReadDataItem(&reader, &item) != 1) return;
        const uint64_t value = item.code == 1001 ? to.Find(TkHandleValue(item.handle)) : 0;
        if (!value) continue;
        const TkHandle handle = TkMakeHandle(value);
        size_t skip = sizeof(int16_t), at = 0;
        // Passes over the 2 code bytes, then writes the handle, crossing blocks as needed. With
        // the item at position 60 of a block that has 64 bytes used, the code lies at 60 and 61,
        // two handle bytes go to 62 and 63, and the other six to the start of the next block.
        while (block && at < sizeof handle.bytes) {
            if (position >= block->used) {
                block = block->next;
                position = 0;
                continue;
            }
            const size_t n = std::min(skip ? skip : sizeof handle.bytes - at, block->used - position);
            if (skip) {
                skip -= n;
            } else {
                CopyInto(block->Data() + position, handle.bytes + at, n);
                at += n;
            }
            position += n;
        }
    }
}

} // namespace dwgdb

// Unlike TkWriteDataItem, takes any code that fits 16 bits, and text with zeros in it, since the
// length is stored.
int TkWriteTag(TkDataWriter* writer, int code, const char* value, size_t length) {
    if (!Writable(writer)) return 0;
    if ((length && !value) || code < INT16_MIN || code > INT16_MAX) return Fail(TK_ERR_BAD_ARGUMENT);
    return AppendText(writer, static_cast<int16_t>(code), value ? value : "", length) ? 1 : 0;
}

// The outputs are set only when the whole tag was read. *value may point into the reader's
// scratch, so copy it if it is needed after the next read; length may be null.
int TkReadTag(TkDataReader* reader, int* code, const char** value, size_t* length) {
    if (!reader || !code || !value) return Fail(TK_ERR_BAD_ARGUMENT);
    uint8_t header[kTagHeader];
    const size_t got = Take(reader, header, sizeof header);
    if (got == 0) return 0;
    if (got != sizeof header) return Fail(TK_ERR_BUFFER_MISUSE);
    int16_t c = 0;
    uint32_t n = 0;
    std::memcpy(&c, header, sizeof c);
    std::memcpy(&n, header + sizeof c, sizeof n);
    const char* text = TakeText(reader, n);
    if (!text) return Fail(TK_ERR_BUFFER_MISUSE);
    *code = c;
    *value = text;
    if (length) *length = n;
    return 1;
}
