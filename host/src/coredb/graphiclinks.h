// The links a graphic and a drawing record carry for the geometry library and the DWG provider.
#pragma once

#include "coredb/records.h"

#include "dwgobj/dbobject.h"

#include <string>

class G3Shell;

namespace hostdb {

struct GraphicLinks {
    G3Shell* shell = nullptr;          // a reference held
    std::string dwgClass;              // the run-time class of the entity the graphic came from
    OdDbObjectId dwgId;                // that entity
    OdRxObjectPtr dwgDatabase;         // its database, held so that the id stays meaningful
    LONG surfaceMark = 0;              // what the host's surface object was told (operation 9)
    GraphicStruct* owner = nullptr;
    ~GraphicLinks();
};

struct DrawingDwgTie {
    OdRxObjectPtr database;
};

// The graphic's links, made when missing.
GraphicLinks& LinksOf(GraphicStruct* graphic);

} // namespace hostdb
