// Entity colours over the toolkit's palette.
#include "dwgobj/cmcolor.h"

#include "dwgdb/dwgdb.h"

namespace {

// Puts the method in the top byte of the 32-bit value and leaves the low 24 bits for the payload,
// an RGB triple or a palette index, which callers OR in.
constexpr OdUInt32 Method(OdCmEntityColor::ColorMethod method) {
    return OdUInt32{method} << 24;
}

} // namespace

OdCmColor::OdCmColor(OdCmEntityColor::ColorMethod method) {
    setColorMethod(method);
}

void OdCmColor::setColorMethod(OdCmEntityColor::ColorMethod method) {
    switch (method) {
    // A by-index colour needs an index, so 7 stands in until setColorIndex gives another.
    case OdCmEntityColor::kByACI: m_value = Method(method) | 7; break;
    case OdCmEntityColor::kByColor:
    case OdCmEntityColor::kByBlock: m_value = Method(method); break;
    default: m_value = Method(OdCmEntityColor::kByLayer); break;
    }
}

void OdCmColor::setColor(OdUInt32 value) {
    switch (value >> 24) {
    case OdCmEntityColor::kByColor: m_value = value; break;
    // Sixteen bits are kept so that an index past 255 is still seen as out of range: 300 reaches
    // setColorIndex as 300 and becomes by-layer, where an 8-bit mask would turn it into 44.
    case OdCmEntityColor::kByACI: setColorIndex(static_cast<OdUInt16>(value & 0xFFFF)); break;
    case OdCmEntityColor::kByBlock: m_value = Method(OdCmEntityColor::kByBlock); break;
    default: m_value = Method(OdCmEntityColor::kByLayer); break;
    }
}

OdUInt16 OdCmColor::colorIndex() const {
    switch (colorMethod()) {
    case OdCmEntityColor::kByBlock: return OdCmEntityColor::kACIbyBlock;
    case OdCmEntityColor::kByACI: return static_cast<OdUInt16>(m_value & 0xFF);
    case OdCmEntityColor::kByColor: {
        // The nearest entry of the palette (1..255) by the distance of the three values.
        const TkPaletteEntry* palette = TkColorPalette();
        OdUInt16 best = 7;
        long bestDistance = -1;
        for (OdUInt16 i = 1; i < 256; ++i) {
            const long dr = long(palette[i].red) - red(), dg = long(palette[i].green) - green(),
                       db = long(palette[i].blue) - blue();
            const long d = dr * dr + dg * dg + db * db;
            // The comparison is strict, so of two equally near entries the lower index wins.
            if (bestDistance < 0 || d < bestDistance) {
                best = i;
                bestDistance = d;
            }
        }
        return best;
    }
    default: return OdCmEntityColor::kACIbyLayer;
    }
}

// An index that is neither the by-block one nor in 1..255 gives by-layer, so the method always
// agrees with the index.
void OdCmColor::setColorIndex(OdUInt16 index) {
    if (index == OdCmEntityColor::kACIbyBlock)
        m_value = Method(OdCmEntityColor::kByBlock);
    else if (index >= 1 && index <= 255)
        m_value = Method(OdCmEntityColor::kByACI) | index;
    else
        m_value = Method(OdCmEntityColor::kByLayer);
}

OdUInt8 OdCmColor::red() const {
    // The narrowing cast drops the method byte, which the shift leaves above the red value.
    if (isByColor()) return static_cast<OdUInt8>(m_value >> 16);
    return isByACI() ? TkColorPalette()[m_value & 0xFF].red : 0;
}

OdUInt8 OdCmColor::green() const {
    if (isByColor()) return static_cast<OdUInt8>(m_value >> 8);
    return isByACI() ? TkColorPalette()[m_value & 0xFF].green : 0;
}

OdUInt8 OdCmColor::blue() const {
    if (isByColor()) return static_cast<OdUInt8>(m_value);
    return isByACI() ? TkColorPalette()[m_value & 0xFF].blue : 0;
}

void OdCmColor::setRGB(OdUInt8 r, OdUInt8 g, OdUInt8 b) {
    m_value = Method(OdCmEntityColor::kByColor) | OdUInt32{r} << 16 | OdUInt32{g} << 8 | b;
}

// The other two values come from the getters, so a palette colour turns into a true colour with
// its palette green and blue; by-layer and by-block supply 0 for both.
void OdCmColor::setRed(OdUInt8 r) {
    setRGB(r, green(), blue());
}

void OdCmColor::setGreen(OdUInt8 g) {
    setRGB(red(), g, blue());
}

void OdCmColor::setBlue(OdUInt8 b) {
    setRGB(red(), green(), b);
}
