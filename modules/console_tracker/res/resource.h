// Resource ids of ConsoleTracker: the tool's name (a menu path) and menu text.
#pragma once

#define IDS_TRACKER_NAME 3000
#define IDS_TRACKER_MENU 5000
