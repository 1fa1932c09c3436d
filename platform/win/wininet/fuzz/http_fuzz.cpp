// Reads the input as an HTTP server's answers: response heads, redirect targets and a body read to
// the end, as the internet stand-in reads them. The reader must never hold a line past its limit.
#include "fakestream.h"

#include "gx_fuzz.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gxinetfuzz::FakeStream stream(data, size);
    gxinet::Reader reader(stream);
    std::string server = "127.0.0.1:8000";
    // A head, then redirects as the client follows them (at most 5), then the body.
    for (int i = 0; i < 6; ++i) {
        gxinet::HttpHead head;
        if (!gxinet::ReadHttpHead(reader, head)) return 0;
        if (head.status < 0 || head.status > 999) gxfuzz::Finding("status out of three digits");
        if (!gxinet::IsRedirect(head.status)) break;
        std::string path;
        if (!gxinet::ResolveRedirect(head.location, server, path)) break;
        if (path.empty() || path.front() != '/') gxfuzz::Finding("redirect path without '/'", path);
    }
    char block[128];
    size_t total = 0;
    for (long n; (n = reader.Read(block, sizeof block)) > 0;)
        total += static_cast<size_t>(n);
    if (total > size) gxfuzz::Finding("more body than input");
    return 0;
}
