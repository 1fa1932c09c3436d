// Properties of graphics beyond the seven built-in ones of graphicprops.h, which tools that copy the
// properties of one graphic onto another use: whether a graphic offers an id, its name for an id, the
// number of ids of a regen method's class, and the log of every property set. Also the drawing's
// work-plane matrix as a copy and the application variable that rescales copied text heights.
#pragma once

#include "coredb.h"

#include <string>
#include <vector>

// More built-in property ids (GraphicGetPropertyEx / GraphicSetProperty with VT_VARIANT). They are not
// in the list of GraphicPropertyMap; GraphicGetPropertyEnable tells which graphic offers them.
enum : LONG {
    HOST_PROPERTY_TEXT_JUSTIFICATION = 13, // "TextJustification" VT_I4 (TEXT_JUST_...): texts; a set lays the text out again
    HOST_PROPERTY_TEXT_HEIGHT = 15,        // "TextHeight" VT_R8, the line height (positive): texts
    // 25 to 30: "StartX", "StartY", "StartZ", "EndX", "EndY", "EndZ" VT_R8, the first and the last
    // vertex (an arc's centre): graphics with geometry; read only.
    HOST_PROPERTY_GEOMETRY_FIRST = 25,
    HOST_PROPERTY_GEOMETRY_LAST = 30,
    HOST_PROPERTY_HYPERLINK = 41, // "Hyperlink" VT_BSTR: offered by a graphic that has one, set on any
    HOST_PROPERTY_MATERIAL = 57,  // "Material" VT_BSTR: offered by a graphic that has one, set on any
    HOST_PROPERTY_STYLE = 58,     // "Style" VT_I4, the text style id (family in the high 16 bits): texts with a style
};

// The application variable (APP_TABLE_VARIABLES, int, default 0) whose non-zero value makes a copied
// text height follow the fonts' metrics.
enum { APP_VAR_RESCALE_TEXT_HEIGHT = 20936 };

extern "C" {

// Non-zero when the graphic offers property `id`: pen colour, style, width and scale and the layer (1
// to 5) for every graphic, the brush (6, 7) for closed ones (a closed polyline, a closed arc), the
// text ids for texts, 25 to 30 for graphics with geometry, 41 and 57 for one that has a value, and
// the ids of its regen method's class. The flags are accepted as the host takes them.
GX_API int GraphicGetPropertyEnable(GraphicStruct* graphic, LONG id, int flags = 3, int reserved = 0);
// The graphic's name of a property into buf (at most size - 1 characters and a NUL); answers the
// length, 0 for an id it does not know.
GX_API int GraphicGetPropertyName(GraphicStruct* graphic, int reserved, LONG id, char* buf, int size);
// The number of property ids of a regen method's class: its ids run from RegenMethodGetBaseID + 1 to
// base + this count. 0 for an unknown method or a class without properties.
GX_API LONG RegenMethodPropertyCount(AppStruct* app, LONG regenId, GraphicStruct* graphic = nullptr);
// A copy of the drawing's work plane (the caller disposes it with MatrixDispose); null without a drawing.
GX_API MatrixStruct* WorkPlaneGetMatrix(DrawingStruct* drawing);

} // extern "C"

// Every GraphicSetProperty and GraphicSetStyle call in order: the graphic, the id (58 for
// GraphicSetStyle), the value as text (VariantText's form; the style id for GraphicSetStyle) and the
// answer. Taking them (and HostResetApplication) clears the log; it holds at most
// HostSetPropertyCapacity calls (the older half goes).
struct HostSetPropertyCall {
    GraphicStruct* graphic;
    LONG id;
    std::string value;
    int answer;
};
GX_API std::vector<HostSetPropertyCall> HostTakeSetPropertyCalls();
constexpr size_t HostSetPropertyCapacity = 1u << 16;

namespace hostdb {
// The more built-in ids for graphicprops.cpp: true when `id` is one of them (then *answer is set).
bool ExtraPropertyGet(GraphicStruct* g, LONG id, VARIANT* out, int* answer);
bool ExtraPropertySet(GraphicStruct* g, LONG id, const VARIANT* value, int* answer);
void LogSetProperty(GraphicStruct* g, LONG id, const std::string& value, int answer);
} // namespace hostdb
