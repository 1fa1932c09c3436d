// The module-wide table of palette windows.
#include "palettetable.h"

// Keeps palette pointers packed in slots 0 to m_count - 1; Remove shifts later palettes, so a slot
// number holds only until an earlier one leaves. The table deletes no palette.
int CPaletteTable::Add(CPaletteWindowBase* palette) {
    if (!palette || m_count >= kSlots || Find(palette) >= 0) return -1;
    m_slots[m_count] = palette;
    return m_count++;
}

BOOL CPaletteTable::Remove(CPaletteWindowBase* palette) {
    const int slot = Find(palette);
    if (slot < 0) return FALSE;
    // With three palettes and slot 0 removed, slots 0 and 1 are refilled and slot 2 becomes null.
    for (int i = slot; i + 1 < m_count; ++i)
        m_slots[i] = m_slots[i + 1];
    m_slots[--m_count] = nullptr;
    return TRUE;
}

int CPaletteTable::Find(const CPaletteWindowBase* palette) const {
    for (int i = 0; i < m_count; ++i)
        if (m_slots[i] == palette) return i;
    return -1;
}

CPaletteTable& GetPaletteTable() {
    static CPaletteTable table;
    return table;
}
