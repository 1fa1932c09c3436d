// The options dialog's colour buttons: an owner-drawn button showing a colour, which asks the
// caller's colour picker window first and falls back to the standard colour dialog.
#pragma once

#include <afxwin.h>

// The registered message "WM_PICKCOLOR" sent to the picker window: WPARAM the address of {COLORREF
// colour (in: current, out: chosen); 32-bit 0}, LPARAM the address of {address of the button's screen
// rectangle; 32-bit 0}. A non-zero result means the picker handled the request.
UINT WebPublisherPickColorMessage();
