// ConsoleTracker's tool table (one tool, the tracker), its factory and its own exports: the level,
// the selector and local-tree answers, and the mouse notification the host sends tool libraries.
#include "zozozidragger.h"

#include <draggers/tooltable.h>

#include <toolmouse.h>

#include <new>

namespace zozozi {

extern int g_level;
extern int g_levelNegated;

// No tracker while the level forbids one.
EDBaseDragger* NewTracker() {
    if (g_level == kTrackerForbidden) return nullptr;
    return new (std::nothrow) CZOZOziDragger;
}

// The library members behind EDDcleanup, EDDMyCanYou and EDDGetShotKeyInfo run on the wrapped tool.
void CleanupCall(EDBaseDragger* d) {
    static_cast<CZOZOziDragger*>(d)->CleanupTracked();
}
int MyCanYouCall(EDBaseDragger* d, int flag, ToolAvailabilityRequest* request) {
    return static_cast<CZOZOziDragger*>(d)->MyCanYouTracked(flag, request);
}
int ShotKeyCall(EDBaseDragger* d, int hostId, ToolShotKeyInfo* info) {
    return static_cast<CZOZOziDragger*>(d)->GetShotKeyInfoTracked(hostId, info);
}
const DraggerMemberCalls kMemberCalls = {&CleanupCall, &MyCanYouCall, &ShotKeyCall};
[[maybe_unused]] const int g_memberCallsSet = (DraggersSetMemberCalls(&kMemberCalls), 1);

// Left button messages reported to the console.
constexpr int kButtonDown = 513;
constexpr int kButtonUp = 514;

} // namespace zozozi

// The option byte 20 and the value 1 in the record word at offset 56 (flag B); the help-id word at
// offset 84, value A and flag C stay 0, and the tool is neither marked nor given a local tree.
const DraggerToolEntry g_draggerTools[] = {
    {"#CMD_ZOZOZIDRAG", 20, 0, 1, 0, 0, 0, &zozozi::NewTracker},
};
const int g_draggerToolCount = int(sizeof g_draggerTools / sizeof g_draggerTools[0]);

int DraggerLocalTree(int, LocalTreeInfo*) {
    return 0;
}

extern "C" GX_API int EDDIsSelector(int) {
    return 0;
}

extern "C" GX_API int EDDFindLocalTree(int, int) {
    return 0;
}

extern "C" GX_API int ChangeLevel(int level) {
    const int previous = zozozi::g_level;
    zozozi::g_level = level;
    return previous;
}

extern "C" GX_API int ETNotifyTool(int, int message, const ToolMouseRecord* record) {
    if (message != zozozi::kButtonDown && message != zozozi::kButtonUp) return 0;
    CZOZOziDragger* tracker = CurrentTracker();
    if (!record || !tracker || !tracker->Site()) return 0;
    // A button event the view keeps to itself (a drag's release) is not the user's click.
    if (record->captured != 0 && record->clicked == 0) return 0;
    tracker->Site()->ToolNotify(record->point, short(record->message));
    return 0;
}
