/*
 * Fetches files over HTTP and anonymous FTP into temporary files, using WinInet loaded at run time
 * on first need. One process-wide table holds the module and its functions; Bind fills it
 * completely or leaves it empty, and the parsers, the temporary file maker and the transfers call
 * it before anything else. A caller splits a URL with a parse function and hands the pieces to a
 * download function, which makes the temporary file, runs the transfer and deletes the file if
 * that fails. The transfers explain a failure in words through an optional string.
 */
#include "inet.h"

#include <wininet.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace gxauto {

namespace {

// The bound WinInet: the module and its ten functions, looked up in this order.
struct InetService {
    // Set only once every lookup has succeeded, so true means that all the pointers below can be
    // called.
    bool loaded = false;
    HMODULE module = nullptr;
    PFN_FtpGetFileA FtpGetFile = nullptr;
    PFN_FtpSetCurrentDirectoryA FtpSetCurrentDirectory = nullptr;
    PFN_HttpQueryInfoA HttpQueryInfo = nullptr;
    PFN_HttpSendRequestA HttpSendRequest = nullptr;
    PFN_InternetCloseHandle InternetCloseHandle = nullptr;
    PFN_InternetGetLastResponseInfoA InternetGetLastResponseInfo = nullptr;
    PFN_InternetReadFile InternetReadFile = nullptr;
    PFN_HttpOpenRequestA HttpOpenRequest = nullptr;
    PFN_InternetConnectA InternetConnect = nullptr;
    PFN_InternetOpenA InternetOpen = nullptr;
};

InetService g_inet;

constexpr const char* kAgent = "ZEMOGX";
constexpr const char* kAnonymousPassword = "guest@localhost";

// Needs g_inet.module to be loaded already. A missing export leaves the pointer null and returns
// false, which stops the chain of lookups in Bind.
template <class F>
bool Lookup(F& fn, const char* name) {
    fn = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(g_inet.module, name)));
    return fn != nullptr;
}

bool Bind() {
    if (g_inet.loaded) return true;
    g_inet.module = LoadLibraryA("WinInet.dll");
    if (!g_inet.module) return false;
    InetService& s = g_inet;
    if (Lookup(s.FtpGetFile, "FtpGetFileA") && Lookup(s.FtpSetCurrentDirectory, "FtpSetCurrentDirectoryA") &&
        Lookup(s.HttpQueryInfo, "HttpQueryInfoA") && Lookup(s.HttpSendRequest, "HttpSendRequestA") &&
        Lookup(s.InternetCloseHandle, "InternetCloseHandle") &&
        Lookup(s.InternetGetLastResponseInfo, "InternetGetLastResponseInfoA") &&
        Lookup(s.InternetReadFile, "InternetReadFile") && Lookup(s.HttpOpenRequest, "HttpOpenRequestA") &&
        Lookup(s.InternetConnect, "InternetConnectA") && Lookup(s.InternetOpen, "InternetOpenA")) {
        s.loaded = true;
        return true;
    }
    // One missing function undoes the whole binding, so no half-filled table remains and a later
    // call starts again from LoadLibraryA.
    InetUnbind();
    return false;
}

// Closes an internet handle when there is one.
void Close(HINTERNET handle) {
    if (handle) g_inet.InternetCloseHandle(handle);
}

// Why the last internet call failed, in words; an FTP server's refusal in its own.
std::string LastFailure(const char* server) {
    // Reads the thread's last error, so this must be called straight after the failed call, before
    // a closing handle or another system call can replace the code.
    switch (GetLastError()) {
    case ERROR_INTERNET_NAME_NOT_RESOLVED:
        return std::string("the name of ") + server + " is not known";
    case ERROR_INTERNET_CANNOT_CONNECT:
        return std::string(server) + " cannot be reached: no server answers there";
    case ERROR_INTERNET_CONNECTION_ABORTED:
        return std::string("the connection to ") + server + " broke off";
    case ERROR_INTERNET_INVALID_URL:
        return "the address is not valid";
    case ERROR_HTTP_INVALID_SERVER_RESPONSE:
        return "the server's answer is no HTTP answer";
    case ERROR_HTTP_REDIRECT_FAILED:
        return "the server sent it elsewhere, and that failed";
    case ERROR_INTERNET_EXTENDED_ERROR: {
        // The library keeps the server's reply apart from the error code. Its line end is cut off
        // to fit the quotes: "550 No such file\r\n" becomes "550 No such file".
        char text[260] = "";
        DWORD error = 0, size = sizeof text;
        g_inet.InternetGetLastResponseInfo(&error, text, &size);
        std::string answer(text, strnlen(text, sizeof text));
        while (!answer.empty() && (answer.back() == '\r' || answer.back() == '\n'))
            answer.pop_back();
        return "the server answered \"" + answer + "\"";
    }
    default:
        return "error " + std::to_string(GetLastError());
    }
}

void Say(std::string* why, const std::string& text) {
    if (why) *why = text;
}

} // namespace

// The table is emptied before the library is freed, so no pointer into the unloaded module stays
// behind. Calling it with nothing bound does nothing. Internet handles must be closed first,
// because closing them needs the table.
void InetUnbind() {
    HMODULE module = g_inet.module;
    g_inet = InetService{};
    if (module) FreeLibrary(module);
}

bool SplitHttpUrl(std::string_view url, std::string& host, size_t& pathOffset) {
    constexpr std::string_view scheme = "http://";
    if (url.substr(0, scheme.size()) != scheme) return false;
    const size_t slash = url.find('/', scheme.size());
    if (slash == std::string_view::npos) return false;
    host = std::string(url.substr(scheme.size(), slash - scheme.size()));
    pathOffset = slash;
    return true;
}

bool SplitFtpUrl(std::string_view url, std::string& host, std::string& directory, size_t& fileOffset) {
    constexpr std::string_view scheme = "ftp://";
    if (url.substr(0, scheme.size()) != scheme) return false;
    const size_t slash = url.find('/', scheme.size());
    if (slash == std::string_view::npos) return false;
    host = std::string(url.substr(scheme.size(), slash - scheme.size()));
    const std::string_view rest = url.substr(slash + 1);
    const size_t split = rest.find_last_of("\\/:");
    if (split == std::string_view::npos) {
        directory.clear();
        fileOffset = slash + 1;
    } else {
        directory = std::string(rest.substr(0, split));
        fileOffset = slash + 1 + split + 1;
    }
    return true;
}

// Also answers false when WinInet cannot be bound, so false does not prove the URL wrong. The path
// points into the caller's string and lives only as long as that does.
bool InetParseHttpUrl(const char* url, std::string& host, const char*& path) {
    size_t offset = 0;
    if (!Bind() || !url || !SplitHttpUrl(url, host, offset)) return false;
    path = url + offset;
    return true;
}

bool InetParseFtpUrl(const char* url, std::string& host, std::string& directory, const char*& file) {
    size_t offset = 0;
    if (!Bind() || !url || !SplitFtpUrl(url, host, directory, offset)) return false;
    file = url + offset;
    return true;
}

// On success the caller owns the open handle and must close it. On failure the path is empty and
// the handle is INVALID_HANDLE_VALUE.
HRESULT InetCreateTempFile(const char* name, std::string& path, HANDLE& file) {
    file = INVALID_HANDLE_VALUE;
    if (!Bind() || !name) return E_FAIL;
    const DWORD needed = GetTempPathA(0, nullptr);
    if (needed == 0) return E_FAIL;
    // The first call counts the terminating null and the second does not, so a length that reaches
    // the needed size means the folder did not fit.
    std::string folder(needed, '\0');
    const DWORD length = GetTempPathA(needed, folder.data());
    if (length == 0 || length >= needed) return E_FAIL;
    folder.resize(length);

    // Only the last piece of the name is used. "pub/a.zip" gives stem "a" and extension ".zip",
    // tried as "a.zip", "a(1).zip" and so on up to "a(199).zip".
    std::string_view last(name);
    if (const size_t split = last.find_last_of("\\/:"); split != std::string_view::npos) last.remove_prefix(split + 1);
    const size_t dot = last.rfind('.');
    const std::string stem(last.substr(0, dot));
    const std::string ext = dot == std::string_view::npos ? "." : std::string(last.substr(dot));
    for (int i = 0; i < 200; ++i) {
        path = folder + stem + (i == 0 ? std::string() : "(" + std::to_string(i) + ")") + ext;
        // CREATE_NEW tests and creates in one step, so an existing file is never overwritten and
        // two callers cannot get the same name.
        file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) return S_OK;
        // Only a name already taken is worth another number; any other error would come back for
        // each of them.
        if (GetLastError() != ERROR_FILE_EXISTS) break;
    }
    path.clear();
    return E_FAIL;
}

HRESULT InetFtpGetFile(const char* server, const char* directory, const char* remoteFile,
                       const char* localPath, std::string* why) {
    if (!Bind()) {
        Say(why, "the internet library cannot be loaded");
        return E_FAIL;
    }
    // A direct session: a proxy configured on the machine is not used.
    HINTERNET session = g_inet.InternetOpen(kAgent, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    if (!session) {
        Say(why, LastFailure(server));
        return E_FAIL;
    }
    HRESULT hr = E_FAIL;
    // The invalid port number makes WinInet use the default port of the service.
    HINTERNET connection = g_inet.InternetConnect(session, server, INTERNET_INVALID_PORT_NUMBER, "anonymous",
                                                  kAnonymousPassword, INTERNET_SERVICE_FTP, 0, 0);
    // With no directory the file is taken from where the login lands. FALSE lets the transfer
    // overwrite an existing local file, which InetDownloadFtpFile relies on, having created it
    // empty.
    if (connection && (!directory || !*directory || g_inet.FtpSetCurrentDirectory(connection, directory)) &&
        g_inet.FtpGetFile(connection, remoteFile, localPath, FALSE, FILE_ATTRIBUTE_NORMAL,
                          INTERNET_FLAG_RELOAD | FTP_TRANSFER_TYPE_BINARY, 0))
        hr = S_OK;
    // The server's text, when it refused, is the reason (fetching it also consumes the library's record).
    if (FAILED(hr)) Say(why, LastFailure(server));
    // Closed from the inside out, and only after the reason was read, since closing may change the
    // last error. Close accepts the null connection of a failed connect.
    Close(connection);
    Close(session);
    return hr;
}

HRESULT InetDownloadFtpFile(const char* server, const char* directory, const char* remoteFile,
                            std::string& path, std::string* why) {
    HANDLE file = INVALID_HANDLE_VALUE;
    if (FAILED(InetCreateTempFile(remoteFile, path, file))) {
        Say(why, "no temporary file can be made for it");
        return E_FAIL;
    }
    // The file was opened without sharing, so it must be closed before WinInet can open it by
    // path. The empty file stays to hold the name.
    CloseHandle(file);
    const HRESULT hr = InetFtpGetFile(server, directory, remoteFile, path.c_str(), why);
    if (FAILED(hr)) DeleteFileA(path.c_str());
    return hr;
}

// Writes the body to a handle that the caller opened and still has to close. A null proxy means a
// direct connection. After a failure the file may hold part of the body.
HRESULT InetHttpGet(const char* server, const char* objectPath, HANDLE file, const char* proxy,
                    std::string* why) {
    if (!Bind()) {
        Say(why, "the internet library cannot be loaded");
        return E_FAIL;
    }
    HINTERNET session = proxy ? g_inet.InternetOpen(kAgent, INTERNET_OPEN_TYPE_PROXY, proxy, nullptr, 0)
                              : g_inet.InternetOpen(kAgent, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    if (!session) {
        Say(why, LastFailure(server));
        return E_FAIL;
    }
    HRESULT hr = E_FAIL;
    HINTERNET request = nullptr;
    HINTERNET connection = g_inet.InternetConnect(session, server, INTERNET_INVALID_PORT_NUMBER, "", "",
                                                  INTERNET_SERVICE_HTTP, 0, 0);
    if (connection)
        request = g_inet.HttpOpenRequest(connection, "GET", objectPath, "HTTP/1.0", "", nullptr,
                                         INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0);
    // HTTP_QUERY_FLAG_NUMBER has the status written as a DWORD instead of text, so the size passed
    // is that of the number.
    DWORD status = 0, size = sizeof status;
    if (!request || !g_inet.HttpSendRequest(request, nullptr, 0, nullptr, 0) ||
        !g_inet.HttpQueryInfo(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size,
                              nullptr)) {
        Say(why, LastFailure(server));
    } else if (status >= 400) {
        Say(why, "the server answered with status " + std::to_string(status));
    } else {
        char block[128];
        for (;;) {
            DWORD read = 0, written = 0;
            if (!g_inet.InternetReadFile(request, block, sizeof block, &read)) {
                Say(why, LastFailure(server));
                break;
            }
            // A successful read of no bytes marks the end of the body, and this is the only way to
            // S_OK.
            if (read == 0) {
                hr = S_OK;
                break;
            }
            // A short write counts as a failure, so a full disk cannot pass for a complete file.
            if (!WriteFile(file, block, read, &written, nullptr) || written != read) {
                Say(why, "the temporary file cannot be written");
                break;
            }
        }
    }
    Close(request);
    Close(connection);
    Close(session);
    return hr;
}

HRESULT InetDownloadHttpFile(const char* server, const char* objectPath, std::string& path,
                             std::string* why) {
    HANDLE file = INVALID_HANDLE_VALUE;
    if (FAILED(InetCreateTempFile(objectPath, path, file))) {
        Say(why, "no temporary file can be made for it");
        return E_FAIL;
    }
    const HRESULT hr = InetHttpGet(server, objectPath, file, nullptr, why);
    // Closed before the deletion, which would fail while this unshared handle is open. After a
    // failed transfer the path still names the deleted file, so callers must go by the result.
    CloseHandle(file);
    if (FAILED(hr)) DeleteFileA(path.c_str());
    return hr;
}

} // namespace gxauto
