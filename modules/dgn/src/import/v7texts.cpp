// The own V7 reader's texts and tags, multilines and raster images.
#include "import/dgnimport.h"

#include "v7/isffbasic.h"
#include "v7/isffcurve.h"
#include "v7/isffraster.h"
#include "v7/isffsettings.h"

#include "dbutil/linetype.h"
#include "model/bitmapgr.h"
#include "model/multilinegr.h"
#include "model/textgr.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// The host justification of a text.
constexpr WORD kTextJustification = 0x401;

// The host justification of a tag's justification code.
WORD TagJustification(int code) {
    switch (code) {
    case 0: return 0x101;
    case 1: return 0x201;
    case 6: return 0x102;
    case 7: return 0x202;
    case 8: return 0x802;
    case 12: return 0x104;
    case 13: return 0x204;
    case 14: return 0x804;
    default: return 0x801;
    }
}

// A tag's value as text: a string as it is, an integer as "%d", a floating value as "%g" (in the C
// convention, whatever the locale), any other type empty.
CString TagText(const CIsffTag& tag) {
    char text[64];
    switch (tag.GetValueType()) {
    case 1: return tag.GetStringValue();
    case 3: return CString(text, static_cast<int>(std::to_chars(text, text + sizeof text, tag.GetIntValue()).ptr - text));
    case 4: {
        const auto end = std::to_chars(text, text + sizeof text, tag.GetDoubleValue(), std::chars_format::general, 6).ptr;
        return CString(text, static_cast<int>(end - text));
    }
    default: return CString();
    }
}

// String, font, placement (turned, then moved to `at`) and sizes of a text or tag. Sizes stored
// negative are taken by their size: the host lays out no text of a negative height.
void LayOut(CText3D& text, const CString& string, const CString& font, const CHMatrix& rotation, const CVertex& at,
            double height, double width) {
    text.SetText(string);
    text.SetFontName(font);
    CHMatrix placement = rotation;
    placement.Translate(CHVertex(at));
    text.SetMatrix(placement);
    text.SetCharacterHeight(std::fabs(height));
    text.SetWidth(std::fabs(width));
}

// Bits 3-7 of the raster flags.
constexpr int kBitonal = 1;
constexpr int kBytePerPixel = 2;

} // namespace

// ---- texts and tags -----------------------------------------------------------------------------

int CDgnImport::ConvertText(CRecHeader& element, CCommonGr*& object) {
    const auto& source = static_cast<const CIsffText&>(element);
    auto text = std::make_unique<CText3D>(V7DefaultPen());
    ApplySymbology(source, *text);
    text->SetJustification(kTextJustification);
    LayOut(*text, source.GetText(), GetFontName(source.GetFontNumber()), source.GetRotation(), source.GetOrigin(),
           source.GetHeightMultiplier(), source.GetCharCount() * source.GetLengthMultiplier());
    object = text.release();
    return 1;
}

int CDgnImport::ConvertTag(CRecHeader& element, CCommonGr*& object) {
    const auto& tag = static_cast<const CIsffTag&>(element);
    if (!tag.IsVisible()) return 0;
    auto attribute = std::make_unique<CAttdef3D>(V7DefaultPen());
    ApplySymbology(tag, *attribute);
    // Every set of the tag's id is searched; the last one that defines the tag names it.
    const CArray<CRecHeader*, CRecHeader*>& sets = GetTagSets();
    for (INT_PTR s = 0; s < sets.GetSize(); ++s) {
        const auto* set = dynamic_cast<const CIsffTagSet*>(sets[s]);
        if (!set || set->GetSetId() != tag.GetSetId()) continue;
        for (int i = 0; i < set->GetTagCount(); ++i) {
            const TagDefinition& definition = set->GetTagDefinition(i);
            if (definition.m_tagId != tag.GetTagId()) continue;
            attribute->SetTagName(definition.m_name);
            attribute->SetPrompt(definition.m_prompt);
            break;
        }
    }
    attribute->SetJustification(TagJustification(tag.GetJustification()));
    const CString value = TagText(tag);
    // The point the origin's record names, else the one the tag's range gives, plus the offset.
    const CVertex at = (m_targets ? TagOrigin(tag, *m_targets) : CVertex()) + tag.GetOffset();
    LayOut(*attribute, value, GetFontName(tag.GetFontNumber()), tag.GetRotation(), at, tag.GetHeightMultiplier(),
           value.GetLength() * tag.GetLengthMultiplier());
    object = attribute.release();
    return 1;
}

// ---- multilines ---------------------------------------------------------------------------------

int CDgnImport::ConvertMultiLine(CRecHeader& element, CCommonGr*& object) {
    const auto& source = static_cast<const CIsffMultiLine&>(element);
    auto multiline = std::make_unique<CMultiLine3D>(V7DefaultProperties());
    ApplySymbology(source, multiline->GetBrushedProperties());
    for (int i = 0; i < source.GetPointCount(); ++i)
        multiline->AddVertex(CVertex3D(m_targets ? m_targets->MultiLinePoint(source, i) : source.GetPoint(i)));

    const int lines = source.GetLineCount();
    multiline->SetLineCount(lines);
    for (int i = 0; i < lines; ++i) {
        multiline->SetLineOffset(i, source.GetLineOffset(i));
        multiline->SetLineColor(i, GetRgbColor(source.GetLineColor(i)));
        multiline->SetLineStyle(i, GetDgnLineStyleName(source.GetLineStyle(i)));
        multiline->SetLineWidth(i, PenWidth(source.GetLineWeight(i)));
    }

    multiline->SetStartCapLineFlag(source.IsOriginCapLine());
    multiline->SetStartCapOuterArcFlag(source.IsOriginCapOutArc());
    multiline->SetStartCapInnerArcFlag(source.IsOriginCapInArc());
    multiline->SetStartCapColor(GetRgbColor(source.GetOriginCapColor()));
    multiline->SetStartCapStyle(GetDgnLineStyleName(source.GetOriginCapStyle()));
    multiline->SetStartCapWidth(PenWidth(source.GetOriginCapWeight()));
    multiline->SetStartCapAngle(source.GetOriginCapAngle());
    multiline->SetStartCapWeight(-2);

    multiline->SetEndCapLineFlag(source.IsEndCapLine());
    multiline->SetEndCapOuterArcFlag(source.IsEndCapOutArc());
    multiline->SetEndCapInnerArcFlag(source.IsEndCapInArc());
    multiline->SetEndCapColor(GetRgbColor(source.GetEndCapColor()));
    multiline->SetEndCapStyle(GetDgnLineStyleName(source.GetEndCapStyle()));
    multiline->SetEndCapWidth(PenWidth(source.GetEndCapWeight()));
    multiline->SetEndCapAngle(source.GetEndCapAngle());
    multiline->SetEndCapWeight(-2);

    multiline->SetJointsFlag(source.IsJointLine());
    multiline->SetJointColor(GetRgbColor(source.GetJointColor()));
    multiline->SetJointStyle(GetDgnLineStyleName(source.GetJointStyle()));
    multiline->SetJointWidth(PenWidth(source.GetJointWeight()));

    CFillerGr& brush = multiline->GetBrushedProperties().GetBrush();
    brush.SetName(source.IsFilled() ? GetSolidBrushName() : GetNoBrushName());
    brush.SetColor(GetRgbColor(source.GetFillColor() & 0xFF));
    multiline->SetClosed(source.IsClosed() ? 1 : 0, 0);
    multiline->SetMode(0);
    object = multiline.release();
    return 1;
}

// ---- raster images ------------------------------------------------------------------------------

int CDgnImport::ConvertRaster(CRecHeader& element, CCommonGr*& object) {
    auto& header = static_cast<CIsffRasterHeader&>(element);
    const int width = header.GetWidth(), height = header.GetHeight();
    if (height == 0) return 0;
    const int format = header.GetFormat();
    if (format != kBitonal && format != kBytePerPixel) return 0;
    // Fewer rows than the height give nothing: known before the image is made, so a header
    // claiming a large image costs nothing without its rows. The rows are then read on their own.
    if (Cursor().CountAhead(88, height) < height) return 0;

    auto bitmap = std::make_unique<CBitmap3D>();
    const double pixel = header.GetPixelSize();
    const CVertex corner = header.GetOrigin() + CVertex(0.0, -height * pixel, 0.0);
    bitmap->SetCorner1(corner);
    bitmap->SetCorner2(corner + CVertex(width * pixel, height * pixel, 0.0));
    CDgnPaletteEx& palette = GetPalette();
    const bool transparent = header.IsBackgroundTransparent() != 0;
    if (format == kBitonal) {
        bitmap->CreateDib(width, height, 1);
        bitmap->SetPaletteEntry(0, transparent ? GetBackgroundColor() : palette.GetColor(header.GetBackgroundColor()));
        bitmap->SetPaletteEntry(1, palette.GetColor(header.GetForegroundColor()));
    } else {
        // A pixel byte is a palette index plus one: entry 0 is black.
        bitmap->CreateDib(width, height, 8);
        const COLORREF background = palette.GetColor(header.GetBackgroundColor());
        const int colours = palette.GetColorCount();
        for (int i = 0; i < 256; ++i) {
            COLORREF colour = i > 0 && i - 1 < colours ? palette.GetColor(i - 1) : 0;
            if (transparent && colour == background) colour = GetBackgroundColor();
            bitmap->SetPaletteEntry(i, colour);
        }
    }

    // The rows follow the header, the top row first: row r becomes bitmap row height - 1 - r. A
    // row shorter than the image is padded with zeros.
    const size_t rowBytes = format == kBitonal ? (static_cast<size_t>(width) + 7) / 8 : static_cast<size_t>(width);
    m_rasterRow.assign(rowBytes + (rowBytes & 1), 0);
    for (int n = 0; n < height; ++n) {
        auto& row = static_cast<CIsffRasterData&>(*Cursor().Next()->GetElement());
        if (row.GetRow() >= height) return 0;
        const TArray<unsigned char>& data = row.GetData();
        const size_t count = std::min(rowBytes, static_cast<size_t>(data.GetSize()));
        std::fill(m_rasterRow.begin(), m_rasterRow.end(), 0);
        if (count > 0) std::memcpy(m_rasterRow.data(), data.GetData(), count);
        bitmap->SetRow(height - 1 - row.GetRow(), m_rasterRow.data(), 2);
    }
    object = bitmap.release();
    return 1;
}
