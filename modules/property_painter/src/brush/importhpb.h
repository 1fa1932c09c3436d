// The import of hatch patterns from a .pat file: the host's pattern-file library loads the file's
// patterns as hidden temporary styles, the list shows them with check boxes and the editor's preview
// shows the selected one; OK turns the checked ones into styles under the chosen names.
#pragma once

#include "brushpreview.h"
#include "filebrowser.h"

#include <coredb.h>

#include <afxwin.h>

#include <string>

class CImportHPB;

// The pattern list: after a click or a key changed the selection, the owner previews it.
class CBrushList : public CCheckListBox {
public:
    CBrushList();
    ~CBrushList() override;

    CImportHPB* m_owner = nullptr;

protected:
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    DECLARE_MESSAGE_MAP()
};

// The temporary styles' names begin with these five bytes.
inline constexpr char kImportPrefix[] = "\x02$$$_";

class CImportHPB : public CDialog {
public:
    CImportHPB(DrawingStruct* drawing, CEditBrushstylePreview* preview, CWnd* parent);
    ~CImportHPB() override;

    // Runs with the module's resources current, restored afterwards.
    INT_PTR DoModal() override;

    // Every temporary style removed and the list emptied, when the list holds any.
    void DiscardTemporaries();
    // The temporaries as list entries (name without the prefix, id as item data), unchecked.
    void FillImportedList();
    // The preview on the selected entry's style.
    void PreviewSelected();
    // One temporary under its final name, as the name fields and check boxes say.
    void ImportOne(LONG temporary);
    // Reads the file into temporaries; false when the library or the file could not be used.
    bool LoadFile(const char* path);

    // Members, in order.
    int m_imported = 0;
    CFileBrowserCtrl m_browser;
    DrawingStruct* m_drawing = nullptr;
    CEditBrushstylePreview* m_preview = nullptr;
    CBrushList m_list;

protected:
    void DoDataExchange(CDataExchange*) override {}
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg LRESULT OnCloseMessage(WPARAM wParam, LPARAM lParam);
    afx_msg void OnFileSelected(NMHDR* header, LRESULT* result);
    afx_msg void OnSelectAll();
    afx_msg void OnDeselectAll();
    afx_msg void OnReplace();
    TableStruct* Table() const;
    std::string ItemText(int id) const;

    DECLARE_MESSAGE_MAP()
};
