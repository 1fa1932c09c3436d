// A folder of the test's own that the shell's desktop lists as its children while it lives.
#pragma once

#include <gxwin.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace brushtest {

struct ShellRoot {
    std::string path;
    ShellRoot() {
        char pattern[] = "/tmp/gxbrushrootXXXXXX";
        path = ::mkdtemp(pattern);
        gx::SetShellRoot(path);
    }
    ~ShellRoot() {
        gx::SetShellRoot("");
        std::filesystem::remove_all(path);
    }
    ShellRoot(const ShellRoot&) = delete;
    ShellRoot& operator=(const ShellRoot&) = delete;
    std::string File(const std::string& name, const std::string& bytes = "x") const {
        std::ofstream(path + "/" + name, std::ios::binary) << bytes;
        return path + "/" + name;
    }
    void Folder(const std::string& name) const { std::filesystem::create_directories(path + "/" + name); }
};

} // namespace brushtest
