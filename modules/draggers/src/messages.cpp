// Message boxes of the resource module's strings.
#include "draggers/messages.h"

#include "draggers/toolstrings.h"

#include <afxwin.h>

// Shows a loaded string in a box over the main window, or answers 0 without a box when it does not
// load.
int ResourceMessageBox(UINT stringId, UINT type, UINT) {
    char text[256];
    if (!LoadToolString(static_cast<int>(stringId), text)) return 0;
    CWnd* main = AfxGetMainWnd();
    const LPCSTR caption = AfxGetAppName();
    return MessageBoxA(main ? main->GetSafeHwnd() : nullptr, text, caption ? caption : "", type);
}
