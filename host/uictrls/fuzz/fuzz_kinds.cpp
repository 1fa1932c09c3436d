// What the fuzz targets share: the test kinds, registered once, and a string array read from the bytes.
#include "testkinds.h"

#include <cstddef>
#include <cstdint>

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

bool StringArrayFromBytes(const uint8_t* data, size_t size, CStringArray* lines) {
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return false;
    ULONG written = 0;
    stream->Write(data, static_cast<ULONG>(size), &written);
    LARGE_INTEGER zero{};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    const bool read = StringArrayReadFromStream(lines, stream) != FALSE;
    stream->Release();
    return read;
}
