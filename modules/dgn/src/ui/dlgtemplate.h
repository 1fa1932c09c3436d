// What both DGN options dialogs share beside the filter dialog base: the focus tracking of their
// fields (CDlgTemplate), the OK button as a field (CButtonEntry), the entries' INI reads and writes,
// and the copy of an INI section that an ending without OK puts back.
#pragma once

#include "ui/editfields.h"

#include "filterdialog.h"

#include <string>
#include <utility>
#include <vector>

// The grids' column titles in the language module's strings, and the Set Defaults button of both
// dialogs.
enum : UINT { IDS_DGN_INDEX = 2, IDS_DGN_WIDTH = 3, IDS_DGN_FONT = 4 };
enum : int { IDC_DGN_SET_DEFAULTS = 1098 };
// String `id` of the language module; empty when it is missing.
CString LoadResText(UINT id);

// The focus tracking of a dialog's fields, a second base of the dialog: the field that had the focus
// is committed before another takes it, and one that refuses keeps it.
class CDlgTemplate {
public:
    CDlgTemplate() = default;
    virtual ~CDlgTemplate() = default;
    CDlgTemplate(const CDlgTemplate&) = delete;
    CDlgTemplate& operator=(const CDlgTemplate&) = delete;

    // Makes `field` (none for a button) the current field: 1 when the change was taken, 0 when the
    // current field refused to commit (it stays current) or was `field` already.
    virtual int SetCurrentField(CFrm* field);

    CFrm* m_pCurrentField = nullptr;
};

// The OK button as a field: a button field with the entry interface's empty operations.
class CButtonEntry : public CButtonFrm, public CEntryCommon {};

// The entry section's INI reads and writes (GetEntryIniFile, GetEntryIniSection).
// A text of at most size - 1 characters, `defaultValue` when the key is missing.
CString ReadEntryText(const char* key, const char* defaultValue, int size);
int ReadEntryInt(const char* key, int defaultValue);
// Writes the text under the key; a null text removes the key.
void WriteEntryText(const char* key, const char* value);
// Removes the whole entry section.
void DeleteEntrySection();

// The keys and values of the entry section as a dialog found them, taken once before the dialog
// changes the section on its own (Set Defaults); a dialog that ends without OK puts them back.
class CKeptSection {
public:
    // Takes the section's keys and values in their order, the first time only.
    void Keep();
    // Replaces the section by what was kept (nothing when nothing was kept): the keys are written in
    // their order; a section that had no key is removed.
    void Restore();
    bool IsKept() const { return m_kept; }

private:
    bool m_kept = false;
    std::vector<std::pair<CString, CString>> m_entries;
};

// What Set Defaults does around a dialog's own defaults, for as long as it lives: the dialog's Set
// Defaults button is disabled under the wait cursor, and the entry section is kept (for an ending
// without OK) and removed; then the button is enabled again and takes the focus, and the cursor is
// restored.
class CSetDefaultsRun {
public:
    CSetDefaultsRun(CWnd& dialog, CKeptSection& kept);
    ~CSetDefaultsRun();
    CSetDefaultsRun(const CSetDefaultsRun&) = delete;
    CSetDefaultsRun& operator=(const CSetDefaultsRun&) = delete;

private:
    CWnd* m_button;
    CWaitCursor m_wait;
};
