// The protocol side of the internet stand-in, apart from sockets: a buffered reader over a byte
// stream, the HTTP response head, FTP replies and PASV answers, and the split of server names and
// redirect targets. The fuzz targets drive it through a stream of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace gxinet {

// A byte stream: Read answers the bytes read, 0 at its end and -1 on an error.
class Stream {
public:
    virtual ~Stream() = default;
    virtual long Read(char* buffer, size_t size) = 0;
    virtual bool Write(std::string_view bytes) = 0;
};

// The longest line a reader takes: a longer line is an error, so that no peer makes it buffer more.
constexpr size_t kMaxLine = 8192;
// The most bytes of a response head or of one FTP reply.
constexpr size_t kMaxHead = 65536;

class Reader {
public:
    explicit Reader(Stream& stream) : m_stream(stream) {}
    // The next line without its LF (and CR); false at the end, on an error or past kMaxLine.
    bool Line(std::string& line);
    // Up to `size` bytes, the buffered ones first: the count, 0 at the end, -1 on an error.
    long Read(char* out, size_t size);

private:
    bool Fill();
    Stream& m_stream;
    char m_buffer[4096];
    size_t m_pos = 0;
    size_t m_end = 0;
};

struct HttpHead {
    int status = 0;
    std::string location; // the Location header's value, when there is one
};
// The status line ("HTTP/x.y NNN reason") and the headers up to the empty line.
bool ReadHttpHead(Reader& reader, HttpHead& head);
// Whether a status sends the client elsewhere (301, 302, 303, 307, 308).
bool IsRedirect(int status);

struct FtpReply {
    int code = 0;
    std::string text; // every line of the reply, each ending in "\r\n"
};
// One reply: "NNN text", or "NNN-text" continued up to a line starting "NNN ".
bool ReadFtpReply(Reader& reader, FtpReply& reply);
// The address of a "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)" answer.
bool ParsePasv(std::string_view text, std::string& host, uint16_t& port);

// "host" or "host:port" (port 1..65535); `defaultPort` when there is none.
bool SplitServer(std::string_view server, uint16_t defaultPort, std::string& host, uint16_t& port);
// A redirect target: "http://server/path" (path "/" when absent) or a path on the same server
// (server left as it is). False for other schemes and empty targets.
bool ResolveRedirect(std::string_view location, std::string& server, std::string& path);

} // namespace gxinet
