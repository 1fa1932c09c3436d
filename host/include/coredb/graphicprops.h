// Named properties of graphics by ID (built-in ones over the graphic record, those of the regen
// method's schema, those added by name), attribute tags of texts, and the geometry calls that measure
// or place one graphic; coredb's loader of libraries by file name.
#pragma once

#include "coredb.h"

// Host property types: a VARTYPE, with one of these bits for an array.
constexpr WORD HOST_PROPERTY_ARRAY_VALUE = 0x1000; // a property of free type that holds an array now
constexpr WORD HOST_PROPERTY_ARRAY = 0x2000;       // a property whose schema type is an array

// The built-in properties every graphic answers, over its record. GraphicGetIDsOfNames finds their
// names after those of the schema.
enum : LONG {
    HOST_PROPERTY_PEN_COLOR = 1,   // "PenColor" VT_I4
    HOST_PROPERTY_PEN_STYLE = 2,   // "PenStyle" VT_I4 (line-style ID)
    HOST_PROPERTY_PEN_WIDTH = 3,   // "PenWidth" VT_R8
    HOST_PROPERTY_PEN_SCALE = 4,   // "PenScale" VT_R8
    HOST_PROPERTY_LAYER = 5,       // "Layer" VT_BSTR (the layer's name; set by name or by id)
    HOST_PROPERTY_BRUSH_STYLE = 6, // "BrushStyle" VT_I4
    HOST_PROPERTY_BRUSH_COLOR = 7, // "BrushColor" VT_I4
    HOST_PROPERTY_BUILTIN_COUNT = 7,
};

extern "C" {

// ---- properties by ID ---------------------------------------------------------------------------
// Non-zero for the ID of a built-in property.
GX_API int IsGraphicBuiltInProperty(LONG id);
// The number of properties of a graphic: the built-in ones, those of its regen method's schema, then
// those added to it.
GX_API int GraphicPropertyCount(GraphicStruct* graphic);
// Fills at most `capacity` IDs in the order of GraphicPropertyCount; answers how many were written.
GX_API int GraphicPropertyMap(GraphicStruct* graphic, LONG* ids, int capacity);
// The name of a property into buf (at most size - 1 characters and a NUL); answers its length, 0 for
// an ID the graphic does not have.
GX_API int GraphicPropertyName(GraphicStruct* graphic, LONG id, char* buf, int size, int reserved = 0);
// The type of a property: a VARTYPE; HOST_PROPERTY_ARRAY | element type for an array schema type,
// HOST_PROPERTY_ARRAY_VALUE | element type for a free-typed property holding an array. A free-typed
// property answers its value's type (VT_EMPTY without one); an unknown ID answers VT_EMPTY.
GX_API WORD GraphicPropertyType(GraphicStruct* graphic, LONG id, int reserved = 1);
// Reads a property into *out (a VARIANT the caller clears) when `type` is VT_VARIANT; non-zero when
// the property has a value, otherwise *out is left as it was.
GX_API int GraphicGetPropertyEx(GraphicStruct* graphic, LONG id, int reserved1, VARTYPE type, VARIANT* out,
                                int reserved2 = 0, int reserved3 = 0);
// What a property of the graphic's regen-method schema reads while the graphic holds no value of it
// (the class's default: a number or flag as its class draws it, a property of free type as a number,
// an empty text or array) into *out, a VARIANT the caller clears; non-zero for a schema property,
// otherwise *out is left as it was.
GX_API int GraphicPropertyDefault(GraphicStruct* graphic, LONG id, VARIANT* out);
// Whether GraphicSetProperty would take a VARIANT value, without setting it: a built-in property
// checks the value (a layer the graphic's drawing has, a number where one is wanted); any other
// property answers non-zero, its setter deciding.
GX_API int GraphicPropertyTakes(GraphicStruct* graphic, LONG id, const VARIANT* value);
// Sets a property from a value of `type` in the layouts of RegenMethodSetProperty (VT_VARIANT: a
// VARIANT), converted to the property's type; non-zero on success.
GX_API int GraphicSetProperty(GraphicStruct* graphic, LONG id, VARTYPE type, const void* value,
                              int reserved = 0);
// Three new arrays in the order of GraphicPropertyCount: IDs (VT_I4), names (VT_BSTR) and types
// (VT_VARIANT holding VT_I2 host types); answers their length. 0 and the outputs null for a graphic
// without properties or failed memory. The caller destroys the arrays.
GX_API int GraphicEnumerateProperties(GraphicStruct* graphic, SAFEARRAY** ids, SAFEARRAY** names,
                                      SAFEARRAY** types, int reserved = 7);
// Looks a name up (case-insensitive) in the schema of a regen method for a graphic: non-zero and
// *id set when found, else *id = -1.
GX_API int RegenMethodGetIDsOfNames(AppStruct* app, LONG regenId, GraphicStruct* graphic, const char* name,
                                    int count, int reserved, LONG* id);
// Opens the host's property dialog for a graphic. The stand-in shows none: it records the request
// (HostEditPropertiesCalls).
GX_API void GraphicEditProperties(GraphicStruct* graphic);

// ---- attributes ---------------------------------------------------------------------------------
// The tag of an attribute text: with a null buf its length; else at most size - 1 characters and a
// NUL, answering the number written. 0 for a graphic that is no attribute.
GX_API int GraphicTextGetAttribute(GraphicStruct* text, int reserved1, char* buf, int size, int reserved2 = 0,
                                   int reserved3 = 0);

// ---- geometry -----------------------------------------------------------------------------------
// The whole height of a text (TextGetH without matrix).
GX_API double GraphicGetTextHeight(GraphicStruct* graphic, int reserved = 0);
// Rows (M) and columns (N) of a mesh; non-zero for a mesh graphic.
GX_API int MeshGetDimensions(GraphicStruct* graphic, LONG* m, LONG* n);
// Puts the graphic onto a work plane: its coordinate system becomes `plane`. *applied receives a new
// copy of the matrix the graphic now has (the caller disposes it). Non-zero on success.
GX_API int GraphicPlaceToWorkPlane(GraphicStruct* graphic, const MatrixStruct* plane, int reserved,
                                   MatrixStruct** applied);
// The distance from `point` to one graphic seen through its own matrix: the segments of a graphic's
// vertex list (with the closing one of a closed graphic) or an arc. Fills `closestPoint`, makes
// `closestPart` (a free graphic of the caller) the closest segment as a two-vertex polyline or a copy
// of the arc, and *index the segment's number (0 for an arc). A graphic with nothing to measure
// answers `limit` and leaves the outputs unchanged.
// Given a view matrix or a viewport, it picks (coredb/picking.h): the graphic and what it holds are
// measured in the view plane through their world frames and `viewMatrix`, `flags` admits segments,
// arcs, texts and block contents (PICK_...), `closestPart` gets the part hit in world coordinates and
// *index the handle (HostHandleToI4) of the graphic hit. Given a walk cursor (0 to start) it answers,
// one call at a time, each graphic under `graphic` within `limit`, and a negative distance at the end.
GX_API double GraphicGetDistanceEx(GraphicStruct* graphic, HostPosition* walk, const VertexStruct* point,
                                   const MatrixStruct* viewMatrix, VertexStruct* closestPoint,
                                   GraphicStruct* closestPart, LONG* index, double limit, int flags, int reserved3,
                                   int reserved4, ViewportStruct* viewport);

// ---- libraries ----------------------------------------------------------------------------------
// Loads a library of the host by file name (LoadLibraryA's search); null when it does not load.
GX_API HMODULE LoadLibraryCWD(const char* name);

} // extern "C"
