// A string-array stream from outside bytes, then the collection it names loaded over the test kinds.
#include <uictrls.h>

#include <cstddef>
#include <cstdint>

bool StringArrayFromBytes(const uint8_t* data, size_t size, CStringArray* lines);

void RegisterFuzzKinds();

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RegisterFuzzKinds();
    CStringArray lines;
    if (StringArrayFromBytes(data, size, &lines)) {
        CNamedObjectsArray collection(1);
        LoadNamedObjectCollection(&collection, "Objects", StringArrayFileName(&lines));
    }
    RemoveStringArray(&lines);
    return 0;
}
