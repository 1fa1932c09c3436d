// A graphic's palette name and categories, the graphic walks the kinds share, and text splitting.
#include "auxnames.h"

#include <coredb/drawingdb.h>
#include <windows.h>

#include <unordered_set>

namespace auxtext {

// Calls f(begin, end) for each piece of the list between separators, empty ones included; stops
// when f answers true and answers whether it did.
template <class F>
bool ForEachPiece(std::string_view list, F f) {
    // Pieces are passed as offsets: "A||B" gives (0,1), (2,2) and (3,4), and an empty list gives
    // the single piece (0,0).
    size_t start = 0;
    for (;;) {
        const size_t bar = list.find('|', start);
        const size_t end = bar == std::string_view::npos ? list.size() : bar;
        if (f(start, end)) return true;
        if (bar == std::string_view::npos) return false;
        start = bar + 1;
    }
}

bool IsCategoryName(std::string_view name) {
    // A name holding the separator would read back as two categories, and an empty one could not
    // be told from an empty piece.
    return !name.empty() && name.find('|') == std::string_view::npos;
}

std::string TextProperty(GraphicStruct* graphic, const char* name) {
    char* text = GraphicGetStringProperty(graphic, name);
    // A missing property reads as empty text, so callers cannot tell the two apart. The host's
    // string is copied and then released here.
    if (!text) return {};
    std::string copy = text;
    DBAPIDisposeEx(text);
    return copy;
}

// Writes a category list back: with undo an empty list deletes the property.
BOOL WriteCategories(GraphicStruct* graphic, const std::string& list, bool undo) {
    if (undo) return SetGraphicStringPropertyUndo(graphic, AUX_CATEGORIES_PROPERTY, list.c_str());
    // Without undo an empty list is stored as empty text and the property stays.
    return GraphicSetStringProperty(graphic, AUX_CATEGORIES_PROPERTY, list.c_str()) ? TRUE : FALSE;
}

BOOL AddCategory(GraphicStruct* graphic, LPCSTR name, bool undo) {
    if (!graphic || !name) return FALSE;
    std::string list = TextProperty(graphic, AUX_CATEGORIES_PROPERTY);
    // A category already there counts as success and writes nothing, so no undo step arises from
    // it.
    if (CategoryListHas(list, name)) return TRUE;
    if (!CategoryListAdd(list, name)) return FALSE;
    WriteCategories(graphic, list, undo);
    return TRUE;
}

BOOL RemoveCategory(GraphicStruct* graphic, LPCSTR name, bool undo) {
    if (!graphic || !name) return FALSE;
    std::string list = TextProperty(graphic, AUX_CATEGORIES_PROPERTY);
    // FALSE also covers a name that is not in the list; the property is then left untouched.
    if (!CategoryListRemove(list, name)) return FALSE;
    WriteCategories(graphic, list, undo);
    return TRUE;
}

} // namespace auxtext

bool CategoryListHas(std::string_view list, std::string_view name) {
    // Whole pieces are compared, with case: "Door" is not found in "Doors|Windows". The length
    // test only saves the walk, since a shorter list cannot hold the name.
    if (!auxtext::IsCategoryName(name) || list.size() < name.size()) return false;
    return auxtext::ForEachPiece(list, [&](size_t begin, size_t end) { return list.substr(begin, end - begin) == name; });
}

bool CategoryListAdd(std::string& list, std::string_view name) {
    if (!auxtext::IsCategoryName(name)) return false;
    if (CategoryListHas(list, name)) return true;
    // Existing empty pieces are kept: adding "B" to "A|" gives "A||B".
    if (!list.empty()) list += '|';
    list += name;
    return true;
}

bool CategoryListRemove(std::string& list, std::string_view name) {
    if (!CategoryListHas(list, name)) return false;
    // The pieces that stay, joined as they were.
    std::string kept;
    kept.reserve(list.size());
    // A flag is needed because testing whether `kept` is empty would lose bars after a leading
    // empty piece. Removing "Doors" from "|Doors||" leaves three empty pieces, joined as "||".
    bool first = true;
    const std::string_view all = list;
    auxtext::ForEachPiece(all, [&](size_t begin, size_t end) {
        const std::string_view piece = all.substr(begin, end - begin);
        // Answering false goes on with the walk, so duplicates are dropped too: "A|B|A" without
        // "A" is "B".
        if (piece == name) return false;
        if (!first) kept += '|';
        kept += piece;
        first = false;
        return false;
    });
    // `all` views the text of `list`, so the list may change only after the walk.
    list = std::move(kept);
    return true;
}

CString GetGraphicAuxName(GraphicStruct* graphic) {
    return CString(auxtext::TextProperty(graphic, AUX_NAME_PROPERTY).c_str());
}

BOOL SetGraphicAuxName(GraphicStruct* graphic, LPCSTR text) {
    // Empty text is passed on as a value here, whereas SetGraphicAuxNameUndo deletes the property
    // for it.
    return GraphicSetStringProperty(graphic, AUX_NAME_PROPERTY, text) ? TRUE : FALSE;
}

BOOL SetGraphicAuxNameUndo(GraphicStruct* graphic, LPCSTR text) {
    return SetGraphicStringPropertyUndo(graphic, AUX_NAME_PROPERTY, text);
}

BOOL SetGraphicStringPropertyUndo(GraphicStruct* graphic, LPCSTR property, LPCSTR text) {
    if (!graphic || !property) return FALSE;
    LONG id = -1;
    // The undoable write goes by property id, so a missing property is first added with an empty
    // string and its id looked up again. This happens only when there is text to store.
    if (!GraphicGetIDsOfNames(graphic, property, 1, 0, &id) && text && *text) {
        VARIANT empty;
        VariantInit(&empty);
        empty.vt = VT_BSTR;
        empty.bstrVal = SysAllocStringLen(nullptr, 0);
        GraphicAddProperty(graphic, property, &empty);
        VariantClear(&empty);
        GraphicGetIDsOfNames(graphic, property, 1, 0, &id);
    }
    // Reached with -1 when the property is missing and the text is null or empty, or when adding
    // it gave no id. Clearing a name that was never set therefore answers FALSE.
    if (id == -1) return FALSE;
    if (text && *text) return GraphicSetPropertyUndo(graphic, id, VT_BSTR, text) ? TRUE : FALSE;
    return GraphicDeleteProperty(graphic, property) ? TRUE : FALSE;
}

CString GetGraphicCategories(GraphicStruct* graphic) {
    return CString(auxtext::TextProperty(graphic, AUX_CATEGORIES_PROPERTY).c_str());
}

BOOL GraphicHasCategory(GraphicStruct* graphic, LPCSTR name) {
    if (!graphic || !name) return FALSE;
    // The temporary string lives until the end of this statement, so the view that CategoryListHas
    // takes of it stays valid.
    return CategoryListHas(auxtext::TextProperty(graphic, AUX_CATEGORIES_PROPERTY), name) ? TRUE : FALSE;
}

BOOL AddGraphicCategory(GraphicStruct* graphic, LPCSTR name) {
    return auxtext::AddCategory(graphic, name, false);
}

BOOL AddGraphicCategoryUndo(GraphicStruct* graphic, LPCSTR name) {
    return auxtext::AddCategory(graphic, name, true);
}

BOOL RemoveGraphicCategory(GraphicStruct* graphic, LPCSTR name) {
    return auxtext::RemoveCategory(graphic, name, false);
}

BOOL RemoveGraphicCategoryUndo(GraphicStruct* graphic, LPCSTR name) {
    return auxtext::RemoveCategory(graphic, name, true);
}

GraphicStruct* GetGraphicsRoot(DrawingStruct* drawing) {
    if (!drawing) return nullptr;
    GraphicStruct* root = DrawingRecCurrentRoot(drawing);
    // The walks below start at the current root if the drawing has one, so they may cover less
    // than the whole model.
    return root ? root : DrawingGetModelRoot(drawing);
}

int CollectGraphicsWithCategory(DrawingStruct* drawing, LPCSTR name, CPtrArray& graphics) {
    // Emptied before the checks, so a null drawing or name leaves no old entries behind. The array
    // holds plain pointers and owns none of the graphics.
    graphics.RemoveAll();
    GraphicStruct* root = GetGraphicsRoot(drawing);
    if (!root || !name) return 0;
    HostPosition pos = 0;
    for (GraphicStruct* g = GraphicFirst(root, &pos, 1, 1); g; g = GraphicNext(root, &pos, 1, 1))
        if (GraphicHasCategory(g, name)) graphics.Add(g);
    return static_cast<int>(graphics.GetSize());
}

int CollectSelectedGraphics(DrawingStruct* drawing, CPtrArray& graphics) {
    GraphicStruct* root = GetGraphicsRoot(drawing);
    if (!root) return 0;
    int count = 0;
    HostPosition pos = 0;
    for (GraphicStruct* g = GraphicFirst(root, &pos, 0, GRAPHIC_CHILD_SELECTED); g;
         g = GraphicNext(root, &pos, 0, GRAPHIC_CHILD_SELECTED)) {
        // Appends without emptying the array and counts only what it adds: with 2 entries before
        // and 3 selected graphics, the array ends at 5 and the answer is 3.
        graphics.Add(g);
        ++count;
    }
    return count;
}

GraphicStruct* GetTopGraphic(GraphicStruct* graphic) {
    GraphicStruct* g = graphic;
    while (g && !(GraphicRecFlags(g) & GRAPHIC_FLAG_NO_PARENT)) {
        GraphicStruct* parent = GraphicRecParent(g);
        // Stops one level below the root, the graphic without a parent. For a line in a group
        // under the root, the first step moves to the group; the group's parent has no parent, so
        // the group is the answer. A graphic directly under the root answers itself.
        if (!parent || !GraphicRecParent(parent)) break;
        g = parent;
    }
    return g;
}

int SetGraphicsColorUndo(const CPtrArray& graphics, LONG colour) {
    int count = 0;
    for (INT_PTR i = 0; i < graphics.GetSize(); ++i) {
        auto* g = static_cast<GraphicStruct*>(graphics.GetAt(i));
        // Null entries are skipped and not counted, so the answer can be smaller than the array.
        if (!g) continue;
        GraphicSetPropertyUndo(g, HOST_UNDO_PROPERTY_PEN_COLOR, VT_I4, &colour);
        GraphicSetDirty(g, 1);
        ++count;
    }
    return count;
}

BOOL SetLightGraphicParameters(GraphicStruct* light, const RegenLightRecord* record) {
    if (!light || !record) return FALSE;
    AppStruct* app = AppGetCurrentApp();
    const LONG method = RegenMethodFromName(app, "KVLight");
    // Leaves before anything on the light has changed.
    if (!method) return FALSE;
    // The light's properties are addressed as this base plus a fixed offset; the nine parameters
    // take consecutive ids from kLightPropParams on.
    const LONG base = RegenMethodGetBaseID(app, method, 0);
    RegenMethodSetProperty(app, method, light, base + kLightPropOn, VT_BOOL, &record->on, 0);
    RegenMethodSetProperty(app, method, light, base + kLightPropVisible, VT_BOOL, &record->visible, 0);
    // Vertex 0 at the position, vertex 1 at the position moved along the direction.
    while (GraphicVertexCount(light) < 2) {
        VertexStruct* v = VertexNewEx();
        GraphicVertexAdd(light, v);
        VertexDispose(&v);
    }
    const double* p = record->position;
    const double* d = record->direction;
    VertexStruct* at = GraphicVertexAt(light, 0);
    VertexStruct* towards = GraphicVertexAt(light, 1);
    VertexSet(at, p[0], p[1], p[2]);
    // With position (1,2,3) and direction (0,0,-1) this vertex is set to (1,2,2). The direction's
    // length is kept as the distance between the two vertices.
    VertexSet(towards, p[0] + d[0], p[1] + d[1], p[2] + d[2]);
    // Both vertices go through the same matrix, after they are set: setting them later would
    // overwrite the result.
    VertexBackOrthoTransform(at, GraphicGetMatrix(light));
    VertexBackOrthoTransform(towards, GraphicGetMatrix(light));
    RegenMethodSetProperty(app, method, light, base + kLightPropColor, VT_UI4, &record->colour, 0);
    RegenMethodSetProperty(app, method, light, base + kLightPropType, VT_UI2, &record->type, 0);
    for (int i = 0; i < 9; ++i)
        RegenMethodSetProperty(app, method, light, base + kLightPropParams + i, VT_R8, &record->params[i], 0);
    return TRUE;
}

void MarkDrawingModified(DrawingStruct* drawing) {
    if (!drawing) return;
    // Or-ed in, so that the drawing's other flags survive.
    DrawingRecSetFlags(drawing, DrawingRecFlags(drawing) | DRAWING_FLAG_MODIFIED);
    DrawingRecSetModTick(drawing, GetTickCount());
}

// Answers the position after the last piece added, not the number of pieces: appending "a,b" cut
// at "," to an array of 2 gives 4. It is 0 when nothing was added, even if the array has entries.
int SplitString(LPCSTR text, CStringArray& array, BOOL append, BOOL unique, LPCSTR delimiters) {
    if (!append) array.RemoveAll();
    if (!text) return 0;
    const std::string_view all = text;
    const std::string_view cuts = delimiters ? delimiters : "";
    // Seeded with the entries already in the array, so that `unique` also holds against them when
    // appending.
    std::unordered_set<std::string> seen;
    if (unique)
        for (INT_PTR i = 0; i < array.GetSize(); ++i)
            seen.insert(static_cast<LPCSTR>(array.GetAt(i)));
    int last = 0;
    size_t start = 0;
    while (start <= all.size()) {
        // Each character of `delimiters` cuts by itself. With none, the whole text is one piece.
        size_t end = cuts.empty() ? std::string_view::npos : all.find_first_of(cuts, start);
        if (end == std::string_view::npos) end = all.size();
        // Empty pieces are dropped: ",a,,b" cut at "," gives "a" and "b".
        if (end > start) {
            std::string piece(all.substr(start, end - start));
            if (!unique || seen.insert(piece).second) last = static_cast<int>(array.Add(CString(piece.c_str()))) + 1;
        }
        // Steps past the delimiter, or past the end after the last piece, which ends the loop for
        // empty text as well.
        start = end + 1;
    }
    return last;
}
