// CFile: the status of a file by name.
#include <afx.h>
#include <gxwin.h>

#include <cstring>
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
