// _gxcom: the script client's core. Objects are made by ProgID through the registry and called by name
// through IDispatch and their type information, as any late-bound client calls them; values cross as
// VARIANTs (see the Python package for the table).
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "hostapp.h"
#include "hostloader.h"
#include "hosttools.h"

#include <gxwin.h>
#include <objbase.h>
#include <ocidl.h>
#include <oleauto.h>
#include <gxerrortext.h>

#include <cstdlib>
#include <map>
#include <set>
#include <cstring>
#include <string>
#include <vector>

namespace py = pybind11;

namespace {

// ---- text ------------------------------------------------------------------------------------------

std::u16string Wide(const std::string& utf8) {
    return gx::Utf8ToWide(utf8);
}

std::string Utf8(const OLECHAR* text, size_t n) {
    // A null pointer counts as empty text whatever n says, so a BSTR that was never filled in can
    // be passed.
    return gx::WideToUtf8(std::u16string_view(text ? text : u"", text ? n : 0));
}

std::string Utf8(BSTR text) {
    // The length comes from the BSTR's own prefix rather than a search for a terminator, so
    // embedded NULs survive and a null BSTR gives an empty string.
    return Utf8(text, SysStringLen(text));
}

// A Python text as UTF-16 code units, and back, lone surrogates kept both ways: a byte of a file name
// that is no UTF-8 travels as U+DC80..U+DCFF, as Python carries it.
std::u16string WideOf(const py::handle& text) {
    // Naming the little-endian codec outright keeps a byte order mark out of the bytes; plain
    // "utf-16" would put one in front of the text.
    const py::object bytes = py::reinterpret_steal<py::object>(
        PyUnicode_AsEncodedString(text.ptr(), "utf-16-le", "surrogatepass"));
    if (!bytes) throw py::error_already_set();
    char* data = nullptr;
    Py_ssize_t size = 0;
    if (PyBytes_AsStringAndSize(bytes.ptr(), &data, &size) != 0) throw py::error_already_set();
    // Two bytes make one code unit, not one character: "A" followed by U+1F600 is 6 bytes and 3
    // units, the second character being a surrogate pair.
    std::u16string wide(size_t(size) / 2, u'\0');
    if (!wide.empty()) std::memcpy(wide.data(), data, wide.size() * 2);
    return wide;
}

py::str StrOf(BSTR text) {
    // Giving the order also means that a leading U+FEFF stays in the text as a character; with 0
    // the decoder would take it as a byte order mark and drop it.
    int order = -1; // little-endian, as the code units are here
    PyObject* s = PyUnicode_DecodeUTF16(reinterpret_cast<const char*>(text ? text : u""),
                                        Py_ssize_t(SysStringLen(text)) * 2, "surrogatepass", &order);
    if (!s) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(s);
}

// ---- failures ----------------------------------------------------------------------------------------

struct ComFailure {
    HRESULT hresult;
    // `what` names the call or step that failed and `description` gives the reason. The exception
    // translator at the end joins them as "what: description", or shows the description alone when
    // `told` is set.
    std::string source, description, what;
    bool told = false; // the description is the object's own
};

// Turns a failed HRESULT into a ComFailure. The details come from the EXCEPINFO when the caller
// has one, otherwise from the thread's error object. The texts are copied into std::strings before
// the throw, so a caller may free the EXCEPINFO's BSTRs during unwinding.
[[noreturn]] void Fail(HRESULT hr, const std::string& what, const EXCEPINFO* excep = nullptr) {
    ComFailure f{hr, {}, {}, what};
    if (excep) {
        // With an EXCEPINFO the call itself answered DISP_E_EXCEPTION, which says little; scode
        // holds the real failure. When scode is 0 the HRESULT of the call stays.
        if (excep->scode) f.hresult = excep->scode;
        f.source = Utf8(excep->bstrSource);
        f.description = Utf8(excep->bstrDescription);
    } else {
        IErrorInfo* info = nullptr;
        // GetErrorInfo hands over the thread's error object and clears it, so these details are
        // not seen again by a later failure.
        if (GetErrorInfo(0, &info) == S_OK && info) {
            BSTR text = nullptr;
            if (SUCCEEDED(info->GetDescription(&text))) f.description = Utf8(text);
            SysFreeString(text);
            // Set back to null because the first string is already freed: if GetSource fails and
            // leaves the pointer alone, the next SysFreeString gets null, which it ignores.
            text = nullptr;
            if (SUCCEEDED(info->GetSource(&text))) f.source = Utf8(text);
            SysFreeString(text);
            info->Release();
        }
    }
    // A failure its object told nothing of is told as the system words its code, as clients do.
    f.told = !f.description.empty();
    if (!f.told) f.description = gx::WideToUtf8(gx::ole::SystemErrorText(f.hresult));
    throw f;
}

// A failure the client finds itself, told in its own words.
[[noreturn]] void FailSaying(HRESULT hr, const std::string& description) {
    // The same text serves as description and `what`, and `told` is true, so the message appears
    // once and is not replaced by the system's wording for the code.
    ComFailure f{hr, {}, description, description, true};
    throw f;
}

// A call that succeeded with more to tell answers a success other than S_OK and leaves its error
// information: gxcom._warn (set by the package) gives it to Python as a warning.
py::object g_warn;

// Meant for a success code other than S_OK. Without an error object, or with one whose description
// is empty, nothing is told. Reading the object also clears it, so it cannot be mistaken for the
// details of a later failure.
void TellSuccess(HRESULT hr, const std::string& what) {
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || !info) return;
    std::string source, description;
    BSTR text = nullptr;
    if (SUCCEEDED(info->GetDescription(&text))) description = Utf8(text);
    SysFreeString(text);
    text = nullptr;
    if (SUCCEEDED(info->GetSource(&text))) source = Utf8(text);
    SysFreeString(text);
    info->Release();
    // The code crosses as unsigned, so Python sees the same positive number that a hexadecimal
    // HRESULT shows. Until the package has set g_warn the message is dropped.
    if (!description.empty() && g_warn) g_warn(static_cast<uint32_t>(hr), source, description, what);
}

// ---- objects -----------------------------------------------------------------------------------------

// An interface pointer held by Python; IDispatch when the object answers it.
struct Object {
    IDispatch* disp = nullptr;
    IUnknown* unk = nullptr;
    uintptr_t identity = 0;
    // Takes a reference of its own, so whoever passes the pointer still has to release theirs. The
    // QueryInterface for IDispatch adds a second reference, and the destructor gives back both.
    explicit Object(IUnknown* u) {
        unk = u;
        unk->AddRef();
        if (FAILED(u->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&disp)))) disp = nullptr;
        // The COM identity: the object's IUnknown, fixed while this holds a reference.
        IUnknown* self = nullptr;
        identity = SUCCEEDED(u->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&self))) && self
                       ? reinterpret_cast<uintptr_t>(self)
                       : reinterpret_cast<uintptr_t>(u);
        // The address is kept only as a number to compare. The reference in unk keeps the object
        // alive, so the address cannot be reused by another object while this one exists.
        if (self) self->Release();
    }
    // A copy would hold the same pointers without references of its own, and its destructor would
    // release them a second time.
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    ~Object() {
        if (disp) disp->Release();
        if (unk) unk->Release();
    }
    IDispatch* Dispatch() const {
        // An object known only by IUnknown can be held and passed on as an argument; it fails
        // here, when a member is first asked of it.
        if (!disp) Fail(E_NOINTERFACE, "the object answers no IDispatch");
        return disp;
    }
    // Members met before: their id and what the type information says of them (-1: not asked yet).
    struct Member {
        DISPID id;
        int kind;
    };
    // Keyed by the name exactly as Python spelled it, so "Name" and "name" take two entries even
    // if the object gives both the same id. References into a std::map stay valid when others are
    // added, which MemberOf relies on.
    std::map<std::string, Member> members;
};

py::object g_missing;   // gxcom.Missing
// Invoke tests its arguments against this type, so the package has to call _set_types before the
// first call with arguments.
py::object g_refType;   // gxcom.Ref
py::object g_proxyType; // gxcom.Dispatch: what Python holds of an Object

class Sink;

VARIANT ToVariant(const py::handle& value);
py::object FromVariant(const VARIANT& v);

// ---- numbers -----------------------------------------------------------------------------------------

// A Python number as a double: an int beyond 32 bits as near as a double comes; one beyond the doubles
// is no value a VARIANT holds.
double NumberToDouble(const py::handle& number) {
    const double d =
        PyFloat_Check(number.ptr()) ? PyFloat_AS_DOUBLE(number.ptr()) : PyLong_AsDouble(number.ptr());
    // -1.0 is both the error answer of PyLong_AsDouble and an ordinary value, so it is an error
    // only when Python has an exception pending. That exception is cleared, since the failure
    // travels as a ComFailure instead.
    if (d == -1.0 && PyErr_Occurred()) {
        PyErr_Clear();
        const std::string text = py::str(number).cast<std::string>();
        // Counts digits without the sign: 10**400 is told as 401 digits, and so is its negative.
        const size_t digits = text.size() - (text[0] == '-' ? 1 : 0);
        FailSaying(DISP_E_OVERFLOW,
                   "a whole number of " + std::to_string(digits) +
                       " digits is too large for a VARIANT (a double holds at most about 1.8e308)");
    }
    return d;
}

// ---- arrays ------------------------------------------------------------------------------------------

bool IsNumber(const py::handle& h) {
    // Python's bool is a subclass of int, so it has to be excluded by name. Otherwise [True,
    // False] would become an array of doubles and lose its type.
    return !py::isinstance<py::bool_>(h) && (py::isinstance<py::int_>(h) || py::isinstance<py::float_>(h));
}

// True for an empty sequence as well, so callers that must tell an empty list apart check its
// length themselves.
bool AllNumbers(const py::sequence& s) {
    for (const py::handle item : s)
        if (!IsNumber(item)) return false;
    return true;
}

// Just lists and tuples count. A str is a Python sequence too, and treating it as one here would
// turn text into an array of characters.
bool IsList(const py::handle& h) {
    return py::isinstance<py::list>(h) || py::isinstance<py::tuple>(h);
}

SAFEARRAY* MakeArray(VARTYPE vt, LONG rows, LONG cols, bool twoD) {
    // Both lower bounds are 0. With twoD false the second bound is not looked at, which is why
    // callers may pass 0 for cols.
    SAFEARRAYBOUND bounds[2] = {{ULONG(rows), 0}, {ULONG(cols), 0}};
    SAFEARRAY* sa = SafeArrayCreate(vt, twoD ? 2 : 1, bounds);
    if (!sa) Fail(E_OUTOFMEMORY, "cannot make an array");
    return sa;
}

void PutElement(SAFEARRAY* sa, VARTYPE vt, LONG* index, const py::handle& item) {
    // The element's type has to match the array's: a VT_R8 array takes a pointer to a double, a
    // VT_VARIANT array a pointer to a VARIANT. Whole numbers are therefore widened to doubles in a
    // numeric array.
    if (vt == VT_R8) {
        double d = NumberToDouble(item);
        SafeArrayPutElement(sa, index, &d);
        return;
    }
    VARIANT v = ToVariant(item);
    SafeArrayPutElement(sa, index, &v);
    // SafeArrayPutElement stores a copy of the VARIANT, so the local one still owns its string,
    // array or reference and has to be cleared.
    VariantClear(&v);
}

// An array being filled: destroyed unless handed on (an element that cannot go fails the whole).
struct ArrayUnderway {
    SAFEARRAY* sa;
    ~ArrayUnderway() {
        if (sa) SafeArrayDestroy(sa);
    }
    // Hands the array to the caller and forgets it, so the destructor has nothing left to destroy.
    SAFEARRAY* Release() {
        SAFEARRAY* out = sa;
        sa = nullptr;
        return out;
    }
};

// Chooses among array shapes by content. [[1, 2], [3, 4]] becomes a 2 by 2 array of doubles, [1,
// 2] a 1-D array of doubles, and [1, "a"] a 1-D array of VARIANTs. [[1, 2], [3]] has uneven rows,
// so it becomes a 1-D array of two VARIANTs, each holding an array of its own.
VARIANT ArrayFromList(const py::sequence& s) {
    VARIANT v;
    VariantInit(&v);
    const LONG n = LONG(py::len(s));
    // Equal-length rows make a 2-D array.
    bool rows = n > 0;
    LONG cols = -1;
    for (const py::handle item : s) {
        if (!IsList(item)) {
            rows = false;
            break;
        }
        const LONG k = LONG(py::len(item));
        // cols is -1 until the first row has set it, so that row is compared with nothing.
        if (cols >= 0 && k != cols) {
            rows = false;
            break;
        }
        cols = k;
    }
    // Rows that are all empty, as in [[], []], have equal lengths but no columns; they go on as a
    // 1-D array of empty arrays, which keeps the number of rows.
    if (rows && cols > 0) {
        bool numbers = true;
        for (const py::handle item : s)
            numbers = numbers && AllNumbers(py::reinterpret_borrow<py::sequence>(item));
        // One element that is no number makes the whole array VT_VARIANT, since a SAFEARRAY has a
        // single element type. Numbers within it then keep their own type, VT_I4 for a small int.
        const VARTYPE vt = numbers ? VT_R8 : VT_VARIANT;
        // From here an exception in PutElement unwinds through ArrayUnderway, which destroys the
        // half-filled array. The VARIANT gets the array only after the last element is in.
        ArrayUnderway array{MakeArray(vt, n, cols, true)};
        LONG i = 0;
        for (const py::handle row : s) {
            LONG j = 0;
            for (const py::handle item : py::reinterpret_borrow<py::sequence>(row)) {
                // The row is the first index, matching the order of bounds in MakeArray and of the
                // dimensions ListFromArray reads back.
                LONG index[2] = {i, j++};
                PutElement(array.sa, vt, index, item);
            }
            ++i;
        }
        v.vt = VT_ARRAY | vt;
        v.parray = array.Release();
        return v;
    }
    // The length check matters for an empty list: AllNumbers says yes to it, yet it goes out as an
    // empty array of VARIANTs.
    const VARTYPE vt = AllNumbers(s) && n > 0 ? VT_R8 : VT_VARIANT;
    ArrayUnderway array{MakeArray(vt, n, 0, false)};
    LONG i = 0;
    for (const py::handle item : s) {
        LONG index[1] = {i++};
        PutElement(array.sa, vt, index, item);
    }
    v.vt = VT_ARRAY | vt;
    v.parray = array.Release();
    return v;
}

// Reads a 2-D array as a list of rows and a 1-D one as a flat list. Indices run from the array's
// own lower bound, so an array with bounds 1 to 3 gives three items at Python positions 0 to 2;
// the original bounds are not passed on.
py::object ListFromArray(SAFEARRAY* sa) {
    VARTYPE vt = VT_EMPTY;
    SafeArrayGetVartype(sa, &vt);
    const UINT dims = SafeArrayGetDim(sa);
    auto element = [&](LONG* index) -> py::object {
        VARIANT v;
        VariantInit(&v);
        if (vt == VT_VARIANT) {
            SafeArrayGetElement(sa, index, &v);
        } else {
            // A typed element read into a VARIANT of that type.
            v.vt = vt;
            // The value members of a VARIANT share one union, so the address of lVal also serves
            // for an element of another type. vt must be set beforehand, so that FromVariant and
            // VariantClear know what was stored.
            SafeArrayGetElement(sa, index, &v.lVal);
        }
        py::object out = FromVariant(v);
        VariantClear(&v);
        return out;
    };
    // Starting from 0 and -1 makes the range empty if the bounds cannot be read, and the result is
    // then an empty list.
    LONG lo1 = 0, hi1 = -1;
    SafeArrayGetLBound(sa, 1, &lo1);
    SafeArrayGetUBound(sa, 1, &hi1);
    py::list out;
    if (dims == 2) {
        LONG lo2 = 0, hi2 = -1;
        SafeArrayGetLBound(sa, 2, &lo2);
        SafeArrayGetUBound(sa, 2, &hi2);
        for (LONG i = lo1; i <= hi1; ++i) {
            py::list row;
            for (LONG j = lo2; j <= hi2; ++j) {
                LONG index[2] = {i, j};
                row.append(element(index));
            }
            out.append(row);
        }
        return out;
    }
    for (LONG i = lo1; i <= hi1; ++i) {
        LONG index[1] = {i};
        out.append(element(index));
    }
    return out;
}

// ---- the event sink ----------------------------------------------------------------------------------

// An IDispatch whose names are the handler's methods (matched without case); by-reference arguments
// come as Ref objects whose values go back to the caller.
class Sink final : public IDispatch {
public:
    // The reference count starts at 1, a reference that belongs to the creator. SinkHandle holds
    // it and releases it when Python lets go of the handle.
    explicit Sink(py::object handler) : m_handler(std::move(handler)) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        // A source may ask its sink for the event interface itself rather than for IDispatch. The
        // IIDs recorded by AnswerEvents are therefore accepted too, and all of them get the same
        // IDispatch pointer.
        const bool events = std::any_of(m_events.begin(), m_events.end(), [&](const IID& e) { return IsEqualIID(e, riid); });
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IDispatch) && !events) return E_NOINTERFACE;
        *ppv = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    // The event interface of a connection point it is given to: a dispinterface it answers by name.
    void AnswerEvents(const IID& iid) { m_events.push_back(iid); }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = --m_refs;
        // A connection holds its own reference, so a sink can outlive its SinkHandle and goes when
        // the last of the two is released.
        if (left == 0) delete this;
        return left;
    }
    // Answers that there is no type information, so a caller has to find members through
    // GetIDsOfNames.
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        if (count) *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info) *info = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        HRESULT hr = S_OK;
        for (UINT i = 0; i < count; ++i) {
            const std::string name = Utf8(names[i], std::char_traits<char16_t>::length(names[i]));
            // The first name is the member and the rest are argument names, which a Python handler
            // is not asked about. Those get DISPID_UNKNOWN, and the whole call answers
            // DISP_E_UNKNOWNNAME as IDispatch requires when a name is not known.
            const std::string attr = i == 0 ? Attribute(name) : std::string();
            if (attr.empty()) {
                ids[i] = DISPID_UNKNOWN;
                hr = DISP_E_UNKNOWNNAME;
                continue;
            }
            // An id is the name's position in m_names plus 1, so the first method met gets 1.
            // Names are added at the end and not removed, so an id once given out keeps its
            // meaning. The handler's own spelling is stored, so "onsave" and "OnSave" share one
            // id.
            auto it = std::find(m_names.begin(), m_names.end(), attr);
            if (it == m_names.end()) it = m_names.insert(m_names.end(), attr);
            ids[i] = DISPID(it - m_names.begin()) + 1;
        }
        return hr;
    }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                        UINT*) override {
        // Ids given out start at 1, so DISPID_VALUE, which is 0, and the negative standard ids are
        // refused before Python is entered.
        if (id < 1 || size_t(id) > m_names.size()) return DISP_E_MEMBERNOTFOUND;
        // Events may arrive on a thread that does not hold the interpreter lock, and everything
        // below touches Python objects.
        py::gil_scoped_acquire gil;
        try {
            py::list args;
            std::vector<std::pair<VARIANT*, py::object>> refs;
            const UINT n = params ? params->cArgs : 0;
            for (UINT k = 0; k < n; ++k) {
                // rgvarg holds the arguments last first. With three arguments, k = 0 takes
                // rgvarg[2], the first one as the handler expects it.
                VARIANT* arg = &params->rgvarg[n - 1 - k];
                if (arg->vt & VT_BYREF) {
                    VARIANT value;
                    VariantInit(&value);
                    // Copies what the reference points at, so the value can be converted and freed
                    // without touching the caller's variable.
                    VariantCopyInd(&value, arg);
                    py::object ref = g_refType(FromVariant(value));
                    VariantClear(&value);
                    refs.emplace_back(arg, ref);
                    args.append(ref);
                } else {
                    args.append(FromVariant(*arg));
                }
            }
            py::object out = m_handler.attr(m_names[size_t(id - 1)].c_str())(*args);
            // Values go back only after the handler has returned normally; if it raises, the
            // caller's variables keep what they had.
            for (auto& [arg, ref] : refs)
                WriteBack(arg, ref.attr("value"));
            if (result) {
                VariantClear(result);
                *result = ToVariant(out);
            }
            return S_OK;
        } catch (py::error_already_set& e) {
            e.restore();
            // A Python exception must not pass into the COM caller. It is printed with its
            // traceback and the caller gets DISP_E_EXCEPTION; other C++ exceptions become E_FAIL.
            PyErr_Print();
            return DISP_E_EXCEPTION;
        } catch (...) {
            return E_FAIL;
        }
    }

private:
    ~Sink() {
        // The last Release may come from a thread without the interpreter lock. The handler is
        // dropped here, under the lock, so that the member's own destructor finds it empty.
        py::gil_scoped_acquire gil;
        m_handler = py::object();
    }
    std::string Attribute(const std::string& name) {
        py::gil_scoped_acquire gil;
        // An exact match wins without a search. Otherwise the names in dir() are compared by
        // letter case alone and the handler's spelling is returned, since Invoke later looks the
        // attribute up by it. An empty result means no such method.
        if (py::hasattr(m_handler, name.c_str())) return name;
        for (const py::handle a : py::reinterpret_steal<py::list>(PyObject_Dir(m_handler.ptr()))) {
            const std::string s = a.cast<std::string>();
            if (s.size() == name.size() && std::equal(s.begin(), s.end(), name.begin(), [](char x, char y) {
                    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
                }))
                return s;
        }
        return {};
    }
    // The Ref's value into the caller's by-reference argument, converted to its type.
    static void WriteBack(VARIANT* arg, const py::handle& value) {
        VARIANT v = ToVariant(value);
        if (arg->vt == (VT_BYREF | VT_VARIANT)) {
            // The caller's old value is released before it is overwritten, and ownership of v
            // moves with the assignment, so v is not cleared on this path.
            VariantClear(arg->pvarVal);
            *arg->pvarVal = v;
            return;
        }
        const VARTYPE target = VARTYPE(arg->vt & ~VT_BYREF);
        VARIANT converted;
        VariantInit(&converted);
        // A value that cannot be converted to the caller's type leaves the caller's variable as it
        // was.
        if (SUCCEEDED(VariantChangeType(&converted, &v, 0, target))) {
            switch (target) {
            case VT_BOOL: *arg->pboolVal = converted.boolVal; break;
            case VT_I2: *arg->piVal = converted.iVal; break;
            case VT_I4: *arg->plVal = converted.lVal; break;
            case VT_R8: *arg->pdblVal = converted.dblVal; break;
            case VT_BSTR:
                // The old string is freed and the new one moves to the caller. Marking `converted`
                // as empty keeps the VariantClear below from freeing the string just handed over.
                SysFreeString(*arg->pbstrVal);
                *arg->pbstrVal = converted.bstrVal;
                converted.vt = VT_EMPTY;
                break;
            default: break;
            }
        }
        VariantClear(&converted);
        VariantClear(&v);
    }

    py::object m_handler;
    std::vector<std::string> m_names;
    std::vector<IID> m_events;
    ULONG m_refs = 1;
};

struct SinkHandle {
    Sink* sink;
    explicit SinkHandle(py::object handler) : sink(new Sink(std::move(handler))) {}
    ~SinkHandle() { sink->Release(); }
};

// ---- conversions -------------------------------------------------------------------------------------

VARIANT ToVariant(const py::handle& value) {
    VARIANT v;
    VariantInit(&v);
    if (value.is_none()) return v;
    // The omitted-argument marker is compared by identity. VT_ERROR with this code is how
    // Automation says that an optional argument was left out, which None, sent as VT_EMPTY, does
    // not say.
    if (value.is(g_missing)) {
        v.vt = VT_ERROR;
        v.scode = DISP_E_PARAMNOTFOUND;
        return v;
    }
    // Has to come before the int test, because a Python bool also passes as an int and would go
    // out as 0 or 1 in a VT_I4.
    if (py::isinstance<py::bool_>(value)) {
        v.vt = VT_BOOL;
        v.boolVal = value.cast<bool>() ? VARIANT_TRUE : VARIANT_FALSE;
        return v;
    }
    if (py::isinstance<py::int_>(value)) {
        int overflow = 0;
        const long long n = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
        // 2147483647 still goes as VT_I4, while 2147483648 goes as a double. Whole numbers stay
        // exact in a double up to 2 to the power of 53; beyond that they are rounded.
        if (!overflow && n >= INT32_MIN && n <= INT32_MAX) {
            v.vt = VT_I4;
            v.lVal = LONG(n);
            return v;
        }
        v.vt = VT_R8;
        v.dblVal = NumberToDouble(value);
        return v;
    }
    if (py::isinstance<py::float_>(value)) {
        v.vt = VT_R8;
        v.dblVal = value.cast<double>();
        return v;
    }
    if (py::isinstance<py::str>(value)) {
        const std::u16string w = WideOf(value);
        v.vt = VT_BSTR;
        // The length is given, so text with embedded NULs crosses whole.
        v.bstrVal = SysAllocStringLen(w.data(), UINT(w.size()));
        return v;
    }
    // A proxy is unwrapped to the Object inside it and converted again. The type is null until
    // _set_types has run, hence the first test.
    if (g_proxyType && py::isinstance(value, g_proxyType)) return ToVariant(value.attr("_obj"));
    if (py::isinstance<Object>(value)) {
        Object& o = value.cast<Object&>();
        if (o.disp) {
            v.vt = VT_DISPATCH;
            v.pdispVal = o.disp;
        } else {
            v.vt = VT_UNKNOWN;
            v.punkVal = o.unk;
        }
        // The pointer members share the VARIANT's union, so this reaches whichever was set above.
        // The VARIANT needs a reference of its own, because VariantClear will release one.
        v.punkVal->AddRef();
        return v;
    }
    if (py::isinstance<SinkHandle>(value)) {
        v.vt = VT_DISPATCH;
        v.pdispVal = value.cast<SinkHandle&>().sink;
        v.pdispVal->AddRef();
        return v;
    }
    if (IsList(value)) return ArrayFromList(py::reinterpret_borrow<py::sequence>(value));
    // array.array('d') and other buffers of doubles.
    if (py::isinstance<py::buffer>(value)) {
        py::buffer_info info = py::reinterpret_borrow<py::buffer>(value).request();
        // Buffers of another format or with more dimensions fall through to the type error below.
        if (info.format == "d" && info.ndim == 1) {
            SAFEARRAY* sa = MakeArray(VT_R8, LONG(info.shape[0]), 0, false);
            for (LONG i = 0; i < LONG(info.shape[0]); ++i)
                SafeArrayPutElement(sa, &i, static_cast<double*>(info.ptr) + i);
            v.vt = VT_ARRAY | VT_R8;
            v.parray = sa;
            return v;
        }
    }
    throw py::type_error("gxcom: no VARIANT for a value of type " + std::string(py::str(value.get_type())));
}

py::object FromVariant(const VARIANT& in) {
    // A reference is resolved into a value of its own first, so the array test and the switch
    // below deal with plain types.
    if (in.vt & VT_BYREF) {
        VARIANT v;
        VariantInit(&v);
        VariantCopyInd(&v, &in);
        py::object out = FromVariant(v);
        VariantClear(&v);
        return out;
    }
    if (in.vt & VT_ARRAY) return in.parray ? ListFromArray(in.parray) : py::list();
    switch (in.vt) {
    case VT_EMPTY:
    case VT_NULL: return py::none();
    case VT_I1: return py::int_(in.cVal);
    case VT_UI1: return py::int_(in.bVal);
    case VT_I2: return py::int_(in.iVal);
    case VT_UI2: return py::int_(in.uiVal);
    case VT_I4: return py::int_(in.lVal);
    case VT_UI4: return py::int_(in.ulVal);
    case VT_INT: return py::int_(in.intVal);
    case VT_UINT: return py::int_(in.uintVal);
    case VT_I8: return py::int_(in.llVal);
    case VT_UI8: return py::int_(in.ullVal);
    case VT_R4: return py::float_(in.fltVal);
    case VT_R8: return py::float_(in.dblVal);
    case VT_DATE: return py::float_(in.date);
    // A currency value is a 64-bit integer counting ten-thousandths: 12345 stands for 1.2345.
    case VT_CY: return py::float_(double(in.cyVal.int64) / 10000.0);
    case VT_BOOL: return py::bool_(in.boolVal != VARIANT_FALSE);
    case VT_BSTR: return StrOf(in.bstrVal);
    // The omitted-argument code comes back as the same Missing object that ToVariant accepts, so
    // it survives a round trip; other error codes arrive as plain numbers.
    case VT_ERROR: return in.scode == DISP_E_PARAMNOTFOUND ? g_missing : py::int_(in.scode);
    case VT_DISPATCH:
    case VT_UNKNOWN:
        if (!in.punkVal) return py::none();
        // The new Object takes its own reference, so the caller can clear the VARIANT afterwards.
        // take_ownership makes Python delete the Object when the proxy lets go of it.
        return g_proxyType(py::cast(new Object(in.punkVal), py::return_value_policy::take_ownership));
    default: break;
    }
    VARIANT text;
    VariantInit(&text);
    // Types without a case above, such as VT_DECIMAL, are given as text if Automation can convert
    // them, and as None if it cannot.
    if (SUCCEEDED(VariantChangeType(&text, &in, 0, VT_BSTR))) {
        py::object out = StrOf(text.bstrVal);
        VariantClear(&text);
        return out;
    }
    return py::none();
}

// ---- calls -------------------------------------------------------------------------------------------

DISPID IdOf(IDispatch* disp, const std::string& name) {
    std::u16string w = Wide(name);
    LPOLESTR names[1] = {w.data()};
    DISPID id = DISPID_UNKNOWN;
    const HRESULT hr = disp->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) Fail(hr, "no member " + name);
    return id;
}

// Invokes with positional and named arguments; Ref arguments go by reference and come back.
py::object Invoke(IDispatch* disp, DISPID id, WORD flags, const py::sequence& args, const py::dict& named,
                  const std::string& name) {
    const size_t npos = py::len(args), nnamed = py::len(named);
    const size_t count = npos + nnamed;
    // Both vectors get their full size now and are not resized, because a by-reference argument
    // stores the address of its element in holders.
    std::vector<VARIANT> values(count), holders(count);
    std::vector<py::object> refs(count);
    std::vector<DISPID> ids;
    for (size_t k = 0; k < count; ++k) {
        VariantInit(&values[k]);
        VariantInit(&holders[k]);
    }
    auto convert = [&](size_t slot, const py::handle& value) {
        if (py::isinstance(value, g_refType)) {
            // holders keeps the value a Ref refers to, and the argument itself only points there.
            // The called object may replace that value, and it is read back from holders after the
            // call.
            holders[slot] = ToVariant(value.attr("value"));
            values[slot].vt = VT_BYREF | VT_VARIANT;
            values[slot].pvarVal = &holders[slot];
            refs[slot] = py::reinterpret_borrow<py::object>(value);
        } else {
            values[slot] = ToVariant(value);
        }
    };
    // What went before a value that cannot go is let go again; a value the client refuses says which
    // argument it was.
    auto release = [&] {
        for (size_t k = 0; k < count; ++k) {
            // For a Ref, the entry in values merely points at its holder and owns nothing; the
            // holder is what has to be cleared.
            if (!refs[k]) VariantClear(&values[k]);
            VariantClear(&holders[k]);
        }
    };
    auto fill = [&](size_t slot, const py::handle& value, const std::string& which) {
        try {
            convert(slot, value);
        } catch (ComFailure& f) {
            release();
            // Puts the argument in front of the reason, as in "argument 2 of Open: ...".
            // Rethrowing with a bare throw passes on this same, altered exception.
            f.description = which + " of " + name + ": " + f.description;
            f.what = f.description;
            throw;
        } catch (...) {
            release();
            throw;
        }
    };
    // rgvarg: the named arguments first, then the positional ones in reverse order.
    size_t slot = 0;
    if (nnamed) {
        // GetIDsOfNames wants the member's name first and its argument names after it. found[0] is
        // thus the member's id, which the loop below skips by starting at 1.
        std::vector<std::u16string> all{Wide(name)};
        for (auto item : named)
            all.push_back(Wide(item.first.cast<std::string>()));
        std::vector<LPOLESTR> ptrs;
        for (auto& s : all)
            ptrs.push_back(s.data());
        std::vector<DISPID> found(all.size());
        const HRESULT hr = disp->GetIDsOfNames(IID_NULL, ptrs.data(), UINT(ptrs.size()), LOCALE_USER_DEFAULT, found.data());
        if (FAILED(hr)) Fail(hr, "unknown argument name of " + name);
        for (size_t k = 1; k < found.size(); ++k)
            ids.push_back(found[k]);
        // The dict is walked in the same order as when the names were collected, so ids[0] belongs
        // to values[0] and so on, as DISPPARAMS requires.
        for (auto item : named)
            fill(slot++, item.second, "argument " + item.first.cast<std::string>());
    }
    // With two named and three positional arguments, the first positional one goes to slot 4 and
    // the third to slot 2. The message still counts from 1 in the order the Python caller wrote.
    for (size_t k = 0; k < npos; ++k)
        fill(nnamed + (npos - 1 - k), args[k], "argument " + std::to_string(k + 1));
    DISPPARAMS params{values.data(), ids.empty() ? nullptr : ids.data(), UINT(count), UINT(ids.size())};
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO excep{};
    UINT argErr = 0;
    const HRESULT hr = disp->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &result, &excep, &argErr);
    py::object out = py::none();
    // Ref objects are updated only when the call succeeded; after a failure they keep the values
    // they went in with.
    if (SUCCEEDED(hr)) {
        for (size_t k = 0; k < count; ++k)
            if (refs[k]) refs[k].attr("value") = FromVariant(holders[k]);
        out = FromVariant(result);
    }
    for (size_t k = 0; k < count; ++k) {
        if (!refs[k]) VariantClear(&values[k]);
        VariantClear(&holders[k]);
    }
    VariantClear(&result);
    if (FAILED(hr)) {
        // Fail leaves by an exception, so the strings the called object put into the EXCEPINFO are
        // freed by a destructor, after Fail has copied them.
        struct Cleanup {
            EXCEPINFO& e;
            ~Cleanup() {
                SysFreeString(e.bstrSource);
                SysFreeString(e.bstrDescription);
                SysFreeString(e.bstrHelpFile);
            }
        } cleanup{excep};
        // The EXCEPINFO is filled in only for DISP_E_EXCEPTION. For other failures a null is
        // passed, which sends Fail to the thread's error object.
        Fail(hr, name, hr == DISP_E_EXCEPTION ? &excep : nullptr);
    }
    if (hr != S_OK) TellSuccess(hr, name);
    return out;
}

// What the type information says of a member: 0 unknown, 1 a property read without arguments,
// 2 a method or a property that takes arguments.
int MemberKind(IDispatch* disp, DISPID id) {
    ITypeInfo* info = nullptr;
    UINT n = 0;
    if (FAILED(disp->GetTypeInfoCount(&n)) || n == 0 || FAILED(disp->GetTypeInfo(0, 0, &info)) || !info) return 0;
    int kind = 0;
    TYPEATTR* attr = nullptr;
    if (SUCCEEDED(info->GetTypeAttr(&attr)) && attr) {
        for (UINT i = 0; i < attr->cFuncs; ++i) {
            FUNCDESC* f = nullptr;
            if (FAILED(info->GetFuncDesc(i, &f)) || !f) continue;
            if (f->memid == id) {
                int required = 0;
                for (SHORT p = 0; p < f->cParams; ++p) {
                    const USHORT flags = f->lprgelemdescParam[p].paramdesc.wParamFlags;
                    // Return values, locale ids and optional parameters need nothing from the
                    // caller. An Item(index) property has one required parameter and gives 2; if
                    // the index were optional it would give 1.
                    if (!(flags & (PARAMFLAG_FRETVAL | PARAMFLAG_FLCID | PARAMFLAG_FOPT))) ++required;
                }
                if (f->invkind == INVOKE_PROPERTYGET) kind = std::max(kind, required == 0 ? 1 : 2);
                // One member id can have several descriptions, such as a getter and a setter. A
                // method settles the answer at 2, and the max above keeps a later getter from
                // lowering it.
                if (f->invkind == INVOKE_FUNC) kind = 2;
            }
            info->ReleaseFuncDesc(f);
        }
        info->ReleaseTypeAttr(attr);
    }
    info->Release();
    return kind;
}

Object::Member& MemberOf(Object& o, const std::string& name) {
    auto it = o.members.find(name);
    // The id is looked up before anything is stored, so a name that fails leaves no entry and is
    // asked for again next time.
    if (it == o.members.end()) it = o.members.emplace(name, Object::Member{IdOf(o.Dispatch(), name), -1}).first;
    return it->second;
}

int KindOf(Object& o, const std::string& name) {
    Object::Member& m = MemberOf(o, name);
    // The type information is searched once for each name and the answer kept, since the search
    // walks the object's whole list of functions.
    if (m.kind < 0) m.kind = MemberKind(o.Dispatch(), m.id);
    return m.kind;
}

// The tool libraries of the module folders given to init join the tools of the application, as the
// host takes them when it starts: once for each application and folder, kept for the process's life.
std::vector<std::string>& ToolFolders() {
    static auto* folders = new std::vector<std::string>;
    return *folders;
}

void LoadToolLibraries() {
    // The set and the list are allocated and not freed, so no destructor unloads the libraries at
    // exit while the application may still refer to their tools.
    static auto* loaded = new std::set<std::pair<AppStruct*, std::string>>;
    static auto* libraries = new std::vector<std::unique_ptr<HostToolLibrary>>;
    AppStruct* app = AppGetCurrentApp();
    for (const std::string& folder : ToolFolders()) {
        // Without a current application nothing is marked as loaded, so a later CreateObject tries
        // again. The insert answers false for a pair already seen, which skips a folder given to
        // init twice.
        if (!app || !loaded->insert({app, folder}).second) continue;
        ToolLibraryScan scan = ScanToolLibraries(folder, app);
        for (auto& library : scan.libraries)
            libraries->push_back(std::move(library));
    }
}

py::object CreateObject(const std::string& progId) {
    CLSID clsid;
    const std::u16string w = Wide(progId);
    // A ProgID does not begin with a brace, so text that does is read as a class id written out,
    // and both forms work from Python.
    HRESULT hr = w.size() && w[0] == u'{' ? CLSIDFromString(w.c_str(), &clsid) : CLSIDFromProgID(w.c_str(), &clsid);
    if (FAILED(hr))
        FailSaying(hr, "no class is registered as \"" + progId + "\" in " + HostGetHomeDir() +
                           " (gxhost register registers the modules of the module folder there)");
    IUnknown* unk = nullptr;
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IUnknown,
                          reinterpret_cast<void**>(&unk));
    if (FAILED(hr)) Fail(hr, "cannot create " + progId);
    LoadToolLibraries(); // the application the object may have started
    auto* o = new Object(unk);
    // The Object has taken its own reference, so the one from CoCreateInstance is given back here.
    unk->Release();
    return g_proxyType(py::cast(o, py::return_value_policy::take_ownership));
}

void Init(const py::object& home, const py::object& modules) {
    if (!home.is_none()) {
        const std::string h = py::str(home);
        HostSetHomeDir(h);
        gx::RegistrySetFile(h + "/registry.reg");
    }
    if (!modules.is_none()) {
        const std::string m = py::str(modules);
        gx::AddModuleSearchDir(m);
        setenv("GX_MODULE_DIR", m.c_str(), 1);
        // Only noted at this point: the libraries are loaded by CreateObject, once there is an
        // application to join.
        ToolFolders().push_back(m);
        // External references are read through the translators of the module folder, as the host's
        // commands read them.
        InstallTranslatorXRefLoader(m);
    }
}

// The enumerations of a registered type library named `name` (any case): {constant: value}; a name no
// registered library has is an error.
py::dict Constants(const std::string& name) {
    py::dict out;
    bool found = false;
    auto notFound = [&] {
        FailSaying(TYPE_E_LIBNOTREGISTERED, "no type library named \"" + name + "\" is registered in " +
                                                HostGetHomeDir() +
                                                " (gxhost register registers the modules' libraries there)");
    };
    HKEY root;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "TypeLib", 0, KEY_READ, &root) != ERROR_SUCCESS) notFound();
    char libKey[64];
    for (DWORD i = 0; RegEnumKeyA(root, i, libKey, sizeof libKey) == ERROR_SUCCESS; ++i) {
        HKEY lib;
        if (RegOpenKeyExA(root, libKey, 0, KEY_READ, &lib) != ERROR_SUCCESS) continue;
        char version[32];
        for (DWORD j = 0; RegEnumKeyA(lib, j, version, sizeof version) == ERROR_SUCCESS; ++j) {
            GUID libid;
            const std::u16string wkey = gx::AnsiToWide(libKey);
            unsigned major = 0, minor = 0;
            // Version keys are written in hexadecimal, so "a.1" means major version 10, minor
            // version 1. Keys that do not parse are passed over.
            if (FAILED(CLSIDFromString(wkey.c_str(), &libid)) || std::sscanf(version, "%x.%x", &major, &minor) != 2)
                continue;
            ITypeLib* tl = nullptr;
            if (FAILED(LoadRegTypeLib(libid, WORD(major), WORD(minor), 0, &tl)) || !tl) continue;
            BSTR libName = nullptr;
            // -1 asks for the documentation of the library itself rather than of one of its types.
            tl->GetDocumentation(-1, &libName, nullptr, nullptr, nullptr);
            if (lstrcmpiA(Utf8(libName).c_str(), name.c_str()) == 0) {
                found = true;
                // Enumerations of every matching version go into the same dict. A constant found
                // again replaces the value stored before.
                for (UINT t = 0; t < tl->GetTypeInfoCount(); ++t) {
                    TYPEKIND kind;
                    ITypeInfo* ti = nullptr;
                    if (FAILED(tl->GetTypeInfoType(t, &kind)) || kind != TKIND_ENUM || FAILED(tl->GetTypeInfo(t, &ti)))
                        continue;
                    TYPEATTR* attr = nullptr;
                    ti->GetTypeAttr(&attr);
                    for (UINT v = 0; attr && v < attr->cVars; ++v) {
                        VARDESC* vd = nullptr;
                        if (FAILED(ti->GetVarDesc(v, &vd)) || !vd) continue;
                        BSTR vn = nullptr;
                        UINT got = 0;
                        ti->GetNames(vd->memid, &vn, 1, &got);
                        if (got && vd->lpvarValue) out[py::str(Utf8(vn))] = FromVariant(*vd->lpvarValue);
                        SysFreeString(vn);
                        ti->ReleaseVarDesc(vd);
                    }
                    if (attr) ti->ReleaseTypeAttr(attr);
                    ti->Release();
                }
            }
            SysFreeString(libName);
            tl->Release();
        }
        RegCloseKey(lib);
    }
    RegCloseKey(root);
    if (!found) notFound();
    return out;
}

// The returned point carries a reference that the caller has to release. advise and unadvise both
// come here, because a cookie has meaning only at the connection point that issued it.
IConnectionPoint* FirstPoint(Object& o) {
    // The Application's events (its drawings' and views' among them) come through its ConnectEvents.
    static const std::string kNone =
        ": the Application's events, those of its drawings and views among them, come "
        "to a sink through Application.ConnectEvents(sink)";
    IConnectionPointContainer* cpc = nullptr;
    HRESULT hr = o.unk->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&cpc));
    if (FAILED(hr)) FailSaying(hr, "the object has no events of its own to advise" + kNone);
    IEnumConnectionPoints* points = nullptr;
    hr = cpc->EnumConnectionPoints(&points);
    cpc->Release();
    if (FAILED(hr)) FailSaying(hr, "the object lists no events to advise" + kNone);
    IConnectionPoint* point = nullptr;
    ULONG fetched = 0;
    // Only the first connection point is fetched; further event interfaces of the object are not
    // looked at.
    hr = points->Next(1, &point, &fetched);
    points->Release();
    if (hr != S_OK || !point) Fail(CONNECT_E_NOCONNECTION, "the object has no event interface");
    return point;
}

} // namespace

PYBIND11_MODULE(_gxcom, m) {
    m.doc() = "The core of gxcom: objects by ProgID, called by name through IDispatch.";
    py::class_<Object>(m, "Object")
        .def("_id", [](Object& o, const std::string& name) { return MemberOf(o, name).id; })
        .def("_kind", [](Object& o, const std::string& name) { return KindOf(o, name); })
        .def("_invoke",
             [](Object& o, const std::string& name, int flags, const py::sequence& args,
                const py::dict& named) {
                 // An empty name stands for the object's default member, which has the fixed id
                 // DISPID_VALUE and needs no lookup.
                 const DISPID id = name.empty() ? DISPID_VALUE : MemberOf(o, name).id;
                 return Invoke(o.Dispatch(), id, WORD(flags), args, named, name.empty() ? "value" : name);
             })
        .def("_put",
             [](Object& o, const std::string& name, const py::object& value, bool ref) {
                 const DISPID id = MemberOf(o, name).id;
                 // In a property put the new value has to be passed as a named argument with this
                 // id, which is how the object tells it from an index.
                 DISPID put = DISPID_PROPERTYPUT;
                 VARIANT v;
                 try {
                     // If the conversion throws, v was not assigned and there is nothing to clear.
                     v = ToVariant(value);
                 } catch (ComFailure& f) {
                     f.description = "the value of " + name + ": " + f.description;
                     f.what = f.description;
                     throw;
                 }
                 DISPPARAMS params{&v, &put, 1, 1};
                 EXCEPINFO excep{};
                 const HRESULT hr = o.Dispatch()->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT,
                                                         ref ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT, &params,
                                                         nullptr, &excep, nullptr);
                 VariantClear(&v);
                 if (FAILED(hr)) {
                     const EXCEPINFO copy = excep;
                     struct Cleanup {
                         const EXCEPINFO& e;
                         ~Cleanup() {
                             SysFreeString(e.bstrSource);
                             SysFreeString(e.bstrDescription);
                             SysFreeString(e.bstrHelpFile);
                         }
                     } cleanup{copy};
                     Fail(hr, name, hr == DISP_E_EXCEPTION ? &copy : nullptr);
                 }
             })
        .def("_enum",
             [](Object& o) {
                 // Both flags are given because an object may declare _NewEnum as a method or as a
                 // property.
                 py::object e = Invoke(o.Dispatch(), DISPID_NEWENUM, DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                                       py::tuple(), py::dict(), "_NewEnum");
                 if (!py::isinstance(e, g_proxyType))
                     Fail(DISP_E_TYPEMISMATCH, "_NewEnum gave no enumerator");
                 IEnumVARIANT* en = nullptr;
                 const HRESULT hr = e.attr("_obj").cast<Object&>().unk->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&en));
                 if (FAILED(hr)) Fail(hr, "_NewEnum gave no IEnumVARIANT");
                 py::list items;
                 for (;;) {
                     VARIANT v;
                     VariantInit(&v);
                     ULONG got = 0;
                     // The items are collected at once into a list, up to the first answer other
                     // than S_OK, so Python iterates over a snapshot and holds no enumerator.
                     if (en->Next(1, &v, &got) != S_OK || got == 0) break;
                     items.append(FromVariant(v));
                     VariantClear(&v);
                 }
                 en->Release();
                 return items;
             })
        .def_readonly("_identity", &Object::identity);
    py::class_<SinkHandle>(m, "SinkCore").def(py::init<py::object>());
    m.def("init", &Init, py::arg("home") = py::none(), py::arg("modules") = py::none());
    m.def("create_object", &CreateObject);
    m.def("constants", &Constants);
    m.def("advise", [](Object& o, SinkHandle& s) {
        IConnectionPoint* point = FirstPoint(o);
        IID events;
        // The event interface has to be known to the sink before Advise, because a connection
        // point normally asks the sink for exactly that interface while connecting.
        if (SUCCEEDED(point->GetConnectionInterface(&events))) s.sink->AnswerEvents(events);
        DWORD cookie = 0;
        const HRESULT hr = point->Advise(s.sink, &cookie);
        point->Release();
        if (FAILED(hr)) Fail(hr, "the sink cannot be connected");
        return cookie;
    });
    m.def("unadvise", [](Object& o, DWORD cookie) {
        IConnectionPoint* point = FirstPoint(o);
        const HRESULT hr = point->Unadvise(cookie);
        point->Release();
        if (FAILED(hr)) Fail(hr, "no such connection");
    });
    m.def("_set_warn", [](py::object warn) { g_warn = std::move(warn); });
    m.def("_set_types", [](py::object missing, py::object ref, py::object proxy, py::object error) {
        g_missing = std::move(missing);
        g_refType = std::move(ref);
        g_proxyType = std::move(proxy);
        // Static, because the translator below is a plain function without captures and can reach
        // the type only this way.
        static py::object errorType;
        errorType = std::move(error);
        py::register_exception_translator([](std::exception_ptr p) {
            try {
                if (p) std::rethrow_exception(p);
            } catch (const ComFailure& f) {
                char code[16];
                std::snprintf(code, sizeof code, "0x%08X", unsigned(f.hresult));
                // The code is printed as eight hex digits, for example 0x80004002. It is also
                // passed as an unsigned number, so Python does not see it as negative.
                py::object e = errorType(std::string(code) + " " + (f.told ? f.description : f.what + ": " + f.description),
                                         (unsigned long)(ULONG(f.hresult)), f.source, f.description);
                PyErr_SetObject(errorType.ptr(), e.ptr());
            }
        });
    });
    // Unloading the interpreter releases the types kept above.
    m.add_object("_cleanup", py::capsule([]() {
        // If the globals still held these objects at process exit, their destructors would drop
        // Python references after the interpreter has ended.
        g_missing = py::object();
        g_refType = py::object();
        g_proxyType = py::object();
        g_warn = py::object();
    }));
}
