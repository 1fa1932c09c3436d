/*
 * Opens a file as a stream buffer that knows its length and read position, with the classic locale
 * whatever the global one is.
 */
#include "streams/filebuff.h"

#include <gxwin.h>

#include <locale>

CFileBuffWithPosition::CFileBuffWithPosition() {
    pubimbue(std::locale::classic());
}

bool CFileBuffWithPosition::Open(const char* path, std::ios_base::openmode mode) {
    m_length = 0;
    if (path == nullptr || open(gx::ToNativePath(path), mode) == nullptr) return false;
    std::streamoff end = pubseekoff(0, std::ios_base::end, std::ios_base::in);
    pubseekoff(0, std::ios_base::beg, std::ios_base::in);
    // A failed seek returns -1 and leaves the length at 0.
    if (end > 0) m_length = end;
    return true;
}

std::streamoff CFileBuffWithPosition::GetPosition() {
    if (!is_open()) return -1;
    return pubseekoff(0, std::ios_base::cur, std::ios_base::in);
}
