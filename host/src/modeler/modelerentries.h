// The one door between the host library and the modeller's own library (libgxmodeler.so, over Open
// CASCADE): the host loads that library the first time something needs the modeller, asks its one
// export (`HostModelerEntries`) for this table, and reaches the modeller only through it. A command
// that never touches a body, a B-spline curve or the IGES exchange never loads Open CASCADE.
#pragma once

#include "modeler3d.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hostmodeler {

struct ModelerEntries {
    void (*deleteBody)(ModelerBody* body);
    ModelerBody* (*copyBody)(const ModelerBody* body);
    bool (*transformBody)(ModelerBody* body, const MatrixStruct* matrix);
    bool (*writeBodyText)(const ModelerBody* body, std::string& out, std::string* why);
    ModelerBody* (*readBodyText)(std::string_view text, std::string* why);
    bool (*checkBodyText)(std::string_view text, std::string* why);
    bool (*bodyIsGroup)(const ModelerBody* body);
    void (*setBodyGroup)(ModelerBody* body, bool group);
    IHost3DModeler* (*newModeler)(AppStruct* app);
    IHostIgesExporter* (*ownIgesExporter)();
    IHostIgesTranslator* (*ownIgesTranslator)(AppStruct* app);
    bool (*curvePoints)(GraphicStruct* graphic, const MatrixStruct* frame, double tolerance, int most,
                        std::vector<double>& xyz);
    int (*addBodyExtents)(GraphicStruct* graphic, ExtentsStruct* extents, const MatrixStruct* matrix);
    int (*addBodyBounds)(GraphicStruct* graphic, ExtentsStruct* extents, const MatrixStruct* matrix);
    int (*addCurveExtents)(GraphicStruct* graphic, ExtentsStruct* extents, const MatrixStruct* matrix);
    void (*setIgesReadHook)(std::function<void(const char* path)> hook);
    long (*liveObjects)();
};

// The modeller's library as the platform's loader names it.
inline constexpr const char* kModelerLibrary = "gxmodeler.dll";
// Its one export: `const ModelerEntries* HostModelerEntries()`.
inline constexpr const char* kModelerEntriesExport = "HostModelerEntries";

// The table, loading the modeller's library on the first call; null (told once on the standard
// error) when it cannot be loaded.
const ModelerEntries* Modeler();
// The table when the library is loaded already, else null (never loads it).
const ModelerEntries* ModelerIfLoaded();

} // namespace hostmodeler
