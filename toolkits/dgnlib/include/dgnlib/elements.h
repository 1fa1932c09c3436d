// The facets of a design file's elements. An element is one object offering several of these
// interfaces; the interface query tells which. Operations that can fail answer an Error (0: done) and
// leave their out values untouched otherwise; every object handed out carries a reference.
//
// 2D points are Vector2D (x, y). Matrices multiply column vectors (see geometry.h).
#pragma once

#include "dgnlib/base.h"
#include "dgnlib/geometry.h"
#include "dgnlib/string.h"

#include <cstdint>

namespace Dgn8 {

class IDPModel;
class IDPElementList;

// What every element offers.
class DGN_API IDPElement : public virtual IDPUnknown {
public:
    // The complex element that holds this one; at the top of a model none (1168, null).
    virtual Error GetOwner(IDPElement** owner) = 0;
    virtual int GetType() = 0;
    virtual int Is3D() = 0;
    virtual int GetClass() = 0;
    virtual uint64_t GetId() = 0;
    virtual Error GetRange(BoundingBox& range) = 0;
    virtual Error GetModel(IDPModel** model) = 0;

    static const Iid m_iid;
};

// A level of the level table.
class DGN_API IDPLevel : public virtual IDPUnknown {
public:
    virtual int32_t GetNumber() = 0;
    // The name, narrow or wide; a level without a name answers 0 and null.
    virtual Error GetName(IDPString** name) = 0;
    virtual int32_t GetColor() = 0;
    virtual int32_t GetWeight() = 0;

    static const Iid m_iid;
};

class DGN_API IDPElementHeader : public virtual IDPUnknown {
public:
    // The element's level; none: 1168 and null.
    virtual Error GetLevel(IDPLevel** level) = 0;

    static const Iid m_iid;
};

// Colour, visibility, weight and line style of an element.
class DGN_API IDPDisplayHeader : public virtual IDPUnknown {
public:
    static constexpr int32_t kColorByLevel = -1;
    static constexpr int32_t kColorByCell = -2;
    static constexpr uint32_t kFlagInvisible = 0x80;
    static constexpr int32_t kWeightByLevel = -1;
    static constexpr int32_t kWeightByCell = -2;
    static constexpr int32_t kLineStyleByCell = 0;  // line-style kinds
    static constexpr int32_t kLineStyleByLevel = 1;
    static constexpr int32_t kLineStyleNumbered = 2;
    static constexpr int32_t kStyleNumberByLevel = 0x7FFFFFFF; // line-style numbers beside 0-7 and named ones
    static constexpr int32_t kStyleNumberByCell = 0x7FFFFFFE;

    // 0-255 an index of the colour table, or kColorByLevel, kColorByCell, or another value.
    virtual int32_t GetColor() = 0;
    virtual uint32_t GetFlags() = 0;
    virtual int32_t GetWeight() = 0;
    virtual int32_t GetLineStyleKind() = 0;
    virtual int32_t GetLineStyleNumber() = 0;

    static const Iid m_iid;
};

// An element made of components: cells, complex chains and shapes, text nodes, shared-cell
// definitions and others.
class DGN_API IDPComplexElement : public virtual IDPUnknown {
public:
    virtual Error GetComponents(IDPElementList** components) = 0;

    static const Iid m_iid;
};

// A complex shape (a closed chain of components).
class DGN_API IDPComplexShape : public virtual IDPComplexElement {
public:
    using Base = IDPComplexElement;
    static const Iid m_iid;
};

// An element with a start and an end point, as the components of a chain are.
class DGN_API IDPExtensiveElement : public virtual IDPUnknown {
public:
    virtual Error GetStartPoint(Point3D& point) = 0;
    virtual Error GetEndPoint(Point3D& point) = 0;

    static const Iid m_iid;
};

// A cell holding outside data: an OLE object (kind 1) or a solid (kind 2).
class DGN_API IDPSmartDataCell : public virtual IDPUnknown {
public:
    static constexpr int kKindOle = 1;
    static constexpr int kKindSolid = 2;

    virtual int GetKind() = 0;
    virtual const uint8_t* GetData() = 0;
    virtual uint32_t GetDataLength() = 0;
    // The element's range box as six 64-bit integers: origin x, y, z then size x, y, z, each the
    // double value rounded to the nearest integer. An OLE frame's corners come from it.
    virtual Error GetIntegerRange(int64_t range[6]) = 0;

    static const Iid m_iid;
};

class DGN_API IDPSmartDataCell2 : public virtual IDPSmartDataCell {
public:
    using Base = IDPSmartDataCell;
    // As a display header's colour: 0-255, -1, -2 or another value.
    virtual int32_t GetColor() = 0;

    static const Iid m_iid;
};

// A solid's boundary-representation data.
class DGN_API IDPBRepCell : public virtual IDPUnknown {
public:
    virtual int GetForm() = 0;
    // With a null buffer: the data's length into `length`. Otherwise copies the data into `buffer`,
    // whose size `length` gives; a buffer smaller than the data: 122 and nothing copied.
    virtual Error GetData(uint8_t* buffer, uint32_t& length) = 0;

    static const Iid m_iid;
};

// The 2D and 3D facets name their operations apart, so that one element can offer both.
class DGN_API IDPLine2D : public virtual IDPUnknown {
public:
    virtual Vector2D GetStartPoint2D() = 0;
    virtual Vector2D GetEndPoint2D() = 0;

    static const Iid m_iid;
};

class DGN_API IDPLine3D : public virtual IDPUnknown {
public:
    virtual Point3D GetStartPoint() = 0;
    virtual Point3D GetEndPoint() = 0;

    static const Iid m_iid;
};

// A vertex list (line strings, shapes); its points come through the 2D or the 3D facet.
class DGN_API IDPMultiVertices : public virtual IDPUnknown {
public:
    virtual uint32_t GetCount() = 0;

    static const Iid m_iid;
};

class DGN_API IDPMultiVertices2D : public virtual IDPMultiVertices {
public:
    using Base = IDPMultiVertices;
    // Point `index`; 87 past the count.
    virtual Error GetPoint(uint32_t index, Vector2D& point) = 0;

    static const Iid m_iid;
};

class DGN_API IDPMultiVertices3D : public virtual IDPMultiVertices {
public:
    using Base = IDPMultiVertices;
    virtual Error GetPoint(uint32_t index, Point3D& point) = 0;

    static const Iid m_iid;
};

// A curve (type 11): the points it passes through, its count and points those of its vertex list.
class DGN_API IDPCurve2D : public virtual IDPMultiVertices2D {
public:
    using Base = IDPMultiVertices2D;
    static const Iid m_iid;
};

class DGN_API IDPCurve3D : public virtual IDPMultiVertices3D {
public:
    using Base = IDPMultiVertices3D;
    static const Iid m_iid;
};

// A B-spline curve (type 27): order, poles, weights and the knots it stores. A 2D element's poles have
// z = 0. The stored knots are either the full vector (pole count + order values) or only the interior
// ones; a curve may store none.
class DGN_API IDPBSpline : public virtual IDPUnknown {
public:
    virtual int GetOrder() = 0;
    virtual uint32_t GetPoleCount() = 0;
    // Pole, weight or knot `index`; 87 past the count.
    virtual Error GetPole(uint32_t index, Point3D& pole) = 0;
    virtual uint32_t GetWeightCount() = 0;
    virtual Error GetPoleWeight(uint32_t index, double& weight) = 0;
    virtual uint32_t GetKnotCount() = 0;
    virtual Error GetKnot(uint32_t index, double& knot) = 0;
    virtual int IsClosed() = 0;
    virtual int IsRational() = 0;
    // 0 for a curve given by its poles; 1 for an interpolation curve (through its first poles); other
    // kinds above.
    virtual int GetInterpolation() = 0;
    // Whether the stored knots are the full vector.
    virtual int HasFullKnots() = 0;

    static const Iid m_iid;
};

// An ellipse's radii: primary along its X axis, secondary along its Y axis.
class DGN_API IDPEllipse : public virtual IDPUnknown {
public:
    virtual double GetPrimaryRadius() = 0;
    virtual double GetSecondaryRadius() = 0;

    static const Iid m_iid;
};

class DGN_API IDPEllipse2D : public virtual IDPUnknown {
public:
    virtual double GetRotation() = 0; // radians about Z
    virtual Vector2D GetCenter2D() = 0;

    static const Iid m_iid;
};

class DGN_API IDPEllipse3D : public virtual IDPUnknown {
public:
    virtual Quaternion GetOrientation() = 0;
    virtual Point3D GetCenter() = 0;

    static const Iid m_iid;
};

// An elliptic arc: radii as an ellipse's, start and sweep angles in radians from its X axis.
class DGN_API IDPArc : public virtual IDPUnknown {
public:
    virtual double GetStartAngle() = 0;
    virtual double GetPrimaryRadius() = 0;
    virtual double GetSweepAngle() = 0;
    virtual double GetSecondaryRadius() = 0;

    static const Iid m_iid;
};

class DGN_API IDPArc2D : public virtual IDPUnknown {
public:
    virtual double GetRotation() = 0;
    virtual Vector2D GetCenter2D() = 0;

    static const Iid m_iid;
};

class DGN_API IDPArc3D : public virtual IDPUnknown {
public:
    virtual Quaternion GetOrientation() = 0;
    virtual Point3D GetCenter() = 0;

    static const Iid m_iid;
};

// A mesh: kind 0 a grid of M by N points, kinds 1 and 2 faces indexing a point list.
class DGN_API IDPMeshHeader : public virtual IDPUnknown {
public:
    virtual int GetKind() = 0;
    virtual uint32_t GetPointCount() = 0;
    virtual Error GetPoint(uint32_t index, Point3D& point) = 0;

    static const Iid m_iid;
};

class DGN_API IDPMeshHeaderNonIndexed : public virtual IDPUnknown {
public:
    virtual uint32_t GetMCount() = 0;
    virtual uint32_t GetNCount() = 0;
    virtual int IsClosedInM() = 0;
    virtual int IsClosedInN() = 0;

    static const Iid m_iid;
};

class DGN_API IDPMeshHeaderIndexed : public virtual IDPUnknown {
public:
    virtual uint32_t GetFaceCount() = 0;
    // Face `face`'s point indexes: `count` gives the buffer's size and gets the face's; a null or too
    // small buffer only sets the count (122 for a buffer too small), 87 past the face count.
    virtual Error GetFace(uint32_t face, int32_t* indexes, uint32_t& count) = 0;

    static const Iid m_iid;
};

class DGN_API IDPCell : public virtual IDPUnknown {
public:
    // The name; an unnamed cell answers 0 and null.
    virtual Error GetName(IDPString** name) = 0;
    virtual Error GetMatrix(Matrix3D& matrix) = 0;
    virtual Error GetOrigin(Point3D& origin) = 0;

    static const Iid m_iid;
};

class DGN_API IDPSharedCellDefinition : public virtual IDPUnknown {
public:
    virtual Error GetName(IDPString** name) = 0;

    static const Iid m_iid;
};

class DGN_API IDPSharedCellInstance : public virtual IDPUnknown {
public:
    // The shared-cell definition element the instance places.
    virtual Error GetDefinition(IDPElement** definition) = 0;
    virtual Error GetMatrix(Matrix3D& matrix) = 0;
    virtual Error GetOrigin(Point3D& origin) = 0;

    static const Iid m_iid;
};

class DGN_API IDPTextNode : public virtual IDPUnknown {
public:
    virtual Point3D GetOrigin() = 0;

    static const Iid m_iid;
};

class DGN_API IDPTextNode2D : public virtual IDPUnknown {
public:
    virtual double GetRotation() = 0;

    static const Iid m_iid;
};

class DGN_API IDPTextNode3D : public virtual IDPUnknown {
public:
    virtual Quaternion GetOrientation() = 0;

    static const Iid m_iid;
};

// A reference to an element by its id.
class DGN_API IDPElementRef : public virtual IDPUnknown {
public:
    virtual uint64_t GetId() = 0;

    static const Iid m_iid;
};

// A tag: a named value attached to a target element.
class DGN_API IDPAttribute : public virtual IDPUnknown {
public:
    // The target, whose id is the target element's id.
    virtual Error GetTarget(IDPElementRef** target) = 0;

    static const Iid m_iid;
};

// A text element (type 17). Its font number decides how the bridge converts it; the text's other
// facets come with the text converter.
class DGN_API IDPText : public virtual IDPUnknown {
public:
    virtual int32_t GetFont() = 0;

    static const Iid m_iid;
};

// A walk over a list of elements: a model's element list, a complex element's components.
class DGN_API IDPElementList : public virtual IDPUnknown {
public:
    // Goes to the first element, or to the next; `reserved` is 0.
    virtual Error GoFirst(int reserved) = 0;
    virtual Error GoNext(int reserved) = 0;
    // The element at the walk's place; at the end none (1168, null).
    virtual Error GetCurrent(IDPElement** element) = 0;
    virtual int IsAtEnd() = 0;

    static const Iid m_iid;
};

} // namespace Dgn8
