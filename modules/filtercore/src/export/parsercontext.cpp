/*
 * Holds the drawing state that applies while one graphic is handled and keeps a process-wide stack
 * of the contexts now alive. Construction, by values or by copy, pushes the object on the stack,
 * and destruction pops the head. GetCurrent can therefore hand out the innermost context without
 * its being passed along, provided that contexts die in the reverse order of their creation.
 */
#include "parsercontext.h"

#include <afxtempl.h>

namespace {

// The live contexts, innermost at the head.
CList<CParserContext*, CParserContext*>& LiveContexts() {
    // The 10 is the block size in which the list allocates nodes, not a limit on nesting depth.
    static CList<CParserContext*, CParserContext*> contexts(10);
    return contexts;
}

} // namespace

CParserContext::CParserContext(GraphicStruct* graphic, CHMatrix transform, LONG layer, LONG penColor,
                               LONG brushColor, LONG lineStyle, const CRect3D& rect, DWORD mask, int visible)
    : m_graphic(graphic), m_mask(mask), m_transform(std::move(transform)), m_layer(layer),
      m_lineStyle(lineStyle), m_penColor(penColor), m_brushColor(brushColor), m_visible(visible) {
    m_rect.Assign(rect);
    LiveContexts().AddHead(this);
}

CParserContext::CParserContext(const CParserContext& other)
    : m_graphic(nullptr), m_mask(0), m_layer(0), m_lineStyle(0), m_penColor(0), m_brushColor(0), m_visible(0) {
    *this = other;
    // A copy is a live context of its own and becomes the current one until it is destroyed.
    LiveContexts().AddHead(this);
}

// Copies the values only; the stack, and so the current context, stays as it was.
CParserContext& CParserContext::operator=(const CParserContext& other) {
    if (&other == this) return *this;
    m_graphic = other.m_graphic;
    m_mask = other.m_mask;
    m_transform = other.m_transform;
    m_rect.Assign(other.m_rect);
    m_layer = other.m_layer;
    m_lineStyle = other.m_lineStyle;
    m_penColor = other.m_penColor;
    m_brushColor = other.m_brushColor;
    m_visible = other.m_visible;
    return *this;
}

CParserContext::~CParserContext() {
    CList<CParserContext*, CParserContext*>& contexts = LiveContexts();
    // Removes the head without comparing it with this object, so contexts must be strictly nested,
    // as local variables are.
    if (!contexts.IsEmpty()) contexts.RemoveHead();
}

CRect3D CParserContext::GetRect() const {
    CRect3D rect;
    rect.Assign(m_rect);
    return rect;
}

CParserContext* CParserContext::GetCurrent() {
    CList<CParserContext*, CParserContext*>& contexts = LiveContexts();
    return contexts.IsEmpty() ? nullptr : contexts.GetHead();
}
