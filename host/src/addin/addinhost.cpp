// The host's add-in tools: created by program id, called by member name, their commands a tool family
// of the current application.
#include "hostaddin.h"

#include "coredb.h"
#include "hostapp.h"
#include "hosttools.h"
#include "tracelib.h"

#include <gxdispatch.h>
#include <gxole.h>
#include <objbase.h>
#include <oleauto.h>
#include <windows.h>

#include <unistd.h>

#include <cstdio>
#include <set>
#include <string_view>
#include <utility>

// Owns one reference to object and one to application, both given back in HostAddInUnload. The
// position of a command in the vector fixes its id, so the vector must not be reordered once ids
// are handed out.
struct HostAddIn {
    IDispatch* object = nullptr;
    IDispatch* application = nullptr;
    // The application that was current at load time. Unloading removes the tool family from this
    // one, whichever is current by then.
    AppStruct* app = nullptr;
    // First id of the block reserved for the commands; 0 means that no block is held and none has
    // to be freed.
    LONG baseId = 0;
    std::vector<HostAddInCommand> commands;
    // Ids of the commands whose Initialize step did not fail, so that HostAddInRun does it once
    // for each.
    std::set<LONG> initialized;
};

namespace {

// One list shared by all loaded add-ins, created on first use.
std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

// The text needs 11 characters with its terminator, so it fits the buffer. E_FAIL gives
// 0x80004005.
std::string Hex(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

// An id of 0 is left out of the line: ("Run", 7, "true") gives "Run 7 -> true", and ("Terminate",
// 0, "done") gives "Terminate -> done".
void Note(const std::string& member, LONG id, const std::string& answer) {
    Log().push_back(member + (id ? " " + std::to_string(id) : std::string()) + " -> " + answer);
}

// Takes no reference, so the pointer must stay alive through the call and the VARIANT must not be
// cleared by its builder.
VARIANT Dispatch(IDispatch* d) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = d;
    return v;
}

VARIANT Bool(bool b) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

// Converts into a scratch VARIANT and leaves the argument as it was. A number such as 3 counts as
// true; a value that cannot be converted counts as false.
bool Truth(const VARIANT& v) {
    VARIANT b;
    VariantInit(&b);
    const bool yes = SUCCEEDED(VariantChangeType(&b, &v, 0, VT_BOOL)) && b.boolVal != VARIANT_FALSE;
    VariantClear(&b);
    return yes;
}

// The array a GetToolInfo argument holds after the call: direct or behind VT_BYREF|VT_VARIANT.
SAFEARRAY* ArrayOf(const VARIANT& v) {
    // Follows at most one VARIANT reference. The array found still belongs to the VARIANT, so
    // callers must not destroy it.
    const VARIANT* p = &v;
    if (p->vt == (VT_BYREF | VT_VARIANT) && p->pvarVal) p = p->pvarVal;
    if (!(p->vt & VT_ARRAY)) return nullptr;
    return (p->vt & VT_BYREF) ? (p->pparray ? *p->pparray : nullptr) : p->parray;
}

// The number of elements along dimension `dim` (1-based) of an array; 0 without one.
LONG Extent(SAFEARRAY* a, UINT dim) {
    // The starting bounds describe an empty range. Bounds are inclusive, hence the + 1 at the end:
    // 0 to 3 makes 4 elements, and an empty vector with bounds 0 to -1 makes 0.
    LONG lower = 0, upper = -1;
    if (!a || SafeArrayGetDim(a) < dim || FAILED(SafeArrayGetLBound(a, dim, &lower)) ||
        FAILED(SafeArrayGetUBound(a, dim, &upper)))
        return 0;
    return upper - lower + 1;
}

// Element (i) or (i, column) of a text array (BSTR or VARIANT elements); empty when missing. A
// two-dimensional array is addressed (tool, column), unless its second dimension is the one as long as
// the command names (`tools`) and its first is not: then it is (column, tool).
std::string Text(SAFEARRAY* a, LONG i, LONG column, bool* twoColumns = nullptr, LONG tools = -1) {
    if (twoColumns) *twoColumns = false;
    if (!a) return {};
    VARTYPE vt = VT_EMPTY;
    if (FAILED(SafeArrayGetVartype(a, &vt)) || (vt != VT_BSTR && vt != VT_VARIANT)) return {};
    const UINT dims = SafeArrayGetDim(a);
    // Reports the shape of the array, not whether a text was found. HostAddInLoad uses it to
    // decide whether column 1 is worth asking for.
    if (dims == 2 && twoColumns) *twoColumns = true;
    // A one-dimensional array has column 0 and nothing else; without this test column 1 would
    // repeat the same text.
    if (dims == 1 && column != 0) return {};
    LONG index[2] = {i, column};
    // With 3 tools and a 2 by 3 array, the second extent matches and the first does not, so tool
    // 1, column 0 is read at (0, 1). A 2 by 2 array with 2 tools is ambiguous and stays (tool,
    // column). The default of -1 for tools switches the swap off.
    if (dims == 2 && tools >= 0 && Extent(a, 2) == tools && Extent(a, 1) != tools) {
        index[0] = column;
        index[1] = i;
    }
    if (dims < 1 || dims > 2) return {};
    std::string out;
    // SafeArrayGetElement hands out a copy of the string, which has to be freed here.
    if (vt == VT_BSTR) {
        BSTR text = nullptr;
        if (FAILED(SafeArrayGetElement(a, index, &text))) return {};
        out = gx::BstrToAnsi(text);
        SysFreeString(text);
        return out;
    }
    VARIANT v;
    VariantInit(&v);
    // Non-text values are converted in place, so a number 5 reads as "5". VariantClear then frees
    // whatever the VARIANT holds at that point.
    if (SUCCEEDED(SafeArrayGetElement(a, index, &v)) && v.vt != VT_EMPTY &&
        SUCCEEDED(VariantChangeType(&v, &v, 0, VT_BSTR)))
        out = gx::BstrToAnsi(v.bstrVal);
    VariantClear(&v);
    return out;
}

// Reads a boolean from a one-dimensional array of VT_BOOL or VARIANT elements. Any other shape,
// element type or failed read gives false.
bool Flag(SAFEARRAY* a, LONG i) {
    if (!a || SafeArrayGetDim(a) != 1) return false;
    VARTYPE vt = VT_EMPTY;
    if (FAILED(SafeArrayGetVartype(a, &vt))) return false;
    if (vt == VT_BOOL) {
        VARIANT_BOOL b = VARIANT_FALSE;
        return SUCCEEDED(SafeArrayGetElement(a, &i, &b)) && b != VARIANT_FALSE;
    }
    if (vt == VT_VARIANT) {
        VARIANT v;
        VariantInit(&v);
        const bool yes = SUCCEEDED(SafeArrayGetElement(a, &i, &v)) && Truth(v);
        VariantClear(&v);
        return yes;
    }
    return false;
}

// Gives the distance from the first to the last element, not the upper bound itself: bounds 0 to 4
// give 4. An empty or missing array gives -1, so adding 1 yields the element count in every case.
LONG Upper(SAFEARRAY* a) {
    LONG lower = 0, upper = -1;
    if (!a || FAILED(SafeArrayGetLBound(a, 1, &lower)) || FAILED(SafeArrayGetUBound(a, 1, &upper))) return -1;
    return upper - lower;
}

// The pointer leads into the add-in's own vector and is good as long as that vector is unchanged.
const HostAddInCommand* Find(const HostAddIn* addIn, LONG commandId) {
    if (!addIn) return nullptr;
    for (const HostAddInCommand& c : addIn->commands)
        if (c.commandId == commandId) return &c;
    return nullptr;
}

// Application.Tools.Item(command id as VT_UI4): the tool object, a new reference.
HRESULT ToolOf(HostAddIn* addIn, LONG commandId, IDispatch** tool) {
    *tool = nullptr;
    if (!addIn->application) return E_FAIL;
    gx::ole::DispatchResult tools = gx::ole::DispatchGet(addIn->application, u"Tools");
    if (FAILED(tools.hr)) return tools.hr;
    if (tools.value.vt != VT_DISPATCH || !tools.value.pdispVal) return E_FAIL;
    VARIANT index;
    VariantInit(&index);
    index.vt = VT_UI4;
    index.ulVal = static_cast<ULONG>(commandId);
    gx::ole::DispatchResult item = gx::ole::DispatchGet(tools.value.pdispVal, u"Item", {index});
    if (FAILED(item.hr)) return item.hr;
    // The AddRef below gives the caller a reference of its own, independent of the item result
    // that goes away on return.
    if (item.value.vt != VT_DISPATCH || !item.value.pdispVal) return E_FAIL;
    *tool = item.value.pdispVal;
    (*tool)->AddRef();
    return S_OK;
}

// A member with ThisTool first: its result, logged.
HRESULT CallWithTool(HostAddIn* addIn, const char16_t* member, const char* name, LONG commandId,
                     std::vector<VARIANT> more, bool* answer) {
    // When the tool cannot be had, the failure is logged under Tools.Item and answer is left
    // untouched, so a caller that reads answer has to preset it, as HostAddInRun does.
    IDispatch* tool = nullptr;
    HRESULT hr = ToolOf(addIn, commandId, &tool);
    if (FAILED(hr)) {
        Note(std::string("Tools.Item"), commandId, Hex(hr));
        return hr;
    }
    // The tool is lent to the argument list without a reference of its own, so it is released
    // after the call and not before.
    std::vector<VARIANT> args{Dispatch(tool)};
    args.insert(args.end(), more.begin(), more.end());
    gx::ole::DispatchResult r = gx::ole::DispatchCall(addIn->object, member, DISPATCH_METHOD, args);
    tool->Release();
    // Absence counts as success. An add-in without Initialize is thus marked as initialized and
    // goes on to Run.
    if (r.hr == DISP_E_UNKNOWNNAME) {
        // A member the add-in does not have is passed over.
        Note(name, commandId, "absent");
        if (answer) *answer = false;
        return S_OK;
    }
    const bool yes = SUCCEEDED(r.hr) && Truth(r.value);
    // A member that returns no value is logged as "done", to keep it apart from one that answered
    // false.
    Note(name, commandId, FAILED(r.hr) ? Hex(r.hr) : (r.value.vt == VT_EMPTY ? "done" : (yes ? "true" : "false")));
    if (answer) *answer = yes;
    return r.hr;
}

// The formatted text of a registration log line: the line without its tags ("<fstr>" format
// "</fstr>", then "<arg>" text "</arg>" for each argument), or the whole line when it has none.
std::string_view LogLineText(std::string_view line) {
    // Tries each "<fstr>" in turn and accepts the first whose tags run to the very end of the
    // line. "Added A<fstr>Added %s</fstr><arg>A</arg>" gives "Added A".
    for (size_t at = line.find("<fstr>"); at != std::string_view::npos; at = line.find("<fstr>", at + 1)) {
        std::string_view rest = line.substr(at + 6);
        const size_t end = rest.find("</fstr>");
        // If no end tag follows this start, none follows a later one either, so the whole line is
        // returned.
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 7);
        while (rest.substr(0, 5) == "<arg>") {
            const size_t close = rest.find("</arg>");
            if (close == std::string_view::npos) break;
            rest.remove_prefix(close + 6);
        }
        // Leftover text means that this "<fstr>" does not open the closing run of tags, and the
        // search moves on to the next one.
        if (rest.empty()) return line.substr(0, at);
    }
    return line;
}

// What an add-in writes to standard output while the host waits on it (a registration scan's log
// lines, serialised by the event "_LOCK_REDIRECT_INPUT_" that the host holds meanwhile) is read back
// by the host, not shown: each line becomes a trace line of the add-in, its text formatted, so that it
// shows only while tracing is on.
class RedirectedOutput {
public:
    explicit RedirectedOutput(std::string source) : m_source(std::move(source)) {
        // Flushed before the descriptor is swapped; otherwise text the host had already buffered
        // would land in the file and come out as the add-in's.
        std::fflush(stdout);
        m_file = std::tmpfile();
        // A saved descriptor of 0 or more is the sign that the redirection is on. If the file or
        // the copy cannot be made, it stays -1 and the output simply goes where it went before.
        m_saved = m_file ? dup(STDOUT_FILENO) : -1;
        if (m_saved >= 0 && dup2(fileno(m_file), STDOUT_FILENO) < 0) {
            close(m_saved);
            m_saved = -1;
        }
        if (m_saved >= 0) m_lock = CreateEventA(nullptr, TRUE, FALSE, "_LOCK_REDIRECT_INPUT_");
    }
    ~RedirectedOutput() {
        if (m_lock) CloseHandle(m_lock);
        if (m_saved >= 0) {
            // Has to come before the descriptor is restored, so that output still in the buffer
            // reaches the file and not the real standard output.
            std::fflush(stdout);
            dup2(m_saved, STDOUT_FILENO);
            close(m_saved);
            std::string text;
            char buffer[4096];
            // The duplicated descriptor shares its file position with m_file, which therefore
            // stands at the end of what was written.
            std::rewind(m_file);
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0;)
                text.append(buffer, n);
            // A last line without a line break is taken too, and empty lines are dropped: "a", a
            // blank line and "b" make two trace lines.
            for (size_t start = 0; start < text.size();) {
                size_t end = text.find('\n', start);
                if (end == std::string::npos) end = text.size();
                // Copied into a string because the view has no terminator of its own and the trace
                // call takes a C string.
                const std::string line(LogLineText(std::string_view(text).substr(start, end - start)));
                if (!line.empty()) KVDebugLine(m_source.c_str(), 0, line.c_str());
                start = end + 1;
            }
        }
        if (m_file) std::fclose(m_file);
    }
    // A copy would restore and close the same descriptor a second time.
    RedirectedOutput(const RedirectedOutput&) = delete;
    RedirectedOutput& operator=(const RedirectedOutput&) = delete;

private:
    std::string m_source;
    std::FILE* m_file = nullptr;
    int m_saved = -1;
    HANDLE m_lock = nullptr;
};

} // namespace

// Creates the object, asks it for its commands, reserves ids for them and registers them as one
// tool family. On failure it returns null and puts the reason in message, if given. A successful
// result is to be ended with HostAddInUnload.
HostAddIn* HostAddInLoad(const std::string& progId, IDispatch* application, std::string* message) {
    auto fail = [&](const std::string& why) -> HostAddIn* {
        if (message) *message = why;
        return nullptr;
    };
    BSTR name = gx::BstrFromAnsi(progId);
    CLSID clsid{};
    // "{...}" names the class itself; anything else is a program id.
    HRESULT hr = !progId.empty() && progId[0] == '{' ? CLSIDFromString(name, &clsid) : CLSIDFromProgID(name, &clsid);
    SysFreeString(name);
    if (FAILED(hr)) return fail(progId + (progId[0] == '{' ? " is not a class id" : " is not registered"));
    IDispatch* object = nullptr;
    // The server runs inside this process, which is what lets RedirectedOutput catch its output by
    // swapping the process's own descriptor.
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&object));
    if (FAILED(hr) || !object) return fail(progId + " cannot be created (" + Hex(hr) + ")");

    // Six empty arrays, each in a VARIANT passed by reference.
    VARIANT arrays[6];
    VARIANT args[6];
    for (int i = 0; i < 6; ++i) {
        VariantInit(&arrays[i]);
        // Slots 0 to 3 hold text (names, captions, prompts, tooltips); slots 4 and 5 hold booleans
        // (enabled, wants updates). The order is that of the arguments and of the reads further
        // down.
        const VARTYPE element = i >= 4 ? VT_BOOL : VT_BSTR;
        arrays[i].vt = VARTYPE(VT_ARRAY | element);
        arrays[i].parray = SafeArrayCreateVector(element, 0, 0);
        VariantInit(&args[i]);
        args[i].vt = VT_BYREF | VT_VARIANT;
        args[i].pvarVal = &arrays[i];
    }
    gx::ole::DispatchResult r;
    {
        // Lives for this one call: its destructor turns the captured output into trace lines
        // before the result is looked at.
        const RedirectedOutput output(progId);
        r = gx::ole::DispatchCall(object, u"GetToolInfo", DISPATCH_METHOD, std::vector<VARIANT>(args, args + 6));
    }
    // Stays 0 when the return value is not a number; the add-in is then loaded without commands.
    LONG count = 0;
    if (SUCCEEDED(r.hr)) {
        VARIANT n;
        VariantInit(&n);
        if (SUCCEEDED(VariantChangeType(&n, &r.value, 0, VT_I4))) count = n.lVal;
    }
    Note("GetToolInfo", 0, FAILED(r.hr) ? Hex(r.hr) : std::to_string(count));
    if (FAILED(r.hr)) {
        for (VARIANT& a : arrays) VariantClear(&a);
        object->Release();
        return fail(progId + ": GetToolInfo failed (" + Hex(r.hr) + ")");
    }
    // From here on the add-in holds the reference from CoCreateInstance, and HostAddInUnload gives
    // it back.
    auto* addIn = new HostAddIn;
    addIn->object = object;
    addIn->application = application;
    if (application) application->AddRef();
    addIn->app = AppGetCurrentApp();
    // Only the commands every one-dimensional array holds are taken.
    SAFEARRAY* names = ArrayOf(arrays[0]);
    // The add-in's own count is not taken beyond the names array: an answer of 5 with 3 names
    // becomes 3, and a missing array gives 0. A negative count just skips the loop.
    if (count > Upper(names) + 1) count = Upper(names) + 1;
    for (LONG i = 0; i < count; ++i) {
        HostAddInCommand c;
        bool twoCaptions = false, twoPrompts = false;
        // The number of names lets Text recognise a caption or prompt array laid out as (column,
        // tool).
        const LONG tools = Extent(names, 1);
        c.path = Text(names, i, 0);
        c.caption = Text(ArrayOf(arrays[1]), i, 0, &twoCaptions, tools);
        // The second column of the captions is the category; that of the prompts is the help id as
        // text.
        if (twoCaptions) c.category = Text(ArrayOf(arrays[1]), i, 1, nullptr, tools);
        c.prompt = Text(ArrayOf(arrays[2]), i, 0, &twoPrompts, tools);
        if (twoPrompts) c.help = Text(ArrayOf(arrays[2]), i, 1, nullptr, tools);
        c.tooltip = Text(ArrayOf(arrays[3]), i, 0);
        c.enabled = Flag(ArrayOf(arrays[4]), i);
        c.wantsUpdates = Flag(ArrayOf(arrays[5]), i);
        addIn->commands.push_back(std::move(c));
    }
    // The texts have been copied into the commands by now, so the arrays can go.
    for (VARIANT& a : arrays) VariantClear(&a);
    if (!addIn->commands.empty()) {
        addIn->baseId = HostAllocateCommandIds(LONG(addIn->commands.size()));
        HostToolFamily family;
        family.baseId = addIn->baseId;
        for (size_t i = 0; i < addIn->commands.size(); ++i) {
            HostAddInCommand& c = addIn->commands[i];
            // With a base of 100 the third command gets 102. If no block was granted, the ids stay
            // 0 and the family is not registered.
            c.commandId = addIn->baseId ? addIn->baseId + LONG(i) : 0;
            HostTool tool;
            // "Tools#Sort" splits into the menu path "Tools" and the command name "Sort". Without
            // a '#' both get the whole path, since substr with npos runs to the end.
            const size_t hash = c.path.find('#');
            tool.menuPath = c.path.substr(0, hash);
            tool.commandName = hash == std::string::npos ? c.path : c.path.substr(hash + 1);
            tool.menuText = c.caption;
            tool.prompt = c.prompt;
            tool.tooltip = c.tooltip;
            tool.category = c.category;
            // An empty help text or one that does not start with a number gives 0.
            tool.helpId = std::atol(c.help.c_str());
            tool.enabled = c.enabled ? 1 : 0;
            tool.type = 0;
            family.tools.push_back(std::move(tool));
        }
        if (addIn->baseId && addIn->app) HostAddToolFamily(addIn->app, family);
    }
    return addIn;
}

// The reference is good until the add-in is unloaded; a null add-in gets a shared empty list.
const std::vector<HostAddInCommand>& HostAddInCommands(const HostAddIn* addIn) {
    static const std::vector<HostAddInCommand> none;
    return addIn ? addIn->commands : none;
}

// The pointer is lent: a caller that keeps it past HostAddInUnload has to add its own reference.
IDispatch* HostAddInObject(const HostAddIn* addIn) {
    return addIn ? addIn->object : nullptr;
}

HRESULT HostAddInRun(HostAddIn* addIn, LONG commandId, bool* answer) {
    if (answer) *answer = false;
    if (!Find(addIn, commandId)) return E_INVALIDARG;
    // The id is recorded after Initialize succeeds, so a failed one is tried again on the next run
    // and Run is not reached.
    if (!addIn->initialized.count(commandId)) {
        const HRESULT hr = CallWithTool(addIn, u"Initialize", "Initialize", commandId, {}, nullptr);
        if (FAILED(hr)) return hr;
        addIn->initialized.insert(commandId);
    }
    return CallWithTool(addIn, u"Run", "Run", commandId, {}, answer);
}

HRESULT HostAddInUpdate(HostAddIn* addIn, LONG commandId, bool* enabled, bool* checked) {
    if (enabled) *enabled = false;
    if (checked) *checked = false;
    if (!Find(addIn, commandId)) return E_INVALIDARG;
    // The add-in writes through references, which need VARIANT_BOOL variables; they are turned
    // into bool after the call. An add-in without UpdateToolStatus leaves both false while the
    // result is S_OK.
    VARIANT_BOOL e = VARIANT_FALSE, c = VARIANT_FALSE;
    VARIANT refs[2];
    VariantInit(&refs[0]);
    VariantInit(&refs[1]);
    refs[0].vt = refs[1].vt = VT_BYREF | VT_BOOL;
    refs[0].pboolVal = &e;
    refs[1].pboolVal = &c;
    const HRESULT hr =
        CallWithTool(addIn, u"UpdateToolStatus", "UpdateToolStatus", commandId, {refs[0], refs[1]}, nullptr);
    if (enabled) *enabled = e != VARIANT_FALSE;
    if (checked) *checked = c != VARIANT_FALSE;
    return hr;
}

IDispatch* HostAddInPicture(HostAddIn* addIn, bool large) {
    if (!addIn) return nullptr;
    gx::ole::DispatchResult r =
        gx::ole::DispatchCall(addIn->object, u"GetPicture", DISPATCH_METHOD, {Bool(large), Bool(false)});
    IDispatch* picture = SUCCEEDED(r.hr) && r.value.vt == VT_DISPATCH ? r.value.pdispVal : nullptr;
    Note(large ? "GetPicture large" : "GetPicture", 0, FAILED(r.hr) ? Hex(r.hr) : (picture ? "picture" : "none"));
    // Gives the caller its own reference, since the call's result ends with this function.
    if (picture) picture->AddRef();
    return picture;
}

void HostAddInUnload(HostAddIn** addIn) {
    if (!addIn || !*addIn) return;
    // The caller's pointer is cleared before the add-in is called, so a nested unload through the
    // same pointer returns at once.
    HostAddIn* a = *addIn;
    *addIn = nullptr;
    IDispatch* tool = nullptr;
    // Fetched while the tool family is still registered, because the tool is looked up by its
    // command id. If that fails, Terminate gets a null object.
    if (!a->commands.empty()) ToolOf(a, a->commands.front().commandId, &tool);
    gx::ole::DispatchResult r = gx::ole::DispatchCall(a->object, u"Terminate", DISPATCH_METHOD, {Dispatch(tool)});
    Note("Terminate", 0, r.hr == DISP_E_UNKNOWNNAME ? "absent" : FAILED(r.hr) ? Hex(r.hr) : "done");
    if (tool) tool->Release();
    a->object->Release();
    if (a->application) a->application->Release();
    // The family goes first and the ids after it, so that no id is given back while a registered
    // tool still carries it.
    if (a->baseId) {
        if (a->app) HostRemoveToolFamily(a->app, a->baseId);
        HostFreeCommandIds(a->baseId);
    }
    delete a;
}

std::vector<std::string> HostTakeAddInLog() {
    std::vector<std::string> out;
    // The swap leaves the shared log empty, so each line is handed out once.
    out.swap(Log());
    return out;
}
