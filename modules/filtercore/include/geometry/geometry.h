// All geometry values of the filter framework.
#pragma once

#include "geometry/holders.h"
#include "geometry/matrix.h"
#include "geometry/vertex.h"
#include "geometry/vertexcursor.h"
#include "geometry/vertexkeys.h"
