// The internet functions that modules bind at run time from "WinInet.dll": HTTP/1.0 GET and FTP
// downloads over POSIX sockets. Declarations and the function-pointer types a module binds by name.
#pragma once

#include <windows.h>

typedef void* HINTERNET;
typedef WORD INTERNET_PORT;

#define INTERNET_OPEN_TYPE_PRECONFIG 0
#define INTERNET_OPEN_TYPE_DIRECT 1
#define INTERNET_OPEN_TYPE_PROXY 3
#define INTERNET_INVALID_PORT_NUMBER 0
#define INTERNET_DEFAULT_FTP_PORT 21
#define INTERNET_DEFAULT_HTTP_PORT 80
#define INTERNET_SERVICE_FTP 1
#define INTERNET_SERVICE_HTTP 3
#define INTERNET_FLAG_RELOAD 0x80000000u
#define INTERNET_FLAG_NO_CACHE_WRITE 0x04000000u
#define FTP_TRANSFER_TYPE_BINARY 0x00000002u
#define HTTP_QUERY_STATUS_CODE 19
#define HTTP_QUERY_FLAG_NUMBER 0x20000000u

#define ERROR_INTERNET_EXTENDED_ERROR 12003L
#define ERROR_INTERNET_INVALID_URL 12005L
#define ERROR_INTERNET_NAME_NOT_RESOLVED 12007L
#define ERROR_INTERNET_INCORRECT_HANDLE_TYPE 12018L
#define ERROR_INTERNET_CANNOT_CONNECT 12029L
#define ERROR_INTERNET_CONNECTION_ABORTED 12030L
#define ERROR_HTTP_INVALID_SERVER_RESPONSE 12152L
#define ERROR_HTTP_REDIRECT_FAILED 12156L

extern "C" {

// A session; the agent name goes into every request. The proxy is recorded and not used.
GX_API HINTERNET InternetOpenA(LPCSTR agent, DWORD accessType, LPCSTR proxy, LPCSTR proxyBypass, DWORD flags);
// A connection to "host" or "host:port" (the port argument, when not 0, wins). An FTP connection logs
// in at once (USER, PASS); an HTTP one connects per request.
GX_API HINTERNET InternetConnectA(HINTERNET session, LPCSTR server, INTERNET_PORT port, LPCSTR user,
                                  LPCSTR password, DWORD service, DWORD flags, DWORD_PTR context);
GX_API HINTERNET HttpOpenRequestA(HINTERNET connection, LPCSTR verb, LPCSTR object, LPCSTR version,
                                  LPCSTR referrer, LPCSTR* acceptTypes, DWORD flags, DWORD_PTR context);
// Sends the request and reads the response head; redirects are followed, at most 5.
GX_API BOOL HttpSendRequestA(HINTERNET request, LPCSTR headers, DWORD headersLength, LPVOID optional,
                             DWORD optionalLength);
// Only HTTP_QUERY_STATUS_CODE, as text or (with HTTP_QUERY_FLAG_NUMBER) as a DWORD.
GX_API BOOL HttpQueryInfoA(HINTERNET request, DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength, LPDWORD index);
// The response body, read until the server closes the connection (a read of 0 bytes).
GX_API BOOL InternetReadFile(HINTERNET file, LPVOID buffer, DWORD size, LPDWORD read);
GX_API BOOL InternetCloseHandle(HINTERNET handle);
// The calling thread's last server reply (after ERROR_INTERNET_EXTENDED_ERROR).
GX_API BOOL InternetGetLastResponseInfoA(LPDWORD error, LPSTR buffer, LPDWORD bufferLength);
GX_API BOOL FtpSetCurrentDirectoryA(HINTERNET connection, LPCSTR directory);
// TYPE I, PASV and RETR of the remote file into the local one.
GX_API BOOL FtpGetFileA(HINTERNET connection, LPCSTR remoteFile, LPCSTR newFile, BOOL failIfExists,
                        DWORD attributes, DWORD flags, DWORD_PTR context);

} // extern "C"

typedef HINTERNET (*PFN_InternetOpenA)(LPCSTR, DWORD, LPCSTR, LPCSTR, DWORD);
typedef HINTERNET (*PFN_InternetConnectA)(HINTERNET, LPCSTR, INTERNET_PORT, LPCSTR, LPCSTR, DWORD, DWORD, DWORD_PTR);
typedef HINTERNET (*PFN_HttpOpenRequestA)(HINTERNET, LPCSTR, LPCSTR, LPCSTR, LPCSTR, LPCSTR*, DWORD, DWORD_PTR);
typedef BOOL (*PFN_HttpSendRequestA)(HINTERNET, LPCSTR, DWORD, LPVOID, DWORD);
typedef BOOL (*PFN_HttpQueryInfoA)(HINTERNET, DWORD, LPVOID, LPDWORD, LPDWORD);
typedef BOOL (*PFN_InternetReadFile)(HINTERNET, LPVOID, DWORD, LPDWORD);
typedef BOOL (*PFN_InternetCloseHandle)(HINTERNET);
typedef BOOL (*PFN_InternetGetLastResponseInfoA)(LPDWORD, LPSTR, LPDWORD);
typedef BOOL (*PFN_FtpSetCurrentDirectoryA)(HINTERNET, LPCSTR);
typedef BOOL (*PFN_FtpGetFileA)(HINTERNET, LPCSTR, LPCSTR, BOOL, DWORD, DWORD, DWORD_PTR);
