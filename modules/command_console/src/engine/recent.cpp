// The recent actions: the all-actions list, never trimmed, and the recent list of distinct actions.
#include "recent.h"

#include "kvlapi_appmain.h"
#include "kvlbridge.h"
#include "recentmenus.h"

#include <afxtempl.h>

#include <cstring>

namespace {

using ActionList = CList<KVLRECENACTION, const KVLRECENACTION&>;

ActionList& AllActions() {
    static ActionList list;
    return list;
}

ActionList& RecentList() {
    static ActionList list;
    return list;
}

ActionList& ListOf(int all) {
    return all ? AllActions() : RecentList();
}

// Stands for a place before the first step. It must differ from null, which ReadAndStep takes as
// the end of the walk.
const POSITION kEndMark = reinterpret_cast<POSITION>(intptr_t{-1});

// The id is not compared: "Line" and "LINE" of one kind are the same action, and the newer record
// replaces the older one.
bool SameAction(const KVLRECENACTION& a, const KVLRECENACTION& b) {
    return a.kind == b.kind && a.text.CompareNoCase(b.text) == 0;
}

// The command WM_COMMAND 50000 carries to the main window before an action is recorded: a record of
// 32-bit fields, the third 23, the fifth and sixth 0.
struct ActionNotice {
    DWORD fields[8] = {0, 0, 23, 0, 0, 0, 0, 0};
};

// Copies out the entry at the position, then moves the position on. After the last entry the
// position is null, so the following call answers FALSE. Null out pointers are skipped.
BOOL ReadAndStep(POSITION* position, int* kind, int* id, CString* text, int all, bool older) {
    ActionList& list = ListOf(all);
    if (!position || !*position || list.IsEmpty()) return FALSE;
    // New actions go in at the head, so a walk to older ones starts there and a walk to newer ones
    // starts at the tail.
    if (*position == kEndMark) *position = older ? list.GetHeadPosition() : list.GetTailPosition();
    const KVLRECENACTION& action = older ? list.GetNext(*position) : list.GetPrev(*position);
    if (kind) *kind = action.kind;
    if (id) *id = action.id;
    if (text) *text = action.text;
    return TRUE;
}

} // namespace

bool recentIsCancelOrEnter(const char* text) {
    return text && (lstrcmpiA(text, "*Cancel*") == 0 || lstrcmpiA(text, "*Enter*") == 0);
}

// Ids 32772 to 33999 count, both ends included. These keywords are compared with case, so
// recentAdd also asks recentIsCancelOrEnter, which catches "*cancel*".
bool recentIsToolCommand(int kind, int id, const char* text) {
    if (kind != 1 || id < 32772 || id > 33999 || !text) return false;
    for (const char* keyword : {"*Cancel*", "*Enter*", "*ib_Cancel*", "*Lock*", "*Unlock*"})
        if (std::strcmp(text, keyword) == 0) return false;
    return true;
}

void recentAdd(int kind, int id, const char* text) {
    HWND main = appGetMainWindow();
    if (IsWindow(main)) {
        ActionNotice notice;
        // SendMessageA returns only after the window has handled the message, so the notice can
        // live on the stack.
        SendMessageA(main, WM_COMMAND, 50000, reinterpret_cast<LPARAM>(&notice));
    }
    KVLRECENACTION action;
    action.kind = kind;
    action.id = id;
    action.text = text ? text : "";

    ActionList& all = AllActions();
    all.AddHead(action);
    ActionList& recent = RecentList();
    for (POSITION pos = recent.GetHeadPosition(); pos;) {
        // GetNext moves pos on, so the entry's own position is kept for RemoveAt.
        const POSITION at = pos;
        if (SameAction(recent.GetNext(pos), action)) {
            recent.RemoveAt(at);
            // Each add removes its earlier twin, so there is at most one to find.
            break;
        }
    }
    recent.AddHead(action);
    // One removal is enough, since each call adds a single entry.
    if (recent.GetCount() > kRecentListCapacity) recent.RemoveTail();

    // The tool command before this one becomes the host's previous command.
    if (kind == 1 && !recentIsCancelOrEnter(action.text) && recentIsToolCommand(kind, id, action.text)) {
        int seen = 0;
        for (POSITION pos = recent.GetHeadPosition(); pos;) {
            const KVLRECENACTION& entry = recent.GetNext(pos);
            if (entry.kind != 1 || recentIsCancelOrEnter(entry.text) || !recentIsToolCommand(entry.kind, entry.id, entry.text))
                continue;
            // The new action, at the head, is the first match; the second is the command before
            // it. With Line just added over *Cancel* and Circle, Circle's id is sent. With no
            // second match the previous command stays as it was.
            if (++seen == 2) {
                recentMenus().SetPreviousCommand(UINT(entry.id));
                break;
            }
        }
    }
    // The node handed over is the entry in the all-actions list, not the recent one, which a later
    // duplicate or the trimming may remove. It stays valid until recentClear.
    bridgeActionAdded(&all.GetHead(), kind, id, action.text);
}

POSITION recentFirst(int all) {
    return ListOf(all).GetHeadPosition();
}

POSITION recentLast(int all) {
    return ListOf(all).GetTailPosition();
}

BOOL recentNext(POSITION* position, int* kind, int* id, CString* text, int all) {
    return ReadAndStep(position, kind, id, text, all, true);
}

BOOL recentPrev(POSITION* position, int* kind, int* id, CString* text, int all) {
    return ReadAndStep(position, kind, id, text, all, false);
}

INT_PTR recentCount(int all) {
    return ListOf(all).GetCount();
}

// Entry pointers given out through bridgeActionAdded and positions from either list are invalid
// after this.
void recentClear() {
    AllActions().RemoveAll();
    RecentList().RemoveAll();
}
