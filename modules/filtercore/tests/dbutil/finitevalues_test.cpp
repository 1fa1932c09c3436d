/*
 * Checks the search for infinite or NaN values in graphics and the extents that leave such
 * graphics out. The first test spoils one value at a time and compares the words that name it. The
 * second changes vertices behind the back of a scope to show which answers are remembered. The
 * third builds each tree clean and spoilt and holds the finite extents of the spoilt one against
 * the host's extents of the clean one. The fixture's helpers build the graphics, and each test
 * disposes of the topmost ones itself.
 */
#include "dbutil/finitevalues.h"

#include "hostfixture.h"

#include <coredb/arcs.h>
#include <coredb/blocks.h>
#include <coredb/surfaces.h>
#include <coredb/text.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class FiniteValuesTest : public DrawingTest {
protected:
    // With a parent the new graphic joins that parent's tree, and the tests then dispose of the
    // root alone. Without one the caller has to dispose of it.
    GraphicStruct* New(int kind, GraphicStruct* parent = nullptr) {
        GraphicStruct* g = GraphicNewEx(nullptr, -1, kind, 0, 1);
        if (parent) GraphicAdd(parent, g);
        return g;
    }
    // Releases its temporary vertex right after adding it, so callers have nothing to clean up.
    static void Point(GraphicStruct* g, double x, double y, double z) {
        VertexStruct* v = VertexNewEx(x, y, z);
        GraphicVertexAdd(g, v);
        VertexDispose(&v);
    }
    // A line from (x, 0, 0) to (x + 1, 1, 1).
    GraphicStruct* Line(double x, GraphicStruct* parent = nullptr) {
        GraphicStruct* g = New(GRAPHIC_KIND_PLAIN, parent);
        Point(g, x, 0, 0);
        Point(g, x + 1, 1, 1);
        return g;
    }
    // Turns extents into text so that two boxes compare in one expectation and a mismatch prints
    // both. %g gives six significant digits, and extents that hold nothing become "empty" rather
    // than numbers.
    static std::string Box(const ExtentsStruct* e) {
        if (!ExtentsValid(e)) return "empty";
        char text[160];
        std::snprintf(text, sizeof text, "%g,%g,%g %g,%g,%g", ExtentsGetX1(e), ExtentsGetY1(e), ExtentsGetZ1(e),
                      ExtentsGetX2(e), ExtentsGetY2(e), ExtentsGetZ2(e));
        return text;
    }
};

TEST_F(FiniteValuesTest, WhatOfAGraphicIsNotFinite) {
    struct Case {
        const char* what; // null: every value finite
        std::function<GraphicStruct*()> make;
    };
    // The lambdas capture the fixture by reference and build nothing until the loop calls them, so
    // each graphic is made, examined and disposed of within its own turn.
    const Case cases[] = {
        {nullptr, [&] { return Line(0); }},
        {"a vertex", [&] {
             GraphicStruct* g = Line(0);
             Point(g, 2, kNaN, 0);
             return g;
         }},
        {"its matrix", [&] {
             GraphicStruct* g = Line(0);
             MatrixStruct* m = MatrixNewEx();
             MatrixSetElement(m, 3, 2, -kInf);
             GraphicSetMatrix(g, m);
             MatrixDispose(&m);
             return g;
         }},
        {"its pen", [&] {
             GraphicStruct* g = Line(0);
             GraphicSetPenScale(g, kInf);
             return g;
         }},
        {"its brush", [&] {
             GraphicStruct* g = Line(0);
             GraphicSetBrushAngle(g, kNaN);
             return g;
         }},
        {"its thickness", [&] {
             GraphicStruct* g = Line(0);
             GraphicSetThickness(g, -kInf);
             return g;
         }},
        {"a normal", [&] {
             GraphicStruct* g = New(GRAPHIC_KIND_SURFACE);
             VertexStruct* n = VertexNewEx(kNaN, 0, 1);
             SurfaceNormalAdd(g, n);
             VertexDispose(&n);
             return g;
         }},
        {"its text size or angle", [&] {
             GraphicStruct* g = New(GRAPHIC_KIND_TEXT);
             TextSetVWHAEx(g, nullptr, 0, 2.5, 0, "A", 0);
             // The text is set up with finite values first, so the slant alone is at fault. It is
             // reported in the same words as a size.
             GraphicSetTextGlyphSlant(g, kInf);
             return g;
         }},
        {"its placement", [&] {
             TableStruct* blocks = DrawingGetTableEx(drawing_, DRAWING_TABLE_BLOCKS);
             // The block is empty and finite, which leaves the insert's matrix as the only cause.
             // That matrix is reported as the placement, apart from the graphic's own matrix set
             // in the case above.
             const TableEntry block = BlocksAddBlock(blocks, "B", New(GRAPHIC_KIND_BLOCK));
             GraphicStruct* g = New(GRAPHIC_KIND_INSERT);
             MatrixStruct* m = MatrixNewEx();
             MatrixSetElement(m, 0, 0, kNaN);
             InsertSetData(g, blocks, block, m);
             MatrixDispose(&m);
             return g;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what ? c.what : "finite");
        GraphicStruct* g = c.make();
        const char* what = NonFiniteValueOf(g);
        // Null means nothing was found, and a std::string cannot be made from null, so both sides
        // replace it with "finite".
        EXPECT_EQ(std::string(what ? what : "finite"), c.what ? c.what : "finite");
        GraphicDispose(&g);
    }
    // No graphic at all gives the same answer as a finite one.
    EXPECT_EQ(NonFiniteValueOf(nullptr), nullptr);
}

TEST_F(FiniteValuesTest, AScopeRemembersOnlyTheLargeGraphicsOfItsRoots) {
    // Large graphics (a thousand vertices), one in the root's tree and one free, spoilt after they
    // were found finite: within the scope the tree's graphic is answered from memory, the free one
    // (an export's own, which may be another graphic at the same place next time) is looked at again;
    // after the scope, both are looked at.
    GraphicStruct* root = New(GRAPHIC_KIND_GROUP);
    // Sits two levels below the root, so the scope has to cover the whole tree and not just the
    // root's direct members.
    GraphicStruct* held = New(GRAPHIC_KIND_PLAIN, New(GRAPHIC_KIND_GROUP, root));
    GraphicStruct* free = New(GRAPHIC_KIND_PLAIN);
    for (int i = 0; i < 1000; ++i) {
        Point(held, i, 0, 0);
        Point(free, i, 0, 0);
    }
    {
        // A null among the roots is accepted.
        CFiniteValuesScope scope({root, nullptr});
        // Opened inside the first scope with the free graphic as its root, yet the free graphic is
        // still expected to be looked at again below. A nested scope therefore does not widen what
        // the outer one remembers.
        CFiniteValuesScope nested({free});
        // These first calls find both graphics finite; the remembered answer for the held one
        // dates from here.
        EXPECT_EQ(NonFiniteValueOf(held), nullptr);
        EXPECT_EQ(NonFiniteValueOf(free), nullptr);
        VertexSet(GraphicVertexAt(held, 500), kNaN, 0, 0);
        VertexSet(GraphicVertexAt(free, 500), kNaN, 0, 0);
        // The answer is out of date on purpose. Code that changes a large graphic under a scope's
        // roots cannot rely on this result until the scope has ended.
        EXPECT_EQ(NonFiniteValueOf(held), nullptr);
        EXPECT_STREQ(NonFiniteValueOf(free), "a vertex");
    }
    EXPECT_STREQ(NonFiniteValueOf(held), "a vertex");
    GraphicDispose(&root);
    GraphicDispose(&free);
}

TEST_F(FiniteValuesTest, ExtentsAreTheHostsWithoutTheGraphicsLeftOut) {
    // Each tree is built twice, with and without what spoils it: the finite extents of the first are
    // the host's extents of the second, exactly.
    struct Case {
        const char* name;
        std::function<GraphicStruct*(bool spoil)> build;
    };
    const Case cases[] = {
        {"a spoilt member of a turned group", [&](bool spoil) {
             GraphicStruct* group = New(GRAPHIC_KIND_GROUP);
             MatrixStruct* turn = MatrixRotateZEx(nullptr, 0.5);
             GraphicSetMatrix(group, turn);
             MatrixDispose(&turn);
             Line(0, group);
             GraphicStruct* inner = New(GRAPHIC_KIND_GROUP, group);
             Line(3, inner);
             // The line's own vertices at x = -50 and -49 are finite and only the added third one
             // is not. Leaving out just that vertex would still stretch the box to -50, so the
             // test demands that the whole graphic goes.
             if (spoil) Point(Line(-50, inner), kInf, 0, 0);
             return group;
         }},
        {"an arc with a spoilt child", [&](bool spoil) {
             GraphicStruct* group = New(GRAPHIC_KIND_GROUP);
             GraphicStruct* arc = New(GRAPHIC_KIND_ARC, group);
             ArcSetXYRRSERot(arc, 1, 2, 0, 3, 1, 0.2, 2.5, 0.7);
             MatrixStruct* tilt = MatrixRotateXEx(nullptr, 0.4);
             GraphicSetMatrix(arc, tilt);
             MatrixDispose(&tilt);
             // Here the spoilt line hangs below an arc that is itself finite: the child drops out,
             // and the arc must still be measured as the host does it, through its tilt.
             if (spoil) Point(Line(-50, arc), 0, kNaN, 0);
             return group;
         }},
        {"a spoilt graphic in an inserted block", [&](bool spoil) {
             TableStruct* blocks = DrawingGetTableEx(drawing_, DRAWING_TABLE_BLOCKS);
             GraphicStruct* root = New(GRAPHIC_KIND_BLOCK);
             Line(5, root);
             if (spoil) Point(Line(-50, root), 0, 0, -kInf);
             // Both builds put their block into the same drawing, so each needs a name of its own.
             const TableEntry block = BlocksAddBlock(blocks, spoil ? "spoilt" : "clean", root);
             GraphicStruct* group = New(GRAPHIC_KIND_GROUP);
             GraphicStruct* insert = New(GRAPHIC_KIND_INSERT, group);
             VertexStruct* offset = VertexNewEx(10, 0, 0);
             MatrixStruct* place = MatrixOffsetEx(nullptr, offset);
             // The offset moves the good line from x = 5..6 to 15..16.
             InsertSetData(insert, blocks, block, place);
             MatrixDispose(&place);
             VertexDispose(&offset);
             return group;
         }},
        {"blocks inserted twice in one another, thirty deep, a spoilt line in the last", [&](bool spoil) {
             // 2^30 lines spelled out: measured block by block, each once.
             TableStruct* blocks = DrawingGetTableEx(drawing_, DRAWING_TABLE_BLOCKS);
             // Keeps counting across both builds so that no block name repeats: on a first run the
             // clean tree takes Doubled0 to Doubled30 and the spoilt one Doubled31 to Doubled61.
             static int made = 0;
             TableEntry inner = 0;
             // Works from the innermost block outwards, since each level inserts the entry made
             // just before it. Level 0 holds the line at x = 0..1, and every further level places
             // two copies at offsets 0 and 1, which adds 1 to the width. Level 30 thus spans x =
             // 0..31 with only 60 inserts in 31 blocks, but walking each path separately would
             // take 2^30 visits.
             for (int level = 0; level <= 30; ++level) {
                 GraphicStruct* root = New(GRAPHIC_KIND_BLOCK);
                 if (level == 0) Line(0, root);
                 // If it were counted, this line at x = 7..8 would push the far side from 31 to
                 // 38.
                 if (level == 0 && spoil) Point(Line(7, root), kNaN, 0, 0);
                 for (int copy = 0; level > 0 && copy < 2; ++copy) {
                     VertexStruct* offset = VertexNewEx(copy, 0, 0);
                     MatrixStruct* place = MatrixOffsetEx(nullptr, offset);
                     InsertSetData(New(GRAPHIC_KIND_INSERT, root), blocks, inner, place);
                     MatrixDispose(&place);
                     VertexDispose(&offset);
                 }
                 inner = BlocksAddBlock(blocks, ("Doubled" + std::to_string(made++)).c_str(), root);
             }
             GraphicStruct* group = New(GRAPHIC_KIND_GROUP);
             InsertSetData(New(GRAPHIC_KIND_INSERT, group), blocks, inner, nullptr);
             return group;
         }},
        {"a group whose own outline is hidden", [&](bool spoil) {
             // The parent is itself a line, at x = 100..101, so a difference in how its hidden
             // outline is treated would show plainly in the box.
             GraphicStruct* group = Line(100);
             GraphicRecSetFlags(group, GraphicRecFlags(group) | GRAPHIC_FLAG_OUTLINE_HIDDEN);
             Line(0, group);
             if (spoil) Point(Line(-50, group), kNaN, kNaN, kNaN);
             return group;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GraphicStruct* clean = c.build(false);
        GraphicStruct* spoilt = c.build(true);
        ExtentsStruct* expected = ExtentsNewEx();
        ExtentsStruct* finite = ExtentsNewEx();
        // Stops if the host finds no extents, as two boxes reading "empty" would match without
        // proving anything.
        ASSERT_TRUE(GraphicGetExactExtents(clean, expected));
        EXPECT_EQ(GetFiniteExtents(spoilt, finite), 1);
        EXPECT_EQ(Box(finite), Box(expected));
        // Through a matrix too.
        MatrixStruct* scale = MatrixNewEx();
        // Stretches y alone, so a matrix that was ignored or applied to the wrong axis changes the
        // text.
        MatrixSetElement(scale, 1, 1, 3);
        GraphicGetExactExtents(clean, expected, scale);
        GetFiniteExtents(spoilt, finite, scale);
        EXPECT_EQ(Box(finite), Box(expected));
        MatrixDispose(&scale);
        ExtentsDispose(&expected);
        ExtentsDispose(&finite);
        GraphicDispose(&clean);
        GraphicDispose(&spoilt);
    }
    // A graphic that is spoilt itself has no extents.
    ExtentsStruct* e = ExtentsNewEx();
    GraphicStruct* line = Line(0);
    Point(line, kInf, 0, 0);
    // Two of the three vertices are finite, but the graphic is dropped as a whole. With nothing
    // left to measure the result is 0 and the extents stay empty.
    EXPECT_EQ(GetFiniteExtents(line, e), 0);
    EXPECT_EQ(Box(e), "empty");
    GraphicDispose(&line);
    ExtentsDispose(&e);
}

} // namespace
