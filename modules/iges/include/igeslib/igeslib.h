// The IGES file library: everything its users need.
#pragma once

#include "igeslib/igescurves.h"
#include "igeslib/igesdb.h"
#include "igeslib/igesentity.h"
#include "igeslib/igesobject.h"
#include "igeslib/igessolids.h"
#include "igeslib/igesstructure.h"
#include "igeslib/igessurfaces.h"
#include "igeslib/igesannotation.h"
