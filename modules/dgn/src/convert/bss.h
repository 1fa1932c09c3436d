// The data side of a B-spline surface: poles (u along the rows), weights, knots, orders, closure,
// rule-line counts and trim loops, with knot completion, validation and point evaluation. The
// drawing kinds derive from it; SDA::CreateSurfaceConverter makes the one of a converter's kind.
#pragma once

#include "convert/bsplinesurface.h"
#include "convert/trimloop.h"

namespace SDA {

class SurfaceEvaluator;

class BSS : public virtual BSplineSurface {
public:
    BSS() = default;
    BSS(const BSS&) = delete;
    BSS& operator=(const BSS&) = delete;
    ~BSS() override;

    int ResizeUKnots(unsigned n) override;
    int ResizeVKnots(unsigned n) override;
    int ResizePoles(unsigned uCount, unsigned vCount) override;
    int ResizeLoops(unsigned n) override;
    int ResizeLoop(unsigned i, unsigned n) override;
    int SetRational(bool flag) override;
    int SetUClosed(bool flag) override;
    int SetVClosed(bool flag) override;
    int MakeUniformUKnots() override { return MakeUniformKnots(kU); }
    int MakeUniformVKnots() override { return MakeUniformKnots(kV); }
    int SetUOrder(unsigned k) override;
    int SetVOrder(unsigned k) override;
    int SetVRuleCount(unsigned n) override;
    int SetURuleCount(unsigned n) override;
    int SetRectangleLoop(bool flag) override;
    int PrepareKnots() override;
    int Validate() override;
    unsigned GetUKnotCount() const override { return static_cast<unsigned>(m_knots[kU].size()); }
    unsigned GetVKnotCount() const override { return static_cast<unsigned>(m_knots[kV].size()); }
    unsigned GetUPoleCount() const override { return static_cast<unsigned>(m_poles.Rows()); }
    unsigned GetVPoleCount() const override { return static_cast<unsigned>(m_poles.Cols()); }
    unsigned GetLoopCount() const override { return m_loopCount; }
    unsigned GetLoopPointCount(unsigned i) const override;
    bool IsRational() const override { return m_rational; }
    bool GetUClosed() const override { return m_periodic[kU]; }
    bool GetVClosed() const override { return m_periodic[kV]; }
    bool GetRectangleLoop() const override { return m_rectangleLoop; }
    unsigned GetUOrder() const override { return m_order[kU]; }
    unsigned GetVOrder() const override { return m_order[kV]; }
    unsigned GetVRuleCount() const override { return m_vRules; }
    unsigned GetURuleCount() const override { return m_uRules; }
    const t2DArr<Vector>& Poles() const override { return m_poles; }
    t2DArr<Vector>& Poles() override { return m_poles; }
    const t2DArr<double>& Weights() const override { return m_weights; }
    t2DArr<double>& Weights() override { return m_weights; }
    const tArr<double>& UKnots() const override { return m_knots[kU]; }
    tArr<double>& UKnots() override { return m_knots[kU]; }
    const tArr<double>& VKnots() const override { return m_knots[kV]; }
    tArr<double>& VKnots() override { return m_knots[kV]; }
    // Loop i, or null when i is not below the loop count.
    const TrimLoop* GetLoop(unsigned i) const override;
    TrimLoop* GetLoop(unsigned i) override;
    // The surface point; the evaluator is (re)built on the first call after a change. 0 or the
    // evaluation's code (2 for a null out).
    int Evaluate(double u, double v, Vector* out) override;
    int Convert(ConversionInfo* record) override;
    Vector& GetPoleCentroid(Vector& out) const override;

    virtual int PrepareUKnots() { return PrepareKnots(kU); }
    virtual int PrepareVKnots() { return PrepareKnots(kV); }
    virtual int CheckUOrder() const { return CheckOrder(kU); }
    virtual int CheckVOrder() const { return CheckOrder(kV); }
    // The knot count, then knots that decrease or are not finite (3).
    virtual int CheckUKnots() const { return CheckKnots(kU); }
    virtual int CheckVKnots() const { return CheckKnots(kV); }

    // The u closed flag (periodic or with coincident end rows); v likewise.
    bool IsUClosedAtAll() const { return m_closed[kU]; }
    bool IsVClosedAtAll() const { return m_closed[kV]; }

protected:
    enum Dir { kU = 0, kV = 1 };
    unsigned PoleCount(Dir d) const { return d == kU ? GetUPoleCount() : GetVPoleCount(); }
    // For the drawing kinds: the loop array (reordered in place, or replaced by an array of loops
    // with its capacity, which the surface then owns), the closure flags, and the changed flag.
    TrimLoop** LoopArray() { return m_loops; }
    void ReplaceLoops(TrimLoop** loops, unsigned count, unsigned capacity);
    void SetClosure(Dir d, bool periodic, bool closed) {
        m_periodic[d] = periodic;
        m_closed[d] = closed;
        m_changed = true;
    }
    void MarkChanged() { m_changed = true; }

private:
    int MakeUniformKnots(Dir d);
    int PrepareKnots(Dir d);
    int CheckOrder(Dir d) const;
    int CheckKnots(Dir d) const;
    // The first and last pole rows (u) or columns (v) are the same points.
    bool EndsCoincide(Dir d) const;
    void FreeLoops();

    t2DArr<Vector> m_poles;
    t2DArr<double> m_weights;
    tArr<double> m_knots[2];
    bool m_rational = false;
    bool m_periodic[2] = {false, false};
    bool m_closed[2] = {false, false};
    bool m_rectangleLoop = false;
    unsigned m_order[2] = {4, 4};
    unsigned m_vRules = 5, m_uRules = 5;
    TrimLoop** m_loops = nullptr;
    unsigned m_loopCount = 0, m_loopCapacity = 0;
    SurfaceEvaluator* m_evaluator = nullptr;
    bool m_changed = true;
};

// Makes the surface of a converter kind into *holder (wireframe or ACIS): 0; 2 for a null holder or
// an unknown kind; 1000 for a kind that draws no surfaces (tessellation); 1 when it could not be
// made.
int CreateSurfaceConverter(int kind, BSplineSurface** holder);
// Destroys the surface in *holder and clears it: 0; 2 for a null holder, 3 for an empty one.
int DestroySurfaceConverter(BSplineSurface** holder);

} // namespace SDA
