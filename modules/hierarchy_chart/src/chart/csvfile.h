// Comma-separated files: one record per line, fields separated by ",", a field with the separator or
// a double quote written in double quotes with its quotes doubled.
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
    // results of ReadAll and WriteAll.
    void Open(const char* path, bool write);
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
    bool Fill(size_t need);

    std::FILE* m_file = nullptr;
    bool m_write = false;
    int m_openError = 0;
    char m_separator = ',';
    std::string m_field;
    CsvRecord m_record;
    bool m_endOfLine = false;
    bool m_fieldEmpty = true;
    int m_recordNumber = 0;
    // Read buffer.
    std::vector<char> m_buffer;
    size_t m_pos = 0;
    size_t m_len = 0;
    bool m_eof = false;
    int64_t m_line = 1;
    int64_t m_recordLine = 0;
    const char* m_problem = "";
    int m_writeError = 0;
};

} // namespace hierarchy_chart
