// The test kinds, registered once for a fuzz target.
#include "../tests/testkinds.h"

namespace {
CPropertiesInfo g_props;
CNamedObjectsArray g_templates(1);
} // namespace

void RegisterFuzzKinds() {
    static const bool registered = [] {
        uictrls_test::RegisterTestKinds(g_props, g_templates);
        return true;
    }();
    (void)registered;
}
