#include "v7/dgnlinewidths.h"

#include <coredb.h>

#include <cmath>
#include <cstring>

namespace {

// Weight w is this many steps wide.
constexpr int kMultipliers[CDgnLineWidths::kWeights] = {1,  2,  5,  7,  8,  9,  10, 11, 12, 14, 15,
                                                        16, 18, 19, 20, 21, 22, 23, 25, 26, 27, 28,
                                                        30, 31, 32, 34, 35, 36, 37, 39, 40, 41};

} // namespace

CDgnLineWidths::CDgnLineWidths() {
    LoadUnitStep();
    for (int w = 0; w < kWeights; ++w)
        m_widths[w] = m_step * kMultipliers[w];
}

void CDgnLineWidths::LoadUnitStep() {
    char ini[128] = "";
    AppGetINIFileName(AppGetCurrentApp(), ini, sizeof ini);
    dbGetPrivateProfileString("Drawing_Defaults", "$LUNAME", "in", m_unitName, sizeof m_unitName, ini);
    m_step = CString(m_unitName).CompareNoCase("mm") == 0 ? 0.1 : 0.004;
    double mm = 25.4;
    if (!AppGetLUnitValue(AppGetCurrentApp(), m_unitName, 0, &mm, nullptr) || !(mm > 0.0) || !std::isfinite(mm))
        mm = 25.4;
    m_slack = 0.005 / mm;
}

void CDgnLineWidths::SetWidth(int index, double width) {
    if (index >= 0 && index < kWeights) m_widths[index] = width;
}

double CDgnLineWidths::GetWidth(int index) const {
    return index >= 0 && index < kWeights ? m_widths[index] : m_widths[0];
}

int CDgnLineWidths::GetWeight(double width) const {
    // "Wider" under the host's tolerance and by more than the rounding of a DWG line weight, so that
    // a width equal to an entry, or that entry rounded to hundredths of a millimetre, gives that entry.
    int i = 0;
    while (i < kWeights && (DoubleVsDouble(&m_widths[i], &width) <= 0 || m_widths[i] - width <= m_slack))
        ++i;
    if (i == kWeights) return kWeights - 1;
    if (i == 0) return 0;
    // Half the gap to the entry below is compared with the width itself, not with its distance
    // from that entry.
    return (m_widths[i] - m_widths[i - 1]) / 2 < width ? i - 1 : i;
}
