// A template file from outside bytes, loaded by OnLoad of each test kind.
#include "testkinds.h"

#include <gx_fuzz.h>

#include <cstddef>
#include <cstdint>

void RegisterFuzzKinds();

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RegisterFuzzKinds();
    const std::string& path = gxfuzz::WriteScratchFile("template.lr", data, size);
    uictrls_test::CTestMember member;
    member.OnLoad("0", path.c_str());
    uictrls_test::CTestSet set;
    set.OnLoad("0", path.c_str());
    CNamedObjectsArray collection(1);
    LoadNamedObjectCollection(&collection, "Objects", path.c_str());
    return 0;
}
