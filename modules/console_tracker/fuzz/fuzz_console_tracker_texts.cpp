// The tracker's own text paths: the input becomes the strings of a wrapped tool's resources (its
// prompt 7001, title 7002 and local-menu item 7003, split at the byte 0x1F), then a wide edit-field
// text (UTF-16 code units) and a typed text. The tracker, in front of a tool that leaves every text to
// its resources, reports the prompt and the menu item to a checking drag site, loads the title into
// buffers of 0 to 300 bytes, and passes the edit-field text and the typed characters on.
// No access may leave a buffer (ASan); every text reported or written must end within its bound.
#include "zozozidragger.h"

#include <draggers/exports.h>

#include <gx_fuzz.h>
#include <gxres.h>
#include <stringblocks.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kPrompt = 7001, kTitle = 7002, kMenu = 7003;

void Bounded(const char* text, size_t most, const char* what) {
    if (text && strnlen(text, most + 1) > most) gxfuzz::Finding(std::string(what) + ": too long");
}

// A drag site that checks the texts the tracker reports.
class CheckingSite : public CZOZOziDrag {
public:
    void SetPrevTool(UINT) override {}
    void SpyEnd() override {}
    int ToolNotify(INT32, short) override { return 0; }
    int NextPoint(void*, int, int result) override { return result; }
    int Cancel() override { return 0; }
    int LocalMenuCommand(int, UINT, int) override { return 1; }
    int Enter() override { return 0; }
    int CtrlEnter() override { return 0; }
    int DoubleClick() override { return 0; }
    int LocalMenuInfo(int, const char* text) override {
        Bounded(text, 255, "local-menu text");
        return 0;
    }
    int SetBarTitle(const char* text) override {
        Bounded(text, 255, "title");
        return 0;
    }
    int PromptText(const char* text) override {
        Bounded(text, 255, "prompt");
        return 1;
    }
    int Char(int, int, int, int) override { return 0; }
    int EditFieldText(int, const char* text) override {
        if (!text) gxfuzz::Finding("a null edit-field text");
        else if (std::strlen(text) > expectedEditLength) gxfuzz::Finding("edit-field text longer than its input");
        return 1;
    }
    int PropertyText(const char*, const char*) override { return 1; }
    int LockField(UINT, int, int) override { return 0; }
    int PropertyState(const char*, int, int) override { return 1; }
    void Sleep(UINT) override {}
    void WakeUp(UINT) override {}

    size_t expectedEditLength = 0;
};

// A tool that leaves every text to its resources (or, with `ownLoaders`, to the library's loaders).
class Wrapped : public EDBaseDragger {
public:
    bool ownLoaders = false;
    int next = 0;
    int GetPromptID() override { return kPrompt; }
    int GetFirstLMIDS() override {
        next = kMenu | 0x20000;
        return GetNextLMIDS();
    }
    int GetNextLMIDS() override {
        const int id = next;
        next = 0;
        return id;
    }
    int LoadTitleString(char*, int, int) override { return 0; }
    int LoadPromptString(char* buffer, int id, int size) override {
        return ownLoaders ? EDBaseDragger::LoadPromptString(buffer, id, size) : 0;
    }
    int LoadLMPromptString(char* buffer, int id, int size) override {
        return ownLoaders ? EDBaseDragger::LoadLMPromptString(buffer, id, size) : 0;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (parts.size() < 5 && start <= size) {
        const uint8_t* end = static_cast<const uint8_t*>(std::memchr(data + start, 0x1F, size - start));
        const size_t stop = end ? size_t(end - data) : size;
        parts.emplace_back(reinterpret_cast<const char*>(data) + start, stop - start);
        start = stop + 1;
    }
    parts.resize(5);
    const auto blocks = draggersfuzz::StringBlocks({{kPrompt, parts[0]}, {kTitle, parts[1]}, {kMenu, parts[2]}});
    std::vector<gx::ResourceEntry> entries;
    for (const auto& [block, bytes] : blocks)
        entries.push_back({nullptr, 6, nullptr, block, bytes.data(), uint32_t(bytes.size())});
    static int anchor;
    if (!gx::RegisterModuleResources(&anchor, entries.data(), entries.size(), "fuzz"))
        gxfuzz::Finding("the string table was refused");

    CheckingSite site;
    Wrapped wrapped;
    wrapped.ownLoaders = size % 2 == 1;
    EDBaseDragger* tracker = EDDCDragger(5, 5, nullptr);
    if (!tracker) gxfuzz::Finding("no tracker");
    static_cast<CZOZOziDragger*>(tracker)->m_site = &site;
    EDDSetPrevDragger(tracker, &wrapped);

    EDDgetpromptID(tracker);
    EDDgetfirstLMIDS(tracker);
    EDDgetnextLMIDS(tracker);
    for (int s = 0; s <= 300; ++s) {
        std::unique_ptr<char[]> buffer(new char[size_t(s > 0 ? s : 1)]);
        std::memset(buffer.get(), 'Z', size_t(s > 0 ? s : 1));
        EDDLoadTitleString(tracker, s > 0 ? buffer.get() : nullptr, kTitle, s);
        if (s > 0 && !std::memchr(buffer.get(), 0, size_t(s))) gxfuzz::Finding("title: not terminated");
    }
    // The wide edit-field text: whole, however long; in the ANSI page each unit is at most a few bytes.
    std::u16string wide;
    for (size_t i = 0; i + 1 < parts[3].size(); i += 2)
        wide.push_back(char16_t(uint8_t(parts[3][i]) | (uint8_t(parts[3][i + 1]) << 8)));
    const size_t nul = wide.find(u'\0');
    if (nul != std::u16string::npos) wide.resize(nul);
    site.expectedEditLength = wide.size() * 4;
    EDDOnUCEditFieldChange(tracker, 1000, wide.c_str());
    EDDOnUCEditFieldChange(tracker, 1000, nullptr);
    CString typed(parts[4].c_str());
    EDDExtInquiry(tracker, 20, &typed, nullptr);

    EDDbyebye(tracker);
    EDDDDragger(tracker, 0);
    gx::UnregisterModuleResources(entries.data());
    return 0;
}
