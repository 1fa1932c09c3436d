// CFile: the status of a file by name, renaming and removing files, and their failures.
#include <afx.h>
#include <gxwin.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <filesystem>
#include <string>
#include <system_error>

#include <sys/stat.h>

IMPLEMENT_DYNAMIC(CFile, CObject)

BOOL CFile::GetStatus(LPCSTR lpszFileName, CFileStatus& rStatus) {
    rStatus.m_szFullName[0] = '\0';
    if (!lpszFileName || !*lpszFileName) return FALSE;

    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(gx::ToNativePath(lpszFileName), error);
    if (error) return FALSE;
    std::string full = path.lexically_normal().string();
    if (full.size() >= sizeof rStatus.m_szFullName) return FALSE;
    std::memcpy(rStatus.m_szFullName, full.c_str(), full.size() + 1);

    struct stat st;
    if (::stat(full.c_str(), &st) != 0) return FALSE;
    rStatus.m_ctime = CTime(st.st_ctime);
    rStatus.m_mtime = CTime(st.st_mtime);
    rStatus.m_atime = CTime(st.st_atime);
    BYTE attribute = normal;
    if (S_ISDIR(st.st_mode)) attribute |= directory;
    if (!(st.st_mode & S_IWUSR)) attribute |= readOnly;
    rStatus.m_attribute = attribute;
    rStatus.m_size = S_ISDIR(st.st_mode) ? 0 : static_cast<ULONGLONG>(st.st_size);
    return TRUE;
}

namespace {

// The cause of a failed file operation from the operating system's error number.
int CauseOf(int error) {
    switch (error) {
    case ENOENT:
        return CFileException::fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
        return CFileException::badPath;
    case EACCES:
    case EPERM:
    case EEXIST:
    case EROFS:
        return CFileException::accessDenied;
    case EISDIR:
        return CFileException::invalidFile;
    case ENOSPC:
        return CFileException::diskFull;
    case EMFILE:
    case ENFILE:
        return CFileException::tooManyOpenFiles;
    default:
        return CFileException::genericException;
    }
}

} // namespace

void CFile::Rename(LPCSTR lpszOldName, LPCSTR lpszNewName) {
    if (!lpszOldName || !lpszNewName) AfxThrowFileException(CFileException::badPath, ENOENT, lpszOldName);
    const std::string from = gx::ToNativePath(lpszOldName), to = gx::ToNativePath(lpszNewName);
    // As on Windows, a name that is taken is not replaced.
    struct stat st;
    if (::lstat(to.c_str(), &st) == 0) AfxThrowFileException(CFileException::accessDenied, EEXIST, lpszOldName);
    if (std::rename(from.c_str(), to.c_str()) != 0) AfxThrowFileException(CauseOf(errno), errno, lpszOldName);
}

void CFile::Remove(LPCSTR lpszFileName) {
    if (!lpszFileName) AfxThrowFileException(CFileException::badPath, ENOENT, lpszFileName);
    const std::string path = gx::ToNativePath(lpszFileName);
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        AfxThrowFileException(CFileException::accessDenied, EISDIR, lpszFileName);
    if (std::remove(path.c_str()) != 0) AfxThrowFileException(CauseOf(errno), errno, lpszFileName);
}

// ---- CFileException -----------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CFileException, CException)

CFileException::CFileException(int cause, LONG lOsError, LPCSTR lpszFileName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszFileName ? lpszFileName : "") {}

CFileException::~CFileException() = default;

BOOL CFileException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const {
    if (pnHelpContext) *pnHelpContext = 0;
    if (!lpszError || nMaxError == 0) return FALSE;
    std::string text = m_strFileName.IsEmpty() ? std::string("A file") : "'" + std::string(m_strFileName) + "'";
    text += m_lOsError > 0 ? ": " + std::string(std::strerror(static_cast<int>(m_lOsError)))
                           : std::string(": the file operation failed");
    const size_t n = std::min<size_t>(text.size(), nMaxError - 1);
    std::memcpy(lpszError, text.data(), n);
    lpszError[n] = '\0';
    return TRUE;
}

BOOL CFileException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) {
    return static_cast<const CFileException*>(this)->GetErrorMessage(lpszError, nMaxError, pnHelpContext);
}

void AFXAPI AfxThrowFileException(int cause, LONG lOsError, LPCSTR lpszFileName) {
    auto* e = new (std::nothrow) CFileException(cause, lOsError, lpszFileName);
    if (!e) AfxThrowMemoryException();
    throw e;
}
