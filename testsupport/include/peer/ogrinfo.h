// Runs GDAL's ogrinfo on a file and reads the features it lists. A missing ogrinfo skips the test
// locally and fails it when CI=true.
#pragma once

#include "commandtest.h"

#include <gtest/gtest.h>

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
    // The value of `key` ("t", "s", "a", "c" ...) in the first `tool` ("LABEL", "PEN", "BRUSH") of the
    // style; a quoted value without its quotes; empty when there is none.
    std::string StyleValue(const char* tool, const char* key) const;
};

struct Listing {
    std::vector<Feature> features;
    std::string output;
    std::string errors;
};

// ogrinfo -ro -al -q on the file.
Listing Run(const std::string& path);

} // namespace ogrinfo

// Skips the current test when ogrinfo (gdal-bin) is missing, and fails it under CI=true.
#define REQUIRE_OGRINFO() REQUIRE_TOOL("ogrinfo")
