// Reads arbitrary bytes as a compound file: a file the reader accepts is walked whole (every storage
// opened, every stream read to its end through seeks and short reads), then written again and read
// back, which must give the same elements with the same bytes. Any crash, sanitizer report or
// difference is a fault.
#include "gx_fuzz.h"
#include "gxstorage.h"
#include "objidl.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// "path size checksum" per element in enumeration order, storages first-level before their children.
std::string Walk(IStorage* root) {
    std::string out;
    std::vector<std::pair<IStorage*, std::u16string>> todo{{root, u""}};
    root->AddRef();
    while (!todo.empty()) {
        auto [storage, prefix] = std::move(todo.back());
        todo.pop_back();
        IEnumSTATSTG* e = nullptr;
        if (storage->EnumElements(0, nullptr, 0, &e) != S_OK) gxfuzz::Finding("EnumElements failed on an open storage");
        STATSTG stat;
        ULONG got = 0;
        while (e->Next(1, &stat, &got) == S_OK) {
            const std::u16string path = prefix + u"/" + stat.pwcsName;
            for (char16_t c : path)
                out += std::to_string(static_cast<unsigned>(c)) + ",";
            if (stat.type == STGTY_STORAGE) {
                IStorage* sub = nullptr;
                if (storage->OpenStorage(stat.pwcsName, nullptr, 0x10, nullptr, 0, &sub) != S_OK)
                    gxfuzz::Finding("a listed storage does not open");
                todo.emplace_back(sub, path);
                out += " storage\n";
            } else {
                IStream* stream = nullptr;
                if (storage->OpenStream(stat.pwcsName, nullptr, 0x10, 0, &stream) != S_OK)
                    gxfuzz::Finding("a listed stream does not open");
                uint64_t sum = 0, total = 0;
                unsigned char buffer[777];
                ULONG n = 0;
                while (stream->Read(buffer, sizeof buffer, &n) == S_OK && n) {
                    for (ULONG i = 0; i < n; ++i)
                        sum = sum * 31 + buffer[i];
                    total += n;
                }
                if (total != stat.cbSize.QuadPart) gxfuzz::Finding("a stream reads other than its size");
                LARGE_INTEGER back{};
                back.QuadPart = -3;
                if (stream->Seek(back, STREAM_SEEK_END, nullptr) == S_OK) stream->Read(buffer, 10, &n);
                stream->Release();
                out += " " + std::to_string(total) + " " + std::to_string(sum) + "\n";
            }
            CoTaskMemFree(stat.pwcsName);
        }
        e->Release();
        storage->Release();
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IStorage* root = nullptr;
    if (gx::ole::StgOpenStorageInMemory(data, size, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &root) != S_OK) return 0;
    const std::string first = Walk(root);
    // Written anew (a changed class makes the commit write), it reads back the same.
    CLSID clsid{};
    clsid.Data1 = 1;
    if (root->SetClass(clsid) != S_OK || root->Commit(STGC_DEFAULT) != S_OK) gxfuzz::Finding("commit failed");
    std::vector<unsigned char> image;
    gx::ole::StgGetMemoryImage(root, &image);
    root->Release();
    IStorage* again = nullptr;
    if (gx::ole::StgOpenStorageInMemory(image.data(), image.size(), STGM_READ | STGM_SHARE_EXCLUSIVE, &again) != S_OK)
        gxfuzz::Finding("a file written from a file read does not open");
    const std::string second = Walk(again);
    again->Release();
    if (first != second) gxfuzz::Finding("written again, the file reads otherwise", first, second);
    return 0;
}
