// Lists, groups, blocks, external references and inserts: their defaults and copies.
#include "dbutil/linetype.h"
#include "hostfixture.h"
#include "model/arraygr.h"
#include "model/blockgr.h"
#include "model/insertgr.h"
#include "model/textgr.h"

#include <memory>

namespace {

class CompositeTest : public HostTest {};

// Each value differs from a default pen, so the tests can tell a copied pen from a fresh one, and
// a pen that was ignored from one that was kept.
CPropertyGr RedPen() {
    return CPropertyGr(RGB(255, 0, 0), "DASHED", 0.5, "Walls");
}

TEST_F(CompositeTest, GroupCopiesOwnTheirChildren) {
    auto group = std::make_unique<CGroup3D>(RedPen());
    EXPECT_EQ(group->GetKind(), GRAPHIC_KIND_GROUP);
    EXPECT_EQ(group->GetGroupKind(), 0);
    group->SetGroupKind(4);
    group->GetChildren().Add(CVertex3D(1, 2, 3));
    // A group inside the group checks that children are cloned as their real class.
    group->GetChildren().Add(CGroup3D(CPropertyGr()));

    std::unique_ptr<CCommonGr> copy(group->Clone());
    auto* g = dynamic_cast<CGroup3D*>(copy.get());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetGroupKind(), 4);
    EXPECT_EQ(g->GetProperties()->GetColor(), RGB(255, 0, 0));
    EXPECT_EQ(g->GetProperties()->GetLayerName(), "Walls");
    ASSERT_EQ(g->GetChildren().GetSize(), 2);
    EXPECT_NE(g->GetChildren().GetItem(0), group->GetChildren().GetItem(0));
    EXPECT_TRUE(g->GetChildren().GetItem(1)->IsKindOf(RUNTIME_CLASS(CGroup3D)));

    // Deletes the source with its children first, so the point read next has to belong to the
    // copy.
    group.reset();
    auto* point = dynamic_cast<CVertex3D*>(g->GetChildren().GetItem(0));
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->GetZ(), 3.0);

    // A plain list has neither kind nor properties; its copy replaces what the target held.
    CArrayGr list, other;
    list.GetChildren().Add(CVertex3D(7, 0, 0));
    other.GetChildren().Add(CVertex3D(8, 0, 0));
    other.GetChildren().Add(CVertex3D(9, 0, 0));
    // The target held two points and must end with the one at x 7. Appending would leave three.
    other.Assign(list);
    EXPECT_EQ(other.GetKind(), 0);
    EXPECT_EQ(other.GetProperties(), nullptr);
    ASSERT_EQ(other.GetChildren().GetSize(), 1);
    EXPECT_EQ(dynamic_cast<CVertex3D*>(other.GetChildren().GetItem(0))->GetX(), 7.0);
    // Self-assignment has to keep the child; emptying the target before reading the source would
    // lose it.
    other.Assign(other);
    EXPECT_EQ(other.GetChildren().GetSize(), 1);
}

TEST_F(CompositeTest, BlocksCarryByBlockPropertiesOfTheirOwn) {
    InitLineTypeNames(nullptr); // the host's by-block line-style name
    // Guards the comparison further down: if this name were empty, a line style that was never set
    // would match it too.
    ASSERT_STRNE(GetByBlockLineStyleName(), "");
    CBrushedPropertyGr pen(RedPen(), "Solid Fill", RGB(0, 0, 255));
    CBlock3D block(pen);
    EXPECT_EQ(block.GetKind(), GRAPHIC_KIND_BLOCK);
    // A block returns null here even though it was built with a pen. Its properties are reached
    // through GetBlockProperties.
    EXPECT_EQ(block.GetProperties(), nullptr);
    CBrushedPropertyGr* own = block.GetBlockProperties();
    ASSERT_NE(own, nullptr);
    // Colour and line style of the given pen are replaced by the by-block values, while its layer
    // and brush are kept.
    EXPECT_EQ(own->GetColor(), HOST_COLOR_BYBLOCK);
    EXPECT_EQ(own->GetLineStyleName(), GetByBlockLineStyleName());
    EXPECT_EQ(own->GetLayerName(), "Walls");
    EXPECT_EQ(own->GetBrush().GetColor(), RGB(0, 0, 255));

    block.SetName("Door");
    block.SetExtents(CRect3D(CVertex(0, 0, 0), CVertex(1, 2, 0)));
    block.SetBasePoint(CVertex(0.5, 0, 0));
    std::unique_ptr<CCommonGr> copy(block.Clone());
    auto* b = dynamic_cast<CBlock3D*>(copy.get());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetName(), "Door");
    EXPECT_EQ(b->GetExtents().GetCorner2().GetY(), 2.0);
    EXPECT_EQ(b->GetBasePoint().GetX(), 0.5);
    EXPECT_EQ(b->GetBlockProperties()->GetLayerName(), "Walls");
    b->SetName("Window");
    EXPECT_EQ(block.GetName(), "Door");
}

// Unlike CBlock3D, which keeps the layer of its pen, an external reference starts from layer 0 and
// pen width 0 whatever it is given, here Walls and 0.5.
TEST_F(CompositeTest, ExternalReferencesIgnoreTheirGivenPen) {
    CXReferenceGr xref{CBrushedPropertyGr(RedPen())};
    CBrushedPropertyGr* own = xref.GetBlockProperties();
    EXPECT_EQ(own->GetColor(), HOST_COLOR_BYBLOCK);
    EXPECT_EQ(own->GetLayerName(), "0");
    EXPECT_EQ(own->GetPenWidth(), 0.0);
    EXPECT_EQ(xref.GetKind(), GRAPHIC_KIND_BLOCK);
    EXPECT_EQ(xref.GetReferenceFlag(), 0);

    xref.SetName("Site");
    xref.SetFileName("site.dwg");
    xref.SetReferenceFlag(1);
    // File name and reference flag are what a clone made as a plain block would lose.
    std::unique_ptr<CCommonGr> copy(xref.Clone());
    auto* x = dynamic_cast<CXReferenceGr*>(copy.get());
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->GetName(), "Site");
    EXPECT_EQ(x->GetFileName(), "site.dwg");
    EXPECT_EQ(x->GetReferenceFlag(), 1);
    // It is also a CBlock3D and reports the same kind, so code that treats the two differently
    // must test for CXReferenceGr and cannot go by the kind.
    EXPECT_TRUE(x->IsKindOf(RUNTIME_CLASS(CBlock3D)));
}

TEST_F(CompositeTest, InsertCopiesOwnTheirAttributes) {
    CBrushedPropertyGr pen(RedPen());
    pen.GetMatrix().Set30(10.0);
    auto insert = std::make_unique<CInsert3D>(pen);
    EXPECT_EQ(insert->GetKind(), GRAPHIC_KIND_INSERT);
    EXPECT_TRUE(insert->GetBlockName().IsEmpty());
    insert->SetBlockName("Door");
    // The inner braces keep this an object; with CPropertyGr() in their place the line would
    // declare a function.
    CAttrib3D attribute(CPropertyGr{});
    attribute.SetTagName("WIDTH");
    // The list clones the local attribute, so the insert does not depend on it.
    insert->GetAttributes().Add(attribute);

    std::unique_ptr<CCommonGr> copy(insert->Clone());
    auto* c = dynamic_cast<CInsert3D*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetBlockName(), "Door");
    EXPECT_EQ(c->GetProperties()->GetMatrix().Get30(), 10.0);
    // Equal values but different handles: each insert has a matrix of its own, so changing or
    // deleting one leaves the other as it was.
    EXPECT_NE(c->GetProperties()->GetMatrix().GetHandle(), insert->GetProperties()->GetMatrix().GetHandle());
    ASSERT_EQ(c->GetAttributes().GetSize(), 1);
    EXPECT_NE(c->GetAttributes().GetItem(0), insert->GetAttributes().GetItem(0));

    // Deleting the copy leaves the source's attributes intact, and the other way round.
    copy.reset();
    auto* kept = dynamic_cast<CAttrib3D*>(insert->GetAttributes().GetItem(0));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetTagName(), "WIDTH");
}

} // namespace
