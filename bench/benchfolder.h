// A temporary folder of a benchmark program, made on first use and removed at exit.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// The folder, named after `prefix` in the temporary folder (TMPDIR).
inline const std::string& BenchFolder(const char* prefix) {
    static const std::string dir = [prefix] {
        std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(prefix) + "_XXXXXX")).string();
        if (!mkdtemp(tmpl.data())) std::abort();
        // Removed at exit (through a copy that outlives the static strings).
        static const std::string* made = new std::string(tmpl);
        std::atexit([] { std::filesystem::remove_all(*made); });
        return tmpl;
    }();
    return dir;
}
