// The drag site's operations over the engine: echoes, the end of the tracker, points, keys, local-menu
// commands, the bar's title, field locks and the sleep of the running tool.
#include <kvldragsite.h>

#include "kvlapi_cmd.h"
#include "kvlapi_cmd_drag.h"
#include "kvlapi_cmd_ib.h"
#include "kvlapi_cmd_lm.h"

void CKvlDragSite::SetPrevTool(UINT toolId) {
    commandEcho(toolId, 1);
}

void CKvlDragSite::SpyEnd() {
    commandRemoveHooks();
}

int CKvlDragSite::ToolNotify(void* pointRecord, short) {
    commandEchoPoint(static_cast<const ZOZOziPointRecord*>(pointRecord));
    return 0;
}

int CKvlDragSite::NextPoint(void*, int, int result) {
    commandInspectorBarEndPoint();
    return result;
}

int CKvlDragSite::Cancel() {
    commandRunText("*Cancel*", nullptr, 0, -1, 0);
    return 0;
}

int CKvlDragSite::LocalMenuCommand(int, UINT commandId, int) {
    commandLocalMenuCommand(commandId);
    return 1;
}

int CKvlDragSite::Enter() {
    commandRunText("*Enter*", nullptr, 0, -1, 0);
    return 0;
}

int CKvlDragSite::CtrlEnter() {
    return Enter();
}

int CKvlDragSite::DoubleClick() {
    return 0;
}

int CKvlDragSite::LocalMenuInfo(int, const char*) {
    return 0;
}

int CKvlDragSite::SetBarTitle(const char* text) {
    commandSetInspectorCaption(text ? text : "");
    return 0;
}

int CKvlDragSite::PromptText(const char*) {
    return 1;
}

int CKvlDragSite::Char(int, int, int, int) {
    return 0;
}

int CKvlDragSite::EditFieldText(int, const char*) {
    return 1;
}

int CKvlDragSite::PropertyText(const char*, const char*) {
    return 1;
}

int CKvlDragSite::LockField(UINT toolId, int propertyId, int lock) {
    return commandInspectorBarLock(static_cast<int>(toolId), propertyId, lock, 0);
}

int CKvlDragSite::PropertyState(const char*, int, int) {
    return 1;
}

void CKvlDragSite::Sleep(UINT toolId) {
    commandToolSleep(toolId);
}

void CKvlDragSite::WakeUp(UINT toolId) {
    commandToolWakeUp(toolId);
}
