/*
 * Draws solids and surfaces as lines, ellipses and arcs gathered in a block. A conversion method
 * first lets BaseConverter check its input, then hands Frame a drawing function; Frame opens the
 * block, gives it the placement, runs the function, closes the block and inserts it for the
 * conversion record. The drawing helpers skip a line or ellipse that cannot be made, so one bad
 * piece does not stop the rest. The handle read and written through option 3 is shared with the
 * ellipsoid drawing, which replaces it if it was set beforehand.
 */
#include "convert/wireframeconverter.h"

#include "convert/bsplinesurface.h"

#include <cmath>
#include <typeinfo>

namespace SDA {

namespace {

// Checks the three columns and the translation, so that Frame can refuse a NaN or infinite
// placement before a block is opened.
bool FinitePlacement(const Transform& placement) {
    for (int c = 0; c < 3; ++c) {
        const Vector v = placement.Column(c);
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return false;
    }
    return std::isfinite(placement.t.x) && std::isfinite(placement.t.y) && std::isfinite(placement.t.z);
}

// Only the upper 2 x 2 part is written; the rest stays as the Matrix constructor leaves it.
Matrix RotationZ(double angle) {
    Matrix r;
    r.m[0][0] = std::cos(angle);
    r.m[0][1] = -std::sin(angle);
    r.m[1][0] = std::sin(angle);
    r.m[1][1] = std::cos(angle);
    return r;
}

} // namespace

// For option 3, out must have room for two ints: the high half of the handle comes first, then the
// low half, the order SetOption takes them in.
int WireframeConverter::GetOption(int id, int* out) {
    if (id != 3) return BaseConverter::GetOption(id, out);
    if (!out) return kNullArgument;
    const uint64_t value = TkHandleValue(m_handle);
    out[0] = static_cast<int>(static_cast<uint32_t>(value >> 32));
    out[1] = static_cast<int>(static_cast<uint32_t>(value));
    return 0;
}

int WireframeConverter::SetOption(int id, int value, int value2) {
    if (id != 3) return BaseConverter::SetOption(id, value, value2);
    // The casts through uint32_t stop a negative int from spreading its sign into the high half: 1
    // and -1 give 0x1FFFFFFFF.
    m_handle = TkMakeHandle((static_cast<uint64_t>(static_cast<uint32_t>(value)) << 32) |
                            static_cast<uint32_t>(value2));
    return 0;
}

template <class Draw>
int WireframeConverter::Frame(ConversionInfo* record, const Transform& placement, Draw draw) {
    // Tested before BeginBlock, so a bad placement leaves no block to clean up.
    if (!FinitePlacement(placement)) return kInvalidData;
    BlockInfo block;
    if (int r = BeginBlock(&block)) return r;
    block.placement.CopyFrom(placement);
    const int drawn = draw(block);
    // The block is closed before the drawing result is looked at, so BeginBlock is matched by
    // EndBlock even when drawing failed. An error from EndBlock takes precedence over one from
    // drawing.
    if (int r = EndBlock(&block)) return r;
    if (drawn) return drawn;
    if (int r = InsertBlockUnit(record, &block)) {
        // Nothing of a failed conversion stays behind.
        TkDeleteBlockRecord(m_database, block.handle);
        return r;
    }
    return 0;
}

void WireframeConverter::DrawLine(BlockInfo& block, const Vector& a, const Vector& b) {
    TkEntityHeader header;
    TkEntityBody data;
    if (MakeLine(a, b, &header, &data) == 0) AddToBlock(&block, &header, &data);
}

TkHandle WireframeConverter::DrawEllipse(BlockInfo& block, const Ellipse& ellipse) {
    TkEntityHeader header;
    TkEntityBody data;
    if (MakeEllipse(&ellipse, &header, &data) != 0) return TkHandle{};
    AddToBlock(&block, &header, &data);
    // Read after AddToBlock, which is given the header by address. A null handle is what callers
    // get when the ellipse could not be made.
    return header.handle;
}

void WireframeConverter::DrawCurve(BlockInfo& block, const Linear& curve) {
    // The typeid test matches Segment itself and no class derived from it, whereas the cast below
    // also accepts classes derived from Ellipse. Other curves become a chain of lines, n vertices
    // giving n - 1 of them.
    if (typeid(curve) == typeid(Segment)) {
        Vector a, b;
        DrawLine(block, curve.StartPoint(a), curve.EndPoint(b));
    } else if (const Ellipse* ellipse = dynamic_cast<const Ellipse*>(&curve)) {
        // Ellipses and arcs of a profile are drawn as themselves.
        DrawEllipse(block, *ellipse);
    } else {
        const unsigned n = curve.GetVertexCount();
        if (n == 1) return;
        Vector a, b;
        curve.Vertex(a, 0);
        for (unsigned j = 0; j + 1 < n; ++j) {
            curve.Vertex(b, j + 1);
            DrawLine(block, a, b);
            a = b;
        }
    }
}

void WireframeConverter::DrawContour(BlockInfo& block, const Contour& contour) {
    for (unsigned i = 0; i < contour.GetCurveCount(); ++i)
        if (const Linear* curve = contour.GetCurve(i)) DrawCurve(block, *curve);
}

void WireframeConverter::DrawContourRotated(BlockInfo& block, const Contour& contour, double angle) {
    const Matrix rotation = RotationZ(angle);
    for (unsigned i = 0; i < contour.GetCurveCount(); ++i) {
        Linear* curve = contour.GetCurve(i);
        if (!curve) continue;
        // Each curve turns for its drawing and gets its own placement back, exactly.
        const Transform saved = curve->Placement();
        curve->SetMatrix(rotation * saved.GetMatrix());
        // The origin is turned along with the axes, so the curve swings about the block's z axis
        // and not about its own origin: t = (2, 0, 0) at a quarter turn becomes (0, 2, 0).
        curve->t = MultiplyVector(rotation, saved.t);
        DrawCurve(block, *curve);
        curve->Placement().CopyFrom(saved);
    }
}

int WireframeConverter::ConvertEllipsoid(const Transform* placement, const Vector* radii,
                                         ConversionInfo* record) {
    const int check = BaseConverter::ConvertEllipsoid(placement, radii, record);
    // Both 0 and kNotHandled let the drawing go on; another code ends the conversion. The pointers
    // are followed only after this check.
    if (check != 0 && check != kNotHandled) return check;
    const double rx = radii->x, ry = radii->y, rz = radii->z;
    return Frame(record, *placement, [&](BlockInfo& block) {
        Transform frame;
        auto draw = [&](const Matrix& matrix, double r1, double r2) {
            frame.SetMatrix(matrix);
            const TkHandle handle = DrawEllipse(block, Ellipse(frame, Vector(), r1, r2));
            // The handle is replaced only if a non-null one was set before, so after the
            // conversion option 3 yields the last ellipse drawn; a null handle stays null.
            if (!TkIsNullHandle(handle) && !TkIsNullHandle(m_handle)) m_handle = handle;
        };
        for (int i = 0; i < 3; ++i) {
            const double t = i * 1.0471975511965976;
            // Takes a point of the y-z section at parameter t and draws the ellipse through it
            // that contains the x axis. Angle and radius come from the point, since alpha differs
            // from t when ry and rz do: ry = 2, rz = 1 and t = 60 degrees give y = 1, z = 0.866,
            // alpha about 40.9 degrees and m about 1.323.
            const double y = ry * std::cos(t), z = rz * std::sin(t);
            const double alpha = std::atan2(z, y), m = std::sqrt(y * y + z * z);
            draw(Matrix::FromColumns({1, 0, 0}, {0, std::cos(alpha), std::sin(alpha)},
                                     {0, -std::sin(alpha), std::cos(alpha)}),
                 rx, m);
        }
        draw(Matrix(), rx, ry);
        // The first two columns are the directions of the two radii, so the radii must be given in
        // the same order: here z with rz, then x with rx.
        draw(Matrix::FromColumns({0, 0, 1}, {1, 0, 0}, {0, 1, 0}), rz, rx);
        draw(Matrix::FromColumns({0, 1, 0}, {0, 0, 1}, {1, 0, 0}), ry, rz);
        return 0;
    });
}

int WireframeConverter::ConvertCone(const Ellipse* first, const Ellipse* second, ConversionInfo* record) {
    const int check = BaseConverter::ConvertCone(first, second, record);
    if (check != 0 && check != kNotHandled) return check;
    // Copies are relocated, so the caller's ellipses stay unchanged and first still supplies the
    // block placement.
    Ellipse a(*first), b(*second);
    RelocateEllipses(&a, &b);
    return Frame(record, first->Placement(), [&](BlockInfo& block) {
        DrawEllipse(block, a);
        DrawEllipse(block, b);
        // Joins points of equal parameter on the two ellipses. Only b's origin is added to its
        // local point; a's local points are used directly as block coordinates.
        for (double u : {0.0, 0.25, 0.5, 0.75}) {
            Vector p, q;
            a.LocalPointAt(p, u);
            b.LocalPointAt(q, u);
            DrawLine(block, p, q + b.t);
        }
        return 0;
    });
}

int WireframeConverter::ConvertBSplineSurface(BSplineSurface* surface, const Transform* placement,
                                              ConversionInfo* record) {
    const int check = BaseConverter::ConvertBSplineSurface(surface, placement, record);
    if (check != 0 && check != kNotHandled) return check;
    return Frame(record, *placement, [&](BlockInfo& block) {
        // The surface draws itself through a nested record that points at the open block, so its
        // entities land there and not in the outer target. Its return code becomes the drawing
        // result in Frame.
        ConversionInfo target;
        InitConversionInfo(&target);
        target.database = m_database;
        target.owner = block.handle;
        target.entities = block.entities;
        target.hook = Hook();
        target.placement.CopyFrom(*placement);
        target.parent = record;
        return surface->Convert(&target);
    });
}

int WireframeConverter::ConvertRuled(Contour* first, Contour* second, ConversionInfo* record) {
    const int check = BaseConverter::ConvertRuled(first, second, record);
    if (check != kNotHandled) return check;
    return Frame(record, first->Placement(), [&](BlockInfo& block) {
        DrawContour(block, *first);
        DrawContour(block, *second);
        const unsigned count = first->GetCurveCount();
        for (unsigned i = 0; i < count; ++i) {
            const Linear* a = first->GetCurve(i);
            const Linear* b = second->GetCurve(i);
            if (!a || !b) continue;
            const unsigned n = a->GetVertexCount();
            Vector p, q;
            // Joins vertices of equal number on paired curves but leaves out the last one, which
            // usually coincides with the next curve's first and would give a double line.
            for (unsigned j = 0; j + 1 < n; ++j)
                DrawLine(block, a->Vertex(p, j), b->Vertex(q, j));
            // The modulo pairs the last curve with the first. In a closed contour the ends meet
            // and no line is added; in an open one the gap exceeds 1e-4 and the final line is
            // drawn. Three two-vertex curves thus give 3 lines closed and 4 open.
            const Linear* next = first->GetCurve((i + 1) % count);
            if (!next || n == 0) continue;
            Vector end, start;
            a->EndPoint(end);
            next->StartPoint(start);
            if ((end - start).Length() > 1e-4) DrawLine(block, a->Vertex(p, n - 1), b->Vertex(q, n - 1));
        }
        return 0;
    });
}

int WireframeConverter::ConvertTorus(const Transform* placement, double major, double minor,
                                     ConversionInfo* record) {
    const int check = BaseConverter::ConvertTorus(placement, major, minor, record);
    if (check != kNotHandled) return check;
    return Frame(record, *placement, [&](BlockInfo& block) {
        Transform frame;
        double angle = 0;
        // Four circles around the axis: top (z = minor, radius major), outer (z = 0, radius major
        // + minor), bottom, and inner (radius major - minor).
        for (int k = 0; k < 4; ++k, angle += 1.5707963267948966)
            DrawEllipse(block, Ellipse(frame, Vector(0, 0, minor * std::cos(angle)),
                                       major + minor * std::sin(angle), major + minor * std::sin(angle)));
        Matrix step;
        step.m[0][0] = std::cos(kPi / 2);
        step.m[0][2] = -std::sin(kPi / 2);
        step.m[2][0] = std::sin(kPi / 2);
        step.m[2][2] = std::cos(kPi / 2);
        // The tube circles lie in planes through the z axis, centred on the circle of radius
        // major. Their local y runs along z, so the quarter turn about y in step carries the plane
        // to the next centre; it is applied after drawing to leave the first circle unturned.
        Matrix matrix = Matrix::FromColumns({1, 0, 0}, {0, 0, -1}, {0, 1, 0});
        angle = 0;
        for (int k = 0; k < 4; ++k, angle += 1.5707963267948966) {
            frame.SetMatrix(matrix);
            DrawEllipse(block, Ellipse(frame, Vector(major * std::cos(angle), major * std::sin(angle), 0),
                                       minor, minor));
            matrix.MultiplyRight(step);
        }
        return 0;
    });
}

int WireframeConverter::ConvertRevolution(Contour* contour, double start, double end,
                                          ConversionInfo* record) {
    const int check = BaseConverter::ConvertRevolution(contour, start, end, record);
    if (check != kNotHandled) return check;
    // The placement moves from the contour to the block. Were it left on the contour as well, it
    // could take effect twice, and the distances below would not be measured from the block's z
    // axis.
    const Transform placement = contour->Placement();
    contour->Placement().SetIdentity();
    return Frame(record, placement, [&](BlockInfo& block) {
        const unsigned count = contour->GetVertexCount();
        Vector v;
        for (unsigned k = 0; k < count; ++k) {
            contour->GetVertex(v, k);
            // The foot is the vertex's projection on the z axis, and the distance to it is the
            // arc's radius: (3, 4, 2) gives foot (0, 0, 2) and radius 5. A vertex within 1e-4 of
            // the axis sweeps no visible arc and is skipped. The arc takes its start angle and
            // then the sweep, not the end angle.
            const Vector foot(0, 0, v.z);
            const double h = (v - foot).Length();
            if (h > 1e-4) DrawEllipse(block, Arc(Ellipse(Transform(), foot, h, h), start, end - start));
        }
        DrawContourRotated(block, *contour, start);
        DrawContourRotated(block, *contour, end);
        return 0;
    });
}

} // namespace SDA
