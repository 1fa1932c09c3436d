// Builds dimensions and multilines from the input (every kind and a few unknown ones, any number of
// points with offsets, relative and associated points naming line strings and lines that may not
// exist, vertex indexes and fractions that may not fit, 2D rotations and 3D orientations, notes with
// texts; multilines of up to 17 lines with own colours and styles, vertices that may coincide,
// breaks of any mask, caps, angles, fill and closing; values that may be NaN or huge, some inside a
// rotated cell) and converts the model through the bridge: the conversion succeeds, and every record
// it wrote is one the database check accepts.
#include "bridgefuzz.h"

#include <vector>

namespace {

using Input = gxfuzz::BridgeInput;

constexpr int32_t kKinds[] = {1, 2, 3, 4, 15, 5, 6, 7, 8, 9, 10, 50, 51, 11, 12, 14, 17, 18, 13, 16, 19, 52, 53, 99};

void AddTargets(Dgn8::DesignBuilder& b, Input& in) {
    // Elements the associations name: a line string (id 1) and a line (id 2).
    std::vector<Dgn8::Point3D> points;
    for (size_t i = in.Byte() % 5; i > 0; --i) points.push_back(in.Point());
    b.Vertices(4, points).Id(1);
    b.Line(in.Point(), in.Point()).Id(2);
}

void AddDimension(Dgn8::DesignBuilder& b, Input& in) {
    Dgn8::DimensionValues d;
    d.kind = kKinds[in.Byte() % std::size(kKinds)];
    d.accuracy = in.Byte();
    d.angularAccuracy = in.Byte();
    d.angleFormat = in.Byte() & 1;
    d.rotation = in.Real();
    const uint8_t groups = in.Byte();
    d.hasText = groups & 1;
    d.hasGeometry = groups & 2;
    d.hasTerminators = groups & 4;
    d.text.height = in.Real();
    d.text.width = in.Real();
    d.geometry.textLift = in.Real();
    d.geometry.centerMarkSize = in.Real();
    const size_t count = in.Byte() % 7;
    for (size_t i = 0; i < count; ++i) {
        Dgn8::DimensionPointValues p;
        const uint8_t how = in.Byte();
        p.kind = how % 3;
        p.position = in.Point();
        p.offset = in.Real();
        p.noExtensionLine = how & 4;
        p.missing = (how & 0x70) == 0x70;
        if (p.kind == 1) {
            p.hasAssociation = true;
            p.association.kind = in.Byte() % 8;
            p.association.elementId = in.Byte() % 4;
            p.association.vertex = in.Byte() % 8;
            p.association.numerator = in.Byte() % 5;
            p.association.divisor = in.Byte() % 5;
            p.association.value = in.Real();
        }
        p.hasNote = how & 8;
        p.withoutNoteText = how & 0x80;
        p.noteText = "note";
        p.textSize = in.Real();
        d.points.push_back(p);
    }
    b.Dimension(d);
    if (groups & 8) b.Orientation({in.Real(), in.Real(), in.Real(), in.Real()});
}

void AddMultiline(Dgn8::DesignBuilder& b, Input& in) {
    Dgn8::MultiLineValues m;
    for (size_t i = in.Byte() % 18; i > 0; --i) {
        Dgn8::MultiLineProfile line;
        const uint8_t how = in.Byte();
        line.offset = in.Real();
        line.hasColor = how & 1;
        line.color = how >> 2;
        line.hasStyle = how & 2;
        line.style = how & 7;
        m.lines.push_back(line);
    }
    const size_t count = in.Byte() % 9;
    for (size_t i = 0; i < count; ++i) {
        // Repeating the previous vertex makes segments of no length.
        m.vertices.push_back(!m.vertices.empty() && (in.Byte() & 3) == 0 ? m.vertices.back() : in.Point());
        std::vector<Dgn8::MultiLineBreak> breaks;
        for (size_t k = in.Byte() % 3; k > 0; --k) breaks.push_back({in.Byte(), in.Real(), in.Real()});
        m.breaks.push_back(breaks);
    }
    const uint8_t flags = in.Byte();
    m.closed = flags & 1;
    m.filled = flags & 2;
    m.fillColor = in.Byte();
    for (int k = 0; k < 3; ++k) {
        m.startCap.shape[k] = (flags >> (2 + k)) & 1;
        m.endCap.shape[k] = (flags >> (5 + k)) & 1;
    }
    m.startAngle = in.Real();
    m.endAngle = in.Real();
    m.normal = {in.Real(), in.Real(), in.Real()};
    b.MultiLine(m);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gxfuzz::StartBridge();
    Input in(data, size);
    Dgn8::DesignBuilder b;
    const uint8_t head = in.Byte();
    b.Flat((head & 1) != 0);
    AddTargets(b, in);
    gxfuzz::AddElements(b, in, AddMultiline, AddDimension);
    gxfuzz::ConvertAndCheck(b);
    return 0;
}
