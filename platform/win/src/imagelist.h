// What the image-list drags take from the image lists (imagelist.cpp).
#pragma once

#include "commctrl.h"

namespace gx::imagelist {

// A new masked list of one image: image `a` of `first` with image `b` of `second` (none when null)
// drawn over it at (dx, dy) of the first's top-left corner; null for a bad list or index.
HIMAGELIST Merge(HIMAGELIST first, int a, HIMAGELIST second, int b, int dx, int dy);

} // namespace gx::imagelist
