// A viewport's matrix made from its camera.
#include "records.h"
#include "coredb/views.h"

extern "C" {

int ViewportUpdatePerspectiveDataEx2(ViewportStruct* viewport, DrawingStruct*) {
    if (!viewport || !viewport->camera) return 0;
    MatrixStruct* matrix = CameraGetMatrix(viewport->camera.get());
    if (!matrix) return 0;
    ViewportSetMatrix(viewport, matrix);
    return 1;
}

} // extern "C"
