/*
 * Collects entities as unnumbered text in two scratch files and joins them into a finished IGES
 * file at the end. WriteBatch turns placed entities into parameter lines and fixed-size directory
 * records, which Drain moves to the files whenever a buffer grows large. Flush does this for the
 * new table entries and then frees them; Finish writes the rest and calls Assemble, which reads
 * the scratch files back and adds pointers and sequence numbers. The first failure sets m_failed,
 * after which Flush and Finish return -1 at once.
 */
#include "streamwriter.h"

#include <afx.h>

#include <cstdint>
#include <cstring>

namespace IgesLib {

namespace {

constexpr size_t kFields = 2 * CIgesWriter::kDirectoryColumns;
// A directory record of the files: the entry's fields, then its line count.
constexpr size_t kRecord = kFields + sizeof(int32_t);
// A buffer is written out once it reaches 1 MiB, so it can exceed this by the entity added last.
constexpr size_t kDrainBytes = size_t{1} << 20;

// False at the end of the file as well as on an error, so loops that end on it have to ask ferror
// which it was.
bool ReadExactly(FILE* file, char* to, size_t bytes) {
    return std::fread(to, 1, bytes, file) == bytes;
}

} // namespace

CIgesStreamWriter::CIgesStreamWriter(CIgesDB* db, FILE* directory, FILE* parameters)
    : m_db(CIgesDBImpl::Of(db)), m_directory(directory), m_parameters(parameters), m_placer(m_db), m_writer(m_db) {
    // The pointer and sequence columns depend on line totals known only at the end; Assemble
    // appends them.
    m_writer.SetDataColumnsOnly(true);
}

bool CIgesStreamWriter::Drain(std::string& text, FILE* file) {
    const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    text.clear();
    return ok;
}

void CIgesStreamWriter::Hold() {
    // Nonzero m_first means entries are already held. Hold returns no result, so a failure shows
    // up as -1 from the next Flush or Finish.
    if (m_failed || m_first != 0) return;
    if (!Guarded([&] { m_held = m_placer.PlaceFrom(0); })) m_failed = true;
    m_first = m_db->GetSize();
}

bool CIgesStreamWriter::WriteBatch(const std::vector<CIgesEntityImpl*>& placed) {
    std::string& lines = m_writer.Text();
    for (CIgesEntityImpl* e : placed) {
        const int32_t count = m_writer.WriteEntityParameters(e, e->m_nDENumber);
        // The directory fields are written behind the parameter lines in the same buffer, copied
        // to m_records and cut off again, so that only parameter lines are left in it.
        const size_t at = lines.size();
        m_writer.WriteDirectoryFields(e);
        m_records.append(lines, at, kFields);
        lines.resize(at);
        m_records.append(reinterpret_cast<const char*>(&count), sizeof count);
        if (lines.size() >= kDrainBytes && !Drain(lines, m_parameters)) return false;
        if (m_records.size() >= kDrainBytes && !Drain(m_records, m_directory)) return false;
    }
    return true;
}

int CIgesStreamWriter::Flush() {
    if (m_failed) return -1;
    bool written = false;
    const bool ran = Guarded([&] {
        written = WriteBatch(m_placer.PlaceFrom(m_first));
        m_placer.DropMade();
        // The batch is in the files: its entries leave the table, and go with whatever only they held.
        std::vector<CIgesEntityImpl*> roots;
        // Reserved up front so that push_back cannot throw between an entry leaving the table and
        // its being recorded. Entries below m_first, the held ones, stay in the table.
        roots.reserve(static_cast<size_t>(m_db->GetSize() - m_first));
        while (m_db->GetSize() > m_first)
            roots.push_back(m_db->TableTake(m_db->GetSize() - 1));
        for (CIgesEntityImpl* e : roots)
            CIgesEntityImpl::DeleteIfOrphan(e);
    });
    if (!ran || !written) m_failed = true;
    return m_failed ? -1 : 0;
}

int CIgesStreamWriter::Finish(FILE* out) {
    if (m_failed) return -1;
    bool written = false;
    const bool ran = Guarded([&] {
        // The order matters: Assemble reads the scratch files, so the last batch and both buffers
        // have to be in them first.
        written = WriteBatch(m_placer.PlaceFrom(m_first)) && Drain(m_writer.Text(), m_parameters) &&
                  Drain(m_records, m_directory) && Assemble(out);
    });
    if (!ran || !written) m_failed = true;
    return m_failed ? -1 : 0;
}

bool CIgesStreamWriter::Assemble(FILE* out) {
    // The held entities' records, now that nothing changes them.
    CIgesWriter held(m_db);
    held.SetDataColumnsOnly(true);
    std::string heldRecords;
    for (CIgesEntityImpl* e : m_held) {
        const int32_t count = held.WriteEntityParameters(e, e->m_nDENumber);
        std::string& lines = held.Text();
        const size_t at = lines.size();
        held.WriteDirectoryFields(e);
        heldRecords.append(lines, at, kFields);
        lines.resize(at);
        heldRecords.append(reinterpret_cast<const char*>(&count), sizeof count);
    }
    const std::string heldLines = std::move(held.Text());
    // Write errors have to be caught here, as the rewind calls below report nothing and clear the
    // error flag.
    if (std::fflush(m_directory) != 0 || std::fflush(m_parameters) != 0) return false;

    m_db->m_start = CIgesWriter::kStartText;
    CIgesWriter head(m_db);
    head.WriteStartSection();
    head.WriteGlobalSection();
    std::string text = std::move(head.Text());

    // Each directory entry: its two lines of fields, the data pointer and line count filled in.
    int directoryLines = 0, parameterLines = 0;
    char record[kRecord];
    auto entry = [&](const char* r) {
        int32_t count;
        std::memcpy(&count, r + kFields, sizeof count);
        size_t at = text.size();
        text.append(r, CIgesWriter::kDirectoryColumns);
        // The pointer is the entity's first parameter line, counted from 1: after an entity of 3
        // lines the next one gets 4.
        CIgesWriter::PatchField(text, at + 8, parameterLines + 1);
        CIgesWriter::AppendSequence(text, 'D', ++directoryLines);
        text += "\r\n";
        at = text.size();
        text.append(r + CIgesWriter::kDirectoryColumns, CIgesWriter::kDirectoryColumns);
        CIgesWriter::PatchField(text, at + 24, count);
        CIgesWriter::AppendSequence(text, 'D', ++directoryLines);
        text += "\r\n";
        parameterLines += count;
        return text.size() < kDrainBytes || Drain(text, out);
    };
    // Held entities go first in both passes, matching the numbers they were given by Hold.
    for (size_t i = 0; i < m_held.size(); ++i)
        if (!entry(heldRecords.data() + i * kRecord)) return false;
    std::rewind(m_directory);
    while (ReadExactly(m_directory, record, kRecord))
        if (!entry(record)) return false;
    if (std::ferror(m_directory)) return false;

    // Each parameter line: its data columns, the entity's DE number and the sequence number.
    const int totalLines = parameterLines;
    // Counted afresh while the lines are written, then compared with the total that the directory
    // pass promised.
    parameterLines = 0;
    // Each entity takes two directory lines, so stepping by 2 from -1 gives 1, 3, 5.
    int dePointer = -1;
    auto line = [&](const char* data) {
        text.append(data, CIgesWriter::kParameterColumns);
        CIgesWriter::AppendRight(text, dePointer, 8);
        CIgesWriter::AppendSequence(text, 'P', ++parameterLines);
        text += "\r\n";
        return text.size() < kDrainBytes || Drain(text, out);
    };
    size_t heldAt = 0;
    for (size_t i = 0; i < m_held.size(); ++i) {
        int32_t count;
        std::memcpy(&count, heldRecords.data() + i * kRecord + kFields, sizeof count);
        dePointer += 2;
        for (int32_t k = 0; k < count; ++k, heldAt += CIgesWriter::kParameterColumns)
            if (!line(heldLines.data() + heldAt)) return false;
    }
    std::rewind(m_directory);
    std::rewind(m_parameters);
    std::string data;
    while (ReadExactly(m_directory, record, kRecord)) {
        int32_t count;
        std::memcpy(&count, record + kFields, sizeof count);
        dePointer += 2;
        data.resize(static_cast<size_t>(count) * CIgesWriter::kParameterColumns);
        if (!ReadExactly(m_parameters, data.data(), data.size())) return false;
        for (int32_t k = 0; k < count; ++k)
            if (!line(data.data() + static_cast<size_t>(k) * CIgesWriter::kParameterColumns)) return false;
    }
    if (std::ferror(m_directory) || parameterLines != totalLines) return false;

    // The text was moved out earlier, which leaves the string in an unspecified state, so it is
    // cleared before the terminate section is added.
    head.Text().clear();
    head.SetSectionCounts(directoryLines, parameterLines);
    head.WriteTerminateSection();
    text += head.Text();
    return Drain(text, out) && std::fflush(out) == 0;
}

} // namespace IgesLib
