// The console's settings file and its default alias table from any bytes. The first byte chooses:
// even, the rest is cmdconsole.txt, loaded with the host's built-in commands, after which every alias
// of every command's list must map back to its command; odd, the rest is the RCDATA table that the
// lookup walks (a copy of exactly its size, so that a read past it is caught).
#include "aliascheck.h"
#include "kvlapi_settings.h"

#include <gx_fuzz.h>
#include <hostapp.h>
#include <hostcommands.h>
#include <tracelib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string Settings() {
    static const std::string path = [] {
        // A memory file system where there is one: each input writes the file.
        char shm[] = "/dev/shm/gx-fuzz-aliases.XXXXXX", tmp[] = "/tmp/gx-fuzz-aliases.XXXXXX";
        const char* home = mkdtemp(shm) ? shm : mkdtemp(tmp);
        if (!home) std::abort();
        HostSetHomeDir(home);
        IUnknown* object = nullptr;
        AppStruct* app = AppNewEx(nullptr, 0, "", 0, "Korvan SDK", 0, nullptr, &object);
        if (!app || !HostAddBuiltInCommands(app)) std::abort();
        CString settings;
        appGetSettingsPath(&settings, nullptr);
        return std::string(settings);
    }();
    return path;
}

void LoadSettings(const uint8_t* data, size_t size) {
    const std::string path = Settings();
    {
        CStdioFile file;
        if (!file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary)) std::abort();
        file.Write(data, UINT(size));
        file.Close();
    }
    commandClearAliases();
    HostTraceClear(); // the named problems of the last input
    commandLoadAliases();
    const std::string broken = AliasInvariantBreak();
    if (!broken.empty()) gxfuzz::Finding("an alias does not map back to its command: " + broken);
    // The alias page's edits keep it too: an alias taken from its command (unassigned, then
    // removed) and given to another, a list extended, and a command's defaults merged again.
    CString holder;
    if (commandFindAlias("r", &holder)) {
        commandUnassignAliases(holder, "r");
        commandRemoveAliases("r");
    }
    commandSetAliases("View|Redraw", "r");
    commandSetAliases("Draw|Line", "l,zz");
    commandMergeDefaultAliases("Edit|Undo");
    const std::string edited = AliasInvariantBreak();
    if (!edited.empty()) gxfuzz::Finding("after the edits: " + edited);
}

void WalkTable(const uint8_t* data, size_t size) {
    const std::vector<char> table(data, data + size);
    CString list;
    for (const char* path : {"Draw|Line", "draw|line", "", "A"}) {
        if (commandFindAliasRow(table.data(), table.size(), path, &list) && list.GetLength() > int(size))
            gxfuzz::Finding("an alias list longer than the table");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1 << 18)) return 0;
    if (data[0] & 1)
        WalkTable(data + 1, size - 1);
    else
        LoadSettings(data + 1, size - 1);
    return 0;
}
