// What the application's main window (AppGetWindow) does with the requests modules send it, and the
// host's warning box.
#pragma once

#include "coredb.h"

// Message 4519: lParam points to a work-plane request; the receiver owns it (a DBAPINewEx block it
// frees with DBAPIDisposeEx) and makes the active drawing's work plane a copy of its matrix.
#define HOST_MSG_WORKPLANE 4519
struct HostWorkPlaneRequest {
    INT32 value;          // the sender's value (the drawing's handle, HostHandleToI4)
    MatrixStruct* matrix; // the sender's matrix (null: the identity); it stays the sender's
    INT32 flag;
};
// WM_COMMAND with this wParam: lParam points to a request of 32-bit fields whose third is the code.
#define HOST_CMD_REQUEST 50000
enum : INT32 {
    HOST_REQUEST_EDIT_PROPERTIES = 7, // edit the properties of the selection (logged)
    HOST_REQUEST_NAMED_VIEW = 8,      // fourth field 2 (low 16 bits): the active viewport takes the
                                      // named view whose id is the fifth field
    HOST_REQUEST_REFRESH_VIEWS = 11,  // every view window of the open drawings is invalidated
    HOST_REQUEST_ACTION_ADDED = 23,   // the console records an action (logged with six fields)
    HOST_REQUEST_PALETTE_WAIT = 100,  // a hidden palette asks whether to keep waiting: the fourth
                                      // field set to non-zero means yes (logged with four fields)
    HOST_REQUEST_PALETTE_WAIT_AGAIN = 101, // it keeps waiting (logged with four fields)
};
// The registered message "WM_RESTORE_DRAWING_FOCUS" gives the focus to the window of the active
// drawing's active viewport.

extern "C" {

// A warning of the host (kind 1) shown as a message box with an OK button; answers its button.
GX_API int KVWarning(int kind, const char* text, int reserved1, void* reserved2);

} // extern "C"
