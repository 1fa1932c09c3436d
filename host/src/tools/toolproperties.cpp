// The properties of a command as its command object hands them out: while the command's tool runs,
// its edit fields (names, kinds and texts as the runner read them; a value set from a text reaches
// the tool as a changed field); otherwise the tool's named properties. Also the kind of a command's
// family and the host type of a property.
#include "commandtable.h"
#include "tools/unknownenum.h"

#include "coredb/records.h"

#include <gxole.h>
#include <hostcommands.h>
#include <hosttools.h>

namespace toolproperties {

// Builds the property collection of a command and answers questions about single properties.
// GetCommandProperties finds the command, makes one object for each field or named property, and
// gives them to a Properties collection that owns them. The choice between the two sorts is made
// once, by whether the runner is running that command. The objects keep only ids and positions, so
// each read goes back to the runner or to the hostdb tool functions. A FieldProperty therefore
// fails from the moment its command stops running. Index wraps a position as VT_I4, the form in
// which a name or id is asked for by position.
VARIANT Index(LONG i) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = i;
    return v;
}

// The running tool's field of a command, by position; null when the command's tool no longer runs.
const HostToolRunner::FieldState* FieldOf(LONG commandId, size_t index) {
    // Both tests are repeated on each call, because the runner may have ended the command or
    // changed its number of fields since the property was made. The pointer leads into the
    // runner's own list, so callers read it at once and don't keep it.
    const HostToolRunner& runner = HostToolRunner::Instance();
    if (runner.RunningCommand() != commandId || index >= runner.Fields().size()) return nullptr;
    return &runner.Fields()[index];
}

// A field of the running tool.
class FieldProperty final : public gx::ole::SingleInterface<IHostToolProperty, IID_IHostToolProperty> {
public:
    FieldProperty(LONG commandId, size_t index) : m_command(commandId), m_index(index) {}
#define GX_HIDDEN_SLOT(n) \
    STDMETHODIMP _slot##n() override { return E_NOTIMPL; }
    // The number is the method's place in the vtable. IUnknown takes 0 to 2, so these start at 3,
    // and GetId is 10, GetName 12, GetAvailable 14, GetValue 17 and SetValue 18.
    GX_HIDDEN_SLOT(3) GX_HIDDEN_SLOT(4) GX_HIDDEN_SLOT(5) GX_HIDDEN_SLOT(6) GX_HIDDEN_SLOT(7) GX_HIDDEN_SLOT(8)
    GX_HIDDEN_SLOT(9)
    STDMETHODIMP GetId(LONG* id) override {
        if (!id) return E_POINTER;
        const HostToolRunner::FieldState* f = FieldOf(m_command, m_index);
        *id = f ? f->id : 0;
        // A field that is gone gives id 0 with E_FAIL, so a caller must test the result before
        // trusting the id, as Properties::Item does.
        return f ? S_OK : E_FAIL;
    }
    GX_HIDDEN_SLOT(11)
    STDMETHODIMP GetName(BSTR* name) override {
        if (!name) return E_POINTER;
        *name = nullptr;
        const HostToolRunner::FieldState* f = FieldOf(m_command, m_index);
        if (!f) return E_FAIL;
        *name = gx::BstrFromAnsi(f->name);
        // The string now belongs to the caller, who frees it with SysFreeString.
        return *name ? S_OK : E_OUTOFMEMORY;
    }
    GX_HIDDEN_SLOT(13)
    STDMETHODIMP GetAvailable(VARIANT_BOOL* available) override {
        if (!available) return E_POINTER;
        const HostToolRunner::FieldState* f = FieldOf(m_command, m_index);
        *available = f ? VARIANT_TRUE : VARIANT_FALSE;
        return f ? S_OK : E_FAIL;
    }
    GX_HIDDEN_SLOT(15) GX_HIDDEN_SLOT(16)
    STDMETHODIMP GetValue(LONG, VARIANT* value) override {
        if (!value) return E_POINTER;
        VariantInit(value);
        const HostToolRunner::FieldState* f = FieldOf(m_command, m_index);
        // The value was initialised first, so a failing call leaves VT_EMPTY, which the caller can
        // clear as usual.
        if (!f) return E_FAIL;
        value->vt = VT_BSTR;
        value->bstrVal = gx::BstrFromAnsi(f->text);
        return value->bstrVal ? S_OK : E_OUTOFMEMORY;
    }
    STDMETHODIMP SetValue(LONG, VARIANT* value) override {
        if (!value || !FieldOf(m_command, m_index)) return E_FAIL;
        VARIANT text;
        VariantInit(&text);
        // The conversion goes into a variant of its own, which leaves the caller's value as it was
        // and lets numbers through: VT_I4 5 becomes the text "5".
        if (FAILED(VariantChangeType(&text, value, 0, VT_BSTR))) return E_INVALIDARG;
        // A null BSTR is a valid empty string in COM, hence the replacement before the conversion
        // to ANSI.
        const std::string s = gx::WideToAnsi(text.bstrVal ? text.bstrVal : u"");
        VariantClear(&text);
        // The runner's Field counts from 1 while m_index counts from 0, so the first field, index
        // 0, is set as field 1.
        return HostToolRunner::Instance().Field(int(m_index) + 1, s) ? S_OK : E_FAIL;
    }

private:
    // Private, so the object can't be put on the stack or deleted from outside; its life is ruled
    // by its reference count.
    ~FieldProperty() override = default;
    LONG m_command;
    size_t m_index;
};

// A named property of a tool (family, tool, position).
class NamedProperty final : public gx::ole::SingleInterface<IHostToolProperty, IID_IHostToolProperty> {
public:
    // The app is kept as a bare pointer with no reference, so the property must not be used after
    // the app has ended.
    NamedProperty(AppStruct* app, LONG family, LONG tool, LONG index)
        : m_app(app), m_family(family), m_tool(tool), m_index(index) {}
    GX_HIDDEN_SLOT(3) GX_HIDDEN_SLOT(4) GX_HIDDEN_SLOT(5) GX_HIDDEN_SLOT(6) GX_HIDDEN_SLOT(7) GX_HIDDEN_SLOT(8)
    GX_HIDDEN_SLOT(9)
    STDMETHODIMP GetId(LONG* id) override {
        VARIANT i = Index(m_index);
        return hostdb::GetToolPropertyId(m_app, m_family, m_tool, &i, id);
    }
    GX_HIDDEN_SLOT(11)
    STDMETHODIMP GetName(BSTR* name) override {
        VARIANT i = Index(m_index);
        return hostdb::GetToolPropertyName(m_app, m_family, m_tool, &i, name);
    }
    GX_HIDDEN_SLOT(13)
    // Available unless it is read-only (flag 4).
    STDMETHODIMP GetAvailable(VARIANT_BOOL* available) override {
        if (!available) return E_POINTER;
        LONG flags = 0;
        VARIANT name;
        VariantInit(&name);
        const HRESULT hr = Name(name);
        // Flags are asked for by name, so the position is turned into a name first. Only the bit 4
        // counts: flags 6 (4 + 2) make the property unavailable, flags 3 leave it available.
        if (SUCCEEDED(hr)) hostdb::GetToolPropertyFlags(m_app, m_family, m_tool, &name, &flags);
        VariantClear(&name);
        *available = SUCCEEDED(hr) && !(flags & 0x4) ? VARIANT_TRUE : VARIANT_FALSE;
        return hr;
    }
    GX_HIDDEN_SLOT(15) GX_HIDDEN_SLOT(16)
    STDMETHODIMP GetValue(LONG, VARIANT* value) override {
        if (!value) return E_POINTER;
        VariantInit(value);
        VARIANT name;
        VariantInit(&name);
        HRESULT hr = Name(name);
        if (SUCCEEDED(hr)) hr = hostdb::GetToolPropertyValue(m_app, m_family, m_tool, &name, value);
        // This frees the BSTR that Name put there; if Name failed, the variant is still VT_EMPTY
        // and clearing it does nothing.
        VariantClear(&name);
        return hr;
    }
    // The text is taken as the kind of value the property holds (a text for an empty one).
    STDMETHODIMP SetValue(LONG, VARIANT* value) override {
        if (!value) return E_INVALIDARG;
        VARIANT name, old, typed;
        VariantInit(&name);
        VariantInit(&old);
        VariantInit(&typed);
        HRESULT hr = Name(name);
        if (SUCCEEDED(hr)) hr = hostdb::GetToolPropertyValue(m_app, m_family, m_tool, &name, &old);
        // The old value is read only for its type. With an old VT_R8, the text "3" is stored as
        // the double 3.0, while "abc" fails here and the property keeps its value. VT_EMPTY could
        // not hold a text, so VT_BSTR takes its place.
        if (SUCCEEDED(hr)) hr = VariantChangeType(&typed, value, 0, old.vt == VT_EMPTY ? VARTYPE(VT_BSTR) : old.vt);
        if (SUCCEEDED(hr)) hr = hostdb::SetToolPropertyValue(m_app, m_family, m_tool, &name, &typed);
        // All three variants were initialised before the first step that can fail, so they can be
        // cleared whichever step ended the chain.
        VariantClear(&name);
        VariantClear(&old);
        VariantClear(&typed);
        return hr;
    }

private:
    ~NamedProperty() override = default;
    // On success the variant owns the string and the caller's VariantClear frees it. On failure
    // the variant isn't touched, so the caller must have initialised it.
    HRESULT Name(VARIANT& name) {
        VARIANT i = Index(m_index);
        BSTR text = nullptr;
        const HRESULT hr = hostdb::GetToolPropertyName(m_app, m_family, m_tool, &i, &text);
        if (FAILED(hr)) return hr;
        name.vt = VT_BSTR;
        name.bstrVal = text;
        return S_OK;
    }
    AppStruct* m_app;
    LONG m_family, m_tool, m_index;
};

// The properties of a command, a snapshot.
class Properties final : public gx::ole::SingleInterface<IHostToolProperties, IID_IHostToolProperties> {
public:
    // Takes over the caller's reference to each item without adding one; the destructor gives them
    // back, so the caller must not release them.
    explicit Properties(std::vector<IHostToolProperty*> items) : m_items(std::move(items)) {}
    GX_HIDDEN_SLOT(3) GX_HIDDEN_SLOT(4) GX_HIDDEN_SLOT(5) GX_HIDDEN_SLOT(6) GX_HIDDEN_SLOT(7) GX_HIDDEN_SLOT(8)
    STDMETHODIMP Item(VARIANT key, IHostToolProperty** property) override {
        if (!property) return E_POINTER;
        *property = nullptr;
        IHostToolProperty* found = nullptr;
        // The variant's type decides what the number means: VT_I4 2 is the third item, VT_UI4 2 is
        // the item whose id is 2.
        if (key.vt == VT_I4) {
            if (key.lVal >= 0 && size_t(key.lVal) < m_items.size()) found = m_items[size_t(key.lVal)];
        } else if (key.vt == VT_UI4) {
            for (IHostToolProperty* p : m_items) {
                LONG id = 0;
                // An item that can't tell its id is passed over, and the first of several equal
                // ids wins.
                if (SUCCEEDED(p->GetId(&id)) && ULONG(id) == key.ulVal) {
                    found = p;
                    break;
                }
            }
        }
        // Keys of other types, such as a VT_BSTR name, end here too.
        if (!found) return E_INVALIDARG;
        // The caller gets a reference of its own, so the property can outlive the collection.
        found->AddRef();
        *property = found;
        return S_OK;
    }
    GX_HIDDEN_SLOT(10)
    STDMETHODIMP Enum(IUnknown** enumerator) override {
        // The enumerator adds its own references to the items, so it stays usable after the
        // collection is released.
        if (!enumerator) return E_POINTER;
        *enumerator = new hosttools::UnknownEnum(std::vector<IUnknown*>(m_items.begin(), m_items.end()));
        return S_OK;
    }
#undef GX_HIDDEN_SLOT

private:
    ~Properties() override {
        for (IHostToolProperty* p : m_items)
            p->Release();
    }
    std::vector<IHostToolProperty*> m_items;
};

// The host type of a value: 1 a number, 2 anything else.
SHORT TypeOfValue(const VARIANT& v) {
    // VT_BOOL, VT_DATE, VT_CY and VT_EMPTY are not listed and so count as 2, like a text.
    switch (v.vt) {
    case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_UI1: case VT_UI2: case VT_UI4: case VT_INT: case VT_UINT:
        return 1;
    default:
        return 2;
    }
}

} // namespace toolproperties

namespace hostdb {

HRESULT GetCommandProperties(AppStruct* app, LONG id, IHostToolProperties** properties) {
    if (!properties) return E_POINTER;
    *properties = nullptr;
    HostCommandInfo info;
    if (!app || !HostFindCommand(app, id, &info)) return E_INVALIDARG;
    std::vector<IHostToolProperty*> items;
    const HostToolRunner& runner = HostToolRunner::Instance();
    if (runner.RunningCommand() == id) {
        // The position in the collection is also the position in the runner's list, which FieldOf
        // relies on.
        for (size_t i = 0; i < runner.Fields().size(); ++i)
            items.push_back(new toolproperties::FieldProperty(id, i));
    } else {
        // With a count of 0 the loop adds nothing, and the caller gets an empty collection with
        // S_OK rather than an error.
        LONG count = 0;
        GetToolPropertyCount(app, info.family, info.tool, &count);
        for (LONG i = 0; i < count; ++i)
            items.push_back(new toolproperties::NamedProperty(app, info.family, info.tool, i));
    }
    *properties = new toolproperties::Properties(std::move(items));
    return S_OK;
}

// The kind belongs to the tool's family, so the command id is first resolved to family and tool;
// an unknown command leaves 0 in the result.
HRESULT GetCommandKind(AppStruct* app, LONG id, LONG* kind) {
    if (!kind) return E_POINTER;
    *kind = 0;
    HostCommandInfo info;
    if (!app || !HostFindCommand(app, id, &info)) return E_INVALIDARG;
    return GetToolInt(app, info.family, info.tool, 11, kind);
}

HRESULT GetToolPropertyType(AppStruct* app, LONG family, LONG tool, const VARIANT* index, SHORT* type) {
    if (!type) return E_POINTER;
    *type = 0;
    if (!app || !index) return E_INVALIDARG;
    LONG base = 0;
    if (FAILED(GetToolInt(app, family, 0, 1, &base))) return E_INVALIDARG;
    // A command's id is its family's base plus the tool's number: base 100 and tool 3 give 103,
    // which can be compared with the running command.
    const LONG id = base + tool;
    const HostToolRunner& runner = HostToolRunner::Instance();
    if (runner.RunningCommand() == id) {
        for (size_t i = 0; i < runner.Fields().size(); ++i) {
            const HostToolRunner::FieldState& f = runner.Fields()[i];
            // Keys are read as in Properties::Item: VT_I4 for a position, VT_UI4 for an id.
            if ((index->vt == VT_I4 && index->lVal == LONG(i)) || (index->vt == VT_UI4 && index->ulVal == ULONG(f.id))) {
                *type = SHORT(f.type);
                return S_OK;
            }
        }
        // While the tool runs only its fields count; a key that matches none is not tried on the
        // named properties.
        return E_INVALIDARG;
    }
    // A named property: by the name of its position.
    BSTR text = nullptr;
    HRESULT hr = GetToolPropertyName(app, family, tool, index, &text);
    if (FAILED(hr)) return hr;
    VARIANT name, value;
    VariantInit(&name);
    VariantInit(&value);
    name.vt = VT_BSTR;
    // The variant takes over the string, so the VariantClear after the read frees it whether or
    // not the read succeeded.
    name.bstrVal = text;
    hr = GetToolPropertyValue(app, family, tool, &name, &value);
    VariantClear(&name);
    if (FAILED(hr)) return hr;
    *type = toolproperties::TypeOfValue(value);
    VariantClear(&value);
    return S_OK;
}

} // namespace hostdb
