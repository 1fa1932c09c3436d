#include "model/arrowgr.h"

#include "dbutil/hostnumeric.h"
#include "dbutil/linetype.h"
#include "model/arcgr.h"
#include "model/curvegr.h"

#include <cmath>
#include <memory>

IMPLEMENT_DYNAMIC(CArrow3D, CPolyLine3D)

namespace {

// A fitted head's base lies within this share of its size from the tip.
constexpr double kFitReach = 0.8;
// The scale of a head's direction when its size or the line gives none.
constexpr double kFallbackScale = 0.2;

double DistanceXY(const CVertex& a, const CVertex& b) {
    return std::hypot(a.GetX() - b.GetX(), a.GetY() - b.GetY());
}

} // namespace

CArrow3D::CArrow3D(const CBrushedPropertyGr& properties, int startArrow, int endArrow, int fit)
    : CPolyLine3D(properties, 0), m_startArrow(startArrow), m_endArrow(endArrow), m_fit(fit) {}

CArrow3D::~CArrow3D() = default;

void CArrow3D::Assign(const CCommonGr& source) {
    const auto* other = dynamic_cast<const CArrow3D*>(&source);
    if (!other) AfxThrowInvalidArgException();
    if (other == this) return;
    AssignPolyline(*other);
    m_startArrow = other->m_startArrow;
    m_endArrow = other->m_endArrow;
    m_fit = other->m_fit;
}

CCommonGr* CArrow3D::CreateDefault() const {
    return new CArrow3D(CBrushedPropertyGr(), 0, 0, 0);
}

void CArrow3D::Build(CCommonGr& source, double size, double angle) {
    SetClosed(1, 0);
    m_properties.GetBrush().SetName(GetSolidBrushName());
    const CPolyLine3D* line = nullptr;
    std::unique_ptr<CPolyLine3D> outline;
    if (source.IsKindOf(RUNTIME_CLASS(CCurve3D)) || source.IsKindOf(RUNTIME_CLASS(CArc3D))) {
        outline = std::make_unique<CPolyLine3D>(m_properties);
        source.AppendToPolyline(*outline, 1);
        line = outline.get();
    } else if (const auto* polyline = dynamic_cast<const CPolyLine3D*>(&source)) {
        m_properties.SetColor(polyline->GetBrushedProperties().GetColor());
        line = polyline;
    }
    // A head needs a tip and a point to point back to.
    if (!line || line->GetVertexCount() < 2) return;
    if (m_startArrow) AddEndArrowhead(*line, 0, 1, size, angle);
    if (m_endArrow) AddEndArrowhead(*line, line->GetVertexCount() - 1, -1, size, angle);
}

void CArrow3D::AddEndArrowhead(const CPolyLine3D& line, int tip, int step, double size, double angle) {
    const CVertex& point = line.GetVertex(tip);
    int base = tip + step;
    if (m_fit) {
        // The farthest of the further vertices within reach, the search ending at the first beyond.
        double farthest = -1.0;
        for (int i = base + step; i >= 0 && i < line.GetVertexCount(); i += step) {
            const double d = DistanceXY(line.GetVertex(i), point);
            if (d > kFitReach * size) break;
            if (d > farthest) {
                farthest = d;
                base = i;
            }
        }
    }
    AddArrowhead(point, line.GetVertex(base), size, angle);
}

void CArrow3D::AddArrowhead(const CVertex& tip, const CVertex& towards, double size, double angle) {
    double dx = towards.GetX() - tip.GetX(), dy = towards.GetY() - tip.GetY();
    const double length = std::hypot(dx, dy);
    const double half = angle / 2;
    const double scale =
        IsNearZero(size) || IsNearZero(length) ? kFallbackScale : size / (length * std::cos(half));
    dx *= scale;
    dy *= scale;
    const double c = std::cos(half), s = std::sin(half);
    AddVertex(CVertex3D(tip.GetX(), tip.GetY(), tip.GetZ(), 1));
    AddVertex(CVertex3D(tip.GetX() + dx * c - dy * s, tip.GetY() + dx * s + dy * c, tip.GetZ()));
    AddVertex(CVertex3D(tip.GetX() + dx * c + dy * s, tip.GetY() - dx * s + dy * c, tip.GetZ()));
    AddVertex(CVertex3D(tip.GetX(), tip.GetY(), tip.GetZ()));
}
