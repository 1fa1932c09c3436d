// The SAT kit's test helpers, shared by the tests of the kit and of those who restore or write SAT
// text: streams over strings, a fixed save clock, small bodies built through the kit, and ezdxf's
// reading of SAT text.
#pragma once

#include "commandtest.h"

#include "sat/acis.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace sattest {

// Collects the text of a save.
class StringOut : public ACIS::AUXStreamOutImp {
public:
    size_t Write(const void*, size_t, size_t) override { return 0; }
    int Print(const char* format, ...) override {
        va_list args;
        va_start(args, format);
        va_list copy;
        va_copy(copy, args);
        const int n = std::vsnprintf(nullptr, 0, format, copy);
        va_end(copy);
        if (n > 0) {
            const size_t at = text.size();
            text.resize(at + static_cast<size_t>(n) + 1);
            std::vsnprintf(text.data() + at, static_cast<size_t>(n) + 1, format, args);
            text.resize(at + static_cast<size_t>(n));
        }
        va_end(args);
        ++prints;
        return n;
    }
    std::string text;
    int prints = 0;
};

// Reads from a string (fewer bytes at its end).
class StringIn : public ACIS::AUXStreamInImp {
public:
    explicit StringIn(std::string data) : m_data(std::move(data)) {}
    size_t Read(void* out, size_t size, size_t count) override {
        if (!out || size == 0) return 0;
        const size_t left = m_data.size() - m_pos;
        const size_t n = count <= left / size ? size * count : (left / size) * size;
        std::memcpy(out, m_data.data() + m_pos, n);
        m_pos += n;
        return n;
    }
    int Scan(const char*, void*) override { return 0; }
    long Tell() override { return static_cast<long>(m_pos); }
    int Seek(long position) override {
        m_pos = static_cast<size_t>(position);
        return 0;
    }

private:
    std::string m_data;
    size_t m_pos = 0;
};

inline std::time_t FixedClock() {
    return 1765584000; // Sat Dec 13 00:00:00 2025
}

// A body, lump and shell holding one triangular planar face.
inline ACIS::Shell* MakeBody(ACIS::Container& c) {
    auto* body = c.Make<ACIS::Body>();
    auto* lump = c.Make<ACIS::Lump>();
    auto* shell = c.Make<ACIS::Shell>();
    body->AddLump(lump);
    lump->AddShell(shell);
    return shell;
}

inline ACIS::Edge* LineEdge(ACIS::Container& c, ACIS::Vertex* a, ACIS::Vertex* b) {
    const ACIS::Vec3 p = a->point->position, q = b->point->position;
    return c.Make<ACIS::Edge>(c.Make<ACIS::Straight>(p, q - p), a, b, false);
}

inline ACIS::Face* MakeTriangleFace(ACIS::Container& c) {
    ACIS::Shell* shell = MakeBody(c);
    const ACIS::Vec3 p[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    ACIS::Vertex* v[3];
    for (int i = 0; i < 3; ++i)
        v[i] = c.Make<ACIS::Vertex>(c.Make<ACIS::Point>(p[i]));
    ACIS::Coedge* first = nullptr;
    ACIS::Coedge* last = nullptr;
    for (int i = 0; i < 3; ++i) {
        auto* coedge = c.Make<ACIS::Coedge>(LineEdge(c, v[i], v[(i + 1) % 3]), false);
        if (last)
            coedge->InsertAfter(last);
        else
            first = coedge;
        last = coedge;
    }
    auto* loop = c.Make<ACIS::Loop>(first);
    return shell->AddFace(c, loop, c.Make<ACIS::Plane>(p[0], ACIS::Vec3(0, 0, 1)));
}

inline std::string Save(const ACIS::Container& c, long version, bool sequence = false,
                        bool attributes = true) {
    StringOut out;
    c.Save(out, version, false, sequence, attributes);
    return out.text;
}

inline void Restore(ACIS::Container& c, const std::string& text) {
    StringIn in(text);
    c.Restore(in);
}

// A point of exact B-spline data as SAT gives it (distinct knots, end multiplicities as the degree),
// by de Boor's rule on homogeneous points; no weights: all 1.
struct Homogeneous {
    double x, y, z, w;
};

inline Homogeneous BSplinePoint(int degree, const std::vector<double>& knots, const std::vector<int>& mults,
                                std::vector<Homogeneous> points, double t) {
    std::vector<double> flat;
    for (size_t i = 0; i < knots.size(); ++i)
        flat.insert(flat.end(), static_cast<size_t>(mults[i] + (i == 0 || i + 1 == knots.size() ? 1 : 0)),
                    knots[i]);
    const int n = static_cast<int>(points.size());
    int span = degree;
    while (span + 1 < n && !(t < flat[static_cast<size_t>(span) + 1]))
        ++span;
    std::vector<Homogeneous> d(points.begin() + (span - degree), points.begin() + span + 1);
    for (int r = 1; r <= degree; ++r)
        for (int j = degree; j >= r; --j) {
            const size_t i = static_cast<size_t>(span - degree + j);
            const double a = (t - flat[i]) / (flat[i + static_cast<size_t>(degree) + 1 - static_cast<size_t>(r)] - flat[i]);
            Homogeneous& q = d[static_cast<size_t>(j)];
            const Homogeneous& p = d[static_cast<size_t>(j) - 1];
            q = {p.x + a * (q.x - p.x), p.y + a * (q.y - p.y), p.z + a * (q.z - p.z), p.w + a * (q.w - p.w)};
        }
    return d[static_cast<size_t>(degree)];
}

inline ACIS::Vec3 SurfacePoint(const ACIS::SplineSurfaceData& s, double u, double v) {
    const size_t nu = s.CountU(), nv = s.CountV();
    std::vector<Homogeneous> column(nu);
    for (size_t i = 0; i < nu; ++i) {
        std::vector<Homogeneous> row(nv);
        for (size_t j = 0; j < nv; ++j) {
            const ACIS::Vec3& p = s.points[i * nv + j];
            const double w = s.Rational() ? s.weights[i * nv + j] : 1.0;
            row[j] = {p.x * w, p.y * w, p.z * w, w};
        }
        column[i] = BSplinePoint(s.degreeV, s.knotsV, s.multsV, row, v);
    }
    const Homogeneous h = BSplinePoint(s.degreeU, s.knotsU, s.multsU, column, u);
    return {h.x / h.w, h.y / h.w, h.z / h.w};
}

inline ACIS::Vec3 CurvePoint(const ACIS::NurbsCurveData& c, double t) {
    std::vector<Homogeneous> points(c.points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        const double w = c.rational ? c.weights[i] : 1.0;
        points[i] = {c.points[i].x * w, c.points[i].y * w, c.points[i].z * w, w};
    }
    const Homogeneous h = BSplinePoint(c.degree, c.knots, c.mults, points, t);
    return {h.x / h.w, h.y / h.w, h.z / h.w};
}

inline std::string ScriptPath() {
    return std::string(GX_SOURCE_DIR) + "/testsupport/scripts/ezdxf_sat.py";
}

// Whether ezdxf is at hand (skips locally, fails under CI=true).
inline bool HaveEzdxf() {
    return translatortest::HavePythonModule("ezdxf.acis.api");
}

// A file in the tests' scratch folder holding the bytes.
inline std::string WriteScratch(const std::string& name, const std::string& bytes) {
    // One folder per test process, removed when the process ends.
    static const struct Scratch {
        std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("gx-sat-" + std::to_string(getpid()));
        ~Scratch() {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        }
    } scratch;
    const auto& dir = scratch.dir;
    std::filesystem::create_directories(dir);
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// ezdxf's report on the files (see ezdxf_sat.py); fails the test when the script fails.
inline std::string EzdxfReport(const std::vector<std::string>& paths, const std::string& options = "") {
    std::string command = "/usr/bin/python3 " + ScriptPath() + " " + options;
    for (const auto& p : paths)
        command += " " + p;
    std::string out;
    EXPECT_EQ(translatortest::RunCommand(command, out), 0) << out;
    return out;
}

// The lines of a report that start with the word.
inline std::vector<std::string> Lines(const std::string& report, const std::string& word) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < report.size()) {
        size_t end = report.find('\n', at);
        if (end == std::string::npos) end = report.size();
        const std::string line = report.substr(at, end - at);
        if (line.compare(0, word.size() + 1, word + " ") == 0) lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace sattest
