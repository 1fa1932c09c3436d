// The export walk over a drawing of the host stand-in, with a writer that discards what it gets.
//
//   ExportDrawing/O   10^5 top-level graphics (4 in 10 polylines, 2 arcs, 2 texts, 2 inserts of a
//                     block of four lines) spread over 100 layers of O distinct layer orders: the
//                     walk and the blocks' contents pass once per order, so the time per graphic
//                     must not grow with O
//
// Reports top-level graphics per second ("graphics/s") and the graphics the dispatcher was given.
#include "generator.h"
#include "model/arcgr.h"
#include "model/blockgr.h"
#include "model/insertgr.h"
#include "model/polylinegr.h"
#include "model/textgr.h"

#include <benchmark/benchmark.h>
#include <hostapp.h>

#include <string>

namespace {

constexpr int kGraphics = 100000;
constexpr int kLayers = 100;

// Takes everything and keeps nothing.
class CDiscardingWriter : public CGenerator {
public:
    explicit CDiscardingWriter(DrawingStruct* drawing)
        : CGenerator(DrawingGetApp(drawing), nullptr, drawing, CHMatrix(), 1, "bench") {}
    int ExportArc(CArc3D&) override { return 1; }
    void ExportPolyline(CPolyLine3D& p) override { m_vertices += p.GetVertexCount(); }
    void ExportText(CText3D&) override { ++m_texts; }
    long m_vertices = 0;
    long m_texts = 0;
};

DrawingStruct* MakeDrawing(int orders) {
    HostResetApplication();
    HostMeterSetQuiet(true);
    AppStruct* app = AppGetCurrentApp();
    DrawingStruct* d = HostDrawingNew(app);
    for (int i = 0; i < kLayers; ++i)
        LayerNew(d, ("L" + std::to_string(i)).c_str(), 1, 0, 0, i, HOST_LINESTYLE_SOLID, i % orders);
    GraphicStruct* model = DrawingGetModelRoot(d);
    CBlock3D block(CBrushedPropertyGr{});
    block.SetName("Four");
    GraphicStruct* root = block.CreateGraphic(app, model, d);
    for (int i = 0; i < 4; ++i) {
        CPolyLine3D line(CBrushedPropertyGr(CPropertyGr(HOST_COLOR_BYLAYER, "CONTINUOUS", 0.0,
                                                        ("L" + std::to_string(i * 7)).c_str())));
        line.AddVertex(CVertex3D(0, i, 0));
        line.AddVertex(CVertex3D(1, i, 0));
        line.CreateGraphic(app, root, d);
    }
    for (int i = 0; i < kGraphics; ++i) {
        const std::string layer = "L" + std::to_string(i % kLayers);
        const CBrushedPropertyGr pen(CPropertyGr(HOST_COLOR_BYLAYER, "CONTINUOUS", 0.0, layer.c_str()));
        const double x = i % 1000, y = i / 1000;
        switch (i % 10) {
        case 0:
        case 1:
        case 2:
        case 3: {
            CPolyLine3D line(pen);
            for (int k = 0; k < 4; ++k)
                line.AddVertex(CVertex3D(x + k * 0.2, y + (k % 2) * 0.3, 0));
            line.CreateGraphic(app, model, d);
            break;
        }
        case 4:
        case 5: {
            CArc3D arc(pen, CVertex(x, y, 0), CVertex(), CVertex(), 0.0, 1.5, 0.0, 0.4, 0.4, 0);
            arc.SetForm(CArc3D::FORM_CIRCULAR_ARC);
            arc.CreateGraphic(app, model, d);
            break;
        }
        case 6:
        case 7: {
            CText3D text(pen, CVertex(x, y, 0), "Label", "", 0.0, 0.2, 0.0, 0, 0, 2);
            text.CreateGraphic(app, model, d);
            break;
        }
        default: {
            CInsert3D insert(pen);
            insert.SetBlockName("Four");
            CHMatrix at(1);
            at.Set30(x);
            at.Set31(y);
            insert.GetProperties()->SetMatrix(at);
            insert.CreateGraphic(app, model, d);
            break;
        }
        }
    }
    return d;
}

void ExportDrawing(benchmark::State& state) {
    const int orders = static_cast<int>(state.range(0));
    DrawingStruct* d = MakeDrawing(orders);
    long dispatched = 0;
    for (auto _ : state) {
        CDiscardingWriter writer(d);
        if (writer.ExportDrawing() != 0) state.SkipWithError("the export failed");
        dispatched = writer.GetMeter()->GetPos();
        benchmark::DoNotOptimize(writer.m_vertices);
    }
    state.counters["graphics/s"] =
        benchmark::Counter(static_cast<double>(kGraphics), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["dispatched"] = static_cast<double>(dispatched);
    HostDrawingClose(&d);
    HostResetApplication();
}
BENCHMARK(ExportDrawing)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace
