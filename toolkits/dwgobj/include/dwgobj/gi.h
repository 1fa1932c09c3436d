// Drawing: what an entity's worldDraw and viewportDraw draw into. The geometry offers circles,
// polylines, polygons and filled loops (what a hatch draws), under a stack of model transforms; the
// traits carry the colour and layer that go with each primitive.
//
// OdGiBaseDraw is the framework's drawing: one object that is a world draw and a viewport draw at
// once, with its geometry and traits. It moves every primitive by the model transforms into the world
// and hands it on with the current colour and layer. OdGiRecordingDraw keeps what it is handed (tests
// and programs that turn primitives into pixels); OdGiExtentsDraw only measures it.
#pragma once

#include "dwgobj/cmcolor.h"
#include "dwgobj/ge.h"
#include "dwgobj/odstring.h"

#include <string>
#include <vector>

class OdDbEntity;

class DWGOBJ_API OdGiSubEntityTraits {
public:
    virtual ~OdGiSubEntityTraits();
    virtual void setTrueColor(const OdCmColor& color) = 0;
    virtual OdCmColor trueColor() const = 0;
    virtual void setLayer(const OdString& layerName) = 0;
    virtual const OdString& layer() const = 0;
};

class DWGOBJ_API OdGiGeometry {
public:
    virtual ~OdGiGeometry();
    // A circle of its centre, radius and the normal of its plane.
    virtual void circle(const OdGePoint3d& center, double radius, const OdGeVector3d& normal) = 0;
    // Lines through the points in order (one point, or two alike: a dot).
    virtual void polyline(OdInt32 nbPoints, const OdGePoint3d* points, const OdGeVector3d* normal = nullptr) = 0;
    // A filled polygon of the points.
    virtual void polygon(OdInt32 nbPoints, const OdGePoint3d* points) = 0;
    // Loops of points (loopSizes[i] points each, one after the other in `points`) filled together by
    // the even-odd rule: a loop inside another makes a hole.
    virtual void filledLoops(OdInt32 nbLoops, const OdInt32* loopSizes, const OdGePoint3d* points) = 0;
    // The primitives that follow are moved by the transform (after those pushed before it).
    virtual void pushModelTransform(const OdGeMatrix3d& xfm) = 0;
    virtual void popModelTransform() = 0;
};
using OdGiWorldGeometry = OdGiGeometry;
using OdGiViewportGeometry = OdGiGeometry;

class DWGOBJ_API OdGiCommonDraw {
public:
    virtual ~OdGiCommonDraw();
    virtual OdGiGeometry& rawGeometry() const = 0;
    virtual OdGiSubEntityTraits& subEntityTraits() const = 0;
    // Whether the drawing was given up (the entity may stop drawing).
    virtual bool regenAbort() const { return false; }
};

class DWGOBJ_API OdGiWorldDraw : public virtual OdGiCommonDraw {
public:
    virtual OdGiWorldGeometry& geometry() const = 0;
};

class DWGOBJ_API OdGiViewportDraw : public virtual OdGiCommonDraw {
public:
    virtual OdGiViewportGeometry& geometry() const = 0;
};

class DWGOBJ_API OdGiBaseDraw : public OdGiWorldDraw,
                                public OdGiViewportDraw,
                                public OdGiGeometry,
                                public OdGiSubEntityTraits {
public:
    enum Kind { kCircle, kPolyline, kPolygon, kFilledLoops };
    // What one primitive hands on, in world coordinates: the points (loops one after the other), the
    // loop sizes (filled loops), and for a circle its centre, radius and normal.
    struct Shape {
        Kind kind;
        const OdGePoint3d* points;
        OdInt32 pointCount;
        const OdInt32* loopSizes;
        OdInt32 loopCount;
        OdGePoint3d center;
        double radius;
        OdGeVector3d normal;
    };

    OdGiBaseDraw();
    ~OdGiBaseDraw() override;

    // Draws an entity as the framework draws one: its colour and layer become the traits, then its
    // worldDraw runs, and its viewportDraw when worldDraw answers false.
    void draw(const OdDbEntity* entity);

    OdGiGeometry& geometry() const override { return const_cast<OdGiBaseDraw&>(*this); }
    OdGiGeometry& rawGeometry() const override { return const_cast<OdGiBaseDraw&>(*this); }
    OdGiSubEntityTraits& subEntityTraits() const override { return const_cast<OdGiBaseDraw&>(*this); }

    void setTrueColor(const OdCmColor& color) override { m_color = color; }
    OdCmColor trueColor() const override { return m_color; }
    void setLayer(const OdString& layerName) override;
    const OdString& layer() const override { return m_layers[m_layer]; }
    // The layer's number among the layers named so far (0: "0").
    OdUInt32 layerIndex() const { return m_layer; }
    const OdString& layerName(OdUInt32 index) const { return m_layers.at(index); }

    void circle(const OdGePoint3d& center, double radius, const OdGeVector3d& normal) override;
    void polyline(OdInt32 nbPoints, const OdGePoint3d* points, const OdGeVector3d* normal = nullptr) override;
    void polygon(OdInt32 nbPoints, const OdGePoint3d* points) override;
    void filledLoops(OdInt32 nbLoops, const OdInt32* loopSizes, const OdGePoint3d* points) override;
    void pushModelTransform(const OdGeMatrix3d& xfm) override;
    void popModelTransform() override;

    // Chords per full turn where a circle must become lines (a transform that does not keep it round).
    static constexpr int kCircleChords = 72;

protected:
    // One primitive in world coordinates, with the current traits.
    virtual void emit(const Shape& shape) = 0;

private:
    const OdGePoint3d* toWorld(OdInt32 count, const OdGePoint3d* points);
    std::vector<OdGeMatrix3d> m_transforms;  // the product of those pushed so far, the last on top
    std::vector<OdGePoint3d> m_scratch;
    OdCmColor m_color;
    std::vector<OdString> m_layers;
    OdUInt32 m_layer = 0;
};

// Keeps every primitive it is handed, with its colour and layer.
class DWGOBJ_API OdGiRecordingDraw : public OdGiBaseDraw {
public:
    struct Primitive {
        Kind kind;
        OdCmColor color;
        OdUInt32 layer;  // layerName(layer)
        OdUInt32 firstPoint;
        OdUInt32 pointCount;
        OdUInt32 firstLoop;
        OdUInt32 loopCount;
        OdGePoint3d center;
        double radius;
        OdGeVector3d normal;
    };

    size_t size() const { return m_primitives.size(); }
    const Primitive& at(size_t index) const { return m_primitives.at(index); }
    const OdGePoint3d* pointsOf(const Primitive& p) const { return m_points.data() + p.firstPoint; }
    const OdInt32* loopsOf(const Primitive& p) const { return m_loops.data() + p.firstLoop; }
    // The box of every point and circle drawn.
    const OdGeExtents3d& extents() const { return m_extents; }
    // Forgets the primitives (the traits stay).
    void clear();

    // A primitive as text: "circle (0,0,0) 0.125 (0,0,1)", "polyline (0,0,0) (1,0,0)", "polygon ...",
    // "loops 4: (0,0,0) ...", each followed by " [colour, layer]" when `withTraits`; numbers as the
    // shortest text that reads back the same after rounding to 9 significant digits.
    std::string describe(size_t index, bool withTraits = false) const;
    std::vector<std::string> describeAll(bool withTraits = false) const;

protected:
    void emit(const Shape& shape) override;

private:
    std::vector<Primitive> m_primitives;
    std::vector<OdGePoint3d> m_points;
    std::vector<OdInt32> m_loops;
    OdGeExtents3d m_extents;
};

// Only measures what it is handed.
class DWGOBJ_API OdGiExtentsDraw : public OdGiBaseDraw {
public:
    const OdGeExtents3d& extents() const { return m_extents; }

protected:
    void emit(const Shape& shape) override;

private:
    OdGeExtents3d m_extents;
};

// The box of a shape: its points, or the circle's.
DWGOBJ_API void odgiAddShapeExtents(const OdGiBaseDraw::Shape& shape, OdGeExtents3d& extents);
// Text of a colour: "bylayer", "byblock", "aci 5", "rgb 255,0,0".
DWGOBJ_API std::string odgiColorText(const OdCmColor& color);
