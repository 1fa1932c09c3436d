// The host side of tool libraries: a library's exports bound by name (the host's default for each one
// it lacks), its tool records read once into a tool family whose command ids come from the host's
// allocator, and the scan of a folder for such libraries.
#include "hostapp.h"
#include "hosttools.h"
#include "tracelib.h"
#include "tools/tooldefaults.h"
#include "tools/toolframe.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <system_error>
#include <type_traits>

namespace toollibrary {

// A missing export comes back as a null Proc, which Load has to test for: without ETRegisterTools
// it gives up, while the other exports get a default.
template <typename Proc>
Proc Bind(HMODULE module, const char* name) {
    // Through void (*)(), the generic function pointer type, which converts to any other.
    return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// Texts in a tool record may be null, and building a std::string from null is undefined, so null
// becomes the empty string here.
std::string Text(const char* text) {
    return text ? std::string(text) : std::string();
}

std::string Lower(std::string s) {
    // std::tolower is undefined for negative values, which a plain char above 127 can be, hence
    // the cast to unsigned char.
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

void Trace(int line, const std::string& text) {
    KVDebugLine("toollibrary", line, text.c_str());
}

} // namespace toollibrary

// A record's name may hold line breaks between its parts: "Draw\nBox" gives "Draw|Box". FindTool
// compares against this form, so a change here also changes which names it finds.
std::string HostToolInfo::MenuPath() const {
    std::string path = name;
    std::replace(path.begin(), path.end(), '\n', '|');
    return path;
}

HostToolLibrary::LoadResult HostToolLibrary::Load(const std::string& path, AppStruct* app) {
    using toollibrary::Trace;
    LoadResult result;
    // Cleared first so that the error number in the message cannot be one left by an earlier call.
    SetLastError(ERROR_SUCCESS);
    HMODULE module = LoadLibraryA(path.c_str());
    if (!module) {
        result.message = "cannot load the library (error " + std::to_string(GetLastError()) + ")";
        return result;
    }
    auto registerTools = toollibrary::Bind<ETRegisterToolsProc>(module, "ETRegisterTools");
    if (!registerTools) {
        // No object owns the module yet, so it is released by hand; once module_ is set, the
        // destructor does that on each return.
        FreeLibrary(module);
        result.status = LoadStatus::NotToolLibrary;
        result.message = "no ETRegisterTools export";
        return result;
    }
    std::unique_ptr<HostToolLibrary> library(new HostToolLibrary);
    library->path_ = path;
    library->module_ = module;
    // The app may still be null after this fallback, which is why adding and removing the family
    // both test app_.
    library->app_ = app ? app : AppGetCurrentApp();
    HostToolExports& e = library->exports_;
    e.ETRegisterTools = registerTools;
#define HOST_TOOL_BIND(name, answer)                                                                     \
    e.name = toollibrary::Bind<name##Proc>(module, #name);                                               \
    if (!e.name) {                                                                                       \
        e.name = &toollibrary::HostDefault<name##Proc, INT_PTR(answer)>::Call;                           \
        library->defaulted_.push_back(#name);                                                            \
    }
    // After this each export in the list has a pointer that can be called, the library's own or
    // the default with its fixed answer, and defaulted_ names those that were filled in.
    HOST_TOOL_EXPORTS(HOST_TOOL_BIND)
#undef HOST_TOOL_BIND
    for (const std::string& name : library->defaulted_)
        Trace(__LINE__, path + ": " + name + " missing, the host's default answers");

    // The records: copied, then the array goes back with delete[] (which frees texts and extras).
    ToolRecord* records = nullptr;
    int word = 0;
    const int count = registerTools(&records, &word);
    // Holds the command names in lower case, so "Box" and "BOX" count as a repeat. FindTool
    // ignores case too and would only ever reach the first of them.
    std::set<std::string> names;
    std::string bad;
    for (int i = 0; records && i < count; ++i) {
        const ToolRecord& r = records[i];
        if (!r.commandName || !*r.commandName) {
            bad = "tool " + std::to_string(i) + " has no command name";
            break;
        }
        if (!names.insert(toollibrary::Lower(r.commandName)).second) {
            bad = "tool " + std::to_string(i) + " repeats the command name " + r.commandName;
            break;
        }
        HostToolInfo t;
        t.name = toollibrary::Text(r.name);
        t.commandName = r.commandName;
        t.menuText = toollibrary::Text(r.menuText);
        t.prompt = toollibrary::Text(r.prompt);
        t.toolTip = toollibrary::Text(r.toolTip);
        t.option = r.option;
        t.valueA = r.valueA;
        t.flagB = r.flagB;
        t.flagC = r.flagC;
        t.flagD = r.flagD;
        t.helpId = r.helpId;
        // The extra block is optional; without one the flags read as 0.
        t.extraFlags = r.extra ? r.extra->flags : 0;
        library->tools_.push_back(std::move(t));
    }
    // Reached after a break as well, so a bad record does not leak the array. Nothing may use
    // records below this line; the message in bad is already a string of its own.
    delete[] records;
    // Catches a positive count with a null array: a count of 3 leaves 0 tools and the load fails.
    // A count of zero or less passes as a library without tools, which needs no command ids.
    if (bad.empty() && count > 0 && library->tools_.size() != size_t(count)) bad = "no tool records";
    if (!bad.empty()) {
        Trace(__LINE__, path + ": skipped, " + bad);
        result.status = LoadStatus::BadRecords;
        result.message = bad;
        return result; // the library unloads with the object
    }
    if (!library->tools_.empty()) {
        // One block of consecutive ids covers the whole library: with a base of 500, three tools
        // get 500, 501 and 502. A base of 0 means that none were given, and the destructor then
        // skips the family and the ids.
        library->baseId_ = HostAllocateCommandIds(LONG(library->tools_.size()));
        if (!library->baseId_) {
            result.status = LoadStatus::NoCommandIds;
            result.message = "no room for " + std::to_string(library->tools_.size()) + " command ids";
            return result;
        }
        HostToolFamily family;
        family.baseId = library->baseId_;
        for (size_t i = 0; i < library->tools_.size(); ++i) {
            HostToolInfo& t = library->tools_[i];
            t.commandId = library->baseId_ + LONG(i);
            HostTool tool;
            tool.commandName = t.commandName;
            tool.menuText = t.menuText;
            tool.menuPath = t.MenuPath();
            tool.prompt = t.prompt;
            tool.tooltip = t.toolTip;
            tool.helpId = t.helpId;
            tool.type = 1;
            family.tools.push_back(std::move(tool));
        }
        if (library->app_) HostAddToolFamily(library->app_, family);
    }
    result.status = LoadStatus::Loaded;
    // The list holds a plain pointer that owns nothing, and the destructor takes it out again. It
    // must be taken before the move below, which leaves library null; the object itself stays at
    // its address.
    hosttools::LoadedLibraries().push_back(library.get());
    result.library = std::move(library);
    return result;
}

// Also runs for a library whose load failed halfway, so each step copes with what was never set
// up. The order matters: running tools go first, the family leaves the app before its ids can be
// handed out again, and the module is freed last because the steps before it may still need its
// code.
HostToolLibrary::~HostToolLibrary() {
    // No tool of the library may outlive its code.
    HostToolRunner::Instance().LibraryGone(this);
    std::erase(hosttools::LoadedLibraries(), this);
    if (baseId_) {
        if (app_) HostRemoveToolFamily(app_, baseId_);
        HostFreeCommandIds(baseId_);
    }
    if (module_) FreeLibrary(module_);
}

int HostToolLibrary::FindTool(LONG commandId) const {
    for (size_t i = 0; i < tools_.size(); ++i)
        if (tools_[i].commandId == commandId) return int(i);
    return -1;
}

// Returns an index into tools_, or -1. Case is ignored and one leading '#' is dropped, so
// "#Draw|Box" is looked up as "draw|box".
int HostToolLibrary::FindTool(const std::string& wanted) const {
    std::string key = toollibrary::Lower(wanted);
    if (!key.empty() && key[0] == '#') key.erase(0, 1);
    for (size_t i = 0; i < tools_.size(); ++i)
        if (toollibrary::Lower(tools_[i].MenuPath()) == key) return int(i);
    // Runs only when no menu path matched, so the menu path of a later tool wins over the command
    // name of an earlier one.
    for (size_t i = 0; i < tools_.size(); ++i)
        if (toollibrary::Lower(tools_[i].commandName) == key) return int(i);
    return -1;
}

ToolLibraryScan ScanToolLibraries(const std::string& folder, AppStruct* app) {
    namespace fs = std::filesystem;
    ToolLibraryScan scan;
    std::error_code ec;
    std::vector<std::string> paths;
    // With the error_code forms a missing folder gives an empty scan rather than an exception, and
    // an error midway ends the walk but keeps the paths found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        // The extension must be exactly ".so", and names that start with "lib" are passed over:
        // "tools.so" is tried, "libtools.so" is not.
        if (it->path().extension() != ".so" || file.rfind("lib", 0) == 0) continue;
        // Uses an error code of its own, so that one unreadable entry is skipped without ending
        // the loop through ec.
        if (std::error_code fileError; !it->is_regular_file(fileError)) continue;
        paths.push_back(it->path().string());
    }
    // A directory is walked in no particular order; sorting makes the load order, and with it the
    // order in which ids are requested, repeatable.
    std::sort(paths.begin(), paths.end());
    for (const std::string& path : paths) {
        HostToolLibrary::LoadResult loaded = HostToolLibrary::Load(path, app);
        // A module without ETRegisterTools is dropped silently, since a folder may hold other
        // shared objects; the other failures are reported with their path.
        if (loaded.library) scan.libraries.push_back(std::move(loaded.library));
        else if (loaded.status != HostToolLibrary::LoadStatus::NotToolLibrary)
            scan.failures.push_back({path, loaded.message});
    }
    return scan;
}
