// Running Open CASCADE's checker (tests/peers) on a file and reading its report. Without the checker
// the tests that need it skip, except on CI (CI=true), where they fail.
#pragma once

#include "igestest.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace igestest {

struct OcctReport {
    std::vector<std::string> fails;
    std::map<std::pair<int, int>, int> census;
    int status = -1;
    int roots = 0, faces = 0, shells = 0, solids = 0, valid = -1;
    bool hasBox = false;
    double box[6] = {};
    double area = 0, volume = 0;
    std::vector<int> colors; // packed RGB
    std::vector<double> distances;
};

inline const char* OcctChecker() {
#ifdef GX_IGES_OCCT_CHECK
    return GX_IGES_OCCT_CHECK;
#else
    return nullptr;
#endif
}

// Skips the test (or fails it on CI) when Open CASCADE's checker is not built.
#define GX_REQUIRE_OCCT()                                                                                    \
    do {                                                                                                     \
        if (!igestest::OcctChecker() || !std::filesystem::exists(igestest::OcctChecker())) {                 \
            const char* ci = std::getenv("CI");                                                              \
            if (ci && std::strcmp(ci, "true") == 0) FAIL() << "Open CASCADE's checker is missing on CI";     \
            GTEST_SKIP() << "Open CASCADE is not installed (bash .ci/install)";                              \
        }                                                                                                    \
    } while (0)

// `path` is the file, or (when it holds a quoted path) the checker's arguments as they stand.
inline OcctReport RunOcct(const std::string& path, bool colors = false) {
    OcctReport r;
    const std::string args = path.find('\'') != std::string::npos ? path : "'" + path + "'";
    std::string cmd = std::string(OcctChecker()) + (colors ? " --colors " : " ") + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char line[4096];
    while (std::fgets(line, sizeof line, p)) {
        std::istringstream in(line);
        std::string key;
        in >> key;
        if (key == "fail") {
            std::string rest;
            std::getline(in, rest);
            r.fails.push_back(rest);
        } else if (key == "entity") {
            int type, form, count;
            in >> type >> form >> count;
            r.census[{type, form}] = count;
        } else if (key == "status") {
            in >> r.status;
        } else if (key == "roots") {
            in >> r.roots;
        } else if (key == "faces") {
            in >> r.faces;
        } else if (key == "shells") {
            in >> r.shells;
        } else if (key == "solids") {
            in >> r.solids;
        } else if (key == "valid") {
            in >> r.valid;
        } else if (key == "bbox") {
            for (double& v : r.box)
                in >> v;
            r.hasBox = true;
        } else if (key == "area") {
            in >> r.area;
        } else if (key == "volume") {
            in >> r.volume;
        } else if (key == "distance") {
            double d;
            in >> d;
            r.distances.push_back(d);
        } else if (key == "color") {
            int red, green, blue;
            in >> red >> green >> blue;
            r.colors.push_back(red | green << 8 | blue << 16);
        }
    }
    pclose(p);
    return r;
}

// A scratch file for Open CASCADE to read.
inline std::string ScratchPath(const std::string& name) {
    const std::string dir = std::filesystem::temp_directory_path().string() + "/gx-iges-tests-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    return dir + "/" + name;
}

inline std::map<std::pair<int, int>, int> CensusOf(IgesLib::CIgesDB* db) {
    return IgesLib::CIgesDBImpl::Of(db)->m_census;
}

} // namespace igestest
