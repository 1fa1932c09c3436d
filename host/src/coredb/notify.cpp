// The notify engine: listeners advised on objects (drawings, tables, the application) for codes,
// called in advise order; notify records nesting on a drawing, whose outermost one is one action of
// the undo engine; record locks and frozen drawings; the renderer's update count.
#include "undo.h"

#include <hostframe.h>

#include <cstdarg>
#include <memory>

namespace hostdb {
namespace {

// Delivers notifications to listeners kept in one process-wide list, in the order they were
// advised. A notification first reaches the undo engine when it adds or deletes a graphic, then
// passes the drawing's frozen and locked state, and then goes to each listener whose object and
// code match. Unadvising sets a listener's cookie to 0, and the entry is erased once no
// notification runs, so the indexes of a running loop stay valid. Open and close calls on a
// drawing must pair up, since the outermost pair bounds one undo action. The test controls at the
// end advise their own callback and keep what it hears.
struct NotifyListener {
    const void* object = nullptr; // null: every object
    DbNotifyCallback callback = nullptr;
    void* sinkRecord = nullptr;
    int cookie = 0; // 0 once unadvised (dropped when no notification runs)
    bool locked = false;
    std::vector<int> codes;
};

struct NotifyListeners {
    std::vector<NotifyListener> list;
    // Cookies start at 1, because 0 marks an unadvised entry and is also the answer of a failed
    // advise.
    int nextCookie = 1;
    int running = 0; // notifications in progress: the list is compacted after the last
    bool unadvised = false;
};

NotifyListeners& TheListeners() {
    static NotifyListeners* listeners = new NotifyListeners; // outlives objects gone at exit
    return *listeners;
}

void CompactListeners(NotifyListeners& l) {
    // While a notification runs, nothing may be erased: its loop walks the list by index up to a
    // count taken beforehand. Unadvised stays set, so the compaction after the last nested
    // notification does the work.
    if (l.running || !l.unadvised) return;
    std::erase_if(l.list, [](const NotifyListener& x) { return x.cookie == 0; });
    l.unadvised = false;
}

bool Listens(const NotifyListener& x, const void* object, int code) {
    // The cookie test silences a listener that was unadvised during the notification now running,
    // as its entry is still in the list. A null object in the entry matches whatever object is
    // notified.
    if (!x.cookie || (x.object && x.object != object)) return false;
    for (int c : x.codes)
        if (c == code) return true;
    return false;
}

int g_renderUpdates = 0;

} // namespace

int AdviseListener(const void* object, DbNotifyCallback callback, void* sinkRecord, std::vector<int> codes) {
    // A listener without codes could not match a notification, so it is refused with 0 just like a
    // missing callback.
    if (!callback || codes.empty()) return 0;
    NotifyListeners& l = TheListeners();
    NotifyListener x;
    x.object = object;
    x.callback = callback;
    x.sinkRecord = sinkRecord;
    x.cookie = l.nextCookie++;
    x.codes = std::move(codes);
    l.list.push_back(std::move(x));
    return l.list.back().cookie;
}

int NotifyRecordOpen(DrawingStruct* d) {
    NotifyDrawingState* s = NotifyStateOf(d, true);
    if (!s) return 0;
    // Only the outermost record opens an undo action, and not when undoDepth shows one already
    // open. Opening twice and closing twice takes notifyDepth through 1, 2, 1, 0: the action opens
    // at the first step and closes at the last.
    if (s->notifyDepth == 0 && s->undoDepth == 0) UndoActionOpened(d, *s);
    ++s->notifyDepth;
    return 1;
}

int NotifyRecordClose(DrawingStruct* d) {
    NotifyDrawingState* s = NotifyStateOf(d, false);
    // A close without an open record answers 0 and leaves the depth alone, so the count can't go
    // below zero.
    if (!s || s->notifyDepth == 0) return 0;
    if (--s->notifyDepth == 0) {
        // A record lock ends with the outermost record; otherwise it would silence the next one as
        // well.
        s->recordLocked = false;
        if (s->undoDepth == 0) UndoActionClosed(d, *s);
    }
    return 1;
}

bool Listened(const void* object, int code) {
    for (const NotifyListener& x : TheListeners().list)
        if (Listens(x, object, code)) return true;
    return false;
}

// Must be called before the object's address can be used again, or a new object there would
// inherit the old listeners. Listeners for every object stay advised, since their object is null.
void NotifyObjectGone(const void* object) {
    if (!object) return;
    NotifyListeners& l = TheListeners();
    for (NotifyListener& x : l.list)
        if (x.object == object && x.cookie) {
            x.cookie = 0;
            l.unadvised = true;
        }
    CompactListeners(l);
    UndoStateGone(object);
}

} // namespace hostdb

extern "C" {

// Answers the number of listeners called. The values the callbacks return are not looked at.
int NotifyEngineNotifyArgs(void*, const char* file, int line, int code, int flag, int argc, VARIANT* const* args) {
    // The undo engine is told before any of the early returns below, so it hears of additions,
    // replacements and deletions also when nobody listens or the drawing is frozen. An addition
    // with exactly five arguments is passed on as a replacement.
    if (code == NOTIFY_CODE_GRAPHIC_ADDED && argc == 5) hostdb::UndoNotifiedReplacement(argc, args);
    else if (code == NOTIFY_CODE_GRAPHIC_ADDED) hostdb::UndoNotifiedAddition(argc, args);
    if (code == NOTIFY_CODE_GRAPHIC_DELETED) hostdb::UndoNotifiedDeletion(argc, args);
    hostdb::NotifyListeners& l = hostdb::TheListeners();
    const bool logging = hostdb::DbCallLogging();
    if (l.list.empty() && !logging) return 0;
    if (argc < 0 || !args) argc = 0;
    // Reads argument i as a record handle. A missing argument or one that is not VT_UI4 gives
    // null, so short argument lists need no check by the callers.
    auto record = [&](int i) -> void* {
        return i < argc && args[i] && args[i]->vt == VT_UI4 ? I4ToHostHandle(INT32(args[i]->ulVal)) : nullptr;
    };
    void* object = record(0);
    if (logging)
        hostdb::LogDbCall("NotifyEngineNotify", static_cast<DrawingStruct*>(object),
                          static_cast<GraphicStruct*>(record(1)), code);
    // Frozen and recordLocked hold back every listener, including those advised on all objects.
    if (const hostdb::NotifyDrawingState* s = hostdb::NotifyStateOf(static_cast<DrawingStruct*>(object), false))
        if (s->frozen || s->recordLocked) return 0;
    DbNotifyRecord notification{object, argc, args, file, line};
    int called = 0;
    ++l.running;
    // Listeners advised during the calls hear from the next notification on.
    const size_t count = l.list.size();
    for (size_t i = 0; i < count; ++i) {
        if (!hostdb::Listens(l.list[i], object, code)) continue;
        // Copied out before the call, as a listener advised from inside the callback can make the
        // vector move its entries.
        const DbNotifyCallback callback = l.list[i].callback; // the list may grow during the call
        void* sinkRecord = l.list[i].sinkRecord;
        callback(code, sinkRecord, argc, &notification, flag);
        ++called;
    }
    // Nested notifications raise running as well, so the compaction below does nothing until the
    // outermost one gets here.
    --l.running;
    hostdb::CompactListeners(l);
    return called;
}

int NotifyEngineNotify(void* engine, const char* file, int line, int code, int flag, int argc, ...) {
    hostdb::NotifyListeners& l = hostdb::TheListeners();
    // The shortcut skips unpacking the arguments when nobody would see them. Additions and
    // deletions go on regardless, because the undo engine needs them.
    if (l.list.empty() && !hostdb::DbCallLogging() && code != NOTIFY_CODE_GRAPHIC_ADDED &&
        code != NOTIFY_CODE_GRAPHIC_DELETED)
        return 0;
    constexpr int kInline = 16;
    VARIANT* inlineArgs[kInline];
    std::vector<VARIANT*> more;
    VARIANT** args = inlineArgs;
    // Up to 16 pointers fit the array on the stack; with 17 or more the vector holds them all. It
    // must outlive the call below, which is given a bare pointer into it.
    if (argc > kInline) {
        more.resize(size_t(argc));
        args = more.data();
    }
    va_list list;
    va_start(list, argc);
    for (int i = 0; i < argc; ++i)
        args[i] = va_arg(list, VARIANT*);
    va_end(list);
    // A negative argc read no arguments in the loop above and is passed on as 0.
    return NotifyEngineNotifyArgs(engine, file, line, code, flag, argc > 0 ? argc : 0, args);
}

int NotifyEngineOpenNotifyRecord(DrawingStruct* drawing, const VARIANT* argument) {
    hostdb::LogDbCall("NotifyEngineOpenNotifyRecord", drawing, nullptr,
                      argument && argument->vt == VT_UI4 ? int(argument->ulVal) : 0);
    return hostdb::NotifyRecordOpen(drawing);
}

int NotifyEngineCloseNotifyRecord(DrawingStruct* drawing, int argument) {
    hostdb::LogDbCall("NotifyEngineCloseNotifyRecord", drawing, nullptr, argument);
    return hostdb::NotifyRecordClose(drawing);
}

int NotifyEngineLockNotifyRecord(DrawingStruct* drawing, int lock) {
    hostdb::LogDbCall("NotifyEngineLockNotifyRecord", drawing, nullptr, lock);
    hostdb::NotifyDrawingState* s = hostdb::NotifyStateOf(drawing, false);
    // The lock belongs to an open record, so without one there is nothing to lock and the answer
    // is 0.
    if (!s || s->notifyDepth == 0) return 0;
    s->recordLocked = lock != 0;
    return 1;
}

int NotifyEngineFreezeDbNotify(DrawingStruct* drawing, int freeze, int) {
    hostdb::LogDbCall("NotifyEngineFreezeDbNotify", drawing, nullptr, freeze);
    // Freezing works without an open record, so the drawing's state is made if needed. Unlike the
    // record lock, closing a record does not lift it; it takes a call with freeze 0.
    hostdb::NotifyDrawingState* s = hostdb::NotifyStateOf(drawing, true);
    if (!s) return 0;
    s->frozen = freeze != 0;
    return 1;
}

// The variable arguments are count notification codes, each read as an int. A wrong count would
// read arguments that were not passed.
int NotifyEngineAdviseDbNotify(void* object, DbNotifyCallback callback, void* sinkRecord, int count, ...) {
    hostdb::LogDbCall("NotifyEngineAdviseDbNotify", static_cast<DrawingStruct*>(object), nullptr, count);
    if (!callback || count < 1) return 0;
    std::vector<int> codes;
    codes.reserve(size_t(count));
    va_list list;
    va_start(list, count);
    for (int i = 0; i < count; ++i)
        codes.push_back(va_arg(list, int));
    va_end(list);
    return hostdb::AdviseListener(object, callback, sinkRecord, std::move(codes));
}

int NotifyEngineUnadviseDbNotify(void* object, int cookie, int*, int, ...) {
    hostdb::LogDbCall("NotifyEngineUnadviseDbNotify", static_cast<DrawingStruct*>(object), nullptr, cookie);
    hostdb::NotifyListeners& l = hostdb::TheListeners();
    // Unadvised entries waiting to be erased have cookie 0, so a cookie of 0 would match one of
    // them.
    if (cookie <= 0) return 0;
    for (hostdb::NotifyListener& x : l.list) {
        // The object must be the one given when advising, null for a listener on every object; the
        // cookie alone is not enough.
        if (x.cookie != cookie || x.object != object) continue;
        x.cookie = 0;
        l.unadvised = true;
        // The loop must end here, because compaction may erase the entry that x refers to.
        hostdb::CompactListeners(l);
        return 1;
    }
    return 0;
}

int NotifyEngineLockNotifyRecordSink(void* object, int lock, DbNotifyCallback callback) {
    hostdb::LogDbCall("NotifyEngineLockNotifyRecordSink", static_cast<DrawingStruct*>(object), nullptr, lock);
    int found = 0;
    for (hostdb::NotifyListener& x : hostdb::TheListeners().list)
        if (x.cookie && x.object == object && x.callback == callback) {
            x.locked = lock != 0;
            found = 1;
        }
    return found;
}

WORD GraphicRecNotifyCount(const GraphicStruct* graphic) {
    return graphic ? graphic->notifyCount : 0;
}

void GraphicRecSetNotifyCount(GraphicStruct* graphic, WORD count) {
    if (graphic) graphic->notifyCount = count;
}

void RenderSceneUpdateChanges() {
    hostdb::LogDbCall("RenderSceneUpdateChanges", nullptr, nullptr, 0);
    // Counts the calls, for HostRenderSceneUpdateCount to read and HostResetNotifyEngine to set
    // back to 0.
    ++hostdb::g_renderUpdates;
}

} // extern "C"

// ---- the stand-in host's controls ----------------------------------------------------------------
namespace {

struct HostTestListener {
    int cookie = 0;
    void* object = nullptr;
    bool veto = false;
};

// Each listener on its own: the engine holds its address as the sink record.
std::vector<std::unique_ptr<HostTestListener>>& TestListeners() {
    static std::vector<std::unique_ptr<HostTestListener>> listeners;
    return listeners;
}

std::vector<HostNotification>& TestNotifications() {
    static std::vector<HostNotification> notifications;
    return notifications;
}

HostNotifyArg TestArgument(VARIANT* v, bool veto) {
    HostNotifyArg a;
    if (!v) return a;
    a.vt = v->vt;
    if (v->vt == VT_UI4) {
        a.value = v->ulVal;
        a.record = I4ToHostHandle(INT32(v->ulVal));
    } else if (v->vt == (VT_ARRAY | VT_R8) && v->parray) {
        const auto* data = static_cast<const double*>(v->parray->pvData);
        // Takes the element count of the first dimension, so the array is read as one-dimensional.
        a.values.assign(data, data + v->parray->rgsabound[0].cElements);
    } else if (v->vt == (VT_BYREF | VT_BOOL) && v->pboolVal) {
        // The value is recorded before the veto overwrites it, so it shows what the listener was
        // given. The veto goes through the pointer into the sender's own variable, where later
        // listeners see it too.
        a.value = ULONG(*v->pboolVal != 0);
        if (veto) *v->pboolVal = VARIANT_TRUE;
    }
    return a;
}

int TestListenerCallback(int code, void* sinkRecord, int argc, DbNotifyRecord* record, int flags) {
    const auto* listener = static_cast<const HostTestListener*>(sinkRecord);
    HostNotification n;
    n.code = code;
    n.flag = flags;
    n.file = record->file ? record->file : "";
    n.line = record->line;
    for (int i = 0; i < argc; ++i) {
        n.args.push_back(TestArgument(record->args[i], listener->veto));
        // The second argument, when it is a record handle, is taken as the graphic, and its notify
        // count is kept as it stood during the call.
        if (i == 1 && n.args.back().vt == VT_UI4 && n.args.back().record)
            n.notifyCount = GraphicRecNotifyCount(static_cast<GraphicStruct*>(n.args.back().record));
    }
    // Past the capacity, notifications are dropped and the earliest ones stay. The arguments were
    // handled above, so a veto still works then.
    if (TestNotifications().size() < HostNotificationCapacity) TestNotifications().push_back(std::move(n));
    return 0;
}

} // namespace

int HostAdviseTestListener(void* object, const std::vector<int>& codes, bool veto) {
    auto x = std::make_unique<HostTestListener>();
    x->object = object;
    x->veto = veto;
    // The listener's heap address becomes the sink record, and it stays the same when the
    // unique_ptr is moved into the list. If advising fails, the engine holds nothing and x is
    // simply destroyed.
    x->cookie = hostdb::AdviseListener(object, TestListenerCallback, x.get(), codes);
    if (!x->cookie) return 0;
    TestListeners().push_back(std::move(x));
    return TestListeners().back()->cookie;
}

void HostUnadviseTestListener(int cookie) {
    auto& listeners = TestListeners();
    for (auto it = listeners.begin(); it != listeners.end(); ++it)
        if ((*it)->cookie == cookie) {
            // Unadvised before it is erased, since the engine's entry points at the listener that
            // erase destroys.
            NotifyEngineUnadviseDbNotify((*it)->object, cookie, nullptr, 0);
            listeners.erase(it);
            return;
        }
}

void HostUnadviseTestListeners() {
    // All are unadvised before the list is cleared, so no active engine entry is left with a
    // destroyed sink record.
    for (const auto& x : TestListeners())
        NotifyEngineUnadviseDbNotify(x->object, x->cookie, nullptr, 0);
    TestListeners().clear();
}

std::vector<HostNotification> HostTestNotifications() {
    return TestNotifications();
}

void HostClearTestNotifications() {
    TestNotifications().clear();
}

int HostRenderSceneUpdateCount() {
    return hostdb::g_renderUpdates;
}

void HostResetNotifyEngine() {
    // Only the test listeners go; those advised by others stay in the engine.
    HostUnadviseTestListeners();
    HostClearTestNotifications();
    hostdb::g_renderUpdates = 0;
}

// Calls just the listeners advised on this application object, with the current one standing in
// for null. The undo engine and the frozen or locked state of drawings play no part here.
int HostNotifyApplication(AppStruct* app, int code, int flag, const std::vector<VARIANT*>& args) {
    if (!app) app = AppGetCurrentApp();
    hostdb::NotifyListeners& l = hostdb::TheListeners();
    DbNotifyRecord notification{app, int(args.size()), args.data(), __FILE__, __LINE__};
    int called = 0;
    ++l.running;
    const size_t count = l.list.size();
    for (size_t i = 0; i < count; ++i) {
        // Listens would accept a listener for every object, so the null test before it keeps those
        // out.
        if (!l.list[i].object || l.list[i].object != app || !hostdb::Listens(l.list[i], app, code)) continue;
        const DbNotifyCallback callback = l.list[i].callback;
        callback(code, l.list[i].sinkRecord, int(args.size()), &notification, flag);
        ++called;
    }
    --l.running;
    hostdb::CompactListeners(l);
    return called;
}
