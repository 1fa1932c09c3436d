// What the bitmap and gradient pages of the brush-style editor share.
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
