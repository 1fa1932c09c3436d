// Reads the input as an FTP server's replies (multi-line ones, PASV answers) and its first line as a
// server name, as the internet stand-in reads them.
#include "fakestream.h"

#include "gx_fuzz.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string host;
    uint16_t port = 0;
    if (gxinet::SplitServer(text.substr(0, text.find('\n')), 21, host, port) && (host.empty() || port == 0))
        gxfuzz::Finding("server name split into an empty host or port 0");

    gxinetfuzz::FakeStream stream(data, size);
    gxinet::Reader reader(stream);
    gxinet::FtpReply reply;
    while (gxinet::ReadFtpReply(reader, reply)) {
        if (reply.code < 0 || reply.code > 999) gxfuzz::Finding("code out of three digits");
        if (reply.text.size() > gxinet::kMaxHead) gxfuzz::Finding("reply past its limit");
        if (gxinet::ParsePasv(reply.text, host, port) && port == 0) gxfuzz::Finding("PASV port 0");
    }
    return 0;
}
