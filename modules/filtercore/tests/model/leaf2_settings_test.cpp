// Layers (and the filter context's walk over them), named views, grid settings and images.
#include "comfilter.h"
#include "dbutil/linetype.h"
#include "filtererror.h"
#include "hostfixture.h"
#include "model/bitmapgr.h"
#include "model/gridgr.h"
#include "model/layergr.h"
#include "model/viewgr.h"

#include <coredb/views.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// DrawingTest supplies the app_ and drawing_ that the layer walk needs; the other tests here work
// on objects they build themselves.
class SettingsTest : public DrawingTest {
protected:
};

TEST_F(SettingsTest, DefaultLayerHasColourZero) {
    // CreateDefault is called on a temporary that dies at the end of this statement, so the new
    // layer has to stand on its own; unique_ptr takes ownership of it.
    std::unique_ptr<CCommonGr> made(CLayer3D(CPropertyGr()).CreateDefault());
    auto* layer = dynamic_cast<CLayer3D*>(made.get());
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->GetKind(), 0);
    CPropertyGr* pen = layer->GetProperties();
    EXPECT_EQ(pen->GetColor(), 0);
    EXPECT_EQ(pen->GetLineStyleName(), GetLineTypeContinuous().GetName());
    EXPECT_EQ(pen->GetLayerName(), "0");
    EXPECT_EQ(layer->GetFirstInt(), 0);
    EXPECT_EQ(layer->GetSecondInt(), 0);

    // Every value checked below differs from the default layer's, so a field that Assign left out
    // would show.
    CLayer3D walls(CPropertyGr(3, "DASHED", 0, "Walls", 2, 0), 5, 6);
    layer->Assign(walls);
    EXPECT_EQ(layer->GetProperties()->GetLayerName(), "Walls");
    EXPECT_EQ(layer->GetProperties()->IsVisible(), 0);
    EXPECT_EQ(layer->GetFirstInt(), 5);
    EXPECT_EQ(layer->GetSecondInt(), 6);
    // Renaming the source after the assignment shows that the pen was copied: with a shared one,
    // layer would now read "Doors".
    walls.GetProperties()->SetLayerName("Doors");
    EXPECT_EQ(layer->GetProperties()->GetLayerName(), "Walls");
}

// The third argument of LayerNew is what comes back as visibility, so "Hidden" is the one layer
// created with 0. An ID of 0 means that no layer was made.
TEST_F(SettingsTest, LayerWalkReadsEveryLayerInTableOrder) {
    ASSERT_NE(LayerNew(drawing_, "Walls", 1, 0, 0, 1, 0), 0);
    ASSERT_NE(LayerNew(drawing_, "Hidden", 0, 0, 0, 2, 0), 0);
    ASSERT_NE(LayerNew(drawing_, "Doors", 1, 0, 0, 3, 0), 0);
    CComFilter filter(app_, drawing_, "walk");

    // Starts with a name and colour that no layer in the table has, which tells the fields the
    // walk overwrites from those it leaves alone.
    CLayer3D layer(CPropertyGr(9, "", 0, "stale", 2, 1));
    std::vector<std::pair<std::string, int>> seen;
    // Both calls fill the layer before they return true, so each pass records the layer just read,
    // and the false at the end adds nothing.
    for (bool more = filter.FirstLayer(layer); more; more = filter.NextLayer(layer))
        seen.emplace_back(static_cast<const char*>(layer.GetProperties()->GetLayerName()),
                          layer.GetProperties()->IsVisible());
    // Layer "0" comes first although the test never creates it, and the invisible layer is listed
    // rather than skipped.
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{
                        {"0", 1}, {"Walls", 1}, {"Hidden", 0}, {"Doors", 1}}));
    // The walk reads names and visibility only.
    EXPECT_EQ(layer.GetProperties()->GetColor(), 9);
    // Past the end it stays at the end; a new walk starts over with the layer's own cursor.
    EXPECT_FALSE(filter.NextLayer(layer));
    CLayer3D other(CPropertyGr{});
    ASSERT_TRUE(filter.FirstLayer(other));
    ASSERT_TRUE(filter.NextLayer(other));
    // Restarts one walk in the middle of another. At this point other has read "0" and "Walls";
    // its next step must give "Hidden" while layer stands at "0". A single cursor kept in the
    // filter would give "Walls" instead.
    ASSERT_TRUE(filter.FirstLayer(layer));
    ASSERT_TRUE(filter.NextLayer(other));
    EXPECT_EQ(other.GetProperties()->GetLayerName(), "Hidden");
    EXPECT_EQ(layer.GetProperties()->GetLayerName(), "0");

    // A failed read returns false and leaves the previous contents in place, so the name is still
    // the "0" of the walk above.
    EXPECT_FALSE(filter.ReadLayer(0, layer));
    EXPECT_EQ(layer.GetProperties()->GetLayerName(), "0");
    EXPECT_TRUE(filter.ReadLayer(LayerGetID(drawing_, "Doors"), layer));
    EXPECT_EQ(layer.GetProperties()->GetLayerName(), "Doors");
}

TEST_F(SettingsTest, ViewsOwnACopyOfTheirViewport) {
    CHMatrix matrix(1);
    // Element (3, 0) serves as a marker: it is read back through the view's own viewport below to
    // show that the matrix came along with the extents.
    matrix.Set30(5.0);
    CHViewport source(matrix, 0, 0, 0, 10, 20, 0, 1);
    auto view = std::make_unique<CView3D>(source.GetHandle(), "Front");
    ASSERT_NE(view->GetViewport(), nullptr);
    EXPECT_NE(view->GetViewport(), source.GetHandle());
    EXPECT_EQ(view->GetName(), "Front");
    EXPECT_EQ(view->GetId(), 0);
    EXPECT_EQ(ExtentsGetY2(ViewportGetExtents(view->GetViewport())), 20.0);
    EXPECT_EQ(MatrixGetElement(ViewportGetMatrix(view->GetViewport()), 3, 0), 5.0);
    // Set before cloning, because a new view has ID 0 and a clone that lost the ID would otherwise
    // go unnoticed.
    view->SetId(3);

    std::unique_ptr<CCommonGr> copy(view->Clone());
    auto* v = dynamic_cast<CView3D*>(copy.get());
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetName(), "Front");
    EXPECT_EQ(v->GetId(), 3);
    EXPECT_NE(v->GetViewport(), view->GetViewport());
    // Destroys the source view first, so the reads that follow work only if the clone has a
    // viewport of its own.
    view.reset();
    EXPECT_EQ(ExtentsGetX2(ViewportGetExtents(v->GetViewport())), 10.0);
    EXPECT_EQ(ViewportGetSpaceMode(v->GetViewport()), ViewportGetSpaceMode(source.GetHandle()));
    EXPECT_NE(ViewportGetCamera(v->GetViewport()), nullptr);

    // A view built without a source still has a viewport; just its name is empty.
    CView3D empty;
    EXPECT_NE(empty.GetViewport(), nullptr);
    EXPECT_TRUE(empty.GetName().IsEmpty());
}

TEST_F(SettingsTest, GridDefaultsAndCopies) {
    CGrid3D unset(0, 0, 0, 0, 0, 0);
    EXPECT_FALSE(unset.IsSet());
    // The default is made from an unset grid and yet is set, so CreateDefault does not simply
    // clone the object it is called on.
    std::unique_ptr<CCommonGr> made(unset.CreateDefault());
    auto* grid = dynamic_cast<CGrid3D*>(made.get());
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->IsSet());
    EXPECT_EQ(grid->GetKind(), 0);
    EXPECT_EQ(grid->GetValue(), 0);
    EXPECT_EQ(grid->GetFirstNumber(), 1.0);
    EXPECT_EQ(grid->GetSecondNumber(), 0.2617993877991494);
    EXPECT_EQ(grid->GetThirdNumber(), 0.0);
    EXPECT_EQ(grid->GetFirstColor(), 0xFFC2C2u);
    EXPECT_EQ(grid->GetSecondColor(), 0xFFE6E6u);

    CGrid3D set(2, 7, 1, 2, 3, 1);
    set.SetNumbers(0.5, 0.25, 4);
    set.SetColors(1, 2);
    grid->Assign(set);
    EXPECT_TRUE(grid->IsSet());
    EXPECT_EQ(grid->GetKind(), 2);
    EXPECT_EQ(grid->GetValue(), 7);
    EXPECT_EQ(grid->GetY(), 2.0);
    EXPECT_EQ(grid->GetThirdNumber(), 4.0);
    EXPECT_EQ(grid->GetSecondColor(), 2u);
    // Being unset is copied too: assigning an unset grid turns one that was set back to unset.
    grid->Assign(unset);
    EXPECT_FALSE(grid->IsSet());
}

TEST_F(SettingsTest, ImageCopiesOwnTheirPixels) {
    auto image = std::make_unique<CBitmap3D>(CVertex(0, 0, 0), CVertex(10, 5, 0), nullptr);
    EXPECT_EQ(image->GetKind(), GRAPHIC_KIND_IMAGE);
    EXPECT_EQ(image->GetDib(), nullptr);
    EXPECT_EQ(image->GetPaletteSize(), 0);

    image->CreateDib(3, 2, 24);
    ASSERT_NE(image->GetBitmapInfo(), nullptr);
    EXPECT_EQ(image->GetPixelWidth(), 3);
    EXPECT_EQ(image->GetPixelHeight(), 2);
    EXPECT_EQ(image->GetBitCount(), 24);
    EXPECT_EQ(image->GetPaletteSize(), 0);
    // Rows of 9 bytes are padded to 12.
    EXPECT_EQ(GlobalSize(image->GetDib()), 40u + 2 * 12);
    // With 24 bits there is no palette, so the pixels start right after the 40-byte header. The
    // cast removes const to write into the image's own memory.
    auto* pixels = reinterpret_cast<BYTE*>(const_cast<BITMAPINFOHEADER*>(image->GetBitmapInfo())) + 40;
    pixels[0] = 0xAB;

    std::unique_ptr<CCommonGr> copy(image->Clone());
    auto* c = dynamic_cast<CBitmap3D*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetCorner2().GetX(), 10.0);
    ASSERT_NE(c->GetDib(), nullptr);
    EXPECT_NE(c->GetDib(), image->GetDib());
    EXPECT_EQ(c->GetPixelWidth(), 3);
    // The marker byte is read after the source has gone, at the same offset 40, so it must come
    // from the clone's own block.
    image.reset();
    EXPECT_EQ(reinterpret_cast<const BYTE*>(c->GetBitmapInfo())[40], 0xAB);

    // Palettes: 2^bits entries up to 8 bits; a header's used-colour count wins.
    CBitmap3D mono;
    // 17 pixels of 1 bit need 3 bytes, padded to a row of 4. With two palette entries of 4 bytes
    // the block is 40 + 8 + 4 = 52 bytes.
    mono.CreateDib(17, 1, 1);
    EXPECT_EQ(mono.GetPaletteSize(), 2);
    EXPECT_EQ(GlobalSize(mono.GetDib()), 40u + 2 * 4 + 4);
    mono.CreateDib(4, 4, 8);
    EXPECT_EQ(mono.GetPaletteSize(), 256);
    // Changes the header in place: the palette size is worked out from it at each call, so the
    // answer drops from 256 to 16 without a new image.
    const_cast<BITMAPINFOHEADER*>(mono.GetBitmapInfo())->biClrUsed = 16;
    EXPECT_EQ(mono.GetPaletteSize(), 16);
    // Nothing for an empty size; a copy of an image-less object has none either.
    mono.CreateDib(0, 4, 8);
    EXPECT_EQ(mono.GetDib(), nullptr);
    // Here c still holds the 3 x 2 image, so assigning from an object without one must also drop
    // what the target had.
    c->Assign(mono);
    EXPECT_EQ(c->GetDib(), nullptr);
}

} // namespace
