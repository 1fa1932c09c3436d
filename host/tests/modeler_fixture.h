// The modeller's tests: a drawing with the modeller on, every modeller object given back by the end of
// each test, and the areas of polyfaces and of the kernel's shapes.
#pragma once

#include "coredb_fixture.h"
#include "modeler/occtmodel.h"

#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>

#include <cmath>

class ModelerFixture : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        HostSet3DModelerAvailable(true);
        m_ = AppGet3DModeler(app_);
        ASSERT_NE(m_, nullptr);
    }
    void TearDown() override {
        HostSet3DModelerAvailable(true);
        DrawingTest::TearDown();
        EXPECT_EQ(HostModelerLiveObjects(), 0); // every object given back, the graphics' bodies too
    }

    // The summed area of a polyface's triangles.
    static double MeshArea(GraphicStruct* mesh) {
        double area = 0;
        HostPosition pos = 0;
        for (FacetStruct* f = SurfaceFacetFirst(mesh, &pos); f; f = SurfaceFacetNext(mesh, &pos)) {
            int idx[3];
            if (FacetGetIndexes(f, idx, 3) != 3) continue;
            double p[3][3];
            for (int k = 0; k < 3; ++k) {
                const VertexStruct* v = GraphicVertexAt(mesh, idx[k]);
                p[k][0] = VertexGetX(v);
                p[k][1] = VertexGetY(v);
                p[k][2] = VertexGetZ(v);
            }
            const double a[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
            const double b[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
            const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                                 a[0] * b[1] - a[1] * b[0]};
            area += 0.5 * std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
        }
        return area;
    }
    // The kernel's area of a shape; `precision` > 0 integrates adaptively to that relative error
    // (the default rule strays by a few tenths of a percent on rational surfaces).
    static double ShapeArea(const TopoDS_Shape& shape, double precision = 0.0) {
        GProp_GProps props;
        if (precision > 0.0)
            BRepGProp::SurfaceProperties(shape, props, precision);
        else
            BRepGProp::SurfaceProperties(shape, props);
        return props.Mass();
    }
    static double KernelArea(const ModelerBody* body) { return ShapeArea(body->shape); }

    IHost3DModeler* m_ = nullptr;
};
