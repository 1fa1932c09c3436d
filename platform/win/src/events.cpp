// Events of this process: manual- or auto-reset, optionally named; a name finds the same event while
// any handle to it is open. Waits block on a condition variable, so events work across threads.
#include "gxwin.h"
#include "internal.h"

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

namespace {

struct Event {
    std::string name; // empty: unnamed
    bool manualReset = false;
    bool signalled = false;
    int handles = 0; // open handles; the event goes with the last
};

struct Events {
    std::mutex lock;
    std::condition_variable changed;
    std::map<std::string, Event*> named;
};

Events& TheEvents() {
    static Events* events = new Events; // outlives every static destructor that may close a handle
    return *events;
}

// A new handle to the event (the lock is held).
HANDLE OpenHandle(Event* event) {
    ++event->handles;
    return gx::HandleFromValue<HANDLE>(gx::HandleAlloc(gx::HandleKind::Event, event));
}

Event* EventOf(HANDLE handle) {
    return static_cast<Event*>(gx::HandleGet(gx::HandleValue(handle), gx::HandleKind::Event));
}

} // namespace

namespace gx::detail {

int CloseEventHandle(uint32_t value) {
    Events& events = TheEvents();
    std::lock_guard<std::mutex> guard(events.lock);
    auto* event = static_cast<Event*>(gx::HandleGet(value, gx::HandleKind::Event));
    if (!event || !gx::HandleFree(value, gx::HandleKind::Event)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (--event->handles == 0) {
        if (!event->name.empty()) events.named.erase(event->name);
        delete event;
    }
    return TRUE;
}

} // namespace gx::detail

extern "C" {

HANDLE CreateEventA(void*, BOOL manualReset, BOOL initialState, LPCSTR name) {
    Events& events = TheEvents();
    std::lock_guard<std::mutex> guard(events.lock);
    if (name && *name) {
        auto found = events.named.find(name);
        if (found != events.named.end()) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return OpenHandle(found->second);
        }
    }
    auto* event = new Event;
    event->manualReset = manualReset != FALSE;
    event->signalled = initialState != FALSE;
    if (name && *name) {
        event->name = name;
        events.named.emplace(event->name, event);
    }
    SetLastError(ERROR_SUCCESS);
    return OpenHandle(event);
}

HANDLE OpenEventA(DWORD, BOOL, LPCSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Events& events = TheEvents();
    std::lock_guard<std::mutex> guard(events.lock);
    auto found = events.named.find(name);
    if (found == events.named.end()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return OpenHandle(found->second);
}

BOOL SetEvent(HANDLE handle) {
    Events& events = TheEvents();
    {
        std::lock_guard<std::mutex> guard(events.lock);
        Event* event = EventOf(handle);
        if (!event) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        event->signalled = true;
    }
    events.changed.notify_all();
    return TRUE;
}

BOOL ResetEvent(HANDLE handle) {
    Events& events = TheEvents();
    std::lock_guard<std::mutex> guard(events.lock);
    Event* event = EventOf(handle);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    event->signalled = false;
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    Events& events = TheEvents();
    std::unique_lock<std::mutex> guard(events.lock);
    Event* event = EventOf(handle);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    // The handle keeps the event alive while this waits: closing it meanwhile is the caller's fault.
    auto ready = [event] { return event->signalled; };
    if (milliseconds == INFINITE)
        events.changed.wait(guard, ready);
    else if (!events.changed.wait_for(guard, std::chrono::milliseconds(milliseconds), ready))
        return WAIT_TIMEOUT;
    if (!event->manualReset) event->signalled = false;
    return WAIT_OBJECT_0;
}

} // extern "C"
