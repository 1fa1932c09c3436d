// Annotation of built designs: the fonts table, texts with their string, sizes, slant and
// placement, tags with their values and text, the models' tag sets and units, and dimensions with
// their settings groups, each missing group answering 1168.
#include <dgnlib/builder.h>
#include <dgnlib/ledger.h>

#include <gtest/gtest.h>

#include <string>

namespace dgnlib_annotation_test {

using namespace Dgn8;

class DgnAnnotation : public ::testing::Test {
protected:
    void SetUp() override { Ledger::SetPoison(true); }
    void TearDown() override {
        Registry::Clear();
        Ledger::SetPoison(false);
        EXPECT_EQ(Ledger::LiveReport(), "");
    }
    static Ref<IDPElement> ById(const std::shared_ptr<Design>& design, uint64_t id) {
        IDPElement* raw = nullptr;
        design->Model(0)->GetElementById(id, &raw);
        return Ref<IDPElement>(raw);
    }
};

TEST_F(DgnAnnotation, FontsTableAnswersNumbersAndNames) {
    DesignBuilder b;
    b.TableFont(3, "Arial").TableFontW(7, u"\u03B1rial").TableFont(9, nullptr);
    auto design = b.Build();
    Ref<IDPFontsTable> fonts(Query<IDPFontsTable>(design->FileObject()));
    ASSERT_TRUE(fonts);
    ASSERT_EQ(fonts->GetFontCount(), 3u);
    IDPFont* raw = nullptr;
    ASSERT_EQ(fonts->GetFont(1, &raw), 0u);
    Ref<IDPFont> font(raw);
    EXPECT_EQ(font->GetNumber(), 7);
    IDPString* name = nullptr;
    ASSERT_EQ(font->GetName(&name), 0u);
    Ref<IDPString> held(name);
    EXPECT_TRUE(held->IsUnicode());
    ASSERT_EQ(fonts->GetFont(2, &raw), 0u);
    Ref<IDPFont> unnamed(raw);
    EXPECT_EQ(unnamed->GetName(&name), 1168u);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(fonts->GetFont(3, &raw), 87u);
}

TEST_F(DgnAnnotation, TextsAndTagsAnswerWhatTheyWereBuiltWith) {
    DesignBuilder b;
    TextValues values;
    values.text = "abc";
    values.font = 5;
    values.height = 2;
    values.width = 3;
    values.slanted = true;
    values.slant = 0.2;
    b.Flat().Text(values, {1, 2, 0}, 0.5).Id(1);
    b.Flat(false).Text(values, {1, 2, 3}).WithoutOrientation().Id(2);
    b.Text(values, {0, 0, 0}).Fail(Failing::Slant, 13).Id(3);
    TagValues tag;
    tag.definition = 4;
    tag.type = kAttributeDouble;
    tag.real = 0.5;
    tag.placement1 = {1, 1, 0};
    tag.placement2 = {2, 0, 0};
    b.Flat().Tag(1, tag).Id(4);
    TagDefinitionEntry definition;
    definition.set = 1;
    definition.id = 4;
    definition.name = "N";
    b.TableTagDefinition(definition);
    auto design = b.Build();

    Ref<IDPText> flat(Query<IDPText>(ById(design, 1).Get()));
    ASSERT_TRUE(flat);
    IDPString* raw = nullptr;
    ASSERT_EQ(flat->GetString(&raw), 0u);
    Ref<IDPString> text(raw);
    EXPECT_STREQ(text->GetA(), "abc");
    EXPECT_EQ(flat->GetFont(), 5);
    int slanted = 0;
    double angle = 0;
    EXPECT_EQ(flat->GetSlant(slanted, angle), 0u);
    EXPECT_EQ(slanted, 1);
    EXPECT_EQ(angle, 0.2);
    Ref<IDPText2D> flat2D(Query<IDPText2D>(ById(design, 1).Get()));
    ASSERT_TRUE(flat2D);
    EXPECT_EQ(flat2D->GetRotation(), 0.5);
    EXPECT_FALSE(Query<IDPText3D>(ById(design, 1).Get()));
    Ref<IDPText3D> spatial(Query<IDPText3D>(ById(design, 2).Get()));
    ASSERT_TRUE(spatial);
    Quaternion q;
    EXPECT_EQ(spatial->GetOrientation(q), 1168u);
    EXPECT_EQ(spatial->GetOrigin().z, 3);
    Ref<IDPText> failing(Query<IDPText>(ById(design, 3).Get()));
    EXPECT_EQ(failing->GetSlant(slanted, angle), 13u);

    Ref<IDPAttribute> attribute(Query<IDPAttribute>(ById(design, 4).Get()));
    ASSERT_TRUE(attribute);
    uint32_t id = 0;
    EXPECT_EQ(attribute->GetDefinitionId(id), 0u);
    EXPECT_EQ(id, 4u);
    EXPECT_EQ(attribute->GetValueType(), kAttributeDouble);
    EXPECT_EQ(attribute->GetDouble(), 0.5);
    EXPECT_EQ(attribute->GetString(&raw), 1168u);
    EXPECT_EQ(attribute->GetPlacement2().x, 2);
    EXPECT_TRUE(Ref<IDPAttribute2D>(Query<IDPAttribute2D>(ById(design, 4).Get())));

    Ref<IDPAttribDefTable> sets(Query<IDPAttribDefTable>(design->Model(0)));
    ASSERT_TRUE(sets);
    EXPECT_EQ(sets->GetSetCount(), 2u);
    IDPAttribDef* found = nullptr;
    EXPECT_EQ(sets->GetDefinition(0, 4, &found), 1168u);
    ASSERT_EQ(sets->GetDefinition(1, 4, &found), 0u);
    Ref<IDPAttribDef> held(found);
    ASSERT_EQ(held->GetName(&raw), 0u);
    Ref<IDPString> name(raw);
    EXPECT_STREQ(name->GetA(), "N");
    EXPECT_EQ(sets->GetDefinition(2, 4, &found), 87u);
}

TEST_F(DgnAnnotation, DimensionsAnswerTheirGroupsAndModelsTheirUnits) {
    DesignBuilder b;
    b.ModelUnits({1, 1, 0, 0});
    DimensionValues values;
    values.accuracy = 66;
    values.text.height = 0.3;
    values.hasGeometry = false;
    values.hasDimension2 = false;
    b.Dimension(values).Id(1);
    auto design = b.Build();
    Ref<IDPDimension> dimension(Query<IDPDimension>(ById(design, 1).Get()));
    ASSERT_TRUE(dimension);
    EXPECT_EQ(dimension->GetAccuracy(), 66);
    DimTextSettings text;
    EXPECT_EQ(dimension->GetTextSettings(text), 0u);
    EXPECT_EQ(text.height, 0.3);
    DimGeometrySettings geometry;
    EXPECT_EQ(dimension->GetGeometrySettings(geometry), 1168u);
    DimToleranceSettings tolerance;
    EXPECT_EQ(dimension->GetToleranceSettings(tolerance), 1168u);
    EXPECT_FALSE(Query<IDPDimension2>(ById(design, 1).Get()));
    Ref<IDPModelUnits> units(Query<IDPModelUnits>(design->Model(0)));
    ASSERT_TRUE(units);
    int32_t system = 0;
    EXPECT_EQ(units->GetMasterUnit(system), 0u);
    EXPECT_EQ(system, 1);
    EXPECT_EQ(units->GetSubUnit(system), 1168u);
}

} // namespace dgnlib_annotation_test
