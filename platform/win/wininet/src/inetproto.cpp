#include "inetproto.h"

#include <algorithm>
#include <cstring>

namespace gxinet {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool ThreeDigits(std::string_view s, int& value) {
    if (s.size() < 3 || !IsDigit(s[0]) || !IsDigit(s[1]) || !IsDigit(s[2])) return false;
    value = (s[0] - '0') * 100 + (s[1] - '0') * 10 + (s[2] - '0');
    return true;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char a = s[i], b = prefix[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

} // namespace

bool Reader::Fill() {
    m_pos = 0;
    m_end = 0;
    const long n = m_stream.Read(m_buffer, sizeof m_buffer);
    if (n <= 0) return false;
    m_end = static_cast<size_t>(n);
    return true;
}

bool Reader::Line(std::string& line) {
    line.clear();
    for (;;) {
        if (m_pos == m_end && !Fill()) return false;
        const char* start = m_buffer + m_pos;
        const void* lf = std::memchr(start, '\n', m_end - m_pos);
        const size_t take = lf ? static_cast<size_t>(static_cast<const char*>(lf) - start) : m_end - m_pos;
        if (line.size() + take > kMaxLine) return false;
        line.append(start, take);
        m_pos += take;
        if (lf) {
            ++m_pos;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return true;
        }
    }
}

long Reader::Read(char* out, size_t size) {
    if (size == 0) return 0;
    if (m_pos < m_end) {
        const size_t n = std::min(size, m_end - m_pos);
        std::memcpy(out, m_buffer + m_pos, n);
        m_pos += n;
        return static_cast<long>(n);
    }
    return m_stream.Read(out, size);
}

bool ReadHttpHead(Reader& reader, HttpHead& head) {
    head = HttpHead{};
    std::string line;
    if (!reader.Line(line) || !StartsWithNoCase(line, "HTTP/")) return false;
    const size_t space = line.find(' ');
    if (space == std::string::npos) return false;
    std::string_view rest = Trim(std::string_view(line).substr(space + 1));
    if (!ThreeDigits(rest, head.status) || (rest.size() > 3 && rest[3] != ' ')) return false;
    size_t total = line.size();
    for (;;) {
        if (!reader.Line(line)) return false;
        total += line.size() + 2;
        if (total > kMaxHead) return false;
        if (line.empty()) return true;
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        if (colon == 8 && StartsWithNoCase(line, "location"))
            head.location = std::string(Trim(std::string_view(line).substr(colon + 1)));
    }
}

bool IsRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool ReadFtpReply(Reader& reader, FtpReply& reply) {
    reply = FtpReply{};
    std::string line;
    if (!reader.Line(line) || !ThreeDigits(line, reply.code)) return false;
    reply.text = line + "\r\n";
    if (line.size() < 4 || line[3] != '-') return true;
    // A multi-line reply ends at a line of the same code followed by a space.
    const std::string end = line.substr(0, 3) + ' ';
    for (;;) {
        if (!reader.Line(line)) return false;
        if (reply.text.size() + line.size() + 2 > kMaxHead) return false;
        reply.text += line + "\r\n";
        if (line.compare(0, 4, end) == 0) return true;
    }
}

bool ParsePasv(std::string_view text, std::string& host, uint16_t& port) {
    // The six numbers follow the first digit after the code.
    size_t i = text.size() > 3 ? 3 : text.size();
    while (i < text.size() && !IsDigit(text[i]))
        ++i;
    unsigned values[6];
    for (int k = 0; k < 6; ++k) {
        if (i >= text.size() || !IsDigit(text[i])) return false;
        unsigned v = 0;
        for (int digits = 0; i < text.size() && IsDigit(text[i]); ++i, ++digits) {
            if (digits == 3) return false;
            v = v * 10 + static_cast<unsigned>(text[i] - '0');
        }
        if (v > 255) return false;
        values[k] = v;
        if (k < 5) {
            if (i >= text.size() || text[i] != ',') return false;
            ++i;
        }
    }
    host = std::to_string(values[0]) + '.' + std::to_string(values[1]) + '.' + std::to_string(values[2]) + '.' +
           std::to_string(values[3]);
    port = static_cast<uint16_t>(values[4] * 256 + values[5]);
    return port != 0;
}

bool SplitServer(std::string_view server, uint16_t defaultPort, std::string& host, uint16_t& port) {
    const size_t colon = server.rfind(':');
    if (colon == std::string_view::npos) {
        host = std::string(server);
        port = defaultPort;
        return !host.empty();
    }
    std::string_view digits = server.substr(colon + 1);
    if (digits.empty() || digits.size() > 5) return false;
    unsigned v = 0;
    for (char c : digits) {
        if (!IsDigit(c)) return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    if (v == 0 || v > 65535) return false;
    host = std::string(server.substr(0, colon));
    port = static_cast<uint16_t>(v);
    return !host.empty();
}

bool ResolveRedirect(std::string_view location, std::string& server, std::string& path) {
    if (location.empty()) return false;
    if (location.front() == '/') {
        path = std::string(location);
        return true;
    }
    if (!StartsWithNoCase(location, "http://")) return false;
    location.remove_prefix(7);
    const size_t slash = location.find('/');
    std::string_view host = location.substr(0, slash);
    if (host.empty()) return false;
    server = std::string(host);
    path = slash == std::string_view::npos ? std::string("/") : std::string(location.substr(slash));
    return true;
}

} // namespace gxinet
