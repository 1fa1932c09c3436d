// The import driver: what a small importer's objects become in a drawing, placed, scaled, merged and
// framed by page, extents and scale; cancels and failures.
#include "hostfixture.h"
#include "textimporter.h"

#include "geometry/holders.h"

#include "filtererror.h"

#include <hostapp.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Feeds short source texts to the importer and reads the result back with host calls. The helpers
// look at drawing_ anew on each call, so a test may close the drawing and put a fresh one in its
// place.
class ImportTest : public DrawingTest {
protected:
    // Each call uses a new importer on the same drawing. A second call within a test therefore
    // meets the graphics left by the first. The result is 1 on success, otherwise one of the
    // filter error codes.
    int Import(const std::string& text, const TextImportOptions& options = {}) {
        CTextImporter importer(app_, drawing_, text, options);
        return importer.Run();
    }

    // Compares the dump of the drawing with a golden file of tests/data (GX_UPDATE_GOLDEN rewrites it).
    void ExpectGolden(const std::string& name) {
        const std::string dump = HostDumpDrawing(drawing_);
        const std::string path = std::string(GX_TEST_DATA_DIR) + "/" + name;
        // With the variable set and not empty, the helper writes the file and returns without
        // comparing, so such a run passes whatever the dump contains.
        if (const char* update = std::getenv("GX_UPDATE_GOLDEN"); update && *update) {
            std::ofstream(path, std::ios::binary) << dump;
            return;
        }
        std::ifstream in(path, std::ios::binary);
        // ASSERT leaves only this helper; the calling test goes on with its next statement.
        ASSERT_TRUE(in) << "missing golden file " << path;
        std::stringstream golden;
        golden << in.rdbuf();
        EXPECT_EQ(dump, golden.str()) << "dump differs from " << name;
    }

    CVertex Var(int id) {
        CHVertex v(0.0, 0.0, 0.0);
        EXPECT_TRUE(TableGetVertexVar(DrawingRecVarTable(drawing_), id, v.GetHandle())) << id;
        return CVertex(v.GetHandle());
    }
    double Number(int id) {
        // NaN is unequal to every number, so a variable that could not be read cannot pass a later
        // comparison by chance.
        double v = NAN;
        EXPECT_TRUE(TableGetNumericVar(DrawingRecVarTable(drawing_), id, &v)) << id;
        return v;
    }
    GraphicStruct* Model() { return DrawingGetModelRoot(drawing_); }
    GraphicStruct* Paper() { return DrawingGetPaperRoot(drawing_); }
    // The index counts normal children from 0, and the result is null if there are not that many.
    // The position belongs to the host's iteration and has to be handed on from GraphicFirst to
    // each GraphicNext.
    GraphicStruct* Child(GraphicStruct* parent, int index) {
        HostPosition position = 0;
        GraphicStruct* c = GraphicFirst(parent, &position, 0, GRAPHIC_CHILD_NORMAL);
        while (c && index-- > 0)
            c = GraphicNext(parent, &position, 0, GRAPHIC_CHILD_NORMAL);
        return c;
    }
    // Vertex i of a graphic in world coordinates (through its own matrix).
    static CVertex WorldVertex(GraphicStruct* g, int i) {
        CVertex v(GraphicVertexAt(g, i));
        // Only the graphic's own matrix is applied. For a member of a group the caller has to
        // apply the group's matrix as well.
        v.Transform(GraphicGetMatrix(g));
        return v;
    }
};

// The offset vertex only serves as input and is disposed here; the matrix goes to the caller.
MatrixStruct* Translation(double x, double y, double z) {
    VertexStruct* offset = VertexNewEx(x, y, z);
    MatrixStruct* m = MatrixOffsetEx(nullptr, offset);
    VertexDispose(&offset);
    return m;
}

TEST_F(ImportTest, ModelSpaceImportInMillimetres) {
    TextImportOptions options;
    // The drawing is in inches, so lengths are divided by 25.4 on the way in: the line of 254
    // becomes 10 long.
    options.units = "mm";
    ASSERT_EQ(Import(R"(
        line 0 0 0 254 0 0 layer=Walls colour=255
        shape 0 0 5 25.4 0 5 25.4 25.4 5 layer=Walls
        point 50.8 50.8 0
        text 0 127 0 5 Hello
        circle 127 127 0 25.4 style=Chain dash=2,1 scale=2
        array 2
        line 0 0 0 0 25.4 0
        line 0 25.4 0 25.4 25.4 0
    )",
                     options),
              1);
    ExpectGolden("import_model_mm.txt");
}

TEST_F(ImportTest, BlocksInsertsAndAttributes) {
    ASSERT_EQ(Import(R"(
        block Tag 1 0 0
        line 0 0 0 2 0 0
        attdef NUMBER 0 1 0
        group
        attdef NAME 0 2 0
        end
        end
        insert Tag 10 10 0 NUMBER=7
        insert Tag 20 10 0
        insert Missing 0 0 0
    )"),
              1);
    ExpectGolden("import_blocks.txt");
    // Every insert made after the definitions carries one value for each of them.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        GraphicStruct* insert = Child(Model(), i);
        ASSERT_EQ(GraphicRecKind(insert), GRAPHIC_KIND_INSERT);
        // The two inserts differ only in NUMBER=7, and this value adds one child to the two that
        // stand for the definitions.
        EXPECT_EQ(GraphicCount(insert, 0, GRAPHIC_CHILD_NORMAL), i == 0 ? 3 : 2);
    }
    // Inserting a name that was never defined still leaves a block of that name in the drawing.
    EXPECT_NE(BlocksFindBlock(BlocksFromDrawing(drawing_), "Missing"), 0);
}

TEST_F(ImportTest, PaperSpaceTransformKeepsChildOrder) {
    TextImportOptions options;
    options.paper = true;
    options.transform = Translation(10, 0, 0);
    ASSERT_EQ(Import(R"(
        line 1 0 0 1 1 0
        line 2 0 0 2 1 0
        line 3 0 0 3 1 0
    )",
                     options),
              1);
    ASSERT_EQ(GraphicCount(Paper(), 0, GRAPHIC_CHILD_NORMAL), 3);
    // The lines start at x = 1, 2 and 3 and are moved by 10, so child i must start at 11 + i. This
    // checks the offset and the order together.
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(VertexGetX(GraphicVertexAt(Child(Paper(), i), 0)), 11.0 + i) << i;
    // The start value differs from the expected 0, so a variable that was not read is noticed.
    int toModel = -1;
    TableGetIntVar(DrawingRecVarTable(drawing_), DRAWING_VAR_TO_MODEL_SPACE, &toModel);
    EXPECT_EQ(toModel, 0);
}

TEST_F(ImportTest, PaperSpaceChildWithoutItsCopyStays) {
    TextImportOptions options;
    options.paper = true;
    options.transform = Translation(10, 0, 0);
    HostFailCall("GraphicCopyEx", 1); // the second child's copy fails
    EXPECT_EQ(Import("line 1 0 0 1 1 0\nline 2 0 0 2 1 0\nline 3 0 0 3 1 0", options), FILTER_ERR_MEMORY);
    // The first child was replaced by its copy (now last); the second and third are untouched.
    ASSERT_EQ(GraphicCount(Paper(), 0, GRAPHIC_CHILD_NORMAL), 3);
    // The sources start at 1, 2 and 3. The first was copied with the offset of 10 and its copy
    // appended, which leaves 2, 3, 11. When all copies succeed, each child moves to the end in
    // turn and the order comes out as before.
    const double x[] = {2.0, 3.0, 11.0};
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(VertexGetX(GraphicVertexAt(Child(Paper(), i), 0)), x[i]) << i;
}

TEST_F(ImportTest, UnitScalingOnlyBetweenDifferentKnownUnits) {
    // The drawing is in inches: 25.4 mm become 1, while 25.4 ft become 25.4 * 12. Unknown, empty
    // and null unit names leave the coordinates as they are.
    const struct {
        const char* units;
        double x;
    } rows[] = {{"mm", 1.0}, {"in", 25.4}, {"furlong", 25.4}, {"", 25.4}, {nullptr, 25.4}, {"ft", 25.4 * 12}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.units ? row.units : "(null)");
        // Every row needs an empty drawing, because an import into one that already has graphics
        // is a merge and is not scaled.
        DrawingStruct* drawing = HostDrawingNew(app_);
        TextImportOptions options;
        options.units = row.units;
        CTextImporter importer(app_, drawing, "line 0 0 0 25.4 0 0", options);
        ASSERT_EQ(importer.Run(), 1);
        GraphicStruct* line = Child(DrawingGetModelRoot(drawing), 0);
        EXPECT_NEAR(VertexGetX(GraphicVertexAt(line, 1)), row.x, 1e-12);
        HostDrawingClose(&drawing);
    }
}

TEST_F(ImportTest, PageBoxes) {
    const double mm = 25.4; // the drawing is in inches
    // The paper is given in tenths of a millimetre, so 2159 by 2794 is 8.5 by 11 inches. The page
    // box has the size of the paper and is centred on the graphics: the single point at (1, 1)
    // gives x from 1 - 4.25 to 1 + 4.25. An empty drawing has no centre, and its box starts at the
    // origin. The paper is turned only if the graphics are wider than high, so equal sides stay
    // upright. The box does not grow with the graphics: the wide line runs from 0 to 20, its page
    // from 4.5 to 15.5.
    const struct {
        const char* name;
        const char* text;
        double x1, y1, x2, y2; // the page box
        LONG width, height;    // the paper
    } rows[] = {
        {"empty", "", 0, 0, 2159 / (10 * mm), 2794 / (10 * mm), 2159, 2794},
        {"one point", "point 1 1 0", 1 - 2159 / (20 * mm), 1 - 2794 / (20 * mm), 1 + 2159 / (20 * mm),
         1 + 2794 / (20 * mm), 2159, 2794},
        {"wide", "line 0 0 0 20 10 0", 10 - 2794 / (20 * mm), 5 - 2159 / (20 * mm), 10 + 2794 / (20 * mm),
         5 + 2159 / (20 * mm), 2794, 2159},
        {"equal sides", "line 0 0 0 10 10 0", 5 - 2159 / (20 * mm), 5 - 2794 / (20 * mm),
         5 + 2159 / (20 * mm), 5 + 2794 / (20 * mm), 2159, 2794},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        HostDrawingClose(&drawing_);
        // The previous row's graphics would otherwise widen the box and turn the import into a
        // merge.
        drawing_ = HostDrawingNew(app_);
        ASSERT_EQ(Import(row.text), 1);
        const CVertex low = Var(DRAWING_VAR_PAGE_MIN), high = Var(DRAWING_VAR_PAGE_MAX);
        EXPECT_NEAR(low.GetX(), row.x1, 1e-9);
        EXPECT_NEAR(low.GetY(), row.y1, 1e-9);
        EXPECT_NEAR(high.GetX(), row.x2, 1e-9);
        EXPECT_NEAR(high.GetY(), row.y2, 1e-9);
        LONG width = 0, height = 0;
        DrawingGetPaperSize(drawing_, &width, &height);
        EXPECT_EQ(width, row.width);
        EXPECT_EQ(height, row.height);
    }
}

TEST_F(ImportTest, FinishSetsExtentsLimitsScaleAndTheFullView) {
    TextImportOptions paper;
    paper.paper = true;
    ASSERT_EQ(Import("line 1 2 0 5 4 0\nline 0 0 0 1 1 3", paper), 1);
    // Paper space: the extents of model space are empty, and the full view keeps its extents.
    EXPECT_NEAR(Number(DRAWING_VAR_LIMIT_AX), 0, 1e-12);
    // The limits enclose both lines: x reaches 5 and y reaches 4 through the first, and both start
    // at 0 through the second.
    EXPECT_NEAR(Number(DRAWING_VAR_LIMIT_BX), 5, 1e-12);
    EXPECT_NEAR(Number(DRAWING_VAR_LIMIT_AY), 0, 1e-12);
    EXPECT_NEAR(Number(DRAWING_VAR_LIMIT_BY), 4, 1e-12);
    const CVertex scale = Var(DRAWING_VAR_SCALE);
    EXPECT_EQ(scale.GetX(), 1.0);
    char text[32];
    TableGetStringVar(DrawingRecVarTable(drawing_), DRAWING_VAR_SCALE_TEXT, text, sizeof text);
    EXPECT_STREQ(text, "1 = 1.000000");

    // Model space: extents, their variables and the full view's viewport.
    HostDrawingClose(&drawing_);
    // Starting afresh keeps the paper space result from turning this import into a merge, which
    // would leave the variables alone.
    drawing_ = HostDrawingNew(app_);
    TextImportOptions model;
    model.paper = false;
    CTextImporter importer(app_, drawing_, "line 1 2 0 5 4 0\nline 0 0 0 1 1 3", model);
    ASSERT_EQ(importer.Run(), 1);
    EXPECT_NEAR(Number(DRAWING_VAR_EXT_X1), 0, 1e-12);
    EXPECT_NEAR(Number(DRAWING_VAR_EXT_X2), 5, 1e-12);
    EXPECT_NEAR(Number(DRAWING_VAR_EXT_Y2), 4, 1e-12);
    // The height of 3 comes from the end of the second line, so z is gathered from all graphics
    // too.
    EXPECT_NEAR(Var(DRAWING_VAR_EXT_MAX).GetZ(), 3, 1e-12);
    TableStruct* views = ViewGetHandle(drawing_);
    auto* full = static_cast<ViewportStruct*>(
        TableEntryGetData(views, TableEntryGetIDFirst(views, nullptr, "Full View")));
    // The view is found by its name, and the data of its table entry is the viewport whose extents
    // the import has set.
    EXPECT_NEAR(ExtentsGetX2(ViewportGetExtents(full)), 5, 1e-12);
    int toModel = 0;
    TableGetIntVar(DrawingRecVarTable(drawing_), DRAWING_VAR_TO_MODEL_SPACE, &toModel);
    EXPECT_EQ(toModel, 1);
}

TEST_F(ImportTest, SourceExtentsWidenTheBoxThroughTheTransform) {
    TextImportOptions options;
    options.hasExtents = true;
    options.extentsLow = CVertex(-10, -10, 0);
    options.extentsHigh = CVertex(30, 10, 0);
    options.transform = Translation(100, 0, 0);
    ASSERT_EQ(Import("line 0 0 0 1 1 0", options), 1);
    // The source's own box from -10 to 30 is moved by 100 like the graphics, giving 90 to 130. The
    // line covers only 100 to 101, so these limits can come from that box alone.
    EXPECT_EQ(Number(DRAWING_VAR_LIMIT_AX), 90);
    EXPECT_EQ(Number(DRAWING_VAR_LIMIT_BX), 130);
    LONG width = 0, height = 0;
    DrawingGetPaperSize(drawing_, &width, &height);
    EXPECT_EQ(width, 2794); // 40 wide, 20 high: landscape
}

TEST_F(ImportTest, MergeBuildsApartAndLeavesSettingsAlone) {
    GraphicStruct* existing = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
    // A graphic already in the model is what makes the following import a merge.
    GraphicAdd(Model(), existing);
    // The size differs from both page sizes an ordinary import sets, so an overwritten paper size
    // would show.
    DrawingSetPaperSize(drawing_, 1000, 500);
    const std::string before = HostDumpDrawing(drawing_);
    // The dump is compared from its variables to its end. The part before this is left out because
    // the merge is meant to add graphics.
    const std::string variables = before.substr(before.find("variables"));

    TextImportOptions options;
    options.units = "mm";
    options.transform = Translation(5, 0, 0);
    CTextImporter importer(app_, drawing_, "line 0 0 0 1 0 0\nline 0 1 0 1 1 0", options);
    EXPECT_TRUE(importer.IsMergeImport());
    ASSERT_EQ(importer.Run(), 1);
    const std::string after = HostDumpDrawing(drawing_);
    EXPECT_EQ(after.substr(after.find("variables")), variables);
    LONG width = 0, height = 0;
    DrawingGetPaperSize(drawing_, &width, &height);
    EXPECT_EQ(width, 1000);
    EXPECT_EQ(height, 500);
    // The new graphics follow the old one, placed by the transform and not scaled.
    ASSERT_EQ(GraphicCount(Model(), 0, GRAPHIC_CHILD_NORMAL), 3);
    // The same pointer is expected, so the old graphic itself must stay in place and not be
    // replaced by a copy.
    EXPECT_EQ(Child(Model(), 0), existing);
    // The end at x = 1 is moved by 5. Had the millimetres been converted, it would lie at about
    // 5.04 and not at 6.
    EXPECT_EQ(VertexGetX(GraphicVertexAt(Child(Model(), 1), 1)), 6);
    EXPECT_EQ(VertexGetY(GraphicVertexAt(Child(Model(), 2), 0)), 1);
}

TEST_F(ImportTest, EmptyGroupsVanishAndSingleMembersCollapse) {
    for (bool paper : {false, true}) {
        // With no members the group disappears, with one the line takes the group's place, and
        // with two the group remains.
        for (int members : {0, 1, 2}) {
            SCOPED_TRACE(std::string(paper ? "paper" : "model") + ", members " + std::to_string(members));
            HostDrawingClose(&drawing_);
            drawing_ = HostDrawingNew(app_);
            std::string text = "group move=10,0,0\n";
            for (int i = 0; i < members; ++i)
                text += "line 0 " + std::to_string(i) + " 0 1 " + std::to_string(i) + " 0\n";
            text += "end\n";
            TextImportOptions options;
            options.paper = paper;
            options.collapse = true;
            ASSERT_EQ(Import(text, options), 1);
            GraphicStruct* root = paper ? Paper() : Model();
            // All kinds of children are counted, so an emptied group left behind in any form would
            // be found.
            ASSERT_EQ(GraphicCount(root, 0, GRAPHIC_CHILD_ALL), members == 0 ? 0 : 1);
            if (members == 0) continue;
            GraphicStruct* top = Child(root, 0);
            EXPECT_EQ(GraphicRecKind(top), members == 1 ? GRAPHIC_KIND_CUSTOM : GRAPHIC_KIND_GROUP);
            // The group's move applies once, whether its members stay in it or one is lifted out.
            GraphicStruct* line = members == 1 ? top : Child(top, 1);
            // For two members the second line is taken, which starts at y = 1; a single line
            // starts at y = 0, hence members - 1 below. The group's matrix is applied only if the
            // line is still inside the group. A move that was lost would give x = 0, and one
            // applied twice 20.
            CVertex start = WorldVertex(line, 0);
            if (members == 2) start.Transform(GraphicGetMatrix(top));
            EXPECT_DOUBLE_EQ(start.GetX(), 10.0);
            EXPECT_DOUBLE_EQ(start.GetY(), members - 1.0);
        }
    }
}

TEST_F(ImportTest, ViewsBeforeTheViewportsThatNameThem) {
    // Forty characters check that neither the name of a view nor the reference from a viewport is
    // cut short.
    const std::string longName(40, 'L');
    TextImportOptions options;
    options.paper = true;
    ASSERT_EQ(Import("view Top\nview " + longName + "\nview Full_View\nview -\n" +
                         "viewport Top 0 0 4 3\nviewport " + longName +
                         " 5 0 9 3\nviewport Nowhere 0 0 1 1\n",
                     options),
              1);
    TableStruct* views = ViewGetHandle(drawing_);
    // The unnamed view takes the first free number from the count of views.
    EXPECT_NE(TableEntryGetIDFirst(views, nullptr, "Top"), 0);
    EXPECT_NE(TableEntryGetIDFirst(views, nullptr, longName.c_str()), 0);
    EXPECT_NE(TableEntryGetIDFirst(views, nullptr, "View_4"), 0);
    // Three viewports are read, but only those whose view exists become graphics.
    ASSERT_EQ(GraphicCount(Paper(), 0, GRAPHIC_CHILD_NORMAL), 2); // "Nowhere" names no view
    const TableEntry shown[] = {TableEntryGetIDFirst(views, nullptr, "Top"),
                                TableEntryGetIDFirst(views, nullptr, longName.c_str())};
    for (int i = 0; i < 2; ++i) {
        GraphicStruct* viewport = Child(Paper(), i);
        EXPECT_EQ(GraphicRecKind(viewport), GRAPHIC_KIND_VIEWPORT);
        EXPECT_TRUE(GraphicRecClosed(viewport) & GRAPHIC_CLOSED);
        char name[64];
        GraphicGetInfoString(viewport, name, sizeof name);
        // The info string carries the name of the view shown, and the children keep the order of
        // the source.
        EXPECT_EQ(std::string(name), i == 0 ? "Top" : longName);
        EXPECT_EQ(ViewportGraphicGetViewport(viewport) != nullptr, true);
        (void)shown[i];
    }
}

TEST_F(ImportTest, CancelKeepsWhatWasMadeAndLeaksNothing) {
    HostMeterCancelAt(3); // the third object read
    EXPECT_EQ(Import("line 0 0 0 1 0 0\nline 0 1 0 1 1 0\nline 0 2 0 1 2 0\nline 0 3 0 1 3 0"),
              FILTER_ERR_CANCELLED);
    // The two lines read before the cancel stay in the drawing.
    EXPECT_EQ(GraphicCount(Model(), 0, GRAPHIC_CHILD_ALL), 2); // no roll-back

    // A cancelled merge leaves both spaces as they were.
    HostMeterCancelAt(0);
    const std::string before = HostDumpDrawing(drawing_);
    // The drawing now has graphics, so the next import is a merge. It is stopped at its second
    // object, when one new line has already been read.
    HostMeterCancelAt(2);
    EXPECT_EQ(Import("line 5 5 0 6 6 0\nblock B 0 0 0\nline 0 0 0 1 1 0\nend\nline 7 7 0 8 8 0"),
              FILTER_ERR_CANCELLED);
    const std::string after = HostDumpDrawing(drawing_);
    // Only the part of the dump before the layers is compared, which is where the spaces are
    // listed; nothing is claimed about the tables after it.
    EXPECT_EQ(after.substr(0, after.find("layers")), before.substr(0, before.find("layers")));
}

TEST_F(ImportTest, FailuresBecomeResultCodes) {
    EXPECT_EQ(Import("line 0 0 0 1 0 0\nfail\nline 0 1 0 1 1 0"), FILTER_ERR_FORMAT);
    // The line before the failure stays and the one after it is not read, so exactly one graphic
    // is left.
    EXPECT_EQ(GraphicCount(Model(), 0, GRAPHIC_CHILD_ALL), 1);
    // An object left behind by an answer of 0 is deleted (the leak check of the sanitizer build).
    EXPECT_EQ(Import("skip\nline 0 0 0 1 0 0"), 1);
}

TEST_F(ImportTest, UnreadableReferenceDropsItsMembers) {
    // The group inside the reference has an end of its own. Dropping the members has to follow
    // this nesting: the first end closes the group, and only the second closes the reference.
    ASSERT_EQ(Import("xref Site /no/such/site.dwg\nline 0 0 0 1 0 0\ngroup\nline 0 0 0 1 1 0\nend\nend\n"
                     "line 5 5 0 6 6 0"),
              1);
    // The reference's members are read and dropped; the line after it is the only graphic.
    EXPECT_EQ(GraphicCount(Model(), 0, GRAPHIC_CHILD_ALL), 1);
    EXPECT_EQ(VertexGetX(GraphicVertexAt(Child(Model(), 0), 0)), 5);
    // No block may remain for a reference that could not be read.
    EXPECT_EQ(BlocksFindBlock(BlocksFromDrawing(drawing_), "Site"), 0);
}

TEST_F(ImportTest, ReadableReferenceHoldsItsMembers) {
    const std::string file = home_.string() + "/site.dwg";
    // The content is no drawing at all; for this test it is enough that the file can be opened.
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // import starts.
    std::ofstream(file) << "x";
    ASSERT_EQ(Import("xref Site " + file + "\nline 0 0 0 1 0 0\nend\ninsert Site 3 0 0"), 1);
    GraphicStruct* root =
        BlockGetGraphic(BlocksFromDrawing(drawing_), BlocksFindBlock(BlocksFromDrawing(drawing_), "Site"));
    ASSERT_NE(root, nullptr);
    // The line belongs to the block of the reference, and the model holds nothing but the insert.
    EXPECT_EQ(GraphicCount(root, 0, GRAPHIC_CHILD_ALL), 1);
    EXPECT_EQ(GraphicCount(Model(), 0, GRAPHIC_CHILD_ALL), 1);
}

TEST_F(ImportTest, UnknownDrawingUnitIsTakenAsInches) {
    // Here the unknown unit is that of the drawing and not of the source. Taken as inches, the
    // paper of 2159 by 2794 gives a page of 8.5 by 11.
    TableSetStringVar(DrawingRecVarTable(drawing_), DRAWING_VAR_UNIT_NAME, "furlong");
    ASSERT_EQ(Import(""), 1);
    const CVertex high = Var(DRAWING_VAR_PAGE_MAX);
    EXPECT_NEAR(high.GetX(), 8.5, 1e-12);
    EXPECT_NEAR(high.GetY(), 11, 1e-12);
    // This importer is not run; it only answers the questions about unit sizes.
    CTextImporter importer(app_, drawing_, "");
    EXPECT_EQ(importer.UnitSizeInMm("furlong"), 25.4);
    EXPECT_EQ(importer.UnitSizeInMm(nullptr), 25.4);
    EXPECT_EQ(importer.UnitSizeInMm("cm"), 10.0);
}

TEST_F(ImportTest, GridOfTheSource) {
    CTextImporter importer(app_, drawing_, "");
    CGrid3D grid(2, 3, 1, 2, 0, 1);
    grid.SetNumbers(0.5, std::acos(-1.0) / 6, 4.0);
    // The grid must be assigned before Run, which writes it to the drawing's variables.
    importer.GetGrid().Assign(grid);
    ASSERT_EQ(importer.Run(), 1);
    TableStruct* vars = DrawingRecVarTable(drawing_);
    int on = 0, kind = 0, value = 0;
    TableGetIntVar(vars, DRAWING_VAR_GRID_ON, &on);
    TableGetIntVar(vars, DRAWING_VAR_GRID_KIND, &kind);
    TableGetIntVar(vars, DRAWING_VAR_GRID_KIND2, &value);
    EXPECT_EQ(on, 1);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(value, 3);
    // The other grid variables are addressed by their distance from DRAWING_VAR_GRID_KIND2, so
    // renumbering the ids must keep these distances. The angle was given as a sixth of pi, hence
    // 30, and the 0.5 shares its variable as y.
    EXPECT_NEAR(Var(DRAWING_VAR_GRID_KIND2 + 1).GetX(), 30.0, 1e-12); // the angle in degrees
    EXPECT_EQ(Var(DRAWING_VAR_GRID_KIND2 + 1).GetY(), 0.5);
    EXPECT_EQ(Var(DRAWING_VAR_GRID_KIND2 + 11).GetY(), 2);
    EXPECT_EQ(Number(DRAWING_VAR_GRID_KIND2 + 12), 4.0);
}

TEST_F(ImportTest, NameMapAndTransformConcatenation) {
    CTextImporter importer(app_, drawing_, "", {});
    unsigned long value = 0;
    EXPECT_FALSE(importer.LookupName("A", value));
    importer.MapName("A", 3);
    importer.MapName("A", 4); // replaced
    importer.MapName("a", 9); // another name
    ASSERT_TRUE(importer.LookupName("A", value));
    EXPECT_EQ(value, 4u);
    EXPECT_EQ(importer.GetTransform(), nullptr);
    importer.ConcatTransform(CHMatrix(1)); // the identity leaves it empty
    EXPECT_EQ(importer.GetTransform(), nullptr);
    CHMatrix move;
    move.Translate(CHVertex(1, 0, 0));
    importer.ConcatTransform(move);
    CHMatrix twice;
    twice.Translate(CHVertex(0, 2, 0));
    importer.ConcatTransform(twice);
    // The second move is added to the first and does not replace it. Two translations can be
    // swapped freely, so this says nothing about the order in which transforms are combined.
    EXPECT_EQ(MatrixGetElement(importer.GetTransform(), 3, 0), 1);
    EXPECT_EQ(MatrixGetElement(importer.GetTransform(), 3, 1), 2);
}

} // namespace
