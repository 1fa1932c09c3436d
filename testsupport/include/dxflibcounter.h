// A dxflib creation adapter that counts what dxflib reads from a file and keeps the coordinates the
// DXF peer test compares (used by the peer test and the benchmark).
#pragma once

#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <cstdio>
#include <initializer_list>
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

    // Hatches with their loops and edges, images with the file their definition links: "%g" each.
    std::vector<std::string> hatches, images;
    void addHatch(const DL_HatchData& d) override {
        hatches.push_back("hatch " + Numbers({static_cast<double>(d.numLoops), d.solid ? 1.0 : 0.0, d.scale, d.angle}) +
                          " " + d.pattern);
    }
    void addHatchLoop(const DL_HatchLoopData& d) override {
        if (!hatches.empty()) hatches.back() += " loop " + Numbers({static_cast<double>(d.numEdges)});
    }
    void addHatchEdge(const DL_HatchEdgeData& d) override {
        if (hatches.empty()) return;
        std::string& h = hatches.back();
        h += " edge " + std::to_string(d.type) + " ";
        if (d.type == 1) h += Numbers({d.x1, d.y1, d.x2, d.y2});
        else if (d.type == 3) h += Numbers({d.cx, d.cy, d.mx, d.my, d.ratio, d.angle1, d.angle2});
        else if (d.type == 4) h += Numbers({static_cast<double>(d.degree), static_cast<double>(d.knots.size()),
                                            static_cast<double>(d.controlPoints.size())});
    }
    void addImage(const DL_ImageData& d) override {
        images.push_back("image " + Numbers({d.ipx, d.ipy, d.ux, d.uy, d.vx, d.vy, static_cast<double>(d.width),
                                             static_cast<double>(d.height)}));
        imageRefs.push_back(d.ref);
    }
    void linkImage(const DL_ImageDefData& d) override {
        for (size_t i = 0; i < imageRefs.size(); ++i)
            if (imageRefs[i] == d.ref) images[i] += " " + d.file;
    }
    std::vector<std::string> imageRefs;

public:

    // Dimensions and leaders: the kind, the definition point (10) and text midpoint (11), then the
    // kind's own points and values; a leader its vertex count and vertices. "%g" each.
    std::vector<std::string> dimensions;
    void addDimLinear(const DL_DimensionData& d, const DL_DimLinearData& l) override {
        Dimension("linear", d, {l.dpx1, l.dpy1, l.dpz1, l.dpx2, l.dpy2, l.dpz2, l.angle});
    }
    void addDimAlign(const DL_DimensionData& d, const DL_DimAlignedData& a) override {
        Dimension("aligned", d, {a.epx1, a.epy1, a.epz1, a.epx2, a.epy2, a.epz2});
    }
    void addDimRadial(const DL_DimensionData& d, const DL_DimRadialData& r) override {
        Dimension("radial", d, {r.dpx, r.dpy, r.dpz});
    }
    void addDimDiametric(const DL_DimensionData& d, const DL_DimDiametricData& r) override {
        Dimension("diametric", d, {r.dpx, r.dpy, r.dpz});
    }
    void addDimAngular(const DL_DimensionData& d, const DL_DimAngular2LData& a) override {
        Dimension("angular", d, {a.dpx1, a.dpy1, a.dpz1, a.dpx2, a.dpy2, a.dpz2, a.dpx3, a.dpy3, a.dpz3, a.dpx4, a.dpy4, a.dpz4});
    }
    void addDimAngular3P(const DL_DimensionData& d, const DL_DimAngular3PData& a) override {
        Dimension("angular3p", d, {a.dpx1, a.dpy1, a.dpz1, a.dpx2, a.dpy2, a.dpz2, a.dpx3, a.dpy3, a.dpz3});
    }
    void addDimOrdinate(const DL_DimensionData& d, const DL_DimOrdinateData& o) override {
        Dimension(o.xtype ? "ordinate-x" : "ordinate-y", d, {o.dpx1, o.dpy1, o.dpz1, o.dpx2, o.dpy2, o.dpz2});
    }
    void addLeader(const DL_LeaderData& l) override { dimensions.push_back("leader " + std::to_string(l.number)); }
    void addLeaderVertex(const DL_LeaderVertexData& v) override {
        if (!dimensions.empty()) dimensions.back() += " " + Numbers({v.x, v.y, v.z});
    }

    // The values as "%g" each (a negative zero as 0), separated by blanks.
    static std::string Numbers(std::initializer_list<double> values) {
        std::string out;
        char text[32];
        for (double v : values) {
            std::snprintf(text, sizeof text, "%g", v == 0 ? 0.0 : v);
            out += (out.empty() ? "" : " ") + std::string(text);
        }
        return out;
    }
private:
    void Dimension(const char* kind, const DL_DimensionData& d, std::initializer_list<double> own) {
        dimensions.push_back(std::string(kind) + " " + Numbers({d.dpx, d.dpy, d.dpz, d.mpx, d.mpy, d.mpz}) + " " +
                             Numbers(own));
    }
};

} // namespace dxftest
