// The own V7 reader's surfaces, solids and cones: surfaces and solids of revolution as revolved
// bodies (spheres when their arcs degenerate), of projection as lofts between two profiles, made in
// the drawing at once; cones as cones, or as lofts of a circle and a point.
#include "import/dgnimport.h"

#include "v7/isffbasic.h"
#include "v7/isffcurve.h"

#include "model/arcgr.h"
#include "model/hgraphic.h"
#include "model/polylinegr.h"
#include "model/solidgr.h"

#include <coredb.h>
#include <coredb/properties.h>

#include <cmath>
#include <numbers>

namespace {

// Types MakeProjection takes as a profile. Type 27 is left out here, and MakeProjection also
// passes splines as false, so a spline never becomes one of the two ends of a projection.
bool IsProfileType(int type) {
    return type == 3 || type == 4 || type == 6 || type == 15 || type == 16;
}

// True when both axes exceed 1e-7 in size, whatever their sign. An arc with axes 5 and 0 fails,
// which MakeRevolution reads either as the mark of a sphere or as an arc to pass over.
bool HasAxes(const CIsffArc& arc) {
    return std::fabs(arc.GetPrimaryAxis()) > kV7Tiny && std::fabs(arc.GetSecondaryAxis()) > kV7Tiny;
}

} // namespace

// Hands back a finished profile or null. An unlisted type, or type 27 without splines, leaves
// result at 0 and so gives null, which the callers take as a reason to build no body.
std::unique_ptr<CCommonGr> CDgnImport::ConvertProfile(CRecHeader& element, bool splines) {
    CCommonGr* made = nullptr;
    int result = 0;
    switch (element.GetType()) {
    case 3:
    case 4:
    case 6: result = ConvertLineString(element, made); break;
    case 15:
    case 16: result = ConvertArc(element, made); break;
    case 27:
        if (splines) result = ConvertBSplineCurve(element, made);
        break;
    default: break;
    }
    // Ownership is taken before result is tested, so an object left behind by a conversion that
    // returned 0 is deleted by the reset.
    std::unique_ptr<CCommonGr> profile(made);
    if (!result) profile.reset();
    return profile;
}

// Puts the profiles into the holder, the body's own profile graphic, and then the body into the
// target root. False means no body reached the drawing, and ConvertSurface then shows the
// components instead. The profiles stay owned by the caller.
bool CDgnImport::CreateSolid(CCommonGr& solid, CHGraphic& holder, const std::vector<CCommonGr*>& profiles) {
    GraphicStruct* graphic = nullptr;
    try {
        // The holder is attached to the drawing first, because the profiles are then created
        // inside it, and the body is created last from a holder that is already filled.
        GraphicAttach(holder.GetGraphic(), GetDrawing());
        for (CCommonGr* profile : profiles)
            profile->CreateGraphic(GetApp(), holder.GetGraphic(), GetDrawing());
        graphic = solid.CreateGraphic(GetApp(), GetTargetRoot(), GetDrawing());
        if (graphic) GraphicRegen(graphic, 0);
    } catch (CException* e) {
        e->Delete();
        // Only a body already in the drawing is left there, as a surface to be rebuilt.
        if (graphic) {
            GraphicSetSolid(graphic, 0);
            GraphicSetDirty(graphic, 1);
        }
    }
    // Still true when the regeneration threw after the body was created. A false here would make
    // ConvertSurface show the components on top of that body.
    return graphic != nullptr;
}

// Needs a non-empty list, since it reads the first component at once; ConvertSurface checks that.
// Apart from the sphere, the first component becomes the profile, and two later arcs with
// different origins give the axis. The false returns before CreateSolid come before any graphic is
// made, so the components can still be shown singly.
bool CDgnImport::MakeRevolution(const CDispHeader& surface, CIsffNodeList& components) {
    const int boundaries = static_cast<const CIsffSurface3D&>(surface).GetBoundaryCount();
    const int firstType = components.front().GetElement()->GetType();
    bool allArcs = true, degenerate = false, repeated = false;
    int position = 0;
    for (const CIsffNode& node : components) {
        const CRecHeader& element = *node.GetElement();
        if (element.GetType() == 16) {
            if (!HasAxes(static_cast<const CIsffArc&>(element))) degenerate = true;
        } else {
            allArcs = false;
            // Set when a component other than type 16, from the third on, has the type of the
            // first. Types 3, 16, 3 set it at position 2; types 3, 3, 16, 16 do not, because the
            // second 3 is at position 1.
            if (position >= 2 && element.GetType() == firstType) repeated = true;
        }
        ++position;
    }

    // Tested before the repeated flag and the profile: a list of type 16 arcs with at least one
    // flat arc is taken as a sphere, whose radius is the primary axis of the first arc with both
    // axes.
    if (allArcs && degenerate) {
        // A sphere about the first arc that has both axes; without one there is none.
        for (const CIsffNode& node : components) {
            const auto& arc = static_cast<const CIsffArc&>(*node.GetElement());
            if (!HasAxes(arc)) continue;
            const CVertex centre = arc.GetOrigin();
            CSphere sphere(centre.GetX(), centre.GetY(), centre.GetZ(), arc.GetPrimaryAxis(), V7DefaultPen(), 14, 14, 0);
            ApplySymbology(surface, sphere);
            sphere.CreateGraphic(GetApp(), GetTargetRoot(), GetDrawing());
            return true;
        }
        return false;
    }
    if (repeated) return false;

    const std::unique_ptr<CCommonGr> profile = ConvertProfile(*components.front().GetElement(), true);
    if (!profile) return false;
    // The rule arcs follow the boundaries and their profiles.
    const long skip = 2L * (boundaries + 1);
    // With no boundary the first 2 components are passed over, with one boundary the first 4. The
    // search for the axis starts at index 2 or 4.
    long index = 0;
    const CIsffArc* start = nullptr;
    const CIsffArc* end = nullptr;
    for (const CIsffNode& node : components) {
        if (index++ < skip) continue;
        const CRecHeader& element = *node.GetElement();
        if (element.GetType() != 15 && element.GetType() != 16) continue;
        const auto& arc = static_cast<const CIsffArc&>(element);
        if (!HasAxes(arc)) continue;
        if (!start) {
            // The first usable arc fixes the start of the axis and the angle. Later arcs about the
            // same origin are passed over, as two equal points give no direction: origins z = 0,
            // 0, 5 give an axis from 0 to 5.
            start = &arc;
        } else if (!arc.GetOrigin().IsSamePoint(start->GetOrigin())) {
            end = &arc;
            break;
        }
    }
    if (!end) return false;

    CSpin3D spin(V7DefaultProperties());
    spin.SetAxisStart(start->GetOrigin());
    spin.SetAxisEnd(end->GetOrigin());
    // Type 15 counts as a full turn, so its 2 pi becomes 360 degrees; a type 16 arc with a sweep
    // of pi / 2 gives 90.
    const double angle = start->GetType() == 16 ? start->GetSweepAngle() : 2 * std::numbers::pi;
    spin.SetAngle(angle * kV7DegreesPerRadian);
    // The conditional covers the whole "or": element type 19 is solid whatever its surface type,
    // and any other element is solid when its surface type is 1.
    spin.SetSolid(surface.GetType() == 19 || static_cast<const CIsffSurface3D&>(surface).GetSurfaceType() == 1 ? 1 : 0);
    ApplySymbology(surface, *spin.GetProperties());
    return CreateSolid(spin, spin.GetProfileGraphic(), {profile.get()});
}

// Lofts between the first two components of a profile type, in list order. Types 27, 4, 4 skip the
// 27 and use both 4s.
bool CDgnImport::MakeProjection(const CDispHeader& surface, CIsffNodeList& components) {
    std::unique_ptr<CCommonGr> profiles[2];
    int found = 0;
    for (CIsffNode& node : components) {
        if (!IsProfileType(node.GetElement()->GetType())) continue;
        // A profile that fails to convert still takes its place in the count, so no third
        // component is tried for it and the test below gives up.
        profiles[found] = ConvertProfile(*node.GetElement(), false);
        if (++found == 2) break;
    }
    if (!profiles[0] || !profiles[1]) return false;
    CLoft3D loft(V7DefaultProperties());
    loft.SetSolid(surface.GetType() == 19 ? 1 : 0);
    ApplySymbology(surface, *loft.GetProperties());
    return CreateSolid(loft, loft.GetGraphic(), {profiles[0].get(), profiles[1].get()});
}

// Returns 0 whether or not a body was made: the bodies go straight into the drawing, so the caller
// gets no object. The cursor must still stand on this element's node, because the components are
// read from there.
int CDgnImport::ConvertSurface(CRecHeader& element, CCommonGr*&) {
    const auto& surface = static_cast<const CIsffSurface3D&>(element);
    CIsffNode* node = Cursor().GetCurrent();
    CIsffNodeList* components = node ? node->GetChildren() : nullptr;
    bool made = false;
    if (components && !components->empty()) {
        const int type = surface.GetSurfaceType(), boundaries = surface.GetBoundaryCount();
        const int first = components->front().GetElement()->GetType();
        // Surface types 8 and 1 are revolved, type 0 is projected. One boundary is accepted only
        // for a revolution whose first component is of type 27; type 8 with one boundary and a
        // first component of type 4 is expanded instead.
        if ((type == 8 || type == 1) && (boundaries == 0 || (boundaries == 1 && first == 27)))
            made = MakeRevolution(surface, *components);
        else if (type == 0 && boundaries == 0)
            made = MakeProjection(surface, *components);
    }
    // What makes no body shows its components one by one.
    if (!made) Cursor().ExpandCurrent();
    return 0;
}

// ---- cones --------------------------------------------------------------------------------------

int CDgnImport::ConvertCone(CRecHeader& element, CCommonGr*& object) {
    const auto& cone = static_cast<const CIsffCone3D&>(element);
    const CVertex c1 = cone.GetFirstCenter(), c2 = cone.GetSecondCenter();
    const double r1 = cone.GetFirstRadius(), r2 = cone.GetSecondRadius();
    const bool small1 = std::fabs(r1) <= kV7Tiny, small2 = std::fabs(r2) <= kV7Tiny;
    // Equal centres leave no axis, and two radii of at most 1e-7 leave no circle to start from, so
    // nothing is made.
    if (c1.IsSamePoint(c2) || (small1 && small2)) return 0;
    // Two real radii, equal ones included, go to the cone object, which the caller receives and
    // owns.
    if (!small1 && !small2) {
        auto made = std::make_unique<CCone3D>(V7DefaultProperties());
        ApplySymbology(cone, *made->GetProperties());
        made->SetGeometry(c1, r1, c2, r2);
        object = made.release();
        return 1;
    }

    // A point at one end: a loft from the circle at the other end to that point.
    CArc3D circle(V7DefaultProperties());
    // The circle is drawn about the origin with the radius that is not small, and the placement
    // then turns it and moves it to its centre. With r1 = 0 and r2 = 4, it has radius 4 at c2 and
    // the apex is c1.
    circle.SetCircle(CVertex(), small1 ? r2 : r1);
    CHMatrix placement = cone.GetRotationMatrix();
    placement.Translate(CHVertex(small1 ? c2 : c1));
    circle.GetBrushedProperties().SetMatrix(placement);
    ApplySymbology(cone, circle.GetBrushedProperties());
    circle.SetClosed(1);
    CPolyLine3D apex(V7DefaultProperties(), 0);
    apex.AddVertex(CVertex3D(small1 ? c1 : c2));
    ApplySymbology(cone, apex.GetBrushedProperties());

    auto loft = std::make_unique<CLoft3D>(V7DefaultProperties());
    // Same order as in CreateSolid: the loft's own graphic is attached first, then filled with
    // circle and apex. The loft itself is not put into the drawing here but handed to the caller.
    GraphicAttach(loft->GetGraphic().GetGraphic(), GetDrawing());
    circle.CreateGraphic(GetApp(), loft->GetGraphic().GetGraphic(), GetDrawing());
    apex.CreateGraphic(GetApp(), loft->GetGraphic().GetGraphic(), GetDrawing());
    loft->SetSolid(0);
    ApplySymbology(cone, *loft->GetProperties());
    object = loft.release();
    return 1;
}
