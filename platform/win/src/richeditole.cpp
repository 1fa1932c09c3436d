// The rich edit control's OLE side: the text document EM_GETOLEINTERFACE hands out and the OLE
// callback's say over pasted and dropped data.
#include "richeditmodel.h"

namespace gx::win::richedit {

void* OleInterface(HWND, Model&) {
    return nullptr;
}

bool AcceptClipboard(HWND, Model& m) {
    return m.callback == nullptr;
}

void ReleaseOle(Model& m) {
    m.callback = nullptr;
    m.document = nullptr;
}

} // namespace gx::win::richedit
