// The application object's run of a command by id: recorded with the other slot calls, then run as the
// frame runs a command chosen from its menu.
#include "records.h"

#include <hostcommands.h>

namespace hostdb {

HRESULT RunToolCommand(AppStruct* app, LONG id) {
    RecordSlotCall(33, {id});
    if (!app) return E_UNEXPECTED;
    return HostRunCommand(app, id) ? S_OK : E_INVALIDARG;
}

} // namespace hostdb
