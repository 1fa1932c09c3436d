#include "filtererror.h"
#include "filterres.h"

#include <windows.h>

IMPLEMENT_DYNAMIC(CExceptionD, CException)
IMPLEMENT_DYNAMIC(CExceptionKvw, CExceptionD)

CString CExceptionKvw::GetMessageText() {
    // The user-visible text of a code comes from the string table (GetErrorStringId), not from here.
    return CString("JJJ");
}

int CExceptionKvw::ShowMessage(HWND owner, LPCSTR caption, UINT type) {
    CString text = GetMessageText();
    return MessageBoxA(owner, text, caption, type);
}

int GetErrorStringId(int code) {
    if (code < FILTER_ERR_READ || code > FILTER_ERR_UNKNOWN) return 0;
    return IDS_FILTER_ERR_READ + (code - FILTER_ERR_READ);
}
