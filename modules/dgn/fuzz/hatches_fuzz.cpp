// Builds closed elements with fills and hatches from the input (shapes, curves, arcs and ellipses,
// B-splines open and closed with stored knots of any count, complex shapes and cells of them, in 2D
// and 3D, some inside a rotated cell), hatches of every flag with spacings, angles and scales of any
// value, DWG pattern definitions whose counts may exceed their room, cell patterns of shared cells of
// any range, and rasters of any size, format and data written into a scratch folder; converts the
// model through the bridge: the conversion succeeds, and every record it wrote is one the database
// check accepts.
#include "bridgefuzz.h"

#include "bridge/br2tuner.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using Input = gxfuzz::BridgeInput;

// Answers the scratch folder for the rasters' files.
class FolderTuner : public BR2Dgn2DwgTuner {
public:
    explicit FolderTuner(std::string folder) : m_folder(std::move(folder)) {}
    // Follows a size-then-fill protocol: *size goes in as the buffer's room and comes out as the
    // bytes needed, terminator included. A null or short buffer is left untouched but still gets
    // 1, so only the returned size shows that nothing was copied. For a folder "/tmp/x" the answer
    // is 7.
    uint8_t GetImageFolder(unsigned* size, char* buffer) override {
        if (!size) return 0;
        const unsigned needed = static_cast<unsigned>(m_folder.size() + 1);
        if (buffer && *size >= needed) std::memcpy(buffer, m_folder.c_str(), needed);
        *size = needed;
        return 1;
    }
    uint8_t GetRasterFormat(int* value) override {
        *value = m_format;
        return 1;
    }
    int m_format = 0;

private:
    std::string m_folder;
};

// Yields 0 to most - 1 points, since the count is the byte modulo most: Points(in, 8) never gives
// more than 7, and a zero byte gives an empty list.
std::vector<Dgn8::Point3D> Points(Input& in, size_t most) {
    std::vector<Dgn8::Point3D> points;
    for (size_t i = in.Byte() % most; i > 0; --i) points.push_back(in.Point());
    return points;
}

// Order (0 to 5), poles (0 to 8) and knots (0 to 11) are drawn independently, so the curve often
// breaks the usual relation between them; the conversion has to cope with that.
Dgn8::BSplineCurveData Spline(Input& in) {
    Dgn8::BSplineCurveData s;
    s.order = in.Byte() % 6;
    s.poles = Points(in, 9);
    const uint8_t how = in.Byte();
    s.closed = how & 1;
    s.rational = how & 2;
    s.fullKnots = how & 4;
    // Bit 3 of the byte adds one weight more than there are poles, but only for a rational curve.
    if (s.rational)
        for (size_t i = 0; i < s.poles.size() + (how & 8 ? 1 : 0); ++i) s.weights.push_back(in.Real());
    for (size_t i = in.Byte() % 12; i > 0; --i) s.knots.push_back(in.Real());
    return s;
}

// One boundary element of the kind the byte chooses.
void AddBoundary(Dgn8::DesignBuilder& b, Input& in, int depth) {
    const uint8_t kind = in.Byte() % 8;
    switch (kind) {
    case 0:
        b.Vertices(6, Points(in, 8));
        break;
    case 1:
        b.Curve(Points(in, 10));
        break;
    case 2:
        b.Arc(in.Point(), in.Real(), in.Real(), in.Real(), in.Real(), in.Real());
        break;
    case 3:
        b.Ellipse(in.Point(), in.Real(), in.Real(), in.Real());
        if (in.Byte() & 1) b.Orientation({in.Real(), in.Real(), in.Real(), in.Real()});
        break;
    case 4:
        b.BSplineCurve(Spline(in));
        break;
    case 5:
    case 6:
        // Bounds the recursion: complex shapes and cells open at depths 0 and 1 only, and deeper
        // ones become plain lines. With at most 3 children each, one boundary holds no more than 9
        // leaves.
        if (depth > 1) {
            b.Line(in.Point(), in.Point());
            break;
        }
        if (kind == 5)
            b.BeginComplexShape();
        else
            b.BeginCell("B", Dgn8::Matrix3D::MakeRotation(in.Real()), in.Point());
        // The count may be 0, which leaves the container empty. Each child closes what it opened,
        // so the End below matches the Begin of this level.
        for (size_t i = in.Byte() % 4; i > 0; --i) AddBoundary(b, in, depth + 1);
        b.End();
        break;
    default:
        b.Line(in.Point(), in.Point());
        break;
    }
}

Dgn8::HatchValues Hatch(Input& in) {
    Dgn8::HatchValues h;
    h.flags = static_cast<uint32_t>(in.Byte()) | (static_cast<uint32_t>(in.Byte()) << 8);
    h.spacing1 = in.Real();
    h.angle1 = in.Real();
    h.spacing2 = in.Real();
    h.angle2 = in.Real();
    h.scale = in.Real();
    h.color = in.Byte();
    h.originOffset = {in.Real(), in.Real()};
    h.hasCellName = true;
    // "TILE" is the shared cell the entry point defines before any element; "NONE" matches no
    // definition made here, which exercises the failed lookup.
    h.cellName = in.Byte() & 1 ? "TILE" : "NONE";
    const uint8_t definition = in.Byte();
    h.hasDefinition = definition & 1;
    // One byte carries three choices: bit 0 the definition, bits 1 to 7 a line count of 0 to 127,
    // and bit 7 also the pattern name. So 0x81 gives a definition claiming 64 lines and a name,
    // although only three lines are filled below.
    h.definition.lineCount = static_cast<int16_t>(definition >> 1);
    for (int i = 0; i < 3; ++i) {
        Dgn8::SDwgHatchLine& line = h.definition.lines[i];
        line.angle = in.Real();
        line.offset[1] = in.Real();
        // The count runs to 23 whatever the dash array holds; only the first dash gets a value
        // from the input.
        line.dashCount = static_cast<int16_t>(in.Byte() % 24);
        line.dashes[0] = in.Real();
    }
    h.hasPatternName = definition & 0x80;
    h.patternName = "P";
    return h;
}

void AddRaster(Dgn8::DesignBuilder& b, Input& in) {
    Dgn8::RasterValues r;
    r.width = static_cast<uint16_t>(in.Byte() % 40);
    r.height = static_cast<uint16_t>(in.Byte() % 40);
    static const int32_t kFormats[] = {1, 2, 3, 4, 9, 24};
    r.format = kFormats[in.Byte() % 6];
    const uint8_t how = in.Byte();
    r.transparent = how & 1;
    r.transparentColor = in.Byte();
    r.corner = how >> 5;
    r.pixelSize = in.Real();
    r.origin = in.Point();
    // The amount of data, up to 1020 bytes, does not depend on width, height or format, so it may
    // fall short of the image or exceed it. The AtEnd test stops the loop once the input is used
    // up.
    for (size_t n = in.Byte() * 4u; n > 0 && !in.AtEnd(); --n) r.pixels.push_back(in.Byte());
    if (how & 2)
        for (size_t n = in.Byte(); n > 0 && !in.AtEnd(); --n) r.runs.push_back(in.Byte() % 16);
    b.RasterHeader(r);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gxfuzz::StartBridge();
    // Runs once per process: an empty marker file is written only to learn the scratch folder,
    // which is its path up to the last slash.
    static const std::string folder = [] {
        const uint8_t nothing[] = "";
        const std::string marker = gxfuzz::WriteScratchFile("rasters.txt", nothing, 0);
        return marker.substr(0, marker.find_last_of('/'));
    }();
    Input in(data, size);
    Dgn8::DesignBuilder b;
    const uint8_t head = in.Byte();
    b.Flat((head & 1) != 0);
    b.BeginSharedCellDefinition("TILE");
    b.LineString({in.Point(), in.Point(), in.Point()});
    b.End();
    if (head & 2) b.Range({in.Point(), in.Point()});
    for (int element = 0; element < 6 && !in.AtEnd(); ++element) {
        const uint8_t what = in.Byte();
        b.Flat((what & 2) != 0);
        // Bits 3 and 4 together select a raster, so a boundary gets a fill or a hatch but never
        // both. For example, 0x18 is a raster, while 0x0C is a filled boundary inside a rotated
        // cell. The continue also keeps rasters out of cells.
        if ((what & 0x18) == 0x18) {
            AddRaster(b, in);
            continue;
        }
        const bool inCell = (what & 4) != 0;
        if (inCell) b.BeginCell("C", Dgn8::Matrix3D::MakeRotation(in.Real()), in.Point());
        AddBoundary(b, in, 0);
        if (what & 8) b.Fill(in.Byte());
        if (what & 0x10) b.Hatch(Hatch(in));
        if (inCell) b.End();
    }
    std::shared_ptr<Dgn8::Design> design = b.Build();
    FolderTuner tuner(folder);
    tuner.m_format = head & 4 ? 1 : 0;
    TkDatabase* db = nullptr;
    // Success needs both a zero result and a database.
    if (BR2ConvertModel(design->Model(0), &db, &tuner) != 0 || !db) gxfuzz::Finding("the conversion failed");
    if (db) {
        TkCheckFinding finding{};
        // There is room for one finding, which is enough to name the failing record. Its entity is
        // looked up for the DXF name; if the handle gives no entity, the report says "?".
        if (TkCheck(db, &finding, 1) != 0) {
            TkEntityHeader header{};
            auto body = std::make_unique<TkEntityBody>();
            const TkSchema* schema = TkGetEntity(db, finding.handle, &header, body.get()) ? TkEntitySchema(header.kind)
                                                                                           : nullptr;
            gxfuzz::Finding("the database holds a record its check refuses", std::to_string(finding.kind),
                            schema && schema->dxfName ? schema->dxfName : "?");
        }
        BR2FreeDatabase(&db);
    }
    // The fuzzer runs many inputs in one process, so an error left by this one must not carry over
    // to the next.
    TkClearError();
    return 0;
}
