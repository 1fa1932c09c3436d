// Bitmap brush styles made from image files (BrushStyleSetBitmap's image form).
#pragma once

#include "coredb.h"

namespace hostdb {

// Gives a bitmap style the image file `path` scaled to width x height pixels as a packed DIB. The path
// is a NUL-terminated text; a host block holding it is freed (the host takes it over, as the file-name
// form does). 0, with the style unchanged, for a path that is not read, an image that is corrupt,
// truncated, 0 x 0 or too large, or a size outside [1, 4096].
int SetBitmapFromImageFile(TableStruct* table, LONG id, void* path, int width, int height);

} // namespace hostdb
