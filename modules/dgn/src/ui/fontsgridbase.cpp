/*
 * Gives a cell grid a separate editor for each column and treats drop-down lists apart from other
 * editors. The grid looks the editor up by its current column on each call. Asking for a display
 * value below the titles makes that editor's window and fills its list ahead of use. Loading then
 * puts the current cell's text into the list, and storing assigns the list's text value back to
 * the cell. Where the column has no list, loading and storing fall through to CCellManager.
 */
#include "ui/fontsgridbase.h"

namespace {

// Child, vertical scroll, auto horizontal scroll, drop-down and sorted.
constexpr DWORD kSortedComboStyle = WS_CHILD | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL | CBS_SORT;
// In the order above: 0x40000000, 0x00200000, 0x2, 0x40 and 0x100.
static_assert(kSortedComboStyle == 0x40200142);

} // namespace

// ---- CArrayEdits --------------------------------------------------------------------------------

CArrayEdits::~CArrayEdits() {
    // CArray frees only its pointer storage, so the editors must be deleted here; null entries are
    // harmless.
    for (INT_PTR i = 0; i < GetSize(); ++i)
        delete GetAt(i);
}

void CArrayEdits::SetEditor(int column, CFrm* editor) {
    if (column < 0) return;
    if (column >= GetSize()) {
        const INT_PTR old = GetSize();
        SetSize(column + 1);
        // Skipped columns must read as having no editor: setting column 3 of an empty array nulls
        // entries 0 to 3, so the delete below meets a null.
        for (INT_PTR i = old; i <= column; ++i)
            ElementAt(i) = nullptr;
    }
    delete GetAt(column);
    ElementAt(column) = editor;
}

// ---- CDgnCBFrm ----------------------------------------------------------------------------------

BOOL CDgnCBFrm::Create(CWnd* pParent, DWORD dwStyle) {
    return CCBFrm::Create(pParent, dwStyle ? dwStyle : kSortedComboStyle);
}

// ---- CFontsGridBase -----------------------------------------------------------------------------

CString GridColumnTitle(CCellManager& grid, int column) {
    CString title;
    if (grid.GetRowCount() == 0 || column < 0 || column >= grid.GetColumnCount()) return title;
    CCommonD* cell = grid.GetCell(0, column);
    if (cell && !cell->IsNull()) cell->Format(title, nullptr);
    return title;
}

void CFontsGridBase::CreateEditorWindow(CFrm* editor) {
    CWnd* window = editor->GetWindow();
    if (window && window->GetSafeHwnd()) return;
    // A drop-down list takes the focus as it is made: the focus goes back.
    const HWND focus = ::GetFocus();
    editor->Create(this, 0);
    if (::GetFocus() != focus) ::SetFocus(focus);
}

void CFontsGridBase::FillList(CCBFrm& list) {
    // The count comes from the list's window, which must exist first. A list with items is not
    // refilled, so later changes to its source do not reach it here.
    if (!list.GetSafeHwnd() || list.GetCount() > 0 || !list.m_pSource) return;
    list.m_position = 0;
    list.FillRows(-1);
}

CStringD* NewTextCell(const char* text) {
    auto* cell = new CStringD;
    if (text && *text) cell->Set(text);
    // Cleared after Set, so that the initial text does not count as an edit.
    cell->m_changed = 0;
    return cell;
}

CWnd* CFontsGridBase::DialogItem(int id) {
    CWnd* dialog = GetParent();
    return dialog ? dialog->GetDlgItem(id) : nullptr;
}

CFrm* CFontsGridBase::GetCurrentEditor() {
    CFrm* editor = m_columnEditors.Editor(m_currentColumn);
    if (!editor) return CCellManager::GetCurrentEditor();
    CWnd* window = editor->GetWindow();
    // Unlike CreateEditorWindow, this does not hand the focus back.
    if (!window || !window->GetSafeHwnd()) editor->Create(this, 0);
    if (auto* list = dynamic_cast<CCBFrm*>(editor)) return &list->m_edit;
    return editor;
}

void CFontsGridBase::LoadEditor() {
    if (auto* list = dynamic_cast<CCBFrm*>(m_columnEditors.Editor(m_currentColumn))) {
        FillList(*list);
        if (auto* value = dynamic_cast<CStringD*>(GetCell(m_currentRow, m_currentColumn))) list->LoadTextValue(*value);
    } else {
        CCellManager::LoadEditor();
    }
    if (m_pActiveEditor) m_pActiveEditor->m_caption = GridColumnTitle(*this, m_currentColumn);
}

void CFontsGridBase::StoreEditor() {
    auto* list = dynamic_cast<CCBFrm*>(m_columnEditors.Editor(m_currentColumn));
    if (!list) {
        CCellManager::StoreEditor();
        return;
    }
    if (CCommonD* cell = GetCell(m_currentRow, m_currentColumn)) cell->Assign(*list->GetTextValue());
}

CCommonD* CFontsGridBase::GetDisplayValue(int row, int column) {
    if (row > 0) {
        // The editor prepared follows m_currentColumn, whichever column was asked for.
        if (CFrm* editor = m_columnEditors.Editor(m_currentColumn)) {
            CreateEditorWindow(editor);
            if (auto* list = dynamic_cast<CCBFrm*>(editor)) FillList(*list);
        }
    }
    return GetCell(row, column);
}
