// The feature control frame class "Tolerance.ANSI" and the regen methods' automatic property page.
#include "regengeometry.h"

#include "frame/dialogtemplate.h"

#include <coredb/autopage.h>
#include <coredb/properties.h>
#include <coredb/text.h>
#include <gxole.h>
#include <gxwin.h>
#include <hostapp.h>
#include <oleauto.h>
#include <windows.h>

#include <cmath>
#include <mutex>
#include <string>

namespace {

// Draws a row of boxed text cells from a graphic's properties, supplies the schema and defaults of
// those properties, and shows a small dialog for a regen method. RegenTolerance reads each
// property by base id plus offset, measures the cells with temporary texts, adds the labels and
// then adds the box with its separators as one path. The dialog side builds its template in
// memory, regenerates the graphic after OK and appends a record of each request to a list. That
// list is shared under g_pageMutex until HostTakeAutoPageCalls empties it.
enum : int {
    kSelectedOffset = 1,
    kCharacteristicOffset = 2,
    kToleranceOffset = 3,
    kDatumOffset = 4,
    kHeightOffset = 5,
};
// Used both by the schema default and as the fallback while drawing, so a missing height and a
// default one look the same.
constexpr double kDefaultHeight = 0.5;
constexpr const char* kDefaultCharacteristic = "POS";
constexpr const char* kDefaultTolerance = "0.1";
constexpr const char* kDefaultDatum = "A";

// The text of a schema property, `otherwise` when it has none.
std::string TextProperty(GraphicStruct* g, LONG base, int offset, const char* otherwise) {
    BSTR value = nullptr;
    // A missing value gives the fallback, but a present, empty string is returned as empty, and
    // RegenTolerance then leaves that cell out.
    if (!RegenMethodGetPropertyEx(GraphicGetApp(g), g->regenId, g, base + offset, 0, VT_BSTR, &value) || !value)
        return otherwise;
    const UINT length = SysStringLen(value);
    // Leaves three bytes for each UTF-16 unit, since a code page may need several. "0.1" gets 10
    // bytes, converts to 3 and is cut to 3; a failed conversion gives an empty text.
    std::string text(length * 3 + 1, '\0');
    const int n = length ? WideCharToMultiByte(CP_ACP, 0, value, int(length), text.data(), int(text.size()), nullptr,
                                               nullptr)
                         : 0;
    SysFreeString(value);
    text.resize(size_t(n > 0 ? n : 0));
    return text;
}

double HeightProperty(GraphicStruct* g, LONG base) {
    double height = 0.0;
    // Zero, negative and non-finite heights are replaced, because TextSetVWHAEx would refuse them
    // and the labels would stay empty.
    if (!RegenMethodGetPropertyEx(GraphicGetApp(g), g->regenId, g, base + kHeightOffset, 0, VT_R8, &height) ||
        !std::isfinite(height) || height <= 0.0)
        return kDefaultHeight;
    return height;
}

// A centred label of the frame as a generated child.
void AddLabel(GraphicStruct* g, double x, double y, double height, const std::string& text) {
    GraphicStruct* label = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_TEXT, 0, 1);
    if (!label) return;
    GraphicSetPen(label, g);
    label->layer = g->layer;
    VertexStruct at;
    at.x = x;
    at.y = y;
    at.z = 0.0;
    // Width 0 keeps the natural width, and the two justification bits make the given point the
    // label's centre. TextUpdate must follow to place the corners.
    TextSetVWHAEx(label, &at, 0.0, height, 0.0, text.c_str(), TEXT_JUST_CENTRE | TEXT_JUST_MIDDLE);
    TextUpdate(label);
    HostGraphicAddGenerated(g, label);
}

// The width a text takes at a height, from a text graphic laid out with it.
double TextWidth(const std::string& text, double height) {
    // The probe is never added to a graphic, so it has to be disposed of here. Without a usable
    // width, one height per byte is assumed: "POS" at 0.5 gives 1.5.
    GraphicStruct* probe = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_TEXT, 0, 1);
    if (!probe) return height * double(text.size());
    TextSetVWHAEx(probe, nullptr, 0.0, height, 0.0, text.c_str(), TEXT_JUST_LEFT);
    const double width = TextGetW(probe);
    GraphicDispose(&probe);
    return std::isfinite(width) && width > 0.0 ? width : height * double(text.size());
}

void RegenTolerance(GraphicStruct* g) {
    // A graphic without vertices gets one, as the frame needs a corner. That first vertex is the
    // lower left corner, and the frame grows to the right and upwards from it.
    if (GraphicVertexCount(g) == 0) {
        VertexStruct origin;
        GraphicVertexAdd(g, &origin);
    }
    const VertexStruct* corner = GraphicVertexAt(g, 0);
    if (!corner) return;
    // The offsets are relative to this base, so it is fetched before any property is read.
    const LONG base = RegenMethodGetBaseID(GraphicGetApp(g), g->regenId);
    const double height = HeightProperty(g, base);
    const std::string cells[] = {TextProperty(g, base, kCharacteristicOffset, kDefaultCharacteristic),
                                 TextProperty(g, base, kToleranceOffset, kDefaultTolerance),
                                 TextProperty(g, base, kDatumOffset, kDefaultDatum)};
    // Half a height of padding on each side: a text height of 0.5 gives a pad of 0.25 and a box
    // height of 1.0.
    const double pad = height / 2, boxHeight = height + 2 * pad;
    // The coordinates are copied so that nothing below depends on the vertex pointer while labels
    // and the path are added.
    const double x0 = corner->x, y0 = corner->y, z = corner->z;
    hostdb::Path path;
    double x = x0;
    bool any = false;
    for (const std::string& cell : cells) {
        if (cell.empty()) continue;
        const double width = TextWidth(cell, height) + 2 * pad;
        // Only a cell that follows a drawn one gets a separator, so skipped cells leave no double
        // lines. Widths of 2, 1 and 1 from x0 = 0 put separators at 2 and 3 and the right edge at
        // 4.
        if (any) { // the separator before the cell
            path.push_back({x, y0, z, false});
            path.push_back({x, y0 + boxHeight, z, true});
        }
        AddLabel(g, x + width / 2, y0 + boxHeight / 2, height, cell);
        x += width;
        any = true;
    }
    if (!any) x = x0 + boxHeight; // an empty frame is a square
    // The box, its separators drawn after it.
    hostdb::Path box = {{x0, y0, z, false}, {x, y0, z, true}, {x, y0 + boxHeight, z, true},
                        {x0, y0 + boxHeight, z, true}, {x0, y0, z, true}};
    box.insert(box.end(), path.begin(), path.end());
    hostdb::AddGeneratedPath(g, box);
}

// ---- the automatic page ---------------------------------------------------------------------------
std::mutex g_pageMutex;
// Guarded by g_pageMutex; it grows with each request until HostTakeAutoPageCalls takes the
// contents.
std::vector<HostAutoPageCall> g_pageCalls;

// Writes the fields in the fixed order of a Win32 dialog template: styles, item count, position
// and size, menu, class, caption, font, then the items.
hostframe::DialogTemplateWriter AutoPageTemplate(const std::string& caption, const std::string& description) {
    using T = hostframe::DialogTemplateWriter;
    hostframe::DialogTemplateWriter t;
    t.Dword(DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU);
    t.Dword(0);
    // Must equal the number of Item calls below, as Windows reads that many controls.
    t.Word(3);
    for (short v : {short(0), short(0), short(180), short(60)})
        t.Word(WORD(v));
    // The two zero words mean no menu and the standard dialog class.
    t.Word(0);
    t.Word(0);
    t.Text(caption.c_str());
    // The font size and face are present because the style has DS_SETFONT; without that flag
    // Windows would read them as part of the items.
    t.Word(8);
    t.Text("MS Sans Serif");
    t.Item(WS_CHILD | WS_VISIBLE | SS_LEFT, 7, 7, 166, 20, WORD(-1), T::kStatic, description.c_str());
    t.Item(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 69, 39, 50, 14, IDOK, T::kButton, "OK");
    t.Item(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 123, 39, 50, 14, IDCANCEL, T::kButton,
           "Cancel");
    return t;
}

INT_PTR CALLBACK AutoPageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        // The button's id becomes the dialog's result, which RegenMethodDoAutoPage compares with
        // IDOK. Esc and the close box arrive as IDCANCEL.
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

} // namespace

namespace hostdb {

// The types must match those that TextProperty and HeightProperty ask for, and the offsets those
// they add to the base id.
std::vector<HostPropertyDef> ToleranceSchema() {
    return {{"Selected", VT_BOOL, kSelectedOffset},
            {"Characteristic", VT_BSTR, kCharacteristicOffset},
            {"Tolerance", VT_BSTR, kToleranceOffset},
            {"Datum", VT_BSTR, kDatumOffset},
            {"Height", VT_R8, kHeightOffset}};
}

bool ToleranceDefault(std::string_view property, VARIANT* out) {
    // The variant starts empty, and an unknown property leaves it so, which makes the result
    // false. For the text properties the caller receives a new BSTR and has to clear the variant.
    VariantInit(out);
    const char* text = EqualNoCase(property, "Characteristic") ? kDefaultCharacteristic
                       : EqualNoCase(property, "Tolerance")    ? kDefaultTolerance
                       : EqualNoCase(property, "Datum")        ? kDefaultDatum
                                                                : nullptr;
    if (text) {
        out->vt = VT_BSTR;
        out->bstrVal = gx::BstrFromAnsi(text);
    } else if (EqualNoCase(property, "Height")) {
        out->vt = VT_R8;
        out->dblVal = kDefaultHeight;
    } else if (EqualNoCase(property, "Selected")) {
        out->vt = VT_BOOL;
        out->boolVal = VARIANT_FALSE;
    }
    return out->vt != VT_EMPTY;
}

std::function<void(GraphicStruct*)> ToleranceRegen() {
    return RegenTolerance;
}

} // namespace hostdb

extern "C" {

int RegenMethodDoAutoPage(AppStruct* app, LONG methodId, LONG reserved1, GraphicStruct* graphic, int reserved2,
                          int reserved3, int reserved4) {
    if (!app) app = AppGetCurrentApp();
    HostAutoPageCall call;
    call.methodId = methodId;
    call.graphic = graphic;
    call.reserved1 = reserved1;
    call.reserved2 = reserved2;
    call.reserved3 = reserved3;
    call.reserved4 = reserved4;
    // The name stays empty without an application or a method id, and then no dialog is shown; the
    // request is still recorded with its default answer.
    if (app && methodId) {
        char name[256] = "";
        TableEntryGetName(AppGetTableEx(app, APP_TABLE_REGENMETHODS), methodId, name, sizeof name);
        call.method = name;
    }
    if (!call.method.empty() && graphic) {
        char description[256] = "";
        RegenMethodDescription(app, methodId, description, sizeof description);
        const hostframe::DialogTemplateWriter page = AutoPageTemplate(call.method, description[0] ? description : call.method);
        const INT_PTR result = DialogBoxIndirectParamA(nullptr, page.Get(), AppGetWindow(app), AutoPageProc, 0);
        // A dialog that can't be created doesn't return IDOK either, so it counts as a refusal and
        // nothing is regenerated.
        call.answer = result == IDOK ? 1 : 0;
        if (call.answer) GraphicRegen(graphic);
    }
    // Copied before the record is moved into the list. The lock is taken only after the dialog has
    // closed, so an open dialog doesn't block HostTakeAutoPageCalls.
    const int answer = call.answer;
    std::lock_guard lock(g_pageMutex);
    g_pageCalls.push_back(std::move(call));
    return answer;
}

} // extern "C"

std::vector<HostAutoPageCall> HostTakeAutoPageCalls() {
    std::lock_guard lock(g_pageMutex);
    std::vector<HostAutoPageCall> out;
    // The swap leaves the shared list empty, so each request is handed out once.
    out.swap(g_pageCalls);
    return out;
}
