/*
 * Turns cones, B-spline surfaces and 3D surface or solid elements into input for the wrapper's SDA
 * converter, and maps the converter's integer results to bridge errors. Cones and spline surfaces
 * are handed over directly. A 3D object's component list is first split by position into profiles
 * and, for revolutions, rule arcs; the profiles in use become contours of curves that live only
 * until the conversion returns. Points and rotations go through the wrapper into block
 * coordinates, and profile geometry then goes into its contour's frame, which must therefore be
 * set before curves are added. A block opened for an element is closed on failure too.
 */
#include "bridge/br2solid.h"

#include "bridge/br2errors.h"

#include "convert/bss.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

using Dgn8::Error;
using Dgn8::Ref;

namespace br2solid {

// In a revolution the class marks which components form the run of rules, and the type is then
// checked on that run: a class-4 component that is not of type 16 makes the whole element invalid.
constexpr int kTypeArc = 16;
constexpr int kRuleClass = 4;

// False for a NaN as well as for an infinity. Coordinates are tested after mapping, so a bad input
// and a bad transform are caught by the same check.
bool Finite(const Dgn8::Point3D& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

bool Finite(const SDA::Vector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Entry [r][c] goes to entry [r][c] with no transposition, so both matrix types are taken to share
// one row and column convention.
SDA::Matrix ToMatrix(const Dgn8::Matrix3D& m) {
    SDA::Matrix out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.m[r][c] = m.m[r][c];
    return out;
}

bool Finite(const SDA::Matrix& m) {
    for (int r = 0; r < 3; ++r)
        if (!Finite(m.Row(r))) return false;
    return true;
}

// Deletes the contour's curves and empties it when it goes.
struct ContourCurves {
    // Only a reference is held, so the guard must be declared after its contour: locals are
    // destroyed in reverse order, and the curves then go while the contour still exists.
    SDA::Contour& contour;
    ~ContourCurves() {
        for (unsigned i = 0; i < contour.GetCurveCount(); ++i)
            delete contour.GetCurve(i);
        // The contour outlives this guard by a moment; clearing the count keeps it from still
        // listing pointers to deleted curves.
        contour.ResetCount();
    }
};

// The components of a list, in order: 0, or the failure of its walk.
Error Collect(Dgn8::IDPElementList* list, BR2Solid::Components& out) {
    for (list->GoFirst(0); !list->IsAtEnd(); list->GoNext(0)) {
        Dgn8::IDPElement* raw = nullptr;
        const Error code = list->GetCurrent(&raw);
        Ref<Dgn8::IDPElement> element(raw);
        // A successful read that yields no element is turned into invalid data, so a caller never
        // sees success for a broken list. Elements gathered before the failure stay in the output,
        // which is therefore only meaningful on success.
        if (code != br2::kSuccess || !element) return code ? code : BR2_ERROR(br2::kInvalidData);
        out.push_back(std::move(element));
    }
    return BR2_ERROR(br2::kSuccess);
}

// The number of elements a component stands for: itself and, when complex, its components'.
uint64_t ElementCount(Dgn8::IDPElement* element) {
    // The count is recursive: a line gives 1, a complex element of four lines gives 5, and one
    // that holds that complex element and another line gives 7. If the component list cannot be
    // had, the element counts as 1; a failed read stops the walk and keeps the count reached so
    // far.
    uint64_t count = 1;
    Ref<Dgn8::IDPComplexElement> complex(Dgn8::Query<Dgn8::IDPComplexElement>(element));
    Dgn8::IDPElementList* raw = nullptr;
    if (!complex || complex->GetComponents(&raw) != br2::kSuccess || !raw) return count;
    Ref<Dgn8::IDPElementList> list(raw);
    for (list->GoFirst(0); !list->IsAtEnd(); list->GoNext(0)) {
        Dgn8::IDPElement* child = nullptr;
        if (list->GetCurrent(&child) != br2::kSuccess || !child) break;
        Ref<Dgn8::IDPElement> held(child);
        count += ElementCount(child);
    }
    return count;
}

// The application whose extended data carries a solid's or surface's own element, in the layout the
// DGN writer reads back.
constexpr char kSolidApplication[] = "GX_DGNSOLID";

// The width written is that of T, which is why callers cast sizes to uint32_t first. The bytes are
// in the machine's own order, and memcpy allows a double to land at an offset that is not aligned
// for it.
template <class T>
void Put(std::vector<uint8_t>& out, T value) {
    const size_t at = out.size();
    out.resize(at + sizeof value);
    std::memcpy(out.data() + at, &value, sizeof value);
}

// The element's own data: type, surface kind, the element's boundary byte (the boundary element count
// less one) and a spare byte, the component count (32 bits), then for each component its type, class
// and hole flag (a byte each, one spare), its point count (32 bits) and its points (three doubles
// each, in the top block's coordinates). Only lines, line strings and shapes make components; any
// other component keeps nothing (empty).
std::vector<uint8_t> ElementData(BR2ADWrapper& wrapper, Dgn8::IDPElement* element, int kind, uint32_t n,
                                 const BR2Solid::Components& components) {
    std::vector<uint8_t> out;
    // The boundary count is stored as n - 1 in one byte, so only 1 to 256 fit: 1 is written as 0
    // and 256 as 255. An empty result tells the caller that there is no data to attach.
    if (n == 0 || n > 256 || components.empty()) return out;
    out.push_back(static_cast<uint8_t>(element->GetType()));
    out.push_back(static_cast<uint8_t>(kind));
    out.push_back(static_cast<uint8_t>(n - 1));
    out.push_back(0);
    // The header takes 8 bytes, and each component takes 8 more plus 24 per point. A line is thus
    // 8 + 2 * 24 = 56 bytes, and an element of four lines is 8 + 4 * 56 = 232 bytes.
    Put(out, static_cast<uint32_t>(components.size()));
    std::vector<Dgn8::Point3D> points;
    for (const auto& component : components) {
        Dgn8::IDPElement* c = component.Get();
        const int type = c->GetType();
        uint32_t properties = 0;
        // A component without the properties facet keeps 0 here and is written as not being a
        // hole.
        if (Ref<Dgn8::IDPElementProperties> p(Dgn8::Query<Dgn8::IDPElementProperties>(c)); p)
            properties = p->GetProperties();
        points.clear();
        if (type == 3) {
            Ref<Dgn8::IDPLine3D> line(Dgn8::Query<Dgn8::IDPLine3D>(c));
            if (!line) return {};
            points = {line->GetStartPoint(), line->GetEndPoint()};
        } else if (type == 4 || type == 6) {
            Ref<Dgn8::IDPMultiVertices3D> vertices(Dgn8::Query<Dgn8::IDPMultiVertices3D>(c));
            if (!vertices) return {};
            const uint32_t count = vertices->GetCount();
            points.resize(count);
            for (uint32_t i = 0; i < count; ++i)
                if (vertices->GetPoint(i, points[i]) != br2::kSuccess) return {};
        } else {
            // One component of another type, such as a rule arc, discards the bytes already
            // gathered: the data describes the whole element or nothing.
            return {};
        }
        out.push_back(static_cast<uint8_t>(type));
        out.push_back(static_cast<uint8_t>(c->GetClass() & 0xF));
        out.push_back((properties & Dgn8::IDPElementProperties::kHole) ? 1 : 0);
        out.push_back(0);
        Put(out, static_cast<uint32_t>(points.size()));
        for (const Dgn8::Point3D& world : points) {
            Dgn8::Point3D p;
            wrapper.ToBlockPoint(p, world);
            // The mapped point is tested, not the one read, because the mapped values are those
            // stored. A single bad coordinate drops all the data.
            if (!Finite(p)) return {};
            Put(out, p.x);
            Put(out, p.y);
            Put(out, p.z);
        }
    }
    return out;
}

// Extended data of the solid application holding the bytes as binary chunks; null when the database
// takes no application or the data cannot be written.
TkDataBuffer* ElementDataItems(TkDatabase* database, const std::vector<uint8_t>& bytes) {
    // Empty bytes are how ElementData reports that it kept nothing, so they give null here instead
    // of an empty record.
    if (!database || bytes.empty()) return nullptr;
    return BR2ApplicationData(database, kSolidApplication, bytes.data(), bytes.size());
}

} // namespace br2solid

// Several converter results share one bridge error, so the original number cannot be recovered
// from the answer. A result not listed becomes an internal error, so an unknown number is never
// taken for success.
Error MapConverterResult(int result) {
    switch (result) {
    case 0:
        return BR2_ERROR(br2::kSuccess);
    case 1:
        return BR2_ERROR(br2::kNotEnoughMemory);
    case 2:
        return BR2_ERROR(br2::kInvalidParameter);
    case 3:
    case 5:
    case 6:
    case 7:
    case 9:
    case 11:
    case 12:
    case 20:
    case 21:
        return BR2_ERROR(br2::kInvalidData);
    case 4:
        return BR2_ERROR(br2::kInvalidIndex);
    case 8:
    case 14:
        return BR2_ERROR(br2::kNotSupported);
    case 10:
        return BR2_ERROR(br2::kServiceSpecific);
    case 1000:
        return BR2_ERROR(br2::kCallNotImplemented);
    default: // 13, 0x7FFFFFFF and any other
        return BR2_ERROR(br2::kInternalError);
    }
}

// ---- cones and B-spline surfaces ----------------------------------------------------------------

Error BR2Solid::ConvertCone(Dgn8::IDPElement* element) {
    if (!element) return BR2_ERROR(br2::kInvalidParameter);
    SDA::SDAConverter* converter = m_wrapper.SolidConverter();
    if (!converter) return BR2_ERROR(br2::kInvalidData);
    Ref<Dgn8::IDPCone> cone(Dgn8::Query<Dgn8::IDPCone>(element));
    if (!cone) return BR2_ERROR(br2::kInvalidData);
    Dgn8::IDPPoint* rawFirst = nullptr;
    Dgn8::IDPPoint* rawSecond = nullptr;
    Dgn8::IDPRotation* rawOrientation = nullptr;
    // The return codes of the three getters are not looked at; a null pointer is what counts as
    // missing. Each raw pointer goes into its Ref before the next call, so an early return leaves
    // none unheld.
    cone->GetFirstCenter(&rawFirst);
    Ref<Dgn8::IDPPoint> first(rawFirst);
    cone->GetSecondCenter(&rawSecond);
    Ref<Dgn8::IDPPoint> second(rawSecond);
    cone->GetOrientation(&rawOrientation);
    Ref<Dgn8::IDPRotation> orientation(rawOrientation);
    // A cone without its centres or orientation has nothing to draw.
    if (!first || !second || !orientation) return BR2_ERROR(br2::kSuccess);

    Dgn8::Matrix3D rotation;
    m_wrapper.ToBlockRotation(rotation, orientation->GetMatrix());
    Dgn8::Point3D a, b;
    m_wrapper.ToBlockPoint(a, first->GetPoint());
    m_wrapper.ToBlockPoint(b, second->GetPoint());
    // The transform carries the rotation alone, with a zero offset, because each centre is passed
    // to its ellipse separately. Both circles share this one orientation and differ only in centre
    // and radius.
    const SDA::Transform frame(br2solid::ToMatrix(rotation), SDA::Vector());
    const double r1 = cone->GetFirstRadius(), r2 = cone->GetSecondRadius();
    // The same radius is given for both axes, which makes each end section a circle.
    const SDA::Ellipse ellipseA(frame, SDA::Vector(a.x, a.y, a.z), r1, r1);
    const SDA::Ellipse ellipseB(frame, SDA::Vector(b.x, b.y, b.z), r2, r2);
    SDA::ConversionInfo info;
    m_wrapper.GetConversionInfo(&info);
    return MapConverterResult(converter->ConvertCone(&ellipseA, &ellipseB, &info));
}

Error BR2Solid::ConvertBSplineSurface(Dgn8::IDPElement* element) {
    if (!element) return BR2_ERROR(br2::kInvalidParameter);
    SDA::SDAConverter* converter = m_wrapper.SolidConverter();
    if (!converter) return BR2_ERROR(br2::kInvalidData);
    Ref<Dgn8::IDPBSplineSurface> surface(Dgn8::Query<Dgn8::IDPBSplineSurface>(element));
    if (!surface) return BR2_ERROR(br2::kInvalidData);

    SDA::BSplineSurface* record = nullptr;
    if (SDA::CreateSurfaceConverter(converter->GetKind(), &record) != 0 || !record)
        return BR2_ERROR(br2::kNoInterface);
    // The smart pointer owns the address of the local variable, not the record itself, because the
    // destroy call takes a pointer to the pointer. It is declared after that variable, so the
    // variable is still alive when the deleter runs on any of the returns below.
    const std::unique_ptr<SDA::BSplineSurface*, void (*)(SDA::BSplineSurface**)> destroy(
        &record, [](SDA::BSplineSurface** held) { SDA::DestroySurfaceConverter(held); });

    // Only an answer of exactly 1 counts as yes; any other value is read as open or not rational.
    const bool closedU = surface->IsClosedU() == 1, closedV = surface->IsClosedV() == 1;
    const bool rational = surface->IsRational() == 1;
    const int orderU = surface->GetOrderU(), orderV = surface->GetOrderV();
    // The braces are evaluated in full and from left to right before the loop starts, so all five
    // setters have run by the time the first result is tested. The first nonzero result in that
    // order is the one reported.
    for (const int result :
         {record->SetUClosed(closedU), record->SetVClosed(closedV), record->SetRational(rational),
          record->SetUOrder(static_cast<unsigned>(orderU)), record->SetVOrder(static_cast<unsigned>(orderV))})
        if (result != 0) return MapConverterResult(result);
    // A closed direction of order above 2 has one pole more than it stores: its wrap.
    const uint64_t countV = uint64_t{surface->GetPoleCountV()} + (closedV && orderV != 2 ? 1 : 0);
    const uint64_t countU = uint64_t{surface->GetPoleCountU()} + (closedU && orderU != 2 ? 1 : 0);

    Dgn8::IDPFlagWord* rawFlags = nullptr;
    if (surface->GetDisplayFlags(&rawFlags) == br2::kSuccess && rawFlags) {
        const uint32_t value = Ref<Dgn8::IDPFlagWord>(rawFlags)->GetValue();
        // After the shift the mask tests bit 15 and bits 23 to 31 of the flag word. For example,
        // 0x8000 shifts to 1 and sets the flag, while 0x10000 shifts to 2 and does not. When the
        // flags cannot be read the setter is not called at all.
        if (int result = record->SetRectangleLoop(((value >> 15) & 0x1FF01) != 0))
            return MapConverterResult(result);
    }

    const uint32_t knotsU = surface->GetKnotCountU(), knotsV = surface->GetKnotCountV();
    // Each knot array is sized before it is filled, because the knots are read straight into its
    // elements.
    if (int result = record->ResizeUKnots(knotsU)) return MapConverterResult(result);
    for (uint32_t i = 0; i < knotsU; ++i)
        if (Error code = surface->GetKnotU(i, record->UKnots()[i]); code != br2::kSuccess) return code;
    if (int result = record->ResizeVKnots(knotsV)) return MapConverterResult(result);
    for (uint32_t i = 0; i < knotsV; ++i)
        if (Error code = surface->GetKnotV(i, record->VKnots()[i]); code != br2::kSuccess) return code;

    // The poles come from the grid, which must hold every pole the counts call for.
    if (surface->GetGridRows() < countU || surface->GetGridColumns() < countV)
        return BR2_ERROR(br2::kInvalidData);
    const auto nu = static_cast<unsigned>(countU), nv = static_cast<unsigned>(countV);
    if (int result = record->ResizePoles(nu, nv)) return MapConverterResult(result);
    for (unsigned i = 0; i < nu; ++i)
        for (unsigned j = 0; j < nv; ++j) {
            Dgn8::Point3D pole;
            if (Error code = surface->GetGridPole(i, j, pole); code != br2::kSuccess) return code;
            Dgn8::Point3D mapped;
            m_wrapper.ToBlockPoint(mapped, pole);
            record->Poles().At(i, j) = SDA::Vector(mapped.x, mapped.y, mapped.z);
            // Weights are touched only for a rational surface, the same condition that was given
            // to SetRational above.
            if (rational)
                if (Error code = surface->GetGridWeight(i, j, record->Weights().At(i, j));
                    code != br2::kSuccess)
                    return code;
        }

    const uint32_t loops = surface->GetBoundaryCount();
    if (int result = record->ResizeLoops(loops)) return MapConverterResult(result);
    for (uint32_t i = 0; i < loops; ++i) {
        const uint32_t points = surface->GetBoundaryPointCount(i);
        if (int result = record->ResizeLoop(i, points)) return MapConverterResult(result);
        SDA::TrimLoop* loop = record->GetLoop(i);
        for (uint32_t j = 0; j < points; ++j) {
            Dgn8::Vector2D p;
            if (Error code = surface->GetBoundaryPoint(i, j, p); code != br2::kSuccess) return code;
            // Boundary points are parameter values of the surface, so unlike the poles they are
            // copied without going through the block mapping.
            loop->points[j] = SDA::ParamPoint{p.x, p.y};
        }
    }

    // The converter validates the surface: what knot completion answers shows there.
    record->PrepareKnots();
    SDA::ConversionInfo info;
    m_wrapper.GetConversionInfo(&info);
    // The poles are already in block coordinates, so the transform passed along must not move them
    // again.
    const SDA::Transform identity;
    return MapConverterResult(converter->ConvertBSplineSurface(record, &identity, &info));
}

// ---- 3D surfaces and solids ---------------------------------------------------------------------

Error BR2Solid::Convert3DObject(Dgn8::IDPElement* element) {
    if (!element) return BR2_ERROR(br2::kInvalidParameter);
    if (!m_wrapper.SolidConverter()) return BR2_ERROR(br2::kInvalidData);
    // Without its facet the element is not converted here: the walk draws its components.
    Ref<Dgn8::IDP3DObject> object(Dgn8::Query<Dgn8::IDP3DObject>(element));
    if (!object) return BR2_ERROR(br2::kInvalidData);
    const int kind = object->GetSurfaceKind();
    // Kinds 1 and 8 are revolved and 0, 5 and 7 are projected; any other kind is refused before
    // its components are read.
    if (kind != 0 && kind != 5 && kind != 7 && kind != 1 && kind != 8) return BR2_ERROR(br2::kInvalidData);
    Dgn8::IDPElementList* raw = nullptr;
    if (Error code = object->GetComponents(&raw); code != br2::kSuccess || !raw)
        return code ? code : BR2_ERROR(br2::kInvalidData);
    Ref<Dgn8::IDPElementList> list(raw);
    Components components;
    if (Error code = br2solid::Collect(list.Get(), components); code != br2::kSuccess) return code;
    // This number counts elements, nested ones included, while the component list has one position
    // per top-level element. PositionsOf translates between the two.
    const uint32_t n = object->GetBoundaryElementCount();
    if (kind == 1 || kind == 8) return ConvertRevolution(element, components, n);
    return ConvertProjection(element, components, n);
}

// Adds up element counts from the given position until n is reached and returns how many positions
// that took. With n = 5, a complex element of four lines fills the count alone and gives 1, while
// five plain lines give 5. The result is 0 for n = 0, and stops at the end of the list if the
// components run out.
size_t BR2Solid::PositionsOf(const Components& components, size_t first, uint32_t n) {
    size_t at = first;
    for (uint64_t filled = 0; filled < n && at < components.size(); ++at)
        filled += br2solid::ElementCount(components[at].Get());
    return at - first;
}

Error BR2Solid::ConvertProjection(Dgn8::IDPElement* element, const Components& components, uint32_t n) {
    const size_t s = PositionsOf(components, 0, n);
    // Two profiles of s positions each are needed, so s = 4 requires at least 8 components.
    // Comparing with the remainder avoids doubling s, and s never exceeds the size, so the
    // subtraction cannot wrap.
    if (s == 0 || s > components.size() - s) return BR2_ERROR(br2::kInvalidData);
    // The block holds the converter's output only in solid mode 0 (117 otherwise).
    const bool opened = m_wrapper.BeginElementBlock(element) == br2::kSuccess;
    // Both contours are declared ahead of their guards, so the curves of each are deleted on every
    // path, including when the second profile fails after the first was built.
    SDA::Contour first, second;
    const br2solid::ContourCurves firstCurves{first}, secondCurves{second};
    Error code = BuildProfileContour(components, 0, s, first);
    // The second profile starts right where the first ends and is taken to span the same number of
    // positions. Components after the two profiles add no curves, though they are part of the
    // element data stored below.
    if (code == br2::kSuccess) code = BuildProfileContour(components, s, s, second);
    if (code == br2::kSuccess) {
        SDA::ConversionInfo info;
        m_wrapper.GetConversionInfo(&info);
        // The body keeps the element's own profiles, by which a DGN writer gives the element back.
        Ref<Dgn8::IDP3DObject> object(Dgn8::Query<Dgn8::IDP3DObject>(element));
        // The data is set just before the conversion and dropped right after it whatever the
        // result, so that it covers this one body and is not left set for the next.
        if (object)
            m_wrapper.SetSolidData(br2solid::ElementDataItems(
                m_wrapper.Database(),
                br2solid::ElementData(m_wrapper, element, object->GetSurfaceKind(), n, components)));
        code = MapConverterResult(m_wrapper.SolidConverter()->ConvertRuled(&first, &second, &info));
        m_wrapper.DropSolidData();
    }
    // The block is ended only if it was begun here, and also after a failure. An error from the
    // conversion takes precedence over one from ending the block.
    if (opened) {
        const Error ended = m_wrapper.EndBlock();
        if (code == br2::kSuccess) code = ended;
    }
    return code;
}

// The components are expected as profile, profile, rules, profile, rules and so on, with s
// positions per profile and r per group of rules. Each section sweeps its starting profile along
// the arc chosen from its group. The closing profile of the last section is counted but not
// converted.
Error BR2Solid::ConvertRevolution(Dgn8::IDPElement* element, const Components& components, uint32_t n) {
    const size_t s = PositionsOf(components, 0, n), t = components.size();
    // The rule arcs: the class-4 components after the first two profiles.
    size_t r = 0;
    for (size_t at = 2 * s; at < t && components[at]->GetClass() == br2solid::kRuleClass; ++at, ++r)
        if (components[at]->GetType() != br2solid::kTypeArc) return BR2_ERROR(br2::kInvalidData);
    if (r == 0 || t < s) return BR2_ERROR(br2::kInvalidData);
    // One leading profile is set aside, and each section then adds a profile and its rules. With s
    // = 1, r = 4 and 11 components this is (11 - 1) / 5 = 2 sections. The division rounds down, so
    // trailing components that do not fill a section are ignored.
    const size_t sections = (t - s) / (r + s);
    if (sections == 0) return BR2_ERROR(br2::kInvalidData);

    const bool opened = m_wrapper.BeginElementBlock(element) == br2::kSuccess;
    Error code = BR2_ERROR(br2::kSuccess);
    for (size_t i = 0; i < sections && code == br2::kSuccess; ++i) {
        // With s = 1 and r = 4, section 0 has its rules at 2 and its profile at 0, section 1 has
        // rules at 7 and profile at 1, and section 2 would have rules at 12 and profile at 6. The
        // first two profiles are adjacent, so a group of rules is skipped only from section 2 on.
        const size_t rules = i * (r + s) + 2 * s;
        const size_t profile = (i > 0 ? (i - 1) * r : 0) + i * s;
        if (rules + r > t || profile + s > t) {
            code = BR2_ERROR(br2::kInvalidData);
            break;
        }
        // The rule of the largest value places the profile; a later one wins ties.
        Dgn8::IDPElement* best = nullptr;
        double bestValue = 0;
        for (size_t j = rules; j < rules + r; ++j) {
            Ref<Dgn8::IDPRuleArc> rule(Dgn8::Query<Dgn8::IDPRuleArc>(components[j].Get()));
            if (!rule) continue;
            const double value = rule->GetRuleValue();
            // The first rule found is taken whatever its value, so negative values work although
            // bestValue starts at 0. For values 2, 5, 5, 1 the third rule is chosen.
            if (!best || value >= bestValue) {
                best = components[j].Get();
                bestValue = value;
            }
        }
        Ref<Dgn8::IDPArc> arc(Dgn8::Query<Dgn8::IDPArc>(best));
        Ref<Dgn8::IDPArc3D> arc3D(Dgn8::Query<Dgn8::IDPArc3D>(best));
        if (!arc || !arc3D) {
            code = BR2_ERROR(br2::kInvalidData);
            break;
        }
        Dgn8::Matrix3D world, rotation;
        arc3D->GetOrientation().export_(world);
        m_wrapper.ToBlockRotation(rotation, world);
        Dgn8::Point3D centre;
        m_wrapper.ToBlockPoint(centre, arc3D->GetCenter());
        const double start = arc->GetStartAngle(), sweep = arc->GetSweepAngle();
        const SDA::Matrix matrix = br2solid::ToMatrix(rotation);
        // These values become the contour's frame and the angles of the sweep. A NaN in the frame
        // would spread to each point made local to it, so it is refused before any curve is built.
        if (!br2solid::Finite(matrix) || !br2solid::Finite(centre) || !std::isfinite(start) ||
            !std::isfinite(sweep)) {
            code = BR2_ERROR(br2::kInvalidData);
            break;
        }
        SDA::Contour contour;
        // The frame must be complete before the profile is built, because Local and LocalMatrix
        // read it for each curve; setting it later would leave the curves in another frame.
        contour.SetMatrix(matrix);
        contour.t = SDA::Vector(centre.x, centre.y, centre.z);
        const br2solid::ContourCurves curves{contour};
        code = BuildProfileContour(components, profile, s, contour);
        if (code != br2::kSuccess) break;
        SDA::ConversionInfo info;
        m_wrapper.GetConversionInfo(&info);
        // The converter gets an ascending range. A start of 1.0 with a sweep of -0.5 becomes 0.5
        // to 1.0, while a sweep of 0.5 gives 1.0 to 1.5.
        const double from = sweep < 0 ? start + sweep : start, to = sweep < 0 ? start : start + sweep;
        code = MapConverterResult(m_wrapper.SolidConverter()->ConvertRevolution(&contour, from, to, &info));
    }
    if (opened) {
        const Error ended = m_wrapper.EndBlock();
        if (code == br2::kSuccess) code = ended;
    }
    return code;
}

// ---- profiles -----------------------------------------------------------------------------------

SDA::Vector BR2Solid::Local(const SDA::Contour& contour, const Dgn8::Point3D& world) const {
    Dgn8::Point3D mapped;
    m_wrapper.ToBlockPoint(mapped, world);
    SDA::Vector out;
    return contour.ToLocal(out, SDA::Vector(mapped.x, mapped.y, mapped.z));
}

// The counterpart of Local for orientations: the inverse of the contour's matrix is applied to the
// block rotation. No offset enters, so a centre has to go through Local separately.
SDA::Matrix BR2Solid::LocalMatrix(const SDA::Contour& contour, const Dgn8::Matrix3D& world) const {
    Dgn8::Matrix3D mapped;
    m_wrapper.ToBlockRotation(mapped, world);
    return contour.GetInverse() * br2solid::ToMatrix(mapped);
}

// Takes over the curve in every case: the contour holds it on success, and it is deleted here on
// failure, so the caller must not touch it afterwards. A null curve is accepted as the sign of a
// failed allocation, which lets callers pass a nothrow new directly.
Error BR2Solid::Append(SDA::Contour& contour, SDA::Linear* curve, bool hole) {
    if (!curve) return BR2_ERROR(br2::kNotEnoughMemory);
    curve->hole = hole ? 1 : 0;
    if (contour.AddCurve(curve) != 0) {
        delete curve;
        return BR2_ERROR(br2::kNotEnoughMemory);
    }
    return BR2_ERROR(br2::kSuccess);
}

Error BR2Solid::BuildProfileContour(const Components& components, size_t first, size_t count,
                                    SDA::Contour& contour) {
    // The start is tested first so that the subtraction cannot wrap below zero.
    if (first > components.size() || count > components.size() - first) return BR2_ERROR(br2::kInvalidData);
    for (size_t i = first; i < first + count; ++i)
        if (Error code = AddProfileCurves(components[i].Get(), contour, false); code != br2::kSuccess)
            return code;
    return BR2_ERROR(br2::kSuccess);
}

// Tries the element's facets in a fixed order, and the first one that answers decides which curve
// is made; complex elements come last and recurse. The hole flag is only ever switched on along
// the way down, so each part of a hole is a hole even if its own flag is clear.
Error BR2Solid::AddProfileCurves(Dgn8::IDPElement* element, SDA::Contour& contour, bool hole) {
    if (Ref<Dgn8::IDPElementProperties> properties(Dgn8::Query<Dgn8::IDPElementProperties>(element));
        properties)
        hole = hole || (properties->GetProperties() & Dgn8::IDPElementProperties::kHole) != 0;

    if (Ref<Dgn8::IDPBSpline> spline(Dgn8::Query<Dgn8::IDPBSpline>(element)); spline) {
        if (spline->GetInterpolation() != 0) return BR2_ERROR(br2::kSuccess); // skipped
        // Until release is called the smart pointer owns the curve, so each early return below
        // frees it.
        std::unique_ptr<SDA::BSpline> curve(new (std::nothrow) SDA::BSpline);
        if (!curve) return BR2_ERROR(br2::kNotEnoughMemory);
        const uint32_t poles = spline->GetPoleCount(), knots = spline->GetKnotCount();
        const bool rational = spline->IsRational() != 0;
        if (curve->ResizePoles(poles) || curve->ResizeKnots(knots)) return BR2_ERROR(br2::kNotEnoughMemory);
        // A negative order is raised to 0 before the cast; otherwise -1 would turn into the
        // largest unsigned value.
        curve->SetOrder(static_cast<unsigned>(std::max(spline->GetOrder(), 0)));
        curve->SetClosed(spline->IsClosed() != 0);
        if (curve->SetRational(rational)) return BR2_ERROR(br2::kNotEnoughMemory);
        for (uint32_t i = 0; i < poles; ++i) {
            Dgn8::Point3D pole;
            if (Error code = spline->GetPole(i, pole); code != br2::kSuccess) return code;
            const SDA::Vector local = Local(contour, pole);
            if (!br2solid::Finite(local)) return BR2_ERROR(br2::kInvalidData);
            curve->SetPole(i, local);
            if (!rational) continue;
            double weight = 1;
            if (Error code = spline->GetPoleWeight(i, weight); code != br2::kSuccess) return code;
            curve->SetWeight(i, weight);
        }
        for (uint32_t i = 0; i < knots; ++i) {
            double knot = 0;
            if (Error code = spline->GetKnot(i, knot); code != br2::kSuccess) return code;
            curve->SetKnot(i, knot);
        }
        // The converters check the curve; what completion and preparation answer shows there.
        curve->PrepareKnots();
        curve->Prepare();
        return Append(contour, curve.release(), hole);
    }

    if (Ref<Dgn8::IDPCurve3D> points(Dgn8::Query<Dgn8::IDPCurve3D>(element)); points) {
        std::unique_ptr<SDA::StreamCurve> curve(new (std::nothrow) SDA::StreamCurve);
        if (!curve) return BR2_ERROR(br2::kNotEnoughMemory);
        const uint32_t n = points->GetCount();
        if (curve->SetPointCount(n)) return BR2_ERROR(br2::kNotEnoughMemory);
        for (uint32_t i = 0; i < n; ++i) {
            Dgn8::Point3D p;
            if (Error code = points->GetPoint(i, p); code != br2::kSuccess) return code;
            const SDA::Vector local = Local(contour, p);
            if (!br2solid::Finite(local)) return BR2_ERROR(br2::kInvalidData);
            curve->SetPoint(i, local);
        }
        // As with the spline, preparation waits until every point has been set.
        curve->Prepare();
        return Append(contour, curve.release(), hole);
    }

    if (Ref<Dgn8::IDPMultiVertices3D> vertices(Dgn8::Query<Dgn8::IDPMultiVertices3D>(element)); vertices) {
        const uint32_t n = vertices->GetCount();
        SDA::Vector previous;
        for (uint32_t i = 0; i < n; ++i) {
            Dgn8::Point3D p;
            if (Error code = vertices->GetPoint(i, p); code != br2::kSuccess) return code;
            const SDA::Vector local = Local(contour, p);
            if (!br2solid::Finite(local)) return BR2_ERROR(br2::kInvalidData);
            // Each vertex after the first adds a segment from the one before, so n vertices give n
            // - 1 segments, and none or one gives nothing. No closing segment is added: a square
            // needs 5 vertices, the last repeating the first, to yield its 4 sides.
            if (i > 0)
                if (Error code = Append(contour, new (std::nothrow) SDA::Segment(previous, local), hole);
                    code != br2::kSuccess)
                    return code;
            previous = local;
        }
        return BR2_ERROR(br2::kSuccess);
    }

    if (Ref<Dgn8::IDPLine3D> line(Dgn8::Query<Dgn8::IDPLine3D>(element)); line) {
        const SDA::Vector a = Local(contour, line->GetStartPoint()), b = Local(contour, line->GetEndPoint());
        if (!br2solid::Finite(a) || !br2solid::Finite(b)) return BR2_ERROR(br2::kInvalidData);
        return Append(contour, new (std::nothrow) SDA::Segment(a, b), hole);
    }

    Ref<Dgn8::IDPEllipse3D> ellipse3D(Dgn8::Query<Dgn8::IDPEllipse3D>(element));
    Ref<Dgn8::IDPArc3D> arc3D(Dgn8::Query<Dgn8::IDPArc3D>(element));
    if (ellipse3D || arc3D) {
        Ref<Dgn8::IDPEllipse> ellipse(Dgn8::Query<Dgn8::IDPEllipse>(element));
        Ref<Dgn8::IDPArc> arc(Dgn8::Query<Dgn8::IDPArc>(element));
        // The centre and orientation come from the 3D facet and the radii from the plain one, so
        // both are needed. When an element answers to both kinds, the ellipse is used and the arc
        // is ignored.
        if (ellipse3D ? !ellipse : !arc) return BR2_ERROR(br2::kSuccess); // no radii: nothing to draw
        Dgn8::Matrix3D orientation;
        (ellipse3D ? ellipse3D->GetOrientation() : arc3D->GetOrientation()).export_(orientation);
        // The offset is zero because the centre is made local on its own and handed to the curve
        // next to this placement.
        const SDA::Transform placement(LocalMatrix(contour, orientation), SDA::Vector());
        const SDA::Vector centre = Local(contour, ellipse3D ? ellipse3D->GetCenter() : arc3D->GetCenter());
        const double r1 = ellipse3D ? ellipse->GetPrimaryRadius() : arc->GetPrimaryRadius();
        const double r2 = ellipse3D ? ellipse->GetSecondaryRadius() : arc->GetSecondaryRadius();
        if (!br2solid::Finite(placement.GetMatrix()) || !br2solid::Finite(centre) || !std::isfinite(r1) ||
            !std::isfinite(r2))
            return BR2_ERROR(br2::kInvalidData);
        if (ellipse3D)
            return Append(contour, new (std::nothrow) SDA::Ellipse(placement, centre, r1, r2), hole);
        // The sweep keeps its sign here, so the arc retains its direction within the profile,
        // unlike the range that ConvertRevolution puts in ascending order.
        const double start = arc->GetStartAngle(), sweep = arc->GetSweepAngle();
        if (!std::isfinite(start) || !std::isfinite(sweep)) return BR2_ERROR(br2::kInvalidData);
        return Append(contour,
                      new (std::nothrow) SDA::Arc(SDA::Ellipse(placement, centre, r1, r2), start, sweep),
                      hole);
    }

    if (Ref<Dgn8::IDPComplexElement> complex(Dgn8::Query<Dgn8::IDPComplexElement>(element)); complex) {
        Dgn8::IDPElementList* raw = nullptr;
        if (Error code = complex->GetComponents(&raw); code != br2::kSuccess || !raw)
            return code ? code : BR2_ERROR(br2::kInvalidData);
        Ref<Dgn8::IDPElementList> list(raw);
        for (list->GoFirst(0); !list->IsAtEnd(); list->GoNext(0)) {
            Dgn8::IDPElement* child = nullptr;
            const Error read = list->GetCurrent(&child);
            // The child is held before the result is checked, so it stays valid through the
            // recursion and is let go on each way out of the loop body.
            Ref<Dgn8::IDPElement> held(child);
            if (read != br2::kSuccess || !held) return read ? read : BR2_ERROR(br2::kInvalidData);
            if (Error code = AddProfileCurves(child, contour, hole); code != br2::kSuccess) return code;
        }
    }
    // An element with none of these facets also ends here: it adds no curve and is not an error,
    // so the rest of the profile is still built.
    return BR2_ERROR(br2::kSuccess);
}
