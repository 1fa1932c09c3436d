// Host graphics and tables of blocks, references, inserts, lists, groups, layers, views, viewports and
// grids.
#include "dbutil/linetype.h"
#include "filtererror.h"
#include "geometry/holders.h"
#include "create_fixture.h"
#include "model/arraygr.h"
#include "model/blockgr.h"
#include "model/gridgr.h"
#include "model/insertgr.h"
#include "model/layergr.h"
#include "model/polylinegr.h"
#include "model/textgr.h"
#include "model/viewgr.h"
#include "model/viewportgr.h"

#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Creates containers and drawing-wide objects from their model classes and checks where the result
// lands: under the given parent, in the drawing's block, layer or view table, or in its variables.
// A null return from CreateGraphic therefore has two meanings: a list, layer, view or grid has no
// graphic of its own, while an unreadable reference or a viewport without its view was not made.
// Blocks have to exist before the inserts that name them, and definitions before the inserts that
// collect them. The fixture keeps the block table at hand and offers helpers to add attribute
// definitions and to list the tags an insert received.
class CreateCompositeTest : public CreateTest {
protected:
    // The block table is taken from the drawing, so the base set-up has to come first.
    void SetUp() override {
        CreateTest::SetUp();
        blocks_ = BlocksFromDrawing(drawing_);
    }
    TableStruct* Views() { return ViewGetHandle(drawing_); }
    // A definition (flags 0x82) or another attribute text under `parent`.
    GraphicStruct* Definition(GraphicStruct* parent, const char* tag, WORD flags = 0x2, double y = 0) {
        CAttdef3D definition{CPropertyGr()};
        definition.SetTagName(tag);
        definition.SetText("?");
        definition.SetHeight(1.0);
        definition.SetInsertionPoint(CVertex(0, y, 0));
        // Creation adds the definition bit 0x80 to these flags: the default 0x2 ends up as 0x82,
        // and a plain 0x0 as 0x80.
        definition.SetAttributeFlags(flags);
        return definition.CreateGraphic(app_, parent, drawing_);
    }
    // Returns one entry per direct child, in host order, so both the number and the sequence of
    // the attributes can be compared at once. GraphicFirst and GraphicNext share the position
    // variable, which must start at 0.
    std::vector<std::string> Tags(GraphicStruct* insert) {
        std::vector<std::string> tags;
        HostPosition position = 0;
        for (GraphicStruct* c = GraphicFirst(insert, &position, 0, GRAPHIC_CHILD_ALL); c;
             c = GraphicNext(insert, &position, 0, GRAPHIC_CHILD_ALL)) {
            // Cleared for every child, so one without a tag gives an empty string and not the tag
            // of the child before it.
            char tag[32] = "";
            GraphicTextGetAttributeTag(c, tag, sizeof tag);
            tags.push_back(tag);
        }
        return tags;
    }
    TableStruct* blocks_ = nullptr;
};

TEST_F(CreateCompositeTest, BlockDefinition) {
    // The pen has a colour, line style and brush of its own so that the checks below can show that
    // none of its colours reach the block's root, which gets the by-block and pen codes instead.
    CBrushedPropertyGr pen(CPropertyGr(0x0000FF, "Dashed", 0.0, "0"), "Solid Fill", 0x00FF00);
    CBlock3D block(pen);
    block.SetName("Door");
    block.SetBasePoint(CVertex(1, 2, 0));
    GraphicStruct* root = block.CreateGraphic(app_, Paper(), drawing_);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(GraphicRecParent(root), nullptr); // in the blocks, not under the parent
    EXPECT_EQ(GraphicCount(Paper(), 0, GRAPHIC_CHILD_ALL), 0);
    // Looked up before the second "Door" exists, so the name can only mean this block.
    const TableEntry id = BlocksFindBlock(blocks_, "Door");
    EXPECT_EQ(BlockGetGraphic(blocks_, id), root);
    EXPECT_EQ(GraphicGetPenColor(root), HOST_COLOR_BYBLOCK);
    EXPECT_EQ(GraphicGetBrushStyle(root), 1);
    EXPECT_EQ(GraphicGetBrushColor(root), HOST_COLOR_PEN);
    // A second block of the name is a block of its own.
    CBlock3D twin(pen);
    twin.SetName("Door");
    // Names in the block table need not be unique: the second creation neither returns nor
    // replaces the first block, and the table then holds two entries.
    GraphicStruct* other = twin.CreateGraphic(app_, Paper(), drawing_);
    EXPECT_NE(other, root);
    EXPECT_EQ(TableCount(blocks_), 2);
    // The base point places the block in an insert.
    CInsert3D insert{CBrushedPropertyGr()};
    insert.SetBlockName("Door");
    GraphicStruct* placed = insert.CreateGraphic(app_, Paper(), drawing_);
    // The insert has no transform, so its matrix is just the negated base point, (1, 2) giving -1
    // and -2. The twin was given no base point, so these numbers also show that the name leads to
    // the first "Door". The matrix handed out is the caller's to dispose of.
    MatrixStruct* m = InsertGetMatrix(placed);
    EXPECT_EQ(MatrixGetElement(m, 3, 0), -1);
    EXPECT_EQ(MatrixGetElement(m, 3, 1), -2);
    MatrixDispose(&m);
}

TEST_F(CreateCompositeTest, ExternalReferences) {
    const std::string file = home_.string() + "/plan.dwg";
    // The content is no drawing; the file only has to exist and be readable. The temporary stream
    // closes at the end of the statement, so the file is complete before the reference is created.
    std::ofstream(file) << "x";
    CHMatrix shift;
    shift.Translate(CHVertex(5, 0, 0));

    CXReferenceGr reference{CBrushedPropertyGr()};
    reference.SetName("Plan");
    reference.SetFileName(file.c_str());
    reference.SetReferenceFlag(1);
    reference.GetBlockProperties()->SetMatrix(shift);
    GraphicStruct* root = reference.CreateGraphic(app_, Paper(), drawing_);
    ASSERT_NE(root, nullptr);
    EXPECT_NE(BlocksFindBlock(blocks_, "Plan"), 0);
    char path[256];
    XRefGetFileName(root, path, sizeof path);
    EXPECT_EQ(path, file);

    // Not readable: no block, no graphic.
    CXReferenceGr missing{CBrushedPropertyGr()};
    missing.SetName("Gone");
    missing.SetFileName("/no/such/plan.dwg");
    missing.SetReferenceFlag(1);
    // A reference that cannot be read gives null, not an error, and must leave no block entry
    // behind.
    EXPECT_EQ(missing.CreateGraphic(app_, Paper(), drawing_), nullptr);
    EXPECT_EQ(BlocksFindBlock(blocks_, "Gone"), 0);
    // Without the reference flag nothing is read.
    missing.SetReferenceFlag(0);
    EXPECT_NE(missing.CreateGraphic(app_, Paper(), drawing_), nullptr);
    EXPECT_NE(BlocksFindBlock(blocks_, "Gone"), 0);
    // One the host cannot make at all.
    CXReferenceGr nameless{CBrushedPropertyGr()};
    // With neither name nor file name set, creation ends in null even though the reference flag is
    // off.
    EXPECT_EQ(nameless.CreateGraphic(app_, Paper(), drawing_), nullptr);
}

// An insert walks its block's definitions, descends into groups, and makes an attribute for each
// one that has the 0x2 bit. Its own attributes come after those, which gives the order ONE, TWO,
// OWN.
TEST_F(CreateCompositeTest, InsertsTakeTheDefinitionsOfTheirBlock) {
    CBlock3D block{CBrushedPropertyGr()};
    block.SetName("Tag");
    GraphicStruct* root = block.CreateGraphic(app_, Paper(), drawing_);
    Definition(root, "ONE");
    Definition(root, "SKIP", 0x0);                       // a definition without 0x2: not given
    Definition(root, "ALSO", TEXT_ATTRIBUTE_DEFINITION); // the same once created (0x80 | 0)
    // The group lies inside the block, so TWO is not a direct child of the root and is found only
    // if the walk goes down a level.
    CGroup3D group{CPropertyGr()};
    GraphicStruct* nested = group.CreateGraphic(app_, root, drawing_);
    Definition(nested, "TWO", 0x2, 3);

    CInsert3D insert{CBrushedPropertyGr()};
    insert.SetBlockName("Tag");
    CHMatrix place;
    place.Translate(CHVertex(10, 0, 0));
    insert.GetProperties()->SetMatrix(place);
    CAttrib3D value{CPropertyGr()};
    value.SetTagName("OWN");
    value.SetText("1");
    value.SetHeight(1.0);
    insert.GetAttributes().Add(value);
    GraphicStruct* g = insert.CreateGraphic(app_, Model(), drawing_);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(GraphicRecParent(g), Model());
    EXPECT_EQ(Tags(g), (std::vector<std::string>{"ONE", "TWO", "OWN"}));
    // The nested definition's value sits where the insert places it.
    HostPosition position = 0;
    GraphicStruct* one = GraphicFirst(g, &position, 0, GRAPHIC_CHILD_ALL);
    GraphicStruct* two = GraphicNext(g, &position, 0, GRAPHIC_CHILD_ALL);
    // ONE was defined at x = 0 and the insert is moved by 10, so its value sits at x = 10. TWO was
    // defined at y = 3, and the move along x leaves that as it is.
    EXPECT_EQ(VertexGetX(GraphicVertexAt(one, 0)), 10);
    EXPECT_EQ(VertexGetY(GraphicVertexAt(two, 0)), 3);

    // An insert of a block the drawing lacks makes an empty block of that name.
    CInsert3D orphan{CBrushedPropertyGr()};
    orphan.SetBlockName("Nowhere");
    GraphicStruct* o = orphan.CreateGraphic(app_, Model(), drawing_);
    // Looked up only after the insert was created, since creating it is what adds the block. The
    // insert has to refer to this same entry.
    const TableEntry made = BlocksFindBlock(blocks_, "Nowhere");
    ASSERT_NE(made, 0);
    EXPECT_EQ(InsertGetBlockID(o), made);
    EXPECT_EQ(GraphicCount(BlockGetGraphic(blocks_, made), 0, GRAPHIC_CHILD_ALL), 0);
}

TEST_F(CreateCompositeTest, DefinitionCacheGivesTheWalksAnswers) {
    CBlock3D block{CBrushedPropertyGr()};
    block.SetName("Tag");
    GraphicStruct* root = block.CreateGraphic(app_, Paper(), drawing_);
    Definition(root, "A");
    CInsert3D insert{CBrushedPropertyGr()};
    insert.SetBlockName("Tag");

    // Constructing a cache makes it the current one. The inserts below are not handed the cache;
    // they reach it through Current().
    CAttributeDefinitionCache cache;
    EXPECT_EQ(CAttributeDefinitionCache::Current(), &cache);
    // While the block is open its definitions are walked each time: one added later counts.
    cache.Open(root);
    EXPECT_EQ(Tags(insert.CreateGraphic(app_, Model(), drawing_)), (std::vector<std::string>{"A"}));
    // Added between two inserts while the block is open. A list kept from the first insert would
    // miss B, so the second insert must walk the block again.
    Definition(root, "B");
    EXPECT_EQ(Tags(insert.CreateGraphic(app_, Model(), drawing_)), (std::vector<std::string>{"A", "B"}));
    cache.Close(root);
    // Closed, they are found once and given to every insert.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Tags(insert.CreateGraphic(app_, Model(), drawing_)), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(cache.DefinitionsOf(root).size(), 2u);
    {
        // The inner cache becomes current while it lives, and its destructor puts the outer one
        // back. Caches therefore have to end in the reverse order of their creation.
        CAttributeDefinitionCache inner;
        EXPECT_EQ(CAttributeDefinitionCache::Current(), &inner);
    }
    EXPECT_EQ(CAttributeDefinitionCache::Current(), &cache);
}

TEST_F(CreateCompositeTest, ListsAndGroups) {
    CArrayGr list;
    CPolyLine3D line(CBrushedPropertyGr(), 0);
    line.AddVertex(CVertex3D(0, 0, 0));
    line.AddVertex(CVertex3D(1, 0, 0));
    list.GetChildren().Add(line);
    list.GetChildren().Add(line);
    // Null is the normal result here: a list makes no graphic for itself and puts its children
    // straight under the parent. The same line was added twice, hence two graphics.
    EXPECT_EQ(list.CreateGraphic(app_, Paper(), drawing_), nullptr);
    EXPECT_EQ(GraphicCount(Paper(), 0, GRAPHIC_CHILD_ALL), 2);

    CHMatrix shift;
    shift.Translate(CHVertex(0, 7, 0));
    CGroup3D group(CPropertyGr(0x0000FF, "", 0.0, "0"));
    // The two parents must give the same place in different ways: the paper group has moved
    // members, at y = 7, and the model group has the 7 in its matrix with the member still at y =
    // 0. Moving both would shift the line by 14.
    group.SetMatrix(shift);
    group.GetChildren().Add(line);
    // In paper space the group's members are moved; in model space the group takes the matrix.
    GraphicStruct* paper = group.CreateGraphic(app_, Paper(), drawing_);
    ASSERT_NE(paper, nullptr);
    EXPECT_EQ(GraphicRecKind(paper), GRAPHIC_KIND_GROUP);
    EXPECT_EQ(GraphicGetPenColor(paper), 0x0000FF);
    EXPECT_EQ(GraphicGetSpaceMode(paper), 0);
    HostPosition position = 0;
    GraphicStruct* member = GraphicFirst(paper, &position, 0, GRAPHIC_CHILD_ALL);
    EXPECT_EQ(VertexGetY(GraphicVertexAt(member, 0)), 7);
    GraphicStruct* model = group.CreateGraphic(app_, Model(), drawing_);
    EXPECT_EQ(GraphicGetSpaceMode(model), 1);
    EXPECT_EQ(MatrixGetElement(GraphicGetMatrix(model), 3, 1), 7);
    // Back to 0, so that the walk over the second group starts at its first child and not where
    // the walk over the first group stopped.
    position = 0;
    EXPECT_EQ(VertexGetY(GraphicVertexAt(GraphicFirst(model, &position, 0, GRAPHIC_CHILD_ALL), 0)), 0);
}

TEST_F(CreateCompositeTest, Layers) {
    CLayer3D layer(CPropertyGr(0x00FFFF, "Dashed", 0.0, "Roof", 2, 0), 3, 4);
    // A layer goes into the drawing's layer table, so it needs no parent and returns null even on
    // success. The lookup by name shows whether it was made.
    EXPECT_EQ(layer.CreateGraphic(app_, nullptr, drawing_), nullptr);
    const TableEntry id = LayerGetID(drawing_, "Roof");
    ASSERT_NE(id, 0);
    EXPECT_EQ(LayerGetColor(drawing_, id), 0x00FFFF);
    EXPECT_EQ(LayerGetType(drawing_, id), LineStyleGetID(LineStyleGetHandle(drawing_), "Dashed"));
    EXPECT_EQ(LayerGetVisible(drawing_, id), 0);
    CLayer3D plain(CPropertyGr(0, "", 0.0, "Plain"));
    plain.CreateGraphic(app_, nullptr, drawing_);
    // An empty line style name gives style 0.
    EXPECT_EQ(LayerGetType(drawing_, LayerGetID(drawing_, "Plain")), 0);
}

TEST_F(CreateCompositeTest, NamedViews) {
    // The drawing starts with its "Full View"; two more views make three.
    NamedViewNew(drawing_, "View_3");
    NamedViewNew(drawing_, "Top");
    CView3D unnamed;
    EXPECT_EQ(unnamed.CreateGraphic(app_, nullptr, drawing_), nullptr);
    // The generated name is written back to the model object, so later code can refer to the view
    // by it.
    EXPECT_EQ(unnamed.GetName(), "View_4"); // View_3 is taken: the next free number
    EXPECT_EQ(unnamed.GetId(), TableEntryGetIDFirst(Views(), nullptr, "View_4"));

    CView3D clash(nullptr, "Top");
    // Now there are four views, so numbering starts at View_4, which the unnamed view has just
    // taken, and the table entry becomes View_5. The object still says "Top", so GetId, not the
    // name, leads to the right entry.
    clash.CreateGraphic(app_, nullptr, drawing_);
    EXPECT_EQ(clash.GetName(), "Top"); // the view keeps the name its source gave
    EXPECT_EQ(clash.GetId(), TableEntryGetIDFirst(Views(), nullptr, "View_4") + 1);
    char name[32];
    TableEntryGetName(Views(), clash.GetId(), name, sizeof name);
    EXPECT_STREQ(name, "View_5");

    CView3D lower(nullptr, "top");
    // Names are compared with regard to case: "top" does not clash with "Top" and is kept as it
    // is.
    lower.CreateGraphic(app_, nullptr, drawing_);
    TableEntryGetName(Views(), lower.GetId(), name, sizeof name);
    EXPECT_STREQ(name, "top");

    // Names of 32 characters and more clash and are found like any other.
    const std::string longName(40, 'x');
    CView3D first(nullptr, longName.c_str()), second(nullptr, longName.c_str());
    first.CreateGraphic(app_, nullptr, drawing_);
    second.CreateGraphic(app_, nullptr, drawing_);
    EXPECT_NE(first.GetId(), second.GetId());
    // The second view of this name was given another entry, so the name still leads to the first.
    EXPECT_EQ(TableEntryGetIDFirst(Views(), nullptr, longName.c_str()), first.GetId());
}

TEST_F(CreateCompositeTest, ViewNameTakenInADrawingOfTwoViews) {
    NamedViewNew(drawing_, "Top"); // beside the drawing's own "Full View"
    CView3D top(nullptr, "Top");
    top.CreateGraphic(app_, nullptr, drawing_);
    char name[32];
    TableEntryGetName(Views(), top.GetId(), name, sizeof name);
    // Two views exist before creation, so the first number tried is 2, and View_2 is free.
    EXPECT_STREQ(name, "View_2");
}

TEST_F(CreateCompositeTest, ViewNumbersStartFromTheCount) {
    // Four views, the drawing's own among them: numbers are tried from 4 on.
    NamedViewNew(drawing_, "View_4");
    NamedViewNew(drawing_, "View_5");
    NamedViewNew(drawing_, "Top");
    CView3D unnamed;
    // Numbers 4 and 5 are taken, so this one gets 6. It also raises the count to five, so the next
    // search starts at 5, finds 5 and 6 taken, and ends at 7.
    unnamed.CreateGraphic(app_, nullptr, drawing_);
    EXPECT_EQ(unnamed.GetName(), "View_6");
    CView3D top(nullptr, "Top");
    top.CreateGraphic(app_, nullptr, drawing_);
    char name[32];
    TableEntryGetName(Views(), top.GetId(), name, sizeof name);
    EXPECT_STREQ(name, "View_7"); // View_5 and View_6 are taken
}

TEST_F(CreateCompositeTest, ViewportGraphics) {
    const std::string longName(40, 'v');
    const TableEntry top = NamedViewNew(drawing_, "Top");
    const TableEntry lengthy = NamedViewNew(drawing_, longName.c_str());

    CViewport3D byName("Top", CVertex(0, 0, 0), CVertex(4, 3, 0));
    GraphicStruct* g = byName.CreateGraphic(app_, Paper(), drawing_);
    ASSERT_NE(g, nullptr);
    // The viewport knows its view only by name until CreateGraphic looks it up and stores the id
    // in the object.
    EXPECT_EQ(byName.GetViewId(), top);
    EXPECT_EQ(GraphicRecKind(g), GRAPHIC_KIND_VIEWPORT);
    EXPECT_TRUE(GraphicRecClosed(g) & GRAPHIC_CLOSED);
    EXPECT_EQ(GraphicVertexCount(g), 0); // no picture, no outline
    char info[64];
    GraphicGetInfoString(g, info, sizeof info);
    EXPECT_STREQ(info, "Top");

    CViewport3D pictured(longName.c_str(), CVertex(1, 1, 0), CVertex(5, 4, 0));
    // The outline depends on there being a picture: with one, the graphic gets the four corners,
    // and vertex 2 is the corner opposite the first, at x = 5. The viewport above, without a
    // picture, has none.
    pictured.GetPicture().CreateDib(4, 3, 24);
    GraphicStruct* p = pictured.CreateGraphic(app_, Paper(), drawing_);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(pictured.GetViewId(), lengthy);
    ASSERT_EQ(GraphicVertexCount(p), 4);
    EXPECT_EQ(VertexGetX(GraphicVertexAt(p, 2)), 5);

    CViewport3D nowhere("Nowhere", CVertex(0, 0, 0), CVertex(1, 1, 0));
    // A name that matches no view gives null, and nothing may be left in Paper(), which still
    // holds just the two viewports made before.
    EXPECT_EQ(nowhere.CreateGraphic(app_, Paper(), drawing_), nullptr);
    EXPECT_EQ(GraphicCount(Paper(), 0, GRAPHIC_CHILD_ALL), 2);

    // A copy has the view, the name and its own picture.
    std::unique_ptr<CCommonGr> copy(pictured.Clone());
    auto& viewport = static_cast<CViewport3D&>(*copy);
    EXPECT_EQ(viewport.GetViewId(), lengthy);
    EXPECT_EQ(viewport.GetName(), longName.c_str());
    EXPECT_EQ(viewport.GetPicture().GetPixelWidth(), 4);
    EXPECT_NE(viewport.GetPicture().GetDib(), pictured.GetPicture().GetDib());
}

TEST_F(CreateCompositeTest, GridVariables) {
    TableStruct* vars = DrawingRecVarTable(drawing_);
    // Reads a point variable by its number into a host vertex and copies it out, so the checks can
    // ask for a single coordinate.
    auto vertex = [&](int id) {
        CHVertex v(0.0, 0.0, 0.0);
        TableGetVertexVar(vars, id, v.GetHandle());
        return CVertex(v.GetHandle());
    };
    CGrid3D unset(2, 1, 0, 0, 0, 0);
    EXPECT_EQ(unset.CreateGraphic(app_, nullptr, drawing_), nullptr);
    // Starts at -1 so that a read which leaves the variable untouched is not mistaken for the
    // expected 0.
    int on = -1;
    TableGetIntVar(vars, DRAWING_VAR_GRID_ON, &on);
    EXPECT_EQ(on, 0);

    const struct {
        int kind;
        int base;
    } bases[] = {{0, 20600}, {1, 20626}, {2, 20613}, {7, 20600}};
    // Every kind has a run of 13 variables, from the base to base + 12: kind 0 uses 20600 to 20612
    // and kind 2 uses 20613 to 20625, directly before kind 1 at 20626. An unknown kind such as 7
    // falls back to the run of kind 0.
    for (const auto& row : bases) {
        CGrid3D grid(row.kind, 0, 0, 0, 0, 1);
        EXPECT_EQ(grid.GetVariableBase(), row.base);
        EXPECT_EQ(grid.GetOriginVariable(), row.base + 1);
        EXPECT_EQ(grid.GetSecondOriginVariable(), row.base + 11);
        EXPECT_EQ(grid.GetSpacingVariable(), row.base + 12);
    }

    CGrid3D angled(2, 5, 3, 4, 0, 1);
    // The angle goes in as radians and is stored in degrees: pi / 6 becomes 30. For this kind the
    // first origin variable, 20614, holds the angle in x and 1.5 in y, so the grid's own origin
    // (3, 4) moves to the second one, 20624.
    angled.SetNumbers(1.5, std::numbers::pi / 6, 0.75);
    angled.CreateGraphic(app_, nullptr, drawing_);
    int kind = 0, value = 0;
    double spacing = 0;
    TableGetIntVar(vars, DRAWING_VAR_GRID_ON, &on);
    TableGetIntVar(vars, DRAWING_VAR_GRID_KIND, &kind);
    TableGetIntVar(vars, 20613, &value);
    TableGetNumericVar(vars, 20613 + 12, &spacing);
    EXPECT_EQ(on, 1);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(spacing, 0.75);
    EXPECT_NEAR(vertex(20614).GetX(), 30.0, 1e-12);
    EXPECT_EQ(vertex(20614).GetY(), 1.5);
    EXPECT_EQ(vertex(20624).GetX(), 3);

    // Kind 0 has no angle to store, so its origin (7, 8) goes into the first origin variable,
    // 20601, and the second, 20611, has x = 0.
    CGrid3D plain(0, 9, 7, 8, 0, 1);
    plain.CreateGraphic(app_, nullptr, drawing_);
    EXPECT_EQ(vertex(20601).GetX(), 7);
    EXPECT_EQ(vertex(20611).GetX(), 0);
}

} // namespace
