// The notify engine's records and the edit-content groups, with every call recorded for the tests.
#include "coredb/records.h"
#include "appapi.h"

namespace {

std::vector<HostDbCall> g_calls;

void Record(const char* function, DrawingStruct* drawing, GraphicStruct* graphic, int mode) {
    g_calls.push_back({function, drawing, graphic, mode});
}

} // namespace

std::vector<HostDbCall> HostDbCalls() {
    return g_calls;
}

void HostClearDbCalls() {
    g_calls.clear();
}

int HostNotifyRecordDepth(DrawingStruct* drawing) {
    return drawing && drawing->db ? drawing->db->notifyDepth : 0;
}

extern "C" {

int kvNotifyEngineStartNotifyRecord(DrawingStruct* drawing, void*, int) {
    Record("kvNotifyEngineStartNotifyRecord", drawing, nullptr, 0);
    if (!drawing) return 0;
    if (!drawing->db) drawing->db = std::make_unique<DrawingDbData>();
    ++drawing->db->notifyDepth;
    return 1;
}

int kvNotifyEngineEndNotifyRecord(DrawingStruct* drawing) {
    Record("kvNotifyEngineEndNotifyRecord", drawing, nullptr, 0);
    if (!drawing || !drawing->db || drawing->db->notifyDepth == 0) return 0;
    --drawing->db->notifyDepth;
    return 1;
}

int kvNotifyEngineAddGraphicDeleteNotify(DrawingStruct* drawing, GraphicStruct* graphic, int mode, int) {
    Record("kvNotifyEngineAddGraphicDeleteNotify", drawing, graphic, mode);
    if (!drawing || !graphic || graphic->owned) return 0;
    GraphicDispose(&graphic);
    return 1;
}

int kvNotifyEngineAddGraphicChangeNotify(DrawingStruct* drawing, GraphicStruct* graphic, void*, const MatrixStruct*,
                                          int) {
    Record("kvNotifyEngineAddGraphicChangeNotify", drawing, graphic, 0);
    return drawing && graphic ? 1 : 0;
}

int kvNotifyEngineAddGraphicIDChangeNotify(DrawingStruct* drawing, GraphicStruct* graphic, int) {
    Record("kvNotifyEngineAddGraphicIDChangeNotify", drawing, graphic, 0);
    return drawing && graphic ? 1 : 0;
}

int kvDrawingECAddGroup(DrawingStruct* drawing, void*, const EditContentRecord* record) {
    const int result = drawing && record && record->start ? record->start(drawing, record->graphic) : 0;
    Record("kvDrawingECAddGroup", drawing, record ? record->graphic : nullptr, result);
    return result;
}

int ptStartPartEdit(DrawingStruct* drawing, GraphicStruct* graphic) {
    Record("ptStartPartEdit", drawing, graphic, 0);
    return 1;
}

int ptEndPartEdit(DrawingStruct* drawing, GraphicStruct* graphic) {
    Record("ptEndPartEdit", drawing, graphic, 0);
    return 1;
}

} // extern "C"
