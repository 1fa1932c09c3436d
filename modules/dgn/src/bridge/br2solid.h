// Cones, B-spline surfaces, 3D surfaces and solids: their DGN geometry becomes the inputs of the
// wrapper's solid converter (ellipses, contours of curves, a B-spline surface record), the converter
// writes them into the top block (wireframe blocks or ACIS bodies), and its result becomes a bridge
// code. Every point passes through the wrapper's block mapping (ToBlockPoint) and every matrix
// through its rotation mapping (ToBlockRotation).
#pragma once

#include "bridge/br2adwrapper.h"

#include "convert/sdageometry.h"
#include "dgnlib/design.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A solid converter's result as a bridge code: 0 -> 0, 1 -> 8, 2 -> 87, 4 -> 1413, 8 and 14 -> 50,
// 10 -> 1066, 13 -> 1359, 1000 -> 120, the other invalid-data results (3, 5, 6, 7, 9, 11, 12, 20,
// 21) -> 13, and 0x7FFFFFFF and every other result -> 1359.
Dgn8::Error MapConverterResult(int result);

class BR2Solid {
public:
    using Components = std::vector<Dgn8::Ref<Dgn8::IDPElement>>;

    explicit BR2Solid(BR2ADWrapper& wrapper) : m_wrapper(wrapper) {}
    BR2Solid(const BR2Solid&) = delete;
    BR2Solid& operator=(const BR2Solid&) = delete;

    // Each answers 87 for null, 13 without a solid converter or without the element's facet, else
    // the mapped result of the converter.
    //
    // A cone (type 23): the converter's cone between its two circles. 0, and nothing written, when a
    // centre or the orientation is missing.
    Dgn8::Error ConvertCone(Dgn8::IDPElement* element);
    // A B-spline surface (type 24): the surface record of the converter's kind, filled and converted.
    // 0x80004002 when the converter's kind has no surface record, the failure of a knot or pole read,
    // 13 for a pole grid smaller than the pole counts.
    Dgn8::Error ConvertBSplineSurface(Dgn8::IDPElement* element);
    // A 3D surface (type 18) and solid (type 19).
    Dgn8::Error ConvertSurface(Dgn8::IDPElement* element) { return Convert3DObject(element); }
    Dgn8::Error ConvertSolid(Dgn8::IDPElement* element) { return Convert3DObject(element); }
    // By the object's kind: 0, 5 and 7 projections, 1 and 8 revolutions, any other 13. In solid mode
    // 0 the converter's output goes into a block of the element's own.
    Dgn8::Error Convert3DObject(Dgn8::IDPElement* element);
    // The two profiles, from positions 0 and S (the positions the n boundary elements fill), lofted:
    // 13 when the profiles are empty or run past the components.
    Dgn8::Error ConvertProjection(Dgn8::IDPElement* element, const Components& components, uint32_t n);
    // Each section's profile revolved between the angles of its rule arc (the one of the largest
    // rule value, the later on ties), placed by that arc: 13 without rule arcs or sections, for a
    // class-4 rule that is no arc, or for a section past the components. Stops at the first failure.
    Dgn8::Error ConvertRevolution(Dgn8::IDPElement* element, const Components& components, uint32_t n);
    // The curves of the `count` components from `first` appended to the contour, their points in the
    // contour's own coordinates: B-spline curves (interpolation curves skipped), curves as point
    // streams, lines, line strings and shapes as segments, ellipses, arcs, and the components of
    // complex elements. Each curve's hole flag is the hole bit of its element (or of a complex
    // element holding it). 13 past the components or for values that are not finite, 8 when memory
    // runs out, or the failure of a read.
    Dgn8::Error BuildProfileContour(const Components& components, size_t first, size_t count,
                                    SDA::Contour& contour);

    // The component positions that n elements fill from `first`, a complex component counting with
    // its components.
    static size_t PositionsOf(const Components& components, size_t first, uint32_t n);

private:
    Dgn8::Error AddProfileCurves(Dgn8::IDPElement* element, SDA::Contour& contour, bool hole);
    // A DGN world point in the contour's own coordinates.
    SDA::Vector Local(const SDA::Contour& contour, const Dgn8::Point3D& world) const;
    // A DGN world rotation in the contour's own coordinates.
    SDA::Matrix LocalMatrix(const SDA::Contour& contour, const Dgn8::Matrix3D& world) const;
    // Appends the curve (deleted when it cannot be): 0 or 8.
    static Dgn8::Error Append(SDA::Contour& contour, SDA::Linear* curve, bool hole);

    BR2ADWrapper& m_wrapper;
};
