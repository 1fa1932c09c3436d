// Opening designs: the registry of designs by path, the V8 and V7 file objects, and the design file
// that loads them.
#include "dgnlib/design.h"
#include "dgnlib/ledger.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

namespace Dgn8 {

namespace {

// Turns a path into a file object, and a file object into a design whose models can be fetched by
// index. The CreateFromFile calls look the path up in one mutex-guarded map; V7 paths missing from
// it go to the installed reader, while V8 paths are only examined on disk to pick an error. The
// file object carries its design by shared pointer into a DesignFile, which accepts one through
// LoadV7 or LoadV8 and then serves its models.
detail::LedgerKind g_fileKind("IDPFile");
detail::LedgerKind g_file7Kind("IDPFile7");
detail::LedgerKind g_designFileKind("IDPDesignFile");

struct Registered {
    std::shared_ptr<Design> design;
    DesignVersion version;
};

struct RegistryState {
    std::mutex lock;
    std::unordered_map<std::string, Registered> designs;
};

RegistryState& Designs() {
    // Never destroyed: its designs may outlive the library's other statics. It lives in the library's
    // own storage, not on the heap, so that nothing is left behind when a program unloads the library.
    alignas(RegistryState) static unsigned char storage[sizeof(RegistryState)];
    static RegistryState* state = new (storage) RegistryState;
    return *state;
}

std::atomic<V7FileReader> g_v7Reader{nullptr};
std::atomic<LoadProgressCallback> g_progress{nullptr};

// Copies the shared pointer under the lock, so the design stays alive if the path is unregistered
// right after. `registered` is set even when the versions differ, which lets callers tell a path
// of the other version from an unknown one.
std::shared_ptr<Design> Find(const std::string& path, DesignVersion version, bool& registered) {
    RegistryState& state = Designs();
    std::lock_guard<std::mutex> guard(state.lock);
    const auto found = state.designs.find(path);
    registered = found != state.designs.end();
    if (!registered || found->second.version != version) return nullptr;
    return found->second.design;
}

// The answer for a path that holds no registered design of the version asked: 2 when nothing is
// there, 50 for the V8 container (when `container` is set), 13 for anything else.
Error Examine(const std::string& path, bool container) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    // A path that runs through something other than a directory counts as absent too; other open
    // failures, such as denied permission, answer 13.
    if (file == nullptr) return errno == ENOENT || errno == ENOTDIR ? DGN_ERROR(2) : DGN_ERROR(13);
    static constexpr unsigned char kContainer[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    unsigned char head[8] = {};
    const size_t got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    // A file shorter than eight bytes fails the length test and gets 13.
    if (container && got == sizeof head && std::memcmp(head, kContainer, sizeof head) == 0) return DGN_ERROR(50);
    return DGN_ERROR(13);
}

class FileV8 final : public detail::Object<IDPFile> {
public:
    explicit FileV8(std::shared_ptr<Design> design) : Object(g_fileKind), design(std::move(design)) {}
    const std::shared_ptr<Design> design;
};

class FileV7 final : public detail::Object<IDPFile7> {
public:
    explicit FileV7(std::shared_ptr<Design> design) : Object(g_file7Kind), design(std::move(design)) {}
    const std::shared_ptr<Design> design;
};

class DesignFile final : public detail::Object<IDPDesignFile, IDPModels> {
public:
    DesignFile() : Object(g_designFileKind) {}

    Error LoadV7(IDPFile7* file) override {
        if (file == nullptr) return DGN_ERROR(87);
        // The design is reachable only through the concrete class, so another implementation of
        // the interface is answered with 13.
        auto* own = dynamic_cast<FileV7*>(file);
        return own == nullptr ? DGN_ERROR(13) : Load(own->design);
    }
    Error LoadV8(IDPFile* file) override {
        if (file == nullptr) return DGN_ERROR(87);
        auto* own = dynamic_cast<FileV8*>(file);
        return own == nullptr ? DGN_ERROR(13) : Load(own->design);
    }

    uint32_t GetCount() override { return m_design ? static_cast<uint32_t>(m_design->ModelCount()) : 0; }
    Error GetModel(uint32_t index, IDPModel** model) override {
        // Without a loaded design the count is 0, so any index is refused here and m_design is not
        // dereferenced below.
        if (index >= GetCount()) {
            *model = nullptr;
            return DGN_ERROR(87);
        }
        *model = Query<IDPModel>(m_design->Model(index));
        return Error();
    }

private:
    Error Load(const std::shared_ptr<Design>& design) {
        // The first design stays: a second load, through either call, answers 183 and changes
        // nothing.
        if (m_design) return DGN_ERROR(183);
        m_design = design;
        return Error();
    }
    std::shared_ptr<Design> m_design;
};

} // namespace

// The path is the key exactly as spelled, and it holds one entry: registering a V7 design over a
// V8 one replaces it.
void Registry::Register(const std::string& path, std::shared_ptr<Design> design, DesignVersion version) {
    RegistryState& state = Designs();
    std::lock_guard<std::mutex> guard(state.lock);
    state.designs[path] = Registered{std::move(design), version};
}

void Registry::Unregister(const std::string& path) {
    std::shared_ptr<Design> gone; // freed outside the lock
    RegistryState& state = Designs();
    // Declared after `gone`, so it is destroyed first and the mutex is free again before the
    // design can be.
    std::lock_guard<std::mutex> guard(state.lock);
    const auto found = state.designs.find(path);
    if (found == state.designs.end()) return;
    gone = std::move(found->second.design);
    state.designs.erase(found);
}

void Registry::Clear() {
    std::unordered_map<std::string, Registered> gone;
    RegistryState& state = Designs();
    std::lock_guard<std::mutex> guard(state.lock);
    gone.swap(state.designs);
}

Error IDPFile::CreateFromFile(IDPString* path, IDPFile** file) {
    if (file == nullptr) return DGN_ERROR(87);
    *file = nullptr;
    if (path == nullptr) return DGN_ERROR(87);
    const std::string name = path->GetA();
    bool registered = false;
    if (auto design = Find(name, DesignVersion::V8, registered)) {
        *file = new FileV8(std::move(design));
        return Error();
    }
    // A path registered as V7 answers 13 without touching the disk. For the rest, Examine picks
    // the error; a V8 design is obtained from the registry alone.
    return registered ? DGN_ERROR(13) : Examine(name, true);
}

Error IDPFile7::CreateFromFile(IDPString* path, IDPFile7** file) {
    if (file == nullptr) return DGN_ERROR(87);
    *file = nullptr;
    if (path == nullptr) return DGN_ERROR(87);
    const std::string name = path->GetA();
    bool registered = false;
    if (auto design = Find(name, DesignVersion::V7, registered)) {
        *file = new FileV7(std::move(design));
        return Error();
    }
    if (registered) return DGN_ERROR(13);
    // A file on disk: read by the program's reader.
    const V7FileReader read = g_v7Reader.load();
    // With no reader installed this can only fail: 2 for a missing file, 13 otherwise, since 50 is
    // reserved for the V8 call.
    if (!read) return Examine(name, false);
    std::shared_ptr<Design> design;
    const Error error = read(name, design);
    // The reader's own error is passed on, and *file is still null from above.
    if (error != 0) return error;
    *file = new FileV7(std::move(design));
    return Error();
}

// Returns the reader it replaces, so a caller can put that one back later; null uninstalls.
V7FileReader SetV7FileReader(V7FileReader reader) {
    return g_v7Reader.exchange(reader);
}

void SetLoadProgressCallback(LoadProgressCallback callback) {
    g_progress.store(callback);
}

LoadProgressCallback GetLoadProgressCallback() {
    return g_progress.load();
}

Error IDPDesignFile::Create(IDPDesignFile** file) {
    if (file == nullptr) return DGN_ERROR(87);
    *file = new DesignFile;
    return Error();
}

} // namespace Dgn8
