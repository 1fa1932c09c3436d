// The DGN bridge over dimensions, multilines and reference attachments, scaled to N:
//
//   BridgeDimensions/N  BR2ConvertModel of N dimensions of mixed kinds (linear, angular, radial,
//                       ordinate, label lines and notes), a fifth of them associated with one of N/2
//                       line strings found by id
//   BridgeMultilines/N  N multilines of 3 to 5 lines in 300 profiles, with breaks
//   BridgeReferences/N  N reference elements of N/4 attachments
//
// Each in elements of its kind per second, which must stay flat from 10^3 to 10^5: element ids,
// dimension and multiline styles and attachments are found by hash.
#include "bridge/br2functions.h"
#include "import/toolkitio.h"

#include <dgnlib/builder.h>

#include <benchmark/benchmark.h>

#include "dgnbench.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

bool StartToolkit() {
    return dgnbench::StartBridgeToolkit("bench_bridge_dimlines");
}

Dgn8::DimensionValues Dimension(int32_t kind, std::initializer_list<Dgn8::Point3D> points) {
    Dgn8::DimensionValues values;
    values.kind = kind;
    values.text.height = 0.2;
    values.geometry.textLift = 0.1;
    for (const Dgn8::Point3D& p : points) {
        Dgn8::DimensionPointValues point;
        point.position = p;
        point.offset = 1;
        values.points.push_back(point);
    }
    return values;
}

void BridgeDimensions(benchmark::State& state) {
    if (!StartToolkit()) return state.SkipWithError("the toolkit does not start");
    const int64_t n = state.range(0);
    const int64_t targets = std::max<int64_t>(1, n / 2);
    Dgn8::DesignBuilder b;
    b.Flat();
    for (int64_t i = 0; i < targets; ++i) {
        const double x = static_cast<double>(i % 1000), y = static_cast<double>(i / 1000);
        b.LineString({{x, y, 0}, {x + 0.5, y, 0}, {x + 0.5, y + 0.5, 0}}).Id(static_cast<uint64_t>(i + 1));
    }
    for (int64_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i % 1000), y = static_cast<double>(i / 1000);
        Dgn8::DimensionValues d;
        switch (i % 5) {
        case 0: d = Dimension(1, {{x, y, 0}, {x + 1, y, 0}, {x + 3, y, 0}}); break;
        case 1: d = Dimension(5, {{x, y, 0}, {x + 1, y, 0}, {x, y + 1, 0}}); break;
        case 2: d = Dimension(11, {{x, y, 0}, {x + 1, y, 0}, {x + 2, y, 0}}); break;
        case 3: d = Dimension(16, {{x, y, 0}, {x + 1, y + 1, 0}}); break;
        default: {
            // Label lines and notes associated with a line string met by its id.
            d = Dimension(i % 10 == 4 ? 52 : 53, {{x, y, 0}, {x + 1, y + 1, 0}});
            d.points[1].kind = 1;
            d.points[1].hasAssociation = true;
            d.points[1].association.kind = 1;
            d.points[1].association.elementId = static_cast<uint64_t>((i * 7919) % targets + 1);
            d.points[1].association.vertex = 1;
            d.points[1].association.numerator = 1;
            d.points[1].association.divisor = 2;
            break;
        }
        }
        d.accuracy = 65 + static_cast<int32_t>(i % 3);
        b.Dimension(d);
    }
    dgnbench::ConvertDesign(state, b.Build(), n);
}
BENCHMARK(BridgeDimensions)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);

void BridgeMultilines(benchmark::State& state) {
    if (!StartToolkit()) return state.SkipWithError("the toolkit does not start");
    const int64_t n = state.range(0);
    Dgn8::DesignBuilder b;
    b.Flat();
    for (int64_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i % 1000), y = static_cast<double>(i / 1000) * 10;
        Dgn8::MultiLineValues m;
        const int64_t profile = i % 300;
        const int lines = 3 + static_cast<int>(profile % 3);
        for (int k = 0; k < lines; ++k)
            m.lines.push_back({0.1 * static_cast<double>(profile / 3 + 1) * (k - lines / 2), k == 0, 3, 0, 0});
        m.vertices = {{x, y, 0}, {x + 2, y, 0}, {x + 2, y + 2, 0}, {x + 4, y + 3, 0}};
        m.breaks = {{}, {{1, 0.25, 0.5}}, {}, {}};
        b.MultiLine(m);
    }
    dgnbench::ConvertDesign(state, b.Build(), n);
}
BENCHMARK(BridgeMultilines)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);

void BridgeReferences(benchmark::State& state) {
    if (!StartToolkit()) return state.SkipWithError("the toolkit does not start");
    const int64_t n = state.range(0);
    Dgn8::DesignBuilder b;
    for (int64_t i = 0; i < n; ++i) {
        Dgn8::ReferenceValues r;
        r.number = static_cast<int32_t>(i % std::max<int64_t>(1, n / 4));
        r.logicalName = "Ref" + std::to_string(r.number);
        r.fileName = "/designs/ref" + std::to_string(r.number) + ".dgn";
        r.origin = {static_cast<double>(i % 1000), static_cast<double>(i / 1000), 0};
        b.Reference(r);
    }
    dgnbench::ConvertDesign(state, b.Build(), n);
}
BENCHMARK(BridgeReferences)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);

} // namespace
