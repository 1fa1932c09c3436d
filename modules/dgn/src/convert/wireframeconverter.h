// The wireframe converter (kind 1): each solid or surface becomes a block of lines and ellipses in
// the solid's own frame, placed by one INSERT with the solid's placement.
#pragma once

#include "convert/sdaconverter.h"

namespace SDA {

class WireframeConverter : public virtual BaseConverter {
public:
    explicit WireframeConverter(TkDatabase* database) : BaseConverter(database) {}

    int GetKind() override { return kWireframe; }
    // Option 3: an entity handle as two 32-bit words, the most significant first.
    int GetOption(int id, int* out) override;
    int SetOption(int id, int value, int value2) override;
    int ConvertEllipsoid(const Transform* placement, const Vector* radii, ConversionInfo* record) override;
    int ConvertCone(const Ellipse* first, const Ellipse* second, ConversionInfo* record) override;
    int ConvertBSplineSurface(BSplineSurface* surface, const Transform* placement,
                              ConversionInfo* record) override;
    int ConvertRuled(Contour* first, Contour* second, ConversionInfo* record) override;
    int ConvertTorus(const Transform* placement, double major, double minor, ConversionInfo* record) override;
    int ConvertRevolution(Contour* contour, double start, double end, ConversionInfo* record) override;

private:
    // Opens a block at the placement, runs draw (its non-zero result ends the conversion after the
    // block is closed, without an INSERT), closes it and inserts it into the record's list.
    template <class Draw>
    int Frame(ConversionInfo* record, const Transform& placement, Draw draw);
    void DrawLine(BlockInfo& block, const Vector& a, const Vector& b);
    // The ELLIPSE's handle once appended (null when it was not made).
    TkHandle DrawEllipse(BlockInfo& block, const Ellipse& ellipse);
    void DrawContour(BlockInfo& block, const Contour& contour);
    void DrawContourRotated(BlockInfo& block, const Contour& contour, double angle);
    void DrawCurve(BlockInfo& block, const Linear& curve);

    TkHandle m_handle{}; // option 3
};

} // namespace SDA
