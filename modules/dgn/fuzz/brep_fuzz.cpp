// ACIS data of a B-rep cell as the bridge hands it over: the input's bytes with their size (SAT
// text or binary data) re-saved by the ACIS converter into a fresh toolkit database, in block and
// direct mode, which must hold nothing the database check refuses.
#include "convert/sdaconverter.h"

#include "dwgdb/dwgdb.h"

#include "fuzztoolkit.h"

#include <cstdlib>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = [] {
        gxfuzz::StartToolkit();
        return true;
    }();
    (void)started;
    gxfuzz::FreshTarget target;
    TkDatabase* db = target.db;
    SDA::ConversionInfo& info = target.info;
    SDA::SDAConverter* made = nullptr;
    if (SDA::CreateConverter(SDA::kAcis, db, &made) != 0) gxfuzz::Finding("no converter");
    std::unique_ptr<SDA::SDAConverter> c(made);
    // A copy of exactly the input's length, so that a read past it is seen.
    const std::vector<uint8_t> bytes(data, data + size);
    c->SetOption(5, size & 1, 0);
    c->ConvertBRep(bytes.empty() ? data : bytes.data(), size, &info);
    if (TkCheck(db) != 0) gxfuzz::Finding("the re-saved data left a database the check refuses");
    return 0;
}
