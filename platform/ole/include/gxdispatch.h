// The dispatcher's side that generated code and callers by name use: invoker tables, which gxidl
// writes per interface and which are registered by IID while their binary is loaded, and calls by
// name through IDispatch.
#pragma once

#include "oaidl.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace gx::ole {

// Calls one vtable function: `itf` is the interface pointer, `args` the function's parameters in
// declaration order, each either the value (lVal, bstrVal, pdispVal ...) or, for a pointer
// parameter, a by-reference pointer to storage the dispatcher prepared (plVal, pvarVal ...).
using Invoker = HRESULT (*)(void* itf, VARIANTARG* args);

struct InvokerTable {
    GUID iid;
    uint64_t fingerprint; // of the type library the table was generated with
    uint16_t firstSlot;   // the slot of invokers[0]
    uint16_t count;
    const Invoker* invokers;
};

// A table registered twice for one IID with the same fingerprint is counted; another fingerprint for
// an IID whose table is registered is refused (false, and a message on standard error).
GX_API bool RegisterInvokers(const InvokerTable* table);
GX_API void UnregisterInvokers(const InvokerTable* table);
// The table registered for an IID, null when there is none.
GX_API const InvokerTable* FindInvokers(REFIID iid);

// What a call by name gave: the HRESULT, the result, the exception (its texts freed with the struct)
// and the index of a faulty argument.
struct DispatchResult {
    HRESULT hr = S_OK;
    VARIANT value{};
    EXCEPINFO excep{};
    UINT argErr = 0;
    DispatchResult() = default;
    DispatchResult(DispatchResult&& other) noexcept;
    DispatchResult& operator=(DispatchResult&& other) noexcept;
    DispatchResult(const DispatchResult&) = delete;
    DispatchResult& operator=(const DispatchResult&) = delete;
    ~DispatchResult();
};

// A named argument of a call by name.
struct NamedArg {
    std::u16string name;
    VARIANT value;
};

// GetIDsOfNames, then Invoke with the arguments in source order (the dispatcher's reverse order is
// made here; a put's value is named DISPID_PROPERTYPUT). The arguments stay the caller's: by-reference
// arguments are written back through them. An unknown name gives DISP_E_UNKNOWNNAME.
GX_API DispatchResult DispatchCall(IDispatch* object, std::u16string_view name, WORD flags,
                                   const std::vector<VARIANT>& args = {},
                                   const std::vector<NamedArg>& named = {});
GX_API DispatchResult DispatchGet(IDispatch* object, std::u16string_view name,
                                  const std::vector<VARIANT>& args = {});
GX_API DispatchResult DispatchPut(IDispatch* object, std::u16string_view name, const VARIANT& value,
                                  const std::vector<VARIANT>& index = {});
GX_API DispatchResult DispatchPutRef(IDispatch* object, std::u16string_view name, const VARIANT& value,
                                     const std::vector<VARIANT>& index = {});

// The argument engine of the dispatcher for members declared without type information (the class
// library's dispatch maps): parameters in declaration order, each a scalar VT_ type, VT_VARIANT,
// VT_DISPATCH or VT_UNKNOWN, with VT_BYREF for a by-reference parameter. Arguments are matched,
// converted and written back as the type-library dispatcher does; named arguments other than a
// put's value answer DISP_E_PARAMNOTFOUND.
class GX_API ArgumentFrame {
public:
    ArgumentFrame() = default;
    ArgumentFrame(const ArgumentFrame&) = delete;
    ArgumentFrame& operator=(const ArgumentFrame&) = delete;
    ~ArgumentFrame();
    // isPut: the last parameter takes the value (named DISPID_PROPERTYPUT, else the last
    // positional argument). A failure sets *argErr where an argument is at fault.
    HRESULT Prepare(DISPPARAMS* params, bool isPut, const VARTYPE* types, size_t count, UINT* argErr);
    // The converted arguments in declaration order: a by-value parameter holds its value, a
    // by-reference one VT_BYREF | type with the pointer.
    VARIANT* Args() { return args_.data(); }
    // Writes converted by-reference values back to the caller's arguments (after a successful call).
    void CopyBack();

private:
    std::vector<VARIANT> args_, temps_;
    std::vector<std::pair<size_t, VARIANT*>> backs_;
};

} // namespace gx::ole
