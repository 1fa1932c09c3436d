// The DWG object framework, whole: start and end, and every public header.
#pragma once

#include "dwgobj/alloc.h"
#include "dwgobj/base.h"
#include "dwgobj/cmcolor.h"
#include "dwgobj/database.h"
#include "dwgobj/dbblock.h"
#include "dwgobj/dbcurves.h"
#include "dwgobj/dbentity.h"
#include "dwgobj/dbhatch.h"
#include "dwgobj/dbmodeler.h"
#include "dwgobj/dbobject.h"
#include "dwgobj/dwgfiler.h"
#include "dwgobj/dxffiler.h"
#include "dwgobj/ge.h"
#include "dwgobj/gi.h"
#include "dwgobj/odarray.h"
#include "dwgobj/odstring.h"
#include "dwgobj/resbuf.h"
#include "dwgobj/rxmodule.h"
#include "dwgobj/rxobject.h"

// Starts the framework: the class dictionary with the framework's classes, the dynamic linker, and
// the DWG toolkit. When nothing has initialised the toolkit, the framework does, with its own file
// and memory hooks and the toolkit's setup file `toolkitSetupFile` (null: "adinit.dat" of the module
// folder beside the framework's library folder). Counted: each successful call needs an
// odUninitialize. eFileError when the toolkit does not start.
DWGOBJ_API OdResult odInitialize(const char* toolkitSetupFile = nullptr);
// The last one unloads every module, unregisters the framework's classes and shuts the toolkit down
// when the framework started it.
DWGOBJ_API void odUninitialize();
DWGOBJ_API bool odIsInitialized();
