// The host's controls library: the named-object framework (kinds, properties, named objects, their
// collections and their persistence in template files and string arrays).
#pragma once

#include "uictrls/namedobject.h"
#include "uictrls/persist.h"
#include "uictrls/narray.h"
#include "uictrls/controlregistry.h"
#include "uictrls/toolpalettes.h"
#include "uictrls/toolbarex.h"
#include "uictrls/windrag.h"
#include "uictrls/tlframe.h"
