// What the main frame gives the tools palette: the buttons of its toolbars ("WM_GET_TBAR_BUTTONS"),
// the names of its toolbars ("WM_FILL_TOOLBAR_LISTBOX"), its settings object ("WM_GET_PPM",
// hostsettings.h), the focus handed back to the drawing ("WM_RESTORE_DRAWING_FOCUS"), a right click on
// a tool (message 4536) and the enabled and checked states of its commands; and the drawing toolbars
// a host shows, each a tool family of its own with a picture per command.
#pragma once

#include "coredb.h"

#include <windows.h>

#include <string>
#include <vector>

// "WM_GET_TBAR_BUTTONS", wParam a toolbar name (first toolbar of that caption, exact), lParam the
// block: word 0 the capacity in entries, word 1 receives the count, then per entry the control's type
// and its command id (0 for a separator). At most the capacity is written; answers the count, 0 for a
// name no toolbar has.
// "WM_FILL_TOOLBAR_LISTBOX", wParam a CListBox*, lParam 6: adds the caption of every toolbar; answers
// how many.
// "WM_GET_PPM", wParam an IHostSettings**, lParam 1: hands out the frame's settings object; answers 1.
// "WM_RESTORE_DRAWING_FOCUS", wParam the window that had the focus: the focus goes to the view window
// of the active drawing and the answer is 1; 0 when there is none.
// 4536, wParam a command id: logged ("right click <id>"); answers 0.
// Every request goes to the frame's events: "toolbar buttons <name> <count>", "toolbar names <n>",
// "settings object", "restore drawing focus <answer>".

// Adds the drawing toolbars (once per application; later calls answer the same base): one tool family
// per toolbar, a toolbar of that name in the command-bar tree holding its commands, and each command's
// picture in the task-panel kit's shared image manager. Answers the first command id, 0 when the id
// range has no room.
GX_API LONG HostAddDrawingToolbars(AppStruct* app);
// The names of the drawing toolbars, in order.
GX_API std::vector<std::string> HostDrawingToolbarNames();
// The 16 x 15 picture drawn for a command of the drawing toolbars (a new bitmap of the caller's;
// null for an id that is not one of them).
GX_API HBITMAP HostDrawingToolPicture(AppStruct* app, LONG id);

// The settings object's file (the home's kHostSettingsFileName).
GX_API std::string HostSettingsFile();
