// Solid entities: the constructive primitives (150 to 168) and the boundary representation: the
// manifold solid B-rep object (186), vertex list (502), edge list (504), loop (508), face (510) and
// shell (514).
#pragma once

#include "igeslib/igesentity.h"

namespace IgesLib {

class CIgesBlockImpl;
class CIgesRightAngularWedgeImpl;
class CIgesRightCircularCylinderImpl;
class CIgesRightCircularConeFrustumImpl;
class CIgesSphereImpl;
class CIgesTorusImpl;
class CIgesSolidOfRevolutionImpl;
class CIgesSolidOfLinearExtrusionImpl;
class CIgesEllipsoidImpl;
class CIgesMSBOImpl;
class CIgesVertexListImpl;
class CIgesEdgeImpl;
class CIgesLoopImpl;
class CIgesFaceImpl;
class CIgesShellImpl;

#define GX_IGES_SCALAR(name)                                                                                \
    void Set##name(double v);                                                                               \
    double Get##name() const;
#define GX_IGES_TRIPLE(name)                                                                                \
    void Set##name(const CIgesTriple& v);                                                                   \
    CIgesTriple Get##name() const;

class CIgesBlock : public CIgesEntity {
public:
    GX_IGES_SCALAR(LengthX)
    GX_IGES_SCALAR(LengthY)
    GX_IGES_SCALAR(LengthZ)
    GX_IGES_TRIPLE(Corner)
    GX_IGES_TRIPLE(XAxis)
    GX_IGES_TRIPLE(ZAxis)

private:
    friend class CIgesBlockImpl;
    explicit CIgesBlock(CIgesBlockImpl* impl);
};

class CIgesRightAngularWedge : public CIgesEntity {
public:
    GX_IGES_SCALAR(LengthX)
    GX_IGES_SCALAR(LengthY)
    GX_IGES_SCALAR(LengthZ)
    GX_IGES_SCALAR(TopLengthX)
    GX_IGES_TRIPLE(Corner)
    GX_IGES_TRIPLE(XAxis)
    GX_IGES_TRIPLE(ZAxis)

private:
    friend class CIgesRightAngularWedgeImpl;
    explicit CIgesRightAngularWedge(CIgesRightAngularWedgeImpl* impl);
};

class CIgesRightCircularCylinder : public CIgesEntity {
public:
    GX_IGES_SCALAR(Height)
    GX_IGES_SCALAR(Radius)
    GX_IGES_TRIPLE(Center)
    GX_IGES_TRIPLE(Axis)

private:
    friend class CIgesRightCircularCylinderImpl;
    explicit CIgesRightCircularCylinder(CIgesRightCircularCylinderImpl* impl);
};

class CIgesRightCircularConeFrustum : public CIgesEntity {
public:
    GX_IGES_SCALAR(Height)
    GX_IGES_SCALAR(LargeRadius)
    GX_IGES_SCALAR(SmallRadius)
    GX_IGES_TRIPLE(Center)
    GX_IGES_TRIPLE(Axis)

private:
    friend class CIgesRightCircularConeFrustumImpl;
    explicit CIgesRightCircularConeFrustum(CIgesRightCircularConeFrustumImpl* impl);
};

class CIgesSphere : public CIgesEntity {
public:
    GX_IGES_SCALAR(Radius)
    GX_IGES_TRIPLE(Center)

private:
    friend class CIgesSphereImpl;
    explicit CIgesSphere(CIgesSphereImpl* impl);
};

class CIgesTorus : public CIgesEntity {
public:
    GX_IGES_SCALAR(MajorRadius)
    GX_IGES_SCALAR(MinorRadius)
    GX_IGES_TRIPLE(Center)
    GX_IGES_TRIPLE(Axis)

private:
    friend class CIgesTorusImpl;
    explicit CIgesTorus(CIgesTorusImpl* impl);
};

class CIgesSolidOfRevolution : public CIgesEntity {
public:
    GX_IGES_SCALAR(Fraction)
    GX_IGES_TRIPLE(AxisPoint)
    GX_IGES_TRIPLE(AxisDirection)
    // A new curve of the type (100, 102, 104, 106, 110, 112, 126); null (and no curve) otherwise.
    CIgesEntity* SetCurve(int type);
    CIgesEntity* GetCurve() const;

private:
    friend class CIgesSolidOfRevolutionImpl;
    explicit CIgesSolidOfRevolution(CIgesSolidOfRevolutionImpl* impl);
};

class CIgesSolidOfLinearExtrusion : public CIgesEntity {
public:
    GX_IGES_SCALAR(Length)
    GX_IGES_TRIPLE(Direction)
    CIgesEntity* SetCurve(int type);
    CIgesEntity* GetCurve() const;

private:
    friend class CIgesSolidOfLinearExtrusionImpl;
    explicit CIgesSolidOfLinearExtrusion(CIgesSolidOfLinearExtrusionImpl* impl);
};

class CIgesEllipsoid : public CIgesEntity {
public:
    GX_IGES_SCALAR(LengthX)
    GX_IGES_SCALAR(LengthY)
    GX_IGES_SCALAR(LengthZ)
    GX_IGES_TRIPLE(Center)
    GX_IGES_TRIPLE(XAxis)
    GX_IGES_TRIPLE(ZAxis)

private:
    friend class CIgesEllipsoidImpl;
    explicit CIgesEllipsoid(CIgesEllipsoidImpl* impl);
};

#undef GX_IGES_SCALAR
#undef GX_IGES_TRIPLE

class CIgesShell;

class CIgesMSBO : public CIgesEntity {
public:
    // Replaces the outer shell by a new one.
    CIgesShell* CreateShell();
    void SetShellOrientation(int flag);
    int GetShellOrientation() const;
    CIgesShell* AddVoidShell();
    void SetVoidShellOrientation(int index, int flag);
    int GetVoidShellOrientation(int index) const;
    CIgesShell* GetShell() const;
    int GetVoidShellCount() const;
    CIgesShell* GetVoidShell(int index) const;

private:
    friend class CIgesMSBOImpl;
    explicit CIgesMSBO(CIgesMSBOImpl* impl);
};

class CIgesVertexList : public CIgesEntity {
public:
    void AddVertex(const CIgesTriple& v);
    int GetVertexCount() const;
    // (0, 0, 0) past the end.
    CIgesTriple GetVertex(int index) const;

private:
    friend class CIgesVertexListImpl;
    explicit CIgesVertexList(CIgesVertexListImpl* impl);
};

class CIgesEdge : public CIgesEntity {
public:
    // A new edge along a new curve of the type, which is answered; null (and no edge) for a type
    // that is no curve.
    CIgesEntity* AddEdge(int curveType);
    void SetStartVertex(int index, int vertex);
    void SetEndVertex(int index, int vertex);
    // -1 past the end.
    int GetStartVertex(int index) const;
    int GetEndVertex(int index) const;
    // Made (empty) when the edge has none; null past the end.
    CIgesVertexList* GetStartVertexList(int index);
    CIgesVertexList* GetEndVertexList(int index);
    CIgesEntity* GetCurve(int index) const;
    int GetEdgeCount() const;

private:
    friend class CIgesEdgeImpl;
    explicit CIgesEdge(CIgesEdgeImpl* impl);
};

class CIgesLoop : public CIgesEntity {
public:
    // Kind 0 appends an entry of a new edge list, kind 1 of a new vertex list, which is answered.
    CIgesEntity* AddEdge(int kind);
    CIgesEntity* AddParameterCurve(int index, int curveType);
    void SetIndex(int index, int value);
    int GetIndex(int index) const;
    void SetOrientation(int index, bool same);
    int GetOrientation(int index) const;
    void SetIsoparametric(int index, int curve, bool on);
    int IsIsoparametric(int index, int curve) const;
    CIgesEntity* GetEdge(int index) const;
    CIgesEntity* GetParameterCurve(int index, int curve) const;
    int GetParameterCurveCount(int index) const;
    int GetEdgeCount() const;

private:
    friend class CIgesLoopImpl;
    explicit CIgesLoop(CIgesLoopImpl* impl);
};

class CIgesFace : public CIgesEntity {
public:
    // A new surface of the type (114, 118, 120, 122, 128, 143, 144, 186); null (and none) otherwise.
    CIgesEntity* SetSurface(int type);
    CIgesLoop* AddLoop();
    void SetOuterLoopFlag(int flag);
    int GetOuterLoopFlag() const;
    CIgesEntity* GetSurface() const;
    int GetLoopCount() const;
    CIgesLoop* GetLoop(int index) const;

private:
    friend class CIgesFaceImpl;
    explicit CIgesFace(CIgesFaceImpl* impl);
};

class CIgesShell : public CIgesEntity {
public:
    int GetFaceCount() const;
    CIgesFace* GetFace(int index) const;
    // 0 past the end; the setter ignores an index past the end.
    int GetFaceOrientation(int index) const;
    void SetFaceOrientation(int index, int flag);
    // Appended with orientation 0.
    CIgesFace* AddFace();

private:
    friend class CIgesShellImpl;
    explicit CIgesShell(CIgesShellImpl* impl);
};

} // namespace IgesLib
