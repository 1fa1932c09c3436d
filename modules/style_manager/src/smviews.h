// The preview's standard views and the rows of its view menu.
#pragma once

// Where a standard view puts the camera (the target is always the origin) and its up vector.
struct SmStandardView {
    double position[3];
    double up[3];
};

// The view of a command: 1 and 4-12 their own; any other number gives the World Plan view.
const SmStandardView& SmStandardViewOf(int command);

// One row of the view menu: the command and the string that names it.
struct SmViewMenuRow {
    int command;
    int text;
};
// The menu's rows in their order (thirteen).
const SmViewMenuRow* SmViewMenuRows(int* count);
