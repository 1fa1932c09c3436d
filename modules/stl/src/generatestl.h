// CGenerateStl: the STL writer's generator. Of everything the export walk hands over it writes only
// surfaces and meshes, as triangles, shifted so that the least corner of what it writes is not
// negative. The shift comes from a walk of its own before the one that writes (StlPass::Measure).
#pragma once

#include "generator.h"
#include "stlread.h"

#include <cstdint>
#include <memory>
#include <vector>

class StlWrite;
struct StlFacetBlock;

// A walk that writes the file, or one that only measures what the other would write.
enum class StlPass { Write, Measure };

class CGenerateStl : public CGenerator {
public:
    // Reads [Stl_Export] of the host INI file: "varBin" (default 1) makes a binary file, else
    // "varAscii" (default 1) an ASCII file, else a colour binary file. Creating the writer opens the
    // file; raises "File not open" when it cannot. A measuring generator opens no file and writes
    // nothing: its walk ends with kStlMeasured, before the walk tells what it left out.
    CGenerateStl(AppStruct* app, GraphicStruct* spaceRoot, DrawingStruct* drawing, CHMatrix transform,
                 DWORD selectionMask, const char* path, StlPass pass = StlPass::Write);
    ~CGenerateStl() override;

    void BeginExport() override;
    // Completes the file; raises -32755 when no surface or mesh was written.
    void EndExport() override;
    int WantsTextOutlines() override;
    int ExportSurface(CSurface& surface) override;
    int ExportMesh(C3DMesh& mesh) override;

    int SupportsHiddenSegments() override;
    int ExplodeUnsupported() override;
    int ExportModelSpace() override;
    int ExportActiveSpace() override;
    int IgnoreLayerOrder() override;

    // The offset a writing walk subtracts from every coordinate (as float): the least corner of what
    // it writes where that is below zero, else 0. A measuring walk finds it (MeasuredOffset).
    void SetOffset(const StlVector& offset);
    StlVector MeasuredOffset() const { return m_least; }
    // Whether anything in `modelRoot` reaches below zero: only then can the offset be other than 0.
    static bool ReachesBelowZero(GraphicStruct* modelRoot);
    StlWrite* GetWriter() const { return m_writer.get(); }
    // Whether a surface whose vertices the export took as finite unseen held a value that is not
    // finite: the export then stopped, and must be made again looking at every value first.
    bool FoundNonFinite() const { return m_foundNonFinite; }

private:
    // Lowers the least corner to a written one (one that is not finite moves nothing).
    void Measure(const StlVector& corner);
    void MeasureSurface(CSurface& surface);
    // The point of a vertex through the transform, as float, less the offset.
    StlVector Point(const VertexStruct* vertex, const double* matrix) const;
    // Confirms the vertices of a surface taken on trust, of which the walk read those marked in `read`
    // (found finite); stops the export when one of the others is not finite.
    void ConfirmFinite(GraphicStruct* surface, const std::vector<uint8_t>& read);
    [[noreturn]] void StopForNonFinite();
    // The triangles of the block to the file, the meter moved to `written`; the block is then empty.
    // Its corners are looked at when `trusted` (a surface taken as finite unseen, or null) is set: one
    // that is not finite has the surface's vertices looked at, the export stopped when one of them is
    // not finite, else the surface confirmed and `trusted` cleared. The `last` block of a surface still
    // trusted has the vertices no facet took looked at (ConfirmFinite) before it is written.
    void WriteBlock(GraphicStruct*& trusted, COLORREF colour, int written, bool last);
    // Writes a triangle with its computed normal (turned to the stored normal's side when given).
    void WriteTriangle(const StlVector& a, const StlVector& b, const StlVector& c, const double* stored,
                       COLORREF colour);
    // The triangles of a facet of more than four corners, through the surface engine; answers how many
    // were written.
    int WritePolygon(const std::vector<StlVector>& corners, COLORREF colour);

    std::unique_ptr<StlWrite> m_writer;
    std::unique_ptr<StlFacetBlock> m_block; // a surface's triangles, a block at a time
    int m_solids = 0;
    bool m_measuring = false;
    bool m_foundNonFinite = false;
    std::vector<uint8_t> m_read; // the vertices of a trusted surface that the walk read: 1 each, else 0
    float m_offsetX = 0.0f, m_offsetY = 0.0f, m_offsetZ = 0.0f;
    StlVector m_least{0.0f, 0.0f, 0.0f}; // of a measuring walk: the least written corner and 0
};

// The code a measuring walk ends with.
constexpr int kStlMeasured = 1;

// The unit normal of (p1, p2, p3) in float arithmetic: (p2 - p1) x (p3 - p2), the zero vector for a
// degenerate triangle.
StlVector StlFacetNormal(const StlVector& p1, const StlVector& p2, const StlVector& p3);
// u . v > 0.
bool StlSameDirection(const StlVector& u, const StlVector& v);
