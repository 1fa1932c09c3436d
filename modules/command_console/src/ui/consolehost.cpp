// The host's main window as the shared toolbar class asks for it: the frame the console engine was
// started with.
#include "kvlapi_appmain.h"
#include "toolbarex2.h"

HWND GetHostMainWindow() {
    return appGetMainWindow();
}
