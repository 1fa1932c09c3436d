// What the fuzz targets of the bridge's converters share: the bytes read as small numbers or as
// doubles of any bit pattern, and the run that converts a built model and checks the database.
#pragma once

#include "bridge/br2functions.h"

#include "dgnlib/builder.h"
#include "dwgdb/dwgdb.h"

#include "fuzztoolkit.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace gxfuzz {

class BridgeInput : public ByteReader {
public:
    using ByteReader::ByteReader;
    // A small value in eighths, or (first byte odd) a double of any bit pattern.
    double Real() {
        return ByteReader::Real([](unsigned v) { return (static_cast<int>(v) - 64) / 8.0; });
    }
    Dgn8::Point3D Point() { return {Real(), Real(), Real()}; }
};

// Starts the toolkit and the bridge once per process.
inline void StartBridge() {
    static const bool started = [] {
        StartToolkit();
        if (BR2Initialize(nullptr) != 0) std::abort();
        return true;
    }();
    (void)started;
}

// Converts model 0 of the design built: the conversion succeeds, and the database's check accepts
// every record written.
inline void ConvertAndCheck(Dgn8::DesignBuilder& builder) {
    std::shared_ptr<Dgn8::Design> design = builder.Build();
    TkDatabase* db = nullptr;
    const Dgn8::Error code = BR2ConvertModel(design->Model(0), &db, nullptr);
    if (code != 0 || !db) Finding("the conversion failed");
    if (db) {
        TkCheckFinding first{};
        if (TkCheck(db, &first, 1) != 0) {
            // The finding's kind and the kind of the record it names.
            TkEntityHeader header{};
            auto body = std::make_unique<TkEntityBody>();
            const int kind = TkGetEntity(db, first.handle, &header, body.get()) ? header.kind : -1;
            Finding("the database holds a record its check refuses", std::to_string(first.kind),
                    std::to_string(kind));
        }
        BR2FreeDatabase(&db);
    }
    TkClearError();
}

} // namespace gxfuzz
