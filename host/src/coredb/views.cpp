// Named views: each entry of the view table owns a viewport (its data record).
#include "records.h"

ViewportStruct::~ViewportStruct() {
    HostHandleRelease(this);
}

extern "C" {

TableEntry NamedViewNew(DrawingStruct* d, const char* name, ViewportStruct* viewport) {
    bool ok = d && name && *name && !hostdb::FindEntryByName(d->views, name);
    hostdb::SetResult(ok);
    if (!ok) return 0;
    auto rec = std::make_unique<ViewRec>();
    rec->viewport = std::make_unique<ViewportStruct>();
    if (viewport) {
        rec->viewport->extents = viewport->extents;
        rec->viewport->spaceMode = viewport->spaceMode;
    }
    return hostdb::AddEntry(d->views, name, std::move(rec)).id;
}

} // extern "C"
