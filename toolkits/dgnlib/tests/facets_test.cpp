// The interface query of an object offering several element facets: derived facets answer their
// base, withheld facets are refused, and every interface has an id of its own.
#include <dgnlib/elements.h>
#include <dgnlib/ledger.h>

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using namespace Dgn8;

// The ledger counts objects under this name, and the tests read the count back with
// Ledger::Live("TestLineString"), so the two strings must stay the same.
detail::LedgerKind g_testKind("TestLineString");

// A 2D line string offering the element, display-header and 2D vertex facets.
class LineString final : public detail::Object<IDPElement, IDPDisplayHeader, IDPMultiVertices2D> {
public:
    // The default withheld id matches none of the facets the first test gets answered, so a line
    // string built without the second argument offers all of its own.
    explicit LineString(std::vector<Vector2D> points, Iid withheld = Iid{0xFFFFFFFF})
        : Object(g_testKind), m_points(std::move(points)), m_withheld(withheld) {}

    // The out pointer is set to null before the error is returned, so a caller that looks at it
    // after a failure finds no stale value.
    Error GetOwner(IDPElement** owner) override {
        *owner = nullptr;
        return DGN_ERROR(1168);
    }
    int GetType() override { return 4; }
    int Is3D() override { return 0; }
    int GetClass() override { return 0; }
    uint64_t GetId() override { return 42; }
    Error GetRange(BoundingBox&) override { return DGN_ERROR(13); }
    Error GetModel(IDPModel** model) override {
        *model = nullptr;
        return DGN_ERROR(1168);
    }

    int32_t GetColor() override { return 3; }
    uint32_t GetFlags() override { return kFlagInvisible; }
    int32_t GetWeight() override { return kWeightByLevel; }
    int32_t GetLineStyleKind() override { return kLineStyleNumbered; }
    int32_t GetLineStyleNumber() override { return kStyleNumberByCell; }

    uint32_t GetCount() override { return static_cast<uint32_t>(m_points.size()); }
    Error GetPoint(uint32_t index, Vector2D& point) override {
        // Valid indexes run from 0 to size - 1; with two points, index 2 is refused and the
        // caller's point keeps its old value.
        if (index >= m_points.size()) return DGN_ERROR(87);
        point = m_points[index];
        return Error();
    }

protected:
    // Just the one withheld id is refused here. That the 2D facet also answers for its base
    // IDPMultiVertices is settled in the query, so withholding the derived id takes the base away
    // with it, while withholding the base leaves the derived facet.
    bool Offers(const Iid& iid) const override { return !(iid == m_withheld); }

private:
    std::vector<Vector2D> m_points;
    Iid m_withheld;
};

TEST(DgnFacets, AnElementAnswersItsFacetsAndTheirBasesAndRefusesTheRestWithNull) {
    // The new object starts with one reference, which belongs to this test, and each query
    // answered below adds another. Nothing is released until the count has been checked.
    auto* line = new LineString({{0, 0}, {1, 2}});
    IDPElement* element = line;

    auto* vertices = Query<IDPMultiVertices>(element); // the base of the 2D facet
    ASSERT_NE(vertices, nullptr);
    EXPECT_EQ(vertices->GetCount(), 2u);
    auto* points = Query<IDPMultiVertices2D>(vertices); // and back
    ASSERT_NE(points, nullptr);
    Vector2D p;
    EXPECT_EQ(points->GetPoint(1, p), 0u);
    EXPECT_EQ(p.y, 2);
    EXPECT_EQ(points->GetPoint(2, p), 87u);
    auto* display = Query<IDPDisplayHeader>(points);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->GetColor(), 3);

    // Facets the element does not offer: the query answers 0 and leaves the out pointer null.
    const Iid refused[] = {IDPMultiVertices3D::m_iid, IDPLine2D::m_iid, IDPElementHeader::m_iid,
                           IDPComplexElement::m_iid, IDPSmartDataCell::m_iid};
    for (const Iid& iid : refused) {
        // The out pointer starts non-null, so the check after the call shows that a refused query
        // really clears it.
        void* out = element;
        EXPECT_EQ(element->QueryInterface(iid, &out), 0) << iid.value;
        EXPECT_EQ(out, nullptr);
    }

    EXPECT_EQ(Ledger::Live("TestLineString"), 1);
    // One reference from creation, three from the queries and one from this AddRef make 5. A
    // refused query that leaked a reference would push the number higher.
    EXPECT_EQ(element->AddRef(), 5); // one reference each for the three facets queried
    // All the facet pointers belong to one object with one count, so the five references can be
    // dropped through any of them.
    for (int i = 0; i < 5; ++i) element->Release();
    EXPECT_EQ(Ledger::Live("TestLineString"), 0);
}

TEST(DgnFacets, AWithheldFacetIsRefusedAndSoIsItsBaseThroughIt) {
    // Withholding the 2D facet also loses IDPMultiVertices, which is reached through it.
    // Withholding just the base leaves the 2D facet, and withholding IDPElement touches neither
    // vertex facet.
    struct Case {
        Iid withheld;
        bool elementOffered, verticesOffered, pointsOffered;
    } cases[] = {
        {IDPMultiVertices2D::m_iid, true, false, false},
        {IDPMultiVertices::m_iid, true, false, true},
        {IDPElement::m_iid, false, true, true},
    };
    for (const Case& c : cases) {
        // The class has several interfaces, so the cast to IDPElement names the path up to
        // IDPUnknown. It is a plain C++ conversion, not a query, and works even in the case where
        // IDPElement is withheld.
        IDPUnknown* object = static_cast<IDPElement*>(new LineString({{0, 0}}, c.withheld));
        // The parameter is auto because the three queries return different pointer types. An
        // answered facet is released at once, which leaves just the creation reference for the
        // Release at the end of the round.
        auto check = [&](auto* answer, bool offered) {
            EXPECT_EQ(answer != nullptr, offered) << c.withheld.value;
            if (answer) answer->Release();
        };
        check(Query<IDPElement>(object), c.elementOffered);
        check(Query<IDPMultiVertices>(object), c.verticesOffered);
        check(Query<IDPMultiVertices2D>(object), c.pointsOffered);
        object->Release();
    }
    EXPECT_EQ(Ledger::Live("TestLineString"), 0);
}

TEST(DgnFacets, EveryInterfaceHasItsOwnId) {
    // A query selects a facet by its id alone, so two interfaces with one id could not be told
    // apart. Just the ids listed here are compared, so a new interface needs its entry.
    const Iid ids[] = {
        IDPUnknown::m_iid, IDPString::m_iid, IDPElement::m_iid, IDPLevel::m_iid, IDPElementHeader::m_iid,
        IDPDisplayHeader::m_iid, IDPComplexElement::m_iid, IDPComplexShape::m_iid,
        IDPExtensiveElement::m_iid, IDPSmartDataCell::m_iid, IDPSmartDataCell2::m_iid, IDPBRepCell::m_iid,
        IDPLine2D::m_iid, IDPLine3D::m_iid, IDPMultiVertices::m_iid, IDPMultiVertices2D::m_iid,
        IDPMultiVertices3D::m_iid, IDPEllipse::m_iid, IDPEllipse2D::m_iid, IDPEllipse3D::m_iid,
        IDPArc::m_iid, IDPArc2D::m_iid, IDPArc3D::m_iid, IDPMeshHeader::m_iid,
        IDPMeshHeaderNonIndexed::m_iid, IDPMeshHeaderIndexed::m_iid, IDPCell::m_iid,
        IDPSharedCellDefinition::m_iid, IDPSharedCellInstance::m_iid, IDPTextNode::m_iid,
        IDPTextNode2D::m_iid, IDPTextNode3D::m_iid, IDPElementRef::m_iid, IDPAttribute::m_iid,
        IDPElementList::m_iid,
    };
    std::set<uint32_t> seen;
    // insert reports false in second when the value is already in the set, so the failure names
    // the id that came up twice.
    for (const Iid& iid : ids) EXPECT_TRUE(seen.insert(iid.value).second) << iid.value;
}

} // namespace
