// The host's inspector bar as a user types into it: the running tool's field takes the value, then the
// frame's input callback hears of it.
#include "hostframe.h"
#include "hosttools.h"

#include <strings.h>

bool HostTypeToolField(AppStruct* app, const std::string& name, const std::string& value) {
    if (!app) app = AppGetCurrentApp();
    HostToolRunner& runner = HostToolRunner::Instance();
    const auto& fields = runner.Fields();
    size_t n = 0;
    while (n < fields.size() && strcasecmp(fields[n].name.c_str(), name.c_str()) != 0)
        ++n;
    if (!runner.Running() || n == fields.size()) return false;
    const std::string field = fields[n].name;
    runner.Field(int(n) + 1, value);
    if (HostInputPretranslateProc callback = HostGetFrameCallbacks(app).pretranslate) {
        const std::string text = field + '\x01' + value;
        callback(text.c_str(), 0);
        callback(text.c_str(), 2);
    }
    return true;
}
