// The host's command table over the application's tool families: the built-in family, the lookups
// by id, position and menu path, the run of a command as the frame's menu runs it, and the slots of
// IHostApplication and IHostCommands over them with the command objects.
#include "commandtable.h"
#include "tools/unknownenum.h"

#include "coredb/records.h"

#include <coredb.h>
#include <gxole.h>
#include <gxunknown.h>
#include <gxwin.h>
#include <hostcommands.h>
#include <hostframe.h>
#include <hosttools.h>

namespace commandtable {

// Rows of this form become HostTool entries through MakeTool, and HostAddBuiltInCommands registers
// them as one family. The lookups by id, position or menu path then answer from the application's
// table. HostRunCommand divides what it finds: a command with plain 0, apart from the selection
// command, goes to the tool runner, and one with plain 1 is matched here by its menu path.
struct BuiltIn {
    const char* name;
    const char* path;
    const char* description;
    const char* aliases;
    LONG enabled;
    LONG plain;
};
// The order fixes the ids: the first is the family's base id.
constexpr BuiltIn kBuiltIns[] = {
    {"CMD_DRAW_LINE", "Draw|Line", "Draws a line", "", 1, 0},
    {"CMD_DRAW_CIRCLE_CP", "Draw|Circle|CenterAndPoint", "Draws a circle from its centre and a point", "", 1, 0},
    {"CMD_VIEW_REDRAW", "View|Redraw", "Redraws the views", "", 1, 1},
    {"CMD_EDIT_UNDO", "Edit|Undo", "Takes back the last step", "", 1, 1},
    {"CMD_EDIT_REDO", "Edit|Redo", "Does the step taken back again", "", 1, 1},
    {"CMD_FILE_CLOSE", "File|Close", "Closes the drawing", "", 1, 1},
    {"CMD_EDIT_PASTE", "Edit|Paste", "Pastes what the clipboard holds", "", 0, 1},
    {"CMD_TOOLS_SAMPLE", "Tools|Sample", "Runs the sample command", "smp,sample", 1, 1},
};

// One path serves as menu text and menu path, and one description as tooltip and description, so a
// change to a row shows in both places.
HostTool MakeTool(const BuiltIn& b) {
    HostTool t;
    t.commandName = b.name;
    t.menuText = b.path;
    t.tooltip = b.description;
    t.menuPath = b.path;
    t.description = b.description;
    t.aliases = b.aliases;
    t.enabled = b.enabled;
    t.plainCommand = b.plain;
    return t;
}

// A VARIANT of another type than VT_BSTR gives an empty string instead of an error, and so does a
// null BSTR; the lookup that follows then decides.
std::string Text(const VARIANT& v) {
    return v.vt == VT_BSTR ? gx::WideToAnsi(v.bstrVal ? v.bstrVal : u"") : std::string();
}

// The command of a key: VT_UI4 an id, VT_I4 a position in the table.
bool CommandOfKey(AppStruct* app, const VARIANT& key, HostCommandInfo& info) {
    // The type tag alone tells the two meanings apart, so nothing is converted: VT_UI4 5 asks for
    // the command with id 5, VT_I4 5 for the one at position 5, and a VT_I2 finds nothing.
    if (key.vt == VT_UI4) return hostdb::CommandOfId(app, LONG(key.ulVal), &info);
    return key.vt == VT_I4 && hostdb::CommandAtPosition(app, key.lVal, &info);
}

// The caller owns the BSTR. A null result is taken as a failed allocation.
HRESULT AnswerText(const std::string& text, BSTR* out) {
    *out = gx::BstrFromAnsi(text);
    return *out ? S_OK : E_OUTOFMEMORY;
}

// A command object: it reads its command from the table on every call.
class CommandObject final : public gx::ole::SingleInterface<IHostCommand, IID_IHostCommand> {
public:
    // The application is held by plain pointer without a reference, so its record must outlive the
    // object.
    CommandObject(AppStruct* app, LONG id) : m_app(app), m_id(id) {}
// Fills a slot of the interface that has no implementation here. Numbering starts at 3 because
// IUnknown takes slots 0 to 2, and `override` makes the compiler reject a number the interface
// doesn't declare.
#define GX_HIDDEN_SLOT(n) \
    STDMETHODIMP _slot##n() override { return E_NOTIMPL; }
    GX_HIDDEN_SLOT(3) GX_HIDDEN_SLOT(4) GX_HIDDEN_SLOT(5) GX_HIDDEN_SLOT(6) GX_HIDDEN_SLOT(7) GX_HIDDEN_SLOT(8)
    GX_HIDDEN_SLOT(9) GX_HIDDEN_SLOT(10) GX_HIDDEN_SLOT(11)
    STDMETHODIMP GetName(LONG, BSTR* name) override {
        if (!name) return E_POINTER;
        *name = nullptr;
        HostCommandInfo info;
        // The command may have left the table since this object was made; the name is then already
        // null and the call fails.
        if (!HostFindCommand(m_app, m_id, &info)) return E_FAIL;
        return AnswerText(info.commandName, name);
    }
    GX_HIDDEN_SLOT(13) GX_HIDDEN_SLOT(14) GX_HIDDEN_SLOT(15) GX_HIDDEN_SLOT(16) GX_HIDDEN_SLOT(17)
    GX_HIDDEN_SLOT(18) GX_HIDDEN_SLOT(19) GX_HIDDEN_SLOT(20) GX_HIDDEN_SLOT(21) GX_HIDDEN_SLOT(22)
    STDMETHODIMP GetAliases(void*, BSTR* aliases) override {
        if (!aliases) return E_POINTER;
        *aliases = nullptr;
        HostCommandInfo info;
        if (!HostFindCommand(m_app, m_id, &info)) return E_FAIL;
        return AnswerText(info.aliases, aliases);
    }
    GX_HIDDEN_SLOT(24) GX_HIDDEN_SLOT(25) GX_HIDDEN_SLOT(26)
    STDMETHODIMP GetProperties(IHostToolProperties** properties) override {
        return hostdb::GetCommandProperties(m_app, m_id, properties);
    }
    GX_HIDDEN_SLOT(28) GX_HIDDEN_SLOT(29)
    STDMETHODIMP GetKind(LONG* kind) override { return hostdb::GetCommandKind(m_app, m_id, kind); }

private:
    // Private, so that outside code can neither put the object on the stack nor delete it past its
    // reference count.
    ~CommandObject() = default;
    AppStruct* m_app;
    LONG m_id;
};

// IHostCommands of an application: a tear-off of its COM object.
class CommandsObject final : public gx::ole::SingleInterface<IHostCommands, IID_IHostCommands> {
public:
    explicit CommandsObject(AppStruct* app) : m_app(app) {}
    GX_HIDDEN_SLOT(3) GX_HIDDEN_SLOT(4) GX_HIDDEN_SLOT(5) GX_HIDDEN_SLOT(6) GX_HIDDEN_SLOT(7) GX_HIDDEN_SLOT(8)
    GX_HIDDEN_SLOT(9)
    STDMETHODIMP GetCommand(VARIANT id, IHostCommand** command) override {
        if (!command) return E_POINTER;
        *command = nullptr;
        VARIANT key;
        VariantInit(&key);
        // Ids are accepted in whatever type converts to an unsigned 32-bit number, so VT_I4 40 and
        // the text "40" name the same command. The converted key is a plain number and needs no
        // VariantClear.
        if (FAILED(VariantChangeType(&key, &id, 0, VT_UI4))) return E_INVALIDARG;
        // Without an info record this only tests that the id exists, so no object is made for an
        // unknown command.
        if (!HostFindCommand(m_app, LONG(key.ulVal), nullptr)) return E_INVALIDARG;
        *command = new CommandObject(m_app, LONG(key.ulVal));
        return S_OK;
    }
    GX_HIDDEN_SLOT(11)
    STDMETHODIMP EnumCommands(IUnknown** enumerator) override {
        if (!enumerator) return E_POINTER;
        std::vector<IUnknown*> items;
        // The list is the table of this moment. An object whose command goes later stays in the
        // enumeration, and its GetName then answers E_FAIL.
        for (const HostCommandInfo& c : HostListCommands(m_app))
            items.push_back(new CommandObject(m_app, c.id));
        *enumerator = new hosttools::UnknownEnum(items);
        // The creation references are given back here, so the enumerator has to hold its own.
        for (IUnknown* u : items)
            u->Release();
        return S_OK;
    }
#undef GX_HIDDEN_SLOT

private:
    ~CommandsObject() = default;
    AppStruct* m_app;
};

// The views of the active drawing repaint.
void RedrawViews(DrawingStruct* d) {
    // Walks the viewports with `pos` as the cursor and passes over those without a window. The
    // windows are only marked for repainting, background included; they paint when their WM_PAINT
    // comes.
    HostPosition pos = 0;
    for (ViewportStruct* vp = DrawingViewportFirst(d, &pos); vp; vp = DrawingViewportNext(d, &pos))
        if (HWND window = ViewportGetWindow(vp)) InvalidateRect(window, nullptr, TRUE);
}

} // namespace commandtable

namespace hostdb {

HRESULT GetCommandMenuPath(AppStruct* app, const VARIANT& key, BSTR* path) {
    if (!path) return E_POINTER;
    *path = nullptr;
    HostCommandInfo info;
    if (!app || !commandtable::CommandOfKey(app, key, info)) return E_INVALIDARG;
    return commandtable::AnswerText(info.menuPath, path);
}

HRESULT GetCommandDescription(AppStruct* app, const VARIANT& path, BSTR* description) {
    if (!description) return E_POINTER;
    *description = nullptr;
    HostCommandInfo info;
    // A null application is refused before the lookup, because HostFindCommandByPath would take
    // the current application in its place.
    if (!app || !HostFindCommandByPath(app, commandtable::Text(path), &info)) return E_INVALIDARG;
    return commandtable::AnswerText(info.description, description);
}

HRESULT GetCommandAliases(AppStruct* app, const VARIANT& key, BSTR* aliases) {
    if (!aliases) return E_POINTER;
    *aliases = nullptr;
    HostCommandInfo info;
    if (!app || !commandtable::CommandOfKey(app, key, info)) return E_INVALIDARG;
    return commandtable::AnswerText(info.aliases, aliases);
}

HRESULT FindCommandByPath(AppStruct* app, const VARIANT& path, LONG* id) {
    if (!id) return E_POINTER;
    *id = 0;
    HostCommandInfo info;
    // Only plain commands are given out. "Edit|Undo" gets its id, while "Draw|Line" is in the
    // table with plain 0 and answers E_INVALIDARG with *id left at 0.
    if (!app || !HostFindCommandByPath(app, commandtable::Text(path), &info) || !info.plainCommand) return E_INVALIDARG;
    *id = info.id;
    return S_OK;
}

// Goes through the frame window and not straight to HostRunCommand. S_OK means that the id exists
// and the message was sent, not that the command did anything.
HRESULT RunCommand(AppStruct* app, const VARIANT& id) {
    VARIANT key;
    VariantInit(&key);
    if (!app || FAILED(VariantChangeType(&key, &id, 0, VT_UI4))) return E_INVALIDARG;
    if (!HostFindCommand(app, LONG(key.ulVal), nullptr)) return E_INVALIDARG;
    // WM_COMMAND carries the id in the low word, and a high word of 0 marks a menu choice, so ids
    // have to fit in 16 bits. SendMessage returns after the window has handled it.
    SendMessageA(AppGetWindow(app), WM_COMMAND, WPARAM(key.ulVal & 0xFFFF), 0);
    return S_OK;
}

// The cast to the interface comes before the conversion to void*, so that *out holds the interface
// pointer itself and can be cast back to it.
HRESULT QueryHostCommands(AppStruct* app, void** out) {
    *out = static_cast<IHostCommands*>(new commandtable::CommandsObject(app));
    return S_OK;
}

} // namespace hostdb

LONG HostAddBuiltInCommands(AppStruct* app) {
    if (!app) app = AppGetCurrentApp();
    if (!app) return 0;
    HostCommandInfo line;
    // A second call adds nothing. "Draw|Line" is the first row, so its id is the family's base id
    // and the answer equals that of the first call.
    if (HostFindCommand(app, kHostCommandEditSelect, nullptr) && HostFindCommandByPath(app, "Draw|Line", &line))
        return line.id;
    const LONG count = LONG(std::size(commandtable::kBuiltIns));
    const LONG base = HostAllocateCommandIds(count);
    // No ids, no commands: 0 is returned before either family is added.
    if (!base) return 0;
    HostToolFamily family;
    family.baseId = base;
    for (const commandtable::BuiltIn& b : commandtable::kBuiltIns)
        family.tools.push_back(commandtable::MakeTool(b));
    HostAddToolFamily(app, family);
    // The selection command has a fixed id outside the allocated block, so it needs a family of
    // its own.
    HostToolFamily select;
    select.baseId = kHostCommandEditSelect;
    select.tools.push_back(commandtable::MakeTool({"CMD_AC_EDIT_SELECT", "Edit|ACSelect", "Selects graphics", "", 1, 0}));
    HostAddToolFamily(app, select);
    return base;
}

std::vector<HostCommandInfo> HostListCommands(AppStruct* app) {
    if (!app) app = AppGetCurrentApp();
    return hostdb::ListCommands(app);
}

// `info` may be null when the caller only wants to know whether the id exists.
bool HostFindCommand(AppStruct* app, LONG id, HostCommandInfo* info) {
    return hostdb::CommandOfId(app ? app : AppGetCurrentApp(), id, info);
}

bool HostFindCommandByPath(AppStruct* app, const std::string& menuPath, HostCommandInfo* info) {
    return hostdb::CommandOfPath(app ? app : AppGetCurrentApp(), menuPath, info);
}

// True means that the command was found enabled and taken, not that it had an effect: it is also
// the answer when no drawing is active or the runner can't start the tool.
bool HostRunCommand(AppStruct* app, LONG id) {
    if (!app) app = AppGetCurrentApp();
    HostCommandInfo info;
    // A disabled command such as "Edit|Paste" stops here and leaves no frame event.
    if (!HostFindCommand(app, id, &info) || !info.enabled) return false;
    // A command without a menu path is named by its command name.
    HostAddFrameEvent("run " + std::to_string(id) + " " + (info.menuPath.empty() ? info.commandName : info.menuPath));
    DrawingStruct* d = AppRecActiveDrawing(app);
    // A tool runs on the active drawing.
    if (!info.plainCommand && info.id != kHostCommandEditSelect) {
        HostToolRunner::Instance().StartCommand(id, d);
        return true;
    }
    if (!d) return true;
    // Plain commands are told apart by menu path without regard to case. One that matches no
    // branch, such as "Tools|Sample", has left its frame event and does nothing more; the
    // selection command ends up here too.
    if (hostdb::EqualNoCase(info.menuPath, "Edit|Undo"))
        UndoEngineUndo(d);
    else if (hostdb::EqualNoCase(info.menuPath, "Edit|Redo"))
        UndoEngineRedo(d);
    else if (hostdb::EqualNoCase(info.menuPath, "View|Redraw"))
        commandtable::RedrawViews(d);
    else if (hostdb::EqualNoCase(info.menuPath, "File|Close"))
        HostDrawingClose(&d);
    return true;
}
