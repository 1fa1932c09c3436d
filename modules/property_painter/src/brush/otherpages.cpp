/*
 * Creates an editor page from the template it was given and keeps its table matched to its
 * drawing.
 */
#include "otherpages.h"

#include "brusheditor.h"
#include "brushshared.h"
#include "resource.h"

#include <coredb/styles.h>

CBrushKindPage::CBrushKindPage(CEditBrushstyleDlg* pane, DrawingStruct* drawing, UINT templateId)
    : m_pane(pane), m_drawing(drawing), m_template(templateId) {}

CBrushKindPage::~CBrushKindPage() {
    if (m_hWnd) DestroyWindow();
}

BOOL CBrushKindPage::CreatePage() {
    return CreateBrushDialog(*this, m_template, m_pane);
}

BOOL CBrushKindPage::OnInitDialog() {
    CDialog::OnInitDialog();
    m_table = BrushStyleGetHandle(m_drawing);
    m_active = 1;
    return TRUE;
}

void CBrushKindPage::SetStyle(LONG style) {
    m_style = style;
}

void CBrushKindPage::SetDrawing(DrawingStruct* drawing) {
    // Setting the same drawing again keeps the current style; a different one clears it, since a
    // style id only has meaning in its own table.
    if (drawing == m_drawing) return;
    m_drawing = drawing;
    m_table = BrushStyleGetHandle(drawing);
    m_style = 0;
}
