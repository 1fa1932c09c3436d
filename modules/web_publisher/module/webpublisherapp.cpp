// The module's application object: the colour request message is registered as the module loads.
#include "webpublisherapp.h"

#include "colorbutton.h"

namespace {
CWebPublisherApp theApp;
} // namespace

CWebPublisherApp::CWebPublisherApp() : CWinApp("WebPublisher") {}

BOOL CWebPublisherApp::InitInstance() {
    WebPublisherPickColorMessage();
    return TRUE;
}
