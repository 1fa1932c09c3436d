// Reads arbitrary bytes as a bar file (the reader behind IHostApplication::OpenCommandBars): no crash
// or leak, and a text that reads gives a tree that writes and reads back the same.
#include "coredb/records.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    CommandBarRecord root;
    if (!hostdb::ReadBarTree(std::string_view(reinterpret_cast<const char*>(data), size), &root)) {
        if (root.firstChild) __builtin_trap(); // a failed read makes nothing
        return 0;
    }
    const std::string written = hostdb::WriteBarTree(&root);
    CommandBarRecord again;
    if (!hostdb::ReadBarTree(written, &again) || hostdb::WriteBarTree(&again) != written) __builtin_trap();
    for (CommandBarRecord* tree : {&root, &again})
        while (CommandBarRecord* child = tree->firstChild)
            hostdb::FreeBarRecord(child);
    return 0;
}
