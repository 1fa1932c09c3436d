// Texts and help.
#include "webpubutil.h"

#include <oleauto.h>

CString WebPublisherString(UINT id) {
    CString text;
    // The lookup starts from MFC's current resource handle, which must lead to the string table.
    text.LoadString(id);
    return text;
}

void WebPublisherHelp(IApplication* app, LONG context) {
    if (!app) return;
    VARIANT file;
    VariantInit(&file);
    // Automation's mark for an omitted optional argument; VT_EMPTY would count as a passed value.
    file.vt = VT_ERROR;
    file.scode = DISP_E_PARAMNOTFOUND;
    VARIANT id;
    VariantInit(&id);
    id.vt = VT_I4;
    id.lVal = context;
    app->Help(&file, &id);
}
