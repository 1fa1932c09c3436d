// The modeller library's one export: the table of what the host reaches it for.
#include "modelerentries.h"
#include "occtmodel.h"

extern "C" __attribute__((visibility("default"))) const hostmodeler::ModelerEntries* HostModelerEntries() {
    using namespace hostmodeler::kernel;
    static const hostmodeler::ModelerEntries entries{
        DeleteBody,       CopyBody,      TransformBody,  WriteBodyText,     ReadBodyText,    CheckBodyText,
        BodyIsGroup,      SetBodyGroup,  NewModeler,     OwnIgesExporter,   OwnIgesTranslator, CurvePoints,
        AddBodyExtents,   AddBodyBounds, AddCurveExtents, SetIgesReadHook, LiveCount,
    };
    return &entries;
}
