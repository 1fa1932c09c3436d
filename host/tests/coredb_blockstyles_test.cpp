// Blocks, brush kinds, style trees and macros beside the tables: the external-reference flag and path,
// walks into blocks, the custom interface, block names and paths; brush styles of kinds -1 and 2;
// host copies; the property trees' kinds, the current default tree and the active style of a kind;
// the macro table.
#include "coredb_fixture.h"
#include "coredb_redraw_fixture.h"

#include "appapi.h"
#include "coredb.h"
#include "coredb/blocks.h"
#include "coredb/drawingdb.h"
#include "coredb/properties.h"
#include "coredb/styles.h"

#include <cstring>
#include <fstream>

namespace {

// Fixture for tests that change the reference loader or the custom interface, settings that are
// not tied to one drawing.
class BlockStyles : public DrawingTest {
protected:
    // Puts both settings back before the base class cleans up, so that a loader or a switched-off
    // interface cannot leak into the next test.
    void TearDown() override {
        XRefSetLoader(nullptr, nullptr);
        HostSetCustomInterface(true);
        DrawingTest::TearDown();
    }
    // Makes a reference root and enters it in the blocks table under the same name. The root is
    // handed back only when asked for. The check is an EXPECT because a fatal ASSERT cannot be
    // used in a function that returns a value.
    TableEntry Reference(const char* name, const std::string& file, GraphicStruct** root = nullptr) {
        GraphicStruct* made = nullptr;
        EXPECT_NE(CreateXRef(&made, d_, file.c_str(), name), 0);
        if (root) *root = made;
        return BlocksAddBlock(BlocksFromDrawing(d_), name, made);
    }
};

// One child added by the loader for each read.
int OneChild(void*, DrawingStruct*, const char*, GraphicStruct* root, char*, int) {
    // The child is made without a drawing and joins one through the root it is added to.
    GraphicAdd(root, GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1));
    return 1;
}

// Walk callback: data points to the caller's int counter. It returns the continue code for every
// graphic, so a hit does not end the walk early.
int CountInserts(GraphicStruct* graphic, void* data) {
    if (GraphicRecKind(graphic) == GRAPHIC_KIND_INSERT) ++*static_cast<int*>(data);
    return GRAPHIC_WALK_CONTINUE;
}

TEST_F(BlockStyles, ReferencesAreFlaggedAndNamePathsAPlainBlockHasNone) {
    GraphicStruct* root = nullptr;
    Reference("Site", "site.dwg", &root);
    EXPECT_TRUE(GraphicRecFlags(root) & GRAPHIC_FLAG_XREF);
    char path[260] = "?";
    // 8 is the length of "site.dwg" without its terminator.
    EXPECT_EQ(GraphicBlockGetXRefPath(root, path, sizeof path), 8);
    EXPECT_STREQ(path, "site.dwg");
    GraphicStruct* plain = GraphicNewEx(d_, -1, GRAPHIC_KIND_BLOCK);
    BlocksAddBlock(BlocksFromDrawing(d_), "Plain", plain);
    EXPECT_FALSE(GraphicRecFlags(plain) & GRAPHIC_FLAG_XREF);
    // The buffer still holds "site.dwg" from the call above, so the empty string that follows
    // proves that a failure clears it.
    EXPECT_EQ(GraphicBlockGetXRefPath(plain, path, sizeof path), -1);
    EXPECT_STREQ(path, "");
    EXPECT_EQ(GraphicBlockGetXRefPath(nullptr, path, sizeof path), -1);
}

TEST_F(BlockStyles, TheDrawingWalkVisitsTheGraphicsOfEveryBlock) {
    TableStruct* blocks = BlocksFromDrawing(d_);
    GraphicStruct* outer = GraphicNewEx(d_, -1, GRAPHIC_KIND_BLOCK);
    GraphicStruct* inner = GraphicNewEx(d_, -1, GRAPHIC_KIND_BLOCK);
    BlocksAddBlock(blocks, "Outer", outer);
    const TableEntry innerId = BlocksAddBlock(blocks, "Inner", inner);
    // An insert of Inner inside Outer's group, nowhere in a space.
    GraphicStruct* group = GraphicNewEx(d_, -1, GRAPHIC_KIND_PLAIN);
    GraphicAdd(outer, group);
    GraphicStruct* insert = GraphicNewEx(d_, -1, GRAPHIC_KIND_INSERT);
    ASSERT_NE(InsertSetData(insert, blocks, innerId, nullptr), 0);
    GraphicAdd(group, insert);
    int inserts = 0;
    // The insert sits two levels down, in a group inside Outer, and neither block is inserted in a
    // space. It can be counted only if the walk goes through the blocks table itself, and the
    // count of 1 shows it is met just once.
    EXPECT_EQ(DrawingGraphicWalk(d_, CountInserts, 1, 0, 102, &inserts), 0);
    EXPECT_EQ(inserts, 1);
}

TEST_F(BlockStyles, SlotFiftyThreeIsRecordedWhileTheInterfaceIsOffered) {
    IHostCustomApplication* custom = AppGetCustomInterface(app_);
    ASSERT_NE(custom, nullptr);
    // Compared as a difference, so calls recorded earlier in the same run do not matter.
    const int before = HostCustomInterfaceCalls();
    EXPECT_EQ(custom->BlocksChanged(), S_OK);
    // The interface is handed out with a reference of its own, which the caller must release.
    custom->Release();
    EXPECT_EQ(HostCustomInterfaceCalls(), before + 1);
    EXPECT_EQ(AppGetCustomInterface(nullptr), nullptr);
    // Once switched off, even a valid application gets null. TearDown switches it on again.
    HostSetCustomInterface(false);
    EXPECT_EQ(AppGetCustomInterface(app_), nullptr);
}

TEST_F(BlockStyles, UniqueBlockNamesSkipThoseInUse) {
    TableStruct* blocks = BlocksFromDrawing(d_);
    char name[16] = "?";
    EXPECT_EQ(DrawingGetUniqueBlockName(d_, blocks, name, sizeof name, 0), 6);
    EXPECT_STREQ(name, "Block1");
    // A null graphic is enough here, as the entry only has to occupy the name.
    BlocksAddBlock(blocks, "Block1", nullptr);
    BlocksAddBlock(blocks, "Block2", nullptr);
    DrawingGetUniqueBlockName(d_, blocks, name, sizeof name, 0);
    EXPECT_STREQ(name, "Block3");
    // "Block3" needs 7 bytes with its terminator. With only 4 the call returns 0 and an empty
    // string, not a cut name that might already be in use.
    char small[4] = "?";
    EXPECT_EQ(DrawingGetUniqueBlockName(d_, blocks, small, sizeof small, 0), 0); // no room for it
    EXPECT_STREQ(small, "");
    EXPECT_EQ(DrawingGetUniqueBlockName(d_, nullptr, name, sizeof name, 0), 0);
}

TEST_F(BlockStyles, SettingAReferencesPathReadsTheNewFile) {
    XRefSetLoader(OneChild, nullptr);
    const std::string first = home_ + "/first.dwg", second = home_ + "/second.dwg";
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before any path is set.
    std::ofstream(first) << "x";
    std::ofstream(second) << "y";
    GraphicStruct* root = nullptr;
    Reference("Site", first, &root);
    // Two children are put in by hand while the loader adds one. A count of 1 after the change
    // therefore means the content was replaced; 3 would mean it was appended to.
    GraphicAdd(root, GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1));
    GraphicAdd(root, GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1));
    // A missing file has its own error code, while a bad block or a null path gives E_INVALIDARG.
    // The file is checked before the old content is dropped, which is why the count stays 2.
    EXPECT_EQ(DWGXRefBlockSetPath(d_, "Site", (home_ + "/gone.dwg").c_str()), HRESULT(0x80070006));
    EXPECT_EQ(GraphicCount(root), 2); // a missing file changes nothing
    EXPECT_EQ(DWGXRefBlockSetPath(d_, "Site", second.c_str()), S_OK);
    EXPECT_EQ(GraphicCount(root), 1); // the old content went, the loader read the new file
    char path[260];
    // The same root is still in use after the reload: only its children and its path changed, so
    // pointers to it stay good.
    GraphicBlockGetXRefPath(root, path, sizeof path);
    EXPECT_EQ(std::string(path), second);
    BlocksAddBlock(BlocksFromDrawing(d_), "Plain", GraphicNewEx(d_, -1, GRAPHIC_KIND_BLOCK));
    EXPECT_EQ(DWGXRefBlockSetPath(d_, "Plain", second.c_str()), HRESULT(E_INVALIDARG));
    EXPECT_EQ(DWGXRefBlockSetPath(d_, "None", second.c_str()), HRESULT(E_INVALIDARG));
    EXPECT_EQ(DWGXRefBlockSetPath(d_, "Site", nullptr), HRESULT(E_INVALIDARG));
}

// ---- brush styles ---------------------------------------------------------------------------------

TEST_F(BlockStyles, BrushKindsKeepTheFlagWordsTheReadersKnow) {
    TableStruct* brushes = BrushStyleGetHandle(d_);
    // One kind to create with, and what the two readers must give back. The kind is read as a
    // WORD, so the none kind comes out as 0xFFFF and not as a negative number.
    struct Row {
        const char* name;
        int kind;
        WORD kindRead;
        DWORD flags;
    };
    const Row rows[] = {{"Empty", BRUSH_KIND_NONE, 0xFFFF, 0},
                        {"WinCross", BRUSH_KIND_WINHATCH, 2, BRUSH_FLAG_WINHATCH},
                        {"Picture", BRUSH_KIND_BITMAP, 0, BRUSH_FLAG_BITMAP},
                        {"Plain", BRUSH_KIND_SOLID, 1, BRUSH_FLAG_SOLID},
                        {"Lines", BRUSH_KIND_HATCH, 3, BRUSH_FLAG_HATCH}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const LONG id = BrushStyleNew(brushes, row.name, row.kind);
        ASSERT_NE(id, 0);
        EXPECT_EQ(BrushStyleGetKind(brushes, id), row.kindRead);
        EXPECT_EQ(BrushStyleGetFlags(brushes, id), row.flags);
    }
    // An unknown kind is refused with id 0 and no style is made.
    EXPECT_EQ(BrushStyleNew(brushes, "Odd", 4), 0);
    EXPECT_EQ(BrushStyleGetKind(brushes, 0), 0xFFFF); // "No Fill"
    // An unknown id reads the same as a style without fill, so this value alone does not prove
    // that a style exists.
    EXPECT_EQ(BrushStyleGetKind(brushes, 999), 0xFFFF);

    // A Windows hatch takes a style 0-5; other kinds take none.
    const LONG cross = BrushStyleGetID(brushes, "WinCross");
    // -1 means that no hatch style has been set yet.
    EXPECT_EQ(BrushStyleGetHatchStyle(brushes, cross), -1);
    // For this kind the pointer argument carries the small number itself and is never an address.
    // 5 is the highest accepted; 6 is refused below and leaves the 5 in place.
    EXPECT_NE(BrushStyleSetBitmap(brushes, cross, reinterpret_cast<void*>(intptr_t{5}), 0, 0, 0, 0), 0);
    EXPECT_EQ(BrushStyleGetHatchStyle(brushes, cross), 5);
    EXPECT_EQ(BrushStyleSetBitmap(brushes, cross, reinterpret_cast<void*>(intptr_t{6}), 0, 0, 0, 0), 0);
    EXPECT_EQ(BrushStyleGetHatchStyle(brushes, cross), 5);
    EXPECT_EQ(BrushStyleSetBitmap(brushes, BrushStyleGetID(brushes, "Empty"), reinterpret_cast<void*>(intptr_t{1}),
                                  0, 0, 0, 0),
              0);
    // A bitmap style reads the file its host copy names, and the host frees the copy either way.
    const std::string bmp = home_ + "/fill.bmp";
    const unsigned char bytes[] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0,
                                   1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                   0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0};
    // Written in binary mode so that no byte is changed on the way to the file.
    std::ofstream(bmp, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    const LONG picture = BrushStyleGetID(brushes, "Picture");
    char* copy = nullptr;
    ASSERT_NE(DBAPIStrDup((home_ + "/gone.bmp").c_str(), 0, nullptr, &copy), 0);
    // The call takes over the copy even though it fails, so the test must not dispose it and makes
    // a new one for the next try.
    EXPECT_EQ(BrushStyleSetBitmap(brushes, picture, copy, 0, 0, 0, 0), 0);
    ASSERT_NE(DBAPIStrDup(bmp.c_str(), 0, nullptr, &copy), 0);
    EXPECT_NE(BrushStyleSetBitmap(brushes, picture, copy, 0, 0, 0, 0), 0);
    EXPECT_NE(static_cast<const BrushStyleData*>(TableEntryGetData(brushes, picture))->bitmap, nullptr);
}

TEST_F(BlockStyles, HostCopiesAndResizedBlocks) {
    void* block = nullptr;
    char* copy = nullptr;
    // Both out pointers receive the same address, so one dispose covers both.
    ASSERT_NE(DBAPIStrDup("hatch.bmp", 0, &block, &copy), 0);
    EXPECT_EQ(block, copy);
    EXPECT_STREQ(copy, "hatch.bmp");
    // 9 characters and the terminator make 10 bytes.
    EXPECT_EQ(DBAPIGetSize(copy), 10u);
    // Both pointers start non-null, so the nulls below show that a refused call clears them.
    void* none = &block;
    char* noCopy = copy;
    EXPECT_EQ(DBAPIStrDup(nullptr, 0, &none, &noCopy), 0);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(noCopy, nullptr);
    // Longer keeps the text; shorter keeps its first bytes; null makes a new block.
    auto* longer = static_cast<char*>(DBAPIRenewEx(block, 32));
    ASSERT_NE(longer, nullptr);
    EXPECT_STREQ(longer, "hatch.bmp");
    auto* shorter = static_cast<char*>(DBAPIRenewEx(longer, 3));
    ASSERT_NE(shorter, nullptr);
    // The three bytes left have no terminator, so the string is built with an explicit length.
    EXPECT_EQ(std::string(shorter, 3), "hat");
    DBAPIDisposeEx(shorter);
    void* fresh = DBAPIRenewEx(nullptr, 4);
    EXPECT_EQ(DBAPIGetSize(fresh), 4u);
    DBAPIDisposeEx(fresh);
}

// An empty fill and a Windows hatch are neither drawn nor exploded as a hatch.
TEST_F(RedrawTest, BrushStylesOfKindsNoneAndWindowsHatchFillNothing) {
    TableStruct* brushes = DrawingGetTableEx(d_, DRAWING_TABLE_BRUSHSTYLES);
    const COLORREF fill = RGB(0, 0, 200);
    for (int kind : {BRUSH_KIND_NONE, BRUSH_KIND_WINHATCH}) {
        SCOPED_TRACE(kind);
        const LONG id = BrushStyleNew(brushes, kind == BRUSH_KIND_NONE ? "Empty" : "WinCross", kind);
        // The outline is black and the brush colour is a blue used nowhere else, so any blue pixel
        // must come from a fill.
        GraphicStruct* square = Line({{20, 10}, {40, 10}, {40, 30}, {20, 30}}, RGB(0, 0, 0));
        // Closed, so that the outline bounds an area a fill could cover.
        GraphicRecSetClosed(square, GRAPHIC_CLOSED);
        GraphicSetBrushStyle(square, id);
        GraphicSetBrushColor(square, static_cast<LONG>(fill));
        Show(0, 0, 100, 50, 300, 100);
        ASSERT_EQ(Redraw(), 1);
        // Only inked pixels are looked at; the outline may draw, but none may have the fill
        // colour.
        for (const POINT& p : canvas_->Ink())
            ASSERT_NE(canvas_->At(p.x, p.y), fill) << p.x << ", " << p.y;
        EXPECT_EQ(BrushExplode(square, d_), nullptr);
        // Disposed before the next round, so the squares of the two kinds never meet on the
        // canvas.
        GraphicDispose(&square);
    }
}

// ---- styles ------------------------------------------------------------------------------------------

TEST_F(BlockStyles, DefaultTreesAreStylesOfTheirKindAndOneIsCurrent) {
    TableStruct* trees = DrawingGetPropertyTrees(d_);
    GraphicStruct* initial = DrawingGetDefaultTree(d_);
    char kind[64] = "?";
    // 18 is the length of "Generic Properties". A graphic that is no property tree gives -1, as
    // checked below.
    EXPECT_EQ(PropertyTreeGetKind(initial, kind, sizeof kind), 18);
    EXPECT_STREQ(kind, "Generic Properties");
    // The default tree of new text graphics joins the table as a style of its kind.
    GraphicStruct* text = DrawingGetDefaultsTree(d_, "Text Properties", 6, 0);
    // A zero cursor starts the search at the beginning of the table.
    HostPosition cursor = 0;
    const TableEntry id = TableEntryGetIDFirst(trees, &cursor, "Text Properties");
    ASSERT_NE(id, 0u);
    // The trees table is read with the same call as the blocks table: an entry's graphic is the
    // root of its tree.
    EXPECT_EQ(BlockGetGraphic(trees, id), text);
    PropertyTreeGetKind(text, kind, sizeof kind);
    EXPECT_STREQ(kind, "Text Properties");
    EXPECT_EQ(PropertyTreeGetKind(GraphicNewEx(d_, -1, GRAPHIC_KIND_PLAIN), kind, sizeof kind), -1);

    // Any tree of the table may become the current one; nothing else may.
    GraphicStruct* walls = GraphicRecParent(HostDrawingAddStyle(d_, "Walls", "Generic Properties"));
    ASSERT_NE(walls, nullptr);
    EXPECT_EQ(HostDrawingAddStyle(d_, "Walls", "Generic Properties"), nullptr);
    EXPECT_NE(DrawingInsertDefaultTree(d_, walls, 1), 0);
    EXPECT_EQ(DrawingGetDefaultTree(d_), walls);
    GraphicStruct* stranger = GraphicNewEx(d_, -1, GRAPHIC_KIND_PLAIN);
    // The stranger is not in the trees table. Its refusal must also leave Walls as the current
    // tree, not fall back to the initial one.
    EXPECT_EQ(DrawingInsertDefaultTree(d_, stranger, 1), 0);
    EXPECT_EQ(DrawingGetDefaultTree(d_), walls);
    GraphicDispose(&stranger);
    const int updates = HostDrawingDefaultTreeUpdates(d_);
    DrawingUpdateDefaultTree(d_);
    EXPECT_EQ(HostDrawingDefaultTreeUpdates(d_), updates + 1);
}

TEST_F(BlockStyles, ActiveStylesAreRecordedOncePerKind) {
    TableStruct* styles = DrawingGetPropertyStyles(d_);
    ASSERT_NE(styles, nullptr);
    // The first request for a kind adds its entry, and later requests return the same id. The
    // final count of 1 also shows that the empty kind and the null drawing added nothing.
    const TableEntry generic = PropertyStyleGetID(d_, "Generic Properties");
    ASSERT_NE(generic, 0u);
    EXPECT_EQ(PropertyStyleGetID(d_, "Generic Properties"), generic);
    EXPECT_STREQ(static_cast<const char*>(TableEntryGetData(styles, generic)), "");
    EXPECT_EQ(PropertyStyleGetID(d_, ""), 0u);
    EXPECT_EQ(PropertyStyleGetID(nullptr, "Generic Properties"), 0u);
    EXPECT_EQ(TableCount(styles), 1);
}

// ---- macros ------------------------------------------------------------------------------------------

TEST_F(BlockStyles, TheMacroTableOwnsItsPaths) {
    TableStruct* macros = DrawingGetTableEx(d_, DRAWING_TABLE_MACROS);
    ASSERT_NE(macros, nullptr);
    EXPECT_EQ(DrawingGetTableEx(d_, DRAWING_TABLE_MACROS), macros);
    EXPECT_EQ(TableGetOwner(macros), d_);
    char* path = nullptr;
    DBAPIStrDup("tools.py", 0, nullptr, &path);
    // On success the table takes over the path block, so the test does not free it.
    const TableEntry id = TableEntryNew(macros, "Tools", path, 0);
    ASSERT_NE(id, 0u);
    DBAPIStrDup("other.py", 0, nullptr, &path);
    // A refused entry leaves the path with the caller, who has to dispose it; freeing it after a
    // successful call would free the table's own block.
    EXPECT_EQ(TableEntryNew(macros, "Tools", path, 0), 0u); // a name in use
    DBAPIDisposeEx(path);
    DBAPIStrDup("more.py", 0, nullptr, &path);
    ASSERT_NE(TableEntryNew(macros, "More", path, 0), 0u);
    TableEntryDelete(macros, id, 1); // frees its path; the drawing frees the other
    // Tools is gone and the refused duplicate never counted, which leaves only More.
    EXPECT_EQ(TableCount(macros), 1);
}

} // namespace
