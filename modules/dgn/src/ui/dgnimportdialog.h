// The DGN import options dialog: edits [DGN_Import] of the host's INI file, which every DGNREAD
// reads: the line width of each DGN weight, the width scale, the view number, the map from DGN font
// numbers to host fonts and the default font.
#pragma once

#include "ui/dlgtemplate.h"
#include "ui/fontsgridbase.h"

#include "filterdialog.h"

// The line width of each weight 0-31 in the drawing's unit, laid over the default table for the unit.
class CLineWidthsGrid : public CCellManager, public CEntryCommon {
public:
    CLineWidthsGrid() : CCellManager(1, 0, 0, 7, 1, 0) {}

    // The title row and 32 rows (weight, width) from the key's list over a fresh default table; the
    // grid is set up on control 1093 the first time.
    void Load(const char* key, const char* defaultText);
    using CEntryCommon::Load;
    // Each width's text and a blank, in weight order, under the key.
    void Save(const char* key) override;
    // The editor's messages name the column.
    void LoadEditor() override;

    CRecordDArray m_records;
};

// The text a line width is stored as: "%3.5f" with an all-zero fraction cut to one zero; a width too
// small for five decimals (which would read back as 0) as "%.6g".
CString FormatLineWidth(const CFloatD& width);

// The view number as "1" to "8".
class CViewListBox : public CCBFrm, public CEntryCommon {
public:
    CViewListBox() : CCBFrm(FALSE, TRUE) {}
    // The list "1" to "8"; the stored view (0-7) selected, else the default's.
    void Load(const char* key, int defaultValue) override;
    // The selected index, when one is selected.
    void Save(const char* key) override;
};

// The width scale: a positive number, at least 1e-7.
class CWidthScale : public CEditFloat, public CEntryCommon {
public:
    // The key's text parsed as the import parses it (1.0 when it is no positive number).
    void Load(const char* key, const char* defaultText);
    using CEntryCommon::Load;
    // Commits the typed text, then writes the value when it is set and not negative.
    void Save(const char* key) override;
};

// DGN font number n (row n + 1) to a host font name, chosen from the host's fonts.
class CFontsGrid : public CFontsGridBase {
public:
    // The first time: the columns' editors, the host's fonts in the list source and in combo box 1101.
    // Every time: "DefaultFont" selected in 1101, the title row and the 256 rows from "Font_%d".
    void Load(const char* key, int defaultValue) override;
    // "Font_%d" of every row whose font cell changed: written, or removed when the cell is empty.
    void Save(const char* key) override;
};

// The default font, chosen from the host's fonts (filled and selected by the fonts grid's load).
class CDefaultFont : public CCBFrm, public CEntryCommon {
public:
    CDefaultFont() : CCBFrm(FALSE, TRUE) {}
    // The selected font (the default text font for an empty text), when one is selected.
    void Save(const char* key) override;
};

class CDGNBaseImportDialog : public CFilterDialog {
public:
    CDGNBaseImportDialog(const char* iniFile, AppStruct* app, int mode);

    int IsImport() override;
    // The run; one that ends without OK after Set Defaults puts the section back as it was.
    INT_PTR DoModal() override;
    // The controls load after the base's initialisation.
    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    // Line widths, view number, width scale, fonts, default font.
    void OnSaveEntries() override;
    // The default font table and default font written over an emptied section, every control
    // reloaded.
    void OnSetDefaults();

    CLineWidthsGrid m_lineWidths;
    CViewListBox m_viewList;
    CWidthScale m_widthScale;
    CFontsGrid m_fontsGrid;
    CDefaultFont m_defaultFont;
    CButtonEntry m_okButton;
    int m_mode;
    CKeptSection m_kept;

    DECLARE_MESSAGE_MAP()
};

class CDGNImportDialog : public CDGNBaseImportDialog, public CDlgTemplate {
public:
    using CDGNBaseImportDialog::CDGNBaseImportDialog;

protected:
    void OnFontsFocus() { SetCurrentField(&m_fontsGrid); }
    void OnDefaultFontFocus() { SetCurrentField(&m_defaultFont); }
    void OnViewFocus() { SetCurrentField(&m_viewList); }
    void OnWidthScaleFocus() { SetCurrentField(&m_widthScale); }
    void OnLineWidthsFocus() { SetCurrentField(&m_lineWidths); }
    void OnOkFocus() { SetCurrentField(nullptr); }

    DECLARE_MESSAGE_MAP()
};
