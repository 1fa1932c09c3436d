// The importer's own V7 reader through CImport::Run, in elements per second, which must stay flat
// from 10^4 to 10^5:
//
//   V7Reader/N  a 2D design of N elements written by the V7 element classes: lines (each with an
//               element id), filled shapes and arcs in equal parts, 2% dimensions whose second point
//               is associated with a line by its id, and 0.1% B-spline curves of orders 6 to 15, read
//               from memory into a fresh drawing of the host stand-in
#include "import/dgnimport.h"
#include "v7/dgnloader.h"
#include "v7/isffattrib.h"
#include "v7/isffbasic.h"
#include "v7/isffcurve.h"
#include "v7/isffdim.h"
#include "v7/isffraster.h"
#include "v7records.h"

#include <coredb.h>
#include <hostapp.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Must equal the product of the two settings Design writes into the header, 10 subunits per master
// times 1000 per subunit, since the output stream and the dimensions scale by this constant.
constexpr double kUor = 10000;

// The work sits in the initialiser of a function-local static, so it runs on the first call only
// and later calls cost next to nothing.
void Host() {
    static const bool ready = [] {
        auto dir = std::filesystem::temp_directory_path() / "gx_bench_dgn_v7reader";
        std::filesystem::create_directories(dir);
        HostSetHomeDir(dir.string());
        HostMeterSetQuiet(true);
        return true;
    }();
    (void)ready;
}

// Builds the file in memory: a seed design supplies the header elements, its unit settings are
// changed before WriteAll puts them out, then come the plain elements, the dimensions, the curves
// and the termination.
std::vector<unsigned char> Design(int64_t n) {
    CIsffStream seed;
    seed.OpenSeed(1);
    CDgnLoader header;
    header.Load(seed);
    header.GetSettings()->SetSubunitsPerMaster(10);
    header.GetSettings()->SetUorPerSubunit(1000);
    CIsffOutStream out;
    out.OpenMemory();
    out.Set3D(0);
    out.SetUorFactor(kUor);
    header.WriteAll(out);

    // For n = 10000 this gives 200 dimensions, 10 curves and 9790 plain elements. The maximum
    // keeps one curve in designs of fewer than 1000 elements, and `plain` takes the remainder so
    // that the three add up to n.
    const int64_t dimensions = n / 50, splines = std::max<int64_t>(n / 1000, 1);
    const int64_t plain = n - dimensions - splines;
    int64_t lines = 0;
    for (int64_t i = 0; i < plain; ++i) {
        // A grid 1000 columns wide: element 2345 sits at (345, 2).
        const double x = static_cast<double>(i % 1000), y = static_cast<double>(i / 1000);
        switch (i % 3) {
        case 0: {
            CIsffLine line;
            line.SetStartPoint(CVertex(x, y));
            line.SetEndPoint(CVertex(x + 0.5, y + 0.5));
            auto* id = new CAssocAttrib(CBaseAttrib(3, ASSOC_LINKAGE_ID));
            // Ids count up from 1 without gaps, so after the loop each value from 1 to `lines`
            // names a line. The dimensions below depend on that.
            id->m_assocId = static_cast<int32_t>(++lines);
            line.AddLinkage(id);
            line.Write(out);
            break;
        }
        case 1: {
            CIsffShape shape(6, 4);
            shape.SetVertex(0, CVertex(x, y));
            shape.SetVertex(1, CVertex(x + 0.5, y));
            shape.SetVertex(2, CVertex(x + 0.5, y + 0.5));
            // Repeats vertex 0, which closes the triangle.
            shape.SetVertex(3, CVertex(x, y));
            shape.AddLinkage(new CFillAttrib());
            shape.Write(out);
            break;
        }
        default: {
            CIsffArc arc(16);
            arc.SetArc(CVertex(x, y), 0.4, 0.2, 0.1, 2.0, 0.3, FALSE);
            arc.Write(out);
        }
        }
    }
    for (int64_t i = 0; i < dimensions; ++i) {
        CIsffDimension dim(kUor);
        dim.SetDimensionType(1);
        dim.SetTextHeight(0.2);
        dim.AddPoint(CVertex(static_cast<double>(i % 1000), 0), 1, FALSE, 0);
        // Added with an empty vertex because its three coordinates are overwritten below with the
        // values of the association record.
        dim.AddPoint(CVertex(), 0, FALSE, 1);
        const CAssocPoint record = CAssocPoint::Vertex(static_cast<uint32_t>(1 + i % std::max<int64_t>(lines, 1)), 1);
        dim.m_points[1].m_x = record.GetValue(0);
        dim.m_points[1].m_y = record.GetValue(1);
        dim.m_points[1].m_z = record.GetValue(2);
        dim.Write(out);
    }
    for (int64_t i = 0; i < splines; ++i) {
        CIsffBSplineCurve curve;
        const int order = 6 + static_cast<int>(i % 10);
        curve.SetOrder(order);
        // The pole count grows with the order, from 10 poles at order 6 to 19 at order 15, so
        // there are always more poles than the order. Their y values cycle through 0, 2, 4, 1, 3.
        curve.SetPoleCount(order + 4);
        for (int p = 0; p < order + 4; ++p)
            curve.SetPole(p, CVertex(p, (p * 7) % 5, 0));
        curve.Write(out);
    }
    out.WriteTermination();
    const auto* data = reinterpret_cast<const unsigned char*>(out.GetMemoryData());
    // Copies the bytes, since `out` is local and the result must outlive it.
    return std::vector<unsigned char>(data, data + out.GetMemorySize());
}

// Declared ahead because V7Reader calls it before its definition.
void ReadDesign(benchmark::State& state, const std::vector<unsigned char>& bytes, int64_t items);

void V7Reader(benchmark::State& state) {
    const int64_t n = state.range(0);
    // The design is built while the argument is evaluated, before the timed loop starts, so
    // writing it doesn't count.
    ReadDesign(state, Design(n), n);
}
BENCHMARK(V7Reader)->RangeMultiplier(10)->Range(10000, 100000)->Iterations(3)->Unit(benchmark::kMillisecond);

// Reads `bytes` into fresh drawings, `items` items each time.
void ReadDesign(benchmark::State& state, const std::vector<unsigned char>& bytes, int64_t items) {
    Host();
    AppStruct* app = AppGetCurrentApp();
    for (auto _ : state) {
        DrawingStruct* d = HostDrawingNew(app);
        if (RunV7Reader("bench.dgn", d, app, nullptr, 0, bytes.data(), bytes.size()) != 1)
            state.SkipWithError("import failed");
        // Closing the drawing is kept out of the timing; creating it and the import are measured.
        state.PauseTiming();
        HostDrawingClose(&d);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * items);
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

// A complex header, then what `components` writes, its length word patched from what follows.
template <class Header>
void WriteComplex(CIsffOutStream& out, Header& header, CComplexInfo Header::*length,
                  const std::function<void(CIsffOutStream&)>& components) {
    // Write has to come first, as m_position is read from the same header object afterwards. The
    // length is taken after FinishElement, so whatever that call puts out is included. It counts
    // 16-bit words: a span of 200 bytes is stored as 100. The field holds at most 65535, which
    // limits how much `components` may write.
    header.Write(out);
    components(out);
    out.FinishElement();
    const CComplexInfo& info = header.*length;
    out.PatchWord(info.m_position, static_cast<unsigned short>((out.GetPosition() - info.m_position) / 2));
}

void WriteLines(CIsffOutStream& out, int count, double x, double y) {
    for (int i = 0; i < count; ++i) {
        CIsffLine line;
        // Marks the line as a component of the complex element being written around it.
        line.SetComplex(1);
        line.SetStartPoint(CVertex(x, y + i * 0.01));
        line.SetEndPoint(CVertex(x + 0.5, y + i * 0.01));
        line.Write(out);
    }
}

void V7ReaderBlocks(benchmark::State& state) {
    const int64_t k = state.range(0);
    const int64_t cells = 5000 * k, instances = 1000 * k, texts = 5000 * k;
    constexpr int kCellLines = 10, kDefinitionLines = 100;
    const std::vector<unsigned char> bytes = v7records::DesignFile(0, 1000, DPoint3(), [&](CIsffOutStream& out) {
        // The tags below refer to this set by its id, 1, and carry the same type, 3, as its one
        // definition.
        v7records::WriteTagSet(out, 1, "PART", {{"NUMBER", 1, "Number", 3, "", 0}});
        CIsffSharedCellDef definition;
        definition.SetName("DOOR");
        WriteComplex(out, definition, &CIsffSharedCellDef::m_totalLength,
                     [&](CIsffOutStream& o) { WriteLines(o, kDefinitionLines, 0, 0); });
        for (int64_t i = 0; i < cells; ++i) {
            CIsffCellInst cell;
            cell.SetName("CELL");
            const double x = static_cast<double>(i % 100), y = static_cast<double>(i / 100);
            cell.SetOrigin(CVertex(x, y));
            WriteComplex(out, cell, &CIsffCellInst::m_totalLength,
                         [&](CIsffOutStream& o) { WriteLines(o, kCellLines, x, y); });
        }
        for (int64_t i = 0; i < instances; ++i) {
            CIsffSharedCellInst instance;
            instance.SetName("DOOR");
            instance.SetUorFactor(1000);
            // This origin is passed already multiplied by the factor set just above: column 7
            // becomes 7000.
            instance.SetOrigin(static_cast<double>(i % 100) * 1000, static_cast<double>(i / 100) * 1000, 0);
            instance.SetTransform(CHMatrix(1));
            // Every second instance overrides the colour. As i is odd here, the colours are the
            // even numbers from 2 to 200.
            if (i % 2) {
                instance.m_overrides = 1 << 3;
                instance.SetColor(static_cast<int>(1 + i % 200));
            }
            instance.Write(out);
        }
        for (int64_t i = 0; i < texts; ++i) {
            const double x = static_cast<double>(i % 100), y = static_cast<double>(i / 100);
            CIsffLine anchor;
            anchor.SetStartPoint(CVertex(x, y));
            anchor.SetEndPoint(CVertex(x + 1, y));
            // The id must match the one the tag's origin record uses below, i + 1.
            v7records::AddId(anchor, static_cast<int32_t>(i + 1));
            anchor.Write(out);
            CIsffText text = v7records::Text("LABEL", DPoint3(x, y, 0), 0.2, 0.15);
            text.Write(out);
            // The tag sits on the anchor's second vertex: its origin is the record naming it.
            v7records::TagRecord tag;
            tag.origin = CAssocPoint::Vertex(static_cast<uint32_t>(i + 1), 1);
            tag.setId = 1;
            tag.type = 3;
            tag.integer = static_cast<int32_t>(i);
            tag.height = 0.2;
            tag.length = 0.15;
            v7records::WriteTag(out, tag);
        }
    });
    // For k = 1 this is 1 + 101 + 55000 + 1000 + 15000 = 71102. The item count adds another 100
    // lines for each of the 500 instances with a colour of their own, giving 121102.
    const int64_t elements = 1 + (1 + kDefinitionLines) + cells * (1 + kCellLines) + instances + texts * 3;
    ReadDesign(state, bytes, elements + instances / 2 * kDefinitionLines);
}
BENCHMARK(V7ReaderBlocks)->Arg(1)->Arg(2)->Iterations(3)->Unit(benchmark::kMillisecond);

void V7ReaderRaster(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const std::vector<unsigned char> bytes = v7records::DesignFile(0, 1000, DPoint3(), [&](CIsffOutStream& out) {
        CIsffRasterHeader header;
        header.GetFlags().SetFormat(2);
        header.SetWidth(side);
        header.SetHeight(side);
        header.SetOrigin(CVertex(0, static_cast<double>(side), 0));
        header.SetPixelSize(1);
        header.Write(out);
        CIsffRasterData row;
        // The rows take the header's flags, so both state the same format.
        row.GetFlags() = header.GetFlags();
        row.SetPixelCount(side);
        for (int r = 0; r < side; ++r) {
            row.SetRow(r);
            // Values run from 1 to 255 and never reach 0: in row 0, pixel 254 gets 255 and pixel
            // 255 starts again at 1. Each row is shifted by one against the row before.
            for (int i = 0; i < side; ++i)
                row.GetData()[i] = static_cast<unsigned char>(1 + (r + i) % 255);
            row.Write(out);
        }
    });
    // Items are pixels here, so going from side 500 to 1000 raises the count from 250000 to
    // 1000000.
    ReadDesign(state, bytes, static_cast<int64_t>(side) * side);
}
BENCHMARK(V7ReaderRaster)->Arg(500)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
