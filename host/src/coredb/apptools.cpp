// The application's tools: families of tools with their texts, flags and named properties, the tool
// last activated, and the slots of IHostApplication that read and change them. Also the record of the
// slot calls that the tests read.
#include "records.h"

#include <gxole.h>
#include <gxwin.h>

#include <hostcommands.h>
#include <hosttools.h>

#include <mutex>

// Named, not anonymous: the application's tool record holds these.
namespace apptools {

// A VARIANT that owns its contents.
class OwnedVariant {
public:
    // The variant must be initialized before anything else, since both Assign and the destructor
    // clear it.
    OwnedVariant() { VariantInit(&m_v); }
    // A constructor has no result to return, so when the copy fails the object is simply left
    // empty.
    explicit OwnedVariant(const VARIANT& v) : OwnedVariant() { Assign(v); }
    OwnedVariant(const OwnedVariant& other) : OwnedVariant() { Assign(other.m_v); }
    OwnedVariant& operator=(const OwnedVariant& other) {
        if (this != &other) Assign(other.m_v);
        return *this;
    }
    ~OwnedVariant() { VariantClear(&m_v); }
    // The new value is copied in full before the old one is released, so a failure leaves the old
    // value in place. VariantCopyInd follows VT_BYREF, so what is stored does not point into the
    // caller's variables.
    HRESULT Assign(const VARIANT& v) {
        VARIANT copy;
        VariantInit(&copy);
        const HRESULT hr = VariantCopyInd(&copy, &v);
        if (FAILED(hr)) return hr;
        VariantClear(&m_v);
        // The plain struct copy hands the string, array or interface over to m_v. The local must
        // therefore not be cleared, or the contents would be released twice.
        m_v = copy;
        return S_OK;
    }
    const VARIANT& Get() const { return m_v; }

private:
    VARIANT m_v;
};

// Names are compared without regard to case. Bit 0x4 of the flags makes SetToolPropertyValue
// refuse a new value.
struct ToolProperty {
    std::string name;
    LONG id = 0;
    OwnedVariant value;
    LONG flags = 0;
};

// A tool stores neither its index nor its command id: both follow from its place in the family's
// list, so reordering tools changes their commands.
struct Tool {
    std::string texts[14]; // by text item: 0 prompt, 4 tool tip, 6 command name, 7 menu text, 13 category
    LONG enabled = 1, type = 1, status = 0;
    std::vector<ToolProperty> properties;
    LONG helpId = 0;
    std::string menuPath, description, aliases;
    LONG plainCommand = 0;
};

// Tool i has the command id baseId + i: with a base of 100 and four tools, the family covers 100
// to 103. Ranges of different families are not checked against each other.
struct Family {
    LONG baseId = 0;
    std::vector<Tool> tools;
};

// This is also the bounds check for Tool::texts: the slots take the item from the caller and index
// the array with it.
bool IsTextItem(LONG item) {
    return item == 0 || item == 4 || item == 6 || item == 7 || item == 13;
}

// The record of slot calls.
struct CallLog {
    std::mutex mutex;
    std::vector<HostSlotCall> calls;
};
// Made on the first call and not deleted, so calls can still be recorded while the process is
// shutting down.
CallLog& Calls() {
    static CallLog* log = new CallLog;
    return *log;
}

} // namespace apptools

using namespace apptools;

namespace hostdb {

struct AppTools {
    std::vector<Family> families;
    // Both are indexes, not command ids, and are set and reset together; -1 means that no tool is
    // active.
    LONG activeFamily = -1, activeTool = -1;
    CommandBarRecord* barRoot = nullptr; // made on first request (commandbars.cpp)
};

namespace {

// Everything is copied, so the caller's definition may go away afterwards. The numbers index the
// texts by item, the same numbers GetToolText and SetToolText take.
Family MakeFamily(const HostToolFamily& def) {
    Family f;
    f.baseId = def.baseId;
    for (const HostTool& t : def.tools) {
        Tool tool;
        tool.texts[0] = t.prompt;
        tool.texts[4] = t.tooltip;
        tool.texts[6] = t.commandName;
        tool.texts[7] = t.menuText;
        tool.texts[13] = t.category;
        tool.enabled = t.enabled;
        tool.type = t.type;
        tool.status = t.status;
        tool.helpId = t.helpId;
        tool.menuPath = t.menuPath;
        tool.description = t.description;
        tool.aliases = t.aliases;
        tool.plainCommand = t.plainCommand;
        for (const HostToolProperty& p : t.properties)
            tool.properties.push_back({p.name, p.id, OwnedVariant(p.value), p.flags});
        f.tools.push_back(std::move(tool));
    }
    return f;
}

HostToolFamily DefaultFamily() {
    HostToolFamily f;
    f.baseId = HostDefaultToolBase;
    const char* const names[][3] = {{"LINE", "&Line", "Draws a line"},
                                    {"CIRCLE", "&Circle", "Draws a circle"},
                                    {"RECTANGLE", "&Rectangle", "Draws a rectangle"},
                                    {"TEXT", "&Text", "Places text"}};
    for (const auto& n : names) {
        HostTool t;
        t.commandName = n[0];
        t.menuText = n[1];
        // The line tool's prompt becomes "Draws a line: pick the first point".
        t.prompt = std::string(n[2]) + ": pick the first point";
        t.tooltip = n[2];
        // The first letter decides, which among these four names puts only TEXT under
        // "Annotation".
        t.category = n[0][0] == 'T' ? "Annotation" : "Drawing";
        f.tools.push_back(std::move(t));
    }
    return f;
}

// The pointer leads into the family's vector and is lost when families are added, removed or
// replaced, so it must not be kept beyond the call. The application must not be null, as Tools
// dereferences it.
Tool* FindTool(AppStruct* app, LONG family, LONG tool) {
    AppTools& t = Tools(app);
    if (family < 0 || size_t(family) >= t.families.size()) return nullptr;
    Family& f = t.families[size_t(family)];
    if (tool < 0 || size_t(tool) >= f.tools.size()) return nullptr;
    return &f.tools[size_t(tool)];
}

// The (family, tool) of a command id; false when no tool has it.
bool ToolOfCommand(AppStruct* app, LONG id, LONG& family, LONG& tool) {
    const AppTools& t = Tools(app);
    for (size_t i = 0; i < t.families.size(); ++i) {
        const Family& f = t.families[i];
        // Computed in 64 bits, since the difference of two LONG values may not fit in one. With a
        // base of 100, id 102 gives offset 2, the third tool. Where ranges overlap, the earlier
        // family wins.
        const LONGLONG offset = LONGLONG(id) - f.baseId;
        if (offset >= 0 && offset < LONGLONG(f.tools.size())) {
            family = LONG(i);
            tool = LONG(offset);
            return true;
        }
    }
    return false;
}

// A key that is not a string gives an empty text. The slots also use this for their record, so a
// property asked for by number is recorded without its number.
std::string NameText(const VARIANT* v) {
    if (!v || v->vt != VT_BSTR) return {};
    // A null BSTR counts as an empty string by COM convention.
    return gx::WideToAnsi(v->bstrVal ? v->bstrVal : u"");
}

// A property by name (any case), or by index for the slots that take either.
ToolProperty* FindProperty(Tool* tool, const VARIANT* key, bool indexToo) {
    // A null tool is accepted, so callers pass the result of FindTool straight in and check only
    // once.
    if (!tool || !key) return nullptr;
    // A string is always taken as a name, even one such as "2"; it is not tried as an index.
    if (key->vt == VT_BSTR) {
        const std::string name = NameText(key);
        for (ToolProperty& p : tool->properties)
            if (EqualNoCase(p.name, name)) return &p;
        return nullptr;
    }
    if (!indexToo) return nullptr;
    // The conversion lets any number type serve as an index, and the resulting VT_I4 owns nothing
    // that would need clearing.
    VARIANT index;
    VariantInit(&index);
    if (FAILED(VariantChangeType(&index, key, 0, VT_I4))) return nullptr;
    if (index.lVal < 0 || size_t(index.lVal) >= tool->properties.size()) return nullptr;
    return &tool->properties[size_t(index.lVal)];
}

} // namespace

// The tools are made on first use, with the default family in place, so callers need not check for
// them. After DisposeTools another call would start a new set.
AppTools& Tools(AppStruct* app) {
    if (!app->tools) {
        app->tools = new AppTools;
        app->tools->families.push_back(MakeFamily(DefaultFamily()));
    }
    return *app->tools;
}

// A reference, so the caller can store the root it makes. It is valid only until DisposeTools,
// which also frees the root.
CommandBarRecord*& BarRoot(AppStruct* app) {
    return Tools(app).barRoot;
}

void DisposeTools(AppStruct* app) {
    AppTools* t = app->tools;
    if (!t) return;
    // Each pointer is cleared before what it led to is freed, so the application no longer leads
    // to a record on its way out. A second call finds null and returns.
    app->tools = nullptr;
    if (CommandBarRecord* root = t->barRoot) {
        t->barRoot = nullptr;
        FreeBarRecord(root);
    }
    delete t;
}

namespace {

// The indexes are not checked here; callers pass only those they have found in the lists.
HostCommandInfo CommandInfo(const Family& f, size_t familyIndex, size_t i) {
    const Tool& tool = f.tools[i];
    HostCommandInfo c;
    c.id = f.baseId + LONG(i);
    c.family = LONG(familyIndex);
    c.tool = LONG(i);
    c.commandName = tool.texts[6];
    c.menuPath = tool.menuPath;
    c.description = tool.description;
    c.aliases = tool.aliases;
    c.enabled = tool.enabled;
    // Only bit 0 of the status means checked: status 3 gives 1, status 2 gives 0.
    c.checked = tool.status & 1;
    c.plainCommand = tool.plainCommand;
    return c;
}

} // namespace

// Commands come family by family, in tool order. CommandAtPosition counts the same way, so element
// n here is position n there, as long as the families do not change.
std::vector<HostCommandInfo> ListCommands(AppStruct* app) {
    std::vector<HostCommandInfo> out;
    if (!app) return out;
    const AppTools& t = Tools(app);
    for (size_t fi = 0; fi < t.families.size(); ++fi)
        for (size_t i = 0; i < t.families[fi].tools.size(); ++i)
            out.push_back(CommandInfo(t.families[fi], fi, i));
    return out;
}

bool CommandOfId(AppStruct* app, LONG id, HostCommandInfo* info) {
    LONG family = 0, tool = 0;
    if (!app || !ToolOfCommand(app, id, family, tool)) return false;
    // The info is optional, so a null pointer just asks whether the command exists.
    if (info) *info = CommandInfo(Tools(app).families[size_t(family)], size_t(family), size_t(tool));
    return true;
}

bool CommandAtPosition(AppStruct* app, LONG position, HostCommandInfo* info) {
    if (!app || position < 0) return false;
    const AppTools& t = Tools(app);
    // The position is counted down by each family's size. With families of four and three tools,
    // position 5 passes the first family, leaves 1 and lands on the second tool of the second
    // family.
    size_t left = size_t(position);
    for (size_t fi = 0; fi < t.families.size(); ++fi) {
        const size_t n = t.families[fi].tools.size();
        if (left < n) {
            if (info) *info = CommandInfo(t.families[fi], fi, left);
            return true;
        }
        left -= n;
    }
    return false;
}

bool CommandOfPath(AppStruct* app, std::string_view menuPath, HostCommandInfo* info) {
    // An empty path is refused, because it would match the first tool that has no menu path.
    if (!app || menuPath.empty()) return false;
    const AppTools& t = Tools(app);
    for (size_t fi = 0; fi < t.families.size(); ++fi)
        for (size_t i = 0; i < t.families[fi].tools.size(); ++i)
            if (EqualNoCase(t.families[fi].tools[i].menuPath, menuPath)) {
                if (info) *info = CommandInfo(t.families[fi], fi, i);
                return true;
            }
    return false;
}

// The slots call this before checking their arguments, so refused calls are in the record too, in
// the order they came.
void RecordSlotCall(int slot, std::vector<LONG> args, std::string text) {
    CallLog& log = Calls();
    std::lock_guard lock(log.mutex);
    log.calls.push_back({slot, std::move(args), std::move(text)});
}

HRESULT FindToolCommand(AppStruct* app, const char* name, LONG* id) {
    RecordSlotCall(32, {}, name ? name : "");
    if (!id) return E_POINTER;
    *id = 0;
    if (!app) return E_UNEXPECTED;
    if (!name) return E_INVALIDARG;
    // The first match in family order wins. A menu path is compared only when the tool has one, so
    // an empty name cannot match through a missing path.
    for (const Family& f : Tools(app).families)
        for (size_t i = 0; i < f.tools.size(); ++i)
            if (EqualNoCase(f.tools[i].texts[6], name) || (!f.tools[i].menuPath.empty() && EqualNoCase(f.tools[i].menuPath, name))) {
                *id = f.baseId + LONG(i);
                return S_OK;
            }
    return E_INVALIDARG;
}

HRESULT GetToolInt(AppStruct* app, LONG family, LONG tool, LONG item, LONG* value) {
    RecordSlotCall(34, {family, tool, item});
    if (!value) return E_POINTER;
    *value = 0;
    if (!app) return E_UNEXPECTED;
    AppTools& t = Tools(app);
    if (item == 3 || item == 10) { // the family argument holds a command id
        // With a first family based at 100 and holding four tools, id 102 gives family 0 for item
        // 3 and tool 2 for item 10.
        LONG f = 0, i = 0;
        if (!ToolOfCommand(app, family, f, i)) return E_INVALIDARG;
        *value = item == 3 ? f : i;
        return S_OK;
    }
    if (family < 0 || size_t(family) >= t.families.size()) return E_INVALIDARG;
    const Family& f = t.families[size_t(family)];
    // Items 1 and 2 concern the whole family and are answered before the tool is looked up, so the
    // tool argument may hold anything and the family may be empty.
    if (item == 1) {
        *value = f.baseId;
        return S_OK;
    }
    if (item == 2) {
        *value = LONG(f.tools.size());
        return S_OK;
    }
    const Tool* found = FindTool(app, family, tool);
    if (!found) return E_INVALIDARG;
    switch (item) {
    case 8: *value = found->enabled; return S_OK;
    case 11: *value = found->type; return S_OK;
    case 12: *value = found->status; return S_OK;
    default: return E_INVALIDARG;
    }
}

HRESULT SetToolInt(AppStruct* app, LONG family, LONG tool, LONG item, LONG value) {
    RecordSlotCall(35, {family, tool, item, value});
    if (!app) return E_UNEXPECTED;
    Tool* found = FindTool(app, family, tool);
    if (!found) return E_INVALIDARG;
    // Only the enabled state and the status can be changed; the type, item 11, can be read but is
    // refused here.
    switch (item) {
    case 8: found->enabled = value; return S_OK;
    case 12: found->status = value; return S_OK;
    default: return E_INVALIDARG;
    }
}

// The language id is recorded but does not affect the text. The returned string belongs to the
// caller.
HRESULT GetToolText(AppStruct* app, LONG family, LONG tool, LONG item, LONG lcid, BSTR* text) {
    RecordSlotCall(36, {family, tool, item, lcid});
    if (!text) return E_POINTER;
    *text = nullptr;
    if (!app) return E_UNEXPECTED;
    const Tool* found = FindTool(app, family, tool);
    if (!found || !IsTextItem(item)) return E_INVALIDARG;
    *text = gx::BstrFromAnsi(found->texts[item]);
    return *text ? S_OK : E_OUTOFMEMORY;
}

HRESULT SetToolText(AppStruct* app, LONG family, LONG tool, LONG item, LONG lcid, BSTR text) {
    // Converted before anything is checked, because the record holds the text as well. A null text
    // is stored as an empty one.
    const std::string value = gx::WideToAnsi(text ? text : u"");
    RecordSlotCall(37, {family, tool, item, lcid}, value);
    if (!app) return E_UNEXPECTED;
    Tool* found = FindTool(app, family, tool);
    if (!found || !IsTextItem(item)) return E_INVALIDARG;
    found->texts[item] = value;
    return S_OK;
}

HRESULT GetToolActive(AppStruct* app, LONG family, LONG tool, INT* active) {
    RecordSlotCall(38, {family, tool});
    if (!active) return E_POINTER;
    *active = 0;
    if (!app) return E_UNEXPECTED;
    // An unknown tool is an error, not merely an inactive one.
    if (!FindTool(app, family, tool)) return E_INVALIDARG;
    const AppTools& t = Tools(app);
    *active = t.activeFamily == family && t.activeTool == tool ? 1 : 0;
    return S_OK;
}

HRESULT ActivateTool(AppStruct* app, LONG family, LONG tool) {
    RecordSlotCall(39, {family, tool});
    if (!app) return E_UNEXPECTED;
    const Tool* found = FindTool(app, family, tool);
    if (!found) return E_INVALIDARG;
    // A disabled tool is refused with its own code, and the tool active before stays active.
    if (!found->enabled) return E_FAIL;
    AppTools& t = Tools(app);
    // Activation only notes the indexes; nothing is run here.
    t.activeFamily = family;
    t.activeTool = tool;
    return S_OK;
}

// ---- tool properties ------------------------------------------------------------------------------

HRESULT GetToolPropertyValue(AppStruct* app, LONG family, LONG tool, const VARIANT* name, VARIANT* value) {
    RecordSlotCall(55, {family, tool}, NameText(name));
    if (!value) return E_POINTER;
    // The output is initialized, not cleared, so a variant that still holds a string or an
    // interface would lose it; the caller has to pass an empty one.
    VariantInit(value);
    if (!app) return E_UNEXPECTED;
    const ToolProperty* p = FindProperty(FindTool(app, family, tool), name, false);
    if (!p) return E_INVALIDARG;
    return VariantCopy(value, &p->value.Get());
}

HRESULT SetToolPropertyValue(AppStruct* app, LONG family, LONG tool, const VARIANT* name, const VARIANT* value) {
    RecordSlotCall(56, {family, tool}, NameText(name));
    if (!app) return E_UNEXPECTED;
    ToolProperty* p = FindProperty(FindTool(app, family, tool), name, false);
    if (!p || !value) return E_INVALIDARG;
    // The flag can be taken off through SetToolPropertyFlags, after which the value can be set
    // again.
    if (p->flags & 0x4) return E_ACCESSDENIED;
    return p->value.Assign(*value);
}

HRESULT GetToolPropertyName(AppStruct* app, LONG family, LONG tool, const VARIANT* index, BSTR* name) {
    RecordSlotCall(58, {family, tool}, NameText(index));
    if (!name) return E_POINTER;
    *name = nullptr;
    if (!app) return E_UNEXPECTED;
    // The key may be a name or a number here, as in GetToolPropertyId; the value and flag slots
    // take names only.
    const ToolProperty* p = FindProperty(FindTool(app, family, tool), index, true);
    if (!p) return E_INVALIDARG;
    *name = gx::BstrFromAnsi(p->name);
    return *name ? S_OK : E_OUTOFMEMORY;
}

HRESULT GetToolPropertyFlags(AppStruct* app, LONG family, LONG tool, const VARIANT* name, LONG* flags) {
    RecordSlotCall(59, {family, tool}, NameText(name));
    if (!flags) return E_POINTER;
    *flags = 0;
    if (!app) return E_UNEXPECTED;
    const ToolProperty* p = FindProperty(FindTool(app, family, tool), name, false);
    if (!p) return E_INVALIDARG;
    *flags = p->flags;
    return S_OK;
}

HRESULT SetToolPropertyFlags(AppStruct* app, LONG family, LONG tool, const VARIANT* name, LONG flags) {
    RecordSlotCall(60, {family, tool, flags}, NameText(name));
    if (!app) return E_UNEXPECTED;
    ToolProperty* p = FindProperty(FindTool(app, family, tool), name, false);
    if (!p) return E_INVALIDARG;
    p->flags = flags;
    return S_OK;
}

HRESULT GetToolPropertyId(AppStruct* app, LONG family, LONG tool, const VARIANT* index, LONG* id) {
    RecordSlotCall(61, {family, tool}, NameText(index));
    if (!id) return E_POINTER;
    *id = 0;
    if (!app) return E_UNEXPECTED;
    const ToolProperty* p = FindProperty(FindTool(app, family, tool), index, true);
    if (!p) return E_INVALIDARG;
    *id = p->id;
    return S_OK;
}

HRESULT GetToolPropertyIndex(AppStruct* app, LONG family, LONG tool, const VARIANT* name, LONG* index) {
    RecordSlotCall(62, {family, tool}, NameText(name));
    if (!index) return E_POINTER;
    *index = -1;
    if (!app) return E_UNEXPECTED;
    // The tool is kept in a variable because the index is the distance of the found property from
    // the start of the tool's list.
    Tool* found = FindTool(app, family, tool);
    const ToolProperty* p = FindProperty(found, name, false);
    if (!p) return E_INVALIDARG;
    *index = LONG(p - found->properties.data());
    return S_OK;
}

HRESULT GetToolPropertyCount(AppStruct* app, LONG family, LONG tool, LONG* count) {
    RecordSlotCall(63, {family, tool});
    if (!count) return E_POINTER;
    *count = 0;
    if (!app) return E_UNEXPECTED;
    const Tool* found = FindTool(app, family, tool);
    if (!found) return E_INVALIDARG;
    *count = LONG(found->properties.size());
    return S_OK;
}

HRESULT AddToolProperty(AppStruct* app, LONG family, LONG tool, BSTR name, LONG id, const VARIANT* value,
                        LONG* index) {
    const std::string text = gx::WideToAnsi(name ? name : u"");
    RecordSlotCall(64, {family, tool, id}, text);
    // The index is optional. It starts at -1, since 0 is a real index and could not tell a
    // failure.
    if (index) *index = -1;
    if (!app) return E_UNEXPECTED;
    Tool* found = FindTool(app, family, tool);
    if (!found || text.empty()) return E_INVALIDARG;
    // Names must differ by more than case, as FindProperty could not reach the second: with
    // "Width" present, "WIDTH" is refused.
    for (const ToolProperty& p : found->properties)
        if (EqualNoCase(p.name, text)) return E_INVALIDARG;
    // The property is built aside and appended last, so a value that cannot be copied leaves the
    // tool's list as it was.
    ToolProperty p;
    p.name = text;
    p.id = id;
    // A missing value leaves the property empty.
    if (value && !(value->vt == VT_ERROR && value->scode == DISP_E_PARAMNOTFOUND)) {
        const HRESULT hr = p.value.Assign(*value);
        if (FAILED(hr)) return hr;
    }
    found->properties.push_back(std::move(p));
    if (index) *index = LONG(found->properties.size() - 1);
    return S_OK;
}

HRESULT DeleteToolProperty(AppStruct* app, LONG family, LONG tool, const VARIANT* name) {
    RecordSlotCall(65, {family, tool}, NameText(name));
    if (!app) return E_UNEXPECTED;
    Tool* found = FindTool(app, family, tool);
    const ToolProperty* p = FindProperty(found, name, false);
    if (!p) return E_INVALIDARG;
    // Later properties move down by one, so indexes fetched earlier go stale: with three
    // properties, deleting index 1 turns index 2 into 1.
    found->properties.erase(found->properties.begin() + (p - found->properties.data()));
    return S_OK;
}

} // namespace hostdb

// ---- host controls ------------------------------------------------------------------------------

void HostSetToolFamilies(AppStruct* app, const std::vector<HostToolFamily>& families) {
    if (!app) app = AppGetCurrentApp();
    hostdb::AppTools& t = hostdb::Tools(app);
    t.families.clear();
    for (const HostToolFamily& f : families)
        t.families.push_back(hostdb::MakeFamily(f));
    // The old indexes would point at unrelated tools in the new lists, so no tool is active after
    // the change.
    t.activeFamily = t.activeTool = -1;
}

std::vector<HostSlotCall> HostSlotCalls() {
    CallLog& log = Calls();
    std::lock_guard lock(log.mutex);
    // A copy made under the lock, so the caller can go through it while further calls are being
    // recorded.
    return log.calls;
}

void HostClearSlotCalls() {
    CallLog& log = Calls();
    std::lock_guard lock(log.mutex);
    log.calls.clear();
}

// ---- families of tool libraries (hosttools.h) -----------------------------------------------------

LONG HostAddToolFamily(AppStruct* app, const HostToolFamily& family) {
    if (!app) app = AppGetCurrentApp();
    if (!app) return -1;
    hostdb::AppTools& t = hostdb::Tools(app);
    t.families.push_back(hostdb::MakeFamily(family));
    return LONG(t.families.size() - 1);
}

int HostRemoveToolFamily(AppStruct* app, LONG baseId) {
    if (!app) app = AppGetCurrentApp();
    if (!app) return 0;
    hostdb::AppTools& t = hostdb::Tools(app);
    // Only the first family with this base id is removed. If family 2 is active, removing family 0
    // makes it family 1, while removing family 2 itself leaves no tool active.
    for (size_t i = 0; i < t.families.size(); ++i) {
        if (t.families[i].baseId != baseId) continue;
        t.families.erase(t.families.begin() + long(i));
        // The active tool's family index moves with the families after it.
        if (t.activeFamily == LONG(i)) t.activeFamily = t.activeTool = -1;
        else if (t.activeFamily > LONG(i)) --t.activeFamily;
        return 1;
    }
    return 0;
}

// ---- the tool of a graphic (constructsupport.h) ---------------------------------------------------

int GraphicGetToolInfoForPartTree(const char* commandName, char* buf, int size) {
    // Emptied before the other checks, so the caller finds a terminated string whenever it passed
    // a usable buffer, even if no tool matches.
    if (buf && size > 0) buf[0] = '\0';
    AppStruct* app = AppGetCurrentApp();
    if (!app || !commandName || !buf || size <= 0) return 0;
    // One leading '#' is skipped, so "#LINE" finds the same tool as "LINE".
    const char* name = commandName[0] == '#' ? commandName + 1 : commandName;
    for (const Family& f : hostdb::Tools(app).families)
        for (const Tool& tool : f.tools)
            if (hostdb::EqualNoCase(tool.texts[6], name)) {
                const std::string& tip = tool.texts[4];
                // One byte is reserved for the terminator. With a size of 6, "Draws a line" is cut
                // to "Draws" and 5 is returned, the length copied rather than the length of the
                // whole tip.
                const size_t n = std::min(tip.size(), size_t(size - 1));
                std::memcpy(buf, tip.data(), n);
                buf[n] = '\0';
                return int(n);
            }
    // A tool with an empty tip also returns 0, so the result does not tell it apart from an
    // unknown command.
    return 0;
}
