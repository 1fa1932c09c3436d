// Running other programs from a test: the command-line host, and the peers that check what we write.
// A missing peer skips its check locally; CI installs every peer, so there its absence fails the test.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace translatortest {

// Runs a shell command with its standard error joined to its output: answers its exit status (-1 when
// it could not be started or did not exit) and leaves what it printed in `output`.
inline int RunCommand(const std::string& command, std::string& output) {
    output.clear();
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    std::array<char, 4096> buffer;
    for (size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        output.append(buffer.data(), n);
    const int status = pclose(pipe);
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether a program is on the PATH. When it is not and the environment has CI=true, the test fails
// (and goes on, so that a caller may still skip).
inline bool HaveTool(const char* tool) {
    std::string out;
    if (RunCommand(std::string("command -v ") + tool, out) == 0) return true;
    const char* ci = std::getenv("CI");
    if (ci && std::string(ci) == "true") ADD_FAILURE() << tool << " is missing (installed by .ci/install)";
    return false;
}

// Whether python3 imports `module` (a Python peer); under CI=true a missing one is a failure.
inline bool HavePythonModule(const char* module) {
    std::string out;
    if (RunCommand(std::string("/usr/bin/python3 -c \"import ") + module + "\"", out) == 0) return true;
    const char* ci = std::getenv("CI");
    if (ci && std::string(ci) == "true") ADD_FAILURE() << module << " is missing (installed by .ci/install)";
    return false;
}

} // namespace translatortest

// Skips the current test when a program is missing (and fails it under CI=true).
#define REQUIRE_TOOL(tool)                                                                                   \
    do {                                                                                                     \
        if (!translatortest::HaveTool(tool)) GTEST_SKIP() << (tool) << " is missing";                       \
    } while (0)

// Skips the current test when python3 cannot import `module` (and fails it under CI=true).
#define REQUIRE_PYTHON_MODULE(module)                                                                        \
    do {                                                                                                     \
        if (!translatortest::HavePythonModule(module)) GTEST_SKIP() << (module) << " is missing";           \
    } while (0)
