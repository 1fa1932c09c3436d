// A regen method's automatic property page: the modal page the host shows for one graphic of the
// method, answered through the dialog responder like every other modal dialog.
#pragma once

#include "coredb.h"

#include <string>
#include <vector>

extern "C" {
// Shows the automatic page of regen method `methodId` for the graphic: a modal dialog titled with the
// method's name, with OK and Cancel. Non-zero when the user confirmed it (OK), 0 when it was cancelled,
// the method is unknown or there is no graphic. The remaining arguments are accepted as the host takes
// them.
GX_API int RegenMethodDoAutoPage(AppStruct* app, LONG methodId, LONG reserved1, GraphicStruct* graphic,
                                 int reserved2 = 1, int reserved3 = 0, int reserved4 = 0);
}

// One call of RegenMethodDoAutoPage, as the host recorded it.
struct HostAutoPageCall {
    std::string method; // the method's name, empty for an unknown id
    LONG methodId = 0;
    GraphicStruct* graphic = nullptr;
    LONG reserved1 = 0;
    int reserved2 = 0, reserved3 = 0, reserved4 = 0;
    int answer = 0;
};
// The calls since the last take.
GX_API std::vector<HostAutoPageCall> HostTakeAutoPageCalls();

// The graphic class "Tolerance.ANSI": a feature control frame. Its schema: "Selected" (Boolean), the
// three cell texts "Characteristic", "Tolerance" and "Datum" and the text height "Height"; its
// regeneration draws the frame box with a cell for each non-empty text, its lower-left corner at the
// graphic's vertex 0 (made at the origin when the graphic has none).
inline constexpr const char* kHostToleranceClass = "Tolerance.ANSI";
