// Helpers of the IGES library tests: parameter sequences written as compact text ("102,3,0,7,9":
// integers plain, reals with a point or exponent, strings as nH...), fed through the reader's side
// of the parameter protocol and taken back through the writer's side.
#pragma once

#include "entityimpl.h"

#include <afx.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace igestest {

using IgesLib::CIgesEntityImpl;

// One parameter value, owned.
struct Value {
    VARIANT v;
    Value() { VariantInit(&v); }
    explicit Value(int i) {
        VariantInit(&v);
        v.vt = VT_INT;
        v.intVal = i;
    }
    explicit Value(double d) {
        VariantInit(&v);
        v.vt = VT_R8;
        v.dblVal = d;
    }
    explicit Value(const std::string& s) {
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = IgesLib::AnsiToBstr(s.c_str(), static_cast<int>(s.size()));
    }
    Value(const Value& o) {
        VariantInit(&v);
        VariantCopy(&v, &o.v);
    }
    Value& operator=(const Value& o) {
        if (this != &o) VariantCopy(&v, &o.v);
        return *this;
    }
    ~Value() { VariantClear(&v); }
};

inline std::string Format(const VARIANT& v) {
    char buffer[64];
    switch (v.vt) {
    case VT_INT:
        return std::to_string(v.intVal);
    case VT_R8: {
        std::snprintf(buffer, sizeof buffer, "%.15g", v.dblVal);
        std::string s = buffer;
        if (s.find_first_of(".en") == std::string::npos) s += '.';
        return s;
    }
    case VT_BSTR: {
        CString a = IgesLib::BstrToAnsi(v.bstrVal);
        return std::to_string(a.GetLength()) + "H" + a.GetString();
    }
    case VT_EMPTY:
        return "<empty>";
    default:
        return "<vt " + std::to_string(v.vt) + ">";
    }
}

// Splits "a,b,c" at commas (strings may not hold commas here).
inline std::vector<Value> Parse(const std::string& text) {
    std::vector<Value> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        std::string t = text.substr(start, end - start);
        size_t h = t.find('H');
        if (h != std::string::npos && h > 0 && t.find_first_not_of("0123456789") == h)
            out.emplace_back(t.substr(h + 1));
        else if (t.find_first_of(".eE") != std::string::npos)
            out.emplace_back(std::strtod(t.c_str(), nullptr));
        else
            out.emplace_back(std::atoi(t.c_str()));
        start = end + 1;
    }
    return out;
}

// The writer's side: every value NextParameter yields, joined with commas.
inline std::string Walk(CIgesEntityImpl* e) {
    std::string out;
    VARIANT v;
    VariantInit(&v);
    e->ResetParameters();
    for (int guard = 0; guard < 100000; ++guard) {
        e->NextParameter(v);
        if (v.vt == VT_EMPTY) break;
        if (!out.empty()) out += ',';
        out += Format(v);
        e->AdvanceParameter();
    }
    VariantClear(&v);
    return out;
}

// The own-parameter count the entity reports once the walk has passed its own parameters.
inline INT_PTR OwnCount(CIgesEntityImpl* e) {
    Walk(e);
    return e->m_nOwnCount;
}

using Resolver = std::function<CIgesEntityImpl*(int)>;

// The reader's side: hands each value in turn, with the number of values after it as the limit;
// a refused pointer value asks the resolver for the entity (as the reader does with its table).
// Stops at a refused value. Answers the number of values handed in.
inline size_t Feed(CIgesEntityImpl* e, const std::vector<Value>& values, const Resolver& resolve = {}) {
    e->ResetParameters();
    for (size_t i = 0; i < values.size(); ++i) {
        const VARIANT& v = values[i].v;
        const INT_PTR remaining = static_cast<INT_PTR>(values.size() - i - 1);
        if (!e->PutParameter(v, remaining)) {
            if (e->WasRefused()) return i;
            int p;
            if (IgesLib::VariantToInt(v, p) && p != 0 && resolve) {
                e->SetPending(resolve(p));
                e->PutParameter(v, remaining);
            }
        }
        e->AdvanceParameter();
    }
    return values.size();
}

inline size_t Feed(CIgesEntityImpl* e, const std::string& text, const Resolver& resolve = {}) {
    return Feed(e, Parse(text), resolve);
}

// A resolver over entities with DE numbers given to them.
struct Directory {
    std::map<int, CIgesEntityImpl*> byDE;
    void Put(int de, CIgesEntityImpl* e) {
        byDE[de] = e;
        e->m_nDENumber = de;
    }
    Resolver Resolve() {
        return [this](int de) -> CIgesEntityImpl* {
            auto it = byDE.find(de);
            return it == byDE.end() ? nullptr : it->second;
        };
    }
};

// Whether running `f` fails with the library's invalid-argument failure.
template <class F>
bool FailsInvalid(F&& f) {
    try {
        f();
    } catch (CInvalidArgException* e) {
        e->Delete();
        return true;
    }
    return false;
}

// Owns a free-standing entity as a table slot would (without counting as a reference), and destroys
// it at the end of the test unless something still holds it.
struct Owned {
    CIgesEntityImpl* e;
    explicit Owned(CIgesEntityImpl* entity) : e(entity) { ++e->m_nOwnerSlots; }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() {
        --e->m_nOwnerSlots;
        CIgesEntityImpl::DeleteIfOrphan(e);
    }
    CIgesEntityImpl* operator->() const { return e; }
    CIgesEntityImpl* get() const { return e; }
};

} // namespace igestest
