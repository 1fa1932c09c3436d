// Column and tree settings in a settings file: a count and one text per entry.
#include <uictrls.h>
#include <uictrls/inistring.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Keeps a settings list in one section of a file: Count holds the number of entries, and Entry0,
// Entry1 and so on hold one text each. Save passes each entry through Format and then
// EscapeProfileText; Load undoes this in reverse, with UnescapeProfileText and then Parse. Load
// skips an entry it cannot read, so later ones move up in the list.
CString EntryKey(int index) {
    CString key;
    key.Format("Entry%d", index);
    return key;
}

// A count as the settings hold it: decimal digits only.
bool ParseCount(const char* text, int& count) {
    if (!*text) return false;
    long value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = std::min(value * 10 + (*p - '0'), 1L << 30);
    }
    count = static_cast<int>(value);
    return true;
}

} // namespace

BOOL CControlsSettings::Save(LPCSTR lpszSection, LPCSTR lpszFile) const {
    if (!lpszSection) return FALSE;
    BOOL ok = TRUE;
    CString count;
    count.Format("%d", GetSize());
    ok &= SaveIniString(lpszSection, "Count", count, lpszFile);
    for (int i = 0; i < GetSize(); ++i)
        ok &= SaveIniString(lpszSection, EntryKey(i), EscapeProfileText(Format(GetAt(i))), lpszFile);
    return ok ? TRUE : FALSE;
}

BOOL CControlsSettings::Load(LPCSTR lpszSection, LPCSTR lpszFile) {
    if (!lpszSection) return FALSE;
    char text[2048]; // room for the longest name escaped
    int count = 0;
    // A missing or malformed count returns before RemoveAll, so the list in memory stays as it
    // was.
    if (!LoadIniString(lpszSection, "Count", text, sizeof text, lpszFile) || !ParseCount(text, count)) return FALSE;
    RemoveAll();
    count = std::min(count, kMaxEntries);
    for (int i = 0; i < count; ++i) {
        if (!LoadIniString(lpszSection, EntryKey(i), text, sizeof text, lpszFile)) continue;
        CString raw;
        SControlSetting entry;
        if (!UnescapeProfileText(text, raw) || !Parse(raw, entry) || entry.strName.GetLength() > kMaxName) continue;
        // Parse takes any 32-bit value: a cx stored as FFFFFFFF arrives as -1 and becomes 0 here.
        entry.nIndex = std::clamp(entry.nIndex, -1, kMaxEntries - 1);
        entry.cx = std::clamp(entry.cx, 0, kMaxExtent);
        entry.cy = std::clamp(entry.cy, 0, kMaxExtent);
        m_entries.push_back(entry);
    }
    return TRUE;
}
