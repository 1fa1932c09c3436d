// The MTS tests' host (the translators' shared fixture, with material support) and helpers to make
// surfaces and to read MTS files back through the host's library.
#pragma once

#include "filtererror.h"
#include "generatemts.h"
#include "mtsimport.h"
#include "model/surfacegr.h"
#include "translatorfixture.h"

#include <gtest/gtest.h>
#include <gxwin.h>
#include <hostapp.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

extern "C" {
int MTSREAD(const char*, int, int, DrawingStruct*, AppStruct*, MatrixStruct*, int);
int MTSWRITE(const char*, int, GraphicStruct*, DrawingStruct*, AppStruct*, int);
int MTSCHECK(const char*, int);
int MTSSETUP(AppStruct*, int);
int MTSEXPLAIN(int, char*, int);
}

namespace mtstest {

using translatortest::ReadFile;

// A record as read back, with arrays of its own.
struct Record {
    std::vector<float> vertices, normals, values;
    std::vector<int> indices, normalIndices;
    std::array<float, 3> diffuse{};
    std::array<float, 12> placement{};
    int flags = -1;
    std::string name;
};

inline std::vector<Record> LoadRecords(const std::string& path, float* camera = nullptr,
                                       int* result = nullptr) {
    std::vector<Record> out;
    const int r = MTS_Load(
        path.c_str(), &out,
        [](MTS_SurfaceData* d, void* context) {
            Record rec;
            rec.vertices.assign(d->vertices, d->vertices + 3 * d->vertexCount);
            rec.normals.assign(d->normals, d->normals + 3 * d->normalCount);
            rec.indices.assign(d->vertexIndices, d->vertexIndices + 3 * d->facetCount);
            if (d->normalIndices)
                rec.normalIndices.assign(d->normalIndices, d->normalIndices + 3 * d->facetCount);
            rec.values.assign(d->facetValues, d->facetValues + d->facetCount);
            std::copy(d->diffuse, d->diffuse + 3, rec.diffuse.begin());
            std::copy(d->placement, d->placement + 12, rec.placement.begin());
            rec.flags = d->surfaceFlags;
            rec.name = d->name;
            static_cast<std::vector<Record>*>(context)->push_back(rec);
        },
        camera);
    if (result) *result = r;
    return out;
}

class MtsTest : public TranslatorHostTest {
protected:
    void SetUp() override {
        TranslatorHostTest::SetUp();
        HostSetMaterialSupport(true);
    }
    void TearDown() override {
        HostSetMaterialSupport(true);
        TranslatorHostTest::TearDown();
    }
    int Read(const std::string& path) { return MTSREAD(path.c_str(), 0, 0, d_, app_, nullptr, 0); }
    int Write(const std::string& path) {
        return MTSWRITE(path.c_str(), 0, DrawingGetModelRoot(d_), d_, app_, 1);
    }
    // The names in the test folder.
    std::set<std::string> Names() const {
        std::set<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir_))
            out.insert(e.path().filename().string());
        return out;
    }
    // The graphics of model space of a kind.
    std::vector<GraphicStruct*> Graphics(BYTE kind = GRAPHIC_KIND_SURFACE) const { return ModelGraphics(kind); }
    GraphicStruct* AddTriangle(LONG colour = 0x0000FF) {
        return AddSurface({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, colour);
    }
    static std::vector<std::vector<int>> FacetsOf(GraphicStruct* s, bool normals = false) {
        std::vector<std::vector<int>> out;
        HostPosition pos = 0;
        for (FacetStruct* f = SurfaceFacetFirst(s, &pos); f; f = SurfaceFacetNext(s, &pos)) {
            std::vector<int> c(static_cast<size_t>(normals ? FacetGetNormalsIndexes(f, nullptr, 0)
                                                           : FacetGetIndexes(f, nullptr, 0)));
            if (normals)
                FacetGetNormalsIndexes(f, c.data(), static_cast<int>(c.size()));
            else
                FacetGetIndexes(f, c.data(), static_cast<int>(c.size()));
            out.push_back(c);
        }
        return out;
    }
    static std::vector<double> PointsOf(GraphicStruct* s) {
        std::vector<double> out;
        HostPosition pos = 0;
        for (VertexStruct* v = GraphicVertexFirst(s, &pos); v; v = GraphicVertexNext(s, &pos))
            out.insert(out.end(), {VertexGetX(v), VertexGetY(v), VertexGetZ(v)});
        return out;
    }
};

} // namespace mtstest
