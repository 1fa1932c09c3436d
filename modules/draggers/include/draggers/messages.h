// Message boxes with texts of the tools' resource module.
#pragma once

#include <windows.h>

// Shows string `stringId` of the resource module (at most 255 bytes) in a message box of `type`,
// owned by the application's main window and captioned with its name, as the class library shows
// its boxes; answers the box's result (0 when the string is missing: nothing is shown). The help id
// is kept for a help button.
int ResourceMessageBox(UINT stringId, UINT type, UINT helpId);
