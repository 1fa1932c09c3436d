// The IGES CSG primitives (150 to 168) that Open CASCADE's IGES transfer leaves out: each top-level
// one of the reader's model becomes a solid of the kernel's primitive builders, in the entity's
// definition space and then moved by its own matrices, in millimetres as the transfer's shapes are.
#include "occtmodel.h"

#include <BRepBuilderAPI_GTransform.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <BRepPrimAPI_MakeWedge.hxx>
#include <BRepGProp.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <IGESControl_Reader.hxx>
#include <IGESData_IGESModel.hxx>
#include <IGESData_ToolLocation.hxx>
#include <IGESSolid_Block.hxx>
#include <IGESSolid_ConeFrustum.hxx>
#include <IGESSolid_Cylinder.hxx>
#include <IGESSolid_Ellipsoid.hxx>
#include <IGESSolid_RightAngularWedge.hxx>
#include <IGESSolid_SolidOfLinearExtrusion.hxx>
#include <IGESSolid_SolidOfRevolution.hxx>
#include <IGESSolid_Sphere.hxx>
#include <IGESSolid_Torus.hxx>
#include <IGESToBRep_CurveAndSurface.hxx>
#include <Interface_EntityIterator.hxx>
#include <Interface_Graph.hxx>
#include <Precision.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Vertex.hxx>
#include <Transfer_TransientProcess.hxx>
#include <XSControl_TransferReader.hxx>
#include <XSControl_WorkSession.hxx>

#include <cmath>
#include <initializer_list>
#include <numbers>

namespace hostmodeler {

namespace {

// What every primitive of one file is built with: millimetres per unit of the file, and Open
// CASCADE's own curve transfer (which applies the curve's matrix and the same unit) for 162 and 164.
struct FileContext {
    double unit = 1.0;
    IGESToBRep_CurveAndSurface curves;
};

bool Finite(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}
bool Finite(const gp_XYZ& v) {
    return Finite({v.X(), v.Y(), v.Z()});
}

// A point of the definition space in millimetres.
gp_Pnt Mm(const gp_Pnt& p, const FileContext& file) {
    return gp_Pnt(p.XYZ() * file.unit);
}

// Lengths of a primitive in millimetres: all finite and positive.
bool Sizes(std::initializer_list<double> lengths, const FileContext& file, double* out) {
    for (double v : lengths) {
        v *= file.unit;
        if (!std::isfinite(v) || v <= 0) return false;
        *out++ = v;
    }
    return true;
}

// The three lengths of a block, a wedge or an ellipsoid and its frame: the origin given, the local
// Z and X axes (X made square to Z). Axes are read through the entity's unit-vector accessors,
// which answer non-finite components for a non-finite field and throw for a zero one.
template <class E>
bool SizedFrame(const E& e, const gp_Pnt& origin, const FileContext& file, double (&lengths)[3],
                gp_Ax2& frame) {
    const gp_XYZ size = e.Size();
    const gp_Dir z = e.ZAxis(), x = e.XAxis();
    if (!Sizes({size.X(), size.Y(), size.Z()}, file, lengths) || !Finite(origin.XYZ()) || !Finite(z.XYZ()) ||
        !Finite(x.XYZ()))
        return false;
    frame = gp_Ax2(Mm(origin, file), z, x);
    return true;
}

template <class Maker>
TopoDS_Shape Built(Maker&& maker) {
    maker.Build();
    return maker.IsDone() ? maker.Shape() : TopoDS_Shape();
}

// The curve of a 162 or 164 as one wire, in millimetres; null when it does not transfer.
TopoDS_Wire CurveWire(const Handle(IGESData_IGESEntity) & curve, FileContext& file) {
    if (curve.IsNull()) return {};
    const TopoDS_Shape shape = file.curves.TransferCurveAndSurface(curve);
    if (shape.IsNull()) return {};
    // Edges in their order; vertices that meet are merged, so a closed curve gives a closed wire.
    BRepBuilderAPI_MakeWire wire;
    for (TopExp_Explorer e(shape, TopAbs_EDGE); e.More(); e.Next())
        wire.Add(TopoDS::Edge(e.Current()));
    return wire.IsDone() ? wire.Wire() : TopoDS_Wire();
}

bool IsClosed(const TopoDS_Wire& wire) {
    TopoDS_Vertex first, last;
    TopExp::Vertices(wire, first, last);
    return !first.IsNull() && first.IsSame(last);
}

// An open profile closed to the axis: straight from its last point to the axis, along the axis and
// back to its first point (segments of no length left out).
TopoDS_Wire ClosedToAxis(const TopoDS_Wire& profile, const gp_Ax1& axis) {
    TopoDS_Vertex first, last;
    TopExp::Vertices(profile, first, last);
    if (first.IsNull() || first.IsSame(last)) return profile;
    auto onAxis = [&](const gp_Pnt& p) {
        const gp_XYZ d = axis.Direction().XYZ();
        return gp_Pnt(axis.Location().XYZ() + d * ((p.XYZ() - axis.Location().XYZ()) * d));
    };
    const gp_Pnt a = BRep_Tool::Pnt(last), d = BRep_Tool::Pnt(first);
    const gp_Pnt path[4] = {a, onAxis(a), onAxis(d), d};
    BRepBuilderAPI_MakeWire wire(profile);
    for (int i = 0; i < 3; ++i) {
        if (path[i].Distance(path[i + 1]) <= Precision::Confusion()) continue;
        wire.Add(BRepBuilderAPI_MakeEdge(path[i], path[i + 1]).Edge());
        if (!wire.IsDone()) return {};
    }
    return wire.Wire();
}

// The plane face inside a closed wire; null when the wire is open or not flat.
TopoDS_Face PlaneFace(const TopoDS_Wire& wire) {
    if (wire.IsNull() || !IsClosed(wire)) return {};
    BRepBuilderAPI_MakeFace face(wire, Standard_True);
    return face.IsDone() ? face.Face() : TopoDS_Face();
}

// ---- the primitives in their definition space -----------------------------------------------------

TopoDS_Shape Block(const IGESSolid_Block& e, FileContext& file) {
    double l[3];
    gp_Ax2 frame;
    if (!SizedFrame(e, e.Corner(), file, l, frame)) return {};
    return Built(BRepPrimAPI_MakeBox(frame, l[0], l[1], l[2]));
}

// A right angular wedge: LX by LZ at y = 0 narrowing to LTX by LZ at y = LY.
TopoDS_Shape Wedge(const IGESSolid_RightAngularWedge& e, FileContext& file) {
    double l[3];
    gp_Ax2 frame;
    const double top = e.XSmallLength() * file.unit;
    if (!SizedFrame(e, e.Corner(), file, l, frame) || !std::isfinite(top) || top < 0) return {};
    return Built(BRepPrimAPI_MakeWedge(frame, l[0], l[1], l[2], top));
}

TopoDS_Shape Cylinder(const IGESSolid_Cylinder& e, FileContext& file) {
    double s[2];
    if (!Sizes({e.Radius(), e.Height()}, file, s) || !Finite(e.FaceCenter().XYZ()) || !Finite(e.Axis().XYZ()))
        return {};
    return Built(BRepPrimAPI_MakeCylinder(gp_Ax2(Mm(e.FaceCenter(), file), e.Axis()), s[0], s[1]));
}

// A cone frustum: the large face about the centre, the small one (radius 0 for a cone) a height
// along the axis. A first face smaller than the second widens the frustum along its axis.
TopoDS_Shape ConeFrustum(const IGESSolid_ConeFrustum& e, FileContext& file) {
    double s[2];
    const double small = e.SmallerRadius() * file.unit;
    if (!Sizes({e.LargerRadius(), e.Height()}, file, s) || !std::isfinite(small) || small < 0 ||
        !Finite(e.FaceCenter().XYZ()) || !Finite(e.Axis().XYZ()))
        return {};
    return Built(BRepPrimAPI_MakeCone(gp_Ax2(Mm(e.FaceCenter(), file), e.Axis()), s[0], small, s[1]));
}

TopoDS_Shape Sphere(const IGESSolid_Sphere& e, FileContext& file) {
    double r = 0;
    if (!Sizes({e.Radius()}, file, &r) || !Finite(e.Center().XYZ())) return {};
    return Built(BRepPrimAPI_MakeSphere(Mm(e.Center(), file), r));
}

// A torus: the tube's radius below the distance of its centre from the axis.
TopoDS_Shape Torus(const IGESSolid_Torus& e, FileContext& file) {
    double r[2];
    if (!Sizes({e.MajorRadius(), e.DiscRadius()}, file, r) || r[1] >= r[0] || !Finite(e.AxisPoint().XYZ()) ||
        !Finite(e.Axis().XYZ()))
        return {};
    return Built(BRepPrimAPI_MakeTorus(gp_Ax2(Mm(e.AxisPoint(), file), e.Axis()), r[0], r[1]));
}

// An ellipsoid: the unit sphere stretched by the semi-axes along the local axes, then put at the
// centre.
TopoDS_Shape Ellipsoid(const IGESSolid_Ellipsoid& e, FileContext& file) {
    double l[3];
    gp_Ax2 frame;
    if (!SizedFrame(e, e.Center(), file, l, frame)) return {};
    const gp_Mat stretch(frame.XDirection().XYZ() * l[0], frame.YDirection().XYZ() * l[1],
                         frame.Direction().XYZ() * l[2]);
    const TopoDS_Shape sphere = Built(BRepPrimAPI_MakeSphere(1.0));
    if (sphere.IsNull()) return {};
    return Built(BRepBuilderAPI_GTransform(sphere, gp_GTrsf(stretch, frame.Location().XYZ()), Standard_True));
}

// A solid of revolution: the curve (form 0: closed to the axis; form 1: closed itself) turned
// about the axis by its fraction of a full turn.
TopoDS_Shape Revolution(const IGESSolid_SolidOfRevolution& e, FileContext& file) {
    const double fraction = e.Fraction();
    if (!std::isfinite(fraction) || fraction <= 0 || fraction > 1 || !Finite(e.AxisPoint().XYZ()) ||
        !Finite(e.Axis().XYZ()))
        return {};
    const gp_Ax1 axis(Mm(e.AxisPoint(), file), e.Axis());
    TopoDS_Wire profile = CurveWire(e.Curve(), file);
    if (!profile.IsNull() && e.IsClosedToAxis()) profile = ClosedToAxis(profile, axis);
    const TopoDS_Face face = PlaneFace(profile);
    if (face.IsNull()) return {};
    return Built(BRepPrimAPI_MakeRevol(face, axis, 2 * std::numbers::pi * fraction));
}

// A solid of linear extrusion: the closed flat curve swept along the direction by the length.
TopoDS_Shape Extrusion(const IGESSolid_SolidOfLinearExtrusion& e, FileContext& file) {
    double length = 0;
    const gp_Dir direction = e.ExtrusionDirection();
    if (!Sizes({e.ExtrusionLength()}, file, &length) || !Finite(direction.XYZ())) return {};
    const TopoDS_Face face = PlaneFace(CurveWire(e.Curve(), file));
    if (face.IsNull()) return {};
    return Built(BRepPrimAPI_MakePrism(face, gp_Vec(direction) * length));
}

// The solid of a primitive in its definition space; null for any other entity.
TopoDS_Shape InDefinitionSpace(const Handle(IGESData_IGESEntity) & entity, FileContext& file) {
    const Standard_Transient* e = entity.get();
    if (auto* p = dynamic_cast<const IGESSolid_Block*>(e)) return Block(*p, file);
    if (auto* p = dynamic_cast<const IGESSolid_RightAngularWedge*>(e)) return Wedge(*p, file);
    if (auto* p = dynamic_cast<const IGESSolid_Cylinder*>(e)) return Cylinder(*p, file);
    if (auto* p = dynamic_cast<const IGESSolid_ConeFrustum*>(e)) return ConeFrustum(*p, file);
    if (auto* p = dynamic_cast<const IGESSolid_Sphere*>(e)) return Sphere(*p, file);
    if (auto* p = dynamic_cast<const IGESSolid_Torus*>(e)) return Torus(*p, file);
    if (auto* p = dynamic_cast<const IGESSolid_SolidOfRevolution*>(e)) return Revolution(*p, file);
    if (auto* p = dynamic_cast<const IGESSolid_SolidOfLinearExtrusion*>(e)) return Extrusion(*p, file);
    if (auto* p = dynamic_cast<const IGESSolid_Ellipsoid*>(e)) return Ellipsoid(*p, file);
    return {};
}

// The solid turned right when its shells bound it inside out, as a mirroring matrix leaves them.
TopoDS_Shape Outward(const TopoDS_Shape& shape) {
    GProp_GProps props;
    BRepGProp::VolumeProperties(shape, props);
    if (props.Mass() >= 0 || shape.ShapeType() != TopAbs_SOLID) return shape;
    BRep_Builder builder;
    TopoDS_Solid solid;
    builder.MakeSolid(solid);
    for (TopExp_Explorer shell(shape, TopAbs_SHELL); shell.More(); shell.Next())
        builder.Add(solid, shell.Current().Reversed());
    return solid;
}

// The entity's matrices (with their translations in millimetres) applied to its solid: as a
// motion where they make one (within the tolerance the transfer uses for matrices), else as the
// affine map they are; a singular or non-finite matrix places nothing.
TopoDS_Shape Placed(const TopoDS_Shape& solid, const Handle(IGESData_IGESEntity) & entity,
                    const FileContext& file) {
    if (!entity->HasTransf()) return solid;
    gp_GTrsf location = entity->CompoundLocation();
    const gp_Mat& m = location.VectorialPart();
    for (int r = 1; r <= 3; ++r)
        if (!Finite({m(r, 1), m(r, 2), m(r, 3)})) return {};
    if (!Finite(location.TranslationPart()) || std::abs(m.Determinant()) <= 1e-12) return {};
    location.SetTranslationPart(location.TranslationPart() * file.unit);
    gp_Trsf motion;
    if (IGESData_ToolLocation::ConvertLocation(1e-4, location, motion))
        return Built(BRepBuilderAPI_Transform(solid, motion, Standard_True));
    return Built(BRepBuilderAPI_GTransform(solid, location, Standard_True));
}

} // namespace

std::vector<TopoDS_Shape> TransferIgesPrimitives(IGESControl_Reader& reader) {
    std::vector<TopoDS_Shape> out;
    const Handle(IGESData_IGESModel) model = reader.IGESModel();
    if (model.IsNull()) return out;
    FileContext file;
    // The file's unit in the exchange's (millimetres, see PrepareIgesExchange), as the transfer scales.
    file.unit = model->GlobalSection().UnitValue();
    if (!std::isfinite(file.unit) || file.unit <= 0) return out;
    file.curves.SetModel(model);
    Handle(Transfer_TransientProcess) process = reader.WS()->TransferReader()->TransientProcess();
    if (process.IsNull()) {
        process = new Transfer_TransientProcess(model->NbEntities());
        process->SetModel(model);
    }
    file.curves.SetTransferProcess(process);
    // The roots of the file's graph, as the transfer takes them.
    for (Interface_EntityIterator roots = reader.WS()->Graph().RootEntities(); roots.More(); roots.Next()) {
        const Handle(IGESData_IGESEntity) entity = Handle(IGESData_IGESEntity)::DownCast(roots.Value());
        if (entity.IsNull()) continue;
        TopoDS_Shape solid = Guard(
            [&] {
                const TopoDS_Shape local = InDefinitionSpace(entity, file);
                const TopoDS_Shape placed = local.IsNull() ? local : Placed(local, entity, file);
                return placed.IsNull() ? placed : Outward(placed);
            },
            TopoDS_Shape());
        if (!solid.IsNull()) out.push_back(solid);
    }
    return out;
}

} // namespace hostmodeler
