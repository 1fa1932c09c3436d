// The whole bridge on V7 design files: bytes read by the DGN library's V7 reader (from memory), model 0
// converted by the bridge into a DWG toolkit database, and the database saved. Each run ends in an
// error or in a saved database whose checks pass; nothing else is a finding.
#include "bridge/br2functions.h"
#include "fuzztoolkit.h"
#include "v7feed.h"

#include "dgnlib/ledger.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string output = [] {
        gxfuzz::StartToolkit();
        if (BR2Initialize(nullptr) != 0) std::abort();
        const uint8_t nothing[] = "";
        return gxfuzz::WriteScratchFile("output.dxf", nothing, 0);
    }();
    {
        std::shared_ptr<Dgn8::Design> design;
        if (Dgn8::ReadV7Design(data, size, design) != 0) return 0;
        TkDatabase* db = nullptr;
        if (BR2ConvertModel(design->Model(0), &db, nullptr) != 0) {
            if (db) BR2FreeDatabase(&db);
            return 0;
        }
        if (db == nullptr) gxfuzz::Finding("the bridge answered success without a database");
        if (!TkSaveFile(db, output.c_str(), 0, 7, 1, 12, 1, 1))
            gxfuzz::Finding("the save failed", std::to_string(TkLastError()));
        BR2FreeDatabase(&db);
    }
    if (Dgn8::Ledger::Live() != 0) gxfuzz::Finding("objects left", Dgn8::Ledger::LiveReport());
    return 0;
}
