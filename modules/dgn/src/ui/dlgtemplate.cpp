/*
 * Commits one dialog field before the focus moves to the next, and reads, writes, saves and puts
 * back the INI section that the dialogs edit. GetEntryIniSection and GetEntryIniFile are asked at
 * every access, so both must name the same place from Keep to Restore. CSetDefaultsRun saves the
 * section with Keep and only then deletes it; Restore later deletes what stands there and writes
 * the saved pairs back.
 */
#include "ui/dlgtemplate.h"

#include "dbutil/filterutil.h"

#include <coredb.h>

#include <vector>

CString LoadResText(UINT id) {
    CString text;
    LoadResString(id, text);
    return text;
}

int CDlgTemplate::SetCurrentField(CFrm* field) {
    if (!m_pCurrentField) {
        m_pCurrentField = field;
        if (field) field->Invalidate(TRUE);
        return 1;
    }
    if (m_pCurrentField == field) {
        field->Invalidate(TRUE);
        return 0;
    }
    // The current field commits with none current: a field that refuses takes the focus back, which
    // tracks it as current again.
    CFrm* current = m_pCurrentField;
    m_pCurrentField = nullptr;
    if (!current->Commit()) {
        current->Invalidate(TRUE);
        // Set here as well, for a refusal during which no focus notice made the field current
        // again.
        m_pCurrentField = current;
        return 0;
    }
    current->Invalidate(TRUE);
    m_pCurrentField = field;
    if (field) field->Invalidate(TRUE);
    return 1;
}

// ---- the entry section --------------------------------------------------------------------------

CString ReadEntryText(const char* key, const char* defaultValue, int size) {
    std::vector<char> buffer(static_cast<size_t>(size), '\0');
    dbGetPrivateProfileString(GetEntryIniSection(), key, defaultValue, buffer.data(), static_cast<DWORD>(size),
                              GetEntryIniFile());
    return CString(buffer.data());
}

int ReadEntryInt(const char* key, int defaultValue) {
    return static_cast<int>(dbGetPrivateProfileInt(GetEntryIniSection(), key, defaultValue, GetEntryIniFile()));
}

void WriteEntryText(const char* key, const char* value) {
    dbWritePrivateProfileString(GetEntryIniSection(), key, value, GetEntryIniFile());
}

void DeleteEntrySection() {
    dbWritePrivateProfileString(GetEntryIniSection(), nullptr, nullptr, GetEntryIniFile());
}

namespace {

// A profile read into a buffer that grows until the text fits (the reader answers size - 2 for a list,
// size - 1 for a value, when it cut the text short).
std::vector<char> ReadWhole(const char* key) {
    std::vector<char> buffer(1024);
    for (;;) {
        // A null key asks for the names of the section's keys, each ended by a null character.
        const DWORD n = dbGetPrivateProfileString(GetEntryIniSection(), key, "", buffer.data(),
                                                  static_cast<DWORD>(buffer.size()), GetEntryIniFile());
        // With 1024 bytes a cut list answers 1022 and a cut value 1023; neither passes, so the
        // buffer doubles. The two nulls kept behind a whole text end the key walk in Keep, even
        // for an empty section.
        if (n + 2 < buffer.size()) {
            buffer.resize(n + 2, '\0');
            return buffer;
        }
        buffer.assign(buffer.size() * 2, '\0');
    }
}

} // namespace

void CKeptSection::Keep() {
    // A second Set Defaults would otherwise save the defaults that the first one wrote.
    if (m_kept) return;
    m_kept = true;
    m_entries.clear();
    const std::vector<char> keys = ReadWhole(nullptr);
    for (size_t at = 0; at < keys.size() && keys[at] != '\0';) {
        const CString key(keys.data() + at);
        at += static_cast<size_t>(key.GetLength()) + 1;
        m_entries.emplace_back(key, CString(ReadWhole(key).data()));
    }
}

void CKeptSection::Restore() {
    if (!m_kept) return;
    // Deleting first drops the keys that were added after Keep.
    DeleteEntrySection();
    for (const auto& [key, value] : m_entries)
        WriteEntryText(key, value);
}

CSetDefaultsRun::CSetDefaultsRun(CWnd& dialog, CKeptSection& kept) : m_button(dialog.GetDlgItem(IDC_DGN_SET_DEFAULTS)) {
    if (m_button) m_button->EnableWindow(FALSE);
    kept.Keep();
    DeleteEntrySection();
}

CSetDefaultsRun::~CSetDefaultsRun() {
    if (m_button) {
        m_button->EnableWindow(TRUE);
        m_button->SetFocus();
    }
    m_wait.Restore();
}
