/*
 * Turns text that arrives in arbitrary pieces into whole lines of a toolkit data buffer, and
 * serves ACIS data from a memory block. On output, Print cuts the text at line ends and keeps the
 * unfinished rest, Emit hands each line to the cursor and the mirror, and Finish flushes the rest
 * and closes the cursor. A lost line sets a failure flag that is not cleared again, so a caller
 * can print everything and ask once at the end. On input, reads and seeks share one position that
 * stays between 0 and the length.
 */
#include "convert/acisstream.h"

#include <strings.h>

#include <cstdarg>
#include <cstring>
#include <limits>

namespace SDA {

namespace {
constexpr size_t kLineBuffer = 65536;

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}
} // namespace

AcisStreamOut::AcisStreamOut(TkDataBuffer* buffer, const char* mirrorPath) {
    if (mirrorPath) {
        if (strcasecmp(mirrorPath, "stdout") == 0)
            m_mirror = stdout;
        else
            m_mirror = std::fopen(mirrorPath, "wt");
    }
    m_line.reserve(kLineBuffer);
    // Without a cursor the object still works: each non-empty line counts as failed but reaches
    // the mirror.
    if (buffer) m_cursor = TkOpenDataBuffer(buffer, 0);
    if (!m_cursor) m_failed = true;
}

AcisStreamOut::~AcisStreamOut() {
    // Finish has to run before the mirror is closed, because it may still write the last line
    // there.
    Finish();
    if (m_mirror && m_mirror != stdout) std::fclose(m_mirror);
}

size_t AcisStreamOut::Write(const void*, size_t, size_t) {
    return 0;
}

int AcisStreamOut::Print(const char* format, ...) {
    if (!format) return -1;
    va_list args;
    va_start(args, format);
    const char* text;
    size_t length;
    if (std::strcmp(format, "%s") == 0) {
        // The kit's usual call: the text as it is.
        text = va_arg(args, const char*);
        if (!text) text = "(null)";
        length = std::strlen(text);
    } else {
        // The measuring pass uses up its argument list, so it runs on a copy and leaves args for
        // the real pass.
        va_list copy;
        va_copy(copy, args);
        const int n = std::vsnprintf(nullptr, 0, format, copy);
        va_end(copy);
        if (n < 0) {
            va_end(args);
            m_failed = true;
            return n;
        }
        // One extra character holds the terminating null, which is cut off again below: "%d" with
        // 120 needs 3, gets 4 and ends at 3.
        m_formatted.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(m_formatted.data(), m_formatted.size(), format, args);
        m_formatted.resize(static_cast<size_t>(n));
        text = m_formatted.data();
        length = m_formatted.size();
    }
    va_end(args);
    if (length > static_cast<size_t>(std::numeric_limits<int>::max())) {
        m_failed = true;
        return -1;
    }

    // Every line end closes a line (the pending text and the new text up to it); runs of line ends
    // leave no empty line; the text after the last line end waits.
    size_t start = 0;
    // With "x" pending, "ab\r\ncd" emits "xab", skips both line ends and leaves "cd" pending.
    for (const char* end = text + length;;) {
        const char* p = text + start;
        while (p < end && !IsLineEnd(*p))
            ++p;
        if (p == end) break;
        const size_t i = static_cast<size_t>(p - text);
        if (m_line.empty()) {
            Emit(text + start, i - start);
        } else {
            m_line.append(text + start, i - start);
            Emit(m_line.data(), m_line.size());
            m_line.clear();
        }
        start = i + 1;
        while (start < length && IsLineEnd(text[start]))
            ++start;
    }
    m_line.append(text + start, length - start);
    return static_cast<int>(length);
}

void AcisStreamOut::Emit(const char* line, size_t length) {
    if (length == 0) return;
    if (m_finished || !m_cursor || TkWriteTextItem(m_cursor, line, length) == 0) m_failed = true;
    if (m_mirror) std::fprintf(m_mirror, "%.*s\n", static_cast<int>(length), line);
}

bool AcisStreamOut::Finish() {
    // A repeated call, such as the destructor's, gives the same answer and does not close the
    // cursor twice.
    if (m_finished) return !m_failed;
    Emit(m_line.data(), m_line.size());
    m_line.clear();
    if (m_cursor) TkCloseDataBuffer(m_cursor);
    m_cursor = nullptr;
    m_finished = true;
    if (m_mirror) std::fflush(m_mirror);
    return !m_failed;
}

} // namespace SDA

// The data is not copied, so it must outlive this object. Null data gets length 0, so reads find
// nothing.
AUXFileIN::AUXFileIN(const void* data, size_t length)
    : m_data(static_cast<const unsigned char*>(data)),
      m_length(data ? static_cast<int32_t>(std::min<size_t>(length, std::numeric_limits<int32_t>::max()))
                    : 0) {}

size_t AUXFileIN::Read(void* data, size_t size, size_t count) {
    if (!data || size == 0 || count == 0) return 0;
    const size_t left = static_cast<size_t>(m_length - m_position);
    // Dividing avoids an overflow in size x count. With 10 bytes left, 3 items of 4 bytes become 2
    // items, and the answer is 8, in bytes and not items.
    const size_t items = count <= left / size ? count : left / size;
    const size_t bytes = items * size;
    if (bytes) std::memcpy(data, m_data + m_position, bytes);
    m_position += static_cast<int32_t>(bytes);
    return bytes;
}

int AUXFileIN::Scan(const char*, void*) {
    return 0;
}

long AUXFileIN::Tell() {
    return m_position;
}

int AUXFileIN::Seek(long position) {
    if (position < 0 || position > m_length) return -1;
    m_position = static_cast<int32_t>(position);
    return 0;
}
