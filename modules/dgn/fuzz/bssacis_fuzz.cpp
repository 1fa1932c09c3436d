// Builds the ACIS converter's B-spline surface from the input (orders, counts, flags, knots, poles,
// weights, trim loops; values that may be NaN or huge), fills it in the bridge's order and converts
// it through the ACIS converter (direct or block mode) into a fresh toolkit database, which must hold
// nothing the database check refuses; the SAT text of every 3DSOLID made must restore in the kit.
#include "convert/acisstream.h"

#include "surfacefuzz.h"

#include "sat/acis.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gxfuzz::SurfaceInput in(data, size);
    gxfuzz::SurfaceRun run(SDA::kAcis, in);
    gxfuzz::FreshTarget& target = run.target;
    run.converter->SetOption(5, in.Byte() & 1, 0);
    const SDA::Transform placement;
    const long live = ACIS::LiveEntityCount();
    const int result = run.converter->ConvertBSplineSurface(run.surface, &placement, &target.info);
    if (ACIS::LiveEntityCount() != live) gxfuzz::Finding("the conversion left kit entities alive");
    if (TkCheck(target.db) != 0) gxfuzz::Finding("the surface left a database the check refuses");
    if (result == 0) {
        // The one entity: the solid (direct mode) or the insert of the block that holds it.
        TkEntityHeader header{};
        TkEntityBody body{};
        TkRewindEntities(target.db, target.info.entities);
        if (!TkNextEntity(target.db, target.info.entities, &header, &body)) gxfuzz::Finding("nothing added");
        TkEntityList* list = target.info.entities;
        if (header.kind == TK_INSERT) {
            TkBlockRecord block{};
            if (!TkGetBlockRecord(target.db, body.insert.block, &block)) gxfuzz::Finding("no block");
            list = block.entities;
        }
        TkRewindEntities(target.db, list);
        while (TkNextEntity(target.db, list, &header, &body)) {
            if (header.kind != TK_3DSOLID) continue;
            std::string text(TkDataBufferSize(body.solid3d.data), '\0');
            TkDataReader* reader = TkOpenDataBufferForReading(body.solid3d.data);
            text.resize(TkReadData(reader, text.data(), text.size()));
            TkCloseDataBuffer(reader);
            ACIS::Container c;
            AUXFileIN stream(text.data(), text.size());
            try {
                c.Restore(stream);
            } catch (const ACIS::Exception& e) {
                gxfuzz::Finding(std::string("a saved face does not restore: ") + e.what(), text);
            }
        }
    }
    return 0;
}
