// The drawing walk: spaces, layer-order passes, counting, drawing-wide values and how a failure ends
// the walk.
#include "exportfixture.h"
#include "model/blockgr.h"
#include "model/insertgr.h"
#include "filterentry.h"

#include <coredb/blocks.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>

namespace {

class ExportWalkTest : public ExportTest {
protected:
    // A vertical line at x, which names it in a trace.
    GraphicStruct* Mark(GraphicStruct* parent, double x, const char* layer = "0") {
        return Line(parent, {CVertex(x, 0, 0), CVertex(x, 1, 0)}, Pen(layer));
    }
    // The x of every polyline of a trace, in order.
    static std::vector<int> Marks(const CRecorder& r) {
        std::vector<int> xs;
        for (const std::string& l : r.lines)
            if (l.rfind("Polyline", 0) == 0) xs.push_back(std::stoi(l.substr(l.find(": ") + 2)));
        return xs;
    }
};

TEST_F(ExportWalkTest, LayerOrdersGiveOnePassEachAscending) {
    Layer("A", 5);
    Layer("B", 1);
    Layer("C", 5);
    Layer("D", 3);
    Mark(Model(), 1, "A");
    Mark(Model(), 2, "B");
    Mark(Model(), 3, "C");
    GraphicSetLayer(Mark(Model(), 4), 0); // no layer: in every pass
    Mark(Model(), 5, "D");
    Mark(Model(), 6); // layer "0", order 0

    CRecorder byOrder(drawing_);
    Run(byOrder);
    std::vector<WORD> orders;
    for (POSITION at = byOrder.GetLayerOrders().GetHeadPosition(); at;)
        orders.push_back(byOrder.GetLayerOrders().GetNext(at));
    EXPECT_EQ(orders, (std::vector<WORD>{0, 1, 3, 5}));
    EXPECT_EQ(Marks(byOrder), (std::vector<int>{4, 6, 2, 4, 4, 5, 1, 3, 4}));

    RecorderAnswers once;
    once.ignoreLayerOrder = 1;
    CRecorder ignoring(drawing_, once);
    Run(ignoring);
    EXPECT_EQ(Marks(ignoring), (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST_F(ExportWalkTest, ChildrenOfBlocksFollowTheOrdersToo) {
    Layer("High", 7);
    Layer("Low", 2);
    CBlock3D block(CBrushedPropertyGr{});
    block.SetName("Two");
    GraphicStruct* root = block.CreateGraphic(app_, Model(), drawing_);
    Mark(root, 1, "High");
    Mark(root, 2, "Low");
    CInsert3D insert(Pen());
    insert.SetBlockName("Two");
    insert.CreateGraphic(app_, Model(), drawing_);
    CRecorder r(drawing_);
    Run(r);
    EXPECT_EQ(Marks(r), (std::vector<int>{2, 1}));
}

TEST_F(ExportWalkTest, SpacesFollowTheTwoAnswers) {
    Mark(Model(), 1);
    Mark(Paper(), 2);
    const LONG late = HostDrawingNewPrintSpace(drawing_, "Late", 5);
    const LONG early = HostDrawingNewPrintSpace(drawing_, "Early", 2);
    Mark(DrawingGetPrintSpaceGraphic(drawing_, late), 3);
    Mark(DrawingGetPrintSpaceGraphic(drawing_, early), 4);
    const struct {
        int model, active, modelActive, acceptPrint;
        std::vector<int> marks;
        int printSpaceCalls;
    } rows[] = {
        {0, 1, 1, 0, {1}, 0},       {0, 1, 0, 0, {2}, 0},       {1, 0, 0, 0, {1}, 0},
        {1, 1, 0, 0, {1, 2}, 0},    {0, 0, 1, 0, {1}, 3},       {0, 0, 1, 1, {1, 2, 4, 3}, 3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.model << row.active << row.modelActive << row.acceptPrint);
        DrawingSetSpaceMode(drawing_, row.modelActive);
        RecorderAnswers answers;
        answers.modelSpace = row.model;
        answers.activeSpace = row.active;
        answers.acceptPrintSpaces = row.acceptPrint;
        CRecorder r(drawing_, answers);
        Run(r);
        EXPECT_EQ(Marks(r), row.marks);
        EXPECT_EQ(r.Count("BeginPrintSpace"), row.printSpaceCalls);
        EXPECT_EQ(r.lines.front(), "BeginExport");
        EXPECT_EQ(r.lines.back(), "EndExport");
    }
}

TEST_F(ExportWalkTest, ActiveModelSpaceGoesThroughTheActiveViewportOnly) {
    Mark(Model(), 1);
    CHMatrix shift(1);
    shift.Set30(10.0);
    {
        CRecorder r(drawing_, {}, shift);
        Run(r); // no active viewport: the export transform is not applied
        EXPECT_NE(r.lines[1].find(": 1,0,0 1,1,0"), std::string::npos) << r.lines[1];
    }
    ViewportStruct* settings = ViewportNewEx();
    CHMatrix view(1);
    view.Set31(100.0);
    ViewportSetMatrix(settings, MatrixCopyEx(view.GetHandle()));
    HostDrawingSetActiveViewport(drawing_, settings);
    ViewportDispose(&settings);
    CRecorder r(drawing_, {}, shift);
    Run(r); // the view, then the export transform
    EXPECT_NE(r.lines[1].find(": 11,100,0 11,101,0"), std::string::npos) << r.lines[1];
}

TEST_F(ExportWalkTest, DrawingWideValues) {
    TableStruct* vars = DrawingGetTableEx(drawing_, DRAWING_TABLE_VARIABLES);
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        LONG paperWidth, paperHeight; // hundredths of a millimetre
        double x1, y1, x2, y2, fit;
    } rows[] = {
        {2540, 1270, 1, 2, 21, 12, 0.5}, // min(10 / 20, 5 / 10)
        {2540, 1270, 3, 0, 3, 10, 1.0},  // equal x
        {2540, 1270, 0, 4, 8, 4, 1.0},   // equal y
        // Pen widths are divided by the scale: a paper of no size, or a page without end, fits at 1.
        {0, 0, 1, 2, 21, 12, 1.0},
        {2540, 1270, 1, 2, inf, 12, 1.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.paperWidth) + " " + std::to_string(row.x2));
        DrawingSetPaperSize(drawing_, row.paperWidth, row.paperHeight);
        CHVertex p1(row.x1, row.y1, 0.0), p2(row.x2, row.y2, 0.0);
        TableSetVertexVar(vars, DRAWING_VAR_PAGE_MIN, p1.GetHandle());
        TableSetVertexVar(vars, DRAWING_VAR_PAGE_MAX, p2.GetHandle());
        CRecorder r(drawing_);
        Run(r);
        EXPECT_DOUBLE_EQ(r.GetFitScale(), row.fit);
        EXPECT_DOUBLE_EQ(r.GetPaperWidth(), row.paperWidth / 254.0);
        EXPECT_DOUBLE_EQ(r.GetPaperHeight(), row.paperHeight / 254.0);
        EXPECT_EQ(Pt(r.GetOrigin()), Pt(CVertex(-row.x1, -row.y1, 0)));
        EXPECT_DOUBLE_EQ(r.GetUnitFactor(), 1.0); // a new drawing is in inches
        // Nothing drawn: the extents are the unit square.
        EXPECT_EQ(Pt(r.GetDrawingExtents().GetCorner1()), "0,0,0");
        EXPECT_EQ(Pt(r.GetDrawingExtents().GetCorner2()), "1,1,0");
    }
    Line(Model(), {CVertex(-1, 2, 0), CVertex(4, 7, 3)});
    // Graphics the walk leaves out are not measured: one holding a NaN, one below it in a group.
    Line(Model(), {CVertex(-5, -5, -5), CVertex(std::nan(""), 0, 0)});
    CGroup3D group{CPropertyGr()};
    GraphicStruct* held = group.CreateGraphic(app_, Model(), drawing_);
    Line(held, {CVertex(0, 0, 0), CVertex(1, 1, 1)});
    Line(held, {CVertex(-9, -9, -9), CVertex(inf, 0, 0)});
    CRecorder r(drawing_);
    Run(r);
    EXPECT_EQ(Pt(r.GetDrawingExtents().GetCorner1()), "-1,0,0");
    EXPECT_EQ(Pt(r.GetDrawingExtents().GetCorner2()), "4,7,3");
}

// An export of a drawing whose every graphic was left out for a number that is no finite number writes
// nothing, and fails saying so; one graphic left beside them, or a drawing that is empty, exports.
TEST_F(ExportWalkTest, AnExportWithNothingLeftButNonFiniteGraphicsFails) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        std::function<void(GraphicStruct* model)> make;
        int result;
    } rows[] = {
        {"an empty drawing", [](GraphicStruct*) {}, 0},
        {"a line on a point that is no number",
         [&](GraphicStruct* m) { Line(m, {CVertex(0, 0, 0), CVertex(std::nan(""), 0, 0)}); }, FILTER_ERR_VALUE},
        {"a group of an infinite line",
         [&](GraphicStruct* m) {
             CGroup3D group{CPropertyGr()};
             Line(group.CreateGraphic(app_, m, drawing_), {CVertex(0, 0, 0), CVertex(inf, 0, 0)});
         },
         FILTER_ERR_VALUE},
        {"an infinite line beside a finite one",
         [&](GraphicStruct* m) {
             Line(m, {CVertex(0, 0, 0), CVertex(inf, 0, 0)});
             Line(m, {CVertex(0, 0, 0), CVertex(1, 0, 0)});
         },
         0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        GraphicStruct* model = Model();
        HostPosition position = 0;
        while (GraphicStruct* g = GraphicFirst(model, &position)) {
            GraphicDelete(model, g);
            GraphicDispose(&g);
            position = 0;
        }
        row.make(model);
        CRecorder r(drawing_);
        EXPECT_EQ(r.ExportDrawing(), row.result);
        char words[256] = "";
        FilterExplainCode(row.result, words, sizeof words);
        if (row.result) {
            EXPECT_NE(std::string(words).find("no finite number"), std::string::npos) << words;
        }
    }
}

TEST_F(ExportWalkTest, MeterTotalCountsInsertedContentPerInsert) {
    CBlock3D block(CBrushedPropertyGr{});
    block.SetName("Pair");
    GraphicStruct* root = block.CreateGraphic(app_, Model(), drawing_);
    Mark(root, 1);
    Mark(root, 2);
    for (int i = 0; i < 2; ++i) {
        CInsert3D insert(Pen());
        insert.SetBlockName("Pair");
        if (i == 0) {
            CAttrib3D value{CPropertyGr()};
            value.SetTagName("TAG");
            value.SetText("v");
            value.SetHeight(1.0);
            insert.GetAttributes().Add(value);
        }
        insert.CreateGraphic(app_, Model(), drawing_);
    }
    Mark(Model(), 3);
    const struct {
        int keepAttributes, expected;
    } rows[] = {
        // An insert: itself and its block (root and two lines); its attribute twice unless kept.
        {0, (1 + 3 + 2) + (1 + 3) + 1},
        {1, (1 + 3 + 1) + (1 + 3) + 1},
    };
    for (const auto& row : rows) {
        HostMeterClearEvents();
        RecorderAnswers answers;
        answers.keepAttributes = row.keepAttributes;
        CRecorder r(drawing_, answers);
        Run(r);
        ASSERT_FALSE(HostMeterEvents().empty());
        EXPECT_EQ(HostMeterEvents().front().kind, HostMeterEvent::Start);
        EXPECT_EQ(static_cast<int>(HostMeterEvents().front().value), row.expected);
    }
}

TEST_F(ExportWalkTest, PaletteCollectsLayerAndGraphicColours) {
    LayerNew(drawing_, "Red", 1, 0, 0, 0x0000FF, HOST_LINESTYLE_SOLID);
    Line(Model(), {CVertex(0, 0, 0), CVertex(1, 0, 0)}, Pen("Red"));
    Line(Model(), {CVertex(0, 0, 0), CVertex(1, 0, 0)}, Pen("0", 0x00FF00));
    RecorderAnswers answers;
    answers.palette = 16;
    CRecorder r(drawing_, answers);
    Run(r);
    CDrawingPalette* palette = r.GetPalette();
    EXPECT_EQ(palette->FindColor(0x000000, FALSE), 0); // layer "0" first
    EXPECT_GE(palette->FindColor(0x0000FF, FALSE), 1);
    EXPECT_GE(palette->FindColor(0x00FF00, FALSE), 1);
}

TEST_F(ExportWalkTest, CancelStopsWithoutEndExport) {
    for (int i = 0; i < 5; ++i)
        Mark(Model(), i);
    HostMeterCancelAt(3);
    CRecorder r(drawing_);
    EXPECT_EQ(r.ExportDrawing(), FILTER_ERR_CANCELLED);
    EXPECT_EQ(r.Count("EndExport"), 0);
    EXPECT_LT(r.Count("Polyline"), 5);
    EXPECT_EQ(CParserContext::GetCurrent(), nullptr);
}

TEST_F(ExportWalkTest, EveryFailureBecomesACodeWithoutEndExport) {
    Mark(Model(), 1);
    const struct {
        FailWith with;
        int code;
    } rows[] = {
        {FailWith::Filter, FILTER_ERR_WRITE},
        {FailWith::Memory, FILTER_ERR_MEMORY},
        {FailWith::BadAlloc, FILTER_ERR_MEMORY},
        {FailWith::Other, FILTER_ERR_FORMAT},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        CRecorder r(drawing_);
        r.failAt = "Polyline";
        r.failWith = row.with;
        EXPECT_EQ(r.ExportDrawing(), row.code);
        EXPECT_EQ(r.Count("EndExport"), 0);
        EXPECT_EQ(CParserContext::GetCurrent(), nullptr);
    }
}

TEST_F(ExportWalkTest, ABlockInsideItselfIsAFormatError) {
    TableStruct* blocks = BlocksFromDrawing(drawing_);
    auto block = [&](const char* name) {
        CBlock3D b(CBrushedPropertyGr{});
        b.SetName(name);
        return b.CreateGraphic(app_, Model(), drawing_);
    };
    auto insert = [&](GraphicStruct* parent, const char* name) {
        GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_INSERT, 0, 1);
        InsertSetData(g, blocks, BlocksFindBlock(blocks, name), nullptr);
        GraphicAdd(parent, g);
    };
    GraphicStruct* self = block("Self");
    insert(self, "Self");
    GraphicStruct* a = block("A");
    GraphicStruct* b = block("B");
    insert(a, "B");
    insert(b, "A");
    for (const char* name : {"Self", "A"}) {
        SCOPED_TRACE(name);
        GraphicStruct* top = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_GROUP, 0, 1);
        GraphicAdd(Model(), top);
        insert(top, name);
        for (int blocksSupported : {0, 1}) {
            RecorderAnswers answers;
            answers.blocks = blocksSupported; // counting the block table meets it too
            CRecorder r(drawing_, answers);
            EXPECT_EQ(r.ExportDrawing(), FILTER_ERR_FORMAT);
        }
        GraphicDispose(&top);
    }
}

TEST_F(ExportWalkTest, DrawingsBeyondWhatAnExportSpellsOutAreRefusedBeforeAnythingIsWritten) {
    // Blocks L0 .. L<n>: L0 holds a line, each next one inserts the one before `copies` times; model
    // space inserts the last. Counting takes each block once, so a refusal comes at once.
    auto nest = [&](const std::string& prefix, int levels, int copies) {
        for (int i = 0; i <= levels; ++i) {
            CBlock3D block(CBrushedPropertyGr{});
            block.SetName((prefix + std::to_string(i)).c_str());
            GraphicStruct* root = block.CreateGraphic(app_, Model(), drawing_);
            if (i == 0) Mark(root, 1);
            for (int k = 0; i > 0 && k < copies; ++k) {
                CInsert3D insert(Pen());
                insert.SetBlockName((prefix + std::to_string(i - 1)).c_str());
                insert.CreateGraphic(app_, root, drawing_);
            }
        }
        CInsert3D top(Pen());
        top.SetBlockName((prefix + std::to_string(levels)).c_str());
        return top.CreateGraphic(app_, Model(), drawing_);
    };
    const struct {
        const char* prefix;
        int levels, copies;
        int code;
        int lines; // written when it is not refused
    } rows[] = {
        {"D", 12, 2, 0, 4096},
        {"E", 30, 2, FILTER_ERR_FORMAT, 0}, // 2^30 lines
        // The line at level 3 + 2 levels: within the host's walks, and past them.
        {"F", HOST_MAX_NESTING / 2 - 2, 1, 0, 1},
        {"G", HOST_MAX_NESTING / 2 - 1, 1, FILTER_ERR_FORMAT, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.prefix);
        GraphicStruct* top = nest(row.prefix, row.levels, row.copies);
        CRecorder r(drawing_);
        EXPECT_EQ(r.ExportDrawing(), row.code);
        EXPECT_EQ(r.Count("BeginExport"), row.code == 0 ? 1 : 0);
        EXPECT_EQ(r.Count("Polyline"), row.lines);
        GraphicDelete(Model(), top);
        GraphicDispose(&top);
    }
}

TEST_F(ExportWalkTest, AViewportInsideTheModelSpaceItShowsIsAFormatError) {
    GraphicStruct* viewport = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_VIEWPORT, 0, 1);
    ViewportGraphicSetVertices(viewport, 0, 0, 1, 1);
    GraphicAdd(Model(), viewport);
    CRecorder r(drawing_);
    EXPECT_EQ(r.ExportDrawing(), FILTER_ERR_FORMAT);
}

TEST_F(ExportWalkTest, AWriterOverridingNothingWritesNothing) {
    Mark(Model(), 1);
    CArc3D arc(Pen(), CVertex(0, 0, 0), CVertex(1, 0, 0), CVertex(0, 1, 0), 0, std::numbers::pi / 2, 0, 1, 1, 0);
    arc.SetForm(CArc3D::FORM_CIRCULAR_ARC);
    arc.CreateGraphic(app_, Model(), drawing_);
    const std::string before = Dump();
    CGenerator plain(app_, Model(), drawing_, CHMatrix(), 1, "plain.out");
    EXPECT_EQ(plain.ExportDrawing(), 0);
    EXPECT_EQ(plain.ExplodeUnsupported(), 1);
    EXPECT_EQ(plain.GetMaxPolylineVertices(), INT_MAX);
    EXPECT_EQ(Dump(), before);
}

} // namespace
