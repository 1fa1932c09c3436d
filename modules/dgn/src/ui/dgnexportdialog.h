// The DGN export options dialog: edits [DGN_Export] of the host's INI file: the version DGNWRITE
// writes, the DGN font number of each host font and the number of fonts without one (and the hidden
// 2D/3D choice, which nothing reads).
#pragma once

#include "ui/dlgtemplate.h"
#include "ui/fontsgridbase.h"

#include "filterdialog.h"

// Orders the data rows (from `first`) by the font name in cell 0, ignoring case; names that differ
// only in case keep their order.
void SortFontRows(CRecordDArray& rows, int first);

// A host font (one row each, sorted by name) to its DGN font number.
class CFontsIndicesGrid : public CFontsGridBase {
public:
    // The first time: the columns' editors, the title row, a row per host font (sorted), the numbers
    // 0-255 in the list source and in combo box 1103. Every time: "DefaultFontIndex" selected in 1103,
    // each row's number read from the key of its font's name.
    void Load(const char* key, int defaultValue) override;
    // The key of every row whose number changed: written, or removed when the number is empty.
    void Save(const char* key) override;
};

// The number of fonts without one, "0" to "255" (filled and selected by the grid's load).
class CDefaultFontIndex : public CCBFrm, public CEntryCommon {
public:
    CDefaultFontIndex() : CCBFrm(FALSE, TRUE) {}
    // The selected number (0 for an empty text), when one is selected.
    void Save(const char* key) override;
};

class CDGNBaseExportDialog : public CFilterDialog {
public:
    CDGNBaseExportDialog(const char* iniFile, AppStruct* app, int mode);

    int IsImport() override;
    // The run; one that ends without OK after Set Defaults puts the section back as it was.
    INT_PTR DoModal() override;
    // The grid and the list load after the base's initialisation, which loads the buttons.
    BOOL OnInitDialog() override;

protected:
    // The version and format buttons: "varV7", "varV8", "State2D", "State3D".
    std::vector<FilterEntryBinding> GetEntries() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // After the buttons: the font numbers, then "DefaultFontIndex".
    void OnSaveEntries() override;
    // The default numbers written over an emptied section, the controls reloaded.
    void OnSetDefaults();

    CEntryButton m_v7;
    CEntryButton m_v8;
    CEntryButton m_2d;
    CEntryButton m_3d;
    CFontsIndicesGrid m_grid;
    CDefaultFontIndex m_defaultIndex;
    CButtonEntry m_okButton;
    int m_mode;
    CKeptSection m_kept;

    DECLARE_MESSAGE_MAP()
};

class CDGNExportDialog : public CDGNBaseExportDialog, public CDlgTemplate {
public:
    using CDGNBaseExportDialog::CDGNBaseExportDialog;

protected:
    void OnGridFocus() { SetCurrentField(&m_grid); }
    void OnDefaultIndexFocus() { SetCurrentField(&m_defaultIndex); }
    void OnButtonFocus() { SetCurrentField(nullptr); }

    DECLARE_MESSAGE_MAP()
};
