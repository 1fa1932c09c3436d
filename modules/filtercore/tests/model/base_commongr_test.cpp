// The root of the graphics model: slot defaults, run-time classes and cloning, shown with a small
// model class that carries brushed properties and a host graphic holder, as the solids do.
#include "hostfixture.h"
#include "model/commongr.h"
#include "model/hgraphic.h"
#include "model/propertygr.h"

#include <hostapp.h>

#include <memory>

namespace {

// A model object with brushed properties, a profile holder made by its constructor and a value.
class CTestProfileGr : public CCommonGr {
    DECLARE_DYNAMIC(CTestProfileGr)

public:
    explicit CTestProfileGr(const CBrushedPropertyGr& properties)
        : m_properties(properties), m_profile(GRAPHIC_KIND_CUSTOM, -1) {}

    void Assign(const CCommonGr& source) override {
        const auto& other = static_cast<const CTestProfileGr&>(source);
        m_properties = other.m_properties;
        m_profile = other.m_profile;
        m_value = other.m_value;
    }
    CCommonGr* CreateDefault() const override { return new CTestProfileGr(CBrushedPropertyGr()); }
    BYTE GetKind() const override { return GRAPHIC_KIND_CUSTOM; }
    CPropertyGr* GetProperties() override { return &m_properties; }

    CBrushedPropertyGr m_properties;
    CHGraphic m_profile;
    int m_value = 0;
};
IMPLEMENT_DYNAMIC(CTestProfileGr, CCommonGr)

// A model class that relies on every default of the root.
class CTestPlainGr : public CCommonGr {
    DECLARE_DYNAMIC(CTestPlainGr)

public:
    void Assign(const CCommonGr&) override {}
    CCommonGr* CreateDefault() const override { return new CTestPlainGr; }
};
IMPLEMENT_DYNAMIC(CTestPlainGr, CCommonGr)

using CommonGrTest = HostTest;

TEST_F(CommonGrTest, RootDefaultsMakeNothing) {
    CTestPlainGr plain;
    EXPECT_EQ(plain.GetKind(), 0);
    EXPECT_EQ(plain.GetProperties(), nullptr);
    DrawingStruct* drawing = HostDrawingNew(app_);
    GraphicStruct* root = DrawingGetModelRoot(drawing);
    EXPECT_EQ(plain.CreateGraphic(app_, root, drawing), nullptr);
    EXPECT_EQ(GraphicCount(root), 0);
    HostDrawingClose(&drawing);
}

TEST_F(CommonGrTest, RunTimeClasses) {
    CTestProfileGr profile((CBrushedPropertyGr()));
    const CObject& object = profile;
    EXPECT_TRUE(object.IsKindOf(RUNTIME_CLASS(CTestProfileGr)));
    EXPECT_TRUE(object.IsKindOf(RUNTIME_CLASS(CCommonGr)));
    EXPECT_TRUE(object.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(object.IsKindOf(RUNTIME_CLASS(CTestPlainGr)));
    EXPECT_STREQ(RUNTIME_CLASS(CCommonGr)->m_lpszClassName, "CCommonGr");
    EXPECT_EQ(RUNTIME_CLASS(CCommonGr)->m_wSchema, 0xFFFFu);
    EXPECT_EQ(RUNTIME_CLASS(CCommonGr)->m_pfnCreateObject, nullptr);
    EXPECT_EQ(RUNTIME_CLASS(CCommonGr)->m_pBaseClass, RUNTIME_CLASS(CObject));
}

TEST_F(CommonGrTest, CloneIsIndependentAndOutlivesItsSource) {
    CPropertyGr pen(5, "DASHED", 0.5, "Walls");
    const double dashes[] = {0.5, -0.25};
    pen.SetDashes(dashes, 2, 2.0);
    auto source = std::make_unique<CTestProfileGr>(CBrushedPropertyGr(pen, "Dots", 0x1000FF, 0));
    source->m_value = 7;
    source->m_properties.GetBrush().AddHatchPattern(CFillerGr::CHatchPattern(0.5, 1, 2, 3, 4));
    GraphicStruct* profile = source->m_profile.GetGraphic();
    const INT32 handle = HostHandleToI4(profile);

    std::unique_ptr<CCommonGr> clone(source->Clone());
    auto* copy = dynamic_cast<CTestProfileGr*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetRuntimeClass(), RUNTIME_CLASS(CTestProfileGr));
    EXPECT_EQ(copy->m_value, 7);
    EXPECT_EQ(copy->m_profile.GetGraphic(), profile);

    CPropertyGr* props = copy->GetProperties();
    ASSERT_NE(props, nullptr);
    EXPECT_EQ(props->GetColor(), 5);
    EXPECT_STREQ(props->GetLineStyleName(), "DASHED");
    EXPECT_STREQ(props->GetLayerName(), "Walls");
    ASSERT_EQ(props->GetDashCount(), 2);
    EXPECT_NE(props->GetDashes(), source->m_properties.GetDashes());
    EXPECT_EQ(copy->m_properties.GetBrush().GetHatchCount(), 1);
    EXPECT_STREQ(copy->m_properties.GetBrush().GetName(), "Dots");

    // Changing the copy leaves the source alone.
    props->SetColor(9);
    copy->m_properties.GetBrush().SetName("Other");
    EXPECT_EQ(source->m_properties.GetColor(), 5);
    EXPECT_STREQ(source->m_properties.GetBrush().GetName(), "Dots");

    // The source goes first; the shared profile graphic lives on with the copy, then goes once.
    source.reset();
    EXPECT_EQ(I4ToHostHandle(handle), profile);
    EXPECT_EQ(props->GetDashes()[1], -0.25);
    clone.reset();
    EXPECT_EQ(I4ToHostHandle(handle), nullptr);
}

} // namespace
