// The ACIS converter's conversions: each builds one body in a container of its own, saves it as
// SAT text into the data buffer of a new 3DSOLID entity and adds the entity, directly or inside a
// block placed by an insert (option 5).
#include "convert/acisconverter.h"
#include "convert/acisstream.h"
#include "convert/bsplinesurface.h"

#include <cmath>
#include <new>

namespace SDA {

namespace acissolids {

// Length tolerance shared by the conversions here. StartBody stores it as the container's resabs,
// the ellipsoid compares its radii with it, and the cone drops the curve and cap of an end whose
// radius does not exceed it.
constexpr double kResabs = 1e-7;

} // namespace acissolids

using namespace acissolids;

int AcisConverter::GetOption(int id, int* out) {
    if (id != 6) return BaseConverter::GetOption(id, out);
    if (!out) return kNullArgument;
    *out = static_cast<int>(m_satVersion);
    return 0;
}

int AcisConverter::SetOption(int id, int value, int value2) {
    if (id != 6) return BaseConverter::SetOption(id, value, value2);
    // The cast lets one comparison refuse both ends of the range: -1 wraps to 4294967295 and fails
    // just as 701 does, while 0 and 700 pass. A refused value leaves the stored version as it was.
    if (static_cast<uint32_t>(value) > 700) return kOptionRange;
    m_satVersion = static_cast<uint32_t>(value);
    return 0;
}

int AcisConverter::MakeSolidEntity(TkEntityHeader* header, TkEntityBody* data) {
    if (!header || !data) return kNullArgument;
    Defaults(TK_3DSOLID, header, data);
    NewHandle(header);
    ApplyHook(header);
    // A buffer that is already present after the defaults and the hook is kept; one is allocated
    // only when the pointer is null. From here on the caller must free it unless the entity gets
    // added.
    if (!data->solid3d.data) {
        data->solid3d.data = TkNewDataBuffer(16384);
        if (!data->solid3d.data) {
            TkClearError();
            return kRefused;
        }
    }
    return 0;
}

bool AcisConverter::SaveText(const ACIS::Container& container, TkEntityBody* data, long version) {
    AcisStreamOut out(data->solid3d.data);
    container.Save(out, version, false, false, true);
    // Finish has to follow Save, since its result covers the whole text. The buffer may already
    // hold part of the text when this gives false, so callers drop it.
    return out.Finish();
}

void AcisConverter::AttachPlacement(ACIS::Container& container, const Transform& placement) {
    double rows[3][3];
    for (int i = 0; i < 3; ++i) {
        // Columns become rows because the kit multiplies a row vector from the left. For a quarter
        // turn about z, column 0 is (0, 1, 0); stored as row 0 it takes the point (1, 0, 0) to (0,
        // 1, 0), as the SDA matrix does.
        const Vector c = placement.Column(i);
        rows[i][0] = c.x;
        rows[i][1] = c.y;
        rows[i][2] = c.z;
    }
    container.AttachTransform(rows, ToKit(placement.t), 1.0, false, false, false);
}

ACIS::Shell* AcisConverter::StartBody(ACIS::Container& container) {
    container.headerVersion = 400;
    container.headerRecords = 0;
    container.headerBodies = 1;
    container.headerFlags = 0;
    // The tolerances must be set before any face is built: the revolution builders read resabs
    // from the container to decide which points coincide and which circles vanish.
    container.resabs = kResabs;
    container.resnor = 1e-10;
    auto* body = container.Make<ACIS::Body>();
    auto* lump = container.Make<ACIS::Lump>();
    auto* shell = container.Make<ACIS::Shell>();
    body->AddLump(lump);
    lump->AddShell(shell);
    // The shell belongs to the container, so the pointer is good only while the container lives.
    return shell;
}

namespace {
// Frees the buffer of an entity that was not added.
void DropBuffer(TkEntityBody& data) {
    if (data.solid3d.data) TkFreeDataBuffer(data.solid3d.data);
    // Clearing the pointer makes a second call harmless.
    data.solid3d.data = nullptr;
}
} // namespace

// The build step gets an empty shell and returns 0 or an error code; after an error nothing is
// saved or added. In direct mode the placement becomes the body's transform and the scale is not
// applied, so a caller with a scale must build it into the geometry. In block mode the block takes
// the placement and the insert the scale.
template <class Build>
int AcisConverter::ConvertPlaced(ConversionInfo* record, const Transform& placement, const Vector& scale,
                                 Build&& build) {
    const bool direct = [this] {
        int v = 0;
        BaseConverter::GetOption(5, &v);
        return v != 0;
    }();
    BlockInfo block;
    if (!direct) {
        // Leaving here is free of cleanup, because the entity and its buffer are created only
        // afterwards.
        if (int r = BeginBlock(&block)) return r;
        block.placement = placement;
    }
    TkEntityHeader header;
    TkEntityBody data;
    int result = MakeSolidEntity(&header, &data);
    if (result == 0) {
        // Kit exceptions become codes inside this step, so the code below still runs, closes the
        // block and frees the buffers.
        result = GuardedStep([&] {
            ACIS::Container container;
            ACIS::Shell* shell = StartBody(container);
            if (int r = build(container, shell)) return r;
            if (direct) AttachPlacement(container, placement);
            return SaveText(container, &data, m_satVersion) ? 0 : static_cast<int>(kRefused);
        });
    }
    bool added = false;
    if (direct) {
        if (result == 0) {
            result = AddToTarget(record, &header, &data);
            added = result == 0;
        }
    } else {
        if (result == 0) added = AddToBlock(&block, &header, &data) == 0;
        // A block that was begun is ended on failure too, and before an insert refers to it.
        EndBlock(&block);
        if (result == 0) {
            result = scale.IsEqual(Vector(1, 1, 1)) ? InsertBlockUnit(record, &block)
                                                    : InsertBlock(record, &block, scale);
        }
    }
    // Once the entity is in a list its buffers are the database's.
    if (!added) {
        DropBuffer(data);
        if (header.xdata) TkFreeDataBuffer(header.xdata);
    }
    return result;
}

int AcisConverter::ConvertEllipsoid(const Transform* placement, const Vector* radii, ConversionInfo* record) {
    const int check = BaseConverter::ConvertEllipsoid(placement, radii, record);
    // Only 0 and kNotHandled let the conversion go on. The pointers are read next without another
    // null test, so refusing bad arguments is left to the base call.
    if (check != 0 && check != kNotHandled) return check;
    const double x = radii->x, y = radii->y, z = radii->z;
    // One threshold decides the sphere and its placement: radii within the tolerance make a sphere
    // of that radius; others a unit sphere scaled by the insert, or in direct mode (where only the
    // body's transform places it) the exact ellipsoid as a spline surface.
    const bool round = std::fabs(x - y) < kResabs && std::fabs(z - y) < kResabs;
    int direct = 0;
    BaseConverter::GetOption(5, &direct);
    return ConvertPlaced(record, *placement, round ? Vector(1, 1, 1) : Vector(x, y, z),
                         [&](ACIS::Container& c, ACIS::Shell* shell) {
                             ACIS::Surface* surface;
                             if (round || !direct)
                                 surface = c.Make<ACIS::Sphere>(ACIS::Vec3(), round ? x : 1.0);
                             else
                                 surface = c.Make<ACIS::Spline>(EllipsoidData(x, y, z));
                             // A whole sphere or ellipsoid closes on itself, so its face is added
                             // without a loop.
                             return shell->AddFace(c, nullptr, surface) ? 0 : static_cast<int>(kNoMemory);
                         });
}

ACIS::SplineSurfaceData AcisConverter::EllipsoidData(double x, double y, double z) {
    // The unit sphere: a half circle from the south to the north pole turned about z, its control
    // points then scaled per axis (an affine map keeps the rational form exact).
    const ACIS::EllipseDef meridian(ACIS::Vec3(), ACIS::Vec3(0, -1, 0), ACIS::Vec3(1, 0, 0), 1.0);
    // With false the surface does not take over the meridian, which is a local object here; true
    // would hand it an object it must not delete.
    ACIS::Rot_spl_sur sphere(&meridian, false, ACIS::Vec3(), ACIS::Vec3(0, 0, 1));
    sphere.SetURange(-kPi / 2, kPi / 2);
    sphere.SetVRange(0, kTwoPi);
    ACIS::SplineSurfaceData data;
    sphere.Nurbs(data);
    for (ACIS::Vec3& p : data.points)
        p = ACIS::Vec3(p.x * x, p.y * y, p.z * z);
    return data;
}

int AcisConverter::ConvertCone(const Ellipse* first, const Ellipse* second, ConversionInfo* record) {
    const int check = BaseConverter::ConvertCone(first, second, record);
    if (check != 0 && check != kNotHandled) return check;
    Ellipse a(*first), b(*second);
    RelocateEllipses(&a, &b);
    const Vector c1 = a.t, c2 = b.t;
    // The axis points from the second centre to the first, so it is the outward direction at the
    // first end and its negative at the second.
    Vector axis = c1 - c2;
    axis.Normalize();
    double a1, b1, a2, b2;
    Vector major;
    // The first ellipse alone decides which radius is the major one, and the second follows so
    // that both ends measure along the same direction. With r1 = 2 and r2 = 3, a1 is 3, b1 is 2,
    // the major direction is column 1 and the ratio 2/3.
    if (first->r2 <= first->r1) {
        a1 = a.r1, b1 = a.r2, a2 = b.r1, b2 = b.r2;
        major = a.Column(0);
    } else {
        a1 = a.r2, b1 = a.r1, a2 = b.r2, b2 = b.r1;
        major = a.Column(1);
    }
    const Vector u = major * a1, v = major * a2;
    double ratio;
    // An apex has no ratio of its own and would divide by zero, so the other end supplies it: a1 =
    // 0, a2 = 4, b2 = 2 gives 0.5. Two apexes, or a ratio of 0, describe no cone.
    if (a1 == 0) {
        if (a2 == 0) return kInvalidData;
        ratio = b2 / a2;
    } else {
        ratio = b1 / a1;
    }
    if (ratio == 0) return kInvalidData;
    const bool circular = std::fabs(first->r1 - first->r2) < 1e-5;
    return ConvertPlaced(
        record, first->Placement(), Vector(1, 1, 1), [&](ACIS::Container& c, ACIS::Shell* shell) {
            ACIS::Surface* lateral;
            if (circular)
                lateral = ACIS::Cone::FromCircles(c, ToKit(c2), a2, ToKit(c1), a1);
            else
                lateral = c.Make<ACIS::Cone>(ToKit(c2), ToKit(v), ToKit(c1), ToKit(u), ratio);
            // One end: its ellipse (none at an apex), a vertex on it and a closed edge.
            auto end = [&](const Vector& centre, const Vector& majorVector, double radius) {
                ACIS::Curve* curve = nullptr;
                if (std::fabs(radius) > kResabs)
                    curve = c.Make<ACIS::Ellipse>(ToKit(centre), ToKit(axis), ToKit(majorVector), ratio, 0.0,
                                                  2 * kPi);
                // The ellipse starts at centre plus major vector, so one vertex there serves as
                // both start and end of the closed edge. With radius 0 the point is the apex
                // itself.
                auto* vertex = c.Make<ACIS::Vertex>(c.Make<ACIS::Point>(ToKit(centre + majorVector)));
                return c.Make<ACIS::Edge>(curve, vertex, vertex, false);
            };
            ACIS::Edge* edgeA = end(c1, u, a1);
            // Each end edge is used in opposite senses by the lateral face and its cap: edge A
            // reversed here and forward in the cap, edge B the other way round. Changing one sense
            // without the other breaks the closed shell.
            auto* loopA = c.Make<ACIS::Loop>(c.Make<ACIS::Coedge>(edgeA, true));
            ACIS::Edge* edgeB = end(c2, v, a2);
            auto* loopB = c.Make<ACIS::Loop>(c.Make<ACIS::Coedge>(edgeB, false));
            // The lateral face has two separate boundaries, so the loops are chained and only the
            // first is passed to AddFace.
            loopB->SetNext(loopA);
            if (!shell->AddFace(c, loopB, lateral)) return static_cast<int>(kNoMemory);
            if (std::fabs(a2) > kResabs) {
                // Cap normals point out of the body. With centres at z = 5 (first) and z = 0
                // (second) the axis is (0, 0, 1), this plane faces down and the one at the first
                // end faces up.
                auto* plane = c.Make<ACIS::Plane>(ToKit(c2), ToKit(axis * -1.0));
                shell->AddFace(c, c.Make<ACIS::Loop>(c.Make<ACIS::Coedge>(edgeB, true)), plane);
            }
            if (std::fabs(a1) > kResabs) {
                auto* plane = c.Make<ACIS::Plane>(ToKit(c1), ToKit(axis));
                shell->AddFace(c, c.Make<ACIS::Loop>(c.Make<ACIS::Coedge>(edgeA, false)), plane);
            }
            return 0;
        });
}

int AcisConverter::ConvertBSplineSurface(BSplineSurface* surface, const Transform* placement,
                                         ConversionInfo* record) {
    const int check = BaseConverter::ConvertBSplineSurface(surface, placement, record);
    if (check != 0 && check != kNotHandled) return check;
    // The surface converts itself through a conversion record of its own. In direct mode that
    // record leads to the caller's entity list and owner, otherwise to those of a new block, which
    // is inserted at the end.
    ConversionInfo q;
    InitConversionInfo(&q);
    int direct = 0;
    BaseConverter::GetOption(5, &direct);
    BlockInfo block;
    if (direct) {
        q.database = record->database;
        q.owner = record->owner;
        q.entities = record->entities;
        q.hook = record->hook;
        q.direct = 1;
    } else {
        if (int r = BeginBlock(&block)) return r;
        block.placement = *placement;
        q.database = m_database;
        q.owner = block.handle;
        q.entities = block.entities;
        q.hook = Hook();
        q.direct = 0;
    }
    q.placement = *placement;
    q.parent = record;
    // The guard keeps an exception from skipping EndBlock.
    const int result = GuardedStep([&] { return surface->Convert(&q); });
    if (direct) return result;
    EndBlock(&block);
    if (result != 0) return result;
    return InsertBlockUnit(record, &block);
}

int AcisConverter::ConvertRuled(Contour* first, Contour* second, ConversionInfo* record) {
    const int check = BaseConverter::ConvertRuled(first, second, record);
    if (check != 0 && check != kNotHandled) return check;
    const Transform placement = first->Placement();
    // The distance between the two origins is expressed in the first contour's axes, and must be
    // computed before the placements are reset. With the first at the origin turned a quarter
    // about z and the second at (0, 5, 0), d is (5, 0, 0).
    const Vector d = MultiplyVector(placement.GetInverse(), second->t - first->t);
    first->Placement().SetIdentity();
    second->Placement().SetIdentity();
    second->t = d;
    // Two or more curves ask for end caps; a single curve gives side faces only.
    const bool solid = first->GetCurveCount() > 1;
    return ConvertPlaced(record, placement, Vector(1, 1, 1), [&](ACIS::Container& c, ACIS::Shell* shell) {
        return AddRuledFaces(&c, shell, first, second, solid);
    });
}

int AcisConverter::ConvertRevolution(Contour* contour, double start, double end, ConversionInfo* record) {
    const int check = BaseConverter::ConvertRevolution(contour, start, end, record);
    if (check != 0 && check != kNotHandled) return check;
    // The contour carries the identity while its curves are swept; its placement places the body and
    // is given back on every path.
    struct Restore {
        Contour* contour;
        Transform placement;
        ~Restore() { contour->Placement() = placement; }
    } restore{contour, contour->Placement()};
    // The reset must come after the guard object has copied the placement, or the identity would
    // be what is given back.
    contour->Placement().SetIdentity();
    return ConvertPlaced(record, restore.placement, Vector(1, 1, 1), [&](ACIS::Container& c, ACIS::Shell* shell) {
        for (unsigned i = 0; i < contour->GetCurveCount(); ++i) {
            const Linear* curve = contour->GetCurve(i);
            if (!curve) continue;
            // The first failing curve ends the build, and ConvertPlaced then discards the faces
            // already made, so no partial body is added.
            if (int r = AddRevolutionFaces(&c, shell, contour->Placement(), curve, start, end)) return r;
        }
        return 0;
    });
}

int AcisConverter::ConvertReserved(int, int) {
    return kNotHandled;
}

int AcisConverter::ConvertTorus(const Transform* placement, double major, double minor,
                                ConversionInfo* record) {
    const int check = BaseConverter::ConvertTorus(placement, major, minor, record);
    if (check != 0 && check != kNotHandled) return check;
    TkEntityHeader header;
    TkEntityBody data;
    if (int r = MakeSolidEntity(&header, &data)) return r;
    int result = GuardedStep([&] {
        ACIS::Container c;
        ACIS::Shell* shell = StartBody(c);
        // Centre and axis carry the placement into the torus itself, so no body transform is
        // attached and no block is used, whatever option 5 says. Turning about the axis changes
        // nothing, which is why column 2 is enough; a zero axis is not normalized.
        Vector axis = placement->Column(2);
        if (axis.Length() > 0) axis.Normalize();
        auto* torus = c.Make<ACIS::Torus>(ToKit(placement->t), ToKit(axis), major, minor);
        if (!shell->AddFace(c, nullptr, torus)) return static_cast<int>(kNoMemory);
        return SaveText(c, &data, m_satVersion) ? 0 : static_cast<int>(kRefused);
    });
    if (result == 0) result = AddToTarget(record, &header, &data);
    if (result != 0) DropBuffer(data);
    return result;
}

int AcisConverter::ConvertBRep(const void* bytes, size_t size, ConversionInfo* record) {
    if (!bytes) return kUnsupportedInput;
    if (!record || !record->entities) return kNullArgument;
    TkEntityHeader header;
    TkEntityBody data;
    if (int r = MakeSolidEntity(&header, &data)) return r;
    int result;
    // Unlike GuardedStep, this handler folds every exception, allocation failures included, into
    // kAcisData.
    try {
        ACIS::Container c;
        AUXFileIN in(bytes, size);
        // The container is filled from the caller's bytes instead of by StartBody. The hook's
        // colour comes after it, since it applies to the restored content.
        c.Restore(in);
        uint32_t color = 0;
        if (record->hook && record->hook->GetColor(&color)) c.SetColor(color);
        // Restored bodies are written as version 400 regardless of option 6.
        result = SaveText(c, &data, 400) ? 0 : static_cast<int>(kAcisData);
    } catch (...) {
        result = kAcisData;
    }
    if (result == 0) result = AddToTarget(record, &header, &data);
    if (result != 0) DropBuffer(data);
    return result;
}

} // namespace SDA
