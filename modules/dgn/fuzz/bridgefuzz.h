// What the fuzz targets of the bridge's converters share: the bytes read as small numbers or as
// doubles of any bit pattern, and the run that converts a built model and checks the database.
#pragma once

#include "bridge/br2functions.h"

#include "dgnlib/builder.h"
#include "dwgdb/dwgdb.h"

#include "fuzztoolkit.h"

#include <cstdint>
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

// Up to eight elements while the bytes last, each from a byte that chooses: bit 0, `odd` or `even`
// adds it; bit 1, the builder flat; bit 2, the element alone in a cell rotated and placed by the bytes.
template <class Odd, class Even>
void AddElements(Dgn8::DesignBuilder& b, BridgeInput& in, Odd odd, Even even) {
    for (int element = 0; element < 8 && !in.AtEnd(); ++element) {
        const uint8_t what = in.Byte();
        b.Flat((what & 2) != 0);
        const bool inCell = (what & 4) != 0;
        if (inCell) b.BeginCell("C", Dgn8::Matrix3D::MakeRotation(in.Real()), in.Point());
        if (what & 1)
            odd(b, in);
        else
            even(b, in);
        if (inCell) b.End();
    }
}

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
