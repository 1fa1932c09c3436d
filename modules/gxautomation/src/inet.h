// The download service behind Drawings.Open's "http://" and "ftp://" names: it binds "WinInet.dll" on
// first use and downloads into new files of the user's temporary folder. Hosts, folders and paths
// come back as strings of any length.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace gxauto {

// "http://host/path" (the scheme in exactly these bytes): the host and the path from its '/'. False
// when WinInet cannot be bound, an argument is null or the text does not have that form.
bool InetParseHttpUrl(const char* url, std::string& host, const char*& path);
// "ftp://host/rest": the host, then the rest split at its last '\\', '/' or ':' into a directory
// (empty when there is none) and the file name.
bool InetParseFtpUrl(const char* url, std::string& host, std::string& directory, const char*& file);

// A new file in the temporary folder named after the last component of `name`: stem.ext, else
// stem(1).ext ... stem(199).ext. S_OK with the open handle and the full path, else E_FAIL.
HRESULT InetCreateTempFile(const char* name, std::string& path, HANDLE& file);
// Each of these fails with E_FAIL, and says why in `why` when given: the name that is not known, the
// server that cannot be reached, the status or the text the server answered, the file that cannot
// be made or written.
// The remote file of an FTP server (anonymous login) into the local path.
HRESULT InetFtpGetFile(const char* server, const char* directory, const char* remoteFile,
                       const char* localPath, std::string* why = nullptr);
// A new temporary file named after the remote file, filled from the server; on failure it is deleted.
HRESULT InetDownloadFtpFile(const char* server, const char* directory, const char* remoteFile,
                            std::string& path, std::string* why = nullptr);
// An HTTP/1.0 GET of the object path into the open file. A status of 400 or more fails: an error page
// is no drawing.
HRESULT InetHttpGet(const char* server, const char* objectPath, HANDLE file, const char* proxy,
                    std::string* why = nullptr);
// A new temporary file named after the object path, filled by InetHttpGet; on failure it is deleted.
HRESULT InetDownloadHttpFile(const char* server, const char* objectPath, std::string& path,
                             std::string* why = nullptr);

// Frees WinInet when it was bound (process detach).
void InetUnbind();

// The splits of the two parsers without the binding, for callers that only look at texts.
bool SplitHttpUrl(std::string_view url, std::string& host, size_t& pathOffset);
bool SplitFtpUrl(std::string_view url, std::string& host, std::string& directory, size_t& fileOffset);

} // namespace gxauto
