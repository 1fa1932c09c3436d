// The application library's layer notifications: each keeps, in the drawing's open action, the
// state of the layer table (or the layer-set table) before the change it announces, so that undo
// puts it back.
#include "coredb/layertables.h"
#include "coredb/undo.h"
#include "appapi.h"

extern "C" {

int kvNotifyEngineAddLayerAddNotify(DrawingStruct* drawing) {
    hostdb::LogDbCall("kvNotifyEngineAddLayerAddNotify", drawing, nullptr, 0);
    return hostdb::AnnounceLayerTables(drawing, true, false);
}

int kvNotifyEngineAddLayerChangeNotify(DrawingStruct* drawing) {
    hostdb::LogDbCall("kvNotifyEngineAddLayerChangeNotify", drawing, nullptr, 0);
    return hostdb::AnnounceLayerTables(drawing, true, false);
}

// A disposal also takes the layer out of the sets: both tables are kept.
int kvNotifyEngineAddLayerDeleteNotify(DrawingStruct* drawing) {
    hostdb::LogDbCall("kvNotifyEngineAddLayerDeleteNotify", drawing, nullptr, 0);
    return hostdb::AnnounceLayerTables(drawing, true, true);
}

int kvNotifyEngineAddLayerSetAddNotify(DrawingStruct* drawing) {
    hostdb::LogDbCall("kvNotifyEngineAddLayerSetAddNotify", drawing, nullptr, 0);
    return hostdb::AnnounceLayerTables(drawing, false, true);
}

} // extern "C"
