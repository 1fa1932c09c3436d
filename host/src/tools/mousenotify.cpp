// The left mouse button as the tool libraries hear of it: every loaded library that exports
// ETNotifyTool gets the button's going down and up with the record of toolmouse.h.
#include "tools/toolframe.h"

#include "hosttools.h"
#include "toolmouse.h"

#include <filesystem>

void hosttools::NotifyMouseButton(UINT message, double x, double y, double z,
                                  const std::function<void(const std::string&)>& log) {
    ToolMousePoint point;
    point.x = x;
    point.y = y;
    point.z = z;
    ToolMouseRecord record;
    record.point = HostHandleToI4(&point);
    record.message = WORD(message);
    // The button goes down on the click; it comes up as the release of the capture the view took.
    const bool down = message == WM_LBUTTONDOWN;
    record.captured = down ? 0 : 1;
    record.clicked = down ? 1 : 0;
    // A library may unload meanwhile: the list is copied.
    const std::vector<HostToolLibrary*> libraries = LoadedLibraries();
    for (HostToolLibrary* library : libraries) {
        auto notify = reinterpret_cast<ETNotifyToolProc>(reinterpret_cast<void*>(GetProcAddress(library->Module(), "ETNotifyTool")));
        if (!notify) continue;
        const int answer = notify(0, int(message), &record);
        if (log)
            log("ETNotifyTool(" + std::filesystem::path(library->Path()).filename().string() + ", 0, " +
                std::to_string(message) + ") -> " + std::to_string(answer));
    }
    HostHandleRelease(&point);
}
