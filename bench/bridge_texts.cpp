// The DGN bridge over texts, tags and dimension styles, scaled to N:
//
//   BridgeTexts/N      BR2ConvertModel of N texts in N/100 fonts (one style each) and N/4 cells with
//                      two tags each, converted to attributes of their INSERTs by the post pass
//   BridgeDimStyles/N  N parameter records, N/4 of them distinct, through the dimension style cache
//
// Both in elements (records) per second, which must stay flat from 10^4 to 10^6 as fonts, tags and
// styles grow: fonts, tags and styles are found by hash.
#include "bridge/br2dimstyle.h"
#include "bridge/br2functions.h"
#include "bridge/br2main.h"
#include "bridge/br2tuner.h"
#include "import/toolkitio.h"

#include <dgnlib/builder.h>

#include <benchmark/benchmark.h>

#include "dgnbench.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

bool StartTextToolkit() {
    return dgnbench::StartBridgeToolkit("bench_bridge_texts");
}

std::shared_ptr<Dgn8::Design> BuildTexts(int64_t n, int64_t& elements) {
    Dgn8::DesignBuilder b;
    const int64_t fonts = std::max<int64_t>(1, n / 100);
    for (int64_t f = 0; f < fonts; ++f) {
        const std::string name = "Font " + std::to_string(f);
        b.TableFont(static_cast<int32_t>(f + 256), name.c_str());
    }
    Dgn8::TagDefinitionEntry definition;
    definition.id = 1;
    definition.name = "NAME";
    b.TableTagDefinition(definition);
    definition.id = 2;
    definition.name = "NUMBER";
    definition.type = Dgn8::kAttributeInt32;
    b.TableTagDefinition(definition);
    b.Flat();
    Dgn8::TextValues text;
    text.text = "Sample text";
    for (int64_t i = 0; i < n; ++i) {
        text.font = static_cast<int32_t>(256 + i % fonts);
        b.Text(text, {static_cast<double>(i % 1000), static_cast<double>(i / 1000), 0}, 0.001 * (i % 100));
    }
    const int64_t cells = std::max<int64_t>(1, n / 4);
    Dgn8::TagValues name, number;
    name.definition = 1;
    name.text = "cell";
    name.justification = 7;
    number.definition = 2;
    number.type = Dgn8::kAttributeInt32;
    for (int64_t c = 0; c < cells; ++c) {
        const uint64_t id = static_cast<uint64_t>(n + 10 + c * 3);
        b.BeginCell("CELL", Dgn8::Matrix3D::MakeRotation(0.01 * static_cast<double>(c % 100)),
                    {static_cast<double>(c), 3, 0});
        b.Line({static_cast<double>(c), 3, 0}, {static_cast<double>(c) + 1, 4, 0});
        b.End().Id(id);
        b.Tag(id, name).Id(id + 1);
        number.int32 = static_cast<int32_t>(c);
        b.Tag(id, number).Id(id + 2);
    }
    elements = n + 3 * cells;
    return b.Build();
}

void BridgeTexts(benchmark::State& state) {
    if (!StartTextToolkit()) {
        state.SkipWithError("the toolkit does not start");
        return;
    }
    int64_t elements = 0;
    std::shared_ptr<Dgn8::Design> design = BuildTexts(state.range(0), elements);
    dgnbench::ConvertDesign(state, design, elements);
}
BENCHMARK(BridgeTexts)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);

void BridgeDimStyles(benchmark::State& state) {
    if (!StartTextToolkit()) {
        state.SkipWithError("the toolkit does not start");
        return;
    }
    const int64_t n = state.range(0);
    const int64_t distinct = std::max<int64_t>(1, n / 4);
    std::vector<DimStyleParams> records(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
        DimStyleParams& p = records[static_cast<size_t>(i)];
        p.textHeight = 0.1 + 0.001 * static_cast<double>(i % distinct);
        p.measurementScale = static_cast<double>(i % 7); // not part of the key
    }
    Dgn8::DesignBuilder b;
    std::shared_ptr<Dgn8::Design> design = b.Build();
    for (auto _ : state) {
        state.PauseTiming();
        BR2Tuner tuner;
        auto converter = std::make_unique<BR2Main>(design->Model(0), &tuner);
        state.ResumeTiming();
        TkHandle handle{};
        for (const DimStyleParams& p : records)
            if (!converter->DimStyles().GetDimStyle(p, &handle)) {
                state.SkipWithError("a style was refused");
                break;
            }
        state.PauseTiming();
        converter.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BridgeDimStyles)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);

} // namespace
