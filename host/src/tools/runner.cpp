// The host's tool runner: one running tool and the chain of tools it interrupted, driven through the
// tool protocol with every call and answer logged, and the main window's part of the tools' frame
// message.
#include "tools/toolframe.h"

#include "hostapp.h"
#include "hostframe.h"
#include "hosttools.h"

#include <afx.h>
#include <coredb/notify.h>
#include <gxole.h>
#include <gxwin.h>
#include <objbase.h>
#include <oleauto.h>

#include <cstdio>
#include <sstream>
#include <utility>

// One link of the chain of tools; the last link is the running tool and those before it sleep.
// Input methods call the top tool through its library's exports, and what a tool asks for during a
// call is only noted, in endPending_, refreshPending_, requests_ and deferredStarts_. Settle acts
// on these notes once busy_ is back at 0, so a tool isn't deleted inside its own call. Ending a
// tool wakes the one below, whose fields, menu and prompt are then read again and announced to the
// application.
struct HostToolRunner::Active {
    HostToolLibrary* library = nullptr;
    LONG commandId = 0;
    EDBaseDragger* dragger = nullptr;
    int serial = 0;
    DrawingStruct* drawing = nullptr;
    const HostToolExports& E() const { return library->Exports(); }
};

namespace toolrunner {

// The first edit-field id the host gives every tool.
constexpr int kFirstFieldId = 1000;
// What the host reads of a tool at most: its edit fields (a tool has at most 16) and local-menu items.
constexpr size_t kMaxFields = 16;
// Bounds the walk over a tool's menu, which otherwise ends only when the tool answers an item id
// of 0.
constexpr size_t kMaxMenuItems = 256;

// The answer to HOST_TOOL_PICK_SCENE, which HostSetPickSceneValue can change.
LONG_PTR g_pickScene = 1;

// The memory device context the host lends tools for saving what lies under their marks.
HDC GlyphDC() {
    // Created at the first call and shared by every tool after that.
    static HDC dc = CreateCompatibleDC(nullptr);
    return dc;
}

// For the log only. The buffer starts empty, so a drawing without a title shows as "drawing".
std::string DrawingName(DrawingStruct* d) {
    if (!d) return "null";
    char title[256] = "";
    DrawingGetTitle(d, title, sizeof title);
    return *title ? std::string(title) : std::string("drawing");
}

// For the log only: %g keeps six significant digits, so 1234567 shows as 1.23457e+06 while the
// tool receives the full value.
std::string Number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

} // namespace toolrunner

namespace toolrunner {

// Counts the protocol calls in progress: what the frame is asked meanwhile waits for their end.
struct CallScope {
    // A count and not a flag, because scopes nest: ReadPrompt opens one inside that of ReadState.
    // A scope must be closed before its method calls Settle, which does nothing while the count is
    // above 0.
    explicit CallScope(int& busy) : busy_(busy) { ++busy_; }
    ~CallScope() { --busy_; }
    int& busy_;
};

} // namespace toolrunner

using toolrunner::CallScope;

// Allocated once and not deleted, so no destructor runs at exit while libraries or windows may
// still call in.
HostToolRunner& HostToolRunner::Instance() {
    static auto* runner = new HostToolRunner;
    return *runner;
}

void HostToolRunner::SetLogSink(LogSink sink) {
    sink_ = std::move(sink);
}

// Without a sink the line is dropped.
void HostToolRunner::Log(const std::string& line) const {
    if (sink_) sink_(line);
}

// 0 means that no tool runs.
LONG HostToolRunner::RunningCommand() const {
    return chain_.empty() ? 0 : chain_.back()->commandId;
}

// Only marks the end; Settle carries it out. The result is also true when an earlier call has
// already marked one, whatever this answer says.
bool HostToolRunner::CheckEnd(INT_PTR answer) {
    if (answer & kToolAnswerEnd) endPending_ = true;
    return endPending_;
}


// Creates the tool, introduces it to the host, puts the running tool to sleep, then pushes the new
// one and resets it on the drawing. False means a bad index or a refusal by the library; a tool
// that ends itself in its reset still counts as started.
bool HostToolRunner::Start(HostToolLibrary& library, int index, DrawingStruct* drawing, short setupCount, VARIANT* setup) {
    if (index < 0 || size_t(index) >= library.Tools().size()) return false;
    const HostToolExports& e = library.Exports();
    const LONG first = library.BaseId();
    const LONG id = library.Tools()[size_t(index)].commandId;
    // Names a dragger by its serial number in the chain, or by its address if it isn't there.
    auto name = [this](const void* p) {
        if (!p) return std::string("null");
        for (const auto& a : chain_)
            if (a->dragger == p) return "#" + std::to_string(a->serial);
        std::ostringstream s;
        s << p;
        return s.str();
    };
    EDBaseDragger* d = nullptr;
    {
        CallScope scope(busy_);
        // Creation comes before the running tool is touched, so a refusal leaves that tool awake
        // and in place.
        d = e.EDDCDragger(int(first), int(id), nullptr);
    }
    if (!d) {
        Log("EDDCDragger(" + std::to_string(first) + ", " + std::to_string(id) + ", 0) -> null: refused");
        return false;
    }
    auto active = std::make_unique<Active>();
    active->library = &library;
    active->commandId = id;
    active->dragger = d;
    active->serial = ++serial_;
    active->drawing = drawing;
    const std::string me = "#" + std::to_string(active->serial);
    Log("EDDCDragger(" + std::to_string(first) + ", " + std::to_string(id) + ", 0) -> " + me);
    HWND frame = AppGetWindow(drawing ? DrawingGetApp(drawing) : AppGetCurrentApp());
    {
        // One scope spans the whole introduction, so a request made in any of these calls waits
        // until the new tool is in the chain.
        CallScope scope(busy_);
        Log("EDDSetMainFrameWnd(" + me + ", frame) -> " + std::to_string(e.EDDSetMainFrameWnd(d, frame)));
        Log("EDDAccessToGlyphDC(" + me + ", glyph) -> " + std::to_string(e.EDDAccessToGlyphDC(d, &toolrunner::GlyphDC)));
        Log("EDDSaveServerItemPointer(" + me + ", null) -> " + std::to_string(e.EDDSaveServerItemPointer(d, nullptr)));
        // Two libraries may be involved: the running tool is put to sleep through its own exports,
        // and the new tool learns of its predecessor through its own. What EDDsleep returns is
        // only logged.
        if (Active* running = Top()) {
            const HostToolExports& re = running->E();
            const std::string prev = "#" + std::to_string(running->serial);
            EDBaseDragger* slept = re.EDDsleep(running->dragger);
            Log("EDDsleep(" + prev + ") -> " + name(slept));
            Log("EDDSetPrevDragger(" + me + ", " + prev + ") -> " + std::to_string(e.EDDSetPrevDragger(d, running->dragger)));
        }
        Log("EDDyourfirstIDis(" + me + ", " + std::to_string(toolrunner::kFirstFieldId) +
            ") -> " + std::to_string(e.EDDyourfirstIDis(d, toolrunner::kFirstFieldId)));
        // Count and values go together: 3 with a null pointer becomes 0 and null, and so does a
        // count of 0 with a pointer.
        if (setupCount <= 0 || !setup) setupCount = 0, setup = nullptr;
        Log("EDDSetup(" + me + ", " + std::to_string(setupCount) + (setup ? ", values" : ", null") + ") -> " +
            std::to_string(e.EDDSetup(d, setupCount, setup)));
    }
    // Pushed before the reset, so that the new tool is the running one for whatever its reset sets
    // off.
    chain_.push_back(std::move(active));
    INT_PTR answer = 0;
    {
        CallScope scope(busy_);
        answer = e.EDDreset(d, drawing);
    }
    Log("EDDreset(" + me + ", " + toolrunner::DrawingName(drawing) + ") -> " + std::to_string(answer));
    CheckEnd(answer);
    // A tool that has asked to end is not read any more.
    if (!endPending_) ReadState();
    Settle();
    // Settle may have ended this tool or started another on top of it. Announcing is done only if
    // it is still the running one; a tool woken by EndTop has been announced there.
    if (Top() && Top()->dragger == d) Announce();
    return true;
}

// Tells the application what ReadState found, so the state has to be read first. Fields are left
// out when there are none, just as EndTop reports fields gone only when there were some.
void HostToolRunner::Announce() {
    Notify(HOST_NOTIFY_TOOL_PROMPT);
    Notify(HOST_NOTIFY_TOOL_MENU);
    if (!fields_.empty()) Notify(HOST_NOTIFY_TOOL_FIELDS);
}

// Tells the application of the running tool: drawing, command id and a second value that depends
// on the code. Nothing is sent when no tool runs, so a notice about a tool's end must go out
// before it leaves the chain.
void HostToolRunner::Notify(int code, int value) {
    Active* t = Top();
    if (!t) return;
    AppStruct* app = t->drawing ? DrawingGetApp(t->drawing) : AppGetCurrentApp();
    CDbnfGraphicVariant drawing(t->drawing);
    VARIANT a1, a2;
    VariantInit(&a1);
    VariantInit(&a2);
    // The form for most codes: the command id and a number, 0 unless a case sets it. The menu case
    // replaces the first value and the prompt case the second.
    a1.vt = a2.vt = VT_UI4;
    a1.ulVal = ULONG(t->commandId);
    a2.ulVal = 0;
    std::string shown = std::to_string(t->commandId);
    switch (code) {
    case HOST_NOTIFY_TOOL_FIELDS:
        a2.ulVal = 1;
        break;
    case HOST_NOTIFY_TOOL_MENU: {
        // The tool id, then per item its command id, name and state.
        SAFEARRAY* menu = SafeArrayCreateVector(VT_VARIANT, 0, ULONG(1 + 3 * menu_.size()));
        // Both values are still plain numbers here, so there is nothing to free.
        if (!menu) return;
        auto put = [menu](LONG at, const VARIANT& v) { SafeArrayPutElement(menu, &at, const_cast<VARIANT*>(&v)); };
        // The id goes into element 0 while a1 still holds it; further down a1 becomes the array
        // itself.
        put(0, a1);
        shown = "[" + shown;
        // Two items make an array of 7: the tool id at 0, the first item at 1 to 3 and the second
        // at 4 to 6.
        for (size_t i = 0; i < menu_.size(); ++i) {
            VARIANT id, name, state;
            VariantInit(&id);
            VariantInit(&name);
            VariantInit(&state);
            id.vt = state.vt = VT_UI4;
            // The offset puts the item into the host's range of local-menu commands;
            // HostRunLocalMenuCommand takes it off again.
            id.ulVal = ULONG(kHostLocalMenuFirst + menu_[i].hostId);
            name.vt = VT_BSTR;
            name.bstrVal = gx::BstrFromAnsi(menu_[i].text);
            // The state sits in the upper half of the flags: 0x00030000 is sent as 3.
            state.ulVal = menu_[i].flags >> 16;
            put(LONG(1 + 3 * i), id);
            put(LONG(2 + 3 * i), name);
            put(LONG(3 + 3 * i), state);
            // SafeArrayPutElement has stored a copy, so this string is freed here.
            VariantClear(&name);
            shown += ", " + std::to_string(id.ulVal) + " \"" + menu_[i].text + "\" " + std::to_string(state.ulVal);
        }
        shown += "]";
        // From here a1 owns the array, and the VariantClear at the end destroys it with its
        // contents.
        a1.vt = VT_ARRAY | VT_VARIANT;
        a1.parray = menu;
        a2.ulVal = 1;
        break;
    }
    case HOST_NOTIFY_TOOL_PROMPT:
        a2.vt = VT_BSTR;
        a2.bstrVal = gx::BstrFromAnsi(prompt_);
        shown += ", \"" + prompt_ + "\"";
        break;
    case HOST_NOTIFY_TOOL_MENU_CHOSEN:
        // `value` is the item's id without the menu offset: item 5 is sent as 104.
        a2.ulVal = ULONG(value + 99);
        break;
    default: // 99, 101
        break;
    }
    if (a2.vt == VT_UI4) shown += ", " + std::to_string(a2.ulVal);
    const int heard = HostNotifyApplication(app, code, 0, {&drawing, &a1, &a2});
    Log("notify " + std::to_string(code) + "(" + shown + ") -> " + std::to_string(heard));
    // Only after the application has heard, since the prompt text and the menu array belong to
    // these variants.
    VariantClear(&a1);
    VariantClear(&a2);
}

// Plays one mouse move, and a click on top of it if asked. The tool first gets the unfiltered
// position, then the last position, then the drag, so its stored position is current when
// EDDnextpoint arrives.
bool HostToolRunner::Point(double x, double y, double z, bool click, WORD keys) {
    Active* t = Top();
    if (!t) return false;
    const HostToolExports& e = t->E();
    const std::string me = "#" + std::to_string(t->serial);
    VertexStruct v;
    v.flags = TOOL_VERTEX_POSITION;
    v.x = x, v.y = y, v.z = z;
    const std::string at = toolrunner::Number(x) + "," + toolrunner::Number(y) + "," + toolrunner::Number(z);
    {
        CallScope scope(busy_);
        Log("EDDSaveUnfilteredMousePos(" + me + ", " + at + ") -> " + std::to_string(e.EDDSaveUnfilteredMousePos(t->dragger, &v)));
        Log("EDDSaveLastMousePos(" + me + ", " + at + ", null) -> " + std::to_string(e.EDDSaveLastMousePos(t->dragger, &v, nullptr)));
        Log("EDDdrag(" + me + ", " + at + ", " + std::to_string(keys) + ") -> " +
            std::to_string(e.EDDdrag(t->dragger, &v, keys)));
        if (click) {
            const auto log = [this](const std::string& line) { Log(line); };
            hosttools::NotifyMouseButton(WM_LBUTTONDOWN, x, y, z, log);
            // Only the click carries the button: with MK_SHIFT (4) held, EDDdrag gets 4 and
            // EDDnextpoint 5.
            const WORD pressed = WORD(keys | MK_LBUTTON);
            const INT_PTR answer = e.EDDnextpoint(t->dragger, &v, pressed);
            Log("EDDnextpoint(" + me + ", " + at + ", " + std::to_string(pressed) + ") -> " + std::to_string(answer));
            // Marked here and carried out after the scope, so the libraries still hear of the
            // button coming up before the tool ends.
            CheckEnd(answer);
            hosttools::NotifyMouseButton(WM_LBUTTONUP, x, y, z, log);
        }
    }
    // The tool may be gone after this, so `t` must not be used below.
    Settle();
    // Goes out for whichever tool runs now, which may be the one that was interrupted; with none
    // left nothing is sent.
    if (click) Notify(HOST_NOTIFY_TOOL_PROMPT);
    return true;
}

namespace {

// The tool for a command id or name: the loaded libraries first, then the application's built-in tools.
template <class Key>
std::pair<HostToolLibrary*, int> FindToolFor(const Key& key, AppStruct* app) {
    // The first loaded library that knows the key wins, so a built-in tool is found only if no
    // library has the same id or name.
    for (HostToolLibrary* library : hosttools::LoadedLibraries())
        if (const int index = library->FindTool(key); index >= 0) return {library, index};
    HostToolLibrary* builtIn = HostToolLibrary::BuiltIn(app);
    const int index = builtIn ? builtIn->FindTool(key) : -1;
    return {index >= 0 ? builtIn : nullptr, index};
}

} // namespace

// Without a drawing the built-in tools of the current application are searched, and the tool is
// reset on a null drawing.
bool HostToolRunner::StartCommand(LONG commandId, DrawingStruct* drawing) {
    const auto [library, index] = FindToolFor(commandId, drawing ? DrawingGetApp(drawing) : AppGetCurrentApp());
    return library && Start(*library, index, drawing);
}

// Starts a tool by command name with setup values. True can also mean that the start was only
// queued; whether the tool exists is then found out when SettleRequests calls back here.
bool HostToolRunner::StartNamed(const std::string& commandName, short setupCount, VARIANT* setup, DrawingStruct* drawing) {
    // The running tool's drawing comes before the active one, so a tool started from another stays
    // on the same drawing.
    if (!drawing) drawing = Top() ? Top()->drawing : AppRecActiveDrawing(AppGetCurrentApp());
    if (setupCount < 0 || !setup) setupCount = 0;
    Log("run tool " + commandName + " (" + std::to_string(setupCount) + " values)");
    if (busy_) {
        // Started once the call in progress has returned; the values are copied for then.
        DeferredStart& start = deferredStarts_.emplace_back(DeferredStart{commandName, {}, drawing});
        start.values.resize(size_t(setupCount));
        for (short i = 0; i < setupCount; ++i) {
            VariantInit(&start.values[size_t(i)]);
            // VariantCopy clears its destination first, which is why each value is initialised
            // before. The copies belong to the queue entry until the start has been made or
            // dropped.
            VariantCopy(&start.values[size_t(i)], &setup[i]);
        }
        return true;
    }
    if (!drawing) {
        Log("run tool " + commandName + ": no drawing");
        return false;
    }
    if (const auto [library, index] = FindToolFor(commandName, DrawingGetApp(drawing)); library)
        return Start(*library, index, drawing, setupCount, setupCount ? setup : nullptr);
    Log("run tool " + commandName + ": no such tool");
    return false;
}

// A null drawing drops every queued start; otherwise only those for that drawing go.
void HostToolRunner::DropDeferredStarts(DrawingStruct* drawing) {
    std::erase_if(deferredStarts_, [drawing](DeferredStart& start) {
        if (drawing && start.drawing != drawing) return false;
        // The copied values are freed here, as removing the entry doesn't clear a VARIANT's
        // contents.
        for (VARIANT& v : start.values)
            VariantClear(&v);
        return true;
    });
}

// The answer is only logged: painting neither marks an end nor settles what is waiting.
bool HostToolRunner::Paint() {
    Active* t = Top();
    if (!t) return false;
    INT_PTR answer = 0;
    {
        CallScope scope(busy_);
        answer = t->E().EDDpaint(t->dragger);
    }
    Log("EDDpaint(#" + std::to_string(t->serial) + ") -> " + std::to_string(answer));
    return true;
}

bool HostToolRunner::Enter() {
    Active* t = Top();
    if (!t) return false;
    INT_PTR answer = 0;
    {
        CallScope scope(busy_);
        answer = t->E().EDDonenter(t->dragger);
    }
    Log("EDDonenter(#" + std::to_string(t->serial) + ") -> " + std::to_string(answer));
    // The log line above needs `t`, so the end is only marked here and carried out in Settle.
    CheckEnd(answer);
    Settle();
    return true;
}

// Asks first whether the tool has something of its own to cancel. If so, it cancels that and goes
// on unless its answer carries the end bit; if not, the tool itself ends.
bool HostToolRunner::Escape() {
    Active* t = Top();
    if (!t) return false;
    const std::string me = "#" + std::to_string(t->serial);
    INT_PTR can = 0;
    {
        CallScope scope(busy_);
        can = t->E().EDDcancancel(t->dragger);
    }
    Log("EDDcancancel(" + me + ") -> " + std::to_string(can));
    if (can) {
        INT_PTR answer = 0;
        {
            CallScope scope(busy_);
            answer = t->E().EDDcancel(t->dragger);
        }
        Log("EDDcancel(" + me + ") -> " + std::to_string(answer));
        CheckEnd(answer);
    } else {
        endPending_ = true;
    }
    Settle();
    return true;
}

// `hostId` is the item's id without the menu offset. The answer isn't read for the end bit; a tool
// that wants to end on a menu choice does so by a request to the frame.
bool HostToolRunner::Option(int hostId) {
    Active* t = Top();
    if (!t) return false;
    INT_PTR answer = 0;
    {
        CallScope scope(busy_);
        answer = t->E().EDDonLocalMenu(t->dragger, 0, hostId, 0, 0);
    }
    Log("EDDonLocalMenu(#" + std::to_string(t->serial) + ", 0, " + std::to_string(hostId) + ", 0, 0) -> " +
        std::to_string(answer));
    Settle();
    return true;
}

// Fields are counted from 1 and ids from the first id given in Start: field 1 is 1000, field 3 is
// 1002.
bool HostToolRunner::Field(int n, const std::string& text) {
    Active* t = Top();
    if (!t || n < 1) return false;
    const int id = toolrunner::kFirstFieldId + n - 1;
    INT_PTR answer = 0;
    {
        CallScope scope(busy_);
        answer = t->E().EDDOnEditFieldChange(t->dragger, id, text.c_str());
    }
    Log("EDDOnEditFieldChange(#" + std::to_string(t->serial) + ", " + std::to_string(id) + ", \"" + text + "\") -> " +
        std::to_string(answer));
    // Keeps the host's copy in step whatever the tool answered. A number beyond the known fields
    // still reaches the tool but changes nothing here.
    for (FieldState& f : fields_)
        if (f.id == id) f.text = text;
    Settle();
    return true;
}

bool HostToolRunner::Lock(int n, bool lock) {
    Active* t = Top();
    if (!t || n < 1) return false;
    const int id = toolrunner::kFirstFieldId + n - 1;
    INT_PTR answer = 0;
    {
        CallScope scope(busy_);
        answer = t->E().EDDOnEditFieldLock(t->dragger, id, lock ? 1 : 0);
    }
    Log("EDDOnEditFieldLock(#" + std::to_string(t->serial) + ", " + std::to_string(id) + ", " + (lock ? "1" : "0") +
        ") -> " + std::to_string(answer));
    // Remembered here because ReadState doesn't ask the tool for locks; it carries them over from
    // the old entry of the same id.
    for (FieldState& f : fields_)
        if (f.id == id) f.locked = lock;
    Settle();
    return true;
}

// Ends the running tool and gives control back to the one it interrupted. It leaves endPending_ to
// its callers and doesn't settle, so that they can end several tools in a row.
void HostToolRunner::EndTop(int deleteFlag) {
    Active* t = Top();
    if (!t) return;
    const HostToolExports& e = t->E();
    const std::string me = "#" + std::to_string(t->serial);
    EDBaseDragger* prev = nullptr;
    {
        CallScope scope(busy_);
        prev = e.EDDbyebye(t->dragger);
    }
    std::string prevName = "null";
    // For the log only: the tool to wake is taken from the chain, not from this answer.
    for (const auto& a : chain_)
        if (prev && a->dragger == prev) prevName = "#" + std::to_string(a->serial);
    Log("EDDbyebye(" + me + ") -> " + prevName);
    {
        CallScope scope(busy_);
        e.EDDDDragger(t->dragger, deleteFlag);
    }
    Log("EDDDDragger(" + me + ", " + std::to_string(deleteFlag) + ")");
    // The dragger is deleted, but its chain entry must still be there, because Notify takes the
    // command id and drawing from it.
    if (!fields_.empty()) Notify(HOST_NOTIFY_TOOL_FIELDS_GONE);
    Notify(HOST_NOTIFY_TOOL_MENU_GONE);
    chain_.pop_back();
    // This state belonged to the tool that has gone; the next one's is read below.
    prompt_.clear();
    fields_.clear();
    menu_.clear();
    Active* p = Top();
    if (!p) {
        // The next tool started is #1 again.
        serial_ = 0;
        Log("no tool runs");
        return;
    }
    const std::string it = "#" + std::to_string(p->serial);
    INT_PTR answer = 0;
    {
        CallScope scope(busy_);
        // Woken first and then reset on its own drawing, which may differ from that of the tool
        // that ended.
        Log("EDDwakeup(" + it + ", 0, 0) -> " + std::to_string(p->E().EDDwakeup(p->dragger, 0, 0)));
        answer = p->E().EDDreset(p->dragger, p->drawing);
    }
    Log("EDDreset(" + it + ", " + toolrunner::DrawingName(p->drawing) + ") -> " + std::to_string(answer));
    // A tool that wants to end at once isn't read or announced; the mark stays for the caller or
    // the next Settle.
    if (!CheckEnd(answer)) {
        ReadState();
        Announce();
    }
}

bool HostToolRunner::End() {
    if (!Top()) return false;
    // Cleared before ending, so that a mark set by the tool woken in EndTop survives for Settle.
    endPending_ = false;
    EndTop(0);
    Settle();
    return true;
}

// Ends the topmost tool with this command id and all that run above it. With commands 10, 20 and
// 30 in the chain, ending 20 ends 30 first, then 20, and 10 wakes.
bool HostToolRunner::EndCommand(LONG commandId) {
    size_t at = chain_.size();
    for (size_t i = chain_.size(); i-- > 0;)
        if (chain_[i]->commandId == commandId) {
            at = i;
            break;
        }
    if (at == chain_.size()) return false;
    while (chain_.size() > at)
        EndTop(0);
    endPending_ = false;
    Settle();
    return true;
}

void HostToolRunner::DrawingClosing(DrawingStruct* drawing) {
    if (!drawing) return;
    DropDeferredStarts(drawing); // nothing starts later on a drawing that goes
    // Every tool on the drawing ends with the delete flag: nothing is put back into a drawing that goes.
    bool ended = false;
    // Searched anew after each pass, as tools on other drawings may lie between. In a chain A, B,
    // A with A closing, the first pass ends the top tool, and the second ends B and then the lower
    // A.
    for (;;) {
        size_t at = chain_.size();
        for (size_t i = chain_.size(); i-- > 0;)
            if (chain_[i]->drawing == drawing) {
                at = i;
                break;
            }
        if (at == chain_.size()) break;
        // The delete flag is 1 only for tools on the closing drawing; one on another drawing that
        // lies above ends normally.
        while (chain_.size() > at)
            EndTop(chain_.back()->drawing == drawing ? 1 : 0);
        ended = true;
    }
    if (ended) {
        endPending_ = false;
        Settle();
    }
}

// Doesn't settle: what the tools asked for while ending is thrown away, so nothing starts again
// afterwards.
void HostToolRunner::EndAll() {
    while (!chain_.empty())
        EndTop(0);
    endPending_ = refreshPending_ = false;
    requests_.clear();
    DropDeferredStarts(nullptr);
}

// Searches from the bottom, unlike EndCommand, because no tool of the library may stay: everything
// from its lowest tool up ends, tools of other libraries included. The library must still be
// loaded, since ending calls its exports.
void HostToolRunner::LibraryGone(const HostToolLibrary* library) {
    size_t at = chain_.size();
    for (size_t i = 0; i < chain_.size(); ++i)
        if (chain_[i]->library == library) {
            at = i;
            break;
        }
    if (at == chain_.size()) return;
    while (chain_.size() > at)
        EndTop(0);
    endPending_ = false;
    Settle();
}

// Reads fields, changed contents, menu and prompt of the running tool in that order. The new
// fields are gathered apart from fields_, which is still needed for the texts and locks of fields
// seen before.
void HostToolRunner::ReadState() {
    Active* t = Top();
    if (!t) return;
    const HostToolExports& e = t->E();
    const std::string me = "#" + std::to_string(t->serial);
    CallScope scope(busy_);
    // The edit fields: their ids, then the contents that changed.
    std::vector<FieldState> fields;
    const INT_PTR count = e.EDDvarnumber(t->dragger);
    Log("EDDvarnumber(" + me + ") -> " + std::to_string(count));
    if (count > 0) {
        INT_PTR id = e.EDDgetfirstID(t->dragger);
        Log("EDDgetfirstID(" + me + ") -> " + std::to_string(id));
        // Ends at an id of 0, at the tool's own count or at the host's limit, whichever comes
        // first.
        while (id && fields.size() < size_t(count) && fields.size() < toolrunner::kMaxFields) {
            FieldState f;
            f.id = int(id);
            // The old entry brings its text and lock along; name and type are read afresh below.
            for (const FieldState& old : fields_)
                if (old.id == f.id) f = old;
            // Its name (a string id the tool chose, loaded through the tool as its prompts are, so that
            // a tool in front of another loads it from the other's module) and its kind of value.
            const INT_PTR nameId = e.EDDvarname(t->dragger, f.id, 0);
            char name[256] = "";
            if (!nameId || !e.EDDLoadPromptString(t->dragger, name, int(nameId), int(sizeof name))) name[0] = '\0';
            name[sizeof name - 1] = '\0';
            // Falls back in steps: the tool's own loader, then the library's text, then "Field 2"
            // for the second field.
            f.name = name[0] ? std::string(name) : t->library->LoadText(int(nameId));
            if (f.name.empty()) f.name = "Field " + std::to_string(fields.size() + 1);
            const INT_PTR info = e.EDDvarinfo(t->dragger, f.id);
            // Types 1 and 6 are kept and every other answer counts as text: 6 stays 6, 0 becomes
            // 2.
            f.type = info == 1 || info == 6 ? int(info) : 2;
            Log("EDDvarname(" + me + ", " + std::to_string(f.id) + ", 0) -> " + std::to_string(nameId) + " \"" + f.name +
                "\", EDDvarinfo -> " + std::to_string(info));
            fields.push_back(f);
            // Leaves before asking for a next id, so the tool isn't asked past its last field.
            if (fields.size() == size_t(count) || fields.size() == toolrunner::kMaxFields) break;
            id = e.EDDgetnextID(t->dragger);
            Log("EDDgetnextID(" + me + ") -> " + std::to_string(id));
        }
    }
    fields_ = std::move(fields);
    CString text;
    int flags = 0;
    INT_PTR id = e.EDDgetfirstchangedcontents(t->dragger, &text, &flags);
    for (size_t walked = 0;; ++walked) {
        Log(std::string(walked ? "EDDgetnextchangedcontents(" : "EDDgetfirstchangedcontents(") + me + ") -> " +
            std::to_string(id) + (id ? " \"" + std::string(static_cast<const char*>(text)) + "\"" : ""));
        // Follows the log line, so the answer that ends the walk is logged too. At most 16 changes
        // are echoed, even if the tool keeps reporting more.
        if (!id || walked >= toolrunner::kMaxFields) break;
        for (FieldState& f : fields_)
            if (f.id == int(id)) f.text = static_cast<const char*>(text);
        // The field shows the text, and showing it is a change the tool hears of: its echo.
        const INT_PTR echo = e.EDDOnEditFieldChange(t->dragger, int(id), static_cast<const char*>(text));
        Log("EDDOnEditFieldChange(" + me + ", " + std::to_string(id) + ", \"" +
            std::string(static_cast<const char*>(text)) + "\") -> " + std::to_string(echo) + " (echo)");
        // Emptied so that an old text can't pass for the next field's.
        text.Empty();
        flags = 0;
        id = e.EDDgetnextchangedcontents(t->dragger, &text, &flags);
    }
    // The local menu.
    menu_.clear();
    INT_PTR item = e.EDDgetfirstLMIDS(t->dragger);
    Log("EDDgetfirstLMIDS(" + me + ") -> " + std::to_string(item));
    // An item packs two values: 0x00030005 is id 5 with flags 0x00030000. Only the low word ends
    // the walk, so an item with flags but id 0 ends it as well.
    while ((item & 0xFFFF) && menu_.size() < toolrunner::kMaxMenuItems) {
        MenuItem m;
        m.hostId = int(item & 0xFFFF);
        m.flags = DWORD(item) & 0xFFFF0000u;
        char buf[256] = "";
        const INT_PTR loaded = e.EDDLoadLMString(t->dragger, buf, m.hostId, int(sizeof buf));
        // The tool's library fills the buffer, so the end is set here in case it left no
        // terminator.
        buf[sizeof buf - 1] = '\0';
        m.text = buf;
        Log("EDDLoadLMString(" + me + ", " + std::to_string(m.hostId) + ", 256) -> " + std::to_string(loaded) + " \"" +
            m.text + "\"");
        menu_.push_back(std::move(m));
        item = e.EDDgetnextLMIDS(t->dragger);
        Log("EDDgetnextLMIDS(" + me + ") -> " + std::to_string(item));
    }
    ReadPrompt();
}

void HostToolRunner::ReadPrompt() {
    Active* t = Top();
    if (!t) return;
    const HostToolExports& e = t->E();
    const std::string me = "#" + std::to_string(t->serial);
    CallScope scope(busy_);
    const INT_PTR promptId = e.EDDgetpromptID(t->dragger);
    Log("EDDgetpromptID(" + me + ") -> " + std::to_string(promptId));
    // Starts empty, so a load that writes nothing gives an empty prompt and not the previous one.
    char prompt[256] = "";
    const INT_PTR loaded = e.EDDLoadPromptString(t->dragger, prompt, int(promptId), int(sizeof prompt));
    prompt[sizeof prompt - 1] = '\0';
    prompt_ = prompt;
    Log("EDDLoadPromptString(" + me + ", " + std::to_string(promptId) + ", 256) -> " + std::to_string(loaded) + " \"" +
        prompt_ + "\"");
    // Tells the Settle that follows not to read the prompt a second time.
    promptRead_ = true;
}

// Every input ends here. Inside a tool call it returns at once and leaves the work to the Settle
// of the outer method.
void HostToolRunner::Settle() {
    if (busy_) return;
    SettleRequests();
    // The prompt after every input, unless the state was just read in full.
    if (Top() && !promptRead_) ReadPrompt();
    // Reset for the next input, which must read the prompt anew.
    promptRead_ = false;
}

void HostToolRunner::SettleRequests() {
    // Messages posted to the host's windows meanwhile (a tool's request to end, say).
    MSG msg;
    // Dispatching can lead back into FrameMessage and so into a nested Settle.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    // Each round does one job, in the order end, request, start, refresh, so the state is read
    // only when no other job is left. The limit of 64 stops tools that keep asking from holding
    // the host here; what remains waits for the next Settle.
    for (int round = 0; round < 64 && (endPending_ || refreshPending_ || !requests_.empty() || !deferredStarts_.empty());
         ++round) {
        if (endPending_) {
            // Cleared first, because EndTop can set it again for the tool it wakes.
            endPending_ = false;
            EndTop(0);
            continue;
        }
        if (!requests_.empty()) {
            const auto [request, commandId] = requests_.front();
            // Copied and taken off the queue before it is carried out, as ending a tool can add
            // requests or settle again.
            requests_.erase(requests_.begin());
            if (request == HOST_TOOL_REQUEST_END_RUNNING) {
                if (Top()) EndTop(0);
            } else if (request == HOST_TOOL_REQUEST_END_COMMAND) {
                // Stays at the chain's size if no tool has this command, and then nothing ends.
                size_t at = chain_.size();
                for (size_t i = chain_.size(); i-- > 0;)
                    if (chain_[i]->commandId == commandId) {
                        at = i;
                        break;
                    }
                while (chain_.size() > at)
                    EndTop(0);
            }
            continue;
        }
        if (!deferredStarts_.empty()) {
            // Moved out of the queue first, since the start settles in turn and would otherwise
            // find the same entry again.
            DeferredStart start = std::move(deferredStarts_.front());
            deferredStarts_.erase(deferredStarts_.begin());
            StartNamed(start.name, short(start.values.size()), start.values.empty() ? nullptr : start.values.data(),
                       start.drawing);
            // The tool has had its values in EDDSetup by now, so the copies can go.
            for (VARIANT& v : start.values)
                VariantClear(&v);
            continue;
        }
        refreshPending_ = false;
        ReadState();
    }
}

// Handles the tools' message to the main window by its wParam and puts the numbers of a record
// into `fields` for the caller. Requests to end or refresh are noted and settled, which waits if
// the message came from inside a tool call.
LRESULT HostToolRunner::FrameMessage(WPARAM wParam, LPARAM lParam, std::vector<INT32>& fields) {
    switch (wParam) {
    case HOST_TOOL_VIEWPORT_POINT:
    case HOST_TOOL_WORLD_POINT: {
        auto* record = reinterpret_cast<ToolPointRecord*>(lParam);
        if (record) {
            fields = {HostHandleToI4(record->drawing)};
            Log("frame 4525(" + std::to_string(wParam) + "): " + toolrunner::Number(record->x) + "," +
                toolrunner::Number(record->y) + "," + toolrunner::Number(record->z));
            // The host owns the record once it arrives, so the sender must have made it with new
            // and must not touch it afterwards.
            delete record;
        }
        return 1;
    }
    case HOST_TOOL_FIELDS_CHANGED:
        Log("frame 4525(8): the fields are read again");
        refreshPending_ = true;
        Settle();
        return 1;
    case HOST_TOOL_COMMAND_REQUEST: {
        auto* request = reinterpret_cast<ToolCommandRequest*>(lParam);
        if (!request) return 0;
        const INT32 word = INT32(request->request);
        const LONG commandId = request->commandId;
        fields = {word, commandId, request->one};
        // This record comes from the COM task allocator, unlike the point record, and its values
        // are copied out before it is freed.
        CoTaskMemFree(request);
        Log("frame 4525(20): request " + std::to_string(word) + " for command " + std::to_string(commandId));
        if (word == HOST_TOOL_REQUEST_END_COMMAND || word == HOST_TOOL_REQUEST_END_RUNNING) {
            // Queued and not carried out on the spot, since the sender may be the very tool that
            // is to end. Other request words are only logged, with the same answer of 1.
            requests_.emplace_back(word, commandId);
            Settle();
        }
        return 1;
    }
    case HOST_TOOL_PICK_SCENE:
        Log("frame 4525(21) -> " + std::to_string(toolrunner::g_pickScene));
        return LRESULT(toolrunner::g_pickScene);
    default:
        Log("frame 4525(" + std::to_string(wParam) + ")");
        return 0;
    }
}

// ---- host controls and hooks --------------------------------------------------------------------

void HostSetPickSceneValue(LONG_PTR value) {
    toolrunner::g_pickScene = value;
}

LONG_PTR HostPickSceneValue() {
    return toolrunner::g_pickScene;
}

LRESULT hosttools::FrameMessage(WPARAM wParam, LPARAM lParam, std::vector<INT32>& fields) {
    return HostToolRunner::Instance().FrameMessage(wParam, lParam, fields);
}

void hosttools::DrawingClosing(DrawingStruct* drawing) {
    // The tools end first, before the drawing's view windows are closed.
    HostToolRunner::Instance().DrawingClosing(drawing);
    hosttools::CloseViewWindows(drawing);
}

bool HostRunLocalMenuCommand(LONG commandId) {
    // Both ends of the range are valid. The first command of the range is item 0 for the tool.
    if (commandId < kHostLocalMenuFirst || commandId > kHostLocalMenuLast) return false;
    return HostToolRunner::Instance().Option(int(commandId - kHostLocalMenuFirst));
}

bool HostChooseLocalMenuItem(LONG commandId) {
    HostToolRunner& runner = HostToolRunner::Instance();
    if (commandId < kHostLocalMenuFirst || commandId > kHostLocalMenuLast || !runner.Running()) return false;
    // Sent before the command runs, because the choice may end the tool and the notice would then
    // go out for another one or not at all.
    runner.Notify(HOST_NOTIFY_TOOL_MENU_CHOSEN, int(commandId - kHostLocalMenuFirst));
    return HostRunLocalMenuCommand(commandId);
}

// Sends the accelerator table to the application as a 32-bit number beside the active drawing. It
// needs no running tool, which is why it doesn't go through the runner's Notify.
int HostSendAccelerators(AppStruct* app, HACCEL table) {
    if (!app) app = AppGetCurrentApp();
    CDbnfGraphicVariant drawing(AppRecActiveDrawing(app));
    VARIANT handle;
    VariantInit(&handle);
    handle.vt = VT_UI4;
    handle.ulVal = ULONG(gx::HandleValue(table));
    const int heard = HostNotifyApplication(app, HOST_NOTIFY_ACCELERATORS, 0, {&drawing, &handle});
    HostToolRunner::Instance().Note("notify 108(" + std::to_string(handle.ulVal) + ") -> " + std::to_string(heard));
    return heard;
}
