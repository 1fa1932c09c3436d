// The host's main window as the shared toolbar class asks for it: the frame the console engine was
// started with.
#include "hosthelpers.h"
#include "kvlapi_appmain.h"

HWND GetHostMainWindow() {
    return appGetMainWindow();
}
