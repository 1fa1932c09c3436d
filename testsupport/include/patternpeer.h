// ezdxf as the peer of hatch-pattern files: its reading of a .pat file compared, pattern by pattern and
// line by line, with the hatch styles a table holds for it (angle, origin and dashes exactly, the offset
// after turning ours by the angle, since ezdxf gives it in world axes), and its ISO table written as a
// .pat file. A binary that includes this links the host.
#pragma once

#include <commandtest.h>
#include <coredb.h>
#include <coredb/styles.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace patternpeer {

// One line family as a style holds it, the angle in degrees.
struct Family {
    double angle, x, y, shift, spacing;
    std::vector<double> dashes;
};

inline std::vector<Family> Families(TableStruct* table, const std::string& name) {
    std::vector<Family> out;
    const LONG id = BrushStyleGetID(table, name.c_str());
    HostPosition pos = 0;
    for (BrushPatternStruct* p = BrushStyleGetFirstPattern(table, id, &pos); p;
         p = BrushStyleGetNextPattern(table, id, &pos)) {
        Family f{};
        int count = 0;
        const double* dashes = nullptr;
        BrushPatternGetData(p, &f.angle, &f.x, &f.y, &f.shift, &f.spacing, &count, &dashes);
        f.angle = f.angle * 180.0 / M_PI;
        f.dashes.assign(dashes, dashes + count);
        out.push_back(f);
    }
    return out;
}

inline std::string Script() {
    return "/usr/bin/python3 " + std::string(GX_SOURCE_DIR) + "/testsupport/scripts/ezdxf_pattern.py";
}

// Compares the styles named `prefix` + pattern name in `table` with ezdxf's reading of `patFile`;
// answers the number of patterns compared. Failures are reported through gtest.
inline int CompareWithEzdxf(TableStruct* table, const std::string& patFile, const std::string& prefix) {
    std::string out;
    EXPECT_EQ(translatortest::RunCommand(Script() + " dump '" + patFile + "'", out), 0) << out;
    auto round10 = [](double v) { return std::round(v * 1e10) / 1e10; };
    auto same = [&](double mine, double theirs) {
        return std::fabs(round10(mine) - theirs) <= 1e-12 * std::max(1.0, std::fabs(theirs));
    };
    std::istringstream in(out);
    std::string current;
    std::vector<Family> ours;
    size_t line = 0;
    int patterns = 0;
    for (std::string text; std::getline(in, text);) {
        std::istringstream words(text);
        std::string kind;
        words >> kind;
        if (kind == "P") {
            std::getline(words >> std::ws, current);
            EXPECT_TRUE(BrushStyleGetID(table, (prefix + current).c_str())) << prefix + current;
            ours = Families(table, prefix + current);
            line = 0;
            ++patterns;
            continue;
        }
        std::vector<double> v;
        for (double x; words >> x;)
            v.push_back(x);
        SCOPED_TRACE(current + " line " + std::to_string(line + 1));
        if (line >= ours.size() || v.size() < 5) {
            ADD_FAILURE() << "ezdxf reads more lines than the style holds";
            return patterns;
        }
        const Family& f = ours[line++];
        EXPECT_TRUE(same(f.angle, v[0])) << f.angle << " " << v[0];
        EXPECT_TRUE(same(f.x, v[1])) << f.x << " " << v[1];
        EXPECT_TRUE(same(f.y, v[2])) << f.y << " " << v[2];
        const double a = f.angle * M_PI / 180.0;
        EXPECT_NEAR(f.shift * std::cos(a) - f.spacing * std::sin(a), v[3], 1e-9);
        EXPECT_NEAR(f.shift * std::sin(a) + f.spacing * std::cos(a), v[4], 1e-9);
        EXPECT_EQ(f.dashes.size(), v.size() - 5);
        for (size_t i = 0; i < f.dashes.size() && 5 + i < v.size(); ++i)
            EXPECT_TRUE(same(f.dashes[i], v[5 + i])) << "dash " << i;
    }
    return patterns;
}

// Writes ezdxf's ISO table as a .pat file; answers its number of patterns (0 when it failed).
inline int WriteEzdxfIsoFile(const std::string& path) {
    std::string out;
    EXPECT_EQ(translatortest::RunCommand(Script() + " iso '" + path + "'", out), 0) << out;
    try {
        return std::stoi(out);
    } catch (...) {
        return 0;
    }
}

} // namespace patternpeer
