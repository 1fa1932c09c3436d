// CArrow3D: filled arrowheads at the ends of a line, built as one closed outline.
#pragma once

#include "model/polylinegr.h"

class CArrow3D : public CPolyLine3D {
    DECLARE_DYNAMIC(CArrow3D)

public:
    // No vertices; arrowheads at the ends whose flags are set; with `fit` set an arrowhead reaches
    // back along the line as far as its size allows.
    CArrow3D(const CBrushedPropertyGr& properties, int startArrow, int endArrow, int fit = 0);
    ~CArrow3D() override;

    // The polyline part and the three flags.
    void Assign(const CCommonGr& source) override;
    CCommonGr* CreateDefault() const override;

    // Builds the arrowheads of a line into this outline: closes it and fills it with the drawing's
    // solid brush; a curve or arc is first turned into its outline, a polyline lends its pen colour.
    // Each head has its tip at an end of the line and points back along it, `size` long and `angle`
    // (radians) wide. A line of fewer than two vertices gets no head.
    void Build(CCommonGr& source, double size, double angle);
    // Appends one head: the tip (pen-up), the two barbs `angle` apart around the direction towards
    // `towards`, and the tip again.
    void AddArrowhead(const CVertex& tip, const CVertex& towards, double size, double angle);

    int HasStartArrow() const { return m_startArrow; }
    int HasEndArrow() const { return m_endArrow; }
    int IsFitted() const { return m_fit; }

private:
    CArrow3D(const CArrow3D&) = delete;
    CArrow3D& operator=(const CArrow3D&) = delete;

    // The head at vertex `tip` of `line`, its base found stepping by `step` (+1 or -1).
    void AddEndArrowhead(const CPolyLine3D& line, int tip, int step, double size, double angle);

    int m_startArrow;
    int m_endArrow;
    int m_fit;
};
