// HATCH buffers and IMAGE links inside the toolkit.
#pragma once

#include "dwgdb/dwgdb.h"

namespace dwgdb {

// Whether the HATCH's buffers hold exactly what its path and line counts announce; `finite` tells
// whether every double in them is finite.
bool HatchLayout(const TkHatchBody& body, bool& finite);
// Makes the IMAGEDEF_REACTOR of an IMAGE being added (its handle into body.reactor) and enters it into
// the IMAGEDEF's reactors: nothing to do without a definition or with a reactor already; a definition
// the database lacks links nothing. False (the error set) when an object cannot be made.
bool LinkImage(TkDatabase* db, const TkHandle& image, TkImageBody& body);

} // namespace dwgdb
