// The notify managers of the application and of each drawing record.
#include "records.h"

#include <notifymanager.h>

#include <vector>

namespace hostdb {

// Keeps a list of callbacks under cookies and calls them in the order they were advised. An
// application or drawing record gets its manager at the first request and keeps it, so later
// requests answer the same one. Listeners are held as bare pointers: each must stay alive until it
// is unadvised.
class NotifyManager final : public CNotifyManager {
public:
    HRESULT Unused1() override { return E_NOTIMPL; }
    HRESULT Unused3() override { return E_NOTIMPL; }

    DWORD Advise(CNotifyCallback* listener) override {
        if (!listener) return 0;
        // Counting up before use makes the first cookie 1, leaving 0 for a refused null listener.
        // Advising a listener twice gives two cookies, and it is then called twice per
        // notification.
        m_listeners.push_back({++m_lastCookie, listener});
        return m_lastCookie;
    }

    HRESULT Unadvise(DWORD cookie) override {
        for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it)
            if (it->cookie == cookie) {
                m_listeners.erase(it);
                return S_OK;
            }
        // An unknown or already removed cookie is no error, just S_FALSE.
        return S_FALSE;
    }

    int Notify(DWORD code, WORD count, VARIANT* args) override {
        // The cookies advised now, each called while it is still advised: a listener may unadvise
        // itself or another one from its OnNotify.
        std::vector<DWORD> cookies;
        cookies.reserve(m_listeners.size());
        for (const Entry& e : m_listeners)
            cookies.push_back(e.cookie);
        int called = 0;
        for (DWORD cookie : cookies) {
            CNotifyCallback* listener = Find(cookie);
            // An earlier listener in this round unadvised this one, so its pointer may be dangling
            // and is not touched.
            if (!listener) continue;
            listener->OnNotify(this, code, count, args);
            ++called;
        }
        return called;
    }

private:
    struct Entry {
        DWORD cookie;
        CNotifyCallback* listener;
    };

    CNotifyCallback* Find(DWORD cookie) const {
        for (const Entry& e : m_listeners)
            if (e.cookie == cookie) return e.listener;
        return nullptr;
    }

    std::vector<Entry> m_listeners;
    DWORD m_lastCookie = 0;
};

} // namespace hostdb

CNotifyManager* AppGetNotifyManager(AppStruct* app) {
    if (!app) return nullptr;
    if (!app->notifyManager) app->notifyManager = std::make_unique<hostdb::NotifyManager>();
    return app->notifyManager.get();
}

CNotifyManager* DrawingGetNotifyManager(DrawingStruct* drawing) {
    if (!drawing) return nullptr;
    // The record owns the manager; the caller gets a bare pointer and must not delete it.
    if (!drawing->notifyManager) drawing->notifyManager = std::make_unique<hostdb::NotifyManager>();
    return drawing->notifyManager.get();
}
