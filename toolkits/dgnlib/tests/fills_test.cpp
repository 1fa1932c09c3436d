// Fills, hatches and rasters of built designs: the fill and hatch facets any element can be given,
// with the hatch's values, cell name and DWG definition (each missing one answering 1168), an
// element's pattern origin, and rasters with their data in each form and raster references.
#include "ledgerfixture.h"

#include <dgnlib/builder.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dgnlib_fills_test {

using namespace Dgn8;

// The tests build several elements in one design and fetch them again with ById, whose ids here
// follow the order of building, starting at 1. Facets are held in Ref, and strings from out
// pointers go through Text, so that the ledger is empty at TearDown.
class DgnFills : public LedgerTest {
protected:
    // Takes over the caller's reference: held releases the string on return, after the result has
    // been copied out of it. Callers must not use the pointer afterwards. A null pointer gives
    // "(none)", so a missing string can be compared like any other.
    static std::string Text(IDPString* text) {
        Ref<IDPString> held(text);
        return text ? text->GetA() : "(none)";
    }
};

TEST_F(DgnFills, AnyElementCanCarryAFillAndAHatch) {
    DesignBuilder b;
    HatchValues hatch;
    // The scale and colour set below have no flag in this set, and the facet is still expected to
    // give them back.
    hatch.flags = IDPHatch::kSpacing1 | IDPHatch::kAngle1 | IDPHatch::kDwgDefinition;
    hatch.spacing1 = 2;
    hatch.angle1 = 0.5;
    hatch.scale = 3;
    hatch.color = 4;
    hatch.originOffset = {1, -1};
    // hasDefinition and hasPatternName decide whether the facet answers these parts: the default
    // HatchValues given to the cell leaves both unset, and its calls answer 1168.
    hatch.hasDefinition = true;
    hatch.definition.lineCount = 1;
    hatch.definition.lines[0].dashCount = 2;
    // Two dashes are declared and just the second gets a value, so reading back dashes[1] shows
    // that the whole array was carried over and not its first entry alone.
    hatch.definition.lines[0].dashes[1] = -0.25;
    hatch.definition.pixelSize = 0.5;
    hatch.hasPatternName = true;
    hatch.patternName = "ANSI31";
    // Fill and Hatch apply to the element just built, here the shape.
    b.Shape({{1, 2, 0}, {5, 2, 0}, {5, 4, 0}, {1, 2, 0}}).Fill(7).Hatch(hatch);
    b.Line({0, 0, 0}, {1, 0, 0});
    // Hatch comes after End(), so it lands on the cell and not on the line inside it; the test
    // finds it on element 3.
    b.BeginCell("C").Line({0, 0, 0}, {1, 1, 0}).End().Hatch(HatchValues{});
    auto design = b.Build();

    Ref<IDPElement> shape = ById(design, 1);
    Ref<IDPFillStyle> fill(Query<IDPFillStyle>(shape.Get()));
    ASSERT_TRUE(fill);
    EXPECT_EQ(fill->GetFillColor(), 7);
    Ref<IDPHatch> h(Query<IDPHatch>(shape.Get()));
    ASSERT_TRUE(h);
    EXPECT_EQ(h->GetHatchFlags(), hatch.flags);
    EXPECT_EQ(h->GetSpacing1(), 2);
    EXPECT_EQ(h->GetAngle1(), 0.5);
    EXPECT_EQ(h->GetPatternScale(), 3);
    EXPECT_EQ(h->GetHatchColor(), 4);
    Vector2D offset;
    EXPECT_EQ(h->GetOriginOffset(offset), 0u);
    EXPECT_EQ(offset.x, 1);
    EXPECT_EQ(offset.y, -1);
    SDwgHatchDef definition;
    ASSERT_EQ(h->GetDwgHatchDef(definition), 0u);
    EXPECT_EQ(definition.lineCount, 1);
    EXPECT_EQ(definition.lines[0].dashes[1], -0.25);
    EXPECT_EQ(definition.pixelSize, 0.5);
    IDPString* raw = nullptr;
    EXPECT_EQ(h->GetDwgPatternName(&raw), 0u);
    EXPECT_EQ(Text(raw), "ANSI31");
    // No cell name was set, so the call must answer 1168 and also overwrite raw, which still holds
    // the address of the string that Text released above.
    EXPECT_EQ(h->GetCellName(&raw), 1168u);
    EXPECT_EQ(Text(raw), "(none)");
    // The pattern origin of a vertex list is its first point.
    Ref<IDPExtensiveElement> extensive(Query<IDPExtensiveElement>(shape.Get()));
    Point3D origin;
    ASSERT_EQ(extensive->GetOriginPoint(origin), 0u);
    EXPECT_EQ(origin.x, 1);
    EXPECT_EQ(origin.y, 2);

    // The Ref from ById is a temporary that lives to the end of the statement, so the line element
    // is held while it is queried. A null answer leaves nothing to release.
    EXPECT_FALSE(Query<IDPFillStyle>(ById(design, 2).Get()));
    EXPECT_FALSE(Query<IDPHatch>(ById(design, 2).Get()));
    Ref<IDPHatch> cellHatch(Query<IDPHatch>(ById(design, 3).Get()));
    ASSERT_TRUE(cellHatch);
    EXPECT_EQ(cellHatch->GetDwgHatchDef(definition), 1168u);
    EXPECT_EQ(cellHatch->GetDwgPatternName(&raw), 1168u);
    // The text is ignored; the call is there to give back a string should one have been handed
    // out.
    Text(raw);
}

TEST_F(DgnFills, RastersGiveTheirDataInEachFormAndReferencesTheirFile) {
    DesignBuilder b;
    RasterValues bytes;
    // Width 3 times height 2 asks for the six pixels below. The format is left at its default,
    // which is read back as 2 further down.
    bytes.width = 3;
    bytes.height = 2;
    bytes.pixels = {1, 2, 3, 4, 5, 6};
    bytes.transparent = true;
    bytes.transparentColor = 0x80;
    bytes.pixelSize = 0.5;
    bytes.origin = {10, 20, 0};
    b.RasterHeader(bytes);
    // This raster carries run data and no pixels, which is what makes its byte form empty later.
    RasterValues runs;
    runs.width = 100;
    runs.height = 1;
    runs.format = 9;
    runs.runs = {10, 0, 90, 0};
    b.RasterHeader(runs);
    // The fields are, in order, whether there is a file name, the name, the origin, the pixel
    // sizes in x and y, and transparency, as the checks at the end of the test read them.
    b.RasterReference({true, "C:\\pictures\\site.bmp", {1, 2, 3}, 0.25, 0.5, true});
    b.RasterReference({false, "", {}, 1, 1, false});
    auto design = b.Build();

    Ref<IDPRasterHeader2> first(Query<IDPRasterHeader2>(ById(design, 1).Get()));
    ASSERT_TRUE(first);
    EXPECT_EQ(ById(design, 1)->GetType(), 87);
    EXPECT_EQ(first->GetPixelWidth(), 3);
    EXPECT_EQ(first->GetPixelHeight(), 2);
    EXPECT_EQ(first->GetFormat(), 2);
    EXPECT_EQ(first->IsTransparent(), 1);
    EXPECT_EQ(first->GetTransparentColor(), 0x80u);
    EXPECT_EQ(first->GetPixelSize(), 0.5);
    EXPECT_EQ(first->GetRasterOrigin().y, 20);
    // A byte raster gives its pixels in both forms.
    for (int form : {IDPRasterHeader2::kFormBytes, IDPRasterHeader2::kFormRuns}) {
        ASSERT_EQ(first->GetDataSize(form), 6u);
        std::vector<uint8_t> data(6);
        // The last argument is the buffer's size: 5 is one short of the six bytes and answers 122,
        // and the exact size succeeds.
        EXPECT_EQ(first->CopyData(form, data.data(), 5), 122u);
        ASSERT_EQ(first->CopyData(form, data.data(), 6), 0u);
        EXPECT_EQ(data, bytes.pixels);
    }
    // An unknown form has no data, so its size is 0 and not an error; copying it is refused with
    // 87 even when the buffer is real.
    EXPECT_EQ(first->GetDataSize(3), 0u);
    uint8_t one = 0;
    EXPECT_EQ(first->CopyData(3, &one, 1), 87u);
    EXPECT_EQ(first->CopyData(4, nullptr, 6), 87u);

    Ref<IDPRasterHeader2> second(Query<IDPRasterHeader2>(ById(design, 2).Get()));
    // The forms are not symmetric: a byte raster answers its pixels under both, but a run raster
    // is not expanded and has 0 bytes under kFormBytes.
    EXPECT_EQ(second->GetDataSize(IDPRasterHeader2::kFormRuns), 4u);
    EXPECT_EQ(second->GetDataSize(IDPRasterHeader2::kFormBytes), 0u);

    Ref<IDPRasterReference> reference(Query<IDPRasterReference>(ById(design, 3).Get()));
    ASSERT_TRUE(reference);
    EXPECT_EQ(ById(design, 3)->GetType(), 90);
    IDPString* raw = nullptr;
    EXPECT_EQ(reference->GetRasterFileName(&raw), 0u);
    EXPECT_EQ(Text(raw), "C:\\pictures\\site.bmp");
    EXPECT_EQ(reference->GetRasterOrigin().z, 3);
    EXPECT_EQ(reference->GetPixelSizeX(), 0.25);
    EXPECT_EQ(reference->GetPixelSizeY(), 0.5);
    EXPECT_EQ(reference->IsTransparent(), 1);
    Ref<IDPRasterReference> nameless(Query<IDPRasterReference>(ById(design, 4).Get()));
    // The first field was false for this reference, so the name is refused with 1168, though the
    // facet itself is there.
    EXPECT_EQ(nameless->GetRasterFileName(&raw), 1168u);
    Text(raw);
}

} // namespace dgnlib_fills_test
