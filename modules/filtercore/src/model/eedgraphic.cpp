/*
 * Reads and adds typed data entries in the EED table of a graphic. NextEntry moves a cursor over
 * the table and keeps the entry, its group and its data for GetString, ReadBinary and ReadInt32,
 * so it has to return TRUE before they have anything to read. The Add methods put entries in the
 * table without moving that cursor. Readers and writers alike go through Table, which drops the
 * cursor once the held graphic has another table.
 */
#include "model/eedgraphic.h"

#include <algorithm>
#include <cstring>
#include <vector>

CEedGraphic::CEedGraphic(GraphicStruct* graphic) : CHGraphic(graphic) {}

// Table notices a change by address alone, so the cursor is cleared here as well, in case the new
// graphic's table lies where the old one did.
void CEedGraphic::CreateHolder() {
    Create(GRAPHIC_KIND_EED, -1);
    m_table = nullptr;
    m_position = 0;
    m_entry = 0;
    m_group = 0;
    m_data = nullptr;
    m_started = FALSE;
}

TableStruct* CEedGraphic::Table() {
    // Read from the held graphic each time: Attach, Create or Release may have changed it, and the
    // table of a graphic let go of may be gone. Another table starts the cursor afresh.
    TableStruct* table = IsEmpty() ? nullptr : GraphicRecEEDTable(GetGraphic());
    if (table != m_table) {
        m_table = table;
        m_position = 0;
        m_entry = 0;
        m_group = 0;
        m_data = nullptr;
        m_started = FALSE;
    }
    return m_table;
}

BOOL CEedGraphic::NextEntry() {
    if (IsEmpty()) return FALSE;
    // Table may reset m_started, so it has to run before the flag is read below.
    TableStruct* table = Table();
    if (!table) return FALSE;
    const bool first = !m_started;
    m_started = TRUE;
    m_entry = first ? TableEntryFirst(table, &m_position) : TableEntryNext(table, &m_position);
    // At the end of the table the entry, group and data are cleared together, and the readers then
    // give their empty results.
    if (m_entry == 0) {
        m_group = 0;
        m_data = nullptr;
        return FALSE;
    }
    m_data = TableEntryGetData(table, m_entry);
    m_group = EEDGetGroup(table, m_entry);
    return TRUE;
}

CString CEedGraphic::GetString() {
    CString text;
    if (!Table() || m_entry == 0) return text;
    // The cast keeps the size within 0 to 65535, never negative; the buffer gets one byte more for
    // the terminator.
    const int size = static_cast<WORD>(EEDGetSize(m_table, m_entry));
    std::vector<char> buffer(static_cast<size_t>(size) + 1, '\0');
    EEDToPtr(kString, buffer.data(), m_data, size, 0);
    buffer[size] = '\0';
    text = buffer.data();
    return text;
}

// Returns -1 without a current binary entry, 0 for an empty entry or a null buffer, and otherwise
// the number of bytes copied. An entry of size 5 holds 4 data bytes, so a buffer of 3 receives 3.
int CEedGraphic::ReadBinary(BYTE* buffer, int bufferSize) {
    if (!Table() || m_entry == 0 || m_group != kBinary) return -1;
    const int size = static_cast<WORD>(EEDGetSize(m_table, m_entry));
    if (size == 0) return 0;
    // The stored chunk is its length byte, then the data bytes.
    BYTE local[kMaxChunk + 1];
    std::vector<BYTE> large;
    BYTE* chunk = local;
    if (size > static_cast<int>(sizeof(local))) {
        large.resize(static_cast<size_t>(size));
        chunk = large.data();
    }
    EEDToPtr(kBinary, chunk, m_data, size, 0);
    const int count = std::min(size - 1, std::max(bufferSize, 0));
    if (count > 0 && buffer) std::memcpy(buffer, chunk + 1, static_cast<size_t>(count));
    return buffer ? count : 0;
}

int CEedGraphic::ReadInt32() {
    int value = 0;
    if (!Table() || m_entry == 0 || m_group != kInt32) return 0;
    EEDToPtr(kInt32, &value, m_data, sizeof(value), 0);
    return value;
}

// Owns `data` from the call on: it is disposed of here when there is no table or no entry could be
// made, so callers do not free it after a result of 0.
TableEntry CEedGraphic::AddEntry(int group, void* data) {
    TableStruct* table = Table();
    if (!table || !data) {
        EEDDispose(&data);
        return 0;
    }
    const TableEntry entry = EEDNew(table, group, data);
    if (entry == 0) EEDDispose(&data);
    return entry;
}

TableEntry CEedGraphic::AddString(const char* text) {
    if (!Table()) return 0;
    return AddEntry(kString, EEDFromPtr(kString, text ? text : "", 0, 0));
}

// Splits the bytes into entries of at most kMaxChunk data bytes, each led by its length byte, and
// returns the last entry. A length of kMaxChunk + 1 gives two entries, the second with length byte
// 1. A length of 0 still gives one entry, because the loop tests its condition at the end.
TableEntry CEedGraphic::AddBinary(const BYTE* bytes, int length) {
    if (!Table() || length < 0 || (length > 0 && !bytes)) return 0;
    BYTE chunk[kMaxChunk + 1];
    TableEntry last = 0;
    int offset = 0;
    do {
        const int count = std::min(length - offset, kMaxChunk);
        chunk[0] = static_cast<BYTE>(count);
        if (count > 0) std::memcpy(chunk + 1, bytes + offset, static_cast<size_t>(count));
        last = AddEntry(kBinary, EEDFromPtr(kBinary, chunk, count + 1, 0));
        if (last == 0) return 0;
        offset += count;
    } while (offset < length);
    return last;
}

TableEntry CEedGraphic::AddInt32(int value) {
    if (!Table()) return 0;
    return AddEntry(kInt32, EEDFromPtr(kInt32, &value, sizeof(value), 0));
}
