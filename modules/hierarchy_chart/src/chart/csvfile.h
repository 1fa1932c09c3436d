// Comma-separated files: one record per line, fields separated by ",", a field with the separator, a
// double quote or a line end written in double quotes with its quotes doubled. A quoted field may
// hold line ends, as spreadsheets write them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace hierarchy_chart {

// One line of the file: its fields in order, kept in one buffer that a new record reuses.
class CsvRecord {
public:
    // Asked for a field at or beyond the count.
    class IndexError : public std::out_of_range {
    public:
        IndexError() : std::out_of_range("Index out of boundaries") {}
    };

    // 0 while the record has no field (the empty mark).
    size_t Count() const { return m_ends.size(); }
    bool Empty() const { return m_ends.empty(); }
    void Append(std::string_view field);
    // The field at `index`; throws IndexError beyond the count.
    std::string_view Field(size_t index) const;
    void Clear();

private:
    std::string m_text;
    std::vector<uint32_t> m_ends;
};

// Whether bytes are UTF-8: fed byte by byte, it follows the sequences (no overlong forms, no
// surrogates, nothing above U+10FFFF) and notes a byte above 0x7F.
class Utf8Scan {
public:
    void Feed(unsigned char c);
    void Feed(std::string_view bytes) {
        for (const char c : bytes) Feed(static_cast<unsigned char>(c));
    }
    // Every byte so far belongs to a whole sequence.
    bool Valid() const { return m_valid && m_need == 0; }
    bool NonAscii() const { return m_nonAscii; }

private:
    bool m_valid = true;
    bool m_nonAscii = false;
    int m_need = 0;
    unsigned char m_low = 0x80, m_high = 0xBF;
};

// Result codes of ReadAll: the kind in the top 8 bits, the number of the record being read (from 1)
// in the low 24.
enum : int {
    kCsvFormatError = 5,
    kCsvNotReadable = 9,
};
constexpr int CsvErrorKind(int code) {
    return int(unsigned(code) >> 24);
}
constexpr int CsvErrorRecord(int code) {
    return code & 0xFFFFFF;
}

class CsvFile {
public:
    CsvFile() = default;
    ~CsvFile();
    CsvFile(const CsvFile&) = delete;
    CsvFile& operator=(const CsvFile&) = delete;

    // Opens the file for reading, or for writing (created or truncated). A failed open shows in the
    // results of ReadAll and WriteAll. For reading the file is looked through once first: a UTF-8
    // byte-order mark is passed over, and Utf8 tells whether its text is UTF-8 (the mark, or bytes
    // above 0x7F that all form UTF-8 sequences) rather than the ANSI page.
    void Open(const char* path, bool write);
    bool Utf8() const { return m_utf8; }
    bool ByteOrderMark() const { return m_bom; }
    // Writes the UTF-8 byte-order mark; right after opening for writing.
    void WriteByteOrderMark();
    // Reads record by record, calling the visitor with each (null for a line that gave no record).
    // 0 on success, else CsvErrorKind / CsvErrorRecord as above; a visitor that throws ends the read
    // with its exception.
    int ReadAll(void (*visitor)(const CsvRecord*, void*), void* context);
    // Gives the filler a fresh empty record until it answers false; each record it filled is written
    // as one line ending in CR LF. 0 when everything was written, else the system's error number.
    int WriteAll(bool (*filler)(CsvRecord*, void*), void* context);
    // Closes the file; 0, or the system's error number when writing could not be completed.
    int Close();

    // Where the last record read began and why the last read failed (for messages).
    int64_t RecordLine() const { return m_recordLine; }
    // How many empty fields the last record read began with (they are dropped, as is a line of
    // empty fields).
    size_t DroppedFields() const { return m_dropped; }
    const char* FormatProblem() const { return m_problem; }
    // The system's error number of a failed open (0 when it opened).
    int OpenError() const { return m_openError; }

    static void WriteField(std::string& out, std::string_view text, char separator = ',');

private:
    static constexpr int kEol = -2;
    static constexpr int kEof = -1;

    int Peek(size_t ahead = 0);
    int RawGet();
    int Get();
    void SkipBlanksAndComments();
    void SkipComment();
    bool ReadRecord();
    bool ReadQuoted();
    bool AfterQuote();
    bool Fill(size_t need);
    void Sniff();

    std::FILE* m_file = nullptr;
    bool m_write = false;
    int m_openError = 0;
    char m_separator = ',';
    std::string m_field;
    CsvRecord m_record;
    bool m_endOfLine = false;
    bool m_fieldEmpty = true;
    bool m_quoteEnded = false;
    int m_recordNumber = 0;
    size_t m_dropped = 0;
    // Read buffer.
    std::vector<char> m_buffer;
    size_t m_pos = 0;
    size_t m_len = 0;
    bool m_eof = false;
    int64_t m_line = 1;
    int64_t m_recordLine = 0;
    const char* m_problem = "";
    int m_writeError = 0;
    bool m_utf8 = false;
    bool m_bom = false;
};

} // namespace hierarchy_chart
