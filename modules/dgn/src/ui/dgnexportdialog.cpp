/*
 * Edits the DGN_Export section of an INI file in a dialog: a grid pairs each host font with a
 * number, a combo box holds the default number, and four buttons hold the version and format.
 * Values go from the INI file into the controls when the dialog opens and return through
 * OnSaveEntries. The grid's Load also fills the default combo box, so it runs before that box's
 * own Load. Set Defaults writes to the INI file while the dialog is still open; DoModal takes that
 * back through m_kept unless the run ends with OK.
 */
#include "ui/dgnexportdialog.h"

#include "dgnfontmap.h"

#include "dbutil/filterutil.h"

#include <coredb.h>

namespace {

// Controls of "IDD_DGNEXPORT".
enum : int {
    kV8Id = 1001,
    kV7Id = 1002,
    k2DId = 1094,
    k3DId = 1095,
    kGridId = 1102,
    kDefaultIndexId = 1103,
};

// A cell 0 that is not a text cell gives an empty name instead of a failure.
CString FontNameOf(const CRecordD& row) {
    const auto* name = dynamic_cast<const CStringD*>(row.GetAt(0));
    return name ? name->GetValueOrEmpty() : CString();
}

// The same name without a copy, for the sort's comparisons.
const CString& FontNameRef(const CRecordD& row) {
    // Static, because the function returns a reference that has to outlive the call.
    static const CString empty;
    const auto* name = dynamic_cast<const CStringD*>(row.GetAt(0));
    return name && !name->IsNull() ? name->GetString() : empty;
}

} // namespace

void SortFontRows(CRecordDArray& rows, int first) {
    // Both bounds are inclusive, hence GetSize() - 1. Load passes 1 as the first row so that the
    // title stays at row 0.
    rows.SortRange(first, rows.GetSize() - 1, [](const CRecordD& a, const CRecordD& b) {
        return FontNameRef(a).CompareNoCase(FontNameRef(b)) < 0;
    });
}

// ---- CFontsIndicesGrid --------------------------------------------------------------------------

void CFontsIndicesGrid::Load(const char*, int) {
    CWnd* defaultIndex = DialogItem(kDefaultIndexId);
    // Set Defaults calls Load again on the same grid; a second pass through this block would
    // double the font rows and the combo box strings.
    if (!m_initialised) {
        m_columnEditors.SetEditor(0, new CEditStr);
        m_columnEditors.SetEditor(1, new CCBFrm(&m_listSource, FALSE, TRUE));
        auto* title = new CRecordD;
        title->Add(NewTextCell(LoadResText(IDS_DGN_FONT)));
        title->Add(NewTextCell(LoadResText(IDS_DGN_INDEX)));
        m_records.Add(title);
        WalkHostFonts([&](const char* name) {
            auto* row = new CRecordD;
            row->Add(NewTextCell(name));
            // Placeholder only: the loop further down replaces it with a text cell, the type that
            // Save looks for in column 1.
            row->Add(new CIntD);
            m_records.Add(row);
        });
        SortFontRows(m_records, 1);
        for (int number = 0; number <= 255; ++number) {
            auto* item = new CRecordD;
            item->Add(new CIntD(number));
            m_listSource.Add(item);
            CString text;
            text.Format("%d", number);
            if (defaultIndex) defaultIndex->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.GetString()));
        }
    }
    int number = ReadEntryInt("DefaultFontIndex", 0);
    // A stored 256 or -1 falls back to 0, the first number in the list.
    if (number < 0 || number > 255) number = 0;
    if (defaultIndex) {
        CString text;
        text.Format("%d", number);
        // The search is by whole text, so "1" cannot stop at "10". If nothing matches, CB_ERR (-1)
        // goes on to CB_SETCURSEL and clears the selection, and CDefaultFontIndex::Save then
        // leaves the entry alone.
        const LRESULT found =
            defaultIndex->SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.GetString()));
        defaultIndex->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(found));
    }
    // Each font's number as the text stored under its name (five characters at most).
    for (int row = 1; row < m_records.GetSize(); ++row) {
        CRecordD* record = m_records.GetAt(row);
        // A font without an entry gets an empty cell, not 0, so it stays distinct from a font
        // mapped to number 0.
        record->SetAt(1, NewTextCell(ReadEntryText(FontNameOf(*record), "", 6)));
    }
    if (!m_initialised) {
        const int widths[2] = {28, 9};
        // Runs after the rows are filled, because the row count is passed here.
        Init(GetParent(), kGridId, &m_records, m_records.GetSize(), 2, widths);
        SetColumnReadOnly(0, TRUE);
        SetFixedRows(1);
    }
}

void CFontsIndicesGrid::Save(const char*) {
    // Takes in the text of a cell still being edited; otherwise the loop would miss the last
    // change.
    CommitEdit();
    for (int row = m_fixedRows; row < m_records.GetSize(); ++row) {
        const CRecordD* record = m_records.GetAt(row);
        const auto* number = dynamic_cast<const CStringD*>(record->GetAt(1));
        // Unchanged rows are skipped, so their entries in the INI file stay untouched.
        if (!number || !number->m_changed) continue;
        const CString text = number->GetValueOrEmpty();
        // The key is the font's name, not the row, so sorting does not affect what is stored. A
        // null text removes the key: clearing a font's 12 deletes its entry instead of storing an
        // empty one.
        WriteEntryText(FontNameOf(*record), text.IsEmpty() ? nullptr : text.GetString());
    }
}

void CDefaultFontIndex::Save(const char* key) {
    const int selected = GetCurSel();
    // With nothing selected the stored number is kept.
    if (selected < 0) return;
    CString text;
    GetLBText(selected, text);
    if (text.IsEmpty())
        WritePrivateProfileInt(GetEntryIniSection(), key, 0, GetEntryIniFile());
    else
        WriteEntryText(key, text);
}

// ---- the dialog ---------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDGNBaseExportDialog, CFilterDialog)
END_MESSAGE_MAP()

CDGNBaseExportDialog::CDGNBaseExportDialog(const char* iniFile, AppStruct*, int mode)
    : CFilterDialog("IDD_DGNEXPORT", iniFile, "DGN_Export"), m_mode(mode) {}

int CDGNBaseExportDialog::IsImport() {
    return 0;
}

INT_PTR CDGNBaseExportDialog::DoModal() {
    const INT_PTR result = CFilterDialog::DoModal();
    // Restore also runs on a cancel where Set Defaults was never used.
    if (result != IDOK) m_kept.Restore();
    return result;
}

std::vector<FilterEntryBinding> CDGNBaseExportDialog::GetEntries() {
    // Each binding ends with the value used when the key is absent. OnSetDefaults repeats the same
    // keys and values, so change both together.
    return {{kV7Id, &m_v7, "varV7", 1}, {kV8Id, &m_v8, "varV8", 0}, {k2DId, &m_2d, "State2D", 1}, {k3DId, &m_3d, "State3D", 0}};
}

void CDGNBaseExportDialog::DoDataExchange(CDataExchange* pDX) {
    CFilterDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kGridId, m_grid);
    DDX_Control(pDX, kDefaultIndexId, m_defaultIndex);
    DDX_Control(pDX, IDOK, m_okButton);
}

BOOL CDGNBaseExportDialog::OnInitDialog() {
    // The base call comes first because the grid and combo box need their windows attached by
    // DoDataExchange before Load sends them messages.
    const BOOL result = CFilterDialog::OnInitDialog();
    m_grid.Load(nullptr, 0);
    m_defaultIndex.Load("DefaultFontIndex", 0);
    return result;
}

void CDGNBaseExportDialog::OnSaveEntries() {
    m_grid.Save(nullptr);
    m_defaultIndex.Save("DefaultFontIndex");
}

void CDGNBaseExportDialog::OnSetDefaults() {
    // Must come before the first write, since it is given m_kept, from which DoModal restores the
    // section.
    CSetDefaultsRun run(*this, m_kept);
    WriteDefaultExportFonts(GetEntryIniFile(), nullptr);
    m_v7.Load("varV7", 1);
    m_v7.SetDefault(0);
    m_v8.Load("varV8", 0);
    m_v8.SetDefault(0);
    // Ends an open cell edit before Load replaces the cells in column 1.
    m_grid.CommitEdit();
    m_grid.Load(nullptr, 0);
    m_2d.Load("State2D", 1);
    m_3d.Load("State3D", 0);
    m_grid.CWnd::Invalidate(TRUE);
    m_2d.Invalidate(TRUE);
    m_3d.Invalidate(TRUE);
}

// The base dialog's map is empty, so the Set Defaults click and the focus notices are routed here.
// Focus on the grid or the combo box makes it the current field; the buttons set none.
BEGIN_MESSAGE_MAP(CDGNExportDialog, CDGNBaseExportDialog)
ON_BN_CLICKED(IDC_DGN_SET_DEFAULTS, &CDGNExportDialog::OnSetDefaults)
ON_CONTROL(LBN_SETFOCUS, kGridId, &CDGNExportDialog::OnGridFocus)
ON_CONTROL(CBN_SETFOCUS, kDefaultIndexId, &CDGNExportDialog::OnDefaultIndexFocus)
ON_CONTROL(0x100, k2DId, &CDGNExportDialog::OnButtonFocus)
ON_CONTROL(0x100, k3DId, &CDGNExportDialog::OnButtonFocus)
ON_CONTROL(0x100, IDOK, &CDGNExportDialog::OnButtonFocus)
ON_BN_CLICKED(k2DId, &CDGNExportDialog::OnButtonFocus)
ON_BN_CLICKED(k3DId, &CDGNExportDialog::OnButtonFocus)
END_MESSAGE_MAP()
