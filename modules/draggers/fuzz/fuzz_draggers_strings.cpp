// The tool texts from a language module's string table: the input becomes the strings of tools 0-3
// (ids 0-3, 3000-3003, 5000-5003), of their local-menu items (100-107) and of two prompts, split at
// the byte 0x1F; then the record builder and every string export run with buffers of 0 to 300 bytes
// (each size with one id, the ids in turn; every id at the sizes where texts are cut).
// No access may leave a buffer (ASan) and every text written must be terminated within its buffer.
#include "draggers/edbasedragger.h"
#include "draggers/exports.h"
#include "draggers/toolstrings.h"

#include "stringblocks.h"

#include <gx_fuzz.h>
#include <gxres.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <vector>


namespace {

const int kIds[] = {0, 1, 2, 3, 3000, 3001, 3002, 3003, 5000, 5001, 5002, 5003,
                    100, 101, 102, 103, 104, 105, 106, 107, 200, 201};

// An accelerator table of two entries for host ids 1 and 2 (module ids 100, 101).
const uint8_t kAccelerators[] = {0x09, 0, 'C', 0, 100, 0, 0, 0, 0x81, 0, 0x74, 0, 101, 0, 0, 0};

void CheckTerminated(const char* buffer, int size, const char* what) {
    if (size > 0 && !std::memchr(buffer, 0, size_t(size))) gxfuzz::Finding(std::string(what) + ": not terminated");
}

// Each export into a buffer of exactly `size` bytes (on the heap, so that ASan sees its end), for the
// ids of `ids`.
template <size_t N>
void LoadAll(EDBaseDragger* dragger, int size, const int (&ids)[N]) {
    typedef INT_PTR (*Loader)(EDBaseDragger*, char*, int, int);
    const struct {
        Loader load;
        const char* name;
    } loaders[] = {{EDDLoadLMString, "EDDLoadLMString"},
                   {EDDLoadLMPromptString, "EDDLoadLMPromptString"},
                   {EDDLoadTitleString, "EDDLoadTitleString"},
                   {EDDLoadPromptString, "EDDLoadPromptString"}};
    for (const auto& l : loaders) {
        for (int id : ids) {
            std::unique_ptr<char[]> buffer(new char[size_t(size > 0 ? size : 1)]);
            std::memset(buffer.get(), 'Z', size_t(size > 0 ? size : 1));
            l.load(dragger, size > 0 ? buffer.get() : nullptr, id, size);
            if (size > 0) CheckTerminated(buffer.get(), size, l.name);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::map<int, std::string> texts;
    size_t start = 0;
    for (size_t k = 0; k < sizeof kIds / sizeof kIds[0] && start <= size; ++k) {
        const uint8_t* end = static_cast<const uint8_t*>(std::memchr(data + start, 0x1F, size - start));
        const size_t stop = end ? size_t(end - data) : size;
        texts[kIds[k]] = std::string(reinterpret_cast<const char*>(data) + start, stop - start);
        start = stop + 1;
    }
    const auto blocks = draggersfuzz::StringBlocks(texts);
    std::vector<gx::ResourceEntry> entries;
    for (const auto& [block, bytes] : blocks)
        entries.push_back({nullptr, 6, nullptr, block, bytes.data(), uint32_t(bytes.size())});
    entries.push_back({nullptr, 9, nullptr, 300, kAccelerators, sizeof kAccelerators});
    static int anchor;
    if (!gx::RegisterModuleResources(&anchor, entries.data(), entries.size(), "fuzz"))
        gxfuzz::Finding("the string table was refused");

    ToolRecord* records = nullptr;
    int word = 0;
    const int count = ETRegisterTools(&records, &word);
    for (int i = 0; i < count; ++i) {
        const char* all[] = {records[i].name, records[i].commandName, records[i].menuText, records[i].prompt,
                             records[i].toolTip};
        for (const char* t : all)
            if (!t || std::strlen(t) > 254) gxfuzz::Finding("a record text is missing or too long");
    }
    delete[] records;

    EDBaseDragger* dragger = EDDCDragger(1000, 1000, nullptr);
    // Every size with one id (the ids in turn), and every id at the sizes where texts get cut.
    const int ids[] = {1, 2, 8, 101, 200, 201, 3000};
    for (int s = 0; s <= 300; ++s) {
        const int one[] = {ids[s % 7]};
        LoadAll(s % 2 ? dragger : nullptr, s, one);
    }
    for (int s : {0, 1, 2, 3, 31, 32, 127, 128, 254, 255, 256, 300}) {
        LoadAll(nullptr, s, ids);
        LoadAll(dragger, s, ids);
    }
    for (int hostId = 0; hostId < 10; ++hostId) {
        char key[128];
        char prompt[128];
        std::memset(key, 'Z', sizeof key);
        std::memset(prompt, 'Z', sizeof prompt);
        ToolShotKeyInfo info{key, nullptr, prompt};
        EDDGetShotKeyInfo(dragger, hostId, &info);
        CheckTerminated(key, sizeof key, "shortcut key");
        CheckTerminated(prompt, sizeof prompt, "shortcut prompt");
    }
    EDDDDragger(dragger, 0);
    gx::UnregisterModuleResources(entries.data());
    return 0;
}
