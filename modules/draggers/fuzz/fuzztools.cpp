// The tool table of the string fuzz target: four tools whose texts come from the input; the first
// loads the accelerator table the input's string table goes with.
#include "draggers/edbasedragger.h"
#include "draggers/tooltable.h"

#include <new>

namespace {
class FuzzDragger : public EDBaseDragger {
public:
    FuzzDragger() { LoadAccelerators(300, 1); }
};
EDBaseDragger* Make() {
    return new (std::nothrow) FuzzDragger;
}
} // namespace

const DraggerToolEntry g_draggerTools[] = {
    {"#CMD_FUZZ0", 20, 0, 1, 1, 0, 0, &Make},
    {"#CMD_FUZZ1", 0, 0, 0, 0, 0, 1, &Make},
    {"#CMD_FUZZ2", 0, 0, 0, 0, 0, 0, &Make},
    {"#CMD_FUZZ3", 0, 0, 0, 0, 0, 0, &Make},
};
const int g_draggerToolCount = 4;

int DraggerLocalTree(int toolIndex, LocalTreeInfo* info) {
    if (toolIndex != 0 || !info) return 0;
    info->kind = 1;
    return 1;
}

extern "C" GX_API int EDDIsSelector(int) {
    return 0;
}
extern "C" GX_API int EDDFindLocalTree(int, int) {
    return 0;
}
