// The host's property-page library: the controls of the property pages that regen types show.
#pragma once

#include "wintypes.h"

#include <afxwin.h>

struct TableStruct;

extern "C" {
// Readies the property-page controls for a module that shows pages. The stand-in shows none: it
// counts the calls (HostPropPageInitCalls).
GX_API void PropPageInit();
}

// The brush-style pickers of the property pages: the combo (C) and the list (L) kind. UpdateAllTables
// refreshes every picker of that kind from its drawing's brush-style table; the stand-in shows no
// pickers and counts the calls (HostBrushPickerUpdates).
class GX_API CBrushStyleControlC {
public:
    static void UpdateAllTables();
};
class GX_API CBrushStyleControlL {
public:
    static void UpdateAllTables();
};

// The colour picker of the property pages: an owner-drawn drop-down list (CBS_DROPDOWNLIST,
// CBS_OWNERDRAWVARIABLE, CBS_HASSTRINGS, WS_VSCROLL) of the colours of a colour table (the
// application's named colours), each item a swatch beside its text "0xRRGGBB". The control's text is
// the selected colour's, empty when no item is selected; its current colour stays the value last
// given even when the table lacks it.
// Message 1212 (COLORCONTROL_SETCOLOR), lParam a ColorControlRequest: the list is filled from the
// request's table (when not null, and not the table it shows already) and the item of the colour is
// selected (none when the table lacks it); answers 1, 0 for a null request.
enum : UINT { COLORCONTROL_SETCOLOR = 1212 };
struct ColorControlRequest {
    TableStruct* table; // entries hold a 4-byte colour, red in the low byte
    LONG reserved;      // 0
    DWORD colour;       // 0xRRGGBB
};
class GX_API CColorControl : public CComboBox {
public:
    // `flags`: 0 (the only kind the host makes).
    explicit CColorControl(int flags = 0);
    int Flags() const { return m_flags; }
    ~CColorControl() override;
    // The combo box with the style given (the control adds the owner-drawn list styles).
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    using CWnd::Create;
    // The current colour as 0xRRGGBB, -1 when none was given.
    LONG GetColor() const { return m_colour; }
    // Selects the colour (0xRRGGBB) among the items, as message 1212 without a table.
    void SetColor(DWORD colour);
    // Fills the list with the table's colours (null: empties it).
    void SetTable(TableStruct* table);

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    int m_flags;
    TableStruct* m_table = nullptr;
    LONG m_colour = -1;
};
