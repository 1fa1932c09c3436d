// The engine's ties to the host: the main frame, the attached console window, the callbacks handed
// to the main frame and the database notifications.
#pragma once

#include <coredb.h>
#include <windows.h>

class CConsoleDlg;

HWND appGetMainWindow();
int appCountDrawingViews();
void appOnDrawingsChanged(HWND window);
void appAttachConsole(CConsoleDlg* window);
// The attached console window's handle, null while none is attached.
HWND appGetConsoleWindow();
void appTrackInputFocus(int restore, HWND input, HWND previous);

int appOnInputPretranslate(const char* text, int phase);
int appOnAliasPage(void** page, int create);
int appOnHistoryMenu(int reserved, UINT first, UINT last, HMENU* menu, int* kind, HWND* owner);
int appOnRepeatMenu(int reserved, UINT id, int reserved2, HMENU* menu, int* kind, HWND* owner);
int appOnDbNotify(int code, void* context, int count, DbNotifyRecord* args, int flags);
int appAdviseDbNotify(int subscribe);
