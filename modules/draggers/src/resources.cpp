// The dragger base's accelerators and shortcut texts, and the local-menu images of the resource
// instance.
#include "draggers/edbasedragger.h"
#include "draggers/toolhelpers.h"
#include "draggers/toolstrings.h"

#include <cstring>
#include <vector>

// Loads menu images, accelerator tables and shortcut texts from the resource instance.
// LoadAccelerators has to succeed first, since GetAccTable copies from its table and
// GetShotKeyInfo answers 0 without one. Host ids and resource ids differ by kLocalMenuShift, which
// is subtracted on the way out and added when a string is looked up.
HIMAGELIST LoadLocalMenuImages() {
    return ImageList_LoadImageA(DraggersResourceInstance(), MAKEINTRESOURCEA(kLocalMenuBitmap), 16, 1,
                                RGB(255, 0, 255), IMAGE_BITMAP, LR_DEFAULTCOLOR);
}

void DraggerDestroyAccelerators(HACCEL* table) {
    if (*table) DestroyAcceleratorTable(*table);
    *table = nullptr;
}

int EDBaseDragger::LoadAccelerators(int resourceId, int answer) {
    m_accelId = resourceId;
    m_accelAnswer = answer;
    // Returns before the old table is destroyed, but the id of 0 already makes GetAccTable answer
    // 0.
    if (!resourceId) return 0;
    DraggerDestroyAccelerators(&m_accelTable);
    m_accelCount = 0;
    m_accelTable = LoadAcceleratorsA(DraggersResourceInstance(), MAKEINTRESOURCEA(resourceId));
    // With a null destination the call only counts the entries.
    if (m_accelTable) m_accelCount = CopyAcceleratorTableA(m_accelTable, nullptr, 0);
    if (m_accelCount <= 0) {
        DraggerDestroyAccelerators(&m_accelTable);
        m_accelCount = 0;
        m_accelId = 0;
    }
    return m_accelCount;
}

int EDBaseDragger::GetAccTable(ACCEL* table) {
    if (!m_accelTable || !m_accelId) return 0;
    if (table) {
        // The caller's array must have room for m_accelCount entries.
        const int n = CopyAcceleratorTableA(m_accelTable, table, m_accelCount);
        for (int i = 0; i < n; ++i)
            table[i].cmd = WORD(table[i].cmd - kLocalMenuShift);
    }
    return m_accelAnswer;
}

int EDBaseDragger::GetShotKeyInfo(int hostId, ToolShotKeyInfo* info) {
    if (!info) return 0;
    constexpr int kTextSize = 128;
    if (info->keyText) info->keyText[0] = '\0';
    if (info->promptText) info->promptText[0] = '\0';
    char text[256];
    if (!m_accelTable || !LoadToolString(hostId + kLocalMenuShift, text)) return 0;
    if (info->promptText) ExtractTextLine(info->promptText, text, kTextSize, 0, 0);
    char key[kTextSize];
    if (info->keyText && ExtractTextLine(key, text, kTextSize, 1, 0)) {
        int n = 0;
        // Drops blanks, so "Ctrl + A" becomes "Ctrl+A".
        for (const char* p = key; *p; ++p)
            if (*p != ' ') info->keyText[n++] = *p;
        info->keyText[n] = '\0';
    }
    return 1;
}
