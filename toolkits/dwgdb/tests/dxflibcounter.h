// A dxflib creation adapter that counts what dxflib reads from a file and keeps the coordinates the
// DXF peer test compares (used by the peer test and the benchmark).
#pragma once

#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <map>
#include <string>
#include <vector>

namespace dxftest {

class DxflibCounter : public DL_CreationAdapter {
public:
    std::map<std::string, int> counts;
    std::vector<std::string> layers, blocks, xdataApps;
    std::vector<double> lines;   // x1 y1 z1 x2 y2 z2 per line
    std::vector<double> circles; // cx cy r per circle
    std::vector<double> arcs;    // cx cy r start end per arc
    std::vector<std::string> texts;
    std::vector<std::string> inserts;
    std::vector<double> vertices; // x y z per vertex (POLYLINE and LWPOLYLINE)
    double sum = 0;               // of the line coordinates (the benchmark's check)

    void addLayer(const DL_LayerData& d) override { layers.push_back(d.name); }
    void addBlock(const DL_BlockData& d) override { blocks.push_back(d.name); }
    void addPoint(const DL_PointData&) override { ++counts["POINT"]; }
    void addLine(const DL_LineData& d) override {
        ++counts["LINE"];
        lines.insert(lines.end(), {d.x1, d.y1, d.z1, d.x2, d.y2, d.z2});
        sum += d.x1 + d.y1 + d.x2 + d.y2;
    }
    void addArc(const DL_ArcData& d) override {
        ++counts["ARC"];
        arcs.insert(arcs.end(), {d.cx, d.cy, d.radius, d.angle1, d.angle2});
    }
    void addCircle(const DL_CircleData& d) override {
        ++counts["CIRCLE"];
        circles.insert(circles.end(), {d.cx, d.cy, d.radius});
    }
    void addEllipse(const DL_EllipseData&) override { ++counts["ELLIPSE"]; }
    void addPolyline(const DL_PolylineData&) override { ++counts["POLYLINE"]; }
    void addVertex(const DL_VertexData& d) override {
        ++counts["VERTEX"];
        vertices.insert(vertices.end(), {d.x, d.y, d.z});
    }
    void addSpline(const DL_SplineData&) override { ++counts["SPLINE"]; }
    void addControlPoint(const DL_ControlPointData&) override { ++counts["CONTROL"]; }
    void addKnot(const DL_KnotData&) override { ++counts["KNOT"]; }
    void addInsert(const DL_InsertData& d) override {
        ++counts["INSERT"];
        inserts.push_back(d.name);
    }
    void addText(const DL_TextData& d) override {
        ++counts["TEXT"];
        texts.push_back(d.text);
    }
    void addXDataApp(const std::string& app) override { xdataApps.push_back(app); }
};

} // namespace dxftest
