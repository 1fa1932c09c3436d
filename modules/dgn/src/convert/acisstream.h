// The streams the ACIS kit reads and writes through: SAT text written line by line into the data
// buffer of a toolkit entity (each line one text item), and ACIS data read from memory.
#pragma once

#include "sat/acis.h"

#include "dwgdb/dwgdb.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace SDA {

class AcisStreamOut : public ACIS::AUXStreamOutImp {
public:
    // The buffer must not be null. A mirror path copies the lines to a file ("stdout", in any
    // letter case: the standard output); a file that cannot be opened leaves no mirror.
    AcisStreamOut(TkDataBuffer* buffer, const char* mirrorPath = nullptr);
    AcisStreamOut(const AcisStreamOut&) = delete;
    AcisStreamOut& operator=(const AcisStreamOut&) = delete;
    ~AcisStreamOut() override;

    // Binary output is not supported: writes nothing, answers 0.
    size_t Write(const void* data, size_t size, size_t count) override;
    // Appends the formatted text; every complete line becomes one item. Answers the number of
    // characters formatted (negative when formatting failed).
    int Print(const char* format, ...) override;

    // Emits the pending text as the last line and closes the cursor (the destructor does it when
    // not called). Answers whether every line reached the buffer.
    bool Finish();
    // Whether a line was lost: no buffer, no cursor, or a write the toolkit refused.
    bool Failed() const { return m_failed; }

private:
    // Writes a line as one item (an empty line is no item), and to the mirror.
    void Emit(const char* line, size_t length);

    std::string m_line;      // pending text that is not yet a complete line
    std::string m_formatted; // the text of a write with another format than "%s"
    TkDataWriter* m_cursor = nullptr;
    FILE* m_mirror = nullptr;
    bool m_failed = false;
    bool m_finished = false;
};

} // namespace SDA

// ACIS data in memory, read through the kit's raw reads; it knows the data's length and refuses
// reads past it.
class AUXFileIN : public ACIS::AUXStreamInImp {
public:
    AUXFileIN(const void* data, size_t length);

    // Copies size x count bytes and advances by them; past the end of the data only the whole
    // items that remain are copied (a short count). A null destination reads nothing.
    size_t Read(void* data, size_t size, size_t count) override;
    // Text is not scanned: answers 0.
    int Scan(const char* format, void* data) override;
    long Tell() override;
    // 0, or -1 (position unchanged) for a position outside the data.
    int Seek(long position) override;

private:
    const unsigned char* m_data;
    int32_t m_length; // the data's length, capped at the largest position
    int32_t m_position = 0;
};
