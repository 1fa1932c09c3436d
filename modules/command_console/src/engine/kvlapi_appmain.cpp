// The engine's ties to the host. Until the module's start-up is built here: the main frame is the
// current application's window, no console window attaches, the callbacks answer 0.
#include "kvlapi_appmain.h"

HWND appGetMainWindow() {
    AppStruct* app = AppGetCurrentApp();
    return app ? AppGetWindow(app) : nullptr;
}

int appCountDrawingViews() {
    return 0;
}

void appOnDrawingsChanged(HWND) {}

void appAttachConsole(CConsoleDlg*) {}

HWND appGetConsoleWindow() {
    return nullptr;
}

void appTrackInputFocus(int, HWND, HWND) {}

int appOnInputPretranslate(const char*, int) {
    return 0;
}

int appOnAliasPage(void**, int) {
    return 0;
}

int appOnHistoryMenu(int, UINT, UINT, HMENU*, int*, HWND*) {
    return 0;
}

int appOnRepeatMenu(int, UINT, int, HMENU*, int*, HWND*) {
    return 0;
}

int appOnDbNotify(int, void*, int, DbNotifyRecord*, int) {
    return 0;
}

int appAdviseDbNotify(int) {
    return 0;
}
