// The drag site's operations over the engine: echoes, the end of the tracker, points, keys, local-menu
// commands, the bar's title, field locks and the sleep of the running tool.
#include <kvldragsite.h>

#include "kvlapi_cmd.h"
#include "kvlapi_cmd_drag.h"
#include "kvlapi_cmd_ib.h"
#include "kvlapi_cmd_lm.h"

#include <coredb.h>

// Each method of the site tests m_inert first: an inert site calls nothing in the engine and
// answers 0, or the unchanged result in NextPoint.
void CKvlDragSite::SetPrevTool(UINT toolId) {
    if (m_inert) return;
    commandEcho(toolId, 1);
}

void CKvlDragSite::SpyEnd() {
    if (m_inert) return;
    commandRemoveHooks();
}

int CKvlDragSite::ToolNotify(INT32 point, short) {
    if (m_inert) return 0;
    // The point arrives as a 32-bit value, too narrow for a pointer in a 64-bit build, so
    // I4ToHostHandle has to turn it back into a handle before the cast.
    commandEchoPoint(static_cast<const ZOZOziPointRecord*>(I4ToHostHandle(point)));
    return 0;
}

// The incoming result passes through unchanged, whether or not the bar's point was ended.
int CKvlDragSite::NextPoint(void*, int, int result) {
    if (m_inert) return result;
    commandInspectorBarEndPoint();
    return result;
}

int CKvlDragSite::Cancel() {
    if (m_inert) return 0;
    // The keyword goes in as command text; recentIsToolCommand refuses this same spelling, so a
    // cancel does not count as a tool command.
    commandRunText("*Cancel*", nullptr, 0, -1, 0);
    return 0;
}

int CKvlDragSite::LocalMenuCommand(int, UINT commandId, int) {
    if (m_inert) return 0;
    commandLocalMenuCommand(commandId);
    // A live site answers 1 whatever the command did.
    return 1;
}

int CKvlDragSite::Enter() {
    if (m_inert) return 0;
    commandRunText("*Enter*", nullptr, 0, -1, 0);
    return 0;
}

int CKvlDragSite::CtrlEnter() {
    if (m_inert) return 0;
    // Shares Enter, so both keys run the same keyword.
    return Enter();
}

int CKvlDragSite::DoubleClick() {
    if (m_inert) return 0;
    return 0;
}

int CKvlDragSite::LocalMenuInfo(int, const char*) {
    if (m_inert) return 0;
    return 0;
}

int CKvlDragSite::SetBarTitle(const char* text) {
    if (m_inert) return 0;
    // Null becomes an empty caption.
    commandSetInspectorCaption(text ? text : "");
    return 0;
}

// The text is not used: the answer is 1 on a live site and 0 on an inert one, as in EditFieldText,
// PropertyText and PropertyState.
int CKvlDragSite::PromptText(const char*) {
    if (m_inert) return 0;
    return 1;
}

int CKvlDragSite::Char(int, int, int, int) {
    if (m_inert) return 0;
    return 0;
}

int CKvlDragSite::EditFieldText(int, const char*) {
    if (m_inert) return 0;
    return 1;
}

int CKvlDragSite::PropertyText(const char*, const char*) {
    if (m_inert) return 0;
    return 1;
}

int CKvlDragSite::LockField(UINT toolId, int propertyId, int lock) {
    if (m_inert) return 0;
    // The one answer here that comes from the engine rather than from a constant or an argument.
    return commandInspectorBarLock(static_cast<int>(toolId), propertyId, lock, 0);
}

int CKvlDragSite::PropertyState(const char*, int, int) {
    if (m_inert) return 0;
    return 1;
}

void CKvlDragSite::Sleep(UINT toolId) {
    if (m_inert) return;
    commandToolSleep(toolId);
}

void CKvlDragSite::WakeUp(UINT toolId) {
    if (m_inert) return;
    commandToolWakeUp(toolId);
}
