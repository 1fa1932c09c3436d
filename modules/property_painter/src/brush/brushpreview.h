// The preview box of the brush-style editor: a static child window that fills an outline with a brush
// style through the host's own graphic drawing, and can draw a second style over it in colour 255.
#pragma once

#include <coredb.h>

#include <afxwin.h>

class CEditBrushstylePreview : public CStatic {
public:
    CEditBrushstylePreview();
    ~CEditBrushstylePreview() override;

    // Takes the table and the styles to show. The first call puts the preview in place of the parent's
    // control `id` (destroyed) and builds the outline and the viewport; later calls move them to the
    // table's drawing and redraw. Hatch styles get the scale at which they suit the box, others 1.
    // 1, or 0 when the window cannot be made.
    int Attach(CWnd* parent, UINT id, TableStruct* table, LONG style, LONG highlight);
    // Stores both styles and redraws; (0, 0) shows nothing.
    void ShowStyle(LONG style, LONG highlight);
    // Scales the outline about the origin so that half its diagonal is `radius`, then moves it by the
    // centre of its new extents.
    void FitToRadius(double radius);
    // Redraws now.
    void Redraw();

    // Members, in order.
    double m_scale = 0.0;
    BYTE m_created = 0;
    TableStruct* m_table = nullptr;
    LONG m_style = 0;
    LONG m_highlight = 0;
    GraphicStruct* m_outline = nullptr;
    ViewportStruct* m_viewport = nullptr;

protected:
    afx_msg void OnPaint();
    afx_msg void OnDestroy();
    void BuildOutline(DrawingStruct* drawing);
    void ReleaseOutline();

    DECLARE_MESSAGE_MAP()
};
