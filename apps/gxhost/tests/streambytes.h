// The bytes of a stream below a compound file's root storage, as the gxhost tests read the files
// the host saves.
#pragma once

#include <gxwin.h>
#include <objidl.h>

#include <string>

namespace gxhost_test {

// "" when the file or the stream is missing.
inline std::string StreamBytes(const std::string& file, const char16_t* name) {
    IStorage* root = nullptr;
    if (FAILED(StgOpenStorage(gx::Utf8ToWide(file).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                              &root)) ||
        !root)
        return "";
    std::string bytes;
    IStream* stream = nullptr;
    if (SUCCEEDED(root->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream)) && stream) {
        char chunk[65536];
        ULONG got = 0;
        while (SUCCEEDED(stream->Read(chunk, sizeof chunk, &got)) && got)
            bytes.append(chunk, got);
        stream->Release();
    }
    root->Release();
    return bytes;
}

} // namespace gxhost_test
