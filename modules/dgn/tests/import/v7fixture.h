// The own V7 reader's tests: design files written at test time with the V7 element classes (the
// seed's control records with the header set as asked, an optional colour table and named levels,
// then the test's elements), run through CImport::Run into the test's fresh drawing, and what the
// drawing then holds.
#pragma once

#include "dgntest.h"
#include "translatorfixture.h"

#include "import/dgnimport.h"
#include "import/dgnimportsettings.h"
#include "v7/dgnloader.h"
#include "v7/isffattrib.h"
#include "v7/isffbasic.h"
#include "v7/isffcurve.h"
#include "v7/isffdim.h"
#include "v7/isffsettings.h"
#include "v7/isfftables.h"

#include <coredb.h>
#include <coredb/arcs.h>
#include <coredb/geometry.h>
#include <coredb/styles.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace v7fixture {

using dgntest::Bytes;

struct Design {
    int is3D = 0;
    // Units of resolution per master unit: subunits x UORs per subunit.
    int subunits = 10;
    int uorPerSubunit = 1000;
    CString master = "m";
    DPoint3 origin;
    // A colour table of the file's own: its background and its colours (entry i as given, else
    // the grey (i, i, i)).
    bool colourTable = false;
    COLORREF background = RGB(0, 0, 0);
    std::vector<std::pair<int, COLORREF>> colours;
    // Views 0-7: all off unless set here.
    std::function<void(CIsffSettings&)> header;
    // The level symbology record (kept with the seed's).
    std::function<void(CIsffLevelSymbology&)> levels;
    // Records after the control records and before the elements (named levels ...).
    std::function<void(CIsffOutStream&)> control;

    double Uor() const { return static_cast<double>(subunits) * uorPerSubunit; }

    Bytes Make(const std::function<void(CIsffOutStream&)>& body) const {
        CIsffStream seed;
        seed.OpenSeed(!is3D);
        CDgnLoader loader;
        loader.Load(seed);
        CIsffSettings& settings = *loader.GetSettings();
        settings.SetSubunitsPerMaster(subunits);
        settings.SetUorPerSubunit(uorPerSubunit);
        settings.SetMasterUnitName(master);
        settings.m_globalOrigin = origin;
        for (int i = 0; i < 8; ++i)
            settings.GetViewInfo(i).m_flags = 0;
        if (header) header(settings);
        if (levels && loader.GetLevelSymbology()) levels(*loader.GetLevelSymbology());
        dgntest::Writer w(is3D, Uor());
        loader.WriteAll(w.out);
        if (colourTable) {
            CIsffColorMap map(background);
            w.out.WriteColorMap(map);
            for (int i = 0; i < DGN_PALETTE_SIZE; ++i) {
                COLORREF c = RGB(i, i, i);
                for (const auto& [index, colour] : colours)
                    if (index == i) c = colour;
                w.out.WriteByte(GetRValue(c));
                w.out.WriteByte(GetGValue(c));
                w.out.WriteByte(GetBValue(c));
            }
            w.out.WriteWord(map.GetScreenFlag());
            w.out.WriteFixedString(map.GetComment(), 64);
        }
        if (control) control(w.out);
        body(w.out);
        w.out.WriteTermination();
        return w.Bytes_();
    }
};

// Level and symbology of an element.
inline void Look(CDispHeader& e, int level, int color = 0, int style = 0, int weight = 0) {
    e.SetLevel(level);
    e.SetSymbology(style, weight, color);
}

inline void WithId(CDispHeader& e, uint32_t id) {
    auto* linkage = new CAssocAttrib(CBaseAttrib(3, ASSOC_LINKAGE_ID));
    linkage->m_assocId = static_cast<int32_t>(id);
    e.AddLinkage(linkage);
}

inline void WriteLine(CIsffOutStream& out, const CVertex& a, const CVertex& b, int level = 1, int color = 0) {
    CIsffLine line;
    line.SetStartPoint(a);
    line.SetEndPoint(b);
    Look(line, level, color);
    line.Write(out);
}

inline CIsffShape Shape(int type, const std::vector<CVertex>& points, int level = 1, int color = 0) {
    CIsffShape shape(type, static_cast<int>(points.size()));
    for (size_t i = 0; i < points.size(); ++i)
        shape.SetVertex(static_cast<int>(i), points[i]);
    Look(shape, level, color);
    return shape;
}

// An arc of the given start and sweep (radians; a sweep below 0 is stored negative).
inline CIsffArc Arc(int type, const CVertex& centre, double primary, double secondary, double start, double sweep,
                    double rotation = 0) {
    CIsffArc arc(type);
    arc.SetEllipse(centre, primary, secondary, rotation);
    if (type == 16) {
        arc.m_startAngle.FromRadians(start);
        arc.m_sweepAngle.FromSignedRadians(sweep);
    }
    return arc;
}

// A complex chain or shape header with its components, the length word patched by the loader's
// writer from what follows.
inline void WriteComplex(CIsffOutStream& out, int type, const std::vector<CDispHeader*>& components,
                         const std::function<void(CDispHeader&)>& header = nullptr) {
    CIsffComplexShape complex{CRecHeader()};
    complex.SetType(type);
    complex.SetComplex(0);
    complex.m_elementCount = static_cast<unsigned short>(components.size());
    Look(complex, 1);
    if (header) header(complex);
    complex.Write(out);
    for (CDispHeader* c : components) {
        c->SetComplex(1);
        c->Write(out);
    }
    out.FinishElement();
    const long words = (out.GetPosition() - complex.m_totalLength.m_position) / 2;
    out.PatchWord(complex.m_totalLength.m_position, static_cast<unsigned short>(words));
}

// A design in inches, 2D or 3D.
inline Design InchDesign(int is3D = 0) {
    Design d;
    d.is3D = is3D;
    d.master = "in";
    return d;
}
inline Design Design2D() { return InchDesign(0); }
inline Design Design3D() { return InchDesign(1); }

inline void ExpectNear(const CVertex& a, const CVertex& b, double tolerance = 1e-6) {
    EXPECT_NEAR(a.GetX(), b.GetX(), tolerance);
    EXPECT_NEAR(a.GetY(), b.GetY(), tolerance);
    EXPECT_NEAR(a.GetZ(), b.GetZ(), tolerance);
}

// An importer opened on a design's bytes, for its converters and answers one by one.
struct Opened {
    Bytes bytes;
    CDgnImport importer;
    Opened(AppStruct* app, DrawingStruct* drawing, Bytes design)
        : bytes(std::move(design)), importer(app, 0, drawing, "design.dgn", nullptr) {
        importer.LoadSettings();
        importer.ReadFromMemory(bytes.data(), bytes.size());
        importer.Open();
    }
    // A converter's result and the object it made.
    template <class F>
    std::pair<int, std::unique_ptr<CCommonGr>> Convert(F&& converter, CRecHeader& element) {
        CCommonGr* object = nullptr;
        const int result = (importer.*converter)(element, object);
        return {result, std::unique_ptr<CCommonGr>(object)};
    }
};

} // namespace v7fixture

class V7ReaderTest : public TranslatorHostTest {
protected:
    void SetUp() override {
        TranslatorHostTest::SetUp();
        DgnReferenceLoadFlag() = 0;
    }
    void TearDown() override {
        DgnReferenceLoadFlag() = 0;
        DgnLastUorPerMaster() = 1.0;
        TranslatorHostTest::TearDown();
    }

    // A host without drawings and a new drawing of it.
    void Fresh() {
        HostResetApplication();
        app_ = AppGetCurrentApp();
        d_ = HostDrawingNew(app_);
    }
    // Runs the reader on the bytes into the test's drawing.
    int Import(const v7fixture::Bytes& bytes, int merge = 0) {
        bytes_ = bytes;
        return RunV7Reader(File("design.dgn").c_str(), d_, app_, nullptr, merge, bytes_.data(), bytes_.size());
    }
    GraphicStruct* Root(bool paper) const { return paper ? DrawingGetPaperRoot(d_) : DrawingGetModelRoot(d_); }
    // The direct children of a graphic.
    static std::vector<GraphicStruct*> Children(GraphicStruct* parent) {
        std::vector<GraphicStruct*> out;
        HostPosition pos = 0;
        for (GraphicStruct* g = GraphicFirst(parent, &pos); g; g = GraphicNext(parent, &pos))
            out.push_back(g);
        return out;
    }
    // The graphics of a space, the header record's holder (kind 16) left out unless asked for.
    std::vector<GraphicStruct*> Graphics(bool paper, int kind = -1) const {
        std::vector<GraphicStruct*> out;
        HostPosition pos = 0;
        GraphicStruct* root = Root(paper);
        // The holder of the design's header is data beside the graphics.
        const DWORD mask = kind == GRAPHIC_KIND_EED ? GRAPHIC_CHILD_DATA : GRAPHIC_CHILD_NORMAL;
        for (GraphicStruct* g = GraphicFirst(root, &pos, 0, mask); g; g = GraphicNext(root, &pos, 0, mask)) {
            const int k = GraphicRecKind(g);
            if (kind < 0 || k == kind) out.push_back(g);
        }
        return out;
    }
    // The vertices of a graphic where they lie: through its own matrix.
    static std::vector<CVertex> Points(GraphicStruct* g) {
        std::vector<CVertex> out;
        const MatrixStruct* m = GraphicGetMatrix(g);
        for (LONG i = 0; i < GraphicVertexCount(g); ++i) {
            CVertex v(GraphicVertexAt(g, i));
            v.Transform(m);
            out.push_back(v);
        }
        return out;
    }
    std::string Layer(GraphicStruct* g) const {
        char name[256] = "";
        LayerGetName(d_, GraphicGetLayer(g), name, sizeof name);
        return name;
    }
    std::string BrushName(GraphicStruct* g) const {
        char name[256] = "";
        TableEntryGetName(DrawingGetTableEx(d_, DRAWING_TABLE_BRUSHSTYLES), GraphicGetBrushStyle(g), name, sizeof name);
        return name;
    }
    // The hatch lines of a graphic's brush style: angle, origin x, origin y, spacing each.
    std::vector<std::array<double, 4>> Hatches(GraphicStruct* g) const {
        std::vector<std::array<double, 4>> out;
        TableStruct* table = DrawingGetTableEx(d_, DRAWING_TABLE_BRUSHSTYLES);
        const LONG id = GraphicGetBrushStyle(g);
        HostPosition pos = 0;
        for (BrushPatternStruct* p = BrushStyleGetFirstPattern(table, id, &pos); p;
             p = BrushStyleGetNextPattern(table, id, &pos)) {
            double angle = 0, x = 0, y = 0, shift = 0, spacing = 0;
            BrushPatternGetData(p, &angle, &x, &y, &shift, &spacing);
            out.push_back({angle, x, y, spacing});
        }
        return out;
    }
    static ArcRecord ArcOf(GraphicStruct* g) {
        ArcRecord record{};
        ArcGetCRRSERotF(g, nullptr, &record);
        return record;
    }
    void SetIni(const char* key, const char* value) const {
        dbWritePrivateProfileString("DGN_Import", key, value, Ini().c_str());
    }

    v7fixture::Bytes bytes_;
};
