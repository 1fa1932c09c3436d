// OdCmColor: an entity's colour: by layer, by block, an index of the drawing's palette (1..255), or
// red, green and blue of its own.
#pragma once

#include "dwgobj/base.h"

namespace OdCmEntityColor {
enum ColorMethod : OdUInt8 {
    kByLayer = 0xC0,
    kByBlock = 0xC1,
    kByColor = 0xC2,  // red, green and blue
    kByACI = 0xC3,    // an index of the palette
};
// The palette indices that stand for the two methods without a colour of their own.
enum : OdUInt16 { kACIbyBlock = 0, kACIbyLayer = 256 };
} // namespace OdCmEntityColor

class DWGOBJ_API OdCmColor {
public:
    // By layer.
    OdCmColor() = default;
    explicit OdCmColor(OdCmEntityColor::ColorMethod method);

    OdCmEntityColor::ColorMethod colorMethod() const { return static_cast<OdCmEntityColor::ColorMethod>(m_value >> 24); }
    // A method without its value (by colour: black; by index: index 7).
    void setColorMethod(OdCmEntityColor::ColorMethod method);
    bool isByLayer() const { return colorMethod() == OdCmEntityColor::kByLayer; }
    bool isByBlock() const { return colorMethod() == OdCmEntityColor::kByBlock; }
    bool isByColor() const { return colorMethod() == OdCmEntityColor::kByColor; }
    bool isByACI() const { return colorMethod() == OdCmEntityColor::kByACI; }

    // The palette index: 256 by layer, 0 by block, the index by index; by colour the palette's entry
    // nearest to the colour.
    OdUInt16 colorIndex() const;
    // 0 makes the colour by block, 256 by layer, 1..255 an index (another value: by layer).
    void setColorIndex(OdUInt16 index);

    // Red, green and blue: by colour its own, by index the palette's; by layer and by block 0.
    OdUInt8 red() const;
    OdUInt8 green() const;
    OdUInt8 blue() const;
    // Each makes the colour by colour (from the colour's red, green and blue as they are).
    void setRGB(OdUInt8 red, OdUInt8 green, OdUInt8 blue);
    void setRed(OdUInt8 red);
    void setGreen(OdUInt8 green);
    void setBlue(OdUInt8 blue);

    // The method in the top byte, then red, green and blue (by index: the index in the low bits).
    OdUInt32 color() const { return m_value; }
    void setColor(OdUInt32 value);

    bool operator==(const OdCmColor& other) const { return m_value == other.m_value; }
    bool operator!=(const OdCmColor& other) const { return m_value != other.m_value; }

private:
    OdUInt32 m_value = OdUInt32{OdCmEntityColor::kByLayer} << 24;
};
