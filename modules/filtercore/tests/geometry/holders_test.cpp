/*
 * Exercises the holder classes for facets, viewports and extents by reading the host structures
 * behind them with raw host calls, so the checks do not depend on getters of the holders. The copy
 * tests follow one path: build a source, copy it by constructor and by assignment, compare handles
 * to show that each copy has a structure of its own, then destroy the source and read the copies.
 * Handles from GetHandle stay with their holder, while graphics made with GraphicNewEx are
 * disposed by the test that made them.
 */
#include "geometry/holders.h"

#include "hostfixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The host's corner list ends with FACET_INDEX_END instead of carrying a count here, so the length
// of the result is checked along with its values: a facet set with four corners must give exactly
// four entries.
std::vector<LONG> Corners(const FacetStruct* facet) {
    std::vector<LONG> corners;
    for (int i = 0; FacetGetIndexVertex(facet, i) != FACET_INDEX_END; ++i)
        corners.push_back(FacetGetIndexVertex(facet, i));
    return corners;
}

class GeometryHolders : public HostTest {};

TEST_F(GeometryHolders, FacetCopiesAreIndependent) {
    auto source = std::make_unique<CHFacet>();
    ASSERT_FALSE(source->IsEmpty());
    const int corners[] = {0, 1, 2, 3};
    ASSERT_TRUE(FacetSet(source->GetHandle(), corners, 4));

    CHFacet copy(*source);
    CHFacet assigned;
    assigned = *source;
    EXPECT_NE(copy.GetHandle(), source->GetHandle());
    EXPECT_NE(assigned.GetHandle(), source->GetHandle());
    source.reset(); // the copies outlive the source
    EXPECT_EQ(Corners(copy.GetHandle()), (std::vector<LONG>{0, 1, 2, 3}));
    EXPECT_EQ(Corners(assigned.GetHandle()), (std::vector<LONG>{0, 1, 2, 3}));

    // Copying from the held facet itself, then from nothing.
    assigned = assigned.GetHandle();
    // The facet just assigned was the one the holder itself held. An assignment that disposed the
    // old facet before copying would have read freed memory, so the corners must still be
    // complete.
    EXPECT_EQ(Corners(assigned.GetHandle()), (std::vector<LONG>{0, 1, 2, 3}));
    // The cast gives the null a facet pointer type, so the same raw pointer assignment is used as
    // just before.
    assigned = static_cast<const FacetStruct*>(nullptr);
    EXPECT_TRUE(assigned.IsEmpty());
    const CHFacet fromEmpty(assigned);
    EXPECT_TRUE(fromEmpty.IsEmpty());
}

TEST_F(GeometryHolders, LinkedFacetIsForgottenNotDisposed) {
    GraphicStruct* surface = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_SURFACE);
    ASSERT_NE(surface, nullptr);
    {
        CHFacet facet;
        // Adding links the very facet of the holder instead of a copy, as the equal handles show.
        // From here on the holder and the surface refer to one facet, and corners set through
        // either handle are seen by both.
        FacetStruct* linked = SurfaceFacetAdd(surface, facet.GetHandle());
        ASSERT_EQ(linked, facet.GetHandle());
        const int corners[] = {2, 1, 0};
        FacetSet(linked, corners, 3);
        // The link must exist before Dispose is called, since the case under test is a holder
        // letting go of a facet that a surface owns.
        ASSERT_NE(FacetRecLinked(facet.GetHandle()), 0u);
        facet.Dispose();
        EXPECT_TRUE(facet.IsEmpty());
    } // the holder's destructor has nothing left to dispose
    EXPECT_EQ(SurfaceFacetCount(surface), 1);
    HostPosition pos = 0;
    EXPECT_EQ(Corners(SurfaceFacetFirst(surface, &pos)), (std::vector<LONG>{2, 1, 0}));

    // A holder that still holds a linked facet when it goes also leaves it to the surface.
    {
        CHFacet facet;
        SurfaceFacetAdd(surface, facet.GetHandle());
    }
    EXPECT_EQ(SurfaceFacetCount(surface), 2);
    // The surface goes last and takes both facets with it. Had a holder disposed one of them, it
    // would be freed twice here.
    GraphicDispose(&surface);
}

TEST_F(GeometryHolders, ViewportFromMatrixAndExtents) {
    CHMatrix matrix;
    // The rotation puts sines of opposite sign on either side of the diagonal, so the element
    // comparison below also notices a transposed copy.
    matrix.RotateX(0.5, CHVertex(0, 0, 0));
    matrix.Translate(CHVertex(1, 2, 3));

    const CHViewport model(matrix, 0, 0, 0, 10, 20, 0, 1);
    ViewportStruct* v = model.GetHandle();
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(ViewportIsModelSpace(v));
    EXPECT_FALSE(ViewportIsPaperSpace(v));
    ASSERT_NE(ViewportGetMatrix(v), nullptr);
    EXPECT_NE(ViewportGetMatrix(v), matrix.GetHandle()); // a copy of its own
    // The index splits into row i / 4 and column i % 4: 14 is row 3, column 2, the z translation
    // of 3.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(MatrixGetElement(ViewportGetMatrix(v), i / 4, i % 4), matrix.GetElement(i / 4, i % 4));
    EXPECT_NE(ViewportGetCamera(v), nullptr);
    ExtentsStruct* e = ViewportGetExtents(v);
    EXPECT_EQ(ExtentsGetX2(e), 10.0);
    EXPECT_EQ(ExtentsGetY2(e), 20.0);

    // An empty matrix gives a viewport with neither matrix nor camera. The camera depends on the
    // matrix and not on the space, since the paper space viewports of the next test do have one.
    const CHViewport paper(CHMatrix(), -1, -2, 0, 1, 2, 0, 0);
    EXPECT_FALSE(ViewportIsModelSpace(paper.GetHandle()));
    EXPECT_TRUE(ViewportIsPaperSpace(paper.GetHandle()));
    EXPECT_EQ(ViewportGetMatrix(paper.GetHandle()), nullptr);
    EXPECT_EQ(ViewportGetCamera(paper.GetHandle()), nullptr);
    EXPECT_EQ(ExtentsGetX1(ViewportGetExtents(paper.GetHandle())), -1.0);
}

TEST_F(GeometryHolders, ViewportCopiesAreIndependent) {
    CHMatrix matrix;
    matrix.Translate(CHVertex(5, 0, 0));
    auto source = std::make_unique<CHViewport>(matrix, 1, 2, 3, 4, 5, 6, 0);
    ViewportStruct* s = source->GetHandle();

    CHViewport copy(*source);
    CHViewport fromRaw(s);
    CHViewport assigned;
    ViewportStruct* assignedHandle = assigned.GetHandle();
    assigned = *source;
    EXPECT_EQ(assigned.GetHandle(), assignedHandle); // copied into the existing viewport

    // The list holds addresses because a list of the holders themselves would make and test
    // further copies.
    for (const CHViewport* c : {&copy, &fromRaw, &assigned}) {
        ViewportStruct* v = c->GetHandle();
        EXPECT_NE(v, s);
        EXPECT_EQ(ViewportGetSpaceMode(v), ViewportGetSpaceMode(s));
        EXPECT_NE(ViewportGetMatrix(v), ViewportGetMatrix(s));
        EXPECT_NE(ViewportGetCamera(v), ViewportGetCamera(s));
        // A null camera would pass the inequality above, so its presence is checked separately.
        EXPECT_NE(ViewportGetCamera(v), nullptr);
    }
    source.reset(); // the copies outlive the source
    for (const CHViewport* c : {&copy, &fromRaw, &assigned}) {
        ViewportStruct* v = c->GetHandle();
        EXPECT_TRUE(ViewportIsPaperSpace(v));
        EXPECT_EQ(MatrixGetElement(ViewportGetMatrix(v), 3, 0), 5.0);
        EXPECT_EQ(ExtentsGetZ1(ViewportGetExtents(v)), 3.0);
        EXPECT_EQ(ExtentsGetZ2(ViewportGetExtents(v)), 6.0);
    }

    // Copying a viewport without matrix and camera removes them from the target.
    const CHViewport bare;
    copy = bare;
    EXPECT_EQ(ViewportGetMatrix(copy.GetHandle()), nullptr);
    EXPECT_EQ(ViewportGetCamera(copy.GetHandle()), nullptr);
    const CHViewport& self = copy;
    copy = self;

    copy.Dispose();
    EXPECT_EQ(copy.GetHandle(), nullptr);
    // Disposing an empty holder must do nothing.
    copy.Dispose();
    copy = bare; // an empty holder receives a new viewport
    EXPECT_NE(copy.GetHandle(), nullptr);
}

TEST_F(GeometryHolders, ExtentsFromCornersAndGraphic) {
    // The corners come in the wrong order on purpose of the check: each coordinate is sorted by
    // itself, so x runs from -1 to 3 and z from -3 to 5. Dirty is 0 once the extents hold points.
    const CHExtents box(CVertex(3, 4, 5), CVertex(-1, -2, -3));
    ExtentsStruct* e = box.GetHandle();
    EXPECT_EQ(ExtentsGetDirty(e), 0);
    EXPECT_EQ(ExtentsGetX1(e), -1.0);
    EXPECT_EQ(ExtentsGetZ2(e), 5.0);

    GraphicStruct* line = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN);
    GraphicVertexAdd(line, CHVertex(1, 2, 0).GetHandle());
    GraphicVertexAdd(line, CHVertex(7, -3, 4).GetHandle());
    const CHExtents fromGraphic = CHExtents::FromGraphic(line);
    ASSERT_NE(fromGraphic.GetHandle(), nullptr);
    EXPECT_EQ(ExtentsGetDirty(fromGraphic.GetHandle()), 0);
    EXPECT_EQ(ExtentsGetX1(fromGraphic.GetHandle()), 1.0);
    EXPECT_EQ(ExtentsGetY1(fromGraphic.GetHandle()), -3.0);
    EXPECT_EQ(ExtentsGetX2(fromGraphic.GetHandle()), 7.0);
    EXPECT_EQ(ExtentsGetZ2(fromGraphic.GetHandle()), 4.0);

    CHExtents copy(fromGraphic);
    EXPECT_NE(copy.GetHandle(), fromGraphic.GetHandle());
    copy.GetExactExtents(nullptr); // nothing adds a point: new, empty extents
    EXPECT_NE(ExtentsGetDirty(copy.GetHandle()), 0);
    EXPECT_EQ(ExtentsGetDirty(fromGraphic.GetHandle()), 0);
    GraphicDispose(&line);

    CHExtents later;
    EXPECT_EQ(later.GetHandle(), nullptr);
    later.Create();
    EXPECT_NE(ExtentsGetDirty(later.GetHandle()), 0);
    later = box;
    EXPECT_EQ(ExtentsGetY2(later.GetHandle()), 4.0);
    later = CHExtents();
    EXPECT_EQ(later.GetHandle(), nullptr);
    later.Dispose();
}

} // namespace
