// The bitmap page of the brush-style editor: an image file picked in a tree of the shell namespace
// becomes the working style's bitmap at the page's width and height; Advanced... crops and sizes it in
// the host's picture editor.
#pragma once

#include "filebrowser.h"
#include "otherpages.h"

class CEditBitmapDlg : public CBrushKindPage {
public:
    CEditBitmapDlg(CEditBrushstyleDlg* pane, DrawingStruct* drawing);
    ~CEditBitmapDlg() override;

    // The working style (0: none, the tree and the fields disabled); the tree's selection is cleared
    // and Advanced disabled.
    void SetStyle(LONG style);
    // The page runs no picks.
    void StopPick() {}

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // Checks the width or height field (the focus window when null) against its limits: out of range
    // shows 1519 and puts the old value back, a new value is stored and the selected file applied
    // again. TRUE for those two fields.
    BOOL ValidateField(HWND control);
    // The selected file as the working style's bitmap (Advanced enabled), or Advanced disabled.
    void ApplySelection();
    // The picture editor on the selected file.
    void OnAdvanced();
    // A size field's text as a number; any text whose leading number does not fit in 32 bits reads as
    // a value outside every limit.
    static long long ReadSize(const char* text);

    // Members, in order (after the page's own).
    LONG m_guard = 0;
    CFileBrowserCtrl m_browser;
    int m_width = 24;
    int m_height = 24;
    int m_limits[4] = {8, 8, 512, 512}; // minimum width, minimum height, maximum width, maximum height
    RECT m_crop{0, 0, 0, 0};

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnSelChanged(NMHDR* header, LRESULT* result);
    afx_msg void OnDoubleClick(NMHDR* header, LRESULT* result);
    void ShowSize(int id, int value);

    DECLARE_MESSAGE_MAP()
};
