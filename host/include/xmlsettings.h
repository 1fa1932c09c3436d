// The host's settings-path library: where the profiles of the current user live.
#pragma once

#include "wintypes.h"

extern "C" {
// The current profiles folder, "<home>/Profiles" (followed by "/" and `name` when one is given),
// copied into buf as the host's text buffers are (at most size - 1 characters and a NUL). Answers the
// length of the whole path, so that a caller whose buffer was too small can ask again with room.
GX_API int kvMakeCurrentProfilesPath(const char* name, char* buf, int size);
}

extern "C" {
// The current profile's folder, the profiles folder of kvMakeCurrentProfilesPath followed by "/",
// copied into buf as kvMakeCurrentProfilesPath does; answers the length of the whole path. The
// folder is made when the first file is written into it.
GX_API int kvGetCurrentProfilePath(char* buf, int size);
}
