// The DGN line-weight table: the pen width of each weight 0-31, in steps of the drawing's unit.
#pragma once

#include <afx.h>

class CDgnLineWidths {
public:
    static constexpr int kWeights = 32;

    // The step from the host INI (LoadUnitStep), then width[w] := step x the weight's multiplier.
    CDgnLineWidths();

    // [Drawing_Defaults] "$LUNAME" of the current application's INI file (default "in"; 15
    // characters kept): a step of 0.1 for "mm" (any case), else 0.004.
    void LoadUnitStep();

    // Replaces the width of one weight; an index outside 0-31 is ignored.
    void SetWidth(int index, double width);
    // The width of weight i; entry 0 for an index outside 0-31.
    double GetWidth(int index) const;
    double GetStep() const { return m_step; }
    const char* GetUnitName() const { return m_unitName; }
    // The weight of a pen width: the first entry wider than w decides (see the source). An entry is
    // wider only by more than half a hundredth of a millimetre: widths that came through a DWG line
    // weight are rounded to hundredths, and such a width still gives the entry it was made from.
    int GetWeight(double width) const;

private:
    double m_step = 0.004;
    double m_slack = 0.005 / 25.4; // half a hundredth of a millimetre in the unit of the widths
    double m_widths[kWeights];
    char m_unitName[16] = "in";
};
