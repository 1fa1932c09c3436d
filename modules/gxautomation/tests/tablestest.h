// What the tests of a drawing's tables share: text arguments, the error text a call left, and a new
// drawing of the client's Application with its host drawing.
#pragma once

#include "moduletest.h"

namespace tablestest {

// OLE_E_BLANK, the code of the tables' own messages.
const HRESULT kBlank = HRESULT(0x80040007);

inline VARIANT BstrArg(const char* text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(gx::AnsiToWide(text).c_str());
    return v;
}

// The description of the error information a call left, empty without one.
inline std::string ErrorText(const gx::ole::DispatchResult& r) {
    return gx::WideToAnsi(r.excep.bstrDescription ? r.excep.bstrDescription : u"");
}

// A new drawing of the Application (one reference for the caller) and its host drawing.
inline void AddDrawing(IApplication* app, IDrawing** drawing, DrawingStruct** host) {
    Drawings* drawings = nullptr;
    ASSERT_EQ(app->get_Drawings(&drawings), S_OK);
    VARIANT missing = moduletest::VarMissing();
    ASSERT_EQ(drawings->Add(&missing, drawing), S_OK);
    drawings->Release();
    LONG handle = 0;
    ASSERT_EQ((*drawing)->get__Handle(&handle), S_OK);
    *host = static_cast<DrawingStruct*>(I4ToHostHandle(handle));
}

} // namespace tablestest
