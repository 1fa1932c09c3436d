// What the tests measure of an Open CASCADE shape (a modeller body's or one built for comparison): its
// type, faces, whether it holds a solid, its volume, area and tight box; and the shape of a body of the
// host's 3D modeller, which the modeller's public interface keeps opaque.
#pragma once

#include "modeler3d.h"

#include <BRepBndLib.hxx>
#include <BRepGProp.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Shape.hxx>

#include <array>

namespace shapetest {

struct Measure {
    TopAbs_ShapeEnum type = TopAbs_SHAPE;
    int faces = 0;
    bool solid = false;
    double volume = 0, area = 0;
    std::array<double, 6> box{}; // x, y, z low, then high
};

inline Measure Measured(const TopoDS_Shape& shape) {
    Measure m;
    m.type = shape.ShapeType();
    TopTools_IndexedMapOfShape faces, solids;
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    TopExp::MapShapes(shape, TopAbs_SOLID, solids);
    m.faces = faces.Extent();
    m.solid = solids.Extent() > 0;
    GProp_GProps v, a;
    BRepGProp::VolumeProperties(shape, v, 1e-7);
    BRepGProp::SurfaceProperties(shape, a, 1e-7);
    m.volume = v.Mass();
    m.area = a.Mass();
    Bnd_Box box;
    BRepBndLib::AddOptimal(shape, box, Standard_False, Standard_False);
    box.Get(m.box[0], m.box[1], m.box[2], m.box[3], m.box[4], m.box[5]);
    return m;
}

// The shape of a modeller body, and its measure.
const TopoDS_Shape& BodyShape(const ModelerBody* body);
inline Measure Measured(const ModelerBody* body) {
    return Measured(BodyShape(body));
}

// A new body of the modeller holding `shape` (built by a test), for a graphic's solid property.
ModelerBody* NewBody(const TopoDS_Shape& shape);

// Open CASCADE's IGES exchange set up as the modeller sets it before each read or write (its unit the
// millimetre, its messages off the standard output), for a test that reads the modeller's files itself.
void PrepareIgesExchange();

} // namespace shapetest
