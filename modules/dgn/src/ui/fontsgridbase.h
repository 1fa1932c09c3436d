// The base of the DGN options dialogs' font grids: a cell grid and entry control whose rows are a
// table of records, with an editor of its own for each column (an edit, or a drop-down list over a
// list source); and the sorted drop-down cell editor.
#pragma once

#include "ui/cellmanager.h"
#include "ui/combofields.h"

#include "filterdialog.h"

// One in-cell editor per column (null where the column has none), owned: each is deleted through its
// virtual destructor with the array.
class CArrayEdits : public CArray<CFrm*, CFrm*> {
public:
    CArrayEdits() = default;
    ~CArrayEdits();
    CArrayEdits(const CArrayEdits&) = delete;
    CArrayEdits& operator=(const CArrayEdits&) = delete;

    // The column's editor, null when it has none.
    CFrm* Editor(int column) const { return column >= 0 && column < GetSize() ? GetAt(column) : nullptr; }
    // Gives the column an editor (the array takes it), deleting one it had.
    void SetEditor(int column, CFrm* editor);
};

// A list-only drop-down cell editor whose list is the cell 0 texts of its source, made sorted.
class CDgnCBFrm : public CCBFrm {
public:
    CDgnCBFrm(CRecordDArray* pSource, BOOL bUpperCase, BOOL bListOnly) : CCBFrm(pSource, bUpperCase, bListOnly) {}
    // The style given, else child, vertical scroll, auto horizontal scroll, drop-down and sorted.
    BOOL Create(CWnd* pParent, DWORD dwStyle = 0) override;
    using CCBFrm::Create;
};

// The title of a grid's column: the text of the title row's cell, empty without one.
CString GridColumnTitle(CCellManager& grid, int column);
// A new text cell (the caller owns it), not marked as changed; null (empty) for an empty text.
CStringD* NewTextCell(const char* text);

class CFontsGridBase : public CCellManager, public CEntryCommon {
public:
    CFontsGridBase() : CCellManager(1, 0, 0, 7, 1, 0) {}

    // The current column's own editor (its window made on first use); for a drop-down list the field
    // of its edit. The grid's own without one.
    CFrm* GetCurrentEditor() override;
    // A drop-down list is filled from its source when empty and shows the current cell; any other
    // editor loads as the grid's do. The active editor takes the column's title as its caption.
    void LoadEditor() override;
    // A drop-down list's text value goes into the current cell; any other editor stores as the grid's
    // do.
    void StoreEditor() override;
    // The cell; for a row below the titles the current column's editor window is made first (the
    // focus stays where it was) and a drop-down list is filled.
    CCommonD* GetDisplayValue(int row, int column) override;

    CRecordDArray m_records;    // the rows: row 0 the titles
    CRecordDArray m_listSource; // the drop-down list's items, one record each, the text in cell 0
    CArrayEdits m_columnEditors;

protected:
    // Makes the editor's window when it has none, putting the focus back where it was.
    void CreateEditorWindow(CFrm* editor);
    // Fills a drop-down list from its source when it is empty.
    static void FillList(CCBFrm& list);
    // A control of the grid's dialog.
    CWnd* DialogItem(int id);
};
