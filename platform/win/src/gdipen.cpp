// Pens and brushes: creation and the dash patterns of the pen styles.
#include "gdiobject.h"

#include <algorithm>

using namespace gx::detail;

namespace {

// The pattern of a dash style in units of `unit` (a cosmetic pen's pixel, a geometric pen's width):
// on, off ... Solid and null pens have none.
std::vector<double> StylePattern(UINT style, bool geometric, double unit) {
    std::vector<double> pattern;
    switch (style) {
    case PS_DASH:
        pattern = geometric ? std::vector<double>{3, 1} : std::vector<double>{18, 6};
        break;
    case PS_DOT:
        pattern = geometric ? std::vector<double>{1, 1} : std::vector<double>{3, 3};
        break;
    case PS_DASHDOT:
        pattern = geometric ? std::vector<double>{3, 1, 1, 1} : std::vector<double>{9, 6, 3, 6};
        break;
    case PS_DASHDOTDOT:
        pattern = geometric ? std::vector<double>{3, 1, 1, 1, 1, 1} : std::vector<double>{9, 3, 3, 3, 3, 3};
        break;
    default:
        break;
    }
    // A geometric dashed pen 5 wide turns {3, 1} into {15, 5}; cosmetic pens pass a unit of 1 and
    // keep the lengths of the table.
    for (double& length : pattern)
        length *= unit;
    return pattern;
}

// Accepts PS_SOLID (0) up to PS_NULL (5). PS_USERSTYLE lies above that range, so ExtCreatePen
// admits it by a test of its own and CreatePen refuses it.
bool KnownStyle(UINT style) {
    return style <= PS_NULL;
}

HPEN RegisterPen(std::unique_ptr<GdiPen> pen) {
    return GdiRegister<HPEN>(std::move(pen));
}

} // namespace

HPEN CreatePen(int iStyle, int cWidth, COLORREF color) {
    const UINT style = static_cast<UINT>(iStyle);
    if (iStyle < 0 || !KnownStyle(style) || cWidth < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto pen = std::make_unique<GdiPen>(OBJ_PEN);
    pen->style = style;
    // Drops the high byte of the COLORREF, leaving plain red, green and blue.
    pen->color = color & 0xFFFFFF;
    // Widths 0 and 1 both take the cosmetic branch. A null pen goes there at any width, or it
    // would turn into a visible solid one.
    if (cWidth > 1 && style != PS_NULL) {
        // A wide pen is geometric and solid, with round ends and joins.
        pen->geometric = true;
        pen->width = cWidth;
        pen->style = PS_SOLID;
    } else {
        pen->dashes = StylePattern(style, false, 1);
    }
    return RegisterPen(std::move(pen));
}

HPEN ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH* plbrush, DWORD cStyle, const DWORD* pstyle) {
    const DWORD type = iPenStyle & PS_TYPE_MASK;
    const UINT style = iPenStyle & PS_STYLE_MASK;
    const UINT endCap = iPenStyle & PS_ENDCAP_MASK;
    const UINT join = iPenStyle & PS_JOIN_MASK;
    const bool geometric = type == PS_GEOMETRIC;
    // A bit outside the four masks refuses the pen, and so does a cap or join value above the
    // highest named one, so the fields stored below hold known values.
    const bool known = (type == PS_COSMETIC || geometric) && (KnownStyle(style) || style == PS_USERSTYLE) &&
                       (iPenStyle & ~(PS_TYPE_MASK | PS_STYLE_MASK | PS_ENDCAP_MASK | PS_JOIN_MASK)) == 0 &&
                       endCap <= PS_ENDCAP_FLAT && join <= PS_JOIN_MITER;
    // A user style needs 1 to 16 lengths; any other style must come with neither a count nor a
    // pointer.
    const bool styleArray =
        style == PS_USERSTYLE ? (cStyle >= 1 && cStyle <= 16 && pstyle) : (cStyle == 0 && !pstyle);
    // A cosmetic pen must be exactly 1 wide. A geometric width of 0 passes here and is raised to 1
    // below.
    if (!known || !styleArray || !plbrush || plbrush->lbStyle != BS_SOLID || (!geometric && cWidth != 1)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto pen = std::make_unique<GdiPen>(OBJ_EXTPEN);
    pen->style = style;
    pen->geometric = geometric;
    pen->width = geometric ? std::max<double>(cWidth, 1) : 1;
    pen->color = plbrush->lbColor & 0xFFFFFF;
    pen->endCap = endCap;
    pen->join = join;
    if (style == PS_USERSTYLE) {
        // User lengths are kept as given, not multiplied by the width. {5, 2, 1} ends up as {5, 2,
        // 1, 5, 2, 1}, where the second 5 is a gap.
        pen->dashes.assign(pstyle, pstyle + cStyle);
        // A pattern whose lengths are all zero would never advance along a line. Single zeros
        // among other lengths are accepted.
        if (std::all_of(pen->dashes.begin(), pen->dashes.end(), [](double d) { return d == 0; })) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        // An odd count runs twice, on and off swapping the second time.
        if (cStyle % 2 != 0) pen->dashes.insert(pen->dashes.end(), pstyle, pstyle + cStyle);
    } else {
        pen->dashes = StylePattern(style, geometric, pen->width);
    }
    return RegisterPen(std::move(pen));
}

HBRUSH CreateSolidBrush(COLORREF color) {
    auto brush = std::make_unique<GdiBrush>();
    brush->style = BS_SOLID;
    brush->color = color & 0xFFFFFF;
    return GdiRegister<HBRUSH>(std::move(brush));
}

HBRUSH CreateHatchBrush(int iHatch, COLORREF color) {
    // Both ends of the range are valid hatches, and the stored value is the HS_ constant itself.
    if (iHatch < HS_HORIZONTAL || iHatch > HS_DIAGCROSS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto brush = std::make_unique<GdiBrush>();
    brush->style = BS_HATCHED;
    brush->color = color & 0xFFFFFF;
    brush->hatch = iHatch;
    return GdiRegister<HBRUSH>(std::move(brush));
}
