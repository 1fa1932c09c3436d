// Fills and hatches of closed DGN elements as DWG HATCH entities placed after the element's own: a
// solid fill ("_U"), and a hatch of one or two line families, of a DWG pattern definition, or of a
// shared cell's geometry repeated over a tile. The boundary paths come from the element: a point
// list, an ellipse or arc, a complex shape, a B-spline curve, or a cell of such elements.
//
// A path is written only once every one of its edges could be: its edge count is the count written,
// and a failing component leaves no path and no HATCH.
#pragma once

#include "bridge/br2adwrapper.h"
#include "bridge/br2array.h"

#include "dgnlib/design.h"
#include "dwgdb/dwgdb.h"

#include <string>

class BR2Tuner;

class BR2Hatch {
public:
    BR2Hatch(BR2ADWrapper& wrapper, BR2Tuner* tuner) : m_wrapper(wrapper), m_tuner(tuner) {}
    BR2Hatch(const BR2Hatch&) = delete;
    BR2Hatch& operator=(const BR2Hatch&) = delete;

    // The shared-cell definitions cell patterns are looked up in (not referenced here).
    void SetSharedCells(Dgn8::IDPSharedCellList* cells) { m_sharedCells = cells; }

    // A solid HATCH of the element's fill colour: 87 for null, 0x80004002 without the fill facet, 50
    // for an element that is no closed kind, the header's or a path writer's failure, the toolkit's
    // pending error, else the add's code.
    Dgn8::Error ConvertFill(Dgn8::IDPElement* element);
    // A pattern HATCH of the element's hatch: 87, 0x80004002 and 50 as for fills, 50 for a pattern
    // cell not found, 13 for a DWG definition of more lines or dashes than it has room for and for
    // pattern values that are not finite; 0 once the boundary and the pattern were written, whatever
    // the add answered.
    Dgn8::Error ConvertHatch(Dgn8::IDPElement* element);

    // The pattern lines of a cell's 2D point lists over the tile of the cell's range (scaled, with
    // the spacings as gaps), turned by `angle` about `origin`.
    Dgn8::Error WritePatternCellLines(Dgn8::IDPElement* cell, double scale, double gapX, double gapY, double angle,
                                      const Dgn8::Vector2D& origin);
    // The pattern lines of one segment of the tile: the families that repeat it until it meets a
    // copy of itself. A tile of no size, or a segment not finite, gives none.
    Dgn8::Error FitPatternLine(double x1, double y1, double x2, double y2);

    // What the last HATCH's buffers held (for tests): the path and pattern-line bytes.
    const std::string& PathBytes() const { return m_paths; }
    const std::string& LineBytes() const { return m_lines; }
    int LineCount() const { return m_lineCount; }

private:
    // The record's header and the fields both kinds share; the plane starts as the identity.
    Dgn8::Error StartHatch(Dgn8::IDPElement* element, TkEntityHeader& header, TkEntityBody& body);
    // The boundary of the element by the first of its kinds: 50 for none.
    Dgn8::Error WriteBoundary(Dgn8::IDPElement* element);
    // The buffers into the body, the seed, the pending error checked, the HATCH added.
    Dgn8::Error FinishHatch(TkEntityHeader& header, TkEntityBody& body);

    // Path writers: each appends one path (or, for a cell, one per component) to m_paths.
    Dgn8::Error WriteShapePath(Dgn8::IDPElement* element);
    Dgn8::Error WriteEllipsePath(Dgn8::IDPElement* element);
    Dgn8::Error WriteBSplinePath(Dgn8::IDPElement* element);
    Dgn8::Error WriteComplexShapePath(Dgn8::IDPElement* element);
    Dgn8::Error WriteCellPaths(Dgn8::IDPElement* element);
    // Edge writers: append their edges to m_edges and count them.
    Dgn8::Error WriteLineEdges(Dgn8::IDPElement* element);
    Dgn8::Error WriteEllipticEdge(Dgn8::IDPElement* element);
    Dgn8::Error WriteSplineEdge(Dgn8::IDPElement* element);
    // The path of the edges gathered in m_edges.
    void EndPath();

    // Planes: the HATCH's extrusion, elevation and the matrix its points are taken into.
    void SetPlane(const Dgn8::Vector3D& normal, const Dgn8::Point3D& through);
    // Offers a point to the choice of three (block coordinates); true once the plane is set.
    bool OfferPlanePoint(const Dgn8::Point3D& point);
    void SetPlaneFromEllipse(Dgn8::IDPElement* element);
    // A world point in the plane: false when not finite.
    bool PlanePoint(const Dgn8::Point3D& world, double out[2]) const;

    template <class T>
    void Put(std::string& out, const T& value) {
        out.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void PutLine(double angle, double baseX, double baseY, double offsetX, double offsetY, int16_t dashCount,
                 const double* dashes);

    BR2ADWrapper& m_wrapper;
    BR2Tuner* m_tuner;
    Dgn8::IDPSharedCellList* m_sharedCells = nullptr;

    // The HATCH being made.
    TkEntityHeader* m_header = nullptr;
    TkHatchBody* m_body = nullptr;
    Dgn8::Matrix3D m_plane;
    Dgn8::Matrix3D m_inversePlane;
    Dgn8::Point3D m_planePoints[3];
    int m_planePointCount = 0;
    std::string m_paths;   // the path buffer's bytes
    std::string m_edges;   // the edges of the path being written
    int32_t m_edgeCount = 0;
    int32_t m_pathCount = 0;
    std::string m_lines;   // the pattern buffer's bytes
    int m_lineCount = 0;
    bool m_tooManyLines = false;
    bool m_notFinite = false; // a pattern value that is no number
    // The cell pattern being written.
    double m_tileWidth = 0, m_tileHeight = 0, m_patternAngle = 0;
    Dgn8::Matrix2D m_patternRotation;
    Dgn8::Vector2D m_patternOrigin;
    BR2Array<double> m_knots; // one period's interior knots of a closed spline edge
};
