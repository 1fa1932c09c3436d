// The drag site and running tools from the command line: the host's tool runner, the current and
// interrupting tools, feeding points, options, Enter, Cancel and field locks, the accelerators.
#pragma once

#include <zozozidrag.h>

#include <oaidl.h>
#include <windows.h>

int commandStartSpy();
// 1 while commandStartSpy runs the tracker's command.
int commandIsStartingSpy();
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
int commandEchoPoint(const ZOZOziPointRecord* record);
void commandSetAccelerators(HACCEL accelerators);
int commandHasAccelerator(UINT commandId);
int commandPostAccelerator(int key, int virtFlags, int toolRangeOnly);

// Whether the tool runner exists (0 before the tracker is first started and after it stopped).
int commandHasRunner();
// Forgets the tool state and the accelerators and releases the runner (tests start afresh).
void commandResetDragState();
