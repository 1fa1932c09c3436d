// A string-array stream from outside bytes, then the collection it names loaded over the test kinds.
#include <uictrls.h>

#include <cstddef>
#include <cstdint>

void RegisterFuzzKinds();

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RegisterFuzzKinds();
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return 0;
    ULONG written = 0;
    stream->Write(data, static_cast<ULONG>(size), &written);
    LARGE_INTEGER zero{};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    CStringArray lines;
    if (StringArrayReadFromStream(&lines, stream)) {
        CNamedObjectsArray collection(1);
        LoadNamedObjectCollection(&collection, "Objects", StringArrayFileName(&lines));
    }
    RemoveStringArray(&lines);
    stream->Release();
    return 0;
}
