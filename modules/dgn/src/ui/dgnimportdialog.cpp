/*
 * Edits the DGN_Import section of an INI file in a dialog: a width for each line weight, the view,
 * the width scale, a font for each number from 0 to 255, and the default font. OnInitDialog calls
 * the controls' Load methods and OnSaveEntries their Save methods, each with its own key. Both
 * grids identify a row by position: the row index less the title row is the weight or font number,
 * so their rows must not be reordered. Set Defaults writes to the INI file at once, and DoModal
 * undoes that through m_kept unless the run ends with OK.
 */
#include "ui/dgnimportdialog.h"

#include "dgnfontmap.h"
#include "import/dgnimportsettings.h"
#include "v7/dgnlinewidths.h"

#include "dbutil/dbapiadd.h"
#include "dbutil/filterutil.h"

#include <coredb.h>

#include <cfloat>
#include <cstdio>

namespace {

// Controls of "IDD_DGN_IMP".
enum : int {
    kLineWidthsId = 1093,
    kViewNumberId = 1096,
    kFontsId = 1097,
    kWidthScaleId = 1099,
    kDefaultFontId = 1101,
};

// The smallest positive normal double: no width of 0 or less can be entered.
constexpr double kSmallestWidth = DBL_MIN;
// Stops the build on a platform whose double has another smallest normal value, as the grid's
// lower bound depends on it.
static_assert(kSmallestWidth == 2.2250738585072014e-308);
// Below this a width's five decimals are all zero.
constexpr double kFiveDecimals = 0.000005;

CString DefaultTextFont() {
    CString font;
    GetDefaultTextFont(font, nullptr);
    return font;
}

} // namespace

// ---- CLineWidthsGrid ----------------------------------------------------------------------------

CString FormatLineWidth(const CFloatD& width) {
    // Widths are normally written with fixed decimals, which would turn 0.000004 into zero, and
    // the next Load would replace it with the table's step. Such a width is written with %.6g
    // instead, here as "4e-06". Null, zero and larger widths take the normal format.
    CString text;
    if (!width.IsNull() && width.m_value > 0 && width.m_value < kFiveDecimals) {
        char exact[32];
        std::snprintf(exact, sizeof exact, "%.6g", width.m_value);
        text = exact;
    } else {
        width.Format(text, nullptr);
    }
    return text;
}

void CLineWidthsGrid::Load(const char* key, const char* defaultText) {
    // A fresh default table for the drawing's unit, never the import's table.
    CDgnLineWidths table;
    // The rows are rebuilt on every call, so Set Defaults can load again without leaving old ones
    // behind.
    m_records.RemoveRange(0, m_records.GetSize() - 1);
    CString widthTitle;
    const CString widthFormat = LoadResText(IDS_DGN_WIDTH);
    // If the title text cannot be loaded, the column title stays empty and no formatting is tried.
    if (!widthFormat.IsEmpty()) widthTitle.Format(widthFormat, table.GetUnitName());
    auto* title = new CRecordD;
    title->Add(NewTextCell(LoadResText(IDS_DGN_INDEX)));
    title->Add(NewTextCell(widthTitle));
    m_records.Add(title);

    // The stored text is laid over the table's own widths before any row is built from it.
    ParseLineWidths(ReadEntryText(key, defaultText, 4096), table);
    for (int weight = 0; weight < CDgnLineWidths::kWeights; ++weight) {
        const double width = table.GetWidth(weight);
        auto* row = new CRecordD;
        row->Add(new CIntD(weight));
        // A width of 0 or less would break the cell's lower bound, so the table's step is shown in
        // its place.
        auto* cell = new CFloatD(width > 0 ? width : table.GetStep());
        cell->SetLowerBound(kSmallestWidth);
        // The cell starts out as not edited by the user.
        cell->m_changed = 0;
        row->Add(cell);
        m_records.Add(row);
    }
    if (!m_initialised) {
        const int widths[2] = {9, 14};
        Init(GetParent(), kLineWidthsId, &m_records, m_records.GetSize(), 2, widths);
        SetColumnReadOnly(0, TRUE);
        SetFixedRows(1);
    }
}

void CLineWidthsGrid::Save(const char* key) {
    // Without this, a width still being typed would be missing from the text.
    CommitEdit();
    CString text;
    // All widths go into one entry, separated by spaces, changed or not. Row 1 is weight 0, so the
    // order of the list carries the weight.
    for (int row = 1; row < m_records.GetSize(); ++row) {
        const auto* width = dynamic_cast<const CFloatD*>(m_records.GetAt(row)->GetAt(1));
        if (width) text += FormatLineWidth(*width);
        text += ' ';
    }
    WriteEntryText(key, text);
}

void CLineWidthsGrid::LoadEditor() {
    // The base call has to come first, as it decides which editor is active; there may be none,
    // hence the null check.
    CCellManager::LoadEditor();
    if (m_pActiveEditor) m_pActiveEditor->m_caption = GridColumnTitle(*this, m_currentColumn);
}

// ---- CViewListBox, CWidthScale, CDefaultFont ----------------------------------------------------

void CViewListBox::Load(const char* key, int defaultValue) {
    // Empties the list first, because Set Defaults loads it again and would otherwise add the
    // eight views twice.
    ResetContent();
    for (unsigned view = 0; view < 8; ++view) {
        CString item;
        item.Format("%u", view + 1);
        AddString(item);
    }
    // The entry counts views from 0 while the list shows them from 1: a stored 2 selects "3". A
    // value outside 0 to 7 gives way to the default, so a stored 9 with default 0 shows "1".
    const int view = ReadEntryInt(key, defaultValue);
    CString shown;
    shown.Format("%u", static_cast<unsigned>((view >= 0 && view <= 7 ? view : defaultValue) + 1));
    SetText(shown);
}

void CViewListBox::Save(const char* key) {
    const int selected = GetCurSel();
    // The list index is itself the stored number, as the items stand in order from "1": choosing
    // "3" writes 2. With no selection the entry is kept.
    if (selected >= 0) WritePrivateProfileInt(GetEntryIniSection(), key, selected, GetEntryIniFile());
}

void CWidthScale::Load(const char* key, const char* defaultText) {
    const double scale = ParseWidthScale(ReadEntryText(key, defaultText, 32));
    // Keeps a scale of zero or less from being entered.
    SetLowerBound(1e-7);
    SetReal(scale, nullptr);
}

void CWidthScale::Save(const char* key) {
    Commit(); // a refusal has put the focus back; the value last taken is written
    // An empty or negative value leaves the stored scale as it is.
    if (IsNull() || m_displayText.IsEmpty() || m_value < 0) return;
    CString text;
    // Formats the number held by the control itself, not the text shown in it.
    CFloatD::Format(text, nullptr);
    WriteEntryText(key, text);
}

void CDefaultFont::Save(const char* key) {
    const int selected = GetCurSel();
    if (selected < 0) return;
    CString font;
    GetLBText(selected, font);
    // An empty item stands for the default text font, whose name is written so that the entry is
    // never left blank.
    if (font.IsEmpty()) font = DefaultTextFont();
    WriteEntryText(key, font);
}

// ---- CFontsGrid ---------------------------------------------------------------------------------

void CFontsGrid::Load(const char*, int) {
    CWnd* defaultFont = DialogItem(kDefaultFontId);
    // Only the editors and the font lists are set up once. The 256 rows below are rebuilt on each
    // call, unlike those of the export grid.
    if (!m_initialised) {
        m_columnEditors.SetEditor(0, new CEditInt);
        m_columnEditors.SetEditor(1, new CDgnCBFrm(&m_listSource, FALSE, TRUE));
        WalkHostFonts([&](const char* name) {
            auto* item = new CRecordD;
            item->Add(NewTextCell(name));
            m_listSource.Add(item);
            if (defaultFont) defaultFont->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        });
    }
    // The default font: found by the start of its name anywhere in the list.
    CString font = ReadEntryText("DefaultFont", DefaultTextFont(), 32);
    // Covers an entry that exists but is blank, where the fallback passed to the read may not
    // apply.
    if (font.IsEmpty()) font = DefaultTextFont();
    // CB_SELECTSTRING leaves the old selection in place when it finds nothing. It is cleared here
    // so that a font selected earlier is not taken for the stored one; with no selection,
    // CDefaultFont::Save writes nothing.
    if (defaultFont &&
        defaultFont->SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(font.GetString())) ==
            CB_ERR)
        defaultFont->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(-1));

    m_records.RemoveRange(0, m_records.GetSize() - 1);
    auto* title = new CRecordD;
    title->Add(NewTextCell(LoadResText(IDS_DGN_INDEX)));
    title->Add(NewTextCell(LoadResText(IDS_DGN_FONT)));
    m_records.Add(title);
    // Every number gets a row, even without a stored font, because Save works out the number from
    // the row index.
    for (int number = 0; number <= 255; ++number) {
        char key[24];
        std::snprintf(key, sizeof key, "Font_%d", number);
        auto* row = new CRecordD;
        row->Add(new CIntD(number));
        // A number without an entry shows an empty cell.
        row->Add(NewTextCell(ReadEntryText(key, "", 32)));
        m_records.Add(row);
    }
    if (!m_initialised) {
        const int widths[2] = {9, 28};
        Init(GetParent(), kFontsId, &m_records, m_records.GetSize(), 2, widths);
        SetColumnReadOnly(0, TRUE);
        SetFixedRows(1);
    }
}

void CFontsGrid::Save(const char*) {
    // Brings a cell still being edited into its record before the changed flags are checked.
    CommitEdit();
    for (int row = m_fixedRows; row < m_records.GetSize(); ++row) {
        const auto* font = dynamic_cast<const CStringD*>(m_records.GetAt(row)->GetAt(1));
        if (!font || !font->m_changed) continue;
        char key[24]; // "Font_" and any int
        // Row 4 with one fixed row gives "Font_3", the key from which Load filled that row.
        std::snprintf(key, sizeof key, "Font_%d", row - m_fixedRows);
        const CString name = font->GetValueOrEmpty();
        // Clearing a name passes null, which removes the key instead of storing a blank font.
        WriteEntryText(key, name.IsEmpty() ? nullptr : name.GetString());
    }
}

// ---- the dialog ---------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDGNBaseImportDialog, CFilterDialog)
END_MESSAGE_MAP()

CDGNBaseImportDialog::CDGNBaseImportDialog(const char* iniFile, AppStruct*, int mode)
    : CFilterDialog("IDD_DGN_IMP", iniFile, "DGN_Import"), m_mode(mode) {}

int CDGNBaseImportDialog::IsImport() {
    return 1;
}

INT_PTR CDGNBaseImportDialog::DoModal() {
    const INT_PTR result = CFilterDialog::DoModal();
    // Any result but OK restores the section, including closing the dialog without a choice.
    if (result != IDOK) m_kept.Restore();
    return result;
}

void CDGNBaseImportDialog::DoDataExchange(CDataExchange* pDX) {
    CFilterDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kLineWidthsId, m_lineWidths);
    DDX_Control(pDX, kViewNumberId, m_viewList);
    DDX_Control(pDX, kWidthScaleId, m_widthScale);
    DDX_Control(pDX, kFontsId, m_fontsGrid);
    DDX_Control(pDX, kDefaultFontId, m_defaultFont);
    DDX_Control(pDX, IDOK, m_okButton);
}

BOOL CDGNBaseImportDialog::OnInitDialog() {
    // Attaches the controls first; the Load calls below send messages to their windows.
    const BOOL result = CFilterDialog::OnInitDialog();
    m_lineWidths.Load("LineWidths", "");
    m_viewList.Load("ViewNumber", 0);
    m_widthScale.Load("WidthScale", "1.0");
    // Has to come before the default font's Load, as it fills that combo box with the host's
    // fonts.
    m_fontsGrid.Load(nullptr, 0);
    m_defaultFont.Load("DefaultFont", 0);
    return result;
}

void CDGNBaseImportDialog::OnSaveEntries() {
    m_lineWidths.Save("LineWidths");
    m_viewList.Save("ViewNumber");
    m_widthScale.Save("WidthScale");
    // No key is passed, since the grid builds one for each row.
    m_fontsGrid.Save(nullptr);
    m_defaultFont.Save("DefaultFont");
}

void CDGNBaseImportDialog::OnSetDefaults() {
    // Declared before the first write, so that m_kept can hold the section as it was.
    CSetDefaultsRun run(*this, m_kept);
    WriteDefaultImportFonts(GetEntryIniFile(), nullptr);
    // Both grids must end an open edit before their Load removes the records that edit belongs to.
    m_lineWidths.CommitEdit();
    m_fontsGrid.CommitEdit();
    // The keys and fallback values match those in OnInitDialog; a change to one belongs in both,
    // or Set Defaults would show other values than a fresh dialog.
    m_lineWidths.Load("LineWidths", "");
    m_widthScale.Load("WidthScale", "1.0");
    m_fontsGrid.Load(nullptr, 0);
    m_defaultFont.Load("DefaultFont", 0);
    m_viewList.Load("ViewNumber", 0);
    // The reloaded records do not redraw the windows by themselves, so each one is asked to
    // repaint.
    m_lineWidths.CWnd::Invalidate(TRUE);
    m_fontsGrid.CWnd::Invalidate(TRUE);
    m_defaultFont.CWnd::Invalidate(TRUE);
    m_viewList.CWnd::Invalidate(TRUE);
}

// The base dialog's map is empty, so the Set Defaults click reaches OnSetDefaults through this
// one.
BEGIN_MESSAGE_MAP(CDGNImportDialog, CDGNBaseImportDialog)
ON_BN_CLICKED(IDC_DGN_SET_DEFAULTS, &CDGNImportDialog::OnSetDefaults)
ON_CONTROL(LBN_SETFOCUS, kFontsId, &CDGNImportDialog::OnFontsFocus)
ON_CONTROL(CBN_SETFOCUS, kDefaultFontId, &CDGNImportDialog::OnDefaultFontFocus)
ON_CONTROL(CBN_SETFOCUS, kViewNumberId, &CDGNImportDialog::OnViewFocus)
ON_CONTROL(EN_SETFOCUS, kWidthScaleId, &CDGNImportDialog::OnWidthScaleFocus)
ON_CONTROL(LBN_SETFOCUS, kLineWidthsId, &CDGNImportDialog::OnLineWidthsFocus)
ON_CONTROL(0x100, IDOK, &CDGNImportDialog::OnOkFocus)
END_MESSAGE_MAP()
