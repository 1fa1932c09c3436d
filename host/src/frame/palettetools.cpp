// The main frame's answers to the tools palette and the drawing toolbars the host shows: one tool
// family per toolbar, whose commands carry a description (the prompt) and a menu path whose last part
// is their short text, and a small picture drawn per command.
#include "palettetools.h"

#include <afxwin.h>
#include "../coredb/mainwindow.h"
#include "../coredb/settings.h"

#include <coredb.h>
#include <hostapp.h>
#include <hostcommands.h>
#include <hostframe.h>
#include <hostpalettetools.h>
#include <hostsettings.h>
#include <hosttools.h>
#include <taskpanel/imagemanager.h>
#include <wingdi.h>

#include <string>
#include <vector>

namespace hostframe {

namespace {

struct DrawingTool {
    const char* name;   // command name
    const char* text;   // short text (last part of the menu path)
    const char* prompt; // description
    int glyph;          // picture: 0 dot, 1 line, 2 circle, 3 arc, 4 box, 5 cross, 6 diamond, 7 wave
};
// The name is the caption in the bar tree and also the key by which FindToolbar and
// HostDrawingToolPicture get back to this entry, so names must not repeat in the table. The colour
// is shared by the pictures of the bar's tools.
struct DrawingToolbar {
    const char* name;
    COLORREF colour;
    std::vector<DrawingTool> tools;
};

// The order of this table is the order of the command ids: HostAddDrawingToolbars numbers the
// tools straight through. The four snap tools take first to first + 3, so "Line" starts at first +
// 4. Putting a tool in the middle moves the ids of those after it. The table must not be empty, as
// its first entry is used to see whether the bars are already there.
const std::vector<DrawingToolbar>& Toolbars() {
    static const auto* bars = new std::vector<DrawingToolbar>{
        {"Snap Modes", RGB(40, 110, 190), {{"CMD_SNAP_GRID", "Grid", "Snaps to the grid", 5}, {"CMD_SNAP_END", "End Point", "Snaps to end points", 0}, {"CMD_SNAP_MID", "Middle Point", "Snaps to middle points", 6}, {"CMD_SNAP_CENTER", "Center", "Snaps to centres", 2}}},
        {"Line", RGB(30, 140, 60), {{"CMD_LINE_2PT", "Line", "Draws a line from two points", 1}, {"CMD_LINE_POLY", "Polyline", "Draws connected lines", 7}, {"CMD_LINE_RECT", "Rectangle", "Draws a rectangle from two corners", 4}}},
        {"Circle/Ellipse", RGB(160, 60, 150), {{"CMD_CIRCLE_CR", "Circle", "Draws a circle from its centre and radius", 2}, {"CMD_ELLIPSE", "Ellipse", "Draws an ellipse from its box", 2}}},
        {"Arc", RGB(190, 100, 30), {{"CMD_ARC_3PT", "Arc", "Draws an arc through three points", 3}, {"CMD_ARC_CR", "Center Arc", "Draws an arc from its centre", 3}}},
        {"Curve", RGB(120, 90, 40), {{"CMD_CURVE_SPLINE", "Spline", "Draws a spline through points", 7}, {"CMD_CURVE_BEZIER", "Bezier", "Draws a Bezier curve", 7}}},
        {"Double Line", RGB(70, 70, 160), {{"CMD_DLINE", "Double Line", "Draws a double line", 1}, {"CMD_DLINE_RECT", "Double Rectangle", "Draws a double-line rectangle", 4}}},
        {"Multiline", RGB(90, 130, 130), {{"CMD_MLINE", "Multiline", "Draws a multiline", 7}}},
        {"Constraints", RGB(180, 40, 40), {{"CMD_CONSTRAIN_H", "Horizontal", "Constrains a line to be horizontal", 1}, {"CMD_CONSTRAIN_V", "Vertical", "Constrains a line to be vertical", 5}, {"CMD_CONSTRAIN_TAN", "Tangent", "Constrains two curves to touch", 3}}},
        {"Dimension", RGB(60, 60, 60), {{"CMD_DIM_LINEAR", "Linear", "Dimensions a distance", 1}, {"CMD_DIM_RADIUS", "Radius", "Dimensions a radius", 2}}},
        {"Point", RGB(20, 20, 120), {{"CMD_POINT", "Point", "Places a point", 0}}},
        {"Modify", RGB(40, 110, 190), {{"CMD_MOVE", "Move", "Moves the selection", 5}, {"CMD_ROTATE", "Rotate", "Rotates the selection", 3}, {"CMD_SCALE", "Scale", "Scales the selection", 4}}},
        {"Align", RGB(30, 140, 60), {{"CMD_ALIGN_LEFT", "Left", "Aligns left edges", 1}, {"CMD_ALIGN_TOP", "Top", "Aligns top edges", 1}}},
        {"Distribute", RGB(160, 60, 150), {{"CMD_DIST_H", "Horizontally", "Spaces graphics evenly across", 6}, {"CMD_DIST_V", "Vertically", "Spaces graphics evenly down", 6}}},
        {"Double Line Modify", RGB(70, 70, 160), {{"CMD_DLINE_JOIN", "Join", "Joins double lines", 4}}},
        {"Transform", RGB(120, 90, 40), {{"CMD_MIRROR", "Mirror", "Mirrors the selection", 6}, {"CMD_STRETCH", "Stretch", "Stretches the selection", 4}}},
        {"Workplane", RGB(40, 110, 190), {{"CMD_WP_XY", "XY Plane", "Works in the XY plane", 4}, {"CMD_WP_FACE", "On Face", "Works on a face", 6}}},
        {"3D Object", RGB(30, 140, 60), {{"CMD_BOX", "Box", "Makes a box", 4}, {"CMD_SPHERE", "Sphere", "Makes a sphere", 2}}},
        {"Boolean & Facet", RGB(160, 60, 150), {{"CMD_BOOL_ADD", "Add", "Adds solids", 2}, {"CMD_BOOL_SUB", "Subtract", "Subtracts solids", 3}}},
        {"3D Modify", RGB(190, 100, 30), {{"CMD_FILLET", "Fillet", "Rounds an edge", 3}}},
        {"Solid/Surface", RGB(120, 90, 40), {{"CMD_EXTRUDE", "Extrude", "Extrudes a profile", 4}, {"CMD_REVOLVE", "Revolve", "Revolves a profile", 2}}},
        {"Render", RGB(180, 40, 40), {{"CMD_RENDER", "Render", "Renders the view", 6}}},
        {"Standard Views", RGB(60, 60, 60), {{"CMD_VIEW_TOP", "Top", "Looks from the top", 4}, {"CMD_VIEW_ISO", "Isometric", "Looks from a corner", 6}}},
        {"Walk Through", RGB(20, 20, 120), {{"CMD_WALK", "Walk", "Walks through the scene", 7}}},
        {"Camera", RGB(40, 110, 190), {{"CMD_CAMERA", "Camera", "Places a camera", 4}}},
        {"Lights", RGB(190, 160, 30), {{"CMD_LIGHT", "Light", "Places a light", 0}}},
        {"Selection", RGB(80, 80, 80), {{"#CMD_EDIT_SELECT", "Select", "Selects graphics", 5}, {"#CMD_EDIT_TOOL", "Edit Tool", "Edits the tool's graphic", 6}, {"#CMD_HYPERLINK", "Hyperlink", "Links a graphic to a page", 7}, {"#CMD_FACETEDIT", "Facet Edit", "Edits facets", 4}}},
    };
    return *bars;
}

// Windows returns the same number for a name registered before, so asking again with each message
// gives a stable id.
UINT Registered(const char* name) {
    return RegisterWindowMessageA(name);
}

// The settings object of every frame: a file of the home, read and written through the INI engine.
class CHostSettings final : public IHostSettings {
public:
    // The four numbered slots do nothing and report E_NOTIMPL; only WriteString and ReadString
    // reach the settings file.
    HRESULT _slot0() override { return E_NOTIMPL; }
    HRESULT _slot1() override { return E_NOTIMPL; }
    HRESULT WriteString(const char* section, const char* key, const char* value) override {
        if (!section || !key) return E_INVALIDARG;
        // A null value is passed on as an empty string, so it does not reach the engine as a null;
        // a null section or key is refused before that.
        return dbWritePrivateProfileString(section, key, value ? value : "", HostSettingsFile().c_str()) ? S_OK : E_FAIL;
    }
    HRESULT _slot3() override { return E_NOTIMPL; }
    HRESULT _slot4() override { return E_NOTIMPL; }
    // The returned text lives in m_value and holds only until the next ReadString. All frames
    // share this one object, so a caller must copy the text before anyone reads again.
    const char* ReadString(const char* section, const char* key, const char* defaultValue) override {
        m_value.clear();
        // A missing section or key name gives an empty string, not the caller's default.
        if (!section || !key) return m_value.c_str();
        // The whole value, however long.
        m_value = hostdb::ProfileText(section, key, defaultValue ? defaultValue : "", HostSettingsFile().c_str());
        return m_value.c_str();
    }

private:
    // Keeps the last text read alive behind the bare pointer that ReadString returns.
    std::string m_value;
};

// One object for all callers, made on first use and never deleted; a palette gets a pointer it
// does not own.
IHostSettings* SettingsObject() {
    static auto* object = new CHostSettings;
    return object;
}

// The first toolbar of the tree with that caption.
CommandBarRecord* FindToolbar(AppStruct* app, const char* name) {
    // Only the direct children of the root are searched, so a bar nested deeper is not found. No
    // root gives null.
    CommandBarRecord* root = HostCommandBarRoot(app);
    for (CommandBarRecord* bar = root ? root->firstChild : nullptr; bar; bar = bar->next)
        if ((bar->type == BAR_TYPE_TOOLBAR || bar->type == BAR_TYPE_TABBED_TOOLBAR) && bar->caption == name) return bar;
    return nullptr;
}

// The block is an array of INT32: [0] the caller's capacity in buttons, [1] the count written
// back, then a type and id pair per button from [2] on. It needs 2 + 2 * capacity elements: for 3
// buttons 8, the third pair lying in [6] and [7].
LRESULT ToolbarButtons(AppStruct* app, WPARAM wParam, LPARAM lParam) {
    const char* name = reinterpret_cast<const char*>(wParam);
    auto* block = reinterpret_cast<INT32*>(lParam);
    if (!name || !block) return 0;
    const INT32 capacity = block[0];
    INT32 count = 0;
    if (CommandBarRecord* bar = FindToolbar(app, name)) {
        // Stops at the capacity, so the count is the number of pairs written, not the length of
        // the toolbar. With a capacity of 0 or less no pair is written.
        for (CommandBarRecord* c = bar->firstChild; c && count < capacity; c = c->next, ++count) {
            block[2 + 2 * count] = c->type;
            // A separator has no command and is reported with id 0.
            block[3 + 2 * count] = c->type == BAR_SEPARATOR ? 0 : c->id;
        }
    }
    // Written for an unknown toolbar too, as 0, so the caller does not read an old count.
    block[1] = count;
    HostAddFrameEvent(std::string("toolbar buttons ") + name + " " + std::to_string(count));
    return count;
}

// wParam is a pointer to the CListBox object, not a window handle, so the sender must live in this
// process. Names are added behind those already in the list; a null list or a tree without a root
// adds none and answers 0.
LRESULT FillToolbarList(AppStruct* app, WPARAM wParam) {
    auto* list = reinterpret_cast<CListBox*>(wParam);
    int added = 0;
    CommandBarRecord* root = HostCommandBarRoot(app);
    for (CommandBarRecord* bar = root ? root->firstChild : nullptr; list && bar; bar = bar->next)
        if ((bar->type == BAR_TYPE_TOOLBAR || bar->type == BAR_TYPE_TABBED_TOOLBAR) && !bar->caption.empty()) {
            list->AddString(bar->caption.c_str());
            ++added;
        }
    HostAddFrameEvent("toolbar names " + std::to_string(added));
    return added;
}

LRESULT RestoreDrawingFocus(AppStruct* app) {
    const LRESULT answer = hostdb::FocusDrawingView(AppRecActiveDrawing(app)) ? 1 : 0;
    HostAddFrameEvent("restore drawing focus " + std::to_string(answer));
    return answer;
}

// The coordinates fit the 16 x 15 bitmap that HostDrawingToolPicture prepares; a larger or smaller
// picture needs new ones.
void DrawGlyph(HDC dc, int glyph, COLORREF colour) {
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    // With the null brush, Ellipse and Rectangle draw only their outline and leave the background
    // inside.
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    switch (glyph) {
    case 0: {
        // FillRect leaves out the right and bottom edges, so the dot covers pixels 6 to 9 both
        // ways, 4 x 4.
        RECT r{6, 6, 10, 10};
        HBRUSH b = CreateSolidBrush(colour);
        FillRect(dc, &r, b);
        DeleteObject(b);
        break;
    }
    // LineTo does not draw its end point, so the line stops one pixel short of (14, 2).
    case 1: MoveToEx(dc, 2, 12, nullptr); LineTo(dc, 14, 2); break;
    case 2: Ellipse(dc, 2, 1, 14, 13); break;
    case 3: {
        // Seven points stand in for the curve, mirrored about x = 8: 2 and 14, 3 and 13, 5 and 11
        // share their heights.
        POINT p[] = {{2, 12}, {3, 7}, {5, 4}, {8, 3}, {11, 4}, {13, 7}, {14, 12}};
        Polyline(dc, p, 7);
        break;
    }
    case 4: Rectangle(dc, 2, 2, 14, 13); break;
    case 5: MoveToEx(dc, 8, 1, nullptr); LineTo(dc, 8, 14); MoveToEx(dc, 1, 7, nullptr); LineTo(dc, 15, 7); break;
    case 6: {
        // The first corner is repeated at the end because Polyline does not close a figure.
        POINT p[] = {{8, 1}, {14, 7}, {8, 13}, {2, 7}, {8, 1}};
        Polyline(dc, p, 5);
        break;
    }
    // Draws the wave for 7 and also for any number without a case of its own.
    default: {
        POINT p[] = {{1, 8}, {4, 3}, {7, 8}, {10, 12}, {14, 6}};
        Polyline(dc, p, 5);
        break;
    }
    }
    // The old objects go back before the pen is deleted, since a pen must not be deleted while it
    // is selected. The null brush is a stock object and needs no deletion.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

} // namespace

// True means the message was taken, even when the answer is 0 because an argument was missing;
// CHostMainFrame then stops asking other handlers.
bool PaletteToolsMessage(AppStruct* app, HWND frame, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& answer) {
    if (message == Registered(HOST_MSG_GET_TBAR_BUTTONS)) {
        answer = ToolbarButtons(app, wParam, lParam);
        return true;
    }
    if (message == Registered(HOST_MSG_FILL_TOOLBAR_LISTBOX)) {
        answer = FillToolbarList(app, wParam);
        return true;
    }
    if (message == Registered(HOST_MSG_GET_PPM)) {
        // wParam is the address that receives the pointer. When it is null nothing is stored and
        // the answer is 0, but the event is still recorded.
        if (auto* out = reinterpret_cast<IHostSettings**>(wParam)) *out = SettingsObject();
        answer = wParam ? 1 : 0;
        HostAddFrameEvent("settings object");
        return true;
    }
    if (message == Registered(HOST_MSG_RESTORE_DRAWING_FOCUS)) {
        answer = RestoreDrawingFocus(app);
        return true;
    }
    if (message == HOST_MSG_TOOL_RIGHT_CLICK) {
        // The click is only recorded, with wParam read as a signed number.
        HostAddFrameEvent("right click " + std::to_string(LONG(wParam)));
        answer = 0;
        return true;
    }
    return false;
}

// Called from CHostMainFrame::OnCmdMsg with the update in progress, which may be null. SetCheck is
// called only for a checked command; for the others the check state is left alone.
void AnswerCommandUpdate(CCmdUI* ui, const HostCommandInfo& info) {
    if (!ui) return;
    ui->Enable(info.enabled != 0);
    if (info.checked) ui->SetCheck(1);
}

} // namespace hostframe

// Builds the bars, their buttons and their commands from the table and returns the first command
// id, or 0 when no ids could be had. A repeated call finds the first bar by its caption, adds
// nothing and returns the id of that bar's first button.
LONG HostAddDrawingToolbars(AppStruct* app) {
    if (!app) app = AppGetCurrentApp();
    const auto& bars = hostframe::Toolbars();
    // Added before: the first button of the first toolbar.
    if (CommandBarRecord* known = hostframe::FindToolbar(app, bars.front().name))
        return known->firstChild ? known->firstChild->id : 0;
    // All ids are reserved as one run, so that id = first + position in the table holds across the
    // bars: 51 tools take first to first + 50.
    size_t total = 0;
    for (const auto& bar : bars) total += bar.tools.size();
    const LONG first = HostAllocateCommandIds(LONG(total));
    // Leaves before the tree is touched, so a failure adds no bars at all.
    if (!first) return 0;
    CommandBarRecord* root = HostCommandBarRoot(app);
    // Finds the last bar already in the tree; the new ones are linked behind it, or become the
    // first children when there are none.
    CommandBarRecord* last = root->firstChild;
    while (last && last->next) last = last->next;
    LONG id = first;
    for (size_t b = 0; b < bars.size(); ++b) {
        HostToolFamily family;
        // The family starts at the id of its first button, so the tool at place t and the button
        // at place t both belong to baseId + t.
        family.baseId = id;
        auto* toolbar = new CommandBarRecord;
        toolbar->type = BAR_TYPE_TOOLBAR;
        toolbar->caption = bars[b].name;
        toolbar->builtin = toolbar->enabled = toolbar->visible = 1;
        toolbar->parent = root;
        CommandBarRecord* lastButton = nullptr;
        // t starts again with each bar while id runs on, which keeps the bars' id ranges next to
        // each other.
        for (size_t t = 0; t < bars[b].tools.size(); ++t, ++id) {
            const hostframe::DrawingTool& tool = bars[b].tools[t];
            HostTool ht;
            ht.commandName = tool.name;
            ht.menuText = tool.text;
            ht.prompt = tool.prompt;
            ht.tooltip = tool.text;
            ht.category = bars[b].name;
            // The bars separate menu levels, as in "Draw|Line|Polyline": BuildCommandMenu makes
            // popups of all parts but the last, and CommandString takes the part after the last
            // bar as the tooltip. A name in the table must therefore not contain '|'.
            ht.menuPath = std::string("Draw|") + bars[b].name + "|" + tool.text;
            ht.description = tool.prompt;
            family.tools.push_back(ht);
            auto* button = new CommandBarRecord;
            button->type = BAR_CONTROL_BUTTON;
            button->id = id;
            button->caption = tool.text;
            button->commandName = tool.name;
            button->tooltip = tool.text;
            button->builtin = button->enabled = button->visible = 1;
            button->parent = toolbar;
            // Buttons are linked in table order; HostDrawingToolPicture relies on this when it
            // uses a button's place as the tool's index.
            if (lastButton) lastButton->next = button;
            else toolbar->firstChild = button;
            lastButton = button;
        }
        // Handed over only when its tools are complete, and before the toolbar is linked into the
        // tree.
        HostAddToolFamily(app, family);
        if (last) last->next = toolbar;
        else root->firstChild = toolbar;
        last = toolbar;
    }
    // A second pass, because HostDrawingToolPicture finds a command by searching the tree and so
    // needs the bars linked first. Here id is one past the last command.
    for (LONG command = first; command < id; ++command)
        if (HBITMAP picture = HostDrawingToolPicture(app, command)) {
            XTPImageManager()->SetIcon(UINT(command), picture, CLR_NONE);
            // The picture was made for this call and belongs to the caller, so it is released in
            // each round.
            DeleteObject(picture);
        }
    return first;
}

// Read from the table, so the names are the same whether or not the bars have been added.
std::vector<std::string> HostDrawingToolbarNames() {
    std::vector<std::string> names;
    for (const auto& bar : hostframe::Toolbars()) names.push_back(bar.name);
    return names;
}

// Returns a new bitmap that the caller must free with DeleteObject, or null when the id is not on
// one of the table's toolbars.
HBITMAP HostDrawingToolPicture(AppStruct* app, LONG id) {
    if (!app) app = AppGetCurrentApp();
    // The toolbar of the tree that holds the id, and the button's place on it.
    const hostframe::DrawingToolbar* bar = nullptr;
    // Counts all children of the bar, so the bar in the tree must keep the table's order without
    // extra items in front; otherwise the place points at another tool's glyph.
    size_t place = 0;
    CommandBarRecord* root = HostCommandBarRoot(app);
    for (CommandBarRecord* b = root ? root->firstChild : nullptr; b && !bar; b = b->next) {
        if (b->type != BAR_TYPE_TOOLBAR) continue;
        size_t i = 0;
        for (CommandBarRecord* c = b->firstChild; c && !bar; c = c->next, ++i)
            if (c->id == id)
                for (const auto& known : hostframe::Toolbars())
                    if (b->caption == known.name && i < known.tools.size()) {
                        bar = &known;
                        place = i;
                    }
    }
    // 0 is not a command id: HostAllocateCommandIds returns it for failure and ToolbarButtons for
    // separators.
    if (!bar || id == 0) return nullptr;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made to match the screen, not the memory DC: a new memory DC holds a monochrome bitmap, and
    // a bitmap matching that would lose the colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 15);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, 16, 15};
    HBRUSH back = CreateSolidBrush(RGB(255, 255, 255));
    // A new bitmap has no defined contents, so the whole area is painted before the glyph is
    // drawn.
    FillRect(dc, &all, back);
    DeleteObject(back);
    hostframe::DrawGlyph(dc, bar->tools[place].glyph, bar->colour);
    // The bitmap is taken out of the DC before it is returned, because a bitmap can be selected
    // into only one DC at a time.
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

// Put together anew at each read and write of the settings object, so both use the home directory
// as it is at that moment.
std::string HostSettingsFile() {
    return HostGetHomeDir() + "/" + kHostSettingsFileName;
}
