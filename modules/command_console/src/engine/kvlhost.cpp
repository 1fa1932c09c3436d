/*
 * Reaches the host's application interface through its custom interface and packs values into
 * VARIANTs. The custom interface is released on success and failure alike, so the caller owns one
 * reference at most; a null text becomes an empty BSTR.
 */
#include "kvlhost.h"

#include <coredb.h>
#include <gxole.h>
#include <oleauto.h>

IHostApplication* kvlGetHostApplication() {
    IHostCustomApplication* custom = AppGetCustomInterface(AppGetCurrentApp());
    if (!custom) return nullptr;
    IHostApplication* app = nullptr;
    if (FAILED(custom->QueryInterface(IID_IHostApplication, reinterpret_cast<void**>(&app)))) app = nullptr;
    custom->Release();
    return app;
}

VARIANT kvlMakeR8(double value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = value;
    return v;
}

VARIANT kvlMakeUi4(UINT value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_UI4;
    v.ulVal = value;
    return v;
}

VARIANT kvlMakeBstr(const char* text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = gx::BstrFromAnsi(text ? text : "");
    return v;
}
