#include "kvlapi_cmd.h"

int commandRunText(const char*, HWND, int, int, int) { return 0; }
UINT commandFind(const char*, CString*, int*) { return 0; }
int commandGetText(UINT, char*, int, int, int*, int) { return 0; }
void commandEcho(UINT, int) {}
void commandEchoMenuCommand(UINT) {}
int commandSaveInfo() { return 0; }
INT_PTR commandInstallHooks(int) { return 0; }
void commandRemoveHooks() {}
void commandSetInspectorCaption(const char*) {}
int commandIsInspectorEdit(HWND) { return 0; }
int commandIsDrawingFocused() { return 0; }
LRESULT CALLBACK commandKeyboardHook(int, WPARAM, LPARAM) { return 0; }
LRESULT CALLBACK commandGetMessageHook(int, WPARAM, LPARAM) { return 0; }
LRESULT CALLBACK commandCallWndProcHook(int, WPARAM, LPARAM) { return 0; }
HRESULT commandGetToolCommand(UINT, IUnknown**) { return E_FAIL; }
HRESULT commandGetToolProperties(UINT, IUnknown**) { return E_FAIL; }
HRESULT commandGetPropertyInfo(UINT, int, WORD*) { return E_FAIL; }
HRESULT commandGetPropertyValType(UINT, int, WORD*) { return E_FAIL; }
HRESULT commandGetPropertyValue(UINT, int, CString*) { return E_FAIL; }
