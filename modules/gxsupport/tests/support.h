// What the GxSupport tests share: VARIANT builders, the thread's error information read back, and a
// host with a temporary home (its registry too).
#pragma once

#include "gxsupport.h"
#include "hostfixture.h"

#include <gxole.h>
#include <gxwin.h>

#include <cstring>
#include <string>

namespace gxsupport_test {

// A VARIANT of type vt whose value is all zero bits (a null pointer for an object).
inline VARIANT Make(VARTYPE vt) {
    VARIANT v;
    std::memset(&v, 0, sizeof v);
    v.vt = vt;
    return v;
}
inline VARIANT I4(LONG x) {
    VARIANT v = Make(VT_I4);
    v.lVal = x;
    return v;
}
inline VARIANT R8(double x) {
    VARIANT v = Make(VT_R8);
    v.dblVal = x;
    return v;
}
inline VARIANT Bool(bool x) {
    VARIANT v = Make(VT_BOOL);
    v.boolVal = x ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}
inline VARIANT Text(const char16_t* x) {
    VARIANT v = Make(VT_BSTR);
    v.bstrVal = SysAllocString(x);
    return v;
}
inline VARIANT Omitted() {
    VARIANT v = Make(VT_ERROR);
    v.scode = DISP_E_PARAMNOTFOUND;
    return v;
}

// The thread's error information as a report left it.
struct Reported {
    bool present = false;
    std::string description, source;
    GUID iid = GUID_NULL;
};
inline Reported ReadErrorInfo() {
    Reported r;
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || !info) return r;
    r.present = true;
    BSTR text = nullptr;
    info->GetDescription(&text);
    r.description = gx::BstrToAnsi(text);
    SysFreeString(text);
    text = nullptr;
    info->GetSource(&text);
    r.source = gx::BstrToAnsi(text);
    SysFreeString(text);
    info->GetGUID(&r.iid);
    info->Release();
    return r;
}

// XApplication, registered with its versioned ProgID in the test's home.
DEFINE_GUID(CLSID_XApplication, 0x6A481801, 0xE531, 0x11CF, 0xA1, 0x15, 0x00, 0xA0, 0x24, 0x15, 0x8D, 0xAF);
// The type library's Application class, which no registration lists.
DEFINE_GUID(CLSID_Application, 0x6A481001, 0xE531, 0x11CF, 0xA1, 0x15, 0x00, 0xA0, 0x24, 0x15, 0x8D, 0xAF);

class SupportTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "CLSID\\{6A481801-E531-11CF-A115-00A024158DAF}\\ProgID",
                               REG_SZ, "ZEMOGX.Application.4", 0),
                  ERROR_SUCCESS);
        SetErrorInfo(0, nullptr);
    }
    void TearDown() override {
        SetErrorInfo(0, nullptr);
        DrawingTest::TearDown();
    }
};

} // namespace gxsupport_test
