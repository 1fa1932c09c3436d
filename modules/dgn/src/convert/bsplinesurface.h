// The B-spline surface as the converters see it: data, validation, evaluation and its own drawing
// into a conversion record. Poles are (u, v) row by row, parameters normalised to [0, 1].
#pragma once

#include "convert/sdageometry.h"

namespace SDA {

struct ConversionInfo;
struct TrimLoop; // a trim loop in parameter space

class BSplineSurface {
public:
    virtual ~BSplineSurface() = default;
    virtual int ResizeUKnots(unsigned n) = 0;
    virtual int ResizeVKnots(unsigned n) = 0;
    virtual int ResizePoles(unsigned uCount, unsigned vCount) = 0;
    virtual int ResizeLoops(unsigned n) = 0;
    virtual int ResizeLoop(unsigned i, unsigned n) = 0;
    virtual int SetRational(bool flag) = 0;
    virtual int SetUClosed(bool flag) = 0;
    virtual int SetVClosed(bool flag) = 0;
    virtual int MakeUniformUKnots() = 0;
    virtual int MakeUniformVKnots() = 0;
    virtual int SetUOrder(unsigned k) = 0;
    virtual int SetVOrder(unsigned k) = 0;
    virtual int SetVRuleCount(unsigned n) = 0;
    virtual int SetURuleCount(unsigned n) = 0;
    virtual int SetRectangleLoop(bool flag) = 0;
    virtual int PrepareKnots() = 0;
    virtual int Validate() = 0;
    virtual unsigned GetUKnotCount() const = 0;
    virtual unsigned GetVKnotCount() const = 0;
    virtual unsigned GetUPoleCount() const = 0;
    virtual unsigned GetVPoleCount() const = 0;
    virtual unsigned GetLoopCount() const = 0;
    virtual unsigned GetLoopPointCount(unsigned i) const = 0;
    virtual bool IsRational() const = 0;
    virtual bool GetUClosed() const = 0;
    virtual bool GetVClosed() const = 0;
    virtual bool GetRectangleLoop() const = 0;
    virtual unsigned GetUOrder() const = 0;
    virtual unsigned GetVOrder() const = 0;
    virtual unsigned GetVRuleCount() const = 0;
    virtual unsigned GetURuleCount() const = 0;
    virtual const t2DArr<Vector>& Poles() const = 0;
    virtual t2DArr<Vector>& Poles() = 0;
    virtual const t2DArr<double>& Weights() const = 0;
    virtual t2DArr<double>& Weights() = 0;
    virtual const tArr<double>& UKnots() const = 0;
    virtual tArr<double>& UKnots() = 0;
    virtual const tArr<double>& VKnots() const = 0;
    virtual tArr<double>& VKnots() = 0;
    virtual const TrimLoop* GetLoop(unsigned i) const = 0;
    virtual TrimLoop* GetLoop(unsigned i) = 0;
    virtual int Evaluate(double u, double v, Vector* out) = 0;
    // Draws the surface into the record's target; 1000 when this kind does not draw.
    virtual int Convert(ConversionInfo* record) = 0;
    virtual Vector& GetPoleCentroid(Vector& out) const = 0;
};

} // namespace SDA
