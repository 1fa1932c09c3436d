// The STL tests' host (the translators' shared fixture) and helpers to make, read and write STL files.
#pragma once

#include "filtererror.h"
#include "generatestl.h"
#include "stlimport.h"
#include "stlwrite.h"
#include "translatorfixture.h"

#include <gtest/gtest.h>
#include <gxwin.h>
#include <hostapp.h>
#include <tracelib.h>

#include <cstring>
#include <string>
#include <vector>

extern "C" {
int STLREAD(const char*, int, int, DrawingStruct*, AppStruct*, MatrixStruct*, int);
int STLWRITE(const char*, int, GraphicStruct*, DrawingStruct*, AppStruct*, int);
int STLCHECK(const char*, int);
int STLSETUP(AppStruct*, int);
int STLEXPLAIN(int, char*, int);
int FilterInit(SAFEARRAY**);
}

namespace stltest {

struct Facet {
    float n[3];
    float v[9];
    unsigned short attribute = 0;
};

using translatortest::ReadFile;
using translatortest::WriteFile;

// A binary STL file: an 80-byte header, the count (or `count` when not negative), the records.
inline std::string BinaryStl(const std::vector<Facet>& facets, int64_t count = -1, const char* header = "test") {
    std::string out(80, '\0');
    std::memcpy(out.data(), header, std::strlen(header));
    const uint32_t n = count < 0 ? static_cast<uint32_t>(facets.size()) : static_cast<uint32_t>(count);
    out.append(reinterpret_cast<const char*>(&n), 4);
    for (const Facet& f : facets) {
        out.append(reinterpret_cast<const char*>(f.n), 12);
        out.append(reinterpret_cast<const char*>(f.v), 36);
        out.append(reinterpret_cast<const char*>(&f.attribute), 2);
    }
    return out;
}

// The records of a binary STL file (the count at offset 80 in `count`).
inline std::vector<Facet> ParseBinary(const std::string& bytes, uint32_t* count = nullptr) {
    std::vector<Facet> out;
    if (bytes.size() < 84) return out;
    if (count) std::memcpy(count, bytes.data() + 80, 4);
    for (size_t at = 84; at + 50 <= bytes.size(); at += 50) {
        Facet f;
        std::memcpy(f.n, bytes.data() + at, 12);
        std::memcpy(f.v, bytes.data() + at + 12, 36);
        std::memcpy(&f.attribute, bytes.data() + at + 48, 2);
        out.push_back(f);
    }
    return out;
}

// The translators' shared host, with the STL entries.
class StlTest : public TranslatorHostTest {
protected:
    void SetFormat(const char* bin, const char* ascii) {
        dbWritePrivateProfileString("Stl_Export", "varBin", bin, Ini().c_str());
        dbWritePrivateProfileString("Stl_Export", "varAscii", ascii, Ini().c_str());
    }
    int Read(const std::string& path) { return STLREAD(path.c_str(), 0, 0, d_, app_, nullptr, 0); }
    // Read with tracing on: its answer, and the lines the import wrote to the host's trace.
    int ReadTraced(const std::string& path, std::vector<std::string>& trace) {
        const int tracing = g_bKVDebugEnable;
        g_bKVDebugEnable = 1;
        HostTraceClear();
        const int result = Read(path);
        g_bKVDebugEnable = tracing;
        trace.clear();
        for (const HostTraceLine& line : HostTraceLines())
            if (line.source == "stlimport") trace.push_back(line.text);
        return result;
    }
    int Write(const std::string& path) { return STLWRITE(path.c_str(), 0, DrawingGetModelRoot(d_), d_, app_, 1); }
    // The surfaces of model space.
    std::vector<GraphicStruct*> Surfaces() const { return ModelGraphics(GRAPHIC_KIND_SURFACE); }
};

} // namespace stltest
