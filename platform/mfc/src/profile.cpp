// The application's profile: "<application name>.ini" beside the user profile in the host's home,
// read and written through the one INI engine.
#include <afxwin.h>

#include <gxwin.h>

#include <string>
#include <vector>

namespace {

// The profile's path; empty without an application name.
std::string ProfilePath(LPCSTR appName) {
    if (!appName || !*appName) return {};
    const std::string ini = gx::WinIniPath();
    const size_t sep = gx::LastSeparator(ini);
    const std::string folder = sep == std::string::npos ? std::string(".") : ini.substr(0, sep);
    return folder + "/" + appName + ".ini";
}

} // namespace

UINT CWinApp::GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault) {
    const std::string path = ProfilePath(m_pszAppName);
    if (path.empty()) return static_cast<UINT>(nDefault);
    return GetPrivateProfileIntA(lpszSection, lpszEntry, nDefault, path.c_str());
}

BOOL CWinApp::WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue) {
    const std::string path = ProfilePath(m_pszAppName);
    if (path.empty() || !lpszSection) return FALSE;
    // The home folder appears with the first setting saved in it.
    gx::CreateFolderOnWrite(path.substr(0, gx::LastSeparator(path)));
    const std::string value = std::to_string(nValue);
    return WritePrivateProfileStringA(lpszSection, lpszEntry, value.c_str(), path.c_str());
}

CString CWinApp::GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault) {
    const std::string path = ProfilePath(m_pszAppName);
    if (path.empty()) return CString(lpszDefault ? lpszDefault : "");
    // Grow the buffer until the value fits (a value that fills it was cut).
    std::vector<char> buffer(256);
    for (;;) {
        const DWORD n = GetPrivateProfileStringA(lpszSection, lpszEntry, lpszDefault ? lpszDefault : "",
                                                 buffer.data(), static_cast<DWORD>(buffer.size()), path.c_str());
        if (n + 1 < buffer.size()) return CString(buffer.data(), static_cast<int>(n));
        buffer.resize(buffer.size() * 2);
    }
}
