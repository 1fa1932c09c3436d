// The writer of the fixed ASCII form: Start, Global, Directory, Parameter and Terminate sections of
// 80-column records, each ended by CR LF. The file is built in memory and written once, so the
// Directory section's data pointers and line counts are filled in without seeking.
#pragma once

#include "dbimpl.h"

#include <string>
#include <utility>

namespace IgesLib {

class CIgesWriter {
public:
    explicit CIgesWriter(CIgesDBImpl* db);

    void WriteStartSection();
    void WriteGlobalSection();
    void WriteDirectorySection();
    void WriteParameterSection();
    void WriteTerminateSection();

    // Parameter records of one section: open, values, close.
    void BeginRecord(int* counter, char letter, int dePointer);
    void EndRecord();
    void WriteValue(const VARIANT& value);
    void WriteInteger(int value, bool zeroWritten);
    void WriteReal(double value, bool zeroWritten);
    void WriteSingle(double value, bool zeroWritten);
    void WriteString(const char* text, size_t length);
    void AppendParameter(const char* text, size_t length);

    // DE fields 2 and 14 of entry i, written before.
    void PatchDataPointer(INT_PTR entry, int value);
    void PatchLineCount(INT_PTR entry, int value);

    // The text written, handed over (the writer is done with it).
    std::string TakeText() { return std::move(m_out); }

private:
    // The columns of a parameter line: those of the Parameter section end with the DE pointer.
    size_t LineWidth() const { return m_nDEPointer != 0 ? 64 : 72; }
    void WriteLine(const char* text, size_t length, int width);
    void AppendSequence(char letter, int number);
    void AppendDelimiter(char delimiter);
    void Patch(size_t offset, int value);
    void WriteFixed(double value, int digits);

    std::string m_out;
    int m_nS = 0, m_nG = 0, m_nD = 0, m_nP = 0;
    CIgesDBImpl* m_db;
    int m_nParams = 0;
    std::string m_line;
    int* m_pCounter = nullptr;
    char m_cLetter = 0;
    int m_nDEPointer = 0;
    size_t m_directoryStart = 0;
    // Scratch texts of the number and the string parameter being written.
    std::string m_number;
    std::string m_string;
};

} // namespace IgesLib
