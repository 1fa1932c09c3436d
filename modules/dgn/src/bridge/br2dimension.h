// DGN dimensions (type 33) as DIMENSION entities of their kind, each naming the dimension style its
// settings give (the "*D" geometry block is not built: readers draw a dimension from its points and
// style); a centre mark as two LINEs, a note as a LEADER with its TEXT.
#pragma once

#include "bridge/br2dimstyle.h"

#include "dgnlib/design.h"
#include "dwgdb/dwgdb.h"

#include <vector>

class BR2ADWrapper;

// A dimension point as the converter reads it: mapped into the current block.
struct BR2DimPoint {
    Dgn8::Point3D position;
    double offset = 0;
    int kind = 0;
    bool noExtensionLine = false;
    bool associated = false;
    Dgn8::DimAssociation association;
};

// One dimension element being converted.
class BR2Dimension {
public:
    // `points` is the caller's scratch, kept between dimensions.
    BR2Dimension(BR2ADWrapper& wrapper, BR2DimStyleCache& styles, Dgn8::IDPElement* element,
                 Dgn8::IDPDimension* dimension, std::vector<BR2DimPoint>& points);
    ~BR2Dimension();
    BR2Dimension(const BR2Dimension&) = delete;
    BR2Dimension& operator=(const BR2Dimension&) = delete;

    // Converts by the dimension's kind: 50 for a kind not converted, 13 for a kind given the wrong
    // number of points, else the kind's code.
    Dgn8::Error Convert();

    const Dgn8::Matrix3D& Rotation() const { return m_rotation; }
    const Dgn8::Matrix3D& Plane() const { return m_plane; }

private:
    // The points into the scratch: 13 without any, or for a point not finite; 8 without memory.
    Dgn8::Error ReadPoints();
    // The converters by kind, each given the kind.
    using KindConverter = Dgn8::Error (BR2Dimension::*)(int kind);
    static KindConverter ConverterOf(int kind);
    Dgn8::Error Linear(int kind);
    Dgn8::Error Angular(int kind);
    Dgn8::Error Radial(int kind);
    Dgn8::Error DiameterAcross(int kind);
    Dgn8::Error Ordinate(int kind);
    Dgn8::Error CenterMark(int kind);
    Dgn8::Error LabelLine(int kind);
    Dgn8::Error Note(int kind);

    // A DIMENSION's header and body from the toolkit's defaults with the element's header applied.
    Dgn8::Error StartDimension(TkEntityHeader& header, TkEntityBody& body);
    // The style of `params`, the reserved block, the extended data (the entity's from now on) and
    // the add: 13, nothing added, for a value that is not finite.
    Dgn8::Error AddDimension(TkEntityHeader& header, TkEntityBody& body, const DimStyleParams& params,
                             BR2XData* xdata);
    // DSTYLE extended data with DIMTMOVE 2, or with DIMPOST of the prefix.
    Dgn8::Error TextMoveData(BR2XData& xdata);
    // The segment and position along it a label line labels: the associated element's segment, else
    // the segment between its points at 0.5.
    void LabelSegment(Dgn8::Point3D& start, Dgn8::Point3D& end, double& position);
    Dgn8::Point3D ToPlane(const Dgn8::Point3D& world) const;
    double H() const { return m_params.textHeight * 0.5 + m_params.textLift; }
    const Dgn8::Point3D& P(size_t i) const { return m_points[i].position; }

    BR2ADWrapper& m_wrapper;
    BR2DimStyleCache& m_styles;
    Dgn8::IDPElement* m_element;
    Dgn8::IDPDimension* m_dimension;
    Dgn8::IDPDimension2* m_dimension2 = nullptr;
    Dgn8::IDPDimension2D* m_dimension2D = nullptr;
    Dgn8::IDPDimension3D* m_dimension3D = nullptr;
    std::vector<BR2DimPoint>& m_points;
    DimStyleParams m_params;
    Dgn8::Matrix3D m_rotation, m_rotationInverse, m_plane, m_planeInverse;
};

// The converter of element type 33: 87 for null or another type, 1359 without IDPDimension, else
// the kind's code.
Dgn8::Error ConvertDimension(BR2ADWrapper& wrapper, BR2DimStyleCache& styles, Dgn8::IDPElement* element,
                             std::vector<BR2DimPoint>& points);
