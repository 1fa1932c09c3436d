// Running tools from the command line: no tool runner yet, so nothing is started or fed and every
// operation that needs the runner answers 0.
#include "kvlapi_cmd_drag.h"

int commandStartSpy() {
    return 0;
}

void commandStopSpy() {}

void commandSetCurrentTool(UINT) {}

UINT commandGetCurrentTool() {
    return 0;
}

int commandIsDrawingTool(UINT) {
    return 0;
}

void commandToolSleep(UINT) {}

void commandToolWakeUp(UINT) {}

int commandRunTool(const char*, int) {
    return 0;
}

int commandFeedPoints(VARIANT*) {
    return 0;
}

int commandChooseToolOption(int, int) {
    return 0;
}

int commandSetToolFieldText(UINT, int, const char*) {
    return 0;
}

int commandSetToolFieldLock(UINT, int, int) {
    return 0;
}

int commandEnter(int) {
    return 0;
}

int commandCancel(int) {
    return 0;
}

void commandEchoPoint(void*) {}

void commandSetAccelerators(HACCEL) {}

int commandHasAccelerator(UINT) {
    return 0;
}

int commandPostAccelerator(int, int, int) {
    return 0;
}
