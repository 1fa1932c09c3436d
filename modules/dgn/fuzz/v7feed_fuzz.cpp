// The whole bridge on V7 design files: bytes read by the DGN library's V7 reader (from memory), model 0
// converted by the bridge into a DWG toolkit database, and the database saved. Each design converts
// twice, its solids, surfaces and cones once through the wireframe converter (solid mode 0) and once
// through the ACIS one (solid mode 1). Each run ends in an error or in a saved database whose checks
// pass; nothing else is a finding.
#include "bridge/br2functions.h"
#include "bridge/br2tuner.h"
#include "fuzztoolkit.h"
#include "v7feed/v7feed.h"

#include "dgnlib/ledger.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Answers the solid mode only.
class SolidModeTuner final : public BR2Dgn2DwgTuner {
public:
    explicit SolidModeTuner(int mode) : m_mode(mode) {}
    uint8_t GetSolidMode(int* mode) override {
        *mode = m_mode;
        return 1;
    }

private:
    int m_mode;
};

} // namespace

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
        for (int mode : {0, 1}) {
            SolidModeTuner tuner(mode);
            TkDatabase* db = nullptr;
            if (BR2ConvertModel(design->Model(0), &db, &tuner) != 0) {
                if (db) BR2FreeDatabase(&db);
                continue;
            }
            if (db == nullptr) gxfuzz::Finding("the bridge answered success without a database");
            if (!TkSaveFile(db, output.c_str(), 0, 7, 1, 12, 1, 1))
                gxfuzz::Finding("the save failed", std::to_string(TkLastError()));
            BR2FreeDatabase(&db);
        }
    }
    if (Dgn8::Ledger::Live() != 0) gxfuzz::Finding("objects left", Dgn8::Ledger::LiveReport());
    return 0;
}
