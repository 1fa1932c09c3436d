#include "bridge/br2errors.h"

#include "dwgdb/dwgdb.h"

namespace br2 {

uint32_t MapToolkitError(int toolkitError) {
    if (toolkitError == TK_OK) return kSuccess;
    if (toolkitError == TK_ERR_FILE_NOT_FOUND) return kFileNotFound;
    return kInternalError;
}

Dgn8::Error ToolkitFailure(const char* file, int line) {
    const int error = TkLastError();
    TkClearError();
    return Dgn8::Error(MapToolkitError(error), file, line);
}

} // namespace br2
