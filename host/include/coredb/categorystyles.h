// The drawing's styles by category: a second view of the property-style store (the property trees
// of DrawingGetPropertyTrees). Every kind of tree is one category (an id, a name, the regen method
// its styles belong to, the space kind it is offered in, a dummy flag); each style of the category is
// one tree of that kind, with a style id (1, 2, ... per kind, kept for the tree's life), its entry
// name, an internal name and the named properties of its tree's first child. A style key names one
// style: category id in the high 16 bits, style id in the low 16 bits; a key whose low word is 0
// names none. The style requests (180, 212, 220) that palettes send, the drawing's state word, and
// the regen-method availability test sit here too.
#pragma once

#include "coredb.h"

#include <oaidl.h>

// The drawing table that DrawingGetTableEx answers for 35: the style store itself (the property
// trees). Its notifications 1 (a style was added), 3 (a style is to go: the host removes it) and 5
// (a style was renamed) are answered by the host; each names the style by its key in argument 2.
enum { DRAWING_TABLE_STYLES = 35 };
enum : int {
    STYLE_NOTIFY_ADDED = 1,
    STYLE_NOTIFY_DELETED = 3,
    STYLE_NOTIFY_RENAMED = 5,
};

// Bits of a drawing record's state word (DrawingRecStateWord), each over a named field.
enum : DWORD {
    DRAWING_STATE_EDIT_CONTENT = 0x0010, // an edit content is open (kvDrawingECAdd...)
    DRAWING_STATE_RELOADED = 0x0100,     // the drawing was read anew: palettes rebuild on activation
};

// Style requests (DrawingStyleRequest) and their blocks (32-bit fields).
enum : int {
    STYLE_REQUEST_SPACE_KIND = 180,    // StyleSpaceKindRequest
    STYLE_REQUEST_PROFILE = 212,       // StyleProfileRequest
    STYLE_REQUEST_NEW_STYLE = 220,     // StyleNewStyleRequest
};
// 180: in which space kind is a category offered? The host writes the category's space kind into
// `answer` (preset -1 by the sender) when the category has one. Space kinds: 1 paper space (a
// nonzero space mode), 2 model space.
struct StyleSpaceKindRequest {
    INT32 what;      // 3
    INT32 spaceKind; // the sender's
    INT32 answer;    // -1 in, the category's space kind out (left when it has none)
    INT32 category;
};
// 212: has the style an editable profile? Answered 1 with answer kind 3 and the block (an entry of the
// drawing's block table) that holds the profile; 0 otherwise (the block left alone).
struct StyleProfileRequest {
    INT32 drawing; // the drawing's handle (HostHandleToI4)
    INT32 key;
    INT32 answerKind; // out: 3 the answer names an editable block
    INT32 block;      // out: the block id
};
inline constexpr INT32 kStyleProfileAnswerBlock = 3;
// 220: a style was just made from its category (no source style): does it start by editing its
// profile? Answers 1 or 0.
struct StyleNewStyleRequest {
    INT32 key;
    INT32 reserved; // 0
    INT32 drawing;  // the drawing's handle (HostHandleToI4)
};

extern "C" {

// ---- categories ---------------------------------------------------------------------------------
// The categories of a drawing in id order: the categories the host defines (HostSetStyleCategory)
// and one for every other kind of tree the drawing holds. `cookie` is the caller's (0 to start); each
// call answers the next category's id and name (the text-buffer convention) and non-zero, 0 at the
// end. The last value is accepted as the host takes it.
GX_API int DrawingEnumCategoryInfo(DrawingStruct* drawing, LONG* cookie, LONG* category, char* name, int size,
                                   int reserved = 0);
// The number of styles of a category (hidden ones included) and the regen method its styles belong
// to (0: none). The reserved values are accepted as the host takes them. Non-zero for a category of
// the drawing; 0 (outputs 0) otherwise.
GX_API int DrawingGetCategoryInfo(DrawingStruct* drawing, LONG category, LONG* styleCount, void* reserved1,
                                  LONG* regenMethod, void* reserved2 = nullptr, void* reserved3 = nullptr,
                                  void* reserved4 = nullptr, void* reserved5 = nullptr, void* reserved6 = nullptr,
                                  void* reserved7 = nullptr, void* reserved8 = nullptr, void* reserved9 = nullptr,
                                  int size = 16);
// Non-zero when the regen method's graphic class is not available: a method no registered class has
// (a category whose class is missing or marked dummy has such a method). Method 0 (no class) is
// available. The other values are accepted as the host takes them.
GX_API int IsRegenMethodDummy(int reserved, LONG regenMethod, int flag = 1);

// ---- styles of a category -------------------------------------------------------------------------
// The styles of a category in the store's order, without those whose name begins with the byte 2
// (hidden working entries). `cookie` as for DrawingEnumCategoryInfo; each call answers the style id
// and its name and non-zero, 0 at the end.
GX_API int DrawingEnumStyleInfo(DrawingStruct* drawing, LONG category, LONG* cookie, int reserved, LONG* styleId,
                                char* name, int size);
// The name of a style into buf (the text-buffer convention); its length, -1 (and "") for a key that
// names no style.
GX_API int DrawingGetStyleName(DrawingStruct* drawing, LONG key, char* buf, int size);
// The internal name of a style, as DrawingGetStyleName.
GX_API int DrawingGetStyleInternalName(DrawingStruct* drawing, LONG key, char* buf, int size);
// Renames a style. Refuses (0) an empty name, a hidden one (byte 2 first) and a name another style
// of the store has (names are unique across categories); its own name is accepted unchanged.
// Recorded for undo while a notify or undo record is open. Non-zero when the style has the name.
GX_API int DrawingSetStyleName(DrawingStruct* drawing, LONG key, const char* name);
// A name no style of the store has for a new style of the category ("Style1", "Style2" ...), and an
// internal name for it, each into its buffer (the text-buffer convention). Non-zero for a category of
// the drawing.
GX_API int DrawingGetUniqueStyleName(DrawingStruct* drawing, LONG category, char* internalName, int internalSize,
                                     char* name, int nameSize);
// Non-zero when a style of the store has the name (names are unique across categories, so a name
// of another category counts too); 0 for an empty name.
GX_API int IsDrawingStyleNameExist(DrawingStruct* drawing, LONG category, const char* name);
// A new style of the category named `name` (internal name `internalName`, the name when null or
// empty): a copy of style `source` of the category (its properties), or, for source 0, a style with
// only the properties every graphic has. Answers the new style id; 0 when the category is unknown,
// the name empty or taken, or the source is not a style of the category. Recorded for undo while an
// undo record is open. The reserved values are accepted as the host takes them.
GX_API LONG DrawingAddCategoryStyle(DrawingStruct* drawing, LONG category, const char* internalName,
                                    const char* name, int reserved1, int reserved2, int reserved3, LONG source,
                                    int reserved4 = 0, int reserved5 = 0, int reserved6 = 1, int reserved7 = 255);
// Removes a style from the store. Refused (0) for an unknown style and for one in use
// (DrawingCategoryStyleIsUsed), whose graphics would lose their style. Recorded for undo while an
// undo record is open (undo brings the style back with its id, names and properties). Non-zero when
// removed.
GX_API int DrawingDeleteCategoryStyle(DrawingStruct* drawing, LONG category, LONG styleId, int flag = 1);
// Non-zero when the style is in use: a graphic of the drawing takes its properties from it
// (GraphicSetStyleTree), it is the drawing's current default tree, or the active style of its kind
// (DrawingGetPropertyStyles).
GX_API int DrawingCategoryStyleIsUsed(DrawingStruct* drawing, LONG category, LONG styleId);
// Tells the host that the style store changed (the store's table is marked changed, TableGetChanged).
// The values are accepted as the host takes them.
GX_API void DrawingNotifyStyleTableChanging(DrawingStruct* drawing, int reserved, int flag);

// ---- properties of a style --------------------------------------------------------------------------
// Sets property `id` of the style (the ids of its tree's first child: GraphicPropertyMap) from a
// VARIANT, converted to the property's type. With `immediate` non-zero the change is one undo step of
// the drawing (or part of the open one) and the drawing's default tree is refreshed when the style is
// it; 0 changes the style alone (a hidden working copy). Non-zero when set; 0 for an unknown style or
// property or a value that does not convert. The reserved values are accepted as the host takes them.
GX_API int DrawingSetStyleProperty(DrawingStruct* drawing, LONG key, LONG id, const VARIANT* value, int reserved1,
                                   int immediate, int reserved2 = 0, int reserved3 = 0);
// Fills *out (cleared first) with the value of property `id` of the style. Non-zero when it has one.
GX_API int DrawingGetStyleProperty(DrawingStruct* drawing, LONG key, LONG id, VARIANT* out, int reserved1 = 1,
                                   int reserved2 = 1, int reserved3 = 0);
// Non-zero when the two styles have the same properties (the same names, each with an equal value).
// 0 when either key names no style. The reserved value is accepted as the host takes it.
GX_API int DrawingCompareStyles(DrawingStruct* drawing, LONG key, int reserved, LONG otherKey);
// Makes style `target` of the category equal to style `source`: the same properties with the same
// values. One undo step of the drawing (or part of the open one); the drawing's default tree is
// refreshed when the target is it. Non-zero on success. The flags are accepted as the host takes them.
GX_API int DrawingResetStyleFrom(DrawingStruct* drawing, LONG category, LONG target, LONG source, int flag1 = 1,
                                 int flag2 = 1);
// A new sample graphic drawn with the style's pen and brush (a closed square, free, attached to the
// drawing), which the caller disposes of (GraphicDispose); null for a key that names no style. *viewKind
// (preset 1 by the caller) is the view the sample is meant for: the host keeps 1. The values are
// accepted as the host takes them.
GX_API GraphicStruct* DrawingGetStylePreview(DrawingStruct* drawing, LONG category, LONG styleId, LONG value1,
                                             LONG value2, LONG* viewKind);
// The name of the group a style property belongs to, into buf (the text-buffer convention): "Pen"
// for the pen's colour, style, width and scale, "Layer" for the layer, "Brush" for the brush's style
// and colour. Non-zero when the host names the group (0 and "" for the other properties).
GX_API int DrawingGetStylePropertyCategoryName(DrawingStruct* drawing, LONG category, LONG id, char* buf, int size);

// ---- requests --------------------------------------------------------------------------------------
// The pointer the drawing record holds as the owner of style requests (never null for a drawing).
GX_API void* DrawingRecStyleOwner(DrawingStruct* drawing);
// Sends a style request (STYLE_REQUEST_...) with its block; answers the host's result (180: 1 when
// the category has a space kind; 212 and 220: see their blocks), -1 for a code the host does not
// answer, no drawing or no block. Every request is recorded (HostTakeStyleRequests).
GX_API int DrawingStyleRequest(void* owner, DrawingStruct* drawing, LONG regenMethod, int reserved, int code,
                               void* block);

// ---- the drawing record's state word ---------------------------------------------------------------
// DRAWING_STATE_... bits; 0 for null.
GX_API DWORD DrawingRecStateWord(const DrawingStruct* drawing);

} // extern "C"
