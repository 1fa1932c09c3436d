// A file stream buffer that reports its read offset and the file's length.
#pragma once

#include <fstream>
#include <ios>

class CFileBuffWithPosition : public std::filebuf {
public:
    CFileBuffWithPosition();

    // Opens `path` (either separator) with `mode` and measures the file's length once (a seek to the end
    // and back). True when the file opened.
    bool Open(const char* path, std::ios_base::openmode mode = std::ios_base::in | std::ios_base::binary);
    // The length measured at open (0 when not open).
    std::streamoff GetLength() const { return m_length; }
    // The current read offset (a seek of 0 from the current position), -1 when not open.
    std::streamoff GetPosition();

private:
    std::streamoff m_length = 0;
};
