// The tools palette's settings read from an INI file made of the input's bytes, saved into a fresh
// file and read again: the second reading gives the same templates, current name, mode and theme, and
// the values read stay within their rules.
#include "gx_fuzz.h"
#include "palettesettings.h"

#include <hostapp.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Describe(const CPaletteSettings& s) {
    std::string out = "current [" + std::string(s.m_current) + "] mode " + std::to_string(s.m_mode) + " theme " +
                      std::to_string(s.m_theme) + "\n";
    for (const CPanelTemplate& t : s.m_templates) {
        out += "[" + std::string(t.m_name) + "]";
        for (size_t j = 0; j < t.m_panels.size(); ++j)
            out += " [" + std::string(t.m_panels[j]) + "]=" + std::to_string(t.m_states[j]);
        out += "\n";
    }
    return out;
}

// The INI files in memory when the machine has a memory file system: every write of a setting
// replaces the file, which costs far more on a disk.
const std::string& ScratchIni(const uint8_t* data, size_t size) {
    static const std::string dir = [] {
        char path[] = "/dev/shm/gx-fuzz-XXXXXX";
        return mkdtemp(path) ? std::string(path) : std::string();
    }();
    if (dir.empty()) return gxfuzz::WriteScratchFile("gxhost.ini", data, size);
    static std::string path = dir + "/gxhost.ini";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || (size && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) std::abort();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        HostMeterSetQuiet(true);
        return true;
    }();
    (void)quiet;
    const std::string& path = ScratchIni(data, size);
    HostSetIniFile(path);
    CPaletteSettings first;
    first.LoadPaletteSettings(nullptr);
    if (first.m_mode < 0 || first.m_mode > 2) gxfuzz::Finding("mode out of range");
    if (first.m_theme < 0 || first.m_theme > 12) gxfuzz::Finding("theme out of range");
    if (first.m_templates.empty()) gxfuzz::Finding("no template after loading");
    for (const CPanelTemplate& t : first.m_templates) {
        if (t.m_panels.empty() || t.m_panels.size() != t.m_states.size()) gxfuzz::Finding("a template without panels");
        for (const CString& p : t.m_panels)
            if (p.GetLength() > kSettingBufferSize - 1) gxfuzz::Finding("a panel name longer than the buffer");
    }

    const std::string saved = path + ".saved";
    std::remove(saved.c_str());
    HostSetIniFile(saved);
    first.SavePaletteSettings(nullptr);
    CPaletteSettings second;
    second.LoadPaletteSettings(nullptr);
    const std::string a = Describe(first), b = Describe(second);
    if (a != b) gxfuzz::Finding("the saved settings read back otherwise", a, b);
    HostSetIniFile("");
    return 0;
}
