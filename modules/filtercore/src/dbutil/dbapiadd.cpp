#include "dbutil/dbapiadd.h"

#include "linestyleindex.h"

#include <wingdi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kNameBufferSize = 256;
// The drawing's default layer ("0"), which exploded graphics leave for the insert's layer.
constexpr TableEntry kDefaultLayer = 1;

// Counter of generated line-style names; shared by the whole process, never reset.
unsigned long g_lineStyleNameCounter = 0;

void NextGeneratedLineStyleName(char* buffer, int size) {
    std::snprintf(buffer, static_cast<size_t>(size), "KVAD_LTYPE_%lu", g_lineStyleNameCounter++);
}

// The parent whose by-block values a graphic takes, or null when the link may not be followed.
GraphicStruct* FollowableParent(GraphicStruct* graphic) {
    if (GraphicRecFlags(graphic) & GRAPHIC_FLAG_NO_PARENT) return nullptr;
    return GraphicRecParent(graphic);
}

LONG LayerColorOf(GraphicStruct* graphic) {
    return LayerGetColor(GraphicGetDrawing(graphic), GraphicGetLayer(graphic));
}

// Resolves a brush colour of the graphic; `own` reads that colour field (brush or background) of the
// graphic and of each parent a by-block code leads to.
LONG ResolveBrush(GraphicStruct* graphic, LONG (*own)(GraphicStruct*)) {
    while (graphic) {
        LONG colour = own(graphic);
        switch (colour) {
        case HOST_COLOR_PEN:
            return ResolvePenColor(graphic);
        case HOST_COLOR_BYBLOCK:
            graphic = FollowableParent(graphic);
            break;
        case HOST_COLOR_BYLAYER:
            return LayerColorOf(graphic);
        default:
            return colour;
        }
    }
    return HOST_COLOR_NONE;
}

// Ascent, descent and cap height of a font, a zero or placeholder id standing for the host's default
// font; false when no font results or ascent + descent is 0.
bool FontMetricsOf(TableEntry fontId, double& ascent, double& descent, double& capHeight) {
    if (fontId == 0 || FontIsDummy(fontId)) fontId = FontGetDefaultId();
    if (fontId == 0) return false;
    if (!FontGetData(FontGetHandle(nullptr), fontId, &ascent, &descent, &capHeight)) return false;
    return ascent + descent != 0.0;
}

// A new BSTR of narrow (ANSI page) text.
BSTR NarrowToBstr(const char* text) {
    int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length <= 0) return SysAllocString(u"");
    BSTR result = SysAllocStringLen(nullptr, static_cast<UINT>(length - 1));
    if (result) MultiByteToWideChar(CP_ACP, 0, text, -1, result, length);
    return result;
}

} // namespace

LONG FindLineStyleByPattern(TableStruct* lineStyles, int count, const double* dashes, double* scale) {
    if (!lineStyles || count < 0 || count > kMaxLineStyleItems || (count > 0 && !dashes)) return 0;
    return CLineStyleIndex::For(lineStyles).Find(count, dashes, scale);
}

LONG CreateLineStyle(TableStruct* lineStyles, WORD kind, int second, int count, const double* dashes,
                     const char* name) {
    char generated[64];
    const char* styleName = name;
    // The host refuses an empty name: it gets a generated one, as a missing name does.
    if (!styleName || !*styleName) {
        NextGeneratedLineStyleName(generated, sizeof generated);
        styleName = generated;
    }
    while (LineStyleGetID(lineStyles, styleName) != 0) {
        NextGeneratedLineStyleName(generated, sizeof generated);
        styleName = generated;
    }
    return LineStyleNew(lineStyles, styleName, kind, second, count, dashes);
}

void* BitmapToDib(HBITMAP bitmap, COLORREF colorA, COLORREF colorB) {
    BITMAP info{};
    if (!bitmap || GetObjectA(bitmap, sizeof info, &info) != static_cast<int>(sizeof info)) return nullptr;
    if (info.bmWidth < 0 || info.bmHeight < 0 || info.bmWidthBytes < 0) return nullptr;

    const size_t width = static_cast<size_t>(info.bmWidth), height = static_cast<size_t>(info.bmHeight);
    const size_t stride = (info.bmBitsPixel * width + 31) / 32 * 4;
    const size_t imageSize = stride * height;
    const size_t paletteSize = info.bmBitsPixel == 1 ? 2 * sizeof(RGBQUAD) : 0;
    BYTE* block = static_cast<BYTE*>(DBAPINewEx(sizeof(BITMAPINFOHEADER) + 2 * imageSize + paletteSize));
    if (!block) return nullptr;

    BITMAPINFOHEADER header{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = info.bmWidth;
    header.biHeight = info.bmHeight;
    header.biPlanes = info.bmPlanes;
    header.biBitCount = info.bmBitsPixel;
    std::memcpy(block, &header, sizeof header);

    if (paletteSize) {
        RGBQUAD palette[2] = {{GetBValue(colorB), GetGValue(colorB), GetRValue(colorB), 0},
                              {GetBValue(colorA), GetGValue(colorA), GetRValue(colorA), 0}};
        std::memcpy(block + sizeof header, palette, sizeof palette);
    }

    const size_t rowBytes = static_cast<size_t>(info.bmWidthBytes);
    const size_t bitsSize = rowBytes * height;
    BYTE* bits = static_cast<BYTE*>(DBAPINewEx(bitsSize));
    if (!bits) return block; // the header (and palette) only
    LONG received = GetBitmapBits(bitmap, static_cast<LONG>(bitsSize), bits);
    const size_t copy = std::min(rowBytes, stride);
    BYTE* rows = block + sizeof header + paletteSize;
    // The bitmap's rows run top to bottom, a DIB's bottom-up: rows are stored in reverse on purpose,
    // as copying them in the order received would turn the image upside down. The block is
    // zero-filled, so the padding of each row and any rows the bitmap did not give stay 0.
    for (size_t row = 0; row < height; ++row) {
        if ((row + 1) * rowBytes > static_cast<size_t>(std::max<LONG>(received, 0))) break;
        std::memcpy(rows + (height - 1 - row) * stride, bits + row * rowBytes, copy);
    }
    DBAPIDisposeEx(bits);
    return block;
}

LONG ResolvePenColor(GraphicStruct* graphic) {
    while (graphic) {
        LONG colour = GraphicGetPenColor(graphic);
        if (colour == HOST_COLOR_BYBLOCK) {
            graphic = FollowableParent(graphic);
            continue;
        }
        if (colour == HOST_COLOR_BYLAYER) return LayerColorOf(graphic);
        return colour;
    }
    return HOST_COLOR_NONE;
}

LONG ResolveBrushColor(GraphicStruct* graphic) {
    return ResolveBrush(graphic, GraphicGetBrushColor);
}

LONG ResolveBrushBackgroundColor(GraphicStruct* graphic) {
    return ResolveBrush(graphic, GraphicGetBrushBackgroundColor);
}

double ResolvePenWidth(GraphicStruct* graphic) {
    return GraphicGetPenWidthEx(graphic);
}

int TopAncestorIsNotKind1(GraphicStruct* graphic) {
    if (!graphic) return 1;
    while (GraphicStruct* parent = FollowableParent(graphic))
        graphic = parent;
    return GraphicRecKind(graphic) != GRAPHIC_KIND_PLAIN;
}

double GetFontDescentRatio(TableEntry fontId) {
    double ascent = 0.0, descent = 0.0, capHeight = 0.0;
    if (!FontMetricsOf(fontId, ascent, descent, capHeight)) return 0.2;
    return descent / (ascent + descent);
}

double GetFontCapHeightRatio(TableEntry fontId) {
    double ascent = 0.0, descent = 0.0, capHeight = 0.0;
    if (!FontMetricsOf(fontId, ascent, descent, capHeight)) return 2.0 / 3.0;
    return capHeight / (ascent + descent);
}

void GetDefaultTextFont(CString& font, DrawingStruct* drawing) {
    char buffer[kNameBufferSize] = {};
    if (drawing)
        if (TableStruct* variables = DrawingRecVarTable(drawing))
            TableGetStringVar(variables, DRAWING_VAR_TEXT_FONT, buffer, kNameBufferSize);
    if (!buffer[0]) {
        char iniFile[kNameBufferSize] = {};
        AppGetINIFileName(AppGetCurrentApp(), iniFile, kNameBufferSize);
        dbGetPrivateProfileString("Drawing_Defaults", "$TEXTFONT", "Times New Roman", buffer, kNameBufferSize,
                                  iniFile);
    }
    font = buffer;
}

void SetGraphicTextProperty(GraphicStruct* graphic, const char* name, const char* text) {
    if (!graphic || !name) return;
    if (text && !*text) text = nullptr;
    VARIANT value;
    VariantInit(&value);
    if (text) {
        value.vt = VT_BSTR;
        value.bstrVal = NarrowToBstr(text);
    }
    LONG id = 0;
    if (GraphicGetIDsOfNames(graphic, name, 1, 0, &id)) {
        if (text)
            RegenMethodSetProperty(AppGetCurrentApp(), GraphicRecRegenID(graphic), graphic, id, VT_VARIANT,
                                   &value, 0);
        else
            GraphicDeleteProperty(graphic, name);
    } else if (id == -1 && text) {
        GraphicAddProperty(graphic, name, &value);
    }
    VariantClear(&value);
}

void SetGraphicNumberProperty(GraphicStruct* graphic, const char* name, double number) {
    if (!graphic || !name) return;
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_R8;
    value.dblVal = number;
    LONG id = 0;
    if (GraphicGetIDsOfNames(graphic, name, 1, 0, &id))
        RegenMethodSetProperty(AppGetCurrentApp(), GraphicRecRegenID(graphic), graphic, id, VT_VARIANT,
                               &value, 0);
    else if (id == -1 && number != HUGE_VAL)
        GraphicAddProperty(graphic, name, &value);
    VariantClear(&value);
}

int GetGraphicTextStyleValue(GraphicStruct* graphic) {
    TextStyleStruct* style = graphic ? GraphicRecTextStyle(graphic) : nullptr;
    if (!style) return 0;
    LONG value = 0;
    TextStyleGetAttributes(style, 0, &value, nullptr, nullptr);
    return value;
}

int ExplodeInsert(GraphicStruct* parent, GraphicStruct* insert) {
    GraphicStruct* block = InsertGetBlockGraphic(insert);
    MatrixStruct* placement = InsertGetMatrix(insert, block);
    const MatrixStruct* own = GraphicGetMatrix(insert);
    if (own) {
        MatrixStruct* combined = MatrixMatrixMultiplyEx(own, placement);
        MatrixDispose(&placement);
        placement = combined;
    }
    const bool modelSpace = GraphicGetSpaceMode(insert) != 0;
    AppStruct* app = AppGetCurrentApp();

    // The insert's own attribute texts stand in for the block's attribute definitions, in order.
    HostPosition textPosition = 0;
    auto nextText = [&](bool first) {
        GraphicStruct* child = first ? GraphicFirst(insert, &textPosition, 0, GRAPHIC_CHILD_NORMAL)
                                     : GraphicNext(insert, &textPosition, 0, GRAPHIC_CHILD_NORMAL);
        while (child && GraphicRecKind(child) != GRAPHIC_KIND_TEXT && !GraphicTextIsAttribute(child))
            child = GraphicNext(insert, &textPosition, 0, GRAPHIC_CHILD_NORMAL);
        return child;
    };
    GraphicStruct* text = block ? nextText(true) : nullptr;

    GraphicStruct* previous = insert;
    HostPosition position = 0;
    for (GraphicStruct* child = block ? GraphicFirst(block, &position, 0, GRAPHIC_CHILD_NORMAL) : nullptr;
         child; child = GraphicNext(block, &position, 0, GRAPHIC_CHILD_NORMAL)) {
        const BYTE kind = GraphicRecKind(child);
        if (kind == GRAPHIC_KIND_HIDDEN || kind == GRAPHIC_KIND_EED) continue;

        GraphicStruct* source = child;
        bool fromInsert = false;
        if (kind == GRAPHIC_KIND_TEXT && GraphicTextIsAttribute(child)) {
            const TextRecordStruct* record = GraphicRecTextRecord(child);
            if (record && (record->attributeFlags & TEXT_ATTRIBUTE_HIDDEN)) {
                source = nullptr;
            } else {
                source = text;
                fromInsert = true;
            }
            if (text) text = nextText(false);
        }
        if (!source) continue;

        // Attribute texts of the insert already sit in its coordinates: only its own matrix applies.
        const MatrixStruct* matrix = fromInsert ? own : placement;
        GraphicStruct* copy = nullptr;
        if (modelSpace) {
            RegenCopyRequest request;
            request.matrix = placement;
            if (RegenMethodRequest(app, source, kRegenRequestCopy, &request) == -1)
                copy = GraphicCopyEx(source, matrix, nullptr, 13);
            else
                copy = request.copy;
        } else {
            copy = GraphicCopyToPaper(source, matrix, 0);
        }
        if (!copy) continue;

        GraphicSetSelected(copy, 1);
        GraphicRecSetFlags(copy, GraphicRecFlags(copy) & ~static_cast<DWORD>(GRAPHIC_FLAG_EXPLODED));
        if (GraphicGetLayer(copy) == kDefaultLayer) GraphicSetLayer(copy, GraphicGetLayer(insert));
        if (GraphicGetPenColor(copy) == HOST_COLOR_BYBLOCK)
            GraphicSetPenColor(copy, GraphicGetPenColor(insert));
        if (GraphicGetPenStyle(copy) == HOST_LINESTYLE_BYBLOCK)
            GraphicSetPenStyle(copy, GraphicGetPenStyle(insert));
        if (fromInsert) GraphicTextAttributeDispose(copy);
        if (GraphicInsert(parent, previous, copy))
            previous = copy;
        else
            GraphicDispose(&copy); // the parent refused it: do not leak the copy
    }
    MatrixDispose(&placement);
    return 1;
}

int IsLayerVisibleInViewport(DrawingStruct* drawing, GraphicStruct* viewport, const char* layerName) {
    TableEntry layer = LayerGetID(drawing, layerName);
    TableEntry set = ViewportGraphicGetLayerSet(drawing, viewport, 0);
    if (!set || !layer) return ViewportGraphicGetVisibleLayer(viewport, layerName);

    TableStruct* sets = LSTableGetHandle(drawing);
    HostPosition position = 0;
    for (TableEntry entry = TableEntryFirst(sets, &position); entry != 0;
         entry = TableEntryNext(sets, &position)) {
        if (entry != set) continue;
        const LONG* layers = static_cast<const LONG*>(TableEntryGetData(sets, entry));
        for (; layers && *layers; ++layers)
            if (*layers == layer) return 1;
        return 0;
    }
    return 0;
}
