// Resource ids of CommandConsole.
#pragma once

#define IDS_CONSOLE_DESCRIPTION 1
#define IDS_CONSOLE_NAME 2
#define IDB_CONSOLE_SMALL 1001
#define IDB_CONSOLE_LARGE 1002
