#include "mtsimport.h"

#include "filterentry.h"
#include "filtererror.h"
#include "geometry/vertex.h"
#include "model/surfacegr.h"

#include <charconv>
#include <cstring>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

namespace {

constexpr char kMaterialLibrary[] = "MTS";

// A colour component 0 to 1 as 0 to 255, truncated.
int Component(float value) {
    const double v = static_cast<double>(value) * 255.0;
    return v <= 0.0 ? 0 : v >= 255.0 ? 255 : static_cast<int>(v);
}

// The numbers n of the host's materials named "MTS\MTS<n>": one past the greatest, 0 when none.
int NextFreeMaterial(AppStruct* app) {
    TableStruct* table = AppGetTableEx(app, APP_TABLE_MATERIALS);
    int next = 0;
    char name[256];
    HostPosition pos = 0;
    for (TableEntry e = TableEntryFirst(table, &pos); e; e = TableEntryNext(table, &pos)) {
        TableEntryGetName(table, e, name, sizeof name);
        const char* prefix = "MTS\\MTS";
        if (std::strncmp(name, prefix, std::strlen(prefix)) != 0) continue;
        const char* digits = name + std::strlen(prefix);
        const char* end = digits + std::strlen(digits);
        int n = 0;
        const auto r = std::from_chars(digits, end, n);
        if (r.ec == std::errc() && r.ptr == end && *digits != '-' && n >= next) next = n + 1;
    }
    return next;
}

} // namespace

CMTSImport::CMTSImport(const char* path, AppStruct* app, int flags, DrawingStruct* drawing)
    : CImport(app, flags, drawing, path, nullptr), m_path(path) {}

CMTSImport::~CMTSImport() = default;

void CMTSImport::Open() {}

int CMTSImport::GetProgressRange() {
    return 0;
}

int CMTSImport::ImportToPaperSpace() {
    return 0;
}

CCommonGr* CMTSImport::ReadGraphic() {
    m_firstMaterial = NextFreeMaterial(GetApp());
    char problem[512] = "";
    const int result = MTS_Load(m_path, this, &CMTSImport::AddSurface, nullptr, problem, sizeof problem);
    if (m_failure) std::rethrow_exception(std::exchange(m_failure, nullptr));
    if (result == MTS_RESULT_CANNOT_OPEN) throw new CExceptionKvw(FILTER_ERR_NOT_OPEN);
    if (result != MTS_RESULT_OK) {
        // The library's words say what is wrong with the file.
        FilterSetFailureWords(FILTER_ERR_FORMAT, problem);
        throw new CExceptionKvw(FILTER_ERR_FORMAT);
    }
    if (!m_materialText.IsEmpty()) {
        auto stream = std::make_unique<std::stringstream>();
        *stream << m_materialText.GetString();
        dbReadMaterial(stream.get());
        if (dbIsMaterialSupportPresent()) dbUpdateMaterialFile(0, 0);
        stream.reset();
        m_materialText.Empty();
    }
    return nullptr;
}

void CMTSImport::AddSurface(MTS_SurfaceData* record, void* context) {
    auto* self = static_cast<CMTSImport*>(context);
    // Nothing passes back through the library: the first failure is kept and the rest skipped.
    if (self->m_failure || !record) return;
    try {
        self->AddRecord(*record);
    } catch (...) {
        self->m_failure = std::current_exception();
    }
}

int CMTSImport::AddMaterial(const float diffuse[3], const float specular[3], float transparency,
                            float exponent) {
    if (!dbIsMaterialSupportPresent()) return 0;
    CString piece;
    piece.Format("<Material>; %s, MTS%d, -1; LW Version, %lx; ", kMaterialLibrary, GetMaterialNumber(),
                 dbGetLWVersionCurrent());
    m_materialText += piece;
    m_materialText += "<Shader>; plain, 1; <Properties>; ";
    piece.Format("colour, 4, %d, %d, %d; ", Component(diffuse[0]), Component(diffuse[1]),
                 Component(diffuse[2]));
    m_materialText += piece;
    m_materialText += "<EndProperties>; <EndShader>; ";
    m_materialText += "<Shader>; phong, 2; <Properties>; ";
    piece.Format("ambient factor, 2, 0, 1, %6.4lf; diffuse factor, 2, 0, 1, %6.4lf; "
                 "specular factor, 2, 0, 1, %6.4lf; exponent, 2, 0, 1, %6.4lf; ",
                 1.0, 0.75, 0.5, static_cast<double>(exponent));
    m_materialText += piece;
    piece.Format("specular colour, 4, %d, %d, %d; ", Component(specular[0]), Component(specular[1]),
                 Component(specular[2]));
    m_materialText += piece;
    m_materialText += "<EndProperties>; <EndShader>; ";
    piece.Format("<Shader>; plain coverage, 3; <Properties>; coverage, 2, 0, 1, %6.4lf; <EndProperties>; "
                 "<EndShader>; ",
                 1.0 - static_cast<double>(transparency));
    m_materialText += piece;
    m_materialText += "<Shader>; none, 4; <Properties>; <EndProperties>; <EndShader>; ";
    m_materialText += "<Shader>; none, 5; <Properties>; <EndProperties>; <EndShader>; ";
    m_materialText += "<EndMaterial>; ";
    ++m_materialCount;
    return 1;
}

void CMTSImport::AddRecord(const MTS_SurfaceData& r) {
    CSurface surface(FilterDefaultProperties());
    GraphicStruct* g = surface.GetGraphic().GetGraphic();
    CHVertex point(0.0, 0.0, 0.0);
    VertexStruct* v = point.GetHandle();
    for (int i = 0; i < r.vertexCount; ++i) {
        const float* p = r.vertices + 3 * static_cast<size_t>(i);
        VertexSet(v, p[0], p[1], p[2]);
        if (!GraphicVertexAdd(g, v)) AfxThrowMemoryException();
    }
    // Equal normals are added once: each of the record's normals is mapped to the index it got.
    std::vector<int> normalIndex(static_cast<size_t>(r.normalCount));
    for (int i = 0; i < r.normalCount; ++i) {
        const float* n = r.normals + 3 * static_cast<size_t>(i);
        VertexSet(v, n[0], n[1], n[2]);
        normalIndex[static_cast<size_t>(i)] = surface.AddNormal(v);
    }
    // The export turned the winding over and placed the record mirrored in z: corners 0, 2, 1 turn
    // it back.
    const bool withNormals = r.normalIndices && r.normalIndexCount == r.facetCount;
    for (int k = 0; k < r.facetCount; ++k) {
        const int* c = r.vertexIndices + 3 * static_cast<size_t>(k);
        const int corners[3] = {c[0], c[2], c[1]};
        FacetStruct* facet = FacetNewEx();
        if (!facet || !FacetSet(facet, corners, 3)) {
            FacetDispose(&facet);
            AfxThrowMemoryException();
        }
        for (int e = 0; e < 3; ++e)
            FacetEdgeSetIsVisible(facet, e, 1);
        if (withNormals) {
            const int* n = r.normalIndices + 3 * static_cast<size_t>(k);
            const int normals[3] = {normalIndex[static_cast<size_t>(n[0])],
                                    normalIndex[static_cast<size_t>(n[2])],
                                    normalIndex[static_cast<size_t>(n[1])]};
            FacetSetNormals(facet, normals, 3);
        }
        if (!SurfaceFacetAdd(g, facet)) {
            FacetDispose(&facet);
            AfxThrowMemoryException();
        }
    }
    surface.GetProperties()->SetColor(Component(r.diffuse[0]) + Component(r.diffuse[1]) * 256 +
                                      Component(r.diffuse[2]) * 65536);
    if (AddMaterial(r.diffuse, r.specular, r.transparency, r.specularExponent)) {
        CString material;
        material.Format("%s\\MTS%d", kMaterialLibrary, GetMaterialNumber() - 1);
        GraphicSetMaterial(g, material);
    }
    GraphicStruct* made = surface.CreateGraphic(GetApp(), GetTargetRoot(), GetDrawing());
    if (!made) AfxThrowMemoryException();

    // The record's placement, then the mirror in z: p x S x R.
    CHMatrix placement(1);
    const float* a = r.placement;
    placement.SetAxes(CVertex(a[0], a[1], a[2]), CVertex(a[3], a[4], a[5]), CVertex(a[6], a[7], a[8]),
                      CVertex(a[9], a[10], a[11]));
    CHMatrix mirror(1);
    mirror.Set22(-1.0);
    const CHMatrix transform = mirror * placement;
    G3SurfaceEngine::Transform(made, transform.GetHandle());
}
