// Replacing the block an insert shows.
#include "appapi.h"
#include "coredb/records.h"

extern "C" {

int kvReplaceBlockInstanceEx(GraphicStruct* insert, TableStruct* blocks, TableEntry block) {
    if (!insert || !insert->insert || block == 0) return 0;
    // The insert keeps its placement; only the block changes.
    const MatrixStruct placement = insert->insert->matrix;
    return InsertSetData(insert, blocks, block, &placement);
}

} // extern "C"
