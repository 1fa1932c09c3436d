// Drawings: the two space roots, the graphic list, the standard tables and the variables.
#include "tools/toolframe.h"
#include "records.h"
#include "viewobjects.h"
#include "undo.h"

#include "appapi/dbnotifications.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Creates, destroys and answers for drawings. HostDrawingNew registers a drawing with its
// application, then makes the root graphics, the tables and lastly the default entries, since each
// step uses what the earlier ones made. DestroyDrawing takes it apart in a fixed order:
// notifications, graphics, tables, then the record itself. The exported getters give null or zero
// for a null drawing, and the setters ignore one. The scale text and page box live in the
// variables table, while paper size, margins and space mode are fields of the drawing.
GraphicStruct* NewRoot(DrawingStruct* d) {
    GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
    g->owned = true;
    hostdb::SetAttached(g, d);
    return g;
}

// Defaults of a new drawing come from the host INI's [Drawing_Defaults]: "$LUNAME" the unit name
// (default "in"), "$TEXTFONT" the text font (default: the font table's default font). The page box
// is US Letter in that unit (inches when the unit is unknown).
void FillDefaultVariables(DrawingStruct* d) {
    TableStruct* vars = d->variables;
    char ini[MAX_PATH * 4];
    AppGetINIFileName(d->app, ini, sizeof ini);

    char unit[256];
    dbGetPrivateProfileString("Drawing_Defaults", "$LUNAME", "in", unit, sizeof unit, ini);
    TableSetStringVar(vars, DRAWING_VAR_UNIT_NAME, unit);

    // Starts empty so that the fallback handed to the INI lookup is a valid string even if no font
    // name gets written.
    char fontName[256] = "";
    FontGetName(d->app->fonts, d->app->defaultFont, fontName, sizeof fontName);
    char font[256];
    dbGetPrivateProfileString("Drawing_Defaults", "$TEXTFONT", fontName, font, sizeof font, ini);
    TableSetStringVar(vars, DRAWING_VAR_TEXT_FONT, font);

    double mm = 25.4;
    // The lookup may fail or leave an unusable value in mm, so both cases go back to 25.4; the
    // divisions below need a positive number.
    if (!AppGetLUnitValue(d->app, unit, 0, &mm, nullptr) || mm <= 0.0) mm = 25.4;
    VertexStruct lo, hi;
    lo.x = lo.y = lo.z = 0.0;
    // Paper sizes are in tenths of a millimetre: a width of 2159 with mm at 25.4 gives 2159 / 10 /
    // 25.4 = 8.5 units.
    hi.x = d->paperWidth / 10.0 / mm;
    hi.y = d->paperHeight / 10.0 / mm;
    hi.z = 0.0;
    TableSetVertexVar(vars, DRAWING_VAR_PAGE_MIN, &lo);
    TableSetVertexVar(vars, DRAWING_VAR_PAGE_MAX, &hi);

    VertexStruct scale;
    scale.x = scale.y = scale.z = 1.0;
    TableSetVertexVar(vars, DRAWING_VAR_SCALE, &scale);
    // Must agree with the scale vertex above: DrawingGetScaleValue reads this text as 1.
    TableSetStringVar(vars, DRAWING_VAR_SCALE_TEXT, "1 = 1.000000");
    TableSetIntVar(vars, DRAWING_VAR_TO_MODEL_SPACE, 1);
    TableSetIntVar(vars, DRAWING_VAR_GRID_ON, 0);
    TableSetIntVar(vars, DRAWING_VAR_GRID_KIND, 0);
}

// A number alone between optional blanks, in the C convention.
bool ReadScaleNumber(std::string_view s, double& value) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    // std::from_chars does not accept a leading plus sign, so one is removed here and "+2" reads
    // as 2.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    const auto r = std::from_chars(s.data(), s.data() + s.size(), value);
    // The whole text must be used up, so "2x" is refused. The finite test is needed because
    // from_chars also accepts "inf" and "nan".
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(value);
}

} // namespace

namespace hostdb {

// Accepts null. The order matters: whoever is notified may still look at the drawing, so nothing
// is freed until the notifications are done.
void DestroyDrawing(DrawingStruct* d) {
    if (!d) return;
    hosttools::DrawingClosing(d); // its tools end while everything of it stands
    AnnounceDrawingClosing(d); // code 10 while everything of it stands
    NotifyObjectGone(d); // its listeners and undo history first, while its graphics stand
    ReleaseDrawingDocument(d);
    // Graphics attached from outside stay alive but forget the drawing.
    std::vector<GraphicStruct*> attached(d->attached.begin(), d->attached.end());
    // Runs over a copy, so the loop stays valid if SetAttached changes the drawing's own
    // collection. Owned graphics are passed over here.
    for (GraphicStruct* g : attached)
        if (!g->owned) SetAttached(g, nullptr);
    // Goes through the addresses of the fields so that each root is nulled as soon as it is
    // destroyed, before the next one goes.
    for (GraphicStruct** root : {&d->modelRoot, &d->paperRoot, &d->graphicList}) {
        DestroyGraphic(*root);
        *root = nullptr;
    }
    // Print space 1 shares paperRoot, which the loop above has already destroyed; destroying it
    // here too would free it twice.
    for (PrintSpaceRec& space : d->printSpaces)
        if (space.id != 1) DestroyGraphic(space.root);
    d->printSpaces.clear();
    DisposeTable(d->blocks); // block roots go with their entries
    DisposeTable(d->views);
    DisposeTable(d->layers);
    DisposeTable(d->layerSets);
    DisposeTable(d->lineStyles);
    DisposeTable(d->brushStyles);
    DisposeTable(d->variables);
    DisposeTable(d->textStyles);
    DisposeTable(d->ucs);
    DropDrawingIds(d);
    // Removes the drawing from the list HostDrawingNew put it in, so that the application keeps no
    // pointer to freed memory.
    if (d->app) {
        auto& list = d->app->drawings;
        list.erase(std::remove(list.begin(), list.end(), d), list.end());
    }
    HostHandleRelease(d);
    delete d;
}

} // namespace hostdb

// Answers whether a page setup was recorded. The record may be null when only that answer is
// wanted, and it is left untouched when the answer is false.
bool HostDrawingPageSetup(DrawingStruct* d, PageSetupStruct* record) {
    if (!d || !d->pageSetupRecorded) return false;
    if (record) *record = d->pageSetup;
    return true;
}

DrawingStruct* HostDrawingNew(AppStruct* app) {
    // A null app means the current application; the drawing is added to that one's list.
    if (!app) app = AppGetCurrentApp();
    auto* d = new DrawingStruct;
    d->app = app;
    hostdb::AssignDrawingSerial(d);
    app->drawings.push_back(d);
    d->modelRoot = NewRoot(d);
    d->paperRoot = NewRoot(d);
    d->graphicList = NewRoot(d);
    d->layers = hostdb::NewTable(TableKind::Layers, app, d);
    d->layerSets = hostdb::NewTable(TableKind::LayerSets, app, d);
    d->lineStyles = hostdb::NewTable(TableKind::LineStyles, app, d);
    d->brushStyles = hostdb::NewTable(TableKind::BrushStyles, app, d);
    d->blocks = hostdb::NewTable(TableKind::Blocks, app, d);
    d->views = hostdb::NewTable(TableKind::Views, app, d);
    d->variables = hostdb::NewTable(TableKind::Variables, app, d);
    d->textStyles = hostdb::NewTable(TableKind::TextStyles, app, d);
    d->ucs = hostdb::NewTable(TableKind::Ucs, app, d);
    // The model root and the graphic list carry space mode 1, the paper root 0.
    d->modelRoot->spaceMode = 1;
    d->paperRoot->spaceMode = 0;
    d->graphicList->spaceMode = 1;
    // The first print space borrows the paper root instead of having its own, which is why
    // DestroyDrawing skips id 1.
    d->printSpaces.push_back(PrintSpaceRec{1, "", 0, d->paperRoot});
    hostdb::FillDefaultLineStyles(d->lineStyles);
    hostdb::FillDefaultBrushStyles(d->brushStyles);
    hostdb::ReadDefaultBrushStyles(app, d->brushStyles);
    // Layer "0" refers to the solid line style, so the line styles are filled before it is made.
    LayerNew(d, "0", 1, 0, 0, 0, HOST_LINESTYLE_SOLID);
    char viewName[256];
    DBAPILoadString(HOST_STRING_EXTENTS_VIEW, viewName, sizeof viewName);
    NamedViewNew(d, viewName);
    FillDefaultVariables(d);
    hostdb::FillDefaultTextStyles(d); // after the variables: the style takes the default text font
    return d;
}

// Null settings drop the active viewport and return without any announcement. Otherwise the
// existing viewport is overwritten in place, so a pointer got from DrawingGetActiveViewport stays
// good until the viewport is dropped or the drawing is destroyed.
void HostDrawingSetActiveViewport(DrawingStruct* drawing, const ViewportStruct* settings) {
    if (!drawing) return;
    if (!settings) {
        drawing->activeViewport.reset();
        return;
    }
    const bool made = !drawing->activeViewport;
    if (made) {
        drawing->activeViewport = std::make_unique<ViewportStruct>();
        drawing->activeViewport->owned = true; // the drawing's: ViewportDispose leaves it alone
        drawing->activeViewport->drawing = drawing;
    }
    ViewportStruct* vp = drawing->activeViewport.get();
    hostdb::CopyViewportSettings(vp, settings);
    // A view of the model always looks through a camera: one looking down the z axis when the
    // settings bring none.
    if (vp->spaceMode == VIEWPORT_SPACE_MODEL && !vp->camera) vp->camera.reset(CameraNewEx(nullptr, 0));
    // Done only for a newly made viewport, and after its settings and camera are in place; later
    // calls keep the object it already has.
    if (made) hostdb::GiveViewportComObject(vp);
    hostdb::AnnounceVariable(drawing, hostdb::kVariableViewport);
    hostdb::FireWindowActivate(drawing);
}

// Takes the address of the caller's pointer so that it can be nulled, leaving no dangling pointer
// behind. A pointer that is already null is fine.
void HostDrawingClose(DrawingStruct** drawing) {
    if (!drawing) return;
    hostdb::DestroyDrawing(*drawing);
    *drawing = nullptr;
}

extern "C" {

GraphicStruct* DrawingGetModelRoot(DrawingStruct* d) {
    return d ? d->modelRoot : nullptr;
}
GraphicStruct* DrawingGetPaperRoot(DrawingStruct* d) {
    return d ? d->paperRoot : nullptr;
}

// The tables stay the drawing's, so callers must not dispose of them. Macros and styles come
// through hostdb functions instead of fields of the drawing, and an unknown id gives null.
TableStruct* DrawingGetTableEx(DrawingStruct* d, int tableId) {
    if (!d) return nullptr;
    switch (tableId) {
    case DRAWING_TABLE_LAYERS:
        return d->layers;
    case DRAWING_TABLE_BLOCKS:
        return d->blocks;
    case DRAWING_TABLE_LINESTYLES:
        return d->lineStyles;
    case DRAWING_TABLE_LAYERSETS:
        return d->layerSets;
    case DRAWING_TABLE_VARIABLES:
        return d->variables;
    case DRAWING_TABLE_VIEWS:
        return d->views;
    case DRAWING_TABLE_BRUSHSTYLES:
        return d->brushStyles;
    case DRAWING_TABLE_TEXTSTYLES:
        return d->textStyles;
    case DRAWING_TABLE_MACROS:
        return hostdb::DrawingMacroTable(d);
    case DRAWING_TABLE_UCS:
        return d->ucs;
    case DRAWING_TABLE_STYLES:
        return hostdb::StyleTable(d);
    default:
        return nullptr;
    }
}

COLORREF DrawingGetModelBackground(DrawingStruct* d) {
    return d ? d->background : 0;
}
void DrawingSetModelBackground(DrawingStruct* d, COLORREF colour) {
    if (d) d->background = colour;
}

int DrawingGetSpaceMode(DrawingStruct* d) {
    return d ? d->spaceMode : 0;
}
// The last two arguments are ignored, and the mode is stored without a range check.
void DrawingSetSpaceMode(DrawingStruct* d, int mode, int, int) {
    if (d) d->spaceMode = mode;
}

void DrawingGetPaperSize(DrawingStruct* d, LONG* width, LONG* height) {
    if (width) *width = d ? d->paperWidth : 0;
    if (height) *height = d ? d->paperHeight : 0;
}

// Sizes are in tenths of a millimetre. The page box variables are worked out when the drawing is
// created, and this call does not recompute them.
void DrawingSetPaperSize(DrawingStruct* d, LONG width, LONG height) {
    if (!d) return;
    d->paperWidth = width;
    d->paperHeight = height;
}

void DrawingGetPaperMargins(DrawingStruct* d, double* left, double* top, double* right, double* bottom) {
    // The array order left, top, right, bottom must match the indexes DrawingSetPaperMargins
    // writes. Each output may be null.
    double* outs[4] = {left, top, right, bottom};
    for (int i = 0; i < 4; ++i)
        if (outs[i]) *outs[i] = d ? d->paperMargins[i] : 0.0;
}

void DrawingSetPaperMargins(DrawingStruct* d, double left, double top, double right, double bottom) {
    if (!d) return;
    d->paperMargins[0] = left;
    d->paperMargins[1] = top;
    d->paperMargins[2] = right;
    d->paperMargins[3] = bottom;
}

// Returns the length of the text. The buffer is emptied first, and 0 can mean either a failure or
// an empty scale text.
int DrawingGetScaleString(DrawingStruct* d, char* buf, int size) {
    if (!buf || size <= 0) return 0;
    buf[0] = '\0';
    if (!d || !TableGetStringVar(d->variables, DRAWING_VAR_SCALE_TEXT, buf, size)) return 0;
    return int(std::strlen(buf));
}

// Stores the text as given: it is not parsed, and DRAWING_VAR_SCALE is not changed.
int DrawingSetScaleString(DrawingStruct* d, const char* text) {
    return d && text ? TableSetStringVar(d->variables, DRAWING_VAR_SCALE_TEXT, text) : 0;
}

AppStruct* DrawingGetApp(DrawingStruct* d) {
    return d ? d->app : nullptr;
}

// The four integers are ignored. The viewport remains the drawing's and is null until one has been
// set.
ViewportStruct* DrawingGetActiveViewport(DrawingStruct* d, int, int, int, int) {
    return d ? d->activeViewport.get() : nullptr;
}

// Divides the right side by the left: "1 = 48" gives 48 and "2:1" gives 0.5. An equals sign is
// looked for first and a colon only when there is none. Text that cannot be read gives 0.0.
double DrawingGetScaleValue(DrawingStruct*, const char* text) {
    if (!text) return 0.0;
    const std::string_view s(text);
    size_t eq = s.find('=');
    if (eq == std::string_view::npos) eq = s.find(':');
    if (eq == std::string_view::npos) return 0.0;
    double a = 0.0, b = 0.0;
    // A zero left side is refused here, before it becomes the divisor.
    if (!ReadScaleNumber(s.substr(0, eq), a) || !ReadScaleNumber(s.substr(eq + 1), b) || a == 0.0) return 0.0;
    const double value = b / a;
    // Two finite numbers can still overflow when divided, as in "1e-300 = 1e300", and that also
    // gives 0.0.
    return std::isfinite(value) ? value : 0.0;
}

TableStruct* BlocksFromDrawing(DrawingStruct* d) {
    return d ? d->blocks : nullptr;
}
TableStruct* LayerGetHandle(DrawingStruct* d) {
    return d ? d->layers : nullptr;
}
TableStruct* LineStyleGetHandle(DrawingStruct* d) {
    return d ? d->lineStyles : nullptr;
}
TableStruct* ViewGetHandle(DrawingStruct* d) {
    return d ? d->views : nullptr;
}
TableStruct* LSTableGetHandle(DrawingStruct* d) {
    return d ? d->layerSets : nullptr;
}

// Hands out a modifiable table from a const drawing, because const covers the pointer field and
// not what it points to.
TableStruct* DrawingRecVarTable(const DrawingStruct* d) {
    return d ? d->variables : nullptr;
}
GraphicStruct* DrawingRecGraphicList(const DrawingStruct* d) {
    return d ? d->graphicList : nullptr;
}

} // extern "C"
