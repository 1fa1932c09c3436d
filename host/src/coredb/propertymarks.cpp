// The application's property-mark service: one COM object per application answering IPropertyMarks
// over the application's groups of property ids, and the second interface that marks all at once.
#include "records.h"

#include <propertymarks.h>

#include <windows.h>

#include <atomic>
#include <mutex>

namespace propertymarks {

class Service;

// The second interface: nothing is called on it; its references are the service's.
class MarkAll final : public IUnknown {
public:
    explicit MarkAll(Service* outer) : m_outer(outer) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

private:
    Service* m_outer;
};

class Service final : public IPropertyMarks {
public:
    explicit Service(std::vector<HostPropertyMarkGroup> groups) : m_groups(std::move(groups)) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (IsEqualIID(riid, IID_IUnknown) || (m_marks && IsEqualIID(riid, IID_IPropertyMarks)))
            *ppv = static_cast<IPropertyMarks*>(this);
        else if (m_markAll && IsEqualIID(riid, IID_IPropertyMarksAll))
            *ppv = &m_all;
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }

    STDMETHODIMP Unused0() override { return E_NOTIMPL; }
    STDMETHODIMP Unused1() override { return E_NOTIMPL; }
    STDMETHODIMP Unused2() override { return E_NOTIMPL; }
    STDMETHODIMP Unused3() override { return E_NOTIMPL; }
    STDMETHODIMP Unused4() override { return E_NOTIMPL; }
    STDMETHODIMP Unused5() override { return E_NOTIMPL; }
    STDMETHODIMP Unused6() override { return E_NOTIMPL; }
    STDMETHODIMP Unused9() override { return E_NOTIMPL; }
    STDMETHODIMP Unused10() override { return E_NOTIMPL; }
    STDMETHODIMP Unused17() override { return E_NOTIMPL; }
    STDMETHODIMP Unused18() override { return E_NOTIMPL; }
    STDMETHODIMP Unused19() override { return E_NOTIMPL; }

    STDMETHODIMP GetGroupCount(LONG* count) override {
        if (!count) return E_POINTER;
        *count = static_cast<LONG>(m_groups.size());
        return S_OK;
    }
    STDMETHODIMP GetItemCount(LONG group, LONG* count) override {
        if (!count) return E_POINTER;
        const HostPropertyMarkGroup* g = Group(group);
        if (!g) return E_INVALIDARG;
        *count = static_cast<LONG>(g->items.size());
        return S_OK;
    }
    STDMETHODIMP FindGroup(DWORD data, LONG* group) override {
        if (!group) return E_POINTER;
        for (size_t i = 0; i < m_groups.size(); ++i)
            if (m_groups[i].data == data) {
                *group = static_cast<LONG>(i);
                return S_OK;
            }
        return E_FAIL;
    }
    STDMETHODIMP FindProperty(LONG id, LONG* group, LONG* item) override {
        if (!group || !item) return E_POINTER;
        for (size_t g = 0; g < m_groups.size(); ++g)
            for (size_t i = 0; i < m_groups[g].items.size(); ++i)
                if (m_groups[g].items[i].id == id) {
                    *group = static_cast<LONG>(g);
                    *item = static_cast<LONG>(i);
                    return S_OK;
                }
        return E_FAIL;
    }
    STDMETHODIMP GetGroupData(LONG group, DWORD* data) override {
        if (!data) return E_POINTER;
        const HostPropertyMarkGroup* g = Group(group);
        if (!g) return E_INVALIDARG;
        *data = g->data;
        return S_OK;
    }
    STDMETHODIMP GetItemProperty(LONG group, LONG item, LONG* id) override {
        if (!id) return E_POINTER;
        const HostPropertyMarkItem* i = Item(group, item);
        if (!i) return E_INVALIDARG;
        *id = i->id;
        return S_OK;
    }
    STDMETHODIMP GetGroupName(LONG group, LONG, BSTR* name) override {
        if (!name) return E_POINTER;
        const HostPropertyMarkGroup* g = Group(group);
        if (!g) return E_INVALIDARG;
        return NewName(g->name, name);
    }
    STDMETHODIMP GetItemName(LONG group, LONG item, LONG, BSTR* name) override {
        if (!name) return E_POINTER;
        const HostPropertyMarkItem* i = Item(group, item);
        if (!i) return E_INVALIDARG;
        return NewName(i->name, name);
    }
    STDMETHODIMP GetGroupFlags(LONG group, DWORD* flags) override {
        if (!flags) return E_POINTER;
        const HostPropertyMarkGroup* g = Group(group);
        if (!g) return E_INVALIDARG;
        *flags = g->flags;
        return S_OK;
    }
    STDMETHODIMP SetGroupFlags(LONG group, DWORD flags) override {
        HostPropertyMarkGroup* g = Group(group);
        if (!g) return E_INVALIDARG;
        g->flags = flags;
        Write("SetGroupFlags(" + std::to_string(group) + ", " + std::to_string(flags) + ")");
        return S_OK;
    }
    STDMETHODIMP GetItemFlags(LONG group, LONG item, DWORD* flags) override {
        if (!flags) return E_POINTER;
        const HostPropertyMarkItem* i = Item(group, item);
        if (!i) return E_INVALIDARG;
        *flags = i->flags;
        return S_OK;
    }
    STDMETHODIMP SetItemFlags(LONG group, LONG item, DWORD flags) override {
        HostPropertyMarkItem* i = Item(group, item);
        if (!i) return E_INVALIDARG;
        i->flags = flags;
        Write("SetItemFlags(" + std::to_string(group) + ", " + std::to_string(item) + ", " +
              std::to_string(flags) + ")");
        return S_OK;
    }

    std::vector<HostPropertyMarkGroup>& Groups() { return m_groups; }
    std::vector<std::string> TakeWrites() { return std::exchange(m_writes, {}); }
    void SetInterfaces(bool marks, bool markAll) {
        m_marks = marks;
        m_markAll = markAll;
    }

private:
    ~Service() = default;

    HostPropertyMarkGroup* Group(LONG group) {
        return group >= 0 && static_cast<size_t>(group) < m_groups.size() ? &m_groups[static_cast<size_t>(group)]
                                                                            : nullptr;
    }
    HostPropertyMarkItem* Item(LONG group, LONG item) {
        HostPropertyMarkGroup* g = Group(group);
        return g && item >= 0 && static_cast<size_t>(item) < g->items.size() ? &g->items[static_cast<size_t>(item)]
                                                                              : nullptr;
    }
    static HRESULT NewName(const std::string& text, BSTR* name) {
        const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
        *name = SysAllocStringLen(nullptr, static_cast<UINT>(n > 0 ? n : 0));
        if (!*name) return E_OUTOFMEMORY;
        if (n > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), *name, n);
        return S_OK;
    }
    void Write(std::string line) { m_writes.push_back(std::move(line)); }

    std::atomic<ULONG> m_refs{1};
    std::vector<HostPropertyMarkGroup> m_groups;
    std::vector<std::string> m_writes;
    bool m_marks = true;
    bool m_markAll = true;
    MarkAll m_all{this};
};

STDMETHODIMP MarkAll::QueryInterface(REFIID riid, void** ppv) {
    return m_outer->QueryInterface(riid, ppv);
}
STDMETHODIMP_(ULONG) MarkAll::AddRef() {
    return m_outer->AddRef();
}
STDMETHODIMP_(ULONG) MarkAll::Release() {
    return m_outer->Release();
}

} // namespace propertymarks

namespace hostdb {

// The application's service object and whether a test dropped it.
struct PropertyMarkState {
    propertymarks::Service* object = nullptr;
    bool dropped = false;
};

void DisposePropertyMarks(AppStruct* app) {
    if (!app || !app->propertyMarks) return;
    if (app->propertyMarks->object) app->propertyMarks->object->Release();
    delete app->propertyMarks;
    app->propertyMarks = nullptr;
}

} // namespace hostdb

namespace propertymarks {

AppStruct* AppOf(AppStruct* app) {
    return app ? app : AppGetCurrentApp();
}

hostdb::PropertyMarkState* StateOf(AppStruct* app) {
    if (!app) return nullptr;
    if (!app->propertyMarks) app->propertyMarks = new hostdb::PropertyMarkState;
    return app->propertyMarks;
}

// The application's service, made on first request unless it was dropped.
Service* ServiceOf(AppStruct* app) {
    hostdb::PropertyMarkState* state = StateOf(AppOf(app));
    if (!state || state->dropped) return nullptr;
    if (!state->object) state->object = new Service(HostDefaultPropertyMarkGroups(AppOf(app)));
    return state->object;
}

} // namespace propertymarks

IUnknown* AppGetServiceObject(AppStruct* app) {
    return static_cast<IPropertyMarks*>(propertymarks::ServiceOf(app));
}

std::vector<HostPropertyMarkGroup> HostDefaultPropertyMarkGroups(AppStruct* app) {
    app = propertymarks::AppOf(app);
    const LONG doubleLine = app ? RegenMethodGetBaseID(app, RegenMethodFromName(app, "KVW25DblLine")) : 0;
    return {
        {"Pen", 1, 0, {{"Color", 1}, {"Style", 2}, {"Width", 3}}},
        {"Layer", 2, 0, {{"Layer", 5}}},
        {"Brush", 3, 0, {{"Style", 6}, {"Color", 7}}},
        {"Text", 4, 0, {{"Height", 15}, {"Style", 58}}},
        {"Object", 5, 0, {{"%s", doubleLine + 1}}},
    };
}

void HostSetPropertyMarkGroups(AppStruct* app, const std::vector<HostPropertyMarkGroup>& groups) {
    if (propertymarks::Service* s = propertymarks::ServiceOf(app)) s->Groups() = groups;
}

std::vector<HostPropertyMarkGroup> HostPropertyMarkGroups(AppStruct* app) {
    propertymarks::Service* s = propertymarks::ServiceOf(app);
    return s ? s->Groups() : std::vector<HostPropertyMarkGroup>{};
}

void HostSetPropertyMarkInterfaces(AppStruct* app, bool marks, bool markAll) {
    if (propertymarks::Service* s = propertymarks::ServiceOf(app)) s->SetInterfaces(marks, markAll);
}

void HostSetPropertyMarkService(AppStruct* app, bool present) {
    app = propertymarks::AppOf(app);
    hostdb::PropertyMarkState* state = propertymarks::StateOf(app);
    if (!state) return;
    if (state->object) state->object->Release();
    state->object = nullptr;
    state->dropped = !present;
}

std::vector<std::string> HostTakePropertyMarkWrites(AppStruct* app) {
    propertymarks::Service* s = propertymarks::ServiceOf(app);
    return s ? s->TakeWrites() : std::vector<std::string>{};
}
