/*
 * Selecting a pattern file loads its patterns straight into the drawing's brush table as styles
 * whose names carry a reserved prefix, and the list box keeps their ids as item data. Selecting an
 * entry shows its style in the preview. OK renames a checked temporary or copies its data into an
 * existing style, then disposes of whatever still has the prefix. The prefix alone marks a style
 * as temporary, so losing it is what lets a style outlive the dialog. Choosing another file,
 * cancelling and closing discard the temporaries too.
 */
#include "importhpb.h"

#include "brushshared.h"
#include "resource.h"

#include <coredb/styles.h>
#include <draggers/toolstrings.h>
#include <gxwin.h>
#include <mbstring.h>
#include <patternlib.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace importhpb {

// sizeof counts the terminating NUL, so 6 - 1 gives 5.
constexpr size_t kPrefixBytes = sizeof(kImportPrefix) - 1;
constexpr size_t kNameLimit = kStyleNameSize - 1; // bytes of a style name

bool IsTemporary(const char* name) {
    return std::strncmp(name, kImportPrefix, kPrefixBytes) == 0;
}

std::string EntryName(TableStruct* table, LONG id) {
    char name[kStyleNameSize] = {};
    TableEntryGetName(table, id, name, sizeof name);
    return name;
}

// The text cut to at most `limit` bytes, never inside a character of the ANSI page.
std::string CutToWholeCharacters(const std::string& text, size_t limit) {
    if (text.size() <= limit) return text;
    const auto* start = reinterpret_cast<const unsigned char*>(text.c_str());
    const unsigned char* at = start;
    // Steps one whole character at a time and stops before the one that would pass the limit: with
    // limit 4, three single-byte characters and a two-byte one (5 bytes) are cut to 3 bytes, not
    // 4.
    while (*at) {
        const unsigned char* next = _mbsinc(at);
        if (size_t(next - start) > limit) break;
        at = next;
    }
    return text.substr(0, size_t(at - start));
}

// Loads the library: again by its own path when a module of that name is loaded, else from the
// folder of the host's database library.
HMODULE BindPatternLibrary() {
    char path[MAX_PATH] = {};
    if (HMODULE loaded = GetModuleHandleA("patternlib.dll")) {
        if (!GetModuleFileNameA(loaded, path, sizeof path)) return nullptr;
        // GetModuleHandleA adds no reference, so loading again by path takes one of our own, which
        // LoadFile gives back with FreeLibrary.
        return LoadLibraryA(path);
    }
    HMODULE core = GetModuleHandleA("coredb.dll");
    if (!core || !GetModuleFileNameA(core, path, sizeof path)) return nullptr;
    std::string file = path;
    const size_t slash = gx::LastSeparator(file);
    file = (slash == std::string::npos ? std::string() : file.substr(0, slash + 1)) + "patternlib.dll";
    return LoadLibraryA(file.c_str());
}

} // namespace importhpb

// ---- the pattern list ----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CBrushList, CCheckListBox)
ON_WM_LBUTTONDOWN()
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

CBrushList::CBrushList() = default;
CBrushList::~CBrushList() = default;

void CBrushList::OnLButtonDown(UINT nFlags, CPoint point) {
    const int before = GetCurSel();
    // The base class moves the selection, so the index is compared around the call; a click that
    // leaves it where it was, as on the current entry's check box, does not attach the preview
    // again.
    CCheckListBox::OnLButtonDown(nFlags, point);
    if (GetCurSel() != before && m_owner) m_owner->PreviewSelected();
}

void CBrushList::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    const int before = GetCurSel();
    CCheckListBox::OnKeyDown(nChar, nRepCnt, nFlags);
    if (GetCurSel() != before && m_owner) m_owner->PreviewSelected();
}

// ---- the dialog ----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CImportHPB, CDialog)
ON_NOTIFY(TVN_SELCHANGED, IDC_IM_FILES, &CImportHPB::OnFileSelected)
ON_BN_CLICKED(IDC_IM_SELECTALL, &CImportHPB::OnSelectAll)
ON_BN_CLICKED(IDC_IM_DESELECTALL, &CImportHPB::OnDeselectAll)
ON_BN_CLICKED(IDC_IM_REPLACE, &CImportHPB::OnReplace)
ON_MESSAGE(WM_CLOSE, &CImportHPB::OnCloseMessage)
END_MESSAGE_MAP()

CImportHPB::CImportHPB(DrawingStruct* drawing, CEditBrushstylePreview* preview, CWnd* parent)
    : CDialog(IDD_IMPORT_HATCH, parent), m_drawing(drawing), m_preview(preview) {}

CImportHPB::~CImportHPB() = default;

INT_PTR CImportHPB::DoModal() {
    const HINSTANCE previous = AfxGetResourceHandle();
    // MFC looks up the dialog template through the current resource handle, so the switch has to
    // come before the base call.
    AfxSetResourceHandle(DraggersResourceInstance());
    const INT_PTR result = CDialog::DoModal();
    AfxSetResourceHandle(previous);
    return result;
}

TableStruct* CImportHPB::Table() const {
    return BrushStyleGetHandle(m_drawing);
}

std::string CImportHPB::ItemText(int id) const {
    return ControlText(::GetDlgItem(m_hWnd, id));
}

BOOL CImportHPB::OnInitDialog() {
    CDialog::OnInitDialog();
    m_browser.SubclassDlgItem(IDC_IM_FILES, this);
    m_list.SubclassDlgItem(IDC_IM_PATTERNS, this);
    m_list.m_owner = this;
    // Filled last: a selection change during the fill would reach OnFileSelected, which already
    // needs the list attached and its owner set.
    m_browser.Fill("pat", nullptr);
    return TRUE;
}

void CImportHPB::DiscardTemporaries() {
    // An empty list is taken to mean that there are no temporaries, so a repeated call returns at
    // once without walking the table.
    if (m_list.GetCount() <= 0) return;
    TableStruct* table = Table();
    HostPosition cursor = 0;
    for (TableEntry id = TableEntryFirst(table, &cursor); id;) {
        // The successor is fetched before the entry may be disposed of, so the walk never has to
        // continue from a removed entry.
        const TableEntry next = TableEntryNext(table, &cursor);
        if (importhpb::IsTemporary(importhpb::EntryName(table, id).c_str())) BrushStyleDispose(table, id);
        id = next;
    }
    m_list.ResetContent();
    if (m_preview) m_preview->ShowStyle(0, 0);
}

void CImportHPB::FillImportedList() {
    TableStruct* table = Table();
    HostPosition cursor = 0;
    for (TableEntry id = TableEntryFirst(table, &cursor); id; id = TableEntryNext(table, &cursor)) {
        const std::string name = importhpb::EntryName(table, id);
        if (!importhpb::IsTemporary(name.c_str())) continue;
        // AddString returns the index where the entry landed, which in a sorted list need not be
        // the end; the id must go to that index.
        const int at = m_list.AddString(name.c_str() + importhpb::kPrefixBytes);
        if (at >= 0) m_list.SetItemData(at, DWORD_PTR(id));
    }
}

void CImportHPB::PreviewSelected() {
    const int at = m_list.GetCurSel();
    if (at < 0 || !m_preview) return;
    m_preview->Attach(nullptr, 0, Table(), LONG(m_list.GetItemData(at)), 0);
}

// Success is judged by the list, not by the load's result: a file with refused lines still counts
// as read when at least one pattern arrived. A library that cannot be loaded, or lacks one of the
// three functions, gives false without a message.
bool CImportHPB::LoadFile(const char* path) {
    HMODULE library = importhpb::BindPatternLibrary();
    if (!library) return false;
    auto open =
        reinterpret_cast<AcpfOpenProc>(reinterpret_cast<void (*)()>(GetProcAddress(library, "acpfOpen")));
    auto load =
        reinterpret_cast<AcpfLoadProc>(reinterpret_cast<void (*)()>(GetProcAddress(library, "acpfLoad")));
    auto close =
        reinterpret_cast<AcpfCloseProc>(reinterpret_cast<void (*)()>(GetProcAddress(library, "acpfClose")));
    bool read = false;
    std::string refusal;
    if (open && load && close) {
        int error = 0;
        HACPF file = open(path, 0, 0, &error);
        if (error == 0) {
            if (file) {
                AcpfResult result{};
                load(file, Table(), kImportPrefix, "", 0, 1, &result);
                if (result.firstRefusedLine > 0 && result.report) {
                    const char* end = std::strchr(result.report, '\n');
                    // Only the report's first line is kept, and as a copy, because the message is
                    // built after the file is closed and the library released.
                    refusal.assign(result.report,
                                   end ? size_t(end - result.report) : std::strlen(result.report));
                }
            }
            FillImportedList();
            read = m_list.GetCount() > 0;
            if (read) {
                m_list.SetCurSel(0);
                PreviewSelected();
            }
        }
        // Outside the error test, so a handle that came back together with an error is closed as
        // well.
        if (file) {
            AcpfResult result{};
            close(file, &result);
        }
    }
    FreeLibrary(library);
    if (!read && open && load && close) {
        // Nothing could be read: the file is named, with the first line refused.
        std::string text = BrushString(IDS_IM_UNREADABLE);
        const size_t at = text.find("%s");
        // The path is inserted as plain text, not through a format call, so percent signs in it do
        // no harm.
        if (at != std::string::npos) text.replace(at, 2, path);
        if (!refusal.empty()) text += "\n" + refusal;
        const LPCSTR caption = AfxGetAppName();
        MessageBoxA(m_hWnd, text.c_str(), caption ? caption : "", MB_OK);
    }
    return read;
}

void CImportHPB::OnFileSelected(NMHDR*, LRESULT* result) {
    *result = 0;
    // Comes before the path is asked for: a selection without a path leaves the list empty, and
    // patterns of two files never mix.
    DiscardTemporaries();
    char path[MAX_PATH];
    if (m_browser.GetSelectedPath(path, TRUE, TRUE)) LoadFile(path);
}

void CImportHPB::OnSelectAll() {
    for (int i = 0; i < m_list.GetCount(); ++i)
        m_list.SetCheck(i, 1);
}

void CImportHPB::OnDeselectAll() {
    for (int i = 0; i < m_list.GetCount(); ++i)
        m_list.SetCheck(i, 0);
}

// The disabled box keeps its check mark, and ImportOne still reads it when style 1 already has the
// wanted name.
void CImportHPB::OnReplace() {
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_IM_UNIQUE),
                   IsDlgButtonChecked(m_hWnd, IDC_IM_REPLACE) != BST_CHECKED);
}

// With prefix "A-", the temporary for BRICK becomes "A-BRICK". When two checked patterns come to
// the same final name, the second finds the first as the existing style. m_imported grows only
// when the table accepted the change.
void CImportHPB::ImportOne(LONG temporary) {
    TableStruct* table = Table();
    const bool replace = IsDlgButtonChecked(m_hWnd, IDC_IM_REPLACE) == BST_CHECKED;
    const bool unique = IsDlgButtonChecked(m_hWnd, IDC_IM_UNIQUE) == BST_CHECKED;
    const std::string prefix = ItemText(IDC_IM_PREFIX);
    const std::string suffix = ItemText(IDC_IM_SUFFIX);
    const std::string own = importhpb::EntryName(table, temporary);
    if (!importhpb::IsTemporary(own.c_str())) return;
    // Names are kept within the table's limit, cut on a whole character.
    const std::string name =
        importhpb::CutToWholeCharacters(prefix + own.substr(importhpb::kPrefixBytes), importhpb::kNameLimit);
    const TableEntry existing = TableEntryGetIDFirst(table, nullptr, name.c_str());
    if (!existing) {
        if (TableEntrySetName(table, temporary, name.c_str())) ++m_imported;
        return;
    }
    // Style 1 is never overwritten; a clash with it goes on to the numbered names below.
    if (replace && existing != 1) {
        // A copy is needed because the temporary keeps its own data until it is discarded. It is
        // made first, so a failed copy leaves the existing style untouched, and that style keeps
        // its id and name.
        void* copy = BrushStyleDataCopy(TableEntryGetData(table, temporary));
        if (!copy) return;
        BrushStyleDataDispose(table, existing);
        if (TableEntrySetData(table, existing, copy))
            ++m_imported;
        else
            BrushStyleDataDisposeEx(&copy, 1);
        return;
    }
    if (!unique) return;
    // One byte is held back for the digit. "A-BRICK" with suffix "_" tries "A-BRICK_1" up to
    // "A-BRICK_9"; if all nine are taken, nothing is imported and the temporary is discarded
    // later.
    const std::string base = importhpb::CutToWholeCharacters(name + suffix, importhpb::kNameLimit - 1);
    for (int i = 1; i <= 9; ++i) {
        char candidate[kStyleNameSize];
        std::snprintf(candidate, sizeof candidate, "%s%d", base.c_str(), i);
        if (TableEntryGetIDFirst(table, nullptr, candidate)) continue;
        if (TableEntrySetName(table, temporary, candidate)) ++m_imported;
        return;
    }
}

void CImportHPB::OnOK() {
    std::vector<LONG> checked;
    for (int i = 0; i < m_list.GetCount(); ++i)
        if (m_list.GetCheck(i)) checked.push_back(LONG(m_list.GetItemData(i)));
    for (LONG id : checked)
        ImportOne(id);
    // Must follow the imports: it removes the unchecked temporaries and also those whose data was
    // only copied into an existing style.
    DiscardTemporaries();
    EndDialog(IDOK);
}

void CImportHPB::OnCancel() {
    DiscardTemporaries();
    CDialog::OnCancel();
}

LRESULT CImportHPB::OnCloseMessage(WPARAM wParam, LPARAM lParam) {
    DiscardTemporaries();
    return DefWindowProc(WM_CLOSE, wParam, lParam);
}
