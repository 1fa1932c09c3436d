// Private-profile reads of many keys in a row.
#pragma once

#include "gxwin.h"

namespace gx {

// While one lives, the private-profile reads of its thread (GetPrivateProfileStringA and the others)
// read and split a file once and answer from that until another file is read or this process saves
// a profile: for a caller that reads many keys in a row. A change another program makes to the file
// meanwhile is not seen.
class GX_API ProfileReadScope {
public:
    ProfileReadScope();
    ~ProfileReadScope();
    ProfileReadScope(const ProfileReadScope&) = delete;
    ProfileReadScope& operator=(const ProfileReadScope&) = delete;
};

} // namespace gx
