// A graphic's palette name and categories (two text properties of the graphic), the graphic walks the
// kinds share, and the splitting of texts into names.
#pragma once

#include <coredb.h>

#include <afxcoll.h>
#include <afx.h>

#include <string>
#include <string_view>

#define AUX_NAME_PROPERTY "#$AUX@_NAME"
#define AUX_CATEGORIES_PROPERTY "#$AUX@_CATEGORIES"

// ---- the category list as text ------------------------------------------------------------------
// Category names joined by "|"; a name is a category exactly when it is one of the pieces between
// separators. Empty pieces are kept as they are (nothing is normalised that the caller did not ask
// to change). A name that is empty or holds "|" is never a category and is never added.
bool CategoryListHas(std::string_view list, std::string_view name);
// Appends "|" + name (or name alone to an empty list) unless the name is already a category;
// false for a name that cannot be one.
bool CategoryListAdd(std::string& list, std::string_view name);
// Removes every piece equal to name with one separator next to it; false when none was there.
bool CategoryListRemove(std::string& list, std::string_view name);

// ---- aux name and categories of a graphic -------------------------------------------------------
CString GetGraphicAuxName(GraphicStruct* graphic);
BOOL SetGraphicAuxName(GraphicStruct* graphic, LPCSTR text);
BOOL SetGraphicAuxNameUndo(GraphicStruct* graphic, LPCSTR text);
// Adds the property when it is missing and a text is given; a non-empty text is set through the
// host's undo setter, an empty or null one deletes the property (FALSE when there is none).
BOOL SetGraphicStringPropertyUndo(GraphicStruct* graphic, LPCSTR property, LPCSTR text);
CString GetGraphicCategories(GraphicStruct* graphic);
BOOL GraphicHasCategory(GraphicStruct* graphic, LPCSTR name);
BOOL AddGraphicCategory(GraphicStruct* graphic, LPCSTR name);
BOOL AddGraphicCategoryUndo(GraphicStruct* graphic, LPCSTR name);
BOOL RemoveGraphicCategory(GraphicStruct* graphic, LPCSTR name);
BOOL RemoveGraphicCategoryUndo(GraphicStruct* graphic, LPCSTR name);

// ---- graphic walks ------------------------------------------------------------------------------
// The root the drawing's graphics hang under (its current root, else its model space).
GraphicStruct* GetGraphicsRoot(DrawingStruct* drawing);
// Empties the array and adds the graphics of the drawing that have the category; the count.
int CollectGraphicsWithCategory(DrawingStruct* drawing, LPCSTR name, CPtrArray& graphics);
// Appends the drawing's selected graphics; the count appended.
int CollectSelectedGraphics(DrawingStruct* drawing, CPtrArray& graphics);
// Climbs from the graphic while the parent has a parent of its own, stopping at a graphic flagged
// as a root (0x100): the graphic just below the top root.
GraphicStruct* GetTopGraphic(GraphicStruct* graphic);
// Sets the pen colour of every graphic with undo and marks it dirty; the count.
int SetGraphicsColorUndo(const CPtrArray& graphics, LONG colour);
// Writes a light record into a graphic of the light class "KVLight": on, visible, colour, type and
// P1..P9 as its properties, the position as vertex 0 and position + direction as vertex 1, both
// stored through the graphic's matrix (two vertices are added to a graphic that lacks them). FALSE
// without a graphic, a record or the light class.
BOOL SetLightGraphicParameters(GraphicStruct* light, const RegenLightRecord* record);
// Sets bit 0x0001 of the drawing's status word and stores GetTickCount() as its modification tick.
void MarkDrawingModified(DrawingStruct* drawing);

// ---- texts --------------------------------------------------------------------------------------
// Cuts the text at any of the delimiters (empty pieces skipped) into the array (emptied first unless
// `append`); with `unique` a piece equal (case-sensitive) to one already there is skipped. Answers
// 1 + the index of the last string added, 0 when none was added.
int SplitString(LPCSTR text, CStringArray& array, BOOL append, BOOL unique, LPCSTR delimiters);
