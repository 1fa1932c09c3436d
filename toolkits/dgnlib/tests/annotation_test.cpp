// Annotation of built designs: the fonts table, texts with their string, sizes, slant and
// placement, tags with their values and text, the models' tag sets and units, and dimensions with
// their settings groups, each missing group answering 1168.
#include "ledgerfixture.h"

#include <dgnlib/builder.h>

#include <gtest/gtest.h>

#include <string>

namespace dgnlib_annotation_test {

using namespace Dgn8;

class DgnAnnotation : public LedgerTest {};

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

TEST_F(DgnAnnotation, DimensionPointsCarryTheirAssociationsAndNotes) {
    DesignBuilder b;
    b.Line({0, 0, 0}, {4, 0, 0}).Id(7);
    DimensionValues values;
    values.kind = 53;
    DimensionPointValues first;
    first.position = {1, 2, 0};
    first.offset = 0.5;
    first.noExtensionLine = true;
    first.hasAssociation = true;
    first.association.kind = 1;
    first.association.elementId = 7;
    first.association.numerator = 1;
    first.association.divisor = 2;
    first.hasNote = true;
    first.withoutNoteText = true;
    DimensionPointValues second;
    second.kind = 2;
    second.hasNote = true;
    second.noteText = "Note";
    second.textSize = 0.25;
    DimensionPointValues missing;
    missing.missing = true;
    values.points = {first, second, missing};
    b.Dimension(values).Id(1).Orientation({0, 0, 0, 1});
    b.Flat().Dimension(values).Id(2);
    auto design = b.Build();

    Ref<IDPDimension> dimension(Query<IDPDimension>(ById(design, 1).Get()));
    ASSERT_TRUE(dimension);
    EXPECT_EQ(dimension->Prepare(), 0u);
    ASSERT_EQ(dimension->GetPointCount(), 3u);
    IDPDimensionPoint* raw = nullptr;
    ASSERT_EQ(dimension->GetPoint(0, &raw), 0u);
    Ref<IDPDimensionPoint> point(raw);
    EXPECT_EQ(point->GetOffset(), 0.5);
    EXPECT_EQ(point->HasNoExtensionLine(), 1);
    DimAssociation association;
    ASSERT_EQ(point->GetAssociation(association), 0u);
    EXPECT_EQ(association.elementId, 7u);
    EXPECT_EQ(association.divisor, 2u);
    Ref<IDPDimensionPoint2> note(Query<IDPDimensionPoint2>(point.Get()));
    ASSERT_TRUE(note);
    IDPString* text = nullptr;
    EXPECT_EQ(note->GetNoteText(&text), 1168u);
    raw = nullptr;
    ASSERT_EQ(dimension->GetPoint(1, &raw), 0u);
    Ref<IDPDimensionPoint> relative(raw);
    EXPECT_EQ(relative->GetKind(), 2);
    EXPECT_EQ(relative->GetAssociation(association), 1168u);
    Ref<IDPDimensionPoint2> relativeNote(Query<IDPDimensionPoint2>(relative.Get()));
    ASSERT_TRUE(relativeNote);
    ASSERT_EQ(relativeNote->GetNoteText(&text), 0u);
    EXPECT_STREQ(text->GetA(), "Note");
    text->Release();
    EXPECT_EQ(dimension->GetPoint(2, &raw), 1168u);
    EXPECT_EQ(dimension->GetPoint(3, &raw), 87u);
    EXPECT_EQ(raw, nullptr);
    // A 3D dimension turns by its orientation, a 2D one by its rotation.
    Ref<IDPDimension3D> spatial(Query<IDPDimension3D>(ById(design, 1).Get()));
    ASSERT_TRUE(spatial);
    EXPECT_EQ(spatial->GetOrientation().z, 1);
    EXPECT_FALSE(Query<IDPDimension2D>(ById(design, 1).Get()));
    EXPECT_TRUE(Ref<IDPDimension2D>(Query<IDPDimension2D>(ById(design, 2).Get())));
}

TEST_F(DgnAnnotation, MultiLinesAnswerTheirLinesVerticesBreaksAndFill) {
    DesignBuilder b;
    MultiLineValues values;
    values.lines = {{0.5, 1, 3, 0, 0}, {-0.5, 0, 0, 1, 2}};
    values.vertices = {{0, 0, 0}, {5, 0, 0}, {5, 5, 0}};
    values.breaks = {{{1, 1.0, 2.0}}};
    values.startCap.shape[2] = 1;
    values.filled = true;
    values.fillColor = 6;
    b.MultiLine(values).Id(1);
    values.filled = false;
    b.MultiLine(values).Id(2);
    auto design = b.Build();
    Ref<IDPMultiLine> line(Query<IDPMultiLine>(ById(design, 1).Get()));
    ASSERT_TRUE(line);
    EXPECT_EQ(ById(design, 1)->GetType(), 36);
    EXPECT_EQ(line->GetLineCount(), 2u);
    MultiLineProfile profile;
    ASSERT_EQ(line->GetLineProfile(1, profile), 0u);
    EXPECT_EQ(profile.style, 2);
    EXPECT_EQ(line->GetLineProfile(2, profile), 87u);
    EXPECT_EQ(line->GetBreakCount(0), 1u);
    EXPECT_EQ(line->GetBreakCount(2), 0u);
    MultiLineBreak lineBreak;
    ASSERT_EQ(line->GetBreak(0, 0, lineBreak), 0u);
    EXPECT_EQ(lineBreak.length, 2.0);
    EXPECT_EQ(line->GetBreak(1, 0, lineBreak), 87u);
    Point3D vertex;
    EXPECT_EQ(line->GetVertex(3, vertex), 87u);
    MultiLineCap cap;
    line->GetCap(0, cap);
    EXPECT_EQ(cap.shape[2], 1);
    EXPECT_EQ(line->GetNormal().z, 1);
    Ref<IDPFillStyle> fill(Query<IDPFillStyle>(ById(design, 1).Get()));
    ASSERT_TRUE(fill);
    EXPECT_EQ(fill->GetFillColor(), 6);
    EXPECT_FALSE(Query<IDPFillStyle>(ById(design, 2).Get()));
}

} // namespace dgnlib_annotation_test
