// The drag site and running tools from the command line: the host's tool runner, the current and
// interrupting tools, feeding points, options, Enter, Cancel and field locks, the accelerators.
#pragma once

#include <oaidl.h>
#include <windows.h>

// The drag site the console window offers the tracker tool: 19 operations, no reference counting.
class CZOZOziDrag {
public:
    virtual void SetPrevTool(UINT toolId) = 0;
    virtual void SpyEnd() = 0;
    virtual int ToolNotify(void* pointRecord, short code) = 0;
    virtual int NextPoint(void* point, int flags, int result) = 0;
    virtual int Cancel() = 0;
    virtual int LocalMenuCommand(int a, UINT commandId, int b) = 0;
    virtual int Enter() = 0;
    virtual int CtrlEnter() = 0;
    virtual int DoubleClick() = 0;
    virtual int LocalMenuInfo(int id, const char* text) = 0;
    virtual int SetBarTitle(const char* text) = 0;
    virtual int PromptText(const char* text) = 0;
    virtual int Char(int character, int repeat, int a, int b) = 0;
    virtual int EditFieldText(int field, const char* text) = 0;
    virtual int PropertyText(const char* name, const char* text) = 0;
    virtual int LockField(UINT toolId, int propertyId, int lock) = 0;
    virtual int PropertyState(const char* name, int a, int b) = 0;
    virtual void Sleep(UINT toolId) = 0;
    virtual void WakeUp(UINT toolId) = 0;
};

int commandStartSpy();
void commandStopSpy();
void commandSetCurrentTool(UINT id);
UINT commandGetCurrentTool();
int commandIsDrawingTool(UINT id);
void commandToolSleep(UINT id);
void commandToolWakeUp(UINT id);
int commandRunTool(const char* text, int noWindow);
int commandFeedPoints(VARIANT* points);
int commandChooseToolOption(int optionId, int state);
int commandSetToolFieldText(UINT toolId, int propertyId, const char* text);
int commandSetToolFieldLock(UINT toolId, int index, int state);
int commandEnter(int fromConsole);
int commandCancel(int fromConsole);
void commandEchoPoint(void* record);
void commandSetAccelerators(HACCEL accelerators);
int commandHasAccelerator(UINT commandId);
int commandPostAccelerator(int key, int virtFlags, int toolRangeOnly);
