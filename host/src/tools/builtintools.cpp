// The host's built-in tools, driven by the runner through the tool protocol like a library's: "Draw|Line"
// adds a line from each point to the next, with the edit fields Length and Angle (a locked Length puts
// the next point at that distance along its direction) and the local-menu option "Close"; and
// "Draw|Circle|CenterAndPoint" adds a circle through its centre and a point on it. Both run until
// Enter or Escape. Also the list of loaded tool libraries and the library's string loader.
#include "tools/tooldefaults.h"
#include "tools/toolframe.h"

#include <appapi.h>
#include <coredb.h>
#include <coredb/arcs.h>
#include <coredb/geometry.h>
#include <coredb/notify.h>
#include <hostcommands.h>
#include <hosttools.h>

#include <afx.h>
#include <objbase.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace builtintools {

// The string ids of the built-in tools' texts.
enum : int {
    // Each id is an index into kTexts, so the two must keep the same order. The field names must
    // also follow the order of the fields, since VarName adds the field index to kTextLength:
    // Angle is 5 + 1 = 6.
    kTextLineFirst = 1,
    kTextLineNext,
    kTextCircleCentre,
    kTextCirclePoint,
    kTextLength,
    kTextAngle,
    kTextClose,
};
// The empty text at 0 makes id 0 mean no text.
constexpr const char* kTexts[] = {"",       "First point of the line", "Next point of the line",
                                  "Centre of the circle", "A point on the circle", "Length", "Angle", "Close"};

// The local-menu item "Close" of the line tool.
constexpr int kMenuClose = 1;
// The line tool's fields, in order.
enum : int { kLength = 0, kAngle = 1, kFieldCount = 2 };

constexpr double kPi = 3.14159265358979323846;

enum class Kind { Line, Circle };

// The value is kept in full precision here; the host sees only the text that NextChanged makes of
// it.
struct Field {
    double value = 0.0;
    bool locked = false;
    bool changed = true; // the contents are reported until read
};

// The state of one running tool. CDragger makes it, Reset gives it its drawing, and DDragger
// deletes it. The drawing and the interrupted tool are not owned.
struct Tool {
    Kind kind = Kind::Line;
    LONG commandId = 0;
    DrawingStruct* drawing = nullptr;
    EDBaseDragger* interrupted = nullptr;
    int firstFieldId = 0;
    bool started = false;
    // The start of the outline, to which Close draws back, or the centre of the circle.
    double first[3] = {0, 0, 0};
    // Where the line stands now: the next segment starts here.
    double last[3] = {0, 0, 0};
    Field fields[kFieldCount];
    // The walk over the field ids and the walk over changed contents have a cursor each, so one
    // does not disturb the other.
    int fieldCursor = 0;
    int changedCursor = 0;
    int FieldCount() const { return kind == Kind::Line ? kFieldCount : 0; }
    // The field index of a field id, -1 for none.
    int FieldOf(int id) const {
        // With a first id of 100, id 101 gives 1, the Angle, and 102 gives -1. A circle has no
        // fields, so every id gives -1.
        const int i = id - firstFieldId;
        return i >= 0 && i < FieldCount() ? i : -1;
    }
};

// The host holds a Tool only as an EDBaseDragger pointer. The cast checks nothing, so the exports
// may be given only what CDragger returned.
Tool* Of(EDBaseDragger* d) {
    return reinterpret_cast<Tool*>(d);
}

EDBaseDragger* AsDragger(Tool* t) {
    return reinterpret_cast<EDBaseDragger*>(t);
}

HostToolLibrary* g_library = nullptr;
// The live tools, which other tool libraries may be handed (HostFindOwnTool).
std::vector<Tool*>& LiveTools() {
    // Allocated and left in place, so the list can still be used while static objects are
    // destroyed at exit.
    static auto* tools = new std::vector<Tool*>;
    return *tools;
}

// Adds a graphic to the model space as one step of the drawing's history, announced as added.
void AddGraphic(DrawingStruct* drawing, GraphicStruct* g, const char* title) {
    GraphicStruct* root = DrawingGetModelRoot(drawing);
    // The record is opened before the graphic is added and closed after the announcements, so that
    // all of it falls into one undo step.
    UndoEngineStartRecord(drawing, title);
    GraphicAdd(root, g);
    kvNotifyEngineAddGraphicAddNotify(drawing, g, nullptr, 0);
    CDbnfGraphicVariant owner(drawing);
    CDbnfGraphicVariant parent(root);
    CDbnfGraphicVariant added(g);
    NotifyEngineNotify(nullptr, __FILE__, __LINE__, NOTIFY_CODE_GRAPHIC_ADDED, 0, 3, &owner, &parent, &added);
    UndoEngineEndRecord(drawing, 0);
}

// One vertex serves for both ends: added at the start point, moved, then added again. This works
// only as long as GraphicVertexAdd keeps the coordinates and not the pointer.
void AddLine(Tool& t, const double* from, const double* to) {
    if (!t.drawing) return;
    GraphicStruct* g = GraphicNewEx(t.drawing, 0, GRAPHIC_KIND_PLAIN);
    if (!g) return;
    VertexStruct* v = VertexNewEx(from[0], from[1], from[2]);
    GraphicVertexAdd(g, v);
    VertexSet(v, to[0], to[1], to[2]);
    GraphicVertexAdd(g, v);
    VertexDispose(&v);
    AddGraphic(t.drawing, g, "Line");
}

void AddCircle(Tool& t, const double* centre, double radius) {
    // Written as a negation so that a radius that is not a number is turned away along with zero,
    // which a second click on the centre gives.
    if (!t.drawing || !(radius > 0.0)) return;
    GraphicStruct* g = GraphicNewEx(t.drawing, 0, GRAPHIC_KIND_ARC);
    if (!g) return;
    ArcSetXYR(g, centre[0], centre[1], centre[2], radius);
    AddGraphic(t.drawing, g, "Circle");
}

HWND Frame(const Tool& t) {
    return AppGetWindow(t.drawing ? DrawingGetApp(t.drawing) : AppGetCurrentApp());
}

// The host reads the fields again (frame message 4525 with wParam 8).
void FieldsChanged(const Tool& t) {
    // SendMessageA returns only after the frame has handled the message, so the fields must have
    // their new values before this is called.
    SendMessageA(Frame(t), HOST_MSG_TOOL, HOST_TOOL_FIELDS_CHANGED, 0);
}

// The tool asks the host to end it (frame message 4525 with wParam 20, a request the host frees).
void EndMe(const Tool& t) {
    auto* request = static_cast<ToolCommandRequest*>(CoTaskMemAlloc(sizeof(ToolCommandRequest)));
    if (!request) return;
    request->request = HOST_TOOL_REQUEST_END_RUNNING;
    request->commandId = t.commandId;
    request->one = 1;
    SendMessageA(Frame(t), HOST_MSG_TOOL, HOST_TOOL_COMMAND_REQUEST, reinterpret_cast<LPARAM>(request));
}

// The line's Length and Angle (degrees) from the last point to p, unless locked.
void Follow(Tool& t, const double* p) {
    if (t.kind != Kind::Line || !t.started) return;
    const double dx = p[0] - t.last[0], dy = p[1] - t.last[1], dz = p[2] - t.last[2];
    Field& length = t.fields[kLength];
    Field& angle = t.fields[kAngle];
    if (!length.locked) {
        length.value = std::sqrt(dx * dx + dy * dy + dz * dz);
        length.changed = true;
    }
    // A move straight along Z has no direction in the plane. The previous angle is kept, where
    // atan2 would give 0.
    if (!angle.locked && (dx != 0.0 || dy != 0.0)) {
        angle.value = std::atan2(dy, dx) * 180.0 / kPi;
        angle.changed = true;
    }
}

// ---- the exports ----------------------------------------------------------------------------------

EDBaseDragger* CDragger(int, int commandId, void*) {
    if (!g_library) return nullptr;
    const int index = g_library->FindTool(LONG(commandId));
    if (index < 0) return nullptr;
    auto* t = new Tool;
    // Depends on the order in which BuiltIn enters the tools: the line first, the circle second.
    t->kind = index == 0 ? Kind::Line : Kind::Circle;
    t->commandId = LONG(commandId);
    LiveTools().push_back(t);
    return AsDragger(t);
}

void DDragger(EDBaseDragger* d, int) {
    std::vector<Tool*>& live = LiveTools();
    // Taken off the list before it is deleted, so HostFindOwnTool cannot find a tool that is gone.
    live.erase(std::remove(live.begin(), live.end(), Of(d)), live.end());
    delete Of(d);
}

INT_PTR Reset(EDBaseDragger* d, DrawingStruct* drawing) {
    Of(d)->drawing = drawing;
    return 0;
}

INT_PTR SetPrevDragger(EDBaseDragger* d, EDBaseDragger* interrupted) {
    Of(d)->interrupted = interrupted;
    return 1;
}

EDBaseDragger* Byebye(EDBaseDragger* d) {
    return Of(d)->interrupted;
}

// The host chooses the ids. They must be set before the fields are walked, because each field id
// is counted from this one.
INT_PTR YourFirstIdIs(EDBaseDragger* d, int firstId) {
    Of(d)->firstFieldId = firstId;
    return 1;
}

// Only previews: the fields follow the pointer, but the last point stays until NextPoint takes
// one.
INT_PTR Drag(EDBaseDragger* d, VertexStruct* v, WORD) {
    if (v && Of(d)->kind == Kind::Line && Of(d)->started) {
        const double p[3] = {v->x, v->y, v->z};
        Follow(*Of(d), p);
        FieldsChanged(*Of(d));
    }
    return 0;
}

// The first point only starts the figure. For a line, each later point adds a segment and becomes
// the start of the next; for a circle, the second point adds it.
INT_PTR NextPoint(EDBaseDragger* d, VertexStruct* v, WORD) {
    Tool& t = *Of(d);
    if (!v) return 0;
    double p[3] = {v->x, v->y, v->z};
    if (!t.started) {
        std::memcpy(t.first, p, sizeof p);
        std::memcpy(t.last, p, sizeof p);
        t.started = true;
        if (t.kind == Kind::Line) FieldsChanged(t);
        return 0;
    }
    if (t.kind == Kind::Circle) {
        // The radius is measured in the XY plane, and the circle stays at the height of its
        // centre. Centre (1,1) and point (4,5) give 5.
        const double dx = p[0] - t.first[0], dy = p[1] - t.first[1];
        AddCircle(t, t.first, std::sqrt(dx * dx + dy * dy));
        // The next point is again a centre, so circles can be drawn one after another.
        t.started = false;
        return 0;
    }
    const Field& length = t.fields[kLength];
    if (length.locked) {
        // At the locked distance along the direction to the point (the Angle's direction when the
        // point is the last one).
        double dx = p[0] - t.last[0], dy = p[1] - t.last[1], dz = p[2] - t.last[2];
        // With the last point at (0,0,0), a click at (3,4,0) and Length locked at 10, n is 5 and
        // the new point is (6,8,0).
        double n = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (n == 0.0) {
            dx = std::cos(t.fields[kAngle].value * kPi / 180.0);
            dy = std::sin(t.fields[kAngle].value * kPi / 180.0);
            dz = 0.0;
            // The cosine and sine already form a direction of length 1.
            n = 1.0;
        }
        for (int i = 0; i < 3; ++i)
            p[i] = t.last[i] + (i == 0 ? dx : i == 1 ? dy : dz) / n * length.value;
    } else {
        Follow(t, p);
    }
    // A point where the line stands adds no segment of length zero: the tool waits for the next one.
    if (p[0] == t.last[0] && p[1] == t.last[1] && p[2] == t.last[2]) return 0;
    // Must come before the copy below, since the last point is still the start of this segment.
    AddLine(t, t.last, p);
    std::memcpy(t.last, p, sizeof p);
    FieldsChanged(t);
    return 0;
}

// Nothing is left to finish here: NextPoint has already added each segment to the drawing.
INT_PTR OnEnter(EDBaseDragger*) {
    return kToolAnswerEnd;
}

INT_PTR CanCancel(EDBaseDragger*) {
    return 1;
}

// Segments already placed stay in the drawing, each with its own undo step.
INT_PTR CancelTool(EDBaseDragger*) {
    return kToolAnswerEnd;
}

INT_PTR VarNumber(EDBaseDragger* d) {
    return Of(d)->FieldCount();
}

INT_PTR GetFirstId(EDBaseDragger* d) {
    Tool& t = *Of(d);
    t.fieldCursor = 0;
    return t.FieldCount() ? t.firstFieldId : 0;
}

// With a first id of 100 the line's walk gives 100, then 101, then 0 for the end.
INT_PTR GetNextId(EDBaseDragger* d) {
    Tool& t = *Of(d);
    return ++t.fieldCursor < t.FieldCount() ? t.firstFieldId + t.fieldCursor : 0;
}

INT_PTR VarName(EDBaseDragger* d, int fieldId, int) {
    const int i = Of(d)->FieldOf(fieldId);
    return i < 0 ? 0 : kTextLength + i;
}

INT_PTR VarInfo(EDBaseDragger* d, int fieldId) {
    return Of(d)->FieldOf(fieldId) < 0 ? 0 : 6;
}

// Reports each changed field once: the flag is cleared and the cursor moves past the field. If
// only Angle has changed, the first call answers its id and the next one 0.
INT_PTR NextChanged(Tool& t, CString* text) {
    for (; t.changedCursor < t.FieldCount(); ++t.changedCursor) {
        Field& f = t.fields[t.changedCursor];
        if (!f.changed) continue;
        f.changed = false;
        char buf[64];
        // Six significant digits: 1234.5678 is shown as 1234.57.
        std::snprintf(buf, sizeof buf, "%g", f.value);
        if (text) *text = buf;
        return t.firstFieldId + t.changedCursor++;
    }
    return 0;
}

INT_PTR FirstChanged(EDBaseDragger* d, CString* text, int*) {
    Of(d)->changedCursor = 0;
    return NextChanged(*Of(d), text);
}

INT_PTR NextChangedContents(EDBaseDragger* d, CString* text, int*) {
    return NextChanged(*Of(d), text);
}

INT_PTR OnFieldChange(EDBaseDragger* d, int fieldId, const char* text) {
    Tool& t = *Of(d);
    const int i = t.FieldOf(fieldId);
    if (i < 0 || !text) return 0;
    int status = 0;
    const double value = StringToDouble('.', text, &status);
    // Refused text leaves the old value in place. A negative Angle is accepted, a negative Length
    // is not.
    if (status != 1 || !std::isfinite(value) || (i == kLength && value < 0.0)) return 0;
    // The changed flag is not set, so what the user has typed is not sent back as new contents.
    t.fields[i].value = value;
    return 1;
}

INT_PTR OnFieldLock(EDBaseDragger* d, int fieldId, int lock) {
    Tool& t = *Of(d);
    const int i = t.FieldOf(fieldId);
    if (i < 0) return 0;
    // Locking keeps the value the field has; after unlocking, Follow overwrites it at the next
    // move.
    t.fields[i].locked = lock != 0;
    return 1;
}

INT_PTR FirstMenuItem(EDBaseDragger* d) {
    return Of(d)->kind == Kind::Line ? kMenuClose : 0;
}

INT_PTR NoMoreMenuItems(EDBaseDragger*) {
    return 0;
}

INT_PTR Copy(char* buffer, int size, int id) {
    if (!buffer || size <= 0) return 0;
    const std::string text = hosttools::BuiltInText(id);
    std::snprintf(buffer, size_t(size), "%s", text.c_str());
    // Counts what was written, not the whole text: "Close" in a buffer of 4 becomes "Clo" and
    // gives 3.
    return INT_PTR(std::strlen(buffer));
}

INT_PTR LoadMenuString(EDBaseDragger* d, char* buffer, int hostId, int size) {
    return Copy(buffer, size, Of(d)->kind == Kind::Line && hostId == kMenuClose ? int(kTextClose) : 0);
}

INT_PTR OnLocalMenu(EDBaseDragger* d, int, int hostId, int, int) {
    Tool& t = *Of(d);
    if (t.kind != Kind::Line || hostId != kMenuClose) return 0;
    // A line back to the first point, when the outline has more than its first point.
    if (t.started && std::memcmp(t.first, t.last, sizeof t.first) != 0) AddLine(t, t.last, t.first);
    // Comes last because the frame handles the request during the call and may end the tool there;
    // t is not used afterwards.
    EndMe(t);
    return kToolAnswerEnd;
}

INT_PTR PromptId(EDBaseDragger* d) {
    const Tool& t = *Of(d);
    if (t.kind == Kind::Line) return t.started ? kTextLineNext : kTextLineFirst;
    return t.started ? kTextCirclePoint : kTextCircleCentre;
}

INT_PTR LoadPrompt(EDBaseDragger*, char* buffer, int id, int size) {
    return Copy(buffer, size, id);
}

// Every export first gets the host's default answer, then the ones implemented here replace
// theirs. The macro must run first, or it would overwrite them.
HostToolExports Exports() {
    HostToolExports e;
#define BUILTIN_DEFAULT(name, answer) e.name = &toollibrary::HostDefault<name##Proc, INT_PTR(answer)>::Call;
    HOST_TOOL_EXPORTS(BUILTIN_DEFAULT)
#undef BUILTIN_DEFAULT
    e.EDDCDragger = &CDragger;
    e.EDDDDragger = &DDragger;
    e.EDDreset = &Reset;
    e.EDDSetPrevDragger = &SetPrevDragger;
    e.EDDbyebye = &Byebye;
    e.EDDyourfirstIDis = &YourFirstIdIs;
    e.EDDdrag = &Drag;
    e.EDDnextpoint = &NextPoint;
    e.EDDonenter = &OnEnter;
    e.EDDcancancel = &CanCancel;
    e.EDDcancel = &CancelTool;
    e.EDDvarnumber = &VarNumber;
    e.EDDgetfirstID = &GetFirstId;
    e.EDDgetnextID = &GetNextId;
    e.EDDvarname = &VarName;
    e.EDDvarinfo = &VarInfo;
    e.EDDgetfirstchangedcontents = &FirstChanged;
    e.EDDgetnextchangedcontents = &NextChangedContents;
    e.EDDOnEditFieldChange = &OnFieldChange;
    e.EDDOnEditFieldLock = &OnFieldLock;
    e.EDDgetfirstLMIDS = &FirstMenuItem;
    e.EDDgetnextLMIDS = &NoMoreMenuItems;
    e.EDDLoadLMString = &LoadMenuString;
    e.EDDonLocalMenu = &OnLocalMenu;
    e.EDDgetpromptID = &PromptId;
    e.EDDLoadPromptString = &LoadPrompt;
    return e;
}

} // namespace builtintools

std::vector<HostToolLibrary*>& hosttools::LoadedLibraries() {
    static auto* libraries = new std::vector<HostToolLibrary*>;
    return *libraries;
}

std::string hosttools::BuiltInText(int id) {
    return id > 0 && size_t(id) < std::size(builtintools::kTexts) ? builtintools::kTexts[id] : "";
}

// The built-in library takes its texts from kTexts, a loaded one from its module's string table,
// cut at 255 characters. An unknown id gives an empty string.
std::string HostToolLibrary::LoadText(int id) const {
    if (id <= 0) return {};
    if (builtIn_) return hosttools::BuiltInText(id);
    char buf[256] = "";
    const int n = module_ ? LoadStringA(module_, UINT(id), buf, int(sizeof buf)) : 0;
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

bool HostFindOwnTool(const EDBaseDragger* dragger, HostOwnTool* tool) {
    using namespace builtintools;
    if (!dragger || !g_library) return false;
    const std::vector<Tool*>& live = LiveTools();
    // The pointer is only compared with the live tools, not read through, so callers may ask about
    // a dragger of another library.
    const auto it = std::find(live.begin(), live.end(), reinterpret_cast<const Tool*>(dragger));
    if (it == live.end()) return false;
    if (tool) {
        tool->exports = &g_library->Exports();
        tool->firstCommandId = g_library->BaseId();
        tool->commandId = (*it)->commandId;
        tool->drawing = (*it)->drawing;
    }
    return true;
}

// Answers null, and makes nothing, unless the application has both commands. The library is made
// once and shared by all applications.
HostToolLibrary* HostToolLibrary::BuiltIn(AppStruct* app) {
    if (!app) app = AppGetCurrentApp();
    HostCommandInfo line, circle;
    if (!app || !HostFindCommandByPath(app, "Draw|Line", &line) ||
        !HostFindCommandByPath(app, "Draw|Circle|CenterAndPoint", &circle))
        return nullptr;
    HostToolLibrary*& library = builtintools::g_library;
    if (!library) {
        library = new HostToolLibrary;
        library->builtIn_ = true;
        library->path_ = "(built-in)";
        library->exports_ = builtintools::Exports();
        for (const char* path : {"Draw\nLine", "Draw\nCircle\nCenterAndPoint"}) {
            HostToolInfo t;
            t.name = path;
            library->tools_.push_back(t);
        }
        library->tools_[0].commandName = "CMD_DRAW_LINE";
        library->tools_[1].commandName = "CMD_DRAW_CIRCLE_CP";
    }
    // The ids of this application's built-in commands (the first application's usually).
    library->tools_[0].commandId = line.id;
    // Both ids are written again at every call, so the entries hold those of the application asked
    // last, while a live Tool keeps the commandId it was made with.
    library->tools_[1].commandId = circle.id;
    return library;
}
