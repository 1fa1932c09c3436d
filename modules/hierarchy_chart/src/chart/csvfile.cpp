// The comma-separated reader and writer.
#include "csvfile.h"

#include <cerrno>
#include <cstring>

namespace hierarchy_chart {

// Reads and writes comma-separated records through a C stream, handing each one read to a visitor
// and taking each one to write from a filler. Open resets the state and, for reading, has Sniff
// run the file through Utf8Scan, which tracks how many continuation bytes are due and the range
// the next must lie in. ReadAll then repeats ReadRecord, which draws characters through Get and
// Peek from the buffer that Fill keeps supplied. WriteAll quotes fields by the same rules the
// reader undoes. The first write error is held until Close answers it.
void Utf8Scan::Feed(unsigned char c) {
    if (!m_valid) return;
    if (m_need > 0) {
        if (c < m_low || c > m_high) {
            m_valid = false;
            return;
        }
        // The narrowed range holds for the second byte only: E0 takes A0-BF next and then 80-BF,
        // so E0 80 80 is refused.
        m_low = 0x80;
        m_high = 0xBF;
        --m_need;
        return;
    }
    if (c < 0x80) return;
    m_nonAscii = true;
    if (c >= 0xC2 && c <= 0xDF) {
        m_need = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
        m_need = 2;
        if (c == 0xE0) m_low = 0xA0;  // no overlong form
        if (c == 0xED) m_high = 0x9F; // no surrogate
    } else if (c >= 0xF0 && c <= 0xF4) {
        m_need = 3;
        if (c == 0xF0) m_low = 0x90;
        if (c == 0xF4) m_high = 0x8F; // nothing above U+10FFFF
    } else {
        m_valid = false;
    }
}

// Fields lie end to end in one string with their end offsets beside them: "ab", "" and "c" give
// abc and 2, 2, 3. A view from Field is good only until the next Append or Clear.
void CsvRecord::Append(std::string_view field) {
    m_text.append(field);
    m_ends.push_back(uint32_t(m_text.size()));
}

std::string_view CsvRecord::Field(size_t index) const {
    if (index >= m_ends.size()) throw IndexError();
    const uint32_t begin = index ? m_ends[index - 1] : 0;
    return std::string_view(m_text).substr(begin, m_ends[index] - begin);
}

void CsvRecord::Clear() {
    m_text.clear();
    m_ends.clear();
}

CsvFile::~CsvFile() {
    Close();
}

void CsvFile::Open(const char* path, bool write) {
    Close();
    m_write = write;
    m_openError = 0;
    m_writeError = 0;
    m_pos = m_len = 0;
    m_eof = false;
    m_line = 1;
    m_recordLine = 0;
    m_problem = "";
    m_utf8 = m_bom = false;
    m_file = path ? std::fopen(path, write ? "wb" : "rb") : nullptr;
    if (!m_file) m_openError = path ? errno : ENOENT;
    if (m_file && !write) {
        m_buffer.resize(1 << 16);
        Sniff();
    }
}

// One pass over the file for its encoding, then back to its start (past a byte-order mark).
void CsvFile::Sniff() {
    Utf8Scan scan;
    bool first = true;
    for (;;) {
        const size_t got = std::fread(m_buffer.data(), 1, m_buffer.size(), m_file);
        if (got == 0) break;
        std::string_view bytes(m_buffer.data(), got);
        if (first) {
            m_bom = bytes.starts_with("\xEF\xBB\xBF");
            if (m_bom) bytes.remove_prefix(3);
            first = false;
        }
        scan.Feed(bytes);
        if (!scan.Valid() && !m_bom) break;
    }
    // A marked file counts as UTF-8 even when its bytes are not; one of plain ASCII without a mark
    // does not.
    m_utf8 = m_bom || (scan.Valid() && scan.NonAscii());
    std::clearerr(m_file);
    std::fseek(m_file, m_bom ? 3 : 0, SEEK_SET);
}

void CsvFile::WriteByteOrderMark() {
    if (m_file && m_write && std::fwrite("\xEF\xBB\xBF", 1, 3, m_file) != 3 && !m_writeError)
        m_writeError = errno ? errno : EIO;
}

// Buffered output may first fail here, so a written file is complete only if this answers 0. The
// error is then cleared: a second Close answers 0, and the call made by Open drops it.
int CsvFile::Close() {
    int error = m_writeError;
    if (m_file) {
        if (m_write && std::fflush(m_file) != 0 && !error) error = errno;
        if (std::fclose(m_file) != 0 && m_write && !error) error = errno;
        m_file = nullptr;
    }
    m_record.Clear();
    m_writeError = 0;
    return error;
}

// ---- reading ------------------------------------------------------------------------------------

bool CsvFile::Fill(size_t need) {
    if (m_len - m_pos > need) return true;
    if (m_eof || !m_file) return false;
    // The unread bytes, at most `need` of them, move to the front so that a look ahead can cross
    // the buffer's end. `need` must stay below the buffer's size: a full buffer would read 0 bytes
    // and pass for the end of the file.
    const size_t keep = m_len - m_pos;
    std::memmove(m_buffer.data(), m_buffer.data() + m_pos, keep);
    m_pos = 0;
    m_len = keep;
    while (m_len <= need && !m_eof) {
        const size_t got = std::fread(m_buffer.data() + m_len, 1, m_buffer.size() - m_len, m_file);
        m_len += got;
        if (got == 0) m_eof = true;
    }
    return m_len > need;
}

int CsvFile::Peek(size_t ahead) {
    if (!Fill(ahead)) return kEof;
    return static_cast<unsigned char>(m_buffer[m_pos + ahead]);
}

int CsvFile::RawGet() {
    if (!Fill(0)) return kEof;
    return static_cast<unsigned char>(m_buffer[m_pos++]);
}

// One character; a run of carriage returns and line feeds, and the end of the file, are one line end.
int CsvFile::Get() {
    const int c = RawGet();
    if (c == kEof) return kEol;
    if (c != '\r' && c != '\n') return c;
    for (int x = c;;) {
        // A line feed, or a carriage return not followed by one, ends a line of the file.
        const int next = Peek();
        // "\r\n\r\n" raises the count by 2, once at each line feed, yet is one line end to the
        // caller, so blank lines after a record vanish.
        if (x == '\n' || next != '\n') ++m_line;
        if (next != '\r' && next != '\n') break;
        x = RawGet();
    }
    return kEol;
}

void CsvFile::SkipComment() {
    for (;;) {
        const int c = RawGet();
        if (c == kEof) return;
        if (c == '\n') break;
        if (c == '\r') {
            if (Peek() == '\n') RawGet();
            break;
        }
    }
    ++m_line;
}

void CsvFile::SkipBlanksAndComments() {
    for (;;) {
        const int c = Peek();
        if (c == ' ' || c == '\t') {
            RawGet();
        } else if (c == '/' && Peek(1) == '/') {
            // Takes the comment's line end too, so after a separator the record goes on with the
            // next line: `1, // note` above `2` reads as 1 and 2.
            SkipComment();
        } else {
            return;
        }
    }
}

// An empty field is kept only once a field with text came before it: `,,5,,x` gives 5, an empty
// field and x with m_dropped at 2, and `5,` gives 5 and an empty field.
bool CsvFile::ReadRecord() {
    m_record.Clear();
    m_dropped = 0;
    for (;;) {
        SkipBlanksAndComments();
        m_field.clear();
        m_endOfLine = false;
        int c = Get();
        if (c == kEol) {
            m_endOfLine = true;
        } else if (c == '"') {
            if (!ReadQuoted()) return false;
        } else if (c != m_separator) {
            m_field.push_back(char(c));
            for (;;) {
                c = Get();
                if (c == kEol) {
                    m_endOfLine = true;
                    break;
                }
                if (c == m_separator) break;
                if (c != '"') {
                    m_field.push_back(char(c));
                    continue;
                }
                // Quotes count in an unquoted field too: `ab",c` gives ab and c, `ab""c` gives
                // ab"c, and `a"b` fails the record.
                if (!AfterQuote()) return false;
                if (m_quoteEnded) break;
            }
        }
        m_fieldEmpty = m_field.empty();
        // Empty fields at the start of a line vanish.
        if (!m_record.Empty() || !m_fieldEmpty) m_record.Append(m_field);
        else ++m_dropped;
        if (m_endOfLine) return true;
    }
}

// A quote inside a field: two stand for one; one before the separator or a line end ends the field.
bool CsvFile::AfterQuote() {
    m_quoteEnded = false;
    const int next = Peek();
    if (next == '"') {
        RawGet();
        m_field.push_back('"');
    } else if (next == m_separator) {
        RawGet();
        m_quoteEnded = true;
    } else if (next == '\r' || next == '\n' || next == kEof) {
        // Get and not RawGet, so that the whole run of line ends is taken and counted as after an
        // unquoted field.
        Get();
        m_endOfLine = true;
        m_quoteEnded = true;
    } else {
        m_problem = "a quote inside a field";
        return false;
    }
    return true;
}

// The text of a quoted field after its opening quote, line ends included as they are.
bool CsvFile::ReadQuoted() {
    for (;;) {
        const int c = RawGet();
        if (c == kEof) {
            m_problem = "unclosed quote";
            return false;
        }
        if (c == '"') {
            if (!AfterQuote()) return false;
            if (m_quoteEnded) return true;
            continue;
        }
        // A carriage return and line feed pair counts once, at the line feed.
        if (c == '\n' || (c == '\r' && Peek() != '\n')) ++m_line;
        m_field.push_back(char(c));
    }
}

int CsvFile::ReadAll(void (*visitor)(const CsvRecord*, void*), void* context) {
    if (!m_file || m_write) return kCsvNotReadable << 24;
    m_recordNumber = 1;
    for (;;) {
        // Done before the end is tested, so blanks or comments that close the file make no record,
        // and m_recordLine is the line where the record itself starts.
        SkipBlanksAndComments();
        if (Peek() == kEof) return 0;
        m_recordLine = m_line;
        // The kind of error goes in the top byte and the record's number, from 1, in the low 24
        // bits. The visitor has already had the records before the bad one.
        if (!ReadRecord()) return (kCsvFormatError << 24) | (m_recordNumber & 0xFFFFFF);
        visitor(m_record.Empty() ? nullptr : &m_record, context);
        ++m_recordNumber;
    }
}

// ---- writing ------------------------------------------------------------------------------------

void CsvFile::WriteField(std::string& out, std::string_view text, char separator) {
    // Quoted: a text holding the separator, a quote or a line end, and one that starts with a blank, a
    // tab or "//", which the reader would otherwise skip or take for a comment.
    const bool quote = text.find(separator) != std::string_view::npos ||
                       text.find_first_of("\"\r\n") != std::string_view::npos ||
                       (!text.empty() && (text[0] == ' ' || text[0] == '\t')) || text.starts_with("//");
    if (!quote) {
        out.append(text);
        return;
    }
    out.push_back('"');
    for (char c : text) {
        // Doubled so that AfterQuote reads it back as text: `5" disk` is written `"5"" disk"`.
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

int CsvFile::WriteAll(bool (*filler)(CsvRecord*, void*), void* context) {
    if (!m_file || !m_write) return m_openError ? m_openError : EBADF;
    std::string line;
    for (;;) {
        m_record.Clear();
        if (!filler(&m_record, context)) break;
        // After a failed write the filler is still called until it answers false, but nothing more
        // is written.
        if (m_record.Empty() || m_writeError) continue;
        line.clear();
        for (size_t i = 0; i < m_record.Count(); ++i) {
            if (i) line.push_back(m_separator);
            WriteField(line, m_record.Field(i), m_separator);
        }
        line.append("\r\n");
        if (std::fwrite(line.data(), 1, line.size(), m_file) != line.size()) m_writeError = errno ? errno : EIO;
    }
    return m_writeError;
}

} // namespace hierarchy_chart
