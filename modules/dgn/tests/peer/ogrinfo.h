// Runs GDAL's ogrinfo on a file and reads the features it lists. A missing ogrinfo skips the test
// locally and fails it when CI=true.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace ogrinfo {

struct Feature {
    std::map<std::string, std::string> fields; // Type, Level, ColorIndex, Weight, Style, Text ...
    std::string style;                          // the OGR style string
    std::string geometry;                       // WKT
    // The numbers of the geometry, in order.
    std::vector<double> Numbers() const;
    int Int(const char* field) const { return std::atoi(fields.at(field).c_str()); }
};

struct Listing {
    std::vector<Feature> features;
    std::string output;
    std::string errors;
};

// Whether ogrinfo can be run; otherwise skips (locally) or fails (CI=true) the current test.
bool Available();
// ogrinfo -ro -al -q on the file.
Listing Run(const std::string& path);

} // namespace ogrinfo

#define REQUIRE_OGRINFO()                                                                                    \
    do {                                                                                                     \
        if (!ogrinfo::Available()) {                                                                         \
            const char* ci = std::getenv("CI");                                                              \
            if (ci && std::string(ci) == "true") FAIL() << "ogrinfo (gdal-bin) is missing";                  \
            GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";                                           \
        }                                                                                                    \
    } while (0)
