// Drawings ezdxf writes for the roads that load DXF files of other programs, and ezdxf's reading of a
// drawing (scripts/ezdxf_drawings.py): its audit first ("audit 0 0" when there is nothing to report or
// fix), then what it holds, in the same words for a file of any version.
#pragma once

#include "commandtest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ezdxfdrawings {

// The versions of the drawings made, each its file VERSION.dxf.
inline const char* const kVersions[] = {"R2000", "R2004", "R2010", "R2018"};

inline std::string Script() {
    return "/usr/bin/python3 " + std::string(GX_SOURCE_DIR) + "/testsupport/scripts/ezdxf_drawings.py";
}

// Writes FOLDER/VERSION.dxf for each version; false (and a failure) when ezdxf fails.
inline bool Make(const std::string& folder) {
    std::string command = Script() + " make '" + folder + "'";
    for (const char* version : kVersions) command += std::string(" ") + version;
    std::string out;
    const int status = translatortest::RunCommand(command, out);
    EXPECT_EQ(status, 0) << out;
    return status == 0;
}

// ezdxf's reading of the files, one after the other; a failure when the script fails.
inline std::string Read(const std::vector<std::string>& files) {
    std::string command = "PYTHONIOENCODING=utf-8 " + Script() + " read";
    for (const std::string& file : files) command += " '" + file + "'";
    std::string out;
    EXPECT_EQ(translatortest::RunCommand(command, out), 0) << out;
    return out;
}

// The drawings of a reading whose audit has nothing to report or fix, or 0 when one has.
inline size_t AuditsFindingNothing(const std::string& reading) {
    size_t clean = 0;
    for (size_t at = 0; at < reading.size();) {
        const size_t end = std::min(reading.find('\n', at), reading.size());
        const std::string_view line(reading.data() + at, end - at);
        if (line.starts_with("audit ")) {
            if (line != "audit 0 0") return 0;
            ++clean;
        }
        at = end + 1;
    }
    return clean;
}

// A reading without its audits' lines: what the drawings hold.
inline std::string WithoutAudits(const std::string& reading) {
    std::string kept;
    for (size_t at = 0; at < reading.size();) {
        const size_t end = std::min(reading.find('\n', at), reading.size());
        const std::string_view line(reading.data() + at, end - at);
        if (!line.starts_with("audit ") && !line.starts_with("finding ")) kept.append(line).append("\n");
        at = end + 1;
    }
    return kept;
}

} // namespace ezdxfdrawings
