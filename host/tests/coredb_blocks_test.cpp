/*
 * Exercises blocks and the graphics that point at them: inserts, external-reference roots,
 * paper-space copies and attributes. The usual path is to take the blocks table of the fixture's
 * drawing, add a root graphic under a name, and hand the returned id to an insert with
 * InsertSetData. The block has to be in the table first, since an id the table lacks is refused.
 * What the insert then gives back, its matrix or its block's root, is checked against coordinates
 * worked out by hand. Matrices handed out by InsertGetMatrix belong to the caller and are disposed
 * here.
 */
#include "coredb_fixture.h"

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using BlocksTest = DrawingTest;

TEST_F(BlocksTest, InsertMatrixPlacesTheBlockBasePoint) {
    TableStruct* blocks = BlocksFromDrawing(d_);
    GraphicStruct* root = NewGraphic(GRAPHIC_KIND_BLOCK);
    TableEntry id = BlocksAddBlock(blocks, "Door", root);
    VertexStruct* base = VertexNewEx(1, 2, 0);
    ASSERT_TRUE(BlockSetBasePoint(blocks, id, base));

    // The insert scales by 2 and moves to (10, 0, 0).
    VertexStruct* s = VertexNewEx(2, 2, 2);
    VertexStruct* t = VertexNewEx(10, 0, 0);
    MatrixStruct* scale = MatrixScaleEx(nullptr, s);
    // The offset applies after the scale, so it stays 10; applied before it, it would be doubled
    // to 20. Both matrices are disposed separately.
    MatrixStruct* place = MatrixOffsetEx(scale, t);
    GraphicStruct* insert = NewGraphic(GRAPHIC_KIND_INSERT);
    ASSERT_TRUE(InsertSetData(insert, blocks, id, place));
    MatrixDispose(&place); // the insert keeps a copy
    EXPECT_EQ(InsertGetBlockID(insert), id);
    EXPECT_EQ(InsertGetBlockGraphic(insert), root);

    // The second argument names the block root whose base point is subtracted before the insert's
    // own matrix applies.
    MatrixStruct* m = InsertGetMatrix(insert, root);
    ASSERT_NE(m, nullptr);
    VertexStruct* p = VertexNewEx(1, 2, 0); // the base point lands on the insertion point
    VertexTransform(p, m);
    EXPECT_EQ(VertexGetX(p), 10);
    EXPECT_EQ(VertexGetY(p), 0);
    // (2, 2, 1) less the base (1, 2, 0) is (1, 0, 1); scaled by 2 it is (2, 0, 2), and moved by 10
    // it is (12, 0, 2).
    VertexSet(p, 2, 2, 1);
    VertexTransform(p, m);
    EXPECT_EQ(VertexGetX(p), 12);
    EXPECT_EQ(VertexGetY(p), 0);
    EXPECT_EQ(VertexGetZ(p), 2);
    MatrixDispose(&m);
    EXPECT_EQ(VertexGetX(GraphicGetReferencePoint(insert)), 10);

    // Another block's root given: its base point counts.
    TableEntry other = BlocksAddBlock(blocks, "Window", NewGraphic(GRAPHIC_KIND_BLOCK));
    // With a zero base the x translation, element (3, 0), is the plain 10. Door's base would have
    // made it 10 - 2 * 1 = 8, so the value tells which block was used.
    VertexSet(base, 0, 0, 0);
    BlockSetBasePoint(blocks, other, base);
    m = InsertGetMatrix(insert, BlockGetGraphic(blocks, other));
    EXPECT_EQ(MatrixGetElement(m, 3, 0), 10);
    MatrixDispose(&m);

    for (VertexStruct** v : {&base, &s, &t, &p})
        VertexDispose(v);
    MatrixDispose(&scale);
    GraphicDispose(&insert);
}

TEST_F(BlocksTest, InsertsWithoutBlocksAndStaleTables) {
    TableStruct* blocks = BlocksFromDrawing(d_);
    GraphicStruct* insert = NewGraphic(GRAPHIC_KIND_INSERT);
    EXPECT_EQ(InsertGetMatrix(insert), nullptr);
    EXPECT_EQ(InsertGetBlockGraphic(insert), nullptr);
    EXPECT_FALSE(InsertSetData(insert, blocks, 42, nullptr));            // no such block
    EXPECT_FALSE(InsertSetData(insert, LayerGetHandle(d_), 1, nullptr)); // no blocks table
    GraphicStruct* plain = NewGraphic(GRAPHIC_KIND_PLAIN);
    TableEntry id = BlocksAddBlock(blocks, "B", NewGraphic(GRAPHIC_KIND_BLOCK));
    EXPECT_FALSE(InsertSetData(plain, blocks, id, nullptr)); // not an insert
    EXPECT_FALSE(BlockSetBasePoint(blocks, 42, nullptr));
    // A null matrix is accepted and stands for the identity, unlike the missing block and wrong
    // graphic kind refused above.
    ASSERT_TRUE(InsertSetData(insert, blocks, id, nullptr));
    MatrixStruct* m = InsertGetMatrix(insert);
    EXPECT_TRUE(MatrixIsIdentity(m));
    MatrixDispose(&m);
    // The insert outlives its drawing: its block is gone, not dangling.
    HostDrawingClose(&d_);
    EXPECT_EQ(InsertGetBlockGraphic(insert), nullptr);
    EXPECT_EQ(InsertGetMatrix(insert), nullptr);
    // Neither graphic was added to the drawing, so closing it did not take them along and the test
    // must dispose them.
    GraphicDispose(&insert);
    GraphicDispose(&plain);
}

TEST_F(BlocksTest, ExternalReferenceBlockRoot) {
    GraphicStruct* root = nullptr;
    ASSERT_TRUE(CreateXRef(&root, d_, "C:\\plans\\site.dwg", "Site"));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(GraphicRecKind(root), GRAPHIC_KIND_BLOCK);
    EXPECT_EQ(GraphicGetDrawing(root), d_);
    char buf[64];
    // The result is the length without the terminator: 17 characters here. A graphic that is no
    // reference gives -1 instead, as the last check shows.
    EXPECT_EQ(XRefGetFileName(root, buf, sizeof buf), 17);
    EXPECT_STREQ(buf, "C:\\plans\\site.dwg");
    TableEntry id = BlocksAddBlock(BlocksFromDrawing(d_), "Site", root);
    EXPECT_EQ(BlockGetGraphic(BlocksFromDrawing(d_), id), root);

    // Starts out non-null so that the failing call is seen to clear the caller's pointer, not
    // merely leave it alone.
    GraphicStruct* none = root;
    EXPECT_FALSE(CreateXRef(&none, d_, "", "Site"));
    EXPECT_EQ(none, nullptr);
    EXPECT_FALSE(CreateXRef(&none, d_, "a.dwg", nullptr));
    EXPECT_FALSE(CreateXRef(nullptr, d_, "a.dwg", "A"));
    EXPECT_EQ(XRefGetFileName(DrawingGetModelRoot(d_), buf, sizeof buf), -1);
}

// Space mode 1 is model space and 0 is paper space. The matrix moves only the copy: its x becomes
// 1 + 5 = 6 while the source line keeps 1.
TEST_F(BlocksTest, CopyToPaperIsAFreePaperSpaceCopy) {
    GraphicStruct* line = NewGraphic(GRAPHIC_KIND_PLAIN);
    AddPoint(line, 1, 1, 0);
    GraphicAdd(DrawingGetModelRoot(d_), line);
    EXPECT_EQ(GraphicGetSpaceMode(line), 1);
    VertexStruct* off = VertexNewEx(5, 0, 0);
    MatrixStruct* m = MatrixOffsetEx(nullptr, off);
    GraphicStruct* copy = GraphicCopyToPaper(line, m, 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(GraphicGetSpaceMode(copy), 0);
    EXPECT_EQ(GraphicRecParent(copy), nullptr);
    EXPECT_EQ(GraphicGetDrawing(copy), d_);
    EXPECT_EQ(VertexGetX(GraphicVertexAt(copy, 0)), 6);
    EXPECT_EQ(VertexGetX(GraphicVertexAt(line, 0)), 1);
    // The copy comes back without a parent, so the caller has to attach it; once under the paper
    // root it is not disposed here.
    GraphicAdd(DrawingGetPaperRoot(d_), copy);
    MatrixDispose(&m);
    VertexDispose(&off);
}

} // namespace

namespace {

TEST_F(BlocksTest, ReadXRefNeedsAReferenceBlockWhoseFileExists) {
    const std::string file = home_ + "/site.dwg";
    { std::ofstream(file) << "x"; }
    TableStruct* blocks = BlocksFromDrawing(d_);
    GraphicStruct* root = nullptr;
    ASSERT_TRUE(CreateXRef(&root, d_, file.c_str(), "Site"));
    BlocksAddBlock(blocks, "Site", root);
    BlocksAddBlock(blocks, "Plain", NewGraphic(GRAPHIC_KIND_BLOCK));

    // Filled beforehand, so that the empty string after a successful read shows the message was
    // cleared.
    char message[256] = "?";
    std::string backslashed = file;
    for (char& c : backslashed)
        if (c == '/') c = '\\';
    // ReadXRef rewrites the path in place and needs a writable buffer; the terminator is added by
    // hand because the copied range does not include it.
    std::vector<char> path(backslashed.begin(), backslashed.end());
    path.push_back('\0');
    EXPECT_TRUE(ReadXRef("Site", d_, app_, path.data(), 0, 0, message, sizeof message, 37, 0, 0));
    EXPECT_EQ(std::string(path.data()), file); // rewritten with "/" separators
    EXPECT_STREQ(message, "");

    char missing[] = "/no/such/site.dwg";
    EXPECT_FALSE(ReadXRef("Site", d_, app_, missing, 0, 0, message, sizeof message, 37, 0, 0));
    EXPECT_STRNE(message, "");
    // This block exists and the file exists too, so the refusal comes only from the block not
    // being a reference.
    EXPECT_FALSE(ReadXRef("Plain", d_, app_, path.data(), 0, 0, message, sizeof message, 37, 0, 0));
    EXPECT_FALSE(ReadXRef("None", d_, app_, path.data(), 0, 0, message, 4, 37, 0, 0));
    EXPECT_EQ(std::strlen(message), 3u); // the message fits its buffer
}

TEST_F(BlocksTest, AttributeInsertCopiesADefinitionIntoTheInsert) {
    TableStruct* blocks = BlocksFromDrawing(d_);
    GraphicStruct* root = NewGraphic(GRAPHIC_KIND_BLOCK);
    TableEntry id = BlocksAddBlock(blocks, "Tag", root);
    VertexStruct* base = VertexNewEx(1, 0, 0);
    BlockSetBasePoint(blocks, id, base);
    VertexDispose(&base);
    GraphicStruct* def = NewGraphic(GRAPHIC_KIND_TEXT);
    AddPoint(def, 3, 4, 0);
    // The definition bit marks the template. The attribute made from it drops that bit and keeps
    // the rest, hence 0x2 below.
    const WORD flags = TEXT_ATTRIBUTE_DEFINITION | 0x2;
    ASSERT_TRUE(GraphicTextSetAttribute(def, &flags, "NUMBER", "Which number?"));
    GraphicSetInfoString(def, "42");
    GraphicAdd(root, def);

    VertexStruct* at = VertexNewEx(10, 20, 0);
    MatrixStruct* place = MatrixOffsetEx(nullptr, at);
    VertexDispose(&at);
    GraphicStruct* insert = NewGraphic(GRAPHIC_KIND_INSERT);
    InsertSetData(insert, blocks, id, place);
    MatrixDispose(&place);
    // The definition lives under the block root and the insert in model space; the new attribute
    // becomes a child of the insert, not of the block.
    GraphicAdd(DrawingGetModelRoot(d_), insert);

    GraphicStruct* attribute = AttributeInsert_w(insert, def, 0);
    ASSERT_NE(attribute, nullptr);
    EXPECT_EQ(GraphicRecParent(attribute), insert);
    EXPECT_EQ(GraphicRecTextRecord(attribute)->attributeFlags, 0x2);
    char text[32];
    GraphicTextGetAttributeTag(attribute, text, sizeof text);
    EXPECT_STREQ(text, "NUMBER");
    // The tag and the text are carried over, but the prompt is not: its length is 0.
    EXPECT_EQ(GraphicTextGetAttributePrompt(attribute, text, sizeof text), 0);
    GraphicGetInfoString(attribute, text, sizeof text);
    EXPECT_STREQ(text, "42");
    const VertexStruct* p = GraphicVertexAt(attribute, 0); // (3, 4) - base + (10, 20)
    // x is 3 - 1 + 10 = 12 and y is 4 - 0 + 20 = 24, so the attribute lands where the insert shows
    // the definition.
    EXPECT_EQ(VertexGetX(p), 12);
    EXPECT_EQ(VertexGetY(p), 24);
    EXPECT_EQ(GraphicRecTextRecord(def)->attributeFlags, flags); // the definition is untouched

    EXPECT_EQ(AttributeInsert_w(insert, root, 0), nullptr);                 // no attribute
    EXPECT_EQ(AttributeInsert_w(DrawingGetModelRoot(d_), def, 0), nullptr); // no insert
    // Only the first call added a child; the two refused calls left nothing behind.
    EXPECT_EQ(GraphicCount(insert, 0, GRAPHIC_CHILD_ALL), 1);
}

} // namespace
