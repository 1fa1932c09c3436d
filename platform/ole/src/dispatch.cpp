// The dispatcher: ITypeInfo::Invoke and GetIDsOfNames over the type information, calling the
// generated invokers registered for the interface that declares each function; and calls by name.
//
// Arguments come in reverse order (rgvarg[cArgs-1] is the first), named ones first. Each visible
// parameter (all but [lcid] and [retval]) gets its argument converted to the declared type into
// storage of the dispatcher; by-reference storage is written back to the caller after a successful
// call, never after a failed one.
#include "typelib.h"

#include "gxdispatch.h"
#include "gxole.h"
#include "gxwin.h"
#include "objbase.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace gx::ole {

namespace {

using namespace gx::ole::tlb;

struct GuidLess {
    bool operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }
};

struct Invokers {
    std::mutex mutex;
    // Per interface, the equal tables of every binary that registered one; the first answers.
    std::map<GUID, std::vector<const InvokerTable*>, GuidLess> byIid;
};

Invokers& I() {
    static Invokers* i = new Invokers;
    return *i;
}

// What a declared type means to the dispatcher.
enum class Kind { Variant, Scalar, Interface, Array, Other };
struct VType {
    Kind kind = Kind::Other;
    VARTYPE vt = VT_EMPTY; // the scalar type, VT_UNKNOWN or VT_DISPATCH, VT_ARRAY | element
    GUID iid = GUID_NULL;  // interfaces
};
struct PType {
    VType value;
    bool byref = false; // a pointer to the value
};

VType ResolveValue(const Library& l, uint32_t index, int depth);

PType Resolve(const Library& l, uint32_t index) {
    const TypeDesc& d = l.typeDescs[index];
    if ((d.vt & VT_TYPEMASK) == VT_PTR) {
        const TypeDesc& inner = l.typeDescs[d.inner];
        const VType v = ResolveValue(l, d.inner, 0);
        // IFoo* is the interface by value; a pointer to anything else is by reference.
        if (v.kind == Kind::Interface && (inner.vt & VT_TYPEMASK) == VT_USERDEFINED) return {v, false};
        if ((inner.vt & VT_TYPEMASK) == VT_PTR) {
            const PType p = Resolve(l, d.inner);
            if (!p.byref) return {p.value, true};
            return {VType{}, true};
        }
        return {v, true};
    }
    return {ResolveValue(l, index, 0), false};
}

VType ResolveValue(const Library& l, uint32_t index, int depth) {
    const TypeDesc& d = l.typeDescs[index];
    const VARTYPE vt = d.vt & VT_TYPEMASK;
    switch (vt) {
    case VT_VARIANT:
        return {Kind::Variant, VT_VARIANT, GUID_NULL};
    case VT_UNKNOWN:
        return {Kind::Interface, VT_UNKNOWN, IID_IUnknown};
    case VT_DISPATCH:
        return {Kind::Interface, VT_DISPATCH, IID_IDispatch};
    case VT_SAFEARRAY: {
        const VType e = ResolveValue(l, d.inner, depth + 1);
        return {Kind::Array, VARTYPE(VT_ARRAY | (e.kind == Kind::Other ? VARTYPE(VT_VARIANT) : e.vt)),
                GUID_NULL};
    }
    case VT_PTR:
        return {};
    case VT_USERDEFINED: {
        if (d.ref & kImportBit) {
            const Import& im = l.imports[d.ref & ~kImportBit];
            if (im.kind == TKIND_ENUM) return {Kind::Scalar, VT_I4, GUID_NULL};
            const bool disp =
                im.kind == TKIND_DISPATCH || (im.flags & (TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE));
            return {Kind::Interface, VARTYPE(disp ? VT_DISPATCH : VT_UNKNOWN), im.guid};
        }
        const Type& t = l.types[d.ref];
        if (t.kind == TKIND_ENUM) return {Kind::Scalar, VT_I4, GUID_NULL};
        if (t.kind == TKIND_ALIAS) return depth < 8 ? ResolveValue(l, t.alias, depth + 1) : VType{};
        if (t.kind == TKIND_INTERFACE || t.kind == TKIND_DISPATCH) {
            const bool disp = t.kind == TKIND_DISPATCH || (t.flags & TYPEFLAG_FDUAL);
            return {Kind::Interface, VARTYPE(disp ? VT_DISPATCH : VT_UNKNOWN), t.guid};
        }
        return {};
    }
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_BSTR:
    case VT_BOOL:
    case VT_ERROR:
        return {Kind::Scalar, vt, GUID_NULL};
    default:
        return {};
    }
}

bool IsMissing(const VARIANT* v) {
    return v->vt == VT_ERROR && v->scode == DISP_E_PARAMNOTFOUND;
}

// Converts an argument to a scalar type into `out` (initialised), reading through by-reference.
HRESULT ToScalar(const VARIANT* arg, VARTYPE vt, VARIANT& out) {
    if (arg->vt == vt) return VariantCopy(&out, arg);
    if (arg->vt == (VT_BYREF | VT_VARIANT) && arg->pvarVal && arg->pvarVal->vt == vt)
        return VariantCopy(&out, arg->pvarVal);
    VARIANT plain;
    VariantInit(&plain);
    HRESULT hr = VariantCopyInd(&plain, arg);
    if (SUCCEEDED(hr) && plain.vt == (VT_BYREF | VT_VARIANT)) hr = DISP_E_TYPEMISMATCH;
    if (SUCCEEDED(hr)) hr = VariantChangeType(&out, &plain, 0, vt);
    VariantClear(&plain);
    return hr;
}

// An interface argument, null allowed, queried for the declared interface; `out` holds a reference.
HRESULT ToInterface(const VARIANT* arg, const VType& t, VARIANT& out) {
    const VARIANT* v = arg->vt == (VT_BYREF | VT_VARIANT) && arg->pvarVal ? arg->pvarVal : arg;
    IUnknown* unk = nullptr;
    switch (v->vt) {
    case VT_DISPATCH:
    case VT_UNKNOWN:
        unk = v->punkVal;
        break;
    case VT_BYREF | VT_DISPATCH:
    case VT_BYREF | VT_UNKNOWN:
        unk = v->ppunkVal ? *v->ppunkVal : nullptr;
        break;
    case VT_EMPTY:
    case VT_NULL:
        break;
    default:
        return DISP_E_TYPEMISMATCH;
    }
    out.vt = t.vt;
    out.punkVal = nullptr;
    if (!unk) return S_OK;
    if (IsEqualIID(t.iid, IID_IUnknown)) {
        unk->AddRef();
        out.punkVal = unk;
        return S_OK;
    }
    void* p = nullptr;
    if (FAILED(unk->QueryInterface(t.iid, &p)) || !p) return DISP_E_TYPEMISMATCH;
    out.punkVal = static_cast<IUnknown*>(p);
    return S_OK;
}

HRESULT ToArray(const VARIANT* arg, const VType& t, VARIANT& out) {
    const VARIANT* v = arg->vt == (VT_BYREF | VT_VARIANT) && arg->pvarVal ? arg->pvarVal : arg;
    SAFEARRAY* a = nullptr;
    if (v->vt & VT_ARRAY)
        a = (v->vt & VT_BYREF) ? (v->pparray ? *v->pparray : nullptr) : v->parray;
    else
        return DISP_E_TYPEMISMATCH;
    const VARTYPE elem = VARTYPE(v->vt & VT_TYPEMASK);
    if (elem != (t.vt & VT_TYPEMASK)) return DISP_E_TYPEMISMATCH;
    out.vt = t.vt;
    return a ? SafeArrayCopy(a, &out.parray) : S_OK;
}

// Converts an argument to the value of a declared type.
HRESULT ToValue(const VARIANT* arg, const VType& t, VARIANT& out) {
    switch (t.kind) {
    case Kind::Scalar:
        return ToScalar(arg, t.vt, out);
    case Kind::Interface:
        return ToInterface(arg, t, out);
    case Kind::Array:
        return ToArray(arg, t, out);
    case Kind::Variant:
        return VariantCopyInd(&out, arg);
    default:
        return DISP_E_BADVARTYPE;
    }
}

// The address of a VARIANT's value, which every union member shares.
void* ValueAddress(VARIANT& v) {
    return &v.llVal;
}

// Writes `value` (a VARIANT of the declared type) back through a by-reference argument of another
// type, when the value fits there.
void CopyBack(VARIANT* arg, const VARIANT& value) {
    if (arg->vt == (VT_BYREF | VT_VARIANT)) {
        if (!arg->pvarVal) return;
        VARIANT copy;
        VariantInit(&copy);
        if (SUCCEEDED(VariantCopy(&copy, &value))) {
            VariantClear(arg->pvarVal);
            *arg->pvarVal = copy;
        }
        return;
    }
    if (!(arg->vt & VT_BYREF) || !arg->byref) return;
    const VARTYPE target = VARTYPE(arg->vt & ~VT_BYREF);
    VARIANT converted;
    VariantInit(&converted);
    if (FAILED(VariantChangeType(&converted, &value, 0, target))) return;
    if (target == VT_BSTR) {
        SysFreeString(*arg->pbstrVal);
        *arg->pbstrVal = converted.bstrVal;
        return;
    }
    if (const size_t n = gx::VariantScalarSize(target)) std::memcpy(arg->byref, ValueAddress(converted), n);
    VariantClear(&converted);
}

struct Slot {
    VARIANT* arg = nullptr; // the caller's argument; null when not supplied
    UINT argIndex = 0;      // its index in rgvarg
};

const InvokerTable* Lookup(REFIID iid) {
    Invokers& inv = I();
    std::lock_guard lock(inv.mutex);
    auto it = inv.byIid.find(iid);
    return it == inv.byIid.end() || it->second.empty() ? nullptr : it->second.front();
}

// The type that declares a function (its index among the library's functions).
const Type* DeclaringType(const Library& l, uint32_t func) {
    for (const Type& t : l.types)
        if (func >= t.firstFunc && func < t.firstFunc + t.funcCount) return &t;
    return nullptr;
}

} // namespace

namespace {

// The call of one member: its arguments checked and converted, the invoker called and the result and
// the by-reference arguments handed back; a failure of the member with its exception.
HRESULT InvokeMember(ITypeInfo* info, void* instance, MEMBERID memid, WORD flags, DISPPARAMS* params,
                     VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) {
    if (!instance || !params || params->cNamedArgs > params->cArgs) return E_INVALIDARG;
    if (params->cArgs && !params->rgvarg) return E_INVALIDARG;
    if (params->cNamedArgs && !params->rgdispidNamedArgs) return E_INVALIDARG;
    uint32_t typeIndex = 0;
    bool dispatchView = false;
    const std::vector<uint32_t>* funcs = nullptr;
    const Library* lp = LibraryOf(info, &typeIndex, &dispatchView, &funcs);
    if (!lp) return E_INVALIDARG;
    const Library& l = *lp;
    const Type& viewType = l.types[typeIndex];
    if (viewType.kind == TKIND_DISPATCH) return E_NOTIMPL; // a pure dispinterface has no vtable to call

    // The function: PUT takes the put, else the putref (and the other way round); both get bits the
    // propget, else the method.
    auto find = [&](uint16_t kind) -> int64_t {
        for (uint32_t f : *funcs)
            if (l.funcs[f].memid == memid && l.funcs[f].invkind == kind) return f;
        return -1;
    };
    int64_t chosen = -1;
    if (flags & DISPATCH_PROPERTYPUT) {
        chosen = find(INVOKE_PROPERTYPUT);
        if (chosen < 0) chosen = find(INVOKE_PROPERTYPUTREF);
    } else if (flags & DISPATCH_PROPERTYPUTREF) {
        chosen = find(INVOKE_PROPERTYPUTREF);
        if (chosen < 0) chosen = find(INVOKE_PROPERTYPUT);
    } else {
        if (flags & DISPATCH_PROPERTYGET) chosen = find(INVOKE_PROPERTYGET);
        if (chosen < 0 && (flags & DISPATCH_METHOD)) chosen = find(INVOKE_FUNC);
    }
    if (chosen < 0) return DISP_E_MEMBERNOTFOUND;
    const Func& f = l.funcs[size_t(chosen)];
    const bool isPut = f.invkind == INVOKE_PROPERTYPUT || f.invkind == INVOKE_PROPERTYPUTREF;

    // The invoker of the declaring interface, made with this very library.
    const Type* declaring = DeclaringType(l, uint32_t(chosen));
    const InvokerTable* table = declaring ? Lookup(declaring->guid) : nullptr;
    if (!table) return E_NOTIMPL;
    if (table->fingerprint != l.fingerprint) {
        std::fprintf(stderr,
                     "dispatch: the type library and the invokers of %s were generated apart; refused\n",
                     gx::WideToAnsi(l.Text(declaring->name)).c_str());
        return E_UNEXPECTED;
    }
    if (f.slot < table->firstSlot || f.slot >= table->firstSlot + table->count) return E_NOTIMPL;
    const Invoker invoker = table->invokers[f.slot - table->firstSlot];

    // Visible parameters and the arguments that reach them.
    std::vector<uint32_t> visible;
    int retval = -1;
    for (uint32_t i = 0; i < f.paramCount; ++i) {
        const uint16_t pf = l.params[f.firstParam + i].flags;
        if (pf & PARAMFLAG_FRETVAL)
            retval = int(i);
        else if (!(pf & PARAMFLAG_FLCID))
            visible.push_back(i);
    }
    const bool vararg = int16_t(f.optCount) == -1;
    std::vector<Slot> slots(visible.size());
    const UINT named = params->cNamedArgs;
    UINT positional = params->cArgs - named;
    for (UINT k = 0; k < named; ++k) {
        const DISPID id = params->rgdispidNamedArgs[k];
        const size_t settable = visible.size() - (isPut && !visible.empty() ? 1 : 0);
        size_t target;
        if (id == DISPID_PROPERTYPUT && isPut && !visible.empty()) {
            target = visible.size() - 1;
        } else if (id >= 0 && size_t(id) < settable) {
            target = size_t(id);
        } else {
            if (argErr) *argErr = k;
            return DISP_E_PARAMNOTFOUND;
        }
        slots[target] = {&params->rgvarg[k], k};
    }
    // A put's value is the last positional argument when none is named DISPID_PROPERTYPUT.
    if (isPut && !visible.empty() && !slots.back().arg) {
        if (positional == 0) return DISP_E_BADPARAMCOUNT;
        slots.back() = {&params->rgvarg[named], named};
        --positional;
    }
    const size_t fixed = visible.size() - (isPut ? 1 : 0) - (vararg ? 1 : 0);
    if (positional > fixed && !vararg) return DISP_E_BADPARAMCOUNT;
    for (UINT j = 0; j < positional && j < fixed; ++j) {
        const UINT index = params->cArgs - 1 - j;
        if (slots[j].arg) {
            if (argErr) *argErr = index;
            return DISP_E_PARAMNOTFOUND; // named and positional at once
        }
        slots[j] = {&params->rgvarg[index], index};
    }

    // Storage: args as the invoker reads them, temps for converted values.
    std::vector<VARIANT> args(f.paramCount), temps(f.paramCount);
    for (uint32_t i = 0; i < f.paramCount; ++i) {
        VariantInit(&args[i]);
        VariantInit(&temps[i]);
    }
    struct Back {
        uint32_t param;
        VARIANT* arg;
    };
    std::vector<Back> backs;
    HRESULT hr = S_OK;
    auto cleanup = [&] {
        for (VARIANT& t : temps)
            VariantClear(&t);
    };

    // Vararg: the surplus positional arguments, in source order, into an array of VARIANT.
    if (vararg && !visible.empty()) {
        const size_t count = positional > fixed ? positional - fixed : 0;
        SAFEARRAY* a = SafeArrayCreateVector(VT_VARIANT, 0, ULONG(count));
        if (!a) return E_OUTOFMEMORY;
        for (size_t j = 0; j < count && SUCCEEDED(hr); ++j) {
            LONG at = LONG(j);
            hr = SafeArrayPutElement(a, &at, &params->rgvarg[params->cArgs - 1 - fixed - j]);
        }
        const uint32_t p = visible[visible.size() - 1 - (isPut ? 1 : 0)];
        temps[p].vt = VT_ARRAY | VT_VARIANT;
        temps[p].parray = a;
        args[p] = temps[p];
        if (FAILED(hr)) {
            cleanup();
            return hr;
        }
    }

    for (size_t v = 0; v < visible.size() && SUCCEEDED(hr); ++v) {
        const uint32_t p = visible[v];
        if (vararg && v == visible.size() - 1 - (isPut ? 1 : 0)) continue;
        const Param& param = l.params[f.firstParam + p];
        const PType type = Resolve(l, param.type);
        VARIANT* arg = slots[v].arg;
        // A VARIANT parameter that is not optional takes the omitted argument as the value passed; one
        // left out is missing as any other.
        const bool requiredVariant = type.value.kind == Kind::Variant && !(param.flags & PARAMFLAG_FOPT);
        const bool missing = !arg || (IsMissing(arg) && !requiredVariant);
        if (missing) {
            // Only an optional parameter may be left out: an optional VARIANT gets the omitted
            // argument, one with a default its default; a required one, VARIANT or not, fails.
            if (type.value.kind == Kind::Variant && (param.flags & PARAMFLAG_FOPT)) {
                temps[p].vt = VT_ERROR;
                temps[p].scode = DISP_E_PARAMNOTFOUND;
                if (type.byref) {
                    args[p].vt = VT_BYREF | VT_VARIANT;
                    args[p].pvarVal = &temps[p];
                } else {
                    args[p] = temps[p];
                }
                continue;
            }
            if (param.flags & PARAMFLAG_FHASDEFAULT) {
                VARIANT def;
                ParamDefault(l, param, def);
                hr = type.value.kind == Kind::Other ? DISP_E_BADVARTYPE : ToValue(&def, type.value, temps[p]);
                VariantClear(&def);
                if (FAILED(hr)) break;
                if (type.byref) {
                    args[p].vt = VARTYPE(VT_BYREF | temps[p].vt);
                    args[p].byref = ValueAddress(temps[p]);
                } else {
                    args[p] = temps[p];
                }
                continue;
            }
            hr = DISP_E_PARAMNOTOPTIONAL;
            if (arg && argErr) *argErr = slots[v].argIndex;
            break;
        }
        if (!type.byref) {
            if (type.value.kind == Kind::Variant) {
                args[p] = *arg; // shallow: the callee must not keep it
                continue;
            }
            hr = ToValue(arg, type.value, temps[p]);
            if (FAILED(hr)) {
                if (argErr) *argErr = slots[v].argIndex;
                break;
            }
            args[p] = temps[p];
            continue;
        }
        if (type.value.kind == Kind::Variant) {
            // The caller's own VARIANT (the one a by-reference VARIANT points at).
            args[p].vt = VT_BYREF | VT_VARIANT;
            args[p].pvarVal = arg->vt == (VT_BYREF | VT_VARIANT) && arg->pvarVal ? arg->pvarVal : arg;
            continue;
        }
        if (type.value.kind == Kind::Other) {
            hr = DISP_E_BADVARTYPE;
            break;
        }
        // Exactly the declared type by reference: its pointer as it is.
        const VARTYPE declared = type.value.vt;
        if (arg->vt == (VT_BYREF | declared)) {
            args[p].vt = arg->vt;
            args[p].byref = arg->byref;
            continue;
        }
        hr = ToValue(arg, type.value, temps[p]);
        if (FAILED(hr)) {
            if (argErr) *argErr = slots[v].argIndex;
            break;
        }
        args[p].vt = VARTYPE(VT_BYREF | temps[p].vt);
        args[p].byref = ValueAddress(temps[p]);
        backs.push_back({p, arg});
    }
    if (FAILED(hr)) {
        cleanup();
        return hr;
    }
    for (uint32_t i = 0; i < f.paramCount; ++i) {
        const Param& param = l.params[f.firstParam + i];
        if (param.flags & PARAMFLAG_FLCID) {
            args[i].vt = VT_I4;
            args[i].lVal = 0;
        }
    }
    VType retType;
    if (retval >= 0) {
        const PType t = Resolve(l, l.params[f.firstParam + uint32_t(retval)].type);
        retType = t.value;
        VARIANT& r = temps[size_t(retval)];
        if (retType.kind == Kind::Variant) {
            args[size_t(retval)].vt = VT_BYREF | VT_VARIANT;
            args[size_t(retval)].pvarVal = &r;
        } else {
            r.vt = retType.vt;
            args[size_t(retval)].vt = VARTYPE(VT_BYREF | retType.vt);
            args[size_t(retval)].byref = ValueAddress(r);
        }
    }

    hr = invoker(instance, args.data());

    if (SUCCEEDED(hr)) {
        for (const Back& b : backs)
            CopyBack(b.arg, temps[b.param]);
        if (retval >= 0 && result) {
            VariantClear(result);
            *result = temps[size_t(retval)];
            VariantInit(&temps[size_t(retval)]);
        }
        cleanup();
        return hr;
    }
    cleanup();
    if (!excepInfo) {
        // Leave the error object for a caller that reads it itself.
        return hr;
    }
    std::memset(excepInfo, 0, sizeof(EXCEPINFO));
    excepInfo->scode = hr;
    IErrorInfo* error = nullptr;
    GetErrorInfo(0, &error);
    if (error) {
        ISupportErrorInfo* support = nullptr;
        auto* unk = static_cast<IUnknown*>(instance);
        if (SUCCEEDED(unk->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support))) &&
            support) {
            if (support->InterfaceSupportsErrorInfo(viewType.guid) == S_OK) {
                error->GetSource(&excepInfo->bstrSource);
                error->GetDescription(&excepInfo->bstrDescription);
                error->GetHelpFile(&excepInfo->bstrHelpFile);
                error->GetHelpContext(&excepInfo->dwHelpContext);
            }
            support->Release();
        }
        error->Release();
    }
    return DISP_E_EXCEPTION;
}

} // namespace

HRESULT DispatchInvoke(ITypeInfo* info, void* instance, MEMBERID memid, WORD flags, DISPPARAMS* params,
                       VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) {
    // What a failure tells is its own: nothing is left from an earlier call, and a call that succeeds
    // leaves nothing behind (a member may have met failures on its way to success), unless it answers
    // a success of its interface's own (FACILITY_ITF) that has more to tell: its error object, left
    // for the caller, says what.
    SetErrorInfo(0, nullptr);
    const HRESULT hr = InvokeMember(info, instance, memid, flags, params, result, excepInfo, argErr);
    if (SUCCEEDED(hr) && (hr == S_OK || HRESULT_FACILITY(hr) != FACILITY_ITF)) SetErrorInfo(0, nullptr);
    return hr;
}

bool RegisterInvokers(const InvokerTable* table) {
    if (!table) return false;
    Invokers& inv = I();
    std::lock_guard lock(inv.mutex);
    std::vector<const InvokerTable*>& tables = inv.byIid[table->iid];
    if (!tables.empty() && tables.front()->fingerprint != table->fingerprint) {
        std::fprintf(stderr,
                     "dispatch: two invoker tables of one interface from different type libraries; the "
                     "second is refused\n");
        return false;
    }
    tables.push_back(table);
    return true;
}

void UnregisterInvokers(const InvokerTable* table) {
    if (!table) return;
    Invokers& inv = I();
    std::lock_guard lock(inv.mutex);
    auto it = inv.byIid.find(table->iid);
    if (it == inv.byIid.end()) return;
    std::vector<const InvokerTable*>& tables = it->second;
    for (auto t = tables.begin(); t != tables.end(); ++t)
        if (*t == table) {
            tables.erase(t);
            break;
        }
    if (tables.empty()) inv.byIid.erase(it);
}

const InvokerTable* FindInvokers(REFIID iid) {
    return Lookup(iid);
}

// ---- the argument engine for members without type information ----------------------------------

ArgumentFrame::~ArgumentFrame() {
    for (VARIANT& t : temps_)
        VariantClear(&t);
}

HRESULT ArgumentFrame::Prepare(DISPPARAMS* params, bool isPut, const VARTYPE* types, size_t count, UINT* argErr) {
    if (!params || params->cNamedArgs > params->cArgs) return E_INVALIDARG;
    if ((params->cArgs && !params->rgvarg) || (params->cNamedArgs && !params->rgdispidNamedArgs))
        return E_INVALIDARG;
    args_.assign(count, VARIANT{});
    temps_.assign(count, VARIANT{});
    backs_.clear();
    std::vector<Slot> slots(count);
    const UINT named = params->cNamedArgs;
    UINT positional = params->cArgs - named;
    for (UINT k = 0; k < named; ++k) {
        if (params->rgdispidNamedArgs[k] != DISPID_PROPERTYPUT || !isPut || count == 0) {
            if (argErr) *argErr = k;
            return DISP_E_PARAMNOTFOUND;
        }
        slots.back() = {&params->rgvarg[k], k};
    }
    if (isPut && count && !slots.back().arg) {
        if (positional == 0) return DISP_E_BADPARAMCOUNT;
        slots.back() = {&params->rgvarg[named], named};
        --positional;
    }
    const size_t fixed = count - (isPut && count ? 1 : 0);
    if (positional != fixed) return DISP_E_BADPARAMCOUNT;
    for (UINT j = 0; j < positional; ++j)
        slots[j] = {&params->rgvarg[params->cArgs - 1 - j], params->cArgs - 1 - j};

    for (size_t p = 0; p < count; ++p) {
        const bool byref = (types[p] & VT_BYREF) != 0;
        const VARTYPE vt = VARTYPE(types[p] & ~VT_BYREF);
        VType t;
        t.vt = vt;
        t.kind = vt == VT_VARIANT                         ? Kind::Variant
                 : vt == VT_DISPATCH || vt == VT_UNKNOWN ? Kind::Interface
                                                          : Kind::Scalar;
        t.iid = vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown;
        VARIANT* arg = slots[p].arg;
        if (IsMissing(arg) && t.kind != Kind::Variant) {
            if (argErr) *argErr = slots[p].argIndex;
            return DISP_E_PARAMNOTOPTIONAL;
        }
        if (t.kind == Kind::Variant) {
            if (byref) {
                args_[p].vt = VT_BYREF | VT_VARIANT;
                args_[p].pvarVal = arg->vt == (VT_BYREF | VT_VARIANT) && arg->pvarVal ? arg->pvarVal : arg;
            } else {
                args_[p] = *arg; // shallow: the callee must not keep it
            }
            continue;
        }
        if (byref && arg->vt == (VT_BYREF | vt)) {
            args_[p].vt = arg->vt;
            args_[p].byref = arg->byref;
            continue;
        }
        const HRESULT hr = ToValue(arg, t, temps_[p]);
        if (FAILED(hr)) {
            if (argErr) *argErr = slots[p].argIndex;
            return hr;
        }
        if (byref) {
            args_[p].vt = VARTYPE(VT_BYREF | temps_[p].vt);
            args_[p].byref = ValueAddress(temps_[p]);
            backs_.emplace_back(p, arg);
        } else {
            args_[p] = temps_[p];
        }
    }
    return S_OK;
}

void ArgumentFrame::CopyBack() {
    for (const auto& [p, arg] : backs_)
        gx::ole::CopyBack(arg, temps_[p]);
}

// ---- calls by name --------------------------------------------------------------------------------

DispatchResult::DispatchResult(DispatchResult&& other) noexcept {
    *this = std::move(other);
}

DispatchResult& DispatchResult::operator=(DispatchResult&& other) noexcept {
    if (this != &other) {
        this->~DispatchResult();
        hr = other.hr;
        value = other.value;
        excep = other.excep;
        argErr = other.argErr;
        VariantInit(&other.value);
        std::memset(&other.excep, 0, sizeof(EXCEPINFO));
    }
    return *this;
}

DispatchResult::~DispatchResult() {
    VariantClear(&value);
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrHelpFile);
    std::memset(&excep, 0, sizeof(EXCEPINFO));
}

DispatchResult DispatchCall(IDispatch* object, std::u16string_view name, WORD flags,
                            const std::vector<VARIANT>& args, const std::vector<NamedArg>& named) {
    DispatchResult r;
    VariantInit(&r.value);
    if (!object) {
        r.hr = E_POINTER;
        return r;
    }
    std::vector<std::u16string> texts{std::u16string(name)};
    for (const NamedArg& n : named)
        texts.push_back(n.name);
    std::vector<LPOLESTR> names;
    for (std::u16string& t : texts)
        names.push_back(t.data());
    std::vector<DISPID> ids(names.size());
    r.hr = object->GetIDsOfNames(IID_NULL, names.data(), UINT(names.size()), 0, ids.data());
    if (FAILED(r.hr)) return r;
    const bool put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
    // rgvarg: named first (a put's value named DISPID_PROPERTYPUT), then the positional ones reversed.
    std::vector<VARIANT> rg;
    std::vector<DISPID> namedIds;
    size_t positional = args.size();
    if (put && !args.empty()) {
        rg.push_back(args.back());
        namedIds.push_back(DISPID_PROPERTYPUT);
        --positional;
    }
    for (size_t k = 0; k < named.size(); ++k) {
        rg.push_back(named[k].value);
        namedIds.push_back(ids[k + 1]);
    }
    for (size_t j = positional; j-- > 0;)
        rg.push_back(args[j]);
    DISPPARAMS params{rg.data(), namedIds.data(), UINT(rg.size()), UINT(namedIds.size())};
    r.hr = object->Invoke(ids[0], IID_NULL, 0, flags, &params, &r.value, &r.excep, &r.argErr);
    return r;
}

DispatchResult DispatchGet(IDispatch* object, std::u16string_view name, const std::vector<VARIANT>& args) {
    return DispatchCall(object, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args);
}

DispatchResult DispatchPut(IDispatch* object, std::u16string_view name, const VARIANT& value,
                           const std::vector<VARIANT>& index) {
    std::vector<VARIANT> args = index;
    args.push_back(value);
    return DispatchCall(object, name, DISPATCH_PROPERTYPUT, args);
}

DispatchResult DispatchPutRef(IDispatch* object, std::u16string_view name, const VARIANT& value,
                              const std::vector<VARIANT>& index) {
    std::vector<VARIANT> args = index;
    args.push_back(value);
    return DispatchCall(object, name, DISPATCH_PROPERTYPUTREF, args);
}

} // namespace gx::ole

extern "C" {

HRESULT DispGetIDsOfNames(ITypeInfo* info, OLECHAR** names, UINT count, DISPID* ids) {
    if (!info) return E_INVALIDARG;
    return info->GetIDsOfNames(names, count, ids);
}

HRESULT DispInvoke(void* instance, ITypeInfo* info, DISPID member, WORD flags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) {
    if (!info) return E_INVALIDARG;
    return info->Invoke(instance, member, flags, params, result, excepInfo, argErr);
}

} // extern "C"
