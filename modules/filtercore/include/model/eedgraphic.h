// CEedGraphic: a forward cursor over the extended entity data of a host graphic (a holder graphic of
// kind 16), and the writer that appends entries to it.
//
// Byte chunks (group 1004) hold at most kMaxChunk bytes after their length byte: AddBinary splits
// longer data into successive chunks, and ReadBinary never writes past the caller's buffer.
#pragma once

#include "model/hgraphic.h"

#include <afx.h>
#include <coredb.h>

class CEedGraphic : public CHGraphic {
public:
    // Group codes of the entries.
    static constexpr int kString = 1000;
    static constexpr int kAppName = 1001;
    static constexpr int kControl = 1002;
    static constexpr int kLayer = 1003;
    static constexpr int kBinary = 1004;
    static constexpr int kHandle = 1005;
    static constexpr int kPoint = 1010;
    static constexpr int kPoint2 = 1011;
    static constexpr int kPoint3 = 1012;
    static constexpr int kPoint4 = 1013;
    static constexpr int kReal = 1040;
    static constexpr int kReal2 = 1041;
    static constexpr int kReal3 = 1042;
    static constexpr int kInt16 = 1070;
    static constexpr int kInt32 = 1071;

    // Data bytes of one byte chunk (its length is kept in one signed byte).
    static constexpr int kMaxChunk = 127;

    // Nothing held.
    CEedGraphic() = default;
    // Reads and writes the extended entity data of `graphic` (held under the CHGraphic rules).
    explicit CEedGraphic(GraphicStruct* graphic);

    // Holds a new free holder graphic of kind 16, which the caller adds under another graphic.
    void CreateHolder();

    // Moves to the next entry (the first on the first call); false when there is none or no graphic
    // with a data table is held.
    BOOL NextEntry();
    // The group code of the current entry; 0 before the first and after the last.
    int GetGroup() const { return m_group; }
    // The current entry as text (group 1000).
    CString GetString();
    // Copies the data bytes of the current byte chunk into buffer (at most bufferSize of them) and
    // answers their number; -1 when the current entry is not a byte chunk.
    int ReadBinary(BYTE* buffer, int bufferSize);
    // The current entry as a 32-bit integer (group 1071); 0 when it is none.
    int ReadInt32();

    // Appends an entry of `group` with `data`, a free record of EEDFromPtr, which is taken over (and
    // freed when it cannot be added). Answers the new entry; 0 when no graphic with a data table is
    // held or the host refuses the record (nothing is added).
    TableEntry AddEntry(int group, void* data);
    TableEntry AddString(const char* text);
    // Appends `length` bytes as byte chunks of at most kMaxChunk bytes each, in order; answers the last
    // entry added (0 when nothing could be added). Zero bytes add one empty chunk.
    TableEntry AddBinary(const BYTE* bytes, int length);
    TableEntry AddInt32(int value);

private:
    // The data table of the held graphic (null when none is held); when it is another table than the
    // cursor's, the cursor starts again before the first entry.
    TableStruct* Table();

    TableStruct* m_table = nullptr;
    HostPosition m_position = 0;
    TableEntry m_entry = 0;
    int m_group = 0;
    void* m_data = nullptr;
    BOOL m_started = FALSE; // NextEntry has asked for the first entry
};
