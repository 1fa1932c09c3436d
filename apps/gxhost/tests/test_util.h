// Helpers shared by the gxhost tests: the test translator modules and temporary folders.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace gxhost_test {

inline const std::string kModuleDir = GXHOST_TEST_MODULE_DIR;
inline const std::string kXyzPath = kModuleDir + "/XyzTranslator.so";
inline const std::string kXroPath = kModuleDir + "/XroTranslator.so";
inline const std::string kLanguagePath = kModuleDir + "/XyzLanguage.so";

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "gxhost_test_XXXXXX").string();
        path_ = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace gxhost_test
