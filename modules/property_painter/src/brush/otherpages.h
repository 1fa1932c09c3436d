// What the bitmap and gradient pages of the brush-style editor share, and the gradient page as it
// stands until its editing comes: it keeps its drawing and the style it is given and edits nothing.
#pragma once

#include <coredb.h>

#include <afxwin.h>

class CEditBrushstyleDlg;

// What both pages share: the pane, the drawing with its table, the style and the active flag.
class CBrushKindPage : public CDialog {
public:
    CBrushKindPage(CEditBrushstyleDlg* pane, DrawingStruct* drawing, UINT templateId);
    ~CBrushKindPage() override;

    BOOL CreatePage();
    void SetStyle(LONG style);
    // Another drawing: drawing and table taken, no style.
    void SetDrawing(DrawingStruct* drawing);
    BOOL OnInitDialog() override;

    CEditBrushstyleDlg* m_pane = nullptr;
    DrawingStruct* m_drawing = nullptr;
    TableStruct* m_table = nullptr;
    LONG m_style = 0;
    int m_active = 0;
    UINT m_template = 0;

protected:
    void OnOK() override {}
    void OnCancel() override {}
};

// The gradient page (template 1003); it starts no tools yet, so there are none to stop.
class CEditGFillDlg : public CBrushKindPage {
public:
    CEditGFillDlg(CEditBrushstyleDlg* pane, DrawingStruct* drawing, HWND frame);
    void StopPickTool() {}
    void StopPathTool() {}
    void StopTools() {}

    HWND m_frame = nullptr;
};
