// What each tool module defines for the draggers' library at link time: its tool table (one entry per
// tool, in tool-index order), the factory of its draggers and its local property trees. The library
// never registers anything: it reads these definitions.
#pragma once

#include <tooldefs.h>
#include <windows.h>

class EDBaseDragger;

// One tool of the module. Texts come from the module's resources (string i, 3000 + i, 5000 + i); the
// command name is the "#CMD_..." text of the tool's command-name table entry (3000 + i), null when
// the tool has none.
struct DraggerToolEntry {
    const char* commandName;
    BYTE option;
    LONG valueA;
    LONG flagB;
    LONG flagC;
    LONG helpId;
    int marked; // ToolExtraInfo bit 0x1
    // A new dragger of the tool (null when it cannot be made).
    EDBaseDragger* (*create)();
};

// Defined by each tool module.
extern const DraggerToolEntry g_draggerTools[];
extern const int g_draggerToolCount;
// Fills the tool's local property tree; non-zero when the tool has one.
int DraggerLocalTree(int toolIndex, LocalTreeInfo* info);

// The members behind the exports EDDcleanup, EDDMyCanYou and EDDGetShotKeyInfo. A module whose dragger
// runs them on another dragger (a tool standing in front of another) hands its own calls over before
// any dragger is made; without them, or for a null member, the dragger's own member runs.
struct DraggerMemberCalls {
    void (*cleanup)(EDBaseDragger* dragger);
    int (*myCanYou)(EDBaseDragger* dragger, int flag, ToolAvailabilityRequest* request);
    int (*getShotKeyInfo)(EDBaseDragger* dragger, int hostId, ToolShotKeyInfo* info);
};
void DraggersSetMemberCalls(const DraggerMemberCalls* calls);
