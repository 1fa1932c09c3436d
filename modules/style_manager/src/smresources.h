// The style manager's resource module (the language module, else the palette's own instance), the
// scope that makes it current around resource loads, and the palette's message boxes.
#pragma once

#include <afxwin.h>

// Set by the module object at start (null: whatever is current).
void SwatchbookSetResourceModule(HINSTANCE resources);
HINSTANCE SwatchbookResourceModule();

// Makes the resource module current for its life and restores the previous one.
class CSmResourceScope {
public:
    CSmResourceScope();
    ~CSmResourceScope();
    CSmResourceScope(const CSmResourceScope&) = delete;
    CSmResourceScope& operator=(const CSmResourceScope&) = delete;

private:
    HINSTANCE m_previous;
};

// A string of the resource module (empty when missing).
CString SmLoadString(UINT id);
// A message box with the text of string `textId`, owned by the host's main window and captioned with
// string 4; answers the button pressed.
int SmMessageBox(UINT textId, UINT type);
// Invalidates a window (erasing) and paints it at once; nothing for null.
void SmRedrawNow(HWND window);
