// The call checks in front of the members (callcheck.h): the target, the objects given and the values
// given, each from the member's type information.
#include "callcheck.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace gxauto {

namespace {

// What a parameter's declared type asks of its argument.
enum class ArgKind { Other, Text, Number, Integer, Boolean, Object, Variant };

struct ArgRule {
    ArgKind kind = ArgKind::Other;
    std::string name; // as a description names the argument
    int index = 0;    // the parameter's position among all of the function's (what a named argument gives)
};

struct MemberRule {
    std::string name;
    bool put = false;
    std::vector<ArgRule> args; // the visible parameters in source order (no lcid, no retval)
};

// The ranges of the drawing's fields that a number given by name goes into: a layer's order is a
// 16-bit field; a width or margin put is not negative (a method's width argument may be: a mirrored
// text).
struct FieldRange {
    const char* name;
    double low, high;
    bool putsOnly;
};
constexpr FieldRange kFieldRanges[] = {
    {"ZOrder", 0, 65535, false},           {"Width", 0, kLargestNumber, true},
    {"LeftMargin", 0, kLargestNumber, true}, {"RightMargin", 0, kLargestNumber, true},
    {"TopMargin", 0, kLargestNumber, true},  {"BottomMargin", 0, kLargestNumber, true},
};

// The texts whose length the drawing limits, by the name of their argument; a Name is a table
// entry's name on the objects of the tables, else a graphic's.
constexpr const char* kLimitedTexts[] = {"Name", "Text", "Tag", "Prompt", "Default", "Description"};

ArgKind Resolve(ITypeInfo* info, const TYPEDESC& t, int depth) {
    if (depth > 8) return ArgKind::Other;
    switch (t.vt) {
    case VT_PTR:
        if (!t.lptdesc) return ArgKind::Other;
        return Resolve(info, *t.lptdesc, depth + 1);
    case VT_BSTR:
        return ArgKind::Text;
    case VT_R4:
    case VT_R8:
        return ArgKind::Number;
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_INT:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UINT:
        return ArgKind::Integer;
    case VT_BOOL:
        return ArgKind::Boolean;
    case VT_VARIANT:
        return ArgKind::Variant;
    case VT_DISPATCH:
    case VT_UNKNOWN:
        return ArgKind::Object;
    case VT_USERDEFINED: {
        ITypeInfo* ref = nullptr;
        if (FAILED(info->GetRefTypeInfo(t.hreftype, &ref)) || !ref) return ArgKind::Other;
        TYPEATTR* attr = nullptr;
        ArgKind kind = ArgKind::Other;
        if (SUCCEEDED(ref->GetTypeAttr(&attr)) && attr) {
            switch (attr->typekind) {
            case TKIND_ALIAS:
                kind = Resolve(ref, attr->tdescAlias, depth + 1);
                break;
            case TKIND_ENUM:
                kind = ArgKind::Integer;
                break;
            case TKIND_INTERFACE:
            case TKIND_DISPATCH:
            case TKIND_COCLASS:
                kind = ArgKind::Object;
                break;
            default:
                break;
            }
            ref->ReleaseTypeAttr(attr);
        }
        ref->Release();
        return kind;
    }
    default:
        return ArgKind::Other;
    }
}

// A file name or path: refused by the file-name reading of its member, which says what no file name
// can hold.
bool IsFileName(const std::string& name) {
    std::string lower;
    for (char c : name)
        lower += char(std::tolower(static_cast<unsigned char>(c)));
    const auto endsWith = [&](const char* tail) {
        const size_t n = std::strlen(tail);
        return lower.size() >= n && lower.compare(lower.size() - n, n, tail) == 0;
    };
    return endsWith("filename") || endsWith("path");
}

std::string Narrow(BSTR text) {
    return text ? AnsiText(text).str() : std::string();
}

// The function of `info` (or of the interfaces it derives from) that a call with `flags` reaches.
bool FindRule(ITypeInfo* info, DISPID id, WORD flags, MemberRule& rule, int depth = 0) {
    TYPEATTR* attr = nullptr;
    if (depth > 4 || FAILED(info->GetTypeAttr(&attr)) || !attr) return false;
    const WORD count = attr->cFuncs;
    const WORD bases = attr->cImplTypes;
    info->ReleaseTypeAttr(attr);
    const bool put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
    for (UINT i = 0; i < count; ++i) {
        FUNCDESC* f = nullptr;
        if (FAILED(info->GetFuncDesc(i, &f)) || !f) continue;
        const bool isPut = f->invkind == INVOKE_PROPERTYPUT || f->invkind == INVOKE_PROPERTYPUTREF;
        const bool reached = f->memid == id && isPut == put &&
                             (put || (f->invkind == INVOKE_FUNC && (flags & DISPATCH_METHOD)) ||
                              (f->invkind == INVOKE_PROPERTYGET && (flags & DISPATCH_PROPERTYGET)));
        if (!reached) {
            info->ReleaseFuncDesc(f);
            continue;
        }
        std::vector<BSTR> names(size_t(f->cParams) + 1, nullptr);
        UINT named = 0;
        info->GetNames(f->memid, names.data(), UINT(names.size()), &named);
        rule.name = Narrow(names[0]);
        rule.put = put;
        for (SHORT p = 0; p < f->cParams; ++p) {
            const ELEMDESC& e = f->lprgelemdescParam[p];
            if (e.paramdesc.wParamFlags & (PARAMFLAG_FLCID | PARAMFLAG_FRETVAL)) continue;
            ArgRule a;
            a.index = p;
            a.kind = Resolve(info, e.tdesc, 0);
            a.name = UINT(p) + 1 < named ? Narrow(names[size_t(p) + 1]) : std::string();
            rule.args.push_back(a);
        }
        // A put's value is named by the property.
        if (put && !rule.args.empty()) rule.args.back().name = rule.name;
        for (BSTR n : names)
            SysFreeString(n);
        info->ReleaseFuncDesc(f);
        return true;
    }
    for (UINT b = 0; b < bases; ++b) {
        HREFTYPE ref = 0;
        ITypeInfo* base = nullptr;
        if (FAILED(info->GetRefTypeOfImplType(b, &ref)) || FAILED(info->GetRefTypeInfo(ref, &base)) || !base)
            continue;
        const bool found = FindRule(base, id, flags, rule, depth + 1);
        base->Release();
        if (found) return true;
    }
    return false;
}

struct GuidLess {
    bool operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }
};

// The rules found so far, per interface, member and kind of call (a put or not); a member the type
// information does not know is kept as null.
struct RuleCache {
    std::mutex mutex;
    std::map<std::tuple<GUID, DISPID, bool>, std::unique_ptr<MemberRule>,
             bool (*)(const std::tuple<GUID, DISPID, bool>&, const std::tuple<GUID, DISPID, bool>&)>
        rules{[](const std::tuple<GUID, DISPID, bool>& a, const std::tuple<GUID, DISPID, bool>& b) {
            const int c = std::memcmp(&std::get<0>(a), &std::get<0>(b), sizeof(GUID));
            if (c != 0) return c < 0;
            return std::tie(std::get<1>(a), std::get<2>(a)) < std::tie(std::get<1>(b), std::get<2>(b));
        }};
};

const MemberRule* RuleOf(REFIID iid, ITypeInfo* info, DISPID id, WORD flags) {
    static RuleCache* cache = new RuleCache;
    const bool put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
    // A get and a method share a rule: the dispatcher takes either bit for either kind.
    const auto key = std::make_tuple(iid, id, put);
    std::lock_guard lock(cache->mutex);
    auto it = cache->rules.find(key);
    if (it == cache->rules.end()) {
        auto rule = std::make_unique<MemberRule>();
        if (!FindRule(info, id, flags, *rule)) rule.reset();
        it = cache->rules.emplace(key, std::move(rule)).first;
    }
    return it->second.get();
}

// The failure of a check as Invoke answers it, from the error object the report left.
HRESULT Answer(HRESULT hr, EXCEPINFO* excep, UINT* argErr, UINT index) {
    if (argErr) *argErr = index;
    if (!excep) return hr;
    std::memset(excep, 0, sizeof(EXCEPINFO));
    excep->scode = hr;
    IErrorInfo* error = nullptr;
    GetErrorInfo(0, &error);
    if (error) {
        error->GetSource(&excep->bstrSource);
        error->GetDescription(&excep->bstrDescription);
        error->Release();
    }
    return DISP_E_EXCEPTION;
}

HRESULT Refused(CGxTarget*, const std::string& detail) {
    return Said(Err_Report_InvalidArg(CLSID_XDrawing, __LINE__, __FILE__), detail);
}

std::string Shown(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// The check of one argument; S_OK when the drawing can take it.
HRESULT CheckArgument(CGxTarget* self, DrawingStruct* drawing, const ArgRule& rule, bool put, const VARIANT* given) {
    const VARIANT* v = given->vt == (VT_BYREF | VT_VARIANT) && given->pvarVal ? given->pvarVal : given;
    const std::string& name = rule.name;
    // Objects: of the same drawing, and still there.
    if (rule.kind == ArgKind::Object || rule.kind == ArgKind::Variant) {
        IUnknown* unk = nullptr;
        if (v->vt == VT_DISPATCH || v->vt == VT_UNKNOWN) unk = v->punkVal;
        if (v->vt == (VT_BYREF | VT_DISPATCH) || v->vt == (VT_BYREF | VT_UNKNOWN))
            unk = v->ppunkVal ? *v->ppunkVal : nullptr;
        if (unk) {
            if (auto* target = dynamic_cast<CGxTarget*>(unk)) {
                if (FAILED(target->TargetHeld()))
                    return Refused(self, name + " is an object that no longer exists.");
                DrawingStruct* its = target->TargetDrawing();
                if (drawing && its && its != drawing && !target->GivenAsValue())
                    return Refused(self, name + " is an object of another drawing.");
            }
            return S_OK;
        }
    }
    // Texts: no NUL anywhere; within the drawing's lengths where they go into a drawing.
    if ((rule.kind == ArgKind::Text || rule.kind == ArgKind::Variant) && v->vt == VT_BSTR) {
        const BSTR text = v->bstrVal;
        const UINT length = SysStringLen(text);
        if (IsFileName(name)) return S_OK;
        for (UINT i = 0; i < length; ++i)
            if (text[i] == 0)
                return Refused(self, name + " holds U+0000 at character " + std::to_string(i + 1) +
                                         ", which no text or name can hold.");
        if (!drawing || rule.kind != ArgKind::Text) return S_OK;
        for (const char* limited : kLimitedTexts) {
            if (lstrcmpiA(limited, name.c_str()) != 0) continue;
            const size_t limit = std::strcmp(limited, "Name") == 0 && self->NamesTableEntries() ? kTableNameLimit
                                                                                                : kTextLimit;
            if (length > limit)
                return Refused(self, name + " has " + std::to_string(length) + " characters; the drawing holds " +
                                         std::to_string(limit) + " at most.");
        }
        return S_OK;
    }
    if (!drawing) return S_OK;
    // Numbers: finite and within the drawing's range, and within the field they go into.
    double number = 0;
    bool isNumber = true;
    switch (v->vt) {
    case VT_R8:
        number = v->dblVal;
        break;
    case VT_R4:
        number = v->fltVal;
        break;
    case VT_I4:
        number = v->lVal;
        break;
    case VT_I2:
        number = v->iVal;
        break;
    default:
        isNumber = false;
    }
    if (!isNumber || (rule.kind != ArgKind::Number && rule.kind != ArgKind::Integer && rule.kind != ArgKind::Variant))
        return S_OK;
    if (!std::isfinite(number)) return Refused(self, name + " is no finite number (" + Shown(number) + ").");
    if (std::fabs(number) > kLargestNumber)
        return Refused(self, name + " is " + Shown(number) + "; the drawing holds numbers up to " +
                                 Shown(kLargestNumber) + " in size.");
    for (const FieldRange& range : kFieldRanges)
        if ((put || !range.putsOnly) && lstrcmpiA(range.name, name.c_str()) == 0 &&
            (number < range.low || number > range.high))
            return Refused(self, name + " is " + Shown(number) + "; it takes " + Shown(range.low) + " to " +
                                     Shown(range.high) + ".");
    return S_OK;
}

} // namespace

HRESULT CheckCall(CGxTarget* self, REFIID iid, ITypeInfo* info, DISPID id, WORD flags, DISPPARAMS* params,
                  EXCEPINFO* excep, UINT* argErr) {
    if (!self) return S_OK;
    SetErrorInfo(0, nullptr);
    if (const HRESULT gone = self->TargetHeld(); FAILED(gone)) return Answer(gone, excep, nullptr, 0);
    if (!params || !params->cArgs || !info) return S_OK;
    if (params->cNamedArgs > params->cArgs || !params->rgvarg ||
        (params->cNamedArgs && !params->rgdispidNamedArgs))
        return S_OK; // the dispatcher answers what is wrong with them
    const MemberRule* rule = RuleOf(iid, info, id, flags);
    if (!rule) return S_OK;
    DrawingStruct* drawing = self->TargetDrawing();
    const UINT named = params->cNamedArgs;
    const UINT positional = params->cArgs - named;
    const size_t count = rule->args.size();
    for (UINT k = 0; k < params->cArgs; ++k) {
        // rgvarg: the named ones first (a put's value named DISPID_PROPERTYPUT), then the positional
        // ones in reverse order.
        size_t param = count;
        if (k < named) {
            const DISPID n = params->rgdispidNamedArgs[k];
            if (n == DISPID_PROPERTYPUT && rule->put && count)
                param = count - 1;
            else
                for (size_t a = 0; a < count; ++a)
                    if (rule->args[a].index == n) param = a;
        } else {
            param = size_t(positional - 1 - (k - named));
        }
        if (param >= count) continue;
        const HRESULT hr = CheckArgument(self, drawing, rule->args[param], rule->put, &params->rgvarg[k]);
        if (FAILED(hr)) return Answer(hr, excep, argErr, k);
    }
    return S_OK;
}

} // namespace gxauto
