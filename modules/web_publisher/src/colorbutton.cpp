// The colour buttons and the colour request message.
#include "colorbutton.h"

UINT WebPublisherPickColorMessage() {
    static const UINT message = RegisterWindowMessageA("WM_PICKCOLOR");
    return message;
}
