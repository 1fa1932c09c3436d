#include "hostloader.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <system_error>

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

TranslatorScan ScanTranslators(const std::string& folder) {
    namespace fs = std::filesystem;
    TranslatorScan scan;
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
    for (const std::string& path : libraries) {
        HostTranslator::LoadResult loaded = HostTranslator::Load(path);
        switch (loaded.status) {
        case HostTranslator::LoadStatus::Loaded:
            scan.translators.push_back(std::move(loaded.translator));
            break;
        case HostTranslator::LoadStatus::NotTranslator:
            scan.skipped.push_back(path);
            break;
        default:
            scan.failures.push_back({path, loaded.message});
            break;
        }
    }
    return scan;
}
