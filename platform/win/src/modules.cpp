// The module table: LoadLibraryA and friends over dlopen, DllMain notifications, module names mapped
// to the built libraries, and the module that contains an address.
#include "gxwin.h"
#include "internal.h"

#include <dirent.h>
#include <fcntl.h>
#include <dlfcn.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <unordered_map>

using gx::detail::EndsWithNoCase;
using gx::detail::EqualNoCase;
using gx::detail::FoldCase;

namespace {

struct Module {
    uint32_t handle = 0;
    const void* base = nullptr; // dladdr's dli_fbase, the key of the table
    void* dl = nullptr;         // the dlopen handle LoadLibraryA holds, null while it holds none
    unsigned refs = 0;          // LoadLibraryA references
    bool ours = false;          // brought into the process by LoadLibraryA: DllMain is told
    bool attached = false;      // DllMain(DLL_PROCESS_ATTACH) has been called and succeeded
    bool executable = false;
    std::string path;
    std::string file; // lower-case file name, for GetModuleHandleA
};

// The libraries of the host, all served by the one host stand-in library.
constexpr const char* kHostLibraries[] = {
    "appapi",    "calculator", "coredb",   "dwgprovider", "entityext", "exprcalc",
    "exprlib",   "geomlib",    "langpack", "mtsio",       "profiler",  "proppages",
    "propsheet", "querydb",    "sdkaddon", "tieapi",      "tracelib",      "xmlsettings",
    // The drawing database library's older module names, newest first.
    "coredb8",   "coredb7",    "coredb6",
};
constexpr const char* kHostLibraryFile = "libgxhostapi.so";
// The host's libraries that are libraries of their own.
constexpr const char* kOwnHostLibraries[][2] = {
    {"dwgtranslator", "libgxdwgtranslator.so"},
    {"wininet", "libgxwininet.so"},
    {"uictrls", "libgxuictrls.so"},
    {"wrapkvapp", "libgxwrapkvapp.so"},
    {"patternlib", "patternlib.so"},
    {"gxmodeler", "libgxmodeler.so"},
};

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(FoldCase(c));
    return out;
}

// Whether the name ends in an extension of Windows libraries: ".dll", and the DWG modules' ".drx"
// and ".krx". Such a library is built as ".so".
bool HasLibraryExtension(std::string_view name) {
    return EndsWithNoCase(name, ".dll") || EndsWithNoCase(name, ".drx") || EndsWithNoCase(name, ".krx");
}

// The name with ".so" in place of its library extension.
std::string AsSharedObject(std::string_view name) {
    return std::string(name.substr(0, name.size() - 4)) + ".so";
}

// The key of the name table: the lower-case name without its library extension.
std::string NameKey(std::string_view name) {
    if (HasLibraryExtension(name)) name.remove_suffix(4);
    return Lower(name);
}

std::string FileNameOf(std::string_view path) {
    size_t sep = gx::LastSeparator(path);
    return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

struct State {
    // Recursive: DllMain and static constructors and destructors of a library call back in.
    std::recursive_mutex mutex;
    std::unordered_map<const void*, Module*> byBase;
    std::vector<std::string> searchDirs;
    std::unordered_map<std::string, std::string> names;
    std::set<std::string, std::less<>> hiddenExports;

    State() {
        for (const char* lib : kHostLibraries)
            names.emplace(lib, kHostLibraryFile);
        for (const auto& lib : kOwnHostLibraries)
            names.emplace(lib[0], lib[1]);
    }
};

// Never destroyed: modules unload (and look themselves up) after this library's destructors ran.
State& GetState() {
    static State* state = new State;
    return *state;
}

bool IsFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Absolute(const std::string& path) {
    std::error_code ec;
    auto abs = std::filesystem::absolute(path, ec);
    return ec ? path : abs.lexically_normal().string();
}

// dir/file, or the entry of dir whose name equals file case-insensitively; empty when none.
std::string FindInDir(const std::string& dir, const std::string& file) {
    if (dir.empty() || file.empty()) return {};
    std::string exact = dir + "/" + file;
    if (IsFile(exact)) return Absolute(exact);
    std::string found;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            if (EqualNoCase(e->d_name, file) && IsFile(dir + "/" + e->d_name)) {
                found = Absolute(dir + "/" + e->d_name);
                break;
            }
        }
        ::closedir(d);
    }
    return found;
}

// The folder of this library (the build's lib/ folder).
std::string OwnDir() {
    Dl_info info;
    if (!dladdr(reinterpret_cast<const void*>(&OwnDir), &info) || !info.dli_fname) return {};
    std::string path = info.dli_fname;
    size_t sep = gx::LastSeparator(path);
    return sep == std::string::npos ? std::string(".") : path.substr(0, sep);
}

std::vector<std::string> SearchDirs(State& s) {
    std::vector<std::string> dirs = s.searchDirs;
    if (const char* env = std::getenv("GX_MODULE_DIR")) {
        std::string_view list = env;
        while (!list.empty()) {
            size_t colon = list.find(':');
            std::string_view dir = list.substr(0, colon);
            if (!dir.empty()) dirs.emplace_back(dir);
            list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
        }
    }
    static const std::string own = OwnDir();
    if (!own.empty()) {
        dirs.push_back(own);
        dirs.push_back(own + "/../modules");
    }
    return dirs;
}

// What a module name without a folder maps to: a file name to search for, or a mapped path.
std::string MappedName(State& s, const std::string& name) {
    auto mapped = s.names.find(NameKey(name));
    if (mapped != s.names.end()) return mapped->second;
    if (HasLibraryExtension(name)) return AsSharedObject(name);
    if (name.find('.') == std::string::npos) return name + ".so";
    return name;
}

// The file a module name (or path) resolves to, absolute; empty when none.
std::string Resolve(State& s, std::string_view name) {
    if (name.empty()) return {};
    std::string native = gx::ToNativePath(name);
    size_t sep = gx::LastSeparator(native);
    if (sep != std::string::npos) {
        std::string dir = sep == 0 ? "/" : native.substr(0, sep);
        std::string file = native.substr(sep + 1);
        std::string found = FindInDir(dir, file);
        if (found.empty() && HasLibraryExtension(file)) found = FindInDir(dir, AsSharedObject(file));
        return found;
    }
    std::string file = MappedName(s, native);
    if (gx::LastSeparator(file) != std::string::npos) return IsFile(file) ? Absolute(file) : std::string();
    for (const std::string& dir : SearchDirs(s)) {
        std::string found = FindInDir(dir, file);
        if (!found.empty()) return found;
    }
    return {};
}

std::string ExecutablePath() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

const void* ExecutableBase() {
    static const void* base = [] {
        Dl_info info;
        auto phdr = reinterpret_cast<const void*>(getauxval(AT_PHDR));
        return phdr && dladdr(phdr, &info) ? static_cast<const void*>(info.dli_fbase) : nullptr;
    }();
    return base;
}

// The load address of the library behind a dlopen handle.
const void* BaseOfHandle(void* dl) {
    link_map* map = nullptr;
    if (dlinfo(dl, RTLD_DI_LINKMAP, &map) != 0 || !map) return nullptr;
    Dl_info info;
    if (map->l_ld && dladdr(map->l_ld, &info)) return info.dli_fbase;
    return reinterpret_cast<const void*>(map->l_addr);
}

Module* FromHandle(HMODULE module) {
    return static_cast<Module*>(gx::HandleGet(gx::HandleValue(module), gx::HandleKind::Module));
}

HMODULE ToHandle(const Module* m) {
    return gx::HandleFromValue<HMODULE>(m->handle);
}

// Registers a binary already in the process; the caller holds the mutex.
Module* Register(State& s, const void* base, std::string path) {
    auto it = s.byBase.find(base);
    if (it != s.byBase.end()) return it->second;
    auto* m = new Module;
    m->base = base;
    m->executable = base == ExecutableBase();
    m->path = m->executable ? ExecutablePath() : Absolute(path);
    m->file = Lower(FileNameOf(m->path));
    m->handle = gx::HandleAlloc(gx::HandleKind::Module, m);
    s.byBase.emplace(base, m);
    return m;
}

// The program's handle once known: GetModuleHandleA(nullptr) is asked often (resource lookups of the
// program) and then takes no lock. The program's entry is never removed.
std::atomic<uint32_t> g_executableHandle{0};

// GetModuleFileNameA(nullptr)'s answer when a test set one (guarded by the state's mutex).
std::string& ProgramPathOverride() {
    static std::string* path = new std::string;
    return *path;
}

Module* ExecutableModule(State& s) {
    const void* base = ExecutableBase();
    if (!base) return nullptr;
    Module* m = Register(s, base, {});
    g_executableHandle.store(m->handle, std::memory_order_release);
    return m;
}

void Unregister(State& s, Module* m) {
    s.byBase.erase(m->base);
    gx::HandleFree(m->handle, gx::HandleKind::Module);
    delete m;
}

// A symbol of the module itself (dlsym also searches the libraries it depends on).
void* OwnSymbol(const Module* m, const char* name) {
    void* dl = m->dl;
    bool temporary = false;
    if (!dl) {
        dl = m->executable ? dlopen(nullptr, RTLD_LAZY) : dlopen(m->path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        temporary = true;
        if (!dl) return nullptr;
    }
    void* sym = dlsym(dl, name);
    Dl_info info;
    if (sym && (!dladdr(sym, &info) || info.dli_fbase != m->base)) sym = nullptr;
    if (temporary) dlclose(dl);
    return sym;
}

using DllMainFn = BOOL (*)(HINSTANCE, DWORD, LPVOID);

BOOL CallDllMain(const Module* m, DWORD reason) {
    auto entry = reinterpret_cast<DllMainFn>(OwnSymbol(m, "DllMain"));
    return entry ? entry(gx::HandleFromValue<HINSTANCE>(m->handle), reason, nullptr) : TRUE;
}

// Drops LoadLibraryA's hold on the library; the entry stays while something else keeps it loaded.
void Release(State& s, Module* m) {
    void* dl = m->dl;
    m->dl = nullptr;
    dlclose(dl);
    if (void* still = dlopen(m->path.c_str(), RTLD_LAZY | RTLD_NOLOAD)) {
        dlclose(still);
        return;
    }
    Unregister(s, m);
}

} // namespace

namespace gx {

void AddModuleSearchDir(std::string_view dir) {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    s.searchDirs.push_back(ToNativePath(dir));
}

void MapModuleName(std::string_view dllName, std::string_view path) {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    s.names[NameKey(dllName)] = ToNativePath(path);
}

void SetExportHidden(std::string_view procName, bool hidden) {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    if (hidden)
        s.hiddenExports.emplace(procName);
    else if (auto it = s.hiddenExports.find(procName); it != s.hiddenExports.end())
        s.hiddenExports.erase(it);
}

std::string ResolveModulePath(std::string_view name) {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    return Resolve(s, name);
}

HMODULE ModuleFromAddress(const void* addr) {
    Dl_info info;
    if (!addr || !dladdr(addr, &info) || !info.dli_fbase) return nullptr;
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    return ToHandle(Register(s, info.dli_fbase, info.dli_fname ? info.dli_fname : ""));
}

void SetProgramPathOverride(std::string_view path) {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    ProgramPathOverride() = ToNativePath(path);
}

const void* ModuleBaseAddress(HMODULE module) {
    if (!module) return ExecutableBase();
    const Module* m = FromHandle(module);
    return m ? m->base : nullptr;
}

} // namespace gx

namespace {

// False for an ELF file whose loadable segments do not lie within it: the loader maps them and touches
// their pages, so a library cut short would fault in the loader instead of failing to load. Other
// files are left to the loader.
bool SegmentsWithinFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;
    struct stat st;
    ElfW(Ehdr) header;
    if (::fstat(fd, &st) != 0 || ::pread(fd, &header, sizeof header, 0) != ssize_t(sizeof header) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
        ::close(fd);
        return true;
    }
    bool ok = header.e_phentsize == sizeof(ElfW(Phdr));
    const uint64_t size = ok ? uint64_t(st.st_size) : 0;
    for (unsigned i = 0; ok && i < header.e_phnum; ++i) {
        ElfW(Phdr) segment;
        ok = ::pread(fd, &segment, sizeof segment, off_t(header.e_phoff + uint64_t(i) * sizeof segment)) ==
             ssize_t(sizeof segment);
        if (ok && segment.p_type == PT_LOAD) ok = segment.p_offset <= size && segment.p_filesz <= size - segment.p_offset;
    }
    ::close(fd);
    return ok;
}

// LoadLibraryA, and LoadLibraryExA as a data file when `attach` is false: DllMain is not told (until
// a LoadLibraryA of the same module).
std::string& LastLoadError() {
    thread_local std::string text;
    return text;
}

HMODULE LoadModule(LPCSTR fileName, bool attach) {
    if (!fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    LastLoadError().clear();
    std::string path = Resolve(s, fileName);
    if (path.empty()) {
        LastLoadError() = "no such module";
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    bool fresh = dl == nullptr;
    if (fresh && !SegmentsWithinFile(path)) {
        std::fprintf(stderr, "LoadLibraryA(%s): not a loadable library (cut short?)\n", fileName);
        LastLoadError() = "file too short";
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    if (fresh) dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!dl) {
        // The file exists but does not load (a missing symbol or dependency): say why.
        const char* why = dlerror();
        std::fprintf(stderr, "LoadLibraryA(%s): %s\n", fileName, why ? why : "cannot load");
        // dlerror's text names the file first: the caller knows it.
        std::string text = why ? why : "cannot load";
        if (text.rfind(path + ": ", 0) == 0) text.erase(0, path.size() + 2);
        LastLoadError() = text;
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    const void* base = BaseOfHandle(dl);
    if (!base) {
        dlclose(dl);
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // The library's static constructors may have registered it already (ModuleFromAddress).
    Module* m = Register(s, base, path);
    if (m->dl)
        dlclose(dl);
    else
        m->dl = dl;
    ++m->refs;
    if (fresh) m->ours = true;
    if (attach && m->ours && !m->attached) {
        // Marked first, so that a DllMain loading its own module again is not called twice.
        m->attached = true;
        if (!CallDllMain(m, DLL_PROCESS_ATTACH)) {
            m->attached = false;
            if (--m->refs == 0) Release(s, m);
            LastLoadError() = "its start-up failed";
            SetLastError(ERROR_DLL_INIT_FAILED);
            return nullptr;
        }
    }
    return ToHandle(m);
}

} // namespace

extern "C" {

HMODULE LoadLibraryA(LPCSTR fileName) {
    return LoadModule(fileName, true);
}

HMODULE LoadLibraryExA(LPCSTR fileName, HANDLE, DWORD flags) {
    return LoadModule(fileName, (flags & LOAD_LIBRARY_AS_DATAFILE) == 0);
}

BOOL FreeLibrary(HMODULE module) {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    Module* m = FromHandle(module);
    if (!m) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A module LoadLibraryA does not hold (the program, a library it links) stays.
    if (m->refs == 0) return TRUE;
    if (--m->refs > 0) return TRUE;
    if (m->attached) {
        CallDllMain(m, DLL_PROCESS_DETACH);
        m->attached = false;
    }
    Release(s, m);
    return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
    if (!procName || IS_INTRESOURCE(procName)) {
        // Exports have names only: there are no ordinals.
        SetLastError(procName ? ERROR_PROC_NOT_FOUND : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    const Module* m = module ? FromHandle(module) : ExecutableModule(s);
    if (!m) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    void* sym = s.hiddenExports.count(std::string_view(procName)) ? nullptr : OwnSymbol(m, procName);
    if (!sym) SetLastError(ERROR_PROC_NOT_FOUND);
    return reinterpret_cast<FARPROC>(sym);
}

HMODULE GetModuleHandleA(LPCSTR moduleName) {
    if (!moduleName)
        if (uint32_t exe = g_executableHandle.load(std::memory_order_acquire))
            return gx::HandleFromValue<HMODULE>(exe);
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    if (!moduleName) {
        Module* exe = ExecutableModule(s);
        return exe ? ToHandle(exe) : nullptr;
    }
    std::string path = Resolve(s, moduleName);
    // A module of the table by file name, wherever it was loaded from.
    std::string file;
    if (!path.empty()) {
        file = Lower(FileNameOf(path));
    } else {
        std::string native = gx::ToNativePath(moduleName);
        file = FileNameOf(native);
        file = Lower(gx::LastSeparator(native) == std::string::npos ? FileNameOf(MappedName(s, file))
                     : HasLibraryExtension(file)                    ? AsSharedObject(file)
                                                                    : file);
    }
    for (const auto& [base, m] : s.byBase)
        if (m->file == file) return ToHandle(m);
    // Else a library in the process that the table has not met yet.
    if (!path.empty()) {
        if (void* dl = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD)) {
            Module* m = Register(s, BaseOfHandle(dl), path);
            dlclose(dl);
            return ToHandle(m);
        }
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
    std::string path;
    {
        State& s = GetState();
        std::lock_guard lock(s.mutex);
        const Module* m = module ? FromHandle(module) : ExecutableModule(s);
        if (!m) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return 0;
        }
        path = !module && !ProgramPathOverride().empty() ? ProgramPathOverride() : m->path;
    }
    if (!fileName || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (path.size() < size) {
        std::memcpy(fileName, path.c_str(), path.size() + 1);
        return static_cast<DWORD>(path.size());
    }
    // Windows' truncation: size - 1 characters and the NUL, the result is size.
    std::memcpy(fileName, path.data(), size - 1);
    fileName[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
    char path[4096];
    const DWORD n = GetModuleFileNameA(module, path, sizeof path);
    if (n == 0) return 0;
    if (!fileName || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // The path's bytes are UTF-8 (the file system's).
    const std::u16string wide = gx::Utf8ToWide(std::string_view(path, std::min<size_t>(n, sizeof path - 1)));
    if (wide.size() < size) {
        std::memcpy(fileName, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
        return static_cast<DWORD>(wide.size());
    }
    // Windows' truncation: size - 1 characters and the NUL, the result is size.
    std::memcpy(fileName, wide.data(), (size - 1) * sizeof(WCHAR));
    fileName[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}

} // extern "C"

std::string gx::LastLoadErrorText() {
    return LastLoadError();
}
