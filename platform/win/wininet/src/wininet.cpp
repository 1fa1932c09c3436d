// The internet functions over POSIX sockets. Handles are heap objects known to a live set, so a
// stale or foreign handle is refused rather than followed.
#include "gxwin.h"
#include "inetproto.h"

#include <wininet.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <unordered_set>

namespace {

constexpr int kMaxRedirects = 5;
constexpr int kTimeoutSeconds = 30;

// A connected socket, closed with the object.
class Socket final : public gxinet::Stream {
public:
    explicit Socket(int fd) : m_fd(fd) {}
    ~Socket() override { ::close(m_fd); }
    long Read(char* buffer, size_t size) override {
        for (;;) {
            const ssize_t n = ::recv(m_fd, buffer, size, 0);
            if (n < 0 && errno == EINTR) continue;
            return n < 0 ? -1 : static_cast<long>(n);
        }
    }
    bool Write(std::string_view bytes) override {
        while (!bytes.empty()) {
            const ssize_t n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<size_t>(n));
        }
        return true;
    }

    int Fd() const { return m_fd; }

private:
    int m_fd;
};

// A stream socket with the timeouts set, connected to the address; -1 when it cannot be.
int ConnectTo(const sockaddr* address, socklen_t size) {
    const int fd = ::socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    timeval timeout{kTimeoutSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    if (::connect(fd, address, size) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A socket connected to the given port of the host at the other end of `control`, or null with the
// error set. A passive reply's address is not followed: a server could name any host to the client.
std::unique_ptr<Socket> ConnectToPeer(const Socket& control, uint16_t port) {
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    if (::getpeername(control.Fd(), reinterpret_cast<sockaddr*>(&peer), &size) != 0) {
        SetLastError(ERROR_INTERNET_CANNOT_CONNECT);
        return nullptr;
    }
    if (peer.ss_family == AF_INET) {
        reinterpret_cast<sockaddr_in*>(&peer)->sin_port = htons(port);
    } else if (peer.ss_family == AF_INET6) {
        reinterpret_cast<sockaddr_in6*>(&peer)->sin6_port = htons(port);
    } else {
        SetLastError(ERROR_INTERNET_CANNOT_CONNECT);
        return nullptr;
    }
    const int fd = ConnectTo(reinterpret_cast<const sockaddr*>(&peer), size);
    if (fd < 0) {
        SetLastError(ERROR_INTERNET_CANNOT_CONNECT);
        return nullptr;
    }
    return std::make_unique<Socket>(fd);
}

// A socket connected to host:port, or null with the error set.
std::unique_ptr<Socket> Connect(const std::string& host, uint16_t port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) {
        SetLastError(ERROR_INTERNET_NAME_NOT_RESOLVED);
        return nullptr;
    }
    int fd = -1;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next)
        fd = ConnectTo(a->ai_addr, a->ai_addrlen);
    ::freeaddrinfo(found);
    if (fd < 0) {
        SetLastError(ERROR_INTERNET_CANNOT_CONNECT);
        return nullptr;
    }
    return std::make_unique<Socket>(fd);
}

enum class Kind { Session, Http, Ftp, Request };

struct Object {
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    Kind kind;
};

struct Session : Object {
    Session() : Object(Kind::Session) {}
    std::string agent;
};

struct HttpConnection : Object {
    HttpConnection() : Object(Kind::Http) {}
    std::string agent;
    std::string server; // "host" or "host:port"
};

struct FtpConnection : Object {
    FtpConnection() : Object(Kind::Ftp) {}
    std::string host;
    std::unique_ptr<Socket> control;
    std::unique_ptr<gxinet::Reader> reader;
};

struct Request : Object {
    Request() : Object(Kind::Request) {}
    std::string agent;
    std::string server;
    std::string path;
    int status = 0;
    std::unique_ptr<Socket> socket;
    std::unique_ptr<gxinet::Reader> reader;
};

struct Live {
    std::mutex mutex;
    std::unordered_set<Object*> objects;
};

// Never destroyed: modules close their handles from static destructors.
Live& GetLive() {
    static Live* live = new Live;
    return *live;
}

HINTERNET Register(Object* object) {
    Live& live = GetLive();
    std::lock_guard lock(live.mutex);
    live.objects.insert(object);
    return object;
}

// The live object behind a handle, of the kind asked for; null with the error set otherwise.
template <class T>
T* Find(HINTERNET handle, Kind kind) {
    Live& live = GetLive();
    std::lock_guard lock(live.mutex);
    auto* object = static_cast<Object*>(handle);
    if (!handle || !live.objects.count(object)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (object->kind != kind) {
        SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
        return nullptr;
    }
    return static_cast<T*>(object);
}

thread_local std::string t_lastResponse;

// Sends an FTP command and reads its reply; false when the exchange fails or the reply's code is not
// in [low, high], with the reply kept for InternetGetLastResponseInfoA.
bool FtpCommand(FtpConnection& ftp, const std::string& command, int low, int high, gxinet::FtpReply* out = nullptr) {
    gxinet::FtpReply reply;
    if (!command.empty() && !ftp.control->Write(command + "\r\n")) {
        SetLastError(ERROR_INTERNET_CONNECTION_ABORTED);
        return false;
    }
    if (!gxinet::ReadFtpReply(*ftp.reader, reply)) {
        SetLastError(ERROR_INTERNET_CONNECTION_ABORTED);
        return false;
    }
    t_lastResponse = reply.text;
    if (out) *out = reply;
    if (reply.code < low || reply.code > high) {
        SetLastError(ERROR_INTERNET_EXTENDED_ERROR);
        return false;
    }
    return true;
}

bool ValidName(LPCSTR text) {
    return text && *text && !std::strpbrk(text, "\r\n");
}

// Opens the connection of the request at its server and path and reads the response head.
bool SendOnce(Request& request) {
    std::string host;
    uint16_t port = 0;
    if (!gxinet::SplitServer(request.server, INTERNET_DEFAULT_HTTP_PORT, host, port)) {
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return false;
    }
    request.reader.reset();
    request.socket = Connect(host, port);
    if (!request.socket) return false;
    std::string head = "GET " + request.path + " HTTP/1.0\r\nHost: " + request.server + "\r\n";
    if (!request.agent.empty()) head += "User-Agent: " + request.agent + "\r\n";
    head += "\r\n";
    if (!request.socket->Write(head)) {
        SetLastError(ERROR_INTERNET_CONNECTION_ABORTED);
        return false;
    }
    request.reader = std::make_unique<gxinet::Reader>(*request.socket);
    return true;
}

} // namespace

extern "C" {

HINTERNET InternetOpenA(LPCSTR agent, DWORD, LPCSTR, LPCSTR, DWORD) {
    auto* session = new Session;
    if (agent && !std::strpbrk(agent, "\r\n")) session->agent = agent;
    return Register(session);
}

HINTERNET InternetConnectA(HINTERNET sessionHandle, LPCSTR server, INTERNET_PORT port, LPCSTR user,
                           LPCSTR password, DWORD service, DWORD, DWORD_PTR) {
    auto* session = Find<Session>(sessionHandle, Kind::Session);
    if (!session) return nullptr;
    if (!ValidName(server)) {
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return nullptr;
    }
    std::string name = server;
    if (port != INTERNET_INVALID_PORT_NUMBER) {
        std::string host;
        uint16_t ignored = 0;
        if (gxinet::SplitServer(name, 1, host, ignored)) name = host;
        name += ':' + std::to_string(port);
    }
    if (service == INTERNET_SERVICE_HTTP) {
        auto* http = new HttpConnection;
        http->agent = session->agent;
        http->server = name;
        return Register(http);
    }
    if (service != INTERNET_SERVICE_FTP) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string host;
    uint16_t ftpPort = 0;
    if (!gxinet::SplitServer(name, INTERNET_DEFAULT_FTP_PORT, host, ftpPort)) {
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return nullptr;
    }
    auto ftp = std::make_unique<FtpConnection>();
    ftp->host = host;
    ftp->control = Connect(host, ftpPort);
    if (!ftp->control) return nullptr;
    ftp->reader = std::make_unique<gxinet::Reader>(*ftp->control);
    const std::string login = user && *user ? user : "anonymous";
    const std::string pass = password ? password : "";
    if (login.find_first_of("\r\n") != std::string::npos || pass.find_first_of("\r\n") != std::string::npos) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    gxinet::FtpReply reply;
    if (!FtpCommand(*ftp, "", 200, 299)) return nullptr;
    if (!FtpCommand(*ftp, "USER " + login, 200, 399, &reply)) return nullptr;
    if (reply.code >= 300 && !FtpCommand(*ftp, "PASS " + pass, 200, 299)) return nullptr;
    return Register(ftp.release());
}

HINTERNET HttpOpenRequestA(HINTERNET connection, LPCSTR verb, LPCSTR object, LPCSTR, LPCSTR, LPCSTR*, DWORD,
                           DWORD_PTR) {
    auto* http = Find<HttpConnection>(connection, Kind::Http);
    if (!http) return nullptr;
    // Only GET is served.
    if ((verb && *verb && std::strcmp(verb, "GET") != 0) || (object && std::strpbrk(object, "\r\n "))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* request = new Request;
    request->agent = http->agent;
    request->server = http->server;
    request->path = object && *object ? object : "/";
    if (request->path.front() != '/') request->path.insert(0, 1, '/');
    return Register(request);
}

BOOL HttpSendRequestA(HINTERNET handle, LPCSTR, DWORD, LPVOID, DWORD) {
    auto* request = Find<Request>(handle, Kind::Request);
    if (!request) return FALSE;
    for (int redirects = 0;; ++redirects) {
        if (!SendOnce(*request)) return FALSE;
        gxinet::HttpHead head;
        if (!gxinet::ReadHttpHead(*request->reader, head)) {
            SetLastError(ERROR_HTTP_INVALID_SERVER_RESPONSE);
            return FALSE;
        }
        request->status = head.status;
        if (!gxinet::IsRedirect(head.status) || head.location.empty()) return TRUE;
        if (redirects == kMaxRedirects) {
            SetLastError(ERROR_HTTP_REDIRECT_FAILED);
            return FALSE;
        }
        std::string path;
        if (!gxinet::ResolveRedirect(head.location, request->server, path) ||
            path.find_first_of("\r\n ") != std::string::npos) {
            SetLastError(ERROR_HTTP_REDIRECT_FAILED);
            return FALSE;
        }
        request->path = path;
    }
}

BOOL HttpQueryInfoA(HINTERNET handle, DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength, LPDWORD) {
    auto* request = Find<Request>(handle, Kind::Request);
    if (!request) return FALSE;
    if ((infoLevel & 0xFFFF) != HTTP_QUERY_STATUS_CODE || !bufferLength || request->status == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (infoLevel & HTTP_QUERY_FLAG_NUMBER) {
        if (*bufferLength < sizeof(DWORD) || !buffer) {
            *bufferLength = sizeof(DWORD);
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        const DWORD status = static_cast<DWORD>(request->status);
        std::memcpy(buffer, &status, sizeof status);
        *bufferLength = sizeof status;
        return TRUE;
    }
    const std::string text = std::to_string(request->status);
    if (*bufferLength < text.size() + 1 || !buffer) {
        *bufferLength = static_cast<DWORD>(text.size() + 1);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    *bufferLength = static_cast<DWORD>(text.size());
    return TRUE;
}

BOOL InternetReadFile(HINTERNET handle, LPVOID buffer, DWORD size, LPDWORD read) {
    if (read) *read = 0;
    auto* request = Find<Request>(handle, Kind::Request);
    if (!request) return FALSE;
    if (!read || (!buffer && size) || !request->reader) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const long n = request->reader->Read(static_cast<char*>(buffer), size);
    if (n < 0) {
        SetLastError(ERROR_INTERNET_CONNECTION_ABORTED);
        return FALSE;
    }
    *read = static_cast<DWORD>(n);
    return TRUE;
}

BOOL InternetCloseHandle(HINTERNET handle) {
    Object* object = static_cast<Object*>(handle);
    {
        Live& live = GetLive();
        std::lock_guard lock(live.mutex);
        if (!handle || !live.objects.erase(object)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
    }
    if (object->kind == Kind::Ftp) {
        auto* ftp = static_cast<FtpConnection*>(object);
        ftp->control->Write("QUIT\r\n");
    }
    delete object;
    return TRUE;
}

BOOL InternetGetLastResponseInfoA(LPDWORD error, LPSTR buffer, LPDWORD bufferLength) {
    if (!bufferLength) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (error) *error = 0;
    const std::string& text = t_lastResponse;
    if (!buffer || *bufferLength < text.size() + 1) {
        *bufferLength = static_cast<DWORD>(text.size() + 1);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    *bufferLength = static_cast<DWORD>(text.size());
    return TRUE;
}

BOOL FtpSetCurrentDirectoryA(HINTERNET connection, LPCSTR directory) {
    auto* ftp = Find<FtpConnection>(connection, Kind::Ftp);
    if (!ftp) return FALSE;
    if (!ValidName(directory)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return FtpCommand(*ftp, std::string("CWD ") + directory, 200, 299);
}

BOOL FtpGetFileA(HINTERNET connection, LPCSTR remoteFile, LPCSTR newFile, BOOL failIfExists, DWORD, DWORD,
                 DWORD_PTR) {
    auto* ftp = Find<FtpConnection>(connection, Kind::Ftp);
    if (!ftp) return FALSE;
    if (!ValidName(remoteFile) || !newFile || !*newFile) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    gxinet::FtpReply reply;
    if (!FtpCommand(*ftp, "TYPE I", 200, 299)) return FALSE;
    if (!FtpCommand(*ftp, "PASV", 227, 227, &reply)) return FALSE;
    std::string dataHost;
    uint16_t dataPort = 0;
    if (!gxinet::ParsePasv(reply.text, dataHost, dataPort)) {
        SetLastError(ERROR_INTERNET_EXTENDED_ERROR);
        return FALSE;
    }
    // The data channel goes to the control connection's own host, at the port the reply names.
    auto data = ConnectToPeer(*ftp->control, dataPort);
    if (!data) return FALSE;
    if (!FtpCommand(*ftp, std::string("RETR ") + remoteFile, 100, 199)) return FALSE;
    const int fd = gx::OpenFileDescriptor(newFile, O_WRONLY | O_CREAT | (failIfExists ? O_EXCL : O_TRUNC), 0644);
    if (fd < 0) {
        SetLastError(errno == EEXIST ? ERROR_FILE_EXISTS : ERROR_ACCESS_DENIED);
        return FALSE;
    }
    char buffer[8192];
    bool ok = true;
    for (;;) {
        const long n = data->Read(buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0 || ::write(fd, buffer, static_cast<size_t>(n)) != n) {
            ok = false;
            break;
        }
    }
    ::close(fd);
    data.reset();
    if (!ok) {
        SetLastError(ERROR_INTERNET_CONNECTION_ABORTED);
        return FALSE;
    }
    return FtpCommand(*ftp, "", 200, 299);
}

} // extern "C"
