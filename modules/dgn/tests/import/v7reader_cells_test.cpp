// The own V7 reader's block structure, on designs written at test time: cell-library cells and
// shared-cell definitions as blocks, cells as groups, shared-cell instances as inserts or recoloured
// copies, and reference attachments as external references whose files a test loader reads with
// this reader.
#include "commandtest.h"
#include "import/v7fixture.h"

#include "filtererror.h"
#include "v7/isffcell.h"

#include <coredb/blocks.h>
#include <coredb/properties.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <set>

namespace v7reader_cells_test {

using namespace v7fixture;
using translatortest::WriteFile;

constexpr double kPi = std::numbers::pi;

// A complex header with what `components` writes as its components (which carry the complex bit);
// the length word is patched from what follows.
template <class Header>
void WriteWithComponents(CIsffOutStream& out, Header& header, CComplexInfo Header::*length,
                         const std::function<void()>& components) {
    // The header goes out before its length is known, because the length depends on the components
    // that follow it. Writing it notes where its length word lies in the stream, and the patch
    // below relies on that position.
    header.Write(out);
    components();
    // The last component is finished before the position is read, so that the length covers it
    // completely.
    out.FinishElement();
    const CComplexInfo& info = header.*length;
    // The length counts 16-bit words from the length word itself to the end of the last component.
    // With the length word at byte 38 and the end at byte 138 it is (138 - 38) / 2 = 50.
    out.PatchWord(info.m_position, static_cast<unsigned short>((out.GetPosition() - info.m_position) / 2));
}

// Unlike WriteLine, this sets the complex bit, which makes the line a member of the header before
// it. It must be called from inside a components callback; a line at the top level goes through
// WriteLine.
void WriteComponentLine(CIsffOutStream& out, const CVertex& a, const CVertex& b, int level = 1, int colour = 0) {
    CIsffLine line;
    line.SetStartPoint(a);
    line.SetEndPoint(b);
    Look(line, level, colour);
    line.SetComplex(1);
    line.Write(out);
}

// Level and colour belong to the cell header alone; components bring their own. The callback must
// write to the same stream, and an empty callback leaves a header with nothing under it.
void WriteCell(CIsffOutStream& out, const char* name, int level, int colour, const std::function<void()>& components) {
    CIsffCellInst cell;
    cell.SetName(name);
    Look(cell, level, colour);
    WriteWithComponents(out, cell, &CIsffCellInst::m_totalLength, components);
}

// No level or colour is set on the definition, since the block made from it carries none; its
// components keep theirs.
void WriteDefinition(CIsffOutStream& out, const char* name, const std::function<void()>& components) {
    CIsffSharedCellDef definition;
    definition.SetName(name);
    WriteWithComponents(out, definition, &CIsffSharedCellDef::m_totalLength, components);
}

// Override bits of a shared-cell instance: 3 colour, 4 weight, 5 line style, 6 associative origin.
constexpr unsigned short kColour = 1 << 3, kWeight = 1 << 4, kStyle = 1 << 5, kAssociative = 1 << 6;

// An instance of a named definition, turned by `turn` radians about the definition's origin and
// then placed at `origin`. The override bits merely say which of the instance's own values count,
// so the caller must also set the matching colour, weight or line style. `uor` is the design's
// units of resolution per master unit, 10 x 1000 = 10000 by default.
CIsffSharedCellInst Instance(const char* name, const CVertex& origin, double uor, unsigned short overrides = 0,
                             double turn = 0) {
    CIsffSharedCellInst instance;
    instance.SetName(name);
    instance.SetUorFactor(uor);
    instance.SetOrigin(origin.GetX(), origin.GetY(), origin.GetZ());
    CHMatrix rotation(1);
    rotation.RotateZ(turn, CHVertex(0.0, 0.0, 0.0));
    instance.SetTransform(rotation);
    instance.m_overrides = overrides;
    return instance;
}

std::string InfoString(GraphicStruct* g) {
    char text[64] = "";
    GraphicGetInfoString(g, text, sizeof text);
    return text;
}

// Lookups for block tests. They go through d_ at the time of the call, so after Fresh they see the
// new drawing and its block table.
class V7CellTest : public V7ReaderTest {
protected:
    void TearDown() override {
        // The derived fixture registers a pointer to its own member as the loader's context. The
        // registration outlives the test object unless it is cleared here, and a later import
        // would then use a dangling pointer.
        XRefSetLoader(nullptr, nullptr);
        V7ReaderTest::TearDown();
    }
    // The graphics of a block, the header holder (kind 16) of an imported file left out.
    static LONG Held(GraphicStruct* block) {
        LONG n = 0;
        HostPosition pos = 0;
        // Direct children alone are counted: a group adds one, whatever it holds.
        for (GraphicStruct* g = GraphicFirst(block, &pos); g; g = GraphicNext(block, &pos))
            n += GraphicRecKind(g) != GRAPHIC_KIND_EED;
        return n;
    }
    GraphicStruct* Block(const char* name) const {
        TableStruct* blocks = BlocksFromDrawing(d_);
        return BlockGetGraphic(blocks, BlocksFindBlock(blocks, name));
    }
    std::string BlockOf(GraphicStruct* insert) const {
        char name[64] = "";
        TableEntryGetName(BlocksFromDrawing(d_), InsertGetBlockID(insert), name, sizeof name);
        return name;
    }
    // Where a point of an insert's block lands.
    static CVertex Placed(GraphicStruct* insert, const CVertex& p) {
        // Points are row vectors here, so the matrix stands on the right. For an insert placed at
        // (5, 6) without a turn, the block's (1, 0) lands on (6, 6).
        CHMatrix m;
        m.Attach(InsertGetMatrix(insert));
        return p * m;
    }
};

// ---- cells and definitions ----------------------------------------------------------------------

TEST_F(V7CellTest, CellsBecomeGroupsAndLibraryCellsAndDefinitionsBlocks) {
    // Levels and colours all differ between the cell header and its members, so that a member
    // which wrongly took its header's symbology would show.
    const Bytes bytes = Design2D().Make([](CIsffOutStream& out) {
        CRecHeader record;
        record.SetType(1);
        CIsffCellHeader library(record);
        // A library cell stores its name in Radix-50, which packs three characters into a 16-bit
        // word, so it is encoded here instead of being set as a string.
        EncodeRad50("LIB", library.m_name);
        WriteWithComponents(out, library, &CIsffCellHeader::m_wordCount,
                            [&] { WriteComponentLine(out, CVertex(0, 0), CVertex(1, 0)); });
        WriteDefinition(out, "DOOR", [&] { WriteComponentLine(out, CVertex(0, 0), CVertex(2, 0), 2, 3); });
        WriteCell(out, "WIN", 3, 5, [&] {
            CIsffShape first = Shape(4, {CVertex(0, 0), CVertex(1, 1)}, 4, 2);
            first.SetComplex(1);
            first.Write(out);
            CIsffShape second = Shape(4, {CVertex(2, 2), CVertex(3, 3)}, 7, 3);
            second.SetComplex(1);
            second.Write(out);
        });
        // A cell without components ends at once: the line after it is no member.
        WriteCell(out, "NIL", 1, 0, [] {});
        WriteLine(out, CVertex(9, 9), CVertex(10, 9));
    });
    // The reader answers 1 for a complete import; other values are error codes.
    ASSERT_EQ(Import(bytes), 1);

    // Blocks hold their members; they carry no symbology of their own.
    ASSERT_NE(Block("LIB"), nullptr);
    ASSERT_EQ(Children(Block("LIB")).size(), 1u);
    ASSERT_NE(Block("DOOR"), nullptr);
    const auto door = Children(Block("DOOR"));
    ASSERT_EQ(door.size(), 1u);
    EXPECT_EQ(Layer(door[0]), "Level 2");
    // The design has no colour table of its own, so the default palette gives the colour expected
    // for index 3.
    CDgnPalette palette;
    EXPECT_EQ(GraphicGetPenColor(door[0]), static_cast<LONG>(palette.GetColor(3)));

    const auto top = Graphics(true);
    // A 2D design lands in paper space. Just the group and the loose line are there: the library
    // cell and the definition made blocks, and nothing inserts them.
    ASSERT_EQ(top.size(), 2u);
    GraphicStruct* group = top[0];
    EXPECT_EQ(GraphicRecKind(group), GRAPHIC_KIND_GROUP);
    EXPECT_EQ(InfoString(group), "WIN");
    EXPECT_EQ(Layer(group), "Level 3");
    const auto members = Children(group);
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(Layer(members[0]), "Level 4");
    EXPECT_EQ(Layer(members[1]), "Level 7");
    EXPECT_NE(GraphicGetPenColor(members[0]), GraphicGetPenColor(members[1]));
    ExpectNear(Points(members[1]).back(), CVertex(3, 3, 0));
    // The empty cell made no group; the line is at the top.
    ExpectNear(Points(top[1]).front(), CVertex(9, 9, 0));
}

// ---- shared-cell instances ----------------------------------------------------------------------

TEST_F(V7CellTest, SharedCellInstancesAreInsertsOrRecolouredCopies) {
    // A scale other than 1 makes the width check below meaningful: if the scale were applied to an
    // overridden weight, the width would come out doubled.
    SetIni("WidthScale", "2");
    for (int is3D : {0, 1}) {
        SCOPED_TRACE(is3D ? "3D" : "2D");
        // Each pass needs an empty drawing, or the blocks and inserts of the 2D pass would be
        // counted again in the 3D one.
        Fresh();
        Design design = Design2D();
        design.is3D = is3D;
        const double uor = design.Uor();
        const Bytes bytes = design.Make([&](CIsffOutStream& out) {
            // The definition holds a line and a nested cell, so that overrides can be checked one
            // level further down as well. Its two lines have colours 1 and 2, neither of them the
            // override colour 4.
            WriteDefinition(out, "DOOR", [&] {
                WriteComponentLine(out, CVertex(0, 0), CVertex(1, 0), 1, 1);
                CIsffCellInst knob;
                knob.SetName("KNOB");
                // The nested cell is itself a component of the definition, so its header carries
                // the complex bit too. Its length is patched first, and the definition's length
                // then spans the whole nested cell.
                knob.SetComplex(1);
                WriteWithComponents(out, knob, &CIsffCellInst::m_totalLength,
                                    [&] { WriteComponentLine(out, CVertex(0, 1), CVertex(0, 2), 1, 2); });
            });
            // The element the association points at. Its id 77 is what the record below names, and
            // its second vertex (21, 30) is the origin expected for that instance.
            CIsffLine anchor;
            anchor.SetStartPoint(CVertex(20, 30));
            anchor.SetEndPoint(CVertex(21, 30));
            WithId(anchor, 77);
            anchor.Write(out);

            Instance("DOOR", CVertex(5, 6), uor).Write(out);
            // A quarter turn together with an offset, so that a wrong order of rotation and
            // translation would move the copy.
            CIsffSharedCellInst coloured = Instance("DOOR", CVertex(10, 0), uor, kColour, kPi / 2);
            coloured.SetColor(4);
            coloured.Write(out);
            CIsffSharedCellInst styled = Instance("DOOR", CVertex(0, 10), uor, kWeight | kStyle);
            styled.SetWeight(3);
            styled.SetLineStyle(2);
            styled.Write(out);
            CIsffSharedCellInst missing = Instance("GONE", CVertex(1, 1), uor, kColour);
            missing.SetColor(4);
            missing.Write(out);
            // The origin an association record names: the anchor's second vertex.
            CIsffSharedCellInst associated = Instance("DOOR", CVertex(), uor, kAssociative);
            const CAssocPoint record = CAssocPoint::Vertex(77, 1);
            // This follows Instance, which has already stored a plain origin: the three values of
            // the association record take its place, and the associative bit tells the reader how
            // to read them.
            associated.m_originPoint.Set(record.GetValue(0), record.GetValue(1), record.GetValue(2));
            associated.Write(out);
        });
        ASSERT_EQ(Import(bytes), 1);

        std::vector<GraphicStruct*> inserts = Graphics(!is3D, GRAPHIC_KIND_INSERT);
        std::vector<GraphicStruct*> groups = Graphics(!is3D, GRAPHIC_KIND_GROUP);
        // Five instances were written. The plain, the missing and the associated one become
        // inserts, while the two with overrides on a known definition become groups of copies. 3D
        // designs are looked up in model space, 2D ones in paper space.
        ASSERT_EQ(inserts.size(), 3u);
        ASSERT_EQ(groups.size(), 2u); // the coloured and the styled copies
        EXPECT_EQ(BlockOf(inserts[0]), "DOOR");
        // The end of the block's line, (1, 0), moved by the instance's origin (5, 6).
        ExpectNear(Placed(inserts[0], CVertex(1, 0, 0)), CVertex(6, 6, 0));
        // A definition the file lacks: an empty block of its name, inserted though coloured.
        EXPECT_EQ(BlockOf(inserts[1]), "GONE");
        ASSERT_NE(Block("GONE"), nullptr);
        EXPECT_EQ(GraphicCount(Block("GONE")), 0);
        EXPECT_EQ(BlockOf(inserts[2]), "DOOR");
        ExpectNear(Placed(inserts[2], CVertex()), CVertex(21, 30, 0));

        // Copies placed by the instance, its colour on every descendant.
        CDgnPalette palette;
        const auto colour = static_cast<LONG>(palette.GetColor(4));
        const auto copies = Children(groups[0]);
        ASSERT_EQ(copies.size(), 2u);
        // The quarter turn takes the line's end (1, 0) to (0, 1), and the origin (10, 0) then
        // moves it to (10, 1).
        ExpectNear(Points(copies[0]).back(), CVertex(10, 1, 0));
        for (GraphicStruct* copy : copies)
            EXPECT_EQ(GraphicGetPenColor(copy), colour);
        const auto knob = Children(copies[1]);
        ASSERT_EQ(knob.size(), 1u);
        EXPECT_EQ(GraphicGetPenColor(knob[0]), colour);
        // The nested line's end (0, 2) turns to (-2, 0) and moves by (10, 0) to (8, 0), so nested
        // members are placed exactly once.
        ExpectNear(Points(knob[0]).back(), CVertex(8, 0, 0));
        // The copies must belong to the space they land in: mode 1 in model space for 3D, mode 0
        // in paper space for 2D.
        for (GraphicStruct* copy : copies)
            EXPECT_EQ(GraphicGetSpaceMode(copy), is3D ? 1 : 0);

        // Weight and line style: the table's width without the width scale, the style's id.
        const auto styled = Children(groups[1]);
        ASSERT_EQ(styled.size(), 2u);
        const double width = GetDgnImportSettings().lineWidths.GetWidth(3);
        // An id of 0 means there is no style to compare with, and the style check below is skipped
        // then.
        const LONG dashed = LineStyleGetID(LineStyleGetHandle(d_), GetDgnLineStyleName(2));
        // One line directly in the copy and one inside its nested group, which shows that the
        // overrides reach both depths.
        for (GraphicStruct* g : {styled[0], Children(styled[1])[0]}) {
            EXPECT_EQ(GraphicGetPenWidth(g), width);
            if (dashed != 0) {
                EXPECT_EQ(GraphicGetPenStyle(g), dashed);
            }
            // The colour bit was not set on this instance, so the lines keep colours 1 and 2.
            EXPECT_NE(GraphicGetPenColor(g), colour);
        }
    }
}

// SetPenRecursive takes a value for each pen property that means "leave as it is": colour -2,
// style 0 and a negative width. A width of 0.0 is a real width and is set. The tree is three deep,
// so the checks on the grandchild prove the descent and the one on the parent proves that the root
// is included.
TEST(SetPenRecursive, LeavesWhatItIsToldToLeave) {
    HostResetApplication();
    GraphicStruct* parent = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_GROUP, 0, 1);
    GraphicStruct* child = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
    GraphicStruct* grandchild = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
    GraphicAdd(child, grandchild);
    GraphicAdd(parent, child);
    for (GraphicStruct* g : {parent, child, grandchild}) {
        GraphicSetPenColor(g, 7);
        GraphicSetPenStyle(g, 3);
        GraphicSetPenWidth(g, 0.5);
    }
    // With all three values set to "leave", nothing may change; the style and width checks after
    // the next call would show it if this one had touched them.
    SetPenRecursive(parent, -2, 0, -1);
    SetPenRecursive(parent, 9, 0, -1);
    EXPECT_EQ(GraphicGetPenColor(grandchild), 9);
    EXPECT_EQ(GraphicGetPenStyle(grandchild), 3);
    EXPECT_EQ(GraphicGetPenWidth(grandchild), 0.5);
    SetPenRecursive(parent, -2, 4, 0.0);
    EXPECT_EQ(GraphicGetPenColor(grandchild), 9);
    EXPECT_EQ(GraphicGetPenStyle(grandchild), 4);
    EXPECT_EQ(GraphicGetPenWidth(grandchild), 0.0);
    EXPECT_EQ(GraphicGetPenStyle(parent), 4);
    GraphicDispose(&parent);
}

// ---- references ---------------------------------------------------------------------------------

CIsffReference Reference(const CString& file, const CString& logical) {
    CRecHeader record;
    record.SetType(5);
    // The reader takes the record as an attachment on level 9; a test below moves it to level 8
    // and expects it to be ignored.
    record.SetLevel(9);
    CIsffReference reference(record);
    reference.m_fileName.Set(file);
    reference.m_logicalName.Set(logical);
    // The record keeps the length beside the name, so the two must be set together; an empty name
    // gives 0.
    reference.m_logicalNameLength = static_cast<short>(logical.GetLength());
    reference.m_scale = 1.0;
    // These flags make the insert visible. With 0 the file is still attached, but its insert is
    // hidden.
    reference.m_displayFlags = 2;
    return reference;
}

// A loader of external references that reads the file with this reader into a drawing of its own,
// lets the test look at that drawing, and copies its model space into the block.
struct TestLoads {
    // Paths in the order they were asked for, refused and throwing attempts included.
    std::vector<std::string> files;
    // Files refused the next time they are asked for.
    std::set<std::string> refuseOnce;
    // When false, the file is not read, and the loader reports success with an empty drawing.
    bool import = true;
    bool throws = false;
    // Called after the read and before the copy, while the loader's own drawing is still open.
    std::function<void(DrawingStruct*, int result)> look;
    // The reference load flag as the loader last saw it; -1 means that the loader was never
    // called.
    int flagSeen = -1;
};

int LoadWithReader(void* context, DrawingStruct* drawing, const char* file, GraphicStruct* root, char* message,
                   int size) {
    auto& loads = *static_cast<TestLoads*>(context);
    // The path and the flag are recorded before anything can fail, so that tests can check them
    // after a refusal or a throw.
    loads.files.push_back(file);
    loads.flagSeen = DgnReferenceLoadFlag();
    if (loads.throws) throw new CExceptionKvw(FILTER_ERR_API);
    // erase gives the number of entries removed: 1 on the first request, which is refused, and 0
    // on the next, which goes through.
    if (loads.refuseOnce.erase(file)) {
        std::snprintf(message, static_cast<size_t>(size), "refused");
        return 0;
    }
    AppStruct* app = DrawingGetApp(drawing);
    DrawingStruct* own = HostDrawingNew(app);
    const int result = loads.import ? RunV7Reader(file, own, app, nullptr, 0) : 1;
    if (loads.look) loads.look(own, result);
    // Just the model space is copied, so a referenced 2D file has to be read into model space to
    // show up in the block. The copy must come before the drawing is closed.
    XRefCopyModelSpace(own, root, drawing);
    HostDrawingClose(&own);
    // The reader's error codes are not zero, so its result cannot be returned directly: anything
    // but 1 has to become a failure.
    return result == 1;
}

// Adds the test loader to the block tests. The context is the fixture's own member, so its
// settings and records start afresh with each test; the base class's TearDown unregisters it.
class V7ReferenceTest : public V7CellTest {
protected:
    void SetUp() override {
        V7CellTest::SetUp();
        XRefSetLoader(LoadWithReader, &loads_);
    }
    // A design file of a line from `a` to `b` (master units "in", 10 x 1000 units of resolution).
    void WriteReferenced(const std::string& name, const CVertex& a, const CVertex& b, Design design = Design2D(),
                         const std::function<void(CIsffOutStream&)>& more = nullptr) const {
        const Bytes bytes = design.Make([&](CIsffOutStream& out) {
            WriteLine(out, a, b, 3);
            if (more) more(out);
        });
        // The file lies in the same folder as the name Import gives the design, so a bare file
        // name in a reference finds it.
        WriteFile(File(name), std::string(bytes.begin(), bytes.end()));
    }
    TestLoads loads_;
};

TEST_F(V7ReferenceTest, EachFileIsAttachedOnceUnderItsLogicalOrAGeneratedName) {
    for (const char* name : {"a.dgn", "b.dgn", "c.dgn", "d.dgn"})
        WriteReferenced(name, CVertex(0, 0), CVertex(1, 0));
    const std::string d = File("d.dgn");
    const Bytes bytes = Design2D().Make([&](CIsffOutStream& out) {
        Reference("a.dgn", "").Write(out);
        // The same file again: it is neither loaded nor inserted a second time, and the name AGAIN
        // is dropped.
        Reference("a.dgn", "AGAIN").Write(out);
        // This logical name equals the one already generated for a.dgn, so the file needs a
        // generated name of its own.
        Reference("b.dgn", "XREF00000").Write(out);
        // A path of another machine: its file beside the design.
        Reference("C:\\proj\\c.dgn", "PLAN").Write(out);
        Reference(d.c_str(), "PLAN").Write(out);
    });
    ASSERT_EQ(Import(bytes), 1);
    EXPECT_EQ(loads_.files, (std::vector<std::string>{File("a.dgn"), File("b.dgn"), File("c.dgn"), d}));
    const auto inserts = Graphics(true, GRAPHIC_KIND_INSERT);
    ASSERT_EQ(inserts.size(), 4u);
    // Block names in file order: a.dgn has no logical name and gets XREF00000; b.dgn's name is
    // taken, so it gets XREF00001; c.dgn keeps PLAN; d.dgn finds PLAN taken and gets XREF00002.
    // The inserts' info strings keep the logical names as written.
    const char* const names[] = {"XREF00000", "XREF00001", "PLAN", "XREF00002"};
    const char* const logical[] = {"", "XREF00000", "PLAN", "PLAN"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(BlockOf(inserts[i]), names[i]);
        EXPECT_EQ(InfoString(inserts[i]), logical[i]);
        ASSERT_NE(Block(names[i]), nullptr);
        EXPECT_EQ(Held(Block(names[i])), 1); // the referenced line
    }
    EXPECT_EQ(TableCount(BlocksFromDrawing(d_)), 4);
}

TEST_F(V7ReferenceTest, AReferencedFileIsImportedAsItIsIntoModelSpace) {
    // The referenced file would move by its global origin, make views and layers and attach a file
    // of its own if it were imported alone.
    Design referenced = Design2D();
    // Imported alone, the line at x = 101 would move to x = 1. It has to stay at 101, because the
    // insert accounts for the origins.
    referenced.origin = DPoint3(100, 0, 0);
    referenced.header = [](CIsffSettings& s) { s.GetViewInfo(0).m_flags = 0x80; };
    referenced.control = [](CIsffOutStream& out) {
        CIsffNamedLevel named;
        named.SetLevelCount(1);
        named.SetLevelNumber(0, 3);
        named.SetLevelName(0, "Walls");
        named.Write(out);
    };
    // The nested file exists, so its absence from the loader's list below means that it was not
    // attached, not that it could not be found.
    WriteReferenced("b.dgn", CVertex(0, 0), CVertex(1, 0));
    WriteReferenced("a.dgn", CVertex(101, 0), CVertex(102, 0), referenced,
                    [](CIsffOutStream& out) { Reference("b.dgn", "").Write(out); });
    loads_.look = [&](DrawingStruct* own, int result) {
        EXPECT_EQ(result, 1);
        // A new drawing may hold views already, so the count is compared with a fresh drawing's
        // and not with zero.
        DrawingStruct* fresh = HostDrawingNew(DrawingGetApp(own));
        EXPECT_EQ(TableCount(DrawingGetTableEx(own, DRAWING_TABLE_VIEWS)),
                  TableCount(DrawingGetTableEx(fresh, DRAWING_TABLE_VIEWS)));
        HostDrawingClose(&fresh);
        EXPECT_EQ(LayerGetID(own, "Walls"), 0);
        // The file is 2D and would fill paper space if imported alone; as a reference it goes to
        // model space.
        EXPECT_EQ(GraphicCount(DrawingGetPaperRoot(own)), 0);
        HostPosition pos = 0;
        GraphicStruct* model = DrawingGetModelRoot(own);
        GraphicStruct* line = GraphicFirst(model, &pos);
        // The holder of the file's header is passed over to reach the line.
        while (line && GraphicRecKind(line) == GRAPHIC_KIND_EED)
            line = GraphicNext(model, &pos);
        ASSERT_NE(line, nullptr);
        EXPECT_NEAR(VertexGetX(GraphicVertexAt(line, 0)), 101, 1e-9);
    };
    const Bytes bytes = Design2D().Make([](CIsffOutStream& out) { Reference("a.dgn", "").Write(out); });
    ASSERT_EQ(Import(bytes), 1);
    EXPECT_EQ(loads_.files, std::vector<std::string>{File("a.dgn")});
    // The flag is raised while the loader runs, which is how the nested read knows that it serves
    // a reference, and it is down again afterwards.
    EXPECT_EQ(loads_.flagSeen, 1);
    EXPECT_EQ(DgnReferenceLoadFlag(), 0);
    ASSERT_NE(Block("XREF00000"), nullptr);
    EXPECT_EQ(Held(Block("XREF00000")), 1);
    // The attachment's own file: this one's paper space holds the insert, nothing of b.dgn.
    EXPECT_EQ(Graphics(true, GRAPHIC_KIND_INSERT).size(), 1u);
}

TEST_F(V7ReferenceTest, ARefusedFileLeavesNothingAndIsTriedAgain) {
    WriteReferenced("a.dgn", CVertex(0, 0), CVertex(1, 0));
    loads_.refuseOnce = {File("a.dgn")};
    const Bytes bytes = Design2D().Make([](CIsffOutStream& out) {
        // Two identical references: the first is refused, and the second must not be taken for a
        // file already attached.
        Reference("a.dgn", "").Write(out);
        Reference("a.dgn", "").Write(out);
    });
    ASSERT_EQ(Import(bytes), 1);
    EXPECT_EQ(loads_.files.size(), 2u);
    // One block is left, so the refused attempt took its own block away again.
    EXPECT_EQ(TableCount(BlocksFromDrawing(d_)), 1);
    const auto inserts = Graphics(true, GRAPHIC_KIND_INSERT);
    ASSERT_EQ(inserts.size(), 1u);
    EXPECT_EQ(Held(InsertGetBlockGraphic(inserts[0])), 1);
}

TEST_F(V7ReferenceTest, TheInsertPlacesTheFileByItsUnitsScaleRotationAndOrigins) {
    // The referenced file has 100 units of resolution per master unit, the design 10 x 1000. The
    // loader does not keep what this reader stores (as DGNREAD would not): the file's own header
    // gives its units.
    Design referenced = Design2D();
    // 10 subunits x 10 units make 100 per master unit, against 10000 in the design.
    referenced.uorPerSubunit = 10;
    WriteReferenced("a.dgn", CVertex(1, 1), CVertex(3, 1), referenced);
    // Sets the global to a wrong value after the nested read. A reader that took the file's units
    // from it would scale by 7 instead of 100.
    loads_.look = [](DrawingStruct*, int) { DgnLastUorPerMaster() = 7; };
    CHMatrix turn(1);
    turn.RotateZ(kPi / 2, CHVertex(0.0, 0.0, 0.0));
    const Bytes bytes = Design2D().Make([&](CIsffOutStream& out) {
        CIsffReference reference = Reference("a.dgn", "SITE");
        reference.m_scale = 2;
        reference.m_referenceOrigin = DPoint3(1, 0, 0);
        reference.m_masterOrigin = DPoint3(10, 20, 0);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                reference.m_transform[3 * r + c] = turn.GetElement(r, c);
        reference.Write(out);
        CIsffReference hidden = Reference("b.dgn", "");
        hidden.m_displayFlags = 0;
        hidden.Write(out);
    });
    WriteReferenced("b.dgn", CVertex(0, 0), CVertex(1, 0));
    ASSERT_EQ(Import(bytes), 1);
    const auto inserts = Graphics(true, GRAPHIC_KIND_INSERT);
    ASSERT_EQ(inserts.size(), 2u);
    EXPECT_EQ(InfoString(inserts[0]), "SITE");
    EXPECT_TRUE(GraphicRecFlags(inserts[0]) & GRAPHIC_FLAG_VISIBLE);
    EXPECT_FALSE(GraphicRecFlags(inserts[1]) & GRAPHIC_FLAG_VISIBLE);
    // The block's base point is the centre of what it holds.
    VertexStruct* base = VertexNewEx(0, 0, 0);
    TableStruct* blocks = BlocksFromDrawing(d_);
    BlockGetBasePoint(blocks, BlocksFindBlock(blocks, "SITE"), base);
    ExpectNear(CVertex(base), CVertex(2, 1, 0));
    VertexDispose(&base);
    // The reference's scale times the file's units over the design's: 2 x 100 / 10000 = 0.02.
    const double s = 2.0 * 100 / 10000;
    for (const CVertex& p : {CVertex(1, 1, 0), CVertex(3, 1, 0)}) {
        // For (3, 1): less the reference origin it is (2, 1), scaled (0.04, 0.02), turned a
        // quarter (-0.02, 0.04), and moved by the master origin (9.98, 20.04).
        CVertex expected = (p - CVertex(1, 0, 0)) * s;
        expected.TransformBy(turn);
        ExpectNear(Placed(inserts[0], p), expected + CVertex(10, 20, 0));
    }
}

TEST_F(V7ReferenceTest, AnEmptyReferencedDrawingIsPlacedAboutTheOrigin) {
    WriteReferenced("a.dgn", CVertex(0, 0), CVertex(1, 0));
    loads_.import = false;
    const Bytes bytes = Design2D().Make([](CIsffOutStream& out) {
        CIsffReference reference = Reference("a.dgn", "");
        reference.m_masterOrigin = DPoint3(10, 20, 0);
        reference.Write(out);
    });
    ASSERT_EQ(Import(bytes), 1);
    const auto inserts = Graphics(true, GRAPHIC_KIND_INSERT);
    ASSERT_EQ(inserts.size(), 1u);
    // The vertex starts away from zero, so that a base point at the origin must come from the
    // call. An empty block has no extents to take a centre from.
    VertexStruct* base = VertexNewEx(1, 1, 1);
    TableStruct* blocks = BlocksFromDrawing(d_);
    BlockGetBasePoint(blocks, BlocksFindBlock(blocks, "XREF00000"), base);
    ExpectNear(CVertex(base), CVertex());
    VertexDispose(&base);
    ExpectNear(Placed(inserts[0], CVertex()), CVertex(10, 20, 0));
}

TEST_F(V7ReferenceTest, TheLoadFlagAndMeterComeBackWhenTheLoaderThrows) {
    WriteReferenced("a.dgn", CVertex(0, 0), CVertex(1, 0));
    loads_.throws = true;
    // Earlier meter events are dropped, so that the stop and start found below belong to this
    // import.
    HostMeterClearEvents();
    const Bytes bytes = Design2D().Make([](CIsffOutStream& out) { Reference("a.dgn", "").Write(out); });
    // The exception does not leave the reader; its code becomes the result of the import.
    EXPECT_EQ(Import(bytes), FILTER_ERR_API);
    EXPECT_EQ(loads_.flagSeen, 1);
    EXPECT_EQ(DgnReferenceLoadFlag(), 0);
    // The meter stopped for the attachment and started again after it.
    const auto& events = HostMeterEvents();
    auto kill = std::find_if(events.begin(), events.end(), [](const HostMeterEvent& e) { return e.kind == HostMeterEvent::Kill; });
    ASSERT_NE(kill, events.end());
    EXPECT_NE(std::find_if(kill, events.end(), [](const HostMeterEvent& e) { return e.kind == HostMeterEvent::Start; }),
              events.end());
}

TEST_F(V7ReferenceTest, AttachmentsAreIgnoredOffLevelNineAndWithoutAFile) {
    WriteReferenced("a.dgn", CVertex(0, 0), CVertex(1, 0));
    const Bytes bytes = Design2D().Make([](CIsffOutStream& out) {
        CIsffReference other = Reference("a.dgn", "");
        other.SetLevel(8);
        other.Write(out);
        // A logical name alone is not enough: without a file name there is nothing to attach.
        Reference("", "NONE").Write(out);
    });
    ASSERT_EQ(Import(bytes), 1);
    EXPECT_TRUE(loads_.files.empty());
    // The ignored records leave no empty blocks behind either.
    EXPECT_EQ(TableCount(BlocksFromDrawing(d_)), 0);
}

TEST_F(V7ReferenceTest, DgndumpPrintsTheBlockFilledFromTheFileBeside) {
    // dgndump reads the attachment through the translators of the build's module folder.
    WriteReferenced("ref.dgn", CVertex(2, 3), CVertex(4, 5));
    const Bytes bytes = Design2D().Make([](CIsffOutStream& out) { Reference("ref.dgn", "SITE").Write(out); });
    WriteFile(File("master.dgn"), std::string(bytes.begin(), bytes.end()));
    std::string out;
    const int status = translatortest::RunCommand(
        "GX_HOME=" + File("") + " " + std::string(GX_BIN_DIR) + "/dgndump --import " + File("master.dgn"), out);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("import " + File("master.dgn") + ": 1"), std::string::npos) << out;
    const size_t blocks = out.find("\nblocks\n");
    ASSERT_NE(blocks, std::string::npos) << out;
    // The search starts at the block section, so that the name appearing earlier in the output
    // does not count.
    const size_t site = out.find("\"SITE\"", blocks);
    ASSERT_NE(site, std::string::npos) << out;
    // The block holds the referenced line, in the referenced file's master units.
    const std::string block = out.substr(site, out.find("\nvariables", site) - site);
    EXPECT_NE(block.find("xref"), std::string::npos) << block;
    EXPECT_NE(block.find("2 3 0"), std::string::npos) << block;
    EXPECT_NE(block.find("4 5 0"), std::string::npos) << block;
}

TEST(ReferenceFilePath, SeparatorsAndTheFileBeside) {
    char pattern[] = "/tmp/gx-v7refpath-XXXXXX";
    // mkdtemp replaces the X characters in the array itself, so the pattern holds the real folder
    // name from here on.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const CString folder = CString(pattern) + "/";
    WriteFile(std::string(pattern) + "/ref.dgn", "x");
    EXPECT_EQ(ReferenceFilePath(folder, "ref.dgn"), folder + "ref.dgn");
    // A bare name is joined to the folder whether or not the file exists.
    EXPECT_EQ(ReferenceFilePath(folder, "other.dgn"), folder + "other.dgn");
    // From a path that leads nowhere here, the last part is tried beside the design. Backslash,
    // drive colon and slash all separate parts.
    EXPECT_EQ(ReferenceFilePath(folder, "C:\\proj\\ref.dgn"), folder + "ref.dgn");
    EXPECT_EQ(ReferenceFilePath(folder, "D:ref.dgn"), folder + "ref.dgn");
    EXPECT_EQ(ReferenceFilePath(folder, "/elsewhere/ref.dgn"), folder + "ref.dgn");
    // No such file lies beside the design, so the path comes back as it was given.
    EXPECT_EQ(ReferenceFilePath(folder, "C:\\proj\\none.dgn"), "C:\\proj\\none.dgn");
    EXPECT_EQ(ReferenceFilePath(folder, folder + "ref.dgn"), folder + "ref.dgn");
    EXPECT_EQ(ReferenceFilePath(folder, ""), "");
    std::error_code error;
    // The overload with an error code does not throw, so a failed cleanup cannot fail the test.
    std::filesystem::remove_all(pattern, error);
}

TEST(CXREFFileMap, LogicalNamesAndGeneratedOnes) {
    CXREFFileMap map;
    EXPECT_EQ(map.Add("/a.dgn", ""), "XREF00000");
    EXPECT_EQ(map.Add("/b.dgn", "XREF00000"), "XREF00001");
    EXPECT_EQ(map.Add("/c.dgn", "PLAN"), "PLAN");
    // The number counts generated names, not files: this is the fourth file but the third
    // generated name.
    EXPECT_EQ(map.Add("/d.dgn", "PLAN"), "XREF00002");
    // Removal goes by file path and frees the name as well, so PLAN can be given to another file;
    // an attachment refused by the loader needs this.
    map.RemoveName("/c.dgn");
    EXPECT_EQ(map.PLookup("/c.dgn"), nullptr);
    EXPECT_EQ(map.Add("/e.dgn", "PLAN"), "PLAN");
}

} // namespace v7reader_cells_test
