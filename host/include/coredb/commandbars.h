// The host's command-bar tree: one root record whose children are the bars (menu bars, toolbars),
// whose children are their controls, and so on below pop-up controls. The host owns the records and
// frees them; a module reads them, keeps pointers to them and writes only their wrapper field, which
// the host tells (SetObject(null)) before the record goes. A module builds a record of its own as the
// description of a new control (IHostApplication::AddCommandBarControl), which the host copies.
#pragma once

#include <wintypes.h>

#include <string>

struct IWrapperNotifySink;

// Bar types (the type of a bar record).
enum : INT32 {
    BAR_TYPE_NORMAL = 0,
    BAR_TYPE_MENU_BAR = 1,
    BAR_TYPE_POPUP = 2,
    BAR_TYPE_TOOLBAR = 3,
    BAR_TYPE_TABBED_TOOLBAR = 4,
};
// Control types (the type of a control record); a separator has type BAR_SEPARATOR.
enum : INT32 {
    BAR_SEPARATOR = -1,
    BAR_CONTROL_BUTTON = 102,
    BAR_CONTROL_DROPDOWN = 104,
    BAR_CONTROL_POPUP = 106,
};

struct CommandBarRecord {
    CommandBarRecord* next = nullptr;       // next sibling in the parent's list
    CommandBarRecord* firstChild = nullptr; // first record of its own list
    CommandBarRecord* parent = nullptr;     // the record whose list holds it
    IWrapperNotifySink* wrapper = nullptr;  // the automation object made for it, no reference
    INT32 id = 0;                           // command identifier of a control
    INT32 type = 0;                         // bar type, control type or BAR_SEPARATOR
    INT32 left = 0, top = 0, width = 0, height = 0;
    INT32 skip = 0; // non-zero: not counted among its siblings (separators)
    INT32 builtin = 0;
    INT32 enabled = 0;
    INT32 visible = 0;
    // Texts (ANSI); empty reads as absent. The caption is a bar's name.
    std::string commandName, caption, description, tooltip, parameter, tag;
    INT32 insertPosition = -1; // where a new control goes among its siblings; -1: the end
};
