// CParserContext: where one graphic sits while it is exported: the graphic, the transform from the
// root to its parent, the layer, colours, line style and visibility it inherits, the extents in
// force and the mask its children are enumerated with.
//
// Every live context is on one process-wide stack: a context joins it when it is made and leaves it
// when it is destroyed. Contexts live on the stack frames of the export and are made and destroyed
// in nested order, so the innermost live context is always the head (GetCurrent).
#pragma once

#include "geometry/matrix.h"
#include "model/rect3d.h"

#include <coredb.h>

class CParserContext {
public:
    CParserContext(GraphicStruct* graphic, CHMatrix transform, LONG layer, LONG penColor, LONG brushColor,
                   LONG lineStyle, const CRect3D& rect, DWORD mask, int visible);
    // Joins the stack with the other's values.
    CParserContext(const CParserContext& other);
    CParserContext& operator=(const CParserContext& other);
    // Leaves the stack (the head).
    virtual ~CParserContext();

    GraphicStruct* GetGraphic() const { return m_graphic; }
    void SetGraphic(GraphicStruct* graphic) { m_graphic = graphic; }
    DWORD GetMask() const { return m_mask; }
    void SetMask(DWORD mask) { m_mask = mask; }
    // The transform itself (empty: the identity).
    const CHMatrix& GetMatrix() const { return m_transform; }
    CHMatrix& GetMatrix() { return m_transform; }
    void SetMatrix(const CHMatrix& matrix) { m_transform = matrix; }
    CRect3D GetRect() const;
    void SetRect(const CRect3D& rect) { m_rect.Assign(rect); }
    LONG GetLayer() const { return m_layer; }
    void SetLayer(LONG layer) { m_layer = layer; }
    LONG GetLineStyle() const { return m_lineStyle; }
    void SetLineStyle(LONG style) { m_lineStyle = style; }
    LONG GetPenColor() const { return m_penColor; }
    void SetPenColor(LONG colour) { m_penColor = colour; }
    LONG GetBrushColor() const { return m_brushColor; }
    void SetBrushColor(LONG colour) { m_brushColor = colour; }
    int IsVisible() const { return m_visible; }
    void SetVisible(int visible) { m_visible = visible; }

    // The innermost live context, or null when no export runs.
    static CParserContext* GetCurrent();

private:
    GraphicStruct* m_graphic;
    DWORD m_mask;
    CHMatrix m_transform;
    CRect3D m_rect;
    LONG m_layer;
    LONG m_lineStyle;
    LONG m_penColor;
    LONG m_brushColor;
    int m_visible;
};
