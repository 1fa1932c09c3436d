// The input as a DXF file, with the build's DWG modules loaded: loaded (every record of a registered
// class read through its class), each object written through its class, every entity of every block
// opened (the toolkit's bodies become objects), drawn, measured and exploded, saved, and loaded again.
// No crash, no block left behind, memory within a small factor of the input's size, and the saved
// file reads back with the same records read through their classes.
#include "fuzzframework.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dwgobjfuzz::Start();
    dwgobjfuzz::LedgerCheck ledger;
    const OdUInt64 baseBytes = odrxAllocCounts().liveBytes;
    const std::string& in = gxfuzz::WriteScratchFile("in.dxf", data, size);
    OdDbDatabasePtr db = OdDbDatabase::readDxfFile(OdString(in.c_str()));
    if (db.isNull()) return 0;
    // What the framework and the toolkit hold stays within a factor of the input.
    const OdUInt64 held = odrxAllocCounts().liveBytes - baseBytes;
    if (held > 64 * size + (1u << 20)) gxfuzz::Finding("memory beyond the input's size: " + std::to_string(held));

    std::vector<OdResult> results;
    for (OdUInt32 i = 0; i < db->numClassRecords(); ++i) {
        const OdDbDatabase::ClassRecord record = db->classRecordAt(i);
        results.push_back(record.result);
        if (record.result != eOk) continue;
        OdDbObjectPtr object = record.id.openObject();
        OdDxfTagFiler dxf(db.get());
        object->dxfOutFields(&dxf);
        OdDwgStreamFiler dwg(db.get());
        object->dwgOutFields(&dwg);
        if (OdDbEntityPtr entity = OdDbEntity::cast(object.get()); !entity.isNull()) dwgobjfuzz::Exercise(entity);
    }
    dwgobjfuzz::ExerciseBlocks(db.get());
    const std::string out = in + ".out.dxf";
    if (db->writeDxfFile(OdString(out.c_str())) != eOk) return 0;
    db = nullptr;
    OdDbDatabasePtr again = OdDbDatabase::readDxfFile(OdString(out.c_str()));
    if (again.isNull()) gxfuzz::Finding("a saved drawing does not load again");
    if (again->numClassRecords() != results.size()) gxfuzz::Finding("the saved drawing has other records");
    for (OdUInt32 i = 0; i < again->numClassRecords(); ++i)
        if (results[i] == eOk && again->classRecordAt(i).result != eOk)
            gxfuzz::Finding("a record its class wrote does not read again");
    return 0;
}
