// Helpers of the solid tests: a recording solid converter that the wrapper makes in place of the real
// ones (every call with its inputs read out, a scripted result), and 3D objects of two profiles.
#pragma once

#include "bridgefixture.h"

#include "bridge/br2adwrapper.h"
#include "convert/bsplinesurface.h"
#include "convert/sdaconverter.h"
#include "convert/trimloop.h"

#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace solidtest {

// One curve of a contour as the converter saw it: its kind, its points (a segment's ends, an ellipse's
// or arc's centre, a B-spline's poles, a stream's points) in the contour's coordinates, and its values.
struct CurveRecord {
    std::string kind; // "segment", "ellipse", "arc", "bspline", "stream"
    std::vector<SDA::Vector> points;
    SDA::Matrix matrix; // an ellipse's or arc's placement
    double r1 = 0, r2 = 0, start = 0, sweep = 0;
    unsigned order = 0;
    bool closed = false, rational = false;
    std::vector<double> weights, knots;
    int hole = 0;
};

struct ContourRecord {
    SDA::Transform placement;
    std::vector<CurveRecord> curves;
};

struct SurfaceRecord {
    bool closedU = false, closedV = false, rational = false, rectangle = false;
    unsigned orderU = 0, orderV = 0, polesU = 0, polesV = 0;
    std::vector<double> knotsU, knotsV;
    std::vector<SDA::Vector> poles; // row by row
    std::vector<double> weights;
    std::vector<std::vector<SDA::ParamPoint>> loops;
};

struct Call {
    std::string operation; // "cone", "surface", "ruled", "revolution", "brep"
    SDA::ConversionInfo info{};
    std::vector<CurveRecord> ellipses; // a cone's two
    std::vector<ContourRecord> contours;
    double angle1 = 0, angle2 = 0;
    SurfaceRecord surface;
    SDA::Transform placement; // a surface's
    std::vector<uint8_t> bytes;
};

struct Recorder {
    std::vector<int> kindsMade; // the kinds the wrapper asked for, in order
    std::vector<std::pair<int, int>> options;
    std::vector<SDA::HeaderConverter*> hooks;
    std::vector<Call> calls;
    int live = 0;       // converters alive
    int answer = 0;     // what every conversion answers
    int factory = 0;    // what the factory answers (0: it makes the converter)
    int reportKind = 0; // the kind GetKind answers (0: the kind made)
};

inline Recorder& TheRecorder() {
    static Recorder recorder;
    return recorder;
}

inline CurveRecord ReadCurve(const SDA::Linear& curve) {
    CurveRecord r;
    r.hole = curve.hole;
    if (const auto* arc = dynamic_cast<const SDA::Arc*>(&curve)) {
        r.kind = "arc";
        r.points = {arc->t};
        r.matrix = arc->Placement().GetMatrix();
        r.r1 = arc->r1;
        r.r2 = arc->r2;
        r.start = arc->start;
        r.sweep = arc->sweep;
    } else if (const auto* ellipse = dynamic_cast<const SDA::Ellipse*>(&curve)) {
        r.kind = "ellipse";
        r.points = {ellipse->t};
        r.matrix = ellipse->Placement().GetMatrix();
        r.r1 = ellipse->r1;
        r.r2 = ellipse->r2;
    } else if (const auto* segment = dynamic_cast<const SDA::Segment*>(&curve)) {
        r.kind = "segment";
        r.points = {segment->a, segment->b};
    } else if (const auto* spline = dynamic_cast<const SDA::BSpline*>(&curve)) {
        r.kind = "bspline";
        for (size_t i = 0; i < spline->Poles().size(); ++i)
            r.points.push_back(spline->Poles()[i]);
        for (size_t i = 0; i < spline->Weights().size(); ++i)
            r.weights.push_back(spline->Weights()[i]);
        for (size_t i = 0; i < spline->Knots().size(); ++i)
            r.knots.push_back(spline->Knots()[i]);
        r.order = spline->GetOrder();
        r.closed = spline->GetClosed();
        r.rational = spline->IsRational();
    } else if (const auto* stream = dynamic_cast<const SDA::StreamCurve*>(&curve)) {
        r.kind = "stream";
        for (unsigned i = 0; i < stream->GetPointCount(); ++i) {
            SDA::Vector p;
            stream->GetPoint(i, &p);
            r.points.push_back(p);
        }
    } else {
        r.kind = typeid(curve).name();
    }
    return r;
}

inline ContourRecord ReadContour(const SDA::Contour* contour) {
    ContourRecord r;
    if (!contour) return r;
    r.placement.CopyFrom(contour->Placement());
    for (unsigned i = 0; i < contour->GetCurveCount(); ++i)
        if (const SDA::Linear* curve = contour->GetCurve(i)) r.curves.push_back(ReadCurve(*curve));
    return r;
}

inline SurfaceRecord ReadSurface(const SDA::BSplineSurface& s) {
    SurfaceRecord r;
    r.closedU = s.GetUClosed();
    r.closedV = s.GetVClosed();
    r.rational = s.IsRational();
    r.rectangle = s.GetRectangleLoop();
    r.orderU = s.GetUOrder();
    r.orderV = s.GetVOrder();
    r.polesU = s.GetUPoleCount();
    r.polesV = s.GetVPoleCount();
    r.knotsU.assign(s.UKnots().data(), s.UKnots().data() + s.UKnots().size());
    r.knotsV.assign(s.VKnots().data(), s.VKnots().data() + s.VKnots().size());
    for (unsigned i = 0; i < r.polesU; ++i)
        for (unsigned j = 0; j < r.polesV; ++j) {
            r.poles.push_back(s.Poles().At(i, j));
            if (r.rational) r.weights.push_back(s.Weights().At(i, j));
        }
    for (unsigned i = 0; i < s.GetLoopCount(); ++i) {
        const SDA::TrimLoop* loop = s.GetLoop(i);
        r.loops.emplace_back(loop->points.data(), loop->points.data() + loop->points.size());
    }
    return r;
}

class RecordingConverter final : public SDA::SDAConverter {
public:
    explicit RecordingConverter(int kind) : m_kind(kind) { ++TheRecorder().live; }
    ~RecordingConverter() override { --TheRecorder().live; }

    int GetKind() override { return TheRecorder().reportKind ? TheRecorder().reportKind : m_kind; }
    int GetOption(int, int*) override { return SDA::kUnknownOption; }
    int SetOption(int id, int value, int) override {
        TheRecorder().options.emplace_back(id, value);
        return 0;
    }
    int SetEntityHook(SDA::HeaderConverter* hook) override {
        TheRecorder().hooks.push_back(hook);
        return 0;
    }
    int ConvertEllipsoid(const SDA::Transform*, const SDA::Vector*, SDA::ConversionInfo* info) override {
        return Record("ellipsoid", info);
    }
    int ConvertCone(const SDA::Ellipse* a, const SDA::Ellipse* b, SDA::ConversionInfo* info) override {
        Call& call = Add("cone", info);
        call.ellipses = {ReadCurve(*a), ReadCurve(*b)};
        return TheRecorder().answer;
    }
    int ConvertBSplineSurface(SDA::BSplineSurface* surface, const SDA::Transform* placement,
                              SDA::ConversionInfo* info) override {
        Call& call = Add("surface", info);
        call.surface = ReadSurface(*surface);
        call.placement.CopyFrom(*placement);
        return TheRecorder().answer;
    }
    int ConvertRuled(SDA::Contour* first, SDA::Contour* second, SDA::ConversionInfo* info) override {
        Call& call = Add("ruled", info);
        call.contours = {ReadContour(first), ReadContour(second)};
        return TheRecorder().answer;
    }
    int ConvertReserved(int, int) override { return SDA::kNotHandled; }
    int ConvertBRep(const void* data, size_t bytes, SDA::ConversionInfo* info) override {
        Call& call = Add("brep", info);
        const auto* begin = static_cast<const uint8_t*>(data);
        call.bytes.assign(begin, begin + bytes);
        return TheRecorder().answer;
    }
    int ConvertTorus(const SDA::Transform*, double, double, SDA::ConversionInfo* info) override {
        return Record("torus", info);
    }
    int ConvertRevolution(SDA::Contour* contour, double start, double end,
                          SDA::ConversionInfo* info) override {
        Call& call = Add("revolution", info);
        call.contours = {ReadContour(contour)};
        call.angle1 = start;
        call.angle2 = end;
        return TheRecorder().answer;
    }

private:
    // Each call leaves a POINT in the record's list, so that a block opened for it stays.
    Call& Add(const char* operation, SDA::ConversionInfo* info) {
        Call call;
        call.operation = operation;
        if (info) call.info = *info;
        if (info && info->database && info->entities) {
            TkEntityHeader header{};
            header.kind = TK_POINT;
            TkEntityBody body;
            TkEntityDefaults(info->database, &header, &body);
            TkNextHandle(info->database, &header.handle);
            TkAddEntity(info->database, info->entities, &header, &body);
        }
        TheRecorder().calls.push_back(std::move(call));
        return TheRecorder().calls.back();
    }
    int Record(const char* operation, SDA::ConversionInfo* info) {
        Add(operation, info);
        return TheRecorder().answer;
    }
    int m_kind;
};

inline int RecordingFactory(int kind, TkDatabase* database, SDA::SDAConverter** out) {
    TheRecorder().kindsMade.push_back(kind);
    *out = nullptr;
    if (TheRecorder().factory != 0) return TheRecorder().factory;
    *out = new RecordingConverter(kind);
    return 0;
}

// The wrapper makes recording converters while this lives; the recorder starts empty.
struct RecordingConverters {
    RecordingConverters() {
        TheRecorder() = Recorder{};
        BR2ADWrapper::SetConverterFactory(&RecordingFactory);
    }
    ~RecordingConverters() { BR2ADWrapper::SetConverterFactory(nullptr); }
    RecordingConverters(const RecordingConverters&) = delete;
    RecordingConverters& operator=(const RecordingConverters&) = delete;
};

// The points of a square of side 2 about (0, 0, z), closed.
inline std::vector<Dgn8::Point3D> Square(double z, double side = 2) {
    const double h = side / 2;
    return {{-h, -h, z}, {h, -h, z}, {h, h, z}, {-h, h, z}, {-h, -h, z}};
}

} // namespace solidtest
