// Running typed lines: the special words, commands through the host, the line's classification
// by code; echo of commands started elsewhere; the input hooks; the command dump; the host's
// property queries for tools.
#pragma once

#include <afx.h>
#include <hostcom.h>
#include <oaidl.h>
#include <windows.h>

int commandRunText(const char* text, HWND sender, int fromConsole, int inputKind, int force);
// The command id of a name, alias or menu path (0 when the host knows none); `resolved` receives
// the alias's menu path (or the name), `notPlain` 0 when the host found it by menu path.
UINT commandFind(const char* name, CString* resolved, int* notPlain);
int commandGetText(UINT id, char* buffer, int length, int useAliases, int* found, int fullList);
void commandEcho(UINT id, int fromTool);
void commandEchoMenuCommand(UINT id);
int commandSaveInfo();

INT_PTR commandInstallHooks(int startTracker);
void commandRemoveHooks();
void commandSetInspectorCaption(const char* text);
int commandIsInspectorEdit(HWND window);
int commandIsDrawingFocused();
LRESULT CALLBACK commandKeyboardHook(int code, WPARAM key, LPARAM keyData);
LRESULT CALLBACK commandGetMessageHook(int code, WPARAM wParam, LPARAM message);
LRESULT CALLBACK commandCallWndProcHook(int code, WPARAM wParam, LPARAM message);

HRESULT commandGetToolCommand(UINT id, IHostCommand** command);
HRESULT commandGetToolProperties(UINT id, IHostToolProperties** properties);
HRESULT commandGetPropertyInfo(UINT tool, int index, WORD* type);
HRESULT commandGetPropertyValType(UINT tool, int index, WORD* type);
HRESULT commandGetPropertyValue(UINT id, int index, CString* text);
