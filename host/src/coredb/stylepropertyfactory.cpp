// The application's style-property factory and the property objects it makes: a dispatch collection
// of a style's properties whose items read the style's values and hand puts to the style's editor
// through notification 30 of the factory's notify manager.
#include "records.h"

#include <coredb/categorystyles.h>
#include <coredb/drawings.h>
#include <coredb/graphicprops.h>
#include <notifymanager.h>
#include <stylepropertyfactory.h>

#include <gxole.h>
#include <gxunknown.h>
#include <oleauto.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace stylefactory {

class PropertyObject;

// What the factory of one application keeps between its uses: the drawing and notify manager the
// next objects are made for, and the objects it holds until operation 13.
struct State {
    // Not owned and possibly closed since it was set, so it goes through LiveDrawing before each
    // use.
    DrawingStruct* drawing = nullptr;
    CNotifyManager* manager = nullptr;
    // Each entry carries one reference, separate from the one given to the caller of CreateObject.
    std::vector<PropertyObject*> held;
};

// Entries appear on first use through operator[], so an application seen for the first time starts
// with no drawing, no manager and nothing held.
std::map<AppStruct*, State>& States() {
    static auto* states = new std::map<AppStruct*, State>;
    return *states;
}

// Looks for the address among the application's drawings without ever dereferencing `d`, so a
// pointer to a closed drawing may be passed. The application is checked first because the walk
// needs a live one.
bool LiveDrawing(AppStruct* app, DrawingStruct* d) {
    if (!d || !app || !hostdb::IsLiveApp(app)) return false;
    HostPosition cookie = 0;
    for (DrawingStruct* each = AppDrawingFirst(app, &cookie); each; each = AppDrawingNext(app, &cookie))
        if (each == d) return true;
    return false;
}

// A dispatch interface whose members are known by name only (no type information).
template <class Base>
class NamedDispatch : public Base {
public:
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info) *info = nullptr;
        return E_NOTIMPL;
    }
    // Only the first name is a member; further ones would be argument names, which are unknown
    // here. With count 2 the call returns DISP_E_UNKNOWNNAME even when ids[0] was found.
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        if (!names || !ids) return E_POINTER;
        HRESULT hr = S_OK;
        for (UINT i = 0; i < count; ++i) {
            ids[i] = DISPID_UNKNOWN;
            if (i == 0) ids[0] = Find(names[0]);
            if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
    }

protected:
    struct Member {
        const char16_t* name;
        DISPID id;
    };
    // The ids listed here must match the ones the class's Invoke handles.
    virtual const std::vector<Member>& Members() const = 0;

private:
    DISPID Find(const OLECHAR* name) const {
        if (!name) return DISPID_UNKNOWN;
        for (const Member& m : Members()) {
            const char16_t* a = m.name;
            const OLECHAR* b = name;
            // Folds only A to Z; other characters must match exactly.
            auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
            // Cannot run past the end of `name`: its terminating zero differs from the nonzero *a
            // and stops the loop.
            while (*a && lower(*a) == lower(*b)) {
                ++a;
                ++b;
            }
            // Both strings must have ended, so "Val" does not match "Value", nor "Values".
            if (!*a && !*b) return m.id;
        }
        return DISPID_UNKNOWN;
    }
};

// One property of the style.
class PropertyItem final : public NamedDispatch<gx::ole::SingleInterface<IDispatch, IID_IDispatch>> {
public:
    PropertyItem(PropertyObject* owner, LONG id, std::string name, WORD type)
        : m_owner(owner), m_id(id), m_name(std::move(name)), m_type(type) {}
    // Afterwards reading or putting Value gives E_UNEXPECTED, while name, id and type still answer
    // from the item's own copies.
    void Detach() { m_owner = nullptr; }

    STDMETHODIMP Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                        UINT* argErr) override;

protected:
    const std::vector<Member>& Members() const override {
        static const std::vector<Member> members = {{u"Value", DISPID_VALUE}, {u"Name", 1},        {u"ID", 2},
                                                    {u"Type", 3},           {u"Category", 4},     {u"CategoryName", 5},
                                                    {u"Flags", 6},          {u"ReadOnly", 7}};
        return members;
    }

private:
    // Private, so an item goes away only through its last Release.
    ~PropertyItem() override = default;
    PropertyObject* m_owner; // not counted: the object detaches its items when it goes
    LONG m_id;
    std::string m_name;
    WORD m_type;
};

// The properties of one style.
class PropertyObject final
    : public NamedDispatch<gx::ole::SingleInterface<IPropertyComposite, IID_IPropertyComposite>> {
public:
    // Takes the list of properties once; later changes to the style's set of properties do not
    // show in this object, though values are read afresh. A style without a property graphic gives
    // an empty collection.
    PropertyObject(AppStruct* app, DrawingStruct* d, LONG key, CNotifyManager* manager)
        : m_app(app), m_drawing(d), m_key(key), m_manager(manager) {
        GraphicStruct* props = hostdb::StylePropertiesGraphic(d, key);
        const int count = props ? GraphicPropertyCount(props) : 0;
        std::vector<LONG> ids(size_t(count > 0 ? count : 0));
        // Items are made for the number of ids the map call returns, not for the count asked for
        // before.
        const int n = ids.empty() ? 0 : GraphicPropertyMap(props, ids.data(), int(ids.size()));
        for (int i = 0; i < n; ++i) {
            // Starts empty, so an item gets an empty name if none is written.
            char name[256] = "";
            GraphicPropertyName(props, ids[size_t(i)], name, sizeof name);
            m_items.push_back(new PropertyItem(this, ids[size_t(i)], name, GraphicPropertyType(props, ids[size_t(i)], 1)));
        }
    }
    // The factory let go: puts no longer reach the manager.
    void Orphan() {
        m_manager = nullptr;
        // A null manager alone would make PutValue change the style directly, so letting go needs
        // its own mark.
        m_orphaned = true;
    }

    // IDispatch too: the collection is read by name.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        // The base answers for the one interface it is given, so a request for IDispatch is turned
        // into one for IPropertyComposite, which derives from it.
        return IsEqualIID(riid, IID_IDispatch) ? NamedDispatch::QueryInterface(IID_IPropertyComposite, ppv)
                                               : NamedDispatch::QueryInterface(riid, ppv);
    }
    // Both outputs get the number of items; the other two arguments are left unwritten.
    STDMETHODIMP GetContext(LONG* count, LONG*, LONG* limit, LONG*) override {
        if (!count || !limit) return E_POINTER;
        *count = *limit = LONG(m_items.size());
        return S_OK;
    }
    // The index is zero-based, and the caller receives a reference of its own to release.
    STDMETHODIMP GetItem(LONG index, IDispatch** item) override {
        if (!item) return E_POINTER;
        *item = nullptr;
        if (index < 0 || size_t(index) >= m_items.size()) return E_INVALIDARG;
        *item = m_items[size_t(index)];
        (*item)->AddRef();
        return S_OK;
    }
    // Serves two members: Count as 1 and Item as the default member, which takes one index.
    STDMETHODIMP Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                        UINT* argErr) override {
        if (!(flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD))) return DISP_E_MEMBERNOTFOUND;
        const UINT argc = params ? params->cArgs : 0;
        if (member == 1) {
            if (argc) return DISP_E_BADPARAMCOUNT;
            if (result) {
                VariantInit(result);
                result->vt = VT_I4;
                result->lVal = LONG(m_items.size());
            }
            return S_OK;
        }
        if (member != DISPID_VALUE) return DISP_E_MEMBERNOTFOUND;
        if (argc != 1) return DISP_E_BADPARAMCOUNT;
        VARIANT index;
        VariantInit(&index);
        // Converts other numeric types and numeric strings too, so an index of "2" works. The
        // converted variant holds a plain integer and needs no clearing.
        if (FAILED(VariantChangeType(&index, &params->rgvarg[0], 0, VT_I4))) {
            if (argErr) *argErr = 0;
            return DISP_E_TYPEMISMATCH;
        }
        IDispatch* item = nullptr;
        const HRESULT hr = GetItem(index.lVal, &item);
        if (FAILED(hr)) return DISP_E_BADINDEX;
        if (result) {
            VariantInit(result);
            result->vt = VT_DISPATCH;
            // The reference GetItem added passes to the result; with no result it has to be
            // released here.
            result->pdispVal = item;
        } else {
            item->Release();
        }
        return S_OK;
    }

    // The value of a property of the style, into *out.
    HRESULT GetValue(LONG id, VARIANT* out) {
        // A client may keep the object after its drawing has closed, so this is checked at each
        // read.
        if (!LiveDrawing(m_app, m_drawing)) return E_UNEXPECTED;
        return DrawingGetStyleProperty(m_drawing, m_key, id, out, 1, 1, 0) ? S_OK : E_FAIL;
    }
    // A put of a property's value: notification 30 for the style's editor, or, without a manager,
    // the style's own change.
    HRESULT PutValue(LONG id, const VARIANT& value) {
        if (m_orphaned || !LiveDrawing(m_app, m_drawing)) return E_UNEXPECTED;
        if (!m_manager) return DrawingSetStyleProperty(m_drawing, m_key, id, &value, 1, 1) ? S_OK : DISP_E_TYPEMISMATCH;
        // Only a manager that still exists: the drawing's or the application's.
        if (m_manager != DrawingGetNotifyManager(m_drawing) && m_manager != AppGetNotifyManager(m_app))
            return E_UNEXPECTED;
        IPropertyComposite* self = this;
        AddRef(); // a listener may let the object go while it is told
        VARIANT copy;
        VariantInit(&copy);
        // Listeners get the address of this copy, so what they write there never reaches the
        // caller's value and is dropped after the notification.
        VariantCopy(&copy, &value);
        VARIANT args[5];
        for (VARIANT& a : args)
            VariantInit(&a);
        // Listeners find the arguments by position: this object, the drawing, the style key, the
        // property id and the value. None of the five owns what it points to, so the array is not
        // cleared; the AddRef above covers the object pointer.
        args[0].vt = VT_UNKNOWN;
        args[0].punkVal = self;
        args[1].vt = VT_BYREF;
        args[1].byref = m_drawing;
        args[2].vt = VT_I4;
        args[2].lVal = m_key;
        args[3].vt = VT_I4;
        args[3].lVal = id;
        args[4].vt = VT_BYREF | VT_VARIANT;
        args[4].pvarVal = &copy;
        // The outcome is not examined: S_OK means the listeners were told, not that the style
        // changed.
        m_manager->Notify(kStylePropertyChangeCode, 5, args);
        VariantClear(&copy);
        Release();
        return S_OK;
    }

protected:
    const std::vector<Member>& Members() const override {
        static const std::vector<Member> members = {{u"Item", DISPID_VALUE}, {u"Count", 1}};
        return members;
    }

private:
    ~PropertyObject() override {
        for (PropertyItem* item : m_items) {
            // Clients may still hold items, so each loses its back pointer before the object's
            // reference is given up; otherwise a later Invoke would reach a destroyed owner.
            item->Detach();
            item->Release();
        }
    }

    AppStruct* m_app;
    DrawingStruct* m_drawing;
    // Category in the high word, style id in the low word, as CreateObject packs them.
    LONG m_key;
    CNotifyManager* m_manager;
    bool m_orphaned = false;
    std::vector<PropertyItem*> m_items; // one reference each
};

STDMETHODIMP PropertyItem::Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                  EXCEPINFO*, UINT* argErr) {
    const UINT argc = params ? params->cArgs : 0;
    // Puts are handled first and apply to Value alone; a put to any other member is reported as
    // not found.
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        if (member != DISPID_VALUE) return DISP_E_MEMBERNOTFOUND;
        if (argc != 1) return DISP_E_BADPARAMCOUNT;
        if (!m_owner) return E_UNEXPECTED;
        VARIANT value;
        VariantInit(&value);
        // A by-reference argument stands for what it points to.
        if (FAILED(VariantCopyInd(&value, &params->rgvarg[0]))) {
            if (argErr) *argErr = 0;
            return DISP_E_TYPEMISMATCH;
        }
        const HRESULT hr = m_owner->PutValue(m_id, value);
        VariantClear(&value);
        return hr;
    }
    if (!(flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD))) return DISP_E_MEMBERNOTFOUND;
    if (argc) return DISP_E_BADPARAMCOUNT;
    VARIANT out;
    VariantInit(&out);
    switch (member) {
    case DISPID_VALUE: {
        if (!m_owner) return E_UNEXPECTED;
        const HRESULT hr = m_owner->GetValue(m_id, &out);
        if (FAILED(hr)) return hr;
        break;
    }
    case 1:
        out.vt = VT_BSTR;
        out.bstrVal = gx::BstrFromAnsi(m_name);
        break;
    case 2:
        out.vt = VT_I4;
        out.lVal = m_id;
        break;
    case 3:
        out.vt = VT_I2;
        // The type is unsigned but travels as a signed 16-bit number, so one above 32767 arrives
        // negative with the same bits.
        out.iVal = SHORT(m_type);
        break;
    case 4:
        out.vt = VT_I4;
        // This and the next three members are fixed answers, the same for every property.
        out.lVal = -1;
        break;
    case 5:
        out.vt = VT_BSTR;
        out.bstrVal = SysAllocStringLen(nullptr, 0);
        // Allocates a string of length zero instead of returning a null one.
        break;
    case 6:
        out.vt = VT_I4;
        out.lVal = 0;
        break;
    case 7:
        out.vt = VT_BOOL;
        out.boolVal = VARIANT_FALSE;
        break;
    default: return DISP_E_MEMBERNOTFOUND;
    }
    // The plain copy hands over ownership of any string or object in `out`, so it is cleared only
    // when nobody takes it.
    if (result)
        *result = out;
    else
        VariantClear(&out);
    return S_OK;
}

// The factory: one object per request, over the application's state.
class Factory final : public gx::ole::SingleInterface<IStylePropertyFactory, IID_IStylePropertyFactory> {
public:
    // The factory keeps nothing but the application, so several factories of one application share
    // the same drawing, manager and held objects.
    explicit Factory(AppStruct* app) : m_app(app) {}

    // The unused methods keep the places of the interface's table, so they must stay in this order
    // among the others.
    STDMETHODIMP Unused4() override { return E_NOTIMPL; }
    STDMETHODIMP Unused5() override { return E_NOTIMPL; }
    STDMETHODIMP Unused6() override { return E_NOTIMPL; }
    STDMETHODIMP Unused7() override { return E_NOTIMPL; }
    STDMETHODIMP SetProperty(LONG id, VARIANT* value, LONG) override {
        if (id != kStyleFactoryDrawing || !value) return E_INVALIDARG;
        DrawingStruct* d = nullptr;
        // The drawing comes either as a pointer or as a 32-bit handle; any other type leaves null,
        // which LiveDrawing refuses.
        if (value->vt & VT_BYREF)
            d = static_cast<DrawingStruct*>(value->byref);
        else if (value->vt == VT_UI4 || value->vt == VT_I4)
            d = static_cast<DrawingStruct*>(I4ToHostHandle(value->lVal));
        if (!LiveDrawing(m_app, d)) return E_INVALIDARG;
        States()[m_app].drawing = d;
        return S_OK;
    }
    STDMETHODIMP Unused9() override { return E_NOTIMPL; }
    STDMETHODIMP Unused10() override { return E_NOTIMPL; }
    STDMETHODIMP Unused11() override { return E_NOTIMPL; }
    STDMETHODIMP SetNotifyManager(VARIANT* manager) override {
        if (!manager) return E_POINTER;
        // An empty variant removes the manager, and objects made from then on change the style
        // directly. Those made earlier keep the manager they were given.
        if (manager->vt == VT_EMPTY) {
            States()[m_app].manager = nullptr;
            return S_OK;
        }
        if (!(manager->vt & VT_BYREF)) return E_INVALIDARG;
        // Only stored here; PutValue compares it with the managers in place before calling it.
        States()[m_app].manager = static_cast<CNotifyManager*>(manager->byref);
        return S_OK;
    }
    STDMETHODIMP ReleaseObject(IUnknown* object) override {
        if (!object) return S_FALSE;
        IUnknown* identity = nullptr;
        if (FAILED(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)))) return S_FALSE;
        // Only the address is needed for the comparison, and the caller's own reference keeps the
        // object alive meanwhile.
        identity->Release();
        std::vector<PropertyObject*>& held = States()[m_app].held;
        for (auto it = held.begin(); it != held.end(); ++it) {
            // COM gives an object a single IUnknown pointer, so comparing these works whichever
            // interface the caller passed.
            if (static_cast<IUnknown*>(static_cast<IPropertyComposite*>(*it)) != identity) continue;
            PropertyObject* found = *it;
            // Taken off the list before the release, which may destroy the object. The erase
            // invalidates the iterator, hence the saved pointer and the return without looping on.
            held.erase(it);
            found->Orphan();
            found->Release();
            return S_OK;
        }
        return S_FALSE;
    }
    STDMETHODIMP Unused14() override { return E_NOTIMPL; }
    STDMETHODIMP Unused15() override { return E_NOTIMPL; }
    // Needs a drawing set through SetProperty beforehand, and gives each new object the manager
    // current at this moment.
    STDMETHODIMP CreateObject(LONG category, LONG styleId, IUnknown** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        State& state = States()[m_app];
        if (!LiveDrawing(m_app, state.drawing)) return E_UNEXPECTED;
        // Category 2 with style 5 gives 0x00020005. Higher bits are cut off, so a style id of
        // 0x10000 becomes 0 and is refused below.
        const LONG key = LONG((DWORD(category & 0xFFFF) << 16) | DWORD(styleId & 0xFFFF));
        if (!LOWORD(DWORD(key)) || !hostdb::StylePropertiesGraphic(state.drawing, key)) return E_INVALIDARG;
        auto* made = new PropertyObject(m_app, state.drawing, key, state.manager);
        // The object starts with one reference, which the caller gets; this second one belongs to
        // the held list.
        made->AddRef();
        state.held.push_back(made);
        *object = static_cast<IPropertyComposite*>(made);
        return S_OK;
    }

private:
    ~Factory() override = default;
    AppStruct* m_app;
};

} // namespace stylefactory

namespace hostdb {

// Makes a new factory on each call, whose first reference goes to the caller.
HRESULT QueryStylePropertyFactory(AppStruct* app, void** out) {
    if (!out) return E_POINTER;
    *out = static_cast<IStylePropertyFactory*>(new stylefactory::Factory(app));
    return S_OK;
}

void ResetStylePropertyFactories() {
    // The states are moved out first, so whatever a Release sets off finds an empty map, not one
    // being walked. The clear is needed because a moved-from map is not guaranteed to be empty.
    auto states = std::move(stylefactory::States());
    stylefactory::States().clear();
    for (auto& [app, state] : states)
        for (stylefactory::PropertyObject* object : state.held) {
            // Objects that clients still hold live on, but refuse further puts.
            object->Orphan();
            object->Release();
        }
}

} // namespace hostdb
