// Lines, solids and polylines over the toolkit's LINE, SOLID, LWPOLYLINE, POLYLINE and VERTEX
// bodies. Points are in world coordinates at the interface; the toolkit keeps a solid's corners and a
// polyline's vertices in the plane of its normal.
#pragma once

#include "dwgobj/dbentity.h"

class DWGOBJ_API OdDbLine : public OdDbToolkitEntity {
    DWGOBJ_DECLARE_MEMBERS(OdDbLine)
public:
    OdDbLine();
    ~OdDbLine() override;

    OdGePoint3d startPoint() const;
    void setStartPoint(const OdGePoint3d& point);
    OdGePoint3d endPoint() const;
    void setEndPoint(const OdGePoint3d& point);
    OdGeVector3d normal() const;
    void setNormal(const OdGeVector3d& normal);
    double thickness() const;
    void setThickness(double thickness);

    // A polyline of its two points.
    bool worldDraw(OdGiWorldDraw* draw) const override;
    OdResult transformBy(const OdGeMatrix3d& xform) override;
    // A line is as simple as it gets: no parts, eOk.
    OdResult explode(OdRxObjectPtrArray& entitySet) const override;
    bool isPlanar() const override;
};
using OdDbLinePtr = OdSmartPtr<OdDbLine>;

// A filled quadrilateral: corners 0 and 1 make one edge, 2 and 3 the far one, so it is drawn in the
// order 0, 1, 3, 2 (a triangle when 2 and 3 agree).
class DWGOBJ_API OdDbSolid : public OdDbToolkitEntity {
    DWGOBJ_DECLARE_MEMBERS(OdDbSolid)
public:
    OdDbSolid();
    ~OdDbSolid() override;

    // The corner (0..3): eInvalidIndex for another.
    OdResult getPointAt(OdUInt16 index, OdGePoint3d& point) const;
    OdResult setPointAt(OdUInt16 index, const OdGePoint3d& point);
    // The normal of the plane (the corners keep their places in the plane when it changes).
    OdGeVector3d normal() const;
    void setNormal(const OdGeVector3d& normal);
    double thickness() const;
    void setThickness(double thickness);

    bool worldDraw(OdGiWorldDraw* draw) const override;
    OdResult transformBy(const OdGeMatrix3d& xform) override;
    bool isPlanar() const override;
};
using OdDbSolidPtr = OdSmartPtr<OdDbSolid>;

// A lightweight polyline: vertices in the plane of its normal at its elevation, each with a bulge
// (the arc to the next) and widths.
class DWGOBJ_API OdDbPolyline : public OdDbToolkitEntity {
    DWGOBJ_DECLARE_MEMBERS(OdDbPolyline)
public:
    OdDbPolyline();
    ~OdDbPolyline() override;

    OdUInt32 numVerts() const;
    // Inserts a vertex before the index (numVerts(): at the end); widths below 0 take the constant
    // width. OdError_InvalidIndex beyond the end.
    void addVertexAt(OdUInt32 index, const OdGePoint2d& point, double bulge = 0.0, double startWidth = -1.0,
                     double endWidth = -1.0);
    void removeVertexAt(OdUInt32 index);
    // The vertex in the plane, and in the world. OdError_InvalidIndex beyond the end.
    void getPointAt(OdUInt32 index, OdGePoint2d& point) const;
    void getPointAt(OdUInt32 index, OdGePoint3d& point) const;
    double getBulgeAt(OdUInt32 index) const;
    bool isClosed() const;
    void setClosed(bool closed);
    double elevation() const;
    void setElevation(double elevation);
    OdGeVector3d normal() const;
    void setNormal(const OdGeVector3d& normal);

    // A polyline through the vertices (arcs as chords), back to the first when closed.
    bool worldDraw(OdGiWorldDraw* draw) const override;
    // Vertices moved in the world; a transform that distorts arcs (bulges) is refused with
    // eCannotScaleNonUniformly.
    OdResult transformBy(const OdGeMatrix3d& xform) override;
    // A line per segment. The stand-in makes no arcs: a polyline with a bulge answers
    // eNotApplicable.
    OdResult explode(OdRxObjectPtrArray& entitySet) const override;
    bool isPlanar() const override;

protected:
    OdResult dwgInExtra(OdDbDwgFiler* filer) override;
    void dwgOutExtra(OdDbDwgFiler* filer) const override;
    void clearExtra() override;
    OdResult bodyFromToolkit(TkDatabase* db, const TkEntityHeader& header, const TkEntityBody& body) override;
    bool bodyToToolkit(TkDatabase* db, TkEntityBody& body) const override;
    void dropBuffers(TkEntityBody& body) const override;
    void dxfOutField(const TkField& field, OdDbDxfFiler* filer) const override;
    bool dxfInGroup(const OdResBuf& item, OdDbDxfFiler* filer, OdResult* result) override;

private:
    struct Vertex {
        OdGePoint2d point;
        double bulge;
        double startWidth;
        double endWidth;
    };
    // The world points of the outline: arcs as chords, closed back to the first.
    void outline(OdGePoint3dArray& points) const;
    OdArray<Vertex> m_vertices;
};
using OdDbPolylinePtr = OdSmartPtr<OdDbPolyline>;

// A vertex of a 3D polyline: its position in the world.
class DWGOBJ_API OdDb3dPolylineVertex : public OdDbToolkitEntity {
    DWGOBJ_DECLARE_MEMBERS(OdDb3dPolylineVertex)
public:
    OdDb3dPolylineVertex();
    ~OdDb3dPolylineVertex() override;
    OdGePoint3d position() const;
    void setPosition(const OdGePoint3d& position);
    OdResult transformBy(const OdGeMatrix3d& xform) override;
};
using OdDb3dPolylineVertexPtr = OdSmartPtr<OdDb3dPolylineVertex>;

// A 3D polyline: straight segments through its vertices in the world. The toolkit keeps it as a
// POLYLINE record followed by one VERTEX record per vertex and a SEQEND; the polyline holds its
// vertices (they have no ids of their own here).
class DWGOBJ_API OdDb3dPolyline : public OdDbToolkitEntity {
    DWGOBJ_DECLARE_MEMBERS(OdDb3dPolyline)
public:
    OdDb3dPolyline();
    ~OdDb3dPolyline() override;

    // Appends the vertex (a reference held; write check).
    void appendVertex(OdDb3dPolylineVertex* vertex);
    OdUInt32 numVerts() const;
    // The vertex at the index (null beyond the end).
    OdDb3dPolylineVertexPtr vertexAt(OdUInt32 index) const;
    bool isClosed() const;
    void makeClosed();
    void makeOpen();

    // A polyline through the vertices, back to the first when closed.
    bool worldDraw(OdGiWorldDraw* draw) const override;
    OdResult transformBy(const OdGeMatrix3d& xform) override;
    // A line per segment (none for fewer than two vertices).
    OdResult explode(OdRxObjectPtrArray& entitySet) const override;
    bool removeToolkitRecords(TkDatabase* db, const TkHandle& handle) const override;

protected:
    OdResult dwgInExtra(OdDbDwgFiler* filer) override;
    void dwgOutExtra(OdDbDwgFiler* filer) const override;
    void clearExtra() override;
    OdResult bodyFromToolkit(TkDatabase* db, const TkEntityHeader& header, const TkEntityBody& body) override;
    bool putFollowing(OdDbToolkitPlace& place, const TkEntityHeader& header) const override;

private:
    void points(OdGePoint3dArray& points) const;
    OdArray<OdDb3dPolylineVertexPtr> m_vertices;
    // The records that follow the polyline's in the toolkit (its vertices and end), as last read or
    // written: replaced together with it.
    mutable OdArray<OdUInt64> m_following;
};
using OdDb3dPolylinePtr = OdSmartPtr<OdDb3dPolyline>;
