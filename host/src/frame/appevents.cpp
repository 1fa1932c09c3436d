// The application object's event interface IVbtEvents as a connection point: its container is a
// tear-off of the application's COM object that finds this point and passes every other interface
// id to the automation module's container, when that has one. The host fires an event to every
// advised sink in advise order.
#include "frame/appevents.h"

#include "hostcom.h"

#include <hostframe.h>
#include <gxunknown.h>
#include <ocidl.h>

#include <map>
#include <mutex>
#include <vector>

namespace appevents {

// Keeps the advised sinks of each application in one registry under one lock and calls them when
// the host fires an event. A client asks the container for the IVbtEvents point and gets a new
// EventPoint each time; the points hold no sinks themselves, so a cookie from one works on another
// of the same application. Advise stores a counted sink, and Unadvise or DropAppEventSinks takes
// it out and releases it. Sink code is called outside the lock, because it may come back into
// these functions and the mutex is not recursive.
struct Connection {
    DWORD cookie;
    IVbtEvents* sink;
};
struct AppConnections {
    std::vector<Connection> connections;
    // Raised before use, so the first cookie is 1. Removing a sink does not lower it, so its
    // cookie is not handed to the next one.
    DWORD lastCookie = 0;
};
struct Registry {
    std::mutex lock;
    std::map<AppStruct*, AppConnections> apps;
};
Registry& Connections() {
    // Allocated once and never deleted, so it stays usable while other static objects are
    // destroyed at exit.
    static auto* registry = new Registry;
    return *registry;
}

class EventPoint final : public gx::ole::SingleInterface<IConnectionPoint, IID_IConnectionPoint> {
public:
    EventPoint(AppStruct* app, IConnectionPointContainer* container) : m_app(app), m_container(container) {
        // The point keeps its container alive, while the container holds no reference to the
        // point, so they form no cycle.
        m_container->AddRef();
    }
    STDMETHODIMP GetConnectionInterface(IID* iid) override {
        if (!iid) return E_POINTER;
        *iid = IID_IVbtEvents;
        return S_OK;
    }
    STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** container) override {
        if (!container) return E_POINTER;
        *container = m_container;
        m_container->AddRef();
        return S_OK;
    }
    STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override {
        if (!cookie) return E_POINTER;
        *cookie = 0;
        IVbtEvents* events = nullptr;
        // The reference that QueryInterface returns is the one the registry keeps. The query runs
        // before the lock is taken because it executes the sink's code.
        if (!sink || FAILED(sink->QueryInterface(IID_IVbtEvents, reinterpret_cast<void**>(&events))) || !events)
            return CONNECT_E_CANNOTCONNECT;
        Registry& r = Connections();
        std::lock_guard guard(r.lock);
        AppConnections& a = r.apps[m_app];
        a.connections.push_back({++a.lastCookie, events});
        *cookie = a.lastCookie;
        return S_OK;
    }
    STDMETHODIMP Unadvise(DWORD cookie) override {
        IVbtEvents* sink = nullptr;
        {
            Registry& r = Connections();
            std::lock_guard guard(r.lock);
            AppConnections& a = r.apps[m_app];
            for (auto it = a.connections.begin(); it != a.connections.end(); ++it)
                if (it->cookie == cookie) {
                    // The registry's reference moves to the local pointer, to be released once the
                    // guard is gone: Release may destroy the sink and run its code.
                    sink = it->sink;
                    a.connections.erase(it);
                    break;
                }
        }
        if (!sink) return CONNECT_E_NOCONNECTION;
        sink->Release();
        return S_OK;
    }
    STDMETHODIMP EnumConnections(IEnumConnections** connections) override {
        if (connections) *connections = nullptr;
        return E_NOTIMPL;
    }

private:
    ~EventPoint() { m_container->Release(); }
    AppStruct* m_app;
    IConnectionPointContainer* m_container;
};

class EventContainer final : public gx::ole::SingleInterface<IConnectionPointContainer, IID_IConnectionPointContainer> {
public:
    EventContainer(AppStruct* app, IUnknown* automation) : m_app(app) {
        // m_inner stays null when there is no automation object or it offers no container; the
        // methods below test for that.
        if (automation)
            automation->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&m_inner));
    }
    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** points) override {
        if (m_inner) return m_inner->EnumConnectionPoints(points);
        if (points) *points = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
        if (!point) return E_POINTER;
        *point = nullptr;
        // The application's own events are answered before the automation container is asked, so
        // that container never sees this id.
        if (IsEqualIID(iid, IID_IVbtEvents)) {
            *point = new EventPoint(m_app, this);
            return S_OK;
        }
        return m_inner ? m_inner->FindConnectionPoint(iid, point) : CONNECT_E_NOCONNECTION;
    }

private:
    ~EventContainer() {
        if (m_inner) m_inner->Release();
    }
    AppStruct* m_app;
    IConnectionPointContainer* m_inner = nullptr;
};

} // namespace appevents

HRESULT hostdb::QueryAppEventContainer(AppStruct* app, IUnknown* automation, void** out) {
    *out = static_cast<IConnectionPointContainer*>(new appevents::EventContainer(app, automation));
    return S_OK;
}

void hostdb::DropAppEventSinks(AppStruct* app) {
    std::vector<appevents::Connection> dropped;
    {
        appevents::Registry& r = appevents::Connections();
        std::lock_guard guard(r.lock);
        const auto it = r.apps.find(app);
        if (it == r.apps.end()) return;
        // The list is swapped out and its entry erased under the lock, so no later event finds
        // these sinks; a second call for the same application returns early.
        dropped.swap(it->second.connections);
        r.apps.erase(it);
    }
    for (const appevents::Connection& c : dropped)
        c.sink->Release();
}

// A null app means the current application. The sinks are copied with a reference each: one
// advised during the calls waits for the next event, and one removed meanwhile is still called
// this time.
int HostFireVbtEvent(AppStruct* app, int method, LONG first, LONG second, LONG* answer) {
    if (!app) app = AppGetCurrentApp();
    std::vector<IVbtEvents*> sinks;
    {
        appevents::Registry& r = appevents::Connections();
        std::lock_guard guard(r.lock);
        const auto it = r.apps.find(app);
        if (it != r.apps.end())
            for (const appevents::Connection& c : it->second.connections) {
                c.sink->AddRef();
                sinks.push_back(c.sink);
            }
    }
    // Held while called: a sink may unadvise itself.
    for (IVbtEvents* s : sinks) {
        switch (method) {
        // Only events 1 and 4 pass answer on, and every sink gets the same pointer, so a later
        // sink can overwrite what an earlier one wrote.
        case 1: s->Event1(first, answer); break;
        case 2: s->Event2(first, second); break;
        case 3: s->Event3(); break;
        case 4: s->Event4(first, answer); break;
        case 5: s->Event5(); break;
        case 6: s->Event6(first, second); break;
        case 7: s->Event7(first); break;
        case 8: s->Event8(); break;
        case 9: s->Event9(first); break;
        case 10: s->Event10(); break;
        case 11: s->Event11(); break;
        case 12: s->Event12(); break;
        default: break;
        }
        s->Release();
    }
    // Counts the sinks found, whatever their calls returned; an unknown method number calls none
    // of them but gives the same count.
    return int(sinks.size());
}

int HostVbtEventSinkCount(AppStruct* app) {
    if (!app) app = AppGetCurrentApp();
    appevents::Registry& r = appevents::Connections();
    std::lock_guard guard(r.lock);
    const auto it = r.apps.find(app);
    return it == r.apps.end() ? 0 : int(it->second.connections.size());
}
