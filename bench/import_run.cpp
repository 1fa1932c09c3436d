// The import driver into the host stand-in: CImport::Run of a whole drawing, and the two lookups
// whose cost could grow with what the import has made so far.
//
//   ImportDrawing        10^5 dashed polylines (10^3 patterns, 100 layers), 10^4 texts and 10^4
//                        inserts of one block of 10^3 members (among them an attribute definition)
//   DashedPolylines/P    2 * 10^4 dashed polylines over P patterns, into a drawing that has a line
//                        style of each already: each pen's style is found by its pattern, so the
//                        time per polyline must not grow with P
//   Inserts/M            2 * 10^3 inserts of a block of M members, one of them an attribute definition,
//                        made before: each insert takes the block's definitions, so the time per
//                        insert must not grow with M
//   InsertsByWalk/M      the same, the block walked for every insert (no run, so no definition cache)
//
// The last three leave out placing and finishing: the host stand-in's exact extents of an insert
// reach into its block, so finishing a drawing of inserts costs its block's size for each of them.
// Each reports graphics per second ("graphics/s").
#include "dbutil/dbapiadd.h"
#include "import.h"
#include "model/arraygr.h"
#include "model/blockgr.h"
#include "model/insertgr.h"
#include "model/polylinegr.h"
#include "model/textgr.h"

#include <benchmark/benchmark.h>
#include <hostapp.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// What the benchmark importer delivers, in order.
struct Plan {
    int blockMembers = 0; // a block "B" of this many lines and one attribute definition, when > 0
    int polylines = 0;    // dashed polylines
    int patterns = 1;     // distinct dash patterns among them
    int layers = 1;       // layers they are spread over
    int texts = 0;
    int inserts = 0;    // inserts of "B"
    bool finish = true; // place and finish after creating
    int64_t Graphics() const { return int64_t(polylines) + texts + inserts; }
};

// An importer that makes its objects as it goes, the way a file reader does.
// Pattern `k`: patterns of distinct shapes, no two the same up to a factor.
void Pattern(int64_t k, double dashes[2]) {
    dashes[0] = 1.0 + 0.125 * double(k % 64);
    dashes[1] = -(0.5 + 0.0625 * double(k / 64));
}

class CPlanImporter : public CImport {
public:
    CPlanImporter(AppStruct* app, DrawingStruct* drawing, const Plan& plan)
        : CImport(app, 0, drawing, "bench", nullptr), m_plan(plan) {
        for (int i = 0; i < plan.layers; ++i)
            m_layerNames.push_back("Layer" + std::to_string(i));
    }

    int ImportToPaperSpace() override { return 0; }
    void PlaceGraphics() override {
        if (m_plan.finish) CImport::PlaceGraphics();
    }
    void Finish() override {
        if (m_plan.finish) CImport::Finish();
    }

    int ReadElement(CCommonGr*& object) override {
        const int64_t i = m_next++;
        int64_t k = i;
        if (m_plan.blockMembers > 0) {
            if (k == 0) {
                auto block = std::make_unique<CBlock3D>(CBrushedPropertyGr());
                block->SetName("B");
                object = block.release();
                return 1;
            }
            if (k <= m_plan.blockMembers) {
                object = k == 1 ? Definition() : Line(k, 0, 0);
                return 1;
            }
            if (k == m_plan.blockMembers + 1) return 1; // the end of the block's members
            k -= m_plan.blockMembers + 2;
        }
        if (k < m_plan.polylines) {
            object = Line(k, k % m_plan.patterns, k % m_plan.layers + 1);
            return 1;
        }
        k -= m_plan.polylines;
        if (k < m_plan.texts) {
            object =
                new CText3D(CPropertyGr(), CVertex(double(k), 5.0, 0.0), "Label", "", 0.0, 2.5, 0.0, 0, 0, 2);
            return 1;
        }
        k -= m_plan.texts;
        if (k < m_plan.inserts) {
            auto insert = std::make_unique<CInsert3D>(CBrushedPropertyGr());
            insert->SetBlockName("B");
            CHMatrix place;
            place.Translate(CHVertex(double(k), 10.0, 0.0));
            insert->GetProperties()->SetMatrix(place);
            object = insert.release();
        }
        return 1;
    }

private:
    // A polyline on layer `layer` with the dashes of `pattern`; layer 0: the drawing's layer "0" and no
    // dashes.
    CCommonGr* Line(int64_t k, int64_t pattern, int64_t layer) {
        CBrushedPropertyGr pen;
        if (layer > 0) {
            pen.SetLayerName(m_layerNames[static_cast<size_t>(layer - 1)].c_str());
            double dashes[2];
            Pattern(pattern, dashes);
            pen.SetDashes(dashes, 2, 1.0);
        }
        auto line = std::make_unique<CPolyLine3D>(pen, 0);
        line->AddVertex(CVertex3D(double(k), 0.0, 0.0));
        line->AddVertex(CVertex3D(double(k) + 1.0, 1.0, 0.0));
        return line.release();
    }

    static CCommonGr* Definition() {
        auto definition = std::make_unique<CAttdef3D>(CPropertyGr());
        definition->SetTagName("NUMBER");
        definition->SetText("?");
        definition->SetHeight(1.0);
        definition->SetAttributeFlags(0x2);
        return definition.release();
    }

    Plan m_plan;
    int64_t m_next = 0;
    std::vector<std::string> m_layerNames;
};

// Runs the plan into a new drawing each time; `prepare` fills the drawing first, untimed. With
// `walk` the objects are created without a run (ImportGraphics alone), so no definition cache is used.
void RunPlan(benchmark::State& state, const Plan& plan,
             const std::function<void(DrawingStruct*)>& prepare = {}, bool walk = false) {
    HostMeterSetQuiet(true);
    AppStruct* app = AppGetCurrentApp();
    for (auto _ : state) {
        state.PauseTiming();
        DrawingStruct* drawing = HostDrawingNew(app);
        if (prepare) prepare(drawing);
        state.ResumeTiming();
        {
            CPlanImporter importer(app, drawing, plan);
            if (walk)
                importer.ImportGraphics(importer.GetTargetRoot());
            else if (importer.Run() != 1)
                state.SkipWithError("the import failed");
        }
        state.PauseTiming();
        HostDrawingClose(&drawing);
        state.ResumeTiming();
    }
    state.counters["graphics/s"] =
        benchmark::Counter(double(plan.Graphics()), benchmark::Counter::kIsIterationInvariantRate);
}

// A line style of each of the first `count` patterns.
void MakeLineStyles(DrawingStruct* drawing, int count) {
    TableStruct* styles = LineStyleGetHandle(drawing);
    for (int k = 0; k < count; ++k) {
        double dashes[2];
        Pattern(k, dashes);
        LineStyleNew(styles, ("P" + std::to_string(k)).c_str(), 0, 1, 2, dashes);
    }
    // The lookup takes the styles in on its first use: done here, so the runs time lookups alone.
    double dashes[2], scale = 1.0;
    Pattern(0, dashes);
    FindLineStyleByPattern(styles, 2, dashes, &scale);
}

// Block "B" of `members` members: an attribute definition and lines.
void MakeBlock(AppStruct* app, DrawingStruct* drawing, int members) {
    CBlock3D block{CBrushedPropertyGr()};
    block.SetName("B");
    GraphicStruct* root = block.CreateGraphic(app, nullptr, drawing);
    CAttdef3D definition{CPropertyGr()};
    definition.SetTagName("NUMBER");
    definition.SetText("?");
    definition.SetHeight(1.0);
    definition.SetAttributeFlags(0x2);
    definition.CreateGraphic(app, root, drawing);
    for (int k = 1; k < members; ++k) {
        CPolyLine3D line{CBrushedPropertyGr(), 0};
        line.AddVertex(CVertex3D(double(k), 0.0, 0.0));
        line.AddVertex(CVertex3D(double(k) + 1.0, 1.0, 0.0));
        line.CreateGraphic(app, root, drawing);
    }
}

void ImportDrawing(benchmark::State& state) {
    Plan plan;
    plan.blockMembers = 1000;
    plan.polylines = 100000;
    plan.patterns = 1000;
    plan.layers = 100;
    plan.texts = 10000;
    plan.inserts = 10000;
    RunPlan(state, plan);
}
BENCHMARK(ImportDrawing)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void DashedPolylines(benchmark::State& state) {
    Plan plan;
    plan.polylines = 20000;
    plan.patterns = static_cast<int>(state.range(0));
    plan.layers = 10;
    plan.finish = false;
    RunPlan(state, plan, [&plan](DrawingStruct* drawing) { MakeLineStyles(drawing, plan.patterns); });
}
BENCHMARK(DashedPolylines)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void InsertsOfBlock(benchmark::State& state, bool walk) {
    Plan plan;
    plan.inserts = 2000;
    plan.finish = false;
    const int members = static_cast<int>(state.range(0));
    RunPlan(
        state, plan, [members](DrawingStruct* drawing) { MakeBlock(AppGetCurrentApp(), drawing, members); },
        walk);
}

void Inserts(benchmark::State& state) {
    InsertsOfBlock(state, false);
}
BENCHMARK(Inserts)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void InsertsByWalk(benchmark::State& state) {
    InsertsOfBlock(state, true);
}
BENCHMARK(InsertsByWalk)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
