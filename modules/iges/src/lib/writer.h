// The writer of the fixed ASCII form: Start, Global, Directory, Parameter and Terminate sections of
// 80-column records, each ended by CR LF. The file is built in memory and written once, so the
// Directory section's data pointers and line counts are filled in without seeking.
//
// For a write that goes on as the entities are made (CIgesStreamWriter), the writer also gives an
// entity's records without their sequence columns: the directory entry's fields, and the parameter
// lines' data columns, numbered once the whole file is known.
#pragma once

#include "dbimpl.h"

#include <afx.h>

#include <string>
#include <utility>

namespace IgesLib {

class CIgesWriter {
public:
    // What the Start section says.
    static constexpr const char* kStartText = "ZEMO Korvan v14.0";
    // The columns of an entry's fields on each of its two directory lines, and the data columns of a
    // parameter line.
    static constexpr size_t kDirectoryColumns = 72;
    static constexpr size_t kParameterColumns = 64;
    static constexpr size_t kDataColumns = 72;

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

    // Lines are written without what follows their data columns (DE pointer, sequence number, CR LF).
    void SetDataColumnsOnly(bool on) { m_bDataOnly = on; }
    // An entity's parameter data, its lines carrying `dePointer`; answers its number of lines.
    int WriteEntityParameters(CIgesEntityImpl* e, int dePointer);
    // An entity's directory fields: 2 x 72 columns, data pointer and line count as a new entry has
    // them (filled in with Patch... when the file is put together).
    void WriteDirectoryFields(const CIgesEntityImpl* e);
    // An 8-column field of `out` at `offset` set to `value` right-justified; a value wider than the
    // field leaves it as it is.
    static void PatchField(std::string& out, size_t offset, int value);
    // "letter" and `number` right-justified in 7 columns (a wider number written whole).
    static void AppendSequence(std::string& out, char letter, int number);
    // `number` right-justified in `width` columns; a wider one is written whole.
    static void AppendRight(std::string& out, int number, size_t width);

    std::string& Text() { return m_out; }
    // How far the directory record after the first `before` starts from the section's start: records
    // are 82 bytes until their sequence number needs more than 7 digits.
    static size_t RecordOffset(size_t before);
    // The line counts the Terminate section gives for the Directory and Parameter sections, where
    // those were written apart.
    void SetSectionCounts(int directory, int parameter) {
        m_nD = directory;
        m_nP = parameter;
    }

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
    bool m_bDataOnly = false;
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

// Runs `f`; false when it fails in any way.
template <class F>
bool Guarded(F&& f) {
    try {
        f();
        return true;
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
    return false;
}

} // namespace IgesLib
