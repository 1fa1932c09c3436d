// The DWG toolkit as DgnTranslator starts it, for the fuzz targets that write into its databases:
// DgnTranslator's file and memory hooks, and an initialisation from a scratch adinit file (aborts
// when the toolkit cannot start: that is no finding of the code under test); and a fresh database
// with a conversion record on its model space.
#pragma once

#include "convert/sdaconverter.h"
#include "import/toolkitio.h"

#include "dwgdb/dwgdb.h"

#include "gx_fuzz.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace gxfuzz {

inline void StartToolkit() {
    TkHooks hooks{};
    FillToolkitHooks(hooks);
    TkSetHooks(&hooks);
    const uint8_t adinit[] = "adinit";
    const std::string path = WriteScratchFile("adinit.dat", adinit, sizeof adinit - 1);
    int16_t error = 0;
    if (!TkInitialize(path.c_str(), &error) || error != 0) std::abort();
}

// A fresh database and a record on its model space.
struct FreshTarget {
    TkDatabase* db = TkNewDatabase(nullptr, nullptr, 0, 7);
    SDA::ConversionInfo info;
    FreshTarget() {
        if (!db) Finding("no database");
        InitConversionInfo(&info);
        info.database = db;
        TkSpaceBlockHandle(db, &info.owner, 1);
        TkBlockRecord model{};
        TkGetBlockRecord(db, info.owner, &model);
        info.entities = model.entities;
    }
    FreshTarget(const FreshTarget&) = delete;
    FreshTarget& operator=(const FreshTarget&) = delete;
    ~FreshTarget() { TkCloseDatabase(db); }
};

} // namespace gxfuzz
