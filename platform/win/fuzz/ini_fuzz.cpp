// Reads arbitrary bytes as a private-profile file: lists its sections and keys, reads every value
// through buffers of several sizes, then edits the file and reads it again. Any crash, hang or
// sanitizer report is a fault; every answer must fit the buffer it was given, and reads within a read
// scope must answer as plain reads.
#include "gxprofile.h"
#include "gxwin.h"

#include "gx_fuzz.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The strings of a double-NUL list ("a\0b\0\0"), at most `limit` of them.
std::vector<std::string> SplitList(const char* list, DWORD length, size_t limit) {
    std::vector<std::string> items;
    for (DWORD i = 0; i < length && items.size() < limit;) {
        std::string item(list + i);
        if (item.empty()) break;
        i += static_cast<DWORD>(item.size()) + 1;
        items.push_back(std::move(item));
    }
    return items;
}

void Check(DWORD copied, DWORD size) {
    if (size > 0 && copied >= size) std::abort(); // the answer leaves room for the final NUL
}

// Every answer, appended to `answers`.
void ReadAll(const char* file, DWORD small, std::string& answers) {
    auto keep = [&](const char* text, DWORD n) {
        answers.append(text, n);
        answers += '|';
    };
    std::vector<char> buf(4096);
    const DWORD names = GetPrivateProfileSectionNamesA(buf.data(), static_cast<DWORD>(buf.size()), file);
    Check(names, static_cast<DWORD>(buf.size()));
    keep(buf.data(), names);
    std::vector<char> tiny(small);
    const DWORD cut = GetPrivateProfileSectionNamesA(tiny.data(), small, file);
    Check(cut, small);
    keep(tiny.data(), cut);
    for (const std::string& section : SplitList(buf.data(), names, 8)) {
        std::vector<char> keys(4096);
        const DWORD n = GetPrivateProfileStringA(section.c_str(), nullptr, "", keys.data(),
                                                 static_cast<DWORD>(keys.size()), file);
        Check(n, static_cast<DWORD>(keys.size()));
        keep(keys.data(), n);
        const DWORD lines = GetPrivateProfileSectionA(section.c_str(), tiny.data(), small, file);
        Check(lines, small);
        keep(tiny.data(), lines);
        for (const std::string& key : SplitList(keys.data(), n, 16)) {
            const DWORD value = GetPrivateProfileStringA(section.c_str(), key.c_str(), "d", tiny.data(), small, file);
            Check(value, small);
            keep(tiny.data(), value);
            answers += std::to_string(GetPrivateProfileIntA(section.c_str(), key.c_str(), -1, file));
        }
    }
}

void ReadAll(const char* file, DWORD small) {
    std::string plain, scoped;
    ReadAll(file, small, plain);
    {
        const gx::ProfileReadScope reads;
        ReadAll(file, small, scoped);
    }
    if (plain != scoped) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    const char* file = gxfuzz::WriteScratchFile("fuzz.ini", data, size).c_str();
    // Buffer sizes that cut answers short: 1 (room for the NUL only) to 33.
    const DWORD small = size ? 1 + data[0] % 33 : 1;
    ReadAll(file, small);
    std::vector<char> buf(4096);
    const DWORD names = GetPrivateProfileSectionNamesA(buf.data(), static_cast<DWORD>(buf.size()), file);
    const std::vector<std::string> sections = SplitList(buf.data(), names, 2);
    const std::string section = sections.empty() ? "Fuzz" : sections.front();
    WritePrivateProfileStringA(section.c_str(), "FuzzKey", "a value", file);
    WritePrivateProfileStringA("Added", "Key", "=;[]", file);
    WritePrivateProfileStringA(section.c_str(), "FuzzKey", nullptr, file);
    if (sections.size() > 1) WritePrivateProfileStringA(sections[1].c_str(), nullptr, nullptr, file);
    ReadAll(file, small);
    return 0;
}
