// What the type-library objects and the dispatcher share inside the OLE library.
#pragma once

#include "gxtypelib.h"

#include <string>
#include <string_view>
#include <vector>

namespace gx::ole {

// The model behind one of this library's type infos, with the type's index, whether it is a dispatch
// view and the functions of the view; null for a type info of anyone else.
const tlb::Library* LibraryOf(ITypeInfo* info, uint32_t* index, bool* dispatchView,
                              const std::vector<uint32_t>** funcs);
// A parameter's default value as a VARIANT (the caller clears it).
void ParamDefault(const tlb::Library& lib, const tlb::Param& param, VARIANT& out);
// A library from a blob, cached under `key` (not cached when empty).
HRESULT LoadBlob(std::string_view blob, const std::string& key, ITypeLib** lib);
// ITypeInfo::Invoke over the invokers registered for the view's interface.
HRESULT DispatchInvoke(ITypeInfo* info, void* instance, MEMBERID memid, WORD flags, DISPPARAMS* params,
                       VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr);

} // namespace gx::ole
