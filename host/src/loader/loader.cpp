#include "hostloader.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string_view Trim(std::string_view s) {
    size_t begin = 0, end = s.size();
    while (begin < end && (s[begin] == ' ' || s[begin] == '\t'))
        ++begin;
    while (end > begin &&
           (s[end - 1] == ' ' || s[end - 1] == '\t' || s[end - 1] == '\r' || s[end - 1] == '\n'))
        --end;
    return s.substr(begin, end - begin);
}

bool ParseInt(std::string_view s, int& value) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

// The descriptor text of element 0 of a one-dimensional BSTR array: the BSTR's bytes, read as
// narrow text up to its byte length (or the first zero byte).
std::optional<std::string> DescriptorFromArray(SAFEARRAY* array, std::string& message) {
    VARTYPE vt = VT_EMPTY;
    if (SafeArrayGetDim(array) != 1 || FAILED(SafeArrayGetVartype(array, &vt)) || vt != VT_BSTR) {
        message = "FilterInit gave no one-dimensional array of BSTR";
        return std::nullopt;
    }
    LONG lower = 0, upper = -1;
    if (FAILED(SafeArrayGetLBound(array, 1, &lower)) || FAILED(SafeArrayGetUBound(array, 1, &upper)) ||
        upper < lower) {
        message = "FilterInit gave an empty descriptor array";
        return std::nullopt;
    }
    void* element = nullptr;
    if (FAILED(SafeArrayPtrOfIndex(array, &lower, &element)) || element == nullptr) {
        message = "FilterInit gave an unreadable descriptor array";
        return std::nullopt;
    }
    BSTR text = *static_cast<BSTR*>(element);
    if (text == nullptr) {
        message = "FilterInit gave an empty descriptor";
        return std::nullopt;
    }
    const char* bytes = reinterpret_cast<const char*>(text);
    UINT length = SysStringByteLen(text);
    const void* zero = std::memchr(bytes, 0, length);
    if (zero != nullptr) length = static_cast<UINT>(static_cast<const char*>(zero) - bytes);
    return std::string(bytes, length);
}

// Reads `size` bytes at `offset` of the file; false when the file is shorter.
bool ReadAt(int fd, uint64_t offset, void* to, size_t size) {
    auto* p = static_cast<char*>(to);
    while (size > 0) {
        const ssize_t n = ::pread(fd, p, size, static_cast<off_t>(offset));
        if (n <= 0) return false;
        p += n;
        offset += static_cast<uint64_t>(n);
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Whether the shared library at `path` defines and exports `name`, from its dynamic symbol table
// (.dynsym and its string table), without loading it; nullopt when the file is no ELF shared object
// of this machine's kind that this reader understands (the caller then loads it to find out).
std::optional<bool> ExportsSymbol(const std::string& path, std::string_view name) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat status {};
    if (::fstat(fd, &status) != 0 || status.st_size < 0) return std::nullopt;
    const uint64_t fileSize = static_cast<uint64_t>(status.st_size);
    // A table within the file: nothing is allocated for more bytes than the file holds.
    auto inside = [fileSize](uint64_t offset, uint64_t size) {
        return offset <= fileSize && size <= fileSize - offset;
    };
    Elf64_Ehdr header{};
    if (!ReadAt(fd, 0, &header, sizeof header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
        header.e_type != ET_DYN || header.e_machine != EM_X86_64 || header.e_shentsize != sizeof(Elf64_Shdr) ||
        header.e_shnum == 0 || header.e_shnum >= SHN_LORESERVE)
        return std::nullopt;
    if (!inside(header.e_shoff, uint64_t{header.e_shnum} * sizeof(Elf64_Shdr))) return std::nullopt;
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!ReadAt(fd, header.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr))) return std::nullopt;
    for (const Elf64_Shdr& symbols : sections) {
        if (symbols.sh_type != SHT_DYNSYM) continue;
        if (symbols.sh_entsize != sizeof(Elf64_Sym) || symbols.sh_link >= sections.size()) return std::nullopt;
        const Elf64_Shdr& strings = sections[symbols.sh_link];
        // Both tables are read whole: they hold the names the dynamic linker would read, a small
        // part of the file.
        if (!inside(symbols.sh_offset, symbols.sh_size) || !inside(strings.sh_offset, strings.sh_size))
            return std::nullopt;
        std::vector<Elf64_Sym> table(symbols.sh_size / sizeof(Elf64_Sym));
        std::vector<char> names(strings.sh_size);
        if (!ReadAt(fd, symbols.sh_offset, table.data(), table.size() * sizeof(Elf64_Sym)) ||
            !ReadAt(fd, strings.sh_offset, names.data(), names.size()))
            return std::nullopt;
        for (const Elf64_Sym& symbol : table) {
            const unsigned char binding = ELF64_ST_BIND(symbol.st_info);
            if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK) ||
                ELF64_ST_VISIBILITY(symbol.st_other) == STV_HIDDEN || symbol.st_name >= names.size())
                continue;
            const char* text = names.data() + symbol.st_name;
            const size_t length = strnlen(text, names.size() - symbol.st_name);
            if (std::string_view(text, length) == name) return true;
        }
        return false;
    }
    return false; // no dynamic symbols: it exports nothing
}

template <typename Proc>
Proc Bind(HMODULE module, const std::string& name) {
    // Through void (*)(), the generic function pointer type, which converts to any other.
    return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(GetProcAddress(module, name.c_str())));
}

} // namespace

std::optional<TranslatorDescriptor> ParseTranslatorDescriptor(std::string_view text) {
    size_t first = text.find(',');
    if (first == std::string_view::npos) return std::nullopt;
    // The last four fields, from the end.
    std::string_view tail[4];
    size_t end = text.size();
    for (int i = 3; i >= 0; --i) {
        size_t comma = text.rfind(',', end - 1);
        if (end == 0 || comma == std::string_view::npos || comma <= first) return std::nullopt;
        tail[i] = text.substr(comma + 1, end - comma - 1);
        end = comma;
    }
    TranslatorDescriptor d;
    d.text = std::string(text);
    d.identifier = std::string(Trim(text.substr(0, first)));
    d.description = std::string(Trim(text.substr(first + 1, end - first - 1)));
    d.stem = std::string(Trim(tail[2]));
    d.extension = std::string(Trim(tail[3]));
    if (d.identifier.empty() || d.stem.empty() || !ParseInt(Trim(tail[0]), d.flag) ||
        !ParseInt(Trim(tail[1]), d.version))
        return std::nullopt;
    return d;
}

HostTranslator::LoadResult HostTranslator::Load(const std::string& path) {
    LoadResult result;
    SetLastError(ERROR_SUCCESS);
    HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr) {
        result.status = LoadStatus::LoadFailed;
        DWORD error = GetLastError();
        result.message =
            error == ERROR_DLL_INIT_FAILED ? "the library's start-up failed" : "cannot load the library";
        result.message += " (error " + std::to_string(error) + ")";
        return result;
    }
    auto init = Bind<FilterInitProc>(module, "FilterInit");
    if (init == nullptr) {
        FreeLibrary(module);
        result.status = LoadStatus::NotTranslator;
        result.message = "no FilterInit export";
        return result;
    }

    SAFEARRAY* array = nullptr;
    int initResult = init(&array);
    std::optional<std::string> text;
    std::string message;
    if (array == nullptr)
        message = "FilterInit gave no descriptor array (result " + std::to_string(initResult) + ")";
    else
        text = DescriptorFromArray(array, message);
    // The array belongs to the host from here on, whatever it holds.
    if (array != nullptr) SafeArrayDestroy(array);

    std::optional<TranslatorDescriptor> descriptor;
    if (text) {
        if (initResult != 1)
            message = "FilterInit failed (result " + std::to_string(initResult) + ")";
        else if (!(descriptor = ParseTranslatorDescriptor(*text)))
            message = "malformed descriptor \"" + *text + "\"";
    }
    if (!descriptor) {
        FreeLibrary(module);
        result.status = LoadStatus::BadDescriptor;
        result.message = message;
        return result;
    }

    std::unique_ptr<HostTranslator> t(new HostTranslator());
    t->path_ = path;
    t->module_ = module;
    t->descriptor_ = std::move(*descriptor);
    const std::string& stem = t->descriptor_.stem;
    t->check_ = Bind<FilterCheckProc>(module, stem + "CHECK");
    t->setup_ = Bind<FilterSetupProc>(module, stem + "SETUP");
    t->read_ = Bind<FilterReadProc>(module, stem + "READ");
    t->write_ = Bind<FilterWriteProc>(module, stem + "WRITE");
    t->explain_ = Bind<FilterExplainProc>(module, stem + "EXPLAIN");
    result.status = LoadStatus::Loaded;
    result.translator = std::move(t);
    return result;
}

HostTranslator::~HostTranslator() {
    if (module_ != nullptr) FreeLibrary(module_);
}

int HostTranslator::Check(const char* path, int mode) const {
    return check_ != nullptr ? check_(path, mode) : -1;
}

int HostTranslator::Setup(AppStruct* app, int import) const {
    return setup_ != nullptr ? setup_(app, import) : 0;
}

int HostTranslator::Read(const char* path, int reserved, int third, DrawingStruct* drawing, AppStruct* app,
                         MatrixStruct* transform, int merge) const {
    return read_ != nullptr ? read_(path, reserved, third, drawing, app, transform, merge) : kNoEntry;
}

int HostTranslator::Write(const char* path, int reserved, GraphicStruct* root, DrawingStruct* drawing,
                          AppStruct* app, int selection) const {
    return write_ != nullptr ? write_(path, reserved, root, drawing, app, selection) : kNoEntry;
}

std::string HostTranslator::Explain(int code) const {
    if (explain_ == nullptr) return std::string();
    // One spare zero beyond the length handed over, so a text left unterminated still ends inside
    // the buffer; the count returned is not trusted beyond what the buffer holds.
    constexpr int kLength = 256;
    char buffer[kLength + 1] = {};
    explain_(code, buffer, kLength);
    return std::string(buffer, strnlen(buffer, kLength));
}

namespace {

// The libraries of a folder that may be translators, in file-name order; those that cannot (they
// export no FilterInit) go to `skipped` without being loaded.
std::vector<std::string> TranslatorCandidates(const std::string& folder, std::vector<std::string>& skipped) {
    namespace fs = std::filesystem;
    std::vector<std::string> libraries;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        std::error_code typeError;
        if (entry.path().extension() == ".so" && entry.path().filename().string().rfind("lib", 0) != 0 &&
            entry.is_regular_file(typeError))
            libraries.push_back(entry.path().string());
    }
    std::sort(libraries.begin(), libraries.end());
    std::vector<std::string> candidates;
    for (std::string& path : libraries) {
        // A library the process holds already answers from its exports, as loading it would.
        if (GetModuleHandleA(path.c_str()) == nullptr && ExportsSymbol(path, "FilterInit") == false)
            skipped.push_back(std::move(path));
        else
            candidates.push_back(std::move(path));
    }
    return candidates;
}

} // namespace

TranslatorFolder::TranslatorFolder(const std::string& folder) : folder_(folder) {
    pending_ = TranslatorCandidates(folder, scan_.skipped);
}
TranslatorFolder::TranslatorFolder(TranslatorFolder&&) noexcept = default;
TranslatorFolder& TranslatorFolder::operator=(TranslatorFolder&&) noexcept = default;
TranslatorFolder::~TranslatorFolder() = default;

bool TranslatorFolder::LoadNext() {
    if (next_ >= pending_.size()) return false;
    const std::string& path = pending_[next_++];
    HostTranslator::LoadResult loaded = HostTranslator::Load(path);
    switch (loaded.status) {
    case HostTranslator::LoadStatus::Loaded:
        scan_.translators.push_back(std::move(loaded.translator));
        break;
    case HostTranslator::LoadStatus::NotTranslator:
        scan_.skipped.push_back(path);
        // The skipped libraries in file-name order, as a whole scan lists them.
        std::sort(scan_.skipped.begin(), scan_.skipped.end());
        break;
    default:
        scan_.failures.push_back({path, loaded.message});
        break;
    }
    return true;
}

const TranslatorScan& TranslatorFolder::All() {
    while (LoadNext()) {
    }
    return scan_;
}

bool TranslatorFolder::AnyTranslator() {
    while (scan_.translators.empty() && LoadNext()) {
    }
    return !scan_.translators.empty();
}

TranslatorChoice TranslatorFolder::Choose(const std::string& file, bool import) {
    // The first loop of ChooseTranslator, loading each translator as it is reached: the first that
    // claims the file with the entry wins, and none after it is asked.
    TranslatorChoice choice;
    for (size_t i = 0;; ++i) {
        while (i >= scan_.translators.size() && LoadNext()) {
        }
        if (i >= scan_.translators.size()) break;
        const HostTranslator* t = scan_.translators[i].get();
        if (t->Check(file.c_str(), 0) != 0) continue;
        if (import ? t->CanImport() : t->CanExport()) {
            choice.translator = t;
            return choice;
        }
        if (!choice.claimant) choice.claimant = t;
    }
    if (choice.claimant) return choice;
    // None claims it: every translator is loaded now, and the whole rule decides (its long-extension
    // pass).
    return ChooseTranslator(scan_, file, import);
}

std::vector<TranslatorScan::Failure> TranslatorFolder::TakeNewFailures() {
    std::vector<TranslatorScan::Failure> failures(scan_.failures.begin() + static_cast<long>(reported_),
                                                  scan_.failures.end());
    reported_ = scan_.failures.size();
    return failures;
}

TranslatorScan ScanTranslators(const std::string& folder) {
    TranslatorFolder translators(folder);
    translators.All();
    // Moved out whole: the translators keep their modules loaded.
    return std::move(translators.scan_);
}
