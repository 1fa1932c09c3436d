// A "PUBLISH TO WEB" section of any bytes (before the first zero byte) in a real profile file, loaded,
// saved and loaded again, with the filter texts after it (a line each) read into the format list:
// no crash, and the second load equals the first.
#include "gx_fuzz.h"
#include "profile.h"

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

namespace {

std::string Describe(const CIniSetting& s) {
    std::string out;
    const auto add = [&](const char* name, const std::string& value) { out += std::string(name) + "=" + value + "\n"; };
    add("view", std::to_string(s.m_bViewInBrowser));
    add("all", std::to_string(s.m_bAllInOnePage));
    add("full", std::to_string(s.m_bFullSized));
    for (int v : {s.m_nMainX, s.m_nMainY, s.m_nCustX, s.m_nCustY, s.m_nMaxX, s.m_nMaxY, int(s.m_clrText), int(s.m_clrBack)})
        add("n", std::to_string(v));
    for (const CString& path : s.m_strPath)
        add("path", path.GetString());
    for (INT_PTR i = 0; i < s.m_aFilters.GetSize(); ++i) {
        const KVFiltrRecord& r = s.m_aFilters[i];
        add("format", std::string(r.strExt) + " " + std::to_string(r.bEnabled) + " [" + r.strClassId.GetString() + "][" +
                          r.strFileParam.GetString() + "][" + r.strParamString.GetString() + "][" +
                          r.strCodeBase.GetString() + "][" + r.strPluginsPage.GetString() + "]");
    }
    return out;
}

// A format the profile can name apart from the others: its extension is a key of its own (keys are
// compared without case and trimmed, and cannot hold '=' or line ends or start a comment or section).
bool Representable(const std::string& ext, std::vector<std::string>& keys) {
    if (ext.empty() || ext.find_first_of("=\r\n") != std::string::npos || ext[0] == ';' || ext[0] == '#' ||
        ext[0] == '[' || isspace(static_cast<unsigned char>(ext.front())) ||
        isspace(static_cast<unsigned char>(ext.back())))
        return false;
    for (const char c : ext)
        if (static_cast<unsigned char>(c) < 0x20) return false;
    std::string lower = ext;
    for (char& c : lower)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    for (const std::string& key : keys)
        if (key == lower) return false;
    keys.push_back(lower);
    return true;
}

void LoadWithFilters(CIniSetting& s, const std::string& file, const std::vector<std::string>& filters) {
    s.Init(file.c_str(), "PUBLISH TO WEB");
    s.Load();
    for (const std::string& filter : filters)
        s.AddFilterFormat(filter.c_str());
    s.EnableDefaultFormats();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string section = "[PUBLISH TO WEB]\n" + input.substr(0, split);
    std::vector<std::string> filters;
    if (split != std::string::npos) {
        const std::string rest = input.substr(split + 1);
        size_t start = 0;
        while (start <= rest.size()) {
            const size_t end = rest.find('\n', start);
            filters.push_back(rest.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        // Every text goes through the extension reader; the list gets those the profile can tell apart.
        std::vector<std::string> keys, kept;
        for (const std::string& f : filters) {
            const std::string ext = ExtractExtension(f.c_str()).GetString();
            if (ext == "SLW" || ext == "TMP" || ext == "ASV" || Representable(ext, keys)) kept.push_back(f);
        }
        filters.swap(kept);
    }
    const std::string& file =
        gxfuzz::WriteScratchFile("profile.ini", reinterpret_cast<const uint8_t*>(section.data()), section.size());
    CIniSetting first;
    LoadWithFilters(first, file, filters);
    const std::string loaded = Describe(first);
    first.Save();
    CIniSetting second;
    LoadWithFilters(second, file, filters);
    const std::string again = Describe(second);
    if (loaded != again) gxfuzz::Finding("the second load differs from the first", loaded, again);
    return 0;
}
