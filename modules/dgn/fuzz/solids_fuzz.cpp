// Builds SDA curves and contours from the input (counts, orders, flags, knots, poles, weights, raw
// doubles that may be NaN or huge) and runs what the bridge and the converters do with them:
// Prepare, evaluation, contour vertices, areas and centroid, then every wireframe, tessellation
// and ACIS (block and direct) conversion into a fresh toolkit database, which must hold nothing
// the database check refuses.
#include "convert/sdaconverter.h"
#include "import/toolkitio.h"

#include "dwgdb/dwgdb.h"

#include "fuzztoolkit.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The input's values: small ones on a grid of the cases that matter.
class Input : public gxfuzz::ByteReader {
public:
    using ByteReader::ByteReader;
    double Real() {
        return ByteReader::Real([](unsigned v) { return (static_cast<int>(v) - 64) / 8.0; });
    }
    SDA::Vector Point() { return {Real(), Real(), Real()}; }
};

// A placement: the identity, a rotation about z, or raw values.
SDA::Transform Placement(Input& in) {
    SDA::Transform t;
    const uint8_t how = in.Byte() % 3;
    if (how == 1) {
        const double a = in.Real();
        const double rows[9] = {std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a), 0, 0, 0, 1};
        t.Set(rows, in.Real(), in.Real(), in.Real());
    } else if (how == 2) {
        double rows[9];
        for (double& r : rows)
            r = in.Real();
        t.Set(rows, in.Real(), in.Real(), in.Real());
    }
    return t;
}

SDA::Linear* MakeCurve(Input& in) {
    switch (in.Byte() % 5) {
    case 0:
        return new SDA::Segment(Placement(in), in.Point(), in.Point());
    case 1:
        return new SDA::Ellipse(Placement(in), in.Point(), in.Real(), in.Real());
    case 2: {
        const SDA::Ellipse e(Placement(in), in.Point(), in.Real(), in.Real());
        return new SDA::Arc(e, in.Real(), in.Real());
    }
    case 3: {
        auto* s = new SDA::StreamCurve();
        const unsigned n = in.Byte() % 16;
        s->SetPointCount(n);
        for (unsigned i = 0; i < n; ++i)
            s->SetPoint(i, in.Point());
        s->Prepare();
        return s;
    }
    default: {
        auto* b = new SDA::BSpline();
        const unsigned poles = in.Byte() % 24, knots = in.Byte() % 32;
        const uint8_t flags = in.Byte();
        b->ResizePoles(poles);
        b->ResizeKnots(knots);
        b->SetOrder(in.Byte() % 8);
        b->SetClosed(flags & 1);
        b->SetRational(flags & 2);
        for (unsigned i = 0; i < poles; ++i) {
            b->SetPole(i, in.Point());
            if (flags & 2) b->SetWeight(i, in.Real());
        }
        for (unsigned i = 0; i < knots; ++i)
            b->SetKnot(i, in.Real());
        if (flags & 4) b->PrepareKnots();
        if (flags & 8) b->Prepare();
        return b;
    }
    }
}

struct Profile {
    SDA::Contour contour;
    std::vector<std::unique_ptr<SDA::Linear>> curves;
};

void Fill(Input& in, Profile& p) {
    p.contour.CopyFrom(Placement(in));
    const unsigned n = in.Byte() % 6;
    for (unsigned i = 0; i < n; ++i) {
        p.curves.emplace_back(MakeCurve(in));
        p.contour.AddCurve(p.curves.back().get());
    }
}

void Exercise(const SDA::Linear& curve, Input& in) {
    SDA::Vector v;
    for (double t : {0.0, 0.5, 1.0, in.Real()})
        curve.PointAt(v, t);
    const unsigned n = curve.GetVertexCount();
    for (unsigned i = 0; i < n && i < 64; ++i)
        curve.Vertex(v, i);
    curve.AreaTerm(SDA::Matrix());
    curve.IsClosed();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = [] {
        gxfuzz::StartToolkit();
        return true;
    }();
    (void)started;
    Input in(data, size);
    Profile first, second;
    Fill(in, first);
    Fill(in, second);
    for (Profile* p : {&first, &second}) {
        for (const auto& c : p->curves)
            Exercise(*c, in);
        SDA::Vector v;
        const unsigned n = p->contour.GetVertexCount();
        for (unsigned k = 0; k <= n && k < 256; ++k)
            p->contour.GetVertex(v, k);
        p->contour.GetArea(SDA::Matrix());
        p->contour.GetCentroid(v);
    }

    gxfuzz::FreshTarget target;
    TkDatabase* db = target.db;
    SDA::ConversionInfo& info = target.info;
    info.placement.CopyFrom(in.Byte() & 1 ? Placement(in) : SDA::Transform());

    const SDA::Ellipse e1(Placement(in), in.Point(), in.Real(), in.Real());
    const SDA::Ellipse e2(Placement(in), in.Point(), in.Real(), in.Real());
    const SDA::Transform solid = Placement(in);
    const SDA::Vector radii = in.Point();
    const double major = in.Real(), minor = in.Real(), from = in.Real(), to = in.Real();
    for (int kind : {SDA::kWireframe, SDA::kTesselation, SDA::kAcis, SDA::kAcis}) {
        SDA::SDAConverter* made = nullptr;
        if (SDA::CreateConverter(kind, db, &made) != 0) gxfuzz::Finding("no converter");
        std::unique_ptr<SDA::SDAConverter> c(made);
        c->SetOption(3, in.Byte(), in.Byte());
        // The ACIS converter runs once in each mode, with a SAT version from the input.
        c->SetOption(5, kind == SDA::kAcis ? in.Byte() & 1 : 0, 0);
        c->SetOption(6, in.Byte() < 128 ? 400 : 700, 0);
        c->ConvertCone(&e1, &e2, &info);
        c->ConvertEllipsoid(&solid, &radii, &info);
        c->ConvertTorus(&solid, major, minor, &info);
        c->ConvertRuled(&first.contour, &second.contour, &info);
        c->ConvertRevolution(&first.contour, from, to, &info);
    }
    if (TkCheck(db) != 0) gxfuzz::Finding("the converters left a database the check refuses");
    return 0;
}
