// Points, boxes, owning lists and polylines of the graphics model: planarity state, closing, vertex
// access and moves, and copies that own their own vertex objects.
#include "hostfixture.h"
#include "leaf1_helpers.h"
#include "model/containergr.h"
#include "model/polylinegr.h"
#include "model/rect3d.h"
#include "model/vertex3d.h"

#include <hostapp.h>

#include <memory>
#include <vector>

namespace {

using leaf1::ExpectPoint;
using leaf1::ThrowsInvalidArg;
using PolylineTest = HostTest;

// A polyline through the given points (pen-up 0).
std::unique_ptr<CPolyLine3D> MakePolyline(const std::vector<CVertex>& points, int closed = 0) {
    // The constructor stores the closed flag without adding a vertex, so the vertex count equals
    // the number of points even when closed is 1.
    auto polyline = std::make_unique<CPolyLine3D>(CBrushedPropertyGr(), closed);
    // Points go in through AddVertex, so the result already has the planarity state they lead to:
    // z values 0 and 5, for example, give 1.
    for (const CVertex& p : points)
        polyline->AddVertex(CVertex3D(p));
    return polyline;
}

TEST_F(PolylineTest, PointAndBoxCopyTheirValues) {
    // The last two arguments are the pen-up flag and the second flag. Both are nonzero here so
    // that a copy that drops them is caught.
    CVertex3D point(1, 2, 3, 1, 1);
    std::unique_ptr<CCommonGr> copy(point.Clone());
    auto* copied = dynamic_cast<CVertex3D*>(copy.get());
    ASSERT_NE(copied, nullptr);
    ExpectPoint(*copied, 1, 2, 3);
    EXPECT_EQ(copied->IsPenUp(), 1);
    EXPECT_EQ(copied->GetFlag2(), 1);
    // Points and boxes report kind 0, and a point has no properties, so code that walks a mixed
    // list has to expect a null pointer from GetProperties.
    EXPECT_EQ(copied->GetKind(), 0);
    EXPECT_EQ(copied->GetProperties(), nullptr);

    // A default object takes nothing from the point it is asked of: the origin with both flags 0,
    // not (1, 2, 3).
    std::unique_ptr<CCommonGr> fresh(point.CreateDefault());
    const auto& origin = dynamic_cast<const CVertex3D&>(*fresh);
    ExpectPoint(origin, 0, 0, 0);
    EXPECT_EQ(origin.IsPenUp(), 0);
    EXPECT_EQ(origin.GetFlag2(), 0);

    CRect3D box(CVertex(-1, -2, -3), CVertex(4, 5, 6));
    std::unique_ptr<CCommonGr> boxCopy(box.Clone());
    // Changed after cloning and before the checks, so a copy that shared its corners would show 9.
    box.SetCorner1(CVertex(9, 9, 9));
    const auto& copiedBox = dynamic_cast<const CRect3D&>(*boxCopy);
    ExpectPoint(copiedBox.GetCorner1(), -1, -2, -3);
    ExpectPoint(copiedBox.GetCorner2(), 4, 5, 6);
    EXPECT_EQ(copiedBox.GetKind(), 0);

    // Assigning an object of another class is refused.
    EXPECT_TRUE(ThrowsInvalidArg([&] { point.Assign(box); }));
}

// Add clones its argument and leaves the original to the caller, Adopt takes over the pointer
// itself, and Detach hands an object back. Mixing them up leads to a leak or a double delete.
TEST_F(PolylineTest, ContainerOwnsClonesOfWhatItIsGiven) {
    CVertex3D mine(1, 1, 1);
    CContainerGr list;
    list.Add(mine);
    ASSERT_EQ(list.GetSize(), 1);
    // The original lives on the stack, so the list must hold another object: it deletes what it
    // holds.
    EXPECT_NE(list.GetItem(0), &mine);
    mine.SetX(5);
    EXPECT_DOUBLE_EQ(static_cast<CVertex3D*>(list.GetItem(0))->GetX(), 1);

    // No clone is made here, so the list becomes the owner of this new object and nothing else may
    // delete it.
    list.Adopt(new CRect3D(CVertex(0, 0, 0), CVertex(1, 1, 1)));
    CContainerGr copy(list);
    CContainerGr assigned;
    // Gives the target an item beforehand: the size after assignment must be 2, not 3, so the old
    // content is replaced.
    assigned.Add(CVertex3D(7, 7, 7));
    assigned = list;
    for (const CContainerGr* c : {&copy, &assigned}) {
        ASSERT_EQ(c->GetSize(), 2);
        EXPECT_NE(c->GetItem(0), list.GetItem(0));
        EXPECT_TRUE(c->GetItem(1)->IsKindOf(RUNTIME_CLASS(CRect3D)));
    }
    // Empties the source while both copies still exist; the later read of the first item in copy
    // shows that it did not depend on this list.
    list.Clear();
    EXPECT_EQ(list.GetSize(), 0);
    assigned.RemoveAll(); // deletes what it owns, as Clear does (the leak check sees it)
    EXPECT_EQ(assigned.GetSize(), 0);
    EXPECT_DOUBLE_EQ(static_cast<CVertex3D*>(copy.GetItem(0))->GetX(), 1);

    // The caller owns the detached object, hence the unique_ptr. The list shrinks from two items
    // to one.
    std::unique_ptr<CCommonGr> detached(copy.Detach(1));
    EXPECT_EQ(copy.GetSize(), 1);
    EXPECT_TRUE(detached->IsKindOf(RUNTIME_CLASS(CRect3D)));

    // A null pointer is refused instead of being stored as an item. Index 1 fails below because
    // Detach left a single item.
    EXPECT_TRUE(ThrowsInvalidArg([&] { copy.Adopt(nullptr); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { copy.GetItem(1); }));
}

// State 0 means that the z values seen so far match the first one within a small tolerance, state
// 1 that they may not.
TEST_F(PolylineTest, PlanarityFollowsTheZOfTheFirstVertex) {
    struct Case {
        double thirdZ;
        int state;
    };
    // The tolerance lies between 1e-8, which still counts as in plane, and 1e-6, which does not.
    // Both signs are tried because the size of the difference counts, not its direction.
    for (const Case c : {Case{1e-8, 0}, Case{-1e-8, 0}, Case{1e-6, 1}, Case{-1e-6, 1}}) {
        auto polyline = MakePolyline({{0, 0, 0}, {1, 0, 0}});
        EXPECT_EQ(polyline->GetPlanarityState(), 0);
        polyline->AddVertex(CVertex3D(1, 1, c.thirdZ));
        EXPECT_EQ(polyline->GetPlanarityState(), c.state) << c.thirdZ;
    }
    // Once set, a later in-plane vertex does not clear it.
    auto polyline = MakePolyline({{0, 0, 2}, {1, 0, 3}, {1, 1, 2}});
    // The second vertex, z 3 against 2, sets the state; the third is back at 2 and leaves it set.
    EXPECT_EQ(polyline->GetPlanarityState(), 1);
}

// The non-const getters hand out vertices that the caller can then move, so they set the state to
// 1 in advance, even if nothing is changed afterwards.
TEST_F(PolylineTest, ChangingAccessSetsThePlanarityState) {
    auto polyline = MakePolyline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    // The const reference selects the const overload of GetVertex. Reading through the pointer
    // itself would alter the state being tested.
    const CPolyLine3D& reader = *polyline;
    ExpectPoint(reader.GetVertex(0), 0, 0, 0);
    ExpectPoint(reader.GetVertex(2), 1, 1, 0);
    EXPECT_EQ(polyline->GetPlanarityState(), 0);

    // The result is dropped on purpose: the call alone changes the state.
    polyline->GetVertex(0);
    EXPECT_EQ(polyline->GetPlanarityState(), 1);

    // One round for GetLastVertex and one for GetVertices, with Reset bringing the state back to 0
    // in between.
    for (int access = 0; access < 2; ++access) {
        polyline->Reset();
        polyline->AddVertex(CVertex3D(1, 2, 3));
        // A single vertex at z 3 is still planar, since z is compared with the first vertex and
        // not with zero.
        EXPECT_EQ(polyline->GetPlanarityState(), 0);
        if (access == 0)
            ExpectPoint(polyline->GetLastVertex(), 1, 2, 3);
        else
            EXPECT_EQ(polyline->GetVertices().GetSize(), 1);
        EXPECT_EQ(polyline->GetPlanarityState(), 1);
    }
}

TEST_F(PolylineTest, VertexIndexOutsideTheListThrows) {
    auto polyline = MakePolyline({{0, 0, 0}, {1, 0, 0}});
    const CPolyLine3D& reader = *polyline;
    // The const and the changing overload do their own lookups, so both are tried with an index
    // just past the end.
    EXPECT_TRUE(ThrowsInvalidArg([&] { reader.GetVertex(2); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { reader.GetVertex(-1); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { polyline->GetVertex(2); }));
    CPolyLine3D empty{CBrushedPropertyGr()};
    EXPECT_TRUE(ThrowsInvalidArg([&] { empty.GetLastVertex(); }));
    // The start index may equal the source's count, which moves nothing, but may not exceed it.
    // For an empty source 0 is the limit, so 1 throws.
    EXPECT_TRUE(ThrowsInvalidArg([&] { polyline->MoveVerticesFrom(empty, 1); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { polyline->MoveVerticesFrom(empty, -1); }));
}

// The first argument of SetClosed is the flag, the second asks for the ring to be closed now with
// a vertex if its ends differ.
TEST_F(PolylineTest, ClosingAppendsTheFirstVertexOnlyWhenNeeded) {
    // Three vertices ending on the first: nothing added.
    auto ring = MakePolyline({{0, 0, 0}, {1, 0, 0}, {0, 0, 0}});
    ring->SetClosed(1, 1);
    EXPECT_TRUE(ring->IsClosed());
    EXPECT_EQ(ring->GetVertexCount(), 3);
    // Closing now sets the state to 1 although each z is 0 and no vertex was added. With the
    // second argument 0, further down, it stays 0.
    EXPECT_EQ(ring->GetPlanarityState(), 1);

    // An open end: a copy of the first vertex, drawn, closes it.
    auto open = std::make_unique<CPolyLine3D>(CBrushedPropertyGr());
    // Both flags are set so that the closing vertex can be told from a plain copy: its pen-up flag
    // must be cleared to 0, its second flag kept at 1.
    open->AddVertex(CVertex3D(0, 0, 0, 1, 1)); // pen-up start
    open->AddVertex(CVertex3D(1, 0, 0));
    open->AddVertex(CVertex3D(1, 1, 0));
    open->SetClosed(1, 1);
    ASSERT_EQ(open->GetVertexCount(), 4);
    const CPolyLine3D& reader = *open;
    ExpectPoint(reader.GetVertex(3), 0, 0, 0);
    EXPECT_EQ(reader.GetVertex(3).IsPenUp(), 0);
    EXPECT_EQ(reader.GetVertex(3).GetFlag2(), 1);
    EXPECT_EQ(reader.GetVertex(0).IsPenUp(), 1);
    // The closing vertex is an object of its own. The polyline owns its vertices, so the same
    // pointer held twice would be deleted twice.
    EXPECT_NE(&reader.GetVertex(3), &reader.GetVertex(0));

    // Without the close-now flag, or when opening, no vertex is added.
    auto flagOnly = MakePolyline({{0, 0, 0}, {1, 0, 0}});
    flagOnly->SetClosed(1, 0);
    EXPECT_TRUE(flagOnly->IsClosed());
    EXPECT_EQ(flagOnly->GetVertexCount(), 2);
    EXPECT_EQ(flagOnly->GetPlanarityState(), 0);
    flagOnly->SetClosed(0, 1);
    EXPECT_FALSE(flagOnly->IsClosed());
    EXPECT_EQ(flagOnly->GetVertexCount(), 2);

    // An empty polyline only takes the flag.
    CPolyLine3D empty{CBrushedPropertyGr()};
    // There is no first vertex to copy, so even the close-now request adds nothing and the
    // planarity state stays 0.
    empty.SetClosed(1, 1);
    EXPECT_TRUE(empty.IsClosed());
    EXPECT_EQ(empty.GetVertexCount(), 0);
    EXPECT_EQ(empty.GetPlanarityState(), 0);

    // The constructor stores the flag without closing.
    auto constructed = MakePolyline({{0, 0, 0}, {1, 0, 0}}, 1);
    EXPECT_TRUE(constructed->IsClosed());
    EXPECT_EQ(constructed->GetVertexCount(), 2);
}

TEST_F(PolylineTest, ResetEmptiesOpensAndFlattens) {
    auto polyline = MakePolyline({{0, 0, 0}, {1, 0, 5}}, 1);
    // Confirms that there is something to reset: z 0 and 5 have set the state, and the helper has
    // set the closed flag.
    ASSERT_EQ(polyline->GetPlanarityState(), 1);
    polyline->Reset();
    EXPECT_TRUE(polyline->IsEmpty());
    EXPECT_FALSE(polyline->IsClosed());
    EXPECT_EQ(polyline->GetPlanarityState(), 0);
}

// Moving passes ownership of the vertex objects from one polyline to the other, from a start index
// to the end of the source.
TEST_F(PolylineTest, MoveVerticesFromTakesTheTailObjects) {
    auto source = MakePolyline({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
    const CPolyLine3D& sourceReader = *source;
    // The addresses are taken before the move, through the const reader, to be compared with the
    // target's vertices afterwards.
    const CVertex3D* moved[3] = {&sourceReader.GetVertex(2), &sourceReader.GetVertex(3),
                                 &sourceReader.GetVertex(4)};
    auto target = MakePolyline({{9, 9, 0}});
    // Starting at index 2 of five, three vertices move: the source keeps two and the target grows
    // from one to four.
    target->MoveVerticesFrom(*source, 2);
    EXPECT_EQ(source->GetVertexCount(), 2);
    ASSERT_EQ(target->GetVertexCount(), 4);
    const CPolyLine3D& reader = *target;
    for (int i = 0; i < 3; ++i) {
        // The target's own vertex stays at index 0, so the moved ones start at 1: its vertex 1 is
        // the source's former vertex 2, with x 2.
        EXPECT_EQ(&reader.GetVertex(1 + i), moved[i]) << "objects are moved, not copied";
        ExpectPoint(reader.GetVertex(1 + i), 2 + i, 0, 0);
    }
    // A move sets the state to 1 even though each z is 0 here, unlike AppendToPolyline, which
    // leaves a flat target at 0.
    EXPECT_EQ(target->GetPlanarityState(), 1);

    // From the end: nothing moves. Onto itself: nothing changes.
    target->MoveVerticesFrom(*source, 2);
    // The source has two vertices left, so start index 2 is its end and is accepted without
    // throwing.
    EXPECT_EQ(target->GetVertexCount(), 4);
    target->MoveVerticesFrom(*target, 1);
    EXPECT_EQ(target->GetVertexCount(), 4);
    source.reset(); // the moved vertices no longer belong to the source
    ExpectPoint(reader.GetVertex(3), 4, 0, 0);
}

TEST_F(PolylineTest, AppendToPolylineCopiesEveryVertex) {
    auto source = MakePolyline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    auto target = MakePolyline({{5, 5, 0}});
    // The direction is the reverse of MoveVerticesFrom: the object called is the source and the
    // argument the target, which goes from one vertex to four.
    source->AppendToPolyline(*target, 1);
    ASSERT_EQ(target->GetVertexCount(), 4);
    const CPolyLine3D& reader = *target;
    ExpectPoint(reader.GetVertex(3), 1, 1, 0);
    // The cast selects the const getter on the source. Different addresses show that new objects
    // were made and the source kept its own.
    EXPECT_NE(&reader.GetVertex(1), &static_cast<const CPolyLine3D&>(*source).GetVertex(0));
    EXPECT_EQ(target->GetPlanarityState(), 0);

    // Appending to itself must copy the three vertices present at the start, giving six. A loop
    // that followed the growing count would not end.
    source->AppendToPolyline(*source, 1);
    EXPECT_EQ(source->GetVertexCount(), 6);
}

TEST_F(PolylineTest, CopyOwnsNewVertexObjects) {
    CPropertyGr pen(5, "DASHED", 0.25, "Walls");
    CBrushedPropertyGr properties(pen, "SOLID", 0x0000FF, 2);
    // A value in the transform that can be followed: the source is later set to 20 while the copy
    // must still read 10.
    properties.GetMatrix().Set30(10.0);
    CPolyLine3D source(properties, 0);
    source.AddVertex(CVertex3D(0, 0, 0));
    source.AddVertex(CVertex3D(1, 0, 1));
    source.SetClosed(1, 0);

    std::unique_ptr<CCommonGr> clone(source.Clone());
    auto* copy = dynamic_cast<CPolyLine3D*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetRuntimeClass(), RUNTIME_CLASS(CPolyLine3D));
    EXPECT_EQ(copy->GetKind(), GRAPHIC_KIND_CUSTOM);
    EXPECT_TRUE(copy->IsClosed());
    EXPECT_EQ(copy->GetVertexCount(), 2) << "closed flag copied without closing";
    EXPECT_EQ(copy->GetPlanarityState(), 1);
    const CPolyLine3D& reader = *copy;
    EXPECT_NE(&reader.GetVertex(0), &static_cast<const CPolyLine3D&>(source).GetVertex(0));

    CPropertyGr* props = copy->GetProperties();
    // Both getters give the same object, one through a base pointer, so pen and brush cannot drift
    // apart.
    ASSERT_EQ(props, &copy->GetBrushedProperties());
    EXPECT_EQ(props->GetColor(), 5);
    EXPECT_STREQ(props->GetLineStyleName(), "DASHED");
    EXPECT_STREQ(props->GetLayerName(), "Walls");
    EXPECT_STREQ(copy->GetBrushedProperties().GetBrush().GetName(), "SOLID");
    EXPECT_EQ(copy->GetBrushedProperties().GetBrush().GetWinding(), 2);

    // Changing the source and its transform leaves the copy alone.
    source.GetVertex(1).SetX(7);
    // A matrix shared between the two property objects would turn the copy's 10 into 20.
    source.GetBrushedProperties().GetMatrix().Set30(20.0);
    ExpectPoint(reader.GetVertex(1), 1, 0, 1);
    EXPECT_DOUBLE_EQ(copy->GetBrushedProperties().GetMatrix().Get30(), 10.0);

    // Deleting the copy leaves the source's vertices intact, and the other way round.
    clone.reset();
    // From here on copy, reader and props refer to a deleted object, so only the source may be
    // used. Its x is 7 from the change above.
    ExpectPoint(static_cast<const CPolyLine3D&>(source).GetVertex(1), 7, 0, 1);

    std::unique_ptr<CCommonGr> fresh(source.CreateDefault());
    auto* blank = dynamic_cast<CPolyLine3D*>(fresh.get());
    ASSERT_NE(blank, nullptr);
    EXPECT_TRUE(blank->IsEmpty());
    EXPECT_FALSE(blank->IsClosed());
    // The source has pen 5 on layer Walls, yet the default object starts with the by-layer colour
    // on layer 0.
    EXPECT_EQ(blank->GetBrushedProperties().GetColor(), HOST_COLOR_BYLAYER);
    EXPECT_STREQ(blank->GetBrushedProperties().GetLayerName(), "0");
    EXPECT_EQ(blank->GetBrushedProperties().GetBrush().GetColor(), HOST_COLOR_PEN);
}

// The export walk fills polylines from host graphics: the points carry the host's drawn bit as the
// pen-up flag, the properties refer to the graphic without owning it.
TEST_F(PolylineTest, PolylineReadFromAHostGraphicLeavesTheGraphicToItsOwner) {
    DrawingStruct* drawing = HostDrawingNew(app_);
    GraphicStruct* root = DrawingGetModelRoot(drawing);
    GraphicStruct* graphic = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN);
    ASSERT_NE(graphic, nullptr);
    VertexStruct* v = VertexNewEx(0, 0, 0);
    // The host bit means drawn and the model flag means pen up, so they are opposites: 0 here must
    // be read back as pen-up 1.
    VertexSetFlags(v, 0); // pen up
    GraphicVertexAdd(graphic, v);
    // The same vertex is reused for the second point and disposed of later, which works because
    // the graphic keeps its own copy of what was added.
    VertexSet(v, 3, 4, 0);
    VertexSetFlags(v, VERTEX_FLAG_DRAWN | VERTEX_FLAG_SECOND);
    GraphicVertexAdd(graphic, v);
    VertexDispose(&v);
    ASSERT_TRUE(GraphicAdd(root, graphic));

    auto polyline = std::make_unique<CPolyLine3D>(CBrushedPropertyGr());
    polyline->GetBrushedProperties().SetSourceGraphic(graphic);
    // The position is the cursor of the walk: First and Next both update it, and a null vertex
    // ends the loop.
    HostPosition pos = 0;
    for (VertexStruct* hv = GraphicVertexFirst(graphic, &pos); hv; hv = GraphicVertexNext(graphic, &pos))
        polyline->AddVertex(CVertex3D(CVertex(hv)));

    std::unique_ptr<CCommonGr> copy(polyline->Clone());
    polyline.reset();
    auto& reader = static_cast<const CPolyLine3D&>(*copy);
    ASSERT_EQ(reader.GetVertexCount(), 2);
    EXPECT_EQ(reader.GetVertex(0).IsPenUp(), 1);
    EXPECT_EQ(reader.GetVertex(1).IsPenUp(), 0);
    EXPECT_EQ(reader.GetVertex(1).GetFlag2(), 1);
    ExpectPoint(reader.GetVertex(1), 3, 4, 0);
    // The copy holds the same pointer as the polyline did, not a duplicate of the graphic.
    EXPECT_EQ(reader.GetBrushedProperties().GetSourceGraphic(), graphic);
    copy.reset();
    // Both polylines are gone by now. The graphic is still in the model root with its two
    // vertices, so neither of them deleted it.
    EXPECT_EQ(GraphicCount(root), 1);
    EXPECT_EQ(GraphicVertexCount(graphic), 2);
    // Closed last, because the checks above still read the root and the graphic in this drawing.
    HostDrawingClose(&drawing);
}

} // namespace
