#include "writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace IgesLib {

namespace {

constexpr size_t kRecordBytes = 82; // 80 columns and CR LF
constexpr int kMaxDigits = 100;

// A precision of the Global section as the numbers are written: a value of no sense (none read, or
// negative) gives the default instead, so that a degenerate Global section cannot empty or round
// away every number of the file. The Global section itself is written as it stands.
int Sane(int value, int low, int high, int fallback) {
    return value >= low && value <= high ? value : fallback;
}

// An 8-column directory field: a number right-justified, a text left-justified and cut to 8.
void AppendField(std::string& out, const CIgesEntityImpl::SDEValue& v) {
    if (v.kind == CIgesEntityImpl::SDEValue::Number) {
        char field[16];
        auto r = std::to_chars(field, field + sizeof field, v.number);
        size_t n = static_cast<size_t>(r.ptr - field);
        // A number wider than the field would shift every field after it: it is left blank.
        if (n > 8) n = 0;
        out.append(8 - n, ' ');
        out.append(field, n);
    } else if (v.kind == CIgesEntityImpl::SDEValue::Text) {
        const size_t n = std::min<size_t>(v.length, 8);
        out.append(v.text, n);
        out.append(8 - n, ' ');
    } else {
        out.append(8, ' ');
    }
}

} // namespace

CIgesWriter::CIgesWriter(CIgesDBImpl* db) : m_db(db) {}

// ---- lines and sequence numbers -------------------------------------------------------------------

void CIgesWriter::AppendRight(std::string& out, int number, size_t width) {
    char digits[16];
    auto r = std::to_chars(digits, digits + sizeof digits, number);
    const size_t n = static_cast<size_t>(r.ptr - digits);
    if (n < width) out.append(width - n, ' ');
    out.append(digits, n);
}

void CIgesWriter::AppendSequence(std::string& out, char letter, int number) {
    out += letter;
    AppendRight(out, number, 7);
}

void CIgesWriter::AppendSequence(char letter, int number) {
    AppendSequence(m_out, letter, number);
}

void CIgesWriter::WriteLine(const char* text, size_t length, int width) {
    m_out.append(text, length);
    m_out.append(static_cast<size_t>(width) - length, ' ');
    if (m_bDataOnly) {
        ++*m_pCounter;
        return;
    }
    if (m_nDEPointer != 0) AppendRight(m_out, m_nDEPointer, 8);
    AppendSequence(m_cLetter, ++*m_pCounter);
    m_out += "\r\n";
}

// ---- parameters -----------------------------------------------------------------------------------

void CIgesWriter::BeginRecord(int* counter, char letter, int dePointer) {
    m_pCounter = counter;
    m_cLetter = letter;
    m_nDEPointer = dePointer;
    m_nParams = 1;
    m_line.clear();
}

void CIgesWriter::AppendDelimiter(char delimiter) {
    const size_t width = LineWidth();
    if (m_line.size() >= width) {
        WriteLine(m_line.data(), width, static_cast<int>(width));
        m_line.erase(0, width);
    }
    m_line += delimiter;
}

void CIgesWriter::AppendParameter(const char* text, size_t length) {
    if (m_nParams == 0) return;
    const size_t width = LineWidth();
    if (m_nParams > 1) AppendDelimiter(m_db->m_global.szParameterDelimiter[0]);
    // A parameter that does not fit with the delimiter after it moves whole to the next line.
    if (!m_line.empty() && m_line.size() + length + 1 > width) {
        WriteLine(m_line.data(), m_line.size(), static_cast<int>(width));
        m_line.assign(text, length);
    } else {
        m_line.append(text, length);
    }
    // One longer than a line is split at the line width.
    size_t start = 0;
    while (m_line.size() - start > width) {
        WriteLine(m_line.data() + start, width, static_cast<int>(width));
        start += width;
    }
    if (start) m_line.erase(0, start);
    ++m_nParams;
}

void CIgesWriter::EndRecord() {
    if (m_nParams > 1) {
        const size_t width = LineWidth();
        AppendDelimiter(m_db->m_global.szRecordDelimiter[0]);
        WriteLine(m_line.data(), m_line.size(), static_cast<int>(width));
        m_line.clear();
    }
    m_nParams = 0;
}

void CIgesWriter::WriteValue(const VARIANT& v) {
    switch (v.vt) {
    case VT_R4:
        return WriteSingle(v.fltVal, true);
    case VT_R8:
        return WriteReal(v.dblVal, true);
    case VT_BSTR: {
        CString text = BstrToAnsi(v.bstrVal);
        return WriteString(text.GetString(), static_cast<size_t>(text.GetLength()));
    }
    case VT_INT:
        return WriteInteger(v.intVal, true);
    default:
        return;
    }
}

void CIgesWriter::WriteInteger(int value, bool zeroWritten) {
    if (value == 0 && !zeroWritten) return AppendParameter("", 0);
    // Beyond 2 to the power (bits - 1) the value is not written. A file may declare fewer bits than
    // the 32 its own types and pointers need (a count read from another file): those are not dropped.
    const int bits = std::max(Sane(m_db->m_global.nIntegerBits, 2, 64, 32), 32);
    if (bits - 1 < 63 && std::fabs(static_cast<double>(value)) > std::ldexp(1.0, bits - 1))
        return AppendParameter("", 0);
    char digits[16];
    auto r = std::to_chars(digits, digits + sizeof digits, value);
    AppendParameter(digits, static_cast<size_t>(r.ptr - digits));
}

// Fixed point with `digits` decimals in a field of at least digits + 2 characters, as "%*.*lf" in
// the C locale.
void CIgesWriter::WriteFixed(double value, int digits) {
    if (digits > kMaxDigits) digits = kMaxDigits;
    m_number.resize(400 + static_cast<size_t>(digits));
    auto r = std::to_chars(m_number.data(), m_number.data() + m_number.size(), value, std::chars_format::fixed, digits);
    size_t n = static_cast<size_t>(r.ptr - m_number.data());
    const size_t width = static_cast<size_t>(digits) + 2;
    if (n < width) {
        m_number.insert(0, width - n, ' ');
        n = width;
    }
    AppendParameter(m_number.data(), n);
}

void CIgesWriter::WriteReal(double value, bool zeroWritten) {
    if (value == 0 && !zeroWritten) return AppendParameter("", 0);
    if (value != 0) {
        // Outside the powers of ten the Global section allows, or no number at all: 0.
        const double power = std::log10(std::fabs(value));
        const int maxPower = Sane(m_db->m_global.nDoubleMaxPower, 1, 308, 308);
        if (!std::isfinite(power) || power < -maxPower || power > maxPower) value = 0;
    }
    WriteFixed(value, Sane(m_db->m_global.nDoubleDigits, 1, kMaxDigits, 15));
}

void CIgesWriter::WriteSingle(double value, bool zeroWritten) {
    if (value == 0 && !zeroWritten) return AppendParameter("", 0);
    if (!(std::fabs(value) <= std::pow(10.0, Sane(m_db->m_global.nSingleMaxPower, 1, 308, 38))))
        return AppendParameter("", 0);
    WriteFixed(value, Sane(m_db->m_global.nSingleDigits, 1, kMaxDigits, 6));
}

void CIgesWriter::WriteString(const char* text, size_t length) {
    if (length == 0) return AppendParameter("", 0);
    char digits[16];
    auto r = std::to_chars(digits, digits + sizeof digits, length);
    m_string.assign(digits, r.ptr);
    m_string += 'H';
    m_string.append(text, length);
    AppendParameter(m_string.data(), m_string.size());
}

// ---- sections -------------------------------------------------------------------------------------

void CIgesWriter::WriteStartSection() {
    std::string text(m_db->m_start.GetString(), static_cast<size_t>(m_db->m_start.GetLength()));
    m_pCounter = &m_nS;
    m_cLetter = 'S';
    m_nDEPointer = 0;
    while (!text.empty()) {
        if (text.size() <= 72) {
            WriteLine(text.data(), text.size(), 72);
            break;
        }
        // Folded at the last blank at position 72 or before; a word longer than a line is cut.
        size_t blank = text.rfind(' ', 72);
        if (blank == std::string::npos) {
            WriteLine(text.data(), 72, 72);
            text.erase(0, 72);
        } else {
            WriteLine(text.data(), blank, 72);
            text.erase(0, blank + 1);
        }
    }
}

void CIgesWriter::WriteGlobalSection() {
    SGlobalSection& g = m_db->m_global;
    if (g.nDoubleMaxPower > 308) g.nDoubleMaxPower = 308;
    auto str = [&](const char* field) { WriteString(field, std::strlen(field)); };
    BeginRecord(&m_nG, 'G', 0);
    str(g.szParameterDelimiter);
    str(g.szRecordDelimiter);
    str(g.szSendingProduct);
    str(g.szFileName);
    str(g.szNativeSystem);
    str(g.szPreprocessorVersion);
    WriteInteger(g.nIntegerBits, false);
    WriteInteger(g.nSingleMaxPower, false);
    WriteInteger(g.nSingleDigits, false);
    WriteInteger(g.nDoubleMaxPower, false);
    WriteInteger(g.nDoubleDigits, false);
    str(g.szReceivingProduct);
    WriteReal(g.dModelScale, true);
    WriteInteger(g.nUnitsFlag, true);
    str(g.szUnitsName);
    WriteInteger(g.nLineWeightGradations, true);
    WriteReal(g.dMaxLineWeight, false);
    str(g.szFileDate);
    WriteReal(g.dMinResolution, false);
    WriteReal(g.dMaxCoordinate, true);
    str(g.szAuthor);
    str(g.szOrganization);
    WriteInteger(g.nVersion, true);
    WriteInteger(g.nDraftingStandard, true);
    str(g.szModelDate);
    str(g.szApplicationProtocol);
    EndRecord();
}

void CIgesWriter::WriteDirectorySection() {
    m_directoryStart = m_out.size();
    m_pCounter = &m_nD;
    m_cLetter = 'D';
    m_nDEPointer = 0;
    const INT_PTR count = m_db->GetSize();
    m_out.reserve(m_out.size() + static_cast<size_t>(count) * 2 * kRecordBytes);
    for (INT_PTR i = 0; i < count; ++i) {
        const CIgesEntityImpl* e = m_db->GetAt(i);
        for (int line = 0; line < 2; ++line) {
            for (int n = 1; n <= 9; ++n)
                AppendField(m_out, e->GetDEValue(n + 10 * line));
            AppendSequence('D', ++m_nD);
            m_out += "\r\n";
        }
    }
}

void CIgesWriter::WriteDirectoryFields(const CIgesEntityImpl* e) {
    for (int line = 0; line < 2; ++line)
        for (int n = 1; n <= 9; ++n)
            AppendField(m_out, e->GetDEValue(n + 10 * line));
}

int CIgesWriter::WriteEntityParameters(CIgesEntityImpl* e, int dePointer) {
    VARIANT v;
    VariantInit(&v);
    const int first = m_nP;
    BeginRecord(&m_nP, 'P', dePointer);
    e->ResetParameters();
    for (;;) {
        e->NextParameter(v);
        if (v.vt == VT_EMPTY) break;
        WriteValue(v);
        VariantClear(&v);
        e->AdvanceParameter();
    }
    EndRecord();
    m_nDEPointer = 0;
    return m_nP - first;
}

void CIgesWriter::WriteParameterSection() {
    const INT_PTR count = m_db->GetSize();
    for (INT_PTR i = 0; i < count; ++i) {
        CIgesEntityImpl* e = m_db->GetAt(i);
        PatchDataPointer(i, m_nP + 1);
        PatchLineCount(i, WriteEntityParameters(e, static_cast<int>(2 * i + 1)));
    }
}

void CIgesWriter::WriteTerminateSection() {
    const size_t start = m_out.size();
    AppendSequence('S', m_nS);
    AppendSequence('G', m_nG);
    AppendSequence('D', m_nD);
    AppendSequence('P', m_nP);
    // The counts take 32 columns, more when one is wider than 7 digits: the section letter stays in
    // column 73 all the same.
    const size_t used = m_out.size() - start;
    if (used < kDataColumns) m_out.append(kDataColumns - used, ' ');
    AppendSequence('T', 1);
    m_out += "\r\n";
}

void CIgesWriter::PatchField(std::string& out, size_t offset, int value) {
    char digits[16];
    auto r = std::to_chars(digits, digits + sizeof digits, value);
    const size_t n = static_cast<size_t>(r.ptr - digits);
    if (n > 8 || offset + 8 > out.size()) return;
    std::memset(&out[offset], ' ', 8 - n);
    std::memcpy(&out[offset + 8 - n], digits, n);
}

void CIgesWriter::Patch(size_t offset, int value) {
    PatchField(m_out, offset, value);
}

size_t CIgesWriter::RecordOffset(size_t before) {
    // Record k (from 1) takes one more byte for each power of ten from 10^7 its number reaches.
    size_t offset = before * kRecordBytes;
    for (size_t power = 10000000; power <= before; power *= 10)
        offset += before - power + 1;
    return offset;
}

void CIgesWriter::PatchDataPointer(INT_PTR entry, int value) {
    Patch(m_directoryStart + RecordOffset(2 * static_cast<size_t>(entry)) + 8, value);
}

void CIgesWriter::PatchLineCount(INT_PTR entry, int value) {
    Patch(m_directoryStart + RecordOffset(2 * static_cast<size_t>(entry) + 1) + 24, value);
}

} // namespace IgesLib
