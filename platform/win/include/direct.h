// Folders of the C run time.
#pragma once

#include "wintypes.h"

extern "C" {
// Makes one folder (its parent must exist); '\\' separates like '/'. 0 on success, else -1 with errno
// set: EEXIST (17) when something of that name is already there, ENOENT when the parent is missing.
GX_API int _mkdir(const char* path);
}
