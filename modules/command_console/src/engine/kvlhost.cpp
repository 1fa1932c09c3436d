#include "kvlhost.h"

#include <coredb.h>

IHostApplication* kvlGetHostApplication() {
    IHostCustomApplication* custom = AppGetCustomInterface(AppGetCurrentApp());
    if (!custom) return nullptr;
    IHostApplication* app = nullptr;
    if (FAILED(custom->QueryInterface(IID_IHostApplication, reinterpret_cast<void**>(&app)))) app = nullptr;
    custom->Release();
    return app;
}
