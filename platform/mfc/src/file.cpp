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

// Reads the status of files, renames and removes them, and does file input and output over POSIX
// calls, with failures reported as CFileException. CFile works straight on the descriptor in
// m_hFile; CStdioFile opens through CFile::Open and then puts a buffered stream on the same
// descriptor, which from then on belongs to the stream. Open reports failure by its result and an
// optional error object, while the constructors and the transfer methods throw. Text-mode writes
// of both classes pass through PutText. An object must be open before it reads, writes or seeks.
IMPLEMENT_DYNAMIC(CFile, CObject)

BOOL CFile::GetStatus(LPCSTR lpszFileName, CFileStatus& rStatus) {
    // Emptied first, so a caller sees no stale name after an early failure. The name is filled in
    // before stat, so a missing file gives FALSE with its full name set.
    rStatus.m_szFullName[0] = '\0';
    if (!lpszFileName || !*lpszFileName) return FALSE;

    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(gx::ToNativePath(lpszFileName), error);
    if (error) return FALSE;
    std::string full = path.lexically_normal().string();
    // The comparison leaves room for the null: a name as long as the buffer is refused rather than
    // cut.
    if (full.size() >= sizeof rStatus.m_szFullName) return FALSE;
    std::memcpy(rStatus.m_szFullName, full.c_str(), full.size() + 1);

    struct stat st;
    if (::stat(full.c_str(), &st) != 0) return FALSE;
    rStatus.m_ctime = CTime(st.st_ctime);
    rStatus.m_mtime = CTime(st.st_mtime);
    rStatus.m_atime = CTime(st.st_atime);
    BYTE attribute = normal;
    if (S_ISDIR(st.st_mode)) attribute |= directory;
    // Taken from the owner's write bit alone, whoever runs the process.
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
    // The throw does not return, so both pointers are set below. The exception names the old file
    // even when the new name is at fault.
    if (!lpszOldName || !lpszNewName) AfxThrowFileException(CFileException::badPath, ENOENT, lpszOldName);
    const std::string from = gx::ToNativePath(lpszOldName), to = gx::ToNativePath(lpszNewName);
    // As on Windows, a name that is taken is not replaced.
    struct stat st;
    // lstat does not follow links, so a link whose target is gone counts as a taken name too.
    // std::rename alone would replace an existing file.
    if (::lstat(to.c_str(), &st) == 0) AfxThrowFileException(CFileException::accessDenied, EEXIST, lpszOldName);
    if (std::rename(from.c_str(), to.c_str()) != 0) AfxThrowFileException(CauseOf(errno), errno, lpszOldName);
}

void CFile::Remove(LPCSTR lpszFileName) {
    if (!lpszFileName) AfxThrowFileException(CFileException::badPath, ENOENT, lpszFileName);
    const std::string path = gx::ToNativePath(lpszFileName);
    struct stat st;
    // std::remove would delete an empty directory as well, so directories are refused here.
    // Because of lstat, a link to a directory does not count as one and is itself removed.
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
    // Error ENOENT on a.txt gives 'a.txt' in quotes, a colon and the system's text for that error;
    // an error of 0 gives the fixed text.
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

// ---- CFile: an open file ------------------------------------------------------------------------

#include <fcntl.h>
#include <unistd.h>

namespace {

int OpenFlagsToPosix(UINT flags) {
    int posix = (flags & CFile::modeReadWrite) ? O_RDWR : (flags & CFile::modeWrite) ? O_WRONLY : O_RDONLY;
    // modeCreate with modeWrite gives O_WRONLY | O_CREAT | O_TRUNC; adding modeNoTruncate keeps
    // the existing contents. Without modeCreate, modeNoTruncate changes nothing.
    if (flags & CFile::modeCreate) posix |= (flags & CFile::modeNoTruncate) ? O_CREAT : O_CREAT | O_TRUNC;
    return posix;
}

void FillError(CFileException* pError, int error, LPCSTR name) {
    if (!pError) return;
    pError->m_cause = CauseOf(error);
    pError->m_lOsError = error;
    pError->m_strFileName = name ? name : "";
}

} // namespace

CFile::CFile() = default;

CFile::CFile(LPCSTR lpszFileName, UINT nOpenFlags) {
    CFileException error;
    if (!Open(lpszFileName, nOpenFlags, &error))
        AfxThrowFileException(error.m_cause, error.m_lOsError, lpszFileName);
}

CFile::~CFile() {
    // Abort rather than Close, since Close can throw and a destructor must not.
    if (m_hFile != hFileNull) Abort();
}

BOOL CFile::Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
    // An object that is open already refuses with EBUSY and keeps its file.
    if (m_hFile != hFileNull || !lpszFileName || !*lpszFileName) {
        FillError(pError, m_hFile != hFileNull ? EBUSY : ENOENT, lpszFileName);
        return FALSE;
    }
    const int fd = gx::OpenFileDescriptor(lpszFileName, OpenFlagsToPosix(nOpenFlags), 0644);
    if (fd < 0) {
        FillError(pError, errno, lpszFileName);
        return FALSE;
    }
    struct stat st;
    // A directory can be opened for reading, so it is turned away here, and the descriptor closed,
    // before the object takes it.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        FillError(pError, EISDIR, lpszFileName);
        return FALSE;
    }
    m_hFile = fd;
    m_strFileName = lpszFileName;
    m_nOpenFlags = nOpenFlags;
    return TRUE;
}

void CFile::Close() {
    if (m_hFile == hFileNull) return;
    const int fd = m_hFile;
    // Cleared before the close, so that a throw leaves the object closed and the destructor does
    // not close the descriptor again.
    m_hFile = hFileNull;
    if (::close(fd) != 0) AfxThrowFileException(CauseOf(errno), errno, m_strFileName);
}

void CFile::Abort() {
    if (m_hFile == hFileNull) return;
    ::close(m_hFile);
    m_hFile = hFileNull;
}

UINT CFile::Read(void* lpBuf, UINT nCount) {
    size_t done = 0;
    while (done < nCount) {
        const ssize_t n = ::read(m_hFile, static_cast<char*>(lpBuf) + done, nCount - done);
        // A signal interrupted the call before any byte was read, so it is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) AfxThrowFileException(CauseOf(errno), errno, m_strFileName);
        // End of file: a result below nCount means just this, since errors throw and short reads
        // go on.
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<UINT>(done);
}

namespace {

// Hands `put` the bytes of a text-mode write in runs, each "\n" as "\r\n" (a file's text lines end
// in CR LF); a binary write goes whole.
template <typename Put>
void PutText(const void* data, UINT count, UINT flags, Put put) {
    const char* p = static_cast<const char*>(data);
    if (!(flags & CFile::typeText)) {
        put(p, count);
        return;
    }
    const char* end = p + count;
    while (p < end) {
        // "a\nb" goes out as "a", "\r\n" and "b"; a newline at the start or right after another
        // yields no empty run.
        const char* newline = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!newline) {
            put(p, static_cast<size_t>(end - p));
            return;
        }
        if (newline > p) put(p, static_cast<size_t>(newline - p));
        put("\r\n", 2);
        p = newline + 1;
    }
}

} // namespace

// The file is unbuffered: a text-mode write is converted whole first and goes out in one write.
void CFile::Write(const void* lpBuf, UINT nCount) {
    if (!(m_nOpenFlags & typeText)) {
        WriteBytes(lpBuf, nCount);
        return;
    }
    const char* text = static_cast<const char*>(lpBuf);
    std::string converted;
    // One more byte for each newline: three bytes with one newline among them reserve four.
    converted.reserve(nCount + static_cast<size_t>(std::count(text, text + nCount, '\n')));
    PutText(lpBuf, nCount, m_nOpenFlags, [&converted](const char* bytes, size_t size) { converted.append(bytes, size); });
    WriteBytes(converted.data(), converted.size());
}

void CFile::WriteBytes(const void* lpBuf, size_t nCount) {
    size_t done = 0;
    while (done < nCount) {
        const ssize_t n = ::write(m_hFile, static_cast<const char*>(lpBuf) + done, nCount - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) AfxThrowFileException(CauseOf(errno), errno, m_strFileName);
        // write may take fewer bytes than asked, so the rest follows in another round.
        done += static_cast<size_t>(n);
    }
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom) {
    // Any nFrom other than end and current counts from the beginning.
    const int whence = nFrom == end ? SEEK_END : nFrom == current ? SEEK_CUR : SEEK_SET;
    const off_t at = ::lseek(m_hFile, static_cast<off_t>(lOff), whence);
    if (at < 0) AfxThrowFileException(CFileException::badSeek, errno, m_strFileName);
    return static_cast<ULONGLONG>(at);
}

ULONGLONG CFile::GetLength() const {
    struct stat st;
    if (::fstat(m_hFile, &st) != 0) AfxThrowFileException(CauseOf(errno), errno, m_strFileName);
    return static_cast<ULONGLONG>(st.st_size);
}

// Writes go straight to the file system: nothing is held back.
void CFile::Flush() {}

// ---- CStdioFile ---------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CStdioFile, CFile)

CStdioFile::CStdioFile() = default;

CStdioFile::CStdioFile(LPCSTR lpszFileName, UINT nOpenFlags) {
    CFileException error;
    if (!Open(lpszFileName, nOpenFlags, &error))
        AfxThrowFileException(error.m_cause, error.m_lOsError, lpszFileName);
}

CStdioFile::~CStdioFile() {
    // The base destructor runs CFile::Abort, not this class's. Closing the stream here clears
    // m_hFile, so the descriptor is not closed twice.
    Abort();
}

BOOL CStdioFile::Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
    if (m_pStream) {
        FillError(pError, EBUSY, lpszFileName);
        return FALSE;
    }
    if (!CFile::Open(lpszFileName, nOpenFlags, pError)) return FALSE;
    // The mode must fit the descriptor's access. With fdopen, "w" does not cut the file; that was
    // settled by OpenFlagsToPosix.
    const char* mode = (nOpenFlags & modeReadWrite) ? "r+" : (nOpenFlags & modeWrite) ? "w" : "r";
    m_pStream = ::fdopen(m_hFile, mode);
    if (!m_pStream) {
        FillError(pError, errno, lpszFileName);
        // The error is recorded before closing, which could change errno. CStdioFile::Abort would
        // do nothing here, as there is no stream, so the base one is called.
        CFile::Abort();
        return FALSE;
    }
    return TRUE;
}

void CStdioFile::Close() {
    if (!m_pStream) return;
    std::FILE* stream = m_pStream;
    m_pStream = nullptr;
    // fclose closes the descriptor too, so the handle is only forgotten. Both members are cleared
    // first, as a failing fclose leads to a throw.
    m_hFile = hFileNull;
    if (std::fclose(stream) != 0) AfxThrowFileException(CauseOf(errno), errno, m_strFileName);
}

void CStdioFile::Abort() {
    if (!m_pStream) return;
    std::fclose(m_pStream);
    m_pStream = nullptr;
    m_hFile = hFileNull;
}

UINT CStdioFile::Read(void* lpBuf, UINT nCount) {
    const size_t n = std::fread(lpBuf, 1, nCount, m_pStream);
    // A short count is an error only when the stream says so; at the end of the file it is
    // returned as it is.
    if (n < nCount && std::ferror(m_pStream)) AfxThrowFileException(CFileException::hardIO, errno, m_strFileName);
    return static_cast<UINT>(n);
}

void CStdioFile::Write(const void* lpBuf, UINT nCount) {
    PutText(lpBuf, nCount, m_nOpenFlags, [this](const char* bytes, size_t size) {
        if (std::fwrite(bytes, 1, size, m_pStream) != size) AfxThrowFileException(CauseOf(errno), errno, m_strFileName);
    });
}

ULONGLONG CStdioFile::Seek(LONGLONG lOff, UINT nFrom) {
    const int whence = nFrom == end ? SEEK_END : nFrom == current ? SEEK_CUR : SEEK_SET;
    if (::fseeko(m_pStream, static_cast<off_t>(lOff), whence) != 0)
        AfxThrowFileException(CFileException::badSeek, errno, m_strFileName);
    return static_cast<ULONGLONG>(::ftello(m_pStream));
}

ULONGLONG CStdioFile::GetLength() const {
    // Buffered bytes have not reached the file yet, and fstat would not count them.
    std::fflush(m_pStream);
    return CFile::GetLength();
}

void CStdioFile::Flush() {
    if (m_pStream && std::fflush(m_pStream) != 0) AfxThrowFileException(CauseOf(errno), errno, m_strFileName);
}

BOOL CStdioFile::ReadString(CString& rString) {
    rString.Empty();
    std::string line;
    // Tells an empty line from the end of the file: both leave line empty, but only the end
    // returns FALSE.
    bool any = false;
    for (int c; (c = std::getc(m_pStream)) != EOF;) {
        any = true;
        if (c == '\n') break;
        line.push_back(static_cast<char>(c));
    }
    if (std::ferror(m_pStream)) AfxThrowFileException(CFileException::hardIO, errno, m_strFileName);
    if (!any) return FALSE;
    // The CR of a CR LF line end is dropped unless the file is binary; a CR elsewhere in the line
    // stays.
    if (!(m_nOpenFlags & typeBinary) && !line.empty() && line.back() == '\r') line.pop_back();
    rString = CString(line.data(), static_cast<int>(line.size()));
    return TRUE;
}

LPSTR CStdioFile::ReadString(LPSTR lpsz, UINT nMax) {
    if (!lpsz || nMax == 0) return nullptr;
    // fgets keeps the newline in the buffer, unlike the CString overload, and reads at most nMax -
    // 1 characters. Its size parameter is an int, hence the limit.
    LPSTR read = std::fgets(lpsz, static_cast<int>(std::min<UINT>(nMax, INT32_MAX)), m_pStream);
    if (!read && std::ferror(m_pStream)) AfxThrowFileException(CFileException::hardIO, errno, m_strFileName);
    return read;
}

void CStdioFile::WriteString(LPCSTR lpsz) {
    if (!lpsz) AfxThrowFileException(CFileException::badPath, EINVAL, m_strFileName);
    Write(lpsz, static_cast<UINT>(std::strlen(lpsz)));
}
