// What the solid converters' benchmarks share: the toolkit started once with the DGN translator's
// file and memory hooks, and a fresh database with a conversion record on its model space.
#pragma once

#include "convert/sdaconverter.h"
#include "import/toolkitio.h"

#include "dwgdb/dwgdb.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

namespace convertbench {

inline bool StartToolkit() {
    TkHooks hooks{};
    FillToolkitHooks(hooks);
    TkSetHooks(&hooks);
    if (TkIsInitialized()) return true;
    const std::string path = "/tmp/gx-bench-convert-adinit-" + std::to_string(::getpid());
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fputs("adinit", f);
        std::fclose(f);
    }
    int16_t error = 0;
    const bool ok = TkInitialize(path.c_str(), &error);
    std::remove(path.c_str());
    return ok;
}

struct Target {
    TkDatabase* db = TkNewDatabase(nullptr, nullptr, 0, 7);
    SDA::ConversionInfo info;
    Target() {
        InitConversionInfo(&info);
        info.database = db;
        TkSpaceBlockHandle(db, &info.owner, 1);
        TkBlockRecord model{};
        TkGetBlockRecord(db, info.owner, &model);
        info.entities = model.entities;
    }
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;
    ~Target() { TkCloseDatabase(db); }
    // The size of the SAT text of the first entity of the target list (a 3DSOLID); 0 without one.
    int64_t FirstSolidBytes() {
        TkEntityHeader header{};
        TkEntityBody body{};
        TkRewindEntities(db, info.entities);
        if (!TkNextEntity(db, info.entities, &header, &body) || header.kind != TK_3DSOLID) return 0;
        return static_cast<int64_t>(TkDataBufferSize(body.solid3d.data));
    }
};

} // namespace convertbench
