// The registration of the common controls: each control's source adds its class to the table at load
// time, where it is registered at once, and InitCommonControlsEx registers the groups asked for again
// when a class went missing.
#include "commctrl.h"
#include "window.h"

#include <vector>

namespace gx::commctrl {

namespace {

struct Registration {
    DWORD icc = 0;
    void (*registerClass)() = nullptr;
};

std::vector<Registration>& Table() {
    static auto* table = new std::vector<Registration>;
    return *table;
}

} // namespace

} // namespace gx::commctrl

namespace gx {

void AddCommonControlClass(DWORD icc, void (*registerClass)()) {
    if (!registerClass) return;
    commctrl::Table().push_back({icc, registerClass});
    registerClass();
}

} // namespace gx

namespace gx::win {

LRESULT NotifyParent(HWND control, UINT code, NMHDR& header) {
    const HWND parent = GetParent(control);
    header.hwndFrom = control;
    header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
    header.code = code;
    if (!parent) return 0;
    return SendMessageA(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

} // namespace gx::win

extern "C" {

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc) {
    if (!icc || icc->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    for (const auto& r : gx::commctrl::Table())
        if (r.icc & icc->dwICC) r.registerClass();
    return TRUE;
}

void InitCommonControls() {
    const INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
}

} // extern "C"
