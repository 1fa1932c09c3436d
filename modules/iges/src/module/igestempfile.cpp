/*
 * Asks Windows for a uniquely named file and keeps its path, an empty path meaning there is
 * nothing to delete.
 */
#include "igestempfile.h"

CIgesTempFile::CIgesTempFile() {
    char folder[256] = "";
    const DWORD length = GetTempPathA(sizeof folder, folder);
    if (length == 0 || length >= sizeof folder || GetTempFileNameA(folder, "igs", 0, m_path) == 0) m_path[0] = '\0';
}

CIgesTempFile::~CIgesTempFile() {
    Delete();
}

void CIgesTempFile::Delete() {
    if (!m_path[0]) return;
    DeleteFileA(m_path);
    m_path[0] = '\0';
}
