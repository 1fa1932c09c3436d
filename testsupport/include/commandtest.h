// Running other programs from a test: the command-line host, and the peers that check what we write.
// A missing peer or sample skips its check locally; CI installs every peer and has the samples beside
// the project, so there its absence fails the test.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

// Whether the tests run on CI (the environment has CI=true).
inline bool OnCi() {
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

// Reports that a peer (or sample) the test needs is missing: a failure under CI=true, which lets the
// test go on so that the caller may still skip; nothing otherwise.
inline void ReportMissing(const std::string& what, const char* whence = "installed by .ci/install") {
    if (OnCi()) ADD_FAILURE() << what << " is missing (" << whence << ")";
}

// Whether a program is on the PATH (a failure under CI=true when it is not).
inline bool HaveTool(const char* tool) {
    std::string out;
    if (RunCommand(std::string("command -v ") + tool, out) == 0) return true;
    ReportMissing(tool);
    return false;
}

// Whether python3 imports `module` (a Python peer); under CI=true a missing one is a failure.
inline bool HavePythonModule(const char* module) {
    std::string out;
    if (RunCommand(std::string("/usr/bin/python3 -c \"import ") + module + "\"", out) == 0) return true;
    ReportMissing(module);
    return false;
}

// Whether the file or folder of the shared samples exists; under CI=true a missing one is a failure.
inline bool HaveSample(const std::string& path) {
    if (std::filesystem::exists(path)) return true;
    ReportMissing(path, "the shared samples beside the project");
    return false;
}

} // namespace translatortest

// Skips the current test when a program is missing (and fails it under CI=true).
#define REQUIRE_TOOL(tool)                                                                                   \
    do {                                                                                                     \
        if (!translatortest::HaveTool(tool)) GTEST_SKIP() << (tool) << " is missing";                        \
    } while (0)

// Skips the current test when python3 cannot import `module` (and fails it under CI=true).
#define REQUIRE_PYTHON_MODULE(module)                                                                        \
    do {                                                                                                     \
        if (!translatortest::HavePythonModule(module)) GTEST_SKIP() << (module) << " is missing";            \
    } while (0)

// Skips the current test when a sample file or folder is missing (and fails it under CI=true).
#define REQUIRE_SAMPLE(path)                                                                                 \
    do {                                                                                                     \
        if (!translatortest::HaveSample(path)) GTEST_SKIP() << "no sample " << (path);                       \
    } while (0)

// Skips the current test for a peer library the build did not find (and fails it under CI=true): the
// other branch of a test compiled only when the build has the peer.
#define SKIP_MISSING_PEER(peer)                                                                              \
    do {                                                                                                     \
        translatortest::ReportMissing(peer);                                                                 \
        GTEST_SKIP() << (peer) << " is missing";                                                             \
    } while (0)
